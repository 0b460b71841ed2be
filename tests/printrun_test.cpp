// The print run end to end: the pages that come out of the PDF printer (and of a real CUPS
// queue) are read back with poppler, MuPDF and zbar, never from the program's own state.

#include "editor/TFZembrolat.h"

#include "platform/guard.h"
#include "platform/printers.h"
#include "platform/screen.h"
#include "sheet/TFPrint.h"
#include "sheet/mylabel.h"
#include "sheet/printbitmap.h"
#include "sheet/printersetupdialog.h"
#include "sheet/printstate.h"
#include "sheet/projectfile.h"
#include "sheet/qrcode.h"
#include "sheet/strings.h"
#include "tests/scriptedprompter.h"
#include "tests/testutil.h"

#include "ui_TFPrint.h"
#include "ui_TFZembrolat.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QListWidget>
#include <QLockFile>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 120000;
constexpr double kRasterDpi = 300.0;

// The text of every page, its words joined by single blanks.
QStringList pageTexts(const QString& pdf) {
    const ToolResult text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!text.ok) return {};
    QStringList pages = QString::fromUtf8(text.out).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

// The page rendered by MuPDF at 300 dpi, in grey.
QImage renderPage(const QString& pdf, int page, const QString& folder) {
    const QString png = QDir(folder).filePath(QStringLiteral("page-%1.png").arg(page));
    QFile::remove(png);
    const ToolResult draw =
        runTool(QStringLiteral("mutool"),
                {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                 QString::number(int(kRasterDpi)), QStringLiteral("-c"), QStringLiteral("gray"),
                 QStringLiteral("-o"), png, pdf, QString::number(page)});
    if (!draw.ok) return {};
    return QImage(png).convertToFormat(QImage::Format_Grayscale8);
}

// What zbar reads on the page rendered at 300 dpi (the symbols' texts joined by '\n').
QString qrOnPage(const QString& pdf, int page, const QString& folder) {
    if (renderPage(pdf, page, folder).isNull()) return QStringLiteral("<not rendered>");
    const QString png = QDir(folder).filePath(QStringLiteral("page-%1.png").arg(page));
    const ToolResult scan =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), png});
    return QString::fromUtf8(scan.out).trimmed();
}

// The bounding box of the dark pixels inside a region of the page.
QRect inkBox(const QImage& page, const QRect& region) {
    const QRect r = region.intersected(page.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = page.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            if (line[x] >= 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The size of a page of a PDF file in points, as pdfinfo gives it; nullopt when it cannot.
std::optional<QSizeF> pdfPageSizePt(const QString& pdf, int page) {
    const ToolResult info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                            QStringLiteral("-l"), QString::number(page), pdf});
    static const QRegularExpression sizeRe(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch size = sizeRe.match(info.text());
    if (!size.hasMatch()) return std::nullopt;
    return QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
}

// A black picture of 120 x 113 pixels saved as a PNG file in folder.
QString blackPicture(const QString& folder) {
    QImage black(120, 113, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString picture = QDir(folder).filePath(QStringLiteral("black.png"));
    return black.save(picture) ? picture : QString();
}

// A project file, written line by line as the program writes it.
struct LabelSpec {
    int type = 0; // 0 sequential, 1 variable text, 2 image, 3 QR
    QStringList items;
    double xMm = 10, yMm = 10; // position in millimetres
    int width = 120, height = 113;
    qint64 desde = 1, hasta = 1;
    int incremento = 1, digitos = 0;
    QString font = QStringLiteral("DejaVu Sans");
    int fontSize = 20;
    int angle = 0;
    int numeracion = 0; // 0 Arabic ... 3 Roman
};

struct ProjectSpec {
    QString printer = QStringLiteral("PDF");
    int orientation = 1;
    int paperId = 9;
    double paperW = 210, paperH = 297;
    int sheets = 1;
    QList<LabelSpec> labels;
};

void writeProject(const QString& path, const ProjectSpec& p) {
    QStringList l;
    l << QStringLiteral("major_minor_version=905") << QStringLiteral("[Impresora]")
      << QStringLiteral("PrinterName=") + p.printer
      << QStringLiteral("dmOrientation=%1").arg(p.orientation)
      << QStringLiteral("dmPaperSize=%1").arg(p.paperId) << QStringLiteral("PaperSize=")
      << QStringLiteral("PrintableArea=") << QStringLiteral("papermmx=%1").arg(p.paperW)
      << QStringLiteral("papermmy=%1").arg(p.paperH) << QStringLiteral("n_pliegos=%1").arg(p.sheets)
      << QStringLiteral("[Imagen]") << QStringLiteral("Path=") << QStringLiteral("ImprimirImagen=0")
      << QStringLiteral("img_Left=0") << QStringLiteral("img_Top=0")
      << QStringLiteral("img_Width=0") << QStringLiteral("img_Height=0")
      << QStringLiteral("borde_left=0") << QStringLiteral("borde_top=0")
      << QStringLiteral("borde_right=0") << QStringLiteral("borde_bottom=0")
      << QStringLiteral("ajuste_predeterminado=1");
    for (int i = 0; i < p.labels.size(); ++i) {
        const LabelSpec& s = p.labels[i];
        l << QStringLiteral("[Etiqueta_%1]").arg(i) << QStringLiteral("Type=%1").arg(s.type);
        if (s.type != 0) {
            l << QStringLiteral("vDataSize=%1").arg(s.items.size());
            for (const QString& item : s.items)
                l << QStringLiteral("vDataItem=") + item;
        }
        const QString x = QStringLiteral("X_mm=%1").arg(s.xMm * 10, 0, 'f', 1);
        const QString y = QStringLiteral("Y_mm=%1").arg(s.yMm * 10, 0, 'f', 1);
        if (s.type >= 2) {
            l << x << y << QStringLiteral("Width=%1").arg(s.width)
              << QStringLiteral("Height=%1").arg(s.height) << QStringLiteral("imagenEnBlanco=0");
            continue;
        }
        l << QStringLiteral("Texto=") + s.items.value(0) << x << y
          << QStringLiteral("Width=%1").arg(s.width) << QStringLiteral("Desde=%1").arg(s.desde)
          << QStringLiteral("Hasta=%1").arg(s.hasta)
          << QStringLiteral("Incremento=%1").arg(s.incremento)
          << QStringLiteral("Digitos=%1").arg(s.digitos) << QStringLiteral("CompletarCon=0")
          << QStringLiteral("TextoPrevio=") << QStringLiteral("TextoSig=")
          << QStringLiteral("Font_name=") + s.font << QStringLiteral("Font_size=%1").arg(s.fontSize)
          << QStringLiteral("Font_style=") << QStringLiteral("Font_color_r=0")
          << QStringLiteral("Font_color_g=0") << QStringLiteral("Font_color_b=0")
          << QStringLiteral("Inclinacion=%1").arg(s.angle) << QStringLiteral("Alignment=0")
          << QStringLiteral("Numeracion=%1").arg(s.numeracion);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xEF\xBB\xBF");
    file.write(l.join(QLatin1Char('\n')).toUtf8() + "\r\n");
}

// The example of the print order: sheets numbered from 100 in steps of 10, with a QR code that
// names the sheet.
ProjectSpec numberedTickets(int sheets) {
    ProjectSpec p;
    p.sheets = sheets;
    LabelSpec number;
    number.desde = 100;
    number.hasta = 100 + 10 * (sheets - 1);
    number.incremento = 10;
    number.digitos = 3;
    number.xMm = 20;
    number.yMm = 20;
    LabelSpec qr;
    qr.type = 3;
    for (int k = 1; k <= sheets; ++k)
        qr.items << QStringLiteral("TICKET-%1").arg(90 + 10 * k);
    qr.xMm = 100;
    qr.yMm = 20;
    p.labels = {number, qr};
    return p;
}

// Numbers from 3,999,999,998 in Roman numerals: the third sheet's number cannot be written.
ProjectSpec romanPastItsRange() {
    ProjectSpec p;
    p.sheets = 3;
    LabelSpec big;
    big.desde = 3999999998;
    big.hasta = 4000000000;
    big.numeracion = 3;
    big.xMm = 20;
    big.yMm = 20;
    p.labels = {big};
    return p;
}

QString probe() {
    return QStringLiteral(ZBL_PROBE);
}

class PrintRunOutput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString& name) const { return folder.filePath(name); }
    QTemporaryDir folder;
};

// The pages of a run through the probe: how many, the text on each, the QR code on the pages
// that are rendered.
TEST_F(PrintRunOutput, PagesComeOutInTheOrderOfTheRangeCopiesAndCollation) {
    const QString tickets = path(QStringLiteral("tickets.zbl"));
    writeProject(tickets, numberedTickets(6));
    const QString example = testDataPath(QStringLiteral("project/example.zbl"));
    // The example: sheet 1 names Ana, every later sheet Luis (the list's last item).
    const QStringList example500 = [] {
        QStringList all{QStringLiteral("Ana Pérez No.0001")};
        for (int k = 2; k <= 500; ++k)
            all << QStringLiteral("Luis Gómez No.%1").arg(k, 4, 10, QLatin1Char('0'));
        return all;
    }();
    const struct Case {
        const char* name;
        QString file;
        QStringList args;
        QStringList texts;     // the text of every page, in order (none: no job at all)
        QMap<int, QString> qr; // page -> the QR code on it
    } cases[] = {
        {"all sheets, 1 copy",
         tickets,
         {},
         {"100", "110", "120", "130", "140", "150"},
         {{1, "TICKET-100"}, {6, "TICKET-150"}}},
        {"3-4, 2 copies, collated",
         tickets,
         {"--from", "3", "--to", "4", "--copies", "2", "--collate"},
         {"120", "130", "120", "130"},
         {{1, "TICKET-120"}, {2, "TICKET-130"}, {3, "TICKET-120"}, {4, "TICKET-130"}}},
        {"3-4, 2 copies, not collated",
         tickets,
         {"--from", "3", "--to", "4", "--copies", "2"},
         {"120", "120", "130", "130"},
         {{1, "TICKET-120"}, {2, "TICKET-120"}, {3, "TICKET-130"}, {4, "TICKET-130"}}},
        {"5-3: no job", tickets, {"--from", "5", "--to", "3"}, {}, {}},
        {"example, all sheets, 1 copy",
         example,
         {},
         example500,
         {{1, "A-0001"}, {2, "A-0002"}, {500, "A-0002"}}},
        {"example, 3-4, 2 copies, collated",
         example,
         {"--from", "3", "--to", "4", "--copies", "2", "--collate"},
         {"Luis Gómez No.0003", "Luis Gómez No.0004", "Luis Gómez No.0003", "Luis Gómez No.0004"},
         {{1, "A-0002"}}},
        {"example, 3-4, 2 copies, not collated",
         example,
         {"--from", "3", "--to", "4", "--copies", "2"},
         {"Luis Gómez No.0003", "Luis Gómez No.0003", "Luis Gómez No.0004", "Luis Gómez No.0004"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = path(QStringLiteral("out.pdf"));
        QFile::remove(pdf);
        const ToolResult run = runTool(
            probe(),
            QStringList{QStringLiteral("print"), c.file, QStringLiteral("--pdf"), pdf} + c.args);
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        const QStringList& texts = c.texts;
        if (texts.isEmpty()) {
            EXPECT_FALSE(QFile::exists(pdf)) << "a run without pages opens no job";
            continue;
        }
        ASSERT_EQ(pdfPageCount(pdf), texts.size());
        EXPECT_EQ(pageTexts(pdf), texts);
        for (auto it = c.qr.begin(); it != c.qr.end(); ++it)
            EXPECT_EQ(qrOnPage(pdf, it.key(), folder.path()), it.value()) << "page " << it.key();
    }
}

TEST_F(PrintRunOutput, TheProbeGivesTheValuesOfEverySheetAndResavesTheFile) {
    const QString tickets = path(QStringLiteral("tickets.zbl"));
    writeProject(tickets, numberedTickets(4));
    const ToolResult values =
        runTool(probe(), {QStringLiteral("values"), tickets, QStringLiteral("--from"),
                          QStringLiteral("3"), QStringLiteral("--to"), QStringLiteral("4")});
    ASSERT_TRUE(values.ok) << values.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(values.out),
              QStringLiteral("3\t0\t120\n3\t1\tTICKET-120\n4\t0\t130\n4\t1\tTICKET-130\n"));

    const QString copy = path(QStringLiteral("copy.zbl"));
    const ToolResult resave = runTool(probe(), {QStringLiteral("resave"), tickets, copy});
    ASSERT_TRUE(resave.ok) << resave.err.toStdString();
    const ToolResult again = runTool(probe(), {QStringLiteral("values"), copy});
    ASSERT_TRUE(again.ok) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("1\t0\t100\n1\t1\tTICKET-100\n")) << again.out.toStdString();
    EXPECT_TRUE(again.out.endsWith("4\t0\t130\n4\t1\tTICKET-130\n")) << again.out.toStdString();

    // A failure is the program's message and a non-zero status: a file that is not there, a
    // print dialog that does not print (no sheets: its Print button is disabled), and a run that
    // cannot go anywhere.
    const QString pdf = path(QStringLiteral("none.pdf"));
    const QStringList failing[] = {
        {QStringLiteral("values"), path(QStringLiteral("none.zbl"))},
        {QStringLiteral("print"), tickets, QStringLiteral("--pdf"), pdf, QStringLiteral("--sheets"),
         QStringLiteral("0")},
        // The PDF printer without a file to write would ask for one in a dialog nobody answers.
        {QStringLiteral("print"), tickets, QStringLiteral("--printer"), pdfPrinterName()},
    };
    for (const QStringList& args : failing) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolResult failed = runTool(probe(), args);
        EXPECT_FALSE(failed.ok);
        EXPECT_TRUE(failed.out.isEmpty());
        EXPECT_FALSE(failed.err.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(pdf));

    // A number the label cannot write ends the listing with the program's message, after the
    // sheets before it.
    const QString romanFile = path(QStringLiteral("roman.zbl"));
    writeProject(romanFile, romanPastItsRange());
    const ToolResult outOfRange = runTool(probe(), {QStringLiteral("values"), romanFile});
    EXPECT_FALSE(outOfRange.ok);
    const QStringList lines = QString::fromUtf8(outOfRange.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << outOfRange.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\t0\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("CMXCIX"))) << lines[1].toStdString();
    EXPECT_TRUE(outOfRange.err.contains("Roman numeral out of range."))
        << outOfRange.err.toStdString();
}

// The probe gives the program its paths as typed, as the window does: through a folder that is a
// link, ".." leads where the system leads it, never where cleaning it as text would (s1/other,
// which holds another project).
TEST_F(PrintRunOutput, TheProbeGivesTheProgramThePathsAsTyped) {
    for (const char* made : {"real/dir", "real/other", "s1/other"})
        ASSERT_TRUE(QDir().mkpath(path(QString::fromUtf8(made))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../real/dir"), path(QStringLiteral("s1/linkdir"))));
    writeProject(path(QStringLiteral("real/other/p.zbl")), numberedTickets(2));
    ProjectSpec decoy = numberedTickets(2);
    decoy.labels[0].desde = 700;
    decoy.labels[0].hasta = 710;
    writeProject(path(QStringLiteral("s1/other/p.zbl")), decoy);
    const auto typed = [this](const char* name) {
        return path(QStringLiteral("s1/linkdir/../other/") + QString::fromUtf8(name));
    };
    const QString values =
        QStringLiteral("1\t0\t100\n1\t1\tTICKET-100\n2\t0\t110\n2\t1\tTICKET-110\n");

    const ToolResult read = runTool(probe(), {QStringLiteral("values"), typed("p.zbl")});
    ASSERT_TRUE(read.ok) << read.err.toStdString();
    EXPECT_EQ(read.text(), values);

    const ToolResult print = runTool(probe(), {QStringLiteral("print"), typed("p.zbl"),
                                               QStringLiteral("--pdf"), typed("out.pdf")});
    ASSERT_TRUE(print.ok) << print.err.toStdString();
    EXPECT_EQ(pageTexts(path(QStringLiteral("real/other/out.pdf"))),
              (QStringList{QStringLiteral("100"), QStringLiteral("110")}));

    const ToolResult resave =
        runTool(probe(), {QStringLiteral("resave"), typed("p.zbl"), typed("copy.zbl")});
    ASSERT_TRUE(resave.ok) << resave.err.toStdString();
    const ToolResult again =
        runTool(probe(), {QStringLiteral("values"), path(QStringLiteral("real/other/copy.zbl"))});
    EXPECT_EQ(again.text(), values) << again.err.toStdString();

    EXPECT_EQ(folderEntries(path(QStringLiteral("s1/other"))),
              QStringList{QStringLiteral("p.zbl")});
}

// An image or QR label whose list is empty has nothing to print: no page of the run carries a
// symbol or a picture for it (the "void" text is a text label's), the first sheet or any later.
TEST_F(PrintRunOutput, ImageAndQrLabelsWithoutItemsPrintNothingOnAnySheet) {
    ProjectSpec p;
    p.sheets = 3;
    LabelSpec number;
    number.hasta = 3;
    number.xMm = 20;
    number.yMm = 20;
    LabelSpec code;
    code.type = 3;
    code.xMm = 100;
    code.yMm = 20;
    LabelSpec picture = code;
    picture.type = 2;
    picture.yMm = 100;
    p.labels = {number, code, picture};
    const QString file = path(QStringLiteral("empty.zbl"));
    writeProject(file, p);

    const ToolResult values = runTool(probe(), {QStringLiteral("values"), file});
    ASSERT_TRUE(values.ok) << values.err.toStdString();
    EXPECT_EQ(values.text(), QStringLiteral("1\t0\t1\n1\t1\t\n1\t2\t\n"
                                            "2\t0\t2\n2\t1\t\n2\t2\t\n"
                                            "3\t0\t3\n3\t1\t\n3\t2\t\n"));

    for (const QStringList& range :
         {QStringList(), QStringList{QStringLiteral("--from"), QStringLiteral("2"),
                                     QStringLiteral("--to"), QStringLiteral("3")}}) {
        SCOPED_TRACE(range.join(QLatin1Char(' ')).toStdString());
        const QString pdf = path(QStringLiteral("empty.pdf"));
        const ToolResult run = runTool(
            probe(),
            QStringList{QStringLiteral("print"), file, QStringLiteral("--pdf"), pdf} + range);
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        const int pages = pdfPageCount(pdf);
        ASSERT_EQ(pages, range.isEmpty() ? 3 : 2);
        for (int page = 1; page <= pages; ++page) {
            EXPECT_EQ(qrOnPage(pdf, page, folder.path()), QString()) << "page " << page;
            // Only the number is inked: nothing right of it or below it.
            const QImage image = renderPage(pdf, page, folder.path());
            const QRect ink = inkBox(image, image.rect());
            EXPECT_LT(ink.right(), 60 / 25.4 * kRasterDpi) << "page " << page;
            EXPECT_LT(ink.bottom(), 60 / 25.4 * kRasterDpi) << "page " << page;
        }
    }
}

// The run prints a QR symbol from its modules, one pixel each, instead of the picture the sheet
// shows: on the page it must come out pixel for pixel as that picture would, whole or cut.
TEST(PrintRunQr, TheSymbolFromItsModulesPrintsAsTheFullPicture) {
    const std::optional<QrModules> symbol = encodeQr("https://example.org/t/00000042");
    ASSERT_TRUE(symbol.has_value());
    QImage modules(1, 1, QImage::Format_Grayscale8);
    ASSERT_TRUE(drawQrWithMargin(modules, *symbol, 1));
    const int scale = qrScale(symbol->width, 113);
    QImage full;
    ASSERT_TRUE(drawQrWithMargin(full, *symbol, scale));
    // A small page at 600 dpi with an unprintable margin.
    PageMetrics page;
    page.dpiX = page.dpiY = 600;
    page.physicalSize = QSize(1200, 1400);
    page.physicalOffset = QPoint(50, 40);
    const QMargins margins[] = {{1000, 1200, 2800, 0},    // whole
                                {1000, 1200, 2800, 3880}, // cut inside a module row
                                {0, 0, 0, 0}};            // the page's width
    for (const QMargins& m : margins) {
        SCOPED_TRACE(m.bottom());
        const PrintBitmap fromPicture(full, page, m);
        const PrintBitmap fromModules(modules, scale, page, m);
        EXPECT_EQ(fromModules.target(), fromPicture.target());
        EXPECT_EQ(fromModules.sourceRows(), fromPicture.sourceRows());
        if (m.bottom() > 0) {
            EXPECT_NE(fromPicture.sourceRows() % scale, 0);
        }
        const auto printed = [&](const PrintBitmap& bitmap) {
            QImage canvas(page.physicalSize, QImage::Format_Grayscale8);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            bitmap.print(painter);
            return canvas;
        };
        EXPECT_TRUE(printed(fromModules) == printed(fromPicture));
    }
}

// In-process runs on a window that opened a project file, printing into the PDF printer.
class PrintRunWindow : public PrintRunOutput {
protected:
    NoCupsEnvironment noCups;
    ScriptedPrompter prompt;
    std::vector<QString> uncaught;

    PrintRunWindow() {
        setUncaughtHandler([this](const QString& text) { uncaught.push_back(text); });
        setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
        cancelPrinting = false;
    }
    ~PrintRunWindow() override {
        setUncaughtHandler({});
        setScreenGeometryOverride({});
        cancelPrinting = false;
    }

    // Opens the file and puts the document's paper on the PDF printer, printing into pdf.
    void open(TFZembrolat& window, const QString& file, const QString& pdf) {
        window.openProject(file);
        ASSERT_EQ(window.projectPath, file);
        ASSERT_TRUE(window.printer.isPdf());
        window.printerName = window.printer.name();
        window.setPrinterPaper(window.dmPaperSize, int32_t(std::lround(window.papermmx * 10.0)),
                               int32_t(std::lround(window.papermmy * 10.0)), window.dmOrientation);
        window.ui->LabelImpresora->setText(window.printerName);
        window.setPrinterMissing(false);
        window.readPrinterPaper();
        window.printer.setPdfOutputPath(pdf);
        prompt.messages.clear();
    }

    // Screen pixels of the sheet to pixels of the page rendered at 300 dpi: the sheet is the
    // paper at real size, the same scale on both axes.
    static double toRaster(const TFZembrolat& window, double sheetPx) {
        return sheetPx * window.papermmx / window.ui->Panel2->width() / 25.4 * kRasterDpi;
    }
};

TEST_F(PrintRunWindow, LabelsLandWhereTheSheetShowsThemAtEveryAngleAndOnEveryPaper) {
    const struct Paper {
        const char* name;
        int paperId, orientation;
        double w, h;
    } papers[] = {{"A4 portrait", 9, 1, 210, 297},
                  {"A4 landscape", 9, 2, 297, 210},
                  {"custom 150 x 100 mm", 256, 1, 150, 100}};
    const int angles[] = {0, 900, 1800, 2700};
    const QString blocks = QStringLiteral("\u2588\u2588\u2588");
    // How far the ink of the text goes beyond its cell, in ems, from the font's own outline.
    const struct Outline {
        double along, start, end, top, bottom;
    } outline = [&] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(2048);
        QPainterPath path;
        path.addText(0, 0, font, blocks);
        const QRectF b = path.boundingRect();
        const QFontMetricsF fm(font);
        return Outline{b.width() / 2048, -b.left() / 2048,
                       (b.right() - fm.horizontalAdvance(blocks)) / 2048,
                       (-b.top() - fm.ascent()) / 2048, (b.bottom() - fm.descent()) / 2048};
    }();
    for (const Paper& paper : papers) {
        SCOPED_TRACE(paper.name);
        ProjectSpec p;
        p.paperId = paper.paperId;
        p.orientation = paper.orientation;
        p.paperW = paper.w;
        p.paperH = paper.h;
        for (int i = 0; i < 4; ++i) {
            LabelSpec s;
            s.type = 1;
            // Full blocks: their ink fills the text cell from its first corner.
            s.items = {blocks};
            s.angle = angles[i];
            s.xMm = 20.3 + 60 * (i % 2);
            s.yMm = 15.7 + 40 * (i / 2);
            p.labels << s;
        }
        const QString file = path(QStringLiteral("angles.zbl"));
        const QString pdf = path(QStringLiteral("angles.pdf"));
        writeProject(file, p);
        QFile::remove(pdf);
        TFZembrolat window;
        open(window, file, pdf);
        ASSERT_EQ(window.label_vector.size(), 4u);
        window.printSheets(1, 1, 1, true);
        EXPECT_TRUE(prompt.messages.empty());
        ASSERT_EQ(pdfPageCount(pdf), 1);
        const QImage page = renderPage(pdf, 1, folder.path());
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(page.width(), paper.w / 25.4 * kRasterDpi, 2);
        EXPECT_NEAR(page.height(), paper.h / 25.4 * kRasterDpi, 2);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(angles[i]);
            const QRect box = window.label_vector[size_t(i)]->geometry();
            const QRectF expected(
                QPointF(toRaster(window, box.left()), toRaster(window, box.top())),
                QPointF(toRaster(window, box.left() + box.width()),
                        toRaster(window, box.top() + box.height())));
            const QRect found = inkBox(page, expected.toAlignedRect().adjusted(-20, -20, 20, 20));
            ASSERT_FALSE(found.isEmpty());
            const QRectF ink(found.left(), found.top(), found.width(), found.height());
            // The glyphs' ink overshoots the text cell a little on every side; the font's outline
            // tells by how much, in ems, and the printed length tells the em.
            const bool upright = angles[i] == 0 || angles[i] == 1800;
            const double em = (upright ? ink.width() : ink.height()) / outline.along;
            const double start = outline.start * em, end = outline.end * em;
            const double top = outline.top * em, bottom = outline.bottom * em;
            QRectF inked = expected;
            switch (angles[i]) {
            case 0:
                inked.adjust(-start, -top, end, bottom);
                break;
            case 900: // upwards, the cell's top to the left
                inked.adjust(-top, -end, bottom, start);
                break;
            case 1800:
                inked.adjust(-end, -bottom, start, top);
                break;
            case 2700: // downwards, the cell's top to the right
                inked.adjust(-bottom, -start, top, end);
                break;
            }
            // The corner the text starts from (the cell's start and top sides) lands within a
            // pixel; the other sides follow the printer font's fitted size, within a screen
            // pixel.
            const double screenPx = toRaster(window, 1);
            const double exact = 1.0;
            EXPECT_NEAR(ink.left(), inked.left(),
                        angles[i] == 0 || angles[i] == 900 ? exact : screenPx);
            EXPECT_NEAR(ink.top(), inked.top(),
                        angles[i] == 0 || angles[i] == 2700 ? exact : screenPx);
            EXPECT_NEAR(ink.right(), inked.right(), angles[i] >= 1800 ? exact : screenPx);
            EXPECT_NEAR(ink.bottom(), inked.bottom(),
                        angles[i] == 900 || angles[i] == 1800 ? exact : screenPx);
        }
    }
}

// The PDF printer asks for its file through the window's questions, the document's title as the
// suggested name; no answer cancels the run without a job or a message.
TEST_F(PrintRunWindow, ThePdfPrinterAsksForItsFileAsTheWindowAsks) {
    const QString file = path(QStringLiteral("tickets.zbl"));
    writeProject(file, numberedTickets(2));
    const QString pdf = path(QStringLiteral("chosen.pdf"));
    TFZembrolat window;
    open(window, file, QString());

    window.printSheets(1, 2, 1, true);
    ASSERT_EQ(prompt.fileDialogs.size(), 1u);
    EXPECT_TRUE(prompt.fileDialogs[0].save);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(prompt.messages.empty());

    prompt.files.push_back(pdf);
    window.printSheets(1, 2, 1, true);
    ASSERT_EQ(prompt.fileDialogs.size(), 2u);
    EXPECT_TRUE(prompt.fileDialogs[1].initialName.endsWith(QStringLiteral("tickets.pdf")))
        << prompt.fileDialogs[1].initialName.toStdString();
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_EQ(pageTexts(pdf).value(1), QStringLiteral("110"));
}

TEST_F(PrintRunWindow, TheBackgroundLandsWhereItsMarginsPutIt) {
    // Margins of 10 mm left and right and 20 mm at the top, none at the bottom, for a picture of
    // 400 x 200 pixels on A4: at 600 dpi 236 and 472 pixels from the paper's edges, 4488 x 2244.
    ProjectSpec p;
    const QString file = path(QStringLiteral("background.zbl"));
    const QString pdf = path(QStringLiteral("background.pdf"));
    writeProject(file, p);
    TFZembrolat window;
    open(window, file, pdf);
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::black);
    window.backgroundBitmap = std::make_unique<QImage>(picture);
    window.backgroundLoaded = true;
    window.borde = QMargins(1000, 2000, 1000, 0);
    window.ui->IncluirImagen->setChecked(true);
    window.printSheets(1, 1, 1, true);
    EXPECT_TRUE(prompt.messages.empty());
    ASSERT_EQ(pdfPageCount(pdf), 1);
    const QImage page = renderPage(pdf, 1, folder.path());
    ASSERT_FALSE(page.isNull());
    const QRect ink = inkBox(page, page.rect());
    // The picture's edges, at 300 dpi.
    EXPECT_NEAR(ink.left(), 236 / 2.0, 1.0);
    EXPECT_NEAR(ink.top(), 472 / 2.0, 1.0);
    EXPECT_NEAR(ink.right() + 1, (236 + 4488) / 2.0, 1.0);
    EXPECT_NEAR(ink.bottom() + 1, (472 + 2244) / 2.0, 1.0);
}

// A PDF file that cannot be written is a failed run with its message, never a printed one: the
// file named that could not be written, not a job that could not be sent to a printer.
TEST_F(PrintRunWindow, AFileThatCannotBeWrittenIsReportedAsAFailure) {
    const QString file = path(QStringLiteral("tickets.zbl"));
    writeProject(file, numberedTickets(3));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.pdf")));
    const QString pipe = path(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* what;
        QString pdf;
        unsigned long sizeLimit; // 0: none
        QString reason;          // the reason the message gives, when the test knows it
    } cases[] = {
        {"a folder that does not exist", path(QStringLiteral("no/such/folder/out.pdf")), 0, {}},
        {"a path that is a folder", path(QStringLiteral("folder.pdf")), 0, {}},
        {"a file that may not grow, as on a full disk", path(QStringLiteral("full.pdf")), 500, {}},
        {"a pipe nobody reads", pipe, 0, langText(165)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFZembrolat window;
        open(window, file, c.pdf);
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            PipeReaderLater later(pipe, kWaitMs);
            window.printSheets(1, 3, 1, true);
            EXPECT_FALSE(later.letGo()) << "the run waited for a reader of the pipe";
        }
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_TRUE(prompt.messages[0].text.contains(c.reason))
            << prompt.messages[0].text.toStdString();
        const QString start = langText(95) + QLatin1Char('\n') +
                              QStringLiteral("The file \"%1\" could not be written.")
                                  .arg(QDir::toNativeSeparators(c.pdf));
        EXPECT_TRUE(prompt.messages[0].text.startsWith(start))
            << prompt.messages[0].text.toStdString();
        EXPECT_FALSE(prompt.messages[0].text.contains(langText(100)))
            << prompt.messages[0].text.toStdString();
        EXPECT_EQ(prompt.messages[0].caption, langText(41));
        EXPECT_FALSE(window.printer.isPrinting());
        EXPECT_FALSE(window.ui->PProgress->isVisible());
        EXPECT_TRUE(window.ui->BitBtn1->isEnabled());
        EXPECT_EQ(folderEntries(folder.path()),
                  (QStringList{QStringLiteral("folder.pdf"), QStringLiteral("pipe.pdf"),
                               QStringLiteral("tickets.zbl")}));
    }
}

// The Print command, its dialog answered as a user would: a range ("3-4"; all sheets when
// empty), the copies and whether they are collated.
void printThroughDialog(TFZembrolat& window, const QString& range, int copies = 1,
                        bool collate = false) {
    setModalRunner([&](QDialog& dialog) {
        auto* print = qobject_cast<TFPrint*>(&dialog);
        if (!print) return int(QDialog::Rejected);
        if (!range.isEmpty()) {
            print->ui->RadioButton2->setChecked(true);
            print->ui->Edit1->setText(range);
        }
        print->ui->SpinEdit1->setValue(copies);
        print->ui->CheckBox1->setChecked(collate);
        dialog.open();
        print->ui->BtnPrint->click();
        const int result = dialog.result();
        dialog.hide();
        return result;
    });
    window.ui->Imprimir1->trigger();
    setModalRunner({});
}

// Whether the page of a PDF file rendered at 300 dpi has ink inside the rectangle of millimetres.
bool inkWithin(const QString& pdf, int page, const QRectF& mm, const QString& folder) {
    const QImage image = renderPage(pdf, page, folder);
    const auto px = [](double v) { return int(v / 25.4 * kRasterDpi); };
    return !inkBox(image, QRect(QPoint(px(mm.left()), px(mm.top())),
                                QPoint(px(mm.right()), px(mm.bottom()))))
                .isEmpty();
}

// Badges: a number and a photo label whose list is photos, on sheets sheets.
ProjectSpec badges(int sheets, const QStringList& photos) {
    ProjectSpec p;
    p.sheets = sheets;
    LabelSpec number;
    number.hasta = sheets;
    number.xMm = 20;
    number.yMm = 20;
    LabelSpec photo;
    photo.type = 2;
    photo.items = photos;
    photo.xMm = 100;
    photo.yMm = 20;
    p.labels = {number, photo};
    return p;
}

// Where the badges' photo lands, with room around it, in millimetres.
const QRectF photoArea(95, 15, 45, 45);

// The earlier file of the user's at a PDF file name.
const QByteArray kOldPdf("%PDF-1.4\n% the user's earlier file\n%%EOF\n");

// Writes the user's earlier file as name in folder, which is made here; its path.
QString writeOldPdf(const QString& folder, const QString& name) {
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString pdf = QDir(folder).filePath(name);
    QFile file(pdf);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kOldPdf) == kOldPdf.size());
    return pdf;
}

// A disk that fills up on a later page of a run: the run says so once, with the system's reason,
// and the PDF file that was there before is kept as it was, with nothing left beside it.
TEST_F(PrintRunWindow, AFileThatFillsUpOnALaterPageSaysWhyOnceAndKeepsTheOldFile) {
    ASSERT_FALSE(uiSpanish) << "text 92 and text 95 are the same in English";
    QStringList photos;
    for (int k = 1; k <= 4; ++k) {
        photos << path(QStringLiteral("photo%1.png").arg(k));
        ASSERT_TRUE(noisePicture(QSize(120, 113), uint32_t(k)).save(photos.last()));
    }
    const QString file = path(QStringLiteral("badges.zbl"));
    writeProject(file, badges(4, photos));
    const QString out = path(QStringLiteral("out"));
    const QString pdf = writeOldPdf(out, QStringLiteral("badges.pdf"));

    TFZembrolat window;
    open(window, file, pdf);
    {
        // Room for the first sheet's photo (40 KB of noise), not for the second's.
        FileSizeLimit limit(60000);
        window.printSheets(1, 4, 1, true);
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    const QString text = prompt.messages[0].text;
    EXPECT_EQ(text.count(langText(92)), 1) << text.toStdString();
    EXPECT_EQ(text.count(systemErrorLangText(EFBIG)), 1) << text.toStdString();
    EXPECT_EQ(prompt.messages[0].caption, langText(41));
    EXPECT_EQ(fileBytes(pdf), kOldPdf);
    EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("badges.pdf")});
    EXPECT_FALSE(window.printer.isPrinting());
    EXPECT_FALSE(window.ui->PProgress->isVisible());
    EXPECT_TRUE(window.ui->BitBtn1->isEnabled());
}

// A PDF file that cannot be written, told in Spanish word for word: the file named, where it
// could not be made, and the system's reason, with nothing left in English. A file that was
// there stays as it was.
TEST_F(PrintRunWindow, AFileThatCannotBeWrittenIsToldInSpanish) {
    QStringList photos;
    for (int k = 1; k <= 4; ++k) {
        photos << path(QStringLiteral("foto%1.png").arg(k));
        ASSERT_TRUE(noisePicture(QSize(120, 113), uint32_t(k)).save(photos.last()));
    }
    const QString badgesFile = path(QStringLiteral("credenciales.zbl"));
    writeProject(badgesFile, badges(4, photos));
    const QString ticketsFile = path(QStringLiteral("boletos.zbl"));
    writeProject(ticketsFile, numberedTickets(2));
    // A new file in a folder that takes none.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QString locked = path(QStringLiteral("bloqueada"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString lockedPdf = QDir(locked).filePath(QStringLiteral("boletos.pdf"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });
    const QString fullPdf =
        writeOldPdf(path(QStringLiteral("llena")), QStringLiteral("pliegos.pdf"));
    const auto english = qScopeGuard([] { uiSpanish = false; });

    const struct {
        const char* what;
        QString project;
        QString pdf;
        bool fillsUp; // otherwise run as a user who may not make a file in its folder
        QString expected;
    } cases[] = {
        {"a folder that takes no new file", ticketsFile, lockedPdf, false,
         QString::fromUtf16(u"Ha ocurrido un error durante la impresi\u00F3n.\n"
                            u"No se pudo escribir el archivo \"%1\".\n\n"
                            u"No se puede crear un archivo nuevo en la carpeta %2\n\n"
                            u"Permiso denegado")
             .arg(QDir::toNativeSeparators(lockedPdf), QDir::toNativeSeparators(locked))},
        {"a disk that fills up on a later page", badgesFile, fullPdf, true,
         QString::fromUtf16(u"Ha ocurrido un error durante la impresi\u00F3n.\n"
                            u"No se pudo escribir el archivo \"%1\".\n\n"
                            u"Archivo demasiado grande")
             .arg(QDir::toNativeSeparators(fullPdf))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFZembrolat window;
        open(window, c.project, c.pdf);
        window.castellano1Click();
        {
            std::optional<AsAnotherUser> other;
            std::optional<FileSizeLimit> limit;
            if (c.fillsUp)
                limit.emplace(60000); // room for the first sheet's photo, not the second's
            else
                other.emplace();
            window.printSheets(1, 4, 1, true);
        }
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, c.expected);
        EXPECT_EQ(prompt.messages[0].caption, QString::fromUtf16(u"Impresi\u00F3n"));
        if (c.fillsUp) {
            EXPECT_EQ(fileBytes(c.pdf), kOldPdf);
            EXPECT_EQ(folderEntries(QFileInfo(c.pdf).path()),
                      QStringList{QFileInfo(c.pdf).fileName()});
        } else {
            EXPECT_TRUE(folderEntries(QFileInfo(c.pdf).path()).isEmpty());
        }
        EXPECT_FALSE(window.printer.isPrinting());
        prompt.messages.clear();
    }
}

// A run that fails on a later sheet with a message of the program's own writes no PDF file: a
// file that was there stays as it was, with nothing left beside it.
TEST_F(PrintRunWindow, AFailedRunKeepsThePdfFileThatWasThere) {
    const QString file = path(QStringLiteral("roman.zbl"));
    writeProject(file, romanPastItsRange());
    const QString out = path(QStringLiteral("out"));
    const QString pdf = writeOldPdf(out, QStringLiteral("roman.pdf"));

    TFZembrolat window;
    open(window, file, pdf);
    // Whatever the label check asks, the run goes ahead.
    prompt.answers = {idYes};
    window.printSheets(1, 3, 1, true);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_TRUE(prompt.messages[0].text.contains(QStringLiteral("Roman numeral out of range.")))
        << prompt.messages[0].text.toStdString();
    EXPECT_EQ(fileBytes(pdf), kOldPdf);
    EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("roman.pdf")});
    EXPECT_FALSE(window.printer.isPrinting());
}

// Memory running out as a page goes out, and again when the job is dropped: the run ends with
// its message and nothing of it is written (the PDF file that was there stays as it was, and no
// file is left beside it or in the temporary folder). The next run prints as usual, and a window
// that goes with a job open, the engine throwing again, goes without a throw.
TEST_F(PrintRunWindow, MemoryRunningOutEndsTheRunWithItsMessageAndDropsTheJob) {
    const QString temp = path(QStringLiteral("tmp"));
    const QString out = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    const QString file = path(QStringLiteral("tickets.zbl"));
    writeProject(file, numberedTickets(3));
    const QString pdf = writeOldPdf(out, QStringLiteral("tickets.pdf"));
    const auto outOfMemory = [] { throw std::bad_alloc(); };
    {
        TFZembrolat window;
        open(window, file, pdf);
        window.printer.setPageOutputHook(outOfMemory);
        window.printSheets(1, 3, 1, true);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text,
                  langText(95) + QLatin1Char('\n') + systemErrorLangText(ENOMEM));
        EXPECT_EQ(prompt.messages[0].caption, langText(41));
        EXPECT_TRUE(uncaught.empty());
        EXPECT_FALSE(window.printer.isPrinting());
        EXPECT_EQ(fileBytes(pdf), kOldPdf);
        EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("tickets.pdf")});
        EXPECT_EQ(folderEntries(temp), QStringList{});
        EXPECT_FALSE(window.ui->PProgress->isVisible());
        EXPECT_TRUE(window.ui->BitBtn1->isEnabled());
        EXPECT_TRUE(window.label_vector[0]->isEnabled());

        window.printer.setPageOutputHook({});
        prompt.messages.clear();
        window.printSheets(1, 3, 1, true);
        EXPECT_TRUE(prompt.messages.empty());
        EXPECT_EQ(pageTexts(pdf), (QStringList{QStringLiteral("100"), QStringLiteral("110"),
                                               QStringLiteral("120")}));

        window.printer.setPdfOutputPath(QDir(out).filePath(QStringLiteral("left.pdf")));
        ASSERT_EQ(window.printer.beginJob(QStringLiteral("left")), JobStart::Started);
        window.printer.setPageOutputHook(outOfMemory);
    }
    EXPECT_EQ(folderEntries(out), QStringList{QStringLiteral("tickets.pdf")});
    EXPECT_EQ(folderEntries(temp), QStringList{});
}

// A photo file that is not there is asked about before anything is sent, with the number of
// sheets it would leave without their photo and the first of them; an empty item is a blank
// meant to be there. No prints nothing, Yes prints every sheet, those without their photo.
TEST_F(PrintRunWindow, SheetsWhosePhotoIsNotThereAreAskedAboutBeforeTheRun) {
    const QString photo = blackPicture(folder.path());
    ASSERT_FALSE(photo.isEmpty());
    // Sheet 1 the photo, 2 a file that was moved, 3 a blank, 4 to 8 another file not there.
    const QStringList photos{photo, path(QStringLiteral("moved/ana.png")), QString(),
                             path(QStringLiteral("luis.png"))};
    const QString file = path(QStringLiteral("badges.zbl"));
    writeProject(file, badges(8, photos));
    const QString asked = QStringLiteral(
        "Number of sheets to print whose picture file is missing or cannot be opened: %1 "
        "(sheets %2).\nThose sheets will be printed without that picture.\n\nPrint anyway?");
    const QString askedOne = QStringLiteral(
        "Number of sheets to print whose picture file is missing or cannot be opened: 1 "
        "(sheet %1).\nThat sheet will be printed without that picture.\n\nPrint anyway?");
    const struct Case {
        const char* what;
        QString range;
        int copies;
        std::optional<int> answer; // none: nothing is asked
        QString question;
        QStringList pages; // the number on every page; none: no file
    } cases[] = {
        {"all sheets, No", {}, 1, idNo, asked.arg(6).arg("2, 4, 5, 6, 7, ..."), {}},
        {"all sheets, Yes",
         {},
         1,
         idYes,
         asked.arg(6).arg("2, 4, 5, 6, 7, ..."),
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"the copies of sheets 2-3, No", "2-3", 3, idNo, askedOne.arg(2), {}},
        {"sheets past the list, No", "6-7", 1, idNo, asked.arg(2).arg("6, 7"), {}},
        {"the blank sheet is not asked about", "3-3", 1, std::nullopt, {}, {"3"}},
        {"the sheet with its photo is not asked about", "1-1", 2, std::nullopt, {}, {"1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = path(QStringLiteral("badges.pdf"));
        QFile::remove(pdf);
        TFZembrolat window;
        open(window, file, pdf);
        prompt.questions.clear();
        if (c.answer) prompt.answers.push_back(*c.answer);
        printThroughDialog(window, c.range, c.copies);
        EXPECT_TRUE(prompt.answers.empty());
        if (c.answer) {
            ASSERT_EQ(prompt.questions.size(), 1u);
            EXPECT_EQ(prompt.questions[0].text, c.question);
            EXPECT_EQ(prompt.questions[0].caption, langText(41));
            EXPECT_EQ(prompt.questions[0].buttons, Prompter::Buttons::YesNo);
        } else {
            EXPECT_TRUE(prompt.questions.empty());
        }
        // The files that are not there were asked about: nothing more is said after the run.
        EXPECT_TRUE(prompt.messages.empty());
        if (c.pages.isEmpty()) {
            EXPECT_FALSE(QFile::exists(pdf)) << "No prints nothing";
            continue;
        }
        ASSERT_EQ(pageTexts(pdf), c.pages);
        for (int page = 1; page <= c.pages.size(); ++page)
            EXPECT_EQ(inkWithin(pdf, page, photoArea, folder.path()), c.pages[page - 1] == "1")
                << "page " << page;
    }
}

// A photo file that is there but cannot be read as a picture is found only while the run prints:
// the sheets that went without it are named after the run, once each whatever the copies. A file
// that is not there was asked about before and is not named again.
TEST_F(PrintRunWindow, SheetsWhosePhotoCouldNotBeReadAreNamedAfterTheRun) {
    const QString photo = blackPicture(folder.path());
    ASSERT_FALSE(photo.isEmpty());
    const QString broken = path(QStringLiteral("broken.png"));
    {
        QFile out(broken);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("\x89PNG\r\n\x1a\n but no picture follows");
    }
    // Sheet 1 the photo, 2 the broken file, 3 a file not there, 4 and 5 the broken file.
    const QStringList photos{photo, broken, path(QStringLiteral("gone.png")), broken};
    const QString file = path(QStringLiteral("badges.zbl"));
    writeProject(file, badges(5, photos));
    for (const bool collate : {false, true}) {
        SCOPED_TRACE(collate ? "collated" : "not collated");
        const QString pdf = path(QStringLiteral("badges.pdf"));
        QFile::remove(pdf);
        TFZembrolat window;
        open(window, file, pdf);
        prompt.questions.clear();
        prompt.answers.push_back(idYes);
        printThroughDialog(window, {}, 2, collate);
        ASSERT_EQ(prompt.questions.size(), 1u);
        EXPECT_TRUE(prompt.questions[0].text.contains(QStringLiteral(": 1 (sheet 3)")))
            << prompt.questions[0].text.toStdString();
        EXPECT_EQ(pdfPageCount(pdf), 10);
        EXPECT_TRUE(inkWithin(pdf, 1, photoArea, folder.path()));
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text,
                  QStringLiteral("Number of sheets printed without their picture because the "
                                 "picture file could not be read: 3 (sheets 2, 4, 5)."));
        EXPECT_EQ(prompt.messages[0].caption, langText(41));
    }
}

// Runs action once, from inside the run's message pump, when the progress caption reads text.
class WhenCaptionReads {
public:
    WhenCaptionReads(TFZembrolat& window, const QString& text, std::function<void()> action) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&window, text, action, this] {
            if (done || window.ui->PProgressCaption->text() != text ||
                !window.ui->PProgress->isVisible())
                return;
            done = true;
            action();
        });
        timer.start();
    }
    bool done = false;

private:
    QTimer timer;
};

TEST_F(PrintRunWindow, CancelStopsBeforeThePageAndPutsTheWindowBack) {
    const QString file = path(QStringLiteral("tickets.zbl"));
    const QString pdf = path(QStringLiteral("tickets.pdf"));
    ProjectSpec p = numberedTickets(5);
    LabelSpec names;
    names.type = 1;
    names.items = {QStringLiteral("Ana"), QStringLiteral("Luis"), QStringLiteral("Eva"),
                   QStringLiteral("Juan"), QStringLiteral("Rosa")};
    names.xMm = 20;
    names.yMm = 60;
    p.labels << names;
    writeProject(file, p);
    TFZembrolat window;
    window.show();
    open(window, file, pdf);
    MyLabel& number = *window.label_vector[0];
    MyLabel& name = *window.label_vector[2];
    window.ui->ListBox2->addItems({QStringLiteral("Ana"), QStringLiteral("Luis")});

    QWidget* const commands[] = {window.ui->PageControl1, window.ui->BitBtn1};
    for (QWidget* command : commands)
        ASSERT_TRUE(command->isEnabled());
    ASSERT_TRUE(window.ui->Imprimir1->isEnabled());

    // The lists and the buttons that open their editor wait for the run too.
    QWidget* const listEditing[] = {window.ui->SpeedButton5, window.ui->SpeedButton6,
                                    window.ui->SpeedButton7, window.ui->ListBox1,
                                    window.ui->ListBox2,     window.ui->ListBox3};
    bool listsDisabledDuringTheRun = true;
    WhenCaptionReads cancel(window, QStringLiteral("Printing 4 of 5"), [&] {
        for (QWidget* control : listEditing)
            listsDisabledDuringTheRun = listsDisabledDuringTheRun && !control->isEnabled();
        window.ui->SpeedButton3->click();
    });
    window.printSheets(1, 5, 1, true);
    EXPECT_TRUE(cancel.done);
    EXPECT_TRUE(listsDisabledDuringTheRun);
    for (QWidget* control : listEditing)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(prompt.messages.empty());

    ASSERT_EQ(pdfPageCount(pdf), 3);
    EXPECT_EQ(pageTexts(pdf), (QStringList{QStringLiteral("100 Ana"), QStringLiteral("110 Luis"),
                                           QStringLiteral("120 Eva")}));
    // The labels show their first value again and can be used; the run is over, so rulers and
    // lists draw again and the commands work.
    EXPECT_EQ(number.shownText(), QStringLiteral("100"));
    EXPECT_EQ(name.shownText(), QStringLiteral("Ana"));
    EXPECT_TRUE(number.isEnabled());
    EXPECT_TRUE(name.isEnabled());
    EXPECT_FALSE(cancelPrinting);
    EXPECT_FALSE(printRunActive());
    EXPECT_FALSE(window.ui->PProgress->isVisible());
    EXPECT_TRUE(window.TimerReglas->isActive());
    EXPECT_TRUE(window.ui->Imprimir1->isEnabled());
    EXPECT_TRUE(window.ui->BitBtn1->isEnabled());
    EXPECT_TRUE(window.ui->PageControl1->isEnabled());
    const auto listInk = [&] {
        window.ui->ListBox2->resize(200, 100);
        const QImage list =
            window.ui->ListBox2->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        return inkBox(list, list.rect().adjusted(4, 4, -4, -4));
    };
    EXPECT_FALSE(listInk().isEmpty()) << "the list draws its items";
}

TEST_F(PrintRunWindow, NewDuringARunWaitsUntilTheRunHasWoundUp) {
    const QString file = path(QStringLiteral("tickets.zbl"));
    const QString pdf = path(QStringLiteral("tickets.pdf"));
    writeProject(file, numberedTickets(5));
    TFZembrolat window;
    window.show();
    open(window, file, pdf);
    QPointer<MyLabel> number = window.label_vector[0];

    bool labelsThereDuringTheRun = false;
    WhenCaptionReads renew(window, QStringLiteral("Printing 2 of 5"), [&] {
        window.ui->Nuevo1->trigger();
        labelsThereDuringTheRun = !number.isNull() && cancelPrinting;
    });
    window.printSheets(1, 5, 1, true);
    EXPECT_TRUE(renew.done);
    EXPECT_TRUE(labelsThereDuringTheRun);
    // The page already drawn is printed, then the new document takes over.
    ASSERT_EQ(pdfPageCount(pdf), 1);
    EXPECT_EQ(pageTexts(pdf), QStringList{QStringLiteral("100")});
    QDeadlineTimer deadline(5000);
    while (!window.label_vector.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(window.label_vector.empty());
    EXPECT_TRUE(number.isNull());
    EXPECT_FALSE(cancelPrinting);
    EXPECT_TRUE(uncaught.empty());
}

// The state the scheduler gives the job titled title (the document's title) once it has finished
// it; 0 when no such job finished in time.
int finalJobState(const QString& queue, const QString& title) {
    int state = 0;
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0,
                                       CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count; ++i)
            if (jobs[i].title && title == QString::fromUtf8(jobs[i].title)) state = jobs[i].state;
        cupsFreeJobs(count, jobs);
        if (state >= IPP_JSTATE_CANCELED) return state;
        QThread::msleep(100);
    }
    return 0;
}

// A queue of the private CUPS that scripts/test starts, its output file held for one test process
// at a time (every job on a queue writes the same file); a skipped or failed test when there is
// no private CUPS.
class QueueOutput : public PrintRunOutput {
protected:
    // The variables that name the queue and the file its device writes.
    explicit QueueOutput(const char* queueVariable = "ZBL_CUPS_QUEUE",
                         const char* outputVariable = "ZBL_CUPS_OUTPUT")
        : queueVariable(queueVariable), outputVariable(outputVariable) {}

    void SetUp() override {
        PrintRunOutput::SetUp();
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
            if (qEnvironmentVariableIsSet("CI")) FAIL() << "CI runs the tests through scripts/test";
            GTEST_SKIP() << "CUPS_SERVER is not set: scripts/test starts a private CUPS";
        }
        reconnectCups();
        queue = qEnvironmentVariable(queueVariable);
        output = qEnvironmentVariable(outputVariable);
        ASSERT_FALSE(queue.isEmpty() || output.isEmpty())
            << queueVariable << " and " << outputVariable
            << " name the queue and the file it writes";
        lock = std::make_unique<QLockFile>(output + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        ASSERT_TRUE(lock->tryLock(kWaitMs));
        QFile::remove(output);
    }

    const char* const queueVariable;
    const char* const outputVariable;
    QString queue;
    QString output;
    std::unique_ptr<QLockFile> lock;
};

// The real printing path: the job goes through the queue and its device writes a PDF file.
TEST_F(QueueOutput, ARunThroughACupsQueueComesOutOfItsDevice) {
    const QString title = QStringLiteral("printrun-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    writeProject(file, numberedTickets(3));
    const ToolResult run =
        runTool(probe(), {QStringLiteral("print"), file, QStringLiteral("--printer"), queue});
    ASSERT_TRUE(run.ok) << run.err.toStdString();
    ASSERT_EQ(finalJobState(queue, title), IPP_JSTATE_COMPLETED);
    ASSERT_EQ(pdfPageCount(output), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(qrOnPage(output, page, folder.path()),
                  QStringLiteral("TICKET-%1").arg(90 + 10 * page));
    EXPECT_EQ(pageTexts(output),
              (QStringList{QStringLiteral("100"), QStringLiteral("110"), QStringLiteral("120")}));
}

// A run that fails on a later sheet with a message of the program's own still sends a queue the
// sheets before it, as a printer prints the pages it was sent; the failing sheet never goes half
// drawn (its other labels without the number that failed).
TEST_F(QueueOutput, AFailedRunSendsTheQueueOnlyTheWholeSheetsBeforeIt) {
    const QString title = QStringLiteral("failing-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    ProjectSpec p = romanPastItsRange();
    LabelSpec count;
    count.hasta = 3;
    count.xMm = 20;
    count.yMm = 5;
    p.labels.prepend(count);
    writeProject(file, p);
    const ToolResult run =
        runTool(probe(), {QStringLiteral("print"), file, QStringLiteral("--printer"), queue});
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.err.contains("Roman numeral out of range.")) << run.err.toStdString();
    ASSERT_EQ(finalJobState(queue, title), IPP_JSTATE_COMPLETED);
    // Sheets 1 and 2, each with its count and its number, whose units (the letters without a
    // bar) are 998 and 999.
    const QStringList pages = pageTexts(output);
    ASSERT_EQ(pages.size(), 2) << pages.join(QStringLiteral(" | ")).toStdString();
    const QStringList first = pages[0].split(QLatin1Char(' '));
    const QStringList second = pages[1].split(QLatin1Char(' '));
    EXPECT_EQ(first.value(0), QStringLiteral("1")) << pages[0].toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("CMXCVIII"))) << pages[0].toStdString();
    EXPECT_EQ(second.value(0), QStringLiteral("2")) << pages[1].toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("CMXCIX"))) << pages[1].toStdString();
}

// Whether the scheduler has (or had) a job of that title on queue, asked once.
bool queueHasJobTitled(const QString& queue, const QString& title) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < count; ++i)
        if (jobs[i].title && title == QString::fromUtf8(jobs[i].title)) found = true;
    cupsFreeJobs(count, jobs);
    return found;
}

// Memory running out as a sheet of a queue's run goes out leaves the engine in a state nobody
// knows: the job is dropped, the sheets before it too, and the run ends with its message. Once
// is enough: the job could be ended after it.
TEST_F(QueueOutput, MemoryRunningOutSendsTheQueueNothing) {
    const QString temp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    const QString title = QStringLiteral("no-memory-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    ProjectSpec p = numberedTickets(3);
    p.printer = queue;
    writeProject(file, p);

    ScriptedPrompter prompt;
    TFZembrolat window;
    window.openProject(file);
    ASSERT_EQ(window.printer.name(), queue);
    bool thrown = false;
    window.printer.setPageOutputHook([&thrown] {
        if (!std::exchange(thrown, true)) throw std::bad_alloc();
    });
    window.printSheets(1, 3, 1, true);
    EXPECT_TRUE(thrown);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text,
              langText(95) + QLatin1Char('\n') + systemErrorLangText(ENOMEM));
    EXPECT_FALSE(window.printer.isPrinting());
    EXPECT_FALSE(queueHasJobTitled(queue, title));
    EXPECT_EQ(folderEntries(temp), QStringList{});
}

// A cancel, or a command that ends the run (New, Exit), given while a sheet's picture document is
// being converted takes effect once that sheet is done: every page that reaches the queue or the
// PDF file holds all of its labels, and the next sheet never starts. A document closed under the
// sheet (its labels gone) sends nothing at all. The converter of sheet 2's document waits until
// the command has been given from the conversion's own wait.
TEST_F(QueueOutput, ACommandThatEndsTheRunMidSheetLetsTheSheetFinish) {
    const QString picture = blackPicture(folder.path());
    ASSERT_FALSE(picture.isEmpty());
    QStringList documents;
    for (const char* name : {"one.pdf", "two.xps", "three.pdf"}) {
        documents << path(QString::fromLatin1(name));
        QFile document(documents.last());
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write("%PDF-1.4\n%%EOF\n");
    }
    const QString converting = path(QStringLiteral("converting"));
    const QString go = path(QStringLiteral("go"));
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // mutool draw -q -o page.png -r 300 -B 1000 DOCUMENT 1, which gives every document the black
    // picture; sheet 2's only once told to go, or no page at all.
    const auto writeConverter = [&](bool secondFails) {
        QFile tool(bin.filePath(QStringLiteral("mutool")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
        tool.write(QStringLiteral("#!/bin/sh\nPATH=/usr/bin:/bin\n"
                                  "if [ \"$9\" = '%1' ]; then\n"
                                  "  : > '%2'\n"
                                  "  i=0; while [ ! -e '%3' ] && [ $i -lt 600 ]; do sleep 0.05; "
                                  "i=$((i+1)); done\n"
                                  "  %4\n"
                                  "fi\n"
                                  "exec cp '%5' \"$4\"\n")
                       .arg(documents[1], converting, go,
                            secondFails ? QStringLiteral("exit 1") : QString(), picture)
                       .toUtf8());
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };

    // Text, picture, text.
    ProjectSpec p;
    p.sheets = 3;
    LabelSpec number;
    number.hasta = 3;
    number.xMm = 20;
    number.yMm = 20;
    LabelSpec photo;
    photo.type = 2;
    photo.items = documents;
    photo.xMm = 100;
    photo.yMm = 20;
    LabelSpec name;
    name.type = 1;
    name.items = {QStringLiteral("Ana"), QStringLiteral("Luis"), QStringLiteral("Eva")};
    name.xMm = 20;
    name.yMm = 80;
    p.labels = {number, photo, name};

    setUncaughtHandler([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    const auto restore = qScopeGuard([] {
        setUncaughtHandler({});
        setScreenGeometryOverride({});
        cancelPrinting = false;
    });
    cancelPrinting = false;

    enum class Command { Cancel, New, Exit, CloseDocument };
    const struct {
        const char* what;
        bool toQueue;
        Command command;
        bool secondFails; // sheet 2 goes without its picture, and is named after the run
    } cases[] = {
        {"Cancel, to the PDF printer", false, Command::Cancel, false},
        {"Cancel, to a queue", true, Command::Cancel, false},
        {"New, to the PDF printer", false, Command::New, false},
        {"Exit, to a queue", true, Command::Exit, false},
        {"Cancel, sheet 2's document not converted", false, Command::Cancel, true},
        // Closed as a command that did not wait for the run would close it.
        {"the document closed, to the PDF printer", false, Command::CloseDocument, false},
        {"the document closed, to a queue", true, Command::CloseDocument, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeConverter(c.secondFails);
        QFile::remove(converting);
        QFile::remove(go);
        QFile::remove(output);
        const QString title =
            QStringLiteral("midsheet%1-%2").arg(++n).arg(QCoreApplication::applicationPid());
        ProjectSpec project = p;
        project.printer = c.toQueue ? queue : pdfPrinterName();
        const QString file = path(title + QStringLiteral(".zbl"));
        writeProject(file, project);
        const QString pdf = path(title + QStringLiteral(".pdf"));

        ScriptedPrompter prompt;
        std::optional<ScopedEnv> toolPath(std::in_place, "PATH", QFile::encodeName(bin.path()));
        TFZembrolat window;
        window.show();
        window.openProject(file);
        ASSERT_EQ(window.printer.name(), project.printer);
        if (!c.toQueue) window.printer.setPdfOutputPath(pdf);

        // Given from inside the conversion's wait, once sheet 2's converter has started.
        bool given = false;
        QTimer during;
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (given || !QFile::exists(converting)) return;
            given = true;
            switch (c.command) {
            case Command::Cancel:
                window.ui->SpeedButton3->click();
                break;
            case Command::New:
                window.ui->Nuevo1->trigger();
                break;
            case Command::Exit:
                window.ui->Salir1->trigger();
                break;
            case Command::CloseDocument:
                EXPECT_TRUE(window.closeProject());
                break;
            }
            QFile(go).open(QIODevice::WriteOnly);
        });
        during.start();
        window.printSheets(1, 3, 1, true);
        during.stop();
        // The checks below use the real MuPDF and poppler.
        toolPath.reset();
        EXPECT_TRUE(given);
        if (c.command == Command::CloseDocument) {
            EXPECT_FALSE(QFile::exists(pdf));
            if (c.toQueue) {
                EXPECT_FALSE(queueHasJobTitled(queue, title));
            }
            EXPECT_TRUE(prompt.messages.empty());
            EXPECT_FALSE(cancelPrinting);
            continue;
        }

        if (c.toQueue) {
            EXPECT_EQ(finalJobState(queue, title), IPP_JSTATE_COMPLETED);
        }
        const QString out = c.toQueue ? output : pdf;
        EXPECT_EQ(pdfPageCount(out), 2);
        EXPECT_EQ(pageTexts(out), (QStringList{QStringLiteral("1 Ana"), QStringLiteral("2 Luis")}));
        EXPECT_TRUE(inkWithin(out, 1, photoArea, folder.path()));
        EXPECT_EQ(inkWithin(out, 2, photoArea, folder.path()), !c.secondFails);
        QStringList told;
        for (const ScriptedPrompter::Shown& message : prompt.messages)
            told << message.text;
        EXPECT_EQ(told, c.secondFails
                            ? QStringList{QStringLiteral(
                                  "Number of sheets printed without their picture because the "
                                  "picture file could not be read: 1 (sheet 2).")}
                            : QStringList{});

        // The command that waited for the run goes on once it is over.
        QDeadlineTimer deadline(5000);
        const auto commandDone = [&] {
            switch (c.command) {
            case Command::Cancel:
            case Command::CloseDocument:
                return true;
            case Command::New:
                return window.label_vector.empty();
            case Command::Exit:
                return !window.isVisible();
            }
            return false;
        };
        while (!commandDone() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(commandDone());
        EXPECT_FALSE(cancelPrinting);
    }
}

// The first sheet of a queue's run whose number cannot be written (a Roman numeral past the
// largest there is) fails before the job is opened, which would send the queue a blank sheet: the
// queue gets no job, and the run says why.
TEST_F(QueueOutput, AFirstSheetThatCannotBeNumberedSendsTheQueueNoJob) {
    const QString temp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    const QString title = QStringLiteral("unnumbered-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    ProjectSpec p = romanPastItsRange();
    p.labels[0].desde = 4000000000;
    p.labels[0].hasta = 4000000002;
    writeProject(file, p);
    const ToolResult run =
        runTool(probe(), {QStringLiteral("print"), file, QStringLiteral("--printer"), queue});
    EXPECT_FALSE(run.ok);
    EXPECT_TRUE(run.err.contains("Roman numeral out of range.")) << run.err.toStdString();
    EXPECT_FALSE(queueHasJobTitled(queue, title));
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(folderEntries(temp), QStringList{});
}

// A run to a queue killed in the middle of drawing its job (by the user, a crash, a power cut)
// leaves nothing in the temporary folder, where the system makes files without a name, and sends
// the queue nothing.
TEST_F(QueueOutput, AKilledRunLeavesNothingInTheTemporaryFolder) {
    const QString temp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    if (!unnamedFilesIn(temp)) GTEST_SKIP() << "this file system makes no files without a name";
    // Numbered sheets over a background picture that no compression makes smaller: megabytes of
    // it go out with the first page.
    const QString background = path(QStringLiteral("background.png"));
    ASSERT_TRUE(noisePicture(QSize(1000, 1000), 3).save(background));
    ProjectData project = bulkySheets(background);
    project.printerName = queue;
    project.dmOrientation = 1;
    project.dmPaperSize = 9;
    const QString title = QStringLiteral("killed-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(serializeProject(project));
    }

    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    run.setProcessEnvironment(env);
    run.start(probe(), {QStringLiteral("print"), file, QStringLiteral("--printer"), queue});
    ASSERT_TRUE(run.waitForStarted());
    const auto stop = qScopeGuard([&run] {
        run.kill();
        run.waitForFinished();
    });
    // Killed in the middle of writing the picture.
    ASSERT_TRUE(killWhileWriting(run, temp, kWaitMs));
    EXPECT_EQ(folderEntries(temp), QStringList{});
    EXPECT_FALSE(queueHasJobTitled(queue, title));
}

// A temporary folder that fills up while a queue's job is drawn into it: the run names the
// folder, where room can be made, not the job's own file there, with the system's reason, in
// Spanish. The job's file is gone and nothing reaches the queue.
TEST_F(PrintRunOutput, AFullTemporaryFolderIsNamedInSpanish) {
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "CI runs the tests through scripts/test";
        GTEST_SKIP() << "CUPS_SERVER is not set: scripts/test starts a private CUPS";
    }
    reconnectCups();
    const QString queue = qEnvironmentVariable("ZBL_CUPS_QUEUE");
    ASSERT_FALSE(queue.isEmpty());
    const QString temp = path(QStringLiteral("temporal"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    QStringList photos;
    for (int k = 1; k <= 4; ++k) {
        photos << path(QStringLiteral("foto%1.png").arg(k));
        ASSERT_TRUE(noisePicture(QSize(120, 113), uint32_t(k)).save(photos.last()));
    }
    ProjectSpec p = badges(4, photos);
    p.printer = queue;
    const QString file = path(QStringLiteral("credenciales.zbl"));
    writeProject(file, p);
    const auto english = qScopeGuard([] { uiSpanish = false; });

    ScriptedPrompter prompt;
    TFZembrolat window;
    window.openProject(file);
    ASSERT_EQ(window.printer.name(), queue);
    window.castellano1Click();
    {
        FileSizeLimit limit(60000); // room for the first sheet's photo, not the second's
        window.printSheets(1, 4, 1, true);
    }
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text,
              QString::fromUtf16(u"Ha ocurrido un error durante la impresi\u00F3n.\n"
                                 u"Error al enviar la tarea a la impresora.\n\n"
                                 u"No se pudo escribir el trabajo de impresi\u00F3n en la carpeta "
                                 u"temporal \"%1\".\n\n"
                                 u"Archivo demasiado grande")
                  .arg(QDir::toNativeSeparators(temp)));
    EXPECT_EQ(folderEntries(temp), QStringList{});
    EXPECT_EQ(window.printer.lastJobId(), 0);
    EXPECT_FALSE(window.printer.isPrinting());
}

// The custom-size queue of the private CUPS.
class CustomSizeQueueOutput : public QueueOutput {
protected:
    CustomSizeQueueOutput() : QueueOutput("ZBL_CUPS_CUSTOM_QUEUE", "ZBL_CUPS_CUSTOM_OUTPUT") {}

    // Prints file on the queue through the probe (with extra variables in its environment) and
    // waits for the device's output; false with a failure recorded when it did not come out.
    void printThroughQueue(const QString& file, const QString& title) {
        QFile::remove(output);
        const ToolResult run =
            runTool(probe(), {QStringLiteral("print"), file, QStringLiteral("--printer"), queue});
        ASSERT_TRUE(run.ok) << run.err.toStdString();
        ASSERT_EQ(finalJobState(queue, title), IPP_JSTATE_COMPLETED);
        ASSERT_EQ(pdfPageCount(output), 1);
    }
};

// A project on a paper the queue does not list (a standard size or one typed by the user) comes
// out of the device on a sheet of its own size, its labels where the project puts them on the
// paper whatever the queue's unprintable margins: never on the queue's default paper.
TEST_F(CustomSizeQueueOutput, PapersTheQueueDoesNotListComeOutOnSheetsOfTheirOwnSize) {
    // A black picture of 120 x 113 screen pixels with its top-left corner 25.4 mm from the
    // paper's left edge and 50.8 mm from its top: 300 and 600 pixels at 300 dpi.
    const QString picture = blackPicture(folder.path());
    ASSERT_FALSE(picture.isEmpty());
    const struct {
        const char* what;
        int paperId;
        double w, h; // mm, the page as it lies
        int orientation = kPortrait;
    } cases[] = {
        {"a typed 100 x 150 mm", kCustomPaperId, 100, 150},
        {"A6", 70, 105, 148},
        {"A3", 8, 297, 420},
        {"a typed 114 x 162 mm, the size of C6", kCustomPaperId, 114, 162},
        {"A6 landscape", 70, 148, 105, kLandscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSpec p;
        p.printer = queue;
        p.paperId = c.paperId;
        p.paperW = c.w;
        p.paperH = c.h;
        p.orientation = c.orientation;
        LabelSpec label;
        label.type = 2;
        label.items = {picture};
        label.xMm = 25.4;
        label.yMm = 50.8;
        p.labels = {label};
        const QString title =
            QStringLiteral("paper-%1-%2").arg(QCoreApplication::applicationPid()).arg(c.w);
        const QString file = path(title + QStringLiteral(".zbl"));
        writeProject(file, p);
        printThroughQueue(file, title);
        if (HasFatalFailure()) return;

        const std::optional<QSizeF> size = pdfPageSizePt(output, 1);
        ASSERT_TRUE(size.has_value());
        EXPECT_NEAR(size->width(), c.w / 25.4 * 72, 1.0);
        EXPECT_NEAR(size->height(), c.h / 25.4 * 72, 1.0);

        const QImage page = renderPage(output, 1, folder.path());
        ASSERT_FALSE(page.isNull());
        const QRect ink = inkBox(page, page.rect());
        ASSERT_FALSE(ink.isEmpty());
        if (c.orientation == kPortrait || page.width() > page.height()) {
            EXPECT_NEAR(ink.left(), 300, 1.0);
            EXPECT_NEAR(ink.top(), 600, 1.0);
        } else {
            // Shown upright: the page's top lies on the paper's left edge, its left edge on the
            // paper's bottom.
            EXPECT_NEAR(ink.left(), 600, 1.0);
            EXPECT_NEAR(ink.bottom() + 1, page.height() - 300, 1.0);
        }
    }
}

// What the user set up for a queue once with lpoptions (here a private lpoptions file, found
// through a HOME of the test's own) reaches every job: this queue's device writes the PJL header
// its PPD makes of the job's options before the PDF, so the tray and the media type show there.
TEST_F(CustomSizeQueueOutput, TheUsersSavedOptionsForTheQueueReachTheJob) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".cups")));
    QFile lpoptions(home.filePath(QStringLiteral(".cups/lpoptions")));
    ASSERT_TRUE(lpoptions.open(QIODevice::WriteOnly));
    // A landscape, a paper and two copies saved there give way to the project's own.
    lpoptions.write(QStringLiteral("Dest %1 InputSlot=BypassTray MediaType=LabelPaper "
                                   "landscape=true PageSize=Legal copies=2\n")
                        .arg(queue)
                        .toUtf8());
    lpoptions.close();

    ProjectSpec p;
    p.printer = queue;
    p.paperId = 9; // A4, which the queue lists
    LabelSpec number;
    number.xMm = 20;
    number.yMm = 20;
    p.labels = {number};
    const QString title = QStringLiteral("lpoptions-%1").arg(QCoreApplication::applicationPid());
    const QString file = path(title + QStringLiteral(".zbl"));
    writeProject(file, p);
    {
        ScopedEnv privateHome("HOME", home.path().toUtf8());
        printThroughQueue(file, title);
    }
    if (HasFatalFailure()) return;

    QFile printed(output);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray all = printed.readAll();
    const QByteArray header = all.left(all.indexOf("%PDF"));
    EXPECT_TRUE(header.contains("@PJL SET MEDIASOURCE=SMH")) << header.toStdString();
    EXPECT_TRUE(header.contains("@PJL SET MEDIATYPE=LABEL")) << header.toStdString();
    EXPECT_TRUE(header.contains("@PJL SET PAPER=A4")) << header.toStdString();
    const ToolResult info = runTool(QStringLiteral("pdfinfo"), {output});
    // Upright A4, in one copy.
    EXPECT_TRUE(info.text().contains(QStringLiteral("595 x 842 pts"))) << info.out.toStdString();
    static const QRegularExpression rotation(QStringLiteral("Page rot:\\s+0\\n"));
    EXPECT_TRUE(rotation.match(info.text()).hasMatch()) << info.out.toStdString();
    EXPECT_EQ(pageTexts(output), QStringList{QStringLiteral("1")});
}

// The state the scheduler gives job id on queue once it has finished it; 0 when it did not
// finish in time.
int finalJobStateById(const QString& queue, int id) {
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0,
                                       CUPS_WHICHJOBS_ALL);
        int state = 0;
        for (int i = 0; i < count; ++i)
            if (jobs[i].id == id) state = jobs[i].state;
        cupsFreeJobs(count, jobs);
        if (state >= IPP_JSTATE_CANCELED) return state;
        QThread::msleep(100);
    }
    return 0;
}

// The paper job id asked the scheduler for, as the scheduler keeps it (its "media" attribute);
// empty when it cannot be read.
QString mediaOfJob(int id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const QByteArray uri = QStringLiteral("ipp://localhost/jobs/%1").arg(id).toUtf8();
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "media");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString media;
    if (ipp_attribute_t* attr = ippFindAttribute(response, "media", IPP_TAG_ZERO))
        media = QString::fromUtf8(ippGetString(attr, 0, nullptr));
    ippDelete(response);
    return media;
}

// A queue the window takes, chosen in the set-up dialog with the paper the dialog offers or
// taken as the system's default printer by a new document, stands on its own default paper, and
// a job asks the queue for that paper by the queue's own name for it, never as a custom size of
// the same measure. The scheduler keeps what the job named; the device writes the PJL header the
// PPD makes of it before the PDF.
TEST_F(CustomSizeQueueOutput, AJobOnTheChosenQueueNamesTheQueuesOwnDefaultPaper) {
    // The queue's default paper, as CUPS tells it ("*A4" among the PageSize choices).
    const ToolResult options =
        runTool(QStringLiteral("lpoptions"), {QStringLiteral("-p"), queue, QStringLiteral("-l")});
    ASSERT_TRUE(options.ok) << options.err.toStdString();
    static const QRegularExpression defaultPaper(QStringLiteral("^PageSize/.*\\*(\\S+)"),
                                                 QRegularExpression::MultilineOption);
    ASSERT_EQ(defaultPaper.match(options.text()).captured(1), QStringLiteral("A4"));
    // The shared scheduler's default queue stands on another paper: choosing the queue must
    // change it.
    ASSERT_NE(defaultPrinterName(), queue);

    const struct {
        const char* what;
        bool asDefault; // the system's default printer (PRINTER) rather than the set-up dialog
    } routes[] = {{"chosen in the set-up dialog", false}, {"a new document's default", true}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        ScriptedPrompter prompt;
        std::optional<ScopedEnv> systemDefault;
        if (route.asDefault) systemDefault.emplace("PRINTER", queue.toUtf8());
        TFZembrolat window;
        if (!route.asDefault) {
            ASSERT_NE(window.printer.name(), queue);
            setModalRunner([&](QDialog& dialog) {
                auto* setup = qobject_cast<PrinterSetupDialog*>(&dialog);
                if (!setup) return int(QDialog::Rejected);
                setup->PrinterBox->setCurrentIndex(setup->PrinterBox->findText(queue));
                return int(QDialog::Accepted);
            });
            window.setupPrinter();
            setModalRunner({});
        }
        ASSERT_EQ(window.printer.name(), queue);
        EXPECT_EQ(window.ui->LabelPapel->text(), QStringLiteral("A4"));

        QFile::remove(output);
        window.ui->Edit10->setText(QStringLiteral("1"));
        window.printSheets(1, 1, 1, true);
        EXPECT_TRUE(prompt.messages.empty());
        ASSERT_GT(window.printer.lastJobId(), 0);
        ASSERT_EQ(finalJobStateById(queue, window.printer.lastJobId()), IPP_JSTATE_COMPLETED);
        EXPECT_EQ(mediaOfJob(window.printer.lastJobId()), QStringLiteral("A4"));
        QFile printed(output);
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        const QByteArray all = printed.readAll();
        const QByteArray header = all.left(all.indexOf("%PDF"));
        EXPECT_TRUE(header.contains("@PJL SET PAPER=A4\n")) << header.toStdString();
        const std::optional<QSizeF> size = pdfPageSizePt(output, 1);
        ASSERT_TRUE(size.has_value());
        EXPECT_NEAR(size->width(), 595, 1.0);
        EXPECT_NEAR(size->height(), 842, 1.0);
    }
}

// A private CUPS of the test's own, started with scripts/private-cups like the one every test
// shares, for a test that changes its queues: the others see the queues as the script made them.
// Stopped at the end.
class OwnCups {
public:
    OwnCups() {
        if (!folder.isValid()) return;
        // The scheduler's filters run as lp, who must reach the folder.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther);
        const ToolResult started = runTool(script(), {QStringLiteral("start"), dir()});
        error = started.err;
        if (!started.ok) return;
        for (const QString& line : started.text().split(u'\n', Qt::SkipEmptyParts))
            variables[line.section(u'=', 0, 0)] = line.section(u'=', 1);
        running = true;
    }
    ~OwnCups() {
        if (running) runTool(script(), {QStringLiteral("stop"), dir()});
    }
    OwnCups(const OwnCups&) = delete;
    OwnCups& operator=(const OwnCups&) = delete;

    static QString script() {
        return QDir(QStringLiteral(ZBL_TEST_DATA))
            .filePath(QStringLiteral("../../scripts/private-cups"));
    }
    QString dir() const { return folder.filePath(QStringLiteral("cups")); }

    bool running = false;
    QByteArray error;
    QMap<QString, QString> variables;

private:
    QTemporaryDir folder;
};

// Whatever the user saved for a queue (a private lpoptions file) or an administrator set as the
// queue's defaults (on a queue of the test's own), a run prints every sheet, in order, on a page
// of the project's paper with the labels where the project puts them: nothing set there may put
// two sheets on a page, fit or mirror the page, or leave sheets out.
TEST_F(CustomSizeQueueOutput, EverySheetComesOutAtItsSizeWhateverTheQueueIsSetToDo) {
    // A black picture of 120 x 113 screen pixels 25.4 mm from the paper's left edge and 50.8 mm
    // from its top (300 and 600 pixels at 300 dpi), and the sheet's number below it.
    const QString picture = blackPicture(folder.path());
    ASSERT_FALSE(picture.isEmpty());
    const QString geometryOptions[] = {
        QStringLiteral("number-up=2"),        QStringLiteral("number-up-layout=btlr"),
        QStringLiteral("page-border=double"), QStringLiteral("print-scaling=fit"),
        QStringLiteral("fit-to-page=true"),   QStringLiteral("fitplot=true"),
        QStringLiteral("page-ranges=2"),      QStringLiteral("page-set=odd"),
        QStringLiteral("mirror=true"),        QStringLiteral("position=bottom-right"),
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".cups")));
    QFile lpoptions(home.filePath(QStringLiteral(".cups/lpoptions")));
    ASSERT_TRUE(lpoptions.open(QIODevice::WriteOnly));
    lpoptions.write(
        QStringLiteral("Dest %1 %2\n")
            .arg(queue, QStringList(std::begin(geometryOptions), std::end(geometryOptions))
                            .join(QLatin1Char(' ')))
            .toUtf8());
    lpoptions.close();
    QTemporaryDir emptyHome;
    ASSERT_TRUE(emptyHome.isValid());

    // The queue's defaults are set on a scheduler of the test's own, as an administrator would.
    OwnCups own;
    ASSERT_TRUE(own.running) << own.error.toStdString();
    const QString ownQueue = own.variables.value(QStringLiteral("ZBL_CUPS_CUSTOM_QUEUE"));
    const QString ownOutput = own.variables.value(QStringLiteral("ZBL_CUPS_CUSTOM_OUTPUT"));
    {
        ScopedEnv server("CUPS_SERVER",
                         own.variables.value(QStringLiteral("CUPS_SERVER")).toUtf8());
        const ToolResult set =
            runTool(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), ownQueue, QStringLiteral("-o"),
                     QStringLiteral("number-up-default=2"), QStringLiteral("-o"),
                     QStringLiteral("print-scaling-default=fit"), QStringLiteral("-o"),
                     QStringLiteral("fit-to-page-default=true"), QStringLiteral("-o"),
                     QStringLiteral("page-set-default=odd"), QStringLiteral("-o"),
                     QStringLiteral("page-ranges-default=2"), QStringLiteral("-o"),
                     QStringLiteral("mirror-default=true")});
        ASSERT_TRUE(set.ok) << set.err.toStdString();
    }

    const struct {
        const char* what;
        const char* tag;
        QString queue, output, home;
        const OwnCups* cups; // the shared private CUPS when null
    } setups[] = {
        {"the user's saved options", "saved", queue, output, home.path(), nullptr},
        {"the queue's defaults", "defaults", ownQueue, ownOutput, emptyHome.path(), &own},
    };
    const struct {
        const char* what;
        int paperId;
        double w, h;
    } papers[] = {{"a typed 100 x 150 mm", kCustomPaperId, 100, 150}, {"A4", 9, 210, 297}};
    const QStringList numbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.what);
        ProjectSpec p;
        p.paperId = paper.paperId;
        p.paperW = paper.w;
        p.paperH = paper.h;
        p.sheets = 3;
        LabelSpec image;
        image.type = 2;
        image.items = {picture};
        image.xMm = 25.4;
        image.yMm = 50.8;
        LabelSpec number;
        number.hasta = 3;
        number.xMm = 25.4;
        number.yMm = 100;
        p.labels = {image, number};
        const QRect pictureArea(0, 0, int(paper.w / 25.4 * kRasterDpi),
                                int(90 / 25.4 * kRasterDpi));

        // The same sheets from the PDF printer, which no queue touches.
        const QString reference = path(QStringLiteral("reference.pdf"));
        const QString referenceFile = path(QStringLiteral("reference.zbl"));
        writeProject(referenceFile, p);
        const ToolResult direct = runTool(
            probe(), {QStringLiteral("print"), referenceFile, QStringLiteral("--pdf"), reference});
        ASSERT_TRUE(direct.ok) << direct.err.toStdString();
        ASSERT_EQ(pageTexts(reference), numbers);
        const QImage referencePage = renderPage(reference, 1, folder.path());
        const QRect expected = inkBox(referencePage, pictureArea);
        ASSERT_NEAR(expected.left(), 300, 1);
        ASSERT_NEAR(expected.top(), 600, 1);

        for (const auto& setup : setups) {
            SCOPED_TRACE(setup.what);
            p.printer = setup.queue;
            const QString title = QStringLiteral("sheets-%1-%2-%3")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(paper.w)
                                      .arg(QLatin1String(setup.tag));
            const QString file = path(title + QStringLiteral(".zbl"));
            writeProject(file, p);
            QFile::remove(setup.output);
            std::optional<ScopedEnv> server, serverRoot;
            if (setup.cups) {
                server.emplace("CUPS_SERVER",
                               setup.cups->variables.value(QStringLiteral("CUPS_SERVER")).toUtf8());
                serverRoot.emplace(
                    "CUPS_SERVERROOT",
                    setup.cups->variables.value(QStringLiteral("CUPS_SERVERROOT")).toUtf8());
            }
            reconnectCups();
            {
                ScopedEnv privateHome("HOME", setup.home.toUtf8());
                const ToolResult run = runTool(probe(), {QStringLiteral("print"), file,
                                                         QStringLiteral("--printer"), setup.queue});
                ASSERT_TRUE(run.ok) << run.err.toStdString();
            }
            const int state = finalJobState(setup.queue, title);
            server.reset();
            serverRoot.reset();
            reconnectCups();
            ASSERT_EQ(state, IPP_JSTATE_COMPLETED);
            EXPECT_EQ(pageTexts(setup.output), numbers);
            const int pages = pdfPageCount(setup.output);
            EXPECT_EQ(pages, 3);
            for (int page = 1; page <= pages; ++page) {
                SCOPED_TRACE(page);
                const std::optional<QSizeF> size = pdfPageSizePt(setup.output, page);
                ASSERT_TRUE(size.has_value());
                EXPECT_NEAR(size->width(), paper.w / 25.4 * 72, 1.0);
                EXPECT_NEAR(size->height(), paper.h / 25.4 * 72, 1.0);
                const QImage image = renderPage(setup.output, page, folder.path());
                const QRect ink = inkBox(image, pictureArea);
                EXPECT_NEAR(ink.left(), expected.left(), 1);
                EXPECT_NEAR(ink.top(), expected.top(), 1);
                EXPECT_NEAR(ink.right(), expected.right(), 1);
                EXPECT_NEAR(ink.bottom(), expected.bottom(), 1);
            }
        }
    }
}

// A queue that takes no jobs, or stops taking them while its job is drawn, a queue removed and a
// scheduler that goes away before the job is sent: the run says so in Spanish, naming the queue,
// in words of the program's own rather than CUPS's (which are in English, or in CUPS's language);
// nothing is printed. On a scheduler of the test's own, whose queues may be stopped.
TEST_F(PrintRunOutput, AQueueThatTakesNoJobIsToldInSpanish) {
    if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
        if (qEnvironmentVariableIsSet("CI")) FAIL() << "CI runs the tests through scripts/test";
        GTEST_SKIP() << "CUPS_SERVER is not set: scripts/test starts a private CUPS";
    }
    const auto shared = qScopeGuard([] { reconnectCups(); });
    OwnCups own;
    ASSERT_TRUE(own.running) << own.error.toStdString();
    const QString queue = own.variables.value(QStringLiteral("ZBL_CUPS_QUEUE"));
    const QString other = own.variables.value(QStringLiteral("ZBL_CUPS_CUSTOM_QUEUE"));
    ScopedEnv server("CUPS_SERVER", own.variables.value(QStringLiteral("CUPS_SERVER")).toUtf8());
    ScopedEnv serverRoot("CUPS_SERVERROOT",
                         own.variables.value(QStringLiteral("CUPS_SERVERROOT")).toUtf8());
    reconnectCups();
    const auto english = qScopeGuard([] { uiSpanish = false; });

    const QString heading = QString::fromUtf16(u"Ha ocurrido un error durante la impresi\u00F3n.\n"
                                               u"Error al enviar la tarea a la impresora.\n\n");
    const QString notTaking = heading + QStringLiteral("La impresora \"%1\" no acepta trabajos.");
    const QString notTaken = heading + QString::fromUtf16(u"La impresora \"%1\" no acept\u00F3 el "
                                                          u"trabajo.\n\n");
    enum class When { Before, WhileDrawn, QueueRemoved, SchedulerGone };
    const struct {
        const char* what;
        QString queue;
        When when;
        QString expected;
    } cases[] = {
        {"a queue that takes no jobs", queue, When::Before, notTaking.arg(queue)},
        {"a queue that stops taking jobs while the job is drawn", queue, When::WhileDrawn,
         notTaking.arg(queue)},
        {"a queue removed while the job is drawn", other, When::QueueRemoved,
         notTaken.arg(other) + QStringLiteral("La impresora no existe")},
        // Last: the scheduler stays gone.
        {"a scheduler that goes away while the job is drawn", queue, When::SchedulerGone,
         notTaken.arg(queue) +
             QString::fromUtf16(u"No se puede conectar con el sistema de impresi\u00F3n (CUPS)")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSpec p = numberedTickets(1);
        p.printer = c.queue;
        const QString file = path(QStringLiteral("boletos%1.zbl").arg(++n));
        writeProject(file, p);
        ASSERT_TRUE(runTool(QStringLiteral("cupsaccept"), {queue}).ok);
        ScriptedPrompter prompt;
        TFZembrolat window;
        window.openProject(file);
        ASSERT_EQ(window.printer.name(), c.queue);
        window.castellano1Click();
        // What happens to the queue or the scheduler as the job is finished, before it is sent.
        std::function<bool()> meanwhile;
        switch (c.when) {
        case When::Before:
            ASSERT_TRUE(runTool(QStringLiteral("cupsreject"), {c.queue}).ok);
            break;
        case When::WhileDrawn:
            meanwhile = [&] { return runTool(QStringLiteral("cupsreject"), {c.queue}).ok; };
            break;
        case When::QueueRemoved:
            meanwhile = [&] {
                return runTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), c.queue}).ok;
            };
            break;
        case When::SchedulerGone:
            meanwhile = [&] {
                return runTool(OwnCups::script(), {QStringLiteral("stop"), own.dir()}).ok;
            };
            break;
        }
        if (meanwhile) {
            window.printer.setPageOutputHook([&] {
                if (meanwhile) {
                    EXPECT_TRUE(std::exchange(meanwhile, {})());
                }
            });
        }
        window.printSheets(1, 1, 1, true);
        window.printer.setPageOutputHook({});
        EXPECT_FALSE(meanwhile) << "the job was not finished";
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, c.expected);
        EXPECT_EQ(window.printer.lastJobId(), 0);
        EXPECT_FALSE(window.printer.isPrinting());
    }
}

} // namespace
