#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStringList>
#include <cstdint>

// The items of one list box: its own copy of a label's items (implicitly shared, so taking them
// costs nothing) and the set of those that failed to load.
class ItemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Whether an item failed to load (bool).
    static constexpr int FailedRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QStringList& items() const { return list; }
    // Replaces everything in one reset.
    void setItems(const QStringList& items, const QSet<uint32_t>& failedItems = {});
    // Appends in one range insert.
    void appendItems(const QStringList& items);
    void markFailed(int row);
    bool isFailed(int row) const { return failed.contains(uint32_t(row)); }

private:
    QStringList list;
    QSet<uint32_t> failed;
};

// A list box of a label's items on the property panel. It holds its items in an ItemListModel.
// Owner-drawn lists (image and QR items) have 15-pixel rows, draw failed items in red and draw
// nothing while a print run is being cancelled.
class ItemListBox : public QListView {
    Q_OBJECT

public:
    explicit ItemListBox(QWidget* parent = nullptr);

    ItemListModel* itemModel() const { return listModel; }
    int count() const { return listModel->rowCount(); }
    const QStringList& items() const { return listModel->items(); }
    QString itemText(int row) const;
    void clear() { setItems({}); }
    void setItems(const QStringList& items, const QSet<uint32_t>& failedItems = {});
    void addItems(const QStringList& items) { listModel->appendItems(items); }
    void markFailed(int row) { listModel->markFailed(row); }
    bool isFailed(int row) const { return listModel->isFailed(row); }

    // The chosen item, -1 for none. Choosing one here reports nothing (itemChosen is the user's).
    int currentRow() const;
    void setCurrentRow(int row);
    // The item at a point of the list (viewport coordinates), -1 below the last one.
    int itemAt(QPoint point) const;

    void setOwnerDrawn(bool ownerDrawn);

    // The hint of the list: text in the status bar while the mouse is over the list, and
    // toolTip (text as the tooltip shows it) near the mouse.
    void setHint(const QString& text, const QString& toolTip);

signals:
    // The user chose an item: a click (on the chosen item too), or a move with the keyboard.
    void itemChosen();
    void listDoubleClicked();
    void listMouseDown();
    void listMouseMoved(QPoint viewportPoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    ItemListModel* listModel;
    bool ownerDrawn = false;
    bool mouseHeld = false;
    bool choosingInCode = false;
};
