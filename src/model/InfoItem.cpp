/*
 * Builds indoor-map points from server replies and archives them. fromPointInfo reads the full
 * point of a floor list, and readInfos applies it to each element. The two position readers fill
 * only the place of one point or exhibit, and RemoteVideoItem::read reads the video behind a video
 * point. encodeWithCoder and initWithCoder write and read the same eleven keys.
 */
#include "model/InfoItem.h"

#include "model/RecordReading.h"

using namespace model;

InfoItemPtr InfoItem::fromPointInfo(const QJsonObject& o)
{
    auto item = std::make_shared<InfoItem>();
    item->setSid(read::number(o, "id"));
    item->setTitle(read::text(o, "title"));
    item->setRelevanceName(read::text(o, "relevanceName"));
    item->setIconPath(read::text(o, "icon"));
    item->setType(read::integer(o, "type"));
    item->setRelationId(read::number(o, "relationshipId"));
    // The point list names this member with a trailing blank.
    item->setGameTaskId(read::number(o, "gameTaskId "));
    item->setPraise(read::number(o, "praise"));
    // Floor point lists use "pointX"/"pointY", while the position replies below use "x"/"y".
    item->setPt(read::point(o, "pointX", "pointY"));
    item->setVisit(read::boolean(o, "visit"));
    item->setLocationType(read::integer(o, "positionType"));
    return item;
}

void InfoItem::readInfos(const QJsonValue& result, QList<InfoItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, fromPointInfo);
}

InfoItemPtr InfoItem::readPointPosition(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto item = std::make_shared<InfoItem>();
    // Only the place is filled, so sid, title and type keep their defaults (type 0).
    item->setPt(read::point(o, "x", "y"));
    item->setFloorCode(read::number(o, "floorCode"));
    return item;
}

InfoItemPtr InfoItem::readExhibitPosition(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto item = std::make_shared<InfoItem>();
    // The reply carries no type, so it is set by hand to ExhibitType (1).
    item->setType(ExhibitType);
    item->setSid(read::number(o, "id"));
    item->setFloorCode(read::number(o, "floorCode"));
    item->setPt(read::point(o, "x", "y"));
    return item;
}

RemoteVideoItemPtr RemoteVideoItem::read(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto item = std::make_shared<RemoteVideoItem>();
    item->setSid(read::number(o, "id"));
    item->setTitle(read::text(o, "title"));
    item->setIconPath(read::text(o, "icon"));
    item->setUrlPath(read::text(o, "url"));
    return item;
}

void InfoItem::encodeWithCoder(platform::Archiver& coder) const
{
    encodeValue(coder, "sid", sid_);
    encodeValue(coder, "floorCode", floorCode_);
    // The point is archived whole and is paired with decodePoint on restore.
    coder.encode("pt", pt_);
    coder.encode("title", title_);
    coder.encode("iconPath", iconPath_);
    // The int is cast to qint32 so that encode receives a fixed-width integer; locationType below
    // does the same.
    coder.encode("type", qint32(type_));
    encodeValue(coder, "relationId", relationId_);
    encodeValue(coder, "gameTaskId", gameTaskId_);
    encodeValue(coder, "praise", praise_);
    coder.encode("visit", visit_);
    coder.encode("locationType", qint32(locationType_));
}

void InfoItem::initWithCoder(const platform::Unarchiver& coder)
{
    sid_ = archivedValue(coder, "sid");
    floorCode_ = archivedValue(coder, "floorCode");
    pt_ = coder.decodePoint("pt");
    title_ = coder.decodeString("title");
    iconPath_ = coder.decodeString("iconPath");
    // The decoded integer is narrowed back to qint32, matching how it was written.
    type_ = qint32(coder.decodeInteger("type"));
    relationId_ = archivedValue(coder, "relationId");
    gameTaskId_ = archivedValue(coder, "gameTaskId");
    praise_ = archivedValue(coder, "praise");
    visit_ = coder.decodeBool("visit");
    locationType_ = qint32(coder.decodeInteger("locationType"));
}
