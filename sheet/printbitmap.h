#pragma once

#include "platform/printers.h"
#include "sheet/background.h"

#include <QImage>
#include <QMargins>
#include <QRect>

class QPainter;

// Where a picture goes on a printed page inside margins given in hundredths of a millimetre from
// the physical page's edges: it fills the width the left and right margins leave, keeps its
// proportions, and is cut at the bottom margin when there is one. The target is in printer
// pixels from the printable area's corner (where the job's painter has its origin). An empty
// target (nothing to print) for an empty picture, a page without width or no room between the
// margins.
BackgroundPlacement printBitmapPlacement(QSize picture, const PageMetrics& page,
                                         const QMargins& margins);

// A picture prepared once for printing on as many pages as needed. Only the rows that the cut
// leaves are kept, and always as one whole picture: Qt's PDF output stores a picture drawn whole
// once per job, however many pages show it.
class PrintBitmap {
public:
    PrintBitmap(const QImage& source, const PageMetrics& page, const QMargins& margins);
    // The same for a picture of blocks (a QR symbol): each pixel of source stands for pixelScale
    // x pixelScale equal pixels. Placed and cut as the full picture would be, and printed the
    // same, but only the small picture goes into the job (a PDF stores it once per page).
    PrintBitmap(const QImage& source, int pixelScale, const PageMetrics& page,
                const QMargins& margins);

    // Draws the picture at its target, pixels as they are (no smoothing, no lossy compression).
    // Draws nothing when the target is empty. Throws Exception when the painter is not painting.
    void print(QPainter& painter) const;

    QRect target() const { return place.target; }
    int sourceRows() const { return place.sourceRows; }
    // What print draws: the source's top rows (the source itself when every row is printed).
    const QImage& picture() const { return rows; }

private:
    BackgroundPlacement place;
    QImage rows;
};
