#pragma once

class QUrl;

// Opens a file or a web address with the program the user's desktop has chosen for it
// (xdg-open), without waiting for that program. False when the opener could not be started.
bool openWithUserProgram(const QUrl& url);
