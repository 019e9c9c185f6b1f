/*
 * Tests for saving a built route to the museum and deleting stored routes from the strip.
 * SaveRoutesTest seeds routes for visitor 1 straight through DataManager and counts POSTs to the
 * custom-route path. It treats wiggle mode as the done button showing while the right view and
 * both lists take no touches. Each test opens the screen with the card count its seeded data
 * yields, then drives the create button or the cards' delete buttons while museum faults shape the
 * replies. Results are checked both in the strip and in the museum's stored routes.
 */
#include "RouteScreenFixture.h"

#include <gtest/gtest.h>

namespace {

// Sets only id, type and a title made from the id; for example sid 2 gives the title with 2
// appended.
InfoItemPtr stop(qint64 sid, int type)
{
    auto item = std::make_shared<InfoItem>();
    item->setSid(model::Value(sid));
    item->setType(type);
    item->setTitle(QStringLiteral("点%1").arg(sid));
    return item;
}

} // namespace

class SaveRoutesTest : public RouteScreenTest {
protected:
    // Stores a route of the demo visitor on the museum, as another device would.
    void seedRoute(const QString& name, const QList<InfoItemPtr>& stops = {stop(2, 1), stop(12, 1)})
    {
        // The post's bool result is not checked here.
        runStarted<bool>([&](DataManager::SuccessCallback cb) {
            DataManager::postCustomRoutes(stops, visitor(1), name, cb);
        });
    }

    // Two more routes of the demo visitor: three with stops in all. The
    // museum counts the stored route without stops against its own limit, so
    // that one goes first.
    void seedTwoMoreRoutes()
    {
        // Route 2 is named for deletion by its sid alone.
        auto stopless = std::make_shared<CustomRouteItem>();
        stopless->setSid(model::Value(2));
        runStarted<bool>([&](DataManager::SuccessCallback cb) { DataManager::deleteCustomRoute(stopless, cb); });
        seedRoute(QStringLiteral("我的路线2"));
        seedRoute(QStringLiteral("我的路线3"));
    }

    int posts() const
    {
        // Counts POSTs to exactly kCustomRoute; a delete path with an id appended never matches.
        int n = 0;
        for (const auto& r : museum.requests())
            n += r.path == QLatin1String(kCustomRoute) && r.method == QLatin1String("POST") ? 1 : 0;
        return n;
    }

    bool inWiggleMode() const
    {
        // All four must hold; any one failing reads as out of wiggle mode.
        return !screen->doneButton()->isHidden() && !screen->rightView()->isUserInteractionEnabled() &&
               !screen->crTableView()->isUserInteractionEnabled() && !screen->srTableView()->isUserInteractionEnabled();
    }

    void tapDelete(const std::shared_ptr<MyVisitRouteView>& card)
    {
        // Scrolls the card into view so the tap lands on its visible delete button.
        screen->myRouteScrollView()->scrollRectToVisible(card->frame(), false);
        testsupport::tap(*card->deleteButton());
    }
};

TEST_F(SaveRoutesTest, SavingPostsTheStopsUnderTheFirstFreeNameAndAddsOneCard)
{
    signIn();
    open(5);
    // The returned items supply the type and sid the post must carry.
    const auto first = addTarget(QStringLiteral("大熊猫"), 0);
    const auto second = addTarget(QStringLiteral("蓝鲸"), 0);
    ASSERT_TRUE(first && second);

    testsupport::tap(*screen->createRouteBtn());
    // Disabled at once on the tap and expected back only when the new card stands.
    EXPECT_FALSE(screen->createRouteBtn()->isEnabled());
    ASSERT_TRUE(testsupport::waitFor([&] { return posts() == 1; }));
    const auto post = seen(kCustomRoute);
    EXPECT_EQ(post.form.value(QStringLiteral("userId")), QStringLiteral("1"));
    // The signed-in visitor already has one route (five cards), and the first free number is 2.
    EXPECT_EQ(post.form.value(QStringLiteral("routeName")), QStringLiteral("我的路线2"));
    // One "type,sid;" pair per stop in order; stops of type 1 with sids 2 and 12 would give
    // "1,2;1,12;".
    EXPECT_EQ(post.form.value(QStringLiteral("routs")),
              QStringLiteral("%1,%2;%3,%4;").arg(first->type()).arg(first->sid().description())
                  .arg(second->type()).arg(second->sid().description()));

    ASSERT_TRUE(testsupport::waitFor([&] { return strip().size() == 6; }));
    EXPECT_TRUE(screen->createRouteBtn()->isEnabled());
    const auto card = strip().back();
    // The new card takes the next tag, 5, so its x is 6 + 241*5 = 1211.
    EXPECT_EQ(card->tag(), 5);
    EXPECT_EQ(card->frame().x(), 6 + 241 * 5);
    EXPECT_EQ(card->title(), QStringLiteral("我的路线2"));
    const auto stored = storedRoutes();
    ASSERT_EQ(stored.size(), 2);
    // The card carries the id the museum gave the new route, the last of visitor 1's two.
    EXPECT_EQ(card->routeId(), stored.last()->sid());
    EXPECT_EQ(card->visitRouteDataArray().size(), 2);
    // Six cards give a content width of 241*6 + 1 = 1447.
    EXPECT_EQ(screen->myRouteScrollView()->contentSize().width(), 241 * 6 + 1);
    clock.advance(1);
    // A second later the strip sits at (6 - 2) * 482 * 0.5 = 964.
    EXPECT_EQ(screen->myRouteScrollView()->contentOffset().x(), (6 - 2) * 482 * 0.5);
    // The builder keeps its rows.
    EXPECT_EQ(screen->crTableView()->dataArray().size(), 4);
}

TEST_F(SaveRoutesTest, TheNameTakesTheFirstGapAmongTheOwnCards)
{
    // Number 3 is taken before opening, so the gap at 2 wins over any higher number.
    seedRoute(QStringLiteral("我的路线3"));
    signIn();
    open(6);
    addTarget(QStringLiteral("蓝鲸"), 0);
    testsupport::tap(*screen->createRouteBtn());
    // The seed's POST reached the same museum, so two posts are counted.
    ASSERT_TRUE(testsupport::waitFor([&] { return posts() == 2; }));
    EXPECT_EQ(seen(kCustomRoute).form.value(QStringLiteral("routeName")), QStringLiteral("我的路线2"));
}

TEST_F(SaveRoutesTest, SavingInTheFacilityModePostsTheFacilityAndReturnsToKeywords)
{
    signIn();
    open(5);
    // Segment 1 loads facilities from kPublics; nothing asked that path before, so the wait starts
    // from 0.
    tapSegment(1);
    ASSERT_TRUE(waitForSuggestions(0, kPublics));
    const auto facility = chooseSuggestion(0);
    testsupport::tap(*screen->createRouteBtn());
    ASSERT_TRUE(testsupport::waitFor([&] { return posts() == 1; }));
    EXPECT_EQ(seen(kCustomRoute).form.value(QStringLiteral("routs")),
              QStringLiteral("%1,%2;").arg(facility->type()).arg(facility->sid().description()));
    // After saving, the segment returns to 0, the keyword list shows and the facility list hides.
    EXPECT_EQ(screen->segment()->selectedSegmentIndex(), 0);
    EXPECT_FALSE(screen->crTableView()->isHidden());
    EXPECT_TRUE(screen->facilityTableView()->isHidden());
}

TEST_F(SaveRoutesTest, NothingIsPostedWithoutTargetsOrBeforeTheLimitIsKnown)
{
    struct Case {
        const char* name;
        bool recommendFails;
        int cards;
        bool target;
        const char* message;
    };
    // Without a target the screen refuses at once. When the recommend request fails the strip gets
    // no cards, and the screen refuses even with a target.
    const Case cases[] = {
        {"no target", false, 5, false, "请至少添加一个目标"},
        {"limit unknown", true, 0, true, "无法上传自定义线路，请稍后再试"},
    };
    signIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the first case runs against a museum without faults.
        museum.clearFaults();
        if (c.recommendFails)
            museum.setFault(kRecommend, museumserver::Fault::withCode(-5, QStringLiteral("维护中")));
        open(c.cards);
        if (c.target)
            addTarget(QStringLiteral("蓝鲸"), 0);
        testsupport::tap(*screen->createRouteBtn());
        EXPECT_EQ(screenMessages(), std::vector<QString>{QString::fromUtf8(c.message)});
        settleCalls();
        EXPECT_EQ(posts(), 0);
        EXPECT_TRUE(screen->createRouteBtn()->isEnabled());
        // Lets the case's leftover work finish before the next open() replaces the screen.
        settle();
    }
}

TEST_F(SaveRoutesTest, AFourthRouteStartsTheWiggleModeInstead)
{
    // Three own routes with stops leave seven cards, and the screen refuses a fourth.
    seedTwoMoreRoutes();
    signIn();
    open(7);
    addTarget(QStringLiteral("蓝鲸"), 0);
    const int before = posts();
    testsupport::tap(*screen->createRouteBtn());
    EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("您已保存3条自定义路线，请删除至少一条来保存新的路线。")});
    clock.advance(0.5);
    EXPECT_EQ(posts(), before);
    const auto scroll = screen->myRouteScrollView();
    // The strip scrolls to its far end, content width minus frame width, where the own cards are.
    EXPECT_EQ(scroll->contentOffset().x(), scroll->contentSize().width() - scroll->frame().width());
    EXPECT_TRUE(inWiggleMode());
    for (const auto& card : strip()) {
        SCOPED_TRACE(card->tag());
        // Only own cards, tags 4 and up, shake, and every show-route button fades to alpha 0.
        EXPECT_EQ(card->isShaking(), card->tag() >= 4);
        EXPECT_EQ(card->showRouteBtn()->alpha(), 0);
    }
    EXPECT_EQ(mostPopular()->showRouteBtn()->alpha(), 0);

    clock.advance(2.5); // the message is gone
    testsupport::tap(*screen->doneButton());
    clock.advance(0.5);
    EXPECT_FALSE(inWiggleMode());
    EXPECT_TRUE(screen->doneButton()->isHidden());
    for (const auto& card : strip()) {
        EXPECT_FALSE(card->isShaking());
        // Checked on the presentation values once the done tap's animation time has passed.
        EXPECT_EQ(card->showRouteBtn()->presentation().alpha, 1);
    }
}

TEST_F(SaveRoutesTest, ARefusedOrFailedPostIsReportedAndTheButtonComesBack)
{
    signIn();
    open(5);
    addTarget(QStringLiteral("蓝鲸"), 0);
    struct Case {
        const char* name;
        museumserver::Fault fault;
    };
    // A refusal code, a maintenance code, a malformed reply and a dropped connection must all end
    // in the same message.
    const Case cases[] = {{"refused", museumserver::Fault::withCode(-1, QStringLiteral("最多只能保存3条路线"))},
                          {"maintenance", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
                          {"malformed", museumserver::Fault::malformed()},
                          {"dropped", museumserver::Fault::drop()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        museum.setFault(kCustomRoute, c.fault);
        const int before = posts();
        testsupport::tap(*screen->createRouteBtn());
        // The button coming back marks the end of the failed post; exactly one new POST and no new
        // card are expected.
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->createRouteBtn()->isEnabled(); }));
        EXPECT_EQ(posts(), before + 1);
        EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("无法上传自定义线路，请稍后再试")});
        EXPECT_EQ(strip().size(), 5u);
        // Lets the message hide so the next case sees only its own.
        clock.advance(2.5);
    }
}

TEST_F(SaveRoutesTest, ARouteStoredWithoutStopsIsRemovedAgain)
{
    signIn();
    open(5);
    // A target the museum does not know: it stores the route without stops.
    auto list = screen->crTableView();
    // An unknown id is inserted straight through the list's insert editing path instead of the
    // suggestion list.
    list->setNeedAddInfo(stop(9999, 1));
    list->commitEditingStyle(*list, platform::TableViewCellEditingStyle::Insert, platform::IndexPath::forRow(1, 0));
    clock.advance(0.3);
    testsupport::tap(*screen->createRouteBtn());
    ASSERT_TRUE(testsupport::waitFor([&] { return !screenMessages().empty(); }));
    EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("无法生成线路，获取的数据为空")});
    // After the empty-route message the screen deletes the stored route again, leaving visitor 1
    // with one route and the strip at five cards.
    ASSERT_TRUE(testsupport::waitFor([&] { return storedRoutes().size() == 1; }));
    EXPECT_EQ(strip().size(), 5u);
}

TEST_F(SaveRoutesTest, DeletingTheMiddleOwnCardClosesTheGapAndTheLastEndsTheWiggleMode)
{
    seedTwoMoreRoutes();
    signIn();
    open(7);
    const auto cards = strip();
    // Tags 4 to 6 are the visitor's three own routes; tags 0 to 3 are not.
    const std::vector<std::shared_ptr<MyVisitRouteView>> own(cards.begin() + 4, cards.end());
    screen->myRouteScrollView()->scrollRectToVisible(own[1]->frame(), false);
    testsupport::longPress(*own[1], 0.6);
    for (const auto& card : own)
        EXPECT_TRUE(card->isShaking());
    EXPECT_TRUE(inWiggleMode());
    // Long-pressing one own card sets every own card shaking, but no other card.
    EXPECT_FALSE(strip()[0]->isShaking());

    const model::Value middleId = own[1]->routeId();
    tapDelete(own[1]);
    // Touches stay off from the delete tap until the deletion finishes.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    // A deletion requests kCustomRoute with "/" and the route id appended.
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(QStringLiteral("%1/%2").arg(kCustomRoute, middleId.description())) == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->view()->isUserInteractionEnabled(); }));
    // When touches return, the removed card is still 1000 above its neighbour, mid-flight; 0.3
    // later it has left the strip.
    EXPECT_EQ(own[1]->center().y(), own[0]->center().y() - 1000); // flying away
    clock.advance(0.3);
    EXPECT_EQ(own[1]->superview(), nullptr);
    // The card after the gap moves to tag 5 at x 6 + 241*5 = 1211; the earlier one keeps tag 4,
    // and six cards give width 241*6 + 1 = 1447.
    EXPECT_EQ(own[2]->tag(), 5);
    EXPECT_EQ(own[2]->frame().x(), 6 + 241 * 5);
    EXPECT_EQ(own[0]->tag(), 4);
    EXPECT_EQ(screen->myRouteScrollView()->contentSize().width(), 241 * 6 + 1);
    EXPECT_EQ(screen->myRouteDataArray().size(), 6);
    EXPECT_TRUE(inWiggleMode());

    // Deleting the last two own cards ends wiggle mode and leaves visitor 1 with no stored routes.
    for (const auto& card : {own[2], own[0]}) {
        tapDelete(card);
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->view()->isUserInteractionEnabled(); }));
        clock.advance(0.3);
        EXPECT_EQ(card->superview(), nullptr);
    }
    EXPECT_EQ(strip().size(), 4u);
    EXPECT_FALSE(inWiggleMode());
    EXPECT_TRUE(storedRoutes().isEmpty());
}

TEST_F(SaveRoutesTest, AFailedDeletionKeepsTheCardAndGivesTheTouchesBack)
{
    signIn();
    open(5);
    const auto card = strip().back();
    const QString deletePath = QStringLiteral("%1/%2").arg(kCustomRoute, card->routeId().description());
    struct Case {
        const char* name;
        QString path;
        museumserver::Fault fault;
    };
    // Each case waits for a request on its faulted path, so a delete tap reaches the user-list
    // path as well as the card's delete path; every failure must keep the card with tag 4.
    const Case cases[] = {
        {"list refused", QString::fromLatin1(kUserList), museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"list malformed", QString::fromLatin1(kUserList), museumserver::Fault::malformed()},
        {"list dropped", QString::fromLatin1(kUserList), museumserver::Fault::drop()},
        {"delete refused", deletePath, museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"delete malformed", deletePath, museumserver::Fault::malformed()},
        {"delete dropped", deletePath, museumserver::Fault::drop()},
    };
    // Wiggle mode is entered once; the cases tap delete without pressing again.
    screen->myRouteScrollView()->scrollRectToVisible(card->frame(), false);
    testsupport::longPress(*card, 0.6);
    ASSERT_TRUE(card->isShaking());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        museum.clearFaults();
        museum.setFault(c.path, c.fault);
        const int before = countSeen(c.path);
        tapDelete(card);
        ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(c.path) > before; }));
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->view()->isUserInteractionEnabled(); }));
        // Lets the failure message pass before the next case.
        clock.advance(2.5);
        EXPECT_EQ(card->superview(), screen->myRouteScrollView().get());
        EXPECT_EQ(card->tag(), 4);
    }
    museum.clearFaults();
    // No failed case removed the stored route.
    EXPECT_EQ(storedRoutes().size(), 1);

    // The route went from the server meanwhile: the card stays, touches return.
    runStarted<bool>([&](DataManager::SuccessCallback cb) { DataManager::deleteCustomRoute(storedRoutes().first(), cb); });
    // The tap now finds no stored route to remove, and the card still stays.
    tapDelete(card);
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->view()->isUserInteractionEnabled(); }));
    EXPECT_EQ(card->superview(), screen->myRouteScrollView().get());
}
