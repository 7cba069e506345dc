#include "temppath.h"

#include "non_regular_files.h"
#include "scoped_env.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const QString suite = QStringLiteral("/Quillmere Vadidaro/qhvx");

// The permission bits of what is at the path; 0 when nothing is there.
mode_t modeOf(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The user's private group, when the user has one: the primary group, named
// as the user, listing no other member (as root's "root" group). Else -1.
long usersPrivateGroup()
{
    const struct passwd *user = ::getpwuid(::geteuid());
    if (!user)
        return -1;
    const QByteArray name = user->pw_name;
    const gid_t primary = user->pw_gid;
    const struct group *entry = ::getgrgid(primary);
    if (!entry || name != entry->gr_name)
        return -1;
    for (char **member = entry->gr_mem; member && *member; ++member) {
        if (name != *member)
            return -1;
    }
    return long(primary);
}

// The groups the process is in besides its own.
std::vector<gid_t> supplementaryGroups()
{
    std::vector<gid_t> groups(std::size_t(qMax(0, ::getgroups(0, nullptr))));
    const int count = groups.empty() ? 0 : ::getgroups(int(groups.size()), groups.data());
    groups.resize(std::size_t(qMax(0, count)));
    return groups;
}

// The folder of the suite's temporary files, in the test's own folder.
class PrivateTempFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
};

// What a variable is set to in a case: nullptr leaves it unset; a value
// beginning with "/" is taken under the test's folder; one beginning with "="
// stands as written after it.
const char *const unset = nullptr;

QByteArray caseValue(const QString &folder, const char *value)
{
    if (value[0] == '=')
        return QByteArray(value + 1);
    return QFile::encodeName(folder) + value;
}

// What is in the folder, hidden entries too.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Where the folder is: the cache home of the XDG rules, whatever TMPDIR
// says. A TMPDIR that does not exist once put the log into the file-system
// root; one with a line end or "${HOME}" into a configuration that broke.
// Without an absolute cache home there is no folder, and one line tells why:
// the folder was made at the file-system root (HOME unset), below the working
// folder (HOME relative), and under another name (bytes that are not UTF-8,
// as U+FFFD).
TEST_F(PrivateTempFolder, LiesInTheUsersCacheHomeWhateverTmpdirSays)
{
    const struct {
        const char *name;
        const char *home;
        const char *cacheHome;
        const char *tmpdir;
        const char *expected; // under the test's folder; nullptr: no folder
        const char *problem;  // a part of the line that tells why there is none
    } cases[] = {
        {"CacheHome", "/home", "/cache", "/tmp-here", "/cache", ""},
        {"CacheHomeUnset", "/home", unset, "/tmp-here", "/home/.cache", ""},
        {"CacheHomeRelative", "/home", "=relative/cache", "/tmp-here", "/home/.cache", ""},
        {"TmpdirMissing", "/home", "/cache", "/no-such-folder", "/cache", ""},
        {"TmpdirWithLineEnd", "/home", "/cache", "/tmp\nlog4cplus.rootLogger=BOGUS", "/cache", ""},
        {"TmpdirWithVariable", "/home", "/cache", "/${HOME}", "/cache", ""},
        {"HomeUnset", unset, unset, "/tmp-here", nullptr, "neither XDG_CACHE_HOME nor HOME is an absolute path"},
        {"HomeRelative", "=relhome", unset, "/tmp-here", nullptr, "neither XDG_CACHE_HOME nor HOME is an absolute path"},
        {"BothRelative", "=relhome", "=relative/cache", "/tmp-here", nullptr,
         "neither XDG_CACHE_HOME nor HOME is an absolute path"},
        {"HomeEmpty", "=", unset, "/tmp-here", nullptr, "neither XDG_CACHE_HOME nor HOME is an absolute path"},
        {"HomeRoot", "=/", unset, "/tmp-here", nullptr, "HOME is the file-system root"},
        {"CacheHomeRoot", "/home", "=//", "/tmp-here", nullptr, "XDG_CACHE_HOME is the file-system root"},
        {"CacheHomeNotUtf8", "/home", "/caf\xe9", "/tmp-here", nullptr, "XDG_CACHE_HOME holds bytes that are not UTF-8"},
        {"HomeNotUtf8", "/h\xff\xfe", unset, "/tmp-here", nullptr, "HOME holds bytes that are not UTF-8"},
    };
    ASSERT_TRUE(QDir().mkpath(path("tmp-here")));
    ASSERT_TRUE(QDir().mkpath(path("work")));
    const QString rootFolder = QStringLiteral("/.cache/Quillmere Vadidaro");
    const bool atRootBefore = QFileInfo::exists(rootFolder);
    const QString workingFolder = QDir::currentPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray home = c.home ? caseValue(dir.path(), c.home) : QByteArray();
        const QByteArray cacheHome = c.cacheHome ? caseValue(dir.path(), c.cacheHome) : QByteArray();
        const QByteArray tmpdir = caseValue(dir.path(), c.tmpdir);
        const ScopedEnv setHome("HOME", c.home ? &home : nullptr);
        const ScopedEnv setCache("XDG_CACHE_HOME", c.cacheHome ? &cacheHome : nullptr);
        const ScopedEnv setTmp("TMPDIR", tmpdir);
        const QStringList before = entries(dir.path());
        ASSERT_TRUE(QDir::setCurrent(path("work")));

        QString problem;
        const QString taken = TasksProgress::privateTempFolder(&problem);
        QString pathProblem;
        const QString logPath = TasksProgress::tempFilePath(QStringLiteral("c:/TEMP/DAV5Edade.log4"), &pathProblem);
        const QString iconPath = TasksProgress::tempFilePath(QStringLiteral("C:\\temp\\error.png"));
        ASSERT_TRUE(QDir::setCurrent(workingFolder));

        if (!c.expected) {
            EXPECT_TRUE(taken.isEmpty()) << taken.toStdString();
            EXPECT_TRUE(logPath.isEmpty()) << logPath.toStdString();
            EXPECT_TRUE(iconPath.isEmpty()) << iconPath.toStdString();
            EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
            EXPECT_EQ(pathProblem, problem);
            EXPECT_FALSE(problem.contains('\n')) << problem.toStdString();
            EXPECT_EQ(entries(dir.path()), before);
            EXPECT_EQ(entries(path("work")), QStringList());
            if (!atRootBefore) {
                EXPECT_FALSE(QFileInfo::exists(rootFolder));
            }
            continue;
        }
        const QString expected = dir.path() + QLatin1String(c.expected) + suite;
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(problem, QString());
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(modeOf(expected), 0700u);
        EXPECT_EQ(QFileInfo(expected).ownerId(), ::geteuid());
        // Made as a whole, with no way in for others on the way there.
        EXPECT_EQ(modeOf(QFileInfo(expected).path()), 0700u);
        EXPECT_EQ(logPath, expected + QStringLiteral("/DAV5Edade.log4"));
        EXPECT_EQ(iconPath, expected + QStringLiteral("/error.png"));
        specialfiles::removeEntry(dir.path() + QLatin1String(c.expected));
        specialfiles::removeEntry(path("home"));
    }
}

// What is found on the way to the folder. The cache home is used when it is
// the user's or root's and others cannot change it (a shared 1777 one
// included), or it is the user's and only the user's private group may (0775
// under umask 002, where it once gave no log); each folder below it when it is the user's own, its mode
// narrowed to 0700. Anything else gives no folder, and no file path, and is
// left as it was, nothing made in it: the folder was once made and logged
// into inside "Quillmere Vadidaro" of another user, mode 0777, who could read
// the log. As root every folder takes new entries whatever its mode, so what
// counts is that none are made.
TEST_F(PrivateTempFolder, IsTakenOnlyWhenItIsTheUsersOwnFolder)
{
    const QString cache = path("cache");
    const QString suiteFolder = cache + "/Quillmere Vadidaro";
    const QString folder = cache + suite;
    const QByteArray cacheHome = cache.toUtf8();
    const ScopedEnv setCache("XDG_CACHE_HOME", cacheHome);
    const QString elsewhere = path("elsewhere");
    const auto setMode = [](const QString &entry, mode_t mode) {
        return ::chmod(QFile::encodeName(entry), mode) == 0;
    };
    // To another user: only a user who may give files away can.
    const auto giveAway = [](const QString &entry) {
        return ::chown(QFile::encodeName(entry), 65534, 65534) == 0;
    };
    // Another group than the user's, "nogroup" or any the user is in: only
    // a user who may give files away, or who is in more groups, can.
    const auto setGroup = [](const QString &entry, gid_t group) {
        return ::chown(QFile::encodeName(entry), uid_t(-1), group) == 0;
    };
    gid_t sharedGroup = 65534;
    for (gid_t group : supplementaryGroups()) {
        if (long(group) != usersPrivateGroup())
            sharedGroup = group;
    }

    const struct {
        const char *name;
        std::function<bool()> make;
        bool givesAway;
        bool taken;
    } cases[] = {
        {"Missing", [] { return true; }, false, true},
        {"OpenToOthers", [&] { return QDir().mkpath(folder) && setMode(folder, 0777); }, false, true},
        {"LinkToAFolder", [&] { return QDir().mkpath(elsewhere) && QDir().mkpath(suiteFolder)
                                           && QFile::link(elsewhere, folder); }, false, false},
        {"AFile", [&] { return QDir().mkpath(suiteFolder) && QFile(folder).open(QIODevice::WriteOnly); }, false, false},
        {"Fifo", [&] { return QDir().mkpath(suiteFolder) && specialfiles::makeFifo(folder); }, false, false},
        {"SomebodyElses", [&] { return QDir().mkpath(folder) && setMode(folder, 0777) && giveAway(folder); },
         true, false},
        // The folders above it.
        {"SharedCacheHome", [&] { return QDir().mkpath(cache) && setMode(cache, 01777); }, false, true},
        {"SuiteFolderOpenToOthers", [&] { return QDir().mkpath(suiteFolder) && setMode(suiteFolder, 0777); },
         false, true},
        {"SuiteFolderSomebodyElsesInASharedCacheHome", [&] {
             return QDir().mkpath(suiteFolder) && setMode(cache, 01777) && setMode(suiteFolder, 0777)
                 && giveAway(suiteFolder);
         }, true, false},
        {"SuiteFolderSomebodyElsesClosed", [&] {
             return QDir().mkpath(suiteFolder) && setMode(suiteFolder, 0700) && giveAway(suiteFolder);
         }, true, false},
        {"SuiteFolderLink", [&] { return QDir().mkpath(elsewhere) && QDir().mkpath(cache)
                                             && QFile::link(elsewhere, suiteFolder); }, false, false},
        // Made under umask 002 on a system with user-private groups.
        {"CacheHomeOfThePrivateGroup", [&] {
             return usersPrivateGroup() >= 0 && QDir().mkpath(cache)
                 && setGroup(cache, gid_t(usersPrivateGroup())) && setMode(cache, 0775);
         }, true, true},
        {"CacheHomeOfASharedGroup", [&] {
             return QDir().mkpath(cache) && setGroup(cache, sharedGroup) && setMode(cache, 0775);
         }, true, false},
        {"CacheHomeOfThePrivateGroupOpenToOthers", [&] {
             return usersPrivateGroup() >= 0 && QDir().mkpath(cache)
                 && setGroup(cache, gid_t(usersPrivateGroup())) && setMode(cache, 0777);
         }, true, false},
        {"CacheHomeOfThePrivateGroupSomebodyElses", [&] {
             return usersPrivateGroup() >= 0 && QDir().mkpath(cache) && setMode(cache, 0775)
                 && ::chown(QFile::encodeName(cache), 65534, gid_t(usersPrivateGroup())) == 0;
         }, true, false},
        {"CacheHomeOpenToOthers", [&] { return QDir().mkpath(cache) && setMode(cache, 0777); }, false, false},
        {"CacheHomeSomebodyElses", [&] { return QDir().mkpath(cache) && setMode(cache, 01777) && giveAway(cache); },
         true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        specialfiles::removeEntry(cache);
        specialfiles::removeEntry(elsewhere);
        if (!c.make()) {
            EXPECT_TRUE(c.givesAway) << "could not make the case";
            continue;
        }
        ::chmod(QFile::encodeName(elsewhere), 0755);
        const QString before = specialfiles::describe(folder);
        const QString suiteBefore = specialfiles::describe(suiteFolder);
        const mode_t modeBefore = modeOf(folder);
        const mode_t suiteModeBefore = modeOf(suiteFolder);
        const mode_t cacheModeBefore = modeOf(cache);
        const QFileInfo suiteInfo(suiteFolder);
        const bool ownSuiteFolder = suiteInfo.isDir() && !suiteInfo.isSymLink() && suiteInfo.ownerId() == ::geteuid();
        const QStringList elsewhereBefore = entries(elsewhere);

        QString problem;
        const QString taken = TasksProgress::privateTempFolder(&problem);
        if (cacheModeBefore != 0) {
            EXPECT_EQ(modeOf(cache), cacheModeBefore);
        }
        if (c.taken) {
            EXPECT_EQ(taken, folder);
            EXPECT_EQ(problem, QString());
            EXPECT_EQ(modeOf(folder), 0700u);
            EXPECT_EQ(modeOf(suiteFolder), 0700u);
            EXPECT_EQ(QFileInfo(suiteFolder).ownerId(), ::geteuid());
            EXPECT_EQ(TasksProgress::tempFilePath(QStringLiteral("C:\\temp\\error.png")), folder + "/error.png");
        } else {
            EXPECT_TRUE(taken.isEmpty()) << taken.toStdString();
            EXPECT_FALSE(problem.isEmpty());
            EXPECT_FALSE(problem.contains('\n')) << problem.toStdString();
            EXPECT_TRUE(TasksProgress::tempFilePath(QStringLiteral("C:\\temp\\error.png")).isEmpty());
            EXPECT_EQ(specialfiles::describe(folder), before);
            EXPECT_EQ(specialfiles::describe(suiteFolder), suiteBefore);
            EXPECT_EQ(modeOf(folder), modeBefore);
            // The user's own is narrowed on the way all the same.
            EXPECT_EQ(modeOf(suiteFolder), ownSuiteFolder ? 0700u : suiteModeBefore);
            EXPECT_EQ(modeOf(elsewhere), QFileInfo(elsewhere).exists() ? 0755u : 0);
            EXPECT_EQ(entries(elsewhere), elsewhereBefore);
        }
    }
}

} // namespace
