#pragma once

#include <QString>

// The system's text for an error number, as strerror gives it.
QString systemErrorText(int errorNumber);
