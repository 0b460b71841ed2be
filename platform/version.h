#pragma once

#include <QString>
#include <cstdint>

// A program file's version, read from the version record built into it.
struct FileVersionInfo {
    QString path;
    uint32_t handle = 0;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t release = 0;
    int32_t build = 0;
};

// Fills info from the version record of the file at path; four zeros when it has none (or when
// the file is missing, unreadable or not a regular file).
void readFileVersion(FileVersionInfo& info, const QString& path);
// "major.minor.release.build".
QString versionText(const FileVersionInfo& info);
// The running program's version record (from its own file).
FileVersionInfo programVersion();
// major * 100 + minor, the form project files store.
int32_t majorMinorVersion(const FileVersionInfo& info);
// The version the program was built as, without reading any file.
QString builtVersionText();
