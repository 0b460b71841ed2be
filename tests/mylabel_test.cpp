/*
 * Checks the MyLabel widget against a FakeLabelHost that each test builds as a fixture member. The
 * tests cover what a new label of each kind holds, how it picks and advances its variable items,
 * what a copy keeps, how it draws and clears its selection frame, and what it reports to the host.
 * Every label built here becomes a child of the host's sheet panel, whatever owner it is given,
 * and several checks read the host's millimetre scale and counters. rotatedTextBox and
 * normalizeAngle are tested on their own, with angles in tenths of a degree.
 */
#include "sheet/itemlist.h"
#include "sheet/labelhost.h"
#include "sheet/mylabel.h"
#include "sheet/strings.h"
#include "sheet/textlayout.h"
#include "tests/testutil.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LabelTest : public ::testing::Test {
protected:
    // uiSpanish is read when a label is made. It is false on entry and set back to false on exit,
    // so a test that turns it on cannot change the language of the next test.
    void SetUp() override { uiSpanish = false; }
    void TearDown() override { uiSpanish = false; }
    FakeLabelHost host; // 1920 px over 508 mm
};

TEST_F(LabelTest, NewLabelsHaveTheirKindsDefaults) {
    // The first argument is kept in nPliegos, here 10. The owner is null, yet the label's parent
    // is the host's sheet panel.
    MyLabel seq(10, nullptr, ltSequential, true);
    EXPECT_EQ(seq.texto, "0000");
    EXPECT_EQ(seq.toolTip(), langText(52));
    EXPECT_EQ(seq.parentWidget(), host.sheetPanel());
    EXPECT_EQ(seq.desde, 0);
    EXPECT_EQ(seq.incremento, 1);
    EXPECT_EQ(seq.digitos, 4);
    EXPECT_EQ(seq.completarCon, QLatin1Char('0'));
    EXPECT_EQ(seq.nPliegos, 10u);
    EXPECT_FALSE(seq.isTransparent());
    // The label is the size of its text in Arial 20.
    EXPECT_EQ(seq.labelFont.font.family(), "Arial");
    EXPECT_EQ(seq.labelFont.font.pointSize(), 20);
    const QFont pixels = fontAtDpi(seq.labelFont, seq.logicalDpiY());
    // This is only checked at 96 dpi, where 20 pt is 20 * 96 / 72 = 26.7, so 27 px. At any other
    // dpi the value is compared with itself.
    EXPECT_EQ(pixels.pixelSize(), seq.logicalDpiY() == 96 ? 27 : pixels.pixelSize());
    const QFontMetrics fm(pixels, &seq);
    // The width is the advance of "0000" and the height is the font's line height, with no margin
    // added.
    EXPECT_EQ(seq.size(), QSize(fm.horizontalAdvance("0000"), fm.height()));
    EXPECT_EQ(seq.pos(), QPoint(0, 0));

    // With false as the last argument, the label stays hidden on the panel.
    MyLabel text(10, nullptr, ltVariableText, false);
    EXPECT_EQ(text.texto, "{void}");
    EXPECT_EQ(text.toolTip(), "Variable text");
    EXPECT_FALSE(text.isVisibleTo(host.sheetPanel()));

    struct {
        LabelType type;
        const char* hint;
    } pictures[] = {{ltVariableImage, "Variable image"}, {ltVariableQR, "Variable QR"}};
    for (const auto& c : pictures) {
        MyLabel label(1, nullptr, c.type, true);
        // 30 mm on the host's 1920 px over 508 mm is 30 * 1920 / 508 = 113.4, so 113 px.
        const int side = host.mmToPxX(30.0);
        EXPECT_EQ(side, 113);
        EXPECT_EQ(label.size(), QSize(side, side));
        EXPECT_TRUE(label.imagenEnBlanco);
        EXPECT_TRUE(label.texto.isEmpty());
        EXPECT_EQ(label.toolTip(), c.hint);
        // The placeholder: white with a grey frame one pixel larger than the label.
        EXPECT_EQ(label.picture().size(), QSize(side + 1, side + 1));
        EXPECT_EQ(label.picture().pixelColor(side / 2, side / 2), QColor(Qt::white));
        EXPECT_NE(label.picture().pixelColor(0, 0), QColor(Qt::white));
    }
}

TEST_F(LabelTest, HintKeepsTheLanguageOfCreation) {
    uiSpanish = true;
    MyLabel seq(1, nullptr, ltSequential, true);
    MyLabel text(1, nullptr, ltVariableText, true);
    // The tooltip and the void text are fixed when each label is made, so switching back
    // afterwards leaves both in Spanish.
    uiSpanish = false;
    EXPECT_EQ(seq.toolTip(), "Zembrolata");
    EXPECT_EQ(text.texto, QString::fromUtf16(u"{vac\u00EDa}"));
}

TEST_F(LabelTest, SelectVariableItemRepeatsTheLastItem) {
    MyLabel label(1, nullptr, ltVariableText, true);
    label.vData = {"a", "b", "c"};
    // Any index past the end, up to UINT64_MAX, selects the last item and sets currentIndex to its
    // position, 2.
    struct {
        uint64_t index;
        const char* item;
        int currentIndex;
    } cases[] = {{0, "a", 0}, {2, "c", 2}, {5, "c", 2}, {UINT64_MAX, "c", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(label.selectVariableItem(c.index), c.item) << c.index;
        EXPECT_EQ(label.currentItem, c.item);
        EXPECT_EQ(label.currentIndex, c.currentIndex);
    }
    // With no items, the call returns the void text and resets currentIndex to 0, but leaves texto
    // as it was.
    label.vData.clear();
    label.texto = "unchanged";
    EXPECT_EQ(label.selectVariableItem(3), "{void}");
    EXPECT_EQ(label.currentIndex, 0);
    EXPECT_EQ(label.texto, "unchanged");
}

TEST_F(LabelTest, AdvanceSheetStepsEveryLabel) {
    MyLabel down(1, nullptr, ltSequential, true);
    down.incremento = -3;
    down.currentValue = 10;
    MyLabel top(1, nullptr, ltSequential, true);
    top.incremento = 1;
    top.currentValue = INT64_MAX;
    MyLabel list(1, nullptr, ltVariableQR, true);
    list.vData = {"x", "y"};
    list.selectVariableItem(0);
    MyLabel empty(1, nullptr, ltVariableImage, true);

    const std::vector<MyLabel*> labels{&down, &top, &list, &empty};
    // One call moves every label one step. The counter at 10 with increment -3 goes to 7,
    // INT64_MAX plus 1 wraps to INT64_MIN, the list moves from "x" to "y", and the image label
    // with no items gets an empty item.
    advanceSheet(labels);
    EXPECT_EQ(down.currentValue, 7);
    EXPECT_EQ(top.currentValue, INT64_MIN); // wraps instead of overflowing
    EXPECT_EQ(list.currentItem, "y");
    EXPECT_EQ(empty.currentItem, QString()); // the void text is a text label's
    // A second step takes the counter to 4. The list stays on its last item at index 1 instead of
    // going back to "x".
    advanceSheet(labels);
    EXPECT_EQ(down.currentValue, 4);
    EXPECT_EQ(list.currentItem, "y");
    EXPECT_EQ(list.currentIndex, 1);
}

TEST_F(LabelTest, CopyKeepsDataButNotSelectionOrErrors) {
    MyLabel source(7, nullptr, ltVariableImage, true);
    source.move(40, 50);
    source.resize(80, 60);
    source.vData = {"/a.png", "/b.png"};
    source.currentIndex = 1;
    source.currentItem = "/b.png";
    source.failedItems = {1};
    source.itemErrors["/b.png"] = "broken";
    source.bitmap = QImage(20, 10, QImage::Format_RGB32);
    source.bitmap.fill(Qt::red);
    source.imagenEnBlanco = false;
    QImage shown(80, 60, QImage::Format_RGB32);
    shown.fill(Qt::blue);
    source.setPicture(shown);

    // The copy takes geometry, items, index, failed items, bitmap, picture and nPliegos from the
    // source. It does not take the current item, the item errors or the frame, and it starts
    // hidden.
    MyLabel copy(&source);
    EXPECT_FALSE(copy.isVisibleTo(host.sheetPanel()));
    EXPECT_EQ(copy.geometry(), QRect(40, 50, 80, 60));
    EXPECT_EQ(copy.vData, source.vData);
    EXPECT_EQ(copy.currentIndex, 1);
    EXPECT_TRUE(copy.currentItem.isEmpty());
    EXPECT_EQ(copy.failedItems, source.failedItems);
    EXPECT_TRUE(copy.itemErrors.empty());
    EXPECT_FALSE(copy.frameShown);
    EXPECT_FALSE(copy.imagenEnBlanco);
    EXPECT_EQ(copy.bitmap, source.bitmap);
    EXPECT_EQ(copy.picture(), source.picture());
    EXPECT_EQ(copy.nPliegos, 7u);
    EXPECT_EQ(copy.toolTip(), "Variable image");

    MyLabel text(1, nullptr, ltSequential, true);
    text.textoPrevio = "N-";
    // The prefix "N-" and 42 padded to the default four digits with '0' give "N-0042". The frame
    // is drawn first so the copy can show that it drops the frame but keeps the size.
    text.formatNumber(42);
    text.drawText();
    text.drawSelectionFrame();
    MyLabel textCopy(&text);
    EXPECT_EQ(textCopy.texto, "N-0042");
    EXPECT_FALSE(textCopy.frameShown);
    EXPECT_EQ(textCopy.size(), text.size());
}

TEST_F(LabelTest, DestroyingAPictureLabelHidesTheHandles) {
    MyLabel selected(1, nullptr, ltVariableQR, true);
    // Showing a QR label's selection turns the host's handles on. Destroying any image label, not
    // just the selected one, turns them off.
    selected.showSelection();
    EXPECT_TRUE(host.handlesVisible);
    { MyLabel other(1, nullptr, ltVariableImage, true); }
    EXPECT_FALSE(host.handlesVisible);

    // Destroying a text label makes no call to hide the handles, so the counter stays where it
    // was.
    const int hiddenBefore = host.handlesHidden;
    { MyLabel text(1, nullptr, ltSequential, true); }
    EXPECT_EQ(host.handlesHidden, hiddenBefore);
}

TEST_F(LabelTest, ItemsFromListBox) {
    ItemListBox box;
    MyLabel text(1, nullptr, ltVariableText, true);
    text.textoPrevio = "<";
    text.textoSig = ">";
    box.addItems({"first", "second"});
    // texto becomes prefix, first item, suffix: "<first>". With an empty box it becomes
    // "<{void}>".
    text.setItemsFromListBox(&box);
    EXPECT_EQ(text.vData, (QStringList{"first", "second"}));
    EXPECT_EQ(text.texto, "<first>");

    box.clear();
    text.setItemsFromListBox(&box);
    EXPECT_TRUE(text.vData.empty());
    EXPECT_EQ(text.texto, "<{void}>");

    MyLabel image(1, nullptr, ltVariableImage, true);
    const QImage placeholder = image.picture();
    box.addItems({"/x.png"});
    // An image label takes the items but changes neither texto nor its placeholder picture.
    image.setItemsFromListBox(&box);
    EXPECT_EQ(image.vData, QStringList{"/x.png"});
    EXPECT_TRUE(image.texto.isEmpty());
    EXPECT_EQ(image.picture(), placeholder);

    ItemListBox filled;
    filled.addItems({"stale"});
    // fillTextListBox replaces the box's contents with the text label's items, now none, so the
    // stale entry goes. fillImageQrListBox then refills the box from the image label's single
    // path.
    fillTextListBox(&filled, &text);
    EXPECT_EQ(filled.count(), 0);
    fillImageQrListBox(&filled, &image);
    ASSERT_EQ(filled.count(), 1);
    EXPECT_EQ(filled.itemText(0), "/x.png");
}

TEST_F(LabelTest, SelectionLooks) {
    MyLabel text(1, nullptr, ltSequential, true);
    const QImage plain = text.grab().toImage();
    text.drawSelectionFrame();
    EXPECT_TRUE(text.frameShown);
    const QImage framed = text.grab().toImage();
    EXPECT_NE(framed, plain);
    // Counts the mid-grey pixels on the top row. More than a quarter of the width means a dotted
    // frame was drawn.
    int grey = 0;
    for (int x = 0; x < framed.width(); ++x)
        grey += framed.pixelColor(x, 0) == QColor(128, 128, 128);
    EXPECT_GT(grey, framed.width() / 4); // dotted along the top edge
    text.drawSelectionFrame();           // a second frame is not drawn over the first
    EXPECT_EQ(text.grab().toImage(), framed);
    // clearHighlight only makes the background transparent. The frame stays until
    // eraseSelectionFrame, after which the label looks as it did before.
    text.clearHighlight();
    EXPECT_TRUE(text.isTransparent());
    EXPECT_TRUE(text.frameShown);
    text.showSelection();
    EXPECT_FALSE(text.isTransparent());
    text.eraseSelectionFrame();
    EXPECT_FALSE(text.frameShown);
    EXPECT_EQ(text.grab().toImage(), plain);

    MyLabel image(1, nullptr, ltVariableImage, true);
    image.drawSelectionFrame();
    EXPECT_FALSE(image.frameShown);

    text.showSelection();
    text.drawSelectionFrame();
    // deselectAllLabels clears both the highlight and the frame on each label given, and takes an
    // empty list without error.
    deselectAllLabels({&text, &image});
    EXPECT_TRUE(text.isTransparent());
    EXPECT_FALSE(text.frameShown);
    deselectAllLabels({});
}

TEST_F(LabelTest, MouseEventsReachTheHost) {
    MyLabel seq(1, nullptr, ltSequential, true);
    MyLabel qr(1, nullptr, ltVariableQR, true);
    // One click reports one mouse down, one click and one mouse up to the host.
    QTest::mouseClick(&seq, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(host.mouseDowns, 1);
    EXPECT_EQ(host.clicks, 1);
    EXPECT_EQ(host.mouseUps, 1);
    QTest::mouseDClick(&seq, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(host.doubleClicks, 0);
    // Double clicks reach the host from a QR label but not from a sequential one.
    QTest::mouseDClick(&qr, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(host.doubleClicks, 1);
}

TEST_F(LabelTest, OwnerOtherThanThePanelFreesTheLabel) {
    auto* owner = new QObject;
    // The widget parent is the sheet panel, yet the label is destroyed along with the QObject
    // owner it was given.
    QPointer<MyLabel> label = new MyLabel(1, owner, ltVariableQR, false);
    EXPECT_EQ(label->parentWidget(), host.sheetPanel());
    delete owner;
    EXPECT_TRUE(label.isNull());
}

TEST(TextLayout, RotatedBoxOfA100By20Text) {
    struct {
        int angle;
        QPoint start;
        QSize size;
    } cases[] = {
        {0, {0, 0}, {100, 20}},     {450, {0, 70}, {84, 84}},     {900, {0, 100}, {20, 100}},
        {1350, {70, 84}, {84, 84}}, {1800, {100, 20}, {100, 20}}, {2250, {84, 14}, {84, 84}},
        {2700, {20, 0}, {20, 100}}, {3150, {14, 0}, {84, 84}},    {-900, {20, 0}, {20, 100}},
        {3600, {0, 0}, {100, 20}},  {-3600, {0, 0}, {100, 20}},
    };
    for (const auto& c : cases) {
        // At 450, meaning 45 degrees, each side is (100 + 20) * cos 45 = 84.9, so 84. The start is
        // (0, 70) because 100 * sin 45 = 70.7 drops to 70. The angles 900 and 2700 give the same
        // 20 by 100 box, starting at different corners.
        const RotatedTextBox box = rotatedTextBox(100, 20, normalizeAngle(c.angle));
        EXPECT_EQ(box.start, c.start) << c.angle;
        EXPECT_EQ(box.size, c.size) << c.angle;
    }
    // 4500 less 3600 gives 900, and -7300 plus three times 3600 gives 3500.
    EXPECT_EQ(normalizeAngle(4500), 900);
    EXPECT_EQ(normalizeAngle(-7300), 3500);
}

TEST_F(LabelTest, AlignmentKeepsItsEdgeWhenTheTextGrows) {
    struct {
        LabelAlignment alignment;
        int angle;
        bool vertical;
        int expectedShift; // of Left (or Top when vertical) per pixel the text grows
    } cases[] = {
        {laLeft, 0, false, 0},   {laCenter, 0, false, -1},  {laRight, 0, false, -2},
        {laLeft, 900, true, -2}, {laRight, 900, true, 0},   {laCenter, 900, true, -1},
        {laLeft, 2700, true, 0}, {laRight, 2700, true, -2},
    };
    // The text grows from "ab" to twelve letters, and the edge that the alignment names stays put.
    // At 0, a centred label's left moves by half the growth and a right-aligned one's by all of
    // it. At 900 the text's left end is at the bottom, so a left-aligned label grows upwards. At
    // 2700 it is the other way round.
    for (const auto& c : cases) {
        MyLabel label(1, nullptr, ltVariableText, true);
        label.alignment = c.alignment;
        label.inclinacion = c.angle;
        label.formatVariableText("ab");
        label.drawText();
        label.move(300, 300);
        const QRect before = label.geometry();
        label.formatVariableText("abababababab");
        label.drawText();
        const QRect after = label.geometry();
        const int grown =
            c.vertical ? after.height() - before.height() : after.width() - before.width();
        ASSERT_GT(grown, 0);
        // Only the axis along the text moves. A shift of -1 with 40 px of growth moves the edge 20
        // px up or left.
        if (c.vertical) {
            EXPECT_EQ(after.left(), before.left());
            EXPECT_EQ(after.top() - before.top(), c.expectedShift * grown / 2)
                << c.alignment << " at " << c.angle;
        } else {
            EXPECT_EQ(after.top(), before.top());
            EXPECT_EQ(after.left() - before.left(), c.expectedShift * grown / 2)
                << c.alignment << " at " << c.angle;
        }
    }
}

} // namespace
