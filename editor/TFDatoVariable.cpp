/*
 * Runs the list editor for a variable label: the label's items sit in a one-column grid model, and
 * each clipboard, insert, delete and select command commits any open cell editor, changes the
 * model, restores the selection and then refreshes the problems marker and thumbnail. For image
 * lists an ImagePathChecks object, reached through badPaths and pathProblems, records which paths
 * are bad and why; for QR lists the thumbnail is a rendered symbol. A row becoming current
 * restarts a short single-shot timer; when it fires, a worker makes the thumbnail off the
 * interface thread, and a shared generation counter lets both the worker and its reply drop work
 * for a row the user has already left. OK copies the known problems into the label before
 * accepting.
 */
#include "editor/TFDatoVariable.h"

#include "editor/listgrid.h"
#include "platform/errortext.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/shellopen.h"
#include "sheet/TFPuntero.h"
#include "sheet/dialogfit.h"
#include "sheet/imagedecode.h"
#include "sheet/imagelist.h"
#include "sheet/itemlist.h"
#include "sheet/labelhost.h"
#include "sheet/mylabel.h"
#include "sheet/prompt.h"
#include "sheet/qrcode.h"
#include "sheet/strings.h"

#include "ui_TFDatoVariable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The thumbnail's size as the form is designed.
constexpr QSize thumbnailSize(142, 142);
// How long the current row must stay before its thumbnail is made.
constexpr int thumbnailSettleMs = 100;
// Qt reports wheel rotation in eighths of a degree, and one standard notch of 15 degrees gives
// 120, so FormMouseWheel counts notches by dividing by this.
constexpr int wheelNotch = 120;

// Text colours for the info label and the problems marker, applied through setTextColour.
const QColor infoColor(31, 57, 94);
const QColor problemsColor(178, 31, 57);

// A path as a message names it: a line break in it shows as a mark instead of breaking the
// message's line.
QString shownPath(QString path) {
    // Each CR or LF is replaced in place before the separators are converted, so a path "a\nb"
    // shows on one line with one mark between a and b.
    for (QChar& c : path)
        if (c == u'\n' || c == u'\r') c = QChar(0x23CE);
    return QDir::toNativeSeparators(path);
}

// Only the WindowText role changes; the widget keeps the rest of its palette.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// Checks go from cheapest to costliest: existence, then the extension against the list's image
// extensions, then the decode, so a missing or unlisted file never reaches the decoder.
ThumbnailOutcome makeImageThumbnail(const QString& path, double logicalDpi, QSize box) {
    using Kind = ThumbnailOutcome::Kind;
    if (!fileExists(path)) return {Kind::Missing, {}, {}};
    QString extension = fileExtension(path);
    if (!isListImageExtension(extension)) return {Kind::NotListed, {}, {}};
    // Each exception family becomes its own outcome kind, so nothing escapes the worker: the
    // format exception keeps its what() text, the program's Exception its message, any other
    // std::exception the standard failure text.
    try {
        ImageLoadResult result = decodeImageFile(path, logicalDpi, box);
        if (!result.ok) return {Kind::NotDecoded, result.message, {}};
        return {Kind::Picture, {}, std::move(result.image)};
    } catch (const ImageFormatException& e) {
        return {Kind::FormatRaised, QString::fromUtf8(e.what()), {}};
    } catch (const Exception& e) {
        return {Kind::LoadRaised, e.message(), {}};
    } catch (const std::exception& e) {
        return {Kind::LoadRaised, standardFailureText(e), {}};
    }
}

// The kind follows renderQrCode's answer alone; for NoSymbol applyThumbnail returns at once, so
// the picture already in the control stays.
ThumbnailOutcome makeQrThumbnail(const QString& text, int labelWidth) {
    ThumbnailOutcome outcome;
    if (renderQrCode(text, outcome.image, labelWidth))
        outcome.kind = ThumbnailOutcome::Kind::Symbol;
    else
        outcome.kind = ThumbnailOutcome::Kind::NoSymbol;
    return outcome;
}

// If fitPictureSize answers 142x71 for a 300x150 picture in a 142x142 control, the offsets are
// (142-142)/2 = 0 and (142-71)/2 = 35, giving the rect (0, 35, 142x71); integer division drops an
// odd leftover pixel. A null QRect tells drawFittedImage there is nothing to draw.
QRect fittedImageRect(QSize picture, QSize control) {
    const QSize fit =
        fitPictureSize(picture.width(), picture.height(), control.width(), control.height());
    if (fit.isEmpty()) return {};
    return QRect(QPoint((control.width() - fit.width()) / 2, (control.height() - fit.height()) / 2),
                 fit);
}

TFDatoVariable::TFDatoVariable(QWidget* owner, const ItemListBox* listBox, MyLabel* label)
    : QDialog(owner), ui(std::make_unique<Ui::TFDatoVariable>()), editedLabel(label),
      listKind(label->type), checks(new ImagePathChecks(this)), model(new ItemGridModel(this)) {
    ui->setupUi(this);
    showCloseBoxOnly(this);
    ui->ImgThumbnail->resize(thumbnailSize);
    ui->gridImageList->setModel(model);
    // Only image lists get the bad-path check, so rows of other kinds are never marked bad by the
    // model.
    if (listKind == ltVariableImage)
        model->setBadPathCheck([this](const QString& path) { return checkImagePath(path); });

    // Without a primary screen the default of 96 dots per inch stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        logicalDpi = screen->logicalDotsPerInch();
    // A QR thumbnail is scaled as a new QR label's 30 mm square would be.
    qrLabelWidth = labelHost() ? labelHost()->mmToPxX(30.0) : 113;

    setupMenus();
    applyTexts();
    setTextColour(ui->LabelInfo, infoColor);
    setTextColour(ui->LabelProblemas, problemsColor);
    // The thumbnail stays in its place whether the marker and the folder button show or not.
    for (QWidget* keepsItsPlace :
         {static_cast<QWidget*>(ui->LabelProblemas), static_cast<QWidget*>(ui->BtnDir)}) {
        QSizePolicy policy = keepsItsPlace->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        keepsItsPlace->setSizePolicy(policy);
    }
    ui->LabelProblemas->hide();
    const bool image = listKind == ltVariableImage;
    ui->BtnDir->setVisible(image);
    ui->LabelInfo->move(ui->LabelInfo->x(), image ? 4 : 23);
    ui->LabelInfo->adjustSize();

    // The items come from the main window's list box when there is one, otherwise from the label's
    // own data.
    const QStringList items = listBox ? listBox->items() : label->vData;
    if (image) {
        // Each index in failedItems inside the list marks that row's path bad, with the label's
        // stored error or an empty problem when it has none; indexes past the end are skipped. The
        // sets are keyed by path, so two rows holding the same path share one entry.
        for (uint32_t index : label->failedItems) {
            if (index >= uint32_t(items.size())) continue;
            const QString& path = items[qsizetype(index)];
            const auto error = label->itemErrors.find(path);
            badPaths().insert(path);
            pathProblems().insert(path,
                                  error == label->itemErrors.end() ? QString() : error->second);
        }
    }
    model->reset(ItemGrid::forItems(items));
    // The marker shows only for a non-empty image list with a bad row; otherwise it stays hidden
    // as set above.
    if (image && !items.isEmpty()) ui->LabelProblemas->setVisible(firstBadRow());

    ItemGridView* grid = ui->gridImageList;
    // movingSelection keeps the currentChanged handler quiet here; otherwise choosing row 0 would
    // reach showThumbnail, whose timer is only created below.
    movingSelection = true;
    grid->setCurrentIndex(model->index(0, 0));
    movingSelection = false;
    setEditing(true);

    // Single-shot and restarted by every showThumbnail, so only a row held for the settle time is
    // decoded: moving through five rows within 100 ms starts one decode.
    thumbnailTimer = new QTimer(this);
    thumbnailTimer->setSingleShot(true);
    thumbnailTimer->setInterval(thumbnailSettleMs);
    connect(thumbnailTimer, &QTimer::timeout, this, &TFDatoVariable::startThumbnailWork);

    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Changes made by selectRows set movingSelection and are ignored here; their
                // callers refresh the thumbnail themselves when needed.
                if (!movingSelection && current.isValid()) gridImageListSelectCell(current.row());
            });
    connect(grid, &ItemGridView::keyDown, this,
            [this](QKeyEvent* event, bool& taken) { taken = gridImageListKeyDown(event); });
    connect(grid, &ItemGridView::gridDoubleClicked, this, &TFDatoVariable::gridImageListDblClick);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& point) {
        PopupMenu1->popup(grid->viewport()->mapToGlobal(point));
    });
    // An edited image cell is checked again by its new path, so the marker follows typed changes.
    connect(model, &ItemGridModel::cellEdited, this, [this](int row, const QString&) {
        if (listKind == ltVariableImage) checks->recheck(model->grid().cell(row));
    });
    // Rows may have changed state, so the grid repaints on every answer. A newly bad path only
    // needs the marker shown if it is hidden; a newly good one can clear both the marker and the
    // shown problem, so both are re-evaluated.
    connect(checks, &ImagePathChecks::answersArrived, this, [this](bool newlyBad, bool newlyGood) {
        ui->gridImageList->viewport()->update();
        if (newlyGood) {
            // A file that was missing has come: the marker and the chosen row's problem may
            // no longer hold.
            showProblemsMarker(true);
            showSelectedThumbnail();
        } else if (newlyBad && !ui->LabelProblemas->isVisible() && firstBadRow()) {
            ui->LabelProblemas->show();
        }
    });
    connect(ui->BtnOK, &QPushButton::clicked, this, guardedSlot(this, &TFDatoVariable::BtnOKClick));
    connect(ui->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BtnDir, &QPushButton::clicked, this,
            guardedSlot(this, &TFDatoVariable::readDirectory));

    // The wheel and the thumbnail's double-click.
    installEventFilter(this);
    // Every child present now gets the filter, including the grid's viewport and the menus made in
    // setupMenus, so a wheel anywhere in the dialog reaches eventFilter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// The thumbnail mailbox is closed at the start of destruction, before the members and child
// objects are torn down.
TFDatoVariable::~TFDatoVariable() {
    thumbnailWorkers.close();
}

// The menu bar's two menus and the pop-up hold separate action objects for the same commands; bind
// below connects each pair to one member function.
void TFDatoVariable::setupMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout()->setMenuBar(MainMenu1);
    Edit1 = MainMenu1->addMenu(QString());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->addAction(ui->ReadDirectory1);
    connect(Edit1, &QMenu::aboutToShow, this, &TFDatoVariable::Edit1Click);
    Edit2 = MainMenu1->addMenu(QString());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));

    // A null entry in the list stands for a separator.
    const auto fill = [](QMenu* menu, const QList<QAction*>& actions) {
        for (QAction* action : actions) {
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
    };
    fill(Edit2, {ui->Cut1, ui->Copy1, ui->Paste1, nullptr, ui->SelectAll1, nullptr,
                 ui->InsertRowAbove1, ui->InsertRowBelow1, ui->DeleteRow1});
    fill(PopupMenu1, {ui->Cut2, ui->Copy2, ui->Paste2, nullptr, ui->SelectAll2, nullptr,
                      ui->InsertRowAbove2, ui->InsertRowBelow2, ui->DeleteRow2});
    // The menu's items own the keys; the pop-up's only show them (two live actions with one key
    // would cancel each other out).
    for (QAction* action : {ui->Cut2, ui->Copy2, ui->Paste2, ui->SelectAll2})
        action->setShortcutContext(Qt::WidgetShortcut);
    // The window's key filter hands these keys over from an open cell editor.
    addActions({ui->Cut1, ui->Copy1, ui->Paste1, ui->SelectAll1});

    // Each action's triggered signal runs its command through guardedSlot, so the menu-bar copy
    // and the pop-up copy of a command reach the same member.
    const auto bind = [this](QAction* action, void (TFDatoVariable::*command)()) {
        connect(action, &QAction::triggered, this, guardedSlot(this, command));
    };
    bind(ui->ReadDirectory1, &TFDatoVariable::readDirectory);
    for (QAction* action : {ui->Cut1, ui->Cut2})
        bind(action, &TFDatoVariable::cutSelection);
    for (QAction* action : {ui->Copy1, ui->Copy2})
        bind(action, &TFDatoVariable::copySelectionToClipboard);
    for (QAction* action : {ui->Paste1, ui->Paste2})
        bind(action, &TFDatoVariable::pasteFromClipboard);
    for (QAction* action : {ui->SelectAll1, ui->SelectAll2})
        bind(action, &TFDatoVariable::selectAll);
    for (QAction* action : {ui->InsertRowAbove1, ui->InsertRowAbove2})
        bind(action, &TFDatoVariable::insertRowAbove);
    for (QAction* action : {ui->InsertRowBelow1, ui->InsertRowBelow2})
        bind(action, &TFDatoVariable::insertRowBelow);
    for (QAction* action : {ui->DeleteRow1, ui->DeleteRow2})
        bind(action, &TFDatoVariable::deleteSelectedRows);
}

void TFDatoVariable::applyTexts() {
    ui->BtnDir->setText(langText(17));
    ui->BtnDir->setToolTip(langText(18));
    ui->BtnOK->setText(langText(125));
    ui->BtnCancel->setText(langText(56));
    ui->LabelProblemas->setText(langText(24));
    Edit1->setTitle(langText(0));
    ui->ReadDirectory1->setText(langText(17));
    Edit2->setTitle(langText(8));
    // Each menu-bar action and its pop-up twin get the same caption id.
    const std::pair<QAction*, int> captions[] = {{ui->Cut1, 9},
                                                 {ui->Cut2, 9},
                                                 {ui->Copy1, 10},
                                                 {ui->Copy2, 10},
                                                 {ui->Paste1, 12},
                                                 {ui->Paste2, 12},
                                                 {ui->SelectAll1, 13},
                                                 {ui->SelectAll2, 13},
                                                 {ui->InsertRowAbove1, 14},
                                                 {ui->InsertRowAbove2, 14},
                                                 {ui->InsertRowBelow1, 15},
                                                 {ui->InsertRowBelow2, 15},
                                                 {ui->DeleteRow1, 16},
                                                 {ui->DeleteRow2, 16}};
    for (const auto& [action, id] : captions)
        action->setText(langText(id));
    // Text lists and image lists each get their own info text; every other kind falls to the last
    // one.
    const int info = listKind == ltVariableText ? 21 : listKind == ltVariableImage ? 22 : 23;
    QString text = langText(info);
    // Windows line ends are reduced to a single \n, so the label gets one break per line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->LabelInfo->setText(text);
}

// With editing off, no key or click opens a cell editor; selectAll turns it off, and F2 or a
// double-click turns it back on.
void TFDatoVariable::setEditing(bool on) {
    editing = on;
    ui->gridImageList->setEditTriggers(
        on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                 QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
           : QAbstractItemView::NoEditTriggers);
}

// Merges every selection range into one span from the smallest top to the largest bottom, so a
// gapped selection of rows 2 and 5 gives 2..5. With nothing selected it falls back to the current
// row, or to row 0 when there is no current index (row -1).
std::pair<int, int> TFDatoVariable::selectedRows() const {
    const QItemSelection selection = ui->gridImageList->selectionModel()->selection();
    if (selection.isEmpty()) {
        const int current = std::max(ui->gridImageList->currentIndex().row(), 0);
        return {current, current};
    }
    int top = selection.first().top();
    int bottom = selection.first().bottom();
    for (const QItemSelectionRange& range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return {top, bottom};
}

int TFDatoVariable::selectionTop() const {
    return selectedRows().first;
}

int TFDatoVariable::selectionBottom() const {
    return selectedRows().second;
}

// Only image lists keep bad paths. Removal is by path, so the same path in a remaining row loses
// its mark too until it is checked again.
void TFDatoVariable::forgetBadPaths(int top, int bottom) {
    if (listKind != ltVariableImage) return;
    for (int row = top; row <= bottom; ++row)
        badPaths().remove(model->grid().cell(row));
}

// Clamps to the model's rows and keeps bottom at or below top: with 10 rows, selectRows(8, 12)
// selects 8..9 and selectRows(12, 12) selects 9..9. The current index moves without touching the
// selection (NoUpdate), then the range replaces the selection. movingSelection keeps the
// currentChanged handler from starting a thumbnail.
void TFDatoVariable::selectRows(int top, int bottom) {
    const int last = model->rowCount() - 1;
    top = std::clamp(top, 0, last);
    bottom = std::clamp(bottom, top, last);
    movingSelection = true;
    QItemSelectionModel* selection = ui->gridImageList->selectionModel();
    selection->setCurrentIndex(model->index(top, 0), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(model->index(top, 0), model->index(bottom, 0)),
                      QItemSelectionModel::ClearAndSelect);
    movingSelection = false;
}

// Committing first makes a cell still being typed part of the result.
QStringList TFDatoVariable::getListFromGrid() {
    ui->gridImageList->commitOpenEditor();
    return model->grid().list();
}

void TFDatoVariable::copySelectionToClipboard() {
    ui->gridImageList->commitOpenEditor();
    QGuiApplication::clipboard()->setText(
        model->grid().copyText(selectionTop(), selectionBottom()));
}

void TFDatoVariable::pasteFromClipboard() {
    ui->gridImageList->commitOpenEditor();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText()) {
        // The text goes in from the selection's top row; the old span is then selected again,
        // clamped to the new row count.
        const auto [top, bottom] = selectedRows();
        model->paste(top, data->text());
        selectRows(top, bottom);
    }
    // The refresh runs even when the clipboard held no text; false keeps the problem box when no
    // row is bad.
    refreshAfterChange(false);
}

void TFDatoVariable::clearSelectedCells() {
    ui->gridImageList->commitOpenEditor();
    const auto [top, bottom] = selectedRows();
    // forgetBadPaths reads the paths from the cells, so it must run before they are emptied.
    forgetBadPaths(top, bottom);
    model->clear(top, bottom);
    refreshAfterChange(true);
}

void TFDatoVariable::cutSelection() {
    // Copying must come first, because clearing empties the same rows.
    copySelectionToClipboard();
    clearSelectedCells();
}

// Calls showSelectedThumbnail directly instead of refreshAfterChange, so the problems marker is
// not re-evaluated here.
void TFDatoVariable::insertRowAbove() {
    ui->gridImageList->commitOpenEditor();
    const auto [top, bottom] = selectedRows();
    model->insertAbove(top);
    selectRows(top, bottom);
    showSelectedThumbnail();
}

void TFDatoVariable::insertRowBelow() {
    ui->gridImageList->commitOpenEditor();
    const auto [top, bottom] = selectedRows();
    // The new row goes after the selection's last row, and the same row indices are selected
    // again.
    model->insertBelow(bottom);
    selectRows(top, bottom);
    refreshAfterChange(false);
}

void TFDatoVariable::deleteSelectedRows() {
    ui->gridImageList->commitOpenEditor();
    const auto [top, bottom] = selectedRows();
    // A path that also stands in a row that stays is found bad again when it is next checked.
    forgetBadPaths(top, bottom);
    model->deleteRows(top, bottom);
    // The same indices now hold the rows that followed the deleted ones, clamped to the shorter
    // list.
    selectRows(top, bottom);
    refreshAfterChange(true);
}

// Unlike selectRows, this leaves the current index and the thumbnail as they are; keys no longer
// open a cell editor until F2 or a double-click.
void TFDatoVariable::selectAll() {
    ui->gridImageList->commitOpenEditor();
    setEditing(false);
    QItemSelectionModel* selection = ui->gridImageList->selectionModel();
    selection->select(QItemSelection(model->index(0, 0), model->index(model->rowCount() - 1, 0)),
                      QItemSelectionModel::ClearAndSelect);
}

void TFDatoVariable::showProblemsMarker(bool emptyErrorWhenNone) {
    // firstBadRow walks the rows through checkImagePath, so this costs up to one check per row.
    const bool bad = firstBadRow();
    ui->LabelProblemas->setVisible(bad);
    if (!bad && emptyErrorWhenNone) ui->EditError->clear();
}

// The marker step runs only for image lists, the thumbnail step for every kind isPictureKind
// accepts.
void TFDatoVariable::refreshAfterChange(bool emptyErrorWhenNone) {
    if (listKind == ltVariableImage) showProblemsMarker(emptyErrorWhenNone);
    if (isPictureKind(listKind)) showSelectedThumbnail();
}

void TFDatoVariable::BtnOKClick() {
    ItemGridView* grid = ui->gridImageList;
    grid->commitOpenEditor();
    if (listKind == ltVariableImage) {
        // What the label shows at once must not wait for a worker: item 0 and the rows the user
        // sees are settled here.
        const ItemGrid& cells = model->grid();
        checks->checkImagePathNow(cells.cell(0));
        // rowAt answers -1 outside the rows: a top of -1 becomes row 0, and a bottom of -1, as in
        // a list shorter than the view, extends the checks to the last row.
        const int first = std::max(grid->rowAt(0), 0);
        int last = grid->rowAt(grid->viewport()->height() - 1);
        if (last < 0) last = cells.rowCount() - 1;
        for (int row = first; row <= last; ++row)
            checks->checkImagePathNow(cells.cell(row));
    }
    // Problems are copied only while the label still exists, keyed by path, so an entry replaces
    // the label's older error for the same path.
    if (editedLabel)
        for (auto it = pathProblems().cbegin(); it != pathProblems().cend(); ++it)
            editedLabel->itemErrors[it.key()] = it.value();
    accept();
}

// Deltas build up in wheelRemainder so fine-grained wheels still scroll: three events of 40 make
// one notch, and one of 200 makes one notch and keeps 80. Division truncates toward zero, so
// negative deltas work the same way downward. A positive delta lowers the scroll bar value,
// scrolling up by notches times the system's lines.
bool TFDatoVariable::FormMouseWheel(QWidget* target, int angleDelta) {
    ItemGridView* grid = ui->gridImageList;
    const bool overGrid = target && (target == grid || grid->isAncestorOf(target));
    if (!overGrid) return true;
    wheelRemainder += angleDelta;
    const int notches = wheelRemainder / wheelNotch;
    wheelRemainder -= notches * wheelNotch;
    if (notches == 0) return true;
    QScrollBar* bar = grid->verticalScrollBar();
    bar->setValue(bar->value() - notches * QApplication::wheelScrollLines());
    return true;
}

// Connected to aboutToShow, so the enabled state is set again each time the menu opens.
void TFDatoVariable::Edit1Click() {
    ui->ReadDirectory1->setEnabled(listKind == ltVariableImage);
}

bool TFDatoVariable::gridImageListKeyDown(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        setEditing(true);
        return false; // the grid opens the cell editor
    }
    // The modifiers must equal Ctrl alone, so Ctrl+Shift+C, for example, is left to the grid.
    if (event->modifiers() != Qt::ControlModifier) return false;
    switch (key) {
    case Qt::Key_C:
        runGuarded([this] { copySelectionToClipboard(); });
        return true;
    case Qt::Key_X:
        runGuarded([this] { cutSelection(); });
        return true;
    case Qt::Key_V:
        runGuarded([this] { pasteFromClipboard(); });
        return true;
    case Qt::Key_A:
        runGuarded([this] { selectAll(); });
        return true;
    default:
        return false;
    }
}

// Narrows the selection to the current cell before opening its editor, so a double-click after
// Select All edits one row.
void TFDatoVariable::gridImageListDblClick() {
    ItemGridView* grid = ui->gridImageList;
    const QModelIndex current = grid->currentIndex();
    if (current.isValid()) selectRows(current.row(), current.row());
    setEditing(true);
    grid->editCurrent();
}

bool TFDatoVariable::checkImagePath(const QString& path) {
    return checks->checkImagePath(path);
}

// Answers true at the first row whose path checkImagePath reports bad, checking from row 0; an
// empty list and any non-image list answer false.
bool TFDatoVariable::firstBadRow() {
    if (listKind != ltVariableImage) return false;
    const ItemGrid& cells = model->grid();
    for (int row = 0; row < cells.rowCount(); ++row)
        if (checkImagePath(cells.cell(row))) return true;
    return false;
}

// Reached from currentChanged only when the change did not come from selectRows.
void TFDatoVariable::gridImageListSelectCell(int row) {
    if (!isPictureKind(listKind)) return;
    showThumbnail(model->grid().cell(row));
}

void TFDatoVariable::showSelectedThumbnail() {
    if (!isPictureKind(listKind)) return;
    const QString text = model->grid().cell(ui->gridImageList->currentIndex().row());
    // An empty current cell also empties the problem box, so another row's problem does not stay
    // shown.
    if (text.isEmpty()) {
        showThumbnail(text);
        ui->EditError->clear();
        return;
    }
    showThumbnail(text);
}

// Every call first bumps the generation, which makes any queued or running worker for an earlier
// text stale, and stops the timer so only the newest text is pending. Empty text clears the
// picture, a path already known bad is shown at once from its stored problem without a worker, and
// anything else waits for the timer.
void TFDatoVariable::showThumbnail(const QString& text) {
    ++*thumbnailGeneration;
    thumbnailTimer->stop();
    thumbnailWorking = false;
    thumbnailText.clear();
    if (text.isEmpty()) {
        ui->ImgThumbnail->clear();
        return;
    }
    if (listKind == ltVariableImage && badPaths().contains(text)) {
        showBadPath(text);
        return;
    }
    // Decoding waits until the user stops on a row.
    thumbnailText = text;
    thumbnailTimer->start();
}

// True from the timer's start until the reply matching the current generation arrives;
// showThumbnail resets it on each new request.
bool TFDatoVariable::thumbnailPending() const {
    return thumbnailTimer->isActive() || thumbnailWorking;
}

// Everything the worker needs is copied into locals first, because the worker lambda captures by
// value and must not read the dialog. The reply is dropped when the generation has moved on,
// leaving thumbnailWorking as the newer request set it.
void TFDatoVariable::startThumbnailWork() {
    const QString text = thumbnailText;
    if (text.isEmpty()) return;
    // The worker holds its own reference to the counter, so the counter stays alive for the
    // worker's check however long it waits.
    const std::shared_ptr<const std::atomic<uint64_t>> newest = thumbnailGeneration;
    const uint64_t generation = *newest;
    const bool image = listKind == ltVariableImage;
    const double dpi = logicalDpi;
    const QSize box = ui->ImgThumbnail->size();
    const int qrWidth = qrLabelWidth;
    thumbnailWorking = true;
    thumbnailWorkers.run<ThumbnailOutcome>(
        [=](const std::function<bool()>&) {
            // The user has moved on while this waited for a thread: a picture nobody will see is
            // not decoded.
            if (*newest != generation) return ThumbnailOutcome();
            return image ? makeImageThumbnail(text, dpi, box) : makeQrThumbnail(text, qrWidth);
        },
        [this, generation, text](ThumbnailOutcome& outcome) {
            if (generation != *thumbnailGeneration) return;
            thumbnailWorking = false;
            applyThumbnail(text, outcome);
        });
}

// Adds to both shared sets; insert replaces an older problem for the same path.
void TFDatoVariable::markBad(const QString& path, const QString& problem) {
    badPaths().insert(path);
    pathProblems().insert(path, problem);
}

// The problem is looked up by path; a path in badPaths with no entry shows an empty problem box.
void TFDatoVariable::showBadPath(const QString& path) {
    showBrokenThumbnail();
    ui->LabelProblemas->show();
    ui->EditError->setText(pathProblems().value(path));
}

void TFDatoVariable::applyThumbnail(const QString& text, ThumbnailOutcome& outcome) {
    using Kind = ThumbnailOutcome::Kind;
    // QR outcomes return before the bad-path lookups, which concern only image paths; NoSymbol
    // leaves the previous picture in place.
    if (outcome.kind == Kind::NoSymbol) return;
    if (outcome.kind == Kind::Symbol) {
        thumbnail = std::move(outcome.image);
        drawFittedImage(&thumbnail, ui->ImgThumbnail);
        return;
    }
    // Found bad meanwhile (a paint got the answer first): shown as such.
    if (badPaths().contains(text)) {
        showBadPath(text);
        return;
    }
    switch (outcome.kind) {
    case Kind::Missing:
        // A missing file goes through checks->markMissing instead of markBad, with the path, " - "
        // and language text 90 as its problem.
        checks->markMissing(text, text + QStringLiteral(" - ") + langText(90));
        showBadPath(text);
        break;
    case Kind::NotListed:
        markBad(text, text + QStringLiteral(" - ") + langText(25));
        showBadPath(text);
        break;
    case Kind::Picture:
        // If drawing raises, the picture is dropped, the broken picture is shown with the error
        // text, and the path joins badPaths.
        thumbnail = std::move(outcome.image);
        try {
            drawFittedImage(&thumbnail, ui->ImgThumbnail);
            ui->EditError->clear();
        } catch (const Exception& e) {
            ui->EditError->setText(e.message());
            thumbnail = QImage();
            showBrokenThumbnail();
            badPaths().insert(text);
        }
        break;
    case Kind::NotDecoded:
        thumbnail = QImage();
        markBad(text, outcome.message);
        showBadPath(text);
        break;
    case Kind::LoadRaised:
        // An error raised while loading leaves the problems marker as it was.
        ui->EditError->setText(outcome.message);
        markBad(text, outcome.message);
        showBrokenThumbnail();
        break;
    case Kind::FormatRaised:
        markBad(text, outcome.message);
        showBadPath(text);
        break;
    case Kind::Symbol:
    case Kind::NoSymbol:
        break;
    }
    // Repaints the grid so a row newly marked bad shows its state.
    ui->gridImageList->viewport()->update();
}

void TFDatoVariable::showBrokenThumbnail() {
    // Converting to ARGB32 gives 32-bit scan lines that can be read as QRgb arrays; every pixel
    // equal to the key becomes fully transparent. A failed load leaves a null image, which
    // drawFittedImage turns into a cleared control.
    QImage broken =
        QImage(QStringLiteral(":/BrokenImage.bmp")).convertToFormat(QImage::Format_ARGB32);
    if (!broken.isNull()) {
        // The colour of the bottom-left pixel is the picture's transparent colour.
        const QRgb key = broken.pixel(0, broken.height() - 1);
        for (int y = 0; y < broken.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(broken.scanLine(y));
            for (int x = 0; x < broken.width(); ++x)
                if (line[x] == key) line[x] = qRgba(0, 0, 0, 0);
        }
    }
    drawFittedImage(&broken, ui->ImgThumbnail);
}

void TFDatoVariable::drawFittedImage(const QImage* bitmap, QLabel* control) {
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) {
        control->clear();
        return;
    }
    // The picture is drawn on a transparent canvas the size of the control, so it sits centred
    // with clear margins; SmoothPixmapTransform softens the downscale.
    QImage canvas(control->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QRect target = fittedImageRect(bitmap->size(), control->size());
    if (!target.isEmpty()) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *bitmap);
    }
    control->setPixmap(QPixmap::fromImage(canvas));
}

// The folder listing replaces the whole list, dropping the rows typed before. Row 0 is then
// selected, the marker is re-evaluated over the new rows and the first row's thumbnail is shown.
// Left-out files are reported with their count and the first one, one left-out file having its own
// text; a folder that could not be read is reported after that with the system error.
void TFDatoVariable::readDirectory() {
    if (listKind != ltVariableImage) return;
    ui->gridImageList->commitOpenEditor();
    const QStringList folders = prompter().chooseFolders(this, langText(17));
    if (folders.isEmpty()) return;
    const FolderImages found = listFolderImages(folders);
    model->reset(ItemGrid::forFolderListing(found.paths));
    selectRows(0, 0);
    ui->LabelProblemas->setVisible(firstBadRow());
    showSelectedThumbnail();
    if (found.leftOut > 0) {
        const QString first = shownPath(found.firstLeftOut);
        showMessageDialog(this,
                          found.leftOut == 1
                              ? langText(176).arg(first)
                              : langText(162).arg(QString::number(found.leftOut), first),
                          langText(160));
    }
    if (!found.failedFolder.isEmpty())
        prompter().ask(this,
                       langText(86) + QDir::toNativeSeparators(found.failedFolder) +
                           QLatin1Char('\n') + systemErrorLangText(found.error),
                       langText(78), Prompter::Icon::Error, Prompter::Buttons::Ok);
}

void TFDatoVariable::ImgThumbnailDblClick() {
    if (listKind != ltVariableImage) return;
    const QString path = model->grid().cell(ui->gridImageList->currentIndex().row());
    // Only a file that exists with an image extension goes to the desktop's opener.
    if (path.isEmpty() || checks->checkImagePathNow(path)) return;
    // A relative path is made absolute against the current directory before it becomes a file URL.
    openWithUserProgram(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void TFDatoVariable::recheckPaths() {
    // Non-image lists have no paths to check.
    if (listKind == ltVariableImage) checks->recheckAll();
}

void TFDatoVariable::keyPressEvent(QKeyEvent* event) {
    // No key closes the editor: a stray Esc must not throw the edits away.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFDatoVariable::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Files may have come or gone while another window was in front.
        if (activatedBefore) recheckPaths();
        activatedBefore = true;
    }
    return QDialog::event(event);
}

// Every wheel event in the dialog and its children is consumed whether or not it is over the grid,
// so scrolling is done only by FormMouseWheel. A double-click is taken only when it lands on the
// thumbnail label itself; all else goes on to QDialog.
bool TFDatoVariable::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        FormMouseWheel(qobject_cast<QWidget*>(watched), wheel->angleDelta().y());
        wheel->accept();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == ui->ImgThumbnail) {
            runGuarded([this] { ImgThumbnailDblClick(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
