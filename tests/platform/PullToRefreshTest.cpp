/*
 * Tests of pull-to-refresh attached to a scroll view. The fixture holds a virtual clock, a window,
 * and a 320×400 scroll view with 1000 points of content. It counts how often each of the four
 * callbacks fires. Each drag pans the view and then advances the clock a second, so animations
 * have settled before anything is checked. The tests cover the pull threshold, the header's inset
 * and offset while refreshing, saving the finish time under a defaults key, a refresh started from
 * code before the view is shown, loading more at the footer, cancelling by dragging away, tables
 * that have their own inset, and attaching a second time.
 */
#include "platform/Label.h"
#include "platform/PullToRefresh.h"
#include "platform/TableView.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts of each callback, which the tests compare to see which action started or was cancelled.
struct Events {
    int refreshes = 0, refreshCancels = 0, loadMores = 0, loadMoreCancels = 0;
};

class PullToRefreshTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    // 1000 points of content in a 400-point view.
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(QRectF(0, 0, 320, 400));
    Events events;

    void SetUp() override
    {
        // Clearing the key means the last-updated label starts empty, and doubleForKey then reads
        // only the time this test wrote.
        UserDefaults::standardUserDefaults().removeObjectForKey("RefreshTest");
        scroll->setContentSize(QSizeF(320, 1000));
    }

    // Connects all four callbacks to the counters in events, so the tests can see each start and
    // each cancel.
    std::shared_ptr<PullToRefresh> attach(const std::shared_ptr<ScrollView>& view, const QString& key = {})
    {
        auto pull = PullToRefresh::attach(view, key);
        pull->setOnRefresh([this] { ++events.refreshes; });
        pull->setOnRefreshCancelled([this] { ++events.refreshCancels; });
        pull->setOnLoadMore([this] { ++events.loadMores; });
        pull->setOnLoadMoreCancelled([this] { ++events.loadMoreCancels; });
        return pull;
    }

    // A positive dy pulls the content down past its top, toward refresh; a negative dy pulls it up
    // past its end, toward load more.
    void drag(double dy)
    {
        testsupport::pan(*scroll, QPointF(0, dy), 0.6, 12);
        clock.advance(1.0);
    }
};

} // namespace

TEST_F(PullToRefreshTest, PullingFarEnoughRefreshesUntilTheScreenFinishes)
{
    window->addSubview(scroll);
    auto pull = attach(scroll, QStringLiteral("RefreshTest"));
    pull->setPullingText(QStringLiteral("下拉开始更新"));
    pull->setLoadingText(QStringLiteral("加载中，请稍后"));
    EXPECT_EQ(pull->statusLabel()->text(), "下拉开始更新");
    EXPECT_TRUE(pull->lastUpdatedLabel()->text().isEmpty());

    drag(100); // rubber-banded to 50 past the top: not far enough
    EXPECT_EQ(events.refreshes, 0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));

    // A 300-point drag passes the threshold. The content then rests kHeaderHeight below the top,
    // with a matching top inset, and the header fills the band above the content across the full
    // 320 width.
    drag(300);
    EXPECT_EQ(events.refreshes, 1);
    EXPECT_TRUE(pull->isRefreshing());
    EXPECT_EQ(pull->statusLabel()->text(), "加载中，请稍后");
    // The content rests under the header.
    EXPECT_EQ(scroll->contentInset().top, PullToRefresh::kHeaderHeight);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, -PullToRefresh::kHeaderHeight));
    EXPECT_EQ(pull->frame(), QRectF(0, -PullToRefresh::kHeaderHeight, 320, PullToRefresh::kHeaderHeight));

    // The clock time at finishRefresh is what gets stored under the key and shown as the last
    // refresh date.
    const double finishedAt = clock.now();
    pull->finishRefresh();
    clock.advance(1.0);
    EXPECT_FALSE(pull->isRefreshing());
    EXPECT_EQ(scroll->contentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(pull->statusLabel()->text(), "下拉开始更新");
    EXPECT_EQ(UserDefaults::standardUserDefaults().doubleForKey("RefreshTest"), finishedAt);
    EXPECT_EQ(pull->lastRefreshDate().toSecsSinceEpoch(), qint64(finishedAt));
    EXPECT_TRUE(pull->lastUpdatedLabel()->text().startsWith("最后更新: "));
    // Finishing again changes nothing.
    pull->finishRefresh();
    EXPECT_EQ(scroll->contentInset().top, 0);
}

TEST_F(PullToRefreshTest, AStartFromCodeWaitsUntilTheViewIsShown)
{
    // No attach key is given, so the fixture's defaults entry is neither read nor written here.
    auto pull = attach(scroll);
    pull->startRefresh();
    EXPECT_EQ(events.refreshes, 0);
    // A start before the view is in a window is held back and fires when the view is added.
    EXPECT_TRUE(pull->isStartWaiting());
    window->addSubview(scroll);
    EXPECT_EQ(events.refreshes, 1);
    EXPECT_TRUE(pull->isRefreshing());
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, -PullToRefresh::kHeaderHeight));
    // Shown again: no second start.
    scroll->removeFromSuperview();
    window->addSubview(scroll);
    EXPECT_EQ(events.refreshes, 1);
    // A start while refreshing is ignored.
    pull->startRefresh();
    EXPECT_EQ(events.refreshes, 1);
}

TEST_F(PullToRefreshTest, PullingUpPastTheEndLoadsMoreUnlessTurnedOff)
{
    window->addSubview(scroll);
    auto pull = attach(scroll);
    pull->setLoadMoreText(QStringLiteral("加载中，请稍后"));
    // An offset of 600 is the end: 1000 points of content minus the 400-point view. The footer
    // sits at the content's bottom edge, y = 1000.
    scroll->setContentOffset(QPointF(0, 600)); // the end
    EXPECT_EQ(pull->footerView()->frame().top(), 1000);
    drag(-300);
    EXPECT_EQ(events.loadMores, 1);
    EXPECT_EQ(events.refreshes, 0);
    EXPECT_TRUE(pull->isLoadingMore());
    EXPECT_EQ(pull->footerLabel()->text(), "加载中，请稍后");
    // While more is loading, the view scrolls past the end by kFooterHeight to show the footer.
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 600 + PullToRefresh::kFooterHeight));

    // More content arrived; the footer moves under it.
    scroll->setContentSize(QSizeF(320, 1500));
    // The footer follows the content size, moving from 1000 to 1500.
    EXPECT_EQ(pull->footerView()->frame().top(), 1500);
    pull->finishLoadMore();
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 650));

    pull->setLoadMoreEnabled(false);
    EXPECT_TRUE(pull->footerView()->isHidden());
    // 1100 is the new end (1500 minus 400); with load more turned off, dragging here starts
    // nothing.
    scroll->setContentOffset(QPointF(0, 1100));
    drag(-300);
    EXPECT_EQ(events.loadMores, 1);
}

TEST_F(PullToRefreshTest, DraggingARunningRefreshOutOfSightCancelsIt)
{
    window->addSubview(scroll);
    auto pull = attach(scroll);
    drag(300);
    ASSERT_TRUE(pull->isRefreshing());
    // Dragging 250 points back while refreshing cancels the refresh and removes the top inset; a
    // later finishRefresh leaves the inset alone.
    drag(-250);
    EXPECT_EQ(events.refreshCancels, 1);
    EXPECT_FALSE(pull->isRefreshing());
    EXPECT_EQ(scroll->contentInset().top, 0);
    // The screen's late finish does nothing more.
    pull->finishRefresh();
    EXPECT_EQ(scroll->contentInset().top, 0);

    scroll->setContentOffset(QPointF(0, 600));
    drag(-300);
    ASSERT_TRUE(pull->isLoadingMore());
    // Likewise, pulling back down while loading more cancels it and removes the bottom inset.
    drag(250);
    EXPECT_EQ(events.loadMoreCancels, 1);
    EXPECT_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(PullToRefreshTest, WorksOnATableAndKeepsTheHostsOwnInset)
{
    // A data source with three rows of default cells, enough to give the table content.
    struct Rows : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 3; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override
        {
            return std::make_shared<TableViewCell>();
        }
    } rows;
    auto table = std::make_shared<TableView>(QRectF(0, 0, 320, 400));
    table->setDataSource(&rows);
    // The table's own 44-point bottom inset must survive: refreshing changes only the top, and
    // finishing puts it back to 0.
    table->setContentInset({0, 0, 44, 0});
    window->addSubview(table);
    table->reloadData();
    // drag pans whatever scroll points to, so it now drives the table.
    scroll = table;
    auto pull = attach(table);
    drag(300);
    EXPECT_EQ(events.refreshes, 1);
    EXPECT_EQ(table->contentInset(), (EdgeInsets{PullToRefresh::kHeaderHeight, 0, 44, 0}));
    table->reloadData();
    pull->finishRefresh();
    clock.advance(1.0);
    EXPECT_EQ(table->contentInset(), (EdgeInsets{0, 0, 44, 0}));
    EXPECT_EQ(table->contentOffset(), QPointF(0, 0));

    // Attaching again replaces the first header.
    auto second = PullToRefresh::attach(table);
    EXPECT_EQ(PullToRefresh::attachedTo(*table), second);
    EXPECT_EQ(pull->superview(), nullptr);
}
