/*
 * Reads one interest group of a page, keeping its creator and its last poster as two separate User
 * records. readPage fills a whole page through PageItem.
 */
#include "model/InterestGroupItem.h"

#include "model/RecordDates.h"
#include "model/RecordReading.h"

using namespace model;

InterestGroupItemPtr InterestGroupItem::fromJson(const QJsonObject& o)
{
    auto group = std::make_shared<InterestGroupItem>();
    group->setSid(read::number(o, "id"));
    group->setName(read::text(o, "name"));
    group->setThumb(read::text(o, "titlePic"));
    group->setIntroduce(read::text(o, "introduce"));
    group->setVote(read::number(o, "vote"));
    const QDateTime created = read::epochDate(o, "createTime");
    // An invalid createTime result falls back to the epoch (0 seconds, UTC), so the stored date is
    // always valid.
    group->setDate(created.isValid() ? created : QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    auto user = std::make_shared<User>();
    user->sid = read::number(o, "userId");
    user->portraitPath = read::text(o, "portrait");
    user->nickname = read::text(o, "creator");
    group->setUser(user);
    auto last = std::make_shared<User>();
    last->sid = read::number(o, "lastUserId");
    last->nickname = read::text(o, "lastUserName");
    group->setReplyUser(last);
    group->setReplyTotal(read::number(o, "totalPostNum"));
    // Unlike createTime, the last post date is read from text by read::textDate.
    group->setReplyDate(read::textDate(o, "lastPostDate"));
    return group;
}

void InterestGroupItem::readPage(const QJsonValue& result, PageItem<InterestGroupItem>& page)
{
    // PageItem drives the page reading and calls fromJson for each group.
    page.readPage(result, fromJson);
}
