#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QSaveFile;
class TFZembrolat;
struct ProjectData;

// A project file is written whole into a file beside it that then replaces it, so a save that
// fails on the way leaves the old file as it was. Where no file can be made beside it (a folder
// the user may write files in but not create them), the file is written in place, as always.

// Makes the device a project is written through. Tests hand out one that fails on the way.
using ProjectFileOpener = std::function<std::unique_ptr<QSaveFile>(const QString& path)>;
// An empty opener goes back to a plain QSaveFile.
void setProjectFileOpener(ProjectFileOpener opener);

// Writes bytes as the file at path. False, with the system's reason in error, when it could not.
bool writeProjectFile(const QString& path, const QByteArray& bytes, QString& error);

// The window's document as a project file holds it.
ProjectData projectDataFromWindow(const TFZembrolat& window);
