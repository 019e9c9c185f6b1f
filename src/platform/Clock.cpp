/*
 * Gives the program one time source. It reads either the wall clock or a virtual time that tests
 * move by hand. Delayed events sit in a map ordered by due time, and one single-shot QTimer is
 * armed for the earliest of them. Frame handlers run from a 16 ms timer in real time, or after
 * each event and each advance in virtual time. Timer builds on schedule() and holds itself while
 * valid. RunLoop counts overlapping drags and holds Default timers until the last drag ends, then
 * arms them again.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace platform {

// Rounded up: 0.0004 s gives 0.4 ms and so 1 ms. A NaN fails the comparison and gives `shortest`.
int timerInterval(double seconds, int shortest)
{
    const double ms = std::ceil(seconds * 1000.0);
    if (!(ms >= double(shortest))) { // NaN too
        return shortest;
    }
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

namespace {
double wallNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
// QTimer takes an int of milliseconds; far events are re-armed when nearer.
constexpr double kMaxArmSeconds = 3600.0;
} // namespace

Clock& Clock::shared()
{
    // Created once and never deleted, so statics that cancel events as the process ends still find
    // it.
    static Clock* clock = new Clock();
    return *clock;
}

Clock::Clock()
{
    // Single-shot: after each pass, rearm() aims it at whatever event is now first.
    eventTimer_.setSingleShot(true);
    eventTimer_.setTimerType(Qt::PreciseTimer);
    connect(&eventTimer_, &QTimer::timeout, this, [this] {
        runDueEvents(now());
        rearm();
    });
    // 16 ms gives about 60 frames per second.
    frameTimer_.setInterval(16);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { runFrameHandlers(); });
}

double Clock::now() const { return virtual_ ? virtualNow_ : wallNow(); }

QDateTime Clock::currentDateTime() const { return toDateTime(now()); }

double Clock::fromDateTime(const QDateTime& dt) { return double(dt.toMSecsSinceEpoch()) / 1000.0; }

QDateTime Clock::toDateTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)));
}

void Clock::setVirtual(bool on, double start)
{
    if (on) {
        // An explicit start wins. Without one, a clock that is already virtual keeps its time, and
        // otherwise it starts at the wall time.
        virtualNow_ = start >= 0 ? start : (virtual_ ? virtualNow_ : wallNow());
        virtual_ = true;
    } else {
        virtual_ = false;
    }
    // Frames follow the mode: virtual time drives them from advance(), real
    // time from the frame timer, for handlers registered in either mode.
    if (virtual_ || frameHandlers_.empty()) {
        frameTimer_.stop();
    } else if (!frameTimer_.isActive()) {
        frameTimer_.start();
    }
    rearm();
}

void Clock::advance(double seconds) { advanceTo(now() + std::max(0.0, seconds)); }

void Clock::advanceTo(double time)
{
    if (!virtual_) {
        return;
    }
    // Time never goes back: an earlier `time` only runs what is already due.
    runDueEvents(std::max(time, virtualNow_));
    virtualNow_ = std::max(time, virtualNow_);
    runFrameHandlers();
}

void Clock::runDueEvents(double upTo)
{
    // Events scheduled by a running event join the same pass when they are
    // due within it, so chains of delayed calls play out in one advance().
    while (!events_.empty()) {
        // The first entry is fetched again on each turn, because a running event may insert or
        // cancel others.
        auto it = events_.begin();
        const double at = it->first.first;
        if (at > upTo) {
            break;
        }
        // Removed before the call, so the event may schedule or cancel under its own id without
        // touching this entry.
        Event ev = std::move(it->second);
        index_.erase(ev.id);
        events_.erase(it);
        // In virtual time the clock steps to each event's time, and frames run there before the
        // event does.
        if (virtual_ && at > virtualNow_) {
            virtualNow_ = at;
            runFrameHandlers();
        }
        ev.fn();
    }
}

Clock::Id Clock::schedule(double at, std::function<void()> fn)
{
    // Events and frame handlers draw on one counter that starts at 1, so 0 can mean "none" to
    // callers.
    const Id id = nextId_++;
    const auto key = std::make_pair(at, id);
    events_.emplace(key, Event{id, std::move(fn)});
    index_[id] = key;
    rearm();
    return id;
}

void Clock::cancel(Id id)
{
    auto it = index_.find(id);
    if (it == index_.end()) {
        return;
    }
    // The key holds a unique id, so erasing by key removes just this event.
    events_.erase(it->second);
    index_.erase(it);
    rearm();
}

bool Clock::isScheduled(Id id) const { return index_.count(id) > 0; }

void Clock::rearm()
{
    // With the application gone (the statics that cancel their events as the
    // process ends) no timer can run, and Qt would say so on the console.
    if (virtual_ || events_.empty() || !QCoreApplication::instance()) {
        eventTimer_.stop();
        return;
    }
    // An overdue event waits 0 and fires on the next loop pass. One more than an hour away arms
    // for 3600 s and is re-armed from there.
    const double wait = std::clamp(events_.begin()->first.first - wallNow(), 0.0, kMaxArmSeconds);
    eventTimer_.start(timerInterval(wait));
}

Clock::Id Clock::addFrameHandler(std::function<void(double)> fn)
{
    const Id id = nextId_++;
    frameHandlers_[id] = std::move(fn);
    if (!virtual_ && !frameTimer_.isActive()) {
        frameTimer_.start();
    }
    return id;
}

void Clock::removeFrameHandler(Id id)
{
    frameHandlers_.erase(id);
    if (frameHandlers_.empty()) {
        frameTimer_.stop();
    }
}

void Clock::runFrameHandlers()
{
    // `inFrame_` turns a nested call from inside a handler into a no-op.
    if (inFrame_ || frameHandlers_.empty()) {
        return;
    }
    inFrame_ = true;
    ++framePasses_;
    const double t = now();
    // A snapshot of the ids: handlers added during the pass wait for the next one, and removed
    // ones are skipped.
    std::vector<Id> ids;
    ids.reserve(frameHandlers_.size());
    for (const auto& [id, fn] : frameHandlers_) {
        ids.push_back(id);
    }
    for (Id id : ids) {
        auto it = frameHandlers_.find(id);
        if (it != frameHandlers_.end()) {
            auto fn = it->second; // a handler may remove itself
            fn(t);
        }
    }
    inFrame_ = false;
    if (!virtual_ && !frameHandlers_.empty() && !frameTimer_.isActive()) {
        frameTimer_.start();
    }
}

Clock::Id performAfterDelay(double seconds, std::function<void()> fn)
{
    Clock& clock = Clock::shared();
    // A negative delay counts as zero.
    return clock.schedule(clock.now() + std::max(0.0, seconds), std::move(fn));
}

Clock::Id performAfterDelay(double seconds, std::weak_ptr<void> guard, std::function<void()> fn)
{
    return performAfterDelay(seconds, [guard = std::move(guard), fn = std::move(fn)] {
        // The guard is checked when the call comes due, not when it is scheduled.
        if (!guard.expired()) {
            fn();
        }
    });
}

// ---- RunLoop ----

namespace {
struct RunLoopState {
    int tracking = 0;
    std::vector<std::weak_ptr<Timer>> held;
};
RunLoopState& runLoopState()
{
    static RunLoopState state;
    return state;
}
} // namespace

bool RunLoop::isTracking() { return runLoopState().tracking > 0; }

void RunLoop::beginTracking() { ++runLoopState().tracking; }

void RunLoop::endTracking()
{
    RunLoopState& state = runLoopState();
    // An end without a begin does nothing; only the end that brings the count to zero releases the
    // timers.
    if (state.tracking == 0 || --state.tracking > 0) {
        return;
    }
    std::vector<std::weak_ptr<Timer>> held;
    // Swapped out first, so timers held again during the release go to a fresh list.
    held.swap(state.held);
    for (const auto& weak : held) {
        if (auto timer = weak.lock()) {
            timer->release();
        }
    }
}

void RunLoop::hold(const std::weak_ptr<Timer>& timer) { runLoopState().held.push_back(timer); }

// ---- Timer ----

Timer::Timer(double interval, bool repeats, Action action, RunLoopMode mode)
    : interval_(std::max(0.0001, interval))
    , repeats_(repeats)
    , action_(std::move(action))
    , mode_(mode)
{}

Timer::~Timer()
{
    if (eventId_) {
        Clock::shared().cancel(eventId_);
    }
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Action action, RunLoopMode mode)
{
    std::shared_ptr<Timer> t(new Timer(interval, repeats, std::move(action), mode));
    // The timer owns itself until invalidate() clears `self_`.
    t->self_ = t;
    t->fireDate_ = Clock::shared().now() + t->interval_;
    t->arm();
    return t;
}

void Timer::arm()
{
    Clock& clock = Clock::shared();
    held_ = false;
    if (eventId_) {
        clock.cancel(eventId_);
        eventId_ = 0;
    }
    if (!valid_ || fireDate_ >= Clock::distantFuture()) {
        return;
    }
    // The clock's event keeps only a weak reference; the timer's life rests on `self_`.
    std::weak_ptr<Timer> weak = weak_from_this();
    eventId_ = clock.schedule(fireDate_, [weak] {
        if (auto t = weak.lock()) {
            // Cleared before onFire(), because the clock already removed this event.
            t->eventId_ = 0;
            t->onFire();
        }
    });
}

void Timer::onFire()
{
    if (!valid_) {
        return;
    }
    if (mode_ == RunLoopMode::Default && RunLoop::isTracking()) {
        held_ = true;
        RunLoop::hold(weak_from_this());
        return;
    }
    // The action may invalidate the timer and drop `self_`; `keep` holds it until this call
    // returns.
    auto keep = shared_from_this();
    if (repeats_) {
        // Missed firings are skipped, not queued up.
        const double now = Clock::shared().now();
        // With interval 1, fireDate 10 and now 12.5: next is 11, which is ≤ 12.5, so next becomes
        // 12.5 + 1 − 0.5 = 13, keeping the original phase.
        double next = fireDate_ + interval_;
        if (next <= now) {
            next = now + interval_ - std::fmod(now - fireDate_, interval_);
        }
        fireDate_ = next;
        // Armed before the action runs, so a setFireDate() or invalidate() inside the action has
        // the last word.
        arm();
    }
    action_(*this);
    if (!repeats_) {
        invalidate();
    }
}

void Timer::release()
{
    // Due since the drag began: fires on the next clock pass, once, whatever
    // number of firings the drag swallowed.
    if (valid_ && held_) {
        // The fire date lies in the past, so the clock runs the event on its next pass.
        arm();
    }
}

void Timer::invalidate()
{
    if (!valid_) {
        return;
    }
    valid_ = false;
    if (eventId_) {
        Clock::shared().cancel(eventId_);
        eventId_ = 0;
    }
    self_.reset(); // may destroy this timer; nothing may follow
}

void Timer::setFireDate(double at)
{
    fireDate_ = at;
    arm();
}

void Timer::fire()
{
    if (!valid_) {
        return;
    }
    auto keep = shared_from_this();
    action_(*this);
    if (!repeats_) {
        invalidate();
    }
}

} // namespace platform
