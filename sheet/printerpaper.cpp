/*
 * Converts a printer's page metrics, given in printer pixels and dots per inch, into millimetres
 * and into a screen-pixel rectangle for the sheet drawn on screen, and formats the paper-size
 * caption. Each function stands alone and guards its own division by the resolution.
 */
#include "sheet/printerpaper.h"

#include <cmath>

int paperIdForForm(const Printer& printer) {
    return paperIdForName(printer.papers(), printer.paperName());
}

QSizeF physicalPageMm(const PageMetrics& page) {
    if (page.dpiX <= 0 || page.dpiY <= 0) return {};
    return {page.physicalSize.width() * 25.4 / page.dpiX,
            page.physicalSize.height() * 25.4 / page.dpiY};
}

QRect printableAreaOnSheet(const PageMetrics& page, double papermmx, double papermmy,
                           const std::function<int(double)>& mmToPx) {
    const int sheetWidth = mmToPx(papermmx);
    const int sheetHeight = mmToPx(papermmy);
    if (page.dpiX <= 0 || page.dpiY <= 0) return QRect(0, 0, sheetWidth, sheetHeight);
    const double offsetXmm = page.physicalOffset.x() * 25.4 / page.dpiX;
    const double offsetYmm = page.physicalOffset.y() * 25.4 / page.dpiY;
    const int left = mmToPx(offsetXmm);
    const int top = mmToPx(offsetYmm);
    // The right edge mirrors the left offset from the physical width. For example, a 210 mm wide
    // page with a 5 mm offset puts right at mmToPx(205). The bottom instead mirrors the top from
    // papermmy, the sheet height.
    const int right = mmToPx(page.physicalSize.width() * 25.4 / page.dpiX - offsetXmm);
    const int bottom = sheetHeight - top;
    return QRect(left, top, right - left, bottom - top);
}

QPointF physicalOffsetMmOf(const PageMetrics& page) {
    const double x = page.dpiX > 0 ? double(page.physicalOffset.x()) / page.dpiX * 25.4 : 0.0;
    const double y = page.dpiY > 0 ? double(page.physicalOffset.y()) / page.dpiY * 25.4 : 0.0;
    return {x, y};
}

namespace {

// One decimal at most, dropped when it is 0, in the locale's digits and decimal separator.
QString oneDecimal(double value, const QLocale& locale) {
    // Rounds half up to tenths. For example, 297.06 gives floor(2971.1) = 2971, shown as "297.1",
    // and 210.02 gives 2100, a whole number, shown as "210".
    const double tenths = std::floor(value * 10 + 0.5);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Infinity or NaN cannot be rounded to tenths, so the value is printed as the locale writes
    // it.
    if (!std::isfinite(tenths)) return plain.toString(value);
    const bool whole = std::fmod(tenths, 10.0) == 0.0;
    return plain.toString(tenths / 10, 'f', whole ? 0 : 1);
}

} // namespace

QString paperSizeCaption(double widthMm, double heightMm, const QLocale& locale) {
    return oneDecimal(widthMm, locale) + QStringLiteral(" \u00D7 ") + oneDecimal(heightMm, locale) +
           QStringLiteral("  mm");
}
