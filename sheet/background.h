#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// Extensions accepted for a background image (lower case, with the dot): the list images' nine
// and the two documents the rasteriser turns into a picture.
extern const QStringList backgroundImageExtensions;

// Lower-cases ext in place and answers whether it is a background extension.
bool isBackgroundImageExtension(QString& ext);

// Where a background picture of the given size goes on a sheet, all in pixels of one device:
// it fills the width between the left and right margins with its aspect kept, and is cut at the
// bottom margin when there is one (never when the bottom margin is 0).
struct BackgroundPlacement {
    QRect target;   // on the sheet
    int sourceRows; // rows of the picture drawn into it, from its top
};
// An empty target (nothing to draw) for an empty picture or no room between the margins.
BackgroundPlacement backgroundPlacement(QSize picture, QSize sheet, const QMargins& margins);

// The sheet's background picture: white, sheet-sized, with the source placed on it.
QImage renderBackground(const QImage& source, QSize sheet, const QMargins& margins);

// "1240 × 1754 px".
QString backgroundSizeCaption(QSize picture);
