/*
 * Builds subject and expert records from server replies: each static reader picks its JSON array
 * out of the result and hands appendEach a lambda that maps one JSON object to a new shared
 * record.
 */
#include "model/ExpertItem.h"

#include "model/RecordReading.h"

using namespace model;

void ExpertSubjectItem::readSubjects(const QJsonValue& result, QList<ExpertSubjectItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto item = std::make_shared<ExpertSubjectItem>();
        item->setKey(read::text(o, "key"));
        item->setName(read::text(o, "value"));
        return item;
    });
}

void ExpertItem::readExperts(const QJsonValue& result, QList<ExpertItemPtr>& into)
{
    // Experts sit one level deeper than subjects: their array is the "data" member of the result
    // object, not the result itself.
    const QJsonArray list = read::list(objectOf(result), "data");
    appendEach(list, into, [](const QJsonObject& o) {
        auto item = std::make_shared<ExpertItem>();
        item->setSid(read::number(o, "id"));
        item->setName(read::text(o, "name"));
        return item;
    });
}
