// Study sheets: the sheet list, questions, scores and times, answers,
// finishing and resetting a sheet, and the rankings batch.
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "model/RankItem.h"
#include "model/User.h"

namespace {

// Every study call builds on this one base, adding a sheet id segment, a sub-path such as
// "questions" or "rankingList", and usually a userId query.
const char* const kStudyPath = "museum/app/study";

// An id written with "%@" (its digits; "(null)" when absent), escaped so
// that whatever an id holds stays one path segment or query value.
QString idText(const model::Value& id) { return endpoint::queryValue(id.description()); }
// The user's sid, escaped by idText, fills the userId query of most study URLs.
QString userId(const UserPtr& user) { return idText(endpoint::fieldsOf(user).sid); }

// Only ids of 1 or more count as present. For example, 0 gives false and 1 gives true, and a false
// result makes the callers fall back to the URL without that id.
bool hasId(const model::Value& id) { return id.longLongValue() >= 1; }

// Pairs the URL with the parser whose callback type T matches, so each load below only has to
// build its text. The request comes back unstarted.
template <class T>
DataRequestPtr parsedRequest(const QString& text, std::function<void(T, bool)> callback,
                             void (*parser)(const DataRequestPtr&, const std::function<void(T, bool)>&))
{
    return DataManager::requestWithURL(endpoint::makeURL(text), endpoint::thenParse<T>(std::move(callback), parser));
}

} // namespace

DataRequestPtr DataManager::loadLearnBookItemsWithUser(const UserPtr& user, LearnBooksCallback callback)
{
    // With no user, or a user whose sid is below 1, the plain list is requested. Otherwise userId
    // is added to the query.
    const QString text = (user && hasId(user->sid))
                             ? endpoint::format("%@%@?userId=%@", {endpoint::server(), kStudyPath, idText(user->sid)})
                             : endpoint::format("%@%@", {endpoint::server(), kStudyPath});
    return parsedRequest<QList<LearnBookItemPtr>>(text, std::move(callback),
                                                  &DataManager::convertToLearnBookItemsWithRequest);
}

DataRequestPtr DataManager::loadQuestionItemsForLearnBookID(const model::Value& book, const UserPtr& user,
                                                            QuestionsCallback callback)
{
    // For book 5 and a user with sid 8, the path is "…museum/app/study/5/questions?userId=8".
    const QString text =
        endpoint::format("%@%@/%@/questions?userId=%@", {endpoint::server(), kStudyPath, idText(book), userId(user)});
    return parsedRequest<QList<QuestionItemPtr>>(text, std::move(callback),
                                                 &DataManager::convertToQuestionItemsWithRequest);
}

DataRequestPtr DataManager::loadScoreAndTimeForLearnBookItems(const QList<LearnBookItemPtr>& sheets,
                                                              const UserPtr& user, LearnBooksCallback callback)
{
    // Exactly one sheet sends its sid as id. Zero or several sheets send an empty id, and the one
    // reply is then matched against all of them by applyScores.
    const QString text =
        sheets.size() == 1
            ? endpoint::format("%@%@/statistics?userId=%@&id=%@", {endpoint::server(), kStudyPath, userId(user),
                                                                   idText(endpoint::fieldsOf(sheets.first()).sid())})
            : endpoint::format("%@%@/statistics?userId=%@&id=", {endpoint::server(), kStudyPath, userId(user)});
    // sheets and callback are captured by value, so the completion still has them after this call
    // returns.
    return requestWithURL(endpoint::makeURL(text), [sheets, callback](const DataRequestPtr& request, bool ok) {
        // A failed transfer reports an empty list and false without parsing anything.
        if (!ok) {
            if (callback) {
                callback({}, false);
            }
            return;
        }
        convertToLearnBookScoresWithRequest(request, [sheets, callback](QList<LearnBookItemPtr> records, bool parsed) {
            // Scores are applied onto the caller's sheets, and those same sheets, not the parsed
            // records, are handed back. parsed says whether the reply read cleanly.
            LearnBookItem::applyScores(sheets, records);
            if (callback) {
                callback(sheets, parsed);
            }
        });
    });
}

DataRequestPtr DataManager::loadScoreAndTimeForLearnBookID(const model::Value& book,
                                                           const QList<QuestionItemPtr>& questions, const UserPtr& user,
                                                           QuestionsCallback callback)
{
    // One used-time list for the whole sheet is fetched and spread over the questions passed in.
    const QString text = endpoint::format("%@%@/%@/usedTimeList?userId=%@",
                                          {endpoint::server(), kStudyPath, idText(book), userId(user)});
    return requestWithURL(endpoint::makeURL(text), [questions, callback](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback({}, false);
            }
            return;
        }
        convertToTimeQuestionItemsWithRequest(request,
                                              [questions, callback](QList<QuestionItemPtr> records, bool parsed) {
                                                  // As with scores, the caller's questions are
                                                  // returned after applyUsedTimes, with parsed as the
                                                  // flag. On a failed transfer the list is empty
                                                  // instead.
                                                  QuestionItem::applyUsedTimes(questions, records);
                                                  if (callback) {
                                                      callback(questions, parsed);
                                                  }
                                              });
    });
}

DataRequestPtr DataManager::postUserAnswerForQuestionItem(const QuestionItemPtr& question, const UserPtr& user,
                                                          SuccessCallback callback)
{
    const QuestionItem& asked = endpoint::fieldsOf(question);
    // The question's own sid picks the submit path, and answer and usedTime are read from the same
    // question, so both must be set on it before posting.
    const QString text =
        endpoint::format("%@%@/questions/%@/submit", {endpoint::server(), kStudyPath, idText(asked.sid())});
    DataRequestPtr request =
        parsedRequest<bool>(text, std::move(callback), &DataManager::convertToPostUserAnswerSuccessWithRequest);
    // Three form fields are set. Unlike the route save, the request is returned unstarted, so the
    // caller decides when to send it.
    endpoint::setFormPost(request, {{"answer", asked.myAnswerNumber()},
                                    {"userId", endpoint::fieldsOf(user).sid.description()},
                                    {"usedTime", asked.usedTime()}});
    return request;
}

DataRequestPtr DataManager::postFinishAllQuestionsForLearnBookID(const model::Value& book, const UserPtr& user,
                                                                 AchievementCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%@/finished?userId=%@", {endpoint::server(), kStudyPath, idText(book), userId(user)});
    // The reply's "result" is handed over as raw JSON by convertToAchievementWithRequest.
    return parsedRequest<QJsonValue>(text, std::move(callback), &DataManager::convertToAchievementWithRequest);
}

DataRequestPtr DataManager::refreshOneLearnBookForLearnBookID(const model::Value& book, const UserPtr& user,
                                                              SuccessCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%@/reAnswer?userId=%@", {endpoint::server(), kStudyPath, idText(book), userId(user)});
    // The reAnswer reply is parsed as a plain success flag.
    return parsedRequest<bool>(text, std::move(callback), &DataManager::convertToSuccessWithRequest);
}

DataRequestPtr DataManager::loadAllRankItemsForLearnBookID(const model::Value& book, RankItemsCallback callback)
{
    // A book id of 1 or more narrows the ranking query to that sheet. Otherwise id is left out.
    const QString text =
        hasId(book) ? endpoint::format("%@%@/rankingList?id=%@", {endpoint::server(), kStudyPath, idText(book)})
                    : endpoint::format("%@%@/rankingList", {endpoint::server(), kStudyPath});
    return parsedRequest<QList<RankItemPtr>>(text, std::move(callback), &DataManager::convertToRankItemsWithRequest);
}

DataRequestPtr DataManager::loadMyRankItemForLearnBookID(const model::Value& book, const UserPtr& user,
                                                         RankItemCallback callback)
{
    // The same rule as above applies: userId is always sent, and id only when hasId holds.
    const QString text =
        hasId(book) ? endpoint::format("%@%@/myRankingInfo?userId=%@&id=%@",
                                       {endpoint::server(), kStudyPath, userId(user), idText(book)})
                    : endpoint::format("%@%@/myRankingInfo?userId=%@", {endpoint::server(), kStudyPath, userId(user)});
    return parsedRequest<RankItemPtr>(text, std::move(callback), &DataManager::convertToMyRankItemWithRequest);
}

DataQueuePtr DataManager::loadAllRankInfoForLearnBookID(const model::Value& book, const UserPtr& user,
                                                        RankInfoCallback callback)
{
    // The members get do-nothing callbacks because the batch callback parses all three replies
    // again from the queue. Their HUDs are switched off so that no member shows one of its own.
    DataRequestPtr ranks = loadAllRankItemsForLearnBookID(book, [](QList<RankItemPtr>, bool) {});
    DataRequestPtr mine = loadMyRankItemForLearnBookID(book, user, [](RankItemPtr, bool) {});
    DataRequestPtr sheets = loadLearnBookItemsWithUser(user, [](QList<LearnBookItemPtr>, bool) {});
    for (const DataRequestPtr& request : {ranks, mine, sheets}) {
        request->setShowHUD(false);
    }
    // The indexes 0, 1 and 2 used below follow the order of this list, so reordering it needs the
    // same change there.
    return requestWithRequests({ranks, mine, sheets}, [callback](const DataQueuePtr& queue, bool ok) {
        QList<RankItemPtr> list;
        // own starts as a default RankItem and is replaced only by a non-null parsed one, so there
        // is always an object when achievement() is called.
        RankItemPtr own = std::make_shared<RankItem>();
        QList<LearnBookItemPtr> books;
        if (ok) {
            const auto& requests = queue->requests();
            // The ranking list is kept only if it parsed and has entries; otherwise list stays
            // empty.
            convertToRankItemsWithRequest(requests.at(0), [&list](QList<RankItemPtr> parsed, bool parsedOk) {
                if (parsedOk && !parsed.isEmpty()) {
                    list = parsed;
                }
            });
            convertToMyRankItemWithRequest(requests.at(1), [&own](RankItemPtr parsed, bool parsedOk) {
                if (parsedOk && parsed) {
                    own = parsed;
                }
            });
            // The sheets are taken whatever the parse flag says.
            convertToLearnBookItemsWithRequest(requests.at(2),
                                               [&books](QList<LearnBookItemPtr> parsed, bool) { books = parsed; });
        }
        // The merge runs in every case, so on failure the callback gets the merge of an empty list
        // with the default own rank.
        const QList<RankItemPtr> merged = RankItem::mergeRankList(list, own);
        if (callback) {
            // The achievement text is empty when the batch failed.
            callback(ok ? own->achievement() : QString(), merged, books, ok);
        }
    });
}

// ---- Parsers ----

void DataManager::convertToLearnBookItemsWithRequest(const DataRequestPtr& request, const LearnBooksCallback& callback)
{
    // The rank batch also reuses this parser for its third member.
    endpoint::parseRequest<QList<LearnBookItemPtr>>(request, callback,
                                                    [](const QJsonObject& json, QList<LearnBookItemPtr>& result) {
                                                        LearnBookItem::readSheets(json.value("result"), result);
                                                    });
}

void DataManager::convertToQuestionItemsWithRequest(const DataRequestPtr& request, const QuestionsCallback& callback)
{
    endpoint::parseRequest<QList<QuestionItemPtr>>(request, callback,
                                                   [](const QJsonObject& json, QList<QuestionItemPtr>& result) {
                                                       QuestionItem::readQuestions(json.value("result"), result);
                                                   });
}

// Scores come back as separate records, and loadScoreAndTimeForLearnBookItems applies them to the
// sheets it was given.
void DataManager::convertToLearnBookScoresWithRequest(const DataRequestPtr& request, const LearnBooksCallback& callback)
{
    endpoint::parseRequest<QList<LearnBookItemPtr>>(request, callback,
                                                    [](const QJsonObject& json, QList<LearnBookItemPtr>& result) {
                                                        LearnBookItem::readScores(json.value("result"), result);
                                                    });
}

void DataManager::convertToTimeQuestionItemsWithRequest(const DataRequestPtr& request,
                                                        const QuestionsCallback& callback)
{
    endpoint::parseRequest<QList<QuestionItemPtr>>(request, callback,
                                                   [](const QJsonObject& json, QList<QuestionItemPtr>& result) {
                                                       QuestionItem::readUsedTimes(json.value("result"), result);
                                                   });
}

void DataManager::convertToPostUserAnswerSuccessWithRequest(const DataRequestPtr& request,
                                                            const SuccessCallback& callback)
{
    // convertToJsonWithRequest supplies the decoded object and an ok flag. A decode failure leaves
    // success false and reports ok as false.
    convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString&, bool ok) {
        bool success = false;
        if (ok) {
            ok = endpoint::parseGuard(request.get(), [&] {
                // Reply codes 1 and -2 both count as success, and any other code gives false. ok
                // then carries parseGuard's result, so callers can tell a refused answer from a
                // failed read.
                const int code = model::value(json, QStringLiteral("code")).intValue();
                success = code == 1 || code == -2;
            });
        }
        if (callback) {
            callback(success, ok);
        }
    });
}

void DataManager::convertToAchievementWithRequest(const DataRequestPtr& request, const AchievementCallback& callback)
{
    endpoint::parseRequest<QJsonValue>(
        request, callback, [](const QJsonObject& json, QJsonValue& result) { result = json.value("result"); });
}

void DataManager::convertToRankItemsWithRequest(const DataRequestPtr& request, const RankItemsCallback& callback)
{
    endpoint::parseRequest<QList<RankItemPtr>>(request, callback,
                                               [](const QJsonObject& json, QList<RankItemPtr>& result) {
                                                   RankItem::readRankList(json.value("result"), result);
                                               });
}

void DataManager::convertToMyRankItemWithRequest(const DataRequestPtr& request, const RankItemCallback& callback)
{
    endpoint::parseRequest<RankItemPtr>(request, callback, [](const QJsonObject& json, RankItemPtr& result) {
        // A fresh RankItem is made on each parse and filled in place by readMyRank, so results
        // from separate parses never share one object.
        result = std::make_shared<RankItem>();
        RankItem::readMyRank(json.value("result"), *result);
    });
}
