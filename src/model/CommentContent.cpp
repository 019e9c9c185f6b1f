/*
 * Reads a comment from JSON, wrapping its author's userId and userName in a User, and reads a page
 * of comments by handing fromJson to the page reader.
 */
#include "model/CommentContent.h"

#include "model/RecordDates.h"
#include "model/RecordReading.h"

using namespace model;

CommentContentPtr CommentContent::fromJson(const QJsonObject& o)
{
    auto comment = std::make_shared<CommentContent>();
    comment->setSid(read::number(o, "id"));
    comment->setContent(read::text(o, "contents"));
    auto user = std::make_shared<User>();
    user->sid = read::number(o, "userId");
    user->nickname = read::text(o, "userName");
    comment->setUser(user);
    // createDate is sent as text.
    comment->setDate(read::textDate(o, "createDate"));
    return comment;
}

void CommentContent::readPage(const QJsonValue& result, PageItem<CommentContent>& page)
{
    page.readPage(result, fromJson, false);
}
