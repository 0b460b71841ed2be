#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The first page of a PDF or XPS document, drawn as a PNG file at 300 dpi by MuPDF's command-line
// tool (`mutool draw`, found on PATH). The PNG lives in a private folder (mode 0700) made for this
// one conversion; the folder and the file go away with this object.
class ConvertedPage {
public:
    enum class Outcome {
        Finished,   // the tool ran to its end; whether it wrote the PNG is found out by reading it
        NotStarted, // no tool on PATH, no temporary folder, or the tool did not start
        TimedOut,   // the tool was killed at the time limit
    };

    ConvertedPage();
    ConvertedPage(ConvertedPage&&) noexcept;
    ConvertedPage& operator=(ConvertedPage&&) noexcept;
    ~ConvertedPage();

    Outcome outcome = Outcome::NotStarted;
    // Where the tool was told to write the PNG; empty unless the tool ran to its end.
    QString pngPath;
    // Why the tool did not start (NotStarted): an errno, 0 when the system named none.
    int startError = 0;
    // The tool ran to its end but said that it failed (an exit code other than 0, or a crash);
    // it may still have left a file, empty or incomplete.
    bool toolFailed = false;
    // The last line that was not blank of what the tool wrote on its error output (its reason
    // for a page it did not write); empty when it wrote none.
    QString errorLine;
    // The private folder, while it exists.
    QString folderPath() const;

private:
    friend ConvertedPage convertPdfToPng(const QString&, const std::function<void()>&,
                                         std::chrono::milliseconds);
    class Folder;
    std::unique_ptr<Folder> folder;
};

inline constexpr std::chrono::milliseconds rasterizerTimeLimit{120000};
// The wait is cut into slices of this length; whileWaiting runs after every slice that did not
// see the tool end (to show progress and keep the window alive).
inline constexpr std::chrono::milliseconds rasterizerSlice{100};

// Runs `mutool draw -q -o page.png -r 300 -B 1000 DOCUMENT 1` with an argument list, never through
// a shell, in the conversion's own folder, and waits for it as described above. The tool is
// killed when it runs past timeLimit.
ConvertedPage convertPdfToPng(const QString& document, const std::function<void()>& whileWaiting,
                              std::chrono::milliseconds timeLimit = rasterizerTimeLimit);
