/*
 * The print dialog: it shows the printer and paper captions of its host, keeps the typed sheet
 * count in step with the host's and with the range box, and checks count and range before
 * accepting. Callers read copies(), collate(), rangeChosen() and rangeText() once it is accepted.
 * Without a host it still works, on its own texts. Typing into the range box picks the range
 * choice through the event filter, and the collation picture follows the checkbox.
 */
#include "sheet/TFPrint.h"

#include "sheet/dialogfit.h"

#include "platform/numconv.h"
#include "sheet/TFPuntero.h"
#include "sheet/printorder.h"
#include "sheet/strings.h"

#include "ui_TFPrint.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>

namespace {

const QColor formColor(245, 245, 254);

// A small stack of sheets, each a white page with its number, overlapping left to right.
void drawSheets(QPainter& p, int left, const QStringList& numbers) {
    // Worked example: a stack of three at left 6 puts its last page at x 24 to 42 and y 12 to 40,
    // inside the 106 by 45 picture.
    constexpr int pageW = 18;
    constexpr int pageH = 28;
    constexpr int step = 9;
    constexpr int top = 8;
    // Each sheet moves one step right and 2 pixels down, so later numbers lie over earlier ones.
    for (int i = 0; i < numbers.size(); ++i) {
        const QRect page(left + i * step, top + i * 2, pageW, pageH);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(page);
        p.drawText(page.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, numbers[i]);
    }
}

} // namespace

QImage TFPrint::collationPicture(int index) {
    QImage picture(106, 45, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    p.setFont(font);
    const QStringList one{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // Index 0 (collated) shows two stacks 1-2-3; any other index shows three stacks 1-1, 2-2 and
    // 3-3 at lefts 4, 39 and 74.
    if (index == 0) {
        drawSheets(p, 6, one);
        drawSheets(p, 58, one);
    } else {
        for (int i = 0; i < 3; ++i)
            drawSheets(p, 4 + i * 35, {one[i], one[i]});
    }
    return picture;
}

TFPrint::TFPrint(QWidget* owner, PrintDialogHost* host)
    : QDialog(owner), ui(std::make_unique<Ui::TFPrint>()), mainForm(host) {
    ui->setupUi(this);
    showCloseBoxOnly(this);
    QPalette form = palette();
    form.setColor(QPalette::Window, formColor);
    setPalette(form);
    QPalette white = ui->Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->Panel1->setPalette(white);
    // Digits only, and empty is allowed, so the count box never holds a sign or other text.
    ui->ENPliegos->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // The filter lets any typing into the range box pick the range choice.
    ui->Edit1->installEventFilter(this);

    connect(ui->ENPliegos, &QLineEdit::textChanged, this, &TFPrint::ENPliegosChange);
    connect(ui->SpinEdit1, &QSpinBox::valueChanged, this, &TFPrint::SpinEdit1Change);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TFPrint::CheckBox1Click);
    connect(ui->BtnPrint, &QPushButton::clicked, this, &TFPrint::BtnPrintClick);
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setWindowTitle(langText(6));
    ui->GroupBox1->setTitle(langText(138));
    ui->GroupBox2->setTitle(langText(139));
    ui->LNPliegos->setText(langText(45));
    ui->RadioButton1->setText(langText(140));
    ui->RadioButton2->setText(langText(141));
    ui->LInstructions->setText(langText(142));
    ui->GroupBox3->setTitle(langText(143));
    ui->LNCopies->setText(langText(144));
    ui->SpinEdit1->setToolTip(langText(145));
    ui->CheckBox1->setText(langText(146));
    ui->BtnPrint->setText(langText(6));
    ui->BtnCancel->setText(langText(56));
    // Sets the picture even when there is no host.
    CheckBox1Click();
    // Wider where the captions of the language need it.
    fixDialogToWidth(this, 517);

    if (!mainForm) return;
    // This fires ENPliegosChange, which enables Print and fills the range box; the host's text is
    // left alone because it is the same.
    ui->ENPliegos->setText(mainForm->sheetCountText());
    ui->LPrinter->setText(mainForm->printerCaption());
    ui->LFormat->setText(mainForm->formatCaption() + QLatin1Char(' ') + mainForm->paperCaption());
    ui->LPaperSize->setText(mainForm->sizeCaption() + QLatin1Char(' ') +
                            mainForm->printableSizeCaption());
    ui->Edit1->setText(QStringLiteral("1-") + mainForm->sheetCountText());
    // A printer that makes no copies of its own leaves the spin box at its designed value.
    if (mainForm->printerMakesCopies()) ui->SpinEdit1->setValue(mainForm->printerCopies());
    ui->CheckBox1->setChecked(mainForm->printerCollates());
    // Called again because setChecked emits toggled only when the state changes.
    CheckBox1Click();
}

TFPrint::~TFPrint() = default;

int TFPrint::copies() const {
    return ui->SpinEdit1->value();
}

bool TFPrint::collate() const {
    return ui->CheckBox1->isChecked();
}

bool TFPrint::rangeChosen() const {
    return ui->RadioButton2->isChecked();
}

QString TFPrint::rangeText() const {
    return ui->Edit1->text();
}

void TFPrint::ENPliegosChange() {
    const QString text = ui->ENPliegos->text();
    // The same text again (the dialog filling the box it came from) changes nothing.
    if (mainForm && mainForm->sheetCountText() != text) mainForm->setSheetCountText(text);
    // Print is enabled only for a non-empty text that readSheetCount gives a count above 0 for.
    ui->BtnPrint->setEnabled(!text.isEmpty() && readSheetCount(text, 0) > 0);
    ui->Edit1->setText(QStringLiteral("1-") + (mainForm ? mainForm->sheetCountText() : text));
}

void TFPrint::Edit1KeyPress() {
    ui->RadioButton2->setChecked(true);
}

void TFPrint::SpinEdit1Change() {
    // Collating means nothing for a single copy.
    ui->CheckBox1->setEnabled(ui->SpinEdit1->value() >= 2);
}

void TFPrint::CheckBox1Click() {
    ui->Image1->setPixmap(QPixmap::fromImage(collationPicture(ui->CheckBox1->isChecked() ? 0 : 1)));
}

void TFPrint::BtnPrintClick() {
    // The count is checked again here: the button is not the only way to reach this.
    if (readSheetCount(ui->ENPliegos->text(), 0) <= 0) {
        showMessageDialog(this, langText(101), langText(6));
        ui->ENPliegos->setFocus();
        return;
    }
    // The range is only checked when the range choice is picked; both ends must lie in 1..m, so
    // "2-5" with 4 sheets is refused.
    const SheetRange range = parseSheetRange(ui->Edit1->text());
    if (ui->RadioButton2->isChecked()) {
        const QString sheets = mainForm ? mainForm->sheetCountText() : ui->ENPliegos->text();
        const int32_t m = readSheetCount(sheets, 0);
        const bool valid = range.from >= 1 && range.from <= m && range.to >= 1 && range.to <= m;
        if (!valid) {
            // The message names the whole valid range, as "1-" and the sheet count.
            showMessageDialog(this, langText(147) + QStringLiteral("1-") + sheets, langText(6));
            return;
        }
    }
    accept();
}

bool TFPrint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Edit1 && event->type() == QEvent::KeyPress) {
        // A key that types something; Enter, Escape and Tab belong to the dialog.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool dialogKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
                               key->key() == Qt::Key_Backtab;
        if (!key->text().isEmpty() && !dialogKey) Edit1KeyPress();
    }
    // The event is never eaten: the key still reaches the range box.
    return QDialog::eventFilter(watched, event);
}
