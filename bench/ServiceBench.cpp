// Times the reading of a large reply (parse and null cleaning) and the cost
// of a request through the request core on loopback, each as a ratio to the
// bare QJsonDocument parse of the same bytes.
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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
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

// Median of `rounds` timings of `fn`, in microseconds.
double median(int rounds, const std::function<void()>& fn)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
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
    std::printf("reply: %d point records, %lld bytes, median of %d rounds\n", records, (long long)body.size(), rounds);

    volatile qsizetype sink = 0;
    const double bare = median(rounds, [&] { sink = sink + QJsonDocument::fromJson(body).object().size(); });
    const double clean = median(rounds, [&] {
        QString error;
        sink = sink + JSONObjecNoNulltWithData(body, JSONReadingMutableContainers, &error).size();
    });

    auto window = std::make_shared<platform::Window>();
    window->makeKeyWindow();
    TestHttpServer server;
    server.setJson("/points", body);
    const QUrl url = server.url("/points");

    QNetworkAccessManager manager;
    const double plainGet = median(rounds, [&] {
        QNetworkReply* reply = manager.get(QNetworkRequest(url));
        waitUntil([&] { return reply->isFinished(); });
        sink = sink + QJsonDocument::fromJson(reply->readAll()).object().size();
        reply->deleteLater();
    });
    const double core = median(rounds, [&] {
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
    });

    std::printf("%-52s %10.0f us  1.00x\n", "bare QJsonDocument parse", bare);
    std::printf("%-52s %10.0f us  %.2fx\n", "null-free reading (parse + clean)", clean, clean / bare);
    std::printf("%-52s %10.0f us  %.2fx\n", "plain loopback GET + parse (QNetworkAccessManager)", plainGet,
                plainGet / bare);
    std::printf("%-52s %10.0f us  %.2fx\n", "request core: wrapper + overlay + null-free reading", core,
                core / bare);
    std::printf("%-52s %10.0f us  %.2fx\n", "request core overhead over the plain GET", core - plainGet,
                (core - plainGet) / bare);
    return 0;
}
