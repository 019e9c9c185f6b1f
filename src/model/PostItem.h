#pragma once

#include "model/ExpertItem.h"
#include "model/PageItem.h"
#include "model/User.h"
#include "model/Value.h"
#include "platform/PictureToSend.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class PostItem;
using PostItemPtr = std::shared_ptr<PostItem>;
using PostPageItemPtr = std::shared_ptr<PageItem<PostItem>>;

// A post, a reply or a comment of the community. `postType` is the channel
// every channel-dependent operation chooses its path by.
class PostItem {
public:
    // Channel codes (`postType`).
    enum Channel : int {
        MixedChannel = 0, // the visitor's own posts or replies; each record has its own "type"
        InterestGroupChannel = 1,
        ActivityPartyChannel = 2,
        ExpertChannel = 3,
        TakePhotoChannel = 4,      // also the complaint and comment lists
        ExhibitCommentChannel = 5, // addressed by postEntityId and postEntityType
        ComplainChannel = 6,
        CommunityExhibitChannel = 55,
    };
    // The server path family of a channel ("museum/app/community/..."); a
    // null text for the mixed channel and for codes that are no channel.
    static QString channelPath(int postType);

    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const model::Value& rid() const { return rid_; }
    void setRid(const model::Value& v) { rid_ = v; }
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& d) { date_ = d; }
    // The author: sid, nickname and portraitPath only.
    const UserPtr& user() const { return user_; }
    void setUser(const UserPtr& u) { user_ = u; }
    const QString& content() const { return content_; }
    void setContent(const QString& t) { content_ = t; }
    // The text of a reply or comment the visitor sends.
    const QString& replyContent() const { return replyContent_; }
    void setReplyContent(const QString& t) { replyContent_ = t; }
    const QStringList& picPaths() const { return picPaths_; }
    void setPicPaths(const QStringList& p) { picPaths_ = p; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const model::Value& browseNum() const { return browseNum_; }
    void setBrowseNum(const model::Value& v) { browseNum_ = v; }
    const model::Value& praiseNum() const { return praiseNum_; }
    void setPraiseNum(const model::Value& v) { praiseNum_ = v; }
    bool isEssence() const { return isEssence_; }
    void setIsEssence(bool b) { isEssence_ = b; }
    bool isHot() const { return isHot_; }
    void setIsHot(bool b) { isHot_ = b; }
    // 1 and 2 mark a best reply.
    int replyType() const { return replyType_; }
    void setReplyType(int t) { replyType_ = t; }
    // Community points offered for a question to the experts.
    const model::Value& score() const { return score_; }
    void setScore(const model::Value& v) { score_ = v; }
    const model::Value& replyTotal() const { return replyTotal_; }
    void setReplyTotal(const model::Value& v) { replyTotal_ = v; }
    // Author of the last reply: sid and nickname only.
    const UserPtr& replyUser() const { return replyUser_; }
    void setReplyUser(const UserPtr& u) { replyUser_ = u; }
    const QDateTime& replyDate() const { return replyDate_; }
    void setReplyDate(const QDateTime& d) { replyDate_ = d; }
    // Pictures chosen on the device, as they are sent; uploaded before the
    // post is sent.
    const QList<platform::PictureToSend>& images() const { return images_; }
    void setImages(const QList<platform::PictureToSend>& i) { images_ = i; }
    // Size of the first picture, for the waterfall list.
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(const QSizeF& s) { imageSize_ = s; }
    // Interest group of the post.
    const model::Value& typeId() const { return typeId_; }
    void setTypeId(const model::Value& v) { typeId_ = v; }
    int postType() const { return postType_; }
    void setPostType(int t) { postType_ = t; }
    // The record's own channel as the server gives it.
    int postSourceType() const { return postSourceType_; }
    void setPostSourceType(int t) { postSourceType_ = t; }
    // Kind of the entity a comment is about; -1 in a list for no entity.
    int postEntityType() const { return postEntityType_; }
    void setPostEntityType(int t) { postEntityType_ = t; }
    const model::Value& postEntityId() const { return postEntityId_; }
    void setPostEntityId(const model::Value& v) { postEntityId_ = v; }
    const QList<ExpertItemPtr>& experts() const { return experts_; }

    // One record of a post, reply or comment list. A list that names its
    // channel (postType not 0) gives its records that channel whatever their
    // "type" says. Throws model::ReadError for a value of the wrong kind.
    static PostItemPtr fromListEntry(const QJsonObject& o, int postType);
    // The post of a detail reply ("result" object).
    static PostItemPtr fromDetail(const QJsonValue& result);
    // Fills `page` from a paged "result".
    static void readPage(const QJsonValue& result, int postType, PageItem<PostItem>& page);
    // Puts a group's pinned posts, in their order, in front of the page's
    // ordinary posts.
    static void insertPinnedPosts(PageItem<PostItem>& page, const QList<PostItemPtr>& pinned);
    // The "pics" form text: every path followed by ",".
    static QString picsText(const QStringList& paths);

private:
    model::Value sid_;
    model::Value rid_;
    QDateTime date_;
    UserPtr user_;
    QString content_;
    QString replyContent_;
    QStringList picPaths_;
    QString title_;
    model::Value browseNum_;
    model::Value praiseNum_;
    bool isEssence_ = false;
    bool isHot_ = false;
    int replyType_ = 0;
    model::Value score_;
    model::Value replyTotal_;
    UserPtr replyUser_;
    QDateTime replyDate_;
    QList<platform::PictureToSend> images_;
    QSizeF imageSize_;
    model::Value typeId_;
    int postType_ = 0;
    int postSourceType_ = 0;
    int postEntityType_ = 0;
    model::Value postEntityId_;
    QList<ExpertItemPtr> experts_;
};
