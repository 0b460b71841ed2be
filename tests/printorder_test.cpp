/*
 * Tests the sheet range parser, the page order of a print run, the progress caption and
 * SheetCursor, which steps the labels' values from sheet to sheet. PrintOrder turns a range, a
 * copy count and collation into numbered pages, and playPrintRun walks those pages. For each page
 * it steps the cursor, calls a page callback and asks a stop predicate whether to go on. When the
 * cursor is destroyed, sequential and text labels go back to their first value, while image labels
 * keep their last item.
 */
#include "sheet/mylabel.h"
#include "sheet/printorder.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Each side defaults to zero when it cannot be read. "7" fills both sides, and "$10" or "0x20" are
// read as hex (16 and 32). A blank before the dash ("3 -4") loses the left side, a third part
// ("10-20-30") loses the right, and an overflowing number becomes zero. A reversed range ("30-5")
// is kept as it is.
TEST(ParseSheetRange, ReadsBothSidesWithDefaultZero) {
    const struct {
        const char* text;
        SheetRange range;
    } cases[] = {
        {"10-20", {10, 20}}, {"7", {7, 7}},    {"-5", {0, 5}},        {"abc", {0, 0}},
        {"", {0, 0}},        {"5-", {5, 0}},   {"10-20-30", {10, 0}}, {"$10-0x20", {16, 32}},
        {" 3- 4", {3, 4}},   {"3 -4", {0, 4}}, {"30-5", {30, 5}},     {"99999999999-1", {0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseSheetRange(QString::fromLatin1(c.text)), c.range) << c.text;
}

// Collects the sheet of each page, in page order.
std::vector<int64_t> sheetsOf(const PrintOrder& order) {
    std::vector<int64_t> sheets;
    for (const PrintPage& page : order.pages())
        sheets.push_back(page.sheet);
    return sheets;
}

// Collated runs walk the whole range once per copy, and uncollated runs repeat each sheet copies
// times. A reversed range, or zero or negative copies, gives no pages.
TEST(PrintOrder, PagesComeCollatedOrSheetBySheet) {
    const struct {
        int32_t from, to, copies;
        bool collate;
        std::vector<int64_t> sheets;
    } cases[] = {
        {3, 4, 2, true, {3, 4, 3, 4}}, {3, 4, 2, false, {3, 3, 4, 4}},
        {1, 3, 1, true, {1, 2, 3}},    {1, 3, 1, false, {1, 2, 3}},
        {2, 2, 3, true, {2, 2, 2}},    {5, 3, 2, true, {}},
        {5, 3, 2, false, {}},          {1, 3, 0, true, {}},
        {1, 3, 0, false, {}},          {1, 3, -4, false, {}},
    };
    for (const auto& c : cases) {
        const PrintOrder order(c.from, c.to, c.copies, c.collate);
        EXPECT_EQ(sheetsOf(order), c.sheets)
            << c.from << "-" << c.to << " x" << c.copies << (c.collate ? " collated" : "");
        EXPECT_EQ(order.totalPages(), int64_t(c.sheets.size())) << c.from << "-" << c.to;
        // Page numbers count from 1 across the whole run, not per copy.
        int64_t expected = 1;
        for (const PrintPage& page : order.pages())
            EXPECT_EQ(page.number, expected++);
    }
}

// Totals need 64 bits: 2^31-1 sheets times 10000 copies, or the full 32-bit range (2^32 sheets)
// times 2, overflow int32.
TEST(PrintOrder, CountsAndEndsBeyondThirtyTwoBits) {
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(PrintOrder(1, top, 10000, true).totalPages(), int64_t(top) * 10000);
    EXPECT_EQ(PrintOrder(std::numeric_limits<int32_t>::min(), top, 2, false).totalPages(),
              (int64_t(1) << 32) * 2);
    // A range that ends at the largest sheet number still ends.
    EXPECT_EQ(sheetsOf(PrintOrder(top - 1, top, 1, true)), (std::vector<int64_t>{top - 1, top}));
}

TEST(ProgressCaption, InBothLanguages) {
    // progressCaption reads the global uiSpanish, so it is restored for the tests that follow.
    const bool saved = uiSpanish;
    uiSpanish = false;
    EXPECT_EQ(progressCaption(3, 20), QStringLiteral("Printing 3 of 20"));
    uiSpanish = true;
    EXPECT_EQ(progressCaption(3, 20), QStringLiteral("Imprimiendo 3 de 20"));
    uiSpanish = saved;
}

class SheetCursorTest : public ::testing::Test {
protected:
    // owned keeps the labels alive; labels holds their raw pointers in creation order, which is
    // what SheetCursor is given.
    MyLabel* add(LabelType type) {
        owned.push_back(std::make_unique<MyLabel>(10, nullptr, type, false));
        labels.push_back(owned.back().get());
        return labels.back();
    }
    MyLabel* sequential(int64_t desde, int32_t incremento) {
        MyLabel* label = add(ltSequential);
        label->desde = desde;
        label->incremento = incremento;
        return label;
    }
    MyLabel* listLabel(LabelType type, QStringList items) {
        MyLabel* label = add(type);
        label->vData = std::move(items);
        return label;
    }

    // What label shows on each page of a run, printed as the Print command does: the cursor
    // made, seek to the first sheet when a range was chosen, then the pages.
    std::vector<QString> run(MyLabel* label, int32_t from, int32_t to, int32_t copies, bool collate,
                             bool range = true) {
        std::vector<QString> shown;
        SheetCursor cursor(labels);
        // Without a range the cursor starts where the labels already are, at their first value.
        if (range) cursor.seek(from);
        // The stop predicate never stops the run, and each page records the label's current
        // number, or its current item for list labels.
        playPrintRun(
            PrintOrder(from, to, copies, collate), &cursor, [] { return false; },
            [&](const PrintPage&) {
                shown.push_back(label->type == ltSequential ? QString::number(label->currentValue)
                                                            : label->currentItem);
            });
        return shown;
    }

    FakeLabelHost host;
    std::vector<std::unique_ptr<MyLabel>> owned;
    std::vector<MyLabel*> labels;
};

using Shown = std::vector<QString>;
Shown shown(std::initializer_list<const char*> texts) {
    Shown list;
    for (const char* t : texts)
        list.push_back(QString::fromUtf8(t));
    return list;
}

// Sheet n shows desde + (n-1)*incremento, so sheet 3 is 100 + 2*10 = 120, and a second pass seeks
// back to 120.
TEST_F(SheetCursorTest, SequentialValuesOfARange) {
    MyLabel* label = sequential(100, 10);
    EXPECT_EQ(run(label, 3, 4, 2, true), shown({"120", "130", "120", "130"}));
    EXPECT_EQ(run(label, 3, 4, 2, false), shown({"120", "120", "130", "130"}));
    EXPECT_EQ(run(label, 1, 3, 1, true, false), shown({"100", "110", "120"}));
    EXPECT_EQ(run(label, 5, 3, 2, true), shown({}));
}

// Values wrap in two's complement: max-1, max, then min and min+1.
TEST_F(SheetCursorTest, ValuesWrapThroughSixtyFourBits) {
    constexpr int64_t top = std::numeric_limits<int64_t>::max();
    constexpr int64_t bottom = std::numeric_limits<int64_t>::min();
    MyLabel* up = sequential(top - 1, 1);
    EXPECT_EQ(run(up, 1, 4, 1, true, false),
              shown({"9223372036854775806", "9223372036854775807", "-9223372036854775808",
                     "-9223372036854775807"}));
    MyLabel* down = sequential(bottom, std::numeric_limits<int32_t>::min());
    // Sheet 3 is two of the widest steps (2^32 together) below the smallest value: 2^63 - 2^32.
    EXPECT_EQ(run(down, 3, 3, 1, true), shown({"9223372032559808512"}));
}

// Sheet n shows item n-1 of the list, and any sheet past the end shows the last item.
TEST_F(SheetCursorTest, ListsRepeatTheirLastItem) {
    MyLabel* text = listLabel(ltVariableText, {"a", "b", "c"});
    EXPECT_EQ(run(text, 1, 5, 1, true, false), shown({"a", "b", "c", "c", "c"}));
    // A range that starts beyond the end of the list.
    EXPECT_EQ(run(text, 5, 6, 1, true), shown({"c", "c"}));
    // Every pass goes back to the first sheet of the range...
    EXPECT_EQ(run(text, 2, 3, 2, true), shown({"b", "c", "b", "c"}));
    // ...but a list shorter than that sheet stays on the item it has.
    EXPECT_EQ(run(text, 5, 6, 2, true), shown({"c", "c", "c", "c"}));
}

TEST_F(SheetCursorTest, AnEmptyListKeepsOneItemForTheRun) {
    // A text label shows the void text on every sheet; an image or QR label has no item on any
    // sheet, whatever it had before the run, with or without a range and on every pass.
    MyLabel* text = listLabel(ltVariableText, {});
    EXPECT_EQ(run(text, 1, 2, 1, true, false), shown({"{void}", "{void}"}));
    EXPECT_EQ(run(text, 2, 3, 2, true), shown({"{void}", "{void}", "{void}", "{void}"}));
    for (LabelType kind : {ltVariableImage, ltVariableQR}) {
        SCOPED_TRACE(int(kind));
        MyLabel* picture = listLabel(kind, {});
        picture->currentItem = QStringLiteral("before.png");
        EXPECT_EQ(run(picture, 1, 2, 2, true, false), shown({"", "", "", ""}));
        picture->currentItem = QStringLiteral("before.png");
        EXPECT_EQ(run(picture, 2, 3, 1, true), shown({"", ""}));
        EXPECT_EQ(run(picture, 1, 3, 2, false, false), shown({"", "", "", "", "", ""}));
    }
}

// formatNumber and drawText set the shown text before the run. The cursor's destruction at the end
// of run brings the number back to 7 and its text to "0007".
TEST_F(SheetCursorTest, TextLabelsGoBackToTheirFirstValue) {
    MyLabel* number = sequential(7, 5);
    MyLabel* text = listLabel(ltVariableText, {"first", "second", "third"});
    MyLabel* image = listLabel(ltVariableImage, {"1.png", "2.png", "3.png"});
    number->formatNumber(number->desde);
    number->drawText();
    run(number, 2, 3, 1, true);
    EXPECT_EQ(number->currentValue, 7);
    EXPECT_EQ(number->texto, QStringLiteral("0007"));
    EXPECT_EQ(number->shownText(), QStringLiteral("0007"));
    EXPECT_EQ(text->currentItem, QStringLiteral("first"));
    EXPECT_EQ(text->shownText(), QStringLiteral("first"));
    // Image and QR labels keep the item of the last sheet printed.
    EXPECT_EQ(image->currentItem, QStringLiteral("3.png"));
}

// The predicate is asked after each page, so the run ends once three values are recorded and
// returns 3. The cursor's destruction then puts the label back on sheet 1.
TEST_F(SheetCursorTest, AStopLeavesTheLabelsAlone) {
    MyLabel* number = sequential(1, 1);
    int64_t printed = 0;
    std::vector<int64_t> stopAfterPage3;
    {
        SheetCursor cursor(labels);
        printed = playPrintRun(
            PrintOrder(1, 10, 1, true), &cursor, [&] { return stopAfterPage3.size() == 3; },
            [&](const PrintPage&) { stopAfterPage3.push_back(number->currentValue); });
        // No page and no step after the stop: the label is still on sheet 3.
        EXPECT_EQ(number->currentValue, 3);
    }
    EXPECT_EQ(printed, 3);
    EXPECT_EQ(stopAfterPage3, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(number->currentValue, 1);
}

// After advanceDocumentEpoch, neither advance nor the cursor's destruction changes the label: it
// stays at 5 instead of going to 6 or back to 1.
TEST_F(SheetCursorTest, LabelsOfAClosedDocumentAreNotTouched) {
    MyLabel* number = sequential(1, 1);
    {
        SheetCursor cursor(labels);
        cursor.seek(5);
        advanceDocumentEpoch();
        cursor.advance();
        EXPECT_EQ(number->currentValue, 5);
    }
    EXPECT_EQ(number->currentValue, 5);
}

// With zero copies no page callback runs and the run returns 0, yet the cursor still steps sheets
// 1 to 4 and ends on 5.
TEST_F(SheetCursorTest, NoCopiesStillWalksTheSheets) {
    MyLabel* number = sequential(1, 1);
    SheetCursor cursor(labels);
    EXPECT_EQ(playPrintRun(
                  PrintOrder(1, 4, 0, false), &cursor, [] { return false; },
                  [](const PrintPage&) { FAIL() << "no page expected"; }),
              0);
    EXPECT_EQ(number->currentValue, 5);
}

} // namespace
