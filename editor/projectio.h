#pragma once

#include <QByteArray>
#include <QString>

class TFZembrolat;
struct ProjectData;

// Writes bytes as the file at path, whole or not at all: a save that fails on the way (a full
// disk, a file-size limit, a folder that takes no new files) leaves the old file as it was and
// nothing beside it. False, with the step that failed and the reason in the interface language
// in error, when it could not.
bool writeProjectFile(const QString& path, const QByteArray& bytes, QString& error);

// The window's document as a project file holds it.
ProjectData projectDataFromWindow(const TFZembrolat& window);
