#pragma once

#include "model/InfoItem.h"
#include "model/Value.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A route a signed-in visitor made and stored on the server.
class CustomRouteItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // "我的路线1" to "我的路线3" as the route screen names them.
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QDateTime& createDate() const { return createDate_; }
    void setCreateDate(const QDateTime& d) { createDate_ = d; }
    // Stops in order: title, iconPath ("titlePic"), sid ("entityId") and
    // type ("entityType").
    const QList<InfoItemPtr>& routes() const { return routes_; }
    void setRoutes(const QList<InfoItemPtr>& r) { routes_ = r; }

    // The visitor's routes of a "result" list; routes read before a reading
    // failure stay in `into`.
    static void readRoutes(const QJsonValue& result, QList<std::shared_ptr<CustomRouteItem>>& into);

    // The "routs" text naming chosen stops: "<type>,<sid>;" for each stop in
    // order, e.g. "0,12;1,34;"; empty for no stops.
    static QString routsWithInfoItems(const QList<InfoItemPtr>& stops);

private:
    model::Value sid_;
    QString title_;
    QDateTime createDate_;
    QList<InfoItemPtr> routes_;
};
using CustomRouteItemPtr = std::shared_ptr<CustomRouteItem>;

// A route stop as a record of its own; nothing makes one.
class RouteItem {
public:
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& titlePic() const { return titlePic_; }
    void setTitlePic(const QString& t) { titlePic_ = t; }
    const model::Value& sequence() const { return sequence_; }
    const model::Value& infoId() const { return infoId_; }
    void setInfoId(const model::Value& v) { infoId_ = v; }

private:
    QString name_;
    QString titlePic_;
    model::Value sequence_;
    model::Value infoId_;
};
using RouteItemPtr = std::shared_ptr<RouteItem>;
