/*
 * Tests how the editor window starts: a single command-line argument, a dropped file or a queued
 * action is not acted on at once but armed on a single-shot timer and run once the event loop
 * turns. The window title is checked in both languages, and the entry wrapper's exit codes and
 * error boxes are checked too. Failed writes under a file-size limit are tested in a death-test
 * child. The built program itself is run as a separate process to check its ignored signals and
 * its first window. The Startup fixture installs a scripted prompter, collects uncaught-error
 * texts and fixes the screen geometry, and undoes all of this when each test ends.
 */
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "editor/preferences.h"

#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/screen.h"
#include "sheet/imageload.h"
#include "sheet/mylabel.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <stdexcept>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

// gtest finds this printer, so a failing comparison of QString values shows the text in quotes
// instead of raw bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Members are built in declaration order, so the scripted prompter is in place before any test
// body builds a window, and the temporary folder is removed with the fixture.
class Startup : public ::testing::Test {
protected:
    Startup() {
        // Each text the program would show for an uncaught error is recorded here, so tests can
        // expect none, or exactly one with a given wording.
        setUncaughtHandler([this](const QString& text) { uncaught.push_back(text); });
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    }
    ~Startup() override {
        setUncaughtHandler({});
        setScreenGeometryOverride({});
        // Tests change uiSpanish freely; putting the saved value back keeps one test's language
        // from leaking into the next.
        uiSpanish = savedLanguage;
    }

    // A project file as the program writes it.
    QString writeProject(const QString& name) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // The open is only an EXPECT: if it fails the test goes on, and it fails later when the
        // project does not read.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(serializeProject(ProjectData{}, 905));
        return path;
    }

    ScriptedPrompter prompt;
    std::vector<QString> uncaught;
    QTemporaryDir folder;
    const bool savedLanguage = uiSpanish;
};

// Returns false at once when no action is armed, so an ASSERT on it fails instead of waiting.
// Otherwise it runs the event loop for up to five seconds until one timeout is emitted. The spy is
// made after the active check, so only a firing still to come is counted.
bool waitForDeferredAction(TFZembrolat& window) {
    if (!window.deferredActionTimer || !window.deferredActionTimer->isActive()) return false;
    QSignalSpy fired(window.deferredActionTimer, &QTimer::timeout);
    return fired.wait(5000);
}

// The expected window title: the text langText(78), then " - ", then the document name. The error
// boxes below are captioned with the same text.
QString title(const QString& name) {
    return langText(78) + QStringLiteral(" - ") + name;
}

// The file name holds a space and two dots; the title and document name drop only the last suffix,
// so "rifa 2024.v2.zbl" shows as "rifa 2024.v2".
TEST_F(Startup, OneArgumentOpensThatProjectOnceTheLoopRuns) {
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "switched to Spanish" : "switched to English");
        const QString project = writeProject(QStringLiteral("rifa 2024.v2.zbl"));
        // A shell that keeps the quotes passes them on.
        TFZembrolat window({QLatin1Char('"') + project + QLatin1Char('"')});
        EXPECT_EQ(window.pendingProjectPath, project);
        ASSERT_NE(window.deferredActionTimer, nullptr);
        EXPECT_TRUE(window.deferredActionTimer->isSingleShot());
        EXPECT_EQ(window.deferredActionTimer->interval(), 10);
        // Nothing is opened before the message loop runs.
        EXPECT_TRUE(window.isUntitled());

        // Waiting runs the event loop, which is where the armed open finally loads the project.
        ASSERT_TRUE(waitForDeferredAction(window));
        EXPECT_EQ(window.projectPath, project);
        EXPECT_EQ(window.windowTitle(), title(QStringLiteral("rifa 2024.v2")));
        EXPECT_EQ(window.getDocumentTitle(), QStringLiteral("rifa 2024.v2"));

        // The title's words are the same in both languages; the name is never translated.
        uiSpanish = spanish;
        // Switching each way checks that the title is rebuilt from langText every time, while the
        // project name is kept as it is.
        window.applyLanguage();
        EXPECT_EQ(window.windowTitle(), title(QStringLiteral("rifa 2024.v2")));
        uiSpanish = !spanish;
        window.applyLanguage();
        EXPECT_EQ(window.windowTitle(), title(QStringLiteral("rifa 2024.v2")));
        EXPECT_TRUE(uncaught.empty());
    }
}

// The untitled name is taken in the language in force when resetDocument runs; applyLanguage
// leaves it alone, and only a later reset in English changes it.
TEST_F(Startup, UntitledNameStaysInTheLanguageOfTheReset) {
    uiSpanish = true;
    TFZembrolat window;
    // The constructor chose the language from the locale; make the reset Spanish.
    uiSpanish = true;
    window.resetDocument();
    EXPECT_EQ(window.windowTitle(), title(spanishStrings[105]));
    uiSpanish = false;
    window.applyLanguage();
    EXPECT_EQ(window.windowTitle(), title(spanishStrings[105]));
    EXPECT_TRUE(window.isUntitled());
    window.resetDocument();
    EXPECT_EQ(window.windowTitle(), title(englishStrings[105]));
}

TEST_F(Startup, NoneOrSeveralArgumentsOpenNothing) {
    const QString project = writeProject(QStringLiteral("a.zbl"));
    // No arguments, the same path twice, and a path followed by an option: anything but exactly
    // one argument arms nothing.
    const QStringList commandLines[] = {{}, {project, project}, {project, QStringLiteral("-x")}};
    for (const QStringList& arguments : commandLines) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        TFZembrolat window(arguments);
        EXPECT_EQ(window.deferredActionTimer, nullptr);
        EXPECT_TRUE(window.pendingProjectPath.isEmpty());
        EXPECT_TRUE(window.isUntitled());
    }
}

// The extension is the last suffix of the last path component, lower-cased, with its dot. Either
// slash separates components, so a dot in a folder name such as "ana.d" or "trabajos.2024" does
// not count. A name that is only ".zbl" counts as its extension, and a trailing dot gives ".".
TEST_F(Startup, ExtensionsOfDroppedFiles) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/home/ana/Rifa.ZBL"), QStringLiteral(".zbl")},
        {QStringLiteral("/home/ana/fondo.tar.JPEG"), QStringLiteral(".jpeg")},
        {QStringLiteral("/home/ana/README"), QString()},
        {QStringLiteral("/home/ana.d/README"), QString()},
        {QStringLiteral("C:\\trabajos.2024\\rifa"), QString()},
        {QStringLiteral("C:\\trabajos\\rifa.zbl"), QStringLiteral(".zbl")},
        {QStringLiteral("/home/ana/.zbl"), QStringLiteral(".zbl")},
        {QStringLiteral("/home/ana/fin."), QStringLiteral(".")},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(fileExtension(path), extension) << path.toStdString();
}

// Which deferred action a drop is expected to arm.
enum class Armed { Nothing, Project, Background };

struct DropCase {
    const char* what;
    QStringList urls;
    bool onEdit1;
    Armed armed;
};

// A .zbl arms a project open, and a picture or PDF arms a background load. Other extensions,
// several files at once and non-local URLs arm nothing, and the drop is refused. Each case builds
// a fresh window.
TEST_F(Startup, DroppedFiles) {
    const QString dir = folder.path() + QLatin1Char('/');
    const DropCase cases[] = {
        {"project, upper case", {dir + QStringLiteral("Rifa.ZBL")}, false, Armed::Project},
        {"JPEG picture", {dir + QStringLiteral("fondo.JPEG")}, false, Armed::Background},
        {"PDF document", {dir + QStringLiteral("scan.pdf")}, false, Armed::Background},
        {"text file", {dir + QStringLiteral("notas.txt")}, false, Armed::Nothing},
        {"no extension", {dir + QStringLiteral("README")}, false, Armed::Nothing},
        {"two files",
         {dir + QStringLiteral("a.zbl"), dir + QStringLiteral("b.zbl")},
         false,
         Armed::Nothing},
        {"remote file", {QStringLiteral("https://example.com/rifa.zbl")}, false, Armed::Nothing},
        {"project on Edit1", {dir + QStringLiteral("rifa.zbl")}, true, Armed::Project},
        {"text file on Edit1", {dir + QStringLiteral("notas.txt")}, true, Armed::Nothing},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A dropped project replaces the document only when it reads.
        if (c.armed == Armed::Project) writeProject(QFileInfo(c.urls.first()).fileName());
        TFZembrolat window;
        window.show();
        QLineEdit* edit = window.ui->Edit1;
        // The edit gets text so that a drop inserting the offered names would show up; it must
        // still read "12.5" after the drop.
        edit->setText(QStringLiteral("12.5"));
        QWidget* target = c.onEdit1 ? static_cast<QWidget*>(edit) : window.ui->Panel2;

        QMimeData data;
        QList<QUrl> urls;
        for (const QString& url : c.urls)
            urls.append(url.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(url) : QUrl(url));
        data.setUrls(urls);
        // File managers offer the names as text too, which an edit box would insert.
        data.setText(c.urls.join(QLatin1Char('\n')));

        const QPoint centre = target->rect().center();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Both the drag-enter and the drop are accepted exactly when something gets armed.
        EXPECT_EQ(enter.isAccepted(), c.armed != Armed::Nothing);
        QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(drop.isAccepted(), c.armed != Armed::Nothing);

        EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
        const QString file = c.urls.first();
        EXPECT_EQ(window.pendingProjectPath, c.armed == Armed::Project ? file : QString());
        EXPECT_EQ(window.pendingImagePath, c.armed == Armed::Background ? file : QString());
        const bool armed = window.deferredActionTimer && window.deferredActionTimer->isActive();
        EXPECT_EQ(armed, c.armed != Armed::Nothing);
        // Only the project case waits for the timer, since the deferred open is what sets
        // projectPath.
        if (c.armed == Armed::Project) {
            ASSERT_TRUE(waitForDeferredAction(window));
            EXPECT_EQ(window.projectPath, file);
        }
    }
}

// A drop sent before the window is shown arms nothing; showing the window is what turns drops on.
TEST_F(Startup, NoDropsBeforeTheWindowIsShown) {
    TFZembrolat window;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.filePath(QStringLiteral("rifa.zbl")))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.ui->Panel2, &drop);
    EXPECT_TRUE(window.pendingProjectPath.isEmpty());
    window.show();
    EXPECT_TRUE(window.acceptDrops());
}

TEST_F(Startup, OnlyTheLatestDeferredActionRuns) {
    TFZembrolat window;
    std::vector<char> ran;
    // Two arms before the timer fires: the second replaces the first, so only 'b' runs.
    window.armDeferredAction([&ran] { ran.push_back('a'); });
    window.armDeferredAction([&ran] { ran.push_back('b'); });
    // Arming shows the hourglass and pauses the rulers only while it arms.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.TimerReglas->isActive());
    ASSERT_TRUE(waitForDeferredAction(window));
    EXPECT_EQ(ran, std::vector<char>({'b'}));

    // An action may arm the next one (a drop while a project loads); the timer it runs under stays.
    QTimer* const timer = window.deferredActionTimer;
    // 'c' and 'e' run in this firing; 'd' is armed for the next one, not run inline.
    window.armDeferredAction([&] {
        ran.push_back('c');
        window.armDeferredAction([&ran] { ran.push_back('d'); });
        ran.push_back('e');
    });
    ASSERT_TRUE(waitForDeferredAction(window));
    // The first wait runs c and e and arms d; the second runs d.
    ASSERT_TRUE(waitForDeferredAction(window));
    EXPECT_EQ(ran, std::vector<char>({'b', 'c', 'e', 'd'}));
    EXPECT_EQ(window.deferredActionTimer, timer);

    // A failing action is reported like any command, and the next one still runs.
    window.armDeferredAction([] { throw Exception(QStringLiteral("No se pudo abrir")); });
    ASSERT_TRUE(waitForDeferredAction(window));
    // The exception's text reaches the uncaught handler with a full stop added: "No se pudo abrir"
    // becomes "No se pudo abrir.".
    EXPECT_EQ(uncaught, std::vector<QString>({QStringLiteral("No se pudo abrir.")}));
}

struct EntryCase {
    const char* what;
    std::function<int()> body;
    int exitCode;
    // The expected box text; the exit code is what runEntry must return.
    QString shown; // empty: no box
};

// runEntry returns the body's own code, and 1 for anything thrown. A program Exception shows its
// text with a full stop, and std::runtime_error shows no box. Both logic_error and a thrown int
// show "Error desconocido.". The box goes through ask, with an error icon and the langText(78)
// caption.
TEST_F(Startup, AnErrorAtStartIsShownAndEndsTheProgram) {
    const EntryCase cases[] = {
        {"normal end", [] { return 0; }, 0, QString()},
        {"program exception", []() -> int { throw Exception(QStringLiteral("Sin memoria")); }, 1,
         QStringLiteral("Sin memoria.")},
        {"runtime error", []() -> int { throw std::runtime_error("quiet"); }, 1, QString()},
        {"logic error", []() -> int { throw std::logic_error("x"); }, 1,
         QStringLiteral("Error desconocido.")},
        {"anything else", []() -> int { throw 42; }, 1, QStringLiteral("Error desconocido.")},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A local prompter stacked over the fixture's, so each case starts with an empty record;
        // its destructor restores the fixture's prompter.
        ScriptedPrompter script;
        EXPECT_EQ(runEntry(c.body), c.exitCode);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(script.questions.empty());
        } else {
            ASSERT_EQ(script.questions.size(), 1u);
            EXPECT_EQ(script.questions[0].text, c.shown);
            EXPECT_EQ(script.questions[0].caption, langText(78));
            EXPECT_EQ(script.questions[0].icon, Prompter::Icon::Error);
        }
    }
}

// A write past the user's file-size limit fails as any other write does, in the process as the
// program's first line leaves it: the program goes on, says why and leaves no file behind, for a
// project saved under a new name and for the stored language alike.
TEST_F(Startup, AFileSizeLimitNeverEndsTheProgram) {
    // In the threadsafe style the child re-runs the test binary for this test alone, so it builds
    // its own fixture and writes the preferences again before reaching EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString project = folder.filePath(QStringLiteral("large.zbl"));
    const QString prefs = getPrefFilePath();
    const QString prefsFolder = QFileInfo(prefs).absolutePath();
    // Larger than the limit once it is written again.
    const QByteArray oldPrefs = "[Pref]\nlang=1\n; " + QByteArray(3000, 'x') + '\n';
    ASSERT_TRUE(QDir().mkpath(prefsFolder));
    {
        QFile file(prefs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(oldPrefs), oldPrefs.size());
    }
    // Removes the preferences folder when the test ends, whether it passes or fails.
    const auto forgetPrefs = qScopeGuard([&] { QDir(prefsFolder).removeRecursively(); });

    // The child ignores the signal, then lowers the soft file-size limit to 1024 bytes. It adds
    // twenty labels to grow the project, saves under a scripted name and switches to English,
    // which stores the language. Both writes must fail with a shown message, leave the document
    // modified and leave no file. _exit skips destructors, so the child removes its folder itself
    // first.
    EXPECT_EXIT(
        {
            ignoreFileSizeSignal();
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            TFZembrolat window;
            for (int i = 0; i < 20; ++i)
                window.label_vector.push_back(new MyLabel(i, nullptr, ltSequential, true));
            window.ui->Guardar1->setEnabled(true);
            prompt.files = {project};
            window.ui->Guardarcomo1->trigger();
            window.ui->English1->trigger();
            for (const QString& text : uncaught)
                std::fprintf(stderr, "shown: %s\n", text.toUtf8().constData());
            std::fprintf(stderr, "modified: %d\n", int(window.isModified()));
            // The folder is the child's own (it made the test's fixture again); it ends without
            // unwinding, so it removes the folder itself.
            std::fprintf(stderr, "left: [%s]\n",
                         folderEntries(folder.path()).join(u' ').toUtf8().constData());
            std::fflush(stderr);
            folder.remove();
            _exit(0);
        },
        ::testing::ExitedWithCode(0),
        // The stored language is Spanish until the switch.
        "shown: Error al intentar guardar el archivo:\n\n[^\n]*large\\.zbl\nArchivo demasiado "
        "grande\\.\nshown: The chosen language could not be stored\\.\n\n[^\n]*pref\\.ini\n\nFile "
        "too large\\.\nmodified: 1\nleft: \\[\\]\n");
    // In the parent: no project file, an empty temporary folder, preferences byte for byte as
    // before, and no stray temporary file beside pref.ini.
    EXPECT_FALSE(QFileInfo::exists(project));
    EXPECT_EQ(folderEntries(folder.path()), QStringList());
    QFile file(prefs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), oldPrefs);
    EXPECT_EQ(folderEntries(prefsFolder), QStringList{QStringLiteral("pref.ini")});
}

// The program itself ignores the signal from its start.
TEST_F(Startup, TheProgramIgnoresTheFileSizeSignal) {
    // The program binary is looked for one folder above the test binary's own; the test is skipped
    // when it is missing.
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../zembrolat"));
    if (!QFile::exists(program))
        GTEST_SKIP() << "the program is not built at " << program.toStdString();
    // What the program does of its own, not what it inherits.
    const auto handler = std::signal(SIGXFSZ, SIG_DFL);
    const auto restore = qScopeGuard([handler] { std::signal(SIGXFSZ, handler); });
    QProcess zembrolat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Home and config point into the temporary folder, so the program's preferences land there and
    // not in the user's own.
    env.insert(QStringLiteral("HOME"), folder.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    // The program is killed: what it has in its temporary folder then goes with the test's.
    env.insert(QStringLiteral("TMPDIR"), folder.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    zembrolat.setProcessEnvironment(env);
    zembrolat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zembrolat.start(program, {});
    ASSERT_TRUE(zembrolat.waitForStarted(10000));
    // The program never ends by itself; the guard kills it and waits, however the test leaves.
    const auto stop = qScopeGuard([&zembrolat] {
        zembrolat.kill();
        zembrolat.waitForFinished(10000);
    });
    const QString status = QStringLiteral("/proc/%1/status").arg(zembrolat.processId());
    // SigIgn in /proc/<pid>/status is a hex mask with bit n-1 for signal n. On Linux SIGXFSZ is
    // 25, giving bit 24.
    const quint64 bit = quint64(1) << (SIGXFSZ - 1);
    // Polls for up to ten seconds; an unreadable status file or a clear bit counts as not yet, so
    // the program has time to install its setting.
    const bool ignored = QTest::qWaitFor(
        [&] {
            QFile file(status);
            if (!file.open(QIODevice::ReadOnly)) return false;
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("SigIgn:"))
                    return (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0;
            return false;
        },
        10000);
    EXPECT_TRUE(ignored);
}

// Runs an X tool against the test display; its output, or nothing when it failed.
QString runX(const QString& display, const QString& tool, const QStringList& arguments) {
    // The display is passed on the tool's command line; a failed or timed-out run gives an empty
    // string, which matches nothing below.
    const ToolResult result =
        runTool(tool, QStringList{QStringLiteral("-display"), display} + arguments, 10000);
    return result.ok ? result.text() : QString();
}

// Needs a running Xvfb given by ZBL_XVFB_DISPLAY. The program is started with a project argument,
// and the X window tree is polled until a window named after the project appears.
TEST_F(Startup, TheProgramShowsTheProjectNamedOnItsCommandLine) {
    const QString display = qEnvironmentVariable("ZBL_XVFB_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "ZBL_XVFB_DISPLAY is not set: scripts/test starts an Xvfb for this test";
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../zembrolat"));
    if (!QFile::exists(program))
        GTEST_SKIP() << "the program is not built at " << program.toStdString();

    const QString project = writeProject(QStringLiteral("zbl-start-probe.zbl"));
    QTemporaryDir home;
    QProcess zembrolat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // The program is killed: what it has in its temporary folder then goes with the test's.
    env.insert(QStringLiteral("TMPDIR"), home.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    zembrolat.setProcessEnvironment(env);
    zembrolat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zembrolat.start(program, {project});
    ASSERT_TRUE(zembrolat.waitForStarted(10000));
    const auto stop = qScopeGuard([&zembrolat] {
        zembrolat.kill();
        zembrolat.waitForFinished(10000);
    });

    // The window appears with the project's name once the deferred open has run.
    const QRegularExpression line(
        QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*zbl-start-probe)\".*\\s(\\d+)x(\\d+)\\+"),
        QRegularExpression::MultilineOption);
    QRegularExpressionMatch found;
    const bool appeared = QTest::qWaitFor(
        [&] {
            found = line.match(runX(display, QStringLiteral("xwininfo"),
                                    {QStringLiteral("-root"), QStringLiteral("-tree")}));
            // Polling also stops when the program exits, so a crash fails quickly instead of
            // waiting the full minute; the assertion then still needs a match.
            return found.hasMatch() || zembrolat.state() != QProcess::Running;
        },
        60000);
    ASSERT_TRUE(appeared && found.hasMatch()) << "no window titled with the project's name";
    EXPECT_EQ(found.captured(2), title(QStringLiteral("zbl-start-probe")));
    EXPECT_EQ(found.captured(3).toInt(), 1060);
    EXPECT_EQ(found.captured(4).toInt(), 680);

    // xprop reads _NET_WM_NAME, the window manager's UTF-8 title, as a second check beside the
    // name xwininfo listed.
    const QString name =
        runX(display, QStringLiteral("xprop"),
             {QStringLiteral("-id"), found.captured(1), QStringLiteral("_NET_WM_NAME")});
    EXPECT_TRUE(name.contains(QStringLiteral("\"") + title(QStringLiteral("zbl-start-probe")) +
                              QStringLiteral("\"")))
        << name.toStdString();
}

} // namespace
