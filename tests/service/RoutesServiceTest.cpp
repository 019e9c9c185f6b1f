// The route and area-message operations against the demo museum.
#include "DemoMuseumFixture.h"

#include "model/LocateItem.h"

namespace {

// Builds an InfoItem carrying only a type and an id, the two fields the route queries write as
// "type,cid" or as "type,sid;" in "routs".
InfoItemPtr point(int type, qint64 id)
{
    auto info = std::make_shared<InfoItem>();
    info->setType(type);
    info->setSid(model::Value(id));
    return info;
}

} // namespace

class RoutesServiceTest : public DemoMuseumTest {
protected:
    // Loads the visitor's own routes through the fixture's run, flags a failed load without
    // stopping the test, and returns whatever list arrived.
    QList<CustomRouteItemPtr> routesOf(qint64 user)
    {
        auto [routes, ok] = run<QList<CustomRouteItemPtr>>(
            [&](auto cb) { return DataManager::loadUserCustomRouteWithUser(visitor(user), cb); });
        EXPECT_TRUE(ok);
        return routes;
    }

    // Returns the first route whose title matches exactly, or nullptr when none does; the save and
    // delete test uses it to see a route appear and then vanish.
    static CustomRouteItemPtr titled(const QList<CustomRouteItemPtr>& routes, const QString& title)
    {
        for (const CustomRouteItemPtr& r : routes) {
            if (r->title() == title) {
                return r;
            }
        }
        return nullptr;
    }
};

TEST_F(RoutesServiceTest, QueriesOfThePathOperations)
{
    // The callback does nothing: each case only builds a request and compares its encoded path and
    // query.
    auto cb = [](QList<InfoItemPtr>, bool) {};
    struct Case {
        DataRequestPtr request;
        const char* target;
    };
    // At the origin, the facility and path queries leave out x and y, but the custom-route query
    // always sends them. For a path, x and y come before fCode. Each stop in "routs" ends with
    // ";", so no stops gives "routs=". The space, "&" and "=" in the keyword are percent-encoded,
    // so they stay inside the single keyword parameter.
    const Case cases[] = {
        {DataManager::loadFacilityWithFloor(2, QPointF(0, 0), cb), "/museum/app/museum/routes/publics?fCode=2"},
        {DataManager::loadFacilityWithFloor(2, QPointF(2672, 2504), cb),
            "/museum/app/museum/routes/publics?fCode=2&x=2672.000000&y=2504.000000"},
        {DataManager::loadPathWithFloor(3, QPointF(0, 0), point(1, 7), cb),
            "/museum/app/museum/routes/pathfinding?fCode=3&type=1&cid=7&isIn=1"},
        {DataManager::loadPathWithFloor(3, QPointF(1.5, 2), point(1, 7), cb),
            "/museum/app/museum/routes/pathfinding?x=1.500000&y=2.000000&fCode=3&type=1&cid=7&isIn=1"},
        {DataManager::loadCustomRouteWithFloor(1, QPointF(0, 0), {}, cb),
            "/museum/app/museum/routes/customroute?x=0.000000&y=0.000000&fCode=1&routs=&isIn=1"},
        {DataManager::loadCustomRouteWithFloor(1, QPointF(10, 20), {point(0, 12), point(1, 34)}, cb),
            "/museum/app/museum/routes/customroute?x=10.000000&y=20.000000&fCode=1&routs=0,12;1,34;&isIn=1"},
        {DataManager::loadRouteWithKeyword(QStringLiteral("霸王 龙&x=1"), cb),
            "/museum/app/museum/routes/searchKeyword?keyword=%E9%9C%B8%E7%8E%8B%20%E9%BE%99%26x%3D1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(target(c.request).toStdString(), c.target);
    }
}

TEST_F(RoutesServiceTest, SearchFacilitiesAndPaths)
{
    const auto [found, ok] =
        run<QList<InfoItemPtr>>([](auto cb) { return DataManager::loadRouteWithKeyword(QStringLiteral("龙"), cb); });
    ASSERT_TRUE(ok);
    ASSERT_FALSE(found.isEmpty());
    // The server decodes the query back to the exact keyword that was passed in.
    EXPECT_EQ(seen("museum/app/museum/routes/searchKeyword").query.value("keyword"), QStringLiteral("龙"));

    // "&" stays inside the keyword: nothing matches it.
    const auto [none, noneOk] =
        run<QList<InfoItemPtr>>([](auto cb) { return DataManager::loadRouteWithKeyword("x&keyword=龙", cb); });
    // An empty answer still counts as success.
    EXPECT_TRUE(noneOk);
    EXPECT_TRUE(none.isEmpty());

    const auto [facilities, facilitiesOk] =
        run<QList<InfoItemPtr>>([](auto cb) { return DataManager::loadFacilityWithFloor(2, QPointF(0, 0), cb); });
    EXPECT_TRUE(facilitiesOk);

    const auto [path, pathOk] = run<QList<InfoItemPtr>>(
        [&](auto cb) { return DataManager::loadPathWithFloor(1, QPointF(0, 0), found.first(), cb); });
    ASSERT_TRUE(pathOk);
    ASSERT_FALSE(path.isEmpty());
    for (const InfoItemPtr& p : path) {
        EXPECT_GE(p->floorCode().longLongValue(), 1);
        EXPECT_LE(p->floorCode().longLongValue(), 5);
    }

    const auto [through, throughOk] = run<QList<InfoItemPtr>>(
        [&](auto cb) { return DataManager::loadCustomRouteWithFloor(1, QPointF(100, 100), found.mid(0, 2), cb); });
    EXPECT_TRUE(throughOk);
    EXPECT_FALSE(through.isEmpty());
}

TEST_F(RoutesServiceTest, RecommendedAndMostLikedRoutes)
{
    const auto [routes, ok] =
        run<QList<RecommendRouteItemPtr>>([](auto cb) { return DataManager::loadRecommendRoutes(cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(routes.size(), 4);
    EXPECT_EQ(routes.first()->title(), QStringLiteral("恐龙时代之旅"));
    // The first recommended route carries five rooms, each with a title.
    EXPECT_EQ(routes.first()->routesRooms().size(), 5);
    EXPECT_FALSE(routes.first()->routesRooms().first()->title().isEmpty());

    const auto [path, pathOk] = run<QList<InfoItemPtr>>(
        [&](auto cb) { return DataManager::loadInfoItemsWithRecommendRoute(routes.first(), cb); });
    ASSERT_TRUE(pathOk);
    EXPECT_FALSE(path.isEmpty());
    // Its path is fetched from the recommend endpoint numbered by that route, requested exactly
    // once.
    EXPECT_EQ(countSeen("museum/app/museum/routes/recommend/1"), 1);

    const auto [stops, stopsOk] = run<QList<InfoItemPtr>>([](auto cb) { return DataManager::loadPraiseRoute(cb); });
    ASSERT_TRUE(stopsOk);
    ASSERT_EQ(stops.size(), 5);
    EXPECT_EQ(stops.first()->sid().longLongValue(), 2);
    EXPECT_FALSE(stops.first()->praise().isNil());
    const auto [guide, guideOk] =
        run<QList<InfoItemPtr>>([](auto cb) { return DataManager::loadPraiseRouteInfoItems(cb); });
    EXPECT_TRUE(guideOk);
    EXPECT_FALSE(guide.isEmpty());
}

TEST_F(RoutesServiceTest, SaveListAndDeleteOwnRoutes)
{
    const QList<CustomRouteItemPtr> before = routesOf(2);
    // The demo data starts visitor 2 with one route of two stops, the first with id 4.
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first()->routes().size(), 2);
    EXPECT_EQ(before.first()->routes().first()->sid().longLongValue(), 4);

    // The name holds a space and "&", so the form must carry it whole.
    const QString name = QStringLiteral("我的路线2 & 更多");
    const auto [saved, savedOk] = runStarted<bool>([&](auto cb) {
        DataManager::postCustomRoutes({point(1, 2), point(0, 12)}, visitor(2), name, cb);
    });
    EXPECT_TRUE(saved);
    EXPECT_TRUE(savedOk);
    // The form carries the user id, the name unchanged and the stops as "type,sid;" in list order.
    EXPECT_EQ(seen("museum/app/museum/routes/customroute").form,
        (QMap<QString, QString>{{"userId", "2"}, {"routeName", name}, {"routs", "1,2;0,12;"}}));

    const CustomRouteItemPtr mine = titled(routesOf(2), name);
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->routes().size(), 2);
    // The stop order survives the round trip: the second stop is the one with id 12.
    EXPECT_EQ(mine->routes().at(1)->sid().longLongValue(), 12);
    EXPECT_TRUE(mine->createDate().isValid());

    const auto [deleted, deletedOk] = runStarted<bool>([&](auto cb) { DataManager::deleteCustomRoute(mine, cb); });
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(deletedOk);
    // Deletion is a POST to the custom-route path ending in the route's id.
    EXPECT_EQ(seen(QStringLiteral("museum/app/museum/routes/customroute/%1").arg(mine->sid().longLongValue())).method,
        "POST");
    EXPECT_FALSE(titled(routesOf(2), name));
    // After deletion, only the route visitor 2 started with is left.
    EXPECT_EQ(routesOf(2).size(), 1);
}

TEST_F(RoutesServiceTest, TheServerDecidesHowManyRoutesAVisitorKeeps)
{
    // Visitor 1 keeps two routes; the third is taken, the fourth refused.
    EXPECT_EQ(runStarted<bool>([](auto cb) { DataManager::postCustomRoutes({}, visitor(1), "3", cb); }),
        std::make_pair(true, true));
    EXPECT_EQ(runStarted<bool>([](auto cb) { DataManager::postCustomRoutes({}, visitor(1), "4", cb); }),
        std::make_pair(false, false));
    // The accepted route brings visitor 1 to three.
    EXPECT_EQ(routesOf(1).size(), 3);
}

TEST_F(RoutesServiceTest, AreaMessagesAreTheSameEverywhere)
{
    // Returns an empty LocateItem whatever type is passed.
    auto area = [](int type) {
        auto locate = std::make_shared<LocateItem>();
        Q_UNUSED(type);
        return locate;
    };
    const auto [messages, ok] =
        run<QList<MessageItemPtr>>([&](auto cb) { return DataManager::loadMessageWithLocateItem(area(1), cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.first()->title(), QStringLiteral("欢迎光临"));
    EXPECT_EQ(messages.last()->messageType(), 3);
    EXPECT_FALSE(messages.first()->date().isNil());
    const auto [again, againOk] =
        run<QList<MessageItemPtr>>([&](auto cb) { return DataManager::loadMessageWithLocateItem(nullptr, cb); });
    EXPECT_TRUE(againOk);
    // Both loads requested message 47, so the second answer did not come from a cache.
    EXPECT_EQ(countSeen("museum/app/message/47"), 2);

    // Once the endpoint's answer is malformed, the load reports failure and an empty list.
    museum.setFault("museum/app/message/47", museumserver::Fault::malformed());
    const auto [broken, brokenOk] =
        run<QList<MessageItemPtr>>([&](auto cb) { return DataManager::loadMessageWithLocateItem(nullptr, cb); });
    EXPECT_FALSE(brokenOk);
    EXPECT_TRUE(broken.isEmpty());
}
