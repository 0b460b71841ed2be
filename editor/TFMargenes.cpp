/*
 * Edits a working copy of the image margins (hundredths of a millimetre) and a fit mode, and
 * copies them to the caller's pointers only when Button1 is pressed. Typed values, the four fit
 * check boxes and the four arrow buttons each change borde and fitMode, then refresh the edit
 * boxes through showMargins and the preview through drawPreview. handlersArmed couples these
 * paths: tickOnly and showMargins lower it while they set boxes themselves, so that their changes
 * do not count as user input and reset the fit mode. drawPreview paints the image into the page
 * panel that layOutPage sized, then recaptions the preview box with the area left for the image.
 */
#include "editor/TFMargenes.h"

#include "editor/TFZembrolat.h"
#include "sheet/dialogfit.h"
#include "sheet/margins.h"
#include "sheet/strings.h"

#include "ui_TFMargenes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

const QString kTimes = QStringLiteral(" \u00D7 ");

// "caption: w × h".
QString sizeCaption(int id, double width, double height) {
    // The caption is the text for id, ": ", the width, " × " and the height, each number formatted
    // by marginsNumberText.
    return langText(id) + QStringLiteral(": ") + marginsNumberText(width) + kTimes +
           marginsNumberText(height);
}

} // namespace

TFMargenes::TFMargenes(TFZembrolat* owner, const QImage& image, QMargins* borde, int32_t* fit)
    : QDialog(owner), ui(std::make_unique<Ui::TFMargenes>()), window(owner), image(image),
      callerBorde(borde), callerFit(fit) {
    ui->setupUi(this);
    showCloseBoxOnly(this);
    // Handlers stay idle until setup ends, so the texts and ticks set below cannot reset fitMode
    // to 0.
    handlersArmed = false;
    // Either pointer may be null; the dialog then starts from zero margins or fit mode 0, and OK
    // skips that write-back.
    if (borde) this->borde = *borde;
    if (fit) fitMode = *fit;

    setWindowTitle(langText(115));
    ui->CheckBox1->setText(langText(116));
    ui->CheckBox2->setText(langText(117));
    ui->CheckBox3->setText(langText(118));
    ui->CheckBox4->setText(langText(119));
    ui->GroupBox1->setTitle(langText(124));
    ui->Label1->setText(langText(120));
    ui->Label2->setText(langText(122));
    ui->Label3->setText(langText(121));
    ui->Label4->setText(langText(123));
    ui->GroupBox2->setTitle(langText(114));
    ui->Button1->setText(langText(125));
    ui->Button2->setText(langText(56));

    const double width = window->papermmx;
    const double height = window->papermmy;
    ui->GroupBox3->setTitle(sizeCaption(112, roundToHundredths(width), roundToHundredths(height)) +
                            QStringLiteral(" mm"));
    // The offset is taken off both sides of each dimension. For example, 210 mm paper with a 4.2
    // mm offset shows a printable width of 201.6 mm.
    const QPointF offset = window->physicalOffsetMm();
    offsetXMm = offset.x();
    offsetYMm = offset.y();
    ui->GroupBox4->setTitle(sizeCaption(113, roundToHundredths(width - 2 * offsetXMm),
                                        roundToHundredths(height - 2 * offsetYMm)) +
                            QStringLiteral(" mm"));

    QPalette white = ui->Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->Panel1->setPalette(white);

    for (QLineEdit* edit : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4}) {
        edit->installEventFilter(this);
        // One handler serves all four boxes; the captured pointer tells it which side changed.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edit1Change(edit); });
    }
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TFMargenes::CheckBox1Click);
    connect(ui->CheckBox2, &QCheckBox::toggled, this, &TFMargenes::CheckBox2Click);
    connect(ui->CheckBox3, &QCheckBox::toggled, this, &TFMargenes::CheckBox3Click);
    connect(ui->CheckBox4, &QCheckBox::toggled, this, &TFMargenes::CheckBox4Click);
    connect(ui->BitBtn1, &QToolButton::clicked, this, &TFMargenes::BitBtn1Click);
    connect(ui->BitBtn2, &QToolButton::clicked, this, &TFMargenes::BitBtn2Click);
    connect(ui->BitBtn3, &QToolButton::clicked, this, &TFMargenes::BitBtn3Click);
    connect(ui->BitBtn4, &QToolButton::clicked, this, &TFMargenes::BitBtn4Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFMargenes::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);

    // The preview's box is 234 pixels wide unless its caption needs more (Spanish does).
    const int captionWidth = QFontMetrics(ui->GroupBox2->font())
                                 .horizontalAdvance(langText(114) + QStringLiteral(": -0000.0") +
                                                    kTimes + QStringLiteral("0000.0 mm ")) +
                             2 * ui->GroupBox2->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // The size is fixed before layOutPage, which centres the page within this box's size.
    ui->GroupBox2->setFixedSize(std::max(ui->GroupBox2->minimumWidth(), captionWidth),
                                ui->GroupBox2->minimumHeight());

    showMargins();
    layOutPage();
    QCheckBox* const boxes[] = {nullptr, ui->CheckBox1, ui->CheckBox2, ui->CheckBox3,
                                ui->CheckBox4};
    // Slot 0 is null, so fit mode 0 or any value outside 1 to 4 leaves every box unticked.
    tickOnly(fitMode >= 1 && fitMode <= 4 ? boxes[fitMode] : nullptr);
    handlersArmed = true;
    drawPreview();
}

TFMargenes::~TFMargenes() = default;

bool TFMargenes::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys that type nothing (arrows, Delete, Enter, Esc) and the box's own commands (Ctrl+C,
    // Ctrl+V...) stay the box's.
    if (!edit || text.isEmpty() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
        (text.size() == 1 && !text.at(0).isPrint()))
        return QDialog::eventFilter(watched, event);
    // Returning true swallows the key, so a refused character never reaches the box.
    return !Edit1KeyPress(edit, text);
}

bool TFMargenes::Edit1KeyPress(QLineEdit* edit, const QString& key) {
    if (key == QLatin1String("\b") || key == QLatin1String("\r")) return true;
    bool accepted = false;
    // A minus sign is allowed only in an empty box or one whose whole text already parses. The
    // cursor position is not checked.
    if (key == QLatin1String("-"))
        accepted = edit->text().isEmpty() || marginsNumber(edit->text()).has_value();
    else
        accepted = marginsNumber(QStringLiteral("100") + key).has_value();
    if (!accepted) QApplication::beep();
    return accepted;
}

void TFMargenes::Edit1Change(QLineEdit* edit) {
    // Any typed change drops the fit mode, even one that does not parse.
    if (!handlersArmed) return;
    tickOnly(nullptr);
    fitMode = 0;
    const std::optional<double> mm = marginsNumber(edit->text());
    // Text that does not parse leaves the margin and the preview as they were.
    if (!mm) return;
    const int32_t margin = marginFromMm(*mm);
    if (edit == ui->Edit1)
        borde.setLeft(margin);
    else if (edit == ui->Edit2)
        borde.setRight(margin);
    else if (edit == ui->Edit3)
        borde.setTop(margin);
    else if (edit == ui->Edit4)
        borde.setBottom(margin);
    drawPreview();
}

void TFMargenes::CheckBox1Click() {
    // toggled also fires when a box is unticked; only ticking acts.
    if (!handlersArmed || !ui->CheckBox1->isChecked()) return;
    tickOnly(ui->CheckBox1);
    fitMode = 1;
    borde = QMargins(0, 0, 0, 0);
    showMargins();
    drawPreview();
}

void TFMargenes::CheckBox2Click() {
    if (!handlersArmed || !ui->CheckBox2->isChecked()) return;
    fitHeight(2);
}

void TFMargenes::CheckBox3Click() {
    if (!handlersArmed || !ui->CheckBox3->isChecked()) return;
    tickOnly(ui->CheckBox3);
    fitMode = 3;
    // The sides take the horizontal offset and the ends take the vertical one, so the image fills
    // the printable area.
    const int32_t side = marginFromMm(offsetXMm);
    const int32_t end = marginFromMm(offsetYMm);
    borde = QMargins(side, end, side, end);
    showMargins();
    drawPreview();
}

void TFMargenes::CheckBox4Click() {
    if (!handlersArmed || !ui->CheckBox4->isChecked()) return;
    fitHeight(4);
}

void TFMargenes::fitHeight(int32_t mode) {
    tickOnly(mode == 2 ? ui->CheckBox2 : ui->CheckBox4);
    fitMode = mode;
    borde = QMargins(0, 0, 0, 0);
    double ends = 0.0;
    // Mode 2 keeps zero margins. Mode 4 takes the printer offsets on the left, top and bottom.
    if (mode == 4) {
        borde.setLeft(marginFromMm(offsetXMm));
        borde.setTop(marginFromMm(offsetYMm));
        borde.setBottom(marginFromMm(offsetYMm));
        ends = offsetYMm;
    }
    // The right margin comes from heightFitRightMargin, given the image and paper sizes, the
    // offset at each end and the left margin.
    borde.setRight(heightFitRightMargin(image.size(), window->papermmx, window->papermmy, ends,
                                        borde.left(), window->scaleX));
    showMargins();
    drawPreview();
}

void TFMargenes::BitBtn1Click() {
    shiftImage(-1, 0);
}

void TFMargenes::BitBtn2Click() {
    shiftImage(1, 0);
}

void TFMargenes::BitBtn3Click() {
    shiftImage(0, -1);
}

void TFMargenes::BitBtn4Click() {
    shiftImage(0, 1);
}

void TFMargenes::shiftImage(int dx, int dy) {
    fitMode = 0;
    tickOnly(nullptr);
    // The image keeps its size: what one side gains, the other loses.
    borde.setLeft(borde.left() + 100 * dx);
    borde.setRight(borde.right() - 100 * dx);
    borde.setTop(borde.top() + 100 * dy);
    borde.setBottom(borde.bottom() - 100 * dy);
    showMargins();
    drawPreview();
}

void TFMargenes::Button1Click() {
    // Only this handler writes back; Button2 rejects and leaves the caller's values untouched.
    if (callerBorde) *callerBorde = borde;
    if (callerFit) *callerFit = fitMode;
    accept();
}

void TFMargenes::tickOnly(QCheckBox* box) {
    // The previous state is restored rather than set to true, so a call during setup leaves the
    // handlers idle.
    const bool armed = std::exchange(handlersArmed, false);
    for (QCheckBox* each : {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4})
        each->setChecked(each == box);
    handlersArmed = armed;
}

void TFMargenes::showMargins() {
    const bool armed = std::exchange(handlersArmed, false);
    // Stored hundredths become millimetres, so 1250 shows as 12.5.
    ui->Edit1->setText(marginsNumberText(borde.left() / 100.0));
    ui->Edit2->setText(marginsNumberText(borde.right() / 100.0));
    ui->Edit3->setText(marginsNumberText(borde.top() / 100.0));
    ui->Edit4->setText(marginsNumberText(borde.bottom() / 100.0));
    handlersArmed = armed;
}

void TFMargenes::layOutPage() {
    const QSize box = ui->GroupBox2->size();
    const QSize page = marginsPreviewPage(box, window->papermmx, window->papermmy);
    // The page is centred in the box. A 150-pixel-wide page in a 234-pixel box sits at x = 42.
    ui->Panel1->setGeometry((box.width() - page.width()) / 2, (box.height() - page.height()) / 2,
                            page.width(), page.height());
    ui->Image1->setGeometry(0, 0, page.width(), page.height());
    drawPreview();
}

void TFMargenes::drawPreview() {
    // Without an image, neither the preview nor the area caption is updated.
    if (image.isNull()) return;
    const QSize page = ui->Panel1->size();
    // The preview is at least 1×1, so a panel that has not been sized still gives a valid image.
    QImage preview(page.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    preview.fill(Qt::white);
    const MarginsPreview place = marginsPreviewPlacement(image.size(), page, window->papermmx,
                                                         window->papermmy, borde, window->scaleX);
    if (!place.target.isEmpty()) {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the image's first sourceRows rows are drawn, scaled into the target rectangle.
        painter.drawImage(place.target, image, QRect(0, 0, image.width(), place.sourceRows));
    }
    ui->Image1->setPixmap(QPixmap::fromImage(preview));
    ui->Bevel1->setGeometry(place.target);
    // The frame outlines the image's target and hides when the target is empty.
    ui->Bevel1->setVisible(!place.target.isEmpty());
    showImageAreaSize();
}

void TFMargenes::showImageAreaSize() {
    if (image.isNull()) return;
    // The area is the paper size less both margins. For example, 210 mm with 1000 on each side
    // gives 190.0, rounded to tenths.
    const double width =
        roundToHundredths(window->papermmx) - (borde.left() + borde.right()) / 100.0;
    const double height =
        roundToHundredths(window->papermmy) - (borde.top() + borde.bottom()) / 100.0;
    ui->GroupBox2->setTitle(sizeCaption(114, roundToTenths(width), roundToTenths(height)) +
                            QStringLiteral(" mm "));
}
