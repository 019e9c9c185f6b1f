// Times the reading of a large reply (parse and null cleaning) and a request
// through the request core on loopback. The headline gives the two ratios
// the request core is held to: its whole path against a plain loopback GET
// and parse of the same reply, and the null-free reading against a bare
// parse.
#include "TestHttpServer.h"

#include "platform/Window.h"
#include "service/DataManager.h"
#include "service/TransferPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

QByteArray pointReply(int records)
{
    QJsonArray points;
    for (int i = 0; i < records; ++i) {
        QJsonObject point{
            {"id", i},
            {"floorCode", 1 + i % 5},
            {"x", 100.5 + i},
            {"y", 2000.25 - i},
            {"title", QStringLiteral("信息点 %1 Information point").arg(i)},
            {"relevanceName", i % 3 ? QJsonValue(QStringLiteral("恐龙")) : QJsonValue(QJsonValue::Null)},
            {"iconPath", QStringLiteral("upload/icons/%1.png").arg(i)},
            {"type", i % 10},
            {"relationId", i % 2 ? QJsonValue(i * 7) : QJsonValue(QJsonValue::Null)},
            {"gameTaskId", QJsonValue(QJsonValue::Null)},
            {"praise", i * 3},
            {"visit", i % 2 == 0},
            {"tags", QJsonArray{QStringLiteral("a"), QJsonValue(QJsonValue::Null), QJsonObject{{"k", QJsonValue::Null}}}},
        };
        points.append(point);
    }
    QJsonObject reply{{"code", 1}, {"msg", QJsonValue::Null}, {"result", points}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Median of a list of timings, in microseconds.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// CPU time of the whole process (every thread: the network layer's and the
// loopback server's too), in microseconds.
double processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Wall and CPU time of one call, in microseconds.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing timed(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    const double cpu = processCpu();
    timer.start();
    fn();
    return {double(timer.nsecsElapsed()) / 1000.0, processCpu() - cpu};
}

// The median of the rounds [from, to) of a step's timings.
double median(const std::vector<Timing>& times, size_t from, size_t to, double Timing::*field)
{
    std::vector<double> values;
    for (size_t i = from; i < to && i < times.size(); ++i) {
        values.push_back(times[i].*field);
    }
    return values.empty() ? 0 : median(values);
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// The machine's one-minute load average, when the system tells it.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return "unknown";
    }
    return file.readAll().split(' ').value(0);
}

} // namespace

int main(int argc, char** argv)
{
    TransferPool::startUp(); // before any thread, as the guide's own main does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir storage;
    if (qEnvironmentVariableIsEmpty("MUSEUM_STORAGE_DIR")) {
        qputenv("MUSEUM_STORAGE_DIR", storage.path().toUtf8());
    }
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 21;

    const QByteArray body = pointReply(records);

    volatile qsizetype sink = 0;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyWindow();
    TestHttpServer server;
    server.setJson("/points", body);
    const QUrl url = server.url("/points");
    QNetworkAccessManager manager;

    // The four steps, each timed once per round. Rounds interleave the steps
    // so that a busy machine slows them alike and the ratios stay fair.
    const std::vector<std::function<void()>> steps = {
        [&] { sink = sink + QJsonDocument::fromJson(body).object().size(); },
        [&] {
            QString error;
            sink = sink + JSONObjecNoNulltWithData(body, JSONReadingMutableContainers, &error).size();
        },
        [&] {
            QNetworkReply* reply = manager.get(QNetworkRequest(url));
            waitUntil([&] { return reply->isFinished(); });
            sink = sink + QJsonDocument::fromJson(reply->readAll()).object().size();
            // Gone at once: a reply let go with deleteLater() here, outside
            // any event loop, would never be deleted, and a reply kept per
            // round grows the heap until the request core's large blocks
            // land at its top and are given back and faulted in again each
            // round (the figure then rose with the number of rounds).
            delete reply;
        },
        [&] {
            bool done = false;
            auto request = DataManager::requestWithURL(url, [&](const DataRequestPtr& r, bool ok) {
                if (ok) {
                    DataManager::convertToJsonWithRequest(r, [&](const QJsonObject& json, const QString&, bool) {
                        sink = sink + json.size();
                    });
                }
                done = true;
            });
            request->startAsynchronous();
            waitUntil([&] { return done; });
        },
    };
    std::vector<std::vector<Timing>> times(steps.size());
    for (int round = -2; round < rounds; ++round) { // two rounds to warm up
        for (size_t i = 0; i < steps.size(); ++i) {
            const Timing t = timed(steps[i]);
            if (round >= 0) {
                times[i].push_back(t);
            }
        }
    }
    const size_t all = size_t(rounds);
    const auto wall = [&](size_t step, size_t from = 0, size_t to = SIZE_MAX) {
        return median(times[step], from, to, &Timing::wall);
    };
    const auto cpu = [&](size_t step) { return median(times[step], 0, all, &Timing::cpu); };
    const double bare = wall(0);
    const double clean = wall(1);
    const double plainGet = wall(2);
    const double core = wall(3);
    // A cost that grows with the requests made shows as a later part of the
    // run slower than its start.
    const size_t fifth = std::max<size_t>(1, all / 5);
    const double firstFifth = wall(3, 0, fifth) / wall(2, 0, fifth);
    const double lastFifth = wall(3, all - fifth, all) / wall(2, all - fifth, all);

    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("request core / plain loopback GET + parse: %.2fx (goal <= 1.00; CPU %.2fx)\n", core / plainGet,
                cpu(3) / cpu(2));
    std::printf("  first fifth of the rounds %.2fx, last fifth %.2fx\n", firstFifth, lastFifth);
    std::printf("null-free reading / bare parse:            %.2fx (goal <= 1.30; CPU %.2fx)\n", clean / bare,
                cpu(1) / cpu(0));
    std::printf("(%u cores, load %s; %d point records, %lld bytes, median of %d interleaved rounds; CPU time of\n"
                "the whole process: the network layer and the loopback server included)\n\n",
                cores, loadAverage().constData(), records, (long long)body.size(), rounds);
    std::printf("%-52s %10s %10s  %s\n", "step", "time", "CPU", "x bare parse");
    const char* const names[] = {"bare QJsonDocument parse", "null-free reading (parse + clean)",
                                 "plain loopback GET + parse (QNetworkAccessManager)",
                                 "request core (wrapper + overlay + null-free reading)"};
    for (size_t step = 0; step < steps.size(); ++step) {
        std::printf("%-52s %7.1f ms %7.1f ms  %.2f\n", names[step], wall(step) / 1000.0, cpu(step) / 1000.0,
                    wall(step) / bare);
    }
    return 0;
}
