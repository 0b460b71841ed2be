#include "platform/shellopen.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool openWithUserProgram(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    // One argument, never a shell line: a file name may hold any character. A URL with a scheme
    // never starts with '-', so it cannot be taken for an option.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({url.toString(QUrl::FullyEncoded)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}
