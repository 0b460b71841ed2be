#include "platform/systemopen.h"

#include "platform/errortext.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openForReading(QFile& file) {
    // By its name, which Qt's picture readers go by (a format that its contents do not tell, a
    // picture's scale).
    if (file.open(QIODevice::ReadOnly)) return 0;
    // Qt tells why only in words, some of them its own: the system is asked again, for its number.
    const QByteArray name = QFile::encodeName(file.fileName());
    // The system would read a name with a NUL in it as a shorter one; no file has such a name.
    if (name.contains('\0')) return ENOENT;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat status;
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (folder) return EISDIR;
    // It opens now: it changed in between, and Qt's words are all there is to go by.
    const int worded = errorNumberOfText(file.errorString());
    return worded ? worded : EIO;
}
