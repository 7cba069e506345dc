#pragma once
// A settings file in INI format at a fixed place, of at most
// maxSettingsFileBytes, read and written through symbolic links: a link to a
// regular file serves as the file, and stays a link when a value is stored.
//
// Reading: the file is opened once and checked on that descriptor (a FIFO, a
// device or a link to one is refused without blocking), and QSettings parses
// a copy of the checked bytes in memory; nothing is written anywhere.
//
// Storing, under the lock that QSettings takes for the same file
// ("<file>.lock" beside it), so that the suite's other programs and a second
// window wait for each other: the file is read as above, the values are
// merged into that content by QSettings in a new file in the folder of what
// the link leads to, and the new file, with the old one's mode, is renamed
// into its place unless something else has taken the place since the read.
// Nothing at the file's place is opened for the write. A file that cannot be
// read, or parsed whole, is not replaced. Every store left undone leaves a
// warning naming the file and the cause.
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

    // The lock file QSettings takes to write the file at the path.
    static QString lockPath(const QString &path);
    // The start of the name of the folder that a store makes beside the file
    // it replaces (what the path's link leads to), followed by six letters;
    // one left by a store that was killed is removed by the next store.
    static QString storeFolderPrefix(const QString &target);

private:
    const QString path;
};
