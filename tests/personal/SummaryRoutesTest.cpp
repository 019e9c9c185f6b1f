// The summary's saved routes: the cards, drawing a route on the map, the
// wiggle and the done button, and deleting a route at each of its steps.
#include "PersonalScreenTest.h"
#include "../app/RemotePictureSupport.h"

#include "app/PublicMethod.h"
#include "routes/MyVisitRouteView.h"

#include <algorithm>

namespace {

// The trailing 1 matches the id of the visitor "visitor" that the fixture signs in.
const QString kUserList = QStringLiteral("museum/app/museum/routes/customroute/userlist/1");
const QString kRoutes = QStringLiteral("我的路线");

class SummaryRoutesTest : public PersonalScreenTest {
protected:
    void SetUp() override
    {
        // The base SetUp signs the visitor in, and resetRoutes needs that: it reads and writes
        // routes through DataManager::getUser().
        PersonalScreenTest::SetUp();
        // Stops by point id: dinosaurs, minerals, a film place.
        resetRoutes({{QStringLiteral("我的路线1"), {2, 12, 29}},
                     {QStringLiteral("我的路线2"), {4, 7}},
                     {QStringLiteral("我的路线3"), {10}}});
    }

    // A route to store: its title and its stops as point ids, in order.
    struct Saved {
        QString title;
        QList<int> stops;
    };

    // The visitor's routes on the server, in order.
    QList<CustomRouteItemPtr> serverRoutes()
    {
        // Loads the signed-in visitor's routes through DataManager and keeps only the first part
        // of run's result, the list.
        return run<QList<CustomRouteItemPtr>>([](DataManager::CustomRoutesCallback callback) {
                   return DataManager::loadUserCustomRouteWithUser(DataManager::getUser(), callback);
               }).first;
    }

    void deleteOnServer(const CustomRouteItemPtr& route)
    {
        runStarted<bool>([&](DataManager::SuccessCallback callback) { DataManager::deleteCustomRoute(route, callback); });
    }

    // Leaves the visitor exactly these routes on the server.
    void resetRoutes(const QList<Saved>& routes)
    {
        // Deletes whatever the server already has first, then posts the given routes one by one,
        // so the server holds exactly these, in this order.
        for (const CustomRouteItemPtr& route : serverRoutes())
            deleteOnServer(route);
        for (const Saved& saved : routes) {
            QList<InfoItemPtr> stops;
            for (const int id : saved.stops) {
                auto stop = std::make_shared<InfoItem>();
                stop->setSid(model::Value(id));
                stops << stop;
            }
            // Each stop is an InfoItem carrying only its point id. Both values from runStarted
            // must be true, or the test stops here.
            const auto [stored, ok] = runStarted<bool>([&](DataManager::SuccessCallback callback) {
                DataManager::postCustomRoutes(stops, DataManager::getUser(), saved.title, callback);
            });
            ASSERT_TRUE(stored && ok);
        }
        // Clears the request log so a test's request checks see only what follows.
        museum.clearRequests();
    }

    std::shared_ptr<SystemInfoViewController> openRoutes()
    {
        auto summary = openSummary();
        chooseTab(*summary, kRoutes);
        // The cards ask for their stops' pictures a turn later: what a test
        // counts from here on is its own act's requests only.
        EXPECT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered));
        clock.advance(0.3);
        return summary;
    }

    // Collects the route cards under the summary's route view, or none when it has none, and sorts
    // them by tag.
    static std::vector<std::shared_ptr<MyVisitRouteView>> cards(const SystemInfoViewController& summary)
    {
        std::vector<std::shared_ptr<MyVisitRouteView>> out;
        if (!summary.routeView())
            return out;
        for (const auto& view : summary.routeView()->subviews()) {
            if (auto card = std::dynamic_pointer_cast<MyVisitRouteView>(view))
                out.push_back(card);
        }
        // A wiggling card is brought to the front; the tags give the order.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
        return out;
    }

    static QStringList titles(const QList<CustomRouteItemPtr>& routes)
    {
        QStringList out;
        for (const auto& route : routes)
            out << route->title();
        return out;
    }

    // Long-presses the card and taps its delete button.
    void pressDelete(const MyVisitRouteView& card)
    {
        // A one-second long press starts the wiggle, which is what shows a card's delete button;
        // the assertion stops the test before tapping a button that would still be hidden.
        testsupport::longPress(card, 1.0);
        ASSERT_TRUE(card.isShaking());
        testsupport::tap(*card.deleteButton());
    }

    // Counts POST requests under the custom-route path. The GET that loads the route list does not
    // count, so the result is the number of delete requests sent.
    int deletesSeen() const
    {
        int n = 0;
        for (const auto& r : museum.requests()) {
            n += r.method == QLatin1String("POST") && r.path.startsWith(QLatin1String("museum/app/museum/routes/customroute/"))
                     ? 1
                     : 0;
        }
        return n;
    }

    // Waits until the summary takes touches again (its deletion ended).
    bool waitForInput(SystemInfoViewController& summary)
    {
        // The summary turns touches off while a deletion runs (see the first deletion test), so
        // touches coming back mark its end, however it ended.
        const bool back = testsupport::waitFor([&] { return summary.view()->isUserInteractionEnabled(); });
        settleCalls();
        return back;
    }
};

TEST_F(SummaryRoutesTest, CardsStandSideBySideAndDrawTheirRouteOnTheMap)
{
    auto summary = openRoutes();
    QStringList drawn;
    QList<int> stopCounts;
    // Records each drawing request the summary hands on, so the test can check which routes were
    // drawn and with how many stops.
    summary->setShowMyRoute([&](QString title, QList<InfoItemPtr> stops) {
        drawn << title;
        stopCounts << int(stops.size());
    });
    // Index 1 of counts is the routes tab ("我的路线"), which shows the three routes stored in SetUp.
    EXPECT_EQ(counts(*summary)[1], QStringLiteral("3"));
    const auto shown = cards(*summary);
    ASSERT_EQ(shown.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[size_t(i)]->tag(), i);
        // Cards advance 241 points but are 247 wide, so neighbours overlap by 6. The third card
        // sits at x = 8 + 482 = 490 and ends at 737, inside the 754-wide panel.
        EXPECT_EQ(shown[size_t(i)]->frame(), QRectF(8 + 241 * i, 8, 247, 455));
        EXPECT_EQ(shown[size_t(i)]->title(), QStringLiteral("我的路线%1").arg(i + 1));
    }
    // Waits for the stop pictures so the snapshot does not catch half-loaded cards.
    waitForPictures(*summary->view());
    snapshot(QStringLiteral("SystemInfoViewController-routes.png"));

    testsupport::tap(*shown[0]->showRouteBtn());
    testsupport::tap(*shown[2]->showRouteBtn());
    // Only the tapped cards are drawn, in tap order, carrying the 3 and 1 stops stored for routes
    // 1 and 3.
    EXPECT_EQ(drawn, (QStringList{QStringLiteral("我的路线1"), QStringLiteral("我的路线3")}));
    EXPECT_EQ(stopCounts, (QList<int>{3, 1}));
}

TEST_F(SummaryRoutesTest, ARouteWithoutStopsIsNotDrawn)
{
    auto summary = openRoutes();
    int drawn = 0;
    summary->setShowMyRoute([&](QString, QList<InfoItemPtr>) { ++drawn; });
    // A card for a route with no stops; its id 99 is not among the server's routes.
    auto bare = MyVisitRouteView::create(QRectF(0, 0, 247, 455), QStringLiteral("空路线"), {}, 0, model::Value(99));
    // With an empty stop list, the callback is not called and a message is shown instead.
    summary->willShowRouteForData({}, *bare);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(textsOn(summary->view().get()), QStringList{QStringLiteral("不存在目标点，无法显示线路")});

    // Without a map to draw on, a route with stops goes nowhere, quietly.
    summary->setShowMyRoute({});
    // With the callback cleared, tapping a card whose route has stops must neither call anything
    // nor show any message.
    testsupport::tap(*cards(*summary)[0]->showRouteBtn());
    settle();
    EXPECT_TRUE(textsOn(summary->view().get()).isEmpty());
}

TEST_F(SummaryRoutesTest, WiggleShowsTheDoneButtonWhichStopsIt)
{
    auto summary = openRoutes();
    EXPECT_TRUE(summary->doneButton()->isHidden());
    const auto shown = cards(*summary);
    // A long press on one card sets every card wiggling and reveals the done button.
    testsupport::longPress(*shown[1], 1.0);
    for (const auto& card : shown)
        EXPECT_TRUE(card->isShaking());
    EXPECT_FALSE(summary->doneButton()->isHidden());
    testsupport::tap(*summary->doneButton());
    for (const auto& card : shown)
        EXPECT_FALSE(card->isShaking());
    EXPECT_TRUE(summary->doneButton()->isHidden());

    // Choosing a tab ends the wiggle too.
    testsupport::longPress(*shown[0], 1.0);
    chooseTab(*summary, QStringLiteral("浏览痕迹"));
    EXPECT_FALSE(shown[0]->isShaking());
    EXPECT_TRUE(summary->doneButton()->isHidden());
}

TEST_F(SummaryRoutesTest, TheMiddleCardDeletedFliesOffAndTheLastTakesItsPlace)
{
    auto summary = openRoutes();
    const QList<CustomRouteItemPtr> before = serverRoutes();
    museum.clearRequests();
    const auto shown = cards(*summary);
    // Centres are taken before the deletion so the moves can be checked against them.
    const QPointF middle = shown[1]->center();
    const QPointF last = shown[2]->center();

    pressDelete(*shown[1]);
    EXPECT_FALSE(summary->view()->isUserInteractionEnabled());
    ASSERT_TRUE(waitForInput(*summary));
    // Exactly two requests: the route list is read again, then a POST deletes the middle route by
    // its server id, not by its title.
    EXPECT_EQ(seenRequests(), (QStringList{QStringLiteral("GET ") + kUserList,
                                           QStringLiteral("POST museum/app/museum/routes/customroute/%1")
                                               .arg(before[1]->sid().longLongValue())}));
    EXPECT_EQ(counts(*summary)[1], QStringLiteral("2"));
    // Checked before the clock moves on: the deleted card has gone 1000 points up, and the last
    // card has moved one step left (241) into the freed place.
    EXPECT_EQ(shown[1]->center(), middle - QPointF(0, 1000));
    EXPECT_EQ(shown[2]->center(), last - QPointF(241, 0));
    clock.advance(0.3);
    // After 0.3 seconds the deleted card is off the view, and the last card's tag is renumbered to
    // its new place.
    EXPECT_EQ(shown[1]->superview(), nullptr);
    EXPECT_EQ(shown[2]->tag(), 1);
    EXPECT_EQ(titles(summary->myRouteDataArray()), (QStringList{QStringLiteral("我的路线1"), QStringLiteral("我的路线3")}));
    EXPECT_EQ(titles(serverRoutes()), (QStringList{QStringLiteral("我的路线1"), QStringLiteral("我的路线3")}));

    // The tab shown again has two cards.
    chooseTab(*summary, QStringLiteral("浏览痕迹"));
    clock.advance(0.3);
    chooseTab(*summary, kRoutes);
    ASSERT_EQ(cards(*summary).size(), 2u);
    EXPECT_EQ(cards(*summary)[1]->title(), QStringLiteral("我的路线3"));
    // Built again, the second card, now route 3, sits at x = 8 + 241 = 249.
    EXPECT_EQ(cards(*summary)[1]->frame().x(), 8 + 241);
}

TEST_F(SummaryRoutesTest, OnlyTheCardsOwnRouteGoesWhenTitlesRepeat)
{
    // Two routes share one title, so only matching by server id can pick the right one.
    resetRoutes({{QStringLiteral("我的路线1"), {2, 12}}, {QStringLiteral("我的路线1"), {4}}});
    auto summary = openRoutes();
    const QList<CustomRouteItemPtr> before = serverRoutes();
    ASSERT_EQ(before.size(), 2);
    const auto shown = cards(*summary);
    pressDelete(*shown[0]);
    ASSERT_TRUE(waitForInput(*summary));
    clock.advance(0.3);
    EXPECT_EQ(deletesSeen(), 1);
    const QList<CustomRouteItemPtr> after = serverRoutes();
    ASSERT_EQ(after.size(), 1);
    // The route left is the second card's, so the deletion went by the first card's own id.
    EXPECT_EQ(after[0]->sid(), before[1]->sid());
    EXPECT_EQ(counts(*summary)[1], QStringLiteral("1"));
    ASSERT_EQ(cards(*summary).size(), 1u);
    EXPECT_EQ(cards(*summary)[0], shown[1]);
    EXPECT_EQ(shown[1]->tag(), 0);
}

// A deletion that stops at one of its steps gives the touches back and
// leaves the cards and the count as they were.
TEST_F(SummaryRoutesTest, ADeletionStoppedAtAnyStepChangesNothing)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        int deletes; // delete requests the summary sends
    };
    // Returns an action that sets a fault on `path` when a row is arranged.
    const auto fault = [this](QString path, museumserver::Fault f) {
        return [this, path, f] { museum.setFault(path, f); };
    };
    // The middle card's route, by its id.
    const auto refuse = [this](museumserver::Fault f) {
        return [this, f] {
            museum.setFault(
                QStringLiteral("museum/app/museum/routes/customroute/%1").arg(serverRoutes()[1]->sid().longLongValue()), f);
        };
    };
    // The first six rows stop before any delete request is sent; the last two send one, which
    // fails.
    const Row rows[] = {
        {"nobody signed in any more", [] { DataManager::removeStoredUser(); }, 0},
        {"route list dropped", fault(kUserList, museumserver::Fault::drop()), 0},
        {"route list refused", fault(kUserList, museumserver::Fault::withCode(-5, QStringLiteral("维护中"))), 0},
        {"route list malformed", fault(kUserList, museumserver::Fault::malformed()), 0},
        {"no routes left", [this] { resetRoutes({}); }, 0},
        {"the card's route deleted elsewhere",
         [this] { deleteOnServer(serverRoutes()[1]); }, 0},
        {"deletion refused", refuse(museumserver::Fault::withCode(-1, QStringLiteral("路线不存在"))), 1},
        {"deletion dropped", refuse(museumserver::Fault::drop()), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto summary = openRoutes();
        const auto shown = cards(*summary);
        ASSERT_EQ(shown.size(), 3u);
        // Arranged after the cards are shown, so the summary still holds the old state when the
        // deletion starts.
        row.arrange();
        museum.clearRequests();
        pressDelete(*shown[1]);
        ASSERT_TRUE(waitForInput(*summary));
        clock.advance(0.3);
        EXPECT_EQ(deletesSeen(), row.deletes);
        // The same three card objects, in the same order, with the middle one back in its place.
        EXPECT_EQ(cards(*summary), shown);
        EXPECT_EQ(shown[1]->tag(), 1);
        EXPECT_EQ(shown[1]->frame(), QRectF(8 + 241, 8, 247, 455));
        EXPECT_EQ(counts(*summary)[1], QStringLiteral("3"));
        EXPECT_EQ(summary->myRouteDataArray().size(), 3);

        // Resets for the next row: clears the faults, signs in again because the first row removed
        // the stored user, and stores the three routes again because some rows changed the server.
        museum.clearFaults();
        navigation->popToRootViewControllerAnimated(false);
        settle();
        signInVisitor();
        resetRoutes({{QStringLiteral("我的路线1"), {2, 12, 29}},
                     {QStringLiteral("我的路线2"), {4, 7}},
                     {QStringLiteral("我的路线3"), {10}}});
    }
}

} // namespace
