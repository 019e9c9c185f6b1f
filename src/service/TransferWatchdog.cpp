#include "service/TransferWatchdog.h"

#include "platform/UserDefaults.h"

#include <QNetworkReply>
#include <QTimer>

#include <cmath>

namespace transferwatchdog {

double requestTimeout()
{
    const QVariant setting =
        platform::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kRequestTimeoutKey));
    bool ok = false;
    const double seconds = setting.toDouble(&ok);
    return ok && std::isfinite(seconds) && seconds > 0 ? seconds : kDefaultRequestTimeout;
}

void watch(QNetworkReply* reply, std::function<void()> stalled)
{
    if (!reply) {
        return;
    }
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::milliseconds(qint64(std::ceil(requestTimeout() * 1000.0))));
    const auto moved = [timer] { timer->start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, moved);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, stalled = std::move(stalled)] {
        if (reply->isRunning() && stalled) {
            stalled();
        }
    });
    timer->start();
}

} // namespace transferwatchdog
