/*
 * Builds the two requests on the tours address. One posts an info item's id with the user's MAC
 * and id as a form. The other asks for one day's tours and reads the JSON answer's "result" into
 * tour items. Both generate the user's MAC first when it is empty.
 */
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/InfoItem.h"
#include "model/TourItem.h"
#include "model/User.h"
#include "platform/DateFormat.h"

namespace {

const char* const kToursPath = "museum/app/museum/accounts/tours";

} // namespace

DataRequestPtr DataManager::postTourWithInfoItem(const InfoItemPtr& info, SuccessCallback callback)
{
    UserPtr user = getUser();
    if (user && user->mac.isEmpty()) {
        user->generateMAC();
    }
    // A missing MAC is generated before the check. A user who has none even after that gets no
    // request, and the caller receives null.
    if (!user || user->mac.isEmpty()) {
        return nullptr;
    }
    const QString text = endpoint::format("%@%@", {endpoint::server(), kToursPath});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr& request, bool ok) {
            // A request that did not succeed reports (false, false) without parsing anything.
            // Otherwise convertToSuccessWithRequest decides both flags from the answer.
            if (!ok) {
                if (callback) {
                    callback(false, false);
                }
                return;
            }
            convertToSuccessWithRequest(request, [callback](bool success, bool parsed) {
                if (callback) {
                    callback(success, parsed);
                }
            });
        });
    endpoint::setFormPost(request, {
                                       {"infoId", endpoint::fieldsOf(info).sid().description()},
                                       {"mac", user->mac},
                                       {"userId", user->sid.description()},
                                   });
    return request;
}

DataRequestPtr DataManager::loadTourWithDate(const QDateTime& date, UserPtr user, ToursCallback callback)
{
    // Without a user the query carries userId 0. With one, a missing MAC is still generated here,
    // though only the user's id goes into the query.
    model::Value userId(0);
    if (user) {
        if (user->mac.isEmpty()) {
            user->generateMAC();
        }
        userId = user->sid;
    }
    // Only the day goes out, in yyyy-MM-dd form and passed through queryValue; the time of the
    // date is dropped.
    const QString day = platform::DateFormat::format(date, "yyyy-MM-dd");
    const QString text = endpoint::format("%@%@?date=%@&userId=%li",
                                          {endpoint::server(), kToursPath, endpoint::queryValue(day), userId});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QList<TourItemPtr>>(callback, &DataManager::convertToToursWithRequest));
}

void DataManager::convertToToursWithRequest(const DataRequestPtr& request, const ToursCallback& callback)
{
    // Only the answer's "result" value is read into the list of tours.
    endpoint::parseRequest<QList<TourItemPtr>>(
        request, callback,
        [](const QJsonObject& json, QList<TourItemPtr>& tours) { TourItem::readTours(json.value("result"), tours); });
}
