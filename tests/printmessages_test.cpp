/*
 * Checks the user-facing text that printerFailureText builds from a PrinterFailure, and the
 * mapping cupsReasonOf makes from a CUPS IPP status number to a CupsReason. The global uiSpanish
 * flag picks the interface language: the first test sets it before each call, compares the exact
 * text in both languages, and restores the flag afterwards. The thread locale is switched to
 * Spanish, so system error texts come out in Spanish and the English interface must replace them
 * with English ones. Small builder functions fill in only the fields each kind of failure's
 * message names.
 */
#include "sheet/printmessages.h"

#include "platform/errortext.h"
#include "platform/printers.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>

// Google Test uses a PrintTo overload for a value's type when an assertion fails. This one shows a
// QString quoted and on one line, so a mismatched message can be read next to the expected one.
static void PrintTo(const QString& text, std::ostream* os) {
    QString shown = text;
    // Messages split their paragraphs with blank lines, so "A.\n\nB" is shown as "A.\n\nB" with
    // literal backslashes and stays on one line of test output.
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

namespace {

using Kind = PrinterFailure::Kind;
using Reason = PrinterFailure::CupsReason;

// Sets only the kind, the error number, the CUPS reason and the CUPS text; every other field keeps
// its default-constructed value. An errorNumber of 0 means no system reason, and the "without a
// reason" case expects no closing paragraph for it.
PrinterFailure failureOf(Kind kind, int errorNumber = 0, Reason reason = Reason::None,
                         const QString& cupsText = QString()) {
    PrinterFailure failure;
    failure.kind = kind;
    failure.errorNumber = errorNumber;
    failure.cupsReason = reason;
    failure.cupsText = cupsText;
    return failure;
}

// Builds a failure about writing one file. The path holds a space, which the expected texts carry
// unchanged inside quotes. The folder is set here only for NoNewFile, whose message names it;
// other kinds that need a folder set it themselves, as the CopyNotWritten case does.
PrinterFailure ofFile(Kind kind, int errorNumber) {
    PrinterFailure failure = failureOf(kind, errorNumber);
    failure.file = QStringLiteral("/trabajos/lote 7/pliegos.pdf");
    if (kind == Kind::NoNewFile) failure.folder = QStringLiteral("/trabajos/lote 7");
    return failure;
}

// Builds a failure about sending a job to the queue cola-oficina. The folder is filled in only for
// the two temporary-file kinds, whose messages name /var/temporal.
PrinterFailure ofQueue(Kind kind, int errorNumber = 0, Reason reason = Reason::None,
                       const QString& cupsText = QString()) {
    PrinterFailure failure = failureOf(kind, errorNumber, reason, cupsText);
    failure.printer = QStringLiteral("cola-oficina");
    if (kind == Kind::NoTemporaryFile || kind == Kind::TemporaryFileNotWritten)
        failure.folder = QStringLiteral("/var/temporal");
    return failure;
}

// Words of the English messages a Spanish one must never hold: every English text a printer's
// failure is worded with, split at its placeholders, the system's English reasons, and the
// sentences the printer once worded itself.
QStringList englishFragments() {
    // Hand-written fragments cover English wording that is not taken from englishStrings below,
    // including the system's and CUPS's English reasons.
    QStringList fragments{QStringLiteral("could not be completed"),
                          QStringLiteral("could not take the place"),
                          QStringLiteral("Cannot write the file"),
                          QStringLiteral("Cannot create a temporary"),
                          QStringLiteral("cannot be reached"),
                          QStringLiteral("not accepting jobs"),
                          QStringLiteral("did not take the job"),
                          QStringLiteral("could not be written"),
                          QStringLiteral("already running"),
                          QStringLiteral("No printer is selected"),
                          QStringLiteral("No print job is running"),
                          QStringLiteral("Permission denied"),
                          QStringLiteral("The printer or class does not exist")};
    // Matches %1 through %9, so a text such as "The file \"%1\" could not be written." would split
    // into "The file \"" and "\" could not be written.".
    static const QRegularExpression placeholder(QStringLiteral("%\\d"));
    // Each id selects an entry of englishStrings. A trimmed piece joins the list only if it is
    // longer than three characters, so short leftovers such as a closing quote and period, which
    // Spanish text also holds, cannot cause a false match.
    for (int id : {84,  100, 179, 186, 187, 188, 189, 190, 191, 192, 193, 194,
                   195, 235, 244, 245, 246, 168, 169, 170, 171, 175, 199, 216})
        for (const QString& part : englishStrings.at(id).split(placeholder))
            if (part.trimmed().size() > 3) fragments << part.trimmed();
    return fragments;
}

// Every kind of failure, as the user reads it in either language: what failed, named (the file,
// the folder, the printer), under the heading of a file that could not be written or of a job
// that could not be sent, and why, in the interface's words. CUPS's own words only for an answer
// that has none of the program's.
TEST(PrinterFailureText, EveryFailureIsToldInTheInterfaceLanguage) {
    // The system speaks Spanish: its words must not reach the English interface.
    const ThreadLocale system("es_ES.UTF-8");
    // Without this locale the system error texts would stay in English and the Spanish
    // expectations below would mean nothing, so the test stops here instead of failing case by
    // case.
    ASSERT_TRUE(system.active()) << "no es_ES.UTF-8: run through scripts/test";
    // Proves the system really answers in Spanish. Otherwise the English cases could pass without
    // showing that system words are replaced with the interface's.
    ASSERT_NE(systemErrorText(ECONNREFUSED), QStringLiteral("Connection refused"));
    // The scope guard puts uiSpanish back when the test leaves, including an early return from a
    // failed ASSERT, so later tests see the value they started with.
    const bool saved = uiSpanish;
    const auto restore = qScopeGuard([saved] { uiSpanish = saved; });
    const struct {
        const char* what;
        PrinterFailure failure;
        const char16_t* spanish;
        const char16_t* english;
    } cases[] = {
        {"a PDF file that cannot be written", ofFile(Kind::FileNotWritten, ENOSPC),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"No queda espacio en el dispositivo",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"No space left on device"},
        {"a PDF file that cannot be opened, without a reason", ofFile(Kind::FileNotWritten, 0),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written."},
        {"a folder that takes no new file", ofFile(Kind::NoNewFile, EACCES),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"No se puede crear un archivo nuevo en la carpeta /trabajos/lote 7\n\n"
         u"Permiso denegado",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"A new file cannot be created in the folder /trabajos/lote 7\n\n"
         u"Permission denied"},
        {"links that lead round in a loop", ofFile(Kind::FileNotWritten, ELOOP),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"Demasiados niveles de enlaces simb\u00F3licos",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"Too many levels of symbolic links"},
        {"a new file that cannot have the old one's permissions",
         ofFile(Kind::NoPermissions, EPERM),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"No se pudieron asignar al archivo nuevo el propietario, el grupo, los permisos ni la "
         u"lista de acceso del anterior.\n\n"
         u"Operaci\u00F3n no permitida",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"The new file could not be given the old one's owner, group, permissions or access "
         u"list.\n\n"
         u"Operation not permitted"},
        {"a new file that cannot take the old one's place", ofFile(Kind::FileNotReplaced, EROFS),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"El archivo nuevo no pudo ocupar el lugar del anterior.\n\n"
         u"Sistema de archivos de solo lectura",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"The new file could not take the place of the old one.\n\n"
         u"Read-only file system"},
        {"a file written into that failed half way",
         [] {
             // A partly written file also names the hidden copy that holds the whole new contents,
             // and the message tells the user to copy it over the original.
             PrinterFailure failure = ofFile(Kind::FilePartlyWritten, EIO);
             failure.copy = QStringLiteral("/trabajos/lote 7/.pliegos.pdf.k2x9");
             return failure;
         }(),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"El archivo qued\u00F3 escrito solo en parte. Su contenido nuevo completo est\u00E1 en "
         u"\"/trabajos/lote 7/.pliegos.pdf.k2x9\": c\u00F3pielo en su lugar.\n\n"
         u"Error de entrada/salida",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"The file was only partly written. Its whole new contents are in "
         u"\"/trabajos/lote 7/.pliegos.pdf.k2x9\": copy that file over it.\n\n"
         u"Input/output error"},
        {"a file written into whose name came to lead to another",
         [] {
             // kFileChanged goes in errorNumber like a system code, yet the expected last
             // paragraph is the program's own sentence. The copy is named without the "partly
             // written" paragraph.
             PrinterFailure failure = ofFile(Kind::FileNotWritten, kFileChanged);
             failure.copy = QStringLiteral("/trabajos/lote 7/.pliegos.pdf.k2x9");
             return failure;
         }(),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"Su contenido nuevo completo est\u00E1 en \"/trabajos/lote 7/.pliegos.pdf.k2x9\".\n\n"
         u"El archivo cambi\u00F3 mientras se guardaba; vuelva a intentarlo",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"Its whole new contents are in \"/trabajos/lote 7/.pliegos.pdf.k2x9\".\n\n"
         u"The file changed while it was being saved; try again"},
        {"a copy that does not fit in the temporary folder",
         [] {
             // ofFile sets a folder only for NoNewFile, so the temporary folder the copy failed in
             // is set here.
             PrinterFailure failure = ofFile(Kind::CopyNotWritten, ENOSPC);
             failure.folder = QStringLiteral("/var/temporal");
             return failure;
         }(),
         u"No se pudo escribir el archivo \"/trabajos/lote 7/pliegos.pdf\".\n\n"
         u"No se pudo escribir la copia del contenido nuevo en la carpeta temporal "
         u"\"/var/temporal\".\n\n"
         u"No queda espacio en el dispositivo",
         u"The file \"/trabajos/lote 7/pliegos.pdf\" could not be written.\n\n"
         u"The copy of the new contents could not be written to the temporary folder "
         u"\"/var/temporal\".\n\n"
         u"No space left on device"},
        {"no temporary file for a queue's job", ofQueue(Kind::NoTemporaryFile, EACCES),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"No se puede crear un archivo nuevo en la carpeta /var/temporal\n\n"
         u"Permiso denegado",
         u"Error sending the print job to the printer.\n\n"
         u"A new file cannot be created in the folder /var/temporal\n\n"
         u"Permission denied"},
        {"a full temporary folder", ofQueue(Kind::TemporaryFileNotWritten, ENOSPC),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"No se pudo escribir el trabajo de impresi\u00F3n en la carpeta temporal "
         u"\"/var/temporal\".\n\n"
         u"No queda espacio en el dispositivo",
         u"Error sending the print job to the printer.\n\n"
         u"The print job could not be written to the temporary folder \"/var/temporal\".\n\n"
         u"No space left on device"},
        {"a scheduler that cannot be reached",
         ofQueue(Kind::PrinterNotReached, 0, Reason::SchedulerNotReached,
                 QStringLiteral("Host is down")),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"No se puede acceder a la impresora \"cola-oficina\".\n\n"
         u"No se puede conectar con el sistema de impresi\u00F3n (CUPS)",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" cannot be reached.\n\n"
         u"The print system (CUPS) cannot be reached"},
        {"a queue that is not there",
         ofQueue(Kind::PrinterNotReached, 0, Reason::NoSuchPrinter,
                 QStringLiteral("The printer or class does not exist.")),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"No se puede acceder a la impresora \"cola-oficina\".\n\n"
         u"La impresora no existe",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" cannot be reached.\n\n"
         u"No such printer"},
        {"a queue that is not accepting jobs", ofQueue(Kind::PrinterRefusesJobs),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"La impresora \"cola-oficina\" no acepta trabajos.",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" is not accepting jobs."},
        {"a job the queue refused for not accepting jobs",
         ofQueue(Kind::JobNotTaken, 0, Reason::NotAcceptingJobs,
                 QStringLiteral("Destination \"cola-oficina\" is not accepting jobs.")),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"La impresora \"cola-oficina\" no acepta trabajos.",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" is not accepting jobs."},
        {"a job the user may not send",
         ofQueue(Kind::JobNotTaken, 0, Reason::NotAllowed, QStringLiteral("Forbidden")),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"La impresora \"cola-oficina\" no acept\u00F3 el trabajo.\n\n"
         u"Permiso denegado",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" did not take the job.\n\n"
         u"Permission denied"},
        {"a job refused for a reason of CUPS's own",
         ofQueue(Kind::JobNotTaken, 0, Reason::Other, QStringLiteral("Fallo del filtro")),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"La impresora \"cola-oficina\" no acept\u00F3 el trabajo.\n\n"
         u"Fallo del filtro",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" did not take the job.\n\n"
         u"Fallo del filtro"},
        {"a job refused as CUPS's connection was refused, in the system's words",
         ofQueue(Kind::JobNotTaken, 0, Reason::Other, systemErrorText(ECONNREFUSED)),
         u"Error al enviar la tarea a la impresora.\n\n"
         u"La impresora \"cola-oficina\" no acept\u00F3 el trabajo.\n\n"
         u"Conexi\u00F3n rechazada",
         u"Error sending the print job to the printer.\n\n"
         u"The printer \"cola-oficina\" did not take the job.\n\n"
         u"Connection refused"},
        {"a job while one runs", failureOf(Kind::JobRunning),
         u"Error al enviar la tarea a la impresora.\n\nYa hay una impresi\u00F3n en curso.",
         u"Error sending the print job to the printer.\n\nA print job is already running."},
        {"no printer", failureOf(Kind::NoPrinter),
         u"Error al enviar la tarea a la impresora.\n\nDebe indicar la impresora a utilizar.",
         u"Error sending the print job to the printer.\n\nSelect a printer."},
        {"no job", failureOf(Kind::NoJob),
         u"Error al enviar la tarea a la impresora.\n\nNo hay ninguna impresi\u00F3n en curso.",
         u"Error sending the print job to the printer.\n\nNo print job is running."},
        {"no failure", failureOf(Kind::None), u"", u""},
    };
    // The fragment list is built once and checked against every Spanish message.
    const QStringList english = englishFragments();
    for (const auto& c : cases) {
        // Labels every failure in this iteration with the case's description, since the table's
        // entries are otherwise indistinguishable in the output.
        SCOPED_TRACE(c.what);
        // printerFailureText reads the global flag on each call, so the language has to be set
        // before each of the two calls.
        uiSpanish = true;
        const QString spanish = printerFailureText(c.failure);
        EXPECT_EQ(spanish, QString::fromUtf16(c.spanish));
        // The match ignores case, so an English fragment is caught even when it starts a sentence
        // with a capital letter, or is capitalised differently from the stored text.
        for (const QString& fragment : english)
            EXPECT_FALSE(spanish.contains(fragment, Qt::CaseInsensitive)) << fragment.toStdString();
        // The same failure is then worded in English. The "no failure" case expects an empty
        // string in both languages.
        uiSpanish = false;
        EXPECT_EQ(printerFailureText(c.failure), QString::fromUtf16(c.english));
    }
}

// CUPS's answers by their IPP status: the common ones have words of the program's.
TEST(CupsReasons, TheCommonStatusesHaveWordsOfTheirOwn) {
    // Each row pairs a raw IPP status number with the reason cupsReasonOf must return for it.
    // Several statuses may share one reason, and any status without words of the program's falls
    // to Reason::Other.
    const struct {
        int status;
        Reason reason;
    } cases[] = {
        {0x0000, Reason::None},                // successful-ok
        {0x0502, Reason::SchedulerNotReached}, // server-error-service-unavailable
        {0x0406, Reason::NoSuchPrinter},       // client-error-not-found
        {0x0407, Reason::NoSuchPrinter},       // client-error-gone
        {0x0401, Reason::NotAllowed},          // client-error-forbidden
        {0x0402, Reason::NotAllowed},          // client-error-not-authenticated
        {0x0403, Reason::NotAllowed},          // client-error-not-authorized
        {0x1000, Reason::NotAllowed},          // cups-authentication-canceled
        {0x0506, Reason::NotAcceptingJobs},    // server-error-not-accepting-jobs
        {0x050A, Reason::NotAcceptingJobs},    // server-error-printer-is-deactivated
        {0x0500, Reason::Other},               // server-error-internal-error
        {0x040A, Reason::Other},               // client-error-document-format-not-supported
    };
    // A failure prints the status in hexadecimal, matching how the table writes it.
    for (const auto& c : cases)
        EXPECT_EQ(cupsReasonOf(c.status), c.reason) << std::hex << c.status;
}

} // namespace
