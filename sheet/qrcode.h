#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

class MyLabel;

// A QR symbol as a square of modules, rows from the top, each row from the left.
struct QrModules {
    int width = 0;             // modules on a side
    std::vector<uint8_t> dark; // width * width entries, 1 for a dark module

    bool isDark(int x, int y) const { return dark[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

// The UTF-8 bytes of a text; nothing for a text that is not valid UTF-16 (an unpaired
// surrogate), which must not silently become '?'.
std::optional<QByteArray> toUtf8(QStringView text);

// Every backslash followed by a lower-case n becomes one line feed, scanning from the left. No
// other escape exists: "\\t", a doubled backslash and a trailing backslash stay as they are.
QByteArray unescapeNewlines(const QByteArray& bytes);

// Encodes bytes (read up to the first NUL) as the smallest symbol that holds them at error
// correction level M, in 8-bit mode. Nothing when no symbol holds them or the encoder fails.
std::optional<QrModules> encodeQr(const QByteArray& bytes);

// The symbol of a label's text: its UTF-8 bytes after unescapeNewlines. Nothing for an empty
// text, an unpaired surrogate, a text no symbol holds or exhausted memory.
std::optional<QrModules> qrSymbolOf(const QString& text);

// The smallest whole number of pixels per module, at least 1, for which the symbol with its
// one-module border is at least labelWidth pixels wide.
int qrScale(int modules, int labelWidth);

// Repaints target as the symbol black on white, scale pixels per module, with a white border
// one module wide: (width + 2) * scale pixels square. A valid target keeps its pixel format; a
// null one becomes RGB32. False (target untouched) when the picture cannot be allocated.
bool drawQrWithMargin(QImage& target, const QrModules& symbol, int scale);

// The QR symbol of text (after unescapeNewlines of its UTF-8 bytes) into target, at the scale
// that makes it at least labelWidth pixels wide. False, with target untouched, for an empty
// text, an unpaired surrogate, a text no symbol holds or a picture that cannot be allocated.
bool renderQrCode(const QString& text, QImage& target, int labelWidth);
// The same, sized by the label's current width on the screen.
bool renderQrCode(const QString& text, QImage& target, const MyLabel& label);
