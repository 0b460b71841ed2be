#include "editor/app.h"

#include "platform/exception.h"
#include "platform/guard.h"
#include "platform/version.h"
#include "sheet/prompt.h"
#include "sheet/strings.h"

#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>

static void initResources() {
    // The pictures live in the core library, which is static: its resources need an explicit
    // start.
    Q_INIT_RESOURCE(zembrolat);
}

ZembrolatApplication::ZembrolatApplication(int& argc, char** argv) : QApplication(argc, argv) {
    initResources();
    setApplicationName(QStringLiteral("Zembrolat"));
    setOrganizationName(QStringLiteral("Orvandell"));
    setApplicationVersion(builtVersionText());
    // The program title is the same in both languages. It is not set as the display name, which
    // the window system would append to every window title.
    setErrorBoxCaption(langText(78));
    setWindowIcon(QIcon(QStringLiteral(":/zembrolat.png")));
    // A 600-dpi A4 scan is well above Qt's default limit of 128 MB; 1 GB still refuses a file
    // that claims absurd dimensions.
    QImageReader::setAllocationLimit(1024);
}

void useQtTranslation(bool spanish, const QString& folder) {
    // One translation at a time: the one of the language before goes first.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (translator->load(spanish ? QStringLiteral("qt_es") : QStringLiteral("qt_en"), from) &&
        QCoreApplication::installTranslator(translator)) {
        installed = translator;
        return;
    }
    delete translator;
}

void keepHeap() {
    // Up to 256 MB freed at the top of the heap stays there, and blocks up to that size come
    // from the heap rather than from mappings of their own that are unmapped when freed.
    constexpr int keep = 256 * 1024 * 1024;
    mallopt(M_TRIM_THRESHOLD, keep);
    mallopt(M_MMAP_THRESHOLD, keep);
}

void ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

bool ZembrolatApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString text = uncaughtExceptionText(std::current_exception());
        std::fprintf(stderr, "zembrolat: uncaught exception: %s\n", text.toLocal8Bit().constData());
        return false;
    }
}

namespace {

void reportStartError(const QString& text, bool showBox) {
    std::fprintf(stderr, "zembrolat: %s\n", text.toLocal8Bit().constData());
    if (showBox)
        prompter().ask(nullptr, text, langText(78), Prompter::Icon::Error, Prompter::Buttons::Ok);
}

} // namespace

int runEntry(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::runtime_error& error) {
        reportStartError(QString::fromLocal8Bit(error.what()), false);
    } catch (const Exception&) {
        reportStartError(uncaughtExceptionText(std::current_exception()), true);
    } catch (...) {
        const auto unknown =
            std::make_exception_ptr(Exception(QStringLiteral("Error desconocido")));
        reportStartError(uncaughtExceptionText(unknown), true);
    }
    return 1;
}
