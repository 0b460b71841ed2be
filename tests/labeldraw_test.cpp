/*
 * Tests how labels draw: rotated text painted into a canvas, the width italic text adds, pictures
 * fitted, centred and framed inside a label, very large labels and labels moved back onto a
 * smaller page. Each text or picture test builds a label, draws it through the sheet's drawing
 * functions and then checks the pixels or the geometry. Error cases are checked through the
 * exception message and the imagenEnBlanco flag.
 */
#include "platform/exception.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

class LabelDrawTest : public ::testing::Test {
protected:
    FakeLabelHost host;
};

// The dark pixels of a rotated text, painted without clipping, stay inside the box the label
// takes, at every octant and on the axes.
TEST_F(LabelDrawTest, InkStaysInsideTheRotatedBox) {
    // inclinacion is in tenths of a degree (the slant box turns -45 into -450), so this runs
    // sixteen angles 22.5 degrees apart, from 0 to 3375, covering the axes 0, 900, 1800 and 2700
    // and every octant.
    for (int angle = 0; angle < 3600; angle += 225) {
        MyLabel label(1, nullptr, ltVariableText, true);
        label.inclinacion = angle;
        label.formatVariableText(QStringLiteral("Wg|12345"));
        label.setTransparent(true);
        label.drawText();

        const QPoint origin(300, 300);
        QImage canvas(900, 900, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            label.paintTextAt(p, origin);
        }
        // Each pixel darker than grey 128 is united into ink, so ink ends up as the bounding
        // rectangle of all dark pixels.
        QRect ink;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (qGray(canvas.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << angle;
        // One pixel of slack for antialiased edges that the truncated box cuts.
        const QRect box = QRect(origin, label.size()).adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(box.contains(ink))
            << "angle " << angle << ": ink " << ink.x() << "," << ink.y() << " " << ink.width()
            << "x" << ink.height() << " box " << box.x() << "," << box.y() << " " << box.width()
            << "x" << box.height();
        // And it fills the box: the text is not drawn somewhere small or shifted.
        EXPECT_GT(ink.width() * ink.height(), label.width() * label.height() / 4) << angle;
    }
}

TEST_F(LabelDrawTest, ItalicTextIsWiderByAnI) {
    MyLabel plain(1, nullptr, ltVariableText, true);
    MyLabel italic(1, nullptr, ltVariableText, true);
    LabelFont font = plain.labelFont;
    font.font.setItalic(true);
    italic.setFont(font);
    const QFont f = fontAtDpi(font, italic.logicalDpiY());
    const QFontMetrics fm(f, &italic);
    // The italic label's width is measured with the font scaled to its own vertical DPI: the
    // text's advance plus one "i".
    EXPECT_EQ(italic.width(), fm.horizontalAdvance(italic.texto) + fm.horizontalAdvance("i"));
    EXPECT_EQ(italic.canvasFont.font.italic(), true);
    EXPECT_EQ(plain.canvasFont.font.italic(), false);
}

// The fit is the picture scaled by the smaller of box/picture per axis, never enlarged. For
// example 400x200 into 100x100 scales by 0.25 to 100x50, and 300x200 into 150x60 scales by 0.3 to
// 90x60. 50x30 stays as it is, and a zero side in the picture or the box gives 0x0.
TEST(FitPicture, LargestSizeOfTheAspectThatFits) {
    struct {
        QSize picture, box, fit;
    } cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},  {{50, 30}, {100, 100}, {50, 30}},
        {{300, 200}, {150, 60}, {90, 60}},    {{200, 400}, {100, 100}, {50, 100}},
        {{100, 100}, {100, 100}, {100, 100}}, {{0, 10}, {100, 100}, {0, 0}},
        {{10, 10}, {0, 100}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            fitPictureSize(c.picture.width(), c.picture.height(), c.box.width(), c.box.height()),
            c.fit)
            << c.picture.width() << "x" << c.picture.height();
}

TEST_F(LabelDrawTest, PictureIsFittedCentredAndFramed) {
    MyLabel label(1, nullptr, ltVariableImage, true);
    label.resize(100, 100);
    label.bitmap = QImage(400, 200, QImage::Format_RGB32);
    label.bitmap.fill(Qt::black);
    paintLabelBitmap(&label);
    EXPECT_FALSE(label.imagenEnBlanco);
    const QImage& shown = label.picture();
    // The 400x200 black picture is fitted to 100x50 and centred, so rows 25 to 74 are black and
    // the white ground shows above and below.
    ASSERT_EQ(shown.size(), QSize(100, 100));
    EXPECT_EQ(shown.pixelColor(50, 20), QColor(Qt::white)); // above the picture
    EXPECT_EQ(shown.pixelColor(50, 26), QColor(Qt::black)); // 100 x 50 at (0, 25)
    EXPECT_EQ(shown.pixelColor(50, 73), QColor(Qt::black));
    EXPECT_EQ(shown.pixelColor(50, 80), QColor(Qt::white));

    label.imagenEnBlanco = true;
    label.bitmap = QImage();
    // An empty bitmap throws "Invalid image." and leaves imagenEnBlanco as it was set before the
    // call.
    try {
        paintLabelBitmap(&label);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Invalid image.");
    }
    EXPECT_TRUE(label.imagenEnBlanco);

    // The broken-image picture replaces the bitmap with a 28x32 image and clears the blank flag.
    paintBrokenImage(&label);
    EXPECT_EQ(label.bitmap.size(), QSize(28, 32));
    EXPECT_FALSE(label.imagenEnBlanco);
}

// A label far larger than any sheet (a damaged file can ask for one) keeps only its fitted
// picture, and still shows its white ground, picture and frame.
TEST_F(LabelDrawTest, HugeLabelsKeepOnlyTheFittedPicture) {
    MyLabel label(1, nullptr, ltVariableImage, true);
    label.resize(100000, 100000);
    label.drawPlaceholder();
    EXPECT_TRUE(label.picture().isNull());

    label.bitmap = QImage(400, 200, QImage::Format_RGB32);
    label.bitmap.fill(Qt::black);
    paintLabelBitmap(&label);
    EXPECT_FALSE(label.imagenEnBlanco);
    // The picture keeps the bitmap's own 400x200 instead of a 100000-pixel image.
    EXPECT_EQ(label.picture().size(), QSize(400, 200));

    // The picture sits in the middle; the corner shows the ground and the frame.
    const auto shown = [&label](QPoint at) {
        QImage canvas(20, 20, QImage::Format_RGB32);
        canvas.fill(Qt::red);
        // Red marks any pixel the label leaves unpainted inside the 20x20 region rendered from the
        // given point.
        label.render(&canvas, QPoint(), QRegion(QRect(at, QSize(20, 20))));
        return canvas;
    };
    const QImage middle = shown(QPoint(50000 - 10, 50000 - 10));
    EXPECT_EQ(middle.pixelColor(10, 10), QColor(Qt::black));
    const QImage corner = shown(QPoint(0, 0));
    EXPECT_EQ(corner.pixelColor(10, 10), QColor(Qt::white));
    // Pixel (0, 0) of the corner is the frame: neither the white ground nor unpainted red.
    EXPECT_NE(corner.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_NE(corner.pixelColor(0, 0), QColor(Qt::red));
}

// On a 500x500 page, 450+100 overruns, so x becomes 400. A 600-wide label gets its right edge on
// the page edge, at -100. Negative positions go to 0, a bottom at 520 moves up to 460, and a label
// already inside stays put.
TEST_F(LabelDrawTest, LabelsAreKeptInsideASmallerPage) {
    struct {
        QRect before;
        QPoint after;
    } cases[] = {
        {{450, 10, 100, 20}, {400, 10}},  {{10, 10, 600, 20}, {-100, 10}},
        {{-5, -7, 50, 50}, {0, 0}},       {{10, 480, 30, 40}, {10, 460}},
        {{100, 100, 10, 10}, {100, 100}},
    };
    // owned keeps the labels alive; labels holds the raw pointers keepLabelsInsidePage takes.
    std::vector<std::unique_ptr<MyLabel>> owned;
    std::vector<MyLabel*> labels;
    for (const auto& c : cases) {
        owned.push_back(std::make_unique<MyLabel>(1, nullptr, ltVariableQR, true));
        owned.back()->setGeometry(c.before);
        labels.push_back(owned.back().get());
    }
    keepLabelsInsidePage(labels, 500, 500);
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels[i]->pos(), cases[i].after) << i;
}

} // namespace
