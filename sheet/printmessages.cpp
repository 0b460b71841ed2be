#include "sheet/printmessages.h"

#include "platform/errortext.h"
#include "sheet/strings.h"

#include <QDir>
#include <QStringList>

#include <cerrno>

namespace {

// Why CUPS failed. Its own words are in CUPS's locale, not the interface's: they are shown only
// for an answer the program has no words of its own for.
QString cupsReasonText(const PrinterFailure& failure) {
    using Reason = PrinterFailure::CupsReason;
    switch (failure.cupsReason) {
    case Reason::None:
    case Reason::NotAcceptingJobs: // said by the sentence itself
        return {};
    case Reason::SchedulerNotReached:
        return langText(194);
    case Reason::NoSuchPrinter:
        return langText(195);
    case Reason::NotAllowed:
        return systemErrorLangText(EACCES);
    case Reason::Other:
        break;
    }
    // CUPS tells a request that failed on the way (a connection refused, or cut) in the system's
    // words for its error number.
    if (const int error = errorNumberOfText(failure.cupsText)) return systemErrorLangText(error);
    return failure.cupsText;
}

} // namespace

QString printerFailureText(const PrinterFailure& failure) {
    using Kind = PrinterFailure::Kind;
    const QString file = QDir::toNativeSeparators(failure.file);
    const QString folder = QDir::toNativeSeparators(failure.folder);
    // A queue that is not accepting jobs says so, whatever was asked of it.
    const bool refused = failure.cupsReason == PrinterFailure::CupsReason::NotAcceptingJobs;
    QStringList parts;
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::FileNotWritten:
        parts << langText(186).arg(file);
        // The new contents went whole into a file whose name came to lead elsewhere.
        if (!failure.copy.isEmpty())
            parts << langText(246).arg(QDir::toNativeSeparators(failure.copy));
        break;
    case Kind::NoNewFile:
        parts << langText(186).arg(file) << langText(179) + folder;
        break;
    case Kind::NoPermissions:
        parts << langText(186).arg(file) << langText(235);
        break;
    case Kind::FileNotReplaced:
        parts << langText(186).arg(file) << langText(187);
        break;
    case Kind::FilePartlyWritten:
        parts << langText(186).arg(file)
              << langText(244).arg(QDir::toNativeSeparators(failure.copy));
        break;
    case Kind::CopyNotWritten:
        parts << langText(186).arg(file) << langText(245).arg(folder);
        break;
    case Kind::JobRunning:
        parts << langText(100) << langText(192);
        break;
    case Kind::NoPrinter:
        parts << langText(100) << langText(84);
        break;
    case Kind::NoJob:
        parts << langText(100) << langText(193);
        break;
    case Kind::NoTemporaryFile:
        parts << langText(100) << langText(179) + folder;
        break;
    case Kind::TemporaryFileNotWritten:
        parts << langText(100) << langText(191).arg(folder);
        break;
    case Kind::PrinterNotReached:
        parts << langText(100) << langText(refused ? 189 : 188).arg(failure.printer);
        break;
    case Kind::PrinterRefusesJobs:
        parts << langText(100) << langText(189).arg(failure.printer);
        break;
    case Kind::JobNotTaken:
        parts << langText(100) << langText(refused ? 189 : 190).arg(failure.printer);
        break;
    }
    if (failure.errorNumber != 0) parts << systemErrorLangText(failure.errorNumber);
    const QString cups = cupsReasonText(failure);
    if (!cups.isEmpty()) parts << cups;
    return parts.join(QStringLiteral("\n\n"));
}

QString replacementFailureText(const Replacement& written) {
    QString step;
    switch (written.step) {
    case ReplacementFile::Step::Create:
        step = langText(179) + QDir::toNativeSeparators(written.folder);
        break;
    case ReplacementFile::Step::Permissions:
        step = langText(235);
        break;
    case ReplacementFile::Step::Replace:
        step = langText(187);
        break;
    case ReplacementFile::Step::Copy:
        step = langText(245).arg(QDir::toNativeSeparators(written.folder));
        break;
    case ReplacementFile::Step::Overwrite:
        step = langText(244).arg(QDir::toNativeSeparators(written.copyLeft));
        break;
    case ReplacementFile::Step::Target:
        // The new contents went whole into a file whose name came to lead elsewhere.
        if (!written.copyLeft.isEmpty())
            step = langText(246).arg(QDir::toNativeSeparators(written.copyLeft));
        break;
    case ReplacementFile::Step::None:
    case ReplacementFile::Step::Write:
        break;
    }
    const QString reason = systemErrorLangText(written.error);
    return step.isEmpty() ? reason : step + QLatin1Char('\n') + reason;
}
