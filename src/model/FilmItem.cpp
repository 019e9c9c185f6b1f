/*
 * Builds film records from three reply shapes: the day's film page, the older film list and the
 * detail of one film. The list readers select the JSON array and pass fromList or fromOlderList to
 * appendEach. readDetail maps the result object through fromDetail, which also hands the booking
 * members to the BookableItem base.
 */
#include "model/FilmItem.h"

#include "model/RecordReading.h"

using namespace model;

FilmItemPtr FilmItem::fromList(const QJsonObject& o)
{
    auto item = std::make_shared<FilmItem>();
    item->setSid(read::number(o, "id"));
    item->setName(read::text(o, "name"));
    item->setTitlePic(read::text(o, "image"));
    item->setPlayTime(read::text(o, "length"));
    item->setIntroduction(read::text(o, "introduction"));
    item->setBookNum(read::number(o, "bookNum"));
    item->setBrowseNum(read::number(o, "browseNum"));
    item->setFilmPrompt(read::text(o, "filmPrompt"));
    return item;
}

FilmItemPtr FilmItem::fromDetail(const QJsonObject& o)
{
    auto item = std::make_shared<FilmItem>();
    // Stored as scheduleId, so a detail record never sets sid.
    item->setScheduleId(read::number(o, "id"));
    item->setName(read::text(o, "name"));
    item->setTitlePic(read::text(o, "image"));
    // The server spells this member "filemType".
    item->setFilmType(read::integer(o, "filemType"));
    // Both dates go through read::scalar and are kept as whatever scalar the server sent.
    item->setBeginTime(read::scalar(o, "releaseDate"));
    item->setEndTime(read::scalar(o, "endDate"));
    item->setPlayBeginTime(read::text(o, "playBeginTime"));
    item->setPlayTime(read::text(o, "length"));
    item->setScreenings(read::number(o, "screenings"));
    item->setAddress(read::text(o, "address"));
    item->setIntroduction(read::text(o, "introduction"));
    // Passes "bookDate" as the member the BookableItem base reads the booking state from.
    item->readBooking(o, QStringLiteral("bookDate"));
    return item;
}

FilmItemPtr FilmItem::fromOlderList(const QJsonObject& o)
{
    auto item = std::make_shared<FilmItem>();
    item->setSid(read::number(o, "id"));
    item->setName(read::text(o, "name"));
    // The older list names the picture "titlePic" and the length "playTime", where the day's page
    // uses "image" and "length". It also has no filmPrompt.
    item->setTitlePic(read::text(o, "titlePic"));
    item->setPlayTime(read::text(o, "playTime"));
    item->setIntroduction(read::text(o, "introduction"));
    item->setBookNum(read::number(o, "bookNum"));
    item->setBrowseNum(read::number(o, "browseNum"));
    return item;
}

void FilmItem::readPage(const QJsonValue& result, QList<FilmItemPtr>& into)
{
    const QJsonArray list = arrayOf(objectOf(result).value("data"));
    appendEach(list, into, fromList);
}

void FilmItem::readOlderList(const QJsonValue& result, QList<FilmItemPtr>& into)
{
    const QJsonArray list = arrayOf(result);
    appendEach(list, into, fromOlderList);
}

FilmItemPtr FilmItem::readDetail(const QJsonValue& result) { return fromDetail(objectOf(result)); }
