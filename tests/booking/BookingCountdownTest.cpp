// The countdowns to the visitor's coming bookings: the side list of the
// booking screen and the countdown card.
#include "BookingScreenTest.h"

#include "booking/MyOrderView.h"
#include "booking/RightTableView.h"

namespace {

// Builds an order with only its name, booking day and begin time set; every countdown here is
// measured to that day and time.
OrderItemPtr booking(const QString& name, const QString& date, const QString& time)
{
    auto order = std::make_shared<OrderItem>();
    order->setName(name);
    order->setBookDate(date);
    order->setBeginTime(time);
    return order;
}

// The flip views' values in hour, minute, second order, so each expectation reads as {h, m, s}.
QList<qint64> digitsOf(const platform::FlipNumberView& h, const platform::FlipNumberView& m,
                       const platform::FlipNumberView& s)
{
    return {h.value(), m.value(), s.value()};
}

class SideListTest : public BookingScreenTest {
protected:
    // The callback is set before the data, so `reloads` counts every reload the list asks for
    // itself. Reloading and laying out here means the cells exist before a test asks for one.
    std::shared_ptr<RightTableView> sideList(const QList<OrderItemPtr>& orders)
    {
        auto list = std::make_shared<RightTableView>(QRectF(751, 355, 273, 413));
        list->setNeedReloadTableView([this] { ++reloads; });
        list->setRightDataArray(orders);
        window->addSubview(list);
        list->reloadData();
        list->layoutIfNeeded();
        return list;
    }
    static std::shared_ptr<RightTableViewCell> cellAt(RightTableView& list, int row)
    {
        // The cast yields null for any other cell type, which is why the tests assert on the
        // result first.
        return std::dynamic_pointer_cast<RightTableViewCell>(list.cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    }
    static QList<qint64> digits(const RightTableViewCell& cell)
    {
        return digitsOf(*cell.hourNumberView(), *cell.minNumberView(), *cell.secNumberView());
    }

    int reloads = 0;
};

TEST_F(SideListTest, CardsCountDownHoursMinutesAndSeconds)
{
    // 12:57:54 leaves 1 h 2 min 6 s to 14:00, so one second later the card reads 1, 2, 5.
    platform::Clock::shared().setVirtual(true, today(12, 57, 54));
    auto soon = booking(QStringLiteral("宇宙大爆炸"), day(0), QStringLiteral("14:00"));
    auto early = booking(QStringLiteral("夜探博物馆"), day(3), QStringLiteral("9:30"));
    auto list = sideList({soon, early});
    auto cell = cellAt(*list, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("宇宙大爆炸"));
    EXPECT_EQ(cell->startTimeLabel()->text(), QStringLiteral("14  00"));
    EXPECT_FALSE(cell->startTimeLabel()->isHidden());
    EXPECT_EQ(cell->hourNumberView()->digitCount(), 3);

    clock.advance(1.0);
    EXPECT_EQ(digits(*cell), (QList<qint64>{1, 2, 5}));
    clock.advance(1.0);
    EXPECT_EQ(digits(*cell), (QList<qint64>{1, 2, 4}));

    // A begin time without its leading zero is counted to, and kept, as 09:30.
    auto later = cellAt(*list, 1);
    EXPECT_EQ(early->beginTime(), QStringLiteral("09:30"));
    // The begin time is shown with two spaces between hours and minutes, as the first card's "14
    // 00" is.
    EXPECT_EQ(later->startTimeLabel()->text(), QStringLiteral("09  30"));
    EXPECT_EQ(later->startTimeString(), day(3) + QStringLiteral(" 09:30:00"));
    // Two seconds on, at 12:57:56, day 3 at 09:30 is 72 h minus 3 h 27 min 56 s, which is 68 h 32
    // min 4 s away; the hours are not wrapped at a day.
    EXPECT_EQ(digits(*later)[0], 3 * 24 - 4); // 68 h ahead, shown whole
}

TEST_F(SideListTest, ACardWhoseTimeComesTakesItsBookingOut)
{
    platform::Clock::shared().setVirtual(true, today(13, 59, 57));
    auto soon = booking(QStringLiteral("宇宙大爆炸"), day(0), QStringLiteral("14:00"));
    auto later = booking(QStringLiteral("逃出白垩纪"), day(0), QStringLiteral("16:00"));
    auto list = sideList({soon, later});
    auto cell = cellAt(*list, 0);
    // At 13:59:59 the booking is still a second away, so nothing is taken out yet.
    clock.advance(2.0);
    EXPECT_EQ(list->rightDataArray().size(), 2);
    EXPECT_EQ(reloads, 0);
    // Reaching 14:00:00 removes the booking and asks for exactly one reload. The five seconds
    // after that show that the finished card does not ask again.
    clock.advance(1.0);
    EXPECT_EQ(list->rightDataArray(), QList<OrderItemPtr>{later});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(digits(*cell), (QList<qint64>{0, 0, 0}));
    clock.advance(5.0);
    EXPECT_EQ(reloads, 1);
}

TEST_F(SideListTest, AReusedCardCountsOnlyForItsNewBookingAndALeavingOneStops)
{
    platform::Clock::shared().setVirtual(true, today(13, 59, 57));
    auto soon = booking(QStringLiteral("宇宙大爆炸"), day(0), QStringLiteral("14:00"));
    auto later = booking(QStringLiteral("逃出白垩纪"), day(0), QStringLiteral("16:00"));
    auto list = sideList({soon});
    auto cell = cellAt(*list, 0);
    list->setRightDataArray({later});
    list->reloadData();
    list->layoutIfNeeded();
    EXPECT_EQ(cellAt(*list, 0), cell);
    // At 14:00:02 the old booking's time has passed, but no reload comes and nothing is removed.
    // The digits, 16:00 minus 14:00:02, belong to the new booking.
    clock.advance(5.0);
    EXPECT_EQ(list->rightDataArray(), QList<OrderItemPtr>{later});
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(digits(*cell), (QList<qint64>{1, 59, 58}));

    // An empty list leaves the reused cell with no booking, and it stops counting.
    list->setRightDataArray({});
    list->reloadData();
    EXPECT_FALSE(cell->isCounting());
}

TEST_F(SideListTest, TheScreensSideListShowsComingBookingsByDayAndTime)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->rightTable()->rightDataArray().size() == 2; }));
    // Two days ago is gone; today at 15:00 comes before tomorrow at 14:00.
    const auto coming = screen->rightTable()->rightDataArray();
    EXPECT_EQ(coming[0]->name(), QStringLiteral("标本制作体验"));
    EXPECT_EQ(coming[1]->name(), QStringLiteral("宇宙大爆炸"));

    // The given orders replace the list rather than being added to it: the first row is the new
    // today's booking.
    screen->loadRightFinished({booking(QStringLiteral("今天"), day(0), QStringLiteral("15:00")),
                               booking(QStringLiteral("明天一早"), day(1), QStringLiteral("09:00"))});
    EXPECT_EQ(screen->rightTable()->rightDataArray().first()->name(), QStringLiteral("今天"));
    // The demo museum's bookings go back in before the snapshot. The one-second step lets the
    // countdowns show a tick.
    screen->loadRightFinished(coming);
    ASSERT_TRUE(waitForRows(*screen, 4));
    clock.advance(1.0);
    snapshot(QStringLiteral("OrderViewController-sidelist.png"));
}

TEST_F(SideListTest, TappingACardClosesAnOpenDetailAndOpensTheComingBookings)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->rightTable()->rightDataArray().size() == 2; }));
    screen->orderTableView()->layoutIfNeeded();
    testsupport::tap(*screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(testsupport::waitFor([&] {
        auto detail = screen->orderDetailVC1();
        return detail && detail->pageForIndex(0) && !detail->pageForIndex(0)->isHidden();
    }));
    auto film = screen->orderDetailVC1();
    clock.advance(0.5);

    screen->rightTable()->layoutIfNeeded();
    auto card = screen->rightTable()->cellForRowAtIndexPath(platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(card);
    testsupport::tap(*card);
    // The open film detail is gone as soon as the tap returns, before any waiting.
    EXPECT_FALSE(film->parentViewController());
    EXPECT_FALSE(film->view()->superview());
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->orderDetailVC1() != film && screen->orderDetailVC1(); }));
    auto coming = screen->orderDetailVC1();
    EXPECT_EQ(coming->originalIndex(), 1);
    EXPECT_EQ(coming->detailDataArray().size(), 2);
    EXPECT_EQ(coming->myOrders().size(), 3);
    EXPECT_EQ(coming->view()->superview(), screen->leftContainerView().get());
    std::shared_ptr<OrderDetailView> page;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = coming->pageForIndex(1);
        return page && !page->isHidden();
    }));
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("预约码： 583920"));
}

TEST_F(SideListTest, ATimeThatComesWhileShownRedisplaysTheCurrentTab)
{
    signInVisitor();
    // The activity booked for today begins at 15:00.
    platform::Clock::shared().setVirtual(true, today(14, 59, 50));
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->rightTable()->rightDataArray().size() == 2; }));
    screen->rightTable()->layoutIfNeeded();
    screen->orderTableView()->setHidden(true); // finishRefresh shows it again
    // Eleven seconds from 14:59:50 passes 15:00:00, when the booking for today begins.
    clock.advance(11.0);
    EXPECT_EQ(screen->rightTable()->rightDataArray().size(), 1);
    EXPECT_FALSE(screen->orderTableView()->isHidden());
}

// Hears of the bookings whose time came, as the personal summary does.
struct Starts : MyOrderViewDelegate {
    // Every call is appended, so a repeated notice would show up as a second entry.
    void eventDidStartForItem(const OrderItemPtr& order) override { orders << order; }
    QList<OrderItemPtr> orders;
};

class MyOrderViewTest : public BookingScreenTest {
protected:
    std::shared_ptr<MyOrderView> card(const OrderItemPtr& order)
    {
        auto view = MyOrderView::make(QPointF(100, 200), order);
        view->setDelegate(delegate);
        window->addSubview(view);
        return view;
    }
    static QList<qint64> digits(const MyOrderView& card)
    {
        return digitsOf(*card.hourNumberView(), *card.minNumberView(), *card.secNumberView());
    }

    std::shared_ptr<Starts> delegate = std::make_shared<Starts>();
    // This reference is valid only because `delegate` is declared, and so constructed, before it.
    QList<OrderItemPtr>& started = delegate->orders;
};

TEST_F(MyOrderViewTest, CountsDownToItsBookingAndPausesOnRequest)
{
    platform::Clock::shared().setVirtual(true, today(13, 15, 19));
    auto order = booking(QStringLiteral("宇宙大爆炸"), day(0), QStringLiteral("14:30"));
    auto view = card(order);
    // The card keeps the given origin and takes a 270 by 159 size of its own.
    EXPECT_EQ(view->frame(), QRectF(100, 200, 270, 159));
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("14 30"));
    clock.advance(1.0);
    // At 13:15:20, 14:30 is 4480 s away, which is 1 h 14 min 40 s.
    EXPECT_EQ(digits(*view), (QList<qint64>{1, 14, 40}));

    view->pause();
    clock.advance(10.0);
    EXPECT_EQ(digits(*view), (QList<qint64>{1, 14, 40}));
    // Resuming reads the clock again rather than continuing from the paused value: the ten paused
    // seconds show at once as 1, 14, 30.
    view->play();
    clock.advance(0.01);
    EXPECT_EQ(digits(*view), (QList<qint64>{1, 14, 30}));

    OrderItemPtr tapped;
    view->setShowDetail([&](OrderItemPtr o) { tapped = o; });
    testsupport::tap(*view);
    EXPECT_EQ(tapped, order);
}

TEST_F(MyOrderViewTest, WhenTheTimeComesItFadesAwayAndTellsItsDelegateOnce)
{
    struct Row {
        const char* name;
        QString date, time;
        double after; // seconds until it goes
    };
    // Each row's `after` is the number of seconds from 10:00:00 until the card goes. A time
    // already passed and an unreadable one both go at the first second, as a time of exactly now
    // does.
    const Row rows[] = {
        {"begun already", day(0), QStringLiteral("09:00"), 1},
        {"unreadable time", day(0), QStringLiteral("10点"), 1},
        {"now", day(0), QStringLiteral("10:00"), 1},
        // Without a day of its own, today's time.
        {"no day", QString(), QStringLiteral("10:02"), 120},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts again from 10:00:00 with no recorded starts, so the rows do not affect
        // one another.
        platform::Clock::shared().setVirtual(true, today(10, 0, 0));
        started.clear();
        auto order = booking(QString::fromUtf8(row.name), row.date, row.time);
        auto view = card(order);
        // The checks on either side pin the notice to between after−0.5 and after+0.1 seconds.
        clock.advance(row.after - 0.5);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_TRUE(view->superview());
        clock.advance(0.6);
        EXPECT_EQ(started, QList<OrderItemPtr>{order});
        // Fully transparent at the notice but still attached: the card leaves its superview only
        // once the fade, which ends within 0.2 s, has run.
        EXPECT_EQ(view->alpha(), 0);
        EXPECT_TRUE(view->superview()); // still fading
        clock.advance(0.2);
        EXPECT_FALSE(view->superview());
        EXPECT_FALSE(view->isCounting());
        // Five more seconds bring no second notice: the delegate hears of each booking once.
        clock.advance(5);
        EXPECT_EQ(started.size(), 1);
    }

    // Its own day counts: tomorrow at nine is 23 hours away.
    platform::Clock::shared().setVirtual(true, today(10, 0, 0));
    auto tomorrow = card(booking(QStringLiteral("明天"), day(1), QStringLiteral("09:00")));
    clock.advance(1.0);
    // 09:00 tomorrow is 23 h after 10:00 today; one second on, the card reads 22:59:59.
    EXPECT_EQ(digits(*tomorrow), (QList<qint64>{22, 59, 59}));
    EXPECT_TRUE(tomorrow->isCounting());
}

TEST_F(MyOrderViewTest, ACardTakenAwayEarlyStopsCounting)
{
    // The booking is for tomorrow, so with the clock at 10:00 from SetUp it is counting when made.
    auto view = card(booking(QStringLiteral("宇宙大爆炸"), day(1), QStringLiteral("14:30")));
    EXPECT_TRUE(view->isCounting());
    view->removeFromSuperview();
    EXPECT_FALSE(view->isCounting());
    // Pausing and playing a removed card does not start it counting again, and no start notice
    // follows.
    view->pause();
    view->play();
    clock.advance(2.0);
    EXPECT_TRUE(started.isEmpty());
}

} // namespace
