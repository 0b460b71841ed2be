/*
 * Reads and checks what is typed into the property panel's boxes, and places labels that are
 * dragged or nudged on the sheet. A number is taken only when the whole text is one, never its
 * leading part: millimetres must match a full-number pattern before they are streamed, and an
 * integer must read the same under two defaults. The side text is chosen by reading candidate
 * texts back through boxMillimetres and the scale. Both validators rewrite the input one character
 * for one, so the cursor keeps its place.
 */
#include "editor/propertyboxes.h"

#include "platform/numconv.h"
#include "sheet/projectfile.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<double> boxMillimetres(const QString& text) {
    // The whole text must be the number: "12,5" or "12abc" taken as 12 would put the label half
    // a millimetre or more off without a word.
    static const QRegularExpression wholeNumber(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    double value = 0.0;
    if (!wholeNumber.match(text).hasMatch() || !streamNumber(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString sideMillimetresText(int32_t px, const SheetScale& scale) {
    const double mm = scale.pxToMm(px);
    // Four decimals tell pixels apart down to a ten-thousandth of a millimetre, far beyond any
    // screen.
    constexpr int mostDecimals = 4;
    // Tries 0 decimals, then 1, and so on up to 4, and returns the first text whose millimetres
    // land back on px.
    for (int decimals = 0; decimals <= mostDecimals; ++decimals) {
        const QString text = formatDecimals(mm, decimals);
        const std::optional<double> read = boxMillimetres(text);
        if (read && scale.mmToPx(*read) == px) return text;
    }
    // A scale with a zero in it reads every text back as 0.
    return formatOneDecimal(mm);
}

// Two defaults tell an integer from a text that is none.
std::optional<int32_t> boxInteger(const QString& text) {
    const int32_t value = strToIntDef(text, 0);
    // For "abc" the two reads give 0 and 1, which differ, so it is refused. For "0" both give 0,
    // so a real zero is kept.
    if (value != strToIntDef(text, 1)) return std::nullopt;
    return value;
}

std::optional<int64_t> boxInteger64(const QString& text) {
    const int64_t value = strToInt64Def(text, 0);
    if (value != strToInt64Def(text, 1)) return std::nullopt;
    return value;
}

bool labelSideFits(int64_t px) {
    return px >= 1 && px <= maxLabelSidePx;
}

bool labelPositionFits(int64_t px) {
    return px >= -int64_t(maxLabelPositionPx) && px <= maxLabelPositionPx;
}

std::optional<int32_t> slantFromBox(const QString& text) {
    const std::optional<int32_t> degrees = boxInteger(text);
    if (!degrees) return std::nullopt;
    // The product is taken in 64 bits so that it cannot overflow. For 300,000,000 degrees,
    // 3,000,000,000 tenths is over the 32-bit maximum, so 1200 is returned.
    const int64_t tenths = int64_t(*degrees) * 10;
    if (tenths >= std::numeric_limits<int32_t>::min() &&
        tenths <= std::numeric_limits<int32_t>::max())
        return int32_t(tenths);
    return int32_t(tenths % 3600);
}

QString withDecimalPoint(QString text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

QValidator::State MillimetreValidator::validate(QString& input, int&) const {
    input = withDecimalPoint(std::move(input));
    // A size box refuses a sign, a letter or a blank as it is typed. A position box takes any text
    // and leaves the check to the commit.
    if (box == Box::Size)
        for (const QChar c : std::as_const(input))
            if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
                return Invalid;
    return Acceptable;
}

QValidator::State StorableTextValidator::validate(QString& input, int&) const {
    // One character for one, so the cursor stays where it is.
    input = storableText(std::move(input));
    return Acceptable;
}

std::optional<QChar> fillCharacterFromBox(const QString& text) {
    if (text.isEmpty()) return QLatin1Char(' ');
    if (text.front().isSurrogate()) return std::nullopt;
    return text.front();
}

QString firstCharacter(const QString& text) {
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return text.left(2);
    return text.left(1);
}

QString textWithoutSelection(const QString& text, int start, int length) {
    // A QLineEdit with no selection reports its start as -1, and in that case the text is returned
    // as it is.
    if (length <= 0 || start < 0) return text;
    return text.left(start) + text.mid(qsizetype(start) + length);
}

bool numberKeyPasses(QChar key) {
    return key == QLatin1Char('-') || key == QLatin1Char('.') || key == QLatin1Char(',') ||
           (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

bool integerKeyPasses(const QString& rest, int at, QChar key) {
    if (key == QLatin1Char('-')) {
        // A lone "-" is no integer, but it must pass into an empty box so that a negative number
        // can be started.
        if (rest.isEmpty()) return true;
        if (rest.contains(QLatin1Char('-'))) return false;
    }
    QString result = rest;
    // qBound keeps the insertion point inside the text.
    result.insert(qBound(0, at, int(rest.size())), key);
    return boxInteger(result).has_value();
}

QPoint dragPositionOnSheet(QPoint wanted, QSize label, QSize sheet) {
    const auto onSheet = [](int position, int size, int sheetSize) {
        if (position < 0) return 0;
        // With a sheet 100 wide and a label 30 wide, a wanted x of 90 becomes 70.
        if (position > sheetSize - size) return sheetSize - size;
        return position;
    };
    return QPoint(onSheet(wanted.x(), label.width(), sheet.width()),
                  onSheet(wanted.y(), label.height(), sheet.height()));
}

std::optional<QPoint> nudgedPosition(const QRect& label, QSize sheet, QPoint step) {
    // This only checks whether the label touches the edge. A label at x 70 and 30 wide on a sheet
    // 100 wide gets nothing for a step to the right.
    const bool moves = (step.x() < 0 && label.x() > 0) ||
                       (step.x() > 0 && label.x() + label.width() < sheet.width()) ||
                       (step.y() < 0 && label.y() > 0) ||
                       (step.y() > 0 && label.y() + label.height() < sheet.height());
    if (!moves) return std::nullopt;
    return label.topLeft() + step;
}
