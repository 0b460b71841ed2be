// Replacing a file the user keeps (a project, the preferences, a printed PDF): the file that is
// replaced is the one the system opens for the name, only a regular file is replaced, the new
// file keeps the old one's owner, group and privacy from its first moment, and whatever fails or
// kills the run leaves the old file and nothing beside it.

#include "platform/replacefile.h"
#include "sheet/projectfile.h"
#include "tests/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>

namespace {

using Step = ReplacementFile::Step;

// The two ways a new file is made: without a name until it is whole, or with a hidden one where
// the file system has no unnamed files.
const struct Way {
    const char* name;
    bool named;
} kWays[] = {{"unnamed new file", false}, {"named new file", true}};

class Replacing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override { setReplacementHooks({}); }

    QString path(const QString& name) const { return folder.filePath(name); }
    static void useWay(const Way& way) {
        ReplacementHooks hooks;
        hooks.named = way.named;
        setReplacementHooks(hooks);
    }
    static bool write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static bool link(const QString& target, const QString& link) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(link).constData()) == 0;
    }
    static struct stat status(const QString& file) {
        struct stat st {};
        ::lstat(QFile::encodeName(file).constData(), &st);
        return st;
    }

    QTemporaryDir folder;
};

// A link is followed the way the system follows it: from the real folder the link lies in. A
// folder reached through a link is not the link's folder, and ".." after it leaves the real one.
TEST_F(Replacing, ALinkNamesTheFileTheSystemOpensForIt) {
    const QByteArray old("old contents\n");
    const QByteArray decoy("another project\n");
    const QByteArray next("new contents\n");
    const struct {
        const char* what;
        const char* named;
        const char* replaced; // the file that must take the new contents
    } cases[] = {
        {"a relative link in a folder reached through a link", "s1/linkdir/lnk",
         "real/other/p.zbl"},
        {"a name after \"..\" in a folder reached through a link", "s1/linkdir/../other/p.zbl",
         "real/other/p.zbl"},
        {"an absolute link to that relative link", "chain", "real/other/p.zbl"},
        {"a link to a file that is not there yet", "s1/linkdir/fresh", "real/other/fresh.zbl"},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            QDir(path(QStringLiteral("real"))).removeRecursively();
            QDir(path(QStringLiteral("s1"))).removeRecursively();
            QFile::remove(path(QStringLiteral("chain")));
            // s1/linkdir -> ../real/dir; real/dir/lnk -> ../other/p.zbl; s1/other/p.zbl is
            // where cleaning ".." as text would land.
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("real/dir"))));
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("real/other"))));
            ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("s1/other"))));
            ASSERT_TRUE(write(path(QStringLiteral("real/other/p.zbl")), old));
            ASSERT_TRUE(write(path(QStringLiteral("s1/other/p.zbl")), decoy));
            ASSERT_TRUE(link(QStringLiteral("../real/dir"), path(QStringLiteral("s1/linkdir"))));
            ASSERT_TRUE(
                link(QStringLiteral("../other/p.zbl"), path(QStringLiteral("real/dir/lnk"))));
            ASSERT_TRUE(
                link(QStringLiteral("../other/fresh.zbl"), path(QStringLiteral("real/dir/fresh"))));
            ASSERT_TRUE(
                link(path(QStringLiteral("s1/linkdir/lnk")), path(QStringLiteral("chain"))));
            const QStringList links{QStringLiteral("s1/linkdir"), QStringLiteral("real/dir/lnk"),
                                    QStringLiteral("real/dir/fresh"), QStringLiteral("chain")};
            useWay(way);

            const QString named = path(QString::fromUtf8(c.named));
            const Replacement done = replaceFile(named, next);
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            // The system reads the new contents through the name, from the file expected.
            EXPECT_EQ(fileBytes(named), next);
            EXPECT_EQ(fileBytes(path(QString::fromUtf8(c.replaced))), next);
            EXPECT_EQ(done.folder, path(QStringLiteral("real/other")));
            EXPECT_EQ(fileBytes(path(QStringLiteral("s1/other/p.zbl"))), decoy);
            EXPECT_EQ(folderEntries(path(QStringLiteral("s1/other"))),
                      QStringList{QStringLiteral("p.zbl")});
            EXPECT_EQ(folderEntries(path(QStringLiteral("real/other"))).size(),
                      QByteArray(c.replaced).endsWith("fresh.zbl") ? 2 : 1)
                << folderEntries(path(QStringLiteral("real/other"))).join(u' ').toStdString();
            for (const QString& l : links)
                EXPECT_TRUE(QFileInfo(path(l)).isSymLink()) << l.toStdString();
        }
    }

    // Links that never end in a file: nothing is made anywhere.
    ASSERT_TRUE(link(QStringLiteral("loop2"), path(QStringLiteral("loop1"))));
    ASSERT_TRUE(link(QStringLiteral("loop1"), path(QStringLiteral("loop2"))));
    const QStringList before = folderEntries(folder.path());
    const Replacement loop = replaceFile(path(QStringLiteral("loop1")), next);
    EXPECT_EQ(loop.error, ELOOP);
    EXPECT_EQ(loop.step, Step::Target);
    EXPECT_EQ(folderEntries(folder.path()), before);
}

// A device, a pipe or a socket is no file's contents: a file in its place would hide it. A
// folder is refused as well. Each stays what it was, and nothing is made beside it.
TEST_F(Replacing, OnlyARegularFileIsReplaced) {
    const QString fifo = path(QStringLiteral("pipe.zbl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString toFifo = path(QStringLiteral("link.zbl"));
    ASSERT_TRUE(link(fifo, toFifo));
    const QString folderTarget = path(QStringLiteral("folder.zbl"));
    ASSERT_TRUE(QDir().mkpath(folderTarget));
    const struct {
        const char* what;
        QString named;
        int error;
        mode_t type;
    } cases[] = {
        {"a pipe", fifo, kNotARegularFile, S_IFIFO},
        {"a link to a pipe", toFifo, kNotARegularFile, S_IFIFO},
        {"a folder", folderTarget, EISDIR, S_IFDIR},
    };
    const QStringList before = folderEntries(folder.path());
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            useWay(way);
            const Replacement done = replaceFile(c.named, "new");
            EXPECT_EQ(done.error, c.error);
            EXPECT_EQ(done.step, Step::Target);
            EXPECT_EQ(
                status(c.named.endsWith(QStringLiteral("link.zbl")) ? fifo : c.named).st_mode &
                    S_IFMT,
                c.type);
            EXPECT_EQ(folderEntries(folder.path()), before);
            EXPECT_TRUE(folderEntries(folderTarget).isEmpty());
        }
    }
}

// A file replaced by somebody who may write it stays its owner's and its group's. Root keeps
// both; a member of the file's group, who may not give the file away, keeps the group; somebody
// who writes the file as anybody may keeps neither, and the group that is not the file's gets no
// more than anybody gets.
TEST_F(Replacing, TheOldFilesOwnerAndGroupStay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    constexpr uid_t kOwner = 65533;
    constexpr gid_t kShared = 4321;
    constexpr uid_t kSaver = 65534;
    constexpr gid_t kSaversGroup = 65534;
    const struct {
        const char* what;
        std::optional<std::vector<gid_t>> saversGroups; // nullopt: root saves
        mode_t mode;
        uid_t uid;
        gid_t gid;
        mode_t newMode;
    } cases[] = {
        {"root saves another user's file", std::nullopt, 0640, kOwner, kShared, 0640},
        {"a member of the file's group saves it", std::vector<gid_t>{kShared}, 0664, kSaver,
         kShared, 0664},
        {"somebody outside the group saves it", std::vector<gid_t>{}, 0662, kSaver, kSaversGroup,
         0622},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            useWay(way);
            const QString file = path(QStringLiteral("shared.zbl"));
            QFile::remove(file);
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), kOwner, kShared), 0);
            ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
            Replacement done;
            if (c.saversGroups) {
                const AsAnotherUser saver(kSaver, kSaversGroup, *c.saversGroups);
                done = replaceFile(file, "new");
            } else {
                done = replaceFile(file, "new");
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            const struct stat now = status(file);
            EXPECT_EQ(now.st_uid, c.uid);
            EXPECT_EQ(now.st_gid, c.gid);
            EXPECT_EQ(now.st_mode & 07777, c.newMode) << std::oct << (now.st_mode & 07777);
        }
    }
}

// The new file lets nobody read it whom the old one did not, from the moment it is made, whatever
// the umask; a new file where there was none follows the umask. A new file whose permissions
// cannot be set is a failure, and the old file stays.
TEST_F(Replacing, TheNewFileIsNeverOpenToMoreThanTheOldOne) {
    const mode_t oldUmask = ::umask(0);
    const auto restoreUmask = qScopeGuard([oldUmask] { ::umask(oldUmask); });
    const struct {
        std::optional<mode_t> old; // nullopt: no file there
        mode_t umask;
        mode_t final;
    } cases[] = {
        {0600, 0, 0600},           {0640, 0, 0640},           {0604, 022, 0604},
        {std::nullopt, 022, 0644}, {std::nullopt, 077, 0600},
    };
    const QString file = path(QStringLiteral("private.zbl"));
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << way.name << ", old " << std::oct
                                            << (c.old ? *c.old : 0) << " umask " << c.umask);
            QFile::remove(file);
            if (c.old) {
                ASSERT_TRUE(write(file, "old"));
                ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.old), 0);
            }
            std::optional<mode_t> atFirst;
            ReplacementHooks hooks;
            hooks.named = way.named;
            hooks.created = [&atFirst](int fd) {
                struct stat st {};
                if (::fstat(fd, &st) == 0) atFirst = st.st_mode & 07777;
            };
            setReplacementHooks(hooks);
            ::umask(c.umask);
            const Replacement done = replaceFile(file, "new");
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            ASSERT_TRUE(atFirst.has_value());
            const mode_t allowed = c.old ? *c.old : 0666 & ~c.umask;
            EXPECT_EQ(*atFirst & ~allowed, 0u) << std::oct << *atFirst;
            EXPECT_EQ(status(file).st_mode & 07777, c.final);
        }
    }

    if (geteuid() != 0) return;
    // Given away while it is written, the new file's permissions cannot be set by who writes it.
    ::umask(022);
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        QFile::remove(file);
        ASSERT_TRUE(write(file, "old"));
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ReplacementHooks hooks;
        hooks.named = way.named;
        hooks.created = [](int fd) {
            setfsuid(0);
            ASSERT_EQ(::fchown(fd, 65533, 65533), 0);
            setfsuid(65534);
        };
        setReplacementHooks(hooks);
        Replacement done;
        {
            const AsAnotherUser saver;
            done = replaceFile(file, "new");
        }
        EXPECT_EQ(done.error, EPERM);
        EXPECT_EQ(done.step, Step::Permissions);
        EXPECT_EQ(fileBytes(file), QByteArray("old"));
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("private.zbl")});
    }
}

// A new file that cannot take the target's place (a folder put there meanwhile) fails at that
// step with its reason, and nothing is left beside.
TEST_F(Replacing, ANewFileThatCannotTakeThePlaceFailsAndGoes) {
    const QString file = path(QStringLiteral("raffle.zbl"));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        QDir(file).removeRecursively();
        QFile::remove(file);
        ASSERT_TRUE(write(file, "old"));
        useWay(way);
        ReplacementFile replacement(file);
        ASSERT_EQ(replacement.open(), 0);
        ASSERT_EQ(replacement.write("new", 3), 0);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
        ASSERT_TRUE(write(file + QStringLiteral("/inside"), "kept"));
        EXPECT_EQ(replacement.commit(), EISDIR);
        EXPECT_EQ(replacement.failedStep(), Step::Replace);
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("raffle.zbl")});
        EXPECT_EQ(fileBytes(file + QStringLiteral("/inside")), QByteArray("kept"));
    }
}

// A new file that does not reach the disk never takes the old one's place: the old file is there
// as it was while the new one is synced, and stays when the sync fails.
TEST_F(Replacing, ASyncThatFailsKeepsTheOldFile) {
    const QString file = path(QStringLiteral("raffle.zbl"));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(write(file, "old"));
        std::optional<QByteArray> whileSynced;
        QStringList besideWhileSynced;
        ReplacementHooks hooks;
        hooks.named = way.named;
        hooks.sync = [&] {
            whileSynced = fileBytes(file);
            return EIO;
        };
        setReplacementHooks(hooks);
        const Replacement done = replaceFile(file, "new");
        EXPECT_EQ(done.error, EIO);
        EXPECT_EQ(done.step, Step::Write);
        EXPECT_EQ(whileSynced, QByteArray("old"));
        EXPECT_EQ(fileBytes(file), QByteArray("old"));
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("raffle.zbl")});
    }
}

// A name as long as the system allows leaves no room for more: the new file's own name still
// fits, over an old file or none.
TEST_F(Replacing, ANameAtTheSystemsLimit) {
    const QString name = QString(NAME_MAX - 4, u'n') + QStringLiteral(".zbl");
    ASSERT_EQ(QFile::encodeName(name).size(), NAME_MAX);
    const QString file = path(name);
    for (const Way& way : kWays) {
        for (const bool old : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (old ? ", over a file" : ", a new file"));
            QFile::remove(file);
            if (old) {
                ASSERT_TRUE(write(file, "old"));
            }
            useWay(way);
            const Replacement done = replaceFile(file, "new");
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            EXPECT_EQ(folderEntries(folder.path()), QStringList{name});
        }
    }
}

// A print run killed in the middle of writing its PDF file (by the user, a crash, a power cut)
// leaves the old file as it was and nothing beside it.
TEST_F(Replacing, AKilledPrintRunLeavesNothingBeside) {
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    if (!unnamedFilesIn(out)) GTEST_SKIP() << "this file system makes no files without a name";
    const QString pdf = out + QStringLiteral("/labels.pdf");
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    ASSERT_TRUE(write(pdf, old));
    // Numbered sheets over a background picture that no compression makes smaller: megabytes of
    // it go out with the first page.
    const QString background = path(QStringLiteral("background.png"));
    ASSERT_TRUE(noisePicture(QSize(1000, 1000), 3).save(background));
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
    const QString tickets = path(QStringLiteral("tickets.zbl"));
    ASSERT_TRUE(write(tickets, serializeProject(project)));

    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(ZBL_PROBE),
              {QStringLiteral("print"), tickets, QStringLiteral("--pdf"), pdf});
    ASSERT_TRUE(run.waitForStarted());
    const auto stop = qScopeGuard([&run] {
        run.kill();
        run.waitForFinished();
    });
    // Killed in the middle of writing the picture.
    QElapsedTimer clock;
    clock.start();
    while (openFileSizeIn(run.processId(), out) < 600 * 1024) {
        ASSERT_EQ(run.state(), QProcess::Running) << "the run ended before it could be killed";
        ASSERT_LT(clock.elapsed(), 120000) << "the run wrote too little";
        QThread::msleep(20);
    }
    ::kill(pid_t(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished());
    EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("labels.pdf")});
    EXPECT_EQ(fileBytes(pdf), old);
}

} // namespace
