// A run of 10,000 A4 sheets into the PDF printer, as a print shop prints numbered tickets: a
// sequential number, a name from a list, a QR code with a different text on every sheet and a
// 300-dpi background picture on every page; and the same run without the background.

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

ProjectData tickets() {
    ProjectData d;
    d.printerName = pdfPrinterName();
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.paperName = QStringLiteral("A4");
    d.papermmx = 210;
    d.papermmy = 297;
    d.nPliegos = kSheets;

    ProjectLabel number;
    number.texto = QStringLiteral("No.000001");
    number.x = ProjectPosition{300.0, false};
    number.y = ProjectPosition{400.0, false};
    number.width = 120;
    number.desde = 1;
    number.hasta = kSheets;
    number.digitos = 6;
    number.textoPrevio = QStringLiteral("No.");
    d.labels.push_back(number);

    ProjectLabel names = number;
    names.type = ltVariableText;
    names.y = ProjectPosition{600.0, false};
    names.textoPrevio.clear();
    for (int i = 0; i < kSheets; ++i)
        names.vData.append(QStringLiteral("Participant %1 P\u00E9rez G\u00F3mez").arg(i + 1));
    d.labels.push_back(names);

    ProjectLabel codes;
    codes.type = ltVariableQR;
    codes.x = ProjectPosition{1400.0, false};
    codes.y = ProjectPosition{400.0, false};
    codes.width = 113;
    codes.height = 113;
    for (int i = 0; i < kSheets; ++i)
        codes.vData.append(
            QStringLiteral("https://example.org/t/%1").arg(i + 1, 8, 10, QLatin1Char('0')));
    d.labels.push_back(codes);
    return d;
}

// A ticket design at 300 dpi on A4: bands, frames and lettering, so that it compresses as a real
// one would.
QImage background() {
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.fill(QColor(250, 246, 236));
    QPainter p(&image);
    for (int band = 0; band < 12; ++band) {
        p.fillRect(QRect(0, band * 290, 2480, 60), QColor(200 - band * 10, 120, 60 + band * 12));
        p.setPen(QPen(QColor(40, 40, 90), 6));
        p.drawRect(QRect(80, band * 290 + 80, 2320, 180));
        p.setFont(QFont(QStringLiteral("DejaVu Serif"), 40));
        p.drawText(QRect(120, band * 290 + 100, 2200, 140), Qt::AlignCenter,
                   QStringLiteral("Gran Rifa Anual %1").arg(band + 1));
    }
    return image;
}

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
        if (!file.open(QIODevice::WriteOnly) || file.write(serializeProject(tickets(), 905)) < 0)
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
            window.backgroundBitmap = std::make_unique<QImage>(background());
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
    ZembrolatApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    qint64 with = 0, without = 0;
    const bool ok = run(folder.path(), true, "", &with) &&
                    run(folder.path(), false, "_no_background", &without);
    // What the background adds to the whole file: one stored copy, whatever the sheet count.
    if (ok) std::printf("printrun_10k_background_bytes: %lld bytes\n", (long long)(with - without));
    return ok ? 0 : 1;
}
