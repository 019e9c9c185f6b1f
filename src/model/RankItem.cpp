/*
 * Reads ranking replies into RankItems and builds the list the ranking screen shows. readRankList
 * and readMyRank share readRankCommon for date, name, score and time. mergeRankList then combines
 * the list with the visitor's own entry, marking matching list entries in place through their
 * shared pointers, so the caller's objects change too.
 */
#include "model/RankItem.h"

#include "model/RecordReading.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace model;

namespace {

void readRankCommon(const QJsonObject& o, RankItem& item)
{
    const double ms = read::scalar(o, "date").doubleValue();
    // The reply's millisecond count may be fractional. It is rounded to the nearest millisecond,
    // so 1500.6 becomes 1501, and it is read as UTC.
    item.setDate(QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ms)), Qt::UTC));
    item.setUserName(read::scalar(o, "userName").description());
    item.setScore(Value(read::integer(o, "score")));
    item.setUsedTime(read::scalar(o, "usedTime").description());
}

} // namespace

void RankItem::readRankList(const QJsonValue& result, QList<RankItemPtr>& into)
{
    const QJsonArray list = read::list(objectOf(result), "data");
    appendEach(list, into, [](const QJsonObject& o) {
        auto item = std::make_shared<RankItem>();
        item->setSid(Value(read::scalar(o, "id").longLongValue()));
        readRankCommon(o, *item);
        return item;
    });
}

void RankItem::readMyRank(const QJsonValue& result, RankItem& own)
{
    const QJsonObject o = objectOf(result);
    readRankCommon(o, own);
    own.setAchievement(read::text(o, "achievement"));
    own.setRanking(Value(read::scalar(o, "ranking").longLongValue()));
    own.setIsMyRank(true);
}

QList<RankItemPtr> RankItem::mergeRankList(const QList<RankItemPtr>& list, const RankItemPtr& own)
{
    const int n = std::min<int>(int(list.size()), kMaxRankEntries);
    QList<RankItemPtr> merged;
    bool found = false;
    for (int i = 0; i < n; ++i) {
        const RankItemPtr& entry = list.at(i);
        if (own && entry->userName() == own->userName() && entry->score() == own->score() &&
            entry->usedTime() == own->usedTime()) {
            entry->setIsMyRank(true);
            entry->setRanking(Value(i + 1));
            found = true;
        }
        merged.append(entry);
    }
    // With no match the result keeps its length cap: 25 entries give the first 18 plus own, 19 in
    // all. An empty list gives own alone, or an empty RankItem when own is null.
    if (!found) {
        if (!merged.isEmpty()) {
            merged.removeLast();
        }
        merged.append(own ? own : std::make_shared<RankItem>());
    }
    return merged;
}
