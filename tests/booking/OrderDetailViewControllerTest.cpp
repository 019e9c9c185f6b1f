// The paged booking detail over the booking screen: booking a time slot
// through the notice, the booking reopened with its code, group slots,
// refusals, pages peeked at, the booking bubble's hand-off, sign-in from a
// page, the embedded form, and failing requests.
#include "BookingScreenTest.h"

#include "personal/SystemManagerViewController.h"

namespace {

using namespace bookingtest;

// Helpers that drive the booking screen from the base fixture's `clock`, `museum` and `navigation`
// to a shown detail page. Each waiting helper also moves `clock` on, so that overlays and fades
// end before the next tap.
class OrderDetailViewControllerTest : public BookingScreenTest {
protected:
    // Shows the list of the day `days` ahead on the films (or activities) tab.
    void showDay(const OrderViewController& screen, int days, bool activities = false)
    {
        // The first entry's kind tells which tab's list is loaded. Until it changes, the old list
        // is still on screen.
        const auto holdsWanted = [&] {
            return activities ? std::holds_alternative<ActivityItemPtr>(screen.orderDataArray().value(0))
                              : std::holds_alternative<FilmItemPtr>(screen.orderDataArray().value(0));
        };
        // Taps the header button only when the screen is on another tab. Otherwise the list is
        // already the wanted one, and tapping would load it again.
        const auto wanted = activities ? OrderViewController::ActivitiesTag : OrderViewController::FilmsTag;
        if (screen.currentTag() != wanted) {
            testsupport::tap(activities ? *screen.headerView()->eventBtn() : *screen.headerView()->movieBtn());
            // Its overlay would take the tap on the day.
            ASSERT_TRUE(testsupport::waitFor(holdsWanted));
            ASSERT_TRUE(waitForAnswerOn(screen.viewIfLoaded()));
            // Half a second lets the tab change's overlay go before the date strip is tapped.
            clock.advance(0.5);
        }
        auto strip = screen.datepicker();
        // Item `days` of the strip is the day `days` ahead, so 0 is today and 1 is tomorrow, as
        // the `date` query checked below confirms.
        auto cell = strip->datesScrollView()->cellForItemAtIndexPath(platform::IndexPath::forItem(days, 0));
        ASSERT_TRUE(cell);
        // Clears earlier requests so that `seen(kFilmList)` is the list this tap asks for, not the
        // one loaded with the screen.
        museum.clearRequests();
        testsupport::tap(*cell);
        ASSERT_TRUE(waitForSeen(kFilmList));
        EXPECT_EQ(seen(kFilmList).query.value("date"), day(days));
        // The day's list is in once its overlay has gone.
        ASSERT_TRUE(waitForAnswerOn(screen.viewIfLoaded()));
        // Both conditions are needed: the table can be shown again while its rows are still the
        // other tab's.
        ASSERT_TRUE(testsupport::waitFor([&] { return !screen.orderTableView()->isHidden() && holdsWanted(); }));
        settleCalls();
        clock.advance(0.5);
    }

    // Taps the row and waits for the detail's page of it to show.
    std::shared_ptr<OrderDetailView> openRow(OrderViewController& screen, int row)
    {
        // Scrolling the row to the top makes it visible. After the layout, `cellForRowAtIndexPath`
        // then has a cell even for rows below the fold.
        screen.orderTableView()->scrollToRowAtIndexPath(platform::IndexPath::forRow(row, 0),
                                                         platform::TableViewScrollPosition::Top, false);
        screen.orderTableView()->layoutIfNeeded();
        auto cell = screen.orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
        EXPECT_TRUE(cell);
        // Returns null after a failed expectation, so the caller's ASSERT on the page stops the
        // test.
        if (!cell)
            return nullptr;
        // Captured before the tap so that `waitForPage` does not take the detail already open for
        // its page.
        auto before = screen.orderDetailVC1();
        testsupport::tap(*cell);
        return waitForPage(screen, before, row);
    }

    // Polls for a detail controller other than `before` whose page `index` is shown. The waitFor
    // result is dropped, so a timeout returns null for the caller to assert on. Passing null for
    // `before` accepts any detail.
    std::shared_ptr<OrderDetailView> waitForPage(const OrderViewController& screen,
                                                 const std::shared_ptr<OrderDetailViewController>& before, int index)
    {
        std::shared_ptr<OrderDetailView> page;
        testsupport::waitFor([&] {
            auto detail = screen.orderDetailVC1();
            page = detail && detail != before ? detail->pageForIndex(index) : nullptr;
            return page && !page->isHidden();
        });
        // After the page shows, pending calls and pictures are let through. Then half a second
        // passes, so later taps do not land on a loading overlay.
        settleCalls();
        EXPECT_TRUE(waitForPictures());
        clock.advance(0.5);
        return page;
    }

    // Signs the visitor in and opens tomorrow's film of that name on its
    // page, ready to book.
    std::shared_ptr<OrderDetailView> openTomorrowsFilm(std::shared_ptr<OrderViewController>& screen,
                                                       const QString& name)
    {
        // `screen` is an out-parameter so the test keeps the booking screen the page belongs to.
        // EXPECT is used because a helper returning a value cannot ASSERT.
        signInVisitor();
        screen = pushBooking();
        EXPECT_TRUE(waitForRows(*screen, 4));
        showDay(*screen, 1);
        auto page = openRow(*screen, rowNamed(*screen, name));
        EXPECT_TRUE(page && waitForOrderButton(*page));
        return page;
    }

    // Waits for the detail that replaces `booking` after a booking: the new
    // booking's page, saying so.
    static std::shared_ptr<OrderDetailView> waitForBookedPage(const OrderViewController& screen,
                                                              const std::shared_ptr<OrderDetailViewController>& booking)
    {
        // Booking replaces the detail controller: the new one is any controller other than
        // `booking`. Its page at `originalIndex()` counts once it is shown and the detail view
        // carries text.
        std::shared_ptr<OrderDetailView> booked;
        testsupport::waitFor([&] {
            auto reopened = screen.orderDetailVC1();
            if (!reopened || reopened == booking)
                return false;
            booked = reopened->pageForIndex(reopened->originalIndex());
            return booked && !booked->isHidden() && !textsOn(reopened->view().get()).isEmpty();
        });
        return booked;
    }

    static bool waitForOrderButton(const OrderDetailView& page)
    {
        return testsupport::waitFor([&] { return !page.orderButton()->isHidden(); });
    }

    static QStringList titlesOf(const OrderDetailView& page)
    {
        QStringList titles;
        for (const auto& button : page.timeButtons())
            titles << button->titleLabel()->text();
        return titles;
    }

    // Gives a notice 0.3 s to appear, then returns the alert shown last, or null if none is
    // visible.
    std::shared_ptr<platform::CustomAlertView> notice()
    {
        clock.advance(0.3);
        const auto alerts = platform::CustomAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    // The texts of the notice's content.
    static QStringList noticeTexts(const platform::CustomAlertView& alert)
    {
        // Only direct Label children of the container are collected, in their order. Text drawn by
        // other views, such as a DetailTextView, is left out.
        QStringList texts;
        for (const auto& view : alert.containerView()->subviews()) {
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view))
                texts << label->text();
        }
        return texts;
    }
};

// Books a film for two: the stepper goes from 1 to 2, the notice's second button confirms, and the
// preorder form carries the slot, the count and tomorrow's date.
TEST_F(OrderDetailViewControllerTest, BookingAFilmForTomorrowForTwo)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    showDay(*screen, 1);
    auto page = openRow(*screen, rowNamed(*screen, QStringLiteral("生命的旋律")));
    ASSERT_TRUE(page);
    auto detail = screen->orderDetailVC1();
    // The detail fills the screen's left container, 751 by 768 at the origin, not the whole
    // window.
    EXPECT_EQ(detail->view()->frame(), QRectF(0, 0, 751, 768));
    EXPECT_EQ(detail->view()->superview(), screen->leftContainerView().get());
    EXPECT_EQ(titlesOf(*page), (QStringList{"12:30", "17:00"}));
    EXPECT_EQ(page->unsuccessfulPlaceLabel()->text(), QStringLiteral("地点             宇宙大爆炸剧场"));
    ASSERT_TRUE(waitForOrderButton(*page));
    EXPECT_TRUE(page->loginButton()->isHidden());
    // This film allows at most 3 people per booking.
    EXPECT_EQ(page->orderNumView()->maxCount(), 3);

    // The stepper starts at 1, so one press of plus gives 2, which becomes the form's `num`.
    testsupport::tap(*page->orderNumView()->plusButton());
    EXPECT_EQ(page->orderNumView()->currentNumber(), 2);
    testsupport::tap(*page->orderButton());
    auto alert = notice();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitles(), (QStringList{"取消", "确认预约"}));
    EXPECT_EQ(noticeTexts(*alert), (QStringList{"预约须知", "请提前10分钟入场。"}));
    // Cleared so that `countSeen(kPreorder)` counts only the request this confirmation sends.
    museum.clearRequests();
    testsupport::tap(*alert->buttonAtIndex(1));
    // The preorder is not sent within 0.4 s of the confirmation. After 0.1 s more it is, so the
    // request waits about half a second after the notice's tap.
    clock.advance(0.4);
    waitForQuiet();
    EXPECT_EQ(countSeen(kPreorder), 0);
    clock.advance(0.1);
    ASSERT_TRUE(waitForSeen(kPreorder));
    const auto form = seen(kPreorder).form;
    EXPECT_EQ(form.value("scheduleId"), QStringLiteral("10030"));
    EXPECT_EQ(form.value("type"), QStringLiteral("0"));
    EXPECT_EQ(form.value("userId"), QStringLiteral("1"));
    EXPECT_EQ(form.value("num"), QStringLiteral("2"));
    EXPECT_EQ(form.value("date"), day(1));

    // The visitor's bookings come up on the new one, which says so.
    auto booked = waitForBookedPage(*screen, detail);
    ASSERT_TRUE(booked);
    // After booking, the screen switches to the visitor's bookings.
    EXPECT_EQ(screen->currentTag(), OrderViewController::MyOrdersTag);
    EXPECT_EQ(textsOn(screen->orderDetailVC1()->view().get()), QStringList{QStringLiteral("预约成功")});
    const auto records = screen->orderDataArray();
    // The record under the new detail's `originalIndex()` is the booking just made, with the name
    // and count sent.
    const OrderItemPtr order = std::get<OrderItemPtr>(records.value(screen->orderDetailVC1()->originalIndex()));
    EXPECT_EQ(order->name(), QStringLiteral("生命的旋律"));
    EXPECT_EQ(order->bookNum().intValue(), 2);
    EXPECT_FALSE(booked->successTipLabel()->isHidden());
    EXPECT_EQ(booked->codeLabel()->text(), QStringLiteral("预约码： ") + order->bookCode().description());
    EXPECT_TRUE(booked->tipLabel()->text().startsWith(QStringLiteral("请您提前10分钟到位于2楼起源之谜展区内的宇宙大爆炸剧场入口")));
    EXPECT_EQ(booked->successfulTimeLabel()->text(), QStringLiteral("时间： 12:30"));
    EXPECT_TRUE(booked->orderButton()->isHidden());
    ASSERT_TRUE(testsupport::waitFor([&] { return shows(*booked->statusImageView(), "order_status_notstart.png"); }));
    // A local notification is scheduled under the booking's sid.
    EXPECT_TRUE(LocalNotificationScheduler::shared().keys().contains(order->sid().description()));
    EXPECT_EQ(screen->rightTable()->rightDataArray().size(), 3);
    // The film's picture comes before the clock moves on: it fades in meanwhile.
    ASSERT_TRUE(waitForPictures());
    // After the pictures arrive, 1.5 s lets the fade finish before the snapshot.
    clock.advance(1.5);
    snapshot(QStringLiteral("OrderDetailViewController-booking.png"));
}

// The visitor saw 逃出白垩纪 at 10:00 two days ago (code 904217): booking the
// same time slot for tomorrow opens the new booking, not that one.
TEST_F(OrderDetailViewControllerTest, BookingASlotBookedBeforeOnAnotherDayShowsTheNewBooking)
{
    std::shared_ptr<OrderViewController> screen;
    auto page = openTomorrowsFilm(screen, QStringLiteral("逃出白垩纪"));
    ASSERT_TRUE(page);
    auto detail = screen->orderDetailVC1();
    testsupport::tap(*page->timeButtons()[0]);
    EXPECT_EQ(page->timeButtons()[0]->titleLabel()->text(), QStringLiteral("10:00"));
    testsupport::tap(*page->orderButton());
    auto alert = notice();
    ASSERT_TRUE(alert);
    testsupport::tap(*alert->buttonAtIndex(1));
    clock.advance(0.5);
    ASSERT_TRUE(waitForSeen(kPreorder));

    auto booked = waitForBookedPage(*screen, detail);
    ASSERT_TRUE(booked);
    EXPECT_EQ(textsOn(screen->orderDetailVC1()->view().get()), QStringList{QStringLiteral("预约成功")});
    // Both bookings of the slot are listed; the one opened is tomorrow's.
    const auto records = screen->orderDataArray();
    // Counts bookings of this film at 10:00. Two means the old and new one are both listed, so
    // matching on name and time alone could pick either.
    int ofTheSlot = 0;
    for (const auto& record : records) {
        const auto* order = std::get_if<OrderItemPtr>(&record);
        ofTheSlot += order && (*order)->name() == QStringLiteral("逃出白垩纪") && (*order)->beginTime() == "10:00";
    }
    EXPECT_EQ(ofTheSlot, 2);
    const OrderItemPtr order = std::get<OrderItemPtr>(records.value(screen->orderDetailVC1()->originalIndex()));
    EXPECT_EQ(order->name(), QStringLiteral("逃出白垩纪"));
    EXPECT_EQ(order->bookDate(), day(1));
    // The opened booking is tomorrow's, unchecked, and carries a code other than the earlier
    // booking's 904217.
    EXPECT_NE(order->bookCode().description(), QStringLiteral("904217"));
    EXPECT_FALSE(order->check());
    EXPECT_EQ(booked->codeLabel()->text(), QStringLiteral("预约码： ") + order->bookCode().description());
    ASSERT_TRUE(testsupport::waitFor([&] { return shows(*booked->statusImageView(), "order_status_notstart.png"); }));
}

// The fourth slot, 10:30, is a group slot. Its notice has only "知道了", and dismissing it sends no
// preorder and leaves no alert.
TEST_F(OrderDetailViewControllerTest, AGroupSlotOfAnActivityIsOnlyExplained)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    showDay(*screen, 1, true);
    auto page = openRow(*screen, rowNamed(*screen, QStringLiteral("标本制作体验")));
    ASSERT_TRUE(page);
    // The slots come in table order, not time order, so the group slot 10:30 is last.
    EXPECT_EQ(titlesOf(*page), (QStringList{"09:30", "13:00", "15:00", "10:30"}));
    EXPECT_EQ(page->orderNumView()->maxCount(), 2);
    ASSERT_TRUE(waitForOrderButton(*page));
    testsupport::tap(*page->timeButtons()[3]);
    testsupport::tap(*page->orderButton());
    auto alert = notice();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("知道了")});
    museum.clearRequests();
    testsupport::tap(*alert->buttonAtIndex(0));
    clock.advance(1.0);
    waitForQuiet();
    EXPECT_EQ(countSeen(kPreorder), 0);
    EXPECT_TRUE(platform::CustomAlertView::visibleAlerts().empty());
}

// The server refuses with code -1 and a message. The message shows, the order button is usable
// again, and the success callback never runs.
TEST_F(OrderDetailViewControllerTest, ARefusedBookingShowsTheServersMessageAndTheButtonWorksAgain)
{
    std::shared_ptr<OrderViewController> screen;
    auto page = openTomorrowsFilm(screen, QStringLiteral("宇宙大爆炸"));
    ASSERT_TRUE(page);
    const QString refusal = QStringLiteral("该场次已约满 (100%)");
    museum.setFault(kPreorder, museumserver::Fault::withCode(-1, refusal));
    int successes = 0;
    // The counter proves `didOrderSuccess` is not called for a refused or dropped answer.
    screen->orderDetailVC1()->setDidOrderSuccess([&](ScheduleItemPtr, OrderItemPtr) { ++successes; });

    testsupport::tap(*page->orderButton());
    testsupport::tap(*notice()->buttonAtIndex(1));
    clock.advance(0.5);
    // While the request is out, the order button takes no taps, so a second tap cannot send a
    // second booking.
    EXPECT_FALSE(page->orderButton()->isUserInteractionEnabled());
    ASSERT_TRUE(waitForSeen(kPreorder));
    ASSERT_TRUE(testsupport::waitFor([&] { return windowTexts().contains(refusal); }));
    EXPECT_TRUE(page->orderButton()->isUserInteractionEnabled());
    EXPECT_EQ(successes, 0);
    // A refusal keeps the detail on the booking screen and the films tab, unlike a success, which
    // switches to the bookings.
    EXPECT_EQ(screen->orderDetailVC1()->parentViewController(), screen.get());
    EXPECT_EQ(screen->currentTag(), OrderViewController::FilmsTag);

    // A dropped answer too leaves it ready for another try.
    museum.setFault(kPreorder, museumserver::Fault::drop());
    testsupport::tap(*page->orderButton());
    testsupport::tap(*notice()->buttonAtIndex(1));
    clock.advance(0.5);
    // No requests were cleared since the first try, so this waits for the second preorder request.
    ASSERT_TRUE(waitForSeen(kPreorder, 2));
    ASSERT_TRUE(testsupport::waitFor([&] { return page->orderButton()->isUserInteractionEnabled(); }));
    EXPECT_EQ(successes, 0);
}

// A short drag shows the neighbour page, which loads that film's slots. The drag ends back on the
// first page, and the first page must still book its own slot.
TEST_F(OrderDetailViewControllerTest, APageBooksItsOwnSlotAfterAPeekAtTheNext)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    showDay(*screen, 1);
    const int first = rowNamed(*screen, QStringLiteral("宇宙大爆炸"));
    // The film must be row 0 for its page to sit at offset 0 with the neighbour at tag 1.
    ASSERT_EQ(first, 0);
    auto page = openRow(*screen, first);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitForOrderButton(*page));
    auto detail = screen->orderDetailVC1();

    // A strip of the next film comes into view and goes again.
    museum.clearRequests();
    // Drags 80 points left over 1.5 s in 10 steps. That is too little to change page, so the
    // scroll view settles back to offset 0.
    testsupport::pan(*detail->detailScrollView(), QPointF(-80, 0), 1.5, 10);
    clock.advance(1.0);
    ASSERT_TRUE(waitForSeen(kSlots));
    // The slots asked for are of id 2, the neighbour's.
    EXPECT_EQ(seen(kSlots).query.value("id"), QStringLiteral("2"));
    // The page configured last is the neighbour's, out of view again.
    ASSERT_TRUE(detail->currecntDetailView());
    EXPECT_EQ(detail->currecntDetailView()->tag(), 1);
    EXPECT_NE(detail->currecntDetailView(), page);
    EXPECT_EQ(detail->detailScrollView()->contentOffset(), QPointF(0, 0));
    waitForQuiet();

    // Slot index 3 of the first page has schedule 10013. The preorder carries it even though the
    // last page configured was the neighbour's.
    testsupport::tap(*page->timeButtons()[3]);
    testsupport::tap(*page->orderButton());
    testsupport::tap(*notice()->buttonAtIndex(1));
    clock.advance(0.5);
    ASSERT_TRUE(waitForSeen(kPreorder));
    EXPECT_EQ(seen(kPreorder).form.value("scheduleId"), QStringLiteral("10013")); // 15:30 of the first film
}

// A film with eight showings lays its buttons out in two rows. Previous and next move one page at
// a time, and close removes the detail.
TEST_F(OrderDetailViewControllerTest, TheFilmPageOfManyShowingsAndItsPager)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    showDay(*screen, 1);
    const int row = rowNamed(*screen, QStringLiteral("恐龙快跑"));
    auto page = openRow(*screen, row);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->timeButtons().size(), 8u);
    // With five buttons to a row, button 5 starts the second row at x 100, y 42. The place label
    // (y 85) and stepper (y 114) move down by that row.
    EXPECT_EQ(page->timeButtons()[5]->frame(), QRectF(100, 42, 60, 32));
    EXPECT_EQ(page->unsuccessfulPlaceLabel()->frame().y(), 85);
    EXPECT_EQ(page->orderNumView()->frame().y(), 114);
    ASSERT_TRUE(waitForOrderButton(*page));
    // Counted once more on the way.
    EXPECT_TRUE(page->peopleLabel()->text().startsWith(QStringLiteral("已有0人预约    浏览117")));
    auto detail = screen->orderDetailVC1();
    snapshot(QStringLiteral("OrderDetailViewController-film.png"));

    // Its notice marks "one ticket each" in red; "取消" books nothing.
    testsupport::tap(*page->orderButton());
    auto alert = notice();
    ASSERT_TRUE(alert);
    // Keeps the last DetailTextView among the container's children. That view holds the notice's
    // styled text, which `noticeTexts` does not read.
    std::shared_ptr<DetailTextView> text;
    for (const auto& view : alert->containerView()->subviews()) {
        if (auto found = std::dynamic_pointer_cast<DetailTextView>(view))
            text = found;
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(colourOf(*text, QStringLiteral("一人一票")), QColor(Qt::red));
    EXPECT_EQ(colourOf(*text, QStringLiteral("4D")), QColor(Qt::black));
    // Button 0 cancels, so no preorder is sent.
    testsupport::tap(*alert->buttonAtIndex(0));
    clock.advance(1.0);
    EXPECT_EQ(countSeen(kPreorder), 0);

    // Previous and next go by the page in view; the counts of the rows they
    // come to go up.
    const QString before = std::dynamic_pointer_cast<EventTableViewCell>(
                               screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row - 1, 0)))
                               ->peopleLabel()
                               ->text();
    testsupport::tap(*detail->previousButton());
    clock.advance(0.5);
    // Pages sit side by side in row order. Page `row - 1` is at that many widths, for example 2
    // widths if `row` is 3.
    EXPECT_EQ(detail->detailScrollView()->contentOffset().x(), detail->detailScrollView()->bounds().width() * (row - 1));
    EXPECT_NE(std::dynamic_pointer_cast<EventTableViewCell>(
                  screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row - 1, 0)))
                  ->peopleLabel()
                  ->text(),
              before);
    // Each page's time slots load under an overlay that takes the taps.
    const auto settlePage = [&] {
        waitForQuiet();
        clock.advance(0.5);
    };
    settlePage();
    // Next goes from `row - 1` back to `row`.
    testsupport::tap(*detail->nextButton());
    clock.advance(0.5);
    settlePage();
    testsupport::tap(*detail->nextButton()); // past the last page: stays
    clock.advance(0.5);
    // After two taps of next the offset is still at `row`, so the film's row is the last one and
    // the second tap did not move.
    EXPECT_EQ(detail->detailScrollView()->contentOffset().x(), detail->detailScrollView()->bounds().width() * row);

    settlePage();
    testsupport::tap(*detail->closeButton());
    clock.advance(0.3);
    // Close takes the detail out of both the controller tree and the view tree.
    EXPECT_FALSE(detail->parentViewController());
    EXPECT_FALSE(detail->view()->superview());
}

// The map button asks for the position of its slot's information point and hands the result to the
// screen's `showInMap` callback.
TEST_F(OrderDetailViewControllerTest, TheMapButtonOfAPageFindsThePlaceOfItsSlot)
{
    QList<InfoItemPtr> shown;
    signInVisitor();
    auto screen = pushBooking([&](OrderViewController& s) { s.setShowInMap([&](InfoItemPtr item) { shown << item; }); });
    ASSERT_TRUE(waitForRows(*screen, 4));
    // Opened from today's list, since no day is chosen.
    auto page = openRow(*screen, rowNamed(*screen, QStringLiteral("逃出白垩纪")));
    ASSERT_TRUE(page);
    testsupport::tap(*page->mapButton());
    // For the film the position is looked up under 7/2, and the point found is on floor 3.
    ASSERT_TRUE(waitForSeen(QStringLiteral("museum/app/museum/informationPoints/7/2/position")));
    ASSERT_TRUE(testsupport::waitFor([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown[0]->floorCode().intValue(), 3);

    // A booking's page finds its place through its booked slot.
    testsupport::tap(*screen->orderDetailVC1()->closeButton());
    clock.advance(0.5);
    // The bookings tab lists the visitor's three bookings.
    testsupport::tap(*screen->headerView()->myOrderBtn());
    ASSERT_TRUE(waitForRows(*screen, 3));
    page = openRow(*screen, rowNamed(*screen, QStringLiteral("标本制作体验")));
    ASSERT_TRUE(page);
    testsupport::tap(*page->mapButton());
    // For a booking the lookup uses its booked slot, 5/3, which gives floor 4.
    ASSERT_TRUE(waitForSeen(QStringLiteral("museum/app/museum/informationPoints/5/3/position")));
    ASSERT_TRUE(testsupport::waitFor([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[1]->floorCode().intValue(), 4);
}

// On today's activity page, the slot the visitor booked (index 2, 15:00) disables booking and
// another slot enables it. A booking on another day does not disable that day's same time.
TEST_F(OrderDetailViewControllerTest, ATimeSlotBookedForTodayCannotBeBookedAgain)
{
    signInVisitor();
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    // The activity is booked at 15:00 today.
    showDay(*screen, 0, true);
    auto page = openRow(*screen, rowNamed(*screen, QStringLiteral("标本制作体验")));
    ASSERT_TRUE(page);
    // The detail holds the visitor's three bookings to compare slots with.
    EXPECT_EQ(screen->orderDetailVC1()->myOrders().size(), 3);
    testsupport::tap(*page->timeButtons()[2]);
    EXPECT_FALSE(page->orderButton()->isEnabled());
    testsupport::tap(*page->timeButtons()[1]);
    EXPECT_TRUE(page->orderButton()->isEnabled());

    // The film is booked at 14:00 tomorrow: only today's bookings count.
    testsupport::tap(*screen->orderDetailVC1()->closeButton());
    clock.advance(0.5);
    showDay(*screen, 1);
    page = openRow(*screen, rowNamed(*screen, QStringLiteral("宇宙大爆炸")));
    ASSERT_TRUE(page);
    testsupport::tap(*page->timeButtons()[2]);
    // Index 2 of tomorrow's film is 14:00, which is booked for tomorrow and still bookable. This
    // shows bookings are matched against today's slots only.
    EXPECT_EQ(page->timeButtons()[2]->titleLabel()->text(), QStringLiteral("14:00"));
    EXPECT_TRUE(page->orderButton()->isEnabled());
}

// The map's bubble hands its booking to the screen it pushes: the film or
// activity is found by its id in the list the screen loads, and its detail
// opens at the booking's slot, with no list asked for again.
TEST_F(OrderDetailViewControllerTest, TheBookingBubbleOpensItsFilmOrActivityAtItsSlot)
{
    // `type` is the preorder type (1 activity, 0 film). `cid` and `scheduleId` locate the item and
    // slot. `tab`, `title` and `slot` are what the opened page must show, `slot` being the order
    // button's tag.
    struct Row {
        const char* name;
        const char* bookedAs; // the booking's own name
        int type;
        qint64 cid, scheduleId;
        OrderViewController::ListTag tab;
        const char* title;
        int slot;
    };
    const Row rows[] = {
        {"an activity", "标本制作体验", 1, 3, 20032, OrderViewController::ActivitiesTag, "标本制作体验", 2},
        {"a film", "逃出白垩纪", 0, 2, 10021, OrderViewController::FilmsTag, "逃出白垩纪", 1},
        {"a film renamed since it was booked", "白垩纪", 0, 2, 10021, OrderViewController::FilmsTag, "逃出白垩纪", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.clearRequests();
        auto bubble = std::make_shared<OrderItem>();
        bubble->setName(QString::fromUtf8(row.bookedAs));
        bubble->setPreorderType(row.type);
        bubble->setCid(model::Value(row.cid));
        bubble->setScheduleId(model::Value(row.scheduleId));
        // The booking is set before the screen loads, so the screen opens its detail by itself.
        auto screen = pushBooking([&](OrderViewController& s) { s.setSelectedOrderItem(bubble); });
        std::shared_ptr<OrderDetailView> page;
        ASSERT_TRUE(testsupport::waitFor([&] {
            auto detail = screen->orderDetailVC1();
            // The detail opens at the item's own index, so its page is taken from
            // `originalIndex()`, not a fixed row.
            page = detail ? detail->pageForIndex(detail->originalIndex()) : nullptr;
            return page && !page->isHidden();
        }));
        ASSERT_TRUE(testsupport::waitForRepliesToEnd());
        clock.advance(0.5);
        EXPECT_EQ(screen->currentTag(), row.tab);
        EXPECT_EQ(page->titleLabel()->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(page->orderButton()->tag(), row.slot);
        // The screen drops the handed-over booking once used.
        EXPECT_FALSE(screen->selectedOrderItem());
        EXPECT_EQ(countSeen(kFilmList), 1); // the screen's own list
        // The booking's slot looked up once, and the page's slots.
        EXPECT_EQ(countSeen(kSlots), 2);
        // Pops back to the root so the next row pushes a new screen, and its request counts start
        // from the cleared state.
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

// Without a signed-in visitor the page offers sign-in instead of booking. After the personal
// screen's `afterSignIn` callback runs, the bookings load and the order button replaces the
// sign-in button.
TEST_F(OrderDetailViewControllerTest, SigningInFromAPageBringsItsBookingButton)
{
    auto screen = pushBooking();
    ASSERT_TRUE(waitForRows(*screen, 4));
    auto page = openRow(*screen, 0);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->loginButton()->isHidden());
    EXPECT_TRUE(page->orderButton()->isHidden());
    testsupport::tap(*page->loginButton());
    clock.advance(1.0);
    // The sign-in button pushes the personal screen, and that screen holds the callback to run
    // after signing in.
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(personal);
    ASSERT_TRUE(personal->afterSignIn());

    // What the personal screen does after a successful sign-in.
    signInVisitor();
    personal->afterSignIn()();
    navigation->popViewControllerAnimated(false);
    // The callback makes the detail fetch the visitor's bookings.
    ASSERT_TRUE(testsupport::waitFor([&] { return !screen->orderDetailVC1()->myOrders().isEmpty(); }));
    ASSERT_TRUE(waitForOrderButton(*page));
    EXPECT_TRUE(page->loginButton()->isHidden());
}

// Built with `true`, the screen has no header or right table, asks for no film list, and lists the
// three bookings only. Its detail opens over the host controller's view rather than inside the tab
// area.
TEST_F(OrderDetailViewControllerTest, TheEmbeddedFormListsOnlyTheBookingsAndOpensOverItsHost)
{
    signInVisitor();
    auto screen = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), true);
    int deleted = 0;
    screen->setDidDeleteOneOrder([&] { ++deleted; });
    // The summary's tab area holds it.
    auto parent = std::make_shared<platform::ViewController>();
    navigation->pushViewController(parent, false);
    auto tabArea = std::make_shared<platform::View>(QRectF(0, 180, 754, 588));
    parent->view()->addSubview(tabArea);
    // Given y 10, the screen's view later reads y 0, so the screen sets its own position in the
    // tab area.
    screen->view()->setFrame(QRectF(0, 10, 754, 588));
    parent->addChildViewController(screen);
    tabArea->addSubview(screen->view());
    screen->didMoveToParentViewController(parent.get());
    clock.advance(0.5);
    ASSERT_TRUE(waitForRows(*screen, 3));
    EXPECT_FALSE(screen->headerView());
    EXPECT_FALSE(screen->rightTable());
    EXPECT_EQ(screen->view()->frame().y(), 0);
    // The table starts 3 points down and loses those 3 points of height.
    EXPECT_EQ(screen->orderTableView()->frame(), QRectF(0, 3, 754, 585));
    EXPECT_EQ(countSeen(kFilmList), 0);
    snapshot(QStringLiteral("OrderViewController-embedded.png"));

    auto cell = screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(2, 0));
    ASSERT_TRUE(cell);
    testsupport::tap(*cell);
    // No detail existed before, so null for `before` accepts the first one.
    auto page = waitForPage(*screen, nullptr, 2);
    ASSERT_TRUE(page);
    EXPECT_EQ(screen->orderDetailVC1()->parentViewController(), parent.get());
    EXPECT_EQ(screen->orderDetailVC1()->view()->superview(), parent->view().get());
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("预约码： 583920"));
}

// Each row fails one request of the detail. Failing slot requests leave the page hidden with a
// message over the content. A failing detail request shows the page without its order button.
// Dropped bookings open the page with no bookings.
TEST_F(OrderDetailViewControllerTest, WhatFailingRequestsLeaveOnAPage)
{
    struct Row {
        const char* name;
        QString path;
        museumserver::Fault fault;
        bool activities;
        // `message` empty means none is checked. `shown` is whether page 0 ends up visible.
        QString message; // over the content area
        bool shown;      // the page shows
    };
    const Row rows[] = {
        {"film slots refused", kSlots, museumserver::Fault::withCode(-1, QStringLiteral("停映")), false,
         QStringLiteral("未能获取排片信息"), false},
        {"film slots malformed", kSlots, museumserver::Fault::malformed(), false, QStringLiteral("未能获取排片信息"), false},
        {"no film slots", kSlots, museumserver::Fault::empty(), false, QStringLiteral("未能获取排片信息"), false},
        {"activity slots dropped", kSlots, museumserver::Fault::drop(), true, QStringLiteral("未能获取活动场次信息"), false},
        // The page shows without its booking button.
        {"detail refused", kDetail, museumserver::Fault::withCode(-6, QStringLiteral("无此影片")), false, {}, true},
        {"detail malformed", kDetail, museumserver::Fault::malformed(), false, {}, true},
        {"detail dropped", kDetail, museumserver::Fault::drop(), true, {}, true},
        // Opened without the visitor's bookings.
        {"bookings dropped", kBookList, museumserver::Fault::drop(), false, {}, true},
    };
    signInVisitor();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults are cleared before each screen is pushed, so the list loads normally and only the
        // fault set below applies.
        museum.clearFaults();
        auto screen = pushBooking();
        ASSERT_TRUE(waitForRows(*screen, 4));
        // The activities list is chosen before the fault is set, since the list's own requests
        // must succeed.
        if (row.activities)
            showDay(*screen, 1, true);
        // Set after the list is in and before the row is tapped, so only the detail's own request
        // meets the fault.
        museum.setFault(row.path, row.fault);
        museum.clearRequests();
        screen->orderTableView()->layoutIfNeeded();
        testsupport::tap(*screen->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0)));
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->orderDetailVC1() != nullptr; }));
        auto detail = screen->orderDetailVC1();
        ASSERT_TRUE(waitForSeen(row.path));
        // When the page shows, waits for it. For the rows other than the detail ones, the order
        // button must also show, since the bookings or slots arrive later.
        if (row.shown) {
            ASSERT_TRUE(testsupport::waitFor([&] {
                auto page = detail->pageForIndex(0);
                return page && !page->isHidden() && (row.path == kDetail || !page->orderButton()->isHidden());
            }));
        }
        waitForQuiet();
        clock.advance(0.3);
        auto page = detail->pageForIndex(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(!page->isHidden(), row.shown);
        if (!row.message.isEmpty()) {
            EXPECT_TRUE(textsOn(screen->contentView().get()).contains(row.message));
        }
        if (row.shown) {
            // The order button stays hidden only when the detail request failed, and the screen
            // still takes taps.
            EXPECT_EQ(page->orderButton()->isHidden(), row.path == kDetail);
            EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
        }
        if (row.path == kBookList) {
            EXPECT_TRUE(detail->myOrders().isEmpty());
        }
        // Each row starts from a new screen.
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

} // namespace
