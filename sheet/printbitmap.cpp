#include "sheet/printbitmap.h"

#include "platform/exception.h"
#include "platform/numconv.h"
#include "sheet/TFPuntero.h"

#include <QPainter>
#include <algorithm>

namespace {

// Hundredths of a millimetre in an inch.
constexpr int32_t hundredthsPerInch = 2540;

} // namespace

BackgroundPlacement printBitmapPlacement(QSize picture, const PageMetrics& page,
                                         const QMargins& margins) {
    // The same rule as the background on the screen's sheet, in printer pixels of the physical
    // page; then moved to the printable area's corner.
    const QMargins px(mulDiv(margins.left(), page.dpiX, hundredthsPerInch),
                      mulDiv(margins.top(), page.dpiY, hundredthsPerInch),
                      mulDiv(margins.right(), page.dpiX, hundredthsPerInch),
                      mulDiv(margins.bottom(), page.dpiY, hundredthsPerInch));
    BackgroundPlacement place = backgroundPlacement(picture, page.physicalSize, px);
    if (place.target.isEmpty() || place.sourceRows <= 0) return {QRect(), 0};
    place.target.translate(-page.physicalOffset);
    return place;
}

PrintBitmap::PrintBitmap(const QImage& source, const PageMetrics& page, const QMargins& margins)
    : PrintBitmap(source, 1, page, margins) {}

PrintBitmap::PrintBitmap(const QImage& source, int pixelScale, const PageMetrics& page,
                         const QMargins& margins)
    : place(printBitmapPlacement(source.size() * std::max(pixelScale, 1), page, margins)) {
    if (place.target.isEmpty()) return;
    const QSize full = source.size() * std::max(pixelScale, 1);
    if (place.sourceRows >= full.height()) {
        // Drawn without smoothing, the blocks come out as the full picture's would.
        rows = source;
        return;
    }
    // A cut can fall inside a block: keep the full picture's rows.
    const QImage whole = full == source.size()
                             ? source
                             : source.scaled(full, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    rows = whole.copy(0, 0, full.width(), place.sourceRows);
    if (rows.isNull()) throw Exception(QStringLiteral("createBits() ") + getLastErrorText());
}

void PrintBitmap::print(QPainter& painter) const {
    if (!painter.isActive()) throw Exception(QStringLiteral("StretchDIBits\n"));
    if (place.target.isEmpty() || rows.isNull()) return;
    painter.save();
    // Dots stay dots: no smoothing between pixels, and no JPEG in a PDF (QR codes must scan).
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(place.target, rows);
    painter.restore();
}
