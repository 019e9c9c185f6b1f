/*
 * Drives the visit-route screen through the RouteScreenTest fixture, checking its card strip, its
 * most popular card, the requests the museum server recorded and the calls the screen makes on its
 * delegate. Each test first signs in or out and may set server faults, so that chosen answers
 * fail, are held or arrive late, and then opens the screen. The fixture's clock is advanced by
 * hand so that pushes, pops and fades finish at known points. waitFor polls until asynchronous
 * answers have arrived.
 */
#include "RouteScreenFixture.h"

#include "personal/SystemManagerViewController.h"

#include <gtest/gtest.h>

// A signed-in visitor gets five strip cards: recommended routes at tags 0 to 3 and the visitor's
// own route at tag 4, which is the only card that can shake.
TEST_F(RouteScreenTest, OpeningLaysOutRecommendedThenOwnCardsAndDropsStoplessRoutes)
{
    signIn();
    open(5);

    auto cards = strip();
    // Each card starts 241 after the previous one (6 + 241 * i, so 970 for i = 4) and is 247 wide,
    // so neighbours overlap by 6; the content width 241 * 5 + 1 = 1206 uses the same stride.
    const double xs[] = {6, 247, 488, 729, 970};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[size_t(i)]->tag(), i);
        // Every card is 10 shorter than the scroll view that holds it.
        EXPECT_EQ(cards[size_t(i)]->frame(), QRectF(xs[i], 0, 247, screen->myRouteScrollView()->frame().height() - 10));
        EXPECT_EQ(cards[size_t(i)]->canShake(), i == 4);
    }
    EXPECT_EQ(cards[0]->title(), QStringLiteral("恐龙时代之旅"));
    EXPECT_EQ(cards[4]->title(), QStringLiteral("我的路线1"));
    EXPECT_EQ(cards[4]->routeId(), model::Value(1));
    EXPECT_EQ(cards[4]->visitRouteDataArray().size(), 3);
    EXPECT_EQ(screen->myRouteScrollView()->contentSize().width(), 241 * 5 + 1);
    EXPECT_EQ(screen->allowedRouteCount(), 7);
    EXPECT_EQ(screen->myRouteDataArray().size(), 5);

    // The stored route without stops goes from the server and gets no card.
    EXPECT_TRUE(testsupport::waitFor([&] { return countSeen("museum/app/museum/routes/customroute/2") == 1; }));
    // The removal is expected as a POST on that route's path, not as any other verb.
    EXPECT_EQ(seen("museum/app/museum/routes/customroute/2").method, QStringLiteral("POST"));

    auto popular = mostPopular();
    ASSERT_TRUE(popular);
    EXPECT_EQ(popular->title(), QStringLiteral("最热门\n参观路线"));
    EXPECT_FALSE(popular->canShake());
    // The most popular card is not in the strip; it sits in the left view at x 21 and is sized
    // from that view's height.
    EXPECT_EQ(popular->frame(), QRectF(21, 0, 247, screen->leftView()->frame().height() - 10));
    EXPECT_EQ(popular->visitRouteDataArray().size(), 5);
}

// A table of cases, each starting from a cleared request log and no faults. faultPath picks the
// one request that fails, cards is both the expected strip size and the length of the screen's
// route array, and ownListAsked is how often the own-route list must be requested. A failing
// recommended list leaves no cards and an allowance of 0, and the own list is then never asked
// for; a failing most popular answer still leaves all five cards.
TEST_F(RouteScreenTest, WhatTheScreenHoldsDependsOnTheVisitorAndTheAnswers)
{
    using museumserver::Fault;
    struct Case {
        const char* name;
        bool signedIn;
        const char* faultPath;
        Fault fault;
        bool mostPopular;
        int cards;
        qint64 allowed;
        int ownListAsked;
    };
    const Case cases[] = {
        {"signed out", false, nullptr, Fault(), true, 4, 7, 0},
        {"recommended refused", true, kRecommend, Fault::withCode(-5, QStringLiteral("维护中")), true, 0, 0, 0},
        {"recommended malformed", true, kRecommend, Fault::malformed(), true, 0, 0, 0},
        {"recommended dropped", true, kRecommend, Fault::drop(), true, 0, 0, 0},
        {"most popular refused", true, kPraise, Fault::withCode(-5, QStringLiteral("维护中")), false, 5, 7, 1},
        {"most popular dropped", true, kPraise, Fault::drop(), false, 5, 7, 1},
        {"own routes malformed", true, kUserList, Fault::malformed(), true, 4, 7, 1},
        {"own routes dropped", true, kUserList, Fault::drop(), true, 4, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and faults are reset for each case, so counts and faults left by the previous
        // case cannot leak into this one.
        museum.clearRequests();
        museum.clearFaults();
        signOut();
        if (c.signedIn)
            signIn();
        if (c.faultPath)
            museum.setFault(QString::fromLatin1(c.faultPath), c.fault);
        // open receives the card count and whether a most popular card is expected for this case.
        open(c.cards, c.mostPopular);
        // Waits for the own-route request first, so the exact count checked below is not read
        // before that request has arrived.
        if (c.ownListAsked) {
            EXPECT_TRUE(testsupport::waitFor([&] { return countSeen(kUserList) == c.ownListAsked; }));
        }
        settleCalls();
        EXPECT_EQ(int(strip().size()), c.cards);
        EXPECT_EQ(screen->allowedRouteCount(), c.allowed);
        EXPECT_EQ(countSeen(kUserList), c.ownListAsked);
        EXPECT_EQ(screen->myRouteDataArray().size(), c.cards);
        // Whatever failed, the screen must end up taking touches again.
        EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
        settle();
    }
}

// Tapping a card's show button makes exactly one delegate call carrying the card's title and
// stops, and the screen is popped afterwards. Recommended routes and the most popular route arrive
// ready with a server path, while the visitor's own route arrives unready with no path.
TEST_F(RouteScreenTest, ShowingACardHandsTheRouteToTheMapAndGoesBack)
{
    signIn();
    open(5);
    const auto cards = strip();
    const auto recommended = screen->twoRecommendRouteItems();
    ASSERT_EQ(recommended.size(), 4);

    struct Case {
        const char* name;
        std::shared_ptr<MyVisitRouteView> card;
        bool ready;
        QList<InfoItemPtr> path;
    };
    const Case cases[] = {
        {"most popular", mostPopular(), true, pathOf(nullptr)},
        {"recommended 2", cards[2], true, pathOf(recommended[2])},
        {"own", cards[4], false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->calls.clear();
        // A previous case popped the screen, so it is pushed again before each tap.
        if (!screenIsShown())
            navigation->pushViewController(screen, false);
        clock.advance(1);
        ASSERT_TRUE(screenIsShown());
        // Only strip cards may be scrolled out of sight; the most popular card lives in the left
        // view and needs no scrolling.
        if (c.card->superview() == screen->myRouteScrollView().get())
            screen->myRouteScrollView()->scrollRectToVisible(c.card->frame(), false);
        testsupport::tap(*c.card->showRouteBtn());
        ASSERT_TRUE(testsupport::waitFor([&] { return !delegate->calls.empty(); }));
        const auto& call = delegate->calls.front();
        EXPECT_EQ(call.ready, c.ready);
        EXPECT_EQ(call.title, c.card->title());
        EXPECT_EQ(call.stops, c.card->visitRouteDataArray());
        // Paths are compared point by point and floor by floor, because the items themselves are
        // separate objects.
        ASSERT_EQ(call.path.size(), c.path.size());
        for (int i = 0; i < c.path.size(); ++i) {
            EXPECT_EQ(call.path[i]->pt(), c.path[i]->pt());
            EXPECT_EQ(call.path[i]->floorCode(), c.path[i]->floorCode());
        }
        clock.advance(1);
        EXPECT_FALSE(screenIsShown());
        // The pop after the call must not set off a second call.
        EXPECT_EQ(delegate->calls.size(), 1u);
    }
}

TEST_F(RouteScreenTest, TheStripMovesWithTheWheelAtTheNextFrameAlsoUnderTheLoadingOverlay)
{
    // The most popular route's answer keeps its overlay on the content until
    // the test lets it go; the recommended cards are there meanwhile.
    museum.setFault(kPraise, museumserver::Fault::hold());
    // The stack is built here while the most popular answer is held, so the recommended cards are
    // shown under the loading overlay.
    root = std::make_shared<platform::ViewController>();
    navigation = std::make_shared<CustomNavigationController>(root);
    window->setRootViewController(navigation);
    screen = std::make_shared<VisitRouteViewController>();
    screen->setLocateUser([this] { return fix; });
    navigation->pushViewController(screen, false);
    // Two strip cards and exactly one held request mark the moment the overlay is up but the most
    // popular answer is still pending.
    ASSERT_TRUE(testsupport::waitFor([&] { return strip().size() >= 2 && museum.heldCount() == 1; }));
    ASSERT_TRUE(platform::ProgressHUD::HUDForView(screen->contentView().get()));
    clock.advance(1); // faded in
    auto& row = *screen->myRouteScrollView();
    const auto cards = strip();
    // Over a card's list of stops, over its button, under the cards.
    const QPointF points[] = {testsupport::centerInWindow(*cards[1]->tableView()),
                              testsupport::centerInWindow(*cards[1]->showRouteBtn()),
                              row.convertPoint(QPointF(100, row.bounds().height() - 4), nullptr)};
    // The same wheel checks run once while the overlay covers the content and once after it has
    // gone.
    for (bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "loaded");
        if (!loading) {
            // Releasing the held answer lets the most popular card appear; two clock steps let the
            // overlay fade out and be removed.
            museum.releaseHeld();
            ASSERT_TRUE(testsupport::waitFor([&] { return bool(mostPopular()); }));
            clock.advance(2);
            ASSERT_FALSE(platform::ProgressHUD::HUDForView(screen->contentView().get()));
        } else {
            // Touches stay off the content while it loads.
            const auto* hit = window->hitTest(points[1]);
            ASSERT_TRUE(hit);
            EXPECT_TRUE(hit->isDescendantOfView(platform::ProgressHUD::HUDForView(screen->contentView().get()).get()));
        }
        for (const QPointF& point : points) {
            for (bool sideways : {false, true}) {
                // Adds 0.5 for the sideways run, so the two traces of the same point can be told
                // apart.
                SCOPED_TRACE(point.x() + (sideways ? 0.5 : 0));
                row.setContentOffset(QPointF());
                // One notch down, either as a vertical wheel with Shift held or as a horizontal
                // wheel with no modifier; either must move the strip to the right.
                testsupport::wheel(*window, point, -1, sideways ? Qt::NoModifier : Qt::ShiftModifier, sideways);
                // A zero-length advance runs the next frame without letting time pass, which is
                // when the offset must already have changed.
                clock.advance(0);
                EXPECT_GT(row.contentOffset().x(), 0);
            }
        }
    }
}

// The bar's back arrow pops the screen without any route reaching the delegate.
TEST_F(RouteScreenTest, TheTopBarsBackArrowLeaves)
{
    open(4);
    // The navigation controller is held through its base type, so it is cast to reach the custom
    // bar button.
    auto button = static_cast<CustomNavigationController&>(*navigation).barButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->buttonStyle(), platform::BarButtonStyle::Back);
    testsupport::tap(*button);
    clock.advance(1);
    EXPECT_FALSE(screenIsShown());
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(RouteScreenTest, ARecommendedTitleWithTheOwnMarkIsDrawnFromThePosition)
{
    // A card is asked for its path only when it stands for a recommended route.
    open(4);
    // The card copies a recommended card's stops and gets tag 1, but has its own title and an
    // empty route id.
    auto card = MyVisitRouteView::create(QRectF(0, 0, 247, 600), QStringLiteral("我的最爱"), strip()[1]->visitRouteDataArray(), 1, model::Value());
    card->setTag(1);
    // Called directly rather than through a tap, so the delegate call can be checked at once.
    screen->willShowRouteForData(card->visitRouteDataArray(), *card);
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_FALSE(delegate->calls.front().ready);
    EXPECT_EQ(countSeen("museum/app/museum/routes/recommend/2"), 0);
}

TEST_F(RouteScreenTest, ACardWithoutStopsIsRefused)
{
    open(4);
    // Same call path as a tap, but with no stops at all.
    auto card = MyVisitRouteView::create(QRectF(0, 0, 247, 600), QStringLiteral("空路线"), {}, 1, model::Value());
    card->setTag(0);
    screen->willShowRouteForData({}, *card);
    // The refusal shows one message, calls nothing on the delegate and leaves the screen in place.
    EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("不存在目标点，无法显示线路")});
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(screenIsShown());
}

TEST_F(RouteScreenTest, APathThatFailsOrArrivesAfterLeavingCallsNothing)
{
    open(4);
    // A refused path: the screen stays.
    museum.setFault(kPraiseGuide, museumserver::Fault::withCode(-5, QStringLiteral("维护中")));
    testsupport::tap(*mostPopular()->showRouteBtn());
    EXPECT_TRUE(testsupport::waitFor([&] { return countSeen(kPraiseGuide) == 1; }));
    // settleCalls lets any pending callback run before the screen is checked.
    settleCalls();
    clock.advance(1);
    EXPECT_TRUE(screenIsShown());

    // A slow path, and the visitor leaves meanwhile.
    museum.setFault(kPraiseGuide, museumserver::Fault::delay(300));
    testsupport::tap(*mostPopular()->showRouteBtn());
    testsupport::tap(*strip()[0]->showRouteBtn());
    navigation->popViewControllerAnimated(false);
    // The predicate is never true, so this simply waits the full 500 for the delayed answer to
    // land after the pop.
    testsupport::waitFor([] { return false; }, 500);
    clock.advance(1);
    EXPECT_TRUE(delegate->calls.empty());
}

// Tapping create while signed out pushes the personal screen and sends no custom-route request.
// Invoking its after-sign-in callback and returning adds the own card at tag 4.
TEST_F(RouteScreenTest, SavingSignedOutAsksForTheSignInAndTheOwnCardsFollowIt)
{
    open(4);
    testsupport::tap(*screen->createRouteBtn());
    clock.advance(1);
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(personal);
    ASSERT_TRUE(personal->afterSignIn());
    EXPECT_EQ(countSeen(kCustomRoute), 0);

    // What the personal screen does after a successful sign-in.
    signIn();
    // Calls the stored callback by hand, as the personal screen would after a successful sign-in.
    personal->afterSignIn()();
    navigation->popViewControllerAnimated(true);
    ASSERT_TRUE(testsupport::waitFor([&] { return strip().size() == 5; }));
    EXPECT_EQ(strip().back()->title(), QStringLiteral("我的路线1"));
    EXPECT_EQ(strip().back()->tag(), 4);
    clock.advance(1);
    EXPECT_TRUE(screenIsShown());
}
