/*
 * Turns server JSON into activity records in three shapes, a current list entry, a detail and an
 * older list entry, each read member by member through the read helpers. The read functions unwrap
 * a reply's result and hand each element to the matching shape.
 */
#include "model/ActivityItem.h"

#include "model/RecordReading.h"

using namespace model;

QString ActivityItem::midnightEndTime(const QString& time)
{
    // Only the hour of an "HH:mm" time: a minute or second of "00" stays.
    if (time.startsWith(QLatin1String("00:"))) {
        // "00:30" becomes "24:30"; "10:00" and a bare "00" come back unchanged.
        return QStringLiteral("24:") + time.mid(3);
    }
    return time;
}

ActivityItemPtr ActivityItem::fromList(const QJsonObject& o)
{
    auto item = std::make_shared<ActivityItem>();
    item->setSid(read::number(o, "id"));
    item->setPerseonTypes(read::list(o, "personTypes"));
    item->setName(read::text(o, "title"));
    item->setTitlePic(read::text(o, "icon"));
    item->setContents(read::text(o, "contents"));
    item->setBrowseNum(read::number(o, "browseNum"));
    // Only the list shape reads activityPrompt.
    item->setActivityPrompt(read::text(o, "activityPrompt"));
    return item;
}

ActivityItemPtr ActivityItem::fromDetail(const QJsonObject& o)
{
    auto item = std::make_shared<ActivityItem>();
    item->setSid(read::number(o, "id"));
    item->setScheduleId(read::number(o, "scheduleId"));
    item->setName(read::text(o, "title"));
    item->setTitlePic(read::text(o, "icon"));
    item->setPics(read::texts(o, "pics"));
    item->setContents(read::text(o, "contents"));
    item->setAddress(read::text(o, "address"));
    item->setAddressType(read::integer(o, "addressType"));
    item->setActivityDate(read::scalar(o, "activityDate"));
    item->setBeginTime(read::text(o, "startDate"));
    // The end time goes through midnightEndTime; the start time is kept as sent.
    item->setEndTime(midnightEndTime(read::text(o, "endDate")));
    item->setPersonType(read::number(o, "personType"));
    item->setPerseonTypes(read::list(o, "personTypes"));
    // The server spells the booked day "bookdDate".
    item->readBooking(o, QStringLiteral("bookdDate"));
    return item;
}

ActivityItemPtr ActivityItem::fromOlderList(const QJsonObject& o)
{
    auto item = std::make_shared<ActivityItem>();
    item->setSid(read::number(o, "id"));
    item->setPerseonTypes(read::list(o, "personTypes"));
    // The older list names and pictures activities under "name" and "titlePic" instead of "title"
    // and "icon".
    item->setName(read::text(o, "name"));
    item->setTitlePic(read::text(o, "titlePic"));
    item->setContents(read::text(o, "contents"));
    item->setBrowseNum(read::number(o, "browseNum"));
    return item;
}

void ActivityItem::readPage(const QJsonValue& result, QList<ActivityItemPtr>& into)
{
    // Current lists arrive under "data" inside an object result; older lists are the result array
    // itself.
    const QJsonArray list = arrayOf(objectOf(result).value("data"));
    appendEach(list, into, fromList);
}

void ActivityItem::readOlderList(const QJsonValue& result, QList<ActivityItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, fromOlderList);
}

ActivityItemPtr ActivityItem::readDetail(const QJsonValue& result) { return fromDetail(objectOf(result)); }
