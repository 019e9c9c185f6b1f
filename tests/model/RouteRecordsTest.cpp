// Readers of the route and message replies; the "routs" text.
#include "model/CustomRouteItem.h"
#include "model/MessageItem.h"
#include "model/RecommendRouteItem.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using testsupport::json;

// A stop with only a type and a numeric id, the two values that the routs text is built from.
InfoItemPtr stop(int type, qint64 id)
{
    auto info = std::make_shared<InfoItem>();
    info->setType(type);
    info->setSid(model::Value(id));
    return info;
}

} // namespace

TEST(Routs, TypeCommaIdSemicolonPerStop)
{
    // Every stop, the last one included, ends with a semicolon after its type and id.
    EXPECT_EQ(CustomRouteItem::routsWithInfoItems({stop(0, 12), stop(1, 34)}), "0,12;1,34;");
    EXPECT_EQ(CustomRouteItem::routsWithInfoItems({}), "");
    EXPECT_FALSE(CustomRouteItem::routsWithInfoItems({}).isNull()); // goes into URLs as an empty value
    auto textId = stop(8, 0);
    // A text id is written as it stands.
    textId->setSid(model::Value("56"));
    EXPECT_EQ(CustomRouteItem::routsWithInfoItems({textId}), "8,56;");
}

TEST(RecommendRoutes, StopsInOrderAndRoutesWithoutStops)
{
    QList<RecommendRouteItemPtr> routes;
    // Stops come from routeRooms in order. name feeds title, icon feeds iconPath, and the text
    // type "1" reads as 1.
    RecommendRouteItem::readRoutes(json(R"([
        {"id":1,"title":"恐龙之旅","introduction":"i","routeRooms":[{"id":2,"name":"霸王龙","icon":"a.png","type":"1"},
                                                               {"id":3,"name":"三角龙","type":0}]},
        {"id":2,"title":"空"}])"),
        routes);
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(routes[0]->title(), QStringLiteral("恐龙之旅"));
    EXPECT_EQ(routes[0]->introduction(), "i");
    ASSERT_EQ(routes[0]->routesRooms().size(), 2);
    EXPECT_EQ(routes[0]->routesRooms()[0]->title(), QStringLiteral("霸王龙"));
    EXPECT_EQ(routes[0]->routesRooms()[0]->iconPath(), "a.png");
    EXPECT_EQ(routes[0]->routesRooms()[0]->type(), 1);
    EXPECT_EQ(routes[0]->routesRooms()[1]->sid().longLongValue(), 3);
    // A route without routeRooms gets an empty stop list rather than failing.
    EXPECT_TRUE(routes[1]->routesRooms().isEmpty());
    // routeRooms given as an object instead of a list throws.
    EXPECT_THROW(RecommendRouteItem::readRoutes(json(R"([{"routeRooms":{}}])"), routes), model::ReadError);
}

TEST(CustomRoutes, StopsTakeTheirIdAndTypeFromTheEntity)
{
    QList<CustomRouteItemPtr> routes;
    // Each list entry takes its id from entityId and its type from entityType, so the entry's own
    // id 99 and type 7 are ignored. createDate is in milliseconds since the epoch, so 86400000 is
    // one day after it.
    CustomRouteItem::readRoutes(json(R"([{"id":4,"title":"我的路线1","createDate":86400000,
        "list":[{"id":99,"type":7,"name":"霸王龙","titlePic":"t.png","entityId":12,"entityType":"1"}]}])"),
        routes);
    ASSERT_EQ(routes.size(), 1);
    EXPECT_EQ(routes[0]->sid().longLongValue(), 4);
    EXPECT_EQ(routes[0]->title(), QStringLiteral("我的路线1"));
    EXPECT_EQ(routes[0]->createDate().toMSecsSinceEpoch(), 86400000);
    ASSERT_EQ(routes[0]->routes().size(), 1);
    const InfoItemPtr s = routes[0]->routes().first();
    EXPECT_EQ(s->sid().longLongValue(), 12);
    EXPECT_EQ(s->type(), 1);
    EXPECT_EQ(s->title(), QStringLiteral("霸王龙"));
    EXPECT_EQ(s->iconPath(), "t.png");

    QList<CustomRouteItemPtr> partial;
    // The second route's list holds a number, so reading throws after the first route has been
    // appended.
    EXPECT_THROW(CustomRouteItem::readRoutes(json(R"([{"id":1},{"list":[1]}])"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);
}

TEST(RoutePoints, PathPointsAndPraiseStops)
{
    QList<InfoItemPtr> points;
    // fCode feeds floorCode, x may be a numeric text, and negative coordinates are kept.
    routepoints::readPathPoints(json(R"([{"fCode":2,"x":"2672.5","y":2504},{"fCode":3,"x":-999,"y":0}])"), points);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0]->floorCode().longLongValue(), 2);
    EXPECT_EQ(points[0]->pt(), QPointF(2672.5, 2504));
    EXPECT_EQ(points[1]->pt().x(), -999);

    QList<InfoItemPtr> stops;
    routepoints::readPraiseStops(
        json(R"([{"id":5,"name":"n","icon":"i","praiseNum":"12","floorCode":1,"type":8}])"), stops);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0]->praise().description(), "12");
    EXPECT_EQ(stops[0]->type(), 8);
    EXPECT_EQ(stops[0]->title(), "n");

    QList<InfoItemPtr> partial;
    EXPECT_THROW(routepoints::readPathPoints(json(R"([{"x":1},{"x":[1]}])"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);
}

TEST(Messages, ListInOrder)
{
    // createDate stays as the raw value sent, text or number, and the text type "2" reads as 2.
    const QList<MessageItemPtr> messages = MessageItem::readMessages(json(R"([
        {"id":1,"title":"闭馆通知","contents":"c","createDate":"2024-01-01 10:00:00","type":"2"},
        {"id":2},{"id":3,"createDate":1700000000000}])"));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0]->title(), QStringLiteral("闭馆通知"));
    EXPECT_EQ(messages[0]->content(), "c");
    EXPECT_EQ(messages[0]->date().description(), "2024-01-01 10:00:00"); // as sent
    EXPECT_EQ(messages[0]->messageType(), 2);
    EXPECT_EQ(messages[2]->date().json().toDouble(), 1700000000000.0);
    // An empty list and null both give no messages. Any other non-list reply, or a list holding a
    // non-object, throws.
    EXPECT_TRUE(MessageItem::readMessages(json("[]")).isEmpty());
    EXPECT_TRUE(MessageItem::readMessages(json("null")).isEmpty());
    for (const char* bad : {R"({"id":1})", R"([1])", R"("x")"}) {
        EXPECT_THROW(MessageItem::readMessages(json(bad)), model::ReadError) << bad;
    }
}
