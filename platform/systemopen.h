#pragma once

class QFile;

// Opens file by its name for reading, as Qt does. 0 once it is open, else the error number of
// the open that failed, which the system is asked for: Qt tells why an open failed only as text,
// and words some reasons (EACCES, ENOENT, EMFILE, ENOSPC) itself, in its own translation, where
// no error number can be read back from them. A folder is refused with EISDIR, as Qt refuses it.
int openForReading(QFile& file);
