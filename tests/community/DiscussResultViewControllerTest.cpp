/*
 * Tests DiscussResultViewController, the community home's container. It has a row of catalog
 * buttons over a horizontal strip of panels, each 754 points wide: interest groups, the activity
 * party grid, experts, and the complaint/snapshot grid. Tapping a catalog slides the strip's
 * transform to -754 times the panel's index and builds that panel on its first visit. A complaint
 * menu in a popover chooses which source type the snapshot grid asks for. Every catalog change is
 * reported through setOnChangeCatalog into catalogs, and requests are checked through queries() on
 * the two grid paths.
 */
#include "HomeTestSupport.h"

#include "community/ComplainCatalogList.h"
#include "community/DiscussResultViewController.h"
#include "community/GroupDetailList.h"
#include "community/GroupList.h"
#include "community/WaterfallCollection.h"

#include "app/CustomPopoverBackgroundView.h"

#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

// These are the grid endpoints; their recorded queries show which page and source type were
// requested.
const QString kActivityPath = QStringLiteral("museum/app/community/activityparty/posts");
const QString kComplainPath = QStringLiteral("museum/app/community/complain/posts");

class DiscussResultViewControllerTest : public HomeTest {
protected:
    // The container at the root of the home's navigation, as the home
    // embeds it; the first catalog's groups loaded.
    std::shared_ptr<DiscussResultViewController> open()
    {
        auto container = std::make_shared<DiscussResultViewController>();
        // Every reported tag is appended, so tests compare the whole sequence, repeats included.
        container->setOnChangeCatalog([this](int tag) { catalogs.push_back(tag); });
        showInArea(container);
        // open() returns once the interest groups have rows, so each test starts from a loaded
        // first catalog.
        EXPECT_TRUE(waitUntil([&] { return !container->interestGroupList()->datas().isEmpty(); }));
        return container;
    }

    void waitForGrid(WaterfallCollection& grid)
    {
        // Called after each change that reloads a grid, so later query checks see a finished load.
        EXPECT_TRUE(waitUntil([&] { return !busy(*grid.refreshControl()); }));
    }

    // The strip's offset once its slide is over.
    double stripOffset(DiscussResultViewController& container)
    {
        // 0.3 s lets the slide finish. The transform's dx is the strip's offset, -754 per panel
        // index.
        clock.advance(0.3);
        return container.containView()->transform().dx();
    }

    // Opens the complaint menu from its button and picks the row.
    void chooseComplaint(DiscussResultViewController& container, int row)
    {
        // The menu fades in over 0.5 s, and choosing a row must dismiss it. The static cast relies
        // on the popover content being the complaint catalog list.
        testsupport::tap(*container.complainBarItem());
        clock.advance(0.5); // it fades in
        auto popover = container.popover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        auto menu = std::static_pointer_cast<ComplainCatalogList>(popover->contentViewController());
        testsupport::tap(*menu->tableView()->cellForRowAtIndexPath({0, row}));
        clock.advance(0.5);
        EXPECT_FALSE(popover->isPopoverVisible());
    }

    std::vector<int> catalogs;
};

} // namespace

// After open, the first catalog is selected at full alpha and the others sit at 0.5. complainType
// is 999 before any complaint choice, and no other panel exists. The strip is 3016 wide, four
// panels of 754.
TEST_F(DiscussResultViewControllerTest, LoadingShowsTheGroupsAndReportsCatalogOne)
{
    auto container = open();
    EXPECT_EQ(catalogs, std::vector<int>{1});
    EXPECT_TRUE(container->interestBarItem()->isSelected());
    EXPECT_EQ(container->interestBarItem()->alpha(), 1.0);
    EXPECT_EQ(container->activityBarItem()->alpha(), 0.5);
    EXPECT_EQ(container->complainType(), 999);
    EXPECT_FALSE(container->currentVC());
    EXPECT_FALSE(container->activityCollection());
    EXPECT_EQ(container->containView()->frame(), QRectF(0, 0, 3016, 585));
    EXPECT_TRUE(container->postView()->clipsToBounds());
    EXPECT_TRUE(area->isNavigationBarHidden());

    // The selected catalog does nothing.
    testsupport::tap(*container->interestBarItem());
    EXPECT_EQ(catalogs, std::vector<int>{1});
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussResultViewController.png")));
}

// A panel is built the first time its catalog is tapped and reused afterwards, so returning to the
// activity grid neither rebuilds it nor asks again. The activity grid never becomes currentVC, so
// the experts list stays current while the activity grid shows.
TEST_F(DiscussResultViewControllerTest, EachCatalogSlidesToItsPanelBuiltOnce)
{
    auto container = open();
    testsupport::tap(*container->activityBarItem());
    EXPECT_EQ(stripOffset(*container), -754);
    auto activity = container->activityCollection();
    ASSERT_TRUE(activity);
    waitForGrid(*activity);
    EXPECT_EQ(queries(kActivityPath).size(), 1u);
    EXPECT_FALSE(container->currentVC()); // the activity grid is never current
    EXPECT_EQ(activity->view()->frame(), QRectF(754, 0, 754, 585));
    EXPECT_EQ(activity->layout()->columnCount(), 3);
    EXPECT_EQ(activity->layout()->minScrollSize(), QSizeF(0, 585));

    testsupport::tap(*container->expertBarItem());
    EXPECT_EQ(stripOffset(*container), -2 * 754);
    EXPECT_EQ(container->currentVC(), container->expertList());
    EXPECT_EQ(container->expertList()->nibName(), QStringLiteral("ExpertDetailList"));

    // Back to the activity party: the same grid, no new load; the experts
    // page stays current.
    testsupport::tap(*container->activityBarItem());
    EXPECT_EQ(stripOffset(*container), -754);
    EXPECT_EQ(container->activityCollection(), activity);
    settleAnswers();
    EXPECT_EQ(queries(kActivityPath).size(), 1u);
    EXPECT_EQ(container->currentVC(), container->expertList());

    // The all button opens the complaint grid with source type 4 and reports catalog 4 twice,
    // hence the two 4s in the final sequence.
    testsupport::tap(*container->allBarItem());
    EXPECT_EQ(stripOffset(*container), -3 * 754);
    ASSERT_TRUE(container->complainCollection());
    EXPECT_EQ(container->complainType(), 4);
    EXPECT_EQ(container->complainCollection()->complainType(), 4);
    EXPECT_EQ(container->currentVC(), container->complainCollection());
    waitForGrid(*container->complainCollection());
    EXPECT_EQ(queries(kComplainPath).back().value("sourcetype"), "4");

    testsupport::tap(*container->interestBarItem());
    EXPECT_EQ(stripOffset(*container), 0);
    EXPECT_EQ(catalogs, (std::vector<int>{1, 2, 3, 2, 4, 4, 1}));
}

// The complaint menu is a 140 x 180 popover with an upward arrow and the custom background. A
// choice selects the menu button instead of the all button and sets complainType from the row: row
// 1 gives 5 and row 3 gives 6. The same grid reloads each time, and row 0 sends no sourcetype.
TEST_F(DiscussResultViewControllerTest, TheComplaintMenuChoosesWhatTheSnapshotPanelShows)
{
    auto container = open();
    testsupport::tap(*container->activityBarItem());
    clock.advance(0.3);
    catalogs.clear();

    // First reached through the menu: the chosen type, from the activity party.
    testsupport::tap(*container->complainBarItem());
    auto popover = container->popover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->popoverContentSize(), QSizeF(140, 180));
    EXPECT_EQ(popover->popoverArrowDirection(), platform::PopoverArrowDirection::Up);
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomPopoverBackgroundView>(popover->backgroundView()));
    clock.advance(0.5);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussResultViewController-complaints.png")));
    // This popover was opened only for the snapshot; closing it lets chooseComplaint open a fresh
    // one.
    popover->dismissPopoverAnimated(false);

    chooseComplaint(*container, 1); // "展品评论"
    EXPECT_EQ(stripOffset(*container), -3 * 754);
    EXPECT_EQ(catalogs, std::vector<int>{4});
    EXPECT_EQ(container->complainType(), 5);
    EXPECT_TRUE(container->complainBarItem()->isSelected());
    EXPECT_EQ(container->complainBarItem()->alpha(), 1.0);
    EXPECT_FALSE(container->allBarItem()->isSelected());
    auto grid = container->complainCollection();
    ASSERT_TRUE(grid);
    waitForGrid(*grid);
    EXPECT_EQ(queries(kComplainPath).back().value("sourcetype"), "5");

    // The same type while its button is selected only closes the menu.
    const std::size_t asked = queries(kComplainPath).size();
    // Choosing the already chosen type while its button is selected only closes the menu; no
    // request is made and nothing is reported.
    chooseComplaint(*container, 1);
    settleAnswers();
    EXPECT_EQ(queries(kComplainPath).size(), asked);
    EXPECT_EQ(catalogs, std::vector<int>{4});

    // Another type reloads the grid at once.
    chooseComplaint(*container, 3); // "吐槽"
    waitForGrid(*grid);
    EXPECT_EQ(container->complainCollection(), grid);
    EXPECT_EQ(queries(kComplainPath).back().value("sourcetype"), "6");
    chooseComplaint(*container, 0); // "全部"
    waitForGrid(*grid);
    EXPECT_FALSE(queries(kComplainPath).back().contains("sourcetype"));

    // The catalog button shows the snapshots again.
    testsupport::tap(*container->allBarItem());
    waitForGrid(*grid);
    EXPECT_EQ(container->complainType(), 4);
    EXPECT_EQ(queries(kComplainPath).back().value("sourcetype"), "4");
    EXPECT_FALSE(container->complainBarItem()->isSelected());
}

// Changing the type while a slow first page loads cancels the running request and asks for the new
// type at once. The grid then holds only source type 5, and exactly two requests reach the path.
TEST_F(DiscussResultViewControllerTest, ANewComplaintTypeWhileTheFirstPageLoadsShowsOnlyTheNewType)
{
    auto container = open();
    // The first page of "吐槽" is slow to come.
    museumserver::Fault slow = museumserver::Fault::delay(800);
    // With times set to 1, only the first request to the path is delayed; the replacement answers
    // normally.
    slow.times = 1;
    museum.setFault(kComplainPath, slow);
    chooseComplaint(*container, 3); // "吐槽"
    auto grid = container->complainCollection();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto asked = queries(kComplainPath);
        return !asked.empty() && asked.back().value("sourcetype") == "6";
    }));
    // The request is taken while it is still running, so its cancellation can be checked after the
    // new choice.
    const DataRequestPtr complaints = grid->firstPageRequest();
    ASSERT_TRUE(complaints);
    ASSERT_TRUE(grid->refreshControl()->isRefreshing());

    chooseComplaint(*container, 1); // "展品评论", while "吐槽" still loads
    // The running load ends (its answer can no longer arrive) and the new
    // type is asked for at once.
    EXPECT_TRUE(complaints->isCancelled());
    ASSERT_TRUE(testsupport::waitFor([&] { return queries(kComplainPath).back().value("sourcetype") == "5"; }));
    waitForGrid(*grid);
    EXPECT_EQ(container->complainType(), 5);
    ASSERT_FALSE(grid->datas().isEmpty());
    for (const auto& post : grid->datas())
        EXPECT_EQ(post->postSourceType(), 5) << post->sid().description().toStdString();
    EXPECT_EQ(queries(kComplainPath).size(), 2u);
}

// The sort buttons change selection and alpha only. A second tap keeps the selection, and no
// request under museum/app/ is made.
TEST_F(DiscussResultViewControllerTest, SortButtonsOnlyMoveTheSelection)
{
    auto container = open();
    auto lists = [this] {
        int n = 0;
        for (const auto& r : server().requests())
            n += r.path.startsWith(QLatin1String("museum/app/")) ? 1 : 0;
        return n;
    };
    const int before = lists();
    testsupport::tap(*container->hotSortBarItem());
    EXPECT_TRUE(container->hotSortBarItem()->isSelected());
    EXPECT_EQ(container->hotSortBarItem()->alpha(), 1.0);
    EXPECT_EQ(container->allSortBarItem()->alpha(), 0.5);
    testsupport::tap(*container->hotSortBarItem());
    EXPECT_TRUE(container->hotSortBarItem()->isSelected());
    settleAnswers();
    EXPECT_EQ(lists(), before);
}

// Tapping a group pushes GroupDetailList into the same navigation area at the full 754 x 658. The
// container keeps the group item and makes the list currentVC, and popping back clears groupItem.
TEST_F(DiscussResultViewControllerTest, AGroupsPostsOpenInTheSameAreaWhileTheGroupIsKept)
{
    auto container = open();
    auto table = container->interestGroupList()->tableView();
    testsupport::tap(*table->cellForRowAtIndexPath({0, 0}));
    clock.advance(1);
    auto posts = std::dynamic_pointer_cast<GroupDetailList>(area->topViewController());
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->nibName(), QStringLiteral("GroupDetailList"));
    EXPECT_EQ(container->groupItem(), posts->groupItem());
    EXPECT_EQ(container->currentVC(), posts);
    EXPECT_EQ(posts->view()->frame().size(), QSizeF(754, 658));

    // Back at the groups the group is forgotten.
    testsupport::tap(*posts->backBt());
    clock.advance(1);
    EXPECT_EQ(area->topViewController(), container);
    EXPECT_FALSE(container->groupItem());
}
