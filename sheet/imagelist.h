#pragma once

#include <QString>
#include <QStringList>

// Extensions accepted in variable-image lists, lower case with their dot: .png .jpg .jpeg .bmp
// .tif .tiff .wmf .emf .gif (documents, accepted for the background, are not).
extern const QStringList listImageExtensions;

// Lower-cases the ASCII letters of extension in place and answers whether it is one of
// listImageExtensions exactly. The extension comes with its dot (".jpe" and "png" are refused).
bool isListImageExtension(QString& extension);

// The order in which a Windows folder listing shows file names: ASCII letters folded to upper
// case, then UTF-16 code units compared; names equal that way (a.png and A.png, both allowed
// here) in the order of their own code units.
bool folderOrderLess(const QString& a, const QString& b);

// The image files of folders, as Read Directory lists them: for each folder in turn, its regular
// files (links followed; sub-folders not entered) whose extension is a list image extension, as
// full paths in folderOrderLess order of their names. Entries whose status cannot be read (a
// dangling link, a link loop, no permission) are skipped. Image files whose path a project file
// cannot hold (a line break in it, or a name that is not valid UTF-8) are left out and counted.
struct FolderImages {
    QStringList paths;
    // How many image files were left out, and the first of them (in the same order as the paths;
    // bytes that are not UTF-8 shown as U+FFFD).
    int leftOut = 0;
    QString firstLeftOut;
    // A folder that could not be listed ends the listing: its path and errno; the paths of the
    // folders before it stay.
    QString failedFolder;
    int error = 0;
};
FolderImages listFolderImages(const QStringList& folders);
