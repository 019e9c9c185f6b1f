/*
 * Reads the treasure-hunt themes of a reply, mapping each JSON object's id, title, titlePic and
 * introduction onto a new shared theme appended to the caller's list.
 */
#include "model/GameThemeItem.h"

#include "model/RecordReading.h"

using namespace model;

void GameThemeItem::readThemes(const QJsonValue& result, QList<GameThemeItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, [](const QJsonObject& o) {
        auto theme = std::make_shared<GameThemeItem>();
        theme->setSid(read::number(o, "id"));
        theme->setTitle(read::text(o, "title"));
        theme->setTitlePic(read::text(o, "titlePic"));
        theme->setIntroduction(read::text(o, "introduction"));
        return theme;
    });
}
