// Messages for visitors, asked for whenever the visitor enters a new
// exhibition area.
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/LocateItem.h"
#include "model/MessageItem.h"

namespace {

const char* const kMessagePath = "museum/app/message";
// Every area shows the same message set.
constexpr int kMessageSet = 47;

} // namespace

// The locate item argument is unnamed and never read, so every call asks for the same address: the
// server address, then museum/app/message, then /47. The answer goes to
// convertToMessageWithRequest before the callback sees it.
DataRequestPtr DataManager::loadMessageWithLocateItem(const LocateItemPtr&, MessagesCallback callback)
{
    const QString text = endpoint::format("%@%@/%i", {shareDataManager().serverAddress(), kMessagePath, kMessageSet});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<MessageItemPtr>>(
                                                       std::move(callback), &DataManager::convertToMessageWithRequest));
}

void DataManager::convertToMessageWithRequest(const DataRequestPtr& request, const MessagesCallback& callback)
{
    endpoint::parseRequest<QList<MessageItemPtr>>(request, callback,
                                                  [](const QJsonObject& json, QList<MessageItemPtr>& result) {
                                                      // The messages are read from the "result" field of
                                                      // the answer's JSON object. Anything else in the
                                                      // object is ignored.
                                                      result = MessageItem::readMessages(json.value("result"));
                                                  });
}
