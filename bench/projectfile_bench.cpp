// Writing and reading a project whose labels hold 200,000 list items in all (a 200,000-sheet
// serial run), and half of that to show how the time grows.

#include "bench/benchutil.h"
#include "sheet/projectfile.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

void run(int items, const char* tag) {
    const ProjectData project = makeProject(items);
    QByteArray bytes;
    const double writeMs = bestMs(5, [&] { bytes = serializeProject(project, 905); });
    bool ok = true;
    const double readMs = bestMs(5, [&] { ok = parseProject(bytes).ok && ok; });
    if (!ok) std::printf("project_parse_%s_failed: 1 count\n", tag);
    std::printf("project_file_%s_items_bytes: %lld bytes\n", tag,
                static_cast<long long>(bytes.size()));
    std::printf("project_serialize_%s_items_ms: %.1f ms\n", tag, writeMs);
    std::printf("project_parse_%s_items_ms: %.1f ms\n", tag, readMs);
}

} // namespace

int main() {
    run(100000, "100k");
    run(200000, "200k");
    return 0;
}
