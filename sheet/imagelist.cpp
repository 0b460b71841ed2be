/*
 * Lists the image files of folders through the POSIX directory calls, in a case-folded order.
 * listFolderImages walks the folders in turn through listOneFolder, which decodes each raw entry
 * name, keeps regular files with a list image extension, and splits them into storable paths and
 * left-out ones. The first folder that cannot be read ends the walk. foldedName and foldedLess
 * give the order used both here and by folderOrderLess.
 */
#include "sheet/imagelist.h"

#include "sheet/imageload.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

const QStringList listImageExtensions = {
    QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
    QStringLiteral(".bmp"), QStringLiteral(".tif"), QStringLiteral(".tiff"),
    QStringLiteral(".wmf"), QStringLiteral(".emf"), QStringLiteral(".gif")};

bool isListImageExtension(QString& extension) {
    // Only ASCII A to Z are lowered, so ".PNG" becomes ".png" and matches.
    for (QChar& c : extension)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return listImageExtensions.contains(extension);
}

namespace {

// Folding up rather than down puts '_' (0x5F) after the letters, so B.png sorts before _a.png.
QString foldedName(const QString& name) {
    QString folded = name;
    for (QChar& c : folded)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
    return folded;
}

// QString's own comparison is by UTF-16 code units.
bool foldedLess(const QString& foldedA, const QString& a, const QString& foldedB,
                const QString& b) {
    const int byFold = QString::compare(foldedA, foldedB, Qt::CaseSensitive);
    // Names that are equal when folded fall back to their own code units, so A.png (0x41) comes
    // before a.png (0x61).
    if (byFold != 0) return byFold < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The image files of one folder, sorted, into found. False with errno when it cannot be listed.
bool listOneFolder(const QString& folder, FolderImages& found, int& error) {
    const QByteArray encoded = QFile::encodeName(folder);
    // The folder is closed on every return, including the error returns inside the loop.
    const std::unique_ptr<DIR, DirCloser> dir(opendir(encoded.constData()));
    if (!dir) {
        error = errno;
        return false;
    }
    // fstatat against this descriptor with flags 0 follows links. A link to a regular file
    // therefore counts, while a dangling one fails and is skipped.
    const int fd = dirfd(dir.get());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    std::vector<std::pair<QString, QString>> names; // folded, own
    // A saved path holds no line break and only what UTF-8 can say: such files are left out.
    std::vector<std::pair<QString, QString>> leftOut;
    const bool folderUnstorable = hasLineBreak(folder);
    for (;;) {
        // readdir answers null both at the end and on error, and only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0) {
                error = errno;
                return false;
            }
            break;
        }
        const char* raw = entry->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
        // The decoder is reset for each entry so that a bad name cannot affect the next one.
        decoder.resetState();
        const QByteArrayView bytes(raw, qsizetype(std::strlen(raw)));
        QString name = decoder.decode(bytes);
        const bool notUtf8 = decoder.hasError();
        // Bad bytes become U+FFFD, so a left-out name can still be shown.
        if (notUtf8) name = QString::fromUtf8(bytes);
        QString extension = fileExtension(name);
        if (!isListImageExtension(extension)) continue;
        struct stat status;
        if (fstatat(fd, raw, &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
        if (notUtf8 || folderUnstorable || hasLineBreak(name))
            leftOut.emplace_back(foldedName(name), name);
        else
            names.emplace_back(foldedName(name), name);
    }
    const auto inFolderOrder = [](const auto& a, const auto& b) {
        return foldedLess(a.first, a.second, b.first, b.second);
    };
    std::sort(names.begin(), names.end(), inFolderOrder);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    found.paths.reserve(found.paths.size() + qsizetype(names.size()));
    for (const auto& name : names)
        found.paths.append(prefix + name.second);
    // Only the first folder with left-out files names one: its least name in folder order, which
    // matches the order of the paths.
    if (!leftOut.empty()) {
        if (found.leftOut == 0)
            found.firstLeftOut =
                prefix + std::min_element(leftOut.begin(), leftOut.end(), inFolderOrder)->second;
        found.leftOut += int(leftOut.size());
    }
    return true;
}

} // namespace

bool folderOrderLess(const QString& a, const QString& b) {
    return foldedLess(foldedName(a), a, foldedName(b), b);
}

FolderImages listFolderImages(const QStringList& folders) {
    FolderImages result;
    for (const QString& folder : folders) {
        int error = 0;
        if (!listOneFolder(folder, result, error)) {
            result.failedFolder = folder;
            result.error = error;
            break;
        }
    }
    return result;
}
