#include "platformpaths.h"
#include "projresourcefiles.h"
#include "scoped_env.h"
#include "temppath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include "non_regular_files.h"
#endif

#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>

TEST(PlatformPaths, ProgramDataFolderFollowsTheEnvironment)
{
    const QString base = qEnvironmentVariable("ProgramData");
    ASSERT_FALSE(base.isEmpty());
    const QString folder = programDataFolder();
    EXPECT_EQ(folder, base + QStringLiteral("/Quillmere Vadidaro/qhvx/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(PlatformPaths, ProgramDataFolderWithoutTheVariable)
{
    const ScopedEnv unset("ProgramData", nullptr);
    const QString folder = programDataFolder();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          + QStringLiteral("/Quillmere Vadidaro/qhvx/"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ProjResourceFiles, PreferTheSuiteFolder)
{
    const QString suiteFolder = programDataFolder() + QStringLiteral("proj4");
    QDir(suiteFolder).removeRecursively();

    // Without proj.db in the suite folder: the installed PROJ data.
    const QString installed = installedProjFolder();
    EXPECT_EQ(ProjResourceFiles().folder(), installed);
    EXPECT_NE(installed, suiteFolder);
    EXPECT_TRUE(QFileInfo::exists(installed + QStringLiteral("/proj.db"))) << installed.toStdString();

    // A suite folder without proj.db does not count.
    ASSERT_TRUE(QDir().mkpath(suiteFolder));
    EXPECT_EQ(ProjResourceFiles().folder(), installed);

    ASSERT_TRUE(QFile::copy(installed + QStringLiteral("/proj.db"),
                            suiteFolder + QStringLiteral("/proj.db")));
    EXPECT_EQ(ProjResourceFiles().folder(), suiteFolder);

    // Put in place as a link, as deployment tools do.
    ASSERT_TRUE(QFile::rename(suiteFolder + QStringLiteral("/proj.db"),
                              suiteFolder + QStringLiteral("/proj.db.target")));
    ASSERT_TRUE(QFile::link(suiteFolder + QStringLiteral("/proj.db.target"),
                            suiteFolder + QStringLiteral("/proj.db")));
    EXPECT_EQ(ProjResourceFiles().folder(), suiteFolder);
    QDir(suiteFolder).removeRecursively();
}

#ifdef Q_OS_UNIX
// proj.db, or proj.ini beside a regular proj.db, as something other than a
// regular file (or a link to one): the suite folder is not used. A link to
// nothing counts as a missing file: without proj.db the suite folder is not
// used; without proj.ini it is, with the installed PROJ's proj.ini.
struct ProjFolderCase {
    const char *file;
    bool withDatabase; // a regular proj.db beside it
};

void PrintTo(const ProjFolderCase &c, std::ostream *os)
{
    *os << c.file;
}

const ProjFolderCase projFolderCases[] = {{"proj.db", false}, {"proj.ini", true}};

class ProjResourceFolderNotAFile
    : public ::testing::TestWithParam<std::tuple<ProjFolderCase, specialfiles::Kind>>
{
protected:
    void SetUp() override { QDir(suiteFolder).removeRecursively(); }
    void TearDown() override { QDir(suiteFolder).removeRecursively(); }
    const QString suiteFolder = programDataFolder() + QStringLiteral("proj4");
};

TEST_P(ProjResourceFolderNotAFile, TheInstalledOneIsUsed)
{
    const ProjFolderCase &c = std::get<0>(GetParam());
    const QString installed = installedProjFolder();
    ASSERT_TRUE(QDir().mkpath(suiteFolder + QStringLiteral("/targets")));
    if (c.withDatabase) {
        QFile database(suiteFolder + QStringLiteral("/proj.db"));
        ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    }
    const QString path = suiteFolder + QLatin1Char('/') + QLatin1String(c.file);
    const specialfiles::Kind &kind = std::get<1>(GetParam());
    if (!kind.make(path, suiteFolder + QStringLiteral("/targets")))
        GTEST_SKIP() << "cannot make it here";
    const bool missingIni = c.withDatabase && QByteArray(kind.name) == "LinkToNothing";
    EXPECT_EQ(ProjResourceFiles().folder(), missingIni ? suiteFolder : installed);

    // Once that is a regular file, the suite folder is used.
    specialfiles::removeEntry(path);
    QFile regular(path);
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    EXPECT_EQ(ProjResourceFiles().folder(), suiteFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProjResourceFolderNotAFile,
    ::testing::Combine(::testing::ValuesIn(projFolderCases), ::testing::ValuesIn(specialfiles::notAFile)),
    [](const auto &info) {
        return QString::fromLatin1(std::get<0>(info.param).file).remove('.').toStdString()
            + std::get<1>(info.param).name;
    });

// The names PROJ asks the suite's folder for. Only a plain name of a regular
// file in the folder itself is served, as a name of the file opened and
// checked on the first request.
class ProjResourceName : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(suiteFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(suiteFolder + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(suiteFolder + QStringLiteral("/targets")));
        for (const char *name : {"proj.db", "grid.gsb", "sub/inner.gsb"}) {
            QFile file(suiteFolder + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(gridBytes), gridBytes.size());
        }
    }
    void TearDown() override { QDir(suiteFolder).removeRecursively(); }

    static QByteArray readName(const char *name)
    {
        QFile file(QFile::decodeName(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const QString suiteFolder = programDataFolder() + QStringLiteral("proj4");
    const QByteArray gridBytes = "grid bytes";
};

TEST_F(ProjResourceName, APlainNameOfAFileIsServedByItsOpenFile)
{
    ProjResourceFiles files;
    ASSERT_TRUE(files.fromSuiteFolder());
    const char *name = files.openedName("grid.gsb");
    ASSERT_NE(name, nullptr);
    const std::string first = name;
    EXPECT_EQ(readName(name), gridBytes);

    // Whatever is put at the name afterwards, the same open file is served.
    const QString grid = suiteFolder + QStringLiteral("/grid.gsb");
    ASSERT_TRUE(QFile::rename(grid, grid + QStringLiteral(".old")));
    ASSERT_TRUE(specialfiles::makeFifo(grid));
    name = files.openedName("grid.gsb");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), first);
    FifoUnblocker unblocker(grid, std::chrono::seconds(10));
    EXPECT_EQ(readName(name), gridBytes);
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired());
}

TEST_F(ProjResourceName, OtherNamesAreLeftToProj)
{
    ProjResourceFiles files;
    ASSERT_TRUE(files.fromSuiteFolder());
    const std::string absolute = QFile::encodeName(suiteFolder + QStringLiteral("/grid.gsb")).toStdString();
    ASSERT_TRUE(QFile::link(suiteFolder + QStringLiteral("/grid.gsb"),
                            suiteFolder + QStringLiteral("/link.gsb")));
    // Each would lead to a regular file but for the missing one.
    const std::string names[] = {"proj.db", "sub/inner.gsb", "../proj4/grid.gsb", "./grid.gsb",
                                 absolute,  "missing.gsb",   ""};
    for (const std::string &name : names)
        EXPECT_EQ(files.openedName(name.c_str()), nullptr) << name;
}

// A grid put in place as a link to a regular file is served as the file.
TEST_F(ProjResourceName, ALinkToAFileIsServedAsTheFile)
{
    ProjResourceFiles files;
    ASSERT_TRUE(files.fromSuiteFolder());
    ASSERT_TRUE(QFile::link(suiteFolder + QStringLiteral("/sub/inner.gsb"),
                            suiteFolder + QStringLiteral("/link.gsb")));
    const char *name = files.openedName("link.gsb");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(readName(name), gridBytes);
}

TEST_F(ProjResourceName, NoneWhenTheInstalledFilesServe)
{
    ASSERT_TRUE(QFile::remove(suiteFolder + QStringLiteral("/proj.db")));
    ProjResourceFiles files;
    ASSERT_FALSE(files.fromSuiteFolder());
    EXPECT_EQ(files.openedName("grid.gsb"), nullptr);
}

class ProjResourceNameNotAFile : public ProjResourceName,
                                 public ::testing::WithParamInterface<specialfiles::Kind>
{};

// Found without waiting, and left to PROJ.
TEST_P(ProjResourceNameNotAFile, IsLeftToProj)
{
    const QString path = suiteFolder + QStringLiteral("/other.gsb");
    if (!GetParam().make(path, suiteFolder + QStringLiteral("/targets")))
        GTEST_SKIP() << "cannot make it here";
    ProjResourceFiles files;
    ASSERT_TRUE(files.fromSuiteFolder());
    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    EXPECT_EQ(files.openedName("other.gsb"), nullptr);
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjResourceNameNotAFile, ::testing::ValuesIn(specialfiles::notAFile),
                         [](const auto &info) { return std::string(info.param.name); });

// The copies of the suite's proj.db that processes make in the user's
// private folder while they start. One whose process was killed is locked by
// no one and is removed at the next start; one a live process holds (a
// second window starting at the same moment) is kept. Once, 30 starts killed
// in their first 120 ms left 4 copies of about 8 MB each behind for good.
// The processes are this test program run again, as a holder of a copy.
const char *const holderVariable = "RIDUR_TEST_HOLD_PROJ_DB_COPY";

class ProjDatabaseCopies : public ::testing::Test
{
protected:
    // The holder uses what the test made.
    const bool holding = qEnvironmentVariableIsSet(holderVariable);

    void SetUp() override
    {
        if (holding)
            return;
        QDir(suiteFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(suiteFolder));
        ASSERT_TRUE(QFile::copy(installedProjFolder() + QStringLiteral("/proj.db"),
                                suiteFolder + QStringLiteral("/proj.db")));
        ASSERT_FALSE(copyFolder.isEmpty());
    }
    void TearDown() override
    {
        if (!holding)
            QDir(suiteFolder).removeRecursively();
    }

    // A holder of a copy, run until its input ends or it is killed; the
    // name of its copy, empty when it told none.
    QString startHolder(QProcess &holder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RIDUR_TEST_KEEP_ENV"), QStringLiteral("1"));
        environment.insert(QLatin1String(holderVariable), QStringLiteral("1"));
        holder.setProcessEnvironment(environment);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=ProjDatabaseCopies.OnlyThoseNoLiveProcessHoldsAreRemoved")});
        const QByteArray told = "held copy: ";
        QByteArray output;
        while (holder.waitForReadyRead(30000)) {
            output += holder.readAll();
            const int at = output.indexOf(told);
            const int end = output.indexOf('\n', at);
            if (at >= 0 && end > at)
                return QFile::decodeName(output.mid(at + told.size(), end - at - told.size()));
        }
        ADD_FAILURE() << "the holder told no copy: " << output.toStdString();
        return QString();
    }

    QStringList copies() const
    {
        QStringList names;
        for (const QString &name : QDir(copyFolder).entryList({QStringLiteral("proj.db*")},
                                                              QDir::AllEntries | QDir::Hidden | QDir::System))
            names << QDir(copyFolder).filePath(name);
        names.sort();
        return names;
    }

    const QString suiteFolder = programDataFolder() + QStringLiteral("proj4");
    const QString copyFolder = TasksProgress::privateTempFolder();
};

TEST_F(ProjDatabaseCopies, OnlyThoseNoLiveProcessHoldsAreRemoved)
{
    if (holding) {
        const ProjResourceFiles files;
        std::printf("held copy: %s\n", files.databaseName().c_str());
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return;
    }
    QProcess killed;
    const QString leftover = startHolder(killed);
    ASSERT_FALSE(leftover.isEmpty());
    killed.kill(); // SIGKILL: nothing is removed
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo(leftover).isFile());

    // The next start, in another process that lives on.
    QProcess live;
    const QString held = startHolder(live);
    ASSERT_FALSE(held.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the killed process's copy is left";
    EXPECT_EQ(copies().join(' ').toStdString(), held.toStdString());

    {
        // One more, while the other one holds its copy.
        const ProjResourceFiles files;
        ASSERT_TRUE(files.fromSuiteFolder());
        const QString own = QFile::decodeName(files.databaseName().c_str());
        EXPECT_TRUE(QFileInfo(held).isFile()) << "the live process's copy was removed";
        QStringList expected{held, own};
        expected.sort();
        EXPECT_EQ(copies().join(' ').toStdString(), expected.join(' ').toStdString());
        // Its copy is the suite's proj.db.
        QFile copy(own);
        QFile database(suiteFolder + QStringLiteral("/proj.db"));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        ASSERT_TRUE(database.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == database.readAll());
    }
    EXPECT_EQ(copies().join(' ').toStdString(), held.toStdString());
    live.closeWriteChannel();
    ASSERT_TRUE(live.waitForFinished(30000));
    EXPECT_EQ(live.exitCode(), 0);
    EXPECT_EQ(copies().join(' ').toStdString(), "");
}

// A new file is made only where nothing is; whatever is there stays as it
// is, a link leading to nothing too.
class CreateFile : public ::testing::TestWithParam<specialfiles::Kind>
{
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QTemporaryDir scratch{QDir(qEnvironmentVariable("RIDUR_TEST_SANDBOX"))
                              .filePath(QStringLiteral("scratch-XXXXXX"))};
};

TEST_F(CreateFile, WritesTheContentWhereNothingIs)
{
    const QString path = scratch.filePath(QStringLiteral("new.txt"));
    EXPECT_TRUE(createFile(path.toStdString(), "line 1\nline 2\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("line 1\nline 2\n"));
}

TEST_P(CreateFile, LeavesWhatIsThereAlone)
{
    const QString path = scratch.filePath(QStringLiteral("there.txt"));
    if (!GetParam().make(path, scratch.path()))
        GTEST_SKIP() << "cannot make it here";
    const QString before = specialfiles::describe(path);
    const QStringList entriesBefore = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::System);

    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    EXPECT_FALSE(createFile(path.toStdString(), "new\n"));
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the write waited on the FIFO";
    EXPECT_EQ(specialfiles::describe(path), before);
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::System), entriesBefore);
    QFile target(scratch.filePath(QStringLiteral("target.txt")));
    if (target.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(target.readAll(), QByteArray("old\n"));
    }
}

const specialfiles::Kind somethingThere[] = {
    {"RegularFile", [](const QString &path, const QString &) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.write("old\n") == 4;
     }},
    {"LinkToFile", [](const QString &path, const QString &scratch) {
         QFile file(scratch + QStringLiteral("/target.txt"));
         return file.open(QIODevice::WriteOnly) && file.write("old\n") == 4
             && QFile::link(file.fileName(), path);
     }},
};

INSTANTIATE_TEST_SUITE_P(NotAFile, CreateFile, ::testing::ValuesIn(specialfiles::notAFile),
                         [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(AFile, CreateFile, ::testing::ValuesIn(somethingThere),
                         [](const auto &info) { return std::string(info.param.name); });
#endif
