// The booking screen: its tabs and the day's films and activities, the date
// strip, the visitor's bookings with their status, cancelling and places,
// sign-in, the reminder hand-off, and what its requests do when the museum
// misbehaves.
#include "BookingScreenTest.h"
#include "ReferenceImage.h"

#include "personal/SystemManagerViewController.h"
#include "platform/PullToRefresh.h"

namespace {

using namespace bookingtest;

// Drives the booking screen against the fixture's fake museum server and virtual clock: each test
// pushes a screen, waits for its table rows, then checks cells, the requests the server saw and
// the texts on the window. The helpers wrap the fixture's waits. A tab's list counts as loaded
// only once its records are in and the table is visible; pending calls and pictures then settle
// and half a second passes. Tests of the visitor's bookings sign in before the push, then tap the
// bookings tab and wait for its three rows. Faults set per path on the server show what each
// failing request leaves on screen.
class OrderViewControllerTest : public BookingScreenTest {
protected:
    // Waits for the list of a tab: `loaded` tells when its records are in.
    bool waitForList(const OrderViewController& screen, const std::function<bool()>& loaded)
    {
        // Records alone are not enough: a hidden table holding records keeps the wait going, so
        // the caller never inspects an unshown list.
        const bool shown = testsupport::waitFor([&] { return loaded() && !screen.orderTableView()->isHidden(); });
        settleCalls();
        const bool pictures = waitForPictures();
        // Both waits run even if the first timed out. The half second of virtual time lets timed
        // work after the load run before the caller looks at cells.
        clock.advance(0.5);
        return shown && pictures;
    }
    static bool holdsActivities(const OrderViewController& screen)
    {
        const auto records = screen.orderDataArray();
        // Activities are told from films by the variant type of the first record. An empty list
        // counts as not yet loaded.
        return !records.isEmpty() && std::holds_alternative<ActivityItemPtr>(records.first());
    }

    std::shared_ptr<OrderViewController> pushSignedIn()
    {
        // Signing in before the push makes the screen start with a visitor in place.
        signInVisitor();
        return pushBooking();
    }

    // Shows the visitor's bookings, all three rows in.
    void showMyBookings(const OrderViewController& screen)
    {
        testsupport::tap(*screen.headerView()->myOrderBtn());
        // The fake server answers the bookings list with three bookings, so three rows mean the
        // whole list is in.
        ASSERT_TRUE(waitForRows(screen, 3));
    }

    QStringList textsOnWindow() const { return windowTexts(); }
};

TEST_F(OrderViewControllerTest, TheDaysFilmsAndActivities)
{
    auto screen = pushBooking();
    // The films tab opens with four rows for today. Its list is asked for day 0 with a page size
    // of 1000, so it arrives as one page.
    ASSERT_TRUE(waitForRows(*screen, 4));
    EXPECT_EQ(seen(kFilmList).query.value("date"), day(0));
    EXPECT_EQ(seen(kFilmList).query.value("pagesize"), QStringLiteral("1000"));
    EXPECT_FALSE(screen->headerView()->movieBtn()->isSelected());

    auto film = cellAt<EventTableViewCell>(*screen, rowNamed(*screen, QStringLiteral("逃出白垩纪")));
    ASSERT_TRUE(film);
    EXPECT_EQ(film->titleLabel()->text(), QStringLiteral("逃出白垩纪"));
    EXPECT_EQ(film->contentLabel()->text(), QStringLiteral("主要内容：4D影片：在小行星撞击地球之前逃离白垩纪。"));
    // colourOf reads the colour of one substring, so the label's heading and its body are checked
    // apart.
    EXPECT_EQ(colourOf(*film->contentLabel(), QStringLiteral("主要内容：")), booking::kDarkGrey);
    EXPECT_EQ(colourOf(*film->contentLabel(), QStringLiteral("4D")), booking::kGrey);
    EXPECT_EQ(film->filmTimeLabel()->text(), QStringLiteral("片长：15分钟"));
    EXPECT_EQ(colourOf(*film->filmTimeLabel(), QStringLiteral("片长：")), booking::kDarkGrey);
    EXPECT_FALSE(film->filmTimeLabel()->isHidden());
    // Films show their running time and hide the tag row; activities do the opposite, as checked
    // below.
    EXPECT_TRUE(film->tagScrollView()->isHidden());
    EXPECT_EQ(film->peopleLabel()->text(), QStringLiteral("浏览2310次"));
    snapshot(QStringLiteral("OrderViewController-films.png"));

    testsupport::tap(*screen->headerView()->eventBtn());
    ASSERT_TRUE(waitForList(*screen, [&] { return holdsActivities(*screen); }));
    // Activities come from the same list path, asked with type 1.
    EXPECT_EQ(seen(kFilmList).query.value("type"), QStringLiteral("1"));
    auto activity = cellAt<EventTableViewCell>(*screen, rowNamed(*screen, QStringLiteral("标本制作体验")));
    ASSERT_TRUE(activity);
    EXPECT_TRUE(activity->filmTimeLabel()->isHidden());
    EXPECT_FALSE(activity->tagScrollView()->isHidden());
    QStringList tags;
    QList<double> xs;
    for (const auto& view : activity->tagScrollView()->subviews()) {
        // Tag labels are told from the scroll view's other subviews by their tag, 111.
        if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && label->tag() == 111) {
            tags << label->text();
            xs << label->frame().x();
        }
    }
    EXPECT_EQ(tags, (QStringList{QStringLiteral("成人"), QStringLiteral("儿童"), QStringLiteral("学校团体")}));
    // Tags sit at 90-point steps from 0, in the order the activity lists them.
    EXPECT_EQ(xs, (QList<double>{0, 90, 180}));
    EXPECT_EQ(activity->tagScrollView()->contentSize().width(), 253);
    snapshot(QStringLiteral("OrderViewController-activities.png"));
}

// The day's films against their committed image. The date strip shows the
// real days around today, so it is left out of the comparison.
TEST_F(OrderViewControllerTest, TheDaysFilmsLookAsTheirReferenceImage)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    const auto days = screen->datepicker();
    ASSERT_TRUE(days);
    // The strip's bounds, converted into the coordinates of the window snapshot, form the one area
    // the comparison ignores.
    const QRect strip = days->convertRect(days->bounds(), nullptr).toAlignedRect();
    EXPECT_TRUE(testsupport::looksLikeReference(window->snapshot(), QStringLiteral("booking-films"), {strip}));
}

TEST_F(OrderViewControllerTest, AnotherDayReloadsTheCurrentTab)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    auto strip = screen->datepicker();
    const QDateTime first = strip->selectedDate();
    EXPECT_EQ(first, strip->dates().first());

    testsupport::tap(*screen->headerView()->eventBtn());
    ASSERT_TRUE(waitForList(*screen, [&] { return holdsActivities(*screen); }));
    // Clearing the log makes the next film list seen the one caused by the day tap.
    museum.clearRequests();
    auto cell = strip->datesScrollView()->cellForItemAtIndexPath(platform::IndexPath::forItem(3, 0));
    ASSERT_TRUE(cell);
    testsupport::tap(*cell);
    // Item 3 is three days after the first: 3 × 86400 seconds later.
    EXPECT_EQ(strip->selectedDate(), first.addSecs(3 * 86400));
    ASSERT_TRUE(waitForSeen(kFilmList));
    // The reload keeps the activities tab, so type stays 1, and it asks for day 3.
    EXPECT_EQ(seen(kFilmList).query.value("type"), QStringLiteral("1"));
    EXPECT_EQ(seen(kFilmList).query.value("date"), day(3));

    // The same day again reloads it too.
    testsupport::tap(*cell);
    // Tapping the day that is already selected reloads too, so the list is seen a second time.
    EXPECT_TRUE(waitForSeen(kFilmList, 2));
}

TEST_F(OrderViewControllerTest, TheStripFoldsAwayWhileTheVisitorsBookingsShow)
{
    auto screen = pushSignedIn();
    ASSERT_TRUE(waitForRows(*screen, 4));
    auto strip = screen->datepicker();
    const QRectF table = screen->orderTableView()->frame();
    const QRectF open = strip->frame();
    // Open, the strip sits 73 points down and is 90 points high.
    EXPECT_EQ(open, QRectF(0, 73, 751, 90));

    testsupport::tap(*screen->headerView()->myOrderBtn());
    clock.advance(0.1);
    // At 0.1 s the animated frame is not yet empty, so the fold takes longer than that; after 0.3
    // s in all it is done.
    EXPECT_NE(strip->presentationFrame(), QRectF()); // still folding
    clock.advance(0.2);
    EXPECT_EQ(strip->frame(), QRectF());
    // The table grows upward by the strip's 90 points to take its place.
    EXPECT_EQ(screen->orderTableView()->frame(), table.adjusted(0, -90, 0, 0));
    ASSERT_TRUE(waitForRows(*screen, 3));

    testsupport::tap(*screen->headerView()->eventBtn());
    clock.advance(0.3);
    // Reopened after 0.3 s, the strip comes back 1024 wide, not the 751 it started with, and the
    // table returns to its first frame.
    EXPECT_EQ(strip->frame(), QRectF(0, 73, 1024, 90));
    EXPECT_EQ(screen->orderTableView()->frame(), table);
    testsupport::tap(*screen->headerView()->movieBtn());
    // Moving between films and activities leaves the strip alone: no animation is left running.
    EXPECT_FALSE(strip->hasRunningAnimations());
}

TEST_F(OrderViewControllerTest, TheVisitorsBookingsAskForSignInFirst)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    museum.clearRequests();
    // With no visitor, the bookings tab opens the personal screen instead of switching tabs.
    testsupport::tap(*screen->headerView()->myOrderBtn());
    clock.advance(1.0);
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(personal);
    // The personal screen holds a callback to run after sign-in. The test calls it itself once the
    // visitor is signed in.
    ASSERT_TRUE(personal->afterSignIn());
    EXPECT_EQ(screen->currentTag(), OrderViewController::FilmsTag);
    // The coming-bookings table stays empty and the no-user label shows, while the tab stays on
    // films.
    EXPECT_TRUE(screen->rightTable()->rightDataArray().isEmpty());
    EXPECT_FALSE(screen->noUserLabel()->isHidden());

    // Signed in there: the coming bookings load, the list does not.
    signInVisitor();
    // Running the callback, popping back and letting a second pass loads the two coming bookings
    // into the right-hand table.
    personal->afterSignIn()();
    navigation->popViewControllerAnimated(false);
    clock.advance(1.0);
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->rightTable()->rightDataArray().size() == 2; }));
    EXPECT_TRUE(screen->noUserLabel()->isHidden());
    settleCalls();
    // The film list is not asked again, and the tab stays on films.
    EXPECT_EQ(countSeen(kFilmList), 0);
    EXPECT_EQ(screen->currentTag(), OrderViewController::FilmsTag);
}

TEST_F(OrderViewControllerTest, TheVisitorsBookingsWithTheirStatus)
{
    auto screen = pushSignedIn();
    ASSERT_TRUE(waitForRows(*screen, 4));
    showMyBookings(*screen);
    EXPECT_EQ(screen->currentTag(), OrderViewController::MyOrdersTag);
    EXPECT_EQ(screen->myOrderTimeArray().size(), 3);

    struct Row {
        const char* name;
        const char* status;
        bool cancel;
        const char* code;
        const char* time;
    };
    // Each row holds the name, the status image, whether cancel shows, the code label and the time
    // label. The trailing space in the codes of unchecked bookings is part of the label text.
    const Row rows[] = {
        // Two days ago, its ticket checked at the entrance.
        {"逃出白垩纪", "order_status_end.png", false, "预约码：904217 检票完成", "时间：10:00"},
        // An activity runs from its first day to its last.
        {"标本制作体验", "order_status_running.png", false, "预约码：271845 ", "时间：15:00"},
        {"宇宙大爆炸", "order_status_notstart.png", true, "预约码：583920 ", "时间：14:00"},
    };
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Row i of this table is at index i of the list, so the order is checked too.
        EXPECT_EQ(rowNamed(*screen, QString::fromUtf8(row.name)), i);
        auto cell = cellAt<MyOrderTableViewCell>(*screen, i);
        ASSERT_TRUE(cell);
        EXPECT_TRUE(shows(*cell->statusImageView(), QString::fromUtf8(row.status)));
        // Only the booking not yet started shows a cancel button.
        EXPECT_EQ(!cell->cancelButton()->isHidden(), row.cancel);
        EXPECT_EQ(cell->orderCodeLabel()->text(), QString::fromUtf8(row.code));
        EXPECT_EQ(cell->timeLabel()->text(), QString::fromUtf8(row.time));
    }
    auto checked = cellAt<MyOrderTableViewCell>(*screen, 0);
    EXPECT_EQ(colourOf(*checked->orderCodeLabel(), QStringLiteral("检票完成")), booking::kGreen);
    EXPECT_EQ(colourOf(*checked->orderCodeLabel(), QStringLiteral("预约码：")), booking::kDarkGrey);
    EXPECT_EQ(cellAt<MyOrderTableViewCell>(*screen, 2)->peopleLabel()->text(), QStringLiteral("人数：2"));
    snapshot(QStringLiteral("OrderViewController-myorders.png"));
}

TEST_F(OrderViewControllerTest, CancellingAsksFirstAndWithdrawsTheReminder)
{
    signInVisitor();
    // Reminders are scheduled under each booking id, here 1 and 2, so the test can see the cancel
    // withdraw exactly one of them.
    DataManager::initOrderLocalNotification();
    // The museum has answered once the reminder is scheduled from its answer.
    ASSERT_TRUE(testsupport::waitFor(
        [] { return LocalNotificationScheduler::shared().keys().contains(QStringLiteral("1")); }));
    int deleted = 0;
    // pushBooking's callback sets the screen up before use; here it counts each deleted-order
    // report.
    auto screen = pushBooking([&](OrderViewController& s) { s.setDidDeleteOneOrder([&] { ++deleted; }); });
    ASSERT_TRUE(waitForRows(*screen, 4));
    showMyBookings(*screen);
    const QString cancelPath = QStringLiteral("museum/app/museum/book/1/cancel");

    // Row 2 is the booking not yet started, the only one that can be cancelled.
    auto cell = cellAt<MyOrderTableViewCell>(*screen, 2);
    testsupport::tap(*cell->cancelButton());
    clock.advance(0.3);
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("是否确定取消预约14:00的“宇宙大爆炸”"));
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("否"));
    // Button 0 declines: nothing is sent and the alert goes away.
    testsupport::tap(*alerts[0]->buttonAtIndex(0));
    clock.advance(1.0);
    waitForQuiet();
    EXPECT_EQ(countSeen(cancelPath), 0);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());

    testsupport::tap(*cell->cancelButton());
    clock.advance(0.3);
    alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Button 1 confirms the cancel.
    testsupport::tap(*alerts[0]->buttonAtIndex(1));
    clock.advance(0.4);
    waitForQuiet();
    // The request is not out 0.4 s after the confirm and is seen only after another 0.1 s, so it
    // leaves about half a second later.
    EXPECT_EQ(countSeen(cancelPath), 0);
    clock.advance(0.1);
    ASSERT_TRUE(waitForSeen(cancelPath));
    // The form carries the signed-in visitor's id, 1.
    EXPECT_EQ(seen(cancelPath).form.value("userId"), QStringLiteral("1"));
    ASSERT_TRUE(testsupport::waitFor([&] { return deleted > 0; }));
    EXPECT_TRUE(textsOnWindow().contains(QStringLiteral("取消成功")));
    // Only the cancelled booking's reminder, key 1, goes; key 2 stays.
    EXPECT_FALSE(LocalNotificationScheduler::shared().keys().contains(QStringLiteral("1")));
    EXPECT_TRUE(LocalNotificationScheduler::shared().keys().contains(QStringLiteral("2")));
    // The list reloads with two rows, and the cancelled film is gone from it.
    ASSERT_TRUE(waitForRows(*screen, 2));
    EXPECT_EQ(rowNamed(*screen, QStringLiteral("宇宙大爆炸")), -1);
    settleCalls();
    // Settling before the count shows the delete report ran once, however many reloads followed.
    EXPECT_EQ(deleted, 1);
}

TEST_F(OrderViewControllerTest, ARefusedCancelShowsTheServersMessageAndKeepsTheRow)
{
    int deleted = 0;
    signInVisitor();
    auto screen = pushBooking([&](OrderViewController& s) { s.setDidDeleteOneOrder([&] { ++deleted; }); });
    ASSERT_TRUE(waitForRows(*screen, 4));
    showMyBookings(*screen);
    const QString cancelPath = QStringLiteral("museum/app/museum/book/1/cancel");
    // The cancel path answers with code -1 and a message, and the screen shows that message as it
    // came.
    museum.setFault(cancelPath, museumserver::Fault::withCode(-1, QStringLiteral("开场前1小时内不能取消 100%")));
    museum.clearRequests();

    testsupport::tap(*cellAt<MyOrderTableViewCell>(*screen, 2)->cancelButton());
    clock.advance(0.3);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    testsupport::tap(*platform::AlertView::visibleAlerts().at(0)->buttonAtIndex(1));
    clock.advance(0.5);
    ASSERT_TRUE(waitForSeen(cancelPath));
    EXPECT_TRUE(testsupport::waitFor([&] { return textsOnWindow().contains(QStringLiteral("开场前1小时内不能取消 100%")); }));
    waitForQuiet();
    // No bookings reload follows, the three rows stay and no delete is reported.
    EXPECT_EQ(countSeen(kBookList), 0);
    EXPECT_EQ(screen->orderTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(deleted, 0);
}

TEST_F(OrderViewControllerTest, TheMapButtonHandsTheBookedPlaceToTheMap)
{
    QList<InfoItemPtr> shown;
    signInVisitor();
    auto screen = pushBooking([&](OrderViewController& s) { s.setShowInMap([&](InfoItemPtr item) { shown << item; }); });
    ASSERT_TRUE(waitForRows(*screen, 4));
    showMyBookings(*screen);

    const QString position = QStringLiteral("museum/app/museum/informationPoints/7/1/position");
    // The map button asks for the information point's position; a nonzero point on floor 1 reaches
    // the map callback.
    testsupport::tap(*cellAt<MyOrderTableViewCell>(*screen, 2)->mapButton());
    ASSERT_TRUE(waitForSeen(position));
    ASSERT_TRUE(testsupport::waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_NE(shown[0]->pt(), QPointF(0, 0));
    EXPECT_EQ(shown[0]->floorCode().intValue(), 1);

    // Nowhere to be found: the map is not told.
    museum.setFault(position, museumserver::Fault::nulls());
    testsupport::tap(*cellAt<MyOrderTableViewCell>(*screen, 2)->mapButton());
    ASSERT_TRUE(waitForSeen(position, 2));
    EXPECT_TRUE(testsupport::waitFor([&] { return textsOnWindow().contains(QStringLiteral("未能获取坐标")); }));
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(OrderViewControllerTest, AReminderOpensTheVisitorsBookingsOnce)
{
    signInVisitor();
    auto screen = pushBooking([](OrderViewController& s) { s.setNotiOrderId(QStringLiteral("2")); });
    // The reminder's order id is used and cleared during the push, and the screen opens on the
    // bookings tab.
    EXPECT_TRUE(screen->notiOrderId().isNull());
    EXPECT_EQ(screen->currentTag(), OrderViewController::MyOrdersTag);
    ASSERT_TRUE(waitForRows(*screen, 3));
    // The person types came too, and left the tab as it was.
    EXPECT_EQ(countSeen(kPersonTypes), 1);
    // The films list is never asked, although the person types were.
    EXPECT_EQ(countSeen(kFilmList), 0);
    EXPECT_EQ(screen->clientDic().value(QStringLiteral("-1")), QStringLiteral("全部"));
}

TEST_F(OrderViewControllerTest, LeavingTheScreenCancelsItsRequestsAndForgetsTheBubblesBooking)
{
    auto bubble = std::make_shared<OrderItem>();
    bubble->setName(QStringLiteral("宇宙大爆炸"));
    // The film list answer is held back 600 ms, so it is still out when the screen is covered.
    museum.setFault(kFilmList, museumserver::Fault::delay(600));
    auto screen = pushBooking([&](OrderViewController& s) { s.setSelectedOrderItem(bubble); });
    ASSERT_TRUE(waitForSeen(kFilmList));
    ASSERT_TRUE(screen->selectedOrderItem());
    // The sign-in screen goes over it.
    testsupport::tap(*screen->headerView()->myOrderBtn());
    clock.advance(1.0);
    EXPECT_NE(navigation->topViewController(), screen);
    // Covering the screen clears the bubble's booking.
    EXPECT_FALSE(screen->selectedOrderItem());
    // Waiting 900 ms, past the 600 ms delay, shows the late answer never filled the list: no
    // records and a hidden table.
    waitForQuiet(900);
    EXPECT_TRUE(screen->orderDataArray().isEmpty());
    EXPECT_TRUE(screen->orderTableView()->isHidden());
}

TEST_F(OrderViewControllerTest, PullingTheListDownReloadsTheTabAndKeepsTheTime)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    auto refresh = platform::PullToRefresh::attachedTo(*screen->orderTableView());
    ASSERT_TRUE(refresh);
    // The refresh control keeps its last time under the key EventList and offers no load-more.
    EXPECT_EQ(refresh->refreshTimeKey(), QStringLiteral("EventList"));
    EXPECT_FALSE(refresh->isLoadMoreEnabled());
    refresh->startRefresh();
    ASSERT_TRUE(waitForSeen(kFilmList, 2));
    ASSERT_TRUE(testsupport::waitFor([&] { return !refresh->isRefreshing(); }));
    ASSERT_TRUE(refresh->lastRefreshDate().isValid());
    // The stored refresh time lies within a second of the shared clock's current time.
    EXPECT_LE(std::abs(refresh->lastRefreshDate().secsTo(platform::Clock::shared().currentDateTime())), 1);
}

TEST_F(OrderViewControllerTest, PersonTypesKeepEverybodyOnlyUnderMinusOne)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    const QMap<QString, QString> expected{{"1", "成人"}, {"2", "儿童"}, {"3", "家庭"}, {"4", "学校团体"}, {"-1", "全部"}};
    // Four person types from the server plus -1 for everybody: five entries, with everybody under
    // no other key.
    EXPECT_EQ(screen->clientDic(), expected);
}

TEST_F(OrderViewControllerTest, WhatFailingRequestsLeave)
{
    struct Row {
        const char* name;
        QString path;
        museumserver::Fault fault;
        bool myBookings;
        int rows; // -1: the list stays as it was (hidden)
        QString empty;
    };
    const QString noData = QStringLiteral("暂时未能获取数据，请稍后再试");
    const QString none = QStringLiteral("您当前没有任何预约");
    // Each row names the path to fail, how it fails, whether the bookings tab opens, the rows
    // expected and the empty-view text. Film and person-type failures leave the list hidden;
    // failures along the bookings chain (list, slots, detail) show no rows and the no-data text.
    const Row rows[] = {
        {"films refused", kFilmList, museumserver::Fault::withCode(-1, QStringLiteral("维护中")), false, -1, {}},
        {"films malformed", kFilmList, museumserver::Fault::malformed(), false, -1, {}},
        {"films dropped", kFilmList, museumserver::Fault::drop(), false, -1, {}},
        {"no films", kFilmList, museumserver::Fault::empty(), false, 0, noData},
        {"person types refused", kPersonTypes, museumserver::Fault::withCode(0, {}), false, -1, {}},
        {"person types dropped", kPersonTypes, museumserver::Fault::drop(), false, -1, {}},
        {"bookings refused", kBookList, museumserver::Fault::withCode(-5, QStringLiteral("稍后再试")), true, 0, noData},
        {"bookings malformed", kBookList, museumserver::Fault::malformed(), true, 0, noData},
        {"bookings dropped", kBookList, museumserver::Fault::drop(), true, 0, noData},
        {"no bookings", kBookList, museumserver::Fault::empty(), true, 0, none},
        {"slots refused", kSlots, museumserver::Fault::withCode(7, {}), true, 0, noData},
        {"slots malformed", kSlots, museumserver::Fault::malformed(), true, 0, noData},
        {"slots dropped", kSlots, museumserver::Fault::drop(), true, 0, noData},
        // Nothing to find the detail by: the bookings show without one.
        {"no slots", kSlots, museumserver::Fault::empty(), true, 3, {}},
        {"detail refused", kDetail, museumserver::Fault::withCode(-4, {}), true, 0, noData},
        {"detail malformed", kDetail, museumserver::Fault::malformed(), true, 0, noData},
        {"detail dropped", kDetail, museumserver::Fault::drop(), true, 0, noData},
    };
    signInVisitor();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults are cleared first, so each row fails exactly one path.
        museum.clearFaults();
        museum.setFault(row.path, row.fault);
        museum.clearRequests();
        auto screen = pushBooking([&](OrderViewController& s) {
            // A reminder order id opens the bookings tab at once, so the rows for booking paths
            // reach their requests.
            if (row.myBookings)
                s.setNotiOrderId(QStringLiteral("1"));
        });
        ASSERT_TRUE(waitForSeen(row.path));
        if (row.rows < 0) {
            waitForQuiet();
            clock.advance(0.5);
            EXPECT_TRUE(screen->orderTableView()->isHidden());
            EXPECT_TRUE(screen->orderEmptyView()->isHidden());
        } else {
            ASSERT_TRUE(waitForRows(*screen, row.rows));
        }
        if (!row.empty.isEmpty()) {
            EXPECT_EQ(screen->orderEmptyView()->text(), row.empty);
        }
        // Nothing waits any more.
        EXPECT_FALSE(platform::ProgressHUD::HUDForView(screen->view().get()) &&
                     platform::ProgressHUD::HUDForView(screen->view().get())->mode() != platform::ProgressHUD::Text);
        // Popping to the root and settling gives the next row a fresh screen.
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(OrderViewControllerTest, MissingValuesNeverShowAsNull)
{
    museum.setFault(kFilmList, museumserver::Fault::nulls());
    auto screen = pushBooking();
    ASSERT_TRUE(waitForSeen(kFilmList));
    ASSERT_TRUE(waitForRows(*screen, 4));
    auto cell = cellAt<EventTableViewCell>(*screen, 0);
    ASSERT_TRUE(cell);
    // Null content becomes the placeholder text, and a null count shows as 0.
    EXPECT_EQ(cell->contentLabel()->text(), QStringLiteral("主要内容：暂无"));
    EXPECT_EQ(cell->peopleLabel()->text(), QStringLiteral("浏览0次"));
    // The counter then counts from nothing.
    screen->plusbrowswNumberForIndex(0);
    EXPECT_EQ(cell->peopleLabel()->text(), QStringLiteral("浏览1次"));
}

TEST_F(OrderViewControllerTest, TheBrowseCounterRaisesOnlyTheShownCountOfAVisibleFilmRow)
{
    auto screen = pushSignedIn();
    ASSERT_TRUE(waitForRows(*screen, 4));
    const int row = rowNamed(*screen, QStringLiteral("宇宙大爆炸"));
    auto cell = cellAt<EventTableViewCell>(*screen, row);
    // Two raises on the film row take its shown count from 1520 to 1522.
    screen->plusbrowswNumberForIndex(row);
    screen->plusbrowswNumberForIndex(row);
    EXPECT_EQ(cell->peopleLabel()->text(), QStringLiteral("浏览1522次"));
    // Row 3 has no cell on screen, so the call changes nothing and must not fail.
    screen->plusbrowswNumberForIndex(3); // off screen: nothing to change
    EXPECT_FALSE(screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(3, 0)));

    // A reload shows the server's count again.
    screen->clickedheaderView();
    ASSERT_TRUE(waitForSeen(kFilmList, 2));
    // Seen by the museum is not yet answered here: wait for the reloaded row.
    EXPECT_TRUE(testsupport::waitFor([&] {
        clock.advance(0.1);
        const auto reloaded = cellAt<EventTableViewCell>(*screen, row);
        return reloaded && reloaded->peopleLabel()->text() == QStringLiteral("浏览1520次");
    }));

    showMyBookings(*screen);
    ASSERT_TRUE(cellAt<MyOrderTableViewCell>(*screen, 0));
    const QString before = cellAt<MyOrderTableViewCell>(*screen, 0)->peopleLabel()->text();
    screen->plusbrowswNumberForIndex(0);
    // On the bookings tab a raise leaves the booking row's people label as it was.
    EXPECT_EQ(cellAt<MyOrderTableViewCell>(*screen, 0)->peopleLabel()->text(), before);
}

TEST_F(OrderViewControllerTest, VisitorTypeNames)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4)); // the table holds five entries by now
    struct Row {
        const char* name;
        QJsonArray ids;
        std::optional<QStringList> names;
    };
    // Names follow the order of the ids, unknown ids are skipped and ids may come as text. An
    // empty list gives no value, and so do six ids against five entries.
    const Row rows[] = {
        {"none", QJsonArray(), std::nullopt},
        {"more ids than types", QJsonArray{1, 2, 3, 4, 1, 2}, std::nullopt},
        {"in the list's order", QJsonArray{4, 1}, QStringList{"学校团体", "成人"}},
        {"unknown ids skipped", QJsonArray{2, 9, 3}, QStringList{"儿童", "家庭"}},
        {"ids as text", QJsonArray{"-1"}, QStringList{"全部"}},
        {"nothing known", QJsonArray{7}, QStringList{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(screen->typeStringsForTypes(row.ids), row.names);
    }
}

} // namespace
