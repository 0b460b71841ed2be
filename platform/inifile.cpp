#include "platform/inifile.h"

#include "platform/numconv.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isComment(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// The name of a "[Section]" line; nullopt for any other line.
std::optional<QString> sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The key of a "Key=Value" line; nullopt for comments, headers and lines without '='.
std::optional<QString> keyName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals <= 0) return std::nullopt;
    return trimmed.left(equals).trimmed();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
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
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < maxBytes) {
        data.resize(maxBytes);
        qint64 got = 0;
        ok = true;
        while (got < maxBytes) {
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
    QByteArray bytes = contents;
    if (bytes.startsWith(kByteOrderMark)) {
        byteOrderMark = true;
        bytes.remove(0, kByteOrderMark.size());
    }
    const qsizetype firstEnd = bytes.indexOf('\n');
    crlf = firstEnd > 0 && bytes.at(firstEnd - 1) == '\r';
    const QString text = QString::fromUtf8(bytes);
    lines = text.split(QLatin1Char('\n'));
    // The line end of the last line is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
}

bool IniFile::load(const QString& path) {
    const std::optional<QByteArray> data = readSmallRegularFile(path, kMaxSize);
    if (!data) return false;
    *this = IniFile(*data);
    return true;
}

bool IniFile::save(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents()) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray IniFile::contents() const {
    const QLatin1String end = crlf ? QLatin1String("\r\n") : QLatin1String("\n");
    QString text;
    for (const QString& line : lines)
        text += line + end;
    QByteArray bytes = text.toUtf8();
    if (byteOrderMark) bytes.prepend(kByteOrderMark);
    return bytes;
}

std::optional<IniFile::Range> IniFile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = sectionName(lines[i]);
        if (!name || !sameName(*name, section)) continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !sectionName(lines[end]))
            ++end;
        return Range{i + 1, end};
    }
    return std::nullopt;
}

qsizetype IniFile::findKey(const Range& range, const QString& key) const {
    for (qsizetype i = range.first; i < range.end; ++i) {
        const std::optional<QString> name = keyName(lines[i]);
        if (name && sameName(*name, key)) return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const std::optional<Range> range = findSection(section);
    if (!range) return std::nullopt;
    const qsizetype line = findKey(*range, key);
    if (line < 0) return std::nullopt;
    const QString& text = lines[line];
    return text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int32_t IniFile::readInteger(const QString& section, const QString& key, int32_t def) const {
    const std::optional<QString> text = value(section, key);
    return text ? strToIntDef(*text, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString line = key + QLatin1Char('=') + value;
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
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
    lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    lines.append(line);
}

void IniFile::writeInteger(const QString& section, const QString& key, int32_t value) {
    setValue(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
