#include "projresourcefiles.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>

ProjResourceFiles::ProjResourceFiles()
{
    const QDir suiteFolder(QDir(programDataFolder()).filePath(QStringLiteral("proj4")));
    auto iniChecked =
        std::make_unique<CheckedFile>(suiteFolder.filePath(QStringLiteral("proj.ini")), maxSettingsFileBytes);
    if (!iniChecked->isOpen() && iniChecked->status() != CheckedFile::Missing)
        return;
    auto database = std::make_unique<CheckedCopy>(suiteFolder.filePath(QStringLiteral("proj.db")),
                                                  maxProjDatabaseBytes);
    if (database->status() != CheckedFile::Opened)
        return;
    suite = true;
    databaseCopy = std::move(database);
    if (!iniChecked->isOpen())
        return;
    iniFile = std::move(iniChecked);
#if defined(Q_OS_LINUX)
    ini = "/proc/self/fd/" + std::to_string(iniFile->descriptor());
#elif defined(Q_OS_UNIX)
    ini = "/dev/fd/" + std::to_string(iniFile->descriptor());
#else
    ini = QFile::encodeName(suiteFolder.filePath(QStringLiteral("proj.ini"))).toStdString();
#endif
}

ProjResourceFiles::~ProjResourceFiles() = default;

QString ProjResourceFiles::folder() const
{
    if (!suite)
        return installedProjFolder();
    return QDir::toNativeSeparators(QDir(programDataFolder()).filePath(QStringLiteral("proj4")));
}

std::string ProjResourceFiles::databaseName() const
{
    return databaseCopy ? QFile::encodeName(databaseCopy->fileName()).toStdString() : std::string();
}

void ProjResourceFiles::removeDatabaseCopy()
{
    databaseCopy.reset();
}
