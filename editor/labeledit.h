#pragma once

class MyLabel;

// The picture of an image or QR label drawn again at the label's present size: a placeholder
// label its placeholder, a QR label its symbol rendered again for the new width, an image label
// its picture fitted again; a picture that cannot be drawn shows the broken-image picture.
void redrawPictureLabel(MyLabel* label);
