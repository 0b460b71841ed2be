// zbl-probe: runs the program's own code on a project file, without a screen, for tests and for
// looking into a file by hand. The main window reads the file, the print command runs with its
// dialog answered from the options, and the program's messages become the exit status.
//
//   zbl-probe values FILE.zbl [--from A --to B]
//       one line per sheet and label: "SHEET<TAB>LABEL<TAB>VALUE", the text a text label prints
//       on that sheet, or the image file or QR text of an image or QR label (labels counted from
//       0, sheets from 1; all sheets of the document unless a range is given)
//   zbl-probe print FILE.zbl --pdf OUT.pdf [--printer NAME] [--sheets N] [--from A --to B]
//                            [--copies C] [--collate]
//       the whole print run into a PDF file (the built-in PDF printer), or into the printer NAME
//       (a CUPS queue; then --pdf is not given)
//   zbl-probe resave FILE.zbl OUT.zbl
//       reads the file and writes the document to OUT.zbl
//
// Nothing else is printed. A failure exits with 1 and the program's message on stderr; wrong
// arguments exit with 2.

#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/printers.h"
#include "sheet/TFPrint.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printorder.h"
#include "sheet/prompt.h"

#include "ui_TFPrint.h"
#include "ui_TFZembrolat.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// Answers every question as a user who goes ahead would (Yes to "Continue anyway?", No to
// "Save changes?") and keeps every message, which the probe reports as the failure.
class ProbePrompter : public Prompter {
public:
    void message(QWidget*, const QString& text, const QString&) override { shown.append(text); }
    int ask(QWidget*, const QString& text, const QString&, Icon, Buttons buttons) override {
        switch (buttons) {
        case Buttons::Ok:
            shown.append(text);
            return idOk;
        case Buttons::YesNo:
            return idYes;
        case Buttons::YesNoCancel:
            return idNo;
        }
        return idCancel;
    }
    QString openFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }

    QStringList shown;
};

void writeOut(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return 1;
}

int usage(const QString& message) {
    std::fprintf(stderr, "zbl-probe: %s\n", message.toUtf8().constData());
    return 2;
}

class Probe {
public:
    explicit Probe(const QCommandLineParser& options) : options(options) {
        setPrompter(&prompts);
        setUncaughtHandler([this](const QString& text) { prompts.shown.append(text); });
    }
    ~Probe() {
        setModalRunner({});
        setUncaughtHandler({});
        setPrompter(nullptr);
    }

    // The message to fail with once something was shown; empty when nothing was.
    QString shownMessage() const { return prompts.shown.join(QLatin1Char('\n')); }

    // Paths are given to the program as typed, as the window gives them: cleaning ".." as text
    // would name another file where a folder on the way is a link.
    bool open(TFZembrolat& window, const QString& file) {
        if (!QFileInfo(file).isFile()) {
            prompts.shown.append(QStringLiteral("%1: no such file").arg(file));
            return false;
        }
        window.openProject(file);
        // Opening reports what it could not load (a background, a picture) and goes on: only a
        // file that was not taken is a failure.
        if (window.projectPath != file) {
            if (prompts.shown.isEmpty())
                prompts.shown.append(file + QStringLiteral(": not opened"));
            return false;
        }
        prompts.shown.clear();
        return true;
    }

    std::optional<SheetRange> range(const TFZembrolat& window) const {
        if (options.isSet(QStringLiteral("from")) != options.isSet(QStringLiteral("to")))
            return std::nullopt;
        if (!options.isSet(QStringLiteral("from")))
            return SheetRange{1, strToIntDef(window.ui->Edit10->text(), 1)};
        return SheetRange{strToIntDef(options.value(QStringLiteral("from")), 0),
                          strToIntDef(options.value(QStringLiteral("to")), 0)};
    }

    int values(TFZembrolat& window) {
        const std::optional<SheetRange> sheets = range(window);
        if (!sheets) return usage(QStringLiteral("--from and --to go together"));
        QString out;
        // The order and the cursor of the print run, one copy of each sheet.
        const PrintOrder order(sheets->from, sheets->to, 1, true);
        SheetCursor cursor(window.label_vector);
        cursor.seek(sheets->from);
        // A number a label cannot write (a Roman numeral out of range) ends the listing with
        // the program's message, after the lines before it.
        try {
            playValues(window, order, cursor, out);
        } catch (...) {
            writeOut(out);
            return fail(uncaughtExceptionText(std::current_exception()));
        }
        writeOut(out);
        return 0;
    }

    static void playValues(TFZembrolat& window, const PrintOrder& order, SheetCursor& cursor,
                           QString& out) {
        playPrintRun(
            order, &cursor, [] { return false; },
            [&](const PrintPage& page) {
                for (size_t i = 0; i < window.label_vector.size(); ++i) {
                    MyLabel& label = *window.label_vector[i];
                    QString value;
                    switch (label.type) {
                    case ltSequential:
                        value = label.formatNumber(label.currentValue);
                        break;
                    case ltVariableText:
                        value = label.formatVariableText(label.currentItem);
                        break;
                    case ltVariableImage:
                    case ltVariableQR:
                        value = label.currentItem;
                        break;
                    }
                    out += QStringLiteral("%1\t%2\t%3\n").arg(page.sheet).arg(i).arg(value);
                }
            });
    }

    int print(TFZembrolat& window) {
        const bool toFile = options.isSet(QStringLiteral("pdf"));
        const QString name = options.isSet(QStringLiteral("printer"))
                                 ? options.value(QStringLiteral("printer"))
                                 : (toFile ? pdfPrinterName() : QString());
        if (!name.isEmpty()) {
            const QList<PrinterEntry> printers = installedPrinters();
            const int index = findPrinter(printers, name);
            if (index < 0) return fail(QStringLiteral("%1: no such printer").arg(name));
            if (toFile && !printers[index].isPdf)
                return usage(QStringLiteral("--pdf writes through the PDF printer only"));
            // Otherwise the job would ask for its file in a dialog that nobody answers.
            if (!toFile && printers[index].isPdf)
                return usage(QStringLiteral("the PDF printer writes the file --pdf names"));
            usePrinter(window, printers[index].name);
            if (!prompts.shown.isEmpty()) return fail(shownMessage());
        }
        if (toFile) window.printer.setPdfOutputPath(options.value(QStringLiteral("pdf")));
        if (options.isSet(QStringLiteral("from")) != options.isSet(QStringLiteral("to")))
            return usage(QStringLiteral("--from and --to go together"));

        setModalRunner([this](QDialog& dialog) { return answerPrintDialog(dialog); });
        try {
            window.Imprimir1Click();
        } catch (...) {
            prompts.shown.append(uncaughtExceptionText(std::current_exception()));
        }
        if (!prompts.shown.isEmpty()) return fail(shownMessage());
        return 0;
    }

    int resave(TFZembrolat& window, const QString& out) {
        window.projectPath = out;
        try {
            window.saveProject();
        } catch (...) {
            prompts.shown.append(uncaughtExceptionText(std::current_exception()));
        }
        if (!prompts.shown.isEmpty()) return fail(shownMessage());
        return 0;
    }

private:
    // The document's paper on another printer, as the printer page would set it.
    void usePrinter(TFZembrolat& window, const QString& name) {
        window.printerName = name;
        window.setPrinterPaper(window.dmPaperSize, int32_t(window.papermmx * 10.0),
                               int32_t(window.papermmy * 10.0), window.dmOrientation);
        if (window.printer.name() != name) {
            prompts.shown.append(QStringLiteral("%1: cannot be selected").arg(name));
            return;
        }
        window.ui->LabelImpresora->setText(name);
        window.setPrinterMissing(false);
        window.readPrinterPaper();
    }

    int answerPrintDialog(QDialog& dialog) {
        auto* print = qobject_cast<TFPrint*>(&dialog);
        if (!print) return QDialog::Rejected;
        Ui::TFPrint& ui = *print->ui;
        if (options.isSet(QStringLiteral("sheets")))
            ui.ENPliegos->setText(options.value(QStringLiteral("sheets")));
        if (options.isSet(QStringLiteral("from"))) {
            ui.RadioButton2->setChecked(true);
            ui.Edit1->setText(options.value(QStringLiteral("from")) + QLatin1Char('-') +
                              options.value(QStringLiteral("to")));
        }
        if (options.isSet(QStringLiteral("copies")))
            ui.SpinEdit1->setValue(strToIntDef(options.value(QStringLiteral("copies")), 1));
        ui.CheckBox1->setChecked(options.isSet(QStringLiteral("collate")));
        dialog.open();
        // A disabled Print button (no sheets) ignores the click: the dialog would stay open,
        // which is no print run either.
        if (!ui.BtnPrint->isEnabled())
            prompts.shown.append(QStringLiteral("The print dialog does not print: %1 %2")
                                     .arg(ui.LNPliegos->text(), ui.ENPliegos->text()));
        ui.BtnPrint->click();
        const int result = dialog.result();
        dialog.hide();
        return result;
    }

    const QCommandLineParser& options;
    ProbePrompter prompts;
};

// Qt's own chatter (a missing runtime folder, fonts it substitutes) is not the program's message:
// the probe's output stays the values and its messages.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv) {
    // The program's own process settings, so that the probe runs as the program does.
    ignoreFileSizeSignal();
    keepHeap();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietQt);
    ZembrolatApplication app(argc, argv);

    QCommandLineParser options;
    options.addPositionalArgument(QStringLiteral("command"),
                                  QStringLiteral("values, print or resave"));
    options.addOptions({
        {QStringLiteral("from"), QStringLiteral("First sheet."), QStringLiteral("A")},
        {QStringLiteral("to"), QStringLiteral("Last sheet."), QStringLiteral("B")},
        {QStringLiteral("pdf"), QStringLiteral("PDF file to print into."), QStringLiteral("OUT")},
        {QStringLiteral("printer"), QStringLiteral("Printer to print on."), QStringLiteral("NAME")},
        {QStringLiteral("sheets"), QStringLiteral("Number of sheets of the document."),
         QStringLiteral("N")},
        {QStringLiteral("copies"), QStringLiteral("Copies."), QStringLiteral("C")},
        {QStringLiteral("collate"), QStringLiteral("Collate the copies.")},
    });
    if (!options.parse(QCoreApplication::arguments())) return usage(options.errorText());
    const QStringList args = options.positionalArguments();
    const QString command = args.value(0);
    const int expected = command == QLatin1String("resave") ? 3 : 2;
    if ((command != QLatin1String("values") && command != QLatin1String("print") &&
         command != QLatin1String("resave")) ||
        args.size() != expected)
        return usage(QStringLiteral("usage: zbl-probe values|print|resave FILE.zbl [OUT.zbl] "
                                    "[options]"));
    if (command == QLatin1String("print") && !options.isSet(QStringLiteral("pdf")) &&
        !options.isSet(QStringLiteral("printer")))
        return usage(QStringLiteral("print needs --pdf OUT.pdf or --printer NAME"));

    int status = 1;
    {
        Probe probe(options);
        TFZembrolat window;
        if (!probe.open(window, args[1])) return fail(probe.shownMessage());
        if (command == QLatin1String("values"))
            status = probe.values(window);
        else if (command == QLatin1String("print"))
            status = probe.print(window);
        else
            status = probe.resave(window, args[2]);
    }
    std::fflush(stdout);
    return status;
}
