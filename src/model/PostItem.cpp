/*
 * Builds PostItem records from the community server's JSON and maps channel codes to server path
 * families. fromListEntry reads one list record, accepting alternative member names for the same
 * field, while fromDetail reads a detail object's fixed names; both share readCommon and
 * replyUserOf. readPage hands fromListEntry to PageItem::readPage, and insertPinnedPosts puts
 * pinned posts in front of a filled page.
 */
#include "model/PostItem.h"

#include "model/RecordDates.h"
#include "model/RecordReading.h"

using namespace model;

namespace {

// A member that is present replaces what the field held.
void override(const QJsonObject& o, const char* key, QString& field)
{
    // The field changes only when the read text is not null, so an absent member leaves it as it
    // was; a non-null empty text still replaces it.
    const QString t = read::text(o, key);
    if (!t.isNull()) {
        field = t;
    }
}

void override(const QJsonObject& o, const char* key, Value& field)
{
    const Value v = read::scalar(o, key);
    if (!v.isNil()) {
        field = v;
    }
}

UserPtr replyUserOf(const QJsonObject& o)
{
    auto user = std::make_shared<User>();
    user->sid = read::number(o, "replyUserId");
    user->nickname = read::text(o, "replyUserName");
    return user;
}

// The fields the list and the detail read alike.
void readCommon(const QJsonObject& o, PostItem& post)
{
    post.setPicPaths(read::texts(o, "pics"));
    post.setTitle(read::text(o, "title"));
    post.setBrowseNum(read::number(o, "browseNum"));
    post.setPraiseNum(read::number(o, "praiseNum"));
    post.setIsEssence(read::boolean(o, "isEssence"));
    post.setIsHot(read::boolean(o, "isHot"));
}

// A present member becomes its integer value; an absent one stays nil instead of turning into 0.
Value integerNumber(const QJsonObject& o, const char* key)
{
    const Value v = read::scalar(o, key);
    return v.isNil() ? Value() : Value(v.longLongValue());
}

} // namespace

QString PostItem::channelPath(int postType)
{
    switch (postType) {
    case InterestGroupChannel:
        return QStringLiteral("museum/app/community/interestgroup");
    case ActivityPartyChannel:
        return QStringLiteral("museum/app/community/activityparty");
    case ExpertChannel:
        return QStringLiteral("museum/app/community/specialist");
    case TakePhotoChannel:
        return QStringLiteral("museum/app/complain/takingphoto");
    case ExhibitCommentChannel:
        return QStringLiteral("museum/app/sharing/exhibit");
    case ComplainChannel:
        return QStringLiteral("museum/app/community/complain");
    case CommunityExhibitChannel:
        return QStringLiteral("museum/app/community/exhibit");
    default:
        return QString();
    }
}

PostItemPtr PostItem::fromListEntry(const QJsonObject& o, int postType)
{
    auto post = std::make_shared<PostItem>();
    post->setSid(read::number(o, "id"));
    post->setRid(read::number(o, "replyId"));

    // "postDate" is read first, and a present "createTime" replaces it as an epoch date, so the
    // epoch form wins when a record has both.
    QDateTime date = read::textDate(o, "postDate");
    if (!value(o, "createTime").isNil()) {
        date = read::epochDate(o, "createTime");
    }
    post->setDate(date);

    auto user = std::make_shared<User>();
    // The calls run in order and each present member overrides the one before, so "userId" wins
    // over "postUserId"; the same holds for the name and the portrait.
    override(o, "postUserId", user->sid);
    override(o, "userId", user->sid);
    override(o, "postUserName", user->nickname);
    override(o, "userName", user->nickname);
    override(o, "postPortrait", user->portraitPath);
    override(o, "portrait", user->portraitPath);
    post->setUser(user);

    QString content;
    // The same order rule applies: "content" beats "replyContent", which beats "postContent". With
    // none of them present, the content stays a null text.
    override(o, "postContent", content);
    override(o, "replyContent", content);
    override(o, "content", content);
    post->setContent(content);

    readCommon(o, *post);
    post->setReplyType(read::integer(o, "isCorrect"));
    post->setReplyTotal(read::number(o, "replyTotal"));
    post->setReplyUser(replyUserOf(o));
    post->setReplyDate(read::textDate(o, "replyDate"));
    post->setTypeId(read::number(o, "groupId"));

    const Value type = read::scalar(o, "type");
    post->setPostSourceType(type.intValue());
    post->setPostType(postType);
    // Only the mixed channel takes the record's own "type", and only when it is present. Example:
    // in an ExpertChannel list, a record of type 1 gets postType 3 and postSourceType 1; in a
    // mixed list it gets postType 1.
    if (postType == MixedChannel && !type.isNil()) {
        post->setPostType(type.intValue());
    }
    const Value entityType = read::scalar(o, "entityType");
    post->setPostEntityType(entityType.isNil() ? -1 : entityType.intValue());
    post->setPostEntityId(integerNumber(o, "entityId"));
    return post;
}

PostItemPtr PostItem::fromDetail(const QJsonValue& result)
{
    const QJsonObject o = objectOf(result);
    auto post = std::make_shared<PostItem>();
    post->setSid(read::number(o, "id"));
    post->setDate(read::textDate(o, "postDate"));
    auto user = std::make_shared<User>();
    user->sid = read::number(o, "postUserId");
    user->nickname = read::text(o, "postUserName");
    user->portraitPath = read::text(o, "postPortrait");
    post->setUser(user);
    post->setContent(read::text(o, "postContent"));
    readCommon(o, *post);
    post->setReplyTotal(read::number(o, "replyTotal"));
    post->setReplyUser(replyUserOf(o));
    post->setReplyDate(read::textDate(o, "replyDate"));
    post->setTypeId(read::number(o, "groupId"));
    // Unlike a list entry, a detail takes its channel straight from "type" and reads "entityType"
    // without the -1 default.
    post->setPostType(read::integer(o, "type"));
    post->setPostEntityType(read::integer(o, "entityType"));
    post->setPostEntityId(integerNumber(o, "entityId"));
    return post;
}

void PostItem::readPage(const QJsonValue& result, int postType, PageItem<PostItem>& page)
{
    page.readPage(result, [postType](const QJsonObject& o) { return fromListEntry(o, postType); });
}

void PostItem::insertPinnedPosts(PageItem<PostItem>& page, const QList<PostItemPtr>& pinned)
{
    // Pinned posts are not checked against the page, so a post that is also among the page's
    // records appears twice.
    QList<PostItemPtr> merged = pinned;
    merged.append(page.datas());
    page.setDatas(merged);
}

QString PostItem::picsText(const QStringList& paths)
{
    QString text = QStringLiteral(""); // empty, not null: "%@" of it is empty too
    // Example: ["a", "b"] gives "a,b," with a trailing comma, and an empty list gives the empty
    // text.
    for (const QString& path : paths) {
        text += path + QLatin1Char(',');
    }
    return text;
}
