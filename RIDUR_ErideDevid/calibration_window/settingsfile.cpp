#include "settingsfile.h"

#include "logtext.h"
#include "platformpaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <log4cplus/log4cplus.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#else
#include <QTemporaryFile>
#endif

static log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Rerozadoz"));

QVariantMap storedValues(const QSettings &settings, const QStringList &keys)
{
    QVariantMap stored;
    for (const QString &key : keys) {
        if (settings.contains(key))
            stored.insert(key, settings.value(key));
    }
    return stored;
}

bool storeValues(QSettings &settings, const QVariantMap &values)
{
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// How long a store waits for the lock; QSettings writers hold it briefly.
constexpr int lockWaitMs = 5000;
constexpr int lockRetryMs = 10;

// The name of the merged file in a store's folder.
const QString mergedFileName = QStringLiteral("settings.ini");

// Why a file was not read or a store was left undone, as the warning says it.
enum class Cause { NotARegularFile, TooLarge, Unreadable, Unparsable, Locked, NotWritable, Replaced };

QString causeText(Cause cause)
{
    switch (cause) {
    case Cause::NotARegularFile:
        return QStringLiteral("is not a regular file");
    case Cause::TooLarge:
        return QStringLiteral("is larger than %1 bytes").arg(maxSettingsFileBytes);
    case Cause::Unreadable:
        return QStringLiteral("cannot be read");
    case Cause::Unparsable:
        return QStringLiteral("cannot be parsed");
    case Cause::Locked:
        return QStringLiteral("is locked by another writer (lock not taken)");
    case Cause::NotWritable:
        return QStringLiteral("cannot be written in its folder");
    case Cause::Replaced:
        return QStringLiteral("was replaced after it was read");
    }
    return QString();
}

void warnNotRead(const QString &place, Cause cause)
{
    LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                               << toLogText(place) << LOG4CPLUS_TEXT(" ") << toLogText(causeText(cause))
                               << LOG4CPLUS_TEXT("; not read"));
}

bool warnNotStored(const QString &place, Cause cause, const QString &what)
{
    LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                               << toLogText(place) << LOG4CPLUS_TEXT(" ") << toLogText(causeText(cause))
                               << LOG4CPLUS_TEXT("; ") << toLogText(what)
                               << LOG4CPLUS_TEXT(" is not stored"));
    return false;
}

// Why a checked file that did not open is not used.
Cause notOpened(CheckedFile::Status status)
{
    switch (status) {
    case CheckedFile::NotARegularFile:
        return Cause::NotARegularFile;
    case CheckedFile::TooLarge:
        return Cause::TooLarge;
    default:
        return Cause::Unreadable;
    }
}

// The bytes of a checked file under a name that QSettings can open, without
// touching any folder: a memory file on Linux, a temporary file elsewhere.
// The bytes are those checked, never more than the checked size.
class SettingsCopy
{
public:
    explicit SettingsCopy(CheckedFile &file)
    {
#ifdef Q_OS_LINUX
        fd = ::memfd_create("settings", MFD_CLOEXEC);
        QFile copy;
        if (fd < 0 || !copy.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)
            || !file.copyTo(copy) || !copy.flush())
            return;
        // QSettings keeps what it read of a name, and uses it again for that
        // name while size and modification time stay: each copy, under a
        // name that the next one may take, gets a time of its own.
        static std::atomic<qint64> copies{0};
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(++copies), 0}};
        valid = ::futimens(fd, times) == 0;
#else
        valid = copy.open() && file.copyTo(copy) && copy.flush();
#endif
    }
    ~SettingsCopy()
    {
#ifdef Q_OS_LINUX
        if (fd >= 0)
            ::close(fd);
#endif
    }
    SettingsCopy(const SettingsCopy &) = delete;
    SettingsCopy &operator=(const SettingsCopy &) = delete;

    bool isValid() const { return valid; }
    QString fileName() const
    {
#ifdef Q_OS_LINUX
        return QString::fromStdString(nameOfOpenFile(fd));
#else
        return copy.fileName();
#endif
    }

private:
    bool valid = false;
#ifdef Q_OS_LINUX
    int fd = -1;
#else
    QTemporaryFile copy;
#endif
};

// Where a write to the path lands: what its chain of symbolic links leads
// to, the path itself when it is none.
QString linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink() && depth < 128; ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

// QLockFile removes a stale lock file under a second lock beside it.
const QString staleRemovalSuffix = QStringLiteral(".rmlock");

// Removes a lock file that a writer killed between making it and writing
// its owner into it left empty. QLockFile would take such a file for a held
// lock until it is 30 s old; but every writer that holds such a lock holds a
// lock on the file itself as well, as QLockFile does (flock), and here
// nothing does. Younger than a second, it may be the one a writer is making
// now.
void removeEmptyLockOfTheKilled(const QString &lockName)
{
#ifdef Q_OS_UNIX
    // Only an empty regular file opens.
    const CheckedFile lock(lockName, 0);
    struct stat status;
    if (lock.isOpen() && ::fstat(lock.descriptor(), &status) == 0 && ::time(nullptr) - status.st_mtime > 1
        && ::flock(lock.descriptor(), LOCK_EX | LOCK_NB) == 0 && lock.isStillAt(lockName))
        QFile::remove(lockName);
#else
    Q_UNUSED(lockName)
#endif
}

// Takes the lock within lockWaitMs. Tried often rather than with QLockFile's
// growing pauses, so that a writer that stores again and again cannot keep
// it from being taken.
bool takeLock(QLockFile &lock, const QString &lockName)
{
    const QDeadlineTimer deadline(lockWaitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        removeEmptyLockOfTheKilled(lockName);
        removeEmptyLockOfTheKilled(lockName + staleRemovalSuffix);
        QThread::msleep(lockRetryMs);
    }
    return true;
}

// Under the lock: the lock with which a writer killed while removing a stale
// lock was doing so goes, as QLockFile removes a stale lock.
void removeStaleRemovalLock(const QString &lockName)
{
    const QString name = lockName + staleRemovalSuffix;
    if (!QFileInfo::exists(name) || holdsOtherThanAFile(name))
        return;
    removeEmptyLockOfTheKilled(name);
    QLockFile removal(name);
    if (removal.tryLock(0))
        removal.unlock();
}

#ifdef Q_OS_UNIX
// Removes the files in the folder open at the descriptor, and then the
// folder by its name. Whatever may have taken that name since, a link to
// another folder say, is not followed.
void removeFolderOpenAt(int fd, const QString &path)
{
    const int listFd = ::dup(fd);
    DIR *const entries = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!entries) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(entries);
    ::rmdir(QFile::encodeName(path).constData());
}
#endif

// A folder of this user's own beside the file to replace, for QSettings to
// merge the values in, removed with its content when the store ends. While
// the store lasts it holds a lock on the folder itself, by which a store of
// the same file through another name sees that it is in use.
class StoreFolder
{
public:
    explicit StoreFolder(const QString &target)
        : folder(SettingsFile::storeFolderPrefix(target) + QStringLiteral("XXXXXX"))
    {
        if (!folder.isValid())
            return;
#ifdef Q_OS_UNIX
        folder.setAutoRemove(false);
        fd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ::rmdir(QFile::encodeName(folder.path()).constData());
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return;
#endif
        valid = true;
    }
    ~StoreFolder()
    {
#ifdef Q_OS_UNIX
        if (fd >= 0) {
            removeFolderOpenAt(fd, folder.path());
            ::close(fd);
        }
#endif
    }
    StoreFolder(const StoreFolder &) = delete;
    StoreFolder &operator=(const StoreFolder &) = delete;

    bool isValid() const { return valid; }
    QString filePath(const QString &name) const { return folder.filePath(name); }

    // Removes the folders that stores of the file left when they were
    // killed; those in use by a store under way are kept.
    static void removeLeftovers(const QString &target)
    {
        const QFileInfo prefix(SettingsFile::storeFolderPrefix(target));
        const QDir dir = prefix.dir();
        const QStringList names = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            if (!name.startsWith(prefix.fileName()) || name.size() != prefix.fileName().size() + 6)
                continue;
            const QString leftover = dir.filePath(name);
#ifdef Q_OS_UNIX
            const int leftoverFd = ::open(QFile::encodeName(leftover).constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (leftoverFd < 0)
                continue;
            if (::flock(leftoverFd, LOCK_EX | LOCK_NB) == 0)
                removeFolderOpenAt(leftoverFd, leftover);
            ::close(leftoverFd);
#else
            QDir(leftover).removeRecursively();
#endif
        }
    }

private:
    QTemporaryDir folder;
    bool valid = false;
#ifdef Q_OS_UNIX
    int fd = -1;
#endif
};

// The mode of the checked file; that of a new file when none was there.
QFileDevice::Permissions modeOf(const CheckedFile &file, const QString &newFile)
{
    QFile checked;
    if (file.isOpen() && checked.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return checked.permissions();
    return QFile(newFile).permissions();
}

} // namespace

SettingsFile::SettingsFile(const QString &path)
    : path(path)
{
}

QString SettingsFile::lockPath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".lock");
}

QString SettingsFile::storeFolderPrefix(const QString &target)
{
    return target + QStringLiteral(".store-");
}

QVariantMap SettingsFile::values(const QStringList &keys) const
{
    CheckedFile file(path, maxSettingsFileBytes);
    if (file.status() == CheckedFile::Missing) {
        // A link to nothing is told, as anything else that is not a file.
        if (holdsOtherThanAFile(path))
            warnNotRead(path, Cause::NotARegularFile);
        return QVariantMap();
    }
    if (!file.isOpen()) {
        warnNotRead(path, notOpened(file.status()));
        return QVariantMap();
    }
    const SettingsCopy copy(file);
    if (!copy.isValid()) {
        warnNotRead(path, Cause::Unreadable);
        return QVariantMap();
    }
    return storedValues(QSettings(copy.fileName(), QSettings::IniFormat), keys);
}

bool SettingsFile::setValues(const QVariantMap &values, const QString &what) const
{
    // QLockFile opens a lock file that is there to read it: a FIFO there
    // would hold the window up.
    const QString lockName = lockPath(path);
    for (const QString &place : {path, lockName}) {
        if (holdsOtherThanAFile(place))
            return warnNotStored(place, Cause::NotARegularFile, what);
    }
    // The folder is made when missing, as QSettings does.
    if (!QDir().mkpath(QFileInfo(lockName).absolutePath()))
        return warnNotStored(path, Cause::NotWritable, what);
    QLockFile lock(lockName);
    if (!takeLock(lock, lockName)) {
        return warnNotStored(path, lock.error() == QLockFile::LockFailedError ? Cause::Locked
                                                                              : Cause::NotWritable,
                             what);
    }

    // What stores killed midway left goes first.
    removeStaleRemovalLock(lockName);
    // A link to the file stays a link: what it leads to is read and replaced.
    const QString target = linkTarget(path);
    StoreFolder::removeLeftovers(target);
    CheckedFile file(target, maxSettingsFileBytes);
    if (!file.isOpen() && file.status() != CheckedFile::Missing)
        return warnNotStored(path, notOpened(file.status()), what);

    // The checked content with the values, merged by QSettings in a new file
    // in the folder of the one it replaces; a missing file is an empty start.
    const StoreFolder folder(target);
    if (!folder.isValid())
        return warnNotStored(path, Cause::NotWritable, what);
    const QString merged = folder.filePath(mergedFileName);
    {
        QFile copy(merged);
        if (!copy.open(QIODevice::WriteOnly))
            return warnNotStored(path, Cause::NotWritable, what);
        // A file that changed in size since the check is not read whole.
        if (file.isOpen() && !file.copyTo(copy))
            return warnNotStored(path, copy.error() == QFileDevice::NoError ? Cause::Unreadable
                                                                            : Cause::NotWritable,
                                 what);
        if (!copy.flush())
            return warnNotStored(path, Cause::NotWritable, what);
    }
    {
        QSettings settings(merged, QSettings::IniFormat);
        // QSettings would write what it could parse and drop the rest.
        settings.allKeys();
        if (settings.status() == QSettings::FormatError)
            return warnNotStored(path, Cause::Unparsable, what);
        if (!storeValues(settings, values))
            return warnNotStored(path, Cause::NotWritable, what);
    }
    if (!QFile::setPermissions(merged, modeOf(file, merged)))
        return warnNotStored(path, Cause::NotWritable, what);

    // Something put in the place since the read, another writer's file
    // (one that takes no lock) or anything else, is not overwritten.
    if (!file.isStillAt(target)) {
        return warnNotStored(path,
                             holdsOtherThanARegularFileItself(target) ? Cause::NotARegularFile
                                                                      : Cause::Replaced,
                             what);
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(merged).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error)
        return warnNotStored(path, Cause::NotWritable, what);
    return true;
}
