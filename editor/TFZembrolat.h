#pragma once

#include "platform/printers.h"
#include "sheet/imageload.h"
#include "sheet/labelhost.h"
#include "sheet/pagelayout.h"
#include "sheet/prompt.h"

#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MyLabel;
class PrintBitmap;
class QLabel;
class QLineEdit;
class QMimeData;
class QTimer;
class SheetCursor;

namespace Ui {
class TFZembrolat;
}

// What a file dropped on the window is taken for, by its extension.
enum class DropTarget { None, Project, Background };
// ".zbl" is a project; the eleven background extensions are a background; anything else nothing.
DropTarget dropTargetForFile(const QString& path);
// The one local file of a drop: an empty text unless the drop holds exactly one URL and that is
// a local file.
QString singleDroppedFile(const QMimeData& data);

// The main window: the sheet at real size with its rulers, the printer, image and label pages on
// the left, and the document it shows.
class TFZembrolat : public QMainWindow, public LabelHost, public ImageLoadHost {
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
    // Opens a project (empty path: asks for one): the save question, then loadProject.
    void openProject(const QString& path);
    // Reads the project at path and, only when it could be read, closes the document without
    // asking and shows the project. A file that cannot be read is reported and changes nothing.
    bool loadProject(const QString& path);
    // The first picture of each image label and the first symbol of each QR label; what cannot
    // be loaded is drawn as such, never reported.
    void loadImageLabels(const std::vector<MyLabel*>& labels);
    void loadQrLabels(const std::vector<MyLabel*>& labels);
    // Writes the document to its file (Save As for an untitled one); 6. The old file stays as
    // it was when writing fails, which throws Exception with the reason.
    int saveProject();
    // Asks for a file and writes the document there: 2 when the dialog is cancelled, else 6.
    int saveProjectAs();
    // The save question before a modified document goes: 7 not modified or No, 2 Cancel (or the
    // save did not happen), 6 saved.
    int askSaveChanges();

    // Printer and paper.
    Printer printer;
    // Selects the system's default printer into printer. False when the system has none; throws
    // Exception when there is one that cannot be selected.
    bool selectDefaultPrinter();
    // Reads the printer's paper into the document (form name, orientation, paper id, the physical
    // page in millimetres) and shows it: the sheet's size, the printable-area frame, the paper and
    // size captions. With no printer selected only formName changes (to "Indeterminate").
    void readPrinterPaper();
    // The printable area on the sheet in screen pixels (right and bottom are x + width and
    // y + height): as wide on the right as on the left, as high at the bottom as at the top. The
    // whole sheet when no printer can tell.
    QRect printableArea() const;
    // The printer's page width in printer pixels. Throws Exception without a printer.
    int getPrinterPhysicalWidth() const;
    // Sets the paper and orientation of the printer named printerName (the default printer when
    // that name is not installed): a paper id 1 to 118 by its id, anything else as a custom size,
    // width and height in tenths of a millimetre as the page lies. A printer that cannot be
    // selected or refuses the paper is marked missing. Never throws; the document's paper fields
    // stay as they were.
    void setPrinterPaper(int32_t paperId, int32_t width, int32_t height, int16_t orientation);
    // The printer's unprintable left and top margins in millimetres. Throws Exception without a
    // printer.
    QPointF physicalOffsetMm() const;
    // The printer set-up command: choose printer, paper and orientation and take them into the
    // document. When no printer can be set up, asks for the paper size instead (TFPapel).
    void setupPrinter();
    // The set-up button: runs setupPrinter and shows what escapes it in a "Printer Error" box.
    void BtnConfigurarImpresoraClick();

    // Background image.
    // The picture dialog's Open: loads the chosen file as the new background; on success the
    // sheet takes the printer's paper again, the margins go to 0 and the fit mode to 1.
    void openBackgroundImage();
    // Loads path as the background and draws it. A file that cannot be loaded is reported and
    // the background, its path and flag stay as they were. True when it was loaded.
    bool loadBackgroundImage(const QString& path);
    // Loads imagePath again (after a project was read, or for a new paper); when the file is gone,
    // the file of that name beside the project; when that is missing too, reports it, marks the
    // file caption red with the path and shows no picture, keeping imagePath for the next save.
    void reloadBackgroundImage();
    // Draws source onto target (Image1) at the sheet's size within the margins.
    void drawBackgroundImage(const QImage& source, QLabel* target);
    // The file caption shows no file, in the normal colour and without a hint.
    void resetBackgroundFileCaption();
    // What the image loader asks of the window.
    bool rulerTimerActive() const override;
    void setRulerTimerActive(bool active) override;
    bool pageControlEnabled() const override;
    void setPageControlEnabled(bool enabled) override;
    void beginLoadingProgress(const QString& caption) override;
    void endLoadingProgress() override;

    // Redraws both rulers after the sheet changed size.
    void drawRulers();
    // Commits the pending property edit (sender) to the selected label.
    void ActualizaLabel(QObject* sender);
    // Fills the property panel from a label; nothing for none.
    void showLabelProperties(MyLabel* label);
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

    // The print run.
    // The Print command (menu, Ctrl+P and the printer page's button): refuses while the printer
    // is marked missing, asks the print dialog, then prints the sheets it names.
    void Imprimir1Click();
    // Prints sheets from..to (from 1) in copies copies, collated or each sheet's copies in a row,
    // into the selected printer; every page is a page of its own (the driver makes 1 copy). Shows
    // its own messages; a refusal of the label check reaches the caller as Exception. The labels
    // are put on the run's sheets by cursor (one made here when none is given).
    void printSheets(int32_t from, int32_t to, int32_t copies, bool collate,
                     SheetCursor* cursor = nullptr);
    // The progress panel's cancel button: the run stops at its next check, before another page.
    void SpeedButton3Click();
    // While a print run is suspended in a message pump, commands that would close the document
    // under it stop the run and wait for it: runs command once the run has wound up and returns
    // true. False (nothing done) when no run is in progress.
    bool deferUntilPrintRunEnds(std::function<void()> command);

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
    SheetScale scaleX;
    SheetScale scaleY;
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

    // Background image: the load that started last (only its result is applied), and the
    // progress panel as it was before a load showed it.
    uint64_t backgroundLoadSerial = 0;
    bool progressWasVisible = false;
    QString progressPreviousCaption;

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

    // The print run.
    struct ProgressRecord;
    void setupPrintRun();
    // Starts the next page: the job itself on the first one, then the background. False when the
    // job did not start because no file name was given for the PDF printer.
    bool startPage(bool& pageStarted, const QString& title, const PrintBitmap* background);
    // Hides the progress panel and gives it back the caption it had before the run.
    void restoreProgressPanel(ProgressRecord& record);
    // Selects the label the label check reported and brings its properties into view.
    void selectCheckedLabel(int index, bool focusIncrement);
    void runCommandsAfterPrintRun();
    std::vector<std::function<void()>> commandsAfterPrintRun;
};

// A caption with accelerator marks as a plain label shows it: "&&" is one "&", a lone "&" goes.
QString labelCaption(const QString& caption);

// A tooltip that shows text as typed (a file or printer name may hold "<b>"); none for "".
QString plainToolTip(const QString& text);
// File and printer names this long or longer do not fit their captions: they are hints too.
constexpr qsizetype kNameHintLength = 37;

// The one main window, set while it exists.
extern TFZembrolat* FZembrolat;
