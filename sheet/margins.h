#pragma once

#include "sheet/pagelayout.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

// The geometry and numbers of the margins dialog, which places the background image on the
// sheet: margins in hundredths of a millimetre (left, top, right, bottom), the paper in
// millimetres, pixels of the screen's real-size scale (the same on both axes).

// The page's preview in a group box of the given size: as high as the box less 30 pixels, as
// wide as the paper's proportions make it, narrowed to the box's width less 20 when it is wider.
// Empty for a paper without size.
QSize marginsPreviewPage(QSize groupBox, double paperWidthMm, double paperHeightMm);

// Where the image goes in a preview page of pageSize: between the side margins, its proportions
// kept, cut at the bottom margin; sourceRows of its rows (from its top) are drawn there. An
// empty target when the margins leave no room (nothing is drawn, never a negative size).
struct MarginsPreview {
    QRect target;
    int sourceRows = 0;
};
MarginsPreview marginsPreviewPlacement(QSize image, QSize pageSize, double paperWidthMm,
                                       double paperHeightMm, const QMargins& margins,
                                       const SheetScale& scale);

// The right margin with which the image, left margin left, fills the paper's height less
// topAndBottomMm at each end (the fit to the page's or the printable height): negative when the
// image then runs past the paper's right edge.
int32_t heightFitRightMargin(QSize image, double paperWidthMm, double paperHeightMm,
                             double topAndBottomMm, int32_t left, const SheetScale& scale);

// A margin typed in millimetres, in hundredths: rounded half away from zero, so that what is
// shown next time is what was typed.
int32_t marginFromMm(double mm);

// A size in millimetres rounded to two decimals, or to one (halves up).
double roundToHundredths(double mm);
double roundToTenths(double mm);

// Numbers as the dialog shows and reads them, in the program's locale: its decimal separator, no
// group separators (a text holding one does not read), no trailing zeros.
QString marginsNumberText(double value);
std::optional<double> marginsNumber(const QString& text);
