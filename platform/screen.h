#pragma once

#include <functional>

// The primary screen's width in device-independent pixels (the unit of widget coordinates) and
// in millimetres, from which the sheet's real-size scale is derived.
struct ScreenGeometry {
    int widthPx = 0;
    int widthMm = 0;
};

ScreenGeometry screenGeometry();
// Tests fix the geometry; an empty function restores the real screen.
void setScreenGeometryOverride(std::function<ScreenGeometry()> source);

// The geometry from a screen's reported metrics: the physical width rounded to whole millimetres,
// or, when the screen reports no physical size, the width the logical DPI implies (96 DPI when
// that is missing too).
ScreenGeometry screenGeometryFromMetrics(int widthPx, double physicalWidthMm, double logicalDpiX);
