/*
 * Holds a list of text items as a one-column editable grid. ItemGrid keeps the stored cells apart
 * from the row count it shows, so spare empty rows below the list cost nothing and only cells that
 * were ever given text are stored. ItemGridModel wraps one ItemGrid and turns each of its edits
 * into the model signals a view needs. ItemGridView, with RowNumberHeader and ItemCellDelegate,
 * shows it with numbered rows and paints cells whose text the model's isBad test rejects in red.
 * The view hands key presses to its owner through keyDown before its own handling.
 */
#include "editor/listgrid.h"

#include "editor/propertyboxes.h"
#include "sheet/imageload.h"
#include "sheet/projectfile.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

ItemGrid ItemGrid::forItems(const QStringList& items) {
    ItemGrid grid;
    grid.cells = items;
    // An empty list still shows emptyListRows rows to type in; otherwise spareRows empty rows
    // follow the items.
    grid.rows = items.isEmpty() ? emptyListRows : int(items.size()) + spareRows;
    return grid;
}

ItemGrid ItemGrid::forFolderListing(const QStringList& paths) {
    ItemGrid grid;
    grid.cells = paths;
    // A short listing still shows at least twice spareRows rows, e.g. 2 paths with spareRows 5
    // give 10 rows.
    grid.rows = std::max(int(paths.size()), spareRows) + spareRows;
    return grid;
}

// Rows past the stored cells, or outside the grid, read as empty text.
QString ItemGrid::cell(int row) const {
    return row >= 0 && row < cells.size() ? cells[row] : QString();
}

void ItemGrid::setCell(int row, const QString& text) {
    if (row < 0 || row >= rows) return;
    if (row >= cells.size()) {
        // Empty text beyond the stored cells is not stored, so the cell list does not grow with
        // blanks.
        if (text.isEmpty()) return;
        cells.resize(row + 1);
    }
    cells[row] = text;
}

QString ItemGrid::copyText(int top, int bottom) const {
    QString text;
    // Rows past the shown row count are skipped; lines are joined with CRLF and no trailing break.
    for (int row = std::max(top, 0); row <= bottom && row < rows; ++row) {
        if (row > top) text += QStringLiteral("\r\n");
        text += cell(row);
    }
    return text;
}

int ItemGrid::paste(int top, const QString& text) {
    int row = std::max(top, 0);
    int lines = 0;
    qsizetype pos = 0;
    QString line;
    // Each CRLF-separated line fills one row from top down, overwriting what was there.
    while (readLineCrLf(text, pos, line)) {
        if (row >= cells.size()) cells.resize(row + 1);
        // As a cell takes a text typed into it.
        cells[row] = storableText(line);
        // Two empty rows always stay below the last pasted one: with 5 rows, pasting into row 4
        // makes the row count 7.
        if (rows < row + 2) rows = row + 3;
        ++row;
        ++lines;
    }
    return lines;
}

void ItemGrid::clear(int top, int bottom) {
    // Only stored cells can hold text, so the range stops at the last stored one.
    const int last = std::min(bottom, int(cells.size()) - 1);
    for (int row = std::max(top, 0); row <= last; ++row)
        if (!cells[row].isEmpty()) cells[row].clear();
}

void ItemGrid::insertAbove(int top) {
    top = std::clamp(top, 0, rows - 1);
    // A row above the stored cells is already empty, so only the count grows.
    if (top < cells.size()) cells.insert(top, QString());
    ++rows;
}

void ItemGrid::insertBelow(int bottom) {
    bottom = std::clamp(bottom, 0, rows - 1);
    if (bottom + 1 < cells.size()) cells.insert(bottom + 1, QString());
    ++rows;
}

void ItemGrid::deleteRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, rows - 1);
    if (top > bottom) return;
    // The stored part of the range is removed and later cells move up; the count shrinks by the
    // whole range but never below one row.
    if (top < cells.size()) cells.remove(top, std::min(qsizetype(bottom) + 1, cells.size()) - top);
    rows -= bottom - top + 1;
    if (rows < 1) rows = 1;
}

QStringList ItemGrid::list() const {
    qsizetype end = cells.size();
    // Trailing empty cells are dropped, so spare rows and cleared cells at the end never reach the
    // list.
    while (end > 0 && cells[end - 1].isEmpty())
        --end;
    return cells.mid(0, end);
}

ItemGridModel::ItemGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ItemGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cells.rowCount();
}

int ItemGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ItemGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cells.cell(index.row());
    case BadRole:
        // Without an isBad test no cell is bad.
        return isBad ? isBad(cells.cell(index.row())) : false;
    default:
        return {};
    }
}

bool ItemGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const QString before = cells.cell(index.row());
    const QString after = value.toString();
    // Unchanged text gives no signal, so cellEdited only reports real edits.
    if (before == after) return true;
    cells.setCell(index.row(), after);
    emit dataChanged(index, index);
    // Sends the text the cell held before the edit, e.g. for an undo.
    emit cellEdited(index.row(), before);
    return true;
}

QVariant ItemGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Vertical) return QString::number(section + 1);
    return {};
}

Qt::ItemFlags ItemGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void ItemGridModel::reset(const ItemGrid& grid) {
    beginResetModel();
    cells = grid;
    endResetModel();
}

int ItemGridModel::paste(int top, const QString& text) {
    // Pastes into a copy so the view can be told of new rows before the model's row count changes.
    ItemGrid next = cells;
    const int lines = next.paste(top, text);
    if (lines == 0) return 0;
    const int before = cells.rowCount();
    if (next.rowCount() > before) {
        beginInsertRows(QModelIndex(), before, next.rowCount() - 1);
        cells = std::move(next);
        endInsertRows();
    } else {
        cells = std::move(next);
    }
    // Rows that existed before are reported changed; the new ones were reported by the insert.
    // With 5 rows, pasting 4 lines at row 3 reports rows 3 to 4.
    const int lastOld = std::min(top + lines - 1, before - 1);
    if (top <= lastOld) emit dataChanged(index(top, 0), index(lastOld, 0));
    return lines;
}

void ItemGridModel::clear(int top, int bottom) {
    cells.clear(top, bottom);
    emit dataChanged(index(top, 0), index(bottom, 0));
}

void ItemGridModel::insertAbove(int top) {
    // Clamped as ItemGrid::insertAbove clamps, so the signalled row is the one inserted.
    const int row = std::clamp(top, 0, cells.rowCount() - 1);
    beginInsertRows(QModelIndex(), row, row);
    cells.insertAbove(row);
    endInsertRows();
}

void ItemGridModel::insertBelow(int bottom) {
    const int row = std::clamp(bottom, 0, cells.rowCount() - 1) + 1;
    beginInsertRows(QModelIndex(), row, row);
    cells.insertBelow(row - 1);
    endInsertRows();
}

void ItemGridModel::deleteRows(int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, cells.rowCount() - 1);
    if (top > bottom) return;
    // Removing every row would leave ItemGrid with one empty row, which a remove signal cannot
    // describe, so the model is reset instead.
    if (top == 0 && bottom == cells.rowCount() - 1) {
        // Every row goes; one empty row stays.
        beginResetModel();
        cells.deleteRows(top, bottom);
        endResetModel();
        return;
    }
    beginRemoveRows(QModelIndex(), top, bottom);
    cells.deleteRows(top, bottom);
    endRemoveRows();
}

RowNumberHeader::RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(30);
    setMinimumSectionSize(1);
    setMinimumWidth(40);
    setHighlightSections(false);
    setSectionsClickable(true);
}

void RowNumberHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
    painter->save();
    // Drawn by hand so the row numbers sit top-left with a 4-pixel inset like the cell text.
    painter->fillRect(rect, gridFixedCellColor);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QString::number(section + 1));
    painter->restore();
}

void ItemCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The current cell looks selected even when the selection holds another cell.
    const bool selected =
        (option.state & QStyle::State_Selected) || (view && view->currentIndex() == index);
    QColor ink = option.palette.color(QPalette::WindowText);
    if (selected)
        painter->fillRect(option.rect, gridSelectedCellColor);
    else {
        painter->fillRect(option.rect, Qt::white);
        // Painting an unselected cell is what checks its path.
        if (index.data(ItemGridModel::BadRole).toBool()) ink = QColor(255, 0, 0);
    }
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(ink);
    painter->drawText(option.rect.adjusted(4, 4, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QWidget* ItemCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setValidator(new StorableTextValidator(line));
    return editor;
}

ItemGridView::ItemGridView(QWidget* parent) : QTableView(parent) {
    setVerticalHeader(new RowNumberHeader(this));
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setItemDelegate(new ItemCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
}

void ItemGridView::commitOpenEditor() {
    if (!isEditing()) return;
    // Writes the open editor's text to the model before it closes, so reading the grid right after
    // sees what was typed.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void ItemGridView::editCurrent() {
    if (currentIndex().isValid() && !isEditing()) edit(currentIndex());
}

void ItemGridView::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    // A handler sets taken to consume the key; it must be connected directly, since the flag is
    // read as soon as the emit returns.
    emit keyDown(event, taken);
    if (taken) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ItemGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class acts on the double click first, then the owner is told.
    QTableView::mouseDoubleClickEvent(event);
    emit gridDoubleClicked();
}
