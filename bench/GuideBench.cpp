// The guide over a day at the kiosk, each figure with its goal and ratio:
// the idle map (frame-timer wake-ups and CPU over 30 s without a fix, with
// and without booking bubbles counting down), the
// map following one fix a second, the opening of the screens the visitors
// use most (CPU up to the first frame after the tap, the slowest frame of the
// opening, the first time and later), the resident memory after rounds of
// those screens and the five floors, and web pages (the exhibit panel with
// its article and the video page: the browser's start ahead of them, tap to
// the first changed frame and to the page shown, the longest stall of the
// main thread, the memory of the guide and of the browser's processes over
// rounds of pages, and pages that try the browser), and, asked for by name,
// a long visit (every menu screen and its tabs, every specimen's page, film
// and exhibit group of the floors, the exhibit panel with its article: the
// guide's resident memory after each round, which after the first should
// stay put), and ordinary use (the menu screens, the exhibit panel with its
// article and the video page, round after round). CPU time is the work itself; wall time includes waiting for a core on a busy machine.
//
// The bench runs the event loop as the program does: the main thread sleeps
// until something is ready, and the window paints what changed by itself.
// A frame is the main thread's work up to the end of a paint, or up to a
// sleep (LoopTurns.h).
//
//   build/bench/guide_bench [seconds of each idle/follow run, default 30]
//                           [rounds of the memory, pages, longvisit and ordinary sections, and later openings of each
//                            screen, default 20]
//                           [sections: idle,follow,open,memory,pages,longvisit,ordinary; default all
//                            but longvisit and ordinary]
//                           [screens of the open section: a part of their names; default all]
// GUIDE_BENCH_COLD=1 leaves out the browser's start ahead of the first page;
// GUIDE_BENCH_MAPPINGS=1 prints after each round of the long visit where its
// resident memory lies, mapping by mapping.
// One section alone (and one screen) is what a profiler is pointed at;
// GUIDE_BENCH_FRAMES=1 prints the CPU of each opening frame and when the
// push (the tap's frame) and the slowest ran, on the clock of `perf record -k mono`; GUIDE_BENCH_FRAMES=2
// also when each frame of 8 ms CPU or more ran.
#include "BenchSupport.h"
#include "BrowserProcesses.h"
#include "MuseumServer.h"
#include "PositioningSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "app/Help.h"
#include "app/RemoteImageLoader.h"
#include "booking/OrderViewController.h"
#include "app/WebViewController.h"
#include "community/DiscussResultViewController.h"
#include "community/DiscussViewController.h"
#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitsCommon.h"
#include "exhibits/RemoteMoviePlayer.h"
#include "map/MapIconView.h"
#include "map/MapViewController.h"
#include "map/MenuList.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/ImageBudget.h"
#include "platform/KeyedArchiver.h"
#include "platform/TableView.h"
#include "platform/TiledImageView.h"
#include "platform/UserDefaults.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "service/DataManager.h"
#include "service/TransferPool.h"
#include "study/LookStudyViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <functional>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

using namespace bench;

// Times the main thread went to sleep and woke (its voluntary context
// switches): every timer, frame or socket wake-up counts.
double mainThreadWakeUps() { return procStatus("/proc/thread-self/status", "voluntary_ctxt_switches"); }

// CPU time of each thread but this one so far, in ms, by thread name (threads
// of one name, such as a pool's, add up).
std::map<QByteArray, double> threadCpuMsByName()
{
    std::map<QByteArray, double> byName;
    const long ticks = sysconf(_SC_CLK_TCK);
    const QString self = QString::number(gettid());
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // utime and stime: the 14th and 15th fields of the line.
        byName[line.mid(open + 1, close - open - 1)] +=
            double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0 / double(ticks);
    }
    return byName;
}

void signIn(bool on)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(DataManager::kUserKey);
    if (!on) {
        defaults.removeObjectForKey(key);
        return;
    }
    User user;
    user.sid = model::Value(1);
    user.account = QStringLiteral("visitor");
    user.isAutoLogin = true;
    defaults.setObject(platform::KeyedArchiver::archivedDataWithRootObject(user), key);
}

// The demo museum's data with the sessions of its films and activities moved
// to the coming hours, each item keeping its number of sessions: the map then
// has booking bubbles counting down at any hour of the bench's run. A time
// past midnight is written 24:mm, which the map counts to 23:59.
bool writeComingSessions(const QString& folder)
{
    const QDir data(QStringLiteral(MUSEUM_DATA_DIR));
    for (const QString& entry : data.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("booking.json") && !QFile::link(data.filePath(entry), folder + u'/' + entry))
            return false;
    QFile file(data.filePath(QStringLiteral("booking.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject booking = QJsonDocument::fromJson(file.readAll()).object();
    const QTime now = QTime::currentTime();
    const int first = now.hour() * 60 + now.minute() + 60;
    for (const char* kind : {"films", "activities"}) {
        QJsonArray items = booking.value(QLatin1String(kind)).toArray();
        for (auto item = items.begin(); item != items.end(); ++item) {
            QJsonObject o = item->toObject();
            int session = 0; // 20 minutes apart
            for (const char* key : {"times", "groupTimes"}) {
                if (!o.contains(QLatin1String(key)))
                    continue;
                QJsonArray times;
                for (qsizetype i = o.value(QLatin1String(key)).toArray().size(); i > 0; --i) {
                    const int at = std::min(first + 20 * session++, 24 * 60 + 59);
                    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
                    times.append(twoDigits(at / 60) + u':' + twoDigits(at % 60));
                }
                o.insert(QLatin1String(key), times);
            }
            *item = o;
        }
        booking.insert(QLatin1String(kind), items);
    }
    QFile out(folder + QStringLiteral("/booking.json"));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(booking).toJson()) > 0;
}

void printMemory(const char* when)
{
    const testsupport::BrowserProcesses helpers = testsupport::browserProcesses();
    std::printf("  %s: the guide %.1f MB resident; %d browser processes (%d renderers) %.1f MB; in all %.1f MB\n", when,
                residentMegabytes(), helpers.count, helpers.renderers, helpers.residentMB,
                residentMegabytes() + helpers.residentMB);
}

// Where the resident memory lies, by mapping (/proc/self/smaps): each file's
// resident and proportional share (a page mapped by the browser's helpers
// too counts a part), the heap and the other anonymous mappings, largest
// first.
void printMappings()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    struct Use {
        double rss = 0, pss = 0;
    };
    std::map<QByteArray, Use> byName;
    QByteArray name;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields.first().isEmpty())
            continue;
        if (!fields.first().endsWith(':')) { // a mapping's first line
            name = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray("[anonymous]");
            continue;
        }
        if (fields.first() == "Rss:")
            byName[name].rss += fields.value(1).toDouble() / 1024;
        else if (fields.first() == "Pss:")
            byName[name].pss += fields.value(1).toDouble() / 1024;
    }
    std::vector<std::pair<QByteArray, Use>> sorted(byName.begin(), byName.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    Use files, anonymous;
    for (const auto& [mapping, use] : sorted) {
        Use& sum = mapping.startsWith('/') ? files : anonymous;
        sum.rss += use.rss;
        sum.pss += use.pss;
    }
    std::printf("    mappings: files %.1f MB resident (%.1f MB proportional), the rest %.1f MB (%.1f MB)\n", files.rss,
                files.pss, anonymous.rss, anonymous.pss);
    for (std::size_t i = 0; i < sorted.size() && i < 16; ++i)
        std::printf("    %8.1f MB resident %8.1f MB proportional  %s\n", sorted[i].second.rss, sorted[i].second.pss,
                    sorted[i].first.constData());
}

// The longest of the turns: in the main thread's CPU (what the guide itself
// holds the thread for; on a loaded machine the wall time adds the wait for
// a core) and in wall time.
struct LongestTurn {
    double cpu = 0, wall = 0;
    void add(const std::vector<LoopTurns::Turn>& turns)
    {
        for (const LoopTurns::Turn& turn : turns) {
            cpu = std::max(cpu, turn.cpu);
            wall = std::max(wall, turn.wall);
        }
    }
    void add(const LongestTurn& other)
    {
        cpu = std::max(cpu, other.cpu);
        wall = std::max(wall, other.wall);
    }
};

struct Screen {
    const char* name;
    int menuRow;
    bool signedIn;
    // A step after the screen is pushed (a tab), or none.
    std::function<void(Guide&)> then;
};

// What a long visit opens on the map: every specimen's page (the learning
// games among them), every film, every exhibit group, and the exhibit panel
// of 霸王龙 with its article, by the floors' points.
struct LongVisit {
    struct Point {
        int floor;
        QString title;
        // A floor may hold points of one title and another kind (a game's
        // specimen beside its exhibit).
        int type;
        bool panel;
    };
    std::vector<Point> points;
    int specimens = 0, games = 0, films = 0, groups = 0;
};

LongVisit longVisitPlan(MapViewController& map)
{
    static const QStringList games = {QStringLiteral("怕冷的企鹅"), QStringLiteral("熊的食谱"), QStringLiteral("谁家的宝宝"),
                                      QStringLiteral("石器与现代工具"), QStringLiteral("百年灭绝物种")};
    LongVisit visit;
    for (int floor : {1, 2, 3, 4, 5}) {
        bool done = false;
        map.clickFloorBtWithFloorType(floor, false, [&](bool) { done = true; });
        waitFor([&] { return done; });
        for (const auto& icon : map.mapIconViews()) {
            const InfoItemPtr item = icon->infoItem();
            if (!item)
                continue;
            switch (item->type()) {
            case InfoItem::SpecimenType:
                ++visit.specimens;
                visit.games += games.contains(item->title()) ? 1 : 0;
                break;
            case InfoItem::RemoteVideoType:
                ++visit.films;
                break;
            case InfoItem::ExhibitGroupType:
                ++visit.groups;
                break;
            case InfoItem::ExhibitType:
                if (item->title() != QStringLiteral("霸王龙"))
                    continue;
                break;
            default:
                continue;
            }
            visit.points.push_back({floor, item->title(), item->type(), item->type() == InfoItem::ExhibitType});
        }
    }
    return visit;
}

} // namespace

int main(int argc, char** argv)
{
    TransferPool::startUp(); // before any thread, as the guide's own main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir storage;
    qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    QApplication app(argc, argv);
    const double runSeconds = argc > 1 ? std::max(1.0, QByteArray(argv[1]).toDouble()) : 30.0;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 20;
    const QByteArrayList sections = QByteArray(argc > 3 ? argv[3] : "idle,follow,open,memory,pages").split(',');
    const auto runs = [&](const char* section) { return sections.contains(section); };
    const QByteArray screenFilter = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    const int printFrames = qEnvironmentVariableIntValue("GUIDE_BENCH_FRAMES");
    QTemporaryDir museumData;
    if (!writeComingSessions(museumData.path())) {
        std::fprintf(stderr, "guide_bench: the demo museum's data cannot be copied to %s\n",
                     qPrintable(museumData.path()));
        return 1;
    }
    museumserver::Options museumOptions;
    museumOptions.dataDir = museumData.path();
    museumserver::MuseumServer museum(museumOptions);
    if (!museum.start()) {
        std::fprintf(stderr, "guide_bench: the demo museum does not start: %s\n", qPrintable(museum.error()));
        return 1;
    }
    quietBookingBubbles(museum);
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("127.0.0.1"), QString::fromLatin1(DataManager::kLocateSendersKey));
    defaults.setObject(museum.baseUrl(), QString::fromLatin1(DataManager::kInMuseumServerKey));
    DataManager::setLocatePortForTesting(0);
    DataManager::startLocate(nullptr);
    std::printf("guide_bench: the guide against the demo museum, offscreen, 1024 x 768; load average %s on %d cores\n"
                "(wall times include waiting for a core on a busy machine; CPU times are the work itself)\n\n",
                qPrintable(loadAverage()), QThread::idealThreadCount());

    platform::Clock& clock = platform::Clock::shared();
    Guide guide;
    MapViewController& map = *guide.map;
    // The window whose paints end the main thread's turns.
    QWidget* const screenWidget = guide.window->graphicsView()->window();
    waitFor([&] { return !map.mapIconViews().empty() && map.isReadyForScreenshot(); });
    live(2.0); // the start-up zoom and the icons' entrance

    // ---- the idle map: no fix, nothing changes ----
    // Measured first, and again after the other sections: a timer or a thread
    // that a screen leaves running shows in the second.
    const auto idle = [&](const char* when, double goal) {
        // What the start-up or the last section left to decode is not idling.
        platform::TileCache::shared().waitForDecoding();
        live(1.0);
        const quint64 frames = clock.framePasses();
        const double cpu = processCpuMs();
        const double mainCpu = threadCpuMs();
        const std::map<QByteArray, double> threadsBefore = threadCpuMsByName();
        const double woken = mainThreadWakeUps();
        QElapsedTimer wall;
        wall.start();
        live(runSeconds);
        const double seconds = ms(wall) / 1000;
        const double wakeUps = double(clock.framePasses() - frames) / seconds;
        const double spent = processCpuMs() - cpu;
        const double core = spent / (seconds * 1000) * 100;
        std::printf("\nidle map, no fix, %s, %.0f s: the main thread woke %.1f times a second (timers, sockets, "
                    "frames); CPU %.1f ms, %.1f ms of it on the main thread\n",
                    when, seconds, (mainThreadWakeUps() - woken) / seconds, spent, threadCpuMs() - mainCpu);
        std::printf("    %zu booking bubbles on the map\n", map.orderViews().size());
        for (const auto& [name, after] : threadCpuMsByName()) {
            const auto before = threadsBefore.find(name);
            const double used = after - (before == threadsBefore.end() ? 0.0 : before->second);
            if (used >= 1)
                std::printf("    %s: %.1f ms\n", name.constData(), used);
        }
        if (map.orderViews().empty())
            report("  frame-timer wake-ups a second", wakeUps, "/s", 2);
        else // a flip of the seconds' digits every second
            std::printf("  %-60s %9.2f /s\n", "frame-timer wake-ups a second", wakeUps);
        report("  CPU, share of a core", core, "%", goal);
    };
    // The bubbles of the floor shown, counting down to the museum's coming
    // sessions (a flip of the seconds every second), in the middle of the
    // screen: what is drawn is counted too.
    platform::ScrollView& mapScroll = *map.mapSV();
    const QPointF startOffset = mapScroll.contentOffset();
    const auto countingBubbles = [&] {
        const QString path = QStringLiteral("museum/app/museum/book/%1/mapDisplay").arg(map.currentFloor());
        museum.clearFault(path);
        map.reloadMyOrder();
        const bool shown = waitFor([&] { return !map.orderViews().empty(); });
        museum.setFault(path, museumserver::Fault::empty());
        if (!shown) {
            std::printf("\nidle map with counting booking bubbles: the museum has no session left today\n");
            return false;
        }
        const auto bubble = map.orderViews().front();
        const QPointF middle = bubble->convertRect(bubble->bounds(), &mapScroll).center() -
                               QPointF(mapScroll.bounds().width() / 2, mapScroll.bounds().height() / 2);
        const QPointF lo = mapScroll.minimumContentOffset(), hi = mapScroll.maximumContentOffset();
        mapScroll.setContentOffset(
            QPointF(std::clamp(middle.x(), lo.x(), hi.x()), std::clamp(middle.y(), lo.y(), hi.y())));
        return true;
    };
    const auto withoutBubbles = [&] {
        map.reloadMyOrder();
        waitFor([&] { return map.orderViews().empty(); });
        mapScroll.setContentOffset(startOffset);
    };
    if (runs("idle")) {
        idle("after the start", 0.3);
        if (countingBubbles()) {
            idle("booking bubbles counting down", 0.5);
            withoutBubbles();
        }
    }

    // ---- following one fix a second ----
    if (runs("follow")) {
        QUdpSocket sender;
        const quint16 port = DataManager::shareDataManager().udpSocket()->localPort();
        QPointF at(2000, 1600);
        sender.writeDatagram(testsupport::positioningDatagram(at, 3, 4), QHostAddress::LocalHost, port);
        live(3.0); // the first fix switches floors and scrolls there
        const quint64 frames = clock.framePasses();
        const double cpu = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        for (int second = 0; second < int(runSeconds); ++second) {
            at += QPointF(second % 10 < 5 ? 24 : -24, 9);
            sender.writeDatagram(testsupport::positioningDatagram(at, 3, 4), QHostAddress::LocalHost, port);
            live(1.0);
        }
        const double seconds = ms(wall) / 1000;
        std::printf("\nfollowing one fix a second, %.0f s: %.1f frame passes a second\n", seconds,
                    double(clock.framePasses() - frames) / seconds);
        report("  CPU, share of a core", (processCpuMs() - cpu) / (seconds * 1000) * 100, "%", 8);
        map.onLocateBt(); // stops following: the marker hides, the map stays
        live(1.0);
    }

    // ---- opening the screens ----
    const auto activityTab = [](Guide& g) {
        auto home = std::dynamic_pointer_cast<DiscussViewController>(g.navigation->topViewController());
        if (home && home->resultVC())
            testsupport::tap(*home->resultVC()->activityBarItem());
    };
    const std::vector<Screen> screens = {
        {"community home", 2, false, {}},
        {"community home, its waterfall tab", 2, false, activityTab},
        {"personal summary (signed in)", 6, true, {}},
        {"booking screen (signed in)", 4, true, {}},
        {"visit routes", 0, false, {}},
        {"study-sheet carousel", 1, false, {}},
        {"treasure hunt", 5, false, {}},
    };
    const auto menuOpen = [&] { return !map.menuList()->view()->transform().isIdentity(); };
    const auto openMenu = [&] {
        if (!menuOpen()) {
            map.showMenu();
            live(0.5);
        }
    };
    const auto tapRow = [&](int row) {
        auto table = map.menuList()->tableView();
        table->layoutIfNeeded();
        for (const auto& cell : table->visibleCells())
            if (auto path = table->indexPathForCell(cell.get()); path && path->row == row) {
                testsupport::tap(*cell);
                return true;
            }
        return false;
    };
    const auto backToMap = [&] {
        guide.navigation->popToRootViewControllerAnimated(false);
        live(0.3);
    };
    // Each floor in turn, its tiles in view drawn.
    const auto visitFloors = [&] {
        for (int floor : {1, 2, 3, 4, 5}) {
            bool done = false;
            map.clickFloorBtWithFloorType(floor, true, [&](bool) { done = true; });
            waitFor([&] { return done; });
            waitFor([&] { return map.floorMap()->loadVisibleTiles(); });
            guide.paint();
        }
    };
    // Opens the screen; returns the CPU from the tap to the end of the turn
    // that painted its first frame, and fills the turns of the 1.5 s that
    // follow.
    const auto open = [&](const Screen& screen, std::vector<LoopTurns::Turn>& frames) {
        signIn(screen.signedIn);
        openMenu();
        LoopTurns turns(screenWidget);
        double cpu = threadCpuMs();
        double tapped = LoopTurns::wallMs();
        if (!tapRow(screen.menuRow))
            return -1.0;
        if (screen.then) {
            // The tab is tapped once the home is there.
            live(1.0);
            turns.clear();
            cpu = threadCpuMs();
            tapped = LoopTurns::wallMs();
            screen.then(guide);
        }
        // The turn the tap came in goes on to the paint of the first frame.
        waitFor([&] { return !turns.turns().empty(); });
        const double first = turns.turns().front().endCpu - cpu;
        if (printFrames)
            std::printf("    the first frame (the push) from %.6f to %.6f s of the monotonic clock\n", tapped / 1000,
                        turns.turns().front().endWall / 1000);
        turns.clear();
        live(1.5);
        frames = turns.turns();
        return first;
    };
    // Each frame's CPU, and when the slowest ran (for a profile taken with
    // `perf record -k mono`).
    const auto printTurns = [&](const std::vector<LoopTurns::Turn>& frames) {
        if (!printFrames || frames.empty())
            return;
        std::printf("    frames (ms CPU):");
        for (const LoopTurns::Turn& frame : frames)
            std::printf(" %.1f", frame.cpu);
        const auto slowest =
            std::max_element(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.cpu < b.cpu; });
        std::printf("\n    the slowest from %.6f to %.6f s of the monotonic clock\n",
                    (slowest->endWall - slowest->wall) / 1000, slowest->endWall / 1000);
        if (printFrames > 1)
            for (const LoopTurns::Turn& frame : frames)
                if (frame.cpu >= 8)
                    std::printf("    %.1f ms from %.6f to %.6f s\n", frame.cpu, (frame.endWall - frame.wall) / 1000,
                                frame.endWall / 1000);
    };
    if (runs("open"))
        std::printf("\nopening each screen (tap to its first frame; the frames of the next 1.5 s), the first time "
                    "and %d times more:\n",
                    rounds);
    for (const Screen& screen : screens) {
        if (!runs("open") || !QByteArray(screen.name).contains(screenFilter))
            continue;
        char figure[128];
        std::vector<LoopTurns::Turn> frames;
        const double first = open(screen, frames);
        backToMap();
        LongestTurn slowest;
        slowest.add(frames);
        std::snprintf(figure, sizeof figure, "  %s, first opening: first frame (CPU)", screen.name);
        report(figure, first, "ms", 100);
        std::snprintf(figure, sizeof figure, "  %s, first opening: slowest frame (CPU)", screen.name);
        report(figure, slowest.cpu, "ms", 16.7);
        std::printf("    the slowest frame by wall time %.1f ms\n", slowest.wall);
        printTurns(frames);
        std::vector<double> firsts, slowests;
        LongestTurn slowestOfAll;
        for (int round = 0; round < rounds; ++round) {
            firsts.push_back(open(screen, frames));
            backToMap();
            LongestTurn longest;
            longest.add(frames);
            slowests.push_back(longest.cpu);
            slowestOfAll.add(longest);
            printTurns(frames);
        }
        std::sort(firsts.begin(), firsts.end());
        std::sort(slowests.begin(), slowests.end());
        std::snprintf(figure, sizeof figure, "  %s, later openings: first frame, median (CPU)", screen.name);
        report(figure, firsts[firsts.size() / 2], "ms", 100);
        std::snprintf(figure, sizeof figure, "  %s, later openings: slowest frame, median (CPU)", screen.name);
        report(figure, slowests[slowests.size() / 2], "ms", 16.7);
        std::printf("    the slowest of all %.1f ms CPU; by wall time %.1f ms\n", slowestOfAll.cpu, slowestOfAll.wall);
    }

    // ---- memory after rounds of the screens and the floors ----
    if (runs("memory")) {
        std::printf("\nresident memory: %.1f MB before the rounds\n", residentMegabytes());
        for (int round = 0; round < rounds; ++round) {
            for (const Screen& screen : screens) {
                signIn(screen.signedIn);
                openMenu();
                tapRow(screen.menuRow);
                live(0.8);
                if (screen.then) {
                    screen.then(guide);
                    live(0.8);
                }
                backToMap();
            }
            if (menuOpen()) {
                map.hideMenu();
                live(0.4);
            }
            visitFloors();
            if (round == 0 || (round + 1) % 5 == 0)
                std::printf("  after round %d: %.1f MB (tiles %.1f MB, named pictures %.1f MB)\n", round + 1,
                            residentMegabytes(), double(platform::TileCache::shared().cost()) / (1024 * 1024),
                            double(platform::Image::cacheCost()) / (1024 * 1024));
        }
        platform::TileCache::shared().waitForDecoding();
        live(1.0);
        report("  resident memory after the rounds", residentMegabytes(), "MB", 200);
    }
    // ---- web pages ----
    if (runs("pages")) {
        std::printf("\nweb pages (the exhibit panel of 霸王龙 with its article, the video page of 宇宙的诞生):\n");
        // The demo museum's articles, as the run command points the guide there.
        defaults.setObject(museum.baseUrl() + QStringLiteral("wiki/"), QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
        printMemory("before the browser starts");
        // This process holds the demo museum and the bench beside the guide,
        // and after the other sections their tiles and pictures: the figure
        // is held to the guide's goal when the pages are the only section.
        const auto reportPageMemory = [&](const char* when, double megabytes) {
            char figure[128];
            std::snprintf(figure, sizeof figure, "  this process's resident memory %s", when);
            if (sections.size() == 1)
                report(figure, megabytes, "MB", 200);
            else
                std::printf("%-62s %9.2f MB\n", figure, megabytes);
        };
        if (!qEnvironmentVariableIsSet("GUIDE_BENCH_COLD")) {
            // As the program does once the map has settled.
            const double cpu = threadCpuMs(), processCpu = processCpuMs(), resident = residentMegabytes();
            LoopTurns turns(screenWidget);
            QElapsedTimer wall;
            wall.start();
            platform::WebView::startEngineWhenIdle(0);
            waitFor([] { return platform::WebView::isEngineStarted(); }, 60000);
            const double took = ms(wall);
            live(2.0);
            LongestTurn longest;
            longest.add(turns.turns());
            const testsupport::BrowserProcesses helpers = testsupport::browserProcesses();
            std::printf("  the browser's start ahead (when idle): %.0f ms wall, main thread %.1f ms CPU (its longest "
                        "turn %.1f ms CPU, %.0f ms wall), the guide's process %.1f ms CPU, its helper processes "
                        "%.1f ms CPU; the guide +%.1f MB, %d helper processes %.1f MB\n",
                        took, threadCpuMs() - cpu, longest.cpu, longest.wall, processCpuMs() - processCpu,
                        helpers.cpuMs, residentMegabytes() - resident, helpers.count, helpers.residentMB);
        }
        const auto iconOf = [&](int floor, const QString& title) -> std::shared_ptr<MapIconView> {
            bool done = false;
            map.clickFloorBtWithFloorType(floor, false, [&](bool) { done = true; });
            waitFor([&] { return done; });
            for (const auto& icon : map.mapIconViews())
                if (icon->infoItem() && icon->infoItem()->title() == title)
                    return icon;
            return nullptr;
        };
        // Taps the point's card and runs the event loop as the program does
        // until `shown` holds: the main thread's CPU and the wall time from
        // the tap to the end of the turn that painted the first frame where
        // `opened` holds and to `shown`, the longest turn of the loop (a
        // stall) until then and for 1 s more, and the CPU of the guide's
        // process and of the browser's over that time.
        struct Opening {
            double firstFrameCpu = -1, firstFrameWall = -1, shownCpu = -1, shownWall = -1;
            double processCpu = 0, helpersCpu = 0;
            LongestTurn longest;
        };
        const auto openFromCard = [&](const std::shared_ptr<MapIconView>& icon, const std::function<bool()>& opened,
                                      const std::function<bool()>& shown) {
            Opening result;
            map.showOneItemInMap(icon->infoItem());
            live(1.0);
            testsupport::tap(*icon);
            live(0.4);
            LoopTurns turns(screenWidget);
            const double cpu = threadCpuMs(), processCpu = processCpuMs(),
                         helpersCpu = testsupport::browserProcesses().cpuMs;
            const double wall = LoopTurns::wallMs();
            testsupport::tap(*icon->cardView());
            std::size_t openedIn = 0; // the turn that shows it first
            bool sawOpened = false;
            waitFor(
                [&] {
                    if (!sawOpened && opened()) {
                        sawOpened = true;
                        openedIn = turns.turns().size();
                    }
                    if (sawOpened && result.firstFrameCpu < 0 && turns.turns().size() > openedIn) {
                        result.firstFrameCpu = turns.turns()[openedIn].endCpu - cpu;
                        result.firstFrameWall = turns.turns()[openedIn].endWall - wall;
                    }
                    if (sawOpened && result.shownWall < 0 && shown()) {
                        result.shownCpu = threadCpuMs() - cpu;
                        result.shownWall = LoopTurns::wallMs() - wall;
                    }
                    return result.firstFrameCpu >= 0 && result.shownWall >= 0;
                },
                30000);
            live(1.0);
            result.longest.add(turns.turns());
            result.processCpu = processCpuMs() - processCpu;
            result.helpersCpu = testsupport::browserProcesses().cpuMs - helpersCpu;
            return result;
        };
        const auto panel = [&] {
            return map.childViewControllers().empty()
                       ? nullptr
                       : std::dynamic_pointer_cast<ExhibitInfoViewController>(map.childViewControllers().back());
        };
        const auto player = [&] { return std::dynamic_pointer_cast<RemoteMoviePlayer>(guide.navigation->topViewController()); };
        const auto pageShown = [](const std::shared_ptr<platform::WebView>& page) {
            return page && !page->isLoading() && page->pageWidget() && !page->url().isEmpty();
        };
        const auto article = iconOf(1, QStringLiteral("霸王龙"));
        const auto video = iconOf(1, QStringLiteral("宇宙的诞生"));
        if (!article || !video) {
            std::fprintf(stderr, "guide_bench: the points 霸王龙 and 宇宙的诞生 are not on the first floor\n");
            return 1;
        }
        const auto openArticle = [&] {
            return openFromCard(article, [&] { return panel() != nullptr; },
                                [&] { return panel() && pageShown(panel()->webView()); });
        };
        const auto closeArticle = [&] {
            if (auto shown = panel())
                Help::dismissViewController(shown);
            live(0.8);
        };
        const auto openVideo = [&] {
            return openFromCard(video, [&] { return player() != nullptr; },
                                [&] { return player() && pageShown(player()->webView()); });
        };
        const auto closeVideo = [&] {
            guide.navigation->popToRootViewControllerAnimated(false);
            live(0.5);
        };
        const auto reportOpening = [](const char* name, const Opening& opening) {
            char figure[128];
            std::snprintf(figure, sizeof figure, "  %s: tap to the first changed frame (CPU)", name);
            report(figure, opening.firstFrameCpu, "ms", 100);
            std::printf("    %.0f ms wall\n", opening.firstFrameWall);
            std::snprintf(figure, sizeof figure, "  %s: the longest stall of the main thread (CPU)", name);
            report(figure, opening.longest.cpu, "ms", 100);
            std::printf("    the longest stall in wall time %.0f ms; tap to the page shown: %.0f ms wall, %.0f ms of "
                        "the main thread; over it and 1 s more the guide's process %.0f ms CPU, the browser's "
                        "helpers %.0f ms CPU\n",
                        opening.longest.wall, opening.shownWall, opening.shownCpu, opening.processCpu,
                        opening.helpersCpu);
        };
        // Renderers end a moment after their page: the figures are taken
        // once they have (or after 10 s), and how long that took is told
        // (the last page closed half a second before, as the screen went).
        const auto helpersSettled = [] {
            QElapsedTimer wall;
            wall.start();
            const bool ended = waitFor([] { return testsupport::browserProcesses().renderers == 0; }, 10000);
            if (ended)
                std::printf("  no renderer left %.0f ms after the last page closed and 0.5 s more\n", ms(wall));
            else
                std::printf("  FAIL: %d renderers still run 10 s after the last page closed\n",
                            testsupport::browserProcesses().renderers);
            live(0.5);
        };
        reportOpening("first exhibit panel", openArticle());
        printMemory("with the first article");
        reportPageMemory("with the first page", residentMegabytes());
        closeArticle();
        reportOpening("first video page", openVideo());
        closeVideo();
        reportOpening("second exhibit panel", openArticle());
        closeArticle();
        reportOpening("second video page", openVideo());
        closeVideo();
        helpersSettled();
        printMemory("after 2 articles and 2 video pages, closed");
        const double afterTwo = residentMegabytes() + testsupport::browserProcesses().residentMB;
        double slowestFrame = 0, slowestFrameWall = 0;
        std::vector<double> shownWalls, shownCpus;
        LongestTurn longestStall;
        double withTwentieth = 0;
        for (int round = 3; round <= 20; ++round) {
            const Opening articleOpening = openArticle();
            closeArticle();
            const Opening videoOpening = openVideo();
            if (round == 20) {
                printMemory("with the 20th video page");
                withTwentieth = residentMegabytes();
            }
            closeVideo();
            for (const Opening& opening : {articleOpening, videoOpening}) {
                slowestFrame = std::max(slowestFrame, opening.firstFrameCpu);
                slowestFrameWall = std::max(slowestFrameWall, opening.firstFrameWall);
                shownWalls.push_back(opening.shownWall);
                shownCpus.push_back(opening.shownCpu);
                longestStall.add(opening.longest);
            }
        }
        reportPageMemory("with the 20th page", withTwentieth);
        helpersSettled();
        printMemory("after 20 articles and 20 video pages, closed");
        const double afterTwenty = residentMegabytes() + testsupport::browserProcesses().residentMB;
        report("  later pages: the slowest tap to the first changed frame (CPU)", slowestFrame, "ms", 100);
        std::sort(shownWalls.begin(), shownWalls.end());
        std::sort(shownCpus.begin(), shownCpus.end());
        std::printf(
            "    %.0f ms wall; tap to the page shown: median %.0f ms wall (%.0f ms of the main thread), slowest "
            "%.0f ms wall\n",
            slowestFrameWall, shownWalls[shownWalls.size() / 2], shownCpus[shownCpus.size() / 2], shownWalls.back());
        report("  later pages: the longest stall of the main thread (CPU)", longestStall.cpu, "ms", 100);
        std::printf("    the longest stall in wall time %.0f ms\n", longestStall.wall);
        report("  memory after 20 rounds / 1.1 x after 2 (guide and browser)", afterTwenty, "MB", 1.1 * afterTwo);

        // Pages that try the browser, each in the web screen, closed after 3 s.
        const struct {
            const char* name;
            QString path;
        } trials[] = {{"a long article", QStringLiteral("museum/pages/trial/long.html")},
                      {"a 50 MB page", QStringLiteral("museum/pages/trial/huge.html")},
                      {"a page whose script never ends", QStringLiteral("museum/pages/trial/loop.html")},
                      {"a page that never finishes", QStringLiteral("museum/pages/trial/never.html")}};
        museum.setFault(QStringLiteral("museum/pages/trial/never.html"), museumserver::Fault::hold());
        std::printf("\n  pages that try the browser (the web screen, closed after 3 s):\n");
        for (const auto& trial : trials) {
            auto screen = std::make_shared<WebViewController>();
            screen->setUrlString(museum.baseUrl() + trial.path);
            LoopTurns turns(screenWidget);
            guide.navigation->pushViewController(screen, true);
            live(3.0);
            LongestTurn longest;
            longest.add(turns.turns());
            const bool loading = screen->myWebView()->isLoading();
            screen.reset();
            closeVideo();
            helpersSettled();
            char figure[128];
            std::snprintf(figure, sizeof figure, "  %s: the longest stall of the main thread (CPU)", trial.name);
            report(figure, longest.cpu, "ms", 100);
            std::printf("    the longest stall in wall time %.0f ms; %s after 3 s; ", longest.wall,
                        loading ? "still loading" : "loaded");
            printMemory("closed");
        }
        museum.releaseHeld();
        museum.clearFault(QStringLiteral("museum/pages/trial/never.html"));
    }

    // ---- a long visit: every screen, point and page, for the rounds; and
    // ordinary use: the menu screens, the exhibit panel with its article and
    // the video page, for the rounds ----
    if (runs("longvisit") || runs("ordinary")) {
        defaults.setObject(museum.baseUrl() + QStringLiteral("wiki/"), QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
        backToMap();
        // Every screen and panel of the round, to tell those still alive
        // once closed (a cycle of owners keeps a screen and all it shows).
        std::vector<std::pair<QString, std::weak_ptr<platform::ViewController>>> closed;
        const auto keepTrack = [&](const QString& name, const std::shared_ptr<platform::ViewController>& screen) {
            if (screen && screen.get() != &map)
                closed.emplace_back(name, screen);
        };
        // The side menu, made at its first opening, stays the map's child
        // for the next; any other child left after a round is a panel kept.
        const auto mapPanels = [&] {
            return std::count_if(map.childViewControllers().begin(), map.childViewControllers().end(),
                                 [](const auto& child) { return !std::dynamic_pointer_cast<MenuList>(child); });
        };
        const auto mapChildren = mapPanels();
        const auto visitScreens = [&] {
            for (const Screen& screen : screens) {
                signIn(screen.signedIn);
                openMenu();
                tapRow(screen.menuRow);
                waitFor([&] { return guide.navigation->viewControllers().size() > 1; });
                live(1.0);
                keepTrack(QString::fromUtf8(screen.name), guide.navigation->topViewController());
                if (screen.then) {
                    screen.then(guide);
                    live(1.0);
                }
                // The booking screen's other two lists.
                if (auto booking = std::dynamic_pointer_cast<OrderViewController>(guide.navigation->topViewController()))
                    for (int tag : {OrderViewController::ActivitiesTag, OrderViewController::MyOrdersTag}) {
                        booking->reloadTableViewForTag(tag);
                        live(1.0);
                    }
                backToMap();
            }
            signIn(false);
            if (menuOpen()) {
                map.hideMenu();
                live(0.4);
            }
        };
        const auto visitPoint = [&](const LongVisit::Point& point) {
            if (map.currentFloor() != point.floor) {
                bool done = false;
                map.clickFloorBtWithFloorType(point.floor, false, [&](bool) { done = true; });
                waitFor([&] { return done; });
            }
            std::shared_ptr<MapIconView> icon;
            for (const auto& shown : map.mapIconViews())
                if (shown->infoItem() && shown->infoItem()->title() == point.title &&
                    shown->infoItem()->type() == point.type)
                    icon = shown;
            if (!icon) {
                std::printf("  FAIL: %s is not on floor %d\n", qPrintable(point.title), point.floor);
                return;
            }
            map.showOneItemInMap(icon->infoItem());
            live(0.6);
            const std::size_t before = guide.navigation->viewControllers().size();
            const std::size_t panelsBefore = map.childViewControllers().size();
            // As the point's card does when tapped: a tap at the point
            // may land on a neighbour drawn over it.
            map.didTappedMapIconView(*icon, icon->infoItem());
            if (point.panel) {
                const auto panel = [&] {
                    return map.childViewControllers().size() > panelsBefore
                               ? std::dynamic_pointer_cast<ExhibitInfoViewController>(map.childViewControllers().back())
                               : nullptr;
                };
                waitFor([&] {
                    return panel() && panel()->webView() && !panel()->webView()->isLoading() &&
                           panel()->webView()->pageWidget();
                }, 30000);
                live(0.5);
                keepTrack(point.title, panel());
                if (auto shown = panel())
                    Help::dismissViewController(shown);
                live(0.8);
                return;
            }
            if (!waitFor([&] { return guide.navigation->viewControllers().size() > before; }))
                std::printf("  FAIL: %s did not open\n", qPrintable(point.title));
            live(1.5);
            keepTrack(point.title, guide.navigation->topViewController());
            if (auto page = std::dynamic_pointer_cast<LookStudyViewController>(guide.navigation->topViewController())) {
                if (page->showStudyBtn()) {
                    testsupport::tap(*page->showStudyBtn());
                    live(1.0);
                }
            } else if (auto film = std::dynamic_pointer_cast<RemoteMoviePlayer>(guide.navigation->topViewController())) {
                waitFor([&] { return film->webView() && !film->webView()->isLoading(); }, 30000);
                live(0.5);
            }
            backToMap();
            // A panel that a neighbouring point opened meanwhile.
            for (const auto& child : std::vector(map.childViewControllers()))
                if (auto panel = std::dynamic_pointer_cast<ExhibitInfoViewController>(child)) {
                    Help::dismissViewController(panel);
                    live(0.8);
                }
        };
        // Once the round's decoding and pages have ended: the resident
        // memory, with what stayed alive and where the memory is.
        const auto afterRound = [&](const char* visitName, int round, const QElapsedTimer& wall, bool print) {
            platform::TileCache::shared().waitForDecoding();
            waitFor([] { return testsupport::browserProcesses().renderers == 0; }, 10000);
            live(1.0);
            const double resident = residentMegabytes();
            QStringList alive;
            for (const auto& [name, screen] : closed)
                if (!screen.expired())
                    alive.append(name);
            closed.clear();
            if (!alive.isEmpty())
                std::printf("  FAIL: %lld screens closed in round %d are still alive: %s\n", qlonglong(alive.size()),
                            round, qPrintable(alive.join(QStringLiteral(", "))));
            if (mapPanels() > mapChildren) {
                QStringList kinds;
                for (const auto& child : map.childViewControllers())
                    kinds.append(QString::fromLatin1(typeid(*child).name()));
                std::printf("  FAIL: the map holds %lld panels after round %d, %lld before the %s: %s\n",
                            qlonglong(mapPanels()), round, qlonglong(mapChildren), visitName,
                            qPrintable(kinds.join(QStringLiteral(", "))));
            }
            if (!print)
                return resident;
            // Where the resident memory is: mapped files (the libraries, the
            // browser's resources), and of the rest what the allocator hands
            // out and what it keeps from the system once freed.
            const struct mallinfo2 heap = mallinfo2();
            std::printf("  resident: %.1f MB mapped files, %.1f MB anonymous; allocator: %.1f MB in use, %.1f MB "
                        "free but kept\n",
                        procStatus("/proc/self/smaps_rollup", "Rss") / 1024 -
                            procStatus("/proc/self/smaps_rollup", "Anonymous") / 1024,
                        procStatus("/proc/self/smaps_rollup", "Anonymous") / 1024,
                        double(heap.uordblks + heap.hblkhd) / (1024 * 1024), double(heap.fordblks) / (1024 * 1024));
            if (qEnvironmentVariableIsSet("GUIDE_BENCH_MAPPINGS"))
                printMappings();
            std::printf("  after round %d (%.0f s): %.1f MB (tiles %.1f MB, named pictures %.1f MB, remote pictures "
                        "%.1f MB, outside pictures in all %.1f MB)\n",
                        round, ms(wall) / 1000, resident, double(platform::TileCache::shared().cost()) / (1024 * 1024),
                        double(platform::Image::cacheCost()) / (1024 * 1024),
                        double(RemoteImageLoader::defaultCache()->totalCost()) / (1024 * 1024),
                        double(platform::PictureBudget::shared().held()) / (1024 * 1024));
            return resident;
        };

        if (runs("longvisit")) {
            const LongVisit visit = longVisitPlan(map);
            std::printf("\nlong visit: %d menu screens and tabs, %d specimens' pages (%d of them games), %d films, %d "
                        "exhibit groups, the exhibit panel with its article, for %d rounds\n",
                        int(screens.size()) + 2, visit.specimens, visit.games, visit.films, visit.groups, rounds);
            std::vector<double> residents;
            QElapsedTimer visitWall;
            visitWall.start();
            for (int round = 1; round <= rounds; ++round) {
                visitScreens();
                for (const LongVisit::Point& point : visit.points)
                    visitPoint(point);
                visitFloors();
                residents.push_back(afterRound("visit", round, visitWall, true));
            }
            std::printf("long visit: round 1 %.1f MB, round %d %.1f MB\n", residents.front(), rounds, residents.back());
            report("  long visit: resident memory after the last round", residents.back(), "MB", 250);
            if (rounds >= 3)
                report("  long visit: round 3 less round 1", residents[2] - residents[0], "MB", 10);
        }

        if (runs("ordinary")) {
            const LongVisit::Point article{1, QStringLiteral("霸王龙"), InfoItem::ExhibitType, true};
            const LongVisit::Point video{1, QStringLiteral("宇宙的诞生"), InfoItem::RemoteVideoType, false};
            std::printf("\nordinary use: %d menu screens and tabs, the exhibit panel of %s with its article and the "
                        "video page of %s, for %d rounds\n",
                        int(screens.size()) + 2, qPrintable(article.title), qPrintable(video.title), rounds);
            std::vector<double> residents;
            QElapsedTimer useWall;
            useWall.start();
            for (int round = 1; round <= rounds; ++round) {
                visitScreens();
                visitPoint(article);
                visitPoint(video);
                const bool print = round == 1 || round % 5 == 0 || round == rounds;
                residents.push_back(afterRound("rounds", round, useWall, print));
            }
            std::printf("ordinary use: round 1 %.1f MB, round %d %.1f MB\n", residents.front(), rounds,
                        residents.back());
            report("  ordinary use: resident memory after the last round", residents.back(), "MB", 200);
        }
    }

    if (runs("idle") && sections.size() > 1) {
        guide.navigation->popToRootViewControllerAnimated(false);
        if (menuOpen())
            map.hideMenu();
        live(1.0);
        idle("after the other sections", 0.3);
    }
    signIn(false);
    DataManager::stopLocate();
    museum.stop();
    return 0;
}
