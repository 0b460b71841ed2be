#include "editor/projectio.h"

#include "editor/TFZembrolat.h"
#include "platform/guard.h"
#include "platform/printers.h"
#include "platform/replacefile.h"
#include "platform/screen.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFZembrolat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <locale.h>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// A damaged file must never make the reader allocate by what the file claims: anything this big
// stops the test.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=512:allocator_may_return_null=0";
}
#endif

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray exampleBytes() {
    return readBytes(testDataPath(QStringLiteral("project/example.zbl")));
}

// Windows on a screen of a chosen scale that answer their dialogs from a script; no print queues
// (the PDF printer is the only one); errors that escape a command are collected.
class ProjectWindow : public ::testing::Test {
protected:
    NoCupsEnvironment noCups;

    ProjectWindow() {
        setUncaughtHandler([this](const QString& text) { uncaught.push_back(text); });
        useScale(1920, 508);
        cancelPrinting = false;
    }
    ~ProjectWindow() override {
        setUncaughtHandler({});
        setScreenGeometryOverride({});
        uiSpanish = savedLanguage;
        cancelPrinting = false;
    }

    // The scale of windows made (or documents reset) from now on.
    static void useScale(int pixels, int millimetres) {
        setScreenGeometryOverride([=] { return ScreenGeometry{pixels, millimetres}; });
    }

    // A titled, modified document with one label that a failed open or save must leave alone.
    void makeOwnDocument(TFZembrolat& window) {
        ownPath = folder.filePath(QStringLiteral("own.zbl"));
        window.projectPath = ownPath;
        window.showDocumentTitle();
        ownLabel = new MyLabel(0, nullptr, ltSequential, true);
        ownLabel->move(37, 41);
        window.label_vector.push_back(ownLabel);
        window.ui->Guardar1->setEnabled(true);
    }
    void expectOwnDocumentUntouched(const TFZembrolat& window) {
        EXPECT_EQ(window.projectPath, ownPath);
        EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - own"));
        ASSERT_FALSE(ownLabel.isNull());
        ASSERT_EQ(window.label_vector.size(), 1u);
        EXPECT_EQ(window.label_vector[0], ownLabel.data());
        EXPECT_EQ(ownLabel->pos(), QPoint(37, 41));
        EXPECT_TRUE(window.isModified());
    }

    // Texts of the message boxes shown so far (questions with an OK button only).
    std::vector<QString> messagesShown() const {
        std::vector<QString> texts;
        for (const ScriptedPrompter::Shown& shown : prompt.questions)
            if (shown.buttons == Prompter::Buttons::Ok) texts.push_back(shown.text);
        for (const ScriptedPrompter::Shown& shown : prompt.messages)
            texts.push_back(shown.text);
        return texts;
    }
    bool shownMessageStartingWith(const QString& start) const {
        for (const QString& text : messagesShown())
            if (text.startsWith(start)) return true;
        return false;
    }

    ScriptedPrompter prompt;
    std::vector<QString> uncaught;
    QTemporaryDir folder;
    QString ownPath;
    QPointer<MyLabel> ownLabel;
    const bool savedLanguage = uiSpanish;
};

// The worked example's document, built in the window as a user would leave it.
void buildExample(TFZembrolat& window) {
    Ui::TFZembrolat& ui = *window.ui;
    ui.LabelImpresora->setText(QStringLiteral("Office Laser"));
    window.setPrinterMissing(false);
    window.dmOrientation = 1;
    window.dmPaperSize = 9;
    ui.LabelPapel->setText(QStringLiteral("A4"));
    ui.LabelImprimible->setText(QStringLiteral("210 \u00D7 297  mm"));
    window.papermmx = 209.9733;
    window.papermmy = 296.96775;
    window.n_pliegos = 500;
    window.imagePath = QStringLiteral("C:\\Plantillas\\fondo.png");
    ui.IncluirImagen->setChecked(false);
    ui.Image1->setGeometry(0, 0, 794, 1123);
    window.borde = QMargins(0, 0, 0, 0);
    window.ajustePredeterminado = 1;

    auto* number = new MyLabel(500, nullptr, ltSequential, true);
    window.label_vector.push_back(number);
    number->textoPrevio = QStringLiteral("No.");
    number->desde = 1;
    number->hasta = 500;
    LabelFont blue = number->labelFont;
    blue.color = QColor(0, 0, 128);
    number->formatNumber(1);
    number->setFont(blue);
    number->setGeometry(100, 50, 120, number->height());

    auto* names = new MyLabel(500, nullptr, ltVariableText, true);
    window.label_vector.push_back(names);
    names->vData = {QStringLiteral("Ana P\u00E9rez"), QStringLiteral("Luis G\u00F3mez")};
    names->formatVariableText(names->vData.first());
    names->inclinacion = 900;
    names->alignment = laCenter;
    LabelFont underlined = names->labelFont;
    underlined.font.setPointSize(14);
    underlined.font.setUnderline(true);
    names->setFont(underlined);
    names->setGeometry(100, 100, 160, names->height());

    auto* photo = new MyLabel(500, nullptr, ltVariableImage, true);
    window.label_vector.push_back(photo);
    photo->vData = {QStringLiteral("C:\\Fotos\\ana.jpg")};
    photo->imagenEnBlanco = false;
    photo->setGeometry(200, 50, 113, 113);

    auto* code = new MyLabel(500, nullptr, ltVariableQR, true);
    window.label_vector.push_back(code);
    code->vData = {QStringLiteral("A-0001"), QStringLiteral("A-0002")};
    code->imagenEnBlanco = false;
    code->setGeometry(300, 50, 113, 113);
}

bool runDeferredAction(TFZembrolat& window) {
    if (!window.deferredActionTimer || !window.deferredActionTimer->isActive()) return false;
    QSignalSpy fired(window.deferredActionTimer, &QTimer::timeout);
    return fired.wait(5000);
}

// ---------------------------------------------------------------------------------------------

TEST_F(ProjectWindow, SavesTheExampleByteForByte) {
    TFZembrolat window;
    buildExample(window);
    window.projectPath = folder.filePath(QStringLiteral("example.zbl"));
    window.ui->Guardar1->setEnabled(true);

    window.ui->Guardar1->trigger();

    EXPECT_TRUE(uncaught.empty()) << uncaught.front().toStdString();
    EXPECT_EQ(readBytes(window.projectPath), exampleBytes());
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - ") + langText(105))
        << "saving does not change the caption";
}

TEST_F(ProjectWindow, OpensTheExample) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString path = folder.filePath(QStringLiteral("example.zbl"));
    ASSERT_TRUE(writeBytes(path, exampleBytes()));

    window.openProject(path);

    EXPECT_TRUE(uncaught.empty());
    EXPECT_FALSE(shownMessageStartingWith(langText(88)));
    EXPECT_EQ(window.projectPath, path);
    EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - example"));
    EXPECT_FALSE(window.isModified());

    // "Office Laser" is not installed here: marked missing, its name kept for the next save.
    EXPECT_TRUE(window.isPrinterMissing());
    EXPECT_EQ(ui.LabelImpresora->text(), langText(102));
    EXPECT_EQ(window.printerName, QStringLiteral("Office Laser"));
    // A language switch says it in the new language; the name is still kept.
    const bool spanish = uiSpanish;
    uiSpanish = !spanish;
    window.applyLanguage();
    EXPECT_EQ(ui.LabelImpresora->text(), langText(102));
    EXPECT_TRUE(window.isPrinterMissing());
    uiSpanish = spanish;
    window.applyLanguage();
    EXPECT_EQ(ui.LabelImpresora->text(), langText(102));
    EXPECT_EQ(window.printerName, QStringLiteral("Office Laser"));
    // A paper that no printer here can take says there is no printer for the document, also in
    // the language switched to; the document still names its own printer.
    window.setPrinterPaper(0, 0, 0, kPortrait);
    ASSERT_EQ(ui.LabelImpresora->text(), langText(111));
    uiSpanish = !spanish;
    window.applyLanguage();
    EXPECT_EQ(ui.LabelImpresora->text(), langText(111));
    EXPECT_TRUE(window.isPrinterMissing());
    uiSpanish = spanish;
    window.applyLanguage();
    EXPECT_EQ(ui.LabelImpresora->text(), langText(111));
    EXPECT_EQ(window.printerName, QStringLiteral("Office Laser"));
    EXPECT_EQ(window.dmOrientation, 1);
    EXPECT_EQ(window.dmPaperSize, 9);
    EXPECT_EQ(window.paperName, QStringLiteral("A4"));
    EXPECT_EQ(ui.LabelPapel->text(), QStringLiteral("A4"));
    EXPECT_EQ(window.papermmx, 209.973);
    EXPECT_EQ(window.papermmy, 296.968);
    EXPECT_EQ(ui.LabelImprimible->text(), QStringLiteral("210 \u00D7 297  mm"));
    EXPECT_EQ(window.n_pliegos, 500u);
    EXPECT_EQ(ui.Edit10->text(), QStringLiteral("500"));
    EXPECT_FALSE(ui.IncluirImagen->isChecked());
    EXPECT_EQ(window.borde, QMargins(0, 0, 0, 0));
    EXPECT_EQ(window.ajustePredeterminado, 1);
    // 209.973 and 296.968 mm at 1920 px over 508 mm; the frame covers the sheet, as the file's
    // printer is missing.
    EXPECT_EQ(ui.Panel2->size(), QSize(794, 1122));
    EXPECT_EQ(ui.Shape1->geometry(), QRect(0, 0, 794, 1122));

    ASSERT_EQ(window.label_vector.size(), 4u);
    const std::vector<QPoint> positions = {{100, 50}, {100, 100}, {200, 50}, {300, 50}};
    const LabelType kinds[] = {ltSequential, ltVariableText, ltVariableImage, ltVariableQR};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MyLabel* label = window.label_vector[i];
        EXPECT_EQ(label->type, kinds[i]);
        EXPECT_EQ(label->pos(), positions[i]);
        // Shown on the sheet (the window itself is never shown here).
        EXPECT_TRUE(label->isVisibleTo(ui.Panel2));
        EXPECT_EQ(label->nPliegos, 500u);
    }
    EXPECT_EQ(window.selectedLabel, window.label_vector[0]);

    const MyLabel& number = *window.label_vector[0];
    EXPECT_EQ(number.texto, QStringLiteral("No.0001"));
    EXPECT_EQ(number.shownText(), QStringLiteral("No.0001"));
    EXPECT_TRUE(number.frameShown);
    EXPECT_TRUE(number.isTransparent());
    EXPECT_EQ(number.desde, 1);
    EXPECT_EQ(number.hasta, 500);
    EXPECT_EQ(number.incremento, 1);
    EXPECT_EQ(number.digitos, 4);
    EXPECT_EQ(number.completarCon, QLatin1Char('0'));
    EXPECT_EQ(number.textoPrevio, QStringLiteral("No."));
    EXPECT_EQ(number.canvasFont.font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(number.canvasFont.font.pointSize(), 20);
    EXPECT_EQ(number.canvasFont.color, QColor(0, 0, 128));
    EXPECT_EQ(number.fontColor, 128 * 65536);

    const MyLabel& names = *window.label_vector[1];
    EXPECT_EQ(names.texto, QStringLiteral("Ana P\u00E9rez"));
    EXPECT_EQ(names.vData,
              QStringList({QStringLiteral("Ana P\u00E9rez"), QStringLiteral("Luis G\u00F3mez")}));
    EXPECT_EQ(names.inclinacion, 900);
    EXPECT_EQ(names.textAngle(), 900);
    EXPECT_EQ(names.alignment, laCenter);
    EXPECT_EQ(names.canvasFont.font.pointSize(), 14);
    EXPECT_TRUE(names.canvasFont.font.underline());
    EXPECT_FALSE(names.canvasFont.font.bold());
    EXPECT_FALSE(names.frameShown);

    // The photo is not there: the broken-image picture, and its error kept for the list.
    const MyLabel& photo = *window.label_vector[2];
    EXPECT_EQ(photo.size(), QSize(113, 113));
    EXPECT_EQ(photo.vData, QStringList{QStringLiteral("C:\\Fotos\\ana.jpg")});
    EXPECT_EQ(photo.failedItems, std::vector<uint32_t>{0});
    ASSERT_EQ(photo.itemErrors.size(), 1u);
    EXPECT_FALSE(photo.itemErrors.begin()->second.isEmpty());
    EXPECT_EQ(photo.bitmap, QImage(QStringLiteral(":/BrokenImage.bmp")));

    const MyLabel& code = *window.label_vector[3];
    EXPECT_EQ(code.size(), QSize(113, 113));
    EXPECT_EQ(code.vData, QStringList({QStringLiteral("A-0001"), QStringLiteral("A-0002")}));
    EXPECT_EQ(code.currentItem, QStringLiteral("A-0001"));
    EXPECT_FALSE(code.bitmap.isNull());
    EXPECT_FALSE(code.imagenEnBlanco);

    // Saved again, the image and QR lists are still there, and so are the printer and the
    // background picture that are not on this machine.
    const QString again = folder.filePath(QStringLiteral("again.zbl"));
    prompt.files = {again};
    window.saveProjectAs();
    const ProjectParseResult saved = loadProjectFile(again);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.data.printerName, QStringLiteral("Office Laser"));
    EXPECT_EQ(saved.data.imagePath, QStringLiteral("C:\\Plantillas\\fondo.png"));
    ASSERT_EQ(saved.data.labels.size(), 4u);
    EXPECT_EQ(saved.data.labels[2].vData, photo.vData);
    EXPECT_EQ(saved.data.labels[3].vData, code.vData);
    EXPECT_EQ(saved.data.labels[1].vData, names.vData);
}

// What the screen shows after an open into the shown window, read from the window's backing
// store: every label is painted on the sheet, also when a document replaces another one and when
// the background picture was missing.
TEST_F(ProjectWindow, OpenedLabelsArePaintedOnTheScreen) {
    const QString path = folder.filePath(QStringLiteral("example.zbl"));
    ASSERT_TRUE(writeBytes(path, exampleBytes()));
    TFZembrolat window;
    window.show();
    QTest::qWait(50);
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        window.openProject(path);
        ASSERT_EQ(window.label_vector.size(), 4u);
        QTest::qWait(50);
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_FALSE(screen.isNull());
        for (const MyLabel* label : window.label_vector) {
            const QRect onScreen(label->mapTo(&window, QPoint(0, 0)), label->size());
            int dark = 0;
            for (int y = onScreen.top(); y <= onScreen.bottom(); ++y)
                for (int x = onScreen.left(); x <= onScreen.right(); ++x)
                    if (qGray(screen.pixel(x, y)) < 128) ++dark;
            EXPECT_GT(dark, 20) << "label " << label->type << " at " << onScreen.x() << ","
                                << onScreen.y();
        }
    }
}

TEST_F(ProjectWindow, WriteThenReadGivesBackEveryPosition) {
    struct Scale {
        int pixels;
        int millimetres;
    };
    for (const Scale scale :
         {Scale{1920, 508}, Scale{1920, 527}, Scale{3840, 600}, Scale{1366, 344}}) {
        SCOPED_TRACE(testing::Message() << scale.pixels << "/" << scale.millimetres);
        useScale(scale.pixels, scale.millimetres);
        TFZembrolat window;
        constexpr int kFirst = -500;
        constexpr int kLast = 5000;
        for (int left = kFirst; left <= kLast; ++left) {
            auto* label = new MyLabel(0, nullptr, ltSequential, false);
            label->move(left, kFirst + kLast - left);
            window.label_vector.push_back(label);
        }
        window.projectPath = folder.filePath(QStringLiteral("positions.zbl"));
        window.saveProject();
        window.openProject(window.projectPath);

        ASSERT_EQ(window.label_vector.size(), size_t(kLast - kFirst + 1));
        int wrong = 0;
        for (int left = kFirst; left <= kLast; ++left) {
            const QPoint at = window.label_vector[size_t(left - kFirst)]->pos();
            if (at != QPoint(left, kFirst + kLast - left) && ++wrong < 5)
                ADD_FAILURE() << "left " << left << " came back as " << at.x() << ", " << at.y();
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(ProjectWindow, OldVersions) {
    // A text label at 12 (whole mm below 103, else tenths of a mm) counting from 4 with the old
    // Roman code 1, and an image label, whose positions are always tenths.
    const QString body = QStringLiteral("[Etiqueta_0]\nType=0\nTexto=x\nX_mm=12\nY_mm=24\n"
                                        "Desde=4\nNumeracion=1\n"
                                        "[Etiqueta_1]\nType=2\nvDataSize=0\nX_mm=12\nY_mm=24\n"
                                        "Width=40\nHeight=40\nimagenEnBlanco=1\n");
    struct Row {
        const char* name;
        const char* firstLine;
        QPoint textAt;
        NumeralSystem numeracion;
    };
    // 12 mm is 45 px at 1920 px over 508 mm, 1.2 mm 5 px.
    const Row rows[] = {
        {"no version line", "", {45, 91}, nsRoman},
        {"102", "major_minor_version=102\n", {45, 91}, nsRoman},
        {"103", "major_minor_version=103\n", {5, 9}, nsRoman},
        {"301", "major_minor_version=301\n", {5, 9}, nsRoman},
        {"302", "major_minor_version=302\n", {5, 9}, nsChinese},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QString::fromLatin1(row.name) + ".zbl");
        ASSERT_TRUE(writeBytes(path, (QString::fromLatin1(row.firstLine) + body).toUtf8()));
        TFZembrolat window;
        window.openProject(path);
        ASSERT_EQ(window.projectPath, path);
        ASSERT_EQ(window.label_vector.size(), 2u);
        const MyLabel& number = *window.label_vector[0];
        EXPECT_EQ(number.pos(), row.textAt);
        EXPECT_EQ(number.numeracion, row.numeracion);
        EXPECT_EQ(number.texto,
                  row.numeracion == nsRoman ? QStringLiteral("IV") : QStringLiteral("\u8086"));
        EXPECT_EQ(window.label_vector[1]->pos(), QPoint(5, 9));
        EXPECT_EQ(window.label_vector[1]->size(), QSize(40, 40));
    }
}

// Damaged files, opened over a modified document of the user's (answered No): each either opens
// or shows its message and leaves that document as it was, path included, so that its next Save
// goes where it always went.
TEST_F(ProjectWindow, DamagedFilesOpenOrLeaveTheDocumentAlone) {
    const QByteArray example = exampleBytes();
    ASSERT_FALSE(example.isEmpty());
    const QByteArray head = "major_minor_version=905\n[Impresora]\n";
    std::mt19937 random(20240611);
    QByteArray noise(4096, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random() & 0xFF);

    struct Row {
        QString name;
        QByteArray bytes;
        int textId;     // 0: the file opens
        QString detail; // after the text (for 88)
        std::function<void(const TFZembrolat&)> check;
    };
    std::vector<Row> rows;
    // Cut after every line: it fails while a count of items, the five lines of a picture label
    // or the three colour lines are incomplete.
    const std::vector<int> failing = {39, 40, 46, 47, 48, 64, 65, 71, 72, 73, 74,
                                      75, 76, 77, 80, 81, 82, 83, 84, 85, 86, 87};
    qsizetype cut = 3;
    for (int lines = 1; lines <= 88; ++lines) {
        cut = example.indexOf('\n', cut) + 1;
        const bool fails = std::find(failing.begin(), failing.end(), lines) != failing.end();
        rows.push_back(
            {QStringLiteral("cut after line %1").arg(lines), example.left(cut), fails ? 88 : 0,
             fails ? QStringLiteral("List index out of bounds (%1)").arg(lines) : QString(),
             nullptr});
    }
    const auto sameAsExample = [](const TFZembrolat& w) {
        ASSERT_EQ(w.label_vector.size(), 4u);
        EXPECT_EQ(w.label_vector[1]->texto, QStringLiteral("Ana P\u00E9rez"));
        EXPECT_EQ(w.label_vector[3]->pos(), QPoint(300, 50));
        EXPECT_EQ(w.n_pliegos, 500u);
    };
    rows.push_back({QStringLiteral("vDataSize=2147483647"),
                    head + "[Etiqueta_0]\nType=1\nvDataSize=2147483647\nvDataItem=a\n", 88,
                    QStringLiteral("List index out of bounds (6)"), nullptr});
    rows.push_back({QStringLiteral("vDataSize=99999999999"),
                    head + "[Etiqueta_0]\nType=1\nvDataSize=99999999999\nvDataItem=a\n", 88,
                    QStringLiteral("stoi argument out of range"), nullptr});
    rows.push_back({QStringLiteral("Type=x"), head + "[Etiqueta_0]\nType=x\n", 88,
                    QStringLiteral("invalid stoi argument"), nullptr});
    rows.push_back({QStringLiteral("Digitos=2000000000"),
                    head + "[Etiqueta_0]\nType=0\nTexto=a\nDesde=7\nDigitos=2000000000\n", 0,
                    QString(), [](const TFZembrolat& w) {
                        ASSERT_EQ(w.label_vector.size(), 1u);
                        EXPECT_EQ(w.label_vector[0]->digitos, 1000);
                        EXPECT_EQ(w.label_vector[0]->texto, QString(999, u'0') + u'7');
                    }});
    rows.push_back({QStringLiteral("Width=2000000000"),
                    head + "[Etiqueta_0]\nType=2\nvDataSize=0\nX_mm=1\nY_mm=1\n"
                           "Width=2000000000\nHeight=2000000000\nimagenEnBlanco=1\n",
                    0, QString(), [](const TFZembrolat& w) {
                        ASSERT_EQ(w.label_vector.size(), 1u);
                        EXPECT_EQ(w.label_vector[0]->size(), QSize(30, 30));
                    }});
    // The largest label sizes a file may hold: no picture at the label's size is made for them.
    rows.push_back({QStringLiteral("Width=100000"),
                    head + "[Etiqueta_0]\nType=2\nvDataSize=0\nX_mm=1\nY_mm=1\n"
                           "Width=100000\nHeight=100000\nimagenEnBlanco=1\n"
                           "[Etiqueta_1]\nType=3\nvDataSize=1\nvDataItem=a\nX_mm=1\nY_mm=1\n"
                           "Width=100000\nHeight=100000\nimagenEnBlanco=0\n",
                    0, QString(), [](const TFZembrolat& w) {
                        ASSERT_EQ(w.label_vector.size(), 2u);
                        EXPECT_EQ(w.label_vector[0]->size(), QSize(100000, 100000));
                        EXPECT_EQ(w.label_vector[1]->size(), QSize(100000, 100000));
                    }});
    rows.push_back({QStringLiteral("papermmx=1e308"),
                    head + "papermmx=1e308\npapermmy=1e400\n[Etiqueta_0]\nType=0\nTexto=a\n", 0,
                    QString(), [](const TFZembrolat& w) {
                        // The paper of the printer the reset chose.
                        EXPECT_GT(w.papermmx, 50.0);
                        EXPECT_LT(w.papermmx, 1000.0);
                        EXPECT_LT(w.ui->Panel2->width(), 5000);
                    }});
    // Positions so far off that the label's or picture's right edge would not fit in an int.
    rows.push_back({QStringLiteral("img_Top=2147483647"),
                    head + "[Imagen]\nimg_Left=-2147483648\nimg_Top=2147483647\nimg_Width=100000\n"
                           "img_Height=100000\n[Etiqueta_0]\nType=0\nTexto=a\n",
                    0, QString(), [](const TFZembrolat& w) {
                        EXPECT_EQ(w.ui->Image1->geometry(), QRect(0, 0, 100000, 100000));
                    }});
    for (const char* version : {"102", "905"}) {
        rows.push_back({QStringLiteral("X_mm=2147483647 in version %1").arg(QLatin1String(version)),
                        QByteArray("major_minor_version=") + version +
                            "\n[Etiqueta_0]\nType=0\nTexto=a\nX_mm=2147483647\nY_mm=-2147483647\n"
                            "Width=100000\n[Etiqueta_1]\nType=2\nvDataSize=0\nX_mm=2147483647\n"
                            "Y_mm=-2147483647\nWidth=100\nHeight=100\nimagenEnBlanco=1\n",
                        0, QString(), [](const TFZembrolat& w) {
                            ASSERT_EQ(w.label_vector.size(), 2u);
                            for (const MyLabel* label : w.label_vector)
                                EXPECT_EQ(label->pos(),
                                          MyLabel(0, nullptr, label->type, false).pos());
                        }});
    }
    // More labels than a project may hold; the most it may hold opens.
    for (const int count : {10000, 10001, 300000}) {
        QByteArray bytes = head + "[Etiqueta_0]\nType=0\n";
        for (int i = 0; i < count; ++i)
            bytes += "Texto=" + QByteArray::number(i) + "\n";
        const bool opens = count <= 10000;
        rows.push_back(
            {QStringLiteral("%1 labels").arg(count), bytes, opens ? 0 : 88,
             opens ? QString()
                   : QStringLiteral("The project has %1 labels; a project can have at most 10000.")
                         .arg(count),
             [](const TFZembrolat& w) { EXPECT_EQ(w.label_vector.size(), 10000u); }});
    }
    rows.push_back({QStringLiteral("empty file"), QByteArray(), 88,
                    QStringLiteral("No project data"), nullptr});
    rows.push_back(
        {QStringLiteral("random bytes"), noise, 88, QStringLiteral("No project data"), nullptr});
    rows.push_back({QStringLiteral("Latin-1 copy"),
                    readBytes(testDataPath(QStringLiteral("project/example-cp1252.zbl"))), 0,
                    QString(), sameAsExample});
    rows.push_back({QStringLiteral("UTF-16 copy"),
                    readBytes(testDataPath(QStringLiteral("project/example-utf16le.zbl"))), 0,
                    QString(), sameAsExample});
    rows.push_back(
        {QStringLiteral("a file that is not there"), QByteArray(), 86, QString(), nullptr});
    rows.push_back({QStringLiteral("a folder"), QByteArray(), 86, QString(), nullptr});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        QString path = folder.filePath(QStringLiteral("damaged.zbl"));
        if (row.name == QStringLiteral("a file that is not there")) {
            path = folder.filePath(QStringLiteral("nowhere.zbl"));
        } else if (row.name == QStringLiteral("a folder")) {
            path = folder.filePath(QStringLiteral("folder.zbl"));
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            ASSERT_TRUE(writeBytes(path, row.bytes));
        }
        ScriptedPrompter script;
        TFZembrolat window;
        makeOwnDocument(window);
        script.answers = {idNo};

        window.openProject(path);

        EXPECT_TRUE(uncaught.empty());
        ASSERT_GE(script.questions.size(), 1u);
        EXPECT_EQ(script.questions[0].buttons, Prompter::Buttons::YesNoCancel);
        std::vector<ScriptedPrompter::Shown> failures;
        for (const ScriptedPrompter::Shown& shown : script.questions)
            if (shown.text.startsWith(langText(86)) || shown.text.startsWith(langText(88)))
                failures.push_back(shown);
        if (row.textId == 0) {
            EXPECT_TRUE(failures.empty()) << failures.front().text.toStdString();
            EXPECT_EQ(window.projectPath, path);
            EXPECT_FALSE(window.isModified());
            EXPECT_TRUE(ownLabel.isNull());
            for (const MyLabel* label : window.label_vector)
                EXPECT_TRUE(label->isVisibleTo(window.ui->Panel2));
            if (row.check) row.check(window);
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].caption, langText(78));
        if (row.textId == 88) {
            EXPECT_EQ(failures[0].text, langText(88) + row.detail);
            EXPECT_EQ(failures[0].icon, Prompter::Icon::None);
        } else {
            EXPECT_TRUE(failures[0].text.startsWith(langText(86) + path + QStringLiteral("\n(")));
            EXPECT_EQ(failures[0].icon, Prompter::Icon::Error);
        }
        expectOwnDocumentUntouched(window);

        // The next Save writes the user's own file, never the one that failed to open.
        const QByteArray damagedBefore = readBytes(path);
        window.ui->Guardar1->trigger();
        EXPECT_TRUE(uncaught.empty());
        EXPECT_EQ(readBytes(path), damagedBefore);
        const ProjectParseResult own = loadProjectFile(ownPath);
        ASSERT_TRUE(own.ok);
        EXPECT_EQ(own.data.labels.size(), 1u);
    }
}

TEST_F(ProjectWindow, OpenFromTheMenuClosesTheDocumentOnlyOnceTheFileIsRead) {
    const QString damaged = folder.filePath(QStringLiteral("damaged.zbl"));
    // Cut in the middle of a label's items.
    ASSERT_TRUE(writeBytes(damaged, exampleBytes().left(exampleBytes().indexOf("vDataItem=Luis"))));
    const QString good = folder.filePath(QStringLiteral("good.zbl"));
    ASSERT_TRUE(writeBytes(good, exampleBytes()));

    TFZembrolat window;
    makeOwnDocument(window);
    prompt.files = {damaged};
    prompt.answers = {idNo};
    window.ui->Abrir1->trigger();
    // Asked, but nothing closed before the file has been read.
    ASSERT_EQ(prompt.questions.size(), 1u);
    expectOwnDocumentUntouched(window);
    ASSERT_TRUE(runDeferredAction(window));
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_TRUE(prompt.questions[1].text.startsWith(langText(88)));
    expectOwnDocumentUntouched(window);

    // Answered No once more, a readable file replaces the document without a second question.
    prompt.files = {good};
    prompt.answers = {idNo};
    window.ui->Abrir1->trigger();
    ASSERT_TRUE(runDeferredAction(window));
    EXPECT_EQ(prompt.questions.size(), 3u);
    EXPECT_TRUE(ownLabel.isNull());
    EXPECT_EQ(window.projectPath, good);
    EXPECT_EQ(window.label_vector.size(), 4u);
    EXPECT_FALSE(window.isModified());
    EXPECT_TRUE(uncaught.empty());
}

// The first item of each image and QR label after an open: a picture, a placeholder, nothing,
// or the broken-image picture with the loader's reason kept for the list.
TEST_F(ProjectWindow, FirstPicturesOfImageAndQrLabels) {
    TFZembrolat window;
    const QString png = testDataPath(QStringLiteral("images/rect.png"));
    const QString missing = folder.filePath(QStringLiteral("gone.png"));
    const QImage untouched(7, 7, QImage::Format_RGB32);
    struct Row {
        const char* name;
        LabelType type;
        bool blank;
        QStringList items;
        enum { Untouched, Empty, Loaded, Broken, Symbol } bitmap;
    };
    const Row rows[] = {
        {"image placeholder", ltVariableImage, true, {png}, Row::Untouched},
        {"image without items", ltVariableImage, false, {}, Row::Untouched},
        {"image", ltVariableImage, false, {png, missing}, Row::Loaded},
        {"image no loader takes",
         ltVariableImage,
         false,
         {QStringLiteral("a.xyz"), png},
         Row::Empty},
        {"image not there", ltVariableImage, false, {missing, png}, Row::Broken},
        {"QR placeholder", ltVariableQR, true, {QStringLiteral("A-1")}, Row::Untouched},
        {"QR without items", ltVariableQR, false, {}, Row::Untouched},
        {"QR",
         ltVariableQR,
         false,
         {QStringLiteral("No 000123"), QStringLiteral("x")},
         Row::Symbol},
    };
    std::vector<MyLabel*> images;
    std::vector<MyLabel*> codes;
    for (const Row& row : rows) {
        auto* label = new MyLabel(0, nullptr, row.type, true);
        window.label_vector.push_back(label);
        label->resize(113, 113);
        label->imagenEnBlanco = row.blank;
        label->vData = row.items;
        label->bitmap = untouched;
        (row.type == ltVariableImage ? images : codes).push_back(label);
    }
    window.loadImageLabels(images);
    window.loadQrLabels(codes);

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const MyLabel& label = *window.label_vector[i];
        EXPECT_EQ(label.failedItems.empty(), row.bitmap != Row::Broken);
        EXPECT_EQ(label.itemErrors.empty(), row.bitmap != Row::Broken);
        switch (row.bitmap) {
        case Row::Untouched:
            EXPECT_EQ(label.bitmap, untouched);
            break;
        case Row::Empty:
            EXPECT_TRUE(label.bitmap.isNull());
            break;
        case Row::Loaded:
            EXPECT_EQ(label.bitmap.convertToFormat(QImage::Format_RGB32),
                      QImage(png).convertToFormat(QImage::Format_RGB32));
            break;
        case Row::Broken:
            EXPECT_EQ(label.bitmap, QImage(QStringLiteral(":/BrokenImage.bmp")));
            EXPECT_EQ(label.failedItems, std::vector<uint32_t>{0});
            ASSERT_EQ(label.itemErrors.count(missing), 1u);
            EXPECT_FALSE(label.itemErrors.at(missing).isEmpty());
            break;
        case Row::Symbol: {
            EXPECT_EQ(label.currentItem, row.items.first());
            ASSERT_FALSE(label.bitmap.isNull());
            if (zbarimg.isEmpty()) break;
            // Enlarged, with a white margin, for the scanner.
            QImage scan(label.bitmap.width() * 4 + 80, label.bitmap.height() * 4 + 80,
                        QImage::Format_RGB32);
            scan.fill(Qt::white);
            {
                QPainter painter(&scan);
                painter.drawImage(
                    QRect(40, 40, label.bitmap.width() * 4, label.bitmap.height() * 4),
                    label.bitmap);
            }
            const QString file = folder.filePath(QStringLiteral("qr.png"));
            ASSERT_TRUE(scan.save(file));
            QProcess zbar;
            zbar.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), file});
            ASSERT_TRUE(zbar.waitForFinished(30000));
            EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), row.items.first());
            break;
        }
        }
    }
}

TEST_F(ProjectWindow, PrinterNamesMatchWhateverTheCase) {
    const QString pdf = pdfPrinterName();
    ASSERT_FALSE(pdf.isEmpty());
    struct Row {
        const char* name;
        std::optional<QString> printerLine;
        bool found;
        QString missingName; // the document's printer name when it is missing
    };
    const Row rows[] = {
        {"installed, other case", QStringLiteral("PrinterName=") + pdf.toUpper() + u'\n', true,
         QString()},
        {"not installed", QStringLiteral("PrinterName=Office Laser\n"), false,
         QStringLiteral("Office Laser")},
        {"empty name", QStringLiteral("PrinterName=\n"), false, QString()},
        {"no printer line", std::nullopt, false, QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QStringLiteral("printer.zbl"));
        ASSERT_TRUE(writeBytes(path, (QStringLiteral("major_minor_version=905\n") +
                                      row.printerLine.value_or(QString()) +
                                      QStringLiteral("papermmx=100\npapermmy=150\n"))
                                         .toUtf8()));
        TFZembrolat window;
        const Ui::TFZembrolat& ui = *window.ui;
        window.openProject(path);
        ASSERT_EQ(window.projectPath, path);
        const QRect sheet(0, 0, window.mmToPxX(100), window.mmToPxY(150));
        EXPECT_EQ(ui.Panel2->geometry().size(), sheet.size());
        if (row.found) {
            EXPECT_FALSE(window.isPrinterMissing());
            EXPECT_EQ(window.printerName, pdf);
            EXPECT_EQ(ui.LabelImpresora->text(), pdf);
            EXPECT_EQ(ui.Shape1->geometry(), window.printableArea());
        } else {
            EXPECT_EQ(window.isPrinterMissing(), row.printerLine.has_value());
            if (row.printerLine) {
                EXPECT_EQ(ui.LabelImpresora->text(), langText(102));
            }
            EXPECT_EQ(window.printerName, row.missingName);
            EXPECT_EQ(ui.Shape1->geometry(), sheet);
        }
        EXPECT_FALSE(window.isModified());
        if (!row.printerLine || row.found) continue;

        // Saved while missing, the file keeps the printer it named (the caption's text when it
        // named none), and the printer is missing again when the file is read here.
        const QString named = row.missingName.isEmpty() ? langText(102) : row.missingName;
        window.saveProject();
        ProjectParseResult saved = loadProjectFile(path);
        ASSERT_TRUE(saved.ok);
        EXPECT_EQ(saved.data.printerName, named);
        TFZembrolat again;
        again.openProject(path);
        EXPECT_TRUE(again.isPrinterMissing());
        EXPECT_EQ(again.printerName, named);

        // Once the user chooses a printer, that is the one saved.
        setModalRunner([](QDialog&) { return int(QDialog::Accepted); });
        window.setupPrinter();
        setModalRunner({});
        EXPECT_FALSE(window.isPrinterMissing());
        window.saveProject();
        saved = loadProjectFile(path);
        ASSERT_TRUE(saved.ok);
        EXPECT_EQ(saved.data.printerName, pdf);
    }
}

// A new document takes nothing of the printer of the document before it: where there is no
// default printer, the new document's file does not name the old document's printer (which is
// not here either) but says that there is no printer.
TEST_F(ProjectWindow, ANewDocumentWithoutADefaultPrinterKeepsNoPrinterOfTheOldOne) {
    ScopedEnv noPdfPrinter("ZBL_NO_PDF_PRINTER", QByteArray("1"));
    ASSERT_EQ(defaultPrinterName(), QString());
    const QString old = folder.filePath(QStringLiteral("old.zbl"));
    ASSERT_TRUE(writeBytes(old, exampleBytes()));
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.openProject(old);
    ASSERT_EQ(window.printerName, QStringLiteral("Office Laser"));
    ASSERT_TRUE(window.isPrinterMissing());

    window.ui->Nuevo1->trigger();
    ASSERT_TRUE(window.isUntitled());
    EXPECT_EQ(window.printerName, QString());
    EXPECT_EQ(ui.LabelImpresora->text(), langText(111));

    const QString saved = folder.filePath(QStringLiteral("new.zbl"));
    prompt.files = {saved};
    window.ui->Guardarcomo1->trigger();
    const ProjectParseResult file = loadProjectFile(saved);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.data.printerName, langText(111));
    EXPECT_TRUE(uncaught.empty());
}

// The window's title names the document's file, also once it has been saved under a new name:
// the first save of an untitled document and every Save As.
TEST_F(ProjectWindow, TheTitleFollowsTheFileTheDocumentIsSavedTo) {
    TFZembrolat window;
    const QString title = langText(78) + QStringLiteral(" - ");
    ASSERT_EQ(window.windowTitle(), title + langText(105));
    window.label_vector.push_back(new MyLabel(0, nullptr, ltSequential, true));
    window.ui->Guardar1->setEnabled(true);

    const QString first = folder.filePath(QStringLiteral("rifa 2024.zbl"));
    prompt.files = {first};
    window.ui->Guardar1->trigger();
    EXPECT_TRUE(uncaught.empty());
    EXPECT_EQ(window.projectPath, first);
    EXPECT_EQ(window.windowTitle(), title + QStringLiteral("rifa 2024"));

    const QString second = folder.filePath(QStringLiteral("copia.zbl"));
    prompt.files = {second};
    window.ui->Guardarcomo1->trigger();
    EXPECT_EQ(window.projectPath, second);
    EXPECT_EQ(window.windowTitle(), title + QStringLiteral("copia"));
    EXPECT_TRUE(QFileInfo::exists(second));

    // A Save As that is cancelled leaves document and title alone.
    window.ui->Guardarcomo1->trigger();
    EXPECT_EQ(window.windowTitle(), title + QStringLiteral("copia"));
    // So does a plain save.
    window.ui->Guardar1->setEnabled(true);
    window.ui->Guardar1->trigger();
    EXPECT_EQ(window.windowTitle(), title + QStringLiteral("copia"));
    EXPECT_TRUE(uncaught.empty());
}

// A project named through links is saved into the file the system opens for that name, also
// where a folder on the way is itself a link; the links stay, and the file that cleaning ".." as
// text would name is left alone.
TEST_F(ProjectWindow, ASaveThroughLinksWritesTheFileTheSystemOpens) {
    for (const char* made : {"real/dir", "real/other", "s1/other"})
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QString::fromUtf8(made))));
    const QString file = folder.filePath(QStringLiteral("real/other/p.zbl"));
    const QString decoy = folder.filePath(QStringLiteral("s1/other/p.zbl"));
    ASSERT_TRUE(writeBytes(file, exampleBytes()));
    ASSERT_TRUE(writeBytes(decoy, "another project"));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../real/dir"), folder.filePath(QStringLiteral("s1/linkdir"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../other/p.zbl"),
                            folder.filePath(QStringLiteral("real/dir/lnk"))));

    TFZembrolat window;
    window.label_vector.push_back(new MyLabel(0, nullptr, ltSequential, true));
    window.projectPath = folder.filePath(QStringLiteral("s1/linkdir/lnk"));
    window.ui->Guardar1->setEnabled(true);
    window.ui->Guardar1->trigger();
    EXPECT_TRUE(uncaught.empty()) << (uncaught.empty() ? "" : uncaught[0].toStdString());
    const ProjectParseResult saved = loadProjectFile(file);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.data.labels.size(), 1u);
    EXPECT_EQ(readBytes(decoy), QByteArray("another project"));
    EXPECT_TRUE(QFileInfo(window.projectPath).isSymLink());
    EXPECT_EQ(folderEntries(folder.filePath(QStringLiteral("real/other"))),
              QStringList{QStringLiteral("p.zbl")});
}

// What every failed save must look like: the old bytes (or folder) still there, nothing left
// beside them, the error shown, the document still modified and bound to its file.
class SaveFailure : public ProjectWindow {
protected:
    // A project of about 1 KB, which a buffered write would hold whole until it is closed, and
    // one larger than any buffer.
    enum class Size { Small, Large };

    void makeDocument(TFZembrolat& window, const QString& path, Size size) {
        auto* names = new MyLabel(0, nullptr, ltVariableText, true);
        QStringList items;
        for (int i = 0; i < (size == Size::Small ? 10 : 60000); ++i)
            items.append(QStringLiteral("Participant number %1").arg(i));
        names->vData = items;
        window.label_vector.push_back(names);
        window.projectPath = path;
        window.ui->Guardar1->setEnabled(true);
    }
    static qsizetype itemCount(Size size) { return size == Size::Small ? 10 : 60000; }
    static const char* sizeName(Size size) { return size == Size::Small ? "1 KB" : "2 MB"; }

    // oldBytes: nullopt for something that is not a file to read.
    void expectFailedSave(const TFZembrolat& window, const QString& path,
                          const std::optional<QByteArray>& oldBytes, const QStringList& oldEntries,
                          const QStringList& reasons) {
        ASSERT_EQ(uncaught.size(), 1u);
        EXPECT_TRUE(uncaught[0].startsWith(langText(87).trimmed()));
        EXPECT_TRUE(uncaught[0].contains(path));
        for (const QString& reason : reasons)
            EXPECT_TRUE(uncaught[0].contains(reason)) << uncaught[0].toStdString();
        if (oldBytes) {
            EXPECT_EQ(readBytes(path), *oldBytes);
        }
        EXPECT_EQ(folderEntries(QFileInfo(path).absolutePath()), oldEntries);
        EXPECT_TRUE(window.isModified());
        EXPECT_TRUE(window.ui->Guardar1->isEnabled());
        EXPECT_EQ(window.projectPath, path);
    }

    // The document is saved whole once nothing stands in the way.
    void expectSaved(TFZembrolat& window, const QString& path, Size size) {
        uncaught.clear();
        window.ui->Guardar1->trigger();
        EXPECT_TRUE(uncaught.empty()) << (uncaught.empty() ? "" : uncaught[0].toStdString());
        EXPECT_FALSE(window.isModified());
        const ProjectParseResult saved = loadProjectFile(path);
        ASSERT_TRUE(saved.ok);
        ASSERT_EQ(saved.data.labels.size(), 1u);
        EXPECT_EQ(saved.data.labels[0].vData.size(), itemCount(size));
    }
};

// A write that fails, however small the file and wherever it fails, is a failed save.
TEST_F(SaveFailure, AFileSizeLimit) {
    const QString path = folder.filePath(QStringLiteral("raffle.zbl"));
    const QByteArray oldBytes = exampleBytes();
    for (const Size size : {Size::Small, Size::Large}) {
        SCOPED_TRACE(sizeName(size));
        uncaught.clear();
        prompt.questions.clear();
        prompt.fileDialogs.clear();
        ASSERT_TRUE(writeBytes(path, oldBytes));
        TFZembrolat window;
        makeDocument(window, path, size);
        const qsizetype bytes = serializeProject(projectDataFromWindow(window)).size();
        ASSERT_TRUE(size == Size::Large ? bytes > 2000000 : bytes > 500 && bytes < 2000);
        // Only the save runs under the limit; what a test says of it must still reach its log.
        const unsigned long limit = size == Size::Small ? 300 : 1500000;
        {
            const FileSizeLimit limited(limit);
            window.ui->Guardar1->trigger();
        }
        expectFailedSave(window, path, oldBytes, folderEntries(folder.path()),
                         {QStringLiteral("File too large")});

        // Asked before the document goes, the same failure is shown, then the save dialog, and
        // the document stays whatever that dialog answers.
        uncaught.clear();
        prompt.answers = {idYes};
        {
            const FileSizeLimit limited(limit);
            window.ui->Nuevo1->trigger();
        }
        EXPECT_TRUE(uncaught.empty());
        ASSERT_EQ(prompt.questions.size(), 2u);
        EXPECT_EQ(prompt.questions[1].icon, Prompter::Icon::Error);
        EXPECT_TRUE(prompt.questions[1].text.contains(QStringLiteral("File too large")));
        ASSERT_EQ(prompt.fileDialogs.size(), 1u);
        EXPECT_TRUE(prompt.fileDialogs[0].save);
        EXPECT_EQ(window.label_vector.size(), 1u);
        EXPECT_TRUE(window.isModified());
        EXPECT_EQ(readBytes(path), oldBytes);
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("raffle.zbl")});
        expectSaved(window, path, size);
    }
}

// After a save that fails the file the title names does not hold the document (after a Save As
// it may hold another project), however unchanged the document was: it counts as modified, Save
// is there and closing asks.
TEST_F(SaveFailure, AFailedSaveLeavesTheDocumentModified) {
    enum class Command { Save, SaveAs };
    enum class Start { SavedUnmodified, SavedModified, UntitledModified };
    enum class Cause { FolderInItsPlace, FileSizeLimit };
    const struct {
        const char* what;
        Command command;
        Start start;
        Cause cause;
    } cases[] = {
        {"Save As of an unmodified document, a folder in the file's place", Command::SaveAs,
         Start::SavedUnmodified, Cause::FolderInItsPlace},
        {"Save As of an unmodified document over another project, a size limit", Command::SaveAs,
         Start::SavedUnmodified, Cause::FileSizeLimit},
        {"Save As of a modified document, a folder in the file's place", Command::SaveAs,
         Start::SavedModified, Cause::FolderInItsPlace},
        {"Save of a modified document over another project, a size limit", Command::Save,
         Start::SavedModified, Cause::FileSizeLimit},
        {"Save of a modified untitled document, a folder in the file's place", Command::Save,
         Start::UntitledModified, Cause::FolderInItsPlace},
    };
    const QByteArray another = exampleBytes();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uncaught.clear();
        prompt.questions.clear();
        const QString saved = folder.filePath(QStringLiteral("saved%1.zbl").arg(++n));
        const QString target = folder.filePath(QStringLiteral("target%1.zbl").arg(n));
        if (c.cause == Cause::FolderInItsPlace)
            ASSERT_TRUE(QDir().mkpath(target));
        else
            ASSERT_TRUE(writeBytes(target, another));

        TFZembrolat window;
        window.show();
        makeDocument(window, saved, Size::Small);
        if (c.start == Start::UntitledModified) {
            window.resetDocument();
            window.ui->Guardar1->setEnabled(true);
        } else {
            window.ui->Guardar1->trigger();
            ASSERT_TRUE(uncaught.empty());
            ASSERT_FALSE(window.isModified());
            if (c.start == Start::SavedModified) window.ui->Guardar1->setEnabled(true);
        }
        if (c.command == Command::Save && c.start == Start::SavedModified) {
            // The document's own file is the one that cannot be written now.
            window.projectPath = target;
            window.showDocumentTitle();
        } else {
            prompt.files = {target};
        }
        {
            std::optional<FileSizeLimit> limit;
            if (c.cause == Cause::FileSizeLimit) limit.emplace(300);
            (c.command == Command::Save ? window.ui->Guardar1 : window.ui->Guardarcomo1)->trigger();
        }
        ASSERT_EQ(uncaught.size(), 1u);
        EXPECT_TRUE(uncaught[0].startsWith(langText(87).trimmed())) << uncaught[0].toStdString();
        EXPECT_EQ(window.projectPath, target);
        EXPECT_EQ(window.windowTitle(), langText(78) + QStringLiteral(" - target%1").arg(n));
        if (c.cause == Cause::FolderInItsPlace)
            EXPECT_TRUE(QFileInfo(target).isDir());
        else
            EXPECT_EQ(readBytes(target), another);
        EXPECT_TRUE(window.isModified());
        EXPECT_TRUE(window.ui->Guardar1->isEnabled());

        // Closing asks whether to save the document to that file; Cancel keeps it open.
        prompt.answers = {idCancel};
        EXPECT_FALSE(window.close());
        ASSERT_EQ(prompt.questions.size(), 1u);
        EXPECT_EQ(prompt.questions[0].text, langText(106) + QStringLiteral("target%1?").arg(n));
        EXPECT_EQ(prompt.questions[0].buttons, Prompter::Buttons::YesNoCancel);
        EXPECT_TRUE(window.isVisible());
        window.ui->Guardar1->setEnabled(false);
    }
}

// A folder, a pipe or a device where the project is to be saved stays what it is: a file put in
// its place would hide it.
TEST_F(SaveFailure, APathThatIsNoRegularFile) {
    const QString path = folder.filePath(QStringLiteral("raffle.zbl"));
    const struct {
        const char* what;
        bool pipe;
        const char* reason;
    } cases[] = {{"a folder", false, "Is a directory"}, {"a pipe", true, "Not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uncaught.clear();
        QDir(path).removeRecursively();
        QFile::remove(path);
        if (c.pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
            ASSERT_TRUE(writeBytes(path + QStringLiteral("/inside.txt"), "kept"));
        }

        TFZembrolat window;
        makeDocument(window, path, Size::Large);
        window.ui->Guardar1->trigger();
        expectFailedSave(window, path, std::nullopt, folderEntries(folder.path()),
                         {QString::fromUtf8(c.reason)});
        struct stat status = {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        if (c.pipe) {
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        } else {
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(readBytes(path + QStringLiteral("/inside.txt")), QByteArray("kept"));
        }
    }
}

// A project that never reached the disk is no saved project: the old file stays.
TEST_F(SaveFailure, ASyncThatFails) {
    const QString path = folder.filePath(QStringLiteral("raffle.zbl"));
    const QByteArray oldBytes = exampleBytes();
    ASSERT_TRUE(writeBytes(path, oldBytes));
    TFZembrolat window;
    makeDocument(window, path, Size::Small);
    ReplacementHooks hooks;
    hooks.sync = [] { return EIO; };
    setReplacementHooks(hooks);
    window.ui->Guardar1->trigger();
    setReplacementHooks({});
    expectFailedSave(window, path, oldBytes, {QStringLiteral("raffle.zbl")},
                     {QStringLiteral("Input/output error")});
}

// A save that fails on the way says which step failed, in the interface language: a new file
// that could not take the old one's place (a folder put there meanwhile), one that could not be
// given the old one's permissions and attributes (made read-only as it is made, so that who
// saves may not add them; only root can save as the file's owner here), and a colleague's
// project, written into, whose writing failed before its first byte or half way: the whole new
// project is left in a copy beside it, which the message names.
TEST_F(SaveFailure, AStepThatFailsOnTheWayIsNamed) {
    // The test's folder is private to its owner; another user must reach the project.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString path = folder.filePath(QStringLiteral("raffle.zbl"));
    const QByteArray oldBytes = exampleBytes();
    // Writing into the file fails before its first byte, or once all of it is in, before the
    // rest of the old file is cut off.
    enum class Step { Replace, Permissions, WriteInto, CutOff };
    const struct {
        Step step;
        bool spanish;
        const char16_t* said; // the step, and the reason; %1 the copy left
    } cases[] = {
        {Step::Replace, false,
         u"The new file could not take the place of the old one.\nIs a directory"},
        {Step::Replace, true,
         u"El archivo nuevo no pudo ocupar el lugar del anterior.\nEs un directorio"},
        {Step::Permissions, false,
         u"The new file could not be given the old one's owner, group, permissions or access "
         u"list.\nPermission denied"},
        {Step::Permissions, true,
         u"No se pudieron asignar al archivo nuevo el propietario, el grupo, los permisos ni la "
         u"lista de acceso del anterior.\nPermiso denegado"},
        {Step::WriteInto, false,
         u"The file was only partly written. Its whole new contents are in \"%1\": copy that "
         u"file over it.\nInput/output error"},
        {Step::CutOff, true,
         u"El archivo qued\u00F3 escrito solo en parte. Su contenido nuevo completo est\u00E1 en "
         u"\"%1\": c\u00F3pielo en su lugar.\nError de entrada/salida"},
    };
    std::string skipped; // the rows that cannot run here, and why
    for (const auto& c : cases) {
        const bool colleagues = c.step == Step::WriteInto || c.step == Step::CutOff;
        if ((c.step == Step::Permissions || colleagues) && geteuid() != 0) {
            skipped += "\n\"" + QString::fromUtf16(c.said).section(u'\n', 0, 0).toStdString() +
                       "\" (only root can save as the file's owner or a colleague here)";
            continue;
        }
        SCOPED_TRACE(QString::fromUtf16(c.said).toStdString());
        uncaught.clear();
        QDir(path).removeRecursively();
        QFile::remove(path);
        ASSERT_TRUE(writeBytes(path, oldBytes));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0);
        if (c.step == Step::Permissions) {
            // The saver's own, with an attribute its new file is to take.
            const QByteArray name = QFile::encodeName(path);
            ASSERT_EQ(chown(name.constData(), 65534, 65534), 0);
            ASSERT_EQ(setxattr(name.constData(), "user.origin", "7", 1, 0), 0);
        }
        // A colleague's, which stays theirs: the new project is written into it.
        if (colleagues) {
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), 65533, 65533), 0);
        }
        TFZembrolat window;
        makeDocument(window, path, Size::Small);
        uiSpanish = c.spanish;

        ReplacementHooks hooks;
        std::optional<AsAnotherUser> other;
        switch (c.step) {
        case Step::Replace:
            hooks.sync = [&path] {
                EXPECT_TRUE(QFile::remove(path));
                EXPECT_TRUE(QDir().mkpath(path));
                return 0;
            };
            break;
        case Step::Permissions:
            hooks.created = [](int fd) { EXPECT_EQ(::fchmod(fd, 0400), 0); };
            other.emplace(65534, 65534);
            break;
        case Step::WriteInto:
            hooks.overwrite = [] { return EIO; };
            other.emplace(65534, 65534);
            break;
        case Step::CutOff:
            hooks.into = [](ReplacementHooks::Into step, qint64) {
                return step == ReplacementHooks::Into::Truncate ? EIO : 0;
            };
            other.emplace(65534, 65534);
            break;
        }
        setReplacementHooks(hooks);
        window.ui->Guardar1->trigger();
        other.reset();
        setReplacementHooks({});

        // The copy left beside a colleague's project holds the whole new one.
        QStringList left = folderEntries(folder.path());
        QString copy;
        QByteArray copied;
        if (colleagues && left.size() == 2 && left[0].startsWith(QStringLiteral(".raffle.zbl."))) {
            copy = folder.filePath(left.takeFirst());
            const ProjectParseResult kept = loadProjectFile(copy);
            ASSERT_TRUE(kept.ok);
            ASSERT_EQ(kept.data.labels.size(), 1u);
            EXPECT_EQ(kept.data.labels[0].vData.size(), itemCount(Size::Small));
            copied = readBytes(copy);
            ASSERT_TRUE(QFile::remove(copy));
        }
        EXPECT_EQ(colleagues, !copy.isEmpty());
        const QString said = QString::fromUtf16(c.said).replace(QStringLiteral("%1"), copy);
        ASSERT_EQ(uncaught.size(), 1u);
        EXPECT_EQ(uncaught[0], langText(87) + path + QLatin1Char('\n') + said + QLatin1Char('.'));
        if (c.step == Step::Permissions || c.step == Step::WriteInto) {
            EXPECT_EQ(readBytes(path), oldBytes);
        }
        // All of the new project went in, the file not yet cut to its length.
        if (c.step == Step::CutOff) {
            EXPECT_TRUE(readBytes(path).startsWith(copied));
        }
        EXPECT_EQ(left, QStringList{QStringLiteral("raffle.zbl")});
        EXPECT_TRUE(window.isModified());
    }
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

// A disk without room for the project is named where it is not the project's own: a colleague's
// project in a folder that takes no new file of the saver's is written whole into a copy in the
// temporary folder first, and a temporary folder without room is the one the message names.
TEST_F(SaveFailure, AFullDisk) {
    // The test's folder is private to its owner; the one saving must reach the project.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString mountPoint = folder.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray where = QFile::encodeName(mountPoint);
    if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k,mode=01777") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno)
                     << "); needs root";
    const auto unmount = qScopeGuard([&] { umount2(where.constData(), MNT_DETACH); });
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked).constData(), 0755); });

    const struct {
        const char* what;
        bool colleagues; // a colleague's project, whose copy goes in the full temporary folder
    } cases[] = {
        {"the project's own disk", false},
        {"the temporary folder, where a colleague's project is copied", true},
    };
    const QString filler = mountPoint + QStringLiteral("/filler");
    const QByteArray oldBytes = exampleBytes();
    for (const auto& c : cases) {
        for (const Size size : {Size::Small, Size::Large}) {
            SCOPED_TRACE(std::string(c.what) + ", " + sizeName(size));
            uncaught.clear();
            QFile::remove(filler);
            QFile::remove(mountPoint + QStringLiteral("/raffle.zbl"));
            const QString path =
                (c.colleagues ? locked : mountPoint) + QStringLiteral("/raffle.zbl");
            ASSERT_TRUE(writeBytes(path, oldBytes));
            std::optional<ScopedEnv> temporaryFolder;
            if (c.colleagues) {
                const QByteArray name = QFile::encodeName(path);
                ASSERT_EQ(chown(name.constData(), 65533, 65533), 0);
                ASSERT_EQ(chmod(name.constData(), 0666), 0);
                ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
                temporaryFolder.emplace("TMPDIR", where);
            }
            // Fill what is left.
            ASSERT_TRUE(fillDisk(filler));
            const QStringList before = folderEntries(QFileInfo(path).absolutePath());

            TFZembrolat window;
            makeDocument(window, path, size);
            {
                std::optional<AsAnotherUser> saver;
                if (c.colleagues) saver.emplace(65534, 65534);
                window.ui->Guardar1->trigger();
            }
            QStringList reasons{QStringLiteral("No space left on device")};
            if (c.colleagues) reasons << langText(245).arg(mountPoint);
            expectFailedSave(window, path, oldBytes, before, reasons);
            // Nothing of the copy is left in the temporary folder.
            QStringList onTheDisk{QStringLiteral("filler")};
            if (!c.colleagues) onTheDisk << QStringLiteral("raffle.zbl");
            EXPECT_EQ(folderEntries(mountPoint), onTheDisk);
        }
    }
}

// A project file the user may not write stays as it is though its folder would let it be
// replaced: the save is refused with its reason, and the file is never opened for writing. One
// the user may write, in a folder that takes no new file, is saved into: it stays the same file,
// its owner's, with nothing left beside it nor in the temporary folder, where its copy goes.
TEST_F(SaveFailure, AFileThatMayNotBeWrittenOrAFolderThatTakesNoNewFile) {
    // The test's folder is private to its owner; the one saving must reach the project.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString locked = folder.filePath(QStringLiteral("locked"));
    // A temporary folder of the test's, which anybody may write as the system's own.
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_EQ(chmod(QFile::encodeName(temporary).constData(), 01777), 0);
    const ScopedEnv temporaryFolder("TMPDIR", QFile::encodeName(temporary));
    const QByteArray oldBytes = exampleBytes();
    const struct {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
        bool saved;
    } cases[] = {
        {"a file that may not be written", 0777, 0444, false},
        {"a folder that takes no new file", 0555, 0666, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uncaught.clear();
        QDir(locked).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString path = locked + QStringLiteral("/raffle.zbl");
        ASSERT_TRUE(writeBytes(path, oldBytes));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), c.folderMode), 0);
        const auto unlock =
            qScopeGuard([&] { chmod(QFile::encodeName(locked).constData(), 0755); });
        struct stat before {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &before), 0);

        TFZembrolat window;
        makeDocument(window, path, Size::Small);
        if (!c.saved) {
            const WriteWatch watch(path);
            {
                const AsAnotherUser other;
                window.ui->Guardar1->trigger();
            }
            expectFailedSave(window, path, oldBytes, {QStringLiteral("raffle.zbl")},
                             {QStringLiteral("Permission denied")});
            ASSERT_TRUE(watch.watching());
            EXPECT_FALSE(watch.written());
            ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0);
        }
        {
            const AsAnotherUser other;
            expectSaved(window, path, Size::Small);
        }
        struct stat after {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(folderEntries(locked), QStringList{QStringLiteral("raffle.zbl")});
        EXPECT_EQ(folderEntries(temporary), QStringList{});
    }
}

// Links that lead round in a loop are neither saved nor printed onto, and the program says why in
// the interface language, never in the system's: a Spanish interface on a German system and an
// English one on a Spanish system, as the program starts with a stored language.
TEST(LinkLoop, SavingOrPrintingOntoItSaysWhyInTheInterfaceLanguage) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ProjectData project;
    project.papermmx = 210;
    project.papermmy = 297;
    project.nPliegos = 1;
    ProjectLabel number;
    number.type = ltSequential;
    number.desde = 1;
    number.hasta = 1;
    project.labels.push_back(number);
    const QString tickets = folder.filePath(QStringLiteral("tickets.zbl"));
    ASSERT_TRUE(writeBytes(tickets, serializeProject(project)));
    const QString loops = folder.filePath(QStringLiteral("loops"));
    ASSERT_TRUE(QDir().mkpath(loops));
    for (const QString& extension : {QStringLiteral(".zbl"), QStringLiteral(".pdf")}) {
        ASSERT_TRUE(
            QFile::link(QStringLiteral("b") + extension, loops + QStringLiteral("/a") + extension));
        ASSERT_TRUE(
            QFile::link(QStringLiteral("a") + extension, loops + QStringLiteral("/b") + extension));
    }
    const QString savedOnto = loops + QStringLiteral("/a.zbl");
    const QString printedOnto = loops + QStringLiteral("/a.pdf");
    const QStringList resave{QStringLiteral("resave"), tickets, savedOnto};
    const QStringList print{QStringLiteral("print"), tickets, QStringLiteral("--pdf"), printedOnto};
    const QString spanishReason =
        QString::fromUtf16(u"Demasiados niveles de enlaces simb\u00F3licos");
    const QString englishReason = QStringLiteral("Too many levels of symbolic links");
    const struct {
        const char* what;
        QStringList args;
        int language; // as stored: 1 Spanish, 2 English
        const char* systemLocale;
        QString said;
    } cases[] = {
        {"a save in Spanish", resave, 1, "de_DE.UTF-8",
         QStringLiteral("Error al intentar guardar el archivo:\n\n") + savedOnto +
             QLatin1Char('\n') + spanishReason},
        {"a save in English", resave, 2, "es_ES.UTF-8",
         QStringLiteral("Error while trying to save the file:\n\n") + savedOnto +
             QLatin1Char('\n') + englishReason},
        {"a print in Spanish", print, 1, "de_DE.UTF-8",
         QStringLiteral("No se pudo escribir el archivo \"%1\".\n\n").arg(printedOnto) +
             spanishReason},
        {"a print in English", print, 2, "es_ES.UTF-8",
         QStringLiteral("The file \"%1\" could not be written.\n\n").arg(printedOnto) +
             englishReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The system's own words for the loop in its locale, which must not be shown.
        const locale_t system = newlocale(LC_ALL_MASK, c.systemLocale, locale_t(nullptr));
        ASSERT_NE(system, locale_t(nullptr))
            << "no " << c.systemLocale << ": run through scripts/test";
        const QString systemWords = QString::fromUtf8(strerror_l(ELOOP, system));
        freelocale(system);
        ASSERT_NE(systemWords, c.language == 1 ? spanishReason : englishReason);

        QTemporaryDir config;
        ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Orvandell/Zembrolat"))));
        ASSERT_TRUE(
            writeBytes(config.filePath(QStringLiteral("Orvandell/Zembrolat/pref.ini")),
                       QByteArray("[Pref]\nlang=") + QByteArray::number(c.language) + '\n'));
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.systemLocale));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(ZBL_PROBE), c.args);
        ASSERT_TRUE(probe.waitForFinished(120000));
        const QString said = QString::fromUtf8(probe.readAllStandardError());
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), 1);
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_FALSE(said.contains(systemWords)) << said.toStdString();
        // The links are left as they were.
        EXPECT_EQ(folderEntries(loops),
                  (QStringList{QStringLiteral("a.pdf"), QStringLiteral("a.zbl"),
                               QStringLiteral("b.pdf"), QStringLiteral("b.zbl")}));
        EXPECT_TRUE(QFileInfo(savedOnto).isSymLink());
        EXPECT_TRUE(QFileInfo(printedOnto).isSymLink());
    }
}

// Where no new file can be made, the save names the folder where the system would make it: the
// real folder a link to a new project leads into, not the link's own, and a folder that is not
// there.
TEST_F(SaveFailure, TheFolderWhereNoNewFileCanBeMadeIsTheRealOne) {
    // The test's folder is private to its owner; the one saving must reach the project.
    ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString locked = folder.filePath(QStringLiteral("locked"));
    const QString links = folder.filePath(QStringLiteral("links"));
    const QString gone = folder.filePath(QStringLiteral("gone"));
    const QByteArray oldBytes = exampleBytes();
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QDir().mkpath(links));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../locked/raffle.zbl"), links + QStringLiteral("/raffle.zbl")));
    ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked).constData(), 0755); });
    const struct {
        const char* what;
        QString path;
        std::optional<QByteArray> oldBytes;
        QString named; // the folder the message names
        QString reason;
    } cases[] = {
        {"a link into a folder that takes no new file", links + QStringLiteral("/raffle.zbl"),
         std::nullopt, locked, QStringLiteral("Permission denied")},
        {"a folder that is not there", gone + QStringLiteral("/raffle.zbl"), std::nullopt, gone,
         QStringLiteral("No such file or directory")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uncaught.clear();
        const QStringList before = folderEntries(QFileInfo(c.path).absolutePath());
        TFZembrolat window;
        makeDocument(window, c.path, Size::Small);
        {
            const AsAnotherUser other;
            window.ui->Guardar1->trigger();
        }
        expectFailedSave(window, c.path, c.oldBytes, before,
                         {langText(179) + c.named + QLatin1Char('\n'), c.reason});
        EXPECT_TRUE(folderEntries(locked).isEmpty());
    }
}

} // namespace
