#include "platform/replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Room left in a file name for what the new file's name adds to the target's name.
constexpr qsizetype kNameRoom = NAME_MAX - 16;
// As many links as the system itself follows for one path.
constexpr int kMaxLinks = 40;

ReplacementHooks hooks;

struct Resolved {
    QByteArray path; // the file, or where resolving stopped
    int error = 0;
};

QByteArray realFolder(const QByteArray& folder, int& error) {
    char* real = ::realpath(folder.constData(), nullptr);
    if (!real) {
        error = errno;
        return folder;
    }
    QByteArray result(real);
    std::free(real);
    return result;
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

// The file that path names, as the system finds it when it opens path: the real folder of each
// link, whose text is read from that folder. Cleaning ".." as text would name another file
// where a folder on the way is itself a link. A file that is not there yet is where it would be.
Resolved resolveLinks(QByteArray path) {
    if (!path.startsWith('/')) {
        char* here = ::getcwd(nullptr, 0);
        if (!here) return {path, errno};
        path = joined(QByteArray(here), path);
        std::free(here);
    }
    for (int links = 0;; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray name = path.mid(slash + 1);
        int error = 0;
        if (name.isEmpty() || name == "." || name == "..") {
            // A folder named as such.
            const QByteArray folder = realFolder(path, error);
            return {folder, error};
        }
        const QByteArray folder =
            realFolder(slash == 0 ? QByteArray("/") : path.left(slash), error);
        const QByteArray file = joined(folder, name);
        if (error) return {file, error};
        struct stat status {};
        if (::lstat(file.constData(), &status) != 0) return {file, errno == ENOENT ? 0 : errno};
        if (!S_ISLNK(status.st_mode)) return {file, 0};
        if (links == kMaxLinks) return {file, ELOOP};
        QByteArray text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(file.constData(), text.data(), size_t(text.size()));
        if (length < 0) return {file, errno};
        text.truncate(length);
        path = text.startsWith('/') ? text : joined(folder, text);
    }
}

// Which permissions a new file may have while it is written in place of a file that is there:
// its owner's, who writes it, and nobody else's.
constexpr mode_t kWhileWritten = 0600;

// The old file's permissions for the new one. A group that could not be kept gets no more than
// anybody else: its members are not those the old file let in.
mode_t keptMode(const struct stat& old, bool groupKept) {
    mode_t mode = old.st_mode & 07777;
    if (!groupKept) mode &= ~(070 & ~((mode & 07) << 3));
    return mode;
}

} // namespace

void setReplacementHooks(ReplacementHooks newHooks) {
    hooks = std::move(newHooks);
}

ReplacementFile::ReplacementFile(const QString& path) : named(path) {}

ReplacementFile::~ReplacementFile() {
    discard();
}

QString ReplacementFile::folder() const {
    if (target.isEmpty()) return QFileInfo(named).absolutePath();
    const qsizetype slash = target.lastIndexOf('/');
    return QFile::decodeName(slash <= 0 ? QByteArray("/") : target.left(slash));
}

int ReplacementFile::fail(Step step, int error) {
    failed = step;
    discard();
    return error;
}

int ReplacementFile::open() {
    discard();
    failed = Step::None;
    const Resolved resolved = resolveLinks(QFile::encodeName(named));
    target = resolved.path;
    // A folder on the way that is not there, or that may not be entered, is where no new file
    // can be made.
    if (resolved.error)
        return fail(resolved.error == ELOOP ? Step::Target : Step::Create, resolved.error);

    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(Step::Target, EISDIR);
    // A device, a pipe or a socket is not a file's contents: a file in its place would hide it.
    if (exists && !S_ISREG(old.st_mode)) return fail(Step::Target, kNotARegularFile);
    // A file the user may not write stays, though its folder would let it be replaced. The
    // effective ids count, as they do for opening the file.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fail(Step::Target, errno);

    const mode_t creationMode = exists ? kWhileWritten : 0666;
    const QByteArray where = QFile::encodeName(folder());
    if (!hooks.named) {
        fd = ::open(where.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, creationMode);
        // The name it gets at the end is given through /proc.
        if (fd >= 0 &&
            ::access(("/proc/self/fd/" + QByteArray::number(fd)).constData(), F_OK) != 0) {
            ::close(fd);
            fd = -1;
        } else if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return fail(Step::Create, errno);
        }
        unnamed = fd >= 0;
    }
    if (fd < 0) {
        // A file system without unnamed files: a hidden name beside the target.
        if (const int error = nameNewFile(creationMode)) return fail(Step::Create, error);
    }
    if (hooks.created) hooks.created(fd);

    if (exists) {
        // The file stays its owner's, and its group's. Who may not give a file away keeps it,
        // with the old group when that is one of theirs.
        struct stat now {};
        if (::fstat(fd, &now) != 0) return fail(Step::Permissions, errno);
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
                if (errno != EPERM) return fail(Step::Permissions, errno);
                if (::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
                    return fail(Step::Permissions, errno);
            }
            if (::fstat(fd, &now) != 0) return fail(Step::Permissions, errno);
        }
        // A file system that has its own idea of permissions (a memory stick's) already gives
        // the mode it gives every file, and may refuse to be asked.
        const mode_t mode = keptMode(old, now.st_gid == old.st_gid);
        if ((now.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0)
            return fail(Step::Permissions, errno);
    }
    return 0;
}

int ReplacementFile::nameNewFile(mode_t creationMode) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix = target.left(slash + 1);
    // A name at the system's limit still leaves room for the new file's.
    const QByteArray name = target.mid(slash + 1).left(kNameRoom);
    const QByteArray unnamedFile = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = prefix + '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (unnamed) {
            if (::linkat(AT_FDCWD, unnamedFile.constData(), AT_FDCWD, temporary.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                unnamed = false;
                return 0;
            }
        } else {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        creationMode);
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
    if (const int error = writeWhole(fd, data, size)) return fail(Step::Write, error);
    return 0;
}

int ReplacementFile::commit() {
    if (fd < 0) return fail(Step::Write, EBADF);
    int synced = hooks.sync ? hooks.sync() : 0;
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    if (synced == 0 && ::fsync(fd) != 0 && errno != EINVAL) synced = errno;
    if (synced != 0) return fail(Step::Write, synced);
    // Only a whole file gets a name.
    if (unnamed) {
        if (const int error = nameNewFile(0)) return fail(Step::Create, error);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(Step::Write, errno);
    if (::rename(temporary.constData(), target.constData()) != 0) return fail(Step::Replace, errno);
    temporary.clear();
    // The new name lasts through a crash only once the folder is on the disk too.
    const int folderFd =
        ::open(QFile::encodeName(folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
}

void ReplacementFile::discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    unnamed = false;
    if (!temporary.isEmpty()) ::unlink(temporary.constData());
    temporary.clear();
}

Replacement replaceFile(const QString& target, const QByteArray& bytes) {
    ReplacementFile file(target);
    int error = file.open();
    if (!error) error = file.write(bytes.constData(), bytes.size());
    if (!error) error = file.commit();
    return {error, file.failedStep(), file.folder()};
}
