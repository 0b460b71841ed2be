#pragma once

#include "sheet/labelhost.h"

#include <QString>
#include <QWidget>
#include <memory>

// A sheet panel and the few things labels ask of the window that holds them.
class FakeLabelHost : public LabelHost {
public:
    // pixelsPerMm as a screen of widthPx pixels over widthMm millimetres.
    FakeLabelHost(int widthPx = 1920, int widthMm = 508);
    ~FakeLabelHost() override;

    QWidget* sheetPanel() override { return panel.get(); }
    int mmToPxX(double mm) const override;
    int mmToPxY(double mm) const override { return mmToPxX(mm); }
    void placeResizeHandles(int, int, int, int) override {
        ++handlesPlaced;
        handlesVisible = true;
    }
    void hideResizeHandles() override {
        ++handlesHidden;
        handlesVisible = false;
    }
    void labelClick(MyLabel*) override { ++clicks; }
    void labelMouseDown(MyLabel*, QMouseEvent*) override { ++mouseDowns; }
    void labelMouseUp(MyLabel*, QMouseEvent*) override { ++mouseUps; }
    void labelMouseMove(MyLabel*, QMouseEvent*) override {}
    void labelContextPopup(MyLabel*, QContextMenuEvent*) override { ++popups; }
    void labelDoubleClick(MyLabel*) override { ++doubleClicks; }

    std::unique_ptr<QWidget> panel;
    int widthPx;
    int widthMm;
    int handlesPlaced = 0;
    int handlesHidden = 0;
    bool handlesVisible = false;
    int clicks = 0, mouseDowns = 0, mouseUps = 0, popups = 0, doubleClicks = 0;
};

// Path of a file in tests/data.
QString testDataPath(const QString& name);
