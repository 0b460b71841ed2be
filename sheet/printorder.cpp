#include "sheet/printorder.h"

#include "platform/numconv.h"
#include "sheet/mylabel.h"
#include "sheet/printstate.h"
#include "sheet/strings.h"

#include <algorithm>

SheetRange parseSheetRange(const QString& text) {
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0) {
        const int32_t sheet = strToIntDef(text, 0);
        return {sheet, sheet};
    }
    return {strToIntDef(text.left(dash), 0), strToIntDef(text.mid(dash + 1), 0)};
}

int32_t readSheetCount(const QString& text, int32_t unreadable) {
    // Only a text that is no integer gives each default back.
    const int32_t count = strToIntDef(text, 0);
    if (count == 0 && strToIntDef(text, 1) == 1) return unreadable;
    return std::max(count, 0);
}

PrintOrder::PrintOrder(int32_t from, int32_t to, int32_t copies, bool collate)
    : first(from), last(to), passCount(collate ? std::max(copies, 0) : 1),
      perSheet(collate ? 1 : std::max(copies, 0)) {}

int64_t PrintOrder::totalPages() const {
    const int64_t sheets = std::max<int64_t>(int64_t(last) - int64_t(first) + 1, 0);
    return sheets * passCount * perSheet;
}

std::vector<PrintPage> PrintOrder::pages() const {
    std::vector<PrintPage> list;
    playPrintRun(
        *this, nullptr, [] { return false; },
        [&list](const PrintPage& page) { list.push_back(page); });
    return list;
}

QString progressCaption(int64_t page, int64_t total) {
    return langText(107) + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') +
           langText(108) + QLatin1Char(' ') + QString::number(total);
}

namespace {

// desde + (k - 1) x incremento, wrapping instead of overflowing as the run's own steps do.
int64_t sequentialValueOfSheet(const MyLabel& label, int64_t k) {
    const uint64_t steps = uint64_t(k - 1);
    return int64_t(uint64_t(label.desde) + steps * uint64_t(int64_t(label.incremento)));
}

// Item index of sheet k; sheets before the first show the first item.
uint64_t itemOfSheet(int64_t k) {
    return k < 1 ? 0 : uint64_t(k - 1);
}

void restoreFirstValue(MyLabel* label) {
    if (label->type == ltSequential) {
        label->currentValue = label->desde;
        label->formatNumber(label->desde);
        label->drawText();
    } else if (label->type == ltVariableText) {
        label->selectVariableItem(0);
        label->formatVariableText(label->currentItem);
        label->drawText();
    }
}

} // namespace

SheetCursor::SheetCursor(const std::vector<MyLabel*>& labels)
    : labels(labels), epoch(documentEpoch()) {
    for (size_t i = 0; i < labels.size(); ++i) {
        MyLabel* label = labels[i];
        if (!label) continue;
        if (label->type == ltSequential)
            label->currentValue = label->desde;
        else if (label->type == ltVariableText)
            label->selectVariableItem(0);
    }
}

SheetCursor::~SheetCursor() {
    // The labels of a document closed during the run are gone (or belong to another document).
    if (documentEpoch() != epoch) return;
    for (size_t i = 0; i < labels.size(); ++i) {
        try {
            if (labels[i]) restoreFirstValue(labels[i]);
        } catch (...) {
            // A first number that cannot be written (a Roman numeral out of range) keeps the
            // text it showed; the others are still put back.
        }
    }
}

void SheetCursor::seek(int32_t k) {
    if (documentEpoch() != epoch) return;
    for (size_t i = 0; i < labels.size(); ++i) {
        MyLabel* label = labels[i];
        if (!label) continue;
        if (label->type == ltSequential)
            label->currentValue = sequentialValueOfSheet(*label, k);
        else
            label->selectVariableItem(itemOfSheet(k));
    }
}

void SheetCursor::startPass(int32_t from) {
    if (documentEpoch() != epoch) return;
    for (size_t i = 0; i < labels.size(); ++i) {
        MyLabel* label = labels[i];
        if (!label) continue;
        if (label->type == ltSequential)
            label->currentValue = sequentialValueOfSheet(*label, from);
        else if (from < 1 || label->vData.isEmpty() ||
                 uint64_t(label->vData.size()) >= uint64_t(from))
            label->selectVariableItem(itemOfSheet(from));
        // A shorter list keeps its item: the last one once a pass has run through it, or the
        // one the label had before the run. An empty list has no item on any sheet.
    }
}

void SheetCursor::advance() {
    if (documentEpoch() != epoch) return;
    advanceSheet(labels);
}

int64_t playPrintRun(const PrintOrder& order, SheetCursor* cursor,
                     const std::function<bool()>& stopRequested,
                     const std::function<void(const PrintPage&)>& printPage) {
    int64_t number = 1;
    for (int32_t pass = 0; pass < order.passes(); ++pass) {
        if (stopRequested()) break;
        if (cursor) cursor->startPass(order.from());
        // 64-bit, so a range ending at the largest sheet number still ends.
        for (int64_t sheet = order.from(); sheet <= order.to(); ++sheet) {
            for (int32_t copy = 0; copy < order.copiesPerSheet(); ++copy) {
                if (stopRequested()) return number - 1;
                printPage(PrintPage{pass, sheet, copy, number});
                ++number;
                if (stopRequested()) return number - 1;
            }
            if (stopRequested()) return number - 1;
            if (cursor) cursor->advance();
        }
    }
    return number - 1;
}
