// A document of 10,000 labels, the most a project may hold: opening it into the shown main
// window and closing it again, the two things the user waits for.

#include "bench/benchutil.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "platform/screen.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kLabels = 10000;

// A sheet of small tickets in a grid: numbers, names, pictures not chosen yet and QR codes.
ProjectData manyLabels() {
    ProjectData d;
    d.printerName = pdfPrinterName();
    d.dmOrientation = 1;
    d.dmPaperSize = 8;
    d.papermmx = 297;
    d.papermmy = 420;
    d.nPliegos = 100;
    for (int i = 0; i < kLabels; ++i) {
        ProjectLabel label;
        const int kind = i % 20;
        label.type = kind < 8    ? ltSequential
                     : kind < 14 ? ltVariableText
                     : kind < 17 ? ltVariableImage
                                 : ltVariableQR;
        // 100 columns of 2.9 mm and 100 rows of 4.1 mm, in tenths of a millimetre.
        label.x = ProjectPosition{double(i % 100) * 29.0, false};
        label.y = ProjectPosition{double(i / 100) * 41.0, false};
        label.fontSize = 6;
        label.desde = i * 100 + 1;
        label.hasta = i * 100 + 100;
        label.digitos = 6;
        if (label.type == ltVariableText) {
            label.vData = {QStringLiteral("Mesa %1").arg(i), QStringLiteral("Fila %1").arg(i)};
        } else if (label.type == ltVariableImage) {
            label.width = 10;
            label.height = 10;
        } else if (label.type == ltVariableQR) {
            label.width = 15;
            label.height = 15;
            label.imagenEnBlanco = false;
            label.vData = {QStringLiteral("T-%1").arg(i, 6, 10, QLatin1Char('0'))};
        }
        d.labels.push_back(label);
    }
    return d;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

int main(int argc, char** argv) {
    // As the program runs.
    keepHeap();
    useQuietMachine();
    ZembrolatApplication app(argc, argv);
    setScreenGeometryOverride([] { return ScreenGeometry{1920, 508}; });
    SilentPrompter prompt;
    setPrompter(&prompt);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("grid.zbl"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(serializeProject(manyLabels(), 905)) < 0)
            return 1;
    }
    double openMs = 1e300, closeMs = 1e300;
    bool ok = true;
    {
        TFZembrolat window;
        window.show();
        // The first run paints a window that was never painted; the others are a document
        // opened after another one, as a user does all day.
        for (int run = 0; run < 4; ++run) {
            auto start = std::chrono::steady_clock::now();
            window.openProject(path);
            // The first paint of the sheet is part of what the user waits for.
            QCoreApplication::processEvents();
            if (run > 0) openMs = std::min(openMs, msSince(start));
            ok = ok && window.projectPath == path && window.label_vector.size() == size_t(kLabels);

            start = std::chrono::steady_clock::now();
            window.closeProject();
            QCoreApplication::processEvents();
            if (run > 0) closeMs = std::min(closeMs, msSince(start));
            ok = ok && window.label_vector.empty();
        }
    }
    setPrompter(nullptr);
    if (!ok || prompt.shown != 0) {
        std::fprintf(stderr, "manylabels_bench: the document did not open and close\n");
        return 1;
    }
    std::printf("open_10k_labels: %.0f ms\n", openMs);
    std::printf("close_10k_labels: %.0f ms\n", closeMs);
    std::printf("open_close_10k_labels: %.0f ms\n", openMs + closeMs);
    return 0;
}
