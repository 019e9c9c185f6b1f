/*
 * Tests StopwatchView against its start date in the standard user defaults under
 * StopwatchView::kStartDateKey, on a virtual clock that each test moves by hand. The key is
 * cleared before and after every test, so no start leaks from one test into the next. storeStart
 * writes a start some seconds before the virtual now, storedStart reads it back as clock seconds,
 * and shown joins the hour, minute and second flip views as zero-padded "HH MM SS".
 */
#include "treasurehunt/StopwatchView.h"

#include "TestSupport.h"

#include "platform/ScrollView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StopwatchViewTest : public ::testing::Test {
protected:
    void SetUp() override { defaults().removeObjectForKey(key()); }
    void TearDown() override { defaults().removeObjectForKey(key()); }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    static QString key() { return QString::fromLatin1(StopwatchView::kStartDateKey); }

    // A negative secondsAgo puts the start in the future, as when the clock was set back after the
    // start.
    void storeStart(double secondsAgo)
    {
        defaults().setObject(platform::Clock::toDateTime(clock.now() - secondsAgo), key());
    }
    double storedStart() const { return platform::Clock::fromDateTime(defaults().objectForKey(key()).toDateTime()); }

    static std::shared_ptr<StopwatchView> make()
    {
        return std::make_shared<StopwatchView>(QRectF(0, 0, 240, 80), QStringLiteral("StopwatchGreen"));
    }
    // Each field is padded to two digits with zeros, so 1 h 2 min 5 s reads "01 02 05".
    static QString shown(const StopwatchView& stopwatch)
    {
        return QStringLiteral("%1 %2 %3")
            .arg(stopwatch.hourView()->value(), 2, 10, QLatin1Char('0'))
            .arg(stopwatch.minuteView()->value(), 2, 10, QLatin1Char('0'))
            .arg(stopwatch.secondView()->value(), 2, 10, QLatin1Char('0'));
    }

    testsupport::VirtualClock clock;
};

} // namespace

// Each row builds a fresh stopwatch after storing its start, and the view must be running and show
// the elapsed time at once, with no clock advance. 3725 s is 1 h, 2 min and 5 s. At 99:59:59.9 it
// shows 59 seconds, so part seconds are dropped.
TEST_F(StopwatchViewTest, ANewStopwatchPicksUpAStoredStartAtOnce)
{
    struct Row {
        double secondsAgo;
        const char* shown;
    } rows[] = {
        {3725, "01 02 05"},
        {2 * 3600, "02 00 00"},
        {99 * 3600 + 59 * 60 + 59.9, "99 59 59"},
        {100 * 3600, "00 00 00"}, // two digits: the hours start again
        {-90, "00 00 00"},        // the clock was set back before the start
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        storeStart(row.secondsAgo);
        auto stopwatch = make();
        EXPECT_TRUE(stopwatch->isRunning());
        EXPECT_EQ(shown(*stopwatch), QString::fromLatin1(row.shown));
    }
}

TEST_F(StopwatchViewTest, WithoutAStoredStartItWaitsAndThenCountsFromItsStart)
{
    auto stopwatch = make();
    EXPECT_FALSE(stopwatch->isRunning());
    EXPECT_EQ(shown(*stopwatch), "00 00 00");
    // Five seconds pass before start, and the digits stay at zero because nothing runs yet.
    clock.advance(5);
    EXPECT_EQ(shown(*stopwatch), "00 00 00");

    const double started = clock.now();
    stopwatch->start();
    // start() stores the virtual now as the start date, within a millisecond.
    EXPECT_NEAR(storedStart(), started, 0.001);
    clock.advance(59);
    EXPECT_EQ(shown(*stopwatch), "00 00 59");
    clock.advance(1);
    EXPECT_EQ(shown(*stopwatch), "00 01 00");
    // 59 to 00 goes on forward.
    EXPECT_EQ(stopwatch->secondView()->flipDirection(), platform::FlipNumberView::FlipDirection::Forward);
}

TEST_F(StopwatchViewTest, StartingAgainKeepsTheStartAndOneTimer)
{
    auto stopwatch = make();
    // Advancing first runs anything the construction queued, so pendingCount gives a baseline of
    // the clock's other work.
    clock.advance(5); // nothing else left on the clock
    const int idle = platform::Clock::shared().pendingCount();
    stopwatch->start();
    const double started = storedStart();
    clock.advance(10.5);
    stopwatch->start();
    // The second start keeps the first start date, so the display goes on at 10 s instead of
    // beginning again.
    EXPECT_EQ(storedStart(), started);
    EXPECT_EQ(shown(*stopwatch), "00 00 10");
    clock.advance(4.7); // past the last flip and the defaults' write
    // 10.5 plus 4.7 is 15.2 s since the start. Beyond the baseline, only the stopwatch's own timer
    // should then remain, so the second start added none.
    EXPECT_EQ(platform::Clock::shared().pendingCount(), idle + 1);
}

TEST_F(StopwatchViewTest, StopForgetsTheStartAndTheNextStartBeginsAtZero)
{
    storeStart(125);
    auto stopwatch = make();
    // stop removes the stored key at once, even for a start picked up from the defaults.
    stopwatch->stop();
    EXPECT_FALSE(defaults().containsKey(key()));
    EXPECT_FALSE(stopwatch->isRunning());
    clock.advance(3);
    EXPECT_EQ(shown(*stopwatch), "00 02 05"); // the digits stay

    // After a stop, the next start writes a fresh start date and shows zeros in place of the 2 min
    // 5 s left on the digits.
    stopwatch->start();
    EXPECT_EQ(shown(*stopwatch), "00 00 00");
    EXPECT_NEAR(storedStart(), clock.now(), 0.001);
}

TEST_F(StopwatchViewTest, AStoredStartThatIsNoDateCountsAsNone)
{
    // A stored string that is no date counts as no start: the view is not running, and start
    // writes a new date.
    defaults().setObject(QStringLiteral("yesterday"), key());
    auto stopwatch = make();
    EXPECT_FALSE(stopwatch->isRunning());
    stopwatch->start();
    EXPECT_EQ(shown(*stopwatch), "00 00 00");
    EXPECT_NEAR(storedStart(), clock.now(), 0.001);
}

TEST_F(StopwatchViewTest, NoTickWhileTheVisitorDragsThenTheRightTimeAtOnce)
{
    platform::Window window;
    auto scroll = std::make_shared<platform::ScrollView>(QRectF(0, 0, 1024, 768));
    scroll->setContentSize(QSizeF(1024, 2000));
    window.addSubview(scroll);
    auto stopwatch = make();
    scroll->addSubview(stopwatch);
    stopwatch->start();
    clock.advance(2.5);
    ASSERT_EQ(shown(*stopwatch), "00 00 02");

    const QPointF finger(500, 600);
    window.sendTouch(platform::TouchPhase::Began, finger);
    // A drag of 200 points upward, in ten 0.3 s steps, takes 3 s of virtual time.
    for (int i = 1; i <= 10; ++i) {
        clock.advance(0.3);
        window.sendTouch(platform::TouchPhase::Moved, finger - QPointF(0, 20.0 * i));
    }
    // At 5.5 s elapsed the digits still show 2 s, so no tick lands while the finger moves.
    EXPECT_EQ(shown(*stopwatch), "00 00 02");
    window.sendTouch(platform::TouchPhase::Ended, finger - QPointF(0, 200));
    // Advancing by zero runs what the touch's end queued for now, and the display then jumps
    // straight to 5 s.
    clock.advance(0);
    EXPECT_EQ(shown(*stopwatch), "00 00 05");
}
