// The resize handles of the selected image or QR label, and the geometry of a handle drag.

#include "editor/resizehandles.h"

#include "editor/TFZembrolat.h"
#include "platform/guard.h"

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

struct HandleEdges {
    bool left, top, right, bottom;
};

// Which edges of the label each handle moves, by index.
constexpr HandleEdges kEdges[kHandleCount] = {
    {true, true, false, false},  // top-left
    {false, true, false, false}, // top
    {false, true, true, false},  // top-right
    {true, false, false, false}, // left
    {true, false, false, true},  // bottom-left
    {false, false, false, true}, // bottom
    {false, false, true, true},  // bottom-right
    {false, false, true, false}, // right
};

const Qt::CursorShape kCursors[kHandleCount] = {
    Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
    Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
};

// The handle's picture: a 7 x 7 dot whose ground (the colour of its bottom-left pixel) shows
// the sheet through.
QPixmap handlePicture() {
    QPixmap picture(QStringLiteral(":/Pirulito.bmp"));
    if (picture.isNull()) {
        picture = QPixmap(kHandleSize, kHandleSize);
        picture.fill(Qt::blue);
        return picture;
    }
    const QImage image = picture.toImage();
    picture.setMask(QBitmap::fromImage(
        image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor)));
    return picture;
}

// Hands the pictures' mouse events to the window's handle handlers.
class HandleMouse : public QObject {
public:
    explicit HandleMouse(TFZembrolat* window) : window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            runGuarded([&] { window->PiruloMouseDown(watched, static_cast<QMouseEvent*>(event)); });
            return true;
        case QEvent::MouseMove:
            runGuarded([&] { window->PiruloMouseMove(watched, static_cast<QMouseEvent*>(event)); });
            return true;
        case QEvent::MouseButtonRelease:
            runGuarded([&] { window->PiruloMouseUp(watched, static_cast<QMouseEvent*>(event)); });
            return true;
        default:
            return false;
        }
    }

private:
    TFZembrolat* window;
};

} // namespace

QRect handleRect(int index, const QRect& label) {
    const int x = label.x();
    const int y = label.y();
    const int w = label.width();
    const int h = label.height();
    const QPoint anchors[kHandleCount] = {
        {x, y},     {x + w / 2, y},     {x + w, y},     {x, y + h / 2},
        {x, y + h}, {x + w / 2, y + h}, {x + w, y + h}, {x + w, y + h / 2},
    };
    const int half = kHandleSize / 2;
    return QRect(anchors[index] - QPoint(half, half), QSize(kHandleSize, kHandleSize));
}

namespace {

// One axis of a handle drag from the pointer's place from to to: the low or the high edge (or
// neither) follows the pointer, as far as the side stays kMinHandleSide at least. Answers the
// place up to which the edge followed; the pointer's place when no edge moves on this axis.
int dragAxis(bool low, bool high, int& start, int& side, int from, int to) {
    int delta = to - from;
    if (low) {
        if (side - delta < kMinHandleSide) delta = side - kMinHandleSide;
        start += delta;
        side -= delta;
    } else if (high) {
        if (side + delta < kMinHandleSide) delta = kMinHandleSide - side;
        side += delta;
    } else {
        return to;
    }
    return from + delta;
}

} // namespace

HandleDragStep handleDragStep(int tag, const QRect& bounds, QPoint point, QPoint mouse) {
    if (tag < kFirstHandleTag || tag > kLastHandleTag) return {bounds, point};
    const HandleEdges edges = kEdges[tag - kFirstHandleTag];
    int left = bounds.x();
    int top = bounds.y();
    int width = bounds.width();
    int height = bounds.height();
    const int x = dragAxis(edges.left, edges.right, left, width, point.x(), mouse.x());
    const int y = dragAxis(edges.top, edges.bottom, top, height, point.y(), mouse.y());
    return {QRect(left, top, width, height), QPoint(x, y)};
}

ResizeHandles::ResizeHandles(TFZembrolat* owner)
    : bitmap(handlePicture()), mouse(std::make_unique<HandleMouse>(owner)) {
    for (int i = 0; i < kHandleCount; ++i) {
        auto* handle = new QLabel(owner);
        handle->setObjectName(QStringLiteral("Pirulo%1").arg(i));
        handle->setCursor(kCursors[i]);
        handle->resize(kHandleSize, kHandleSize);
        handle->setProperty("tag", kFirstHandleTag + i);
        handle->installEventFilter(mouse.get());
        // Nothing shows until the first place.
        handle->hide();
        handles[size_t(i)] = handle;
    }
}

ResizeHandles::~ResizeHandles() {
    for (size_t i = handles.size(); i-- > 0;)
        delete handles[i].data();
}

void ResizeHandles::place(int x, int y, int w, int h) {
    const QRect label(x, y, w, h);
    for (int i = 0; i < kHandleCount; ++i) {
        QLabel* handle = handles[size_t(i)];
        if (!handle) continue;
        handle->move(handleRect(i, label).topLeft());
        handle->setPixmap(bitmap);
        handle->show();
        handle->raise();
    }
    setVisible(true);
}

void ResizeHandles::setVisible(bool visible) {
    for (QLabel* handle : handles)
        if (handle) handle->setVisible(visible);
}

void ResizeHandles::hide() {
    setVisible(false);
}

void ResizeHandles::setParent(QWidget* parent) {
    for (QLabel* handle : handles)
        if (handle) handle->setParent(parent);
}

bool ResizeHandles::isShown() const {
    for (QLabel* handle : handles)
        if (handle && !handle->isHidden()) return true;
    return false;
}

std::array<QWidget*, kHandleCount> ResizeHandles::pictures() const {
    std::array<QWidget*, kHandleCount> result{};
    for (size_t i = 0; i < handles.size(); ++i)
        result[i] = handles[i];
    return result;
}
