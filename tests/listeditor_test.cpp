/*
 * Tests the list editor dialog, which edits a label's items in a grid: row counts and texts for
 * each label kind, clipboard and row commands, wheel scrolling, fitted thumbnails, QR symbols that
 * scan, and the checks that paint bad image paths red. The fixture builds a MyLabel holding the
 * items, fills an ItemListBox from it and opens the dialog over both. The image tests first copy
 * fixture pictures into a temporary folder with outside tools, along with truncated files, a fifo,
 * a directory and symlinks. Path checks run on a worker pool and are started by painting, so tests
 * call grab() on the grid viewport to paint it. HeldPathChecks pins that pool to one blocked
 * worker, so that the answers come back together once it is released.
 */
#include "editor/TFDatoVariable.h"
#include "editor/listgrid.h"
#include "sheet/imagelist.h"
#include "sheet/itemlist.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"
#include "sheet/workers.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"
#include "tests/windowtest.h"

#include "ui_TFDatoVariable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets googletest print QString values in failure messages as quoted UTF-8 text rather than as a
// byte dump.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Resolves a picture under the test data's images folder; every file the image tests copy starts
// here.
QString imageFixture(const QString& name) {
    return testDataPath(QStringLiteral("images/") + name);
}

// Runs an outside tool that must succeed.
void run(const QString& program, const QStringList& args) {
    // The failure message carries the whole command line and the tool's error output, so a missing
    // tool or a bad fixture path shows up directly.
    const ToolResult result = runTool(program, args);
    ASSERT_TRUE(result.ok) << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                           << result.err.toStdString();
}

// What rowInk found in a cell: None means neither reddish nor dark pixels turned up inside it.
enum class Ink { None, Black, Red };

// Used only to name the expected ink in a failure message.
const char* inkName(Ink ink) {
    return ink == Ink::Red ? "red" : ink == Ink::Black ? "black" : "none";
}

// The colour a row's text is painted in (the grid is painted for it, which checks its path).
Ink rowInk(TFDatoVariable& dialog, int row) {
    // Grabbing the viewport makes the grid paint itself, which is also what queues the visible
    // paths for checking.
    ItemGridView* grid = dialog.ui->gridImageList;
    const QImage shot = grid->viewport()->grab().toImage();
    // Intersecting with the shot's rectangle clips a cell that is only partly scrolled into view,
    // so the pixel loop never reads outside the image.
    const QRect cell = grid->visualRect(dialog.gridModel()->index(row, 0)) & shot.rect();
    bool red = false;
    bool black = false;
    // The loops skip the cell's one-pixel border on each side, so grid lines are not counted as
    // black text.
    for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
        for (int x = cell.left() + 1; x < cell.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Thresholds: a pixel is red when R > 150 and G, B < 110, and dark when all three
            // channels are < 90; anti-aliased edges between the two fall into neither class.
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) red = true;
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) black = true;
        }
    }
    // Red wins over black, so a red row that also has a few dark pixels still reports Red.
    return red ? Ink::Red : black ? Ink::Black : Ink::None;
}

bool waitFor(const std::function<bool()>& done) {
    // qWaitFor keeps processing events while it polls, so answers that workers post to the event
    // queue get delivered. It gives up after 10 seconds and returns false.
    return QTest::qWaitFor(done, 10000);
}

// Holds the path checks' workers back: one worker, busy until release(), so that questions wait
// and are then answered in the order they were asked.
class HeldPathChecks {
public:
    // The pool's previous thread limit is saved before it is set to 1. The started task then
    // blocks on the semaphore and occupies the only thread, so every later path-check task queues
    // behind it in the order it was submitted.
    HeldPathChecks() : pool(workerPool(WorkerPool::PathChecks)), threads(pool->maxThreadCount()) {
        pool->setMaxThreadCount(1);
        pool->start([this] { hold.acquire(); });
    }
    // Releasing here as well means a test that never calls release() still unblocks the worker
    // before the pool's old limit is restored.
    ~HeldPathChecks() {
        release();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
    }
    // Lets the worker go and waits until every question has been answered (the answers wait in
    // the event queue).
    void release() {
        // The flag makes release() idempotent, so an explicit call followed by the destructor adds
        // only one permit.
        if (released) return;
        released = true;
        // One permit frees the blocking task. waitForDone then returns only after every queued
        // check has run; their results still sit unprocessed in the event queue.
        hold.release();
        pool->waitForDone();
    }

private:
    // The shared pool for path checks, which this class does not own; it only changes the pool's
    // thread limit and restores it afterwards.
    QThreadPool* pool;
    // The pool's thread limit before construction, put back by the destructor.
    int threads;
    QSemaphore hold;
    bool released = false;
};

// A label of a kind with its items in a list box, and the list editor over them.
class ListEditorTest : public testing::Test {
protected:
    // uiSpanish is global; resetting it makes every test start with English texts even if an
    // earlier one switched it.
    void SetUp() override { uiSpanish = false; }

    // Replaces the fixture's label and list box, fills the list box from the label, and builds the
    // dialog over both. With shown false nothing is painted, so no path checks start from painting
    // and only thumbnails or OK judge the paths.
    std::unique_ptr<TFDatoVariable> open(LabelType kind, const QStringList& items,
                                         bool shown = true) {
        label = std::make_unique<MyLabel>(1, nullptr, kind, true);
        label->vData = items;
        listBox = std::make_unique<ItemListBox>();
        fillImageQrListBox(listBox.get(), label.get());
        auto dialog = std::make_unique<TFDatoVariable>(nullptr, listBox.get(), label.get());
        if (shown) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        }
        return dialog;
    }

    // Makes row the current cell without scrolling to it.
    static void setCurrentRow(TFDatoVariable& dialog, int row) {
        ItemGridView* grid = dialog.ui->gridImageList;
        // Auto-scroll is turned off only around setCurrentIndex, so the viewport stays where it
        // was and rowInk can still read rows that are on screen.
        grid->setAutoScroll(false);
        grid->setCurrentIndex(dialog.gridModel()->index(row, 0));
        grid->setAutoScroll(true);
    }

    // Paints the grid, lets the workers answer, and paints it again.
    static void settleChecks(TFDatoVariable& dialog) {
        // The first paint queues the visible paths. Waiting for idle lets the answers arrive, and
        // the second paint redraws the rows in their new colours.
        dialog.ui->gridImageList->viewport()->grab();
        EXPECT_TRUE(waitFor([&] { return dialog.pathChecks()->idle(); }));
        dialog.ui->gridImageList->viewport()->grab();
    }

    static void chooseRow(TFDatoVariable& dialog, int row) {
        // setCurrentIndex on the row that is already current changes nothing, so the cell is
        // selected again through gridImageListSelectCell to reload its thumbnail. Either way the
        // helper then waits until no thumbnail load is pending.
        if (dialog.ui->gridImageList->currentIndex().row() == row)
            dialog.gridImageListSelectCell(row);
        else
            dialog.ui->gridImageList->setCurrentIndex(dialog.gridModel()->index(row, 0));
        EXPECT_TRUE(waitFor([&] { return !dialog.thumbnailPending(); }));
    }

    // Built for every test alongside the dialogs; tests do not touch it directly.
    FakeLabelHost host;
    ScriptedPrompter prompt;
    // Owned by the fixture, so it outlives every dialog a test body creates; those dialogs are
    // locals and are destroyed first.
    std::unique_ptr<MyLabel> label;
    std::unique_ptr<ItemListBox> listBox;
};

} // namespace

TEST(ListImageExtensions, NineExtensionsWithTheirDotAnyCase) {
    const struct {
        QString in;
        bool accepted;
        QString after;
    } cases[] = {
        {".TIFF", true, ".tiff"}, {".tiff", true, ".tiff"}, {".Png", true, ".png"},
        {".jpeg", true, ".jpeg"}, {".GIF", true, ".gif"},   {".emf", true, ".emf"},
        {".pdf", false, ".pdf"},  {".xps", false, ".xps"},  {".jpe", false, ".jpe"},
        {"png", false, "png"},    {"", false, ""},          {".P\u00D1G", false, ".p\u00D1g"},
    };
    // The extension is passed as a copy because isListImageExtension rewrites its argument even
    // when it rejects it.
    for (const auto& c : cases) {
        QString extension = c.in;
        EXPECT_EQ(isListImageExtension(extension), c.accepted) << c.in.toStdString();
        EXPECT_EQ(extension, c.after) << c.in.toStdString();
    }
    // Exactly nine extensions are accepted in total, more than the five this table shows being
    // accepted.
    EXPECT_EQ(listImageExtensions.size(), 9);
}

// Row headers count from 1: row index 83 is headed "84". getListFromGrid gives nothing for a grid
// of empty rows, so trailing empty rows are not items.
TEST_F(ListEditorTest, OpensWithTheItemsInNumberedRowsAndTheKindsTexts) {
    auto empty = open(ltVariableText, {});
    EXPECT_EQ(empty->gridModel()->rowCount(), 84);
    EXPECT_EQ(empty->gridModel()->headerData(83, Qt::Vertical).toString(), QStringLiteral("84"));
    EXPECT_EQ(empty->ui->LabelInfo->text(), langText(21));
    EXPECT_FALSE(empty->ui->BtnDir->isVisible());
    EXPECT_EQ(empty->ui->BtnOK->text(), langText(125));
    EXPECT_TRUE(empty->getListFromGrid().isEmpty());

    // With three QR items the grid has 19 rows, and only the three filled rows come back from
    // getListFromGrid.
    auto three = open(ltVariableQR, {"a", "b", "c"});
    EXPECT_EQ(three->gridModel()->rowCount(), 19);
    EXPECT_EQ(three->gridModel()->data(three->gridModel()->index(2, 0)).toString(), "c");
    EXPECT_EQ(three->gridModel()->headerData(18, Qt::Vertical).toString(), QStringLiteral("19"));
    EXPECT_EQ(three->ui->LabelInfo->text(), langText(23));
    EXPECT_EQ(three->getListFromGrid(), (QStringList{"a", "b", "c"}));

    // Only the image kind shows the folder button and enables ReadDirectory1 from Edit1Click. Its
    // info text spans two lines, with the label placed at y 4.
    auto images = open(ltVariableImage, {});
    EXPECT_TRUE(images->ui->BtnDir->isVisible());
    EXPECT_EQ(images->ui->LabelInfo->y(), 4);
    EXPECT_TRUE(images->ui->LabelInfo->text().contains('\n'));
    images->Edit1Click();
    EXPECT_TRUE(images->ui->ReadDirectory1->isEnabled());
    three->Edit1Click();
    EXPECT_FALSE(three->ui->ReadDirectory1->isEnabled());
}

TEST_F(ListEditorTest, SelectAllCopiesEveryRowAndStopsTypingUntilF2) {
    auto dialog = open(ltVariableText, {"a", "", "b"});
    // Selecting everything also turns typing off. The selection covers rows 0 to 18, all 19 rows
    // of a three-item list.
    dialog->ui->SelectAll1->trigger();
    EXPECT_FALSE(dialog->editingEnabled());
    EXPECT_EQ(dialog->selectionTop(), 0);
    EXPECT_EQ(dialog->selectionBottom(), 18);
    dialog->ui->Copy1->trigger();
    // Copy joins all 19 selected rows with CR LF, which gives 18 separators. "a\r\n\r\nb" already
    // holds 2, so 16 more are appended for the empty rows 3 to 18.
    QString expected = QStringLiteral("a\r\n\r\nb");
    for (int i = 0; i < 16; ++i)
        expected += QStringLiteral("\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    ItemGridView* grid = dialog->ui->gridImageList;
    grid->setFocus();
    // While typing is off, a printable key must neither open a cell editor nor change any cell.
    QTest::keyClick(grid, Qt::Key_Z);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "", "b"}));

    // F2 turns typing back on and opens the editor on the current cell, which then takes focus.
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_TRUE(dialog->editingEnabled());
    ASSERT_TRUE(grid->isEditing());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "zz");
    // OK takes what the open cell editor holds.
    EXPECT_EQ(dialog->getListFromGrid().first(), QStringLiteral("zz"));
}

// Pasting at row 4 writes one line per row downwards. The empty middle line becomes an empty row
// 5, row 3 stays empty, and the grid keeps its 19 rows.
TEST_F(ListEditorTest, PasteWritesLinesDownwardsAndGrowsAtTheEnd) {
    auto dialog = open(ltVariableText, {"a", "b", "c"});
    QClipboard* clipboard = QGuiApplication::clipboard();
    setCurrentRow(*dialog, 4);
    clipboard->setText(QStringLiteral("x\r\n\r\ny"));
    dialog->ui->Paste1->trigger();
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "b", "c", "", "x", "", "y"}));
    EXPECT_EQ(dialog->gridModel()->rowCount(), 19);

    // Pasting into the last row grows the grid from 19 to 21 rows. The list then ends with "last"
    // at index 18, and the selection stays on row 18.
    setCurrentRow(*dialog, 18);
    clipboard->setText(QStringLiteral("last"));
    dialog->pasteFromClipboard();
    EXPECT_EQ(dialog->gridModel()->rowCount(), 21);
    EXPECT_EQ(dialog->getListFromGrid().size(), 19);
    EXPECT_EQ(dialog->selectionTop(), 18);

    // A picture alone on the clipboard changes nothing.
    auto* picture = new QMimeData;
    // QClipboard::setMimeData takes ownership of the QMimeData, so the object allocated with new
    // is not deleted here.
    picture->setImageData(QImage(4, 4, QImage::Format_RGB32));
    clipboard->setMimeData(picture);
    const QStringList before = dialog->getListFromGrid();
    setCurrentRow(*dialog, 0);
    dialog->pasteFromClipboard();
    EXPECT_EQ(dialog->getListFromGrid(), before);
}

TEST_F(ListEditorTest, RowCommandsKeepTheSelectionWhereItWas) {
    auto dialog = open(ltVariableText, {"a", "b", "c"});
    // Inserting above row 1 adds an empty row there, takes the grid from 19 to 20 rows and
    // renumbers the headers. The selection stays on row 1, now the new empty row.
    setCurrentRow(*dialog, 1);
    dialog->ui->InsertRowAbove1->trigger();
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "", "b", "c"}));
    EXPECT_EQ(dialog->gridModel()->rowCount(), 20);
    EXPECT_EQ(dialog->selectionTop(), 1);
    EXPECT_EQ(dialog->gridModel()->headerData(19, Qt::Vertical).toString(), "20");

    // Deleting row 1 removes the inserted row again; inserting below then puts an empty row after
    // "b".
    dialog->ui->DeleteRow2->trigger();
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "b", "c"}));
    dialog->ui->InsertRowBelow2->trigger();
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "b", "", "c"}));

    // Cut copies the selected cell's text and empties the cell, but keeps the row, so the list
    // keeps four entries.
    dialog->ui->Cut1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"a", "", "", "c"}));

    // Deleting every row still leaves one empty row, so selection and current cell have a row to
    // sit on.
    dialog->selectAll();
    dialog->deleteSelectedRows();
    EXPECT_EQ(dialog->gridModel()->rowCount(), 1);
    EXPECT_TRUE(dialog->getListFromGrid().isEmpty());
    EXPECT_EQ(dialog->selectionTop(), 0);
    EXPECT_EQ(dialog->selectionBottom(), 0);
}

TEST_F(ListEditorTest, NoKeyClosesTheEditorButTheCloseBoxCancels) {
    auto dialog = open(ltVariableText, {"a"});
    // Each key is sent both to the dialog and to the Cancel button. None of them may close the
    // dialog, and result() stays 0.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(dialog.get(), key);
        QTest::keyClick(dialog->ui->BtnCancel, key);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), 0);
    }
    EXPECT_FALSE(dialog->ui->BtnOK->autoDefault() || dialog->ui->BtnOK->isDefault());
    // Only closing the window itself ends the dialog, and it ends as Rejected.
    dialog->close();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// 300 items ensure the scroll bar has room in both directions from each value the test reaches.
TEST_F(ListEditorTest, TheWheelScrollsTheGridByTheSystemsLinesAndNothingElse) {
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many << QString::number(i);
    auto dialog = open(ltVariableText, many);
    QScrollBar* bar = dialog->ui->gridImageList->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const auto wheel = [](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // Angle deltas are in eighths of a degree, so 120 is one notch of the wheel; a negative
        // delta scrolls down.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    };
    // One notch down moves the bar by the system's wheelScrollLines. Two notches add twice as much
    // (3x in total), and one notch up takes it back to 2x.
    EXPECT_TRUE(wheel(dialog->ui->gridImageList->viewport(), -120));
    EXPECT_EQ(bar->value(), QApplication::wheelScrollLines());
    EXPECT_TRUE(wheel(dialog->ui->gridImageList->viewport(), -240));
    EXPECT_EQ(bar->value(), 3 * QApplication::wheelScrollLines());
    EXPECT_TRUE(wheel(dialog->ui->gridImageList->viewport(), 120));
    EXPECT_EQ(bar->value(), 2 * QApplication::wheelScrollLines());
    // A wheel event over the OK button must leave the grid's scroll bar alone.
    EXPECT_TRUE(wheel(dialog->ui->BtnOK, -120));
    EXPECT_EQ(bar->value(), 2 * QApplication::wheelScrollLines());
}

TEST_F(ListEditorTest, FittedImagesAreShrunkNeverEnlargedAndCentred) {
    // 300x150 into 142x142: the scale is 142/300, giving 142x71, centred vertically at (142 - 71)
    // / 2 = 35.
    EXPECT_EQ(fittedImageRect({300, 150}, {142, 142}), QRect(0, 35, 142, 71));
    // 100x50 already fits and is not enlarged; centring gives x = (142 - 100) / 2 = 21 and y =
    // (142 - 50) / 2 = 46.
    EXPECT_EQ(fittedImageRect({100, 50}, {142, 142}), QRect(21, 46, 100, 50));
    EXPECT_EQ(fittedImageRect({150, 300}, {142, 142}), QRect(35, 0, 71, 142));
    // An image with a zero side gives an empty rectangle.
    EXPECT_TRUE(fittedImageRect({0, 10}, {142, 142}).isEmpty());

    QLabel control;
    control.resize(142, 142);
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The pixmap is the control's full 142x142 size. Rows 35 to 105 hold the blue picture, and
    // rows 34 and 106 stay fully transparent.
    TFDatoVariable::drawFittedImage(&picture, &control);
    const QImage shown = control.pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(142, 142));
    EXPECT_EQ(shown.pixelColor(0, 35), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(141, 105), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(70, 34).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(70, 106).alpha(), 0);

    // A null image clears the control's pixmap.
    TFDatoVariable::drawFittedImage(nullptr, &control);
    EXPECT_TRUE(control.pixmap().isNull());
}

TEST_F(ListEditorTest, QrRowsShowTheirSymbolWhichScans) {
    auto dialog = open(ltVariableQR, {"", "https://example.org/t/00000042", QString(3000, 'x')});
    // chooseRow waits for the thumbnail, so the QR symbol is already in ImgThumbnail when it is
    // read.
    chooseRow(*dialog, 1);
    const QImage shown = dialog->ui->ImgThumbnail->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // The thumbnail may hold transparent pixels, so it is first drawn onto white to give the
    // decoder dark modules on a light background.
    QImage onWhite(shown.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    {
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, shown);
    }
    // A little room around it, as a scanner wants.
    QImage padded(onWhite.width() + 40, onWhite.height() + 40, QImage::Format_RGB32);
    padded.fill(Qt::white);
    {
        QPainter painter(&padded);
        painter.drawImage(20, 20, onWhite);
    }
    // zbarDecode must read back exactly the text of row 1.
    EXPECT_EQ(zbarDecode(padded), QByteArray("https://example.org/t/00000042"));
    EXPECT_FALSE(dialog->thumbnail.isNull());

    // A text no symbol holds leaves the thumbnail; an empty row empties it.
    chooseRow(*dialog, 2);
    EXPECT_FALSE(dialog->ui->ImgThumbnail->pixmap().isNull());
    chooseRow(*dialog, 0);
    EXPECT_TRUE(dialog->ui->ImgThumbnail->pixmap().isNull());
    EXPECT_TRUE(dialog->ui->EditError->text().isEmpty());
}

// Image lists over files made by outside tools.
class ImageListTest : public ListEditorTest {
protected:
    // The files made here fix the counts used later. Reading the folder finds ten image files,
    // leaving out the pdf, the directory named folder.png, the fifo, the dangling and looping
    // symlinks and notes.txt.
    void SetUp() override {
        ListEditorTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        const QString f = folder.path();
        for (const char* name : {"rect.png", "rect.jpg", "rect.gif", "rect.bmp", "rect.tif",
                                 "rect.wmf", "rect.emf", "rect.pdf"})
            run("cp", {imageFixture(name), f});
        run("cp", {imageFixture("rect.jpg"), f + "/broken.jpg"});
        // Truncating keeps the right extension and header but breaks the picture data: the jpg
        // keeps 300 bytes, the tif only 20.
        run("truncate", {"-s", "300", f + "/broken.jpg"});
        run("cp", {imageFixture("rect.tif"), f + "/broken.tif"});
        run("truncate", {"-s", "20", f + "/broken.tif"});
        run("mkdir", {f + "/album", f + "/folder.png"});
        run("mkfifo", {f + "/pipe.png"});
        run("ln", {"-s", "nowhere.png", f + "/dangling.png"});
        run("ln", {"-s", "loop2.png", f + "/loop1.png"});
        run("ln", {"-s", "loop1.png", f + "/loop2.png"});
        run("ln", {"-s", "rect.png", f + "/alias.png"});
        run("touch", {f + "/notes.txt"});
    }

    // Absolute path of a name inside the temporary folder.
    QString file(const QString& name) const { return folder.filePath(name); }

    // Deleted with its contents when the fixture is destroyed.
    QTemporaryDir folder;
};

TEST_F(ImageListTest, BadPathsAreRedWithTheirProblemAndTheMarkerShows) {
    const QString good = file("rect.png");
    const QString missing = file("missing.png");
    const QString pdf = file("rect.pdf");
    const QString corrupt = file("broken.jpg");
    auto dialog = open(ltVariableImage, {"", good, missing, pdf, corrupt});
    // Before anything is painted no path has been checked, so the problems marker is hidden.
    EXPECT_FALSE(dialog->ui->LabelProblemas->isVisible());
    settleChecks(*dialog);

    const struct {
        int row;
        Ink ink;
    } rows[] = {{1, Ink::Black}, {2, Ink::Red}, {3, Ink::Red}, {4, Ink::Black}};
    // A path check does not read a file's contents, so the truncated jpg still paints black; the
    // missing file and the pdf paint red.
    for (const auto& r : rows)
        EXPECT_EQ(rowInk(*dialog, r.row), r.ink) << "row " << r.row << " is " << inkName(r.ink);
    EXPECT_TRUE(dialog->ui->LabelProblemas->isVisible());
    EXPECT_EQ(dialog->pathProblems().value(missing), langText(90));
    EXPECT_EQ(dialog->pathProblems().value(pdf), QStringLiteral("Unsupported image file format."));
    EXPECT_FALSE(dialog->badPaths().contains(corrupt));
    // All checks so far ran on the workers; the interface thread asked the disk nothing.
    EXPECT_EQ(dialog->pathChecks()->interfaceThreadQueries(), 0);

    // A painted missing row shows the check's text alone when chosen.
    chooseRow(*dialog, 2);
    EXPECT_EQ(dialog->ui->EditError->text(), langText(90));

    // The corrupt file is found out by its thumbnail, and is red from then on.
    chooseRow(*dialog, 4);
    EXPECT_TRUE(dialog->badPaths().contains(corrupt));
    EXPECT_FALSE(dialog->ui->EditError->text().isEmpty());
    EXPECT_EQ(dialog->pathProblems().value(corrupt), dialog->ui->EditError->text());
    setCurrentRow(*dialog, 0);
    EXPECT_EQ(rowInk(*dialog, 4), Ink::Red);

    // A good path clears the error text and gives a thumbnail no wider than the 142 pixel control.
    chooseRow(*dialog, 1);
    EXPECT_TRUE(dialog->ui->EditError->text().isEmpty());
    EXPECT_FALSE(dialog->thumbnail.isNull());
    EXPECT_LE(dialog->thumbnail.width(), 142);
}

TEST_F(ImageListTest, EveryFormatHasAThumbnailAndUnusablePathsTheBrokenPicture) {
    const struct {
        const char* name;
        bool picture;
        const char* error; // start of the problem text, for the unusable ones
    } cases[] = {
        {"rect.png", true, ""},
        {"rect.jpg", true, ""},
        {"rect.gif", true, ""},
        {"rect.bmp", true, ""},
        {"rect.tif", true, ""},
        {"rect.wmf", true, ""},
        {"rect.emf", true, ""},
        {"alias.png", true, ""},
        {"broken.jpg", false, ""},
        {"pipe.png", false, "The file \""},
        {"folder.png", false, "The file \""},
        {"missing.gif", false, ""},
        {"rect.pdf", false, ""},
    };
    QStringList items;
    for (const auto& c : cases)
        items << file(c.name);
    // Not shown: nothing is painted, so only the thumbnails judge the paths.
    auto dialog = open(ltVariableImage, items, false);
    for (int row = 0; row < int(items.size()); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(c.name);
        chooseRow(*dialog, row);
        EXPECT_EQ(dialog->badPaths().contains(items[row]), !c.picture);
        EXPECT_EQ(dialog->ui->EditError->text().isEmpty(), c.picture);
        // An empty prefix matches any text, so only the fifo and the directory have their error
        // texts checked.
        EXPECT_TRUE(dialog->ui->EditError->text().startsWith(QString::fromUtf8(c.error)));
        if (c.picture) {
            // The rectangle's picture: dark pixels in a white field, fitted as it is (40 x 30).
            EXPECT_EQ(dialog->thumbnail.size(), QSize(40, 30));
            // The fixture is a dark shape on white, 40x30, small enough to keep its size: (15,10)
            // lies on the shape and (2,2) in the margin.
            EXPECT_LT(qGray(dialog->thumbnail.pixel(15, 10)), 64);
            EXPECT_GT(qGray(dialog->thumbnail.pixel(2, 2)), 192);
        }
    }
    // isVisibleTo is used because the dialog itself is hidden.
    EXPECT_TRUE(dialog->ui->LabelProblemas->isVisibleTo(dialog.get()));
}

TEST_F(ImageListTest, ThumbnailErrorsFollowTheirTable) {
    using Kind = ThumbnailOutcome::Kind;
    // Each outcome is applied directly. Missing and NotListed show the path, " - " and a language
    // text; the other kinds show their own message. LoadRaised is the only kind that leaves the
    // marker hidden.
    const struct {
        const char* name;
        Kind kind;
        QString message;
        QString shown;
        bool marker;
    } cases[] = {
        {"missing", Kind::Missing, "", file("rect.png") + " - " + langText(90), true},
        {"not listed", Kind::NotListed, "", file("rect.png") + " - " + langText(25), true},
        {"not decoded", Kind::NotDecoded, "bad data", "bad data", true},
        {"raised while loading", Kind::LoadRaised, "unreadable", "unreadable", false},
        {"no decoder", Kind::FormatRaised, "Image Format Exception", "Image Format Exception",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file("rect.png");
        auto dialog = open(ltVariableImage, {path});
        // The third member, left empty, gives the outcome no picture; every case must still show a
        // pixmap in ImgThumbnail.
        ThumbnailOutcome outcome{c.kind, c.message, {}};
        dialog->applyThumbnail(path, outcome);
        EXPECT_EQ(dialog->ui->EditError->text(), c.shown);
        EXPECT_EQ(dialog->pathProblems().value(path), c.shown);
        EXPECT_TRUE(dialog->badPaths().contains(path));
        EXPECT_FALSE(dialog->ui->ImgThumbnail->pixmap().isNull());
        EXPECT_EQ(dialog->ui->LabelProblemas->isVisible(), c.marker);
    }
    // The real thing: an unreadable TIFF raises while loading.
    auto dialog = open(ltVariableImage, {file("broken.tif")});
    chooseRow(*dialog, 0);
    EXPECT_TRUE(dialog->badPaths().contains(file("broken.tif")));
    EXPECT_FALSE(dialog->ui->EditError->text().isEmpty());
}

TEST_F(ImageListTest, DeletingOneOfTwoRowsOfABadPath) {
    const QString missing = file("missing.png");
    const QString corrupt = file("broken.jpg");
    // Two rows share each bad path, so deleting one row must not clear what the other row shows.
    auto dialog = open(ltVariableImage, {"", missing, missing, corrupt, corrupt});
    settleChecks(*dialog);
    EXPECT_EQ(rowInk(*dialog, 2), Ink::Red);
    // A missing file is found bad anew as soon as the other row is painted.
    setCurrentRow(*dialog, 1);
    dialog->deleteSelectedRows();
    setCurrentRow(*dialog, 0);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Red);
    EXPECT_TRUE(dialog->badPaths().contains(missing));

    // A corrupt file is known bad only through its thumbnail: the other row is black again.
    chooseRow(*dialog, 2);
    setCurrentRow(*dialog, 0);
    EXPECT_EQ(rowInk(*dialog, 3), Ink::Red);
    setCurrentRow(*dialog, 2);
    dialog->deleteSelectedRows();
    setCurrentRow(*dialog, 0);
    EXPECT_EQ(rowInk(*dialog, 2), Ink::Black);
    EXPECT_FALSE(dialog->badPaths().contains(corrupt));
}

TEST_F(ImageListTest, EditedRowsAndAnActiveEditorAgainAreCheckedAnew) {
    const QString doomed = file("doomed.png");
    run("cp", {imageFixture("rect.png"), doomed});
    auto dialog = open(ltVariableImage, {"", doomed});
    // Activation is what the editor reacts to: when it becomes active again, it checks its paths
    // anew.
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    ASSERT_TRUE(activate(dialog.get()));
    settleChecks(*dialog);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Black);

    // The file goes while another window is in front; the editor comes back to the front.
    QWidget other;
    other.show();
    ASSERT_TRUE(activate(&other));
    // The file is removed while another window is active. Painting alone keeps the earlier answer,
    // so the row stays black until the editor is activated again.
    run("rm", {doomed});
    settleChecks(*dialog);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Black);
    ASSERT_TRUE(activate(dialog.get()));
    settleChecks(*dialog);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Red);
    EXPECT_TRUE(dialog->ui->LabelProblemas->isVisible());
    chooseRow(*dialog, 1);
    EXPECT_EQ(dialog->ui->EditError->text(), langText(90));

    // It comes back the same way: the path is good again, with its picture.
    ASSERT_TRUE(activate(&other));
    // Restoring the file and reactivating clears the bad state and the marker and reloads the
    // 40x30 thumbnail.
    run("cp", {imageFixture("rect.png"), doomed});
    ASSERT_TRUE(activate(dialog.get()));
    settleChecks(*dialog);
    EXPECT_TRUE(waitFor([&] { return !dialog->thumbnailPending(); }));
    EXPECT_FALSE(dialog->ui->LabelProblemas->isVisible());
    EXPECT_TRUE(dialog->ui->EditError->text().isEmpty());
    EXPECT_EQ(dialog->thumbnail.size(), QSize(40, 30));
    setCurrentRow(*dialog, 0);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Black);

    // Clearing the cell and typing the path again checks it again.
    run("rm", {doomed});
    setCurrentRow(*dialog, 1);
    // Clearing the cell and setting the same path through the model counts as an edit, so the next
    // paint checks it again and finds it missing.
    dialog->clearSelectedCells();
    dialog->gridModel()->setData(dialog->gridModel()->index(1, 0), doomed);
    setCurrentRow(*dialog, 0);
    settleChecks(*dialog);
    EXPECT_EQ(rowInk(*dialog, 1), Ink::Red);
}

TEST_F(ImageListTest, AFileItsThumbnailFoundMissingIsGoodWhenItHasComeBack) {
    const QString late = file("late.png");
    // The thumbnail finds the file missing before the path checks answer.
    HeldPathChecks held;
    auto dialog = open(ltVariableImage, {"", late}, false);
    chooseRow(*dialog, 1);
    EXPECT_EQ(dialog->ui->EditError->text(), late + " - " + langText(90));
    // Once released, the path checks also answer missing, and after activation the marker shows.
    held.release();
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_TRUE(dialog->ui->LabelProblemas->isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The file appears while another window is active. Reactivating the editor must clear the bad
    // mark set by the thumbnail as well, not only the one set by the path check.
    run("cp", {imageFixture("rect.png"), late});
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    settleChecks(*dialog);
    EXPECT_TRUE(waitFor([&] { return !dialog->thumbnailPending(); }));
    EXPECT_FALSE(dialog->badPaths().contains(late));
    EXPECT_FALSE(dialog->ui->LabelProblemas->isVisible());
    EXPECT_TRUE(dialog->ui->EditError->text().isEmpty());
    EXPECT_EQ(dialog->thumbnail.size(), QSize(40, 30));
}

TEST_F(ImageListTest, OkSettlesItemZeroAndGivesTheProblemsToTheLabel) {
    const QString missing = file("missing.png");
    // Hidden, so nothing has been painted or checked before OK.
    auto dialog = open(ltVariableImage, {missing, file("rect.png")}, false);
    // An error already stored for a path outside the list must survive OK.
    label->itemErrors[QStringLiteral("/other.png")] = QStringLiteral("kept");
    // OK checks the paths itself; at least one query is then made on the interface thread. The
    // problems found are merged into the label's itemErrors.
    dialog->BtnOKClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->badPaths().contains(missing));
    EXPECT_EQ(label->itemErrors.at(missing), langText(90));
    EXPECT_EQ(label->itemErrors.at(QStringLiteral("/other.png")), QStringLiteral("kept"));
    EXPECT_GE(dialog->pathChecks()->interfaceThreadQueries(), 1);
}

TEST_F(ImageListTest, ALabelsFailedItemsStartBadWithTheirErrors) {
    const QString good = file("rect.png");
    // The label is built by hand here because it needs failedItems and itemErrors before the
    // dialog reads it.
    label = std::make_unique<MyLabel>(1, nullptr, ltVariableImage, true);
    label->vData = {good, file("broken.jpg")};
    // failedItems holds item indexes: index 1 is broken.jpg, which starts bad with the stored
    // error and shows the marker before any check runs.
    label->failedItems = {1};
    label->itemErrors[file("broken.jpg")] = QStringLiteral("Corrupt JPEG");
    listBox = std::make_unique<ItemListBox>();
    fillImageQrListBox(listBox.get(), label.get());
    TFDatoVariable dialog(nullptr, listBox.get(), label.get());
    EXPECT_TRUE(dialog.badPaths().contains(file("broken.jpg")));
    EXPECT_FALSE(dialog.badPaths().contains(good));
    EXPECT_EQ(dialog.pathProblems().value(file("broken.jpg")), QStringLiteral("Corrupt JPEG"));
    EXPECT_TRUE(dialog.ui->LabelProblemas->isVisibleTo(&dialog));
}

TEST_F(ImageListTest, ThumbnailDoubleClickOpensOnlyGoodPaths) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath("opened.txt");
    {
        // A fake xdg-open, first on PATH, appends each argument it gets to a record file, so the
        // test sees what the editor tried to open.
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    // ScopedEnv puts PATH back when the test ends.
    ScopedEnv path("PATH", (bin.path() + ":" + qgetenv("PATH")).toUtf8());
    // A name with a space, an ampersand and quotes checks that the path reaches the opener as one
    // argument.
    const QString spaced = file("with space & 'quote'.png");
    run("cp", {imageFixture("rect.png"), spaced});
    auto dialog = open(ltVariableImage, {"", file("missing.png"), file("notes.txt"), spaced});

    // Double-clicks on the empty row, the missing file, the text file and the good image; the
    // record must end up with only the last one.
    for (int row : {0, 1, 2, 3}) {
        setCurrentRow(*dialog, row);
        dialog->ImgThumbnailDblClick();
    }
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }));
    // The extra wait gives any other launch time to append to the record before it is read.
    QTest::qWait(200);
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The opener gets a fully encoded file URL, not the raw path.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()),
              QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded) + "\n");
}

TEST_F(ImageListTest, ReadDirectoryListsTheImageFilesOfEachFolderInOrder) {
    auto dialog = open(ltVariableImage, {"/old.png"});
    // Cancelled: nothing changes.
    dialog->readDirectory();
    EXPECT_EQ(prompt.folderDialogs.size(), 1u);
    EXPECT_EQ(dialog->getListFromGrid(), QStringList{"/old.png"});

    prompt.folders.push_back({folder.path()});
    dialog->ui->ReadDirectory1->trigger();
    // The ten image files of the folder, in name order; they replace the old list entirely.
    const QStringList names = {"alias.png", "broken.jpg", "broken.tif", "rect.bmp", "rect.emf",
                               "rect.gif",  "rect.jpg",   "rect.png",   "rect.tif", "rect.wmf"};
    QStringList expected;
    for (const QString& name : names)
        expected << file(name);
    EXPECT_EQ(dialog->getListFromGrid(), expected);
    EXPECT_EQ(dialog->gridModel()->rowCount(), 32);
    EXPECT_TRUE(prompt.messages.empty() && prompt.questions.empty());
}

TEST_F(ImageListTest, ReadDirectoryOfTwoFoldersOf3And20Files) {
    QTemporaryDir second;
    ASSERT_TRUE(second.isValid());
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << second.filePath(QStringLiteral("img%1.png").arg(i, 2, 10, QLatin1Char('0')));
    // touch makes empty files, so the listing goes by file name alone. The text file, the pdf and
    // the subfolder are left out.
    run("touch", twenty);
    run("touch", {second.filePath("readme.txt"), second.filePath("scan.pdf")});
    run("mkdir", {second.filePath("sub")});
    QTemporaryDir first;
    ASSERT_TRUE(first.isValid());
    const QStringList three = {first.filePath("a.gif"), first.filePath("b.jpeg"),
                               first.filePath("c.emf")};
    run("touch", three);

    auto dialog = open(ltVariableImage, {});
    prompt.folders.push_back({first.path(), second.path()});
    dialog->readDirectory();
    // Folders are read in the order chosen, each in its own name order: 3 + 20 = 23 items, in a
    // grid of 39 rows.
    EXPECT_EQ(dialog->getListFromGrid(), three + twenty);
    EXPECT_EQ(dialog->gridModel()->rowCount(), 39);
}

TEST_F(ImageListTest, FolderOrderIsWindowsOrderSoItemKIsTheKthFileShown) {
    // Created in a shuffled order; ext4 lists them in hash order.
    const QStringList created = {"b.png",  "_x.png", "A.png",   "a.png",   "Zeta.PNG",
                                 "10.png", "9.png",  "ab.png",  "aB.png",  "\u00F1.png",
                                 "Ab.png", "~1.png", "a b.png", "a-b.png", "B.png"};
    QTemporaryDir shuffled;
    ASSERT_TRUE(shuffled.isValid());
    // Removed with rm, because the non-UTF-8 name below is one Qt cannot name.
    const auto removeShuffled = qScopeGuard([&shuffled] {
        runTool("rm", {"-rf", shuffled.path()});
    });
    for (const QString& name : created)
        run("touch", {shuffled.filePath(name)});
    // A name that is not UTF-8 is left out.
    run("sh", {"-c", "touch \"$1/$(printf 'bad\\377.png')\"", "sh", shuffled.path()});

    const FolderImages found = listFolderImages({shuffled.path()});
    QStringList names;
    for (const QString& path : found.paths)
        names << path.mid(shuffled.path().size() + 1);
    // The expected order is the created names sorted case-insensitively in the C locale, one per
    // line. The non-UTF-8 name is never among them, so its absence is checked as well.
    const ToolResult sorted = runTool(
        "sh", QStringList{"-c", "printf '%s\\n' \"$@\" | LC_ALL=C sort -f", "sh"} + created);
    ASSERT_TRUE(sorted.ok);
    EXPECT_EQ(names.join('\n') + '\n', sorted.text());
}

TEST_F(ImageListTest, AFolderThatCannotBeListedIsReportedAndTheRowsBeforeItStay) {
    // A folder that went away between choosing it and reading it, and a file.
    const QString gone = file("gone");
    auto dialog = open(ltVariableImage, {});
    // Reading stops at the folder that cannot be listed: the ten files of the first folder stay,
    // and the third folder is not read.
    prompt.folders.push_back({folder.path(), gone, folder.path()});
    dialog->readDirectory();
    EXPECT_EQ(dialog->getListFromGrid().size(), 10);
    ASSERT_EQ(prompt.questions.size(), 1u);
    // A single error question holds the language text, the path, a newline and the system's error
    // text.
    EXPECT_EQ(prompt.questions[0].text, langText(86) + gone + "\nNo such file or directory");
    EXPECT_EQ(prompt.questions[0].icon, Prompter::Icon::Error);

    // A file chosen as a folder fails before anything is read, and the list ends up empty.
    prompt.folders.push_back({file("notes.txt")});
    dialog->readDirectory();
    EXPECT_TRUE(dialog->getListFromGrid().isEmpty());
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(prompt.questions[1].text, langText(86) + file("notes.txt") + "\nNot a directory");
}

TEST_F(ImageListTest, ScrollingEveryMissingPathNeverAsksTheDiskOnTheInterfaceThread) {
    QStringList missing;
    for (int i = 0; i < 2000; ++i)
        missing << QStringLiteral("/nonexistent/photo_%1.jpg").arg(i);
    // 2000 missing paths under a folder that does not exist; each scroll step of 10 paints the
    // rows then on screen.
    auto dialog = open(ltVariableImage, missing);
    QScrollBar* bar = dialog->ui->gridImageList->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += 10) {
        bar->setValue(value);
        dialog->ui->gridImageList->viewport()->grab();
    }
    // However far it scrolls, painting never checks a path on the interface thread.
    EXPECT_EQ(dialog->pathChecks()->interfaceThreadQueries(), 0);
    EXPECT_TRUE(waitFor([&] { return dialog->pathChecks()->idle(); }));
    // Once the workers are idle, all 2000 paths are marked bad.
    EXPECT_EQ(dialog->badPaths().size(), 2000);
}

TEST_F(ListEditorTest, AnOpenCellTakesALineBreakAsTheFileWillStoreIt) {
    auto dialog = open(ltVariableText, {"old", "b"});
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Each way puts text with line breaks into an open cell and names what the cell must hold
    // afterwards.
    const struct {
        const char* way;
        QString text;
        QString stored;
        std::function<void(QLineEdit*, const QString&)> put;
    } ways[] = {
        {"right-click Paste", "LINEA1\nLINEA2", "LINEA1 LINEA2",
         [clipboard](QLineEdit* cell, const QString& text) {
             clipboard->setText(text);
             chooseFromContextMenu(cell, "Paste");
         }},
        {"right-click Paste of CR LF", "LINEA1\r\nLINEA2", "LINEA1  LINEA2",
         [clipboard](QLineEdit* cell, const QString& text) {
             clipboard->setText(text);
             chooseFromContextMenu(cell, "Paste");
         }},
        {"right-click Paste of other line and page separators",
         QStringLiteral("L1\u2028L2\u2029L3\u0085L4\vL5\fL6"), "L1 L2 L3 L4 L5 L6",
         [clipboard](QLineEdit* cell, const QString& text) {
             clipboard->setText(text);
             chooseFromContextMenu(cell, "Paste");
         }},
        {"an input method", "LINEA1\rLINEA2", "LINEA1 LINEA2",
         [](QLineEdit* cell, const QString& text) {
             QInputMethodEvent commit;
             commit.setCommitString(text);
             QApplication::sendEvent(cell, &commit);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        QLineEdit* cell = openCellEditor(*dialog, 0);
        ASSERT_NE(cell, nullptr);
        // Cleared first, so the cell holds only what this way put in.
        cell->clear();
        w.put(cell, w.text);
        // Each line break is one blank, in the open cell as in the file.
        EXPECT_EQ(cell->text(), w.stored);
        // Return commits the cell; the model must then store exactly what the open cell showed.
        QTest::keyClick(cell, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !dialog->ui->gridImageList->isEditing(); }));
        EXPECT_EQ(dialog->gridModel()->grid().cell(0), w.stored);
    }
}

TEST_F(ImageListTest, ReadDirectoryLeavesOutNamesAProjectFileCannotHoldAndSaysSo) {
    QTemporaryDir shop;
    ASSERT_TRUE(shop.isValid());
    // Qt cannot name what is not UTF-8, so it could not remove the folder itself.
    const auto removeShop = qScopeGuard([&shop] { runTool("rm", {"-rf", shop.path()}); });
    const QString good = shop.filePath("pedido 002.png");
    const QString alsoGood = shop.filePath("a.jpg");
    run("cp", {imageFixture("rect.png"), good});
    run("cp", {imageFixture("rect.jpg"), alsoGood});
    // Names with a line feed or a carriage return are valid on disk but are left out of the list.
    run("cp", {imageFixture("rect.png"), shop.filePath("pedido\n001.png")});
    run("cp", {imageFixture("rect.png"), shop.filePath("pedido\r003.png")});
    // A name that is not UTF-8, as a file copied from an old system may have.
    run("sh", {"-c", "cp \"$1\" \"$2/$(printf 'zz\\377.png')\"", "sh", imageFixture("rect.png"),
               shop.path()});
    // Every file of a folder whose own name holds a line break.
    const QString batch = shop.filePath("lote\n7");
    run("mkdir", {batch});
    run("cp", {imageFixture("rect.png"), batch + "/x.png"});

    auto dialog = open(ltVariableImage, {});
    prompt.folders.push_back({shop.path(), batch});
    dialog->readDirectory();
    // Only the two usable files come back, in name order.
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{alsoGood, good}));
    ASSERT_EQ(prompt.messages.size(), 1u);
    // Four files are left out: the two broken names, the non-UTF-8 one and the file in the broken
    // folder. The message shows the first of them with its break replaced by a visible symbol.
    EXPECT_EQ(prompt.messages[0].text,
              langText(162).arg("4", shop.path() + QStringLiteral("/pedido\u23CE001.png")));
    EXPECT_EQ(prompt.messages[0].caption, langText(160));
    EXPECT_TRUE(prompt.questions.empty());

    // A folder without such names says nothing.
    prompt.folders.push_back({folder.path()});
    dialog->readDirectory();
    EXPECT_EQ(dialog->getListFromGrid().size(), 10);
    EXPECT_EQ(prompt.messages.size(), 1u);
}

// One name left out is told in the singular, more in the plural with their number, in the
// interface language.
TEST_F(ImageListTest, ReadDirectorySaysHowManyNamesItLeftOutInTheInterfaceLanguage) {
    QTemporaryDir shop;
    ASSERT_TRUE(shop.isValid());
    const QString one = shop.filePath("one"), two = shop.filePath("two");
    run("mkdir", {one, two});
    run("cp", {imageFixture("rect.png"), one + "/kept.png"});
    run("cp", {imageFixture("rect.png"), one + "/pedido\n001.png"});
    run("cp", {imageFixture("rect.png"), two + "/b\n2.png"});
    run("cp", {imageFixture("rect.png"), two + "/a\r1.png"});
    // The break in the name shown is replaced by a symbol, whether it was a line feed or a
    // carriage return.
    const QString oneShown = one + QStringLiteral("/pedido\u23CE001.png");
    const QString twoShown = two + QStringLiteral("/a\u23CE1.png");
    const struct {
        const char* what;
        QString folder;
        bool spanish;
        QString text;
    } cases[] = {
        {"one, English", one, false,
         QStringLiteral("One file left out. A project file cannot hold its name (a line break, or "
                        "not valid UTF-8):\n\n") +
             oneShown},
        {"one, Spanish", one, true,
         QStringLiteral("Un archivo omitido. Un archivo de proyecto no puede guardar su nombre "
                        "(tiene un salto de l\u00EDnea o no es UTF-8 v\u00E1lido):\n\n") +
             oneShown},
        {"two, English", two, false,
         QStringLiteral("Files left out: 2. A project file cannot hold their names (a line break, "
                        "or not valid UTF-8). The first:\n\n") +
             twoShown},
        {"two, Spanish", two, true,
         QStringLiteral("Archivos omitidos: 2. Un archivo de proyecto no puede guardar sus "
                        "nombres (tienen un salto de l\u00EDnea o no son UTF-8 v\u00E1lido). El "
                        "primero:\n\n") +
             twoShown},
    };
    auto dialog = open(ltVariableImage, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The language is switched before each read, because the message text is built at the
        // moment the read happens.
        uiSpanish = c.spanish;
        prompt.messages.clear();
        prompt.folders.push_back({c.folder});
        dialog->readDirectory();
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, c.text);
        EXPECT_EQ(prompt.messages[0].caption, langText(160));
    }
    // Reset here as well, so a failing case cannot leave Spanish on for later tests.
    uiSpanish = false;
    // Every file in folder two is left out, so the list ends empty.
    EXPECT_EQ(dialog->getListFromGrid(), QStringList());
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(ImageListTest, ABadPathAnsweredInAMiddleBatchStillShowsTheProblemsMarker) {
    // 700 paths go to the workers in three batches; the one missing file is in the second.
    QTemporaryDir many;
    ASSERT_TRUE(many.isValid());
    QStringList paths;
    for (int i = 0; i < 700; ++i) {
        paths << many.filePath(QStringLiteral("photo%1.png").arg(i, 3, 10, QLatin1Char('0')));
        QFile touch(paths.last());
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    }
    // One path in the second batch is made missing; every other file exists.
    paths[300] = many.filePath(QStringLiteral("missing.png"));

    // One worker answers the batches in order, and only once they have all been asked, so the
    // three answers reach the editor together.
    HeldPathChecks held;
    auto dialog = open(ltVariableImage, paths);
    // The worker is still held, so no answer has arrived yet and the marker stays hidden.
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->ui->LabelProblemas->isVisible());
    held.release();
    EXPECT_TRUE(waitFor([&] { return dialog->pathChecks()->idle(); }));
    // The missing path's answer comes in the middle batch, yet the marker must still show after
    // all three answers.
    EXPECT_TRUE(dialog->badPaths().contains(paths[300]));
    EXPECT_TRUE(dialog->ui->LabelProblemas->isVisible());
}

TEST_F(ListEditorTest, AMiddleClickInAnOpenCellPastesTheSelectionAsTheFileWillStoreIt) {
    // Without a primary selection, the test runs itself again as a child process on the X display
    // named by ZBL_XVFB_DISPLAY.
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        // Only a window system with a primary selection pastes on a middle-click: the test runs
        // again on the X display that scripts/test starts.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("ZBL_ON_XVFB")) << "no primary selection on X";
        const QString display = qEnvironmentVariable("ZBL_XVFB_DISPLAY");
        if (display.isEmpty())
            GTEST_SKIP()
                << "ZBL_XVFB_DISPLAY is not set: scripts/test starts an Xvfb for this test";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("ZBL_ON_XVFB"), QStringLiteral("1"));
        // Leak detection is turned off for the child process.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
        // The filter runs only this test in the child, and the parent passes only if the child
        // exits with 0 and reports one test passed.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromUtf8(self->test_suite_name()),
                              QString::fromUtf8(self->name()))});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }

    auto dialog = open(ltVariableText, {"old", "b"});
    QApplication::setActiveWindow(dialog.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QLineEdit* cell = openCellEditor(*dialog, 0);
    ASSERT_NE(cell, nullptr);
    cell->clear();
    // Text placed in the primary selection, not the clipboard; a middle click pastes it with the
    // line break turned into one blank.
    QGuiApplication::clipboard()->setText(QStringLiteral("LINEA1\nLINEA2"), QClipboard::Selection);
    QTest::mouseClick(cell, Qt::MiddleButton, {}, QPoint(4, cell->height() / 2));
    EXPECT_EQ(cell->text(), QStringLiteral("LINEA1 LINEA2"));
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !dialog->ui->gridImageList->isEditing(); }));
    EXPECT_EQ(dialog->getListFromGrid(), (QStringList{"LINEA1 LINEA2", "b"}));
}
