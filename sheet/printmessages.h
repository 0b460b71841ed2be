#pragma once

#include "platform/printers.h"

#include <QString>

// The message of a printer's failure in the interface language: the heading, what failed and
// where, then the reason (the system's, or CUPS's answer in words of the program's own where it
// has them). A failure of the PDF printer is told as its file not being written, a queue's as a
// job that could not be sent. Empty for no failure.
QString printerFailureText(const PrinterFailure& failure);
