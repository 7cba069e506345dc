#pragma once
// Log files that log4cplus's file appenders write: only a regular file or
// nothing at the name, never through a symbolic link, and never an open that
// can block (a FIFO). The name is checked before the configuration is used,
// and every open, the first one and those after a roll-over or an error, goes
// through a descriptor opened without following a last link and without
// blocking, checked with fstat; log4cplus then opens that same file through
// the descriptor's name, not the name of the configuration again.
#include <QString>

#include <log4cplus/appender.h>
#include <log4cplus/tstring.h>

namespace CheckedLogFile {

// The appender classes that take the place of log4cplus::FileAppender and
// log4cplus::RollingFileAppender, with the same properties. Registered with
// log4cplus by registerAppenders().
extern const log4cplus::tchar fileAppenderClass[];
extern const log4cplus::tchar rollingFileAppenderClass[];

// Registers the two classes with log4cplus's appender factories; once.
void registerAppenders();

// Why no log file may be opened at the name: something other than a regular
// file is there, a symbolic link included. Empty when nothing or a regular
// file is there.
QString problem(const log4cplus::tstring &file);

// Whether the appender is one of the two classes and its log file is open.
// Any other appender gives true.
bool isWriting(const log4cplus::SharedAppenderPtr &appender);

} // namespace CheckedLogFile
