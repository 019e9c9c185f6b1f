#pragma once

#include <ctime>
#include <memory>
#include <vector>

class QWidget;

namespace bench {

// CPU time of this thread, in ms: the work of a frame whatever else the
// machine does meanwhile.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The main thread's turns as the program's event loop runs them, the way
// frames reach the screen: a turn is the work up to the end of the window's
// next paint (what was ready meanwhile: timers, replies, posted events, then
// the paint of what they changed), or up to a sleep of the thread when
// nothing is painted. A sleep is where the loop's poll may wait (GLib's,
// which Qt's main loop runs on here); a poll that must not wait, since more
// is ready, leaves the turn going, so a turn that paints nothing is the
// longest the thread held on without a break. The bench runs the loop itself
// (`waitFor`, `live`) and reads the turns that ended meanwhile.
class LoopTurns {
public:
    struct Turn {
        double cpu = 0;  // the main thread's CPU time, ms
        double wall = 0; // ms
        // threadCpuMs() and wallMs() as it ended
        double endCpu = 0;
        double endWall = 0;
    };

    // Records from now until destroyed, one at a time; `window` is the
    // top-level widget whose paints end turns (none: only sleeps do).
    explicit LoopTurns(QWidget* window = nullptr);
    ~LoopTurns();
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

    // False where the loop is not GLib's (QT_NO_GLIB): no sleep is seen.
    static bool available();
    // The monotonic clock (CLOCK_MONOTONIC, as `perf record -k mono` has
    // it), ms, for comparing with a turn's end.
    static double wallMs();

    const std::vector<Turn>& turns() const { return turns_; }
    void clear() { turns_.clear(); }

private:
    friend struct LoopTurnsHook;
    class PaintEnds;
    void begin();
    void end();

    std::vector<Turn> turns_;
    std::unique_ptr<PaintEnds> paints_;
    bool open_ = false;
    double startCpu_ = 0;
    double startWall_ = 0;
};

} // namespace bench
