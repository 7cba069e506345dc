// Load and recalculation control of the window: requests, answers, the
// offset boxes, the legend after a recalculation, reset and corridor width.
#include "loadcontrol_test_support.h"

#include "debug_capture.h"
#include "log_capture.h"
#ifdef Q_OS_UNIX
#include "non_regular_files.h"
#endif

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QListWidget>
#include <QValueAxis>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>

using Inspector = CrossLineWidgetInspector;

namespace {

TEST_F(LoadControlTest, RecalculateBeforeAnyLoadDoesNothing)
{
    // Both request signals are spied, so a request of either kind, full or preview, makes the sum
    // at the end non-zero.
    QSignalSpy requests(w.get(), &CrossLineWidget::reqRecalculatedDepths);
    QSignalSpy previews(w.get(), &CrossLineWidget::reqRecalculatedPreviewDepths);
    ui->recalculateButton->click();
    w->recalculatePreviewArea();
    // No override cursor may remain afterwards, so any cursor pushed on the way must also have
    // been popped.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w->dataThreadBusy());
    EXPECT_FALSE(Inspector::recalculationRequested(*w));
    EXPECT_EQ(requests.count() + previews.count(), 0);
}

// The window sends each corridor width to the listener as a datagram and stores it under
// RUNTIME/CORR_WIDTH in the gui.ini file. With no raw files loaded, it must not ask for region
// data.
TEST_F(LoadControlTest, WidthChangeSendsTheSentenceAndStoresTheWidthWithoutRawFiles)
{
    QSignalSpy loads(w.get(), &CrossLineWidget::requestRegionData);
    // Each case pairs a width with the exact datagram expected: 12.5 is written as "12.5", 2 as
    // "2" and 1000 as "1000", with no trailing zeros.
    const struct {
        double width;
        const char *sentence;
    } cases[] = {{12.5, "$DOVED,CORR_WIDTH,12.5,"}, {2, "$DOVED,CORR_WIDTH,2,"},
                 {1000, "$DOVED,CORR_WIDTH,1000,"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sentence);
        ui->corridorWidth->setValue(c.width);
        // ASSERT rather than EXPECT: with no datagram pending, pendingDatagramSize gives -1, which
        // is not a datagram's size.
        ASSERT_TRUE(listener.waitForReadyRead(5000));
        QByteArray datagram(int(listener.pendingDatagramSize()), '\0');
        listener.readDatagram(datagram.data(), datagram.size());
        EXPECT_EQ(datagram, QByteArray(c.sentence));

        // The width is read back from the file at the window's gui.ini path, in the group and key
        // the window writes.
        QSettings guiIni(CrossLineWidget::guiIniPath(), QSettings::IniFormat);
        EXPECT_DOUBLE_EQ(guiIni.value(QStringLiteral("RUNTIME/CORR_WIDTH")).toDouble(), c.width);
    }
    // No load runs, so the width box stays enabled and no busy cursor remains.
    EXPECT_EQ(loads.count(), 0);
    EXPECT_TRUE(ui->corridorWidth->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

#ifdef Q_OS_UNIX
// The sentence of a width change, read from the test's listener.
QByteArray nextSentence(QUdpSocket &listener)
{
    // A datagram already queued is read at once. Otherwise the function waits up to five seconds
    // and returns an empty array if none arrives, so the comparison fails instead of blocking.
    if (!listener.hasPendingDatagrams() && !listener.waitForReadyRead(5000))
        return QByteArray();
    QByteArray datagram(int(listener.pendingDatagramSize()), '\0');
    listener.readDatagram(datagram.data(), datagram.size());
    return datagram;
}

class LoadControlGuiIniNotAFileTest : public LoadControlTest,
                                      public ::testing::WithParamInterface<specialfiles::Kind>
{
protected:
    // The entry at the gui.ini path is removed before the base teardown, so the non-regular entry
    // does not stay at that path for later tests.
    void TearDown() override
    {
        specialfiles::removeEntry(CrossLineWidget::guiIniPath());
        LoadControlTest::TearDown();
    }
    // The scratch directory lives as long as the fixture and goes away with it.
    QTemporaryDir scratch;
};

// A width change leaves what is at the place of "gui.ini" as it is, says so,
// and otherwise goes on: the sentence, the reload, the width in the box.
TEST_P(LoadControlGuiIniNotAFileTest, WidthChangeLeavesItAlone)
{
    const QString path = CrossLineWidget::guiIniPath();
    // A kind that cannot be made on this system or filesystem skips the test rather than failing
    // it.
    if (!GetParam().make(path, scratch.path()))
        GTEST_SKIP() << "cannot make it here";
    // The entry's description before the change; an equal description at the end shows the window
    // neither replaced nor altered it.
    const QString before = specialfiles::describe(path);

    LogCapture windowLog(QStringLiteral("Rerozadoz"));
    LogCapture dataLog(QStringLiteral("CrossLineData"));
    // The unblocker is armed around the width change and dismissed right after it. A true fired()
    // afterwards is taken by the check below as the window having waited on the FIFO.
    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    ui->corridorWidth->setValue(3.5);
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the window waited on the FIFO";

    EXPECT_EQ(nextSentence(listener), QByteArray("$DOVED,CORR_WIDTH,3.5,"));
    // The reload still runs: the data object logs the raw files it gathers at INFO level.
    EXPECT_TRUE(dataLog.contains(log4cplus::INFO_LOG_LEVEL, QStringLiteral("getRawFiles: files ")));
    // The comparison is with a one-element list, so it requires exactly this warning, naming the
    // path and the width, and rules out any other warning.
    EXPECT_EQ(windowLog.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 is not a regular file; the corridor "
                                         "width 3.5 is not stored").arg(path)});
    EXPECT_EQ(specialfiles::describe(path), before);
    EXPECT_DOUBLE_EQ(ui->corridorWidth->value(), 3.5);
}

// Each kind's name becomes the parameter suffix, so a failing kind is named in the output.
INSTANTIATE_TEST_SUITE_P(Kinds, LoadControlGuiIniNotAFileTest,
                         ::testing::ValuesIn(specialfiles::notAFile),
                         [](const auto &info) { return std::string(info.param.name); });

// Through a link to a regular file the width reaches that file, and the link
// stays a link.
TEST_F(LoadControlTest, WidthIsStoredThroughALinkToAFile)
{
    const QString path = CrossLineWidget::guiIniPath();
    const QString target = dir.filePath(QStringLiteral("kept.ini"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The extra OTHER group shows that storing the width keeps what the target already held.
        file.write("[OTHER]\nKEPT=1\n");
    }
    // gui.ini becomes a symbolic link to the target. This is an ASSERT because without the link
    // the test would only check a plain file.
    ASSERT_TRUE(QFile::link(target, path));

    ui->corridorWidth->setValue(3.5);
    EXPECT_EQ(nextSentence(listener), QByteArray("$DOVED,CORR_WIDTH,3.5,"));
    // The link still resolves to the target, so the write went through the link rather than
    // replacing it with a regular file.
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    QSettings stored(target, QSettings::IniFormat);
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("RUNTIME/CORR_WIDTH")).toDouble(), 3.5);
    EXPECT_EQ(stored.value(QStringLiteral("OTHER/KEPT")).toInt(), 1);
}
#endif

// A zero preview rectangle is derived from the cross line: start X and Y minus 5000, end X and Y
// plus 5000, with no sorting. For the first case that gives 100−5000 = −4900 and 700+5000 = 5700.
TEST_F(LoadControlTest, PreviewRectangleRules)
{
    LogCapture cap("Rerozadoz");
    const struct {
        const char *what;
        bool zeroFirst;
        qint32 line[4];
        qint32 expected[4];
    } cases[] = {
        {"default from the line", true, {100, 200, 400, 700}, {-4900, -4800, 5400, 5700}},
        {"kept when set", false, {1, 2, 3, 4}, {-4900, -4800, 5400, 5700}},
        {"not normalised", true, {30000, 0, 10000, 100}, {25000, -5000, 15000, 5100}},
    };
    Inspector::setPreviewRectZero(*w);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The default is derived only while the rectangle is zero. The "kept when set" case skips
        // the zeroing, so it keeps the first case's rectangle despite its new line.
        if (c.zeroFirst)
            Inspector::setPreviewRectZero(*w);
        w->setCrossLineCoordinates(c.line[0], c.line[1], c.line[2], c.line[3]);
        qint32 rect[4];
        Inspector::previewRect(*w, rect);
        EXPECT_EQ(QList<qint32>(rect, rect + 4), QList<qint32>(c.expected, c.expected + 4));
    }
    // dx and dy are end minus start of the first case's line: 400−100 = 300 and 700−200 = 500.
    EXPECT_TRUE(cap.contains(log4cplus::DEBUG_LOG_LEVEL,
                             "CrossLineWidget::setCrossLineCoordinates dx= 300, dy= 500"));

    qint32 rect[4];
    // A preview whose X start and end are equal leaves the rectangle as it was: the first
    // coordinate is still 25000 from the last case. With distinct X values the rectangle is taken
    // exactly as given.
    w->setPreviewCoodinates(0, 5, 0, 9);
    Inspector::previewRect(*w, rect);
    EXPECT_EQ(rect[0], 25000);
    w->setPreviewCoodinates(0, 5, 1, 9);
    Inspector::previewRect(*w, rect);
    EXPECT_EQ(QList<qint32>(rect, rect + 4), (QList<qint32>{0, 5, 1, 9}));
}

TEST_F(LoadControlTest, CoordinatesAtTheInt32Limits)
{
    // Differences in 64 bits; the preview margins of 5000 end at the int32 range.
    const qint32 lo = std::numeric_limits<qint32>::min();
    const qint32 hi = std::numeric_limits<qint32>::max();
    const struct {
        const char *message; // a "SETCORRIDOR", or empty: setCrossLineCoordinates
        qint32 line[4];
        qint32 expected[4];
        // This is the dx/dy tail of the debug line expected from setCrossLineCoordinates.
        const char *log;
    } cases[] = {
        {"$DAVARIV,CALIBRATION,SETCORRIDOR,STARTX=2147483647,STARTY=100,ENDX=-2147483648,ENDY=200",
         {hi, 100, lo, 200}, {2147478647, -4900, -2147478648, 5200}, "dx= -4294967295, dy= 100"},
        {"", {lo, -2147483000, hi, 2147480000}, {lo, lo, hi, hi}, "dx= 4294967295, dy= 4294963000"},
        {"", {2147483000, hi, -2147483000, lo}, {2147478000, 2147478647, -2147478000, -2147478648},
         "dx= -4294966000, dy= -4294967295"},
        {"", {-2147480000, 10, 2147480000, 2147479999}, {lo, -4990, hi, hi},
         "dx= 4294960000, dy= 2147479989"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log);
        LogCapture cap("Rerozadoz");
        // The rectangle is zeroed each time, so every case derives its rectangle from its own
        // line.
        Inspector::setPreviewRectZero(*w);
        // The first case goes through a SETCORRIDOR message. Its STARTX, STARTY, ENDX and ENDY
        // must reach setCrossLineCoordinates unchanged, since the same log line and rectangle are
        // expected.
        if (c.message[0])
            w->processWebSocketMessage(QString::fromLatin1(c.message));
        else
            w->setCrossLineCoordinates(c.line[0], c.line[1], c.line[2], c.line[3]);
        qint32 rect[4];
        Inspector::previewRect(*w, rect);
        EXPECT_EQ(QList<qint32>(rect, rect + 4), QList<qint32>(c.expected, c.expected + 4));
        EXPECT_TRUE(cap.contains(log4cplus::DEBUG_LOG_LEVEL,
                                 QStringLiteral("CrossLineWidget::setCrossLineCoordinates ")
                                     + QLatin1String(c.log)));
        // The data object keeps the line exactly as given; only the preview rectangle saturates at
        // the int32 limits.
        EXPECT_EQ(QList<qint32>(CrossLineDataInspector::crossLine(*data),
                                CrossLineDataInspector::crossLine(*data) + 4),
                  QList<qint32>(c.line, c.line + 4));
    }

    LogCapture cap("Rerozadoz");
    // The differences here also span the full 64-bit range. This log line has no space after
    // "dx=", and the expected strings follow each function's format exactly.
    w->setPreviewCoodinates(lo, lo, hi, hi);
    EXPECT_TRUE(cap.contains(log4cplus::DEBUG_LOG_LEVEL,
                             "CrossLineWidget::setPreviewCoodinates dx=4294967295, dy= 4294967295"));
    w->setPreviewCoodinates(hi, hi, lo, lo);
    EXPECT_TRUE(cap.contains(log4cplus::DEBUG_LOG_LEVEL,
                             "CrossLineWidget::setPreviewCoodinates dx=-4294967295, dy= -4294967295"));
}

TEST_F(LoadControlTest, SecondHeadRowsShownForTwoHeadsAndKept)
{
    const QList<QWidget *> rows{ui->label_23, ui->label_25, ui->tx2R, ui->tx2P,
                                ui->tx2H,     ui->rx2R,     ui->rx2P, ui->rx2H};
    // The rows are hidden first, so the first check does not depend on how the form starts.
    for (QWidget *widget : rows)
        widget->hide();
    ASSERT_TRUE(load({rawFile("one.nexra", 1)}));
    for (QWidget *widget : rows)
        EXPECT_TRUE(widget->isHidden()) << widget->objectName().toStdString();

    // The file made with 2 shows all eight rows of the second head.
    ASSERT_TRUE(load({rawFile("two.nexra", 2)}));
    for (QWidget *widget : rows)
        EXPECT_FALSE(widget->isHidden()) << widget->objectName().toStdString();

    // Once shown, the rows are not hidden again by a later load of the file made with 1.
    ASSERT_TRUE(load({rawFile("one.nexra", 1)}));
    for (QWidget *widget : rows)
        EXPECT_FALSE(widget->isHidden()) << widget->objectName().toStdString();
}

TEST_F(LoadControlTest, LoadAnswerEndsTheLoadAndPopsItsCursor)
{
    QSignalSpy loads(w.get(), &CrossLineWidget::requestRegionData);
    // load() must succeed before the state after the answer is checked; a single load sends one
    // region data request.
    ASSERT_TRUE(load({rawFile()}));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_FALSE(Inspector::loading(*w));
    EXPECT_TRUE(Inspector::chartReady(*w));
    EXPECT_TRUE(ui->corridorWidth->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(data->corridorDepths(data->loadedRawFiles().value(0)).isEmpty());
}

// A load and a change of the display controls draw on new axes: over an
// empty chart they show what a new axis shows, not the range of the lines
// drawn before, under the title of the display type chosen. The steps: a
// load, the second head (the file has soundings of the first only), a width
// change (a load with that head), the X type "Across", and back.
TEST_F(LoadControlTest, EmptyChartShowsNewAxesNotTheLastRange)
{
    // In the X display type combo, row 3 is "Across" and row 11 is "Beam No", as the titles
    // checked below show.
    constexpr int rowAcross = 3, rowBeamNo = 11;
    {
        // Signals are blocked, so choosing Beam No before the load triggers nothing on its own;
        // the load then draws with it.
        const QSignalBlocker quiet(ui->displayTypeXSelect);
        ui->displayTypeXSelect->setCurrentIndex(rowBeamNo);
    }
    ASSERT_TRUE(load({rawFile()}));
    // A default axis after applyNiceNumbers gives the range any new empty axis shows; the empty
    // steps compare against it.
    QtCharts::QValueAxis fresh;
    fresh.applyNiceNumbers();
    // Beams 0 to 2, widened by 2 %.
    const double beamsMin = -0.04, beamsMax = 2.0408;

    struct Step {
        const char *name;
        std::function<void()> act;
        const char *xTitle;
        bool empty;
    };
    // The steps run in order, each on the state the previous one left. The file has no soundings
    // for the second head, so every step from "second head" to "Beam No" expects an empty chart,
    // and only "both heads" brings the lines back.
    const Step steps[] = {
        {"load", [] {}, "Beam No", false},
        {"second head", [&] { ui->headBox->setCurrentIndex(2); }, "Beam No", true},
        {"width", [&] { ui->corridorWidth->setValue(ui->corridorWidth->value() + 1); }, "Beam No", true},
        {"Across", [&] { ui->displayTypeXSelect->setCurrentIndex(rowAcross); }, "Across", true},
        {"Beam No", [&] { ui->displayTypeXSelect->setCurrentIndex(rowBeamNo); }, "Beam No", true},
        {"both heads", [&] { ui->headBox->setCurrentIndex(0); }, "Beam No", false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // Each step's redraw or load must finish before the axes are read.
        ASSERT_TRUE(waitIdle());
        QtCharts::QChart *chart = Inspector::chart(*w);
        QtCharts::QValueAxis *x = Inspector::axisX(*w);
        QtCharts::QValueAxis *y = Inspector::axisY(*w);
        ASSERT_TRUE(chart && x && y);
        EXPECT_EQ(chart->series().isEmpty(), step.empty);
        // axes() equal to exactly {x, y} means the earlier axes were removed from the chart, not
        // left alongside the new ones.
        EXPECT_EQ(chart->axes(), (QList<QtCharts::QAbstractAxis *>{x, y}));
        EXPECT_EQ(x->titleText(), step.xTitle);
        if (step.empty) {
            // Exact equality is required: an empty chart must show the untouched default range,
            // not the beams range drawn in the "load" step.
            EXPECT_EQ(x->min(), fresh.min());
            EXPECT_EQ(x->max(), fresh.max());
            EXPECT_EQ(y->min(), fresh.min());
            EXPECT_EQ(y->max(), fresh.max());
        } else {
            EXPECT_NEAR(x->min(), beamsMin, 1e-9);
            EXPECT_NEAR(x->max(), beamsMax, 1e-9);
        }
        // In the chart's look.
        QFont bold = Inspector::chartView(*w)->font();
        bold.setBold(true);
        EXPECT_EQ(x->labelsFont(), Inspector::chartView(*w)->font());
        EXPECT_EQ(x->titleFont(), bold);
        EXPECT_EQ(y->titleFont(), bold);
        EXPECT_EQ(x->tickCount(), 10);
        EXPECT_TRUE(y->isReverse());
    }
}

TEST_F(LoadControlTest, EveryOffsetBoxRecalculatesAfterTheFirstRecalculation)
{
    ASSERT_TRUE(load({rawFile()}));
    QSignalSpy requests(w.get(), &CrossLineWidget::reqRecalculatedDepths);
    ui->att1R->setValue(0.5); // not connected yet
    EXPECT_EQ(requests.count(), 0);
    // The first recalculation connects the boxes; from then on, each change in any of them sends
    // exactly one request.
    ASSERT_TRUE(recalculate());
    ASSERT_EQ(requests.count(), 1);

    for (QDoubleSpinBox *box : Inspector::offsetSpinBoxes(*w)) {
        SCOPED_TRACE(box->objectName().toStdString());
        const int before = requests.count();
        // Each box is raised by 0.25, and the test waits for idle before the next box. A change
        // made while a job runs is handled differently, as
        // EditDuringARecalculationIsRecalculatedAfterIt checks.
        box->setValue(box->value() + 0.25);
        EXPECT_EQ(requests.count(), before + 1);
        ASSERT_TRUE(waitIdle());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadControlTest, TransducerTwoBoxRecalculatesOnEveryKeystroke)
{
    ASSERT_TRUE(load({rawFile("two.nexra", 2)}));
    ASSERT_TRUE(recalculate());
    QSignalSpy requests(w.get(), &CrossLineWidget::reqRecalculatedDepths);
    ui->tx2R->setFocus();
    // With the text selected, the first key replaces it: "1" then "2" gives 12. Each keystroke
    // changes the value, so each one sends a request.
    ui->tx2R->selectAll();
    for (const char *key : {"1", "2"}) {
        const int before = requests.count();
        QTest::keyClicks(ui->tx2R, QLatin1String(key));
        EXPECT_EQ(requests.count(), before + 1) << key;
        ASSERT_TRUE(waitIdle());
    }
    EXPECT_FLOAT_EQ(float(ui->tx2R->value()), 12.0f);
}

// The legend restore alone: a preview recalculation redraws nothing.
TEST_F(LoadControlTest, LegendAfterRecalculationHidesLoadedLinesAndKeepsUserUnchecks)
{
    ASSERT_TRUE(load({rawFile()}));
    ui->listWidget->clear();
    const struct {
        const char *text;
        Qt::CheckState before;
        Qt::CheckState after;
    } items[] = {
        {"line1.nexra:1 - orig", Qt::Checked, Qt::Unchecked},
        {"line1.nexra:1", Qt::Checked, Qt::Checked},
        {"line2.nexra:1", Qt::Unchecked, Qt::Unchecked},
    };
    for (const auto &item : items) {
        // The rows are added by hand, with " - orig" marking the loaded lines, and form the legend
        // that the restore works on.
        auto *row = new QListWidgetItem(QLatin1String(item.text), ui->listWidget);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(item.before);
    }
    w->recalculatePreviewArea();
    // The user unchecks a line while the recalculation runs; the saved state
    // is the one before, so the restore leaves it as it is now.
    ui->listWidget->item(1)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(waitIdle());
    // The restore unchecks the " - orig" line, while the user's uncheck made during the job
    // survives.
    EXPECT_EQ(ui->listWidget->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(ui->listWidget->item(1)->checkState(), Qt::Unchecked);
    // In the second round no edit happens during the job, so the final states are those in the
    // table's after column.
    ui->listWidget->item(1)->setCheckState(Qt::Checked);
    w->recalculatePreviewArea();
    ASSERT_TRUE(waitIdle());
    for (int row = 0; row < ui->listWidget->count(); ++row)
        EXPECT_EQ(ui->listWidget->item(row)->checkState(), items[row].after) << items[row].text;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadControlTest, LegendAfterFullRecalculation)
{
    ASSERT_TRUE(load({rawFile("a.nexra"), rawFile("b.nexra")}));
    ASSERT_TRUE(recalculate());
    ASSERT_GT(ui->listWidget->count(), 0) << "the chart fills the legend";
    // The user unchecks a recalculated line; it stays unchecked.
    QString userUnchecked;
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        QListWidgetItem *item = ui->listWidget->item(row);
        // Only the first row that is not an " - orig" line is unchecked by hand.
        if (!item->text().contains(" - orig") && userUnchecked.isEmpty()) {
            userUnchecked = item->text();
            item->setCheckState(Qt::Unchecked);
        }
    }
    ASSERT_FALSE(userUnchecked.isEmpty());
    ASSERT_TRUE(recalculate());
    for (int row = 0; row < ui->listWidget->count(); ++row) {
        const QListWidgetItem *item = ui->listWidget->item(row);
        // After the second recalculation, every " - orig" row is unchecked and every other row is
        // checked, except the one the user unchecked.
        const bool expectChecked = !item->text().contains(" - orig") && item->text() != userUnchecked;
        EXPECT_EQ(item->checkState() == Qt::Checked, expectChecked) << item->text().toStdString();
    }
}

// With the boxes connected, the refill asks for nothing: the one
// recalculation after the reset is the reload's, from the raw file's values
// in every box, so it corrects nothing. The chart never holds an axis that
// is not in it, and ends with both axes attached to every line.
TEST_F(LoadControlTest, ResetRefillsReloadsAndRecalculatesOnceRequested)
{
    // Roll 1.5 on transducer 0 and pitch 0.75 on attitude sensor 0 are the raw file's values,
    // which the reset must bring back.
    nexra::InstallationDescription inst = nexra::defaultInstallation(1);
    inst.transducers[0].roll = 1.5f;
    inst.attitudeSensors[0].pitch = 0.75f;
    const QString file = rawFile("line1.nexra", inst);
    ASSERT_TRUE(load({file}));
    ASSERT_TRUE(recalculate());

    ui->tx1R->setValue(3.0);  // connected: recalculates
    ASSERT_TRUE(waitIdle());
    ui->att1P->setValue(-2.0);
    ASSERT_TRUE(waitIdle());

    // The spies and listeners are set up only after the edits, so they count only what the reset
    // causes.
    QSignalSpy loads(w.get(), &CrossLineWidget::requestRegionData);
    // What each recalculation request is sent, read as it goes out.
    struct Sent {
        QList<double> corrections;
        float txRoll;
        float attitudePitch;
    };
    QList<Sent> recalcs;
    // The lambda reads the data object's state as the request signal is emitted, which is what
    // that recalculation is sent.
    QObject::connect(w.get(), &CrossLineWidget::reqRecalculatedDepths, [&] {
        const InstallationLists &lists = *data->installationLists();
        recalcs << Sent{CrossLineDataInspector::attitudeCorrections(*data),
                        lists.transducers.value(0).roll, lists.attitudeSensors.value(0).pitch};
    });
    // At each request, strayAxes counts each of the window's axes that exists but is not in the
    // chart, or exists with no chart at all; each bool adds 0 or 1.
    int strayAxes = 0;
    const auto countStrayAxes = [&] {
        QtCharts::QChart *chart = Inspector::chart(*w);
        for (QtCharts::QValueAxis *axis : {Inspector::axisX(*w), Inspector::axisY(*w)})
            strayAxes += axis && !(chart && chart->axes().contains(axis));
    };
    QObject::connect(w.get(), &CrossLineWidget::requestRegionData, countStrayAxes);
    QObject::connect(w.get(), &CrossLineWidget::reqRecalculatedDepths, countStrayAxes);
    // Qt messages are captured to check that no warning about a missing axis appears.
    DebugCapture qtMessages;

    // The motion delay is set so the reset visibly clears it; its text must be empty afterwards.
    ui->motionDelayMS->setValue(12);
    ui->resetButton->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_DOUBLE_EQ(ui->tx1R->value(), 1.5);
    EXPECT_DOUBLE_EQ(ui->att1P->value(), 0.75);
    EXPECT_TRUE(ui->motionDelayMS->text().isEmpty());
    // There is one reload and one recalculation: the refill of the connected boxes sends no
    // request of its own.
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(recalcs.size(), 1);
    ASSERT_FALSE(recalcs.isEmpty());
    EXPECT_EQ(recalcs[0].corrections, (QList<double>{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(recalcs[0].txRoll, 1.5f);
    EXPECT_FLOAT_EQ(recalcs[0].attitudePitch, 0.75f);
    float original[4];
    // The original attitude is taken again from the reload; index 1 holds the pitch, 0.75.
    Inspector::originalAttitude(*w, original);
    EXPECT_FLOAT_EQ(original[1], 0.75f);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The lists hold the raw file's values again.
    EXPECT_FLOAT_EQ(data->installationLists()->transducers.value(0).roll, 1.5f);

    EXPECT_EQ(strayAxes, 0);
    EXPECT_EQ(qtMessages.count(QStringLiteral("Can not find axis on the chart.")), 0);
    QtCharts::QChart *chart = Inspector::chart(*w);
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(Inspector::axisX(*w), nullptr);
    ASSERT_NE(Inspector::axisY(*w), nullptr);
    ASSERT_FALSE(chart->series().isEmpty());
    // Every series must end attached to both of the window's current axes.
    for (QtCharts::QAbstractSeries *series : chart->series()) {
        EXPECT_TRUE(series->attachedAxes().contains(Inspector::axisX(*w))) << series->name().toStdString();
        EXPECT_TRUE(series->attachedAxes().contains(Inspector::axisY(*w))) << series->name().toStdString();
    }
    // Still connected: an edit recalculates.
    ui->att1R->setValue(0.5);
    // The request is emitted synchronously by the edit, so it is counted before waitIdle.
    EXPECT_EQ(recalcs.size(), 2);
    ASSERT_TRUE(waitIdle());
}

// An edit made while a recalculation runs (the boxes disconnected) asks for
// one more recalculation once the answer has been handled, unless the box
// holds again what was applied.
TEST_F(LoadControlTest, EditDuringARecalculationIsRecalculatedAfterIt)
{
    ASSERT_TRUE(load({rawFile()}));
    ASSERT_TRUE(recalculate());
    const struct {
        const char *what;
        QList<double> editsDuringTheJob;
        int recalculations;
        float appliedRoll;
    } cases[] = {
        {"box changed", {2.0}, 2, 2.0f},
        {"box changed back", {2.0, 1.0}, 1, 1.0f},
        {"no edit", {}, 1, 1.0f},
    };
    // start is 0, 10 and 20 in turn, never 1.0, so the connected setValue(1.0) is always a change
    // and sends a request.
    double start = 0.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The start value is set with signals blocked, so it sends no request; recalculate()
            // then applies it, and each case begins with the box and the applied roll equal.
            const QSignalBlocker quiet(ui->att1R);
            ui->att1R->setValue(start);
        }
        ASSERT_TRUE(recalculate());
        QSignalSpy recalcs(w.get(), &CrossLineWidget::reqRecalculatedDepths);
        ui->att1R->setValue(1.0); // connected: recalculates with 1
        // The data thread is still busy right after the request, so the edits below land during
        // the job.
        ASSERT_TRUE(w->dataThreadBusy());
        for (double value : c.editsDuringTheJob)
            ui->att1R->setValue(value);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(recalcs.count(), c.recalculations);
        // The data's lists and the box must agree: 2.0 when the edit asked for one more
        // recalculation, and 1.0 when the box went back to the applied value or was not edited.
        EXPECT_FLOAT_EQ(data->installationLists()->attitudeSensors.value(0).roll, c.appliedRoll);
        EXPECT_FLOAT_EQ(float(ui->att1R->value()), c.appliedRoll);
        start += 10.0;
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadControlTest, ResetBeforeAnyRecalculationReloadsOnly)
{
    ASSERT_TRUE(load({rawFile()}));
    QSignalSpy loads(w.get(), &CrossLineWidget::requestRegionData);
    QSignalSpy recalcs(w.get(), &CrossLineWidget::reqRecalculatedDepths);
    // No recalculation has run yet, so the boxes are not connected and this change sends nothing.
    ui->tx1R->setValue(3.0);
    ui->resetButton->click();
    ASSERT_TRUE(waitIdle());
    // The reset refills the box from 3.0 back to 0.0, reloads once and requests no recalculation.
    EXPECT_DOUBLE_EQ(ui->tx1R->value(), 0.0);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(recalcs.count(), 0);
}

TEST_F(LoadControlTest, InteractiveEditModeConnectsTheBoxesAndIsStored)
{
    // The mode last applied is kept for the whole process: start as a fresh
    // process does, whatever windows of earlier tests applied.
    Inspector::lastInteractiveEditMode() = false;
    ASSERT_TRUE(load({rawFile()}));
    QSignalSpy recalcs(w.get(), &CrossLineWidget::reqRecalculatedDepths);
    // Enabling the mode stores true under INTERACTIVEEDIT_KEY in the application's QSettings and
    // connects the boxes even before any recalculation.
    w->setInteractiveEditMode(true);
    EXPECT_TRUE(QSettings(QStringLiteral("Zovadivuv Uzavuzod UD"), QStringLiteral("RID UR ErideDevid"))
                    .value(QStringLiteral("INTERACTIVEEDIT_KEY"))
                    .toBool());
    ui->att1R->setValue(0.5);
    EXPECT_EQ(recalcs.count(), 1);
    ASSERT_TRUE(waitIdle());
    // Disabling the mode disconnects the boxes, so the next edit sends nothing.
    w->setInteractiveEditMode(false);
    ui->att1R->setValue(0.75);
    EXPECT_EQ(recalcs.count(), 1);
    // The next recalculation connects the boxes again, whatever the mode.
    ASSERT_TRUE(recalculate());
    ui->att1R->setValue(1.0);
    // There are three requests in all: the 0.5 edit, recalculate() itself and the 1.0 edit.
    EXPECT_EQ(recalcs.count(), 3);
    ASSERT_TRUE(waitIdle());
}

} // namespace
