// The treasure hunt: themes, tasks, target exhibits, start, check, the
// visitor's game records and the hunt in progress.
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/Game.h"
#include "model/GameRecordItem.h"
#include "model/GameTaskItem.h"
#include "model/GameThemeItem.h"
#include "model/User.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>

// The game records' whole reply: a debug trace, off unless QT_LOGGING_RULES
// turns on "museum.game.debug".
Q_LOGGING_CATEGORY(lcGame, "museum.game", QtWarningMsg)

namespace {

// Base path for one theme's tasks and exhibits, and for starting, checking and game statistics.
const char* const kGamesPath = "museum/app/museum/games";
const char* const kThemesPath = "museum/app/museum/games/themes";

} // namespace

DataRequestPtr DataManager::loadGameThemes(GameThemesCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kThemesPath});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<GameThemeItemPtr>>(
                                                       std::move(callback), &DataManager::convertToThemesWithRequest));
}

DataRequestPtr DataManager::loadGameTasksWithTheme(const GameThemeItemPtr& theme, const UserPtr& user,
                                                   GameTasksCallback callback)
{
    const model::Value themeId = endpoint::fieldsOf(theme).sid();
    // With a user, the task list carries userId so the server can answer for that visitor; without
    // one, the plain list is asked for.
    const QString text =
        user ? endpoint::format("%@%@/%li/taskList?userId=%i", {endpoint::server(), kGamesPath, themeId, user->sid})
             : endpoint::format("%@%@/%li/taskList", {endpoint::server(), kGamesPath, themeId});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<GameTaskItemPtr>>(
                                                       std::move(callback), &DataManager::convertToTasksWithRequest));
}

DataRequestPtr DataManager::loadExhibitsWithGameTheme(const GameThemeItemPtr& theme, PointsCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%li/exhibitList", {endpoint::server(), kGamesPath, endpoint::fieldsOf(theme).sid()});
    return requestWithURL(
        endpoint::makeURL(text),
        endpoint::thenParse<QList<InfoItemPtr>>(std::move(callback), &DataManager::convertToInfosWithGameRequest));
}

// The callback's second value is true only when the reply parsed and reported success. A parsed
// reply saying false gives (false, false), as a transport failure does.
DataRequestPtr DataManager::postGameStart(const GameTaskItemPtr& task, const UserPtr& user, SuccessCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%li/start?userId=%li",
                         {endpoint::server(), kGamesPath, endpoint::fieldsOf(task).sid(), endpoint::userId(user)});
    // The game screen starts the hunt when ok is YES, so ok tells whether the
    // server really started the task.
    return requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr& request, bool ok) {
        // With no callback, the reply is not parsed at all.
        if (!callback) {
            return;
        }
        if (!ok) {
            callback(false, false);
            return;
        }
        convertToSuccessWithRequest(request,
                                    [callback](bool success, bool parsed) { callback(success, parsed && success); });
    });
}

DataRequestPtr DataManager::loadCheckWithGameTask(const GameTaskItemPtr& task, const UserPtr& user,
                                                  const InfoItemPtr& infoItem, SuccessCallback callback)
{
    // The exhibit being checked is named by the info item's relationId.
    const QString text = endpoint::format("%@%@/%li/check?userId=%li&exhibitId=%li",
                                          {endpoint::server(), kGamesPath, endpoint::fieldsOf(task).sid(),
                                           endpoint::userId(user), endpoint::fieldsOf(infoItem).relationId()});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<bool>(std::move(callback), &DataManager::convertToSuccessWithRequest));
    // Caching is turned off for the check, unlike the specimen and position requests.
    request->setCache(false);
    return request;
}

DataRequestPtr DataManager::loadGameStatisticalWithUser(const UserPtr& user, GameRecordsCallback callback)
{
    const QString text =
        endpoint::format("%@%@/statistical?userId=%li", {endpoint::server(), kGamesPath, endpoint::userId(user)});
    // On a transport failure the callback gets an empty list and false.
    return requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr& request, bool ok) {
        // The reply is logged before ok is checked, so a failed reply shows up in the trace too.
        qCDebug(lcGame).noquote() << "result" << request->responseString();
        if (!ok) {
            if (callback) {
                callback({}, false);
            }
            return;
        }
        convertToGameRecordWithRequest(request, callback);
    });
}

// A null game still writes an archive under the task key rather than removing the stored entry.
void DataManager::saveGame(const GamePtr& game)
{
    // The whole archive is made before it replaces the stored one.
    const QByteArray data = game ? platform::KeyedArchiver::archivedDataWithRootObject(game)
                                 : platform::KeyedArchiver::archivedDataWithRootObject(nullptr);
    platform::UserDefaults::standardUserDefaults().setObject(data, QString::fromLatin1(kGameTaskKey));
}

GamePtr DataManager::getGame()
{
    const QVariant stored =
        platform::UserDefaults::standardUserDefaults().objectForKey(QString::fromLatin1(kGameTaskKey));
    // A key that was never written gives no game before any unarchiving is tried.
    if (!stored.isValid()) {
        return nullptr;
    }
    // Unreadable data reads as no hunt in progress.
    return platform::KeyedUnarchiver::unarchiveObjectWithData<Game>(stored.toByteArray());
}

// ---- Parsers ----

void DataManager::convertToThemesWithRequest(const DataRequestPtr& request, const GameThemesCallback& callback)
{
    endpoint::parseRequest<QList<GameThemeItemPtr>>(request, callback,
                                                    [](const QJsonObject& json, QList<GameThemeItemPtr>& result) {
                                                        // Themes are read from the reply's "result" value
                                                        // into the list.
                                                        GameThemeItem::readThemes(json.value("result"), result);
                                                    });
}

void DataManager::convertToTasksWithRequest(const DataRequestPtr& request, const GameTasksCallback& callback)
{
    endpoint::parseRequest<QList<GameTaskItemPtr>>(request, callback,
                                                   [](const QJsonObject& json, QList<GameTaskItemPtr>& result) {
                                                       // The tasks are read into a fresh list that then
                                                       // replaces the result, so no earlier contents stay.
                                                       QList<GameTaskItemPtr> tasks;
                                                       GameTaskItem::readTasks(json.value("result"), tasks);
                                                       result = tasks;
                                                   });
}

void DataManager::convertToInfosWithGameRequest(const DataRequestPtr& request, const PointsCallback& callback)
{
    endpoint::parseRequest<QList<InfoItemPtr>>(
        request, callback,
        [](const QJsonObject& json, QList<InfoItemPtr>& result) { Game::readExhibits(json.value("result"), result); });
}

void DataManager::convertToGameRecordWithRequest(const DataRequestPtr& request, const GameRecordsCallback& callback)
{
    // Records are read from the whole JSON object, not from its "result" member, and replace the
    // result list.
    endpoint::parseRequest<QList<GameRecordItemPtr>>(
        request, callback,
        [](const QJsonObject& json, QList<GameRecordItemPtr>& result) { result = GameRecordItem::readRecords(json); });
}
