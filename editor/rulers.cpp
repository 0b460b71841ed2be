// The millimetre rulers above and left of the sheet, and the wheel over the sheet area.

#include "editor/TFZembrolat.h"

#include "sheet/printstate.h"

#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int kRulerThickness = 15;
// One notch of a mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kWheelNotch = 120;
const QColor kRulerBackground(245, 245, 245);
const QColor kTickColour(192, 192, 192);

// How far from the ruler's outer edge the tick of millimetre mm starts.
int tickStart(int mm) {
    if (mm % 10 == 0) return 3;
    if (mm % 5 == 0) return 8;
    return 12;
}

// A ruler's picture of size, with a tick at mmToPx(i) for every whole millimetre i the length
// along it covers; ticks run from their start to the inner edge (the one next to the sheet).
template <typename PxToMm, typename MmToPx>
QPixmap rulerPicture(QSize size, Qt::Orientation orientation, PxToMm pxToMm, MmToPx mmToPx) {
    QPixmap picture(size.expandedTo(QSize(1, 1)));
    picture.fill(kRulerBackground);
    const bool horizontal = orientation == Qt::Horizontal;
    const int length = horizontal ? size.width() : size.height();
    const int depth = horizontal ? size.height() : size.width();
    const int count = int(pxToMm(length));
    if (count <= 0 || depth <= 0) return picture;
    QPainter painter(&picture);
    painter.setPen(kTickColour);
    for (int mm = 0; mm < count; ++mm) {
        const int at = mmToPx(mm);
        if (horizontal)
            painter.drawLine(at, tickStart(mm), at, depth - 1);
        else
            painter.drawLine(tickStart(mm), at, depth - 1, at);
    }
    return picture;
}

// Paints the rulers' pictures, and takes the wheel over the sheet area.
class RulerFilter : public QObject {
public:
    explicit RulerFilter(TFZembrolat* window) : QObject(window), window(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Only these two reach the window: the controls outlive its form while it is destroyed.
        if ((type != QEvent::Paint && type != QEvent::Wheel) || !window->ui) return false;
        const Ui::TFZembrolat& ui = *window->ui;
        if (type == QEvent::Paint) {
            const QPixmap* picture = watched == ui.ReglaHor    ? &window->horzRulerBitmap
                                     : watched == ui.ReglaVert ? &window->vertRulerBitmap
                                                               : nullptr;
            if (!picture) return false;
            QPainter(static_cast<QWidget*>(watched)).drawPixmap(0, 0, *picture);
            return true;
        }
        if (watched == ui.ScrollBox1->viewport())
            return window->FormMouseWheel(static_cast<QWheelEvent*>(event));
        return false;
    }

private:
    TFZembrolat* window;
};

} // namespace

void TFZembrolat::setupRulers() {
    auto* filter = new RulerFilter(this);
    ui->ReglaHor->installEventFilter(filter);
    ui->ReglaVert->installEventFilter(filter);
    // Labels and the background picture leave the wheel to the view around them.
    ui->ScrollBox1->viewport()->installEventFilter(filter);
    // The horizontal ruler may be brought over the top of the sheet.
    ui->ReglaHor->raise();
    ui->ReglaVert->raise();
    connect(TimerReglas, &QTimer::timeout, this, &TFZembrolat::TimerReglasTimer);
    // The horizontal ruler stays at the top of the view however the sheet is scrolled: left
    // behind in the middle of the sheet it would hide a strip of it from the mouse.
    connect(ui->ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, ui->ReglaHor,
            [this](int top) { ui->ReglaHor->move(ui->ReglaHor->x(), top); });
}

void TFZembrolat::drawRulers() {
    drawHorizontalRuler();
    drawVerticalRuler();
}

void TFZembrolat::drawHorizontalRuler() {
    // At the top of the visible part of the sheet area; one pixel longer than the sheet.
    const QRect sheet = ui->Panel2->geometry();
    ui->ReglaHor->setGeometry(sheet.x(), ui->ScrollBox1->verticalScrollBar()->value(),
                              sheet.width() + 1, kRulerThickness);
    horzRulerBitmap = rulerPicture(
        ui->ReglaHor->size(), Qt::Horizontal, [this](int px) { return pxToMmX(px); },
        [this](int mm) { return mmToPxX(mm); });
    ui->ReglaHor->update();
}

void TFZembrolat::drawVerticalRuler() {
    const QRect sheet = ui->Panel2->geometry();
    ui->ReglaVert->setGeometry(0, sheet.y(), kRulerThickness, sheet.height());
    vertRulerBitmap = rulerPicture(
        ui->ReglaVert->size(), Qt::Vertical, [this](int px) { return pxToMmY(px); },
        [this](int mm) { return mmToPxY(mm); });
    ui->ReglaVert->update();
}

void TFZembrolat::TimerReglasTimer() {
    // A stop request keeps the rulers as they are until a long operation switches the timer on.
    if (cancelPrinting) {
        TimerReglas->stop();
        return;
    }
    ui->ReglaHor->update();
    ui->ReglaVert->update();
}

bool TFZembrolat::FormMouseWheel(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return false;
    // Turns in the other direction start a notch of their own.
    if ((wheelRemainder > 0) != (delta > 0)) wheelRemainder = 0;
    wheelRemainder += delta;
    if (std::abs(wheelRemainder) >= kWheelNotch) {
        const bool up = wheelRemainder > 0;
        wheelRemainder %= kWheelNotch;
        QScrollBar* bar = ui->ScrollBox1->verticalScrollBar();
        for (int line = 0; line < QApplication::wheelScrollLines(); ++line)
            bar->triggerAction(up ? QAbstractSlider::SliderSingleStepSub
                                  : QAbstractSlider::SliderSingleStepAdd);
        ui->ReglaVert->update();
    }
    event->accept();
    return true;
}
