#pragma once

#include "sheet/labeltypes.h"
#include "sheet/pathcheck.h"
#include "sheet/workers.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <utility>

class ItemGridModel;
class ItemListBox;
class MyLabel;
class QLabel;
class QMenu;
class QMenuBar;
class QKeyEvent;
class QTimer;

namespace Ui {
class TFDatoVariable;
}

// What a thumbnail attempt found, made on a worker thread and shown on the interface thread.
struct ThumbnailOutcome {
    enum class Kind {
        Picture,      // image: the decoded picture, already fitted
        Missing,      // image: no such file
        NotListed,    // image: an extension outside the list image extensions
        NotDecoded,   // image: the decoder answered with message
        LoadRaised,   // image: loading raised an error with message (an unreadable TIFF)
        FormatRaised, // image: no decoder for the extension
        Symbol,       // QR: the symbol's picture
        NoSymbol,     // QR: no symbol holds the text
    };
    Kind kind = Kind::NoSymbol;
    QString message;
    QImage image;
};

// The thumbnail of one image path (existence, extension, then the decoded picture fitted into
// box), touching nothing but the file: any thread may make it.
ThumbnailOutcome makeImageThumbnail(const QString& path, double logicalDpi, QSize box);
// The QR symbol of a text at the scale of a QR label labelWidth pixels wide.
ThumbnailOutcome makeQrThumbnail(const QString& text, int labelWidth);

// Where drawFittedImage puts a picture of size picture in a control of size control: the largest
// size of its aspect that fits (never enlarged), centred. Empty for an empty picture.
QRect fittedImageRect(QSize picture, QSize control);

// The list editor: the items of one variable label in a table of numbered rows, edited in place,
// with clipboard, row commands and Select All. For an image list it checks every path (bad ones in
// red, with their problem), shows the chosen picture and reads folders; for a QR list it shows
// the chosen text's symbol.
class TFDatoVariable : public QDialog {
    Q_OBJECT

public:
    // listBox: the main window's list box of the label's kind (read only); label: the edited one.
    TFDatoVariable(QWidget* owner, const ItemListBox* listBox, MyLabel* label);
    ~TFDatoVariable() override;

    std::unique_ptr<Ui::TFDatoVariable> ui;

    // The edited list: the item cells up to the last one that is not empty (an open cell editor
    // is committed first).
    QStringList getListFromGrid();

    // Commands on the selection (an open cell editor is committed first).
    void copySelectionToClipboard();
    void pasteFromClipboard();
    void clearSelectedCells();
    void cutSelection();
    void insertRowAbove();
    void insertRowBelow();
    void deleteSelectedRows();
    void selectAll();

    // OK: the problem texts go to the label's errors, after the pending checks of item 0 and of
    // the rows on screen are settled; then the dialog closes with Accepted.
    void BtnOKClick();
    // The wheel over the grid scrolls it by the system's lines per notch; elsewhere nothing.
    // Always handled.
    bool FormMouseWheel(QWidget* target, int angleDelta);
    // The File menu opens: Read Directory only for image lists.
    void Edit1Click();
    // F2 turns editing on; Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes, Ctrl+A selects all. True
    // when the key was taken.
    bool gridImageListKeyDown(QKeyEvent* event);
    // One cell selected again, editing on, the cell editor open.
    void gridImageListDblClick();

    // Image lists: whether the path is bad, from what is known (the disk is asked by workers).
    bool checkImagePath(const QString& path);
    // Whether some row's item is bad (false for other lists); stops at the first.
    bool firstBadRow();
    void showThumbnail(const QString& text);
    void showSelectedThumbnail();
    void showBrokenThumbnail();
    // Draws bitmap into control shrunk to fit, centred; none or an empty one clears the control.
    static void drawFittedImage(const QImage* bitmap, QLabel* control);
    // Read Directory: the image files of the chosen folders fill the list.
    void readDirectory();
    // The row that became current shows its thumbnail.
    void gridImageListSelectCell(int row);
    // Opens the current image with the user's program, when its path is good.
    void ImgThumbnailDblClick();
    // Asks the disk again about every path (the editor is active again).
    void recheckPaths();
    // Shows what a thumbnail attempt for text found.
    void applyThumbnail(const QString& text, ThumbnailOutcome& outcome);

    // Image paths found bad, and their problems.
    QSet<QString>& badPaths() { return checks->badPaths; }
    QHash<QString, QString>& pathProblems() { return checks->pathProblems; }
    ImagePathChecks* pathChecks() const { return checks; }
    ItemGridModel* gridModel() const { return model; }
    // The selection's first and last rows.
    int selectionTop() const;
    int selectionBottom() const;
    // Whether typing edits a cell (off after Select All until F2 or a double-click).
    bool editingEnabled() const { return editing; }
    // A thumbnail is waiting for its row to settle or for its worker.
    bool thumbnailPending() const;

    // Guarded: a deferred open may close the document while the editor is up.
    QPointer<MyLabel> editedLabel;
    LabelType listKind;
    // The last picture decoded or rendered for the thumbnail; null for none.
    QImage thumbnail;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Edit2 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupMenus();
    void applyTexts();
    void setEditing(bool on);
    // Shows the problems marker when a row is bad; hides it otherwise (and, when asked, empties
    // the problem box too).
    void showProblemsMarker(bool emptyErrorWhenNone);
    // After paste, clear, insert and delete.
    void refreshAfterChange(bool emptyErrorWhenNone);
    void selectRows(int top, int bottom);
    std::pair<int, int> selectedRows() const;
    // Clear and Delete: the paths of rows top..bottom are no longer known to be bad.
    void forgetBadPaths(int top, int bottom);
    void startThumbnailWork();
    void markBad(const QString& path, const QString& problem);
    // A bad path's thumbnail: the broken picture, the problems marker and the path's problem.
    void showBadPath(const QString& path);

    ImagePathChecks* checks;
    ItemGridModel* model;
    bool editing = true;
    bool activatedBefore = false;
    bool movingSelection = false;
    int wheelRemainder = 0;
    double logicalDpi = 96.0;
    int qrLabelWidth = 0;
    QTimer* thumbnailTimer = nullptr;
    QString thumbnailText;
    // The number of the newest thumbnail request; its workers read it to skip superseded work.
    std::shared_ptr<std::atomic<uint64_t>> thumbnailGeneration =
        std::make_shared<std::atomic<uint64_t>>(0);
    bool thumbnailWorking = false;
    WorkerMailbox thumbnailWorkers{this, WorkerPool::Thumbnails};
};
