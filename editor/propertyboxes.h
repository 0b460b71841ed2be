#pragma once

#include "sheet/pagelayout.h"

#include <QChar>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QValidator>
#include <cstdint>
#include <optional>

// How the property panel reads what is typed into its boxes, and where the mouse and the arrow
// keys put a label. Plain functions: the window's handlers are thin around them.

// Millimetres as typed into X, Y or a picture's size: a sign, digits with a point and an
// exponent, blanks around them. The point is the decimal separator whatever the locale (a comma
// typed becomes one as it comes in). Nothing when the text is anything else (an empty box, "-" or
// "." alone, a pasted word, "1.2.3", "12 mm") or out of the range of a double: such a text is
// refused, never taken for the sheet's edge or for its leading digits.
std::optional<double> boxMillimetres(const QString& text);

// What a picture's height or width box shows for a side of px pixels on a screen of that scale:
// its millimetres rounded to the fewest decimals that read back as the same pixels. Whole
// millimetres where they do, one decimal (as X and Y show) where they do not, more only on a
// screen whose pixels are smaller than a tenth of a millimetre. So a box committed as it shows
// leaves the label as it is.
QString sideMillimetresText(int32_t px, const SheetScale& scale);

// The integer boxes (From, To, Increment, Digits, the slant, a picture's size): an optional sign
// and decimal digits, or hexadecimal digits after "$", "x" or "0x". Nothing for any other text
// (an empty box, a word, a number out of the type's range), which is refused, never taken for 0.
std::optional<int32_t> boxInteger(const QString& text);
std::optional<int64_t> boxInteger64(const QString& text);

// What a project file can hold, so that whatever the panel accepts is read back from the file: a
// label's side from 1 to 100,000 pixels, its position within 1,000,000 pixels of the sheet's
// corner.
bool labelSideFits(int64_t px);
bool labelPositionFits(int64_t px);

// X, Y and the size boxes in millimetres, as a text comes in: a decimal comma (as a Spanish
// keyboard and keypad give it, or pasted) becomes the decimal point the boxes show and read, one
// character for one.
QString withDecimalPoint(QString text);

// What the millimetre boxes take: any text for X and Y (the commit refuses what is no number), only
// digits and decimal separators for a picture's size; a comma becomes a point either way.
class MillimetreValidator : public QValidator {
    Q_OBJECT

public:
    enum class Box { Position, Size };
    MillimetreValidator(Box box, QObject* parent) : QValidator(parent), box(box) {}
    State validate(QString& input, int& pos) const override;

    const Box box;
};

// The slant box in tenths of a degree: 10 x the whole degrees typed, nothing when the text is not
// a 32-bit integer. Reduced modulo 3600, sign kept, only when it would not fit in 32 bits.
std::optional<int32_t> slantFromBox(const QString& text);

// What the prefix, suffix and fill boxes and the list editor's cells take: any text, each line
// break that comes in (typed, pasted, dropped) made a blank at once, as the project file stores
// it, so that the box, the label, the print and the saved file show the same text.
class StorableTextValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The fill character of a sequential label: the first character typed, a blank for an empty box,
// nothing for half of a surrogate pair (which a project file cannot store).
std::optional<QChar> fillCharacterFromBox(const QString& text);
// The first character of a text as the user sees it: a surrogate pair is one character.
QString firstCharacter(const QString& text);

// The text with its selected part (length characters from start) cut out.
QString textWithoutSelection(const QString& text, int start, int length);

// Whether a typed character may go into the X, Y and count boxes: "-", ".", "," and digits.
bool numberKeyPasses(QChar key);
// Whether a typed character may go into the increment or slant box: rest is the box's text
// without its selection and at the selection's start. A "-" passes into an empty box and never
// into one that holds one already; anything else passes when the resulting text is a 32-bit
// integer.
bool integerKeyPasses(const QString& rest, int at, QChar key);

// Where a label being dragged goes on a sheet: wanted, kept off the left and top edges first,
// then off the right and bottom ones (so a label larger than the sheet sits at 0 while wanted is
// negative, and with its far edge on the sheet's edge once it is not).
QPoint dragPositionOnSheet(QPoint wanted, QSize label, QSize sheet);
// One pixel in direction step (one of the four unit steps) when the label does not already touch
// or pass that edge of the sheet; nothing otherwise.
std::optional<QPoint> nudgedPosition(const QRect& label, QSize sheet, QPoint step);
