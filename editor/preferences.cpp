#include "editor/preferences.h"

// Stand-ins until the preferences file exists: nothing is read or written.

int32_t loadLanguagePref() {
    return 0;
}

void saveLanguagePref(int32_t) {}

void loadWindowPrefs(QWidget&) {}

void saveWindowPrefs(const QWidget&) {}
