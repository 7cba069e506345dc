#include "logsetup.h"

#include "appresources.h"
#include "checkedlogfile.h"
#include "logtext.h"
#include "platformpaths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>
#include <log4cplus/streams.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <set>
#include <sstream>

namespace {

const qint64 maxConfigurationBytes = 1024 * 1024;
const int maxIncludeDepth = 8;
// The most rolled files a rolling file appender may keep: each is checked at
// every start, and renamed at every roll-over.
const int maxRolledFiles = 1000;

// log4cplus's appender classes that open no file.
const log4cplus::tchar *const filelessAppenderClasses[] = {
    LOG4CPLUS_TEXT("log4cplus::ConsoleAppender"), LOG4CPLUS_TEXT("log4cplus::NullAppender"),
    LOG4CPLUS_TEXT("log4cplus::SysLogAppender"),  LOG4CPLUS_TEXT("log4cplus::SocketAppender"),
    LOG4CPLUS_TEXT("log4cplus::Log4jUdpAppender")};
const log4cplus::tstring fileAppenderClass = LOG4CPLUS_TEXT("log4cplus::FileAppender");
const log4cplus::tstring rollingFileAppenderClass = LOG4CPLUS_TEXT("log4cplus::RollingFileAppender");

QString fromTString(const log4cplus::tstring &text)
{
#ifdef UNICODE
    return QString::fromStdWString(text);
#else
    return QString::fromStdString(text);
#endif
}

// The bytes of a configuration as log4cplus reads them from a file.
log4cplus::tstring configurationText(const QByteArray &bytes)
{
#ifdef UNICODE
    return QString::fromUtf8(bytes).toStdWString();
#else
    return bytes.toStdString();
#endif
}

bool nothingAt(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

// The name of the file that a line includes, as log4cplus finds it: the
// trimmed line begins with "include" and white space.
bool includedFile(const QByteArray &line, QString *name)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith("include") || trimmed.size() <= 7 || !std::isspace(uchar(trimmed.at(7))))
        return false;
    *name = QFile::decodeName(trimmed.mid(8).trimmed());
    return true;
}

// Appends the configuration at the path to text, each "include" line
// replaced by the file it names, read by the same rules. budget: the bytes
// that may still be read.
bool readConfiguration(const QString &path, int depth, QByteArray *text, qint64 *budget,
                       QString *problem)
{
    QFile file(path);
    if (!openRegularFile(file)) {
        *problem = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    const QByteArray bytes = file.read(*budget + 1);
    if (bytes.size() > *budget) {
        *problem = QStringLiteral("%1 makes the configuration larger than %2 bytes")
                       .arg(path, QString::number(maxConfigurationBytes));
        return false;
    }
    *budget -= bytes.size();
    for (const QByteArray &line : bytes.split('\n')) {
        QString included;
        if (!includedFile(line, &included)) {
            text->append(line).append('\n');
            continue;
        }
        if (depth == maxIncludeDepth) {
            *problem = QStringLiteral("%1 includes files more than %2 deep")
                           .arg(path, QString::number(maxIncludeDepth));
            return false;
        }
        if (!readConfiguration(included, depth + 1, text, budget, problem))
            return false;
    }
    return true;
}

// The log files of the file appenders, as log4cplus expands their names.
QStringList logFiles(const log4cplus::helpers::Properties &properties)
{
    const log4cplus::tstring prefix = LOG4CPLUS_TEXT("appender.");
    const log4cplus::tstring suffix = LOG4CPLUS_TEXT(".File");
    QStringList files;
    for (const log4cplus::tstring &key : properties.propertyNames()) {
        if (key.size() > prefix.size() + suffix.size() && key.compare(0, prefix.size(), prefix) == 0
            && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            files << fromTString(properties.getProperty(key));
    }
    return files;
}

// Holds what log4cplus writes on the standard error stream while it lives.
// For the start-up only, while no other thread writes there.
class DiagnosticsCapture
{
public:
    DiagnosticsCapture() : previous(log4cplus::tcerr.rdbuf(&buffer)) {}
    ~DiagnosticsCapture() { release(); }
    DiagnosticsCapture(const DiagnosticsCapture &) = delete;
    DiagnosticsCapture &operator=(const DiagnosticsCapture &) = delete;

    // The lines written, joined by "; ".
    QString lines() const
    {
        return fromTString(buffer.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1String("; "));
    }

    // Lets the writes go to the standard error stream again, and passes on
    // what has been held back.
    void release()
    {
        if (!previous)
            return;
        log4cplus::tcerr.rdbuf(previous);
        previous = nullptr;
        log4cplus::tcerr << buffer.str() << std::flush;
    }

    // Lets the writes go to the standard error stream again and drops what
    // has been held back.
    void drop()
    {
        if (previous)
            log4cplus::tcerr.rdbuf(previous);
        previous = nullptr;
    }

private:
    std::basic_stringbuf<log4cplus::tchar> buffer;
    std::basic_streambuf<log4cplus::tchar> *previous;
};

// Why an appender is left out, empty when it is used; the class that takes
// its place then, empty for its own.
QString appenderProblem(const log4cplus::tstring &className,
                        const log4cplus::helpers::Properties &appender, log4cplus::tstring *checkedClass)
{
    for (const log4cplus::tchar *fileless : filelessAppenderClasses) {
        if (className == fileless)
            return QString();
    }
    const bool rolling = className == rollingFileAppenderClass;
    if (!rolling && className != fileAppenderClass)
        return QStringLiteral("its class %1 is not one whose files are checked").arg(fromTString(className));
    bool usesLockFile = false;
    appender.getBool(usesLockFile, LOG4CPLUS_TEXT("UseLockFile"));
    if (usesLockFile)
        return QStringLiteral("it takes a lock file, which log4cplus opens by name");
    const log4cplus::tstring file = appender.getProperty(LOG4CPLUS_TEXT("File"));
    if (file.empty())
        return QStringLiteral("it names no log file");
    QString problem = CheckedLogFile::problem(file);
    if (!problem.isEmpty())
        return QStringLiteral("its log file ") + problem;
    if (rolling) {
        // As log4cplus counts them.
        int rolled = 1;
        appender.getInt(rolled, LOG4CPLUS_TEXT("MaxBackupIndex"));
        rolled = std::max(rolled, 1);
        if (rolled > maxRolledFiles)
            return QStringLiteral("it keeps more than %1 rolled files").arg(maxRolledFiles);
        for (int index = 1; index <= rolled; ++index) {
            problem = CheckedLogFile::problem(file + LOG4CPLUS_TEXT(".") + toTString(QString::number(index)));
            if (!problem.isEmpty())
                return QStringLiteral("its rolled log file ") + problem;
        }
    }
    *checkedClass = rolling ? CheckedLogFile::rollingFileAppenderClass : CheckedLogFile::fileAppenderClass;
    return QString();
}

// A configurator that uses only appenders whose every file is checked.
class CheckedConfigurator : public log4cplus::PropertyConfigurator
{
public:
    CheckedConfigurator(log4cplus::tistream &stream, log4cplus::Hierarchy &hierarchy)
        : PropertyConfigurator(stream, hierarchy, 0)
    {
    }

    // Puts a NullAppender in the place of every appender that could open a
    // file that is not checked, or one that is not a regular file, and the
    // checked file appenders in the place of log4cplus's. Returns why each
    // one was left out.
    QStringList leaveOutUncheckedAppenders()
    {
        CheckedLogFile::registerAppenders();
        const log4cplus::tstring prefix = LOG4CPLUS_TEXT("appender.");
        const log4cplus::helpers::Properties appenders = properties.getPropertySubset(prefix);
        QStringList problems;
        for (const log4cplus::tstring &name : appenders.propertyNames()) {
            // As log4cplus finds them: a name without a dot.
            if (name.find(LOG4CPLUS_TEXT('.')) != log4cplus::tstring::npos)
                continue;
            const log4cplus::tstring own = name + LOG4CPLUS_TEXT(".");
            const log4cplus::helpers::Properties appender = appenders.getPropertySubset(own);
            log4cplus::tstring checkedClass;
            const QString problem = appenderProblem(appenders.getProperty(name), appender, &checkedClass);
            if (problem.isEmpty()) {
                if (!checkedClass.empty())
                    properties.setProperty(prefix + name, checkedClass);
                continue;
            }
            problems << QStringLiteral("appender %1 left out: %2").arg(fromTString(name), problem);
            leftOut.insert(name);
            for (const log4cplus::tstring &key : appender.propertyNames())
                properties.removeProperty(prefix + own + key);
            properties.setProperty(prefix + name, LOG4CPLUS_TEXT("log4cplus::NullAppender"));
        }
        return problems;
    }

    // Whether a record of the root logger reaches a log: an appender not left
    // out, whose log file, if it has one, is open.
    bool rootLogs() const
    {
        for (const log4cplus::SharedAppenderPtr &appender : h.getRoot().getAllAppenders()) {
            if (leftOut.count(appender->getName()) == 0 && CheckedLogFile::isWriting(appender))
                return true;
        }
        return false;
    }

private:
    std::set<log4cplus::tstring> leftOut;
};

// Configures the hierarchy from the text unless log4cplus cannot use it, or
// it leaves the root logger without an appender that logs. leftOut: why
// appenders were left out of a configuration that is used.
bool configure(log4cplus::Hierarchy &hierarchy, const log4cplus::tstring &text, QString *problem,
               QString *leftOut)
{
    DiagnosticsCapture diagnostics;
    QStringList problems;
    try {
        log4cplus::tistringstream stream(text);
        CheckedConfigurator configurator(stream, hierarchy);
        problems = configurator.leaveOutUncheckedAppenders();
        configurator.configure();
        const log4cplus::LogLevel rootLevel = hierarchy.getRoot().getLogLevel();
        if (rootLevel == log4cplus::NOT_SET_LOG_LEVEL)
            *problem = QStringLiteral("its root logger has no valid level");
        else if (rootLevel != log4cplus::OFF_LOG_LEVEL && !configurator.rootLogs())
            *problem = problems.isEmpty() ? QStringLiteral("its root logger has no appender that logs")
                                          : problems.join(QLatin1String("; "));
    } catch (const std::exception &error) {
        *problem = QStringLiteral("log4cplus failed with it: %1").arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        *problem = QStringLiteral("log4cplus failed with it");
    }
    if (problem->isEmpty()) {
        diagnostics.release();
        *leftOut = problems.join(QLatin1String("; "));
        return true;
    }
    const QString said = diagnostics.lines();
    diagnostics.drop();
    if (!said.isEmpty())
        *problem += QStringLiteral(" (%1)").arg(said);
    return false;
}

// Why the default configuration cannot hold the log file path as it is,
// empty when it can: log4cplus trims values, ends them at a line end and
// expands "${...}", now or in a later environment.
QString defaultConfigurationProblem(const QString &logFilePath)
{
    if (logFilePath.isEmpty())
        return QStringLiteral("no private folder for the log file");
    const QString why = QStringLiteral("the log file %1 cannot be named in a configuration").arg(logFilePath);
    if (logFilePath.contains(QLatin1String("${")))
        return why;
    log4cplus::Hierarchy scratch;
    log4cplus::tistringstream stream(configurationText(defaultLogConfiguration(logFilePath)));
    const log4cplus::PropertyConfigurator configurator(stream, scratch, 0);
    return logFiles(configurator.getProperties()) == QStringList{logFilePath} ? QString() : why;
}

// Sends the records nowhere, without log4cplus's complaint about a logger
// without appenders at the first record.
void logNothing(log4cplus::Hierarchy &hierarchy)
{
    hierarchy.resetConfiguration();
    hierarchy.getRoot().addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
}

} // namespace

QString configureLogging(log4cplus::Hierarchy &hierarchy, const QString &configurationPath,
                         const QString &logFilePath)
{
    const QString notDefault = defaultConfigurationProblem(logFilePath);
    if (nothingAt(configurationPath)) {
        if (!notDefault.isEmpty()) {
            logNothing(hierarchy);
            return escapeControlCharacters(
                QStringLiteral("Logging configuration %1 not written, nothing is logged: %2")
                    .arg(configurationPath, notDefault));
        }
        // A folder that takes no file leaves logging unconfigured.
        QFile file(configurationPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QString();
        file.write(defaultLogConfiguration(logFilePath));
        file.close();
    }

    QString problem;
    QString leftOut;
    QByteArray text;
    qint64 budget = maxConfigurationBytes;
    if (readConfiguration(configurationPath, 0, &text, &budget, &problem)
        && configure(hierarchy, configurationText(text), &problem, &leftOut))
        return leftOut.isEmpty()
            ? QString()
            : escapeControlCharacters(
                QStringLiteral("Logging configuration %1 used in part: %2").arg(configurationPath, leftOut));

    hierarchy.resetConfiguration();
    QString instead = notDefault;
    if (instead.isEmpty()
        && configure(hierarchy, configurationText(defaultLogConfiguration(logFilePath)), &instead, &leftOut))
        return escapeControlCharacters(
            QStringLiteral("Logging configuration %1 not used: %2; the built-in default logs to %3")
                .arg(configurationPath, problem, logFilePath));
    logNothing(hierarchy);
    return escapeControlCharacters(
        QStringLiteral("Logging configuration %1 not used: %2; nothing is logged, nor by the built-in default: %3")
            .arg(configurationPath, problem, instead));
}
