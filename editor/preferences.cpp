#include "editor/preferences.h"

#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/userfolders.h"
#include "sheet/printmessages.h"
#include "sheet/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

namespace {

const QString kSection = QStringLiteral("Pref");

// The strip along a window's top edge that the user grabs to move it: it must be on a screen,
// with at least this much of it showing.
constexpr int kTitleStripHeight = 30;
constexpr int kTitleStripMinWidth = 40;
constexpr int kTitleStripMinHeight = 15;

// Makes the folder of pref.ini; false when there is none to be had.
bool makePrefFolder(const QString& path) {
    return !path.isEmpty() && makeFolderPath(QFileInfo(path).absolutePath()) == 0;
}

// Why path cannot be opened for reading: its errno, EIO when it opens after all (the read
// itself failed).
int openForReadingError(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return EIO;
}

// The preferences as they are now, for a change. A file that is there but is not ours to rewrite
// (not a regular file, too large to be one, or unreadable) is left alone: nullopt, with the
// reason in why.
std::optional<IniFile> readForUpdate(const QString& path, QString* why = nullptr) {
    IniFile prefs;
    if (prefs.load(path)) return prefs;
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink()) return prefs;
    if (why) {
        if (file.isDir())
            *why = systemErrorLangText(EISDIR);
        else if (!file.exists())
            *why = systemErrorLangText(ENOENT);
        else if (!file.isFile())
            *why = langText(165);
        else if (file.size() >= IniFile::kMaxSize)
            *why = systemErrorLangText(EFBIG);
        else
            *why = systemErrorLangText(openForReadingError(path));
    }
    return std::nullopt;
}

bool titleStripReachable(QPoint position, int width, const QList<QRect>& screens) {
    const QRect strip(position, QSize(std::max(width, kTitleStripMinWidth), kTitleStripHeight));
    for (const QRect& screen : screens) {
        const QRect shown = strip.intersected(screen);
        if (shown.width() >= kTitleStripMinWidth && shown.height() >= kTitleStripMinHeight)
            return true;
    }
    return false;
}

DesktopRoom desktopRoom(const QWidget& window) {
    DesktopRoom room;
    room.positions = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QScreen* screen = window.screen() ? window.screen() : primary;
    if (screen) room.available = screen->availableVirtualGeometry();
    for (const QScreen* each : QGuiApplication::screens())
        room.screens.append(each->availableGeometry());
    return room;
}

WindowPlacement currentPlacement(const QWidget& window) {
    return {window.pos(), window.size(), window.isMaximized()};
}

} // namespace

QString getPrefFilePath() {
    static const QString path = [] {
        const QString folder = getLocalAppDataFolder();
        if (folder.isEmpty()) return QString();
        return folder + QStringLiteral("/Orvandell/Zembrolat/pref.ini");
    }();
    return path;
}

WindowPlacement restoredPlacement(const IniFile& prefs, const WindowPlacement& current,
                                  QSize minimum, const DesktopRoom& desktop) {
    WindowPlacement placement = current;
    if (desktop.positions) {
        placement.position.setY(
            prefs.readInteger(kSection, QStringLiteral("Top"), current.position.y()));
        placement.position.setX(
            prefs.readInteger(kSection, QStringLiteral("Left"), current.position.x()));
    }
    placement.maximized = prefs.readBool(kSection, QStringLiteral("InitMax"), current.maximized);
    if (!placement.maximized) {
        // Only what the file holds is kept within reach; a missing key keeps the window's size.
        const QSize room = desktop.available.size();
        const auto fit = [&prefs](const QString& key, int current, int least, int most) {
            const int32_t missing = std::numeric_limits<int32_t>::min();
            const int32_t stored = prefs.readInteger(kSection, key, missing);
            if (stored == missing) return current;
            return most > 0 ? std::max(least, std::min(stored, most)) : std::max(least, stored);
        };
        placement.size = QSize(
            fit(QStringLiteral("Width"), current.size.width(), minimum.width(), room.width()),
            fit(QStringLiteral("Height"), current.size.height(), minimum.height(), room.height()));
    }
    // A window whose title strip is on no screen could not be moved back into view.
    if (desktop.positions &&
        !titleStripReachable(placement.position, placement.size.width(), desktop.screens))
        placement.position = current.position;
    return placement;
}

void storePlacement(IniFile& prefs, const WindowPlacement& placement, bool positions) {
    if (positions) {
        prefs.writeInteger(kSection, QStringLiteral("Top"), placement.position.y());
        prefs.writeInteger(kSection, QStringLiteral("Left"), placement.position.x());
    }
    prefs.writeBool(kSection, QStringLiteral("InitMax"), placement.maximized);
    if (placement.maximized) return;
    prefs.writeInteger(kSection, QStringLiteral("Width"), placement.size.width());
    prefs.writeInteger(kSection, QStringLiteral("Height"), placement.size.height());
}

int32_t loadLanguagePref() {
    IniFile prefs;
    if (!prefs.load(getPrefFilePath())) return 0;
    return prefs.readInteger(kSection, QStringLiteral("lang"), 0);
}

void saveLanguagePref(int32_t lang) {
    const QString path = getPrefFilePath();
    // Anything that keeps the choice from being stored is said, as a failed write is: the
    // choice would not come back. The texts are in the interface language, which the switch has
    // already changed.
    const QString notStored = langText(236) + QStringLiteral("\n\n");
    const auto failed = [&notStored](const QString& where, const QString& reason) {
        return Exception(notStored + QDir::toNativeSeparators(where) + QStringLiteral("\n\n") +
                         reason);
    };
    if (path.isEmpty()) throw Exception(notStored + langText(180));
    QString folder;
    if (const int error = makeFolderPath(QFileInfo(path).absolutePath(), &folder))
        throw failed(folder, systemErrorLangText(error));
    QString why;
    std::optional<IniFile> prefs = readForUpdate(path, &why);
    if (!prefs) throw failed(path, why);
    prefs->writeInteger(kSection, QStringLiteral("lang"), lang);
    if (Replacement written; !prefs->save(path, &written))
        throw failed(path, replacementFailureText(written));
}

void loadWindowPrefs(QWidget& window) {
    const QString path = getPrefFilePath();
    if (!makePrefFolder(path)) return;
    IniFile prefs;
    if (!prefs.load(path)) return;
    const DesktopRoom desktop = desktopRoom(window);
    const WindowPlacement placement =
        restoredPlacement(prefs, currentPlacement(window), window.minimumSize(), desktop);
    if (desktop.positions) window.move(placement.position);
    if (placement.maximized) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    } else {
        window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
        window.resize(placement.size);
    }
}

void saveWindowPrefs(const QWidget& window) {
    const QString path = getPrefFilePath();
    if (!makePrefFolder(path)) return;
    std::optional<IniFile> prefs = readForUpdate(path);
    if (!prefs) return;
    storePlacement(*prefs, currentPlacement(window), desktopRoom(window).positions);
    prefs->save(path);
}
