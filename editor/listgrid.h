#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

// The item column of the list editor: row r (from 0) holds item r of the list or nothing. The
// cells are kept as a list that may be shorter than the grid (the rows after it are empty), so a
// grid made from a label's items shares them until a cell changes.
class ItemGrid {
public:
    // An empty list gets this many empty rows; a list of n items n + spareRows rows.
    static constexpr int emptyListRows = 84;
    static constexpr int spareRows = 16;

    ItemGrid() = default;
    static ItemGrid forItems(const QStringList& items);
    // Read Directory's grid: the paths, then spare rows; never fewer than 2 * spareRows rows.
    static ItemGrid forFolderListing(const QStringList& paths);

    int rowCount() const { return rows; }
    QString cell(int row) const;
    void setCell(int row, const QString& text);

    // The cells of rows top..bottom, joined by TAB within a row (one column here) and by CR LF
    // between rows, with no line end after the last.
    QString copyText(int top, int bottom) const;
    // Writes each line of text (ended by LF, CR or CR LF; a last line without an end counts) into
    // the rows from top down, TABs and all. Whenever a line lands on one of the last two rows the
    // grid grows to that row + 3, so one empty row always follows. Answers the number of lines.
    int paste(int top, const QString& text);
    // Empties the cells of rows top..bottom.
    void clear(int top, int bottom);
    // A new empty row at top; the rows from there move down.
    void insertAbove(int top);
    // A new empty row after bottom.
    void insertBelow(int bottom);
    // Removes rows top..bottom; at least one (empty) row always remains.
    void deleteRows(int top, int bottom);

    // The edited list: the cells up to the last one that is not empty; empty cells before it are
    // empty items.
    QStringList list() const;

private:
    QStringList cells;
    int rows = emptyListRows;
};

// The grid as a table of one column (the rows' numbers are the vertical header).
class ItemGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Whether the cell's path is bad (bool), for image lists.
    static constexpr int BadRole = Qt::UserRole + 1;

    explicit ItemGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const ItemGrid& grid() const { return cells; }
    // The check behind BadRole; none for text and QR lists.
    void setBadPathCheck(std::function<bool(const QString&)> check) { isBad = std::move(check); }

    // Each change is reported to the views as one signal, or one range and one change of cells.
    void reset(const ItemGrid& grid);
    int paste(int top, const QString& text);
    void clear(int top, int bottom);
    void insertAbove(int top);
    void insertBelow(int bottom);
    void deleteRows(int top, int bottom);

signals:
    // The user edited a cell; before holds its earlier text.
    void cellEdited(int row, const QString& before);

private:
    ItemGrid cells;
    std::function<bool(const QString&)> isBad;
};

// The rows' numbers on the left of the grid, drawn on a light grey frame.
class RowNumberHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit RowNumberHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
};

// The drawing of an item cell: white, or light blue when selected or current; a bad path in red
// unless selected; the text 4 pixels in from the left and the top. Its cell editor takes a line
// break (typed, pasted, dropped) as the project file will store it, as one blank.
class ItemCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};

// The grid view: rows of a fixed height, one stretched column.
class ItemGridView : public QTableView {
    Q_OBJECT

public:
    explicit ItemGridView(QWidget* parent = nullptr);

    // Writes an open cell editor's text into its cell and closes it.
    void commitOpenEditor();
    // Whether a cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Starts editing the current cell.
    void editCurrent();

signals:
    // Keys the list editor handles itself (F2, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+A); true when taken.
    void keyDown(QKeyEvent* event, bool& taken);
    void gridDoubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Colours of the grid.
inline const QColor gridFixedCellColor{248, 246, 247};
inline const QColor gridSelectedCellColor{166, 202, 240};
