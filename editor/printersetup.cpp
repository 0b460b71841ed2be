// Stand-ins for the printer and paper operations of the main window: just enough for a new
// document to start on the default printer's paper. The printer set-up work replaces this file.

#include "editor/TFZembrolat.h"

#include "platform/exception.h"
#include "platform/printers.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

bool TFZembrolat::selectDefaultPrinter() {
    const QString name = defaultPrinterName();
    if (name.isEmpty()) return false;
    if (!printer.select(name)) throw Exception(langText(85) + name);
    return true;
}

void TFZembrolat::readPrinterPaper() {
    if (!printer.isSelected()) {
        formName = langText(103);
        return;
    }
    formName = printer.paperName();
    dmOrientation = int16_t(printer.orientation());
    dmPaperSize = printer.paperId();
    const PageMetrics page = printer.metrics();
    if (page.dpiX > 0 && page.dpiY > 0) {
        papermmx = page.physicalSize.width() * 25.4 / page.dpiX;
        papermmy = page.physicalSize.height() * 25.4 / page.dpiY;
    }
    ui->Panel2->resize(mmToPxX(papermmx), mmToPxY(papermmy));
    ui->LabelPapel->setText(formName);
    paperName = ui->LabelPapel->text();
}
