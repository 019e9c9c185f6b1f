#pragma once

#include "model/InfoItem.h"
#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A visit route prepared by the museum.
class RecommendRouteItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QString& introduction() const { return introduction_; }
    void setIntroduction(const QString& t) { introduction_ = t; }
    // Stops in order: sid, title, iconPath and type.
    const QList<InfoItemPtr>& routesRooms() const { return routesRooms_; }
    void setRoutesRooms(const QList<InfoItemPtr>& r) { routesRooms_ = r; }

    // The routes of a "result" list; a route without "routeRooms" has no
    // stops. Throws model::ReadError for a value of the wrong kind.
    static void readRoutes(const QJsonValue& result, QList<std::shared_ptr<RecommendRouteItem>>& into);

private:
    model::Value sid_;
    QString title_;
    QString introduction_;
    QList<InfoItemPtr> routesRooms_;
};
using RecommendRouteItemPtr = std::shared_ptr<RecommendRouteItem>;

// Path points and route stops that the route operations read into InfoItems.
namespace routepoints {
// Path points ("result" list of {"fCode", "x", "y"}): floorCode and pt
// (single-precision, unscaled). Points read before a failure stay in `into`.
void readPathPoints(const QJsonValue& result, QList<InfoItemPtr>& into);
// The stops of the most-liked route: sid, title ("name"), iconPath ("icon"),
// praise ("praiseNum"), floorCode and type.
void readPraiseStops(const QJsonValue& result, QList<InfoItemPtr>& into);
} // namespace routepoints
