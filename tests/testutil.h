#pragma once

#include "sheet/labelhost.h"
#include "sheet/projectfile.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <locale.h>
#include <sys/types.h>

class QLineEdit;
class QProcess;
#include <gtest/gtest.h>
#include <optional>

// A sheet panel and the few things labels ask of the window that holds them.
class FakeLabelHost : public LabelHost {
public:
    // pixelsPerMm as a screen of widthPx pixels over widthMm millimetres.
    FakeLabelHost(int widthPx = 1920, int widthMm = 508);
    ~FakeLabelHost() override;

    QWidget* sheetPanel() override { return panel.get(); }
    int mmToPxX(double mm) const override;
    int mmToPxY(double mm) const override { return mmToPxX(mm); }
    void placeResizeHandles(int, int, int, int) override {
        ++handlesPlaced;
        handlesVisible = true;
    }
    void hideResizeHandles() override {
        ++handlesHidden;
        handlesVisible = false;
    }
    void labelClick(MyLabel*) override { ++clicks; }
    void labelMouseDown(MyLabel*, QMouseEvent*) override { ++mouseDowns; }
    void labelMouseUp(MyLabel*, QMouseEvent*) override { ++mouseUps; }
    void labelMouseMove(MyLabel*, QMouseEvent*) override {}
    void labelContextPopup(MyLabel*, QContextMenuEvent*) override { ++popups; }
    void labelDoubleClick(MyLabel*) override { ++doubleClicks; }

    std::unique_ptr<QWidget> panel;
    int widthPx;
    int widthMm;
    int handlesPlaced = 0;
    int handlesHidden = 0;
    bool handlesVisible = false;
    int clicks = 0, mouseDowns = 0, mouseUps = 0, popups = 0, doubleClicks = 0;
};

// Acts as a user other than root on this thread's file accesses while it lives, so that
// permission bits count (they do not stop root); a user who is not root is left as it is. The
// user is 65534 unless given, with the group and the further groups given (the further groups
// are the whole process's).
class AsAnotherUser {
public:
    AsAnotherUser();
    AsAnotherUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {});
    ~AsAnotherUser();
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;

private:
    const bool root;
    bool groupSet = false;
    std::vector<gid_t> savedGroups;
};

// Files may grow only up to limit bytes while this lives, as under "ulimit -f": a write past it
// fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long savedCurrent = 0;
    unsigned long savedMaximum = 0;
    void (*savedHandler)(int) = nullptr;
};

// Tells whether a file was opened for writing (and closed), or written, while this watched it.
class WriteWatch {
public:
    explicit WriteWatch(const QString& path);
    ~WriteWatch();
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // False also when the file could not be watched; check watching().
    bool written() const;
    bool watching() const { return watch >= 0; }

private:
    int fd = -1;
    int watch = -1;
};

// Opens a pipe for reading once timeoutMs have passed, unless let go before: whatever waits for
// a reader of the pipe then stops waiting, so that a test that would wait for ever fails instead.
class PipeReaderLater {
public:
    PipeReaderLater(const QString& pipe, int timeoutMs);
    ~PipeReaderLater();
    PipeReaderLater(const PipeReaderLater&) = delete;
    PipeReaderLater& operator=(const PipeReaderLater&) = delete;

    // Lets go: true when the reader had to come, as something waited for it.
    bool letGo();

private:
    std::mutex mutex;
    std::condition_variable done;
    bool goneBefore = false;
    int reader = -1;
    std::thread waiter;
};

// Whether the folder's file system makes files without a name.
bool unnamedFilesIn(const QString& folder);
// The size of the largest file that process pid has open in folder; -1 when it has none there.
qint64 openFileSizeIn(qint64 pid, const QString& folder);
// A thousand numbered A4 sheets over the picture background, which should be one that no
// compression makes smaller (noisePicture): megabytes go out with the first page, so a run of it
// can be killed in the middle of writing.
ProjectData bulkySheets(const QString& background);
// Kills run with SIGKILL once a file it holds open in folder has 600 KB in it. Fails when the run
// ends before, or has not written that much within limitMs.
::testing::AssertionResult killWhileWriting(QProcess& run, const QString& folder, int limitMs);

// The names in a folder, hidden ones too, in order.
QStringList folderEntries(const QString& folder);
// The bytes of a file; "<unreadable>" when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes the file filler until its disk has no room left; false when it cannot be made.
bool fillDisk(const QString& filler);

// Path of a file in tests/data.
QString testDataPath(const QString& name);

// A picture of pixels that look random (the same for the same seed), which no lossless
// compression makes smaller.
QImage noisePicture(QSize size, uint32_t seed);

// The box around the pixels of image that are not white; empty when all are.
QRect nonWhiteBox(const QImage& image);

// A right-click on a text box and a choice of its standard pop-up menu by the command's English
// name ("Paste", "Copy", ...); a test failure when the menu holds no such enabled command.
void chooseFromContextMenu(QLineEdit* box, const QString& command);

// The text a widget's tooltip shows, as its rich-text rendering reads.
QString shownToolTip(const QWidget& widget);

// What a tool printed, and whether it ran and exited with 0.
struct ToolResult {
    bool ok = false;
    QByteArray out;
    QByteArray err;
    QString text() const { return QString::fromUtf8(out); }
};

// Runs program with an argument list (never through a shell) in the C.UTF-8 locale, our own
// programs on the offscreen platform. A tool still running after timeoutMs is killed.
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 120000);

// The standard output of a tool that must be installed and succeed (a test failure otherwise).
QByteArray toolOutput(const QString& name, const QStringList& args);

// The bytes zbarimg reads from the QR symbol in picture, exactly as the symbol holds them.
QByteArray zbarDecode(const QImage& picture);

// The number of pages pdfinfo counts in a PDF file; -1 when it cannot tell.
int pdfPageCount(const QString& pdf);

// Page page (from 1) of a PDF file rendered in colour by MuPDF at dpi into a PNG in folder; a
// null image when it cannot be rendered.
QImage renderPdfPage(const QString& pdf, int page, int dpi, const QString& folder);

// Sets (or removes, with nullopt) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* var;
    bool had;
    QByteArray old;
};

// This thread speaks as the system does in a locale (strerror's words among its messages) while
// this lives. The test run builds its own es_ES.UTF-8 and de_DE.UTF-8 (LOCPATH). Nothing changes
// when there is no such locale: see active().
class ThreadLocale {
public:
    explicit ThreadLocale(const char* name);
    ~ThreadLocale();
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;
    bool active() const { return locale != locale_t(nullptr); }

private:
    locale_t locale;
    locale_t saved = locale_t(nullptr);
};

// Qt's own texts in the interface language, from Qt's catalogue installed as the program
// installs it (useQtTranslation), while this lives; English ones again afterwards. Qt words some
// reasons of failed calls itself (EACCES, ENOENT, EMFILE, ENOSPC), and then in that language.
class QtsOwnTexts {
public:
    explicit QtsOwnTexts(bool spanish);
    ~QtsOwnTexts();
    QtsOwnTexts(const QtsOwnTexts&) = delete;
    QtsOwnTexts& operator=(const QtsOwnTexts&) = delete;
    // Whether Qt words its reasons in the language asked for: false for Spanish when Qt's
    // catalogue is not on the machine (scripts/install-deps installs it).
    bool active() const { return isActive; }

private:
    bool isActive;
};

// A system without print queues: CUPS unreachable, no PRINTER or LPDEST, so the PDF printer of
// our own is the only printer and the default (unless ZBL_NO_PDF_PRINTER hides it).
class NoCupsEnvironment {
public:
    NoCupsEnvironment();
    ~NoCupsEnvironment();

private:
    ScopedEnv server{"CUPS_SERVER", QByteArray("/nonexistent/zbl-no-cups.sock")};
    ScopedEnv shown{"ZBL_NO_PDF_PRINTER", std::nullopt};
    ScopedEnv printerVar{"PRINTER", std::nullopt};
    ScopedEnv lpdest{"LPDEST", std::nullopt};
};

// libcups remembers the server it found first; after CUPS_SERVER changes it must look again.
void reconnectCups();
