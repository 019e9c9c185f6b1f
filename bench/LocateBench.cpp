// The positioning listener's cost per datagram, judged on the main thread's
// CPU time (which a loaded machine does not inflate) with the wall time beside
// it and its ratio to the goal:
//   foreign   a datagram from a sender the setting does not name, handed to
//             the listener (the setting read once, not per datagram);
//   fix       a fix from a named sender: read, switched to the in-museum
//             server and posted (to no observer);
//   flood     a sender thread writes foreign datagrams as fast as it can to
//             the listener on loopback for the given seconds while a 10 ms
//             timer runs on the main thread: the longest the timer waited
//             past its time (the loop turns between batches; the figure is
//             wall time, CPU is not told apart here), and how busy the main
//             thread was.
//
//   build/bench/locate_bench [seconds]      (flood for 3 s when none is given)
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void report(const char* figure, double cpu, double wall, const char* unit, double goal)
{
    std::printf("%-44s cpu %9.3f %s  wall %9.3f %s  goal %7.3f %s  (%.2f of goal)\n", figure, cpu, unit, wall, unit,
                goal, unit, cpu / goal);
}

// Hands `count` datagrams to the listener from `sender`; CPU and wall per
// datagram, in microseconds.
void perDatagram(const char* figure, const QByteArray& data, const QHostAddress& sender, int count, double goalUs)
{
    DataManager& manager = DataManager::shareDataManager();
    QElapsedTimer wall;
    const double cpu = threadCpuMs();
    wall.start();
    for (int i = 0; i < count; ++i)
        manager.udpSocketDidReceiveData(data, sender);
    report(figure, (threadCpuMs() - cpu) * 1e3 / count, double(wall.nsecsElapsed()) / 1e3 / count, "us", goalUs);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir storage;
    if (qEnvironmentVariableIsEmpty("MUSEUM_STORAGE_DIR"))
        qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.5, atof(argv[1])) : 3.0;

    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("127.0.0.1"), QString::fromLatin1(DataManager::kLocateSendersKey));
    defaults.setObject(QStringLiteral("http://127.0.0.1:18081/"), QString::fromLatin1(DataManager::kInMuseumServerKey));

    const QByteArray fix("0,6250,3125,0,2,8,127.0.0.1");
    perDatagram("foreign: per datagram", fix, QHostAddress(QStringLiteral("127.0.0.2")), 1000000, 0.5);
    perDatagram("fix: per datagram", fix, QHostAddress::LocalHost, 100000, 10);

    DataManager::setLocatePortForTesting(0);
    DataManager::startLocate(nullptr);
    QUdpSocket* listener = DataManager::shareDataManager().udpSocket();
    const quint16 port = listener->localPort();

    std::atomic<bool> sending{true};
    std::atomic<long long> sent{0};
    std::thread sender([&] {
        QUdpSocket socket;
        if (!socket.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) {
            std::fprintf(stderr, "locate_bench: cannot bind 127.0.0.2: %s\n", qPrintable(socket.errorString()));
            return;
        }
        while (sending.load(std::memory_order_relaxed)) {
            if (socket.writeDatagram(fix, QHostAddress::LocalHost, port) > 0)
                sent.fetch_add(1, std::memory_order_relaxed);
        }
    });

    // The turns that read: each reads one batch (the socket's buffer drops
    // what does not fit meanwhile).
    long long turns = 0;
    QObject::connect(listener, &QUdpSocket::readyRead, listener, [&turns] { ++turns; });
    QElapsedTimer wall;
    QElapsedTimer sinceTick;
    std::vector<double> late;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        late.push_back(std::max(0.0, double(sinceTick.nsecsElapsed()) / 1e6 - 10));
        sinceTick.restart();
    });
    const double cpu = threadCpuMs();
    wall.start();
    sinceTick.start();
    tick.start(10);
    QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
    app.exec();
    const double cpuMs = threadCpuMs() - cpu;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    sending = false;
    sender.join();
    DataManager::stopLocate();

    std::printf("flood: %lld datagrams written in %.1f s, %lld turns read a batch, main thread busy %.0f %% of the time\n",
                sent.load(), wallMs / 1e3, turns, 100 * cpuMs / wallMs);
    std::sort(late.begin(), late.end());
    const double longestLate = late.empty() ? wallMs : late.back();
    std::printf("flood: the 10 ms timer ran %zu times, late by %.1f ms at the median, %.1f ms at the 99th percentile\n",
                late.size(), late.empty() ? 0 : late[late.size() / 2], late.empty() ? 0 : late[late.size() * 99 / 100]);
    report("flood: longest a 10 ms timer waited past", longestLate, longestLate, "ms", 50);
    return 0;
}
