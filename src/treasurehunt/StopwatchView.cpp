#include "treasurehunt/StopwatchView.h"

#include "platform/UserDefaults.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The stopwatch, in points and seconds.
struct StopwatchViewStyle {
    QSizeF digits{60, 50};
    double spacing = 75; // between the centres of neighbouring displays
    int digitCount = 2;
    double tick = 1.0;
};

const StopwatchViewStyle& stopwatchViewStyle()
{
    static const StopwatchViewStyle s;
    return s;
}

QString startDateKey() { return QString::fromLatin1(StopwatchView::kStartDateKey); }

// The stored start time; none when nothing (or no date) is stored.
std::optional<double> storedStart()
{
    const QVariant stored = platform::UserDefaults::standardUserDefaults().objectForKey(startDateKey());
    if (stored.typeId() != QMetaType::QDateTime || !stored.toDateTime().isValid()) {
        return std::nullopt;
    }
    return platform::Clock::fromDateTime(stored.toDateTime());
}

} // namespace

StopwatchView::StopwatchView(const QRectF& frame, const QString& imageBundleName)
    : platform::View(frame)
{
    const StopwatchViewStyle& s = stopwatchViewStyle();
    const QPointF centre(frame.width() / 2, frame.height() / 2);
    auto display = [&](double dx) {
        auto view =
            std::make_shared<platform::FlipNumberView>(s.digitCount, imageBundleName, QRectF(QPointF(), s.digits));
        view->setCenter(centre + QPointF(dx, 0));
        // 59 to 00 is a step on, not back.
        view->setReverseFlippingAllowed(false);
        addSubview(view);
        return view;
    };
    hourView_ = display(-s.spacing);
    minuteView_ = display(0);
    secondView_ = display(s.spacing);
    if (storedStart()) {
        start();
    }
}

StopwatchView::~StopwatchView()
{
    if (timer_) {
        timer_->invalidate();
    }
}

void StopwatchView::start()
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    startTime_ = storedStart().value_or(platform::Clock::shared().now());
    defaults.setObject(platform::Clock::toDateTime(startTime_), startDateKey());
    if (timer_) {
        timer_->invalidate();
    }
    // The view invalidates its timer when it goes, so the tick never outlives it.
    // Default mode: no ticks while the visitor drags; every tick computes the
    // whole display from the start time, so the next one is right again.
    timer_ = platform::Timer::scheduled(
        stopwatchViewStyle().tick, true, [this](platform::Timer&) { updateTime(); }, platform::RunLoopMode::Default);
    timer_->fire();
}

void StopwatchView::stop()
{
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(startDateKey());
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void StopwatchView::updateTime()
{
    // A clock set back before the start shows 00 00 00.
    const double t = std::max(0.0, platform::Clock::shared().now() - startTime_);
    const qint64 h = qint64(t) / 3600;
    const double r = t - 3600.0 * double(h);
    const qint64 m = qint64(r) / 60;
    const qint64 s = qint64(r - 60.0 * double(m));
    hourView_->setValue(h, true);
    minuteView_->setValue(m, true);
    secondView_->setValue(s, true);
}
