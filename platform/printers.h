#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class QPainter;
class ReplacementFile;
class QPdfWriter;
class QPrinter;

// The printers of the system (CUPS queues, through Qt PrintSupport and libcups) plus one printer
// of our own that writes PDF files, so that a machine without queues can still print.

// Orientation values, as the project file stores them.
constexpr int kPortrait = 1;
constexpr int kLandscape = 2;

// The paper id for a size the Windows paper list has no number for (a user-defined size).
constexpr int kCustomPaperId = 256;

// One printer of the list.
struct PrinterEntry {
    QString name;        // the CUPS queue name, or pdfPrinterName()
    QString description; // what CUPS shows for the queue; the PDF printer's name for it
    bool isPdf = false;
};

// A paper a printer offers.
struct PaperEntry {
    QString name; // as the printer calls it ("A4", "Letter (Borderless)")
    int id = 0;   // windowsPaperId(size)
    QPageSize size;
};

// The current page in printer pixels, as a printer device context reports it. The printable
// area's corner is where the job's painter has its origin.
struct PageMetrics {
    int dpiX = 0;
    int dpiY = 0;
    QSize physicalSize;    // the whole sheet of paper
    QPoint physicalOffset; // the unprintable left and top margins
    QRect printableRect;   // the area the printer can reach, from the paper's corner
};

// The PDF printer's name in the list.
QString pdfPrinterName();
// The PDF printer is listed unless ZBL_NO_PDF_PRINTER is set to anything other than "" or "0".
bool pdfPrinterShown();

// The system's queues in CUPS order, then the PDF printer. Asks CUPS every time.
QList<PrinterEntry> installedPrinters();
// The system's default queue; the PDF printer when the system has no queue at all; "" when
// there is no default.
QString defaultPrinterName();
// Index of the printer called name in printers: queue names first, then descriptions, case
// ignored. -1 when none matches (always for "").
int findPrinter(const QList<PrinterEntry>& printers, const QString& name);

// The Windows paper id of a size (A4 9, Letter 1, ...), kCustomPaperId when it has none.
int windowsPaperId(const QPageSize& size);
// The id of the first paper called name, case ignored; kCustomPaperId when no paper has that
// name; 0 when the list is empty.
int paperIdForName(const QList<PaperEntry>& papers, const QString& name);

// How a queue names a paper size of its own in a job. A CUPS queue is driven through its PPD,
// whose custom size CUPS documents as Custom.WxHmm; a queue whose papers carry IPP media names
// (iso_a4_210x297mm) speaks IPP and takes the PWG custom name (custom_WxHmm_WxHmm).
enum class MediaSyntax { Ppd, Ipp };
// The syntax of a queue whose papers go by these names (their keys).
MediaSyntax mediaSyntaxOf(const QStringList& paperNames);
// The name a job gives a paper the queue does not list, upright width x height in millimetres
// (kept to a hundredth of a millimetre).
QString customMediaName(QSizeF uprightMm, MediaSyntax syntax);

// Job options as CUPS takes them: name and value.
using JobOptions = QList<std::pair<QByteArray, QByteArray>>;
// The options a job of pages pages is sent with: the destination's own (the queue's defaults and
// the user's lpoptions: a tray, a media type, duplex), less what describes the printer rather
// than a job and less what would print the pages elsewhere than where they were drawn or leave
// some out (n-up, scaling, mirroring, a page selection), with the paper, orientation and copies
// of the job set over them and plain values for those a queue's default could impose.
JobOptions jobOptions(const JobOptions& destination, const QByteArray& media, int orientation,
                      int copies, bool collate, int pages);

// Portrait hardware margins seen from a page in the given orientation. Landscape pages are
// turned a quarter counter-clockwise onto the paper (PPD "Plus90", the CUPS default), so the
// page's left edge lies on the paper's bottom edge and its top edge on the paper's left edge.
QMarginsF orientedMargins(const QMarginsF& portrait, int orientation);

// Page geometry at a resolution from a page size, an orientation and portrait hardware margins
// in points. The page is the paper as a PDF page holds it (Qt writes whole points), or with
// exactPaper the paper's own size, which a queue prints on.
PageMetrics pageMetrics(const QPageSize& size, int orientation, const QMarginsF& portraitMarginsPt,
                        int dpi, bool exactPaper = false);

enum class JobStart { Started, Cancelled, Failed };

// What a printer's last failure was about, for the interface to put in its own words: what
// failed, where (the file, the folder or the queue) and why (the system's error number, or what
// CUPS answered).
struct PrinterFailure {
    enum class Kind {
        None,
        JobRunning, // a job was asked for while one runs
        NoPrinter,  // no printer is selected
        NoJob,      // no job runs
        // The PDF printer (file is the file named).
        // the file cannot be opened, or what was drawn did not all get there (or went whole into
        // it when its name came to lead elsewhere: copy holds it then)
        FileNotWritten,
        NoNewFile,       // no new file can be made in folder, where the file's new one goes
        NoPermissions,   // the new file could not be given the old file's owner, group or access
        FileNotReplaced, // the new file could not take the old file's place
        // writing into the old file itself failed half way: copy holds the whole new contents
        FilePartlyWritten,
        // the new contents' copy could not be written in folder, the temporary folder
        CopyNotWritten,
        // A queue (printer is the queue's name; folder the temporary folder).
        NoTemporaryFile,         // the job's file cannot be made in the temporary folder
        TemporaryFileNotWritten, // what was drawn did not all get into the job's file
        PrinterNotReached,       // CUPS could not tell about the queue (cupsReason)
        PrinterRefusesJobs,      // the queue is not accepting jobs
        JobNotTaken,             // the queue did not take the job (cupsReason)
    };
    // What CUPS answered, as far as the interface has words for it.
    enum class CupsReason {
        None,
        SchedulerNotReached,
        NoSuchPrinter,
        NotAllowed,
        NotAcceptingJobs,
        Other, // cupsText says what
    };

    Kind kind = Kind::None;
    QString file;
    QString folder;
    QString printer;
    QString copy;
    // errno of the failure; 0 when it has none.
    int errorNumber = 0;
    CupsReason cupsReason = CupsReason::None;
    // CUPS's own words for its answer, in CUPS's locale.
    QString cupsText;
};

// The reason for CUPS's answer ipp_status_t status.
PrinterFailure::CupsReason cupsReasonOf(int status);

// The printer the program prints on: one selected printer with its paper, orientation and
// copies, and the print job. A new selection starts from the printer's own defaults (its
// default paper, portrait, one copy); selecting the current printer again keeps the settings.
// Interface thread only.
class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Selects the printer findPrinter finds for name. Returns false, keeping the printer
    // selected before, when no listed printer matches or it cannot be opened.
    bool select(const QString& name);
    // Forgets the selected printer (nothing selected, as before the first select).
    void deselect();
    bool isSelected() const;
    // The selected printer's listed name ("" when none).
    QString name() const;
    bool isPdf() const;

    // The papers the printer offers (empty when none is selected).
    const QList<PaperEntry>& papers() const { return paperList; }
    bool supportsCustomPaper() const;
    QPageSize pageSize() const { return size; }
    QString paperName() const { return size.name(); }
    // The paper as the job names it to the queue: the queue's own name for a paper it lists,
    // otherwise its custom form of the size (see MediaSyntax).
    QString jobMedia() const;
    int orientation() const { return pageOrientation; }

    // Sets a paper by its Windows id (1 to 118): the printer's own paper with that id when it
    // has one, otherwise the standard size as a custom one. False, changing nothing, for an id
    // with no standard size, a size the printer can take neither way, or when no printer is
    // selected.
    bool setPaperById(int id, int orientation);
    // Sets a paper from the printer's list, or any valid size on a printer that takes custom
    // sizes (the PDF printer always does).
    bool setPaper(const QPageSize& paper, int orientation);
    // Sets the paper whose page, lying in the given orientation, is widthMm x heightMm: the
    // printer's paper of that size when it lists one, otherwise a custom size of exactly that
    // size (named as such, even when a standard size has it). False, changing nothing, unless
    // both lengths are finite and between 1 and 10000 mm and the printer can take the size.
    bool setCustomPaperMm(double widthMm, double heightMm, int orientation);
    bool setOrientation(int orientation);

    // Page geometry; all zero when no printer is selected.
    PageMetrics metrics() const;
    int resolution() const { return dpi; }
    // The printer's portrait hardware margins for the current paper, in points.
    QMarginsF hardwareMarginsPt() const { return marginsPt; }

    // A queue makes copies itself (and collates them); the PDF printer writes one.
    bool supportsMultipleCopies() const;
    bool supportsCollation() const { return supportsMultipleCopies(); }
    int copies() const { return copyCount; }
    void setCopies(int copies);
    bool collate() const { return collateCopies; }
    void setCollate(bool collate) { collateCopies = collate; }

    // The PDF printer asks for the file name when a job starts. A preset path is used instead
    // of asking (tests); "" asks again.
    void setPdfOutputPath(const QString& path) { presetPdfPath = path; }
    // Asks for a file name given a suggested path; "" cancels the job. The default shows a save
    // dialog.
    using FileNamePrompt = std::function<QString(const QString& suggestedPath)>;
    void setFileNamePrompt(FileNamePrompt prompt);

    // Starts a job on the selected printer: Cancelled when the PDF file name was not given,
    // Failed (see lastFailure) when the printer cannot take a job. A PDF file named where there
    // is a device, a pipe or a folder fails here, before anything opens it.
    JobStart beginJob(const QString& title);
    bool isPrinting() const;
    // The job's painter, its origin on the printable area's corner, in printer pixels; nullptr
    // when no job runs. The origin stays for every page while the caller keeps its own
    // transformations between save() and restore().
    QPainter* painter() const { return jobPainter.get(); }
    // False (see lastFailure) when the page just finished could not be written; the job cannot
    // be finished then.
    bool newPage();
    // Ends the job: a queue receives it now, a PDF file is complete. A PDF file is written beside
    // the file named (through its links) and takes that file's place, keeping its permissions,
    // only once all of it is on the disk; until then a file that was there stays as it was. False
    // (see lastFailure) when the job could not be finished or sent. What the engine throws while
    // finishing (memory running out) comes through, the job dropped.
    bool endJob();
    // Ends the job without printing it: nothing reaches the queue or the PDF file. Never throws.
    void abortJob();
    // What the last failure was about.
    const PrinterFailure& lastFailure() const { return failure; }
    // The system's error number of the last failure (errno), 0 when it had none.
    int lastErrorNumber() const { return failure.errorNumber; }
    // The CUPS job id of the last job sent, 0 when none.
    int lastJobId() const { return jobId; }
    // The file the last PDF job wrote.
    QString lastPdfPath() const { return pdfPath; }

    // Tests: called where the job's PDF engine puts a page out (a new page, the end of the job,
    // a job dropped), before the engine does. It may throw, as the engine does when memory runs
    // out.
    void setPageOutputHook(std::function<void()> hook) { pageOutputHook = std::move(hook); }
    // Tests: a queue's job file gets a name in the temporary folder, as on a file system that
    // makes no unnamed files.
    void setNamedJobFiles(bool named) { namedJobFiles = named; }
    // Tests: the room the job's file gathers the engine's writes in (bytes); 0 without a job.
    qsizetype outputRoom() const;

private:
    void applyPaper(const QPageSize& paper, int orientation, bool listed);
    // The job asks the queue for the paper by its exact size (not one the queue lists).
    bool exactPaper() const;
    bool sendToQueue();
    // Records a failure of the job's file: the PDF file's, or the queue's temporary one.
    void jobFileFailed(int errorNumber);
    // Lets go of the job and of the file it wrote, if one of ours; never throws.
    void dropJob();

    QString printerName;
    bool pdf = false;
    // Whether the queue takes paper sizes it does not list (read when it is selected).
    bool customPaper = false;
    std::unique_ptr<QPrinter> device; // the queue's device, asked for hardware margins
    QList<PaperEntry> paperList;
    QPageSize size;
    // size is one of paperList (the queue knows it by its key).
    bool listedPaper = false;
    int pageOrientation = kPortrait;
    QMarginsF marginsPt;
    int dpi = 0;
    int copyCount = 1;
    bool collateCopies = true;

    QString presetPdfPath;
    FileNamePrompt prompt;

    class Output;
    std::unique_ptr<Output> jobOutput;
    std::unique_ptr<QPdfWriter> jobDevice;
    std::unique_ptr<QPainter> jobPainter;
    // The new file beside the user's that takes its place once it is complete.
    std::unique_ptr<ReplacementFile> jobReplacement;
    // A queue's job file, as CUPS is to read it.
    QByteArray jobFile;
    // The descriptor of a queue's job file that has no name, which the file lives as long as;
    // -1 for a file with a name.
    int jobFileHandle = -1;
    bool namedJobFiles = false;
    // Where the job is written, as a failure names it: the user's file, or for a queue the
    // temporary folder (its file there is the program's own business).
    QString jobName;
    QString jobTitle;
    // The destination's options when the job started, and the pages drawn so far.
    JobOptions destinationOptions;
    int jobPages = 0;
    PrinterFailure failure;
    int jobId = 0;
    QString pdfPath;
    std::function<void()> pageOutputHook;
};
