#include "platform/printers.h"
#include "platform/replacefile.h"
#include "sheet/printerpaper.h"
#include "sheet/printmessages.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every wait for CUPS or a tool ends after this long.
constexpr int kWaitMs = 30000;

// Sets (or, given no value, removes) an environment variable for one test and puts the old value
// back.

// "Page size:  595 x 842 pts (A4)" of pdfinfo for one page.
std::optional<QSizeF> pdfPageSize(const QString& pdf, int page = 1) {
    const ToolResult info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page),
                                            QStringLiteral("-l"), QString::number(page), pdf});
    if (!info.ok) return std::nullopt;
    static const QRegularExpression re(QStringLiteral("size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch m = re.match(info.text());
    if (!m.hasMatch()) return std::nullopt;
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

// The page as poppler renders it, at 144 dpi (two pixels to a point).
QImage renderPage(const QString& pdf, int page, const QString& folder) {
    const QString prefix = QDir(folder).filePath(QStringLiteral("page%1").arg(page));
    const ToolResult r =
        runTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                 QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    if (!r.ok) return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// The box around the dark pixels, in points.
QRectF inkBoxPt(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    int left = gray.width(), top = gray.height(), right = -1, bottom = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (row[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) return {};
    return QRectF(left / 2.0, top / 2.0, (right - left + 1) / 2.0, (bottom - top + 1) / 2.0);
}

// The printer's last failure as the user reads it.
QString lastError(const Printer& printer) {
    return printerFailureText(printer.lastFailure());
}

double pxToPt(int px, int dpi) {
    return px * 72.0 / dpi;
}

double pxToMm(int px, int dpi) {
    return px * 25.4 / dpi;
}

// ---- Pure rules ------------------------------------------------------------------------------

TEST(PrinterList, NamesMatchBeforeDescriptionsAndCaseIsIgnored) {
    const QList<PrinterEntry> printers = {
        {QStringLiteral("laser"), QStringLiteral("Office"), false},
        {QStringLiteral("office"), QStringLiteral("Back Room Inkjet"), false},
        {pdfPrinterName(), pdfPrinterName(), true},
    };
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"laser", 0},
        {"LaSeR", 0},
        {"OFFICE", 1}, // a name beats printer 0's description
        {"back room inkjet", 1},
        {"Zembrolat pdf", 2},
        {"", -1},
        {"lase", -1},
        {"laser ", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(findPrinter(printers, QString::fromUtf8(c.name)), c.index) << c.name;
    EXPECT_EQ(findPrinter({}, QStringLiteral("laser")), -1);
}

TEST(PaperIds, WindowsIdsAndLookupByName) {
    const struct {
        QPageSize size;
        int id;
    } sizes[] = {
        {QPageSize(QPageSize::A4), 9},
        {QPageSize(QPageSize::Letter), 1},
        {QPageSize(QPageSize::A3), 8},
        {QPageSize(QPageSize::Legal), 5},
        {QPageSize(QPageSize::B5), kCustomPaperId}, // ISO B5: Windows numbers only JIS B5
        {QPageSize(QSizeF(100, 150), QPageSize::Millimeter), kCustomPaperId},
        {QPageSize(), kCustomPaperId},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(windowsPaperId(s.size), s.id) << s.size.name().toStdString();

    EXPECT_EQ(paperIdForName({}, QStringLiteral("A4")), 0);
    const QList<PaperEntry> papers = {
        {QStringLiteral("A4"), 9, QPageSize(QPageSize::A4)},
        {QStringLiteral("Letter"), 1, QPageSize(QPageSize::Letter)},
        {QStringLiteral("A4"), 77, QPageSize(QPageSize::A4)},
        {QStringLiteral("Eight Point 5x13"), kCustomPaperId,
         QPageSize(QSizeF(5, 13), QPageSize::Inch)},
    };
    const struct {
        const char* name;
        int id;
    } names[] = {{"a4", 9},
                 {"LETTER", 1},
                 {"eight point 5X13", kCustomPaperId},
                 {"Legal", kCustomPaperId},
                 {"", kCustomPaperId}};
    for (const auto& n : names)
        EXPECT_EQ(paperIdForName(papers, QString::fromUtf8(n.name)), n.id) << n.name;
}

TEST(PageGeometry, LandscapePagesTurnTheHardwareMargins) {
    // Margins of 1, 2, 3 and 4 pt on the upright paper's left, top, right and bottom edges.
    const QMarginsF upright(1, 2, 3, 4);
    EXPECT_EQ(orientedMargins(upright, kPortrait), upright);
    EXPECT_EQ(orientedMargins(upright, kLandscape), QMarginsF(4, 1, 2, 3));

    const QMarginsF ppd(18, 36, 18, 36);
    const PageMetrics portrait = pageMetrics(QPageSize(QPageSize::A4), kPortrait, ppd, 600);
    EXPECT_EQ(portrait.dpiX, 600);
    EXPECT_EQ(portrait.dpiY, 600);
    EXPECT_EQ(portrait.physicalSize, QSize(4958, 7017)); // 595 x 842 pt
    EXPECT_EQ(portrait.physicalOffset, QPoint(150, 300));
    EXPECT_EQ(portrait.printableRect, QRect(150, 300, 4958 - 300, 7017 - 600));
    const PageMetrics landscape = pageMetrics(QPageSize(QPageSize::A4), kLandscape, ppd, 600);
    EXPECT_EQ(landscape.physicalSize, QSize(7017, 4958));
    EXPECT_EQ(landscape.physicalOffset, QPoint(300, 150));
    EXPECT_EQ(landscape.printableRect, QRect(300, 150, 7017 - 600, 4958 - 300));

    EXPECT_EQ(pageMetrics(QPageSize(), kPortrait, ppd, 600).physicalSize, QSize());
    EXPECT_EQ(pageMetrics(QPageSize(QPageSize::A4), kPortrait, ppd, 0).physicalSize, QSize());
}

TEST(JobMedia, CustomSizesInTheQueuesOwnSyntax) {
    const struct {
        double w, h;
        MediaSyntax syntax;
        const char* name;
    } cases[] = {
        {105, 148, MediaSyntax::Ppd, "Custom.105x148mm"},
        {114, 162, MediaSyntax::Ppd, "Custom.114x162mm"},
        {215.9, 279.4, MediaSyntax::Ppd, "Custom.215.9x279.4mm"},
        {99.996, 150.004, MediaSyntax::Ppd, "Custom.100x150mm"}, // a hundredth of a mm
        {114, 162, MediaSyntax::Ipp, "custom_114x162mm_114x162mm"},
        {101.6, 152.4, MediaSyntax::Ipp, "custom_4x6in_4x6in"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(customMediaName(QSizeF(c.w, c.h), c.syntax), QString::fromUtf8(c.name)) << c.name;

    // A queue's syntax is the one its paper names are in.
    EXPECT_EQ(mediaSyntaxOf({}), MediaSyntax::Ppd);
    EXPECT_EQ(mediaSyntaxOf({QStringLiteral("A4"), QStringLiteral("Letter"),
                             QStringLiteral("EnvC5"), QStringLiteral("w288h432"),
                             QStringLiteral("Custom.4x6in"), QStringLiteral("Env_Odd")}),
              MediaSyntax::Ppd);
    EXPECT_EQ(
        mediaSyntaxOf({QStringLiteral("iso_a4_210x297mm"), QStringLiteral("na_letter_8.5x11in")}),
        MediaSyntax::Ipp);
}

// A tray, a media type, duplex and the like set up for the queue reach the job; what would put
// the sheets anywhere but where they were drawn, at another size, or leave some out never does,
// and the job says so plainly against the queue's defaults.
TEST(JobMedia, TheDestinationsOptionsUnderTheJobsPaperOrientationAndCopies) {
    const JobOptions destination = {
        {"InputSlot", "BypassTray"},
        {"MediaType", "LabelPaper"},
        {"number-up", "2"},
        {"sides", "two-sided-long-edge"},
        {"PageSize", "Legal"},
        {"media", "Letter"},
        {"Landscape", "true"},
        {"orientation-requested", "4"},
        {"copies", "3"},
        {"Collate", "True"},
        {"printer-info", "Office Laser"},
        {"printer-state", "3"},
        {"marker-change-time", "0"},
        {"device-uri", "file:/dev/null"},
        {"job-sheets", "none,none"},
        {"Number-Up-Layout", "btlr"},
        {"page-border", "double"},
        {"page-ranges", "2-3"},
        {"page-set", "odd"},
        {"fit-to-page", "true"},
        {"fitplot", "true"},
        {"print-scaling", "fit"},
        {"scaling", "90"},
        {"natural-scaling", "90"},
        {"ppi", "300"},
        {"position", "bottom-right"},
        {"mirror", "true"},
        {"booklet", "on"},
        {"output-bin", "face-up"},
        {"outputorder", "reverse"},
    };
    const JobOptions kept = {
        {"InputSlot", "BypassTray"}, {"MediaType", "LabelPaper"}, {"sides", "two-sided-long-edge"},
        {"job-sheets", "none,none"}, {"output-bin", "face-up"},   {"outputorder", "reverse"},
    };
    const JobOptions plain = {{"number-up", "1"},       {"print-scaling", "none"},
                              {"fit-to-page", "false"}, {"fitplot", "false"},
                              {"mirror", "false"},      {"page-set", "all"}};
    EXPECT_EQ(jobOptions(destination, "Custom.105x148mm", kPortrait, 1, true, 3),
              (kept +
               JobOptions{
                   {"media", "Custom.105x148mm"}, {"orientation-requested", "3"}, {"copies", "1"}} +
               plain + JobOptions{{"page-ranges", "1-3"}}));
    EXPECT_EQ(
        jobOptions(destination, "A4", kLandscape, 4, false, 1),
        (kept +
         JobOptions{{"media", "A4"}, {"landscape", "true"}, {"copies", "4"}, {"Collate", "False"}} +
         plain + JobOptions{{"page-ranges", "1-1"}}));
    EXPECT_EQ(jobOptions({}, "A4", kPortrait, 2, true, 10000),
              (JobOptions{{"media", "A4"},
                          {"orientation-requested", "3"},
                          {"copies", "2"},
                          {"Collate", "True"}} +
               plain + JobOptions{{"page-ranges", "1-10000"}}));
}

TEST(PrinterObject, WithoutAPrinterNothingCanBeSetOrPrinted) {
    Printer printer;
    EXPECT_FALSE(printer.isSelected());
    EXPECT_EQ(printer.name(), QString());
    EXPECT_TRUE(printer.papers().isEmpty());
    EXPECT_EQ(printer.metrics().physicalSize, QSize());
    EXPECT_FALSE(printer.setPaperById(9, kPortrait));
    EXPECT_FALSE(printer.setCustomPaperMm(100, 100, kPortrait));
    EXPECT_FALSE(printer.supportsMultipleCopies());
    EXPECT_FALSE(printer.select(QString()));
    EXPECT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Failed);
    EXPECT_FALSE(lastError(printer).isEmpty());
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_FALSE(printer.endJob());
}

// ---- Without CUPS: the PDF printer -----------------------------------------------------------

class NoCups : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    NoCupsEnvironment noCups;
    QTemporaryDir folder;
};

TEST_F(NoCups, ThePdfPrinterIsTheOnlyPrinterAndTheDefault) {
    const QList<PrinterEntry> printers = installedPrinters();
    ASSERT_EQ(printers.size(), 1);
    EXPECT_EQ(printers[0].name, pdfPrinterName());
    EXPECT_TRUE(printers[0].isPdf);
    EXPECT_EQ(defaultPrinterName(), pdfPrinterName());

    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName().toUpper()));
    EXPECT_EQ(printer.name(), pdfPrinterName());
    EXPECT_TRUE(printer.isPdf());
    EXPECT_TRUE(printer.supportsCustomPaper());
    EXPECT_FALSE(printer.supportsMultipleCopies());
    EXPECT_FALSE(printer.supportsCollation());
    EXPECT_EQ(paperIdForName(printer.papers(), QStringLiteral("a4")), 9);
    EXPECT_EQ(printer.orientation(), kPortrait);
    // A file has no unprintable margins.
    ASSERT_TRUE(printer.setPaperById(9, kPortrait));
    const PageMetrics m = printer.metrics();
    EXPECT_EQ(m.physicalSize, QSize(4958, 7017));
    EXPECT_EQ(m.physicalOffset, QPoint(0, 0));
    EXPECT_EQ(m.printableRect, QRect(QPoint(0, 0), m.physicalSize));
}

TEST_F(NoCups, TheVariableHidesThePdfPrinter) {
    {
        ScopedEnv hide("ZBL_NO_PDF_PRINTER", "1");
        EXPECT_FALSE(pdfPrinterShown());
        EXPECT_TRUE(installedPrinters().isEmpty());
        EXPECT_EQ(defaultPrinterName(), QString());
        Printer printer;
        EXPECT_FALSE(printer.select(pdfPrinterName()));
        EXPECT_FALSE(printer.isSelected());
    }
    ScopedEnv keep("ZBL_NO_PDF_PRINTER", "0");
    EXPECT_TRUE(pdfPrinterShown());
    EXPECT_EQ(defaultPrinterName(), pdfPrinterName());
}

TEST_F(NoCups, PdfJobsHaveThePapersSize) {
    const struct {
        const char* what;
        std::function<bool(Printer&)> set;
        QSizeF pagePt;
    } cases[] = {
        {"A4", [](Printer& p) { return p.setPaperById(9, kPortrait); }, QSizeF(595, 842)},
        {"Letter landscape", [](Printer& p) { return p.setPaperById(1, kLandscape); },
         QSizeF(792, 612)},
        {"100 x 150 mm", [](Printer& p) { return p.setCustomPaperMm(100, 150, kPortrait); },
         QSizeF(283.465, 425.197)},
        {"150 x 100 mm landscape",
         [](Printer& p) { return p.setCustomPaperMm(150, 100, kLandscape); },
         QSizeF(425.197, 283.465)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        ASSERT_TRUE(c.set(printer));
        const QString path = folder.filePath(QStringLiteral("job%1.pdf").arg(++n));
        printer.setPdfOutputPath(path);
        ASSERT_EQ(printer.beginJob(QStringLiteral("test")), JobStart::Started)
            << lastError(printer).toStdString();
        ASSERT_NE(printer.painter(), nullptr);
        const PageMetrics m = printer.metrics();
        // The painter reaches the whole page: a frame around it shows on the page's edges.
        printer.painter()->fillRect(QRect(QPoint(0, 0), m.physicalSize), Qt::black);
        ASSERT_TRUE(printer.newPage());
        printer.painter()->fillRect(QRect(0, 0, m.dpiX, m.dpiY), Qt::black);
        ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(printer.lastPdfPath(), path);
        EXPECT_EQ(printer.lastJobId(), 0);

        EXPECT_EQ(pdfPageCount(path), 2);
        const std::optional<QSizeF> page = pdfPageSize(path, 2);
        ASSERT_TRUE(page.has_value());
        // Qt's pages are whole points: the physical page is the file's page, within half a
        // point of the size asked for.
        EXPECT_NEAR(page->width(), c.pagePt.width(), 0.5);
        EXPECT_NEAR(page->height(), c.pagePt.height(), 0.5);
        EXPECT_NEAR(pxToPt(m.physicalSize.width(), m.dpiX), page->width(), 0.12);
        EXPECT_NEAR(pxToPt(m.physicalSize.height(), m.dpiY), page->height(), 0.12);
        const QRectF full = inkBoxPt(renderPage(path, 1, folder.path()));
        EXPECT_NEAR(full.width(), c.pagePt.width(), 1.0);
        EXPECT_NEAR(full.height(), c.pagePt.height(), 1.0);
        const QRectF inch = inkBoxPt(renderPage(path, 2, folder.path()));
        EXPECT_NEAR(inch.left(), 0, 0.5);
        EXPECT_NEAR(inch.top(), 0, 0.5);
        EXPECT_NEAR(inch.width(), 72, 0.6);
    }
}

TEST_F(NoCups, ThePdfPrinterAsksForTheFileNameWhenAJobStarts) {
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    QStringList asked;
    QString answer;
    printer.setFileNamePrompt([&](const QString& suggested) {
        asked.append(suggested);
        return answer;
    });

    // No name: the job does not start.
    EXPECT_EQ(printer.beginJob(QStringLiteral("Run 3/4")), JobStart::Cancelled);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(QFileInfo(asked[0]).fileName(), QStringLiteral("Run 3_4.pdf"));
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_EQ(printer.painter(), nullptr);

    // A name without an extension gets one.
    answer = folder.filePath(QStringLiteral("labels"));
    ASSERT_EQ(printer.beginJob(QStringLiteral("Run")), JobStart::Started);
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(printer.lastPdfPath(), answer + QStringLiteral(".pdf"));
    EXPECT_TRUE(QFileInfo::exists(answer + QStringLiteral(".pdf")));

    // A preset path is used without asking.
    const QString preset = folder.filePath(QStringLiteral("preset.pdf"));
    printer.setPdfOutputPath(preset);
    ASSERT_EQ(printer.beginJob(QStringLiteral("Run")), JobStart::Started);
    ASSERT_TRUE(printer.endJob());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(preset));
}

TEST_F(NoCups, AbortedAndFailedPdfJobsLeaveNoFile) {
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    const QString path = folder.filePath(QStringLiteral("aborted.pdf"));
    printer.setPdfOutputPath(path);
    ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
    printer.painter()->drawLine(0, 0, 100, 100);
    ASSERT_TRUE(printer.newPage());
    printer.abortJob();
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(printer.endJob());
    EXPECT_FALSE(printer.newPage());

    const QString unwritable = folder.filePath(QStringLiteral("no/such/folder/x.pdf"));
    printer.setPdfOutputPath(unwritable);
    EXPECT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Failed);
    EXPECT_TRUE(lastError(printer).contains(QStringLiteral("x.pdf")))
        << lastError(printer).toStdString();
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_EQ(printer.painter(), nullptr);

    // A file that cannot take what is written, as on a full disk: the job fails when it ends,
    // with the system's reason, and leaves nothing.
    const QString full = folder.filePath(QStringLiteral("full.pdf"));
    printer.setPdfOutputPath(full);
    ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
    printer.painter()->drawText(100, 100, QStringLiteral("lost"));
    {
        FileSizeLimit limit(500);
        EXPECT_FALSE(printer.endJob());
    }
    EXPECT_EQ(printer.lastErrorNumber(), EFBIG);
    EXPECT_TRUE(lastError(printer).contains(QStringLiteral("full.pdf")))
        << lastError(printer).toStdString();
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_EQ(folderEntries(folder.path()), QStringList{});

    // The printer takes the next job as if nothing had happened.
    printer.setPdfOutputPath(path);
    ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
    EXPECT_TRUE(printer.endJob());
    EXPECT_TRUE(QFileInfo::exists(path));
}

// A pipe or a device named as the PDF file is no file to put a new one in the place of, and what
// went into it would be kept nowhere, or written over a disk: the job is refused before it
// starts, in the interface's words, and nothing opens what is there, so nothing waits for a
// reader of a pipe. Pipes of the test's own, and a device node made here (as root) with a number
// no driver answers for.
TEST_F(NoCups, APipeOrADeviceNamedAsTheFileIsRefusedBeforeTheJobStarts) {
    const QString pipe = folder.filePath(QStringLiteral("pipe.pdf"));
    const QByteArray pipeName = QFile::encodeName(pipe);
    ASSERT_EQ(::mkfifo(pipeName.constData(), 0600), 0);
    const QString link = folder.filePath(QStringLiteral("disk.pdf"));
    ASSERT_TRUE(QFile::link(pipe, link));
    // Major 60 is kept for local use, never given to a driver.
    const QString device = folder.filePath(QStringLiteral("device.pdf"));
    const int deviceError =
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(60, 0)) == 0 ? 0
                                                                                            : errno;
    const QStringList entries = folderEntries(folder.path());
    const struct {
        const char* what;
        QString named;
        bool reader; // a reader waits on the pipe
        mode_t type;
    } cases[] = {
        {"a pipe nobody reads", pipe, false, S_IFIFO},
        {"a pipe with a reader", pipe, true, S_IFIFO},
        {"a link to a pipe", link, false, S_IFIFO},
        {"a device", device, false, S_IFCHR},
    };
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    std::string skipped; // the rows that cannot run here, and why
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type == S_IFCHR && deviceError != 0) {
            skipped += std::string("\n") + c.what + ": no device node can be made here (" +
                       std::strerror(deviceError) + ")";
            continue;
        }
        int reader = -1;
        if (c.reader) {
            reader = ::open(pipeName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        const auto closeReader = qScopeGuard([reader] {
            if (reader >= 0) ::close(reader);
        });
        printer.setPdfOutputPath(c.named);
        const WriteWatch watch(c.named);
        PipeReaderLater later(pipe, kWaitMs);
        EXPECT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Failed);
        EXPECT_FALSE(later.letGo()) << "the job waited for a reader of the pipe";
        if (printer.isPrinting()) printer.abortJob();
        EXPECT_EQ(printer.lastFailure().kind, PrinterFailure::Kind::FileNotWritten);
        EXPECT_EQ(printer.lastErrorNumber(), kNotARegularFile);
        EXPECT_TRUE(lastError(printer).contains(c.named)) << lastError(printer).toStdString();
        EXPECT_TRUE(lastError(printer).contains(langText(165))) << lastError(printer).toStdString();
        EXPECT_EQ(printer.painter(), nullptr);
        // Nothing was written into it, and it is still what it was, with nothing beside it.
        ASSERT_TRUE(watch.watching());
        EXPECT_FALSE(watch.written());
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe got something";
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(c.named).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(folderEntries(folder.path()), entries);
    }
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

// A page-sized picture reaches the job's file as one write larger than the room the engine's
// small writes are gathered in: it goes to the file as it is, after what was gathered, and the
// room keeps its size. The picture comes out of the file as it was drawn, in a file that reads
// without a complaint.
TEST_F(NoCups, APictureLargerThanTheJobsRoomGoesToTheFileAsItIs) {
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    const QString path = folder.filePath(QStringLiteral("picture.pdf"));
    printer.setPdfOutputPath(path);
    ASSERT_EQ(printer.beginJob(QStringLiteral("picture")), JobStart::Started);
    const qsizetype room = printer.outputRoom();
    ASSERT_GT(room, 0);
    // Noise, which no compression makes smaller: 5 MB, like a 300-dpi background.
    const QImage noise = noisePicture(QSize(1400, 1200), 5).convertToFormat(QImage::Format_RGB888);
    ASSERT_GT(noise.sizeInBytes(), 4 * room);
    QPainter& painter = *printer.painter();
    painter.drawText(100, 100, QStringLiteral("before"));
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(QPoint(0, 200), noise);
    painter.drawText(100, 150, QStringLiteral("after"));
    ASSERT_TRUE(printer.newPage());
    EXPECT_EQ(printer.outputRoom(), room);
    printer.painter()->drawText(100, 100, QStringLiteral("second"));
    ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();

    EXPECT_EQ(pdfPageCount(path), 2);
    const QString prefix = folder.filePath(QStringLiteral("extracted"));
    const ToolResult extracted =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path, prefix});
    ASSERT_TRUE(extracted.ok) << extracted.err.toStdString();
    EXPECT_TRUE(extracted.err.isEmpty()) << extracted.err.toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("extracted-*")}),
              QStringList{QStringLiteral("extracted-000.png")});
    const QImage back(prefix + QStringLiteral("-000.png"));
    ASSERT_EQ(back.size(), noise.size());
    EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB888) == noise);
}

mode_t fileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A job over a PDF file that is there makes its new file beside it and puts it in place only once
// it is complete: a job that is dropped, or whose writes the system refuses, leaves the old file
// as it was, and nothing beside it. A file named through a link is the file the link names.
TEST_F(NoCups, AJobReplacesAnOldPdfFileOnlyOnceItIsComplete) {
    const mode_t oldUmask = ::umask(027);
    const auto restoreUmask = qScopeGuard([oldUmask] { ::umask(oldUmask); });
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    // More than a small file size limit lets through, in one picture.
    const QImage noise = noisePicture(QSize(200, 200), 7);

    enum class Run { Complete, Dropped, WritesRefused };
    const struct {
        const char* what;
        bool oldFile;
        bool throughLink;
        Run run;
    } cases[] = {
        {"a new file", false, false, Run::Complete},
        {"a file that is there", true, false, Run::Complete},
        {"a file named through a link", true, true, Run::Complete},
        {"a new file, dropped", false, false, Run::Dropped},
        {"a file that is there, dropped", true, false, Run::Dropped},
        {"a file that is there, writes refused", true, false, Run::WritesRefused},
        {"a file named through a link, writes refused", true, true, Run::WritesRefused},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString docs = folder.filePath(QStringLiteral("docs%1").arg(++n));
        const QString links = folder.filePath(QStringLiteral("links%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(docs));
        ASSERT_TRUE(QDir().mkpath(links));
        const QString file = QDir(docs).filePath(QStringLiteral("labels.pdf"));
        if (c.oldFile) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
        }
        QString named = file;
        if (c.throughLink) {
            named = QDir(links).filePath(QStringLiteral("labels.pdf"));
            ASSERT_TRUE(QFile::link(QStringLiteral("../docs%1/labels.pdf").arg(n), named));
        }

        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(named);
        ASSERT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Started)
            << lastError(printer).toStdString();
        printer.painter()->drawText(100, 100, QStringLiteral("new"));
        switch (c.run) {
        case Run::Complete:
            ASSERT_TRUE(printer.newPage());
            ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
            EXPECT_EQ(pdfPageCount(file), 2);
            // A new file as any new file is made; the old file's permissions stay.
            EXPECT_EQ(fileMode(file), c.oldFile ? 0604 : 0640);
            break;
        case Run::Dropped:
            ASSERT_TRUE(printer.newPage());
            printer.abortJob();
            EXPECT_EQ(QFileInfo::exists(file), c.oldFile);
            break;
        case Run::WritesRefused: {
            FileSizeLimit limit(20000);
            printer.painter()->drawImage(QPoint(0, 200), noise);
            EXPECT_FALSE(printer.newPage());
            EXPECT_EQ(printer.lastErrorNumber(), EFBIG) << lastError(printer).toStdString();
            EXPECT_FALSE(printer.endJob());
            EXPECT_EQ(printer.lastErrorNumber(), EFBIG) << lastError(printer).toStdString();
            EXPECT_TRUE(lastError(printer).contains(QDir::toNativeSeparators(named)))
                << lastError(printer).toStdString();
            break;
        }
        }
        EXPECT_FALSE(printer.isPrinting());
        if (c.oldFile && c.run != Run::Complete) {
            EXPECT_EQ(fileBytes(file), old);
            EXPECT_EQ(fileMode(file), 0604);
        }
        EXPECT_EQ(folderEntries(docs), c.oldFile || c.run == Run::Complete
                                           ? QStringList{QStringLiteral("labels.pdf")}
                                           : QStringList{});
        if (c.throughLink) {
            EXPECT_TRUE(QFileInfo(named).isSymLink());
            EXPECT_EQ(folderEntries(links), QStringList{QStringLiteral("labels.pdf")});
        }
    }

    // A file that cannot be made or may not be written: the job does not start, and says why.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const struct {
        const char* what;
        mode_t folderBits;
        std::optional<mode_t> fileBits; // nullopt: no file there
        // What the failure names besides the file: the folder, where no new file can be made.
        bool folderNamed;
    } refusals[] = {
        {"a new file in a folder that takes none", 0555, std::nullopt, true},
        {"a file that may not be written, in a folder anyone may write", 0777, 0444, false},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        const QString locked = folder.filePath(QStringLiteral("locked%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(locked));
        const QString file = QDir(locked).filePath(QStringLiteral("labels.pdf"));
        if (c.fileBits) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.fileBits), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), c.folderBits), 0);
        const auto unlock =
            qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0755); });
        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(file);
        std::optional<WriteWatch> watch;
        if (c.fileBits) watch.emplace(file);
        {
            AsAnotherUser other;
            EXPECT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Failed);
        }
        EXPECT_EQ(printer.lastErrorNumber(), EACCES) << lastError(printer).toStdString();
        EXPECT_TRUE(lastError(printer).contains(QDir::toNativeSeparators(file)))
            << lastError(printer).toStdString();
        EXPECT_EQ(printer.lastFailure().kind, c.folderNamed ? PrinterFailure::Kind::NoNewFile
                                                            : PrinterFailure::Kind::FileNotWritten);
        EXPECT_EQ(printer.lastFailure().folder, c.folderNamed ? locked : QString());
        EXPECT_FALSE(printer.isPrinting());
        if (watch) {
            EXPECT_EQ(fileBytes(file), old);
            // The file itself was never opened for writing.
            ASSERT_TRUE(watch->watching());
            EXPECT_FALSE(watch->written());
        }
        EXPECT_EQ(folderEntries(locked),
                  c.fileBits ? QStringList{QStringLiteral("labels.pdf")} : QStringList{});
    }
}

// A PDF file the system will not let be written over is refused before the job's first page: one
// marked append-only or immutable. One that may be written but not replaced gets the pages written
// into it: somebody else's, which stays theirs, and one mounted over another, which stays there.
TEST_F(NoCups, APdfFileThatCannotBeReplacedIsWrittenIntoOrRefusedAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mark, mount and own files";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    const QString source = folder.filePath(QStringLiteral("mounted.pdf"));
    const QByteArray fileName = QFile::encodeName(file);
    const auto chattr = [&file](const char* flags) {
        return QProcess::execute(QStringLiteral("chattr"), {QString::fromUtf8(flags), file}) == 0;
    };
    const auto undo = [&] {
        ::umount2(fileName.constData(), MNT_DETACH);
        chattr("-ai");
    };
    const auto undoAtEnd = qScopeGuard(undo);
    enum class Kind { AppendOnly, Immutable, SomebodyElses, MountedOver };
    const struct {
        const char* what;
        Kind kind;
        int error; // 0: the job is written into the file
        int reason;
    } cases[] = {
        {"an append-only file", Kind::AppendOnly, kAppendOnlyFile, 243},
        {"an immutable file", Kind::Immutable, kImmutableFile, 242},
        {"somebody else's file", Kind::SomebodyElses, 0, 0},
        {"a file mounted over another", Kind::MountedOver, 0, 0},
    };
    QStringList skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        undo();
        QFile::remove(file);
        QFile::remove(source);
        for (const QString& made : {file, source}) {
            QFile f(made);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(made).constData(), 65533, 65533), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0666), 0);
        }
        bool ready = true;
        if (c.kind == Kind::AppendOnly) ready = chattr("+a");
        if (c.kind == Kind::Immutable) ready = chattr("+i");
        if (c.kind == Kind::MountedOver)
            ready = ::mount(QFile::encodeName(source).constData(), fileName.constData(), nullptr,
                            MS_BIND, nullptr) == 0;
        if (!ready) {
            skipped << QString::fromUtf8(c.what);
            continue;
        }
        struct stat before {};
        ASSERT_EQ(::stat(fileName.constData(), &before), 0);
        const QStringList entries = folderEntries(folder.path());

        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(file);
        std::optional<AsAnotherUser> other;
        if (c.kind == Kind::SomebodyElses) other.emplace(65534, 65534);
        if (c.error) {
            const WriteWatch watch(file);
            EXPECT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Failed);
            EXPECT_EQ(printer.painter(), nullptr);
            EXPECT_FALSE(printer.isPrinting());
            EXPECT_EQ(printer.lastErrorNumber(), c.error);
            EXPECT_TRUE(lastError(printer).contains(langText(c.reason)))
                << lastError(printer).toStdString();
            EXPECT_EQ(fileBytes(file), old);
            ASSERT_TRUE(watch.watching());
            EXPECT_FALSE(watch.written());
        } else {
            ASSERT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Started)
                << lastError(printer).toStdString();
            printer.painter()->drawText(100, 100, QStringLiteral("new"));
            ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
            other.reset();
            EXPECT_EQ(pdfPageCount(file), 1);
            struct stat after {};
            ASSERT_EQ(::stat(fileName.constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, 65533u);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        other.reset();
        EXPECT_EQ(folderEntries(folder.path()), entries);
        if (c.kind == Kind::MountedOver) {
            // Still mounted there: what the name shows is the mounted file's.
            EXPECT_EQ(fileBytes(source), fileBytes(file));
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << "cannot be made here: " << skipped.join(QStringLiteral(", ")).toStdString();
}

// A job whose complete file cannot take the old one's place (a folder put there meanwhile), or
// does not reach the disk, fails at its end with the reason; the old file stays, and nothing is
// left beside it.
TEST_F(NoCups, AJobWhoseFileCannotTakeThePlaceOfTheOldOneFails) {
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    enum class Fault { FolderInItsPlace, SyncFails };
    const struct {
        const char* what;
        Fault fault;
        PrinterFailure::Kind kind;
        int errorNumber;
    } cases[] = {
        {"a folder in its place", Fault::FolderInItsPlace, PrinterFailure::Kind::FileNotReplaced,
         EISDIR},
        {"a sync that fails", Fault::SyncFails, PrinterFailure::Kind::FileNotWritten, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(file).removeRecursively();
        QFile::remove(file);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(file);
        ASSERT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Started);
        printer.painter()->drawText(100, 100, QStringLiteral("new"));
        if (c.fault == Fault::FolderInItsPlace) {
            ASSERT_TRUE(QFile::remove(file));
            ASSERT_TRUE(QDir().mkpath(file));
            QFile inside(file + QStringLiteral("/inside"));
            ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        } else {
            ReplacementHooks hooks;
            hooks.sync = [] { return EIO; };
            setReplacementHooks(hooks);
        }
        EXPECT_FALSE(printer.endJob());
        setReplacementHooks({});
        EXPECT_EQ(printer.lastFailure().kind, c.kind) << lastError(printer).toStdString();
        EXPECT_EQ(printer.lastErrorNumber(), c.errorNumber);
        EXPECT_TRUE(lastError(printer).contains(file)) << lastError(printer).toStdString();
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("labels.pdf")});
        if (c.fault == Fault::SyncFails) {
            EXPECT_EQ(fileBytes(file), old);
        }
    }
}

// A job whose new file cannot be given the old one's owner, group and permissions (given away as
// it is made, so that who prints may not set them) does not start, and says that this failed;
// the old file stays, and nothing is left beside it. Only root can give a file away.
TEST_F(NoCups, AJobWhoseNewFileCannotHaveTheOldOnesPermissionsFails) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give the new file away";
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // The printing user's own, so that the new file is to take its place.
    const QByteArray name = QFile::encodeName(file);
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(name.constData(), 0666), 0);
    const QByteArray attribute("https://shop.example/job/7");
    if (::setxattr(name.constData(), "user.origin", attribute.constData(), size_t(attribute.size()),
                   0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    printer.setPdfOutputPath(file);
    // Made read-only as it is made, the new file may not take the old one's attributes.
    ReplacementHooks hooks;
    hooks.created = [](int fd) { EXPECT_EQ(::fchmod(fd, 0400), 0); };
    setReplacementHooks(hooks);
    {
        const AsAnotherUser other(65534, 65534);
        EXPECT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Failed);
    }
    setReplacementHooks({});
    EXPECT_EQ(printer.lastFailure().kind, PrinterFailure::Kind::NoPermissions)
        << lastError(printer).toStdString();
    EXPECT_EQ(printer.lastErrorNumber(), EACCES);
    EXPECT_EQ(lastError(printer),
              QStringLiteral("The file \"%1\" could not be written.\n\nThe new file could not be "
                             "given the old one's owner, group, permissions or access list.\n\n"
                             "Permission denied")
                  .arg(file));
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_EQ(fileBytes(file), old);
    EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("labels.pdf")});
}

// Somebody else's PDF file gets the job written into it, after the whole job is written into a
// copy: beside it, or in the temporary folder where its folder takes no new file of the one who
// prints. A temporary folder without room for the copy is named as such, the file left as it was;
// a write into the file that fails half way names the copy, which holds the whole job and stays.
TEST_F(NoCups, AJobWrittenIntoSomebodyElsesFileSaysWhereItFailed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to print as a colleague and mount a folder";
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    const QString shop = folder.filePath(QStringLiteral("shop"));
    const QString file = shop + QStringLiteral("/labels.pdf");
    // The temporary folder: a full one, or one of the test's that anybody may write.
    const QString full = folder.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    const QByteArray fullName = QFile::encodeName(full);
    if (::mount("tmpfs", fullName.constData(), "tmpfs", 0, "size=64k,mode=01777") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(fullName.constData(), MNT_DETACH); });
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);

    using Into = ReplacementHooks::Into;
    enum class Fault { CopysFolderFull, BeforeTheFirstByte, AtTheSync, RemovedAtTheSync };
    const struct {
        const char* what;
        Fault fault;
        mode_t shopMode; // 0555: a folder that takes no new file of the one who prints
        PrinterFailure::Kind kind;
        int errorNumber;
        const char* said; // %1 the file, %2 the temporary folder or the copy left
    } cases[] = {
        {"a full temporary folder", Fault::CopysFolderFull, 0555,
         PrinterFailure::Kind::CopyNotWritten, ENOSPC,
         "The file \"%1\" could not be written.\n\nThe copy of the new contents could not be "
         "written to the temporary folder \"%2\".\n\nNo space left on device"},
        {"a write into the file that fails before its first byte, the copy beside it",
         Fault::BeforeTheFirstByte, 0777, PrinterFailure::Kind::FilePartlyWritten, EIO,
         "The file \"%1\" could not be written.\n\nThe file was only partly written. Its whole "
         "new contents are in \"%2\": copy that file over it.\n\nInput/output error"},
        {"a sync of the file that fails, the copy in the temporary folder", Fault::AtTheSync, 0555,
         PrinterFailure::Kind::FilePartlyWritten, EIO,
         "The file \"%1\" could not be written.\n\nThe file was only partly written. Its whole "
         "new contents are in \"%2\": copy that file over it.\n\nInput/output error"},
        {"the file removed while it is written into, the copy beside it", Fault::RemovedAtTheSync,
         0777, PrinterFailure::Kind::FileNotWritten, kNoNameLeft,
         "The file \"%1\" could not be written.\n\nIts whole new contents are in \"%2\".\n\n"
         "The file no longer has a name in its folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(shop).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shop));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65533, 65533), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shop).constData(), c.shopMode), 0);
        const auto reopen =
            qScopeGuard([&shop] { ::chmod(QFile::encodeName(shop).constData(), 0755); });
        const QString filler = full + QStringLiteral("/filler");
        if (c.fault == Fault::CopysFolderFull) {
            ASSERT_TRUE(fillDisk(filler));
        }
        const auto emptyFull = qScopeGuard([&filler] { QFile::remove(filler); });
        const ScopedEnv tmpdir(
            "TMPDIR", QFile::encodeName(c.fault == Fault::CopysFolderFull ? full : temporary));
        ReplacementHooks hooks;
        if (c.fault == Fault::BeforeTheFirstByte) hooks.overwrite = [] { return EIO; };
        if (c.fault == Fault::AtTheSync)
            hooks.into = [](Into step, qint64) { return step == Into::Sync ? EIO : 0; };
        if (c.fault == Fault::RemovedAtTheSync) {
            hooks.into = [&file](Into step, qint64) {
                if (step != Into::Sync) return 0;
                const uid_t printing = uid_t(::setfsuid(0));
                EXPECT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
                ::setfsuid(printing);
                return 0;
            };
        }
        setReplacementHooks(hooks);
        const auto unhook = qScopeGuard([] { setReplacementHooks({}); });

        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(file);
        {
            const AsAnotherUser other(65534, 65534);
            ASSERT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Started)
                << lastError(printer).toStdString();
            printer.painter()->drawText(100, 100, QStringLiteral("new"));
            EXPECT_FALSE(printer.endJob());
        }
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(printer.lastFailure().kind, c.kind) << lastError(printer).toStdString();
        EXPECT_EQ(printer.lastErrorNumber(), c.errorNumber);
        struct stat after {};
        if (c.fault != Fault::RemovedAtTheSync) {
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
            EXPECT_EQ(after.st_uid, 65533u);
        }
        if (c.fault == Fault::CopysFolderFull) {
            EXPECT_EQ(lastError(printer), QString::fromUtf8(c.said).arg(file, full));
            EXPECT_EQ(fileBytes(file), old);
            EXPECT_EQ(folderEntries(full), QStringList{QStringLiteral("filler")});
            EXPECT_EQ(folderEntries(shop), QStringList{QStringLiteral("labels.pdf")});
            continue;
        }
        // The copy, where it was made, is the whole job: a PDF file to its end.
        const QString copyFolder = c.shopMode == 0555 ? temporary : shop;
        QString copy;
        for (const QString& entry : folderEntries(copyFolder))
            if (entry.startsWith(QStringLiteral(".labels.pdf.")))
                copy = copyFolder + QLatin1Char('/') + entry;
        ASSERT_FALSE(copy.isEmpty()) << folderEntries(copyFolder).join(u' ').toStdString();
        const auto removeCopy = qScopeGuard([&copy] { QFile::remove(copy); });
        EXPECT_EQ(lastError(printer), QString::fromUtf8(c.said).arg(file, copy));
        EXPECT_EQ(printer.lastFailure().copy, copy);
        const QByteArray job = fileBytes(copy);
        EXPECT_TRUE(job.startsWith("%PDF-")) << job.left(16).toStdString();
        EXPECT_TRUE(job.trimmed().endsWith("%%EOF")) << job.right(16).toStdString();
        EXPECT_EQ(pdfPageCount(copy), 1);
        // Written into before it failed, or not at all.
        if (c.fault != Fault::RemovedAtTheSync) {
            EXPECT_EQ(fileBytes(file), c.fault == Fault::AtTheSync ? job : old);
        }
        QStringList beside;
        if (c.fault != Fault::RemovedAtTheSync) beside << QStringLiteral("labels.pdf");
        if (c.shopMode != 0555) beside.prepend(QFileInfo(copy).fileName());
        EXPECT_EQ(folderEntries(shop), beside);
    }
}

// A PDF file named through links is written where the system opens that name, also where a
// folder on the way is itself a link and ".." follows it.
TEST_F(NoCups, AJobNamedThroughLinksWritesTheFileTheSystemOpens) {
    for (const char* made : {"real/dir", "real/other", "s1/other"})
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QString::fromUtf8(made))));
    ASSERT_TRUE(
        QFile::link(QStringLiteral("../real/dir"), folder.filePath(QStringLiteral("s1/linkdir"))));
    Printer printer;
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    printer.setPdfOutputPath(folder.filePath(QStringLiteral("s1/linkdir/../other/labels.pdf")));
    ASSERT_EQ(printer.beginJob(QStringLiteral("new")), JobStart::Started)
        << lastError(printer).toStdString();
    ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
    EXPECT_EQ(pdfPageCount(folder.filePath(QStringLiteral("real/other/labels.pdf"))), 1);
    EXPECT_TRUE(folderEntries(folder.filePath(QStringLiteral("s1/other"))).isEmpty());
}

// Memory running out in the PDF engine as a page goes out, and again when the job is dropped:
// the job is dropped all the same, once and without a throw, with no file left, and the printer
// takes the next job. A printer that goes with such a job open does not throw either.
TEST_F(NoCups, AJobWhoseEngineRunsOutOfMemoryIsDroppedWithoutAThrow) {
    const QString file = folder.filePath(QStringLiteral("labels.pdf"));
    const QByteArray old("%PDF-1.4\n% the user's earlier file\n%%EOF\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const auto outOfMemory = [] { throw std::bad_alloc(); };
    {
        Printer printer;
        ASSERT_TRUE(printer.select(pdfPrinterName()));
        printer.setPdfOutputPath(file);
        ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
        printer.painter()->drawText(100, 100, QStringLiteral("new"));
        printer.setPageOutputHook(outOfMemory);
        EXPECT_THROW(printer.newPage(), std::bad_alloc);
        EXPECT_NO_THROW(printer.abortJob());
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(fileBytes(file), old);
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("labels.pdf")});

        // Ending the job: it is gone after the throw.
        printer.setPageOutputHook({});
        ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
        printer.setPageOutputHook(outOfMemory);
        EXPECT_THROW(printer.endJob(), std::bad_alloc);
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(fileBytes(file), old);
        EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("labels.pdf")});

        printer.setPageOutputHook({});
        ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
        ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
        EXPECT_EQ(pdfPageCount(file), 1);

        // Gone with its job open.
        printer.setPdfOutputPath(folder.filePath(QStringLiteral("left.pdf")));
        ASSERT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Started);
        printer.setPageOutputHook(outOfMemory);
    }
    EXPECT_EQ(folderEntries(folder.path()), QStringList{QStringLiteral("labels.pdf")});
}

// ---- A private CUPS queue ---------------------------------------------------------------------

// The queue's PPD as CUPS keeps it: the paper sizes and imageable areas in points.
struct Ppd {
    QMap<QString, QSizeF> dimensions;
    QMap<QString, QRectF> imageable; // lower-left x, y and upper-right x, y as a rectangle
    QString landscape;               // Plus90 or Minus90
    QStringList resolutions;
    bool customSizes = false;                 // a *CustomPageSize entry
    std::optional<QMarginsF> hardwareMargins; // *HWMargins, upright: left, top, right, bottom
    QSizeF maxMedia;                          // *MaxMediaWidth and *MaxMediaHeight
};

std::optional<Ppd> readPpd(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    Ppd ppd;
    ppd.landscape = QStringLiteral("Plus90");
    static const QRegularExpression dim(
        QStringLiteral("^\\*PaperDimension ([^/:]+)[^:]*: \"([\\d.]+) ([\\d.]+)\""));
    static const QRegularExpression area(QStringLiteral(
        "^\\*ImageableArea ([^/:]+)[^:]*: \"([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)\""));
    static const QRegularExpression land(QStringLiteral("^\\*LandscapeOrientation: (\\w+)"));
    static const QRegularExpression res(QStringLiteral("^\\*Resolution (\\d+)dpi"));
    // The order is the PPD's: left, bottom, right, top.
    static const QRegularExpression hw(
        QStringLiteral("^\\*HWMargins: ([\\d.]+) ([\\d.]+) ([\\d.]+) ([\\d.]+)"));
    static const QRegularExpression maxMedia(
        QStringLiteral("^\\*MaxMedia(Width|Height): \"([\\d.]+)\""));
    for (const QString& line : QString::fromLatin1(file.readAll()).split(u'\n')) {
        if (auto m = dim.match(line); m.hasMatch())
            ppd.dimensions[m.captured(1)] =
                QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
        else if (auto a = area.match(line); a.hasMatch())
            ppd.imageable[a.captured(1)] =
                QRectF(QPointF(a.captured(2).toDouble(), a.captured(3).toDouble()),
                       QPointF(a.captured(4).toDouble(), a.captured(5).toDouble()));
        else if (auto l = land.match(line); l.hasMatch())
            ppd.landscape = l.captured(1);
        else if (auto r = res.match(line); r.hasMatch())
            ppd.resolutions.append(r.captured(1));
        else if (line.startsWith(QStringLiteral("*CustomPageSize True:")))
            ppd.customSizes = true;
        else if (auto h = hw.match(line); h.hasMatch())
            ppd.hardwareMargins = QMarginsF(h.captured(1).toDouble(), h.captured(4).toDouble(),
                                            h.captured(3).toDouble(), h.captured(2).toDouble());
        else if (auto mm = maxMedia.match(line); mm.hasMatch()) {
            if (mm.captured(1) == QStringLiteral("Width"))
                ppd.maxMedia.setWidth(mm.captured(2).toDouble());
            else
                ppd.maxMedia.setHeight(mm.captured(2).toDouble());
        }
    }
    return ppd;
}

// The choices of the PageSize option as lpoptions lists them; the default is marked with '*'.
QStringList lpoptionsPageSizes(const QString& queue) {
    const ToolResult r =
        runTool(QStringLiteral("lpoptions"), {QStringLiteral("-p"), queue, QStringLiteral("-l")});
    for (const QString& line : r.text().split(u'\n')) {
        if (line.startsWith(QStringLiteral("PageSize/")))
            return line.section(u':', 1).split(u' ', Qt::SkipEmptyParts);
    }
    return {};
}

// The state of a CUPS job, 0 when the scheduler does not know it.
int jobState(const QString& queue, int id) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == id) state = jobs[i].state;
    }
    cupsFreeJobs(count, jobs);
    return state;
}

bool queueHasJobTitled(const QString& queue, const QString& title) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].title && title == QString::fromUtf8(jobs[i].title)) found = true;
    }
    cupsFreeJobs(count, jobs);
    return found;
}

class PrivateCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
            GTEST_SKIP() << "CUPS_SERVER is not set. scripts/test starts a private CUPS for these "
                            "tests; by hand, run scripts/private-cups start DIR and export the "
                            "variables it prints.";
        }
        reconnectCups();
        queue = qEnvironmentVariable("ZBL_CUPS_QUEUE", QStringLiteral("zbl-test"));
        ASSERT_GE(findPrinter(installedPrinters(), queue), 0)
            << "the queue " << queue.toStdString() << " is not on the CUPS server "
            << qgetenv("CUPS_SERVER").toStdString();
        ASSERT_TRUE(folder.isValid());
    }

    // The PPD file that the scheduler keeps for the queue.
    std::optional<Ppd> queuePpd() const {
        const QString root = qEnvironmentVariable("CUPS_SERVERROOT");
        if (root.isEmpty()) return std::nullopt;
        return readPpd(QDir(root).filePath(QStringLiteral("ppd/%1.ppd").arg(queue)));
    }

    // Waits until the scheduler has finished the job; its final state.
    int waitForJob(int id) const {
        const QDeadlineTimer deadline(kWaitMs);
        int state = jobState(queue, id);
        while (state < IPP_JSTATE_CANCELED && !deadline.hasExpired()) {
            QThread::msleep(100);
            state = jobState(queue, id);
        }
        return state;
    }

    ScopedEnv shown{"ZBL_NO_PDF_PRINTER", std::nullopt};
    ScopedEnv printerVar{"PRINTER", std::nullopt};
    ScopedEnv lpdest{"LPDEST", std::nullopt};
    QString queue;
    QTemporaryDir folder;
};

TEST_F(PrivateCups, TheQueueIsListedWithItsDescriptionAndIsTheDefault) {
    const ToolResult details =
        runTool(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-p"), queue});
    ASSERT_TRUE(details.ok);
    static const QRegularExpression descRe(QStringLiteral("Description: ([^\\n]*)"));
    const QString description = descRe.match(details.text()).captured(1).trimmed();
    ASSERT_FALSE(description.isEmpty());
    const ToolResult dflt = runTool(QStringLiteral("lpstat"), {QStringLiteral("-d")});
    ASSERT_TRUE(dflt.ok);
    const QString systemDefault = dflt.text().section(u':', 1).trimmed();

    const QList<PrinterEntry> printers = installedPrinters();
    // Every queue of the scheduler in its order, then the PDF printer.
    const ToolResult queues = runTool(QStringLiteral("lpstat"), {QStringLiteral("-e")});
    ASSERT_TRUE(queues.ok);
    QStringList listed;
    for (const PrinterEntry& p : printers)
        listed.append(p.name);
    EXPECT_EQ(listed, queues.text().split(u'\n', Qt::SkipEmptyParts) << pdfPrinterName());
    EXPECT_TRUE(listed.contains(qEnvironmentVariable("ZBL_CUPS_CUSTOM_QUEUE")));
    const int index = findPrinter(printers, queue);
    ASSERT_GE(index, 0);
    EXPECT_EQ(printers[index].description, description);
    EXPECT_FALSE(printers[index].isPdf);
    EXPECT_EQ(printers.last().name, pdfPrinterName());
    EXPECT_EQ(defaultPrinterName(), systemDefault);
    EXPECT_EQ(systemDefault, queue); // the queue scripts/private-cups makes is the default

    Printer printer;
    for (const QString& name : {queue.toUpper(), description.toLower()}) {
        ASSERT_TRUE(printer.select(name)) << name.toStdString();
        EXPECT_EQ(printer.name(), queue);
        EXPECT_FALSE(printer.isPdf());
    }
    // Unknown names leave the printer as it was.
    EXPECT_FALSE(printer.select(QStringLiteral("no-such-queue")));
    EXPECT_FALSE(printer.select(QString()));
    EXPECT_EQ(printer.name(), queue);
    ASSERT_TRUE(printer.select(pdfPrinterName()));
    EXPECT_TRUE(printer.isPdf());
    ASSERT_TRUE(printer.select(queue));
    EXPECT_FALSE(printer.isPdf());
    EXPECT_TRUE(printer.supportsMultipleCopies());
    EXPECT_TRUE(printer.supportsCollation());
}

TEST_F(PrivateCups, ThePapersAreTheQueuesPageSizes) {
    QStringList choices = lpoptionsPageSizes(queue);
    ASSERT_FALSE(choices.isEmpty())
        << "lpoptions -p " << queue.toStdString() << " -l gave no PageSize";
    QString defaultChoice;
    for (QString& c : choices) {
        if (c.startsWith(u'*')) c = defaultChoice = c.mid(1);
    }

    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    QStringList keys;
    for (const PaperEntry& paper : printer.papers()) {
        keys.append(paper.size.key());
        EXPECT_EQ(paper.id, windowsPaperId(paper.size));
        EXPECT_EQ(paper.name, paper.size.name());
    }
    EXPECT_EQ(keys, choices);
    // A freshly selected printer stands on its default paper, upright.
    EXPECT_EQ(printer.pageSize().key(), defaultChoice);
    EXPECT_EQ(printer.orientation(), kPortrait);
    EXPECT_EQ(paperIdForName(printer.papers(), QStringLiteral("a4")), 9);
    EXPECT_EQ(paperIdForName(printer.papers(), QStringLiteral("letter")), 1);
    EXPECT_EQ(paperIdForName(printer.papers(), QStringLiteral("Custom (100mm x 150mm)")),
              kCustomPaperId);
}

TEST_F(PrivateCups, EveryPapersPrintableAreaIsThePpdsImageableArea) {
    const std::optional<Ppd> ppd = queuePpd();
    ASSERT_TRUE(ppd.has_value()) << "cannot read the queue's PPD under CUPS_SERVERROOT";
    ASSERT_TRUE(ppd->landscape == QStringLiteral("Plus90"));
    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    EXPECT_TRUE(ppd->resolutions.contains(QString::number(printer.resolution())));
    ASSERT_FALSE(printer.papers().isEmpty());
    for (const PaperEntry& paper : printer.papers()) {
        const QString key = paper.size.key();
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(ppd->dimensions.contains(key) && ppd->imageable.contains(key));
        const QSizeF sheet = ppd->dimensions[key];
        const QRectF area = ppd->imageable[key];
        // The PPD's margins, upright: left, top, right, bottom.
        const double l = area.left(), t = sheet.height() - area.bottom(),
                     r = sheet.width() - area.right(), b = area.top();
        for (int orientation : {kPortrait, kLandscape}) {
            ASSERT_TRUE(printer.setPaper(paper.size, orientation));
            EXPECT_EQ(printer.paperName(), paper.name);
            const PageMetrics m = printer.metrics();
            const bool land = orientation == kLandscape;
            // Turned a quarter counter-clockwise, the page's left edge is the paper's bottom.
            const double el = land ? b : l, et = land ? l : t, er = land ? t : r, eb = land ? r : b;
            const QSizeF page = land ? sheet.transposed() : sheet;
            // Qt takes a PPD size that is near one of its standard sizes as that size: this PPD's
            // JIS B5 of 518 x 727 pt becomes 516 x 729 pt.
            EXPECT_NEAR(pxToPt(m.physicalSize.width(), m.dpiX), page.width(), 2.5);
            EXPECT_NEAR(pxToPt(m.physicalSize.height(), m.dpiY), page.height(), 2.5);
            EXPECT_NEAR(pxToPt(m.physicalOffset.x(), m.dpiX), el, 0.2);
            EXPECT_NEAR(pxToPt(m.physicalOffset.y(), m.dpiY), et, 0.2);
            EXPECT_EQ(m.printableRect.topLeft(), m.physicalOffset);
            EXPECT_NEAR(pxToPt(m.physicalSize.width() - m.printableRect.right() - 1, m.dpiX), er,
                        1.2);
            EXPECT_NEAR(pxToPt(m.physicalSize.height() - m.printableRect.bottom() - 1, m.dpiY), eb,
                        1.2);
        }
    }
}

TEST_F(PrivateCups, PapersAreSetByIdOrAsCustomSizes) {
    const struct {
        const char* what;
        std::function<bool(Printer&)> set;
        const char* name;
        int id;
        int orientation;
        QSizeF pageMm; // the page as it lies
    } cases[] = {
        {"A4 by id", [](Printer& p) { return p.setPaperById(9, kPortrait); }, "A4", 9, kPortrait,
         QSizeF(210, 297)},
        {"Letter by id, landscape", [](Printer& p) { return p.setPaperById(1, kLandscape); },
         "Letter", 1, kLandscape, QSizeF(279.4, 215.9)},
        {"215.9 x 279.4 mm is the queue's Letter",
         [](Printer& p) { return p.setCustomPaperMm(215.9, 279.4, kPortrait); }, "Letter", 1,
         kPortrait, QSizeF(215.9, 279.4)},
        {"297 x 210 mm landscape is the queue's A4",
         [](Printer& p) { return p.setCustomPaperMm(297, 210, kLandscape); }, "A4", 9, kLandscape,
         QSizeF(297, 210)},
        {"orientation alone", [](Printer& p) { return p.setOrientation(kPortrait); }, "A4", 9,
         kPortrait, QSizeF(210, 297)},
    };
    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.set(printer));
        EXPECT_EQ(printer.paperName(), QString::fromUtf8(c.name));
        EXPECT_EQ(paperIdForForm(printer), c.id);
        EXPECT_EQ(printer.orientation(), c.orientation);
        const PageMetrics m = printer.metrics();
        EXPECT_NEAR(pxToMm(m.physicalSize.width(), m.dpiX), c.pageMm.width(), 0.2);
        EXPECT_NEAR(pxToMm(m.physicalSize.height(), m.dpiY), c.pageMm.height(), 0.2);
        // The size itself is upright whatever the orientation.
        const QSizeF upright = printer.pageSize().size(QPageSize::Millimeter);
        EXPECT_LE(upright.width(), upright.height());
    }

    // Refused settings change nothing. The queue's PPD has no custom sizes: CUPS would print a
    // paper it does not list on its default one, shrunk or moved.
    ASSERT_FALSE(printer.supportsCustomPaper());
    ASSERT_FALSE(lpoptionsPageSizes(queue).contains(QStringLiteral("Custom")));
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::function<bool(Printer&)> refused[] = {
        [](Printer& p) { return p.setPaperById(8, kPortrait); }, // A3, which the queue lacks
        [](Printer& p) { return p.setPaper(QPageSize(QPageSize::A3), kPortrait); },
        [](Printer& p) { return p.setCustomPaperMm(100, 150, kPortrait); },
        [](Printer& p) { return p.setCustomPaperMm(150, 100, kLandscape); },
        [](Printer& p) { return p.setPaperById(0, kPortrait); },
        [](Printer& p) { return p.setPaperById(119, kPortrait); },
        [](Printer& p) { return p.setPaperById(kCustomPaperId, kPortrait); },
        [](Printer& p) { return p.setPaperById(9, 3); },
        [](Printer& p) { return p.setCustomPaperMm(0, 100, kPortrait); },
        [](Printer& p) { return p.setCustomPaperMm(100, -5, kPortrait); },
        [=](Printer& p) { return p.setCustomPaperMm(nan, 100, kPortrait); },
        [=](Printer& p) { return p.setCustomPaperMm(100, inf, kLandscape); },
        [](Printer& p) { return p.setCustomPaperMm(20000, 100, kPortrait); },
        [](Printer& p) { return p.setOrientation(0); },
    };
    ASSERT_TRUE(printer.setPaperById(1, kLandscape));
    for (const auto& set : refused) {
        EXPECT_FALSE(set(printer));
        EXPECT_EQ(printer.paperName(), QStringLiteral("Letter"));
        EXPECT_EQ(printer.orientation(), kLandscape);
    }
}

// The second queue of the private CUPS: a PDF printer whose PPD takes custom page sizes.
class CustomSizeQueue : public PrivateCups {
protected:
    void SetUp() override {
        PrivateCups::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        queue = qEnvironmentVariable("ZBL_CUPS_CUSTOM_QUEUE");
        ASSERT_FALSE(queue.isEmpty())
            << "scripts/private-cups names its custom-size queue in ZBL_CUPS_CUSTOM_QUEUE";
        ASSERT_GE(findPrinter(installedPrinters(), queue), 0) << queue.toStdString();
    }
};

TEST_F(CustomSizeQueue, ACustomSizeIsItsOwnSheetInsideThePpdsHardwareMargins) {
    // What CUPS says of the queue: PageSize has a Custom choice, and the PPD gives the range and
    // the margins of custom sizes.
    EXPECT_TRUE(lpoptionsPageSizes(queue).contains(QStringLiteral("Custom")));
    const std::optional<Ppd> ppd = queuePpd();
    ASSERT_TRUE(ppd.has_value());
    ASSERT_TRUE(ppd->customSizes);
    ASSERT_TRUE(ppd->hardwareMargins.has_value());
    const QMarginsF hardware = *ppd->hardwareMargins;
    const QSizeF sheetPt(100 / 25.4 * 72, 150 / 25.4 * 72);
    ASSERT_LE(sheetPt.width(), ppd->maxMedia.width());
    ASSERT_LE(sheetPt.height(), ppd->maxMedia.height());

    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    EXPECT_TRUE(printer.supportsCustomPaper());
    const QPageSize ticket(QSizeF(100, 150), QPageSize::Millimeter);
    for (const PaperEntry& paper : printer.papers())
        ASSERT_FALSE(paper.size.isEquivalentTo(ticket)) << "the queue lists 100 x 150 mm";

    const struct {
        const char* what;
        double w, h; // the page as it lies
        int orientation;
    } cases[] = {{"portrait", 100, 150, kPortrait}, {"landscape", 150, 100, kLandscape}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(printer.setCustomPaperMm(c.w, c.h, c.orientation));
        EXPECT_EQ(paperIdForForm(printer), kCustomPaperId);
        EXPECT_EQ(printer.orientation(), c.orientation);
        const QSizeF upright = printer.pageSize().size(QPageSize::Millimeter);
        EXPECT_NEAR(upright.width(), 100, 0.01);
        EXPECT_NEAR(upright.height(), 150, 0.01);

        const PageMetrics m = printer.metrics();
        EXPECT_NEAR(pxToMm(m.physicalSize.width(), m.dpiX), c.w, 0.2);
        EXPECT_NEAR(pxToMm(m.physicalSize.height(), m.dpiY), c.h, 0.2);
        // The PPD's margins, turned with the page.
        const QMarginsF margins = orientedMargins(hardware, c.orientation);
        EXPECT_NEAR(pxToPt(m.physicalOffset.x(), m.dpiX), margins.left(), 0.2);
        EXPECT_NEAR(pxToPt(m.physicalOffset.y(), m.dpiY), margins.top(), 0.2);
        EXPECT_EQ(m.printableRect.topLeft(), m.physicalOffset);
        EXPECT_NEAR(pxToPt(m.physicalSize.width() - m.printableRect.right() - 1, m.dpiX),
                    margins.right(), 1.2);
        EXPECT_NEAR(pxToPt(m.physicalSize.height() - m.printableRect.bottom() - 1, m.dpiY),
                    margins.bottom(), 1.2);
    }
}

// The paper a job asks this queue for: its own name for a paper it lists, its custom form for
// any other, standard or typed; a typed size stays the custom size it is. A paper the queue does
// not list has no id of the queue's: a project keeps it by its size.
TEST_F(CustomSizeQueue, JobsNameThePaperInTheQueuesOwnWords) {
    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    const struct {
        const char* what;
        std::function<bool(Printer&)> set;
        const char* media;
        const char* name;
        int id;
    } cases[] = {
        {"A4, listed", [](Printer& p) { return p.setPaperById(9, kPortrait); }, "A4", "A4", 9},
        {"C5 envelope, listed", [](Printer& p) { return p.setPaperById(28, kPortrait); }, "EnvC5",
         nullptr, 28},
        {"A6 by id", [](Printer& p) { return p.setPaperById(70, kPortrait); }, "Custom.105x148mm",
         "A6", kCustomPaperId},
        {"A3 by id, landscape", [](Printer& p) { return p.setPaperById(8, kLandscape); },
         "Custom.297x420mm", "A3", kCustomPaperId},
        {"typed 114 x 162 mm (C6)",
         [](Printer& p) { return p.setCustomPaperMm(114, 162, kPortrait); }, "Custom.114x162mm",
         "Custom (114mm x 162mm)", kCustomPaperId},
        {"typed 162 x 114 mm landscape",
         [](Printer& p) { return p.setCustomPaperMm(162, 114, kLandscape); }, "Custom.114x162mm",
         "Custom (114mm x 162mm)", kCustomPaperId},
        {"the typed size turned", [](Printer& p) { return p.setOrientation(kPortrait); },
         "Custom.114x162mm", "Custom (114mm x 162mm)", kCustomPaperId},
        {"typed 215.9 x 279.4 mm is the queue's Letter",
         [](Printer& p) { return p.setCustomPaperMm(215.9, 279.4, kPortrait); }, "Letter", "Letter",
         1},
        {"typed 100.5 x 150.25 mm",
         [](Printer& p) { return p.setCustomPaperMm(100.5, 150.25, kPortrait); },
         "Custom.100.5x150.25mm", "Custom (100.5mm x 150.25mm)", kCustomPaperId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.set(printer));
        EXPECT_EQ(printer.jobMedia(), QString::fromUtf8(c.media));
        if (c.name) {
            EXPECT_EQ(printer.paperName(), QString::fromUtf8(c.name));
        }
        EXPECT_EQ(paperIdForForm(printer), c.id);
    }
}

// Jobs on the shared queue write the same output file: one test process at a time.
class QueueOutputLock {
public:
    QueueOutputLock() : lock(outputPath() + QStringLiteral(".lock")) {
        lock.setStaleLockTime(0);
        locked = lock.tryLock(2 * kWaitMs);
    }
    static QString outputPath() { return qEnvironmentVariable("ZBL_CUPS_OUTPUT"); }
    bool locked = false;

private:
    QLockFile lock;
};

TEST_F(PrivateCups, JobsComeOutOnTheirPaperWithTheOriginOnThePrintableCorner) {
    const QString output = QueueOutputLock::outputPath();
    ASSERT_FALSE(output.isEmpty()) << "ZBL_CUPS_OUTPUT names the file the queue writes";
    QueueOutputLock lock;
    ASSERT_TRUE(lock.locked);
    const std::optional<Ppd> ppd = queuePpd();
    ASSERT_TRUE(ppd.has_value());
    const QRectF area = ppd->imageable[QStringLiteral("A4")];
    const QSizeF sheet = ppd->dimensions[QStringLiteral("A4")];
    ASSERT_FALSE(area.isEmpty());

    for (int orientation : {kPortrait, kLandscape}) {
        SCOPED_TRACE(orientation == kPortrait ? "portrait" : "landscape");
        QFile::remove(output);
        Printer printer;
        ASSERT_TRUE(printer.select(queue));
        ASSERT_TRUE(printer.setPaperById(9, orientation));
        const QString title = QStringLiteral("printers_test %1").arg(orientation);
        ASSERT_EQ(printer.beginJob(title), JobStart::Started) << lastError(printer).toStdString();
        // A square of half an inch at the origin, on two pages.
        const int side = printer.resolution() / 2;
        printer.painter()->fillRect(QRect(0, 0, side, side), Qt::black);
        ASSERT_TRUE(printer.newPage());
        printer.painter()->fillRect(QRect(0, 0, side, side), Qt::black);
        ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
        ASSERT_GT(printer.lastJobId(), 0);
        ASSERT_EQ(waitForJob(printer.lastJobId()), IPP_JSTATE_COMPLETED);

        ASSERT_EQ(pdfPageCount(output), 2);
        for (int page : {1, 2}) {
            SCOPED_TRACE(page);
            const std::optional<QSizeF> size = pdfPageSize(output, page);
            ASSERT_TRUE(size.has_value());
            const QImage image = renderPage(output, page, folder.path());
            ASSERT_FALSE(image.isNull());
            const QRectF ink = inkBoxPt(image);
            EXPECT_NEAR(ink.width(), 36, 1.0);
            EXPECT_NEAR(ink.height(), 36, 1.0);
            if (image.width() < image.height()) {
                // Shown upright: A4, the square on the imageable area's corner that the page's
                // top-left corner was turned to.
                EXPECT_NEAR(image.width() / 2.0, sheet.width(), 1.0);
                if (orientation == kPortrait) {
                    EXPECT_NEAR(ink.left(), area.left(), 1.0);
                    EXPECT_NEAR(ink.top(), sheet.height() - area.bottom(), 1.0);
                } else {
                    EXPECT_NEAR(ink.left(), area.left(), 1.0);
                    EXPECT_NEAR(ink.bottom(), sheet.height() - area.top(), 1.0);
                }
            } else {
                // Shown turned: the page as it was drawn.
                ASSERT_EQ(orientation, kLandscape);
                EXPECT_NEAR(image.width() / 2.0, sheet.height(), 1.0);
                EXPECT_NEAR(ink.left(), area.top(), 1.0);
                EXPECT_NEAR(ink.top(), area.left(), 1.0);
            }
        }
    }
}

TEST_F(PrivateCups, TheQueueMakesTheCopiesCollatedOrNot) {
    const QString output = QueueOutputLock::outputPath();
    ASSERT_FALSE(output.isEmpty());
    QueueOutputLock lock;
    ASSERT_TRUE(lock.locked);
    const struct {
        bool collate;
        QList<int> sheets; // which page of the job each printed page is
    } cases[] = {{true, {1, 2, 1, 2}}, {false, {1, 1, 2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collate ? "collated" : "not collated");
        QFile::remove(output);
        Printer printer;
        ASSERT_TRUE(printer.select(queue));
        ASSERT_TRUE(printer.setPaperById(9, kPortrait));
        printer.setCopies(2);
        printer.setCollate(c.collate);
        ASSERT_EQ(printer.beginJob(QStringLiteral("copies")), JobStart::Started);
        // Page n carries a square n inches from the top.
        const int inch = printer.resolution();
        printer.painter()->fillRect(QRect(0, inch, inch / 2, inch / 2), Qt::black);
        ASSERT_TRUE(printer.newPage());
        printer.painter()->fillRect(QRect(0, 2 * inch, inch / 2, inch / 2), Qt::black);
        ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
        ASSERT_EQ(waitForJob(printer.lastJobId()), IPP_JSTATE_COMPLETED);

        ASSERT_EQ(pdfPageCount(output), c.sheets.size());
        const double top = printer.metrics().physicalOffset.y() * 72.0 / inch;
        for (int page = 1; page <= c.sheets.size(); ++page) {
            const QRectF ink = inkBoxPt(renderPage(output, page, folder.path()));
            EXPECT_NEAR(ink.top(), top + 72 * c.sheets[page - 1], 1.0) << "page " << page;
        }
    }
}

// The two ways a queue's job file is made: without a name where the system allows, or with one
// in the temporary folder, as on a file system that makes no unnamed files.
const struct JobFileWay {
    const char* name;
    bool named;
} kJobFileWays[] = {{"unnamed job file", false}, {"named job file", true}};

// Whether this process has a file open in folder.
bool fileOpenIn(const QString& folder) {
    return openFileSizeIn(QCoreApplication::applicationPid(), folder) >= 0;
}

// A queue's job is drawn into a file of the temporary folder, which has no name there where the
// system allows, and goes once the queue has the job.
TEST_F(PrivateCups, AJobSentToTheQueueLeavesNothingInTheTemporaryFolder) {
    const QString output = QueueOutputLock::outputPath();
    ASSERT_FALSE(output.isEmpty()) << "ZBL_CUPS_OUTPUT names the file the queue writes";
    QueueOutputLock lock;
    ASSERT_TRUE(lock.locked);
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));

    for (const JobFileWay& way : kJobFileWays) {
        SCOPED_TRACE(way.name);
        QFile::remove(output);
        Printer printer;
        ASSERT_TRUE(printer.select(queue));
        printer.setNamedJobFiles(way.named);
        ASSERT_EQ(printer.beginJob(QStringLiteral("sent")), JobStart::Started)
            << lastError(printer).toStdString();
        EXPECT_TRUE(fileOpenIn(temp)) << "the job's file is in the temporary folder";
        EXPECT_EQ(folderEntries(temp).size(), way.named || !unnamedFilesIn(temp) ? 1 : 0);
        printer.painter()->fillRect(QRect(0, 0, 300, 300), Qt::black);
        ASSERT_TRUE(printer.newPage());
        printer.painter()->fillRect(QRect(0, 0, 300, 300), Qt::black);
        ASSERT_TRUE(printer.endJob()) << lastError(printer).toStdString();
        EXPECT_EQ(folderEntries(temp), QStringList{});
        EXPECT_FALSE(fileOpenIn(temp));
        ASSERT_EQ(waitForJob(printer.lastJobId()), IPP_JSTATE_COMPLETED);
        EXPECT_EQ(pdfPageCount(output), 2);
    }
}

TEST_F(PrivateCups, AnAbortedJobNeverReachesTheQueue) {
    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    const QString title = QStringLiteral("aborted %1").arg(QCoreApplication::applicationPid());
    ASSERT_EQ(printer.beginJob(title), JobStart::Started);
    printer.painter()->drawLine(0, 0, 300, 300);
    printer.abortJob();
    EXPECT_FALSE(printer.isPrinting());
    EXPECT_EQ(printer.lastJobId(), 0);
    EXPECT_FALSE(queueHasJobTitled(queue, title));
}

// A queue's job is drawn into a file of the temporary folder: memory running out as a page goes
// out drops the job without a throw, leaves no file there and sends nothing; so does a printer
// that goes with such a job open.
TEST_F(PrivateCups, AJobWhoseEngineRunsOutOfMemoryLeavesNoTemporaryFile) {
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
    const auto outOfMemory = [] { throw std::bad_alloc(); };
    const QString title =
        QStringLiteral("out of memory %1").arg(QCoreApplication::applicationPid());
    for (const JobFileWay& way : kJobFileWays) {
        SCOPED_TRACE(way.name);
        {
            Printer printer;
            ASSERT_TRUE(printer.select(queue));
            printer.setNamedJobFiles(way.named);
            ASSERT_EQ(printer.beginJob(title), JobStart::Started)
                << lastError(printer).toStdString();
            EXPECT_TRUE(fileOpenIn(temp)) << "the job's file is in the temporary folder";
            printer.painter()->drawLine(0, 0, 300, 300);
            printer.setPageOutputHook(outOfMemory);
            EXPECT_THROW(printer.newPage(), std::bad_alloc);
            EXPECT_NO_THROW(printer.abortJob());
            EXPECT_FALSE(printer.isPrinting());
            EXPECT_EQ(printer.lastJobId(), 0);
            EXPECT_EQ(folderEntries(temp), QStringList{});
            EXPECT_FALSE(fileOpenIn(temp));

            printer.setPageOutputHook({});
            ASSERT_EQ(printer.beginJob(title), JobStart::Started);
            printer.setPageOutputHook(outOfMemory);
        }
        EXPECT_EQ(folderEntries(temp), QStringList{});
        EXPECT_FALSE(fileOpenIn(temp));
    }
    EXPECT_FALSE(queueHasJobTitled(queue, title));
}

// The scheduler gone is told as such, not as a queue that is not there (which is what CUPS
// answers when it cannot ask).
TEST_F(PrivateCups, AJobFailsToStartWhenTheSchedulerIsGone) {
    Printer printer;
    ASSERT_TRUE(printer.select(queue));
    {
        ScopedEnv gone("CUPS_SERVER", QByteArray("/nonexistent/zbl-no-cups.sock"));
        reconnectCups();
        EXPECT_EQ(printer.beginJob(QStringLiteral("x")), JobStart::Failed);
        EXPECT_TRUE(lastError(printer).contains(queue)) << lastError(printer).toStdString();
        EXPECT_EQ(printer.lastFailure().kind, PrinterFailure::Kind::PrinterNotReached);
        EXPECT_EQ(printer.lastFailure().printer, queue);
        EXPECT_EQ(printer.lastFailure().cupsReason,
                  PrinterFailure::CupsReason::SchedulerNotReached);
        EXPECT_FALSE(printer.isPrinting());
    }
    reconnectCups();
}

// A queue's job is drawn into a file of the temporary folder: a failure there names the folder,
// where room can be made, never the job's own file, with the system's reason; and nothing is
// left there or sent.
TEST_F(PrivateCups, AFailureOfTheJobsFileNamesTheTemporaryFolder) {
    const QString temp = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString title = QStringLiteral("full temp %1").arg(QCoreApplication::applicationPid());
    const QImage noise = noisePicture(QSize(200, 200), 7);
    for (const JobFileWay& way : kJobFileWays) {
        SCOPED_TRACE(way.name);
        Printer printer;
        ASSERT_TRUE(printer.select(queue));
        printer.setNamedJobFiles(way.named);
        {
            // A temporary folder that is not there.
            const QString gone = folder.filePath(QStringLiteral("gone"));
            ScopedEnv tmpdir("TMPDIR", QFile::encodeName(gone));
            EXPECT_EQ(printer.beginJob(title), JobStart::Failed);
            EXPECT_EQ(printer.lastFailure().kind, PrinterFailure::Kind::NoTemporaryFile);
            EXPECT_EQ(printer.lastFailure().folder, gone);
            EXPECT_EQ(printer.lastFailure().printer, queue);
            EXPECT_EQ(printer.lastErrorNumber(), ENOENT);
        }
        ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp));
        ASSERT_EQ(printer.beginJob(title), JobStart::Started) << lastError(printer).toStdString();
        {
            FileSizeLimit limit(20000);
            printer.painter()->drawImage(QPoint(0, 200), noise);
            EXPECT_FALSE(printer.newPage());
            const PrinterFailure failure = printer.lastFailure();
            EXPECT_EQ(failure.kind, PrinterFailure::Kind::TemporaryFileNotWritten);
            EXPECT_EQ(failure.folder, temp);
            EXPECT_EQ(failure.errorNumber, EFBIG);
            EXPECT_FALSE(printer.endJob());
            EXPECT_EQ(printer.lastFailure().kind, PrinterFailure::Kind::TemporaryFileNotWritten);
            EXPECT_EQ(printer.lastFailure().folder, temp);
            EXPECT_EQ(printer.lastErrorNumber(), EFBIG);
        }
        EXPECT_FALSE(lastError(printer).contains(QStringLiteral("zembrolat-job")))
            << lastError(printer).toStdString();
        EXPECT_FALSE(printer.isPrinting());
        EXPECT_EQ(printer.lastJobId(), 0);
        EXPECT_EQ(folderEntries(temp), QStringList{});
        EXPECT_FALSE(fileOpenIn(temp));
    }
    EXPECT_FALSE(queueHasJobTitled(queue, title));
}

} // namespace
