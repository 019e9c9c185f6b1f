#pragma once

// What the benchmarks share: CPU and wall clocks, the machine's load, the
// resident memory, waiting for a condition, printing a figure beside its
// goal, and the guide's window with the map.
#include "LoopTurns.h"
#include "MuseumServer.h"
#include "app/CustomNavigationController.h"
#include "map/MapViewController.h"
#include "personal/SystemManagerViewController.h"
#include "platform/Font.h"
#include "platform/Window.h"
#include "study/LookStudyViewController.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsView>
#include <QString>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>

namespace bench {

// The map's booking bubbles are the museum's coming sessions of today by the
// wall clock: from midnight to the day's last session they count down, a
// flip every second, on every floor that has one. The figures are of a map
// where nothing changes unless the bench changes it, at any hour.
inline void quietBookingBubbles(museumserver::MuseumServer& museum)
{
    for (int floor = 1; floor <= 5; ++floor)
        museum.setFault(QStringLiteral("museum/app/museum/book/%1/mapDisplay").arg(floor), museumserver::Fault::empty());
}

inline double ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// CPU time of the whole process so far (every thread), in ms.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0)
                                          : QStringLiteral("?");
}

// Runs the event loop as the program does until the condition holds (looked
// at after every pass of the loop) or the time is up. The thread sleeps while
// nothing is ready, so waiting costs the main thread nothing that a figure
// would count; a timer wakes it every frame for what no event announces (a
// helper process ending).
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    if (condition())
        return true;
    QEventLoop loop;
    bool met = false;
    const auto look = [&] {
        if (!met && condition()) {
            met = true;
            loop.quit();
        }
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    QTimer wake;
    QObject::connect(&wake, &QTimer::timeout, &loop, look);
    wake.start(16);
    const QMetaObject::Connection passes =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &loop, look);
    loop.exec();
    QObject::disconnect(passes);
    return met;
}

// Runs the event loop for `seconds` of wall time, as the kiosk does.
inline void live(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// A number from a "Name:  value" line of a /proc status file.
inline double procStatus(const char* file, const QByteArray& name)
{
    QFile status(QString::fromLatin1(file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toDouble();
    return -1;
}

inline double residentMegabytes() { return procStatus("/proc/self/status", "VmRSS") / 1024.0; }

inline void report(const char* figure, double value, const char* unit, double goal)
{
    std::printf("%-62s %9.2f %-4s goal %7.1f  ratio %.2f %s\n", figure, value, unit, goal, value / goal,
                value <= goal ? "ok" : "OVER");
}

// The guide as the start-up builds it: the map in the root navigation of a
// visible window (its faces loaded ahead after the first frame), the personal screen for the features that ask for a
// sign-in and the look-and-study page for the collection search's story.
struct Guide {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<MapViewController> map = std::make_shared<MapViewController>();
    std::shared_ptr<CustomNavigationController> navigation = std::make_shared<CustomNavigationController>(map);
    Guide()
    {
        SystemManagerViewController::registerAsSignIn();
        LookStudyViewController::registerAsStoryPage();
        window->setBackgroundColor(Qt::white);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        platform::Window::afterFirstFrame([] { platform::Font::loadFacesAhead(); });
    }
    ~Guide() { window->setRootViewController(nullptr); }
    // The whole window painted again, as after a screen is pushed.
    void paint() { window->graphicsView()->viewport()->repaint(); }
};

} // namespace bench
