// Times the reading of a large reply (parse and null cleaning) and a request
// through the request core on loopback. The headline gives the two ratios
// the request core is held to: its whole path against a plain loopback GET
// and parse of the same reply, and the null-free reading against a bare
// parse.
#include "TestHttpServer.h"

#include "platform/Window.h"
#include "service/DataManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

double timed(const std::function<void()>& fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1000.0;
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
            reply->deleteLater();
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
    std::vector<std::vector<double>> times(steps.size());
    for (int round = -2; round < rounds; ++round) { // two rounds to warm up
        for (size_t i = 0; i < steps.size(); ++i) {
            const double t = timed(steps[i]);
            if (round >= 0) {
                times[i].push_back(t);
            }
        }
    }
    const double bare = median(times[0]);
    const double clean = median(times[1]);
    const double plainGet = median(times[2]);
    const double core = median(times[3]);

    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("request core / plain loopback GET + parse: %.2fx (goal <= 1.30)\n", core / plainGet);
    std::printf("null-free reading / bare parse:            %.2fx (goal <= 1.30)\n", clean / bare);
    std::printf("(%u cores, load %s; %d point records, %lld bytes, median of %d interleaved rounds)\n\n", cores,
                loadAverage().constData(), records, (long long)body.size(), rounds);
    std::printf("%-52s %10s  %s\n", "step", "time", "x bare parse");
    std::printf("%-52s %7.1f ms  %.2f\n", "bare QJsonDocument parse", bare / 1000.0, 1.0);
    std::printf("%-52s %7.1f ms  %.2f\n", "plain loopback GET + parse (QNetworkAccessManager)", plainGet / 1000.0,
                plainGet / bare);
    std::printf("%-52s %7.1f ms  %.2f\n", "null-free reading (parse + clean)", clean / 1000.0, clean / bare);
    std::printf("%-52s %7.1f ms  %.2f\n", "request core (wrapper + overlay + null-free reading)", core / 1000.0,
                core / bare);
    return 0;
}
