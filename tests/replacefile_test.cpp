// Replacing a file the user keeps (a project, the preferences, a printed PDF): the file that is
// replaced is the one the system opens for the name, only a regular file is replaced, the new
// file keeps the old one's owner, group and privacy from its first moment, and whatever fails or
// kills the run leaves the old file and nothing beside it.

#include "platform/replacefile.h"
#include "sheet/printmessages.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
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

// The access list of a file, as getfacl shows it: one entry a line, ids as numbers.
QString accessList(const QString& file) {
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("-cnp"), QStringLiteral("--"), file});
    if (!getfacl.waitForFinished() || getfacl.exitCode() != 0) return QStringLiteral("<none>");
    return QString::fromUtf8(getfacl.readAllStandardOutput()).trimmed();
}

bool setAccessList(const QString& file, const QString& entries, bool folderDefault = false) {
    QStringList arguments{QStringLiteral("-m"), entries, QStringLiteral("--"), file};
    if (folderDefault) arguments.prepend(QStringLiteral("-d"));
    return QProcess::execute(QStringLiteral("setfacl"), arguments) == 0;
}

// Whether user, with group as theirs, may read the file.
bool mayRead(const QString& file, uid_t user, gid_t group) {
    const AsAnotherUser reader(user, group, {group});
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// Whether a file lets its group and others read nothing, by its mode and its access list.
::testing::AssertionResult shutToOthers(const QString& file) {
    const QString list = accessList(file);
    const QStringList entries = list.split(u'\n');
    if (entries.contains(QStringLiteral("group::---")) &&
        entries.contains(QStringLiteral("other::---")))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << list.toStdString();
}

// Whether two contents are the same; where not, their sizes and where they first differ, as
// contents of megabytes printed whole would tell nothing.
::testing::AssertionResult sameBytes(const QByteArray& actual, const QByteArray& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return ::testing::AssertionFailure()
           << actual.size() << " bytes instead of " << expected.size() << ", from byte " << at
           << ": " << actual.mid(at, 16).toHex(' ').constData() << " instead of "
           << expected.mid(at, 16).toHex(' ').constData();
}

// The descriptors this process has open.
QStringList openDescriptors() {
    return folderEntries(QStringLiteral("/proc/self/fd"));
}

class Replacing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override {
        setReplacementHooks({});
        for (auto it = mounts.rbegin(); it != mounts.rend(); ++it)
            ::umount2(it->constData(), MNT_DETACH);
        if (!temporaryFolderSet) return;
        if (savedTmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpdir);
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    // A folder of the test's, which anybody may write, as the temporary folder (TMPDIR) until the
    // test ends.
    QString useTemporaryFolder() {
        const QString temporary = path(QStringLiteral("tmp"));
        EXPECT_TRUE(QDir().mkpath(temporary));
        EXPECT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
        if (!temporaryFolderSet) savedTmpdir = qgetenv("TMPDIR");
        temporaryFolderSet = true;
        qputenv("TMPDIR", QFile::encodeName(temporary));
        return temporary;
    }
    // A new folder of the test's with a file system of type mounted on it until the test ends; ""
    // where it cannot be mounted, errno saying why.
    QString mountedFolder(const QString& name, const char* type, const char* options) {
        const QString where = path(name);
        if (!QDir().mkpath(where)) return {};
        const QByteArray encoded = QFile::encodeName(where);
        if (::mount(type, encoded.constData(), type, 0, options) != 0) return {};
        mounts.push_back(encoded);
        return where;
    }
    // Gives file to owner (and the group of the same number), with mode.
    static bool giveTo(const QString& file, uid_t owner, mode_t mode) {
        const QByteArray name = QFile::encodeName(file);
        return ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
    }
    // The value of the file's user attribute name; "" where it has none.
    static QByteArray userAttribute(const QString& file, const char* name) {
        QByteArray value(64, '\0');
        const ssize_t size = ::getxattr(QFile::encodeName(file).constData(), name, value.data(),
                                        size_t(value.size()));
        value.truncate(std::max<ssize_t>(size, 0));
        return value;
    }
    // Whether the test's folder keeps access lists.
    bool accessListsKept() const {
        const QString probe = path(QStringLiteral("probe"));
        const bool kept = write(probe, "") && setAccessList(probe, QStringLiteral("u:65531:r"));
        QFile::remove(probe);
        return kept;
    }
    static void useWay(const Way& way) { setReplacementHooks(hooksFor(way)); }
    static ReplacementHooks hooksFor(const Way& way) {
        ReplacementHooks hooks;
        if (way.named) hooks.unnamedOpen = [] { return EOPNOTSUPP; };
        return hooks;
    }
    static bool write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static bool link(const QString& target, const QString& link) {
        return ::symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(link).constData()) == 0;
    }
    // The bytes of the file name names from folder, the name taken as it is.
    static QByteArray bytesIn(int folder, const QByteArray& name) {
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return "<unreadable>";
        QByteArray bytes(4096, '\0');
        const ssize_t size = ::read(fd, bytes.data(), size_t(bytes.size()));
        ::close(fd);
        bytes.truncate(std::max<ssize_t>(size, 0));
        return bytes;
    }
    static struct stat status(const QString& file) {
        struct stat st {};
        ::lstat(QFile::encodeName(file).constData(), &st);
        return st;
    }

    QTemporaryDir folder;

private:
    std::vector<QByteArray> mounts;
    bool temporaryFolderSet = false;
    QByteArray savedTmpdir;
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

// A saved file stays its owner's and its group's, whoever saves it. Where a new file can be given
// both (root's save, the owner's own) it takes the old one's place; where it cannot, the new
// contents go into the file itself, which keeps its identity: its other names see them too.
// Set-id bits stay only where the system keeps them: it clears them when anybody but root writes
// into a file.
TEST_F(Replacing, TheOldFilesOwnerAndGroupStay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as other users";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    constexpr uid_t kOwner = 65533;
    constexpr gid_t kShared = 4321;
    constexpr uid_t kSaver = 65534;
    const struct {
        const char* what;
        std::optional<uid_t> saver; // nullopt: root saves
        std::vector<gid_t> saversGroups;
        mode_t mode;
        mode_t newMode;
        bool inPlace;
    } cases[] = {
        {"root saves another user's file", std::nullopt, {}, 0640, 0640, false},
        {"the owner saves it, the file's group being theirs", kOwner, {kShared}, 0640, 0640, false},
        {"the owner saves it, the file's group not being theirs", kOwner, {}, 0640, 0640, true},
        {"a member of the file's group saves it", kSaver, {kShared}, 0664, 0664, true},
        {"somebody outside the group saves it", kSaver, {}, 0662, 0662, true},
        // A program's set-id bits give whoever runs it the owner's or the group's rights.
        {"root saves a set-id file", std::nullopt, {}, 06750, 06750, false},
        {"a member of the file's group saves a set-id file", kSaver, {kShared}, 06774, 0774, true},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            useWay(way);
            const QString file = path(QStringLiteral("shared.zbl"));
            const QString otherName = path(QStringLiteral("other-name.zbl"));
            QFile::remove(file);
            QFile::remove(otherName);
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), kOwner, kShared), 0);
            ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
            ASSERT_EQ(::link(name.constData(), QFile::encodeName(otherName).constData()), 0);
            const ino_t before = status(file).st_ino;
            Replacement done;
            if (c.saver) {
                const AsAnotherUser saver(*c.saver, *c.saver, c.saversGroups);
                done = replaceFile(file, "new");
            } else {
                done = replaceFile(file, "new");
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            const struct stat now = status(file);
            EXPECT_EQ(now.st_uid, kOwner);
            EXPECT_EQ(now.st_gid, kShared);
            EXPECT_EQ(now.st_mode & 07777, c.newMode) << std::oct << (now.st_mode & 07777);
            EXPECT_EQ(now.st_ino == before, c.inPlace);
            EXPECT_EQ(fileBytes(otherName), QByteArray(c.inPlace ? "new" : "old"));
            EXPECT_EQ(folderEntries(folder.path()), (QStringList{QStringLiteral("other-name.zbl"),
                                                                 QStringLiteral("shared.zbl")}));
        }
    }
}

// The new file lets nobody read it whom the old one did not, from the moment it is made, whatever
// the umask; a new file where there was none follows the umask.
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
            ReplacementHooks hooks = hooksFor(way);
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
            // Over a file that is there, nobody but its writer may even read it until it is whole.
            if (c.old) {
                EXPECT_EQ(*atFirst & 077, 0u) << std::oct << *atFirst;
            }
            EXPECT_EQ(status(file).st_mode & 07777, c.final);
        }
    }
}

// A new file that cannot take the old one's attributes (made read-only as it is made, so that
// its writer may not add them) fails at that step, and the old file stays.
TEST_F(Replacing, ANewFileWhosePermissionsCannotBeGivenFails) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a user who owns the file";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString file = path(QStringLiteral("private.zbl"));
    const QByteArray attribute("https://shop.example/job/7");
    // Its mode, or its access list, which gives the mode too.
    for (const char* entries : {"", "u:65531:rw,g::---"}) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(way.name) + ", access list " + entries);
            QFile::remove(file);
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            // The saver's own, so that the new file is to take the old one's place.
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(name.constData(), 0666), 0);
            if (*entries && !setAccessList(file, QString::fromUtf8(entries)))
                GTEST_SKIP() << "this file system keeps no access lists";
            if (::setxattr(name.constData(), "user.origin", attribute.constData(),
                           size_t(attribute.size()), 0) != 0)
                GTEST_SKIP() << "this file system keeps no user attributes";
            ReplacementHooks hooks = hooksFor(way);
            hooks.created = [](int fd) { ASSERT_EQ(::fchmod(fd, 0400), 0); };
            setReplacementHooks(hooks);
            Replacement done;
            {
                const AsAnotherUser saver(65534, 65534);
                done = replaceFile(file, "new");
            }
            EXPECT_EQ(done.error, EACCES) << std::strerror(done.error);
            EXPECT_EQ(done.step, Step::Permissions);
            EXPECT_EQ(fileBytes(file), QByteArray("old"));
            EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("private.zbl")});
        }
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
// as it was while the new one is synced, and stays when the sync fails. An unnamed new file has
// no name yet while it is synced (a run killed then, in the long sync of a large file, leaves
// nothing); a named one has its hidden name.
TEST_F(Replacing, ASyncThatFailsKeepsTheOldFile) {
    const QString file = path(QStringLiteral("raffle.zbl"));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(write(file, "old"));
        std::optional<QByteArray> whileSynced;
        QStringList besideWhileSynced;
        QString madeAs; // the new file's name when it is made, if it has one
        ReplacementHooks hooks = hooksFor(way);
        hooks.created = [&madeAs](int fd) {
            madeAs = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)))
                         .fileName();
        };
        hooks.sync = [&] {
            whileSynced = fileBytes(file);
            besideWhileSynced = folderEntries(folder.path());
            return EIO;
        };
        setReplacementHooks(hooks);
        const Replacement done = replaceFile(file, "new");
        EXPECT_EQ(done.error, EIO);
        EXPECT_EQ(done.step, Step::Write);
        EXPECT_EQ(whileSynced, QByteArray("old"));
        if (way.named) {
            EXPECT_TRUE(madeAs.startsWith(QStringLiteral(".raffle.zbl."))) << madeAs.toStdString();
            EXPECT_EQ(besideWhileSynced, (QStringList{madeAs, QStringLiteral("raffle.zbl")}))
                << besideWhileSynced.join(u' ').toStdString();
        } else {
            EXPECT_EQ(besideWhileSynced, QStringList{QStringLiteral("raffle.zbl")})
                << besideWhileSynced.join(u' ').toStdString();
        }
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

// The system follows at most 40 links for one name, counting those of its folders: the writer
// saves where the system opens the name, and refuses the name where the system does.
TEST_F(Replacing, TheSystemsLinkLimitHoldsForTheWholeName) {
    const struct {
        const char* what;
        int folderLinks; // "d/" in front of the name, d being a link to its own folder
        int chain;       // links from the name to the file
        bool throughD;   // each link of the chain leads through d
        bool systemOpens;
    } cases[] = {
        {"40 links", 0, 40, false, true},
        {"41 links", 0, 41, false, false},
        {"20 links, each through a folder link", 0, 20, true, true},
        {"21 links, each through a folder link", 0, 21, true, false},
        {"30 folder links on the way, then 10 links", 30, 10, false, true},
        {"30 folder links on the way, then 11 links", 30, 11, false, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sub = path(QString::number(index++));
        ASSERT_TRUE(QDir().mkpath(sub));
        ASSERT_TRUE(link(QStringLiteral("."), sub + QStringLiteral("/d")));
        ASSERT_TRUE(write(sub + QStringLiteral("/file.zbl"), "old"));
        const QString via = c.throughD ? QStringLiteral("d/") : QString();
        for (int i = 0; i < c.chain; ++i) {
            const QString next =
                i + 1 < c.chain ? QStringLiteral("c%1").arg(i + 1) : QStringLiteral("file.zbl");
            ASSERT_TRUE(link(via + next, sub + QStringLiteral("/c%1").arg(i)));
        }
        const QString named =
            sub + QLatin1Char('/') + QStringLiteral("d/").repeated(c.folderLinks) + "c0";
        const int opened = ::open(QFile::encodeName(named).constData(), O_RDONLY | O_CLOEXEC);
        const int systemError = opened < 0 ? errno : 0;
        if (opened >= 0) ::close(opened);
        ASSERT_EQ(systemError, c.systemOpens ? 0 : ELOOP) << "the system counts otherwise";
        const QStringList before = folderEntries(sub);

        const Replacement done = replaceFile(named, "new");
        EXPECT_EQ(done.error, systemError) << std::strerror(done.error);
        if (c.systemOpens) {
            EXPECT_EQ(fileBytes(named), QByteArray("new"));
            EXPECT_EQ(fileBytes(sub + QStringLiteral("/file.zbl")), QByteArray("new"));
        } else {
            EXPECT_EQ(done.step, Step::Target);
            EXPECT_EQ(fileBytes(sub + QStringLiteral("/file.zbl")), QByteArray("old"));
        }
        EXPECT_EQ(folderEntries(sub), before);
    }
}

// A folder the system reaches through a link is the one written in, whatever its name and however
// long its real path: a name that is no UTF-8, and a path longer than the system takes in one
// piece.
TEST_F(Replacing, AFolderReachedThroughALinkIsWrittenIn) {
    const QByteArray base = QFile::encodeName(folder.path());
    // caf\xe9, reached as cafe.
    const QByteArray latin1 = base + "/caf\xe9";
    ASSERT_EQ(::mkdir(latin1.constData(), 0700), 0);
    // A name the temporary folder's own removal cannot spell.
    const auto removeLatin1 = qScopeGuard([&latin1] {
        ::unlink((latin1 + "/p.zbl").constData());
        ::rmdir(latin1.constData());
    });
    ASSERT_EQ(::symlink("caf\xe9", (base + "/cafe").constData()), 0);
    // 24 folders of 200 letters, reached as deep/more: deep leads down 12 of them, and more, in
    // the 12th, the other 12.
    const QByteArray level(200, 'x');
    const QByteArray half = QList<QByteArray>(12, level).join('/');
    int fd = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 24; ++i) {
        if (i == 12) {
            ASSERT_EQ(::symlinkat(half.constData(), fd, "more"), 0);
        }
        ASSERT_EQ(::mkdirat(fd, level.constData(), 0700), 0);
        const int next = ::openat(fd, level.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int deepest = fd;
    // Too deep for a removal that goes by paths.
    const auto removeDeep = qScopeGuard([&] {
        ::close(deepest);
        QProcess::execute(QStringLiteral("rm"),
                          {QStringLiteral("-rf"), QFile::decodeName(base + '/' + level)});
    });
    ASSERT_EQ(::symlink(half.constData(), (base + "/deep").constData()), 0);
    const struct {
        const char* what;
        QString named;
        std::function<QByteArray()> written; // the file's bytes as found without links
    } cases[] = {
        {"a folder whose name is no UTF-8", path(QStringLiteral("cafe/p.zbl")),
         [&] { return bytesIn(AT_FDCWD, latin1 + "/p.zbl"); }},
        {"a folder deeper than a path may be long", path(QStringLiteral("deep/more/p.zbl")),
         [&] { return bytesIn(deepest, "p.zbl"); }},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            for (const QByteArray& contents : {QByteArray("first"), QByteArray("second")}) {
                SCOPED_TRACE(std::string(way.name) + ", " + c.what + ", " + contents.constData());
                useWay(way);
                const Replacement done = replaceFile(c.named, contents);
                ASSERT_EQ(done.error, 0) << std::strerror(done.error);
                EXPECT_EQ(c.written(), contents);
                EXPECT_EQ(fileBytes(c.named), contents);
            }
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
    const QString tickets = path(QStringLiteral("tickets.zbl"));
    ASSERT_TRUE(write(tickets, serializeProject(bulkySheets(background))));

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
    ASSERT_TRUE(killWhileWriting(run, out, 120000));
    EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("labels.pdf")});
    EXPECT_EQ(fileBytes(pdf), old);
}

// Where the system protects its shared folders (fs.protected_symlinks), a link in a sticky folder
// anybody may write, owned by somebody else, is not followed: a save to it replaces nothing. The
// saver's own link there, and a folder link on the way, are followed as the system follows them.
TEST_F(Replacing, ALinkTheSystemRefusesIsRefused) {
    if (fileBytes(QStringLiteral("/proc/sys/fs/protected_symlinks")).trimmed() != "1")
        GTEST_SKIP() << "this machine does not protect links in shared folders "
                        "(fs.protected_symlinks is not 1)";
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link that is somebody else's";
    constexpr uid_t kSomebodyElse = 65533;
    const QString shared = path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString notes = path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(write(notes, "the saver's notes"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("real"))));
    const auto theirs = [&](const QString& target, const QString& name) {
        const QByteArray at = QFile::encodeName(shared + QLatin1Char('/') + name);
        return link(target, shared + QLatin1Char('/') + name) &&
               ::lchown(at.constData(), kSomebodyElse, kSomebodyElse) == 0;
    };
    ASSERT_TRUE(theirs(notes, QStringLiteral("job.zbl")));
    ASSERT_TRUE(theirs(path(QStringLiteral("planted.zbl")), QStringLiteral("fresh.zbl")));
    ASSERT_TRUE(theirs(path(QStringLiteral("real")), QStringLiteral("folder")));
    ASSERT_TRUE(link(path(QStringLiteral("mine.zbl")), shared + QStringLiteral("/mine.zbl")));

    const struct {
        const char* what;
        const char* named;    // in shared
        const char* replaced; // "" when refused
    } cases[] = {
        {"somebody else's link to the saver's file", "job.zbl", ""},
        {"somebody else's link to a file not there yet", "fresh.zbl", ""},
        {"the saver's own link", "mine.zbl", "mine.zbl"},
        {"somebody else's link to a folder on the way", "folder/p.zbl", "real/p.zbl"},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            useWay(way);
            const QString named = shared + QLatin1Char('/') + QString::fromUtf8(c.named);
            const QStringList before = folderEntries(folder.path());
            const Replacement done = replaceFile(named, "new");
            if (*c.replaced) {
                ASSERT_EQ(done.error, 0) << std::strerror(done.error);
                EXPECT_EQ(fileBytes(path(QString::fromUtf8(c.replaced))), QByteArray("new"));
            } else {
                EXPECT_EQ(done.error, EACCES) << std::strerror(done.error);
                EXPECT_EQ(done.step, Step::Target);
                EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("planted.zbl"))));
                EXPECT_EQ(folderEntries(folder.path()), before);
            }
            EXPECT_EQ(fileBytes(notes), QByteArray("the saver's notes"));
            EXPECT_EQ(folderEntries(shared),
                      (QStringList{QStringLiteral("folder"), QStringLiteral("fresh.zbl"),
                                   QStringLiteral("job.zbl"), QStringLiteral("mine.zbl")}));
        }
    }
}

// On a file system without unnamed files the new file has a hidden name beside the target until
// it is whole, and nothing is left of it; an unnamed file refused for another reason is a new
// file that cannot be made.
TEST_F(Replacing, WhereNoUnnamedFileCanBeMade) {
    const QString file = path(QStringLiteral("raffle.zbl"));
    const struct {
        int refusal;
        int error; // of the save
    } cases[] = {{EOPNOTSUPP, 0}, {EISDIR, 0}, {EINVAL, 0}, {EACCES, EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.refusal));
        ASSERT_TRUE(write(file, "old"));
        QByteArray madeAs;
        ReplacementHooks hooks;
        hooks.unnamedOpen = [&c] { return c.refusal; };
        hooks.created = [&madeAs](int fd) {
            madeAs =
                QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)));
        };
        setReplacementHooks(hooks);
        const Replacement done = replaceFile(file, "new");
        EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
        if (c.error) {
            EXPECT_EQ(done.step, Step::Create);
            EXPECT_EQ(fileBytes(file), QByteArray("old"));
            EXPECT_TRUE(madeAs.isEmpty());
        } else {
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            EXPECT_TRUE(madeAs.startsWith(QFile::encodeName(path(QStringLiteral(".raffle.zbl.")))))
                << madeAs.constData();
        }
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("raffle.zbl")});
    }
}

// An unnamed new file that cannot be given its name when it is whole fails with the reason, and
// the old file stays as it was.
TEST_F(Replacing, AnUnnamedFileThatCannotBeNamedFails) {
    if (!unnamedFilesIn(folder.path()))
        GTEST_SKIP() << "this file system makes no files without a name";
    const QString file = path(QStringLiteral("raffle.zbl"));
    ASSERT_TRUE(write(file, "old"));
    ReplacementHooks hooks;
    hooks.link = [] { return EMLINK; };
    setReplacementHooks(hooks);
    const Replacement done = replaceFile(file, "new");
    EXPECT_EQ(done.error, EMLINK);
    EXPECT_EQ(done.step, Step::Create);
    EXPECT_EQ(fileBytes(file), QByteArray("old"));
    EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("raffle.zbl")});
}

// A new file that cannot be made names the folder it was to be made in: the real folder a link
// leads to, the folder that is not there, or the temporary folder where a file written into has
// its copy made when its own folder takes none.
TEST_F(Replacing, TheFolderThatTakesNoNewFileIsNamed) {
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    // A temporary folder that takes no file of the saver's either.
    const QString temporary = useTemporaryFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 0755), 0);
    const QString closed = path(QStringLiteral("real/closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(write(closed + QStringLiteral("/p.zbl"), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(closed + QStringLiteral("/p.zbl")).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
    const auto reopen =
        qScopeGuard([&closed] { ::chmod(QFile::encodeName(closed).constData(), 0755); });
    ASSERT_TRUE(link(QStringLiteral("real/closed/new.zbl"), path(QStringLiteral("into-closed"))));
    ASSERT_TRUE(link(QStringLiteral("gone/p.zbl"), path(QStringLiteral("into-gone"))));
    const struct {
        const char* what;
        const char* named;
        int error;
        const char* folder;
    } cases[] = {
        {"a link into a folder that takes no new file", "into-closed", EACCES, "real/closed"},
        {"a folder that is not there", "missing/sub/p.zbl", ENOENT, "missing/sub"},
        {"a link into a folder that is not there", "into-gone", ENOENT, "gone"},
        {"a file that may be written, in a folder that takes no new file", "real/closed/p.zbl",
         EACCES, "tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = folderEntries(folder.path());
        Replacement done;
        {
            const AsAnotherUser saver;
            done = replaceFile(path(QString::fromUtf8(c.named)), "new");
        }
        EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
        EXPECT_EQ(done.step, Step::Create);
        EXPECT_EQ(done.folder, path(QString::fromUtf8(c.folder)));
        EXPECT_EQ(folderEntries(folder.path()), before);
    }
    EXPECT_EQ(fileBytes(closed + QStringLiteral("/p.zbl")), QByteArray("old"));
}

// A file with an access list keeps it and its user attributes, whoever saves it, and nobody it
// kept out gets in: not even for a moment, as the group's bits are the list's mask. A file without
// a list gets none from its folder's default one. Set-id bits stay beside a list as they do
// without one.
TEST_F(Replacing, TheAccessListAndAttributesStay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the users an access list names";
    if (!accessListsKept()) GTEST_SKIP() << "this file system keeps no access lists";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    constexpr uid_t kOwner = 65533;
    constexpr gid_t kGroup = 4321;
    constexpr uid_t kListed = 65531; // named in the list
    constexpr uid_t kMember = 65530; // of the file's group, which the list keeps out
    constexpr uid_t kSaver = 65534;  // outside the group, named in the list
    const QByteArray attribute("https://shop.example/job/7");
    const struct {
        const char* what;
        const char* folderDefault; // the folder's default list, "" for none
        mode_t mode;               // of the old file
        const char* entries;       // given to the old file, over its mode
        bool rootSaves;
        const char* after; // the new file's list
        uid_t owner;
        mode_t newMode;
    } cases[] = {
        {"root saves another user's file", "", 0600, "u:65531:rw,g::---,m::rw", true,
         "user::rw-\nuser:65531:rw-\ngroup::---\nmask::rw-\nother::---", kOwner, 0660},
        {"somebody outside the file's group saves it", "", 0600,
         "u:65531:rw,u:65534:rw,g::---,m::rw", false,
         "user::rw-\nuser:65531:rw-\nuser:65534:rw-\ngroup::---\nmask::rw-\nother::---", kOwner,
         0660},
        {"a file without a list in a folder whose default one names somebody", "u:65531:rw", 0600,
         "", true, "user::rw-\ngroup::---\nother::---", kOwner, 0600},
        {"root saves a set-group-id file", "", 02750, "u:65531:rx,g::---,m::rx", true,
         "user::rwx\nuser:65531:r-x\ngroup::---\nmask::r-x\nother::---", kOwner, 02750},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            const QString sub = path(QStringLiteral("sub"));
            QDir(sub).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(sub));
            ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0777), 0);
            if (*c.folderDefault) {
                ASSERT_TRUE(setAccessList(sub, QString::fromUtf8(c.folderDefault), true));
            }
            const QString file = sub + QStringLiteral("/listed.zbl");
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), kOwner, kGroup), 0);
            ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
            if (*c.entries) {
                ASSERT_TRUE(setAccessList(file, QString::fromUtf8(c.entries)));
            } else {
                // Not the one it took from its folder either.
                ASSERT_EQ(
                    QProcess::execute(QStringLiteral("setfacl"), {QStringLiteral("-b"), file}), 0);
            }
            ASSERT_EQ(::setxattr(name.constData(), "user.origin", attribute.constData(),
                                 size_t(attribute.size()), 0),
                      0);
            const QString before = accessList(file);
            useWay(way);
            Replacement done;
            if (c.rootSaves) {
                done = replaceFile(file, "new");
            } else {
                const AsAnotherUser saver(kSaver, kSaver);
                done = replaceFile(file, "new");
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            EXPECT_EQ(status(file).st_uid, c.owner);
            EXPECT_EQ(status(file).st_mode & 07777, c.newMode)
                << std::oct << (status(file).st_mode & 07777);
            EXPECT_EQ(accessList(file), QString::fromUtf8(c.after)) << "before:\n"
                                                                    << before.toStdString();
            EXPECT_EQ(userAttribute(file, "user.origin"), attribute);
            EXPECT_FALSE(mayRead(file, kMember, kGroup));
            EXPECT_EQ(mayRead(file, kListed, kListed), !*c.folderDefault);
            EXPECT_EQ(folderEntries(sub), QStringList{QStringLiteral("listed.zbl")});
        }
    }
}

// A name that ends in a slash names a folder, whatever is there: nothing is made.
TEST_F(Replacing, ANameEndingInASlashIsAFolder) {
    ASSERT_TRUE(write(path(QStringLiteral("file.zbl")), "old"));
    ASSERT_TRUE(link(QStringLiteral("missing"), path(QStringLiteral("link"))));
    const QStringList before = folderEntries(folder.path());
    for (const char* named : {"new/", "file.zbl/", "link/", "new/."}) {
        SCOPED_TRACE(named);
        const Replacement done = replaceFile(path(QString::fromUtf8(named)), "new");
        EXPECT_EQ(done.error, EISDIR) << std::strerror(done.error);
        EXPECT_EQ(done.step, Step::Target);
        EXPECT_EQ(folderEntries(folder.path()), before);
    }
    EXPECT_EQ(fileBytes(path(QStringLiteral("file.zbl"))), QByteArray("old"));
}

// A name in /proc leads to the file that is open, not to the text of its link: a pipe is no
// file's contents, a file whose name is gone cannot be replaced by its old name, and a file
// that has its name is replaced there.
TEST_F(Replacing, ANameInProcLeadsWhereTheSystemLeads) {
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const auto closePipe = qScopeGuard([&pipeEnds] {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    });
    const QString gone = path(QStringLiteral("gone.zbl"));
    ASSERT_TRUE(write(gone, "old"));
    const int goneFd = ::open(QFile::encodeName(gone).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(goneFd, 0);
    const auto closeGone = qScopeGuard([goneFd] { ::close(goneFd); });
    ASSERT_TRUE(QFile::remove(gone));
    const QString live = path(QStringLiteral("live.zbl"));
    ASSERT_TRUE(write(live, "old"));
    const int liveFd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    const auto closeLive = qScopeGuard([liveFd] { ::close(liveFd); });
    const auto proc = [](int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); };
    const struct {
        const char* what;
        QString named;
        int error;
    } cases[] = {
        {"a pipe", proc(pipeEnds[1]), kNotARegularFile},
        {"a file whose name is gone", proc(goneFd), kNoNameLeft},
        {"a file with its name", proc(liveFd), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Replacement done = replaceFile(c.named, "new");
        EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
        if (c.error) {
            EXPECT_EQ(done.step, Step::Target);
        }
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("live.zbl")});
    }
    EXPECT_EQ(fileBytes(live), QByteArray("new"));
}

// A process with mounts of its own has its files where its mounts put them: a name in /proc of
// a file it holds open leads to that file, and the text of its link names another file of ours,
// or none. Neither is replaced, and nothing is made beside ours.
TEST_F(Replacing, ANameInProcOfAProcessWithOtherMountsReplacesNoFileOfOurs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a process mounts of its own";
    const QString mounted = path(QStringLiteral("mounted"));
    ASSERT_TRUE(QDir().mkpath(mounted));
    const QString ours = mounted + QStringLiteral("/f.zbl");
    ASSERT_TRUE(write(ours, "ours"));
    // Over its own tmpfs, the process holds its f.zbl open as fd 3.
    QProcess theirs;
    theirs.start(QStringLiteral("unshare"),
                 {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("mount -t tmpfs none \"$1\" && echo theirs > \"$1/f.zbl\" && "
                                 "exec 3<>\"$1/f.zbl\" && echo ready && exec sleep 60"),
                  QStringLiteral("sh"), mounted});
    const auto stop = qScopeGuard([&theirs] {
        theirs.kill();
        theirs.waitForFinished();
    });
    if (!theirs.waitForStarted()) GTEST_SKIP() << "unshare cannot be run here";
    QByteArray said;
    while (!said.contains("ready\n") && theirs.waitForReadyRead(10000))
        said += theirs.readAllStandardOutput();
    if (!said.contains("ready\n"))
        GTEST_SKIP() << "no process with mounts of its own can be started here: "
                     << theirs.readAllStandardError().trimmed().constData();
    const QString named = QStringLiteral("/proc/%1/fd/3").arg(theirs.processId());
    const QString theirFile = QStringLiteral("/proc/%1/root").arg(theirs.processId()) + ours;
    ASSERT_EQ(QFile::symLinkTarget(named), ours);
    ASSERT_EQ(fileBytes(named), QByteArray("theirs\n"));

    const Replacement done = replaceFile(named, "new");
    EXPECT_EQ(done.error, kFileChanged) << std::strerror(done.error);
    EXPECT_EQ(done.step, Step::Target);
    EXPECT_EQ(fileBytes(ours), QByteArray("ours"));
    EXPECT_EQ(folderEntries(mounted), QStringList{QStringLiteral("f.zbl")});
    EXPECT_EQ(fileBytes(theirFile), QByteArray("theirs\n"));
}

// Where the system protects files in shared folders (fs.protected_regular), it lets nobody, not
// even root, open a file somebody else put in a sticky folder that others may write (at its
// higher level, that its group may write) to write over it; the owner of the file or of the
// folder may, and so may whoever saves their own file there. Such a file is not replaced either.
// Where this machine protects them, the system's own answer is asked too.
TEST_F(Replacing, AFileTheSystemProtectsInASharedFolderIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to put files of other users in a folder";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    constexpr uid_t kSomebodyElse = 65533;
    constexpr uid_t kSaver = 65534;
    const int machine =
        fileBytes(QStringLiteral("/proc/sys/fs/protected_regular")).trimmed().toInt();
    const struct {
        int level;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        uid_t saver; // 0: root
        bool refused;
    } cases[] = {
        {0, 01777, 0, kSomebodyElse, 0, false},
        {1, 01777, 0, kSomebodyElse, 0, true},
        {2, 01777, 0, kSomebodyElse, 0, true},
        {1, 01770, 0, kSomebodyElse, 0, false},
        {2, 01770, 0, kSomebodyElse, 0, true},
        {2, 01777, kSomebodyElse, kSomebodyElse, 0, false},
        {2, 01777, 0, 0, 0, false},
        {2, 00777, 0, kSomebodyElse, 0, false},
        {2, 01777, kSomebodyElse, kSaver, kSaver, false},
    };
    const QString shared = path(QStringLiteral("shared"));
    const QString file = shared + QStringLiteral("/job.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", folder " << std::oct
                                        << c.folderMode << std::dec << " of " << c.folderOwner
                                        << ", file of " << c.fileOwner << ", saved by " << c.saver);
        QDir(shared).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        const QByteArray folderName = QFile::encodeName(shared);
        ASSERT_EQ(::chown(folderName.constData(), c.folderOwner, 0), 0);
        ASSERT_EQ(::chmod(folderName.constData(), c.folderMode), 0);
        ASSERT_TRUE(write(file, "theirs"));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ReplacementHooks hooks;
        hooks.sharedFolderProtection = c.level;
        setReplacementHooks(hooks);
        Replacement done;
        {
            std::optional<AsAnotherUser> saver;
            if (c.saver != 0) saver.emplace(c.saver, c.saver);
            if (c.level == machine) {
                const int fd = ::open(QFile::encodeName(file).constData(),
                                      O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
                EXPECT_EQ(fd < 0 ? errno : 0, c.refused ? EACCES : 0)
                    << "the system decides otherwise";
                if (fd >= 0) ::close(fd);
            }
            done = replaceFile(file, "the saver's pages");
        }
        if (c.refused) {
            EXPECT_EQ(done.error, EACCES) << std::strerror(done.error);
            EXPECT_EQ(done.step, Step::Target);
            EXPECT_EQ(fileBytes(file), QByteArray("theirs"));
        } else {
            EXPECT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("the saver's pages"));
        }
        EXPECT_EQ(status(file).st_uid, c.fileOwner);
        EXPECT_EQ(folderEntries(shared), QStringList{QStringLiteral("job.pdf")});
    }
}

// On a system without /proc, a saved file still keeps its access list and attributes and the
// new file still gets its name: read through a descriptor, or where the saver may write the file
// without reading it, by its name. An attribute such a saver may not read is not copied, and the
// save goes on.
TEST_F(Replacing, WithoutProcTheOldFilesAccessListIsKept) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the file's owner";
    if (!accessListsKept()) GTEST_SKIP() << "this file system keeps no access lists";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString file = path(QStringLiteral("listed.zbl"));
    const QString list =
        QStringLiteral("user::rw-\nuser:65531:rw-\ngroup::---\nmask::rw-\nother::---");
    const QString writeOnly =
        QStringLiteral("user::-w-\nuser:65531:rw-\ngroup::---\nmask::rw-\nother::---");
    const struct {
        const char* what;
        mode_t mode;
        const char* attribute; // a user attribute the old file has, "" for none
        const QString& after;
    } cases[] = {
        {"a file its owner may read", 0600, "", list},
        {"a file its owner may only write", 0200, "user.origin", writeOnly},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            QFile::remove(file);
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
            ASSERT_TRUE(setAccessList(file, QStringLiteral("u:65531:rw,g::---,m::rw")));
            if (*c.attribute) {
                ASSERT_EQ(::setxattr(name.constData(), c.attribute, "7", 1, 0), 0)
                    << std::strerror(errno);
            }
            ReplacementHooks hooks = hooksFor(way);
            hooks.noProc = true;
            setReplacementHooks(hooks);
            Replacement done;
            {
                const AsAnotherUser owner(65534, 65534);
                done = replaceFile(file, "new");
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(accessList(file), c.after);
            EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("listed.zbl")});
            ::chmod(name.constData(), 0600);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
        }
    }
}

// A shop shares its projects through an access list or a shop group. A colleague's save leaves
// a project as its owner set it: her own, with its group, mode, list, attributes and other names,
// and she can still read it.
TEST_F(Replacing, AColleaguesSaveKeepsTheFileItsOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as the shop's users";
    if (!accessListsKept()) GTEST_SKIP() << "this file system keeps no access lists";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    constexpr uid_t kOwner = 65533;
    constexpr uid_t kColleague = 65534;
    constexpr gid_t kShop = 4321;
    const QByteArray attribute("https://shop.example/job/7");
    const struct {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        const char* folderList; // "" for none
        mode_t fileMode;
        gid_t fileGroup;
        const char* fileList;
        std::vector<gid_t> colleaguesGroups;
    } cases[] = {
        {"the project's access list names the colleague",
         0770,
         kOwner,
         "u:65534:rwx",
         0600,
         kOwner,
         "u:65534:rw",
         {}},
        {"the colleague is in the shop's group", 02770, kShop, "", 0660, kShop, "", {kShop}},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            const QString shop = path(QStringLiteral("shop"));
            QDir(shop).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(shop));
            const QByteArray shopName = QFile::encodeName(shop);
            ASSERT_EQ(::chown(shopName.constData(), kOwner, c.folderGroup), 0);
            ASSERT_EQ(::chmod(shopName.constData(), c.folderMode), 0);
            if (*c.folderList) {
                ASSERT_TRUE(setAccessList(shop, QString::fromUtf8(c.folderList)));
            }
            const QString file = shop + QStringLiteral("/f.zbl");
            const QString otherName = shop + QStringLiteral("/other-name.zbl");
            ASSERT_TRUE(write(file, "old"));
            const QByteArray name = QFile::encodeName(file);
            ASSERT_EQ(::chown(name.constData(), kOwner, c.fileGroup), 0);
            ASSERT_EQ(::chmod(name.constData(), c.fileMode), 0);
            if (*c.fileList) {
                ASSERT_TRUE(setAccessList(file, QString::fromUtf8(c.fileList)));
            }
            ASSERT_EQ(::setxattr(name.constData(), "user.origin", attribute.constData(),
                                 size_t(attribute.size()), 0),
                      0);
            ASSERT_EQ(::link(name.constData(), QFile::encodeName(otherName).constData()), 0);
            const struct stat before = status(file);
            const QString listBefore = accessList(file);
            useWay(way);

            Replacement done;
            {
                const AsAnotherUser colleague(kColleague, kColleague, c.colleaguesGroups);
                done = replaceFile(file, "new");
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_EQ(fileBytes(file), QByteArray("new"));
            EXPECT_EQ(fileBytes(otherName), QByteArray("new"));
            const struct stat now = status(file);
            EXPECT_EQ(now.st_uid, kOwner);
            EXPECT_EQ(now.st_gid, c.fileGroup);
            EXPECT_EQ(now.st_mode, before.st_mode) << std::oct << now.st_mode;
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_EQ(accessList(file), listBefore);
            EXPECT_EQ(userAttribute(file, "user.origin"), attribute);
            EXPECT_TRUE(mayRead(file, kOwner, kOwner));
            EXPECT_EQ(folderEntries(shop),
                      (QStringList{QStringLiteral("f.zbl"), QStringLiteral("other-name.zbl")}));
        }
    }
}

// A colleague's save that finds no room leaves the file as it was and nothing beside it: room for
// the new contents, beside the file and in it, is made sure of before the file is touched. A
// reservation refused for a quota is that, whatever room the disk has; a file system that
// reserves nothing is asked what it has free. With room, the save goes through either way. No
// descriptor stays open.
TEST_F(Replacing, AColleaguesSaveWithoutRoomLeavesTheFileAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString small = mountedFolder(QStringLiteral("small"), "tmpfs", "size=256k,mode=0777");
    if (small.isEmpty())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
    const QByteArray old(1000, 'o');
    const QByteArray next(48 * 1024, 'n');
    const struct {
        const char* what;
        qint64 left;  // bytes free when the save starts
        int reserved; // what reserving room in the file gives; 0: what the file system gives
        int error;
    } cases[] = {
        {"no room for the new contents", 0, 0, ENOSPC},
        {"room for them beside the file, not in it", 64 * 1024, 0, ENOSPC},
        {"room for all of it", 160 * 1024, 0, 0},
        {"a quota that takes no more, with room on the disk", 160 * 1024, EDQUOT, EDQUOT},
        {"a file system that reserves nothing, with room beside the file, not in it", 64 * 1024,
         EOPNOTSUPP, ENOSPC},
        {"a file system that reserves nothing, with room for all of it", 160 * 1024, EOPNOTSUPP, 0},
    };
    const QString file = small + QStringLiteral("/f.zbl");
    const QString filler = small + QStringLiteral("/filler");
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            // Whatever a row before left too, so that it fails alone.
            for (const QString& entry : folderEntries(small))
                QFile::remove(small + QLatin1Char('/') + entry);
            ASSERT_TRUE(write(file, old));
            ASSERT_TRUE(giveTo(file, 65533, 0666));
            struct statvfs room {};
            ASSERT_EQ(::statvfs(QFile::encodeName(small).constData(), &room), 0);
            const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
            ASSERT_GE(free, c.left);
            QByteArray fill(free - c.left, 'f');
            ASSERT_TRUE(write(filler, fill) || c.left == 0);
            ReplacementHooks hooks = hooksFor(way);
            if (c.reserved) hooks.reserve = [&c] { return c.reserved; };
            setReplacementHooks(hooks);
            const QStringList descriptors = openDescriptors();
            Replacement done;
            {
                const AsAnotherUser colleague(65534, 65534);
                done = replaceFile(file, next);
            }
            EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
            if (c.error) {
                EXPECT_EQ(done.step, Step::Write);
                EXPECT_TRUE(sameBytes(fileBytes(file), old));
            } else {
                EXPECT_TRUE(sameBytes(fileBytes(file), next));
            }
            EXPECT_EQ(folderEntries(small),
                      (QStringList{QStringLiteral("f.zbl"), QStringLiteral("filler")}));
            EXPECT_EQ(openDescriptors(), descriptors);
        }
    }
}

// A file system that reserves no room ahead and tells no size of its own (ramfs, some FUSE
// ones) still takes a colleague's save of contents longer than the file's: only a size it tells
// can be too small.
TEST_F(Replacing, AColleaguesSaveOnAFileSystemThatTellsNoSize) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString ram = mountedFolder(QStringLiteral("ram"), "ramfs", "mode=0777");
    if (ram.isEmpty()) GTEST_SKIP() << "a ramfs cannot be mounted here: " << std::strerror(errno);
    const QString file = ram + QStringLiteral("/f.zbl");
    const QByteArray next(64 * 1024, 'n');
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        QFile::remove(file);
        ASSERT_TRUE(write(file, "old"));
        ASSERT_TRUE(giveTo(file, 65533, 0666));
        const ino_t inode = status(file).st_ino;
        useWay(way);
        Replacement done;
        {
            const AsAnotherUser colleague(65534, 65534);
            done = replaceFile(file, next);
        }
        ASSERT_EQ(done.error, 0) << std::strerror(done.error);
        EXPECT_EQ(fileBytes(file), next);
        EXPECT_EQ(status(file).st_ino, inode);
        EXPECT_EQ(folderEntries(ram), QStringList{QStringLiteral("f.zbl")});
    }
}

// While the new contents are written into the file itself, their whole copy has a name beside
// it, or in the temporary folder where the file's folder takes no new file: a run killed then
// leaves it. The copy is on the disk before anything is written into the file, and nobody but
// the saver (and the file's owner) may read it, from the moment it is made. It goes once the file
// is on the disk too; a write that fails at any step, half way or at its end, keeps it and says
// where it is. A copy that does not reach the disk, and a file whose name cannot be checked, leave
// the file untouched and nothing anywhere. No descriptor stays open.
TEST_F(Replacing, AFileWrittenIntoHasAWholeCopyUntilItIsDone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a colleague";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString temporary = useTemporaryFolder();
    const QString shop = path(QStringLiteral("shop"));
    const QByteArray shopName = QFile::encodeName(shop);
    const QString file = shop + QStringLiteral("/f.zbl");
    const QByteArray shortOld("old contents, longer than the new ones");
    // Two of the chunks the file is written in and a byte, none like another.
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray large(2 * kChunk + 1, '\n');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), 2 * kChunk / 4);
    // Longer still: cut to the new contents' size, it can hide no write that failed.
    const QByteArray longOld(3 * kChunk, 'o');
    using Into = ReplacementHooks::Into;
    enum class Fault {
        None,
        CopyNotSynced, // the copy's sync fails
        FolderShut,    // the file's folder is shut to the saver before the write
        BeforeWriting, // the write into the file is refused before it starts
        Writing,       // a step of the write into the file fails, after some bytes are in
        FileSizeLimit, // the file size limit stops the write half way
    };
    const struct {
        const char* what;
        const QByteArray& old;
        QByteArray next;
        Fault fault;
        int error;
        Into at = Into::Chunk; // the step where Fault::Writing fails
    } rows[] = {
        {"short contents into a longer file", shortOld, "new contents", Fault::None, 0},
        {"no contents", shortOld, "", Fault::None, 0},
        {"contents longer than a chunk", shortOld, large, Fault::None, 0},
        {"contents longer than a chunk into a longer file", longOld, large, Fault::None, 0},
        {"the copy failing to reach the disk", shortOld, large, Fault::CopyNotSynced, EIO},
        {"the file's folder shut to the saver before the write", shortOld, large, Fault::FolderShut,
         EACCES},
        {"the write refused before it starts", shortOld, large, Fault::BeforeWriting, EIO},
        {"the write failing half way", shortOld, large, Fault::Writing, EIO, Into::Chunk},
        {"the file size limit reached half way into a longer file", longOld, large,
         Fault::FileSizeLimit, EFBIG},
        {"the file failing to be cut to its size", shortOld, large, Fault::Writing, EIO,
         Into::Truncate},
        {"the file failing to reach the disk", shortOld, large, Fault::Writing, EIO, Into::Sync},
        {"the file failing to close", shortOld, large, Fault::Writing, EIO, Into::Close},
    };
    const struct {
        const char* what;
        mode_t folderMode;
        bool copyInTemporaryFolder;
    } cases[] = {
        {"a folder that takes new files", 0777, false},
        {"a folder that takes none", 0555, true},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            for (const auto& r : rows) {
                // A copy beside the file could be neither named nor removed in a folder shut.
                if (r.fault == Fault::FolderShut && !c.copyInTemporaryFolder) continue;
                SCOPED_TRACE(std::string(way.name) + ", " + c.what + ", " + r.what);
                QDir(shop).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(shop));
                ASSERT_TRUE(write(file, r.old));
                ASSERT_TRUE(giveTo(file, 65533, 0666));
                ASSERT_EQ(::chmod(shopName.constData(), c.folderMode), 0);
                const auto reopen = qScopeGuard([&] { ::chmod(shopName.constData(), 0755); });
                const ino_t inode = status(file).st_ino;
                const QString copyFolder = c.copyInTemporaryFolder ? temporary : shop;
                QString copy;
                QStringList besideWhileWritten;
                std::optional<mode_t> madeWith;
                QByteArray copyWhileFileSynced("<the file was not synced>");
                ReplacementHooks hooks = hooksFor(way);
                hooks.created = [&madeWith](int fd) {
                    struct stat st {};
                    if (::fstat(fd, &st) == 0) madeWith = st.st_mode & 07777;
                };
                hooks.sync = [&r] { return r.fault == Fault::CopyNotSynced ? EIO : 0; };
                hooks.overwrite = [&] {
                    besideWhileWritten = folderEntries(copyFolder);
                    for (const QString& entry : besideWhileWritten)
                        if (entry.startsWith(QStringLiteral(".f.zbl.")))
                            copy = copyFolder + QLatin1Char('/') + entry;
                    EXPECT_TRUE(sameBytes(fileBytes(copy), r.next));
                    EXPECT_TRUE(shutToOthers(copy));
                    return r.fault == Fault::BeforeWriting ? EIO : 0;
                };
                hooks.into = [&](Into step, qint64 done) {
                    if (step == Into::Sync) copyWhileFileSynced = fileBytes(copy);
                    return r.fault == Fault::Writing && step == r.at && done > 0 ? EIO : 0;
                };
                setReplacementHooks(hooks);
                const QStringList descriptors = openDescriptors();
                Replacement done;
                {
                    const AsAnotherUser colleague(65534, 65534);
                    ReplacementFile replacement(file);
                    done.error = replacement.open();
                    if (!done.error)
                        done.error = replacement.write(r.next.constData(), r.next.size());
                    if (!done.error) {
                        std::optional<FileSizeLimit> limit;
                        if (r.fault == Fault::FileSizeLimit) limit.emplace(kChunk + 1000);
                        if (r.fault == Fault::FolderShut) {
                            // Root's for a moment, as the folder is not the saver's to shut.
                            const uid_t saver = uid_t(::setfsuid(0));
                            EXPECT_EQ(::chmod(shopName.constData(), 0), 0);
                            ::setfsuid(saver);
                        }
                        done.error = replacement.commit();
                    }
                    done.step = replacement.failedStep();
                    done.copyLeft = replacement.copyLeft();
                }
                EXPECT_EQ(done.error, r.error) << std::strerror(done.error);
                EXPECT_EQ(status(file).st_ino, inode);
                ASSERT_TRUE(madeWith.has_value());
                EXPECT_EQ(*madeWith & 077, 0u) << std::oct << *madeWith;
                const bool written =
                    r.fault != Fault::CopyNotSynced && r.fault != Fault::FolderShut;
                if (written) {
                    ASSERT_FALSE(copy.isEmpty()) << besideWhileWritten.join(u' ').toStdString();
                    EXPECT_EQ(besideWhileWritten.size(), c.copyInTemporaryFolder ? 1 : 2);
                }
                if (!r.error) {
                    EXPECT_TRUE(sameBytes(fileBytes(file), r.next));
                    EXPECT_EQ(status(file).st_uid, 65533u);
                    EXPECT_TRUE(sameBytes(copyWhileFileSynced, r.next));
                } else if (written) {
                    EXPECT_EQ(done.step, Step::Overwrite);
                    EXPECT_EQ(done.copyLeft, copy);
                    EXPECT_TRUE(sameBytes(fileBytes(copy), r.next));
                    // Nobody else, of the copy's group (the saver's) or not.
                    EXPECT_FALSE(mayRead(copy, 65532, 65532));
                    EXPECT_FALSE(mayRead(copy, 65532, 65534));
                    if ((r.fault == Fault::Writing && r.at == Into::Chunk) ||
                        r.fault == Fault::FileSizeLimit) {
                        EXPECT_TRUE(fileBytes(file).startsWith(r.next.left(kChunk)));
                    }
                    EXPECT_TRUE(QFile::remove(copy));
                } else {
                    EXPECT_EQ(done.step, r.fault == Fault::FolderShut ? Step::Target
                                         : c.copyInTemporaryFolder    ? Step::Copy
                                                                      : Step::Write);
                    EXPECT_TRUE(sameBytes(fileBytes(file), r.old));
                    EXPECT_TRUE(done.copyLeft.isEmpty());
                }
                EXPECT_EQ(folderEntries(shop), QStringList{QStringLiteral("f.zbl")});
                EXPECT_TRUE(folderEntries(temporary).isEmpty());
                EXPECT_EQ(openDescriptors(), descriptors);
            }
        }
    }
}

// What the system would refuse only at the end is refused before anything is written: a file
// marked append-only or immutable, and a new file in an append-only folder, where it could be
// made but never take its name. A folder that lets no name in it go has its file written into.
TEST_F(Replacing, AFileTheSystemWillNotLetBeRewrittenIsRefusedAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mark files";
    const QString sub = path(QStringLiteral("sub"));
    const QString file = sub + QStringLiteral("/f.pdf");
    const QString temporary = useTemporaryFolder();
    const auto chattr = [](const char* flags, const QString& what) {
        return QProcess::execute(QStringLiteral("chattr"), {QString::fromUtf8(flags), what}) == 0;
    };
    const auto unmark = [&] {
        for (const QString& marked : {sub, file})
            if (QFileInfo::exists(marked)) chattr("-ai", marked);
    };
    const auto unmarkAtEnd = qScopeGuard(unmark);
    const struct {
        const char* what;
        const char* flag;
        bool onFolder;
        bool there; // the file is there before the save
        int error;  // 0: written into
        Step step;
    } cases[] = {
        {"an append-only file", "+a", false, true, kAppendOnlyFile, Step::Target},
        {"an immutable file", "+i", false, true, kImmutableFile, Step::Target},
        {"a file in an append-only folder", "+a", true, true, 0, Step::None},
        {"a file in an immutable folder", "+i", true, true, 0, Step::None},
        {"a new file in an append-only folder", "+a", true, false, EPERM, Step::Create},
    };
    QStringList skipped;
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            unmark();
            QDir(sub).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(sub));
            if (c.there) {
                ASSERT_TRUE(write(file, "old"));
            }
            if (!chattr(c.flag, c.onFolder ? sub : file)) {
                const QString why = QString::fromUtf8(c.what) + QStringLiteral(" (") +
                                    QString::fromUtf8(c.flag) + u')';
                if (!skipped.contains(why)) skipped << why;
                continue;
            }
            const ino_t inode = status(file).st_ino;
            useWay(way);
            std::optional<WriteWatch> watch;
            if (c.there) watch.emplace(file);
            const Replacement done = replaceFile(file, "new");
            EXPECT_EQ(done.error, c.error);
            EXPECT_EQ(done.step, c.step);
            EXPECT_EQ(folderEntries(sub),
                      c.there ? QStringList{QStringLiteral("f.pdf")} : QStringList{});
            EXPECT_TRUE(folderEntries(temporary).isEmpty());
            if (!c.there) continue;
            EXPECT_EQ(status(file).st_ino, inode);
            if (c.error) {
                EXPECT_EQ(fileBytes(file), QByteArray("old"));
                ASSERT_TRUE(watch->watching());
                EXPECT_FALSE(watch->written());
            } else {
                EXPECT_EQ(fileBytes(file), QByteArray("new"));
            }
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "this file system cannot mark files so: "
                     << skipped.join(QStringLiteral(", ")).toStdString();
}

// A file that another takes the place of while it is saved is not saved over, whoever saves it,
// and however its attributes are read (by its name, where the saver may only write it and there
// is no /proc): the save says that the file changed, and the file now there stays as it is.
TEST_F(Replacing, AFileThatChangesWhileItIsSavedIsLeftAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a colleague";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString file = path(QStringLiteral("f.zbl"));
    const QString theirs = path(QStringLiteral("theirs.zbl"));
    const struct {
        const char* what;
        uid_t saver;
        mode_t mode;
        bool noProc;
    } cases[] = {
        {"the owner saves", 65533, 0666, false},
        {"a colleague saves", 65534, 0666, false},
        {"the owner saves a file they may only write, on a system without /proc", 65533, 0222,
         true},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            ASSERT_TRUE(write(file, "old"));
            ASSERT_TRUE(write(theirs, "theirs"));
            for (const QString& made : {file, theirs}) {
                ASSERT_TRUE(giveTo(made, 65533, c.mode));
            }
            ReplacementHooks hooks = hooksFor(way);
            hooks.noProc = c.noProc;
            hooks.created = [&](int) {
                EXPECT_EQ(::rename(QFile::encodeName(theirs).constData(),
                                   QFile::encodeName(file).constData()),
                          0);
            };
            setReplacementHooks(hooks);
            Replacement done;
            {
                const AsAnotherUser saver(c.saver, c.saver);
                done = replaceFile(file, "new");
            }
            EXPECT_EQ(done.error, kFileChanged);
            EXPECT_EQ(done.step, Step::Target);
            EXPECT_EQ(fileBytes(file), QByteArray("theirs"));
            EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("f.zbl")});
        }
    }
}

// A file mounted over another is written into wherever its folder is: where the folder takes no
// new file of the saver's, or lies on a file system that takes none, the copy of the new contents
// goes in the temporary folder. The copy, wherever it is, is the saver's alone (and the file's
// owner's), and nothing is left anywhere, no descriptor either.
TEST_F(Replacing, AFileMountedOverAnotherIsWrittenIntoWhateverItsFolderTakes) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount files";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString temporary = useTemporaryFolder();
    const QString shop = path(QStringLiteral("shop"));
    const QString file = shop + QStringLiteral("/f.zbl");
    const QString source = path(QStringLiteral("source.zbl"));
    const QByteArray shopName = QFile::encodeName(shop);
    const QByteArray fileName = QFile::encodeName(file);
    const auto unmount = [&] {
        ::umount2(fileName.constData(), MNT_DETACH);
        ::umount2(shopName.constData(), MNT_DETACH);
    };
    const auto unmountAtEnd = qScopeGuard(unmount);
    const QByteArray next("new contents");
    const struct {
        const char* what;
        mode_t folderMode;
        bool readOnly; // the folder's file system takes no new file
        uid_t saver;
        bool copyInTemporaryFolder;
    } cases[] = {
        {"a folder that takes new files", 0777, false, 65533, false},
        {"a folder that takes no new file of the saver's", 0555, false, 65533, true},
        {"a folder on a read-only file system", 0777, true, 0, true},
    };
    QStringList skipped;
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            unmount();
            QDir(shop).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(shop));
            if (::mount("tmpfs", shopName.constData(), "tmpfs", 0, "size=1m") != 0) {
                skipped << QString::fromUtf8(c.what);
                continue;
            }
            ASSERT_TRUE(write(file, "the file mounted over"));
            ASSERT_TRUE(write(source, "old contents, longer than the new ones"));
            ASSERT_TRUE(giveTo(source, 65533, 0644));
            ASSERT_EQ(::mount(QFile::encodeName(source).constData(), fileName.constData(), nullptr,
                              MS_BIND, nullptr),
                      0)
                << std::strerror(errno);
            ASSERT_EQ(::chmod(shopName.constData(), c.folderMode), 0);
            if (c.readOnly) {
                ASSERT_EQ(::mount(nullptr, shopName.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                                  nullptr),
                          0)
                    << std::strerror(errno);
            }
            const QStringList besideSource = folderEntries(folder.path());
            const QString copyFolder = c.copyInTemporaryFolder ? temporary : shop;
            QString copy;
            ReplacementHooks hooks = hooksFor(way);
            hooks.overwrite = [&] {
                for (const QString& entry : folderEntries(copyFolder))
                    if (entry.startsWith(QStringLiteral(".f.zbl.")))
                        copy = copyFolder + QLatin1Char('/') + entry;
                EXPECT_TRUE(shutToOthers(copy));
                return 0;
            };
            setReplacementHooks(hooks);
            const QStringList descriptors = openDescriptors();
            Replacement done;
            {
                const AsAnotherUser saver(c.saver, c.saver);
                done = replaceFile(file, next);
            }
            ASSERT_EQ(done.error, 0) << std::strerror(done.error);
            EXPECT_FALSE(copy.isEmpty());
            EXPECT_EQ(openDescriptors(), descriptors);
            EXPECT_EQ(fileBytes(file), next);
            EXPECT_EQ(fileBytes(source), next);
            EXPECT_EQ(status(source).st_uid, 65533u);
            EXPECT_EQ(folderEntries(shop), QStringList{QStringLiteral("f.zbl")});
            EXPECT_TRUE(folderEntries(temporary).isEmpty());
            EXPECT_EQ(folderEntries(folder.path()), besideSource);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: "
                     << skipped.join(QStringLiteral(", ")).toStdString();
}

// A long print run into somebody else's file: when, by its end, the file's name leads to another
// file or to none, nothing is written into the file that was opened, whose contents nobody would
// find; the save says that the file changed, and what is there now stays as it is.
TEST_F(Replacing, AFileWrittenIntoIsNotWrittenOnceItsNameLeadsElsewhere) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a colleague";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString file = path(QStringLiteral("f.zbl"));
    const QString theirs = path(QStringLiteral("theirs.zbl"));
    const QString moved = path(QStringLiteral("moved.zbl"));
    enum class Change { AnotherInItsPlace, Removed, MovedAway };
    const struct {
        const char* what;
        Change change;
        int error;
        QStringList entries;
    } cases[] = {
        {"another file put in its place",
         Change::AnotherInItsPlace,
         kFileChanged,
         {QStringLiteral("f.zbl")}},
        {"the file removed", Change::Removed, kNoNameLeft, {}},
        {"the file moved away", Change::MovedAway, kFileChanged, {QStringLiteral("moved.zbl")}},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            for (const QString& gone : {file, theirs, moved})
                QFile::remove(gone);
            ASSERT_TRUE(write(file, "old"));
            ASSERT_TRUE(write(theirs, "theirs"));
            for (const QString& made : {file, theirs}) {
                ASSERT_TRUE(giveTo(made, 65533, 0666));
            }
            // Kept open, the file that was opened can be read whatever its names.
            const int opened = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(opened, 0);
            const auto closeOpened = qScopeGuard([opened] { ::close(opened); });
            useWay(way);
            int error = 0;
            Step step = Step::None;
            {
                const AsAnotherUser colleague(65534, 65534);
                ReplacementFile replacement(file);
                ASSERT_EQ(replacement.open(), 0);
                ASSERT_EQ(replacement.write("new", 3), 0);
                const QByteArray fileName = QFile::encodeName(file);
                switch (c.change) {
                case Change::AnotherInItsPlace:
                    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), fileName.constData()),
                              0);
                    break;
                case Change::Removed:
                    ASSERT_EQ(::unlink(fileName.constData()), 0);
                    ASSERT_TRUE(QFile::remove(theirs));
                    break;
                case Change::MovedAway:
                    ASSERT_EQ(::rename(fileName.constData(), QFile::encodeName(moved).constData()),
                              0);
                    ASSERT_TRUE(QFile::remove(theirs));
                    break;
                }
                error = replacement.commit();
                step = replacement.failedStep();
            }
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(step, Step::Target);
            QByteArray openedBytes(64, '\0');
            openedBytes.truncate(std::max<ssize_t>(::pread(opened, openedBytes.data(), 64, 0), 0));
            EXPECT_EQ(openedBytes, QByteArray("old"));
            if (c.change == Change::AnotherInItsPlace) {
                EXPECT_EQ(fileBytes(file), QByteArray("theirs"));
            }
            EXPECT_EQ(folderEntries(folder.path()), c.entries);
        }
    }
}

// Contents written into the file while its name came to lead elsewhere (the file removed,
// another put in its place, or its folder moved and another file put at its name, during the
// write), or while it could no longer be found by its name, are under no name but their copy's
// as far as anybody can tell: the save is not said to be done, the copy stays whole and is named
// where it now is, and what is at the name now stays as it is.
TEST_F(Replacing, ContentsWrittenIntoAFileThatLostItsNameAreKeptInTheCopy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a colleague";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString shop = path(QStringLiteral("shop"));
    const QString moved = path(QStringLiteral("moved"));
    const QString file = shop + QStringLiteral("/f.zbl");
    const QString theirs = path(QStringLiteral("theirs.zbl"));
    const QByteArray next("new contents");
    enum class Change { Removed, AnotherInItsPlace, FolderMoved, FolderShut };
    const struct {
        const char* what;
        Change change;
        int error;
        QString copyFolder;    // where the copy is found afterwards
        QStringList atTheName; // the shop's entries besides a copy there
    } cases[] = {
        {"the file removed", Change::Removed, kNoNameLeft, shop, {}},
        {"another file put in its place",
         Change::AnotherInItsPlace,
         kFileChanged,
         shop,
         {QStringLiteral("f.zbl")}},
        {"its folder moved and another file put at its name",
         Change::FolderMoved,
         kFileChanged,
         moved,
         {QStringLiteral("f.zbl")}},
        {"its folder shut to the saver",
         Change::FolderShut,
         EACCES,
         shop,
         {QStringLiteral("f.zbl")}},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what);
            for (const QString& gone : {shop, moved})
                QDir(gone).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(shop));
            ASSERT_EQ(::chmod(QFile::encodeName(shop).constData(), 0777), 0);
            ASSERT_TRUE(write(file, "old"));
            ASSERT_TRUE(write(theirs, "theirs"));
            for (const QString& made : {file, theirs}) {
                ASSERT_TRUE(giveTo(made, 65533, 0666));
            }
            bool changed = false;
            ReplacementHooks hooks = hooksFor(way);
            hooks.into = [&](ReplacementHooks::Into step, qint64) {
                if (step != ReplacementHooks::Into::Sync) return 0;
                const QByteArray fileName = QFile::encodeName(file);
                const QByteArray theirName = QFile::encodeName(theirs);
                const QByteArray shopName = QFile::encodeName(shop);
                // As the one who changes it: root.
                const uid_t saver = uid_t(::setfsuid(0));
                switch (c.change) {
                case Change::Removed:
                    changed = ::unlink(fileName.constData()) == 0;
                    break;
                case Change::AnotherInItsPlace:
                    changed = ::rename(theirName.constData(), fileName.constData()) == 0;
                    break;
                case Change::FolderMoved:
                    changed =
                        ::rename(shopName.constData(), QFile::encodeName(moved).constData()) == 0 &&
                        ::mkdir(shopName.constData(), 0777) == 0 &&
                        ::rename(theirName.constData(), fileName.constData()) == 0;
                    break;
                case Change::FolderShut:
                    changed = ::chmod(shopName.constData(), 0700) == 0;
                    break;
                }
                ::setfsuid(saver);
                return 0;
            };
            setReplacementHooks(hooks);
            Replacement done;
            {
                const AsAnotherUser colleague(65534, 65534);
                done = replaceFile(file, next);
            }
            ASSERT_TRUE(changed);
            ::chmod(QFile::encodeName(shop).constData(), 0777);
            EXPECT_EQ(done.error, c.error) << std::strerror(done.error);
            EXPECT_EQ(done.step, Step::Target);
            ASSERT_FALSE(done.copyLeft.isEmpty());
            EXPECT_EQ(QFileInfo(done.copyLeft).absolutePath(), c.copyFolder);
            EXPECT_EQ(fileBytes(done.copyLeft), next);
            EXPECT_TRUE(replacementFailureText(done).startsWith(
                langText(246).arg(QDir::toNativeSeparators(done.copyLeft))))
                << replacementFailureText(done).toStdString();
            if (c.change == Change::FolderShut) {
                EXPECT_EQ(fileBytes(file), next);
            } else if (c.change != Change::Removed) {
                EXPECT_EQ(fileBytes(file), QByteArray("theirs"));
            }
            QStringList entries = c.atTheName;
            if (c.copyFolder == shop) entries << QFileInfo(done.copyLeft).fileName();
            entries.sort();
            EXPECT_EQ(folderEntries(shop), entries);
            QFile::remove(done.copyLeft);
        }
    }
}

// The copy a colleague's save leaves, when writing into the file stops half way, is there for
// the file's owner to put in its place: the owner may read it, and nobody else whom the file does
// not let read it may, beside the file or in the temporary folder.
TEST_F(Replacing, TheCopyLeftIsTheOwnersToUse) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as a colleague";
    if (!accessListsKept()) GTEST_SKIP() << "this file system keeps no access lists";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString temporary = useTemporaryFolder();
    const QString shop = path(QStringLiteral("shop"));
    const QString file = shop + QStringLiteral("/f.zbl");
    constexpr uid_t kOwner = 65533;
    constexpr uid_t kColleague = 65534;
    constexpr uid_t kStranger = 65532;
    for (const bool copyInTemporaryFolder : {false, true}) {
        SCOPED_TRACE(copyInTemporaryFolder ? "in the temporary folder" : "beside the file");
        QDir(shop).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shop));
        ASSERT_TRUE(setAccessList(
            shop,
            QStringLiteral("u:%1:%2").arg(kColleague).arg(copyInTemporaryFolder ? "rx" : "rwx")));
        ASSERT_TRUE(write(file, "old"));
        ASSERT_TRUE(giveTo(file, kOwner, 0600));
        ASSERT_TRUE(setAccessList(file, QStringLiteral("u:%1:rw").arg(kColleague)));
        ReplacementHooks hooks;
        hooks.overwrite = [] { return EIO; };
        setReplacementHooks(hooks);
        Replacement done;
        {
            const AsAnotherUser colleague(kColleague, kColleague);
            done = replaceFile(file, "new contents");
        }
        ASSERT_EQ(done.step, Step::Overwrite);
        ASSERT_FALSE(done.copyLeft.isEmpty());
        EXPECT_EQ(QFileInfo(done.copyLeft).absolutePath(),
                  copyInTemporaryFolder ? temporary : shop);
        EXPECT_TRUE(mayRead(done.copyLeft, kOwner, kOwner));
        EXPECT_TRUE(mayRead(done.copyLeft, kColleague, kColleague));
        EXPECT_FALSE(mayRead(file, kStranger, kStranger));
        {
            const AsAnotherUser stranger(kStranger, kStranger);
            errno = 0;
            EXPECT_LT(::open(QFile::encodeName(done.copyLeft).constData(), O_RDONLY | O_CLOEXEC),
                      0);
            EXPECT_EQ(errno, EACCES);
        }
        EXPECT_EQ(status(done.copyLeft).st_uid, kColleague);
        EXPECT_TRUE(QFile::remove(done.copyLeft));
    }
}

// A colleague's save that the disk has no room for leaves the file holding no more of the disk
// than before: what its reservation took past the file's end (ext4 keeps it) goes back.
TEST_F(Replacing, ASaveRefusedForWantOfRoomTakesNoDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a disk image";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString image = path(QStringLiteral("disk.img"));
    const QString disk = path(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(disk));
    {
        QFile made(image);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly) && made.resize(16 << 20));
    }
    // Blocks of the usual size: with small ones the reservation's extents may leave the file an
    // index block of theirs, which is the file system's own keeping.
    if (QProcess::execute(QStringLiteral("mkfs.ext4"), {QStringLiteral("-qF"), QStringLiteral("-b"),
                                                        QStringLiteral("4096"), image}) != 0)
        GTEST_SKIP() << "mkfs.ext4 cannot make an ext4 image here";
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-o"), QStringLiteral("loop"), image, disk}) != 0)
        GTEST_SKIP() << "a disk image cannot be mounted here";
    const QByteArray diskName = QFile::encodeName(disk);
    const auto unmount = qScopeGuard([&diskName] { ::umount2(diskName.constData(), MNT_DETACH); });
    // The folder takes no file of the colleague's: the copy goes in the temporary folder, and
    // only the reservation in the file meets the full disk.
    ASSERT_EQ(::chmod(diskName.constData(), 0755), 0);
    const QString temporary = useTemporaryFolder();
    const QString file = disk + QStringLiteral("/f.zbl");
    const QByteArray old(3 << 20, 'o');
    ASSERT_TRUE(write(file, old));
    ASSERT_TRUE(giveTo(file, 65533, 0666));
    struct statvfs room {};
    ASSERT_EQ(::statvfs(diskName.constData(), &room), 0);
    const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
    ASSERT_GT(free, 1 << 20);
    ASSERT_TRUE(write(disk + QStringLiteral("/filler"), QByteArray(free - (1 << 20), 'f')));
    ::sync();
    const struct stat before = status(file);
    Replacement done;
    {
        const AsAnotherUser colleague(65534, 65534);
        done = replaceFile(file, QByteArray(6 << 20, 'n'));
    }
    EXPECT_EQ(done.error, ENOSPC) << std::strerror(done.error);
    EXPECT_EQ(done.step, Step::Write);
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(status(file).st_blocks, before.st_blocks);
    EXPECT_TRUE(folderEntries(temporary).isEmpty());
}

} // namespace
