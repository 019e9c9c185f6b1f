/*
 * Reads the target exhibits of a theme into map points, and stores the hunt in progress (its
 * current task and its exhibits) through the keyed archiver under two keys.
 */
#include "model/Game.h"

#include "model/RecordReading.h"
#include "platform/KeyedArchiver.h"

using namespace model;

void Game::readExhibits(const QJsonValue& result, QList<InfoItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto info = std::make_shared<InfoItem>();
        info->setSid(read::number(o, "id"));
        info->setTitle(read::text(o, "title"));
        info->setIconPath(read::text(o, "icon"));
        info->setRelationId(read::number(o, "relationshipId"));
        info->setGameTaskId(read::number(o, "gameTaskId"));
        // Unlike a floor point list, these exhibits use "x"/"y" for the point and carry a
        // floorCode.
        info->setPt(read::point(o, "x", "y"));
        info->setFloorCode(read::number(o, "floorCode"));
        return info;
    });
}

void Game::encodeWithCoder(platform::Archiver& coder) const
{
    coder.encode("gameTaskItem", gameTaskItem_);
    coder.encode("craftInfos", craftInfos_);
}

void Game::initWithCoder(const platform::Unarchiver& coder)
{
    // These keys must match the two that encodeWithCoder writes, or the restored hunt loses its
    // task or its exhibits.
    gameTaskItem_ = coder.decodeObject<GameTaskItem>("gameTaskItem");
    craftInfos_ = coder.decodeObjects<InfoItem>("craftInfos");
}
