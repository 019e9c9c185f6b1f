/*
 * Reads a result list of visits into TourItems, one per entry, taking id, type, name, titlePic as
 * icon path and the time text unchanged.
 */
#include "model/TourItem.h"

#include "model/RecordReading.h"

using namespace model;

void TourItem::readTours(const QJsonValue& result, QList<TourItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto item = std::make_shared<TourItem>();
        item->setSid(read::number(o, "id"));
        item->setType(read::integer(o, "type"));
        item->setName(read::text(o, "name"));
        item->setIconPath(read::text(o, "titlePic"));
        item->setTime(read::text(o, "time"));
        return item;
    });
}
