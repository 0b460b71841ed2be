#include "platform/numconv.h"

#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

// Qt sets the process locale from the environment, so nothing here may go through strtod, printf
// or streams with the global locale: parsing is done by hand, formatting with std::to_chars, and
// the one strtod call uses an explicit C locale.

namespace {

bool isCSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int digitValue(char16_t c, int base) {
    if (isDigit(c)) return c - u'0';
    if (base == 16) {
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    }
    return -1;
}

// Largest magnitude a value of [min, max] may have with the given sign.
uint64_t magnitudeLimit(bool negative, int64_t min, int64_t max) {
    return negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
}

int64_t applySign(bool negative, uint64_t magnitude) {
    if (!negative || magnitude == 0) return int64_t(magnitude);
    return -int64_t(magnitude - 1) - 1; // also right for the most negative value
}

// The class library's string-to-integer rules; the whole text must be the number.
bool parseWholeInteger(QStringView text, int64_t min, int64_t max, int64_t& out) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n) return false;
    const uint64_t limit = magnitudeLimit(negative, min, max);
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i].unicode(), base);
        if (d < 0) return false;
        if (magnitude > (limit - uint64_t(d)) / uint64_t(base)) return false;
        magnitude = magnitude * uint64_t(base) + uint64_t(d);
    }
    out = applySign(negative, magnitude);
    return true;
}

enum class StreamStatus { Blank, NotNumber, Number };

struct StreamedInteger {
    StreamStatus status = StreamStatus::Blank;
    bool negative = false;
    bool overflow = false; // the magnitude does not fit in 64 bits
    uint64_t magnitude = 0;
};

// What a C-locale stream extracts for an integer: blanks, an optional sign, decimal digits.
StreamedInteger streamInteger64(QStringView text) {
    StreamedInteger r;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isCSpace(text[i].unicode()))
        ++i;
    if (i == n) return r;
    r.status = StreamStatus::NotNumber;
    if (text[i] == u'+' || text[i] == u'-') {
        r.negative = text[i] == u'-';
        ++i;
    }
    if (i == n || !isDigit(text[i].unicode())) return r;
    r.status = StreamStatus::Number;
    for (; i < n && isDigit(text[i].unicode()); ++i) {
        const uint64_t d = text[i].unicode() - u'0';
        if (r.magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) r.overflow = true;
        if (!r.overflow) r.magnitude = r.magnitude * 10 + d;
    }
    return r;
}

template <typename T> bool streamSigned(const QString& text, T& target) {
    const StreamedInteger r = streamInteger64(text);
    if (r.status != StreamStatus::Number || r.overflow) return false;
    constexpr int64_t min = std::numeric_limits<T>::min();
    constexpr int64_t max = std::numeric_limits<T>::max();
    if (r.magnitude > magnitudeLimit(r.negative, min, max)) return false;
    target = T(applySign(r.negative, r.magnitude));
    return true;
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Formats the value rounded to the given number of decimals, trailing zero decimals dropped.
// Empty when it rounds to 0.
QString formatRounded(double value, int decimals) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    // Round on the decimal digits a person would read for the value (15 significant), so that a
    // typed 0.15 rounds up although its binary value is just below.
    constexpr int significant = 15;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, significant - 1);
    // buf holds "d.dddddddddddddde[+-]xx".
    std::string digits(1, buf[0]);
    digits.append(buf + 2, significant - 1);
    const char* e = buf + 1 + significant;
    int exponent = 0;
    const char* expStart = e[1] == '+' ? e + 2 : e + 1;
    std::from_chars(expStart, res.ptr, exponent);

    // Digit k of `digits` has the weight 10^(exponent - k); keep those down to 10^-decimals.
    const int keep = exponent + decimals + 1;
    std::string scaled; // the value times 10^decimals, as a decimal integer
    bool roundUp = false;
    if (keep >= significant) {
        scaled = digits + std::string(size_t(keep - significant), '0');
    } else if (keep >= 0) {
        scaled = digits.substr(0, size_t(keep));
        roundUp = digits[size_t(keep)] >= '5';
    }
    if (roundUp) {
        int i = int(scaled.size()) - 1;
        for (; i >= 0 && scaled[size_t(i)] == '9'; --i)
            scaled[size_t(i)] = '0';
        if (i >= 0)
            ++scaled[size_t(i)];
        else
            scaled.insert(scaled.begin(), '1');
    }
    const size_t firstNonZero = scaled.find_first_not_of('0');
    if (firstNonZero == std::string::npos) return QString();
    scaled.erase(0, firstNonZero);
    if (scaled.size() < size_t(decimals) + 1)
        scaled.insert(0, size_t(decimals) + 1 - scaled.size(), '0');

    std::string integerPart = scaled.substr(0, scaled.size() - size_t(decimals));
    std::string fraction = scaled.substr(scaled.size() - size_t(decimals));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = value < 0 ? "-" : "";
    out += integerPart;
    if (!fraction.empty()) out += "." + fraction;
    return QString::fromLatin1(out);
}

} // namespace

int32_t strToIntDef(const QString& text, int32_t def) {
    int64_t value = 0;
    if (!parseWholeInteger(text, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max(), value))
        return def;
    return int32_t(value);
}

int64_t strToInt64Def(const QString& text, int64_t def) {
    int64_t value = 0;
    if (!parseWholeInteger(text, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max(), value))
        return def;
    return value;
}

bool streamNumber(const QString& text, double& target) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isCSpace(text[i].unicode()))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    qsizetype mantissaDigits = 0;
    for (; i < n && isDigit(text[i].unicode()); ++i)
        ++mantissaDigits;
    if (i < n && text[i] == u'.') {
        ++i;
        for (; i < n && isDigit(text[i].unicode()); ++i)
            ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    qsizetype end = i;
    // The exponent belongs to the number only when it has digits.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
        if (j < n && isDigit(text[j].unicode())) {
            while (j < n && isDigit(text[j].unicode()))
                ++j;
            end = j;
        }
    }
    const std::string ascii = QStringView(text).mid(start, end - start).toLatin1().toStdString();
    // strtod_l rather than from_chars: it reads an underflowing value as the stream does (tiny or
    // 0) instead of refusing it.
    const double value = strtod_l(ascii.c_str(), nullptr, cLocale());
    if (std::isinf(value)) return false;
    target = value;
    return true;
}

bool streamNumber(const QString& text, int32_t& target) {
    return streamSigned(text, target);
}

bool streamNumber(const QString& text, int64_t& target) {
    return streamSigned(text, target);
}

bool streamNumber(const QString& text, uint64_t& target) {
    const StreamedInteger r = streamInteger64(text);
    if (r.status != StreamStatus::Number || r.overflow) return false;
    // A C++ stream accepts a minus sign for an unsigned target and negates modulo 2^64; project
    // files never hold one, but reading it the same way keeps old files behaving as they did.
    target = r.negative ? 0 - r.magnitude : r.magnitude;
    return true;
}

void streamInteger(const QString& text, int32_t& target) {
    const StreamedInteger r = streamInteger64(text);
    switch (r.status) {
    case StreamStatus::Blank:
        return;
    case StreamStatus::NotNumber:
        target = 0;
        return;
    case StreamStatus::Number:
        break;
    }
    constexpr int64_t min = std::numeric_limits<int32_t>::min();
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    if (r.overflow || r.magnitude > magnitudeLimit(r.negative, min, max))
        target = r.negative ? int32_t(min) : int32_t(max);
    else
        target = int32_t(applySign(r.negative, r.magnitude));
}

QString formatG(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString formatOneDecimal(double value) {
    return formatDecimals(value, 1);
}

QString formatDecimals(double value, int decimals) {
    const QString text = formatRounded(value, decimals);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t product = int64_t(a) * int64_t(b);
    int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const int64_t half = divisor / 2;
    const int64_t result = (product >= 0 ? product + half : product - half) / divisor;
    if (result > std::numeric_limits<int32_t>::max() ||
        result < std::numeric_limits<int32_t>::min())
        return -1;
    return int32_t(result);
}

int32_t roundHalfAway(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}
