#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

// Numeral systems of a sequential label; the values are stored in project files.
enum NumeralSystem : int32_t { nsArabic = 0, nsChinese = 1, nsJapanese = 2, nsRoman = 3 };

// The most digits a number is written with: a larger width (2^31 - 1 from a damaged file) gives
// this many.
inline constexpr int32_t maxDigitos = 1000;

// The settings of a sequential label that shape its number text.
struct NumberStyle {
    QString textoPrevio;
    QString textoSig;
    int32_t numeracion = nsArabic;
    int32_t digitos = 4;
    QChar completarCon = QLatin1Char('0');
};

// textoPrevio + value in the label's numeral system + textoSig. Throws Exception (text 96) for a
// Roman value out of range.
QString formatNumberText(const NumberStyle& style, int64_t value);

// Style 1 Chinese financial, style 2 Japanese formal; 0 gives an empty text.
QString cjkNumeral(int style, int64_t value);
QString toChineseNumeral(int64_t value);
QString toJapaneseNumeral(int64_t value);
// The word for 0 <= n <= 999.
QString cjkNumberWord(int style, int n);

// Roman numerals with overlined thousands and double-overlined millions; throws Exception
// (text 96) for 4,000,000,000 and more.
QString toRoman(uint64_t value);
// Turns the ')' group marks of a Roman text into combining overlines.
QString applyVinculum(const QString& marked);
