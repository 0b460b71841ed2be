// libFuzzer target over the project file reader.
//
// Besides not crashing, whatever the reader accepts must survive the writer: the bytes written
// for it read again, and from the second write on, writing what was read gives the same bytes.

#include "sheet/projectfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Labels of one file may share one long list; writing that out is bounded by the total.
constexpr qsizetype kMaxItemsToWrite = 100000;

qsizetype totalItems(const ProjectData& data) {
    qsizetype total = 0;
    for (const ProjectLabel& label : data.labels)
        total += label.vData.size() + 1;
    return total;
}

constexpr int32_t kVersion = 905;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ProjectParseResult first = parseProject(bytes);
    if (!first.ok) {
        if (first.error.textId != 88 || first.error.detail.isEmpty()) std::abort();
        return 0;
    }
    if (totalItems(first.data) > kMaxItemsToWrite) return 0;

    const ProjectParseResult second = parseProject(serializeProject(first.data, kVersion));
    if (!second.ok || second.data.labels.size() != first.data.labels.size()) std::abort();
    const QByteArray written = serializeProject(second.data, kVersion);
    const ProjectParseResult third = parseProject(written);
    if (!third.ok || serializeProject(third.data, kVersion) != written) std::abort();
    return 0;
}
