/*
 * Tests for editing a label's list of variable items. The main window TFZembrolat holds labels
 * whose text, image or QR items are edited in the modal TFDatoVariable dialog. The fixture swaps
 * in a fixed screen and a modal runner, so opening the editor runs the test's `script` lambda
 * instead of an event loop. The runner also counts each opening and samples the ruler timer. Each
 * test selects a label with selectLabel, sets `script` (often through okAfter), opens the editor
 * by button, double click or a handler call, then checks the label's data, the three list boxes,
 * failure marks, prompts and the modified flag. Painting is checked by scanning grabbed viewport
 * images for red or non-background pixels.
 */
#include "editor/TFDatoVariable.h"
#include "editor/TFZembrolat.h"
#include "editor/listgrid.h"

#include "platform/screen.h"
#include "sheet/itemlist.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"
#include "tests/windowtest.h"

#include "ui_TFDatoVariable.h"
#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Whether a picture of a widget holds pure-ish red (a failed item's text) inside rect.
bool hasRed(const QImage& shot, const QRect& rect) {
    // Clipping to the picture keeps a row rectangle that reaches past the grabbed viewport from
    // reading outside it; an empty intersection skips both loops and gives false.
    const QRect r = rect & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Only strongly red pixels count: (200, 50, 50) matches, but (200, 120, 50) does not
            // because green is 110 or more, so dark text and light anti-aliasing are ignored.
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return true;
        }
    return false;
}

// Whether anything but the list's own background shows inside rect.
bool hasInk(const QImage& shot, const QRect& rect, QColor background) {
    // Colours are compared exactly, so any anti-aliased, selection or icon pixel that differs from
    // the base colour counts as ink.
    const QRect r = rect & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.pixelColor(x, y) != background) return true;
    return false;
}

QImage listShot(ItemListBox* list) {
    // A fixed size puts the rows in a known area, and laying out before grabbing makes a hidden
    // list paint its rows; only the viewport is grabbed, so pixel coordinates match visualRect.
    list->resize(300, 200);
    list->doItemsLayout();
    return list->viewport()->grab().toImage();
}

QRect rowRect(ItemListBox* list, int row) {
    // Laying out first keeps visualRect from being empty for a list that has not laid out yet; the
    // rectangle is in viewport coordinates, the same space listShot and the mouse events sent to
    // viewport() use.
    list->doItemsLayout();
    return list->visualRect(list->itemModel()->index(row));
}

// The editor shown and in front, as the user has it.
void showInFront(TFDatoVariable& editor) {
    editor.show();
    editor.activateWindow();
    // Cell editing, key and context-menu events need the editor active, so the test stops here if
    // it never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
}

// The text of the first page of a PDF file, its words joined by single blanks.
QString firstPageText(const QString& pdf) {
    // Only page 1 is converted and written to standard output; simplified() joins lines and runs
    // of blanks, so the text compares against one-line strings such as "<LINEA1 LINEA2>".
    const ToolResult text =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    return text.ok ? QString::fromUtf8(text.out).simplified() : QStringLiteral("<no text>");
}

// The main window on a one-pixel-per-millimetre screen, no print queues, dialogs answered by the
// prompter, and the list editor run by a script instead of a user.
class VariableLists : public ::testing::Test {
protected:
    VariableLists() {
        // The screen override and the modal runner are installed before any test code runs, and
        // the destructor removes both so they do not leak into the next test.
        setScreenGeometryOverride([] { return ScreenGeometry{1000, 1000}; });
        uiSpanish = false;
        cancelPrinting = false;
        // Dialogs other than the list editor are rejected without running; for the editor the
        // script decides the outcome, because the value returned is whatever result BtnOKClick or
        // reject left on it.
        setModalRunner([this](QDialog& dialog) {
            auto* editor = dynamic_cast<TFDatoVariable*>(&dialog);
            if (!editor) return int(QDialog::Rejected);
            ++opened;
            // Sampled while the editor is open, so tests can check that the window stops the ruler
            // timer for the editor's lifetime; it starts as true, so a check for false also fails
            // if the editor never opened.
            rulerTimerWasActive = window.TimerReglas->isActive();
            if (script) script(*editor);
            return editor->result();
        });
    }
    ~VariableLists() override {
        setModalRunner({});
        setScreenGeometryOverride({});
        // Reset because one test sets this global to true, and later tests expect the lists to
        // paint.
        cancelPrinting = false;
    }
    // image() writes into this folder, so every test needs it to exist.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A label of the window, selected, with its list shown as the property panel shows it.
    MyLabel* selectLabel(LabelType kind, const QStringList& items) {
        // The prefix "<" and suffix ">" make shownText wrap the item, so item "a" shows as "<a>".
        // All three list boxes are filled whatever the kind, and calling this again appends a
        // second label and moves the selection to it.
        auto* label = new MyLabel(1, nullptr, kind, true);
        label->vData = items;
        label->textoPrevio = QStringLiteral("<");
        label->textoSig = QStringLiteral(">");
        window.label_vector.push_back(label);
        window.selectedLabel = label;
        fillTextListBox(window.ui->ListBox1, label);
        fillImageQrListBox(window.ui->ListBox2, label);
        fillImageQrListBox(window.ui->ListBox3, label);
        return label;
    }

    QString image(const QString& name, QSize size = QSize(40, 20)) {
        // A solid picture of a known size lets tests tell two files apart by bitmap size. Saving
        // again under the same name overwrites the file, which one test uses to prove a click
        // reloads from disk.
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // OK after change, as a user would press it.
    void okAfter(std::function<void(TFDatoVariable&)> change) {
        // The change is copied into the script; an empty change means OK is pressed with the list
        // untouched.
        script = [change](TFDatoVariable& editor) {
            if (change) change(editor);
            editor.BtnOKClick();
        };
    }

    // Declared before window, so these replacements already exist when the window is built;
    // members are destroyed in reverse order, so the window goes before the temporary folder is
    // removed.
    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    QTemporaryDir folder;
    TFZembrolat window;
    // Stays set after it runs, so a second editor opening in the same test replays it.
    std::function<void(TFDatoVariable&)> script;
    int opened = 0;
    bool rulerTimerWasActive = true;
};

} // namespace

TEST_F(VariableLists, EditWithoutASelectedLabelSaysSo) {
    // With no label selected the button must only report an error: no editor opens and nothing
    // takes focus.
    window.ui->SpeedButton6->click();
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text, langText(99));
    EXPECT_EQ(prompt.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(window.focusedControl.isNull());
}

TEST_F(VariableLists, CancelLeavesTheListTheLabelAndItsErrorsAlone) {
    const QString good = image("good.png");
    MyLabel* label = selectLabel(ltVariableImage, {good, "/nowhere/x.png"});
    label->failedItems = {1};
    const QImage before = label->picture();
    script = [](TFDatoVariable& editor) {
        // Emptying the grid and recording a path problem before rejecting checks that nothing from
        // a cancelled editor reaches the label or its error map.
        editor.selectAll();
        editor.deleteSelectedRows();
        editor.pathProblems().insert("/nowhere/y.png", "problem");
        editor.reject();
    };
    window.ui->SpeedButton6->click();
    EXPECT_EQ(opened, 1);
    // The timer was stopped while the editor ran and is running again afterwards.
    EXPECT_FALSE(rulerTimerWasActive);
    EXPECT_TRUE(window.TimerReglas->isActive());
    EXPECT_EQ(window.ui->ListBox2->items(), (QStringList{good, "/nowhere/x.png"}));
    EXPECT_EQ(label->vData, (QStringList{good, "/nowhere/x.png"}));
    EXPECT_EQ(label->failedItems, std::vector<uint32_t>{1});
    EXPECT_TRUE(label->itemErrors.empty());
    EXPECT_EQ(label->picture(), before);
    EXPECT_EQ(window.focusedControl, window.ui->SpeedButton5);
    EXPECT_FALSE(window.isModified());

    // OK with the list as it was changes nothing either.
    okAfter({});
    // The second button opens the same editor; pressing OK on an unchanged list must not mark the
    // document modified.
    window.SpeedButton5Click();
    EXPECT_FALSE(window.isModified());
}

TEST_F(VariableLists, AnEmptyListShowsVoidOrThePlaceholder) {
    MyLabel* text = selectLabel(ltVariableText, {"a", "b"});
    okAfter([](TFDatoVariable& editor) {
        editor.selectAll();
        editor.clearSelectedCells();
    });
    window.SpeedButton5Click();
    EXPECT_EQ(window.ui->ListBox1->count(), 0);
    EXPECT_TRUE(text->vData.isEmpty());
    // An empty text list shows the wrapped placeholder "{void}" between the prefix and suffix.
    EXPECT_EQ(text->shownText(), QStringLiteral("<{void}>"));

    MyLabel* qr = selectLabel(ltVariableQR, {"payload"});
    qr->imagenEnBlanco = false;
    // The script from okAfter above is still set, so the QR label's list is cleared the same way
    // and the label falls back to its blank image.
    window.SpeedButton5Click();
    EXPECT_EQ(window.ui->ListBox3->count(), 0);
    EXPECT_TRUE(qr->vData.isEmpty());
    EXPECT_TRUE(qr->imagenEnBlanco);
}

TEST_F(VariableLists, BlankRowsBetweenItemsAreEmptyItemsAndTheFirstItemIsShown) {
    MyLabel* text = selectLabel(ltVariableText, {"old"});
    okAfter([](TFDatoVariable& editor) {
        ItemGridModel* model = editor.gridModel();
        model->setData(model->index(0, 0), "a");
        // Only rows 0 and 3 get text, so rows 1 and 2 must come back as empty items, giving four
        // items.
        model->setData(model->index(3, 0), "b");
    });
    // Focus is set first because the editor returns focus to the control that had it, ListBox1
    // here.
    window.ui->ListBox1->setFocus();
    window.ListBox1DblClick(window.ui->ListBox1);
    EXPECT_EQ(text->vData, (QStringList{"a", "", "", "b"}));
    EXPECT_EQ(window.ui->ListBox1->items(), text->vData);
    EXPECT_EQ(window.ui->ListBox1->currentRow(), 0);
    EXPECT_EQ(text->shownText(), QStringLiteral("<a>"));
    EXPECT_EQ(window.focusedControl, window.ui->ListBox1);
    // An edited list is a modified document.
    EXPECT_TRUE(window.isModified());

    // The list box and the label share the items.
    EXPECT_TRUE(text->vData.isSharedWith(window.ui->ListBox1->items()));
}

TEST_F(VariableLists, ItemsTheEditorFoundBadAreRedAndShowThePlaceholder) {
    const QString good = image("good.png");
    const QString missing = folder.filePath("missing.png");
    MyLabel* label = selectLabel(ltVariableImage, {good, good, missing});
    okAfter([](TFDatoVariable& editor) {
        // OK waits until the editor's background path checks finish, so the missing file's result
        // is in before the list is accepted.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.pathChecks()->idle(); }));
    });
    window.SpeedButton5Click();
    EXPECT_EQ(label->failedItems, std::vector<uint32_t>{2});
    // Errors are keyed by path, while failures are kept as row indexes: only row 2 is missing.
    EXPECT_EQ(label->itemErrors.at(missing), langText(90));
    EXPECT_FALSE(label->imagenEnBlanco); // item 0 is shown
    EXPECT_EQ(label->bitmap.size(), QSize(40, 20));

    ItemListBox* list = window.ui->ListBox2;
    EXPECT_TRUE(list->isFailed(2));
    // Row 0 is made current so rows 1 and 2 are drawn without selection highlight when checked for
    // red.
    list->setCurrentRow(0);
    const QImage shot = listShot(list);
    EXPECT_TRUE(hasRed(shot, rowRect(list, 2)));
    EXPECT_FALSE(hasRed(shot, rowRect(list, 1)));

    // Clicking it shows the placeholder and the path, without loading.
    list->setCurrentRow(2);
    window.ListBox2Click();
    EXPECT_TRUE(label->imagenEnBlanco);
    EXPECT_TRUE(label->bitmap.isNull());
    EXPECT_EQ(window.ui->StatusBar1->currentMessage(), missing);
}

TEST_F(VariableLists, AMissingFirstItemShowsThePlaceholderAtOnceWithoutAMessage) {
    const QString missing = folder.filePath("missing.png");
    MyLabel* label = selectLabel(ltVariableImage, {"x"});
    okAfter([missing](TFDatoVariable& editor) {
        // No wait for the path checks here: a missing first item is still marked failed when OK is
        // pressed, with no message or question.
        editor.gridModel()->setData(editor.gridModel()->index(0, 0), missing);
    });
    window.SpeedButton5Click();
    EXPECT_TRUE(label->imagenEnBlanco);
    EXPECT_EQ(label->failedItems, std::vector<uint32_t>{0});
    EXPECT_TRUE(window.ui->ListBox2->isFailed(0));
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(VariableLists, ACorruptFirstItemShowsTheBrokenPictureUntilClicked) {
    const QString corrupt = folder.filePath("corrupt.jpg");
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists but cannot be decoded as a picture, unlike a missing path.
        file.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    }
    MyLabel* label = selectLabel(ltVariableImage, {corrupt});
    okAfter({});
    window.SpeedButton5Click();
    // At OK the label shows the broken-picture resource, but the item is not yet recorded as
    // failed.
    EXPECT_EQ(label->bitmap, QImage(QStringLiteral(":/BrokenImage.bmp")));
    EXPECT_TRUE(label->failedItems.empty());
    ItemListBox* list = window.ui->ListBox2;
    EXPECT_FALSE(list->isFailed(0));
    EXPECT_TRUE(prompt.messages.empty());

    // A click records it: red from then on, unless it is the chosen item.
    window.ListBox2Click();
    EXPECT_EQ(label->failedItems, std::vector<uint32_t>{0});
    EXPECT_FALSE(label->itemErrors.at(corrupt).isEmpty());
    EXPECT_TRUE(list->isFailed(0));
    // While the failed row is current it is drawn without red; clearing the current row makes the
    // red show.
    EXPECT_FALSE(hasRed(listShot(list), rowRect(list, 0)));
    list->setCurrentRow(-1);
    EXPECT_TRUE(hasRed(listShot(list), rowRect(list, 0)));
}

TEST_F(VariableLists, ADoubleClickOnAListOrALabelOpensTheEditorOnce) {
    MyLabel* label = selectLabel(ltVariableText, {"a", "b"});
    window.show();
    window.ui->PageControl1->setCurrentWidget(window.ui->TabSheet3);
    window.ui->PageControl2->setTabVisible(window.ui->PageControl2->indexOf(window.ui->TabSheet5),
                                           true);
    // These pages hold ListBox1; they must be visible and exposed so real mouse events reach it.
    window.ui->PageControl2->setCurrentWidget(window.ui->TabSheet5);
    ItemListBox* list = window.ui->ListBox1;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint item = rowRect(list, 1).center();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
    // Each double click must open the editor exactly once, so the count rises by one per click on
    // the list and on the label.
    EXPECT_EQ(opened, 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
    EXPECT_EQ(opened, 2);
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, 3);
}

TEST_F(VariableLists, ItemsOf36CharactersOrMoreAreTheListsHint) {
    const QString short35(35, 'x');
    // 35 plus the three characters of "<b>" gives 38 characters; the hint must hold the item as
    // written, markup characters included.
    const QString long36 = QString(35, 'y') + "<b>";
    selectLabel(ltVariableText, {short35, long36});
    ItemListBox* list = window.ui->ListBox1;
    list->resize(200, 200);
    window.ListBox1MouseMove(list, rowRect(list, 1).center());
    EXPECT_EQ(shownToolTip(*list), long36);
    EXPECT_EQ(list->statusTip(), long36);
    window.ListBox1MouseMove(list, rowRect(list, 0).center());
    // Moving onto a short row clears the hint.
    EXPECT_TRUE(list->toolTip().isEmpty());
    window.ListBox1MouseMove(list, rowRect(list, 1).center());
    // (5, 190) lies below both rows, so the hint is cleared over empty space too.
    window.ListBox1MouseMove(list, QPoint(5, 190));
    EXPECT_TRUE(list->toolTip().isEmpty());
}

TEST_F(VariableLists, AClickPreviewsTheItemAgainEvenWhenAlreadyChosen) {
    const QString photo = image("photo.png", QSize(40, 20));
    MyLabel* label = selectLabel(ltVariableImage, {photo});
    ItemListBox* list = window.ui->ListBox2;
    list->resize(300, 200);
    list->show();
    const QPoint item = rowRect(list, 0).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    EXPECT_EQ(label->bitmap.size(), QSize(40, 20));
    EXPECT_EQ(window.ui->StatusBar1->currentMessage(), photo);
    // The file is overwritten with a new size while the row stays current; the second click on the
    // same row must reload it and show the new size.
    image("photo.png", QSize(30, 30));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    EXPECT_EQ(label->bitmap.size(), QSize(30, 30));
    list->hide();

    // The text list shows the chosen item on the label; the keyboard chooses too.
    MyLabel* text = selectLabel(ltVariableText, {"one", "two"});
    window.ui->ListBox1->setCurrentRow(0);
    window.ui->ListBox1->setFocus();
    QTest::keyClick(window.ui->ListBox1, Qt::Key_Down);
    EXPECT_EQ(text->shownText(), QStringLiteral("<two>"));
    // For text labels the chosen item reaches shownText, while currentItem stays empty.
    EXPECT_TRUE(text->currentItem.isEmpty());
}

TEST_F(VariableLists, ImageAndQrListsDrawNothingWhileAPrintRunIsCancelled) {
    selectLabel(ltVariableQR, {"one", "two"});
    const QColor base = window.ui->ListBox3->palette().color(QPalette::Base);
    EXPECT_TRUE(hasInk(listShot(window.ui->ListBox3), rowRect(window.ui->ListBox3, 0), base));
    // While this global is set the image and QR lists paint no rows; the text list below still
    // paints.
    cancelPrinting = true;
    EXPECT_FALSE(hasInk(listShot(window.ui->ListBox3), rowRect(window.ui->ListBox3, 0), base));
    EXPECT_TRUE(hasInk(listShot(window.ui->ListBox1), rowRect(window.ui->ListBox1, 0), base));
}

TEST_F(VariableLists, QrItemsArePreviewedAndAnEmptyOneShowsThePlaceholder) {
    // Row 0 is empty and row 1 holds the payload; starting with a non-blank label shows that
    // choosing the empty row turns it blank.
    MyLabel* label = selectLabel(ltVariableQR, {"", "https://example.org/q"});
    label->imagenEnBlanco = false;
    window.ui->ListBox3->setCurrentRow(1);
    window.ListBox3Click();
    EXPECT_EQ(label->currentItem, QStringLiteral("https://example.org/q"));
    EXPECT_FALSE(label->imagenEnBlanco);
    // Decoding the rendered bitmap returns the payload, so the preview is a real code for the
    // chosen item.
    EXPECT_EQ(zbarDecode(label->bitmap), QByteArray("https://example.org/q"));
    window.ui->ListBox3->setCurrentRow(0);
    window.ListBox3Click();
    EXPECT_TRUE(label->currentItem.isEmpty());
    EXPECT_TRUE(label->imagenEnBlanco);
}

TEST_F(VariableLists, TheCellEditorHandsTheEditorsKeysToItsCommands) {
    selectLabel(ltVariableText, {"a", "b", "c"});
    script = [](TFDatoVariable& editor) {
        editor.show();
        QApplication::setActiveWindow(&editor);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        ItemGridView* grid = editor.ui->gridImageList;
        grid->setCurrentIndex(editor.gridModel()->index(1, 0));
        grid->setFocus();
        // F2 opens the cell editor on row 1, and Ctrl+V then goes to that cell editor, which holds
        // focus.
        QTest::keyClick(grid, Qt::Key_F2);
        ASSERT_TRUE(grid->isEditing());
        QGuiApplication::clipboard()->setText("p\r\nq");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        // The two pasted lines, split at CR LF, replace rows 1 and 2 ("b" and "c") instead of
        // landing in one cell.
        EXPECT_EQ(editor.getListFromGrid(), (QStringList{"a", "p", "q"}));
        editor.BtnOKClick();
    };
    window.SpeedButton5Click();
    EXPECT_EQ(window.selectedLabel->vData, (QStringList{"a", "p", "q"}));
}

TEST_F(VariableLists, ADocumentClosedUnderTheEditorIsLeftAlone) {
    selectLabel(ltVariableImage, {image("a.png")});
    okAfter([this](TFDatoVariable&) {
        // A deferred open runs from the editor's message loop and closes the document.
        window.closeProject();
    });
    window.SpeedButton5Click();
    EXPECT_TRUE(window.label_vector.empty());
    EXPECT_EQ(window.ui->ListBox2->count(), 0);
    EXPECT_TRUE(prompt.messages.empty());
}

// A message box lets deferred actions run: one that closes the document leaves the label that
// failed to load alone once the box has gone.
TEST_F(VariableLists, ADocumentClosedUnderAnErrorBoxIsLeftAlone) {
    struct ClosingPrompter : ScriptedPrompter {
        explicit ClosingPrompter(TFZembrolat& window) : window(window) {}
        // The project is closed before the prompt is recorded, so the window must cope with its
        // label vanishing while a box is up.
        void message(QWidget* owner, const QString& text, const QString& caption) override {
            window.closeProject();
            ScriptedPrompter::message(owner, text, caption);
        }
        int ask(QWidget* owner, const QString& text, const QString& caption, Icon icon,
                Buttons buttons) override {
            window.closeProject();
            return ScriptedPrompter::ask(owner, text, caption, icon, buttons);
        }
        TFZembrolat& window;
    };
    const QString unreadableTiff = folder.filePath("broken.tif");
    {
        QFile file(unreadableTiff);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given explicitly because the literal contains a NUL byte, which would
        // otherwise end the write early.
        file.write("II*\0 not really a TIFF", 22);
    }
    const struct {
        const char* name;
        QString item;
        bool throughEditor;
    } rows[] = {
        {"the list editor's first item", unreadableTiff, true},
        {"a click on the item list", folder.filePath("picture.xyz"), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window.ui->Guardar1->setEnabled(false);
        // QPointer becomes null when the label is deleted, which shows the close really destroyed
        // it.
        QPointer<MyLabel> label = selectLabel(ltVariableImage, {row.item});
        ClosingPrompter closing(window);
        if (row.throughEditor) {
            okAfter({});
            window.SpeedButton5Click();
        } else {
            window.ui->ListBox2->setCurrentRow(0);
            window.ListBox2Click();
        }
        EXPECT_TRUE(label.isNull());
        EXPECT_TRUE(window.label_vector.empty());
        // Each row must raise exactly one message or question, counted on the closing prompter.
        EXPECT_EQ(closing.messages.size() + closing.questions.size(), 1u);
    }
}

TEST_F(VariableLists,
       ALineBreakPastedIntoACellIsTheBlankTheFileKeepsOnScreenInPrintAndAfterReopening) {
    MyLabel* label = selectLabel(ltVariableText, {"old"});
    script = [](TFDatoVariable& editor) {
        showInFront(editor);
        QLineEdit* cell = openCellEditor(editor, 0);
        ASSERT_NE(cell, nullptr);
        QGuiApplication::clipboard()->setText(QStringLiteral("LINEA1\nLINEA2"));
        // The line break in the pasted text must end up stored as a single blank, not as a second
        // row or a newline.
        chooseFromContextMenu(cell, QStringLiteral("Paste"));
        QTest::mouseClick(editor.ui->BtnOK, Qt::LeftButton);
    };
    window.SpeedButton5Click();
    const QString stored = QStringLiteral("LINEA1 LINEA2");
    const QString shown = QStringLiteral("<") + stored + QStringLiteral(">");
    EXPECT_EQ(label->vData, QStringList{stored});
    EXPECT_EQ(window.ui->ListBox1->items(), QStringList{stored});
    EXPECT_EQ(label->shownText(), shown);
    window.ui->Edit10->setText(QStringLiteral("1"));
    const QString before = folder.filePath(QStringLiteral("before.pdf"));
    window.printer.setPdfOutputPath(before);
    // Printing to PDF checks that the page shows the same wrapped text as the screen.
    window.printSheets(1, 1, 1, true);
    EXPECT_EQ(firstPageText(before), shown);

    const QString saved = folder.filePath(QStringLiteral("pasted.zbl"));
    prompt.files = {saved};
    // The saved file is reopened in a separate window, which must give the same item, shown text
    // and printed text.
    window.saveProjectAs();
    TFZembrolat again;
    again.openProject(saved);
    ASSERT_EQ(again.label_vector.size(), 1u);
    const MyLabel& reopened = *again.label_vector[0];
    EXPECT_EQ(reopened.vData, QStringList{stored});
    EXPECT_EQ(reopened.shownText(), shown);
    const QString after = folder.filePath(QStringLiteral("after.pdf"));
    again.printer.setPdfOutputPath(after);
    again.printSheets(1, 1, 1, true);
    EXPECT_EQ(firstPageText(after), shown);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(VariableLists, CtrlCInAnOpenCellCopiesWhatWasTyped) {
    selectLabel(ltVariableText, {"a", "b"});
    script = [](TFDatoVariable& editor) {
        showInFront(editor);
        QLineEdit* cell = openCellEditor(editor, 1);
        ASSERT_NE(cell, nullptr);
        QTest::keyClicks(cell, QStringLiteral("typed"));
        // Filling the clipboard first catches a Ctrl+C that does nothing; the copy must hold only
        // the typed text, not the row's old "b".
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(cell, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
        editor.reject();
    };
    window.SpeedButton5Click();
    EXPECT_EQ(opened, 1);
}

TEST_F(VariableLists, OkAfterFixingFailedImageItemsClearsTheirRedMarkAndShowsTheirPictures) {
    const QString first = image("first.png", QSize(40, 20));
    const QString second = image("second.png", QSize(30, 30));
    const QString gone0 = folder.filePath("gone0.png");
    const QString gone1 = folder.filePath("gone1.png");
    MyLabel* label = selectLabel(ltVariableImage, {gone0, gone1});
    // The failed state is set by hand and the list refilled, so both rows start red before the
    // editor opens.
    label->failedItems = {0, 1};
    label->itemErrors[gone0] = langText(90);
    label->itemErrors[gone1] = langText(90);
    ItemListBox* list = window.ui->ListBox2;
    fillImageQrListBox(list, label);
    list->setCurrentRow(-1);
    ASSERT_TRUE(hasRed(listShot(list), rowRect(list, 1)));

    script = [first, second](TFDatoVariable& editor) {
        showInFront(editor);
        for (const auto& [row, path] : {std::pair{0, first}, std::pair{1, second}}) {
            QLineEdit* cell = openCellEditor(editor, row);
            ASSERT_NE(cell, nullptr);
            QTest::keyClicks(cell, path);
            QTest::keyClick(cell, Qt::Key_Return);
            // Each row's edit must close before the next row's cell is opened.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.ui->gridImageList->isEditing(); }));
        }
        QTest::mouseClick(editor.ui->BtnOK, Qt::LeftButton);
    };
    window.SpeedButton5Click();
    EXPECT_EQ(label->vData, (QStringList{first, second}));
    // Accepting valid paths clears every failure mark and the red drawing.
    EXPECT_TRUE(label->failedItems.empty());
    EXPECT_FALSE(list->isFailed(0));
    EXPECT_FALSE(list->isFailed(1));
    list->setCurrentRow(-1);
    const QImage shot = listShot(list);
    EXPECT_FALSE(hasRed(shot, rowRect(list, 0)));
    EXPECT_FALSE(hasRed(shot, rowRect(list, 1)));
    // Item 0 on the label at once; item 1 when chosen in the list.
    EXPECT_FALSE(label->imagenEnBlanco);
    EXPECT_EQ(label->bitmap.size(), QSize(40, 20));
    list->setCurrentRow(1);
    // Only item 0 is loaded at OK; item 1's picture appears once it is chosen and clicked.
    window.ListBox2Click();
    EXPECT_FALSE(label->imagenEnBlanco);
    EXPECT_EQ(label->bitmap.size(), QSize(30, 30));
    EXPECT_TRUE(prompt.messages.empty());
}
