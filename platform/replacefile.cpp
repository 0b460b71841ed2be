#include "platform/replacefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// Room left in a file name for what the new file adds to the target's name.
constexpr qsizetype kNameRoom = NAME_MAX - 16;

} // namespace

ReplacementFile::ReplacementFile(const QString& path) {
    // Through every link to the file the last one names, which need not be there yet; no more
    // links than the system itself follows.
    QString file = path;
    for (int i = 0; i < 40; ++i) {
        const QFileInfo info(file);
        if (!info.isSymLink()) break;
        file = info.symLinkTarget();
    }
    target = QFile::encodeName(file);
}

ReplacementFile::~ReplacementFile() {
    discard();
}

QString ReplacementFile::folder() const {
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0) return QStringLiteral(".");
    return QFile::decodeName(slash == 0 ? QByteArray("/") : target.left(slash));
}

int ReplacementFile::fail(Step step, int error) {
    failed = step;
    discard();
    return error;
}

int ReplacementFile::open() {
    discard();
    failed = Step::None;
    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(Step::Target, EISDIR);
    // A file the user may not write stays, though its folder would let it be replaced. The
    // effective ids count, as they do for opening the file.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fail(Step::Target, errno);

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray prefix = target.left(slash + 1);
    // A name at the system's limit still leaves room for the new file's.
    const QByteArray name = target.mid(slash + 1).left(kNameRoom);
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = prefix + '.' + name + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            temporary.clear();
            return fail(Step::Create, error);
        }
    }
    if (fd < 0) {
        temporary.clear();
        return fail(Step::Create, EEXIST);
    }
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    return 0;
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
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    if (::fsync(fd) != 0 && errno != EINVAL) return fail(Step::Write, errno);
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
    if (!temporary.isEmpty()) ::unlink(temporary.constData());
    temporary.clear();
}

int replaceFile(const QString& target, const QByteArray& bytes, ReplacementFile::Step* failedAt) {
    ReplacementFile file(target);
    int error = file.open();
    if (!error) error = file.write(bytes.constData(), bytes.size());
    if (!error) error = file.commit();
    if (failedAt) *failedAt = file.failedStep();
    return error;
}
