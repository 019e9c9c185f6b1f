#pragma once

#include "model/PageItem.h"
#include "model/User.h"
#include "model/Value.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <memory>

// An interest group of the community.
class InterestGroupItem {
public:
    // Server id; the group operations send it.
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    // Server path of the group's picture (JSON "titlePic").
    const QString& thumb() const { return thumb_; }
    void setThumb(const QString& t) { thumb_ = t; }
    const QString& introduce() const { return introduce_; }
    void setIntroduce(const QString& t) { introduce_ = t; }
    const model::Value& vote() const { return vote_; }
    void setVote(const model::Value& v) { vote_ = v; }
    // Creation time; 1970-01-01 00:00 UTC for a group sent without one.
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& d) { date_ = d; }
    // The creator: sid, nickname and portraitPath only.
    const UserPtr& user() const { return user_; }
    void setUser(const UserPtr& u) { user_ = u; }
    // Author of the group's last post: sid and nickname only.
    const UserPtr& replyUser() const { return replyUser_; }
    void setReplyUser(const UserPtr& u) { replyUser_ = u; }
    // Posts in the group.
    const model::Value& replyTotal() const { return replyTotal_; }
    void setReplyTotal(const model::Value& v) { replyTotal_ = v; }
    const QDateTime& replyDate() const { return replyDate_; }
    void setReplyDate(const QDateTime& d) { replyDate_ = d; }

    static std::shared_ptr<InterestGroupItem> fromJson(const QJsonObject& o);
    // Fills `page` from a paged "result"; throws model::ReadError for a value
    // of the wrong kind.
    static void readPage(const QJsonValue& result, PageItem<InterestGroupItem>& page);

private:
    model::Value sid_;
    QString name_;
    QString thumb_;
    QString introduce_;
    model::Value vote_;
    QDateTime date_;
    UserPtr user_;
    UserPtr replyUser_;
    model::Value replyTotal_;
    QDateTime replyDate_;
};
using InterestGroupItemPtr = std::shared_ptr<InterestGroupItem>;
using GroupPageItemPtr = std::shared_ptr<PageItem<InterestGroupItem>>;
