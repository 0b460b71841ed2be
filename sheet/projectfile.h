#pragma once

#include "platform/version.h"
#include "sheet/labeltypes.h"
#include "sheet/numerals.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The project file (.zbl) as plain data, without windows: what a file holds, read by parseProject
// and written by serializeProject. Applying it to the main window and taking it from there is the
// window's job; the order in which that has to happen is written down at the end of this file.
//
// The file is line-oriented UTF-8 text with a byte-order mark: one "key=value" per line, a header
// (version, [Impresora] printer and paper, [Imagen] background picture) and one [Etiqueta_<n>]
// section per label. Keys are recognised only at the start of a line (after leading blanks); the
// value runs to the end of the line, unescaped.

// A stored label position (X_mm=, Y_mm=): tenths of a millimetre with up to two decimals, or
// whole millimetres for text labels of files below version 103.
struct ProjectPosition {
    double value = 0.0;
    bool wholeMm = false;

    bool operator==(const ProjectPosition&) const = default;
};

// One label section. Fields start at the values of a newly built label of the kind, so a key the
// file lacks leaves what the label's construction gives; the optional fields are those whose
// construction value depends on the screen (position, size) and stay empty then.
struct ProjectLabel {
    LabelType type = ltSequential;
    // The text the label showed when saved; the window replaces it by the first sheet's value.
    QString texto;
    std::optional<ProjectPosition> x;
    std::optional<ProjectPosition> y;
    // Screen pixels of the machine that saved the file. Text labels only store a width (their
    // size follows their text anyway); image and QR labels both.
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    bool imagenEnBlanco = true;
    int64_t desde = 0;
    int64_t hasta = 0;
    int32_t incremento = 1;
    int32_t digitos = 4;
    QChar completarCon = QLatin1Char('0');
    QString textoPrevio;
    QString textoSig;
    // The label's canvas font (the one its text was last drawn with).
    QString fontName = QStringLiteral("Arial");
    int32_t fontSize = 20; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t inclinacion = 0;             // tenths of a degree
    LabelAlignment alignment = laLeft;   // as stored, not checked
    NumeralSystem numeracion = nsArabic; // as stored (after mapping old codes), not checked
    // Texts, image file paths or QR texts. Implicitly shared: labels read from one list share it.
    QStringList vData;

    bool operator==(const ProjectLabel&) const = default;
};

// The document as a project file holds it. Fields start at the values of a reset document; the
// optional ones are those whose reset value comes from the default printer (or, for nPliegos,
// whose absence leaves the sheet-count box empty), and stay empty when the file lacks the key.
struct ProjectData {
    // Version of the file read (major * 100 + minor); 0 when it has none. Not written: files
    // always carry the version of the program that writes them.
    int32_t fileVersion = 0;

    // [Impresora]
    std::optional<QString> printerName; // the printer caption: a name or the "missing" text
    std::optional<int16_t> dmOrientation;
    std::optional<int32_t> dmPaperSize;
    std::optional<QString> paperName;
    QString printableArea; // the size caption; written only, never read
    std::optional<double> papermmx;
    std::optional<double> papermmy;
    std::optional<uint64_t> nPliegos;

    // [Imagen]
    QString imagePath;          // empty: the file names none
    bool imprimirImagen = true; // print the background with the labels
    // The background picture's bounds on the sheet, px.
    int32_t imgLeft = 0;
    int32_t imgTop = 0;
    int32_t imgWidth = 0;
    int32_t imgHeight = 0;
    std::array<int32_t, 4> borde{0, 0, 0, 0}; // left, top, right, bottom; 1/100 mm
    int32_t ajustePredeterminado = 1;

    std::vector<ProjectLabel> labels;

    bool operator==(const ProjectData&) const = default;
};

// Why a project could not be read: an interface text (86 cannot open the file, 88 cannot read
// its data) and what follows it.
struct ProjectError {
    int textId = 0;
    QString detail;

    // The text in the current interface language followed by the detail.
    QString message() const;
    bool operator==(const ProjectError&) const = default;
};

struct ProjectParseResult {
    bool ok = false;
    ProjectData data;   // when ok
    ProjectError error; // when not ok
};

struct ProjectFileBytes {
    bool ok = false;
    QByteArray bytes;   // when ok
    ProjectError error; // when not ok
};

// Largest project file that is read.
inline constexpr qint64 maxProjectFileSize = qint64(1) << 30;
// The largest side of a label and the farthest position from the sheet's corner, in screen
// pixels, that the reader takes.
inline constexpr int32_t maxLabelSidePx = 100000;
inline constexpr int32_t maxLabelPositionPx = 1000000;
// Most labels a project may hold; a file with more is refused.
inline constexpr int maxProjectLabels = 10000;
// Says, in the interface language, that a project can hold no more labels than that.
QString labelLimitText();

// Reads a project's text. Encodings: UTF-8 or UTF-16 (either byte order) with a byte-order mark;
// without one, UTF-8 when the bytes are valid UTF-8, else Windows-1252. Lines end at CR, LF or
// CR LF. Fails with text 88 followed by the reason when a label section is cut short or
// inconsistent, a Type=, vDataSize= or ImprimirImagen= value is not an integer, the text holds
// no key of the format at all, or it holds more than maxProjectLabels labels (the reason names
// how many). Values that cannot be read, are not finite or lie outside sane
// ranges (paper 1 to 3276.7 mm, label sizes 1 to 100,000 px, background sizes 0 to 100,000 px,
// font 1 to 1000 pt, label positions within 1 km and background positions within 1,000,000 px
// of the sheet) fall back as their key says; a Digitos= above
// 1,000 reads as 1,000. Memory stays proportional to the file: counts never size anything.
ProjectParseResult parseProject(const QByteArray& bytes);

// A text as the program takes it in: every CR and every LF becomes one blank, as the project file
// stores it (a line break would end the value's line), and so does every other line or page
// separator (vertical tab, form feed, NEL, U+2028, U+2029), which a one-line label cannot show.
// Texts that reach a document take this form as they come in, so that the box, the sheet, the
// print and the saved file show the same text.
QString storableText(QString text);

// The file's bytes: byte-order mark, one LF-terminated line per key in a fixed order, then a
// closing CR LF. version is stored as major_minor_version=. Numbers are C-locale %g; CR and LF
// inside a value are written as blanks. An absent optional value is written empty; a kind other
// than the four is written as a QR label; positions in whole millimetres are written in tenths.
QByteArray serializeProject(const ProjectData& data,
                            int32_t version = majorMinorVersion(programVersion()));

// The bytes of the file at path: only a regular file up to maxProjectFileSize is read. Fails with
// text 86 followed by the path, a line feed and the reason in parentheses.
ProjectFileBytes readProjectFile(const QString& path);
// readProjectFile, then parseProject.
ProjectParseResult loadProjectFile(const QString& path);

// X_mm= / Y_mm= for a label edge lying mm millimetres from the sheet's edge: tenths of a
// millimetre rounded to a hundredth of a millimetre (26.4583 mm gives 264.6).
double filePositionFromMm(double mm);
// Screen pixels for a stored position, with the screen's millimetre-to-pixel conversion (which
// must saturate at the int range): whole millimetres convert directly; tenths convert as if they
// were millimetres, then divide by ten rounding half up.
int32_t filePositionToPx(const ProjectPosition& position,
                         const std::function<int32_t(double)>& mmToPx);

// Font_style= text: "fsBold|", "fsItalic|", "fsUnderline", "fsStrikeOut" for the styles set.
QString fontStyleText(const ProjectLabel& label);

// Taking a ProjectData from the window (before serializeProject):
//   printerName = printer caption, or while the printer is marked missing the name of the
//   printer the document names when it names one (text 102 otherwise); paperName =
//   paper caption; printableArea = size caption; the other header fields from the document and
//   the background picture's bounds; imprimirImagen = the "print image" check box.
//   Per label in label_vector order: x = filePositionFromMm(pxToMmX(left)), y likewise with top;
//   width (and height for image and QR labels) in px; the font fields from the canvas font; the
//   colour bytes from its colour (the alpha byte is not stored).
//
// Applying a parsed ProjectData (only after parseProject succeeded, and after the save question
// and closing the old document; a failed parse changes nothing), in this order:
//   1. projectPath := the path; window title; printerName := empty; imagePath := empty with a new
//      empty background bitmap.
//   2. Header: printerName when present selects the printer whose queue name or description
//      equals it ignoring case; none (an empty name too) marks the printer missing (red caption,
//      text 102, printerName the name as the file has it) and the load goes on; remember whether
//      one was found.
//      dmOrientation, dmPaperSize, paperName (paper caption and tooltip), papermmx, papermmy,
//      nPliegos (and the sheet-count box) when present; imagePath when not empty (and the file
//      name caption); the check box, the background picture's bounds, borde and
//      ajustePredeterminado always.
//   3. Labels in order: a hidden MyLabel of the kind with the document's sheet count, appended
//      to label_vector; left/top := filePositionToPx(x/y, mmToPxX/mmToPxY) when present; width
//      and height when present; the other fields as stored; the canvas font from the font fields
//      (colour red, green, blue). Labels of one section kind may share one vData list: keep it
//      shared rather than copying it per label, or a short file could ask for a huge copy.
//   4. setPrinterPaper(dmPaperSize, int(papermmx * 10), int(papermmy * 10), dmOrientation).
//   5. Sheet panel := mmToPxX(papermmx) x mmToPxY(papermmy); redraw the rulers.
//   6. Size caption := F(floor(papermmx * 10 + 0.5) / 10) + " \u00D7 " + F(same for papermmy) +
//      "  mm", F the locale's general float format.
//   7. Printable-area frame: the whole sheet when no printer was found in 2, else printableArea.
//   8. No selected label. Sequential labels: formatNumber(desde); variable text: first item (or
//      text 72 when the list is empty) through formatVariableText; both drawn with
//      drawRotatedText (no realign) and clearHighlight. Image and QR labels are collected.
//   9. The first label becomes selected; unless it is an image label it gets its selection frame
//      and fills the property panel.
//  10. Background image reloaded when imagePath is not empty (a file found nowhere keeps its
//      path in imagePath, so that a save writes it back).
//  11. The first item of every image label loaded (placeholder when imagenEnBlanco) and of every
//      QR label rendered; failures there are drawn, not reported.
//  12. Every label shown; the document is not modified (Save disabled).
