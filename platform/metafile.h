#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A Windows metafile drawn into a picture of its own size, on white.
struct MetafilePicture {
    QImage image;  // null when the file could not be drawn
    QString error; // why not, for the user
};

// A placeable WMF (the Aldus header is required): the picture has the header's frame at
// logicalDpi, and the drawing's window is fitted to that frame as Windows plays it.
MetafilePicture renderWmf(const QByteArray& bytes, double logicalDpi);

// An EMF: the picture has the header's frame (hundredths of a millimetre) at logicalDpi, and the
// frame is mapped onto the whole picture.
MetafilePicture renderEmf(const QByteArray& bytes, double logicalDpi);
