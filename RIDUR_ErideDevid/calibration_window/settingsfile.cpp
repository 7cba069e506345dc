#include "settingsfile.h"

#include "logtext.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <log4cplus/log4cplus.h>

static log4cplus::Logger logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Rerozadoz"));

QVariantMap storedValues(const QSettings &settings, const QStringList &keys)
{
    QVariantMap stored;
    for (const QString &key : keys) {
        if (settings.contains(key))
            stored.insert(key, settings.value(key));
    }
    return stored;
}

bool storeValues(QSettings &settings, const QVariantMap &values)
{
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        settings.setValue(value.key(), value.value());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

SettingsFile::SettingsFile(const QString &path)
    : path(path)
{
}

QVariantMap SettingsFile::values(const QStringList &keys) const
{
    // QSettings reads only by name: it is handed a copy of what was checked.
    const CheckedCopy copy(path, maxSettingsFileBytes);
    switch (copy.status()) {
    case CheckedFile::Opened:
        return storedValues(QSettings(copy.fileName(), QSettings::IniFormat), keys);
    case CheckedFile::NotARegularFile:
        LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                                   << toLogText(path) << LOG4CPLUS_TEXT(" is not a regular file; not read"));
        break;
    case CheckedFile::TooLarge:
        LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                                   << toLogText(path) << LOG4CPLUS_TEXT(" is larger than ")
                                   << maxSettingsFileBytes << LOG4CPLUS_TEXT(" bytes; not read"));
        break;
    case CheckedFile::Missing:
    case CheckedFile::Unreadable:
        break;
    }
    return QVariantMap();
}

namespace {

// Where a write to the path lands: what its chain of symbolic links leads
// to, the path itself when it is none.
QString linkTarget(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; info.isSymLink() && depth < 128; ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// The file's content with the values set, as QSettings writes it; false
// when it could not be made. QSettings reads and writes only by name, and
// takes a lock file beside the file: it works on a copy in a folder of this
// user's own, where no one else can put anything in the copy's place or the
// lock's.
bool withValues(CheckedFile &file, const QVariantMap &values, QByteArray &content)
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString copyName = folder.filePath(QStringLiteral("settings.ini"));
    {
        QFile copy(copyName);
        if (!copy.open(QIODevice::WriteOnly) || (file.isOpen() && !file.copyTo(copy)))
            return false;
    }
    {
        QSettings settings(copyName, QSettings::IniFormat);
        if (!storeValues(settings, values))
            return false;
    }
    QFile copy(copyName);
    if (!copy.open(QIODevice::ReadOnly))
        return false;
    content = copy.readAll();
    return true;
}

void warnNotStored(const QString &place, const QString &what, const log4cplus::tchar *why)
{
    LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                               << toLogText(place) << why << toLogText(what)
                               << LOG4CPLUS_TEXT(" is not stored"));
}

} // namespace

bool SettingsFile::setValues(const QVariantMap &values, const QString &what) const
{
    const log4cplus::tchar *const notARegularFile = LOG4CPLUS_TEXT(" is not a regular file; ");
    for (const QString &place : {path, path + QStringLiteral(".lock")}) {
        if (holdsOtherThanAFile(place)) {
            warnNotStored(place, what, notARegularFile);
            return false;
        }
    }
    // A link to the file stays a link: what it leads to is read and replaced.
    const QString target = linkTarget(path);
    CheckedFile file(target, maxSettingsFileBytes);
    switch (file.status()) {
    case CheckedFile::Opened:
    case CheckedFile::Missing:
        break;
    case CheckedFile::NotARegularFile:
        warnNotStored(path, what, notARegularFile);
        return false;
    case CheckedFile::TooLarge:
        LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                                   << toLogText(path) << LOG4CPLUS_TEXT(" is larger than ")
                                   << maxSettingsFileBytes << LOG4CPLUS_TEXT(" bytes; ")
                                   << toLogText(what) << LOG4CPLUS_TEXT(" is not stored"));
        return false;
    case CheckedFile::Unreadable:
        return false;
    }
    QByteArray content;
    if (!withValues(file, values, content))
        return false;
    // A new file in the file's folder (made when missing, as QSettings does),
    // renamed into the old one's place with its mode: nothing at the place is
    // opened, and no reader meets half a file. No lock is taken, so none can
    // hold the window up: a file that another writer has put in the place
    // since the read, or anything else there, is not overwritten instead.
    QSaveFile saved(target);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !saved.open(QIODevice::WriteOnly)
        || saved.write(content) != content.size())
        return false;
    if (!file.isStillAt(target)) {
        saved.cancelWriting();
        warnNotStored(path, what,
                      holdsOtherThanARegularFileItself(target)
                          ? notARegularFile
                          : LOG4CPLUS_TEXT(" was replaced after it was read; "));
        return false;
    }
    return saved.commit();
}
