#pragma once

#include "platform/replacefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// A small INI file of "[Section]" headers and "Key=Value" lines, read and written as a Windows
// profile file or Python's configparser would: section and key names match ignoring case, blanks
// around names and values are dropped, lines starting with ';' or '#' are comments. Changing a
// value rewrites only its own line (or adds one) and keeps every other line as it was.
class IniFile {
public:
    // The largest file read; anything bigger is taken for no file at all.
    static constexpr qint64 kMaxSize = 64 * 1024;

    IniFile() = default;
    // Lines of text; a leading UTF-8 byte-order mark and CR LF line ends are kept for writing.
    // Names and values are UTF-8; other lines are kept byte for byte.
    explicit IniFile(const QByteArray& contents);

    // Reads path. False, with nothing read, when it is missing, is not a regular file (a FIFO
    // or a device is never opened for reading in a way that could block), is kMaxSize or larger,
    // or cannot be read.
    bool load(const QString& path);
    // Writes the text atomically (a failed write leaves the old file whole); a link is followed to
    // the file it names. False, with what failed in written, when it could not.
    bool save(const QString& path, Replacement* written = nullptr) const;

    // The first value of key in the first section of that name.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // The value as an integer (decimal, or "$"/"0x" hexadecimal); def when missing or not one.
    int32_t readInteger(const QString& section, const QString& key, int32_t def) const;
    // An integer other than 0 is true; def when missing or not an integer.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Replaces the key's line, or adds "key=value" at the end of the section (a new section at
    // the end of the file when there is none).
    void setValue(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int32_t value);
    // "1" or "0".
    void writeBool(const QString& section, const QString& key, bool value);

    QByteArray contents() const;

private:
    // The lines of the section's body, [first, end), or nullopt when there is no such section.
    struct Range {
        qsizetype first;
        qsizetype end;
    };
    std::optional<Range> findSection(const QString& section) const;
    // Index of the key's line within range, or -1.
    qsizetype findKey(const Range& range, const QString& key) const;

    QList<QByteArray> lines;
    bool byteOrderMark = false;
    bool crlf = false;
};

// The contents of a regular file smaller than maxBytes, read without ever blocking on a FIFO or
// a device; nullopt for anything else.
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 maxBytes);
