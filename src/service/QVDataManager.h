#pragma once

#include "service/DataDownloadCache.h"
#include "service/DataQueue.h"
#include "service/DataRequest.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

// The request core: every server operation gets its request or batch here,
// with one set of defaults, a progress overlay while it runs, the
// network-error message when it fails, and one callback on the main thread.
// It knows nothing of the server's reply format (DataManager does).
class QVDataManager {
public:
    using RequestCallback = std::function<void(const DataRequestPtr& request, bool ok)>;
    using QueueCallback = std::function<void(const DataQueuePtr& queue, bool ok)>;

    // Defaults of the factories.
    static constexpr int kDefaultCachePolicy =
        AskServerIfModifiedWhenStaleCachePolicy | FallbackToCacheIfLoadFailsCachePolicy; // 68
    static constexpr int kDefaultCacheStoragePolicy = CachePermanentlyCacheStoragePolicy;
    static constexpr double kDefaultSecondsToCache = 3153600000.0; // 36,500 days
    static constexpr double kDefaultErrorDur = 2.0;

    // An unstarted GET with the defaults. The callback runs once per run: YES
    // when the request completed (whatever the HTTP status), NO when it
    // failed or was cancelled.
    static DataRequestPtr requestWithURL(const QUrl& url, RequestCallback callback);
    // An unstarted batch over `requests` with the defaults and accurate
    // progress.
    static DataQueuePtr requestWithRequests(const std::vector<DataRequestPtr>& requests, QueueCallback callback);

    // The size of the answers kept permanently, as display text.
    static QString cacheSize();
    // Removes every answer the shared download cache keeps permanently.
    static void clearCache();

    static QVDataManager& shareDataManager();

    // The core's resource folder: "QVDataManager.bundle" among the resources,
    // or the resources folder itself when there is none.
    static QString bundle();
    // The Chinese text for `key` in the string table `table` of bundle(),
    // whatever the device's locale; the key itself when the table has none.
    static QString localizedString(const QString& key, const QString& table);

    // The network-error text.
    static QString networkErrorText();
    // The overlay that tells of a failed request, on the key window.
    static void showNetworkError(double duration);

    virtual ~QVDataManager() = default;

protected:
    QVDataManager() = default;
};
