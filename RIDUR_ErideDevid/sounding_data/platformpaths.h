#pragma once
// The few places where the program meets the file system of its platform.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <string>

class QFile;
class QIODevice;
class QTemporaryFile;

// The largest settings file that is read or replaced: 1 MiB.
constexpr qint64 maxSettingsFileBytes = 1024 * 1024;

// The suite's program-data folder, ending with a separator: the value of
// "ProgramData" followed by "Quillmere Vadidaro" and "qhvx". When
// "ProgramData" is unset the user's generic data location takes its place.
// Outside Windows the folder is created when missing.
QString programDataFolder();

// The data folder of the installed PROJ.
QString installedProjFolder();

// Opens the file read-only when its name leads to a regular file (through
// symbolic links). Anything else, a FIFO or a device for instance, is not
// opened and gives false at once: such an open or read may never return. A
// name holding a NUL character names no file.
bool openRegularFile(QFile &file);

// A file opened for reading once, through symbolic links, and checked on
// that descriptor: a regular file of at most the given size. Anything else
// (a FIFO, a device, a folder, or a link to one) is refused before it is
// opened, and the open itself never blocks. What is read is what was
// checked; whatever is put at the name afterwards, a FIFO say, is never
// opened.
class CheckedFile
{
public:
    enum Status { Opened, Missing, NotARegularFile, TooLarge, Unreadable };

    CheckedFile(const QString &path, qint64 maxBytes);
    ~CheckedFile();

    Status status() const { return state; }
    bool isOpen() const { return state == Opened; }

    // Up to maxBytes of the content from the start; empty when not open.
    QByteArray read(qint64 maxBytes);
    // The whole content into the device; false when not all of it got there.
    bool copyTo(QIODevice &device);
    // The open descriptor, closed with this object; -1 when not open.
    int descriptor() const { return fd; }
    // The size the file had when checked.
    qint64 size() const { return fileSize; }
    // Whether the path (through symbolic links) still leads to the file
    // that was checked; for a missing one, whether nothing is there yet.
    // Found without opening anything.
    bool isStillAt(const QString &path) const;

    // For tests: called with the path of each file once it has passed the
    // check and before anything is read from it.
    static void setCheckedHook(void (*hook)(const QString &path));

    CheckedFile(const CheckedFile &) = delete;
    CheckedFile &operator=(const CheckedFile &) = delete;

private:
    int fd = -1;
    Status state = Unreadable;
    qint64 fileSize = 0;
};

// A name under which the file open at the descriptor is opened again, the
// same file whatever its own name leads to by then: "/proc/self/fd/N" on
// Linux, "/dev/fd/N" on other Unix systems; empty where there is none.
std::string nameOfOpenFile(int fd);

// A copy of a file read as a CheckedFile, in a temporary file of this user's
// own, for a library that reads only by name; removed with this object.
class CheckedCopy
{
public:
    CheckedCopy(const QString &path, qint64 maxBytes);
    ~CheckedCopy();

    CheckedFile::Status status() const { return state; }
    // Empty when there is no copy.
    QString fileName() const;

    CheckedCopy(const CheckedCopy &) = delete;
    CheckedCopy &operator=(const CheckedCopy &) = delete;

private:
    CheckedFile::Status state;
    QTemporaryFile *copy = nullptr;
};

#ifdef Q_OS_UNIX
// A copy of a file read as a CheckedFile, for a library that reads only by
// name, in a folder of the user's own: the prefix followed by six random
// characters, mode 0600. It is locked (flock) from before it is written
// until it is removed, with this object. A copy whose process ended without
// removing it (killed, say) is locked by no one: removeUnheldCopies removes
// it at the next start, and never one a live process holds.
class HeldCopy
{
public:
    HeldCopy(const CheckedFile &source, const QString &folder, const QString &prefix);
    ~HeldCopy();

    bool exists() const { return fd >= 0; }
    // Empty when there is no copy.
    QString fileName() const;
    // When there is no copy, why, in one line.
    QString problem() const { return why; }

    // Removes the copies with the prefix in the folder that no process holds.
    static void removeUnheldCopies(const QString &folder, const QString &prefix);

    HeldCopy(const HeldCopy &) = delete;
    HeldCopy &operator=(const HeldCopy &) = delete;

private:
    void remove();

    int fd = -1;
    QByteArray name;
    QString why;
};
#endif

// Whether something other than a regular file is at the path: a FIFO, a
// device, a folder, or a symbolic link to one of them or to nothing. Found
// without opening anything.
bool holdsOtherThanAFile(const QString &path);

// Whether something other than a regular file is at the path itself: a
// symbolic link (to a file too), a FIFO, a device or a folder; what a
// CheckedFile does not read for what it is. Found without opening anything.
bool holdsOtherThanARegularFileItself(const QString &path);

// Creates the file with the content when nothing is at the path, not even a
// symbolic link (dangling or not). False when something is there or the file
// could not be written whole.
bool createFile(const std::filesystem::path &path, const std::string &content);
