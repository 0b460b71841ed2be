/*
 * Keeps the process-wide print-run state: the cancel flag, a counter of closed documents and a
 * count of active runs; PrintRunScope notes the counter when a run begins and compares it later.
 */
#include "sheet/printstate.h"

std::atomic<bool> cancelPrinting{false};

namespace {
std::atomic<uint64_t> epoch{0};
std::atomic<int> activeRuns{0};
} // namespace

uint64_t documentEpoch() {
    return epoch.load();
}

void advanceDocumentEpoch() {
    ++epoch;
}

bool printRunActive() {
    return activeRuns.load() > 0;
}

PrintRunScope::PrintRunScope() : startEpoch(documentEpoch()) {
    ++activeRuns;
}

PrintRunScope::~PrintRunScope() {
    --activeRuns;
}

bool PrintRunScope::stopRequested() const {
    return cancelPrinting.load() || documentClosed();
}

bool PrintRunScope::documentClosed() const {
    return documentEpoch() != startEpoch;
}
