// A run of 10,000 A4 sheets into the PDF printer, as a print shop prints numbered tickets: a
// sequential number, a name from a list, a QR code with a different text on every sheet and a
// 300-dpi background picture on every page; the same run without the background; and badges with
// a photo of their own on every sheet, each photo a file of its own.

#include "bench/benchutil.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "platform/guard.h"
#include "platform/printers.h"
#include "sheet/printcheck.h"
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
#include <optional>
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

// The tickets with a photo label whose list names kSheets photo files, one for each sheet, as
// badges are printed; the files are small pictures written into folder.
std::optional<ProjectData> badgesProject(const QString& folder) {
    ProjectData d = ticketsProject(kSheets);
    ProjectLabel photos;
    photos.type = ltVariableImage;
    photos.imagenEnBlanco = false;
    photos.x = ProjectPosition{300.0, false};
    photos.y = ProjectPosition{800.0, false};
    photos.width = 113;
    photos.height = 150;
    QDir(folder).mkdir(QStringLiteral("photos"));
    for (int i = 0; i < kSheets; ++i) {
        QImage photo(90, 120, QImage::Format_RGB32);
        photo.fill(QColor(200, 180 + i % 50, 160));
        QPainter p(&photo);
        p.fillRect(QRect(25, 20 + i % 30, 40, 50), QColor(60, 40 + i % 100, 30));
        p.end();
        const QString path = QDir(folder).filePath(QStringLiteral("photos/badge_%1.png").arg(i));
        if (!photo.save(path)) return std::nullopt;
        photos.vData.append(path);
    }
    d.labels.push_back(photos);
    return d;
}

bool run(const QString& folder, const ProjectData& data, bool withBackground, const char* tag,
         qint64* pdfBytes) {
    const QString project = QDir(folder).filePath(QStringLiteral("tickets.zbl"));
    {
        QFile file(project);
        if (!file.open(QIODevice::WriteOnly) || file.write(serializeProject(data, 905)) < 0)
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
    qint64 with = 0, without = 0, photos = 0;
    const ProjectData tickets = ticketsProject(kSheets);
    // The smaller run first: the process keeps the memory a run frees, so the peak of the run
    // after it is at least the first one's.
    bool ok = run(folder.path(), tickets, false, "_no_background", &without) &&
              run(folder.path(), tickets, true, "", &with);
    // What the background adds to the whole file: one stored copy, whatever the sheet count.
    if (ok) std::printf("printrun_10k_background_bytes: %lld bytes\n", (long long)(with - without));
    const std::optional<ProjectData> badges = badgesProject(folder.path());
    ok = ok && badges && run(folder.path(), *badges, false, "_photos", &photos);
    // The part of the photo run spent before it starts, looking for the photo files.
    if (ok) {
        const std::vector<QStringList> lists{badges->labels.back().vData};
        uint64_t missing = 0;
        const double ms = bestMs(3, [&] {
            missing += missingPictureSheets(lists, 1, kSheets, pictureFileOpens).sheets.count;
        });
        ok = missing == 0;
        std::printf("printrun_10k_photos_file_check: %.1f ms\n", ms);
    }
    return ok ? 0 : 1;
}
