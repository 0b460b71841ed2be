/*
 * Tests the checks run before printing labels: the consistency verdict for one label, the first
 * problem in a list of labels, and the search for sheets whose picture file cannot be opened. It
 * also covers how missing sheets are tallied and named, and the English and Spanish texts built
 * from them. Most tests walk a table of cases in a loop. LanguageGuard sets the global uiSpanish
 * flag for one scope and puts it back afterwards. The fixture owns the MyLabel objects through
 * unique_ptr and passes verificaLabels only raw pointers, in the order they were added.
 */
#include "sheet/mylabel.h"
#include "sheet/printcheck.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>

#include <sys/stat.h>

namespace {

using Verdict = LabelCheck::Verdict;

// Builds the data for a sequential label that counts from desde to hasta by incremento over
// nPliegos sheets; every other field keeps its default.
LabelCheckData sequential(int64_t desde, int64_t hasta, int32_t incremento, uint64_t sheets) {
    LabelCheckData d;
    d.type = ltSequential;
    d.desde = desde;
    d.hasta = hasta;
    d.incremento = incremento;
    d.nPliegos = sheets;
    return d;
}

// Builds the data for a list label holding itemCount items, printed over nPliegos sheets.
LabelCheckData list(LabelType type, uint64_t items, uint64_t sheets) {
    LabelCheckData d;
    d.type = type;
    d.itemCount = items;
    d.nPliegos = sheets;
    return d;
}

// Turns a verdict into a word, so EXPECT_STREQ shows a readable name on failure; anything that is
// neither Fits nor Warning reads as "refusal".
const char* name(Verdict v) {
    return v == Verdict::Fits ? "fits" : v == Verdict::Warning ? "warning" : "refusal";
}

// Switches the global uiSpanish flag for one scope and restores it in the destructor, so a test
// that fails or returns early cannot leave later tests in the other language.
class LanguageGuard {
public:
    explicit LanguageGuard(bool spanish) : saved(uiSpanish) { uiSpanish = spanish; }
    ~LanguageGuard() { uiSpanish = saved; }

private:
    bool saved;
};

// Counts come from the range and the step: 1..10 by 3 gives 1, 4, 7, 10, four values, so 4 sheets
// fit and 5 warn. From 0 down to i64min by i32min (-2^31) gives 2^63 / 2^31 + 1 = 2^32 + 1 values,
// so that many sheets fit and one more warns. A count-down with a non-negative step only warns,
// while a count-up with a non-positive step is refused.
TEST(CheckLabel, VerdictsOfTheEdgeCases) {
    // Ten thousand million needs more than 32 bits, so these cases fail if any step of the count
    // is narrowed to 32 bits.
    constexpr int64_t tenThousandMillion = 10'000'000'000;
    constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
    constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
    constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
    constexpr uint64_t u64max = std::numeric_limits<uint64_t>::max();
    // focusIncrement is true when the result should send the user to the increment field; the
    // short text-list warning is the only non-Fits case where it stays false.
    const struct {
        const char* what;
        LabelCheckData label;
        Verdict verdict;
        bool focusIncrement;
    } cases[] = {
        {"one sheet checks no sequential label", sequential(10, 1, 1, 1), Verdict::Fits, false},
        {"1..10 step 1 on 10 sheets", sequential(1, 10, 1, 10), Verdict::Fits, false},
        {"1..10 step 1 on 11 sheets", sequential(1, 10, 1, 11), Verdict::Warning, true},
        {"1,4,7,10 on 4 sheets", sequential(1, 10, 3, 4), Verdict::Fits, false},
        {"1,4,7,10 on 5 sheets", sequential(1, 10, 3, 5), Verdict::Warning, true},
        {"count-down on 10 sheets", sequential(10, 1, -1, 10), Verdict::Fits, false},
        {"count-down on 11 sheets", sequential(10, 1, -1, 11), Verdict::Warning, true},
        {"count-down with a positive step", sequential(10, 1, 1, 5), Verdict::Warning, true},
        {"count-down with step 0", sequential(10, 1, 0, 5), Verdict::Warning, true},
        {"count-up with a negative step", sequential(1, 10, -1, 5), Verdict::Refusal, true},
        {"count-up with step 0", sequential(1, 10, 0, 5), Verdict::Refusal, true},
        {"constant number", sequential(5, 5, 0, 1'000'000), Verdict::Fits, false},
        {"constant number with a step", sequential(5, 5, 2, 3), Verdict::Refusal, true},
        {"beyond 32 bits, 101 values, 200 sheets",
         sequential(tenThousandMillion, tenThousandMillion + 100, 1, 200), Verdict::Warning, true},
        {"beyond 32 bits, 101 values, 101 sheets",
         sequential(tenThousandMillion, tenThousandMillion + 100, 1, 101), Verdict::Fits, false},
        {"the widest series holds every run", sequential(i64min, i64max, 1, u64max), Verdict::Fits,
         false},
        {"2^32 + 1 values of the widest step", sequential(0, i64min, i32min, (1ull << 32) + 1),
         Verdict::Fits, false},
        {"one sheet more than those", sequential(0, i64min, i32min, (1ull << 32) + 2),
         Verdict::Warning, true},
        {"no sheets", sequential(1, 10, 1, 0), Verdict::Fits, false},
        {"text list of 1 item on 5 sheets", list(ltVariableText, 1, 5), Verdict::Fits, false},
        {"text list of 0 items on 5 sheets", list(ltVariableText, 0, 5), Verdict::Fits, false},
        {"text list of 2 items on 5 sheets", list(ltVariableText, 2, 5), Verdict::Warning, false},
        {"text list of 5 items on 5 sheets", list(ltVariableText, 5, 5), Verdict::Fits, false},
        {"image list shorter than the run", list(ltVariableImage, 2, 5), Verdict::Fits, false},
        {"QR list shorter than the run", list(ltVariableQR, 2, 5), Verdict::Fits, false},
    };
    // Each case is named in its failure message. The text must be empty exactly when the verdict
    // is Fits, so every warning or refusal carries something to show.
    for (const auto& c : cases) {
        const LabelCheck result = checkLabel(c.label);
        EXPECT_STREQ(name(result.verdict), name(c.verdict)) << c.what;
        EXPECT_EQ(result.focusIncrement, c.focusIncrement) << c.what;
        EXPECT_EQ(result.text.isEmpty(), c.verdict == Verdict::Fits) << c.what;
    }
}

// Numbers are printed in full: the values beyond 32 bits, negative bounds and steps, and the
// uint64 maximum 18446744073709551615 as the sheet count of a list.
TEST(CheckLabel, WarningsInBothLanguages) {
    const struct {
        bool spanish;
        LabelCheckData label;
        QString text;
    } cases[] = {
        {false, sequential(1, 10, 1, 11),
         QStringLiteral("There is an inconsistency in label data.\nPrinting 11 pages, from 1 to "
                        "10, incremented by 1, will produce pages with no labels.\n\nContinue "
                        "anyway?")},
        {true, sequential(1, 10, 1, 11),
         QStringLiteral("Hay una inconsistencia en los datos de la etiqueta considerada:\nEn 11 "
                        "pliegos, si se imprimiera desde 1, hasta 10, con incrementos de 1, "
                        "quedar\u00EDan pliegos sin etiquetas.\n\n\u00BFDesea continuar de todos "
                        "modos?")},
        {false, sequential(10'000'000'000, 10'000'000'100, 1, 200),
         QStringLiteral("There is an inconsistency in label data.\nPrinting 200 pages, from "
                        "10000000000 to 10000000100, incremented by 1, will produce pages with no "
                        "labels.\n\nContinue anyway?")},
        {false, sequential(-5, -100, -7, 20),
         QStringLiteral("There is an inconsistency in label data.\nPrinting 20 pages, from -5 to "
                        "-100, incremented by -7, will produce pages with no labels.\n\nContinue "
                        "anyway?")},
        {false, list(ltVariableText, 2, 5),
         QStringLiteral("The number of variable data (2) is less than the numbers of pages to "
                        "print (5).\nThe last data will be repeated in the remaining "
                        "pages.\n\nContinue anyway?")},
        {true, list(ltVariableText, 2, 5),
         QStringLiteral("La cantidad de datos variables (2) es menor que la cantidad de pliegos a "
                        "imprimir (5).\nSe repetir\u00E1 el \u00FAltimo dato en los pliegos "
                        "restantes.\n\n\u00BFDesea continuar de todos modos?")},
        {false, list(ltVariableText, 3, std::numeric_limits<uint64_t>::max()),
         QStringLiteral("The number of variable data (3) is less than the numbers of pages to "
                        "print (18446744073709551615).\nThe last data will be repeated in the "
                        "remaining pages.\n\nContinue anyway?")},
    };
    for (const auto& c : cases) {
        // A new guard is made in each pass and destroyed at the end of that pass, so each case
        // sets its own language.
        LanguageGuard language(c.spanish);
        EXPECT_EQ(checkLabel(c.label).text, c.text);
    }
}

// A wrong-way count-down joins table entries 97 and 98 with a newline, while a zero step on a
// count-up gives entry 97 alone, in both languages. The refusal text is checked only in English.
TEST(CheckLabel, WrongWayTextsComeFromTheTables) {
    for (bool spanish : {false, true}) {
        LanguageGuard language(spanish);
        EXPECT_EQ(checkLabel(sequential(10, 1, 1, 5)).text,
                  langText(97) + QStringLiteral("\n") + langText(98));
        EXPECT_EQ(checkLabel(sequential(1, 10, 0, 5)).text, langText(97));
    }
    // The loop's guards are gone by now, so this one fixes English for the refusal text that
    // follows.
    LanguageGuard english(false);
    EXPECT_EQ(checkLabel(sequential(1, 10, -1, 5)).text,
              QStringLiteral("There is some inconsistency in label\u00B4s properties."));
}

// Holds the labels a test builds and the ordered pointer list that verificaLabels checks.
class VerificaLabelsTest : public ::testing::Test {
protected:
    // Keeps ownership in owned and returns the raw pointer, so the test can set fields on the
    // label after adding it.
    MyLabel* add(LabelType type, uint64_t sheets) {
        owned.push_back(std::make_unique<MyLabel>(sheets, nullptr, type, false));
        labels.push_back(owned.back().get());
        return labels.back();
    }

    // Declared before owned, so it is destroyed after every label in it.
    FakeLabelHost host;
    std::vector<std::unique_ptr<MyLabel>> owned;
    std::vector<MyLabel*> labels;
};

// The short text list at index 2 warns before the refused label at index 3 is reached, so the
// earlier problem wins even though the later one is worse.
TEST_F(VerificaLabelsTest, FirstProblemInVectorOrderIsReported) {
    MyLabel* fine = add(ltSequential, 20);
    fine->desde = 1;
    fine->hasta = 100;
    MyLabel* image = add(ltVariableImage, 20);
    image->vData = {QStringLiteral("a.png")};
    MyLabel* shortList = add(ltVariableText, 20);
    shortList->vData = {QStringLiteral("a"), QStringLiteral("b")};
    MyLabel* refused = add(ltSequential, 20);
    refused->desde = 1;
    refused->hasta = 100;
    refused->incremento = 0;

    LabelCheck result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Warning);
    EXPECT_EQ(result.labelIndex, 2);
    EXPECT_FALSE(result.focusIncrement);

    // A third item and a resize to 20 entries give the list one item per sheet, so it now fits and
    // the zero-step label at index 3 is reported.
    shortList->vData.push_back(QStringLiteral("c"));
    shortList->vData.resize(20);
    result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Refusal);
    EXPECT_EQ(result.labelIndex, 3);
    EXPECT_TRUE(result.focusIncrement);

    // With every label fitting, labelIndex is -1 and the text is empty.
    refused->incremento = 1;
    result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Fits);
    EXPECT_EQ(result.labelIndex, -1);
    EXPECT_TRUE(result.text.isEmpty());
}

// The first label alone would be refused for its zero step, yet the result is the null-entry error
// with index -1. The null entry therefore decides the result ahead of any per-label check.
TEST_F(VerificaLabelsTest, AnEmptyEntryIsRefused) {
    add(ltSequential, 5)->incremento = 0;
    labels.push_back(nullptr);
    const LabelCheck result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Refusal);
    EXPECT_EQ(result.text, QStringLiteral("verificaLabels() - Error in label_vector."));
    EXPECT_EQ(result.labelIndex, -1);
}

// The sheets of a run that would go without their picture: sheet k prints item k - 1 of a list,
// its last item once the list is used up; blanks and empty lists are never asked about.
TEST(MissingPictureSheets, SheetsOfTheRunThatNameNoFile) {
    // Item names: "pK" is the item of sheet K; "x..." names no file.
    const auto items = [](std::initializer_list<const char*> names) {
        // Turns C strings into a QStringList.
        QStringList list;
        for (const char* n : names)
            list << QString::fromUtf8(n);
        return list;
    };
    // from and to bound the sheets printed. count is how many of them miss a picture, first lists
    // up to five of those sheets in order, and paths is every missing name found.
    const struct Case {
        const char* what;
        std::vector<QStringList> lists;
        int32_t from, to;
        uint64_t count;
        std::vector<int64_t> first;
        QSet<QString> paths;
    } cases[] = {
        {"all there", {items({"p1", "p2", "p3"})}, 1, 3, 0, {}, {}},
        {"the range takes what it prints",
         {items({"p1", "x2", "p3", "x4", "p5", "p6", "x7", "p8"})},
         3,
         6,
         1,
         {4},
         {"x4"}},
        {"a short list repeats its last item to the end",
         {items({"p1", "p2", "x3"})},
         1,
         10000,
         9998,
         {3, 4, 5, 6, 7},
         {"x3"}},
        {"a range past the end of the list prints the last item",
         {items({"x1", "p2", "x3"})},
         5,
         6,
         2,
         {5, 6},
         {"x3"}},
        {"a range past the end of a good last item", {items({"x1", "x2", "p3"})}, 5, 9, 0, {}, {}},
        {"an empty item is a blank, an empty list prints nothing",
         {items({"", "x2", ""}), {}},
         1,
         4,
         1,
         {2},
         {"x2"}},
        {"two lists: a sheet counts once, every missing path is found",
         {items({"p1", "x2", "p3", "p4"}), items({"q1", "x2", "x3"})},
         1,
         5,
         4,
         {2, 3, 4, 5},
         {"x2", "x3"}},
        {"a range that starts before sheet 1 starts on the first item",
         {items({"x1", "p2", "p3", "p4"})},
         0,
         2,
         1,
         {0},
         {"x1"}},
        {"a range the wrong way round prints nothing", {items({"x1"})}, 3, 2, 0, {}, {}},
        {"the last sheet there is",
         {items({"p1", "x2"})},
         std::numeric_limits<int32_t>::max() - 1,
         std::numeric_limits<int32_t>::max(),
         2,
         {std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max()},
         {"x2"}},
    };
    // The stub reports every name beginning with 'x' as missing and fails the test if it is asked
    // about an empty name.
    for (const Case& c : cases) {
        // Names the case in every failure reported inside this pass.
        SCOPED_TRACE(c.what);
        std::set<QString> asked;
        const MissingPictures found =
            missingPictureSheets(c.lists, c.from, c.to, [&](const QString& path) {
                EXPECT_FALSE(path.isEmpty()) << "a blank is not looked up";
                asked.insert(path);
                return !path.startsWith(QLatin1Char('x'));
            });
        EXPECT_EQ(found.sheets.count, c.count);
        EXPECT_EQ(found.sheets.first, c.first);
        EXPECT_EQ(found.paths, c.paths);
    }
}

// Ranges are inclusive. Only the first five sheet numbers are written out and "..." stands for the
// rest, so 2 and 4..10000 give 9998 sheets shown as "2, 4, 5, 6, 7, ...".
TEST(MissingPictureSheets, TheSheetNumbersNameTheFirstFive) {
    const struct {
        std::vector<std::pair<int64_t, int64_t>> added;
        uint64_t count;
        const char* text;
    } cases[] = {
        {{}, 0, ""},
        {{{7, 7}}, 1, "7"},
        {{{2, 2}, {4, 6}}, 4, "2, 4, 5, 6"},
        {{{2, 2}, {4, 7}}, 5, "2, 4, 5, 6, 7"},
        {{{2, 2}, {4, 10000}}, 9998, "2, 4, 5, 6, 7, ..."},
        // A sheet counted already is not counted again.
        {{{3, 5}, {5, 5}, {4, 6}}, 4, "3, 4, 5, 6"},
    };
    for (const auto& c : cases) {
        // A fresh tally per case, so counts from one case cannot carry into the next.
        SheetTally tally;
        for (const auto& [first, last] : c.added)
            tally.add(first, last);
        EXPECT_EQ(tally.count, c.count) << c.text;
        EXPECT_EQ(sheetNumbersText(tally), QString::fromUtf8(c.text));
    }
}

// A picture file opens as the loader opens it: a regular file, links followed.
TEST(MissingPictureSheets, WhatCountsAsAFileThatOpens) {
    // The folder and everything made in it are removed when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("photo.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The bytes are not an image, which shows that the check looks only at whether the file opens.
    out.write("not even a picture");
    out.close();
    ASSERT_TRUE(QFile::link(file, folder.filePath(QStringLiteral("link.png"))));
    ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone.png")),
                            folder.filePath(QStringLiteral("dangling.png"))));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.png")));
    const QByteArray fifo = QFile::encodeName(folder.filePath(QStringLiteral("fifo.png")));
    // A FIFO can be named and looked up like a file, but it is not a regular file, so it must be
    // rejected.
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"photo.png", true},     {"link.png", true},    {"gone.png", false},
                 {"dangling.png", false}, {"folder.png", false}, {"fifo.png", false}};
    for (const auto& c : cases)
        EXPECT_EQ(pictureFileOpens(folder.filePath(QString::fromUtf8(c.name))), c.opens) << c.name;
    // The system would take the name up to its NUL for another.
    EXPECT_FALSE(pictureFileOpens(file + QChar(0) + QStringLiteral(".gone")));
}

// Many sheets are counted and named in the plural, a single one in the singular.
TEST(MissingPictureSheets, TheQuestionAndTheNoteInBothLanguages) {
    // 2 and 4..10 make 8 sheets, more than five, so the texts end in "..."; the one-argument add
    // counts a single sheet.
    SheetTally many;
    many.add(2, 2);
    many.add(4, 10);
    SheetTally one;
    one.add(7);
    const struct {
        const char* what;
        // A reference, so both tallies declared above must outlive the table.
        const SheetTally& sheets;
        bool spanish;
        const char16_t* question;
        const char16_t* note;
    } cases[] = {
        {"many, English", many, false,
         u"Number of sheets to print whose picture file is missing or cannot be opened: 8 (sheets "
         u"2, 4, 5, 6, 7, ...).\nThose sheets will be printed without that picture.\n\nPrint "
         u"anyway?",
         u"Number of sheets printed without their picture because the picture file could not be "
         u"read: 8 (sheets 2, 4, 5, 6, 7, ...)."},
        {"many, Spanish", many, true,
         u"Cantidad de pliegos a imprimir cuyo archivo de imagen no existe o no se puede abrir: 8 "
         u"(pliegos 2, 4, 5, 6, 7, ...).\nEsos pliegos se imprimir\u00E1n sin esa imagen.\n\n"
         u"\u00BFDesea imprimir de todos modos?",
         u"Cantidad de pliegos impresos sin su imagen porque no se pudo leer el archivo de imagen: "
         u"8 (pliegos 2, 4, 5, 6, 7, ...)."},
        {"one, English", one, false,
         u"Number of sheets to print whose picture file is missing or cannot be opened: 1 (sheet "
         u"7).\nThat sheet will be printed without that picture.\n\nPrint anyway?",
         u"Number of sheets printed without their picture because the picture file could not be "
         u"read: 1 (sheet 7)."},
        {"one, Spanish", one, true,
         u"Cantidad de pliegos a imprimir cuyo archivo de imagen no existe o no se puede abrir: 1 "
         u"(pliego 7).\nEse pliego se imprimir\u00E1 sin esa imagen.\n\n\u00BFDesea imprimir de "
         u"todos modos?",
         u"Cantidad de pliegos impresos sin su imagen porque no se pudo leer el archivo de imagen: "
         u"1 (pliego 7)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LanguageGuard language(c.spanish);
        // The question is asked before printing and the note reports afterwards; both use the same
        // count and sheet numbers.
        EXPECT_EQ(missingPicturesQuestion(c.sheets), QString::fromUtf16(c.question));
        EXPECT_EQ(unreadPicturesMessage(c.sheets), QString::fromUtf16(c.note));
    }
}

} // namespace
