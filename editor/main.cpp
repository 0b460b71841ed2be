#include "editor/TFZembrolat.h"
#include "editor/app.h"

int main(int argc, char** argv) {
    keepHeap();
    ZembrolatApplication app(argc, argv);
    return runEntry([&app] {
        TFZembrolat window(QCoreApplication::arguments().mid(1));
        window.show();
        return app.exec();
    });
}
