#include "model/ExtinctionItem.h"

#include "model/RecordReading.h"

using namespace model;

QList<ExtinctionItemPtr> ExtinctionItem::readExtinctions(const QJsonValue& result)
{
    QList<ExtinctionItemPtr> items;
    const QJsonArray list = arrayOf(result);
    items.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject o = objectAt(list, i);
        auto item = std::make_shared<ExtinctionItem>();
        item->setSid(read::number(o, "id"));
        item->setAge(read::text(o, "age"));
        item->setName(read::text(o, "name"));
        item->setEnName(read::text(o, "ename"));
        const QPointF p = read::point(o, "x", "y");
        item->setPt(QPointF(p.x() * 0.5, p.y() * 0.5));
        item->setIconPath(read::text(o, "icon"));
        items.append(item);
    }
    return items;
}
