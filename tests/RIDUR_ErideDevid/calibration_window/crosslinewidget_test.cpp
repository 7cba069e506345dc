// The calibration window built headless in both view modes: menus, controls,
// settings, clock, event filter, close handling, data thread and shutdown.
#include "crosslinewidget.h"

#include "caller_port.h"
#include "chvxqa_tasks_progress.h"
#include "crosslinedata.h"
#include "crosslinewidget_access.h"
#include "debug_capture.h"
#include "hvxqawebsocketserver.h"
#include "log_capture.h"
#include "platformpaths.h"
#include "usersettings.h"
#ifdef Q_OS_UNIX
#include "non_regular_files.h"
#endif

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <tuple>

QT_CHARTS_USE_NAMESPACE

using Inspector = CrossLineWidgetInspector;

namespace {

// The text the window sends to a connected caller when it closes. The close tests count it in what
// the client receives: exactly one with a caller, none without one.
const QString closedMessage = QStringLiteral("$DAVARIV,CALIBRATION,CALIBRATION_CLOSED");

// Opens the organisation and application store that clearUserSettings empties. The window keeps
// its display-type and interactive-edit keys there, so tests seed and read them through this. It
// is returned by value, so each call gives a fresh view of the store.
QSettings userSettings()
{
    return QSettings(QStringLiteral("Zovadivuv Uzavuzod UD"), QStringLiteral("RID UR ErideDevid"));
}

// clear() removes every key of the store. sync() writes that out at once, so a window built right
// after reads an empty store and not cached values. The store's file may still exist, empty,
// afterwards; tests that put a special entry at its path remove it first.
void clearUserSettings()
{
    QSettings settings(QStringLiteral("Zovadivuv Uzavuzod UD"), QStringLiteral("RID UR ErideDevid"));
    settings.clear();
    settings.sync();
}

// Every test starts without user settings, "gui.ini" or user style sheet.
class CrossLineWidgetTest : public ::testing::Test
{
protected:
    // Cleaning before and after each test keeps keys or files from a failed test out of the next
    // one.
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    // QFile::remove just returns false for a missing file, so this runs fine when nothing was
    // written. The user style sheet sits in the same program-data folder as "gui.ini".
    static void clean()
    {
        clearUserSettings();
        QFile::remove(CrossLineWidget::guiIniPath());
        QFile::remove(CrossLineWidget::programDataFolder() + QStringLiteral("userStyle.css"));
    }
};

// Collects the texts in menu order, so a menu's entries can be checked with one QStringList
// comparison.
QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    return texts;
}

// ---- Platform paths ----

TEST_F(CrossLineWidgetTest, ProgramDataFolderAndGuiIniLieInTheSuiteFolder)
{
    // programDataFolder is both a window static and a free function; both must name the same
    // folder.
    const QString folder = CrossLineWidget::programDataFolder();
    EXPECT_EQ(folder, ::programDataFolder());
    // With ProgramData set, the folder is built under it. The forward-slash suffix with its
    // trailing '/' means file names can be appended directly, as guiIniPath does with "gui.ini".
    EXPECT_TRUE(folder.startsWith(qEnvironmentVariable("ProgramData"))) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Quillmere Vadidaro/qhvx/"))) << folder.toStdString();
    EXPECT_EQ(CrossLineWidget::guiIniPath(), folder + QStringLiteral("gui.ini"));
}

TEST_F(CrossLineWidgetTest, ProgramDataFolderWithoutTheVariableIsTheSharedOne)
{
    // Logging configuration (main), default projection definition and the
    // window's files all go by one folder.
    const QByteArray programData = qgetenv("ProgramData");
    // The variable is removed only around the three calls and put back before any expectation, so
    // a failing check cannot leave the process without it.
    qunsetenv("ProgramData");
    const QString folder = CrossLineWidget::programDataFolder();
    const QString shared = ::programDataFolder();
    const QString guiIni = CrossLineWidget::guiIniPath();
    qputenv("ProgramData", programData);

    // Without the variable, the folder falls back to Qt's generic writable data location.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#ifdef Q_OS_WIN
    // On Windows the expected folder uses native backslashes.
    const QString expected =
        QDir::toNativeSeparators(location) + QStringLiteral("\\Quillmere Vadidaro\\qhvx\\");
    const QString expectedGuiIni = expected + QStringLiteral("\\gui.ini");
#else
    const QString expected = location + QStringLiteral("/Quillmere Vadidaro/qhvx/");
    const QString expectedGuiIni = expected + QStringLiteral("gui.ini");
    // On other systems the folder must also exist after the call, so asking for it creates it.
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
#endif
    // The shared folder, the window's folder and the gui.ini path must all agree with the
    // fallback.
    EXPECT_EQ(shared, expected);
    EXPECT_EQ(folder, expected);
    EXPECT_EQ(guiIni, expectedGuiIni);
}

// ---- Menus and controls per view mode ----

struct ViewModeCase {
    const char *name;
    int viewMode;
    QStringList menus;
    QStringList fileEntries;
    QStringList toolsEntries;
    bool reducedControls;
};

// gtest prints a parameter through PrintTo in failure messages; without it the struct would be
// shown as raw bytes.
void PrintTo(const ViewModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetViewModeTest : public CrossLineWidgetTest,
                                    public ::testing::WithParamInterface<ViewModeCase>
{
};

// The menu bar must hold only menus, with the mode's titles and entries, and no entry may carry a
// keyboard shortcut.
TEST_P(CrossLineWidgetViewModeTest, MenusHoldTheEntriesOfTheMode)
{
    const ViewModeCase &c = GetParam();
    CrossLineWidget window(c.viewMode);

    QStringList menus;
    for (QAction *action : window.menuBar()->actions()) {
        // An ASSERT here stops the test before a bare action on the bar could be dereferenced
        // through menu().
        ASSERT_NE(action->menu(), nullptr);
        menus << action->menu()->title();
        for (QAction *entry : action->menu()->actions())
            EXPECT_TRUE(entry->shortcut().isEmpty()) << entry->text().toStdString();
    }
    EXPECT_EQ(menus, c.menus);
    // The menu bar carries the dynamic property "class" set to "SystemMenu".
    EXPECT_EQ(window.menuBar()->property("class").toString(), QStringLiteral("SystemMenu"));

    const QList<QAction *> bar = window.menuBar()->actions();
    EXPECT_EQ(actionTexts(bar.value(0)->menu()->actions()), c.fileEntries);
    // The Tools menu is checked only when a second menu exists. In REALTIME only File is present
    // and toolsEntries is empty.
    if (bar.size() > 1) {
        EXPECT_EQ(actionTexts(bar.value(1)->menu()->actions()), c.toolsEntries);
    }
}

// Checks which controls each mode shows and enables; reducedControls is true only in REALTIME.
TEST_P(CrossLineWidgetViewModeTest, ControlsFollowTheMode)
{
    const ViewModeCase &c = GetParam();
    CrossLineWidget window(c.viewMode);
    Ui::CalibrationWidget *ui = Inspector::ui(window);
    const bool reduced = c.reducedControls;

    // Both display-type combo boxes and the recalculate button are hidden and disabled in
    // REALTIME, and shown and enabled in POSTPROCESSING.
    for (QComboBox *combo : {ui->displayTypeXSelect, ui->displayTypeYSelect}) {
        EXPECT_EQ(combo->isHidden(), reduced) << combo->objectName().toStdString();
        EXPECT_EQ(combo->isEnabled(), !reduced) << combo->objectName().toStdString();
    }
    EXPECT_EQ(ui->recalculateButton->isHidden(), reduced);
    EXPECT_EQ(ui->recalculateButton->isEnabled(), !reduced);

    QStringList tabs;
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        tabs << ui->tabWidget->tabText(i);
    // The "Other Parameters" tab is present only in POSTPROCESSING. The first tab is current in
    // both modes.
    EXPECT_EQ(tabs.contains(QStringLiteral("Other Parameters")), !reduced) << tabs.join('|').toStdString();
    EXPECT_EQ(ui->tabWidget->currentIndex(), 0);

    // The twelve TX and RX offset boxes are disabled in REALTIME.
    for (QWidget *box : {ui->tx1R, ui->tx1P, ui->tx1H, ui->tx2R, ui->tx2P, ui->tx2H, ui->rx1R,
                         ui->rx1P, ui->rx1H, ui->rx2R, ui->rx2P, ui->rx2H})
        EXPECT_EQ(box->isEnabled(), !reduced) << box->objectName().toStdString();
    // The static_casts give the initializer list a single element type, since these form members
    // are of different widget classes.
    for (QWidget *widget : {static_cast<QWidget *>(ui->label_23), static_cast<QWidget *>(ui->tx2H),
                            static_cast<QWidget *>(ui->label_25), static_cast<QWidget *>(ui->rx2R),
                            static_cast<QWidget *>(ui->label_4), static_cast<QWidget *>(ui->att2P)})
        EXPECT_EQ(widget->isHidden(), reduced) << widget->objectName().toStdString();
    // The first attitude boxes stay enabled and visible in both modes.
    for (QWidget *box : {ui->att1R, ui->att1P, ui->att1H}) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_FALSE(box->isHidden()) << box->objectName().toStdString();
    }

    // The same in both modes.
    EXPECT_TRUE(ui->svpForTxCheckBox->isHidden());
    EXPECT_TRUE(ui->groupBox_timeDelayes->isHidden());
    EXPECT_TRUE(ui->informationWidget->isHidden());
    EXPECT_TRUE(ui->displayModeLine->isChecked());
    EXPECT_FALSE(ui->displayModePoint->isChecked());
    EXPECT_EQ(ui->displayTypeXSelect->currentIndex(), 0);
    // The default selections are X at index 0 and Y at index 2; the display-type cases below
    // expect these when nothing usable is stored.
    EXPECT_EQ(ui->displayTypeYSelect->currentIndex(), 2);
    for (QCheckBox *check : {ui->verticalRangeCheckBox, ui->horizontalRangeCheckBox})
        EXPECT_TRUE(check->isChecked()) << check->objectName().toStdString();
    // Both range check boxes start checked while their four limit spin boxes stay hidden.
    for (QWidget *box : {ui->verticalRangeTopSpinBox, ui->verticalRangeBottomSpinBox,
                         ui->horizontalRangeLeftSpinBox, ui->horizontalRangeRightSpinBox})
        EXPECT_TRUE(box->isHidden()) << box->objectName().toStdString();
    // Keyboard tracking stays only on the TX 2 and RX 2 boxes.
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(ui->corridorWidth),
                                  static_cast<QAbstractSpinBox *>(ui->tx1R),
                                  static_cast<QAbstractSpinBox *>(ui->rx1H),
                                  static_cast<QAbstractSpinBox *>(ui->att2H)})
        EXPECT_FALSE(box->keyboardTracking()) << box->objectName().toStdString();
    EXPECT_TRUE(ui->tx2R->keyboardTracking());
    EXPECT_TRUE(ui->rx2H->keyboardTracking());
}

// The interactive edit mode, its stored key and the offset boxes' wiring to recalculate all exist
// only in REALTIME.
TEST_P(CrossLineWidgetViewModeTest, InteractiveEditModeOnlyInRealtime)
{
    const ViewModeCase &c = GetParam();
    const bool realtime = c.viewMode == CrossLineWidget::REALTIME;
    CrossLineWidget window(c.viewMode);
    Ui::CalibrationWidget *ui = Inspector::ui(window);

    EXPECT_EQ(Inspector::interactiveEditMode(window), realtime);
    QSettings settings = userSettings();
    // The fixture empties the store, so the key exists only if the REALTIME constructor wrote it,
    // and it must be true.
    EXPECT_EQ(settings.contains(QStringLiteral("INTERACTIVEEDIT_KEY")), realtime);
    if (realtime) {
        EXPECT_TRUE(settings.value(QStringLiteral("INTERACTIVEEDIT_KEY")).toBool());
    }

    // disconnect() tells whether a connection was there.
    for (QDoubleSpinBox *box : {ui->tx1R, ui->tx1P, ui->tx1H, ui->tx2R, ui->tx2P, ui->tx2H,
                                ui->rx1R, ui->rx1P, ui->rx1H, ui->rx2R, ui->rx2P, ui->rx2H,
                                ui->att1R, ui->att1P, ui->att1H, ui->att2R, ui->att2P, ui->att2H})
        EXPECT_EQ(QObject::disconnect(box, qOverload<double>(&QDoubleSpinBox::valueChanged), &window,
                                      qOverload<>(&CrossLineWidget::recalculate)),
                  realtime)
            << box->objectName().toStdString();
}

// The expected Tools entries in order. EmptyMenuEntriesDoNothingAndExitCloses reaches "Preview" by
// its index, 2.
const QStringList postprocessingTools = {QStringLiteral("Recalculate"),
                                         QStringLiteral("Recalculate Preview Area"),
                                         QStringLiteral("Preview")};

// Two cases. POSTPROCESSING has File and Tools with full controls. REALTIME has only File, holding
// just Exit, with reduced controls. The naming lambda turns each case's name into the test-name
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Modes, CrossLineWidgetViewModeTest,
    ::testing::Values(
        ViewModeCase{"Postprocessing", CrossLineWidget::POSTPROCESSING,
                     {QStringLiteral("&File"), QStringLiteral("&Tools")},
                     {QStringLiteral("&Save Rule..."), QStringLiteral("E&xit")},
                     postprocessingTools, false},
        ViewModeCase{"Realtime", CrossLineWidget::REALTIME, {QStringLiteral("&File")},
                     {QStringLiteral("E&xit")}, {}, true}),
    [](const ::testing::TestParamInfo<ViewModeCase> &info) { return std::string(info.param.name); });

// A second REALTIME window in the same process gets its boxes connected too.
TEST_F(CrossLineWidgetTest, EveryRealtimeWindowConnectsItsOffsetBoxes)
{
    // The first window makes the second one not the first in the process. Wiring done only once
    // per process would leave the second window's boxes unconnected.
    CrossLineWidget first(CrossLineWidget::REALTIME);
    CrossLineWidget second(CrossLineWidget::REALTIME);
    // One attitude box is enough to show the second window's own connection.
    EXPECT_TRUE(QObject::disconnect(Inspector::ui(second)->att1R,
                                    qOverload<double>(&QDoubleSpinBox::valueChanged), &second,
                                    qOverload<>(&CrossLineWidget::recalculate)));
}

// Save Rule and Preview open nothing and keep the window up; Exit hides it.
TEST_F(CrossLineWidgetTest, EmptyMenuEntriesDoNothingAndExitCloses)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    window.show();
    const QList<QAction *> bar = window.menuBar()->actions();
    // The entries are taken by position, so this depends on the order checked in
    // MenusHoldTheEntriesOfTheMode.
    QAction *saveRule = bar.at(0)->menu()->actions().at(0);
    QAction *exit = bar.at(0)->menu()->actions().at(1);
    QAction *preview = bar.at(1)->menu()->actions().at(2);

    // The top-level widgets are counted first, so a dialog created by either entry would show up
    // as a higher count.
    const int topLevels = QApplication::topLevelWidgets().size();
    saveRule->trigger();
    preview->trigger();
    // Letting queued events run gives deferred work from the triggers a chance to show a window.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevels);

    // Exit closes synchronously: the window is hidden right after trigger(), with no event
    // processing.
    exit->trigger();
    EXPECT_FALSE(window.isVisible());
}

// ---- Title bar and clock ----

// Notes the clock label's text when a window's clock timer delivers its
// first tick, before the timer's slot runs. An application-wide filter sees
// it even when the tick comes inside the construction, which lets events
// through (the progress window's layout).
class FirstClockTick : public QObject
{
public:
    // Installed on the application, the filter sees events of objects that do not exist yet, such
    // as the window's clock timer created inside its constructor. Removing it in the destructor
    // stops it from running after the test.
    FirstClockTick() { qApp->installEventFilter(this); }
    ~FirstClockTick() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QString textBefore;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once seen is set, later ticks are ignored, so textBefore keeps the label's text from the
        // first tick only.
        if (!seen && event->type() == QEvent::Timer) {
            auto *timer = qobject_cast<QTimer *>(watched);
            // A QTimer gets QEvent::Timer from its own timer before it emits timeout(). The tick
            // is matched by a QTimer parented to a CrossLineWidget with a 1000 ms interval; the
            // window's other timers are skipped.
            auto *window = timer ? qobject_cast<CrossLineWidget *>(timer->parent()) : nullptr;
            if (window && timer->interval() == 1000) {
                seen = true;
                textBefore = Inspector::clockLabel(*window)->text();
            }
        }
        // Returning false lets the tick reach the timer, so the clock slot still runs and fills
        // the label.
        return false;
    }
};

// The label starts empty; after the first tick it shows the UTC date on one line and the time,
// with a Z, on the next.
TEST_F(CrossLineWidgetTest, ClockIsEmptyThenShowsUtcDateOverTime)
{
    FirstClockTick firstTick;
    // Taken before construction, because the first tick can come inside the constructor.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    QLabel *clock = Inspector::clockLabel(window);
    ASSERT_NE(clock, nullptr);

    // The clock sits in a fixed toolbar at the top of the window that cannot float or move; the
    // label is 70 pixels wide and wraps.
    auto *titleBar = qobject_cast<QToolBar *>(clock->parentWidget());
    ASSERT_NE(titleBar, nullptr);
    EXPECT_EQ(titleBar->windowTitle(), QStringLiteral("Calib Toolbar"));
    EXPECT_FALSE(titleBar->isFloatable());
    EXPECT_FALSE(titleBar->isMovable());
    EXPECT_EQ(window.toolBarArea(titleBar), Qt::TopToolBarArea);
    EXPECT_EQ(clock->width(), 70);
    EXPECT_TRUE(clock->wordWrap());

    // Waits up to 10 s for the first tick and for the slot to have set some text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstTick.seen && !clock->text().isEmpty(); }, 10000))
        << "no clock tick, or no text after it";
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Text before the first tick shows that the constructor does not fill the label itself; only
    // the timer slot does.
    EXPECT_TRUE(firstTick.textBefore.isEmpty())
        << "text before the first tick: " << firstTick.textBefore.toStdString();
    // Exactly two lines, shaped like "YYYY-MM-DD" and "hh:mm:ssZ".
    const QStringList lines = clock->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << clock->text().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\dZ$")).match(lines[1]).hasMatch())
        << lines[1].toStdString();
    // The time of the tick, to the second.
    const QDateTime shown = QDateTime::fromString(lines.join(QLatin1Char('T')), Qt::ISODate);
    ASSERT_TRUE(shown.isValid()) << clock->text().toStdString();
    // The shown time has no milliseconds, so the lower bound drops them. A start at 12:00:00.750
    // gives 12:00:00.000, and a tick shown as 12:00:00 still passes.
    EXPECT_GE(shown, before.addMSecs(-before.time().msec())) << shown.toString(Qt::ISODate).toStdString();
    EXPECT_LE(shown, after) << shown.toString(Qt::ISODate).toStdString();
}

// ---- Settings ----

struct CorridorWidthCase {
    const char *name;
    QVariant stored; // invalid: no key
    double expected; // < 0: the box's minimum
};

// Names the case in gtest failure output.
void PrintTo(const CorridorWidthCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetCorridorWidthTest : public CrossLineWidgetTest,
                                         public ::testing::WithParamInterface<CorridorWidthCase>
{
};

// The stored width is shown, and neither announced nor loaded.
TEST_P(CrossLineWidgetCorridorWidthTest, RestoredFromGuiIni)
{
    const CorridorWidthCase &c = GetParam();
    // The width is written in INI format under the RUNTIME group as CORR_WIDTH.
    if (c.stored.isValid()) {
        QSettings ini(CrossLineWidget::guiIniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("RUNTIME/CORR_WIDTH"), c.stored);
        ini.sync();
    }
    // The file's bytes are kept (empty when there is no file), so a rewrite by the window shows up
    // as a difference afterwards.
    QFile iniFile(CrossLineWidget::guiIniPath());
    const QByteArray before = iniFile.open(QIODevice::ReadOnly) ? iniFile.readAll() : QByteArray();
    iniFile.close();

    // Captures both the data object's logger and the window's "Rerozadoz" logger, because the two
    // signs of a load come from different loggers.
    LogCapture dataLog(QStringLiteral("CrossLineData"));
    LogCapture windowLog(QStringLiteral("Rerozadoz"));
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    // Runs work queued during construction, so a deferred load or width write would happen before
    // the checks.
    QCoreApplication::processEvents();
    QDoubleSpinBox *width = Inspector::ui(window)->corridorWidth;
    EXPECT_DOUBLE_EQ(width->value(), c.expected < 0 ? width->minimum() : c.expected);

    // A load would ask for the raw files; a width change would rewrite "gui.ini".
    for (const QString &message : dataLog.messages())
        EXPECT_FALSE(message.startsWith(QStringLiteral("getRawFiles"))) << message.toStdString();
    for (const QString &message : windowLog.messages())
        EXPECT_FALSE(message.contains(QStringLiteral("loadData"))) << message.toStdString();
    QByteArray after;
    if (iniFile.open(QIODevice::ReadOnly))
        after = iniFile.readAll();
    EXPECT_EQ(after, before);
}

// A missing key and non-finite numbers give the default 2.0, and 7.5 is kept as it is. The text
// "wide" instead leaves the box at its minimum.
INSTANTIATE_TEST_SUITE_P(
    Stored, CrossLineWidgetCorridorWidthTest,
    ::testing::Values(CorridorWidthCase{"Missing", QVariant(), 2.0},
                      CorridorWidthCase{"SevenAndAHalf", QVariant(7.5), 7.5},
                      CorridorWidthCase{"NotANumber", QVariant(QStringLiteral("wide")), -1.0},
                      // Numbers that are not finite give the default.
                      CorridorWidthCase{"NaN", QVariant(QStringLiteral("nan")), 2.0},
                      CorridorWidthCase{"Infinite", QVariant(QStringLiteral("inf")), 2.0},
                      CorridorWidthCase{"MinusInfinite", QVariant(QStringLiteral("-inf")), 2.0}),
    [](const ::testing::TestParamInfo<CorridorWidthCase> &info) { return std::string(info.param.name); });

#ifdef Q_OS_UNIX
// A file of the program-data folder read while the window is built, and
// what shows that it was taken for a missing one.
struct StartFile {
    const char *name;
    QString (*path)();
    bool (*takenForMissing)(CrossLineWidget &window);
};

// "gui.ini" counts as missing when the corridor width is the default 2.0. The user sheet counts as
// missing when the built-in ":/style.css" is used.
const StartFile startFiles[] = {
    {"GuiIni", &CrossLineWidget::guiIniPath,
     [](CrossLineWidget &window) { return Inspector::ui(window)->corridorWidth->value() == 2.0; }},
    {"UserStyleSheet",
     [] { return CrossLineWidget::programDataFolder() + QStringLiteral("userStyle.css"); },
     [](CrossLineWidget &window) {
         return Inspector::styleSheetFile(window).fileName() == QStringLiteral(":/style.css");
     }},
};

// Names the start file in gtest failure output.
void PrintTo(const StartFile &file, std::ostream *os)
{
    *os << file.name;
}

// Combines each start file with each kind of entry that is not a regular file.
class CrossLineWidgetStartFileTest
    : public CrossLineWidgetTest,
      public ::testing::WithParamInterface<std::tuple<StartFile, specialfiles::Kind>>
{
protected:
    // Removes whatever entry the parameter's kind made at the path, then the base cleanup runs.
    void TearDown() override
    {
        specialfiles::removeEntry(std::get<0>(GetParam()).path());
        CrossLineWidgetTest::TearDown();
    }
    // A scratch folder handed to each kind's make together with the path; it is deleted with the
    // fixture.
    QTemporaryDir scratch;
};

// Not read, as if missing, but told; and left as it is.
TEST_P(CrossLineWidgetStartFileTest, OtherThanAFileIsNotRead)
{
    const StartFile &file = std::get<0>(GetParam());
    const QString path = file.path();
    // make returns false where this kind cannot be created on this system; the case is skipped,
    // not failed.
    if (!std::get<1>(GetParam()).make(path, scratch.path()))
        GTEST_SKIP() << "cannot make it here";
    // The entry's description before construction; afterwards it must be unchanged, so the window
    // neither replaced nor altered it.
    const QString before = specialfiles::describe(path);

    LogCapture log(QStringLiteral("Rerozadoz"));
    // The unblocker is armed only around construction. fired() reports afterwards whether the
    // window stayed blocked on the path long enough for it to act.
    FifoUnblocker unblocker(path, std::chrono::seconds(10));
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    // Dismissing right after construction keeps it from acting once the constructor has returned.
    unblocker.dismiss();
    EXPECT_FALSE(unblocker.fired()) << "the window waited on the FIFO";
    EXPECT_TRUE(file.takenForMissing(window));
    // Exactly one warning, naming the path, and no other warnings.
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{QStringLiteral("CrossLineWidget: %1 is not a regular file; not read").arg(path)});
    EXPECT_EQ(specialfiles::describe(path), before);
}

// Every start file meets every kind. Test names join the two names, the file's first and then the
// kind's.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CrossLineWidgetStartFileTest,
    ::testing::Combine(::testing::ValuesIn(startFiles), ::testing::ValuesIn(specialfiles::notAFile)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A view mode with a name for test output.
struct ViewModeName {
    const char *name;
    int viewMode;
};

void PrintTo(const ViewModeName &mode, std::ostream *os)
{
    *os << mode.name;
}

// The two view modes, for combining with the entry kinds.
const ViewModeName viewModes[] = {{"Postprocessing", CrossLineWidget::POSTPROCESSING},
                                  {"Realtime", CrossLineWidget::REALTIME}};

// Combines each view mode with each kind of entry that is not a regular file, placed at the user
// settings path.
class CrossLineWidgetUserSettingsNotAFileTest
    : public CrossLineWidgetTest,
      public ::testing::WithParamInterface<std::tuple<ViewModeName, specialfiles::Kind>>
{
protected:
    // Removes the special entry at the store's path before the base cleanup clears the store.
    void TearDown() override
    {
        specialfiles::removeEntry(UserSettings::filePath());
        CrossLineWidgetTest::TearDown();
    }
    QTemporaryDir scratch;
};

// The user settings store is neither read, so the display types keep their
// defaults, nor written, in REALTIME mode at the start or at the end; each
// time it is told, and the file stays as it is.
TEST_P(CrossLineWidgetUserSettingsNotAFileTest, IsLeftAloneFromStartToEnd)
{
    const int viewMode = std::get<0>(GetParam()).viewMode;
    const QString path = UserSettings::filePath();
    // The store's folder must exist before a special entry can be made in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile::remove(path); // an empty store that the fixture's clearing left
    if (!std::get<1>(GetParam()).make(path, scratch.path()))
        GTEST_SKIP() << "cannot make it here";
    const QString before = specialfiles::describe(path);

    LogCapture log(QStringLiteral("Rerozadoz"));
    {
        FifoUnblocker unblocker(path, std::chrono::seconds(10));
        {
            CrossLineWidget window(viewMode);
            // Nothing was read, so both combo boxes keep their defaults, 0 and 2.
            EXPECT_EQ(Inspector::ui(window)->displayTypeXSelect->currentIndex(), 0);
            EXPECT_EQ(Inspector::ui(window)->displayTypeYSelect->currentIndex(), 2);
            // Changing the X selection gives the destructor something to store, so its refusal to
            // write is actually exercised.
            Inspector::ui(window)->displayTypeXSelect->setCurrentIndex(3);
        }
        unblocker.dismiss();
        EXPECT_FALSE(unblocker.fired()) << "the window waited on the FIFO";
    }
    // Expected warnings in order: the read at start, then in REALTIME the interactive-edit key,
    // then the display-type selection at destruction.
    QStringList expected{QStringLiteral("CrossLineWidget: %1 is not a regular file; not read").arg(path)};
    if (viewMode == CrossLineWidget::REALTIME)
        expected << QStringLiteral("CrossLineWidget: %1 is not a regular file; the interactive edit "
                                   "mode is not stored").arg(path);
    expected << QStringLiteral("CrossLineWidget: %1 is not a regular file; the display type selection "
                               "is not stored").arg(path);
    EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL), expected);
    // The entry must look the same as before the window existed.
    EXPECT_EQ(specialfiles::describe(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrossLineWidgetUserSettingsNotAFileTest,
    ::testing::Combine(::testing::ValuesIn(viewModes), ::testing::ValuesIn(specialfiles::notAFile)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// A user settings file put in place as a link: the stored display types
// are restored at start, and at the end the link stays a link and what it
// leads to keeps them, with the keys around them.
TEST_F(CrossLineWidgetTest, LinkedUserSettingsAreKeptFromStartToEnd)
{
    QTemporaryDir dotfiles;
    ASSERT_TRUE(dotfiles.isValid());
    const QString target = dotfiles.filePath(QStringLiteral("calibration.conf"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The target holds X 1 and Y 5 under General, plus an unrelated OTHER/KEY that the window
        // must not drop.
        ASSERT_GT(file.write("[General]\nDATADISPLAY_X_KEY=1\nDATADISPLAY_Y_KEY=5\n[OTHER]\nKEY=kept\n"), 0);
    }
    const QString path = UserSettings::filePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile::remove(path); // an empty store that the fixture's clearing left
    // The link is placed where the store's file would be.
    ASSERT_TRUE(QFile::link(target, path));

    LogCapture log(QStringLiteral("Rerozadoz"));
    {
        CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
        // The stored indexes are restored through the link.
        EXPECT_EQ(Inspector::ui(window)->displayTypeXSelect->currentIndex(), 1);
        EXPECT_EQ(Inspector::ui(window)->displayTypeYSelect->currentIndex(), 5);
    }
    // A link to a regular file is accepted, so nothing is reported.
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).isEmpty())
        << log.messages().join(QStringLiteral(" | ")).toStdString();
    // After the destructor's write the path is still the same link, not a new file that replaced
    // it.
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    const QSettings stored(target, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("DATADISPLAY_X_KEY")).toInt(), 1);
    EXPECT_EQ(stored.value(QStringLiteral("DATADISPLAY_Y_KEY")).toInt(), 5);
    // The unrelated key survives the rewrite.
    EXPECT_EQ(stored.value(QStringLiteral("OTHER/KEY")).toString(), QStringLiteral("kept"));
    // Removes the link so the fixture's cleanup finds no link at the store's path.
    QFile::remove(path);
}

// Only the application's own file of the store is read: the organisation's,
// which Qt's store reads beside it, may be anything.
TEST_F(CrossLineWidgetTest, UserSettingsOfTheOrganisationAreNotRead)
{
    // Qt's native store also reads an organisation-wide fallback file, named after the
    // organisation folder with ".conf", next to the application's folder.
    const QString organisationFile =
        QFileInfo(UserSettings::filePath()).path() + QStringLiteral(".conf");
    // A FIFO there would block any reader that opens it.
    ASSERT_TRUE(specialfiles::makeFifo(organisationFile));
    {
        FifoUnblocker unblocker(organisationFile, std::chrono::seconds(10));
        {
            CrossLineWidget window(CrossLineWidget::REALTIME);
        }
        unblocker.dismiss();
        EXPECT_FALSE(unblocker.fired()) << "the window waited on the FIFO";
    }
    // The application's own file exists as a regular file afterwards, written by the REALTIME
    // window's interactive-edit key.
    EXPECT_TRUE(QFileInfo(UserSettings::filePath()).isFile());
    QFile::remove(organisationFile);
}

// The projection definition file named at start: one that is not a regular
// file, nor a link to one, is not read, as if missing, but told.
TEST_F(CrossLineWidgetTest, ProjectionFileThatIsNotAFileIsToldAndNotRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
    ASSERT_TRUE(specialfiles::makeFifo(fifo));
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString regular = dir.filePath(QStringLiteral("regular.txt"));
    {
        QFile file(regular);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A regular file with three lines of content, reached both directly and through a link.
        file.write("<t>\nEPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n");
    }
    const QString linkToRegular = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(regular, linkToRegular));
    const QString linkToFifo = dir.filePath(QStringLiteral("linkToFifo.txt"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    const QString linkToNothing = dir.filePath(QStringLiteral("linkToNothing.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing.txt")), linkToNothing));
    // Reported: a FIFO, a directory, a link to the FIFO and a dangling link. Read without a
    // report: the regular file, the link to it, and a missing path.
    const struct {
        QString path;
        bool told;
    } cases[] = {{fifo, true},           {folder, true},         {linkToFifo, true},
                 {linkToNothing, true},  {linkToRegular, false}, {regular, false},
                 {dir.filePath(QStringLiteral("missing.txt")), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The window is built before the log capture, so only warnings from setProjectionFile are
        // counted.
        CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
        LogCapture log(QStringLiteral("Rerozadoz"));
        // One unblocker on the FIFO covers both the FIFO itself and the link that leads to it.
        FifoUnblocker unblocker(fifo, std::chrono::seconds(10));
        window.setProjectionFile(c.path);
        unblocker.dismiss();
        EXPECT_FALSE(unblocker.fired()) << "the window waited on the FIFO";
        EXPECT_EQ(log.messages(log4cplus::WARN_LOG_LEVEL),
                  c.told ? QStringList{QStringLiteral("CrossLineWidget::setProjectionFile: %1 is not "
                                                      "a regular file; not read").arg(c.path)}
                         : QStringList());
    }
}
#endif

// One stored pair of display types in a mode. expectedX and expectedY are the indexes shown after
// construction. updateViewDataRuns is the number of index changes beyond those of a start with
// nothing stored.
struct DisplayTypeCase {
    const char *name;
    int viewMode;
    QVariant storedX; // invalid: no key
    QVariant storedY;
    int expectedX;
    int expectedY;
    int updateViewDataRuns;
};

// Names the case in gtest failure output.
void PrintTo(const DisplayTypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetDisplayTypeTest : public CrossLineWidgetTest,
                                       public ::testing::WithParamInterface<DisplayTypeCase>
{
};

// Counts currentIndexChanged of the two display-type combo boxes of every
// window built while it lives: it sees each new child object through an
// application event filter and attaches itself once the form names it.
class IndexChangeCounter : public QObject
{
public:
    IndexChangeCounter() { qApp->installEventFilter(this); }
    ~IndexChangeCounter() override { qApp->removeEventFilter(this); }
    int changes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // ChildAdded reaches the parent as soon as a child is added, usually before setupUi has
        // named it. That is why the combo box is matched later, when objectNameChanged carries the
        // form's name.
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            // Every new child gets this connection; only a QComboBox named as one of the two
            // display-type boxes then gets the counting connection. Both use the counter as
            // context, so they end with it.
            connect(child, &QObject::objectNameChanged, this, [this, child](const QString &name) {
                auto *combo = qobject_cast<QComboBox *>(child);
                if (combo && (name == QLatin1String("displayTypeXSelect")
                              || name == QLatin1String("displayTypeYSelect")))
                    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                            [this] { ++changes; });
            });
        }
        // The base filter returns false, so every event goes on to its target.
        return QObject::eventFilter(watched, event);
    }
};

// The number of index changes in a start with whatever is stored now. Called after
// clearUserSettings, it gives the baseline from filling the combo boxes and setting their
// defaults.
int indexChangesWhileBuilding(int viewMode)
{
    IndexChangeCounter counter;
    CrossLineWidget window(viewMode);
    return counter.changes;
}

// Stored types are restored at start and stored again at destruction, and each restored change is
// one extra index change.
TEST_P(CrossLineWidgetDisplayTypeTest, RestoredAtStartAndStoredAtEnd)
{
    const DisplayTypeCase &c = GetParam();
    {
        QSettings settings = userSettings();
        if (c.storedX.isValid())
            settings.setValue(QStringLiteral("DATADISPLAY_X_KEY"), c.storedX);
        if (c.storedY.isValid())
            settings.setValue(QStringLiteral("DATADISPLAY_Y_KEY"), c.storedY);
    }

    int restoreChanges = 0;
    {
        // Held by a unique_ptr so it can be destroyed right after construction; changes made later
        // by the test or the destructor are then not counted.
        auto counter = std::make_unique<IndexChangeCounter>();
        CrossLineWidget window(c.viewMode);
        restoreChanges = counter->changes;
        counter.reset();
        Ui::CalibrationWidget *ui = Inspector::ui(window);
        EXPECT_EQ(ui->displayTypeXSelect->currentIndex(), c.expectedX);
        EXPECT_EQ(ui->displayTypeYSelect->currentIndex(), c.expectedY);
    }
    QSettings stored = userSettings();
    // The destructor wrote the shown indexes. In the "None" case the store now holds 0 and 2.
    EXPECT_EQ(stored.value(QStringLiteral("DATADISPLAY_X_KEY")).toInt(), c.expectedX);
    EXPECT_EQ(stored.value(QStringLiteral("DATADISPLAY_Y_KEY")).toInt(), c.expectedY);

    // A change after the constructor's wiring runs updateViewData: the
    // changes beyond those of a start without stored keys.
    clearUserSettings();
    // BothChanged restores X 1 and Y 5, one change beyond the baseline each, giving 2.
    // OnlyYChanged restores only Y, giving 1. Stored defaults give 0.
    EXPECT_EQ(restoreChanges - indexChangesWhileBuilding(c.viewMode), c.updateViewDataRuns);
}

// Index 13 is accepted, so each box has at least 14 entries. X 14 and Y -1 are out of range and
// leave the defaults 0 and 2 with no extra changes; the destructor then overwrites them with 0 and
// 2.
INSTANTIATE_TEST_SUITE_P(
    Stored, CrossLineWidgetDisplayTypeTest,
    ::testing::Values(
        DisplayTypeCase{"None", CrossLineWidget::POSTPROCESSING, QVariant(), QVariant(), 0, 2, 0},
        DisplayTypeCase{"Defaults", CrossLineWidget::POSTPROCESSING, 0, 2, 0, 2, 0},
        DisplayTypeCase{"BothChanged", CrossLineWidget::POSTPROCESSING, 1, 5, 1, 5, 2},
        DisplayTypeCase{"OnlyYChanged", CrossLineWidget::POSTPROCESSING, 0, 13, 0, 13, 1},
        DisplayTypeCase{"RealtimeStillRestores", CrossLineWidget::REALTIME, 3, 4, 3, 4, 2},
        DisplayTypeCase{"OutOfRangeKeepsDefaults", CrossLineWidget::POSTPROCESSING, 14, -1, 0, 2, 0}),
    [](const ::testing::TestParamInfo<DisplayTypeCase> &info) { return std::string(info.param.name); });

// The destructor writes the selections current at destruction, here 11 and 12.
TEST_F(CrossLineWidgetTest, DestructorStoresTheChosenDisplayTypes)
{
    {
        CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
        Inspector::ui(window)->displayTypeXSelect->setCurrentIndex(11);
        Inspector::ui(window)->displayTypeYSelect->setCurrentIndex(12);
    }
    QSettings settings = userSettings();
    EXPECT_EQ(settings.value(QStringLiteral("DATADISPLAY_X_KEY")).toInt(), 11);
    EXPECT_EQ(settings.value(QStringLiteral("DATADISPLAY_Y_KEY")).toInt(), 12);
}

// Without a user sheet the built-in resource sheet is used; with one, its text is applied to the
// whole application.
TEST_F(CrossLineWidgetTest, UserStyleSheetReplacesTheBuiltInOne)
{
    {
        CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
        EXPECT_EQ(Inspector::styleSheetFile(window).fileName(), QStringLiteral(":/style.css"));
    }
    const QString userSheet = CrossLineWidget::programDataFolder() + QStringLiteral("userStyle.css");
    QFile file(userSheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A distinctive colour lets the check find this sheet's text in the application's style sheet.
    file.write("QLabel#informationLabel { color: #123456; }\n");
    file.close();
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    EXPECT_EQ(Inspector::styleSheetFile(window).fileName(), userSheet);
    // The sheet is applied to qApp, not only to the window.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#123456")));
}

// ---- Event filter ----

// Key events as the platform delivers them: the modifiers before the key,
// which QKeyEvent::modifiers() toggles for a modifier key itself.
struct KeyCase {
    const char *name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool ctrlHeld;
};

// Names the case in gtest failure output.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetEventFilterTest : public CrossLineWidgetTest,
                                       public ::testing::WithParamInterface<KeyCase>
{
};

// Ctrl held turns the chart view's rubber band off, Ctrl not held turns it back to a rectangle,
// and the key event still reaches the view.
TEST_P(CrossLineWidgetEventFilterTest, CtrlSwitchesTheRubberBandOff)
{
    const KeyCase &c = GetParam();
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    QChartView view;
    // The window filters the view's events; the last part of the test relies on this installed
    // filter.
    view.installEventFilter(&window);

    // Start from the opposite state.
    QKeyEvent opposite(QEvent::KeyPress, Qt::Key_A, c.ctrlHeld ? Qt::NoModifier : Qt::ControlModifier);
    // The filter returns false for key events, so they are not consumed.
    EXPECT_FALSE(window.eventFilter(&view, &opposite));
    ASSERT_EQ(Inspector::ctrlHeld(window), !c.ctrlHeld);
    ASSERT_EQ(view.rubberBand(), c.ctrlHeld ? QChartView::RectangleRubberBand : QChartView::NoRubberBand);

    QKeyEvent event(c.type, c.key, c.modifiers);
    EXPECT_FALSE(window.eventFilter(&view, &event));
    EXPECT_EQ(Inspector::ctrlHeld(window), c.ctrlHeld);
    // Ctrl held gives NoRubberBand; otherwise the view gets RectangleRubberBand.
    EXPECT_EQ(view.rubberBand(), c.ctrlHeld ? QChartView::NoRubberBand : QChartView::RectangleRubberBand);

    // Through the installed filter: the same state, and the view gets the event.
    window.eventFilter(&view, &opposite);
    QKeyEvent delivered(c.type, c.key, c.modifiers);
    QApplication::sendEvent(&view, &delivered);
    EXPECT_EQ(Inspector::ctrlHeld(window), c.ctrlHeld);
}

// Shift pressed, or a key released with Ctrl (and Alt) held, still count as Ctrl held. Ctrl
// released, a plain key, or Shift released alone clear it.
INSTANTIATE_TEST_SUITE_P(
    Keys, CrossLineWidgetEventFilterTest,
    ::testing::Values(
        KeyCase{"CtrlPressed", QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, true},
        KeyCase{"KeyWithCtrlHeld", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, true},
        KeyCase{"ShiftPressedWithCtrlHeld", QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier, true},
        KeyCase{"KeyReleasedWithCtrlHeld", QEvent::KeyRelease, Qt::Key_A,
                Qt::ControlModifier | Qt::AltModifier, true},
        KeyCase{"CtrlReleased", QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, false},
        KeyCase{"PlainKey", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, false},
        KeyCase{"ShiftReleased", QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, false}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Events other than key events change neither the Ctrl state nor the rubber band.
TEST_F(CrossLineWidgetTest, EventFilterIgnoresOtherEvents)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    QChartView view;
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    // Ctrl held first, so a wrong reset by another event would show.
    window.eventFilter(&view, &ctrl);

    QEvent focus(QEvent::FocusOut);
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Focus loss and a mouse press are passed on with false and change nothing.
    for (QEvent *event : {&focus, static_cast<QEvent *>(&click)})
        EXPECT_FALSE(window.eventFilter(&view, event));
    EXPECT_TRUE(Inspector::ctrlHeld(window));
    EXPECT_EQ(view.rubberBand(), QChartView::NoRubberBand);

    // Before a chart exists a key event on another object only tracks Ctrl.
    QKeyEvent plain(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    // A key event on an object that is not a chart view, here the window itself, updates only the
    // Ctrl flag; no chart exists yet.
    EXPECT_FALSE(window.eventFilter(&window, &plain));
    EXPECT_FALSE(Inspector::ctrlHeld(window));
}

// ---- Server start and close handling ----

// The program listens on 11225; this test program moves every window's
// listener to a free port, which the window must take.
TEST_F(CrossLineWidgetTest, ServerStartsOnTheFirstTurnOfTheEventLoop)
{
    // programCallerPort stays 11225. The check further down shows that the listener actually bound
    // a different port.
    EXPECT_EQ(CrossLineWidget::programCallerPort, 11225);
    DebugCapture dbg;
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    ASSERT_NE(window.findChild<HVXQAWebSocketServer *>(), nullptr);
    // Nothing is started during construction, and no port is bound yet.
    EXPECT_EQ(dbg.count(QStringLiteral("HVXQAWebSocketServer::start()")), 0);
    EXPECT_EQ(listeningPort(window), 0);
    // One turn of the event loop is enough for the deferred start to run.
    QCoreApplication::processEvents();
    // Exactly one start line, and it reports listening.
    EXPECT_EQ(dbg.lines().filter(QStringLiteral("HVXQAWebSocketServer::start()")),
              QStringList{QStringLiteral("HVXQAWebSocketServer::start() listens")});
    EXPECT_NE(listeningPort(window), 0);
    // Bound to a real port, and not the program's own.
    EXPECT_NE(listeningPort(window), CrossLineWidget::programCallerPort);
}

// caller says whether a client connects before closing. destroyRightAfter destroys the window as
// soon as exec() returns.
struct CloseCase {
    const char *name;
    bool caller;
    bool destroyRightAfter; // as main does once the event loop has returned
};

// Names the case in gtest failure output.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetCloseTest : public CrossLineWidgetTest,
                                 public ::testing::WithParamInterface<CloseCase>
{
};

// Closing the shown window ends the event loop and tells the caller once.
TEST_P(CrossLineWidgetCloseTest, ClosingEndsTheLoopAndTellsTheCaller)
{
    const CloseCase &c = GetParam();
    // QSignalSpy stores signal arguments in QVariants, so QWebSocket* must be a registered
    // metatype.
    qRegisterMetaType<QWebSocket *>();
    auto window = std::make_unique<CrossLineWidget>(CrossLineWidget::POSTPROCESSING);
    auto *server = window->findChild<HVXQAWebSocketServer *>();
    ASSERT_NE(server, nullptr);
    // The spy exists before the loop turns, so the hand-over of the client cannot be missed.
    QSignalSpy handOvers(server, &HVXQAWebSocketServer::newClientConnection);
    QCoreApplication::processEvents();
    // The listener is started on the first loop turn, so the port is known only after
    // processEvents.
    const quint16 port = listeningPort(*window);
    ASSERT_NE(port, 0);

    QWebSocket client;
    QStringList received;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { received << text; });
    if (c.caller) {
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        // Waits up to 5 s for the server to hand the new connection over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return handOvers.count() == 1; }, 5000));
        // The hand-over made it the current caller.
        ASSERT_EQ(Inspector::clientSocket(*window), handOvers.at(0).at(0).value<QWebSocket *>());
    }

    window->show();
    bool timedOut = false;
    // close() is queued as the loop's first event, so exec() is already running when the window
    // closes.
    QTimer::singleShot(0, window.get(), &QWidget::close);
    // Ends the loop when the window does not; it goes with the test, so it
    // never fires into a later one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    deadline.start(5000);
    QApplication::exec();
    // The window's close, not the deadline, must have ended the loop.
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(window->isVisible());
    // Destroying here checks that the closing message still reaches the client after the window is
    // gone.
    if (c.destroyRightAfter)
        window.reset();

    if (c.caller) {
        // With a caller, the message must arrive within 5 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.contains(closedMessage); }, 5000));
    }
    // The extra 200 ms lets a second message arrive, so a duplicate would be caught.
    QTest::qWait(200);
    EXPECT_EQ(received.count(closedMessage), c.caller ? 1 : 0) << received.join('|').toStdString();
}

// A caller with the window kept, a caller with the window destroyed, and no caller.
INSTANTIATE_TEST_SUITE_P(
    Callers, CrossLineWidgetCloseTest,
    ::testing::Values(CloseCase{"WithCaller", true, false},
                      CloseCase{"WithCallerWindowDestroyed", true, true},
                      CloseCase{"WithoutCaller", false, true}),
    [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The program's end, by the caller or the user, frees the caller's port as
// soon as the event loop ends, before the window (and its chart, however
// large) is destroyed: a window started again can listen at once.
struct EndCase {
    const char *name;
    void (*end)(CrossLineWidget &window);
};

// Names the case in gtest failure output.
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrossLineWidgetEndTest : public CrossLineWidgetTest, public ::testing::WithParamInterface<EndCase>
{
};

// Whichever way the program ends, another listener can bind the caller's port as soon as exec()
// returns, while the window still exists.
TEST_P(CrossLineWidgetEndTest, PortIsFreeWhenTheEventLoopEnds)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    QCoreApplication::processEvents();
    const quint16 port = listeningPort(window);
    ASSERT_NE(port, 0);
    {
        // Binding the same port must fail, which shows the window holds it. The scope releases
        // this probe.
        QTcpServer taken;
        ASSERT_FALSE(taken.listen(QHostAddress::Any, port)) << "the window does not listen";
    }

    window.show();
    bool timedOut = false;
    // The end is triggered from inside the loop, as a caller message or a user's close would be.
    QTimer::singleShot(0, &window, [&] { GetParam().end(window); });
    // Ends the loop when the window does not; it goes with the test, so it
    // never fires into a later one.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    deadline.start(5000);
    QApplication::exec();
    ASSERT_FALSE(timedOut);

    // The window is still alive here, so the port was freed at the loop's end and not by
    // destruction.
    QTcpServer next;
    EXPECT_TRUE(next.listen(QHostAddress::Any, port)) << next.errorString().toStdString();
}

// One case ends through the caller's terminate message, the other through the window's close.
INSTANTIATE_TEST_SUITE_P(
    Ends, CrossLineWidgetEndTest,
    ::testing::Values(
        EndCase{"TerminateMessage",
                [](CrossLineWidget &window) {
                    window.processWebSocketMessage(QStringLiteral("$DAVARIV,CALIBRATION,TERMINATE_CALIB"));
                }},
        EndCase{"WindowClosed", [](CrossLineWidget &window) { window.close(); }}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

// Closing the window also hides the progress and message windows it owns.
TEST_F(CrossLineWidgetTest, ClosingHidesTheProgressWindows)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    CHVXQA_Tasks_Progress *progress = Inspector::tasksProgress(window);
    ASSERT_NE(progress, nullptr);
    // The progress object is the window's child, so it is destroyed with the window.
    EXPECT_EQ(progress->parent(), &window);
    // Both calls show windows of their own, which must be hidden by the close.
    progress->showProgress();
    progress->showMessages();
    window.show();
    window.close();
    // No top-level widget may remain visible.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible()) << widget->metaObject()->className();
}

// ---- Screenshot ----

TEST_F(CrossLineWidgetTest, ScreenshotShowsTheFormLayout)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    // A fixed size, so the layout check and the saved image do not depend on the screen.
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(1100); // one clock tick
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // grab() works in device pixels, so at a ratio of 2 the image is 2560 by 1600.
    EXPECT_EQ(shot.size(), QSize(1280, 800) * window.devicePixelRatioF());

    // The left pane (legend, controls) stands left of the chart pane.
    Ui::CalibrationWidget *ui = Inspector::ui(window);
    // Both rectangles are mapped into window coordinates so they can be compared.
    const QRect legend(ui->listWidget->mapTo(&window, QPoint()), ui->listWidget->size());
    const QRect graph(ui->graphicWidget->mapTo(&window, QPoint()), ui->graphicWidget->size());
    EXPECT_TRUE(ui->listWidget->isVisible());
    EXPECT_TRUE(ui->graphicWidget->isVisible());
    EXPECT_LT(legend.right(), graph.left());

    // Saved to RIDUR_SCREENSHOT_DIR, else to RIDUR_TEST_SANDBOX, else to the temporary folder.
    QString folder = qEnvironmentVariable("RIDUR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("RIDUR_TEST_SANDBOX", QDir::tempPath());
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("crosslinewidget.png"))));
}

// ---- Data thread ----

class ThreadedCrossLineWidgetTest : public CrossLineWidgetTest
{
};

// The data object lives in a thread the window owns, separate from the GUI thread.
TEST_F(ThreadedCrossLineWidgetTest, DataObjectRunsInItsOwnThread)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    CrossLineData *data = Inspector::crossLineData(window);
    QThread *thread = Inspector::dataThread(window);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(thread, nullptr);
    // Qt refuses to move an object that has a parent to another thread, so the data object has
    // none. The thread is parented to the window.
    EXPECT_EQ(data->parent(), nullptr);
    EXPECT_EQ(thread->parent(), &window);
    EXPECT_EQ(data->thread(), thread);
    // The thread may start after construction returns, so this waits up to 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isRunning(); }, 2000));
    EXPECT_NE(thread, QThread::currentThread());
}

// The destructor waits for a job that runs in the data thread.
TEST_F(ThreadedCrossLineWidgetTest, DestructorWaitsForTheRunningJob)
{
    auto window = std::make_unique<CrossLineWidget>(CrossLineWidget::POSTPROCESSING);
    CrossLineData *data = Inspector::crossLineData(*window);
    QSemaphore started;
    std::atomic<bool> finished{false};
    // A queued call runs in the thread of the data object.
    QMetaObject::invokeMethod(
        data,
        [&] {
            started.release();
            QThread::msleep(300);
            finished = true;
        },
        Qt::QueuedConnection);
    // The job is known to be running before the window is destroyed mid-job.
    ASSERT_TRUE(started.tryAcquire(1, 5000));
    window.reset();
    // The 300 ms job was done by the time destruction returned.
    EXPECT_TRUE(finished);
    // The data object outlives the window.
    EXPECT_TRUE(data->rawFiles().isEmpty());
}

// A job that never returns (an open or read blocked for good) holds the data
// thread; the job below waits for the test's release instead, at most 30 s.
class ThreadedShutdownTest : public ThreadedCrossLineWidgetTest
{
protected:
    void SetUp() override
    {
        ThreadedCrossLineWidgetTest::SetUp();
        // Each test gets a new window whose data thread is already busy.
        window = std::make_unique<CrossLineWidget>(CrossLineWidget::POSTPROCESSING);
        thread = Inspector::dataThread(*window);
        data = Inspector::crossLineData(*window);
        QMetaObject::invokeMethod(
            data,
            [this] {
                started.release();
                release.tryAcquire(1, 30000);
            },
            Qt::QueuedConnection);
        // Before the test body runs, the job must be running and holding the thread.
        ASSERT_TRUE(started.tryAcquire(1, 5000));
    }

    void TearDown() override
    {
        // The window is destroyed while the job still holds the thread; only then is the job
        // released.
        window.reset();
        release.release();
        // Left behind by the window: joined and deleted here, after its end
        // has been taken up as the window does it.
        if (thread && !thread->parent()) {
            EXPECT_TRUE(thread->wait(10000));
            data->handoff().takeThreadEnd();
            delete thread;
        }
        ThreadedCrossLineWidgetTest::TearDown();
    }

    // The window under test, its data thread and data object, and the semaphores the blocking job
    // signals and waits on.
    std::unique_ptr<CrossLineWidget> window;
    QThread *thread = nullptr;
    CrossLineData *data = nullptr;
    QSemaphore started;
    QSemaphore release;
};

// Stopping gives up after its wait, closes the listener, and warns once.
TEST_F(ThreadedShutdownTest, StoppingGivesUpClosesTheListenerAndWarns)
{
    QCoreApplication::processEvents();
    const quint16 port = listeningPort(*window);
    ASSERT_NE(port, 0);
    auto *listener = window->findChild<QWebSocketServer *>();
    ASSERT_NE(listener, nullptr);
    ASSERT_TRUE(listener->isListening());

    const QStringList warning{
        "CrossLineWidget: the data thread did not finish within 300 ms; ending without it"};
    LogCapture cap("Rerozadoz");
    QElapsedTimer timer;
    timer.start();
    // stopDataThread returns false when the thread has not finished within the 300 ms asked for.
    EXPECT_FALSE(window->stopDataThread(300));
    // The call is bounded by its wait and does not wait for the job.
    EXPECT_LT(timer.elapsed(), 10000);
    // The listener is closed even though the thread did not stop.
    EXPECT_FALSE(listener->isListening());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    // Nothing accepts a connection on the freed port.
    EXPECT_FALSE(probe.waitForConnected(2000));
    EXPECT_EQ(cap.messages(log4cplus::WARN_LOG_LEVEL), warning);
    // The thread is still running and detached from the window, so the window's destruction does
    // not delete it.
    EXPECT_TRUE(thread->isRunning());
    EXPECT_EQ(thread->parent(), nullptr); // not deleted with the window

    // Later calls, the destructor's among them, give up without waiting
    // again: no second warning, and the destructor does not wait for the
    // job, which holds the thread for 30 s.
    EXPECT_FALSE(window->stopDataThread(300));
    timer.restart();
    window.reset();
    // Well under the job's 30 s, so the destructor did not wait for it.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(cap.messages(log4cplus::WARN_LOG_LEVEL), warning);
    EXPECT_TRUE(thread->isRunning());
}

// Without an earlier stop, the destructor waits its full dataThreadStopWaitMs and then ends
// without the thread.
TEST_F(ThreadedShutdownTest, DestructorEndsAfterItsWait)
{
    LogCapture cap("Rerozadoz");
    QElapsedTimer timer;
    timer.start();
    window.reset();
    const qint64 elapsed = timer.elapsed();
    // At least the configured wait, less 100 ms for timer granularity. The warning below shows
    // 5000 ms for it.
    EXPECT_GE(elapsed, qint64(CrossLineWidget::dataThreadStopWaitMs) - 100);
    EXPECT_LT(elapsed, qint64(CrossLineWidget::dataThreadStopWaitMs) + 10000);
    EXPECT_EQ(cap.messages(log4cplus::WARN_LOG_LEVEL),
              QStringList{"CrossLineWidget: the data thread did not finish within 5000 ms; ending without it"});
    EXPECT_TRUE(thread->isRunning());
}

// The five cross-thread connections exist, and each request runs in the
// data thread. The data object's own slots are taken off first, so that the
// probes run alone.
TEST_F(ThreadedCrossLineWidgetTest, RequestsAreDeliveredInTheDataThread)
{
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    CrossLineData *data = Inspector::crossLineData(window);
    // A true result shows the reply connection existed; removing it keeps the window's slots out
    // of the probes.
    EXPECT_TRUE(QObject::disconnect(data, &CrossLineData::regionDataReady, &window,
                                    &CrossLineWidget::regionDataReady));
    EXPECT_TRUE(QObject::disconnect(data, &CrossLineData::sigRecalcDone, &window,
                                    &CrossLineWidget::recalcDone));

    using Signal = void (CrossLineWidget::*)();
    using Slot = void (CrossLineData::*)();
    // The three request signals and the slots they are wired to; with the two replies above, these
    // make the five connections.
    const std::pair<Signal, Slot> requests[] = {
        {&CrossLineWidget::requestRegionData, &CrossLineData::generateRegionData},
        {&CrossLineWidget::reqRecalculatedDepths, &CrossLineData::recalculatedDepths},
        {&CrossLineWidget::reqRecalculatedPreviewDepths, &CrossLineData::recalculatedPreviewDepths},
    };
    for (const auto &request : requests) {
        // The real slot is removed, so only the probe runs for this request.
        EXPECT_TRUE(QObject::disconnect(&window, request.first, data, request.second));
        std::atomic<Qt::HANDLE> handledIn{nullptr};
        // With the data object as context, the lambda runs in that object's thread as a queued
        // call, because the emitter lives in another thread.
        QObject::connect(&window, request.first, data,
                         [&] { handledIn = QThread::currentThreadId(); });
        emit(window.*request.first)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return handledIn.load() != nullptr; }, 5000));
        // The probe ran in a thread other than the test's.
        EXPECT_NE(handledIn.load(), QThread::currentThreadId());
        // Removes every remaining connection from this signal to the data object (the probe)
        // before the next request.
        QObject::disconnect(&window, request.first, data, nullptr);
    }
}

} // namespace
