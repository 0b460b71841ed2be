#include "platform/exception.h"
#include "platform/numconv.h"
#include "sheet/mylabel.h"
#include "sheet/pagelayout.h"
#include "sheet/printbitmap.h"
#include "sheet/qrcode.h"
#include "sheet/textlayout.h"
#include "tests/testutil.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <new>

namespace {

constexpr double mmPerInch = 25.4;

PageMetrics printerPage(int dpi, QSize physical, QPoint offset) {
    PageMetrics page;
    page.dpiX = dpi;
    page.dpiY = dpi;
    page.physicalSize = physical;
    page.physicalOffset = offset;
    page.printableRect = QRect(offset, physical - QSize(2 * offset.x(), 2 * offset.y()));
    return page;
}

// The page a 300-dpi A4 printer gives, with a sheet shown on a screen of 1920 px over 508 mm.
SheetPage a4At300(QPoint offset = {}) {
    SheetPage page;
    page.printer = printerPage(300, QSize(2480, 3508), offset);
    page.scale = {1920, 508};
    page.sheetPx = QSize(page.scale.mmToPx(210), page.scale.mmToPx(297));
    return page;
}

// The printable area of a page, as a 300-dpi picture for a painter whose origin is its corner.
QImage printableCanvas(const SheetPage& page) {
    QImage canvas(page.printer.printableRect.size(), QImage::Format_RGB32);
    const int dotsPerMetre = qRound(page.printer.dpiX / 0.0254);
    canvas.setDotsPerMeterX(dotsPerMetre);
    canvas.setDotsPerMeterY(dotsPerMetre);
    canvas.fill(Qt::white);
    return canvas;
}

QRect inkBox(const QImage& image) {
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 128) ink |= QRect(x, y, 1, 1);
    }
    return ink;
}

// Printer pixels from the printable corner of a length from the paper's edge.
double pagePx(double mm, int dpi, int offset) {
    return mm * dpi / mmPerInch - offset;
}

// The same for a far edge, which the picture's right margin places from the paper's right edge.
double pagePxFromRight(const SheetPage& page, int sheetPxFromRight, int offset) {
    return page.printer.physicalSize.width() -
           page.scale.pxToMm(sheetPxFromRight) * page.printer.dpiX / mmPerInch - offset;
}

::testing::AssertionResult near(const QRect& ink, double left, double top, double right,
                                double bottom, double tolerance) {
    // right and bottom are the far edges (one past the last dark pixel).
    const double got[] = {double(ink.left()), double(ink.top()), double(ink.right() + 1),
                          double(ink.bottom() + 1)};
    const double want[] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "ink " << ink.left() << "," << ink.top() << " to " << ink.right() + 1 << ","
                   << ink.bottom() + 1 << ", expected " << left << "," << top << " to " << right
                   << "," << bottom;
    return ::testing::AssertionSuccess();
}

TEST(PageText, ScreenPixelsGoToThePageByItsWidth) {
    // 100 screen pixels on a paper of 794 pixels, a page of 4960 printer pixels and an offset
    // of 100: 625 - 100, on both axes (the vertical uses the same factor).
    SheetPage page;
    page.printer = printerPage(600, QSize(4960, 7016), QPoint(100, 100));
    page.sheetPx = QSize(794, 1123);
    EXPECT_EQ(textPositionOnPage(page, QPoint(100, 100)), QPoint(525, 525));
    EXPECT_EQ(textPositionOnPage(page, QPoint(0, 794)), QPoint(-100, 4860));
    EXPECT_EQ(scaleToPage(page, 794), 4960);
}

TEST(PageText, StartOfTheRotatedText) {
    SheetPage same;
    same.printer = printerPage(96, QSize(800, 1000), QPoint());
    same.sheetPx = QSize(800, 1000);
    constexpr int w = 100;
    constexpr int h = 20;
    const struct {
        int angle;
        QPoint start;
    } cases[] = {
        {0, {0, 0}},    {900, {0, w}},    {1800, {w, h}},   {2700, {h, 0}},
        {-900, {h, 0}}, {3600, {0, 0}},   {4500, {0, w}},   {-4500, {h, 0}},
        {450, {0, 70}}, {1350, {70, 84}}, {2250, {84, 14}}, {3150, {14, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textStartOnPage(same, QPoint(0, 0), w, h, normalizeAngle(c.angle)), c.start)
            << c.angle;

    SheetPage doubled;
    doubled.printer = printerPage(192, QSize(1600, 2000), QPoint(5, 7));
    doubled.sheetPx = QSize(800, 1000);
    EXPECT_EQ(textStartOnPage(doubled, QPoint(10, 10), w, h, 1800), QPoint(215, 53));
}

TEST(PageText, FittingEndsAtTheSmallestSizeThatIsWideEnough) {
    const auto linear = [](int size) { return 10 * size; };
    const struct {
        int start, target, max;
        std::function<int(int)> width;
        int size;
    } cases[] = {
        {20, 150, 1000, linear, 15},
        {20, 155, 1000, linear, 16},
        {10, 155, 1000, linear, 16},
        {16, 160, 1000, linear, 16},
        {20, 0, 1000, [](int) { return 0; }, 20},      // an empty text keeps its size
        {20, 0, 1000, linear, 1},                      // nothing is that narrow
        {20, 500, 30, linear, 30},                     // the page is not that high
        {20, 100, 1000, [](int) { return 50; }, 1000}, // width does not follow the size
        {5000, 100, 1000, linear, 10},                 // starts inside the bounds
        {20, 100, 0, linear, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitTextPixelSize(c.start, c.target, c.max, c.width), c.size)
            << c.start << " " << c.target;
}

TEST(PageText, PrinterFontReachesTheTarget) {
    QImage device = printableCanvas(a4At300());
    LabelFont font;
    font.font = QFont(QStringLiteral("Arial"));
    font.font.setPointSize(20);
    const QString text = QStringLiteral("N\u00BA 001234");
    for (int target : {150, 260, 263, 400}) {
        const QFont fitted = fitPrinterFont(font, text, target, 300, 3508, &device);
        EXPECT_GE(QFontMetrics(fitted, &device).horizontalAdvance(text), target);
        QFont smaller = fitted;
        smaller.setPixelSize(fitted.pixelSize() - 1);
        EXPECT_LT(QFontMetrics(smaller, &device).horizontalAdvance(text), target);
    }
}

TEST(PrintBitmapPlacement, MarginsFromThePhysicalPage) {
    const PageMetrics page600 = printerPage(600, QSize(4960, 7016), QPoint(100, 100));
    const struct {
        const char* what;
        QSize picture;
        QMargins margins;
        QRect target;
        int rows;
    } cases[] = {
        {"worked example", {400, 200}, {1000, 2000, 1000, 0}, {136, 372, 4488, 2244}, 200},
        {"no margins: the page's width from its edge",
         {400, 200},
         {},
         {-100, -100, 4960, 2480},
         200},
        // 2 mm from the bottom: a 400 x 1000 picture would be 12400 high; 7016 - 47 is left.
        {"cut at the bottom margin", {400, 1000}, {0, 0, 0, 200}, {-100, -100, 4960, 6969}, 562},
        {"a bottom margin of 0 never cuts", {400, 1000}, {}, {-100, -100, 4960, 12400}, 1000},
        {"a negative bottom margin cuts below the page",
         {400, 1000},
         {0, 0, 0, -1000},
         {-100, -100, 4960, 7252},
         585},
        {"an empty picture", {0, 0}, {}, {}, 0},
        {"no room between the margins", {400, 200}, {11000, 0, 11000, 0}, {}, 0},
        {"no room above the bottom margin", {400, 1000}, {0, 30000, 0, 1000}, {}, 0},
    };
    for (const auto& c : cases) {
        const BackgroundPlacement place = printBitmapPlacement(c.picture, page600, c.margins);
        EXPECT_EQ(place.target, c.target) << c.what;
        EXPECT_EQ(place.sourceRows, c.rows) << c.what;
    }
    EXPECT_TRUE(printBitmapPlacement({400, 200}, PageMetrics{}, {}).target.isEmpty());
}

TEST(PrintBitmapDrawing, LandsWhereItsMarginsPutIt) {
    // The worked example at 300 dpi: 10 mm left and right, 20 mm from the top.
    const SheetPage page = a4At300(QPoint(50, 40));
    QImage black(400, 200, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage canvas = printableCanvas(page);
    {
        QPainter p(&canvas);
        PrintBitmap(black, page.printer, QMargins(1000, 2000, 1000, 0)).print(p);
    }
    const double left = pagePx(10, 300, 50);
    const double right = 2480 - 10 * 300 / mmPerInch - 50;
    const double top = pagePx(20, 300, 40);
    EXPECT_TRUE(near(inkBox(canvas), left, top, right, top + (right - left) / 2, 1.0));
}

TEST(PrintBitmapDrawing, CutPictureKeepsItsTopRows) {
    const SheetPage page = a4At300();
    // Top half black, bottom half white: cut to its top quarter, it prints all black.
    QImage source(100, 400, QImage::Format_RGB32);
    source.fill(Qt::white);
    QPainter(&source).fillRect(0, 0, 100, 200, Qt::black);
    const int bottom = 29700 - 2480 * 2540 / 300; // leaves one picture width of height
    const PrintBitmap bitmap(source, page.printer, QMargins(0, 0, 0, bottom));
    EXPECT_EQ(bitmap.sourceRows(), 100);
    EXPECT_EQ(bitmap.picture().size(), QSize(100, 100));
    QImage canvas = printableCanvas(page);
    {
        QPainter p(&canvas);
        bitmap.print(p);
    }
    EXPECT_TRUE(near(inkBox(canvas), 0, 0, 2480, 2480, 1.0));
}

int countOf(const QByteArray& haystack, const QByteArray& needle) {
    int n = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++n;
    return n;
}

TEST(PrintBitmapDrawing, APdfStoresThePictureOnceAndLossless) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    const int dpi = printer.resolution();
    const PageMetrics page =
        printerPage(dpi, printer.pageLayout().fullRectPixels(dpi).size(), QPoint());

    // Noise, which a JPEG would change, cut at a bottom margin so that only some rows print.
    const QImage noise = noisePicture(QSize(300, 800), 12345);
    const PrintBitmap background(noise, page, QMargins(1000, 1000, 1000, 5000));
    ASSERT_LT(background.sourceRows(), noise.height());
    {
        QPainter painter(&printer);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) printer.newPage();
            background.print(painter);
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_EQ(countOf(pdf, "/Subtype /Image"), 1);
    EXPECT_EQ(countOf(pdf, "/DCTDecode"), 0);
}

class PageLabelsTest : public ::testing::Test {
protected:
    MyLabel* add(LabelType type) {
        owned.push_back(std::make_unique<MyLabel>(10, nullptr, type, false));
        labels.push_back(owned.back().get());
        return labels.back();
    }
    MyLabel* imageLabel(const QImage& picture, QRect bounds) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(labels.size()));
        picture.save(path);
        MyLabel* label = add(ltVariableImage);
        label->vData = {path};
        label->currentItem = path;
        label->setGeometry(bounds);
        return label;
    }

    FakeLabelHost host{1920, 508};
    QTemporaryDir dir;
    std::vector<std::unique_ptr<MyLabel>> owned;
    std::vector<MyLabel*> labels;
};

TEST_F(PageLabelsTest, PicturesLandAtTheirMillimetres) {
    const struct {
        const char* what;
        QSize picture;
        QRect bounds; // screen pixels of the sheet
        // Where the picture goes, in the same pixels: fitted into the box and centred, with the
        // gap of the left side on the right too (a box 95 pixels wider than its picture prints
        // it 47 pixels in from either side).
        QRect fitted;
        QPoint offset;
    } cases[] = {
        {"wider than its box", {200, 100}, {189, 302, 100, 100}, {189, 327, 100, 50}, {}},
        {"smaller than its box, centred", {60, 30}, {400, 800, 100, 100}, {420, 835, 60, 30}, {}},
        {"taller than its box", {50, 200}, {10, 60, 120, 100}, {57, 60, 26, 100}, {30, 45}},
        {"near the bottom edge", {100, 100}, {600, 1050, 70, 70}, {600, 1050, 70, 70}, {}},
    };
    for (const auto& c : cases) {
        const SheetPage page = a4At300(c.offset);
        QImage black(c.picture, QImage::Format_RGB32);
        black.fill(Qt::black);
        MyLabel* label = imageLabel(black, c.bounds);
        QImage canvas = printableCanvas(page);
        {
            QPainter p(&canvas);
            printLabels(p, {label}, page, [] { return false; });
        }
        const SheetScale& s = page.scale;
        const double left = pagePx(s.pxToMm(c.fitted.left()), 300, c.offset.x());
        const double right = pagePxFromRight(
            page, page.sheetPx.width() - c.fitted.left() - c.fitted.width(), c.offset.x());
        const double top = pagePx(s.pxToMm(c.fitted.top()), 300, c.offset.y());
        const double height = (right - left) * c.picture.height() / c.picture.width();
        EXPECT_TRUE(near(inkBox(canvas), left, top, right, top + height, 1.0)) << c.what;
    }
}

TEST_F(PageLabelsTest, QrCodeScansAndStaysInItsBox) {
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
    const SheetPage page = a4At300(QPoint(25, 25));
    MyLabel* qr = add(ltVariableQR);
    // ASCII: zbarimg guesses the character set of 8-bit data.
    const QString text = QStringLiteral("No 000123 / Zembrolat");
    qr->vData = {text};
    qr->currentItem = text;
    qr->setGeometry(300, 400, page.scale.mmToPx(25), page.scale.mmToPx(25));
    QImage canvas = printableCanvas(page);
    {
        QPainter p(&canvas);
        printLabels(p, labels, page, [] { return false; });
    }
    const QRect ink = inkBox(canvas);
    const QRectF box(pagePx(page.scale.pxToMm(300), 300, 25),
                     pagePx(page.scale.pxToMm(400), 300, 25), 25 * 300 / mmPerInch,
                     25 * 300 / mmPerInch);
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << ink.x() << "," << ink.y();
    EXPECT_GT(ink.width(), box.width() * 0.8);

    const QString png = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(canvas.save(png));
    QProcess scan;
    scan.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    ASSERT_TRUE(scan.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), text);
}

TEST_F(PageLabelsTest, TextLandsWhereTheSheetShowsIt) {
    for (const QPoint offset : {QPoint(), QPoint(30, 45)}) {
        const SheetPage page = a4At300(offset);
        // Printer pixels per screen pixel.
        const double f = double(page.printer.physicalSize.width()) / page.sheetPx.width();
        for (int angle : {0, 450, 900, 1800, 2700}) {
            MyLabel* label = add(ltSequential);
            label->desde = 1234;
            label->currentValue = 1234;
            label->inclinacion = angle;
            label->setTransparent(true);
            label->formatNumber(label->currentValue);
            label->drawText();
            label->move(page.scale.mmToPx(40), page.scale.mmToPx(60));
            const QRect bounds = label->geometry();

            // Where the sheet shows the glyphs, in screen pixels of the sheet.
            QImage screen(bounds.size() + QSize(100, 100), QImage::Format_RGB32);
            screen.fill(Qt::white);
            {
                QPainter p(&screen);
                label->paintTextAt(p, QPoint(50, 50));
            }
            const QRect shown = inkBox(screen).translated(bounds.topLeft() - QPoint(50, 50));

            label->currentValue = 1234; // the sheet's value, as the run sets it
            QImage canvas = printableCanvas(page);
            {
                QPainter p(&canvas);
                printLabels(p, {label}, page, [] { return false; });
            }
            // The page reproduces the sheet, within about a screen pixel (the screen's glyphs
            // are hinted at its own size).
            EXPECT_TRUE(near(inkBox(canvas), shown.left() * f - offset.x(),
                             shown.top() * f - offset.y(), (shown.right() + 1) * f - offset.x(),
                             (shown.bottom() + 1) * f - offset.y(), 2 * f))
                << "angle " << angle << " offset " << offset.x();
            EXPECT_EQ(label->geometry(), bounds) << angle;
            EXPECT_EQ(label->texto, QStringLiteral("1234"));
        }
    }
}

TEST_F(PageLabelsTest, TextOfTheSheetIsFormattedAndShown) {
    const SheetPage page = a4At300();
    MyLabel* label = add(ltVariableText);
    label->textoPrevio = QStringLiteral("<");
    label->textoSig = QStringLiteral(">");
    label->currentItem = QStringLiteral("item");
    QImage canvas = printableCanvas(page);
    QPainter p(&canvas);
    printLabels(p, labels, page, [] { return false; });
    EXPECT_EQ(label->texto, QStringLiteral("<item>"));
    EXPECT_EQ(label->shownText(), QStringLiteral("<item>"));
}

TEST_F(PageLabelsTest, SkipsWhatCannotBePrintedAndStopsWhenAsked) {
    const SheetPage page = a4At300();
    MyLabel* missing = add(ltVariableImage);
    missing->currentItem = dir.filePath(QStringLiteral("missing.png"));
    MyLabel* unknown = add(ltVariableImage);
    unknown->currentItem = dir.filePath(QStringLiteral("list.txt"));
    MyLabel* emptyQr = add(ltVariableQR);
    emptyQr->currentItem.clear();
    QImage black(50, 50, QImage::Format_RGB32);
    black.fill(Qt::black);
    imageLabel(black, QRect(100, 100, 50, 50));
    imageLabel(black, QRect(400, 400, 50, 50));

    QImage canvas = printableCanvas(page);
    int asked = 0;
    {
        QPainter p(&canvas);
        // Asked before every label and once the first picture is ready: stops before the fifth
        // label, the first picture only.
        printLabels(p, labels, page, [&] { return ++asked > 5; });
    }
    const double left = pagePx(page.scale.pxToMm(100), 300, 0);
    const double right = pagePxFromRight(page, page.sheetPx.width() - 150, 0);
    EXPECT_TRUE(near(inkBox(canvas), left, left, right, right, 1.0));

    // A stop that comes while the first picture is made (loading a document pumps messages, and
    // the page may be gone by then) leaves it off too.
    QImage stoppedWhileMade = printableCanvas(page);
    asked = 0;
    {
        QPainter p(&stoppedWhileMade);
        printLabels(p, labels, page, [&] { return ++asked > 4; });
    }
    EXPECT_TRUE(inkBox(stoppedWhileMade).isEmpty());

    // A page that cannot be scaled gets nothing.
    SheetPage noPaper = page;
    noPaper.sheetPx = QSize(0, 0);
    QImage blank = printableCanvas(page);
    {
        QPainter p(&blank);
        printLabels(p, labels, noPaper, [] { return false; });
    }
    EXPECT_TRUE(inkBox(blank).isEmpty());
}

// A number that cannot be written stops the sheet before anything of it is drawn, the labels
// before it too.
TEST_F(PageLabelsTest, ATextThatCannotBeWrittenStopsThePageBeforeItIsDrawn) {
    const SheetPage page = a4At300();
    MyLabel* before = add(ltSequential);
    before->currentValue = 1234;
    before->move(page.scale.mmToPx(40), page.scale.mmToPx(60));
    MyLabel* roman = add(ltSequential);
    roman->numeracion = nsRoman;
    roman->currentValue = 4'000'000'000;
    QImage canvas = printableCanvas(page);
    {
        QPainter p(&canvas);
        EXPECT_THROW(printLabels(p, labels, page, [] { return false; }), Exception);
    }
    EXPECT_TRUE(inkBox(canvas).isEmpty()) << inkBox(canvas).x() << "," << inkBox(canvas).y();
}

// A printable area on which memory runs out once a text is measured for it, as it may anywhere
// in a page that is already large. (Thrown where Qt asks the page for its resolution, before
// any font of its own is made, so that nothing of Qt's is left half built.)
class PageWithoutMemoryForText : public QImage {
public:
    explicit PageWithoutMemoryForText(const QImage& canvas) : QImage(canvas) {}
    bool memoryGone = false;

protected:
    int metric(PaintDeviceMetric metric) const override {
        if (memoryGone && (metric == PdmDpiX || metric == PdmDpiY)) throw std::bad_alloc();
        return QImage::metric(metric);
    }
};

// Memory running out while a label's text is drawn comes through as itself, for the print run
// to tell as memory running out and to drop its job; it is no message of the program's own.
TEST_F(PageLabelsTest, MemoryRunningOutWhileATextIsDrawnComesThroughAsItself) {
    const SheetPage page = a4At300();
    for (LabelType type : {ltSequential, ltVariableText}) {
        SCOPED_TRACE(type);
        labels.clear();
        MyLabel* label = add(type);
        label->currentValue = 1234;
        label->currentItem = QStringLiteral("item");
        PageWithoutMemoryForText canvas(printableCanvas(page));
        QPainter p(&canvas);
        canvas.memoryGone = true;
        EXPECT_THROW(printLabels(p, labels, page, [] { return false; }), std::bad_alloc);
        canvas.memoryGone = false;
    }
}

TEST_F(PageLabelsTest, ARunCacheKeepsPicturesMetAgain) {
    // The same picture (one cache key) is what makes a PDF store it once.
    const SheetPage page = a4At300();
    QImage black(50, 50, QImage::Format_RGB32);
    black.fill(Qt::black);
    MyLabel* label = imageLabel(black, QRect(100, 100, 50, 50));
    const QString first = label->currentItem;
    const QString second = imageLabel(black, QRect(0, 0, 10, 10))->currentItem;

    for (qint64 budget : {qint64(1) << 20, qint64(0)}) {
        RunPictureCache cache(budget);
        label->currentItem = first;
        const PrintBitmap* shown = cache.picture(*label, page);
        ASSERT_NE(shown, nullptr);
        const qint64 key = shown->picture().cacheKey();
        EXPECT_EQ(cache.picture(*label, page), shown);
        label->currentItem = second;
        ASSERT_NE(cache.picture(*label, page), nullptr);
        EXPECT_NE(cache.picture(*label, page)->picture().cacheKey(), key);
        // Back to the first file: kept while the budget holds both, loaded again otherwise.
        label->currentItem = first;
        ASSERT_NE(cache.picture(*label, page), nullptr);
        EXPECT_EQ(cache.picture(*label, page)->picture().cacheKey() == key, budget > 0) << budget;
    }
}

} // namespace
