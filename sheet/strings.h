#pragma once

#include <QString>
#include <unordered_map>

// Interface texts by id, one table per language.
using StringTable = std::unordered_map<int, QString>;

extern StringTable spanishStrings;
extern StringTable englishStrings;

// True: texts come from the Spanish table. False at load, so lookups before the main window
// exists give English.
extern bool uiSpanish;

// Fills both tables; runs during static initialisation (and again harmlessly if called).
void initStringTables();

// The text of id in the current language; empty for an id that has no text.
QString langText(int id);
// The reason for a system error number (errno) in the current language, never in the system's
// words: a number without a text of its own here is named by its number, and 0 (or any other
// number below 1) is an unknown reason. The reasons a replaced file gives that have no number
// (kNotARegularFile and the others beside it) have texts of their own.
QString systemErrorLangText(int errorNumber);
// Whether text is the text of id in Spanish or in English.
bool isTextInEitherLanguage(int id, const QString& text);

// Whether the user's locale is Spanish, Catalan, Aragonese, Galician or Basque with a region part.
bool isSpanishLocale();
// The test applied to one locale name ("es-ES", "ca-ES-valencia", ...).
bool isSpanishLocaleName(const QString& localeName);
// The user's locale name from LC_ALL, LC_MESSAGES, LANG (first that is set and not empty), with
// ".codeset" and "@modifier" stripped and "_" turned into "-". Empty for unset, "C" and "POSIX".
QString userLocaleName();
