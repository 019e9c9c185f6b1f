/*
 * Turns a message list "result" into MessageItem records, one per object in the list's order, each
 * read field by field with the read helpers.
 */
#include "model/MessageItem.h"

#include "model/RecordReading.h"

using namespace model;

QList<MessageItemPtr> MessageItem::readMessages(const QJsonValue& result)
{
    const QJsonArray list = arrayOf(result);
    QList<MessageItemPtr> messages;
    // appendEach builds each message through the lambda and appends it to the local list.
    appendEach(list, messages, [](const QJsonObject& o) {
        auto message = std::make_shared<MessageItem>();
        message->setSid(read::number(o, "id"));
        message->setTitle(read::text(o, "title"));
        message->setContent(read::text(o, "contents"));
        message->setDate(read::scalar(o, "createDate"));
        message->setMessageType(read::integer(o, "type"));
        return message;
    });
    return messages;
}
