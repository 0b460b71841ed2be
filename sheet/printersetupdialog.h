#pragma once

#include "platform/printers.h"

#include <QDialog>
#include <QList>
#include <QPageSize>
#include <QString>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QRadioButton;

// The modal dialogs of the printer page (printer set-up, paper size) are shown through one
// runner, so that tests can fill them in and answer them without a window blocking. The default
// runner is QDialog::exec.
using ModalRunner = std::function<int(QDialog& dialog)>;
int runModal(QDialog& dialog);
// An empty runner goes back to exec.
void setModalRunner(ModalRunner runner);

// The printer set-up dialog: a printer of the list, one of its papers and the orientation. It
// starts on the printer's current choice and changes nothing by itself; applyTo takes the choice
// into a printer.
class PrinterSetupDialog : public QDialog {
    Q_OBJECT

public:
    PrinterSetupDialog(QWidget* owner, const Printer& current);
    ~PrinterSetupDialog() override;

    QString printerName() const;
    QPageSize paper() const;
    int orientation() const;
    // Selects the chosen printer with the chosen paper and orientation. Throws Exception when the
    // printer cannot be selected (it went away meanwhile) or refuses the paper.
    void applyTo(Printer& printer) const;

    QComboBox* PrinterBox = nullptr;
    QComboBox* PaperBox = nullptr;
    QRadioButton* Portrait = nullptr;
    QRadioButton* Landscape = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    // Lists the papers of the printer at index, with the given one chosen when it is there.
    void listPapers(int index, const QPageSize& chosen);

    QList<PrinterEntry> printers;
    QList<QPageSize> papers;
    // The current printer and its paper when the dialog opened: a custom size is offered only
    // for it.
    QString currentName;
    QPageSize currentPaper;
};

// The set-up command's dialog for printer: throws Exception ("No default printer.") when no
// printer is installed; false when the user cancels; on OK the printer is the chosen one, with
// the chosen paper and orientation.
bool execPrinterSetup(QWidget* owner, Printer& printer);
