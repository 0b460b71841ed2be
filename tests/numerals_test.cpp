/*
 * Checks how number labels are written: Arabic digits with a fill width, prefix and suffix,
 * Chinese and Japanese numerals, and Roman numerals with overline marks. Most tests build a
 * NumberStyle, often through styleOf, and pass it with a value to formatNumberText. The helpers
 * below it are also called directly: cjkNumeral, cjkNumberWord, toChineseNumeral,
 * toJapaneseNumeral, toRoman and applyVinculum. Texts are compared through codePoints, so a
 * mismatch names the differing code point. The Roman range test changes the global uiSpanish, and
 * LanguageGuard puts it back.
 */
#include "platform/exception.h"
#include "sheet/numerals.h"
#include "sheet/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// UTF-16 units as "U+0049 U+0305 ..." so that a failure shows which code point differs, combining
// marks included.
std::string codePoints(const QString& text) {
    std::string out;
    // Each QChar is one UTF-16 unit, so a character outside the basic plane shows as two surrogate
    // entries.
    for (const QChar c : text) {
        if (!out.empty()) out += ' ';
        // arg pads to four hex digits with zeros, and toUpper makes the hex digits capital, so
        // 0x305 reads U+0305.
        out += QStringLiteral("U+%1")
                   .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                   .toUpper()
                   .toStdString();
    }
    return out;
}

// Equal listings mean equal strings, and a failure prints both texts as code points instead of raw
// glyphs.
#define EXPECT_SAME_TEXT(actual, expected) EXPECT_EQ(codePoints(actual), codePoints(expected))

// Only numeracion is set and every other field keeps its default.
// UnknownNumeralSystemIsWrittenInArabic shows those defaults turn 12 into 0012.
NumberStyle styleOf(int32_t numeracion) {
    NumberStyle style;
    style.numeracion = numeracion;
    return style;
}

// Restores the interface language a test switches.
class LanguageGuard {
public:
    // The value is captured at construction, so the guard must exist before the test changes
    // uiSpanish.
    LanguageGuard() : saved(uiSpanish) {}
    ~LanguageGuard() { uiSpanish = saved; }
    // Copying is deleted so that only one guard restores the saved value.
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    bool saved;
};

// The fill pads to digitos with the minus sign counted and placed after the fill: -5 at width 4
// gives 00-5. A value longer than the width, or a width of zero or below, gets no padding. For the
// largest value, 19 digits at width 21 take two fill characters.
TEST(ArabicNumber, FillStandsBeforeTheSignAndLongNumbersStayWhole) {
    struct Case {
        int64_t value;
        int32_t digitos;
        QChar fill;
        const char16_t* expected;
    };
    // The int64_t minimum has a magnitude that does not fit in int64_t, yet its digits must come
    // out in full.
    const Case cases[] = {
        {7, 4, QLatin1Char('0'), u"A-0007/B"},
        {-5, 4, QLatin1Char('0'), u"A-00-5/B"},
        {123456, 4, QLatin1Char('0'), u"A-123456/B"},
        {7, 4, QLatin1Char(' '), u"A-   7/B"},
        {7, 0, QLatin1Char('0'), u"A-7/B"},
        {7, -3, QLatin1Char('0'), u"A-7/B"},
        {42, 5, QChar(u'\u00B7'), u"A-\u00B7\u00B7\u00B742/B"},
        {std::numeric_limits<int64_t>::min(), 4, QLatin1Char('0'), u"A--9223372036854775808/B"},
        {std::numeric_limits<int64_t>::max(), 21, QLatin1Char('0'), u"A-009223372036854775807/B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        NumberStyle style;
        style.textoPrevio = QStringLiteral("A-");
        style.textoSig = QStringLiteral("/B");
        style.digitos = c.digitos;
        style.completarCon = c.fill;
        EXPECT_SAME_TEXT(formatNumberText(style, c.value), QString::fromUtf16(c.expected));
    }
}

TEST(ArabicNumber, UnknownNumeralSystemIsWrittenInArabic) {
    // Negative codes, an unused code and the largest int32_t all fall back to default Arabic
    // digits.
    for (const int32_t numeracion : {-1, 4, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(formatNumberText(styleOf(numeracion), 12), QStringLiteral("0012"));
    }
}

// A width of INT32_MAX is cut to 1000 characters. -12 takes three of them, leaving 997 fill
// characters, and at exactly 1000, 5 gets 999. The suffix is not counted.
TEST(ArabicNumber, HugeWidthFromAFileIsCappedAtOneThousand) {
    NumberStyle style;
    style.textoSig = QStringLiteral("!");
    style.digitos = std::numeric_limits<int32_t>::max();
    style.completarCon = QLatin1Char('*');
    EXPECT_EQ(formatNumberText(style, -12), QString(997, QLatin1Char('*')) + "-12!");

    style.digitos = 1000;
    EXPECT_EQ(formatNumberText(style, 5), QString(999, QLatin1Char('*')) + "5!");
}

// One value with its expected text in the Chinese and the Japanese style.
struct CjkCase {
    int64_t value;
    const char16_t* chinese;
    const char16_t* japanese;
};

// Zero is written by the label itself; the other rows are the numerals proper.
const CjkCase cjkCases[] = {
    {0, u"\u96F6", u"\u3007"},
    {1, u"\u58F9", u"\u58F1"},
    {10, u"\u58F9\u62FE", u"\u62FE"},
    {15, u"\u58F9\u62FE\u4F0D", u"\u62FE\u4E94"},
    {101, u"\u58F9\u4F70\u96F6\u58F9", u"\u767E\u58F1"},
    {110, u"\u58F9\u4F70\u58F9\u62FE", u"\u767E\u62FE"},
    {1000, u"\u58F9\u4EDF", u"\u5343"},
    {1001, u"\u58F9\u4EDF\u96F6\u58F9", u"\u5343\u58F1"},
    {1010, u"\u58F9\u4EDF\u96F6\u58F9\u62FE", u"\u5343\u62FE"},
    {1100, u"\u58F9\u4EDF\u58F9\u4F70", u"\u5343\u767E"},
    {2000, u"\u8CB3\u4EDF", u"\u5F10\u5343"},
    {10000, u"\u58F9\u842C", u"\u58F1\u4E07"},
    {10005, u"\u58F9\u842C\u96F6\u4F0D", u"\u58F1\u4E07\u4E94"},
    {10100, u"\u58F9\u842C\u96F6\u58F9\u4F70", u"\u58F1\u4E07\u767E"},
    {100000, u"\u58F9\u62FE\u842C", u"\u62FE\u4E07"},
    {100000001, u"\u58F9\u5104\u58F9", u"\u58F1\u5104\u58F1"},
    {100010000, u"\u58F9\u5104\u96F6\u58F9\u842C", u"\u58F1\u5104\u58F1\u4E07"},
    {123456789,
     u"\u58F9\u5104\u8CB3\u4EDF\u53C4\u4F70\u8086\u62FE\u4F0D\u842C\u9678\u4EDF\u67D2\u4F70\u634C"
     u"\u62FE\u7396",
     u"\u58F1\u5104\u5F10\u5343\u53C2\u767E\u56DB\u62FE\u4E94\u4E07\u516D\u5343\u4E03\u767E\u516B"
     u"\u62FE\u4E5D"},
    {1000100000000, u"\u58F9\u5146\u58F9\u5104", u"\u58F1\u5146\u58F1\u5104"},
    {-5, u"\u8CA0\u4F0D", u"\u30DE\u30A4\u30CA\u30B9\u4E94"},
    {-10005, u"\u8CA0\u58F9\u842C\u96F6\u4F0D", u"\u30DE\u30A4\u30CA\u30B9\u58F1\u4E07\u4E94"},
};

TEST(CjkNumber, TableRowsInBothStyles) {
    for (const CjkCase& c : cjkCases) {
        // The trace puts the row's value into every failure message, for both styles.
        SCOPED_TRACE(c.value);
        EXPECT_SAME_TEXT(formatNumberText(styleOf(nsChinese), c.value),
                         QString::fromUtf16(c.chinese));
        EXPECT_SAME_TEXT(formatNumberText(styleOf(nsJapanese), c.value),
                         QString::fromUtf16(c.japanese));
    }
}

// The prefix and suffix surround the CJK numeral unchanged, just as they do Arabic digits.
TEST(CjkNumber, PrefixAndSuffixSurroundTheNumeral) {
    NumberStyle style = styleOf(nsJapanese);
    style.textoPrevio = QStringLiteral("No. ");
    style.textoSig = QStringLiteral(" .");
    EXPECT_SAME_TEXT(formatNumberText(style, 15), QString::fromUtf16(u"No. \u62FE\u4E94 ."));
}

// cjkNumeral gives empty text for 0 in styles 1 and 2, since the label writes zero itself. It also
// gives empty text for style codes 0 and 3. The sign is added by the higher-level functions, as
// the -5 checks show.
TEST(CjkNumber, ZeroNumeralIsEmptyAndUnknownStyleGivesNothing) {
    EXPECT_TRUE(cjkNumeral(1, 0).isEmpty());
    EXPECT_TRUE(cjkNumeral(2, 0).isEmpty());
    EXPECT_TRUE(cjkNumeral(0, 5).isEmpty());
    EXPECT_TRUE(cjkNumeral(3, 5).isEmpty());
    EXPECT_SAME_TEXT(toChineseNumeral(-5), QString::fromUtf16(u"\u8CA0\u4F0D"));
    EXPECT_SAME_TEXT(toJapaneseNumeral(-5), QString::fromUtf16(u"\u30DE\u30A4\u30CA\u30B9\u4E94"));
}

// The int64_t limits reach past the groups up to 10^12, so the top group 9,223,372 is written as a
// numeral of its own before 10^12. The maximum and minimum differ only in the sign and the last
// digit, 7 against 8, which is why one body serves both.
TEST(CjkNumber, MagnitudesFromTenToTheEighteenWriteTheTopGroupAsANumber) {
    // 9,223,372 | 0368 | 5477 | 5807 (or 5808): the top group is itself a numeral, then 10^12.
    const QString chineseBody = QString::fromUtf16(
        u"\u7396\u4F70\u8CB3\u62FE\u8CB3\u842C\u53C4\u4EDF\u53C4\u4F70\u67D2\u62FE\u8CB3\u5146"
        u"\u53C4\u4F70\u9678\u62FE\u634C\u5104\u4F0D\u4EDF\u8086\u4F70\u67D2\u62FE\u67D2\u842C"
        u"\u4F0D\u4EDF\u634C\u4F70\u96F6");
    const QString japaneseBody = QString::fromUtf16(
        u"\u4E5D\u767E\u5F10\u62FE\u5F10\u4E07\u53C2\u5343\u53C2\u767E\u4E03\u62FE\u5F10\u5146"
        u"\u53C2\u767E\u516D\u62FE\u516B\u5104\u4E94\u5343\u56DB\u767E\u4E03\u62FE\u4E03\u4E07"
        u"\u4E94\u5343\u516B\u767E");
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    EXPECT_SAME_TEXT(toChineseNumeral(max), chineseBody + QChar(u'\u67D2'));
    EXPECT_SAME_TEXT(toChineseNumeral(min), QChar(u'\u8CA0') + chineseBody + QChar(u'\u634C'));
    EXPECT_SAME_TEXT(toJapaneseNumeral(max), japaneseBody + QChar(u'\u4E03'));
    EXPECT_SAME_TEXT(toJapaneseNumeral(min), QString::fromUtf16(u"\u30DE\u30A4\u30CA\u30B9") +
                                                 japaneseBody + QChar(u'\u516B'));

    // 10^18: a million of 10^12.
    const int64_t e18 = 1000000000000000000;
    // 10^18 splits into a top group of 1,000,000 before 10^12. The Japanese check passes -e18 so
    // that the sign is covered at this size too.
    EXPECT_SAME_TEXT(toChineseNumeral(e18), QString::fromUtf16(u"\u58F9\u4F70\u842C\u5146"));
    EXPECT_SAME_TEXT(toJapaneseNumeral(-e18),
                     QString::fromUtf16(u"\u30DE\u30A4\u30CA\u30B9\u767E\u4E07\u5146"));
}

// cjkNumberWord writes numbers 1 to 999 in style 1 or 2; 0, 1000 and -1 give empty text. In style
// 1, 100 and 101 differ only in their last character, while style 2 writes 100 as a single
// character.
TEST(CjkNumber, NumberWords) {
    struct Case {
        int style;
        int n;
        const char16_t* expected;
    };
    const Case cases[] = {
        {1, 100, u"\u58F9\u4F70\u96F6"},
        {1, 101, u"\u58F9\u4F70\u58F9"},
        {2, 100, u"\u767E"},
        {2, 176, u"\u767E\u4E03\u62FE\u516D"},
        {2, 20, u"\u5F10\u62FE"},
        {1, 0, u""},
        {2, 0, u""},
        {1, 1000, u""},
        {2, -1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " n " << c.n);
        EXPECT_SAME_TEXT(cjkNumberWord(c.style, c.n), QString::fromUtf16(c.expected));
    }
}

TEST(RomanNumber, TableRows) {
    struct Case {
        int64_t value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, u"Nulla"},
        {4, u"IV"},
        {1994, u"MCMXCIV"},
        {3999, u"MMMCMXCIX"},
        {4000, u"I\u0305V\u0305"},
        {4001, u"I\u0305V\u0305I"},
        {10000, u"X\u0305"},
        {1500000, u"M\u0305D\u0305"},
        {3999999, u"M\u0305M\u0305M\u0305C\u0305M\u0305X\u0305C\u0305I\u0305X\u0305CMXCIX"},
        {4000000, u"I\u033FV\u033F"},
        {4200010, u"I\u033FV\u033FC\u0305C\u0305X"},
        {3999999999, u"M\u033FM\u033FM\u033FC\u033FM\u033FX\u033FC\u033FI\u033FX\u033F"
                     u"C\u0305M\u0305X\u0305C\u0305I\u0305X\u0305CMXCIX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_SAME_TEXT(formatNumberText(styleOf(nsRoman), c.value),
                         QString::fromUtf16(c.expected));
    }
}

// 4,000,000,000, -1 and the int64_t minimum each throw an Exception whose message is langText(96)
// in the language uiSpanish selects. toRoman throws on the largest uint64_t in both languages.
TEST(RomanNumber, OutOfRangeThrowsTextNinetySixInTheCurrentLanguage) {
    // Declared before uiSpanish changes, so the test leaves the interface language as it found it.
    LanguageGuard guard;
    const QString english = QStringLiteral("Roman numeral out of range.");
    const QString spanish = QString::fromUtf16(u"N\u00FAmero romano fuera de rango.");
    for (const bool spanishUi : {false, true}) {
        uiSpanish = spanishUi;
        const QString& expected = spanishUi ? spanish : english;
        for (const int64_t value :
             {int64_t(4000000000), int64_t(-1), std::numeric_limits<int64_t>::min()}) {
            SCOPED_TRACE(testing::Message() << "value " << value << " spanish " << spanishUi);
            // Reaching the line after the call means nothing was thrown, which fails the row. An
            // exception of another type escapes and fails the whole test.
            try {
                formatNumberText(styleOf(nsRoman), value);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), expected);
                EXPECT_EQ(e.message(), langText(96));
            }
        }
        EXPECT_THROW(toRoman(std::numeric_limits<uint64_t>::max()), Exception);
    }
}

TEST(RomanNumber, VinculumLeavesUnmarkedTextAlone) {
    EXPECT_EQ(applyVinculum(QStringLiteral("MCMXCIV")), QStringLiteral("MCMXCIV"));
    EXPECT_EQ(applyVinculum(QString()), QString());
    EXPECT_SAME_TEXT(applyVinculum(QStringLiteral("V)I")), QString::fromUtf16(u"V\u0305I"));
}

} // namespace
