#pragma once
// The PROJ resource files of the suite: proj.db and, when there, proj.ini in
// "proj4" of the program-data folder. They serve when proj.db is a regular
// file (not a symbolic link) of at most maxProjDatabaseBytes and proj.ini is
// absent or one too of at most maxSettingsFileBytes; else those of the
// installed PROJ serve. PROJ opens files by name only, and would wait on a
// FIFO put there after the check for good, so it is handed what was checked:
// proj.db as a copy of this user's own (the database library follows a name
// of the open file back to the name in the folder), and proj.ini as a name of
// the open file.
#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>

class CheckedCopy;
class CheckedFile;

// The largest suite resource database that is read: 256 MiB.
constexpr qint64 maxProjDatabaseBytes = qint64(256) * 1024 * 1024;

class ProjResourceFiles
{
public:
    ProjResourceFiles();
    ~ProjResourceFiles();

    // Whether the suite's files serve.
    bool fromSuiteFolder() const { return suite; }
    // The folder whose files serve.
    QString folder() const;
    // The name under which PROJ is to open the suite's proj.db; empty when
    // the installed one serves or the copy was removed.
    std::string databaseName() const;
    // Removes the copy of proj.db, once PROJ has opened it.
    void removeDatabaseCopy();
    // The name under which PROJ is to open the suite's proj.ini while this
    // object lives; empty when there is none.
    const std::string &iniName() const { return ini; }

    ProjResourceFiles(const ProjResourceFiles &) = delete;
    ProjResourceFiles &operator=(const ProjResourceFiles &) = delete;

private:
    bool suite = false;
    std::unique_ptr<CheckedCopy> databaseCopy;
    std::unique_ptr<CheckedFile> iniFile;
    std::string ini;
};
