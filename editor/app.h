#pragma once

#include <QApplication>
#include <functional>

// The application object. Commands catch their own exceptions (runGuarded); notify() is only the
// last resort that keeps an escaped exception from ending the program unseen.
class ZembrolatApplication : public QApplication {
public:
    ZembrolatApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Puts Qt's own texts (the standard buttons of message boxes, the file, font, colour and print
// dialogs, the context menu of edit boxes, the names of keys in menus) in the interface language,
// from Qt's translation files in folder (Qt's own when empty). Without a file for the language
// they stay in Qt's built-in English.
void useQtTranslation(bool spanish, const QString& folder = QString());

// Keeps the memory the process frees for its next use instead of handing it back to the system
// at once: a print run frees and takes again the same few hundred kilobytes for every page (the
// PDF writer's compression, the pictures), and memory handed back must be faulted in and zeroed
// again by the kernel each time, which cost half of a long run. Called first in main, before Qt
// allocates anything.
void keepHeap();

// A write past the user's file-size limit (ulimit -f) would end the program at once, losing
// what was not saved: with the signal ignored, the write fails with EFBIG and is reported as any
// other failed write. Called on the program's first line.
void ignoreFileSizeSignal();

// Runs the program's body (building the main window and the message loop) and returns its exit
// code. An exception that escapes it ends the program with a non-zero code after it is written
// to stderr and, except for a std::runtime_error, shown in an error box: the program's own
// Exception with its message, anything else as "Error desconocido".
int runEntry(const std::function<int()>& body);
