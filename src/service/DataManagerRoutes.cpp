// Visit routes: target search, facilities, recommended and most-liked
// routes, paths through the building, and the visitor's own routes.
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/CustomRouteItem.h"
#include "model/InfoItem.h"
#include "model/RecommendRouteItem.h"
#include "model/User.h"

namespace {

// Each path is appended to endpoint::server() by the "%@%@" formats below. customroute serves
// three calls: the custom path search as a query, the save as a form post, and the delete with the
// route's sid as an extra segment.
const char* const kRouteSearchKeywordPath = "museum/app/museum/routes/searchKeyword";
const char* const kPublicsPath = "museum/app/museum/routes/publics";
const char* const kRecommendPath = "museum/app/museum/routes/recommend";
const char* const kRoutePraisePath = "museum/app/museum/routes/praise";
const char* const kPraiseGuidePath = "museum/app/museum/routes/praise/guide";
const char* const kPathfindingPath = "museum/app/museum/routes/pathfinding";
const char* const kCustomRoutePath = "museum/app/museum/routes/customroute";
const char* const kUserListPath = "museum/app/museum/routes/customroute/userlist";

// The comparison is exact, so only (0, 0) counts as "no known position", and the callers then
// leave x and y out of the query. Any other point, however close to the origin, is sent.
bool isZero(const QPointF& point) { return point.x() == 0 && point.y() == 0; }

// The recommended-route, most-liked guide, pathfinding and custom-route loads share this helper.
// All of them answer with path points read by convertToInfosWithRecommedRequest, and the request
// is returned without being started.
DataRequestPtr pathRequest(const QString& text, DataManager::PointsCallback callback)
{
    return DataManager::requestWithURL(
        endpoint::makeURL(text),
        endpoint::thenParse<QList<InfoItemPtr>>(std::move(callback), &DataManager::convertToInfosWithRecommedRequest));
}

// Starts a silent request whose outcome is the success parser's.
void startSuccessRequest(const DataRequestPtr& request)
{
    // The HUD is turned off before starting, so the save and the delete run without one. These two
    // are the only calls in this file that start their own request.
    request->setShowHUD(false);
    request->startAsynchronous();
}

} // namespace

DataRequestPtr DataManager::loadRouteWithKeyword(const QString& keyword, PointsCallback callback)
{
    // The keyword goes through queryValue so that characters such as a space or "&" stay inside
    // the one keyword value instead of splitting the query.
    const QString text = endpoint::format("%@%@?keyword=%@",
                                          {endpoint::server(), kRouteSearchKeywordPath, endpoint::queryValue(keyword)});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<InfoItemPtr>>(
                                                       std::move(callback), &DataManager::convertToInfosWithRequest));
}

DataRequestPtr DataManager::loadFacilityWithFloor(int floor, const QPointF& point, PointsCallback callback)
{
    // For floor 2 at (0, 0) the query is just "?fCode=2". At any other point it becomes
    // "?fCode=2&x=…&y=…", carrying the point's coordinates.
    const QString text = isZero(point) ? endpoint::format("%@%@?fCode=%i", {endpoint::server(), kPublicsPath, floor})
                                       : endpoint::format("%@%@?fCode=%i&x=%f&y=%f", {endpoint::server(), kPublicsPath,
                                                                                      floor, point.x(), point.y()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<InfoItemPtr>>(
                                                       std::move(callback), &DataManager::convertToInfosWithRequest));
}

DataRequestPtr DataManager::loadRecommendRoutes(RecommendRoutesCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kRecommendPath});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QList<RecommendRouteItemPtr>>(
                              std::move(callback), &DataManager::convertToRecommendRouteWithRequest));
}

DataRequestPtr DataManager::loadInfoItemsWithRecommendRoute(const RecommendRouteItemPtr& route, PointsCallback callback)
{
    // The route's sid becomes a path segment after the recommend path, so one route's guide points
    // come from "…/routes/recommend/<sid>".
    return pathRequest(
        endpoint::format("%@%@/%li", {endpoint::server(), kRecommendPath, endpoint::fieldsOf(route).sid()}),
        std::move(callback));
}

DataRequestPtr DataManager::loadPraiseRoute(PointsCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kRoutePraisePath});
    // Unlike the guide load below, this reply is read by readPraiseStops rather than as path
    // points.
    return requestWithURL(
        endpoint::makeURL(text),
        endpoint::thenParse<QList<InfoItemPtr>>(std::move(callback), &DataManager::convertToInfosWithPraiseRequest));
}

DataRequestPtr DataManager::loadPraiseRouteInfoItems(PointsCallback callback)
{
    return pathRequest(endpoint::format("%@%@", {endpoint::server(), kPraiseGuidePath}), std::move(callback));
}

DataRequestPtr DataManager::loadPathWithFloor(int floor, const QPointF& point, const InfoItemPtr& target,
                                              PointsCallback callback)
{
    // goal supplies the type and sid that name the destination, and isIn is always 1. Traced with
    // floor 2, point (0, 0) and a target of sid 142 and type 0, the query is
    // "?fCode=2&type=0&cid=142&isIn=1", with no x or y.
    const InfoItem& goal = endpoint::fieldsOf(target);
    const QString text =
        isZero(point) ? endpoint::format("%@%@?fCode=%i&type=%i&cid=%li&isIn=%i",
                                         {endpoint::server(), kPathfindingPath, floor, goal.type(), goal.sid(), 1})
                      : endpoint::format("%@%@?x=%f&y=%f&fCode=%i&type=%i&cid=%li&isIn=%i",
                                         {endpoint::server(), kPathfindingPath, point.x(), point.y(), floor,
                                          goal.type(), goal.sid(), 1});
    return pathRequest(text, std::move(callback));
}

DataRequestPtr DataManager::loadCustomRouteWithFloor(int floor, const QPointF& point, const QList<InfoItemPtr>& routes,
                                                     PointsCallback callback)
{
    // Unlike the facility and pathfinding loads, x and y are always sent, even for (0, 0). The
    // stops are encoded by CustomRouteItem::routsWithInfoItems under the key "routs", the same
    // encoding and key that postCustomRoutes saves with.
    const QString text = endpoint::format("%@%@?x=%f&y=%f&fCode=%i&routs=%@&isIn=%i",
                                          {endpoint::server(), kCustomRoutePath, point.x(), point.y(), floor,
                                           CustomRouteItem::routsWithInfoItems(routes), 1});
    return pathRequest(text, std::move(callback));
}

void DataManager::postCustomRoutes(const QList<InfoItemPtr>& routes, const UserPtr& user, const QString& routeName,
                                   SuccessCallback callback)
{
    // Nothing is returned: the request is started here, and the outcome reaches the caller only
    // through callback, as parsed by convertToSuccessWithRequest.
    const QString text = endpoint::format("%@%@", {endpoint::server(), kCustomRoutePath});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<bool>(std::move(callback), &DataManager::convertToSuccessWithRequest));
    // The user's sid is sent as its description text. routeName is passed as given.
    endpoint::setFormPost(request, {{"userId", endpoint::fieldsOf(user).sid.description()},
                                    {"routeName", routeName},
                                    {"routs", CustomRouteItem::routsWithInfoItems(routes)}});
    startSuccessRequest(request);
}

DataRequestPtr DataManager::loadUserCustomRouteWithUser(const UserPtr& user, CustomRoutesCallback callback)
{
    const QString text = endpoint::format("%@%@/%i", {endpoint::server(), kUserListPath, endpoint::fieldsOf(user).sid});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<CustomRouteItemPtr>>(
                                                       std::move(callback), &DataManager::convertToRoutesWithRequest));
}

void DataManager::deleteCustomRoute(const CustomRouteItemPtr& route, SuccessCallback callback)
{
    // The route to delete is named only by its sid in the path, and the empty form post carries no
    // fields.
    const QString text =
        endpoint::format("%@%@/%i", {endpoint::server(), kCustomRoutePath, endpoint::fieldsOf(route).sid()});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<bool>(std::move(callback), &DataManager::convertToSuccessWithRequest));
    endpoint::setFormPost(request, {});
    startSuccessRequest(request);
}

// ---- Parsers ----

void DataManager::convertToRecommendRouteWithRequest(const DataRequestPtr& request,
                                                     const RecommendRoutesCallback& callback)
{
    // Routes are read from the reply's "result" into a local list, which is then assigned, so
    // result receives the list exactly as readRoutes left it.
    endpoint::parseRequest<QList<RecommendRouteItemPtr>>(
        request, callback, [](const QJsonObject& json, QList<RecommendRouteItemPtr>& result) {
            QList<RecommendRouteItemPtr> routes;
            RecommendRouteItem::readRoutes(json.value("result"), routes);
            result = routes;
        });
}

void DataManager::convertToInfosWithRecommedRequest(const DataRequestPtr& request, const PointsCallback& callback)
{
    // Every load that goes through pathRequest is parsed here, reading the "result" value as path
    // points.
    endpoint::parseRequest<QList<InfoItemPtr>>(request, callback,
                                               [](const QJsonObject& json, QList<InfoItemPtr>& result) {
                                                   routepoints::readPathPoints(json.value("result"), result);
                                               });
}

void DataManager::convertToInfosWithPraiseRequest(const DataRequestPtr& request, const PointsCallback& callback)
{
    endpoint::parseRequest<QList<InfoItemPtr>>(request, callback,
                                               [](const QJsonObject& json, QList<InfoItemPtr>& result) {
                                                   routepoints::readPraiseStops(json.value("result"), result);
                                               });
}

void DataManager::convertToRoutesWithRequest(const DataRequestPtr& request, const CustomRoutesCallback& callback)
{
    // The summary batch in DataManagerSummary.cpp also uses this parser to read its saved-routes
    // member.
    endpoint::parseRequest<QList<CustomRouteItemPtr>>(request, callback,
                                                      [](const QJsonObject& json, QList<CustomRouteItemPtr>& result) {
                                                          CustomRouteItem::readRoutes(json.value("result"), result);
                                                      });
}
