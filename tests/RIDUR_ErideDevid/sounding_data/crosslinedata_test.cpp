/*
 * Tests CrossLineData, a QObject that collects raw survey file names, loads soundings from them
 * into per-file region data, and answers through two signals. The tests check its meta-methods,
 * the de-duplicated file list and how clearData resets it, and how each job slot answers a pending
 * DataThreadHandoff before its signal goes out. Loads run through the CorridorLoadTest fixture,
 * whose write helper makes files in a test folder; CrossLineDataInspector reads region soundings,
 * corners and the stored projection file. Later tests cover which raw file decides whether
 * soundings are kept, resets that stop at the first unreadable file, and names with a NUL or
 * leading to non-regular files, where every call must take the missing-file road instead of
 * blocking.
 */
#include "nexra_test_files.h"

#include "cprojection.h"
#include "displaydata.h"
#include "log_capture.h"

#include <QDir>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>

#include <chrono>
#include <functional>
#include <future>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace fixture;

// Checks that the class declares exactly five meta-methods of its own, two signals and then three
// slots, in declaration order, and that a default-built object has no parent.
TEST(CrossLineDataObject, MetaMethodsInOrder)
{
    CrossLineData data;
    const QMetaObject *meta = data.metaObject();
    EXPECT_STREQ(meta->className(), "CrossLineData");
    EXPECT_EQ(data.parent(), nullptr);
    const struct {
        QMetaMethod::MethodType type;
        const char *signature;
    } expected[] = {
        {QMetaMethod::Signal, "regionDataReady()"},
        {QMetaMethod::Signal, "sigRecalcDone(bool)"},
        {QMetaMethod::Slot, "generateRegionData()"},
        {QMetaMethod::Slot, "recalculatedDepths()"},
        {QMetaMethod::Slot, "recalculatedPreviewDepths()"},
    };
    // ASSERT rather than EXPECT: with another count the table below would be compared against the
    // wrong methods, so the test stops here.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 5);
    for (int i = 0; i < 5; ++i) {
        // methodOffset skips the methods inherited from QObject, so index 0 is the class's first
        // own signal.
        const QMetaMethod m = meta->method(meta->methodOffset() + i);
        EXPECT_EQ(m.methodType(), expected[i].type) << i;
        EXPECT_EQ(m.methodSignature(), QByteArray(expected[i].signature)) << i;
    }
}

TEST(CrossLineDataObject, RawFileList)
{
    CrossLineData data;
    // Six names give three: both empty names are dropped and the second /a/x.nexra is a repeat,
    // while the match is case-sensitive, so /a/X.nexra stays as an entry of its own.
    for (const char *p : {"", "/a/x.nexra", "/a/x.nexra", "/a/X.nexra", "", "/a/y.nexra"})
        data.addRawFile(QString::fromLatin1(p));
    const QStringList expected{"/a/x.nexra", "/a/X.nexra", "/a/y.nexra"};
    EXPECT_EQ(data.rawFiles(), expected);
    EXPECT_EQ(data.getRawFiles(), expected);
    // Naming a file loads nothing, so the loaded list stays empty until a load runs.
    EXPECT_TRUE(data.loadedRawFiles().isEmpty());
}

TEST(CrossLineDataObject, RawFileListKeepsFirstOrderAndForgetsOnClear)
{
    // Path i is named at step i and again at steps 2i and 2i + 1 of a second
    // pass, so every repeat comes after its first naming.
    const int count = 2000;
    QStringList expected;
    // Names count down from line2000 to line1, so a list that sorted its entries would fail the
    // comparison with the naming order.
    for (int i = 0; i < count; ++i)
        expected << QStringLiteral("/survey/line%1.nexra").arg(count - i);
    CrossLineData data;
    for (const QString &p : expected)
        data.addRawFile(p);
    // Dividing by two names each path twice in a row, e.g. steps 4 and 5 both name expected[2];
    // none of these 4000 calls may add an entry.
    for (int i = 0; i < 2 * count; ++i)
        data.addRawFile(expected.at(i / 2));
    EXPECT_EQ(data.rawFiles(), expected);

    // After clearing, earlier names count as new, in the order now given.
    data.clearData();
    // After the clear, 7 is named before 3, so the result follows this new order, and the second 7
    // is again a repeat within the fresh list.
    const QStringList again{expected.at(7), expected.at(3), expected.at(7)};
    for (const QString &p : again)
        data.addRawFile(p);
    EXPECT_EQ(data.rawFiles(), (QStringList{expected.at(7), expected.at(3)}));
}

// Each job answers the job handed over to it once its work is done, before
// its answer signal goes out; called without a hand-over it answers none.
TEST_F(CrossLineDataTest, EachJobAnswersItsHandOverBeforeItsAnswerGoesOut)
{
    const struct {
        const char *name;
        void (CrossLineData::*job)();
    } jobs[] = {
        {"load", &CrossLineData::generateRegionData},
        {"recalculation", &CrossLineData::recalculatedDepths},
        {"preview recalculation", &CrossLineData::recalculatedPreviewDepths},
    };
    DataThreadHandoff &handoff = data.handoff();
    QList<bool> idleAtAnswer;
    // Both lambdas run inside the emitting job call, as sender and receiver share a thread, so
    // each records the hand-over state at the moment its signal goes out.
    QObject::connect(&data, &CrossLineData::regionDataReady, [&] { idleAtAnswer << handoff.idle(); });
    QObject::connect(&data, &CrossLineData::sigRecalcDone, [&] { idleAtAnswer << handoff.idle(); });
    for (const auto &j : jobs) {
        SCOPED_TRACE(j.name);
        // Cleared for each job, so each case compares only its own two answers.
        idleAtAnswer.clear();
        handoff.handOver({});
        handoff.handOver({});
        EXPECT_FALSE(handoff.idle());
        (data.*j.job)();
        EXPECT_FALSE(handoff.idle()); // one of the two still waits
        (data.*j.job)();
        EXPECT_TRUE(handoff.idle());
        // One hand-over still waits at the first answer and none at the second; had a signal gone
        // out before its hand-over was answered, both entries would read false.
        EXPECT_EQ(idleAtAnswer, (QList<bool>{false, true}));

        // Without a hand-over nothing is answered, so the next hand-over
        // still waits for its own answer.
        (data.*j.job)();
        EXPECT_TRUE(handoff.idle());
        handoff.handOver({});
        EXPECT_FALSE(handoff.idle());
        (data.*j.job)();
        EXPECT_TRUE(handoff.idle());
    }
}

TEST_F(CorridorLoadTest, LoadWithoutRawFilesStillAnswers)
{
    // One sounding is put in by hand, so the last check can show that a load without raw files
    // leaves region data as it was.
    CrossLineDataInspector::regionSoundings(data)["/kept.nexra"] << SoundingData{};
    QSignalSpy ready(&data, &CrossLineData::regionDataReady);
    LogCapture cap("CrossLineData");
    data.generateRegionData();
    EXPECT_EQ(ready.count(), 1);
    // The second message ends in a space with nothing after it, as the file list is empty; it is
    // logged at INFO, unlike the DEBUG records of a real load.
    EXPECT_EQ(cap.messages(), (QStringList{"Start loadRegionData", "getRawFiles: files "}));
    EXPECT_EQ(cap.records().at(1).level, log4cplus::INFO_LOG_LEVEL);
    EXPECT_EQ(CrossLineDataInspector::regionSoundings(data).value("/kept.nexra").size(), 1);
}

// The fixture here has no corridor, so the named file is never opened: no "cannot open" record
// appears, only the start and timing messages.
TEST_F(CrossLineDataTest, LoadWithoutCorridorReadsNoFile)
{
    data.addRawFile(path("missing.nexra"));
    QSignalSpy ready(&data, &CrossLineData::regionDataReady);
    LogCapture cap("CrossLineData");
    data.generateRegionData();
    EXPECT_EQ(ready.count(), 1);
    const QStringList messages = cap.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(0), "Start loadRegionData");
    // The timing value changes from run to run, so only its prefix is compared.
    EXPECT_TRUE(messages.at(1).startsWith("TIMING : CrossLineData::loadRegionData() = "));
    EXPECT_FALSE(data.isNexra());
}

TEST_F(CorridorLoadTest, LogRecordsOfALoad)
{
    const QString file = write("a.nexra", {iip(), mrz(1)});
    data.addRawFile(file);
    LogCapture cap("CrossLineData");
    data.generateRegionData();
    QStringList messages = cap.messages();
    // Seven records: the start and end messages nested around one file's read, plus the timing one
    // last, which takeLast removes so the six others compare exactly.
    ASSERT_EQ(messages.size(), 7);
    // The regular expression accepts only a whole number after the equals sign.
    EXPECT_TRUE(messages.takeLast().contains(QRegularExpression("^TIMING : CrossLineData::loadRegionData\\(\\) = \\d+$")));
    EXPECT_EQ(messages, (QStringList{"Start loadRegionData", "Start getSurveyLineRegionData", "Start getRegionVLData",
                                     "Not using projections", "End getRegionVLData", "End getSurveyLineRegionData"}));
    // Every record of a load, the timing one too, is at DEBUG and carries a source file and a
    // positive line.
    for (const LogRecord &r : cap.records()) {
        EXPECT_EQ(r.level, log4cplus::DEBUG_LOG_LEVEL);
        EXPECT_FALSE(r.file.isEmpty());
        EXPECT_GT(r.line, 0);
    }
    EXPECT_TRUE(data.isNexra());
    EXPECT_EQ(data.loadedRawFiles(), QStringList{file});
}

TEST_F(CorridorLoadTest, OtherExtensionIsOpenedButNotRead)
{
    const QString nexra = write("a.nexra", {iip(1), mrz(1)});
    const QString capital = write("b.NEXRA", {iip(2), mrz(1)});
    data.addRawFile(nexra);
    data.addRawFile(capital);
    LogCapture cap("CrossLineData");
    data.generateRegionData();
    EXPECT_FALSE(data.isNexra());
    // getRegionVLData starts only for a.nexra while getSurveyLineRegionData ends for both files:
    // b.NEXRA is visited but its capital extension does not match, so it is not read.
    EXPECT_EQ(cap.count(log4cplus::DEBUG_LOG_LEVEL, "Start getRegionVLData"), 1);
    EXPECT_EQ(cap.count(log4cplus::DEBUG_LOG_LEVEL, "End getSurveyLineRegionData"), 2);
    EXPECT_FALSE(CrossLineDataInspector::regionSoundings(data).contains(capital));
    // The installation comes from a.nexra: roll 1, not the 2 passed for b.NEXRA.
    EXPECT_EQ(data.installationLists()->transducers.first().roll, 1.0f);
}

// Whether a load keeps soundings follows the raw file handled last: named
// after a NEXRA one, a raw file of another format leaves every chart line
// empty; named before it, only its own line.
TEST_F(CorridorLoadTest, RawFileHandledLastDecidesWhetherLinesHaveSoundings)
{
    const QString nexra = write("a.nexra", {iip(1), mrz(3)});
    const QString other = write("b.raw", {iip(1), mrz(3)}); // NEXRA bytes, another name
    const struct {
        const char *order;
        QStringList named;
        int nexraPoints;
    } cases[] = {
        {"other format last", {nexra, other}, 0},
        {"other format first", {other, nexra}, 3},
    };
    const QString orig = QStringLiteral(" - orig");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.order);
        // Cleared for each case, so the second order starts from an empty file list.
        data.clearData();
        for (const QString &p : c.named)
            data.addRawFile(p);
        data.generateRegionData();
        data.loadCorridorData();
        DisplayData display;
        display.setOriginalData(&data);
        EXPECT_EQ(display.seriesPoints(nexra + orig, 19, 5).size(), c.nexraPoints);
        // The other file's line stays empty in both orders, as its extension is never read.
        EXPECT_TRUE(display.seriesPoints(other + orig, 19, 5).isEmpty());
    }
}

TEST_F(CorridorLoadTest, ClearDataKeepsInstallationAndCorridor)
{
    const QString file = write("a.nexra", {iip(1), mrz(2)});
    load(file);
    data.loadCorridorData();
    // Two soundings written give two corridor depths before the clear.
    ASSERT_EQ(data.corridorDepths(file).size(), 2);
    data.clearData();
    EXPECT_TRUE(data.rawFiles().isEmpty());
    EXPECT_TRUE(data.loadedRawFiles().isEmpty());
    EXPECT_TRUE(data.corridorDepths(file).isEmpty());
    // A path never loaded is empty too, so an empty result says nothing about whether a file was
    // known.
    EXPECT_TRUE(data.corridorDepths("/other").isEmpty());
    EXPECT_TRUE(CrossLineDataInspector::regionSoundings(data).value(file).isEmpty());
    // The clear keeps the two transducers, the NEXRA flag and the region corners from the load.
    EXPECT_EQ(data.installationLists()->transducers.size(), 2);
    EXPECT_TRUE(data.isNexra());
    EXPECT_NE(CrossLineDataInspector::regionCorners(data)[0], 0);
}

TEST_F(CrossLineDataTest, LaterProjectionFileIsOnlyStored)
{
    const QString twoLines = path("broken.txt");
    QFile f(twoLines);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<tag>\nEPSG:4326\n");
    f.close();
    data.setProjectionFile(twoLines);
    // The path is stored as given, although its content is no usable definition.
    EXPECT_EQ(CrossLineDataInspector::projectionFile(data), twoLines);
    // Still Mercator: a broken definition would pass the point through.
    double northing = 0, easting = 0;
    CProjection::instance()->geographicToProjected(10.0, 20.0, &northing, &easting);
    EXPECT_NEAR(easting, 222638981.586547, 1e-3);
}

TEST_F(CorridorLoadTest, ResetRereadsInstallationUntilAFileFails)
{
    const QString a = write("a.nexra", {iip(1), mrz(1)});
    const QString b = write("b.nexra", {iip(1), mrz(1)});
    const QString c = write("c.nexra", {iip(1), mrz(1)});
    // Called before any load there is no file to read, so the installation stays empty.
    data.resetNexraInst(); // before any load: nothing
    EXPECT_TRUE(data.installationLists()->transducers.isEmpty());

    data.addRawFile(a);
    data.addRawFile(b);
    data.addRawFile(c);
    data.generateRegionData();
    // After the load, a and c get new installations and b is removed, so the reset's result shows
    // how far it read.
    ASSERT_TRUE(nexra::writeFile(a, {iip(3)}));
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(nexra::writeFile(c, {iip(5)}));
    LogCapture cap("CrossLineData");
    data.resetNexraInst();
    // The reset reads the files in naming order and stops at b: the roll is 3 from a, not 5 from
    // c.
    EXPECT_TRUE(cap.contains(log4cplus::INFO_LOG_LEVEL, "cannot open file " + b + " for reading"));
    EXPECT_EQ(data.installationLists()->transducers.first().roll, 3.0f); // c was not read

    cap.clear();
    data.resetPUData();
    // resetPUData opens only the first file, so it logs nothing while a exists and one INFO record
    // once a is gone.
    EXPECT_TRUE(cap.records().isEmpty());
    ASSERT_TRUE(QFile::remove(a));
    data.resetPUData();
    EXPECT_TRUE(cap.contains(log4cplus::INFO_LOG_LEVEL, "cannot open file " + a + " for reading"));
}

TEST_F(CorridorLoadTest, ResetDoesNothingAfterOtherExtension)
{
    const QString other = write("a.raw", {iip(1)});
    data.addRawFile(other);
    data.generateRegionData();
    data.resetNexraInst();
    // The only file has a non-NEXRA extension, so the reset reads no installation although the
    // file holds one.
    EXPECT_TRUE(data.installationLists()->transducers.isEmpty());
}

// A name with a NUL is kept as named; cut at the NUL it would lead to a real
// raw file, which no call opens. The log shows the NUL as an escape.
TEST_F(CorridorLoadTest, PathWithANulIsNamedButNeverOpened)
{
    const QString good = write("good.nexra", {iip(1), mrz(2)});
    const QString named = good + QChar(0) + QStringLiteral(".nexra");
    // The log writes the NUL as the escape \x00, so a reader can see why the open failed.
    const QString logged = good + QStringLiteral("\\x00.nexra");
    data.addRawFile(named);
    ASSERT_EQ(data.rawFiles(), QStringList{named});

    LogCapture cap("CrossLineData");
    for (const auto &call : {std::function<void()>([this] { data.generateRegionData(); }),
                             std::function<void()>([this] { data.resetNexraInst(); }),
                             std::function<void()>([this] { data.resetPUData(); })}) {
        // Cleared before each call, so each must leave exactly one INFO record of its own.
        cap.clear();
        call();
        EXPECT_EQ(cap.messages(log4cplus::INFO_LOG_LEVEL),
                  QStringList{"cannot open file " + logged + " for reading"});
        EXPECT_TRUE(CrossLineDataInspector::regionSoundings(data).isEmpty());
        EXPECT_TRUE(data.installationLists()->transducers.isEmpty());
    }
    // The load still lists the name as loaded, even though it was never opened.
    EXPECT_EQ(data.loadedRawFiles(), QStringList{named});
}

#ifdef Q_OS_UNIX
TEST_F(CorridorLoadTest, OnlyRegularFilesAreOpened)
{
    // A FIFO without a writer blocks a plain open for good; a device never
    // ends; a folder has no bytes. Each takes the road of a missing file.
    const QString fifo = path("x.nexra");
    // The FIFO is made with mode 0600; mkfifo returns 0 when it succeeds.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = path("zero.nexra");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    const QString folder = path("folder.nexra");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString good = write("good.nexra", {iip(1), mrz(2)});
    const QString linked = path("linked.nexra");
    ASSERT_TRUE(QFile::link(good, linked));
    const QStringList unreadable{fifo, device, folder};
    // The three non-regular entries are named first, so every call meets them before the readable
    // file and the link to it.
    for (const QString &p : unreadable + QStringList{good, linked})
        data.addRawFile(p);

    // Runs the call in a thread of its own. When it has not returned in
    // time, the FIFO's other end is opened and closed so that a blocked
    // open returns, and the result is false.
    auto returnsInTime = [&](const std::function<void()> &call) {
        // std::launch::async forces a thread of its own, so a blocked open cannot stall the test
        // thread beyond the ten-second wait.
        std::future<void> done = std::async(std::launch::async, call);
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return true;
        // With O_NONBLOCK, opening a FIFO for writing succeeds only while a reader waits, that is,
        // only when the call under test is blocked in its open; closing it lets that open return.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // Waiting here keeps the call's captured objects alive until it ends, before the test goes
        // on to its checks.
        done.wait();
        return false;
    };

    LogCapture cap("CrossLineData");
    ASSERT_TRUE(returnsInTime([this] { data.generateRegionData(); }));
    for (const QString &p : unreadable) {
        EXPECT_TRUE(cap.contains(log4cplus::INFO_LOG_LEVEL, "cannot open file " + p + " for reading"))
            << p.toStdString();
        EXPECT_FALSE(CrossLineDataInspector::regionSoundings(data).contains(p)) << p.toStdString();
    }
    // The regular file and the link to it are read alike, each giving its two soundings.
    EXPECT_EQ(CrossLineDataInspector::regionSoundings(data).value(good).size(), 2);
    EXPECT_EQ(CrossLineDataInspector::regionSoundings(data).value(linked).size(), 2);

    // The reset and the first-file check meet the FIFO first.
    for (const auto &call : {std::function<void()>([this] { data.resetNexraInst(); }),
                             std::function<void()>([this] { data.resetPUData(); })}) {
        cap.clear();
        // Each call logs only the FIFO, the first named file, so neither reads further once that
        // open fails.
        ASSERT_TRUE(returnsInTime(call));
        EXPECT_EQ(cap.messages(log4cplus::INFO_LOG_LEVEL),
                  QStringList{"cannot open file " + fifo + " for reading"});
    }
}
#endif
