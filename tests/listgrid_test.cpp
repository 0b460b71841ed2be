/*
 * Checks ItemGrid, the editable grid behind a list of strings. Each case builds a grid with
 * forItems, applies one edit, and then compares the row count, every cell and the list the grid
 * gives back. The cases fix how many spare rows a grid carries and that list() drops trailing
 * empty cells. They also fix how paste splits text into rows and which characters it turns into
 * blanks, and that deleteRows and clear take inclusive row ranges. Further tests check that
 * copyText and paste round-trip, the row counts of a folder-listing grid, and that list() shares
 * the caller's strings until a cell is edited.
 */
#include "editor/listgrid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Reads every row, the blank spare rows too, so a test can see cells that list() leaves out.
QStringList cells(const ItemGrid& grid) {
    QStringList all;
    for (int row = 0; row < grid.rowCount(); ++row)
        all << grid.cell(row);
    return all;
}

// n empty cells.
QStringList blanks(int n) {
    return QStringList(n, QString());
}

struct GridCase {
    const char* name;
    QStringList items;
    // The edit under test, applied to the grid forItems built from items.
    std::function<void(ItemGrid&)> change;
    int rows;            // the grid's row count afterwards
    QStringList leading; // the first cells afterwards (the rest empty)
    QStringList list;    // the edited list afterwards
};

const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");
const QString c = QStringLiteral("c");

// A grid of 19 rows (3 items) with the lines pasted on its last row.
void pasteOnLastRow(ItemGrid& grid, const QString& text) {
    grid.paste(grid.rowCount() - 1, text);
}

} // namespace

TEST(ItemGrid, EditsGiveTheRowsAndListOfTheEditor) {
    // Leaves the grid as forItems built it, for cases that test construction only.
    const auto none = [](ItemGrid&) {};
    QStringList tenLines;
    for (int i = 1; i <= 10; ++i)
        tenLines << QStringLiteral("line %1").arg(i);
    // Expected row counts follow forItems: 84 rows for an empty list, otherwise the items plus 16
    // (three items give 19), and each insert adds one row. deleteRows and clear take first and
    // last rows inclusive, so deleteRows(0, 18) removes all 19 rows, yet the grid keeps one.
    const GridCase cases[] = {
        {"empty list", {}, none, 84, {}, {}},
        {"three items", {a, b, c}, none, 19, {a, b, c}, {a, b, c}},
        {"items in rows 1, 2 and 5",
         {},
         [](ItemGrid& g) {
             // Writing row 5 (index 4) leaves rows 3 and 4 empty; list() keeps those inner blanks
             // and stops at the last filled cell.
             g.setCell(0, a);
             g.setCell(1, b);
             g.setCell(4, c);
         },
         84,
         {a, b, "", "", c},
         {a, b, "", "", c}},
        {"every cell emptied", {a, b}, [](ItemGrid& g) { g.clear(0, 17); }, 18, {}, {}},
        {"row 1 empty, row 2 a", {}, [](ItemGrid& g) { g.setCell(1, a); }, 84, {"", a}, {"", a}},
        {"paste CR LF on row 5",
         {},
         [](ItemGrid& g) { g.paste(4, "a\r\nb"); },
         84,
         {"", "", "", "", a, b},
         {"", "", "", "", a, b}},
        {"paste CR", {}, [](ItemGrid& g) { g.paste(0, "a\rb"); }, 84, {a, b}, {a, b}},
        {"paste LF", {}, [](ItemGrid& g) { g.paste(0, "a\nb"); }, 84, {a, b}, {a, b}},
        {"paste CR LF CR LF",
         {},
         [](ItemGrid& g) { g.paste(0, "a\r\n\r\nb"); },
         84,
         {a, "", b},
         {a, "", b}},
        {"paste ending in a line end",
         {},
         [](ItemGrid& g) { g.paste(0, "a\r\nb\r\n"); },
         84,
         {a, b},
         {a, b}},
        {"paste keeps TABs", {}, [](ItemGrid& g) { g.paste(0, "x\ty"); }, 84, {"x\ty"}, {"x\ty"}},
        {"paste takes other line and page separators as blanks",
         {},
         [](ItemGrid& g) { g.paste(0, QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff\r\ng")); },
         84,
         {"a b c d e f", "g"},
         {"a b c d e f", "g"}},
        {"paste of nothing", {a}, [](ItemGrid& g) { g.paste(0, ""); }, 17, {a}, {a}},
        {"one line on the last of 19 rows",
         {a, b, c},
         [](ItemGrid& g) { pasteOnLastRow(g, "z"); },
         21,
         QStringList{a, b, c} + blanks(15) + QStringList{"z"},
         QStringList{a, b, c} + blanks(15) + QStringList{"z"}},
        {"ten lines on the last of 19 rows",
         {a, b, c},
         [tenLines](ItemGrid& g) { pasteOnLastRow(g, tenLines.join("\r\n")); },
         29,
         QStringList{a, b, c} + blanks(15) + tenLines,
         QStringList{a, b, c} + blanks(15) + tenLines},
        {"insert above row 1",
         {a, b},
         [](ItemGrid& g) { g.insertAbove(0); },
         19,
         {"", a, b},
         {"", a, b}},
        {"insert below row 1",
         {a, b},
         [](ItemGrid& g) { g.insertBelow(0); },
         19,
         {a, "", b},
         {a, "", b}},
        {"insert below the last row", {a}, [](ItemGrid& g) { g.insertBelow(16); }, 18, {a}, {a}},
        {"delete row 2", {a, b, c}, [](ItemGrid& g) { g.deleteRows(1, 1); }, 18, {a, c}, {a, c}},
        {"delete rows 1 to 2 of many",
         {a, b, c},
         [](ItemGrid& g) { g.deleteRows(0, 1); },
         17,
         {c},
         {c}},
        {"delete every row", {a, b, c}, [](ItemGrid& g) { g.deleteRows(0, 18); }, 1, {}, {}},
        {"delete the one row",
         {},
         [](ItemGrid& g) {
             // Rows 2 to 84 go first, leaving one row; deleting that last row, even once it holds
             // text, still leaves one empty row.
             g.deleteRows(1, 83);
             g.setCell(0, "x");
             g.deleteRows(0, 0);
         },
         1,
         {},
         {}},
        {"clear the middle",
         {a, b, c},
         [](ItemGrid& g) { g.clear(1, 1); },
         19,
         {a, "", c},
         {a, "", c}},
        {"trailing empties dropped", {a, "", ""}, none, 19, {a}, {a}},
    };
    for (const GridCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh grid per case, so no edit carries over to the next.
        ItemGrid grid = ItemGrid::forItems(test.items);
        test.change(grid);
        EXPECT_EQ(grid.rowCount(), test.rows);
        const QStringList all = cells(grid);
        // Only the expected leading cells are compared; every row after them, spare rows included,
        // must be empty.
        EXPECT_EQ(all.mid(0, test.leading.size()), test.leading);
        for (int row = int(test.leading.size()); row < all.size(); ++row)
            EXPECT_TRUE(all[row].isEmpty()) << "row " << row;
        EXPECT_EQ(grid.list(), test.list);
    }
}

TEST(ItemGrid, CopyJoinsRowsWithCrLfAndNoEnd) {
    const ItemGrid grid = ItemGrid::forItems({a, "", "x\ty", b});
    // copyText(3, 4) reaches row 5, a blank spare row, so its empty text follows a CR LF but
    // nothing ends the last row; a lone empty cell copies as an empty string.
    EXPECT_EQ(grid.copyText(0, 3), QStringLiteral("a\r\n\r\nx\ty\r\nb"));
    EXPECT_EQ(grid.copyText(1, 1), QString());
    EXPECT_EQ(grid.copyText(3, 4), QStringLiteral("b\r\n"));
    // What Copy gives, Paste gives back.
    ItemGrid copy = ItemGrid::forItems({});
    // Pasting at row 1 of an empty grid must give back the same list, the empty cell and the TAB
    // included.
    copy.paste(0, grid.copyText(0, 3));
    EXPECT_EQ(copy.list(), grid.list());
}

TEST(ItemGrid, ReadDirectoryGridHasSpareRows) {
    // A listing grid has at least 32 rows; 23 items give 39, the items plus 16 spare rows.
    EXPECT_EQ(ItemGrid::forFolderListing({}).rowCount(), 32);
    EXPECT_EQ(ItemGrid::forFolderListing(blanks(3)).rowCount(), 32);
    EXPECT_EQ(ItemGrid::forFolderListing(QStringList(23, a)).rowCount(), 39);
}

TEST(ItemGrid, AListKeepsSharingItsItemsUntilACellChanges) {
    QStringList items;
    for (int i = 0; i < 1000; ++i)
        items << QString::number(i);
    ItemGrid grid = ItemGrid::forItems(items);
    // isSharedWith holds only while list() returns the same implicitly shared data as the input;
    // editing a cell must detach the grid's copy and leave the caller's strings as they were.
    EXPECT_TRUE(grid.list().isSharedWith(items));
    grid.setCell(3, "changed");
    EXPECT_FALSE(grid.list().isSharedWith(items));
    EXPECT_EQ(items[3], QStringLiteral("3"));
}
