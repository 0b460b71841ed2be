#pragma once

#include "platform/printers.h"

#include <QLocale>
#include <QPointF>
#include <QRect>
#include <QString>

#include <functional>

// The printer's paper as the sheet on screen shows it. Plain functions of the printer's page
// metrics, so that they can be checked against known pages without a printer.

// The paper id of the printer's current paper: the id of the first paper of its list with that
// name (case ignored), kCustomPaperId when no listed paper has the name, 0 when it lists none.
int paperIdForForm(const Printer& printer);

// The physical page in millimetres (printer pixels x 25.4 / resolution); 0 x 0 without a
// resolution.
QSizeF physicalPageMm(const PageMetrics& page);

// The printable area on a sheet of papermmx x papermmy millimetres, in the screen pixels that
// mmToPx gives: left and top are the printer's physical offsets; the right edge lies as far in
// from the page's physical width as the left one, the bottom edge as far up from the sheet's
// height as the top one. The whole sheet when the page has no resolution (no usable printer).
// The rectangle's right and bottom are x + width and y + height.
QRect printableAreaOnSheet(const PageMetrics& page, double papermmx, double papermmy,
                           const std::function<int(double)>& mmToPx);

// The unprintable left and top margins in millimetres; 0 on an axis whose resolution is not
// positive.
QPointF physicalOffsetMmOf(const PageMetrics& page);

// The size caption: width and height rounded to one decimal (none when it is 0) in the locale's
// number format, "210 × 297  mm".
QString paperSizeCaption(double widthMm, double heightMm, const QLocale& locale = QLocale());
