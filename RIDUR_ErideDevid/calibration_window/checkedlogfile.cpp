#include "checkedlogfile.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <log4cplus/asyncappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/fstreams.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/helpers/timehelper.h>
#include <log4cplus/spi/factory.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace CheckedLogFile {

namespace {

const log4cplus::tchar fileKey[] = LOG4CPLUS_TEXT("File");
const log4cplus::tchar patternKey[] = LOG4CPLUS_TEXT("FilenamePattern");

// log4cplus's file appender classes.
const log4cplus::tchar fileClass[] = LOG4CPLUS_TEXT("log4cplus::FileAppender");
const log4cplus::tchar rollingClass[] = LOG4CPLUS_TEXT("log4cplus::RollingFileAppender");
const log4cplus::tchar dailyRollingClass[] = LOG4CPLUS_TEXT("log4cplus::DailyRollingFileAppender");
const log4cplus::tchar timeBasedRollingClass[] = LOG4CPLUS_TEXT("log4cplus::TimeBasedRollingFileAppender");

// Each with the class that takes its place.
const struct {
    const log4cplus::tchar *own;
    const log4cplus::tchar *checked;
} checkedClasses[] = {
    {fileClass, LOG4CPLUS_TEXT("RIDUR::CheckedFileAppender")},
    {rollingClass, LOG4CPLUS_TEXT("RIDUR::CheckedRollingFileAppender")},
    {dailyRollingClass, LOG4CPLUS_TEXT("RIDUR::CheckedDailyRollingFileAppender")},
    {timeBasedRollingClass, LOG4CPLUS_TEXT("RIDUR::CheckedTimeBasedRollingFileAppender")},
};

// The most old logs a rolling appender may keep: each is checked at every
// start, and renamed at every roll-over.
const int maxOldLogs = 1000;

template <class Base>
constexpr bool isDailyRolling = std::is_base_of<log4cplus::DailyRollingFileAppender, Base>::value;
template <class Base>
constexpr bool isTimeBasedRolling = std::is_base_of<log4cplus::TimeBasedRollingFileAppender, Base>::value;

// The name as log4cplus hands it to the file stream.
std::string streamName(const log4cplus::tstring &name)
{
    return LOG4CPLUS_FSTREAM_PREFERED_FILE_NAME(name);
}

bool flag(const log4cplus::helpers::Properties &properties, const log4cplus::tchar *key)
{
    bool value = false;
    properties.getBool(value, key);
    return value;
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

    // The log file at start of an appender with these properties; a lock
    // file is opened by name, so an appender that would take one gets none.
    Descriptor(const log4cplus::tstring &file, const log4cplus::helpers::Properties &properties)
        : Descriptor(flag(properties, LOG4CPLUS_TEXT("UseLockFile")) ? log4cplus::tstring() : file,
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
    // lock file, for log4cplus's own first open. Without a file, log4cplus
    // opens nothing: no "File", and no pattern that a time-based appender
    // would open instead.
    log4cplus::helpers::Properties appenderProperties(const log4cplus::helpers::Properties &properties) const
    {
        log4cplus::helpers::Properties own = properties;
        own.setProperty(fileKey, LOG4CPLUS_STRING_TO_TSTRING(reopenName));
        if (!isOpen())
            own.setProperty(patternKey, log4cplus::tstring());
        own.setProperty(LOG4CPLUS_TEXT("UseLockFile"), LOG4CPLUS_TEXT("false"));
        own.removeProperty(LOG4CPLUS_TEXT("LockFile"));
        own.setProperty(LOG4CPLUS_TEXT("CreateDirs"), LOG4CPLUS_TEXT("false"));
        return own;
    }

private:
    int fd = -1;
    std::string reopenName;
    log4cplus::tstring why;
};

// A log4cplus dated appender (Base) built only to learn the dated name of
// its log at this moment, from names under a scratch file in memory: it
// opens that file, and no name of it can be renamed or removed (a
// time-based appender removes old logs when it is built).
template <class Base>
class DatedNameProbe final : public Base
{
public:
    using Base::Base;
    const log4cplus::tstring &datedName() const { return this->scheduledFilename; }
};

// The dated name that an appender of class Base with these properties gives
// its log now; empty when it cannot be learnt. A daily rolling appender's is
// its log file's name with the date added.
template <class Base>
log4cplus::tstring datedName(const log4cplus::helpers::Properties &properties)
{
    log4cplus::tstring name;
#ifdef Q_OS_LINUX
    const int scratch = ::memfd_create("log name probe", MFD_CLOEXEC);
    if (scratch < 0)
        return name;
    const log4cplus::tstring scratchName = LOG4CPLUS_STRING_TO_TSTRING(nameOfOpenFile(scratch));
    log4cplus::helpers::Properties own = properties;
    const log4cplus::tstring under = scratchName + LOG4CPLUS_TEXT("/");
    own.setProperty(fileKey, scratchName);
    own.setProperty(patternKey, under + properties.getProperty(patternKey));
    own.setProperty(LOG4CPLUS_TEXT("RollOnClose"), LOG4CPLUS_TEXT("false"));
    // log4cplus's default, without its warning about a missing schedule: the
    // appender itself gives that.
    if (own.getProperty(LOG4CPLUS_TEXT("Schedule")).empty())
        own.setProperty(LOG4CPLUS_TEXT("Schedule"), LOG4CPLUS_TEXT("DAILY"));
    own.setProperty(LOG4CPLUS_TEXT("CleanHistoryOnStart"), LOG4CPLUS_TEXT("false"));
    own.setProperty(LOG4CPLUS_TEXT("UseLockFile"), LOG4CPLUS_TEXT("false"));
    own.removeProperty(LOG4CPLUS_TEXT("LockFile"));
    own.setProperty(LOG4CPLUS_TEXT("CreateDirs"), LOG4CPLUS_TEXT("false"));
    try {
        const DatedNameProbe<Base> probe(own);
        name = probe.datedName();
    } catch (...) {
        name.clear();
    }
    ::close(scratch);
    if (isDailyRolling<Base> && !name.empty())
        name = properties.getProperty(fileKey) + name.substr(scratchName.size());
    else if (name.size() > under.size())
        name = name.substr(under.size());
    else
        name.clear();
#else
    Q_UNUSED(properties)
#endif
    return name;
}

// The log file that an appender of class Base opens at start.
template <class Base>
log4cplus::tstring logAtStart(const log4cplus::helpers::Properties &properties)
{
    const log4cplus::tstring file = properties.getProperty(fileKey);
    if constexpr (isTimeBasedRolling<Base>) {
        if (file.empty())
            return datedName<Base>(properties);
    }
    return file;
}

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
        : Checked(Descriptor(logAtStart<Base>(properties), properties), properties)
    {
    }

    // A dated appender rolls over when it is closed, and opens its log again:
    // through open() below only while this class is still there.
    ~Checked() override { this->destructorImpl(); }

    bool isWriting() const override { return this->out.is_open() && !this->out.fail(); }

protected:
    void open(std::ios_base::openmode mode) override
    {
        log4cplus::tstring name = this->filename;
        if constexpr (isTimeBasedRolling<Base>) {
            // As log4cplus's own: the dated name of the period that begins;
            // without a log file name, that is the log.
            this->scheduledFilename = log4cplus::helpers::getFormattedTime(this->filenamePattern,
                                                                           log4cplus::helpers::now(), false);
            if (name.empty()) {
                // The dated file is the log itself: opened again within its
                // period, at a roll-over on close say, it is written on, not
                // emptied as log4cplus's own open would.
                name = this->scheduledFilename;
                mode &= ~std::ios_base::trunc;
                mode |= std::ios_base::app;
            }
        }
        const Descriptor file(name, this->createDirs);
        if (!file.isOpen()) {
            notOpened(name, file);
            return;
        }
        this->out.open(file.name().c_str(), mode);
        if (!this->out.good())
            this->getErrorHandler()->error(LOG4CPLUS_TEXT("Unable to open file: ") + name);
    }

private:
    // The descriptor stays open until Base has opened its name.
    Checked(const Descriptor &file, const log4cplus::helpers::Properties &properties)
        : Base(file.appenderProperties(properties))
    {
        // Roll-overs rename the files of the configuration's names.
        this->filename = properties.getProperty(fileKey);
        if constexpr (isDailyRolling<Base>) {
            // Base dated the descriptor's name.
            this->scheduledFilename = this->filename
                + this->scheduledFilename.substr(LOG4CPLUS_STRING_TO_TSTRING(file.name()).size());
        }
        if (!file.isOpen()) {
            // Base has told that it opened no file, without saying which.
            this->getErrorHandler()->reset();
            notOpened(logAtStart<Base>(properties), file);
        }
    }

    void notOpened(const log4cplus::tstring &name, const Descriptor &file)
    {
        this->getErrorHandler()->error(LOG4CPLUS_TEXT("Log file ") + name + LOG4CPLUS_TEXT(" not opened: ")
                                       + file.whyNotOpen());
    }
};

template <class Base>
void registerAs(const log4cplus::tstring &className)
{
    log4cplus::spi::getAppenderFactoryRegistry().put(std::unique_ptr<log4cplus::spi::AppenderFactory>(
        new log4cplus::spi::FactoryTempl<Checked<Base>, log4cplus::spi::AppenderFactory>(className.c_str())));
}

// Adds the names that old logs are renamed into: name.1 up to name.N, N the
// backup index (count when it is not set), and at least name.1. False, with
// why, when there would be too many.
bool numberedNames(const log4cplus::tstring &name, const log4cplus::helpers::Properties &properties,
                   int count, std::vector<log4cplus::tstring> *names, QString *why)
{
    properties.getInt(count, LOG4CPLUS_TEXT("MaxBackupIndex"));
    count = std::max(count, 1);
    if (count > maxOldLogs) {
        *why = QStringLiteral("it keeps more than %1 old logs (\"MaxBackupIndex\")").arg(maxOldLogs);
        return false;
    }
    for (int index = 1; index <= count; ++index)
        names->push_back(name + LOG4CPLUS_TEXT(".") + LOG4CPLUS_C_STR_TO_TSTRING(std::to_string(index).c_str()));
    return true;
}

} // namespace

void registerAppenders()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerAs<log4cplus::FileAppender>(checkedClass(fileClass));
        registerAs<log4cplus::RollingFileAppender>(checkedClass(rollingClass));
        registerAs<log4cplus::DailyRollingFileAppender>(checkedClass(dailyRollingClass));
        registerAs<log4cplus::TimeBasedRollingFileAppender>(checkedClass(timeBasedRollingClass));
    });
}

log4cplus::tstring checkedClass(const log4cplus::tstring &className)
{
    for (const auto &classes : checkedClasses) {
        if (className == classes.own)
            return classes.checked;
    }
    return log4cplus::tstring();
}

StartFiles startFiles(const log4cplus::tstring &className, const log4cplus::helpers::Properties &properties,
                      QString *why)
{
    StartFiles files;
    files.log = properties.getProperty(fileKey);
    const bool timeBased = className == timeBasedRollingClass;
    if (timeBased && properties.getProperty(patternKey).empty()) {
        *why = QStringLiteral("it names no pattern for the names of its old logs (\"FilenamePattern\")");
        return StartFiles();
    }
    if (files.log.empty() && !timeBased) {
        *why = QStringLiteral("it names no file");
        return StartFiles();
    }
    bool known = true;
    if (className == rollingClass) {
        // As log4cplus counts them.
        known = numberedNames(files.log, properties, 1, &files.renamedInto, why);
    } else if (className == dailyRollingClass) {
        const log4cplus::tstring dated = datedName<log4cplus::DailyRollingFileAppender>(properties);
        if (dated.empty()) {
            *why = QStringLiteral("the names of its old logs cannot be worked out");
            return StartFiles();
        }
        files.renamedInto.push_back(dated);
        known = numberedNames(dated, properties, 10, &files.renamedInto, why);
    } else if (timeBased) {
        const log4cplus::tstring dated = datedName<log4cplus::TimeBasedRollingFileAppender>(properties);
        if (dated.empty()) {
            *why = QStringLiteral("the names of its old logs cannot be worked out");
            return StartFiles();
        }
        if (files.log.empty())
            files.log = dated;
        else
            files.renamedInto.push_back(dated);
    }
    return known ? files : StartFiles();
}

QString problem(const log4cplus::tstring &file)
{
    const std::string bytes = streamName(file);
    const QString path = QFile::decodeName(bytes.c_str());
    if (bytes.find('\0') != std::string::npos)
        return QStringLiteral("%1 names no file").arg(path);
    QString kind;
#ifdef Q_OS_UNIX
    struct stat status;
    if (::lstat(bytes.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return QString();
    if (S_ISLNK(status.st_mode))
        kind = QStringLiteral("a link");
    else if (S_ISFIFO(status.st_mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISDIR(status.st_mode))
        kind = QStringLiteral("a folder");
    else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        kind = QStringLiteral("a device");
    else
        kind = QStringLiteral("something else");
#else
    const QFileInfo info(path);
    if (!info.isSymLink() && (!info.exists() || info.isFile()))
        return QString();
    kind = info.isSymLink() ? QStringLiteral("a link") : QStringLiteral("something else");
#endif
    return QStringLiteral("%1 is %2, not an ordinary file").arg(path, kind);
}

bool isWriting(const log4cplus::SharedAppenderPtr &appender)
{
    if (const auto *file = dynamic_cast<const LogFileAppender *>(appender.get()))
        return file->isWriting();
    if (auto *async = dynamic_cast<log4cplus::AsyncAppender *>(appender.get())) {
        const log4cplus::SharedAppenderPtrList inner = async->getAllAppenders();
        return std::any_of(inner.begin(), inner.end(), [](const log4cplus::SharedAppenderPtr &each) {
            return isWriting(each);
        });
    }
    return true;
}

} // namespace CheckedLogFile
