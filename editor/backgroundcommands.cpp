// The commands of the image page and the sheet's pop-up menu: open, place (the margins dialog),
// delete and print or not the background image.

#include "editor/TFMargenes.h"
#include "editor/TFZembrolat.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

void TFZembrolat::setupBackgroundCommands() {
    connect(ui->BtnAbrirImagen, &QToolButton::clicked, this,
            guarded(&TFZembrolat::BtnAbrirImagenClick));
    connect(ui->SpeedButton4, &QToolButton::clicked, this,
            guarded(&TFZembrolat::SpeedButton4Click));
    // Every change of the box counts, also one the program makes.
    connect(ui->IncluirImagen, &QCheckBox::toggled, this, &TFZembrolat::IncluirImagenClick);
    connect(ui->Button1, &QPushButton::clicked, ui->Eliminar_imagen, &QAction::trigger);
    connect(ui->EliminarImagendeFondo1, &QAction::triggered, ui->Eliminar_imagen,
            &QAction::trigger);
    connect(ui->Eliminar_imagen, &QAction::triggered, this,
            guarded(&TFZembrolat::Eliminar_imagenExecute));
}

void TFZembrolat::BtnAbrirImagenClick() {
    openBackgroundImage();
}

void TFZembrolat::SpeedButton4Click() {
    const QString error = QStringLiteral("Error:\n");
    try {
        if (editMargins() == idOk && backgroundBitmap)
            drawBackgroundImage(*backgroundBitmap, ui->Image1);
    } catch (const Exception& e) {
        showPlainMessage(this, error + e.message(), langText(78));
    } catch (const std::exception& e) {
        showPlainMessage(this, error + standardFailureText(e), langText(78));
    } catch (...) {
        showPlainMessage(this, langText(83), langText(78));
    }
}

int TFZembrolat::editMargins() {
    if (!backgroundBitmap || backgroundBitmap->isNull()) return idCancel;
    QMargins margins = borde;
    int32_t fit = ajustePredeterminado;
    // The dialog keeps its own copy of the picture: a load that ends while it is open cannot
    // take it away.
    const uint64_t epoch = documentEpoch();
    TFMargenes dialog(this, *backgroundBitmap, &margins, &fit);
    // A document replaced while the dialog was open (by a deferred open) is not the one it placed
    // the picture on.
    if (runModal(dialog) != QDialog::Accepted || documentEpoch() != epoch) return idCancel;
    borde = margins;
    ajustePredeterminado = fit;
    // OK marks the document modified, also when nothing changed.
    markModified();
    return idOk;
}

void TFZembrolat::Eliminar_imagenExecute() {
    // Unticking the box marks the document modified.
    if (backgroundLoaded) ui->IncluirImagen->setChecked(false);
    ui->Image1->clear();
    imagePath.clear();
    resetBackgroundFileCaption();
    ui->Label17->setText(QStringLiteral("[px]"));
    // A load still waiting for its conversion must not bring the picture back.
    ++backgroundLoadSerial;
    backgroundBitmap = std::make_unique<QImage>();
    backgroundLoaded = false;
    markModified();
}

void TFZembrolat::IncluirImagenClick() {
    markModified();
}
