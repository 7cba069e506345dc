#include "cprojection.h"
#include "log_capture.h"
#include "platformpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include "fifo_after_check.h"
#include "non_regular_files.h"
#include "temppath.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

namespace {

const char *const defaultLines = "<RUZ_Edudorivud>\nEPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n";

// Geographic points and their Mercator coordinates on WGS 84 in centimetres,
// computed with PROJ's own tool:
//   cs2cs -f %.6f EPSG:4326 "proj=merc units=cm ellps=WGS84 type=crs"
// (input latitude longitude, output easting northing; `proj -f %.6f
// +proj=merc +units=cm +ellps=WGS84` on longitude latitude agrees).
struct MercatorPoint {
    double latitude;
    double longitude;
    double easting;
    double northing;
};

void PrintTo(const MercatorPoint &p, std::ostream *os)
{
    *os << "lat " << p.latitude << " lon " << p.longitude;
}

const MercatorPoint mercatorPoints[] = {
    {0, 0, 0.000000, 0.000000},
    {60, 5, 55659745.396637, 836269854.850075},
    {-33.9, 18.4, 204827863.059623, -399155139.021282},
    {45.5, -73.6, -819311452.238494, 567009395.575391},
    {85, 179.9, 2002637639.370992, 1992923911.337915},
    {-80, -179.5, -1998184859.739261, -1549657073.972372},
    {10.123456, 100.654321, 1120478775.986270, 112534222.843871},
    {59.9, 10.75, 119668452.602769, 834050572.844997},
};

const char *const cs2csTarget = "proj=merc units=cm ellps=WGS84 type=crs";

QString defaultFilePath()
{
    return programDataFolder() + QStringLiteral("dar_eravi6.txt");
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A folder for definition files.
class ProjectionTest : public ::testing::Test {
protected:
    static CProjection *projection() { return CProjection::instance(); }

    std::string definition(const QByteArray &content, const char *name = "def.txt")
    {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(writeFile(path, content));
        return path.toStdString();
    }

    void expectDefaultConversion()
    {
        double northing = 0, easting = 0;
        EXPECT_EQ(projection()->geographicToProjected(60, 5, &northing, &easting), 0);
        EXPECT_NEAR(northing, 836269854.850075, 1e-3);
        EXPECT_NEAR(easting, 55659745.396637, 1e-3);
    }

    void expectPassThrough()
    {
        double a = 1, b = 1;
        EXPECT_EQ(projection()->geographicToProjected(60, 5, &a, &b), 0);
        EXPECT_EQ(a, 60.0);
        EXPECT_EQ(b, 5.0);
        EXPECT_EQ(projection()->projectedToGeographic(123.5, -7.25, &a, &b), 0);
        EXPECT_EQ(a, 123.5);
        EXPECT_EQ(b, -7.25);
    }

    QTemporaryDir dir;
};

// Runs the check in a fresh process of this test program (its own sandbox),
// where the service has not been created yet, whatever ran before in this
// one. The check reports what went wrong on stderr.
template <typename Check>
void expectOnFirstUse(Check check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(check() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

bool near(const char *what, double value, double expected, double tolerance)
{
    if (std::fabs(value - expected) <= tolerance)
        return true;
    fprintf(stderr, "%s: %.9f, expected %.9f\n", what, value, expected);
    return false;
}

bool sameContent(const QString &path, const QByteArray &expected)
{
    const QByteArray content = readAll(path);
    if (content == expected)
        return true;
    fprintf(stderr, "%s holds \"%s\"\n", qPrintable(path), content.constData());
    return false;
}

} // namespace

using ProjectionFirstUse = ProjectionTest;

TEST_F(ProjectionFirstUse, WritesTheDefaultFileWhenMissing)
{
    expectOnFirstUse([] {
        QFile::remove(defaultFilePath());
        double northing = 1, easting = 1;
        const int result = CProjection::instance()->geographicToProjected(0, 0, &northing, &easting);
        return result == 0 && sameContent(defaultFilePath(), defaultLines)
            && near("northing", northing, 0.0, 1e-6) && near("easting", easting, 0.0, 1e-6);
    });
}

TEST_F(ProjectionFirstUse, KeepsAnExistingDefaultFile)
{
    expectOnFirstUse([] {
        const QByteArray metres = "<other>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n";
        if (!writeFile(defaultFilePath(), metres))
            return false;
        double northing = 0, easting = 0;
        const int result = CProjection::instance()->geographicToProjected(60, 5, &northing, &easting);
        return result == 0 && sameContent(defaultFilePath(), metres)
            && near("easting", easting, 556597.45396637, 1e-5);
    });
}

#ifdef Q_OS_UNIX
// The resource folder of the program-data folder, and what is planted in it.
QString suiteProjFolder()
{
    return programDataFolder() + QStringLiteral("proj4");
}

bool convertsWithTheDefault()
{
    double northing = 0, easting = 0;
    return CProjection::instance()->geographicToProjected(60, 5, &northing, &easting) == 0
        && near("northing", northing, 836269854.850075, 1e-3)
        && near("easting", easting, 55659745.396637, 1e-3);
}

bool noErrorLogged(const LogCapture &log)
{
    const QStringList errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
    for (const QString &error : errors)
        fprintf(stderr, "logged: %s\n", qPrintable(error));
    return errors.isEmpty();
}

struct PlantedResource {
    const char *name;
    const char *notAFile; // the file the warning names
    // Into the suite's proj4 folder, with the installed PROJ's folder at hand.
    bool (*plant)(const QString &folder, const QString &installed);
};

void PrintTo(const PlantedResource &p, std::ostream *os)
{
    *os << p.name;
}

const PlantedResource unusableFolders[] = {
    {"DatabaseFifo", "proj.db",
     [](const QString &folder, const QString &) { return specialfiles::makeFifo(folder + "/proj.db"); }},
    {"DatabaseFolder", "proj.db",
     [](const QString &folder, const QString &) { return QDir().mkpath(folder + "/proj.db"); }},
    {"IniFifo", "proj.ini", [](const QString &folder, const QString &installed) {
         return QFile::copy(installed + "/proj.db", folder + "/proj.db")
             && specialfiles::makeFifo(folder + "/proj.ini");
     }},
};

class ProjectionResourceFolder : public ProjectionTest,
                                 public ::testing::WithParamInterface<PlantedResource> {};

// The suite's folder is passed over: PROJ's own resources serve, at once,
// and a warning says why.
TEST_P(ProjectionResourceFolder, NotAFileThereIsPassedOver)
{
    const PlantedResource planted = GetParam();
    expectOnFirstUse([planted] {
        const QString folder = suiteProjFolder();
        const QString installed = installedProjFolder();
        if (!QDir().mkpath(folder) || !planted.plant(folder, installed))
            return false;
        LogCapture log(QStringLiteral("CrossLineData"));
        FifoUnblocker databaseUnblocker(folder + "/proj.db", std::chrono::seconds(10));
        FifoUnblocker iniUnblocker(folder + "/proj.ini", std::chrono::seconds(10));
        const bool converts = convertsWithTheDefault();
        databaseUnblocker.dismiss();
        iniUnblocker.dismiss();
        if (databaseUnblocker.fired() || iniUnblocker.fired())
            fprintf(stderr, "PROJ waited on a FIFO\n");
        const QStringList warnings = log.messages(log4cplus::WARN_LOG_LEVEL);
        const QStringList expected{QStringLiteral("CProjection: %1/%2 is not a regular file; the installed "
                                                  "PROJ data in %3 serve")
                                       .arg(folder, QLatin1String(planted.notAFile), installed)};
        if (warnings != expected)
            fprintf(stderr, "warnings: %s\n", qPrintable(warnings.join(QStringLiteral(" | "))));
        return converts && noErrorLogged(log) && warnings == expected && !databaseUnblocker.fired()
            && !iniUnblocker.fired();
    });
}

INSTANTIATE_TEST_SUITE_P(Planted, ProjectionResourceFolder, ::testing::ValuesIn(unusableFolders),
                         [](const auto &info) { return std::string(info.param.name); });

// The suite's proj.db and proj.ini are regular files when checked; then one
// of them turns into a FIFO. PROJ is handed what was checked: it converts
// with the suite's files at once.
class ProjectionResourceSwapped : public ProjectionTest,
                                  public ::testing::WithParamInterface<const char *> {};

TEST_P(ProjectionResourceSwapped, TheCheckedFileIsUsed)
{
    const QString swapped = GetParam();
    expectOnFirstUse([swapped] {
        const QString folder = suiteProjFolder();
        if (!QDir().mkpath(folder) || !QFile::copy(installedProjFolder() + "/proj.db", folder + "/proj.db")
            || !writeFile(folder + "/proj.ini", "[general]\nnetwork = off\n"))
            return false;
        LogCapture log(QStringLiteral("CrossLineData"));
        bool converts = false;
        bool swappedAfterCheck = false;
        bool waited = false;
        {
            FifoAfterCheck swap(folder + '/' + swapped);
            FifoUnblocker unblocker(folder + '/' + swapped, std::chrono::seconds(10));
            converts = convertsWithTheDefault();
            unblocker.dismiss();
            swappedAfterCheck = swap.happened();
            waited = unblocker.fired();
        }
        if (!swappedAfterCheck)
            fprintf(stderr, "%s was never checked\n", qPrintable(swapped));
        if (waited)
            fprintf(stderr, "PROJ waited on the FIFO put there after the check\n");
        const bool suiteServed = log.contains(log4cplus::DEBUG_LOG_LEVEL,
                                              QStringLiteral("CProjection: PROJ resource folder ") + folder);
        if (!suiteServed)
            fprintf(stderr, "logged: %s\n", qPrintable(log.messages().join(QStringLiteral(" | "))));
        return converts && swappedAfterCheck && !waited && suiteServed && noErrorLogged(log);
    });
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectionResourceSwapped, ::testing::Values("proj.db", "proj.ini"),
                         [](const auto &info) { return QString(info.param).remove('.').toStdString(); });

// A horizontal grid shift file (NTv2, in the machine's byte order, which
// PROJ tells by the first record count) over latitudes 59 to 61
// and longitudes 4 to 6 at 1 degree steps, with the same shift at every node:
// 1" north and 2" west (NTv2 counts longitude shifts positive west) from the
// grid's datum to WGS 84.
QByteArray constantShiftGrid()
{
    QByteArray grid;
    const auto key = [&grid](const char *name) { grid += QByteArray(name).leftJustified(8, ' '); };
    const auto text = [&](const char *name, const char *value) {
        key(name);
        grid += QByteArray(value).leftJustified(8, ' ');
    };
    const auto integer = [&](const char *name, qint32 value) {
        key(name);
        grid += QByteArray(reinterpret_cast<const char *>(&value), 4) + QByteArray(4, '\0');
    };
    const auto real = [&](const char *name, double value) {
        key(name);
        grid += QByteArray(reinterpret_cast<const char *>(&value), 8);
    };
    integer("NUM_OREC", 11);
    integer("NUM_SREC", 11);
    integer("NUM_FILE", 1);
    text("GS_TYPE", "SECONDS");
    text("VERSION", "NTv2.0");
    text("SYSTEM_F", "FROM");
    text("SYSTEM_T", "WGS84");
    for (const char *axis : {"MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"})
        real(axis, axis[1] == 'A' ? 6378137.0 : 6356752.314245);
    text("SUB_NAME", "ONLY");
    text("PARENT", "NONE");
    text("CREATED", "");
    text("UPDATED", "");
    real("S_LAT", 59 * 3600.0);
    real("N_LAT", 61 * 3600.0);
    real("E_LONG", -6 * 3600.0); // positive west
    real("W_LONG", -4 * 3600.0);
    real("LAT_INC", 3600.0);
    real("LONG_INC", 3600.0);
    integer("GS_COUNT", 9);
    for (int node = 0; node < 9; ++node) {
        const float shifts[] = {1.0f, 2.0f, 0.0f, 0.0f}; // latitude, longitude, their accuracies
        grid += QByteArray(reinterpret_cast<const char *>(shifts), sizeof shifts);
    }
    key("END");
    grid += QByteArray(8, '\0');
    return grid;
}

// From WGS 84 into the grid's datum the shift is undone: latitude 60,
// longitude 5 become latitude 60 - 1/3600 and longitude 5 + 2/3600
// (cs2cs -f %.9f EPSG:4326 +to +proj=longlat +ellps=WGS84
// +nadgrids=<full path of the grid> +type=crs gives 5.000555556 59.999722222).
const QByteArray gridDefinition =
    "<RUZ_Edudorivud>\nEPSG:4326\n+proj=longlat +ellps=WGS84 +nadgrids=shift.gsb +type=crs\n";

bool convertsThroughTheGrid()
{
    double latitude = 0, longitude = 0;
    const int result = CProjection::instance()->geographicToProjected(60, 5, &latitude, &longitude);
    if (result != 0)
        fprintf(stderr, "conversion failed: %d\n", result);
    return result == 0 && near("latitude", latitude, 60 - 1 / 3600.0, 1e-8)
        && near("longitude", longitude, 5 + 2 / 3600.0, 1e-8);
}

// What becomes of the grid in the suite's folder once the service has it.
struct SuiteGrid {
    const char *name;
    bool (*use)(const QString &grid, const std::string &definition);
};

void PrintTo(const SuiteGrid &g, std::ostream *os)
{
    *os << g.name;
}

const SuiteGrid suiteGrids[] = {
    {"Kept",
     [](const QString &, const std::string &definition) {
         return CProjection::instance()->loadProjectionFile(definition) == 0 && convertsThroughTheGrid();
     }},
    // The swap another user could make between the check and PROJ's open.
    {"TurnsIntoAFifoAfterTheCheck",
     [](const QString &grid, const std::string &definition) {
         bool converts = false;
         FifoAfterCheck swap(grid);
         FifoUnblocker unblocker(grid, std::chrono::seconds(10));
         converts = CProjection::instance()->loadProjectionFile(definition) == 0 && convertsThroughTheGrid();
         unblocker.dismiss();
         if (!swap.happened())
             fprintf(stderr, "the grid was never checked\n");
         if (unblocker.fired())
             fprintf(stderr, "PROJ waited on the FIFO put there after the check\n");
         return converts && swap.happened() && !unblocker.fired();
     }},
    // Asked for again, the grid is the file opened the first time.
    {"RemovedAfterItsFirstUse",
     [](const QString &grid, const std::string &definition) {
         if (CProjection::instance()->loadProjectionFile(definition) != 0 || !convertsThroughTheGrid()
             || !QFile::remove(grid))
             return false;
         return CProjection::instance()->loadProjectionFile(definition) == 0 && convertsThroughTheGrid();
     }},
};

class ProjectionSuiteGrid : public ProjectionTest, public ::testing::WithParamInterface<SuiteGrid> {};

// A grid that only the suite's folder holds, beside its proj.db, serves a
// transformation that names it.
TEST_P(ProjectionSuiteGrid, IsUsed)
{
    const SuiteGrid suiteGrid = GetParam();
    const std::string definitionFile = definition(gridDefinition);
    expectOnFirstUse([suiteGrid, definitionFile] {
        const QString folder = suiteProjFolder();
        const QString grid = folder + QStringLiteral("/shift.gsb");
        if (!QDir().mkpath(folder) || !QFile::copy(installedProjFolder() + "/proj.db", folder + "/proj.db")
            || !writeFile(grid, constantShiftGrid()))
            return false;
        LogCapture log(QStringLiteral("CrossLineData"));
        return suiteGrid.use(grid, definitionFile) && noErrorLogged(log);
    });
}

INSTANTIATE_TEST_SUITE_P(Grids, ProjectionSuiteGrid, ::testing::ValuesIn(suiteGrids),
                         [](const auto &info) { return std::string(info.param.name); });

// Where the copy of the suite's proj.db goes, and what becomes of the
// program when it cannot be made there. The copy goes into the user's
// private folder, so an unusable TMPDIR (missing, a file, read-only, full)
// costs nothing: the suite's proj.db serves. Once it went into TMPDIR, and
// each of these silently dropped the suite's proj.db. Where the private
// folder cannot take it, one warning names the file and the cause, and the
// installed PROJ data serve; when they lack proj.db as well, the error says
// why the suite's was not used. Mounts are made in a mount namespace of the
// test's child process alone.
struct CopyPlace {
    const char *name;
    // In the child, with the sandbox's root; false: not possible here.
    bool (*prepare)(const QString &root);
    const char *told; // in the one warning; nullptr: the suite's proj.db serves
    bool installedHidden;
};

void PrintTo(const CopyPlace &c, std::ostream *os)
{
    *os << c.name;
}

// Mounts made from here on are this process's alone.
bool ownMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountTmpfs(const QString &folder, const char *size)
{
    return QDir().mkpath(folder)
        && ::mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0,
                   (QByteArray("mode=0700,size=") + size).constData()) == 0;
}

bool remountReadOnly(const QString &folder)
{
    return ::mount("none", QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// A tmpfs of 1 MiB at the folder, a little of it taken: the copy fills it in
// the middle of a write, as it would fill a disk holding other files.
bool mountFullTmpfs(const QString &folder)
{
    return mountTmpfs(folder, "1m") && writeFile(folder + "/other", QByteArray(5000, 'o'));
}

bool setTmpdir(const QString &folder)
{
    qputenv("TMPDIR", QFile::encodeName(folder));
    return true;
}

// The installed PROJ's data folder, empty to this process.
bool hideInstalled(const QString &root)
{
    return QDir().mkpath(root + "/empty")
        && ::mount(QFile::encodeName(root + "/empty").constData(),
                   QFile::encodeName(installedProjFolder()).constData(), nullptr, MS_BIND, nullptr) == 0;
}

const char *const noSpace = "No space left on device";

const CopyPlace copyPlaces[] = {
    {"TmpdirMissing", [](const QString &root) { return setTmpdir(root + "/no-such-folder"); }, nullptr, false},
    {"TmpdirAFile", [](const QString &root) {
         return writeFile(root + "/a-file", "x") && setTmpdir(root + "/a-file");
     }, nullptr, false},
    {"TmpdirReadOnly", [](const QString &root) {
         return ownMounts() && mountTmpfs(root + "/tmp", "1m") && remountReadOnly(root + "/tmp");
     }, nullptr, false},
    {"TmpdirFull", [](const QString &root) { return ownMounts() && mountTmpfs(root + "/tmp", "64k"); },
     nullptr, false},
    {"NoPrivateFolder", [](const QString &root) {
         return QDir().mkpath(root + "/cache") && ::chmod(QFile::encodeName(root + "/cache"), 0777) == 0;
     }, "proj.db cannot be copied: no private folder: others may change ", false},
    {"PrivateFolderReadOnly", [](const QString &root) {
         const QString suite = root + "/cache/Quillmere Vadidaro";
         return ownMounts() && mountTmpfs(root + "/cache", "1m") && QDir().mkpath(suite + "/qhvx")
             && ::chmod(QFile::encodeName(suite), 0700) == 0 && ::chmod(QFile::encodeName(suite + "/qhvx"), 0700) == 0
             && remountReadOnly(root + "/cache");
     }, "proj.db cannot be copied into ", false},
    {"PrivateFolderFull", [](const QString &root) { return ownMounts() && mountFullTmpfs(root + "/cache"); },
     noSpace, false},
    {"PrivateFolderFullAndNoInstalledDatabase", [](const QString &root) {
         return ownMounts() && mountFullTmpfs(root + "/cache") && hideInstalled(root);
     }, noSpace, true},
};

class ProjectionDatabaseCopy : public ProjectionTest, public ::testing::WithParamInterface<CopyPlace> {};

// In the child: 0 when the service starts as the case expects, 77 when the
// case cannot be made here.
int startsAsExpected(const CopyPlace &place)
{
    const QString root = qEnvironmentVariable("RIDUR_TEST_SANDBOX");
    const QString folder = suiteProjFolder();
    if (!QDir().mkpath(folder) || !QFile::copy(installedProjFolder() + "/proj.db", folder + "/proj.db"))
        return 1;
    if (!place.prepare(root)) {
        fprintf(stderr, "cannot make the case here: %s\n", std::strerror(errno));
        return 77;
    }
    LogCapture log(QStringLiteral("CrossLineData"));
    CProjection::instance();
    const bool converts = place.installedHidden || convertsWithTheDefault();
    const QString served = QStringLiteral("CProjection: PROJ resource folder %1")
                               .arg(place.told ? installedProjFolder() : folder);
    const bool servedRight = log.contains(log4cplus::DEBUG_LOG_LEVEL, served);
    const QStringList warnings = log.messages(log4cplus::WARN_LOG_LEVEL);
    const QStringList errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
    bool toldRight = warnings.isEmpty();
    if (place.told) {
        // The file, the cause, and what serves instead.
        const QString line = warnings.value(0);
        toldRight = warnings.size() == 1 && line.startsWith("CProjection: " + folder + "/proj.db ")
            && line.contains(QLatin1String(place.told))
            && line.endsWith("; the installed PROJ data in " + installedProjFolder() + " serve");
    }
    // Without the installed proj.db the first error tells why the suite's was
    // not used; "EPSG:4326" of the default definition is not found then.
    const bool errorsRight = place.installedHidden
        ? !errors.isEmpty()
            && errors[0].startsWith("CProjection: no PROJ resource database in " + installedProjFolder())
            && errors[0].contains(folder + "/proj.db cannot be copied into ")
            && errors[0].contains(QLatin1String(noSpace))
        : errors.isEmpty();
    // Nothing left in the private folder.
    const QString copies = TasksProgress::privateTempFolder();
    const QStringList left = copies.isEmpty()
        ? QStringList()
        : QDir(copies).entryList({QStringLiteral("proj.db*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    const bool ok = converts && servedRight && toldRight && errorsRight && left.isEmpty();
    if (!ok)
        fprintf(stderr, "converts %d, served right %d, left %s, logged: %s\n", converts, servedRight,
                qPrintable(left.join(' ')), qPrintable(log.messages().join(QStringLiteral(" | "))));
    return ok ? 0 : 1;
}

TEST_P(ProjectionDatabaseCopy, ThePlaceDecidesAndTells)
{
    const CopyPlace place = GetParam();
    static int childStatus = 0;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(startsAsExpected(place)),
                [](int status) {
                    childStatus = status;
                    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 77);
                },
                "");
    if (WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 77)
        GTEST_SKIP() << "the case needs a mount namespace of the test's own, which this system does not give";
}

INSTANTIATE_TEST_SUITE_P(Places, ProjectionDatabaseCopy, ::testing::ValuesIn(copyPlaces),
                         [](const auto &info) { return std::string(info.param.name); });

// A regular proj.db that PROJ cannot use: the log tells why, and the
// installed PROJ's database serves instead.
struct DatabaseContent {
    const char *name;
    QByteArray content;
};

void PrintTo(const DatabaseContent &d, std::ostream *os)
{
    *os << d.name;
}

class ProjectionUnusableDatabase : public ProjectionTest,
                                   public ::testing::WithParamInterface<DatabaseContent> {};

TEST_P(ProjectionUnusableDatabase, IsLogged)
{
    const QByteArray content = GetParam().content;
    expectOnFirstUse([content] {
        const QString folder = suiteProjFolder();
        if (!QDir().mkpath(folder) || !writeFile(folder + "/proj.db", content))
            return false;
        LogCapture log(QStringLiteral("CrossLineData"));
        const bool converts = convertsWithTheDefault();
        const QStringList errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
        const QString database = QStringLiteral("CProjection: no PROJ resource database in %1: ").arg(folder);
        // Followed by PROJ's own words.
        const bool told = errors.size() == 1 && errors[0].startsWith(database)
            && errors[0].size() > database.size();
        if (!told)
            fprintf(stderr, "logged: %s\n", qPrintable(errors.join(QStringLiteral(" | "))));
        return told && converts;
    });
}

INSTANTIATE_TEST_SUITE_P(Databases, ProjectionUnusableDatabase,
                         ::testing::Values(DatabaseContent{"Empty", QByteArray()},
                                           DatabaseContent{"Garbage", QByteArray(4096, 'Z')}),
                         [](const auto &info) { return std::string(info.param.name); });

// What may be at the place of the default definition file. Nothing is
// written there or where a link leads; a link to a regular file is read.
struct DefaultPlace {
    const char *name;
    bool (*make)(const QString &path, const QString &scratch);
    double easting; // at latitude 60, longitude 5; 0 where nothing converts
    bool told;      // the place is other than a file
};

void PrintTo(const DefaultPlace &p, std::ostream *os)
{
    *os << p.name;
}

const DefaultPlace defaultPlaces[] = {
    {"LinkToNothing", [](const QString &path, const QString &scratch) {
         return QFile::link(scratch + "/nothing.txt", path);
     }, 0, true},
    {"LinkToMetres", [](const QString &path, const QString &scratch) {
         return writeFile(scratch + "/metres.txt", "<t>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n")
             && QFile::link(scratch + "/metres.txt", path);
     }, 556597.45396637, false},
    {"Fifo", [](const QString &path, const QString &) { return specialfiles::makeFifo(path); }, 0, true},
};

class ProjectionDefaultPlace : public ProjectionTest,
                               public ::testing::WithParamInterface<DefaultPlace> {};

TEST_P(ProjectionDefaultPlace, IsLeftAsItIs)
{
    const DefaultPlace place = GetParam();
    expectOnFirstUse([place] {
        const QString scratch = programDataFolder() + QStringLiteral("scratch");
        if (!QDir().mkpath(scratch) || !place.make(defaultFilePath(), scratch))
            return false;
        const QString before = specialfiles::describe(defaultFilePath());
        const QStringList scratchBefore = QDir(scratch).entryList(QDir::AllEntries | QDir::System);
        LogCapture log(QStringLiteral("CrossLineData"));
        FifoUnblocker unblocker(defaultFilePath(), std::chrono::seconds(10));
        double northing = 0, easting = 0;
        CProjection::instance()->geographicToProjected(60, 5, &northing, &easting);
        unblocker.dismiss();

        const QStringList warnings = log.messages(log4cplus::WARN_LOG_LEVEL);
        const QStringList expectedWarnings =
            place.told ? QStringList{QStringLiteral("CProjection: %1 is not a regular file; the default "
                                                    "definition is not written").arg(defaultFilePath())}
                       : QStringList();
        bool ok = true;
        if (unblocker.fired()) {
            fprintf(stderr, "waited on the FIFO\n");
            ok = false;
        }
        if (specialfiles::describe(defaultFilePath()) != before
            || QDir(scratch).entryList(QDir::AllEntries | QDir::System) != scratchBefore) {
            fprintf(stderr, "written: %s\n", qPrintable(specialfiles::describe(defaultFilePath())));
            ok = false;
        }
        if (warnings != expectedWarnings) {
            fprintf(stderr, "warnings: %s\n", qPrintable(warnings.join(QStringLiteral(" | "))));
            ok = false;
        }
        // Without a definition points pass through: the easting is the longitude.
        return near("easting", easting, place.easting ? place.easting : 5.0, 1e-5) && ok;
    });
}

INSTANTIATE_TEST_SUITE_P(Places, ProjectionDefaultPlace, ::testing::ValuesIn(defaultPlaces),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

class ProjectionConversion : public ProjectionTest,
                             public ::testing::WithParamInterface<MercatorPoint> {};

TEST_P(ProjectionConversion, MatchesCs2csTable)
{
    const MercatorPoint &p = GetParam();
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    double northing = 0, easting = 0;
    EXPECT_EQ(projection()->geographicToProjected(p.latitude, p.longitude, &northing, &easting), 0);
    EXPECT_NEAR(northing, p.northing, 1e-3);
    EXPECT_NEAR(easting, p.easting, 1e-3);

    double latitude = 0, longitude = 0;
    EXPECT_EQ(projection()->projectedToGeographic(p.northing, p.easting, &latitude, &longitude), 0);
    EXPECT_NEAR(latitude, p.latitude, 1e-9);
    EXPECT_NEAR(longitude, p.longitude, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Mercator, ProjectionConversion, ::testing::ValuesIn(mercatorPoints));

// Runs PROJ's command-line tool on the same points, forward and inverse.
TEST_F(ProjectionTest, AgreesWithCs2csAtRunTime)
{
    const QString cs2cs = QStandardPaths::findExecutable(QStringLiteral("cs2cs"));
    if (cs2cs.isEmpty())
        GTEST_SKIP() << "cs2cs is not on PATH";
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);

    const auto run = [&](const QStringList &options, const QByteArray &input) {
        QProcess process;
        process.start(cs2cs, options + QStringList{QStringLiteral("-f"), QStringLiteral("%.9f"),
                                                   QStringLiteral("EPSG:4326"),
                                                   QLatin1String(cs2csTarget)});
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput()).split(
            QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    QByteArray forwardInput;
    QByteArray inverseInput;
    for (const MercatorPoint &p : mercatorPoints) {
        forwardInput += QByteArray::number(p.latitude, 'f', 9) + ' '
            + QByteArray::number(p.longitude, 'f', 9) + '\n';
        inverseInput += QByteArray::number(p.easting, 'f', 6) + ' '
            + QByteArray::number(p.northing, 'f', 6) + '\n';
    }
    const QStringList forward = run({}, forwardInput);
    const QStringList inverse = run({QStringLiteral("-I")}, inverseInput);
    const int count = int(std::size(mercatorPoints));
    ASSERT_EQ(forward.size(), count);
    ASSERT_EQ(inverse.size(), count);

    for (int i = 0; i < count; ++i) {
        const MercatorPoint &p = mercatorPoints[i];
        const QStringList f = forward[i].simplified().split(QLatin1Char(' '));
        const QStringList g = inverse[i].simplified().split(QLatin1Char(' '));
        ASSERT_GE(f.size(), 2) << forward[i].toStdString();
        ASSERT_GE(g.size(), 2) << inverse[i].toStdString();
        double northing = 0, easting = 0, latitude = 0, longitude = 0;
        EXPECT_EQ(projection()->geographicToProjected(p.latitude, p.longitude, &northing, &easting), 0);
        EXPECT_EQ(projection()->projectedToGeographic(p.northing, p.easting, &latitude, &longitude), 0);
        EXPECT_NEAR(easting, f[0].toDouble(), 1e-4) << i;
        EXPECT_NEAR(northing, f[1].toDouble(), 1e-4) << i;
        EXPECT_NEAR(latitude, g[0].toDouble(), 1e-9) << i;
        EXPECT_NEAR(longitude, g[1].toDouble(), 1e-9) << i;
    }
}

TEST_F(ProjectionTest, RoundTripKeepsPositions)
{
    for (double latitude = -84; latitude <= 84; latitude += 12.5) {
        for (double longitude = -179; longitude <= 179; longitude += 23.75) {
            double northing = 0, easting = 0, lat = 0, lon = 0;
            ASSERT_EQ(projection()->geographicToProjected(latitude, longitude, &northing, &easting), 0);
            ASSERT_EQ(projection()->projectedToGeographic(northing, easting, &lat, &lon), 0);
            EXPECT_NEAR(lat, latitude, 1e-9);
            EXPECT_NEAR(lon, longitude, 1e-9);
        }
    }
}

// Result of loading a definition file, and whether the default definition
// (Mercator in centimetres) is in force afterwards; -1 leaves no
// transformation, so points pass through.
struct DefinitionCase {
    const char *name;
    QByteArray content;
    int result;
};

void PrintTo(const DefinitionCase &c, std::ostream *os)
{
    *os << c.name;
}

const DefinitionCase definitionCases[] = {
    {"AnyTag", "whatever the tag\nEPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n", 0},
    {"EmptyTag", "\nEPSG:4326\n+proj=merc +units=cm +ellps=WGS84", 0},
    {"CrLfLines", "<RUZ_Edudorivud>\r\nEPSG:4326\r\n+proj=merc +units=cm +ellps=WGS84\r\n", 0},
    {"LinesAfterTheThirdIgnored", QByteArray(defaultLines) + "garbage\n+proj=nonsense\n", 0},
    {"TwoLines", "<RUZ_Edudorivud>\nEPSG:4326\n", -1},
    {"EmptyFile", "", -1},
    {"UnknownCode", "<RUZ_Edudorivud>\nEPSG:99999999\n+proj=merc +units=cm +ellps=WGS84\n", -1},
    {"Garbage", "\x01\x02\xff\n\xfe garbage ###\n+proj=no_such_projection\n", -1},
    {"Tag511", QByteArray(511, 't') + '\n' + "EPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n", 0},
    {"Tag512", QByteArray(512, 't') + '\n' + "EPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n", -1},
    // The CR of a CR LF end does not count: these load as with LF ends.
    {"Tag511CrLf", QByteArray(511, 't') + "\r\nEPSG:4326\r\n+proj=merc +units=cm +ellps=WGS84\r\n", 0},
    {"Tag512CrLf", QByteArray(512, 't') + "\r\nEPSG:4326\r\n+proj=merc +units=cm +ellps=WGS84\r\n", -1},
};

class ProjectionDefinitionFile : public ProjectionTest,
                                 public ::testing::WithParamInterface<DefinitionCase> {};

TEST_P(ProjectionDefinitionFile, GivesResultCode)
{
    const DefinitionCase &c = GetParam();
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);
    EXPECT_EQ(projection()->loadProjectionFile(definition(c.content)), c.result);
    if (c.result == 0)
        expectDefaultConversion();
    else
        expectPassThrough();
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectionDefinitionFile, ::testing::ValuesIn(definitionCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The definition file given as a symbolic link, as deployment tools put it
// in place: what it leads to is read, here a definition in metres after the
// default one in centimetres.
TEST_F(ProjectionTest, DefinitionThroughLinksIsRead)
{
    const QByteArray metres = "<t>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n";
    const QString target = QString::fromStdString(definition(metres, "metres.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    const QString linkToLink = dir.filePath(QStringLiteral("link-to-link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(QStringLiteral("link.txt"), linkToLink)); // relative
    for (const QString &path : {link, linkToLink}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);
        EXPECT_EQ(projection()->loadProjectionFile(path.toStdString()), 0);
        double northing = 0, easting = 0;
        EXPECT_EQ(projection()->geographicToProjected(60, 5, &northing, &easting), 0);
        EXPECT_NEAR(easting, 556597.45396637, 1e-5);
        EXPECT_NEAR(northing, 8362698.54850075, 1e-5);
    }
}

// A definition that gives no transformation is logged: the pair, the file
// and PROJ's own words after it; one that gives one is not.
TEST_F(ProjectionTest, FailedTransformationIsLogged)
{
    const struct {
        const char *name;
        QByteArray content;
        const char *source; // empty: a transformation is made
        const char *target;
    } cases[] = {
        {"unknown.txt", "<t>\nEPSG:99999999\n+proj=merc +units=cm +ellps=WGS84\n", "EPSG:99999999",
         "+proj=merc +units=cm +ellps=WGS84"},
        {"two-lines.txt", "<t>\nEPSG:4326\n", "EPSG:4326", ""},
        {"good.txt", defaultLines, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = definition(c.content, c.name);
        LogCapture log(QStringLiteral("CrossLineData"));
        projection()->loadProjectionFile(path);
        const QStringList errors = log.messages(log4cplus::ERROR_LOG_LEVEL);
        if (!c.source) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(' ').toStdString();
            continue;
        }
        const QString told = QStringLiteral("CProjection: no transformation from \"%1\" to \"%2\" (%3): ")
                                 .arg(QLatin1String(c.source), QLatin1String(c.target),
                                      QString::fromStdString(path));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(told)) << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), told.size()) << "without PROJ's message";
    }
}

TEST_F(ProjectionTest, MissingFileKeepsTheCrsPair)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    EXPECT_EQ(projection()->loadProjectionFile(dir.filePath("missing.txt").toStdString()), 0);
    expectDefaultConversion();

    // After a failed load the missing file makes the same failing pair again.
    ASSERT_EQ(projection()->loadProjectionFile(definition("<t>\nEPSG:4326\n")), -1);
    EXPECT_EQ(projection()->loadProjectionFile(dir.filePath("missing.txt").toStdString()), -1);
    expectPassThrough();
}

#ifdef Q_OS_UNIX
class ProjectionNotAFile : public ProjectionTest,
                           public ::testing::WithParamInterface<specialfiles::Kind> {};

// Taken for a missing file: loaded at once, the CRS pair kept.
TEST_P(ProjectionNotAFile, IsTakenForAMissingFile)
{
    const QString path = dir.filePath("def.txt");
    if (!GetParam().make(path, dir.path()))
        GTEST_SKIP() << "cannot make it here";
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);

    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    EXPECT_EQ(projection()->loadProjectionFile(path.toStdString()), 0);
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the load waited on the FIFO";
    expectDefaultConversion();
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectionNotAFile, ::testing::ValuesIn(specialfiles::notAFile),
                         [](const auto &info) { return std::string(info.param.name); });
#endif

#ifdef Q_OS_UNIX
// The definition file is checked, then a FIFO takes its place: the checked
// file's definition, in metres, is the one loaded, without waiting.
TEST_F(ProjectionTest, DefinitionSwappedAfterCheckIsReadAsChecked)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);
    const std::string path = definition("<t>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n");
    {
        FifoAfterCheck swap(QString::fromStdString(path));
        FifoUnblocker unblocker(QString::fromStdString(path), std::chrono::seconds(10));
        EXPECT_EQ(projection()->loadProjectionFile(path), 0);
        unblocker.dismiss();
        EXPECT_TRUE(swap.happened()) << "the file was never checked";
        EXPECT_FALSE(unblocker.fired()) << "the load waited on the FIFO put there after the check";
    }
    double northing = 0, easting = 0;
    EXPECT_EQ(projection()->geographicToProjected(60, 5, &northing, &easting), 0);
    EXPECT_NEAR(easting, 556597.45396637, 1e-5);
    EXPECT_NEAR(northing, 8362698.54850075, 1e-5);
}
#endif

#ifdef Q_OS_LINUX
// The peak resident size of this process, in kB.
qint64 residentPeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A gigabyte without a line end (a sparse file, all NUL bytes): its first
// line is cut at 511 characters and the rest is never read into memory.
TEST_F(ProjectionTest, HugeFileWithoutLineEndIsReadOnlyToTheLineLimit)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);
    QFile huge(dir.filePath("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(qint64(1) << 30));
    huge.close();

    const qint64 before = residentPeakKb();
    ASSERT_GT(before, 0);
    EXPECT_EQ(projection()->loadProjectionFile(huge.fileName().toStdString()), -1);
    EXPECT_LT(residentPeakKb() - before, 256 * 1024);
    expectPassThrough();
}
#endif

// Cut at the NUL, the name would lead to a definition in metres.
TEST_F(ProjectionTest, NameWithANulIsTakenForAMissingFile)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines, "default.txt")), 0);
    std::string named = definition("<t>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n", "metres.txt");
    named += std::string(1, '\0') + ".txt";
    EXPECT_EQ(projection()->loadProjectionFile(named), 0);
    expectDefaultConversion();
}

TEST_F(ProjectionTest, FailedLoadRecoversWithTheNextGoodFile)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition("<t>\nEPSG:4326\n", "bad.txt")), -1);
    expectPassThrough();
    EXPECT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    expectDefaultConversion();
}

TEST_F(ProjectionTest, LinesAreCutAt511Characters)
{
    // A 511-character source line is taken whole.
    QByteArray source = "+proj=longlat +datum=WGS84";
    source += QByteArray(511 - source.size(), ' ');
    EXPECT_EQ(projection()->loadProjectionFile(
                  definition("<t>\n" + source + "\n+proj=merc +units=cm +ellps=WGS84\n")), 0);
    expectDefaultConversion();

    // One more character: the target line after it reads as empty.
    EXPECT_EQ(projection()->loadProjectionFile(
                  definition("<t>\n" + source + " \n+proj=merc +units=cm +ellps=WGS84\n")), -1);

    // A 512-character target line loses its last character: "+units=mm"
    // becomes "+units=m".
    QByteArray target = "+proj=merc +ellps=WGS84";
    target += QByteArray(512 - target.size() - 9, ' ') + "+units=mm";
    ASSERT_EQ(target.size(), 512);
    EXPECT_EQ(projection()->loadProjectionFile(definition("<t>\nEPSG:4326\n" + target + "\n")), 0);
    double northing = 0, easting = 0;
    EXPECT_EQ(projection()->geographicToProjected(60, 5, &northing, &easting), 0);
    EXPECT_NEAR(easting, 556597.45396637, 1e-5);
}

TEST_F(ProjectionTest, ForwardErrorOnlyWhenPointFails)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    double northing = 0, easting = 0;
    EXPECT_EQ(projection()->geographicToProjected(91, 0, &northing, &easting), -1);
    EXPECT_EQ(northing, HUGE_VAL);
    EXPECT_EQ(easting, HUGE_VAL);

    // A NaN coming out is not an error.
    EXPECT_EQ(projection()->geographicToProjected(std::nan(""), 5, &northing, &easting), 0);
    EXPECT_TRUE(std::isnan(northing));
}

TEST_F(ProjectionTest, InverseErrorWritesBothOutputs)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    double latitude = 0, longitude = 0;
    EXPECT_EQ(projection()->projectedToGeographic(HUGE_VAL, 0, &latitude, &longitude), -1);
    EXPECT_EQ(latitude, HUGE_VAL);
    EXPECT_EQ(longitude, HUGE_VAL);
}

TEST_F(ProjectionTest, UsesTheProjectedCrsOfTheFile)
{
    // UTM zone 32 north in metres, a projected target other than the default.
    ASSERT_EQ(projection()->loadProjectionFile(definition("<t>\nEPSG:4326\nEPSG:32632\n")), 0);
    double northing = 0, easting = 0;
    EXPECT_EQ(projection()->geographicToProjected(0, 9, &northing, &easting), 0);
    EXPECT_NEAR(easting, 500000.0, 1e-6);
    EXPECT_NEAR(northing, 0.0, 1e-6);
}

// Conversions from two threads at once, and a conversion waits for
// projectionMutex.
using ThreadedProjection = ProjectionTest;

TEST_F(ThreadedProjection, ConvertsFromTwoThreads)
{
    ASSERT_EQ(projection()->loadProjectionFile(definition(defaultLines)), 0);
    std::atomic<int> mismatches{0};
    const auto work = [&]() {
        for (int round = 0; round < 200; ++round) {
            for (const MercatorPoint &p : mercatorPoints) {
                double northing = 0, easting = 0, latitude = 0, longitude = 0;
                CProjection::instance()->geographicToProjected(p.latitude, p.longitude,
                                                                &northing, &easting);
                CProjection::instance()->projectedToGeographic(p.northing, p.easting,
                                                                &latitude, &longitude);
                if (std::abs(northing - p.northing) > 1e-3 || std::abs(easting - p.easting) > 1e-3
                    || std::abs(latitude - p.latitude) > 1e-9
                    || std::abs(longitude - p.longitude) > 1e-9)
                    ++mismatches;
            }
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ThreadedProjection, LoadsWhileAnotherThreadConverts)
{
    const std::string centimetres = definition(defaultLines, "cm.txt");
    const std::string metres = definition("<t>\nEPSG:4326\n+proj=merc +units=m +ellps=WGS84\n", "m.txt");
    ASSERT_EQ(projection()->loadProjectionFile(centimetres), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread converter([&]() {
        while (!stop) {
            double northing = 0, easting = 0;
            CProjection::instance()->geographicToProjected(60, 5, &northing, &easting);
            if (std::abs(easting - 55659745.396637) > 1e-3 && std::abs(easting - 556597.45396637) > 1e-5)
                ++unexpected;
        }
    });
    for (int i = 0; i < 50; ++i)
        projection()->loadProjectionFile(i % 2 ? centimetres : metres);
    stop = true;
    converter.join();
    EXPECT_EQ(unexpected.load(), 0);
}

TEST_F(ThreadedProjection, ConversionWaitsForTheMutex)
{
    projection();
    std::atomic<bool> done{false};
    std::thread converter;
    {
        std::lock_guard<std::mutex> lock(projectionMutex);
        converter = std::thread([&]() {
            double northing = 0, easting = 0;
            CProjection::instance()->geographicToProjected(60, 5, &northing, &easting);
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done.load());
    }
    converter.join();
    EXPECT_TRUE(done.load());
}
