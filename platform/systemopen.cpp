#include "platform/systemopen.h"

#include "platform/errortext.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openForReading(QFile& file) {
    const QByteArray name = QFile::encodeName(file.fileName());
    // The system would read a name with a NUL in it as a shorter one; no file has such a name.
    if (name.contains('\0')) return ENOENT;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    if (error) {
        ::close(fd);
        return error;
    }
    ::close(fd);
    // Qt opens it again by its name, which its picture readers go by (a format that its contents
    // do not tell, a picture's scale).
    if (file.open(QIODevice::ReadOnly)) return 0;
    // Changed in between: Qt's words are all there is to go by then.
    const int worded = errorNumberOfText(file.errorString());
    return worded ? worded : EIO;
}
