/*
 * Loads the extinction list from the manager's current server address and the app's version record
 * from a separate host, app id and token held in the user defaults. Both parsers go through
 * convertToJsonWithRequest directly instead of parseRequest. A failed extinction reply clears the
 * list and, when the request asks for it, shows a message for a fixed duration. A failed version
 * reply is reported through reportFailure. versionSetting registers the settings bundle's defaults
 * before reading a key that is not stored yet.
 */
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/ExtinctionItem.h"
#include "model/VersionItem.h"
#include "platform/UserDefaults.h"

#include <QUrl>

namespace {

const char* const kExtinctionPath = "museum/bg/extinction";
const char* const kVersionPath = "api/v2/app/version/";
// The duration given to showMessage for an extinction failure, in place of the request's own
// errorDur.
constexpr double kExtinctionFailureDur = 2.0;

// A setting of the version check. The settings defaults are registered at
// start-up only when no server address is stored, so a missing key is read
// from the settings bundle here.
QString versionSetting(const char* key)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString name = QString::fromLatin1(key);
    // A missing key makes the bundle's defaults register before the value is read.
    if (!defaults.containsKey(name)) {
        DataManager::registerDefaultsFromSettingsBundle();
    }
    return defaults.stringForKey(name);
}

} // namespace

DataRequestPtr DataManager::loadExtinctions(ExtinctionsCallback callback)
{
    // The server address is read from the manager at each call, so a later address change applies
    // to the next load.
    const QString text = endpoint::format("%@%@", {shareDataManager().serverAddress(), kExtinctionPath});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<ExtinctionItemPtr>>(
                                                       callback, &DataManager::convertToExtinctionsWithRequest));
}

void DataManager::convertToExtinctionsWithRequest(const DataRequestPtr& request, const ExtinctionsCallback& callback)
{
    convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString& error, bool ok) {
        QList<ExtinctionItemPtr> items;
        // The failure text starts as the transport error; parseGuard may replace it with the
        // reading error.
        QString failure = error;
        if (ok) {
            ok = endpoint::parseGuard(
                nullptr, [&] { items = ExtinctionItem::readExtinctions(json.value("result")); }, &failure);
        }
        if (!ok) {
            // A partly read list is dropped, so with ok false the callback always gets an empty
            // list.
            items.clear();
            // This list's reading failure stays its own fixed time, whatever
            // the request's errorDur.
            if (request && request->showError()) {
                showMessage(failure, kExtinctionFailureDur);
            }
        }
        if (callback) {
            callback(items, ok);
        }
    });
}

DataRequestPtr DataManager::versionUpdate(VersionCallback callback)
{
    QString host = versionSetting(kVersionServerKey);
    if (!host.isEmpty() && !host.endsWith('/')) {
        host += '/';
    }
    // The app id is a path segment, so it is percent-encoded as a whole; the token is encoded as a
    // query value.
    const QString appId = QString::fromLatin1(QUrl::toPercentEncoding(versionSetting(kVersionAppIdKey)));
    const QString token = endpoint::queryValue(versionSetting(kVersionTokenKey));
    const QString text = endpoint::format("%@%@%@?token=%@", {host, kVersionPath, appId, token});
    return QVDataManager::requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr& request, bool ok) {
        // A transport failure reaches the callback as (nullptr, false) and nothing is parsed.
        if (!ok) {
            if (callback) {
                callback(nullptr, false);
            }
            return;
        }
        convertToVersionWithRequest(request, callback);
    });
}

void DataManager::convertToVersionWithRequest(const DataRequestPtr& request, const VersionCallback& callback)
{
    convertToJsonWithRequest(request, [&](const QJsonObject& json, const QString& error, bool ok) {
        VersionItemPtr item;
        if (!ok) {
            endpoint::reportFailure(request.get(), error);
        } else {
            // The version record is read from the whole JSON object, not from a "result" member.
            ok = endpoint::parseGuard(request.get(), [&] { item = VersionItem::readVersion(json); });
        }
        if (!ok) {
            // A partly built item is dropped, so ok false always comes with a null item.
            item.reset();
        }
        if (callback) {
            callback(item, ok);
        }
    });
}
