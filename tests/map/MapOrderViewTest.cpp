/*
 * Tests the map screen's booking bubbles against a fake clock. Each test builds bookings with
 * marker and hands them to the map with willShowMyOrder or showMyOrder. It then advances the clock
 * and checks which bubbles exist, along with their frames, labels and hour/minute/second counters.
 * showQuietMap first takes off bubbles already on the map, so only the test's own bookings count;
 * only() and clear() read and reset that set between cases. Many tests first move the clock to
 * half past a minute, so a booking N minutes ahead lies 60·N − 30 seconds away and the counters
 * come out whole.
 */
#include "MapTestSupport.h"

#include "booking/OrderViewController.h"
#include "platform/DateFormat.h"
#include "service/LocalNotificationScheduler.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Turns a clock time in seconds into local text in the given pattern, the form in which bookings
// keep their day and begin time.
QString localText(double at, const char* pattern)
{
    return platform::DateFormat::format(platform::Clock::toDateTime(at), QString::fromLatin1(pattern));
}

double now() { return platform::Clock::shared().now(); }

// A marker of floor 1 at `pt` whose time of day is `minutes` from now
// (whole minutes of the clock), on the day `days` from today.
OrderItemPtr marker(int minutes, int days = 0, QPointF pt = QPointF(1500, 1500))
{
    auto order = std::make_shared<OrderItem>();
    // The sid is 100 plus the minutes, so tests can read the minutes back from a bubble's booking.
    order->setSid(model::Value(qint64(100 + minutes)));
    order->setName(QStringLiteral("恐龙的世界"));
    // Day and time come from separate offsets: marker(-1, 1) is tomorrow's date with a time one
    // minute before now's.
    order->setBookDate(localText(now() + days * 86400.0, "yyyy-MM-dd"));
    // HH:mm drops the seconds, so at half past a minute marker(1) begins 30 s ahead and marker(0)
    // has already begun.
    order->setBeginTime(localText(now() + minutes * 60.0, "HH:mm"));
    order->setPt(pt);
    order->setFloor(1);
    return order;
}

// The three counter values of a bubble; the defaulted == lets EXPECT_EQ compare all three at once.
struct Counters {
    qint64 hours, minutes, seconds;
    bool operator==(const Counters&) const = default;
};

Counters countersOf(const MapOrderView& bubble)
{
    return {bubble.hourNumberView()->value(), bubble.minNumberView()->value(), bubble.secNumberView()->value()};
}

} // namespace

class MapOrderTest : public MapTest {
protected:
    // The map without the demo museum's own bookings.
    void showQuietMap()
    {
        withoutTheMuseumsBookings();
        showMap();
        // One second passes before the removal, so bubbles placed as the map appeared are there to
        // be taken off.
        clock.advance(1);
        for (const auto& bubble : map->orderViews())
            bubble->removeFromSuperview();
    }

    MapOrderViewPtr only() const
    {
        // Null unless there is exactly one bubble, so ASSERT_TRUE(only()) also checks the count.
        const auto bubbles = map->orderViews();
        return bubbles.size() == 1 ? bubbles.front() : nullptr;
    }

    void clear()
    {
        for (const auto& bubble : map->orderViews())
            bubble->removeFromSuperview();
    }
};

TEST_F(MapOrderTest, BookingsGetABubbleOnlyWithAPlaceAndATimeStillToCome)
{
    showQuietMap();
    // The clock stands at half past a minute.
    clock.advance(30 - std::fmod(now(), 60.0));
    // One booking per row, with whether it should get a bubble.
    struct Row {
        const char* name;
        OrderItemPtr order;
        bool bubble;
    };
    auto noDay = marker(1);
    noDay->setBookDate(QString());
    auto oddDay = marker(1);
    oddDay->setBookDate(QStringLiteral("soon"));
    auto oddTime = marker(1);
    oddTime->setBeginTime(QStringLiteral("ten"));
    auto otherFloor = marker(1);
    otherFloor->setFloor(2);
    auto oddPoint = marker(1, 0, QPointF(std::nan(""), 10));
    const Row rows[] = {
        {"at (0, 0)", marker(1, 0, QPointF(0, 0)), false},
        {"at (0, 5)", marker(1, 0, QPointF(0, 5)), true},
        {"this minute, half gone", marker(0), false},
        {"next minute", marker(1), true},
        {"yesterday", marker(1, -1), false},
        {"tomorrow", marker(-1, 1), true},
        {"no day: today's", noDay, true},
        {"unreadable day: today's", oddDay, true},
        {"unreadable time", oddTime, false},
        {"a reply for another floor", otherFloor, false},
        {"no number for a point", oddPoint, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty map, so the count checked is this row's bubble alone.
        clear();
        map->willShowMyOrder({row.order});
        ASSERT_EQ(map->orderViews().size(), row.bubble ? 1u : 0u);
        if (!row.bubble)
            continue;
        const auto bubble = only();
        const QPointF pt = row.order->pt();
        // The bubble's bottom-right corner sits on the booking's point: at (1500, 1500) the frame
        // is (1313, 1356, 187, 144).
        EXPECT_EQ(bubble->frame(), QRectF(pt.x() - 187, pt.y() - 144, 187, 144));
        EXPECT_EQ(map->floorMap()->subviews().front(), bubble); // under every marker
        EXPECT_EQ(bubble->pictureView()->image(), platform::Image::named(QStringLiteral("mapporder_2.png")));
        EXPECT_EQ(bubble->nameLabel()->text(), QStringLiteral("恐龙的世界"));
        EXPECT_EQ(bubble->timeLabel()->text(), row.order->beginTime());
        EXPECT_EQ(bubble->timeLabel()->textColor(), QColor(133, 168, 194));
    }
    clear();
}

TEST_F(MapOrderTest, TheCountdownTicksEverySecondAndTheBubbleGoesAtItsTime)
{
    showQuietMap();
    // From half past, marker(1) is 30 s ahead.
    clock.advance(30 - std::fmod(now(), 60.0));
    map->willShowMyOrder({marker(1)});
    const auto bubble = only();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(countersOf(*bubble), Counters({0, 0, 0})); // until the first tick
    clock.advance(0.99);
    EXPECT_EQ(countersOf(*bubble), Counters({0, 0, 0}));
    clock.advance(0.01);
    // After the first whole second, 29 of the 30 seconds remain: 0 h 0 min 29 s.
    EXPECT_EQ(countersOf(*bubble), Counters({0, 0, 29}));
    EXPECT_FALSE(bubble->hourNumberView()->reverseFlippingAllowed());
    // At its time: it stops, fades and leaves the map.
    for (int i = 0; i < 29; ++i)
        clock.advance(1.0);
    // After 29 more ticks the time is reached, and the bubble has dropped its timer and is fully
    // faded but still listed; 0.26 s later it is gone.
    EXPECT_EQ(bubble->orderTimer(), nullptr);
    EXPECT_EQ(bubble->alpha(), 0.0);
    EXPECT_TRUE(map->orderViews().size() == 1);
    clock.advance(0.26);
    EXPECT_TRUE(map->orderViews().empty());
}

TEST_F(MapOrderTest, ALateHourCountsToOneMinuteToMidnightAndDaysAheadShowAtMost99Hours)
{
    showQuietMap();
    auto late = marker(1);
    // A begin time past 23:59 shows as 23:59 on the bubble and in its hour string.
    late->setBeginTime(QStringLiteral("24:30"));
    map->willShowMyOrder({late});
    auto bubble = only();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->timeLabel()->text(), QStringLiteral("23:59"));
    EXPECT_EQ(bubble->hourString(), QStringLiteral("23:59"));
    EXPECT_EQ(late->beginTime(), QStringLiteral("24:30")); // the shared record stays
    clock.advance(1);
    // The countdown target is 23:59:00 today; with 3725 s left, for example, the counters read 1 h
    // 2 min 5 s.
    const double target = platform::Clock::fromDateTime(platform::DateFormat::parse(
        localText(now(), "yyyy-MM-dd") + QStringLiteral(" 23:59:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const auto left = qint64(target - now());
    EXPECT_EQ(countersOf(*bubble), Counters({left / 3600, left % 3600 / 60, left % 60}));

    clear();
    // Five days ahead is more than 99 hours, and the hour counter stops at 99.
    map->willShowMyOrder({marker(1, 5)});
    clock.advance(1);
    ASSERT_TRUE(only());
    EXPECT_EQ(only()->hourNumberView()->value(), 99);
    clear();
}

TEST_F(MapOrderTest, OfTheBubblesOfOnePlaceOnlyTheComingOneShowsAndTheNextTakesOverAtItsTime)
{
    showQuietMap();
    clock.advance(30 - std::fmod(now(), 60.0));
    const QPointF elsewhere(2500, 1500);
    // Three bookings at one place a minute apart, and one elsewhere at the second minute.
    map->willShowMyOrder({marker(1), marker(2), marker(3), marker(2, 0, elsewhere)});
    // Finds a bubble by the minutes in its sid and by its place; null if there is none.
    const auto bubbleOf = [&](int minutes, QPointF pt = QPointF(1500, 1500)) -> MapOrderViewPtr {
        for (const auto& bubble : map->orderViews())
            if (bubble->order()->sid() == model::Value(qint64(100 + minutes)) && bubble->order()->pt() == pt)
                return bubble;
        return nullptr;
    };
    // Minutes of the visible bubbles, sorted, so the two minute-2 bookings at different places
    // both appear.
    const auto shown = [&] {
        std::vector<int> minutes;
        for (const auto& bubble : map->orderViews())
            if (!bubble->isHidden())
                minutes.push_back(bubble->order()->sid().intValue() - 100);
        std::sort(minutes.begin(), minutes.end());
        return minutes;
    };
    ASSERT_EQ(map->orderViews().size(), 4u);
    EXPECT_EQ(shown(), std::vector<int>({1, 2})); // the first of the place, and the one elsewhere
    ASSERT_TRUE(bubbleOf(2, elsewhere) && !bubbleOf(2, elsewhere)->isHidden());

    // A booking shown later at the place goes under the others, unseen.
    map->showMyOrder(marker(4), 1, QPointF(1500, 1500));
    EXPECT_EQ(shown(), std::vector<int>({1, 2}));

    // At its time the first fades over the next one, which has counted all along.
    clock.advance(30);
    const auto first = bubbleOf(1), next = bubbleOf(2), third = bubbleOf(3);
    ASSERT_TRUE(first && next && third);
    EXPECT_FALSE(first->isCounting());
    EXPECT_FALSE(next->isHidden());
    EXPECT_TRUE(third->isHidden());
    // The next booking is 60 s beyond the first's time, so it reads 0 h 1 min 0 s.
    EXPECT_EQ(countersOf(*next), Counters({0, 1, 0}));
    clock.advance(0.3);
    EXPECT_FALSE(bubbleOf(1));
    // Minute 2 twice: the bubble that took over and the one elsewhere.
    EXPECT_EQ(shown(), std::vector<int>({2, 2}));
    clear();
}

TEST_F(MapOrderTest, BubblesHoldWhileTheMapIsCoveredAndCatchUpAtOnce)
{
    showQuietMap();
    clock.advance(30 - std::fmod(now(), 60.0));
    // From half past: 570 s to the first booking and 3570 s to the second.
    map->willShowMyOrder({marker(10), marker(60, 0, QPointF(2500, 1500))});
    ASSERT_EQ(map->orderViews().size(), 2u);
    clock.advance(1);
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    for (const auto& bubble : map->orderViews())
        EXPECT_EQ(bubble->orderTimer()->fireDate(), platform::Clock::distantFuture());
    clock.advance(20 * 60);
    navigation->popViewControllerAnimated(false);
    // Advancing by zero lets the catch-up tick run now that the map is back in view.
    clock.advance(0);
    // The one whose time passed fades at once; the other shows what is left.
    clock.advance(0.3);
    const auto left = map->orderViews();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->frame().right(), 2500);
    // 3570 s less the 1201 s gone leaves 2369 s, which is 0 h 39 min 29 s.
    EXPECT_EQ(countersOf(*left.front()), Counters({0, 39, 29}));
}

TEST_F(MapOrderTest, ABubbleWithoutADayCountsToTheTimeOfTheDayItTicksOn)
{
    showQuietMap();
    clock.advance(30 - std::fmod(now(), 60.0));
    auto order = marker(10);
    order->setBookDate(QString());
    map->willShowMyOrder({order});
    ASSERT_TRUE(only());
    clock.advance(1);
    // 570 s less one tick is 569 s: 9 min 29 s.
    EXPECT_EQ(countersOf(*only()), Counters({0, 9, 29}));
    // Covered over midnight: back on the map a day later it counts to the
    // time of the new day, not to the passed one.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    clock.advance(86400);
    navigation->popViewControllerAnimated(false);
    clock.advance(0);
    clock.advance(0.3);
    ASSERT_TRUE(only());
    // A day and a catch-up tick later, the undated booking counts to the same time on the new day,
    // so again 569 s.
    EXPECT_EQ(countersOf(*only()), Counters({0, 9, 29}));
    clear();
}

TEST_F(MapOrderTest, ARemovedBubbleStopsCountingAndOnlyTheNewestRequestPlacesBubbles)
{
    showQuietMap();
    map->willShowMyOrder({marker(30)});
    const auto bubble = only();
    ASSERT_TRUE(bubble);
    const std::weak_ptr<platform::Timer> timer = bubble->orderTimer();
    // Switching to floor 2 takes the floor-1 bubble off the map.
    map->clickFloorBt(map->floorBt(2));
    EXPECT_TRUE(map->orderViews().empty());
    // The timer is either released or no longer valid.
    EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());

    // The demo museum's own bookings: loading and each switch ask again; a
    // booking shows once, however many requests were on their way.
    museum.clearFaults();
    map->clickFloorBt(map->floorBt(1));
    // Resetting the current floor makes the next tap on floor 1 a switch again, so with the load
    // the map asks at least three times.
    map->setCurrentFloor(-1);
    map->clickFloorBt(map->floorBt(1));
    ASSERT_TRUE(testsupport::waitFor([&] {
        return countSeen(QStringLiteral("museum/app/museum/book/1/mapDisplay")) >= 3;
    }));
    // A predicate that never holds just waits out the 300 timeout, letting any late replies land.
    testsupport::waitFor([] { return false; }, 300);
    std::set<QString> seenBookings;
    for (const auto& shown : map->orderViews()) {
        // Name plus hour string identify a booking; a duplicate makes the insert fail.
        const QString key = shown->order()->name() + shown->hourString();
        EXPECT_TRUE(seenBookings.insert(key).second) << key.toStdString();
    }
}

TEST_F(MapOrderTest, ATapOpensTheBookingScreenOnThatBooking)
{
    showQuietMap();
    auto order = marker(30);
    // With preorder type 1, the booking screen is expected to keep its segment bar shown.
    order->setPreorderType(1);
    map->willShowMyOrder({order});
    ASSERT_TRUE(only());
    // Stands for the tap on the bubble.
    only()->showOrder();
    auto screen = std::dynamic_pointer_cast<OrderViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->selectedOrderItem(), order);
    EXPECT_FALSE(screen->hideSegmentBar());
}

TEST_F(MapOrderTest, AnOpenedReminderShowsTheVisitorsBookings)
{
    showQuietMap();
    const QString opened = QString::fromLatin1(LocalNotificationScheduler::kDidReceiveNotification);
    // The map in view: 0.1 s after the scheduler's notification.
    map->setNotiOrderId(QStringLiteral("42"));
    platform::NotificationCenter::defaultCenter().post(opened);
    // Right after the post the map is still on top; 0.1 s later the booking screen is pushed and
    // the pending id is cleared.
    EXPECT_EQ(navigation->topViewController(), map);
    clock.advance(0.1);
    auto screen = std::dynamic_pointer_cast<OrderViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(map->notiOrderId().isNull());
    navigation->popViewControllerAnimated(false);
    clock.advance(1);

    // Covered by another screen: nothing until the map is back in view.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    map->setNotiOrderId(QStringLiteral("43"));
    platform::NotificationCenter::defaultCenter().post(opened);
    clock.advance(1);
    // Still covered, so no booking screen is pushed even after a second.
    EXPECT_FALSE(std::dynamic_pointer_cast<OrderViewController>(navigation->topViewController()));
    navigation->popViewControllerAnimated(false);
    clock.advance(0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<OrderViewController>(navigation->topViewController()));
    EXPECT_TRUE(map->notiOrderId().isNull());
}

TEST_F(MapOrderTest, SnapshotOfABubble)
{
    showQuietMap();
    clock.advance(30 - std::fmod(now(), 60.0));
    // 75 minutes from half past, at a point near the top left, under its own name for the picture.
    auto order = marker(75, 0, QPointF(640, 1160));
    order->setName(QStringLiteral("宇宙大爆炸"));
    map->willShowMyOrder({order});
    // Zoom and offset are fixed so each run frames the same part of the map.
    map->mapZoomOutWithScale(1.0);
    pass(1);
    map->mapSV()->setContentOffset(QPointF(200, 700));
    // Two seconds let the first ticks fill the counters before the snapshot.
    clock.advance(2);
    settledSnapshot(QStringLiteral("MapViewController-booking.png"));
}
