#include "platform/shellopen.h"

#include <QProcess>

bool openWithUserProgram(const QUrl& url) {
    // One argument, never a shell: nothing in the address can become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
