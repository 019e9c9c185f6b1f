#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// One study sheet.
class LearnBookItem {
public:
    // The screens choose the sheet's pictures by words contained in it.
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& icon() const { return icon_; }
    void setIcon(const QString& t) { icon_ = t; }
    const QString& knowledge() const { return knowledge_; }
    void setKnowledge(const QString& t) { knowledge_ = t; }
    // Background picture of the question map.
    const QString& bgpic() const { return bgpic_; }
    void setBgpic(const QString& t) { bgpic_ = t; }
    // The visitor's total score on the sheet.
    const model::Value& score() const { return score_; }
    void setScore(const model::Value& v) { score_ = v; }
    // The visitor's total time in seconds, as text ("(null)" when unknown).
    const QString& usedTime() const { return usedTime_; }
    void setUsedTime(const QString& t) { usedTime_ = t; }
    const QString& achievement() const { return achievement_; }
    void setAchievement(const QString& t) { achievement_ = t; }

    // Appends the sheets of "result"."data" one by one, so that after a
    // reading failure `into` holds the sheets read before it.
    static void readSheets(const QJsonValue& result, QList<std::shared_ptr<LearnBookItem>>& into);
    // The score and time record of a statistics "result": one object, or a
    // list of them (one per sheet).
    static void readScores(const QJsonValue& result, QList<std::shared_ptr<LearnBookItem>>& into);
    // Copies score and usedTime of `records` into `sheets`. One sheet asked
    // alone takes the first record; several sheets take the record of their
    // own id, and a sheet without one keeps its values.
    static void applyScores(const QList<std::shared_ptr<LearnBookItem>>& sheets,
                            const QList<std::shared_ptr<LearnBookItem>>& records);

private:
    QString name_;
    model::Value sid_;
    QString icon_;
    QString knowledge_;
    QString bgpic_;
    model::Value score_;
    QString usedTime_;
    QString achievement_;
};
using LearnBookItemPtr = std::shared_ptr<LearnBookItem>;

namespace model {
// Ids compared as numbers (3 and "3" are the same id); a text that is no
// number equals only itself, and an absent id equals nothing.
bool sameId(const Value& a, const Value& b);
} // namespace model
