/*
 * Reads the species of the extinction route into a new list, one shared record per JSON object,
 * with each map point scaled down to the map.
 */
#include "model/ExtinctionItem.h"

#include "model/RecordReading.h"

using namespace model;

QList<ExtinctionItemPtr> ExtinctionItem::readExtinctions(const QJsonValue& result)
{
    QList<ExtinctionItemPtr> items;
    const QJsonArray list = arrayOf(result);
    appendEach(list, items, [](const QJsonObject& o) {
        auto item = std::make_shared<ExtinctionItem>();
        item->setSid(read::number(o, "id"));
        item->setAge(read::text(o, "age"));
        item->setName(read::text(o, "name"));
        item->setEnName(read::text(o, "ename"));
        const QPointF p = read::point(o, "x", "y");
        // For example, a reply point of (400, 120) becomes (200, 60) on the map.
        item->setPt(QPointF(p.x() * 0.5, p.y() * 0.5));
        item->setIconPath(read::text(o, "icon"));
        return item;
    });
    return items;
}
