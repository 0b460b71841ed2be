/*
 * Tests the preferences file from the INI text up to the main window: IniFile reading and
 * rewriting, window placement as read, clamped and stored, the language preference, failed saves
 * and their messages, and exchange with Python's configparser. The PreferencesFile fixture points
 * at pref.ini under the test run's XDG_CONFIG_HOME, removes its folder before and after each test
 * and restores uiSpanish, so every test starts with no file. Cases that change users, chown files
 * or mount a small tmpfs need root; without it they are collected and reported as skipped at the
 * end instead of failing.
 */
#include "editor/TFZembrolat.h"
#include "editor/preferences.h"

#include "platform/errortext.h"
#include "platform/guard.h"
#include "platform/inifile.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFZembrolat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted UTF-8 text instead of raw object
// bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A file that cannot be opened reads as an empty array, so callers that must tell a missing file
// from an empty one check QFileInfo as well.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, since forget() may have removed them; the ASSERT_TRUE returns
// only from this helper, not from the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The program's own preferences file, in the test run's private configuration folder.
class PreferencesFile : public ::testing::Test {
protected:
    // The path must lie under the run's XDG_CONFIG_HOME before forget() runs, because forget()
    // deletes the whole folder that holds it.
    void SetUp() override {
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
        EXPECT_TRUE(path.endsWith(QStringLiteral("/Orvandell/Zembrolat/pref.ini")));
        forget();
    }
    // The folder is removed before the language is restored, so a file left by a failing test
    // never reaches the next one.
    void TearDown() override {
        forget();
        uiSpanish = savedLanguage;
    }
    // Removes the whole folder, not only pref.ini, so FIFOs, directories and copies left beside
    // the file go too.
    void forget() { QDir(QFileInfo(path).absolutePath()).removeRecursively(); }

    // Members initialise in declaration order: path is fixed once per test, and savedLanguage
    // captures uiSpanish before any test body changes it.
    const QString path = getPrefFilePath();
    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    const bool savedLanguage = uiSpanish;
};

// ---- The file itself --------------------------------------------------------------------------

TEST(IniFile, ReadsNamesInAnyCaseAndValuesAsIntegers) {
    // Covers a byte-order mark, ';' and '#' comments, a section whose name differs in case, spaces
    // around key and value, "$1F" as hex, trailing junk, an empty value and a repeated key.
    // Traced: "  top = 20 " reads 20 and the later Top=99 does not replace it; "$1F" gives 31;
    // "12abc" and the empty Height fall back to -1.
    const IniFile ini(QByteArray("\xEF\xBB\xBF; made by hand\r\n"
                                 "[Other]\r\nTop=1\r\n"
                                 "[pREF]\r\n  top = 20 \r\n# a comment=5\r\nLeft=$1F\r\n"
                                 "Width=12abc\r\nInitMax=2\r\nHeight=\r\nTop=99\r\n"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("Top"), -1), 20);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("Left"), -1), 31);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("Width"), -1), -1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("Height"), -1), -1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("a comment"), -1), -1);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 0), 0);
    EXPECT_TRUE(ini.readBool(QStringLiteral("Pref"), QStringLiteral("InitMax"), false));
    // InitMax exists only under [pREF], so [Other] gives the default: keys never leak between
    // sections.
    EXPECT_FALSE(ini.readBool(QStringLiteral("Other"), QStringLiteral("InitMax"), false));
    // value() gives the trimmed text of the first matching key, whatever the case of the name
    // asked for.
    EXPECT_EQ(ini.value(QStringLiteral("Pref"), QStringLiteral("top")), QStringLiteral("20"));
}

// Traced: TOP=40 replaces the Top=1 line in place, using the key's new spelling; InitMax=1 goes
// after the section's last key and before its blank line; [New] is appended after a blank
// separator; comments and other sections stay byte for byte.
TEST(IniFile, ChangesOnlyTheLinesItWrites) {
    IniFile ini(QByteArray("; kept\n[Pref]\nTop=1\nNote = keep me\n\n[Other]\nTop=7\n"));
    ini.writeInteger(QStringLiteral("Pref"), QStringLiteral("TOP"), 40);
    ini.writeBool(QStringLiteral("Pref"), QStringLiteral("InitMax"), true);
    ini.writeInteger(QStringLiteral("New"), QStringLiteral("lang"), 2);
    EXPECT_EQ(ini.contents(), QByteArray("; kept\n[Pref]\nTOP=40\nNote = keep me\nInitMax=1\n\n"
                                         "[Other]\nTop=7\n\n[New]\nlang=2\n"));

    // CR LF files stay CR LF, a byte-order mark stays; an empty file gets the section.
    IniFile windows(QByteArray("\xEF\xBB\xBF[Pref]\r\nlang=1\r\n"));
    // The line ending is taken from the file, so the replaced line keeps its CR LF.
    windows.writeInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 2);
    EXPECT_EQ(windows.contents(), QByteArray("\xEF\xBB\xBF[Pref]\r\nlang=2\r\n"));
    // Lines in another encoding are written back byte for byte.
    IniFile latin1(QByteArray("; a\xF1o\n[Pref]\nlang=1\n"));
    latin1.writeInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 2);
    EXPECT_EQ(latin1.contents(), QByteArray("; a\xF1o\n[Pref]\nlang=2\n"));
    // An empty IniFile makes the section itself before the first key.
    IniFile empty;
    empty.writeBool(QStringLiteral("Pref"), QStringLiteral("InitMax"), false);
    EXPECT_EQ(empty.contents(), QByteArray("[Pref]\nInitMax=0\n"));
}

TEST(IniFile, ReadsOnlySmallRegularFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.filePath(QStringLiteral("small.ini"));
    writeAll(small, QByteArray("[Pref]\nlang=2\n"));
    const QString large = folder.filePath(QStringLiteral("large.ini"));
    // The large file is the 14-byte header plus kMaxSize bytes, so it is just over the limit.
    writeAll(large, QByteArray("[Pref]\nlang=2\n") + QByteArray(IniFile::kMaxSize, ';'));
    const QString fifo = folder.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    IniFile ini;
    EXPECT_TRUE(ini.load(small));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 0), 2);
    // Opening a FIFO for reading blocks until a writer appears, so the 2 s bound shows load()
    // refuses it without waiting.
    QElapsedTimer clock;
    clock.start();
    for (const QString& refused : {large, fifo, folder.path(), folder.filePath("missing.ini")}) {
        IniFile other;
        EXPECT_FALSE(other.load(refused)) << refused.toStdString();
    }
    EXPECT_LT(clock.elapsed(), 2000) << "a FIFO is never waited on";
}

// A save that fails at any step, from making the new file to writing all of it, says which
// failure it was and leaves the old file whole, with nothing beside it.
TEST(IniFile, AFailedSaveKeepsTheOldFileAndGivesTheSystemsReason) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder is private to its owner; another user must reach the files inside.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    // The changed contents carry lang=1 plus a 4000-character Note, so they are well over the
    // 1000-byte limit of the EFBIG case.
    const QByteArray old("; mine\n[Pref]\nlang=2\n");
    IniFile changed(old);
    changed.writeInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 1);
    changed.setValue(QStringLiteral("Pref"), QStringLiteral("Note"),
                     QString(4000, QLatin1Char('x')));

    const struct {
        const char* what;
        const char* file;
        int error;
        bool asAnotherUser;
    } cases[] = {
        {"a folder that may not be written", "locked/pref.ini", EACCES, true},
        {"a file that may not be written, in a folder that may", "protected/pref.ini", EACCES,
         true},
        {"a file that may not grow", "open/pref.ini", EFBIG, false},
        {"a folder that is not there", "gone/pref.ini", ENOENT, false},
        {"a file in place of the folder", "open/pref.ini/pref.ini", ENOTDIR, false},
    };
    // Each case rebuilds all three folders with the old file and then checks all three, so a
    // failed save cannot have touched a neighbour either.
    const char* const folders[] = {"locked", "protected", "open"};
    const auto chmodIn = [&folder](const char* name, mode_t mode) {
        return chmod(QFile::encodeName(folder.filePath(QString::fromLatin1(name))).constData(),
                     mode);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        const QString parent = QFileInfo(path).absolutePath();
        for (const char* each : folders) {
            QDir(folder.filePath(QString::fromLatin1(each))).removeRecursively();
            writeAll(folder.filePath(QString::fromLatin1(each) + QStringLiteral("/pref.ini")), old);
        }
        // locked takes no new entries (0555); protected takes them (0777) but its pref.ini is
        // read-only (0444); open stays writable.
        ASSERT_EQ(chmodIn("locked", 0555), 0);
        ASSERT_EQ(chmodIn("protected", 0777), 0);
        ASSERT_EQ(chmodIn("protected/pref.ini", 0444), 0);
        // Puts locked back to 0755 even when an assertion fails, so the next case's
        // removeRecursively can empty it.
        const auto unlock = qScopeGuard([&] { chmodIn("locked", 0755); });

        Replacement written;
        bool saved = true;
        if (c.asAnotherUser) {
            AsAnotherUser other;
            // As the other user a probe file can be made in protected but not in locked, which
            // shows the permission setup really binds that user before the save is tried.
            ASSERT_EQ(QFile(parent + QStringLiteral("/probe")).open(QIODevice::WriteOnly),
                      QByteArray(c.file).startsWith("protected"));
            QFile::remove(parent + QStringLiteral("/probe"));
            saved = changed.save(path, &written);
        } else if (c.error == EFBIG) {
            // The 1000-byte file size limit lasts only while the save runs, below the size of the
            // changed contents.
            FileSizeLimit limit(1000);
            saved = changed.save(path, &written);
        } else {
            saved = changed.save(path, &written);
        }
        EXPECT_FALSE(saved);
        // gone/ is never created (ENOENT), and open/pref.ini is a file, so a path under it gives
        // ENOTDIR.
        EXPECT_EQ(written.error, c.error) << systemErrorText(written.error).toStdString();
        for (const char* each : folders) {
            const QDir kept(folder.filePath(QString::fromLatin1(each)));
            EXPECT_EQ(readAll(kept.filePath(QStringLiteral("pref.ini"))), old) << each;
            // The folder must hold only pref.ini afterwards: no temporary copy may be left beside
            // it.
            EXPECT_EQ(folderEntries(kept.path()), QStringList{QStringLiteral("pref.ini")}) << each;
        }
    }
    // Where nothing stands in the way the same save is made; through a link, into the file it
    // names, the link staying.
    const QString path = folder.filePath(QStringLiteral("open/pref.ini"));
    const QString link = folder.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(path, link));
    Replacement written;
    // Preset to -1 so that the 0 expected below shows a successful save sets the error rather than
    // leaving it as it was.
    written.error = -1;
    EXPECT_TRUE(changed.save(link, &written));
    EXPECT_EQ(written.error, 0);
    EXPECT_EQ(readAll(path), changed.contents());
    // The save goes through the link into the file it names, and the link stays a link instead of
    // being replaced by a regular file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// ---- Placement as read and stored -------------------------------------------------------------

struct PlacementCase {
    const char* name;
    QByteArray file;
    WindowPlacement expected;
    // False models a desktop that gives no window positions: only the stored size is used.
    bool positions = true;
};

TEST(Placement, PlacementIsKeptWithinReach) {
    // Two screens side by side, the desktop's room that of the whole.
    const DesktopRoom desktop{QRect(0, 0, 3840, 1040),
                              {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1920, 1040)}};
    // The window's placement before the file is read; keys that are missing or refused keep these
    // values.
    const WindowPlacement current{QPoint(93, 175), QSize(1060, 680), false};
    const QSize minimum(800, 680);
    // Worked cases: 100000 x 100000 is cut to the desktop's 3840 x 1040; 10 x -5 is raised to the
    // 800 x 680 minimum; Top=-10 with Left=3700 is kept, while Top=-25, Left=3820 and the -32000
    // pair are refused and keep 93, 175.
    const PlacementCase cases[] = {
        {"stored as is",
         "[Pref]\nTop=10\nLeft=2000\nWidth=900\nHeight=700\nInitMax=0\n",
         {QPoint(2000, 10), QSize(900, 700), false}},
        {"missing keys keep the window's", "[Pref]\nLeft=5\n", {QPoint(5, 175), QSize(1060, 680)}},
        {"maximised: the size is not read",
         "[Pref]\nInitMax=1\nWidth=900\nHeight=700\n",
         {QPoint(93, 175), QSize(1060, 680), true}},
        {"Top=abc keeps the top, reads the rest",
         "[Pref]\nTop=abc\nLeft=30\nWidth=900\n",
         {QPoint(30, 175), QSize(900, 680)}},
        {"too large for the desktop",
         "[Pref]\nWidth=100000\nHeight=100000\n",
         {QPoint(93, 175), QSize(3840, 1040)}},
        {"below the minimum", "[Pref]\nWidth=10\nHeight=-5\n", {QPoint(93, 175), minimum}},
        {"minimised on another system",
         "[Pref]\nTop=-32000\nLeft=-32000\n",
         {QPoint(93, 175), QSize(1060, 680)}},
        {"title strip above the screens",
         "[Pref]\nTop=-25\nLeft=100\n",
         {QPoint(93, 175), QSize(1060, 680)}},
        {"title strip partly on a screen",
         "[Pref]\nTop=-10\nLeft=3700\n",
         {QPoint(3700, -10), QSize(1060, 680)}},
        {"right of every screen",
         "[Pref]\nTop=100\nLeft=3820\n",
         {QPoint(93, 175), QSize(1060, 680)}},
        {"Wayland: the size alone",
         "[Pref]\nTop=10\nLeft=20\nWidth=900\n",
         {QPoint(93, 175), QSize(900, 680)},
         false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the desktop each time so one case's positions flag does not carry over to the
        // next.
        DesktopRoom room = desktop;
        room.positions = c.positions;
        const WindowPlacement got = restoredPlacement(IniFile(c.file), current, minimum, room);
        EXPECT_EQ(got.position, c.expected.position);
        EXPECT_EQ(got.size, c.expected.size);
        EXPECT_EQ(got.maximized, c.expected.maximized);
    }
    // A desktop smaller than the window's minimum: the minimum wins.
    const DesktopRoom small{QRect(0, 0, 640, 480), {QRect(0, 0, 640, 480)}};
    // A 640 x 480 desktop is smaller than the 800 x 680 minimum; asked for 1000 wide, the window
    // gets the minimum, not the desktop.
    EXPECT_EQ(
        restoredPlacement(IniFile(QByteArray("[Pref]\nWidth=1000\n")), current, minimum, small)
            .size,
        minimum);
}

TEST(Placement, StoresTheSizeOnlyOfANormalWindow) {
    IniFile prefs(QByteArray("[Pref]\nlang=2\nWidth=900\nHeight=700\n"));
    // Maximised: Width and Height keep the normal size already stored (900 x 700), while Top, Left
    // and InitMax=1 are written.
    storePlacement(prefs, {QPoint(0, 0), QSize(1920, 1040), true}, true);
    EXPECT_EQ(prefs.contents(),
              QByteArray("[Pref]\nlang=2\nWidth=900\nHeight=700\nTop=0\nLeft=0\nInitMax=1\n"));
    // A normal window writes its size too, replacing 900 x 700 with 1000 x 720 in place.
    storePlacement(prefs, {QPoint(30, 20), QSize(1000, 720), false}, true);
    EXPECT_EQ(prefs.contents(), QByteArray("[Pref]\nlang=2\nWidth=1000\nHeight=720\nTop=20\n"
                                           "Left=30\nInitMax=0\n"));
    // Without positions the stored ones stay.
    storePlacement(prefs, {QPoint(500, 500), QSize(800, 680), false}, false);
    EXPECT_EQ(prefs.contents(), QByteArray("[Pref]\nlang=2\nWidth=800\nHeight=680\nTop=20\n"
                                           "Left=30\nInitMax=0\n"));
}

// ---- The main window with a file of each kind
// ----------------------------------------------------

struct StartCase {
    const char* name;
    std::optional<QByteArray> file; // nullopt: no file; "FIFO": a FIFO in its place
    QPoint position;
    QSize size;
    bool maximized;
    bool spanish;
};

TEST_F(PreferencesFile, TheWindowStartsAsTheFileSays) {
    // The offscreen screen is 800 x 800 pixels: the desktop's room for a window.
    const QRect room = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // Sizes below are judged against this 800 x 800 room; the Width=100000 case expects exactly
    // this size.
    ASSERT_EQ(room.size(), QSize(800, 800));
    // The window's own position when nothing usable is stored; the default size 1060 x 680 stays
    // even though it is wider than the room.
    const QPoint home(93, 175);
    const StartCase cases[] = {
        {"no file", std::nullopt, home, QSize(1060, 680), false, false},
        {"a good file",
         "[Pref]\r\nTop=20\r\nLeft=30\r\nInitMax=0\r\nWidth=800\r\nHeight=700\r\n"
         "lang=1\r\n",
         QPoint(30, 20), QSize(800, 700), false, true},
        {"only lang", "[Pref]\nlang=2\n", home, QSize(1060, 680), false, false},
        {"maximised", "[Pref]\nInitMax=1\nWidth=800\nHeight=700\nlang=1\n", home, QSize(1060, 680),
         true, true},
        {"Top=abc", "[Pref]\nTop=abc\nLeft=30\nWidth=800\nHeight=700\n", QPoint(30, 175),
         QSize(800, 700), false, false},
        {"Width=100000", "[Pref]\nWidth=100000\nHeight=100000\n", home, room.size(), false, false},
        {"Top=-32000", "[Pref]\nTop=-32000\nLeft=30\n", home, QSize(1060, 680), false, false},
        {"[pref] in other case", "[pref]\ntop=20\nLEFT=30\nLang=1\n", QPoint(30, 20),
         QSize(1060, 680), false, true},
        {"a FIFO", QByteArray("FIFO"), home, QSize(1060, 680), false, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        // "FIFO" is the marker for a FIFO in place of pref.ini, not the file's contents.
        if (c.file == QByteArray("FIFO")) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (c.file) {
            writeAll(path, *c.file);
        }
        // Starts from the opposite language, so the check below shows the window set uiSpanish
        // from the file.
        uiSpanish = !c.spanish;
        TFZembrolat window;
        EXPECT_EQ(window.pos(), c.position);
        // A maximised window's size is not compared; only its state is.
        if (!c.maximized) {
            EXPECT_EQ(window.size(), c.size);
        }
        EXPECT_EQ(window.isMaximized(), c.maximized);
        EXPECT_EQ(uiSpanish, c.spanish);
        // For the FIFO row IniFile("FIFO") has no [Pref] section and gives 0, which matches the
        // window refusing the FIFO.
        EXPECT_EQ(loadLanguagePref(), c.file ? IniFile(*c.file).readInteger("Pref", "lang", 0) : 0);
    }
}

TEST_F(PreferencesFile, ClosingStoresThePlacementAndKeepsTheRestOfTheFile) {
    // The '#' comment and the [Extra] section must come through the close unchanged.
    writeAll(path, QByteArray("# mine\n[Pref]\nlang=2\nWidth=810\nHeight=690\n[Extra]\nx=1\n"));
    {
        TFZembrolat window;
        // Closed while maximised, the stored 810 x 690 stays as the normal size and InitMax
        // becomes true.
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        window.close();
    }
    // Maximised: the normal size of the earlier close stays.
    IniFile prefs;
    ASSERT_TRUE(prefs.load(path));
    EXPECT_TRUE(prefs.readBool(QStringLiteral("Pref"), QStringLiteral("InitMax"), false));
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Width"), 0), 810);
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Height"), 0), 690);
    EXPECT_TRUE(prefs.value(QStringLiteral("Pref"), QStringLiteral("Top")).has_value());
    EXPECT_TRUE(readAll(path).startsWith("# mine\n"));
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Extra"), QStringLiteral("x"), 0), 1);

    // Starts maximised from InitMax=1, then is unmaximised, moved and resized so that the close
    // stores all five values.
    writeAll(path, QByteArray("[Pref]\nInitMax=1\nlang=2\n"));
    {
        TFZembrolat window;
        ASSERT_TRUE(window.isMaximized());
        window.setWindowState(Qt::WindowNoState);
        window.move(40, 30);
        window.resize(800, 720);
        window.show();
        window.close();
    }
    ASSERT_TRUE(prefs.load(path));
    EXPECT_FALSE(prefs.readBool(QStringLiteral("Pref"), QStringLiteral("InitMax"), true));
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Left"), 0), 40);
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Top"), 0), 30);
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Width"), 0), 800);
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("Height"), 0), 720);
    EXPECT_EQ(prefs.readInteger(QStringLiteral("Pref"), QStringLiteral("lang"), 0), 2);

    // What was stored is what comes back: the window does not creep or grow from run to run.
    TFZembrolat again;
    EXPECT_EQ(again.pos(), QPoint(40, 30));
    EXPECT_EQ(again.size(), QSize(800, 720));
}

TEST_F(PreferencesFile, TheLanguageIsStoredInItsOwnFolder) {
    EXPECT_EQ(loadLanguagePref(), 0);
    saveLanguagePref(2);
    EXPECT_EQ(loadLanguagePref(), 2);
    // With no file the save creates one holding only the [Pref] section and the lang key.
    EXPECT_EQ(readAll(path), QByteArray("[Pref]\nlang=2\n"));
    saveLanguagePref(1);
    EXPECT_EQ(loadLanguagePref(), 1);
}

// A new pref.ini is made as the user's umask says, for the user to read back; one that is there
// keeps the permissions its user gave it.
TEST_F(PreferencesFile, ANewFileFollowsTheUmaskAndAnOldOneKeepsItsMode) {
    const struct {
        std::optional<mode_t> old; // nullopt: no file yet
        mode_t umask;
        mode_t expected;
    } cases[] = {
        {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600}, {std::nullopt, 002, 0664},
        {0600, 022, 0600},         {0640, 077, 0640},         {0604, 002, 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "old " << std::oct << (c.old ? *c.old : 0) << " umask " << c.umask);
        forget();
        if (c.old) {
            writeAll(path, "[Pref]\nlang=1\n");
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), *c.old), 0);
        }
        // umask is process-wide, so it is changed around the save only and put back at once.
        const mode_t saved = ::umask(c.umask);
        saveLanguagePref(2);
        ::umask(saved);
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // 07777 drops the file type bits and keeps only the permission bits.
        EXPECT_EQ(status.st_mode & 07777, c.expected);
        EXPECT_EQ(loadLanguagePref(), 2);
    }
}

// A pref.ini that is never rewritten (a protection that stays), or a folder where it cannot be
// written, would make a language switch vanish at the next start: the switch says so, naming the
// file and the reason in the language switched to, and leaves the file as it is. A colleague's
// pref.ini is written into: where its copy could not be written (in the temporary folder, where
// the file's folder takes none) that folder is named, and where writing into it failed half way
// the copy that holds the whole new file.
TEST_F(PreferencesFile, ALanguageThatCannotBeStoredSaysSoInTheNewLanguage) {
    const QString folder = QFileInfo(path).absolutePath();
    // A file inside this path turns pref.ini into a directory for the Folder case.
    const QString folderInside = path + QStringLiteral("/mine.ini");
    const QByteArray large = QByteArray("[Pref]\nlang=2\n") + QByteArray(IniFile::kMaxSize, ';');
    // The old file has no [Pref] section; a saved copy is this plus lang, as built below.
    const QByteArray mine("# mine\n[Other]\nx=1\n");
    // The test run's configuration folder is private to its owner; another user must reach the
    // preferences' folder inside it.
    const QByteArray config = QFile::encodeName(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // The configuration folder's mode is saved so the scope guard can restore it after it is
    // opened to 0755 and locked in one case.
    struct stat configStatus = {};
    ASSERT_EQ(::stat(config.constData(), &configStatus), 0);
    ASSERT_EQ(chmod(config.constData(), 0755), 0);
    const auto restore =
        qScopeGuard([&] { chmod(config.constData(), configStatus.st_mode & 07777); });
    // A full temporary folder, where root may mount one.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
    const QString full = scratch.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    const QByteArray fullName = QFile::encodeName(full);
    // Only root may mount; a 64 KB tmpfs here fills quickly, and without it the CopysFolderFull
    // rows are skipped.
    const bool fullMounted =
        geteuid() == 0 && ::mount("tmpfs", fullName.constData(), "tmpfs", 0, "size=64k") == 0;
    // MNT_DETACH lets the unmount succeed even if something still holds the mount busy.
    const auto unmount = qScopeGuard([&] {
        if (fullMounted) ::umount2(fullName.constData(), MNT_DETACH);
    });

    enum class Kind {
        TooLarge,
        Folder,
        Fifo,
        LockedFolder,
        Unreadable,
        FileInPlaceOfItsFolder,
        ConfigurationFolderLocked,
        CopysFolderFull,
        WrittenInPart,
    };
    // The parent of the preferences folder; some cases lock or remove it instead of the folder
    // itself.
    const QString orvandell = QFileInfo(folder).absolutePath();
    const struct {
        Kind kind;
        bool spanish;
        const char16_t* reason;
    } cases[] = {
        {Kind::TooLarge, true, u"Archivo demasiado grande"},
        {Kind::TooLarge, false, u"File too large"},
        {Kind::Folder, true, u"Es un directorio"},
        {Kind::Folder, false, u"Is a directory"},
        {Kind::Fifo, true, u"No es un archivo regular"},
        {Kind::Fifo, false, u"Not a regular file"},
        {Kind::LockedFolder, true, u"Permiso denegado"},
        {Kind::LockedFolder, false, u"Permission denied"},
        {Kind::Unreadable, true, u"Permiso denegado"},
        {Kind::Unreadable, false, u"Permission denied"},
        {Kind::FileInPlaceOfItsFolder, true, u"No es un directorio"},
        {Kind::FileInPlaceOfItsFolder, false, u"Not a directory"},
        {Kind::ConfigurationFolderLocked, true, u"Permiso denegado"},
        {Kind::ConfigurationFolderLocked, false, u"Permission denied"},
        {Kind::CopysFolderFull, true, u"No queda espacio en el dispositivo"},
        {Kind::CopysFolderFull, false, u"No space left on device"},
        {Kind::WrittenInPart, true, u"Error de entrada/salida"},
        {Kind::WrittenInPart, false, u"Input/output error"},
    };
    QStringList skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.reason).toStdString());
        // These rows act on a file owned by uid 65533 while saving as uid 65534, which needs root
        // for the chown and the user switch.
        const bool colleagues = c.kind == Kind::CopysFolderFull || c.kind == Kind::WrittenInPart;
        if ((colleagues && geteuid() != 0) || (c.kind == Kind::CopysFolderFull && !fullMounted)) {
            skipped << QString::fromUtf16(c.reason);
            continue;
        }
        forget();
        // Removing the parent as well makes every case rebuild the whole chain of folders from
        // nothing.
        QDir(orvandell).removeRecursively();
        // The file, or the folder that could not be made.
        QString named = path;
        switch (c.kind) {
        case Kind::TooLarge:
            writeAll(path, large);
            break;
        case Kind::Folder:
            writeAll(folderInside, "kept");
            break;
        case Kind::Fifo:
            QDir().mkpath(folder);
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Kind::LockedFolder:
            writeAll(path, mine);
            ASSERT_EQ(chmod(QFile::encodeName(orvandell).constData(), 0755), 0);
            ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
            break;
        case Kind::Unreadable:
            writeAll(path, mine);
            ASSERT_EQ(chmod(QFile::encodeName(orvandell).constData(), 0755), 0);
            ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0);
            // The file is owner-only and then mode 0, so the other user can neither read nor
            // replace it, though the folder is open.
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0), 0);
            break;
        case Kind::FileInPlaceOfItsFolder:
            writeAll(folder, "x");
            named = folder;
            break;
        case Kind::ConfigurationFolderLocked:
            ASSERT_EQ(chmod(config.constData(), 0555), 0);
            named = orvandell;
            break;
        case Kind::CopysFolderFull:
        case Kind::WrittenInPart: {
            writeAll(path, mine);
            const QByteArray file = QFile::encodeName(path);
            // The file belongs to another uid and is world-writable: the saver may write into it
            // but does not own it.
            ASSERT_EQ(chown(file.constData(), 65533, 65533), 0);
            ASSERT_EQ(chmod(file.constData(), 0666), 0);
            ASSERT_EQ(chmod(QFile::encodeName(orvandell).constData(), 0755), 0);
            // Where the folder takes no new file of the saver's, the copy goes in the temporary
            // folder.
            const bool takesNone = c.kind == Kind::CopysFolderFull;
            // 0555 keeps the saver from making its copy beside the file, which sends the copy to
            // TMPDIR, the full tmpfs; 0777 lets the copy go beside it.
            ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), takesNone ? 0555 : 0777), 0);
            break;
        }
        }
        // Reopens both folders, so forget() and the next case can remove them even after a failed
        // assertion.
        const auto unlock = qScopeGuard([&] {
            chmod(config.constData(), 0755);
            chmod(QFile::encodeName(folder).constData(), 0755);
        });
        // The window starts in the other language: the stored one cannot be read, the locale
        // decides.
        const ScopedEnv locale("LC_ALL", QByteArray(c.spanish ? "C.UTF-8" : "es_ES.UTF-8"));
        TFZembrolat window;
        ASSERT_EQ(uiSpanish, !c.spanish);
        // The window's start made the folders as the test's user; the switch must make them.
        if (c.kind == Kind::ConfigurationFolderLocked) QDir(orvandell).removeRecursively();
        QStringList shown;
        // Collects every message shown, so the test can require exactly one.
        setUncaughtHandler([&shown](const QString& text) { shown << text; });
        const QString filler = full + QStringLiteral("/filler");
        if (c.kind == Kind::CopysFolderFull) {
            // Fills the small tmpfs before the switch, so writing the copy there runs out of
            // space.
            ASSERT_TRUE(fillDisk(filler));
        }
        const auto emptyFull = qScopeGuard([&filler] { QFile::remove(filler); });
        {
            // The temporary folder, the hooks and the other user last only to the end of this
            // block, so every check below runs as the test's own user.
            std::optional<ScopedEnv> temporaryFolder;
            if (c.kind == Kind::CopysFolderFull) temporaryFolder.emplace("TMPDIR", fullName);
            if (c.kind == Kind::WrittenInPart) {
                ReplacementHooks hooks;
                // Fails only the Sync step with EIO, so all bytes are already in the file when the
                // save fails.
                hooks.into = [](ReplacementHooks::Into step, qint64) {
                    return step == ReplacementHooks::Into::Sync ? EIO : 0;
                };
                setReplacementHooks(hooks);
            }
            // Permission bits do not stop root; a colleague's file is not the saver's.
            std::optional<AsAnotherUser> other;
            if (c.kind == Kind::LockedFolder || c.kind == Kind::Unreadable ||
                c.kind == Kind::ConfigurationFolderLocked)
                other.emplace();
            if (colleagues) other.emplace(65534, 65534);
            (c.spanish ? window.ui->castellano1 : window.ui->English1)->trigger();
        }
        // Clears the hooks and the handler before any assertion can return early, so they never
        // reach later cases.
        setReplacementHooks({});
        setUncaughtHandler({});
        // The copy a write into the file left beside it, with the whole new file.
        QStringList left{QStringLiteral("pref.ini")};
        QString copy;
        if (c.kind == Kind::WrittenInPart) {
            // The copy left beside the file is the only entry whose name starts with ".pref.ini.".
            for (const QString& entry : folderEntries(folder))
                if (entry.startsWith(QStringLiteral(".pref.ini.")))
                    copy = folder + QLatin1Char('/') + entry;
            ASSERT_FALSE(copy.isEmpty()) << folderEntries(folder).join(u' ').toStdString();
            IniFile stored(mine);
            // lang is 1 for Spanish and 2 for English, so the copy holds the old text plus the new
            // language.
            stored.writeInteger(QStringLiteral("Pref"), QStringLiteral("lang"), c.spanish ? 1 : 2);
            EXPECT_EQ(readAll(copy), stored.contents());
            left.prepend(QFileInfo(copy).fileName());
        }
        // What failed on the way, where the file itself could be written.
        QString step;
        // The message gets an extra line naming where the copy could not be made (the full tmpfs)
        // or the copy that holds the whole new file.
        if (c.kind == Kind::CopysFolderFull) step = langText(245).arg(full) + QLatin1Char('\n');
        if (c.kind == Kind::WrittenInPart) step = langText(244).arg(copy) + QLatin1Char('\n');

        // The switch is made; that it will not last is said once, with the file or folder and
        // the reason (and the full stop of a shown error).
        EXPECT_EQ(uiSpanish, c.spanish);
        // The failure is shown once, even though the switch itself takes effect.
        ASSERT_EQ(shown.size(), 1);
        const QString notStored = c.spanish
                                      ? QStringLiteral("No se pudo guardar el idioma elegido.")
                                      : QStringLiteral("The chosen language could not be stored.");
        // Traced layout: the first sentence, a blank line, the native path, a blank line, the
        // optional step line, then the system's reason with a full stop.
        EXPECT_EQ(shown[0], notStored + QStringLiteral("\n\n") + QDir::toNativeSeparators(named) +
                                QStringLiteral("\n\n") + step + QString::fromUtf16(c.reason) +
                                QLatin1Char('.'));
        const QFileInfo after(path);
        switch (c.kind) {
        case Kind::TooLarge:
            EXPECT_EQ(readAll(path), large);
            break;
        case Kind::Folder:
            EXPECT_TRUE(after.isDir());
            EXPECT_EQ(readAll(folderInside), QByteArray("kept"));
            break;
        case Kind::Fifo:
            // The FIFO must still be there and not have been replaced by a regular file.
            EXPECT_FALSE(after.isFile());
            EXPECT_TRUE(after.exists());
            break;
        case Kind::LockedFolder:
            EXPECT_EQ(readAll(path), mine);
            break;
        case Kind::Unreadable:
            // Read permission is given back only to compare the contents, which must be unchanged.
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
            EXPECT_EQ(readAll(path), mine);
            break;
        case Kind::FileInPlaceOfItsFolder:
            EXPECT_EQ(readAll(folder), QByteArray("x"));
            // The folder path is a plain file here, so no entries are expected under it.
            left.clear();
            break;
        case Kind::ConfigurationFolderLocked:
            EXPECT_FALSE(QFileInfo::exists(orvandell));
            left.clear();
            break;
        case Kind::CopysFolderFull:
            EXPECT_EQ(readAll(path), mine);
            // The copy in the full folder was removed, leaving only the filler.
            EXPECT_EQ(folderEntries(full), QStringList{QStringLiteral("filler")});
            break;
        case Kind::WrittenInPart:
            // All of it went in before the file's sync failed.
            EXPECT_EQ(readAll(path), readAll(copy));
            break;
        }
        // Nothing was written beside it either, but for a copy with the whole new file.
        EXPECT_EQ(folderEntries(folder), left);
    }
    forget();
    QDir(orvandell).removeRecursively();
    // Skipping comes after every row has run, so rows that need no root are still checked.
    if (!skipped.isEmpty())
        GTEST_SKIP() << "rows that need root to save as a colleague and mount a small file "
                        "system: "
                     << skipped.join(QStringLiteral(", ")).toStdString();
}

// A user without a configuration folder (no absolute one in XDG_CONFIG_HOME or HOME) keeps no
// preferences: a language switch says so. The folder is found once per run, so the run is a
// program of its own.
TEST(Preferences, NoConfigurationFolderIsSaid) {
    // The threadsafe style runs the child in a new run of the test program, so the configuration
    // folder is looked up there from the start, with the relative XDG_CONFIG_HOME set only in the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 1 if a "relative" folder was made; the matched stderr needs an empty
    // preferences path and exactly one message naming the missing folder.
    EXPECT_EXIT(
        {
            qputenv("XDG_CONFIG_HOME", "relative/config");
            NoCupsEnvironment noCups;
            ScriptedPrompter prompt;
            const ScopedEnv locale("LC_ALL", QByteArray("es_ES.UTF-8"));
            TFZembrolat window;
            QStringList shown;
            setUncaughtHandler([&shown](const QString& text) { shown << text; });
            window.ui->English1->trigger();
            std::fprintf(stderr, "path: [%s]\n", getPrefFilePath().toUtf8().constData());
            for (const QString& text : shown)
                std::fprintf(stderr, "shown: %s\n", text.toUtf8().constData());
            std::fflush(stderr);
            _exit(QDir(QStringLiteral("relative")).exists() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0),
        "path: \\[\\]\nshown: The chosen language could not be stored\\.\n\nThe user has no "
        "configuration folder: neither XDG_CONFIG_HOME nor HOME gives an absolute path\\.\n");
}

// Python's configparser is another program that reads and writes INI files: each side reads what
// the other wrote.
TEST_F(PreferencesFile, FilesOfPythonsConfigparserGoBothWays) {
    const QString python = QStringLiteral("python3");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // configparser writes lowercase keys with " = " between key and value, a form the program must
    // read, as in the earlier tests of case and spacing.
    const ToolResult wrote = runTool(
        python, {QStringLiteral("-c"),
                 QStringLiteral("import configparser, sys\n"
                                "c = configparser.ConfigParser()\n"
                                "c['Pref'] = {'Top': '20', 'Left': '30', 'InitMax': '0',\n"
                                "             'Width': '800', 'Height': '700', 'lang': '1'}\n"
                                "with open(sys.argv[1], 'w') as f: c.write(f)\n"),
                 path});
    ASSERT_TRUE(wrote.ok) << wrote.err.toStdString();
    {
        uiSpanish = false;
        TFZembrolat window;
        // lang = 1 from the Python-written file switches the window to Spanish.
        EXPECT_TRUE(uiSpanish);
        EXPECT_EQ(window.pos(), QPoint(30, 20));
        EXPECT_EQ(window.size(), QSize(800, 700));
        // Moved to 50, 60 and closed, so Left=50 and Top=60 are written into the file configparser
        // made.
        window.move(50, 60);
        window.show();
        window.close();
    }
    // The language save after the close must keep the placement keys the close wrote.
    saveLanguagePref(2);

    const ToolResult read = runTool(
        python,
        {QStringLiteral("-c"),
         QStringLiteral("import configparser, sys\n"
                        "c = configparser.ConfigParser()\n"
                        "c.read(sys.argv[1])\n"
                        "p = c['Pref']\n"
                        "print(p.getint('Left'), p.getint('Top'), p.getboolean('InitMax'),\n"
                        "      p.getint('Width'), p.getint('Height'), p.getint('lang'))\n"),
         path});
    ASSERT_TRUE(read.ok) << read.err.toStdString();
    // configparser reads InitMax=0 as False; the others must come back as the numbers written,
    // with lang now 2.
    EXPECT_EQ(read.text().trimmed(), QStringLiteral("50 60 False 800 700 2"));
}

} // namespace
