// The background image of the sheet: opening, loading and reloading it, and drawing it at the
// sheet's size. The window is also the image loader's host (ruler timer, page control, progress
// panel).

#include "editor/TFZembrolat.h"

#include "platform/errortext.h"
#include "platform/exception.h"
#include "sheet/TFPuntero.h"
#include "sheet/background.h"
#include "sheet/imageload.h"
#include "sheet/printstate.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include "ui_TFZembrolat.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <optional>

namespace {

// The width a missing file's path is shortened to in the message.
constexpr int kCompactPathWidth = 230;

void setFileCaptionColour(QLabel* caption, bool missing) {
    if (missing) {
        QPalette red = caption->palette();
        red.setColor(QPalette::WindowText, QColor(255, 0, 0));
        caption->setPalette(red);
    } else {
        caption->setPalette(QPalette());
    }
}

bool fileCaptionMissing(const QLabel* caption) {
    return caption->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

// The caption names the background's file; a name too long for it is its hint too.
void showFileCaption(QLabel* caption, const QString& path) {
    const QString name = fileNamePart(path);
    caption->setText(name);
    setHint(caption, name.size() >= kNameHintLength ? name : QString());
    setFileCaptionColour(caption, false);
}

void reportLoadFailure(QWidget* owner, const QString& detail, const QString& caption) {
    prompter().ask(owner, langText(91) + QStringLiteral("\n\n") + detail, caption,
                   Prompter::Icon::Error, Prompter::Buttons::Ok);
}

enum class BackgroundLoad { Loaded, Failed, Overtaken };

// A picture decoded from a file, or why there is none.
struct DecodedBackground {
    std::optional<QImage> image;
    bool overtaken = false;
};

// Decodes path into a new picture. A failure is reported and gives nothing, and so does a load
// that was overtaken while it waited for a conversion (by another load, or by the document or
// the window going): only the newest load is applied.
DecodedBackground decodeBackground(TFZembrolat* window, const QString& path) {
    const uint64_t serial = ++window->backgroundLoadSerial;
    const uint64_t epoch = documentEpoch();
    const QPointer<TFZembrolat> alive(window);
    const auto overtaken = [&] {
        return !alive || window->backgroundLoadSerial != serial || documentEpoch() != epoch;
    };
    try {
        ImageLoadResult result = loadImageFile(path);
        if (overtaken()) return {std::nullopt, true};
        if (!result.ok) {
            reportLoadFailure(window, result.message, langText(237));
            return {};
        }
        return {std::move(result.image), false};
    } catch (const Exception& e) {
        if (overtaken()) return {std::nullopt, true};
        reportLoadFailure(window, e.message(), langText(238));
    } catch (const std::exception& e) {
        if (overtaken()) return {std::nullopt, true};
        reportLoadFailure(window, standardFailureText(e), langText(237));
    } catch (...) {
        if (overtaken()) return {std::nullopt, true};
        showPlainMessage(window, langText(91), langText(78));
    }
    return {};
}

// Loads path as the background and draws it; on failure everything stays as it was.
BackgroundLoad loadBackground(TFZembrolat& window, const QString& path) {
    DecodedBackground decoded = decodeBackground(&window, path);
    if (!decoded.image)
        return decoded.overtaken ? BackgroundLoad::Overtaken : BackgroundLoad::Failed;
    window.backgroundBitmap = std::make_unique<QImage>(std::move(*decoded.image));
    window.drawBackgroundImage(*window.backgroundBitmap, window.ui->Image1);
    window.imagePath = path;
    // The caption of a missing file names the picture that took its place (or the file, found
    // again); any other caption stays as it is.
    if (fileCaptionMissing(window.ui->LblFile)) showFileCaption(window.ui->LblFile, path);
    return BackgroundLoad::Loaded;
}

} // namespace

void TFZembrolat::openBackgroundImage() {
    const QString file = prompter().openFileName(this, OpenPictureDialog1, QString());
    if (file.isEmpty()) return;

    cancelPrinting = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool rulerWasActive = rulerTimerActive();
    setRulerTimerActive(false);
    const QPointer<TFZembrolat> alive(this);
    const auto restore = qScopeGuard([&] {
        QApplication::restoreOverrideCursor();
        if (alive) setRulerTimerActive(rulerWasActive);
    });

    // A file that cannot be loaded leaves everything as it was.
    std::optional<QImage> image = decodeBackground(this, file).image;
    if (!image) return;

    readPrinterPaper();
    ui->Image1->move(0, 0);
    imagePath = file;
    showFileCaption(ui->LblFile, file);
    ui->Image1->clear();
    // A new image starts at the sheet's edges.
    borde = QMargins(0, 0, 0, 0);
    ajustePredeterminado = 1;

    // Drawing it shows it, scrolls to the top and enables saving.
    backgroundBitmap = std::make_unique<QImage>(std::move(*image));
    drawBackgroundImage(*backgroundBitmap, ui->Image1);
    ui->Image1->repaint();
}

bool TFZembrolat::loadBackgroundImage(const QString& path) {
    return loadBackground(*this, path) == BackgroundLoad::Loaded;
}

void TFZembrolat::reloadBackgroundImage() {
    // A file that cannot be decoded keeps the picture there was, drawn for the sheet as it is now.
    // A load overtaken while it waited (by another load, or by another document) leaves the
    // window to whoever overtook it.
    const uint64_t epoch = documentEpoch();
    const auto reload = [this, epoch](const QString& file) {
        // The failure's message lets commands run too.
        if (loadBackground(*this, file) == BackgroundLoad::Failed && documentEpoch() == epoch &&
            backgroundBitmap && !backgroundBitmap->isNull())
            drawBackgroundImage(*backgroundBitmap, ui->Image1);
    };

    if (fileExists(imagePath)) {
        reload(imagePath);
        return;
    }
    // The image may have moved with the project into the project's folder.
    // A project named on the command line may be relative to the working folder.
    const QString projectFolder =
        isUntitled() ? QString() : QFileInfo(projectPath).absolutePath() + QLatin1Char('/');
    const QString besideProject = projectFolder + fileNamePart(imagePath);
    if (!projectFolder.isEmpty() && fileExists(besideProject)) {
        reload(besideProject);
        return;
    }

    // Said once: while the caption shows this file missing in red the user knows it, and a new
    // printer or paper for the same document is no news about the file.
    if (!fileCaptionMissing(ui->LblFile) || ui->LblFile->text() != imagePath) {
        const QString compacted =
            QFontMetrics(font()).elidedText(imagePath, Qt::ElideMiddle, kCompactPathWidth);
        showMessageDialog(this, langText(90) + QStringLiteral("\n") + compacted, langText(38));
    }

    // The sheet shows no picture and a print prints none, but the document keeps the path (a
    // share that is not mounted today may be tomorrow): a save writes it back, and the red
    // caption shows which file is missing.
    ++backgroundLoadSerial;
    backgroundBitmap = std::make_unique<QImage>();
    ui->Image1->clear();
    ui->Image1->repaint();
    backgroundLoaded = false;
    setFileCaptionColour(ui->LblFile, true);
    ui->LblFile->setText(imagePath);
    setHint(ui->LblFile, imagePath);
}

void TFZembrolat::drawBackgroundImage(const QImage& source, QLabel* target) {
    target->clear();
    const QSize sheet(mmToPxX(papermmx), mmToPxY(papermmy));
    target->resize(sheet);
    ui->Label17->setText(backgroundSizeCaption(source.size()));
    // The margins are hundredths of a millimetre.
    const QMargins margins(mmToPxX(borde.left() / 100.0), mmToPxY(borde.top() / 100.0),
                           mmToPxX(borde.right() / 100.0), mmToPxY(borde.bottom() / 100.0));
    if (!sheet.isEmpty())
        target->setPixmap(QPixmap::fromImage(renderBackground(source, sheet, margins)));
    target->show();
    backgroundLoaded = true;
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    ui->Guardar1->setEnabled(true);
    ui->Guardarcomo1->setEnabled(true);
}

void TFZembrolat::resetBackgroundFileCaption() {
    ui->LblFile->setText(labelCaption(langText(0)));
    setHint(ui->LblFile, QString());
    setFileCaptionColour(ui->LblFile, false);
}

void TFZembrolat::loadPendingBackground() {
    if (deferredActionTimer) deferredActionTimer->stop();
    // Margins, fit mode and the file caption stay: only the picture and its path change.
    loadBackgroundImage(pendingImagePath);
}

bool TFZembrolat::rulerTimerActive() const {
    return TimerReglas && TimerReglas->isActive();
}

void TFZembrolat::setRulerTimerActive(bool active) {
    if (!TimerReglas) return;
    if (active)
        TimerReglas->start();
    else
        TimerReglas->stop();
}

bool TFZembrolat::pageControlEnabled() const {
    return ui->PageControl1->isEnabled();
}

void TFZembrolat::setPageControlEnabled(bool enabled) {
    ui->PageControl1->setEnabled(enabled);
}

void TFZembrolat::beginLoadingProgress(const QString& caption) {
    progressWasVisible = !ui->PProgress->isHidden();
    progressPreviousCaption = ui->PProgressCaption->text();
    ui->PProgressCaption->setText(caption);
    ui->PProgress->show();
    ui->PProgress->raise();
}

void TFZembrolat::endLoadingProgress() {
    ui->PProgressCaption->setText(progressPreviousCaption);
    ui->PProgress->setVisible(progressWasVisible);
}
