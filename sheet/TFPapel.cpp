#include "sheet/TFPapel.h"

#include "platform/numconv.h"
#include "sheet/TFPuntero.h"
#include "sheet/dialogfit.h"
#include "sheet/strings.h"

#include "ui_TFPapel.h"

#include <QLineEdit>

namespace {

// A text that is no integer counts as 0, which is refused like any size out of range.
bool validSize(const QLineEdit* edit, int& mm) {
    mm = strToIntDef(edit->text(), 0);
    return mm >= 1 && mm <= TFPapel::kMaxPaperSizeMm;
}

} // namespace

TFPapel::TFPapel(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFPapel>()) {
    ui->setupUi(this);
    showCloseBoxOnly(this);
    setWindowTitle(langText(128));
    ui->Label5->setText(langText(129));
    ui->GroupBox1->setTitle(langText(130));
    ui->Label1->setText(langText(131));
    ui->Label2->setText(langText(132));
    ui->Label3->setText(langText(133));
    ui->Label4->setText(langText(133));
    ui->Button1->setText(langText(125));
    ui->Button2->setText(langText(56));
    // The sentence takes two lines where one is too short for it.
    fixDialogToWidth(this, 451);
    // Enter is OK, Esc is Cancel.
    ui->Button1->setDefault(true);
    connect(ui->Button1, &QPushButton::clicked, this, &TFPapel::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TFPapel::~TFPapel() = default;

bool TFPapel::paperSize(int& widthMm, int& heightMm) const {
    const bool width = validSize(ui->Edit1, widthMm);
    const bool height = validSize(ui->Edit2, heightMm);
    return width && height;
}

void TFPapel::accept() {
    int width = 0;
    int height = 0;
    if (!paperSize(width, height)) {
        QLineEdit* wrong = validSize(ui->Edit1, width) ? ui->Edit2 : ui->Edit1;
        showMessageDialog(this, langText(89), langText(128));
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    QDialog::accept();
}
