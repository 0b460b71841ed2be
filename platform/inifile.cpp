/*
 * Reads, edits and writes an INI file as a list of raw byte lines. The constructor splits the text
 * and records the byte-order mark and line-end style, and contents() joins the lines again using
 * them. findSection and findKey locate lines for value and setValue, and the typed readers and
 * writers go through those two. load reads through readSmallRegularFile, and save hands contents()
 * to replaceFile.
 */
#include "platform/inifile.h"

#include "platform/numconv.h"
#include "platform/replacefile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isComment(const QByteArray& trimmed) {
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The name of a "[Section]" line; nullopt for any other line.
std::optional<QByteArray> sectionName(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0) return std::nullopt;
    // Text after ']' is ignored. "[ Main ] ;x" gives "Main", and "[]" gives an empty name.
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "Key=Value" line; nullopt for comments, headers and lines without '='.
std::optional<QByteArray> keyName(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith('[')) return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    // A line starting with '=' has no key. "  Size = 10 " gives "Size".
    if (equals <= 0) return std::nullopt;
    return trimmed.left(equals).trimmed();
}

bool sameName(const QByteArray& a, const QString& b) {
    // The key is converted to UTF-8 and compared case-insensitively with the stored bytes.
    return a.compare(b.toUtf8(), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 maxBytes) {
    if (path.isEmpty()) return std::nullopt;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    QByteArray data;
    bool ok = false;
    struct stat st = {};
    // The size is checked before reading. The buffer is then sized to maxBytes, so a read that
    // fills it shows that the file reached the limit.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < maxBytes) {
        data.resize(maxBytes);
        qint64 got = 0;
        ok = true;
        while (got < maxBytes) {
            // Reads until end of file or a full buffer. An interrupted read is retried, and any
            // other error refuses the file.
            const ssize_t n = ::read(fd, data.data() + got, size_t(maxBytes - got));
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            got += n;
        }
        // A file that grew past the limit while it was read is refused too.
        if (got >= maxBytes) ok = false;
        data.truncate(got);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return data;
}

IniFile::IniFile(const QByteArray& contents) {
    // Lines are kept as bytes: whatever else the file holds, in any encoding, is written back
    // exactly as it was read.
    QByteArray bytes = contents;
    if (bytes.startsWith(kByteOrderMark)) {
        byteOrderMark = true;
        bytes.remove(0, kByteOrderMark.size());
    }
    const qsizetype firstEnd = bytes.indexOf('\n');
    // Only the first line decides the style, and every line is written back with it. An empty
    // file, or one with no '\n', is taken as LF.
    crlf = firstEnd > 0 && bytes.at(firstEnd - 1) == '\r';
    lines = bytes.split('\n');
    // The line end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
}

bool IniFile::load(const QString& path) {
    const std::optional<QByteArray> data = readSmallRegularFile(path, kMaxSize);
    if (!data) return false;
    *this = IniFile(*data);
    return true;
}

bool IniFile::save(const QString& path, Replacement* written) const {
    Replacement done = replaceFile(path, contents());
    const bool saved = done.error == 0;
    if (written) *written = std::move(done);
    return saved;
}

QByteArray IniFile::contents() const {
    const QByteArray end = crlf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray bytes = byteOrderMark ? kByteOrderMark : QByteArray();
    for (const QByteArray& line : lines)
        bytes += line + end;
    return bytes;
}

std::optional<IniFile::Range> IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QByteArray> name = sectionName(lines[i]);
        // Only the first section of that name is used; later duplicates are never read or changed.
        if (!name || !sameName(*name, section)) continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        // The body excludes the header line and ends at the next header or at the end of the
        // lines.
        return Range{i + 1, end};
    }
    return std::nullopt;
}

qsizetype IniFile::findKey(const Range& range, const QString& key) const {
    for (qsizetype i = range.first; i < range.end; ++i) {
        const std::optional<QByteArray> name = keyName(lines[i]);
        if (name && sameName(*name, key)) return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const std::optional<Range> range = findSection(section);
    if (!range) return std::nullopt;
    const qsizetype line = findKey(*range, key);
    if (line < 0) return std::nullopt;
    const QByteArray& text = lines[line];
    // The value is everything after the first '=', so "Path=a=b" gives "a=b".
    return QString::fromUtf8(text.mid(text.indexOf('=') + 1).trimmed());
}

int32_t IniFile::readInteger(const QString& section, const QString& key, int32_t def) const {
    const std::optional<QString> text = value(section, key);
    // Text that is not an integer, such as "yes", gives def, so readBool then returns def as well.
    return text ? strToIntDef(*text, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    // The key is written as given. Replacing a line drops its original spacing and its original
    // spelling of the key.
    const QByteArray line = key.toUtf8() + '=' + value.toUtf8();
    if (const std::optional<Range> range = findSection(section)) {
        if (const qsizetype at = findKey(*range, key); at >= 0) {
            lines[at] = line;
            return;
        }
        // After the section's last line that is not blank, so that the blank lines before the
        // next section stay there.
        qsizetype at = range->end;
        while (at > range->first && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, line);
        return;
    }
    // A blank separator line goes before the new section unless the file is empty or already ends
    // with a blank line.
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QByteArray());
    lines.append('[' + section.toUtf8() + ']');
    lines.append(line);
}

void IniFile::writeInteger(const QString& section, const QString& key, int32_t value) {
    setValue(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
