#include "service/TransferWatchdog.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

Q_LOGGING_CATEGORY(lcTimeoutSetting, "museum.settings", QtWarningMsg)

namespace transferwatchdog {


class Watch::Private : public QObject {
public:
    Private(double seconds, std::function<void()> stalled)
        : timeoutMs_(platform::timerInterval(seconds, 1))
        , stepMs_(std::max<qint64>(1, timeoutMs_ / 4))
        , stalled_(std::move(stalled))
    {
        clock_.start();
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        arm();
    }

    // A movement costs a time stamp, not a timer restart: a large answer
    // moves in many small pieces.
    void moved()
    {
        movedAt_ = clock_.elapsed();
        ++moves_;
    }

    void stop()
    {
        timer_.stop();
        deadline_.stop();
        stalled_ = nullptr;
        past_ = nullptr;
    }

    void setDeadline(double seconds, std::function<void()> past)
    {
        past_ = std::move(past);
        deadline_.setSingleShot(true);
        deadline_.setTimerType(Qt::PreciseTimer);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            if (const auto past = std::exchange(past_, nullptr)) {
                stalled_ = nullptr;
                past(); // may destroy the watch
            }
        });
        deadline_.start(platform::timerInterval(seconds));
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
        // Whatever the event loop holds for the transfer before this moment
        // (its socket's bytes) is handled before the transfer is judged quiet.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!stalled_) {
                    return;
                }
                if (moves_ != movesChecked_) {
                    quietMs_ = 0;
                    checkedAt_ = movedAt_;
                    movesChecked_ = moves_;
                    arm();
                    return;
                }
                const auto stalled = std::exchange(stalled_, nullptr);
                past_ = nullptr;
                stalled(); // may destroy the watch: nothing of it is touched after
            },
            Qt::QueuedConnection);
    }

    const qint64 timeoutMs_;
    const qint64 stepMs_;
    std::function<void()> stalled_;
    std::function<void()> past_;
    QTimer timer_;
    QTimer deadline_;
    QElapsedTimer clock_;
    qint64 movedAt_ = 0;
    quint64 moves_ = 0;
    quint64 movesChecked_ = 0;
    qint64 checkedAt_ = 0;
    qint64 quietMs_ = 0;
};

Watch::Watch(double seconds, std::function<void()> stalled)
    : d(new Private(seconds, std::move(stalled)))
{}

// Destroyed from its own `stalled` call at times, whose caller runs on: the
// private part goes later.
Watch::~Watch()
{
    d->stop();
    d->deleteLater();
}

void Watch::moved() { d->moved(); }

void Watch::setDeadline(double seconds, std::function<void()> past) { d->setDeadline(seconds, std::move(past)); }

void Watch::stop() { d->stop(); }

namespace {

std::atomic<bool>& shortTimeoutsAllowed()
{
    static std::atomic<bool> allowed{false};
    return allowed;
}

} // namespace

void allowShortTimeoutsForTesting(bool allow) { shortTimeoutsAllowed() = allow; }

double requestTimeout()
{
    const QVariant setting =
        platform::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kRequestTimeoutKey));
    bool ok = false;
    const double seconds = setting.toDouble(&ok);
    // Read at every request: a value is said the first time it is met, and
    // again only after another was.
    static std::mutex guard;
    static QString told;
    const std::lock_guard<std::mutex> lock(guard);
    const double shortest = shortTimeoutsAllowed() ? 0.0 : kShortestRequestTimeout;
    if (!setting.isValid() || (ok && seconds > 0 && seconds >= shortest && seconds <= kLongestRequestTimeout)) {
        told.clear();
        return setting.isValid() ? seconds : kDefaultRequestTimeout;
    }
    const bool positive = ok && seconds > 0; // NaN is not
    const double used = !positive                         ? kDefaultRequestTimeout
                        : seconds < kShortestRequestTimeout ? kShortestRequestTimeout
                                                            : kLongestRequestTimeout;
    const QString shown = setting.toString().left(48);
    if (shown != told) {
        told = shown;
        qCWarning(lcTimeoutSetting).noquote()
            << QStringLiteral("%1 = %2 %3; %4 s is used")
                   .arg(QString::fromLatin1(kRequestTimeoutKey), shown,
                        positive ? QStringLiteral("is outside %1 to %2 s")
                                       .arg(kShortestRequestTimeout)
                                       .arg(kLongestRequestTimeout)
                                 : QStringLiteral("is no positive number of seconds"),
                        QString::number(used));
    }
    return used;
}

} // namespace transferwatchdog
