#include "sheet/printcheck.h"

#include "sheet/strings.h"

namespace {

QString listWarning(uint64_t items, uint64_t sheets) {
    if (uiSpanish)
        return QStringLiteral("La cantidad de datos variables (%1) es menor que la cantidad de "
                              "pliegos a imprimir (%2).\nSe repetir\u00E1 el \u00FAltimo dato en "
                              "los pliegos restantes.\n\n\u00BFDesea continuar de todos modos?")
            .arg(items)
            .arg(sheets);
    return QStringLiteral("The number of variable data (%1) is less than the numbers of pages to "
                          "print (%2).\nThe last data will be repeated in the remaining "
                          "pages.\n\nContinue anyway?")
        .arg(items)
        .arg(sheets);
}

QString sequentialWarning(const LabelCheckData& label) {
    if (uiSpanish)
        return QStringLiteral("Hay una inconsistencia en los datos de la etiqueta considerada:\nEn "
                              "%1 pliegos, si se imprimiera desde %2, hasta %3, con incrementos "
                              "de %4, quedar\u00EDan pliegos sin etiquetas.\n\n\u00BFDesea "
                              "continuar de todos modos?")
            .arg(label.nPliegos)
            .arg(label.desde)
            .arg(label.hasta)
            .arg(label.incremento);
    return QStringLiteral("There is an inconsistency in label data.\nPrinting %1 pages, from %2 to "
                          "%3, incremented by %4, will produce pages with no labels.\n\nContinue "
                          "anyway?")
        .arg(label.nPliegos)
        .arg(label.desde)
        .arg(label.hasta)
        .arg(label.incremento);
}

uint64_t magnitude(int64_t value) {
    // Through unsigned arithmetic, so INT64_MIN has a magnitude too.
    return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
}

} // namespace

uint64_t seriesSteps(int64_t desde, int64_t hasta, int32_t incremento) {
    const uint64_t span =
        hasta >= desde ? uint64_t(hasta) - uint64_t(desde) : uint64_t(desde) - uint64_t(hasta);
    return span / magnitude(incremento);
}

LabelCheckData labelCheckData(const MyLabel& label) {
    LabelCheckData data;
    data.type = label.type;
    data.nPliegos = label.nPliegos;
    data.itemCount = uint64_t(label.vData.size());
    data.desde = label.desde;
    data.hasta = label.hasta;
    data.incremento = label.incremento;
    return data;
}

LabelCheck checkLabel(const LabelCheckData& label) {
    LabelCheck result;
    switch (label.type) {
    case ltVariableText:
        // One item is a constant text, not a list that runs out.
        if (label.itemCount >= 2 && label.itemCount < label.nPliegos) {
            result.verdict = LabelCheck::Verdict::Warning;
            result.text = listWarning(label.itemCount, label.nPliegos);
        }
        return result;
    case ltVariableImage:
    case ltVariableQR:
        return result;
    case ltSequential:
        break;
    }

    // A run of one sheet shows only the first number, whatever the rest of the series.
    if (label.nPliegos == 1) return result;

    const bool wrongWay = (label.hasta < label.desde && label.incremento >= 0) ||
                          (label.hasta > label.desde && label.incremento <= 0) ||
                          (label.hasta == label.desde && label.incremento != 0);
    if (wrongWay) {
        result.focusIncrement = true;
        if (label.desde > label.hasta) {
            // A count-down written with a positive step: it may be meant, so only ask.
            result.verdict = LabelCheck::Verdict::Warning;
            result.text = langText(97) + QLatin1Char('\n') + langText(98);
        } else {
            result.verdict = LabelCheck::Verdict::Refusal;
            result.text = langText(97);
        }
        return result;
    }

    // hasta == desde with a zero step is one constant number: any run fits.
    if (label.hasta != label.desde && label.nPliegos > 0 &&
        label.nPliegos - 1 > seriesSteps(label.desde, label.hasta, label.incremento)) {
        result.verdict = LabelCheck::Verdict::Warning;
        result.text = sequentialWarning(label);
        result.focusIncrement = true;
    }
    return result;
}

LabelCheck verificaLabels(const std::vector<MyLabel*>& labels) {
    for (size_t i = 0; i < labels.size(); ++i) {
        if (!labels[i]) {
            LabelCheck refused;
            refused.verdict = LabelCheck::Verdict::Refusal;
            refused.text = QStringLiteral("verificaLabels() - Error in label_vector.");
            return refused;
        }
        LabelCheck result = checkLabel(labelCheckData(*labels[i]));
        if (result.verdict != LabelCheck::Verdict::Fits) {
            result.labelIndex = int(i);
            return result;
        }
    }
    return {};
}
