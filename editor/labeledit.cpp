// Editing on the sheet: placing a new label, selecting and dragging labels, nudging them with
// Ctrl and the arrow keys, and resizing image and QR labels with their handles. The property
// panel is in propertypanel.cpp.

#include "editor/labeledit.h"

#include "editor/TFZembrolat.h"
#include "editor/propertyboxes.h"
#include "editor/resizehandles.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/projectfile.h"
#include "sheet/qrcode.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace {

QPoint globalPoint(const QMouseEvent* event) {
    return event->globalPosition().toPoint();
}

} // namespace

void redrawPictureLabel(MyLabel* label) {
    if (label->imagenEnBlanco) {
        label->drawPlaceholder();
        return;
    }
    if (label->type == ltVariableQR && !label->currentItem.isEmpty())
        renderQrCode(label->currentItem, label->bitmap, *label);
    if (label->bitmap.isNull()) return;
    try {
        paintLabelBitmap(label);
    } catch (const Exception&) {
        paintBrokenImage(label);
    }
}

std::function<void()> TFZembrolat::guarded(void (TFZembrolat::*handler)()) {
    return guardedSlot(this, handler);
}

void TFZembrolat::setupLabelEditing() {
    resizeHandles = std::make_unique<ResizeHandles>(this);
    resizeHandles->setParent(ui->Panel2);

    connect(ui->Etiqueta, &QPushButton::clicked, this, guarded(&TFZembrolat::EtiquetaClick));
    connect(ui->Sequential1, &QAction::triggered, this, guarded(&TFZembrolat::Sequential1Click));
    connect(ui->Variabledata1, &QAction::triggered, this,
            guarded(&TFZembrolat::Variabledata1Click));
    connect(ui->EImagenMenuOption, &QAction::triggered, this,
            guarded(&TFZembrolat::EImagenMenuOptionClick));
    connect(ui->VariableQR1, &QAction::triggered, this, guarded(&TFZembrolat::VariableQR1Click));
    connect(ui->BCancelar, &QPushButton::clicked, this, guarded(&TFZembrolat::BCancelarClick));
    connect(ui->Image_Left, &QAction::triggered, this, guarded(&TFZembrolat::Image_LeftExecute));
    connect(ui->Image_Right, &QAction::triggered, this, guarded(&TFZembrolat::Image_RightExecute));
    connect(ui->Image_Up, &QAction::triggered, this, guarded(&TFZembrolat::Image_UpExecute));
    connect(ui->Image_Down, &QAction::triggered, this, guarded(&TFZembrolat::Image_DownExecute));
    connect(TimerQR, &QTimer::timeout, this, guarded(&TFZembrolat::TimerQRTimer));

    // The placing click is a command of its own, so that a print run can switch it off.
    placingClick = new QAction(this);
    placingClick->setObjectName(QStringLiteral("placingClick"));
    // The Cancel button is the window's cancel button while it shows.
    cancelPlacingKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelPlacingKey->setEnabled(false);
    connect(cancelPlacingKey, &QShortcut::activated, this, [this] {
        if (ui->BCancelar->isVisible()) ui->BCancelar->click();
    });

    // Clicks and presses on the sheet reach eventFilter; the bare panel already goes there.
    ui->Image1->installEventFilter(this);
    ui->Shape1->installEventFilter(this);

    setupPropertyPanel();
}

void TFZembrolat::teardownLabelEditing() {
    // The pages go with the window and would report page changes to a window already gone.
    ui->PageControl1->blockSignals(true);
    endPlacingLook();
    // After every label: a label going away hides the handles.
    resizeHandles.reset();
}

bool TFZembrolat::labelEditingEvent(QObject* watched, QEvent* event) {
    if (propertyPanelEvent(watched, event)) return true;

    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;

    if (watched == ui->Shape1) {
        if (press) runGuarded([&] { Shape1MouseDown(mouse); });
        return true;
    }
    // The rest have no click of their own: a left press and a release on the same control.
    if (watched != ui->Panel2 && watched != ui->Image1 && watched != ui->Panel4) return false;
    if (press) {
        clickPressed = watched;
        return true;
    }
    auto* widget = static_cast<QWidget*>(watched);
    const bool click =
        clickPressed == watched && widget->rect().contains(mouse->position().toPoint());
    clickPressed = nullptr;
    if (!click) return true;
    const QPoint at = globalPoint(mouse);
    if (watched == ui->Panel4)
        runGuarded([this] { BitBtn6Click(); });
    else
        runGuarded([this, at] { Image1Click(at); });
    return true;
}

void TFZembrolat::markModified() {
    ui->Guardar1->setEnabled(true);
}

// ----- Placing a new label -----

void TFZembrolat::EtiquetaClick() {
    ui->PopupMenu1->popup(ui->Etiqueta->mapToGlobal(QPoint(0, ui->Etiqueta->height())));
}

void TFZembrolat::startPlacing(LabelType kind) {
    placingLabel = true;
    // One placing cursor however often a kind is chosen.
    if (!placingCursor) {
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
        placingCursor = true;
    }
    ui->BCancelar->show();
    cancelPlacingKey->setEnabled(true);
    pendingLabelType = kind;
}

void TFZembrolat::endPlacingLook() {
    if (placingCursor) {
        QApplication::restoreOverrideCursor();
        placingCursor = false;
    }
    ui->BCancelar->hide();
    if (cancelPlacingKey) cancelPlacingKey->setEnabled(false);
}

void TFZembrolat::Sequential1Click() {
    startPlacing(ltSequential);
}

void TFZembrolat::Variabledata1Click() {
    startPlacing(ltVariableText);
}

void TFZembrolat::EImagenMenuOptionClick() {
    startPlacing(ltVariableImage);
}

void TFZembrolat::VariableQR1Click() {
    startPlacing(ltVariableQR);
}

void TFZembrolat::BCancelarClick() {
    placingLabel = false;
    endPlacingLook();
    // The Edit commands have no target until something else is used.
    focusedControl = ui->BCancelar;
}

void TFZembrolat::Image1Click(QPoint globalPos) {
    if (placingLabel) {
        // Not while a print run is printing the labels.
        if (!placingClick->isEnabled()) return;
        // A pending edit belongs to the label selected until now.
        if (pendingEdit) ActualizaLabel(pendingEdit);
        pendingEdit = nullptr;
        createLabelAtCursor(globalPos);
        placingLabel = false;
        return;
    }
    // The label stays selected, in its plain look.
    if (selectedLabel) {
        selectedLabel->clearHighlight();
        selectedLabel->drawSelectionFrame();
    }
    if (pendingEdit) ActualizaLabel(pendingEdit);
    pendingEdit = nullptr;
}

void TFZembrolat::Shape1MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (placingLabel) {
        if (!placingClick->isEnabled()) return;
        if (pendingEdit) ActualizaLabel(pendingEdit);
        pendingEdit = nullptr;
        createLabelAtCursor(globalPoint(event));
        placingLabel = false;
        return;
    }
    if (pendingEdit) ActualizaLabel(pendingEdit);
    if (selectedLabel) {
        selectedLabel->clearHighlight();
        if (!isPictureKind(selectedLabel->type)) selectedLabel->drawSelectionFrame();
    }
}

void TFZembrolat::createLabelAtCursor(QPoint globalPos) {
    // One label more could be saved, but the file could never be opened again.
    if (label_vector.size() >= size_t(maxProjectLabels)) {
        endPlacingLook();
        showMessageDialog(this, labelLimitText(), langText(78));
        return;
    }
    if (selectedLabel) selectedLabel->hideSelection();
    const LabelType kind =
        LabelType(std::clamp(pendingLabelType, int32_t(ltSequential), int32_t(ltVariableQR)));
    auto* label = new MyLabel(n_pliegos, ui->Panel2, kind, true);
    label_vector.push_back(label);
    selectedLabel = label;
    // Its top-left corner where the user clicked; nothing keeps it inside the sheet.
    label->move(ui->Panel2->mapFromGlobal(globalPos));
    showLabelProperties(label);
    endPlacingLook();
    ui->GroupBox4->show();
    label->showSelection();
    focusedControl = label;
    label->setFocus(Qt::MouseFocusReason);
    markModified();
}

// ----- Selecting and dragging -----

void TFZembrolat::labelClick(MyLabel* label) {
    LabelClic(label);
}

void TFZembrolat::labelMouseDown(MyLabel* label, QMouseEvent* event) {
    runGuarded([&] { LabelMouseDown(label, event); });
}

void TFZembrolat::labelMouseMove(MyLabel* label, QMouseEvent* event) {
    runGuarded([&] { LabelMouseMove(label, event); });
}

void TFZembrolat::labelMouseUp(MyLabel* label, QMouseEvent* event) {
    runGuarded([&] { LabelMouseUp(label, event); });
}

void TFZembrolat::labelContextPopup(MyLabel* label, QContextMenuEvent* event) {
    runGuarded([&] { LabelContextPopup(label, event); });
}

void TFZembrolat::LabelClic(MyLabel*) {}

void TFZembrolat::LabelMouseDown(MyLabel* label, QMouseEvent* event) {
    if (!label) return;
    const QPointer<MyLabel> pressed(label);
    focusedControl = label;
    // The edit in progress goes to the label selected until now. Its message box, if any, lets
    // timers run.
    if (pendingEdit) ActualizaLabel(pendingEdit);
    pendingEdit = nullptr;
    if (!pressed) return;
    // The keyboard goes with the Edit commands' target: Ctrl+C copies the label, not the text of
    // the box last typed in.
    label->setFocus(Qt::MouseFocusReason);

    deselectAllLabels(label_vector);
    selectedLabel = label;
    label->drawSelectionFrame();
    showLabelProperties(label);
    if (ui->PageControl1->currentWidget() != ui->TabSheet3) {
        // As a tab click would, before the page changes.
        PageControl1Changing();
        const QSignalBlocker blocker(ui->PageControl1);
        ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    }
    ui->GroupBox4->show();
    // Other buttons (the right one before the label's menu) select without preparing a drag.
    if (event->button() == Qt::LeftButton) grabOffset = globalPoint(event) - label->pos();
    focusedControl = label;
}

void TFZembrolat::LabelMouseMove(MyLabel* label, QMouseEvent* event) {
    if (!label || label != selectedLabel || !(event->buttons() & Qt::LeftButton)) return;
    label->drawSelectionFrame();
    // Grab and move both use the screen position, so the label follows the pointer.
    dragPosition = globalPoint(event) - grabOffset;
    const QSize sheet(mmToPxX(papermmx), mmToPxY(papermmy));
    label->move(dragPositionOnSheet(dragPosition, label->size(), sheet));
    showLabelPosition(label);
    focusedControl = label;
    markModified();
}

void TFZembrolat::LabelMouseUp(MyLabel* label, QMouseEvent*) {
    if (!label) return;
    label->showSelection();
    label->eraseSelectionFrame();
}

void TFZembrolat::LabelContextPopup(MyLabel* label, QContextMenuEvent* event) {
    if (!label) return;
    // The menu takes the button's release: the label shows its selected look now.
    if (label == selectedLabel) {
        label->showSelection();
        label->eraseSelectionFrame();
    }
    focusedControl = label;
    event->accept();
    ui->LabelPopupMenu->popup(event->globalPos());
}

// ----- Nudging with Ctrl and the arrow keys -----

void TFZembrolat::nudgeSelectedLabel(QPoint step) {
    MyLabel* label = selectedLabel;
    if (!label || ui->PageControl1->currentWidget() != ui->TabSheet3) return;
    const QSize sheet(mmToPxX(papermmx), mmToPxY(papermmy));
    const std::optional<QPoint> to = nudgedPosition(label->geometry(), sheet, step);
    if (!to) return;
    label->drawSelectionFrame();
    label->move(*to);
    // Handles showing around the label go with it.
    if (isPictureKind(label->type) && resizeHandles && resizeHandles->isShown())
        label->showSelection();
    showLabelPosition(label);
    markModified();
}

void TFZembrolat::Image_LeftExecute() {
    nudgeSelectedLabel(QPoint(-1, 0));
}

void TFZembrolat::Image_RightExecute() {
    nudgeSelectedLabel(QPoint(1, 0));
}

void TFZembrolat::Image_UpExecute() {
    nudgeSelectedLabel(QPoint(0, -1));
}

void TFZembrolat::Image_DownExecute() {
    nudgeSelectedLabel(QPoint(0, 1));
}

// ----- Resize handles -----

void TFZembrolat::placeResizeHandles(int left, int top, int width, int height) {
    if (resizeHandles) resizeHandles->place(left, top, width, height);
}

void TFZembrolat::hideResizeHandles() {
    if (resizeHandles) resizeHandles->setVisible(false);
}

namespace {

// The tag of a handle picture of the set; 0 for anything else.
int handleTag(const ResizeHandles* handles, const QObject* sender) {
    if (!handles || !sender) return 0;
    const auto pictures = handles->pictures();
    if (std::find(pictures.begin(), pictures.end(), sender) == pictures.end()) return 0;
    bool ok = false;
    const int tag = sender->property("tag").toInt(&ok);
    return ok && tag >= kFirstHandleTag && tag <= kLastHandleTag ? tag : 0;
}

} // namespace

void TFZembrolat::PiruloMouseDown(QObject* sender, QMouseEvent* event) {
    const int tag = handleTag(resizeHandles.get(), sender);
    if (tag == 0) return;
    handleDragTag = tag;
    handleDragActive = true;
    handleDragPoint = globalPoint(event);
}

void TFZembrolat::PiruloMouseMove(QObject* sender, QMouseEvent* event) {
    if (handleTag(resizeHandles.get(), sender) == 0 || !handleDragActive ||
        !(event->buttons() & Qt::LeftButton) || !selectedLabel ||
        !isPictureKind(selectedLabel->type))
        return;
    MyLabel* label = selectedLabel;
    const HandleDragStep step =
        handleDragStep(handleDragTag, label->geometry(), handleDragPoint, globalPoint(event));
    handleDragPoint = step.point;
    const QRect bounds = step.bounds;
    resizeHandles->place(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    label->setGeometry(bounds);
    showLabelPosition(label);
    ui->Edit7->setText(sideMillimetresText(bounds.height(), scaleY));
    ui->Edit8->setText(sideMillimetresText(bounds.width(), scaleX));
    // The picture is drawn again from the message loop, once for all the steps of a period.
    if (label->imagenEnBlanco)
        label->drawPlaceholder();
    else if (!TimerQR->isActive())
        TimerQR->start();
    markModified();
}

void TFZembrolat::PiruloMouseUp(QObject*, QMouseEvent*) {
    handleDragActive = false;
}

void TFZembrolat::TimerQRTimer() {
    TimerQR->stop();
    if (!selectedLabel || !isPictureKind(selectedLabel->type)) return;
    redrawPictureLabel(selectedLabel);
}
