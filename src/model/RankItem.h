#pragma once

#include "model/Value.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// One entry of a study-sheet ranking.
class RankItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // Place in the ranking: the server's for the visitor's own entry, the
    // position for a list entry recognised as it, empty otherwise.
    const model::Value& ranking() const { return ranking_; }
    void setRanking(const model::Value& v) { ranking_ = v; }
    const QString& userName() const { return userName_; }
    void setUserName(const QString& t) { userName_ = t; }
    const model::Value& score() const { return score_; }
    void setScore(const model::Value& v) { score_ = v; }
    // Seconds as text.
    const QString& usedTime() const { return usedTime_; }
    void setUsedTime(const QString& t) { usedTime_ = t; }
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& d) { date_ = d; }
    bool isMyRank() const { return isMyRank_; }
    void setIsMyRank(bool b) { isMyRank_ = b; }
    const QString& achievement() const { return achievement_; }
    void setAchievement(const QString& t) { achievement_ = t; }

    // The ranking list ("result"."data"); entries read before a reading
    // failure stay in `into`.
    static void readRankList(const QJsonValue& result, QList<std::shared_ptr<RankItem>>& into);
    // The visitor's own entry ("result" object) into `own`, as far as read.
    static void readMyRank(const QJsonValue& result, RankItem& own);

    // The list the ranking screen shows: at most 19 entries of `list`, the
    // visitor's own entries (same userName, score and usedTime as `own`)
    // marked with their position; when none matches, the last entry taken
    // gives way to `own`.
    static QList<std::shared_ptr<RankItem>> mergeRankList(const QList<std::shared_ptr<RankItem>>& list,
                                                          const std::shared_ptr<RankItem>& own);
    static constexpr int kMaxRankEntries = 19;

private:
    model::Value sid_;
    model::Value ranking_;
    QString userName_;
    model::Value score_;
    QString usedTime_;
    QDateTime date_;
    bool isMyRank_ = false;
    QString achievement_;
};
using RankItemPtr = std::shared_ptr<RankItem>;
