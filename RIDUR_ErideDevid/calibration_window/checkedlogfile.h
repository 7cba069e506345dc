#pragma once
// Log files that log4cplus's file appenders write: only a regular file or
// nothing at the name, never through a symbolic link, and never an open that
// can block (a FIFO). The names are checked before the configuration is used,
// and every open, the first one and those after a roll-over or an error, goes
// through a descriptor opened without following a last link and without
// blocking, checked with fstat; log4cplus then opens that same file through
// the descriptor's name, not the name of the configuration again.
#include <QString>

#include <log4cplus/appender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/tstring.h>

#include <vector>

namespace CheckedLogFile {

// Registers with log4cplus's appender factories the classes that take the
// place of its file appenders, with the same properties; once.
void registerAppenders();

// The class that takes the place of a log4cplus file appender class
// (FileAppender, RollingFileAppender, DailyRollingFileAppender,
// TimeBasedRollingFileAppender); empty for any other class.
log4cplus::tstring checkedClass(const log4cplus::tstring &className);

// The files of a file appender as log4cplus names them at start: the log it
// writes, and the names that its first roll-over renames old logs into. The
// dated names of later periods are not known before their roll-over.
struct StartFiles {
    log4cplus::tstring log;
    std::vector<log4cplus::tstring> renamedInto;
};

// The start files of an appender of the log4cplus class with these
// properties; empty, with why in words for the log, when they cannot be
// known or there are too many.
StartFiles startFiles(const log4cplus::tstring &className, const log4cplus::helpers::Properties &properties,
                      QString *why);

// What is at the name, when a log may not be opened there nor an old log be
// renamed into it: "<name> is a link, not an ordinary file", or a named
// pipe, a folder, a device... Empty when nothing or a regular file is there.
QString problem(const log4cplus::tstring &file);

// Whether the appender writes: one of the checked classes with its log file
// open, an AsyncAppender whose own appender writes, or any other appender.
bool isWriting(const log4cplus::SharedAppenderPtr &appender);

} // namespace CheckedLogFile
