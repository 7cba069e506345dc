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
#include <log4cplus/loggingmacros.h>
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

// log4cplus's appender classes that open no file.
const log4cplus::tchar *const filelessAppenderClasses[] = {
    LOG4CPLUS_TEXT("log4cplus::ConsoleAppender"), LOG4CPLUS_TEXT("log4cplus::NullAppender"),
    LOG4CPLUS_TEXT("log4cplus::SysLogAppender"),  LOG4CPLUS_TEXT("log4cplus::SocketAppender"),
    LOG4CPLUS_TEXT("log4cplus::Log4jUdpAppender")};
// The appender that passes the records on, in a thread of its own, to the
// appender that its key "Appender" names.
const log4cplus::tstring asyncAppenderClass = LOG4CPLUS_TEXT("log4cplus::AsyncAppender");
const log4cplus::tstring innerAppenderKey = LOG4CPLUS_TEXT("Appender");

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
        *problem = QStringLiteral("%1 is not an ordinary file").arg(path);
        return false;
    }
    const QByteArray bytes = file.read(*budget + 1);
    if (bytes.size() > *budget) {
        *problem = QStringLiteral("with %1 the configuration is larger than %2 MiB")
                       .arg(path, QString::number(maxConfigurationBytes / (1024 * 1024)));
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
            *problem = QStringLiteral("%1 includes files more than %2 levels deep")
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

// Checks the appender whose class is the value of key, with its properties
// under key and a dot, and an asynchronous appender's own appender likewise;
// puts the checked class in the place of a log4cplus file appender class.
// problem() returns why the appender is left out, empty when it is used.
class AppenderCheck
{
public:
    explicit AppenderCheck(log4cplus::helpers::Properties &properties) : properties(properties) {}

    QString problem(const log4cplus::tstring &key, int nesting = 0)
    {
        const log4cplus::tstring className = properties.getProperty(key);
        for (const log4cplus::tchar *fileless : filelessAppenderClasses) {
            if (className == fileless)
                return QString();
        }
        const log4cplus::helpers::Properties appender = properties.getPropertySubset(key + LOG4CPLUS_TEXT("."));
        if (className == asyncAppenderClass) {
            if (appender.getProperty(innerAppenderKey).empty())
                return QStringLiteral("it names no output to pass the log on to (\"Appender\")");
            if (nesting == maxNesting)
                return QStringLiteral("it passes the log on through more than %1 outputs").arg(maxNesting);
            const QString inner = problem(key + LOG4CPLUS_TEXT(".") + innerAppenderKey, nesting + 1);
            return inner.isEmpty() ? inner : QStringLiteral("the output it passes the log on to: ") + inner;
        }
        const log4cplus::tstring checkedClass = CheckedLogFile::checkedClass(className);
        if (checkedClass.empty())
            return QStringLiteral("its kind %1 is not one the program knows").arg(fromTString(className));
        bool usesLockFile = false;
        appender.getBool(usesLockFile, LOG4CPLUS_TEXT("UseLockFile"));
        if (usesLockFile)
            return QStringLiteral("it asks for a lock file (\"UseLockFile\"), which the program does not use");
        QString why;
        const CheckedLogFile::StartFiles files = CheckedLogFile::startFiles(className, appender, &why);
        if (!why.isEmpty())
            return why;
        why = CheckedLogFile::problem(files.log);
        if (!why.isEmpty())
            return QStringLiteral("its file ") + why;
        for (const log4cplus::tstring &old : files.renamedInto) {
            why = CheckedLogFile::problem(old);
            if (!why.isEmpty())
                return QStringLiteral("its old log ") + why;
        }
        properties.setProperty(key, checkedClass);
        return QString();
    }

private:
    // The most asynchronous appenders one inside another.
    static const int maxNesting = 8;
    log4cplus::helpers::Properties &properties;
};

// Which logger must reach a log for a configuration to be used: some logger
// in the user's, the root logger and its log file in the built-in default.
enum class Needed { SomeLogger, RootLogger };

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
        AppenderCheck check(properties);
        QStringList problems;
        for (const log4cplus::tstring &name : appenders.propertyNames()) {
            // As log4cplus finds them: a name without a dot.
            if (name.find(LOG4CPLUS_TEXT('.')) != log4cplus::tstring::npos)
                continue;
            const QString problem = check.problem(prefix + name);
            if (problem.isEmpty())
                continue;
            problems << QStringLiteral("the output \"%1\" is left out: %2").arg(fromTString(name), problem);
            leftOut.insert(name);
            const log4cplus::tstring own = name + LOG4CPLUS_TEXT(".");
            for (const log4cplus::tstring &key : appenders.getPropertySubset(own).propertyNames())
                properties.removeProperty(prefix + own + key);
            properties.setProperty(prefix + name, LOG4CPLUS_TEXT("log4cplus::NullAppender"));
        }
        return problems;
    }

    // Whether a record reaches a log through an appender that is not left
    // out and writes: a record of the root logger, or with
    // Needed::SomeLogger of any logger, named ones too.
    bool logs(Needed needed) const
    {
        log4cplus::LoggerList loggers{h.getRoot()};
        if (needed == Needed::SomeLogger) {
            const log4cplus::LoggerList named = h.getCurrentLoggers();
            loggers.insert(loggers.end(), named.begin(), named.end());
        }
        for (log4cplus::Logger &logger : loggers) {
            for (const log4cplus::SharedAppenderPtr &appender : logger.getAllAppenders()) {
                if (leftOut.count(appender->getName()) == 0 && CheckedLogFile::isWriting(appender))
                    return true;
            }
        }
        return false;
    }

private:
    std::set<log4cplus::tstring> leftOut;
};

// Configures the hierarchy from the text unless log4cplus cannot use it, or
// no logger of it has an appender that logs (the root logger, when that is
// needed; a root logger at OFF needs none). leftOut: why appenders were left
// out of a configuration that is used.
bool configure(log4cplus::Hierarchy &hierarchy, const log4cplus::tstring &text, Needed needed,
               QString *problem, QString *leftOut)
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
            *problem = QStringLiteral("\"log4cplus.rootLogger\" gives no valid level");
        else if (rootLevel != log4cplus::OFF_LOG_LEVEL && !configurator.logs(needed))
            *problem = problems.isEmpty() ? QStringLiteral("none of its outputs writes a log")
                                          : problems.join(QLatin1String("; "));
    } catch (const std::exception &error) {
        *problem = QStringLiteral("the logging library failed with it: %1")
                       .arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        *problem = QStringLiteral("the logging library failed with it");
    }
    if (problem->isEmpty()) {
        diagnostics.release();
        *leftOut = problems.join(QLatin1String("; "));
        return true;
    }
    const QString said = diagnostics.lines();
    diagnostics.drop();
    if (!said.isEmpty())
        *problem += QStringLiteral(" (the logging library said: %1)").arg(said);
    return false;
}

// Why the default configuration cannot hold the log file path as it is,
// empty when it can: log4cplus trims values, ends them at a line end and
// expands "${...}", now or in a later environment.
QString defaultConfigurationProblem(const QString &logFilePath)
{
    if (logFilePath.isEmpty())
        return QStringLiteral("there is no private folder for the log file");
    const QString why = QStringLiteral("the log file name %1 cannot be written into a configuration").arg(logFilePath);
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

// The line, one line, also logged as a warning through the window's logger:
// the log is where the user looks, more often than the standard error
// stream.
QString warned(log4cplus::Hierarchy &hierarchy, const QString &line)
{
    const QString escaped = escapeControlCharacters(line);
    LOG4CPLUS_WARN(hierarchy.getInstance(LOG4CPLUS_TEXT("Rerozadoz")), toTString(escaped));
    return escaped;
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
                QStringLiteral("Logging configuration %1 not written, so nothing is logged: %2")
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
        && configure(hierarchy, configurationText(text), Needed::SomeLogger, &problem, &leftOut))
        return leftOut.isEmpty()
            ? QString()
            : warned(hierarchy, QStringLiteral("Logging configuration %1 used, but %2").arg(configurationPath, leftOut));

    hierarchy.resetConfiguration();
    QString instead = notDefault;
    if (instead.isEmpty()
        && configure(hierarchy, configurationText(defaultLogConfiguration(logFilePath)), Needed::RootLogger,
                     &instead, &leftOut))
        return warned(hierarchy, QStringLiteral("Logging configuration %1 not used: %2. The program logs to %3 instead.")
                                     .arg(configurationPath, problem, logFilePath));
    logNothing(hierarchy);
    return escapeControlCharacters(
        QStringLiteral("Logging configuration %1 not used: %2. Nothing is logged, as the built-in configuration "
                       "cannot be used either: %3")
            .arg(configurationPath, problem, instead));
}
