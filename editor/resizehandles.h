#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>
#include <memory>

class QLabel;
class QObject;
class QWidget;
class TFZembrolat;

// The eight handles around a selected image or QR label: corners and edge middles, indexes 0 to 7
// in the order top-left, top, top-right, left, bottom-left, bottom, bottom-right, right. Each
// handle carries the tag 10 + index, by which the drag knows which edges it moves.
constexpr int kHandleCount = 8;
constexpr int kHandleSize = 7;
constexpr int kFirstHandleTag = 10;
constexpr int kLastHandleTag = kFirstHandleTag + kHandleCount - 1;
// No handle drag makes a label narrower or lower than this.
constexpr int kMinHandleSide = 14;

// Where handle index (0 to 7) of a label with these bounds sits: a 7-pixel square centred on its
// corner or on the middle of its edge (halves rounded towards zero).
QRect handleRect(int index, const QRect& label);

// One step of a handle drag: the label's new bounds and the point up to which its edges now
// follow the pointer.
struct HandleDragStep {
    QRect bounds;
    QPoint point;
    bool operator==(const HandleDragStep&) const = default;
};
// The handle with tag moved from point to mouse: the edges it names follow the pointer, the
// others stay, and no side goes below kMinHandleSide. On an axis the handle moves, point moves by
// what was applied; on the other it becomes the mouse position. A tag that names no handle
// changes nothing.
HandleDragStep handleDragStep(int tag, const QRect& bounds, QPoint point, QPoint mouse);

// The handle set. The pictures are children of the sheet; their mouse events go to the window's
// handle handlers (PiruloMouseDown, PiruloMouseMove, PiruloMouseUp).
class ResizeHandles {
public:
    // Creates the pictures, empty and hidden, as children of owner.
    explicit ResizeHandles(TFZembrolat* owner);
    // Frees the pictures from the last to the first.
    ~ResizeHandles();
    ResizeHandles(const ResizeHandles&) = delete;
    ResizeHandles& operator=(const ResizeHandles&) = delete;

    // Puts the handles around the label's bounds (in the parent's pixels) and shows them above
    // everything else on the sheet.
    void place(int x, int y, int w, int h);
    void setVisible(bool visible);
    void hide();
    void setParent(QWidget* parent);
    // Whether the handles are showing (they were placed and not hidden since).
    bool isShown() const;
    // The pictures, by index; a picture already freed with its parent is null.
    std::array<QWidget*, kHandleCount> pictures() const;

private:
    QPixmap bitmap;
    std::unique_ptr<QObject> mouse;
    std::array<QPointer<QLabel>, kHandleCount> handles;
};
