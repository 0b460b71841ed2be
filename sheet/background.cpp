/*
 * Decides which file extensions may give a sheet background and lays a picture onto a sheet.
 * backgroundPlacement computes the target rectangle and how many source rows it shows, and
 * renderBackground paints those rows onto a white, sheet-sized image.
 */
#include "sheet/background.h"

#include "platform/numconv.h"

#include <QPainter>

const QStringList backgroundImageExtensions = {
    QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
    QStringLiteral(".bmp"), QStringLiteral(".tif"), QStringLiteral(".tiff"),
    QStringLiteral(".wmf"), QStringLiteral(".emf"), QStringLiteral(".gif"),
    QStringLiteral(".pdf"), QStringLiteral(".xps")};

bool isBackgroundImageExtension(QString& ext) {
    ext = ext.toLower();
    return backgroundImageExtensions.contains(ext);
}

// Example: a picture of 1000 x 2000, a sheet of 600 x 900 and margins of 50 give a width of 500
// and a height of 2000·500/1000 = 1000. That height is cut to the room of 800, which shows
// 800·1000/500 = 1600 source rows.
BackgroundPlacement backgroundPlacement(QSize picture, QSize sheet, const QMargins& margins) {
    const int sw = picture.width();
    const int sh = picture.height();
    const int dw = sheet.width() - margins.left() - margins.right();
    if (sw <= 0 || sh <= 0 || dw <= 0) return {QRect(), 0};
    int dh = mulDiv(sh, dw, sw);
    const int room = sheet.height() - (margins.top() + margins.bottom());
    if (margins.bottom() != 0 && dh > room) dh = room;
    if (dh <= 0) return {QRect(), 0};
    // The min keeps rounding from asking for more rows than the picture has.
    const int rows = std::min(mulDiv(dh, sw, dw), sh);
    return {QRect(margins.left(), margins.top(), dw, dh), rows};
}

QImage renderBackground(const QImage& source, QSize sheet, const QMargins& margins) {
    // The image is at least 1 x 1, so an empty sheet still gives a non-null white image.
    QImage picture(std::max(sheet.width(), 1), std::max(sheet.height(), 1), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const BackgroundPlacement place = backgroundPlacement(source.size(), sheet, margins);
    if (place.target.isEmpty() || place.sourceRows <= 0) return picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(place.target, source, QRect(0, 0, source.width(), place.sourceRows));
    return picture;
}

QString backgroundSizeCaption(QSize picture) {
    return QStringLiteral("%1 \u00D7 %2 px").arg(picture.width()).arg(picture.height());
}
