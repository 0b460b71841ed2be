#pragma once

#include <cstdint>

class QWidget;
class QMouseEvent;
class QContextMenuEvent;
class MyLabel;

// What a label needs from the window that holds the sheet. The main window implements it; tests
// give a small stand-in.
class LabelHost {
public:
    virtual ~LabelHost() = default;

    // The sheet panel every label is shown on.
    virtual QWidget* sheetPanel() = 0;
    // Millimetres to screen pixels of the sheet.
    virtual int mmToPxX(double mm) const = 0;
    virtual int mmToPxY(double mm) const = 0;

    // The resize handles around the selected image or QR label. Doing nothing is right when the
    // window has no handle set (any more).
    virtual void placeResizeHandles(int left, int top, int width, int height) = 0;
    virtual void hideResizeHandles() = 0;

    // Mouse handlers bound to every label.
    virtual void labelClick(MyLabel* label) = 0;
    virtual void labelMouseDown(MyLabel* label, QMouseEvent* event) = 0;
    virtual void labelMouseUp(MyLabel* label, QMouseEvent* event) = 0;
    virtual void labelMouseMove(MyLabel* label, QMouseEvent* event) = 0;
    // The label's context menu (the window's label pop-up menu).
    virtual void labelContextPopup(MyLabel* label, QContextMenuEvent* event) = 0;
    // Double click on a list label opens the list editor.
    virtual void labelDoubleClick(MyLabel* label) = 0;
    // The label has moved, by whatever means (a new text's size moves a centred label too).
    virtual void labelMoved(MyLabel* label) { (void)label; }
    // An image item of a label failed to load (the label has recorded it).
    virtual void labelItemFailed(MyLabel* label, uint32_t index) {
        (void)label;
        (void)index;
    }
};

// The one host of the program's labels (the main window), set when it is created.
LabelHost* labelHost();
void setLabelHost(LabelHost* host);
