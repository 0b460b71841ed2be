#pragma once

#include "sheet/labelhost.h"

#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class MyLabel;
class QLineEdit;
class QTimer;

namespace Ui {
class TFZembrolat;
}

// The screen's width in pixels and in millimetres: the scale at which the sheet is shown at its
// real size.
struct ScalePair {
    int32_t pixels = 0;
    int32_t millimetres = 0;
};

// What one of the window's file dialogs is opened with. The filter is in the
// "description|patterns|description|patterns" form of the text tables.
struct FileDialogSettings {
    QString title;
    QString filter;
    QString defaultSuffix;
};

// The main window: the sheet at real size with its rulers, the printer, image and label pages on
// the left, and the document it shows.
class TFZembrolat : public QMainWindow, public LabelHost {
    Q_OBJECT

public:
    explicit TFZembrolat(QWidget* parent = nullptr);
    ~TFZembrolat() override;

    // The controls of the form; other parts of the editor reach them through this.
    std::unique_ptr<Ui::TFZembrolat> ui;

    // Sheet pixels <-> millimetres. One millimetre is the same number of pixels on both axes, so
    // the vertical conversions use the horizontal screen numbers too. A scale with a zero in it
    // (before the first reading, or a screen that reports nothing) converts everything to 0.
    double pxToMmX(int32_t px) const;
    double pxToMmY(int32_t px) const;
    int mmToPxX(double mm) const override;
    int mmToPxY(double mm) const override;
    // Takes the screen's width in pixels and millimetres into scaleX and scaleY.
    void readScreenScale();

    // Puts every text of the window in the current interface language.
    void applyLanguage();
    // Captions and visible controls of the property panel for a label kind: image and QR labels
    // (2, 3) have a height and width in whole millimetres and no font, colour, alignment or
    // slant; the text kinds have prefix and suffix and all of those.
    void setPropertyCaptionsForType(int kind);
    // The project file's name without folder and extension (the untitled name for a new document).
    QString getDocumentTitle() const;

    // What labels ask of the window.
    QWidget* sheetPanel() override;
    void placeResizeHandles(int left, int top, int width, int height) override;
    void hideResizeHandles() override;
    void labelClick(MyLabel* label) override;
    void labelMouseDown(MyLabel* label, QMouseEvent* event) override;
    void labelMouseUp(MyLabel* label, QMouseEvent* event) override;
    void labelMouseMove(MyLabel* label, QMouseEvent* event) override;
    void labelContextPopup(MyLabel* label, QContextMenuEvent* event) override;
    void labelDoubleClick(MyLabel* label) override;

    // Document.
    ScalePair scaleX;
    ScalePair scaleY;
    QString printerName;
    QString paperName;
    QString formName;
    int16_t dmOrientation = 0;
    int32_t dmPaperSize = 0;
    double papermmx = 0.0;
    double papermmy = 0.0;
    // The background image's source picture; null when the document has none at all.
    std::unique_ptr<QImage> backgroundBitmap;
    bool backgroundLoaded = false;
    // Every label of the document in creation order; the window owns and deletes them.
    std::vector<MyLabel*> label_vector;
    // One of label_vector or null; never owns.
    MyLabel* selectedLabel = nullptr;
    // The label clipboard: a hidden copy, owned, never in label_vector.
    MyLabel* clipboardLabel = nullptr;
    uint64_t n_pliegos = 0;
    QString projectPath;
    QString imagePath;
    // Background margins in hundredths of a millimetre.
    QMargins borde;
    int32_t ajustePredeterminado = 0;

    // Window state.
    QImage horzRulerBitmap;
    QImage vertRulerBitmap;
    QTimer* TimerReglas = nullptr;
    QTimer* TimerQR = nullptr;
    QTimer* deferredActionTimer = nullptr;
    QString pendingProjectPath;
    QString pendingImagePath;
    QPointer<QLineEdit> pendingEdit;
    QPointer<QWidget> focusedControl;
    bool placingLabel = false;
    QPoint grabOffset;
    QPoint dragPosition;

    FileDialogSettings OpenDialog1;
    FileDialogSettings SaveDialog1;
    FileDialogSettings OpenPictureDialog1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupControls();
    // The scrolled area follows the sheet's size and place.
    void fitSheetArea();
    // The progress panel floats in the middle of the sheet view.
    void placeProgressPanel();
};

// A caption with accelerator marks as a plain label shows it: "&&" is one "&", a lone "&" goes.
QString labelCaption(const QString& caption);

// The one main window, set while it exists.
extern TFZembrolat* FZembrolat;
