#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// One option of a question.
class AnswerItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // The option's text.
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    // The option's label, compared with rightAnswer and myAnswerNumber.
    const QString& number() const { return number_; }
    void setNumber(const QString& t) { number_ = t; }

private:
    model::Value sid_;
    QString name_;
    QString number_;
};
using AnswerItemPtr = std::shared_ptr<AnswerItem>;

// One question of a study sheet.
class QuestionItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // Position in the sheet; lists are ordered by it.
    const model::Value& sort() const { return sort_; }
    void setSort(const model::Value& v) { sort_ = v; }
    const QString& question() const { return question_; }
    void setQuestion(const QString& t) { question_ = t; }
    // The number of the right option.
    const QString& rightAnswer() const { return rightAnswer_; }
    void setRightAnswer(const QString& t) { rightAnswer_ = t; }
    const QList<AnswerItemPtr>& answerItems() const { return answerItems_; }
    void setAnswerItems(const QList<AnswerItemPtr>& a) { answerItems_ = a; }
    // The number of the option the visitor chose.
    const QString& myAnswerNumber() const { return myAnswerNumber_; }
    void setMyAnswerNumber(const QString& t) { myAnswerNumber_ = t; }
    bool isFinished() const { return isFinished_; }
    void setIsFinished(bool b) { isFinished_ = b; }
    const model::Value& score() const { return score_; }
    void setScore(const model::Value& v) { score_ = v; }
    // Seconds used on the question, as text.
    const QString& usedTime() const { return usedTime_; }
    void setUsedTime(const QString& t) { usedTime_ = t; }

    // The questions of a sheet ("result"."questions") with their options,
    // ordered by sort. Questions read before a reading failure stay in `into`
    // (unsorted).
    static void readQuestions(const QJsonValue& result, QList<std::shared_ptr<QuestionItem>>& into);
    // The used-time list ("result" array): id, sort, usedTime, score, ordered
    // by sort.
    static void readUsedTimes(const QJsonValue& result, QList<std::shared_ptr<QuestionItem>>& into);
    // Copies score and usedTime of every parsed record into the question of
    // the same id (the last such record wins).
    static void applyUsedTimes(const QList<std::shared_ptr<QuestionItem>>& questions,
                               const QList<std::shared_ptr<QuestionItem>>& records);
    // Stable ascending order by the integer value of sort.
    static void sortBySort(QList<std::shared_ptr<QuestionItem>>& questions);

private:
    model::Value sid_;
    model::Value sort_;
    QString question_;
    QString rightAnswer_;
    QList<AnswerItemPtr> answerItems_;
    QString myAnswerNumber_;
    bool isFinished_ = false;
    model::Value score_;
    QString usedTime_;
};
using QuestionItemPtr = std::shared_ptr<QuestionItem>;
