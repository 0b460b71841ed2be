#include "editor/TFZembrolat.h"

#include "platform/numconv.h"
#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QEvent>
#include <QFileInfo>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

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
void setNumbersOnly(QLineEdit* edit, bool numbersOnly) {
    if (!numbersOnly) {
        edit->setValidator(nullptr);
        return;
    }
    if (!edit->validator())
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

void setTabText(QTabWidget* tabs, QWidget* page, const QString& text) {
    tabs->setTabText(tabs->indexOf(page), text);
}

bool isTabVisible(QTabWidget* tabs, QWidget* page) {
    return tabs->isTabVisible(tabs->indexOf(page));
}

} // namespace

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

TFZembrolat::TFZembrolat(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TFZembrolat>()),
      backgroundBitmap(std::make_unique<QImage>()) {
    ui->setupUi(this);
    FZembrolat = this;
    setLabelHost(this);

    setupControls();

    // Until preferences are stored, the user's locale chooses the language.
    uiSpanish = isSpanishLocale();
    applyLanguage();
    {
        const QSignalBlocker blocker(ui->ComboLang);
        ui->ComboLang->setCurrentIndex(nsArabic);
    }

    // The size asked for is below the minimum height, which wins.
    move(93, 175);
    resize(1060, 670);
}

TFZembrolat::~TFZembrolat() {
    // Labels first: a label going away hides the resize handles, which must still exist then.
    std::vector<MyLabel*> labels;
    labels.swap(label_vector);
    selectedLabel = nullptr;
    for (MyLabel* label : labels)
        delete label;
    delete clipboardLabel;
    clipboardLabel = nullptr;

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
        setNumbersOnly(edit, true);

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
}

bool TFZembrolat::eventFilter(QObject* watched, QEvent* event) {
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
    if (scaleX.pixels == 0) return 0.0;
    return double(scaleX.millimetres) * px / scaleX.pixels;
}

double TFZembrolat::pxToMmY(int32_t px) const {
    if (scaleY.pixels == 0) return 0.0;
    return double(scaleY.millimetres) * px / scaleY.pixels;
}

int TFZembrolat::mmToPxX(double mm) const {
    if (scaleX.millimetres == 0) return 0;
    return roundHalfAway(double(scaleX.pixels) * mm / scaleX.millimetres);
}

int TFZembrolat::mmToPxY(double mm) const {
    if (scaleY.millimetres == 0) return 0;
    return roundHalfAway(double(scaleY.pixels) * mm / scaleY.millimetres);
}

void TFZembrolat::readScreenScale() {
    const ScreenGeometry screen = screenGeometry();
    scaleX = {screen.widthPx, screen.widthMm};
    scaleY = scaleX;
}

QString TFZembrolat::getDocumentTitle() const {
    return QFileInfo(projectPath).completeBaseName();
}

void TFZembrolat::applyLanguage() {
    setWindowTitle(langText(78) + QStringLiteral(" - ") + getDocumentTitle());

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
    setNumbersOnly(ui->Edit7, picture);
    setNumbersOnly(ui->Edit8, picture);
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

void TFZembrolat::placeResizeHandles(int, int, int, int) {}

void TFZembrolat::hideResizeHandles() {}

void TFZembrolat::labelClick(MyLabel*) {}

void TFZembrolat::labelMouseDown(MyLabel*, QMouseEvent*) {}

void TFZembrolat::labelMouseUp(MyLabel*, QMouseEvent*) {}

void TFZembrolat::labelMouseMove(MyLabel*, QMouseEvent*) {}

void TFZembrolat::labelContextPopup(MyLabel*, QContextMenuEvent*) {}

void TFZembrolat::labelDoubleClick(MyLabel*) {}
