/*
 * Checks GroupList, the panel of interest groups, against the demo museum and a larger one on
 * virtual time. It checks the first page's query and a cell's labels and round pictures, and that
 * a tap hands the group to the onSelected callback. It covers row heights from a replaceable
 * introduction measurer, paging by pulling up and down, giving up a page in flight, failures that
 * keep the rows, and cancelling a request when the view leaves. The fixture opens the list as a
 * panel and records chosen groups. The measurer is static, so TearDown resets it before the base
 * teardown.
 */
#include "HomeTestSupport.h"

#include "community/GroupList.h"

#include "app/RemoteImageView.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

const QString kGroupsPath = QStringLiteral("museum/app/community/interestgroup/2");

class GroupListTest : public HomeTest {
protected:
    void TearDown() override
    {
        // The measurer is static and would otherwise carry into later tests.
        GroupList::setMeasurerForTesting(nullptr);
        HomeTest::TearDown();
    }

    // Shows the list as the catalog container does and waits for its first page.
    std::shared_ptr<GroupList> open()
    {
        auto list = std::make_shared<GroupList>();
        // Each group the list hands over is kept in chosen, in order.
        list->setOnSelected([this](InterestGroupItemPtr group) { chosen.push_back(group); });
        showAsPanel(list);
        // The first page comes in as a refresh, so only isRefreshing is watched.
        EXPECT_TRUE(waitUntil([&] { return !list->refreshControl()->isRefreshing(); }));
        return list;
    }

    // The tagged view is cast to Label unchecked; the tags used are the cell's labels.
    static QString textOf(const std::shared_ptr<platform::TableViewCell>& cell, int tag)
    {
        return std::static_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(tag))->text();
    }

    std::vector<InterestGroupItemPtr> chosen;
};

} // namespace

TEST_F(GroupListTest, ShowsEachGroupWithItsTopicsAndCreator)
{
    auto list = open();
    EXPECT_EQ(queries(kGroupsPath).back(), (QMap<QString, QString>{{"currentpage", "1"}, {"pagesize", "30"}}));
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    auto cell = table->cellForRowAtIndexPath({0, 0});
    EXPECT_EQ(textOf(cell, 2), QStringLiteral("恐龙爱好者"));
    EXPECT_EQ(textOf(cell, 3), QStringLiteral("分享关于恐龙的一切：化石、研究和趣闻。"));
    EXPECT_EQ(textOf(cell, 4), QStringLiteral("已有主题 4 条"));
    EXPECT_EQ(textOf(cell, 6), QStringLiteral("创建者 恐龙迷"));
    // Both pictures are circles that ask the museum for the group's picture
    // and the creator's portrait.
    for (int tag : {1, 7}) {
        SCOPED_TRACE(tag);
        auto picture = std::static_pointer_cast<QVRemoteImageView>(cell->contentView()->viewWithTag(tag));
        // A corner radius of half the width makes each picture a circle.
        EXPECT_EQ(picture->cornerRadius(), picture->bounds().width() / 2);
        EXPECT_TRUE(picture->imageURL().toString().startsWith(museum.baseUrl() + QStringLiteral("museum/upload/")));
    }
    // The creator of the first demo group is user 2, whose portrait path ends in 2.png.
    EXPECT_EQ(std::static_pointer_cast<QVRemoteImageView>(cell->contentView()->viewWithTag(7))->imageURL().path(),
              QStringLiteral("/museum/upload/portrait/2.png"));
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GroupList.png")));

    // A tap hands the group over.
    testsupport::tap(*cell);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]->sid().longLongValue(), 1);
}

TEST_F(GroupListTest, RowsGrowWithTheirIntroductionBeyondItsRoom)
{
    // The measurer reads the introduction as a number, so "84" measures 84, "100" measures 100 and
    // so on.
    GroupList::setMeasurerForTesting([](const QString& text) { return text.toDouble(); });
    useLargeMuseum();
    auto list = open();
    auto table = list->tableView();
    // After the four demo groups: "84", "85", "100", "20".
    struct Row {
        int row;
        double height;
    } rows[] = {{4, 211}, {5, 211}, {6, 226}, {7, 211}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, r.row}).height(), r.height);
    }
    // The line under the introduction moves down with it.
    table->scrollToRowAtIndexPath({0, 6}, platform::TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 6})->contentView()->viewWithTag(4)->frame().top(), 64 + 100 + 8);
    table->scrollToRowAtIndexPath({0, 4}, platform::TableViewScrollPosition::Top, false);
    // "84" still takes the least room of 85, so the line sits at 64 + 85 + 8 = 157.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4})->contentView()->viewWithTag(4)->frame().top(), 64 + 85 + 8);

    // Measured for real, a long introduction needs more than the least room.
    GroupList::setMeasurerForTesting(nullptr);
    // The real measurer runs again once the test measurer is reset.
    EXPECT_LT(GroupList::introductionHeight(QStringLiteral("短")), 85);
    EXPECT_GT(GroupList::introductionHeight(QStringLiteral("恐龙").repeated(300)), 85);
}

TEST_F(GroupListTest, PullingUpAppendsTheNextPageAndAsksOnPastTheEnd)
{
    useLargeMuseum();
    auto list = open();
    auto table = list->tableView();
    // 4 demo groups plus 35 more make 39, of which the first page shows 30.
    ASSERT_EQ(table->numberOfRowsInSection(0), 30);

    pullUp(*table);
    auto last = table->cellForRowAtIndexPath({0, 29});
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    EXPECT_EQ(queries(kGroupsPath).back().value("currentpage"), "2");
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    EXPECT_EQ(list->currentPage(), 2);
    EXPECT_EQ(list->datas().last()->name(), QStringLiteral("小组 35"));
    // The same cell object at row 29 shows that the second page was inserted.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 29}), last); // inserted, not reloaded

    // Past the last page: nothing is added, and the next pull asks on.
    pullUp(*table);
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // The empty third page adds nothing, yet the following pull still asks for page 4.
    EXPECT_EQ(queries(kGroupsPath).back().value("currentpage"), "3");
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    pullUp(*table);
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    EXPECT_EQ(queries(kGroupsPath).back().value("currentpage"), "4");

    // A pull down starts again from the first page.
    pullDown(*table);
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // A pull down drops the later rows and starts again from page 1.
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    EXPECT_EQ(list->currentPage(), 1);
}

TEST_F(GroupListTest, APullDownGivesUpTheNextPageInFlight)
{
    useLargeMuseum();
    auto list = open();
    auto table = list->tableView();
    // Only the pending load of more rows is slow; the faults are cleared right after it leaves.
    server().setFault(kGroupsPath, museumserver::Fault::delay(600));
    pullUp(*table);
    ASSERT_TRUE(list->refreshControl()->isLoadingMore());
    server().clearFaults();
    // The drag pushes the footer away: it stops without rows.
    pullDown(*table);
    EXPECT_FALSE(list->refreshControl()->isLoadingMore());
    // The dropped page's late answer must add no rows.
    settleAnswers();
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    EXPECT_EQ(list->currentPage(), 1);
    // The next pull reloads the first page.
    pullDown(*table);
    EXPECT_TRUE(list->refreshControl()->isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    EXPECT_EQ(queries(kGroupsPath).back().value("currentpage"), "1");
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);
    // Dropping the page shows no error message.
    EXPECT_TRUE(messages().empty());
}

TEST_F(GroupListTest, AFailedPageKeepsTheRowsAndEndsTheRefresh)
{
    auto list = open();
    auto table = list->tableView();
    // Each failure keeps the four rows on both a pull down and a pull up, with currentPage left at
    // 1.
    for (const FaultCase& c : listFaults()) {
        SCOPED_TRACE(c.name);
        museum.setFault(kGroupsPath, c.fault);
        pullDown(*table);
        ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
        EXPECT_EQ(table->numberOfRowsInSection(0), 4);
        pullUp(*table);
        ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
        EXPECT_EQ(table->numberOfRowsInSection(0), 4);
        EXPECT_EQ(list->currentPage(), 1);
        // Late answers land before the next case changes the fault.
        settle();
    }
    // Once the museum answers again, the next page is the second.
    museum.clearFaults();
    pullUp(*table);
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // The failed pulls did not move the page on, so the next page asked is the second.
    EXPECT_EQ(queries(kGroupsPath).back().value("currentpage"), "2");
}

TEST_F(GroupListTest, LeavingTheListCancelsItsRequest)
{
    auto list = open();
    // The delay keeps the refresh's request pending when the view is removed.
    museum.setFault(kGroupsPath, museumserver::Fault::delay(600));
    pullDown(*list->tableView());
    ASSERT_TRUE(list->request());
    list->view()->removeFromSuperview();
    // Removing the view clears the request and ends the refresh.
    EXPECT_FALSE(list->request());
    EXPECT_FALSE(list->refreshControl()->isRefreshing());
    settleAnswers();
    // The cancelled answer leaves the four rows as they were.
    EXPECT_EQ(list->datas().size(), 4);
}
