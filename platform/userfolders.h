#pragma once

#include <QString>

// The user's folder for per-user program settings (the XDG configuration folder, normally
// ~/.config), whether it exists yet or not. Empty when the system gives no absolute folder:
// settings are then simply not kept, never looked for relative to the current folder.
QString getLocalAppDataFolder();

// Makes folder and every missing folder above it. 0, or the errno of the first one that could
// not be made (a file standing where a folder should be gives ENOTDIR), with that folder in
// failedFolder when it is not null.
int makeFolderPath(const QString& folder, QString* failedFolder = nullptr);

// The folder for the program's temporary files: Qt's, or the one TMPDIR names when Qt gives none
// (a TMPDIR that is not there), so that such a file is looked for where the variable says, and
// named, rather than made in the working folder or in "/".
QString temporaryFolder();
