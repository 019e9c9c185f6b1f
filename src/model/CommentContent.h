#pragma once

#include "model/PageItem.h"
#include "model/User.h"
#include "model/Value.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// One comment in the comment-page format.
class CommentContent {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // JSON "contents".
    const QString& content() const { return content_; }
    void setContent(const QString& t) { content_ = t; }
    // sid and nickname only.
    const UserPtr& user() const { return user_; }
    void setUser(const UserPtr& u) { user_ = u; }
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& d) { date_ = d; }

    static std::shared_ptr<CommentContent> fromJson(const QJsonObject& o);
    // A comment page: pagesize and currentpage, no total.
    static void readPage(const QJsonValue& result, PageItem<CommentContent>& page);

private:
    model::Value sid_;
    QString content_;
    UserPtr user_;
    QDateTime date_;
};
using CommentContentPtr = std::shared_ptr<CommentContent>;
using CommentPageItemPtr = std::shared_ptr<PageItem<CommentContent>>;

// A page of comments. Comment lists arrive as pages of posts; this record is
// kept for the comment-page format and nothing fills it.
class CommentItem {
public:
    const model::Value& currentPage() const { return currentPage_; }
    const model::Value& pageSize() const { return pageSize_; }
    QList<CommentContentPtr>& contents() { return contents_; }
    const QList<CommentContentPtr>& contents() const { return contents_; }
    void setContents(const QList<CommentContentPtr>& c) { contents_ = c; }

private:
    model::Value currentPage_;
    model::Value pageSize_;
    QList<CommentContentPtr> contents_;
};
