/*
 * Tests the margins dialog and the helpers behind it: sizing the preview page, turning millimetres
 * into hundredths and back, reading and writing numbers in the program's locale, and placing the
 * image between the margins. The dialog tests pin the screen geometry, the language and A4 paper
 * so pixel results repeat. They then drive TFMargenes through its fit boxes, arrow buttons and
 * edit fields, and check its working copies (borde, fitMode) against the caller's values, which
 * change only on OK. The last test goes through TFZembrolat::editMargins with a scripted modal
 * runner in place of the real dialog loop.
 */
#include "editor/TFMargenes.h"
#include "editor/TFZembrolat.h"

#include "platform/screen.h"
#include "sheet/margins.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFMargenes.h"
#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets gtest print QString values in failure messages, quoted and converted to UTF-8.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A solid red image, so the preview's non-white area shows exactly where the image was drawn.
QImage picture(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Sets the program's locale for one scope.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale from
    // before setDefault, and the destructor puts that back.
    QLocale saved;
};

// ---- The numbers ------------------------------------------------------------------------------

TEST(MarginsGeometry, ThePreviewPageFollowsThePaper) {
    struct Case {
        QSize box;
        double width, height;
        QSize page;
    };
    // The page keeps the paper's proportions inside the box: 189/267 and 214/151 match 210/297 and
    // 297/210 to within a pixel, square paper is limited by the box's width, and a zero paper
    // dimension gives an empty size.
    const Case cases[] = {
        {QSize(234, 297), 210.0, 297.0, QSize(189, 267)}, // A4 portrait
        {QSize(234, 297), 297.0, 210.0, QSize(214, 151)}, // A4 landscape
        {QSize(260, 297), 297.0, 210.0, QSize(240, 169)}, // a wider box
        {QSize(234, 297), 100.0, 100.0, QSize(214, 214)}, {QSize(234, 297), 0.0, 297.0, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(marginsPreviewPage(c.box, c.width, c.height), c.page);
    }
}

TEST(MarginsGeometry, TypedMarginsKeepTheirHundredths) {
    // 0.29 × 100 is 28.999… in binary floating point, so getting 29 shows the conversion rounds
    // rather than truncates, and the negative cases round the same way.
    const std::pair<double, int32_t> cases[] = {
        {0.29, 29}, {1.13, 113}, {12.5, 1250}, {-0.29, -29}, {-12.5, -1250}, {0.0, 0}, {0.07, 7},
    };
    for (const auto& [mm, hundredths] : cases)
        EXPECT_EQ(marginFromMm(mm), hundredths) << mm;
    // Shown and read back, a margin is what was typed.
    for (const int32_t margin : {29, 113, 1250, -8699, 1})
        EXPECT_EQ(marginFromMm(*marginsNumber(marginsNumberText(margin / 100.0))), margin);
}

// In the C locale only '.' is a decimal separator; a comma is refused both as a decimal point and
// as a group separator, and an empty string gives an empty result.
TEST(MarginsGeometry, NumbersFollowTheProgramsLocaleWithoutGroupSeparators) {
    {
        const ScopedLocale locale(QLocale::c());
        EXPECT_EQ(marginsNumber(QStringLiteral("12.5")), 12.5);
        EXPECT_EQ(marginsNumber(QStringLiteral("-3")), -3.0);
        EXPECT_FALSE(marginsNumber(QStringLiteral("12,5")));
        EXPECT_FALSE(marginsNumber(QStringLiteral("1,000")));
        EXPECT_FALSE(marginsNumber(QString()));
        // Output has no grouping either, so 12345.5 is never written with a thousands separator.
        EXPECT_EQ(marginsNumberText(12345.5), QStringLiteral("12345.5"));
        EXPECT_EQ(marginsNumberText(-87), QStringLiteral("-87"));
    }
    // This scope lasts to the end of the test, so the destructor restores the locale when the test
    // returns.
    const ScopedLocale locale(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(marginsNumber(QStringLiteral("12,5")), 12.5);
    EXPECT_FALSE(marginsNumber(QStringLiteral("1.000")));
    EXPECT_EQ(marginsNumberText(12345.5), QStringLiteral("12345,5"));
}

TEST(MarginsGeometry, TheImageGoesBetweenTheMarginsOrNowhere) {
    // The same 1920 px over 527 mm that the dialog tests give the screen.
    const SheetScale scale{1920, 527};
    const QSize page(189, 267);
    struct Case {
        const char* name;
        QSize image;
        QMargins margins;
        QRect target;
        int rows;
    };
    // Worked example: 10 mm of 210 mm on a 189 px page is 9 px, so the target starts at 9 and is
    // 189 − 18 = 171 wide. A 100 × 200 image 189 px wide would be 378 px high, so it is cut at 267
    // px, and 267/378 of 200 rows is 141.
    const Case cases[] = {
        {"square, no margins", QSize(100, 100), QMargins(), QRect(0, 0, 189, 189), 100},
        {"twice as high: cut at the page's bottom", QSize(100, 200), QMargins(),
         QRect(0, 0, 189, 267), 141},
        {"10 mm all round", QSize(100, 100), QMargins(1000, 1000, 1000, 1000),
         QRect(9, 9, 171, 171), 100},
        {"negative right margin: wider than the page", QSize(100, 100), QMargins(0, 0, -8699, 0),
         QRect(0, 0, 267, 267), 100},
        {"sides wider than the page", QSize(100, 100), QMargins(15000, 0, 10000, 0), QRect(), 0},
        {"top and bottom wider than the page", QSize(100, 100), QMargins(0, 20000, 0, 20000),
         QRect(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarginsPreview got =
            marginsPreviewPlacement(c.image, page, 210.0, 297.0, c.margins, scale);
        EXPECT_EQ(got.target, c.target);
        EXPECT_EQ(got.sourceRows, c.rows);
    }
    // A default-constructed scale also places the image nowhere.
    EXPECT_TRUE(
        marginsPreviewPlacement(QSize(100, 100), page, 210.0, 297.0, QMargins(), SheetScale{})
            .target.isEmpty());
}

// ---- The dialog -------------------------------------------------------------------------------

// A4 at 1920 px over 527 mm; the PDF printer, whose page has no unprintable edges.
class MarginsDialog : public ::testing::Test {
protected:
    // Member initializers run before this body, so savedLanguage holds the language from before
    // the test forces English.
    MarginsDialog() {
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 527}; });
        uiSpanish = false;
    }
    // Also clears any modal runner a test installed, so later tests run real dialogs again.
    ~MarginsDialog() override {
        setScreenGeometryOverride({});
        setModalRunner({});
        uiSpanish = savedLanguage;
    }
    void SetUp() override {
        // A fresh window for each test, with A4 portrait paper in millimetres.
        window = std::make_unique<TFZembrolat>();
        window->papermmx = 210.0;
        window->papermmy = 297.0;
    }

    NoCupsEnvironment noCups;
    // Takes message boxes and questions instead of showing them, so a test can check that none
    // were raised.
    ScriptedPrompter prompt;
    const bool savedLanguage = uiSpanish;
    std::unique_ptr<TFZembrolat> window;
};

// Fit mode 3 ticks CheckBox3, and a 12.5 mm left margin leaves 210 − 12.5 = 197.5 mm for the
// image.
TEST_F(MarginsDialog, ShowsThePaperTheMarginsAndTheFitMode) {
    QMargins margins(1250, 0, 0, 0);
    int32_t fit = 3;
    TFMargenes dialog(window.get(), picture(QSize(100, 100)), &margins, &fit);
    const Ui::TFMargenes& ui = *dialog.ui;
    EXPECT_EQ(dialog.windowTitle(), langText(115));
    EXPECT_EQ(ui.GroupBox3->title(), QStringLiteral("Page Area: 210 \u00D7 297 mm"));
    EXPECT_EQ(ui.GroupBox4->title(), QStringLiteral("Printable Area: 210 \u00D7 297 mm"));
    EXPECT_EQ(ui.GroupBox2->title(), QStringLiteral("Image size: 197.5 \u00D7 297 mm "));
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("12.5"));
    EXPECT_EQ(ui.Edit2->text(), QStringLiteral("0"));
    EXPECT_TRUE(ui.CheckBox3->isChecked());
    EXPECT_FALSE(ui.CheckBox1->isChecked() || ui.CheckBox2->isChecked() ||
                 ui.CheckBox4->isChecked());
    // Ticking the stored mode's box computed nothing.
    EXPECT_EQ(dialog.borde, QMargins(1250, 0, 0, 0));
    EXPECT_EQ(dialog.fitMode, 3);
    EXPECT_EQ(ui.GroupBox2->size(), QSize(234, 297));
    // The page is centred in the 234 × 297 box: (234 − 189) / 2 = 22.5 truncates to 22, and (297 −
    // 267) / 2 = 15.
    EXPECT_EQ(ui.Panel1->geometry(), QRect(22, 15, 189, 267));
    EXPECT_EQ(ui.Image1->size(), QSize(189, 267));

    // After the paper changes, layOutPage must be called to re-centre the page: (234 − 214) / 2 =
    // 10 and (297 − 151) / 2 = 73.
    window->papermmx = 297.0;
    window->papermmy = 210.0;
    dialog.layOutPage();
    EXPECT_EQ(ui.Panel1->geometry(), QRect(10, 73, 214, 151));
}

// One way of driving the dialog, with the margins, the fit mode and the "Image size" caption it
// should leave behind.
struct FitCase {
    const char* name;
    std::function<void(TFMargenes&)> act;
    QMargins expected;
    int32_t fitMode;
    const char* caption;
};

TEST_F(MarginsDialog, FitModesAndArrowsSetTheMargins) {
    // With unprintable edges of 6.35 mm and 12.7 mm, printable width leaves 210 − 12.7 = 197.3 mm
    // by 297 − 25.4 = 271.6 mm. Each arrow click moves the image 1 mm, shifting 100 hundredths
    // from one margin to the opposite one and clearing the fit mode.
    const FitCase cases[] = {
        {"page width", [](TFMargenes& d) { d.ui->CheckBox1->click(); }, QMargins(0, 0, 0, 0), 1,
         "210 \u00D7 297"},
        {"printable width", [](TFMargenes& d) { d.ui->CheckBox3->click(); },
         QMargins(635, 1270, 635, 1270), 3, "197.3 \u00D7 271.6"},
        // The square image as high as the page: about 297 mm wide, 87 mm past its right edge.
        {"page height", [](TFMargenes& d) { d.ui->CheckBox2->click(); }, QMargins(0, 0, -8699, 0),
         2, "297 \u00D7 297"},
        {"printable height", [](TFMargenes& d) { d.ui->CheckBox4->click(); },
         QMargins(635, 1270, -6808, 1270), 4, "271.7 \u00D7 271.6"},
        {"left arrow twice",
         [](TFMargenes& d) {
             d.ui->BitBtn1->click();
             d.ui->BitBtn1->click();
         },
         QMargins(-200, 500, 200, 500), 0, "210 \u00D7 287"},
        {"right arrow", [](TFMargenes& d) { d.ui->BitBtn2->click(); },
         QMargins(100, 500, -100, 500), 0, "210 \u00D7 287"},
        {"up arrow", [](TFMargenes& d) { d.ui->BitBtn3->click(); }, QMargins(0, 400, 0, 600), 0,
         "210 \u00D7 287"},
        {"down arrow", [](TFMargenes& d) { d.ui->BitBtn4->click(); }, QMargins(0, 600, 0, 400), 0,
         "210 \u00D7 287"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from 5 mm above and below and no fit mode, so the arrows' captions
        // show 297 − 10 = 287 mm.
        QMargins margins(0, 500, 0, 500);
        int32_t fit = 0;
        TFMargenes dialog(window.get(), picture(QSize(100, 100)), &margins, &fit);
        // A printer whose page cannot be printed to its edges.
        dialog.offsetXMm = 6.35;
        dialog.offsetYMm = 12.7;
        c.act(dialog);
        const Ui::TFMargenes& ui = *dialog.ui;
        EXPECT_EQ(dialog.borde, c.expected);
        EXPECT_EQ(dialog.fitMode, c.fitMode);
        QCheckBox* const boxes[] = {ui.CheckBox1, ui.CheckBox2, ui.CheckBox3, ui.CheckBox4};
        // Only the box of the resulting mode is ticked, and none after an arrow, whose mode is 0.
        for (int mode = 1; mode <= 4; ++mode)
            EXPECT_EQ(boxes[mode - 1]->isChecked(), mode == c.fitMode) << mode;
        EXPECT_EQ(ui.Edit1->text(), marginsNumberText(c.expected.left() / 100.0));
        EXPECT_EQ(ui.Edit2->text(), marginsNumberText(c.expected.right() / 100.0));
        EXPECT_EQ(ui.Edit3->text(), marginsNumberText(c.expected.top() / 100.0));
        EXPECT_EQ(ui.Edit4->text(), marginsNumberText(c.expected.bottom() / 100.0));
        EXPECT_EQ(ui.GroupBox2->title(), QStringLiteral("Image size: ") +
                                             QString::fromUtf8(c.caption) + QStringLiteral(" mm "));
        // The caller's margins change only with OK.
        EXPECT_EQ(margins, QMargins(0, 500, 0, 500));
        EXPECT_EQ(fit, 0);
    }
}

// Unticking the box keeps the fitted margins, and fitMode still names the mode last applied.
TEST_F(MarginsDialog, UntickingAFitBoxChangesNothing) {
    QMargins margins(0, 0, 0, 0);
    int32_t fit = 0;
    TFMargenes dialog(window.get(), picture(QSize(100, 100)), &margins, &fit);
    dialog.ui->CheckBox2->click();
    const QMargins fitted = dialog.borde;
    dialog.ui->CheckBox2->click();
    EXPECT_FALSE(dialog.ui->CheckBox2->isChecked());
    EXPECT_EQ(dialog.borde, fitted);
    EXPECT_EQ(dialog.fitMode, 2);
}

TEST_F(MarginsDialog, TypedMarginsUntickTheFitBoxAndKeepTheirHundredths) {
    // Spanish locale, so the fields take a comma as the decimal separator.
    const ScopedLocale spanish(QLocale(QLocale::Spanish, QLocale::Spain));
    QMargins margins(0, 0, 0, 0);
    int32_t fit = 1;
    TFMargenes dialog(window.get(), picture(QSize(100, 100)), &margins, &fit);
    const Ui::TFMargenes& ui = *dialog.ui;
    ASSERT_TRUE(ui.CheckBox1->isChecked());

    // Typing updates borde at once, with no OK needed, and clears any fit mode.
    ui.Edit1->selectAll();
    QTest::keyClicks(ui.Edit1, QStringLiteral("12,5"));
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("12,5"));
    EXPECT_EQ(dialog.borde.left(), 1250);
    EXPECT_FALSE(ui.CheckBox1->isChecked());
    EXPECT_EQ(dialog.fitMode, 0);

    // A letter, a second sign and the other separator are refused; the text stays as it was.
    QTest::keyClicks(ui.Edit1, QStringLiteral("x."));
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("12,5"));
    EXPECT_EQ(dialog.borde.left(), 1250);
    // −0.29 mm must come out as −29 hundredths, not −28.
    ui.Edit3->clear();
    QTest::keyClicks(ui.Edit3, QStringLiteral("-0,29"));
    EXPECT_EQ(dialog.borde.top(), -29);
    // A trailing minus is kept in the box, but the text no longer reads as a number.
    QTest::keyClicks(ui.Edit3, QStringLiteral("-"));
    EXPECT_EQ(ui.Edit3->text(), QStringLiteral("-0,29-"));
    // A text that does not read leaves the margin as it was, without a word.
    EXPECT_EQ(dialog.borde.top(), -29);
    EXPECT_TRUE(prompt.messages.empty() && prompt.questions.empty());

    // The box's own commands still work: a paste goes in whole.
    QApplication::clipboard()->setText(QStringLiteral("1,13"));
    ui.Edit2->selectAll();
    QTest::keyClick(ui.Edit2, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ui.Edit2->text(), QStringLiteral("1,13"));
    EXPECT_EQ(dialog.borde.right(), 113);

    // What was typed is what the dialog shows next time.
    ui.Button1->click();
    // QMargins takes left, top, right, bottom, so Edit1, Edit3 and Edit2 land as 1250, −29 and
    // 113, and the untouched bottom stays 0.
    EXPECT_EQ(margins, QMargins(1250, -29, 113, 0));
    // A new dialog built from the stored margins writes them back in the same locale text.
    TFMargenes again(window.get(), picture(QSize(100, 100)), &margins, &fit);
    EXPECT_EQ(again.ui->Edit1->text(), QStringLiteral("12,5"));
    EXPECT_EQ(again.ui->Edit2->text(), QStringLiteral("1,13"));
    EXPECT_EQ(again.ui->Edit3->text(), QStringLiteral("-0,29"));
}

TEST_F(MarginsDialog, ThePreviewShowsTheImageWithinItsMargins) {
    QMargins margins(0, 0, 0, 0);
    int32_t fit = 1;
    // Converted to RGB32 so nonWhiteBox sees the same pixel format whatever the pixmap holds.
    const auto preview = [](const TFMargenes& d) {
        return d.ui->Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    };
    {
        // With fit mode 1 and no margins, the square image fills the top 189 × 189 of the page,
        // and Bevel1 outlines that same rectangle.
        TFMargenes dialog(window.get(), picture(QSize(100, 100)), &margins, &fit);
        EXPECT_EQ(preview(dialog).size(), QSize(189, 267));
        EXPECT_EQ(nonWhiteBox(preview(dialog)), QRect(0, 0, 189, 189));
        EXPECT_EQ(dialog.ui->Bevel1->geometry(), QRect(0, 0, 189, 189));
        EXPECT_FALSE(dialog.ui->Bevel1->isHidden());

        // Margins wider than the page leave it white.
        dialog.ui->Edit1->setText(QStringLiteral("300"));
        EXPECT_EQ(nonWhiteBox(preview(dialog)), QRect());
        EXPECT_TRUE(dialog.ui->Bevel1->isHidden());
    }
    TFMargenes tall(window.get(), picture(QSize(100, 200)), &margins, &fit);
    EXPECT_EQ(nonWhiteBox(preview(tall)), QRect(0, 0, 189, 267));
}

TEST_F(MarginsDialog, OkHandsTheMarginsToTheDocumentAndCancelNothing) {
    int runs = 0;
    std::function<void(TFMargenes&)> answer;
    // Replaces the dialog's modal loop: it counts the run, plays the scripted answer on the dialog
    // and returns whatever result that answer left.
    setModalRunner([&](QDialog& dialog) {
        ++runs;
        answer(static_cast<TFMargenes&>(dialog));
        return dialog.result();
    });

    // Nothing to place: no dialog.
    window->backgroundBitmap.reset();
    EXPECT_EQ(window->editMargins(), idCancel);
    window->backgroundBitmap = std::make_unique<QImage>();
    EXPECT_EQ(window->editMargins(), idCancel);
    EXPECT_EQ(runs, 0);

    window->backgroundBitmap = std::make_unique<QImage>(picture(QSize(100, 100)));
    window->borde = QMargins(100, 200, 300, 400);
    window->ajustePredeterminado = 4;
    window->ui->Guardar1->setEnabled(false);
    answer = [](TFMargenes& d) {
        d.ui->Edit1->setText(QStringLiteral("20"));
        d.ui->CheckBox1->click();
        d.ui->Button2->click();
    };
    // Cancel discards the typed margin and the fit box, and the document stays unmodified.
    EXPECT_EQ(window->editMargins(), idCancel);
    EXPECT_EQ(window->borde, QMargins(100, 200, 300, 400));
    EXPECT_EQ(window->ajustePredeterminado, 4);
    EXPECT_FALSE(window->isModified());

    // OK marks the document modified even when nothing changed.
    answer = [](TFMargenes& d) { d.ui->Button1->click(); };
    EXPECT_EQ(window->editMargins(), idOk);
    EXPECT_EQ(window->borde, QMargins(100, 200, 300, 400));
    EXPECT_EQ(window->ajustePredeterminado, 4);
    EXPECT_TRUE(window->isModified());

    answer = [](TFMargenes& d) {
        d.ui->Edit1->setText(QStringLiteral("20"));
        d.ui->Button1->click();
    };
    // Typing the margin cleared the fit mode, so the stored default mode becomes 0.
    EXPECT_EQ(window->editMargins(), idOk);
    EXPECT_EQ(window->borde, QMargins(2000, 200, 300, 400));
    EXPECT_EQ(window->ajustePredeterminado, 0);

    // A document replaced while the dialog was open does not take its margins.
    answer = [](TFMargenes& d) {
        d.ui->Edit1->setText(QStringLiteral("30"));
        // Advancing the epoch while the dialog is open makes OK return idCancel and leaves borde
        // as it was.
        advanceDocumentEpoch();
        d.ui->Button1->click();
    };
    EXPECT_EQ(window->editMargins(), idCancel);
    EXPECT_EQ(window->borde.left(), 2000);
    // Four dialogs ran: the cancelled one, the two OKs and the one whose document was replaced.
    EXPECT_EQ(runs, 4);
}

} // namespace
