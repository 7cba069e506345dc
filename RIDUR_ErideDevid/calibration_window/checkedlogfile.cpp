#include "checkedlogfile.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/fileappender.h>
#include <log4cplus/fstreams.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/spi/factory.h>

#include <mutex>
#include <string>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace CheckedLogFile {

const log4cplus::tchar fileAppenderClass[] = LOG4CPLUS_TEXT("RIDUR::CheckedFileAppender");
const log4cplus::tchar rollingFileAppenderClass[] = LOG4CPLUS_TEXT("RIDUR::CheckedRollingFileAppender");

namespace {

// The name as log4cplus hands it to the file stream.
std::string streamName(const log4cplus::tstring &name)
{
    return LOG4CPLUS_FSTREAM_PREFERED_FILE_NAME(name);
}

// The log file at a name, opened for writing and made when missing, when it
// is a regular file: never through a last link, never waiting on a FIFO.
// name() then opens that same file again, whatever the name leads to by then.
class Descriptor
{
public:
    Descriptor(const log4cplus::tstring &file, bool createDirs)
    {
        const std::string bytes = streamName(file);
        if (bytes.empty() || bytes.find('\0') != std::string::npos) {
            why = LOG4CPLUS_TEXT("no file named");
            return;
        }
        if (createDirs)
            QDir().mkpath(QFileInfo(QFile::decodeName(bytes.c_str())).path());
#ifdef Q_OS_LINUX
        fd = ::open(bytes.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            why = LOG4CPLUS_C_STR_TO_TSTRING(std::strerror(errno));
            return;
        }
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            why = LOG4CPLUS_TEXT("not a regular file");
            ::close(fd);
            fd = -1;
            return;
        }
        reopenName = nameOfOpenFile(fd);
#else
        // Checked by name only: no name of the open file to hand on.
        if (!CheckedLogFile::problem(file).isEmpty()) {
            why = LOG4CPLUS_TEXT("not a regular file");
            return;
        }
        reopenName = bytes;
#endif
    }

    // From an appender's properties; a lock file is opened by name, so an
    // appender that would take one gets no log file.
    explicit Descriptor(const log4cplus::helpers::Properties &properties)
        : Descriptor(usesLockFile(properties) ? log4cplus::tstring()
                                              : properties.getProperty(LOG4CPLUS_TEXT("File")),
                     flag(properties, LOG4CPLUS_TEXT("CreateDirs")))
    {
    }

    ~Descriptor()
    {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
    }

    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    bool isOpen() const { return !reopenName.empty(); }

    // Why the file is not open.
    const log4cplus::tstring &whyNotOpen() const { return why; }

    // The name through which the file stream opens the file; empty when the
    // file is not to be opened.
    const std::string &name() const { return reopenName; }

    // The appender's properties with this file in place of its "File" and no
    // lock file, for log4cplus's own first open.
    log4cplus::helpers::Properties appenderProperties(const log4cplus::helpers::Properties &properties) const
    {
        log4cplus::helpers::Properties own = properties;
        own.setProperty(LOG4CPLUS_TEXT("File"), LOG4CPLUS_STRING_TO_TSTRING(reopenName));
        own.setProperty(LOG4CPLUS_TEXT("UseLockFile"), LOG4CPLUS_TEXT("false"));
        own.removeProperty(LOG4CPLUS_TEXT("LockFile"));
        own.setProperty(LOG4CPLUS_TEXT("CreateDirs"), LOG4CPLUS_TEXT("false"));
        return own;
    }

    static bool usesLockFile(const log4cplus::helpers::Properties &properties)
    {
        return flag(properties, LOG4CPLUS_TEXT("UseLockFile"));
    }

private:
    static bool flag(const log4cplus::helpers::Properties &properties, const log4cplus::tchar *key)
    {
        bool value = false;
        properties.getBool(value, key);
        return value;
    }

    int fd = -1;
    std::string reopenName;
    log4cplus::tstring why;
};

class LogFileAppender
{
public:
    virtual ~LogFileAppender() = default;
    virtual bool isWriting() const = 0;
};

// A log4cplus file appender (Base) whose every open goes through a
// Descriptor. The first open happens inside Base's constructor, where this
// class's open() is not called yet: Base opens the descriptor's name.
template <class Base>
class Checked final : public Base, public LogFileAppender
{
public:
    explicit Checked(const log4cplus::helpers::Properties &properties)
        : Checked(Descriptor(properties), properties)
    {
    }

    bool isWriting() const override { return this->out.is_open() && !this->out.fail(); }

protected:
    void open(std::ios_base::openmode mode) override
    {
        const Descriptor file(this->filename, this->createDirs);
        if (!file.isOpen()) {
            notOpened(file);
            return;
        }
        this->out.open(file.name().c_str(), mode);
        if (!this->out.good())
            this->getErrorHandler()->error(LOG4CPLUS_TEXT("Unable to open file: ") + this->filename);
    }

private:
    // The descriptor stays open until Base has opened its name.
    Checked(const Descriptor &file, const log4cplus::helpers::Properties &properties)
        : Base(file.appenderProperties(properties))
    {
        // Roll-overs rename the files of the configuration's name.
        this->filename = properties.getProperty(LOG4CPLUS_TEXT("File"));
        if (!file.isOpen()) {
            // Base has told that it opened no file, without saying which.
            this->getErrorHandler()->reset();
            notOpened(file);
        }
    }

    void notOpened(const Descriptor &file)
    {
        this->getErrorHandler()->error(LOG4CPLUS_TEXT("Log file ") + this->filename
                                       + LOG4CPLUS_TEXT(" not opened: ") + file.whyNotOpen());
    }
};

template <class Base>
void registerAs(const log4cplus::tchar *className)
{
    log4cplus::spi::getAppenderFactoryRegistry().put(std::unique_ptr<log4cplus::spi::AppenderFactory>(
        new log4cplus::spi::FactoryTempl<Checked<Base>, log4cplus::spi::AppenderFactory>(className)));
}

} // namespace

void registerAppenders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerAs<log4cplus::FileAppender>(fileAppenderClass);
        registerAs<log4cplus::RollingFileAppender>(rollingFileAppenderClass);
    });
}

QString problem(const log4cplus::tstring &file)
{
    const std::string bytes = streamName(file);
    const QString path = QFile::decodeName(bytes.c_str());
    if (bytes.find('\0') != std::string::npos)
        return QStringLiteral("%1 names no file").arg(path);
#ifdef Q_OS_UNIX
    struct stat status;
    if (::lstat(bytes.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return QString();
#else
    const QFileInfo info(path);
    if (!info.isSymLink() && (!info.exists() || info.isFile()))
        return QString();
#endif
    return QStringLiteral("%1 is not a regular file").arg(path);
}

bool isWriting(const log4cplus::SharedAppenderPtr &appender)
{
    const auto *file = dynamic_cast<const LogFileAppender *>(appender.get());
    return !file || file->isWriting();
}

} // namespace CheckedLogFile
