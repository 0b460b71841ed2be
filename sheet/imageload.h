#pragma once

#include <QImage>
#include <QString>

#include <stdexcept>

// What the image loader asks of the main window while it works: the ruler timer is paused, the
// property page control disabled, and a document conversion shows the progress panel. The main
// window implements it; tests give a stand-in. Without a host the loader only changes the cursor.
class ImageLoadHost {
public:
    virtual ~ImageLoadHost() = default;

    virtual bool rulerTimerActive() const = 0;
    virtual void setRulerTimerActive(bool active) = 0;
    virtual bool pageControlEnabled() const = 0;
    virtual void setPageControlEnabled(bool enabled) = 0;
    // The progress panel shows caption while a document is converted; the end puts the panel
    // back as it was before the beginning (a print run may be showing it). Never nested.
    virtual void beginLoadingProgress(const QString& caption) = 0;
    virtual void endLoadingProgress() = 0;
};

ImageLoadHost* imageLoadHost();
void setImageLoadHost(ImageLoadHost* host);

// The answer of a load. The picture comes by value: a load that pumps messages can be overtaken
// by another, and nobody writes into a picture that was freed meanwhile.
struct ImageLoadResult {
    bool ok = false;
    QString message; // empty when ok; otherwise why the picture could not be loaded
    QImage image;    // the picture when ok
};

// Raised for a file name whose extension no decoder handles.
class ImageFormatException : public std::runtime_error {
public:
    ImageFormatException() : std::runtime_error("Image Format Exception") {}
};

// Loads a picture by its extension (case-insensitive): .gif .jpg .jpeg .png .bmp .tif .tiff
// .wmf .emf, and the first page of a .pdf or .xps document at 300 dpi. Only regular files are
// read (links are followed). Shows the hourglass cursor, pauses the ruler timer and disables the
// page control while it runs, and puts all three back as they were, on every way out.
// Raises ImageFormatException for any other extension. A TIFF file that cannot be read raises
// Exception (platform/exception.h) with the reason; every other failure is answered in the result.
ImageLoadResult loadImageFile(const QString& path);

class ConvertedPage;
// Why a PDF or XPS document gave no picture, its conversion having ended as page did: the
// converter did not start, ran out of time, or wrote no page it could read (then with the last
// line it wrote on its error output). Names the document, in the interface language.
QString conversionFailureText(const QString& document, const ConvertedPage& page);

// Loads a PNG file (decoded as loadImageFile decodes .png files and converted documents).
ImageLoadResult loadPngFile(const QString& path);

// The file name without its folder; folders end at the last '/' or '\' (project files written
// on Windows hold "C:\..." paths).
QString fileNamePart(const QString& path);
// The file name's extension from its last dot, dot included, in lower case; "" when it has none.
QString fileExtension(const QString& path);
// The file name without folder and extension. At most 255 characters.
QString fileBaseName(const QString& path);

// Whether the path names something that exists (a folder too), following links.
bool fileExists(const QString& path);

// Whether the desktop has an application to open PDF files (xdg-mime's default for
// application/pdf).
bool isPdfReaderInstalled();

// Reads one line of text from pos on, moving pos past it. A line ends at LF, at CR, or at CR LF
// taken together; the ends are not stored, and a last line without one is still a line. Answers
// false, with line empty, when pos is already at the end of the text.
bool readLineCrLf(const QString& text, qsizetype& pos, QString& line);
