#pragma once

class QMessageBox;

// Widens a message box to the width its whole title needs on a title bar: the title in the bold
// title-bar font, beside the window's icon and the minimise, maximise and close buttons that a
// window manager may put there. Qt sizes the box for its text alone, so a short message under a
// long title would cut the title. Call it before the box is shown.
void fitToTitle(QMessageBox& box);
