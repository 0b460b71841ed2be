// Opening a project into the main window (reading, parsing, closing the old document and showing
// the new one) and saving it again, for projects whose labels hold 50,000 to 200,000 list items
// in all (a 200,000-sheet serial run is the case the program must handle).

#include "bench/benchutil.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "platform/screen.h"
#include "sheet/projectfile.h"
#include "sheet/prompt.h"

#include "ui_TFZembrolat.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void run(TFZembrolat& window, SilentPrompter& prompt, const QTemporaryDir& folder, int items,
         const char* tag) {
    const QString path = folder.filePath(QStringLiteral("run-%1.zbl").arg(items));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(serializeProject(makeProject(items), 905)) < 0) {
            std::printf("project_window_%s_setup_failed: 1 count\n", tag);
            return;
        }
    }

    const int shownBefore = prompt.shown;
    const double openMs = bestMs(5, [&] { window.openProject(path); });
    size_t loaded = 0;
    for (const MyLabel* label : window.label_vector)
        loaded += size_t(label ? 1 : 0);
    if (window.projectPath != path || loaded != 4)
        std::printf("project_window_open_%s_failed: 1 count\n", tag);

    // Saved as the user saves a modified document.
    const double saveMs = bestMs(5, [&] {
        window.ui->Guardar1->setEnabled(true);
        window.saveProject();
    });
    if (window.isModified() || prompt.shown != shownBefore)
        std::printf("project_window_save_%s_failed: 1 count\n", tag);

    std::printf("project_window_open_%s_items_ms: %.1f ms\n", tag, openMs);
    std::printf("project_window_save_%s_items_ms: %.1f ms\n", tag, saveMs);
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
    {
        TFZembrolat window;
        window.show();
        run(window, prompt, folder, 50000, "50k");
        run(window, prompt, folder, 100000, "100k");
        run(window, prompt, folder, 200000, "200k");
    }
    setPrompter(nullptr);
    return 0;
}
