/*
 * Asks the server about the museum's information points: the points on a floor, one point's
 * position, a point's remote video, and a point's praise, which can be read or posted. Each method
 * builds its address from the server address, a fixed path and ids taken from the item or user. It
 * wraps a matching convertTo method with endpoint::thenParse, so the answer is parsed before the
 * caller's callback runs. Every convertTo method reads the "result" field of the answer's JSON
 * object.
 */
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/InfoItem.h"
#include "model/User.h"

namespace {

const char* const kFloorsPath = "museum/app/museum/floors";
const char* const kInformationPointsPath = "museum/app/museum/informationPoints";
const char* const kRemoteVideoPath = "museum/app/museum/pointinfos/2";
const char* const kPointInfosPath = "museum/app/museum/pointinfos";

} // namespace

// A null user falls back to getUser(). userId stays 0 when there is no user or the user's sid is
// nil. For example, floor 3 with a nil sid gives
// .../museum/app/museum/floors/3/pointinfos?userId=0&mac= followed by the MAC.
DataRequestPtr DataManager::loadPointInfoWithUser(UserPtr user, int floor, PointsCallback callback)
{
    if (!user) {
        user = getUser();
    }
    QString mac;
    model::Value userId(0);
    if (user) {
        if (user->mac.isEmpty()) {
            // The generated MAC is stored on the user object itself, so later requests for this
            // user send the same value without generating it again.
            user->generateMAC();
        }
        mac = user->mac;
        if (!user->sid.isNil()) {
            userId = user->sid;
        }
    } else {
        // Nobody is signed in: the device id still comes from the keychain, so
        // the server can tell this tablet's visits apart.
        User anonymous;
        anonymous.generateMAC();
        mac = anonymous.mac;
    }
    const QString text =
        endpoint::format("%@%@/%li/pointinfos?userId=%@&mac=%@", {endpoint::server(), kFloorsPath, floor, userId, mac});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QList<InfoItemPtr>>(callback, &DataManager::convertToInfosWithRequest));
}

// The address takes the point's type and then its sid. For example, type 2 and sid 15 give
// .../informationPoints/2/15/position.
DataRequestPtr DataManager::loadPointInfoWithInfoItem(const InfoItemPtr& info, PointCallback callback)
{
    const InfoItem& point = endpoint::fieldsOf(info);
    const QString text = endpoint::format("%@%@/%i/%i/position",
                                          {endpoint::server(), kInformationPointsPath, point.type(), point.sid()});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<InfoItemPtr>(callback, &DataManager::convertToInfoWithPointRequest));
}

DataRequestPtr DataManager::loadRemoteVideoWithInfo(const InfoItemPtr& info, RemoteVideoCallback callback)
{
    // kRemoteVideoPath already ends in pointinfos/2, so the sid becomes the segment after it. For
    // example, sid 15 gives .../pointinfos/2/15.
    const QString text =
        endpoint::format("%@%@/%i", {endpoint::server(), kRemoteVideoPath, endpoint::fieldsOf(info).sid()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<RemoteVideoItemPtr>(
                                                       callback, &DataManager::convertToRemoteVideoWithRequest));
}

DataRequestPtr DataManager::postPraiseWithInfoItem(const InfoItemPtr& info, PraiseCallback callback)
{
    // This builds the same address as loadPraiseWithInfoItem. The request is set up as a form post
    // with an empty field list, and that is the only thing that tells the two apart.
    const QString text =
        endpoint::format("%@%@/%i/praise", {endpoint::server(), kPointInfosPath, endpoint::fieldsOf(info).sid()});
    DataRequestPtr request = requestWithURL(
        endpoint::makeURL(text), endpoint::thenParse<QJsonValue>(callback, &DataManager::convertToPraiseWithRequest));
    endpoint::setFormPost(request, {});
    return request;
}

DataRequestPtr DataManager::loadPraiseWithInfoItem(const InfoItemPtr& info, PraiseCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%li/praise", {endpoint::server(), kPointInfosPath, endpoint::fieldsOf(info).sid()});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QJsonValue>(callback, &DataManager::convertToPraiseNumWithRequest));
}

void DataManager::convertToInfosWithRequest(const DataRequestPtr& request, const PointsCallback& callback)
{
    // readInfos fills the list in place instead of returning a new one.
    endpoint::parseRequest<QList<InfoItemPtr>>(
        request, callback,
        [](const QJsonObject& json, QList<InfoItemPtr>& infos) { InfoItem::readInfos(json.value("result"), infos); });
}

void DataManager::convertToInfoWithPointRequest(const DataRequestPtr& request, const PointCallback& callback)
{
    endpoint::parseRequest<InfoItemPtr>(request, callback, [](const QJsonObject& json, InfoItemPtr& info) {
        info = InfoItem::readPointPosition(json.value("result"));
    });
}

void DataManager::convertToRemoteVideoWithRequest(const DataRequestPtr& request, const RemoteVideoCallback& callback)
{
    endpoint::parseRequest<RemoteVideoItemPtr>(request, callback,
                                               [](const QJsonObject& json, RemoteVideoItemPtr& video) {
                                                   video = RemoteVideoItem::read(json.value("result"));
                                               });
}

// The "result" value is passed to the callback uninterpreted. The parse step is the same as in
// convertToPraiseNumWithRequest, and the callback decides what the value means.
void DataManager::convertToPraiseWithRequest(const DataRequestPtr& request, const PraiseCallback& callback)
{
    endpoint::parseRequest<QJsonValue>(
        request, callback, [](const QJsonObject& json, QJsonValue& result) { result = json.value("result"); });
}

void DataManager::convertToPraiseNumWithRequest(const DataRequestPtr& request, const PraiseCallback& callback)
{
    endpoint::parseRequest<QJsonValue>(
        request, callback, [](const QJsonObject& json, QJsonValue& result) { result = json.value("result"); });
}
