// The community: channel lists, searches, posts with their pictures,
// replies, post details, interest groups, experts, comments on points, the
// visitor's own posts and replies, deleting, likes and view counts.
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/CommentContent.h"
#include "model/ExpertItem.h"
#include "model/InfoItem.h"
#include "model/InterestGroupItem.h"
#include "model/PostItem.h"
#include "model/User.h"

namespace {

using Form = QList<QPair<QString, QString>>;

// Used only for a subject's expert list. Channel routes come from PostItem::channelPath instead.
const char* const kCommunityPath = "museum/app/community";
const char* const kSubjectsPath = "museum/app/community/specialist/subjects";
const char* const kPraisePath = "museum/app/community/praise";
const char* const kBrowsePath = "museum/app/community/brows";
// Asked with the post's id and type in the query, not in the path.
const char* const kReplyDetailPath = "museum/app/community/replyDetail";

// A short name for a channel's base path. The code below treats a null result as a channel with no
// route.
QString path(int channel) { return PostItem::channelPath(channel); }

// The user's id as a form value ("(null)" for no user or no id).
QString userIdText(const UserPtr& user) { return endpoint::userId(user).description(); }

// Builds a GET whose reply is parsed as a page of posts of channel. That parsing channel may
// differ from the channel in the URL. A failed request reaches the callback as a null page with
// false and is not parsed.
DataRequestPtr postsRequest(const QString& text, int channel, DataManager::PostPageCallback callback)
{
    return DataManager::requestWithURL(endpoint::makeURL(text),
                                       [channel, callback](const DataRequestPtr& request, bool ok) {
                                           if (!ok) {
                                               if (callback) {
                                                   callback(nullptr, false);
                                               }
                                               return;
                                           }
                                           DataManager::convertToPostsWithRequest(request, channel, callback);
                                       });
}

// Every yes/no community call goes through here: the reply is handed to
// convertToSuccessWithRequest, and its answer goes to the callback.
DataRequestPtr successRequest(const QString& text, DataManager::SuccessCallback callback)
{
    return DataManager::requestWithURL(
        endpoint::makeURL(text),
        endpoint::thenParse<bool>(std::move(callback), &DataManager::convertToSuccessWithRequest));
}

// The same success request turned into a form post. It is returned unstarted, so the caller
// decides when it goes out.
DataRequestPtr formRequest(const QString& text, const Form& form, DataManager::SuccessCallback callback)
{
    DataRequestPtr request = successRequest(text, std::move(callback));
    endpoint::setFormPost(request, form);
    return request;
}

// Uploads the post's pictures; once all are stored, the post goes out as a
// form whose "pics" field lists their paths.
DataQueuePtr sendPost(const PostItemPtr& post, const QString& address,
                      const std::function<Form(const QString& pics)>& form, DataManager::SuccessCallback callback)
{
    // The caller gets the upload queue. The form request is built only once the uploads report
    // success, and it is started there because no caller holds it. A failed upload reaches the
    // callback as false, false, and nothing is posted.
    return DataManager::postPics(
        endpoint::fieldsOf(post).images(), [address, form, callback](QStringList paths, bool ok) {
            if (!ok) {
                if (callback) {
                    callback(false, false);
                }
                return;
            }
            formRequest(address, form(PostItem::picsText(paths)), callback)->startAsynchronous();
        });
}

// A new post of `channel`, sent for its own author.
DataQueuePtr sendAuthorsPost(const PostItemPtr& post, int channel, DataManager::SuccessCallback callback)
{
    // Posted to the channel's own /post route. Interest posts differ by adding the group's typeId
    // as a segment.
    const QString address = endpoint::format("%@%@/post", {endpoint::server(), path(channel)});
    const PostItem& fields = endpoint::fieldsOf(post);
    const Form head{
        {"title", fields.title()}, {"postContent", fields.content()}, {"userId", userIdText(fields.user())}};
    return sendPost(
        post, address,
        [head](const QString& pics) {
            // head is captured by value because the form is completed only after the uploads
            // finish.
            return head + Form{{"pics", pics}};
        },
        std::move(callback));
}

// Keyword or author search of a channel: the author wins; neither gives no
// request. `pageFirst` orders the complaint list's query as it expects.
DataRequestPtr searchRequest(int channel, int parseChannel, bool pageFirst, const QString& keyword, const UserPtr& user,
                             long page, long pageSize, DataManager::PostPageCallback callback)
{
    // Only the order of the two paging parameters differs, and first and second below are picked
    // to match it. With page 2 and pageSize 20, pageFirst gives currentpage=2&pagesize=20;
    // otherwise it gives pagesize=20&currentpage=2.
    const QString paging = pageFirst ? QStringLiteral("%@%@/posts?currentpage=%li&pagesize=%li")
                                     : QStringLiteral("%@%@/posts?pagesize=%li&currentpage=%li");
    const long first = pageFirst ? page : pageSize;
    const long second = pageFirst ? pageSize : page;
    QString text;
    // A null keyword skips the title search. An empty but non-null keyword still searches by an
    // empty title.
    if (!keyword.isNull()) {
        text = endpoint::format(paging + QStringLiteral("&title=%@"),
                                {endpoint::server(), path(channel), first, second, endpoint::queryValue(keyword)});
    }
    // Overwrites any keyword query, so when both are given only the author is searched.
    if (user && !user->sid.isNil()) {
        text = endpoint::format(paging + QStringLiteral("&userId=%li"),
                                {endpoint::server(), path(channel), first, second, user->sid});
    }
    // Neither search applies: nullptr is returned and the callback is never called, so callers
    // must check for it.
    if (text.isNull()) {
        return nullptr;
    }
    return postsRequest(text, parseChannel, std::move(callback));
}

// The reply goes to the post's sid under the channel passed in, not under the post's own type. The
// reply text is taken from the post's replyContent.
DataRequestPtr replyRequest(int channel, const PostItemPtr& post, const UserPtr& user,
                            DataManager::SuccessCallback callback)
{
    const PostItem& fields = endpoint::fieldsOf(post);
    const QString text = endpoint::format("%@%@/%li/reply", {endpoint::server(), path(channel), fields.sid()});
    return formRequest(text, {{"userId", userIdText(user)}, {"replyContent", fields.replyContent()}},
                       std::move(callback));
}

// The deletion path of a channel: 4, then 3, then 1; null for any other.
QString deletionPath(int postType, bool reply)
{
    if (postType == PostItem::TakePhotoChannel) {
        return reply ? QStringLiteral("museum/web/cc/takingphotoReply")
                     : QStringLiteral("museum/web/cc/takingphotoPost");
    }
    if (postType == PostItem::ExpertChannel) {
        return reply ? QStringLiteral("museum/web/cc/specialistReply") : QStringLiteral("museum/web/cc/specialistPost");
    }
    if (postType == PostItem::InterestGroupChannel) {
        return reply ? QStringLiteral("museum/web/cc/interestReply") : QStringLiteral("museum/web/cc/interestPost");
    }
    // Every other channel has no deletion route here, complaints and activity parties among them.
    return QString();
}

// The channel chooses the route family and reply chooses its post or reply form. The item's sid
// goes in the path and the visitor in the query of a plain success request.
DataRequestPtr deleteRequest(const PostItemPtr& item, const UserPtr& user, bool reply,
                             DataManager::SuccessCallback callback)
{
    const PostItem& fields = endpoint::fieldsOf(item);
    const QString family = deletionPath(fields.postType(), reply);
    // A channel with no deletion route gives nullptr, sends no request and never calls the
    // callback.
    if (family.isNull()) {
        return nullptr;
    }
    const QString text = endpoint::format("%@%@/%li/delete?userId=%li",
                                          {endpoint::server(), family, fields.sid(), endpoint::userId(user)});
    return successRequest(text, std::move(callback));
}

} // namespace

// ---- Channel lists ----

DataRequestPtr DataManager::loadComplainWithType(int type, long page, long pageSize, PostPageCallback callback)
{
    // Type 0 means no source filter. Any other value is sent as sourcetype, so type 3 adds
    // &sourcetype=3.
    const QString text =
        type == 0 ? endpoint::format("%@%@/posts?currentpage=%li&pagesize=%li",
                                     {endpoint::server(), path(PostItem::ComplainChannel), page, pageSize})
                  : endpoint::format("%@%@/posts?currentpage=%li&pagesize=%li&sourcetype=%i",
                                     {endpoint::server(), path(PostItem::ComplainChannel), page, pageSize, type});
    // Parsed as the take-photo channel, as the complaint search is.
    return postsRequest(text, PostItem::TakePhotoChannel, std::move(callback));
}

DataRequestPtr DataManager::loadActivityPostWithStick(bool stick, long page, long pageSize, PostPageCallback callback)
{
    // A sticky listing adds stick=1; otherwise every post of the channel is paged.
    const QString text =
        stick ? endpoint::format("%@%@/posts?pagesize=%li&currentpage=%li&stick=%i",
                                 {endpoint::server(), path(PostItem::ActivityPartyChannel), pageSize, page, 1})
              : endpoint::format("%@%@/posts?pagesize=%li&currentpage=%li",
                                 {endpoint::server(), path(PostItem::ActivityPartyChannel), pageSize, page});
    return postsRequest(text, PostItem::ActivityPartyChannel, std::move(callback));
}

DataRequestPtr DataManager::loadPostsWithInterestGroup(const InterestGroupItemPtr& group, int catalog, long page,
                                                       long pagesize, PostPageCallback callback)
{
    // Page 1 is built from two requests, the pinned posts first and then the group's list. Later
    // pages use the list request alone.
    const int channel = PostItem::InterestGroupChannel;
    const model::Value groupId = endpoint::fieldsOf(group).sid();
    // catalog is sent as the list's type, and the group id is a path segment.
    const QString listText = endpoint::format("%@%@/%li/posts?pagesize=%li&currentpage=%li&type=%i",
                                              {endpoint::server(), path(channel), groupId, pagesize, page, catalog});
    if (page > 1) {
        return postsRequest(listText, channel, std::move(callback));
    }
    // The pinned posts are asked for by query rather than by path, with type fixed at 1 and the
    // group given as interestgroupId.
    const QString pinnedText = endpoint::format("%@%@/posts?pagesize=%li&currentpage=%li&type=%i&interestgroupId=%li",
                                                {endpoint::server(), path(channel), pagesize, page, 1, groupId});
    DataRequestPtr pinnedRequest =
        requestWithURL(endpoint::makeURL(pinnedText), [listText, callback](const DataRequestPtr& request, bool ok) {
            if (!ok) {
                if (callback) {
                    callback(nullptr, false);
                }
                return;
            }
            // The parse flag is ignored. An unparsed or empty pinned reply leaves this list empty,
            // and the group's list still loads.
            QList<PostItemPtr> pinned;
            // The callback fills pinned in place. The list request below takes its own copy of it.
            convertToPostsWithRequest(request, channel, [&pinned](PostPageItemPtr page, bool) {
                if (page) {
                    pinned = page->datas();
                }
            });
            // Started here because the caller holds only the pinned request. Its progress
            // indicator is off, like the pinned one's.
            DataRequestPtr list =
                postsRequest(listText, channel, [pinned, callback](PostPageItemPtr page, bool parsed) {
                    if (page) {
                        // The pinned posts are merged into the page that came back only when it
                        // parsed to something. A null page reaches the callback as it is.
                        PostItem::insertPinnedPosts(*page, pinned);
                    }
                    if (callback) {
                        callback(page, parsed);
                    }
                });
            list->setShowHUD(false);
            list->startAsynchronous();
        });
    pinnedRequest->setShowHUD(false);
    return pinnedRequest;
}

DataRequestPtr DataManager::loadExpertPostWithSubject(const ExpertSubjectItemPtr& subject, int catalogType, long page,
                                                      long pageSize, PostPageCallback callback)
{
    const int channel = PostItem::ExpertChannel;
    // A null subject or a null key falls back to listing the posts of every subject.
    const QString text = (subject && !subject->key().isNull())
                             ? endpoint::format("%@%@/posts?pagesize=%li&currentpage=%li&subjectkey=%@&type=%i",
                                                {endpoint::server(), path(channel), pageSize, page,
                                                 endpoint::queryValue(subject->key()), catalogType})
                             : endpoint::format("%@%@/posts?pagesize=%li&currentpage=%li&type=%i",
                                                {endpoint::server(), path(channel), pageSize, page, catalogType});
    return postsRequest(text, channel, std::move(callback));
}

// ---- Searches ----

DataRequestPtr DataManager::loadComplainWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                    long pageSize, PostPageCallback callback)
{
    // The complaint family is searched under the complaint path and parsed
    // as channel 4.
    return searchRequest(PostItem::ComplainChannel, PostItem::TakePhotoChannel, true, keyword, user, page, pageSize,
                         std::move(callback));
}

DataRequestPtr DataManager::loadInterestPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                        long pagesize, PostPageCallback callback)
{
    // The interest, activity and expert searches use the same channel for the route and for
    // parsing, and send the page size before the page.
    return searchRequest(PostItem::InterestGroupChannel, PostItem::InterestGroupChannel, false, keyword, user, page,
                         pagesize, std::move(callback));
}

DataRequestPtr DataManager::loadActivityPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                        long pageSize, PostPageCallback callback)
{
    return searchRequest(PostItem::ActivityPartyChannel, PostItem::ActivityPartyChannel, false, keyword, user, page,
                         pageSize, std::move(callback));
}

DataRequestPtr DataManager::loadExpertPostWithKeyword(const QString& keyword, const UserPtr& user, long page,
                                                      long pageSize, PostPageCallback callback)
{
    return searchRequest(PostItem::ExpertChannel, PostItem::ExpertChannel, false, keyword, user, page, pageSize,
                         std::move(callback));
}

// ---- New posts ----

DataQueuePtr DataManager::postTakePhoto(const PostItemPtr& post, SuccessCallback callback)
{
    return sendAuthorsPost(post, PostItem::TakePhotoChannel, std::move(callback));
}

DataQueuePtr DataManager::postComplain(const PostItemPtr& post, SuccessCallback callback)
{
    return sendAuthorsPost(post, PostItem::ComplainChannel, std::move(callback));
}

DataQueuePtr DataManager::postActivityWithPost(const PostItemPtr& post, const UserPtr&, SuccessCallback callback)
{
    // The composer passes the visitor as the post's author too; the author
    // is who the activity post is sent for.
    return sendAuthorsPost(post, PostItem::ActivityPartyChannel, std::move(callback));
}

// Unlike sendAuthorsPost, the visitor given here is the sender, and the route includes the post's
// typeId as a path segment.
DataQueuePtr DataManager::postInterestWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback)
{
    const PostItem& fields = endpoint::fieldsOf(post);
    const QString address =
        endpoint::format("%@%@/%li/post", {endpoint::server(), path(PostItem::InterestGroupChannel), fields.typeId()});
    const Form head{{"userId", userIdText(user)}, {"postContent", fields.content()}, {"title", fields.title()}};
    return sendPost(
        post, address,
        [head](const QString& pics) {
            return head + Form{{"pics", pics}};
        },
        std::move(callback));
}

DataQueuePtr DataManager::postExpertWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback)
{
    const PostItem& fields = endpoint::fieldsOf(post);
    const QString address = endpoint::format("%@%@/post", {endpoint::server(), path(PostItem::ExpertChannel)});
    const Form head{{"userId", userIdText(user)}, {"postContent", fields.content()}, {"title", fields.title()}};
    // The score is turned into text before the uploads start, and it is sent with the pictures as
    // a form field.
    const QString score = fields.score().description();
    return sendPost(
        post, address,
        [head, score](const QString& pics) {
            return head + Form{{"pics", pics}, {"score", score}};
        },
        std::move(callback));
}

// ---- Replies ----

DataRequestPtr DataManager::replyTakephotoWithPost(const PostItemPtr& post, const UserPtr& user,
                                                   SuccessCallback callback)
{
    return replyRequest(PostItem::TakePhotoChannel, post, user, std::move(callback));
}

DataRequestPtr DataManager::replyComplainWithPost(const PostItemPtr& post, const UserPtr& user,
                                                  SuccessCallback callback)
{
    return replyRequest(PostItem::ComplainChannel, post, user, std::move(callback));
}

DataRequestPtr DataManager::replyInterestWithPost(const PostItemPtr& post, const UserPtr& user,
                                                  SuccessCallback callback)
{
    return replyRequest(PostItem::InterestGroupChannel, post, user, std::move(callback));
}

DataRequestPtr DataManager::replyActivityWithPost(const PostItemPtr& post, const UserPtr& user,
                                                  SuccessCallback callback)
{
    return replyRequest(PostItem::ActivityPartyChannel, post, user, std::move(callback));
}

DataRequestPtr DataManager::replyExpertWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback)
{
    return replyRequest(PostItem::ExpertChannel, post, user, std::move(callback));
}

// ---- Replies of a post, post detail ----

DataRequestPtr DataManager::loadReplyWithPost(const PostItemPtr& post, long page, long pageSize,
                                              PostPageCallback callback)
{
    const PostItem& fields = endpoint::fieldsOf(post);
    // The channel picks the route. Exhibit comments are fetched as comments of their entity, other
    // routed channels as the post's replies, and the mixed channel or a channel without a route
    // gets no request.
    const int channel = fields.postType();
    QString text;
    if (channel == PostItem::ExhibitCommentChannel) {
        // A comment's replies are the comments of the entity it is about.
        text = endpoint::format(
            "%@%@/%li/comment?type=%i&currentpage=%li&pagesize=%li",
            {endpoint::server(), path(channel), fields.postEntityId(), fields.postEntityType(), page, pageSize});
    } else if (channel != PostItem::MixedChannel && !path(channel).isNull()) {
        text = endpoint::format("%@%@/%li/replys?currentpage=%li&pagesize=%li",
                                {endpoint::server(), path(channel), fields.sid(), page, pageSize});
    } else {
        // No route: nullptr is returned and the callback is never called.
        return nullptr;
    }
    return requestWithURL(endpoint::makeURL(text), [post, callback](const DataRequestPtr& request, bool ok) {
        if (!ok) {
            if (callback) {
                callback(nullptr, false);
            }
            return;
        }
        // The post type is read again from the captured post when the reply arrives, rather than
        // taken from the channel chosen above.
        convertToPostsWithRequest(request, endpoint::fieldsOf(post).postType(), callback);
    });
}

DataRequestPtr DataManager::loadPostWithReply(const PostItemPtr& item, PostCallback callback)
{
    // This changes the caller's own item, which stays marked as an exhibit comment after the call.
    // The detail route is then asked with that type.
    if (item && item->postType() == PostItem::CommunityExhibitChannel) {
        item->setPostType(PostItem::ExhibitCommentChannel);
    }
    const PostItem& fields = endpoint::fieldsOf(item);
    // Page and size are fixed, so the detail brings back at most its first 30 replies.
    const QString text = endpoint::format("%@%@?id=%li&type=%i&currentpage=1&pagesize=30",
                                          {endpoint::server(), kReplyDetailPath, fields.sid(), fields.postType()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<PostItemPtr>(
                                                       std::move(callback), &DataManager::convertToPostWithRequest));
}

// ---- Interest groups ----

DataRequestPtr DataManager::loadInterestGroupWithPage(long page, long pagesize, GroupPageCallback callback)
{
    // The fixed segment 2 goes into the path as it is; only the page and the size vary.
    const QString text =
        endpoint::format("%@%@/%i?currentpage=%li&pagesize=%li",
                         {endpoint::server(), path(PostItem::InterestGroupChannel), 2, page, pagesize});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<GroupPageItemPtr>(
                                                       std::move(callback), &DataManager::convertToGroupWithRequest));
}

DataRequestPtr DataManager::joinInterestGroup(const InterestGroupItemPtr& group, const UserPtr& user,
                                              SuccessCallback callback)
{
    const QString text = endpoint::format(
        "%@%@/%li/join", {endpoint::server(), path(PostItem::InterestGroupChannel), endpoint::fieldsOf(group).sid()});
    // Joining sends type as the literal text "0", while quitting sends only the visitor.
    return formRequest(text, {{"userId", userIdText(user)}, {"type", QStringLiteral("0")}}, std::move(callback));
}

DataRequestPtr DataManager::quitInterestGroup(const InterestGroupItemPtr& group, const UserPtr& user,
                                              SuccessCallback callback)
{
    const QString text = endpoint::format(
        "%@%@/%li/exit", {endpoint::server(), path(PostItem::InterestGroupChannel), endpoint::fieldsOf(group).sid()});
    return formRequest(text, {{"userId", userIdText(user)}}, std::move(callback));
}

DataRequestPtr DataManager::loadInterestGroupIsJoinedWithUser(const UserPtr& user, const InterestGroupItemPtr& group,
                                                              SuccessCallback callback)
{
    // A GET with the visitor in the query. The yes/no answer comes through the success parser.
    const QString text =
        endpoint::format("%@%@/%li/post/check?userId=%li", {endpoint::server(), path(PostItem::InterestGroupChannel),
                                                            endpoint::fieldsOf(group).sid(), endpoint::userId(user)});
    return successRequest(text, std::move(callback));
}

DataRequestPtr DataManager::postVoteWithInterestGroup(const InterestGroupItemPtr& group, SuccessCallback callback)
{
    const QString text = endpoint::format(
        "%@%@/%li/vote", {endpoint::server(), path(PostItem::InterestGroupChannel), endpoint::fieldsOf(group).sid()});
    // An empty form still makes this a form post to the vote route.
    return formRequest(text, {}, std::move(callback));
}

// ---- Experts ----

DataRequestPtr DataManager::loadExpertSubject(ExpertSubjectsCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kSubjectsPath});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QList<ExpertSubjectItemPtr>>(
                              std::move(callback), &DataManager::convertToExpertSubjectsWithRequest));
}

DataRequestPtr DataManager::loadExpertWithSubject(const ExpertSubjectItemPtr& subject, ExpertsCallback callback)
{
    // The key is one path segment, whatever characters it holds.
    const QString text =
        endpoint::format("%@%@/%@/specialist",
                         {endpoint::server(), kCommunityPath, endpoint::queryValue(endpoint::fieldsOf(subject).key())});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExpertItemPtr>>(
                                                       std::move(callback), &DataManager::convertToExpertsWithRequest));
}

// ---- Comments on points ----

DataRequestPtr DataManager::loadCommentWithInfoItem(const InfoItemPtr& item, long page, long pageSize,
                                                    PostPageCallback callback)
{
    const InfoItem& point = endpoint::fieldsOf(item);
    // The point's relationId is the path segment and its type is the query type. The page is
    // parsed as the take-photo channel.
    const QString text = endpoint::format(
        "%@%@/%li/comment?pagesize=%li&currentpage=%li&type=%i",
        {endpoint::server(), path(PostItem::ExhibitCommentChannel), point.relationId(), pageSize, page, point.type()});
    return postsRequest(text, PostItem::TakePhotoChannel, std::move(callback));
}

DataRequestPtr DataManager::postCommentWithInfoItem(const InfoItemPtr& item, const UserPtr& user,
                                                    const PostItemPtr& post, SuccessCallback callback)
{
    const InfoItem& point = endpoint::fieldsOf(item);
    const QString text =
        endpoint::format("%@%@/%li/comment?type=%i",
                         {endpoint::server(), path(PostItem::ExhibitCommentChannel), point.relationId(), point.type()});
    // The type is sent both in the query and in the form. The text comes from the post's
    // replyContent.
    return formRequest(text,
                       {{"userId", userIdText(user)},
                        {"content", endpoint::fieldsOf(post).replyContent()},
                        {"type", QString::number(point.type())}},
                       std::move(callback));
}

// ---- The visitor's own posts and replies ----

DataRequestPtr DataManager::loadPostWithUser(const UserPtr& user, long page, long pagesize, PostPageCallback callback)
{
    const QString text = endpoint::format("%@%@?userId=%li&currentpage=%li&pagesize=%li",
                                          {endpoint::server(), kOwnPostsPath, endpoint::userId(user), page, pagesize});
    // Parsed as the mixed channel, since a visitor's posts and replies can come from several
    // channels.
    return postsRequest(text, PostItem::MixedChannel, std::move(callback));
}

DataRequestPtr DataManager::loadReplyWithUser(const UserPtr& user, long page, long pagesize, PostPageCallback callback)
{
    const QString text = endpoint::format("%@%@?userId=%li&currentpage=%li&pagesize=%li",
                                          {endpoint::server(), kOwnReplysPath, endpoint::userId(user), page, pagesize});
    // Same shape as the visitor's posts, only on the replies route.
    return postsRequest(text, PostItem::MixedChannel, std::move(callback));
}

// ---- Deleting, likes and views ----

DataRequestPtr DataManager::deleteWithPostItem(const PostItemPtr& item, const UserPtr& user, SuccessCallback callback)
{
    // false picks the post form of the deletion route; deleteReplyWithPostItem passes true for the
    // reply form.
    return deleteRequest(item, user, false, std::move(callback));
}

DataRequestPtr DataManager::deleteReplyWithPostItem(const PostItemPtr& item, const UserPtr& user,
                                                    SuccessCallback callback)
{
    return deleteRequest(item, user, true, std::move(callback));
}

DataRequestPtr DataManager::postPriaseWithPost(const PostItemPtr& post, const UserPtr& user, SuccessCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kPraisePath});
    // A like sends the visitor with the post's type and sid to one shared route, as a form.
    return formRequest(text,
                       {{"userId", userIdText(user)},
                        {"type", QString::number(endpoint::fieldsOf(post).postType())},
                        {"postId", endpoint::fieldsOf(post).sid().description()}},
                       std::move(callback));
}

DataRequestPtr DataManager::postBrowseWithPost(const PostItemPtr& post, SuccessCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kBrowsePath});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr& request, bool ok) {
            // Without a callback the reply is not parsed at all.
            if (!callback) {
                return;
            }
            // The second value the callback gets is true in every case, whether the request failed
            // or not. Only the first value carries the outcome.
            if (!ok) {
                callback(false, true);
                return;
            }
            convertToSuccessWithRequest(request, [callback](bool success, bool) { callback(success, true); });
        });
    const PostItem& fields = endpoint::fieldsOf(post);
    endpoint::setFormPost(request,
                          {{"type", QString::number(fields.postType())}, {"postId", fields.sid().description()}});
    request->setShowHUD(false);
    // Neither a progress indicator nor an error is shown for this count.
    request->setShowError(false);
    return request;
}

// ---- Parsers ----

void DataManager::convertToPostsWithRequest(const DataRequestPtr& request, int postType,
                                            const PostPageCallback& callback)
{
    endpoint::parseRequest<PostPageItemPtr>(request, callback,
                                            [postType](const QJsonObject& json, PostPageItemPtr& result) {
                                                // A fresh page is made for each reply and filled
                                                // from "result" with the post type the caller chose.
                                                auto page = std::make_shared<PageItem<PostItem>>();
                                                PostItem::readPage(json.value("result"), postType, *page);
                                                result = page;
                                            });
}

void DataManager::convertToPostWithRequest(const DataRequestPtr& request, const PostCallback& callback)
{
    endpoint::parseRequest<PostItemPtr>(request, callback, [](const QJsonObject& json, PostItemPtr& result) {
        // One post with its replies comes from the detail reader.
        result = PostItem::fromDetail(json.value("result"));
    });
}

void DataManager::convertToGroupWithRequest(const DataRequestPtr& request, const GroupPageCallback& callback)
{
    endpoint::parseRequest<GroupPageItemPtr>(request, callback, [](const QJsonObject& json, GroupPageItemPtr& result) {
        // Group pages follow the same shape as post pages: a fresh page filled from "result".
        auto page = std::make_shared<PageItem<InterestGroupItem>>();
        InterestGroupItem::readPage(json.value("result"), *page);
        result = page;
    });
}

void DataManager::convertToExpertSubjectsWithRequest(const DataRequestPtr& request,
                                                     const ExpertSubjectsCallback& calback)
{
    endpoint::parseRequest<QList<ExpertSubjectItemPtr>>(
        request, calback, [](const QJsonObject& json, QList<ExpertSubjectItemPtr>& result) {
            // The subject list is read straight from "result" into the list the callback receives.
            ExpertSubjectItem::readSubjects(json.value("result"), result);
        });
}

void DataManager::convertToExpertsWithRequest(const DataRequestPtr& request, const ExpertsCallback& callback)
{
    endpoint::parseRequest<QList<ExpertItemPtr>>(request, callback,
                                                 [](const QJsonObject& json, QList<ExpertItemPtr>& result) {
                                                     // The experts of a subject are read from "result" in
                                                     // the same way as subjects.
                                                     ExpertItem::readExperts(json.value("result"), result);
                                                 });
}

void DataManager::convertToCommentWithRequest(const DataRequestPtr& request, const CommentPageCallback& callback)
{
    endpoint::parseRequest<CommentPageItemPtr>(request, callback,
                                               [](const QJsonObject& json, CommentPageItemPtr& result) {
                                                   // Comment pages are read into a fresh PageItem of
                                                   // CommentContent, the same way as post pages.
                                                   auto page = std::make_shared<PageItem<CommentContent>>();
                                                   CommentContent::readPage(json.value("result"), *page);
                                                   result = page;
                                               });
}
