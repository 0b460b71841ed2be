#pragma once

#include <QByteArray>
#include <QString>

// A file that is never seen half written: the new contents go into a new file made beside the
// target, which takes the target's place only once all of it has reached the disk. A failure at
// any step leaves the target as it was and removes the new file. The target is never opened
// for writing, so nothing can truncate it. A link is followed: the file it names is replaced and
// the link stays. Errors are errno values, 0 for none.
class ReplacementFile {
public:
    // Where a failure happened.
    enum class Step {
        None,
        Target,  // the target is there but may not be written (or is not reachable)
        Create,  // no new file could be made in the target's folder
        Write,   // writing, flushing or closing the new file
        Replace, // putting the new file in the target's place
    };

    explicit ReplacementFile(const QString& target);
    // A file that was not committed goes.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file: the old file's permissions, or 0666 less the umask for a new one.
    int open();
    // The new file's descriptor while it is open; -1 otherwise.
    int handle() const { return fd; }
    // Writes all of data, however many calls it takes.
    int write(const char* data, qint64 size);
    // Puts what was written on the disk and in the target's place.
    int commit();
    // Removes the new file; the target stays as it was.
    void discard();

    // The step of the last failure.
    Step failedStep() const { return failed; }
    // The folder the new file is made in (the folder of the file a link names).
    QString folder() const;

private:
    int fail(Step step, int error);

    QByteArray target;
    QByteArray temporary;
    int fd = -1;
    Step failed = Step::None;
};

// Writes all of data to the file descriptor fd, however many calls it takes. 0, or the errno of
// the write that failed (EIO for one that took nothing).
int writeWhole(int fd, const char* data, qint64 size);

// Writes bytes as the target's new contents through a ReplacementFile. 0, or the errno of the
// step that failed (given in failedAt when it is not null).
int replaceFile(const QString& target, const QByteArray& bytes,
                ReplacementFile::Step* failedAt = nullptr);
