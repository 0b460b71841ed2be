/*
 * Checks that runGuarded reports whether a command finished without throwing and passes the text
 * of any escaped exception, ended with a full stop, to the handler set by setUncaughtHandler. Each
 * row of the table gives a command, its expected result, its expected text and its interface
 * language.
 */
#include "platform/exception.h"
#include "platform/guard.h"
#include "sheet/strings.h"

#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <system_error>

TEST(Guard, EscapedExceptionsAreShownAndTheProgramGoesOn) {
    QStringList shown;
    // The texts are collected, so a row can check that exactly one message, or none, was shown.
    setUncaughtHandler([&](const QString& text) { shown << text; });
    const bool savedLanguage = uiSpanish;
    // Memory running out and a system error are told in the interface language, not in the
    // library's words.
    const auto loop = [] { throw std::system_error(ELOOP, std::generic_category(), "open"); };
    // A null text means nothing may be shown; rows are English unless marked Spanish.
    struct {
        std::function<void()> command;
        bool ok;
        const char* text;
        bool spanish = false;
    } cases[] = {
        {[] {}, true, nullptr},
        {[] { throw Exception(QStringLiteral("Invalid image")); }, false, "Invalid image."},
        {[] { throw Exception(QStringLiteral("Roman numeral out of range.")); }, false,
         "Roman numeral out of range."},
        {[] { throw std::runtime_error("disk full"); }, false, "disk full."},
        {[] { throw std::bad_alloc(); }, false, "Cannot allocate memory."},
        {[] { throw std::bad_alloc(); }, false, "No se puede asignar memoria.", true},
        {loop, false, "Too many levels of symbolic links."},
        {loop, false, "Demasiados niveles de enlaces simb\u00F3licos.", true},
        {[] { throw 42; }, false, "Unknown exception."},
    };
    for (const auto& c : cases) {
        // Cleared so each row sees only its own messages.
        shown.clear();
        uiSpanish = c.spanish;
        EXPECT_EQ(runGuarded(c.command), c.ok);
        if (c.text)
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.text)});
        else
            EXPECT_TRUE(shown.isEmpty());
    }
    uiSpanish = savedLanguage;
    // Unset because the handler holds a reference to this test's local list.
    setUncaughtHandler(nullptr);
}
