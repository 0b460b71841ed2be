// Stand-ins for main-window operations that other parts of the editor fill in: the project file
// reader and writer, the rulers, the property commit and the background loader. Each does just
// what the window's life cycle needs today.

#include "editor/TFZembrolat.h"

#include "platform/exception.h"
#include "sheet/imageload.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

void TFZembrolat::openProject(const QString& path) {
    QString file = path;
    if (file.isEmpty()) {
        file = prompter().openFileName(this, OpenDialog1, QString());
        if (file.isEmpty()) return;
    }
    if (!closeProject()) return;
    projectPath = file;
    showDocumentTitle();
}

int TFZembrolat::saveProject() {
    if (isUntitled()) {
        if (saveProjectAs() == idYes) ui->Guardar1->setEnabled(false);
        return idYes;
    }
    // The header only; the labels are not written yet.
    ProjectData data;
    data.printerName = ui->LabelImpresora->text();
    data.dmOrientation = dmOrientation;
    data.dmPaperSize = dmPaperSize;
    data.paperName = ui->LabelPapel->text();
    data.papermmx = papermmx;
    data.papermmy = papermmy;
    data.nPliegos = n_pliegos;
    data.imagePath = imagePath;
    data.imprimirImagen = ui->IncluirImagen->isChecked();
    data.borde = {borde.left(), borde.top(), borde.right(), borde.bottom()};
    data.ajustePredeterminado = ajustePredeterminado;

    QSaveFile file(projectPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(serializeProject(data)) < 0 ||
        !file.commit())
        throw Exception(langText(87) + file.errorString());
    ui->Guardar1->setEnabled(false);
    return idYes;
}

int TFZembrolat::saveProjectAs() {
    const QString chosen =
        prompter().saveFileName(this, SaveDialog1, QFileInfo(projectPath).fileName());
    if (chosen.isEmpty()) return idCancel;
    projectPath = chosen;
    saveProject();
    return idYes;
}

int TFZembrolat::askSaveChanges() {
    if (!isModified()) return idNo;
    const QString question = langText(106) + fileBaseName(projectPath) + QLatin1Char('?');
    const int answer = prompter().ask(this, question, langText(78), Prompter::Icon::Question,
                                      Prompter::Buttons::YesNoCancel);
    if (answer == idCancel) return idCancel;
    if (answer != idYes) return idNo;
    if (isUntitled()) return saveProjectAs();
    try {
        saveProject();
        return idYes;
    } catch (...) {
        // The file could not be written: offer another one, and let the close wait either way.
        saveProjectAs();
        return idCancel;
    }
}

void TFZembrolat::drawRulers() {
    ui->ReglaHor->update();
    ui->ReglaVert->update();
}

void TFZembrolat::ActualizaLabel(QObject*) {}

void TFZembrolat::loadPendingBackground() {
    if (deferredActionTimer) deferredActionTimer->stop();
}
