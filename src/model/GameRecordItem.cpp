/*
 * Reads the visitor's completed hunt tasks from a statistics reply, converting each completion
 * time from milliseconds into a UTC date.
 */
#include "model/GameRecordItem.h"

#include "model/RecordReading.h"

#include <QTimeZone>

#include <cmath>

using namespace model;

QList<GameRecordItemPtr> GameRecordItem::readRecords(const QJsonObject& reply)
{
    const QJsonArray list = read::list(reply, "gameTasks");
    QList<GameRecordItemPtr> records;
    appendEach(list, records, [](const QJsonObject& o) {
        auto record = std::make_shared<GameRecordItem>();
        record->setTitle(read::text(o, "title"));
        record->setIconPic(read::text(o, "titlePic"));
        record->setTimeCosuming(read::number(o, "usedTime"));
        // The count is read as a double and rounded by llround, so 1500000000000.6 becomes
        // 1500000000001 before QDateTime reads it as UTC milliseconds.
        const double ms = read::scalar(o, "compelteDate").doubleValue();
        record->setDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC));
        record->setLevel(read::number(o, "overMe"));
        return record;
    });
    return records;
}
