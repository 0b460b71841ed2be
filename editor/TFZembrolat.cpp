#include "editor/TFZembrolat.h"

#include "editor/app.h"
#include "editor/preferences.h"
#include "editor/propertyboxes.h"
#include "editor/resizehandles.h"
#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/numconv.h"
#include "platform/screen.h"
#include "sheet/background.h"
#include "sheet/imageload.h"
#include "sheet/mylabel.h"
#include "sheet/printorder.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <utility>

TFZembrolat* FZembrolat = nullptr;

namespace {

const QColor kWhiteSmoke(245, 245, 245);
const QString kMmSuffix = QStringLiteral(" [mm]");

void setBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Digits only, as the boxes that hold counts accept them.
void setNumbersOnly(QLineEdit* edit) {
    // Key filters do not see what an input method composes.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

// The prefix and suffix boxes of a text label take any text that a project file can store; of a
// picture label, its size in millimetres.
void setSizeBox(QLineEdit* edit, bool size) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, !size);
    const QValidator* old = edit->validator();
    if (size ? qobject_cast<const MillimetreValidator*>(old) != nullptr
             : qobject_cast<const StorableTextValidator*>(old) != nullptr)
        return;
    if (size)
        edit->setValidator(new MillimetreValidator(MillimetreValidator::Box::Size, edit));
    else
        edit->setValidator(new StorableTextValidator(edit));
    delete old;
}

void setTabText(QTabWidget* tabs, QWidget* page, const QString& text) {
    tabs->setTabText(tabs->indexOf(page), text);
}

bool isTabVisible(QTabWidget* tabs, QWidget* page) {
    return tabs->isTabVisible(tabs->indexOf(page));
}

void setTabVisible(QTabWidget* tabs, QWidget* page, bool visible) {
    tabs->setTabVisible(tabs->indexOf(page), visible);
}

// A command line argument as a shell that kept the quotes would pass it.
QString withoutQuotes(const QString& argument) {
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) &&
        argument.endsWith(QLatin1Char('"')))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

// A window title shows "[*]" only written twice; once, Qt takes it for the modified mark.
QString literalTitle(QString title) {
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// Sees every event of the application, for two things the window must get whichever of its
// controls is under the mouse or has the focus:
// - dropped files: an edit box would otherwise take a dropped file's name as text;
// - the keys of the window's commands that an edit box claims for itself (Ctrl+C, Ctrl+Left, ...),
//   which would then never reach the menu and its shortcuts.
class ApplicationFilter : public QObject {
public:
    explicit ApplicationFilter(TFZembrolat* window, QList<QAction*> commands)
        : QObject(window), window(window), commands(std::move(commands)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::DragEnter &&
            type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        // Drag events reach the window system's window first; only the widget's copy counts.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (type == QEvent::ShortcutOverride) return releaseCommandKey(widget, event);
        if (widget->window() != window) return false;

        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        if (!window->acceptDrops() || !data || !data->hasUrls()) return false;
        bool taken = false;
        if (type == QEvent::Drop) {
            taken = window->ApplicationEvents1Message(*data);
        } else {
            const QString file = singleDroppedFile(*data);
            taken = !file.isEmpty() && dropTargetForFile(file) != DropTarget::None;
        }
        if (taken)
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }

private:
    bool releaseCommandKey(QWidget* widget, QEvent* event) {
        auto* box = qobject_cast<QLineEdit*>(widget);
        if (!box) return false;
        // A dialog's commands are the actions it holds (the list editor's Cut, Copy, Paste and
        // Select All, which an open cell editor would keep for itself).
        QWidget* const owner = widget->window();
        if (owner != window && !qobject_cast<QDialog*>(owner)) return false;
        const QList<QAction*> keys = owner == window ? commands : owner->actions();
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : keys) {
            if (action->isEnabled() && action->shortcut() == pressed) {
                // A command that would not act from this box leaves the key to the box's own
                // command (the box's copy, or a word left where no label can move).
                if (owner == window && !window->commandActsFrom(action, box)) return false;
                // Not accepted: the key goes to the shortcut.
                event->ignore();
                return true;
            }
        }
        return false;
    }

    TFZembrolat* window;
    QList<QAction*> commands;
};

} // namespace

DropTarget dropTargetForFile(const QString& path) {
    QString extension = fileExtension(path);
    if (extension == QLatin1String(".zbl")) return DropTarget::Project;
    if (isBackgroundImageExtension(extension)) return DropTarget::Background;
    return DropTarget::None;
}

QString singleDroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    return urls.first().toLocalFile();
}

QString labelCaption(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += caption[i];
    }
    return result;
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap);
}

TFZembrolat::TFZembrolat(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFZembrolat>()),
      backgroundBitmap(std::make_unique<QImage>()) {
    ui->setupUi(this);
    FZembrolat = this;
    setLabelHost(this);
    setImageLoadHost(this);
    // A constructor that throws runs no destructor: the globals must not point here afterwards.
    auto unregister = qScopeGuard([this] {
        if (applicationFilter) qApp->removeEventFilter(applicationFilter);
        if (imageLoadHost() == this) setImageLoadHost(nullptr);
        if (labelHost() == this) setLabelHost(nullptr);
        if (FZembrolat == this) FZembrolat = nullptr;
    });

    setupControls();
    setupCommands();
    setupLabelEditing();

    // A language chosen in the menu once wins over the user's locale.
    const int32_t lang = loadLanguagePref();
    uiSpanish = lang == 1 ? true : lang == 2 ? false : isSpanishLocale();
    useQtTranslation(uiSpanish);
    applyLanguage();
    {
        const QSignalBlocker blocker(ui->ComboLang);
        ui->ComboLang->setCurrentIndex(nsArabic);
    }

    // uic leaves out the form's position. Placing the window ourselves also keeps the window
    // system from choosing a place of its own. The height asked for is below the minimum, which
    // wins.
    move(93, 175);
    resize(1060, 670);
    loadWindowPrefs(*this);

    resetDocument();

    if (arguments.size() == 1) {
        pendingProjectPath = withoutQuotes(arguments.first());
        armDeferredAction([this] { openPendingProject(); });
    }
    unregister.dismiss();
}

TFZembrolat::~TFZembrolat() {
    // A print run suspended in a message pump must not touch the labels again.
    cancelPrinting = true;
    advanceDocumentEpoch();
    setAcceptDrops(false);
    if (applicationFilter) qApp->removeEventFilter(applicationFilter);
    if (deferredActionTimer) deferredActionTimer->stop();
    deferredAction = nullptr;

    // Labels first: a label going away hides the resize handles, which must still exist then.
    std::vector<MyLabel*> labels;
    labels.swap(label_vector);
    selectedLabel = nullptr;
    for (MyLabel* label : labels)
        delete label;
    delete std::exchange(clipboardLabel, nullptr);
    teardownLabelEditing();

    if (imageLoadHost() == this) setImageLoadHost(nullptr);
    if (labelHost() == this) setLabelHost(nullptr);
    if (FZembrolat == this) FZembrolat = nullptr;
}

void TFZembrolat::setupControls() {
    setBackground(this, kWhiteSmoke);
    setBackground(ui->ScrollBox1->viewport(), kWhiteSmoke);
    setBackground(ui->ScrollBox1Contents, kWhiteSmoke);
    setBackground(ui->ReglaHor, kWhiteSmoke);
    setBackground(ui->ReglaVert, kWhiteSmoke);
    setBackground(ui->PProgress, kWhiteSmoke);
    setBackground(ui->Panel2, Qt::white);
    setBackground(ui->Image1, Qt::white);

    ui->SpeedButton3->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->SpeedButton3->setCursor(Qt::ArrowCursor);
    ui->Button1->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ui->Button2->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    for (QLineEdit* edit : {ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit10})
        setNumbersOnly(edit);

    // Only the tab of the selected label's kind is shown.
    for (QWidget* page : {ui->TabSheet5, ui->TabSheet6, ui->TabSheet7})
        ui->PageControl2->setTabVisible(ui->PageControl2->indexOf(page), false);
    ui->PageControl2->setCurrentWidget(ui->TabSheet4);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);

    // Keyboard-only commands live on the window so that their keys work anywhere in it.
    addActions({ui->Image_Left, ui->Image_Right, ui->Image_Up, ui->Image_Down, ui->Eliminar_imagen,
                ui->Eliminar_etiqueta});

    TimerReglas = new QTimer(this);
    TimerReglas->setObjectName(QStringLiteral("TimerReglas"));
    TimerReglas->setInterval(500);
    TimerReglas->start();
    TimerQR = new QTimer(this);
    TimerQR->setObjectName(QStringLiteral("TimerQR"));
    TimerQR->setInterval(5);
    TimerQR->setSingleShot(true);

    const QString projectFilter = QStringLiteral("Archivo de Zembrolatas (*.zbl)|*.ZBL");
    OpenDialog1 = {QStringLiteral("Abrir archivo de zembrolatas"), projectFilter,
                   QStringLiteral("zbl")};
    SaveDialog1 = {QStringLiteral("Guardar archivo de zembrolatas"), projectFilter,
                   QStringLiteral("zbl")};

    ui->Panel2->installEventFilter(this);
    ui->ScrollBox1->installEventFilter(this);
    ui->PProgress->installEventFilter(this);
    fitSheetArea();

    // The commands whose keys an edit box must not keep for itself.
    applicationFilter = new ApplicationFilter(this, {ui->Cortar1, ui->Copiar1, ui->Pegar1,
                                                     ui->Eliminar1, ui->Image_Left, ui->Image_Right,
                                                     ui->Image_Up, ui->Image_Down});
    qApp->installEventFilter(applicationFilter);
}

void TFZembrolat::setupCommands() {
    // Opening the File, Edit or Help menu commits the edit in progress. A shortcut opens no menu,
    // so every command of those menus does it too, before its own handler (connected later).
    for (QMenu* menu : {ui->Archivo1, ui->Edicin1, ui->Ayuda1}) {
        connect(menu, &QMenu::aboutToShow, this, guarded(&TFZembrolat::Archivo1Click));
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && !action->menu())
                connect(action, &QAction::triggered, this, guarded(&TFZembrolat::Archivo1Click));
        }
    }
    connect(ui->Nuevo1, &QAction::triggered, this, guarded(&TFZembrolat::Nuevo1Click));
    connect(ui->Abrir1, &QAction::triggered, this, guarded(&TFZembrolat::Abrir1Click));
    connect(ui->Cerrar1, &QAction::triggered, this, guarded(&TFZembrolat::Cerrar1Click));
    connect(ui->Guardar1, &QAction::triggered, this, guarded(&TFZembrolat::Guardar1Click));
    connect(ui->Guardarcomo1, &QAction::triggered, this, guarded(&TFZembrolat::Guardarcomo1Click));
    connect(ui->Salir1, &QAction::triggered, this, guarded(&TFZembrolat::Salir1Click));
    // Printer and paper.
    connect(ui->BtnConfigurarImpresora, &QToolButton::clicked, this,
            guarded(&TFZembrolat::BtnConfigurarImpresoraClick));
    // The print run.
    setupPrintRun();
    // Rulers, the image page, language and help.
    setupRulers();
    setupBackgroundCommands();
    setupLanguageAndHelp();
    setupVariableLists();
    // Cut, Copy, Paste and Delete.
    setupLabelClipboard();
}

void TFZembrolat::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    setAcceptDrops(true);
}

void TFZembrolat::closeEvent(QCloseEvent* event) {
    if (printRunActive()) {
        // The run is suspended under this event and still prints the labels: stop it, and close
        // once it has returned.
        cancelPrinting = true;
        event->ignore();
        if (!closeWaitsForPrintRun) {
            closeWaitsForPrintRun = true;
            QTimer::singleShot(50, this, &TFZembrolat::closeAfterPrintRun);
        }
        return;
    }
    bool canClose = true;
    // A failed save keeps the window open.
    if (!runGuarded([&] { FormCloseQuery(canClose); })) canClose = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFZembrolat::closeAfterPrintRun() {
    if (printRunActive()) {
        QTimer::singleShot(50, this, &TFZembrolat::closeAfterPrintRun);
        return;
    }
    closeWaitsForPrintRun = false;
    close();
}

void TFZembrolat::FormCloseQuery(bool& canClose) {
    // The close box opens no menu: what was typed is committed here, before the question.
    Archivo1Click();
    if (isModified() && askSaveChanges() == idCancel) canClose = false;
}

void TFZembrolat::FormClose() {
    saveWindowPrefs(*this);
}

void TFZembrolat::armDeferredAction(std::function<void()> handler) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TimerReglas->stop();
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        TimerReglas->start();
    });
    // One timer for every action: it is never deleted, so it cannot go while its own handler runs.
    if (!deferredActionTimer) {
        deferredActionTimer = new QTimer(this);
        deferredActionTimer->setObjectName(QStringLiteral("deferredActionTimer"));
        deferredActionTimer->setSingleShot(true);
        deferredActionTimer->setInterval(10);
        connect(deferredActionTimer, &QTimer::timeout, this, &TFZembrolat::runDeferredAction);
    }
    deferredAction = std::move(handler);
    deferredActionTimer->start();
}

void TFZembrolat::runDeferredAction() {
    // Opening a dropped file waits for a print run to end.
    if (deferUntilPrintRunEnds([this] { runDeferredAction(); })) return;
    // A copy: the action may arm the next one, which replaces deferredAction while this runs.
    const std::function<void()> action = deferredAction;
    if (action) runGuarded(action);
}

void TFZembrolat::openPendingProject() {
    if (deferredActionTimer) deferredActionTimer->stop();
    openProject(pendingProjectPath);
}

bool TFZembrolat::ApplicationEvents1Message(const QMimeData& data) {
    const QString file = singleDroppedFile(data);
    if (file.isEmpty()) return false;
    switch (dropTargetForFile(file)) {
    case DropTarget::Project:
        pendingProjectPath = file;
        armDeferredAction([this] { openPendingProject(); });
        return true;
    case DropTarget::Background:
        pendingImagePath = file;
        armDeferredAction([this] { loadPendingBackground(); });
        return true;
    case DropTarget::None:
        break;
    }
    return false;
}

void TFZembrolat::Archivo1Click() {
    if (pendingEdit && selectedLabel) ActualizaLabel(pendingEdit);
    // A text that is no integer leaves the count as it was.
    const int32_t count = readSheetCount(ui->Edit10->text(), -1);
    if (count >= 0) n_pliegos = static_cast<uint64_t>(count);
}

void TFZembrolat::Nuevo1Click() {
    if (deferUntilPrintRunEnds([this] { Nuevo1Click(); })) return;
    closeProject();
}

void TFZembrolat::Abrir1Click() {
    if (deferUntilPrintRunEnds([this] { Abrir1Click(); })) return;
    const QString file = prompter().openFileName(this, OpenDialog1, QString());
    // The document is asked about now but closed only once the new file has been read.
    if (file.isEmpty() || askSaveChanges() == idCancel) return;
    ui->PageControl1->setEnabled(true);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->Edit10->setFocus();
    ui->Edit10->selectAll();
    pendingProjectPath = file;
    armDeferredAction([this] {
        if (deferredActionTimer) deferredActionTimer->stop();
        loadProject(pendingProjectPath);
    });
}

void TFZembrolat::Cerrar1Click() {
    if (deferUntilPrintRunEnds([this] { Cerrar1Click(); })) return;
    closeProject();
}

void TFZembrolat::Guardar1Click() {
    saveProject();
}

void TFZembrolat::Guardarcomo1Click() {
    saveProjectAs();
}

void TFZembrolat::Salir1Click() {
    close();
}

void TFZembrolat::resetDocument() {
    projectPath = langText(105);
    showDocumentTitle();
    imagePath.clear();

    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    ui->PageControl2->setCurrentWidget(ui->TabSheet4);
    setTabVisible(ui->PageControl2, ui->TabSheet4, true);
    setTabVisible(ui->PageControl2, ui->TabSheet5, false);
    ui->ListBox1->clear();
    ui->ListBox2->clear();
    ui->ListBox3->clear();
    dragPosition = QPoint(0, 0);

    readScreenScale();

    backgroundLoaded = false;
    ui->Image1->setGeometry(0, 0, 0, 0);
    setBackground(ui->Image1, Qt::white);

    placingLabel = false;
    n_pliegos = 0;
    ui->Edit10->clear();

    resetBackgroundFileCaption();
    ui->Label17->setText(QStringLiteral("[px]"));
    ui->IncluirImagen->setChecked(true);
    ui->Guardar1->setEnabled(false);
    grabOffset = QPoint(0, 0);

    try {
        // A print job may still be running when New, Open or Close comes from inside its message
        // pump. Abort it; the flag stays raised while the run has not returned, so that it stops
        // at its next check instead of going on over labels that are gone.
        cancelPrinting = true;
        if (printer.isPrinting()) printer.abortJob();
        if (!printRunActive()) cancelPrinting = false;

        // The new document names the default printer or none: never the previous document's.
        printerName.clear();
        if (selectDefaultPrinter()) {
            printerName = printer.name();
            ui->LabelImpresora->setText(printerName);
            setPrinterMissing(false);
            readPrinterPaper();
            ui->ScrollBox1->verticalScrollBar()->setValue(0);
            // After a reset the frame shows the whole sheet, not the printable area.
            ui->Shape1->setGeometry(0, 0, mmToPxX(papermmx), mmToPxY(papermmy));
            drawRulers();
        } else {
            ui->LabelImpresora->setText(langText(111));
        }
        ui->StatusBar1->clearMessage();
    } catch (...) {
        ui->LabelImpresora->setText(langText(111));
        showPlainMessage(this, uncaughtExceptionText(std::current_exception()), langText(78));
    }

    borde = QMargins(0, 0, 0, 0);
    ajustePredeterminado = 1;
}

bool TFZembrolat::closeProject() {
    if (askSaveChanges() == idCancel) return false;

    // From here on a print run suspended in a message pump must not touch the labels.
    cancelPrinting = true;
    advanceDocumentEpoch();

    std::vector<MyLabel*> labels;
    labels.swap(label_vector);
    selectedLabel = nullptr;
    pendingEdit = nullptr;
    for (MyLabel* label : labels)
        delete label;
    delete std::exchange(clipboardLabel, nullptr);
    // focusedControl is a guarded pointer: a destroyed label has already cleared it.

    ui->Image1->clear();
    ui->IncluirImagen->setChecked(false);
    ui->LblFile->setText(labelCaption(langText(0)));
    backgroundBitmap.reset();

    ui->ListBox1->clear();
    ui->ListBox2->clear();
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);

    resetDocument();
    ui->Guardar1->setEnabled(false);
    return true;
}

bool TFZembrolat::isModified() const {
    return ui->Guardar1->isEnabled();
}

bool TFZembrolat::isUntitled() const {
    return projectPath.isEmpty() || isTextInEitherLanguage(105, projectPath);
}

void TFZembrolat::setPrinterMissing(bool missing) {
    if (missing) {
        QPalette red = ui->LabelImpresora->palette();
        red.setColor(QPalette::WindowText, QColor(255, 0, 0));
        ui->LabelImpresora->setPalette(red);
    } else {
        ui->LabelImpresora->setPalette(QPalette());
    }
}

bool TFZembrolat::isPrinterMissing() const {
    return ui->LabelImpresora->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

bool TFZembrolat::eventFilter(QObject* watched, QEvent* event) {
    if (labelEditingEvent(watched, event)) return true;
    const QEvent::Type type = event->type();
    if (watched == ui->Panel2 && (type == QEvent::Resize || type == QEvent::Move)) {
        fitSheetArea();
    } else if ((watched == ui->ScrollBox1 && type == QEvent::Resize) ||
               (watched == ui->PProgress && type == QEvent::Show)) {
        placeProgressPanel();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFZembrolat::fitSheetArea() {
    // A margin right of and below the sheet, as wide as the rulers on the other two sides.
    const QRect sheet = ui->Panel2->geometry();
    const int margin = sheet.left();
    ui->ScrollBox1Contents->resize(qMax(0, sheet.x() + sheet.width() + margin),
                                   qMax(0, sheet.y() + sheet.height() + margin));
}

void TFZembrolat::placeProgressPanel() {
    const QRect view = ui->ScrollBox1->geometry();
    const QSize size = ui->PProgress->size();
    ui->PProgress->move(view.x() + (view.width() - size.width()) / 2,
                        view.y() + (view.height() - size.height()) / 2);
    ui->PProgress->raise();
}

double TFZembrolat::pxToMmX(int32_t px) const {
    return scaleX.pxToMm(px);
}

double TFZembrolat::pxToMmY(int32_t px) const {
    return scaleY.pxToMm(px);
}

int TFZembrolat::mmToPxX(double mm) const {
    return scaleX.mmToPx(mm);
}

int TFZembrolat::mmToPxY(double mm) const {
    return scaleY.mmToPx(mm);
}

void TFZembrolat::readScreenScale() {
    const ScreenGeometry screen = screenGeometry();
    scaleX = {screen.widthPx, screen.widthMm};
    scaleY = scaleX;
}

QString TFZembrolat::getDocumentTitle() const {
    return fileBaseName(projectPath);
}

void TFZembrolat::showDocumentTitle() {
    setWindowTitle(literalTitle(langText(78) + QStringLiteral(" - ") + getDocumentTitle()));
}

void TFZembrolat::applyLanguage() {
    showDocumentTitle();

    ui->Archivo1->setTitle(langText(0));
    ui->Nuevo1->setText(langText(1));
    ui->Abrir1->setText(langText(2));
    ui->Guardar1->setText(langText(3));
    ui->Guardarcomo1->setText(langText(4));
    ui->Cerrar1->setText(langText(5));
    ui->Imprimir1->setText(langText(6));
    ui->Salir1->setText(langText(7));
    ui->Edicin1->setTitle(langText(8));
    ui->Cortar1->setText(langText(9));
    ui->Copiar1->setText(langText(10));
    ui->Pegar1->setText(langText(12));
    ui->Eliminar1->setText(langText(50));
    ui->Ayuda1->setTitle(langText(26));
    ui->AyudadeZembrolat1->setText(langText(27));
    ui->AcercadeZembrolat1->setText(langText(29));
    ui->Idioma1->setTitle(langText(30));
    setTabText(ui->PageControl1, ui->TabSheet1, langText(37));
    setTabText(ui->PageControl1, ui->TabSheet2, langText(38));
    setTabText(ui->PageControl1, ui->TabSheet3, langText(39));
    ui->GroupBox1->setTitle(langText(41));
    ui->BtnConfigurarImpresora->setText(langText(42));
    if (printerName.isEmpty()) ui->LabelImpresora->setText(labelCaption(langText(37)));
    // A printer the document names but this machine lacks, or cannot use for its paper, keeps
    // saying so in the new language.
    else if (isTextInEitherLanguage(102, ui->LabelImpresora->text()))
        ui->LabelImpresora->setText(langText(102));
    else if (isTextInEitherLanguage(111, ui->LabelImpresora->text()))
        ui->LabelImpresora->setText(langText(111));
    ui->Label20->setText(labelCaption(langText(43)));
    ui->Label21->setText(labelCaption(langText(44)));
    ui->Label15->setText(labelCaption(langText(45)));
    ui->BitBtn1->setText(langText(6));
    ui->GroupBox2->setTitle(langText(46));
    ui->BtnAbrirImagen->setText(langText(47));
    if (imagePath.isEmpty()) ui->LblFile->setText(labelCaption(langText(0)));
    ui->SpeedButton4->setText(langText(48));
    ui->IncluirImagen->setText(langText(49));
    ui->Label4->setText(labelCaption(langText(50)));
    OpenPictureDialog1.title = langText(47);
    OpenPictureDialog1.filter = langText(82);
    SaveDialog1.filter = langText(35);
    SaveDialog1.title = langText(36);
    ui->LabelCopy->setText(langText(31));
    ui->EliminarImagendeFondo1->setText(langText(34));
    ui->Pegar2->setText(langText(33));
    ui->LabelEliminar->setText(langText(32));
    ui->Etiqueta->setText(langText(51));
    ui->BCancelar->setText(langText(56));
    ui->GroupBox4->setTitle(langText(57));
    ui->Label1->setText(labelCaption(langText(58)));
    ui->Label2->setText(labelCaption(langText(59)));
    ui->Label14->setText(labelCaption(langText(60)));
    ui->Label12->setText(labelCaption(langText(61)));
    ui->Label13->setText(labelCaption(langText(62)));
    ui->Label6->setText(labelCaption(langText(63)));
    ui->Label7->setText(labelCaption(langText(64)));
    ui->Label3->setText(labelCaption(langText(65)));
    ui->Label16->setText(labelCaption(langText(66)));
    // A hint shows as tooltip and, while the mouse is over the button, in the status bar.
    const std::pair<QToolButton*, int> hints[] = {
        {ui->AlignBtnLeft, 68}, {ui->AlignBtnCenter, 69}, {ui->AlignBtnRight, 70}};
    for (const auto& [button, id] : hints) {
        button->setToolTip(langText(id));
        button->setStatusTip(langText(id));
    }
    ui->Label19->setText(labelCaption(langText(67)));
    ui->Label5->setText(labelCaption(langText(71)));
    ui->Label8->setText(labelCaption(langText(73)));

    {
        // The item index is the numeral system; the caller selects one again afterwards.
        const QSignalBlocker blocker(ui->ComboLang);
        ui->ComboLang->clear();
        for (int id = 74; id <= 77; ++id)
            ui->ComboLang->addItem(langText(id));
        ui->ComboLang->setCurrentIndex(-1);
    }

    // The size captions of an image or QR label replace prefix and suffix set above.
    if (isTabVisible(ui->PageControl2, ui->TabSheet6))
        setPropertyCaptionsForType(ltVariableImage);
    else if (isTabVisible(ui->PageControl2, ui->TabSheet7))
        setPropertyCaptionsForType(ltVariableQR);

    ui->Label18->setText(labelCaption(langText(50)));
    ui->Sequential1->setText(langText(52));
    ui->Variabledata1->setText(langText(53));
    ui->EImagenMenuOption->setText(langText(54));
    ui->VariableQR1->setText(langText(55));
    setTabText(ui->PageControl2, ui->TabSheet4, langText(52));
    setTabText(ui->PageControl2, ui->TabSheet5, langText(53));
    setTabText(ui->PageControl2, ui->TabSheet6, langText(54));
    setTabText(ui->PageControl2, ui->TabSheet7, langText(55));
    ui->SpeedButton5->setText(langText(19));
    ui->SpeedButton6->setText(langText(19));
    ui->SpeedButton7->setText(langText(19));
    fitLeftColumn();
}

void TFZembrolat::setPropertyCaptionsForType(int kind) {
    const bool picture = kind == ltVariableImage || kind == ltVariableQR;
    if (picture) {
        ui->Label6->setText(labelCaption(langText(132)) + kMmSuffix);
        ui->Label7->setText(labelCaption(langText(131)) + kMmSuffix);
    } else {
        ui->Label6->setText(labelCaption(langText(63)));
        ui->Label7->setText(labelCaption(langText(64)));
    }
    setSizeBox(ui->Edit7, picture);
    setSizeBox(ui->Edit8, picture);
    QWidget* const textOnly[] = {ui->Label3,       ui->BitBtn11,       ui->Label16,
                                 ui->BitBtn6,      ui->Panel4,         ui->Label19,
                                 ui->AlignBtnLeft, ui->AlignBtnCenter, ui->AlignBtnRight,
                                 ui->Label5,       ui->Edit11};
    for (QWidget* control : textOnly)
        control->setVisible(!picture);
}

QWidget* TFZembrolat::sheetPanel() {
    return ui->Panel2;
}
