/*
 * Builds the program's message box and two helpers around it. execMessageDialog runs a TFPuntero
 * modally with the given text and title, while showMessageDialog hands them to the prompter
 * instead. getLastErrorText turns errno into a reason in the interface language.
 */
#include "sheet/TFPuntero.h"

#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFPuntero.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cerrno>

TFPuntero::TFPuntero(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFPuntero>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    ui->Image1->setPixmap(QPixmap::fromImage(presenterPicture()));
    ui->Button1->setText(langText(125));
    ui->Button1->setFocus();
}

TFPuntero::~TFPuntero() = default;

void execMessageDialog(QWidget* owner, const QString& text, const QString& caption) {
    // The box is destroyed when exec has returned and the function ends.
    TFPuntero box(owner);
    box.ui->Label1->setText(text);
    box.setWindowTitle(caption);
    box.exec();
}

void showMessageDialog(QWidget* owner, const QString& text, const QString& caption) {
    prompter().message(owner, text, caption);
}

QImage presenterPicture() {
    QImage picture(150, 130, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);

    // The board he points at, with a few lines of writing.
    painter.drawRect(QRectF(72, 10, 70, 52));
    painter.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
    // Four writing lines are drawn at y 20, 30, 40 and 50. Odd rows stop at x 118 and even rows at
    // 132, so the lines look ragged like text.
    for (int row = 0; row < 4; ++row)
        painter.drawLine(QPointF(80, 20 + row * 10), QPointF(row % 2 ? 118 : 132, 20 + row * 10));
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // The presenter: head, body, legs, one arm down and one raised holding the stick.
    painter.drawEllipse(QPointF(36, 30), 10, 11);
    painter.drawLine(QPointF(36, 41), QPointF(36, 86));
    painter.drawLine(QPointF(36, 86), QPointF(24, 122));
    painter.drawLine(QPointF(36, 86), QPointF(48, 122));
    painter.drawLine(QPointF(36, 52), QPointF(22, 76));
    QPainterPath arm;
    arm.moveTo(36, 52);
    arm.lineTo(50, 60);
    arm.lineTo(58, 48);
    painter.drawPath(arm);
    painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The stick runs from the raised hand at (56, 52) up to (98, 26), past the board's left edge
    // at x 72.
    painter.drawLine(QPointF(56, 52), QPointF(98, 26));
    return picture;
}

QString getLastErrorText() {
    // errno is copied before any other call, which could overwrite it. A value of 0 means no error
    // and gives an empty text.
    const int error = errno;
    if (error == 0) return {};
    return systemErrorLangText(error);
}
