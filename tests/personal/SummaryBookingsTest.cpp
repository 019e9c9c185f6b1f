// The summary's bookings tab: the booking screen's embedded list as its
// content, a cancelled booking lowering the tab's count at once, a booked
// place handed on to the map, and the countdown card telling the summary
// that a session began.
#include "PersonalScreenTest.h"

#include "booking/MyOrderTableViewCell.h"
#include "booking/MyOrderView.h"
#include "booking/OrderViewController.h"
#include "app/RemoteImageView.h"

#include "platform/AlertView.h"

namespace {

const QString kBookings = QStringLiteral("我的预约");
const QString kCancel = QStringLiteral("museum/app/museum/book/1/cancel");
const QString kBatchGames = QStringLiteral("GET museum/app/museum/games/statistical");

class SummaryBookingsTest : public PersonalScreenTest {
protected:
    void SetUp() override
    {
        // This morning, so that today's 14:00 film can still be cancelled;
        // set before anything starts to animate.
        AccountScreenTest::SetUp();
        platform::Clock::shared().setVirtual(
            true, platform::Clock::fromDateTime(QDateTime(QDate::currentDate(), QTime(10, 0))));
        signInVisitor();
    }

    void TearDown() override
    {
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        PersonalScreenTest::TearDown();
    }

    static AlertItemPtr bookingsAlert()
    {
        auto item = std::make_shared<AlertItem>();
        item->setAlertType(0);
        return item;
    }

    // Waits until the bookings tab lists `rows` bookings, each with its film
    // or activity: the rows count as soon as the bookings arrive, while
    // whether a booking can still be cancelled waits for its detail.
    bool waitForBookings(const SystemInfoViewController& summary, int rows)
    {
        const bool shown = testsupport::waitFor([&] {
            auto list = summary.orderViewController();
            return list && list->orderTableView() && !list->orderTableView()->isHidden() &&
                   list->orderTableView()->numberOfRowsInSection(0) == rows &&
                   list->myOrderTimeArray().size() == rows;
        });
        settleCalls();
        clock.advance(0.5);
        return shown;
    }

    // The row of the booking named `name`.
    std::shared_ptr<MyOrderTableViewCell> bookingRow(const SystemInfoViewController& summary, const QString& name)
    {
        // Scrolled fully into view, as a finger would, so that its buttons
        // can be tapped.
        auto table = summary.orderViewController()->orderTableView();
        const auto records = summary.orderViewController()->orderDataArray();
        for (int row = 0; row < records.size(); ++row) {
            const auto* order = std::get_if<OrderItemPtr>(&records[row]);
            if (!order || !*order || (*order)->name() != name)
                continue;
            const auto at = platform::IndexPath::forRow(row, 0);
            table->scrollToRowAtIndexPath(at, platform::TableViewScrollPosition::Bottom, false);
            table->layoutIfNeeded();
            return std::dynamic_pointer_cast<MyOrderTableViewCell>(table->cellForRowAtIndexPath(at));
        }
        return nullptr;
    }

    // Cancels the booking named `name` and says yes when asked.
    void cancel(const SystemInfoViewController& summary, const QString& name)
    {
        auto row = bookingRow(summary, name);
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->cancelButton()->isHidden());
        testsupport::tap(*row->cancelButton());
        clock.advance(0.3);
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        testsupport::tap(*alerts[0]->buttonAtIndex(1));
        clock.advance(0.5);
    }
};

TEST_F(SummaryBookingsTest, TheTabShowsTheEmbeddedListAndKeepsIt)
{
    auto summary = openSummary(bookingsAlert());
    ASSERT_EQ(selectedTabs(*summary), QStringList{kBookings});
    const auto list = summary->orderViewController();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hideSegmentBar());
    EXPECT_EQ(list->parentViewController(), summary.get());
    EXPECT_EQ(list->view()->superview(), summary->contentView().get());
    EXPECT_EQ(list->view()->frame(), summary->contentView()->bounds());
    EXPECT_FALSE(list->headerView());
    ASSERT_TRUE(waitForBookings(*summary, 3));
    EXPECT_EQ(list->view()->alpha(), 1.0);
    EXPECT_EQ(counts(*summary)[2], QStringLiteral("3"));
    // The rows show a placeholder until their pictures came.
    const QImage placeholder = platform::Image::named(QStringLiteral("order_placeholder_image.jpg")).qimage();
    list->orderTableView()->layoutIfNeeded();
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (int row = 0; row < 3; ++row) {
            auto cell = std::dynamic_pointer_cast<MyOrderTableViewCell>(
                list->orderTableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
            if (cell && cell->iconImageView()->image().qimage() == placeholder)
                return false;
        }
        return true;
    }));
    clock.advance(0.5);
    snapshot(QStringLiteral("SystemInfoViewController-bookings.png"));

    // Hidden, it stays attached and invisible; shown again, it is the same
    // list, not loaded anew.
    museum.clearRequests();
    chooseTab(*summary, QStringLiteral("浏览痕迹"));
    clock.advance(0.5);
    EXPECT_EQ(summary->orderViewController(), list);
    EXPECT_EQ(list->view()->superview(), summary->contentView().get());
    EXPECT_EQ(list->view()->alpha(), 0.0);
    chooseTab(*summary, kBookings);
    clock.advance(0.5);
    EXPECT_EQ(summary->orderViewController(), list);
    EXPECT_EQ(list->view()->alpha(), 1.0);
    EXPECT_EQ(list->orderTableView()->numberOfRowsInSection(0), 3);
    settleCalls();
    EXPECT_FALSE(seenRequests().contains(QStringLiteral("GET museum/app/museum/book/1/bookList")));
}

// The tab's count drops with the cancel's answer, before any new load of
// the summary; the next load sets it from the museum again.
TEST_F(SummaryBookingsTest, ACancelLowersTheCountAtOnce)
{
    auto summary = openSummary(bookingsAlert());
    ASSERT_TRUE(waitForBookings(*summary, 3));
    ASSERT_EQ(counts(*summary)[2], QStringLiteral("3"));
    museum.clearRequests();

    cancel(*summary, QStringLiteral("宇宙大爆炸"));
    ASSERT_TRUE(testsupport::waitFor([&] { return counts(*summary)[2] == QStringLiteral("2"); }));
    EXPECT_FALSE(seenRequests().contains(kBatchGames));
    const QStringList others = counts(*summary);
    ASSERT_TRUE(waitForBookings(*summary, 2));
    EXPECT_EQ(counts(*summary), others);

    comeBack();
    ASSERT_TRUE(waitForLoad(*summary));
    EXPECT_EQ(counts(*summary)[2], QStringLiteral("2"));
    EXPECT_EQ(summary->systemInfoItem()->orders().size(), 2);
}

// The first load failed, so every count shows 0, while the bookings list
// loads its own bookings: a cancel there leaves 0, not -1.
TEST_F(SummaryBookingsTest, ACancelAfterAFailedLoadNeverCountsBelowNothing)
{
    museum.setFault(QStringLiteral("museum/app/museum/games/statistical"), museumserver::Fault::drop());
    auto summary = openSummary(bookingsAlert());
    settle(); // the network-error message goes
    museum.clearFaults();
    ASSERT_FALSE(summary->systemInfoItem());
    ASSERT_TRUE(waitForBookings(*summary, 3));
    ASSERT_EQ(counts(*summary)[2], QStringLiteral("0"));

    cancel(*summary, QStringLiteral("宇宙大爆炸"));
    ASSERT_TRUE(waitForBookings(*summary, 2));
    EXPECT_EQ(counts(*summary)[2], QStringLiteral("0"));
}

TEST_F(SummaryBookingsTest, ABookedPlaceGoesToTheMapThroughTheSummary)
{
    const QString position = QStringLiteral("museum/app/museum/informationPoints/7/1/position");
    auto summary = openSummary(bookingsAlert());
    ASSERT_TRUE(waitForBookings(*summary, 3));

    // Nobody listening yet: the place goes nowhere, and nothing breaks.
    testsupport::tap(*bookingRow(*summary, QStringLiteral("宇宙大爆炸"))->mapButton());
    ASSERT_TRUE(waitForSeen(position));
    ASSERT_TRUE(waitForAnswerOn(summary->orderViewController()->contentView().get()));
    settleCalls();

    // The hand-off is read when a place is asked for, not when the tab was
    // first shown.
    QList<InfoItemPtr> shown;
    summary->setShowInMap([&](InfoItemPtr place) { shown << place; });
    testsupport::tap(*bookingRow(*summary, QStringLiteral("宇宙大爆炸"))->mapButton());
    ASSERT_TRUE(waitForSeen(position, 2));
    ASSERT_TRUE(testsupport::waitFor([&] { return !shown.isEmpty(); }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_NE(shown[0]->pt(), QPointF(0, 0));
    EXPECT_EQ(shown[0]->floorCode().intValue(), 1);
}

// A countdown card whose delegate is the summary, reaching its booking's
// time: the booking leaves the summary's bookings and their tab opens. The
// count changes only where the tab is first made, from what is left.
TEST_F(SummaryBookingsTest, ACountdownCardReachingItsTimeOpensTheBookingsTab)
{
    struct Row {
        const char* name;
        bool tabShownBefore;
        QString count;
    };
    const Row rows[] = {
        {"the tab already made keeps its count", true, QStringLiteral("3")},
        {"the tab made now counts what is left", false, QStringLiteral("2")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto summary = openSummary();
        if (row.tabShownBefore) {
            chooseTab(*summary, kBookings);
            chooseTab(*summary, QStringLiteral("浏览痕迹"));
            clock.advance(0.5);
        }
        const QList<OrderItemPtr> orders = summary->systemInfoItem()->orders();
        ASSERT_EQ(orders.size(), 3);
        auto soon = std::make_shared<OrderItem>();
        soon->setSid(orders[1]->sid());
        soon->setName(orders[1]->name());
        const QDateTime inASecond = platform::Clock::shared().currentDateTime().addSecs(1);
        soon->setBookDate(inASecond.toString(QStringLiteral("yyyy-MM-dd")));
        soon->setBeginTime(inASecond.toString(QStringLiteral("HH:mm")));
        // The card counts to the whole minute: let that minute come.
        auto card = MyOrderView::make(QPointF(0, 0), soon);
        card->setDelegate(std::weak_ptr<MyOrderViewDelegate>(summary));
        summary->view()->addSubview(card);
        clock.advance(61);
        settleCalls();
        EXPECT_EQ(summary->systemInfoItem()->orders(), (QList<OrderItemPtr>{orders[0], orders[2]}));
        EXPECT_EQ(selectedTabs(*summary), QStringList{kBookings});
        EXPECT_EQ(counts(*summary)[2], row.count);
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
        card->removeFromSuperview();
    }
}

} // namespace
