#pragma once

// Users' actions on the program's windows, for the tests that drive them.

#include "sheet/labeltypes.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include <QEvent>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

class MyLabel;
class QLineEdit;
class QWidget;
class TFDatoVariable;
class TFZembrolat;
namespace Ui {
class TFZembrolat;
}

// The main window on a screen of 1920 pixels over 527 mm, no print queues, dialogs answered by the
// prompter; errors that reach the top are kept, not shown. The members are public so that the
// rows of a test's table can reach the window.
class WindowTest : public ::testing::Test {
public:
    WindowTest();
    ~WindowTest() override;

    // A new window, shown and active, on the labels page.
    void openWindow();

    // A key as the keyboard gives it: to the control that has the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);

    // One of the resize handles around the selected picture.
    QWidget* handle(int index) const;

    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    std::vector<QString> uncaught;
    QTemporaryDir folder;
    std::unique_ptr<TFZembrolat> window;
    Ui::TFZembrolat* ui = nullptr;
    const bool savedLanguage;
};

// A mouse event at a point of the screen, as the window system delivers it to a control that has
// the mouse.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint screen, Qt::MouseButton button,
               Qt::MouseButtons buttons);

// A left-button drag of a control by a distance, grabbed at its point at, in steps.
void drag(QWidget* widget, QPoint at, QPoint by, int steps = 3);

// How the kind of a new label is chosen: its command, or a click on it in the menu the New Label
// button opens.
enum class ChooseKind { Command, FromMenu };

// A label of a kind placed as a user does: the kind chosen, then a click on the sheet at a point
// of the sheet. The new label; none when the click placed no label.
MyLabel* placeLabel(TFZembrolat& window, LabelType kind, QPoint at,
                    ChooseKind how = ChooseKind::Command);

// A click on a label near its top left corner.
void pressLabel(MyLabel* label, Qt::MouseButton button = Qt::LeftButton);

// The list editor's cell editor of row, opened with F2 (its text all selected, as F2 leaves it);
// none when it did not open.
QLineEdit* openCellEditor(TFDatoVariable& editor, int row);
