#pragma once

#include <QPoint>
#include <QSize>

// Angles are tenths of a degree, counter-clockwise. Brings any angle into 0..3599 the way the
// label drawing always has (-900 gives 2700, 4500 gives 900).
int normalizeAngle(int angle);

// Where a text cell of width w and height h starts (its top-left corner before rotation) and the
// size of the box that holds it, for a normalised angle. Screen and printer share this layout, so
// the truncations must stay exactly as they are.
struct RotatedTextBox {
    QPoint start;
    QSize size;
};
RotatedTextBox rotatedTextBox(int w, int h, int normalizedAngle);
