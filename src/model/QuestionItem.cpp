/*
 * Turns sheet replies into QuestionItem lists: readQuestions builds each question with its options
 * from the "questions" member, and readUsedTimes builds score-and-time records from a result list.
 * Both finish by putting the whole target list in sort order. applyUsedTimes then copies those
 * records onto the questions by id, so the used-time reply is read into a separate list before it
 * is applied.
 */
#include "model/QuestionItem.h"

#include "model/LearnBookItem.h"
#include "model/RecordReading.h"

#include <algorithm>

using namespace model;

namespace {

// An absent or empty "result" (no list, no object members, no text).
bool isEmptyResult(const QJsonValue& result)
{
    // Numbers and booleans fall to the default and count as present, so only a missing, null or
    // empty result makes the readers return without touching `into`.
    switch (result.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return true;
    case QJsonValue::Array:
        return result.toArray().isEmpty();
    case QJsonValue::Object:
        return result.toObject().isEmpty();
    case QJsonValue::String:
        return result.toString().isEmpty();
    default:
        return false;
    }
}

} // namespace

void QuestionItem::sortBySort(QList<QuestionItemPtr>& questions)
{
    // The sort is stable, so questions with equal sort keep their reply order: sorts 3, 1, 3 give
    // 1, then the first 3, then the second. The whole list is sorted, including entries it held
    // before the read.
    std::stable_sort(questions.begin(), questions.end(), [](const QuestionItemPtr& a, const QuestionItemPtr& b) {
        return a->sort().longLongValue() < b->sort().longLongValue();
    });
}

namespace {

QuestionItemPtr readQuestion(const QJsonObject& o)
{
    auto question = std::make_shared<QuestionItem>();
    question->setSid(read::number(o, "id"));
    question->setSort(read::number(o, "sort"));
    question->setQuestion(read::text(o, "question"));
    question->setRightAnswer(read::text(o, "realanswer"));
    QList<AnswerItemPtr> answers;
    const QJsonArray options = read::list(o, "answers");
    appendEach(options, answers, [](const QJsonObject& a) {
        auto answer = std::make_shared<AnswerItem>();
        answer->setSid(read::number(a, "id"));
        answer->setName(read::text(a, "name"));
        answer->setNumber(read::text(a, "number"));
        return answer;
    });
    question->setAnswerItems(answers);
    question->setMyAnswerNumber(read::text(o, "myAnswer"));
    // Any nonzero integer counts as finished, so 2 reads as true as well as 1.
    question->setIsFinished(read::integer(o, "isFinished") != 0);
    return question;
}

} // namespace

void QuestionItem::readQuestions(const QJsonValue& result, QList<QuestionItemPtr>& into)
{
    if (isEmptyResult(result)) {
        return;
    }
    const QJsonArray list = read::list(objectOf(result), "questions");
    try {
        appendEach(list, into, readQuestion);
    } catch (const ReadError&) {
        // The questions read before the failure are handed over sorted too.
        sortBySort(into);
        throw;
    }
    sortBySort(into);
}

void QuestionItem::readUsedTimes(const QJsonValue& result, QList<QuestionItemPtr>& into)
{
    if (isEmptyResult(result)) {
        return;
    }
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto question = std::make_shared<QuestionItem>();
        question->setSid(read::number(o, "id"));
        question->setSort(read::number(o, "sort"));
        question->setUsedTime(read::scalar(o, "usedTime").description());
        question->setScore(Value(read::integer(o, "score")));
        return question;
    });
    sortBySort(into);
}

void QuestionItem::applyUsedTimes(const QList<QuestionItemPtr>& questions, const QList<QuestionItemPtr>& records)
{
    for (const QuestionItemPtr& question : questions) {
        for (const QuestionItemPtr& record : records) {
            // Every record is checked against every question, so when two records share an id the
            // later one overwrites. Null pointers on either side are skipped.
            if (question && record && sameId(question->sid(), record->sid())) {
                question->setScore(record->score());
                question->setUsedTime(record->usedTime());
            }
        }
    }
}
