#include "editor/TFZembrolat.h"

#include "platform/screen.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const QRgb kTick = qRgb(192, 192, 192);

// The screen the tests show the sheet on: 1920 pixels over 527 mm.
constexpr int kScreenPx = 1920;
constexpr int kScreenMm = 527;

// Millimetres on that screen, to the nearest whole pixel.
int screenPx(double mm) {
    return int(std::floor(mm * kScreenPx / kScreenMm + 0.5));
}

// Where a ruler's ticks are: for each pixel along it that holds a tick, how far from the outer
// edge the tick starts; each tick must run on to the inner edge.
struct Tick {
    int at;
    int start;
};

std::vector<Tick> ticks(const QPixmap& ruler, Qt::Orientation orientation) {
    const QImage image = ruler.toImage().convertToFormat(QImage::Format_RGB32);
    const bool horizontal = orientation == Qt::Horizontal;
    const int length = horizontal ? image.width() : image.height();
    const int depth = horizontal ? image.height() : image.width();
    const auto pixel = [&](int along, int across) {
        return horizontal ? image.pixel(along, across) : image.pixel(across, along);
    };
    std::vector<Tick> found;
    for (int along = 0; along < length; ++along) {
        int start = -1;
        for (int across = 0; across < depth; ++across) {
            if (pixel(along, across) == kTick) {
                start = across;
                break;
            }
        }
        if (start < 0) continue;
        for (int across = start; across < depth; ++across)
            EXPECT_EQ(pixel(along, across), kTick)
                << "tick at " << along << " broken at " << across;
        found.push_back({along, start});
    }
    return found;
}

class Rulers : public ::testing::Test {
protected:
    Rulers() {
        setScreenGeometryOverride([] { return ScreenGeometry{kScreenPx, kScreenMm}; });
        cancelPrinting = false;
    }
    ~Rulers() override {
        setScreenGeometryOverride({});
        cancelPrinting = false;
        uiSpanish = savedLanguage;
    }

    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    const bool savedLanguage = uiSpanish;
};

// 1920 pixels over 527 mm: 210 mm are 765 pixels and 297 mm 1082. The horizontal ruler is one
// pixel longer than the sheet, which gives it one more whole millimetre than the vertical one.
// Millimetre i has its tick on the pixel nearest to i millimetres of the screen.
TEST_F(Rulers, OneTickForEveryWholeMillimetreTheRulerCovers) {
    struct Case {
        double widthMm, heightMm;
        QSize sheet;
        int horizontal, vertical;
    };
    const Case cases[] = {
        {210.0, 297.0, QSize(765, 1082), 210, 296},
        {297.0, 210.0, QSize(1082, 765), 297, 209},
    };
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthMm << " x " << c.heightMm << " mm");
        ASSERT_EQ(QSize(screenPx(c.widthMm), screenPx(c.heightMm)), c.sheet);
        ui.Panel2->resize(c.sheet);
        window.drawRulers();

        EXPECT_EQ(ui.ReglaHor->geometry(), QRect(ui.Panel2->x(), 0, ui.Panel2->width() + 1, 15));
        EXPECT_EQ(ui.ReglaVert->geometry(), QRect(0, ui.Panel2->y(), 15, ui.Panel2->height()));
        EXPECT_EQ(window.horzRulerBitmap.size(), ui.ReglaHor->size());
        EXPECT_EQ(window.vertRulerBitmap.size(), ui.ReglaVert->size());

        const std::vector<Tick> across = ticks(window.horzRulerBitmap, Qt::Horizontal);
        const std::vector<Tick> down = ticks(window.vertRulerBitmap, Qt::Vertical);
        ASSERT_EQ(int(across.size()), c.horizontal);
        ASSERT_EQ(int(down.size()), c.vertical);
        for (int mm = 0; mm < c.horizontal; ++mm) {
            EXPECT_EQ(across[mm].at, screenPx(mm)) << mm;
            EXPECT_EQ(across[mm].start, mm % 10 == 0 ? 3 : mm % 5 == 0 ? 8 : 12) << mm;
        }
        for (int mm = 0; mm < c.vertical; ++mm) {
            EXPECT_EQ(down[mm].at, screenPx(mm)) << mm;
            EXPECT_EQ(down[mm].start, mm % 10 == 0 ? 3 : mm % 5 == 0 ? 8 : 12) << mm;
        }
    }

    // A sheet narrower than a millimetre: the ruler is sized, without ticks.
    ui.Panel2->resize(2, 2);
    window.drawRulers();
    EXPECT_EQ(window.horzRulerBitmap.size(), QSize(3, 15));
    EXPECT_TRUE(ticks(window.horzRulerBitmap, Qt::Horizontal).empty());
    EXPECT_TRUE(ticks(window.vertRulerBitmap, Qt::Vertical).empty());
}

TEST_F(Rulers, TheRulersShowTheirPicturesWhenPainted) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.show();
    ui.Panel2->resize(screenPx(210.0), screenPx(297.0));
    window.drawRulers();
    const auto rgb = [](const QPixmap& pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(rgb(ui.ReglaHor->grab()), rgb(window.horzRulerBitmap));
    EXPECT_EQ(rgb(ui.ReglaVert->grab()), rgb(window.vertRulerBitmap));
}

TEST_F(Rulers, AStopRequestSwitchesTheRulerTimerOff) {
    TFZembrolat window;
    ASSERT_TRUE(window.TimerReglas->isActive());
    window.TimerReglasTimer();
    EXPECT_TRUE(window.TimerReglas->isActive());
    cancelPrinting = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.TimerReglas->isActive(); }, 2000));
    EXPECT_FALSE(window.TimerReglas->isActive());
}

// A wheel turned over a control; true when the control took it.
bool turnWheel(QWidget* under, QPoint angle) {
    const QPointF at(5, 5);
    QWheelEvent event(at, under->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(under, &event);
    return event.isAccepted();
}

TEST_F(Rulers, TheWheelScrollsTheSheetByNotchesAndTheRulerStaysOnTop) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.resize(1000, 700);
    window.show();
    ui.Image1->setGeometry(0, 0, 300, 300);
    ui.Image1->show();
    QScrollBar* bar = ui.ScrollBox1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int lines = QApplication::wheelScrollLines();
    ASSERT_GT(lines, 0);
    const int step = lines * bar->singleStep();

    // The background picture and the sheet leave the wheel to the view around them, where a
    // touchpad's small turns add up to one notch.
    QWidget* view = ui.ScrollBox1->viewport();
    EXPECT_FALSE(turnWheel(ui.Image1, QPoint(0, -120)));
    EXPECT_FALSE(turnWheel(ui.Panel2, QPoint(0, -120)));
    EXPECT_TRUE(turnWheel(view, QPoint(0, -40)));
    EXPECT_TRUE(turnWheel(view, QPoint(0, -40)));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(turnWheel(view, QPoint(0, -40)));
    EXPECT_EQ(bar->value(), step);
    // A notch of a mouse wheel scrolls at once, however large.
    turnWheel(view, QPoint(0, -360));
    EXPECT_EQ(bar->value(), 2 * step);
    // Back up: a turn the other way starts a notch of its own.
    turnWheel(view, QPoint(0, -60));
    turnWheel(view, QPoint(0, 120));
    EXPECT_EQ(bar->value(), step);
    EXPECT_EQ(ui.ReglaHor->y(), step);

    // However the sheet is scrolled, the horizontal ruler is at the top of the view.
    bar->setValue(3 * step);
    EXPECT_EQ(ui.ReglaHor->y(), 3 * step);
    EXPECT_EQ(ui.ReglaHor->x(), ui.Panel2->x());

    // A sideways turn is the view's own; the property panel takes no wheel for the sheet.
    const int before = bar->value();
    turnWheel(view, QPoint(-120, 0));
    EXPECT_EQ(bar->value(), before);
    turnWheel(ui.Panel1, QPoint(0, -120));
    EXPECT_EQ(bar->value(), before);
}

} // namespace
