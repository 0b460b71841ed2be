#pragma once

#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class TFZembrolat;

namespace Ui {
class TFMargenes;
}

// The margins dialog: places the background image on the sheet. The four margins can be typed
// in millimetres, nudged one millimetre at a time with the arrows, or computed by one of four fit
// modes (1 page width, 2 page height, 3 printable width, 4 printable height; 0 none). A preview
// shows the page to scale with the image in its margins. The dialog works on its own copies; OK
// writes them back.
class TFMargenes : public QDialog {
    Q_OBJECT

public:
    // borde and fit are where OK writes the margins (left, top, right, bottom, in hundredths of a
    // millimetre) and the fit mode. Throws Exception when the window has no printer to take the
    // printable area from.
    TFMargenes(TFZembrolat* owner, const QImage& image, QMargins* borde, int32_t* fit);
    ~TFMargenes() override;

    std::unique_ptr<Ui::TFMargenes> ui;

    // The working margins and fit mode.
    QMargins borde;
    int32_t fitMode = 0;
    // The printer's unprintable left and top edges in millimetres.
    double offsetXMm = 0.0;
    double offsetYMm = 0.0;

    // Handlers. A key typed into a margin box: false when it is refused (with a beep).
    bool Edit1KeyPress(QLineEdit* edit, const QString& key);
    void Edit1Change(QLineEdit* edit);
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void Button1Click();

    // The page's preview: sized and centred in its group box, then drawn.
    void layOutPage();
    void drawPreview();
    void showImageAreaSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ticks box alone (none for nullptr) without the boxes' handlers acting.
    void tickOnly(QCheckBox* box);
    // The four boxes show the working margins; the boxes' handlers stay idle meanwhile.
    void showMargins();
    void fitHeight(int32_t mode);
    // Moves the image one millimetre (dx, dy: -1, 0 or 1) by moving margin between opposite sides.
    void shiftImage(int dx, int dy);

    TFZembrolat* window;
    QImage image;
    QMargins* callerBorde;
    int32_t* callerFit;
    // False while the dialog changes its own boxes: the handlers then ignore the change.
    bool handlersArmed = false;
};
