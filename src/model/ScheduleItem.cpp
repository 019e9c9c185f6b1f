#include "model/ScheduleItem.h"

#include "model/RecordReading.h"

using namespace model;

ScheduleItemPtr ScheduleItem::fromEntry(const QJsonObject& o, int preorderType)
{
    auto item = std::make_shared<ScheduleItem>();
    item->setSid(read::number(o, "id"));
    item->setBeginTime(read::text(o, "beginTime"));
    item->setAddress(read::text(o, "addressName"));
    item->setCid(read::number(o, "cId"));
    item->setInfoItemType(read::integer(o, "pointType"));
    item->setPreoderType(preorderType);
    item->setBookNum(read::number(o, "bookNum"));
    item->setBookCode(read::number(o, "bookCode"));
    // A slot is for groups when the server says so, not merely when it sends
    // the member: "isGroup": false is an ordinary slot.
    item->setIsGroup(read::boolean(o, "isGroup"));
    return item;
}

void ScheduleItem::readSchedules(const QJsonValue& result, int preorderType, QList<ScheduleItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [preorderType](const QJsonObject& o) { return fromEntry(o, preorderType); });
}
