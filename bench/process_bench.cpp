// The whole program as a user runs it to print: the process starts, reads a project of 10,000
// numbered tickets, prints every sheet into a PDF file and exits; once with the ticket design as
// a background picture printed on every page, once without. The probe is the process: it opens
// the project and runs the Print command as the window does, without a screen.

#include "bench/benchutil.h"
#include "sheet/projectfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kSheets = 10000;

struct ProcessRun {
    double seconds = 0;
    double peakMb = 0; // the process's own peak resident memory
};

// Runs the probe with args and waits for it; nothing when it could not run or failed.
std::optional<ProcessRun> runProbe(const QStringList& args) {
    std::vector<QByteArray> bytes{QByteArray(ZBL_PROBE)};
    for (const QString& arg : args)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ProcessRun{seconds, usage.ru_maxrss / 1024.0};
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    useQuietMachine();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;

    ProjectData plain = ticketsProject(kSheets);
    plain.imprimirImagen = false;
    ProjectData withBackground = ticketsProject(kSheets);
    const QString picture = folder.filePath(QStringLiteral("design.png"));
    if (!ticketBackground().save(picture)) return 1;
    withBackground.imagePath = picture;
    withBackground.imprimirImagen = true;

    const struct {
        const char* tag;
        const ProjectData& project;
    } cases[] = {{"", plain}, {"_background", withBackground}};
    bool ok = true;
    for (const auto& c : cases) {
        const QString project = folder.filePath(QStringLiteral("tickets%1.zbl").arg(c.tag));
        const QString pdf = folder.filePath(QStringLiteral("tickets%1.pdf").arg(c.tag));
        if (!writeFile(project, serializeProject(c.project, 905))) return 1;
        std::optional<ProcessRun> best;
        for (int run = 0; run < 2; ++run) {
            const std::optional<ProcessRun> r =
                runProbe({QStringLiteral("print"), project, QStringLiteral("--pdf"), pdf});
            if (!r || QFileInfo(pdf).size() == 0) {
                std::fprintf(stderr, "process_bench: the probe did not print %s\n",
                             qPrintable(project));
                ok = false;
                break;
            }
            if (!best || r->seconds < best->seconds) best = r;
        }
        if (!best) continue;
        std::printf("process_print_10k%s: %.2f s\n", c.tag, best->seconds);
        std::printf("process_print_10k%s_peak_memory: %.0f MB\n", c.tag, best->peakMb);
    }
    return ok ? 0 : 1;
}
