#pragma once

#include "platform/printers.h"
#include "sheet/printbitmap.h"

#include <QFont>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MyLabel;
class QPaintDevice;
struct QrModules;
class QPainter;
struct LabelFont;

// Printing one sheet's labels on a page: the page reproduces the sheet as it is laid out on the
// screen at real size.

// The screen's scale: its width in pixels over its width in millimetres, the same on both axes.
struct SheetScale {
    int32_t pixels = 0;
    int32_t millimetres = 0;

    // Products first, then the division; 0 for a scale with a zero in it.
    double pxToMm(int32_t px) const;
    // Rounded half away from zero.
    int32_t mmToPx(double mm) const;
};

// The page one sheet is printed on.
struct SheetPage {
    PageMetrics printer;
    SheetScale scale;
    // The sheet panel: the paper at real size in screen pixels.
    QSize sheetPx;
};

// Whether a page and a sheet have the sizes and resolutions that scaling needs (nothing is
// printed on a page that has not).
bool pageScalable(const SheetPage& page);
// Text goes from screen pixels to printer pixels by one factor, the page's physical width over
// the sheet's width, on both axes; positions are measured from the printable area's corner.
int32_t scaleToPage(const SheetPage& page, int32_t screenPx);
QPoint textPositionOnPage(const SheetPage& page, QPoint sheetPx);

// Where the text of a label whose box now has its top-left corner at labelTopLeft starts on the
// page: the cell's start inside the rotated box (w: plain width of the text, h: line height,
// both on the screen) taken to the page.
QPoint textStartOnPage(const SheetPage& page, QPoint labelTopLeft, int w, int h,
                       int normalizedAngle);

// The pixel size, between 1 and maxSize, at which the text's printed width reaches target:
// from startSize down while wider than target, then up while narrower. widthAt measures the
// text at a pixel size. A width that never gets there stops at a bound.
int fitTextPixelSize(int startSize, int target, int maxSize,
                     const std::function<int(int pixelSize)>& widthAt);

// The label's font on the printer, sized so that text is at least target printer pixels wide
// (the smallest such size), measured on device.
QFont fitPrinterFont(const LabelFont& font, const QString& text, int target, int dpi,
                     int maxPixelSize, QPaintDevice* device);

// The margins, in hundredths of a millimetre from the paper's edges, that print a picture of
// the given size fitted and centred in a label's box on the sheet (as the sheet shows it). The
// bottom margin leaves 200 screen pixels of extra room, so that the picture is not cut short by
// rounding; one that comes out 0 or negative cuts nothing.
QMargins pictureMargins(const SheetPage& page, const QRect& labelBounds, QSize picture);

// Pictures of image and QR labels kept for one run. Each label keeps the picture of its current
// item, so a list whose item repeats is loaded or encoded once and the page output stores it once.
// Image files are also kept by path, up to a memory budget, so that a file met again later in the
// run (the next copy of a collated run, a document converted by the rasteriser) is not loaded
// again.
class RunPictureCache {
public:
    explicit RunPictureCache(qint64 imageBudgetBytes = 128 * 1024 * 1024);
    ~RunPictureCache();
    RunPictureCache(const RunPictureCache&) = delete;
    RunPictureCache& operator=(const RunPictureCache&) = delete;

    // The prepared picture of label for its current item and bounds; null when the label is
    // skipped (no item, a picture that does not load, a text no QR symbol holds).
    const PrintBitmap* picture(const MyLabel& label, const SheetPage& page);

    // Whether the picture of an image label's current item was asked for and could not be made
    // (the file is not there, cannot be read or decoded): the page went without it.
    bool pictureLeftOff(const MyLabel& label) const;

private:
    struct LabelEntry;
    struct FileEntry;
    struct QrAhead;
    // The QR symbol of a label's current item. The symbols of the items that follow in its list
    // (the next sheets') are encoded ahead on other threads; encoding is pure, so each comes out
    // as it would here.
    std::optional<QrModules> qrSymbol(const MyLabel& label, const QString& item);
    // The picture of an image file; null when it does not load.
    const QImage* imageFile(const QString& path);

    std::map<const MyLabel*, std::unique_ptr<LabelEntry>> labels;
    std::map<const MyLabel*, std::unique_ptr<QrAhead>> qrAhead;
    std::list<FileEntry> files; // most recently used first
    qint64 budget;
    qint64 used = 0;
};

// The texts of one sheet's sequential and variable-text labels, formatted before anything of
// the sheet is drawn: a number that cannot be written stops the sheet before its page begins,
// and the drawing uses what was formatted. One object serves a whole run, keeping its room.
class SheetTexts {
public:
    // Formats the value of every text label of labels for the sheet it is on (the label's texto,
    // which it then shows). Failures reach the caller as Exception, memory running out as
    // std::bad_alloc, the labels before the failing one formatted.
    void format(const std::vector<MyLabel*>& labels);
    // The text formatted for label as labels[index]; nullptr when it was not formatted there.
    const QString* textOf(size_t index, const MyLabel* label) const;

private:
    std::vector<std::pair<const MyLabel*, QString>> texts;
};

// Prints a sequential or variable-text label with its text for the sheet it is on (as
// SheetTexts formatted it): lays the label out for the text to find where it starts, fits the
// printer font to the printed width of the text on the screen, draws it rotated like the label
// and puts the label's bounds back. Failures reach the caller as Exception, memory running out
// as std::bad_alloc.
void printTextLabel(QPainter& painter, MyLabel& label, const SheetPage& page, const QString& text);

// Prints an image or QR label's picture for the sheet, fitted into the label's box. A label that
// cannot be printed is skipped without a message. stopRequested, when given, is asked once the
// picture is ready (converting a document pumps messages): nothing is drawn when it answers true.
void printPictureLabel(QPainter& painter, const MyLabel& label, const SheetPage& page,
                       RunPictureCache* cache = nullptr,
                       const std::function<bool()>& stopRequested = {});

// Prints every label of one sheet in vector order on the page the painter paints (its origin on
// the printable area's corner, in printer pixels). stopRequested is asked before every label and
// once a label's picture is ready; once it answers true the rest stays off the page. Nothing is
// drawn on a page that cannot be scaled. cache may be null (every picture loaded again). texts
// holds the sheet's texts as formatted before its page began; when it is null they are formatted
// here first, so that a sheet whose number cannot be written leaves the page untouched.
void printLabels(QPainter& painter, const std::vector<MyLabel*>& labels, const SheetPage& page,
                 const std::function<bool()>& stopRequested, RunPictureCache* cache = nullptr,
                 const SheetTexts* texts = nullptr);
