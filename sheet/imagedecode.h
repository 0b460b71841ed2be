#pragma once

#include "sheet/imageload.h"

#include <QSize>
#include <QString>

class QFile;

// The picture decoders themselves: they touch no widget, screen or cursor, so any thread may call
// them. loadImageFile runs them on the interface thread with the window's side around them; the
// list editor's thumbnails run them on worker threads.

// Decodes a picture file by its extension (case-insensitive): .gif .jpg .jpeg .png .bmp .tif
// .tiff .wmf .emf. logicalDpi is the resolution a metafile is drawn at. fitInto, when not empty,
// bounds the result: a larger picture comes out at its largest size of the same aspect that fits
// (fitPictureSize), a metafile drawn straight at that size.
// Raises ImageFormatException for any other extension (documents included: only loadImageFile
// runs the rasteriser). A TIFF file that cannot be read raises Exception with the reason; every
// other failure is answered in the result.
ImageLoadResult decodeImageFile(const QString& path, double logicalDpi, QSize fitInto = QSize());

// Decodes a raster picture with format as a hint (a file whose content is another format still
// loads), bounded by fitInto as above. A picture there is no memory for (more than the readers
// may take, or than the memory left) is answered as such, naming the file, or shownAs when it is
// given (a file the user never sees, made from the file named).
ImageLoadResult decodeRasterFile(const QString& path, const char* format, QSize fitInto = QSize(),
                                 const QString& shownAs = QString());

// Opens a regular file (after links) for reading. Anything else is refused before it is opened:
// opening a FIFO blocks until some writer comes. False with the reason for the user.
bool openRegularFile(QFile& file, QString& message);
