/*
 * Tests the shared Clock's delayed calls, Timer repetition, parking and invalidation, frame
 * handlers, and the conversion of seconds into QTimer intervals. Most tests run under a
 * testsupport::VirtualClock, whose advance moves Clock::shared().now() forward and runs whatever
 * falls due in time order. One test checks that a frame handler added under virtual time goes on
 * running once the VirtualClock is gone.
 */
#include "platform/Clock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using platform::Clock;
using platform::Timer;

TEST(Clock, DelayedCallsRunInTimeOrderWithTheClockAtTheirTime)
{
    testsupport::VirtualClock clock;
    const double t0 = clock.now();
    std::vector<std::pair<int, double>> runs;
    platform::performAfterDelay(2.0, [&] { runs.push_back({2, Clock::shared().now() - t0}); });
    platform::performAfterDelay(1.0, [&] {
        runs.push_back({1, Clock::shared().now() - t0});
        // A call scheduled from a call joins the same advance when it is due.
        platform::performAfterDelay(0.5, [&] { runs.push_back({3, Clock::shared().now() - t0}); });
    });
    const auto cancelled = platform::performAfterDelay(1.2, [&] { runs.push_back({99, 0}); });
    // Cancelled by its returned id before it is due, so entry 99 never appears.
    Clock::shared().cancel(cancelled);

    clock.advance(0.9);
    EXPECT_TRUE(runs.empty());
    // The clock moves from 0.9 to 2.9. Call 1 runs at 1.0, its nested call at 1.5 within this same
    // advance, and call 2 at 2.0, each seeing now() at its own due time.
    clock.advance(2.0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(1, 1.0));
    EXPECT_EQ(runs[1], std::make_pair(3, 1.5));
    EXPECT_EQ(runs[2], std::make_pair(2, 2.0));
    EXPECT_NEAR(clock.now() - t0, 2.9, 1e-6);
}

TEST(Clock, GuardedDelayedCallIsSkippedOnceItsOwnerIsGone)
{
    testsupport::VirtualClock clock;
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    // The call holds owner only weakly, so resetting the last shared_ptr makes it skip.
    platform::performAfterDelay(1.0, owner, [&] { ++calls; });
    owner.reset();
    clock.advance(2.0);
    EXPECT_EQ(calls, 0);
}

TEST(Timer, RepeatsUntilInvalidatedAndCanBeParked)
{
    testsupport::VirtualClock clock;
    int ticks = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++ticks; });
    // A repeating 1-second timer advanced 3.5 fires at 1, 2 and 3, giving 3 ticks.
    clock.advance(3.5);
    EXPECT_EQ(ticks, 3);

    // A distant-future fire date parks the timer without invalidating it.
    timer->setFireDate(Clock::distantFuture());
    clock.advance(10.0);
    EXPECT_EQ(ticks, 3);

    timer->setFireDate(Clock::shared().now()); // resume: ticks at once, then every second
    clock.advance(0);
    // The zero advance is enough to run a timer due at the current time.
    EXPECT_EQ(ticks, 4);
    clock.advance(1.0);
    EXPECT_EQ(ticks, 5);

    timer->invalidate();
    clock.advance(5.0);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(timer->isValid());
}

TEST(Timer, OneShotFiresOnceAndTheClockKeepsItAlive)
{
    testsupport::VirtualClock clock;
    int ticks = 0;
    // Only a weak_ptr is kept here. The clock holds the timer until its single fire and releases
    // it afterwards.
    std::weak_ptr<Timer> weak = Timer::scheduled(0.5, false, [&](Timer&) { ++ticks; });
    EXPECT_FALSE(weak.expired());
    clock.advance(1.0);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(weak.expired());
}

TEST(Timer, InvalidatingFromItsOwnActionStopsIt)
{
    testsupport::VirtualClock clock;
    int ticks = 0;
    // The returned timer is discarded, so only the clock keeps it alive. Ten seconds would
    // otherwise give ten ticks.
    Timer::scheduled(1.0, true, [&](Timer& t) {
        if (++ticks == 2) {
            t.invalidate();
        }
    });
    clock.advance(10.0);
    EXPECT_EQ(ticks, 2);
}

TEST(Clock, FrameHandlersRegisteredInVirtualTimeRunOnceRealTimeIsBack)
{
    int frames = 0;
    Clock::Id id = 0;
    {
        testsupport::VirtualClock clock;
        id = Clock::shared().addFrameHandler([&](double) { ++frames; });
        clock.advance(0.1);
        EXPECT_EQ(frames, 1);
    }
    // Once the virtual clock's scope has ended, frames come from real time. waitFor waits for more
    // frames with a limit of 2000.
    EXPECT_TRUE(testsupport::waitFor([&] { return frames > 2; }, 2000));
    Clock::shared().removeFrameHandler(id);
}

// Any number of seconds gives an interval a QTimer takes: rounded up to a
// millisecond, never under the shortest asked for, never past an int.
TEST(Clock, TimerIntervalsStayWithinWhatATimerTakes)
{
    // 2147483.647 seconds is exactly 2147483647 ms, which is INT_MAX. Larger values clamp there,
    // negative values clamp to 0 unless shortest is higher, and NaN takes shortest.
    const struct {
        double seconds;
        int shortest;
        int ms;
    } cases[] = {
        {1.5, 0, 1500},
        {0.0004, 0, 1},
        {0.0, 1, 1},
        {-5.0, 0, 0},
        {-5.0, 1, 1},
        {std::nan(""), 1, 1},
        {2147483.647, 0, INT_MAX},
        {1e7, 0, INT_MAX},
        {1e16, 0, INT_MAX},
        {std::numeric_limits<double>::max(), 0, INT_MAX},
        {std::numeric_limits<double>::infinity(), 0, INT_MAX},
        {-std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(platform::timerInterval(c.seconds, c.shortest), c.ms);
    }
}
