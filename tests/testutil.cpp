#include "tests/testutil.h"

#include "editor/app.h"
#include "platform/numconv.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QWidget>

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <grp.h>
#include <utility>

// Registers itself through setLabelHost at once, so labels built afterwards find it; the panel
// gets a fixed size of 1200 by 1600 pixels.
FakeLabelHost::FakeLabelHost(int px, int mm)
    : panel(std::make_unique<QWidget>()), widthPx(px), widthMm(mm) {
    panel->resize(1200, 1600);
    setLabelHost(this);
}

FakeLabelHost::~FakeLabelHost() {
    // Labels still on the panel go first, while they can still reach their host.
    panel.reset();
    setLabelHost(nullptr);
}

// Scales by widthPx / widthMm and rounds with roundHalfAway; with the defaults, 10 mm gives 1920 *
// 10 / 508 = 37.795..., so 38. mmToPxY uses the same scale.
int FakeLabelHost::mmToPxX(double mm) const {
    return roundHalfAway(widthPx * mm / widthMm);
}

FileSizeLimit::FileSizeLimit(unsigned long limit) {
    // SIGXFSZ is ignored first, so a write that crosses the limit fails with EFBIG instead of
    // killing the process with the signal's default action.
    savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    savedCurrent = saved.rlim_cur;
    savedMaximum = saved.rlim_max;
    // Only the soft limit is lowered and the hard limit is kept, so the destructor can raise the
    // soft limit back without privilege.
    const rlimit lower{limit, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lower);
}

FileSizeLimit::~FileSizeLimit() {
    // The limits come back before the signal disposition, so SIGXFSZ is never at its default while
    // the lowered limit still holds.
    const rlimit saved{savedCurrent, savedMaximum};
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
}

QString testDataPath(const QString& name) {
    // ZBL_TEST_DATA is a string literal joined to the slash at compile time; name is appended
    // unchecked, so "sub/x.zbl" reaches a subfolder.
    return QStringLiteral(ZBL_TEST_DATA "/") + name;
}

// The descriptor is non-blocking so written() never waits. When inotify_init1 fails, fd is
// negative, watch stays -1 and watching() is false.
WriteWatch::WriteWatch(const QString& path) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd >= 0)
        watch =
            inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_MODIFY | IN_CLOSE_WRITE);
}

WriteWatch::~WriteWatch() {
    if (fd >= 0) ::close(fd);
}

bool WriteWatch::written() const {
    // Reads the events queued since construction or the last call. On an empty queue the
    // non-blocking read returns -1 at once, hence false. Reading consumes the events, so a second
    // call with no new write returns false.
    if (watch < 0) return false;
    alignas(inotify_event) char events[4096];
    // Every event asked for is a write.
    return ::read(fd, events, sizeof events) > 0;
}

PipeReaderLater::PipeReaderLater(const QString& pipe, int timeoutMs)
    : waiter([this, name = QFile::encodeName(pipe), timeoutMs] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return goneBefore; }))
              reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      }) {}

PipeReaderLater::~PipeReaderLater() {
    letGo();
}

bool PipeReaderLater::letGo() {
    {
        // goneBefore is set under the mutex, so the waiter cannot miss it between testing the
        // predicate and sleeping.
        const std::lock_guard<std::mutex> lock(mutex);
        goneBefore = true;
    }
    done.notify_all();
    if (waiter.joinable()) waiter.join();
    // After join only this thread touches reader. The open end is closed and reader becomes -1, so
    // a second call (the destructor's) returns false.
    const bool came = reader >= 0;
    if (came) ::close(std::exchange(reader, -1));
    return came;
}

bool unnamedFilesIn(const QString& folder) {
    // O_TMPFILE asks for an inode with no directory entry. A file system without it, or a folder
    // that cannot be written, fails the open and gives false; the probe file vanishes on close.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

qint64 openFileSizeIn(qint64 pid, const QString& folder) {
    // Follows each /proc/PID/fd link. The target must start with folder plus a slash, so folder
    // /tmp/a does not match /tmp/ab, and folder must have no trailing slash. stat on the link path
    // reaches the open file itself. Entries that vanish before stat are skipped.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    qint64 largest = -1;
    for (const QString& fd : folderEntries(fds)) {
        const QString open = fds + QLatin1Char('/') + fd;
        if (!QFile::symLinkTarget(open).startsWith(folder + QLatin1Char('/'))) continue;
        struct stat st {};
        if (::stat(QFile::encodeName(open).constData(), &st) == 0)
            largest = std::max<qint64>(largest, st.st_size);
    }
    return largest;
}

ProjectData bulkySheets(const QString& background) {
    // 210 by 297 mm is A4; the single sequential label runs from 1 to 1000, one number for each of
    // the 1000 sheets.
    ProjectData project;
    project.papermmx = 210;
    project.papermmy = 297;
    project.nPliegos = 1000;
    project.imagePath = background;
    ProjectLabel number;
    number.type = ltSequential;
    number.desde = 1;
    number.hasta = 1000;
    project.labels.push_back(number);
    return project;
}

::testing::AssertionResult killWhileWriting(QProcess& run, const QString& folder, int limitMs) {
    // Polls every 20 ms until a file the run holds open in folder has 600 * 1024 = 614400 bytes.
    // The running state is checked before the deadline, so an early exit is reported as such even
    // after time is up.
    const QDeadlineTimer deadline(limitMs);
    while (openFileSizeIn(run.processId(), folder) < 600 * 1024) {
        if (run.state() != QProcess::Running)
            return ::testing::AssertionFailure() << "the run ended before it could be killed";
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "the run wrote too little";
        QThread::msleep(20);
    }
    ::kill(pid_t(run.processId()), SIGKILL);
    if (!run.waitForFinished() || run.exitStatus() != QProcess::CrashExit)
        return ::testing::AssertionFailure() << "the run was not killed";
    return ::testing::AssertionSuccess();
}

QStringList folderEntries(const QString& folder) {
    // Sorted by name so listings compare stably; a missing folder gives an empty list.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // The placeholder keeps an unreadable file apart from an empty one in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool fillDisk(const QString& filler) {
    QFile fill(filler);
    // Unbuffered makes each 4096-byte write reach the file at once, so the loop stops at the first
    // short or failed write. Reaching that point is a success; the file stays for the caller to
    // remove.
    if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray block(4096, 'x');
    while (fill.write(block) == block.size()) {
    }
    return true;
}

QImage noisePicture(QSize size, uint32_t seed) {
    QImage noise(size, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            // One linear congruential step modulo 2^32 per pixel, in row order. The top 24 bits of
            // the state become the RGB value, since the low bits of such a generator repeat
            // quickly. The same seed and size give the same image.
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    return noise;
}

ThreadLocale::ThreadLocale(const char* name)
    : locale(newlocale(LC_ALL_MASK, name, locale_t(nullptr))) {
    if (locale) saved = uselocale(locale);
}

ThreadLocale::~ThreadLocale() {
    if (!locale) return;
    // The previous locale goes back before freeing, since a locale must not be freed while this
    // thread still uses it.
    uselocale(saved);
    freelocale(locale);
}

QtsOwnTexts::QtsOwnTexts(bool spanish) {
    useQtTranslation(spanish);
    // English needs no catalogue, so it is always active. For Spanish, a known Qt text that comes
    // back untranslated shows that no catalogue was loaded.
    isActive = !spanish || QCoreApplication::translate("QIODevice", "Permission denied") !=
                               QLatin1String("Permission denied");
}

QtsOwnTexts::~QtsOwnTexts() {
    // Back to English whatever the constructor found.
    useQtTranslation(false);
}

ScopedEnv::ScopedEnv(const char* name, std::optional<QByteArray> value)
    : var(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {
    if (value)
        qputenv(var, *value);
    else
        qunsetenv(var);
}

ScopedEnv::~ScopedEnv() {
    if (had)
        qputenv(var, old);
    else
        qunsetenv(var);
}

void reconnectCups() {
    // Dropping the remembered server makes libcups read CUPS_SERVER again on its next use.
    cupsSetServer(nullptr);
}

NoCupsEnvironment::NoCupsEnvironment() {
    // Runs after the four ScopedEnv members are built, so libcups picks up the unreachable server
    // set by them.
    reconnectCups();
}

NoCupsEnvironment::~NoCupsEnvironment() {
    // The variables are restored after this body: look for the server again on next use.
    cupsSetServer(nullptr);
}

QRect nonWhiteBox(const QImage& image) {
    // Starts from an inverted box that the first non-white pixel collapses onto; right still -1
    // means none was found. The two-corner QRect includes both corners, so a single pixel at (3,4)
    // gives a 1 by 1 box.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // qRgb has full alpha, so on an image with alpha a transparent white pixel counts as
            // non-white.
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QString shownToolTip(const QWidget& widget) {
    // Parsing the tooltip as HTML drops tags and decodes entities, giving the words the user
    // reads.
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // C.UTF-8 keeps the tools' output in untranslated form for the patterns that read it;
    // offscreen lets the program's own Qt tools start without a display.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolResult result;
    // A program that cannot start also fails here. On timeout the process is killed and given a
    // second to end; the default result has ok false and empty output.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    // A crash or a nonzero exit gives ok false, but both outputs are still kept for the failure
    // message.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

int pdfPageCount(const QString& pdf) {
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // Compiled once. It matches "Pages:" and its digits anywhere in the output; a failed run has
    // empty output, hence -1.
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpressionMatch m = re.match(info.text());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage renderPdfPage(const QString& pdf, int page, int dpi, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("page-%1.png").arg(page));
    // Removing an older PNG first means a failed render cannot return a stale picture from an
    // earlier call.
    QFile::remove(png);
    const ToolResult draw =
        runTool(QStringLiteral("mutool"),
                {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                 QString::number(dpi), QStringLiteral("-c"), QStringLiteral("rgb"),
                 QStringLiteral("-o"), png, pdf, QString::number(page)});
    if (!draw.ok) return {};
    // The RGB output and the RGB32 conversion give pixels that compare directly with qRgb values.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The standard output of a tool that must be installed and succeed.
QByteArray toolOutput(const QString& name, const QStringList& args) {
    // Looked up in PATH first, so a missing tool is reported as not installed rather than as a
    // failed run. A failed run still returns what it printed, after the expectation fails.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) {
        ADD_FAILURE() << name.toStdString() << " is not installed";
        return {};
    }
    const ToolResult result = runTool(program, args, 60000);
    EXPECT_TRUE(result.ok) << name.toStdString() << ": " << result.err.toStdString();
    return result.out;
}

// The bytes zbar reads from the picture. Without -Sbinary zbar guesses a character set for
// 8-bit data even with --raw (it turns the UTF-8 of "\u00F1", C3 B1, into Big5's U+7C3D);
// with it zbar prints the symbol's bytes as they are, with no line end after them.
QByteArray zbarDecode(const QImage& picture) {
    // The picture passes through a PNG in a temporary folder that is removed on return. A folder
    // or save failure is a test failure and gives empty bytes.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const QString file = dir.filePath(QStringLiteral("symbol.png"));
    if (!picture.save(file, "PNG")) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return {};
    }
    return toolOutput(QStringLiteral("zbarimg"), {"--raw", "-q", "-Sbinary", file});
}

// A right-click on a text box and a choice of its standard pop-up menu by the command's English
// name ("Paste", "Copy", ...).
void chooseFromContextMenu(QLineEdit* box, const QString& command) {
    const QPoint at(box->width() / 2, box->height() / 2);
    // The event is sent synchronously. The line edit's handler must leave its menu open without
    // blocking, so that activePopupWidget finds it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        const QString name =
            action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (name == command && action->isEnabled()) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    // Closed so that a menu with no matching command does not stay the active popup for later
    // input.
    menu->close();
    ADD_FAILURE() << "no command " << command.toStdString() << " in the pop-up menu";
}

AsAnotherUser::AsAnotherUser() : root(geteuid() == 0) {
    // setfsuid changes only the calling thread's file-system user id, used in file access checks.
    // Only root may switch it, so a user who is not root keeps its own.
    if (root) setfsuid(65534);
}

AsAnotherUser::AsAnotherUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
    : root(geteuid() == 0) {
    if (!root) return;
    // The count is read first, then the list is filled; a failure in either call gives an empty
    // saved list.
    savedGroups.resize(size_t(std::max(0, getgroups(0, nullptr))));
    savedGroups.resize(size_t(std::max(0, getgroups(int(savedGroups.size()), savedGroups.data()))));
    setgroups(groups.size(), groups.data());
    setfsgid(gid);
    groupSet = true;
    setfsuid(uid);
}

AsAnotherUser::~AsAnotherUser() {
    if (!root) return;
    // The user id goes back first. The group id returns to the effective one and the saved groups
    // are restored only when this object changed them.
    setfsuid(0);
    if (!groupSet) return;
    setfsgid(getegid());
    setgroups(savedGroups.size(), savedGroups.data());
}
