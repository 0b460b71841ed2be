#include "editor/TFZembrolat.h"
#include "editor/app.h"

int main(int argc, char** argv) {
    ZembrolatApplication app(argc, argv);
    TFZembrolat window;
    window.show();
    return app.exec();
}
