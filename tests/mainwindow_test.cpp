/*
 * Tests the main editor window TFZembrolat. It checks that every control and shortcut other code
 * looks up by name exists with the expected class, and how the form starts. It also covers
 * millimetre-to-pixel conversion, captions in both languages, the title, how command keys travel
 * from edit boxes to menu actions, and the order of teardown. Several tests change process-wide
 * state, the interface language flag uiSpanish and the screen geometry override, and create a
 * GlobalsGuard first so it is destroyed after the window and puts that state back. Most tests read
 * and drive the window's members and its generated form through window.ui directly.
 */
#include "editor/TFZembrolat.h"

#include "platform/guard.h"
#include "platform/screen.h"
#include "sheet/labelhost.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets gtest print a QString in failure messages as quoted text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Restores what a test changed in process-wide state.
class GlobalsGuard {
public:
    // An empty function removes any screen geometry override a test set.
    ~GlobalsGuard() {
        uiSpanish = savedLanguage;
        setScreenGeometryOverride({});
    }

private:
    // Read when the guard is built, which is why each test creates the guard before it touches
    // uiSpanish.
    bool savedLanguage = uiSpanish;
};

// className is checked with inherits, so a subclass of the named class also passes.
struct NamedControl {
    const char* name;
    const char* className;
};

// Every control of the form by the name other parts of the program look it up with.
const NamedControl kControls[] = {
    {"Panel1", "QFrame"},
    {"Panel3", "QFrame"},
    {"PageControl1", "QTabWidget"},
    {"TabSheet1", "QWidget"},
    {"GroupBox1", "QGroupBox"},
    {"BtnConfigurarImpresora", "QToolButton"},
    {"LabelImpresora", "QLabel"},
    {"LabelPapel", "QLabel"},
    {"LabelImprimible", "QLabel"},
    {"Label20", "QLabel"},
    {"Label21", "QLabel"},
    {"BitBtn1", "QPushButton"},
    {"GroupBox5", "QGroupBox"},
    {"Label15", "QLabel"},
    {"Edit10", "QLineEdit"},
    {"TabSheet2", "QWidget"},
    {"GroupBox2", "QGroupBox"},
    {"BtnAbrirImagen", "QToolButton"},
    {"LblFile", "QLabel"},
    {"Label17", "QLabel"},
    {"SpeedButton4", "QToolButton"},
    {"IncluirImagen", "QCheckBox"},
    {"Label4", "QLabel"},
    {"Button1", "QPushButton"},
    {"TabSheet3", "QWidget"},
    {"GroupBox3", "QGroupBox"},
    {"Etiqueta", "QPushButton"},
    {"BCancelar", "QPushButton"},
    {"GroupBox4", "QGroupBox"},
    {"Label9", "QLabel"},
    {"Edit1", "QLineEdit"},
    {"Label10", "QLabel"},
    {"Edit2", "QLineEdit"},
    {"PageControl2", "QTabWidget"},
    {"TabSheet4", "QWidget"},
    {"Label1", "QLabel"},
    {"Edit3", "QLineEdit"},
    {"Label2", "QLabel"},
    {"Edit4", "QLineEdit"},
    {"Label14", "QLabel"},
    {"Edit9", "QLineEdit"},
    {"Label12", "QLabel"},
    {"Edit5", "QLineEdit"},
    {"Label13", "QLabel"},
    {"Edit6", "QLineEdit"},
    {"Label8", "QLabel"},
    {"ComboLang", "QComboBox"},
    {"TabSheet5", "QWidget"},
    {"SpeedButton5", "QToolButton"},
    {"ListBox1", "ItemListBox"},
    {"TabSheet6", "QWidget"},
    {"SpeedButton6", "QToolButton"},
    {"ListBox2", "ItemListBox"},
    {"TabSheet7", "QWidget"},
    {"SpeedButton7", "QToolButton"},
    {"ListBox3", "ItemListBox"},
    {"Label6", "QLabel"},
    {"Edit7", "QLineEdit"},
    {"Label7", "QLabel"},
    {"Edit8", "QLineEdit"},
    {"Label3", "QLabel"},
    {"BitBtn11", "QPushButton"},
    {"Label16", "QLabel"},
    {"BitBtn6", "QPushButton"},
    {"Panel4", "QFrame"},
    {"Label19", "QLabel"},
    {"AlignBtnLeft", "QToolButton"},
    {"AlignBtnCenter", "QToolButton"},
    {"AlignBtnRight", "QToolButton"},
    {"Label5", "QLabel"},
    {"Edit11", "QLineEdit"},
    {"Label18", "QLabel"},
    {"Button2", "QPushButton"},
    {"ScrollBox1", "QScrollArea"},
    {"ReglaVert", "QWidget"},
    {"ReglaHor", "QWidget"},
    {"Panel2", "QFrame"},
    {"Image1", "QLabel"},
    {"Shape1", "QFrame"},
    {"PProgress", "QFrame"},
    {"SpeedButton3", "QToolButton"},
    {"StatusBar1", "QStatusBar"},
    {"MainMenu1", "QMenuBar"},
    {"Archivo1", "QMenu"},
    {"Edicin1", "QMenu"},
    {"Idioma1", "QMenu"},
    {"Ayuda1", "QMenu"},
    {"LabelPopupMenu", "QMenu"},
    {"PanelPopupMenu", "QMenu"},
    {"PopupMenu1", "QMenu"},
    {"Abrir1", "QAction"},
    {"Guardarcomo1", "QAction"},
    {"Cerrar1", "QAction"},
    {"castellano1", "QAction"},
    {"English1", "QAction"},
    {"WebSite1", "QAction"},
    {"AcercadeZembrolat1", "QAction"},
    {"EliminarImagendeFondo1", "QAction"},
    {"Sequential1", "QAction"},
    {"Variabledata1", "QAction"},
    {"EImagenMenuOption", "QAction"},
    {"VariableQR1", "QAction"},
    {"Eliminar_imagen", "QAction"},
    {"Eliminar_etiqueta", "QAction"},
    {"TimerReglas", "QTimer"},
    {"TimerQR", "QTimer"},
};

struct ActionShortcut {
    const char* name;
    const char* keys;
};

// Copy, paste and delete each appear twice with the same keys under two action names, so both
// actions must keep them.
const ActionShortcut kShortcuts[] = {
    {"Nuevo1", "Ctrl+N"},        {"Guardar1", "Ctrl+S"},        {"Imprimir1", "Ctrl+P"},
    {"Salir1", "Alt+F4"},        {"Cortar1", "Ctrl+X"},         {"Copiar1", "Ctrl+C"},
    {"Pegar1", "Ctrl+V"},        {"Eliminar1", "Ctrl+Del"},     {"AyudadeZembrolat1", "F1"},
    {"LabelCopy", "Ctrl+C"},     {"LabelEliminar", "Ctrl+Del"}, {"Pegar2", "Ctrl+V"},
    {"Image_Left", "Ctrl+Left"}, {"Image_Right", "Ctrl+Right"}, {"Image_Up", "Ctrl+Up"},
    {"Image_Down", "Ctrl+Down"},
};

TEST(MainWindow, HasEveryNamedControlOfItsKind) {
    TFZembrolat window;
    for (const NamedControl& control : kControls) {
        SCOPED_TRACE(control.name);
        // findChild searches the whole object tree; the ASSERT ends the test at the first name not
        // found, since the class check would dereference null.
        const QObject* found = window.findChild<QObject*>(QString::fromLatin1(control.name));
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->inherits(control.className)) << found->metaObject()->className();
    }
    for (const ActionShortcut& shortcut : kShortcuts) {
        SCOPED_TRACE(shortcut.name);
        const QAction* action = window.findChild<QAction*>(QString::fromLatin1(shortcut.name));
        ASSERT_NE(action, nullptr);
        // Keys are parsed from their portable text, so the comparison does not depend on the
        // platform's key names.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(shortcut.keys)));
    }
}

TEST(MainWindow, StartsAsTheFormDescribesIt) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;

    // The asked-for 670 pixels are below the minimum height.
    EXPECT_EQ(window.size(), QSize(1060, 680));
    EXPECT_EQ(window.minimumSize(), QSize(800, 680));
    // The column's 233 pixels of the form, wider where its texts need it with this system's fonts
    // (the form-fit test checks that they show whole).
    EXPECT_GE(ui.Panel1->width(), 233);

    // The window registers itself both as the global FZembrolat and as the current labelHost().
    EXPECT_EQ(FZembrolat, &window);
    EXPECT_EQ(labelHost(), &window);
    EXPECT_EQ(window.sheetPanel(), ui.Panel2);
    EXPECT_EQ(ui.Image1->parentWidget(), ui.Panel2);
    EXPECT_EQ(ui.Shape1->parentWidget(), ui.Panel2);
    EXPECT_EQ(ui.SpeedButton3->parentWidget(), ui.PProgress);

    EXPECT_TRUE(ui.PProgress->isHidden());
    EXPECT_TRUE(ui.BCancelar->isHidden());
    EXPECT_FALSE(ui.Guardar1->isEnabled());
    EXPECT_TRUE(ui.IncluirImagen->isChecked());
    EXPECT_TRUE(ui.AlignBtnLeft->isChecked());
    EXPECT_EQ(ui.ComboLang->currentIndex(), 0);
    EXPECT_EQ(ui.PageControl1->currentWidget(), ui.TabSheet1);

    // Only the sequential page's tab shows until a label of another kind is selected.
    const QTabWidget* kinds = ui.PageControl2;
    EXPECT_TRUE(kinds->isTabVisible(kinds->indexOf(ui.TabSheet4)));
    for (QWidget* page : {ui.TabSheet5, ui.TabSheet6, ui.TabSheet7})
        EXPECT_FALSE(kinds->isTabVisible(kinds->indexOf(page)));

    // TimerReglas runs from the start every 500 ms; TimerQR is a 5 ms single-shot timer that stays
    // idle until something starts it.
    EXPECT_EQ(window.TimerReglas->interval(), 500);
    EXPECT_TRUE(window.TimerReglas->isActive());
    EXPECT_EQ(window.TimerQR->interval(), 5);
    EXPECT_TRUE(window.TimerQR->isSingleShot());
    EXPECT_FALSE(window.TimerQR->isActive());

    // Counts accept digits only.
    for (QLineEdit* edit : {ui.Edit3, ui.Edit4, ui.Edit5, ui.Edit10}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setText(QString());
        // A validator rejects the whole insertion when the result would not be digits only, so
        // "12a" leaves the box empty rather than keeping "12".
        edit->insert(QStringLiteral("12a"));
        EXPECT_EQ(edit->text(), QString());
        edit->insert(QStringLiteral("12"));
        EXPECT_EQ(edit->text(), QStringLiteral("12"));
    }
}

TEST(MainWindow, ScrolledAreaFollowsTheSheet) {
    TFZembrolat window;
    window.show();
    const Ui::TFZembrolat& ui = *window.ui;
    // Placed 15 pixels in, the sheet's right edge is at 1215 and its bottom at 415, and the scroll
    // contents must reach at least that far.
    ui.Panel2->setGeometry(15, 15, 1200, 400);
    const QRect area = ui.ScrollBox1Contents->geometry();
    EXPECT_GE(area.width(), 15 + 1200);
    EXPECT_GE(area.height(), 15 + 400);
}

struct ConversionCase {
    int widthPx;
    int widthMm;
    double mm;
    int px;
};

TEST(MainWindow, ConvertsMillimetresWithTheScreenWidth) {
    const GlobalsGuard guard;
    // Each case sets the screen to widthPx pixels over widthMm millimetres. 210 mm at 1920/527 is
    // 765.09 px and gives 765. At 2 px per mm, 1.25 mm is 2.5 px and gives 3 while -1.25 gives -3,
    // so halves round away from zero and signs mirror.
    const ConversionCase cases[] = {
        {1920, 527, 210.0, 765}, {1920, 527, 297.0, 1082},
        {1920, 527, 0.0, 0},     {1920, 527, -210.0, -765},
        {2, 1, 1.25, 3},         {2, 1, -1.25, -3},
        {2, 1, 1.2, 2},          {2, 1, -1.2, -2},
    };
    TFZembrolat window;
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.widthPx << " px / " << c.widthMm << " mm, " << c.mm);
        setScreenGeometryOverride([&c] { return ScreenGeometry{c.widthPx, c.widthMm}; });
        // The scale is read only here, so a new override has no effect until readScreenScale runs
        // again.
        window.readScreenScale();
        EXPECT_EQ(window.mmToPxX(c.mm), c.px);
        EXPECT_EQ(window.mmToPxY(c.mm), c.px);
    }

    setScreenGeometryOverride([] { return ScreenGeometry{1920, 527}; });
    window.readScreenScale();
    EXPECT_EQ(window.scaleX.pixels, 1920);
    EXPECT_EQ(window.scaleX.millimetres, 527);
    // The inverse is not rounded: 765 × 527 / 1920 is exactly 209.9765625 mm.
    EXPECT_DOUBLE_EQ(window.pxToMmX(765), 209.9765625);
    EXPECT_DOUBLE_EQ(window.pxToMmY(765), 209.9765625);
    EXPECT_DOUBLE_EQ(window.pxToMmX(-765), -209.9765625);
}

TEST(MainWindow, ScaleWithAZeroConvertsToZero) {
    const GlobalsGuard guard;
    TFZembrolat window;
    // A default SheetScale makes both directions return zero instead of dividing by zero.
    window.scaleX = window.scaleY = SheetScale{};
    EXPECT_EQ(window.mmToPxX(210.0), 0);
    EXPECT_EQ(window.pxToMmY(765), 0.0);

    // A screen reporting 0 mm is read into the scale the same way and also converts to zero.
    setScreenGeometryOverride([] { return ScreenGeometry{1920, 0}; });
    window.readScreenScale();
    EXPECT_EQ(window.mmToPxX(210.0), 0);
    EXPECT_EQ(window.mmToPxY(210.0), 0);
}

TEST(MainWindow, LabelCaptionDropsAcceleratorMarks) {
    // A single & is dropped, && becomes a literal &, and an & at the end goes; "a&&&b" is read as
    // && then &b, giving "a&b".
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("&Archivo"), QStringLiteral("Archivo")},
        {QStringLiteral("Save && exit"), QStringLiteral("Save & exit")},
        {QStringLiteral("a&&&b"), QStringLiteral("a&b")},
        {QStringLiteral("end&"), QStringLiteral("end")},
        {QString(), QString()},
    };
    for (const auto& [caption, shown] : cases)
        EXPECT_EQ(labelCaption(caption), shown) << caption.toStdString();
}

TEST(MainWindow, AppliesTheTextsOfEitherLanguage) {
    const GlobalsGuard guard;
    for (const bool spanish : {true, false}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        TFZembrolat window;
        const Ui::TFZembrolat& ui = *window.ui;
        // As the constructor applies the texts, before the first document reset.
        uiSpanish = spanish;
        // Clearing the document fields gives an empty project name, so the title ends in " - "
        // with nothing after it.
        window.projectPath.clear();
        window.printerName.clear();
        window.imagePath.clear();
        window.applyLanguage();

        EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - "));
        EXPECT_EQ(ui.Archivo1->title(), langText(0));
        EXPECT_EQ(ui.Guardar1->text(), langText(3));
        EXPECT_EQ(ui.Eliminar1->text(), langText(50));
        EXPECT_EQ(ui.PageControl1->tabText(ui.PageControl1->indexOf(ui.TabSheet3)), langText(39));
        EXPECT_EQ(ui.PageControl2->tabText(ui.PageControl2->indexOf(ui.TabSheet7)), langText(55));
        EXPECT_EQ(ui.GroupBox4->title(), langText(57));
        EXPECT_EQ(ui.LabelImpresora->text(), langText(37));
        // A label shows the file caption without its menu accelerator.
        EXPECT_EQ(ui.LblFile->text(), labelCaption(langText(0)));
        EXPECT_FALSE(ui.LblFile->text().contains(QLatin1Char('&')));
        EXPECT_EQ(ui.Label6->text(), langText(63));
        EXPECT_EQ(ui.AlignBtnCenter->toolTip(), langText(69));
        EXPECT_EQ(ui.SpeedButton7->text(), langText(19));
        EXPECT_EQ(ui.VariableQR1->text(), langText(55));
        EXPECT_EQ(window.SaveDialog1.title, langText(36));
        EXPECT_EQ(window.OpenPictureDialog1.filter, langText(82));
        // The numbering-system combo gets one text per system, taken from consecutive language
        // entries starting at 74.
        ASSERT_EQ(ui.ComboLang->count(), 4);
        for (int system = nsArabic; system <= nsRoman; ++system)
            EXPECT_EQ(ui.ComboLang->itemText(system), langText(74 + system));
    }
}

TEST(MainWindow, LanguageSwitchKeepsDocumentTextsAndSizeCaptions) {
    const GlobalsGuard guard;
    uiSpanish = false;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;

    // Only the last extension is dropped for the title, so the name keeps its inner dot.
    window.projectPath = QStringLiteral("/home/ana/trabajos/rifa.2024.zbl");
    window.printerName = QStringLiteral("Oficina");
    ui.LabelImpresora->setText(window.printerName);
    window.imagePath = QStringLiteral("/home/ana/fondo.png");
    ui.LblFile->setText(QStringLiteral("fondo.png"));
    window.OpenDialog1.title = QStringLiteral("kept");
    QTabWidget* kinds = ui.PageControl2;
    // Showing the QR page's tab instead of the sequential one makes applyLanguage use the size
    // captions for that kind of label.
    kinds->setTabVisible(kinds->indexOf(ui.TabSheet4), false);
    kinds->setTabVisible(kinds->indexOf(ui.TabSheet7), true);
    ui.ComboLang->setCurrentIndex(3);

    uiSpanish = true;
    window.applyLanguage();

    EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - rifa.2024"));
    EXPECT_EQ(ui.LabelImpresora->text(), QStringLiteral("Oficina"));
    EXPECT_EQ(ui.LblFile->text(), QStringLiteral("fondo.png"));
    EXPECT_EQ(window.OpenDialog1.title, QStringLiteral("kept"));
    // The test expects the combo to have no current item once its texts are replaced.
    EXPECT_EQ(ui.ComboLang->currentIndex(), -1);
    EXPECT_EQ(ui.ComboLang->itemText(nsRoman), langText(77));
    // A QR label's page is showing: height and width in millimetres, no text controls.
    EXPECT_EQ(ui.Label6->text(), langText(132) + QStringLiteral(" [mm]"));
    EXPECT_EQ(ui.Label7->text(), langText(131) + QStringLiteral(" [mm]"));
    EXPECT_TRUE(ui.Edit11->isHidden());
    EXPECT_TRUE(ui.Panel4->isHidden());
    EXPECT_TRUE(ui.AlignBtnRight->isHidden());
    EXPECT_FALSE(ui.Edit7->isHidden());

    kinds->setTabVisible(kinds->indexOf(ui.TabSheet7), false);
    kinds->setTabVisible(kinds->indexOf(ui.TabSheet4), true);
    // Switching the captions to the sequential kind must bring back the text captions and show the
    // hidden controls again.
    window.setPropertyCaptionsForType(ltSequential);
    EXPECT_EQ(ui.Label6->text(), langText(63));
    EXPECT_FALSE(ui.Edit11->isHidden());
    EXPECT_FALSE(ui.AlignBtnRight->isHidden());
}

TEST(MainWindow, SizeBoxesTakeDigitsOnlyForPictureLabels) {
    TFZembrolat window;
    QLineEdit* height = window.ui->Edit7;
    // For a picture label Edit7 takes digits only; for a text label any text, here "N.º ", is
    // accepted.
    window.setPropertyCaptionsForType(ltVariableImage);
    height->setText(QString());
    height->insert(QStringLiteral("x"));
    EXPECT_EQ(height->text(), QString());

    window.setPropertyCaptionsForType(ltVariableText);
    height->insert(QStringLiteral("N.\u00BA "));
    EXPECT_EQ(height->text(), QStringLiteral("N.\u00BA "));
}

TEST(MainWindow, TitleShowsTheProjectNameAsTyped) {
    const GlobalsGuard guard;
    TFZembrolat window;
    window.show();
    // Each name must reach the window system unchanged: markup-like text is not interpreted, "[*]"
    // is not taken as Qt's modified placeholder, and a Windows path with an upper-case extension
    // is cut to its base name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/trabajos/rifa <b>2024<i>.zbl"), QStringLiteral("rifa <b>2024<i>")},
        {QStringLiteral("/trabajos/lista[*].zbl"), QStringLiteral("lista[*]")},
        {QStringLiteral("C:\\Trabajos\\Rifa.ZBL"), QStringLiteral("Rifa")},
    };
    for (const auto& [path, name] : cases) {
        window.projectPath = path;
        window.showDocumentTitle();
        // What the window system gets, after Qt has looked for its modified mark.
        EXPECT_EQ(window.windowHandle()->title(), langText(78) + QStringLiteral(" - ") + name)
            << path.toStdString();
        EXPECT_EQ(window.getDocumentTitle(), name);
    }
}

TEST(MainWindow, CommandKeysReachTheMenuFromAnEditBox) {
    const GlobalsGuard guard;
    // Any uncaught error the program reports during the test becomes a test failure; the handler
    // is cleared at the end.
    setUncaughtHandler([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    TFZembrolat window;
    window.show();
    // Keys reach the focused box only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const Ui::TFZembrolat& ui = *window.ui;

    // Ctrl+C in the sheet-count box runs Copy, after the menus' handler took the count as typed
    // (the box takes it too as it changes; the count is put back to see the menus' handler).
    QSignalSpy copied(ui.Copiar1, &QAction::triggered);
    ui.Edit10->setFocus();
    QTest::keyClicks(ui.Edit10, QStringLiteral("25"));
    window.n_pliegos = 0;
    QTest::keyClick(ui.Edit10, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(window.n_pliegos, 25u);

    // Ctrl+Left on the labels page moves the selected label, not the cursor of the box.
    auto* label = new MyLabel(0, ui.Panel2, ltSequential, true);
    window.label_vector.push_back(label);
    window.selectedLabel = label;
    ui.PageControl1->setCurrentWidget(ui.TabSheet3);
    QSignalSpy moved(ui.Image_Left, &QAction::triggered);
    ui.Edit1->clear();
    ui.Edit1->setFocus();
    QTest::keyClicks(ui.Edit1, QStringLiteral("12.5"));
    QTest::keyClick(ui.Edit1, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(moved.count(), 1);
    // The cursor stays at 4, the end of "12.5", so the box never handled the key.
    EXPECT_EQ(ui.Edit1->cursorPosition(), 4);

    // Keys the window has no command for stay with the box; so do those of a disabled command.
    QTest::keyClick(ui.Edit1, Qt::Key_A, Qt::ControlModifier);
    // The box's own select-all shows that Ctrl+A stayed with it.
    EXPECT_EQ(ui.Edit1->selectedText(), QStringLiteral("12.5"));
    ui.Image_Left->setEnabled(false);
    ui.Edit1->end(false);
    QTest::keyClick(ui.Edit1, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(moved.count(), 1);
    // With Image_Left disabled, the box takes Ctrl+Left and moves its cursor back from the end.
    EXPECT_LT(ui.Edit1->cursorPosition(), 4);
    setUncaughtHandler({});
}

TEST(MainWindow, OpeningTheMenusTakesTheSheetCountAsTyped) {
    const GlobalsGuard guard;
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    // Cases run in order, with the count starting at 7 for each menu. Empty text leaves 7, and an
    // out-of-range number leaves the 40 before it. "$1F" is read as hexadecimal 31, and "-5" gives
    // 0.
    const std::pair<QString, uint64_t> cases[] = {
        {QString(), 7},           {QStringLiteral("40"), 40},  {QStringLiteral("99999999999"), 40},
        {QStringLiteral("0"), 0}, {QStringLiteral("$1F"), 31}, {QStringLiteral("-5"), 0},
    };
    for (QMenu* menu : {ui.Archivo1, ui.Edicin1, ui.Ayuda1}) {
        window.n_pliegos = 7;
        for (const auto& [typed, count] : cases) {
            // The digits validator is removed so that text such as "$1F" or "-5" can be set at
            // all.
            ui.Edit10->setValidator(nullptr);
            {
                // The menus' own reading, without the box's change handler.
                const QSignalBlocker quiet(ui.Edit10);
                ui.Edit10->setText(typed);
            }
            // Emitting aboutToShow runs the same reading as opening the menu, without showing it.
            emit menu->aboutToShow();
            EXPECT_EQ(window.n_pliegos, count)
                << menu->objectName().toStdString() << ": " << typed.toStdString();
        }
    }
}

TEST(MainWindow, DestroysItsLabelsBeforeItsControls) {
    const GlobalsGuard guard;
    setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    auto window = std::make_unique<TFZembrolat>();
    // The override is read into the window's scale before any label is made.
    window->readScreenScale();

    std::vector<QPointer<MyLabel>> watched;
    for (const LabelType kind : {ltSequential, ltVariableText, ltVariableImage, ltVariableQR}) {
        // A label made without a parent lands on the host's sheet panel, Panel2.
        auto* label = new MyLabel(3, nullptr, kind, true);
        EXPECT_EQ(label->parentWidget(), window->ui->Panel2);
        window->label_vector.push_back(label);
        watched.emplace_back(label);
    }
    window->selectedLabel = window->label_vector.back();
    // The clipboard label is a copy of the first label and must also be destroyed with the window.
    window->clipboardLabel = new MyLabel(window->label_vector.front());
    watched.emplace_back(window->clipboardLabel);

    // A label must go while the window can still serve it.
    const LabelHost* const host = window.get();
    int destroyedWithHost = 0;
    for (const QPointer<MyLabel>& label : watched)
        QObject::connect(label, &QObject::destroyed, [&] {
            if (labelHost() == host) ++destroyedWithHost;
        });

    // Deleting the window must delete every label, each one before labelHost() is cleared, and
    // then leave both globals null.
    window.reset();

    for (const QPointer<MyLabel>& label : watched)
        EXPECT_TRUE(label.isNull());
    EXPECT_EQ(destroyedWithHost, int(watched.size()));
    EXPECT_EQ(FZembrolat, nullptr);
    EXPECT_EQ(labelHost(), nullptr);
}

} // namespace
