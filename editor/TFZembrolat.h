#pragma once

#include "platform/printers.h"
#include "sheet/labelhost.h"
#include "sheet/prompt.h"

#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyLabel;
class QLineEdit;
class QMimeData;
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

// What a file dropped on the window is taken for, by its extension.
enum class DropTarget { None, Project, Background };
// The lower-cased extension of a file name, dot included: the text from the last dot of the
// name's last part; empty when that part has no dot.
QString droppedFileExtension(const QString& path);
// ".zbl" is a project; the eleven background extensions are a background; anything else nothing.
DropTarget dropTargetForFile(const QString& path);
// The one local file of a drop: an empty text unless the drop holds exactly one URL and that is
// a local file.
QString singleDroppedFile(const QMimeData& data);

// The main window: the sheet at real size with its rulers, the printer, image and label pages on
// the left, and the document it shows.
class TFZembrolat : public QMainWindow, public LabelHost {
    Q_OBJECT

public:
    // arguments: the command line after the program's name. Exactly one argument names a
    // project, which is opened once the message loop runs.
    explicit TFZembrolat(const QStringList& arguments = {}, QWidget* parent = nullptr);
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
    // The project file's name without folder and extension (the untitled name for a new document);
    // also the print job's title.
    QString getDocumentTitle() const;
    // The window title: the program's title, " - " and getDocumentTitle().
    void showDocumentTitle();

    // Starts a new untitled document on the default printer's paper. Leaves the labels, the
    // label clipboard and the background bitmap alone: callers close the document first.
    void resetDocument();
    // Asks to save unsaved changes, then destroys the labels, the clipboard label and the
    // background and resets the document. False, changing nothing, when the user cancels.
    bool closeProject();
    // The document is modified while the Save command is enabled.
    bool isModified() const;
    // No file yet: the path is empty or the untitled text of either language.
    bool isUntitled() const;
    // The printer-missing mark: the printer caption in red; Print refuses to start while it shows.
    void setPrinterMissing(bool missing);
    bool isPrinterMissing() const;

    // Project files.
    // Opens a project (empty path: asks for one), closing the current document first.
    void openProject(const QString& path);
    // Writes the document to its file (Save As for an untitled one); 6.
    int saveProject();
    // Asks for a file and writes the document there: 2 when the dialog is cancelled, else 6.
    int saveProjectAs();
    // The save question before a modified document goes: 7 not modified or No, 2 Cancel (or the
    // save did not happen), 6 saved.
    int askSaveChanges();

    // The printer and its paper.
    Printer printer;
    // Selects the system's default printer into printer. False when the system has none; throws
    // Exception when there is one that cannot be selected.
    bool selectDefaultPrinter();
    // Reads the printer's paper into the document and sizes the sheet for it.
    void readPrinterPaper();

    // Redraws both rulers after the sheet changed size.
    void drawRulers();
    // Commits the pending property edit (sender) to the selected label.
    void ActualizaLabel(QObject* sender);
    // The deferred load of a dropped background file (pendingImagePath).
    void loadPendingBackground();

    // Work that must run after the current event: a 10 ms one-shot timer runs handler from the
    // message loop. Arming again before it fires replaces the earlier handler.
    void armDeferredAction(std::function<void()> handler);
    // The deferred action that opens pendingProjectPath.
    void openPendingProject();
    // A drop on any control of the window: exactly one local file with a project or background
    // extension arms its deferred action. True when the drop was taken.
    bool ApplicationEvents1Message(const QMimeData& data);

    // Menu commands.
    // The File, Edit and Help menus (and every one of their commands, shortcuts included) first
    // commit the pending edit and take the sheet count as typed.
    void Archivo1Click();
    void Nuevo1Click();
    void Abrir1Click();
    void Cerrar1Click();
    void Guardar1Click();
    void Guardarcomo1Click();
    void Salir1Click();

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
    std::function<void()> deferredAction;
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
    // FormShow: from now on files dropped on the window are taken.
    void showEvent(QShowEvent* event) override;
    // The close query (the save question) and, when the window really closes, FormClose.
    void closeEvent(QCloseEvent* event) override;

private:
    void setupControls();
    void setupCommands();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void runDeferredAction();
    // Tries the close again once a print run that was cancelled for it has ended.
    void closeAfterPrintRun();
    // Sees the drops and shortcut overrides of the whole application.
    QObject* applicationFilter = nullptr;
    bool closeWaitsForPrintRun = false;
    // The scrolled area follows the sheet's size and place.
    void fitSheetArea();
    // The progress panel floats in the middle of the sheet view.
    void placeProgressPanel();
};

// A caption with accelerator marks as a plain label shows it: "&&" is one "&", a lone "&" goes.
QString labelCaption(const QString& caption);

// The one main window, set while it exists.
extern TFZembrolat* FZembrolat;
