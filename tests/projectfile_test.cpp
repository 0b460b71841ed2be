/*
 * Checks how project files are written and read. serializeProject turns ProjectData into bytes.
 * parseProject turns bytes back into ProjectData, or into an error made of a text id and a detail
 * string. loadProjectFile and readProjectFile read a file from disk. exampleProject builds in code
 * the same data that the example.zbl fixture holds, so one fixture is checked in both directions.
 * Label positions go from pixels to file values through a Scale and storedPosition, and come back
 * through filePositionToPx with the same Scale, so each round trip is checked to the pixel. Some
 * tests change the global uiSpanish and put it back before they end, and ReadingFiles also
 * switches the thread's locale and Qt's own texts.
 */
#include "sheet/projectfile.h"

#include "platform/numconv.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// When a Qt value fails an expectation, these printers show it as readable text instead of raw
// bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// The code unit is printed in hex, then std::dec restores decimal so later numbers in the same
// message are not printed in hex.
static void PrintTo(const QChar& c, std::ostream* os) {
    *os << "U+" << std::hex << unsigned(c.unicode()) << std::dec;
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

// A fixture that cannot be opened gives an empty array, and parseProject reports an empty array as
// "No project data" (see DamagedFiles).
QByteArray readFixture(const QString& name) {
    QFile file(testDataPath(QStringLiteral("project/") + name));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// A screen of `pixels` across `millimetres`, converted as the window does.
struct Scale {
    // The screen's width in pixels, paired with its width in millimetres below.
    int pixels;
    int millimetres;
    // Example: 100 px on 1920 px over 508 mm is 508 * 100 / 1920 = 26.458 mm.
    double pxToMm(int px) const { return double(millimetres) * px / pixels; }
    // Rounds half away from zero, so 26.458 mm on the same screen gives 1920 * 26.458 / 508 =
    // 100.0, which is 100 px again.
    int32_t mmToPx(double mm) const { return roundHalfAway(pixels * mm / millimetres); }
    std::function<int32_t(double)> mmToPxFunction() const {
        // The lambda captures a copy of the Scale, so it stays valid after a loop's temporary
        // Scale is gone.
        return [*this](double mm) { return mmToPx(mm); };
    }
};

// The screen the example fixture was saved on, which makes its positions land back on whole
// pixels.
constexpr Scale kScale1920{1920, 508};

ProjectPosition storedPosition(int px, const Scale& scale = kScale1920) {
    // The false flag marks the value as tenths of a millimetre. WriterEdgeCases shows this: a
    // whole-mm value of 12.5 is written as 125 and reads back as {125, false}.
    return ProjectPosition{filePositionFromMm(scale.pxToMm(px)), false};
}

// The worked example: A4, a background picture, one label of each kind, saved on a screen of
// 1920 px over 508 mm by version 9.5.
ProjectData exampleProject() {
    ProjectData d;
    // Must match the version passed to serializeProject and the fixture's version line.
    d.fileVersion = 905;
    d.printerName = QStringLiteral("Office Laser");
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.paperName = QStringLiteral("A4");
    d.papermmx = 209.973;
    d.papermmy = 296.968;
    d.nPliegos = 500;
    d.imagePath = QStringLiteral("C:\\Plantillas\\fondo.png");
    d.imprimirImagen = false;
    d.imgLeft = 0;
    d.imgTop = 0;
    d.imgWidth = 794;
    d.imgHeight = 1123;
    d.borde = {0, 0, 0, 0};
    d.ajustePredeterminado = 1;

    ProjectLabel seq;
    seq.type = ltSequential;
    seq.texto = QStringLiteral("No.0001");
    // Each position here is paired with a pixel value that ReadsEveryFieldOfTheExample expects
    // back from the file.
    seq.x = storedPosition(100);
    seq.y = storedPosition(50);
    seq.width = 120;
    seq.desde = 1;
    seq.hasta = 500;
    seq.textoPrevio = QStringLiteral("No.");
    seq.blue = 128;
    d.labels.push_back(seq);

    ProjectLabel text;
    text.type = ltVariableText;
    // texto holds the first data item, as the file stores it.
    text.vData = {QStringLiteral("Ana P\u00E9rez"), QStringLiteral("Luis G\u00F3mez")};
    text.texto = QStringLiteral("Ana P\u00E9rez");
    text.x = storedPosition(100);
    text.y = storedPosition(100);
    text.width = 160;
    text.fontSize = 14;
    text.underline = true;
    text.inclinacion = 900;
    text.alignment = laCenter;
    d.labels.push_back(text);

    ProjectLabel image;
    image.type = ltVariableImage;
    image.vData = {QStringLiteral("C:\\Fotos\\ana.jpg")};
    image.x = storedPosition(200);
    image.y = storedPosition(50);
    image.width = 113;
    image.height = 113;
    image.imagenEnBlanco = false;
    d.labels.push_back(image);

    // Copying the image label gives the QR label the same y, size and imagenEnBlanco, so only its
    // type, data and x differ.
    ProjectLabel qr = image;
    qr.type = ltVariableQR;
    qr.vData = {QStringLiteral("A-0001"), QStringLiteral("A-0002")};
    qr.x = storedPosition(300);
    d.labels.push_back(qr);
    return d;
}

void expectLabelEq(const ProjectLabel& a, const ProjectLabel& e) {
    // The fields are compared one by one so that a failure names the field. The final operator==
    // catches any field this list leaves out.
    EXPECT_EQ(a.type, e.type);
    EXPECT_EQ(a.texto, e.texto);
    EXPECT_EQ(a.x, e.x);
    EXPECT_EQ(a.y, e.y);
    EXPECT_EQ(a.width, e.width);
    EXPECT_EQ(a.height, e.height);
    EXPECT_EQ(a.imagenEnBlanco, e.imagenEnBlanco);
    EXPECT_EQ(a.desde, e.desde);
    EXPECT_EQ(a.hasta, e.hasta);
    EXPECT_EQ(a.incremento, e.incremento);
    EXPECT_EQ(a.digitos, e.digitos);
    EXPECT_EQ(a.completarCon, e.completarCon);
    EXPECT_EQ(a.textoPrevio, e.textoPrevio);
    EXPECT_EQ(a.textoSig, e.textoSig);
    EXPECT_EQ(a.fontName, e.fontName);
    EXPECT_EQ(a.fontSize, e.fontSize);
    EXPECT_EQ(a.bold, e.bold);
    EXPECT_EQ(a.italic, e.italic);
    EXPECT_EQ(a.underline, e.underline);
    EXPECT_EQ(a.strikeOut, e.strikeOut);
    EXPECT_EQ(a.red, e.red);
    EXPECT_EQ(a.green, e.green);
    EXPECT_EQ(a.blue, e.blue);
    EXPECT_EQ(a.inclinacion, e.inclinacion);
    EXPECT_EQ(a.alignment, e.alignment);
    EXPECT_EQ(a.numeracion, e.numeracion);
    EXPECT_EQ(a.vData, e.vData);
    EXPECT_TRUE(a == e);
}

void expectProjectEq(const ProjectData& a, const ProjectData& e) {
    EXPECT_EQ(a.fileVersion, e.fileVersion);
    EXPECT_EQ(a.printerName, e.printerName);
    EXPECT_EQ(a.dmOrientation, e.dmOrientation);
    EXPECT_EQ(a.dmPaperSize, e.dmPaperSize);
    EXPECT_EQ(a.paperName, e.paperName);
    EXPECT_EQ(a.printableArea, e.printableArea);
    EXPECT_EQ(a.papermmx, e.papermmx);
    EXPECT_EQ(a.papermmy, e.papermmy);
    EXPECT_EQ(a.nPliegos, e.nPliegos);
    EXPECT_EQ(a.imagePath, e.imagePath);
    EXPECT_EQ(a.imprimirImagen, e.imprimirImagen);
    EXPECT_EQ(a.imgLeft, e.imgLeft);
    EXPECT_EQ(a.imgTop, e.imgTop);
    EXPECT_EQ(a.imgWidth, e.imgWidth);
    EXPECT_EQ(a.imgHeight, e.imgHeight);
    EXPECT_EQ(a.borde, e.borde);
    EXPECT_EQ(a.ajustePredeterminado, e.ajustePredeterminado);
    // ASSERT rather than EXPECT, so the loop below never indexes past the shorter vector.
    ASSERT_EQ(a.labels.size(), e.labels.size());
    for (size_t i = 0; i < a.labels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "label " << i);
        expectLabelEq(a.labels[i], e.labels[i]);
    }
}

ProjectParseResult parseText(const QString& text) {
    // The text is encoded as UTF-8 without a byte-order mark, which parseProject reads as UTF-8
    // (see OtherEncodingsReadLikeTheUtf8File).
    return parseProject(text.toUtf8());
}

// ---------------------------------------------------------------------------------------------

TEST(ProjectFile, WritesTheExampleByteForByte) {
    const QByteArray expected = readFixture(QStringLiteral("example.zbl"));
    ASSERT_FALSE(expected.isEmpty());

    ProjectData d = exampleProject();
    // The writer writes the printable area, but the reader drops it (see the PrintableArea row in
    // ReaderEdgeCases). So exampleProject leaves it empty, and only this writing test sets it.
    d.printableArea = QStringLiteral("210 \u00D7 297  mm");
    // %g keeps six significant digits.
    d.papermmx = 209.9733;
    d.papermmy = 296.96775;
    EXPECT_EQ(serializeProject(d, 905), expected);
}

TEST(ProjectFile, ReadsEveryFieldOfTheExample) {
    const ProjectParseResult r = parseProject(readFixture(QStringLiteral("example.zbl")));
    ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
    expectProjectEq(r.data, exampleProject());

    // Back on the screen the file was saved on, the labels stand where they stood.
    const auto px = [](const std::optional<ProjectPosition>& p) {
        // Dereferences the optional without a check, which relies on every label in the example
        // having both x and y.
        return filePositionToPx(*p, kScale1920.mmToPxFunction());
    };
    // The same pixel pairs that exampleProject passed to storedPosition, in label order.
    const std::vector<std::pair<int, int>> positions = {
        {100, 50}, {100, 100}, {200, 50}, {300, 50}};
    for (size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(px(r.data.labels[i].x), positions[i].first) << i;
        EXPECT_EQ(px(r.data.labels[i].y), positions[i].second) << i;
    }
}

TEST(ProjectFile, OtherEncodingsReadLikeTheUtf8File) {
    // The UTF-8 fixture's result is the reference that each re-encoded copy must equal field by
    // field.
    const ProjectParseResult reference = parseProject(readFixture(QStringLiteral("example.zbl")));
    ASSERT_TRUE(reference.ok);
    // Made with iconv from example.zbl.
    for (const char* name : {"example-cp1252.zbl", "example-utf16le.zbl", "example-utf16be.zbl"}) {
        SCOPED_TRACE(name);
        const ProjectParseResult r = parseProject(readFixture(QString::fromLatin1(name)));
        ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
        expectProjectEq(r.data, reference.data);
    }
    // Without a byte-order mark, valid UTF-8 is UTF-8.
    const QByteArray noBom = readFixture(QStringLiteral("example.zbl")).mid(3);
    const ProjectParseResult r = parseProject(noBom);
    ASSERT_TRUE(r.ok);
    expectProjectEq(r.data, reference.data);

    // Windows-1252 beyond Latin-1.
    const ProjectParseResult cp = parseProject(readFixture(QStringLiteral("cp1252-extra.zbl")));
    ASSERT_TRUE(cp.ok);
    ASSERT_EQ(cp.data.labels.size(), 1u);
    EXPECT_EQ(cp.data.labels[0].textoPrevio,
              QStringLiteral("\u20AC \u0160 \u2030 \u201Cq\u201D \u0178 \u00E9"));
}

TEST(ProjectFile, WriteThenReadGivesBackEveryPosition) {
    // Each scale gets its own project. Positions run from -500 to 5000 px, so 5501 labels are
    // checked, which stays under the 10,000-label limit.
    for (const Scale scale :
         {Scale{1920, 508}, Scale{1920, 527}, Scale{3840, 600}, Scale{1366, 344}}) {
        SCOPED_TRACE(testing::Message() << scale.pixels << "/" << scale.millimetres);
        ProjectData d;
        for (int left = -500; left <= 5000; ++left) {
            ProjectLabel label;
            // Types alternate so that both a text kind and an image kind go through the writer.
            // Negative odd values give -1, which is true, so they are sequential too.
            label.type = left % 2 ? ltSequential : ltVariableImage;
            label.x = storedPosition(left, scale);
            label.y = storedPosition(5000 - left, scale);
            d.labels.push_back(label);
        }
        const ProjectParseResult r = parseProject(serializeProject(d, 905));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.data.labels.size(), d.labels.size());
        const auto mmToPx = scale.mmToPxFunction();
        int wrong = 0;
        for (int left = -500; left <= 5000; ++left) {
            // Label i of the file was written for pixel i - 500.
            const ProjectLabel& label = r.data.labels[size_t(left + 500)];
            if (filePositionToPx(*label.x, mmToPx) != left ||
                filePositionToPx(*label.y, mmToPx) != 5000 - left) {
                // Only the first four mismatches are reported one by one; wrong still counts all
                // of them.
                if (++wrong < 5) ADD_FAILURE() << "left " << left;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ProjectFile, OldVersions) {
    // Label 0 is a text label at 12 (whole mm below 103, else tenths) with the old Roman code 1,
    // label 1 carries code 3, label 2 is an image label, whose positions are always tenths.
    const QString body = QStringLiteral("[Etiqueta_0]\nType=0\nTexto=a\nX_mm=12\nNumeracion=1\n"
                                        "[Etiqueta_1]\nType=0\nTexto=b\nNumeracion=3\n"
                                        "[Etiqueta_2]\nType=2\nvDataSize=0\nX_mm=12\nY_mm=\n"
                                        "Width=40\nHeight=40\nimagenEnBlanco=1\n");
    // wholeMm says whether X_mm=12 is read as 12 mm or as 12 tenths. code1 and code3 are what
    // Numeracion=1 and Numeracion=3 mean for that version.
    struct Row {
        const char* name;
        const char* firstLine;
        int version;
        bool wholeMm;
        NumeralSystem code1;
        NumeralSystem code3;
    };
    // The rows show the version thresholds: whole millimetres up to 102, tenths from 103, and the
    // numeral codes change meaning at 302. A missing version line or an unreadable one such as
    // "9.5" reads as version 0 and is treated as old.
    const Row rows[] = {
        {"no version line", "", 0, true, nsRoman, nsArabic},
        {"102", "major_minor_version=102\n", 102, true, nsRoman, nsArabic},
        {"103", "major_minor_version=103\n", 103, false, nsRoman, nsArabic},
        {"301", "major_minor_version=301\n", 301, false, nsRoman, nsArabic},
        {"302", "major_minor_version=302\n", 302, false, nsChinese, nsRoman},
        {"unreadable version", "major_minor_version=9.5\n", 0, true, nsRoman, nsArabic},
    };
    const auto mmToPx = kScale1920.mmToPxFunction();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectParseResult r = parseText(QString::fromLatin1(row.firstLine) + body);
        ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
        EXPECT_EQ(r.data.fileVersion, row.version);
        ASSERT_EQ(r.data.labels.size(), 3u);
        const ProjectLabel& text = r.data.labels[0];
        // 12 mm is 1920 * 12 / 508 = 45.35, which rounds to 45 px. 1.2 mm is 4.535, which rounds
        // to 5 px.
        EXPECT_EQ(text.x, (ProjectPosition{12.0, row.wholeMm}));
        // 12 mm is 45 px on this screen, 1.2 mm 5 px.
        EXPECT_EQ(filePositionToPx(*text.x, mmToPx), row.wholeMm ? 45 : 5);
        EXPECT_EQ(text.numeracion, row.code1);
        EXPECT_EQ(r.data.labels[1].numeracion, row.code3);
        // The image label is read as tenths in every row, whatever the version.
        EXPECT_EQ(r.data.labels[2].x, (ProjectPosition{12.0, false}));
        // An empty Y_mm= value gives no position rather than zero.
        EXPECT_FALSE(r.data.labels[2].y.has_value());
    }
}

// What a file that ends after line `lines` (1-based) of the example gives: the reading fails
// while a count of item lines, the five lines of an image or QR label or the three colour lines
// are incomplete.
TEST(ProjectFile, ExampleTruncatedAfterEveryLine) {
    const QByteArray full = readFixture(QStringLiteral("example.zbl"));
    const ProjectParseResult whole = parseProject(full);
    ASSERT_TRUE(whole.ok);
    // The cut points where reading must fail. Each falls inside a run of lines that the reader
    // takes as a group: a count of items with its items, an image or QR label's five lines, or the
    // three colour lines.
    const std::vector<int> failing = {39, 40, 46, 47, 48, 64, 65, 71, 72, 73, 74,
                                      75, 76, 77, 80, 81, 82, 83, 84, 85, 86, 87};
    // The line each label's section ends on.
    const int labelEnd[] = {44, 69, 78, 88};
    // The line that creates each label.
    const int labelStart[] = {25, 50, 71, 80};

    // Each step moves cut just past the next newline, so full.left(cut) holds exactly the first
    // `lines` lines.
    qsizetype cut = 3; // after the byte-order mark
    for (int lines = 1; lines <= 88; ++lines) {
        cut = full.indexOf('\n', cut) + 1;
        SCOPED_TRACE(testing::Message() << "after line " << lines);
        const ProjectParseResult r = parseProject(full.left(cut));
        const bool shouldFail = std::find(failing.begin(), failing.end(), lines) != failing.end();
        if (shouldFail) {
            ASSERT_FALSE(r.ok);
            EXPECT_EQ(r.error.textId, 88);
            // The detail carries the number of lines the cut file has, not a position inside the
            // label.
            EXPECT_EQ(r.error.detail, QStringLiteral("List index out of bounds (%1)").arg(lines));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
        size_t created = 0;
        // A label counts as created once its first line is inside the cut, even if the rest of its
        // section is missing.
        for (int start : labelStart)
            if (lines >= start) ++created;
        ASSERT_EQ(r.data.labels.size(), created);
        for (size_t i = 0; i < created; ++i)
            if (lines >= labelEnd[i]) {
                EXPECT_TRUE(r.data.labels[i] == whole.data.labels[i]) << i;
            }
        EXPECT_EQ(r.data.papermmy.has_value(), lines >= 9);
    }
}

TEST(ProjectFile, DamagedFiles) {
    const QString head = QStringLiteral("major_minor_version=905\n[Impresora]\n");
    const QString textLabel = QStringLiteral("[Etiqueta_0]\nType=0\nTexto=a\n");
    // A fixed seed makes the noise bytes the same on every run.
    std::mt19937 random(20240611);
    QByteArray noise(4096, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random() & 0xFF);

    struct Row {
        const char* name;
        QByteArray bytes;
        QString error; // empty: reads
        std::function<void(const ProjectData&)> check;
    };
    // The first row's "(7)" is the file's line count: two head lines plus five label lines.
    // 4294967297 is 2^32 + 1, which is refused as out of range rather than wrapping to 1.
    const std::vector<Row> rows = {
        {"vDataSize=2147483647 in a short file",
         (head + "[Etiqueta_0]\nType=1\nvDataSize=2147483647\nvDataItem=a\nvDataItem=b\n").toUtf8(),
         QStringLiteral("List index out of bounds (7)"), nullptr},
        {"vDataSize=2147483647 before other lines",
         (head + "[Etiqueta_0]\nType=1\nvDataSize=2147483647\nvDataItem=a\nTexto=a\n").toUtf8(),
         QStringLiteral("Error reading variable data"), nullptr},
        {"vDataSize=99999999999",
         (head + "[Etiqueta_0]\nType=1\nvDataSize=99999999999\nvDataItem=a\n").toUtf8(),
         QStringLiteral("stoi argument out of range"), nullptr},
        {"vDataSize=4294967297", (head + "[Etiqueta_0]\nType=2\nvDataSize=4294967297\n").toUtf8(),
         QStringLiteral("stoi argument out of range"), nullptr},
        {"vDataSize=lots", (head + "[Etiqueta_0]\nType=3\nvDataSize=lots\n").toUtf8(),
         QStringLiteral("invalid stoi argument"), nullptr},
        {"vDataSize line missing", (head + "[Etiqueta_0]\nType=1\nTexto=a\n").toUtf8(),
         QStringLiteral("No vDataSize"), nullptr},
        {"Type=x", (head + "[Etiqueta_0]\nType=x\n").toUtf8(),
         QStringLiteral("invalid stoi argument"), nullptr},
        {"ImprimirImagen= empty", (head + "ImprimirImagen=\n").toUtf8(),
         QStringLiteral("invalid stoi argument"), nullptr},
        {"Digitos=2000000000", (head + textLabel + "Digitos=2000000000\n").toUtf8(), QString(),
         [](const ProjectData& d) { EXPECT_EQ(d.labels.at(0).digitos, 1000); }},
        {"Width=2000000000", (head + textLabel + "Width=2000000000\n").toUtf8(), QString(),
         [](const ProjectData& d) { EXPECT_EQ(d.labels.at(0).width, 20); }},
        {"papermmx=1e308", (head + "papermmx=1e308\npapermmy=1e400\n").toUtf8(), QString(),
         [](const ProjectData& d) {
             EXPECT_FALSE(d.papermmx.has_value());
             EXPECT_FALSE(d.papermmy.has_value());
         }},
        {"empty file", QByteArray(), QStringLiteral("No project data"), nullptr},
        {"byte-order mark only", QByteArray("\xEF\xBB\xBF"), QStringLiteral("No project data"),
         nullptr},
        {"random bytes", noise, QStringLiteral("No project data"), nullptr},
        {"odd UTF-16", QByteArray("\xFF\xFEm\0a\0j", 7), QStringLiteral("No project data"),
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectParseResult r = parseProject(row.bytes);
        if (!row.error.isEmpty()) {
            ASSERT_FALSE(r.ok);
            EXPECT_EQ(r.error.textId, 88);
            EXPECT_EQ(r.error.detail, row.error);
            // message() is langText(88) with the detail appended.
            EXPECT_EQ(r.error.message(), langText(88) + row.error);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
        row.check(r.data);
    }
}

// A project holds at most 10,000 labels: more are refused with their number, in the interface's
// language, whatever kinds they are and however many the file holds.
TEST(ProjectFile, MoreLabelsThanAProjectMayHoldAreRefused) {
    // uiSpanish is global and is restored before the test ends, so later tests see the language
    // they started with.
    const bool savedLanguage = uiSpanish;
    // The header opens one text label. After that, each Texto line adds a text label and each
    // picture block adds a QR label. That gives labels(9999, 1) exactly 9999 + 1 = 10000 labels.
    const auto labels = [](int texts, int pictures) {
        QByteArray bytes = "major_minor_version=905\n[Impresora]\n[Etiqueta_0]\nType=0\n";
        for (int i = 0; i < texts; ++i)
            bytes += "Texto=" + QByteArray::number(i) + "\n";
        for (int i = 0; i < pictures; ++i)
            bytes += "Type=3\nvDataSize=1\nvDataItem=q\nX_mm=1\nY_mm=1\nWidth=30\nHeight=30\n"
                     "imagenEnBlanco=0\n";
        return bytes;
    };
    uiSpanish = false;
    const ProjectParseResult most = parseProject(labels(9999, 1));
    ASSERT_TRUE(most.ok) << most.error.detail.toStdString();
    // Exactly 10000 labels is still accepted.
    ASSERT_EQ(most.data.labels.size(), 10000u);
    EXPECT_EQ(most.data.labels[9998].texto, QStringLiteral("9998"));
    EXPECT_EQ(most.data.labels[9999].type, ltVariableQR);

    const struct {
        QByteArray bytes;
        const char* count;
    } refused[] = {
        {labels(10001, 0), "10001"}, {labels(9000, 1001), "10001"}, {labels(300000, 0), "300000"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.count);
        for (bool spanish : {false, true}) {
            uiSpanish = spanish;
            const ProjectParseResult result = parseProject(r.bytes);
            ASSERT_FALSE(result.ok);
            EXPECT_EQ(result.error.textId, 88);
            // A refused project keeps none of the labels it read.
            EXPECT_TRUE(result.data.labels.empty());
            const QString count = QString::fromLatin1(r.count);
            EXPECT_EQ(result.error.detail,
                      spanish ? QStringLiteral("El proyecto tiene ") + count +
                                    QStringLiteral(" etiquetas; un proyecto puede tener como "
                                                   "m\u00E1ximo 10000.")
                              : QStringLiteral("The project has ") + count +
                                    QStringLiteral(" labels; a project can have at most 10000."));
        }
    }
    uiSpanish = savedLanguage;
}

// The reader's tolerance: which line means what, and what an odd value gives.
TEST(ProjectFile, ReaderEdgeCases) {
    // Only the version line, with no [Impresora] line, and every row still reads as a valid
    // project.
    const QString head = QStringLiteral("major_minor_version=905\n");
    const QString textLabel = QStringLiteral("[Etiqueta_0]\nType=0\nTexto=a\n");
    const QString imageLabel =
        QStringLiteral("[Etiqueta_0]\nType=2\nvDataSize=1\nvDataItem=p.png\n");
    struct Row {
        const char* name;
        QString body;
        std::function<void(const ProjectData&)> check;
    };
    const auto first = [](const ProjectData& d) -> const ProjectLabel& { return d.labels.at(0); };
    const std::vector<Row> rows = {
        {"keys count only at the start of a line",
         textLabel + "TextoPrevio=X_mm=5\nTextoSig=Texto=b\n   Y_mm=50\n\tWidth=33\n",
         [&](const ProjectData& d) {
             ASSERT_EQ(d.labels.size(), 1u);
             EXPECT_EQ(first(d).textoPrevio, QStringLiteral("X_mm=5"));
             EXPECT_EQ(first(d).textoSig, QStringLiteral("Texto=b"));
             EXPECT_FALSE(first(d).x.has_value());
             // Leading spaces or a tab before a key are skipped, so these two lines still count.
             // At version 905, 50 is read as tenths.
             EXPECT_EQ(first(d).y, (ProjectPosition{50.0, false}));
             EXPECT_EQ(first(d).width, 33);
         }},
        {"dmPaperSize is not the paper name",
         QStringLiteral("dmPaperSize=8\nPaperSize=A3\nPrintableArea=whatever\n"),
         [](const ProjectData& d) {
             EXPECT_EQ(d.dmPaperSize, 8);
             EXPECT_EQ(d.paperName, QStringLiteral("A3"));
             // PaperSize gives the paper name, and PrintableArea is not read back at all.
             EXPECT_EQ(d.printableArea, QString());
         }},
        {"header values",
         QStringLiteral("PrinterName=\ndmOrientation=65538\ndmPaperSize=x\nn_pliegos=12abc\n"
                        "Path=\nImprimirImagen=0\nImprimirImagen=-2 "
                        "\nimg_Left=-5\nimg_Top=x\nimg_Width=200000\n"
                        "img_Height=\nborde_left=7x\nborde_top=abc\nborde_right=-3\n"
                        "borde_bottom=99999999999\najuste_predeterminado=\n"),
         [](const ProjectData& d) {
             EXPECT_EQ(d.printerName, QString());
             // 65538 stored in 16 bits wraps to 2. The other values show that leading digits are
             // read ("12abc" gives 12), that the later ImprimirImagen line wins, and that
             // out-of-range sizes fall to 0.
             EXPECT_EQ(d.dmOrientation, int16_t(2));
             EXPECT_EQ(d.dmPaperSize, 9);
             EXPECT_EQ(d.nPliegos, 12u);
             EXPECT_EQ(d.imagePath, QString());
             EXPECT_EQ(d.imprimirImagen, true);
             EXPECT_EQ(d.imgLeft, -5);
             EXPECT_EQ(d.imgTop, 0);
             EXPECT_EQ(d.imgWidth, 0);
             EXPECT_EQ(d.imgHeight, 0);
             EXPECT_EQ(d.borde, (std::array<int32_t, 4>{7, 0, -3, 0}));
             // An empty ajuste_predeterminado line gives 1, while "x" in the next row gives 0.
             EXPECT_EQ(d.ajustePredeterminado, 1);
         }},
        {"unreadable n_pliegos and fit mode",
         QStringLiteral("n_pliegos=x\najuste_predeterminado=x\ndmOrientation=-1\n"
                        "ImprimirImagen=0 and more\n"),
         [](const ProjectData& d) {
             EXPECT_FALSE(d.nPliegos.has_value());
             EXPECT_EQ(d.ajustePredeterminado, 0);
             EXPECT_EQ(d.dmOrientation, int16_t(-1));
             // A value that starts with a number reads as that number. Contrast DamagedFiles,
             // where an empty ImprimirImagen= value makes the whole file fail.
             EXPECT_FALSE(d.imprimirImagen);
         }},
        {"unreadable label values",
         textLabel + "Desde=abc\nHasta=x\nIncremento=abc\nDigitos=\nFont_size=0\n"
                     "Inclinacion=1.5\nCompletarCon=\nX_mm=nan\nY_mm=inf\n",
         [&](const ProjectData& d) {
             // Each unreadable value falls back to the value shown; nan and inf leave no position.
             EXPECT_EQ(first(d).desde, 1);
             EXPECT_EQ(first(d).hasta, 0);
             EXPECT_EQ(first(d).incremento, 0);
             EXPECT_EQ(first(d).digitos, 4);
             EXPECT_EQ(first(d).fontSize, 8);
             EXPECT_EQ(first(d).inclinacion, 0);
             EXPECT_EQ(first(d).completarCon, QLatin1Char('0'));
             EXPECT_FALSE(first(d).x.has_value());
             EXPECT_FALSE(first(d).y.has_value());
         }},
        {"blank values", textLabel + "Incremento=\nCompletarCon= \nNumeracion=\nHasta= 12 \n",
         [&](const ProjectData& d) {
             // An empty Incremento gives 1, unlike "abc" in the row above, which gives 0. The
             // value of Hasta is trimmed, so " 12 " reads as 12.
             EXPECT_EQ(first(d).incremento, 1);
             EXPECT_EQ(first(d).completarCon, QLatin1Char(' '));
             EXPECT_EQ(first(d).numeracion, nsArabic);
             EXPECT_EQ(first(d).hasta, 12);
         }},
        {"old and new alignment keys",
         textLabel + "Aligment=5\n[Etiqueta_1]\nType=0\nTexto=b\nAligment=5\nAlignment=1\n",
         [](const ProjectData& d) {
             EXPECT_EQ(d.labels.at(0).alignment, laRight);
             // In label 1, Alignment is read after Aligment and its value is the one kept.
             EXPECT_EQ(d.labels.at(1).alignment, laCenter);
         }},
        {"colour lines by position",
         textLabel + "Font_color_r=300\nWidth=55\nFont_color_b=-1\nFont_style=fsStrikeOutfsBold\n",
         [&](const ProjectData& d) {
             // The two lines after Font_color_r are taken as green and blue whatever their keys,
             // so Width=55 sets no width and green ends as 0. Values wrap to a byte: 300 becomes
             // 44 and -1 becomes 255.
             EXPECT_EQ(first(d).red, 44);
             EXPECT_EQ(first(d).green, 0);
             EXPECT_EQ(first(d).blue, 255);
             EXPECT_FALSE(first(d).width.has_value());
             // Style names are found anywhere in the value, even with no separator between them.
             EXPECT_TRUE(first(d).bold);
             EXPECT_TRUE(first(d).strikeOut);
             EXPECT_FALSE(first(d).italic);
         }},
        {"image lines by position", imageLabel + "Y_mm=9\nX_mm=9\nWidth=0\nHeight=x\nfoo\n",
         [&](const ProjectData& d) {
             ASSERT_EQ(d.labels.size(), 1u);
             EXPECT_EQ(first(d).vData, QStringList{QStringLiteral("p.png")});
             // After the items, the next five lines are taken in order as X, Y, Width, Height and
             // imagenEnBlanco. A wrong key or value there gives no position, a size of 30, or a
             // blank image.
             EXPECT_FALSE(first(d).x.has_value());
             EXPECT_FALSE(first(d).y.has_value());
             EXPECT_EQ(first(d).width, 30);
             EXPECT_EQ(first(d).height, 30);
             EXPECT_TRUE(first(d).imagenEnBlanco);
         }},
        {"ignored kinds and sections without Type",
         QStringLiteral("[Etiqueta_0]\nType=1\nvDataSize=1\nvDataItem=i\nTexto=a\n"
                        "[Etiqueta_1]\nType=5\nTexto=b\n[Etiqueta_2]\nType=-1\nTexto=c\n"),
         [](const ProjectData& d) {
             // Type=5 and Type=-1 labels come out as variable text, carrying the data items read
             // for the first label.
             ASSERT_EQ(d.labels.size(), 3u);
             for (const ProjectLabel& label : d.labels) {
                 EXPECT_EQ(label.type, ltVariableText);
                 EXPECT_EQ(label.vData, QStringList{QStringLiteral("i")});
             }
         }},
        {"a line without key before any label ends the label section",
         QStringLiteral("[Etiqueta_0]\nfoo\nn_pliegos=7\nTexto=x\n[Etiqueta_1]\nTexto=y\n"),
         [](const ProjectData& d) {
             // After the keyless line, n_pliegos is read as a header value and Texto=x creates no
             // label. The later [Etiqueta_1] section gives the only label.
             EXPECT_EQ(d.nPliegos, 7u);
             ASSERT_EQ(d.labels.size(), 1u);
             EXPECT_EQ(d.labels[0].texto, QStringLiteral("y"));
         }},
        {"sizes out of range",
         imageLabel + "X_mm=1\nY_mm=1\nWidth=100001\nHeight=100000\n"
                      "imagenEnBlanco=0\nFont_size=1001\n",
         [&](const ProjectData& d) {
             EXPECT_EQ(first(d).width, 30);
             // 100000 is the largest size kept; 100001 falls back to 30, and a font size of 1001
             // falls back to 8.
             EXPECT_EQ(first(d).height, 100000);
             EXPECT_FALSE(first(d).imagenEnBlanco);
             EXPECT_EQ(first(d).fontSize, 8);
         }},
        {"paper and positions at their limits",
         QStringLiteral("papermmx=3276.7\npapermmy=0.99\n") + textLabel +
             "X_mm=10000000\nY_mm=-10000000.5\n",
         [&](const ProjectData& d) {
             // 3276.7 mm is kept and 0.99 mm is dropped.
             EXPECT_EQ(d.papermmx, 3276.7);
             EXPECT_FALSE(d.papermmy.has_value());
             // A kilometre from the sheet, in tenths of a millimetre.
             EXPECT_EQ(first(d).x, (ProjectPosition{10000000.0, false}));
             EXPECT_FALSE(first(d).y.has_value());
         }},
        {"CR, LF and CR LF all end lines",
         QStringLiteral("n_pliegos=3\r[Etiqueta_0]\r\nType=0\nTexto=a\r\rTextoSig=z\n"),
         [&](const ProjectData& d) {
             // A lone CR, a CR LF pair and a lone LF each end a line, and the blank line between
             // two CRs is skipped.
             EXPECT_EQ(d.nPliegos, 3u);
             EXPECT_EQ(first(d).textoSig, QStringLiteral("z"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProjectParseResult r = parseText(head + row.body);
        ASSERT_TRUE(r.ok) << r.error.detail.toStdString();
        row.check(r.data);
    }
}

TEST(ProjectFile, WriterEdgeCases) {
    // No labels: the 22 header lines and the closing CR LF.
    const QByteArray empty = serializeProject(ProjectData(), 905);
    EXPECT_TRUE(empty.startsWith("\xEF\xBB\xBFmajor_minor_version=905\n[Impresora]\n"));
    EXPECT_TRUE(empty.endsWith("\najuste_predeterminado=1\n\r\n"));
    // 22 header lines, plus the LF of the closing CR LF.
    EXPECT_EQ(empty.count('\n'), 23);

    // Font styles.
    const std::pair<std::array<bool, 4>, const char*> styles[] = {
        {{true, true, false, false}, "fsBold|fsItalic|"},
        {{false, false, true, false}, "fsUnderline"},
        {{false, false, true, true}, "fsUnderlinefsStrikeOut"},
        {{true, true, true, true}, "fsBold|fsItalic|fsUnderlinefsStrikeOut"},
        {{false, false, false, false}, ""},
    };
    // Bold and italic are each followed by '|', while underline and strikeout are not, so they run
    // together as "fsUnderlinefsStrikeOut".
    for (const auto& [flags, text] : styles) {
        ProjectLabel label;
        label.bold = flags[0];
        label.italic = flags[1];
        label.underline = flags[2];
        label.strikeOut = flags[3];
        EXPECT_EQ(fontStyleText(label), QString::fromLatin1(text));
    }

    ProjectData d;
    ProjectLabel label;
    // Each CR or LF in a text is written as a space, so "\r\n" becomes two spaces.
    label.texto = QStringLiteral("two\nlines\r\nhere");
    label.completarCon = QLatin1Char(' ');
    label.x = ProjectPosition{12.5, true};
    d.labels.push_back(label);
    ProjectLabel odd;
    // A type outside the known kinds is written as Type=3 with its data items.
    odd.type = LabelType(7);
    odd.vData = {QStringLiteral("a\rb")};
    d.labels.push_back(odd);
    d.imagePath = QStringLiteral("/home/x/new\nline.png");
    d.papermmx = 1000000.0;
    // The largest uint64_t is written in full and must read back unchanged.
    d.nPliegos = std::numeric_limits<uint64_t>::max();

    const QByteArray bytes = serializeProject(d, 1012);
    EXPECT_TRUE(bytes.contains("\nTexto=two lines  here\n"));
    EXPECT_TRUE(bytes.contains("\nCompletarCon= \n"));
    EXPECT_TRUE(bytes.contains("\nX_mm=125\nY_mm=\nWidth=\n"));
    EXPECT_TRUE(bytes.contains("\nType=3\nvDataSize=1\nvDataItem=a b\nX_mm=\n"));
    EXPECT_TRUE(bytes.contains("\nPath=/home/x/new line.png\n"));
    EXPECT_TRUE(bytes.contains("\npapermmx=1e+06\n"));
    EXPECT_TRUE(bytes.contains("\nn_pliegos=18446744073709551615\n"));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFmajor_minor_version=1012\n"));

    const ProjectParseResult r = parseProject(bytes);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.data.labels.size(), 2u);
    EXPECT_EQ(r.data.labels[0].texto, QStringLiteral("two lines  here"));
    // A text stored as it comes in reads back from the file unchanged.
    EXPECT_EQ(storableText(label.texto), r.data.labels[0].texto);
    EXPECT_EQ(storableText(d.imagePath), r.data.imagePath);
    EXPECT_EQ(r.data.labels[0].completarCon, QLatin1Char(' '));
    EXPECT_EQ(r.data.labels[0].x, (ProjectPosition{125.0, false}));
    EXPECT_EQ(r.data.labels[1].type, ltVariableQR);
    EXPECT_EQ(r.data.nPliegos, std::numeric_limits<uint64_t>::max());
}

TEST(ProjectFile, ReadingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString example = testDataPath(QStringLiteral("project/example.zbl"));
    const ProjectParseResult loaded = loadProjectFile(example);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.data.labels.size(), 4u);

    const QString missing = dir.filePath(QStringLiteral("missing.zbl"));
    const QString fifo = dir.filePath(QStringLiteral("pipe.zbl"));
    // A named pipe fills the "not a regular file" case.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath(QStringLiteral("huge.zbl"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The resize makes the file one byte over the limit without writing any data, so the size
        // check refuses it before any reading.
        ASSERT_TRUE(file.resize(maxProjectFileSize + 1)); // sparse
    }
    // Every kind of failure shares textId 86 and a detail made of the path, a newline, and a
    // reason in parentheses.
    for (const QString& path : {missing, fifo, huge, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const ProjectParseResult r = loadProjectFile(path);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error.textId, 86);
        EXPECT_TRUE(r.error.detail.startsWith(path + QStringLiteral("\n(")));
        EXPECT_TRUE(r.error.detail.endsWith(u')'));
        EXPECT_GT(r.error.detail.size(), path.size() + 3);
        EXPECT_TRUE(r.error.message().startsWith(langText(86) + path));
    }
    // The reasons, the reader's own and the system's, are in the interface language, whatever
    // language the system speaks and whatever words Qt's own catalogue of that language has for
    // them. A colleague's project that only its owner may read is one.
    const QString loop = dir.filePath(QStringLiteral("a.zbl"));
    // The two links point at each other, which makes the symbolic-link loop case.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("b.zbl")), loop));
    ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("b.zbl"))));
    // Opening the directory to other users means that only the file's own 0600 mode can refuse the
    // other user.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString colleagues = dir.filePath(QStringLiteral("colleague's.zbl"));
    ASSERT_TRUE(QFile::copy(example, colleagues));
    ASSERT_EQ(::chmod(QFile::encodeName(colleagues).constData(), 0600), 0);
    const bool savedLanguage = uiSpanish;
    const struct {
        QString path;
        const char16_t* spanish;
        const char16_t* english;
        bool asAnotherUser = false;
    } reasons[] = {
        {fifo, u"No es un archivo regular", u"Not a regular file"},
        {huge, u"Archivo demasiado grande", u"File too large"},
        {dir.path(), u"Es un directorio", u"Is a directory"},
        {missing, u"No existe el archivo o el directorio", u"No such file or directory"},
        {loop, u"Demasiados niveles de enlaces simb\u00F3licos",
         u"Too many levels of symbolic links"},
        {colleagues, u"Permiso denegado", u"Permission denied", true},
    };
    std::string skipped; // the rows that cannot run here, and why
    for (const auto& r : reasons) {
        // Only root can switch to another user, so this row is skipped otherwise and reported at
        // the end.
        if (r.asAnotherUser && ::geteuid() != 0) {
            skipped += "\n" + r.path.toStdString() + " (only root can act as a colleague)";
            continue;
        }
        for (const bool spanish : {true, false}) {
            SCOPED_TRACE(QString::fromUtf16(spanish ? r.spanish : r.english).toStdString());
            // The system locale is set to a third language or to the other one, so a reason taken
            // from the system locale would not match the expected text.
            const ThreadLocale system(spanish ? "de_DE.UTF-8" : "es_ES.UTF-8");
            ASSERT_TRUE(system.active()) << "run through scripts/test";
            const QtsOwnTexts qt(spanish);
            ASSERT_TRUE(qt.active()) << "no Qt catalogue in Spanish: run scripts/install-deps";
            uiSpanish = spanish;
            std::optional<AsAnotherUser> colleague;
            // Set only for the permission row. The optional ends it at the end of each iteration,
            // after the load.
            if (r.asAnotherUser) colleague.emplace(65534, 65534);
            EXPECT_EQ(loadProjectFile(r.path).error.detail,
                      r.path + QStringLiteral("\n(") +
                          QString::fromUtf16(spanish ? r.spanish : r.english) + u')');
        }
    }
    uiSpanish = savedLanguage;
    // readProjectFile returns the file's bytes as they are, byte-order mark included.
    const ProjectFileBytes bytes = readProjectFile(example);
    ASSERT_TRUE(bytes.ok);
    EXPECT_EQ(bytes.bytes, readFixture(QStringLiteral("example.zbl")));
    // The skip is reported only after every other row has run, so the rows that did run still
    // count.
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

} // namespace
