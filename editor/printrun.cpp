// The Print command and the print run of the main window: the print dialog, the label check, the
// job, the page loop with its progress panel and cancel button, and putting the window back as it
// was, whichever way the run ends.

#include "editor/TFZembrolat.h"
#include "editor/resizehandles.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "sheet/TFPrint.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/pagelayout.h"
#include "sheet/printbitmap.h"
#include "sheet/printcheck.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printmessages.h"
#include "sheet/printorder.h"
#include "sheet/printstate.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <thread>
#include <utility>

struct TFZembrolat::ProgressRecord {
    QString caption;
    bool shown = false;
};

namespace {

// What the print dialog reads from and writes to the window.
class WindowPrintHost : public PrintDialogHost {
public:
    explicit WindowPrintHost(TFZembrolat& window) : window(window), ui(*window.ui) {}

    QString sheetCountText() const override { return ui.Edit10->text(); }
    // The box's own change handler takes the count into the document.
    void setSheetCountText(const QString& text) override { ui.Edit10->setText(text); }
    QString printerCaption() const override { return ui.LabelImpresora->text(); }
    QString formatCaption() const override { return ui.Label20->text(); }
    QString paperCaption() const override { return ui.LabelPapel->text(); }
    QString sizeCaption() const override { return ui.Label21->text(); }
    QString printableSizeCaption() const override { return ui.LabelImprimible->text(); }
    bool printerMakesCopies() const override { return window.printer.supportsMultipleCopies(); }
    int printerCopies() const override { return window.printer.copies(); }
    bool printerCollates() const override { return window.printer.supportsCollation(); }

private:
    TFZembrolat& window;
    Ui::TFZembrolat& ui;
};

// Commands disabled for the length of a run and given back the state they had, however the run
// ends.
class CommandsDisabled {
public:
    // more: widgets of the sheet, any of them null.
    CommandsDisabled(std::initializer_list<QWidget*> widgets,
                     std::initializer_list<QAction*> actions,
                     const std::array<QWidget*, kHandleCount>& more = {}) {
        // Each widget's own setting, not what its parent makes of it: a button on a page that is
        // itself disabled here must come back enabled.
        for (QWidget* widget : widgets)
            this->widgets.emplace_back(widget, !widget->testAttribute(Qt::WA_ForceDisabled));
        for (QWidget* widget : more)
            if (widget)
                this->widgets.emplace_back(widget, !widget->testAttribute(Qt::WA_ForceDisabled));
        for (auto& [widget, enabled] : this->widgets)
            widget->setEnabled(false);
        for (QAction* action : actions) {
            this->actions.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
    }
    ~CommandsDisabled() {
        for (auto& [widget, enabled] : widgets)
            if (widget) widget->setEnabled(enabled);
        for (auto& [action, enabled] : actions)
            if (action) action->setEnabled(enabled);
    }
    CommandsDisabled(const CommandsDisabled&) = delete;
    CommandsDisabled& operator=(const CommandsDisabled&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> widgets;
    std::vector<std::pair<QPointer<QAction>, bool>> actions;
};

// The labels cannot be clicked, dragged or edited while they are being printed.
class LabelsDisabled {
public:
    explicit LabelsDisabled(const std::vector<MyLabel*>& labels)
        : labels(labels), epoch(documentEpoch()) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i]) labels[i]->setEnabled(false);
    }
    ~LabelsDisabled() { release(); }
    LabelsDisabled(const LabelsDisabled&) = delete;
    LabelsDisabled& operator=(const LabelsDisabled&) = delete;

    void release() {
        if (released) return;
        released = true;
        // The labels of a document closed meanwhile are gone.
        if (documentEpoch() != epoch) return;
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i]) labels[i]->setEnabled(true);
    }

private:
    const std::vector<MyLabel*>& labels;
    uint64_t epoch;
    bool released = false;
};

// The message of a failure inside the job. Memory that ran out is told in the system's words.
QString printFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return langText(95) + QLatin1Char('\n') + systemErrorLangText(ENOMEM);
    } catch (...) {
    }
    const FailureMessage message = failureMessage(failure);
    if (message.kind == FailureMessage::Kind::Other)
        return langText(95) + QStringLiteral("\n\n") + getLastErrorText();
    return langText(95) + QLatin1Char('\n') + message.text;
}

// The printer's last failure: what failed (a PDF file that could not be written, a job that
// could not be sent to a queue), where, and why, in the interface language.
Exception printerFailure(const Printer& printer) {
    const QString text = printerFailureText(printer.lastFailure());
    return Exception(text.isEmpty() ? langText(100) : text);
}

} // namespace

void TFZembrolat::setupPrintRun() {
    connect(ui->Imprimir1, &QAction::triggered, this, guarded(&TFZembrolat::Imprimir1Click));
    connect(ui->BitBtn1, &QPushButton::clicked, this, guarded(&TFZembrolat::Imprimir1Click));
    connect(ui->SpeedButton3, &QToolButton::clicked, this,
            guarded(&TFZembrolat::SpeedButton3Click));
    // The PDF printer asks for its file as every other question of the window is asked.
    printer.setFileNamePrompt([this](const QString& suggestedPath) {
        return prompter().saveFileName(
            this, FileDialogSettings{QString(), QStringLiteral("PDF|*.pdf"), QStringLiteral("pdf")},
            suggestedPath);
    });
}

void TFZembrolat::Imprimir1Click() {
    if (isPrinterMissing()) {
        showMessageDialog(this, langText(84), langText(37));
        return;
    }
    // The command is disabled during a run; a key press queued before that must not start another.
    if (printRunActive()) return;

    WindowPrintHost host(*this);
    TFPrint dialog(this, &host);
    if (runModal(dialog) != QDialog::Accepted) return;

    cancelPrinting = false;
    SheetCursor cursor(label_vector);
    const int32_t copies = dialog.copies();
    const bool collate = dialog.collate();
    int32_t from = 1;
    int32_t to = readSheetCount(ui->Edit10->text(), 1);
    if (dialog.rangeChosen()) {
        const SheetRange range = parseSheetRange(dialog.rangeText());
        from = range.from;
        to = range.to;
        cursor.seek(from);
    }
    try {
        printSheets(from, to, copies, collate, &cursor);
    } catch (const Exception& e) {
        showMessageDialog(this, langText(85) + e.message(), langText(37));
    }
}

void TFZembrolat::printSheets(int32_t from, int32_t to, int32_t copies, bool collate,
                              SheetCursor* cursor) {
    // Once the run is over: the stop request is lowered (rulers and lists draw again) and the
    // commands that waited for the run go on.
    const auto afterRun = qScopeGuard([this] {
        if (printRunActive()) return;
        cancelPrinting = false;
        if (!commandsAfterPrintRun.empty())
            QTimer::singleShot(0, this, &TFZembrolat::runCommandsAfterPrintRun);
    });
    const PrintRunScope scope;
    const auto stopRequested = [&scope] { return scope.stopRequested(); };
    const auto documentClosed = [&scope] { return scope.documentClosed(); };

    QApplication::setOverrideCursor(Qt::WaitCursor);
    TimerReglas->stop();
    const auto restoreCursor = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        TimerReglas->start();
    });

    cancelPrinting = false;
    const PrintOrder order(from, to, copies, collate);

    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    ui->ScrollBox1->horizontalScrollBar()->setValue(0);

    n_pliegos = uint64_t(readSheetCount(ui->Edit10->text(), 0));
    if (n_pliegos == 0) {
        showMessageDialog(this, langText(109), langText(45));
        ui->PageControl1->setCurrentWidget(ui->TabSheet1);
        ui->Edit10->setFocus();
        ui->Edit10->selectAll();
        return;
    }
    for (size_t i = 0; i < label_vector.size(); ++i)
        if (label_vector[i]) label_vector[i]->nPliegos = n_pliegos;

    const LabelCheck check = verificaLabels(label_vector);
    if (check.verdict != LabelCheck::Verdict::Fits)
        selectCheckedLabel(check.labelIndex, check.focusIncrement);
    if (check.verdict == LabelCheck::Verdict::Refusal) throw Exception(check.text);
    if (check.verdict == LabelCheck::Verdict::Warning &&
        prompter().ask(this, check.text, langText(97), Prompter::Icon::Question,
                       Prompter::Buttons::YesNo) != idYes)
        return;

    // A sheet whose picture file is not there would come out without it: asked before anything
    // is sent. Files that are there but cannot be read are named after the run.
    const MissingPictures missing =
        order.totalPages() > 0
            ? missingPictureSheets(imageLists(label_vector), from, to, pictureFileOpens)
            : MissingPictures{};
    if (!missing.sheets.empty() &&
        prompter().ask(this, missingPicturesQuestion(missing.sheets), langText(41),
                       Prompter::Icon::Question, Prompter::Buttons::YesNo) != idYes)
        return;
    SheetTally unread;

    // From here on a print run is in progress. Commands that would change the labels being
    // printed wait for it; Print itself cannot start another.
    const CommandsDisabled commands(
        {ui->PageControl1, ui->BitBtn1, ui->BtnAbrirImagen, ui->SpeedButton4, ui->IncluirImagen,
         ui->Button1, ui->SpeedButton5, ui->SpeedButton6, ui->SpeedButton7, ui->ListBox1,
         ui->ListBox2, ui->ListBox3},
        {ui->Imprimir1, ui->Cortar1, ui->Pegar1, ui->Pegar2, ui->Eliminar1, ui->LabelEliminar,
         ui->Eliminar_etiqueta, ui->Eliminar_imagen, ui->EliminarImagendeFondo1, ui->Sequential1,
         ui->Variabledata1, ui->EImagenMenuOption, ui->VariableQR1, ui->Image_Left, ui->Image_Right,
         ui->Image_Up, ui->Image_Down, placingClick,
         // A copy would hold the value of the sheet being printed.
         ui->Copiar1, ui->LabelCopy},
        resizeHandles ? resizeHandles->pictures() : std::array<QWidget*, kHandleCount>{});

    // Every copy is a page of its own: the driver makes one.
    const int driverCopies = printer.copies();
    if (printer.isPrinting()) {
        printer.endJob();
        if (printer.isPrinting()) printer.abortJob();
    }
    printer.setCopies(1);
    const auto restoreCopies =
        qScopeGuard([this, driverCopies] { printer.setCopies(driverCopies); });

    std::optional<SheetCursor> ownCursor;
    if (!cursor) cursor = &ownCursor.emplace(label_vector);

    const QString title = getDocumentTitle();
    ProgressRecord progress;
    std::optional<LabelsDisabled> labelsOff;
    std::unique_ptr<PrintBitmap> background;
    try {
        progress.caption = ui->PProgressCaption->text();
        progress.shown = true;
        ui->PProgress->show();
        labelsOff.emplace(label_vector);

        // The page is read once: the printer and its paper cannot change during the run.
        const SheetPage page{printer.metrics(), scaleX, ui->Panel2->size()};
        if (backgroundLoaded && ui->IncluirImagen->isChecked() && backgroundBitmap &&
            !backgroundBitmap->isNull())
            background = std::make_unique<PrintBitmap>(*backgroundBitmap, page.printer, borde);
        RunPictureCache pictures;
        SheetTexts texts;

        bool pageStarted = false;
        bool noFile = false;
        const auto stopped = [&] { return noFile || stopRequested(); };
        playPrintRun(order, cursor, stopped, [&](const PrintPage& sheet) {
            if (pageStarted && !printer.isPrinting())
                throw Exception(langText(92) + QStringLiteral("\n\n") +
                                printerFailureText(printer.lastFailure()));
            ui->PProgressCaption->setText(progressCaption(sheet.number, order.totalPages()));
            // The cancel button and other commands run here.
            QCoreApplication::processEvents();
            // Stopped: not even a blank page.
            if (stopped()) return;
            // A sheet whose number cannot be written fails before its page begins: what was
            // sent holds whole sheets only.
            if (pageScalable(page)) texts.format(label_vector);
            if (!startPage(pageStarted, title, background.get())) {
                noFile = true;
                return;
            }
            // A sheet that has begun is finished: a cancel (or Exit, New or Open waiting for the
            // run) asked for while one of its pictures is converted takes effect after it. Only a
            // document closed under it (its labels gone) cuts it short, and then nothing of the
            // run is sent.
            printLabels(*printer.painter(), label_vector, page, documentClosed, &pictures, &texts);
            if (documentClosed()) {
                printer.abortJob();
                return;
            }
            // A sheet's copies all show the same pictures: its first page tells.
            if (sheet.pass != 0 || sheet.copy != 0) return;
            for (size_t i = 0; i < label_vector.size(); ++i) {
                const MyLabel* label = label_vector[i];
                if (label && pictures.pictureLeftOff(*label) &&
                    !missing.paths.contains(label->currentItem)) {
                    unread.add(sheet.sheet);
                    break;
                }
            }
        });

        // The pages sent so far are printed, after a cancel too.
        if (printer.isPrinting() && !printer.endJob()) throw printerFailure(printer);
    } catch (...) {
        QString message;
        try {
            message = printFailureText(std::current_exception());
        } catch (...) {
            message = langText(95);
        }
        // A queue still gets the whole sheets drawn before a failure of the program's own (a
        // number it cannot write). A PDF file is written only by a run that did not fail, so
        // that a file of the user's stays as it was. After any other failure (memory running
        // out) the engine's state is unknown and the job is dropped, as is one that cannot even
        // end.
        if (printer.isPrinting() && !printer.isPdf() &&
            failureMessage(std::current_exception()).kind == FailureMessage::Kind::Ours) {
            try {
                printer.endJob();
            } catch (...) {
            }
        }
        printer.abortJob();
        background.reset();
        if (labelsOff) labelsOff->release();
        restoreProgressPanel(progress);
        try {
            showMessageDialog(this, message, langText(41));
        } catch (const std::exception& e) {
            showPlainMessage(this, standardFailureText(e), langText(78));
        }
        return;
    }
    background.reset();
    if (labelsOff) labelsOff->release();
    restoreProgressPanel(progress);
    if (!unread.empty()) showMessageDialog(this, unreadPicturesMessage(unread), langText(41));
}

bool TFZembrolat::startPage(bool& pageStarted, const QString& title,
                            const PrintBitmap* background) {
    if (pageStarted) {
        // A page that cannot go out is told as a job that cannot be finished: what failed, and
        // the system's reason.
        if (!printer.newPage()) throw printerFailure(printer);
    } else {
        // The job starts with its first page: a run that prints nothing opens no job (which
        // would come out as one blank page).
        switch (printer.beginJob(title)) {
        case JobStart::Started:
            break;
        case JobStart::Cancelled:
            return false;
        case JobStart::Failed:
            throw printerFailure(printer);
        }
        if (!printer.isPrinting() || !printer.painter()) throw printerFailure(printer);
    }
    pageStarted = true;
    // Every picture, the background included, goes through PrintBitmap, which prints it lossless
    // and unsmoothed.
    if (background) background->print(*printer.painter());
    return true;
}

void TFZembrolat::restoreProgressPanel(ProgressRecord& record) {
    if (!record.shown) return;
    record.shown = false;
    ui->PProgress->hide();
    ui->PProgressCaption->setText(record.caption);
    record.caption.clear();
}

void TFZembrolat::SpeedButton3Click() {
    cancelPrinting = true;
    ui->PProgress->hide();
    // A moment for the printer's own dialogs to go before anything else is drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::this_thread::yield();
    QCoreApplication::processEvents();
}

void TFZembrolat::selectCheckedLabel(int index, bool focusIncrement) {
    if (index < 0 || size_t(index) >= label_vector.size() || !label_vector[size_t(index)]) return;
    MyLabel* label = label_vector[size_t(index)];
    if (selectedLabel) selectedLabel->hideSelection();
    selectedLabel = label;
    label->showSelection();
    ui->PageControl1->setCurrentWidget(ui->TabSheet3);
    showLabelProperties(label);
    if (focusIncrement) {
        ui->Edit9->setFocus();
        ui->Edit9->selectAll();
    }
}

bool TFZembrolat::deferUntilPrintRunEnds(std::function<void()> command) {
    if (!printRunActive()) return false;
    cancelPrinting = true;
    commandsAfterPrintRun.push_back(std::move(command));
    return true;
}

void TFZembrolat::runCommandsAfterPrintRun() {
    // Another run in progress posts them again when it ends.
    if (printRunActive()) return;
    const std::vector<std::function<void()>> commands = std::exchange(commandsAfterPrintRun, {});
    for (const std::function<void()>& command : commands)
        runGuarded(command);
}
