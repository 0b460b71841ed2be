// The printer and its paper in the main window: reading the paper into the document, the
// printable area, writing a project's paper into the printer, and the set-up command.

#include "editor/TFZembrolat.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/printers.h"
#include "sheet/TFPapel.h"
#include "sheet/TFPuntero.h"
#include "sheet/mylabel.h"
#include "sheet/printerpaper.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFPapel.h"
#include "ui_TFZembrolat.h"

#include <QLineEdit>

bool TFZembrolat::selectDefaultPrinter() {
    const QString name = defaultPrinterName();
    if (name.isEmpty()) return false;
    if (!printer.select(name)) throw Exception(langText(85) + name);
    return true;
}

void TFZembrolat::readPrinterPaper() {
    // No printer, no settings to read: the rest of the document stays as it is.
    if (!printer.isSelected()) {
        formName = langText(103);
        return;
    }
    formName = printer.paperName();
    dmOrientation = int16_t(printer.orientation());
    dmPaperSize = paperIdForForm(printer);
    const QSizeF page = physicalPageMm(printer.metrics());
    papermmx = page.width();
    papermmy = page.height();
    ui->Panel2->resize(mmToPxX(papermmx), mmToPxY(papermmy));
    ui->Shape1->setGeometry(printableArea());
    ui->LabelPapel->setText(formName);
    paperName = ui->LabelPapel->text();
    ui->LabelImprimible->setText(paperSizeCaption(papermmx, papermmy));
}

QRect TFZembrolat::printableArea() const {
    return printableAreaOnSheet(printer.metrics(), papermmx, papermmy,
                                [this](double mm) { return mmToPxX(mm); });
}

int TFZembrolat::getPrinterPhysicalWidth() const {
    if (!printer.isSelected()) throw Exception(langText(111));
    return printer.metrics().physicalSize.width();
}

QPointF TFZembrolat::physicalOffsetMm() const {
    if (!printer.isSelected()) throw Exception(langText(111));
    return physicalOffsetMmOf(printer.metrics());
}

void TFZembrolat::setPrinterPaper(int32_t paperId, int32_t width, int32_t height,
                                  int16_t orientation) {
    try {
        // The project's printer, or the default one when it is not installed here.
        const QList<PrinterEntry> printers = installedPrinters();
        const int index = findPrinter(printers, printerName);
        const QString name = index >= 0 ? printers[index].name : defaultPrinterName();
        if (name.isEmpty()) return;
        if (!printer.select(name)) throw Exception(langText(85) + name);

        // The standard paper ids by number; anything else is a size of its own. Sizes are whole
        // tenths of a millimetre, as 16-bit device settings hold them.
        bool set = paperId > 0 && paperId <= 118 && printer.setPaperById(paperId, orientation);
        if (!set)
            set = printer.setCustomPaperMm(int16_t(width) / 10.0, int16_t(height) / 10.0,
                                           orientation);
        if (!set) throw Exception(langText(85) + name);
    } catch (const Exception&) {
        // The printer cannot be used for this project: mark it missing; reading goes on.
        setPrinterMissing(true);
        ui->LabelImpresora->setText(langText(111));
    }
}

void TFZembrolat::setupPrinter() {
    try {
        if (!execPrinterSetup(this, printer)) return;
        placingLabel = false;

        const QString name = printer.name();
        ui->LabelImpresora->setText(name);
        // Once a name did not fit, the caption keeps showing names as hints.
        const bool hinted =
            name.size() >= kNameHintLength || !ui->LabelImpresora->toolTip().isEmpty();
        setHint(ui->LabelImpresora, hinted ? name : QString());
        printerName = name;
        if (!printer.select(printerName)) throw Exception(langText(85) + printerName);

        readPrinterPaper();
        ui->Panel2->resize(mmToPxX(papermmx), mmToPxY(papermmy));
        drawRulers();
        if (!imagePath.isEmpty()) {
            // A conversion lets commands run: a document closed meanwhile is not this one.
            const uint64_t epoch = documentEpoch();
            reloadBackgroundImage();
            if (documentEpoch() != epoch) return;
        }
        keepLabelsInsidePage(label_vector, mmToPxX(papermmx), mmToPxY(papermmy));
        ui->Guardar1->setEnabled(true);
        setPrinterMissing(false);
    } catch (const Exception&) {
        try {
            // The first installed printer, and the dialog once more. Whatever it answers, the
            // document is not touched: the user can run the command again.
            const QList<PrinterEntry> printers = installedPrinters();
            if (printers.isEmpty() || !printer.select(printers.first().name))
                throw Exception(langText(111));
            execPrinterSetup(this, printer);
        } catch (const Exception&) {
            // No printer to be had: the size of the sheet is all that can be asked.
            TFPapel dialog(this);
            if (runModal(dialog) != QDialog::Accepted) return;
            int width = 0;
            int height = 0;
            if (!dialog.paperSize(width, height)) return;
            papermmx = width;
            papermmy = height;
            ui->Panel2->resize(mmToPxX(papermmx), mmToPxY(papermmy));
            drawRulers();
            ui->LabelPapel->setText(dialog.ui->Edit1->text() + QStringLiteral(" \u00D7 ") +
                                    dialog.ui->Edit2->text());
        }
    }
}

void TFZembrolat::BtnConfigurarImpresoraClick() {
    const QString caption = QStringLiteral("Printer Error");
    QString text;
    try {
        setupPrinter();
        return;
    } catch (const Exception& e) {
        // Our own exceptions carry the reason; the system's last error says nothing about it.
        text = QStringLiteral("Error retrieving printer information.\n\n") + e.message();
    } catch (const std::exception& e) {
        text = standardFailureText(e);
    } catch (...) {
        text = QStringLiteral("Error retrieving printer information.\n\n") + getLastErrorText();
    }
    prompter().ask(this, text, caption, Prompter::Icon::Error, Prompter::Buttons::Ok);
}
