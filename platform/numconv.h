#pragma once

#include <QString>
#include <cstdint>

// Number conversions shared by the project file, the property boxes and printing. None of them
// depends on the process locale.

// Integer with default: leading spaces, an optional sign, decimal digits or "$"/"0x" hex (the sign
// goes before the prefix); anything else (including text after the digits, trailing blanks, an
// empty text or an out-of-range value) gives def.
int32_t strToIntDef(const QString& text, int32_t def);
int64_t strToInt64Def(const QString& text, int64_t def);

// Stream number: leading blanks skipped, the longest number of the target's type at the start
// taken, the rest ignored. Assigns target and returns true only when a number was read.
// Integers: optional sign and decimal digits ("12.7" reads 12); a value outside the target's
// range is not read. The unsigned target accepts a leading '-' and wraps, as a C++ stream does
// ("-1" gives 2^64 - 1).
// Doubles: decimal with optional fraction and exponent ("1e5x" reads 1e5, "1e" reads 1); no
// "inf"/"nan", no hex; a value that overflows is not read, one that underflows reads as the tiny
// value or 0.
bool streamNumber(const QString& text, double& target);
bool streamNumber(const QString& text, int32_t& target);
bool streamNumber(const QString& text, int64_t& target);
bool streamNumber(const QString& text, uint64_t& target);

// Stream integer: a blank value leaves target unchanged, a value that does not start with a number
// sets it to 0, overflow saturates to INT32_MIN / INT32_MAX.
void streamInteger(const QString& text, int32_t& target);

// printf("%g") in the C locale.
QString formatG(double value);
// "0.#": at least one integer digit, one decimal at most, dropped when 0, point as separator;
// halves away from zero, decided on the value's 15-significant-digit decimal form (so 0.15 gives
// "0.2"). A value that rounds to 0 gives "0", never "-0".
QString formatOneDecimal(double value);
// As formatOneDecimal with up to decimals decimals (trailing zeros dropped).
QString formatDecimals(double value, int decimals);

// a * b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or when the result
// does not fit in 32 bits.
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// Half away from zero to the nearest integer; NaN gives 0, values beyond the 32-bit range clamp.
int32_t roundHalfAway(double value);
