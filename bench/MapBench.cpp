// The map's figures, each judged on CPU time (which a loaded machine does not
// inflate) with the wall time beside it and its ratio to the goal:
//   launch    start to the first painted map frame, as this program builds
//             the guide and runs its event loop, against a bare Qt window's
//             first painted frame (process CPU; every start on one core);
//   program   the built museum-guide started with --screenshot against the
//             demo museum, against a bare window started the same way (the
//             main thread's CPU up to the first painted frame);
//   frames    pan and zoom frames with 500 icons at each zoom the map settles on;
//   floors    a floor switch up to the new floor's frame with its icons laid
//             out, first visits and later ones;
//   route     the route card's show button: from the museum's answer to the
//             frame that shows the route;
//   memory    resident memory after every floor was panned at full zoom.
//
//   build/bench/map_bench [section ...]     (all sections when none is named)
#include "BenchSupport.h"
#include "MuseumServer.h"

#include "app/AppDelegate.h"
#include "app/CustomNavigationController.h"
#include "map/MapViewController.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/TiledImageView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "routes/DisplayRouteList.h"
#include "routes/MyVisitRouteView.h"
#include "routes/VisitRouteViewController.h"
#include "service/DataManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

using bench::Guide;
using bench::loadAverage;
using bench::ms;
using bench::processCpuMs;
using bench::residentMegabytes;
using bench::threadCpuMs;
using bench::waitFor;

// A span of work: wall time and this thread's CPU time.
class Stopwatch {
public:
    Stopwatch()
        : cpu_(threadCpuMs())
    {
        wall_.start();
    }
    double wall() const { return ms(wall_); }
    double cpu() const { return threadCpuMs() - cpu_; }

private:
    QElapsedTimer wall_;
    double cpu_;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// A figure judged on CPU time, the wall time beside it.
void report(const QString& figure, double cpu, double wall, double goal)
{
    std::printf("  %-54s CPU %7.2f ms (wall %7.2f)  goal %6.1f  ratio %.2f %s\n", qPrintable(figure), cpu, wall,
                goal, cpu / goal, cpu <= goal ? "ok" : "OVER");
}

void reportValue(const QString& figure, double value, const char* unit, double goal)
{
    std::printf("  %-54s %11.2f %-3s %13s goal %6.1f  ratio %.2f %s\n", qPrintable(figure), value, unit, "", goal,
                value / goal, value <= goal ? "ok" : "OVER");
}

// Every tile the floor view shows at this offset, decoded.
void loadTiles(MapViewController& map)
{
    waitFor([&] { return map.floorMap()->loadVisibleTiles(); });
}

// Until no icon of the map moves or fades any more.
void settleIcons(MapViewController& map)
{
    waitFor([&] {
        const auto icons = map.mapIconViews();
        return std::none_of(icons.begin(), icons.end(), [](const MapIconViewPtr& icon) {
            return icon->hasRunningAnimations();
        });
    });
}

// The line the guide's window logs at its first frame (category
// museum.platform.startup), which the children print the same way.
void printFirstFrame()
{
    std::printf("first frame: main thread CPU %.3f ms, process CPU %.3f ms\n", threadCpuMs(), processCpuMs());
    std::fflush(stdout);
}

// Prints the CPU time of this thread at the first paint of `widget`'s
// window and leaves.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const bool result = QObject::eventFilter(watched, event);
            QMetaObject::invokeMethod(
                this,
                [] {
                    printFirstFrame();
                    std::quick_exit(0);
                },
                Qt::QueuedConnection);
            return result;
        }
        return false;
    }
};

// A child process up to its first painted frame, through the event loop as a
// program starts: a bare Qt window ("bare"), or the guide as the start-up
// builds it ("guide").
int child(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    FirstPaint first;
    if (mode == QLatin1String("bare")) {
        auto* window = new QLabel(QStringLiteral("自然博物馆"));
        window->installEventFilter(&first);
        window->resize(1024, 768);
        window->show();
        return app.exec();
    }
    platform::UserDefaults::standardUserDefaults().setArgument(QString::fromLocal8Bit(argv[3]),
                                                               QString::fromLatin1(DataManager::kServerAddressKey));
    auto delegate = std::make_shared<AppDelegate>([] { return std::make_shared<MapViewController>(); });
    platform::Application::shared().setDelegate(delegate);
    platform::Application::shared().finishLaunching();
    delegate->window()->graphicsView()->viewport()->installEventFilter(&first);
    return app.exec();
}

// Wall time to the line a child prints at its first frame, and the CPU time
// it reports there: the process's or the main thread's.
struct Launch {
    double wall = 0, cpu = 0;
};
enum class Cpu { Process, MainThread };

// Every start runs on one core, the one the bench was on when it first
// started a child. The cores of a virtual machine differ in speed (other
// guests share their host's), and a start placed on a slow one, or moved
// between them, took up to a third more CPU time than the same start beside
// it: the guide and the bare window alternated on any core compared their
// cores more than themselves.
int startCore()
{
    static const int core = std::max(0, sched_getcpu());
    return core;
}

Launch launchChild(const QString& program, const QStringList& arguments, Cpu which,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    const int core = startCore();
    child.setChildProcessModifier([core] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
    });
    child.setProcessChannelMode(QProcess::MergedChannels);
    Launch launch;
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    QByteArray line;
    waitFor(
        [&] {
            while (child.canReadLine()) {
                line = child.readLine();
                if (line.contains("first frame: "))
                    return true;
            }
            return child.state() == QProcess::NotRunning;
        },
        30000);
    launch.wall = ms(timer);
    const QRegularExpression figure(which == Cpu::Process ? QStringLiteral("process CPU ([0-9.]+) ms")
                                                          : QStringLiteral("main thread CPU ([0-9.]+) ms"));
    launch.cpu = figure.match(QString::fromLatin1(line)).captured(1).toDouble();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    return launch;
}

struct Medians {
    double wall, cpu;
};
Medians medians(const std::vector<Launch>& launches)
{
    std::vector<double> wall, cpu;
    for (const Launch& launch : launches) {
        wall.push_back(launch.wall);
        cpu.push_back(launch.cpu);
    }
    return {percentile(wall, 0.5), percentile(cpu, 0.5)};
}

// ---- start to the first frame, against a bare Qt window ----
// Each start is a process of its own (this program in a child mode), timed
// from its launch to the line it prints after its first frame.
void launchFigures(const museumserver::MuseumServer& museum)
{
    std::vector<Launch> bare, guide;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < 10; ++round) {
        bare.push_back(launchChild(self, {QStringLiteral("--child"), QStringLiteral("bare"), museum.baseUrl()}, Cpu::Process));
        guide.push_back(launchChild(self, {QStringLiteral("--child"), QStringLiteral("guide"), museum.baseUrl()}, Cpu::Process));
    }
    const Medians b = medians(bare), g = medians(guide);
    std::printf("launch to the first map frame, median of 10 alternated starts on core %d: %.1f ms CPU (%.1f ms wall); "
                "a bare Qt window's first frame: %.1f ms CPU (%.1f ms wall)\n",
                startCore(), g.cpu, g.wall, b.cpu, b.wall);
    report(QStringLiteral("launch to the first map frame"), g.cpu, g.wall, 300);
    report(QStringLiteral("launch to the first map frame / 1.3 x the bare window"), g.cpu, g.wall, 1.3 * b.cpu);
}

// ---- the built program to its first frame, against a bare Qt window ----
void programFigures(const museumserver::MuseumServer& museum)
{
    QTemporaryDir storage, shots;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MUSEUM_STORAGE_DIR"), storage.path());
    // The window's startup category reports the first frame with the main
    // thread's CPU time.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("museum.platform.startup.info=true"));
    const QString program = QStringLiteral(MUSEUM_GUIDE_PROGRAM);
    const QStringList arguments{QStringLiteral("--screenshot"), shots.filePath(QStringLiteral("shot.png")),
                                QStringLiteral("--server"), museum.baseUrl()};
    const QString self = QCoreApplication::applicationFilePath();
    // The guide's first start registers its settings; kiosks start it again
    // and again.
    launchChild(program, arguments, Cpu::MainThread, environment);
    std::vector<Launch> bare, guide;
    for (int round = 0; round < 10; ++round) {
        bare.push_back(
            launchChild(self, {QStringLiteral("--child"), QStringLiteral("bare"), museum.baseUrl()}, Cpu::MainThread, environment));
        guide.push_back(launchChild(program, arguments, Cpu::MainThread, environment));
    }
    const Medians b = medians(bare), g = medians(guide);
    std::printf("\nmuseum-guide --screenshot to its first painted frame, median of 10 alternated starts on core %d: main "
                "thread %.1f ms CPU (%.1f ms wall); a bare Qt window started the same way: %.1f ms CPU (%.1f ms wall)\n",
                startCore(), g.cpu, g.wall, b.cpu, b.wall);
    report(QStringLiteral("program to the first map frame"), g.cpu, g.wall, 300);
    report(QStringLiteral("program to the first map frame / 1.3 x the bare window"), g.cpu, g.wall, 1.3 * b.cpu);
}

// ---- pan and zoom frames, with and without 500 icons ----
constexpr double kZooms[] = {0.25, 0.5, 0.75, 1.0};
constexpr int kFramesPerZoom = 40;

struct Frames {
    std::vector<double> wall, cpu; // kFramesPerZoom per zoom, in kZooms order
};

Frames panFrames(Guide& guide)
{
    MapViewController& map = *guide.map;
    Frames frames;
    for (double zoom : kZooms) {
        map.mapSV()->setZoomScale(zoom);
        map.switchIconView();
        settleIcons(map);
        for (int pass = 0; pass < 2; ++pass) {
            for (int step = 0; step < kFramesPerZoom; ++step) {
                const QPointF offset(100 + step * 23.0 * zoom, 50 + step * 17.0 * zoom);
                if (pass == 0) { // first the tiles of the way, so frames draw the right level
                    map.mapSV()->setContentOffset(offset);
                    loadTiles(map);
                    continue;
                }
                const Stopwatch watch;
                map.mapSV()->setContentOffset(offset);
                guide.paint();
                frames.wall.push_back(watch.wall());
                frames.cpu.push_back(watch.cpu());
            }
        }
    }
    return frames;
}

void frameFigures(Guide& guide)
{
    MapViewController& map = *guide.map;
    waitFor([&] { return !map.mapIconViews().empty(); });
    map.cleanAllMapIconViewWithout(-1);
    const Frames bare = panFrames(guide);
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
    const Frames icons = panFrames(guide);
    std::printf("\npan/zoom frames with 500 icons, %d frames per zoom: CPU median %.2f ms, p95 %.2f ms (wall median "
                "%.2f ms, p95 %.2f ms); %.2f x the CPU of a frame without icons\n",
                kFramesPerZoom, percentile(icons.cpu, 0.5), percentile(icons.cpu, 0.95), percentile(icons.wall, 0.5),
                percentile(icons.wall, 0.95), percentile(icons.cpu, 0.5) / percentile(bare.cpu, 0.5));
    for (size_t z = 0; z < std::size(kZooms); ++z) {
        const auto part = [z](const std::vector<double>& all) {
            return std::vector<double>(all.begin() + long(z * kFramesPerZoom),
                                       all.begin() + long((z + 1) * kFramesPerZoom));
        };
        const std::vector<double> cpu = part(icons.cpu), wall = part(icons.wall);
        report(QStringLiteral("frame at zoom %1, median").arg(kZooms[z], 0, 'f', 2), percentile(cpu, 0.5),
               percentile(wall, 0.5), 8);
        report(QStringLiteral("frame at zoom %1, 95th percentile").arg(kZooms[z], 0, 'f', 2), percentile(cpu, 0.95),
               percentile(wall, 0.95), 8);
    }
    map.cleanAllMapIconViewWithout(-1); // the 500 icons
}

// ---- floor switches up to the new floor's frame ----
void floorFigures(Guide& guide)
{
    MapViewController& map = *guide.map;
    std::printf("\nfloor switches without animation, from the tap to the frame with the floor's icons laid out:\n");
    double firstCpu = 0, firstWall = 0, againCpu = 0, againWall = 0;
    for (int round = 0; round < 2; ++round) {
        for (int floor : {2, 3, 4, 5, 1}) {
            bool done = false;
            const Stopwatch watch;
            map.clickFloorBtWithFloorType(floor, false, [&](bool) { done = true; });
            const double switched = watch.cpu();
            waitFor([&] { return done; });
            const double laidOut = watch.cpu();
            guide.paint();
            const double cpu = watch.cpu(), wall = watch.wall();
            (round == 0 ? firstCpu : againCpu) = std::max(round == 0 ? firstCpu : againCpu, cpu);
            (round == 0 ? firstWall : againWall) = std::max(round == 0 ? firstWall : againWall, wall);
            std::printf("    %s floor %d: CPU switched %.1f ms, icons laid out %.1f ms, frame %.1f ms (wall %.1f ms)\n",
                        round == 0 ? "first visit," : "again,      ", floor, switched, laidOut, cpu, wall);
            // The icons' fade in, as a visitor would see it, before the next tap.
            settleIcons(map);
        }
    }
    report(QStringLiteral("floor switch, first visits (slowest)"), firstCpu, firstWall, 60);
    report(QStringLiteral("floor switch, later visits (slowest)"), againCpu, againWall, 30);
}

// ---- the route card's show button ----

// Stands between the route screen and the map: notes when the museum's
// answer is handed over.
class RouteHandOver : public VisitRouteViewControllerDelegate {
public:
    explicit RouteHandOver(MapViewController& map)
        : map_(map)
    {
    }
    void needShowRoute(const QList<InfoItemPtr>& path, const QString& title, const QList<InfoItemPtr>& stops) override
    {
        answered = std::make_unique<Stopwatch>();
        map_.needShowRoute(path, title, stops);
    }
    void needShowCustomRouteTitle(const QString& title, const QList<InfoItemPtr>& stops) override
    {
        answered = std::make_unique<Stopwatch>();
        map_.needShowCustomRouteTitle(title, stops);
    }
    std::unique_ptr<Stopwatch> answered;

private:
    MapViewController& map_;
};

// Times the first frame painted after `since` started, up to the end of its
// paint.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && since && *since && !seen) {
            seen = true;
            // Runs once the paint is done.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    cpu = (*since)->cpu();
                    wall = (*since)->wall();
                    painted = true;
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    const std::unique_ptr<Stopwatch>* since = nullptr;
    bool seen = false, painted = false;
    double cpu = 0, wall = 0;
};

void routeFigures(Guide& guide)
{
    MapViewController& map = *guide.map;
    std::printf("\nthe route button \"显示线路\" on the route screen's recommended route, from the museum's answer to the "
                "frame that shows the route, 5 rounds:\n");
    std::vector<double> cpu, wall;
    for (int round = 0; round < 5; ++round) {
        // The visitor stands on each floor in turn: the route then starts on
        // the floor shown or on another.
        bool shown = false;
        map.clickFloorBtWithFloorType(round + 1, false, [&](bool) { shown = true; });
        waitFor([&] { return shown || map.currentFloor() == round + 1; });
        settleIcons(map);
        map.onPathBt(); // no route yet: the route screen
        std::shared_ptr<VisitRouteViewController> routes;
        waitFor([&] {
            routes = std::dynamic_pointer_cast<VisitRouteViewController>(guide.navigation->topViewController());
            return routes && !routes->twoRecommendRouteItems().empty() && !guide.navigation->isTransitioning();
        });
        if (!routes || routes->twoRecommendRouteItems().empty()) {
            std::printf("    the route screen shows no recommended route\n");
            return;
        }
        auto handOver = std::make_shared<RouteHandOver>(map);
        routes->setDelegate(handOver);
        std::shared_ptr<MyVisitRouteView> card;
        waitFor([&] {
            for (const auto& view : routes->myRouteScrollView()->subviews())
                if (auto c = std::dynamic_pointer_cast<MyVisitRouteView>(view); c && c->tag() == 0)
                    card = c;
            return card != nullptr;
        });
        PaintWatch paints;
        paints.since = &handOver->answered;
        guide.window->graphicsView()->viewport()->installEventFilter(&paints);
        card->clickedBtn();
        waitFor([&] { return paints.painted; });
        guide.window->graphicsView()->viewport()->removeEventFilter(&paints);
        cpu.push_back(paints.cpu);
        wall.push_back(paints.wall);
        std::printf("    from floor %d: CPU %.1f ms (wall %.1f ms), the route list %s\n", round + 1, paints.cpu,
                    paints.wall, map.routeList() ? "shown" : "missing");
        // Back to no route: the next round starts from the route screen again.
        waitFor([&] { return !guide.navigation->isTransitioning(); });
        map.closeShowedRoute();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("SHOWED_PATH"));
        waitFor([&] { return !map.routeList(); }, 3000);
        settleIcons(map);
    }
    report(QStringLiteral("route button, answer to the route's frame (median)"), percentile(cpu, 0.5),
           percentile(wall, 0.5), 100);
    report(QStringLiteral("route button, answer to the route's frame (slowest)"),
           *std::max_element(cpu.begin(), cpu.end()), *std::max_element(wall.begin(), wall.end()), 100);
}

// ---- memory after every floor, panned at full zoom ----
void memoryFigures(Guide& guide)
{
    MapViewController& map = *guide.map;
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
    // Heap that earlier sections of this process freed (the 500 icons of the
    // frames section) and glibc keeps resident for later use.
    const double freeHeap = double(mallinfo2().fordblks) / (1024 * 1024);
    std::printf("\nresident memory after all five floors panned at zoom 1.0 (tile cache %.1f MB; free heap kept by "
                "glibc %.1f MB):\n",
                double(platform::TileCache::shared().cost()) / (1024 * 1024), freeHeap);
    reportValue(QStringLiteral("resident memory"), resident, "MB", 200);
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
    QStringList sections;
    for (int i = 1; i < argc; ++i)
        sections << QString::fromLocal8Bit(argv[i]);
    const QStringList known{QStringLiteral("launch"), QStringLiteral("program"), QStringLiteral("frames"),
                            QStringLiteral("floors"), QStringLiteral("route"),   QStringLiteral("memory")};
    for (const QString& section : sections) {
        if (!known.contains(section)) {
            std::fprintf(stderr, "usage: map_bench [%s ...]\n", qPrintable(known.join(QLatin1Char('|'))));
            return 2;
        }
    }
    const auto runs = [&](const char* section) {
        return sections.isEmpty() || sections.contains(QLatin1String(section));
    };
    museumserver::MuseumServer museum;
    if (!museum.start()) {
        std::fprintf(stderr, "map_bench: the demo museum does not start: %s\n", qPrintable(museum.error()));
        return 1;
    }
    bench::quietBookingBubbles(museum);
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    std::printf("map_bench: the map against the demo museum, offscreen, 1024 x 768; load average %s on %d cores\n"
                "(judged on CPU time, the work itself; wall time includes waiting for a core on a busy machine)\n\n",
                qPrintable(loadAverage()), QThread::idealThreadCount());

    if (runs("launch"))
        launchFigures(museum);
    if (runs("program"))
        programFigures(museum);
    if (runs("frames") || runs("floors") || runs("route") || runs("memory")) {
        Guide guide;
        waitFor([&] { return guide.map->isReadyForScreenshot(); });
        if (runs("frames"))
            frameFigures(guide);
        if (runs("floors"))
            floorFigures(guide);
        if (runs("route"))
            routeFigures(guide);
        if (runs("memory"))
            memoryFigures(guide);
    }
    museum.stop();
    return 0;
}
