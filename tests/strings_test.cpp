/*
 * Tests the Spanish and English string tables that langText reads according to the global
 * uiSpanish flag, the failure reasons systemErrorLangText gives in each interface language, and
 * how the user's locale name is taken from the environment. The helpers es, en and textIn switch
 * uiSpanish only for one lookup, and LanguageGuard hands the flag back, so tests that change it
 * leave it as found. idsWhere turns a predicate over texts into a set of ids, so one comparison
 * with a literal set checks a whole table. The shared state is uiSpanish, both tables and the
 * locale environment variables, and each test that changes one of them restores it through a
 * guard.
 */
#include "sheet/strings.h"

#include "platform/errortext.h"
#include "platform/replacefile.h"
#include "tests/testutil.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

// Readable failure output, line breaks made visible.
static void PrintTo(const QString& text, std::ostream* os) {
    // gtest calls this for QString values in failure messages; CR and LF become the two-character
    // escapes, so "a\r\nb" shows as "a\r\nb" on one line and a CR LF pair can be told from a bare
    // LF.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

namespace {

// Puts the language flag back as the test found it.
class LanguageGuard {
public:
    // Runs on every exit path, including an ASSERT that returns early, so a failing test cannot
    // leave the next one in Spanish.
    ~LanguageGuard() { uiSpanish = saved; }

private:
    // The flag is captured when the guard is constructed, so a guard must be created before
    // uiSpanish is changed, never after.
    bool saved = uiSpanish;
};

// The return value is built from langText before the guard's destructor runs, so the text is in
// the requested language and the flag is restored only afterwards.
QString textIn(bool spanish, int id) {
    LanguageGuard guard;
    uiSpanish = spanish;
    return langText(id);
}

QString es(int id) {
    return textIn(true, id);
}
QString en(int id) {
    return textIn(false, id);
}

QString u16(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The numbers from 0 to the highest id that have no text.
const std::set<int> unlistedIds = {28,  40,  126, 134, 135, 136, 137, 148, 149, 151, 152,
                                   153, 154, 155, 156, 157, 158, 159, 182, 183, 184};
// With the 21 unlisted ids, this gives 247 - 21 = 226 entries that each table must hold.
constexpr int highestId = 246;

// Takes a plain function pointer; the captureless lambdas in the tests convert to it. The result
// is a set, so it compares equal to a literal set whatever order the table is walked in.
std::set<int> idsWhere(const StringTable& table, bool (*test)(const QString&)) {
    std::set<int> ids;
    for (const auto& [id, text] : table)
        if (test(text)) ids.insert(id);
    return ids;
}

TEST(StringTables, LookupBeforeAnyLanguageChoiceIsEnglish) {
    // Only holds if no earlier test left the flag set, which is what the guards are for.
    EXPECT_FALSE(uiSpanish);
    EXPECT_EQ(langText(1), u16(u"New"));
    EXPECT_EQ(langText(52), u16(u"Sequential"));
}

// Switching the flag between calls with no other step shows that langText reads uiSpanish at each
// call and does not keep the language of a previous call.
TEST(StringTables, LookupReadsTheFlagAtEachCall) {
    LanguageGuard guard;
    uiSpanish = true;
    EXPECT_EQ(langText(0), u16(u"&Archivo"));
    uiSpanish = false;
    EXPECT_EQ(langText(0), u16(u"File"));
    uiSpanish = true;
    EXPECT_EQ(langText(72), u16(u"{vac\u00EDa}"));
}

// The first loop checks every id from 0 to highestId against the unlisted set, and the second
// rejects any entry outside that range; together they pin both tables to exactly the same 226 ids.
TEST(StringTables, BothLanguagesHoldExactlyTheListedIds) {
    for (int id = 0; id <= highestId; ++id) {
        SCOPED_TRACE(id);
        const bool listed = !unlistedIds.contains(id);
        EXPECT_EQ(spanishStrings.contains(id), listed);
        EXPECT_EQ(englishStrings.contains(id), listed);
        EXPECT_EQ(es(id).isEmpty(), !listed);
        EXPECT_EQ(en(id).isEmpty(), !listed);
    }
    for (const StringTable* table : {&spanishStrings, &englishStrings})
        for (const auto& entry : *table)
            EXPECT_TRUE(entry.first >= 0 && entry.first <= highestId) << entry.first;
}

TEST(StringTables, IdsWithoutTextGiveEmptyTextAndAreNotAdded) {
    // Covers unlisted ids inside the range, negatives down to INT_MIN and numbers past the end.
    // The contains checks after the lookup catch a lookup that inserts an empty entry, as
    // std::map's operator[] would.
    for (int id : {40, 28, 151, -1, -161, INT_MIN, highestId + 1, 1000, INT_MAX}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(es(id).isEmpty());
        EXPECT_TRUE(en(id).isEmpty());
        EXPECT_FALSE(spanishStrings.contains(id));
        EXPECT_FALSE(englishStrings.contains(id));
    }
}

// Id 78 is the single text allowed to match; any other Spanish text equal to its English one
// fails. at() also fails the test if an id is missing from the English table.
TEST(StringTables, OnlyTheProductNameIsTheSameInBothLanguages) {
    EXPECT_EQ(es(78), en(78));
    for (const auto& [id, spanish] : spanishStrings)
        if (id != 78) {
            EXPECT_NE(spanish, englishStrings.at(id)) << id;
        }
}

// Two ids share one text in one language but not in the other, so neither id may be dropped in
// favour of the other.
TEST(StringTables, SameTextUnderTwoIds) {
    EXPECT_EQ(es(93), u16(u"Error al enviar la tarea a la impresora."));
    EXPECT_EQ(es(100), es(93));
    EXPECT_EQ(en(41), u16(u"Printing"));
    EXPECT_EQ(en(107), en(41));
    EXPECT_EQ(en(92), u16(u"Error while printing."));
    EXPECT_EQ(en(95), en(92));
    // The other language keeps them apart.
    EXPECT_NE(en(93), en(100));
    EXPECT_NE(es(41), es(107));
    EXPECT_NE(es(92), es(95));
}

TEST(StringTables, SampleTexts) {
    struct Case {
        int id;
        const char16_t* spanish;
        const char16_t* english;
    };
    const Case cases[] = {
        {0, u"&Archivo", u"File"},
        {8, u"&Edici\u00F3n", u"&Edit"},
        {13, u"Seleccionar Todo", u"Select All"},
        {18, u"Lista de im\u00E1genes en el directorio seleccionado",
         u"List of images in selected directory"},
        {20, u"A\u00F1adir", u"Add"},
        {42, u"Configurar Impresi\u00F3n", u"Print Setup..."},
        {56, u"Cancelar", u"Cancel"},
        {65, u"Fuente", u"Font"},
        {72, u"{vac\u00EDa}", u"{void}"},
        {98,
         u"Tenga en cuenta que si un valor de \"Desde\" resultara mayor que su \"Hasta\", el "
         u"\"Incremento\" deber\u00E1 ser negativo.",
         u"If a \"From\" value is greater than a \"To\" value, the \"Increment\" must be negative "
         u"(decrement)."},
        {106, u"\u00BFDesea guardar los cambios hechos a ", u"Do you want to save changes to "},
        {112, u"\u00C1rea del pliego", u"Page Area"},
        {125, u"Aceptar", u"OK"},
        {160, u"Advertencia!", u"Warning!"},
        {161, u"Programa Zembrolat de Impresos.", u"Software for Numbering Printed Works."},
    };
    // SCOPED_TRACE puts the id into each failure message, since the two EXPECTs alone do not say
    // which case failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(es(c.id), u16(c.spanish));
        EXPECT_EQ(en(c.id), u16(c.english));
    }
}

TEST(StringTables, SpecialCharactersAreTheExactCodePoints) {
    // These are built from code points because each has a look-alike: degree and masculine
    // ordinal, en dash and hyphen, acute accent and apostrophe, the ellipsis character and three
    // dots.
    const QChar degree(0x00B0), masculineOrdinal(0x00BA), enDash(0x2013), acute(0x00B4),
        leftGuillemet(0x00AB), registered(0x00AE), ellipsis(0x2026);

    EXPECT_EQ(es(61), QStringLiteral("N") + degree + QStringLiteral(" de d") + QChar(0x00ED) +
                          QStringLiteral("gitos"));
    EXPECT_FALSE(es(61).contains(masculineOrdinal));
    EXPECT_EQ(es(4), QStringLiteral("Guardar Como..."));
    EXPECT_EQ(en(4), QStringLiteral("Save As..."));
    EXPECT_EQ(en(74), QStringLiteral("Hindu") + enDash + QStringLiteral("Arabic"));
    EXPECT_EQ(en(97), QStringLiteral("There is some inconsistency in label") + acute +
                          QStringLiteral("s properties."));
    for (bool spanish : {true, false}) {
        SCOPED_TRACE(spanish);
        EXPECT_EQ(textIn(spanish, 24).front(), leftGuillemet);
        EXPECT_EQ(textIn(spanish, 29).back(), registered);
        EXPECT_EQ(textIn(spanish, 78), QStringLiteral("Zembrolat Orvandell") + registered);
        EXPECT_FALSE(textIn(spanish, 4).contains(ellipsis));
    }
}

// Leading and trailing blanks are checked as exact id sets, so a blank added or lost anywhere
// fails. English has one more trailing blank than Spanish, at 142.
TEST(StringTables, BlanksAtTheEndsOnlyWhereIntended) {
    const auto startsWithBlank = [](const QString& t) { return t.startsWith(QLatin1Char(' ')); };
    const auto endsWithBlank = [](const QString& t) { return t.endsWith(QLatin1Char(' ')); };
    EXPECT_EQ(idsWhere(spanishStrings, startsWithBlank), (std::set<int>{21, 22, 23}));
    EXPECT_EQ(idsWhere(englishStrings, startsWithBlank), (std::set<int>{21, 22, 23}));
    EXPECT_EQ(idsWhere(spanishStrings, endsWithBlank), (std::set<int>{104, 106, 147, 179, 181}));
    EXPECT_EQ(idsWhere(englishStrings, endsWithBlank),
              (std::set<int>{104, 106, 142, 147, 179, 181}));
    EXPECT_EQ(en(142), u16(u"Enter a page number or a page range. For example, 100 or 10-20 "));
    EXPECT_EQ(es(104), u16(u"Versi\u00F3n: "));
}

// Spanish 147 ends its first line with CR LF while English 147 uses a bare LF, so the sets of ids
// with CR and with bare LF differ between languages.
TEST(StringTables, LineBreaks) {
    // Every CR is part of a CR LF pair.
    const auto loneCr = [](const QString& t) {
        // The size check comes before t[i + 1], so a CR in the last position counts as lone
        // without reading past the end.
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == QLatin1Char('\r') && (i + 1 == t.size() || t[i + 1] != QLatin1Char('\n')))
                return true;
        return false;
    };
    const auto hasCr = [](const QString& t) { return t.contains(QLatin1Char('\r')); };
    const auto bareLf = [](const QString& t) {
        // The i == 0 test comes before t[i - 1], so an LF at the start counts as bare without
        // reading before the string.
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i] == QLatin1Char('\n') && (i == 0 || t[i - 1] != QLatin1Char('\r'))) return true;
        return false;
    };
    EXPECT_TRUE(idsWhere(spanishStrings, loneCr).empty());
    EXPECT_TRUE(idsWhere(englishStrings, loneCr).empty());
    EXPECT_EQ(idsWhere(spanishStrings, hasCr), (std::set<int>{22, 81, 145, 147}));
    EXPECT_EQ(idsWhere(englishStrings, hasCr), (std::set<int>{22}));
    EXPECT_EQ(idsWhere(spanishStrings, bareLf),
              (std::set<int>{85, 86, 87, 88, 162, 163, 176, 177}));
    EXPECT_EQ(idsWhere(englishStrings, bareLf),
              (std::set<int>{85, 86, 87, 88, 147, 162, 163, 176, 177}));

    EXPECT_EQ(es(22), u16(u" Lista de im\u00E1genes variables. Rutas completas, como en\r\n"
                          u" C:\\Users\\mi_usuario\\Imagenes\\Retrato_1.jpg"));
    EXPECT_EQ(en(22), u16(u" Variable image list. Full pathnames, as in\r\n"
                          u" C:\\user\\docs\\My_Image.jpg"));
    EXPECT_EQ(es(85),
              u16(u"Ha ocurrido un error al intentar la comunicaci\u00F3n con la impresora.\n\n"));
    EXPECT_EQ(en(88), u16(u"Error while trying to read data.\n"));
    EXPECT_EQ(es(145),
              u16(u"1 - Original\r\n2 - Original y copia\r\n3 - Original y 2 copias\r\n..."));
    EXPECT_EQ(es(147), u16(u"El intervalo de p\u00E1ginas no es v\u00E1lido.\r\n"
                           u"Escriba n\u00FAmeros comprendidos entre "));
    EXPECT_EQ(en(147), u16(u"The page range is invalid.\nEnter numbers between "));
}

// Filters alternate description and pattern, split at '|'; text 82 gives 20 parts, 10 pairs, and
// 35 gives 2.
TEST(StringTables, FileDialogFilters) {
    EXPECT_EQ(es(35), u16(u"Archivo de Zembrolatas (*.zbl)|*.ZBL"));
    EXPECT_EQ(en(35), u16(u"Zembrolat File (*.zbl)|*.ZBL"));

    const QString patterns = QStringLiteral(
        "|*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.wmf;*.emf;*.gif;*.pdf;*.xps|PNG|*.png|JPEG|*.jpg;"
        "*.jpeg|Bitmaps|*.bmp|TIFF|*.tif;*.tiff|EMF|*.emf|WMF|*.wmf|GIF|*.gif|PDF|*.pdf|XPS|*.xps");
    EXPECT_EQ(es(82), u16(u"Todas las im\u00E1genes compatibles") + patterns);
    EXPECT_EQ(en(82), QStringLiteral("All Supported Graphics Files") + patterns);

    // Description and pattern parts alternate; every pattern is "*.ext".
    for (bool spanish : {true, false})
        for (int id : {35, 82}) {
            SCOPED_TRACE(id);
            const QStringList parts = textIn(spanish, id).split(QLatin1Char('|'));
            // An odd count would leave a description with no pattern; ASSERT returns from the
            // whole test, not just this loop.
            ASSERT_EQ(parts.size() % 2, 0);
            // Only odd indices hold patterns, and each may list several separated by ';', each of
            // which must be "*." plus at least one character.
            for (qsizetype i = 1; i < parts.size(); i += 2)
                for (const QString& pattern : parts[i].split(QLatin1Char(';')))
                    EXPECT_TRUE(pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2)
                        << pattern.toStdString();
        }
}

// The Spanish help hint is a fixed sentence followed by a download address; the English text at
// the same id is only a short message with no address.
TEST(StringTables, HelpReaderHintAndWebPages) {
    const QString prefix =
        u16(u"Para poder acceder al documento de ayuda es necesario tener instalado alg\u00FAn "
            u"programa lector de archivos PDF.\r\n\r\nPor ejemplo: \"Sumatra PDF\"\r\n");
    const QString hint = es(81);
    ASSERT_TRUE(hint.startsWith(prefix));
    // StrictMode makes a malformed remainder give an invalid QUrl instead of being repaired, so
    // isValid rejects it.
    const QUrl download(hint.mid(prefix.size()), QUrl::StrictMode);
    EXPECT_TRUE(download.isValid());
    EXPECT_EQ(download.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(download.host().isEmpty());
    EXPECT_EQ(en(81), u16(u"PDF Reader not found"));

    const QUrl spanishPage(es(150), QUrl::StrictMode), englishPage(en(150), QUrl::StrictMode);
    for (const QUrl& page : {spanishPage, englishPage}) {
        EXPECT_TRUE(page.isValid());
        EXPECT_TRUE(page.scheme() == QLatin1String("https") ||
                    page.scheme() == QLatin1String("http"));
        EXPECT_FALSE(page.host().isEmpty());
    }
    // Each language must point to its own page.
    EXPECT_NE(spanishPage, englishPage);
}

// The reasons of failures the program names itself, one text each, whatever language the system
// speaks: the Spanish interface's own words, and in English the C library's own words. Any other
// number is named by its number; none is ever told in the system's words of another language.
TEST(StringTables, EveryReasonIsInTheInterfaceLanguageWhateverTheSystemSpeaks) {
    // Spanish texts for the error numbers that have their own wording; the English for each is
    // expected to be the C locale's strerror text.
    const struct {
        int errorNumber;
        const char16_t* spanish;
    } reasons[] = {
        {EISDIR, u"Es un directorio"},
        {ENOENT, u"No existe el archivo o el directorio"},
        {EFBIG, u"Archivo demasiado grande"},
        {EACCES, u"Permiso denegado"},
        {EROFS, u"Sistema de archivos de solo lectura"},
        {ENOSPC, u"No queda espacio en el dispositivo"},
        {EDQUOT, u"Se ha excedido la cuota de disco"},
        {EIO, u"Error de entrada/salida"},
        {ENOTDIR, u"No es un directorio"},
        {EPERM, u"Operaci\u00F3n no permitida"},
        {ENOMEM, u"No se puede asignar memoria"},
        {ELOOP, u"Demasiados niveles de enlaces simb\u00F3licos"},
        {ENAMETOOLONG, u"Nombre de archivo demasiado largo"},
        {EBUSY, u"Dispositivo o recurso ocupado"},
        {ENXIO, u"No existe el dispositivo o la direcci\u00F3n"},
        {ETXTBSY, u"Archivo ejecutable en uso"},
        {EXDEV, u"Enlace entre dispositivos no v\u00E1lido"},
        {EMFILE, u"Demasiados archivos abiertos"},
        {ENFILE, u"Demasiados archivos abiertos en el sistema"},
        {ESTALE, u"Identificador de archivo obsoleto"},
        {EEXIST, u"El archivo ya existe"},
        {ENOTEMPTY, u"El directorio no est\u00E1 vac\u00EDo"},
        {EMLINK, u"Demasiados enlaces"},
        {EOVERFLOW, u"Valor demasiado grande para el tipo de datos definido"},
        {EWOULDBLOCK, u"Recurso no disponible temporalmente"},
        {EINVAL, u"Argumento no v\u00E1lido"},
        {ENODEV, u"No existe el dispositivo"},
        {EOPNOTSUPP, u"Operaci\u00F3n no admitida"},
        {ECONNREFUSED, u"Conexi\u00F3n rechazada"},
        {ETIMEDOUT, u"Se agot\u00F3 el tiempo de espera de la conexi\u00F3n"},
        {E2BIG, u"Lista de argumentos demasiado larga"},
        {ERANGE, u"Resultado num\u00E9rico fuera de rango"},
        {ENODATA, u"No hay datos disponibles"},
        {ECONNRESET, u"El otro extremo cerr\u00F3 la conexi\u00F3n"},
        {EHOSTUNREACH, u"No hay ruta hasta el equipo"},
        {EPIPE, u"Tuber\u00EDa rota"},
        {EINTR, u"Llamada al sistema interrumpida"},
        {EBADF, u"Descriptor de archivo no v\u00E1lido"},
        {ENOTCONN, u"El extremo de la conexi\u00F3n no est\u00E1 conectado"},
        {ENETUNREACH, u"La red no es accesible"},
        {ENOEXEC, u"Formato de ejecutable incorrecto"},
        {ENOMEDIUM, u"No hay ning\u00FAn medio en la unidad"},
        {EILSEQ, u"Car\u00E1cter multibyte o ancho no v\u00E1lido o incompleto"},
        {EUCLEAN, u"El sistema de archivos necesita una reparaci\u00F3n"},
        {ENOSYS, u"Funci\u00F3n no implementada"},
    };
    // newlocale returns a null locale_t when a locale is not installed, which the assert below
    // reports.
    const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t spanish = newlocale(LC_ALL_MASK, "es_ES.UTF-8", locale_t(nullptr));
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(nullptr));
    // The scope guard is set up before the ASSERT, so locales that did get created are freed even
    // when the assert returns early; null ones are skipped.
    const auto freeLocales = qScopeGuard([&] {
        for (const locale_t locale : {english, spanish, german})
            if (locale) freelocale(locale);
    });
    ASSERT_TRUE(english && spanish && german)
        << "no es_ES.UTF-8 or de_DE.UTF-8 locale: run the tests through scripts/test";
    // strerror_l gives a message in the given locale without touching the thread's locale; the
    // text is decoded as UTF-8, as the es and de locales use.
    const auto systemWords = [](int errorNumber, locale_t locale) {
        return QString::fromUtf8(strerror_l(errorNumber, locale));
    };
    // The system's own words really are Spanish and German there, also where the program used to
    // take them from.
    {
        // Under es_ES.UTF-8, systemErrorText must come out Spanish, which shows the installed
        // locale really translates; the braces end ThreadLocale before the loop sets its own.
        const ThreadLocale system("es_ES.UTF-8");
        ASSERT_EQ(systemErrorText(ELOOP), u16(u"Demasiados niveles de enlaces simb\u00F3licos"));
    }
    // German differing from both English and Spanish makes the not-equal checks below meaningful
    // rather than passing trivially.
    ASSERT_EQ(systemWords(ELOOP, english), u16(u"Too many levels of symbolic links"));
    ASSERT_NE(systemWords(ELOOP, german), systemWords(ELOOP, english));
    ASSERT_NE(systemWords(ELOOP, german), systemWords(ELOOP, spanish));

    // The loop switches uiSpanish for each number; this guard restores it once the test ends.
    LanguageGuard guard;
    // Keyed by error number, so the loop can tell in one lookup whether a number has its own
    // Spanish wording.
    std::map<int, QString> spanishReasons;
    for (const auto& reason : reasons)
        spanishReasons[reason.errorNumber] = u16(reason.spanish);
    // Reasons of a saved file that no error number has, nor words of the system's.
    const std::map<int, std::pair<QString, QString>> ownReasons{
        {kNotARegularFile, {u16(u"No es un archivo regular"), u16(u"Not a regular file")}},
        {kFileChanged,
         {u16(u"El archivo cambi\u00F3 mientras se guardaba; vuelva a intentarlo"),
          u16(u"The file changed while it was being saved; try again")}},
        {kNoNameLeft,
         {u16(u"El archivo ya no tiene nombre en su carpeta"),
          u16(u"The file no longer has a name in its folder")}},
        {kImmutableFile,
         {u16(u"El archivo est\u00E1 marcado como inmutable: nadie puede modificarlo"),
          u16(u"The file is marked immutable: nobody may change it")}},
        {kAppendOnlyFile,
         {u16(u"El archivo est\u00E1 marcado como de solo a\u00F1adir: puede crecer, pero no "
              u"reescribirse"),
          u16(u"The file is marked append-only: it may grow, but not be written over")}},
    };
    // Each number is checked under an English, a Spanish and a German system locale; the expected
    // texts are the same under all three, so the system language must not leak in.
    for (const char* systemLocale : {"C.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(systemLocale);
        const ThreadLocale system(systemLocale);
        ASSERT_TRUE(system.active());
        // Branch order matters: listed error numbers first, then the program's own reasons, then
        // zero or negative as unknown, and only then the numbered fallback.
        for (int errorNumber = -8; errorNumber <= 140; ++errorNumber) {
            SCOPED_TRACE(errorNumber);
            uiSpanish = true;
            const QString inSpanish = systemErrorLangText(errorNumber);
            uiSpanish = false;
            const QString inEnglish = systemErrorLangText(errorNumber);
            if (spanishReasons.contains(errorNumber)) {
                EXPECT_EQ(inSpanish, spanishReasons[errorNumber]);
                EXPECT_EQ(inEnglish, systemWords(errorNumber, english));
            } else if (const auto own = ownReasons.find(errorNumber); own != ownReasons.end()) {
                EXPECT_EQ(inSpanish, own->second.first);
                EXPECT_EQ(inEnglish, own->second.second);
            } else if (errorNumber <= 0) {
                EXPECT_EQ(inSpanish, u16(u"Causa desconocida"));
                EXPECT_EQ(inEnglish, u16(u"Unknown reason"));
            } else {
                // The fallback fills %1 with the number, as in "Error del sistema número 987654"
                // checked below.
                EXPECT_EQ(inSpanish, u16(u"Error del sistema n\u00FAmero %1").arg(errorNumber));
                EXPECT_EQ(inEnglish, u16(u"System error number %1").arg(errorNumber));
            }
            // Whatever branch was taken, neither language may equal the system's words in another
            // language.
            EXPECT_NE(inSpanish, systemWords(errorNumber, english));
            EXPECT_NE(inSpanish, systemWords(errorNumber, german));
            EXPECT_NE(inEnglish, systemWords(errorNumber, spanish));
            EXPECT_NE(inEnglish, systemWords(errorNumber, german));
        }
    }
    uiSpanish = true;
    // A number far past the loop's range still gets the numbered form rather than unknown.
    EXPECT_EQ(systemErrorLangText(987654), u16(u"Error del sistema n\u00FAmero 987654"));
}

// A text that names a file, a folder or a printer in one language names it in the other too.
TEST(StringTables, PlaceholdersAreTheSameInBothLanguages) {
    const auto placeholders = [](const QString& text) {
        // Matches % and one digit; the list is sorted so the order of placeholders may differ
        // between languages, but duplicates are kept, so "%1 %1" does not match "%1".
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found << it.next().captured();
        found.sort();
        return found;
    };
    for (const auto& [id, spanish] : spanishStrings) {
        SCOPED_TRACE(id);
        EXPECT_EQ(placeholders(spanish), placeholders(englishStrings.at(id)));
    }
}

TEST(StringTables, FillingAgainChangesNothing) {
    // Copies are taken first so that a second initStringTables can be compared with them; it must
    // neither add, duplicate nor change entries.
    const StringTable spanish = spanishStrings, english = englishStrings;
    initStringTables();
    EXPECT_EQ(spanishStrings, spanish);
    EXPECT_EQ(englishStrings, english);
}

TEST(LocaleTest, SpanishLocaleNames) {
    // Matching ignores case, and Catalan, Galician, Basque and Aragonese in Spain also count as
    // Spanish.
    for (const char* name : {"es-ES", "es-419", "ca-ES-valencia", "gl-ES", "eu-ES", "an-ES",
                             "es-es", "ES-MX", "Ca-Es-Valencia", "gL-eS", "eu-es", "AN-es"})
        EXPECT_TRUE(isSpanishLocaleName(QString::fromLatin1(name))) << name;
    // A language with no region, such as "es", is not enough, and a region alone does not count:
    // "fr-CA" is rejected.
    for (const char* name : {"es", "en-US", "pt-BR", "fr-CA", "fr-ca", "en", "de-DE", ""})
        EXPECT_FALSE(isSpanishLocaleName(QString::fromLatin1(name))) << name;
}

// Saves the locale variables and puts them back, unset ones unset.
class LocaleEnvironmentGuard {
public:
    // Only variables that are set are saved; one that is set but empty is saved as an empty array,
    // so it comes back empty rather than unset.
    LocaleEnvironmentGuard() {
        for (int i = 0; i < 3; ++i)
            if (qEnvironmentVariableIsSet(names[i])) saved[i] = qgetenv(names[i]);
    }
    ~LocaleEnvironmentGuard() {
        for (int i = 0; i < 3; ++i)
            set(names[i], saved[i]);
    }
    // An empty optional unsets the variable, so a case can leave any of the three unset.
    static void set(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    static constexpr const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::optional<QByteArray> saved[3];
};

// The cases show LC_ALL taking precedence over LC_MESSAGES and LANG, an empty LC_ALL being
// skipped, C and POSIX giving an empty name, the codeset and modifier being dropped, and a
// 105-byte value giving an empty name.
TEST(LocaleTest, UserLocaleNameFromEnvironment) {
    struct Case {
        std::optional<QByteArray> lcAll, lcMessages, lang;
        const char* name;
        bool spanish;
    };
    // Typed as nullopt_t so the case rows can mix it with byte strings in the optional fields.
    const std::nullopt_t unset = std::nullopt;
    const QByteArray tooLong = QByteArray("es_ES") + QByteArray(100, 'x');
    const Case cases[] = {
        {unset, unset, "es_ES.UTF-8", "es-ES", true},
        {unset, unset, "es_MX", "es-MX", true},
        {"en_US.UTF-8", unset, "es_ES.UTF-8", "en-US", false},
        {"", unset, "es_AR.UTF-8", "es-AR", true},
        {unset, "gl_ES.UTF-8", "en_GB.UTF-8", "gl-ES", true},
        {"de_DE.UTF-8", "gl_ES.UTF-8", "en_GB.UTF-8", "de-DE", false},
        {"C", unset, "es_ES.UTF-8", "", false},
        {"C.UTF-8", unset, unset, "", false},
        {unset, unset, "POSIX", "", false},
        {unset, unset, unset, "", false},
        {unset, unset, "ca_ES@valencia", "ca-ES", true},
        {unset, unset, "ca_ES.UTF-8@valencia", "ca-ES", true},
        {unset, unset, "eu_ES.ISO-8859-1", "eu-ES", true},
        {unset, unset, "es", "es", false},
        {unset, unset, "fr_CA.UTF-8", "fr-CA", false},
        {unset, unset, tooLong, "", false},
    };
    // Created before any case, so the environment the test found is restored once all cases have
    // run.
    LocaleEnvironmentGuard guard;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // All three variables are set or unset in each case, so nothing carries over from the case
        // before.
        LocaleEnvironmentGuard::set("LC_ALL", c.lcAll);
        LocaleEnvironmentGuard::set("LC_MESSAGES", c.lcMessages);
        LocaleEnvironmentGuard::set("LANG", c.lang);
        EXPECT_EQ(userLocaleName(), QString::fromLatin1(c.name));
        EXPECT_EQ(isSpanishLocale(), c.spanish);
    }
}

} // namespace
