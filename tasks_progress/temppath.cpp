#include "temppath.h"

#include <QDir>
#include <QFile>

#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace TasksProgress {

#ifdef Q_OS_UNIX
namespace {

const char *const suiteFolders[] = {"Quillmere Vadidaro", "qhvx"};

// A descriptor that closes itself.
class Folder
{
public:
    explicit Folder(int fd = -1) : fd(fd) {}
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    Folder(Folder &&other) noexcept : fd(other.fd) { other.fd = -1; }
    Folder &operator=(Folder &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }

    int fd;
};

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The value of the variable when it is an absolute path that file names
// hold unchanged and that is not the file-system root; else empty, with the
// problem told unless the variable is unset or relative.
QByteArray absoluteFolder(const char *variable, QString *problem)
{
    const QByteArray value = qgetenv(variable);
    if (!value.startsWith('/'))
        return QByteArray();
    const QString name = QFile::decodeName(value);
    if (QString::fromUtf8(value).toUtf8() != value || value.contains('\0') || QFile::encodeName(name) != value)
        *problem = QStringLiteral("%1 holds bytes that are not UTF-8").arg(QLatin1String(variable));
    else if (QDir::cleanPath(name) == QLatin1String("/"))
        *problem = QStringLiteral("%1 is the file-system root").arg(QLatin1String(variable));
    return problem->isEmpty() ? value : QByteArray();
}

// The user's cache home, empty when there is none.
QByteArray cacheHome(QString *problem)
{
    // A relative "XDG_CACHE_HOME" counts as unset.
    const QByteArray cache = absoluteFolder("XDG_CACHE_HOME", problem);
    if (!cache.isEmpty() || !problem->isEmpty())
        return cache;
    const QByteArray home = absoluteFolder("HOME", problem);
    if (!home.isEmpty())
        return home + "/.cache";
    if (problem->isEmpty())
        *problem = QStringLiteral("neither XDG_CACHE_HOME nor HOME is an absolute path");
    return QByteArray();
}

// Makes the folder and each missing folder above it with mode 0700.
void makeFolders(const QByteArray &folder)
{
    int end = 0;
    while (end >= 0) {
        end = folder.indexOf('/', end + 1);
        ::mkdir((end < 0 ? folder : folder.left(end)).constData(), 0700);
    }
}

// Runs a reentrant user or group database lookup with a buffer large enough
// for the entry; true when the entry was found.
template <typename Lookup>
bool lookUp(Lookup lookup)
{
    std::vector<char> buffer(1024);
    for (;;) {
        bool found = false;
        const int error = lookup(buffer.data(), buffer.size(), &found);
        if (error != ERANGE || buffer.size() >= (std::size_t(1) << 20))
            return error == 0 && found;
        buffer.resize(buffer.size() * 2);
    }
}

// Whether the group is the user's private group, as systems with
// user-private groups make one for each user: the user's primary group,
// named as the user, with no member listed but the user.
bool isUsersPrivateGroup(gid_t group)
{
    struct passwd user;
    QByteArray userName;
    const bool userFound = lookUp([&](char *buffer, std::size_t size, bool *found) {
        struct passwd *result = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &user, buffer, size, &result);
        if (result) {
            *found = true;
            userName = result->pw_name;
        }
        return error;
    });
    if (!userFound || user.pw_gid != group)
        return false;
    bool privateGroup = false;
    lookUp([&](char *buffer, std::size_t size, bool *found) {
        struct group entry;
        struct group *result = nullptr;
        const int error = ::getgrgid_r(group, &entry, buffer, size, &result);
        if (result) {
            *found = true;
            privateGroup = userName == result->gr_name;
            for (char **member = result->gr_mem; privateGroup && member && *member; ++member)
                privateGroup = userName == *member;
        }
        return error;
    });
    return privateGroup;
}

// Whether the folder open at fd is the cache home to use: one of the user's
// or root's, in which others can neither add nor remove anything, or only
// their own entries (sticky). One of the user's that its group may change is
// used when that group is the user's private group (made so under umask 002).
bool isSafeCacheHome(int fd, const QString &name, QString *problem)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *problem = QStringLiteral("%1 is not a folder").arg(name);
        return false;
    }
    const bool sticky = (status.st_mode & S_ISVTX) != 0;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        *problem = QStringLiteral("%1 is neither the user's nor root's").arg(name);
    else if ((status.st_mode & S_IWOTH) != 0 && !sticky)
        *problem = QStringLiteral("others may change %1").arg(name);
    else if ((status.st_mode & S_IWGRP) != 0 && !sticky
             && (status.st_uid != ::geteuid() || !isUsersPrivateGroup(status.st_gid)))
        *problem = QStringLiteral("others of its group may change %1").arg(name);
    return problem->isEmpty();
}

// Opens the named folder in the parent folder, made with mode 0700 when
// missing, when it is a folder of the user's own, never through a link; a
// wider mode is narrowed to 0700 on the opened folder itself, so that a link
// put in its place between check and change is never followed.
Folder openOwnFolder(int parent, const char *name, const QString &path, QString *problem)
{
    ::mkdirat(parent, name, 0700);
    Folder folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (folder.fd < 0)
        *problem = QStringLiteral("%1 is not a folder that can be opened: %2").arg(path, systemError());
    else if (::fstat(folder.fd, &status) != 0 || !S_ISDIR(status.st_mode))
        *problem = QStringLiteral("%1 is not a folder").arg(path);
    else if (status.st_uid != ::geteuid())
        *problem = QStringLiteral("%1 is not the user's own").arg(path);
    else if ((status.st_mode & 077) != 0 && ::fchmod(folder.fd, 0700) != 0)
        *problem = QStringLiteral("%1 cannot be closed to others: %2").arg(path, systemError());
    return problem->isEmpty() ? std::move(folder) : Folder();
}

QString findPrivateTempFolder(QString *problem)
{
    const QByteArray home = cacheHome(problem);
    if (home.isEmpty())
        return QString();
    QString path = QDir::cleanPath(QFile::decodeName(home));
    makeFolders(home);
    Folder folder(::open(home.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        *problem = QStringLiteral("%1 is not a folder that can be opened: %2").arg(path, systemError());
        return QString();
    }
    if (!isSafeCacheHome(folder.fd, path, problem))
        return QString();
    for (const char *name : suiteFolders) {
        path += QLatin1Char('/') + QLatin1String(name);
        folder = openOwnFolder(folder.fd, name, path, problem);
        if (folder.fd < 0)
            return QString();
    }
    return path;
}

} // namespace
#endif

QString privateTempFolder(QString *problem)
{
    QString why;
#ifdef Q_OS_UNIX
    const QString folder = findPrivateTempFolder(&why);
#else
    const QString folder;
    why = QStringLiteral("no private folder on this system");
#endif
    if (problem)
        *problem = folder.isEmpty() ? why : QString();
    return folder;
}

QString tempFilePath(const QString &windowsPath, QString *problem)
{
#ifdef Q_OS_WIN
    if (problem)
        problem->clear();
    return windowsPath;
#else
    const QString folder = privateTempFolder(problem);
    if (folder.isEmpty())
        return QString();
    const int cut = qMax(windowsPath.lastIndexOf(QLatin1Char('/')),
                         windowsPath.lastIndexOf(QLatin1Char('\\')));
    return folder + QLatin1Char('/') + windowsPath.mid(cut + 1);
#endif
}

} // namespace TasksProgress
