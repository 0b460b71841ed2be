/*
 * Drives the main window in tests the way a user would. The fixture's constructor collects
 * uncaught errors into a list and fixes the screen geometry, and its destructor puts those hooks
 * back and restores the language and print-cancel flags. The free helpers build mouse events and
 * drags, place labels and open list cells for editing, all through the window's own controls.
 */
#include "tests/windowtest.h"

#include "editor/TFDatoVariable.h"
#include "editor/TFZembrolat.h"
#include "editor/listgrid.h"
#include "editor/resizehandles.h"
#include "platform/guard.h"
#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"

#include "ui_TFDatoVariable.h"
#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

WindowTest::WindowTest() : savedLanguage(uiSpanish) {
    setUncaughtHandler([this](const QString& text) { uncaught.push_back(text); });
    setScreenGeometryOverride([] { return ScreenGeometry{1920, 527}; });
    cancelPrinting = false;
}

WindowTest::~WindowTest() {
    // The window goes first, so anything it reports while being destroyed still reaches the
    // collecting handler.
    window.reset();
    setModalRunner({});
    setUncaughtHandler({});
    setScreenGeometryOverride({});
    uiSpanish = savedLanguage;
    cancelPrinting = false;
}

void WindowTest::openWindow() {
    window.reset();
    window = std::make_unique<TFZembrolat>();
    // Points into the window, so it is only valid while that window lives, and it is replaced on
    // each call.
    ui = window->ui.get();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
}

void WindowTest::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget, the key goes to the window itself.
    QTest::keyClick(focus ? focus : window.get(), k, modifiers);
}

QWidget* WindowTest::handle(int index) const {
    // The index is not checked, so a picture must be selected and have that many handles.
    return window->resizeHandles->pictures()[size_t(index)];
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint screen, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    // The local position is derived from the screen point, so the event can be sent to a widget
    // the cursor is not over.
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(screen)), QPointF(screen), button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPoint at, QPoint by, int steps) {
    const QPoint start = widget->mapToGlobal(at);
    sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(widget, QEvent::MouseMove, start + by * i / steps, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, start + by, Qt::LeftButton, Qt::NoButton);
}

MyLabel* placeLabel(TFZembrolat& window, LabelType kind, QPoint at, ChooseKind how) {
    Ui::TFZembrolat* ui = window.ui.get();
    // Indexed by kind, so this order must match LabelType.
    QAction* const items[] = {ui->Sequential1, ui->Variabledata1, ui->EImagenMenuOption,
                              ui->VariableQR1};
    if (how == ChooseKind::FromMenu) {
        QTest::mouseClick(ui->Etiqueta, Qt::LeftButton);
        EXPECT_TRUE(ui->PopupMenu1->isVisible());
        QTest::mouseClick(ui->PopupMenu1, Qt::LeftButton, {},
                          ui->PopupMenu1->actionGeometry(items[kind]).center());
        EXPECT_FALSE(ui->PopupMenu1->isVisible());
    } else {
        items[kind]->trigger();
    }
    const size_t before = window.label_vector.size();
    // The point is given in Panel2 coordinates and clicked on Shape1.
    QTest::mouseClick(ui->Shape1, Qt::LeftButton, {}, ui->Shape1->mapFrom(ui->Panel2, at));
    // Exactly one new label counts as placed, and anything else returns null.
    if (window.label_vector.size() != before + 1) return nullptr;
    return window.label_vector.back();
}

void pressLabel(MyLabel* label, Qt::MouseButton button) {
    QTest::mousePress(label, button, {}, QPoint(2, 2));
    QTest::mouseRelease(label, button, {}, QPoint(2, 2));
}

QLineEdit* openCellEditor(TFDatoVariable& editor, int row) {
    ItemGridView* grid = editor.ui->gridImageList;
    grid->setCurrentIndex(editor.gridModel()->index(row, 0));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    if (!grid->isEditing()) return nullptr;
    // Null when the editor in the cell is not a QLineEdit.
    auto* cell = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    if (cell) cell->selectAll();
    return cell;
}
