#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// A system or area message for visitors.
class MessageItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    // JSON "contents".
    const QString& content() const { return content_; }
    void setContent(const QString& t) { content_ = t; }
    // "createDate" as sent; nothing reads it as a date.
    const model::Value& date() const { return date_; }
    void setDate(const model::Value& v) { date_ = v; }
    int messageType() const { return messageType_; }
    void setMessageType(int t) { messageType_ = t; }

    // The messages of a "result" list, in order; throws model::ReadError
    // when "result" is not a list of objects.
    static QList<std::shared_ptr<MessageItem>> readMessages(const QJsonValue& result);

private:
    model::Value sid_;
    QString title_;
    QString content_;
    model::Value date_;
    int messageType_ = 0;
};
using MessageItemPtr = std::shared_ptr<MessageItem>;
