#pragma once

#include "sheet/mylabel.h"

#include <QString>
#include <cstdint>
#include <vector>

// Before a run sends anything, every label's data is compared with the run's number of sheets.
// The first label that does not fit is reported; the window then selects it (and, for a
// sequential label, puts the cursor into the increment box) and asks or refuses.

// What the check reads of one label.
struct LabelCheckData {
    LabelType type = ltSequential;
    uint64_t nPliegos = 0;  // the run's number of sheets
    uint64_t itemCount = 0; // items of a list label
    int64_t desde = 0;
    int64_t hasta = 0;
    int32_t incremento = 0;
};

LabelCheckData labelCheckData(const MyLabel& label);

struct LabelCheck {
    enum class Verdict {
        Fits,    // print without asking
        Warning, // ask text as a Yes/No question; No prints nothing
        Refusal  // do not print; text is the failure's message
    };
    Verdict verdict = Verdict::Fits;
    QString text;
    // The label to select in label_vector; -1 when none (every label fits, or an empty entry).
    int labelIndex = -1;
    // A sequential label: the increment box gets the focus.
    bool focusIncrement = false;
};

// The check of one label (labelIndex is left at -1). Texts in the interface language of the
// moment.
LabelCheck checkLabel(const LabelCheckData& label);

// The check of a document: the first label in vector order that gives a warning or a refusal;
// an empty entry is refused with "verificaLabels() - Error in label_vector.".
LabelCheck verificaLabels(const std::vector<MyLabel*>& labels);

// The number of values from desde to hasta with step incremento, both ends counted, minus one:
// |hasta - desde| / |incremento| over the full 64-bit difference (the count itself would not fit
// for the widest series). incremento must not be 0.
uint64_t seriesSteps(int64_t desde, int64_t hasta, int32_t incremento);
