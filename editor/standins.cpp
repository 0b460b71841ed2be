// Stand-ins for main-window operations that other parts of the editor fill in: the rulers. Each
// does just what the window's life cycle needs today.

#include "editor/TFZembrolat.h"

#include "ui_TFZembrolat.h"

#include <QTimer>

void TFZembrolat::drawRulers() {
    ui->ReglaHor->update();
    ui->ReglaVert->update();
}
