// The plain rules behind editing on the sheet: where the resize handles sit and how a handle drag
// changes a label, how the property boxes read what is typed, and where dragging and nudging put
// a label.

#include "editor/propertyboxes.h"
#include "editor/resizehandles.h"
#include "platform/numconv.h"
#include "sheet/printorder.h"
#include "sheet/projectfile.h"

#include <QRect>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <ostream>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_BEGIN_NAMESPACE
static void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << '(' << r.x() << ", " << r.y() << ") " << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace {

TEST(ResizeHandleGeometry, EachHandleIsASevenPixelSquareOnItsCornerOrEdgeMiddle) {
    const QPoint corners[kHandleCount] = {{37, 27}, {87, 27}, {137, 27}, {37, 57},
                                          {37, 87}, {87, 87}, {137, 87}, {137, 57}};
    // 101 x 61: the middle handles use the halves 50 and 30, as for 100 x 60.
    const QPoint odd[kHandleCount] = {{37, 27}, {87, 27}, {138, 27}, {37, 57},
                                      {37, 88}, {87, 88}, {138, 88}, {138, 57}};
    for (int i = 0; i < kHandleCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handleRect(i, QRect(40, 30, 100, 60)), QRect(corners[i], QSize(7, 7)));
        EXPECT_EQ(handleRect(i, QRect(40, 30, 101, 61)).topLeft(), odd[i]);
    }
    // A label off the sheet's corner has its handles there too.
    EXPECT_EQ(handleRect(0, QRect(-20, -5, 30, 30)).topLeft(), QPoint(-23, -8));
}

struct DragCase {
    const char* name;
    int tag;
    QRect bounds;
    QPoint point;
    QPoint mouse;
    QRect resized;
    QPoint nextPoint;
};

TEST(ResizeHandleGeometry, AHandleDragMovesItsEdgesDownToFourteenPixels) {
    const QRect label(40, 30, 100, 60);
    const QPoint from(500, 400);
    const DragCase cases[] = {
        {"top-left, up and left", 10, label, from, {490, 390}, {30, 20, 110, 70}, {490, 390}},
        {"top, only the top edge", 11, label, from, {530, 380}, {40, 10, 100, 80}, {530, 380}},
        {"top-right", 12, label, from, {520, 410}, {40, 40, 120, 50}, {520, 410}},
        {"left", 13, label, from, {480, 420}, {20, 30, 120, 60}, {480, 420}},
        {"bottom-left", 14, label, from, {510, 405}, {50, 30, 90, 65}, {510, 405}},
        {"bottom", 15, label, from, {400, 420}, {40, 30, 100, 80}, {400, 420}},
        {"bottom-right", 16, label, from, {505, 395}, {40, 30, 105, 55}, {505, 395}},
        {"right", 17, label, from, {550, 300}, {40, 30, 150, 60}, {550, 300}},
        // The minimum: the edge stops 14 pixels from the other one, and the point with it.
        {"right, 100 to the left of a 60-wide label",
         17,
         {40, 30, 60, 60},
         from,
         {400, 400},
         {40, 30, 14, 60},
         {454, 400}},
        {"left, past the right edge", 13, label, from, {700, 400}, {126, 30, 14, 60}, {586, 400}},
        {"top, past the bottom", 11, label, from, {500, 600}, {40, 76, 100, 14}, {500, 446}},
        {"bottom, above the top", 15, label, from, {500, 300}, {40, 30, 100, 14}, {500, 354}},
        {"bottom-right, both limited", 16, label, from, {0, 0}, {40, 30, 14, 14}, {414, 354}},
        // A label smaller than the minimum jumps to it at the first step.
        {"right on a 10-wide label", 17, {0, 0, 10, 10}, from, from, {0, 0, 14, 10}, {504, 400}},
        {"no handle", 18, label, from, {0, 0}, label, from},
        {"no handle", 9, label, from, {0, 0}, label, from},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HandleDragStep step = handleDragStep(c.tag, c.bounds, c.point, c.mouse);
        EXPECT_EQ(step.bounds, c.resized);
        EXPECT_EQ(step.point, c.nextPoint);
    }
}

TEST(ResizeHandleGeometry, AStoppedEdgeFollowsAgainOnlyPastWhereItStopped) {
    QRect bounds(40, 30, 60, 60);
    QPoint point(500, 400);
    // 100 pixels to the left: the label is 14 wide, its edge stopped at 454.
    HandleDragStep step = handleDragStep(17, bounds, point, QPoint(400, 400));
    EXPECT_EQ(step.bounds.width(), 14);
    // Back to 440 and 454: nothing yet; 470: 16 pixels more.
    for (const int x : {440, 454}) {
        step = handleDragStep(17, step.bounds, step.point, QPoint(x, 400));
        EXPECT_EQ(step.bounds.width(), 14) << x;
    }
    step = handleDragStep(17, step.bounds, step.point, QPoint(470, 400));
    EXPECT_EQ(step.bounds.width(), 30);
    EXPECT_EQ(step.point, QPoint(470, 400));
}

TEST(PropertyBoxes, MillimetresReadOnlyAWholeNumberWithAPoint) {
    const std::pair<QString, std::optional<double>> cases[] = {
        {QStringLiteral("12.5"), 12.5},
        {QStringLiteral("  -3.25 "), -3.25},
        {QStringLiteral("+.5"), 0.5},
        {QStringLiteral("1e2"), 100.0},
        {QStringLiteral("7."), 7.0},
        {QStringLiteral("0"), 0.0},
        // A number with something after it is no number: its leading digits would put the label
        // off without a word.
        {QStringLiteral("12,5"), std::nullopt},
        {QStringLiteral("-3.25mm"), std::nullopt},
        {QStringLiteral("12abc"), std::nullopt},
        {QStringLiteral("1e"), std::nullopt},
        {QStringLiteral("1.2.3"), std::nullopt},
        // No number at all, or none a double holds: nothing, never the sheet's edge.
        {QString(), std::nullopt},
        {QStringLiteral(" "), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("1e999"), std::nullopt},
    };
    for (const auto& [typed, mm] : cases)
        EXPECT_EQ(boxMillimetres(typed), mm) << typed.toStdString();
}

// A picture's size box shows its millimetres with the fewest decimals that read back as its own
// pixels, so that the box committed as it shows leaves the label's size alone. Every side up to
// 3000 pixels and a spread beyond to the longest a project file holds, on an ordinary screen (1920
// pixels over 508 mm, 96 dpi), on the tests' screen (1920 over 527) and on a fine one (a 15.6" 4K
// screen, 3840 over 344 mm, where one decimal is not always enough).
TEST(PropertyBoxes, ASizeBoxShowsMillimetresThatReadBackAsTheSamePixels) {
    const struct { int pixels, millimetres; } screens[] = {{1920, 508}, {1920, 527}, {3840, 344}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message()
                     << screen.pixels << " px over " << screen.millimetres << " mm");
        const SheetScale scale{screen.pixels, screen.millimetres};
        for (int px = 1; px <= maxLabelSidePx; px += px < 3000 ? 1 : 97) {
            const QString text = sideMillimetresText(px, scale);
            // Read as the box reads it, the same pixels.
            const std::optional<double> read = boxMillimetres(text);
            ASSERT_TRUE(read.has_value()) << px << " px: " << text.toStdString();
            ASSERT_EQ(std::lround(*read * screen.pixels / screen.millimetres), px)
                << text.toStdString();
            // The millimetres rounded, to no more decimals than it takes.
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
            const double mm = double(screen.millimetres) * px / screen.pixels;
            ASSERT_NEAR(*read, mm, 0.5 * std::pow(10.0, -decimals) + 1e-9) << px;
            if (decimals > 0) {
                const QString shorter = formatDecimals(mm, decimals - 1);
                ASSERT_NE(std::lround(shorter.toDouble() * screen.pixels / screen.millimetres), px)
                    << px << " px: " << text.toStdString() << " where " << shorter.toStdString()
                    << " would do";
            }
            ASSERT_LE(decimals, screen.pixels / screen.millimetres < 10 ? 1 : 2) << px;
        }
    }
    // Worked out by hand.
    const struct {
        int pixels, millimetres, px;
        const char* shown;
    } cases[] = {
        {1920, 527, 109, "30"},    {1920, 527, 111, "30.5"},  {1920, 527, 150, "41.2"},
        {1920, 527, 122, "33.5"},  {1920, 527, 1, "0.3"},     {1920, 508, 378, "100"},
        {1920, 508, 115, "30.4"},  {3840, 344, 335, "30"},    {3840, 344, 5, "0.45"},
        {3840, 344, 350, "31.35"}, {3840, 344, 341, "30.55"}, {3840, 344, 340, "30.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sideMillimetresText(c.px, SheetScale{c.pixels, c.millimetres}),
                  QString::fromLatin1(c.shown))
            << c.px << " px at " << c.pixels << "/" << c.millimetres;
}

TEST(PropertyBoxes, IntegerBoxesReadOnlyWholeIntegersOfTheirType) {
    const struct {
        const char* typed;
        std::optional<int32_t> narrow;
        std::optional<int64_t> wide;
    } cases[] = {
        {"12", 12, 12},
        {"-5", -5, -5},
        {" 7", 7, 7},
        {"$1F", 31, 31},
        {"0", 0, 0},
        {"2147483648", std::nullopt, 2147483648LL},
        {"12345678901234567890", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"tres", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boxInteger(QString::fromLatin1(c.typed)), c.narrow) << c.typed;
        EXPECT_EQ(boxInteger64(QString::fromLatin1(c.typed)), c.wide) << c.typed;
    }
}

TEST(PropertyBoxes, SizesAndPositionsStayWhereTheProjectFileCanHoldThem) {
    EXPECT_FALSE(labelSideFits(0));
    EXPECT_TRUE(labelSideFits(1));
    EXPECT_TRUE(labelSideFits(100000));
    EXPECT_FALSE(labelSideFits(100001));
    EXPECT_FALSE(labelSideFits(-5));
    EXPECT_TRUE(labelPositionFits(-1000000));
    EXPECT_TRUE(labelPositionFits(1000000));
    EXPECT_FALSE(labelPositionFits(1000001));
    EXPECT_FALSE(labelPositionFits(std::numeric_limits<int32_t>::min()));
}

TEST(PropertyBoxes, SlantIsTenthsOfADegreeReducedOnlyWhenItWouldNotFit) {
    const std::pair<QString, std::optional<int32_t>> cases[] = {
        {QStringLiteral("-45"), -450},
        {QStringLiteral("90"), 900},
        {QStringLiteral("720"), 7200},
        {QString(), std::nullopt},
        {QStringLiteral("x"), std::nullopt},
        {QStringLiteral("99999999999"), std::nullopt},
        {QStringLiteral("$10"), 160},
        {QStringLiteral("214748364"), 2147483640},
        // 10 x 2147483647 = 21474836470, which is 1270 modulo 3600; the sign stays.
        {QStringLiteral("2147483647"), 1270},
        {QStringLiteral("-2147483648"), -1280},
    };
    for (const auto& [typed, tenths] : cases)
        EXPECT_EQ(slantFromBox(typed), tenths) << typed.toStdString();
}

TEST(PropertyBoxes, TheFillCharacterIsTheFirstOneOrABlank) {
    EXPECT_EQ(fillCharacterFromBox(QStringLiteral("*x")), QChar(u'*'));
    EXPECT_EQ(fillCharacterFromBox(QString()), QChar(u' '));
    EXPECT_EQ(fillCharacterFromBox(QStringLiteral("\u00F1")), QChar(u'\u00F1'));
    // Half of a surrogate pair cannot be written to the project file.
    EXPECT_EQ(fillCharacterFromBox(QStringLiteral("\U0001F600")), std::nullopt);
    EXPECT_EQ(fillCharacterFromBox(QString(QChar(0xDC00))), std::nullopt);

    EXPECT_EQ(firstCharacter(QStringLiteral("ab")), QStringLiteral("a"));
    EXPECT_EQ(firstCharacter(QStringLiteral("\U0001F600b")), QStringLiteral("\U0001F600"));
    EXPECT_EQ(firstCharacter(QString()), QString());
}

TEST(PropertyBoxes, KeysPassIntoTheIntegerBoxesOnlyWhenTheTextStaysAnInteger) {
    EXPECT_EQ(textWithoutSelection(QStringLiteral("12345"), 1, 2), QStringLiteral("145"));
    EXPECT_EQ(textWithoutSelection(QStringLiteral("12345"), 0, 0), QStringLiteral("12345"));
    EXPECT_EQ(textWithoutSelection(QStringLiteral("12345"), -1, 0), QStringLiteral("12345"));
    EXPECT_EQ(textWithoutSelection(QStringLiteral("12345"), 3, 2), QStringLiteral("123"));

    struct KeyCase {
        const char* rest;
        int at;
        char16_t key;
        bool passes;
    };
    const KeyCase cases[] = {
        {"", 0, u'-', true},
        {"-", 1, u'-', false},
        {"-", 1, u'5', true},
        {"5", 0, u'-', true},
        {"5", 1, u'-', false},
        {"-5", 0, u'-', false},
        {"1", 1, u'2', true},
        {"", 0, u'x', false},
        {"12", 1, u'.', false},
        {"214748364", 9, u'7', true},
        {"214748364", 9, u'8', false},
        {"-214748364", 10, u'8', true},
        {"-214748364", 10, u'9', false},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(integerKeyPasses(QString::fromLatin1(c.rest), c.at, QChar(c.key)), c.passes)
            << c.rest << " + " << char(c.key) << " at " << c.at;

    for (const char16_t key : {u'-', u'.', u',', u'0', u'9'})
        EXPECT_TRUE(numberKeyPasses(QChar(key)));
    for (const char16_t key : {u'e', u'+', u' ', u'\u0661'})
        EXPECT_FALSE(numberKeyPasses(QChar(key)));
}

// A decimal comma comes into the millimetre boxes as the point they read; a picture's size takes
// nothing but digits and separators.
TEST(PropertyBoxes, AMillimetreBoxTakesADecimalCommaAsThePoint) {
    MillimetreValidator position(MillimetreValidator::Box::Position, nullptr);
    MillimetreValidator size(MillimetreValidator::Box::Size, nullptr);
    const struct {
        const char* input;
        const char* becomes;
        bool sizeTakesIt;
    } cases[] = {
        {"12,5", "12.5", true},
        {"12.5", "12.5", true},
        {",5", ".5", true},
        {"1,2,3", "1.2.3", true},
        {"", "", true},
        {"30", "30", true},
        {"-12,5", "-12.5", false},
        {"12,5 mm", "12.5 mm", false},
        {"abc", "abc", false},
        {"1e3", "1e3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        for (const MillimetreValidator* validator : {&position, &size}) {
            QString text = QString::fromLatin1(c.input);
            int pos = int(text.size());
            const QValidator::State state = validator->validate(text, pos);
            EXPECT_EQ(text, QString::fromLatin1(c.becomes));
            EXPECT_EQ(pos, int(text.size()));
            if (validator == &position)
                EXPECT_EQ(state, QValidator::Acceptable);
            else
                EXPECT_EQ(state, c.sizeTakesIt ? QValidator::Acceptable : QValidator::Invalid);
        }
    }
    // Read, the comma's text is the number with a point; more than one separator is no number.
    EXPECT_EQ(boxMillimetres(withDecimalPoint(QStringLiteral("12,5"))), 12.5);
    EXPECT_EQ(boxMillimetres(withDecimalPoint(QStringLiteral("1,234.5"))), std::nullopt);
}

TEST(PropertyBoxes, TheSheetCountIsNeverNegative) {
    EXPECT_EQ(readSheetCount(QStringLiteral("25"), 0), 25);
    EXPECT_EQ(readSheetCount(QStringLiteral("-5"), 7), 0);
    EXPECT_EQ(readSheetCount(QStringLiteral("0"), 7), 0);
    EXPECT_EQ(readSheetCount(QStringLiteral("3000000000"), 0), 0);
    EXPECT_EQ(readSheetCount(QStringLiteral("3000000000"), 1), 1);
    EXPECT_EQ(readSheetCount(QString(), -1), -1);
    EXPECT_EQ(readSheetCount(QStringLiteral("-1"), -1), 0);
    EXPECT_EQ(readSheetCount(QStringLiteral("$1F"), 0), 31);
}

TEST(LabelPlacement, ADraggedLabelStaysOnTheSheet) {
    const QSize sheet(765, 1082);
    const QSize label(109, 109);
    const std::pair<QPoint, QPoint> cases[] = {
        {{100, 50}, {100, 50}},   {{-30, 50}, {0, 50}},      {{100, -1}, {100, 0}},
        {{700, 50}, {656, 50}},   {{100, 2000}, {100, 973}}, {{-5, 5000}, {0, 973}},
        {{656, 973}, {656, 973}},
    };
    for (const auto& [wanted, at] : cases)
        EXPECT_EQ(dragPositionOnSheet(wanted, label, sheet), at);

    // Wider than the sheet: at 0 while the position is negative, then with its right edge on
    // the sheet's, which puts its left edge off the sheet.
    const QSize wide(1000, 50);
    EXPECT_EQ(dragPositionOnSheet(QPoint(-1, 0), wide, sheet).x(), 0);
    EXPECT_EQ(dragPositionOnSheet(QPoint(0, 0), wide, sheet).x(), 765 - 1000);
    EXPECT_EQ(dragPositionOnSheet(QPoint(300, 0), wide, sheet).x(), 765 - 1000);
}

TEST(LabelPlacement, NudgesStopAtTheSheetsEdges) {
    const QSize sheet(765, 1082);
    const QPoint left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
    EXPECT_EQ(nudgedPosition(QRect(0, 10, 50, 20), sheet, left), std::nullopt);
    EXPECT_EQ(nudgedPosition(QRect(1, 10, 50, 20), sheet, left), QPoint(0, 10));
    EXPECT_EQ(nudgedPosition(QRect(714, 10, 50, 20), sheet, right), QPoint(715, 10));
    EXPECT_EQ(nudgedPosition(QRect(715, 10, 50, 20), sheet, right), std::nullopt);
    EXPECT_EQ(nudgedPosition(QRect(5, 0, 50, 20), sheet, up), std::nullopt);
    EXPECT_EQ(nudgedPosition(QRect(5, 1062, 50, 20), sheet, down), std::nullopt);
    EXPECT_EQ(nudgedPosition(QRect(5, 1061, 50, 20), sheet, down), QPoint(5, 1062));
    // Beyond an edge a label can only go back towards it.
    EXPECT_EQ(nudgedPosition(QRect(-20, 10, 50, 20), sheet, left), std::nullopt);
    EXPECT_EQ(nudgedPosition(QRect(800, 10, 50, 20), sheet, left), QPoint(799, 10));
    EXPECT_EQ(nudgedPosition(QRect(800, 10, 50, 20), sheet, right), std::nullopt);
}

} // namespace
