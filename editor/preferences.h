#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class IniFile;
class QWidget;

// Per-user settings kept between runs: the main window's placement and the interface language,
// in section [Pref] of pref.ini in the user's configuration folder (Orvandell/Zembrolat). Reading
// never reports anything: a missing or damaged file gives the program's defaults.

// The full path of pref.ini, found once per run; empty when the user has no configuration folder
// (the preferences are then off).
QString getPrefFilePath();

// The stored interface language: 1 Spanish, 2 English, 0 when none is stored.
int32_t loadLanguagePref();
// Stores the language. A file that cannot be written throws Exception saying that the choice was
// not stored, naming the file and the reason (in the interface language), and so does one that is
// never rewritten (not a regular file, or too large or unreadable, which is left as it is), a
// folder of its that cannot be made (named with the reason) and a user without a configuration
// folder.
void saveLanguagePref(int32_t lang);
// Applies the stored position, size and maximised state to the main window.
void loadWindowPrefs(QWidget& window);
// Stores the main window's placement; failures are passed over quietly.
void saveWindowPrefs(const QWidget& window);

// Where a window goes: its position (of the frame), its size (without the frame) and whether it
// is maximised.
struct WindowPlacement {
    QPoint position;
    QSize size;
    bool maximized = false;
};

// What the desktop offers a window: the room for one (available area of the whole desktop) and
// each screen's available area. Where the window system lets no program place its windows
// (Wayland) positions are neither read nor stored.
struct DesktopRoom {
    QRect available;
    QList<QRect> screens;
    bool positions = true;
};

// The placement stored in prefs applied to current: values that are missing or no integers keep
// current's; the size is kept between minimum and the desktop's room (the minimum wins on a
// smaller desktop) and is read only when the window was not maximised; a position that would put
// the window's title strip on no screen goes back to current's.
WindowPlacement restoredPlacement(const IniFile& prefs, const WindowPlacement& current,
                                  QSize minimum, const DesktopRoom& desktop);
// Writes placement into prefs: the position (where the window system gives one) and InitMax
// always, the size only when the window is not maximised, so that the file keeps the normal
// size of an earlier close.
void storePlacement(IniFile& prefs, const WindowPlacement& placement, bool positions);
