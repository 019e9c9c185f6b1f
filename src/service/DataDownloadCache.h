#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>

#include "platform/Storage.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DataRequest;

// The console lines of stored answers ("museum.request.cache"): one dropped
// as damaged, one that stood in for a failed load, one not stored, and a
// cache that cannot serve.
Q_DECLARE_LOGGING_CATEGORY(lcStoredAnswer)

// What a request may do with the download cache. The values combine as bits.
enum CachePolicy : int {
    UseDefaultCachePolicy = 0,
    DoNotReadFromCacheCachePolicy = 1,
    DoNotWriteToCacheCachePolicy = 2,
    AskServerIfModifiedWhenStaleCachePolicy = 4,
    AskServerIfModifiedCachePolicy = 8,
    OnlyLoadIfNotCachedCachePolicy = 16,
    DontLoadCachePolicy = 32,
    FallbackToCacheIfLoadFailsCachePolicy = 64,
};

// How long a stored answer is kept: for this run of the program only, or
// across launches until the cache is cleared.
enum CacheStoragePolicy : int {
    CacheForSessionDurationCacheStoragePolicy = 0,
    CachePermanentlyCacheStoragePolicy = 1,
};

// The on-disk store of answers to GET requests, keyed by URL. Each answer is a
// body file plus a headers file, its record (the response headers, status,
// the body's length and the expiry time this cache adds). The headers file is
// written last and removed first, so a body without headers never counts as
// an answer and an interrupted or failed write leaves the store consistent.
//
// Only plain files are read, and only up to a bound (platform/PlainFile.h):
// a record up to the transport's bound of an answer's headers, a body up to
// the length its record gives (one stored before lengths were recorded up to
// the transport's bound of its kind of body). An answer damaged since (a
// record that cannot be read, a body missing, of another length, or a pipe,
// a device or a link in a file's place) is removed when it is looked up, as
// if it had never been stored, with one warning (lcStoredAnswer).
//
// The cache removes and changes only the names it makes itself (an entry's,
// "<key>.cachedheaders" and "<key>.<extension>", and their temporaries), and
// the stores it sets aside to clear them ("SessionStore.XXXXXX",
// "PermanentStore.XXXXXX"), never another
// file, and only in folders of its own: its folder and the two stores must be
// folders, no link, owned by the guide's user. They are checked as they are
// opened, when the cache starts, and held open from then on: every listing,
// read, write, rename and removal goes through their descriptors (openat,
// unlinkat, renameat), so a folder swapped for a link after its check steers
// nothing. One that is a link (to someone's files), a pipe, a plain file, a
// folder of another user or cannot be made turns the cache off for the run,
// with one line: nothing is stored or answered, and the guide asks the
// server for everything. A write that fails (a read-only or full disk) is one
// line a run with the system's reason, the guide going on with the answer it
// was given; an entry whose file cannot be removed (a folder in its place) is
// one line, its lookups finding no answer and its address stored no more
// that run.
//
// The one decision that is ours rather than a generic HTTP cache's is whether
// a stored answer is still current (isCachedDataCurrentForRequest).
class DataDownloadCache : public std::enable_shared_from_this<DataDownloadCache> {
public:
    // The shared cache, storing under "DataDownloadCache" in the cache folder.
    static std::shared_ptr<DataDownloadCache> sharedCache();

    DataDownloadCache();

    // The folder holding the "PermanentStore" and "SessionStore" folders, as
    // it was set; empty when there is none (then nothing is stored or
    // answered). Setting it starts the cache over: the folders are made and
    // opened, one that is no folder of its own refused (above), and the
    // temporaries that writes cut short by a kill left in them removed.
    QString storagePath() const;
    void setStoragePath(const QString& path);

    // What the guide does as it starts with the shared cache: the last run's
    // session answers go. Their store is set aside at once (renamed to
    // "SessionStore.XXXXXX") and a fresh one made; what the set-aside store
    // holds, with any set aside by a run that was killed, and the
    // temporaries left in the permanent store are removed in the background
    // (platform::StorageThread), so the start never waits for a
    // long day's answers. For a cache held by a shared pointer.
    void beginRun();
    // Returns once the cache's work in the background is done (tests).
    static void waitForBackgroundWork();
    // Runs `hook` between a folder's check and the work in it ("write",
    // "clear", "set-aside clear"), where a test swaps the folder for a link.
    static void setCheckedHookForTesting(std::function<void(const QString& work)> hook);

    // Only stored here: our freshness rule below does not read the server's
    // cache-control headers; every answer lives for the lifetime it is stored
    // with.
    bool shouldRespectCacheControlHeaders() const;
    void setShouldRespectCacheControlHeaders(bool respect);

    // Header name of the expiry time (seconds since 1970) kept with an answer.
    static QString expiresHeaderName();

    // Stored response headers of the answer for `url` (empty when none).
    QMap<QString, QString> cachedResponseHeadersForURL(const QUrl& url);
    int cachedResponseStatusForURL(const QUrl& url);
    // The file holding the stored body for `url`, empty when there is none:
    // a plain file of the length its record gives, which may be opened by its
    // name (the film player does). Its name ends with the URL's extension (its
    // case kept), or "html" when it has none or an HTML-like one.
    QString pathToCachedResponseDataForURL(const QUrl& url);
    // The stored body for `url` open for reading through its store's held
    // descriptor, checked as the lookup checks it (a plain file of its
    // record's length, no link); null when there is none. A reader that must
    // be given a path (the film player) takes the held file's path(), which
    // a store swapped since cannot steer.
    std::shared_ptr<platform::HeldFile> openCachedResponseDataForURL(const QUrl& url);
    QByteArray cachedResponseDataForURL(const QUrl& url);

    // Whether a stored answer may answer `request` under its cache policy.
    bool canUseCachedDataForRequest(DataRequest& request);
    // Whether the stored answer for the request's URL is still current.
    bool isCachedDataCurrentForRequest(DataRequest& request);

    // Stores the request's response (GET, status 200) under its storage policy
    // with an expiry of now + maxAge (no expiry when maxAge <= 0).
    void storeResponseForRequest(DataRequest& request, double maxAge);
    // Gives the stored answer for the request's URL a new expiry time.
    void updateExpiryForRequest(DataRequest& request, double maxAge);
    void removeCachedDataForURL(const QUrl& url);
    // Clears the store of `storagePolicy` at once, as beginRun clears the
    // session store: set aside and made anew, its answers gone from then on,
    // its files removed in the background. Someone's file in it stays, in
    // the set-aside folder.
    void clearCachedResponsesForStoragePolicy(int storagePolicy);
    // The bytes of the cache's own files in the store of `storagePolicy`
    // (what a clear removes), links not counted.
    qint64 sizeOfStore(int storagePolicy);

    static QString keyForURL(const QUrl& url);
    static QString fileExtensionForURL(const QUrl& url);
    static QString folderNameForStoragePolicy(int storagePolicy);

private:
    // The stores' folders made and opened; their leftover temporaries
    // removed now or left to beginRun. `inCacheFolder`: the folder that
    // holds `path` is the guide's cache folder, opened as its own too.
    void useStoragePath(const QString& path, bool inCacheFolder, bool removeLeftoversNow);
    // Opens the cache's folder and its stores (made when missing), each
    // checked as a folder of its own; one refused turns the cache off.
    bool openFolders();
    // The descriptor of the store of `policy`, -1 when the cache is off. With
    // `make`, a store removed meanwhile is made and opened again.
    int storeFd(int policy, bool make);
    // Removes the cache's own files in the store of `policy` (only its
    // temporaries with `temporariesOnly`), records first.
    void removeOwnFiles(int policy, bool temporariesOnly);
    // Sets the store of `policy` aside ("<store>.XXXXXX", a rename) and
    // opens a fresh one in its place. Where it cannot be set aside (storage
    // that takes no rename, or its name no longer leads to the store held)
    // it is cleared in place instead, and false.
    bool setAsideForClearing(int policy);
    // Removes what was set aside (and, `withLeftovers`, the temporaries in
    // the permanent store) on the storage thread.
    void clearInBackground(bool withLeftovers);
    void turnOff(const QString& folder, const QString& why);
    // A write or removal that the store refused, said the first time.
    void sayCannotWrite(int policy, const QString& why);
    QString folderPath(int policy) const;
    // A stored answer, its record read once for the lookup.
    struct Entry {
        int policy = CachePermanentlyCacheStoragePolicy;
        QJsonObject record;
        QMap<QString, QString> headers;
        int status = 200;
        qint64 length = -1; // of the body; -1 when stored before lengths were recorded
    };
    enum class Lookup { Found, None, Damaged };
    // The answer for `url` (session store first), if one can be read: its
    // record, and a body of the length the record gives. An answer found
    // damaged on the way is removed.
    std::optional<Entry> entryFor(const QUrl& url);
    Lookup readEntry(int policy, const QUrl& url, Entry* entry, QString* damage) const;
    // Removes the answer in the store of `policy` (a link or a pipe in a
    // file's place itself, never what it leads to), with the console's line
    // of why. One whose file stays (a folder in its place) is said so
    // instead, and is stuck from then on.
    void dropDamaged(int policy, const QUrl& url, const QString& damage);
    // Whether a file of the answer for `url` in the store of `policy` could
    // not be removed this run (said then).
    bool isStuck(int policy, const QUrl& url) const;
    bool isCurrent(const Entry& entry, DataRequest& request) const;
    static QString headersName(const QUrl& url);
    static QString dataName(const QUrl& url);

    mutable std::recursive_mutex accessLock_;
    QString storagePath_;
    bool inCacheFolder_ = false;
    platform::FolderHandle folder_;    // storagePath_, held from its check on
    platform::FolderHandle stores_[2]; // the session store, the permanent store
    bool off_ = false;                 // a folder refused: nothing is stored or answered
    bool cannotWriteSaid_ = false;
    QSet<QString> stuck_; // the entries' files that could not be removed
    bool respectCacheControl_ = true;
};
