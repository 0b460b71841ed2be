#include "platform/errortext.h"

#include <cstring>

namespace {

// strerror_r comes in two flavours: the GNU one returns the text, the POSIX one fills the buffer
// and returns 0 on success.
[[maybe_unused]] const char* strerrorResult(const char* text, const char*) {
    return text;
}
[[maybe_unused]] const char* strerrorResult(int rc, const char* buffer) {
    return rc == 0 ? buffer : nullptr;
}

} // namespace

QString systemErrorText(int errorNumber) {
    char buffer[256] = {};
    const char* text = strerrorResult(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    if (!text || !*text) return QStringLiteral("Error %1").arg(errorNumber);
    return QString::fromLocal8Bit(text);
}
