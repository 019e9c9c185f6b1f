/*
 * Reads the visitor's stored routes, each with its stops from a nested "list", and builds the
 * routs text from a list of stops.
 */
#include "model/CustomRouteItem.h"

#include "model/MissingRecord.h"
#include "model/RecordDates.h"
#include "model/RecordReading.h"

using namespace model;

void CustomRouteItem::readRoutes(const QJsonValue& result, QList<CustomRouteItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto route = std::make_shared<CustomRouteItem>();
        route->setSid(read::number(o, "id"));
        route->setTitle(read::text(o, "title"));
        // createDate comes as an epoch value here, unlike the text dates of comments.
        route->setCreateDate(read::epochDate(o, "createDate"));
        QList<InfoItemPtr> stops;
        const QJsonArray entries = read::list(o, "list");
        // A stop that fails to read throws out of both loops, so its route is never appended.
        appendEach(entries, stops, [](const QJsonObject& s) {
            auto stop = std::make_shared<InfoItem>();
            stop->setTitle(read::text(s, "name"));
            stop->setIconPath(read::text(s, "titlePic"));
            stop->setSid(read::number(s, "entityId"));
            stop->setType(read::integer(s, "entityType"));
            return stop;
        });
        route->setRoutes(stops);
        return route;
    });
}

QString CustomRouteItem::routsWithInfoItems(const QList<InfoItemPtr>& stops)
{
    QString text = QStringLiteral(""); // empty, not null: "%@" of it is empty too
    for (const InfoItemPtr& stop : stops) {
        const InfoItem& fields = fieldsOf(stop);
        // One stop of type 2 and sid 7 adds "2,7;"; the sid is written as a 64-bit integer.
        text += QString::number(fields.type()) + QLatin1Char(',') + QString::number(fields.sid().longLongValue()) +
                QLatin1Char(';');
    }
    return text;
}
