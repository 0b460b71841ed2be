/*
 * Loads and saves projects as key=value text. Reading takes the bytes of a regular file up to
 * maxProjectFileSize, decodes them by byte-order mark, else as UTF-8, else as Windows-1252, and
 * hands the lines one by one to Reader. Reader switches between a header mode and a label mode,
 * and builds ProjectData. Any ReadFailure or standard exception becomes text 88 with an empty
 * project. Writer emits the same keys in the order Reader pulls them, as LF-ended lines behind a
 * UTF-8 mark. Positions are stored in tenths of a millimetre unless flagged wholeMm, and are
 * converted by filePositionFromMm and filePositionToPx.
 */
#include "sheet/projectfile.h"

#include "platform/errortext.h"
#include "platform/numconv.h"
#include "platform/systemopen.h"
#include "sheet/strings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <limits>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// Decoding

// Windows-1252 for 0x80..0x9F; the five bytes it leaves undefined map to the C1 controls, as
// Windows itself converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one UTF-16 unit, so the text is as long as the input. Bytes below 0x80
// and from 0xA0 on keep their own code; only 0x80..0x9F go through the table.
QString decodeCp1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

// skip drops the mark that decodeProjectText found, so the decoder starts at the first byte of
// text.
QString decode(const QByteArray& bytes, QStringConverter::Encoding encoding, qsizetype skip) {
    // A second byte-order mark after the first is text, not a mark.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(bytes).sliced(skip));
    return text;
}

// A leading byte-order mark decides the encoding. Without one, the whole buffer is tried as UTF-8
// in one stateless call, and on any invalid sequence it is read again as Windows-1252, so every
// byte sequence yields some text and decoding itself never fails.
QString decodeProjectText(const QByteArray& bytes) {
    const auto starts = [&](const char* mark, qsizetype n) {
        return bytes.size() >= n && std::equal(mark, mark + n, bytes.constData());
    };
    if (starts("\xEF\xBB\xBF", 3)) return decode(bytes, QStringConverter::Utf8, 3);
    if (starts("\xFF\xFE", 2)) return decode(bytes, QStringConverter::Utf16LE, 2);
    if (starts("\xFE\xFF", 2)) return decode(bytes, QStringConverter::Utf16BE, 2);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return decodeCp1252(bytes);
}

// The lines of a text, one after the other. Lines end at CR, LF or CR LF; a break at the very end
// starts no further line. Nothing is kept per line, so a file of empty lines costs no memory.
class LineCursor {
public:
    explicit LineCursor(QStringView all) : text(all) {}

    // Scans from pos to the next CR or LF, and skips a CR that is directly followed by LF as one
    // break. "a\r\nb\n" gives "a", then "b", then false, because pos reaches the end right after
    // the last break; "a\n\n" gives "a" and one empty line. The returned view points into the text
    // given to the constructor.
    bool next(QStringView& line) {
        const qsizetype n = text.size();
        if (pos >= n) return false;
        qsizetype i = pos;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        line = text.sliced(pos, i - pos);
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        pos = i + 1;
        // Counted for the line number in Reader::nextLine's failure message.
        ++taken;
        return true;
    }
    // Lines returned so far.
    qsizetype count() const { return taken; }

private:
    QStringView text;
    qsizetype pos = 0;
    qsizetype taken = 0;
};

// ---------------------------------------------------------------------------------------------
// Conversions of values

// Ends the reading; its message follows text 88.
struct ReadFailure {
    QString message;
};

// The six ASCII blanks only; any other Unicode space counts as content.
bool isBlankChar(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n';
}

// An empty value counts as blank.
bool isBlank(QStringView value) {
    for (const QChar c : value)
        if (!isBlankChar(c.unicode())) return false;
    return true;
}

// The whole value as an integer, else def.
int32_t integerWithDefault(QStringView value, int32_t def) {
    return strToIntDef(value.toString(), def);
}

// A number outside [min, max] counts as unreadable: Width=0 with a min of 1 gives def, just as
// Width=abc does.
int32_t integerWithDefault(QStringView value, int32_t def, int32_t min, int32_t max) {
    const int32_t v = strToIntDef(value.toString(), def);
    return v >= min && v <= max ? v : def;
}

// Leading blanks, a sign and digits; what follows is ignored. No digits or a value outside the
// 32-bit range end the reading.
int32_t strictInteger(QStringView value) {
    const QString text = value.toString();
    int64_t wide = 0;
    // A value that fits 64 bits is judged against the 32-bit range here, so 3000000000 ends the
    // reading as out of range instead of wrapping.
    if (streamNumber(text, wide)) {
        if (wide < std::numeric_limits<int32_t>::min() ||
            wide > std::numeric_limits<int32_t>::max())
            throw ReadFailure{QStringLiteral("stoi argument out of range")};
        return int32_t(wide);
    }
    // Not even a 64-bit number: either no digits, or too many of them (which saturates).
    int32_t probe = 0;
    // This second read only tells the two failures apart: a nonzero probe means digits were
    // present.
    streamInteger(text, probe);
    if (probe != 0) throw ReadFailure{QStringLiteral("stoi argument out of range")};
    throw ReadFailure{QStringLiteral("invalid stoi argument")};
}

// A stream-read int starting at 0 that must lie in [min, max]; anything else gives 0.
int32_t streamIntegerInRange(QStringView value, int32_t min, int32_t max) {
    int64_t wide = 0;
    // The range is checked on the 64-bit value, so a number beyond int32 gives 0 rather than a
    // wrapped value.
    if (!streamNumber(value.toString(), wide) || wide < min || wide > max) return 0;
    return int32_t(wide);
}

constexpr double kMinPaperMm = 1.0;
constexpr double kMaxPaperMm = 3276.7; // the printer's 16-bit tenths of a millimetre
constexpr int32_t kMaxLabelPx = maxLabelSidePx;
constexpr int32_t kMaxFontPt = 1000;
// Positions a kilometre off the sheet are damage; further out, a right or bottom edge in screen
// pixels would no longer fit in an int.
constexpr double kMaxPositionMm = 1e6;
constexpr int32_t kMaxPositionPx = maxLabelPositionPx;

// An unreadable, infinite or out-of-range side leaves target as it was, which is absent unless an
// earlier line set it; "0.5" and "4000" both change nothing.
void readPaperMm(QStringView value, std::optional<double>& target) {
    double v = 0.0;
    if (streamNumber(value.toString(), v) && std::isfinite(v) && v >= kMinPaperMm &&
        v <= kMaxPaperMm)
        target = v;
}

// A wholeMm value is in millimetres and any other in tenths, so both bounds cover the same
// distance of 1e6 mm. A NaN, an unreadable number or a value past the bound leaves target
// unchanged.
void readPosition(QStringView value, bool wholeMm, std::optional<ProjectPosition>& target) {
    double v = 0.0;
    if (!streamNumber(value.toString(), v) || !std::isfinite(v)) return;
    if (std::fabs(v) > (wholeMm ? kMaxPositionMm : kMaxPositionMm * 10.0)) return;
    target = ProjectPosition{v, wholeMm};
}

// Each flag is a substring test, so order and separators do not matter: fontStyleText's
// "fsUnderlinefsStrikeOut" still sets both flags.
void readStyle(QStringView value, ProjectLabel& label) {
    label.bold = value.contains(u"fsBold");
    label.italic = value.contains(u"fsItalic");
    label.underline = value.contains(u"fsUnderline");
    label.strikeOut = value.contains(u"fsStrikeOut");
}

// ---------------------------------------------------------------------------------------------
// Reader

// The key when the line starts with it (after leading blanks); value is the rest of the line.
bool keyAt(QStringView line, QStringView key, QStringView& value) {
    // Only spaces and tabs are skipped before the key. The comparison is exact and case-sensitive,
    // and the value keeps any blanks after the '='.
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (line.size() - i < key.size() || line.sliced(i, key.size()) != key) return false;
    value = line.sliced(i + key.size());
    return true;
}

class Reader {
public:
    explicit Reader(QStringView text) : lines(text) {}

    // Each line goes to the handler of the current mode, and handlers may pull further lines
    // through nextLine. The label limit is checked only after the whole text, so the message can
    // give the full count.
    ProjectData read() {
        QStringView line;
        while (lines.next(line)) {
            if (labelMode)
                labelLine(line);
            else
                headerLine(line);
        }
        // sawKey is set by any recognised key, so only a text holding none of them is refused.
        if (!sawKey) throw ReadFailure{QStringLiteral("No project data")};
        if (labelCount > maxProjectLabels) throw ReadFailure{tooManyLabels(labelCount)};
        return std::move(data);
    }

private:
    // The line after the current one, which becomes current; a file that ends first fails as a
    // list index out of range would.
    QStringView nextLine() {
        QStringView line;
        if (!lines.next(line))
            throw ReadFailure{QStringLiteral("List index out of bounds (%1)").arg(lines.count())};
        return line;
    }

    // Every matched key marks the text as project data; that is why headerLine still matches the
    // unused PrintableArea= key.
    bool key(QStringView line, QStringView k, QStringView& value) {
        if (!keyAt(line, k, value)) return false;
        sawKey = true;
        return true;
    }

    void headerLine(QStringView line) {
        QStringView v;
        if (key(line, u"major_minor_version=", v)) {
            data.fileVersion = integerWithDefault(v, 0);
        } else if (key(line, u"PrinterName=", v)) {
            data.printerName = v.toString();
        } else if (key(line, u"dmOrientation=", v)) {
            // Masked to 16 bits before the cast: 65537 gives 1 and 65535 gives -1. An unreadable
            // value gives 1.
            data.dmOrientation = int16_t(uint16_t(uint32_t(integerWithDefault(v, 1)) & 0xFFFFu));
        } else if (key(line, u"dmPaperSize=", v)) {
            // A value that is not an integer gives 9.
            data.dmPaperSize = integerWithDefault(v, 9);
        } else if (key(line, u"PaperSize=", v)) {
            data.paperName = v.toString();
        } else if (key(line, u"n_pliegos=", v)) {
            uint64_t n = 0;
            // Only a value that reads as an unsigned 64-bit number replaces the count.
            if (streamNumber(v.toString(), n)) data.nPliegos = n;
        } else if (key(line, u"papermmx=", v)) {
            readPaperMm(v, data.papermmx);
        } else if (key(line, u"papermmy=", v)) {
            readPaperMm(v, data.papermmy);
        } else if (key(line, u"Path=", v)) {
            // An empty Path= keeps whatever path was there before.
            if (!v.isEmpty()) data.imagePath = v.toString();
        } else if (key(line, u"ImprimirImagen=", v)) {
            // Unlike its neighbours, a value here with no digits ends the whole reading through
            // strictInteger.
            data.imprimirImagen = strictInteger(v) != 0;
        } else if (key(line, u"img_Left=", v)) {
            // Unreadable or out-of-range offsets become 0; sizes below are bounded the same way,
            // from 0 to kMaxLabelPx.
            data.imgLeft = streamIntegerInRange(v, -kMaxPositionPx, kMaxPositionPx);
        } else if (key(line, u"img_Top=", v)) {
            data.imgTop = streamIntegerInRange(v, -kMaxPositionPx, kMaxPositionPx);
        } else if (key(line, u"img_Width=", v)) {
            data.imgWidth = streamIntegerInRange(v, 0, kMaxLabelPx);
        } else if (key(line, u"img_Height=", v)) {
            data.imgHeight = streamIntegerInRange(v, 0, kMaxLabelPx);
        } else if (key(line, u"borde_left=", v)) {
            streamNumber(v.toString(), data.borde[0]);
        } else if (key(line, u"borde_top=", v)) {
            streamNumber(v.toString(), data.borde[1]);
        } else if (key(line, u"borde_right=", v)) {
            streamNumber(v.toString(), data.borde[2]);
        } else if (key(line, u"borde_bottom=", v)) {
            streamNumber(v.toString(), data.borde[3]);
        } else if (key(line, u"ajuste_predeterminado=", v)) {
            streamInteger(v.toString(), data.ajustePredeterminado);
        } else if (key(line, u"[Etiqueta_", v)) {
            labelMode = true;
            kind = ltSequential;
            current = -1;
            items.clear();
        } else {
            // Any other header line is ignored.
            key(line, u"PrintableArea=", v); // known, never read
        }
    }

    // Takes the type and items of the last Type= line, which stay in force for later labels until
    // another Type= line replaces them. current then points at the new label, so the property
    // lines that follow fill it.
    ProjectLabel& createLabel() {
        ProjectLabel label;
        label.type = kind;
        label.vData = items; // shared, not copied
        // Past the most a project may hold the labels are only counted, for the message: the
        // last one is read over again, so that memory stays bounded whatever the file holds.
        if (++labelCount > maxProjectLabels)
            data.labels.back() = std::move(label);
        else
            data.labels.push_back(std::move(label));
        // Index of the label just stored; past the limit it is the last slot, which was
        // overwritten.
        current = qsizetype(data.labels.size()) - 1;
        return data.labels.back();
    }

    static QString tooManyLabels(qint64 count) {
        if (uiSpanish)
            return QStringLiteral("El proyecto tiene %1 etiquetas; un proyecto puede tener como "
                                  "m\u00E1ximo %2.")
                .arg(count)
                .arg(maxProjectLabels);
        return QStringLiteral("The project has %1 labels; a project can have at most %2.")
            .arg(count)
            .arg(maxProjectLabels);
    }

    // A sequential type only sets kind, and its label is made by the next Texto= line. A number
    // outside the list types leaves kind and items as they were. A list type must be followed at
    // once by vDataSize= and that many vDataItem= lines, or the reading ends.
    void typeLine(QStringView value) {
        const int32_t v = strictInteger(value);
        if (v == ltSequential) {
            kind = ltSequential;
            return;
        }
        if (v < ltVariableText || v > ltVariableQR) return;

        QStringView count;
        if (!key(nextLine(), u"vDataSize=", count))
            throw ReadFailure{QStringLiteral("No vDataSize")};
        items.clear();
        // The count only says how many lines must follow; the list grows line by line, so a
        // huge count in a short file costs nothing before the file runs out.
        const int32_t n = strictInteger(count);
        for (int32_t i = 0; i < n; ++i) {
            QStringView item;
            if (!key(nextLine(), u"vDataItem=", item))
                throw ReadFailure{QStringLiteral("Error reading variable data")};
            items.append(item.toString());
        }
        // kind changes only once every item has been read, so a failure above leaves it as it was.
        kind = LabelType(v);
        // A variable-text label is created later, by its Texto= line, and takes these items.
        if (kind == ltVariableText) return;

        // Image and QR labels: five lines by position, each used only when it holds its key.
        ProjectLabel& label = createLabel();
        // Each of the five lines is consumed even when it holds another key, so such a line is
        // lost rather than read as a property. These positions are always tenths, whatever the
        // file version.
        QStringView x;
        if (key(nextLine(), u"X_mm=", x)) readPosition(x, false, label.x);
        if (key(nextLine(), u"Y_mm=", x)) readPosition(x, false, label.y);
        // Picture labels default to 30 when the value is unreadable or outside 1..kMaxLabelPx,
        // where text labels default to 20.
        if (key(nextLine(), u"Width=", x)) label.width = integerWithDefault(x, 30, 1, kMaxLabelPx);
        if (key(nextLine(), u"Height=", x))
            label.height = integerWithDefault(x, 30, 1, kMaxLabelPx);
        if (key(nextLine(), u"imagenEnBlanco=", x))
            label.imagenEnBlanco = integerWithDefault(x, 1) != 0;
    }

    // Texto= opens a new label, and other keys go to the current one. Once any label exists the
    // reader never leaves label mode, so header keys after the first label are ignored.
    void labelLine(QStringView line) {
        QStringView v;
        if (key(line, u"Type=", v)) {
            typeLine(v);
            return;
        }
        if (key(line, u"Texto=", v)) {
            createLabel().texto = v.toString();
            return;
        }
        // Before any label exists, a line that is neither Type= nor Texto= returns to header mode,
        // but that line itself is dropped rather than read as a header line.
        if (current < 0) {
            labelMode = false;
            return;
        }
        ProjectLabel& label = data.labels[size_t(current)];
        // Files before version 103 hold whole millimetres. The flag travels with each value, so
        // Writer::position can save it in tenths.
        const bool wholeMm = data.fileVersion < 103;
        if (key(line, u"X_mm=", v)) {
            readPosition(v, wholeMm, label.x);
        } else if (key(line, u"Y_mm=", v)) {
            readPosition(v, wholeMm, label.y);
        } else if (key(line, u"Width=", v)) {
            label.width = integerWithDefault(v, 20, 1, kMaxLabelPx);
        } else if (key(line, u"Desde=", v)) {
            // An unreadable Desde= gives 1.
            label.desde = strToInt64Def(v.toString(), 1);
        } else if (key(line, u"Hasta=", v)) {
            streamNumber(v.toString(), label.hasta);
        } else if (key(line, u"Incremento=", v)) {
            streamInteger(v.toString(), label.incremento);
        } else if (key(line, u"Digitos=", v)) {
            streamInteger(v.toString(), label.digitos);
            if (label.digitos > maxDigitos) label.digitos = maxDigitos;
        } else if (key(line, u"CompletarCon=", v)) {
            // Only the first character is kept; an empty value keeps the previous filler.
            if (!v.isEmpty()) label.completarCon = v[0];
        } else if (key(line, u"TextoPrevio=", v)) {
            label.textoPrevio = v.toString();
        } else if (key(line, u"TextoSig=", v)) {
            label.textoSig = v.toString();
        } else if (key(line, u"Font_name=", v)) {
            label.fontName = v.toString();
        } else if (key(line, u"Font_size=", v)) {
            label.fontSize = integerWithDefault(v, 8, 1, kMaxFontPt);
        } else if (key(line, u"Font_style=", v)) {
            readStyle(v, label);
        } else if (key(line, u"Font_color_r=", v)) {
            // The colour takes three lines in a row: Font_color_r= pulls the next two lines as
            // green and blue, and a missing key there gives 0 and still consumes the line. Each
            // value is cut to 8 bits, so 256 gives 0 and 300 gives 44.
            label.red = uint8_t(integerWithDefault(v, 0));
            QStringView c;
            label.green =
                key(nextLine(), u"Font_color_g=", c) ? uint8_t(integerWithDefault(c, 0)) : 0;
            label.blue =
                key(nextLine(), u"Font_color_b=", c) ? uint8_t(integerWithDefault(c, 0)) : 0;
        } else if (key(line, u"Inclinacion=", v)) {
            label.inclinacion = integerWithDefault(v, 0);
        } else if (key(line, u"Aligment=", v)) {
            // Older files: anything but 0 meant right-aligned.
            label.alignment = integerWithDefault(v, 0) != 0 ? laRight : laLeft;
        } else if (key(line, u"Alignment=", v)) {
            // When both Aligment= and Alignment= appear, the later line wins.
            label.alignment = LabelAlignment(integerWithDefault(v, 0));
        } else if (key(line, u"Numeracion=", v)) {
            readNumeralSystem(v, label);
        }
    }

    // A blank value leaves the label's system as it was. From version 302 any integer is cast to
    // NumeralSystem as it stands; before that, values other than 0 and 1 change nothing.
    void readNumeralSystem(QStringView value, ProjectLabel& label) const {
        if (isBlank(value)) return;
        int32_t v = 0;
        streamInteger(value.toString(), v);
        if (data.fileVersion >= 302) {
            label.numeracion = NumeralSystem(v);
            return;
        }
        // Up to 301 there were only Arabic (0) and Roman (1) numerals.
        if (v == 0) label.numeracion = nsArabic;
        if (v == 1) label.numeracion = nsRoman;
    }

    LineCursor lines;
    ProjectData data;
    // Keeps counting past maxProjectLabels while data.labels stops growing.
    qint64 labelCount = 0;
    bool sawKey = false;
    // Chooses the handler of the next line: false for header lines, true for label lines.
    bool labelMode = false;
    LabelType kind = ltSequential;
    // Index into data.labels of the label that property lines go to, -1 while no label exists.
    qsizetype current = -1;
    // The list of the last list-type Type= line, given to every label created after it.
    QStringList items;
};

// ---------------------------------------------------------------------------------------------
// Writer

bool isLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Characters that end a line or a page but not a line of the file: a one-line label would show
// them as nothing or as a missing glyph.
bool isOtherLineSeparator(QChar c) {
    return c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

class Writer {
public:
    // expectedSize only reserves capacity; the text grows past it when needed.
    explicit Writer(qsizetype expectedSize) { text.reserve(expectedSize); }

    // Every line ends in LF alone. Only CR and LF inside a value are blanked here; the other
    // separators are left to storableText.
    void line(QStringView key, QStringView value) {
        text += key;
        const qsizetype start = text.size();
        text += value;
        // A line break inside a value would cut the line: it becomes a blank.
        if (value.contains(u'\r') || value.contains(u'\n')) {
            for (qsizetype i = start; i < text.size(); ++i)
                if (isLineBreak(text[i])) text[i] = u' ';
        }
        text += u'\n';
    }
    void line(QStringView key) { line(key, QStringView()); }
    void line(QStringView key, int64_t value) { line(key, QString::number(value)); }
    void line(QStringView key, int32_t value) { line(key, QString::number(value)); }
    void line(QStringView key, uint64_t value) { line(key, QString::number(value)); }
    // Written as 1 or 0, which strictInteger and integerWithDefault read back.
    void line(QStringView key, bool value) { line(key, QStringView(value ? u"1" : u"0")); }
    void lineG(QStringView key, double value) { line(key, formatG(value)); }

    // An absent value writes the key with nothing after the '=', which the reader's integer parses
    // turn into their defaults.
    template <typename T> void line(QStringView key, const std::optional<T>& value) {
        if (value)
            line(key, *value);
        else
            line(key);
    }
    void lineG(QStringView key, const std::optional<double>& value) {
        if (value)
            lineG(key, *value);
        else
            line(key);
    }
    // A whole-millimetre value is written times ten, so every saved position is in tenths: 12 mm
    // from an old file is saved as 120.
    void position(QStringView key, const std::optional<ProjectPosition>& p) {
        if (!p)
            line(key);
        else
            lineG(key, p->wholeMm ? p->value * 10.0 : p->value);
    }

    QString text;
};

// Texto= comes first because the reader creates a text label at that line and sends the lines that
// follow to it.
void writeTextBlock(Writer& w, const ProjectLabel& label) {
    w.line(u"Texto=", label.texto);
    w.position(u"X_mm=", label.x);
    w.position(u"Y_mm=", label.y);
    w.line(u"Width=", label.width);
    w.line(u"Desde=", label.desde);
    w.line(u"Hasta=", label.hasta);
    w.line(u"Incremento=", label.incremento);
    w.line(u"Digitos=", label.digitos);
    // A one-character value, of which the reader keeps v[0].
    w.line(u"CompletarCon=", QStringView(&label.completarCon, 1));
    w.line(u"TextoPrevio=", label.textoPrevio);
    w.line(u"TextoSig=", label.textoSig);
    w.line(u"Font_name=", label.fontName);
    w.line(u"Font_size=", label.fontSize);
    w.line(u"Font_style=", fontStyleText(label));
    // Red, green and blue must stay on consecutive lines, because Font_color_r= pulls the next two
    // lines.
    w.line(u"Font_color_r=", int32_t(label.red));
    w.line(u"Font_color_g=", int32_t(label.green));
    w.line(u"Font_color_b=", int32_t(label.blue));
    w.line(u"Inclinacion=", label.inclinacion);
    w.line(u"Alignment=", int32_t(label.alignment));
    w.line(u"Numeracion=", int32_t(label.numeracion));
}

// vDataSize= must be followed directly by exactly that many vDataItem= lines, since typeLine reads
// them by count.
void writeItems(Writer& w, const ProjectLabel& label) {
    w.line(u"vDataSize=", uint64_t(label.vData.size()));
    for (const QString& item : label.vData)
        w.line(u"vDataItem=", item);
}

// The five lines in the order typeLine reads them by position; any other order would lose them.
void writePictureBlock(Writer& w, const ProjectLabel& label) {
    w.position(u"X_mm=", label.x);
    w.position(u"Y_mm=", label.y);
    w.line(u"Width=", label.width);
    w.line(u"Height=", label.height);
    w.line(u"imagenEnBlanco=", label.imagenEnBlanco);
}

// Approximates the length of the text: 1024 for the header, 512 per label for its fixed lines plus
// its texts, and 11 per item for "vDataItem=" and its line break. A label with two 5-character
// items and empty texts adds 512 + 2 x 16 = 544.
qsizetype expectedTextSize(const ProjectData& data) {
    qsizetype size = 1024;
    for (const ProjectLabel& label : data.labels) {
        size += 512 + label.texto.size() + label.textoPrevio.size() + label.textoSig.size();
        for (const QString& item : label.vData)
            size += 11 + item.size();
    }
    return size;
}

} // namespace

// Every separator becomes a space, so "a\nb" is stored as "a b" and stays one line of the file.
QString storableText(QString text) {
    const auto separator = [](QChar c) { return isLineBreak(c) || isOtherLineSeparator(c); };
    // Most texts hold none: they are not copied.
    if (std::none_of(text.cbegin(), text.cend(), separator)) return text;
    for (QChar& c : text)
        if (separator(c)) c = u' ';
    return text;
}

// The text of textId followed by the detail, e.g. text 88 followed by a reader's message.
QString ProjectError::message() const {
    return langText(textId) + detail;
}

// Decoding and reading share one try block. ok is set only after read returns, and any failure
// replaces data with an empty ProjectData, so a caller never gets part of a project.
ProjectParseResult parseProject(const QByteArray& bytes) {
    ProjectParseResult result;
    try {
        const QString text = decodeProjectText(bytes);
        result.data = Reader(text).read();
        result.ok = true;
    } catch (const ReadFailure& failure) {
        result.error = ProjectError{88, failure.message};
    } catch (const std::exception& e) {
        // Out of memory on a huge file, for one.
        result.error = ProjectError{88, standardFailureText(e)};
    }
    if (!result.ok) result.data = ProjectData();
    return result;
}

// Writes the header in a fixed order, then one section per label. Each section opens with Type=,
// followed by the blocks that typeLine and labelLine expect after it.
QByteArray serializeProject(const ProjectData& data, int32_t version) {
    Writer w(expectedTextSize(data));
    w.line(u"major_minor_version=", version);
    w.line(u"[Impresora]");
    w.line(u"PrinterName=", data.printerName);
    if (data.dmOrientation)
        w.line(u"dmOrientation=", int32_t(*data.dmOrientation));
    else
        w.line(u"dmOrientation=");
    w.line(u"dmPaperSize=", data.dmPaperSize);
    w.line(u"PaperSize=", data.paperName);
    w.line(u"PrintableArea=", data.printableArea);
    w.lineG(u"papermmx=", data.papermmx);
    w.lineG(u"papermmy=", data.papermmy);
    w.line(u"n_pliegos=", data.nPliegos);
    w.line(u"[Imagen]");
    w.line(u"Path=", data.imagePath);
    w.line(u"ImprimirImagen=", data.imprimirImagen);
    w.line(u"img_Left=", data.imgLeft);
    w.line(u"img_Top=", data.imgTop);
    w.line(u"img_Width=", data.imgWidth);
    w.line(u"img_Height=", data.imgHeight);
    w.line(u"borde_left=", data.borde[0]);
    w.line(u"borde_top=", data.borde[1]);
    w.line(u"borde_right=", data.borde[2]);
    w.line(u"borde_bottom=", data.borde[3]);
    w.line(u"ajuste_predeterminado=", data.ajustePredeterminado);

    for (size_t i = 0; i < data.labels.size(); ++i) {
        const ProjectLabel& label = data.labels[i];
        // Sections are numbered from 0; the reader only checks the "[Etiqueta_" start.
        w.line(QStringLiteral("[Etiqueta_%1]").arg(i));
        switch (label.type) {
        case ltSequential:
            w.line(u"Type=", int32_t(0));
            writeTextBlock(w, label);
            break;
        case ltVariableText:
            w.line(u"Type=", int32_t(1));
            writeItems(w, label);
            writeTextBlock(w, label);
            break;
        case ltVariableImage:
            w.line(u"Type=", int32_t(2));
            writeItems(w, label);
            writePictureBlock(w, label);
            break;
        // Any type other than the first three is written as 3.
        default:
            w.line(u"Type=", int32_t(3));
            writeItems(w, label);
            writePictureBlock(w, label);
            break;
        }
    }

    // The UTF-8 mark lets decodeProjectText choose UTF-8 without trying. The final CR LF reads
    // back as one empty line, which matches no key.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += w.text.toUtf8();
    bytes += "\r\n";
    return bytes;
}

// Every failure gives text 86, with the path and then the reason in parentheses on the next line.
ProjectFileBytes readProjectFile(const QString& path) {
    ProjectFileBytes result;
    const auto fail = [&](const QString& reason) {
        result.error = ProjectError{86, path + QStringLiteral("\n(") + reason + u')'};
        return result;
    };

    // Only regular files: a FIFO or a device could block the open or never end.
    const QFileInfo info(path);
    // A path that does not exist passes these checks; the open below then reports the system's
    // reason.
    if (info.exists() && !info.isFile())
        return fail(info.isDir() ? systemErrorLangText(EISDIR) : langText(165));
    // The size is checked before opening and again while reading, because the file may change in
    // between.
    if (info.exists() && info.size() > maxProjectFileSize) return fail(systemErrorLangText(EFBIG));

    QFile file(path);
    if (const int error = openForReading(file)) return fail(systemErrorLangText(error));

    // Read in pieces up to one byte past the limit, so a file that grows meanwhile is still
    // bounded and nothing is allocated from a size that was never checked. The pieces are read
    // through the system, whose error number is the reason (Qt's text of it may be in words of
    // its own).
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(file.size(), maxProjectFileSize)) + 1);
    char buffer[1 << 16];
    // want never reads past maxProjectFileSize + 1 bytes: with a limit of 100 and 100 bytes
    // already read it is 1, so a longer file stops at 101 bytes and fails as too big.
    while (bytes.size() <= maxProjectFileSize) {
        const qint64 want = std::min<qint64>(sizeof buffer, maxProjectFileSize + 1 - bytes.size());
        const ssize_t got = ::read(file.handle(), buffer, size_t(want));
        // An interrupted read is simply retried.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(systemErrorLangText(errno));
        // End of file within the limit.
        if (got == 0) break;
        bytes.append(buffer, qsizetype(got));
    }
    if (bytes.size() > maxProjectFileSize) return fail(systemErrorLangText(EFBIG));
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}

// A read failure keeps its text 86; only the parsing gives text 88.
ProjectParseResult loadProjectFile(const QString& path) {
    ProjectFileBytes file = readProjectFile(path);
    if (!file.ok) {
        ProjectParseResult result;
        result.error = file.error;
        return result;
    }
    return parseProject(file.bytes);
}

// Converts millimetres to the file's tenths, rounded to a hundredth of a millimetre: 2.56 mm gives
// floor(256 + 0.5) / 10 = 25.6.
double filePositionFromMm(double mm) {
    return std::floor(mm * 100.0 + 0.5) / 10.0;
}

// mmToPx is applied to the stored number as it stands. For tenths that gives ten times the pixels,
// which are divided by 10 and rounded, so 1237 gives 124.
int32_t filePositionToPx(const ProjectPosition& position,
                         const std::function<int32_t(double)>& mmToPx) {
    const int32_t px = mmToPx(position.value);
    if (position.wholeMm) return px;
    return int32_t(std::floor(double(px) / 10.0 + 0.5));
}

// readStyle's substring tests read this back; all four flags together give
// "fsBold|fsItalic|fsUnderlinefsStrikeOut".
QString fontStyleText(const ProjectLabel& label) {
    QString style;
    if (label.bold) style += u"fsBold|";
    if (label.italic) style += u"fsItalic|";
    if (label.underline) style += u"fsUnderline";
    if (label.strikeOut) style += u"fsStrikeOut";
    return style;
}

// The language follows uiSpanish, and the count is maxProjectLabels.
QString labelLimitText() {
    if (uiSpanish)
        return QStringLiteral("Un proyecto puede tener como m\u00E1ximo %1 etiquetas.")
            .arg(maxProjectLabels);
    return QStringLiteral("A project can have at most %1 labels.").arg(maxProjectLabels);
}
