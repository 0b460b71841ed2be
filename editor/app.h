#pragma once

#include <QApplication>

// The application object. Commands catch their own exceptions (runGuarded); notify() is only the
// last resort that keeps an escaped exception from ending the program unseen.
class ZembrolatApplication : public QApplication {
public:
    ZembrolatApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
