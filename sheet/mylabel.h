#pragma once

#include "sheet/labeltypes.h"
#include "sheet/numerals.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <vector>

class ItemListBox;
class QPainter;

// Behind the glyphs of a selected text label.
inline const QColor labelHighlightColor{231, 244, 234};

// A font as a label keeps it: the face with its size in points, its colour, and the angle it was
// last rotated to (tenths of a degree) for the label's text.
struct LabelFont {
    QFont font;
    QColor color = Qt::black;
    int escapement = 0;
};

// A colour as a label's fontColor holds it: red + 256 x green + 65536 x blue.
inline int32_t colourRef(const QColor& colour) {
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

// The font at a device's resolution: a whole number of pixels per em, as the size in points
// always came out on screen and printer (points * dpi / 72, rounded).
QFont fontAtDpi(const LabelFont& font, int dpi);

// Draws a text cell w x h rotated counter-clockwise by a normalised angle, with the cell's
// top-left corner (before rotation) at start. opaque fills the cell with background first.
void paintRotatedText(QPainter& painter, QPoint start, const QString& text, const QFont& font,
                      const QColor& color, int normalizedAngle, const QColor* background);

// The indexes of a label's image items that failed to load, in the order they failed, with a set
// beside them for lookups.
class FailedItems {
public:
    using value_type = uint32_t;
    using const_iterator = std::vector<uint32_t>::const_iterator;
    using iterator = const_iterator;

    FailedItems() = default;
    FailedItems(std::initializer_list<uint32_t> indexes) {
        for (uint32_t i : indexes)
            push_back(i);
    }

    void push_back(uint32_t index) {
        order.push_back(index);
        lookup.insert(index);
    }
    bool contains(uint32_t index) const { return lookup.contains(index); }
    void clear() {
        order.clear();
        lookup.clear();
    }
    bool empty() const { return order.empty(); }
    size_t size() const { return order.size(); }
    const_iterator begin() const { return order.begin(); }
    const_iterator end() const { return order.end(); }
    const std::vector<uint32_t>& indexes() const { return order; }
    const QSet<uint32_t>& set() const { return lookup; }

    friend bool operator==(const FailedItems& a, const FailedItems& b) {
        return a.order == b.order;
    }
    friend bool operator==(const FailedItems& a, const std::vector<uint32_t>& b) {
        return a.order == b;
    }

private:
    std::vector<uint32_t> order;
    QSet<uint32_t> lookup;
};

// One item placed on the sheet: a sequential number, a variable text, image or QR code. It is a
// widget on the sheet panel that shows its picture for the current sheet and carries the data from
// which the value of any sheet is derived.
class MyLabel : public QWidget {
    Q_OBJECT

public:
    // A new label of the given kind with its defaults, on the sheet panel, shown when visible.
    // owner: who frees the label besides the sheet panel (may be null).
    MyLabel(uint64_t sheetCount, QObject* owner, LabelType kind, bool visible);
    // A hidden copy for the label clipboard.
    explicit MyLabel(MyLabel* source);
    ~MyLabel() override;

    // textoPrevio + number + textoSig in the label's numeral system; stored in texto. Throws
    // Exception for a Roman number out of range, and then texto is unchanged.
    QString formatNumber(int64_t value);
    // textoPrevio + item + textoSig, stored in texto.
    QString formatVariableText(const QString& item);
    // Picks the item of a sheet (from 0); a short list repeats its last item, an empty one gives
    // the "void" text for a text label and no item (an empty text) for an image or QR label.
    QString selectVariableItem(uint64_t index);
    // vData becomes the list box's items; a text label then shows its first item.
    void setItemsFromListBox(const ItemListBox* listBox);
    // Item index failed to load: it joins failedItems, and a list box showing it draws it in red.
    void recordFailedItem(uint32_t index);
    // Removes the selected look; a drawn frame stays.
    void clearHighlight();

    // Drawing.
    void drawText();
    void setFont(const LabelFont& font);
    void drawPlaceholder();
    void drawSelectionFrame();
    void eraseSelectionFrame();
    void showSelection();
    void hideSelection();

    // The look of a text label: transparent shows only the glyphs.
    bool isTransparent() const { return transparent; }
    void setTransparent(bool value);

    // What a text label shows: its text, the unrotated cell, the angle and where the cell starts.
    const QString& shownText() const { return textShown; }
    QSize textCell() const { return cell; }
    int textAngle() const { return angle; }
    QPoint textStart() const { return start; }
    void setTextLayout(const QString& text, QSize textCell, int normalizedAngle, QPoint cellStart);
    // Paints a text label's glyphs (and its highlight when opaque) with the label's top-left at
    // origin; the screen and tests use it.
    void paintTextAt(QPainter& painter, QPoint origin) const;

    // The picture an image or QR label shows (not the source picture `bitmap`).
    const QImage& picture() const { return pictureImage; }
    QImage& picture() { return pictureImage; }
    // framed: the label draws the dash-dot frame itself (a picture too large to be made at the
    // label's size holds only the fitted picture).
    void setPicture(const QImage& image, bool framed = false);
    // Where the picture is drawn inside the label: its top-left corner for text labels, centred
    // for image and QR labels.
    bool isCentered() const { return center; }

    NumberStyle numberStyle() const;

    // Label data.
    LabelType type;
    int64_t desde = 0;
    int64_t hasta = 0;
    int64_t currentValue = 0;
    uint64_t nPliegos = 0;
    int32_t incremento = 1;
    int32_t digitos = 4;
    QChar completarCon = QLatin1Char('0');
    QString textoPrevio;
    QString textoSig;
    QString texto;
    int32_t inclinacion = 0;
    LabelAlignment alignment = laLeft;
    int32_t fontColor = 0;
    bool frameShown = false;
    NumeralSystem numeracion = nsArabic;
    // Shared cheaply between labels and the list editor; copied only when one of them changes it.
    QStringList vData;
    QString currentItem;
    int32_t currentIndex = 0;
    QRect savedBounds;
    QImage bitmap;
    bool imagenEnBlanco = true;
    FailedItems failedItems;
    std::map<QString, QString> itemErrors;

    // Font is the label's chosen font; canvasFont the one the picture was last drawn with
    // (rotated by inclinacion), which the project file stores.
    LabelFont labelFont;
    LabelFont canvasFont;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void initCommon();
    void setHintForKind();
    bool isTextKind() const { return type == ltSequential || type == ltVariableText; }

    QImage pictureImage;
    QString textShown;
    QSize cell;
    int angle = 0;
    QPoint start;
    bool transparent = false;
    bool center = false;
    bool pictureFramed = false;
    bool handlersBound = false;
    bool pressed = false;
};

// The deselected look for every label.
void deselectAllLabels(const std::vector<MyLabel*>& labels);
// Fill an item list box with a label's items (and, for an image label, which of them failed).
void fillTextListBox(ItemListBox* listBox, const MyLabel* label);
void fillImageQrListBox(ItemListBox* listBox, const MyLabel* label);
// Moves every label one sheet on.
void advanceSheet(const std::vector<MyLabel*>& labels);

// Draws text on the label's picture rotated by angle, sizes the label to the text box and, when
// realign is true, keeps the edge or centre that its alignment names where it was.
void drawRotatedText(MyLabel* label, const QString& text, const LabelFont& font, int angle,
                     bool realign);

// Shows the label's source picture fitted inside it, centred and framed; clears imagenEnBlanco.
// Throws Exception "Invalid image." for a picture without pixels.
void paintLabelBitmap(MyLabel* label);
// The source picture becomes the broken-image picture, shown as by paintLabelBitmap.
void paintBrokenImage(MyLabel* label);
// The largest size of a bw x bh picture's aspect that fits w x h (the picture's own size when it
// fits already); both sides 0 for an empty picture or box.
QSize fitPictureSize(int bw, int bh, int w, int h);
// After the paper got smaller: labels that stick out of a page pw x ph pixels are moved back.
void keepLabelsInsidePage(const std::vector<MyLabel*>& labels, int pw, int ph);
