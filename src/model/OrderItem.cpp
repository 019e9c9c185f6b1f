/*
 * Builds booking records from server entries. fromEntry reads one object's fields, and readOrders
 * applies it to each entry of the result list, passing withPoint through so that map marker lists
 * also get coordinates.
 */
#include "model/OrderItem.h"

#include "model/RecordReading.h"

using namespace model;

OrderItemPtr OrderItem::fromEntry(const QJsonObject& o, bool withPoint)
{
    auto item = std::make_shared<OrderItem>();
    item->setSid(read::number(o, "id"));
    item->setScheduleId(read::number(o, "scheduleId"));
    item->setPreorderType(read::integer(o, "type"));
    item->setCid(read::number(o, "cId"));
    item->setName(read::text(o, "name"));
    item->setAddress(read::text(o, "address"));
    item->setBookCode(read::number(o, "bookCode"));
    item->setBookNum(read::number(o, "bookNum"));
    item->setBookDate(read::text(o, "bookDate"));
    item->setBeginTime(read::text(o, "beginTime"));
    item->setCheck(read::boolean(o, "check"));
    // Without withPoint, pt keeps its default and "x" and "y" are not read at all.
    if (withPoint) {
        item->setPt(read::point(o, "x", "y"));
    }
    return item;
}

void OrderItem::readOrders(const QJsonValue& result, bool withPoint, QList<OrderItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [withPoint](const QJsonObject& o) { return fromEntry(o, withPoint); });
}
