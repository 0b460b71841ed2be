/*
 * Lays out the margins preview in a group box and converts margin values between millimetres and
 * stored hundredths of a millimetre. marginsPreviewPage sizes the paper drawing to the box, and
 * marginsPreviewPlacement then places the image inside it using the margins scaled from sheet
 * pixels to preview pixels. The number helpers format and parse margin text in the current locale.
 */
#include "sheet/margins.h"

#include "platform/numconv.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

QLocale marginsLocale() {
    QLocale locale;
    // Group separators are left out of the text written and rejected in the text read, so "1,234"
    // does not parse as a thousand.
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

QSize marginsPreviewPage(QSize groupBox, double paperWidthMm, double paperHeightMm) {
    if (!(paperWidthMm > 0.0) || !(paperHeightMm > 0.0)) return QSize();
    // 30 pixels of height and 20 of width are kept for the group box's frame and title; e.g. box
    // 200x230 and A4 paper: height 200, width floor(141.4+0.5) = 141, under 180.
    int height = groupBox.height() - 30;
    int width = roundHalfAway(std::floor(height * paperWidthMm / paperHeightMm + 0.5));
    if (width > groupBox.width() - 20) {
        width = groupBox.width() - 20;
        height = int(std::trunc(paperHeightMm * width / paperWidthMm));
    }
    if (width <= 0 || height <= 0) return QSize();
    return QSize(width, height);
}

MarginsPreview marginsPreviewPlacement(QSize image, QSize pageSize, double paperWidthMm,
                                       double paperHeightMm, const QMargins& margins,
                                       const SheetScale& scale) {
    const int pw = pageSize.width();
    const int ph = pageSize.height();
    const int sw = scale.mmToPx(paperWidthMm);
    const int sh = scale.mmToPx(paperHeightMm);
    if (image.isEmpty() || pageSize.isEmpty() || sw <= 0 || sh <= 0) return {};

    const int top = mulDiv(scale.mmToPx(margins.top() / 100.0), ph, sh);
    const int bottom = mulDiv(scale.mmToPx(margins.bottom() / 100.0), ph, sh);
    // The side margins keep two more digits: hundredths taken as millimetres.
    const int64_t lx = mulDiv(scale.mmToPx(margins.left()), pw, sw);
    const int64_t rx = mulDiv(scale.mmToPx(margins.right()), pw, sw);
    const int left = int(lx / 100);
    const int64_t width = pw - (rx + lx) / 100;
    if (width <= 0 || width > INT32_MAX) return {};

    int height = mulDiv(image.height(), int(width), image.width());
    const int room = ph - top - bottom;
    if (height > room) height = room;
    if (height <= 0) return {};
    // Number of source image rows that fill the drawn height, capped at the image's height.
    const int rows = std::min(mulDiv(height, image.width(), int(width)), image.height());
    if (rows <= 0) return {};
    return {QRect(left, top, int(width), height), rows};
}

int32_t heightFitRightMargin(QSize image, double paperWidthMm, double paperHeightMm,
                             double topAndBottomMm, int32_t left, const SheetScale& scale) {
    if (image.isEmpty()) return 0;
    const int available = scale.mmToPx(paperHeightMm) - 2 * scale.mmToPx(topAndBottomMm);
    const int width = mulDiv(available, image.width(), image.height());
    const double widthMm = scale.pxToMm(width);
    // Gives, in hundredths, the right margin that lets the image fill the height between the top
    // and bottom margins, after the left margin.
    return roundHalfAway(std::trunc(-(std::floor((widthMm - paperWidthMm) * 100.0 + 0.5) + left)));
}

int32_t marginFromMm(double mm) {
    return roundHalfAway(mm * 100.0);
}

double roundToHundredths(double mm) {
    return std::floor(mm * 100.0 + 0.5) / 100.0;
}

double roundToTenths(double mm) {
    return std::floor(mm * 10.0 + 0.5) / 10.0;
}

QString marginsNumberText(double value) {
    // No "-0" for a value that is zero.
    return marginsLocale().toString(value == 0.0 ? 0.0 : value, 'g', 15);
}

std::optional<double> marginsNumber(const QString& text) {
    bool ok = false;
    const double value = marginsLocale().toDouble(text, &ok);
    // Infinite and NaN values are refused as well as text that does not parse.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}
