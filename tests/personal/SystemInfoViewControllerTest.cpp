// The personal summary as a whole: its counts after each load, the tab the
// notification menu asks for, tab switching, failures of the batch, the
// slides in and out, the tab contents' lives and the account editor.
#include "PersonalScreenTest.h"

#include "account/AccountManagerViewController.h"
#include "community/PostList.h"
#include "community/ReplyViewController.h"
#include "personal/GameStatisticalViewController.h"
#include "personal/TourViewController.h"

#include "platform/NavigationController.h"
#include "platform/TableView.h"

namespace {

using personaltest::tabTitles;

// Fixture for the summary screen. Its helpers ask the museum member for the same data the summary
// loads, so the expected counts follow whatever the server holds instead of fixed numbers.
class SystemInfoViewControllerTest : public PersonalScreenTest {
protected:
    // The visitor's post and reply totals and game records as the museum
    // has them.
    QStringList expectedCounts()
    {
        const UserPtr user = DataManager::getUser();
        // Each of these loads asks for page 1 with 30 entries. Only each page's total and the
        // length of the games list feed the expectation, so the page size does not cap the counts.
        const auto posts = run<PostPageItemPtr>(
            [&](DataManager::PostPageCallback cb) { return DataManager::loadPostWithUser(user, 1, 30, cb); });
        const auto replies = run<PostPageItemPtr>(
            [&](DataManager::PostPageCallback cb) { return DataManager::loadReplyWithUser(user, 1, 30, cb); });
        const auto games = run<QList<GameRecordItemPtr>>(
            [&](DataManager::GameRecordsCallback cb) { return DataManager::loadGameStatisticalWithUser(user, cb); });
        // Clearing the recorded requests keeps these three loads out of later seenRequests counts,
        // such as the single statistics request checked after a reload.
        museum.clearRequests();
        // Today's two visits, one saved route with stops, three bookings.
        return {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3"),
                QString::number(posts.first->total().longLongValue()),
                QString::number(replies.first->total().longLongValue()), QString::number(games.first.size())};
    }

    // The tab's button and name lie whole inside the panel, once the bar has
    // scrolled.
    bool shownWhole(SystemInfoViewController& summary, const QString& title)
    {
        // One second on the virtual clock lets the tab bar finish scrolling, so the frames are
        // compared at rest and not mid-scroll.
        clock.advance(1.0);
        const auto button = summary.getMenuButtonWithTitle(title);
        const auto view = summary.view();
        // Both rectangles are converted into window space (nullptr target) so containment compares
        // like with like. A button clipped by even a point past the panel's edge fails.
        const QRectF panel = view->convertRect(view->bounds(), nullptr);
        return panel.contains(button->convertRect(button->bounds(), nullptr));
    }

    // Builds a notification item whose only set field is its type. In the first test, types 0 to 3
    // stand for bookings, posts, replies and system messages, and nullptr stands for the side
    // menu.
    static AlertItemPtr alert(int type)
    {
        auto item = std::make_shared<AlertItem>();
        item->setAlertType(type);
        return item;
    }
};

// Each row opens a fresh summary and checks the six counts, the single selected tab, that the tab
// scrolled fully into view, and that touches are enabled again. It then pops to root so the next
// row starts from nothing.
TEST_F(SystemInfoViewControllerTest, CountsAfterALoadAndTheTabTheNotificationRowNames)
{
    const QStringList expected = expectedCounts();
    // The game column must be non-zero. Otherwise a summary left at all zeros would still match
    // that column.
    ASSERT_NE(expected[5], QStringLiteral("0"));
    struct Row {
        const char* name;
        AlertItemPtr alert;
        QString tab;
    };
    // The system messages row (type 3) is expected to land on the same tab as opening with no
    // alert at all.
    const Row rows[] = {
        {"side menu", nullptr, QStringLiteral("浏览痕迹")},
        {"bookings", alert(0), QStringLiteral("我的预约")},
        {"posts", alert(1), QStringLiteral("我的发帖")},
        {"replies", alert(2), QStringLiteral("我的回帖")},
        {"system messages", alert(3), QStringLiteral("浏览痕迹")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto summary = openSummary(row.alert);
        EXPECT_EQ(counts(*summary), expected);
        EXPECT_EQ(selectedTabs(*summary), QStringList{row.tab});
        EXPECT_TRUE(shownWhole(*summary, row.tab));
        EXPECT_TRUE(summary->view()->isUserInteractionEnabled());
        // Only the side-menu row checks the visit list and takes the snapshot, so the picture is
        // written once.
        if (!row.alert) {
            ASSERT_TRUE(summary->tourVC());
            EXPECT_EQ(summary->tourVC()->view()->alpha(), 1.0);
            // Two rows match the "2" that expectedCounts gives for today's visits.
            EXPECT_EQ(summary->tourVC()->tableView()->numberOfRowsInSection(0), 2);
            waitForPictures(*summary->view());
            snapshot(QStringLiteral("SystemInfoViewController.png"));
        }
        // Popping without animation and then advancing one second takes this summary away before
        // the next row opens another.
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
}

TEST_F(SystemInfoViewControllerTest, TheVisitorsTabIsForgottenAtTheNextAppearance)
{
    // The replies alert (type 2) makes the reply tab the one selected after the load.
    auto summary = openSummary(alert(2));
    ASSERT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的回帖")});
    chooseTab(*summary, QStringLiteral("我的游戏"));
    EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的游戏")});
    EXPECT_TRUE(shownWhole(*summary, QStringLiteral("我的游戏")));
    // Tapping the chosen tab again changes nothing.
    const auto records = summary->gameVC();
    // The pointer saved before this tap proves that tapping the already chosen tab does not
    // rebuild the game list.
    chooseTab(*summary, QStringLiteral("我的游戏"));
    EXPECT_EQ(summary->gameVC(), records);
    EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的游戏")});

    museum.clearRequests();
    comeBack();
    // While the new load runs (its overlay takes the touches) the program
    // can choose another tab; the load's answer opens the notification
    // row's tab again.
    ASSERT_TRUE(summary->queue()->isRunning());
    summary->switchToMenuWithMenuItem(SystemMenuItem(QStringLiteral("我的路线")));
    EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的路线")});
    // When the batch answers, the selection goes back to the alert's tab. That overrides both the
    // game tab the visitor chose and the route tab picked during the load.
    ASSERT_TRUE(waitForLoad(*summary));
    EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的回帖")});
    EXPECT_TRUE(shownWhole(*summary, QStringLiteral("我的回帖")));
    // Exactly one statistics request after clearRequests shows that neither the second tap nor the
    // mid-load switch asked again; only the reload's batch did.
    EXPECT_EQ(seenRequests().count(QStringLiteral("GET museum/app/museum/games/statistical")), 1);
}

// What the counts and the tab do when the batch, or one of its requests,
// goes wrong after a first good load.
TEST_F(SystemInfoViewControllerTest, AFailedLoadKeepsTheCountsAndStillOpensTheTab)
{
    const QStringList good = expectedCounts();
    struct Row {
        const char* name;
        QString path;
        museumserver::Fault fault;
        QStringList counts;
    };
    const QString zero = QStringLiteral("0");
    // Column order follows expectedCounts: visits, two fixed counts, posts, replies, games. A
    // dropped request keeps every count from the last good load, while a refused, malformed or
    // total-less answer zeroes only its own column. For example, a refused posts list gives
    // good[0..2], "0", good[4], good[5].
    const Row rows[] = {
        {"a dropped request fails the batch", QStringLiteral("museum/app/museum/games/statistical"),
         museumserver::Fault::drop(), good},
        {"a refused list counts nothing", QStringLiteral("museum/app/community/posts"),
         museumserver::Fault::withCode(-5, QStringLiteral("维护中")),
         {good[0], good[1], good[2], zero, good[4], good[5]}},
        {"a malformed list counts nothing", QStringLiteral("museum/app/museum/accounts/tours"),
         museumserver::Fault::malformed(), {zero, good[1], good[2], good[3], good[4], good[5]}},
        {"a page without its total counts nothing", QStringLiteral("museum/app/community/replys"),
         museumserver::Fault::nulls(), {good[0], good[1], good[2], good[3], zero, good[5]}},
    };
    // Opening from the posts alert (type 1) makes the posts tab the one each reload must return
    // to.
    auto summary = openSummary(alert(1));
    ASSERT_EQ(counts(*summary), good);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(row.path, row.fault);
        // Choosing the game tab first means the posts tab can only come back through the load's
        // answer, even when that load fails.
        chooseTab(*summary, QStringLiteral("我的游戏"));
        comeBack();
        ASSERT_TRUE(waitForLoad(*summary));
        EXPECT_EQ(counts(*summary), row.counts);
        EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("我的发帖")});
        EXPECT_TRUE(summary->view()->isUserInteractionEnabled());
        // Clearing the faults, letting the error message go, and reloading brings the good counts
        // back, so every row starts from the same state.
        museum.clearFaults();
        settle();
        comeBack();
        ASSERT_TRUE(waitForLoad(*summary));
        ASSERT_EQ(counts(*summary), good);
    }
}

TEST_F(SystemInfoViewControllerTest, AFirstLoadThatFailsLeavesEveryTabEmpty)
{
    // The route list for user 1 is dropped on the very first load, so there is no earlier good
    // data to keep.
    museum.setFault(QStringLiteral("museum/app/museum/routes/customroute/userlist/1"), museumserver::Fault::drop());
    auto summary = openSummary();
    settle(); // the network-error message goes
    // With no item loaded, all six counts read "0" and the visit list is empty, yet the default
    // tab is still selected.
    EXPECT_FALSE(summary->systemInfoItem());
    EXPECT_EQ(counts(*summary), QStringList(6, QStringLiteral("0")));
    EXPECT_EQ(selectedTabs(*summary), QStringList{QStringLiteral("浏览痕迹")});
    ASSERT_TRUE(summary->tourVC());
    EXPECT_EQ(summary->tourVC()->tableView()->numberOfRowsInSection(0), 0);
    // The route tab and then the game tab are shown for half a second each, long enough for the
    // route view to fade out.
    for (const char* tab : {"我的路线", "我的游戏"}) {
        chooseTab(*summary, QString::fromUtf8(tab));
        clock.advance(0.5);
    }
    ASSERT_TRUE(summary->gameVC());
    EXPECT_EQ(summary->gameVC()->tableView()->numberOfRowsInSection(0), 0);
    // Half a second after leaving it, the route view is expected to be released, while the game
    // list, shown last, exists with no rows.
    EXPECT_FALSE(summary->routeView()); // dropped after its fade
}

TEST_F(SystemInfoViewControllerTest, SlidesInAndOutOnlyWhenAnimated)
{
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // Built directly instead of through openSummary, so setAnimated can be called before the
        // controller is attached.
        auto summary = std::make_shared<SystemInfoViewController>(QStringLiteral("SystemInfoViewController"),
                                                                  DataManager::getUser(), nullptr);
        summary->setAnimated(animated);
        auto parent = attach(summary);
        const auto shownDy = [](const platform::View& v) { return v.presentation().transform.dy(); };
        // Animated, the nav bar starts 195 points up and the content 463 points down; unanimated,
        // both are at rest from the start.
        EXPECT_EQ(shownDy(*summary->navSV()), animated ? -195 : 0);
        EXPECT_EQ(shownDy(*summary->contentView()), animated ? 463 : 0);
        // At 0.25 s the bar must lie strictly between its start and rest, which shows it moves
        // over time rather than jumping. Both parts are at rest by 0.55 s.
        clock.advance(0.25);
        if (animated) {
            EXPECT_LT(shownDy(*summary->navSV()), 0);
            EXPECT_GT(shownDy(*summary->navSV()), -195);
        }
        clock.advance(0.3);
        EXPECT_EQ(shownDy(*summary->navSV()), 0);
        EXPECT_EQ(shownDy(*summary->contentView()), 0);

        // Removal starts the slide out. Animated, the view is still in its superview at 0.25 s;
        // unanimated, it is already gone. By 0.55 s it is gone in both modes.
        summary->willMoveToParentViewController(nullptr);
        summary->removeFromParentViewController();
        clock.advance(0.25);
        EXPECT_EQ(summary->view()->superview() != nullptr, animated);
        clock.advance(0.3);
        EXPECT_EQ(summary->view()->superview(), nullptr);
        // In both modes the nav bar's model transform ends at the same -195 offset it slid in
        // from.
        EXPECT_EQ(summary->navSV()->transform().dy(), -195);
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
}

// Visits stay for the summary's life; game records are made anew at each
// show and dropped after they faded out, unless shown again meanwhile.
TEST_F(SystemInfoViewControllerTest, TabContentsAreKeptOrRebuiltAsTheirKindSays)
{
    auto summary = openSummary();
    const auto visits = summary->tourVC();
    ASSERT_TRUE(visits);
    const auto tapTab = [&](const char* title) { chooseTab(*summary, QString::fromUtf8(title)); };

    tapTab("我的游戏");
    const auto firstRecords = summary->gameVC();
    ASSERT_TRUE(firstRecords);
    // The game list fills the content view's bounds.
    EXPECT_EQ(firstRecords->view()->frame(), summary->contentView()->bounds());
    // After 0.3 s the crossfade has ended: the game list is opaque, and the visit list is
    // transparent but still kept.
    clock.advance(0.3);
    EXPECT_EQ(firstRecords->view()->alpha(), 1.0);
    EXPECT_EQ(visits->view()->alpha(), 0.0);
    // The game list holds exactly the games of the summary's loaded item.
    EXPECT_EQ(firstRecords->datas().size(), summary->systemInfoItem()->games().size());

    // Back within the fade: the same list fades in again and stays.
    tapTab("浏览痕迹");
    // The return comes 0.1 s into the fade-out, before the list would be dropped.
    clock.advance(0.1);
    tapTab("我的游戏");
    clock.advance(0.5);
    // The same pointer and the same parent show that the interrupted fade-out did not release the
    // list.
    EXPECT_EQ(summary->gameVC(), firstRecords);
    EXPECT_EQ(firstRecords->parentViewController(), summary.get());
    EXPECT_EQ(firstRecords->view()->presentation().alpha, 1.0);

    // After a full fade it is gone, and the next show makes a new one.
    tapTab("浏览痕迹");
    // 0.3 s lets the fade-out end. The list is then detached from both the controller tree and the
    // view tree.
    clock.advance(0.3);
    EXPECT_FALSE(summary->gameVC());
    EXPECT_EQ(firstRecords->parentViewController(), nullptr);
    EXPECT_EQ(firstRecords->view()->superview(), nullptr);
    EXPECT_EQ(summary->tourVC(), visits);
    EXPECT_EQ(visits->view()->alpha(), 1.0);
    tapTab("我的游戏");
    ASSERT_TRUE(summary->gameVC());
    // A different pointer shows the game list was rebuilt. The visit list keeps its identity and
    // stays in the content view.
    EXPECT_NE(summary->gameVC(), firstRecords);
    EXPECT_EQ(summary->tourVC(), visits);
    EXPECT_EQ(visits->view()->superview(), summary->contentView().get());
}

TEST_F(SystemInfoViewControllerTest, ThePostAndReplyTabsHostTheVisitorsListsInNavigationsOfTheirOwn)
{
    auto summary = openSummary();
    // Each case pairs a tab with the accessor for its navigation and with the list type its root
    // PostList must have.
    struct Case {
        const char* tab;
        std::function<std::shared_ptr<platform::NavigationController>()> slot;
        int type;
    } cases[] = {{"我的发帖", [&] { return summary->postNav(); }, PostList::kPosts},
                 {"我的回帖", [&] { return summary->replyNav(); }, PostList::kReplies}};
    // Holds the navigation of the previous case, so the next case can check it was removed once
    // its tab was left.
    std::shared_ptr<platform::NavigationController> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        chooseTab(*summary, QString::fromUtf8(c.tab));
        auto navigation = c.slot();
        ASSERT_TRUE(navigation);
        EXPECT_EQ(navigation->parentViewController(), summary.get());
        EXPECT_EQ(navigation->view()->frame(), summary->contentView()->bounds());
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        auto list = std::dynamic_pointer_cast<PostList>(navigation->topViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->listType(), c.type);
        // Both lists are expected to belong to the visitor whose sid is 1.
        EXPECT_EQ(list->postUser()->sid.longLongValue(), 1);
        // Waiting for data makes sure a first cell exists to tap.
        ASSERT_TRUE(testsupport::waitFor([&] { return !list->datas().isEmpty(); }));
        clock.advance(0.5);
        EXPECT_EQ(navigation->view()->alpha(), 1.0);
        if (c.type == PostList::kPosts) {
            EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("SystemInfoViewController-posts.png")));
        }

        // An entry opens its post inside the tab.
        testsupport::tap(*list->tableView()->cellForRowAtIndexPath({0, 0}));
        // waitAdvancing moves the clock while it polls, so the push animation can complete.
        ASSERT_TRUE(testsupport::waitAdvancing(clock, [&] {
            return bool(std::dynamic_pointer_cast<ReplyViewController>(navigation->topViewController()));
        }));
        // The extra second lets the previous tab's navigation finish fading out before it is
        // checked.
        clock.advance(1);
        // The other list faded out and went.
        if (previous) {
            EXPECT_FALSE(previous->parentViewController());
            EXPECT_FALSE(previous->view()->superview());
        }
        previous = navigation;
    }
    // After the loop the reply tab is shown, and the post navigation, present during its own case,
    // is expected to be released.
    EXPECT_FALSE(summary->postNav());
}

TEST_F(SystemInfoViewControllerTest, TheAccountEditorOpensOnceAndClosesWithoutAnUpdateOnCancel)
{
    auto summary = openSummary();
    std::vector<UserPtr> updates;
    // Collects every user passed to onUpdate. Cancel must leave this empty.
    summary->setOnUpdate([&](UserPtr user) { updates.push_back(user); });
    summary->showAccountManager();
    const auto editor = summary->accountManagerVC();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->user()->account, QStringLiteral("visitor"));
    EXPECT_EQ(editor->view()->superview(), summary->view().get());
    // Above the tabs and their content.
    EXPECT_EQ(summary->view()->subviews().back(), editor->view());
    // A second call returns the same editor and adds no child. The summary's two children are the
    // visit list and the editor.
    summary->showAccountManager();
    EXPECT_EQ(summary->accountManagerVC(), editor);
    EXPECT_EQ(summary->childViewControllers().size(), 2u); // the visits and the editor

    clock.advance(0.5);
    // Cancel clears accountManagerVC at once, while the editor's view leaves its superview only
    // within the following half second.
    testsupport::tap(*editor->cancelBt());
    EXPECT_FALSE(summary->accountManagerVC());
    clock.advance(0.5);
    EXPECT_EQ(editor->view()->superview(), nullptr);
    EXPECT_TRUE(updates.empty());
    // Showing the editor after it closed builds a new one.
    summary->showAccountManager();
    EXPECT_NE(summary->accountManagerVC(), editor);
}

} // namespace
