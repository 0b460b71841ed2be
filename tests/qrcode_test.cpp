/*
 * Tests for the QR helpers: unescapeNewlines, toUtf8, qrScale, encodeQr and renderQrCode.
 * renderQrCode draws the symbol into a target image, or returns false and leaves the target
 * untouched. Pictures are checked in three ways: zbar reads the bytes back, qrencode's output is
 * matched pixel for pixel, and sizes are traced through the scale rule. The two local helpers
 * build the qrencode picture and the red square that shows a target stayed as it was.
 */
#include "sheet/mylabel.h"
#include "sheet/qrcode.h"
#include "tests/testutil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Twenty bytes: a version 2 symbol (25 modules) at level M.
const QString text25 = QStringLiteral("twenty bytes of text");

// Appends "item 0; item 1; ..." until there are at least 200 characters, then cuts to exactly 200,
// so the last item may end half way; those 200 bytes need a larger symbol than text25.
QString longText() {
    QString s;
    for (int i = 0; s.size() < 200; ++i)
        s += QStringLiteral("item %1; ").arg(i);
    return s.left(200);
}

// Debian's qrencode: level M, one-module margin, scale pixels per module.
QImage qrencodePicture(const QByteArray& data, int scale) {
    // The folder, and the png in it, is removed when the function returns; the QImage has already
    // read the file by then.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const QString file = dir.filePath(QStringLiteral("oracle.png"));
    // If qrencode writes nothing, QImage of the missing file is null, and so is the conversion,
    // which the caller's ASSERT_FALSE(isNull) catches.
    toolOutput(QStringLiteral("qrencode"), {"-l", "M", "-m", "1", "-s", QString::number(scale),
                                            "-o", file, QString::fromUtf8(data)});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// A 5 by 5 picture of one colour: after a refused render, equality with a fresh one shows that
// size, format and pixels all stayed.
QImage redSquare() {
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Each backslash directly followed by 'n' becomes a newline, with no pairing of backslashes: in
// "\\\\n" the first backslash stays and the second joins the n.
TEST(QrText, UnescapeNewlinesReplacesOnlyBackslashN) {
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"", ""},           {"\\n", "\n"},           {"a\\nb\\nc", "a\nb\nc"},
        {"\\t", "\\t"},     // no other escape
        {"\\N", "\\N"},     // lower-case n only
        {"\\\\", "\\\\"},   // a doubled backslash stays
        {"\\\\n", "\\\n"},  // ... but its second half pairs with the n
        {"end\\", "end\\"}, // trailing backslash
        {"\\n\\", "\n\\"},  {"n\\\\\\n", "n\\\\\n"}, {"\xC3\xB1\\n", "\xC3\xB1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unescapeNewlines(c.in), c.out) << c.in.toStdString();
}

TEST(QrText, Utf8OfValidTextAndNothingForUnpairedSurrogates) {
    EXPECT_EQ(toUtf8(u"abc"), QByteArray("abc"));
    EXPECT_EQ(toUtf8(u"\u00F1"), QByteArray("\xC3\xB1"));
    EXPECT_EQ(toUtf8(u"\u6F22"), QByteArray("\xE6\xBC\xA2"));
    // A surrogate pair is one four-byte sequence.
    EXPECT_EQ(toUtf8(QString::fromUtf16(u"\U0001F600")), QByteArray("\xF0\x9F\x98\x80"));

    // Each row ends in a 0 for fromUtf16. {0xDE00, 0xD83D} is a low surrogate before a high one,
    // so it is as unpaired as the lone halves.
    const char16_t lone[][3] = {{0xD83D, 0}, {0xDE00, 0}, {0xDE00, 0xD83D, 0}, {u'a', 0xD800, 0}};
    for (const auto* units : lone) {
        const QString text = QString::fromUtf16(units);
        EXPECT_FALSE(toUtf8(text).has_value());
        QImage target = redSquare();
        EXPECT_FALSE(renderQrCode(text, target, 100));
        EXPECT_EQ(target, redSquare());
    }
}

// The escaped "\\n" reaches zbar as a real newline, while "\\t" stays two characters, as
// unescapeNewlines keeps it.
TEST(QrRender, ZbarReadsBackTheTextsBytes) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Hello, World! 0123456789"), "Hello, World! 0123456789"},
        {QString::fromUtf16(u"\u00F1"), "\xC3\xB1"},
        {QString::fromUtf16(u"\u6F22\u5B57\u30C6\u30B9\u30C8"),
         "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
        {QString::fromUtf16(u"smile \U0001F600"), "smile \xF0\x9F\x98\x80"},
        {longText(), longText().toUtf8()},
        {QStringLiteral("line 1\\nline 2\\n"), "line 1\nline 2\n"},
        {QStringLiteral("tab\\tstays"), "tab\\tstays"},
    };
    for (const auto& c : cases) {
        QImage picture;
        ASSERT_TRUE(renderQrCode(c.text, picture, 200)) << c.text.toStdString();
        EXPECT_GE(picture.width(), 200);
        EXPECT_EQ(zbarDecode(picture), c.bytes) << c.text.toStdString();
    }
}

TEST(QrRender, PixelForPixelAsDebiansQrencode) {
    const struct {
        QString text;    // as typed in the item
        QByteArray data; // what qrencode is given
        int scale;
    } cases[] = {
        {QStringLiteral("A"), "A", 1},
        {QStringLiteral("Hello, World!"), "Hello, World!", 3},
        {QStringLiteral("ABC-123 456"), "ABC-123 456", 5},
        {QString::fromUtf16(u"\u00F1and\u00FA \u6F22\u5B57 \U0001F600"),
         "\xC3\xB1"
         "and\xC3\xBA \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80",
         4},
        {QStringLiteral("first\\nsecond"), "first\nsecond", 2},
        {longText(), longText().toUtf8(), 2},
    };
    for (const auto& c : cases) {
        const QImage oracle = qrencodePicture(c.data, c.scale);
        ASSERT_FALSE(oracle.isNull()) << c.text.toStdString();
        // A label exactly as wide as the oracle's picture asks for the same scale.
        QImage picture;
        // For n modules plus the two-module margin, the smallest scale with (n+2)*s >= (n+2)*k is
        // k, so qrScale picks qrencode's -s.
        ASSERT_TRUE(renderQrCode(c.text, picture, oracle.width())) << c.text.toStdString();
        EXPECT_EQ(picture.size(), oracle.size()) << c.text.toStdString();
        EXPECT_TRUE(picture == oracle) << c.text.toStdString();
    }
}

// The 25 modules and a one-module margin each side make 27, so the scale is the smallest s with
// 27*s >= labelWidth: 108 = 27*4 gives 4, 109 gives 5, 28 gives 2. A width of zero or less still
// gives 1.
TEST(QrRender, ScaleIsTheSmallestThatCoversTheLabel) {
    const std::optional<QrModules> symbol = encodeQr(text25.toUtf8());
    ASSERT_TRUE(symbol.has_value());
    ASSERT_EQ(symbol->width, 25);

    const struct {
        int labelWidth, scale;
    } cases[] = {{100, 4}, {108, 4}, {109, 5}, {300, 12}, {324, 12}, {325, 13},
                 {27, 1},  {28, 2},  {1, 1},   {0, 1},    {-5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(qrScale(25, c.labelWidth), c.scale) << c.labelWidth;
        QImage picture;
        ASSERT_TRUE(renderQrCode(text25, picture, c.labelWidth)) << c.labelWidth;
        EXPECT_EQ(picture.size(), QSize(27 * c.scale, 27 * c.scale)) << c.labelWidth;
        EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    }
}

// The label's own width picks the scale: 100 gives 4 (side 108), 109 gives 5 (135), 300 gives 12
// (324). Clearing the bitmap each round makes the size come from this render alone.
TEST(QrRender, LabelWidthChoosesTheScale) {
    FakeLabelHost host;
    MyLabel label(1, nullptr, ltVariableQR, true);
    const struct { int width, side; } cases[] = {{100, 108}, {109, 135}, {300, 324}};
    for (const auto& c : cases) {
        label.resize(c.width, c.width);
        label.bitmap = QImage();
        ASSERT_TRUE(renderQrCode(text25, label.bitmap, label));
        EXPECT_EQ(label.bitmap.size(), QSize(c.side, c.side));
    }
    // An empty item leaves the picture as it was.
    const QImage before = label.bitmap;
    EXPECT_FALSE(renderQrCode(QString(), label.bitmap, label));
    EXPECT_FALSE(renderQrCode(QStringLiteral(""), label.bitmap, label));
    EXPECT_EQ(label.bitmap, before);
}

// Version 40 has 177 modules; with the margin and scale 1 (label width 0) that is the 179 checked
// below. One byte more fits no symbol.
TEST(QrRender, TextsNoSymbolHoldsLeaveTheTargetAlone) {
    // Version 40 at level M holds 2331 bytes.
    QImage picture;
    ASSERT_TRUE(renderQrCode(QString(2331, QLatin1Char('x')), picture, 0));
    EXPECT_EQ(picture.size(), QSize(179, 179));

    const QString cannot[] = {
        QString(2332, QLatin1Char('x')),
        QString(QChar(0)) + QStringLiteral("abc"), // the encoder reads up to the first NUL
    };
    for (const auto& text : cannot) {
        QImage target = redSquare();
        EXPECT_FALSE(renderQrCode(text, target, 100)) << text.size();
        EXPECT_EQ(target, redSquare());
    }
}

// Width 60 gives scale 3 (27*3 = 81), so each 3 by 3 target is replaced by an 81 by 81 picture in
// its own format. Even the 1-bit Mono target converts back to the reference exactly.
TEST(QrRender, TargetKeepsItsPixelFormat) {
    QImage reference;
    ASSERT_TRUE(renderQrCode(text25, reference, 60));
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32,
                                        QImage::Format_Grayscale8, QImage::Format_Mono}) {
        QImage target(3, 3, format);
        target.fill(Qt::black);
        ASSERT_TRUE(renderQrCode(text25, target, 60)) << format;
        EXPECT_EQ(target.format(), format);
        EXPECT_TRUE(target.convertToFormat(QImage::Format_RGB32) == reference) << format;
    }
}

// At 30000 the scale would be 1112, a picture 30024 pixels on a side. Both widths, the second
// being the largest int, are refused instead of drawn.
TEST(QrRender, OversizedLabelIsRefused) {
    QImage target = redSquare();
    for (int width : {30000, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(renderQrCode(text25, target, width)) << width;
        EXPECT_EQ(target, redSquare()) << width;
    }
}

} // namespace
