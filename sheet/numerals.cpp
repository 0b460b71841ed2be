#include "sheet/numerals.h"

#include "platform/exception.h"
#include "sheet/strings.h"

#include <array>

namespace {

// Text id of "Roman numeral out of range."
constexpr int romanOutOfRangeText = 96;

constexpr char16_t chineseZero = u'\u96F6';
constexpr std::array<char16_t, 10> chineseDigits = {u'\u96F6', u'\u58F9', u'\u8CB3', u'\u53C4',
                                                    u'\u8086', u'\u4F0D', u'\u9678', u'\u67D2',
                                                    u'\u634C', u'\u7396'};
// Index 0 is never written: Japanese numerals have no zero digit inside a number.
constexpr std::array<char16_t, 10> japaneseDigits = {u'\u3007', u'\u58F1', u'\u5F10', u'\u53C2',
                                                     u'\u56DB', u'\u4E94', u'\u516D', u'\u4E03',
                                                     u'\u516B', u'\u4E5D'};

constexpr char16_t ten = u'\u62FE'; // the same character in both styles
constexpr char16_t chineseHundred = u'\u4F70';
constexpr char16_t chineseThousand = u'\u4EDF';
constexpr char16_t japaneseHundred = u'\u767E';
constexpr char16_t japaneseThousand = u'\u5343';

// Units of the groups 10^12, 10^8, 10^4, by group index.
constexpr std::array<char16_t, 3> chineseGroupUnits = {u'\u5146', u'\u5104', u'\u842C'};
constexpr std::array<char16_t, 3> japaneseGroupUnits = {u'\u5146', u'\u5104', u'\u4E07'};
constexpr char16_t trillion = u'\u5146';

QString minusWord(int style) {
    return style == 1 ? QString(QChar(u'\u8CA0')) : QString::fromUtf16(u"\u30DE\u30A4\u30CA\u30B9");
}

QChar digit(int style, uint64_t d) {
    return QChar(style == 1 ? chineseDigits[d] : japaneseDigits[d]);
}

// Collapses the first pair of equal neighbouring characters into one. In a Chinese group the
// zero after the thousands and the zero after the hundreds can meet; only one zero is read there.
void reduceFirstPair(QString& text) {
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == text[i - 1]) {
            text.remove(i, 1);
            return;
        }
    }
}

void removeTrailingZeros(QString& text) {
    while (text.endsWith(QChar(chineseZero)))
        text.chop(1);
}

// Appends one group of four (or, at the top, more) digits in the Chinese style.
void appendChineseGroup(QString& text, int index, uint64_t e, bool previousGroupNonZero) {
    const uint64_t f = e / 1000;
    const uint64_t h = (e % 1000) / 100;
    const uint64_t t = (e % 100) / 10;
    const uint64_t u = e % 10;
    if ((index == 2 || index == 3) && f == 0 && previousGroupNonZero) {
        text += QChar(chineseZero);
    } else if (f != 0) {
        text += cjkNumberWord(1, static_cast<int>(f));
        text += QChar(chineseThousand);
    }
    if (f != 0 && h == 0) {
        text += QChar(chineseZero);
    } else if (h != 0) {
        text += digit(1, h);
        text += QChar(chineseHundred);
    }
    if (t != 0) {
        text += digit(1, t);
        text += QChar(ten);
    } else if (h != 0 || f != 0) {
        text += QChar(chineseZero);
    }
    if (u != 0) text += digit(1, u);
    reduceFirstPair(text);
    removeTrailingZeros(text);
}

void appendJapaneseGroup(QString& text, uint64_t e) {
    const uint64_t f = e / 1000;
    if (f >= 2) {
        text += cjkNumberWord(2, static_cast<int>(f));
        text += QChar(japaneseThousand);
    } else if (f == 1) {
        text += QChar(japaneseThousand);
    }
    text += cjkNumberWord(2, static_cast<int>(e % 1000));
}

// The numeral of a magnitude, without sign; appended to text, which may already hold the minus
// word.
void appendCjkMagnitude(QString& text, int style, uint64_t v) {
    constexpr uint64_t e4 = 10000ULL;
    constexpr uint64_t e8 = e4 * e4;
    constexpr uint64_t e12 = e8 * e4;
    const std::array<uint64_t, 4> groups = {v / e12, (v % e12) / e8, (v % e8) / e4, v % e4};
    for (int i = 0; i < 4; ++i) {
        const uint64_t e = groups[i];
        if (e == 0) continue;
        if (i == 0 && e / 1000 > 999) {
            // From 10^18 on the thousands figure of the top group has no word of its own: the
            // whole top group is written as a number of its own, then the 10^12 unit.
            appendCjkMagnitude(text, style, e);
            text += QChar(trillion);
            continue;
        }
        if (style == 1) {
            appendChineseGroup(text, i, e, i > 0 && groups[i - 1] != 0);
            if (i < 3) text += QChar(chineseGroupUnits[i]);
        } else {
            appendJapaneseGroup(text, e);
            if (i < 3) text += QChar(japaneseGroupUnits[i]);
        }
    }
}

struct RomanPair {
    uint64_t value;
    const char* letters;
};

constexpr std::array<RomanPair, 13> romanPairs = {{{1000, "M"},
                                                   {900, "CM"},
                                                   {500, "D"},
                                                   {400, "CD"},
                                                   {100, "C"},
                                                   {90, "XC"},
                                                   {50, "L"},
                                                   {40, "XL"},
                                                   {10, "X"},
                                                   {9, "IX"},
                                                   {5, "V"},
                                                   {4, "IV"},
                                                   {1, "I"}}};

QString romanBelow4000(uint64_t n) {
    QString text;
    for (const RomanPair& pair : romanPairs) {
        while (n >= pair.value) {
            text += QLatin1String(pair.letters);
            n -= pair.value;
        }
    }
    return text;
}

} // namespace

QString cjkNumberWord(int style, int n) {
    if ((style != 1 && style != 2) || n <= 0 || n > 999) return QString();
    const bool chinese = style == 1;
    const int q = n / 100;
    const int r = n % 100;
    QString word;
    if (q == 1) {
        word = chinese ? QString::fromUtf16(u"\u58F9\u4F70") : QString(QChar(japaneseHundred));
    } else if (q >= 2) {
        word += digit(style, q);
        word += QChar(chinese ? chineseHundred : japaneseHundred);
    }
    if (r == 0) {
        if (chinese) word += QChar(chineseZero);
    } else if (r <= 9) {
        word += digit(style, r);
    } else if (r == 10) {
        word += QChar(ten);
    } else if (r <= 19) {
        word += QChar(ten);
        word += digit(style, r - 10);
    } else {
        word += digit(style, r / 10);
        word += QChar(ten);
        if (r % 10 != 0) word += digit(style, r % 10);
    }
    return word;
}

QString cjkNumeral(int style, int64_t value) {
    if ((style != 1 && style != 2) || value == 0) return QString();
    QString text;
    // Negating in unsigned arithmetic keeps -2^63 representable.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        text = minusWord(style);
        magnitude = 0 - magnitude;
    }
    appendCjkMagnitude(text, style, magnitude);
    return text;
}

QString toChineseNumeral(int64_t value) {
    return cjkNumeral(1, value);
}

QString toJapaneseNumeral(int64_t value) {
    return cjkNumeral(2, value);
}

QString applyVinculum(const QString& marked) {
    const QChar mark = QLatin1Char(')');
    qsizetype marksAfter = marked.count(mark);
    if (marksAfter == 0) return marked;
    QString text;
    text.reserve(marked.size() * 2);
    for (const QChar c : marked) {
        if (c == mark) {
            --marksAfter;
            continue;
        }
        text += c;
        // Letters closed by two marks are millions, by one mark thousands.
        if (marksAfter >= 2)
            text += QChar(u'\u033F');
        else if (marksAfter == 1)
            text += QChar(u'\u0305');
    }
    return text;
}

QString toRoman(uint64_t value) {
    if (value >= 4000000000ULL) throw Exception(langText(romanOutOfRangeText));
    QString marked;
    if (value < 4000) {
        marked = romanBelow4000(value);
    } else if (value < 4000000) {
        marked = romanBelow4000(value / 1000) + QLatin1Char(')') + romanBelow4000(value % 1000);
    } else {
        marked = romanBelow4000(value / 1000000) + QLatin1Char(')') +
                 romanBelow4000((value / 1000) % 1000) + QLatin1Char(')') +
                 romanBelow4000(value % 1000);
    }
    return applyVinculum(marked);
}

QString formatNumberText(const NumberStyle& style, int64_t value) {
    QString text = style.textoPrevio;
    switch (style.numeracion) {
    case nsChinese:
        text += value == 0 ? QString(QChar(chineseZero)) : toChineseNumeral(value);
        break;
    case nsJapanese:
        text += value == 0 ? QString(QChar(u'\u3007')) : toJapaneseNumeral(value);
        break;
    case nsRoman:
        // A negative value becomes 2^63 or more and is refused as out of range.
        text += value == 0 ? QStringLiteral("Nulla") : toRoman(static_cast<uint64_t>(value));
        break;
    default: {
        // The sign belongs to the number, so the fill stands before it: 00-5.
        const int32_t width = style.digitos > maxDigitos ? maxDigitos : style.digitos;
        const QString number = QString::number(value);
        if (width > number.size()) text += QString(width - number.size(), style.completarCon);
        text += number;
        break;
    }
    }
    text += style.textoSig;
    return text;
}
