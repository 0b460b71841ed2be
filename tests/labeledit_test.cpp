// Editing on the sheet through the window, as a user does it: the new-label button and its menu,
// clicks on the sheet, drags, Ctrl and the arrow keys, the property boxes with their commit, the
// font and colour dialogs, and the resize handles. The screen is 1920 pixels over 527 mm.

#include "editor/TFZembrolat.h"
#include "editor/propertyboxes.h"
#include "editor/resizehandles.h"

#include "platform/numconv.h"
#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "sheet/textlayout.h"
#include "tests/windowtest.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_BEGIN_NAMESPACE
static void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
static void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << 'x' << s.height();
}
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ") " << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace {

class SheetEditing : public WindowTest {
public:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        openWindow();
    }

    QSize sheet() const {
        return {window->mmToPxX(window->papermmx), window->mmToPxY(window->papermmy)};
    }

    // Types text over the whole of a box (an empty text empties it) and presses Enter.
    void typeAndEnter(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // A label placed as a user does, its kind chosen in the New Label button's menu.
    MyLabel* place(LabelType kind, QPoint at) {
        return placeLabel(*window, kind, at, ChooseKind::FromMenu);
    }
};

TEST_F(SheetEditing, AChosenKindIsPlacedWhereTheSheetIsClicked) {
    ASSERT_FALSE(window->isModified());
    // Choosing twice puts one placing cursor up.
    QTest::mouseClick(ui->Etiqueta, Qt::LeftButton);
    ui->Sequential1->trigger();
    EXPECT_TRUE(window->placingLabel);
    EXPECT_FALSE(ui->BCancelar->isHidden());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    ui->PopupMenu1->hide();

    MyLabel* qr = place(ltVariableQR, QPoint(100, 50));
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->type, ltVariableQR);
    EXPECT_EQ(qr->pos(), QPoint(100, 50));
    EXPECT_EQ(qr->size(), QSize(109, 109)); // 30 mm
    EXPECT_EQ(window->selectedLabel, qr);
    EXPECT_EQ(window->label_vector, std::vector<MyLabel*>{qr});
    EXPECT_EQ(window->focusedControl, qr);
    EXPECT_TRUE(window->isModified());
    EXPECT_FALSE(window->placingLabel);
    EXPECT_TRUE(ui->BCancelar->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Its properties: 100 px is 27.45 mm, 50 px 13.72 mm; 30 mm square.
    EXPECT_TRUE(ui->GroupBox4->isVisible());
    EXPECT_EQ(ui->PageControl2->currentWidget(), ui->TabSheet7);
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("27.4"));
    EXPECT_EQ(ui->Edit2->text(), QStringLiteral("13.7"));
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("30"));
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("30"));
    // Selected: its handles around it, above it.
    ASSERT_TRUE(window->resizeHandles->isShown());
    EXPECT_EQ(handle(0)->pos(), QPoint(97, 47));
    EXPECT_EQ(handle(6)->pos(), QPoint(206, 156));
    EXPECT_EQ(handle(6)->parentWidget(), ui->Panel2);

    // The next kind: the QR label loses its handles, the new one is selected.
    MyLabel* number = place(ltSequential, QPoint(300, 400));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->pos(), QPoint(300, 400));
    EXPECT_EQ(number->shownText(), QStringLiteral("0000"));
    EXPECT_FALSE(number->isTransparent());
    EXPECT_FALSE(window->resizeHandles->isShown());
    EXPECT_EQ(window->label_vector, (std::vector<MyLabel*>{qr, number}));
    EXPECT_EQ(ui->PageControl2->currentWidget(), ui->TabSheet4);
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("0"));
    EXPECT_EQ(ui->Edit5->text(), QStringLiteral("4"));
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, EscLeavesPlacingWithoutALabel) {
    QTest::mouseClick(ui->Etiqueta, Qt::LeftButton);
    ui->VariableQR1->trigger();
    ui->PopupMenu1->hide();
    ASSERT_TRUE(window->placingLabel);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->placingLabel);
    EXPECT_TRUE(ui->BCancelar->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window->focusedControl, ui->BCancelar);
    QTest::mouseClick(ui->Shape1, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_TRUE(window->label_vector.empty());
    EXPECT_FALSE(window->isModified());

    // Esc is the Cancel button's only while it shows.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Not while the button is out of sight on another page.
    ui->VariableQR1->trigger();
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->placingLabel);
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->placingLabel);

    // A new document in the middle of placing ends the mode; choosing again stacks no cursor.
    ui->EImagenMenuOption->trigger();
    window->closeProject();
    EXPECT_FALSE(window->placingLabel);
    ui->EImagenMenuOption->trigger();
    QTest::mouseClick(ui->BCancelar, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SheetEditing, DraggingKeepsALabelOnTheSheet) {
    MyLabel* qr = place(ltVariableQR, QPoint(100, 50));
    ASSERT_NE(qr, nullptr);
    const QSize size = qr->size();
    const QSize page = sheet();
    ASSERT_EQ(page, QSize(765, 1082));

    const struct {
        const char* name;
        QPoint by;
        QPoint at;
    } cases[] = {
        {"a little", {40, 30}, {140, 80}},
        {"past the left edge", {-500, 0}, {0, 80}},
        {"past the top edge", {20, -300}, {20, 0}},
        {"past the right edge", {2000, 10}, {page.width() - size.width(), 10}},
        {"past the bottom edge",
         {-100, 3000},
         {page.width() - size.width() - 100, page.height() - size.height()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->ui->Guardar1->setEnabled(false);
        drag(qr, QPoint(10, 10), c.by);
        EXPECT_EQ(qr->pos(), c.at);
        EXPECT_EQ(ui->Edit1->text(), formatOneDecimal(window->pxToMmX(c.at.x())));
        EXPECT_EQ(ui->Edit2->text(), formatOneDecimal(window->pxToMmY(c.at.y())));
        EXPECT_TRUE(window->isModified());
        // Released: the handles are back around it.
        EXPECT_TRUE(window->resizeHandles->isShown());
        EXPECT_EQ(handle(0)->pos(), c.at - QPoint(3, 3));
    }

    // Placed near the right edge it reaches past the sheet; the next drag pulls it back.
    MyLabel* edge = place(ltVariableImage, QPoint(740, 500));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->x(), 740);
    drag(edge, QPoint(5, 5), QPoint(1, 0));
    EXPECT_EQ(edge->x(), page.width() - edge->width());

    // Wider than the sheet: at 0 while the drag would put it left of the sheet, then with its
    // right edge on the sheet's edge.
    typeAndEnter(ui->Edit8, QStringLiteral("300"));
    ASSERT_EQ(edge->width(), window->mmToPxX(300));
    drag(edge, QPoint(5, 5), QPoint(-2000, 0));
    EXPECT_EQ(edge->x(), 0);
    drag(edge, QPoint(5, 5), QPoint(3, 0));
    EXPECT_EQ(edge->x(), page.width() - edge->width());
    EXPECT_LT(edge->x(), 0);

    // A text label shows its dotted frame while it is dragged, its selected look afterwards.
    MyLabel* text = place(ltVariableText, QPoint(100, 600));
    ASSERT_NE(text, nullptr);
    const QPoint start = text->mapToGlobal(QPoint(3, 3));
    sendMouse(text, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(text, QEvent::MouseMove, start + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(text->frameShown);
    EXPECT_TRUE(text->isTransparent());
    sendMouse(text, QEvent::MouseButtonRelease, start + QPoint(10, 10), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_FALSE(text->frameShown);
    EXPECT_FALSE(text->isTransparent());
    EXPECT_EQ(text->pos(), QPoint(110, 610));
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, ARightPressSelectsAndOpensTheMenuWithoutPreparingADrag) {
    MyLabel* number = place(ltSequential, QPoint(100, 300));
    MyLabel* qr = place(ltVariableQR, QPoint(400, 300));
    ASSERT_TRUE(number && qr);
    ASSERT_EQ(window->selectedLabel, qr);

    const QPoint at = number->mapToGlobal(QPoint(4, 4));
    sendMouse(number, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(4, 4), at);
    QApplication::sendEvent(number, &menu);
    EXPECT_EQ(window->selectedLabel, number);
    EXPECT_EQ(window->focusedControl, number);
    EXPECT_TRUE(ui->LabelPopupMenu->isVisible());
    EXPECT_FALSE(number->isTransparent());
    EXPECT_FALSE(window->resizeHandles->isShown());
    ui->LabelPopupMenu->hide();

    // Moves without the left button, or over a label that is not the selected one, move nothing.
    sendMouse(number, QEvent::MouseMove, at + QPoint(50, 50), Qt::NoButton, Qt::NoButton);
    sendMouse(qr, QEvent::MouseMove, at + QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(number->pos(), QPoint(100, 300));
    EXPECT_EQ(qr->pos(), QPoint(400, 300));
}

TEST_F(SheetEditing, CtrlAndTheArrowsNudgeOnThisPageOnly) {
    MyLabel* qr = place(ltVariableQR, QPoint(0, 200));
    ASSERT_NE(qr, nullptr);
    // The X box has the focus: the keys still move the label.
    ui->Edit1->setFocus();
    window->ui->Guardar1->setEnabled(false);
    QTest::keyClick(ui->Edit1, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(qr->pos(), QPoint(0, 200));
    EXPECT_FALSE(window->isModified());
    QTest::keyClick(ui->Edit1, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(ui->Edit1, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(ui->Edit1, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(ui->Edit1, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(qr->pos(), QPoint(1, 199));
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("0.3"));
    EXPECT_EQ(ui->Edit2->text(), formatOneDecimal(window->pxToMmY(199)));
    EXPECT_TRUE(window->isModified());
    // The handles go with it.
    EXPECT_EQ(handle(0)->pos(), QPoint(-2, 196));

    // At the right edge, Ctrl+Right stops.
    const int last = sheet().width() - qr->width();
    qr->move(last - 1, 200);
    QTest::keyClick(ui->Edit1, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(ui->Edit1, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(qr->x(), last);

    // On another page the keys do nothing.
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    QTest::keyClick(window.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(qr->x(), last);
}

// Every way of committing an edit: the text typed into the From box reaches the label that was
// selected when it was typed, and marks the document modified.
TEST_F(SheetEditing, EveryCommitTriggerDeliversTheTypedValue) {
    setModalRunner([](QDialog&) { return int(QDialog::Rejected); });
    const struct {
        const char* name;
        std::function<void(SheetEditing&)> trigger;
    } triggers[] = {
        {"Return", [](SheetEditing& t) { QTest::keyClick(t.ui->Edit3, Qt::Key_Return); }},
        {"keypad Enter",
         [](SheetEditing& t) { QTest::keyClick(t.ui->Edit3, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Tab", [](SheetEditing& t) { QTest::keyClick(t.ui->Edit3, Qt::Key_Tab); }},
        {"pressing another label", [](SheetEditing& t) { pressLabel(t.window->label_vector[1]); }},
        {"clicking the sheet",
         [](SheetEditing& t) {
             t.ui->Shape1->setGeometry(20, 20, 100, 100);
             QTest::mouseClick(t.ui->Panel2, Qt::LeftButton, {}, QPoint(600, 900));
         }},
        {"pressing the printable-area frame",
         [](SheetEditing& t) {
             QTest::mousePress(t.ui->Shape1, Qt::LeftButton, {}, QPoint(600, 900));
             QTest::mouseRelease(t.ui->Shape1, Qt::LeftButton, {}, QPoint(600, 900));
         }},
        {"opening the File menu with the mouse",
         [](SheetEditing& t) {
             QMenuBar* bar = t.ui->MainMenu1;
             QTest::mouseClick(bar, Qt::LeftButton, {},
                               bar->actionGeometry(t.ui->Archivo1->menuAction()).center());
             EXPECT_TRUE(t.ui->Archivo1->isVisible());
             t.ui->Archivo1->hide();
         }},
        {"Ctrl+P",
         [](SheetEditing& t) { QTest::keyClick(t.ui->Edit3, Qt::Key_P, Qt::ControlModifier); }},
        {"a tab click",
         [](SheetEditing& t) {
             QTabBar* tabs = t.ui->PageControl1->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
             EXPECT_EQ(t.ui->PageControl1->currentWidget(), t.ui->TabSheet1);
         }},
    };
    for (const auto& row : triggers) {
        SCOPED_TRACE(row.name);
        openWindow();
        MyLabel* first = place(ltSequential, QPoint(100, 100));
        MyLabel* second = place(ltSequential, QPoint(100, 400));
        ASSERT_TRUE(first && second);
        first->desde = 123;
        second->desde = 500;
        pressLabel(first);
        ASSERT_EQ(ui->Edit3->text(), QStringLiteral("123"));
        // A saved document, then a deletion only: it modifies the document; the commit marks it
        // modified by itself too, which shows once the mark is taken away again.
        ui->Guardar1->setEnabled(false);
        ui->Edit3->setFocus();
        QTest::keyClick(ui->Edit3, Qt::Key_End);
        QTest::keyClick(ui->Edit3, Qt::Key_Backspace);
        ASSERT_TRUE(window->isModified());
        ui->Guardar1->setEnabled(false);
        ASSERT_EQ(first->desde, 123);

        row.trigger(*this);
        EXPECT_EQ(first->desde, 12);
        EXPECT_EQ(first->currentValue, 12);
        EXPECT_EQ(first->shownText(), QStringLiteral("0012"));
        EXPECT_EQ(second->desde, 500);
        EXPECT_TRUE(window->isModified());
    }
    // Pressing another label shows that label afterwards.
    openWindow();
    MyLabel* first = place(ltSequential, QPoint(100, 100));
    MyLabel* second = place(ltSequential, QPoint(100, 400));
    ASSERT_TRUE(first && second);
    second->desde = 500;
    pressLabel(first);
    ui->Edit3->setFocus();
    QTest::keyClicks(ui->Edit3, QStringLiteral("7"));
    pressLabel(second);
    EXPECT_EQ(first->desde, 7);
    EXPECT_EQ(window->selectedLabel, second);
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("500"));
    EXPECT_EQ(window->pendingEdit, nullptr);
    EXPECT_TRUE(uncaught.empty());
}

// The focus going to a pop-up menu or to another window (a message box of the commit itself) is
// no leaving of the box.
TEST_F(SheetEditing, APopupOrAnotherWindowTakingTheFocusCommitsNothing) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    ui->Edit3->setFocus();
    ui->Edit3->selectAll();
    QTest::keyClicks(ui->Edit3, QStringLiteral("31"));
    for (const Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(ui->Edit3, &out);
        EXPECT_EQ(number->desde, 0) << reason;
    }
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(ui->Edit3, &out);
    EXPECT_EQ(number->desde, 31);
}

TEST_F(SheetEditing, CtrlSSavesTheTypedValue) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    const QString file = folder.filePath(QStringLiteral("typed.zbl"));
    prompt.files.push_back(file);
    ui->Edit3->setFocus();
    ui->Edit3->selectAll();
    QTest::keyClicks(ui->Edit3, QStringLiteral("4711"));
    ASSERT_TRUE(window->isModified());
    QTest::keyClick(ui->Edit3, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isModified());
    const ProjectParseResult saved = loadProjectFile(file);
    ASSERT_TRUE(saved.ok) << saved.error.message().toStdString();
    ASSERT_EQ(saved.data.labels.size(), 1u);
    EXPECT_EQ(saved.data.labels[0].desde, 4711);

    // A deletion alone is an edit to save too.
    QTest::keyClick(ui->Edit3, Qt::Key_End);
    QTest::keyClick(ui->Edit3, Qt::Key_Backspace);
    EXPECT_TRUE(window->isModified());
    QTest::keyClick(ui->Edit3, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isModified());
    const ProjectParseResult shortened = loadProjectFile(file);
    ASSERT_TRUE(shortened.ok) << shortened.error.message().toStdString();
    ASSERT_EQ(shortened.data.labels.size(), 1u);
    EXPECT_EQ(shortened.data.labels[0].desde, 471);
}

// The close box, and a project opened over the document by a drop (a project named on the command
// line is opened the same way), ask to save what was typed in a box and not yet committed, and Yes
// writes it: a deletion alone too.
TEST_F(SheetEditing, ClosingOrOpeningOverAPendingEditSavesIt) {
    const QString other = folder.filePath(QStringLiteral("other.zbl"));
    prompt.files.push_back(other);
    ASSERT_EQ(window->saveProjectAs(), idYes);

    const struct {
        const char* name;
        std::function<void(SheetEditing&)> go;
        bool opens;
    } ways[] = {
        {"the close box", [](SheetEditing& t) { EXPECT_TRUE(t.window->close()); }, false},
        {"a project dropped on the box",
         [&other](SheetEditing& t) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(other)});
             const QPoint at = t.ui->Edit3->rect().center();
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(t.ui->Edit3, &enter);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(t.ui->Edit3, &drop);
             ASSERT_TRUE(t.window->deferredActionTimer->isActive());
             QSignalSpy fired(t.window->deferredActionTimer, &QTimer::timeout);
             ASSERT_TRUE(fired.wait(5000));
         },
         true},
    };
    const struct {
        const char* name;
        Qt::Key key;
        int64_t saved;
    } edits[] = {{"Backspace", Qt::Key_Backspace, 12}, {"a digit typed", Qt::Key_4, 1234}};
    int n = 0;
    for (const auto& way : ways) {
        for (const auto& edit : edits) {
            SCOPED_TRACE(std::string(way.name) + ", " + edit.name);
            openWindow();
            MyLabel* number = place(ltSequential, QPoint(100, 100));
            ASSERT_NE(number, nullptr);
            typeAndEnter(ui->Edit3, QStringLiteral("123"));
            const QString file = folder.filePath(QStringLiteral("edit%1.zbl").arg(++n));
            prompt.files.push_back(file);
            ui->Guardar1->trigger();
            ASSERT_FALSE(window->isModified());

            ui->Edit3->setFocus();
            QTest::keyClick(ui->Edit3, Qt::Key_End);
            QTest::keyClick(ui->Edit3, edit.key);
            prompt.answers = {idYes};
            const size_t asked = prompt.questions.size();
            way.go(*this);
            EXPECT_EQ(prompt.questions.size(), asked + 1);
            const ProjectParseResult saved = loadProjectFile(file);
            ASSERT_TRUE(saved.ok) << saved.error.message().toStdString();
            ASSERT_EQ(saved.data.labels.size(), 1u);
            EXPECT_EQ(saved.data.labels[0].desde, edit.saved);
            if (way.opens) {
                EXPECT_EQ(window->projectPath, other);
                EXPECT_TRUE(window->label_vector.empty());
            } else {
                EXPECT_FALSE(window->isVisible());
            }
        }
    }
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, TheBoxesOfATextLabel) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);

    // X and Y in millimetres with a point (what is no number is refused: see
    // ATextThatIsNoNumberIsRefused).
    typeAndEnter(ui->Edit1, QStringLiteral("12.5"));
    EXPECT_EQ(number->x(), window->mmToPxX(12.5));
    EXPECT_EQ(ui->Edit1->selectedText(), QStringLiteral("12.5"));
    typeAndEnter(ui->Edit2, QStringLiteral("20"));
    EXPECT_EQ(number->y(), window->mmToPxY(20));
    // Letters do not go into the X box; a decimal comma goes in as the point.
    ui->Edit1->selectAll();
    QTest::keyClicks(ui->Edit1, QStringLiteral("4a,b5"));
    EXPECT_EQ(ui->Edit1->text(), QStringLiteral("4.5"));

    // Numbering.
    typeAndEnter(ui->Edit3, QStringLiteral("7"));
    typeAndEnter(ui->Edit4, QStringLiteral("99"));
    typeAndEnter(ui->Edit5, QStringLiteral("3"));
    EXPECT_EQ(number->desde, 7);
    EXPECT_EQ(number->hasta, 99);
    EXPECT_EQ(number->digitos, 3);
    EXPECT_EQ(number->shownText(), QStringLiteral("007"));
    typeAndEnter(ui->Edit3, QStringLiteral("0"));
    EXPECT_EQ(number->desde, 0);

    // The fill character: one character, a blank when emptied.
    ui->Edit6->setFocus();
    ui->Edit6->selectAll();
    QTest::keyClicks(ui->Edit6, QStringLiteral("*x"));
    EXPECT_EQ(ui->Edit6->text(), QStringLiteral("*"));
    QTest::keyClick(ui->Edit6, Qt::Key_Return);
    EXPECT_EQ(number->completarCon, QChar(u'*'));
    EXPECT_EQ(number->shownText(), QStringLiteral("**0"));
    typeAndEnter(ui->Edit6, QString());
    EXPECT_EQ(number->completarCon, QChar(u' '));
    // Half of a surrogate pair is refused (the file could not hold it).
    ui->Edit6->setText(QStringLiteral("\U0001F600"));
    window->pendingEdit = ui->Edit6;
    window->ActualizaLabel(ui->Edit6);
    EXPECT_EQ(number->completarCon, QChar(u' '));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, langText(89));
    EXPECT_EQ(prompt.messages[0].caption, QStringLiteral("ActualizaLabel()"));
    EXPECT_EQ(ui->Edit6->text(), QStringLiteral(" "));
    prompt.messages.clear();

    // The increment: "-" first and once; a key that would leave the 32-bit range is swallowed.
    ui->Edit9->setFocus();
    ui->Edit9->selectAll();
    QTest::keyClicks(ui->Edit9, QStringLiteral("--5-"));
    EXPECT_EQ(ui->Edit9->text(), QStringLiteral("-5"));
    QTest::keyClick(ui->Edit9, Qt::Key_Return);
    EXPECT_EQ(number->incremento, -5);
    ui->Edit9->selectAll();
    QTest::keyClicks(ui->Edit9, QStringLiteral("2147483648"));
    EXPECT_EQ(ui->Edit9->text(), QStringLiteral("214748364"));
    typeAndEnter(ui->Edit9, QStringLiteral("12"));
    EXPECT_EQ(number->incremento, 12);

    // Prefix and suffix take any text.
    typeAndEnter(ui->Edit7, QStringLiteral("N.\u00BA "));
    typeAndEnter(ui->Edit8, QStringLiteral(" mm"));
    EXPECT_EQ(number->shownText(), QStringLiteral("N.\u00BA   0 mm"));

    // The slant in degrees.
    typeAndEnter(ui->Edit11, QStringLiteral("-45"));
    EXPECT_EQ(number->inclinacion, -450);
    EXPECT_EQ(number->textAngle(), normalizeAngle(-450));
    EXPECT_EQ(window->pendingEdit, nullptr);

    // The numeral system, chosen by the user only.
    typeAndEnter(ui->Edit3, QStringLiteral("14"));
    ui->ComboLang->setCurrentIndex(nsRoman);
    EXPECT_EQ(number->numeracion, nsArabic);
    emit ui->ComboLang->activated(nsRoman);
    EXPECT_EQ(number->numeracion, nsRoman);
    EXPECT_TRUE(number->shownText().contains(QStringLiteral("XIV")));
    EXPECT_EQ(window->focusedControl, ui->ComboLang);

    // Alignment: commits what is pending, then takes the button's value.
    ui->Edit3->setFocus();
    ui->Edit3->selectAll();
    QTest::keyClicks(ui->Edit3, QStringLiteral("9"));
    QTest::mouseClick(ui->AlignBtnRight, Qt::LeftButton);
    EXPECT_EQ(number->desde, 9);
    EXPECT_EQ(number->alignment, laRight);
    EXPECT_EQ(window->pendingEdit, nullptr);
    EXPECT_EQ(window->focusedControl, ui->AlignBtnRight);

    // The panel shows it all again when the label is selected again.
    MyLabel* other = place(ltVariableText, QPoint(300, 500));
    ASSERT_NE(other, nullptr);
    pressLabel(number);
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("9"));
    EXPECT_EQ(ui->Edit9->text(), QStringLiteral("12"));
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("N.\u00BA "));
    EXPECT_EQ(ui->Edit11->text(), QStringLiteral("-45"));
    EXPECT_EQ(ui->ComboLang->currentIndex(), int(nsRoman));
    EXPECT_TRUE(ui->AlignBtnRight->isChecked());
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, PictureLabelsTakeSizesTheProjectFileCanHold) {
    MyLabel* qr = place(ltVariableQR, QPoint(100, 100));
    ASSERT_NE(qr, nullptr);
    EXPECT_TRUE(ui->Edit11->isHidden());
    typeAndEnter(ui->Edit8, QStringLiteral("40"));
    typeAndEnter(ui->Edit7, QStringLiteral("20"));
    EXPECT_EQ(qr->size(), QSize(window->mmToPxX(40), window->mmToPxY(20)));
    EXPECT_EQ(handle(2)->pos(), QPoint(100 + qr->width() - 3, 97));
    EXPECT_EQ(window->pendingEdit, nullptr);
    EXPECT_TRUE(prompt.messages.empty());

    // Nothing, 0 mm or more than 100,000 pixels: refused, the size stays and shows again.
    const QSize kept = qr->size();
    const std::pair<QLineEdit*, QString> refused[] = {
        {ui->Edit8, QString()},
        {ui->Edit7, QStringLiteral("0")},
        {ui->Edit8, QStringLiteral("30000")},
    };
    for (const auto& [box, typed] : refused) {
        SCOPED_TRACE(typed.toStdString());
        prompt.messages.clear();
        typeAndEnter(box, typed);
        EXPECT_EQ(qr->size(), kept);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, langText(89));
        EXPECT_EQ(box->text(), box == ui->Edit7 ? QStringLiteral("20") : QStringLiteral("40"));
    }
    // A position beyond 1,000,000 pixels (274,479 mm here) is refused too.
    prompt.messages.clear();
    typeAndEnter(ui->Edit1, QStringLiteral("300000"));
    EXPECT_EQ(qr->x(), 100);
    EXPECT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(ui->Edit1->text(), formatOneDecimal(window->pxToMmX(100)));
    typeAndEnter(ui->Edit1, QStringLiteral("-270000"));
    EXPECT_EQ(qr->x(), window->mmToPxX(-270000));

    // The smallest size, a pixel (0.27 mm), shows what gives a pixel again, never an empty box.
    qr->resize(1, 1);
    window->showLabelProperties(qr);
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("0.3"));
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("0.3"));
    typeAndEnter(ui->Edit8, QStringLiteral("0.3"));
    EXPECT_EQ(qr->size(), QSize(1, 1));
    EXPECT_TRUE(uncaught.empty());
}

// A decimal comma, as a Spanish keyboard and its keypad give it or as it is pasted, is the decimal
// point of the millimetre boxes: never a digit run together with the next ones, which would put a
// label ten times as far or make it ten times as large. The boxes that count stay digits only.
TEST_F(SheetEditing, TheMillimetreBoxesTakeADecimalComma) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    MyLabel* picture = place(ltVariableImage, QPoint(400, 300));
    ASSERT_TRUE(number && picture);
    const std::function<void(QLineEdit*)> ways[] = {
        [this](QLineEdit* box) { typeAndEnter(box, QStringLiteral("30,5")); },
        [](QLineEdit* box) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, QStringLiteral("30"));
            QTest::keyClick(box, Qt::Key_Comma, Qt::KeypadModifier);
            QTest::keyClick(box, Qt::Key_5, Qt::KeypadModifier);
            QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        },
        [](QLineEdit* box) {
            QApplication::clipboard()->setText(QStringLiteral("30,5"));
            box->setFocus();
            box->selectAll();
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        },
    };
    const char* const wayNames[] = {"typed", "on the keypad", "pasted"};
    const struct {
        const char* name;
        MyLabel* label;
        QLineEdit* box;
        std::function<int()> pixels;
        std::function<int()> wanted;
    } rows[] = {
        {"X", number, ui->Edit1, [number] { return number->x(); },
         [this] { return window->mmToPxX(30.5); }},
        {"Y", number, ui->Edit2, [number] { return number->y(); },
         [this] { return window->mmToPxY(30.5); }},
        {"X of an image", picture, ui->Edit1, [picture] { return picture->x(); },
         [this] { return window->mmToPxX(30.5); }},
        {"height", picture, ui->Edit7, [picture] { return picture->height(); },
         [this] { return window->mmToPxY(30.5); }},
        {"width", picture, ui->Edit8, [picture] { return picture->width(); },
         [this] { return window->mmToPxX(30.5); }},
    };
    for (const auto& row : rows) {
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(std::string(row.name) + ", " + wayNames[way]);
            pressLabel(row.label);
            typeAndEnter(row.box, QStringLiteral("10"));
            ASSERT_NE(row.pixels(), row.wanted());
            ways[way](row.box);
            // 30.5 mm is 111 pixels here; 305 mm would be 1111.
            EXPECT_EQ(row.pixels(), row.wanted());
            EXPECT_EQ(row.box->text(), QStringLiteral("30.5"));
        }
    }
    // Selected again, a picture's size shows with the decimal that gives its 111 pixels.
    pressLabel(number);
    pressLabel(picture);
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("30.5"));

    // 30.4 mm is 110.76 pixels on the tests' screen (1920 pixels over 527 mm): taken to the
    // nearest pixel, not cut short to 110.
    typeAndEnter(ui->Edit7, QStringLiteral("30,4"));
    typeAndEnter(ui->Edit8, QStringLiteral("30.4"));
    EXPECT_EQ(picture->size(), QSize(111, 111));
    pressLabel(number);
    typeAndEnter(ui->Edit1, QStringLiteral("30,4"));
    typeAndEnter(ui->Edit2, QStringLiteral("30,4"));
    EXPECT_EQ(number->pos(), QPoint(111, 111));

    // The boxes that count take digits only: a thousand typed with a separator is a thousand.
    pressLabel(number);
    for (const char* thousand : {"1.000", "1,000"}) {
        SCOPED_TRACE(thousand);
        typeAndEnter(ui->Edit3, QString::fromLatin1(thousand));
        typeAndEnter(ui->Edit4, QString::fromLatin1(thousand));
        typeAndEnter(ui->Edit5, QStringLiteral("1,0"));
        EXPECT_EQ(number->desde, 1000);
        EXPECT_EQ(number->hasta, 1000);
        EXPECT_EQ(number->digitos, 10);
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        ui->Edit10->setFocus();
        ui->Edit10->selectAll();
        QTest::keyClicks(ui->Edit10, QString::fromLatin1(thousand));
        EXPECT_EQ(window->n_pliegos, 1000u);
        EXPECT_EQ(number->nPliegos, 1000u);
        ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, TheFontAndColourDialogs) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    const QString stored = number->canvasFont.font.family();
    ASSERT_EQ(stored, QStringLiteral("Arial"));

    // Cancelled: nothing changes.
    window->ui->Guardar1->setEnabled(false);
    QTest::mouseClick(ui->BitBtn11, Qt::LeftButton);
    ASSERT_EQ(prompt.fontDialogs.size(), 1u);
    EXPECT_EQ(prompt.fontDialogs[0].family(), QFontInfo(number->canvasFont.font).family());
    EXPECT_FALSE(window->isModified());

    // The colour first: the label's text colour, the swatch, not the font's own colour.
    prompt.colors.push_back(QColor(200, 0, 0));
    QTest::mouseClick(ui->BitBtn6, Qt::LeftButton);
    EXPECT_EQ(number->canvasFont.color, QColor(200, 0, 0));
    EXPECT_EQ(ui->Panel4->palette().color(QPalette::Window), QColor(200, 0, 0));
    EXPECT_TRUE(window->isModified());
    EXPECT_EQ(window->focusedControl, ui->BitBtn6);
    // The swatch opens it too, starting from the colour it gave last.
    prompt.colors.push_back(QColor(0, 0, 180));
    QTest::mouseClick(ui->Panel4, Qt::LeftButton);
    ASSERT_EQ(prompt.colorDialogs.size(), 2u);
    EXPECT_EQ(prompt.colorDialogs[0], QColor(Qt::black));
    EXPECT_EQ(prompt.colorDialogs[1], QColor(200, 0, 0));
    EXPECT_EQ(number->canvasFont.color, QColor(0, 0, 180));

    // The same face at another size keeps the stored name; the colour stays.
    QFont same = prompt.fontDialogs[0];
    same.setPointSize(36);
    prompt.fonts.push_back(same);
    const QSize before = number->size();
    QTest::mouseClick(ui->BitBtn11, Qt::LeftButton);
    EXPECT_EQ(number->canvasFont.font.family(), stored);
    EXPECT_EQ(number->canvasFont.font.pointSize(), 36);
    EXPECT_EQ(number->labelFont.font.pointSize(), 36);
    EXPECT_EQ(number->canvasFont.color, QColor(0, 0, 180));
    EXPECT_EQ(number->fontColor, 180 * 65536);
    EXPECT_GT(number->height(), before.height());
    EXPECT_EQ(window->focusedControl, ui->BitBtn11);

    // Another face takes its own name.
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(24);
    serif.setBold(true);
    prompt.fonts.push_back(serif);
    QTest::mouseClick(ui->BitBtn11, Qt::LeftButton);
    EXPECT_EQ(number->canvasFont.font.family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(number->canvasFont.font.bold());
    EXPECT_FALSE(number->isTransparent());
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(SheetEditing, TheSheetCountBoxUpdatesEveryLabel) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    MyLabel* names = place(ltVariableText, QPoint(100, 300));
    ASSERT_TRUE(number && names);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->Edit10->setFocus();
    QTest::keyClicks(ui->Edit10, QStringLiteral("250"));
    EXPECT_EQ(window->n_pliegos, 250u);
    EXPECT_EQ(number->nPliegos, 250u);
    EXPECT_EQ(names->nPliegos, 250u);
    EXPECT_EQ(window->focusedControl, ui->Edit10);

    // Not a 32-bit integer: none.
    ui->Edit10->setText(QStringLiteral("3000000000"));
    EXPECT_EQ(window->n_pliegos, 0u);
    EXPECT_EQ(number->nPliegos, 0u);
    // Any key marks the document modified.
    ui->Guardar1->setEnabled(false);
    QTest::keyClick(ui->Edit10, Qt::Key_Home);
    EXPECT_TRUE(window->isModified());
}

TEST_F(SheetEditing, ThePagesShowAndHideThePanel) {
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    EXPECT_FALSE(ui->GroupBox4->isVisible());
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    // Clicking the empty sheet keeps it selected, in its plain look with its frame.
    QTest::mousePress(ui->Shape1, Qt::LeftButton, {}, QPoint(600, 900));
    EXPECT_EQ(window->selectedLabel, number);
    EXPECT_TRUE(number->isTransparent());
    EXPECT_TRUE(number->frameShown);
    // Back on the labels page it looks selected and its properties show.
    ui->PageControl1->setCurrentWidget(ui->TabSheet2);
    ui->Edit3->setText(QStringLiteral("stale"));
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    EXPECT_TRUE(ui->GroupBox4->isVisible());
    EXPECT_FALSE(number->isTransparent());
    EXPECT_FALSE(number->frameShown);
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("0"));

    // Pressing a label from another page brings the labels page.
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    pressLabel(number);
    EXPECT_EQ(ui->PageControl1->currentWidget(), ui->TabSheet3);
    EXPECT_TRUE(ui->GroupBox4->isVisible());
}

// Resizing a QR label with a handle: the label and the boxes follow at once; the symbol is
// rendered again for the new width from the message loop, and still reads the same.
TEST_F(SheetEditing, AResizedQrLabelStillReads) {
    MyLabel* qr = place(ltVariableQR, QPoint(100, 100));
    ASSERT_NE(qr, nullptr);
    const QString text = QStringLiteral("ZEMBROLAT \u00D1-0042");
    // Its list, as the list editor gives it.
    qr->vData = {text};
    qr->imagenEnBlanco = false;
    window->loadQrLabels({qr});
    ASSERT_FALSE(qr->imagenEnBlanco);
    pressLabel(qr);
    ASSERT_TRUE(window->resizeHandles->isShown());
    prompt.files.push_back(folder.filePath(QStringLiteral("resized.zbl")));
    ui->Guardar1->trigger();
    ASSERT_FALSE(window->isModified());

    // The bottom-right handle, 120 px right and 90 down in steps: one redraw per timer period.
    drag(handle(6), QPoint(3, 3), QPoint(120, 90), 6);
    EXPECT_EQ(qr->geometry(), QRect(100, 100, 109 + 120, 109 + 90));
    EXPECT_EQ(handle(6)->pos(), QPoint(100 + 229 - 3, 100 + 199 - 3));
    // 62.86 by 54.62 mm.
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("62.9"));
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("54.6"));
    EXPECT_TRUE(window->TimerQR->isActive());
    EXPECT_TRUE(window->isModified());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerQR->isActive(); }, 5000));
    EXPECT_EQ(qr->picture().size(), qr->size());
    EXPECT_GE(qr->bitmap.width(), qr->width());

    // The top-left handle past the bottom-right corner: 14 pixels at the least.
    drag(handle(0), QPoint(3, 3), QPoint(400, 400));
    EXPECT_EQ(qr->size(), QSize(14, 14));
    EXPECT_EQ(qr->pos(), QPoint(100 + 229 - 14, 100 + 199 - 14));
    drag(handle(0), QPoint(3, 3), QPoint(-186, -186));
    ASSERT_EQ(qr->size(), QSize(200, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->TimerQR->isActive(); }, 5000));

    const QString png = folder.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(qr->picture().save(png));
    const ToolResult scan =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    ASSERT_TRUE(scan.ok) << scan.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(scan.out).trimmed(), text);

    // A label that shows its placeholder is drawn again at once.
    MyLabel* blank = place(ltVariableImage, QPoint(400, 400));
    ASSERT_NE(blank, nullptr);
    drag(handle(7), QPoint(3, 3), QPoint(-40, 0));
    EXPECT_EQ(blank->width(), 109 - 40);
    EXPECT_FALSE(window->TimerQR->isActive());
    EXPECT_EQ(blank->picture().size(), blank->size() + QSize(1, 1));
    EXPECT_TRUE(uncaught.empty());
}

// While a run prints the labels, neither the placing click nor the handles change them, and a
// pending edit waits.
TEST_F(SheetEditing, NothingChangesALabelDuringAPrintRun) {
    MyLabel* number = place(ltSequential, QPoint(100, 100));
    MyLabel* qr = place(ltVariableQR, QPoint(300, 300));
    ASSERT_TRUE(number && qr);
    ui->Edit10->setText(QStringLiteral("1"));
    ui->Sequential1->trigger();
    ui->Edit1->setFocus();
    ui->Edit1->selectAll();
    QTest::keyClicks(ui->Edit1, QStringLiteral("50"));
    ASSERT_EQ(window->pendingEdit, ui->Edit1);
    const double typed = boxMillimetres(ui->Edit1->text()).value_or(-1.0);
    ASSERT_NE(window->mmToPxX(typed), 300);
    prompt.files.push_back(folder.filePath(QStringLiteral("run.pdf")));

    bool ran = false;
    QTimer::singleShot(0, window.get(), [&] {
        ran = true;
        EXPECT_TRUE(printRunActive());
        QTest::mouseClick(ui->Shape1, Qt::LeftButton, {}, QPoint(600, 900));
        EXPECT_EQ(window->label_vector.size(), 2u);
        for (QWidget* picture : window->resizeHandles->pictures())
            EXPECT_FALSE(picture->isEnabled());
        window->ActualizaLabel(ui->Edit1);
        EXPECT_EQ(qr->x(), 300);
    });
    window->printSheets(1, 1, 1, true);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(prompt.messages.empty());
    for (QWidget* picture : window->resizeHandles->pictures())
        EXPECT_TRUE(picture->isEnabled());
    // Afterwards the mode is still on and the edit still pending: the placing click commits it
    // to the label it was typed for.
    EXPECT_TRUE(window->placingLabel);
    QTest::mouseClick(ui->Shape1, Qt::LeftButton, {}, QPoint(600, 900));
    ASSERT_EQ(window->label_vector.size(), 3u);
    EXPECT_EQ(qr->x(), window->mmToPxX(typed));
    EXPECT_TRUE(uncaught.empty());
}

// The box of the pixels of a page that match, within a region; empty when none does.
QRect inkBox(const QImage& page, const QRect& region, const std::function<bool(QRgb)>& ink) {
    const QRect r = region.intersected(page.rect());
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (ink(line[x])) box |= QRect(x, y, 1, 1);
    }
    return box;
}

// A layout made through the panel alone, saved with Ctrl+S, opened again and printed: the file,
// the document read back and the printed page hold what was typed.
TEST_F(SheetEditing, ALayoutMadeInThePanelIsSavedReadBackAndPrinted) {
    constexpr int kDpi = 300;
    MyLabel* number = place(ltSequential, QPoint(80, 60));
    ASSERT_NE(number, nullptr);
    typeAndEnter(ui->Edit3, QStringLiteral("41"));
    typeAndEnter(ui->Edit4, QStringLiteral("50"));
    typeAndEnter(ui->Edit5, QStringLiteral("5"));
    typeAndEnter(ui->Edit7, QStringLiteral("N.\u00BA "));
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(28);
    serif.setBold(true);
    prompt.fonts.push_back(serif);
    QTest::mouseClick(ui->BitBtn11, Qt::LeftButton);
    prompt.colors.push_back(QColor(200, 0, 0));
    QTest::mouseClick(ui->BitBtn6, Qt::LeftButton);

    MyLabel* lot = place(ltVariableText, QPoint(80, 400));
    ASSERT_NE(lot, nullptr);
    typeAndEnter(ui->Edit7, QStringLiteral("Lote "));
    typeAndEnter(ui->Edit8, QStringLiteral(" A"));
    typeAndEnter(ui->Edit11, QStringLiteral("90"));
    prompt.colors.push_back(QColor(0, 0, 200));
    QTest::mouseClick(ui->BitBtn6, Qt::LeftButton);

    MyLabel* picture = place(ltVariableImage, QPoint(400, 60));
    ASSERT_NE(picture, nullptr);
    typeAndEnter(ui->Edit7, QStringLiteral("25"));
    typeAndEnter(ui->Edit8, QStringLiteral("40"));

    MyLabel* qr = place(ltVariableQR, QPoint(400, 500));
    ASSERT_NE(qr, nullptr);
    typeAndEnter(ui->Edit1, QStringLiteral("120"));
    typeAndEnter(ui->Edit2, QStringLiteral("110.5"));
    typeAndEnter(ui->Edit8, QStringLiteral("35"));
    typeAndEnter(ui->Edit7, QStringLiteral("35"));
    // Its list, as the list editor gives it.
    const QString code = QStringLiteral("LOTE-41");
    qr->vData = {code};
    qr->imagenEnBlanco = false;
    window->loadQrLabels({qr});

    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->Edit10->setFocus();
    QTest::keyClicks(ui->Edit10, QStringLiteral("2"));

    const QString file = folder.filePath(QStringLiteral("panel.zbl"));
    prompt.files.push_back(file);
    QTest::keyClick(ui->Edit10, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(window->isModified());
    ASSERT_TRUE(prompt.messages.empty());
    ASSERT_TRUE(uncaught.empty());

    // What the screen shows, in millimetres of the sheet.
    std::vector<QRect> shown;
    std::vector<QRectF> shownMm;
    for (MyLabel* label : window->label_vector) {
        shown.push_back(label->geometry());
        shownMm.emplace_back(window->pxToMmX(label->x()), window->pxToMmY(label->y()),
                             window->pxToMmX(label->width()), window->pxToMmY(label->height()));
    }
    EXPECT_EQ(qr->pos(), QPoint(window->mmToPxX(120), window->mmToPxY(110.5)));
    EXPECT_EQ(picture->size(), QSize(window->mmToPxX(40), window->mmToPxY(25)));

    // The file.
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    for (const char* line :
         {"n_pliegos=2", "Desde=41", "Hasta=50", "Digitos=5", "Font_name=DejaVu Serif",
          "Font_size=28", "Font_style=fsBold|", "Font_color_r=200", "Font_color_b=200",
          "Inclinacion=900", "TextoSig= A"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line) + QLatin1Char('\n'))) << line;
    EXPECT_TRUE(text.contains(QStringLiteral("TextoPrevio=N.\u00BA \n")));
    const ProjectParseResult parsed = loadProjectFile(file);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.data.labels.size(), 4u);
    EXPECT_EQ(parsed.data.labels[2].width, window->mmToPxX(40));
    EXPECT_EQ(parsed.data.labels[2].height, window->mmToPxY(25));
    EXPECT_EQ(parsed.data.labels[3].vData, QStringList{code});

    // Read back by another window.
    window.reset();
    TFZembrolat again;
    again.openProject(file);
    ASSERT_EQ(again.projectPath, file);
    ASSERT_EQ(again.label_vector.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(again.label_vector[i]->pos(), shown[i].topLeft());
        EXPECT_EQ(again.label_vector[i]->size(), shown[i].size());
    }
    const MyLabel& numberAgain = *again.label_vector[0];
    EXPECT_EQ(numberAgain.desde, 41);
    EXPECT_EQ(numberAgain.shownText(), QStringLiteral("N.\u00BA 00041"));
    EXPECT_EQ(numberAgain.canvasFont.color, QColor(200, 0, 0));
    EXPECT_EQ(again.label_vector[1]->inclinacion, 900);
    EXPECT_EQ(again.n_pliegos, 2u);

    // Printed: the number of each sheet in red where it was placed, the vertical text in blue,
    // the QR code where its boxes put it, and it reads.
    const QString pdf = folder.filePath(QStringLiteral("panel.pdf"));
    again.printer.setPdfOutputPath(pdf);
    again.printSheets(1, 2, 1, true);
    EXPECT_TRUE(prompt.messages.empty());
    ASSERT_EQ(pdfPageCount(pdf), 2);
    const ToolResult words = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(words.ok);
    const QStringList pages = QString::fromUtf8(words.out).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("N.\u00BA 00041"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("N.\u00BA 00042"))) << pages[1].toStdString();

    const QImage page = renderPdfPage(pdf, 1, kDpi, folder.path());
    ASSERT_FALSE(page.isNull());
    const auto onPage = [&](const QRectF& mm) {
        const double k = kDpi / 25.4;
        return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k).toAlignedRect();
    };
    const int margin = kDpi / 25; // about a millimetre
    const auto red = [](QRgb c) { return qRed(c) > 120 && qGreen(c) < 90 && qBlue(c) < 90; };
    const auto blue = [](QRgb c) { return qBlue(c) > 120 && qRed(c) < 90 && qGreen(c) < 90; };
    const auto dark = [](QRgb c) { return qGray(c) < 100; };
    const QRect numberBox = inkBox(page, page.rect(), red);
    ASSERT_FALSE(numberBox.isEmpty());
    EXPECT_TRUE(onPage(shownMm[0]).adjusted(-margin, -margin, margin, margin).contains(numberBox))
        << numberBox.x() << "," << numberBox.y() << " " << numberBox.width() << "x"
        << numberBox.height();
    const QRect lotBox = inkBox(page, page.rect(), blue);
    ASSERT_FALSE(lotBox.isEmpty());
    EXPECT_TRUE(onPage(shownMm[1]).adjusted(-margin, -margin, margin, margin).contains(lotBox));
    EXPECT_GT(lotBox.height(), 3 * lotBox.width()) << "the text reads upwards";
    const QRect qrArea = onPage(shownMm[3]);
    const QRect codeBox = inkBox(page, qrArea.adjusted(-margin, -margin, margin, margin), dark);
    ASSERT_FALSE(codeBox.isEmpty());
    EXPECT_TRUE(qrArea.adjusted(-margin, -margin, margin, margin).contains(codeBox));
    EXPECT_NEAR(codeBox.left(), 120 / 25.4 * kDpi, 3 * margin);
    const QString png = folder.filePath(QStringLiteral("page-1.png"));
    const ToolResult scan =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    EXPECT_EQ(QString::fromUtf8(scan.out).trimmed(), code);
}

// What a label's fields hold that the number boxes set.
struct NumberFields {
    QRect bounds;
    int64_t desde, hasta, currentValue;
    int32_t incremento, digitos, inclinacion;
    bool operator==(const NumberFields&) const = default;
};

NumberFields numberFields(const MyLabel& label) {
    return {label.geometry(), label.desde,   label.hasta,      label.currentValue,
            label.incremento, label.digitos, label.inclinacion};
}

// A text that does not read as a number in a box's range (a pasted word, an emptied box, a number
// no field of a label holds) is refused with text 89, as a size out of range is: the label keeps
// its value and the box shows that value again. Pasted with Ctrl+V (which commits at once) and
// typed then Enter; the digit boxes take no letter typed, and refuse a pasted word themselves.
TEST_F(SheetEditing, ATextThatIsNoNumberIsRefused) {
    MyLabel* number = place(ltSequential, QPoint(150, 200));
    MyLabel* picture = place(ltVariableImage, QPoint(550, 300));
    ASSERT_TRUE(number && picture);
    typeAndEnter(ui->Edit8, QStringLiteral("40"));
    typeAndEnter(ui->Edit7, QStringLiteral("20"));
    pressLabel(number);
    typeAndEnter(ui->Edit3, QStringLiteral("7"));
    typeAndEnter(ui->Edit4, QStringLiteral("99"));
    typeAndEnter(ui->Edit9, QStringLiteral("3"));
    typeAndEnter(ui->Edit5, QStringLiteral("5"));
    typeAndEnter(ui->Edit11, QStringLiteral("10"));
    ASSERT_TRUE(prompt.messages.empty());

    const QString huge = QStringLiteral("12345678901234567890");
    const QStringList positionPasted = {
        QStringLiteral("abc"),   QStringLiteral("tres"),  QString(),
        QStringLiteral("-"),     QStringLiteral("."),     QStringLiteral(" "),
        QStringLiteral("--5"),   QStringLiteral("1e999"), QStringLiteral("1,234.5"),
        QStringLiteral("12,5,"), QStringLiteral("12 mm")};
    // The key filter lets these through: the box reads them whole or not at all.
    const QStringList positionTyped = {QString(),
                                       QStringLiteral("-"),
                                       QStringLiteral("."),
                                       QStringLiteral(","),
                                       QStringLiteral("abc"),
                                       QStringLiteral("1.2.3"),
                                       QStringLiteral("1,2,3"),
                                       QStringLiteral("5-")};
    const QStringList digitsPasted = {huge, QString(), QStringLiteral("abc")};
    const QStringList digitsTyped = {huge, QString(), QStringLiteral("abc")};
    // Not more digits than a number is ever written with.
    const QStringList digitCountPasted = {QStringLiteral("99999999999"), QString(),
                                          QStringLiteral("1001"), QStringLiteral("5000"),
                                          QStringLiteral("abc")};
    const QStringList digitCountTyped = {huge, QString(), QStringLiteral("abc"),
                                         QStringLiteral("5000")};
    const QStringList sizePasted = {huge, QString(), QStringLiteral("1,234.5"),
                                    QStringLiteral("abc"), QStringLiteral("30 mm")};
    const QStringList sizeTyped = {huge, QString(), QStringLiteral("abc"), QStringLiteral("."),
                                   QStringLiteral("30,5,1")};
    const QStringList signedPasted = {
        QStringLiteral("abc"), QStringLiteral("tres"), huge, QString(), QStringLiteral("-"),
        QStringLiteral(" "),   QStringLiteral("1.5")};
    const QStringList signedTyped = {QString(), QStringLiteral("-"), QStringLiteral("tres")};
    // After a refusal the box shows the label's own value (at 150, 200 and 550, 300 pixels on a
    // screen of 1920 pixels over 527 mm; the picture 40 by 20 mm).
    const struct {
        const char* name;
        MyLabel* label;
        QLineEdit* box;
        QStringList pasted;
        QStringList typed;
        const char* own;
    } rows[] = {
        {"X", number, ui->Edit1, positionPasted, positionTyped, "41.2"},
        {"Y", number, ui->Edit2, positionPasted, positionTyped, "54.9"},
        {"X of an image", picture, ui->Edit1, positionPasted, positionTyped, "151"},
        {"Y of an image", picture, ui->Edit2, positionPasted, positionTyped, "82.3"},
        {"From", number, ui->Edit3, digitsPasted, digitsTyped, "7"},
        {"To", number, ui->Edit4, digitsPasted, digitsTyped, "99"},
        {"Digits", number, ui->Edit5, digitCountPasted, digitCountTyped, "5"},
        {"Increment", number, ui->Edit9, signedPasted, signedTyped, "3"},
        {"Slant", number, ui->Edit11, signedPasted, signedTyped, "10"},
        {"width", picture, ui->Edit8, sizePasted, sizeTyped, "40"},
        {"height", picture, ui->Edit7, sizePasted, sizeTyped, "20"},
    };
    for (const auto& row : rows) {
        for (const bool paste : {true, false}) {
            for (const QString& text : paste ? row.pasted : row.typed) {
                SCOPED_TRACE(std::string(row.name) + (paste ? ", pasted \"" : ", typed \"") +
                             text.toStdString() + "\"");
                pressLabel(row.label);
                const NumberFields before = numberFields(*row.label);
                prompt.messages.clear();
                if (paste) {
                    QApplication::clipboard()->setText(text);
                    row.box->setFocus();
                    row.box->selectAll();
                    QTest::keyClick(row.box, Qt::Key_V, Qt::ControlModifier);
                } else {
                    typeAndEnter(row.box, text);
                }
                EXPECT_EQ(numberFields(*row.label), before);
                EXPECT_EQ(row.box->text(), QString::fromLatin1(row.own));
                ASSERT_EQ(prompt.messages.size(), 1u);
                EXPECT_EQ(prompt.messages[0].text, langText(89));
                EXPECT_EQ(prompt.messages[0].caption, QStringLiteral("ActualizaLabel()"));
            }
        }
    }
    // What does read as a number still goes in.
    pressLabel(number);
    prompt.messages.clear();
    QApplication::clipboard()->setText(QStringLiteral("-12"));
    ui->Edit9->setFocus();
    ui->Edit9->selectAll();
    QTest::keyClick(ui->Edit9, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(number->incremento, -12);
    typeAndEnter(ui->Edit3, QStringLiteral("0"));
    EXPECT_EQ(number->desde, 0);
    typeAndEnter(ui->Edit5, QStringLiteral("1000"));
    EXPECT_EQ(number->digitos, 1000);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// A label that moves without being dragged (a new text's size moves a centred or right-aligned
// label) shows where it is in the X and Y boxes, so that Enter in either box leaves it there.
TEST_F(SheetEditing, ThePositionBoxesFollowALabelMovedByItsText) {
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSize(40);
    const struct {
        const char* name;
        LabelType kind;
        std::function<void(SheetEditing&)> change;
    } rows[] = {
        {"a font", ltSequential,
         [&large](SheetEditing& t) {
             t.prompt.fonts.push_back(large);
             QTest::mouseClick(t.ui->BitBtn11, Qt::LeftButton);
         }},
        {"a size", ltVariableText,
         [](SheetEditing& t) {
             QFont bigger = t.window->selectedLabel->canvasFont.font;
             bigger.setPointSize(bigger.pointSize() * 2);
             t.prompt.fonts.push_back(bigger);
             QTest::mouseClick(t.ui->BitBtn11, Qt::LeftButton);
         }},
        {"the slant", ltSequential,
         [](SheetEditing& t) { t.typeAndEnter(t.ui->Edit11, QStringLiteral("270")); }},
        {"the numeral system", ltSequential,
         [](SheetEditing& t) {
             t.typeAndEnter(t.ui->Edit3, QStringLiteral("1888"));
             const QPoint at = t.window->selectedLabel->pos();
             t.ui->ComboLang->setFocus();
             QTest::keyClick(t.ui->ComboLang, Qt::Key_End);
             ASSERT_EQ(t.window->selectedLabel->numeracion, nsRoman);
             ASSERT_NE(t.window->selectedLabel->pos(), at);
         }},
        {"a prefix", ltVariableText,
         [](SheetEditing& t) { t.typeAndEnter(t.ui->Edit7, QStringLiteral("Lote ")); }},
        {"a suffix", ltSequential,
         [](SheetEditing& t) { t.typeAndEnter(t.ui->Edit8, QStringLiteral(" mm")); }},
        {"From", ltSequential,
         [](SheetEditing& t) { t.typeAndEnter(t.ui->Edit3, QStringLiteral("123456")); }},
        {"a prefix that an alignment button commits", ltSequential,
         [](SheetEditing& t) {
             t.ui->Edit7->setFocus();
             QTest::keyClicks(t.ui->Edit7, QStringLiteral("N.\u00BA "));
             QTest::mouseClick(t.ui->AlignBtnLeft, Qt::LeftButton);
         }},
    };
    for (const bool centred : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (centred ? ", centred" : ", right-aligned"));
            openWindow();
            MyLabel* label = place(row.kind, QPoint(300, 400));
            ASSERT_NE(label, nullptr);
            QTest::mouseClick(centred ? ui->AlignBtnCenter : ui->AlignBtnRight, Qt::LeftButton);
            const QPoint before = label->pos();
            row.change(*this);
            if (HasFatalFailure()) return;
            const QPoint moved = label->pos();
            ASSERT_NE(moved, before) << "the change moves the label";
            EXPECT_EQ(ui->Edit1->text(), formatOneDecimal(window->pxToMmX(moved.x())));
            EXPECT_EQ(ui->Edit2->text(), formatOneDecimal(window->pxToMmY(moved.y())));
            // Enter in Y, then in X: the label stays where it went.
            for (QLineEdit* box : {ui->Edit2, ui->Edit1}) {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
                EXPECT_EQ(label->pos(), moved);
            }
        }
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// The prefix, suffix and fill boxes take a line break that comes in (pasted, dropped, composed by
// an input method) as a blank, which is how the project file stores it: the box, the label, the
// print and the file agree, and the label prints the same before it is saved and after it is opened
// again.
TEST_F(SheetEditing, LineBreaksReachTheLabelAsTheFileStoresThem) {
    constexpr int kDpi = 100;
    MyLabel* number = place(ltSequential, QPoint(80, 60));
    ASSERT_NE(number, nullptr);
    typeAndEnter(ui->Edit3, QStringLiteral("7"));

    // The prefix pasted with Ctrl+V.
    QApplication::clipboard()->setText(QStringLiteral("Lote\nB\u2028"));
    ui->Edit7->setFocus();
    ui->Edit7->selectAll();
    QTest::keyClick(ui->Edit7, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("Lote B "));
    EXPECT_EQ(number->textoPrevio, QStringLiteral("Lote B "));

    // The suffix dropped, then Enter.
    QMimeData dropped;
    dropped.setText(QStringLiteral("\r\nN\u2029"));
    const QPoint at = ui->Edit8->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui->Edit8, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui->Edit8, &drop);
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("  N "));
    ui->Edit8->setFocus();
    QTest::keyClick(ui->Edit8, Qt::Key_Return);
    EXPECT_EQ(number->textoSig, QStringLiteral("  N "));

    // The fill character composed by an input method, then Enter.
    ui->Edit6->setFocus();
    ui->Edit6->selectAll();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\n"));
    QApplication::sendEvent(ui->Edit6, &composed);
    EXPECT_EQ(ui->Edit6->text(), QStringLiteral(" "));
    QTest::keyClick(ui->Edit6, Qt::Key_Return);
    EXPECT_EQ(number->completarCon, QChar(u' '));
    const QString shown = QStringLiteral("Lote B    7  N ");
    EXPECT_EQ(number->shownText(), shown);
    ASSERT_TRUE(prompt.messages.empty());

    const auto print = [&](TFZembrolat& w, const QString& name) {
        const QString pdf = folder.filePath(name + QStringLiteral(".pdf"));
        w.printer.setPdfOutputPath(pdf);
        w.printSheets(1, 1, 1, true);
        const ToolResult words = runTool(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(words.ok);
        QDir(folder.path()).mkdir(name);
        return std::make_pair(words.text().trimmed(),
                              renderPdfPage(pdf, 1, kDpi, folder.filePath(name)));
    };
    ui->Edit10->setText(QStringLiteral("1"));
    const auto [wordsBefore, pageBefore] = print(*window, QStringLiteral("before"));
    EXPECT_EQ(wordsBefore, shown.simplified());
    ASSERT_FALSE(pageBefore.isNull());

    const QString file = folder.filePath(QStringLiteral("breaks.zbl"));
    prompt.files.push_back(file);
    ui->Guardar1->trigger();
    ASSERT_FALSE(window->isModified());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nTextoPrevio=Lote B \n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nTextoSig=  N \n")));

    window.reset();
    TFZembrolat again;
    again.openProject(file);
    ASSERT_EQ(again.label_vector.size(), 1u);
    EXPECT_EQ(again.label_vector[0]->shownText(), shown);
    const auto [wordsAfter, pageAfter] = print(again, QStringLiteral("after"));
    EXPECT_EQ(wordsAfter, wordsBefore);
    EXPECT_TRUE(pageAfter == pageBefore) << "the reopened layout prints other pixels";
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// The prefix and suffix boxes of a text label and the size boxes of a picture label are the same
// boxes: each takes what its label's kind needs, whichever kind was selected before.
TEST_F(SheetEditing, TheSharedBoxesFollowTheSelectedLabelsKind) {
    for (const LabelType kind : {ltVariableImage, ltVariableQR}) {
        SCOPED_TRACE(int(kind));
        openWindow();
        MyLabel* picture = place(kind, QPoint(100, 100));
        MyLabel* text = place(ltVariableText, QPoint(500, 400));
        ASSERT_TRUE(picture && text);
        typeAndEnter(ui->Edit8, QStringLiteral("12"));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            pressLabel(picture);
            pressLabel(text);
            // Every line and page separator is one blank, as the project file stores a line break.
            QApplication::clipboard()->setText(QStringLiteral("A\nB\u2028C\u2029D\u0085E\vF\fG"));
            ui->Edit7->setFocus();
            ui->Edit7->selectAll();
            QTest::keyClick(ui->Edit7, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(ui->Edit7->text(), QStringLiteral("A B C D E F G"));
            EXPECT_EQ(text->textoPrevio, QStringLiteral("A B C D E F G"));
            typeAndEnter(ui->Edit8, QStringLiteral("mm"));
            EXPECT_EQ(text->textoSig, QStringLiteral("mm"));

            pressLabel(picture);
            ui->Edit8->setFocus();
            ui->Edit8->selectAll();
            QTest::keyClicks(ui->Edit8, QStringLiteral("4a0"));
            EXPECT_EQ(ui->Edit8->text(), QStringLiteral("40"));
            QTest::keyClick(ui->Edit8, Qt::Key_Return);
            EXPECT_EQ(picture->width(), window->mmToPxX(40));
            QApplication::clipboard()->setText(QStringLiteral("12 mm"));
            QTest::keyClick(ui->Edit8, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(ui->Edit8->text(), QStringLiteral("40"));
            EXPECT_EQ(picture->width(), window->mmToPxX(40));
            // Refused with text 89, as a word pasted into any number box is.
            ASSERT_EQ(prompt.messages.size(), 1u);
            EXPECT_EQ(prompt.messages[0].text, langText(89));
            prompt.messages.clear();
        }
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// A click on the bare sheet, on the background picture or a press on the printable-area frame
// keeps an image or QR label selected but takes its handles away.
TEST_F(SheetEditing, AClickOnTheSheetTakesTheHandlesAway) {
    const struct {
        const char* name;
        std::function<void(SheetEditing&)> click;
    } clicks[] = {
        {"the printable-area frame",
         [](SheetEditing& t) {
             QTest::mousePress(t.ui->Shape1, Qt::LeftButton, {}, {600, 900});
         }},
        {"the bare sheet",
         [](SheetEditing& t) {
             t.ui->Shape1->setGeometry(20, 20, 100, 100);
             QTest::mouseClick(t.ui->Panel2, Qt::LeftButton, {}, QPoint(600, 900));
         }},
        {"the background picture",
         [](SheetEditing& t) {
             t.ui->Image1->setGeometry(0, 0, 700, 1000);
             t.ui->Image1->show();
             t.ui->Image1->raise();
             QTest::mouseClick(t.ui->Image1, Qt::LeftButton, {}, QPoint(600, 900));
         }},
    };
    for (const LabelType kind : {ltVariableQR, ltVariableImage}) {
        for (const auto& row : clicks) {
            SCOPED_TRACE(std::string(row.name) + (kind == ltVariableQR ? ", QR" : ", image"));
            openWindow();
            MyLabel* label = place(kind, QPoint(100, 100));
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(window->resizeHandles->isShown());
            row.click(*this);
            EXPECT_EQ(window->label_vector.size(), 1u);
            EXPECT_EQ(window->selectedLabel, label);
            EXPECT_FALSE(window->resizeHandles->isShown());
            pressLabel(label);
            EXPECT_TRUE(window->resizeHandles->isShown());
        }
    }
    EXPECT_TRUE(uncaught.empty());
}

// A commit to a variable-text label shows the first item of its list, not the text a label
// without items shows, even while another item is being previewed.
TEST_F(SheetEditing, AVariableTextCommitShowsTheFirstItem) {
    MyLabel* names = place(ltVariableText, QPoint(100, 100));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->shownText(), langText(72));
    // Its list, as the list editor gives it.
    names->vData = {QStringLiteral("ANA"), QStringLiteral("LUIS")};
    window->showLabelProperties(names);
    ASSERT_EQ(ui->ListBox1->count(), 2);
    const QRect second = ui->ListBox1->visualRect(ui->ListBox1->itemModel()->index(1));
    QTest::mouseClick(ui->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    ASSERT_EQ(names->shownText(), QStringLiteral("LUIS"));

    typeAndEnter(ui->Edit8, QStringLiteral(" !"));
    EXPECT_EQ(names->shownText(), QStringLiteral("ANA !"));
    typeAndEnter(ui->Edit7, QStringLiteral("Sr. "));
    EXPECT_EQ(names->shownText(), QStringLiteral("Sr. ANA !"));
    EXPECT_TRUE(uncaught.empty());
}

// Dragging a handle shows the label's new place and size in the boxes as it goes, and Enter in
// them afterwards leaves the label as the drag left it.
TEST_F(SheetEditing, AHandleDragFillsThePositionAndSizeBoxes) {
    MyLabel* qr = place(ltVariableQR, QPoint(200, 200));
    ASSERT_NE(qr, nullptr);
    ASSERT_EQ(qr->size(), QSize(109, 109));
    // The top-left handle up and left: the label grows from its bottom-right corner.
    drag(handle(0), QPoint(3, 3), QPoint(-60, -40));
    const QRect bounds(140, 160, 169, 149);
    ASSERT_EQ(qr->geometry(), bounds);
    EXPECT_EQ(ui->Edit1->text(), formatOneDecimal(window->pxToMmX(140)));
    EXPECT_EQ(ui->Edit2->text(), formatOneDecimal(window->pxToMmY(160)));
    // 46.39 by 40.90 mm: 46 would be 168 pixels, 41 is 149.
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("46.4"));
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("41"));
    for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit8, ui->Edit7}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(qr->geometry(), bounds);
    }
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// The Width= and Height= of each label of a saved project, in the file's order.
std::vector<QSize> savedSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QStringList sections =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("[Etiqueta_"));
    std::vector<QSize> sizes;
    for (qsizetype i = 1; i < sections.size(); ++i) {
        QSize size;
        for (const QString& line : sections[i].split(QLatin1Char('\n'))) {
            const QString value = line.trimmed();
            if (value.startsWith(QStringLiteral("Width=")))
                size.setWidth(value.mid(6).toInt());
            else if (value.startsWith(QStringLiteral("Height=")))
                size.setHeight(value.mid(7).toInt());
        }
        sizes.push_back(size);
    }
    return sizes;
}

// A picture label whose size is no whole number of millimetres, sized by typing and by a handle,
// on the tests' screen and on a fine one (3840 pixels over 344 mm, where one decimal does not tell
// every pixel apart). Selected again, its size stays as it is to the pixel, on the screen and in
// the saved file, through Enter with nothing typed, leaving a box and a pasted word; the box
// refuses the word with text 89 and keeps what it showed.
TEST_F(SheetEditing, APicturesSizeStaysWhenItsBoxesAreNotChanged) {
    const struct {
        int pixels, millimetres;
        QSize typed;   // 41.3 by 30.5 mm
        QPoint dragBy; // the bottom-right handle of a new label, 30 by 30 mm
        QSize dragged;
    } screens[] = {
        {1920, 527, {150, 111}, {13, 10}, {122, 119}},
        {3840, 344, {461, 340}, {15, 6}, {350, 341}},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message()
                     << screen.pixels << " px over " << screen.millimetres << " mm");
        setScreenGeometryOverride([&screen] {
            return ScreenGeometry{screen.pixels, screen.millimetres};
        });
        openWindow();
        MyLabel* typed = place(ltVariableQR, QPoint(100, 100));
        ASSERT_NE(typed, nullptr);
        typeAndEnter(ui->Edit8, QStringLiteral("41,3"));
        typeAndEnter(ui->Edit7, QStringLiteral("30,5"));
        ASSERT_EQ(typed->size(), screen.typed);
        MyLabel* dragged = place(ltVariableImage, QPoint(100, 600));
        ASSERT_NE(dragged, nullptr);
        drag(handle(6), QPoint(3, 3), screen.dragBy);
        ASSERT_EQ(dragged->size(), screen.dragged);
        ASSERT_TRUE(prompt.messages.empty());

        for (MyLabel* label : {typed, dragged}) {
            SCOPED_TRACE(label == typed ? "typed" : "dragged");
            pressLabel(label == typed ? dragged : typed);
            pressLabel(label);
            const QSize size = label->size();
            for (QLineEdit* box : {ui->Edit7, ui->Edit8}) {
                SCOPED_TRACE(box == ui->Edit7 ? "height" : "width");
                const QString shown = box->text();
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Return);
                EXPECT_EQ(label->size(), size);
                // A Backspace that deletes nothing leaves the box pending; then the box is left.
                box->setCursorPosition(0);
                QTest::keyClick(box, Qt::Key_Backspace);
                ASSERT_EQ(window->pendingEdit, box);
                QTest::keyClick(box, Qt::Key_Tab);
                ASSERT_NE(QApplication::focusWidget(), box);
                EXPECT_EQ(label->size(), size);
                EXPECT_EQ(box->text(), shown);

                // A word, pasted with Ctrl+V into the height and from the Edit menu into the
                // width.
                QApplication::clipboard()->setText(QStringLiteral("abc"));
                box->setFocus();
                box->selectAll();
                prompt.messages.clear();
                if (box == ui->Edit7)
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                else
                    ui->Pegar1->trigger();
                EXPECT_EQ(label->size(), size);
                EXPECT_EQ(box->text(), shown);
                ASSERT_EQ(prompt.messages.size(), 1u);
                EXPECT_EQ(prompt.messages[0].text, langText(89));
                QTest::keyClick(box, Qt::Key_Tab);
                EXPECT_EQ(label->size(), size);
            }
        }
        const QString file = folder.filePath(QStringLiteral("sizes-%1.zbl").arg(screen.pixels));
        prompt.files.push_back(file);
        prompt.messages.clear();
        ui->Guardar1->trigger();
        ASSERT_FALSE(window->isModified());
        EXPECT_EQ(savedSizes(file), (std::vector<QSize>{screen.typed, screen.dragged}));
        EXPECT_TRUE(prompt.messages.empty());
    }
    EXPECT_TRUE(uncaught.empty());
}

// Typing into a box of the selected label, then placing a new label: the placing click commits
// the typing to the label it was typed for, before the new label takes the panel. The clicks go
// straight to the sheet's controls: a click through the window system would first move the focus
// out of the box, which commits by itself.
TEST_F(SheetEditing, APlacingClickCommitsToTheLabelSelectedUntilThen) {
    const auto click = [](QWidget* control, QPoint at) {
        const QPoint screen = control->mapToGlobal(at);
        sendMouse(control, QEvent::MouseButtonPress, screen, Qt::LeftButton, Qt::LeftButton);
        sendMouse(control, QEvent::MouseButtonRelease, screen, Qt::LeftButton, Qt::NoButton);
    };
    const struct {
        const char* name;
        std::function<void(SheetEditing&)> click;
    } clicks[] = {
        {"the printable-area frame",
         [&](SheetEditing& t) {
             click(t.ui->Shape1, t.ui->Shape1->mapFrom(t.ui->Panel2, QPoint(400, 600)));
         }},
        {"the bare sheet",
         [&](SheetEditing& t) {
             t.ui->Shape1->setGeometry(20, 20, 100, 100);
             click(t.ui->Panel2, QPoint(400, 600));
         }},
        {"the background picture",
         [&](SheetEditing& t) {
             t.ui->Image1->setGeometry(0, 0, 700, 1000);
             t.ui->Image1->show();
             t.ui->Image1->raise();
             click(t.ui->Image1, QPoint(400, 600));
         }},
    };
    for (const auto& row : clicks) {
        SCOPED_TRACE(row.name);
        openWindow();
        MyLabel* first = place(ltSequential, QPoint(100, 100));
        ASSERT_NE(first, nullptr);
        // New Label and a kind first, then the typing.
        QTest::mouseClick(ui->Etiqueta, Qt::LeftButton);
        QTest::mouseClick(ui->PopupMenu1, Qt::LeftButton, {},
                          ui->PopupMenu1->actionGeometry(ui->Sequential1).center());
        ASSERT_TRUE(window->placingLabel);
        QTest::mouseClick(ui->Edit3, Qt::LeftButton);
        ui->Edit3->selectAll();
        QTest::keyClicks(ui->Edit3, QStringLiteral("42"));
        ASSERT_EQ(window->pendingEdit, ui->Edit3);
        ASSERT_EQ(first->desde, 0);

        row.click(*this);
        ASSERT_EQ(window->label_vector.size(), 2u);
        MyLabel* second = window->label_vector[1];
        EXPECT_EQ(second->pos(), QPoint(400, 600));
        EXPECT_EQ(first->desde, 42);
        EXPECT_EQ(first->shownText(), QStringLiteral("0042"));
        EXPECT_EQ(second->desde, 0);
        EXPECT_EQ(window->selectedLabel, second);
        EXPECT_EQ(ui->Edit3->text(), QStringLiteral("0"));
        EXPECT_EQ(window->pendingEdit, nullptr);
    }
    EXPECT_TRUE(uncaught.empty());
}

} // namespace
