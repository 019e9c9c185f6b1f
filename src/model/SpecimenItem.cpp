/*
 * Builds one SpecimenItem from the specimen result object, reading its name, icon, introduction,
 * type, film and AR paths and two picture lists, where an absent picture list reads as empty.
 */
#include "model/SpecimenItem.h"

#include "model/RecordReading.h"

using namespace model;

SpecimenItemPtr SpecimenItem::read(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto item = std::make_shared<SpecimenItem>();
    item->setSid(read::number(o, "id"));
    item->setName(read::text(o, "specimenName"));
    item->setIconPath(read::text(o, "specimenIcon"));
    item->setIntroduce(read::text(o, "specimenIntroduction"));
    item->setLocationType(read::integer(o, "specimenType"));
    item->setLookVideoPath(read::text(o, "lookVideo"));
    item->setLookARPath(read::text(o, "lookVideoAr"));
    item->setLookPics(read::texts(o, "lookPics"));
    item->setStudyPics(read::texts(o, "studyPics"));
    return item;
}
