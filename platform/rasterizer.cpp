#include "platform/rasterizer.h"

#include "platform/errortext.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

// The most of the tool's error output kept: its last line is wanted, and a tool that never stops
// talking must not fill the memory.
constexpr qsizetype kErrorTail = 4096;

void keepTail(QByteArray& tail, const QByteArray& more) {
    tail += more;
    if (tail.size() > kErrorTail) tail.remove(0, tail.size() - kErrorTail);
}

QString lastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const QByteArray trimmed = line->trimmed();
        if (!trimmed.isEmpty()) return QString::fromLocal8Bit(trimmed);
    }
    return {};
}

} // namespace

// A conversion's own folder, which goes with all it holds.
class ConvertedPage::Folder {
public:
    explicit Folder(QString path) : path(std::move(path)) {}
    ~Folder() { QDir(path).removeRecursively(); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const QString path;
};

ConvertedPage::ConvertedPage() = default;
ConvertedPage::ConvertedPage(ConvertedPage&&) noexcept = default;
ConvertedPage& ConvertedPage::operator=(ConvertedPage&&) noexcept = default;
ConvertedPage::~ConvertedPage() = default;

QString ConvertedPage::folderPath() const {
    return folder ? folder->path : QString();
}

ConvertedPage convertPdfToPng(const QString& document, const std::function<void()>& whileWaiting,
                              std::chrono::milliseconds timeLimit) {
    ConvertedPage page;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (tool.isEmpty()) {
        page.startError = ENOENT;
        return page;
    }

    // Each conversion has a folder of its own (0700), so two loads that overlap (one started
    // from the other's wait) never share a file, and nobody else can read or plant the page.
    QByteArray made = QFile::encodeName(temporaryFolder() + QStringLiteral("/zbl-XXXXXX"));
    if (!::mkdtemp(made.data())) {
        page.startError = errno;
        return page;
    }
    page.folder = std::make_unique<ConvertedPage::Folder>(QFile::decodeName(made));

    // The output is named relative to the folder: mutool expands "%d" in an output path, and the
    // temporary folder's path is not ours to choose.
    const QString pngName = QStringLiteral("page.png");
    QProcess process;
    process.setWorkingDirectory(page.folder->path);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // What the tool says is read as it comes (the wait below delivers it), keeping only its end.
    QByteArray errorTail;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&process, &errorTail] {
        keepTail(errorTail, process.readAllStandardError());
    });
    process.start(tool, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"),
                         pngName, QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-B"),
                         QStringLiteral("1000"), QFileInfo(document).absoluteFilePath(),
                         QStringLiteral("1")});
    if (!process.waitForStarted(-1)) {
        // Qt has the reason only as the system's words.
        page.startError = errorNumberOfText(process.errorString());
        return page;
    }

    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(int(rasterizerSlice.count()))) {
        if (process.state() == QProcess::NotRunning) break;
        if (clock.elapsed() >= timeLimit.count()) {
            process.kill();
            process.waitForFinished(-1);
            page.outcome = ConvertedPage::Outcome::TimedOut;
            return page;
        }
        if (whileWaiting) whileWaiting();
    }
    keepTail(errorTail, process.readAllStandardError());
    page.outcome = ConvertedPage::Outcome::Finished;
    page.pngPath = QDir(page.folder->path).filePath(pngName);
    page.toolFailed = process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
    page.errorLine = lastLine(errorTail);
    return page;
}
