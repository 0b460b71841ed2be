#include "platform/errortext.h"
#include "platform/screen.h"
#include "platform/version.h"
#include "tests/testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Puts the real screen back after a test that fixed it.
class ScreenOverrideGuard {
public:
    ~ScreenOverrideGuard() { setScreenGeometryOverride({}); }
};

bool writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The record's marker, built at run time from shifted bytes so that this file does not hold a
// copy of it.
QByteArray recordMarker() {
    static volatile char shift = 1;
    QByteArray marker("\x8a[CM.wfstjpo\x0e\x0b\x1b\x0b", 16);
    for (char& c : marker)
        c = char(c - shift);
    return marker;
}

} // namespace

TEST(Version, TheTestProgramCarriesTheProgramsVersionRecord) {
    // The test links the same core library as the program, so it carries the same record.
    const QString self = QCoreApplication::applicationFilePath();
    FileVersionInfo info;
    readFileVersion(info, self);
    EXPECT_EQ(info.path, self);
    EXPECT_EQ(info.handle, 0u);
    EXPECT_EQ(info.major, 9);
    EXPECT_EQ(info.minor, 5);
    EXPECT_EQ(info.release, 2);
    EXPECT_EQ(info.build, 9);
    EXPECT_EQ(versionText(info), QStringLiteral("9.5.2.9"));
    EXPECT_EQ(majorMinorVersion(info), 905);

    const FileVersionInfo own = programVersion();
    EXPECT_EQ(versionText(own), QStringLiteral("9.5.2.9"));
    EXPECT_EQ(majorMinorVersion(own), 905);
}

TEST(Version, FilesWithoutARecordGiveZeros) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(text, QByteArray("major_minor_version=905\r\n9.5.2.9\r\n").repeated(50)));
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    ASSERT_TRUE(writeFile(empty, QByteArray()));

    const QString paths[] = {text, empty, dir.filePath(QStringLiteral("missing.exe")), dir.path(),
                             QString()};
    for (const QString& path : paths) {
        FileVersionInfo info;
        info.major = info.minor = info.release = info.build = 3; // must be reset
        readFileVersion(info, path);
        EXPECT_EQ(info.path, path);
        EXPECT_EQ(versionText(info), QStringLiteral("0.0.0.0")) << path.toStdString();
        EXPECT_EQ(majorMinorVersion(info), 0);
    }
}

TEST(Version, AFileCutInsideTheRecordGivesZeros) {
    // A copy of the program that ends right after the record's marker must not be read past its
    // end: cut the test binary at every length near the record and make sure only whole records
    // count.
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    const QByteArray all = self.readAll();
    FileVersionInfo whole;
    readFileVersion(whole, self.fileName());
    ASSERT_EQ(whole.major, 9);

    // The marker appears once in the file, at the record: no stray copy can be found first.
    const QByteArray marker = recordMarker();
    const qsizetype at = all.indexOf(marker);
    ASSERT_GE(at, 0);
    EXPECT_EQ(all.indexOf(marker, at + 1), -1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cutPath = dir.filePath(QStringLiteral("cut"));
    for (qsizetype length : {at + 16, at + 20, at + 25}) {
        ASSERT_TRUE(writeFile(cutPath, all.left(length)));
        FileVersionInfo info;
        readFileVersion(info, cutPath);
        EXPECT_EQ(versionText(info), QStringLiteral("0.0.0.0")) << length - at;
    }
    ASSERT_TRUE(writeFile(cutPath, all.left(at + 26)));
    FileVersionInfo info;
    readFileVersion(info, cutPath);
    EXPECT_EQ(versionText(info), QStringLiteral("9.5.2.9"));
}

TEST(Version, TextJoinsTheNumbersWithoutLeadingZeros) {
    FileVersionInfo info;
    info.major = 10;
    info.minor = 0;
    info.release = 7;
    info.build = 65535;
    EXPECT_EQ(versionText(info), QStringLiteral("10.0.7.65535"));
    EXPECT_EQ(majorMinorVersion(info), 1000);
}

TEST(Screen, PhysicalWidthIsRoundedAndAMissingOneComesFromTheLogicalDpi) {
    struct Case {
        int px;
        double mm, dpi;
        int expectedMm;
    };
    const Case cases[] = {
        {1920, 508.0, 96, 508}, {1920, 527.4, 96, 527},
        {1920, 527.5, 96, 528}, {800, 203.2, 96, 203},
        {1920, 0.0, 96, 508},  // no physical size: 1920 px at 96 dpi
        {1920, 0.3, 96, 508},  // rounds to nothing
        {1920, 0.0, 144, 339}, // 338.67
        {2560, 0.0, 120, 542}, // 541.87
        {1920, 0.0, 0.0, 508}, // nothing known: 96 dpi
        {1920, -5.0, 96, 508},  {1920, std::numeric_limits<double>::quiet_NaN(), 96, 508},
    };
    for (const Case& c : cases) {
        const ScreenGeometry g = screenGeometryFromMetrics(c.px, c.mm, c.dpi);
        EXPECT_EQ(g.widthPx, c.px);
        EXPECT_EQ(g.widthMm, c.expectedMm) << c.px << " px, " << c.mm << " mm, " << c.dpi << " dpi";
    }
}

TEST(Screen, TheOverrideReplacesTheRealScreenUntilCleared) {
    ScreenOverrideGuard guard;
    // The offscreen platform's screen: 800 px over 203.2 mm.
    const ScreenGeometry real = screenGeometry();
    EXPECT_EQ(real.widthPx, 800);
    EXPECT_EQ(real.widthMm, 203);

    setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    const ScreenGeometry fixed = screenGeometry();
    EXPECT_EQ(fixed.widthPx, 1920);
    EXPECT_EQ(fixed.widthMm, 508);

    setScreenGeometryOverride({});
    EXPECT_EQ(screenGeometry().widthPx, real.widthPx);
    EXPECT_EQ(screenGeometry().widthMm, real.widthMm);
}

// Qt tells why a file could not be opened in the system's words, in the system's language or in
// English, without the number: the number is found again from them, whatever the system speaks.
TEST(ErrorText, FindsTheNumberOfTheSystemsWords) {
    QTemporaryDir folder;
    const QString loop = folder.filePath(QStringLiteral("a"));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("b")), loop));
    ASSERT_TRUE(QFile::link(loop, folder.filePath(QStringLiteral("b"))));
    const auto openError = [](const QString& path, QIODevice::OpenMode mode) {
        QFile file(path);
        EXPECT_FALSE(file.open(mode));
        return file.errorString();
    };
    for (const char* systemLocale : {"C.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(systemLocale);
        const ThreadLocale system(systemLocale);
        ASSERT_TRUE(system.active()) << "run through scripts/test";
        EXPECT_EQ(errorNumberOfText(openError(loop, QIODevice::ReadOnly)), ELOOP);
        EXPECT_EQ(errorNumberOfText(
                      openError(folder.filePath(QStringLiteral("none/x")), QIODevice::ReadOnly)),
                  ENOENT);
        EXPECT_EQ(errorNumberOfText(openError(folder.path(), QIODevice::WriteOnly)), EISDIR);
        // As a process that could not be started words it.
        EXPECT_EQ(errorNumberOfText(QStringLiteral("execvp: ") + systemErrorText(ENOEXEC)),
                  ENOEXEC);
        EXPECT_EQ(errorNumberOfText(QStringLiteral("disk full")), 0);
        EXPECT_EQ(errorNumberOfText(QString()), 0);
    }
}

TEST(ErrorText, GivesTheSystemsTextForAnErrorNumber) {
    const QString missing = systemErrorText(ENOENT);
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_NE(missing, systemErrorText(EACCES));
    // An unknown number still gives a text.
    EXPECT_FALSE(systemErrorText(987654).isEmpty());
}
