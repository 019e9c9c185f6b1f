#include "service/TransferWatchdog.h"

#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace transferwatchdog {

namespace {

// Lives as a child of the reply it watches.
class Watch : public QObject {
public:
    Watch(QNetworkReply* reply, double seconds, std::function<void()> stalled)
        : QObject(reply)
        , reply_(reply)
        , timeoutMs_(std::max<qint64>(1, qint64(std::ceil(seconds * 1000.0))))
        , stepMs_(std::max<qint64>(1, timeoutMs_ / 4))
        , stalled_(std::move(stalled))
    {
        clock_.start();
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        // A movement costs a time stamp, not a timer restart: a large answer
        // moves in many small pieces.
        const auto moved = [this] {
            movedAt_ = clock_.elapsed();
            ++moves_;
        };
        connect(reply, &QNetworkReply::metaDataChanged, this, moved);
        connect(reply, &QNetworkReply::downloadProgress, this, moved);
        connect(reply, &QNetworkReply::uploadProgress, this, moved);
        connect(reply, &QNetworkReply::finished, this, [this] {
            timer_.stop();
            finished_ = true;
        });
        arm();
    }

private:
    void arm() { timer_.start(int(std::min(stepMs_, timeoutMs_ - quietMs_))); }

    void check()
    {
        const qint64 now = clock_.elapsed();
        // A step that came late counts as a step and a half at most.
        const qint64 cap = stepMs_ + stepMs_ / 2;
        if (moves_ != movesChecked_) {
            quietMs_ = std::min(now - movedAt_, cap);
        } else {
            quietMs_ += std::min(now - checkedAt_, cap);
        }
        checkedAt_ = now;
        movesChecked_ = moves_;
        if (quietMs_ < timeoutMs_) {
            arm();
            return;
        }
        // Whatever the network layer queued before this moment is handled
        // before the transfer is judged quiet.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (finished_ || !reply_ || !reply_->isRunning()) {
                    return;
                }
                if (moves_ != movesChecked_) {
                    quietMs_ = 0;
                    checkedAt_ = movedAt_;
                    movesChecked_ = moves_;
                    arm();
                    return;
                }
                if (stalled_) {
                    const auto stalled = std::move(stalled_);
                    stalled_ = nullptr;
                    stalled();
                }
            },
            Qt::QueuedConnection);
    }

    QPointer<QNetworkReply> reply_;
    const qint64 timeoutMs_;
    const qint64 stepMs_;
    std::function<void()> stalled_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 movedAt_ = 0;
    quint64 moves_ = 0;
    quint64 movesChecked_ = 0;
    qint64 checkedAt_ = 0;
    qint64 quietMs_ = 0;
    bool finished_ = false;
};

} // namespace

double requestTimeout()
{
    const QVariant setting =
        platform::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kRequestTimeoutKey));
    bool ok = false;
    const double seconds = setting.toDouble(&ok);
    return ok && std::isfinite(seconds) && seconds > 0 ? seconds : kDefaultRequestTimeout;
}

void watch(QNetworkReply* reply, double seconds, std::function<void()> stalled)
{
    if (!reply || reply->isFinished()) {
        return;
    }
    new Watch(reply, seconds, std::move(stalled));
}

void watch(QNetworkReply* reply, std::function<void()> stalled) { watch(reply, requestTimeout(), std::move(stalled)); }

} // namespace transferwatchdog
