#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace platform {

// The interval of a QTimer of `seconds`, rounded up to whole milliseconds, at
// least `shortest` and at most what an int holds (24 days). Bounded while
// still a double: a cast past the type gives a negative interval, which Qt
// refuses, and then nothing ever fires.
int timerInterval(double seconds, int shortest = 0);

// The one source of time for the whole program. Timers, delayed calls and
// animations all read it, so the application runs it against the wall clock
// while tests switch it to virtual time and move it forward by hand: a 5 s
// switch-back or a 2.5 s glide is then checked instantly and deterministically.
class Clock : public QObject {
    Q_OBJECT
public:
    using Id = quint64;

    static Clock& shared();

    // Seconds since 1970-01-01 UTC, with sub-millisecond precision.
    double now() const;
    QDateTime currentDateTime() const;
    static double fromDateTime(const QDateTime& dt);
    static QDateTime toDateTime(double seconds);
    // A time that is never reached; parking a timer there stops it without
    // invalidating it.
    static constexpr double distantFuture() { return 64092211200.0; }

    bool isVirtual() const { return virtual_; }
    // Switches to virtual time starting at `start` (the current wall time when
    // not given). Everything already scheduled keeps its due time.
    void setVirtual(bool on, double start = -1);
    // Virtual time only: moves the clock forward, running every due event in
    // time order with the clock set to that event's time, then the frame
    // handlers at the final time. advance(0) runs what is due now.
    void advance(double seconds);
    void advanceTo(double time);

    // Runs `fn` once the clock reaches `at` (absolute seconds).
    Id schedule(double at, std::function<void()> fn);
    void cancel(Id id);
    bool isScheduled(Id id) const;
    int pendingCount() const { return int(events_.size()); }

    // Called with the current time on every animation frame (about 60 per
    // second in real time, after each event and at the end of advance() in
    // virtual time) while at least one handler is registered.
    Id addFrameHandler(std::function<void(double)> fn);
    void removeFrameHandler(Id id);
    void runFrameHandlers();
    // Frame passes that ran at least one handler since the start: each one a
    // wake-up of the frame timer in real time. Nothing that does not move on
    // screen should add to it.
    quint64 framePasses() const { return framePasses_; }
    bool hasFrameHandlers() const { return !frameHandlers_.empty(); }

private:
    Clock();
    void rearm();
    void runDueEvents(double upTo);

    struct Event {
        Id id;
        std::function<void()> fn;
    };
    bool virtual_ = false;
    double virtualNow_ = 0;
    Id nextId_ = 1;
    // Ordered by due time, then by insertion so that equal times run FIFO.
    std::multimap<std::pair<double, Id>, Event> events_;
    std::map<Id, std::pair<double, Id>> index_;
    std::map<Id, std::function<void(double)>> frameHandlers_;
    QTimer eventTimer_;
    QTimer frameTimer_;
    bool inFrame_ = false;
    quint64 framePasses_ = 0;
};

// Runs `fn` after `seconds` on the main thread, by the platform clock. The
// returned id cancels it through Clock::cancel. When `guard` is given the call
// is skipped if the guard has gone by then (a screen that closed meanwhile).
Clock::Id performAfterDelay(double seconds, std::function<void()> fn);
Clock::Id performAfterDelay(double seconds, std::weak_ptr<void> guard, std::function<void()> fn);

class Timer;

// The modes a timer runs in. While a scroll view tracks a drag the main run
// loop runs in its tracking mode: a Default timer holds its firings until the
// drag ends and then fires once; a Common timer fires in every mode.
enum class RunLoopMode { Default, Common };

// The main run loop's mode, as far as timers see it.
class RunLoop {
public:
    RunLoop() = delete;

    static bool isTracking();
    // Scroll views call these around a drag; drags may overlap. When the
    // last one ends, the held timers fire on the next clock pass.
    static void beginTracking();
    static void endTracking();

private:
    friend class Timer;
    static void hold(const std::weak_ptr<Timer>& timer);
};

// A timer on the platform clock. A scheduled timer stays alive while it is
// valid (the clock holds it), like a timer added to a run loop.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Action action,
                                            RunLoopMode mode = RunLoopMode::Common);
    ~Timer();

    void invalidate();
    bool isValid() const { return valid_; }
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }
    RunLoopMode mode() const { return mode_; }
    double fireDate() const { return fireDate_; }
    // Moves the next firing; Clock::distantFuture() parks the timer, a time in
    // the past fires it at once (on the next clock pass).
    void setFireDate(double at);
    // Fires now, outside the schedule; a repeating timer keeps its schedule.
    void fire();

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, Action action, RunLoopMode mode);
    void arm();
    void onFire();
    void release();

    double interval_;
    bool repeats_;
    Action action_;
    RunLoopMode mode_;
    bool valid_ = true;
    bool held_ = false; // due while the run loop tracked a drag
    double fireDate_ = 0;
    Clock::Id eventId_ = 0;
    std::shared_ptr<Timer> self_; // the clock's hold while valid
};

} // namespace platform
