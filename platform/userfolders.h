#pragma once

#include <QString>

// The user's folder for per-user program settings (the XDG configuration folder, normally
// ~/.config), created when missing. Empty when the system gives no absolute folder or it cannot
// be created: settings are then simply not kept, never looked for relative to the current folder.
QString getLocalAppDataFolder();
