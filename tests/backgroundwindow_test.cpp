#include "editor/TFMargenes.h"
#include "editor/TFZembrolat.h"

#include "platform/screen.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFMargenes.h"
#include "ui_TFZembrolat.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QColor kRed(255, 0, 0);

// A screen of one pixel per millimetre, so that sheet pixels and millimetres read the same; no
// print queues (the PDF printer is the default); dialogs answered by the prompter.
class BackgroundWindow : public ::testing::Test {
protected:
    BackgroundWindow() {
        setScreenGeometryOverride([] { return ScreenGeometry{1000, 1000}; });
        uiSpanish = false;
        cancelPrinting = false;
    }
    ~BackgroundWindow() override {
        setScreenGeometryOverride({});
        uiSpanish = savedLanguage;
        cancelPrinting = false;
    }
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A picture of one colour, or of two bands (top and bottom halves), saved as PNG.
    QString makeImage(const QString& name, QSize size, QColor top, QColor bottom = QColor()) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(top);
        if (bottom.isValid()) {
            QPainter p(&image);
            p.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2,
                       bottom);
        }
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    QString makeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    QTemporaryDir folder;
    const bool savedLanguage = uiSpanish;
};

QImage sheetPicture(const TFZembrolat& window) {
    return window.ui->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

QSize sheetOf(const TFZembrolat& window) {
    return QSize(window.mmToPxX(window.papermmx), window.mmToPxY(window.papermmy));
}

bool reddish(QRgb c) {
    return qRed(c) > 200 && qBlue(c) < 60;
}
bool bluish(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60;
}

// ---- Drawing ----------------------------------------------------------------------------------

// A 1000 x 500 picture, red above and blue below its middle row, on sheets of one pixel per
// millimetre.
TEST_F(BackgroundWindow, DrawsThePictureAcrossTheSheetKeepingItsAspect) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    QImage source(1000, 500, QImage::Format_RGB32);
    source.fill(Qt::red);
    QPainter(&source).fillRect(0, 250, 1000, 250, Qt::blue);

    const struct {
        const char* what;
        QSize sheet;
        QMargins borde; // hundredths of a millimetre
        QRect drawn;    // on the sheet
        int middle;     // the sheet row of the picture's middle row
    } cases[] = {
        {"no margins", QSize(800, 1000), QMargins(), QRect(0, 0, 800, 400), 200},
        {"cut at the bottom margin, undistorted", QSize(800, 300), QMargins(0, 0, 0, 1000),
         QRect(0, 0, 800, 290), 200},
        {"without a bottom margin it runs past the sheet", QSize(800, 300), QMargins(),
         QRect(0, 0, 800, 300), 200},
        {"within the margins", QSize(800, 1000), QMargins(5000, 2000, 5000, 0),
         QRect(50, 20, 700, 350), 195},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.papermmx = c.sheet.width();
        window.papermmy = c.sheet.height();
        window.borde = c.borde;
        window.backgroundLoaded = false;
        ui.Guardar1->setEnabled(false);

        window.drawBackgroundImage(source, ui.Image1);

        const QImage picture = sheetPicture(window);
        EXPECT_EQ(ui.Image1->size(), c.sheet);
        ASSERT_EQ(picture.size(), c.sheet);
        EXPECT_EQ(nonWhiteBox(picture), c.drawn);
        const int x = c.drawn.center().x();
        EXPECT_TRUE(reddish(picture.pixel(x, c.middle - 2)));
        EXPECT_TRUE(bluish(picture.pixel(x, c.middle + 2)));
        EXPECT_EQ(ui.Label17->text(), QStringLiteral("1000 \u00D7 500 px"));
        EXPECT_TRUE(window.backgroundLoaded);
        EXPECT_TRUE(window.isModified());
    }

    // A picture without pixels leaves a white sheet.
    window.borde = QMargins();
    window.drawBackgroundImage(QImage(), ui.Image1);
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("0 \u00D7 0 px"));
    EXPECT_EQ(sheetPicture(window).size(), QSize(800, 1000));
    EXPECT_EQ(nonWhiteBox(sheetPicture(window)), QRect());
}

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(BackgroundWindow, AFileThatCannotBeLoadedKeepsThePreviousBackground) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString good = makeImage(QStringLiteral("good.png"), QSize(120, 60), Qt::red);
    ui.Guardar1->setEnabled(false);
    ASSERT_TRUE(window.loadBackgroundImage(good));
    EXPECT_EQ(window.imagePath, good);
    EXPECT_TRUE(window.backgroundLoaded);
    EXPECT_TRUE(window.isModified());
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("120 \u00D7 60 px"));
    const QImage before = sheetPicture(window);
    ASSERT_EQ(before.size(), sheetOf(window));
    EXPECT_EQ(nonWhiteBox(before).width(), sheetOf(window).width());
    EXPECT_TRUE(prompt.questions.empty());

    // The captions and the reasons are in the interface language.
    const QString loadCaption = QStringLiteral("Error while trying to load the image");
    const QString spanishLoadCaption = QStringLiteral("Error al intentar cargar la imagen");
    const QString missing = folder.filePath(QStringLiteral("missing.png"));
    const QString brokenTiff =
        makeFile(QStringLiteral("broken.tif"), QByteArray("II*\0garbage", 11));
    const struct {
        const char* what;
        QString path;
        bool spanish;
        QString caption;
        QString reason; // what follows the lead; empty: some reason
    } cases[] = {
        {"bytes that are no PNG", makeFile(QStringLiteral("broken.png"), "not a picture at all"),
         false, loadCaption, QString()},
        {"a missing file", missing, false, loadCaption,
         QStringLiteral("The file \"%1\" cannot be opened.\nNo such file or directory")
             .arg(missing)},
        {"a missing file, in Spanish", missing, true, spanishLoadCaption,
         QStringLiteral(
             "No se puede abrir el archivo \"%1\".\nNo existe el archivo o el directorio")
             .arg(missing)},
        {"an extension no decoder takes", makeFile(QStringLiteral("notes.txt"), "text"), false,
         loadCaption, QStringLiteral("Image Format Exception")},
        {"a TIFF that cannot be read", brokenTiff, false, QStringLiteral("Exception"), QString()},
        {"a TIFF that cannot be read, in Spanish", brokenTiff, true,
         QString::fromUtf16(u"Excepci\u00F3n"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.questions.clear();
        ui.Guardar1->setEnabled(false);
        uiSpanish = c.spanish;
        const QString lead = langText(91) + QStringLiteral("\n\n");

        EXPECT_FALSE(window.loadBackgroundImage(c.path));

        ASSERT_EQ(prompt.questions.size(), 1u);
        const ScriptedPrompter::Shown& box = prompt.questions[0];
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, Prompter::Icon::Error);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(box.text.startsWith(lead)) << box.text.toStdString();
            EXPECT_GT(box.text.size(), lead.size());
        } else {
            EXPECT_EQ(box.text, lead + c.reason);
        }
        EXPECT_EQ(sheetPicture(window), before);
        EXPECT_EQ(window.imagePath, good);
        EXPECT_TRUE(window.backgroundLoaded);
        ASSERT_TRUE(window.backgroundBitmap);
        EXPECT_EQ(window.backgroundBitmap->size(), QSize(120, 60));
        EXPECT_EQ(ui.Label17->text(), QStringLiteral("120 \u00D7 60 px"));
        EXPECT_FALSE(window.isModified());
    }
}

// Opening resets the margins and the fit mode and names the file; a file that cannot be opened
// leaves all of that as it was.
TEST_F(BackgroundWindow, OpenTakesTheFileOnlyWhenItLoads) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString name36 = QString(32, u'a') + QStringLiteral(".png");
    // A name is shown as typed, markup and all.
    const QString name37 = QStringLiteral("<b>") + QString(30, u'b') + QStringLiteral(".png");
    ASSERT_EQ(name36.size(), 36);
    const struct {
        QString path;
        bool loads;
        bool hint;
    } cases[] = {
        {makeImage(name36, QSize(30, 20), Qt::blue), true, false},
        {makeFile(QStringLiteral("broken.jpg"), "\xff\xd8\xff garbage"), false, false},
        {makeImage(name37, QSize(40, 20), Qt::red), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString pathBefore = window.imagePath;
        const QString captionBefore = ui.LblFile->text();
        window.borde = QMargins(100, 200, 300, 400);
        window.ajustePredeterminado = 3;
        cancelPrinting = true;
        prompt.files.push_back(c.path);
        prompt.questions.clear();

        window.openBackgroundImage();

        ASSERT_EQ(prompt.fileDialogs.size(), 1u);
        EXPECT_EQ(prompt.fileDialogs[0].settings.title, window.OpenPictureDialog1.title);
        prompt.fileDialogs.clear();
        EXPECT_FALSE(cancelPrinting);
        if (c.loads) {
            EXPECT_TRUE(prompt.questions.empty());
            EXPECT_EQ(window.imagePath, c.path);
            EXPECT_EQ(window.borde, QMargins(0, 0, 0, 0));
            EXPECT_EQ(window.ajustePredeterminado, 1);
            const QString name = c.path.section(u'/', -1);
            EXPECT_EQ(ui.LblFile->text(), name);
            EXPECT_EQ(shownToolTip(*ui.LblFile), c.hint ? name : QString());
            EXPECT_TRUE(window.backgroundLoaded);
            EXPECT_TRUE(ui.Guardarcomo1->isEnabled());
            EXPECT_EQ(ui.Image1->pos(), QPoint(0, 0));
        } else {
            EXPECT_EQ(prompt.questions.size(), 1u);
            EXPECT_EQ(window.imagePath, pathBefore);
            EXPECT_EQ(window.borde, QMargins(100, 200, 300, 400));
            EXPECT_EQ(window.ajustePredeterminado, 3);
            EXPECT_EQ(ui.LblFile->text(), captionBefore);
        }
    }

    // Cancelled in the dialog: nothing happens at all.
    cancelPrinting = true;
    window.borde = QMargins(1, 2, 3, 4);
    window.openBackgroundImage();
    EXPECT_TRUE(cancelPrinting);
    EXPECT_EQ(window.borde, QMargins(1, 2, 3, 4));
}

// The ruler timer, the page control and the cursor are as they were before a load, whether it
// worked or not.
TEST_F(BackgroundWindow, TheStatesALoadPausesArePutBack) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString good = makeImage(QStringLiteral("good.png"), QSize(20, 10), Qt::red);
    const QString broken = makeFile(QStringLiteral("broken.png"), "no picture");
    for (const bool on : {true, false}) {
        for (const bool fromDialog : {true, false}) {
            for (const QString& file : {good, broken}) {
                SCOPED_TRACE(testing::Message()
                             << (on ? "on, " : "off, ") << (fromDialog ? "open, " : "load, ")
                             << file.toStdString());
                window.setRulerTimerActive(on);
                ui.PageControl1->setEnabled(on);
                if (fromDialog) {
                    prompt.files.push_back(file);
                    window.openBackgroundImage();
                } else {
                    window.loadBackgroundImage(file);
                }
                EXPECT_EQ(window.TimerReglas->isActive(), on);
                EXPECT_EQ(ui.PageControl1->isEnabled(), on);
                EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            }
        }
    }
}

// A stand-in rasteriser on PATH that holds every conversion until released, and then writes page
// as its output. during runs once from inside the wait (while the progress panel shows); the
// conversion is released right after it.
class HeldConversion {
public:
    HeldConversion(const QString& go, const QString& page, const TFZembrolat& window,
                   std::function<void()> during)
        : go(go), path("PATH", QFile::encodeName(bin.path())) {
        QFile script(QDir(bin.path()).filePath(QStringLiteral("mutool")));
        if (!bin.isValid() || !script.open(QIODevice::WriteOnly)) return;
        script.write(QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                    "i=0; while [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.05; "
                                    "i=$((i+1)); done\n"
                                    "cp '%2' \"$4\"\n")
                         .arg(go, page)
                         .toUtf8());
        script.close();
        ready = script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this, &window, during] {
            if (ran || window.ui->PProgress->isHidden()) return;
            ran = true;
            during();
            QFile(this->go).open(QIODevice::WriteOnly);
        });
        poll.start();
    }

    bool ready = false;
    bool ran = false;

private:
    QTemporaryDir bin;
    QString go;
    ScopedEnv path;
    QTimer poll;
};

// A document conversion waits for the rasteriser with the window's messages flowing; a second
// load made meanwhile is the one that counts, and the first is dropped without a word.
TEST_F(BackgroundWindow, OnlyTheNewestOfOverlappingLoadsIsApplied) {
    const QString page = makeImage(QStringLiteral("page.png"), QSize(50, 70), Qt::blue);
    const QString document = makeFile(QStringLiteral("form.pdf"), "%PDF-1.4 stand-in");
    const QString newer = makeImage(QStringLiteral("newer.png"), QSize(77, 33), Qt::red);

    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ASSERT_TRUE(window.TimerReglas->isActive());
    ASSERT_TRUE(ui.PageControl1->isEnabled());
    ASSERT_TRUE(ui.PProgress->isHidden());

    bool nestedLoaded = false;
    bool rulerDuring = true, pageDuring = true;
    QString captionDuring;
    HeldConversion held(folder.filePath(QStringLiteral("go")), page, window, [&] {
        rulerDuring = window.TimerReglas->isActive();
        pageDuring = ui.PageControl1->isEnabled();
        captionDuring = ui.PProgressCaption->text();
        nestedLoaded = window.loadBackgroundImage(newer);
    });
    ASSERT_TRUE(held.ready);

    EXPECT_FALSE(window.loadBackgroundImage(document));

    ASSERT_TRUE(held.ran);
    EXPECT_FALSE(rulerDuring);
    EXPECT_FALSE(pageDuring);
    EXPECT_EQ(captionDuring, langText(127));
    EXPECT_TRUE(nestedLoaded);
    EXPECT_EQ(window.imagePath, newer);
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("77 \u00D7 33 px"));
    ASSERT_TRUE(window.backgroundBitmap);
    EXPECT_EQ(window.backgroundBitmap->size(), QSize(77, 33));
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(ui.PProgress->isHidden());
    EXPECT_TRUE(window.TimerReglas->isActive());
    EXPECT_TRUE(ui.PageControl1->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A project's background that converts while another project is opened: the project opened
// meanwhile is the document, with its own background and not marked modified.
TEST_F(BackgroundWindow, AProjectOpenedWhileTheLastOnesBackgroundConvertsStaysUnmodified) {
    const QString page = makeImage(QStringLiteral("page.png"), QSize(50, 70), Qt::blue);
    const QString document = makeFile(QStringLiteral("form.pdf"), "%PDF-1.4 stand-in");
    const QString picture = makeImage(QStringLiteral("second.png"), QSize(77, 33), Qt::red);
    const auto project = [&](const QString& name, const QString& background) {
        return makeFile(name, "major_minor_version=905\n[Imagen]\nPath=" + background.toUtf8() +
                                  "\nImprimirImagen=0\n");
    };
    const QString first = project(QStringLiteral("first.zbl"), document);
    const QString second = project(QStringLiteral("second.zbl"), picture);

    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    prompt.answers = {idNo, idNo};
    HeldConversion held(folder.filePath(QStringLiteral("go")), page, window,
                        [&] { window.openProject(second); });
    ASSERT_TRUE(held.ready);

    window.openProject(first);

    ASSERT_TRUE(held.ran);
    EXPECT_EQ(window.projectPath, second);
    EXPECT_EQ(window.imagePath, picture);
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("77 \u00D7 33 px"));
    EXPECT_FALSE(window.isModified());
    EXPECT_TRUE(prompt.messages.empty());
}

// Printer set-up draws the background again for the new sheet; a New while that conversion
// waits leaves a new document that nothing has modified.
TEST_F(BackgroundWindow, ANewDocumentMadeWhileSetUpRedrawsTheBackgroundStaysUnmodified) {
    const QString page = makeImage(QStringLiteral("page.png"), QSize(50, 70), Qt::blue);

    TFZembrolat window;
    window.imagePath = makeFile(QStringLiteral("form.pdf"), "%PDF-1.4 stand-in");
    setModalRunner([](QDialog&) { return int(QDialog::Accepted); });
    HeldConversion held(folder.filePath(QStringLiteral("go")), page, window,
                        [&] { window.Nuevo1Click(); });
    ASSERT_TRUE(held.ready);

    window.setupPrinter();
    setModalRunner({});

    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(window.isUntitled());
    EXPECT_TRUE(window.imagePath.isEmpty());
    EXPECT_FALSE(window.isModified());
}

// A dropped picture replaces only the picture and its path: the margins, the fit mode and the
// file caption stay.
TEST_F(BackgroundWindow, ADroppedPictureKeepsTheMarginsAndTheFileCaption) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.borde = QMargins(1000, 1500, 2000, 0); // 10, 15 and 20 mm
    window.ajustePredeterminado = 4;
    ui.LblFile->setText(QStringLiteral("earlier.png"));
    cancelPrinting = true;
    window.pendingImagePath = makeImage(QStringLiteral("dropped.png"), QSize(90, 45), Qt::blue);

    window.loadPendingBackground();

    EXPECT_EQ(window.imagePath, window.pendingImagePath);
    EXPECT_EQ(window.borde, QMargins(1000, 1500, 2000, 0));
    EXPECT_EQ(window.ajustePredeterminado, 4);
    EXPECT_EQ(ui.LblFile->text(), QStringLiteral("earlier.png"));
    EXPECT_TRUE(cancelPrinting);
    const int width = sheetOf(window).width() - 30;
    EXPECT_EQ(nonWhiteBox(sheetPicture(window)), QRect(10, 15, width, (width + 1) / 2));
}

// ---- The image page's commands ----------------------------------------------------------------

// The image page as a user goes through it: open a picture, place it with the margins dialog,
// choose not to print it, delete it.
TEST_F(BackgroundWindow, TheImagePagesCommands) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    int dialogs = 0;
    setModalRunner([&](QDialog& dialog) {
        ++dialogs;
        auto& margins = static_cast<TFMargenes&>(dialog);
        margins.ui->Edit1->setText(QStringLiteral("100"));
        margins.ui->Button1->click();
        return dialog.result();
    });
    const auto restoreRunner = qScopeGuard([] { setModalRunner({}); });

    // No picture yet: the margins button opens nothing and says nothing.
    ui.SpeedButton4->click();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(prompt.messages.empty() && prompt.questions.empty());
    EXPECT_FALSE(window.isModified());

    const QString file = makeImage(QStringLiteral("form.png"), QSize(100, 50), Qt::red);
    prompt.files.push_back(file);
    ui.BtnAbrirImagen->click();
    ASSERT_EQ(window.imagePath, file);
    const int width = sheetOf(window).width();
    EXPECT_EQ(nonWhiteBox(sheetPicture(window)), QRect(0, 0, width, width / 2));

    // 100 mm from the left edge: the picture is drawn again within the new margins.
    ui.Guardar1->setEnabled(false);
    ui.SpeedButton4->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(window.borde, QMargins(10000, 0, 0, 0));
    EXPECT_EQ(window.ajustePredeterminado, 0);
    EXPECT_TRUE(window.isModified());
    EXPECT_EQ(nonWhiteBox(sheetPicture(window)), QRect(100, 0, width - 100, (width - 100) / 2));

    // Printing it or not is a change of the document, whoever makes it.
    ui.Guardar1->setEnabled(false);
    ui.IncluirImagen->click();
    EXPECT_FALSE(ui.IncluirImagen->isChecked());
    EXPECT_TRUE(window.isModified());
    ui.Guardar1->setEnabled(false);
    ui.IncluirImagen->setChecked(true);
    EXPECT_TRUE(window.isModified());

    // Deleting unticks the box (the image was there) and leaves the margins for the next drop.
    ui.Guardar1->setEnabled(false);
    ui.Button1->click();
    EXPECT_FALSE(ui.IncluirImagen->isChecked());
    EXPECT_TRUE(ui.Image1->pixmap().isNull());
    EXPECT_TRUE(window.imagePath.isEmpty());
    EXPECT_FALSE(window.backgroundLoaded);
    ASSERT_TRUE(window.backgroundBitmap);
    EXPECT_TRUE(window.backgroundBitmap->isNull());
    EXPECT_EQ(ui.LblFile->text(), labelCaption(langText(0)));
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("[px]"));
    EXPECT_TRUE(window.isModified());
    EXPECT_EQ(window.borde, QMargins(10000, 0, 0, 0));

    // Again, from the sheet's pop-up menu: nothing left to delete, but the document is modified
    // again, and a box ticked meanwhile stays ticked.
    ui.IncluirImagen->setChecked(true);
    ui.Guardar1->setEnabled(false);
    ui.EliminarImagendeFondo1->trigger();
    EXPECT_TRUE(ui.IncluirImagen->isChecked());
    EXPECT_TRUE(window.isModified());

    // The margins button has nothing to place again.
    ui.SpeedButton4->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(prompt.messages.empty() && prompt.questions.empty());
}

// Without a printer the dialog cannot show the printable area: the button says why.
TEST_F(BackgroundWindow, AMarginsDialogThatCannotOpenIsReported) {
    const ScopedEnv noPdfPrinter("ZBL_NO_PDF_PRINTER", QByteArray("1"));
    TFZembrolat window;
    ASSERT_FALSE(window.printer.isSelected());
    window.backgroundBitmap = std::make_unique<QImage>(QSize(10, 10), QImage::Format_RGB32);
    window.borde = QMargins(1, 2, 3, 4);
    prompt.questions.clear();

    window.ui->SpeedButton4->click();

    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0].text, QStringLiteral("Error:\n") + langText(111));
    EXPECT_EQ(prompt.questions[0].icon, Prompter::Icon::None);
    EXPECT_EQ(window.borde, QMargins(1, 2, 3, 4));
}

// The background deleted while its document converts stays deleted when the conversion ends.
TEST_F(BackgroundWindow, ABackgroundDeletedWhileItConvertsStaysDeleted) {
    const QString page = makeImage(QStringLiteral("page.png"), QSize(50, 70), Qt::blue);
    const QString document = makeFile(QStringLiteral("form.pdf"), "%PDF-1.4 stand-in");
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ASSERT_TRUE(
        window.loadBackgroundImage(makeImage(QStringLiteral("old.png"), QSize(9, 9), Qt::red)));
    HeldConversion held(folder.filePath(QStringLiteral("go")), page, window,
                        [&] { ui.EliminarImagendeFondo1->trigger(); });
    ASSERT_TRUE(held.ready);
    prompt.files.push_back(document);

    window.openBackgroundImage();

    ASSERT_TRUE(held.ran);
    EXPECT_TRUE(window.imagePath.isEmpty());
    EXPECT_FALSE(window.backgroundLoaded);
    EXPECT_TRUE(window.backgroundBitmap->isNull());
    EXPECT_TRUE(ui.Image1->pixmap().isNull());
    EXPECT_EQ(ui.Label17->text(), QStringLiteral("[px]"));
    EXPECT_TRUE(prompt.questions.empty());
}

// A print run leaves the background alone: its commands wait until the run is over.
TEST_F(BackgroundWindow, TheImageCommandsAreOffDuringAPrintRun) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ASSERT_TRUE(
        window.loadBackgroundImage(makeImage(QStringLiteral("form.png"), QSize(9, 9), Qt::red)));
    ui.Edit10->setText(QStringLiteral("2"));
    prompt.files.push_back(folder.filePath(QStringLiteral("run.pdf")));
    QWidget* const widgets[] = {ui.BtnAbrirImagen, ui.SpeedButton4, ui.IncluirImagen, ui.Button1};
    QAction* const actions[] = {ui.Eliminar_imagen, ui.EliminarImagendeFondo1};
    bool checked = false;
    QTimer::singleShot(0, &window, [&] {
        checked = true;
        for (QWidget* widget : widgets)
            EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
        for (QAction* action : actions)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    });

    window.printSheets(1, 2, 1, true);

    EXPECT_TRUE(checked);
    for (QWidget* widget : widgets)
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    for (QAction* action : actions)
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
}

// ---- Reloading a project's background ---------------------------------------------------------

TEST_F(BackgroundWindow, ReloadLooksBesideTheProjectWhenTheFileMoved) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString beside = makeImage(QStringLiteral("form.png"), QSize(40, 20), Qt::red);
    QImage green(40, 20, QImage::Format_RGB32);
    green.fill(Qt::green);
    const QString original = elsewhere.filePath(QStringLiteral("form.png"));
    ASSERT_TRUE(green.save(original));

    // A project named on the command line may be a path relative to the working folder.
    const QString savedFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(savedFolder); });
    const QString project = folder.filePath(QStringLiteral("job.zbl"));
    const QString relativeProject = QStringLiteral("job.zbl");

    const struct {
        const char* what;
        QString project;
        QString stored;
        QString loaded;
    } cases[] = {
        {"the stored path first", project, original, original},
        {"a moved file", project, QStringLiteral("/no/such/folder/form.png"), beside},
        {"a path written on Windows", project, QStringLiteral("C:\\Users\\office\\form.png"),
         beside},
        {"a relative project path", relativeProject, QStringLiteral("C:\\Users\\office\\form.png"),
         beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.projectPath = c.project;
        window.imagePath = c.stored;
        window.backgroundLoaded = false;
        ui.Image1->hide();

        window.reloadBackgroundImage();

        EXPECT_EQ(window.imagePath, c.loaded);
        EXPECT_TRUE(window.backgroundLoaded);
        EXPECT_FALSE(ui.Image1->isHidden());
        const QImage picture = sheetPicture(window);
        ASSERT_FALSE(picture.isNull());
        const QRgb middle = picture.pixel(picture.width() / 2, 5);
        EXPECT_EQ(middle, c.loaded == original ? qRgb(0, 255, 0) : qRgb(255, 0, 0));
        EXPECT_TRUE(prompt.messages.empty());
    }
}

// A background found neither where it was nor beside the project (a share not mounted today) is
// reported and shows no picture, on the sheet or in print, but the document keeps its path: the
// caption shows it in red, and a save writes it back.
TEST_F(BackgroundWindow, ReloadWithTheFileMissingEverywhereKeepsItsPath) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString good = makeImage(QStringLiteral("good.png"), QSize(20, 10), Qt::red);
    window.projectPath = folder.filePath(QStringLiteral("job.zbl"));

    const QString shortPath = QStringLiteral("/no/such/folder/form.png");
    const QString longPath =
        QStringLiteral("/no/such/") + QString(240, u'x') + QStringLiteral("/form.png");
    for (const QString& missing : {shortPath, longPath}) {
        SCOPED_TRACE(missing.toStdString());
        ASSERT_TRUE(window.loadBackgroundImage(good));
        window.imagePath = missing;
        prompt.messages.clear();

        window.reloadBackgroundImage();

        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].caption, langText(38));
        const QStringList lines = prompt.messages[0].text.split(u'\n');
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], langText(90));
        if (missing == shortPath) {
            EXPECT_EQ(lines[1], missing);
        } else {
            // Shortened in its middle for the box; both ends stay.
            EXPECT_LT(lines[1].size(), missing.size());
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("/no/")));
            EXPECT_TRUE(lines[1].endsWith(QStringLiteral("form.png")));
        }
        EXPECT_EQ(ui.LblFile->text(), missing);
        EXPECT_EQ(shownToolTip(*ui.LblFile), missing);
        EXPECT_EQ(ui.LblFile->palette().color(QPalette::WindowText), kRed);
        EXPECT_EQ(window.imagePath, missing);
        EXPECT_FALSE(window.backgroundLoaded);
        EXPECT_TRUE(ui.Image1->pixmap().isNull());
    }

    // Another language keeps the caption; a save writes the path back.
    uiSpanish = true;
    window.applyLanguage();
    EXPECT_EQ(ui.LblFile->text(), longPath);
    uiSpanish = false;
    window.applyLanguage();
    const QString saved = folder.filePath(QStringLiteral("saved.zbl"));
    window.projectPath = saved;
    window.saveProject();
    const ProjectParseResult file = loadProjectFile(saved);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.data.imagePath, longPath);

    // A print of the sheet with its background asked for has none.
    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    window.printer.setPdfOutputPath(pdf);
    ui.IncluirImagen->setChecked(true);
    ui.Edit10->setText(QStringLiteral("1"));
    window.printSheets(1, 1, 1, true);
    EXPECT_EQ(prompt.messages.size(), 1u);
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const QString png = folder.filePath(QStringLiteral("sheet.png"));
    ASSERT_TRUE(runTool(QStringLiteral("mutool"),
                        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                         QStringLiteral("50"), QStringLiteral("-o"), png, pdf})
                    .ok);
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(nonWhiteBox(page.convertToFormat(QImage::Format_RGB32)).isNull());

    // Found again, the file caption is no longer red.
    prompt.files.push_back(good);
    window.openBackgroundImage();
    EXPECT_NE(ui.LblFile->palette().color(QPalette::WindowText), kRed);
}

// A picture that takes the place of a missing background (dropped on the sheet, opened from the
// image page, or the file found again by a later reload) is named by the file caption, no longer
// red: the caption never shows a file the document does not use.
TEST_F(BackgroundWindow, APictureInAMissingBackgroundsPlaceIsNamedByTheCaption) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    QTemporaryDir projectFolder;
    ASSERT_TRUE(projectFolder.isValid());
    window.projectPath = projectFolder.filePath(QStringLiteral("job.zbl"));
    const QString longName = QString(40, u'c') + QStringLiteral(".png");
    const QString later = folder.filePath(QStringLiteral("mounted later.png"));
    const struct {
        const char* what;
        QString missing;
        QString picture;
        std::function<void(const QString&)> load;
    } cases[] = {
        {"dropped", QStringLiteral("/no/such/folder/form.png"),
         makeImage(QStringLiteral("dropped.png"), QSize(20, 10), Qt::blue),
         [&](const QString& file) {
             window.pendingImagePath = file;
             window.loadPendingBackground();
         }},
        {"dropped, a name longer than its caption", QStringLiteral("/no/such/folder/form.png"),
         makeImage(longName, QSize(20, 10), Qt::blue),
         [&](const QString& file) {
             window.pendingImagePath = file;
             window.loadPendingBackground();
         }},
        {"opened", QStringLiteral("/no/such/folder/form.png"),
         makeImage(QStringLiteral("opened.png"), QSize(20, 10), Qt::blue),
         [&](const QString& file) {
             prompt.files.push_back(file);
             window.openBackgroundImage();
         }},
        {"found again", later, later,
         [&](const QString& file) {
             QImage blue(20, 10, QImage::Format_RGB32);
             blue.fill(Qt::blue);
             ASSERT_TRUE(blue.save(file));
             window.reloadBackgroundImage();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(later);
        window.imagePath = c.missing;
        window.reloadBackgroundImage();
        ASSERT_EQ(ui.LblFile->text(), c.missing);
        ASSERT_EQ(ui.LblFile->palette().color(QPalette::WindowText), kRed);

        c.load(c.picture);

        EXPECT_EQ(window.imagePath, c.picture);
        const QString name = c.picture.section(u'/', -1);
        EXPECT_EQ(ui.LblFile->text(), name);
        EXPECT_EQ(shownToolTip(*ui.LblFile), name == longName ? name : QString());
        EXPECT_NE(ui.LblFile->palette().color(QPalette::WindowText), kRed);
        EXPECT_TRUE(window.backgroundLoaded);
    }
}

// That a project's background file is missing is said once, when the document is opened: the
// printer set-ups and paper changes after it say nothing more, while the sheet still shows no
// picture and the caption the missing path in red. Opening the project again says it again.
TEST_F(BackgroundWindow, AMissingBackgroundIsReportedOnceForTheDocument) {
    const QString missing = QStringLiteral("/no/such/folder/form.png");
    const QString project = makeFile(QStringLiteral("job.zbl"),
                                     "major_minor_version=905\n[Imagen]\nPath=" + missing.toUtf8() +
                                         "\nImprimirImagen=1\n");
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    window.openProject(project);
    ASSERT_EQ(window.projectPath, project);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.startsWith(langText(90)));

    // Landscape, then portrait again, each through the set-up dialog.
    const auto turnedTo = [](bool landscape) {
        return [landscape](QDialog& dialog) {
            auto& setup = static_cast<PrinterSetupDialog&>(dialog);
            (landscape ? setup.Landscape : setup.Portrait)->setChecked(true);
            return int(QDialog::Accepted);
        };
    };
    for (bool landscape : {true, false}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        setModalRunner(turnedTo(landscape));
        window.setupPrinter();
        setModalRunner({});
        EXPECT_EQ(window.printer.orientation(), landscape ? kLandscape : kPortrait);
        EXPECT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(window.imagePath, missing);
        EXPECT_EQ(ui.LblFile->text(), missing);
        EXPECT_EQ(ui.LblFile->palette().color(QPalette::WindowText), kRed);
        EXPECT_FALSE(window.backgroundLoaded);
        EXPECT_TRUE(ui.Image1->pixmap().isNull());
    }

    // Not saved: the changed paper is not kept.
    prompt.answers = {idNo};
    window.openProject(project);
    EXPECT_EQ(prompt.messages.size(), 2u);
}

} // namespace
