#include "platform/userfolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <cerrno>

QString getLocalAppDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // XDG_CONFIG_HOME or HOME may hold a relative path, which would follow the current folder.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return QString();
    return QDir::cleanPath(folder);
}

int makeFolderPath(const QString& folder, QString* failedFolder) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    // Each folder from the top down: the first that is missing and cannot be made is the one
    // to name.
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        struct stat status = {};
        int error = 0;
        if (::stat(part.constData(), &status) == 0) {
            if (!S_ISDIR(status.st_mode)) error = ENOTDIR;
        } else if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) {
            error = errno;
        } else if (::stat(part.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            // Made by someone else in the meantime, or not a folder after all.
            error = ENOTDIR;
        }
        if (error) {
            if (failedFolder) *failedFolder = QFile::decodeName(part);
            return error;
        }
        if (end < 0) return 0;
    }
}

QString temporaryFolder() {
    const QString folder = QDir::tempPath();
    if (!folder.isEmpty()) return folder;
    const QString named = qEnvironmentVariable("TMPDIR");
    return named.isEmpty() ? QStringLiteral("/tmp") : named;
}
