/*
 * Turns server JSON into exhibit records in three shapes: a short search form, and a detail and
 * list form that share readFullForm. The list readers unwrap a result array and append each
 * element; the detail reader unwraps an object. The same record also round-trips through a keyed
 * archive, which stores one exhibit in user defaults for the collection search.
 */
#include "model/ExhibitItem.h"

#include "model/RecordReading.h"
#include "platform/UserDefaults.h"

using namespace model;

ExhibitItemPtr ExhibitItem::fromSearch(const QJsonObject& o)
{
    auto item = std::make_shared<ExhibitItem>();
    // The short form alone reads haveStory and relation; the other forms leave them false and 0.
    item->setSid(read::number(o, "eid"));
    item->setName(read::text(o, "name"));
    item->setLatinName(read::text(o, "latinName"));
    item->setIconPath(read::text(o, "icon"));
    item->setHaveStory(read::boolean(o, "haveStory"));
    item->setRelation(read::integer(o, "relation"));
    return item;
}

namespace {

// The members the detail and list forms share, in the order they are read.
void readFullForm(ExhibitItem& item, const QJsonObject& o, bool withInfoId)
{
    // The exhibit's own id comes under "eid"; the key "sid" below holds the specimen id.
    item.setSid(read::number(o, "eid"));
    item.setName(read::text(o, "name"));
    item.setLatinName(read::text(o, "latinName"));
    item.setIconPath(read::text(o, "icon"));
    item.setSummary(read::text(o, "summary"));
    item.setAge(read::text(o, "age"));
    item.setGathering(read::text(o, "gathering"));
    item.setCode(read::text(o, "code"));
    item.setEnglishName(read::text(o, "englishName"));
    item.setPopularName(read::text(o, "popularName"));
    item.setPics(read::texts(o, "pics"));
    item.setRelationRegionId(read::number(o, "erid"));
    item.setTName(read::text(o, "tname"));
    item.setSepicmenId(read::number(o, "sid"));
    // Only the detail carries infoId, so the list form leaves it unset.
    if (withInfoId) {
        item.setInfoId(read::number(o, "infoId"));
    }
    item.setStatus(read::text(o, "taxonomic"));
}

} // namespace

ExhibitItemPtr ExhibitItem::fromDetail(const QJsonObject& o)
{
    auto item = std::make_shared<ExhibitItem>();
    readFullForm(*item, o, true);
    return item;
}

ExhibitItemPtr ExhibitItem::fromList(const QJsonObject& o)
{
    auto item = std::make_shared<ExhibitItem>();
    readFullForm(*item, o, false);
    // When "image" is present and not nil it replaces the pictures read from "pics"; otherwise
    // those stay.
    if (!value(o, "image").isNil()) {
        item->setPics(read::texts(o, "image"));
    }
    return item;
}

void ExhibitItem::readSearchList(const QJsonValue& result, QList<ExhibitItemPtr>& into)
{
    // Search results are a bare result array.
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, fromSearch);
}

void ExhibitItem::readList(const QJsonValue& result, QList<ExhibitItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, fromList);
}

ExhibitItemPtr ExhibitItem::readDetail(const QJsonValue& result) { return fromDetail(objectOf(result)); }

void ExhibitItem::encodeWithCoder(platform::Archiver& coder) const
{
    // Value fields go through encodeValue so the matching archivedValue can restore them; the rest
    // use the coder's plain encode.
    encodeValue(coder, "sid", sid_);
    coder.encode("name", name_);
    coder.encode("iconPath", iconPath_);
    coder.encode("code", code_);
    coder.encode("latinName", latinName_);
    coder.encode("englishName", englishName_);
    coder.encode("popularName", popularName_);
    coder.encode("age", age_);
    coder.encode("gathering", gathering_);
    coder.encode("summary", summary_);
    coder.encode("tName", tName_);
    encodeValue(coder, "sepicmenId", sepicmenId_);
    coder.encode("haveStory", haveStory_);
    encodeValue(coder, "relationRegionId", relationRegionId_);
    encodeValue(coder, "infoId", infoId_);
    coder.encode("region", region_);
    coder.encode("catalog", catalog_);
    // relation is stored as a 32-bit integer and pics as a variant, read back with toStringList.
    coder.encode("relation", qint32(relation_));
    coder.encode("pics", QVariant(pics_));
    coder.encode("status", status_);
}

void ExhibitItem::initWithCoder(const platform::Unarchiver& coder)
{
    // Decoding mirrors encodeWithCoder key for key, so a new field needs a line in both.
    sid_ = archivedValue(coder, "sid");
    name_ = coder.decodeString("name");
    iconPath_ = coder.decodeString("iconPath");
    code_ = coder.decodeString("code");
    latinName_ = coder.decodeString("latinName");
    englishName_ = coder.decodeString("englishName");
    popularName_ = coder.decodeString("popularName");
    age_ = coder.decodeString("age");
    gathering_ = coder.decodeString("gathering");
    summary_ = coder.decodeString("summary");
    tName_ = coder.decodeString("tName");
    sepicmenId_ = archivedValue(coder, "sepicmenId");
    haveStory_ = coder.decodeBool("haveStory");
    relationRegionId_ = archivedValue(coder, "relationRegionId");
    infoId_ = archivedValue(coder, "infoId");
    region_ = coder.decodeString("region");
    catalog_ = coder.decodeString("catalog");
    relation_ = qint32(coder.decodeInteger("relation"));
    pics_ = coder.decodeVariant("pics").toStringList();
    status_ = coder.decodeString("status");
}

void ExhibitItem::storeVisualSearchExhibitItem(const ExhibitItemPtr& item)
{
    // The whole exhibit is archived into data and replaces whatever was under the key.
    platform::UserDefaults::standardUserDefaults().setObject(platform::KeyedArchiver::archivedDataWithRootObject(item),
                                                             kVisualSearchExhibitItem);
}

ExhibitItemPtr ExhibitItem::visualSearchExhibitItem()
{
    const QByteArray data = platform::UserDefaults::standardUserDefaults().dataForKey(kVisualSearchExhibitItem);
    // Nothing stored gives empty data, answered with null before unarchiving.
    if (data.isEmpty()) {
        return nullptr;
    }
    return platform::KeyedUnarchiver::unarchiveObjectWithData<ExhibitItem>(data);
}
