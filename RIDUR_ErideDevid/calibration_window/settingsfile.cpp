#include "settingsfile.h"

#include "logtext.h"
#include "platformpaths.h"

#include <QFileInfo>
#include <QSettings>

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

bool SettingsFile::setValues(const QVariantMap &values, const QString &what) const
{
    for (const QString &place : {path, path + QStringLiteral(".lock")}) {
        if (holdsOtherThanAFile(place)) {
            LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                                       << toLogText(place)
                                       << LOG4CPLUS_TEXT(" is not a regular file; ")
                                       << toLogText(what) << LOG4CPLUS_TEXT(" is not stored"));
            return false;
        }
    }
    // QSettings would read it whole to write it again.
    if (QFileInfo(path).size() > maxSettingsFileBytes) {
        LOG4CPLUS_WARN(logger, LOG4CPLUS_TEXT("CrossLineWidget: ")
                                   << toLogText(path) << LOG4CPLUS_TEXT(" is larger than ")
                                   << maxSettingsFileBytes << LOG4CPLUS_TEXT(" bytes; ")
                                   << toLogText(what) << LOG4CPLUS_TEXT(" is not stored"));
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    return storeValues(settings, values);
}
