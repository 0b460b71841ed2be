#include "sheet/imagedecode.h"

#include "platform/exception.h"
#include "platform/metafile.h"
#include "platform/systemopen.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <new>

namespace {

QString cannotOpenText(const QString& path, const QString& reason) {
    return langText(239).arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') + reason;
}

ImageLoadResult failed(const QString& message) {
    return {false, message, {}};
}

// A picture there was no memory for, named.
QString outOfMemoryText(const QString& path) {
    return langText(198).arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') +
           systemErrorLangText(ENOMEM);
}

// Whether a picture of this size and format, as its header gives them, is more than the memory
// can hold: more than the readers may take (the largest picture the program takes at all), or a
// picture of its size cannot be made now. The reader says only that it could not read the data
// when it could not make its picture.
bool pictureTooLarge(QSize size, QImage::Format format) {
    if (size.isEmpty()) return false;
    if (format == QImage::Format_Invalid) format = QImage::Format_ARGB32;
    const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (size.width() * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * size.height();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && bytes > limit) return true;
    return QImage(size, format).isNull();
}

// The size a picture of size own is made at: its own, or the fitted size within fitInto.
QSize boundedSize(QSize own, QSize fitInto) {
    if (fitInto.isEmpty() || own.isEmpty()) return own;
    const QSize fit = fitPictureSize(own.width(), own.height(), fitInto.width(), fitInto.height());
    return fit.isEmpty() ? own : fit;
}

ImageLoadResult readMetafile(const QString& path, bool enhanced, double logicalDpi, QSize fitInto) {
    QFile file(path);
    QString message;
    if (!openRegularFile(file, message)) return failed(message);
    const QByteArray bytes = file.readAll();
    const MetafileSizeRule sizeFor = [fitInto](QSize own) { return boundedSize(own, fitInto); };
    const MetafilePicture picture =
        enhanced ? renderEmf(bytes, logicalDpi, sizeFor) : renderWmf(bytes, logicalDpi, sizeFor);
    if (picture.image.isNull()) return failed(picture.error);
    return {true, {}, picture.image};
}

} // namespace

bool openRegularFile(QFile& file, QString& message) {
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile()) {
        message = cannotOpenText(file.fileName(), langText(165));
        return false;
    }
    if (const int error = openForReading(file)) {
        message = cannotOpenText(file.fileName(), systemErrorLangText(error));
        return false;
    }
    return true;
}

ImageLoadResult decodeRasterFile(const QString& path, const char* format, QSize fitInto,
                                 const QString& shownAs) {
    QFile file(path);
    QString message;
    if (!openRegularFile(file, message)) return failed(message);
    QImageReader reader(&file, format);
    // The header tells the picture's size and format before anything is decoded.
    const QSize own = reader.size();
    const QImage::Format pixels = reader.imageFormat();
    QSize decoded = own;
    if (!fitInto.isEmpty()) {
        // Decoders that can (JPEG) skip the detail a small picture does not show.
        const QSize bounded = boundedSize(own, fitInto);
        if (own.isValid() && bounded != own) {
            reader.setScaledSize(bounded);
            if (reader.supportsOption(QImageIOHandler::ScaledSize)) decoded = bounded;
        }
    }
    const QString named = shownAs.isEmpty() ? path : shownAs;
    QImage image;
    try {
        image = reader.read();
    } catch (const std::bad_alloc&) {
        return failed(outOfMemoryText(named));
    }
    if (image.isNull()) {
        if (pictureTooLarge(decoded, pixels)) return failed(outOfMemoryText(named));
        return failed(reader.errorString());
    }
    return {true, {}, std::move(image)};
}

ImageLoadResult decodeImageFile(const QString& path, double logicalDpi, QSize fitInto) {
    const QString extension = fileExtension(path);
    if (extension == QLatin1String(".gif")) return decodeRasterFile(path, "gif", fitInto);
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg")) {
        ImageLoadResult result = decodeRasterFile(path, "jpeg", fitInto);
        // 24-bit colour whatever the file holds (grey JPEGs included).
        if (result.ok) result.image = result.image.convertToFormat(QImage::Format_RGB32);
        return result;
    }
    if (extension == QLatin1String(".png")) return decodeRasterFile(path, "png", fitInto);
    if (extension == QLatin1String(".bmp")) return decodeRasterFile(path, "bmp", fitInto);
    if (extension == QLatin1String(".tif") || extension == QLatin1String(".tiff")) {
        // Callers expect an unreadable TIFF file to raise, not to answer.
        ImageLoadResult result = decodeRasterFile(path, "tiff", fitInto);
        if (!result.ok) throw Exception(result.message);
        return result;
    }
    if (extension == QLatin1String(".wmf")) return readMetafile(path, false, logicalDpi, fitInto);
    if (extension == QLatin1String(".emf")) return readMetafile(path, true, logicalDpi, fitInto);
    throw ImageFormatException();
}
