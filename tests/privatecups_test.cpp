#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString privateCups() {
    return QDir(QStringLiteral(ZBL_TEST_DATA))
        .filePath(QStringLiteral("../../scripts/private-cups"));
}

// Starts a private CUPS in $2 with the script $1, prints the PDF file $3 through both of its
// queues, waits until they are done and stops it (also when a step fails: strace waits for the
// scheduler). The clients here find their settings in $2 too, so that what they read is not
// taken for the scheduler's.
const char* const kSession = R"sh(set -eu
trap '"$1" stop "$2"' EXIT
env=$("$1" start "$2")
while IFS= read -r line; do export "$line"; done < <(printf '%s\n' "$env")
export HOME="$2/client-home"
lp -d "$ZBL_CUPS_QUEUE" "$3"
lp -d "$ZBL_CUPS_CUSTOM_QUEUE" "$3"
for _ in $(seq 300); do
    [ -z "$(lpstat -o)" ] && break
    sleep 0.1
done
)sh";

// Where a traced call writes, by the call's name: its first path, its last one, all of them, or
// the file behind its first descriptor. Calls that open files count only when they open one to
// write.
enum class Writes { FirstPath, LastPath, AllPaths, Descriptor };
const QHash<QString, Writes>& writingCalls() {
    static const QHash<QString, Writes> calls{
        {QStringLiteral("open"), Writes::FirstPath},
        {QStringLiteral("openat"), Writes::FirstPath},
        {QStringLiteral("openat2"), Writes::FirstPath},
        {QStringLiteral("creat"), Writes::FirstPath},
        {QStringLiteral("mkdir"), Writes::FirstPath},
        {QStringLiteral("mkdirat"), Writes::FirstPath},
        {QStringLiteral("mknod"), Writes::FirstPath},
        {QStringLiteral("mknodat"), Writes::FirstPath},
        {QStringLiteral("rmdir"), Writes::FirstPath},
        {QStringLiteral("unlink"), Writes::FirstPath},
        {QStringLiteral("unlinkat"), Writes::FirstPath},
        {QStringLiteral("rename"), Writes::AllPaths},
        {QStringLiteral("renameat"), Writes::AllPaths},
        {QStringLiteral("renameat2"), Writes::AllPaths},
        {QStringLiteral("link"), Writes::LastPath},
        {QStringLiteral("linkat"), Writes::LastPath},
        {QStringLiteral("symlink"), Writes::LastPath},
        {QStringLiteral("symlinkat"), Writes::LastPath},
        {QStringLiteral("chmod"), Writes::FirstPath},
        {QStringLiteral("fchmodat"), Writes::FirstPath},
        {QStringLiteral("chown"), Writes::FirstPath},
        {QStringLiteral("lchown"), Writes::FirstPath},
        {QStringLiteral("fchownat"), Writes::FirstPath},
        {QStringLiteral("truncate"), Writes::FirstPath},
        {QStringLiteral("utime"), Writes::FirstPath},
        {QStringLiteral("utimes"), Writes::FirstPath},
        {QStringLiteral("utimensat"), Writes::FirstPath},
        {QStringLiteral("setxattr"), Writes::FirstPath},
        {QStringLiteral("lsetxattr"), Writes::FirstPath},
        {QStringLiteral("removexattr"), Writes::FirstPath},
        {QStringLiteral("lremovexattr"), Writes::FirstPath},
        {QStringLiteral("fchmod"), Writes::Descriptor},
        {QStringLiteral("fchown"), Writes::Descriptor},
        {QStringLiteral("ftruncate"), Writes::Descriptor},
        {QStringLiteral("fsetxattr"), Writes::Descriptor},
        {QStringLiteral("fremovexattr"), Writes::Descriptor},
    };
    return calls;
}

// What a run of strace -f -y logged, in the order the calls ended: the files and sockets the
// traced programs wrote to, and the files they read.
struct Traced {
    QStringList written; // "path (call)"
    QStringList read;    // "path (call)"
};

Traced readTrace(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression unfinished(
        QStringLiteral("^(\\d+)\\s+(.*) <unfinished \\.\\.\\.>$"));
    static const QRegularExpression resumed(
        QStringLiteral("^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>(.*)$"));
    static const QRegularExpression call(
        QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)\\)\\s+= (-?\\d+|\\?)(?:<[^>]*>)?(?: (E\\w+))?"));
    // A path argument, after the descriptor of the folder it is relative to when there is one.
    static const QRegularExpression pathArg(
        QStringLiteral("(?:(?:AT_FDCWD|\\d+)<([^>]*)>, )?\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression descriptor(QStringLiteral("^\\d+<([^>]*)>"));
    static const QRegularExpression workingFolder(QStringLiteral("AT_FDCWD<([^>]*)>"));
    static const QRegularExpression socket(
        QStringLiteral("sun_path=(@?)\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression writeFlags(QStringLiteral("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC"));

    Traced traced;
    QHash<QString, QString> pending; // a call's start, by process, until it ends
    QHash<QString, QString> cwd;     // each process's working folder as far as the log tells
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (const auto m = unfinished.match(line); m.hasMatch()) {
            pending[m.captured(1)] = m.captured(1) + u' ' + m.captured(2);
            continue;
        }
        if (const auto m = resumed.match(line); m.hasMatch())
            line = pending.take(m.captured(1)) + m.captured(2);
        const QRegularExpressionMatch m = call.match(line);
        if (!m.hasMatch()) continue;
        const QString pid = m.captured(1), name = m.captured(2), args = m.captured(3);
        const QString result = m.captured(4);
        if (const auto w = workingFolder.match(args); w.hasMatch()) cwd[pid] = w.captured(1);
        // A child starts in its parent's folder.
        if ((name == u"clone" || name == u"clone3" || name == u"fork" || name == u"vfork") &&
            !result.startsWith(u'-') && !cwd.contains(result))
            cwd[result] = cwd.value(pid);
        const auto resolve = [&](const QString& folder, QString path) {
            path.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
            const QString base = folder.isEmpty() ? cwd.value(pid) : folder;
            return base.isEmpty() ? QStringLiteral("?/") + path
                                  : QDir::cleanPath(base + u'/' + path);
        };
        if ((name == u"chdir" || name == u"fchdir") && result == u"0") {
            const auto p = pathArg.match(args);
            const auto d = descriptor.match(args);
            if (p.hasMatch())
                cwd[pid] = resolve(QString(), p.captured(2));
            else if (d.hasMatch())
                cwd[pid] = d.captured(1);
        }
        if (name == u"bind" || name == u"connect" || name == u"sendto" || name == u"sendmsg") {
            for (auto s = socket.globalMatch(args); s.hasNext();) {
                const auto found = s.next();
                traced.written << (found.captured(1) + found.captured(2) + QStringLiteral(" (") +
                                   name + u')');
            }
        }

        QStringList paths;
        for (auto p = pathArg.globalMatch(args); p.hasNext();) {
            const auto found = p.next();
            paths << resolve(found.captured(1), found.captured(2));
        }
        const auto how = writingCalls().find(name);
        const bool opening = name.startsWith(QStringLiteral("open"));
        if (how == writingCalls().end() || (opening && !writeFlags.match(args).hasMatch())) {
            for (const QString& path : paths)
                traced.read << path + QStringLiteral(" (") + name + u')';
            continue;
        }
        // mkdir -p tries each folder above the one it makes; one that is there stays as it is.
        if (m.captured(5) == u"EEXIST") continue;
        QStringList written;
        if (*how == Writes::Descriptor || paths.isEmpty()) {
            // utimensat(fd, NULL, ...) changes the times of the descriptor's file
            if (const auto d = descriptor.match(args); d.hasMatch()) written << d.captured(1);
        } else if (*how == Writes::FirstPath) {
            written << paths.first();
        } else if (*how == Writes::LastPath) {
            written << paths.last();
        } else {
            written = paths;
        }
        for (const QString& path : written)
            traced.written << path + QStringLiteral(" (") + name + u')';
    }
    return traced;
}

bool inside(const QString& entry, const QStringList& folders) {
    for (const QString& folder : folders)
        if (entry.startsWith(folder + u'/')) return true;
    return false;
}

} // namespace

// The private CUPS that the tests print through leaves the machine as it found it. Traced from
// its start to its stop, with a job printed through each of its queues, neither the scheduler
// nor its filters, nor the clients and tools of the script, create, change or remove a file
// outside its folder or talk to a service of the machine through a socket (the scheduler would
// rewrite /run/cups/printcap, register its queues with colord on the system bus, the check as
// lp would log a session), and none of them reads the machine's own printing settings.
TEST(PrivateCupsScript, TouchesNothingOutsideItsFolder) {
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is not installed (scripts/install-deps)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The scheduler's filters run as lp, who must reach the folder.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    const QString job = folder.filePath(QStringLiteral("job.pdf"));
    {
        QPdfWriter pdf(job);
        pdf.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&pdf);
        painter.drawText(QPointF(100, 100), QStringLiteral("1"));
    }
    const QString cups = folder.filePath(QStringLiteral("cups"));
    const QString log = folder.filePath(QStringLiteral("strace.log"));

    const ToolResult session = runTool(
        strace,
        {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-s"),
         QStringLiteral("4096"), QStringLiteral("-o"), log, QStringLiteral("-e"),
         QStringLiteral("trace=%file,%process,%network,fchdir,fchmod,fchown,ftruncate,"
                        "fsetxattr,fremovexattr"),
         QStringLiteral("bash"), QStringLiteral("-c"), QString::fromUtf8(kSession),
         QStringLiteral("session"), privateCups(), cups, job});
    ASSERT_TRUE(session.ok) << session.err.toStdString();
    for (const char* output : {"out/job.pdf", "out/custom.pdf"})
        EXPECT_TRUE(fileBytes(QDir(cups).filePath(QLatin1String(output))).contains("%PDF"))
            << output << " was not printed";

    const Traced traced = readTrace(log);
    ASSERT_FALSE(traced.written.isEmpty()) << "nothing traced in " << log.toStdString();
    const QStringList ours{folder.path(), QFileInfo(folder.path()).canonicalFilePath()};
    // Discarded output, and the terminal bash looks for; the lookups of users and groups, which
    // may ask a name service's cache.
    const QStringList harmless{QStringLiteral("/dev/null"), QStringLiteral("/dev/tty")};
    const QStringList nameServices{QStringLiteral("/var/run/nscd/"), QStringLiteral("/run/nscd/"),
                                   QStringLiteral("/run/systemd/userdb/"),
                                   QStringLiteral("/var/lib/sss/pipes/")};
    QStringList outside;
    for (const QString& entry : traced.written) {
        const QString path = entry.section(QStringLiteral(" ("), 0, 0);
        if (inside(entry, ours) || harmless.contains(path) ||
            std::any_of(nameServices.begin(), nameServices.end(),
                        [&](const QString& s) { return path.startsWith(s); }))
            continue;
        outside << entry;
    }
    outside.removeDuplicates();
    EXPECT_TRUE(outside.isEmpty()) << "written outside " << folder.path().toStdString() << ":\n"
                                   << outside.join(u'\n').toStdString();

    const QString home = QDir::homePath();
    QStringList settings;
    for (const QString& entry : traced.read)
        if (entry.startsWith(QStringLiteral("/etc/cups/")) ||
            entry.startsWith(QStringLiteral("/etc/papersize ")) ||
            entry.startsWith(home + QStringLiteral("/.cups/")))
            settings << entry;
    settings.removeDuplicates();
    EXPECT_TRUE(settings.isEmpty()) << "the machine's printing settings read:\n"
                                    << settings.join(u'\n').toStdString();
}
