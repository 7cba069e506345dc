// Settings files at fixed places ("gui.ini", the user settings store): what
// is stored comes back, and a place that holds something other than a
// regular file is left alone.
#include "settingsfile.h"

#include "guiinifile.h"
#include "log_capture.h"
#include "usersettings.h"
#ifdef Q_OS_UNIX
#include "fifo_after_check.h"
#include "non_regular_files.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <utility>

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
     "the corridor width 3.5"},
    {"UserSettings", [](const QString &) { return UserSettings::filePath(); },
     "[General]\nDATADISPLAY_X_KEY=7\n",
     [](const QString &) {
         return UserSettings().values({UserSettings::displayXKey}).value(UserSettings::displayXKey);
     },
     [](const QString &) {
         return UserSettings().setValues({{UserSettings::displayXKey, 3}},
                                         QStringLiteral("the display type selection"));
     },
     "the display type selection"},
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
#endif

} // namespace
