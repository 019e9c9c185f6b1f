/*
 * Checks the JSON readers of the point, exhibit, specimen, group and visit records, plus the keyed
 * archive and stored-default paths of InfoItem and ExhibitItem. Each test parses literal JSON with
 * testsupport::json, passes it to a static reader and compares the getters, which shows which key
 * feeds which field and how text, numbers and null are coerced. List readers append one record at
 * a time, so a failure part way leaves the earlier records in the caller's list.
 * expectWrongKindsFail checks, reader by reader, that a list or object in place of a scalar key
 * throws model::ReadError.
 */
#include "model/ExhibitGroupItem.h"
#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "model/SpecimenItem.h"
#include "model/TourItem.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::json;

// Shorthand for readers that take a QJsonObject rather than a QJsonValue.
QJsonObject object(const char* text) { return json(text).toObject(); }

// Every key a reader reads, given a list or an object instead of its value,
// must make the reader fail rather than store something half-read.
void expectWrongKindsFail(const char* name, const QJsonObject& good, const QStringList& keys,
                          const std::function<void(const QJsonObject&)>& reader)
{
    // The unaltered object must read cleanly first, so any later throw can only come from the one
    // replaced key.
    EXPECT_NO_THROW(reader(good)) << name;
    for (const QString& key : keys) {
        for (const QJsonValue& bad : {QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{{"a", 1}})}) {
            // A fresh copy for each key and each bad value, so every throw traces to a single
            // replacement.
            QJsonObject o = good;
            o.insert(key, bad);
            EXPECT_THROW(reader(o), model::ReadError) << name << " key \"" << key.toStdString() << "\"";
        }
    }
}

} // namespace

TEST(InfoItem, FloorPointReadsEveryKeyOfTheList)
{
    QList<InfoItemPtr> items;
    // Key names differ from the getters: icon feeds iconPath, relationshipId feeds relationId and
    // positionType feeds locationType. The task key carries a trailing blank.
    InfoItem::readInfos(json(R"([{"id": 31, "title": "Dinosaur hall", "relevanceName": "T. rex", "icon": "a/b.png",
        "type": 1, "relationshipId": 77, "gameTaskId ": 4, "praise": 12, "pointX": 1024.5, "pointY": 0.1,
        "visit": true, "positionType": 3}])"),
                        items);
    ASSERT_EQ(items.size(), 1);
    const InfoItem& i = *items[0];
    EXPECT_EQ(i.sid().intValue(), 31);
    EXPECT_EQ(i.title(), "Dinosaur hall");
    EXPECT_EQ(i.relevanceName(), "T. rex");
    EXPECT_EQ(i.iconPath(), "a/b.png");
    EXPECT_EQ(i.type(), 1);
    EXPECT_EQ(i.relationId().intValue(), 77);
    EXPECT_EQ(i.gameTaskId().intValue(), 4);
    EXPECT_EQ(i.praise().intValue(), 12);
    // 1024.5 fits a float exactly, so only pointY shows the narrowing: 0.1 comes back as 0.1f
    // widened to double.
    EXPECT_EQ(i.pt().x(), 1024.5);
    EXPECT_EQ(i.pt().y(), double(0.1f)); // single precision, widened
    EXPECT_TRUE(i.visit());
    EXPECT_EQ(i.locationType(), 3);
    // This list carries no floor code, so it stays nil.
    EXPECT_TRUE(i.floorCode().isNil());
}

TEST(InfoItem, FloorPointCases)
{
    struct Case {
        const char* element;
        std::function<void(const InfoItem&)> check;
    };
    const Case cases[] = {
        {R"({})",
         [](const InfoItem& i) {
             // Missing keys leave ids nil, texts null, the point at the origin, type 0 and visit
             // false.
             EXPECT_TRUE(i.sid().isNil());
             EXPECT_TRUE(i.title().isNull());
             EXPECT_EQ(i.pt(), QPointF(0, 0));
             EXPECT_EQ(i.type(), 0);
             EXPECT_FALSE(i.visit());
             EXPECT_TRUE(i.praise().isNil());
         }},
        // The list names the task with a trailing blank; the plain key is not read.
        {R"({"gameTaskId": 9})", [](const InfoItem& i) { EXPECT_TRUE(i.gameTaskId().isNil()); }},
        {R"({"id": null, "title": null, "pointX": null})",
         [](const InfoItem& i) {
             // An explicit JSON null reads the same as a missing key.
             EXPECT_TRUE(i.sid().isNil());
             EXPECT_TRUE(i.title().isNull());
             EXPECT_EQ(i.pt().x(), 0.0);
         }},
        // Numbers sent as text read as numbers; "YES" is true.
        {R"({"id": "15", "type": "8", "pointX": "12.5", "pointY": "7", "visit": "YES", "positionType": "2x"})",
         [](const InfoItem& i) {
             // A numeric text keeps its text form as well: the id reads as the number 15 and as
             // the description "15".
             EXPECT_EQ(i.sid().intValue(), 15);
             EXPECT_EQ(i.sid().description(), "15");
             EXPECT_EQ(i.type(), 8);
             EXPECT_EQ(i.pt(), QPointF(12.5, 7));
             EXPECT_TRUE(i.visit());
             // Only the leading integer of "2x" is read.
             EXPECT_EQ(i.locationType(), 2);
         }},
        // A number where a text belongs keeps its decimal text.
        {R"({"title": 2015, "visit": 0})",
         [](const InfoItem& i) {
             EXPECT_EQ(i.title(), "2015");
             EXPECT_FALSE(i.visit());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        QList<InfoItemPtr> items;
        InfoItem::readInfos(QJsonArray{object(c.element)}, items);
        ASSERT_EQ(items.size(), 1);
        c.check(*items[0]);
    }
}

TEST(InfoItem, WrongKindsFailAndKeepWhatWasRead)
{
    expectWrongKindsFail("point list", object(R"({"id": 1})"),
                         {"id", "title", "relevanceName", "icon", "type", "relationshipId", "gameTaskId ", "praise",
                          "pointX", "pointY", "visit", "positionType"},
                         [](const QJsonObject& o) { InfoItem::fromPointInfo(o); });
    expectWrongKindsFail("point position", object(R"({"x": 1})"), {"x", "y", "floorCode"},
                         [](const QJsonObject& o) { InfoItem::readPointPosition(o); });
    expectWrongKindsFail("remote video", object(R"({"id": 1})"), {"id", "title", "icon", "url"},
                         [](const QJsonObject& o) { RemoteVideoItem::read(o); });

    QList<InfoItemPtr> items;
    // Element 3 is not an object, so the reader throws there after appending the two records
    // before it, and id 4 is never read.
    EXPECT_THROW(InfoItem::readInfos(json(R"([{"id": 1}, {"id": 2}, 3, {"id": 4}])"), items), model::ReadError);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->sid().intValue(), 2);

    // A reply that is an object, a text or a number instead of a list throws.
    for (const char* result : {R"({"id": 1})", R"("text")", "12"}) {
        QList<InfoItemPtr> none;
        EXPECT_THROW(InfoItem::readInfos(json(result), none), model::ReadError) << result;
    }
    QList<InfoItemPtr> empty;
    // An undefined reply and an empty list both append nothing and do not throw.
    EXPECT_NO_THROW(InfoItem::readInfos(QJsonValue(QJsonValue::Undefined), empty));
    EXPECT_NO_THROW(InfoItem::readInfos(QJsonArray(), empty));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_THROW(InfoItem::readPointPosition(json("[1]")), model::ReadError);
}

TEST(InfoItem, PointPositionAndRemoteVideo)
{
    // readPointPosition reads only x, y and floorCode. The id and type given here are ignored, and
    // the text "3" reads as 3.
    auto position = InfoItem::readPointPosition(json(R"({"x": 100.25, "y": "3", "floorCode": 4, "id": 9, "type": 7})"));
    EXPECT_EQ(position->pt(), QPointF(100.25, 3));
    EXPECT_EQ(position->floorCode().intValue(), 4);
    EXPECT_TRUE(position->sid().isNil());
    EXPECT_EQ(position->type(), 0);

    // An undefined value still yields a record, at the origin with a nil floor code.
    auto nowhere = InfoItem::readPointPosition(QJsonValue(QJsonValue::Undefined));
    EXPECT_EQ(nowhere->pt(), QPointF(0, 0));
    EXPECT_TRUE(nowhere->floorCode().isNil());

    // The remote video record maps id, title, icon and url, and keeps the url text whole, query
    // included.
    auto video = RemoteVideoItem::read(json(R"({"id": 5, "title": "Deep sea", "icon": "v.png", "url": "http://x/v?a=1"})"));
    EXPECT_EQ(video->sid().intValue(), 5);
    EXPECT_EQ(video->title(), "Deep sea");
    EXPECT_EQ(video->iconPath(), "v.png");
    EXPECT_EQ(video->urlPath(), "http://x/v?a=1");
}

TEST(InfoItem, ArchiveKeepsElevenKeysAndDropsTheRelevanceName)
{
    InfoItem item;
    item.setSid(31);
    item.setFloorCode(3);
    item.setPt(QPointF(1024.5, 88.25));
    item.setTitle("Hall");
    item.setRelevanceName("not stored");
    item.setIconPath("i.png");
    item.setType(9);
    // relationId is set as text and comes back with the same description.
    item.setRelationId(model::Value("77"));
    item.setGameTaskId(4);
    item.setPraise(12);
    item.setVisit(true);
    item.setLocationType(-2);

    // The archive writes eleven keys named after the properties, not the JSON keys, and leaves
    // relevanceName out, so it comes back empty.
    const platform::ArchiveValue archived = platform::ArchiveValue::fromObject(item);
    QStringList keys = archived.objectKeys();
    keys.sort();
    QStringList expected{"sid", "floorCode", "pt", "title", "iconPath", "type", "relationId", "gameTaskId",
                         "praise", "visit", "locationType"};
    expected.sort();
    EXPECT_EQ(keys, expected);

    auto back = platform::KeyedUnarchiver::unarchiveObjectWithData<InfoItem>(
        platform::KeyedArchiver::archivedDataWithRootObject(item));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sid().intValue(), 31);
    EXPECT_EQ(back->floorCode().intValue(), 3);
    EXPECT_EQ(back->pt(), QPointF(1024.5, 88.25));
    EXPECT_EQ(back->title(), "Hall");
    EXPECT_TRUE(back->relevanceName().isEmpty());
    EXPECT_EQ(back->iconPath(), "i.png");
    EXPECT_EQ(back->type(), 9);
    EXPECT_EQ(back->relationId().description(), "77");
    EXPECT_EQ(back->gameTaskId().intValue(), 4);
    EXPECT_EQ(back->praise().intValue(), 12);
    EXPECT_TRUE(back->visit());
    EXPECT_EQ(back->locationType(), -2);

    // A fresh record keeps its numbers absent through the archive.
    auto empty = platform::KeyedUnarchiver::unarchiveObjectWithData<InfoItem>(
        platform::KeyedArchiver::archivedDataWithRootObject(InfoItem()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->sid().isNil());
    EXPECT_TRUE(empty->praise().isNil());
}

TEST(ExhibitItem, ThreeFormsReadTheirKeys)
{
    const QJsonObject full = object(R"({"eid": 5, "name": "Ammonite", "latinName": "Ammonoidea", "icon": "e.png",
        "summary": "S", "age": "Jurassic", "gathering": "G", "code": "C-1", "englishName": "E", "popularName": "P",
        "pics": ["p1.png", "p2.png"], "erid": 8, "tname": "T", "sid": 44, "infoId": 70, "taxonomic": "VU",
        "haveStory": true, "relation": 2})");

    // fromSearch reads only eid (as sid), name, latinName, icon, haveStory and relation. Detail
    // fields stay null or nil, and pics stays empty.
    auto search = ExhibitItem::fromSearch(full);
    EXPECT_EQ(search->sid().intValue(), 5);
    EXPECT_EQ(search->name(), "Ammonite");
    EXPECT_EQ(search->latinName(), "Ammonoidea");
    EXPECT_EQ(search->iconPath(), "e.png");
    EXPECT_TRUE(search->haveStory());
    EXPECT_EQ(search->relation(), 2);
    EXPECT_TRUE(search->summary().isNull());
    EXPECT_TRUE(search->sepicmenId().isNil());
    EXPECT_TRUE(search->pics().isEmpty());

    // fromDetail maps sid to sepicmenId, erid to relationRegionId, tname to tName and taxonomic to
    // status, and leaves relation at 0.
    auto detail = ExhibitItem::fromDetail(full);
    EXPECT_EQ(detail->summary(), "S");
    EXPECT_EQ(detail->age(), "Jurassic");
    EXPECT_EQ(detail->gathering(), "G");
    EXPECT_EQ(detail->code(), "C-1");
    EXPECT_EQ(detail->englishName(), "E");
    EXPECT_EQ(detail->popularName(), "P");
    EXPECT_EQ(detail->pics(), QStringList({"p1.png", "p2.png"}));
    EXPECT_EQ(detail->relationRegionId().intValue(), 8);
    EXPECT_EQ(detail->tName(), "T");
    EXPECT_EQ(detail->sepicmenId().intValue(), 44);
    EXPECT_EQ(detail->infoId().intValue(), 70);
    EXPECT_EQ(detail->status(), "VU");
    EXPECT_FALSE(detail->haveStory()); // copied from the asking exhibit by the operation
    EXPECT_EQ(detail->relation(), 0);

    // fromList reads the detail keys except infoId.
    auto listed = ExhibitItem::fromList(full);
    EXPECT_EQ(listed->sepicmenId().intValue(), 44);
    EXPECT_TRUE(listed->infoId().isNil());
    EXPECT_EQ(listed->pics(), QStringList({"p1.png", "p2.png"}));
    QJsonObject withImage = full;
    // When an image list is present, it replaces pics as the source of the pictures.
    withImage.insert("image", QJsonArray{"i.png"});
    EXPECT_EQ(ExhibitItem::fromList(withImage)->pics(), QStringList({"i.png"}));

    // readDetail on an undefined value yields an empty record rather than null.
    auto nothing = ExhibitItem::readDetail(QJsonValue(QJsonValue::Undefined));
    EXPECT_TRUE(nothing->sid().isNil());
    EXPECT_TRUE(nothing->name().isNull());
}

TEST(ExhibitItem, WrongKindsFail)
{
    const QJsonObject good = object(R"({"eid": 5})");
    expectWrongKindsFail("search", good, {"eid", "name", "latinName", "icon", "haveStory", "relation"},
                         [](const QJsonObject& o) { ExhibitItem::fromSearch(o); });
    // The keys that detail and list share; only detail also reads infoId.
    const QStringList full{"eid", "name", "latinName", "icon", "summary", "age", "gathering", "code", "englishName",
                           "popularName", "erid", "tname", "sid", "taxonomic"};
    expectWrongKindsFail("detail", good, full + QStringList{"infoId"},
                         [](const QJsonObject& o) { ExhibitItem::fromDetail(o); });
    expectWrongKindsFail("list", good, full, [](const QJsonObject& o) { ExhibitItem::fromList(o); });
    // A picture list must be a list of texts (numbers read as their text).
    for (const char* pics : {R"({"pics": "p.png"})", R"({"pics": [["p.png"]]})", R"({"pics": 3})", R"({"image": {}})",
                             R"({"image": [{}]})"}) {
        EXPECT_THROW(ExhibitItem::fromList(object(pics)), model::ReadError) << pics;
    }
    EXPECT_EQ(ExhibitItem::fromDetail(object(R"({"pics": [7, "b.png"]})"))->pics(), QStringList({"7", "b.png"}));
    QList<ExhibitItemPtr> items;
    // readSearchList appends the first element before the text "x" throws.
    EXPECT_THROW(ExhibitItem::readSearchList(json(R"([{"eid": 1}, "x"])"), items), model::ReadError);
    EXPECT_EQ(items.size(), 1);
}

TEST(ExhibitItem, ArchiveHasTwentyKeysAndRoundTrips)
{
    // haveStory sent as the number 1 reads as true.
    auto search = ExhibitItem::fromSearch(
        object(R"({"eid": 5, "name": "Ammonite", "latinName": "L", "icon": "e.png", "haveStory": 1, "relation": 3})"));
    // The archive holds all twenty properties, including region and catalog, which none of the
    // JSON forms here reads.
    const platform::ArchiveValue archived = platform::ArchiveValue::fromObject(search);
    QStringList keys = archived.objectKeys();
    keys.sort();
    QStringList expected{"sid", "name", "iconPath", "code", "latinName", "englishName", "popularName", "age",
                         "gathering", "summary", "tName", "sepicmenId", "haveStory", "relationRegionId", "infoId",
                         "region", "catalog", "relation", "pics", "status"};
    expected.sort();
    EXPECT_EQ(keys, expected);

    auto back = platform::KeyedUnarchiver::unarchiveObjectWithData<ExhibitItem>(
        platform::KeyedArchiver::archivedDataWithRootObject(search));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sid().intValue(), 5);
    EXPECT_EQ(back->name(), "Ammonite");
    EXPECT_EQ(back->latinName(), "L");
    EXPECT_EQ(back->iconPath(), "e.png");
    EXPECT_TRUE(back->haveStory());
    EXPECT_EQ(back->relation(), 3);
    // Unset texts come back empty and unset ids come back nil.
    EXPECT_TRUE(back->summary().isEmpty());
    EXPECT_TRUE(back->sepicmenId().isNil());
    EXPECT_TRUE(back->infoId().isNil());
    EXPECT_TRUE(back->pics().isEmpty());

    // A second record sets fields that fromSearch left empty, so the round trip also covers the
    // picture list, region, catalog and an id.
    ExhibitItem full;
    full.setPics({"a.png", "b.png"});
    full.setRegion("R");
    full.setCatalog("K");
    full.setSepicmenId(44);
    auto fullBack = platform::KeyedUnarchiver::unarchiveObjectWithData<ExhibitItem>(
        platform::KeyedArchiver::archivedDataWithRootObject(full));
    ASSERT_TRUE(fullBack);
    EXPECT_EQ(fullBack->pics(), QStringList({"a.png", "b.png"}));
    EXPECT_EQ(fullBack->region(), "R");
    EXPECT_EQ(fullBack->catalog(), "K");
    EXPECT_EQ(fullBack->sepicmenId().intValue(), 44);
}

TEST(ExhibitItem, StoredSearchExhibitReadsBackOrAsNothing)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The key is removed first so the test starts with nothing stored, which must read as nullptr.
    defaults.removeObjectForKey(ExhibitItem::kVisualSearchExhibitItem);
    EXPECT_EQ(ExhibitItem::visualSearchExhibitItem(), nullptr);

    auto item = std::make_shared<ExhibitItem>();
    item->setSid(12);
    item->setName("Trilobite");
    ExhibitItem::storeVisualSearchExhibitItem(item);
    auto back = ExhibitItem::visualSearchExhibitItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sid().intValue(), 12);
    EXPECT_EQ(back->name(), "Trilobite");

    // Plain text, arbitrary bytes, a truncated archive and an intact archive of a different class
    // each read back as nullptr.
    for (const QByteArray& bad : {QByteArray("not an archive"), QByteArray("\xbf\x01\x02", 3),
                                  platform::KeyedArchiver::archivedDataWithRootObject(InfoItem()).left(5),
                                  platform::KeyedArchiver::archivedDataWithRootObject(InfoItem())}) {
        defaults.setObject(bad, ExhibitItem::kVisualSearchExhibitItem);
        EXPECT_EQ(ExhibitItem::visualSearchExhibitItem(), nullptr);
    }
    // The shared defaults are cleared and synchronized so that no stored exhibit outlives the
    // test.
    defaults.removeObjectForKey(ExhibitItem::kVisualSearchExhibitItem);
    defaults.synchronize();
}

TEST(SpecimenAndGroup, ReadTheirKeys)
{
    // Specimen texts come from the specimen-prefixed keys, specimenType "2" reads as locationType
    // 2, and lookVideoAr feeds lookARPath. Both picture keys are lists.
    auto specimen = SpecimenItem::read(json(R"({"id": 3, "specimenName": "Panda", "specimenIcon": "s.png",
        "specimenIntroduction": "I", "specimenType": "2", "lookVideo": "v.mp4", "lookVideoAr": "ar.png",
        "lookPics": ["l1"], "studyPics": ["s1", "s2"]})"));
    EXPECT_EQ(specimen->sid().intValue(), 3);
    EXPECT_EQ(specimen->name(), "Panda");
    EXPECT_EQ(specimen->iconPath(), "s.png");
    EXPECT_EQ(specimen->introduce(), "I");
    EXPECT_EQ(specimen->locationType(), 2);
    EXPECT_EQ(specimen->lookVideoPath(), "v.mp4");
    EXPECT_EQ(specimen->lookARPath(), "ar.png");
    EXPECT_EQ(specimen->lookPics(), QStringList({"l1"}));
    EXPECT_EQ(specimen->studyPics(), QStringList({"s1", "s2"}));
    EXPECT_TRUE(SpecimenItem::read(QJsonValue(QJsonValue::Undefined))->sid().isNil());
    expectWrongKindsFail("specimen", object("{}"),
                         {"id", "specimenName", "specimenIcon", "specimenIntroduction", "specimenType", "lookVideo",
                          "lookVideoAr"},
                         [](const QJsonObject& o) { SpecimenItem::read(o); });
    // A picture key given as a single text throws instead of being read as a one-picture list.
    EXPECT_THROW(SpecimenItem::read(json(R"({"lookPics": "l1"})")), model::ReadError);

    // For groups, introduce feeds detail and pic feeds picPath. infoItem is not read from JSON and
    // stays null.
    auto group = ExhibitGroupItem::read(json(R"({"id": 7, "title": "Minerals", "introduce": "D", "pic": "g.png"})"));
    EXPECT_EQ(group->sid().intValue(), 7);
    EXPECT_EQ(group->title(), "Minerals");
    EXPECT_EQ(group->detail(), "D");
    EXPECT_EQ(group->picPath(), "g.png");
    EXPECT_EQ(group->infoItem(), nullptr);
    expectWrongKindsFail("group", object("{}"), {"id", "title", "introduce", "pic"},
                         [](const QJsonObject& o) { ExhibitGroupItem::read(o); });
    // A group reply that is a list, not an object, throws.
    EXPECT_THROW(ExhibitGroupItem::read(json("[]")), model::ReadError);
}

TEST(TourItem, ReadsVisitsAndKeepsThemOnFailure)
{
    QList<TourItemPtr> tours;
    // titlePic feeds iconPath, the text type "1" reads as 1, and time is kept as text. A visit
    // without a time leaves it null.
    TourItem::readTours(json(R"([{"id": 1, "type": "1", "name": "Hall", "titlePic": "t.png", "time": "09:30:05"},
        {"id": 2}])"),
                        tours);
    ASSERT_EQ(tours.size(), 2);
    EXPECT_EQ(tours[0]->sid().intValue(), 1);
    EXPECT_EQ(tours[0]->type(), 1);
    EXPECT_EQ(tours[0]->name(), "Hall");
    EXPECT_EQ(tours[0]->iconPath(), "t.png");
    EXPECT_EQ(tours[0]->time(), "09:30:05");
    EXPECT_TRUE(tours[1]->time().isNull());

    expectWrongKindsFail("visit", object("{}"), {"id", "type", "name", "titlePic", "time"}, [](const QJsonObject& o) {
        // Each bad object is wrapped in a one-element list, since visits are read only through
        // readTours.
        QList<TourItemPtr> out;
        TourItem::readTours(QJsonArray{o}, out);
    });
    QList<TourItemPtr> partial;
    // The second visit's name is an object, so reading stops there and the first visit is kept.
    EXPECT_THROW(TourItem::readTours(json(R"([{"id": 1}, {"name": {}}])"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);
}
