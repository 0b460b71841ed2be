#include "sheet/pagelayout.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/numconv.h"
#include "sheet/imageload.h"
#include "sheet/mylabel.h"
#include "sheet/qrcode.h"
#include "sheet/textlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <limits>
#include <new>
#include <optional>

namespace {

// Extra room below a picture, in screen pixels, so the printed height is never cut by rounding.
constexpr int32_t pictureRoomBelow = 200;

// Hundredths of a millimetre, truncated toward zero.
int32_t hundredths(double mm) {
    const double v = std::trunc(mm * 100.0);
    if (!(v > std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (!(v < std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

} // namespace

double SheetScale::pxToMm(int32_t px) const {
    if (pixels == 0) return 0.0;
    return double(millimetres) * px / pixels;
}

int32_t SheetScale::mmToPx(double mm) const {
    if (millimetres == 0) return 0;
    return roundHalfAway(double(pixels) * mm / millimetres);
}

bool pageScalable(const SheetPage& page) {
    return page.printer.physicalSize.width() > 0 && page.printer.physicalSize.height() > 0 &&
           page.printer.dpiX > 0 && page.printer.dpiY > 0 && page.sheetPx.width() > 0 &&
           page.sheetPx.height() > 0 && page.scale.pixels > 0 && page.scale.millimetres > 0;
}

int32_t scaleToPage(const SheetPage& page, int32_t screenPx) {
    return mulDiv(screenPx, page.printer.physicalSize.width(), page.sheetPx.width());
}

QPoint textPositionOnPage(const SheetPage& page, QPoint sheetPx) {
    return QPoint(scaleToPage(page, sheetPx.x()), scaleToPage(page, sheetPx.y())) -
           page.printer.physicalOffset;
}

QPoint textStartOnPage(const SheetPage& page, QPoint labelTopLeft, int w, int h,
                       int normalizedAngle) {
    const RotatedTextBox box = rotatedTextBox(w, h, normalizedAngle);
    return textPositionOnPage(page, labelTopLeft + box.start);
}

int fitTextPixelSize(int startSize, int target, int maxSize,
                     const std::function<int(int pixelSize)>& widthAt) {
    maxSize = std::max(maxSize, 1);
    int size = std::clamp(startSize, 1, maxSize);
    int width = widthAt(size);
    while (width > target && size > 1)
        width = widthAt(--size);
    while (width < target && size < maxSize)
        width = widthAt(++size);
    return size;
}

QFont fitPrinterFont(const LabelFont& font, const QString& text, int target, int dpi,
                     int maxPixelSize, QPaintDevice* device) {
    QFont printerFont = fontAtDpi(font, dpi);
    const int size =
        fitTextPixelSize(printerFont.pixelSize(), target, maxPixelSize, [&](int pixelSize) {
            printerFont.setPixelSize(pixelSize);
            return QFontMetrics(printerFont, device).horizontalAdvance(text);
        });
    printerFont.setPixelSize(size);
    return printerFont;
}

QMargins pictureMargins(const SheetPage& page, const QRect& labelBounds, QSize picture) {
    const int lw = labelBounds.width();
    const int lh = labelBounds.height();
    const QSize fit = fitPictureSize(picture.width(), picture.height(), lw, lh);
    const int xo = (lw - fit.width()) / 2;
    const int yo = (lh - fit.height()) / 2;
    const int sw = page.sheetPx.width();
    const int sh = page.sheetPx.height();
    const SheetScale& s = page.scale;
    return QMargins(hundredths(s.pxToMm(labelBounds.left() + xo)),
                    hundredths(s.pxToMm(labelBounds.top() + yo)),
                    hundredths(s.pxToMm(xo + sw - labelBounds.left() - lw)),
                    hundredths(s.pxToMm(yo + sh - pictureRoomBelow - labelBounds.top() - lh)));
}

struct RunPictureCache::LabelEntry {
    QString item;
    QRect bounds;
    std::optional<PrintBitmap> bitmap; // none: the label is skipped
};

struct RunPictureCache::FileEntry {
    QString path;
    bool ok = false;
    QImage image;
};

namespace {

// Items encoded in one go by a helper thread, and how many batches run ahead of the sheet in
// hand: enough to keep the page loop from waiting, little enough to keep memory flat.
constexpr int qrBatchItems = 64;
constexpr int qrBatchesAhead = 4;

} // namespace

// Symbols of the items after a QR label's current one, encoded on other threads.
struct RunPictureCache::QrAhead {
    struct Batch {
        int first = 0;
        QStringList items;
        std::shared_future<std::vector<std::optional<QrModules>>> symbols;
    };
    std::deque<Batch> batches; // in list order, without gaps

    // Starts batches until the items up to index + qrBatchesAhead batches are covered.
    void lookAhead(const QStringList& list, int index) {
        // Back at the start of the range (the next collated copy): what lies ahead is ahead
        // of this sheet again.
        if (!batches.empty() && batches.front().first > index + 1) batches.clear();
        while (!batches.empty() && batches.front().first + batches.front().items.size() <= index)
            batches.pop_front();
        int next =
            batches.empty() ? index + 1 : batches.back().first + int(batches.back().items.size());
        while (next < list.size() && int(batches.size()) < qrBatchesAhead) {
            Batch batch;
            batch.first = next;
            // The texts are copied: the helper thread never reads the label.
            batch.items = list.mid(next, qrBatchItems);
            batch.symbols = std::async(std::launch::async, [items = batch.items] {
                                std::vector<std::optional<QrModules>> symbols;
                                symbols.reserve(size_t(items.size()));
                                for (const QString& item : items)
                                    symbols.push_back(qrSymbolOf(item));
                                return symbols;
                            }).share();
            next += int(batch.items.size());
            batches.push_back(std::move(batch));
        }
    }

    // The symbol encoded ahead for item at index; nothing when it was not (or came out empty).
    std::optional<QrModules> take(int index, const QString& item) {
        for (const Batch& batch : batches) {
            const int at = index - batch.first;
            if (at < 0 || at >= batch.items.size()) continue;
            if (batch.items[at] != item) return std::nullopt;
            return batch.symbols.get()[size_t(at)];
        }
        return std::nullopt;
    }
};

RunPictureCache::RunPictureCache(qint64 imageBudgetBytes) : budget(imageBudgetBytes) {}
// Waits for the helper threads still encoding (their futures' ends).
RunPictureCache::~RunPictureCache() = default;

std::optional<QrModules> RunPictureCache::qrSymbol(const MyLabel& label, const QString& item) {
    std::unique_ptr<QrAhead>& ahead = qrAhead[&label];
    if (!ahead) ahead = std::make_unique<QrAhead>();
    const int index = label.currentIndex;
    std::optional<QrModules> symbol = ahead->take(index, item);
    try {
        ahead->lookAhead(label.vData, index);
    } catch (...) {
        // No thread to spare: the items are encoded here, one by one.
    }
    // An item that was not encoded ahead, or that failed there, is encoded here.
    if (!symbol) symbol = qrSymbolOf(item);
    return symbol;
}

const QImage* RunPictureCache::imageFile(const QString& path) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->path != path) continue;
        files.splice(files.begin(), files, it);
        return files.front().ok ? &files.front().image : nullptr;
    }
    FileEntry entry;
    entry.path = path;
    try {
        ImageLoadResult loaded = loadImageFile(path);
        entry.ok = loaded.ok && !loaded.image.isNull();
        if (entry.ok) entry.image = std::move(loaded.image);
    } catch (...) {
        // An extension no decoder takes, a TIFF that cannot be read: skipped on every page.
        entry.ok = false;
    }
    used += entry.image.sizeInBytes();
    files.push_front(std::move(entry));
    // The newest picture always stays, whatever its size.
    while (used > budget && files.size() > 1) {
        used -= files.back().image.sizeInBytes();
        files.pop_back();
    }
    return files.front().ok ? &files.front().image : nullptr;
}

const PrintBitmap* RunPictureCache::picture(const MyLabel& label, const SheetPage& page) {
    // Everything the picture needs is read before loading: loading a document pumps messages.
    const QString item = label.currentItem;
    const QRect bounds = label.geometry();
    const LabelType type = label.type;

    std::unique_ptr<LabelEntry>& entry = labels[&label];
    if (entry && entry->item == item && entry->bounds == bounds)
        return entry->bitmap ? &*entry->bitmap : nullptr;

    entry = std::make_unique<LabelEntry>();
    entry->item = item;
    entry->bounds = bounds;
    if (item.isEmpty()) return nullptr;
    try {
        if (type == ltVariableImage) {
            const QImage* file = imageFile(item);
            if (!file) return nullptr;
            entry->bitmap.emplace(*file, page.printer, pictureMargins(page, bounds, file->size()));
        } else if (type == ltVariableQR) {
            // The symbol at one pixel a module, placed as the picture renderQrCode makes (a
            // whole number of pixels a module, at least as wide as the label) would be.
            const std::optional<QrModules> symbol = qrSymbol(label, item);
            if (!symbol) return nullptr;
            QImage modules(1, 1, QImage::Format_Grayscale8);
            if (!drawQrWithMargin(modules, *symbol, 1)) return nullptr;
            const int scale = qrScale(symbol->width, bounds.width());
            entry->bitmap.emplace(modules, scale, page.printer,
                                  pictureMargins(page, bounds, modules.size() * scale));
        } else {
            return nullptr;
        }
    } catch (...) {
        // Missing files, unknown extensions, undecodable pictures: the page goes without it.
        entry->bitmap.reset();
        return nullptr;
    }
    return &*entry->bitmap;
}

bool RunPictureCache::pictureLeftOff(const MyLabel& label) const {
    if (label.type != ltVariableImage || label.currentItem.isEmpty()) return false;
    const auto it = labels.find(&label);
    return it != labels.end() && it->second->item == label.currentItem && !it->second->bitmap;
}

namespace {

// Rethrows the failure being handled: a standard library's as the program's own, with its
// words; memory running out as itself, for whoever runs the print to tell and to drop the job.
[[noreturn]] void rethrowAsOurs() {
    try {
        throw;
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(standardFailureText(e));
    }
}

// The label's text for the sheet it is on, which it then shows.
QString formatSheetText(MyLabel& label) {
    try {
        return label.type == ltSequential ? label.formatNumber(label.currentValue)
                                          : label.formatVariableText(label.currentItem);
    } catch (...) {
        rethrowAsOurs();
    }
}

} // namespace

void SheetTexts::format(const std::vector<MyLabel*>& labels) {
    texts.clear();
    texts.reserve(labels.size());
    for (MyLabel* label : labels) {
        if (label && !isPictureKind(label->type))
            texts.emplace_back(label, formatSheetText(*label));
        else
            texts.emplace_back(label, QString());
    }
}

const QString* SheetTexts::textOf(size_t index, const MyLabel* label) const {
    if (index >= texts.size() || texts[index].first != label) return nullptr;
    return &texts[index].second;
}

void printTextLabel(QPainter& painter, MyLabel& label, const SheetPage& page, const QString& text) {
    try {
        label.savedBounds = label.geometry();
        // The label takes the box of this text and moves as its alignment asks; the text starts
        // where it starts inside that box.
        drawRotatedText(&label, text, label.canvasFont, label.inclinacion, true);
        const int angle = normalizeAngle(label.inclinacion);
        const QFontMetrics screen(fontAtDpi(label.canvasFont, label.logicalDpiY()), &label);
        // The plain width (no room for an italic overhang) and the line height, which a text with
        // an accent above and a descender below measures too; both on the screen.
        const int w = screen.horizontalAdvance(text);
        const int h = screen.height();

        const QFont font =
            fitPrinterFont(label.canvasFont, text, scaleToPage(page, w), page.printer.dpiY,
                           page.printer.physicalSize.height(), painter.device());
        const QPoint start = textStartOnPage(page, label.pos(), w, h, angle);
        paintRotatedText(painter, start, text, font, label.canvasFont.color, angle, nullptr);
        label.setGeometry(label.savedBounds);
    } catch (...) {
        rethrowAsOurs();
    }
}

void printPictureLabel(QPainter& painter, const MyLabel& label, const SheetPage& page,
                       RunPictureCache* cache, const std::function<bool()>& stopRequested) {
    RunPictureCache once;
    const PrintBitmap* picture = (cache ? cache : &once)->picture(label, page);
    // Converting a document pumps messages, which may have taken the page away meanwhile.
    if (!picture || (stopRequested && stopRequested())) return;
    try {
        picture->print(painter);
    } catch (...) {
        // A picture that cannot be printed leaves the label off this page only.
    }
}

void printLabels(QPainter& painter, const std::vector<MyLabel*>& labels, const SheetPage& page,
                 const std::function<bool()>& stopRequested, RunPictureCache* cache,
                 const SheetTexts* texts) {
    if (!pageScalable(page)) return;
    std::optional<SheetTexts> own;
    if (!texts) {
        own.emplace();
        own->format(labels);
        texts = &*own;
    }
    // By index: the vector is the window's and is read again after every label.
    for (size_t i = 0; i < labels.size(); ++i) {
        if (stopRequested()) return;
        MyLabel* label = labels[i];
        if (!label) continue;
        if (isPictureKind(label->type)) {
            printPictureLabel(painter, *label, page, cache, stopRequested);
        } else if (const QString* text = texts->textOf(i, label)) {
            printTextLabel(painter, *label, page, *text);
        } else {
            // A label that came after the sheet's texts were formatted.
            printTextLabel(painter, *label, page, formatSheetText(*label));
        }
    }
}
