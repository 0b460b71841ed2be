/*
 * Implements the sheet's label widget. The constructors give each kind its defaults: text kinds
 * format their text and lay it out through drawRotatedText, while image and QR kinds get a blank
 * placeholder 30 mm square. Mouse, menu and move events go to the LabelHost only while
 * handlersBound is set, which is true from the end of construction until destruction begins. The
 * free functions act on whole label lists: deselecting them, filling item list boxes and moving
 * every label on to the next sheet.
 */
#include "sheet/mylabel.h"

#include "sheet/itemlist.h"
#include "sheet/labelhost.h"
#include "sheet/strings.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <algorithm>

namespace {

// Both labelFont and canvasFont of a new label start from this font.
LabelFont defaultLabelFont() {
    LabelFont f;
    f.font = QFont(QStringLiteral("Arial"));
    f.font.setPointSize(20);
    f.font.setStyleStrategy(QFont::PreferQuality);
    f.color = Qt::black;
    return f;
}

// An enum value outside the four kinds gets the sequential label's hint.
int hintTextId(LabelType type) {
    switch (type) {
    case ltSequential:
        return 52;
    case ltVariableText:
        return 53;
    case ltVariableImage:
        return 54;
    case ltVariableQR:
        return 55;
    }
    return 52;
}

} // namespace

MyLabel::MyLabel(uint64_t sheetCount, QObject* owner, LabelType kind, bool visible)
    : QWidget(labelHost() ? labelHost()->sheetPanel() : nullptr), type(kind), nPliegos(sheetCount) {
    // For a sequential label this text is replaced at once by formatNumber(desde). With the
    // defaults (desde 0, 4 digits, '0' fill, Arabic, no prefix or suffix) that also gives "0000".
    texto = type == ltSequential ? QStringLiteral("0000") : langText(72);
    // Text kinds are resized to their text by drawText. Picture kinds are resized only when a host
    // exists, and otherwise keep this 200 x 10 size.
    setGeometry(0, 0, 200, 10);
    initCommon();
    setVisible(visible);
    // The fonts must be set before the switch, because drawText lays the text out with canvasFont.
    labelFont = defaultLabelFont();
    canvasFont = labelFont;

    switch (type) {
    case ltSequential:
        formatNumber(desde);
        drawText();
        break;
    case ltVariableText:
        formatVariableText(langText(72));
        drawText();
        break;
    case ltVariableImage:
    case ltVariableQR:
        texto.clear();
        center = true;
        if (LabelHost* host = labelHost()) resize(host->mmToPxX(30.0), host->mmToPxY(30.0));
        imagenEnBlanco = true;
        drawPlaceholder();
        setAttribute(Qt::WA_OpaquePaintEvent);
        break;
    }
    setHintForKind();
    // Set last, so that events raised while the label is built are not passed to the host with a
    // half-made label.
    handlersBound = true;

    // A label may be freed by an owner other than the sheet panel (a thumbnail that sizes a QR
    // symbol by a temporary label).
    if (owner && owner != parentWidget())
        connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

// The copy starts hidden and without a frame. bitmap and pictureImage are taken with
// QImage::copy(), so they get pixels of their own, while vData stays implicitly shared.
MyLabel::MyLabel(MyLabel* source)
    : QWidget(source->parentWidget()), type(source->type), desde(source->desde),
      hasta(source->hasta), currentValue(source->currentValue), nPliegos(source->nPliegos),
      incremento(source->incremento), digitos(source->digitos), completarCon(source->completarCon),
      textoPrevio(source->textoPrevio), textoSig(source->textoSig), texto(source->texto),
      inclinacion(source->inclinacion), alignment(source->alignment), fontColor(source->fontColor),
      frameShown(false), numeracion(source->numeracion), vData(source->vData),
      currentIndex(source->currentIndex), failedItems(source->failedItems) {
    setVisible(false);
    setGeometry(source->geometry());
    initCommon();
    labelFont = source->labelFont;
    canvasFont = source->canvasFont;

    if (isTextKind()) {
        drawText();
    } else {
        imagenEnBlanco = source->imagenEnBlanco;
        center = source->center;
        pictureFramed = source->pictureFramed;
        pictureImage = source->pictureImage.copy();
        setAttribute(Qt::WA_OpaquePaintEvent);
        bitmap = source->bitmap.copy();
    }
    setHintForKind();
    handlersBound = true;
}

// Clearing handlersBound first stops further events reaching the host while the label is torn
// down.
MyLabel::~MyLabel() {
    handlersBound = false;
    clearHighlight();
}

void MyLabel::initCommon() {
    setCursor(Qt::ArrowCursor);
    setMouseTracking(true);
    transparent = false;
}

void MyLabel::setHintForKind() {
    // The status bar shows it too while the mouse is over the label.
    setToolTip(langText(hintTextId(type)));
    setStatusTip(toolTip());
}

NumberStyle MyLabel::numberStyle() const {
    NumberStyle style;
    style.textoPrevio = textoPrevio;
    style.textoSig = textoSig;
    style.numeracion = numeracion;
    style.digitos = digitos;
    style.completarCon = completarCon;
    return style;
}

QString MyLabel::formatNumber(int64_t value) {
    texto = formatNumberText(numberStyle(), value);
    return texto;
}

QString MyLabel::formatVariableText(const QString& item) {
    texto = textoPrevio + item + textoSig;
    return texto;
}

// With three items, index 5 gives currentIndex 2 and the last item. With no items, any index gives
// currentIndex 0.
QString MyLabel::selectVariableItem(uint64_t index) {
    const uint64_t n = static_cast<uint64_t>(vData.size());
    if (index < n) {
        currentIndex = static_cast<int32_t>(index);
        currentItem = vData.at(static_cast<qsizetype>(index));
    } else if (n == 0) {
        // The "void" text is what a text label shows for no item; an image or QR label shows
        // and prints nothing.
        currentIndex = 0;
        currentItem = isTextKind() ? langText(72) : QString();
    } else {
        currentIndex = static_cast<int32_t>(n - 1);
        currentItem = vData.constLast();
    }
    return currentItem;
}

// Only a variable-text label redraws here; image and QR labels just take the list.
void MyLabel::setItemsFromListBox(const ItemListBox* listBox) {
    // Shared with the list box until one of them changes.
    vData = listBox->items();
    if (type == ltVariableText) {
        formatVariableText(vData.empty() ? langText(72) : vData.constFirst());
        drawText();
    }
}

// failedItems keeps both the order of failure and a set for lookups.
void MyLabel::recordFailedItem(uint32_t index) {
    failedItems.push_back(index);
    if (LabelHost* host = labelHost()) host->labelItemFailed(this, index);
}

void MyLabel::clearHighlight() {
    if (isTextKind()) {
        setTransparent(true);
    } else if (LabelHost* host = labelHost()) {
        host->hideResizeHandles();
    }
}

void MyLabel::setTransparent(bool value) {
    if (transparent == value) return;
    transparent = value;
    update();
}

void MyLabel::drawText() {
    // Laying the text out repaints the label.
    drawRotatedText(this, texto, canvasFont, inclinacion, true);
}

void MyLabel::setFont(const LabelFont& font) {
    labelFont = font;
    canvasFont = font;
    drawText();
}

// A text label shows selection by turning opaque, so the highlight colour appears behind its
// glyphs. A picture label shows it through the host's resize handles placed around its geometry.
void MyLabel::showSelection() {
    if (isTextKind())
        setTransparent(false);
    else if (LabelHost* host = labelHost())
        host->placeResizeHandles(x(), y(), width(), height());
}

// Unlike clearHighlight, this also erases a text label's selection frame.
void MyLabel::hideSelection() {
    if (isTextKind()) {
        setTransparent(true);
        eraseSelectionFrame();
    } else if (LabelHost* host = labelHost()) {
        host->hideResizeHandles();
    }
}

// Remembers a left-button press so that the release can tell whether it was a click.
void MyLabel::mousePressEvent(QMouseEvent* event) {
    pressed = event->button() == Qt::LeftButton;
    if (handlersBound)
        if (LabelHost* host = labelHost()) host->labelMouseDown(this, event);
}

void MyLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click is reported before the button-up, as the forms library always did.
    const bool click = pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed = false;
    // If the host's click handler frees the label, self turns null and labelMouseUp is skipped.
    QPointer<MyLabel> self(this);
    LabelHost* host = handlersBound ? labelHost() : nullptr;
    if (host && click) host->labelClick(this);
    if (self && host && handlersBound) host->labelMouseUp(this, event);
}

void MyLabel::mouseMoveEvent(QMouseEvent* event) {
    if (handlersBound)
        if (LabelHost* host = labelHost()) host->labelMouseMove(this, event);
}

// A sequential label has no double-click action and falls back to QWidget's default.
void MyLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (type == ltSequential || !handlersBound) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    if (LabelHost* host = labelHost()) host->labelDoubleClick(this);
}

void MyLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (handlersBound)
        if (LabelHost* host = labelHost()) host->labelContextPopup(this, event);
}

void MyLabel::moveEvent(QMoveEvent* event) {
    // The base handler runs first, and then the host hears of the new position.
    QWidget::moveEvent(event);
    if (handlersBound)
        if (LabelHost* host = labelHost()) host->labelMoved(this);
}

// Picture labels share the host's one set of resize handles, so those are hidden once for each
// picture label found.
void deselectAllLabels(const std::vector<MyLabel*>& labels) {
    for (MyLabel* label : labels) {
        if (isPictureKind(label->type)) {
            if (LabelHost* host = labelHost()) host->hideResizeHandles();
        } else {
            label->setTransparent(true);
            label->eraseSelectionFrame();
        }
        label->update();
    }
}

// The failed indexes go along with the items, so the list box can mark them.
void fillTextListBox(ItemListBox* listBox, const MyLabel* label) {
    listBox->setItems(label->vData, label->failedItems.set());
}

// Image and QR labels fill the box exactly as text labels do.
void fillImageQrListBox(ItemListBox* listBox, const MyLabel* label) {
    fillTextListBox(listBox, label);
}

// The step is sign-extended before the unsigned add, so currentValue 10 with incremento -3 gives
// 7. A variable label moves to currentIndex + 1, which stays on the last item once the list runs
// out.
void advanceSheet(const std::vector<MyLabel*>& labels) {
    for (MyLabel* label : labels) {
        if (label->type == ltSequential)
            // Wraps instead of overflowing: a run past the end of the 64-bit range goes on from
            // the other end rather than being undefined.
            label->currentValue = static_cast<int64_t>(
                static_cast<uint64_t>(label->currentValue) +
                static_cast<uint64_t>(static_cast<int64_t>(label->incremento)));
        else
            label->selectVariableItem(static_cast<uint64_t>(label->currentIndex) + 1);
    }
}
