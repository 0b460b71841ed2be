// Cut, Copy, Paste and Delete through the window as a user gives them (the keys to whatever has
// the keyboard, the menus, the pop-ups, the panel's delete button): on labels through the label
// clipboard, on the text of the boxes through the system clipboard. The screen is 1920 pixels over
// 527 mm.

#include "editor/TFZembrolat.h"
#include "editor/resizehandles.h"

#include "sheet/mylabel.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/windowtest.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
QT_END_NAMESPACE

namespace {

class LabelClipboard : public WindowTest {
protected:
    void SetUp() override { openWindow(); }

    // A right click on the bare sheet, at a point of the sheet.
    void rightClickSheet(QPoint at) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, ui->Panel2->mapToGlobal(at));
        QApplication::sendEvent(ui->Panel2, &menu);
    }

    std::vector<QPoint> positions() const {
        std::vector<QPoint> result;
        for (const MyLabel* label : window->label_vector)
            result.push_back(label->pos());
        return result;
    }
};

// Copy a label at (100, 100), then paste again and again: each paste lands 10 pixels further on,
// is selected, and goes to the end of the document; the clipboard follows it.
TEST_F(LabelClipboard, EachPasteLandsTenPixelsFurtherOn) {
    MyLabel* original = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(original, nullptr);
    original->desde = 41;
    original->textoPrevio = QStringLiteral("N.\u00BA ");
    original->formatNumber(original->desde);
    original->drawText();
    pressLabel(original);
    ASSERT_EQ(QApplication::focusWidget(), original);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    prompt.files.push_back(folder.filePath(QStringLiteral("pastes.zbl")));
    key(Qt::Key_S);
    ASSERT_FALSE(window->isModified());
    key(Qt::Key_C);
    ASSERT_NE(window->clipboardLabel, nullptr);
    EXPECT_FALSE(window->clipboardLabel->isVisible());
    EXPECT_EQ(window->clipboardLabel->pos(), QPoint(100, 100));
    EXPECT_FALSE(window->isModified());

    const int rows[] = {110, 120, 130, 140};
    std::vector<QPoint> expected{QPoint(100, 100)};
    std::vector<QPointer<MyLabel>> pasted;
    for (const int at : rows) {
        SCOPED_TRACE(at);
        const QPointer<MyLabel> holder = window->clipboardLabel;
        // Each paste from a saved document.
        key(Qt::Key_S);
        ASSERT_FALSE(window->isModified());
        key(Qt::Key_V);
        expected.emplace_back(at, at);
        EXPECT_EQ(positions(), expected);
        MyLabel* last = window->label_vector.back();
        // The clipboard's copy itself became the label; it is not freed.
        EXPECT_EQ(last, holder.data());
        pasted.emplace_back(last);
        EXPECT_EQ(window->selectedLabel, last);
        EXPECT_TRUE(last->isVisible());
        EXPECT_FALSE(last->isTransparent());
        EXPECT_TRUE(window->label_vector[window->label_vector.size() - 2]->isTransparent());
        EXPECT_EQ(last->shownText(), QStringLiteral("N.\u00BA 0041"));
        EXPECT_EQ(last->desde, 41);
        EXPECT_EQ(ui->Edit3->text(), QStringLiteral("41"));
        // The clipboard holds a fresh copy where the pasted label lies.
        ASSERT_NE(window->clipboardLabel, nullptr);
        EXPECT_NE(window->clipboardLabel, last);
        EXPECT_EQ(window->clipboardLabel->pos(), QPoint(at, at));
        EXPECT_FALSE(window->clipboardLabel->isVisible());
        // The target of the Edit commands is still the label that was copied.
        EXPECT_EQ(window->focusedControl, original);
        EXPECT_TRUE(window->isModified());
    }
    for (const QPointer<MyLabel>& label : pasted)
        EXPECT_FALSE(label.isNull());
    // Delete does nothing until a pasted label is pressed: the target is not the selected label.
    key(Qt::Key_Delete);
    EXPECT_EQ(window->label_vector.size(), 5u);
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(LabelClipboard, CutTakesTheLabelAwayAndPastePutsItBack) {
    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    MyLabel* qr = placeLabel(*window, ltVariableQR, QPoint(300, 300));
    MyLabel* text = placeLabel(*window, ltVariableText, QPoint(100, 500));
    ASSERT_TRUE(number && qr && text);
    qr->vData = {QStringLiteral("A-1"), QStringLiteral("A-2")};

    pressLabel(qr);
    ASSERT_TRUE(window->resizeHandles->isShown());
    ui->Guardar1->setEnabled(false);
    const QPointer<MyLabel> cut(qr);
    key(Qt::Key_X);
    EXPECT_TRUE(cut.isNull());
    EXPECT_EQ(window->label_vector, (std::vector<MyLabel*>{number, text}));
    // The last label is selected and shown; the handles went with the QR label.
    EXPECT_EQ(window->selectedLabel, text);
    EXPECT_EQ(window->focusedControl, text);
    EXPECT_FALSE(text->isTransparent());
    EXPECT_FALSE(window->resizeHandles->isShown());
    EXPECT_EQ(ui->PageControl2->currentWidget(), ui->TabSheet5);
    EXPECT_TRUE(window->isModified());
    ASSERT_NE(window->clipboardLabel, nullptr);
    EXPECT_EQ(window->clipboardLabel->type, ltVariableQR);

    // Paste puts it back at the end, 10 pixels on, with its list and its handles.
    key(Qt::Key_V);
    ASSERT_EQ(window->label_vector.size(), 3u);
    MyLabel* back = window->label_vector.back();
    EXPECT_EQ(back->type, ltVariableQR);
    EXPECT_EQ(back->pos(), QPoint(310, 310));
    EXPECT_EQ(back->vData, (QStringList{QStringLiteral("A-1"), QStringLiteral("A-2")}));
    EXPECT_EQ(window->selectedLabel, back);
    EXPECT_TRUE(window->resizeHandles->isShown());
    EXPECT_EQ(window->resizeHandles->pictures()[0]->pos(), QPoint(307, 307));
    EXPECT_EQ(ui->PageControl2->currentWidget(), ui->TabSheet7);
    // The text label is no longer selected-looking.
    EXPECT_TRUE(text->isTransparent());

    // After a paste the copied label stays the target but is no longer the selected one: it is
    // not cut.
    pressLabel(number);
    key(Qt::Key_C);
    key(Qt::Key_V);
    ASSERT_EQ(window->label_vector.size(), 4u);
    key(Qt::Key_X);
    EXPECT_EQ(window->label_vector.size(), 4u);

    // Cutting the only label hides the panel and leaves the Edit commands no target; Ctrl+V puts
    // the label back all the same and shows the panel again.
    ui->Guardar1->setEnabled(false);
    ASSERT_TRUE(window->closeProject());
    MyLabel* only = placeLabel(*window, ltVariableImage, QPoint(50, 50));
    ASSERT_NE(only, nullptr);
    pressLabel(only);
    key(Qt::Key_X);
    EXPECT_TRUE(window->label_vector.empty());
    EXPECT_EQ(window->selectedLabel, nullptr);
    EXPECT_EQ(window->focusedControl, nullptr);
    EXPECT_FALSE(ui->GroupBox4->isVisible());
    key(Qt::Key_V);
    ASSERT_EQ(window->label_vector.size(), 1u);
    EXPECT_EQ(window->label_vector[0]->pos(), QPoint(60, 60));
    EXPECT_EQ(window->selectedLabel, window->label_vector[0]);
    EXPECT_TRUE(ui->GroupBox4->isVisible());

    // And Paste from the Edit menu, opened with the mouse.
    pressLabel(window->label_vector[0]);
    key(Qt::Key_X);
    ASSERT_TRUE(window->label_vector.empty());
    ASSERT_EQ(window->focusedControl, nullptr);
    QMenuBar* bar = ui->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(ui->Edicin1->menuAction()).center());
    ASSERT_TRUE(ui->Edicin1->isVisible());
    QTest::mouseClick(ui->Edicin1, Qt::LeftButton, {},
                      ui->Edicin1->actionGeometry(ui->Pegar1).center());
    ASSERT_EQ(window->label_vector.size(), 1u);
    EXPECT_EQ(window->label_vector[0]->pos(), QPoint(70, 70));
    EXPECT_EQ(window->label_vector[0]->type, ltVariableImage);
    EXPECT_TRUE(ui->GroupBox4->isVisible());
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(LabelClipboard, DeleteSelectsTheLastLabel) {
    MyLabel* a = placeLabel(*window, ltSequential, QPoint(100, 100));
    MyLabel* b = placeLabel(*window, ltVariableImage, QPoint(300, 100));
    MyLabel* c = placeLabel(*window, ltVariableText, QPoint(100, 400));
    MyLabel* d = placeLabel(*window, ltSequential, QPoint(100, 600));
    ASSERT_TRUE(a && b && c && d);

    // The middle one, by the key: the others keep their order, the last one is selected (not a
    // neighbour).
    pressLabel(b);
    key(Qt::Key_Delete);
    EXPECT_EQ(window->label_vector, (std::vector<MyLabel*>{a, c, d}));
    EXPECT_EQ(window->selectedLabel, d);
    EXPECT_EQ(window->focusedControl, d);
    EXPECT_FALSE(window->resizeHandles->isShown());
    EXPECT_FALSE(d->isTransparent());

    // The panel's delete button.
    pressLabel(a);
    ui->Guardar1->setEnabled(false);
    QTest::mouseClick(ui->Button2, Qt::LeftButton);
    EXPECT_EQ(window->label_vector, (std::vector<MyLabel*>{c, d}));
    EXPECT_EQ(window->selectedLabel, d);
    EXPECT_TRUE(window->isModified());

    // The label's own pop-up: the label goes once the menu has returned.
    pressLabel(c, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), c->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(c, &menu);
    ASSERT_TRUE(ui->LabelPopupMenu->isVisible());
    const QPointer<MyLabel> popped(c);
    QTest::mouseClick(ui->LabelPopupMenu, Qt::LeftButton, {},
                      ui->LabelPopupMenu->actionGeometry(ui->LabelEliminar).center());
    EXPECT_FALSE(popped.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return popped.isNull(); }, 2000));
    EXPECT_EQ(window->label_vector, std::vector<MyLabel*>{d});

    // The last label: the panel hides, nothing is selected, the Edit commands have no target.
    pressLabel(d);
    ui->Eliminar1->trigger();
    EXPECT_TRUE(window->label_vector.empty());
    EXPECT_EQ(window->selectedLabel, nullptr);
    EXPECT_EQ(window->focusedControl, nullptr);
    EXPECT_FALSE(ui->GroupBox4->isVisible());
    ui->Eliminar1->trigger();
    ui->Eliminar_etiqueta->trigger();
    EXPECT_TRUE(uncaught.empty());
}

// With a property box focused, the Edit commands work on its text and commit it to the label at
// once; the label clipboard is left alone.
TEST_F(LabelClipboard, PasteInAPropertyBoxCommitsTheText) {
    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    pressLabel(number);
    key(Qt::Key_C);
    ASSERT_NE(window->clipboardLabel, nullptr);

    QApplication::clipboard()->setText(QStringLiteral("Lote "));
    ui->Edit7->setFocus();
    ASSERT_EQ(window->focusedControl, ui->Edit7);
    ui->Guardar1->setEnabled(false);
    key(Qt::Key_V);
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("Lote "));
    EXPECT_EQ(number->textoPrevio, QStringLiteral("Lote "));
    EXPECT_EQ(number->shownText(), QStringLiteral("Lote 0000"));
    EXPECT_EQ(window->label_vector.size(), 1u);
    EXPECT_TRUE(window->isModified());

    // Delete from the Edit menu deletes the selected text of the box, not the label.
    ui->Edit7->setSelection(0, 2);
    ui->Eliminar1->trigger();
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("te "));
    EXPECT_EQ(number->textoPrevio, QStringLiteral("te "));
    EXPECT_EQ(window->label_vector.size(), 1u);

    // Cut: the text goes to the system clipboard and out of the label.
    ui->Edit7->selectAll();
    key(Qt::Key_X);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("te "));
    EXPECT_EQ(number->textoPrevio, QString());

    // Copy takes the box's selection, and the label clipboard keeps its label.
    const MyLabel* held = window->clipboardLabel;
    ui->Edit8->setFocus();
    QTest::keyClicks(ui->Edit8, QStringLiteral(" mm"));
    ui->Edit8->selectAll();
    key(Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" mm"));
    EXPECT_EQ(window->clipboardLabel, held);
    EXPECT_TRUE(uncaught.empty());
}

// A paste that a box refuses (a word in a box of digits or millimetres) says so with text 89 and
// changes nothing: not the box, not the label or the sheet count, not the document. An empty
// clipboard pastes nothing and says nothing.
TEST_F(LabelClipboard, APasteThatABoxRefusesChangesNothing) {
    MyLabel* picture = placeLabel(*window, ltVariableImage, QPoint(100, 100));
    ASSERT_NE(picture, nullptr);
    prompt.files.push_back(folder.filePath(QStringLiteral("refused.zbl")));
    ui->Guardar1->trigger();
    ASSERT_FALSE(window->isModified());
    const QSize size = picture->size();

    const auto paste = [this](QLineEdit* box, const QString& text) {
        QApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        prompt.messages.clear();
        key(Qt::Key_V);
    };
    paste(ui->Edit8, QStringLiteral("abc"));
    EXPECT_EQ(ui->Edit8->text(), QStringLiteral("30"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, langText(89));
    EXPECT_EQ(picture->size(), size);
    EXPECT_FALSE(window->isModified());

    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->Edit10->setFocus();
    QTest::keyClicks(ui->Edit10, QStringLiteral("12"));
    prompt.files.push_back(folder.filePath(QStringLiteral("refused.zbl")));
    ui->Guardar1->trigger();
    ASSERT_FALSE(window->isModified());
    paste(ui->Edit10, QStringLiteral("doce"));
    EXPECT_EQ(ui->Edit10->text(), QStringLiteral("12"));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, langText(89));
    EXPECT_EQ(window->n_pliegos, 12u);
    EXPECT_FALSE(window->isModified());

    QApplication::clipboard()->clear();
    ui->Edit10->deselect();
    prompt.messages.clear();
    key(Qt::Key_V);
    EXPECT_EQ(ui->Edit10->text(), QStringLiteral("12"));
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(uncaught.empty());
}

// A key the window's commands take from every edit box goes to the box when the command would not
// act from it.
TEST_F(LabelClipboard, TheBoxesKeepTheirOwnTextKeys) {
    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);

    // Copy and paste in the sheet count: its text twice.
    ui->Edit10->setFocus();
    QTest::keyClicks(ui->Edit10, QStringLiteral("12"));
    key(Qt::Key_A);
    key(Qt::Key_C);
    key(Qt::Key_End, Qt::NoModifier);
    key(Qt::Key_V);
    EXPECT_EQ(ui->Edit10->text(), QStringLiteral("1212"));
    EXPECT_EQ(window->n_pliegos, 1212u);
    EXPECT_EQ(number->nPliegos, 1212u);
    EXPECT_EQ(window->label_vector.size(), 1u);
    EXPECT_EQ(window->clipboardLabel, nullptr);
    // No label moves from this page: Ctrl+Left and Ctrl+Right move by words.
    key(Qt::Key_Left);
    EXPECT_EQ(ui->Edit10->cursorPosition(), 0);
    key(Qt::Key_Right);
    EXPECT_EQ(ui->Edit10->cursorPosition(), 4);
    EXPECT_EQ(number->pos(), QPoint(100, 100));

    // A box that is not the Edit commands' target: an alignment button took that role, but the
    // keyboard stayed in the prefix box.
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    pressLabel(number);
    key(Qt::Key_C);
    ASSERT_NE(window->clipboardLabel, nullptr);
    MyLabel* held = window->clipboardLabel;
    ui->Edit7->setFocus();
    QTest::keyClicks(ui->Edit7, QStringLiteral("Ab"));
    QTest::mouseClick(ui->AlignBtnCenter, Qt::LeftButton);
    ASSERT_EQ(window->focusedControl, ui->AlignBtnCenter);
    ASSERT_EQ(QApplication::focusWidget(), ui->Edit7);
    ui->Edit7->selectAll();
    key(Qt::Key_C);
    key(Qt::Key_End, Qt::NoModifier);
    key(Qt::Key_V);
    EXPECT_EQ(ui->Edit7->text(), QStringLiteral("AbAb"));
    EXPECT_EQ(window->clipboardLabel, held);
    EXPECT_EQ(window->label_vector.size(), 1u);
    EXPECT_TRUE(uncaught.empty());
}

TEST_F(LabelClipboard, TheSheetPopupPastesTheLabelClipboard) {
    rightClickSheet(QPoint(400, 400));
    ASSERT_TRUE(ui->PanelPopupMenu->isVisible());
    EXPECT_FALSE(ui->Pegar2->isEnabled());
    EXPECT_TRUE(ui->EliminarImagendeFondo1->isEnabled());
    ui->PanelPopupMenu->hide();

    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    pressLabel(number);
    key(Qt::Key_C);
    // Over the background picture too.
    ui->Image1->setGeometry(0, 0, 500, 500);
    ui->Image1->show();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(300, 300),
                           ui->Image1->mapToGlobal(QPoint(300, 300)));
    QApplication::sendEvent(ui->Image1, &menu);
    ASSERT_TRUE(ui->PanelPopupMenu->isVisible());
    EXPECT_TRUE(ui->Pegar2->isEnabled());

    // Paste Label pastes the label even while a property box is the Edit commands' target; the
    // box's pending text reaches the label it was typed for first.
    ui->Edit3->setFocus();
    ui->Edit3->selectAll();
    QTest::keyClicks(ui->Edit3, QStringLiteral("7"));
    QApplication::clipboard()->setText(QStringLiteral("999"));
    QTest::mouseClick(ui->PanelPopupMenu, Qt::LeftButton, {},
                      ui->PanelPopupMenu->actionGeometry(ui->Pegar2).center());
    ASSERT_EQ(window->label_vector.size(), 2u);
    EXPECT_EQ(window->label_vector[1]->pos(), QPoint(110, 110));
    EXPECT_EQ(number->desde, 7);
    EXPECT_EQ(window->label_vector[1]->desde, 0);
    EXPECT_EQ(ui->Edit3->text(), QStringLiteral("0"));

    // A new document empties the clipboard.
    ui->Guardar1->setEnabled(false);
    ui->Nuevo1->trigger();
    EXPECT_EQ(window->clipboardLabel, nullptr);
    rightClickSheet(QPoint(400, 400));
    EXPECT_FALSE(ui->Pegar2->isEnabled());
    ui->PanelPopupMenu->hide();
    EXPECT_TRUE(uncaught.empty());
}

// A document holds as many labels as a project file may: placing or pasting one more says so and
// makes none, which would be saved into a file that can never be opened again.
TEST_F(LabelClipboard, NoLabelIsPlacedOrPastedPastTheMostAProjectHolds) {
    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    pressLabel(number);
    key(Qt::Key_C);
    ASSERT_NE(window->clipboardLabel, nullptr);
    while (window->label_vector.size() < size_t(maxProjectLabels))
        window->label_vector.push_back(new MyLabel(0, nullptr, ltSequential, true));
    const std::vector<MyLabel*> full = window->label_vector;

    QStringList limits;
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        uiSpanish = spanish;
        const QString limit = labelLimitText();
        limits << limit;
        EXPECT_TRUE(limit.contains(QStringLiteral("10000"))) << limit.toStdString();
        prompt.messages.clear();
        ui->Guardar1->setEnabled(false);

        // Placing ends as after a placement, with the message instead of a label.
        EXPECT_EQ(placeLabel(*window, ltVariableQR, QPoint(300, 300)), nullptr);
        EXPECT_TRUE(window->label_vector == full);
        EXPECT_FALSE(window->placingLabel);
        EXPECT_TRUE(ui->BCancelar->isHidden());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, limit);

        // Paste, from the Edit menu's key and from the sheet's pop-up.
        pressLabel(number);
        key(Qt::Key_V);
        ui->Pegar2->trigger();
        EXPECT_TRUE(window->label_vector == full);
        ASSERT_EQ(prompt.messages.size(), 3u);
        EXPECT_EQ(prompt.messages[1].text, limit);
        EXPECT_EQ(prompt.messages[2].text, limit);
        EXPECT_EQ(window->clipboardLabel->pos(), QPoint(100, 100));
    }
    EXPECT_NE(limits[0], limits[1]);

    // With one label fewer, the paste is made.
    pressLabel(number);
    key(Qt::Key_X);
    ASSERT_EQ(window->label_vector.size(), size_t(maxProjectLabels) - 1);
    key(Qt::Key_V);
    EXPECT_EQ(window->label_vector.size(), size_t(maxProjectLabels));
    EXPECT_TRUE(uncaught.empty());
}

// While a run prints the labels, no key, menu or pop-up cuts, copies, pastes or deletes one (a
// copy would hold the value of the sheet being printed).
TEST_F(LabelClipboard, NothingIsCutPastedOrDeletedDuringAPrintRun) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    MyLabel* number = placeLabel(*window, ltSequential, QPoint(100, 100));
    ASSERT_NE(number, nullptr);
    pressLabel(number);
    key(Qt::Key_C);
    ui->Edit10->setText(QStringLiteral("1"));
    window->focusedControl = number;
    prompt.files.push_back(folder.filePath(QStringLiteral("run.pdf")));

    bool ran = false;
    QTimer::singleShot(0, window.get(), [&] {
        ran = true;
        ASSERT_TRUE(printRunActive());
        window->selectedLabel = number;
        MyLabel* const held = window->clipboardLabel;
        for (const Qt::Key k : {Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_Delete})
            QTest::keyClick(window.get(), k, Qt::ControlModifier);
        ui->LabelCopy->trigger();
        EXPECT_EQ(window->clipboardLabel, held);
        rightClickSheet(QPoint(400, 400));
        EXPECT_FALSE(ui->Pegar2->isEnabled());
        ui->Pegar2->trigger();
        ui->PanelPopupMenu->hide();
        ui->Eliminar_etiqueta->trigger();
        EXPECT_EQ(window->label_vector, std::vector<MyLabel*>{number});
    });
    window->printSheets(1, 1, 1, true);
    ASSERT_TRUE(ran);
    EXPECT_EQ(window->label_vector, std::vector<MyLabel*>{number});
    // Afterwards they work again.
    window->focusedControl = number;
    ui->Pegar1->trigger();
    EXPECT_EQ(window->label_vector.size(), 2u);
    EXPECT_TRUE(uncaught.empty());
}

} // namespace
