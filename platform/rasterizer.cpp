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
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A pipe on which a child sends the error number of the start of a program that failed.
class ExecReport {
public:
    ExecReport() = default;
    ~ExecReport() {
        for (const int fd : ends)
            if (fd >= 0) ::close(fd);
    }
    ExecReport(const ExecReport&) = delete;
    ExecReport& operator=(const ExecReport&) = delete;

    bool open() { return ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0; }
    // In the child: only calls that are safe after fork.
    void send(int error) const {
        [[maybe_unused]] const ssize_t sent = ::write(ends[1], &error, sizeof error);
    }
    // The number the child sent, 0 when none came. The child sends it before Qt hears of the
    // failure, so it is there once Qt has told that the start failed.
    int received() const {
        int error = 0;
        return ::read(ends[0], &error, sizeof error) == ssize_t(sizeof error) ? error : 0;
    }

private:
    int ends[2] = {-1, -1};
};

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
    const QStringList arguments = {QStringLiteral("draw"),
                                   QStringLiteral("-q"),
                                   QStringLiteral("-o"),
                                   pngName,
                                   QStringLiteral("-r"),
                                   QStringLiteral("300"),
                                   QStringLiteral("-B"),
                                   QStringLiteral("1000"),
                                   QFileInfo(document).absoluteFilePath(),
                                   QStringLiteral("1")};
    // Qt tells why a program did not start only as text, and words some reasons itself, in its
    // own translation. So the child, once Qt has set it up, starts the tool itself and sends the
    // error number of a start that failed through this pipe; Qt's own start then fails alike.
    ExecReport report;
    if (!report.open()) {
        page.startError = errno;
        return page;
    }
    std::vector<QByteArray> words{QFile::encodeName(tool)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    process.setChildProcessModifier([&argv, &report] {
        ::execv(argv[0], argv.data());
        report.send(errno);
    });
    process.start(tool, arguments);
    if (!process.waitForStarted(-1)) {
        // Nothing from the child when it never came to start the tool (no process could be
        // made): Qt's text is all there is then.
        const int error = report.received();
        page.startError = error ? error : errorNumberOfText(process.errorString());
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
