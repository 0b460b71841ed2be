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

// Runs the program's body (building the main window and the message loop) and returns its exit
// code. An exception that escapes it ends the program with a non-zero code after it is written
// to stderr and, except for a std::runtime_error, shown in an error box: the program's own
// Exception with its message, anything else as "Error desconocido".
int runEntry(const std::function<int()>& body);
