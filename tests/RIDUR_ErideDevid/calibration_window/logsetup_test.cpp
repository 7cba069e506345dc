// The logging set-up at start-up: the default configuration written at the
// first start, a configuration used as the user wrote it, and one that
// log4cplus cannot use replaced in memory by the default, without a crash, a
// hang or a write through a link. Each case configures a hierarchy of its own.
#include "logsetup.h"

#include "appresources.h"
#include "non_regular_files.h"
#include "scoped_env.h"
#include "temppath.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/streams.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

const QString fileAppender = QStringLiteral(
    "log4cplus.appender.File=log4cplus::FileAppender\n"
    "log4cplus.appender.File.File=%1\n"
    "log4cplus.appender.File.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.File.layout.ConversionPattern=%m%n\n");

// A rolling file appender "File": the log file, the backup index.
const QString rollingAppender = QStringLiteral(
    "log4cplus.appender.File=log4cplus::RollingFileAppender\n"
    "log4cplus.appender.File.File=%1\n"
    "log4cplus.appender.File.MaxBackupIndex=%2\n"
    "log4cplus.appender.File.MaxFileSize=200KB\n"
    "log4cplus.appender.File.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.File.layout.ConversionPattern=%m%n\n");

// Appenders of the kinds that date their old logs, each "%1" with its file
// "%2" (the time-based one: its name pattern "%3").
const QString dailyAppender = QStringLiteral(
    "log4cplus.appender.%1=log4cplus::DailyRollingFileAppender\n"
    "log4cplus.appender.%1.File=%2\n"
    "log4cplus.appender.%1.Schedule=DAILY\n"
    "log4cplus.appender.%1.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.%1.layout.ConversionPattern=%m%n\n");
const QString timeBasedAppender = QStringLiteral(
    "log4cplus.appender.%1=log4cplus::TimeBasedRollingFileAppender\n"
    "log4cplus.appender.%1.File=%2\n"
    "log4cplus.appender.%1.FilenamePattern=%3\n"
    "log4cplus.appender.%1.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.%1.layout.ConversionPattern=%m%n\n");

// An appender "%1" that passes the records on, in a thread of its own, to an
// appender of class "%2" with the file "%3".
const QString asyncAppender = QStringLiteral(
    "log4cplus.appender.%1=log4cplus::AsyncAppender\n"
    "log4cplus.appender.%1.Appender=log4cplus::%2\n"
    "log4cplus.appender.%1.Appender.File=%3\n"
    "log4cplus.appender.%1.Appender.layout=log4cplus::PatternLayout\n"
    "log4cplus.appender.%1.Appender.layout.ConversionPattern=%m%n\n");

// The date that the dated appenders put into the names of today's old logs,
// with their default patterns: local time.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

class LogSetUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("private")));
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    static bool write(const QString &file, const QByteArray &bytes)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }

    // Removes everything the last case left in the test's folder but the
    // configuration file, and empties the private folder.
    void clearFolder() const
    {
        for (const QString &entry : QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                                | QDir::NoDotAndDotDot)) {
            if (path(entry) != configuration)
                specialfiles::removeEntry(path(entry));
        }
        ASSERT_TRUE(QDir().mkpath(path("private")));
    }

    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Configures the hierarchy as main does, with what log4cplus writes on
    // the standard error stream meanwhile; then logs "New run" through the
    // window's logger and shuts the hierarchy down, so that the log files
    // are complete.
    void configureAndLog(const QString &logFile)
    {
        std::basic_stringbuf<log4cplus::tchar> err;
        auto *previous = log4cplus::tcerr.rdbuf(&err);
        note = configureLogging(hierarchy, configuration, logFile);
        log4cplus::Logger logger = hierarchy.getInstance(LOG4CPLUS_TEXT("Rerozadoz"));
        LOG4CPLUS_INFO(logger, LOG4CPLUS_TEXT("New run"));
        log4cplus::tcerr.rdbuf(previous);
#ifdef UNICODE
        diagnostics = QString::fromStdWString(err.str());
#else
        diagnostics = QString::fromStdString(err.str());
#endif
        hierarchy.shutdown();
    }

    QTemporaryDir dir;
    log4cplus::Hierarchy hierarchy;
    const QString configuration = path("log4cplus_configureCalib.ini");
    const QString defaultLog = path("private/DAV5Edade.log4");
    QString note;
    QString diagnostics;
};

// What the default configuration holds: the resource's text with the log
// file path as given.
QByteArray defaultText(const QString &logFile)
{
    QFile resource(QStringLiteral(":/log4cplus_configureCalib.ini"));
    EXPECT_TRUE(resource.open(QIODevice::ReadOnly));
    return resource.readAll().replace("c:/TEMP/DAV5Edade.log4", logFile.toUtf8());
}

// ---- The first start ----

struct FirstStartCase {
    const char *name;
    const char *logFile; // under the test's folder; "" for no private folder
    bool written;
};

void PrintTo(const FirstStartCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogSetUpFirstStart : public LogSetUpTest, public ::testing::WithParamInterface<FirstStartCase>
{
};

// The default is written only with a log file path that reads back from it
// as written. log4cplus ends a value at a line end, trims it and expands
// "${...}"; a TMPDIR with a line end once made every start abort.
TEST_P(LogSetUpFirstStart, DefaultHoldsOnlyAPathThatReadsBack)
{
    const FirstStartCase &c = GetParam();
    const QString logFile = *c.logFile ? dir.path() + QLatin1String(c.logFile) : QString();
    const ScopedEnv home("RIDUR_LOG_TEST_HOME", dir.path().toUtf8());
    configureAndLog(logFile);

    if (c.written) {
        EXPECT_EQ(read(configuration), defaultText(logFile));
        EXPECT_TRUE(read(logFile).contains("] [Rerozadoz] New run\n")) << logFile.toStdString();
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        return;
    }
    EXPECT_FALSE(QFileInfo::exists(configuration));
    EXPECT_EQ(QDir(path("private")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"private"});
    EXPECT_FALSE(note.isEmpty());
    EXPECT_FALSE(note.contains('\n') || note.contains('\r')) << note.toStdString();
    EXPECT_EQ(diagnostics, QString());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LogSetUpFirstStart,
    ::testing::Values(FirstStartCase{"Plain", "/private/DAV5Edade.log4", true},
                      FirstStartCase{"Space", "/private/with space.log4", true},
                      FirstStartCase{"Backslash", "/private/back\\slash.log4", true},
                      FirstStartCase{"LineEnd", "/private/a\nlog4cplus.rootLogger=BOGUS/DAV5Edade.log4", false},
                      FirstStartCase{"CarriageReturnInside", "/private/a\rb.log4", true},
                      FirstStartCase{"Variable", "/private/${RIDUR_LOG_TEST_HOME}/DAV5Edade.log4", false},
                      FirstStartCase{"UnsetVariable", "/private/${RIDUR_NO_SUCH_VARIABLE}/DAV5Edade.log4", false},
                      FirstStartCase{"TrailingSpace", "/private/DAV5Edade.log4 ", false},
                      FirstStartCase{"NoPrivateFolder", "", false}),
    [](const ::testing::TestParamInfo<FirstStartCase> &info) { return std::string(info.param.name); });

// The issue's start-ups: whatever TMPDIR holds, the default logs into the
// private folder, never into the file-system root or an expanded path.
TEST_F(LogSetUpTest, DefaultLogsIntoThePrivateFolderWhateverTmpdirSays)
{
    const QByteArray cacheHome = path("cache").toUtf8();
    const ScopedEnv setCache("XDG_CACHE_HOME", cacheHome);
    const QString expected = path("cache/Quillmere Vadidaro/qhvx/DAV5Edade.log4");
    for (const QByteArray &tmpdir : {path("no-such-folder").toUtf8(), dir.path().toUtf8() + "/a\nb",
                                     QByteArray("/${HOME}")}) {
        SCOPED_TRACE(tmpdir.constData());
        const ScopedEnv setTmp("TMPDIR", tmpdir);
        QFile::remove(configuration);
        QFile::remove(expected);
        configureAndLog(TasksProgress::tempFilePath(defaultLogFilePath()));
        EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        EXPECT_EQ(read(configuration), defaultText(expected));
        EXPECT_TRUE(read(expected).contains("New run"));
    }
}

// ---- A configuration that is there ----

// The user's configuration is used as written: its log file, a file it
// includes, a variable log4cplus expands, appenders of every kind with files,
// appenders on named loggers only; warnings of log4cplus reach the standard
// error stream as they are.
TEST_F(LogSetUpTest, UsableConfigurationIsUsedAsWritten)
{
    const QString userLog = path("user.log");
    const QByteArray logFolder = dir.path().toUtf8();
    const ScopedEnv setFolder("RIDUR_LOG_TEST_FOLDER", logFolder);
    const QString noAppender = QStringLiteral("log4cplus:ERROR No appenders could be found for logger (Rerozadoz).\n"
                                              "log4cplus:ERROR Please initialize the log4cplus system properly.\n");
    const struct {
        const char *name;
        std::function<QByteArray()> make;
        QString diagnostic;
        const char *logged;
        // Where the dated appenders have put the record by the end: "DATE"
        // stands for today's date.
        const char *datedLog = "";
    } cases[] = {
        {"Plain", [&] { return ("log4cplus.rootLogger=INFO, File\r\n" + fileAppender.arg(userLog)).toUtf8(); },
         "", "New run\n"},
        {"Include", [&] {
             write(path("appender.ini"), fileAppender.arg(userLog).toUtf8());
             return ("log4cplus.rootLogger=INFO, File\n  include   " + path("appender.ini") + "\n").toUtf8();
         }, "", "New run\n"},
        {"Variable", [&] {
             return ("log4cplus.rootLogger=INFO, File\n"
                     + fileAppender.arg("${RIDUR_LOG_TEST_FOLDER}/user.log")).toUtf8();
         }, "", "New run\n"},
        {"Warning", [&] {
             return ("log4cplus.rootLogger=INFO, File\nlog4cplus.logger.Rerozadoz=NOSUCHLEVEL\n"
                     + fileAppender.arg(userLog)).toUtf8();
         }, "log4cplus:ERROR Unrecognized log level: NOSUCHLEVEL\n", "New run\n"},
        // Rolled files that are regular files, or nothing.
        {"Rolling", [&] {
             write(userLog + ".1", "older\n");
             write(userLog + ".3", "oldest\n");
             return ("log4cplus.rootLogger=INFO, File\n" + rollingAppender.arg(userLog).arg(3)).toUtf8();
         }, "", "New run\n"},
        // The issue's case: the root logger without an appender was taken
        // for a configuration that logs nowhere.
        {"NamedLoggerOnly", [&] {
             return ("log4cplus.rootLogger=INFO\nlog4cplus.logger.Rerozadoz=DEBUG, File\n"
                     + fileAppender.arg(userLog)).toUtf8();
         }, "", "New run\n"},
        // Not the window's logger: its records reach no appender, as the
        // configuration says.
        {"OtherNamedLoggerOnly", [&] {
             return ("log4cplus.rootLogger=INFO\nlog4cplus.logger.DisplayData=DEBUG, File\n"
                     + fileAppender.arg(userLog)).toUtf8();
         }, noAppender, ""},
        // Rolls over when closed: the log goes to its dated name, and a new
        // log is begun.
        {"DailyRolling", [&] {
             write(userLog + "." + today(), "older\n");
             return ("log4cplus.rootLogger=INFO, File\n" + dailyAppender.arg("File", userLog)).toUtf8();
         }, "", "", "user.log.DATE"},
        // Only the last part of a name may not be a link.
        {"DailyRollingInALinkedFolder", [&] {
             QDir().mkpath(path("folder"));
             QFile::link(path("folder"), path("linked"));
             return ("log4cplus.rootLogger=INFO, File\n" + dailyAppender.arg("File", path("linked/user.log")))
                 .toUtf8();
         }, "", "", "folder/user.log.DATE"},
        {"TimeBasedRolling", [&] {
             return ("log4cplus.rootLogger=INFO, File\n"
                     + timeBasedAppender.arg("File", userLog, path("user.%d.log"))).toUtf8();
         }, "", "", "user.DATE.log"},
        // The dated file is the log; log4cplus emptied it when closed.
        {"TimeBasedRollingWithoutFile", [&] {
             write(path("user." + today() + ".log"), "earlier\n");
             return ("log4cplus.rootLogger=INFO, File\n"
                     + timeBasedAppender.arg("File", "", path("user.%d{yyyy-MM-dd}.log"))).toUtf8();
         }, "", "", "user.DATE.log"},
        {"AsyncFile", [&] {
             return ("log4cplus.rootLogger=INFO, Async\n" + asyncAppender.arg("Async", "FileAppender", userLog))
                 .toUtf8();
         }, "", "New run\n"},
        {"AsyncRolling", [&] {
             write(userLog + ".1", "older\n");
             return ("log4cplus.rootLogger=INFO, Async\n" + asyncAppender.arg("Async", "RollingFileAppender", userLog)
                     + "log4cplus.appender.Async.Appender.MaxBackupIndex=2\n").toUtf8();
         }, "", "New run\n"},
        // A root logger that logs nothing needs no appender.
        {"RootOff", [&] { return QByteArray("log4cplus.rootLogger=OFF\n"); }, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        const QByteArray text = c.make();
        ASSERT_TRUE(write(configuration, text));
        hierarchy.resetConfiguration();
        configureAndLog(defaultLog);
        EXPECT_EQ(note.toStdString(), "");
        EXPECT_EQ(diagnostics.toStdString(), c.diagnostic.toStdString());
        EXPECT_EQ(read(userLog), QByteArray(c.logged));
        if (*c.datedLog) {
            const QString dated = path(QString::fromLatin1(c.datedLog).replace("DATE", today()));
            const QByteArray before = c.name == QLatin1String("TimeBasedRollingWithoutFile") ? "earlier\n" : "";
            EXPECT_EQ(read(dated), before + "New run\n") << dated.toStdString();
            if (QFileInfo::exists(userLog + "." + today() + ".1")) {
                EXPECT_EQ(read(userLog + "." + today() + ".1"), QByteArray("older\n"));
            }
        }
        EXPECT_FALSE(QFileInfo::exists(defaultLog));
        EXPECT_EQ(read(configuration), text);
    }
}

// An appender whose files could block the program or be written through a
// link is left out, with one line on the standard error stream and in the
// log; the other appenders of the configuration log as it says.
struct LeftOutCase {
    const char *name;
    // The appender "Other", its files in the folder "%1".
    QString appender;
    // What is at this name in the folder: a FIFO, or a link to a file.
    // "DATE" stands for today's date.
    const char *planted;
    bool fifo;
    const char *reason; // "%1": the folder
};

void PrintTo(const LeftOutCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogSetUpLeftOut : public LogSetUpTest, public ::testing::WithParamInterface<LeftOutCase>
{
};

TEST_P(LogSetUpLeftOut, OthersLogAsConfigured)
{
    const LeftOutCase &c = GetParam();
    const QString folder = path("user");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString planted = folder + "/" + QString::fromLatin1(c.planted).replace("DATE", today());
    const QString target = folder + "/target.log";
    ASSERT_TRUE(c.fifo ? specialfiles::makeFifo(planted)
                       : write(target, "before\n") && QFile::link(target, planted));
    const QString userLog = path("user.log");
    ASSERT_TRUE(write(configuration, ("log4cplus.rootLogger=INFO, File, Other\n" + fileAppender.arg(userLog)
                                      + c.appender.arg(folder)).toUtf8()));
    const QString before = specialfiles::describe(planted);
    FifoUnblocker unblocker(planted, std::chrono::seconds(10));

    configureAndLog(defaultLog);

    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "waited on a FIFO";
    EXPECT_EQ(specialfiles::describe(planted), before);
    if (!c.fifo) {
        EXPECT_EQ(read(target), QByteArray("before\n"));
    }
    const QString said = "Logging configuration " + configuration + " used, but the output \"Other\" is left out: ";
    EXPECT_TRUE(note.startsWith(said)) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromLatin1(c.reason).arg(folder).replace("DATE", today())))
        << note.toStdString();
    EXPECT_EQ(read(userLog), note.toUtf8() + "\nNew run\n");
    EXPECT_FALSE(QFileInfo::exists(defaultLog));
    EXPECT_EQ(diagnostics.toStdString(), "");
}

const LeftOutCase leftOut[] = {
    {"DailyFifoAsFile", dailyAppender.arg("Other", "%1/other.log"), "other.log", true,
     "its file %1/other.log is a named pipe, not an ordinary file"},
    {"DailyLinkAtDatedName", dailyAppender.arg("Other", "%1/other.log"), "other.log.DATE", false,
     "its old log %1/other.log.DATE is a link, not an ordinary file"},
    {"DailyFifoAtLastOldLog",
     dailyAppender.arg("Other", "%1/other.log") + "log4cplus.appender.Other.MaxBackupIndex=3\n",
     "other.log.DATE.3", true, "its old log %1/other.log.DATE.3 is a named pipe, not an ordinary file"},
    {"DailyLockFileLink",
     dailyAppender.arg("Other", "%1/other.log") + "log4cplus.appender.Other.UseLockFile=true\n",
     "other.log.lock", false, "it asks for a lock file"},
    {"TimeBasedLinkAsFile", timeBasedAppender.arg("Other", "%1/other.log", "%1/other.%d.log"), "other.log", false,
     "its file %1/other.log is a link, not an ordinary file"},
    {"TimeBasedFifoAtDatedName", timeBasedAppender.arg("Other", "%1/other.log", "%1/other.%d.log"),
     "other.DATE.log", true, "its old log %1/other.DATE.log is a named pipe, not an ordinary file"},
    {"TimeBasedWithoutFileLinkAsDatedLog", timeBasedAppender.arg("Other", "", "%1/other.%d.log"),
     "other.DATE.log", false, "its file %1/other.DATE.log is a link, not an ordinary file"},
    {"AsyncFileFifo", asyncAppender.arg("Other", "FileAppender", "%1/other.log"), "other.log", true,
     "the output it passes the log on to: its file %1/other.log is a named pipe, not an ordinary file"},
    {"AsyncRollingLinkAtOldLog",
     asyncAppender.arg("Other", "RollingFileAppender", "%1/other.log")
         + "log4cplus.appender.Other.Appender.MaxBackupIndex=2\n",
     "other.log.2", false,
     "the output it passes the log on to: its old log %1/other.log.2 is a link, not an ordinary file"},
    {"AsyncDailyFifo", asyncAppender.arg("Other", "DailyRollingFileAppender", "%1/other.log"), "other.log", true,
     "the output it passes the log on to: its file %1/other.log is a named pipe, not an ordinary file"},
};

INSTANTIATE_TEST_SUITE_P(Appenders, LogSetUpLeftOut, ::testing::ValuesIn(leftOut),
                         [](const ::testing::TestParamInfo<LeftOutCase> &info) {
                             return std::string(info.param.name);
                         });

// A roll-over opens the log file again: a rolling appender's when the log
// is full, a dated appender's when it is closed. What has taken the log's
// place since the start, where the roll-over cannot rename it away (folders
// at the old logs' names), is not opened: a FIFO held the logging thread for
// good, and a link had the file it leads to emptied.
TEST_F(LogSetUpTest, RollOverOpensOnlyARegularFile)
{
    const QString userLog = path("user.log");
    const QString dailyOld = userLog + "." + today();
    const QString datedLog = path("user." + today() + ".log");
    const struct {
        const char *name;
        QString appender;
        QString log;
        QStringList oldLogs; // made folders after the start
    } kinds[] = {
        {"Rolling", rollingAppender.arg(userLog).arg(1), userLog, {userLog + ".1"}},
        {"DailyRolling", dailyAppender.arg("File", userLog) + "log4cplus.appender.File.MaxBackupIndex=1\n", userLog,
         {dailyOld, dailyOld + ".1"}},
        {"TimeBasedRolling", timeBasedAppender.arg("File", userLog, path("user.%d.log")), userLog, {datedLog}},
        // Opens its dated log again when it is closed.
        {"TimeBasedRollingWithoutFile", timeBasedAppender.arg("File", "", path("user.%d.log")), datedLog, {}},
        // Closed when the asynchronous appender lets it go.
        {"AsyncDailyRolling",
         asyncAppender.arg("File", "DailyRollingFileAppender", userLog)
             + "log4cplus.appender.File.Appender.MaxBackupIndex=1\n",
         userLog, {dailyOld, dailyOld + ".1"}},
    };
    const QString target = path("target.log");
    const struct {
        const char *name;
        std::function<bool(const QString &log)> replace;
    } swaps[] = {
        {"Fifo", [&](const QString &log) { return specialfiles::makeFifo(log); }},
        {"Link", [&](const QString &log) { return write(target, "before\n") && QFile::link(target, log); }},
    };
    for (const auto &kind : kinds) {
        for (const auto &swap : swaps) {
            SCOPED_TRACE(std::string(kind.name) + " " + swap.name);
            clearFolder();
            ASSERT_TRUE(write(configuration, ("log4cplus.rootLogger=INFO, File\n" + kind.appender).toUtf8()));
            hierarchy.resetConfiguration();
            ASSERT_EQ(configureLogging(hierarchy, configuration, defaultLog).toStdString(), "");
            log4cplus::Logger logger = hierarchy.getInstance(LOG4CPLUS_TEXT("Rerozadoz"));
            LOG4CPLUS_INFO(logger, LOG4CPLUS_TEXT("New run"));
            // The asynchronous appender's thread writes in a while.
            QDeadlineTimer written(std::chrono::seconds(10));
            while (read(kind.log).isEmpty() && !written.hasExpired())
                QThread::msleep(10);
            ASSERT_EQ(read(kind.log), QByteArray("New run\n"));

            ASSERT_TRUE(QFile::remove(kind.log) && swap.replace(kind.log));
            for (const QString &old : kind.oldLogs)
                ASSERT_TRUE(QDir().mkpath(old + "/kept"));
            const QString before = specialfiles::describe(kind.log);
            std::basic_stringbuf<log4cplus::tchar> err;
            auto *previous = log4cplus::tcerr.rdbuf(&err);
            {
                FifoUnblocker unblocker(kind.log, std::chrono::seconds(10));
                // More than the 200 KB at which the rolling file rolls over.
                const log4cplus::tstring record(1024, LOG4CPLUS_TEXT('x'));
                for (int i = 0; i < 250; ++i)
                    LOG4CPLUS_INFO(logger, record);
                hierarchy.resetConfiguration();
                unblocker.dismiss();
                EXPECT_FALSE(unblocker.fired()) << "waited on a FIFO";
            }
            log4cplus::tcerr.rdbuf(previous);

            EXPECT_EQ(specialfiles::describe(kind.log), before);
            if (QFileInfo(kind.log).isSymLink()) {
                EXPECT_EQ(read(target), QByteArray("before\n"));
            }
#ifdef UNICODE
            const QString said = QString::fromStdWString(err.str());
#else
            const QString said = QString::fromStdString(err.str());
#endif
            EXPECT_TRUE(said.contains("Log file " + kind.log + " not opened: ")) << said.toStdString();
        }
    }
}

struct UnusableCase {
    std::string name;
    // Makes the configuration file; what it names lies in the folder given.
    std::function<bool(const QString &configuration, const QString &folder)> make;
    const char *reason; // a part of the note
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

bool writeText(const QString &file, const QString &text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0;
}

// A configuration that names a log file of the given kind.
UnusableCase logFileOf(const specialfiles::Kind &kind)
{
    return {std::string("LogFile") + kind.name,
            [kind](const QString &configuration, const QString &folder) {
                return kind.make(folder + "/user.log", folder)
                    && writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                                    + fileAppender.arg(folder + "/user.log"));
            },
            ", not an ordinary file"};
}

const UnusableCase unusable[] = {
    // The issue's case: the first record threw, and the program aborted.
    {"RootLevelBogus",
     [](const QString &configuration, const QString &) {
         return writeText(configuration, "log4cplus.rootLogger=BOGUS");
     },
     "\"log4cplus.rootLogger\" gives no valid level (the logging library said: log4cplus:ERROR Unrecognized "
     "log level: BOGUS)"},
    {"RootLevelInherited",
     [](const QString &configuration, const QString &) {
         return writeText(configuration, "log4cplus.rootLogger=INHERITED, File\n");
     },
     "\"log4cplus.rootLogger\" gives no valid level"},
    // log4cplus opened a FIFO for good and wrote through a link.
    logFileOf(specialfiles::notAFile[0]),
    logFileOf(specialfiles::notAFile[1]),
    logFileOf(specialfiles::notAFile[2]),
    logFileOf(specialfiles::notAFile[3]),
    logFileOf(specialfiles::notAFile[4]),
    logFileOf(specialfiles::notAFile[5]),
    {"LinkToAFile",
     [](const QString &configuration, const QString &folder) {
         return writeText(folder + "/target.log", "before\n") && QFile::link(folder + "/target.log", folder + "/user.log")
             && writeText(configuration, "log4cplus.rootLogger=INFO, File\n" + fileAppender.arg(folder + "/user.log"));
     },
     "/user.log is a link, not an ordinary file"},
    // log4cplus followed an include of itself until the stack overflowed,
    // and opened an included FIFO for good.
    {"IncludesItself",
     [](const QString &configuration, const QString &) {
         return writeText(configuration, "log4cplus.rootLogger=INFO\ninclude " + configuration + "\n");
     },
     "includes files more than 8 levels deep"},
    {"IncludesAFifo",
     [](const QString &configuration, const QString &folder) {
         return specialfiles::makeFifo(folder + "/part.ini")
             && writeText(configuration, "\tinclude\t" + folder + "/part.ini\r\n");
     },
     "/part.ini is not an ordinary file"},
    {"TooLarge",
     [](const QString &configuration, const QString &folder) {
         return writeText(folder + "/part.ini", "#" + QString(600 * 1024, 'x') + "\n")
             && writeText(configuration, "include " + folder + "/part.ini\ninclude " + folder + "/part.ini\n");
     },
     "/part.ini the configuration is larger than 1 MiB"},
    // Rolled files other than regular files: the first and the last.
    {"RolledFileLink",
     [](const QString &configuration, const QString &folder) {
         return writeText(folder + "/target.log", "before\n")
             && QFile::link(folder + "/target.log", folder + "/user.log.1")
             && writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                             + rollingAppender.arg(folder + "/user.log").arg(3));
     },
     "the output \"File\" is left out: its old log "},
    {"RolledFileFifo",
     [](const QString &configuration, const QString &folder) {
         return specialfiles::makeFifo(folder + "/user.log.3")
             && writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                             + rollingAppender.arg(folder + "/user.log").arg(3));
     },
     "/user.log.3 is a named pipe, not an ordinary file"},
    // Each roll-over would rename this many files.
    {"RolledFilesWithoutEnd",
     [](const QString &configuration, const QString &folder) {
         return writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                             + rollingAppender.arg(folder + "/user.log").arg(2000000000));
     },
     "it keeps more than 1000 old logs"},
    // log4cplus opened the FIFO that the pattern names, for good.
    {"TimeBasedPatternFifo",
     [](const QString &configuration, const QString &folder) {
         return specialfiles::makeFifo(folder + "/user.log")
             && writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                         "log4cplus.appender.File=log4cplus::TimeBasedRollingFileAppender\n"
                                         "log4cplus.appender.File.FilenamePattern=" + folder + "/user.log\n");
     },
     "the output \"File\" is left out: its file "},
    // log4cplus opened the lock file through the link.
    {"LockFile",
     [](const QString &configuration, const QString &folder) {
         return writeText(folder + "/target.log", "before\n")
             && QFile::link(folder + "/target.log", folder + "/user.log.lock")
             && writeText(configuration, "log4cplus.rootLogger=INFO, File\n" + fileAppender.arg(folder + "/user.log")
                                             + "log4cplus.appender.File.UseLockFile=true\n");
     },
     "the output \"File\" is left out: it asks for a lock file"},
    // log4cplus logged nowhere, with ERROR lines of its own.
    {"UnknownClass",
     [](const QString &configuration, const QString &) {
         return writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                         "log4cplus.appender.File=log4cplus::NoSuchAppender\n");
     },
     "the output \"File\" is left out: its kind log4cplus::NoSuchAppender is not one the program knows"},
    {"Garbage",
     [](const QString &configuration, const QString &) {
         return writeText(configuration, "\x01\x7f garbage ]]] [[[ ==\n{\"not\": \"a configuration\"}\n");
     },
     "none of its outputs writes a log"},
    {"LogFileInAMissingFolder",
     [](const QString &configuration, const QString &folder) {
         return writeText(configuration, "log4cplus.rootLogger=INFO, File\n"
                                             + fileAppender.arg(folder + "/missing/user.log"));
     },
     "none of its outputs writes a log (the logging library said: log4cplus:ERROR "},
    // Only a named logger has an appender, and that one is left out.
    {"NamedLoggerFileFifo",
     [](const QString &configuration, const QString &folder) {
         return specialfiles::makeFifo(folder + "/user.log")
             && writeText(configuration, "log4cplus.rootLogger=INFO\nlog4cplus.logger.Rerozadoz=DEBUG, File\n"
                                             + fileAppender.arg(folder + "/user.log"));
     },
     "the output \"File\" is left out: its file "},
    {"AsyncFileFifoOnly",
     [](const QString &configuration, const QString &folder) {
         return specialfiles::makeFifo(folder + "/user.log")
             && writeText(configuration, "log4cplus.rootLogger=INFO, Async\n"
                                             + asyncAppender.arg("Async", "FileAppender", folder + "/user.log"));
     },
     "the output \"Async\" is left out: the output it passes the log on to: its file "},
};

class LogSetUpUnusable : public LogSetUpTest, public ::testing::WithParamInterface<UnusableCase>
{
};

// A configuration that log4cplus cannot use is left as it is and the built-in
// default logs in its place, at once and with one line for the standard
// error stream.
TEST_P(LogSetUpUnusable, DefaultTakesItsPlace)
{
    const QString folder = path("user");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(GetParam().make(configuration, folder));
    const QByteArray text = read(configuration);
    const QString before = specialfiles::describe(folder + "/user.log");
    FifoUnblocker logUnblocker(folder + "/user.log", std::chrono::seconds(10));
    FifoUnblocker linkedUnblocker(folder + "/fifo", std::chrono::seconds(10));
    FifoUnblocker partUnblocker(folder + "/part.ini", std::chrono::seconds(10));

    configureAndLog(defaultLog);

    for (FifoUnblocker *unblocker : {&logUnblocker, &linkedUnblocker, &partUnblocker}) {
        unblocker->dismiss();
        EXPECT_FALSE(unblocker->fired()) << "waited on a FIFO";
    }
    EXPECT_TRUE(read(defaultLog).contains("] [Rerozadoz] New run\n"));
    // The line in the log as well, where it is more often looked for.
    EXPECT_TRUE(read(defaultLog).contains("] [Rerozadoz] " + note.toUtf8() + "\n")) << note.toStdString();
    EXPECT_EQ(read(configuration), text);
    EXPECT_EQ(specialfiles::describe(folder + "/user.log"), before);
    if (QFileInfo::exists(folder + "/target.log")) {
        EXPECT_EQ(read(folder + "/target.log"), QByteArray("before\n"));
    }
    EXPECT_TRUE(note.startsWith("Logging configuration " + configuration + " not used: ")) << note.toStdString();
    EXPECT_TRUE(note.contains(QLatin1String(GetParam().reason))) << note.toStdString();
    EXPECT_TRUE(note.endsWith(". The program logs to " + defaultLog + " instead.")) << note.toStdString();
    EXPECT_FALSE(note.contains('\n') || note.contains('\r')) << note.toStdString();
    EXPECT_EQ(diagnostics, QString());
}

INSTANTIATE_TEST_SUITE_P(Configurations, LogSetUpUnusable, ::testing::ValuesIn(unusable),
                         [](const ::testing::TestParamInfo<UnusableCase> &info) {
                             return info.param.name;
                         });

class LogSetUpConfigurationNotAFile : public LogSetUpTest,
                                      public ::testing::WithParamInterface<specialfiles::Kind>
{
};

// The configuration file itself something other than a regular file: never
// read, left as it is, the default in its place.
TEST_P(LogSetUpConfigurationNotAFile, DefaultTakesItsPlace)
{
    const QString scratch = path("scratch");
    ASSERT_TRUE(QDir().mkpath(scratch));
    if (!GetParam().make(configuration, scratch))
        GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    const QString before = specialfiles::describe(configuration);
    FifoUnblocker unblocker(QFileInfo(configuration).isSymLink() ? scratch + "/fifo" : configuration,
                            std::chrono::seconds(10));

    configureAndLog(defaultLog);

    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "waited on a FIFO";
    EXPECT_EQ(specialfiles::describe(configuration), before);
    EXPECT_TRUE(read(defaultLog).contains("New run"));
    EXPECT_TRUE(note.contains(configuration + " is not an ordinary file")) << note.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LogSetUpConfigurationNotAFile, ::testing::ValuesIn(specialfiles::notAFile),
                         [](const ::testing::TestParamInfo<specialfiles::Kind> &info) {
                             return std::string(info.param.name);
                         });

// Neither the user's configuration nor the default can be used: nothing is
// logged, without a crash or a hang, and the line says why.
TEST_F(LogSetUpTest, NothingIsLoggedWhenTheDefaultCannotBeUsedEither)
{
    ASSERT_TRUE(writeText(configuration, "log4cplus.rootLogger=BOGUS\n"));
    ASSERT_TRUE(specialfiles::makeFifo(defaultLog));
    FifoUnblocker unblocker(defaultLog, std::chrono::seconds(10));

    configureAndLog(defaultLog);

    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "waited on a FIFO";
    EXPECT_EQ(diagnostics, QString());
    EXPECT_EQ(QDir(path("private")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"DAV5Edade.log4"});
    EXPECT_EQ(read(configuration), QByteArray("log4cplus.rootLogger=BOGUS\n"));
    EXPECT_EQ(note.toStdString(), "Logging configuration " + configuration.toStdString()
                        + " not used: \"log4cplus.rootLogger\" gives no valid level (the logging library said: "
                          "log4cplus:ERROR Unrecognized log level: BOGUS). Nothing is logged, as the built-in "
                          "configuration cannot be used either: the output \"MyFileAppender\" is left out: its "
                          "file "
                        + defaultLog.toStdString() + " is a named pipe, not an ordinary file");
}

} // namespace
