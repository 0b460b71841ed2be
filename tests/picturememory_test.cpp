// Pictures too large for the memory there is: the reader's own words ("Unable to read image
// data") say neither which file nor why, so the loader names the file and says that memory ran
// out.

#include "platform/replacefile.h"
#include "sheet/imagedecode.h"
#include "sheet/imageload.h"
#include "sheet/strings.h"
#include "tests/testutil.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__)
// Memory that cannot be had is a null pointer from malloc, as it is without the sanitizer: a
// process short of memory goes on as it would on the user's machine.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A grey picture of 8000 x 8000 pixels: 64 MB once read.
constexpr int kSide = 8000;
constexpr qint64 kPictureBytes = qint64(kSide) * kSide;

class PictureMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QImage big(kSide, kSide, QImage::Format_Grayscale8);
        ASSERT_FALSE(big.isNull());
        big.fill(0);
        ASSERT_TRUE(big.save(picture, "PNG"));
    }
    void TearDown() override { uiSpanish = savedLanguage; }

    // The message a picture there is no memory for is told with.
    static QString outOfMemory(bool spanish, const QString& file) {
        return (spanish ? QStringLiteral("No se pudo leer la imagen \"%1\".\nNo se puede asignar "
                                         "memoria")
                        : QStringLiteral("The picture \"%1\" could not be read.\nCannot allocate "
                                         "memory"))
            .arg(file);
    }

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("fondo.png"));
    const bool savedLanguage = uiSpanish;
};

// What decoding path answers in a child process whose address space may grow by headroom bytes
// at most, as on a machine whose memory is nearly all taken: the message, or "<loaded>".
QString loadedWithLittleMemory(const QString& path, qint64 headroom) {
    long pages = 0;
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) return QStringLiteral("<no /proc/self/statm>");
        pages = statm.readAll().split(' ').value(0).toLong();
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(headroom);
    int fds[2];
    if (::pipe(fds) != 0) return QStringLiteral("<no pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const rlimit room{limit, limit};
        if (::setrlimit(RLIMIT_AS, &room) != 0) ::_exit(2);
        const ImageLoadResult result = decodeImageFile(path, 96);
        const QByteArray said = result.ok ? QByteArray("<loaded>") : result.message.toUtf8();
        ::_exit(writeWhole(fds[1], said.constData(), said.size()) == 0 ? 0 : 3);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return QStringLiteral("<no child>");
    }
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child ended with %1>").arg(status);
    return QString::fromUtf8(said);
}

// The reader takes no picture larger than its allocation limit: such a picture is told as one
// there is no memory for, in either language, and so is such a page of a document. A damaged
// file of the same size that the reader could have held keeps the reader's own words.
TEST_F(PictureMemory, APictureLargerThanTheReadersMayTakeIsToldAsSuch) {
    const int savedLimit = QImageReader::allocationLimit();
    const auto restoreLimit =
        qScopeGuard([savedLimit] { QImageReader::setAllocationLimit(savedLimit); });
    QImageReader::setAllocationLimit(int(kPictureBytes / 4 / (1024 * 1024)));
    for (const bool spanish : {true, false}) {
        SCOPED_TRACE(spanish ? "Spanish" : "English");
        uiSpanish = spanish;
        const ImageLoadResult result = loadImageFile(picture);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, outOfMemory(spanish, picture));
    }
    QImageReader::setAllocationLimit(savedLimit);

    // Only the signature and the header, which gives the same size: the picture is damaged.
    const QString cut = folder.filePath(QStringLiteral("cortado.png"));
    {
        QFile whole(picture);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile part(cut);
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write(whole.read(8 + 25));
    }
    // The first page of a document, converted into a file of the converter's own: the document
    // is named.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    {
        QFile tool(bin.filePath(QStringLiteral("mutool")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QStringLiteral("#!/bin/sh\nexec /bin/cp '%1' \"$4\"\n").arg(picture).toUtf8());
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString document = folder.filePath(QStringLiteral("plano.pdf"));
    {
        QFile pdf(document);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n%%EOF\n");
    }
    {
        ScopedEnv path("PATH", QFile::encodeName(bin.path()));
        QImageReader::setAllocationLimit(int(kPictureBytes / 4 / (1024 * 1024)));
        uiSpanish = true;
        const ImageLoadResult result = loadImageFile(document);
        QImageReader::setAllocationLimit(savedLimit);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, outOfMemory(true, document));
    }

    uiSpanish = true;
    const ImageLoadResult damaged = loadImageFile(cut);
    EXPECT_FALSE(damaged.ok);
    EXPECT_FALSE(damaged.message.isEmpty());
    EXPECT_NE(damaged.message, outOfMemory(true, cut));
}

// A picture the memory left cannot hold, in a process that may take little more than it has:
// told as such, naming the file. With room for it, the same picture loads.
TEST_F(PictureMemory, APictureTheMemoryLeftCannotHoldIsToldAsSuch) {
    uiSpanish = true;
    EXPECT_EQ(loadedWithLittleMemory(picture, kPictureBytes / 2), outOfMemory(true, picture));
    EXPECT_EQ(loadedWithLittleMemory(picture, kPictureBytes * 4), QStringLiteral("<loaded>"));
}

} // namespace
