// A run of 10,000 A4 sheets into the PDF printer, as a print shop prints numbered tickets: a
// sequential number, a name from a list, a QR code with a different text on every sheet and a
// 300-dpi background picture on every page; and the same run without the background.

#include "bench/benchutil.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "platform/guard.h"
#include "platform/printers.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"

#include "ui_TFZembrolat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSheets = 10000;

// Goes ahead whatever is asked and keeps what is shown (a run that shows anything failed).
class GoAhead : public Prompter {
public:
    void message(QWidget*, const QString& text, const QString&) override { shown += text; }
    int ask(QWidget*, const QString& text, const QString&, Icon, Buttons buttons) override {
        if (buttons == Buttons::Ok) shown += text;
        return buttons == Buttons::YesNo ? idYes : idNo;
    }
    QString openFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString shown;
};

// Peak resident memory of the process so far (VmHWM), in MB; resettable on Linux.
double peakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool run(const QString& folder, bool withBackground, const char* tag, qint64* pdfBytes) {
    const QString project = QDir(folder).filePath(QStringLiteral("tickets.zbl"));
    {
        QFile file(project);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(serializeProject(ticketsProject(kSheets), 905)) < 0)
            return false;
    }
    const QString pdf = QDir(folder).filePath(QStringLiteral("%1.pdf").arg(tag));
    GoAhead prompts;
    setPrompter(&prompts);
    bool ok = false;
    {
        TFZembrolat window;
        window.openProject(project);
        if (window.projectPath != project || !window.printer.isPdf()) {
            std::fprintf(stderr, "printrun_bench: %s not opened on the PDF printer\n",
                         qPrintable(project));
            setPrompter(nullptr);
            return false;
        }
        window.printer.setPdfOutputPath(pdf);
        if (withBackground) {
            window.backgroundBitmap = std::make_unique<QImage>(ticketBackground());
            window.backgroundLoaded = true;
            window.borde = QMargins(0, 0, 0, 0);
        }
        window.ui->IncluirImagen->setChecked(withBackground);
        prompts.shown.clear();

        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        window.printSheets(1, kSheets, 1, true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double peak = peakMb();
        *pdfBytes = QFileInfo(pdf).size();
        ok = prompts.shown.isEmpty() && *pdfBytes > 0;
        if (!ok) std::fprintf(stderr, "printrun_bench: %s\n", qPrintable(prompts.shown));
        std::printf("printrun_10k%s_sheets_per_s: %.0f sheets/s\n", tag, kSheets / seconds);
        std::printf("printrun_10k%s_peak_memory: %.0f MB\n", tag, peak);
        std::printf("printrun_10k%s_pdf_per_sheet: %.0f bytes\n", tag, double(*pdfBytes) / kSheets);
    }
    setPrompter(nullptr);
    QFile::remove(pdf);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // As the program runs.
    keepHeap();
    ZembrolatApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    qint64 with = 0, without = 0;
    // The smaller run first: the process keeps the memory a run frees, so the peak of the run
    // after it is at least the first one's.
    const bool ok = run(folder.path(), false, "_no_background", &without) &&
                    run(folder.path(), true, "", &with);
    // What the background adds to the whole file: one stored copy, whatever the sheet count.
    if (ok) std::printf("printrun_10k_background_bytes: %lld bytes\n", (long long)(with - without));
    return ok ? 0 : 1;
}
