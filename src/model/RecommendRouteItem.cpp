/*
 * Reads the route replies into records: readRoutes builds each route and, inside it, an InfoItem
 * per stop from "routeRooms", while readPathPoints and readPraiseStops read flat result lists into
 * InfoItems. Each appends entry by entry through appendEach, and every member goes through the
 * model::read helpers, so the same conversions and kind checks apply as in the other records.
 */
#include "model/RecommendRouteItem.h"

#include "model/RecordReading.h"

using namespace model;

void RecommendRouteItem::readRoutes(const QJsonValue& result, QList<RecommendRouteItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto route = std::make_shared<RecommendRouteItem>();
        route->setSid(read::number(o, "id"));
        route->setTitle(read::text(o, "title"));
        route->setIntroduction(read::text(o, "introduction"));
        QList<InfoItemPtr> stops;
        const QJsonArray rooms = read::list(o, "routeRooms");
        // The inner appendEach fills a local list that is set on the route only after every stop
        // is read.
        appendEach(rooms, stops, [](const QJsonObject& s) {
            auto stop = std::make_shared<InfoItem>();
            stop->setSid(read::number(s, "id"));
            stop->setTitle(read::text(s, "name"));
            stop->setIconPath(read::text(s, "icon"));
            stop->setType(read::integer(s, "type"));
            return stop;
        });
        route->setRoutesRooms(stops);
        return route;
    });
}

void routepoints::readPathPoints(const QJsonValue& result, QList<InfoItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto point = std::make_shared<InfoItem>();
        point->setFloorCode(read::number(o, "fCode"));
        // x and y are read as single-precision and widened, so 0.1 arrives as 0.100000001490116
        // rather than the reply's double.
        point->setPt(read::point(o, "x", "y"));
        return point;
    });
}

void routepoints::readPraiseStops(const QJsonValue& result, QList<InfoItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto stop = std::make_shared<InfoItem>();
        stop->setSid(read::number(o, "id"));
        stop->setTitle(read::text(o, "name"));
        stop->setIconPath(read::text(o, "icon"));
        stop->setPraise(read::number(o, "praiseNum"));
        stop->setFloorCode(read::number(o, "floorCode"));
        stop->setType(read::integer(o, "type"));
        return stop;
    });
}
