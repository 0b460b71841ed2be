#include "sheet/imageload.h"

#include "platform/exception.h"
#include "platform/rasterizer.h"
#include "sheet/imagedecode.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The window's side of a load: states the loader must pause and put back, and the progress panel.
struct FakeImageLoadHost : ImageLoadHost {
    explicit FakeImageLoadHost(bool rulerOn = true, bool pageOn = true)
        : rulerTimer(rulerOn), pageControl(pageOn) {
        setImageLoadHost(this);
    }
    ~FakeImageLoadHost() override { setImageLoadHost(nullptr); }

    bool rulerTimerActive() const override { return rulerTimer; }
    void setRulerTimerActive(bool active) override { rulerTimer = active, ++changes; }
    bool pageControlEnabled() const override { return pageControl; }
    void setPageControlEnabled(bool enabled) override { pageControl = enabled, ++changes; }
    void beginLoadingProgress(const QString& caption) override {
        progressCaptions << caption;
        progressVisible = true;
        if (onProgress) onProgress();
    }
    void endLoadingProgress() override { progressVisible = false; }

    bool rulerTimer;
    bool pageControl;
    int changes = 0;
    QStringList progressCaptions;
    bool progressVisible = false;
    std::function<void()> onProgress;
};

QString imagePath(const QString& name) {
    return testDataPath(QStringLiteral("images/") + name);
}

// The image has the given size and is black inside rect and white outside, with one pixel of
// blur allowed on either side of its edges (anti-aliasing, JPEG).
testing::AssertionResult hasBlackRect(const QImage& image, QSize size, QRect rect) {
    if (image.size() != size)
        return testing::AssertionFailure() << "size " << image.width() << "x" << image.height();
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    const QRect outer = rect.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            if (inner.contains(x, y) ? grey > 63 : !outer.contains(x, y) && grey < 192)
                return testing::AssertionFailure() << "pixel " << x << "," << y << " is " << grey;
        }
    }
    return testing::AssertionSuccess();
}

void writeScript(const QString& path, const QByteArray& body) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nPATH=/usr/bin:/bin\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QSize rasterSize(40, 30);
const QRect rasterRect(10, 5, 10, 10);
const QSize pageSize(300, 150);
const QRect pageRect(100, 25, 100, 50);

} // namespace

// One file of every format, each made by an outside tool, with its black rectangle in place.
// The metafiles' pictures have their header's size at the screen's 96 logical dpi, white where
// nothing is drawn; rect-window.wmf draws in a window ten times its box, fitted onto the box.
TEST(LoadImageFile, EveryFormatGivesItsPicture) {
    const struct {
        const char* file;
        QSize size;
        QRect rect;
    } cases[] = {
        {"rect.png", rasterSize, rasterRect},
        {"rect.jpg", rasterSize, rasterRect},
        {"rect.gif", rasterSize, rasterRect},
        {"rect.bmp", rasterSize, rasterRect},
        {"rect.tif", rasterSize, rasterRect},
        {"rect.wmf", rasterSize, rasterRect},
        {"rect-window.wmf", rasterSize, rasterRect},
        {"rect.emf", rasterSize, rasterRect},
        {"rect.pdf", pageSize, pageRect},
        {"rect.xps", pageSize, pageRect},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImageLoadResult result = loadImageFile(imagePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_TRUE(hasBlackRect(result.image, c.size, c.rect));
    }
}

// The decoder behind the loader, as a thumbnail uses it on a worker thread: a picture bounded by
// a box comes out at its fitted size, a metafile drawn straight at that size (here at ten times
// the screen's resolution: 400 x 300 pixels of its own, 142 x 106 fitted).
TEST(DecodeImageFile, FitsThePictureIntoABox) {
    const struct {
        const char* file;
        double dpi;
        QSize box;
        QSize size;
    } cases[] = {
        {"rect.png", 96, {142, 142}, {40, 30}},    {"rect.png", 96, {20, 20}, {20, 15}},
        {"rect.jpg", 96, {20, 20}, {20, 15}},      {"rect.wmf", 960, {142, 142}, {142, 106}},
        {"rect.emf", 960, {142, 142}, {142, 106}}, {"rect.wmf", 960, {}, {400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.box.width()));
        const ImageLoadResult result =
            decodeImageFile(imagePath(QString::fromLatin1(c.file)), c.dpi, c.box);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        ASSERT_EQ(result.image.size(), c.size);
        // The rectangle keeps its place: x 10..19 and y 5..14 of 40 x 30.
        const auto at = [&](double x, double y) {
            return qGray(
                result.image.pixel(int(x * c.size.width() / 40), int(y * c.size.height() / 30)));
        };
        EXPECT_LT(at(14.5, 9.5), 64);
        EXPECT_GT(at(3, 3), 192);
        EXPECT_GT(at(30, 22), 192);
    }
    EXPECT_THROW(decodeImageFile(imagePath(QStringLiteral("rect.pdf")), 96), ImageFormatException);
}

TEST(LoadImageFile, ExtensionIsMatchedWithoutRegardToCase) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.JPG"));
    ASSERT_TRUE(QFile::copy(imagePath(QStringLiteral("rect.jpg")), path));
    const ImageLoadResult result = loadImageFile(path);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(hasBlackRect(result.image, rasterSize, rasterRect));
    // JPEG pictures come as 24-bit colour, whatever the file holds.
    EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
}

// Files that cannot be read answer false with a reason; nothing hangs (a FIFO would block an
// open for ever), and the window's states come back as they were, whichever they were.
TEST(LoadImageFile, UnreadableFilesAnswerWithTheirReason) {
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    QFile jpeg(imagePath(QStringLiteral("rect.jpg")));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = jpeg.readAll();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(at("cut.jpg"), jpegBytes.left(100)); // cut inside the headers
    write(at("text.png"), "not a picture");
    write(at("text.gif"), "GIF89a");
    write(at("text.wmf"), QByteArray(60, 'x'));
    write(at("text.emf"), QByteArray(120, 'x'));
    // A WMF without the placeable header (just the standard header and EOF).
    write(at("bare.wmf"), QByteArray::fromHex("0100090000030c000000000003000000000003000000"
                                              "0000"));
    ASSERT_EQ(mkfifo(QFile::encodeName(at("fifo.png")).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(at("fifo.pdf")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(at("gone.png"), at("dangling.jpg")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));

    const QString notFound = QStringLiteral("No such file or directory");
    const QString notRegular = QStringLiteral("Not a regular file");
    const QString metafile = QStringLiteral("Metafile is not valid");
    const struct {
        const char* file;
        QString expected; // contained in the message; empty: any message
    } cases[] = {
        {"cut.jpg", {}},
        {"text.png", {}},
        {"text.gif", {}},
        {"text.wmf", metafile},
        {"text.emf", metafile},
        {"bare.wmf", metafile},
        {"missing.png", notFound},
        {"missing.wmf", notFound},
        {"missing.pdf", notFound},
        {"dangling.jpg", notFound},
        {"fifo.png", notRegular},
        {"fifo.pdf", notRegular},
        {"folder.bmp", notRegular},
    };
    for (const bool before : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            FakeImageLoadHost host(before, before);
            const ImageLoadResult result = loadImageFile(at(c.file));
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.image.isNull());
            EXPECT_FALSE(result.message.isEmpty());
            EXPECT_TRUE(result.message.contains(c.expected)) << result.message.toStdString();
            EXPECT_EQ(host.rulerTimer, before);
            EXPECT_EQ(host.pageControl, before);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        }
    }
}

// A picture file that cannot be opened is named, with the reason in the interface language
// whatever language the system speaks, and whatever words Qt's own catalogue of that language
// has for it: a missing file, links that lead round in a loop, and a colleague's picture that
// only its owner may read.
TEST(LoadImageFile, AFileThatCannotBeOpenedIsNamedWithItsReason) {
    QTemporaryDir dir;
    // Others may look into the folder; the colleague's picture keeps them out.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const QString loop = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("b.png")), loop));
    ASSERT_TRUE(QFile::link(loop, dir.filePath(QStringLiteral("b.png"))));
    const QString colleagues = dir.filePath(QStringLiteral("colleague's.png"));
    ASSERT_TRUE(QFile::copy(imagePath(QStringLiteral("rect.png")), colleagues));
    ASSERT_EQ(::chmod(QFile::encodeName(colleagues).constData(), 0600), 0);
    const bool savedLanguage = uiSpanish;
    const auto restore = qScopeGuard([savedLanguage] { uiSpanish = savedLanguage; });
    const QString english = QStringLiteral("The file \"%1\" cannot be opened.\n");
    const QString spanish = QStringLiteral("No se puede abrir el archivo \"%1\".\n");
    const struct {
        QString path;
        bool spanish;
        const char* systemLocale;
        QString message;
        bool asAnotherUser = false;
    } cases[] = {
        {missing, false, "es_ES.UTF-8", english + QStringLiteral("No such file or directory")},
        {missing, true, "de_DE.UTF-8",
         spanish + QStringLiteral("No existe el archivo o el directorio")},
        {loop, false, "es_ES.UTF-8", english + QStringLiteral("Too many levels of symbolic links")},
        {loop, true, "de_DE.UTF-8",
         spanish + QString::fromUtf16(u"Demasiados niveles de enlaces simb\u00F3licos")},
        {colleagues, false, "es_ES.UTF-8", english + QStringLiteral("Permission denied"), true},
        {colleagues, true, "de_DE.UTF-8", spanish + QStringLiteral("Permiso denegado"), true},
    };
    std::string skipped; // the rows that cannot run here, and why
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (c.asAnotherUser && ::geteuid() != 0) {
            skipped += "\n" + c.message.toStdString() + " (only root can act as a colleague)";
            continue;
        }
        const ThreadLocale system(c.systemLocale);
        ASSERT_TRUE(system.active()) << "no " << c.systemLocale << ": run through scripts/test";
        const QtsOwnTexts qt(c.spanish);
        ASSERT_TRUE(qt.active()) << "no Qt catalogue in Spanish: run scripts/install-deps";
        uiSpanish = c.spanish;
        std::optional<AsAnotherUser> colleague;
        if (c.asAnotherUser) colleague.emplace(65534, 65534);
        EXPECT_EQ(loadImageFile(c.path).message, c.message.arg(c.path));
    }
    if (!skipped.empty()) GTEST_SKIP() << "rows skipped:" << skipped;
}

// An extension no decoder handles raises ImageFormatException; a TIFF file that cannot be read
// raises the library's exception. Both leave the window's states as they were.
TEST(LoadImageFile, UnknownExtensionAndBadTiffRaise) {
    QTemporaryDir dir;
    const QString badTiff = dir.filePath(QStringLiteral("bad.tif"));
    QFile file(badTiff);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("II*\0garbage");
    file.close();

    for (const QString& path : {imagePath(QStringLiteral("rect.png")) + QStringLiteral(".jpe"),
                                dir.filePath(QStringLiteral("noextension")),
                                dir.filePath(QStringLiteral("dotted.folder/name")),
                                imagePath(QStringLiteral("make_fixtures.py"))}) {
        SCOPED_TRACE(path.toStdString());
        FakeImageLoadHost host(true, false);
        try {
            loadImageFile(path);
            ADD_FAILURE() << "no exception";
        } catch (const ImageFormatException& e) {
            EXPECT_STREQ(e.what(), "Image Format Exception");
        }
        EXPECT_TRUE(host.rulerTimer);
        EXPECT_FALSE(host.pageControl);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    for (const QString& path : {badTiff, dir.filePath(QStringLiteral("missing.TIFF"))}) {
        SCOPED_TRACE(path.toStdString());
        FakeImageLoadHost host(false, true);
        EXPECT_THROW(loadImageFile(path), Exception);
        EXPECT_FALSE(host.rulerTimer);
        EXPECT_TRUE(host.pageControl);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST(LoadImageFile, EmptyPathTouchesNothing) {
    FakeImageLoadHost host;
    const ImageLoadResult result = loadImageFile(QString());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("No filename"));
    EXPECT_EQ(host.changes, 0);
    EXPECT_EQ(loadPngFile(QString()).message, QStringLiteral("No fileName"));
}

// A document whose name has spaces, quotes and a leading '-' reaches mutool as one argument.
TEST(LoadImageFile, DocumentWithAwkwardNameConverts) {
    QTemporaryDir dir;
    for (const char* name : {"-a \"quoted\" 'doc' $HOME;.pdf", "-o page.xps"}) {
        SCOPED_TRACE(name);
        const QString source = QString::fromLatin1(name).endsWith(QLatin1String(".pdf"))
                                   ? QStringLiteral("rect.pdf")
                                   : QStringLiteral("rect.xps");
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(imagePath(source), path));
        // Relative to the current folder, as a caller may hand it over.
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const ImageLoadResult result = loadImageFile(QString::fromLatin1(name));
        QDir::setCurrent(saved);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(hasBlackRect(result.image, pageSize, pageRect));
    }
}

// A converter that cannot be started names the document and the system's reason, in the
// interface language where the reason has a text of the program's, whatever words Qt's own
// catalogue of that language has for it. A temporary folder that is
// not there (TMPDIR names one that is gone, and Qt gives no temporary folder at all) is where the
// conversion's own folder cannot be made: it is made nowhere else, not in "/", and the converter
// is not started.
TEST(LoadImageFile, ARasterizerThatCannotStartSaysWhy) {
    QTemporaryDir bin;
    ScopedEnv path("PATH", QFile::encodeName(bin.path()));
    const QString document = imagePath(QStringLiteral("rect.pdf"));
    const QString gone = bin.filePath(QStringLiteral("gone"));
    // A file that is no program, named as a script's interpreter.
    const QString noProgram = bin.filePath(QStringLiteral("no-program"));
    {
        QFile file(noProgram);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    const QByteArray forbidden = "#!" + QFile::encodeName(noProgram) + "\n";
    const bool savedLanguage = uiSpanish;
    const auto restore = qScopeGuard([savedLanguage] { uiSpanish = savedLanguage; });
    const struct {
        const char* what;
        QByteArray script; // empty: no mutool on PATH
        bool spanish;
        QString reason;
        bool noTemporaryFolder = false;
    } cases[] = {
        {"no mutool", {}, false, QStringLiteral("No such file or directory")},
        {"no mutool, in Spanish", {}, true, QStringLiteral("No existe el archivo o el directorio")},
        {"a mutool that cannot be run", "#!/nonexistent/interpreter\n", false,
         QStringLiteral("No such file or directory")},
        {"a mutool that cannot be run, in Spanish", "#!/nonexistent/interpreter\n", true,
         QStringLiteral("No existe el archivo o el directorio")},
        {"a mutool whose interpreter may not be run", forbidden, false,
         QStringLiteral("Permission denied")},
        {"a mutool whose interpreter may not be run, in Spanish", forbidden, true,
         QStringLiteral("Permiso denegado")},
        {"no temporary folder, in Spanish", "#!/bin/sh\npwd > \"$0.ran\"\n", true,
         QStringLiteral("No existe el archivo o el directorio"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Qt words some reasons of a program that did not start in its own catalogue's words.
        const QtsOwnTexts qt(c.spanish);
        ASSERT_TRUE(qt.active()) << "no Qt catalogue in Spanish: run scripts/install-deps";
        uiSpanish = c.spanish;
        std::optional<ScopedEnv> tmpdir;
        if (c.noTemporaryFolder) tmpdir.emplace("TMPDIR", QFile::encodeName(gone));
        QFile::remove(bin.filePath(QStringLiteral("mutool")));
        if (!c.script.isEmpty()) {
            QFile tool(bin.filePath(QStringLiteral("mutool")));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write(c.script);
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        FakeImageLoadHost host(true, true);
        const ImageLoadResult result = loadImageFile(document);
        EXPECT_FALSE(result.ok);
        const QString named = langText(181) + QLatin1Char('"') + document + QStringLiteral("\"\n");
        ASSERT_TRUE(result.message.startsWith(named)) << result.message.toStdString();
        EXPECT_EQ(result.message.mid(named.size()), c.reason);
        EXPECT_FALSE(QFile::exists(bin.filePath(QStringLiteral("mutool.ran"))))
            << "the converter ran in "
            << readText(bin.filePath(QStringLiteral("mutool.ran"))).toStdString();
        EXPECT_TRUE(host.rulerTimer);
        EXPECT_TRUE(host.pageControl);
    }
}

// A stand-in mutool that records how it was started and writes its page only once the progress
// panel has appeared (which needs at least one 100 ms slice of waiting), so the wait is seen
// whatever the machine's speed. Meanwhile a nested load runs from the pumped messages.
TEST(LoadImageFile, ConversionShowsProgressAndLeavesNothingBehind) {
    QTemporaryDir bin, work;
    const QString record = work.filePath(QStringLiteral("record"));
    const QString go = work.filePath(QStringLiteral("go"));
    writeScript(bin.filePath(QStringLiteral("mutool")),
                QStringLiteral("printf '%s\\n' \"$@\" > '%1'\n"
                               "pwd >> '%1'; stat -c %a . >> '%1'\n"
                               "i=0; while [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.05; "
                               "i=$((i+1)); done\n"
                               "cp '%3' \"$4\"\n")
                    .arg(record, go, imagePath(QStringLiteral("rect.png")))
                    .toUtf8());
    ScopedEnv path("PATH", QFile::encodeName(bin.path()));

    FakeImageLoadHost host(true, true);
    ImageLoadResult nested;
    host.onProgress = [&] {
        EXPECT_FALSE(host.rulerTimer);
        EXPECT_FALSE(host.pageControl);
        nested = loadImageFile(imagePath(QStringLiteral("rect.gif")));
        // The nested load puts back the paused states it found.
        EXPECT_FALSE(host.rulerTimer);
        EXPECT_FALSE(host.pageControl);
        QFile(go).open(QIODevice::WriteOnly);
    };
    const QString document = imagePath(QStringLiteral("rect.xps"));
    const ImageLoadResult result = loadImageFile(document);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(hasBlackRect(result.image, rasterSize, rasterRect));
    EXPECT_TRUE(nested.ok);
    EXPECT_EQ(host.progressCaptions, QStringList{langText(127)});
    EXPECT_FALSE(host.progressVisible);
    EXPECT_TRUE(host.rulerTimer);
    EXPECT_TRUE(host.pageControl);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QStringList lines = readText(record).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    const QString folder = lines[10];
    EXPECT_EQ(lines.mid(0, 10), (QStringList{"draw", "-q", "-o", "page.png", "-r", "300", "-B",
                                             "1000", QFileInfo(document).absoluteFilePath(), "1"}));
    EXPECT_EQ(lines[11], QStringLiteral("700"));
    EXPECT_TRUE(folder.startsWith(QDir::tempPath())) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A tool that ran but wrote no page, and one that never ends.
TEST(ConvertPdfToPng, FailuresLeaveNoFolder) {
    QTemporaryDir bin;
    ScopedEnv path("PATH", QFile::encodeName(bin.path()));
    const QString tool = bin.filePath(QStringLiteral("mutool"));
    const QString document = imagePath(QStringLiteral("rect.pdf"));

    writeScript(tool, "exit 1\n");
    {
        FakeImageLoadHost host;
        const ImageLoadResult result = loadImageFile(document);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message,
                  QStringLiteral("The first page of \"%1\" could not be converted.").arg(document));
    }

    QFile::remove(tool);
    writeScript(tool, "exec sleep 60\n");
    QString folder;
    {
        const ConvertedPage page = convertPdfToPng(document, {}, std::chrono::milliseconds(300));
        EXPECT_EQ(page.outcome, ConvertedPage::Outcome::TimedOut);
        EXPECT_TRUE(page.pngPath.isEmpty());
        folder = page.folderPath();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // The time limit of a load, in the interface language.
        const bool savedLanguage = uiSpanish;
        const auto restore = qScopeGuard([savedLanguage] { uiSpanish = savedLanguage; });
        uiSpanish = true;
        EXPECT_EQ(conversionFailureText(document, page),
                  QString::fromUtf16(u"La conversi\u00F3n de \"%1\" tard\u00F3 m\u00E1s de 120 "
                                     u"segundos.")
                      .arg(document));
        uiSpanish = false;
        EXPECT_EQ(
            conversionFailureText(document, page),
            QStringLiteral("The conversion of \"%1\" took longer than 120 seconds.").arg(document));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A converter that ran but wrote no page (or failed, leaving an empty one): the message names
// the document in the interface's words and gives the last line the tool wrote on its error
// output, however much it wrote before it; what it writes elsewhere is not its reason. A damaged
// PDF file, through the real mutool, gives the line mutool itself gives for it.
TEST(LoadImageFile, AConverterThatWritesNoPageSaysWhatItSaid) {
    QTemporaryDir bin, work;
    const QString damaged = work.filePath(QStringLiteral("da\u00F1ado.pdf"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R\ngarbage\n%%EOF\n");
    }
    // What mutool says of the damaged file, run by hand: its last line on its error output.
    QString mutoolSays;
    {
        const ToolResult run =
            runTool(QStringLiteral("mutool"),
                    {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-o"),
                     work.filePath(QStringLiteral("by-hand.png")), QStringLiteral("-r"),
                     QStringLiteral("300"), QStringLiteral("-B"), QStringLiteral("1000"), damaged,
                     QStringLiteral("1")});
        ASSERT_FALSE(run.ok) << "mutool drew a page of the damaged file";
        const QStringList lines =
            QString::fromLocal8Bit(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        mutoolSays = lines.last().trimmed();
        ASSERT_FALSE(mutoolSays.isEmpty());
    }
    const QString document = imagePath(QStringLiteral("rect.pdf"));
    const bool savedLanguage = uiSpanish;
    const auto restore = qScopeGuard([savedLanguage] { uiSpanish = savedLanguage; });
    const struct {
        const char* what;
        QByteArray script; // empty: the real mutool
        QString file;
        QString said;
    } cases[] = {
        {"mutool on a damaged file", {}, damaged, mutoolSays},
        {"a tool that talks at length before its reason",
         "i=0; while [ $i -lt 2000 ]; do\n"
         "  echo 'warning: something of no consequence, said again and again' >&2\n"
         "  echo 'output that is no reason'; i=$((i+1)); done\n"
         "printf 'error: p\\303\\241gina 1 ilegible\\r\\n\\n  \\n' >&2\n"
         "echo 'more output'\n"
         "exit 1\n",
         document, QString::fromUtf16(u"error: p\u00E1gina 1 ilegible")},
        {"a tool that leaves an empty page and fails",
         ": > \"$4\"\necho 'error: cannot draw page 1' >&2\nexit 1\n", document,
         QStringLiteral("error: cannot draw page 1")},
        {"a tool that says nothing", "exit 1\n", document, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ScopedEnv> path;
        if (!c.script.isEmpty()) {
            path.emplace("PATH", QFile::encodeName(bin.path()));
            QFile::remove(bin.filePath(QStringLiteral("mutool")));
            writeScript(bin.filePath(QStringLiteral("mutool")), c.script);
        }
        for (const bool spanish : {true, false}) {
            SCOPED_TRACE(spanish ? "Spanish" : "English");
            uiSpanish = spanish;
            FakeImageLoadHost host;
            const ImageLoadResult result = loadImageFile(c.file);
            EXPECT_FALSE(result.ok);
            const QString named =
                (spanish ? QString::fromUtf16(u"No se pudo convertir la primera p\u00E1gina de "
                                              u"\"%1\".")
                         : QStringLiteral("The first page of \"%1\" could not be converted."))
                    .arg(c.file);
            EXPECT_EQ(result.message,
                      c.said.isEmpty() ? named : named + QLatin1Char('\n') + c.said);
        }
    }
}

TEST(FileBaseName, TakesTheNameWithoutFolderAndExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\x\\report.final.pdf", "report.final"},
        {"/home/ana/labels.zbl", "labels"},
        {"C:\\mixed/dir\\sheet", "sheet"},
        {"/a.b/plain", "plain"},
        {"relative.zbl", "relative"},
        {"/home/ana/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileBaseName(QString::fromLatin1(c.path)), QString::fromLatin1(c.name)) << c.path;
    EXPECT_EQ(fileBaseName(QStringLiteral("/x/") + QString(300, QLatin1Char('n')) +
                           QStringLiteral(".png")),
              QString(255, QLatin1Char('n')));
}

TEST(FileExists, FollowsLinksAndCountsFolders) {
    QTemporaryDir dir;
    const QString file = imagePath(QStringLiteral("rect.png"));
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dangling));
    EXPECT_FALSE(fileExists(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(fileExists(QString()));
}

TEST(IsPdfReaderInstalled, AsksXdgMimeForTheDefaultApplication) {
    QTemporaryDir bin, work;
    ScopedEnv path("PATH", QFile::encodeName(bin.path()));
    EXPECT_FALSE(isPdfReaderInstalled()); // no xdg-mime at all

    const QString tool = bin.filePath(QStringLiteral("xdg-mime"));
    const QString record = work.filePath(QStringLiteral("record"));
    const struct {
        const char* body;
        bool installed;
    } cases[] = {
        {"echo org.gnome.Evince.desktop\n", true},
        {"echo\n", false},
        {"echo evince.desktop; exit 3\n", false},
    };
    for (const auto& c : cases) {
        QFile::remove(tool);
        writeScript(tool,
                    QStringLiteral("printf '%s|' \"$@\" > '%1'\n").arg(record).toUtf8() + c.body);
        EXPECT_EQ(isPdfReaderInstalled(), c.installed) << c.body;
        EXPECT_EQ(readText(record), QStringLiteral("query|default|application/pdf|"));
    }
}

TEST(ReadLineCrLf, SplitsAtLfCrAndCrLf) {
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"", {}},
        {"one\n", {"one"}},
        {"\n\r\r\n", {"", "", ""}},
        {"tab\there\n\nx", {"tab\there", "", "x"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        qsizetype pos = 0;
        QString line;
        QStringList lines;
        while (readLineCrLf(text, pos, line))
            lines << line;
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_TRUE(line.isEmpty());
        EXPECT_FALSE(readLineCrLf(text, pos, line)); // stays at the end
    }
}
