// Memory over a long working session with the calibration window: a survey
// of 12 lines (4 raw files each), then CYCLES cycles (default 300) of what
// the caller and the surveyor do, through the window's own roads:
//   - a new caller names 8 to 12 lines and one of three cross lines
//     ("ADDLINE", "SETCORRIDOR", "SHOW"), and the load is drawn;
//   - the surveyor types a corridor width (a load), then an offset (a
//     recalculation; the first cycle asks for it with "Recalculate");
//   - two legend items are toggled;
//   - every fifth cycle the X display type changes, and back the next time.
// Every tenth cycle is in one and the same state (12 lines, the first cross
// line, the first X type); there it prints the heap in use (glibc's
// mallinfo2), the resident size, the charts released so far and the legend
// markers still alive of all the charts seen (each chart's markers are
// watched from the moment a step has drawn it), then the growth per cycle
// between the first sample after set-up (cycle 10) and this one. Not a
// Google Benchmark; run from the build folder, in a network namespace of
// its own (a width change sends a UDP sentence), with
// QT_QPA_PLATFORM=offscreen or under tests/common/xvfb_session.sh:
//   unshare --net bash -c 'ip link set lo up && bench/bench_session_memory 300'
// A second argument names the folder for the survey and the settings
// (default: the bench's data folder in the build folder).
#include "crosslinedata.h"
#include "crosslinewidget.h"
#include "crosslinewidget_access.h"
#include "surveygenerator.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSettings>

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

QT_CHARTS_USE_NAMESPACE

using Inspector = CrossLineWidgetInspector;

namespace {

constexpr int surveyLines = 12;
constexpr int filesPerLine = 4;

bool waitIdle(CrossLineWidget &window)
{
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::processEvents();
    while (window.dataThreadBusy()) {
        if (timer.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents();
    return true;
}

// Bytes the allocator has handed out and not taken back; -1 where unknown.
long heapInUse()
{
#ifdef __GLIBC__
    return long(mallinfo2().uordblks);
#else
    return -1;
#endif
}

// Resident size in kB from /proc; -1 where unknown.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Legend markers of every chart seen, less those destroyed.
class MarkerWatch
{
public:
    void watch(QChart *chart)
    {
        if (!chart)
            return;
        if (!charts.contains(chart)) {
            charts.insert(chart);
            QObject::connect(chart, &QObject::destroyed, &context, [this, chart] {
                ++chartsReleased;
                charts.remove(chart);
            });
        }
        for (QLegendMarker *marker : chart->legend()->markers()) {
            if (seen.contains(marker))
                continue;
            seen.insert(marker);
            ++alive;
            QObject::connect(marker, &QObject::destroyed, &context, [this, marker] {
                --alive;
                seen.remove(marker);
            });
        }
    }
    int alive = 0;
    int chartsReleased = 0;

private:
    QSet<QObject *> seen;
    QSet<QObject *> charts;
    QObject context; // ends the connections with the watch
};

} // namespace

int main(int argc, char **argv)
{
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 300;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(RIDUR_BENCH_DATA_DIR);
    QDir().mkpath(root + "/config");
    QDir().mkpath(root + "/ProgramData");
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("ProgramData", (root + "/ProgramData").toUtf8());
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    log4cplus::Initializer logInit;
    log4cplus::Logger::getRoot().addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    QSettings(QStringLiteral("Zovadivuv Uzavuzod UD"), QStringLiteral("RID UR ErideDevid")).clear();

    // The survey: 12 lines through the origin, one every 15 degrees.
    nexra::SurveyConfig cfg;
    cfg.seafloor.depth = 40;
    cfg.seafloor.slopeEast = 0.01;
    cfg.sonar.beamCount = 128;
    for (int i = 0; i < surveyLines; ++i) {
        nexra::SurveyLine line;
        const double h = i * 15.0 * M_PI / 180.0;
        line.start = nexra::offsetPosition(60.0, 5.0, h, 0, -150);
        line.end = nexra::offsetPosition(60.0, 5.0, h, 0, 150);
        line.pingsPerFile = 38; // 150 pings, 4 files
        cfg.lines << line;
    }
    const QString surveyDir = root + "/survey";
    QStringList files;
    if (!QDir(surveyDir).exists()) {
        nexra::SurveyGenerator generator(cfg);
        if (!generator.write(surveyDir, &files))
            return 1;
    }
    files = QDir(surveyDir).entryList({"*.nexra"}, QDir::Files, QDir::Name);
    if (files.size() != surveyLines * filesPerLine) {
        std::fprintf(stderr, "%d raw files, not %d\n", int(files.size()), surveyLines * filesPerLine);
        return 1;
    }
    for (QString &f : files)
        f = surveyDir + "/" + f;

    // Three cross lines through the origin, 200 m long, in projected centimetres.
    nexra::SurveyProjection projection;
    QList<QVector<qint32>> crossLines;
    for (double headingDeg : {30.0, 75.0, 135.0}) {
        const double h = headingDeg * M_PI / 180.0;
        const nexra::GeoPoint s = nexra::offsetPosition(60.0, 5.0, h, 0, -100);
        const nexra::GeoPoint e = nexra::offsetPosition(60.0, 5.0, h, 0, 100);
        double sn = 0, se = 0, en = 0, ee = 0;
        projection.toProjected(s.latitude, s.longitude, &sn, &se);
        projection.toProjected(e.latitude, e.longitude, &en, &ee);
        crossLines << QVector<qint32>{qint32(se), qint32(sn), qint32(ee), qint32(en)};
    }
    const QString projectionFile = root + "/projection.txt";
    {
        QFile f(projectionFile);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("<tag>\nEPSG:4326\n+proj=merc +units=cm +ellps=WGS84\n");
    }

    CrossLineWidget::setCorridorWidthPort(25035);
    CrossLineWidget window(CrossLineWidget::POSTPROCESSING);
    auto *ui = Inspector::ui(window);
    window.setProjectionFile(projectionFile);
    window.resize(1015, 1032);
    window.show();
    waitIdle(window);
    MarkerWatch markers;
    std::srand(29);

    long firstHeap = -1, firstRss = -1;
    int firstCycle = 0;
    for (int cycle = 0; cycle <= cycles; ++cycle) {
        const bool sample = cycle % 10 == 0;
        const int lineCount = sample ? surveyLines : 8 + std::rand() % 5;
        const int cross = sample ? 0 : std::rand() % 3;
        QStringList named;
        for (int line = 0; line < lineCount; ++line)
            for (int file = 0; file < filesPerLine; ++file)
                named << files.at(line * filesPerLine + file);
        window.processWebSocketMessage("$DAVARIV,CALIBRATION,ADDLINE,LINE=" + named.join(';'));
        const QVector<qint32> &c = crossLines.at(cross);
        window.processWebSocketMessage(QStringLiteral("$DAVARIV,CALIBRATION,SETCORRIDOR,STARTX=%1,STARTY=%2,ENDX=%3,ENDY=%4")
                                           .arg(c[0]).arg(c[1]).arg(c[2]).arg(c[3]));
        window.processWebSocketMessage("$DAVARIV,CALIBRATION,SHOW");
        if (!waitIdle(window))
            return 2;
        markers.watch(Inspector::chart(window));

        // A width typed, then an offset.
        ui->corridorWidth->setValue(cycle % 2 ? 20.0 : 25.0);
        if (!waitIdle(window))
            return 2;
        markers.watch(Inspector::chart(window));
        ui->att1R->setValue(cycle % 2 ? 0.5 : 0.25);
        if (cycle == 0)
            ui->recalculateButton->click();
        if (!waitIdle(window))
            return 2;
        markers.watch(Inspector::chart(window));

        // Two legend items toggled.
        for (int row : {0, 1}) {
            if (row < ui->listWidget->count()) {
                QListWidgetItem *item = ui->listWidget->item(row);
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            }
        }
        if (cycle % 5 == 0 && cycle > 0) {
            ui->displayTypeXSelect->setCurrentIndex(ui->displayTypeXSelect->currentIndex() == 0 ? 3 : 0);
            if (!waitIdle(window))
                return 2;
            markers.watch(Inspector::chart(window));
        }
        window.repaint();
        QCoreApplication::processEvents();

        if (sample) {
            const long heap = heapInUse();
            const long rss = residentKb();
            if (firstHeap < 0 && cycle >= 10) {
                firstHeap = heap;
                firstRss = rss;
                firstCycle = cycle;
            }
            std::printf("cycle %4d  heap in use %8.1f kB  resident %7ld kB  charts released %5d  live legend markers %6d  "
                        "legend rows %d\n",
                        cycle, heap / 1024.0, rss, markers.chartsReleased, markers.alive, ui->listWidget->count());
            if (firstHeap >= 0 && cycle > firstCycle)
                std::printf("            per cycle since cycle %d: heap %+.2f kB, resident %+.2f kB\n", firstCycle,
                            (heap - firstHeap) / 1024.0 / (cycle - firstCycle),
                            double(rss - firstRss) / (cycle - firstCycle));
            std::fflush(stdout);
        }
    }
    return 0;
}
