#include "platform/printers.h"

#include "platform/numconv.h"
#include "platform/replacefile.h"
#include "platform/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cups/cups.h>
#include <cups/pwg.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPreferredDpi = 600;
constexpr double kMinPaperMm = 1.0;
constexpr double kMaxPaperMm = 10000.0;

// The sizes the PDF printer offers; any other size can still be set as a custom one.
const QPageSize::PageSizeId kPdfPapers[] = {
    QPageSize::A4,      QPageSize::A3,         QPageSize::A5,         QPageSize::A6,
    QPageSize::JisB5,   QPageSize::Letter,     QPageSize::Legal,      QPageSize::Executive,
    QPageSize::Tabloid, QPageSize::EnvelopeC5, QPageSize::EnvelopeDL, QPageSize::Envelope10,
};

QList<PaperEntry> papersOf(const QList<QPageSize>& sizes) {
    QList<PaperEntry> papers;
    for (const QPageSize& size : sizes) {
        if (size.isValid()) papers.append({size.name(), windowsPaperId(size), size});
    }
    return papers;
}

QList<PaperEntry> pdfPapers() {
    QList<QPageSize> sizes;
    for (QPageSize::PageSizeId id : kPdfPapers)
        sizes.append(QPageSize(id));
    return papersOf(sizes);
}

// Queues report the resolutions their PPD lists; the job is PDF in any case, so the resolution
// only sets the size of a printer pixel. 600 dpi keeps page-sized bitmaps affordable.
int chooseResolution(const QList<int>& supported) {
    int best = 0;
    for (int dpi : supported) {
        if (dpi > 0 &&
            (best == 0 || std::abs(dpi - kPreferredDpi) < std::abs(best - kPreferredDpi)))
            best = dpi;
    }
    return best > 0 ? best : kPreferredDpi;
}

QPageLayout::Orientation qtOrientation(int orientation) {
    return orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

bool validOrientation(int orientation) {
    return orientation == kPortrait || orientation == kLandscape;
}

QString suggestedPdfPath(const QString& title) {
    QString base = title.trimmed();
    for (QChar& c : base) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20) c = u'_';
    }
    if (base.isEmpty()) base = QStringLiteral("Zembrolat");
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    return QDir(folder).filePath(base + QStringLiteral(".pdf"));
}

QString askPdfFileName(const QString& suggestedPath) {
    // Without widgets there is nobody to ask: the job is cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedPath,
                                        QStringLiteral("PDF (*.pdf)"));
}

// CUPS's answer to a request about printer that failed. A request that never reached the
// scheduler comes back as one about a queue that does not exist, or as an internal error in the
// system's words (English, whatever the interface), and so does one about a queue that has gone:
// a connection of our own, and a question about the queue on it, tell which it was.
void takeCupsFailure(PrinterFailure& failure, const QString& printer) {
    using Reason = PrinterFailure::CupsReason;
    failure.cupsReason = cupsReasonOf(cupsLastError());
    failure.cupsText = QString::fromUtf8(cupsLastErrorString());
    if (failure.cupsReason != Reason::NoSuchPrinter && failure.cupsReason != Reason::Other) return;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (!http) {
        failure.cupsReason = Reason::SchedulerNotReached;
        return;
    }
    if (failure.cupsReason == Reason::Other) {
        if (cups_dest_t* dest = cupsGetNamedDest(http, printer.toUtf8().constData(), nullptr))
            cupsFreeDests(1, dest);
        else if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            failure.cupsReason = Reason::NoSuchPrinter;
    }
    httpClose(http);
}

// A queue's job file, made in the temporary folder.
struct JobFile {
    int fd = -1;     // -1 when it could not be made
    int error = 0;   // then the errno
    QByteArray path; // the name CUPS reads it by
    bool unnamed = false;
};

// Makes a queue's job file in folder (0600). Where the system allows, it has no name, so that a
// run that is killed leaves nothing behind, and CUPS reads it through /proc; otherwise (or when
// named is asked for) it has a name of its own there.
JobFile makeJobFile(const QString& folder, bool named) {
    JobFile file;
    if (!named) {
        file.fd = openUnnamedFile(AT_FDCWD, QFile::encodeName(folder).constData(), 0600);
        if (file.fd >= 0) {
            file.path = "/proc/self/fd/" + QByteArray::number(file.fd);
            file.unnamed = true;
            return file;
        }
        if (errno != 0) {
            file.error = errno;
            return file;
        }
    }
    // A file system without unnamed files.
    file.path =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral("zembrolat-job-XXXXXX.pdf")));
    file.fd = ::mkostemps(file.path.data(), 4, O_CLOEXEC);
    if (file.fd < 0) file.error = errno;
    return file;
}

// The name a size typed by the user goes by, as Qt names a custom size.
QString typedPaperName(QSizeF mm) {
    return QStringLiteral("Custom (%1mm x %2mm)").arg(mm.width()).arg(mm.height());
}

} // namespace

// The file a job writes into. The engine's many small writes are gathered and go to the system
// in large ones, each checked, so that one the system refuses (a full disk, a file size limit)
// is a failure with its reason; Qt's own files can take a short write for a whole one. A write
// as large as the room (a page-sized picture) goes to the file as it is, after what is gathered:
// the room keeps its size for the whole run. After a failure every write fails: a PDF file with
// a hole in it is no PDF file.
class Printer::Output : public QIODevice {
public:
    // owned: the file is closed with the device (a file the job makes anew is its own).
    Output(int fd, bool owned) : fd(fd), owned(owned) {
        pending.reserve(kGather);
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~Output() override {
        if (owned && fd >= 0) ::close(fd);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool isSequential() const override { return true; }
    // errno of the first write (or close) that failed; 0 while none has.
    int failure() const { return errorNumber; }
    // The room the writes are gathered in.
    qsizetype room() const { return pending.capacity(); }
    // Writes what is gathered. False (see failure) when the system refused it, or an earlier
    // write.
    bool writePending() {
        if (errorNumber != 0 || fd < 0) return false;
        errorNumber = writeWhole(fd, pending.constData(), pending.size());
        if (errorNumber != 0) return false;
        // Emptied, its room kept for the next.
        pending.resize(0);
        return true;
    }

    // Writes what is gathered and closes the device, and the file when it is its own. False
    // (see failure) when anything written did not get there.
    bool finish() {
        writePending();
        if (owned && fd >= 0 && ::close(fd) != 0 && errorNumber == 0) errorNumber = errno;
        fd = -1;
        QIODevice::close();
        return errorNumber == 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (errorNumber != 0 || fd < 0) return -1;
        if (pending.size() + size > kGather && !writePending()) return -1;
        if (size >= kGather) {
            errorNumber = writeWhole(fd, data, size);
            return errorNumber == 0 ? size : -1;
        }
        pending.append(data, size);
        return size;
    }

private:
    static constexpr qsizetype kGather = 256 * 1024;

    int fd;
    bool owned;
    int errorNumber = 0;
    QByteArray pending;
};

PrinterFailure::CupsReason cupsReasonOf(int status) {
    using Reason = PrinterFailure::CupsReason;
    switch (status) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
        return Reason::None;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return Reason::SchedulerNotReached;
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return Reason::NoSuchPrinter;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return Reason::NotAllowed;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return Reason::NotAcceptingJobs;
    default:
        return Reason::Other;
    }
}

QString pdfPrinterName() {
    return QStringLiteral("Zembrolat PDF");
}

bool pdfPrinterShown() {
    const QByteArray hide = qgetenv("ZBL_NO_PDF_PRINTER");
    return hide.isEmpty() || hide == "0";
}

QList<PrinterEntry> installedPrinters() {
    QList<PrinterEntry> printers;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        printers.append({info.printerName(), info.description(), false});
    if (pdfPrinterShown()) printers.append({pdfPrinterName(), pdfPrinterName(), true});
    return printers;
}

QString defaultPrinterName() {
    const QList<PrinterEntry> printers = installedPrinters();
    const QString system = QPrinterInfo::defaultPrinterName();
    if (!system.isEmpty()) {
        const int index = findPrinter(printers, system);
        if (index >= 0 && !printers[index].isPdf) return printers[index].name;
    }
    const bool anyQueue = std::any_of(printers.begin(), printers.end(),
                                      [](const PrinterEntry& p) { return !p.isPdf; });
    if (!anyQueue && pdfPrinterShown()) return pdfPrinterName();
    return {};
}

int findPrinter(const QList<PrinterEntry>& printers, const QString& name) {
    if (name.isEmpty()) return -1;
    for (qsizetype i = 0; i < printers.size(); ++i) {
        if (printers[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    for (qsizetype i = 0; i < printers.size(); ++i) {
        if (printers[i].description.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

int windowsPaperId(const QPageSize& size) {
    const int id = size.isValid() ? size.windowsId() : 0;
    return id > 0 ? id : kCustomPaperId;
}

int paperIdForName(const QList<PaperEntry>& papers, const QString& name) {
    if (papers.isEmpty()) return 0;
    for (const PaperEntry& paper : papers) {
        if (paper.name.compare(name, Qt::CaseInsensitive) == 0) return paper.id;
    }
    return kCustomPaperId;
}

MediaSyntax mediaSyntaxOf(const QStringList& paperNames) {
    for (const QString& name : paperNames) {
        const QByteArray key = name.toUtf8();
        // PPD names ("A4", "EnvC5", "w288h432") never hold the class_name_size form.
        if (key.contains('_') && pwgMediaForPWG(key.constData())) return MediaSyntax::Ipp;
    }
    return MediaSyntax::Ppd;
}

QString customMediaName(QSizeF uprightMm, MediaSyntax syntax) {
    const int width = roundHalfAway(uprightMm.width() * 100.0);
    const int length = roundHalfAway(uprightMm.height() * 100.0);
    if (syntax == MediaSyntax::Ipp) {
        char keyword[128];
        if (pwgFormatSizeName(keyword, sizeof keyword, "custom", nullptr, width, length, nullptr))
            return QString::fromUtf8(keyword);
    }
    return QStringLiteral("Custom.%1x%2mm").arg(formatG(width / 100.0), formatG(length / 100.0));
}

JobOptions jobOptions(const JobOptions& destination, const QByteArray& media, int orientation,
                      int copies, bool collate, int pages) {
    // What the job itself says about paper, orientation and copies replaces whatever the
    // destination says about them; the printer's own attributes are no options of a job.
    static const char* const replaced[] = {"media",      "media-col", "pagesize",
                                           "pageregion", "landscape", "orientation-requested",
                                           "copies",     "collate",   "multiple-document-handling",
                                           "device-uri"};
    // Every sheet is printed whole, at its size, where the program put it: nothing that puts
    // several pages on a sheet, scales, moves or mirrors them, or leaves some out is carried over.
    static const char* const reshaping[] = {
        "number-up",   "number-up-layout", "page-border",   "page-ranges", "page-set",
        "fit-to-page", "fitplot",          "print-scaling", "scaling",     "natural-scaling",
        "ppi",         "position",         "mirror",        "booklet",     "imposition-template",
        "crop-to-fit"};
    const auto among = [](const QByteArray& name, const auto& list) {
        return std::any_of(std::begin(list), std::end(list),
                           [&](const char* r) { return name == r; });
    };
    JobOptions options;
    for (const auto& [name, value] : destination) {
        const QByteArray lower = name.toLower();
        if (lower.startsWith("printer-") || lower.startsWith("marker-") || among(lower, replaced) ||
            among(lower, reshaping))
            continue;
        options.emplace_back(name, value);
    }
    options.emplace_back("media", media);
    // The page is laid out as it lies: a landscape one is turned onto the paper by the filters,
    // as Qt's own CUPS engine asks for it.
    if (orientation == kLandscape)
        options.emplace_back("landscape", "true");
    else
        options.emplace_back("orientation-requested", "3");
    options.emplace_back("copies", QByteArray::number(std::max(1, copies)));
    if (copies > 1) options.emplace_back("Collate", collate ? "True" : "False");
    // The scheduler adds the queue's defaults (lpadmin -o number-up-default=2) for any option a
    // job leaves out: these say plainly that nothing of the kind is wanted.
    options.emplace_back("number-up", "1");
    options.emplace_back("print-scaling", "none");
    options.emplace_back("fit-to-page", "false");
    options.emplace_back("fitplot", "false");
    options.emplace_back("mirror", "false");
    options.emplace_back("page-set", "all");
    options.emplace_back("page-ranges", "1-" + QByteArray::number(std::max(1, pages)));
    return options;
}

QMarginsF orientedMargins(const QMarginsF& portrait, int orientation) {
    if (orientation != kLandscape) return portrait;
    return QMarginsF(portrait.bottom(), portrait.left(), portrait.top(), portrait.right());
}

PageMetrics pageMetrics(const QPageSize& size, int orientation, const QMarginsF& portraitMarginsPt,
                        int dpi, bool exactPaper) {
    PageMetrics m;
    if (!size.isValid() || dpi <= 0) return m;
    const auto px = [dpi](double pt) { return int(std::lround(pt * dpi / 72.0)); };
    const QPageLayout layout(size, qtOrientation(orientation), QMarginsF());
    QRect full = layout.fullRectPixels(dpi);
    if (exactPaper) {
        // Qt's sizes in points are whole points too; its millimetres are the paper's own.
        const QSizeF paperMm = layout.fullRect(QPageLayout::Millimeter).size();
        full.setSize(QSize(px(paperMm.width() * 72 / 25.4), px(paperMm.height() * 72 / 25.4)));
    }
    const QMarginsF margins = orientedMargins(portraitMarginsPt, orientation);
    const int left = px(margins.left());
    const int top = px(margins.top());
    const int right = px(margins.right());
    const int bottom = px(margins.bottom());
    m.dpiX = m.dpiY = dpi;
    m.physicalSize = full.size();
    m.physicalOffset = QPoint(left, top);
    m.printableRect = QRect(left, top, std::max(0, full.width() - left - right),
                            std::max(0, full.height() - top - bottom));
    return m;
}

Printer::Printer() : prompt(askPdfFileName) {}

Printer::~Printer() {
    // A job still running when the printer goes is not worth sending half done. Nothing may
    // leave a destructor, not even a failure to let go of a job.
    try {
        abortJob();
    } catch (...) {
    }
}

bool Printer::select(const QString& name) {
    if (isPrinting()) {
        failure = {};
        failure.kind = PrinterFailure::Kind::JobRunning;
        return false;
    }
    // The printer in hand: the system's list is not asked again.
    if (isSelected() && name == printerName) return true;
    const QList<PrinterEntry> printers = installedPrinters();
    const int index = findPrinter(printers, name);
    if (index < 0) return false;
    const PrinterEntry& entry = printers[index];
    if (isSelected() && entry.name == printerName && entry.isPdf == pdf) return true;

    QPageSize initial;
    if (entry.isPdf) {
        device.reset();
        paperList = pdfPapers();
        dpi = kPreferredDpi;
        initial = QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                                ? QPageSize::Letter
                                : QPageSize::A4);
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(entry.name);
        if (info.isNull()) return false;
        // Made from the QPrinterInfo, never through setPrinterName, which keeps the old printer
        // for a name it does not know.
        auto queue = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (queue->outputFormat() != QPrinter::NativeFormat || queue->printerName() != entry.name)
            return false;
        device = std::move(queue);
        customPaper = info.supportsCustomPageSizes();
        paperList = papersOf(info.supportedPageSizes());
        dpi = chooseResolution(info.supportedResolutions());
        initial = info.defaultPageSize();
        if (!initial.isValid() && !paperList.isEmpty()) initial = paperList.first().size;
        if (!initial.isValid()) initial = QPageSize(QPageSize::A4);
    }
    printerName = entry.name;
    pdf = entry.isPdf;
    copyCount = 1;
    collateCopies = true;
    const bool listed = std::any_of(paperList.begin(), paperList.end(), [&](const PaperEntry& p) {
        return p.size.key() == initial.key();
    });
    applyPaper(initial, kPortrait, listed);
    return true;
}

void Printer::deselect() {
    abortJob();
    printerName.clear();
    pdf = false;
    device.reset();
    paperList.clear();
    size = QPageSize();
    listedPaper = false;
    pageOrientation = kPortrait;
    marginsPt = QMarginsF();
    dpi = 0;
    copyCount = 1;
    collateCopies = true;
}

bool Printer::isSelected() const {
    return !printerName.isEmpty();
}

QString Printer::name() const {
    return printerName;
}

bool Printer::isPdf() const {
    return pdf;
}

bool Printer::supportsCustomPaper() const {
    if (!isSelected()) return false;
    return pdf || customPaper;
}

QString Printer::jobMedia() const {
    if (listedPaper) return size.key();
    QStringList names;
    for (const PaperEntry& paper : paperList)
        names.append(paper.size.key());
    return customMediaName(size.size(QPageSize::Millimeter), mediaSyntaxOf(names));
}

void Printer::applyPaper(const QPageSize& paper, int orientation, bool listed) {
    size = paper;
    listedPaper = listed;
    pageOrientation = orientation;
    if (pdf || !device) {
        marginsPt = QMarginsF();
        return;
    }
    // The device stays portrait: Qt keeps the portrait margins when it turns a page, the
    // turning is ours (orientedMargins).
    device->setPageOrientation(QPageLayout::Portrait);
    device->setPageSize(paper);
    QPageLayout layout = device->pageLayout();
    layout.setUnits(QPageLayout::Point);
    marginsPt = layout.minimumMargins();
}

bool Printer::setPaper(const QPageSize& paper, int orientation) {
    if (!isSelected() || !paper.isValid() || !validOrientation(orientation) || isPrinting())
        return false;
    // The printer's own entry carries the name and the key the queue knows the paper by.
    const PaperEntry* listed = nullptr;
    for (const PaperEntry& entry : paperList) {
        if (entry.size.key() == paper.key()) {
            listed = &entry;
            break;
        }
    }
    if (!listed) {
        for (const PaperEntry& entry : paperList) {
            if (entry.size.isEquivalentTo(paper)) {
                listed = &entry;
                break;
            }
        }
    }
    // CUPS prints a paper its queue does not know on the queue's default one, shrunk or moved.
    if (!listed && !supportsCustomPaper()) return false;
    applyPaper(listed ? listed->size : paper, orientation, listed != nullptr);
    return true;
}

bool Printer::setPaperById(int id, int orientation) {
    if (!isSelected() || id < 1 || id > 118 || !validOrientation(orientation) || isPrinting())
        return false;
    for (const PaperEntry& entry : paperList) {
        if (entry.id == id) {
            applyPaper(entry.size, orientation, true);
            return true;
        }
    }
    const QPageSize::PageSizeId standard = QPageSize::id(id);
    if (standard == QPageSize::Custom) return false;
    return setPaper(QPageSize(standard), orientation);
}

bool Printer::setCustomPaperMm(double widthMm, double heightMm, int orientation) {
    const auto valid = [](double mm) {
        return std::isfinite(mm) && mm >= kMinPaperMm && mm <= kMaxPaperMm;
    };
    if (!valid(widthMm) || !valid(heightMm)) return false;
    // A page size is described upright; a landscape page is that size turned.
    const QSizeF upright =
        orientation == kLandscape ? QSizeF(heightMm, widthMm) : QSizeF(widthMm, heightMm);
    // Qt takes a size that is exactly a standard one for that standard size; the size typed
    // keeps its own name, so that it stays the custom size it is.
    const QPageSize exact(upright, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    const QPageSize paper = exact.id() == QPageSize::Custom
                                ? exact
                                : QPageSize(upright, QPageSize::Millimeter, typedPaperName(upright),
                                            QPageSize::ExactMatch);
    return setPaper(paper, orientation);
}

bool Printer::setOrientation(int orientation) {
    return setPaper(size, orientation);
}

PageMetrics Printer::metrics() const {
    if (!isSelected()) return {};
    // A paper of its own is sent to a queue by its size, and the queue prints on exactly that;
    // a paper the queue lists is the page its PPD gives (whole points, as the job's page), and
    // the PDF printer's paper is the page of its file.
    return pageMetrics(size, pageOrientation, marginsPt, dpi, exactPaper());
}

bool Printer::exactPaper() const {
    return !pdf && !listedPaper;
}

bool Printer::supportsMultipleCopies() const {
    return isSelected() && !pdf;
}

void Printer::setCopies(int copies) {
    copyCount = std::max(1, copies);
}

void Printer::setFileNamePrompt(FileNamePrompt newPrompt) {
    prompt = newPrompt ? std::move(newPrompt) : FileNamePrompt(askPdfFileName);
}

bool Printer::isPrinting() const {
    return jobPainter && jobPainter->isActive();
}

JobStart Printer::beginJob(const QString& title) {
    failure = {};
    jobId = 0;
    if (isPrinting()) {
        failure.kind = PrinterFailure::Kind::JobRunning;
        return JobStart::Failed;
    }
    if (!isSelected()) {
        failure.kind = PrinterFailure::Kind::NoPrinter;
        return JobStart::Failed;
    }

    QString named; // the file the user knows the job by
    int fd = -1;
    std::unique_ptr<ReplacementFile> replacement;
    if (pdf) {
        named = presetPdfPath.isEmpty() ? prompt(suggestedPdfPath(title)) : presetPdfPath;
        if (named.isEmpty()) return JobStart::Cancelled;
        if (QFileInfo(named).suffix().isEmpty()) named += QStringLiteral(".pdf");
        // The pages go into a new file beside it, which takes its place once it is complete:
        // until then the old file stays as it was. It is named as given: cleaning ".." as text
        // would name another file where a folder on the way is a link. A device or a pipe is
        // refused before anything opens it, so nothing writes over a disk or waits for a reader.
        replacement = std::make_unique<ReplacementFile>(named);
        if (const int failed = replacement->open()) {
            // The user's file may well be writable: a folder that takes no new file is named as
            // such, and a new file that cannot have the old one's permissions.
            const ReplacementFile::Step step = replacement->failedStep();
            const bool noNewFile = step == ReplacementFile::Step::Create;
            failure.kind = noNewFile ? PrinterFailure::Kind::NoNewFile
                           : step == ReplacementFile::Step::Permissions
                               ? PrinterFailure::Kind::NoPermissions
                               : PrinterFailure::Kind::FileNotWritten;
            failure.file = named;
            if (noNewFile) failure.folder = replacement->folder();
            failure.errorNumber = failed;
            return JobStart::Failed;
        }
        fd = replacement->handle();
    } else {
        // Ask the queue now: a job that cannot be sent should fail before any page is drawn.
        cups_dest_t* dest =
            cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.toUtf8().constData(), nullptr);
        if (!dest) {
            failure.kind = PrinterFailure::Kind::PrinterNotReached;
            failure.printer = printerName;
            takeCupsFailure(failure, printerName);
            return JobStart::Failed;
        }
        const char* accepting =
            cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
        // The destination's options as every CUPS program starts a job from them: the queue's
        // defaults with the user's lpoptions over them.
        destinationOptions.clear();
        for (int i = 0; i < dest->num_options; ++i)
            destinationOptions.emplace_back(dest->options[i].name, dest->options[i].value);
        cupsFreeDests(1, dest);
        if (refuses) {
            failure.kind = PrinterFailure::Kind::PrinterRefusesJobs;
            failure.printer = printerName;
            return JobStart::Failed;
        }
        // The job is drawn into a PDF file of our own (0600) and handed to CUPS at the end, so
        // that an aborted job never reaches the queue and a refused one is reported.
        const QString tempFolder = temporaryFolder();
        JobFile file = makeJobFile(tempFolder, namedJobFiles);
        if (file.fd < 0) {
            failure.errorNumber = file.error;
            failure.kind = PrinterFailure::Kind::NoTemporaryFile;
            failure.printer = printerName;
            failure.folder = tempFolder;
            return JobStart::Failed;
        }
        fd = file.fd;
        jobFile = file.path;
        if (file.unnamed) jobFileHandle = fd;
        named = tempFolder;
    }

    jobName = named;
    jobTitle = title;
    // A new file beside the user's belongs to its replacement, which puts it in place.
    // An unnamed job file lives as long as its descriptor, which the job keeps until CUPS has
    // read it.
    jobOutput = std::make_unique<Output>(fd, !replacement && jobFileHandle < 0);
    jobReplacement = std::move(replacement);
    jobDevice = std::make_unique<QPdfWriter>(jobOutput.get());
    jobDevice->setResolution(dpi);
    QPageLayout layout(size, qtOrientation(pageOrientation), QMarginsF(), QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode);
    jobDevice->setPageLayout(layout);
    jobDevice->setTitle(title);
    jobDevice->setCreator(QStringLiteral("Zembrolat"));
    jobPainter = std::make_unique<QPainter>();
    if (!jobPainter->begin(jobDevice.get())) {
        jobFileFailed(0);
        dropJob();
        return JobStart::Failed;
    }
    // A printer device context starts at the printable area's corner.
    jobPainter->translate(metrics().physicalOffset);
    // The job's page is whole points; a paper of its own size is not: the queue lays the
    // page on it from the page's side that lies at the paper's bottom, a fraction of a point
    // too far (an upright page's bottom edge, a turned page's left edge). The drawing moves by
    // that fraction, so that it stands on the paper's top-left corner.
    if (exactPaper()) {
        const QSizeF extraPt = QSizeF(layout.fullRectPoints().size()) -
                               layout.fullRect(QPageLayout::Millimeter).size() * 72 / 25.4;
        jobPainter->translate(pageOrientation == kLandscape
                                  ? QPointF(extraPt.width() * dpi / 72.0, 0)
                                  : QPointF(0, extraPt.height() * dpi / 72.0));
    }
    // A job with no page drawn still has one.
    jobPages = 1;
    if (pdf) pdfPath = named;
    return JobStart::Started;
}

bool Printer::newPage() {
    if (!isPrinting()) return false;
    if (pageOutputHook) pageOutputHook();
    // The engine puts the finished page out now, and it goes to the system: a write refused on
    // the way is this page's failure.
    if (!jobDevice->newPage() || !jobOutput->writePending()) {
        jobFileFailed(jobOutput->failure());
        return false;
    }
    ++jobPages;
    return true;
}

bool Printer::endJob() {
    failure = {};
    if (!isPrinting()) {
        failure.kind = PrinterFailure::Kind::NoJob;
        return false;
    }
    bool written = false;
    try {
        if (pageOutputHook) pageOutputHook();
        written = jobPainter->end();
    } catch (...) {
        // The engine could not finish the file (memory ran out): nothing of it is kept.
        dropJob();
        throw;
    }
    jobPainter.reset();
    jobDevice.reset();
    written = jobOutput->finish() && written;
    const int outputFailure = jobOutput->failure();
    jobOutput.reset();
    if (!written) {
        jobFileFailed(outputFailure);
        dropJob();
        return false;
    }
    // The file takes the place of the user's only once all of it is on the disk.
    if (jobReplacement) {
        if (const int failed = jobReplacement->commit()) {
            jobFileFailed(failed);
            switch (jobReplacement->failedStep()) {
            case ReplacementFile::Step::Copy:
            case ReplacementFile::Step::Create:
                break; // in the copy's folder, as jobFileFailed told
            case ReplacementFile::Step::Replace:
                failure.kind = PrinterFailure::Kind::FileNotReplaced;
                break;
            case ReplacementFile::Step::Overwrite:
                failure.kind = PrinterFailure::Kind::FilePartlyWritten;
                break;
            default:
                failure.kind = PrinterFailure::Kind::FileNotWritten;
                break;
            }
            failure.copy = jobReplacement->copyLeft();
            dropJob();
            return false;
        }
        jobReplacement.reset();
    }
    const bool ok = pdf || sendToQueue();
    dropJob();
    return ok;
}

qsizetype Printer::outputRoom() const {
    return jobOutput ? jobOutput->room() : 0;
}

void Printer::abortJob() {
    if (!jobPainter && !jobDevice && !jobOutput && !jobReplacement && jobFile.isEmpty()) return;
    dropJob();
    if (pdf) pdfPath.clear();
}

void Printer::dropJob() {
    if (jobPainter && jobPainter->isActive()) {
        try {
            if (pageOutputHook) pageOutputHook();
            jobPainter->end();
        } catch (...) {
            // The engine could not even end (memory ran out): it is not asked again, and the
            // painter lets it go as it is.
            if (QPaintEngine* engine = jobPainter->paintEngine()) engine->setActive(false);
        }
    }
    jobPainter.reset();
    jobDevice.reset();
    jobOutput.reset();
    // Only a file of ours, never the user's: the new file beside it, or a queue's temporary file.
    jobReplacement.reset();
    if (jobFileHandle >= 0)
        ::close(jobFileHandle);
    else if (!jobFile.isEmpty())
        ::unlink(jobFile.constData());
    jobFileHandle = -1;
    jobFile.clear();
}

bool Printer::sendToQueue() {
    int count = 0;
    cups_option_t* options = nullptr;
    for (const auto& [name, value] :
         jobOptions(destinationOptions, jobMedia().toUtf8(), pageOrientation, copyCount,
                    collateCopies, jobPages))
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    jobId = cupsPrintFile2(CUPS_HTTP_DEFAULT, printerName.toUtf8().constData(), jobFile.constData(),
                           jobTitle.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    if (jobId <= 0) {
        jobId = 0;
        failure.kind = PrinterFailure::Kind::JobNotTaken;
        failure.printer = printerName;
        takeCupsFailure(failure, printerName);
        return false;
    }
    return true;
}

void Printer::jobFileFailed(int errorNumber) {
    failure = {};
    failure.errorNumber = errorNumber;
    if (pdf) {
        failure.kind = PrinterFailure::Kind::FileNotWritten;
        failure.file = jobName;
        // What is drawn goes into the copy of the new contents, in the temporary folder where the
        // file's own folder takes none: that folder is where the room or the permission lacked.
        if (errorNumber != 0 && jobReplacement && jobReplacement->copyInTemporaryFolder()) {
            failure.kind = PrinterFailure::Kind::CopyNotWritten;
            failure.folder = jobReplacement->folder();
        }
    } else {
        failure.kind = PrinterFailure::Kind::TemporaryFileNotWritten;
        failure.folder = jobName;
        failure.printer = printerName;
    }
}
