#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <atomic>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#include <io.h>
#endif

#ifndef RIDUR_PROJ_DATADIR
#define RIDUR_PROJ_DATADIR ""
#endif

QString programDataFolder()
{
    QString base = qEnvironmentVariable("ProgramData");
    if (base.isEmpty())
        base = QDir::toNativeSeparators(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
#ifdef Q_OS_WIN
    return base + QStringLiteral("\\Quillmere Vadidaro\\qhvx\\");
#else
    const QString folder = base + QStringLiteral("/Quillmere Vadidaro/qhvx/");
    QDir().mkpath(folder);
    return folder;
#endif
}

QString installedProjFolder()
{
    return QDir::toNativeSeparators(QStringLiteral(RIDUR_PROJ_DATADIR));
}

namespace {

std::atomic<void (*)(const QString &)> checkedHook{nullptr};

#ifdef Q_OS_UNIX
// A read-only descriptor of what the native name leads to (through symbolic
// links) when it is a regular file, else -1. Opened without blocking and
// checked on the open descriptor, so that nothing can put a FIFO in the
// file's place between check and open; the descriptor is left non-blocking.
int openRegularDescriptor(const char *name)
{
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

} // namespace

bool openRegularFile(QFile &file)
{
    // The system would take such a name only up to the NUL: another file.
    if (file.fileName().contains(QChar(0)))
        return false;
#ifdef Q_OS_UNIX
    const int fd = openRegularDescriptor(QFile::encodeName(file.fileName()).constData());
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

std::string nameOfOpenFile(int fd)
{
#if defined(Q_OS_LINUX)
    return "/proc/self/fd/" + std::to_string(fd);
#elif defined(Q_OS_UNIX)
    return "/dev/fd/" + std::to_string(fd);
#else
    Q_UNUSED(fd);
    return std::string();
#endif
}

CheckedFile::CheckedFile(const QString &path, qint64 maxBytes)
{
    // The system would take such a name only up to the NUL: another file.
    if (path.contains(QChar(0))) {
        state = Missing;
        return;
    }
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    // A device is not even opened: opening some of them does something.
    if (::stat(name.constData(), &status) != 0) {
        state = errno == ENOENT || errno == ENOTDIR ? Missing
            : errno == ELOOP                        ? NotARegularFile
                                                    : Unreadable;
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        state = NotARegularFile;
        return;
    }
    // Without blocking: a FIFO may have taken the file's place since.
    fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        state = errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable;
        return;
    }
    if (::fstat(fd, &status) != 0)
        state = Unreadable;
    else if (!S_ISREG(status.st_mode))
        state = NotARegularFile;
    else if (status.st_size > maxBytes)
        state = TooLarge;
    else
        state = Opened;
    fileSize = status.st_size;
    if (state != Opened) {
        ::close(fd);
        fd = -1;
        return;
    }
#else
    const QFileInfo info(path);
    auto *file = new QFile(path);
    if (!info.exists() && !info.isSymLink())
        state = Missing;
    else if (!info.isFile())
        state = NotARegularFile;
    else if (info.size() > maxBytes)
        state = TooLarge;
    else if (!file->open(QIODevice::ReadOnly))
        state = Unreadable;
    else
        state = Opened;
    fileSize = info.size();
    if (state == Opened)
        fd = ::_dup(file->handle());
    delete file;
#endif
    if (const auto hook = checkedHook.load())
        hook(path);
}

CheckedFile::~CheckedFile()
{
    if (fd >= 0)
        ::close(fd);
}

QByteArray CheckedFile::read(qint64 maxBytes)
{
    QByteArray bytes;
    if (fd < 0)
        return bytes;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return bytes;
    return file.read(maxBytes);
}

bool CheckedFile::copyTo(QIODevice &device)
{
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return false;
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const qint64 step = file.read(buffer, sizeof buffer);
        if (step < 0)
            return false;
        if (step == 0)
            return copied == fileSize;
        if (device.write(buffer, step) != step)
            return false;
        copied += step;
        // A file that grows after the check is not read past its size then.
        if (copied > fileSize)
            return false;
    }
}

bool CheckedFile::isStillAt(const QString &path) const
{
    if (path.contains(QChar(0)))
        return false;
#ifdef Q_OS_UNIX
    struct stat there;
    if (::stat(QFile::encodeName(path).constData(), &there) != 0)
        return state == Missing && errno == ENOENT;
    struct stat checked;
    return state == Opened && ::fstat(fd, &checked) == 0 && S_ISREG(there.st_mode)
        && there.st_dev == checked.st_dev && there.st_ino == checked.st_ino;
#else
    const QFileInfo info(path);
    if (state == Missing)
        return !info.exists() && !info.isSymLink();
    return state == Opened && info.isFile();
#endif
}

void CheckedFile::setCheckedHook(void (*hook)(const QString &path))
{
    checkedHook.store(hook);
}

CheckedCopy::CheckedCopy(const QString &path, qint64 maxBytes)
{
    CheckedFile file(path, maxBytes);
    state = file.status();
    if (!file.isOpen())
        return;
    // Made for this user only, under a name no one else can replace.
    copy = new QTemporaryFile;
    // The name first: an unnamed temporary file gets one only while open.
    if (!copy->open() || copy->fileName().isEmpty() || !file.copyTo(*copy) || !copy->flush()) {
        state = CheckedFile::Unreadable;
        delete copy;
        copy = nullptr;
        return;
    }
    copy->close();
}

CheckedCopy::~CheckedCopy()
{
    delete copy;
}

QString CheckedCopy::fileName() const
{
    return copy ? copy->fileName() : QString();
}

#ifdef Q_OS_UNIX
namespace {

// The random part of a held copy's name, as mkostemp makes it.
const char *const randomPart = "XXXXXX";

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies the checked file's bytes to the descriptor; false with the cause
// when not all of them got there. A write that fills the disk part way
// is told as such (QFile tells only one that writes nothing).
bool copyChecked(const CheckedFile &source, int to, QString *problem)
{
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::pread(source.descriptor(), buffer, sizeof buffer, off_t(copied));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *problem = QStringLiteral("the file cannot be read: ") + systemError(errno);
            return false;
        }
        if (got == 0)
            break;
        copied += got;
        // A file that grows after the check is not read past its size then.
        if (copied > source.size())
            break;
        for (ssize_t put = 0; put < got;) {
            const ssize_t step = ::write(to, buffer + put, std::size_t(got - put));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0) {
                *problem = systemError(errno);
                return false;
            }
            put += step;
        }
    }
    if (copied != source.size()) {
        *problem = QStringLiteral("the file changed while it was copied");
        return false;
    }
    return true;
}

} // namespace

HeldCopy::HeldCopy(const CheckedFile &source, const QString &folder, const QString &prefix)
{
    if (!source.isOpen()) {
        why = QStringLiteral("the file is not open");
        return;
    }
    // A start that cleans up may take a copy just made for a leftover and
    // remove it before it is locked: then no name leads to it any more, and
    // another is made.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        QByteArray pattern = QFile::encodeName(folder + QLatin1Char('/') + prefix) + randomPart;
        const int made = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (made < 0) {
            why = systemError(errno);
            return;
        }
        struct stat status;
        if (::flock(made, LOCK_EX | LOCK_NB) == 0 && ::fstat(made, &status) == 0 && status.st_nlink > 0) {
            fd = made;
            name = pattern;
        } else {
            ::close(made);
        }
    }
    if (fd < 0) {
        why = QStringLiteral("each copy made was taken away at once");
        return;
    }
    if (!copyChecked(source, fd, &why))
        remove();
}

HeldCopy::~HeldCopy()
{
    remove();
}

QString HeldCopy::fileName() const
{
    return fd >= 0 ? QFile::decodeName(name) : QString();
}

void HeldCopy::remove()
{
    if (fd < 0)
        return;
    // Still locked: no start that cleans up has it open to remove it.
    ::unlink(name.constData());
    ::close(fd);
    fd = -1;
}

void HeldCopy::removeUnheldCopies(const QString &folder, const QString &prefix)
{
    DIR *entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return;
    const int dir = ::dirfd(entries);
    const QByteArray start = QFile::encodeName(prefix);
    const std::size_t length = std::size_t(start.size()) + std::strlen(randomPart);
    while (const struct dirent *entry = ::readdir(entries)) {
        const char *name = entry->d_name;
        if (std::strlen(name) != length || std::strncmp(name, start.constData(), std::size_t(start.size())) != 0)
            continue;
        // Read and write: a network file system locks exclusively only so.
        const int copy = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (copy < 0)
            continue;
        struct stat held;
        struct stat there;
        if (::fstat(copy, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(copy, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dir, name, &there, AT_SYMLINK_NOFOLLOW) == 0
            && there.st_dev == held.st_dev && there.st_ino == held.st_ino)
            ::unlinkat(dir, name, 0);
        ::close(copy);
    }
    ::closedir(entries);
}
#endif

bool holdsOtherThanAFile(const QString &path)
{
    const QFileInfo info(path);
    return !info.isFile() && (info.exists() || info.isSymLink());
}

bool holdsOtherThanARegularFileItself(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isFile());
}

bool createFile(const std::filesystem::path &path, const std::string &content)
{
    const auto &name = path.native();
    if (name.find(std::filesystem::path::value_type(0)) != name.npos)
        return false;
#ifdef Q_OS_UNIX
    // O_EXCL: whatever is at the path, a link to nothing included, stays.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t step = ::write(fd, content.data() + written, content.size() - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        written += std::size_t(step);
    }
    return ::close(fd) == 0 && written == content.size();
#else
    std::error_code error;
    const auto type = std::filesystem::symlink_status(path, error).type();
    if (type != std::filesystem::file_type::not_found)
        return false;
    std::ofstream file(path, std::ios::binary);
    file << content;
    file.close();
    return bool(file);
#endif
}
