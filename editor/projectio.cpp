// Project files in the main window: saving the document, the save question, and opening a
// project into the window. The file format itself lives in sheet/projectfile.

#include "editor/projectio.h"

#include "editor/TFZembrolat.h"
#include "platform/exception.h"
#include "platform/printers.h"
#include "platform/replacefile.h"
#include "sheet/imageload.h"
#include "sheet/mylabel.h"
#include "sheet/printerpaper.h"
#include "sheet/printmessages.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"
#include "sheet/qrcode.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

LabelFont fontFromFile(const LabelFont& base, const ProjectLabel& stored) {
    LabelFont font = base;
    font.font.setFamily(stored.fontName);
    font.font.setPointSize(stored.fontSize);
    font.font.setBold(stored.bold);
    font.font.setItalic(stored.italic);
    font.font.setUnderline(stored.underline);
    font.font.setStrikeOut(stored.strikeOut);
    font.color = QColor(stored.red, stored.green, stored.blue);
    return font;
}

ProjectLabel labelToFile(const TFZembrolat& window, const MyLabel& label) {
    ProjectLabel stored;
    stored.type = label.type;
    stored.texto = label.texto;
    stored.x = ProjectPosition{filePositionFromMm(window.pxToMmX(label.x())), false};
    stored.y = ProjectPosition{filePositionFromMm(window.pxToMmY(label.y())), false};
    stored.width = label.width();
    if (isPictureKind(label.type)) stored.height = label.height();
    stored.imagenEnBlanco = label.imagenEnBlanco;
    stored.desde = label.desde;
    stored.hasta = label.hasta;
    stored.incremento = label.incremento;
    stored.digitos = label.digitos;
    stored.completarCon = label.completarCon;
    stored.textoPrevio = label.textoPrevio;
    stored.textoSig = label.textoSig;
    // The font the text was last drawn with, which is what the label shows.
    const QFont& font = label.canvasFont.font;
    stored.fontName = font.family();
    stored.fontSize = font.pointSize() > 0 ? font.pointSize() : 8;
    stored.bold = font.bold();
    stored.italic = font.italic();
    stored.underline = font.underline();
    stored.strikeOut = font.strikeOut();
    const QRgb colour = label.canvasFont.color.rgb();
    stored.red = uint8_t(qRed(colour));
    stored.green = uint8_t(qGreen(colour));
    stored.blue = uint8_t(qBlue(colour));
    stored.inclinacion = label.inclinacion;
    stored.alignment = label.alignment;
    stored.numeracion = label.numeracion;
    stored.vData = label.vData; // shared, not copied
    return stored;
}

// The printer the file names, matched by queue name or description whatever the case. A printer
// that is not installed (or will not open) is marked missing and the open goes on; its name stays
// the document's printer name, which a save writes back until the user chooses a printer. True
// when the file's printer is now selected.
bool selectFilePrinter(TFZembrolat& window, const std::optional<QString>& name) {
    Ui::TFZembrolat& ui = *window.ui;
    window.printerName.clear();
    if (!name) return false;

    const auto markMissing = [&] {
        ui.LabelImpresora->setText(langText(102));
        window.setPrinterMissing(true);
    };
    try {
        const QList<PrinterEntry> printers = installedPrinters();
        const int index = findPrinter(printers, *name);
        if (index < 0) {
            window.printerName = *name;
            markMissing();
            return false;
        }
        if (!window.printer.select(printers[index].name)) {
            window.printerName = *name;
            markMissing();
            return false;
        }
    } catch (const std::exception&) {
        window.printerName = *name;
        markMissing();
        return false;
    }
    window.printerName = window.printer.name();
    ui.LabelImpresora->setText(window.printerName);
    // A name too long for the caption is its hint too; a shorter one switches the hint off.
    setHint(ui.LabelImpresora,
            window.printerName.size() >= kNameHintLength ? window.printerName : QString());
    window.setPrinterMissing(false);
    return true;
}

// Drops the update that Qt posts to every widget on the sheet it shows, while the sheet is
// repainted whole.
class SheetUpdatesDropped : public QObject {
public:
    // A child of the sheet, so that it goes with the sheet if no event loop runs meanwhile.
    explicit SheetUpdatesDropped(QWidget* sheet) : QObject(sheet), sheet(sheet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::UpdateLater && sheet && watched->parent() == sheet;
    }

private:
    QPointer<QWidget> sheet;
};

// Shows the labels at once. Qt posts every widget it shows an update of its own; delivered one
// by one, each marks its label for painting apart, checked against all the others, which makes
// the next paint cost the square of their number (half a second for 10,000 labels). Instead the
// sheet is hidden while they are shown, which marks the sheet's area for one painting of
// everything on it, and the labels' own updates are dropped once they come.
void showLabels(QWidget* sheet, const std::vector<MyLabel*>& labels) {
    if (!sheet->isVisible()) {
        // Nothing is on screen yet: the labels are painted with the window.
        for (MyLabel* label : labels)
            label->setVisible(true);
        return;
    }
    auto* dropped = new SheetUpdatesDropped(sheet);
    QCoreApplication::instance()->installEventFilter(dropped);
    sheet->hide();
    for (MyLabel* label : labels)
        label->setVisible(true);
    sheet->show();
    // Queued after the updates that showing posted, so it goes once they have all come.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [dropped = QPointer<SheetUpdatesDropped>(dropped)] { delete dropped.data(); },
        Qt::QueuedConnection);
}

// Puts a project read from path into the window, whose document has just been closed. Image,
// PDF and background loads pump messages: when a command closes or replaces the document
// meanwhile, the rest is left to that command.
void applyProject(TFZembrolat& window, const ProjectData& data, const QString& path) {
    Ui::TFZembrolat& ui = *window.ui;
    const uint64_t epoch = documentEpoch();
    const auto documentGone = [epoch] { return documentEpoch() != epoch; };

    window.imagePath.clear();
    window.backgroundBitmap = std::make_unique<QImage>();
    window.projectPath = path;
    window.showDocumentTitle();
    window.borde = QMargins(0, 0, 0, 0);
    window.ajustePredeterminado = 1;

    // Header.
    const bool printerFound = selectFilePrinter(window, data.printerName);
    if (data.dmOrientation) window.dmOrientation = *data.dmOrientation;
    if (data.dmPaperSize) window.dmPaperSize = *data.dmPaperSize;
    if (data.paperName) {
        window.paperName = *data.paperName;
        ui.LabelPapel->setText(window.paperName);
        setHint(ui.LabelPapel, window.paperName);
    }
    if (data.papermmx) window.papermmx = *data.papermmx;
    if (data.papermmy) window.papermmy = *data.papermmy;
    if (data.nPliegos) {
        window.n_pliegos = *data.nPliegos;
        ui.Edit10->setText(QString::number(window.n_pliegos));
    }
    if (!data.imagePath.isEmpty()) {
        window.imagePath = data.imagePath;
        ui.LblFile->setText(fileNamePart(data.imagePath));
    }
    ui.IncluirImagen->setChecked(data.imprimirImagen);
    ui.Image1->setGeometry(data.imgLeft, data.imgTop, data.imgWidth, data.imgHeight);
    window.borde = QMargins(data.borde[0], data.borde[1], data.borde[2], data.borde[3]);
    window.ajustePredeterminado = data.ajustePredeterminado;

    // Labels, hidden until the sheet is ready.
    const auto toPxX = [&window](double mm) { return window.mmToPxX(mm); };
    const auto toPxY = [&window](double mm) { return window.mmToPxY(mm); };
    window.label_vector.reserve(data.labels.size());
    for (const ProjectLabel& stored : data.labels) {
        auto* label = new MyLabel(window.n_pliegos, ui.Panel2, stored.type, false);
        window.label_vector.push_back(label);
        label->move(stored.x ? filePositionToPx(*stored.x, toPxX) : label->x(),
                    stored.y ? filePositionToPx(*stored.y, toPxY) : label->y());
        label->resize(stored.width.value_or(label->width()),
                      stored.height.value_or(label->height()));
        label->texto = stored.texto;
        label->desde = stored.desde;
        label->hasta = stored.hasta;
        label->incremento = stored.incremento;
        label->digitos = stored.digitos;
        label->completarCon = stored.completarCon;
        label->textoPrevio = stored.textoPrevio;
        label->textoSig = stored.textoSig;
        label->inclinacion = stored.inclinacion;
        label->alignment = stored.alignment;
        label->numeracion = stored.numeracion;
        label->imagenEnBlanco = stored.imagenEnBlanco;
        label->vData = stored.vData;
        label->labelFont = fontFromFile(label->labelFont, stored);
        label->canvasFont = label->labelFont;
        label->fontColor = colourRef(label->labelFont.color);
    }

    // The sheet for the paper.
    window.setPrinterPaper(window.dmPaperSize, int32_t(window.papermmx * 10.0),
                           int32_t(window.papermmy * 10.0), window.dmOrientation);
    const QSize sheet(window.mmToPxX(window.papermmx), window.mmToPxY(window.papermmy));
    ui.Panel2->resize(sheet);
    window.drawRulers();
    ui.LabelImprimible->setText(paperSizeCaption(window.papermmx, window.papermmy));
    ui.Shape1->setGeometry(printerFound ? window.printableArea() : QRect(QPoint(0, 0), sheet));

    // Every label as on the first sheet.
    window.selectedLabel = nullptr;
    std::vector<MyLabel*> imageLabels;
    std::vector<MyLabel*> qrLabels;
    for (MyLabel* label : window.label_vector) {
        switch (label->type) {
        case ltVariableImage:
            imageLabels.push_back(label);
            continue;
        case ltVariableQR:
            qrLabels.push_back(label);
            continue;
        case ltSequential:
            try {
                label->formatNumber(label->desde);
            } catch (const Exception&) {
                // A number its numeral system cannot write: the label keeps the text it had.
            }
            break;
        case ltVariableText:
            label->formatVariableText(label->vData.isEmpty() ? langText(72) : label->vData.first());
            break;
        }
        drawRotatedText(label, label->texto, label->canvasFont, label->inclinacion, false);
        label->clearHighlight();
    }
    if (!window.label_vector.empty()) {
        MyLabel* first = window.label_vector.front();
        window.selectedLabel = first;
        if (first->type != ltVariableImage) {
            first->drawSelectionFrame();
            window.showLabelProperties(first);
        }
    }

    if (!window.imagePath.isEmpty()) window.reloadBackgroundImage();
    if (documentGone()) return;
    if (!imageLabels.empty()) window.loadImageLabels(imageLabels);
    if (documentGone()) return;
    if (!qrLabels.empty()) window.loadQrLabels(qrLabels);
    if (documentGone()) return;

    showLabels(ui.Panel2, window.label_vector);
    ui.Guardar1->setEnabled(false);
}

// Labels that are still there, in order: a load that pumps messages may let a command delete
// some of them, or close the document.
std::vector<QPointer<MyLabel>> watched(const std::vector<MyLabel*>& labels) {
    return {labels.begin(), labels.end()};
}

} // namespace

bool writeProjectFile(const QString& path, const QByteArray& bytes, QString& error) {
    const Replacement written = replaceFile(path, bytes);
    if (!written.error) return true;
    // The project's own file may well be writable: say what failed on the way.
    error = replacementFailureText(written);
    return false;
}

ProjectData projectDataFromWindow(const TFZembrolat& window) {
    const Ui::TFZembrolat& ui = *window.ui;
    ProjectData data;
    // A printer the document names that is not here (the design machine's, for the print
    // machine) is kept; the caption only says that it is missing.
    data.printerName = window.isPrinterMissing() && !window.printerName.isEmpty()
                           ? window.printerName
                           : ui.LabelImpresora->text();
    data.dmOrientation = window.dmOrientation;
    data.dmPaperSize = window.dmPaperSize;
    data.paperName = ui.LabelPapel->text();
    data.printableArea = ui.LabelImprimible->text();
    data.papermmx = window.papermmx;
    data.papermmy = window.papermmy;
    data.nPliegos = window.n_pliegos;
    data.imagePath = window.imagePath;
    data.imprimirImagen = ui.IncluirImagen->isChecked();
    const QRect image = ui.Image1->geometry();
    data.imgLeft = image.x();
    data.imgTop = image.y();
    data.imgWidth = image.width();
    data.imgHeight = image.height();
    data.borde = {window.borde.left(), window.borde.top(), window.borde.right(),
                  window.borde.bottom()};
    data.ajustePredeterminado = window.ajustePredeterminado;
    data.labels.reserve(window.label_vector.size());
    for (const MyLabel* label : window.label_vector)
        data.labels.push_back(labelToFile(window, *label));
    return data;
}

void TFZembrolat::openProject(const QString& path) {
    QString file = path;
    if (file.isEmpty()) {
        file = prompter().openFileName(this, OpenDialog1, QString());
        if (file.isEmpty()) return;
    }
    // A drop or the command line opens no menu: what was typed is committed before the question.
    Archivo1Click();
    if (askSaveChanges() == idCancel) return;
    loadProject(file);
}

bool TFZembrolat::loadProject(const QString& path) {
    ProjectFileBytes file = readProjectFile(path);
    if (!file.ok) {
        prompter().ask(this, file.error.message(), langText(78), Prompter::Icon::Error,
                       Prompter::Buttons::Ok);
        return false;
    }
    const ProjectParseResult parsed = parseProject(file.bytes);
    file.bytes.clear();
    if (!parsed.ok) {
        showPlainMessage(this, parsed.error.message(), langText(78));
        return false;
    }

    // The save question has been answered: the document goes without asking again.
    ui->Guardar1->setEnabled(false);
    closeProject();
    try {
        applyProject(*this, parsed.data, path);
    } catch (...) {
        // Half a project must not be saved over the whole one.
        ui->Guardar1->setEnabled(false);
        closeProject();
        throw;
    }
    return true;
}

namespace {

// Shows each label's first item with show; a blank label shows its placeholder, an empty list
// nothing. Loading a picture lets commands run: a document closed meanwhile ends the loop.
void showFirstItems(const std::vector<MyLabel*>& labels, void (*show)(MyLabel&)) {
    const uint64_t epoch = documentEpoch();
    for (const QPointer<MyLabel>& label : watched(labels)) {
        if (documentEpoch() != epoch) return;
        if (!label) continue;
        try {
            if (label->imagenEnBlanco) {
                label->drawPlaceholder();
                continue;
            }
            if (label->vData.isEmpty()) continue;
            label->bitmap = QImage();
            show(*label);
        } catch (...) {
            // A picture that cannot be had leaves its label empty; the next one follows.
        }
    }
}

} // namespace

void TFZembrolat::loadImageLabels(const std::vector<MyLabel*>& labels) {
    showFirstItems(labels, [](MyLabel& label) {
        const QString item = label.vData.first();
        const QPointer<MyLabel> alive(&label);
        const uint64_t epoch = documentEpoch();
        ImageLoadResult result = loadImageFile(item);
        if (!alive || documentEpoch() != epoch) return;
        if (result.ok) {
            label.bitmap = std::move(result.image);
            paintLabelBitmap(&label);
        } else {
            paintBrokenImage(&label);
            label.recordFailedItem(0);
            label.itemErrors[item] = result.message;
        }
    });
}

void TFZembrolat::loadQrLabels(const std::vector<MyLabel*>& labels) {
    showFirstItems(labels, [](MyLabel& label) {
        label.currentItem = label.vData.first();
        if (renderQrCode(label.currentItem, label.bitmap, label)) paintLabelBitmap(&label);
    });
}

int TFZembrolat::saveProject() {
    if (isUntitled()) {
        if (saveProjectAs() == idYes) ui->Guardar1->setEnabled(false);
        return idYes;
    }
    // Whatever stops the save, the file the title names does not hold the document (after a
    // Save As it may hold another project): the document stays modified, so that Save is there
    // and closing asks.
    auto notSaved = qScopeGuard([this] { ui->Guardar1->setEnabled(true); });
    const QByteArray bytes = serializeProject(projectDataFromWindow(*this));
    QString error;
    if (!writeProjectFile(projectPath, bytes, error))
        throw Exception(langText(87) + projectPath + QLatin1Char('\n') + error);
    notSaved.dismiss();
    ui->Guardar1->setEnabled(false);
    return idYes;
}

int TFZembrolat::saveProjectAs() {
    const QString chosen =
        prompter().saveFileName(this, SaveDialog1, QFileInfo(projectPath).fileName());
    if (chosen.isEmpty()) return idCancel;
    projectPath = chosen;
    // The title follows the document's file, from now on the one chosen.
    showDocumentTitle();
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
    } catch (const Exception& e) {
        // The file could not be written: say why, offer another one, and let whatever asked
        // wait either way.
        prompter().ask(this, e.message(), langText(78), Prompter::Icon::Error,
                       Prompter::Buttons::Ok);
        try {
            saveProjectAs();
        } catch (const Exception& again) {
            prompter().ask(this, again.message(), langText(78), Prompter::Icon::Error,
                           Prompter::Buttons::Ok);
        }
        return idCancel;
    }
}
