#include "platform/replacefile.h"

#include "platform/userfolders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace {

// Room left in a file name for what the new file's name adds to the target's name.
constexpr qsizetype kNameRoom = NAME_MAX - 16;
// As many links as the system itself follows for one path.
constexpr int kMaxLinks = 40;

ReplacementHooks hooks;

// The name /proc gives the file open as fd.
QByteArray fdPath(int fd) {
    return (hooks.noProc ? "/nonexistent/proc" : "/proc") + QByteArrayLiteral("/self/fd/") +
           QByteArray::number(fd);
}

// A path cut into its folder and its last name: "a/b" -> ("a", "b"), "b" -> (".", "b"),
// "/b" -> ("/", "b"), "a/" -> ("a", "").
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return {QByteArrayLiteral("."), path};
    return {slash == 0 ? QByteArrayLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

// Opens a folder as the system finds it from base, for working in it by descriptor. "/." makes
// its last name a folder on the way rather than the end of the path, so that a link there is
// followed as a link to a folder on the way is.
int openFolder(int base, const QByteArray& folder) {
    return ::openat(base, (folder + "/.").constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The name the system has for the folder open as fd, for messages; "" when it will not say.
QByteArray folderName(int fd) {
    QByteArray name(PATH_MAX, '\0');
    const ssize_t length = ::readlink(fdPath(fd).constData(), name.data(), size_t(name.size()));
    if (length <= 0 || length >= name.size() || name.at(0) != '/') return {};
    name.truncate(length);
    return name;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    if (name.startsWith('/') || folder.isEmpty()) return name;
    return (folder.endsWith('/') ? folder : folder + '/') + name;
}

// Whether two statuses are of one file.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Which permissions a new file may have while it is written in place of a file that is there:
// its owner's, who writes it, and nobody else's.
constexpr mode_t kWhileWritten = 0600;

// The attributes the system reports of name in folder (of the folder itself for ""), those it
// can tell; none where it cannot.
quint64 fileAttributes(int folder, const char* name) {
    struct statx status {};
    if (::statx(folder, name, *name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH, 0, &status) != 0)
        return 0;
    return status.stx_attributes & status.stx_attributes_mask;
}

// Makes sure a folder's new or removed names last through a crash.
void syncFolder(int folder) {
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A step of writing into the old file, as a test may make it fail: 0 for none.
int into(ReplacementHooks::Into step, qint64 done) {
    return hooks.into ? hooks.into(step, done) : 0;
}

// Copies size bytes from the start of from to to, at its offset.
int copyContents(int from, int to, off_t size) {
    QByteArray buffer(qsizetype(std::min<off_t>(size, 1 << 20)), Qt::Uninitialized);
    for (off_t done = 0; done < size;) {
        if (const int error = into(ReplacementHooks::Into::Chunk, done)) return error;
        const ssize_t n =
            ::pread(from, buffer.data(), size_t(std::min<off_t>(buffer.size(), size - done)), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        if (const int error = writeWhole(to, buffer.constData(), n)) return error;
        done += n;
    }
    return 0;
}

// The system's protection of files in shared folders (fs.protected_regular): 0 when it is off.
int sharedFolderProtection() {
    if (hooks.sharedFolderProtection) return *hooks.sharedFolderProtection;
    QFile setting(QStringLiteral("/proc/sys/fs/protected_regular"));
    if (!setting.open(QIODevice::ReadOnly)) return 0;
    return setting.readAll().trimmed().toInt();
}

// Whether the system, protecting files in shared folders, lets nobody but their owner open file
// in folder to write over it (not even root): a sticky folder that others may write (or, at the
// higher level, its group), where somebody other than the folder's owner put the file. It keeps
// one user from having another write into a file that the first one owns.
bool protectedInSharedFolder(int folderFd, const struct stat& file) {
    const int level = sharedFolderProtection();
    if (level <= 0) return false;
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0 || !(folder.st_mode & S_ISVTX)) return false;
    // The ids that count for files, as the system's own check uses them; asking changes nothing.
    const uid_t user = uid_t(::setfsuid(uid_t(-1)));
    if (file.st_uid == folder.st_uid || file.st_uid == user) return false;
    return (folder.st_mode & 0002) || ((folder.st_mode & 0020) && level >= 2);
}

// The file being replaced, read for its attributes and access list: through a descriptor that
// reads it; where the user may write it without being allowed to read it, through /proc by a
// descriptor that only finds it; and where there is no /proc, by its name, once it is sure to
// name the same file.
class OldFile {
public:
    OldFile() = default;
    OldFile(const OldFile&) = delete;
    OldFile& operator=(const OldFile&) = delete;
    ~OldFile() {
        if (fd >= 0) ::close(fd);
    }

    int open(int folderFd, const QByteArray& name, const QByteArray& folderText,
             const struct stat& expected) {
        fd = ::openat(folderFd, name.constData(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != EACCES) return errno;
            fd = ::openat(folderFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return errno;
            path = fdPath(fd);
            if (::access(path.constData(), F_OK) != 0) {
                path = joined(folderText, name);
                struct stat named {};
                if (::lstat(path.constData(), &named) != 0) return errno;
                if (!sameFile(named, expected)) return kFileChanged;
            }
        }
        struct stat same {};
        if (::fstat(fd, &same) != 0) return errno;
        if (!sameFile(same, expected)) return kFileChanged;
        return 0;
    }

    ssize_t list(char* names, size_t size) const {
        return path.isEmpty() ? ::flistxattr(fd, names, size)
                              : ::llistxattr(path.constData(), names, size);
    }
    ssize_t get(const char* name, void* value, size_t size) const {
        return path.isEmpty() ? ::fgetxattr(fd, name, value, size)
                              : ::lgetxattr(path.constData(), name, value, size);
    }
    acl_t acl() const {
        // A name through /proc is a link to the file, which this follows.
        return path.isEmpty() ? acl_get_fd(fd) : acl_get_file(path.constData(), ACL_TYPE_ACCESS);
    }

private:
    int fd = -1;
    // The name it is read by, when not by fd.
    QByteArray path;
};

struct AclFree {
    void operator()(void* acl) const { acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

// The old file's access list when it says more than its permission bits; null when it does not
// (or the file system has none). error is set when it could not be read.
Acl extendedAcl(const OldFile& old, int& error) {
    error = 0;
    Acl acl(old.acl());
    if (!acl) {
        if (errno != ENOTSUP) error = errno;
        return nullptr;
    }
    mode_t equivalent = 0;
    return acl_equiv_mode(acl.get(), &equivalent) == 0 ? nullptr : std::move(acl);
}

// Gives the new file fd the user attributes of the old file. Those the user may not read (a file
// they may write but not read) cannot be copied: they are no permissions, and the save goes on.
int copyUserAttributes(const OldFile& old, int fd) {
    QByteArray names;
    for (;;) {
        const ssize_t size = old.list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? 0 : errno;
        names.resize(size);
        const ssize_t listed = old.list(names.data(), size_t(names.size()));
        if (listed < 0 && errno == ERANGE) continue; // more were added meanwhile
        if (listed < 0) return errno;
        names.truncate(listed);
        break;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (!name.startsWith("user.")) continue;
        QByteArray value;
        for (;;) {
            const ssize_t length = old.get(name.constData(), nullptr, 0);
            if (length < 0 && errno == ENODATA) break; // gone meanwhile
            if (length < 0 && errno == EACCES) return 0;
            if (length < 0) return errno;
            value.resize(length);
            const ssize_t got = old.get(name.constData(), value.data(), size_t(length));
            if (got < 0 && errno == ERANGE) continue; // grew meanwhile
            if (got < 0) return errno;
            value.truncate(got);
            if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0)
                return errno;
            break;
        }
    }
    return 0;
}

} // namespace

void setReplacementHooks(ReplacementHooks newHooks) {
    hooks = std::move(newHooks);
}

ReplacementFile::ReplacementFile(const QString& path) : named(path) {}

ReplacementFile::~ReplacementFile() {
    discard();
    closeFolder();
}

void ReplacementFile::closeFolder() {
    if (folderFd >= 0) ::close(folderFd);
    folderFd = -1;
    if (copyFolderFd >= 0) ::close(copyFolderFd);
    copyFolderFd = -1;
}

QString ReplacementFile::folder() const {
    return QFile::decodeName(newFileFolderText());
}

int ReplacementFile::fail(Step step, int error) {
    failed = step;
    discard();
    return error;
}

int ReplacementFile::findTarget() {
    QByteArray path = QFile::encodeName(named);
    if (path.isEmpty()) return fail(Step::Target, ENOENT);
    {
        // The folder as named, for messages until the real one is known.
        QByteArray here;
        if (!path.startsWith('/')) {
            char* cwd = ::getcwd(nullptr, 0);
            if (cwd) here = cwd;
            std::free(cwd);
        }
        folderText = joined(here, splitPath(path).first);
    }
    auto [folderPart, last] = splitPath(path);
    // A name that ends in a slash or a dot names a folder.
    if (last.isEmpty() || last == "." || last == "..") return fail(Step::Target, EISDIR);

    // The system's own answer for the whole name: what it refuses (a link that belongs to
    // somebody else in a shared folder, more links than it follows for one path, a name too
    // long) is refused here too, whatever the steps below would find; and the file it finds is
    // the one they must find.
    const int whole = ::open(path.constData(), O_PATH | O_CLOEXEC);
    const int wholeError = whole < 0 ? errno : 0;
    struct stat found {};
    const bool wholeFound = whole >= 0 && ::fstat(whole, &found) == 0;
    if (whole >= 0) ::close(whole);

    folderFd = openFolder(AT_FDCWD, folderPart);
    // A folder on the way that is not there, or that may not be entered, is where no new file
    // can be made.
    if (folderFd < 0) return fail(Step::Create, errno);
    if (wholeError && wholeError != ENOENT) return fail(Step::Target, wholeError);
    // What the name leads to is refused as it is when it is no file's contents, such as a pipe
    // that a name in /proc leads to.
    if (wholeFound && S_ISDIR(found.st_mode)) return fail(Step::Target, EISDIR);
    if (wholeFound && !S_ISREG(found.st_mode)) return fail(Step::Target, kNotARegularFile);
    // The file the system found, reached again below, must be that same file: a link in /proc
    // leads to a file whose name may be gone, which its text would not.
    const auto sameAsFound = [&](const struct stat& status) {
        return !wholeFound || sameFile(status, found);
    };

    // The links at the end of the name are followed one by one, each from the real folder it
    // lies in, to find the folder the new file goes in. The system has already said that it
    // follows them all; each is asked again, as it may have changed meanwhile.
    for (int links = 0;; ++links) {
        if (last.isEmpty() || last == "." || last == "..") return fail(Step::Target, EISDIR);
        if (const QByteArray real = folderName(folderFd); !real.isEmpty()) folderText = real;
        targetName = last;
        struct stat status {};
        if (::fstatat(folderFd, last.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return fail(Step::Create, errno);
            if (!wholeFound) return 0;
            // A file that has no name left (a deleted one, reached through /proc) has none to
            // be saved by; one that has went somewhere else meanwhile.
            return fail(Step::Target, found.st_nlink == 0 ? kNoNameLeft : kFileChanged);
        }
        if (!S_ISLNK(status.st_mode))
            return sameAsFound(status) ? 0 : fail(Step::Target, kFileChanged);
        if (links == kMaxLinks) return fail(Step::Target, ELOOP);
        struct stat followed {};
        if (::fstatat(folderFd, last.constData(), &followed, 0) != 0 && errno != ENOENT)
            return fail(Step::Target, errno);
        QByteArray text(PATH_MAX, '\0');
        const ssize_t length =
            ::readlinkat(folderFd, last.constData(), text.data(), size_t(text.size()));
        if (length < 0) return fail(Step::Target, errno);
        if (length >= text.size()) return fail(Step::Target, ENAMETOOLONG);
        text.truncate(length);
        auto [linkFolder, linkName] = splitPath(text);
        const int next = openFolder(text.startsWith('/') ? AT_FDCWD : folderFd, linkFolder);
        folderText = joined(folderText, linkFolder);
        if (next < 0) return fail(Step::Create, errno);
        closeFolder();
        folderFd = next;
        last = linkName;
    }
}

int ReplacementFile::open() {
    discard();
    closeFolder();
    failed = Step::None;
    targetName.clear();
    copyFolderText.clear();
    leftCopy.clear();
    if (const int error = findTarget()) return error;
    const char* name = targetName.constData();

    struct stat old {};
    bool exists = ::fstatat(folderFd, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return fail(Step::Create, errno);
    if (exists && S_ISDIR(old.st_mode)) return fail(Step::Target, EISDIR);
    // A device, a pipe or a socket is not a file's contents: a file in its place would hide it.
    if (exists && !S_ISREG(old.st_mode)) return fail(Step::Target, kNotARegularFile);
    // A folder that lets no name in it be removed (immutable or append-only) lets no new file
    // take a file's place, nor a hidden one go.
    const bool folderFixed =
        fileAttributes(folderFd, "") & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    if (!exists) {
        if (folderFixed) return fail(Step::Create, EPERM);
        if (const int error = makeNewFile(0666)) return fail(Step::Create, error);
        return 0;
    }

    // What the system will refuse at the end is refused now, before anything is written.
    const quint64 attributes = fileAttributes(folderFd, name);
    if (attributes & STATX_ATTR_IMMUTABLE) return fail(Step::Target, kImmutableFile);
    if (attributes & STATX_ATTR_APPEND) return fail(Step::Target, kAppendOnlyFile);
    // A file the user may not write stays, though its folder would let it be replaced. The
    // effective ids count, as they do for opening the file.
    if (::faccessat(folderFd, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return fail(Step::Target, errno);
    // Nor does one the system would not let the user open to write over it.
    if (protectedInSharedFolder(folderFd, old)) return fail(Step::Target, EACCES);
    // A file mounted over another cannot be put out of its place: it is written into.
    if (folderFixed || (attributes & STATX_ATTR_MOUNT_ROOT)) return openInPlace(old, folderFixed);

    if (const int error = makeNewFile(kWhileWritten)) {
        // A file the user may write, in a folder that takes no new file of theirs, is written
        // into as well.
        if (error == EACCES || error == EPERM) return openInPlace(old, true);
        return fail(Step::Create, error);
    }
    bool ownerKept = false;
    if (const int error = takeOldOwner(old, ownerKept)) return fail(Step::Permissions, error);
    // A file that would not stay its owner's and its group's keeps its identity: the new
    // contents are written into it, and the new file made is their copy.
    if (!ownerKept) return openInPlace(old, false);
    if (const int error = takeOldPermissions(old))
        return fail(error == kFileChanged ? Step::Target : Step::Permissions, error);
    return 0;
}

int ReplacementFile::makeNewFile(mode_t creationMode) {
    fd = openUnnamedFile(newFileFolder(), ".", creationMode);
    if (fd < 0 && errno != 0) return errno;
    unnamed = fd >= 0;
    if (fd < 0) {
        // A file system without unnamed files: a hidden name beside the target.
        if (const int error = nameNewFile(creationMode)) return error;
    }
    if (hooks.created) hooks.created(fd);
    return 0;
}

int ReplacementFile::openInPlace(const struct stat& old, bool copyElsewhere) {
    targetFd = ::openat(folderFd, targetName.constData(),
                        O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (targetFd < 0) return fail(Step::Target, errno);
    struct stat same {};
    if (::fstat(targetFd, &same) != 0) return fail(Step::Target, errno);
    if (!sameFile(same, old)) return fail(Step::Target, kFileChanged);
    if (fd < 0) {
        int error = copyElsewhere ? EACCES : makeNewFile(kWhileWritten);
        // A file mounted over another may lie in a folder that takes no new file, or on a file
        // system that takes none: its copy goes in the temporary folder then.
        if (error == EACCES || error == EPERM || error == EROFS) {
            copyFolderText = QFile::encodeName(temporaryFolder());
            copyFolderFd = openFolder(AT_FDCWD, copyFolderText);
            if (copyFolderFd < 0) return fail(Step::Create, errno);
            if (const QByteArray real = folderName(copyFolderFd); !real.isEmpty())
                copyFolderText = real;
            error = makeNewFile(kWhileWritten);
        }
        if (error) return fail(Step::Create, error);
    }
    letOwnerRead(old);
    return 0;
}

void ReplacementFile::letOwnerRead(const struct stat& old) {
    // The ids that count for files; asking changes nothing.
    const uid_t user = uid_t(::setfsuid(uid_t(-1)));
    if (old.st_uid == user) return;
    // The saver's own file still, which only the owner may read besides. Where the file system
    // keeps no access lists, or takes no such entry, the copy stays the saver's alone: private
    // still, which is what matters.
    const QByteArray entries =
        "u::rw-,u:" + QByteArray::number(old.st_uid) + ":r--,g::---,m::r--,o::---";
    const Acl acl(acl_from_text(entries.constData()));
    if (acl) acl_set_fd(fd, acl.get());
}

int ReplacementFile::takeOldOwner(const struct stat& old, bool& kept) {
    // Who may not give a file away keeps it, or the old group where that is one of theirs.
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return errno;
        if (::fstat(fd, &now) != 0) return errno;
    }
    kept = now.st_uid == old.st_uid && now.st_gid == old.st_gid;
    return 0;
}

int ReplacementFile::takeOldPermissions(const struct stat& old) {
    OldFile oldFile;
    if (const int error = oldFile.open(folderFd, targetName, folderText, old)) return error;
    if (const int error = copyUserAttributes(oldFile, fd)) return error;

    const mode_t mode = old.st_mode & 07777;
    struct stat now {};
    int error = 0;
    Acl acl = extendedAcl(oldFile, error);
    if (error) return error;
    if (acl) {
        // The access list gives all the permissions at once: the group's bits are its mask, which
        // the old mode's bits would let in until the list came.
        if (acl_set_fd(fd, acl.get()) != 0) return errno;
        const mode_t special = mode & 07000;
        if (special &&
            (::fstat(fd, &now) != 0 || ::fchmod(fd, special | (now.st_mode & 0777)) != 0))
            return errno;
        return 0;
    }
    // A list the new file took from its folder's default one lets in those the old file did not.
    if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0 &&
        ::fremovexattr(fd, "system.posix_acl_access") != 0)
        return errno;
    // A file system that has its own idea of permissions (a memory stick's) already gives the
    // mode it gives every file, and may refuse to be asked.
    if (::fstat(fd, &now) != 0) return errno;
    if ((now.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) return errno;
    return 0;
}

int ReplacementFile::nameNewFile(mode_t creationMode) {
    // A name at the system's limit still leaves room for the new file's.
    const QByteArray name = targetName.left(kNameRoom);
    const QByteArray unnamedFile = fdPath(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (unnamed) {
            const int refused = hooks.link ? hooks.link() : 0;
            if (refused) {
                errno = refused;
            } else if (::linkat(AT_FDCWD, unnamedFile.constData(), newFileFolder(),
                                temporary.constData(), AT_SYMLINK_FOLLOW) == 0) {
                unnamed = false;
                return 0;
            }
        } else {
            fd = ::openat(newFileFolder(), temporary.constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, creationMode);
            if (fd >= 0) return 0;
        }
        if (errno != EEXIST) {
            const int error = errno;
            temporary.clear();
            return error;
        }
    }
    temporary.clear();
    return EEXIST;
}

int openUnnamedFile(int base, const char* folder, mode_t mode) {
    const int refused = hooks.unnamedOpen ? hooks.unnamedOpen() : 0;
    errno = refused;
    const int fd = refused ? -1 : ::openat(base, folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Its name, and whoever else reads it, reach it through /proc.
    if (fd >= 0 && ::access(fdPath(fd).constData(), F_OK) != 0) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) errno = 0;
    return fd;
}

int writeWhole(int fd, const char* data, qint64 size) {
    for (qint64 done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would never end.
        if (n <= 0) return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}

int ReplacementFile::write(const char* data, qint64 size) {
    if (fd < 0) return fail(Step::Write, EBADF);
    if (const int error = writeWhole(fd, data, size)) return fail(writeStep(), error);
    return 0;
}

int ReplacementFile::commit() {
    if (fd < 0) return fail(Step::Write, EBADF);
    int synced = hooks.sync ? hooks.sync() : 0;
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    if (synced == 0 && ::fsync(fd) != 0 && errno != EINVAL) synced = errno;
    if (synced != 0) return fail(writeStep(), synced);
    if (targetFd >= 0) return overwrite();
    // Only a whole file gets a name.
    if (unnamed) {
        if (const int error = nameNewFile(0)) return fail(Step::Create, error);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(Step::Write, errno);
    if (::renameat(folderFd, temporary.constData(), folderFd, targetName.constData()) != 0)
        return fail(Step::Replace, errno);
    temporary.clear();
    // The new name lasts through a crash only once the folder is on the disk too.
    syncFolder(folderFd);
    return 0;
}

int ReplacementFile::overwrite() {
    struct stat copy {};
    if (::fstat(fd, &copy) != 0) return fail(Step::Write, errno);
    const off_t size = copy.st_size;
    struct stat before {};
    if (::fstat(targetFd, &before) != 0) return fail(Step::Target, errno);
    // A reservation that fails keeps what it got past the file's end (ext4), and so does one
    // that was made when the file does not grow into it: that room goes back to the disk on any
    // failure. Truncating to the size the file has frees it where punching a hole does not.
    const auto release = [this, &before] {
        struct stat now {};
        if (targetFd >= 0 && ::fstat(targetFd, &now) == 0 && now.st_blocks > before.st_blocks)
            ::ftruncate(targetFd, now.st_size);
    };
    // Room for all of it first: a full disk or a quota leaves the file as it was.
    int reserved = 0;
    while (size > 0) {
        reserved = hooks.reserve ? hooks.reserve() : 0;
        if (!reserved && ::fallocate(targetFd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) reserved = errno;
        if (reserved != EINTR) break;
    }
    if (reserved != 0) {
        release();
        if (reserved != EOPNOTSUPP && reserved != ENOSYS) return fail(Step::Write, reserved);
        // A file system that reserves nothing (a network one) is asked what it has free; one
        // that tells no size at all (ramfs, some FUSE ones) cannot say.
        struct statvfs room {};
        if (::fstatvfs(targetFd, &room) == 0 && room.f_blocks > 0) {
            const qint64 needed = qint64(size) - qint64(before.st_blocks) * 512;
            if (needed > 0 && qint64(room.f_bavail) * qint64(room.f_frsize) < needed)
                return fail(Step::Write, ENOSPC);
        }
    }
    // The copy gets its name, on the disk, before the file is touched: a run killed while it
    // writes into the file leaves the whole new contents there.
    if (unnamed) {
        if (const int error = nameNewFile(0)) {
            release();
            return fail(Step::Create, error);
        }
    }
    syncFolder(newFileFolder());
    // The file opened may have been put out of its place since (a long print run): what went
    // into it then would be found by no name, and the save would be said to be done.
    if (const int error = targetStillNamed()) {
        release();
        return fail(Step::Target, error);
    }
    using Into = ReplacementHooks::Into;
    int error = hooks.overwrite ? hooks.overwrite() : 0;
    if (!error) error = copyContents(fd, targetFd, size);
    if (!error) error = into(Into::Truncate, size);
    if (!error && ::ftruncate(targetFd, size) != 0) error = errno;
    if (!error) error = into(Into::Sync, size);
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    if (!error && ::fsync(targetFd) != 0 && errno != EINVAL) error = errno;
    // Nor may the file have been put out of its place while it was written: the new contents,
    // whole in it, would be under no name but the copy's, which stays.
    const int lost = error ? 0 : targetStillNamed();
    if (!error) {
        error = into(Into::Close, size);
        const int closed = ::close(targetFd);
        targetFd = -1;
        if (!error && closed != 0) error = errno;
    }
    if (error) {
        release();
        // The file is written in part: the copy stays, for the user to put in its place.
        keepCopy();
        return fail(Step::Overwrite, error);
    }
    if (lost) {
        keepCopy();
        return fail(Step::Target, lost);
    }
    discard();
    return 0;
}

void ReplacementFile::keepCopy() {
    // Named where its folder is now: it may have been moved with the file.
    QByteArray where = folderName(newFileFolder());
    if (where.isEmpty()) where = newFileFolderText();
    leftCopy = QFile::decodeName(joined(where, temporary));
    temporary.clear();
}

int ReplacementFile::targetStillNamed() {
    struct stat opened {};
    struct stat found {};
    if (::fstat(targetFd, &opened) != 0) return errno;
    if (::fstatat(folderFd, targetName.constData(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        return opened.st_nlink == 0 ? kNoNameLeft : kFileChanged;
    }
    if (!sameFile(found, opened)) return kFileChanged;
    // The folder itself, or a link on the way, may lead elsewhere now: the whole name is asked.
    const int whole = ::open(QFile::encodeName(named).constData(), O_PATH | O_CLOEXEC);
    if (whole < 0) return errno == ENOENT ? kFileChanged : errno;
    const bool same = ::fstat(whole, &found) == 0 && sameFile(found, opened);
    ::close(whole);
    return same ? 0 : kFileChanged;
}

void ReplacementFile::discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (targetFd >= 0) ::close(targetFd);
    targetFd = -1;
    unnamed = false;
    if (!temporary.isEmpty() && newFileFolder() >= 0)
        ::unlinkat(newFileFolder(), temporary.constData(), 0);
    temporary.clear();
}

Replacement replaceFile(const QString& target, const QByteArray& bytes) {
    ReplacementFile file(target);
    int error = file.open();
    if (!error) error = file.write(bytes.constData(), bytes.size());
    if (!error) error = file.commit();
    return {error, file.failedStep(), file.folder(), file.copyLeft()};
}
