// Writing and reading a project whose labels hold 200,000 list items in all (a 200,000-sheet
// serial run), and half of that to show how the time grows.

#include "sheet/projectfile.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

ProjectData makeProject(int items) {
    ProjectData d;
    d.printerName = QStringLiteral("Office Laser");
    d.dmOrientation = 1;
    d.dmPaperSize = 9;
    d.paperName = QStringLiteral("A4");
    d.papermmx = 209.973;
    d.papermmy = 296.968;
    d.nPliegos = uint64_t(items / 2);

    ProjectLabel number;
    number.texto = QStringLiteral("No.000001");
    number.x = ProjectPosition{264.6, false};
    number.y = ProjectPosition{132.3, false};
    number.width = 120;
    number.desde = 1;
    number.hasta = items / 2;
    d.labels.push_back(number);

    // Half the items are names, a quarter image paths and a quarter QR texts.
    ProjectLabel names = number;
    names.type = ltVariableText;
    for (int i = 0; i < items / 2; ++i)
        names.vData.append(QStringLiteral("Participant %1 P\u00E9rez G\u00F3mez").arg(i));
    d.labels.push_back(names);

    ProjectLabel images;
    images.type = ltVariableImage;
    images.width = 113;
    images.height = 113;
    for (int i = 0; i < items / 4; ++i)
        images.vData.append(QStringLiteral("/home/shop/photos/2024/badge_%1.jpg").arg(i));
    d.labels.push_back(images);

    ProjectLabel codes = images;
    codes.type = ltVariableQR;
    codes.vData.clear();
    for (int i = 0; i < items - items / 2 - items / 4; ++i)
        codes.vData.append(
            QStringLiteral("https://example.org/t/%1").arg(i, 8, 10, QLatin1Char('0')));
    d.labels.push_back(codes);
    return d;
}

template <typename F> double bestMs(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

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
