/*
 * Builds the printer set-up dialog and fills its printer list from the installed printers. It
 * lists the papers of whichever printer is selected by asking a throwaway Printer for them. The
 * getters read the choice back from the widgets, applyTo pushes it into a real Printer, and
 * execPrinterSetup runs the dialog through the replaceable modal runner before applying. PaperBox
 * items and the papers list are kept index for index, because paper() reads papers at PaperBox's
 * current index.
 */
#include "sheet/printersetupdialog.h"

#include "platform/exception.h"
#include "sheet/strings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Empty until setModalRunner is given a runner; while it is empty, runModal falls back to
// QDialog::exec.
ModalRunner modalRunner;

// The tables have no texts for the orientation; these two languages are all the program has.
QString orientationText() {
    return uiSpanish ? QStringLiteral("Orientaci\u00F3n") : QStringLiteral("Orientation");
}
QString portraitText() {
    return uiSpanish ? QStringLiteral("Vertical") : QStringLiteral("Portrait");
}
QString landscapeText() {
    return uiSpanish ? QStringLiteral("Horizontal") : QStringLiteral("Landscape");
}

// Drops every trailing dot, so a menu text such as "Setup..." becomes the title "Setup".
QString withoutEllipsis(QString text) {
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

int runModal(QDialog& dialog) {
    if (modalRunner) return modalRunner(dialog);
    return dialog.exec();
}

void setModalRunner(ModalRunner runner) {
    modalRunner = std::move(runner);
}

PrinterSetupDialog::PrinterSetupDialog(QWidget* owner, const Printer& current)
    : QDialog(owner), printers(installedPrinters()), currentName(current.name()),
      currentPaper(current.pageSize()) {
    setWindowTitle(withoutEllipsis(langText(42)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* printerGroup = new QGroupBox(langText(37), this);
    PrinterBox = new QComboBox(printerGroup);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    PrinterBox->setMinimumContentsLength(32);
    (new QVBoxLayout(printerGroup))->addWidget(PrinterBox);

    auto* paperGroup = new QGroupBox(langText(130), this);
    PaperBox = new QComboBox(paperGroup);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    (new QVBoxLayout(paperGroup))->addWidget(PaperBox);

    auto* orientationGroup = new QGroupBox(orientationText(), this);
    Portrait = new QRadioButton(portraitText(), orientationGroup);
    Portrait->setObjectName(QStringLiteral("Portrait"));
    Landscape = new QRadioButton(landscapeText(), orientationGroup);
    Landscape->setObjectName(QStringLiteral("Landscape"));
    auto* orientationLayout = new QHBoxLayout(orientationGroup);
    orientationLayout->addWidget(Portrait);
    orientationLayout->addWidget(Landscape);
    orientationLayout->addStretch();

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(langText(125));
    Buttons->button(QDialogButtonBox::Cancel)->setText(langText(56));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerGroup);
    layout->addWidget(paperGroup);
    layout->addWidget(orientationGroup);
    layout->addWidget(Buttons);

    for (const PrinterEntry& printer : printers) {
        PrinterBox->addItem(printer.name);
        // A tooltip is added only when the description says something beyond the name.
        if (printer.description != printer.name)
            PrinterBox->setItemData(PrinterBox->count() - 1, printer.description, Qt::ToolTipRole);
    }
    // Falls back from the current printer to the system default and then to the first entry. With
    // no printers the index stays -1, and both boxes stay empty.
    int index = findPrinter(printers, currentName);
    if (index < 0) index = findPrinter(printers, defaultPrinterName());
    if (index < 0 && !printers.isEmpty()) index = 0;
    // This runs before the currentIndexChanged connection below, so the opening selection keeps
    // the current paper instead of jumping to the printer's default.
    PrinterBox->setCurrentIndex(index);
    listPapers(index, currentPaper);
    (current.orientation() == kLandscape ? Landscape : Portrait)->setChecked(true);

    // Another printer starts on its own default paper.
    connect(PrinterBox, &QComboBox::currentIndexChanged, this,
            [this](int chosen) { listPapers(chosen, QPageSize()); });
}

PrinterSetupDialog::~PrinterSetupDialog() = default;

void PrinterSetupDialog::listPapers(int index, const QPageSize& chosen) {
    // Both lists are cleared together so that they stay parallel.
    PaperBox->clear();
    papers.clear();
    if (index < 0 || index >= printers.size()) return;
    // A printer of our own, asked only for its papers and default; nothing of it is kept.
    Printer probe;
    // A printer that cannot be selected is left with no papers, so paper() then gives an invalid
    // QPageSize.
    if (!probe.select(printers[index].name)) return;
    for (const PaperEntry& entry : probe.papers()) {
        papers.append(entry.size);
        PaperBox->addItem(entry.name);
    }
    // An invalid chosen size, which is what a printer change passes in, means the probed printer's
    // own default paper.
    QPageSize wanted = chosen.isValid() ? chosen : probe.pageSize();
    int selected = -1;
    // An exact key match wins. Failing that, the next loop accepts a size equivalent to the wanted
    // one listed under another key.
    for (qsizetype i = 0; i < papers.size() && selected < 0; ++i) {
        if (papers[i].key() == wanted.key()) selected = int(i);
    }
    for (qsizetype i = 0; i < papers.size() && selected < 0; ++i) {
        if (papers[i].isEquivalentTo(wanted)) selected = int(i);
    }
    // The current printer's own size that its list lacks (a custom one) stays on offer.
    if (selected < 0 && wanted.isValid() && printers[index].name == currentName) {
        // The size is appended to both lists so that the indices still match.
        papers.append(wanted);
        PaperBox->addItem(wanted.name());
        selected = int(papers.size() - 1);
    }
    // With nothing matched, the first paper is chosen; with no papers this gives -1.
    if (selected < 0 && !papers.isEmpty()) selected = 0;
    PaperBox->setCurrentIndex(selected);
}

QString PrinterSetupDialog::printerName() const {
    const int index = PrinterBox->currentIndex();
    return index >= 0 && index < printers.size() ? printers[index].name : QString();
}

QPageSize PrinterSetupDialog::paper() const {
    const int index = PaperBox->currentIndex();
    // An invalid size here tells applyTo to set only the orientation.
    return index >= 0 && index < papers.size() ? papers[index] : QPageSize();
}

int PrinterSetupDialog::orientation() const {
    return Landscape->isChecked() ? kLandscape : kPortrait;
}

void PrinterSetupDialog::applyTo(Printer& printer) const {
    const QString name = printerName();
    // An empty name means no printer is selected.
    if (name.isEmpty()) throw Exception(langText(84));
    if (!printer.select(name)) throw Exception(langText(85) + name);
    const QPageSize chosen = paper();
    // A valid paper is set together with the orientation; otherwise only the orientation changes.
    const bool set = chosen.isValid() ? printer.setPaper(chosen, orientation())
                                      : printer.setOrientation(orientation());
    if (!set) throw Exception(langText(85) + name);
}

bool execPrinterSetup(QWidget* owner, Printer& printer) {
    // Checked before the dialog is built, so no empty dialog is ever shown.
    if (installedPrinters().isEmpty()) throw Exception(langText(111));
    PrinterSetupDialog dialog(owner, printer);
    // On cancel the printer is left untouched. applyTo runs only after OK and may still throw.
    if (runModal(dialog) != QDialog::Accepted) return false;
    dialog.applyTo(printer);
    return true;
}
