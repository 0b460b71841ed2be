#include "platform/userfolders.h"

#include <QDir>
#include <QStandardPaths>

QString getLocalAppDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // XDG_CONFIG_HOME or HOME may hold a relative path, which would follow the current folder.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return QString();
    if (!QDir().mkpath(folder)) return QString();
    return QDir::cleanPath(folder);
}
