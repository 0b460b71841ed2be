/*
 * Holds a list box's item strings and failed-row set in ItemListModel and shows them through
 * ItemListBox, a QListView over that model. The box turns Qt's current-index changes and mouse
 * events into its own signals. Two flags filter currentChanged: choosingInCode silences changes
 * made by setItems and setCurrentRow, and mouseHeld holds a click's itemChosen until the button is
 * released. setOwnerDrawn swaps in the delegate that paints failed rows red at a fixed row height.
 */
#include "sheet/itemlist.h"

#include "sheet/printstate.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Row height that sizeHint gives every owner-drawn row; setUniformItemSizes lets the view take it
// from one row.
constexpr int ownerDrawnRowHeight = 15;

// The drawing of image and QR items: the chosen item on the highlight, a failed one in red
// (unless chosen), the text 2 pixels in from the left at the top of the row.
class OwnerDrawnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // While cancelPrinting is set the row is left unpainted.
        if (!index.isValid() || cancelPrinting.load()) return;
        const bool chosen = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group =
            option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, chosen ? option.palette.brush(group, QPalette::Highlight)
                                              : option.palette.brush(group, QPalette::Base));
        QColor ink = option.palette.color(group, QPalette::Text);
        // Red replaces the palette text colour, and the highlight text then replaces red, so a
        // chosen failed item looks like any chosen item.
        if (index.data(ItemListModel::FailedRole).toBool()) ink = QColor(255, 0, 0);
        if (chosen) ink = option.palette.color(group, QPalette::HighlightedText);
        painter->save();
        // The clip keeps a long item's text from spilling into the rows beside it.
        painter->setClipRect(option.rect);
        painter->setFont(option.font);
        painter->setPen(ink);
        const QRect text = option.rect.adjusted(2, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the height is fixed; the width still comes from the base delegate's measurement of
        // the text.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ownerDrawnRowHeight);
    }
};

} // namespace

int ItemListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(list.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end of the list give an invalid QVariant rather than indexing out of range.
    if (!index.isValid() || index.row() >= list.size()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return list[index.row()];
    case FailedRole:
        // Failures are keyed by row number, so the set can name rows the list does not hold yet.
        return failed.contains(uint32_t(index.row()));
    default:
        return {};
    }
}

void ItemListModel::setItems(const QStringList& items, const QSet<uint32_t>& failedItems) {
    // A reset makes attached views drop their current index and selection along with the old rows.
    beginResetModel();
    list = items;
    failed = failedItems;
    endResetModel();
}

void ItemListModel::appendItems(const QStringList& items) {
    // An empty append is skipped because beginInsertRows needs last >= first; e.g. 3 rows plus 2
    // items inserts rows 3 to 4.
    if (items.isEmpty()) return;
    const int first = int(list.size());
    beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
    list.append(items);
    endInsertRows();
}

void ItemListModel::markFailed(int row) {
    // Negative and already-failed rows are ignored. A row past the end is still recorded, but
    // views are only told about rows that exist.
    if (row < 0 || failed.contains(uint32_t(row))) return;
    failed.insert(uint32_t(row));
    // dataChanged names FailedRole alone, so the view repaints the row without asking for its text
    // again.
    if (row < list.size()) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {FailedRole});
    }
}

// The model is parented to the box and is deleted with it.
ItemListBox::ItemListBox(QWidget* parent) : QListView(parent), listModel(new ItemListModel(this)) {
    setModel(listModel);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tracking makes mouseMoveEvent, and so listMouseMoved, fire with no button held.
    setMouseTracking(true);
}

QString ItemListBox::itemText(int row) const {
    // An out-of-range row gives an empty string.
    return row >= 0 && row < count() ? items()[row] : QString();
}

void ItemListBox::setItems(const QStringList& items, const QSet<uint32_t>& failedItems) {
    // The flag covers any currentChanged the reset raises, so replacing the items never emits
    // itemChosen.
    choosingInCode = true;
    listModel->setItems(items, failedItems);
    choosingInCode = false;
}

int ItemListBox::currentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row out of range clears the selection and the current index instead of choosing nothing by an
// invalid index.
void ItemListBox::setCurrentRow(int row) {
    choosingInCode = true;
    if (row < 0 || row >= count())
        selectionModel()->clear();
    else
        setCurrentIndex(listModel->index(row));
    choosingInCode = false;
}

int ItemListBox::itemAt(QPoint point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

void ItemListBox::setOwnerDrawn(bool drawn) {
    if (ownerDrawn == drawn) return;
    ownerDrawn = drawn;
    QAbstractItemDelegate* old = itemDelegate();
    // setItemDelegate does not delete the old delegate. Only one created here with this box as
    // parent is deleted, and deleteLater leaves that to the event loop.
    setItemDelegate(drawn ? new OwnerDrawnDelegate(this) : new QStyledItemDelegate(this));
    if (old && old->parent() == this) old->deleteLater();
}

void ItemListBox::setHint(const QString& text, const QString& tip) {
    // Unchanged status text returns early, leaving the tooltip as it was even if tip differs.
    if (statusTip() == text) return;
    setToolTip(tip);
    setStatusTip(text);
    if (text.isEmpty()) QToolTip::hideText();
    // The status tip is otherwise only sent when the mouse enters, so the event is sent now to
    // update the status bar while the mouse is already over the list.
    if (underMouse()) {
        QStatusTipEvent tip(text);
        QCoreApplication::sendEvent(this, &tip);
    }
}

void ItemListBox::mousePressEvent(QMouseEvent* event) {
    // Set before the base handler moves the current index, so currentChanged holds back itemChosen
    // until release.
    mouseHeld = true;
    QListView::mousePressEvent(event);
    emit listMouseDown();
}

void ItemListBox::mouseReleaseEvent(QMouseEvent* event) {
    // Taken before the base handler runs, from the release position.
    const bool overItem = indexAt(event->position().toPoint()).isValid();
    QListView::mouseReleaseEvent(event);
    // Cleared after the base handler so a current change made during release is not reported
    // twice.
    mouseHeld = false;
    // Any button's release over an item chooses it again, as the lists always reported it.
    if (overItem) emit itemChosen();
}

void ItemListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}

void ItemListBox::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    emit listMouseMoved(event->position().toPoint());
}

bool ItemListBox::viewportEvent(QEvent* event) {
    // The list's hint, not the items' own tooltips (they have none).
    if (event->type() == QEvent::ToolTip) {
        // Returning true keeps QListView from looking for per-item tooltips; an empty hint also
        // hides a tooltip still showing.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (toolTip().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTip(), viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void ItemListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Code-made and mouse-held changes are skipped here; mouseReleaseEvent reports the click
    // instead.
    QListView::currentChanged(current, previous);
    // A click reports when the button is released; a key at once.
    if (!choosingInCode && !mouseHeld && current.isValid()) emit itemChosen();
}
