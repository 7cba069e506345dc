#pragma once
// The program's logging set-up: log4cplus configured from the file
// "log4cplus_configureCalib.ini" in the program-data folder, which the first
// start writes with the built-in default. No configuration file stops or
// holds up the program: one that log4cplus cannot use, or that logs nowhere,
// is left as it is, and the built-in default takes its place in memory.
#include <QString>

namespace log4cplus {
class Hierarchy;
}

// Configures the hierarchy from the file at configurationPath.
//
// When nothing is there, the built-in default with its log file at
// logFilePath is written there first; a folder that takes no file leaves
// logging unconfigured. With an empty logFilePath (no private folder), or
// one that would not read back from the file as written, nothing is written
// and nothing is logged.
//
// The file, and each file that an "include" line of it names, is read only
// when it is a regular file, at most 1 MiB in all and 8 includes deep.
//
// Only appenders whose every file is checked are used: those that open no
// file; file, rolling, daily rolling and time-based rolling file appenders
// whose log file and the names that their first roll-over renames old logs
// into (".1" up to the backup index, the dated name of the period that runs)
// are regular files or nothing, not links, and that take no lock file; and
// asynchronous appenders around one of those. Their log files are opened without
// following a link and without blocking (checkedlogfile.h). Any other
// appender (an unknown class, a FIFO or a link as a file) is left out.
//
// The file is not used when it cannot be read so, when log4cplus throws,
// when the root logger is left without a level (the first record would
// throw), or when no logger, the root logger or a named one, has an appender
// that logs (a root logger at OFF needs none). The built-in default, with its
// log file at logFilePath, then takes its place in memory, or nothing is
// logged when that cannot be used either.
//
// Returns one line in words for the user, when the file was not used, not
// written, or used without some of its appenders; else empty, and what
// log4cplus said goes to the standard error stream as it is. The line is
// also logged as a warning through "Rerozadoz" when a log is written.
QString configureLogging(log4cplus::Hierarchy &hierarchy, const QString &configurationPath,
                         const QString &logFilePath);
