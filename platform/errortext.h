#pragma once

#include <QString>

#include <exception>

// The system's text for an error number, as strerror gives it.
QString systemErrorText(int errorNumber);

// The error number whose text ends text, in the system's words or in the C library's English ones,
// for reasons that come only as text (CUPS's). 0 when none does. Qt's texts are no such source:
// Qt words some reasons itself, in its own translation, so the error number of the call that
// failed is taken where there is one.
int errorNumberOfText(const QString& text);

// The words the interface gives the reason for an error number in, once the program has set them;
// the system's text until then.
using ReasonWords = QString (*)(int errorNumber);
void setReasonWords(ReasonWords words);
QString reasonText(int errorNumber);

// The text of a standard exception: the program's own Exception its message; memory running out
// and a system error their reason in the interface's words (reasonText); any other its what()
// text.
QString standardFailureText(const std::exception& e);
