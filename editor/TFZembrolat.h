#pragma once

#include "platform/printers.h"
#include "sheet/imageload.h"
#include "sheet/labelhost.h"
#include "sheet/labeltypes.h"
#include "sheet/pagelayout.h"
#include "sheet/prompt.h"

#include <QImage>
#include <QMainWindow>
#include <QMargins>
#include <QPixmap>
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
class QAction;
class QContextMenuEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QShortcut;
class QTimer;
class QWheelEvent;
class ResizeHandles;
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
    // (2, 3) have a height and width in millimetres and no font, colour, alignment or slant; the
    // text kinds have prefix and suffix and all of those.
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
    // The X and Y boxes follow the selected label wherever it goes.
    void labelMoved(MyLabel* label) override;
    void labelItemFailed(MyLabel* label, uint32_t index) override;

    // Variable-data lists: the item lists of the property panel and the list editor.
    // Opens the list editor for the selected label and, on OK, puts the edited list into the list
    // box and the label and shows its first item. Throws Exception (text 99) without a label.
    void editVariableData();
    // Whether item index of the selected label failed to load.
    bool isFailedItem(uint32_t index) const;
    // The Edit buttons and a double-click on a label: the list editor, errors shown in a box.
    void SpeedButton5Click();
    // The three lists: a double-click opens the editor; the mouse makes the list the Edit menu's
    // target; an item too long for the list is its hint.
    void ListBox1DblClick(QWidget* sender);
    void ListBox1MouseDown(QWidget* sender);
    void ListBox1MouseMove(QWidget* sender, QPoint point);
    // The chosen item is previewed on the label.
    void ListBox1Click();
    void ListBox2Click();
    void ListBox3Click();

    // Editing on the sheet: placing, selecting and dragging labels (labeledit.cpp), the property
    // panel and its commit (propertypanel.cpp), the resize handles (labeledit.cpp,
    // resizehandles.cpp).
    //
    // Placing: the new-label button offers the four kinds; the chosen kind puts the window into
    // placing mode (drag cursor, the Cancel button, Esc) until the next left click on the sheet
    // makes a label of that kind with its top-left corner there.
    void EtiquetaClick();
    void Sequential1Click();
    void Variabledata1Click();
    void EImagenMenuOptionClick();
    void VariableQR1Click();
    void BCancelarClick();
    // A click on the bare sheet or the background picture, at a screen position: in placing mode
    // commits the pending edit and places a label there; else shows the selected label without
    // its selected look, then commits the pending edit.
    void Image1Click(QPoint globalPos);
    // A left press on the printable-area frame: as Image1Click, but commits before the look
    // changes.
    void Shape1MouseDown(QMouseEvent* event);
    // A new label of kind pendingLabelType with its top-left corner at a screen position, selected,
    // at the end of label_vector, with its properties shown. The document is modified.
    void createLabelAtCursor(QPoint globalPos);
    // The mouse on a label: a press commits the pending edit to the label selected before, then
    // selects this one and shows its properties; a left press starts a drag that keeps the label
    // on the sheet; the release gives it its selected look back.
    void LabelClic(MyLabel* label);
    void LabelMouseDown(MyLabel* label, QMouseEvent* event);
    void LabelMouseMove(MyLabel* label, QMouseEvent* event);
    void LabelMouseUp(MyLabel* label, QMouseEvent* event);
    void LabelContextPopup(MyLabel* label, QContextMenuEvent* event);
    // Ctrl+arrows on the labels page: the selected label one pixel on, never past an edge of the
    // sheet.
    void Image_LeftExecute();
    void Image_RightExecute();
    void Image_UpExecute();
    void Image_DownExecute();

    // The property panel. Typing makes a box the pending edit (pendingEdit); its text reaches the
    // selected label when ActualizaLabel commits it: Enter, leaving the box, pressing a label,
    // clicking the sheet, changing page, opening a menu (and the commands of the Edit menu).
    // A commit that changes the label marks the document modified.
    void showLabelPosition(MyLabel* label);
    void setIncrement(const QString& text);
    void showSequentialTab();
    void showVariableTextTab();
    void showVariableImageTab();
    void showVariableQRTab();
    QString textWithoutSelection(const QLineEdit* edit) const;
    // Key filters of the property boxes; true when the key is swallowed.
    bool Edit1KeyPress(QLineEdit* sender, QKeyEvent* event);
    bool Edit9KeyPress(QLineEdit* sender, QKeyEvent* event);
    void Edit1Enter(QObject* sender);
    void Edit1Exit(QObject* sender);
    void Edit1MouseDown(QObject* sender);
    void Edit6Change();
    void AlignBtnLeftClick(QObject* sender);
    void ComboLangChange();
    void BitBtn11Click();
    void BitBtn6Click();
    void Edit10KeyDown();
    void Edit10KeyPress();
    void Edit10Change();
    void PageControl1Changing();
    void PageControl1Change();

    // The resize handles: a drag resizes the selected image or QR label from that edge or corner;
    // its picture is redrawn from the message loop shortly after (TimerQR, one redraw per period).
    void PiruloMouseDown(QObject* sender, QMouseEvent* event);
    void PiruloMouseMove(QObject* sender, QMouseEvent* event);
    void PiruloMouseUp(QObject* sender, QMouseEvent* event);
    void TimerQRTimer();

    // Created with the window, destroyed after its labels; none afterwards.
    std::unique_ptr<ResizeHandles> resizeHandles;
    // The kind the next placing click makes (a LabelType).
    int32_t pendingLabelType = ltSequential;
    // A handle drag: in progress, the handle's tag, and the screen point up to which the label's
    // edges have followed the pointer.
    bool handleDragActive = false;
    int handleDragTag = 0;
    QPoint handleDragPoint;
    // The colour the colour dialog returned last; it starts there next time.
    QColor colorDialogColor = Qt::black;
    // The placing click; disabled while a print run is in progress.
    QAction* placingClick = nullptr;
    // Esc leaves placing mode.
    QShortcut* cancelPlacingKey = nullptr;
    // The placing cursor is on the application's cursor stack (once at most).
    bool placingCursor = false;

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
    QPixmap horzRulerBitmap;
    QPixmap vertRulerBitmap;
    QTimer* TimerReglas = nullptr;
    QTimer* TimerQR = nullptr;
    QTimer* deferredActionTimer = nullptr;
    std::function<void()> deferredAction;
    QString pendingProjectPath;
    QString pendingImagePath;
    // The property box with typing not yet committed: set by a key that edits a box, cleared
    // by the commits that end it (see ActualizaLabel). Commands that change a box's text (Paste,
    // Cut, Delete) set it to that box and call ActualizaLabel(pendingEdit).
    QPointer<QLineEdit> pendingEdit;
    // What the Edit menu's commands act on: the property box last entered or pressed, the label
    // last pressed, dragged or made, or the panel's button last used. Never a destroyed label.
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

    // Rulers, the wheel over the sheet, the background image's page, language and help.
    // Places one ruler against the sheet and draws its ticks into its picture: one per whole
    // millimetre the ruler covers, long every 10 mm, medium every 5 mm.
    void drawHorizontalRuler();
    void drawVerticalRuler();
    // Every 500 ms: shows the rulers again; a stop request of a print run switches it off.
    void TimerReglasTimer();
    // The wheel over the sheet area scrolls it vertically by the system's number of lines once
    // the wheel has turned one notch (the horizontal ruler stays at the top of the view). False
    // for a wheel that turns sideways only.
    bool FormMouseWheel(QWheelEvent* event);
    // Wheel turns not yet scrolled (touchpads send many small ones).
    int wheelRemainder = 0;
    // The image page: open, margins, delete, print it or not.
    void BtnAbrirImagenClick();
    void SpeedButton4Click();
    void Eliminar_imagenExecute();
    void IncluirImagenClick();
    // The margins dialog over the background image: 1 (OK, the document takes its margins and
    // fit mode) or 2 (cancelled, or no background to place).
    int editMargins();
    // The language menu.
    void castellano1Click();
    void English1Click();
    void Idioma1Click();
    // The help menu: the help document, the web page and the about box.
    void AyudadeZembrolat1Click();
    void WebSite1Click();
    void AcercadeZembrolat1Click();

    // The label clipboard and deletion (labelclipboard.cpp). Cut, Copy, Paste and Delete act on
    // focusedControl: a property box through the system clipboard, or a label through the label
    // clipboard (clipboardLabel), which never reaches the system clipboard. Paste with anything
    // but a box as the target pastes the label clipboard.
    void Copiar1Click();
    void Cortar1Click();
    void Pegar1Click();
    void Eliminar1Click();
    // The clipboard label becomes a selected label of the document 10 pixels right of and below
    // where it was copied; the clipboard keeps a copy of it there for the next paste.
    void pasteLabel();
    // Deletes the selected label; the last label of the document is selected then.
    void Eliminar_etiquetaExecute();
    // A right click on the sheet: its menu, with Paste Label enabled while the clipboard holds one.
    void Panel2ContextPopup(QContextMenuEvent* event);
    // Whether command, whose key an edit box claims for itself, would act with that box focused.
    // When it would not, the box keeps the key for its own command.
    bool commandActsFrom(const QAction* command, const QLineEdit* box) const;
    // The left column grows when the captions of the language in use need more than its width
    // (formfit.cpp).
    void fitLeftColumn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // FormShow: from now on files dropped on the window are taken.
    void showEvent(QShowEvent* event) override;
    // The close query (the save question) and, when the window really closes, FormClose.
    void closeEvent(QCloseEvent* event) override;

private:
    void setupControls();
    void setupCommands();
    void setupRulers();
    void setupBackgroundCommands();
    void setupLanguageAndHelp();
    void setupLabelClipboard();
    // Switches the interface language and stores the choice (1 Spanish, 2 English).
    void switchLanguage(bool spanish);
    // Editing on the sheet.
    void setupLabelEditing();
    void setupPropertyPanel();
    void teardownLabelEditing();
    // The editing side of eventFilter: true when the event was taken.
    bool labelEditingEvent(QObject* watched, QEvent* event);
    bool propertyPanelEvent(QObject* watched, QEvent* event);
    void startPlacing(LabelType kind);
    void endPlacingLook();
    void markModified();
    // Ctrl and an arrow key: the selected label a pixel that way, kept on the sheet.
    void nudgeSelectedLabel(QPoint step);
    bool isPropertyBox(const QObject* object) const;
    // The commit of one box's text to the label.
    void commitBox(MyLabel& label, QLineEdit* box, const QString& text);
    // A value the label cannot take: says so and shows the label's own value in the box again.
    void refuseBox(MyLabel& label, QLineEdit* box);
    void showLabelColour(const QColor& colour);
    bool committing = false;
    QPointer<QObject> clickPressed;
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
    // Binds the item lists and their Edit buttons.
    void setupVariableLists();
    // Starts the next page: the job itself on the first one, then the background. False when the
    // job did not start because no file name was given for the PDF printer.
    bool startPage(bool& pageStarted, const QString& title, const PrintBitmap* background);
    // Hides the progress panel and gives it back the caption it had before the run.
    void restoreProgressPanel(ProgressRecord& record);
    // Selects the label the label check reported and brings its properties into view.
    void selectCheckedLabel(int index, bool focusIncrement);
    void runCommandsAfterPrintRun();
    std::vector<std::function<void()>> commandsAfterPrintRun;

    // Shared by the window's command code.
    // A slot that runs one of the window's handlers through runGuarded.
    std::function<void()> guarded(void (TFZembrolat::*handler)());
    // A property box whose text a command (Paste, Cut, Delete) changed: commits it to the label.
    void commitChangedBox(QLineEdit* box);
    // Pastes the system clipboard into a box. False when the box refuses what is pasted (a word in
    // a box of digits): it says so, and the box, the label and the document stay as they were.
    bool pasteIntoBox(QLineEdit* box);
};

// A caption with accelerator marks as a plain label shows it: "&&" is one "&", a lone "&" goes.
QString labelCaption(const QString& caption);

// A tooltip that shows text as typed (a file or printer name may hold "<b>"); none for "".
QString plainToolTip(const QString& text);
// A control's hint: its tooltip (shown as typed) and its status tip, which the status bar shows
// while the mouse is over the control.
void setHint(QWidget* control, const QString& text);
// File and printer names this long or longer do not fit their captions: they are hints too.
constexpr qsizetype kNameHintLength = 37;

// The one main window, set while it exists.
extern TFZembrolat* FZembrolat;
