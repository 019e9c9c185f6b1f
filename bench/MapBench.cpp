// The map's figures, each with its ratio to the goal: start to the first map
// frame (against a bare Qt window's first frame), pan and zoom frames with
// 500 icons (against none), floor switches up to the new floor's frame, and
// the memory after every floor was panned at full zoom.
//
//   build/bench/map_bench
#include "MuseumServer.h"

#include "app/AppDelegate.h"
#include "app/CustomNavigationController.h"
#include "map/MapViewController.h"
#include "platform/Application.h"
#include "platform/Image.h"
#include "platform/TiledImageView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/DataManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// CPU time of this thread, in ms: the work of a frame whatever else the
// machine does meanwhile.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the whole process so far (every thread), in ms.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0)
                                          : QStringLiteral("?");
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

void report(const char* figure, double value, const char* unit, double goal)
{
    std::printf("%-58s %9.2f %-3s goal %7.1f  ratio %.2f %s\n", figure, value, unit, goal, value / goal,
                value <= goal ? "ok" : "OVER");
}

// The guide as the start-up builds it: the map in the root navigation of a
// visible window.
struct Guide {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<MapViewController> map = std::make_shared<MapViewController>();
    std::shared_ptr<CustomNavigationController> navigation = std::make_shared<CustomNavigationController>(map);
    Guide()
    {
        window->setBackgroundColor(Qt::white);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    ~Guide() { window->setRootViewController(nullptr); }
};

// Every tile the floor view shows at this offset, decoded.
void loadTiles(MapViewController& map)
{
    waitFor([&] { return map.floorMap()->loadVisibleTiles(); });
}

// A child process: a bare Qt window, or the guide as the start-up builds it,
// up to its first frame.
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (QString::fromLocal8Bit(argv[2]) == QLatin1String("bare")) {
        QLabel window(QStringLiteral("自然博物馆"));
        window.resize(1024, 768);
        window.show();
        window.repaint();
    } else {
        platform::UserDefaults::standardUserDefaults().setArgument(QString::fromLocal8Bit(argv[3]),
                                                                   QString::fromLatin1(DataManager::kServerAddressKey));
        auto delegate = std::make_shared<AppDelegate>([] { return std::make_shared<MapViewController>(); });
        platform::Application::shared().setDelegate(delegate);
        platform::Application::shared().finishLaunching();
        delegate->window()->graphicsView()->viewport()->repaint();
    }
    std::printf("frame %.3f\n", processCpuMs());
    std::fflush(stdout);
    std::quick_exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir storage;
    qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QApplication app(argc, argv);
    museumserver::MuseumServer museum;
    if (!museum.start()) {
        std::fprintf(stderr, "map_bench: the demo museum does not start: %s\n", qPrintable(museum.error()));
        return 1;
    }
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    std::printf("map_bench: the map against the demo museum, offscreen, 1024 x 768; load average %s on %d cores\n"
                "(wall times include waiting for a core on a busy machine; CPU times are the work itself)\n\n",
                qPrintable(loadAverage()), QThread::idealThreadCount());

    // ---- start to the first frame, against a bare Qt window ----
    // Each start is a process of its own (this program in a child mode), timed
    // from its launch to the line it prints after its first frame.
    // The wall time, and the CPU time the child used up to its first frame.
    const auto launch = [&](const QString& mode, std::vector<double>& wall, std::vector<double>& cpu) {
        QProcess child;
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, museum.baseUrl()});
        waitFor([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 30000);
        wall.push_back(ms(timer));
        cpu.push_back(QString::fromLatin1(child.readLine()).section(QLatin1Char(' '), 1).toDouble());
        child.waitForFinished(10000);
    };
    std::vector<double> bare, start, bareCpu, startCpu;
    for (int round = 0; round < 10; ++round) {
        launch(QStringLiteral("bare"), bare, bareCpu);
        launch(QStringLiteral("guide"), start, startCpu);
    }
    const double bareMedian = percentile(bare, 0.5), startMedian = percentile(start, 0.5);
    const double bareCpuMedian = percentile(bareCpu, 0.5), startCpuMedian = percentile(startCpu, 0.5);
    std::printf("launch to the first map frame, median of 10: %.1f ms wall, %.1f ms CPU; a bare Qt window's first "
                "frame: %.1f ms wall, %.1f ms CPU\n",
                startMedian, startCpuMedian, bareMedian, bareCpuMedian);
    report("  launch to the first map frame / 1.5 x the bare window (wall)", startMedian, "ms", 1.5 * bareMedian);
    report("  launch to the first map frame (wall)", startMedian, "ms", 400);
    report("  launch to the first map frame / 1.5 x the bare window (CPU)", startCpuMedian, "ms", 1.5 * bareCpuMedian);
    report("  launch to the first map frame (CPU)", startCpuMedian, "ms", 400);

    // ---- pan and zoom frames, with and without 500 icons ----
    Guide guide;
    MapViewController& map = *guide.map;
    waitFor([&] { return !map.mapIconViews().empty(); });
    std::vector<double> cpuTimes;
    const auto frames = [&] {
        std::vector<double> times;
        cpuTimes.clear();
        for (double zoom : {0.25, 0.5, 0.75, 1.0}) {
            map.mapSV()->setZoomScale(zoom);
            map.switchIconView();
            for (int pass = 0; pass < 2; ++pass) {
                for (int step = 0; step < 40; ++step) {
                    const QPointF offset(100 + step * 23.0 * zoom, 50 + step * 17.0 * zoom);
                    if (pass == 0) { // first the tiles of the way, so frames draw the right level
                        map.mapSV()->setContentOffset(offset);
                        loadTiles(map);
                        continue;
                    }
                    QElapsedTimer timer;
                    timer.start();
                    const double cpu = threadCpuMs();
                    map.mapSV()->setContentOffset(offset);
                    // The window's own paint, as the display shows a frame.
                    guide.window->graphicsView()->viewport()->repaint();
                    times.push_back(ms(timer));
                    cpuTimes.push_back(threadCpuMs() - cpu);
                }
            }
        }
        return times;
    };
    map.cleanAllMapIconViewWithout(-1);
    const std::vector<double> bareFrames = frames();
    const std::vector<double> bareFrameCpu = cpuTimes;
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        auto item = std::make_shared<InfoItem>();
        const int types[] = {0, 1, 2, 8, 9};
        item->setType(types[i % 5]);
        item->setTitle(QStringLiteral("信息点 %1").arg(i));
        item->setRelevanceName(QStringLiteral("Specimen %1").arg(i));
        item->setSid(model::Value(i));
        item->setPt(QPointF(300 + random.bounded(3500), 400 + random.bounded(2900)));
        auto icon = std::make_shared<MapIconView>(item, true);
        icon->setTag(item->type());
        map.floorMap()->addSubview(icon);
    }
    map.switchIconView();
    const std::vector<double> iconFrames = frames();
    const std::vector<double> iconCpu = cpuTimes;
    const double median = percentile(iconFrames, 0.5), p95 = percentile(iconFrames, 0.95);
    const double cpuMedian = percentile(iconCpu, 0.5), cpuP95 = percentile(iconCpu, 0.95);
    std::printf("\npan/zoom frames (zoom 0.25 to 1.0, %zu frames) with 500 icons: wall median %.2f ms, p95 %.2f ms; "
                "CPU median %.2f ms, p95 %.2f ms\n",
                iconFrames.size(), median, p95, cpuMedian, cpuP95);
    report("  frame with 500 icons, median (wall)", median, "ms", 8);
    report("  frame with 500 icons, 95th percentile (wall)", p95, "ms", 8);
    report("  frame with 500 icons, median (CPU)", cpuMedian, "ms", 8);
    report("  frame with 500 icons, 95th percentile (CPU)", cpuP95, "ms", 8);
    std::printf("  ratio to a frame without icons: %.2f wall, %.2f CPU\n", median / percentile(bareFrames, 0.5),
                cpuMedian / percentile(bareFrameCpu, 0.5));
    for (size_t zoom = 0; zoom < 4; ++zoom) {
        const std::vector<double> at(iconCpu.begin() + long(zoom * 40), iconCpu.begin() + long(zoom * 40 + 40));
        std::printf("  at zoom %.2f: CPU median %.2f ms, p95 %.2f ms\n", 0.25 * double(zoom + 1), percentile(at, 0.5),
                    percentile(at, 0.95));
    }

    // ---- floor switches up to the new floor's frame ----
    map.cleanAllMapIconViewWithout(-1); // the 500 icons of the frames above
    std::printf("\nfloor switches without animation:\n");
    std::vector<double> first, again;
    for (int round = 0; round < 2; ++round) {
        for (int floor : {2, 3, 4, 5, 1}) {
            bool done = false;
            QElapsedTimer timer;
            timer.start();
            map.clickFloorBtWithFloorType(floor, false, [&](bool) { done = true; });
            const double switched = ms(timer);
            waitFor([&] { return done; });
            const double completed = ms(timer);
            guide.window->graphicsView()->viewport()->repaint();
            (round == 0 ? first : again).push_back(ms(timer));
            std::printf("  %s floor %d: switched in %.1f ms, points laid out at %.1f ms, frame at %.1f ms\n",
                        round == 0 ? "first visit," : "again,      ", floor, switched, completed, ms(timer));
        }
    }
    report("  floor switch, first visits (slowest)", *std::max_element(first.begin(), first.end()), "ms", 100);
    report("  floor switch, later visits (slowest)", *std::max_element(again.begin(), again.end()), "ms", 100);

    // ---- memory after every floor, panned at full zoom ----
    map.mapSV()->setZoomScale(1.0);
    for (int floor : {1, 2, 3, 4, 5}) {
        bool done = false;
        map.clickFloorBtWithFloorType(floor, false, [&](bool) { done = true; });
        waitFor([&] { return done; });
        for (double y = 0; y < MapViewController::kMapHeight; y += 600) {
            for (double x = 0; x < MapViewController::kMapWidth; x += 900) {
                map.mapSV()->setContentOffset(QPointF(x, y));
                guide.window->snapshot();
                loadTiles(map);
            }
        }
    }
    platform::TileCache::shared().waitForDecoding();
    QCoreApplication::processEvents();
    const double resident = residentMegabytes();
    std::printf("\nresident memory after all five floors panned at zoom 1.0: %.1f MB (tile cache %.1f MB)\n", resident,
                double(platform::TileCache::shared().cost()) / (1024 * 1024));
    report("  resident memory", resident, "MB", 200);
    museum.stop();
    return 0;
}
