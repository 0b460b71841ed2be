#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// A Windows metafile drawn into a picture of its own size, on white.
struct MetafilePicture {
    QImage image;  // null when the file could not be drawn
    QString error; // why not, for the user
};

// The size a metafile is drawn at, given its own size at the requested resolution (a thumbnail
// draws it straight at its fitted size). Without a rule, its own size.
using MetafileSizeRule = std::function<QSize(QSize ownSize)>;

// Both renderers may be called from any thread; the libraries behind them run one call at a time.

// A placeable WMF (the Aldus header is required): the picture has the header's frame at
// logicalDpi, and the drawing's window is fitted to that frame as Windows plays it.
MetafilePicture renderWmf(const QByteArray& bytes, double logicalDpi,
                          const MetafileSizeRule& sizeFor = {});

// An EMF: the picture has the header's frame (hundredths of a millimetre) at logicalDpi, and the
// frame is mapped onto the whole picture.
MetafilePicture renderEmf(const QByteArray& bytes, double logicalDpi,
                          const MetafileSizeRule& sizeFor = {});
