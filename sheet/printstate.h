#pragma once

#include <atomic>
#include <cstdint>

// A print run pumps messages between pages, so commands (New, Open, Close, closing the window)
// can run in the middle of it and free the labels it is printing. The run therefore checks,
// after every pump, whether it has been told to stop or whether the document it started on is
// gone.

// Stop request of the print run: raised by the progress panel's cancel button, by closing the
// document and by the main window going away; cleared when a run or a background load starts.
extern std::atomic<bool> cancelPrinting;

// Counts closed documents. A run remembers the value at its start: when it has moved on, the
// labels the run started with no longer exist, whatever cancelPrinting says by then.
uint64_t documentEpoch();
void advanceDocumentEpoch();

// Whether a print run is in progress (suspended in a message pump, seen from any command).
bool printRunActive();

// Marks a print run for its lifetime. Runs may nest when a pump lets another one start.
class PrintRunScope {
public:
    PrintRunScope();
    ~PrintRunScope();
    PrintRunScope(const PrintRunScope&) = delete;
    PrintRunScope& operator=(const PrintRunScope&) = delete;

    // True once the run must not start another page: cancelled, or the document it started on
    // has been closed.
    bool stopRequested() const;
    // True once the document the run started on has been closed: its labels are gone, even in
    // the middle of a page.
    bool documentClosed() const;

private:
    uint64_t startEpoch;
};
