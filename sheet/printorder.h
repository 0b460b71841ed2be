#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class MyLabel;

// The order in which a run prints its pages, and the cursor that puts the labels on the sheet
// each page shows.

// First and last sheet, numbered from 1.
struct SheetRange {
    int32_t from = 0;
    int32_t to = 0;
    bool operator==(const SheetRange&) const = default;
};

// "10-20" gives 10 to 20, "7" gives 7 to 7; each side is read as an integer with default 0 (so
// "-5" gives 0 to 5, "abc" 0 to 0, and a second '-' makes the right side 0).
SheetRange parseSheetRange(const QString& text);

// The number of sheets as typed into the sheet-count box: a 32-bit integer, a negative one being
// 0; unreadable for any other text (each reader of the box has its own).
int32_t readSheetCount(const QString& text, int32_t unreadable);

// One page of a run.
struct PrintPage {
    int32_t pass = 0;   // from 0; collated copies are passes over the whole range
    int64_t sheet = 0;  // the sheet it shows
    int32_t copy = 0;   // from 0 among the copies of this sheet within the pass
    int64_t number = 0; // from 1 over the whole run, as the progress caption counts
};

// A run of sheets from..to in copies copies. Collated, the range comes once per copy (one pass
// per copy, one page per sheet); not collated, one pass with every sheet copies times in a row.
class PrintOrder {
public:
    PrintOrder(int32_t from, int32_t to, int32_t copies, bool collate);

    int32_t from() const { return first; }
    int32_t to() const { return last; }
    int32_t passes() const { return passCount; }
    int32_t copiesPerSheet() const { return perSheet; }
    // Pages the run prints: copies x (to - from + 1), 0 for an empty range or no copies.
    int64_t totalPages() const;

    // Every page in print order (for short runs; the run itself walks them with playPrintRun).
    std::vector<PrintPage> pages() const;

private:
    int32_t first;
    int32_t last;
    int32_t passCount;
    int32_t perSheet;
};

// "Printing 3 of 20" in the interface language.
QString progressCaption(int64_t page, int64_t total);

// Puts the labels on the sheets of a run. Made before the run (sequential and variable-text
// labels go to their first value); when it goes, those labels are back on their first value
// and redrawn, unless the document they belonged to has been closed meanwhile. Image and QR
// labels keep the item of the last sheet printed. The vector is read again at every step, so it
// may change between steps (it is the window's label_vector).
class SheetCursor {
public:
    explicit SheetCursor(const std::vector<MyLabel*>& labels);
    ~SheetCursor();
    SheetCursor(const SheetCursor&) = delete;
    SheetCursor& operator=(const SheetCursor&) = delete;

    // Every label on sheet k (from 1): a sequential label on desde + (k - 1) x incremento
    // (wrapping through 64 bits), a list label on item k - 1 or its last item.
    void seek(int32_t k);
    // The start of a pass over sheets from `from` on: like seek, except that a list label with
    // fewer items than `from` (but not none) keeps the item it has.
    void startPass(int32_t from);
    // Every label one sheet on.
    void advance();

private:
    const std::vector<MyLabel*>& labels;
    uint64_t epoch;
};

// Walks a run page by page: at the start of each pass every label goes to the first sheet
// (cursor.startPass), printPage is called for every page, and after the copies of each sheet
// every label moves one sheet on. stopRequested is asked before every pass and page and after
// every page; once it answers true nothing else is called and no label is touched. A failure
// thrown by printPage leaves at once. cursor may be null (the order alone). Returns the pages
// printed.
int64_t playPrintRun(const PrintOrder& order, SheetCursor* cursor,
                     const std::function<bool()>& stopRequested,
                     const std::function<void(const PrintPage&)>& printPage);
