/*
 * Decides whether PROJ reads the suite's own resource folder (programDataFolder()/proj4) or the
 * installed one, and hands PROJ names of files already checked. The constructor makes a private
 * copy of proj.db and keeps proj.ini open; openedName then checks and keeps other resources on
 * demand. keep stores each checked file with the name PROJ should open, so later lookups return
 * the same name.
 */
#include "projresourcefiles.h"

#include "platformpaths.h"
#include "temppath.h"

#include <QDir>
#include <QFile>

namespace {

const char *const databaseResource = "proj.db";
const char *const iniResource = "proj.ini";
#if defined(Q_OS_UNIX)
// The copies of the suite's proj.db in the user's private folder.
const char *const databaseCopyPrefix = "proj.db.copy.";
#endif

// Why a suite file that is there is not used.
QString whyNotRead(const QString &path, CheckedFile::Status status, qint64 maxBytes)
{
    // Missing, Unreadable and Opened all fall to the default text. For example, TooLarge with a
    // 1048576-byte limit gives "<path> is larger than 1048576 bytes".
    switch (status) {
    case CheckedFile::NotARegularFile:
        return QStringLiteral("%1 is not a regular file").arg(path);
    case CheckedFile::TooLarge:
        return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
    default:
        return QStringLiteral("%1 cannot be read").arg(path);
    }
}

// A name of a file in the folder itself: not absolute, without a separator
// (nor the ':' of a Windows drive) and without "..", which could lead out of
// it.
bool isPlainName(const std::string &name)
{
    // Any "..", even inside a name such as "a..b", is refused. So are "." and the empty name.
    return !name.empty() && name != "." && name.find_first_of("/\\:") == std::string::npos
        && name.find("..") == std::string::npos;
}

} // namespace

ProjResourceFiles::ProjResourceFiles()
    : suiteFolder(QDir(programDataFolder()).filePath(QStringLiteral("proj4")))
{
    const QDir folder(suiteFolder);
#if defined(Q_OS_UNIX)
    QString noCopyFolder;
    // On failure the folder comes back empty and noCopyFolder holds the reason, which is used at
    // 732. Copies left behind by ended processes are cleared before this process makes its own.
    const QString copyFolder = TasksProgress::privateTempFolder(&noCopyFolder);
    if (!copyFolder.isEmpty())
        HeldCopy::removeUnheldCopies(copyFolder, QLatin1String(databaseCopyPrefix));
#endif
    const QString databasePath = folder.filePath(QLatin1String(databaseResource));
    CheckedFile database(databasePath, maxProjDatabaseBytes);
    // Without it the installed files serve, as they are meant to.
    if (database.status() == CheckedFile::Missing)
        return;
    const QString iniPath = folder.filePath(QLatin1String(iniResource));
    auto ini = std::make_unique<CheckedFile>(iniPath, maxSettingsFileBytes);
    // The database is judged before the ini: a database that is there but unusable disables the
    // suite even when the ini is fine.
    if (!database.isOpen()) {
        notUsed = whyNotRead(databasePath, database.status(), maxProjDatabaseBytes);
        return;
    }
    // A missing proj.ini is allowed. One that is there but cannot be read disables the whole
    // suite.
    if (!ini->isOpen() && ini->status() != CheckedFile::Missing) {
        notUsed = whyNotRead(iniPath, ini->status(), maxSettingsFileBytes);
        return;
    }
#if defined(Q_OS_UNIX)
    if (copyFolder.isEmpty()) {
        notUsed = QStringLiteral("%1 cannot be copied: no private folder: %2").arg(databasePath, noCopyFolder);
        return;
    }
    auto copy = std::make_unique<HeldCopy>(database, copyFolder, QLatin1String(databaseCopyPrefix));
    if (!copy->exists()) {
        notUsed = QStringLiteral("%1 cannot be copied into %2: %3").arg(databasePath, copyFolder, copy->problem());
        return;
    }
#else
    // This opens the path a second time through a new CheckedFile rather than reusing the
    // descriptor already checked.
    auto copy = std::make_unique<CheckedCopy>(databasePath, maxProjDatabaseBytes);
    if (copy->status() != CheckedFile::Opened) {
        notUsed = QStringLiteral("%1 cannot be copied into the temporary folder").arg(databasePath);
        return;
    }
#endif
    // suite becomes true only once the copy exists. Every early return leaves the installed folder
    // in use, with notUsed saying why when the file was there.
    suite = true;
    databaseCopy = std::move(copy);
    if (ini->isOpen())
        keep(iniResource, std::move(ini));
}

ProjResourceFiles::~ProjResourceFiles() = default;

QString ProjResourceFiles::folder() const
{
    if (!suite)
        return installedProjFolder();
    return QDir::toNativeSeparators(suiteFolder);
}

std::string ProjResourceFiles::databaseName() const
{
    return databaseCopy ? QFile::encodeName(databaseCopy->fileName()).toStdString() : std::string();
}

void ProjResourceFiles::removeDatabaseCopy()
{
    databaseCopy.reset();
}

const char *ProjResourceFiles::openedName(const char *resource)
{
    if (!suite || !resource)
        return nullptr;
    const std::string name(resource);
    // proj.db is opened from its copy; a later request for it goes to PROJ.
    if (name == databaseResource || !isPlainName(name))
        return nullptr;
    auto found = opened.find(name);
    if (found == opened.end()) {
        // proj.ini is kept by the constructor when there.
        if (name == iniResource)
            return nullptr;
        auto file = std::make_unique<CheckedFile>(
            QDir(suiteFolder).filePath(QFile::decodeName(resource)), maxProjResourceBytes);
        if (!file->isOpen() || !keep(name, std::move(file)))
            return nullptr;
        found = opened.find(name);
    }
    // The returned pointer belongs to the kept entry, which stays in opened for this object's
    // life.
    return found->second.name.c_str();
}

bool ProjResourceFiles::keep(const std::string &resource, std::unique_ptr<CheckedFile> file)
{
    Opened entry;
#if defined(Q_OS_UNIX)
    // The descriptor's name keeps leading to the file that was checked, whatever is put at its
    // path later.
    entry.name = nameOfOpenFile(file->descriptor());
#else
    entry.name = QFile::encodeName(QDir(suiteFolder).filePath(QFile::decodeName(resource.c_str())))
                     .toStdString();
#endif
    entry.file = std::move(file);
    // False when the resource already has an entry; the earlier entry stays in place.
    return opened.emplace(resource, std::move(entry)).second;
}
