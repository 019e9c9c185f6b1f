/*
 * Builds the exhibit, specimen, position and exhibit-group request URLs from the server base, a
 * fixed path and an id taken from the given item, and hands each URL to requestWithURL together
 * with a parse step. Each convertTo method reads the reply's "result" value into model items
 * through parseRequest and passes them to the callback. Two loaders wrap the caller's callback so
 * the parsed item carries data from the asking item: the exhibit detail keeps the asked exhibit's
 * story flag, and the exhibit group is linked to the info item it came from. The specimen and
 * position requests switch caching on. Two loaders start their request and return nothing, while
 * the rest return it to the caller.
 */
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/ExhibitGroupItem.h"
#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "model/SpecimenItem.h"

namespace {

// Search endpoint; the keyword goes in its "key" query parameter.
const char* const kSearchKeywordPath = "museum/app/museum/exhibits/searchKeyword";
const char* const kExhibitsPath = "museum/app/museum/exhibits";
const char* const kSpecimensPath = "museum/app/museum/specimens";
const char* const kSpecimenPointPath = "museum/app/museum/pointinfos/0";
const char* const kGroupExhibitsPath = "museum/app/museum/exhibits/exhibitGroup";
const char* const kExhibitGroupPath = "museum/api/museum/exhibits/exhibitGroup";

} // namespace

// Search results go through convertToExhibitWithRequest, which uses readSearchList, while portrait
// and group lists use readList.
DataRequestPtr DataManager::loadExhibitWithKeyword(const QString& keyword, ExhibitsCallback callback)
{
    // The keyword is the visitor's text: it goes in as one query value, so an
    // "&" or "=" in it cannot start another parameter.
    const QString text =
        endpoint::format("%@%@?key=%@", {endpoint::server(), kSearchKeywordPath, endpoint::queryValue(keyword)});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExhibitItemPtr>>(
                                                       callback, &DataManager::convertToExhibitWithRequest));
}

DataRequestPtr DataManager::loadRelationWithExhibit(const ExhibitItemPtr& exhibit, ExhibitsCallback callback)
{
    // Related exhibits of one exhibit: exhibits path, then the exhibit's sid, then
    // "relationExhibits".
    const QString text = endpoint::format("%@%@/%li/relationExhibits",
                                          {endpoint::server(), kExhibitsPath, endpoint::fieldsOf(exhibit).sid()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExhibitItemPtr>>(
                                                       callback, &DataManager::convertToExhibitWithRequest));
}

DataRequestPtr DataManager::loadExhibitDetailWithExhibit(const ExhibitItemPtr& exhibit, ExhibitCallback callback)
{
    // The asked exhibit is read before the request so that its story flag can be captured as a
    // plain bool; the reply lambda does not hold the exhibit.
    const ExhibitItem& asked = endpoint::fieldsOf(exhibit);
    const QString text = endpoint::format("%@%@/%@", {endpoint::server(), kExhibitsPath, asked.sid().longLongValue()});
    // The detail reply's own flag is overwritten with this value, so the detail shows a story
    // exactly when the list item that was asked for did.
    const bool haveStory = asked.haveStory();
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<ExhibitItemPtr>(
                                                       [callback, haveStory](ExhibitItemPtr detail, bool ok) {
                                                           // A null detail, as after a failed parse, is passed
                                                           // on without the flag, and the callback still gets
                                                           // ok.
                                                           if (detail) {
                                                               detail->setHaveStory(haveStory);
                                                           }
                                                           // An empty callback makes the wrapper do nothing
                                                           // after parsing.
                                                           if (callback) {
                                                               callback(std::move(detail), ok);
                                                           }
                                                       },
                                                       &DataManager::convertToExhibitDetailWithRequest));
}

DataRequestPtr DataManager::loadSpecimenWithSpecimenId(const model::Value& specimenId, SpecimenCallback callback)
{
    // One specimen by its id under the specimens path.
    const QString text = endpoint::format("%@%@/%i", {endpoint::server(), kSpecimensPath, specimenId});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<SpecimenItemPtr>(callback, &DataManager::convertToSpecimenWithRequest));
    // Caching is switched on here, and the caller gets the request to start or keep.
    request->setCache(true);
    return request;
}

// Uses the specimen point path and the info item's sid, not a specimen id, but the same specimen
// parser. Nothing is returned, so the caller has no handle on the request.
void DataManager::loadSpecimenDetailWithInfo(const InfoItemPtr& info, SpecimenCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%i", {endpoint::server(), kSpecimenPointPath, endpoint::fieldsOf(info).sid()});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<SpecimenItemPtr>(callback, &DataManager::convertToSpecimenWithRequest));
    request->setCache(true);
    // Caching is switched on before the request is started.
    request->startAsynchronous();
}

DataRequestPtr DataManager::loadSpecimenPortraitsWithSpecimenId(const model::Value& specimenId,
                                                                ExhibitsCallback callback)
{
    // Portraits of a specimen arrive as exhibits and are read with readList, not the search-list
    // reader.
    const QString text = endpoint::format("%@%@/%li/portraits", {endpoint::server(), kSpecimensPath, specimenId});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExhibitItemPtr>>(
                                                       callback, &DataManager::convertToExhibitsWithRequest));
}

// The exhibit's position comes back as an InfoItem read by readExhibitPosition. The request is
// cached and started here.
void DataManager::loadExhibitPositionWithExhibit(const ExhibitItemPtr& exhibit, PointCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%i/position", {endpoint::server(), kExhibitsPath, endpoint::fieldsOf(exhibit).sid()});
    DataRequestPtr request =
        requestWithURL(endpoint::makeURL(text),
                       endpoint::thenParse<InfoItemPtr>(callback, &DataManager::convertToPositionWithRequest));
    request->setCache(true);
    request->startAsynchronous();
}

DataRequestPtr DataManager::loadExhibitsWithInfoItem(const InfoItemPtr& info, ExhibitsCallback callback)
{
    // The group is addressed by the info item's relationId, not its sid.
    const QString text = endpoint::format(
        "%@%@/%li/exhibitList", {endpoint::server(), kGroupExhibitsPath, endpoint::fieldsOf(info).relationId()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExhibitItemPtr>>(
                                                       callback, &DataManager::convertToExhibitsWithRequest));
}

// Loads one exhibit group and links it back to the info item whose relationId named it.
DataRequestPtr DataManager::loadExhibitGroupWithInfoItem(const InfoItemPtr& info, ExhibitGroupCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%li", {endpoint::server(), kExhibitGroupPath, endpoint::fieldsOf(info).relationId()});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<ExhibitGroupItemPtr>(
                                                       [callback, info](ExhibitGroupItemPtr group, bool ok) {
                                                           if (group) {
                                                               group->setInfoItem(info);
                                                           }
                                                           if (callback) {
                                                               callback(std::move(group), ok);
                                                           }
                                                       },
                                                       &DataManager::convertToExhibitGroupItemWithRequest));
}

// Each parse lambda fills its output from the reply's "result" value; what reaches the callback on
// a failed request is decided by parseRequest.
void DataManager::convertToExhibitWithRequest(const DataRequestPtr& request, const ExhibitsCallback& callback)
{
    endpoint::parseRequest<QList<ExhibitItemPtr>>(request, callback,
                                                  [](const QJsonObject& json, QList<ExhibitItemPtr>& exhibits) {
                                                      ExhibitItem::readSearchList(json.value("result"), exhibits);
                                                  });
}

void DataManager::convertToExhibitDetailWithRequest(const DataRequestPtr& request, const ExhibitCallback& callback)
{
    endpoint::parseRequest<ExhibitItemPtr>(request, callback, [](const QJsonObject& json, ExhibitItemPtr& exhibit) {
        // The detail replaces the output pointer wholesale rather than filling an existing item.
        exhibit = ExhibitItem::readDetail(json.value("result"));
    });
}

void DataManager::convertToExhibitsWithRequest(const DataRequestPtr& request, const ExhibitsCallback& callback)
{
    endpoint::parseRequest<QList<ExhibitItemPtr>>(request, callback,
                                                  [](const QJsonObject& json, QList<ExhibitItemPtr>& exhibits) {
                                                      ExhibitItem::readList(json.value("result"), exhibits);
                                                  });
}

void DataManager::convertToSpecimenWithRequest(const DataRequestPtr& request, const SpecimenCallback& callback)
{
    endpoint::parseRequest<SpecimenItemPtr>(request, callback, [](const QJsonObject& json, SpecimenItemPtr& specimen) {
        // The same reader serves both specimen loaders, by id and by point.
        specimen = SpecimenItem::read(json.value("result"));
    });
}

void DataManager::convertToPositionWithRequest(const DataRequestPtr& request, const PointCallback& callback)
{
    endpoint::parseRequest<InfoItemPtr>(request, callback, [](const QJsonObject& json, InfoItemPtr& info) {
        // The position reader builds an InfoItem, which the position loader passes on as a point.
        info = InfoItem::readExhibitPosition(json.value("result"));
    });
}

void DataManager::convertToExhibitGroupItemWithRequest(const DataRequestPtr& request,
                                                       const ExhibitGroupCallback& callback)
{
    endpoint::parseRequest<ExhibitGroupItemPtr>(request, callback,
                                                [](const QJsonObject& json, ExhibitGroupItemPtr& group) {
                                                    // The group read here has no info item yet;
                                                    // loadExhibitGroupWithInfoItem sets it afterwards.
                                                    group = ExhibitGroupItem::read(json.value("result"));
                                                });
}
