#pragma once
// The PROJ resource files of the suite: the files of "proj4" in the
// program-data folder. They serve when proj.db is a regular file (through
// symbolic links) of at most maxProjDatabaseBytes, proj.ini is absent or one
// too of at most maxSettingsFileBytes, and proj.db could be copied; else
// those of the installed PROJ serve, and problem() tells why.
// PROJ opens files by name only, and would wait on a FIFO put there after the
// check for good, so it is handed what was checked: proj.db as a copy of this
// user's own (the database library follows a name of the open file back to
// the name in the folder), every other file PROJ asks for (proj.ini, grids,
// init files) as a name of the file opened and checked here, kept open while
// this object lives.
// The copy of proj.db is made in the user's private folder (see
// TasksProgress::privateTempFolder), whatever TMPDIR is, as a HeldCopy: the
// copies that killed processes left there are removed each time this object
// is made.
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <string>

class CheckedCopy;
class CheckedFile;
class HeldCopy;

// The largest suite resource database that is read: 256 MiB.
constexpr qint64 maxProjDatabaseBytes = qint64(256) * 1024 * 1024;
// The largest other suite resource file handed to PROJ: 4 GiB. PROJ reads
// grids a part at a time, as it needs them.
constexpr qint64 maxProjResourceBytes = qint64(4) * 1024 * 1024 * 1024;

class ProjResourceFiles
{
public:
    ProjResourceFiles();
    ~ProjResourceFiles();

    // Whether the suite's files serve.
    bool fromSuiteFolder() const { return suite; }
    // Why the suite's files, though there, do not serve, in one line; empty
    // when they serve or the suite's folder holds no proj.db.
    QString problem() const { return notUsed; }
    // The folder whose files serve.
    QString folder() const;
    // The name under which PROJ is to open the suite's proj.db; empty when
    // the installed one serves or the copy was removed.
    std::string databaseName() const;
    // Removes the copy of proj.db, once PROJ has opened it.
    void removeDatabaseCopy();
    // The name under which PROJ is to open the resource it asks for by a
    // plain name, valid while this object lives: a name of the suite's file,
    // opened and checked on the first request and the same one afterwards.
    // Null when the suite's files do not serve, for proj.db, for a name that
    // is absolute or holds a path separator or "..", and for one that is not
    // a regular file in the suite's folder.
    const char *openedName(const char *resource);

    ProjResourceFiles(const ProjResourceFiles &) = delete;
    ProjResourceFiles &operator=(const ProjResourceFiles &) = delete;

private:
    struct Opened {
        std::unique_ptr<CheckedFile> file;
        std::string name; // handed to PROJ
    };

    bool keep(const std::string &resource, std::unique_ptr<CheckedFile> file);

    bool suite = false;
    QString suiteFolder;
    QString notUsed;
#if defined(Q_OS_UNIX)
    std::unique_ptr<HeldCopy> databaseCopy;
#else
    std::unique_ptr<CheckedCopy> databaseCopy;
#endif
    std::map<std::string, Opened> opened;
};
