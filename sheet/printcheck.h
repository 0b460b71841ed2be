#pragma once

#include "sheet/mylabel.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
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

// Sheets of a run named in a message: how many, and the first few numbers.
struct SheetTally {
    static constexpr size_t named = 5;
    uint64_t count = 0;
    std::vector<int64_t> first; // in increasing order, at most `named`

    // Counts the sheets firstSheet..lastSheet. Sheets come in increasing order; a sheet at or
    // before the last one counted is not counted again.
    void add(int64_t firstSheet, int64_t lastSheet);
    void add(int64_t sheet) { add(sheet, sheet); }
    bool empty() const { return count == 0; }

private:
    int64_t last = 0;
};

// "3, 7, 12", followed by ", ..." when more sheets are counted than named.
QString sheetNumbersText(const SheetTally& sheets);

// The picture files that a run from..to would not find. A run prints item k - 1 of an image list
// on its sheet k (a range starting before sheet 1 starts on the first item), and the last item
// once the list is used up; an empty list prints nothing, and an empty item is a blank meant to
// be there, so neither is looked up. Whether a path opens is asked once per distinct path.
struct MissingPictures {
    SheetTally sheets;   // the sheets that would print without a picture
    QSet<QString> paths; // the items that name no file that opens
};
MissingPictures missingPictureSheets(const std::vector<QStringList>& imageLists, int32_t from,
                                     int32_t to,
                                     const std::function<bool(const QString&)>& fileOpens);

// The item lists of the image labels, in vector order (empty entries left out).
std::vector<QStringList> imageLists(const std::vector<MyLabel*>& labels);

// Whether a picture file can be opened as the loader opens it: a regular file (links followed)
// that may be read.
bool pictureFileOpens(const QString& path);

// The question asked before a run whose sheets name picture files that are not there: Yes prints
// anyway (without those pictures), No prints nothing.
QString missingPicturesQuestion(const SheetTally& sheets);
// The note after a run on the sheets whose picture file was there but could not be read.
QString unreadPicturesMessage(const SheetTally& sheets);
