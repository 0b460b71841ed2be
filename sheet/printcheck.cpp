#include "sheet/printcheck.h"

#include "sheet/strings.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Text plural, or singular for one sheet, with the number of sheets and the first of them.
QString sheetsText(int plural, int singular, const SheetTally& sheets) {
    return langText(sheets.count == 1 ? singular : plural)
        .arg(QString::number(sheets.count), sheetNumbersText(sheets));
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

void SheetTally::add(int64_t firstSheet, int64_t lastSheet) {
    if (count > 0) firstSheet = std::max(firstSheet, last + 1);
    if (firstSheet > lastSheet) return;
    count += uint64_t(lastSheet) - uint64_t(firstSheet) + 1;
    for (int64_t sheet = firstSheet; sheet <= lastSheet && first.size() < named; ++sheet)
        first.push_back(sheet);
    last = lastSheet;
}

QString sheetNumbersText(const SheetTally& sheets) {
    QStringList numbers;
    for (int64_t sheet : sheets.first)
        numbers << QString::number(sheet);
    if (sheets.count > uint64_t(sheets.first.size())) numbers << QStringLiteral("...");
    return numbers.join(QStringLiteral(", "));
}

MissingPictures missingPictureSheets(const std::vector<QStringList>& imageLists, int32_t from,
                                     int32_t to,
                                     const std::function<bool(const QString&)>& fileOpens) {
    MissingPictures result;
    if (from > to) return result;
    std::vector<const QStringList*> lists;
    int64_t longest = 0;
    for (const QStringList& list : imageLists)
        if (!list.isEmpty()) {
            lists.push_back(&list);
            longest = std::max<int64_t>(longest, list.size());
        }
    if (lists.empty()) return result;

    // A list of 10,000 photos may name each file once: each path is looked up once.
    QHash<QString, bool> missing;
    const auto isMissing = [&](const QString& item) {
        if (item.isEmpty()) return false;
        const auto known = missing.constFind(item);
        if (known != missing.constEnd()) return *known;
        const bool gone = !fileOpens(item);
        missing.insert(item, gone);
        if (gone) result.paths.insert(item);
        return gone;
    };

    // The run's k-th sheet (from 0) prints item firstItem + k, or the last one.
    const int64_t firstItem = std::max<int64_t>(int64_t(from) - 1, 0);
    const int64_t span = int64_t(to) - int64_t(from);
    const int64_t ownItems = std::min(span, longest - 1 - firstItem);
    for (int64_t k = 0; k <= ownItems; ++k) {
        bool gone = false;
        // Every list is asked, so that every missing path is known.
        for (const QStringList* list : lists)
            gone = isMissing(
                       list->at(qsizetype(std::min(firstItem + k, int64_t(list->size()) - 1)))) ||
                   gone;
        if (gone) result.sheets.add(int64_t(from) + k);
    }
    // Past the longest list every label prints its last item on every remaining sheet.
    const int64_t rest = std::max<int64_t>(ownItems + 1, 0);
    if (rest <= span) {
        bool gone = false;
        for (const QStringList* list : lists)
            gone = isMissing(list->constLast()) || gone;
        if (gone) result.sheets.add(int64_t(from) + rest, to);
    }
    return result;
}

std::vector<QStringList> imageLists(const std::vector<MyLabel*>& labels) {
    std::vector<QStringList> lists;
    for (const MyLabel* label : labels)
        if (label && label->type == ltVariableImage) lists.push_back(label->vData);
    return lists;
}

bool pictureFileOpens(const QString& path) {
    // As openRegularFile judges, in two system calls: a photo run asks this for every photo.
    // Opening a FIFO without waiting for a writer needs O_NONBLOCK; it is then no regular file.
    // The system would read a name with a NUL in it as a shorter one.
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status;
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

QString missingPicturesQuestion(const SheetTally& sheets) {
    return sheetsText(163, 177, sheets);
}

QString unreadPicturesMessage(const SheetTally& sheets) {
    return sheetsText(164, 178, sheets);
}
