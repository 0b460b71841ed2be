#include "sheet/qrcode.h"

#include "sheet/mylabel.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <qrencode.h>

namespace {

// A symbol picture is made at the label's width: a damaged project file can ask for a label
// kilometres wide. 8192 px (256 MB) is over two metres on any screen.
constexpr int64_t maxPictureSide = 8192;

struct QrcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrcodePtr = std::unique_ptr<QRcode, QrcodeDeleter>;

} // namespace

std::optional<QByteArray> toUtf8(QStringView text) {
    // Stateless: otherwise an unpaired surrogate at the end is held back for a next chunk that
    // never comes, with no error and no bytes.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) return std::nullopt;
    return bytes;
}

QByteArray unescapeNewlines(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 1 < bytes.size() && bytes[i + 1] == 'n') {
            out.append('\n');
            ++i;
        } else {
            out.append(bytes[i]);
        }
    }
    return out;
}

std::optional<QrModules> encodeQr(const QByteArray& bytes) {
    // Version 0 picks the smallest symbol that fits; the 8-bit hint keeps UTF-8 bytes as they are
    // (digits and capitals may still use their compact modes, which decode to the same bytes).
    const QrcodePtr code(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code || code->width <= 0 || !code->data) return std::nullopt;
    QrModules symbol;
    symbol.width = code->width;
    const size_t count = size_t(code->width) * size_t(code->width);
    symbol.dark.resize(count);
    for (size_t i = 0; i < count; ++i)
        symbol.dark[i] = code->data[i] & 1;
    return symbol;
}

int qrScale(int modules, int labelWidth) {
    const int64_t side = int64_t(modules) + 2;
    if (side <= 0 || labelWidth <= side) return 1;
    const int64_t s = (int64_t(labelWidth) + side - 1) / side;
    return int(std::min<int64_t>(s, std::numeric_limits<int>::max()));
}

bool drawQrWithMargin(QImage& target, const QrModules& symbol, int scale) {
    if (symbol.width <= 0 || scale <= 0 ||
        symbol.dark.size() != size_t(symbol.width) * size_t(symbol.width))
        return false;
    const int64_t side64 = (int64_t(symbol.width) + 2) * scale;
    if (side64 > maxPictureSide) return false;
    const int side = int(side64);

    QImage picture(side, side, QImage::Format_RGB32);
    if (picture.isNull()) return false;
    picture.fill(Qt::white);

    // One module row is built once as a scanline, then copied to its scale pixel rows.
    constexpr QRgb black = 0xFF000000u;
    constexpr QRgb white = 0xFFFFFFFFu;
    std::vector<QRgb> line(size_t(side), white);
    const size_t lineBytes = size_t(side) * sizeof(QRgb);
    for (int y = 0; y < symbol.width; ++y) {
        auto px = line.begin() + scale;
        for (int x = 0; x < symbol.width; ++x, px += scale)
            std::fill(px, px + scale, symbol.isDark(x, y) ? black : white);
        for (int r = 0; r < scale; ++r)
            std::memcpy(picture.scanLine((y + 1) * scale + r), line.data(), lineBytes);
    }

    if (!target.isNull() && target.format() != QImage::Format_Invalid &&
        target.format() != picture.format()) {
        picture = picture.convertToFormat(target.format());
        if (picture.isNull()) return false;
    }
    target = std::move(picture);
    return true;
}

std::optional<QrModules> qrSymbolOf(const QString& text) {
    try {
        const std::optional<QByteArray> utf8 = toUtf8(text);
        if (!utf8 || utf8->isEmpty()) return std::nullopt;
        return encodeQr(unescapeNewlines(*utf8));
    } catch (...) {
        // Exhausted memory while building the symbol.
        return std::nullopt;
    }
}

bool renderQrCode(const QString& text, QImage& target, int labelWidth) {
    const std::optional<QrModules> symbol = qrSymbolOf(text);
    if (!symbol) return false;
    try {
        return drawQrWithMargin(target, *symbol, qrScale(symbol->width, labelWidth));
    } catch (...) {
        // Exhausted memory while building the picture.
        return false;
    }
}

bool renderQrCode(const QString& text, QImage& target, const MyLabel& label) {
    return renderQrCode(text, target, label.width());
}
