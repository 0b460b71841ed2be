/*
 * Google Test cases that drive a TFZembrolat window through its document commands (New, Open,
 * Close, Exit and closing the window) and check what each one leaves behind: labels, background
 * image, widgets, project path, the modified mark and the shared cancelPrinting flag. The Document
 * fixture fixes the screen geometry, collects errors that escape a command, and restores the UI
 * language and cancelPrinting after each test. ScriptedPrompter objects answer the dialogs and
 * record the questions and file dialogs. Labels are watched through QPointer, so a test can tell
 * whether the window deleted them. Open swaps the document in from a timer, and runDeferredAction
 * waits for that timer.
 */
#include "editor/TFZembrolat.h"

#include "platform/guard.h"
#include "platform/printers.h"
#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Lets Google Test print QString values in failure messages as quoted UTF-8 text, so a mismatch
// shows readable strings.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every window of these tests answers its dialogs from a script; errors that escape a command are
// collected instead of shown.
class Document : public ::testing::Test {
protected:
    // No print queues: the PDF printer is the default, whatever the machine has.
    NoCupsEnvironment noCups;

    // The handler captures this, so escaped errors pile up in uncaught for a test to check. The
    // 1920/508 geometry comes back as scaleX.pixels and scaleY.millimetres. cancelPrinting is
    // lowered because it outlives each test.
    Document() {
        setUncaughtHandler([this](const QString& text) { uncaught.push_back(text); });
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
        cancelPrinting = false;
    }
    // Clears both overrides so no later code calls a lambda bound to a destroyed fixture. It also
    // restores the language, which NewAnsweredNoLeavesAFreshUntitledDocument flips.
    ~Document() override {
        setUncaughtHandler({});
        setScreenGeometryOverride({});
        uiSpanish = savedLanguage;
        cancelPrinting = false;
    }

    // A label of each kind on the sheet, one of them selected, and an image label on the label
    // clipboard; all watched.
    void addLabels(TFZembrolat& window) {
        // One label per kind goes into label_vector, and every one is also watched, which gives
        // four owned labels.
        for (const LabelType kind : {ltSequential, ltVariableText, ltVariableImage, ltVariableQR}) {
            auto* label = new MyLabel(3, nullptr, kind, true);
            window.label_vector.push_back(label);
            labels.emplace_back(label);
        }
        // Index 2 is the variable-image label, so the selection and the clipboard copy are both
        // image labels. The copy is not in label_vector, so it is the fifth watched label, and
        // only the window's reset or destructor can account for it.
        window.selectedLabel = window.label_vector[2];
        window.focusedControl = window.label_vector[1];
        window.clipboardLabel = new MyLabel(window.label_vector[2]);
        labels.emplace_back(window.clipboardLabel);
    }

    // A QPointer goes null once its label is deleted. With nothing watched, both checks return
    // true.
    bool allLabelsAlive() const {
        for (const QPointer<MyLabel>& label : labels) {
            if (label.isNull()) return false;
        }
        return true;
    }
    bool noLabelAlive() const {
        for (const QPointer<MyLabel>& label : labels) {
            if (!label.isNull()) return false;
        }
        return true;
    }

    // prompt answers the fixture's dialogs: answers are used in order, and questions and
    // fileDialogs record what was shown.
    ScriptedPrompter prompt;
    std::vector<QString> uncaught;
    std::vector<QPointer<MyLabel>> labels;
    QTemporaryDir folder;
    // Captured when the fixture is built, before any test changes uiSpanish, so the destructor can
    // put it back.
    const bool savedLanguage = uiSpanish;
};

// Waits for the window's deferred action to run (it is armed for 10 ms).
bool runDeferredAction(TFZembrolat& window) {
    // Returns false when no deferred action is armed, so a test that expects one fails at once
    // instead of waiting. The spy spins the event loop for up to 5 s until the timer fires.
    if (!window.deferredActionTimer || !window.deferredActionTimer->isActive()) return false;
    QSignalSpy fired(window.deferredActionTimer, &QTimer::timeout);
    return fired.wait(5000);
}

// Checks the state of a freshly built window: untitled, on the default printer's paper, with every
// document setting at its default.
TEST_F(Document, StartsUntitledOnTheDefaultPrintersPaper) {
    const QString defaultPrinter = defaultPrinterName();
    ASSERT_FALSE(defaultPrinter.isEmpty()) << "the PDF printer should be the default";

    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    // The untitled document's path holds the untitled name itself, not an empty string, and the
    // title joins it to the caption with " - ".
    EXPECT_EQ(window.projectPath, langText(105));
    EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - ") + langText(105));
    EXPECT_TRUE(window.isUntitled());
    EXPECT_TRUE(window.label_vector.empty());

    EXPECT_EQ(window.printerName, window.printer.name());
    EXPECT_EQ(ui.LabelImpresora->text(), window.printerName);
    EXPECT_FALSE(window.isPrinterMissing());
    EXPECT_GT(window.papermmx, 0.0);
    EXPECT_GT(window.papermmy, 0.0);
    // The sheet at the paper's size on a 1920 px / 508 mm screen, the frame over all of it.
    const QSize sheet(window.mmToPxX(window.papermmx), window.mmToPxY(window.papermmy));
    EXPECT_EQ(ui.Panel2->size(), sheet);
    EXPECT_EQ(ui.Shape1->geometry(), QRect(QPoint(0, 0), sheet));
    EXPECT_EQ(window.scaleX.pixels, 1920);
    EXPECT_EQ(window.scaleY.millimetres, 508);

    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(ui.Edit10->text(), QString());
    EXPECT_EQ(window.n_pliegos, 0u);
    EXPECT_TRUE(ui.IncluirImagen->isChecked());
    EXPECT_EQ(window.borde, QMargins(0, 0, 0, 0));
    EXPECT_EQ(window.ajustePredeterminado, 1);
    EXPECT_FALSE(cancelPrinting);
    EXPECT_TRUE(prompt.questions.empty());
}

// Fills every part of the document that New must reset, marks it modified, and answers No so the
// reset goes ahead without a save.
TEST_F(Document, NewAnsweredNoLeavesAFreshUntitledDocument) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    addLabels(window);
    window.projectPath = folder.filePath(QStringLiteral("rifa.zbl"));
    window.imagePath = QStringLiteral("/fondos/fondo.png");
    window.backgroundBitmap = std::make_unique<QImage>(8, 8, QImage::Format_RGB32);
    window.backgroundLoaded = true;
    ui.Image1->setGeometry(10, 10, 300, 200);
    ui.LblFile->setText(QStringLiteral("fondo.png"));
    ui.Label17->setText(QStringLiteral("2480 x 3508 [px]"));
    ui.IncluirImagen->setChecked(false);
    ui.Edit10->setText(QStringLiteral("12"));
    window.n_pliegos = 12;
    window.borde = QMargins(100, 200, 300, 400);
    window.ajustePredeterminado = 3;
    window.placingLabel = true;
    for (ItemListBox* list : {ui.ListBox1, ui.ListBox2, ui.ListBox3})
        list->addItems({QStringLiteral("item")});
    QTabWidget* kinds = ui.PageControl2;
    kinds->setTabVisible(kinds->indexOf(ui.TabSheet4), false);
    kinds->setTabVisible(kinds->indexOf(ui.TabSheet5), true);
    kinds->setCurrentWidget(ui.TabSheet5);
    ui.PageControl1->setCurrentWidget(ui.TabSheet3);
    ui.Guardar1->setEnabled(true);
    // The untitled name is the one of the language at the reset.
    uiSpanish = !uiSpanish;

    // An enabled Guardar1 counts as modified, so New asks exactly one save question, which is
    // answered here.
    prompt.answers = {idNo};
    ui.Nuevo1->trigger();

    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_TRUE(noLabelAlive());
    EXPECT_TRUE(window.label_vector.empty());
    EXPECT_EQ(window.selectedLabel, nullptr);
    EXPECT_EQ(window.clipboardLabel, nullptr);
    EXPECT_TRUE(window.focusedControl.isNull());
    // Besides the labels, the background, the counters, the margins, the lists and the tab pages
    // all go back to what StartsUntitledOnTheDefaultPrintersPaper expects from a fresh window.
    EXPECT_EQ(window.backgroundBitmap, nullptr);
    EXPECT_FALSE(window.backgroundLoaded);
    EXPECT_EQ(ui.Image1->geometry(), QRect(0, 0, 0, 0));
    EXPECT_TRUE(window.imagePath.isEmpty());
    EXPECT_EQ(ui.LblFile->text(), labelCaption(langText(0)));
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("[px]"));
    EXPECT_TRUE(ui.IncluirImagen->isChecked());
    EXPECT_EQ(ui.Edit10->text(), QString());
    EXPECT_EQ(window.n_pliegos, 0u);
    EXPECT_EQ(window.borde, QMargins(0, 0, 0, 0));
    EXPECT_EQ(window.ajustePredeterminado, 1);
    EXPECT_FALSE(window.placingLabel);
    for (ItemListBox* list : {ui.ListBox1, ui.ListBox2, ui.ListBox3})
        EXPECT_EQ(list->count(), 0) << list->objectName().toStdString();
    EXPECT_EQ(ui.PageControl1->currentWidget(), ui.TabSheet1);
    EXPECT_EQ(kinds->currentWidget(), ui.TabSheet4);
    EXPECT_TRUE(kinds->isTabVisible(kinds->indexOf(ui.TabSheet4)));
    EXPECT_FALSE(kinds->isTabVisible(kinds->indexOf(ui.TabSheet5)));
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.projectPath, langText(105));
    EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - ") + langText(105));
    EXPECT_FALSE(cancelPrinting);
}

// Commands and document states that are crossed in the table test below.
enum class Command { New, Open, Close, Exit };
enum class State { Unmodified, Cancel, No, YesTitled, YesUntitledDialogCancelled };

// One row of the expected outcome for a state. The same row holds for all four commands, except
// where the test handles Open and Exit on their own.
struct SaveQuestionCase {
    State state;
    bool asked;      // the save question comes
    bool saveDialog; // the save dialog comes after it
    bool written;    // the project file is written
    bool kept;       // the document (and, for Exit, the window) stays
};

// For example, YesUntitledDialogCancelled: the question is asked and answered Yes. The document
// has no path, so a save dialog follows, but it gets no file and is cancelled. Nothing is written
// and the document stays.
const SaveQuestionCase kSaveQuestionCases[] = {
    {State::Unmodified, false, false, false, false},
    {State::Cancel, true, false, false, true},
    {State::No, true, false, false, false},
    {State::YesTitled, true, false, true, false},
    {State::YesUntitledDialogCancelled, true, true, false, true},
};

// Gives SCOPED_TRACE a readable command name; the fallback is reached only for a value outside the
// enum.
const char* commandName(Command command) {
    switch (command) {
    case Command::New:
        return "New";
    case Command::Open:
        return "Open";
    case Command::Close:
        return "Close";
    case Command::Exit:
        return "Exit";
    }
    return "?";
}

TEST_F(Document, TheSaveQuestionDecidesWhatEveryClosingCommandDoes) {
    // A project that reads: Open replaces the document only with a file it could read.
    const QString chosenProject = folder.filePath(QStringLiteral("otro.zbl"));
    {
        // Writes a serialized empty project so that Open, which only replaces the document with a
        // file it can read, has a valid file to choose.
        QFile file(chosenProject);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write(serializeProject(ProjectData{})) > 0);
    }
    // 4 commands times 5 states gives 20 cases. Each case uses a new window and a new script, so
    // counts of questions and dialogs belong to that case alone.
    for (const Command command : {Command::New, Command::Open, Command::Close, Command::Exit}) {
        for (const SaveQuestionCase& c : kSaveQuestionCases) {
            SCOPED_TRACE(testing::Message() << commandName(command) << ", state " << int(c.state));
            ScriptedPrompter script;
            // Dropping the previous window's pointers keeps the alive/dead checks to this case's
            // five labels.
            labels.clear();
            auto window = std::make_unique<TFZembrolat>();
            const Ui::TFZembrolat& ui = *window->ui;
            window->show();
            addLabels(*window);

            const bool untitled = c.state == State::YesUntitledDialogCancelled;
            // The name is unique to each case, e.g. Close (2) with No (2) gives rifa-2-2.zbl, so a
            // file left by an earlier case cannot satisfy the written check.
            const QString titled = folder.filePath(
                QStringLiteral("rifa-%1-%2.zbl").arg(int(command)).arg(int(c.state)));
            if (!untitled) {
                window->projectPath = titled;
                // Updates the title so the question below names the file by its base name, for
                // example rifa-2-2.
                window->showDocumentTitle();
            }
            const QString pathBefore = window->projectPath;
            // Only the Unmodified state leaves the document without the modified mark, so it is
            // the only state that gets no question.
            ui.Guardar1->setEnabled(c.state != State::Unmodified);
            if (c.state == State::Cancel) script.answers = {idCancel};
            if (c.state == State::No) script.answers = {idNo};
            if (c.state == State::YesTitled || untitled) script.answers = {idYes};
            // For Open, the scripted file answers the open dialog. In the untitled case the later
            // save dialog therefore finds no file and counts as cancelled.
            if (command == Command::Open) script.files.push_back(chosenProject);

            switch (command) {
            case Command::New:
                ui.Nuevo1->trigger();
                break;
            case Command::Open:
                ui.Abrir1->trigger();
                break;
            case Command::Close:
                ui.Cerrar1->trigger();
                break;
            case Command::Exit:
                ui.Salir1->trigger();
                break;
            }

            EXPECT_TRUE(uncaught.empty());
            ASSERT_EQ(script.questions.size(), c.asked ? 1u : 0u);
            if (c.asked) {
                const QString name =
                    untitled ? langText(105)
                             : QStringLiteral("rifa-%1-%2").arg(int(command)).arg(int(c.state));
                EXPECT_EQ(script.questions[0].text, langText(106) + name + QLatin1Char('?'));
                EXPECT_EQ(script.questions[0].caption, langText(78));
                EXPECT_EQ(script.questions[0].buttons, Prompter::Buttons::YesNoCancel);
            }
            int saveDialogs = 0;
            for (const auto& dialog : script.fileDialogs) {
                if (!dialog.save) continue;
                ++saveDialogs;
                EXPECT_EQ(dialog.settings.title, langText(36));
                EXPECT_EQ(dialog.settings.filter, langText(35));
                EXPECT_EQ(dialog.initialName, langText(105));
            }
            EXPECT_EQ(saveDialogs, c.saveDialog ? 1 : 0);
            EXPECT_EQ(QFile::exists(titled), c.written);

            if (c.kept) {
                EXPECT_TRUE(allLabelsAlive());
                EXPECT_EQ(window->label_vector.size(), 4u);
                EXPECT_TRUE(window->isModified());
                EXPECT_EQ(window->projectPath, pathBefore);
                EXPECT_TRUE(window->pendingProjectPath.isEmpty());
            } else if (command == Command::Open) {
                // Asked, but the document goes only once the chosen project, which opens from
                // the message loop, has been read; then without a second question.
                EXPECT_TRUE(allLabelsAlive());
                EXPECT_EQ(window->pendingProjectPath, chosenProject);
                EXPECT_TRUE(runDeferredAction(*window));
                EXPECT_EQ(script.questions.size(), c.asked ? 1u : 0u);
                EXPECT_TRUE(noLabelAlive());
                EXPECT_FALSE(window->isModified());
                EXPECT_EQ(window->projectPath, chosenProject);
            } else if (command != Command::Exit) {
                EXPECT_TRUE(noLabelAlive());
                EXPECT_FALSE(window->isModified());
                EXPECT_EQ(window->projectPath, langText(105));
            }
            // Exit hides the window exactly when the row keeps the document; any other command
            // keeps it visible.
            if (command == Command::Exit) {
                EXPECT_EQ(window->isVisible(), c.kept);
            }
            // Closing the window leaves the labels to the destructor.
            window.reset();
            EXPECT_TRUE(noLabelAlive());
        }
    }
}

// With no scripted file the open dialog is cancelled. That happens before any save question, so
// nothing is asked, nothing is deleted and no deferred action is armed.
TEST_F(Document, OpenCancelledInItsDialogAsksNothing) {
    TFZembrolat window;
    addLabels(window);
    window.ui->Guardar1->setEnabled(true);
    window.ui->Abrir1->trigger();
    EXPECT_EQ(prompt.fileDialogs.size(), 1u);
    EXPECT_EQ(prompt.fileDialogs[0].settings.title, QStringLiteral("Abrir archivo de zembrolatas"));
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(allLabelsAlive());
    EXPECT_EQ(window.deferredActionTimer, nullptr);
}

// Cancel makes closeProject return false. Whether the flag was raised or lowered beforehand, it
// keeps its value.
TEST_F(Document, CancelKeepsTheCancelRequestAsItWas) {
    TFZembrolat window;
    window.ui->Guardar1->setEnabled(true);
    for (const bool raised : {false, true}) {
        cancelPrinting = raised;
        prompt.answers = {idCancel};
        EXPECT_FALSE(window.closeProject());
        EXPECT_EQ(cancelPrinting.load(), raised);
    }
}

TEST_F(Document, NewWithoutADefaultPrinterSaysSoAndKeepsThePaper) {
    // With this variable set, defaultPrinterName comes back empty, as the assertion requires, so
    // New has no printer to switch to.
    const ScopedEnv noPdf("ZBL_NO_PDF_PRINTER", QByteArray("1"));
    ASSERT_TRUE(defaultPrinterName().isEmpty());

    TFZembrolat window;
    EXPECT_EQ(window.ui->LabelImpresora->text(), langText(111));
    // A non-default printer name and paper size are set so the checks below can tell what New
    // clears and what it keeps.
    window.printerName = QStringLiteral("Oficina");
    window.papermmx = 100.0;
    window.papermmy = 150.0;
    window.ui->Panel2->resize(378, 567);
    addLabels(window);
    window.ui->Nuevo1->trigger();

    EXPECT_TRUE(noLabelAlive());
    EXPECT_EQ(window.ui->LabelImpresora->text(), langText(111));
    // The old document's printer is not the new document's: a save must not name it.
    EXPECT_EQ(window.printerName, QString());
    EXPECT_EQ(window.papermmx, 100.0);
    EXPECT_EQ(window.ui->Panel2->size(), QSize(378, 567));
    EXPECT_FALSE(cancelPrinting);
    EXPECT_TRUE(prompt.questions.empty());
}

// A reset onto an existing default printer lowers the printer-missing mark set just before.
TEST_F(Document, ResetOnTheDefaultPrinterClearsThePrinterMissingMark) {
    ASSERT_FALSE(defaultPrinterName().isEmpty());
    TFZembrolat window;
    window.setPrinterMissing(true);
    EXPECT_TRUE(window.isPrinterMissing());
    window.ui->Nuevo1->trigger();
    EXPECT_FALSE(window.isPrinterMissing());
}

// A PDF job is started inside a run, and then closeProject resets the document from inside that
// run.
TEST_F(Document, ResetDuringAPrintRunAbortsTheJobAndLeavesTheRunCancelled) {
    TFZembrolat window;
    ASSERT_TRUE(window.printer.isSelected() && window.printer.isPdf());
    addLabels(window);
    const QString pdf = folder.filePath(QStringLiteral("job.pdf"));
    window.printer.setPdfOutputPath(pdf);

    {
        const PrintRunScope run;
        ASSERT_EQ(window.printer.beginJob(window.getDocumentTitle()), JobStart::Started);
        // A close that reaches the reset from inside the run's message pump (File > New, Open
        // and Close themselves wait until the run has wound up; the print run tests show that).
        EXPECT_TRUE(window.closeProject());
        EXPECT_FALSE(window.printer.isPrinting());
        EXPECT_TRUE(cancelPrinting);
        EXPECT_TRUE(run.stopRequested());
        EXPECT_TRUE(noLabelAlive());
    }
    // After the abort no PDF file is left behind.
    EXPECT_FALSE(QFile::exists(pdf));

    // Once the run is over, the next reset lowers the flag and printing can start again.
    window.ui->Nuevo1->trigger();
    EXPECT_FALSE(cancelPrinting);
    const PrintRunScope next;
    EXPECT_FALSE(next.stopRequested());
    EXPECT_EQ(window.printer.beginJob(window.getDocumentTitle()), JobStart::Started);
    window.printer.abortJob();
}

// A run records the close on its own, so lowering the global flag afterwards does not undo the
// stop request.
TEST_F(Document, ARunStopsWhenItsDocumentIsClosedEvenIfTheFlagIsLoweredAgain) {
    TFZembrolat window;
    const PrintRunScope run;
    EXPECT_FALSE(run.stopRequested());
    EXPECT_TRUE(window.closeProject());
    cancelPrinting = false;
    EXPECT_TRUE(run.stopRequested());
}

// Closing the window deletes the labels through the destructor, clears the FZembrolat global and
// raises cancelPrinting. The flag is lowered again before the next pass.
TEST_F(Document, ClosingTheWindowWithLabelsOfEveryKind) {
    for (const bool modified : {false, true}) {
        SCOPED_TRACE(modified ? "modified, answered No" : "unmodified");
        labels.clear();
        auto window = std::make_unique<TFZembrolat>();
        window->show();
        addLabels(*window);
        window->ui->Guardar1->setEnabled(modified);
        if (modified) prompt.answers = {idNo};
        EXPECT_TRUE(window->close());
        EXPECT_FALSE(window->isVisible());
        window.reset();
        EXPECT_TRUE(noLabelAlive());
        EXPECT_EQ(FZembrolat, nullptr);
        EXPECT_TRUE(cancelPrinting);
        cancelPrinting = false;
    }
}

// During a run, close() refuses and keeps the window and labels, but requests the stop. Once the
// run scope ends, the window closes on its own within 5 s.
TEST_F(Document, ClosingDuringAPrintRunCancelsItAndClosesAfterIt) {
    TFZembrolat window;
    window.show();
    addLabels(window);
    auto run = std::make_unique<PrintRunScope>();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(cancelPrinting);
    EXPECT_TRUE(run->stopRequested());
    EXPECT_TRUE(allLabelsAlive());

    run.reset();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, 5000));
}

} // namespace
