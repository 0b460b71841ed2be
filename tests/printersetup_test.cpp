#include "editor/TFZembrolat.h"

#include "platform/exception.h"
#include "platform/printers.h"
#include "platform/screen.h"
#include "sheet/TFPapel.h"
#include "sheet/mylabel.h"
#include "sheet/printerpaper.h"
#include "sheet/printersetupdialog.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFPapel.h"
#include "ui_TFZembrolat.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kTimes = QStringLiteral(" \u00D7 ");

// The screen of the worked examples: 1920 pixels over 527 mm. Dialogs are answered by the test's
// runner and the prompter; the interface is in English.
class ScaledWindowTest : public ::testing::Test {
protected:
    ScaledWindowTest() {
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 527}; });
        uiSpanish = false;
    }
    ~ScaledWindowTest() override {
        setModalRunner({});
        setScreenGeometryOverride({});
        uiSpanish = savedLanguage;
    }

    // Answers every modal dialog of the printer page with answer, counting them.
    void answerDialogs(std::function<int(QDialog&)> answer) {
        setModalRunner([this, answer](QDialog& dialog) {
            ++dialogsShown;
            return answer(dialog);
        });
    }

    QSize sheetOf(const TFZembrolat& window) const {
        return QSize(window.mmToPxX(window.papermmx), window.mmToPxY(window.papermmy));
    }

    ScriptedPrompter prompt;
    int dialogsShown = 0;
    const bool savedLanguage = uiSpanish;
};

// ---- The printer's page on the sheet ----------------------------------------------------------

class PrinterSetupPage : public ScaledWindowTest {
protected:
    NoCupsEnvironment noCups;
};

// An A4 page of 4960 x 7016 printer pixels at 600 dpi with offsets of 100 pixels, on the screen
// of 1920 pixels over 527 mm.
TEST_F(PrinterSetupPage, TheA4ExampleGivesItsSheetAndPrintableArea) {
    TFZembrolat window;
    PageMetrics page;
    page.dpiX = page.dpiY = 600;
    page.physicalSize = QSize(4960, 7016);
    page.physicalOffset = QPoint(100, 100);

    const QSizeF mm = physicalPageMm(page);
    EXPECT_NEAR(mm.width(), 209.973, 0.0005);
    EXPECT_NEAR(mm.height(), 297.011, 0.0005);
    const auto toPx = [&](double v) { return window.mmToPxX(v); };
    EXPECT_EQ(toPx(mm.width()), 765);
    EXPECT_EQ(toPx(mm.height()), 1082);
    // A millimetre is as many pixels down as across; the conversions are not exact inverses.
    EXPECT_EQ(window.mmToPxY(297.0), 1082);
    EXPECT_DOUBLE_EQ(window.pxToMmY(765), 209.9765625);

    const QRect area = printableAreaOnSheet(page, mm.width(), mm.height(), toPx);
    EXPECT_EQ(area.left(), 15);
    EXPECT_EQ(area.top(), 15);
    EXPECT_EQ(area.x() + area.width(), 750);
    EXPECT_EQ(area.y() + area.height(), 1067);
    EXPECT_EQ(paperSizeCaption(mm.width(), mm.height(), QLocale::c()),
              QStringLiteral("210") + kTimes + QStringLiteral("297  mm"));

    // The bottom edge is measured from the document's height, the right one from the page.
    EXPECT_EQ(printableAreaOnSheet(page, 100.0, 100.0, toPx), QRect(15, 15, 735, 364 - 30));

    // No resolution: no printer to ask, the whole sheet.
    EXPECT_EQ(printableAreaOnSheet(PageMetrics{}, mm.width(), mm.height(), toPx),
              QRect(0, 0, 765, 1082));

    const QPointF offset = physicalOffsetMmOf(page);
    EXPECT_NEAR(offset.x(), 4.2333, 0.0001);
    EXPECT_NEAR(offset.y(), 4.2333, 0.0001);
    page.dpiY = 0;
    EXPECT_EQ(physicalOffsetMmOf(page).y(), 0.0);
    EXPECT_NEAR(physicalOffsetMmOf(page).x(), 4.2333, 0.0001);
}

TEST(PrinterSetupCaption, OneDecimalAtMostInTheLocalesFormat) {
    const struct {
        double w, h;
        QLocale::Language language;
        const char* caption;
    } cases[] = {
        {209.973, 297.011, QLocale::C, "210 \u00D7 297  mm"},
        {100.25, 99.94, QLocale::C, "100.3 \u00D7 99.9  mm"},
        {100.04, 0.0, QLocale::C, "100 \u00D7 0  mm"},
        {2540.0, 148.05, QLocale::C, "2540 \u00D7 148.1  mm"},
        {100.25, 99.94, QLocale::German, "100,3 \u00D7 99,9  mm"},
        {1234.5, 210.0, QLocale::German, "1234,5 \u00D7 210  mm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paperSizeCaption(c.w, c.h, QLocale(c.language)), QString::fromUtf8(c.caption))
            << c.w << " x " << c.h;
    }
}

// ---- The paper-size dialog when no printer can be set up ------------------------------------

class PrinterSetupWithoutPrinters : public ScaledWindowTest {
protected:
    NoCupsEnvironment noCups;
    ScopedEnv hidePdf{"ZBL_NO_PDF_PRINTER", QByteArray("1")};
};

// Fills in the paper-size dialog and presses OK; then Cancel if OK did not close it.
int answerPaperSize(QDialog& dialog, const QString& width, const QString& height,
                    bool* refused = nullptr) {
    auto* paper = qobject_cast<TFPapel*>(&dialog);
    if (!paper) {
        ADD_FAILURE() << "not the paper-size dialog: " << dialog.metaObject()->className();
        return QDialog::Rejected;
    }
    paper->open();
    paper->ui->Edit1->setText(width);
    paper->ui->Edit2->setText(height);
    paper->ui->Button1->click();
    if (refused) *refused = paper->isVisible();
    if (paper->isVisible()) paper->ui->Button2->click();
    return paper->result();
}

TEST_F(PrinterSetupWithoutPrinters, TheDialogAsksForWidthAndHeightInMillimetres) {
    TFPapel dialog(nullptr);
    const Ui::TFPapel& ui = *dialog.ui;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Paper size"));
    EXPECT_EQ(ui.Label5->text(),
              QStringLiteral("No default printer detected; write here the paper size."));
    EXPECT_EQ(ui.GroupBox1->title(), QStringLiteral("Paper"));
    EXPECT_EQ(ui.Label1->text(), QStringLiteral("Width"));
    EXPECT_EQ(ui.Label2->text(), QStringLiteral("Height"));
    EXPECT_EQ(ui.Label3->text(), QStringLiteral("millimetres"));
    EXPECT_EQ(ui.Label4->text(), QStringLiteral("millimetres"));
    EXPECT_EQ(ui.Edit1->text(), QStringLiteral("210"));
    EXPECT_EQ(ui.Edit2->text(), QStringLiteral("297"));
    EXPECT_EQ(ui.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(ui.Button2->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(ui.Button1->isDefault());
    EXPECT_EQ(dialog.width(), 451);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(ui.Label5->geometry().topLeft(), QPoint(24, 8));
    EXPECT_EQ(ui.Label5->width(), 404);
    EXPECT_EQ(ui.Label5->font().pointSize(), 9);
    EXPECT_EQ(ui.GroupBox1->geometry().left(), 24);
    EXPECT_EQ(ui.GroupBox1->width(), 404);
    EXPECT_EQ(ui.Edit1->parentWidget(), ui.GroupBox1);
    // The sentence is whole in either language: the longer one takes a second line.
    const int oneLine = dialog.height();
    uiSpanish = true;
    TFPapel spanish(nullptr);
    EXPECT_EQ(spanish.width(), 451);
    EXPECT_GE(spanish.ui->Label5->height(),
              spanish.ui->Label5->heightForWidth(spanish.ui->Label5->width()));
    EXPECT_GT(spanish.height(), oneLine);
    uiSpanish = false;
    // Tab goes from the width to the height.
    QWidget* next = ui.Edit1->nextInFocusChain();
    while (next != ui.Edit1 && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, ui.Edit2);
}

// Set-up finds no printer, nor does the fallback: the sheet's size is asked instead.
TEST_F(PrinterSetupWithoutPrinters, TheSheetSizeIsAskedInstead) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const struct {
        const char* width;
        const char* height;
        bool taken;
    } cases[] = {
        {"150", "100", true},  {"0150", "99", true}, // the caption keeps the text as typed
        {"abc", "100", false}, {"100", "", false},     {"0", "100", false},
        {"100", "-5", false},  {"12.5", "100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        window.papermmx = 210;
        window.papermmy = 297;
        ui.LabelPapel->setText(QStringLiteral("before"));
        prompt.messages.clear();
        dialogsShown = 0;
        bool refused = false;
        const QString width = QString::fromUtf8(c.width), height = QString::fromUtf8(c.height);
        answerDialogs([&](QDialog& d) { return answerPaperSize(d, width, height, &refused); });

        window.setupPrinter();

        EXPECT_EQ(dialogsShown, 1);
        EXPECT_EQ(refused, !c.taken);
        if (c.taken) {
            EXPECT_EQ(window.papermmx, width.toInt());
            EXPECT_EQ(window.papermmy, height.toInt());
            EXPECT_EQ(ui.Panel2->size(), sheetOf(window));
            EXPECT_EQ(ui.LabelPapel->text(), width + kTimes + height);
            EXPECT_TRUE(prompt.messages.empty());
        } else {
            // OK refused the size ("Invalid number.") and Cancel changed nothing.
            ASSERT_EQ(prompt.messages.size(), 1u);
            EXPECT_EQ(prompt.messages[0].text, langText(89));
            EXPECT_EQ(window.papermmx, 210.0);
            EXPECT_EQ(window.papermmy, 297.0);
            EXPECT_EQ(ui.LabelPapel->text(), QStringLiteral("before"));
        }
    }
    EXPECT_TRUE(prompt.questions.empty());
}

// What escapes the set-up command is shown in the "Printer Error" box.
TEST_F(PrinterSetupWithoutPrinters, ThePrinterErrorBoxShowsWhatEscapesTheSetup) {
    TFZembrolat window;
    const QString lead = QStringLiteral("Error retrieving printer information.\n\n");
    const struct {
        const char* what;
        std::function<void()> fail;
        QString text; // the whole text, or its start when exact is false
        bool exact;
    } cases[] = {
        {"standard exception", [] { throw std::runtime_error("Out of paper trays"); },
         QStringLiteral("Out of paper trays"), true},
        {"our own exception", [] { throw Exception(QStringLiteral("Queue gone")); },
         lead + QStringLiteral("Queue gone"), true},
        {"anything else", [] { throw 42; }, lead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.questions.clear();
        answerDialogs([&](QDialog&) -> int {
            c.fail();
            return QDialog::Rejected;
        });
        window.BtnConfigurarImpresoraClick();
        ASSERT_EQ(prompt.questions.size(), 1u);
        const ScriptedPrompter::Shown& box = prompt.questions[0];
        EXPECT_EQ(box.caption, QStringLiteral("Printer Error"));
        EXPECT_EQ(box.icon, Prompter::Icon::Error);
        EXPECT_EQ(box.buttons, Prompter::Buttons::Ok);
        if (c.exact)
            EXPECT_EQ(box.text, c.text);
        else
            EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
    }

    // A set-up that ends normally shows nothing.
    prompt.questions.clear();
    answerDialogs([](QDialog&) { return int(QDialog::Rejected); });
    window.BtnConfigurarImpresoraClick();
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(PrinterSetupWithoutPrinters, SetPrinterPaperWithoutAnyPrinterDoesNothing) {
    TFZembrolat window;
    window.setPrinterMissing(false);
    window.printerName = QStringLiteral("Office laser");
    window.papermmx = 210;
    window.papermmy = 297;
    window.setPrinterPaper(9, 2100, 2970, kPortrait);
    EXPECT_FALSE(window.isPrinterMissing());
    EXPECT_FALSE(window.printer.isSelected());
    EXPECT_EQ(window.papermmx, 210.0);
    EXPECT_EQ(window.papermmy, 297.0);

    // Without a printer there is no page to read: only the form name changes.
    const QSize sheet = window.ui->Panel2->size();
    window.ui->LabelPapel->setText(QStringLiteral("A4"));
    window.readPrinterPaper();
    EXPECT_EQ(window.formName, QStringLiteral("Indeterminate"));
    EXPECT_EQ(window.ui->LabelPapel->text(), QStringLiteral("A4"));
    EXPECT_EQ(window.ui->Panel2->size(), sheet);
    EXPECT_EQ(window.papermmx, 210.0);
    EXPECT_EQ(window.printableArea(), QRect(QPoint(0, 0), sheetOf(window)));
    EXPECT_THROW(window.getPrinterPhysicalWidth(), Exception);
    EXPECT_THROW(window.physicalOffsetMm(), Exception);
}

// ---- Against the private CUPS queue ---------------------------------------------------------

// A PPD entry of the queue's file ("*ImageableArea A4/A4: "18 36 577 806"") as numbers.
std::vector<double> ppdNumbers(const QString& ppd, const QString& keyword, const QString& paper) {
    QFile file(ppd);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLatin1(file.readAll());
    const QRegularExpression re(QStringLiteral("\\*%1 %2(/[^:]*)?: \"([^\"]*)\"")
                                    .arg(keyword, QRegularExpression::escape(paper)));
    const QRegularExpressionMatch m = re.match(text);
    std::vector<double> numbers;
    if (!m.hasMatch()) return numbers;
    for (const QString& n : m.captured(2).split(u' ', Qt::SkipEmptyParts))
        numbers.push_back(n.toDouble());
    return numbers;
}

double ptToMm(double pt) {
    return pt * 25.4 / 72.0;
}

class PrinterSetup : public ScaledWindowTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
            GTEST_SKIP() << "CUPS_SERVER is not set. scripts/test starts a private CUPS for these "
                            "tests.";
        }
        reconnectCups();
        queue = qEnvironmentVariable("ZBL_CUPS_QUEUE", QStringLiteral("zbl-test"));
        ASSERT_GE(findPrinter(installedPrinters(), queue), 0) << queue.toStdString();
        ppd = QDir(qEnvironmentVariable("CUPS_SERVERROOT"))
                  .filePath(QStringLiteral("ppd/%1.ppd").arg(queue));
        ASSERT_TRUE(QFile::exists(ppd)) << ppd.toStdString();
        // The second queue of the private CUPS, whose name is too long for the caption.
        longQueue = qEnvironmentVariable("ZBL_CUPS_CUSTOM_QUEUE");
        ASSERT_GE(findPrinter(installedPrinters(), longQueue), 0)
            << "ZBL_CUPS_CUSTOM_QUEUE names a queue of the private CUPS";
    }

    ScopedEnv shown{"ZBL_NO_PDF_PRINTER", std::nullopt};
    ScopedEnv printerVar{"PRINTER", std::nullopt};
    ScopedEnv lpdest{"LPDEST", std::nullopt};
    QString queue;
    QString longQueue;
    QString ppd;
};

// The printer's page as the PPD describes it, read into the document and shown on the sheet.
TEST_F(PrinterSetup, ReadsTheQueuesPaperIntoTheSheet) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    ASSERT_EQ(window.printer.name(), queue);

    const std::vector<double> dims =
        ppdNumbers(ppd, QStringLiteral("PaperDimension"), QStringLiteral("A4"));
    const std::vector<double> area =
        ppdNumbers(ppd, QStringLiteral("ImageableArea"), QStringLiteral("A4"));
    ASSERT_EQ(dims.size(), 2u);
    ASSERT_EQ(area.size(), 4u);
    // The upright paper's left, top and bottom margins in millimetres.
    const double left = ptToMm(area[0]), top = ptToMm(dims[1] - area[3]), bottom = ptToMm(area[1]);

    for (int orientation : {kPortrait, kLandscape}) {
        const bool land = orientation == kLandscape;
        SCOPED_TRACE(land ? "landscape" : "portrait");
        ASSERT_TRUE(window.printer.setPaperById(9, orientation));
        window.readPrinterPaper();

        EXPECT_EQ(window.formName, QStringLiteral("A4"));
        EXPECT_EQ(window.paperName, QStringLiteral("A4"));
        EXPECT_EQ(ui.LabelPapel->text(), QStringLiteral("A4"));
        EXPECT_EQ(window.dmPaperSize, 9);
        EXPECT_EQ(window.dmOrientation, orientation);
        const double width = ptToMm(land ? dims[1] : dims[0]);
        const double height = ptToMm(land ? dims[0] : dims[1]);
        EXPECT_NEAR(window.papermmx, width, 0.2);
        EXPECT_NEAR(window.papermmy, height, 0.2);
        // The physical page to one decimal at most.
        static const QRegularExpression captionRe(
            QStringLiteral("^(\\d+(?:\\.\\d)?) \u00D7 (\\d+(?:\\.\\d)?)  mm$"));
        const QRegularExpressionMatch caption = captionRe.match(ui.LabelImprimible->text());
        ASSERT_TRUE(caption.hasMatch()) << ui.LabelImprimible->text().toStdString();
        EXPECT_NEAR(caption.captured(1).toDouble(), window.papermmx, 0.05);
        EXPECT_NEAR(caption.captured(2).toDouble(), window.papermmy, 0.05);
        const QSize sheet = sheetOf(window);
        EXPECT_EQ(ui.Panel2->size(), sheet);

        // Landscape pages lie turned a quarter counter-clockwise on the paper: the page's left
        // margin is the paper's bottom one, its top margin the paper's left one.
        const double pageLeft = land ? bottom : left, pageTop = land ? left : top;
        const QRect frame = ui.Shape1->geometry();
        EXPECT_EQ(frame, window.printableArea());
        EXPECT_NEAR(frame.left(), window.mmToPxX(pageLeft), 1);
        EXPECT_NEAR(frame.top(), window.mmToPxY(pageTop), 1);
        // As wide on the right as on the left, as high at the bottom as at the top.
        EXPECT_NEAR(sheet.width() - (frame.x() + frame.width()), frame.left(), 1);
        EXPECT_EQ(sheet.height() - (frame.y() + frame.height()), frame.top());

        const int dpi = window.printer.resolution();
        EXPECT_NEAR(window.getPrinterPhysicalWidth(), (land ? dims[1] : dims[0]) * dpi / 72.0, 1);
        const QPointF offset = window.physicalOffsetMm();
        EXPECT_NEAR(offset.x(), pageLeft, 0.1);
        EXPECT_NEAR(offset.y(), pageTop, 0.1);
    }
}

// The project reader writes the project's paper into the printer by id or as a size of its own;
// the document's fields follow only when the paper is read again.
TEST_F(PrinterSetup, SetPrinterPaperWritesTheProjectsPaperIntoThePrinter) {
    TFZembrolat window;
    const struct {
        const char* what;
        int32_t id, width, height;
        int16_t orientation;
        const char* paper;
        int readId;
        QSizeF pageMm; // as the page lies
    } cases[] = {
        {"A4 by id", 9, 2100, 2970, kPortrait, "A4", 9, QSizeF(210, 297)},
        {"A4 by id, landscape", 9, 2970, 2100, kLandscape, "A4", 9, QSizeF(297, 210)},
        // A size of its own is the queue's paper of that size.
        {"a user-defined size", 256, 2159, 2794, kPortrait, "Letter", 1, QSizeF(215.9, 279.4)},
        {"id 0 is a size too", 0, 2970, 2100, kLandscape, "A4", 9, QSizeF(297, 210)},
        {"id 119 is past the standard ids", 119, 2794, 2159, kLandscape, "Letter", 1,
         QSizeF(279.4, 215.9)},
        {"sizes are cut to 16 bits", 256, 65536 + 2159, 2794, kPortrait, "Letter", 1,
         QSizeF(215.9, 279.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.printerName = queue;
        window.papermmx = 1.0;
        window.papermmy = 2.0;
        window.setPrinterPaper(c.id, c.width, c.height, c.orientation);
        EXPECT_FALSE(window.isPrinterMissing());
        EXPECT_EQ(window.printer.name(), queue);
        // Nothing of the document has changed yet.
        EXPECT_EQ(window.papermmx, 1.0);
        EXPECT_EQ(window.papermmy, 2.0);

        window.readPrinterPaper();
        EXPECT_EQ(window.formName, QString::fromUtf8(c.paper));
        EXPECT_EQ(window.dmPaperSize, c.readId);
        EXPECT_EQ(window.dmOrientation, c.orientation);
        EXPECT_NEAR(window.papermmx, c.pageMm.width(), 0.2);
        EXPECT_NEAR(window.papermmy, c.pageMm.height(), 0.2);
    }

    // A project naming a printer that is not installed here uses the default one (the queue).
    ASSERT_TRUE(window.printer.select(pdfPrinterName()));
    window.printerName = QStringLiteral("Printer of another office");
    window.setPrinterPaper(9, 2100, 2970, kLandscape);
    EXPECT_FALSE(window.isPrinterMissing());
    EXPECT_EQ(window.printer.name(), queue);
    EXPECT_EQ(window.printer.orientation(), kLandscape);
}

TEST_F(PrinterSetup, APaperThePrinterRefusesMarksItMissing) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const struct {
        const char* what;
        int32_t id, width, height;
        int16_t orientation;
    } cases[] = {
        {"a size of 0", 0, 0, 1500, kPortrait},
        {"a negative size", 256, 1000, -1500, kPortrait},
        {"no such orientation", 9, 2100, 2970, 3},
        // The queue would print these on its default paper, shrunk or moved.
        {"A3, which the queue does not list", 8, 2970, 4200, kPortrait},
        {"a size of its own the queue has no paper for", 256, 1000, 1500, kPortrait},
        {"the same, landscape", 0, 1500, 1000, kLandscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.setPrinterMissing(false);
        window.printerName = queue;
        ui.LabelImpresora->setText(queue);
        window.papermmx = 210;
        window.papermmy = 297;
        window.dmPaperSize = 9;
        window.setPrinterPaper(c.id, c.width, c.height, c.orientation);
        EXPECT_TRUE(window.isPrinterMissing());
        EXPECT_EQ(ui.LabelImpresora->text(), QStringLiteral("No default printer."));
        EXPECT_EQ(window.papermmx, 210.0);
        EXPECT_EQ(window.papermmy, 297.0);
        EXPECT_EQ(window.dmPaperSize, 9);
    }
    EXPECT_TRUE(prompt.questions.empty());
}

// Picks a printer, a paper and the orientation in the set-up dialog and presses OK.
int choose(QDialog& dialog, const QString& printer, const QString& paper, int orientation) {
    auto* setup = qobject_cast<PrinterSetupDialog*>(&dialog);
    if (!setup) {
        ADD_FAILURE() << "not the set-up dialog: " << dialog.metaObject()->className();
        return QDialog::Rejected;
    }
    setup->PrinterBox->setCurrentIndex(setup->PrinterBox->findText(printer));
    setup->PaperBox->setCurrentIndex(setup->PaperBox->findText(paper));
    EXPECT_EQ(setup->printerName(), printer);
    EXPECT_EQ(setup->paper().name(), paper);
    (orientation == kLandscape ? setup->Landscape : setup->Portrait)->setChecked(true);
    return QDialog::Accepted;
}

TEST_F(PrinterSetup, SetupTakesTheChosenPrinterPaperAndOrientationIntoTheDocument) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // The state set-up must change: placing a label, a missing printer, a label past the A5
    // sheet's right edge, a background drawn for the old sheet.
    window.placingLabel = true;
    window.setPrinterMissing(true);
    window.printerName = QStringLiteral("Somewhere else");
    auto* label = new MyLabel(1, nullptr, ltVariableImage, true);
    window.label_vector.push_back(label);
    label->setGeometry(1500, 100, 60, 40);
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString image = folder.filePath(QStringLiteral("background.png"));
    ASSERT_TRUE(picture.save(image));
    window.imagePath = image;

    QStringList listed;
    answerDialogs([&](QDialog& d) {
        auto* setup = qobject_cast<PrinterSetupDialog*>(&d);
        for (int i = 0; setup && i < setup->PrinterBox->count(); ++i)
            listed << setup->PrinterBox->itemText(i);
        return choose(d, queue, QStringLiteral("A5"), kLandscape);
    });
    window.setupPrinter();

    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(listed.contains(queue));
    EXPECT_TRUE(listed.contains(pdfPrinterName()));
    EXPECT_FALSE(window.placingLabel);
    EXPECT_EQ(window.printerName, queue);
    EXPECT_EQ(ui.LabelImpresora->text(), queue);
    EXPECT_EQ(shownToolTip(*ui.LabelImpresora), QString()); // short names need no hint
    EXPECT_FALSE(window.isPrinterMissing());
    EXPECT_EQ(window.printer.name(), queue);
    EXPECT_EQ(window.formName, QStringLiteral("A5"));
    EXPECT_EQ(ui.LabelPapel->text(), QStringLiteral("A5"));
    EXPECT_EQ(window.dmOrientation, kLandscape);
    EXPECT_NEAR(window.papermmx, 210, 0.2);
    EXPECT_NEAR(window.papermmy, 148, 0.2);
    const QSize sheet = sheetOf(window);
    EXPECT_EQ(ui.Panel2->size(), sheet);
    EXPECT_TRUE(window.isModified());
    // The label is back on the sheet, the background drawn again for it.
    EXPECT_EQ(label->geometry(), QRect(sheet.width() - 60, 100, 60, 40));
    EXPECT_EQ(window.imagePath, image);
    EXPECT_TRUE(window.backgroundLoaded);
    EXPECT_EQ(ui.Image1->size(), sheet);
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(prompt.messages.empty());

    // Cancel changes nothing at all.
    window.placingLabel = true;
    ui.Guardar1->setEnabled(false);
    dialogsShown = 0;
    answerDialogs([&](QDialog& d) {
        choose(d, pdfPrinterName(), QStringLiteral("A4"), kPortrait);
        return int(QDialog::Rejected);
    });
    window.setupPrinter();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(window.placingLabel);
    EXPECT_FALSE(window.isModified());
    EXPECT_EQ(window.printer.name(), queue);
    EXPECT_EQ(window.printerName, queue);
    EXPECT_EQ(window.formName, QStringLiteral("A5"));
    EXPECT_EQ(window.dmOrientation, kLandscape);
}

// The chosen printer goes away before it is taken: the first printer is offered once more, and
// whatever that answers, the document stays as it was.
TEST_F(PrinterSetup, AFailedSetupOffersTheFirstPrinterOnceMoreAndChangesNothing) {
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    const QString printerBefore = window.printerName;
    const double widthBefore = window.papermmx, heightBefore = window.papermmy;
    const QString paperBefore = ui.LabelPapel->text();

    std::optional<ScopedEnv> hidePdf;
    QStringList secondList;
    answerDialogs([&](QDialog& d) {
        if (dialogsShown == 1) {
            const int answer = choose(d, pdfPrinterName(), QStringLiteral("A4"), kPortrait);
            hidePdf.emplace("ZBL_NO_PDF_PRINTER", QByteArray("1"));
            return answer;
        }
        auto* setup = qobject_cast<PrinterSetupDialog*>(&d);
        for (int i = 0; setup && i < setup->PrinterBox->count(); ++i)
            secondList << setup->PrinterBox->itemText(i);
        EXPECT_EQ(setup ? setup->printerName() : QString(), queue);
        return choose(d, queue, QStringLiteral("A5"), kLandscape);
    });
    window.setupPrinter();

    EXPECT_EQ(dialogsShown, 2);
    // The queues in the scheduler's order, the PDF printer hidden.
    EXPECT_EQ(secondList, (QStringList{queue, longQueue}));
    EXPECT_EQ(window.printerName, printerBefore);
    EXPECT_EQ(window.papermmx, widthBefore);
    EXPECT_EQ(window.papermmy, heightBefore);
    EXPECT_EQ(ui.LabelPapel->text(), paperBefore);
    EXPECT_FALSE(window.isModified());
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(prompt.messages.empty());
}

// A printer name of 37 characters or more does not fit the printer caption, so the caption also
// shows it as its hint: when an opened project names the printer, and when set-up chooses it.
TEST_F(PrinterSetup, ALongPrinterNameIsAlsoTheCaptionsHint) {
    ASSERT_GE(longQueue.size(), 37);
    ASSERT_LT(queue.size(), 37);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // Opening: a shorter name turns the hint off again.
    for (const QString& name : {longQueue, queue, longQueue}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = folder.filePath(QStringLiteral("project.zbl"));
        QFile project(file);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
        project.write(
            "\xEF\xBB\xBFmajor_minor_version=905\r\n[Impresora]\r\nPrinterName=" + name.toUtf8() +
            "\r\ndmOrientation=1\r\ndmPaperSize=9\r\npapermmx=210\r\n"
            "papermmy=297\r\nn_pliegos=1\r\n");
        project.close();
        TFZembrolat window;
        window.openProject(file);
        ASSERT_EQ(window.projectPath, file);
        EXPECT_FALSE(window.isPrinterMissing());
        EXPECT_EQ(window.printer.name(), name);
        EXPECT_EQ(window.ui->LabelImpresora->text(), name);
        EXPECT_EQ(shownToolTip(*window.ui->LabelImpresora), name == longQueue ? name : QString());
    }

    // Set-up after opening a project on a long name keeps the hint on for a short one; after a
    // short one opened, it is off again until a long name is chosen.
    for (const QString& opened : {longQueue, queue}) {
        SCOPED_TRACE(opened.toStdString());
        const QString file = folder.filePath(QStringLiteral("project.zbl"));
        QFile project(file);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
        project.write("\xEF\xBB\xBFmajor_minor_version=905\r\n[Impresora]\r\nPrinterName=" +
                      opened.toUtf8() + "\r\ndmOrientation=1\r\ndmPaperSize=9\r\n");
        project.close();
        TFZembrolat window;
        window.openProject(file);
        answerDialogs(
            [&](QDialog& d) { return choose(d, queue, QStringLiteral("A5"), kPortrait); });
        window.setupPrinter();
        EXPECT_EQ(window.ui->LabelImpresora->text(), queue);
        EXPECT_EQ(shownToolTip(*window.ui->LabelImpresora),
                  opened == longQueue ? queue : QString());
    }

    // Set-up: once a name did not fit, later names are hints too.
    TFZembrolat window;
    const Ui::TFZembrolat& ui = *window.ui;
    for (const QString& name : {longQueue, queue}) {
        SCOPED_TRACE(name.toStdString());
        answerDialogs([&](QDialog& d) { return choose(d, name, QStringLiteral("A5"), kPortrait); });
        window.setupPrinter();
        EXPECT_EQ(window.printer.name(), name);
        EXPECT_EQ(window.printerName, name);
        EXPECT_EQ(ui.LabelImpresora->text(), name);
        EXPECT_EQ(shownToolTip(*ui.LabelImpresora), name);
    }
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(prompt.messages.empty());
}

} // namespace
