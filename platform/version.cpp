#include "platform/version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>

// The version record: a marker followed by the four numbers as little-endian 16-bit values and a
// check word. It lives in its own section so that the linker keeps it and it is easy to find with
// binary tools; readFileVersion finds it by scanning the file for the marker.

namespace {

constexpr size_t kMarkerSize = 16;
constexpr size_t kFieldCount = 5; // major, minor, release, build, check

struct VersionRecord {
    unsigned char marker[kMarkerSize];
    unsigned char fields[kFieldCount * 2];
};

constexpr uint16_t checkWord(uint16_t major, uint16_t minor, uint16_t release, uint16_t build) {
    return uint16_t(0x5A17u ^ major ^ uint16_t(minor << 3) ^ uint16_t(release << 6) ^
                    uint16_t(build << 9));
}

constexpr unsigned char lo(unsigned v) {
    return static_cast<unsigned char>(v & 0xFFu);
}
constexpr unsigned char hi(unsigned v) {
    return static_cast<unsigned char>((v >> 8) & 0xFFu);
}

constexpr uint16_t kCheck =
    checkWord(ZBL_VERSION_MAJOR, ZBL_VERSION_MINOR, ZBL_VERSION_RELEASE, ZBL_VERSION_BUILD);

// Not const: debug information would otherwise carry a second copy of a const record's value.
__attribute__((used, retain, section(".zbl_version"))) VersionRecord kVersionRecord = {
    {0x89, 'Z', 'B', 'L', '-', 'v', 'e', 'r', 's', 'i', 'o', 'n', '\r', '\n', 0x1A, '\n'},
    {lo(ZBL_VERSION_MAJOR), hi(ZBL_VERSION_MAJOR), lo(ZBL_VERSION_MINOR), hi(ZBL_VERSION_MINOR),
     lo(ZBL_VERSION_RELEASE), hi(ZBL_VERSION_RELEASE), lo(ZBL_VERSION_BUILD), hi(ZBL_VERSION_BUILD),
     lo(kCheck), hi(kCheck)}};

// The marker is taken from the record through a volatile pointer so that the compiler cannot fold
// it into a second copy elsewhere in the file, which the scan could find first.
const unsigned char* volatile markerSource = kVersionRecord.marker;

uint16_t field(const unsigned char* fields, size_t index) {
    return uint16_t(fields[index * 2] | (fields[index * 2 + 1] << 8));
}

// The first marker in data followed by fields whose check word matches.
const unsigned char* findRecordFields(const unsigned char* data, size_t size) {
    unsigned char marker[kMarkerSize];
    std::memcpy(marker, markerSource, kMarkerSize);
    const unsigned char* p = data;
    const unsigned char* const end = data + size;
    while (size_t(end - p) >= sizeof(VersionRecord)) {
        const void* hit = memmem(p, size_t(end - p), marker, kMarkerSize);
        if (!hit) return nullptr;
        const auto* at = static_cast<const unsigned char*>(hit);
        if (size_t(end - at) < sizeof(VersionRecord)) return nullptr;
        const unsigned char* fields = at + kMarkerSize;
        if (field(fields, 4) ==
            checkWord(field(fields, 0), field(fields, 1), field(fields, 2), field(fields, 3)))
            return fields;
        p = at + 1;
    }
    return nullptr;
}

} // namespace

void readFileVersion(FileVersionInfo& info, const QString& path) {
    info = FileVersionInfo();
    info.path = path;

    // Only regular files: opening a FIFO or a device could block or never end.
    const QFileInfo fileInfo(path);
    if (path.isEmpty() || !fileInfo.isFile()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const qint64 size = file.size();
    if (size < qint64(sizeof(VersionRecord))) return;

    const unsigned char* data = file.map(0, size);
    size_t length = size_t(size);
    QByteArray contents;
    if (!data) {
        contents = file.readAll();
        data = reinterpret_cast<const unsigned char*>(contents.constData());
        length = size_t(contents.size());
    }
    if (const unsigned char* fields = findRecordFields(data, length)) {
        info.major = field(fields, 0);
        info.minor = field(fields, 1);
        info.release = field(fields, 2);
        info.build = field(fields, 3);
    }
}

QString versionText(const FileVersionInfo& info) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(info.major)
        .arg(info.minor)
        .arg(info.release)
        .arg(info.build);
}

FileVersionInfo programVersion() {
    // The running program cannot change its version: its file is read once.
    static const FileVersionInfo version = [] {
        QString path;
        if (QCoreApplication::instance()) path = QCoreApplication::applicationFilePath();
        if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        FileVersionInfo info;
        readFileVersion(info, path);
        return info;
    }();
    return version;
}

int32_t majorMinorVersion(const FileVersionInfo& info) {
    return info.major * 100 + info.minor;
}

QString builtVersionText() {
    // Reading the record here also makes every program that links this file carry it.
    FileVersionInfo info;
    info.major = kVersionRecord.fields[0] | (kVersionRecord.fields[1] << 8);
    info.minor = kVersionRecord.fields[2] | (kVersionRecord.fields[3] << 8);
    info.release = kVersionRecord.fields[4] | (kVersionRecord.fields[5] << 8);
    info.build = kVersionRecord.fields[6] | (kVersionRecord.fields[7] << 8);
    return versionText(info);
}
