// The list editor with 50,000 items, as a print shop pastes serial texts or image paths: opening
// it, Select All and Delete, pasting 50,000 lines, scrolling through every row while every path
// names a missing file, and OK back to the label; and Read Directory on a folder of 20,000
// images.

#include "editor/TFDatoVariable.h"
#include "editor/TFZembrolat.h"
#include "editor/app.h"
#include "editor/listgrid.h"
#include "sheet/itemlist.h"
#include "sheet/mylabel.h"
#include "sheet/printersetupdialog.h"
#include "sheet/prompt.h"

#include "ui_TFDatoVariable.h"
#include "ui_TFZembrolat.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// The same count sizes the starting list, the pasted lines and every size the run checks
// afterwards.
constexpr int kItems = 50000;
constexpr int kFolderImages = 20000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Chooses the given folders and keeps whatever else is shown (the runs show nothing).
class Scripted : public Prompter {
public:
    // Texts are collected rather than shown, so that main can fail the run if any message or
    // question came up.
    void message(QWidget*, const QString& text, const QString&) override { shown += text; }
    int ask(QWidget*, const QString& text, const QString&, Icon, Buttons) override {
        shown += text;
        return idOk;
    }
    QString openFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    QString saveFileName(QWidget*, const FileDialogSettings&, const QString&) override {
        return {};
    }
    // Returns whatever readFolder put in folders, so Read Directory lists the temporary folder
    // without a dialog.
    QStringList chooseFolders(QWidget*, const QString&) override { return folders; }
    QStringList folders;
    QString shown;
};

// Example: stem "badge" and i = 42 give /srv/shop/jobs/2024/badge_000042.jpg; the run creates no
// file under that folder.
QStringList missingPaths(const QString& stem) {
    QStringList paths;
    paths.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
        paths
            << QStringLiteral("/srv/shop/jobs/2024/%1_%2.jpg").arg(stem).arg(i, 6, 10, QChar('0'));
    return paths;
}

// Shows what was changed: one round of the message loop, which paints.
void settle() {
    QCoreApplication::processEvents();
}

bool editLists(TFZembrolat& window) {
    auto* label = new MyLabel(1, nullptr, ltVariableImage, true);
    label->vData = missingPaths(QStringLiteral("badge"));
    window.label_vector.push_back(label);
    window.selectedLabel = label;
    fillImageQrListBox(window.ui->ListBox2, label);
    // The clipboard holds a different list, of photo names, so the paste replaces the badge list
    // instead of repeating it.
    QGuiApplication::clipboard()->setText(missingPaths(QStringLiteral("photo")).join('\n'));

    Clock::time_point okPressed;
    // Taken before SpeedButton5Click, so the open time covers building the editor up to its first
    // painted round.
    Clock::time_point opening = Clock::now();
    bool ok = true;
    setModalRunner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TFDatoVariable&>(dialog);
        editor.show();
        settle();
        std::printf("listeditor_open_50k: %.0f ms\n", msSince(opening));

        auto start = Clock::now();
        editor.selectAll();
        editor.deleteSelectedRows();
        settle();
        std::printf("listeditor_select_all_delete_50k: %.0f ms\n", msSince(start));
        // One row is expected to remain, not zero, after every item has been deleted.
        ok = ok && editor.gridModel()->rowCount() == 1;

        start = Clock::now();
        editor.pasteFromClipboard();
        settle();
        std::printf("listeditor_paste_50k_lines: %.0f ms\n", msSince(start));
        // Exactly kItems lines means the paste left nothing of the deleted list behind.
        ok = ok && editor.getListFromGrid().size() == kItems;

        // Page by page through every row; every path names a missing file.
        const int queriesBefore = editor.pathChecks()->interfaceThreadQueries();
        ItemGridView* grid = editor.ui->gridImageList;
        QScrollBar* bar = grid->verticalScrollBar();
        int pages = 0;
        start = Clock::now();
        // Steps by whole pages and stops only after a value at or past the maximum. For example,
        // maximum 95 and page step 40 give values 0, 40, 80 and 120; the scroll bar clamps 120 to
        // 95, so the last page is painted and pages is 4.
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(value);
            // repaint paints at once, so each page's cost falls inside the timing instead of being
            // left to the message loop.
            grid->viewport()->repaint();
            ++pages;
            if (value >= bar->maximum()) break;
        }
        const double scrolled = msSince(start);
        std::printf("listeditor_scroll_50k_missing_pages: %d pages\n", pages);
        std::printf("listeditor_scroll_50k_missing_per_page: %.2f ms\n", scrolled / pages);
        std::printf("listeditor_scroll_50k_missing_interface_thread_file_queries: %d calls\n",
                    editor.pathChecks()->interfaceThreadQueries() - queriesBefore);
        bar->setValue(0);
        settle();

        // The clock is read again in editLists only after SpeedButton5Click returns, so this time
        // covers OK through to the label taking the list back.
        okPressed = Clock::now();
        editor.BtnOKClick();
        return editor.result();
    });
    window.SpeedButton5Click();
    std::printf("listeditor_ok_to_label_50k: %.0f ms\n", msSince(okPressed));
    // Cleared so that no later dialog runs through this script.
    setModalRunner({});
    // Both the label's data and the main window's list box must hold the pasted kItems.
    return ok && label->vData.size() == kItems && window.ui->ListBox2->count() == kItems;
}

bool readFolder(TFZembrolat& window, Scripted& prompts) {
    // The folder and its files are removed when the function returns.
    QTemporaryDir folder;
    if (!folder.isValid()) return false;
    // Empty files with image names: the listing looks only at names and kinds.
    for (int i = 0; i < kFolderImages; ++i) {
        // The names run from scan_00000.jpg to scan_19999.jpg; opening a file for writing creates
        // it empty.
        QFile file(folder.filePath(QStringLiteral("scan_%1.jpg").arg(i, 5, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly)) return false;
    }
    prompts.folders = {folder.path()};
    auto* label = new MyLabel(1, nullptr, ltVariableImage, true);
    window.label_vector.push_back(label);
    window.selectedLabel = label;
    fillImageQrListBox(window.ui->ListBox2, label);
    bool ok = false;
    setModalRunner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TFDatoVariable&>(dialog);
        editor.show();
        settle();
        const auto start = Clock::now();
        editor.readDirectory();
        settle();
        std::printf("read_directory_20k_images: %.0f ms\n", msSince(start));
        ok = editor.getListFromGrid().size() == kFolderImages;
        // The count is already checked, so the dialog is dismissed without applying the list.
        return int(QDialog::Rejected);
    });
    window.SpeedButton5Click();
    setModalRunner({});
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    ZembrolatApplication app(argc, argv);
    Scripted prompts;
    setPrompter(&prompts);
    bool ok = false;
    {
        TFZembrolat window;
        window.show();
        settle();
        // readFolder runs only if editLists succeeded. The window is destroyed at the end of the
        // block, before the prompter is unset.
        ok = editLists(window) && readFolder(window, prompts) && prompts.shown.isEmpty();
    }
    setPrompter(nullptr);
    if (!ok) std::fprintf(stderr, "listeditor_bench: a run did not give its result\n");
    // A nonzero exit marks a run whose checks failed or that showed a message.
    return ok ? 0 : 1;
}
