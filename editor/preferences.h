#pragma once

#include <QString>
#include <cstdint>

class QWidget;

// Per-user settings kept between runs: the main window's placement and the interface language.
// Nothing is stored yet: every load finds nothing and every save is dropped.

// The stored interface language: 1 Spanish, 2 English, 0 when none is stored.
int32_t loadLanguagePref();
void saveLanguagePref(int32_t lang);
// Applies the stored position, size and maximised state to the main window.
void loadWindowPrefs(QWidget& window);
// Stores the main window's placement.
void saveWindowPrefs(const QWidget& window);
