/*
 * Tests the number helpers of platform/numconv against references that do not depend on the
 * process locale. strToIntDef and strToInt64Def parse integers and fall back to a default.
 * streamNumber and streamInteger are compared with a C++ stream imbued with the classic locale.
 * formatG is compared with snprintf's %g run under a thread-local C locale, and formatOneDecimal,
 * formatDecimals, mulDiv and roundHalfAway are checked against fixed tables. streamOracle and
 * cPrintfG produce the expected values. CommaLocale switches LC_NUMERIC to a decimal-comma locale
 * for the last test only and restores it when that test ends.
 */
#include "platform/numconv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

// Lets gtest print failing QString values as quoted text instead of raw bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// No table row parses to this value, so a case that fell back can be told apart from one that
// parsed.
constexpr int32_t kDef = -77;
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// What a C++ stream in the C locale extracts, the reference for the stream conversions.
template <typename T> bool streamOracle(const std::string& text, T& value) {
    std::istringstream in(text);
    // The classic locale keeps the decimal point a dot whatever global locale is set. Success
    // means any number was read, so "12abc" counts and gives 12.
    in.imbue(std::locale::classic());
    in >> value;
    return !in.fail();
}

// Switches LC_NUMERIC to an installed locale with a decimal comma, if there is one, and puts the
// old value back.
class CommaLocale {
public:
    CommaLocale() {
        // The name is copied into a std::string because the pointer setlocale returns may be
        // overwritten by the next call.
        saved = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE"}) {
            // Tries each name in turn and keeps the first one the system accepts whose decimal
            // point is a comma.
            if (std::setlocale(LC_NUMERIC, name) &&
                std::string(localeconv()->decimal_point) == ",") {
                active = true;
                return;
            }
        }
        // A name may have been accepted without a comma, so the original setting goes back, and
        // isActive stays false.
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
    // Restores the saved setting whether or not a comma locale was found, and also when the test
    // skips or fails.
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    bool isActive() const { return active; }

private:
    std::string saved;
    bool active = false;
};

std::string cPrintfG(double value) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // newlocale and uselocale switch only this thread to C for the snprintf, so the %g reference
    // never shows a comma. The old locale then goes back and the new one is freed.
    const locale_t old = uselocale(c);
    char buf[64];
    // %g keeps six significant digits, so its longest text, such as -2.22507e-308, fits easily in
    // 64 bytes.
    std::snprintf(buf, sizeof buf, "%g", value);
    uselocale(old);
    freelocale(c);
    return buf;
}

} // namespace

// Accepts optional leading spaces, one sign, then decimal digits or hex after $ or 0x in either
// case, and nothing after. The value must fit int32_t, so "-$10" gives -16. A tab, a trailing
// space or a hex form above 7FFFFFFF all give the default.
TEST(StrToIntDef, AcceptsTheLibraryIntegerSyntaxOnly) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"   42", 42},
        {"+42", 42},
        {"-42", -42},
        {"  -7", -7},
        {"007", 7},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", kI32Max},
        {"-2147483648", kI32Min},
        {"$7FFFFFFF", kI32Max},
        // Everything else gives the default.
        {"", kDef},
        {"   ", kDef},
        {"12abc", kDef},
        {"12 ", kDef},
        {"12.0", kDef},
        {"1 2", kDef},
        {"- 5", kDef},
        {"-", kDef},
        {"+", kDef},
        {"$", kDef},
        {"0x", kDef},
        {"$G", kDef},
        {"1F", kDef},
        {"--1", kDef},
        {"\t5", kDef},
        {"2147483648", kDef},
        {"-2147483649", kDef},
        {"$80000000", kDef},
        {"99999999999999999999999", kDef},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToIntDef(QString::fromLatin1(c.text), kDef), c.expected)
            << '"' << c.text << '"';
    // Digits outside ASCII are not digits.
    EXPECT_EQ(strToIntDef(QString::fromUtf16(u"\u0661\u0662"), kDef), kDef);
    EXPECT_EQ(strToIntDef(QString::fromUtf16(u"\uFF11"), kDef), kDef);
}

// The same syntax over int64_t. -0x8000000000000000 is accepted because the minus sign lets the
// magnitude reach 2^63. $10000000000000000 is 2^64, needs 65 bits, and falls back.
TEST(StrToInt64Def, CoversTheWholeSigned64BitRange) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    const Case cases[] = {
        {"1", 1},
        {" -1", -1},
        {"4294967296", 4294967296LL},
        {"9223372036854775807", kI64Max},
        {"-9223372036854775808", kI64Min},
        {"$7FFFFFFFFFFFFFFF", kI64Max},
        {"-0x8000000000000000", kI64Min},
        {"9223372036854775808", kDef},
        {"-9223372036854775809", kDef},
        {"18446744073709551616", kDef},
        {"$10000000000000000", kDef},
        {"5x", kDef},
        {"", kDef},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToInt64Def(QString::fromLatin1(c.text), kDef), c.expected)
            << '"' << c.text << '"';
}

// Inputs on which our stream reading and a C++ stream in the C locale agree.
static const std::vector<std::string> kStreamInputs = {"0",
                                                       "12",
                                                       "  12",
                                                       "\t\n 12",
                                                       "+12",
                                                       "-12",
                                                       "12.7",
                                                       "12abc",
                                                       "12 34",
                                                       "-0",
                                                       "007",
                                                       "0x10",
                                                       "$10",
                                                       "abc",
                                                       "",
                                                       "   ",
                                                       "+",
                                                       "-",
                                                       "- 5",
                                                       "+-5",
                                                       ".5",
                                                       "5.",
                                                       "-.5e1",
                                                       "1.5e3",
                                                       "1.5E-3",
                                                       "2e+2x",
                                                       "1e5 ",
                                                       "3.25",
                                                       "-3.25",
                                                       "1e308",
                                                       "4.9e-324",
                                                       "0.1",
                                                       "123456789012345678",
                                                       "1,5",
                                                       "2147483647",
                                                       "-2147483648",
                                                       "9223372036854775807",
                                                       "-9223372036854775808",
                                                       "18446744073709551615"};

// Each input is read into both a stream and streamNumber, which must agree on success and value.
// For integer targets "12.7" gives 12 and "0x10" gives 0, since reading stops at the first
// character that cannot continue the number. "1,5" gives 1 because the comma is not a decimal
// point.
template <typename T> void expectStreamLikeOracle() {
    for (const std::string& input : kStreamInputs) {
        T oracle = T(5);
        const bool oracleOk = streamOracle(input, oracle);
        T ours = T(5);
        const bool ok = streamNumber(QString::fromStdString(input), ours);
        if (oracleOk) {
            EXPECT_TRUE(ok) << '"' << input << '"';
            EXPECT_EQ(ours, oracle) << '"' << input << '"';
        } else {
            // The stream clears or saturates its target on failure; ours leaves it alone.
            EXPECT_FALSE(ok) << '"' << input << '"';
            EXPECT_EQ(ours, T(5)) << '"' << input << '"';
        }
    }
}

// The same inputs go through all four target types, so sign wrapping and range limits are compared
// per type.
TEST(StreamNumber, AgreesWithACStreamForEveryTargetType) {
    expectStreamLikeOracle<int32_t>();
    expectStreamLikeOracle<int64_t>();
    expectStreamLikeOracle<uint64_t>();
    expectStreamLikeOracle<double>();
}

TEST(StreamNumber, IntegersTakeTheLeadingNumberAndRefuseOverflow) {
    int32_t i = 9;
    // Reading stops at the dot, so "-12.7kg" gives -12.
    EXPECT_TRUE(streamNumber(QStringLiteral("  -12.7kg"), i));
    EXPECT_EQ(i, -12);
    i = 9;
    // None of the three fits in int32_t, so each fails and i keeps 9.
    EXPECT_FALSE(streamNumber(QStringLiteral("2147483648"), i));
    EXPECT_FALSE(streamNumber(QStringLiteral("-2147483649"), i));
    EXPECT_FALSE(streamNumber(QStringLiteral("99999999999999999999999"), i));
    EXPECT_EQ(i, 9);

    int64_t l = 9;
    EXPECT_TRUE(streamNumber(QStringLiteral("4294967296"), l));
    EXPECT_EQ(l, 4294967296LL);
    EXPECT_FALSE(streamNumber(QStringLiteral("9223372036854775808"), l));
    EXPECT_EQ(l, 4294967296LL);

    uint64_t u = 9;
    EXPECT_TRUE(streamNumber(QStringLiteral("18446744073709551615"), u));
    EXPECT_EQ(u, kU64Max);
    // A minus sign wraps, as a C++ stream does.
    EXPECT_TRUE(streamNumber(QStringLiteral("-1"), u));
    EXPECT_EQ(u, kU64Max);
    // The magnitude wraps: 2^64 minus 18446744073709551615 is 1.
    EXPECT_TRUE(streamNumber(QStringLiteral("-18446744073709551615"), u));
    EXPECT_EQ(u, 1u);
    u = 9;
    // 2^64 does not fit in uint64_t, so the read fails and u keeps 9.
    EXPECT_FALSE(streamNumber(QStringLiteral("18446744073709551616"), u));
    EXPECT_EQ(u, 9u);
}

TEST(StreamNumber, DoublesTakeTheLongestValidNumber) {
    struct Case {
        const char* text;
        bool ok;
        double expected;
    };
    const Case cases[] = {
        {" 12.5mm", true, 12.5},
        {"1e", true, 1.0}, // an exponent without digits is not part of the number
        {"1e+", true, 1.0},
        {"2.5E-x", true, 2.5},
        {"1e-400", true, 0.0}, // underflow reads as 0, as the stream does
        {"1e400", false, 0.0}, // overflow is not a number
        {"-1e400", false, 0.0},
        {"inf", false, 0.0},
        {"nan", false, 0.0},
        {"infinity", false, 0.0},
        {".", false, 0.0},
        {"-.", false, 0.0},
        {"e5", false, 0.0},
    };
    // value starts at -3, so a failing row must leave -3 and a passing row must hold its expected
    // number.
    for (const Case& c : cases) {
        double value = -3.0;
        EXPECT_EQ(streamNumber(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.expected : -3.0) << c.text;
    }
}

// A stream leaves an int as it was when only blanks come before the end. It stores 0 when no
// number follows, and the nearest limit when the number is out of range. streamInteger must do the
// same, with no success flag.
TEST(StreamInteger, MatchesAStreamIntoAnIntThatKeepsItsValueWhenBlank) {
    const std::vector<std::string> inputs = {"",
                                             "   ",
                                             "x",
                                             "+",
                                             "-",
                                             "12",
                                             " -12.9",
                                             "7abc",
                                             "2147483647",
                                             "-2147483648",
                                             "2147483648",
                                             "-2147483649",
                                             "99999999999999999999999",
                                             "-99999999999999999999999"};
    for (const std::string& input : inputs) {
        int oracle = 5;
        // The stream's result is ignored; only the value it leaves in oracle is compared.
        streamOracle(input, oracle);
        int32_t ours = 5;
        streamInteger(QString::fromStdString(input), ours);
        EXPECT_EQ(ours, oracle) << '"' << input << '"';
    }
    // The cases the rules name, spelled out.
    int32_t v = 5;
    streamInteger(QStringLiteral("  "), v);
    EXPECT_EQ(v, 5);
    streamInteger(QStringLiteral("x"), v);
    EXPECT_EQ(v, 0);
    streamInteger(QStringLiteral("5000000000"), v);
    EXPECT_EQ(v, kI32Max);
    streamInteger(QStringLiteral("-5000000000"), v);
    EXPECT_EQ(v, kI32Min);
}

TEST(FormatG, EqualsCPrintf) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             0.5,
                             12.25,
                             1.0 / 3,
                             100000,
                             1e6,
                             1234567,
                             123456.5,
                             0.0001,
                             0.00001,
                             1e-300,
                             -2.5e10,
                             1e300,
                             99.9999,
                             999999.5,
                             210.0,
                             297.0,
                             4.9e-324,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // Each text must equal snprintf's %g in the C locale, byte for byte, including the signed
    // zero, the smallest subnormal and both infinities.
    for (double v : values)
        EXPECT_EQ(formatG(v).toStdString(), cPrintfG(v)) << v;
}

// Halves round away from zero on the decimal value written in the table. 0.15 and 1.45 are stored
// just below the half in binary, yet must give 0.2 and 1.5. A zero decimal is dropped, a zero
// result never carries a minus sign, and 1e20 is written out in full with no exponent.
TEST(FormatOneDecimal, RoundsHalfAwayAndDropsAZeroDecimal) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.0, "12"},
        {12.25, "12.3"},
        {12.24, "12.2"},
        {-12.25, "-12.3"},
        {0.15, "0.2"},
        {-0.15, "-0.2"},
        {0.05, "0.1"},
        {0.04, "0"},
        {-0.04, "0"},
        {-0.05, "-0.1"},
        {9.96, "10"},
        {99.95, "100"},
        {0.5, "0.5"},
        {210.0, "210"},
        {297.03, "297"},
        {1234567.89, "1234567.9"},
        {1e20, "100000000000000000000"},
        {2.675, "2.7"},
        {1.45, "1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatOneDecimal(c.value), QString::fromLatin1(c.expected)) << c.value;
}

// The same rules for any count of decimals. 0.125 to two decimals gives 0.13, 9.99951 to three
// gives 10 once the zeros are dropped, and 30.0104 keeps all four decimals when four are asked
// for.
TEST(FormatDecimals, RoundsHalfAwayToTheDecimalsAskedAndDropsZeroDecimals) {
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {0.447916, 2, "0.45"}, {1.2541, 2, "1.25"},     {0.125, 2, "0.13"}, {-0.125, 2, "-0.13"},
        {31.35, 2, "31.35"},   {2.6745, 3, "2.675"},    {2.0, 3, "2"},      {2.5, 0, "3"},
        {0.0004, 3, "0"},      {-0.0004, 3, "0"},       {9.99951, 3, "10"}, {12.25, 1, "12.3"},
        {30.0104, 2, "30.01"}, {30.0104, 4, "30.0104"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDecimals(c.value, c.decimals), QString::fromLatin1(c.expected))
            << c.value << " to " << c.decimals;
}

// a * b / c is taken over a 64-bit product and rounded with halves away from zero. 1000 * 600 /
// 2540 = 236.2 gives 236, 5 * 3 / 2 = 7.5 gives 8, and -3 / 2 = -1.5 gives -2. A zero divisor, or
// a result outside int32_t, gives -1.
TEST(MulDiv, RoundsHalfAwayFromZeroWithA64BitProduct) {
    struct Case {
        int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {1000, 600, 2540, 236}, // a margin of 10 mm at 600 dpi
        {200, 4488, 400, 2244},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, -1, 2, -1},
        {1, 1, -2, -1},
        {-1, -1, 2, 1},
        {-1, 1, -2, 1},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {5, 3, 2, 8},
        {0, 12345, 7, 0},
        {100000, 100000, 100000, 100000}, // the product needs more than 32 bits
        {kI32Max, kI32Max, kI32Max, kI32Max},
        {kI32Max, 2, 4, 1073741824},
        {kI32Min, 1, 1, kI32Min},
        {kI32Min, -1, 2, 1073741824},
        {7, 5, 0, -1}, // no divisor
        {0, 0, 0, -1},
        {kI32Max, 2, 1, -1}, // does not fit
        {kI32Min, -1, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

// 0.49999999999999994 is the largest double below 0.5 and must give 0. Adding 0.5 and truncating
// would give 1, since that sum rounds to 1.0. Values beyond int32_t clamp to its limits, infinity
// gives kI32Max, and NaN gives 0.
TEST(RoundHalfAway, RoundsHalvesAwayAndClamps) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.49999999999999994, 0},
        {0.5, 1},
        {-0.5, -1},
        {1.5, 2},
        {2.5, 3},
        {-2.5, -3},
        {-2.4, -2},
        {1e12, kI32Max},
        {-1e12, kI32Min},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), kI32Max},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfAway(c.value), c.expected) << c.value;
}

TEST(NumberConversions, IgnoreALocaleWithADecimalComma) {
    CommaLocale comma;
    if (!comma.isActive()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // With a decimal comma active, reading still takes a dot as the decimal point and stops at a
    // comma, so "3,5" gives 3. Formatting still writes a dot.
    double value = 0;
    EXPECT_TRUE(streamNumber(QStringLiteral("12.75"), value));
    EXPECT_EQ(value, 12.75);
    EXPECT_TRUE(streamNumber(QStringLiteral("3,5"), value));
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(formatG(12.25), QStringLiteral("12.25"));
    EXPECT_EQ(formatG(1.5e-7), QStringLiteral("1.5e-07"));
    EXPECT_EQ(formatOneDecimal(1234.56), QStringLiteral("1234.6"));
}
