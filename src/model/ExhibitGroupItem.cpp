/*
 * Reads a group from an object result, taking "introduce" as detail and "pic" as picPath; infoItem
 * stays unset for the caller.
 */
#include "model/ExhibitGroupItem.h"

#include "model/RecordReading.h"

using namespace model;

ExhibitGroupItemPtr ExhibitGroupItem::read(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto item = std::make_shared<ExhibitGroupItem>();
    item->setSid(read::number(o, "id"));
    item->setTitle(read::text(o, "title"));
    item->setDetail(read::text(o, "introduce"));
    item->setPicPath(read::text(o, "pic"));
    return item;
}
