/*
 * Turns a text cell's size and a tenth-of-degree angle into the box that holds it once rotated:
 * normalizeAngle folds the angle into 0..3599, which rotatedTextBox expects, picking start point
 * and size by quadrant.
 */
#include "sheet/textlayout.h"

#include <cmath>
#include <numbers>

int normalizeAngle(int angle) {
    // Drops whole turns toward zero: -4500 becomes -900, and the next line adds 3600 to give 2700.
    if (angle >= 3600 || angle <= -3600) angle -= 3600 * (angle / 3600);
    if (angle < 0) angle += 3600;
    return angle;
}

RotatedTextBox rotatedTextBox(int w, int h, int a) {
    const double theta = a / 10.0 * std::numbers::pi / 180.0;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double W = w;
    const double H = h;
    auto t = [](double v) { return static_cast<int>(std::trunc(v)); };

    RotatedTextBox box;
    // Exact right angles use w and h directly, so sin and cos rounding cannot shift them.
    if (a < 900)
        box.start = QPoint(0, t(s * W));
    else if (a == 900)
        box.start = QPoint(0, w);
    else if (a < 1800)
        box.start = QPoint(t(-(c * W)), t(s * W - c * H));
    else if (a == 1800)
        box.start = QPoint(w, h);
    else if (a < 2700)
        box.start = QPoint(t(-(s * H) - c * W), t(-(c * H)));
    else
        box.start = QPoint(t(-(s * H)), 0);

    // a=300, w=100, h=20: s=0.5, c≈0.866, so size is (96, 67).
    if (a < 900)
        box.size = QSize(t(c * W + s * H), t(s * W + c * H));
    else if (a == 900)
        box.size = QSize(h, w);
    else if (a < 1800)
        box.size = QSize(t(-W * c + s * H), t(s * W - c * H));
    else if (a == 1800)
        box.size = QSize(w, h);
    else if (a < 2700)
        box.size = QSize(t(-(s * H) - c * W), t(-(c * H) - s * W));
    else if (a == 2700)
        box.size = QSize(h, w);
    else
        box.size = QSize(t(c * W - s * H), t(c * H - s * W));
    return box;
}
