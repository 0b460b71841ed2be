#include "platform/exception.h"
#include "platform/guard.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(Guard, EscapedExceptionsAreShownAndTheProgramGoesOn) {
    QStringList shown;
    setUncaughtHandler([&](const QString& text) { shown << text; });
    struct {
        std::function<void()> command;
        bool ok;
        const char* text;
    } cases[] = {
        {[] {}, true, nullptr},
        {[] { throw Exception(QStringLiteral("Invalid image")); }, false, "Invalid image."},
        {[] { throw Exception(QStringLiteral("Roman numeral out of range.")); }, false,
         "Roman numeral out of range."},
        {[] { throw std::runtime_error("disk full"); }, false, "disk full."},
        {[] { throw 42; }, false, "Unknown exception."},
    };
    for (const auto& c : cases) {
        shown.clear();
        EXPECT_EQ(runGuarded(c.command), c.ok);
        if (c.text)
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.text)});
        else
            EXPECT_TRUE(shown.isEmpty());
    }
    setUncaughtHandler(nullptr);
}
