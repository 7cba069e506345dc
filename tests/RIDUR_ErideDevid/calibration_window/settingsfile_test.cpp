// Settings files at fixed places ("gui.ini", the user settings store): what
// is stored comes back, through a link too and whatever TMPDIR is; a place
// that holds something other than a regular file, a file too large or one
// that cannot be parsed is left alone and told; stores take the lock that
// the suite's other programs take, so that theirs and the window's all land.
#include "settingsfile.h"

#include "guiinifile.h"
#include "log_capture.h"
#include "usersettings.h"
#ifdef Q_OS_UNIX
#include "fifo_after_check.h"
#include "non_regular_files.h"
#include "scoped_env.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <tuple>
#include <utility>

// Texts in the failure messages as they read.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A folder of the test's own in the test program's sandbox.
QString scratchTemplate()
{
    return QDir(qEnvironmentVariable("RIDUR_TEST_SANDBOX")).filePath(QStringLiteral("scratch-XXXXXX"));
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QString filePath() const { return scratch.filePath(QStringLiteral("settings.ini")); }
    QTemporaryDir scratch{scratchTemplate()};
};

TEST_F(SettingsFileTest, StoredValuesComeBack)
{
    const SettingsFile file(filePath());
    EXPECT_TRUE(file.values({QStringLiteral("A")}).isEmpty());

    ASSERT_TRUE(file.setValues({{QStringLiteral("A"), 3}, {QStringLiteral("GROUP/B"), 7.5}},
                               QStringLiteral("two values")));
    ASSERT_TRUE(file.setValues({{QStringLiteral("C"), true}}, QStringLiteral("one more")));

    // As any INI reader finds them; a key never stored is not among them.
    const QSettings ini(filePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("A")).toInt(), 3);
    EXPECT_DOUBLE_EQ(ini.value(QStringLiteral("GROUP/B")).toDouble(), 7.5);
    const QVariantMap values = file.values(
        {QStringLiteral("A"), QStringLiteral("GROUP/B"), QStringLiteral("C"), QStringLiteral("D")});
    EXPECT_EQ(values.keys(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("GROUP/B")}));
    EXPECT_EQ(values.value(QStringLiteral("A")).toInt(), 3);
    EXPECT_DOUBLE_EQ(values.value(QStringLiteral("GROUP/B")).toDouble(), 7.5);
    EXPECT_TRUE(values.value(QStringLiteral("C")).toBool());
}

// The file that Qt's own store for the organisation and application uses,
// so that what earlier runs stored is found.
TEST(UserSettingsTest, FileIsTheOneOfQtsStore)
{
#ifdef Q_OS_WIN
    EXPECT_TRUE(UserSettings::filePath().isEmpty());
#else
    const QSettings qtStore(QStringLiteral("Zovadivuv Uzavuzod UD"), QStringLiteral("RID UR ErideDevid"));
    EXPECT_EQ(UserSettings::filePath(), qtStore.fileName());
    EXPECT_TRUE(UserSettings::filePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + '/'))
        << UserSettings::filePath().toStdString();
#endif
}

#ifdef Q_OS_UNIX
// The settings file itself, and the lock file that QSettings takes beside it
// to write.
struct Place {
    const char *name;
    const char *suffix;
};

void PrintTo(const Place &place, std::ostream *os)
{
    *os << place.name;
}

const Place places[] = {{"File", ""}, {"LockFile", ".lock"}};

class SettingsFileNotAFileTest
    : public SettingsFileTest,
      public ::testing::WithParamInterface<std::tuple<Place, specialfiles::Kind>>
{
};

// Nothing is written, and the warning names the place; the file stays as it
// was, without the write waiting on it.
TEST_P(SettingsFileNotAFileTest, WriteLeavesItAlone)
{
    const QString place = filePath() + QLatin1String(std::get<0>(GetParam()).suffix);
    QDir(scratch.path()).mkdir(QStringLiteral("targets"));
    if (!std::get<1>(GetParam()).make(place, scratch.filePath(QStringLiteral("targets"))))
        GTEST_SKIP() << "cannot make it here";
    const QString fileBefore = specialfiles::describe(filePath());
    const QString lockBefore = specialfiles::describe(filePath() + QStringLiteral(".lock"));

    LogCapture log(QStringLiteral("Rerozadoz"));
    bool stored = true;
    {
        FifoUnblocker unblocker(place, std::chrono::seconds(10), FifoUnblocker::ClearThePlace);
        stored = SettingsFile(filePath()).setValues({{QStringLiteral("A"), 1}},
                                                    QStringLiteral("the value of A"));
        unblocker.dismiss();
        EXPECT_FALSE(unblocker.fired()) << "the write waited on what is there";
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 is not a regular file; the value of A "
                                         "is not stored").arg(place)});
    EXPECT_EQ(specialfiles::describe(filePath()), fileBefore);
    EXPECT_EQ(specialfiles::describe(filePath() + QStringLiteral(".lock")), lockBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SettingsFileNotAFileTest,
    ::testing::Combine(::testing::ValuesIn(places), ::testing::ValuesIn(specialfiles::notAFile)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A new file under a umask that lets the group write (user-private groups)
// gets the mode QSettings gives a new file there.
TEST_F(SettingsFileTest, NewFileGetsTheModeQSettingsGivesIt)
{
    const QString byQSettings = scratch.filePath(QStringLiteral("qsettings.ini"));
    const mode_t previous = ::umask(002);
    const bool stored = SettingsFile(filePath()).setValues({{QStringLiteral("A"), 1}}, QStringLiteral("A"));
    {
        QSettings settings(byQSettings, QSettings::IniFormat);
        settings.setValue(QStringLiteral("A"), 1);
    }
    ::umask(previous);
    ASSERT_TRUE(stored);
    struct stat ours;
    struct stat theirs;
    ASSERT_EQ(::stat(QFile::encodeName(filePath()).constData(), &ours), 0);
    ASSERT_EQ(::stat(QFile::encodeName(byQSettings).constData(), &theirs), 0);
    EXPECT_EQ(ours.st_mode & 07777, 0664u);
    EXPECT_EQ(ours.st_mode & 07777, theirs.st_mode & 07777);
}

// A store into a file that holds keys of other programs, at its place or
// behind a link: the keys stay, the file's mode stays, and a link stays a
// link to it.
TEST_F(SettingsFileTest, StoreKeepsWhatIsAroundTheValues)
{
    const struct {
        const char *name;
        bool throughLink;
    } cases[] = {{"File", false}, {"LinkToFile", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QDir folder(scratch.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(folder.mkpath(QStringLiteral("targets")));
        const QString target = folder.filePath(c.throughLink ? QStringLiteral("targets/settings.ini")
                                                             : QStringLiteral("settings.ini"));
        const QString path = folder.filePath(QStringLiteral("settings.ini"));
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_GT(file.write("[OTHER]\nKEY=kept\n"), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        if (c.throughLink) {
            ASSERT_TRUE(QFile::link(QStringLiteral("targets/settings.ini"), path));
        }

        LogCapture log(QStringLiteral("Rerozadoz"));
        EXPECT_TRUE(SettingsFile(path).setValues({{QStringLiteral("A"), 1}}, QStringLiteral("the value of A")));
        EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
            << log.messages().join(QStringLiteral(" | ")).toStdString();

        EXPECT_EQ(QFileInfo(path).isSymLink(), c.throughLink);
        struct stat status;
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        const QSettings ini(target, QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("OTHER/KEY")).toString(), QStringLiteral("kept"));
        EXPECT_EQ(ini.value(QStringLiteral("A")).toInt(), 1);
        // Nothing else is left in the folders.
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QStringLiteral("settings.ini"), QStringLiteral("targets")}));
        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("targets")))
                      .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.throughLink ? QStringList{QStringLiteral("settings.ini")} : QStringList());
    }
}

// The window's two settings files, each through its own class: a content
// that stores 7, and a store of another value.
struct SettingsKind {
    const char *name;
    QString (*path)(const QString &scratch);
    QByteArray content;
    QVariant (*read)(const QString &path);
    bool (*store)(const QString &path);
    const char *what; // the stored value as the warning names it
    const char *stored; // the stored value as read back
};

void PrintTo(const SettingsKind &kind, std::ostream *os)
{
    *os << kind.name;
}

const SettingsKind settingsKinds[] = {
    {"GuiIni", [](const QString &scratch) { return scratch + QStringLiteral("/gui.ini"); },
     "[RUNTIME]\nCORR_WIDTH=7\n",
     [](const QString &path) { return GuiIniFile(path).corridorWidth(); },
     [](const QString &path) { return GuiIniFile(path).setCorridorWidth(3.5); },
     "the corridor width 3.5", "3.5"},
    {"UserSettings", [](const QString &) { return UserSettings::filePath(); },
     "[General]\nDATADISPLAY_X_KEY=7\n",
     [](const QString &) {
         return UserSettings().values({UserSettings::displayXKey}).value(UserSettings::displayXKey);
     },
     [](const QString &) {
         return UserSettings().setValues({{UserSettings::displayXKey, 3}},
                                         QStringLiteral("the display type selection"));
     },
     "the display type selection", "3"},
};

class SettingsKindTest : public SettingsFileTest
{
protected:
    void prepare(const SettingsKind &kind)
    {
        path = kind.path(scratch.path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    }
    // The user settings file lies outside the scratch folder.
    void TearDown() override
    {
        for (const char *suffix : {"", ".checked", ".lock"})
            specialfiles::removeEntry(path + QLatin1String(suffix));
    }
    bool write(const QByteArray &content)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    QString path;
};

class SettingsSwappedAfterCheck : public SettingsKindTest,
                                  public ::testing::WithParamInterface<SettingsKind>
{
};

// A FIFO put in the file's place once it has been checked: what is read is
// the file that was checked, without waiting on the FIFO.
TEST_P(SettingsSwappedAfterCheck, TheCheckedFileIsRead)
{
    const SettingsKind &kind = GetParam();
    prepare(kind);
    ASSERT_TRUE(write(kind.content));

    LogCapture log(QStringLiteral("Rerozadoz"));
    QVariant value;
    {
        FifoAfterCheck swap(path);
        FifoUnblocker unblocker(path, std::chrono::seconds(10));
        value = kind.read(path);
        unblocker.dismiss();
        EXPECT_TRUE(swap.happened()) << "the file was never checked";
        EXPECT_FALSE(unblocker.fired()) << "the read waited on the FIFO put there after the check";
    }
    EXPECT_EQ(value.toString(), QStringLiteral("7"));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
}

// The same swap during a store: the FIFO is neither waited on, written into
// nor replaced, the checked file keeps its content, and the warning says
// that a FIFO is there now.
TEST_P(SettingsSwappedAfterCheck, StoreLeavesTheFifoAlone)
{
    const SettingsKind &kind = GetParam();
    prepare(kind);
    ASSERT_TRUE(write(kind.content));

    LogCapture log(QStringLiteral("Rerozadoz"));
    bool stored = true;
    {
        FifoAfterCheck swap(path);
        FifoUnblocker unblocker(path, std::chrono::seconds(10));
        stored = kind.store(path);
        unblocker.dismiss();
        EXPECT_TRUE(swap.happened()) << "the file was never checked";
        EXPECT_FALSE(unblocker.fired()) << "the store waited on the FIFO put there after the check";
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 is not a regular file; %2 is not stored")
                              .arg(path, QLatin1String(kind.what))});
    struct stat status;
    EXPECT_TRUE(::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode))
        << "the FIFO was replaced";
    QFile checked(path + QStringLiteral(".checked"));
    ASSERT_TRUE(checked.open(QIODevice::ReadOnly));
    EXPECT_EQ(checked.readAll(), kind.content);
    // No new file is left behind beside them.
    const QFileInfo place(path);
    EXPECT_EQ(place.dir().entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{place.fileName(), place.fileName() + QStringLiteral(".checked")}));
}

// Another writer's store right after the check: the checked file moves to
// "<name>.checked" and a new file with that writer's content takes its place.
const char otherWritersContent[] = "[OTHER]\nWRITER=2\n";

bool storeAsOtherWriter(const QString &path)
{
    QFile file(path);
    return QFile::rename(path, path + QStringLiteral(".checked")) && file.open(QIODevice::WriteOnly)
        && file.write(otherWritersContent) == qint64(sizeof otherWritersContent - 1);
}

// What the other writer stored stays whole, and the warning says why the
// new value is not stored.
TEST_P(SettingsSwappedAfterCheck, StoreLeavesAnotherWritersFileAlone)
{
    const SettingsKind &kind = GetParam();
    prepare(kind);
    ASSERT_TRUE(write(kind.content));

    LogCapture log(QStringLiteral("Rerozadoz"));
    bool stored = true;
    {
        SwapAfterCheck otherWriter(path, &storeAsOtherWriter);
        stored = kind.store(path);
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 was replaced after it was read; %2 is not stored")
                              .arg(path, QLatin1String(kind.what))});
    for (const auto &file : {std::make_pair(path, QByteArray(otherWritersContent)),
                             std::make_pair(path + QStringLiteral(".checked"), kind.content)}) {
        QFile read(file.first);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << file.first.toStdString();
        EXPECT_EQ(read.readAll(), file.second) << file.first.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsSwappedAfterCheck, ::testing::ValuesIn(settingsKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// Sizes about the bound of 1 MiB: the content, then a comment line (or, in a
// sparse file, NUL bytes) up to the size.
struct SizeCase {
    const char *name;
    qint64 size;
    bool sparse;
    bool withinBound;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.name;
}

const SizeCase sizeCases[] = {
    {"AtTheBound", 1048576, false, true},
    {"OneByteOver", 1048577, false, false},
    {"Sparse1500MiB", qint64(1500) * 1024 * 1024, true, false},
};

class SettingsFileSize : public SettingsKindTest,
                         public ::testing::WithParamInterface<std::tuple<SettingsKind, SizeCase>>
{
};

// A file over the bound is neither read nor replaced: the defaults serve and
// a store leaves it as it is, each with a warning.
TEST_P(SettingsFileSize, OverTheBoundIsLeftAlone)
{
    const SettingsKind &kind = std::get<0>(GetParam());
    const SizeCase &size = std::get<1>(GetParam());
    prepare(kind);
    QByteArray content = kind.content;
    if (!size.sparse)
        content += ';' + QByteArray(int(size.size) - content.size() - 2, 'x') + '\n';
    ASSERT_TRUE(write(content));
    ASSERT_TRUE(QFile::resize(path, size.size));

    LogCapture log(QStringLiteral("Rerozadoz"));
    const QVariant value = kind.read(path);
    const bool stored = kind.store(path);
    const QStringList warnings = log.messages(log4cplus::WARN_LOG_LEVEL);

    if (size.withinBound) {
        EXPECT_EQ(value.toString(), QStringLiteral("7"));
        EXPECT_TRUE(stored);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QStringLiteral(" | ")).toStdString();
        return;
    }
    EXPECT_FALSE(value.isValid()) << value.toString().toStdString();
    EXPECT_FALSE(stored);
    const QString over = QStringLiteral("CrossLineWidget: %1 is larger than 1048576 bytes; ").arg(path);
    EXPECT_EQ(warnings, (QStringList{over + QStringLiteral("not read"),
                                     over + QLatin1String(kind.what) + QStringLiteral(" is not stored")}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), size.size);
    EXPECT_EQ(file.read(kind.content.size()), kind.content);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SettingsFileSize,
    ::testing::Combine(::testing::ValuesIn(settingsKinds), ::testing::ValuesIn(sizeCases)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// ---- Links, TMPDIR, stores beside other writers ----

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Entries of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

class SettingsLinked : public SettingsKindTest, public ::testing::WithParamInterface<SettingsKind>
{
};

// A settings file put in place as a link to a regular file is read, and a
// store reaches what the link leads to, keeps its other keys, and is read
// back; the link stays a link.
TEST_P(SettingsLinked, IsReadAndStoredThroughTheLink)
{
    const SettingsKind &kind = GetParam();
    prepare(kind);
    const QString target = scratch.filePath(QStringLiteral("dotfiles/settings.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(kind.content + "[OTHER]\nKEY=kept\n"), 0);
    }
    ASSERT_TRUE(QFile::link(target, path));

    LogCapture log(QStringLiteral("Rerozadoz"));
    EXPECT_EQ(kind.read(path).toString(), QStringLiteral("7"));
    EXPECT_TRUE(kind.store(path));
    EXPECT_EQ(kind.read(path).toString(), QLatin1String(kind.stored));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();

    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    const QSettings ini(target, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("OTHER/KEY")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(entriesOf(QFileInfo(target).path()), QStringList{QStringLiteral("settings.ini")});
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsLinked, ::testing::ValuesIn(settingsKinds),
                         [](const auto &info) { return std::string(info.param.name); });

// Two different files of the same size and modification time, read one
// after the other: each gives its own value.
TEST_F(SettingsFileTest, FilesAlikeInSizeAndTimeAreEachReadAsThemselves)
{
    const QDateTime time = QDateTime::currentDateTimeUtc().addSecs(-60);
    QStringList paths;
    for (const char *content : {"[G]\nK=1\n", "[G]\nK=2\n"}) {
        paths << scratch.filePath(QStringLiteral("settings%1.ini").arg(paths.size()));
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(content), 0);
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    const QString key = QStringLiteral("G/K");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(SettingsFile(paths[0]).values({key}).value(key).toInt(), 1);
        EXPECT_EQ(SettingsFile(paths[1]).values({key}).value(key).toInt(), 2);
    }
}

// A file that grows past the bound after it was checked is not read past
// the size that was checked.
TEST_F(SettingsFileTest, GrowingAfterTheCheckIsNotReadPastIt)
{
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write("[G]\nK=1\n"), 0);
    }
    LogCapture log(QStringLiteral("Rerozadoz"));
    QVariantMap values;
    {
        SwapAfterCheck grow(filePath(), [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::Append)
                && file.write(QByteArray(int(maxSettingsFileBytes), ';') + "\nL=2\n") > 0;
        });
        values = SettingsFile(filePath()).values({QStringLiteral("G/K"), QStringLiteral("G/L")});
        EXPECT_TRUE(grow.happened());
    }
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 cannot be read; not read").arg(filePath())});
}

// TMPDIR that cannot hold a file: settings are read and stored all the same,
// and nothing is put there.
struct TmpdirCase {
    const char *name;
    bool (*make)(const QString &tmpdir); // false: cannot be made here
};

void PrintTo(const TmpdirCase &c, std::ostream *os)
{
    *os << c.name;
}

const TmpdirCase tmpdirCases[] = {
    {"Missing", [](const QString &) { return true; }},
    {"AFile", [](const QString &tmpdir) {
         QFile file(tmpdir);
         return file.open(QIODevice::WriteOnly) && file.write("not a folder\n") > 0;
     }},
    {"UnderAFile", [](const QString &tmpdir) {
         QFile file(QFileInfo(tmpdir).path());
         return file.open(QIODevice::WriteOnly) && file.write("not a folder\n") > 0;
     }},
};

class SettingsTmpdir : public SettingsKindTest,
                       public ::testing::WithParamInterface<std::tuple<SettingsKind, TmpdirCase>>
{
};

TEST_P(SettingsTmpdir, PlaysNoPart)
{
    const SettingsKind &kind = std::get<0>(GetParam());
    prepare(kind);
    ASSERT_TRUE(write(kind.content));
    const QString tmpdir = scratch.filePath(QStringLiteral("tmpparent/tmp"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(tmpdir).path()) || QFileInfo(QFileInfo(tmpdir).path()).exists());
    if (std::string(std::get<1>(GetParam()).name) == "UnderAFile")
        QDir(QFileInfo(tmpdir).path()).removeRecursively();
    ASSERT_TRUE(std::get<1>(GetParam()).make(tmpdir));
    const QString before = specialfiles::describe(tmpdir);

    LogCapture log(QStringLiteral("Rerozadoz"));
    QVariant first;
    QVariant stored;
    bool storedOk = false;
    {
        ScopedEnv env("TMPDIR", QFile::encodeName(tmpdir));
        first = kind.read(path);
        storedOk = kind.store(path);
        stored = kind.read(path);
    }
    EXPECT_EQ(first.toString(), QStringLiteral("7"));
    EXPECT_TRUE(storedOk);
    EXPECT_EQ(stored.toString(), QLatin1String(kind.stored));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(specialfiles::describe(tmpdir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsTmpdir,
    ::testing::Combine(::testing::ValuesIn(settingsKinds), ::testing::ValuesIn(tmpdirCases)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A file with a line QSettings cannot parse: a store would drop that line,
// so it is not made, and the warning says why.
TEST_P(SettingsSwappedAfterCheck, StoreLeavesAnUnparsableFileAlone)
{
    const SettingsKind &kind = GetParam();
    prepare(kind);
    QByteArray content = kind.content;
    content.replace("]\n", "]\nnot a key and a value\n");
    ASSERT_TRUE(write(content));

    LogCapture log(QStringLiteral("Rerozadoz"));
    EXPECT_FALSE(kind.store(path));
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 cannot be parsed; %2 is not stored")
                              .arg(path, QLatin1String(kind.what))});
    EXPECT_EQ(contentOf(path), content);
    EXPECT_EQ(entriesOf(QFileInfo(path).path()), QStringList{QFileInfo(path).fileName()});
}

// ---- A second program ----

// The test program run again as a second program, for what needs one: a
// writer beside the window, a lock held by a program that is killed, a
// mount of its own. What it does is in this variable, one item a line.
const char secondProgramVariable[] = "RIDUR_SETTINGS_SECOND_PROGRAM";
const char secondProgramTest[] = "--gtest_filter=SettingsSecondProgram.Run";

// Its steps: "ready" once it begins, then for a store "> value <read>",
// "> stored <0|1>" and each warning as "> warning <text>".
TEST(SettingsSecondProgram, Run)
{
    const QStringList args = qEnvironmentVariable(secondProgramVariable).split(QLatin1Char('\n'));
    if (args.size() < 2)
        GTEST_SKIP() << "run only as a second program";
    const QString mode = args[0];
    const QString path = args[1];
    const auto say = [](const QString &line) {
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    };
    const auto tell = [&say](const QString &line) { say(QStringLiteral("> ") + line); };
    if (mode == QLatin1String("hold-lock")) {
        QLockFile lock(SettingsFile::lockPath(path));
        ASSERT_TRUE(lock.tryLock(10000));
        say(QStringLiteral("ready"));
        QThread::sleep(60); // until killed
        return;
    }
    if (mode == QLatin1String("store")) {
        // args: path, TMPDIR to use
        ScopedEnv env("TMPDIR", QFile::encodeName(args.value(2)));
        LogCapture log(QStringLiteral("Rerozadoz"));
        say(QStringLiteral("ready"));
        tell(QStringLiteral("value ") + GuiIniFile(path).corridorWidth().toString());
        tell(QStringLiteral("stored %1").arg(GuiIniFile(path).setCorridorWidth(3.5)));
        tell(QStringLiteral("value ") + GuiIniFile(path).corridorWidth().toString());
        for (const QString &warning : log.messages(log4cplus::WARN_LOG_LEVEL))
            tell(QStringLiteral("warning ") + warning);
        return;
    }
    // A writer: args: path, group of its keys, number of stores.
    const QString group = args.value(2);
    const int stores = args.value(3).toInt();
    say(QStringLiteral("ready"));
    for (int i = 0; i < stores; ++i) {
        const QString key = QStringLiteral("%1/K%2").arg(group).arg(i);
        if (mode == QLatin1String("qsettings-writer")) {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(key, i);
            settings.sync();
            EXPECT_EQ(settings.status(), QSettings::NoError) << i;
        } else {
            EXPECT_TRUE(SettingsFile(path).setValues({{key, i}}, QStringLiteral("K%1").arg(i))) << i;
        }
        // Programs store now and then, not without pause.
        QThread::msleep(2);
    }
}

class SecondProgram
{
public:
    // Starts it, through the wrapper when one is given, and waits for
    // "ready"; false when it did not get there.
    bool start(const QStringList &args, const QStringList &wrapper = QStringList())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(secondProgramVariable), args.join(QLatin1Char('\n')));
        process.setProcessEnvironment(env);
        const QStringList own{QCoreApplication::applicationFilePath(), QLatin1String(secondProgramTest)};
        const QStringList command = wrapper + own;
        process.start(command.first(), command.mid(1));
        while (!output.contains("ready\n")) {
            if (!process.waitForReadyRead(30000))
                return false;
            output += process.readAllStandardOutput();
        }
        return true;
    }
    // Waits for its end; true when it ended well.
    bool finish()
    {
        const bool ended = process.waitForFinished(60000);
        output += process.readAllStandardOutput();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    void kill()
    {
        process.kill();
        process.waitForFinished(10000);
    }
    // What it told, without the "> ".
    QStringList told() const
    {
        QStringList lines;
        for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("> ")))
                lines << line.mid(2);
        }
        return lines;
    }
    QString errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }
    QByteArray output;
    QProcess process;
};

// The window's store and a program storing its own keys through QSettings
// at the same time: every store of both lands, and every key stays.
TEST_F(SettingsFileTest, StoresBesideAQSettingsWriterAllLand)
{
    const int stores = 100;
    SecondProgram other;
    ASSERT_TRUE(other.start({QStringLiteral("qsettings-writer"), filePath(), QStringLiteral("OTHER"),
                             QString::number(stores)}))
        << other.errors().toStdString();
    LogCapture log(QStringLiteral("Rerozadoz"));
    int landed = 0;
    for (int i = 1; i <= stores; ++i)
        landed += GuiIniFile(filePath()).setCorridorWidth(i) ? 1 : 0;
    EXPECT_TRUE(other.finish()) << other.output.toStdString() << other.errors().toStdString();

    EXPECT_EQ(landed, stores);
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
    const QSettings ini(filePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("RUNTIME/CORR_WIDTH")).toDouble(), double(stores));
    for (int i = 0; i < stores; ++i)
        EXPECT_EQ(ini.value(QStringLiteral("OTHER/K%1").arg(i)).toInt(), i) << i;
    EXPECT_EQ(entriesOf(scratch.path()), QStringList{QStringLiteral("settings.ini")});
}

// Two programs storing through SettingsFile at once, as two windows sharing
// one program-data folder.
TEST_F(SettingsFileTest, StoresOfTwoWindowsAllLand)
{
    const int stores = 100;
    SecondProgram other;
    ASSERT_TRUE(other.start({QStringLiteral("settingsfile-writer"), filePath(), QStringLiteral("SECOND"),
                             QString::number(stores)}))
        << other.errors().toStdString();
    LogCapture log(QStringLiteral("Rerozadoz"));
    int landed = 0;
    for (int i = 0; i < stores; ++i) {
        landed += SettingsFile(filePath()).setValues({{QStringLiteral("FIRST/K%1").arg(i), i}},
                                                      QStringLiteral("K%1").arg(i))
            ? 1
            : 0;
        QThread::msleep(2);
    }
    EXPECT_TRUE(other.finish()) << other.output.toStdString() << other.errors().toStdString();

    EXPECT_EQ(landed, stores);
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
    const QSettings ini(filePath(), QSettings::IniFormat);
    for (int i = 0; i < stores; ++i) {
        EXPECT_EQ(ini.value(QStringLiteral("FIRST/K%1").arg(i)).toInt(), i) << i;
        EXPECT_EQ(ini.value(QStringLiteral("SECOND/K%1").arg(i)).toInt(), i) << i;
    }
    EXPECT_EQ(entriesOf(scratch.path()), QStringList{QStringLiteral("settings.ini")});
}

// A lock that a running program holds and does not give up: the store is
// not made, and the warning says so.
TEST_F(SettingsFileTest, StoreWithoutTheLockIsNotMade)
{
    const QByteArray content("[RUNTIME]\nCORR_WIDTH=7\n");
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    SecondProgram holder;
    ASSERT_TRUE(holder.start({QStringLiteral("hold-lock"), filePath()})) << holder.errors().toStdString();

    LogCapture log(QStringLiteral("Rerozadoz"));
    EXPECT_FALSE(GuiIniFile(filePath()).setCorridorWidth(3.5));
    holder.kill();
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 is locked by another writer (lock not taken); "
                                         "the corridor width 3.5 is not stored").arg(filePath())});
    EXPECT_EQ(contentOf(filePath()), content);
}

// The lock of a program killed while it held it is no obstacle.
TEST_F(SettingsFileTest, LockOfAKilledWriterIsTaken)
{
    SecondProgram holder;
    ASSERT_TRUE(holder.start({QStringLiteral("hold-lock"), filePath()})) << holder.errors().toStdString();
    holder.kill();
    ASSERT_TRUE(QFileInfo::exists(SettingsFile::lockPath(filePath())));

    LogCapture log(QStringLiteral("Rerozadoz"));
    EXPECT_TRUE(GuiIniFile(filePath()).setCorridorWidth(3.5));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(GuiIniFile(filePath()).corridorWidth().toDouble(), 3.5);
    EXPECT_EQ(entriesOf(scratch.path()), QStringList{QStringLiteral("settings.ini")});
}

// Stores killed at any moment leave nothing that the next store does not
// remove.
TEST_F(SettingsFileTest, WhatKilledStoresLeaveGoesWithTheNextStore)
{
    for (int round = 0; round < 6; ++round) {
        SecondProgram writer;
        ASSERT_TRUE(writer.start({QStringLiteral("settingsfile-writer"), filePath(), QStringLiteral("KILLED"),
                                  QStringLiteral("100000")}))
            << writer.errors().toStdString();
        QThread::msleep(unsigned(round * 7));
        writer.kill();
    }
    // And what such a store leaves in the middle of a merge; one in use by a
    // store under way, through another name, is kept, and so is what a link
    // named like one leads to.
    const QString leftover = SettingsFile::storeFolderPrefix(filePath()) + QStringLiteral("AbCdEf");
    const QString inUse = SettingsFile::storeFolderPrefix(filePath()) + QStringLiteral("GhIjKl");
    const QString link = SettingsFile::storeFolderPrefix(filePath()) + QStringLiteral("MnOpQr");
    QTemporaryDir elsewhere(scratchTemplate());
    ASSERT_TRUE(elsewhere.isValid());
    const QString kept = elsewhere.filePath(QStringLiteral("kept.ini"));
    ASSERT_TRUE(QDir().mkpath(leftover) && QDir().mkpath(inUse));
    ASSERT_TRUE(QFile(leftover + QStringLiteral("/settings.ini")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(kept).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    const int inUseFd = ::open(QFile::encodeName(inUse).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(inUseFd, 0);
    ASSERT_EQ(::flock(inUseFd, LOCK_EX), 0);

    EXPECT_TRUE(GuiIniFile(filePath()).setCorridorWidth(3.5));
    ::close(inUseFd);
    EXPECT_EQ(entriesOf(scratch.path()),
              (QStringList{QStringLiteral("settings.ini"), QFileInfo(inUse).fileName(),
                           QFileInfo(link).fileName()}));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(GuiIniFile(filePath()).corridorWidth().toDouble(), 3.5);
}

// A folder that even root cannot write, and a TMPDIR there, through a
// read-only mount that only a second program sees.
struct ReadOnlyCase {
    const char *name;
    bool fileInIt;   // else TMPDIR is there
};

void PrintTo(const ReadOnlyCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsReadOnlyPlace : public SettingsFileTest, public ::testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P(SettingsReadOnlyPlace, IsToldOrPlaysNoPart)
{
    const QString readOnly = scratch.filePath(QStringLiteral("readonly"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    const QString path = GetParam().fileInIt ? readOnly + QStringLiteral("/gui.ini") : filePath();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("[RUNTIME]\nCORR_WIDTH=7\n") > 0);
    }
    const QString tmpdir = GetParam().fileInIt ? qEnvironmentVariable("TMPDIR") : readOnly;
    const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                                          "&& touch \"$1/probe\" 2>/dev/null && exit 97; shift; exec \"$@\"");
    SecondProgram program;
    if (!program.start({QStringLiteral("store"), path, tmpdir},
                       {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                        QStringLiteral("sh"), readOnly}))
        GTEST_SKIP() << "no read-only mount of its own here: " << program.errors().toStdString();
    ASSERT_TRUE(program.finish()) << program.output.toStdString() << program.errors().toStdString();
    const QStringList expected =
        GetParam().fileInIt
            ? QStringList{QStringLiteral("value 7"), QStringLiteral("stored 0"), QStringLiteral("value 7"),
                          QStringLiteral("warning CrossLineWidget: %1 cannot be written in its folder; the "
                                         "corridor width 3.5 is not stored").arg(path)}
            : QStringList{QStringLiteral("value 7"), QStringLiteral("stored 1"), QStringLiteral("value 3.5")};
    EXPECT_EQ(program.told(), expected);
    EXPECT_EQ(entriesOf(readOnly), GetParam().fileInIt ? QStringList{QStringLiteral("gui.ini")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsReadOnlyPlace,
                         ::testing::Values(ReadOnlyCase{"Folder", true}, ReadOnlyCase{"Tmpdir", false}),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

} // namespace
