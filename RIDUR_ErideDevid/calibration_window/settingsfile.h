#pragma once
// A settings file in INI format at a fixed place, of at most
// maxSettingsFileBytes. It is read only when it is a regular file itself (not
// a symbolic link), from the descriptor that was checked. It is written only
// when it and the lock file that QSettings takes beside it to write it
// ("<file>.lock") are each one or absent, through symbolic links in both
// cases (a link to the file stays a link; what it leads to is replaced): the
// content read from the checked descriptor, with the new values, goes into a
// new file with the old one's mode that takes the old one's place, unless
// something else has taken that place since the read. Nothing at either
// place is opened for the write, so a FIFO there, even one put there after
// the check, never holds the window up, and nothing is written into a
// device. Anything else, and a larger file, is left alone, with a warning.
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSettings;

// The values of those keys that the settings hold.
QVariantMap storedValues(const QSettings &settings, const QStringList &keys);
// Sets the values and writes them; false when they were not written.
bool storeValues(QSettings &settings, const QVariantMap &values);

class SettingsFile
{
public:
    explicit SettingsFile(const QString &path);

    // The stored values of those keys that the file holds; none when there
    // is no file to read or it is too large.
    QVariantMap values(const QStringList &keys) const;
    // Stores the values; false when the file was left alone (too large
    // included) or not written.
    // `what` names them in the warning, as in "the corridor width 3.5".
    bool setValues(const QVariantMap &values, const QString &what) const;

private:
    const QString path;
};
