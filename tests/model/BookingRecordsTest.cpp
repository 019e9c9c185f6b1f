/*
 * Checks the readers that turn server JSON into film, activity, schedule-slot and order records.
 * Each test feeds literal JSON to a static reader and compares the accessors, including keys the
 * reader must ignore. The list, detail and older-list readers of one type take different keys, so
 * the tests plant the other readers' keys to show they are skipped. The shared helper
 * expectWrongKindsFail drives each single-entry reader twice: with an empty object, which must not
 * throw, and with an array or object under each key it reads, which must throw model::ReadError.
 */
#include "model/ActivityItem.h"
#include "model/FilmItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::json;

// Parses text with the support json helper and keeps its object form, for readers that take one
// QJsonObject entry rather than a whole result value.
QJsonObject object(const char* text) { return json(text).toObject(); }

// reader wraps one fromX call, and keys should list every key that reader takes; name and the key
// only label failing expectations.
void expectWrongKindsFail(const char* name, const QStringList& keys, const std::function<void(const QJsonObject&)>& reader)
{
    // An empty entry must read without throwing, so every key is optional to the reader.
    EXPECT_NO_THROW(reader(QJsonObject())) << name;
    for (const QString& key : keys) {
        // A scalar field accepts neither a one-element array nor a one-member object. Each goes
        // alone under a single key, so a throw points to that exact key.
        for (const QJsonValue& bad : {QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{{"a", 1}})}) {
            QJsonObject o;
            o.insert(key, bad);
            EXPECT_THROW(reader(o), model::ReadError) << name << " key \"" << key.toStdString() << "\"";
        }
    }
}

} // namespace

// List entries give "image" and "length", which land in titlePic and playTime; scheduleId stays
// nil because only the detail reader fills it.
TEST(FilmItem, ListAndDetailReadTheirOwnKeys)
{
    QList<FilmItemPtr> films;
    FilmItem::readPage(json(R"({"total": 1, "data": [{"id": 3, "name": "Ice age", "image": "f.png", "length": "95分钟",
        "introduction": "I", "browseNum": 40, "bookNum": 2, "filmPrompt": "Be early"}]})"),
                       films);
    ASSERT_EQ(films.size(), 1);
    const FilmItem& f = *films[0];
    EXPECT_EQ(f.sid().intValue(), 3);
    EXPECT_EQ(f.name(), "Ice age");
    EXPECT_EQ(f.titlePic(), "f.png");
    EXPECT_EQ(f.playTime(), "95分钟");
    EXPECT_EQ(f.introduction(), "I");
    EXPECT_EQ(f.browseNum().intValue(), 40);
    EXPECT_EQ(f.bookNum().intValue(), 2);
    EXPECT_EQ(f.filmPrompt(), "Be early");
    EXPECT_TRUE(f.scheduleId().isNil());

    // The detail reader puts "id" into scheduleId and leaves sid nil. It turns the string
    // "filemType" "2" into filmType 2 and ignores "filmType" 9. "pointType" becomes infoItemType,
    // and "filmPrompt" is not read.
    auto d = FilmItem::readDetail(json(R"({"id": 501, "name": "Ice age", "image": "f.png", "filemType": "2",
        "filmType": 9, "releaseDate": "2016-03-01", "endDate": 1457000000000, "playBeginTime": "10:00",
        "length": "95", "screenings": 4, "address": "Theatre", "introduction": "I", "maxBookNum": 5, "bookNum": 1,
        "browseNum": 41, "bookCode": 8812, "bookDate": "2016-03-05", "check": 1, "bookId": 77, "cId": 3,
        "pointType": 7, "filmPrompt": "not in the detail"})"));
    EXPECT_TRUE(d->sid().isNil());
    EXPECT_EQ(d->scheduleId().intValue(), 501);
    EXPECT_EQ(d->filmType(), 2);
    EXPECT_EQ(d->beginTime().description(), "2016-03-01"); // dates stay as sent
    // A numeric endDate is also kept as its digits rather than turned into a time.
    EXPECT_EQ(d->endTime().description(), "1457000000000");
    EXPECT_EQ(d->playBeginTime(), "10:00");
    EXPECT_EQ(d->screenings().intValue(), 4);
    EXPECT_EQ(d->address(), "Theatre");
    EXPECT_EQ(d->maxBookNum().intValue(), 5);
    EXPECT_EQ(d->bookCode().intValue(), 8812);
    EXPECT_EQ(d->bookDate().description(), "2016-03-05");
    EXPECT_TRUE(d->check());
    EXPECT_EQ(d->bookId().intValue(), 77);
    EXPECT_EQ(d->cId().intValue(), 3);
    EXPECT_EQ(d->infoItemType(), 7);
    EXPECT_TRUE(d->filmPrompt().isNull());

    // check is true for true, 1 and the string "1", and false when absent, false, 0 or null.
    for (const char* check : {R"({"check": true})", R"({"check": 1})", R"({"check": "1"})"}) {
        EXPECT_TRUE(FilmItem::readDetail(json(check))->check()) << check;
    }
    for (const char* check : {R"({})", R"({"check": false})", R"({"check": 0})", R"({"check": null})"}) {
        EXPECT_FALSE(FilmItem::readDetail(json(check))->check()) << check;
    }

    // The older list is "result" itself, with keys of its own.
    QList<FilmItemPtr> older;
    // The older list reads "titlePic" and "playTime". The "image" and "length" members set to "no"
    // must not reach those fields.
    FilmItem::readOlderList(json(R"([{"id": 1, "name": "Ice Age", "titlePic": "t.png", "playTime": "90",
        "introduction": "I", "bookNum": 3, "browseNum": 12, "image": "no", "length": "no"}])"),
                            older);
    ASSERT_EQ(older.size(), 1);
    EXPECT_EQ(older[0]->sid().intValue(), 1);
    EXPECT_EQ(older[0]->name(), "Ice Age");
    EXPECT_EQ(older[0]->titlePic(), "t.png");
    EXPECT_EQ(older[0]->playTime(), "90");
    EXPECT_EQ(older[0]->introduction(), "I");
    EXPECT_EQ(older[0]->bookNum().intValue(), 3);
    EXPECT_EQ(older[0]->browseNum().intValue(), 12);

    // An empty data array adds nothing, and no total member is needed.
    QList<FilmItemPtr> none;
    FilmItem::readPage(json(R"({"data": []})"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ActivityItem, ListAndDetailReadTheirOwnKeys)
{
    // The list entry reads "title" into name and "icon" into titlePic, and ignores "name". Its
    // "personTypes" array lands in perseonTypes, while personTypes() stays empty.
    QList<ActivityItemPtr> list;
    ActivityItem::readPage(json(R"({"data": [{"id": 4, "personTypes": [1, 2], "title": "Fossil dig", "icon": "a.png",
        "contents": "C", "browseNum": 9, "activityPrompt": "Bring gloves", "name": "not read"}]})"),
                           list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->sid().intValue(), 4);
    EXPECT_EQ(list[0]->perseonTypes(), QJsonArray({1, 2}));
    EXPECT_EQ(list[0]->name(), "Fossil dig");
    EXPECT_EQ(list[0]->titlePic(), "a.png");
    EXPECT_EQ(list[0]->contents(), "C");
    EXPECT_EQ(list[0]->activityPrompt(), "Bring gloves");
    EXPECT_TRUE(list[0]->personTypes().isEmpty());

    // The detail reader maps "startDate" and "endDate" to beginTime and endTime, "personType" to
    // personType and the "personTypes" array to perseonTypes; its booking day key is "bookdDate".
    auto d = ActivityItem::readDetail(json(R"({"id": 4, "scheduleId": 61, "title": "Fossil dig", "icon": "a.png",
        "pics": ["p1", "p2"], "contents": "C", "address": "Room 2", "addressType": 5, "activityDate": "2016-03-05",
        "startDate": "14:00", "endDate": "15:30", "personType": 1, "personTypes": [3], "maxBookNum": 20,
        "bookNum": 2, "browseNum": 10, "bookCode": 5531, "bookdDate": "2016-03-01", "check": true, "bookId": 90,
        "cId": 4, "pointType": 5})"));
    EXPECT_EQ(d->sid().intValue(), 4);
    EXPECT_EQ(d->scheduleId().intValue(), 61);
    EXPECT_EQ(d->pics(), QStringList({"p1", "p2"}));
    EXPECT_EQ(d->address(), "Room 2");
    EXPECT_EQ(d->addressType(), 5);
    EXPECT_EQ(d->activityDate().description(), "2016-03-05");
    EXPECT_EQ(d->beginTime(), "14:00");
    EXPECT_EQ(d->endTime(), "15:30");
    EXPECT_EQ(d->personType().intValue(), 1);
    EXPECT_EQ(d->perseonTypes(), QJsonArray({3}));
    EXPECT_EQ(d->maxBookNum().intValue(), 20);
    EXPECT_EQ(d->bookCode().intValue(), 5531);
    EXPECT_EQ(d->bookDate().description(), "2016-03-01");
    EXPECT_TRUE(d->check());
    EXPECT_EQ(d->bookId().intValue(), 90);
    EXPECT_EQ(d->cId().intValue(), 4);
    EXPECT_EQ(d->infoItemType(), 5);

    // The booking day is read from the server's "bookdDate" only.
    EXPECT_TRUE(ActivityItem::readDetail(json(R"({"bookDate": "2016-03-01"})"))->bookDate().isNil());

    // The older list is "result" itself, with keys of its own.
    QList<ActivityItemPtr> older;
    // The older activity list reads "name" and "titlePic"; "title" and "icon" set to "no" must be
    // skipped.
    ActivityItem::readOlderList(json(R"([{"id": 5, "personTypes": [2], "name": "Egg hunt", "titlePic": "o.png",
        "contents": "D", "browseNum": 7, "title": "no", "icon": "no"}])"),
                                older);
    ASSERT_EQ(older.size(), 1);
    EXPECT_EQ(older[0]->sid().intValue(), 5);
    EXPECT_EQ(older[0]->perseonTypes(), QJsonArray({2}));
    EXPECT_EQ(older[0]->name(), "Egg hunt");
    EXPECT_EQ(older[0]->titlePic(), "o.png");
    EXPECT_EQ(older[0]->contents(), "D");
    EXPECT_EQ(older[0]->browseNum().intValue(), 7);
}

// Only an endDate whose hour is "00" is rewritten, to "24" with the rest kept: "00:30" gives
// "24:30" and "00:05:00" gives "24:05:00". Other hours, the seconds form "12:00:00" and an empty
// string pass through unchanged.
TEST(ActivityItem, MidnightRuleRewritesOnlyALeadingHour)
{
    const struct {
        const char* endDate; // nullptr: absent
        const char* endTime;
    } cases[] = {
        {"00:30", "24:30"}, {"00:00", "24:00"}, {"20:00", "20:00"}, {"10:00", "10:00"},
        {"12:00:00", "12:00:00"}, {"00:05:00", "24:05:00"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endDate);
        QJsonObject o;
        // The empty case inserts "" rather than leaving the key out, so endTime comes back empty
        // but not null; the absent key is checked after the loop.
        o.insert("endDate", QString::fromUtf8(c.endDate));
        EXPECT_EQ(ActivityItem::readDetail(o)->endTime(), QString::fromUtf8(c.endTime));
    }
    EXPECT_TRUE(ActivityItem::readDetail(QJsonObject())->endTime().isNull());
}

TEST(ScheduleItem, ReadsSlotsAndGroupFlagFollowsItsValue)
{
    QList<ScheduleItemPtr> slotList;
    // The second argument of readSchedules, here 0, becomes each slot's preoderType. "addressName"
    // goes to address, "cId" to cid and "pointType" to infoItemType.
    ScheduleItem::readSchedules(json(R"([{"id": 61, "beginTime": "14:00", "addressName": "Theatre", "cId": 3,
        "pointType": 7, "bookNum": 12, "bookCode": 9, "isGroup": true}])"),
                                0, slotList);
    ASSERT_EQ(slotList.size(), 1);
    const ScheduleItem& s = *slotList[0];
    EXPECT_EQ(s.sid().intValue(), 61);
    EXPECT_EQ(s.beginTime(), "14:00");
    EXPECT_EQ(s.address(), "Theatre");
    EXPECT_EQ(s.cid().intValue(), 3);
    EXPECT_EQ(s.infoItemType(), 7);
    EXPECT_EQ(s.preoderType(), 0);
    EXPECT_EQ(s.bookNum().intValue(), 12);
    EXPECT_EQ(s.bookCode().intValue(), 9);
    EXPECT_TRUE(s.isGroup());

    // isGroup is true for true, 1 and "true", and false for false, 0, "0", null or absence.
    const struct {
        const char* entry;
        bool isGroup;
    } cases[] = {
        {R"({"isGroup": true})", true}, {R"({"isGroup": 1})", true},     {R"({"isGroup": "true"})", true},
        {R"({"isGroup": false})", false}, {R"({"isGroup": 0})", false}, {R"({"isGroup": "0"})", false},
        {R"({"isGroup": null})", false}, {R"({})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(ScheduleItem::fromEntry(object(c.entry), 1)->isGroup(), c.isGroup);
        // fromEntry stores its second argument as preoderType unchanged, -1 included.
        EXPECT_EQ(ScheduleItem::fromEntry(object(c.entry), -1)->preoderType(), -1);
    }
}

TEST(OrderItem, ListAndMarkerEntries)
{
    // This one entry is read twice, once in list mode and once in marker mode. Its y is a string,
    // to show that marker mode converts text coordinates.
    const char* entry = R"([{"id": 900, "scheduleId": 61, "type": "1", "cId": 4, "name": "Fossil dig",
        "address": "Room 2", "bookCode": 5531, "bookNum": 2, "bookDate": "2016-03-05", "beginTime": "14:00",
        "check": 0, "x": 1200.5, "y": "300.1"}])";
    QList<OrderItemPtr> list;
    // In list mode (false) x and y are ignored, so pt stays (0, 0) and floor 0. The string "type"
    // "1" gives preorderType 1, and check 0 reads as false.
    OrderItem::readOrders(json(entry), false, list);
    ASSERT_EQ(list.size(), 1);
    const OrderItem& o = *list[0];
    EXPECT_EQ(o.sid().intValue(), 900);
    EXPECT_EQ(o.scheduleId().intValue(), 61);
    EXPECT_EQ(o.preorderType(), 1);
    EXPECT_EQ(o.cid().intValue(), 4);
    EXPECT_EQ(o.name(), "Fossil dig");
    EXPECT_EQ(o.address(), "Room 2");
    EXPECT_EQ(o.bookCode().intValue(), 5531);
    EXPECT_EQ(o.bookNum().intValue(), 2);
    EXPECT_EQ(o.bookDate(), "2016-03-05");
    EXPECT_EQ(o.beginTime(), "14:00");
    EXPECT_FALSE(o.check());
    EXPECT_EQ(o.pt(), QPointF(0, 0));
    EXPECT_EQ(o.floor(), 0);

    QList<OrderItemPtr> markers;
    OrderItem::readOrders(json(entry), true, markers);
    ASSERT_EQ(markers.size(), 1);
    // The string "300.1" passes through float precision, so the expected y is double(300.1f), not
    // 300.1; x 1200.5 is exact in a float.
    EXPECT_EQ(markers[0]->pt(), QPointF(1200.5, double(300.1f)));

    // Without "type", preorderType is 0, and a marker entry without coordinates keeps pt at (0,
    // 0).
    auto film = OrderItem::fromEntry(object(R"({"id": 1})"), true);
    EXPECT_EQ(film->preorderType(), 0);
    EXPECT_EQ(film->pt(), QPointF(0, 0));
    EXPECT_EQ(OrderItem::fromEntry(object(R"({"type": 2})"), false)->preorderType(), 2);
}

TEST(BookingRecords, WrongKindsFail)
{
    expectWrongKindsFail("film list", {"id", "name", "image", "length", "introduction", "browseNum", "bookNum", "filmPrompt"},
                         [](const QJsonObject& o) { FilmItem::fromList(o); });
    // The detail key list has "filemType" and not "filmType" or "filmPrompt", because keys the
    // reader ignores cannot fail.
    expectWrongKindsFail("film detail",
                         {"id", "name", "image", "filemType", "releaseDate", "endDate", "playBeginTime", "length",
                          "screenings", "address", "introduction", "maxBookNum", "bookNum", "browseNum", "bookCode",
                          "bookDate", "check", "bookId", "cId", "pointType"},
                         [](const QJsonObject& o) { FilmItem::fromDetail(o); });
    expectWrongKindsFail("film older list",
                         {"id", "name", "titlePic", "playTime", "introduction", "bookNum", "browseNum"},
                         [](const QJsonObject& o) { FilmItem::fromOlderList(o); });
    expectWrongKindsFail("activity list", {"id", "title", "icon", "contents", "browseNum", "activityPrompt"},
                         [](const QJsonObject& o) { ActivityItem::fromList(o); });
    expectWrongKindsFail("activity older list", {"id", "name", "titlePic", "contents", "browseNum"},
                         [](const QJsonObject& o) { ActivityItem::fromOlderList(o); });
    expectWrongKindsFail("activity detail",
                         {"id", "scheduleId", "title", "icon", "contents", "address", "addressType", "activityDate",
                          "startDate", "endDate", "personType", "maxBookNum", "bookNum", "browseNum", "bookCode",
                          "bookdDate", "check", "bookId", "cId", "pointType"},
                         [](const QJsonObject& o) { ActivityItem::fromDetail(o); });
    // Slots are read with group 0; the key list matches what the slot test reads.
    expectWrongKindsFail("time slot",
                         {"id", "beginTime", "addressName", "cId", "pointType", "bookNum", "bookCode", "isGroup"},
                         [](const QJsonObject& o) { ScheduleItem::fromEntry(o, 0); });
    // Marker mode (true) is used so that "x" and "y" are read and must reject wrong kinds.
    expectWrongKindsFail("marker",
                         {"id", "scheduleId", "type", "cId", "name", "address", "bookCode", "bookNum", "bookDate",
                          "beginTime", "check", "x", "y"},
                         [](const QJsonObject& o) { OrderItem::fromEntry(o, true); });

    // Lists given as something else, and person types that are not a list.
    EXPECT_THROW(ActivityItem::fromList(object(R"({"personTypes": 3})")), model::ReadError);
    // "pics" must be an array; an object fails.
    EXPECT_THROW(ActivityItem::fromDetail(object(R"({"pics": {"a": 1}})")), model::ReadError);
    QList<FilmItemPtr> films;
    // "data" given as an object fails, and so does a result that is itself an array instead of a
    // page object.
    EXPECT_THROW(FilmItem::readPage(json(R"({"data": {"id": 1}})"), films), model::ReadError);
    EXPECT_THROW(FilmItem::readPage(json(R"([{"id": 1}])"), films), model::ReadError);
    QList<OrderItemPtr> orders;
    // The null third entry throws only after the first two entries are appended, so orders keeps
    // the two records read before the failure.
    EXPECT_THROW(OrderItem::readOrders(json(R"([{"id": 1}, {"id": 2}, null])"), true, orders), model::ReadError);
    EXPECT_EQ(orders.size(), 2);
}
