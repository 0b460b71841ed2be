#pragma once

#include "platform/printers.h"
#include "platform/replacefile.h"

#include <QString>

// The message of a printer's failure in the interface language: the heading, what failed and
// where, then the reason (the system's, or CUPS's answer in words of the program's own where it
// has them). A failure of the PDF printer is told as its file not being written, a queue's as a
// job that could not be sent. Empty for no failure.
QString printerFailureText(const PrinterFailure& failure);

// The message of a file that could not be saved, below the sentence that names it: the step that
// failed where the file itself may well be writable (the folder its new file goes in, the
// permissions, the new file's taking its place, where the new contents were left), then the
// reason.
QString replacementFailureText(const Replacement& written);
