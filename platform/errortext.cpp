#include "platform/errortext.h"

#include "platform/exception.h"

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <new>
#include <system_error>

namespace {

ReasonWords reasonWords = nullptr;

// strerror_r comes in two flavours: the GNU one returns the text, the POSIX one fills the buffer
// and returns 0 on success.
[[maybe_unused]] const char* strerrorResult(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* strerrorResult(int rc, const char* buffer) {
    return rc == 0 ? buffer : nullptr;
}

// Above every error number the system has (133 on Linux).
constexpr int kHighestErrorNumber = 255;

} // namespace

QString systemErrorText(int errorNumber) {
    char buffer[256] = {};
    const char* text = strerrorResult(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    if (!text || !*text) return QStringLiteral("Error %1").arg(errorNumber);
    return QString::fromLocal8Bit(text);
}

int errorNumberOfText(const QString& text) {
    static const locale_t english = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return 0;
    for (int errorNumber = 1; errorNumber <= kHighestErrorNumber; ++errorNumber) {
        if (trimmed.endsWith(systemErrorText(errorNumber))) return errorNumber;
        if (english && trimmed.endsWith(QString::fromUtf8(strerror_l(errorNumber, english))))
            return errorNumber;
    }
    return 0;
}

void setReasonWords(ReasonWords words) {
    reasonWords = words;
}

QString reasonText(int errorNumber) {
    return reasonWords ? reasonWords(errorNumber) : systemErrorText(errorNumber);
}

QString standardFailureText(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Exception*>(&e)) return ours->message();
    // The library's own words for these are English, or the system's language.
    if (dynamic_cast<const std::bad_alloc*>(&e)) return reasonText(ENOMEM);
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        const std::error_category& category = system->code().category();
        if (category == std::generic_category() || category == std::system_category())
            return reasonText(system->code().value());
    }
    return QString::fromLocal8Bit(e.what());
}
