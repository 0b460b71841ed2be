// Editing on the sheet must keep up with the mouse: one step of a label drag and of a handle drag
// on a large QR label (the mouse handlers only move things), and the one redraw of the QR symbol
// at the new size that the handle drag leaves to the message loop.

#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "editor/resizehandles.h"
#include "sheet/mylabel.h"

#include "ui_TFZembrolat.h"

#include <QMouseEvent>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kSteps = 2000;

// Microseconds per step of kSteps mouse moves over control, from start by one pixel right and
// down each, then back: the label follows every step.
template <typename Handler>
double microsecondsPerStep(QWidget* control, QPoint start, Handler&& move) {
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) {
        const int d = i % 200 < 100 ? i % 100 : 100 - i % 100;
        const QPoint at = start + QPoint(d, d);
        QMouseEvent event(QEvent::MouseMove, QPointF(control->mapFromGlobal(at)), QPointF(at),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        move(&event);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - begin).count() / kSteps;
}

void pressAt(QWidget* control, QPoint at) {
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(control->mapFromGlobal(at)), QPointF(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &event);
}

} // namespace

int main(int argc, char** argv) {
    ZembrolatApplication app(argc, argv);
    TFZembrolat window;
    window.show();

    // A QR label of 600 x 600 pixels with a long text, selected.
    window.pendingLabelType = ltVariableQR;
    window.createLabelAtCursor(window.ui->Panel2->mapToGlobal(QPoint(50, 50)));
    MyLabel* qr = window.selectedLabel;
    qr->resize(600, 600);
    qr->vData = {QString(300, QLatin1Char('Q'))};
    qr->imagenEnBlanco = false;
    window.loadQrLabels({qr});
    pressAt(qr, qr->mapToGlobal(QPoint(5, 5)));
    const double labelStep = microsecondsPerStep(
        qr, qr->mapToGlobal(QPoint(5, 5)), [&](QMouseEvent* e) { window.LabelMouseMove(qr, e); });
    window.LabelMouseUp(qr, nullptr);

    QWidget* corner = window.resizeHandles->pictures()[6];
    const QPoint grab = corner->mapToGlobal(QPoint(3, 3));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    window.PiruloMouseDown(corner, &press);
    const double handleStep = microsecondsPerStep(
        corner, grab, [&](QMouseEvent* e) { window.PiruloMouseMove(corner, e); });

    // The redraw the timer does once per period, at 600 and at 2000 pixels.
    double redraw600 = 0, redraw2000 = 0;
    for (const int side : {600, 2000}) {
        qr->resize(side, side);
        const auto begin = std::chrono::steady_clock::now();
        constexpr int kRedraws = 20;
        for (int i = 0; i < kRedraws; ++i)
            window.TimerQRTimer();
        const auto end = std::chrono::steady_clock::now();
        (side == 600 ? redraw600 : redraw2000) =
            std::chrono::duration<double, std::milli>(end - begin).count() / kRedraws;
    }

    std::printf("label_drag_step: %.1f us\n", labelStep);
    std::printf("handle_drag_step_qr600: %.1f us\n", handleStep);
    std::printf("qr_redraw_600px: %.2f ms\n", redraw600);
    std::printf("qr_redraw_2000px: %.2f ms\n", redraw2000);
    return 0;
}
