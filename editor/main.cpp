/*
 * Starts the editor: its main window gets the command-line arguments after the program's own path,
 * then the event loop runs.
 */
#include "editor/TFZembrolat.h"
#include "editor/app.h"

int main(int argc, char** argv) {
    ignoreFileSizeSignal();
    keepHeap();
    ZembrolatApplication app(argc, argv);
    return runEntry([&app] {
        TFZembrolat window(QCoreApplication::arguments().mid(1));
        window.show();
        return app.exec();
    });
}
