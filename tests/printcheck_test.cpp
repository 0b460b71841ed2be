#include "sheet/mylabel.h"
#include "sheet/printcheck.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

using Verdict = LabelCheck::Verdict;

LabelCheckData sequential(int64_t desde, int64_t hasta, int32_t incremento, uint64_t sheets) {
    LabelCheckData d;
    d.type = ltSequential;
    d.desde = desde;
    d.hasta = hasta;
    d.incremento = incremento;
    d.nPliegos = sheets;
    return d;
}

LabelCheckData list(LabelType type, uint64_t items, uint64_t sheets) {
    LabelCheckData d;
    d.type = type;
    d.itemCount = items;
    d.nPliegos = sheets;
    return d;
}

const char* name(Verdict v) {
    return v == Verdict::Fits ? "fits" : v == Verdict::Warning ? "warning" : "refusal";
}

class LanguageGuard {
public:
    explicit LanguageGuard(bool spanish) : saved(uiSpanish) { uiSpanish = spanish; }
    ~LanguageGuard() { uiSpanish = saved; }

private:
    bool saved;
};

TEST(CheckLabel, VerdictsOfTheEdgeCases) {
    constexpr int64_t tenThousandMillion = 10'000'000'000;
    constexpr int64_t i64min = std::numeric_limits<int64_t>::min();
    constexpr int64_t i64max = std::numeric_limits<int64_t>::max();
    constexpr int32_t i32min = std::numeric_limits<int32_t>::min();
    constexpr uint64_t u64max = std::numeric_limits<uint64_t>::max();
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
    for (const auto& c : cases) {
        const LabelCheck result = checkLabel(c.label);
        EXPECT_STREQ(name(result.verdict), name(c.verdict)) << c.what;
        EXPECT_EQ(result.focusIncrement, c.focusIncrement) << c.what;
        EXPECT_EQ(result.text.isEmpty(), c.verdict == Verdict::Fits) << c.what;
    }
}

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
        LanguageGuard language(c.spanish);
        EXPECT_EQ(checkLabel(c.label).text, c.text);
    }
}

TEST(CheckLabel, WrongWayTextsComeFromTheTables) {
    for (bool spanish : {false, true}) {
        LanguageGuard language(spanish);
        EXPECT_EQ(checkLabel(sequential(10, 1, 1, 5)).text,
                  langText(97) + QStringLiteral("\n") + langText(98));
        EXPECT_EQ(checkLabel(sequential(1, 10, 0, 5)).text, langText(97));
    }
    LanguageGuard english(false);
    EXPECT_EQ(checkLabel(sequential(1, 10, -1, 5)).text,
              QStringLiteral("There is some inconsistency in label\u00B4s properties."));
}

class VerificaLabelsTest : public ::testing::Test {
protected:
    MyLabel* add(LabelType type, uint64_t sheets) {
        owned.push_back(std::make_unique<MyLabel>(sheets, nullptr, type, false));
        labels.push_back(owned.back().get());
        return labels.back();
    }

    FakeLabelHost host;
    std::vector<std::unique_ptr<MyLabel>> owned;
    std::vector<MyLabel*> labels;
};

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

    shortList->vData.push_back(QStringLiteral("c"));
    shortList->vData.resize(20);
    result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Refusal);
    EXPECT_EQ(result.labelIndex, 3);
    EXPECT_TRUE(result.focusIncrement);

    refused->incremento = 1;
    result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Fits);
    EXPECT_EQ(result.labelIndex, -1);
    EXPECT_TRUE(result.text.isEmpty());
}

TEST_F(VerificaLabelsTest, AnEmptyEntryIsRefused) {
    add(ltSequential, 5)->incremento = 0;
    labels.push_back(nullptr);
    const LabelCheck result = verificaLabels(labels);
    EXPECT_EQ(result.verdict, LabelCheck::Verdict::Refusal);
    EXPECT_EQ(result.text, QStringLiteral("verificaLabels() - Error in label_vector."));
    EXPECT_EQ(result.labelIndex, -1);
}

} // namespace
