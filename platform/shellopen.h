#pragma once

#include <QUrl>

// Opens url with the program the user chose for it (xdg-open), without waiting for it. False when
// that program could not be started.
bool openWithUserProgram(const QUrl& url);
