#include "projresourcefiles.h"

#include "platformpaths.h"

#include <QDir>
#include <QFile>

namespace {

const char *const databaseResource = "proj.db";
const char *const iniResource = "proj.ini";

// A name of a file in the folder itself: not absolute, without a separator
// (nor the ':' of a Windows drive) and without "..", which could lead out of
// it.
bool isPlainName(const std::string &name)
{
    return !name.empty() && name != "." && name.find_first_of("/\\:") == std::string::npos
        && name.find("..") == std::string::npos;
}

} // namespace

ProjResourceFiles::ProjResourceFiles()
    : suiteFolder(QDir(programDataFolder()).filePath(QStringLiteral("proj4")))
{
    const QDir folder(suiteFolder);
    auto ini = std::make_unique<CheckedFile>(folder.filePath(QLatin1String(iniResource)),
                                             maxSettingsFileBytes);
    if (!ini->isOpen() && ini->status() != CheckedFile::Missing)
        return;
    auto database = std::make_unique<CheckedCopy>(folder.filePath(QLatin1String(databaseResource)),
                                                  maxProjDatabaseBytes);
    if (database->status() != CheckedFile::Opened)
        return;
    suite = true;
    databaseCopy = std::move(database);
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
    return found->second.name.c_str();
}

bool ProjResourceFiles::keep(const std::string &resource, std::unique_ptr<CheckedFile> file)
{
    Opened entry;
#if defined(Q_OS_UNIX)
    entry.name = nameOfOpenFile(file->descriptor());
#else
    entry.name = QFile::encodeName(QDir(suiteFolder).filePath(QFile::decodeName(resource.c_str())))
                     .toStdString();
#endif
    entry.file = std::move(file);
    return opened.emplace(resource, std::move(entry)).second;
}
