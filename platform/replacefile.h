#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// Errors a replacement gives where no errno says what happened. Never real errno values.
// The target is there but is no regular file (a device, a pipe, a socket).
constexpr int kNotARegularFile = -1;
// The file changed while it was being saved (its name came to lead to another file).
constexpr int kFileChanged = -2;
// The file named (through /proc) has no name left in any folder.
constexpr int kNoNameLeft = -3;
// The file is marked immutable: nobody may change it.
constexpr int kImmutableFile = -4;
// The file is marked append-only: it may grow, never be written over.
constexpr int kAppendOnlyFile = -5;

// A file that is never seen half written: the new contents go into a new file made in the
// target's folder, with the old file's owner, group, permissions, access list and user attributes,
// which takes the target's place only once all of it has reached the disk. Where the file system
// can, the new file has no name until then, so a run that is killed leaves nothing behind. A
// failure at any step leaves the target as it was and removes the new file. Nobody may read the
// new file whom the old one did not let read it.
//
// A file that a new one cannot stand in for keeps its identity instead: one whose owner and group
// a new file cannot be given (a colleague's, saved by a member of the shop's group or of its
// access list), one in a folder that takes no new file or lets none be removed, and one mounted
// over another. The new contents are then written whole beside it (in the temporary folder where
// its folder takes none), room for them is reserved in the file, and only then are they written
// into it; the copy is removed once the file is on the disk. A run killed while it writes into the
// file leaves that whole copy, under a hidden name.
//
// Only a regular file is written, and the name is resolved by the system, so its protections and
// its link limit hold: a link it refuses to follow (somebody else's, in a shared sticky folder) is
// refused, and so is a file it would not let the user open to write over (somebody else's there);
// a link it follows is followed, the file it names is written and the link stays. Errors are errno
// values (or those above), 0 for none.
class ReplacementFile {
public:
    // Where a failure happened.
    enum class Step {
        None,
        // the target is there but may not be replaced (or is not reachable); where the new
        // contents went whole into it and its name then led elsewhere, copyLeft() has them
        Target,
        Create,      // no new file could be made in the target's folder
        Permissions, // the new file could not be given the old one's owner, group or access
        Write,       // writing, syncing or closing the new file
        Copy,        // writing or syncing the new contents' copy in the temporary folder
        Replace,     // putting the new file in the target's place
        Overwrite,   // writing the new contents into the target itself: copyLeft() has them whole
    };

    explicit ReplacementFile(const QString& target);
    // A file that was not committed goes.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file: with the old file's owner, group, permissions, access list and user
    // attributes, or 0666 less the umask (and the folder's default access list) for a new one.
    // Where the new contents must go into the old file itself, opens that for writing too, so
    // that what the system will not allow is known before anything is written.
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
    // Where a failed write into the old file (Overwrite), or one whose name no longer led to it
    // (Target), left the whole new contents; "" otherwise.
    QString copyLeft() const { return leftCopy; }
    // Whether the new contents' copy is made in the temporary folder (the target's folder takes
    // none), which folder() then names.
    bool copyInTemporaryFolder() const { return !copyFolderText.isEmpty(); }
    // The folder the new file is made in: the real folder of the file the links name, once open()
    // has found it; before, or where a folder could not be opened, that folder as named.
    QString folder() const;

private:
    int fail(Step step, int error);
    // Opens the folder the file the name leads to lies in, and finds that file's name there.
    int findTarget();
    // Gives the new file the old one's owner and group; kept tells whether it has them.
    int takeOldOwner(const struct stat& old, bool& kept);
    // Gives the new file the old one's permissions and attributes.
    int takeOldPermissions(const struct stat& old);
    // Opens the old file to write the new contents into it, and makes their copy where there is
    // none yet: in the temporary folder when its own folder takes no new file.
    int openInPlace(const struct stat& old, bool copyElsewhere);
    // Makes the new file, unnamed where the file system can, in the folder it goes in.
    int makeNewFile(mode_t creationMode);
    // Gives the new file a name of its own beside the target: the unnamed file's, or a new file
    // made with creationMode.
    int nameNewFile(mode_t creationMode);
    // Writes the whole new contents into the old file, once there is room for them.
    int overwrite();
    // Makes the new contents' copy readable by the old file's owner, who may need to put it in
    // the file's place.
    void letOwnerRead(const struct stat& old);
    // Keeps the copy of the new contents where it is, as copyLeft().
    void keepCopy();
    // Whether the name still leads to the old file open to be written into: 0, or why not.
    int targetStillNamed();
    // The step a failure to write or sync the new file is: its own, or its copy's in the
    // temporary folder.
    Step writeStep() const { return copyInTemporaryFolder() ? Step::Copy : Step::Write; }
    // The folder the new file is in, and its name for messages.
    int newFileFolder() const { return copyFolderFd >= 0 ? copyFolderFd : folderFd; }
    const QByteArray& newFileFolderText() const {
        return copyFolderText.isEmpty() ? folderText : copyFolderText;
    }
    void closeFolder();

    QString named;
    // The real folder of the file to replace (a descriptor that only finds files), and that
    // file's name in it; every step works from there, never from a path again.
    int folderFd = -1;
    QByteArray targetName;
    // The folder's name for messages: the real one once it is open, the one named before.
    QByteArray folderText;
    // The new file's name in the folder while it has one.
    QByteArray temporary;
    int fd = -1;
    // The new file has no name yet.
    bool unnamed = false;
    // The old file, open for writing the new contents into, when they go there.
    int targetFd = -1;
    // The folder the new file is made in when it is not the target's, and its name.
    int copyFolderFd = -1;
    QByteArray copyFolderText;
    QString leftCopy;
    Step failed = Step::None;
};

// Makes a file without a name in folder (from base, as openat takes them), which a run that is
// killed leaves nothing of, and which is reached through /proc until it is linked somewhere: its
// descriptor, open for writing; -1 with errno 0 where the folder's file system (or a system
// without /proc) has no such files; -1 with errno for any other failure.
int openUnnamedFile(int base, const char* folder, mode_t mode);

// Writes all of data to the file descriptor fd, however many calls it takes. 0, or the errno of
// the write that failed (EIO for one that took nothing).
int writeWhole(int fd, const char* data, qint64 size);

// What replaceFile did: 0 or the errno of the step that failed, and the folder the new file was to
// be made in.
struct Replacement {
    int error = 0;
    ReplacementFile::Step step = ReplacementFile::Step::None;
    QString folder;
    // Where a failed write into the old file left the whole new contents.
    QString copyLeft;
};
// Writes bytes as the target's new contents through a ReplacementFile.
Replacement replaceFile(const QString& target, const QByteArray& bytes);

// For tests: what a replacement does at some of its steps. Process-wide; empty ones do nothing.
struct ReplacementHooks {
    // Called with the new file's descriptor as soon as it is made, before anything else.
    std::function<void(int fd)> created;
    // Called where the new file is synced; a non-zero errno it returns is the sync's failure.
    std::function<int()> sync;
    // Called where a file without a name is made (openUnnamedFile); a non-zero errno it returns
    // is that open's failure (EOPNOTSUPP: a file system that has no unnamed files).
    std::function<int()> unnamedOpen;
    // Called where the unnamed new file is given its name; a non-zero errno it returns is that
    // link's failure.
    std::function<int()> link;
    // Called where the new contents, whole beside it, are about to be written into the old file;
    // a non-zero errno it returns is that write's failure.
    std::function<int()> overwrite;
    // Called where room for the new contents is reserved in the old file; a non-zero errno it
    // returns is that reservation's failure (EOPNOTSUPP: a file system that reserves nothing).
    std::function<int()> reserve;
    // Called before each step of writing into the old file (done: the bytes in so far); a
    // non-zero errno it returns is that step's failure.
    enum class Into { Chunk, Truncate, Sync, Close };
    std::function<int(Into step, qint64 done)> into;
    // As on a system without /proc.
    bool noProc = false;
    // The system's protection of files in shared folders, instead of its own setting.
    std::optional<int> sharedFolderProtection;
};
void setReplacementHooks(ReplacementHooks hooks);
