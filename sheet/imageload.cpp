#include "sheet/imageload.h"

#include "platform/exception.h"
#include "platform/rasterizer.h"
#include "sheet/imagedecode.h"
#include "sheet/strings.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>

namespace {

ImageLoadHost* theHost = nullptr;

constexpr int pdfReaderQueryLimitMs = 5000;

// Puts back, on every way out of a load, what the load changes in the window.
class LoadStateGuard {
public:
    LoadStateGuard() : host(theHost) {
        if (qGuiApp) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            cursorSet = true;
        }
        if (host) {
            rulerTimerWasActive = host->rulerTimerActive();
            pageControlWasEnabled = host->pageControlEnabled();
            host->setRulerTimerActive(false);
            host->setPageControlEnabled(false);
        }
    }
    ~LoadStateGuard() {
        // The wait for a conversion pumps messages; the window may have gone meanwhile.
        if (host && host == theHost) {
            host->setPageControlEnabled(pageControlWasEnabled);
            host->setRulerTimerActive(rulerTimerWasActive);
        }
        if (cursorSet && qGuiApp) QGuiApplication::restoreOverrideCursor();
    }
    LoadStateGuard(const LoadStateGuard&) = delete;
    LoadStateGuard& operator=(const LoadStateGuard&) = delete;

private:
    ImageLoadHost* host;
    bool cursorSet = false;
    bool rulerTimerWasActive = false;
    bool pageControlWasEnabled = false;
};

// The progress panel of document conversions. A load started from another's wait shares the
// panel: the first to show it is the last to end it.
int progressUsers = 0;
ImageLoadHost* progressHost = nullptr;

class LoadingProgress {
public:
    void show() {
        if (shown) return;
        shown = true;
        if (progressUsers++ == 0) {
            progressHost = theHost;
            if (progressHost) progressHost->beginLoadingProgress(langText(127));
        }
    }
    ~LoadingProgress() {
        if (!shown || --progressUsers > 0) return;
        if (progressHost && progressHost == theHost) progressHost->endLoadingProgress();
        progressHost = nullptr;
    }

private:
    bool shown = false;
};

ImageLoadResult failed(const QString& message) {
    return {false, message, {}};
}

double screenLogicalDpi() {
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

ImageLoadResult readDocument(const QString& path) {
    {
        // The tool would wait on a FIFO until the time limit.
        QFile file(path);
        QString message;
        if (!openRegularFile(file, message)) return failed(message);
    }
    LoadingProgress progress;
    const ConvertedPage page = convertPdfToPng(path, [&progress] {
        progress.show();
        QCoreApplication::processEvents();
    });
    if (page.outcome == ConvertedPage::Outcome::Finished && QFileInfo(page.pngPath).isFile()) {
        // The page's file lies in a folder the user never sees: the document is named instead.
        ImageLoadResult result = decodeRasterFile(page.pngPath, "png", QSize(), path);
        // A tool that failed may leave an empty page file behind: its own reason says more than
        // the picture reader can.
        if (result.ok || !page.toolFailed) return result;
    }
    return failed(conversionFailureText(path, page));
}

} // namespace

QString conversionFailureText(const QString& document, const ConvertedPage& page) {
    const QString named = QDir::toNativeSeparators(document);
    switch (page.outcome) {
    case ConvertedPage::Outcome::NotStarted:
        return langText(181) + QLatin1Char('"') + named + QStringLiteral("\"\n") +
               systemErrorLangText(page.startError);
    case ConvertedPage::Outcome::TimedOut:
        return langText(197).arg(named, QString::number(rasterizerTimeLimit.count() / 1000));
    case ConvertedPage::Outcome::Finished:
        break;
    }
    // The page's path names a folder the user never sees: the document is named instead, with
    // what the tool said about it.
    QString text = langText(196).arg(named);
    if (!page.errorLine.isEmpty()) text += QLatin1Char('\n') + page.errorLine;
    return text;
}

ImageLoadHost* imageLoadHost() {
    return theHost;
}
void setImageLoadHost(ImageLoadHost* host) {
    theHost = host;
}

ImageLoadResult loadImageFile(const QString& path) {
    if (path.isEmpty()) return failed(QStringLiteral("No filename"));
    LoadStateGuard guard;
    const QString extension = fileExtension(path);
    if (extension == QLatin1String(".pdf") || extension == QLatin1String(".xps"))
        return readDocument(path);
    return decodeImageFile(path, screenLogicalDpi());
}

ImageLoadResult loadPngFile(const QString& path) {
    if (path.isEmpty()) return failed(QStringLiteral("No fileName"));
    return decodeRasterFile(path, "png");
}

QString fileNamePart(const QString& path) {
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString fileExtension(const QString& path) {
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot).toLower() : QString();
}

QString fileBaseName(const QString& path) {
    QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    return name.left(255);
}

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool isPdfReaderInstalled() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return false;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                         QStringLiteral("application/pdf")});
    if (!process.waitForStarted(-1)) return false;
    if (!process.waitForFinished(pdfReaderQueryLimitMs)) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !process.readAllStandardOutput().trimmed().isEmpty();
}

bool readLineCrLf(const QString& text, qsizetype& pos, QString& line) {
    line.clear();
    if (pos >= text.size()) return false;
    const qsizetype start = pos;
    while (pos < text.size() && text[pos] != QLatin1Char('\n') && text[pos] != QLatin1Char('\r'))
        ++pos;
    line = text.mid(start, pos - start);
    if (pos < text.size()) {
        if (text[pos] == QLatin1Char('\r') && pos + 1 < text.size() &&
            text[pos + 1] == QLatin1Char('\n'))
            ++pos;
        ++pos;
    }
    return true;
}
