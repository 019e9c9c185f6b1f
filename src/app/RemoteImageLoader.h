#pragma once

#include "platform/Image.h"
#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCache>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

class Transfer;


// Posted by a download on the default notification centre with its target as
// object: "image" (platform::Image), "URL" (QUrl) and "cache" when it has one.
inline const QString RemoteImageLoadDidFinish = QStringLiteral("RemoteImageLoadDidFinish");
// The same for a failure: "URL" and "error" (RemoteImageError).
inline const QString RemoteImageLoadDidFail = QStringLiteral("RemoteImageLoadDidFail");

// Why a picture could not be had.
struct RemoteImageError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};

// The in-memory picture store, keyed by picture address. Main thread only.
// It keeps decoded pictures up to a cost in bytes, letting the least recently
// used go first, as the platform's eviction would. Its pictures count in the
// outside pictures' budget (platform/ImageBudget.h), which asks it to let
// pictures go, least recently used first, when a new one finds no room.
class RemoteImageCache {
public:
    // The visit routes' cards, the screen with the most (18 MB), and a few more.
    static constexpr qint64 kDefaultCostLimit = 20ll * 1024 * 1024;

    RemoteImageCache();
    ~RemoteImageCache();
    RemoteImageCache(const RemoteImageCache&) = delete;
    RemoteImageCache& operator=(const RemoteImageCache&) = delete;

    platform::Image objectForKey(const QUrl& url) const;
    void setObject(const platform::Image& image, const QUrl& url);
    void removeObjectForKey(const QUrl& url) { images_.remove(url); }
    void removeAllObjects() { images_.clear(); }
    int count() const { return int(images_.size()); }
    qint64 totalCost() const { return images_.totalCost(); }
    qint64 totalCostLimit() const { return images_.maxCost(); }
    void setTotalCostLimit(qint64 bytes) { images_.setMaxCost(bytes); }
    // Lets the least recently used picture go; false when it holds none.
    bool removeLeastRecentlyUsed();
    // Lets the least recently used go until the pictures take at most `bytes`.
    void shrinkTo(qint64 bytes);
    // Shares a bound of `bytes` with the named pictures besides its own
    // (platform::Image::shareCacheBound): a picture set lets the named
    // pictures' oldest go until both fit, and the other way round. The
    // default cache does, with kSharedWithNamedBytes, for as long as the
    // program runs; another cache that shares ends it (a `bytes` of 0) before
    // it goes.
    void shareBoundWithNamedPictures(qint64 bytes);
    // The named pictures and the remote pictures together: no screen needs
    // many of both (the visit routes' cards 17.6 MB of remote pictures and
    // 0.5 MB named, the study sheets 12.1 MB named and none remote).
    static constexpr qint64 kSharedWithNamedBytes = 24ll * 1024 * 1024;

private:
    qint64 sharedWithNamed_ = 0;
    // A look-up counts as a use.
    mutable QCache<QUrl, platform::Image> images_{kDefaultCostLimit};
};
using RemoteImageCachePtr = std::shared_ptr<RemoteImageCache>;

// What a load tells its target. Targets and actions are compared by
// identity: the address of the target object and the function pointer.
// A target is given as the object the actions expect behind the void*.
using RemoteImageSuccess = void (*)(void* target, const platform::Image& image, const QUrl& url);
using RemoteImageFailure = void (*)(void* target, const RemoteImageError& error, const QUrl& url);

// One request for one picture: downloads it through a Transfer
// (service/Transfer.h: a picture's bound, the loader's time-out, one resend of
// a read whose connection closed unanswered), decodes it on a background
// thread (one picture at a time in the whole process) and reports through the
// notifications above.
class RemoteImageConnection : public std::enable_shared_from_this<RemoteImageConnection> {
public:
    static std::shared_ptr<RemoteImageConnection> initWithURL(const QUrl& url, RemoteImageCachePtr cache,
                                                              std::shared_ptr<void> target, RemoteImageSuccess success,
                                                              RemoteImageFailure failure);
    ~RemoteImageConnection();
    RemoteImageConnection(const RemoteImageConnection&) = delete;
    RemoteImageConnection& operator=(const RemoteImageConnection&) = delete;

    // The running download (null when none runs).
    const Transfer* connection() const { return connection_.get(); }
    QByteArray data() const;
    QUrl URL() const { return url_; }
    RemoteImageCachePtr cache() const { return cache_; }
    // Held strongly until the load is cancelled, weakly after: a target with
    // a queued load lives until the load is served, removed or cancelled.
    std::shared_ptr<void> target() const { return target_ ? target_ : weakTarget_.lock(); }
    // The target's identity, kept while the target lives (null without one).
    const void* targetAddress() const { return isTargetGone() ? nullptr : targetAddress_; }
    // The load had a target that no longer exists: it is never served.
    bool isTargetGone() const { return targetAddress_ && !target_ && weakTarget_.expired(); }
    RemoteImageSuccess success() const { return success_; }
    RemoteImageFailure failure() const { return failure_; }
    bool isLoading() const { return loading_; }
    bool isCancelled() const { return cancelled_; }

    // A picture of the resources folder for a file address inside it, else
    // the cache's picture for the address (null when none).
    platform::Image cachedImage() const;
    bool isInCache() const { return !cachedImage().isNull(); }

    void start();
    // Stops the download (no further reports from it); loading stays as it was.
    void cancel();
    // The completion, on the main thread; a null picture completes with none.
    void cacheImage(const platform::Image& image);
    void loadFailedWithError(const RemoteImageError& error);
    // Runs on a background thread under the decoding lock; `room` is the
    // picture's part of the outside pictures' budget, taken on the main
    // thread (Image::roomForData).
    void processDataInBackground(const QByteArray& data, const platform::PictureRoom& room);

    // The download's events.
    void connectionDidReceiveResponse();
    void connectionDidReceiveData(const QByteArray& bytes);
    void connectionDidFinishLoading();
    void connectionDidFailWithError(const RemoteImageError& error);

private:
    RemoteImageConnection(const QUrl& url, RemoteImageCachePtr cache, std::shared_ptr<void> target,
                          RemoteImageSuccess success, RemoteImageFailure failure);
    void dropConnection();
    bool isResourceFile() const;

    std::unique_ptr<Transfer> connection_;
    QByteArray data_;
    QByteArrayList pieces_;
    QUrl url_;
    RemoteImageCachePtr cache_;
    std::shared_ptr<void> target_;
    std::weak_ptr<void> weakTarget_;
    const void* targetAddress_ = nullptr;
    RemoteImageSuccess success_ = nullptr;
    RemoteImageFailure failure_ = nullptr;
    bool loading_ = false;
    // Read by the decoding thread.
    std::atomic<bool> cancelled_{false};
};
using RemoteImageConnectionPtr = std::shared_ptr<RemoteImageConnection>;

// The queue of picture loads, with the in-memory cache they fill. Main
// thread only.
class RemoteImageLoader {
public:
    // The one loader of the process (it lives as long as the process);
    // whichever class asks first decides its class.
    static std::shared_ptr<RemoteImageLoader> sharedLoader();
    // The one picture cache, emptied on every low-memory warning.
    static RemoteImageCachePtr defaultCache();

    static QString errorDomain() { return QStringLiteral("RemoteImageLoader"); }

    RemoteImageLoader();
    virtual ~RemoteImageLoader();
    RemoteImageLoader(const RemoteImageLoader&) = delete;
    RemoteImageLoader& operator=(const RemoteImageLoader&) = delete;

    RemoteImageCachePtr cache() const { return cache_; }
    unsigned concurrentLoads() const { return concurrentLoads_; }
    double loadingTimeout() const { return loadingTimeout_; }
    double loadingDeadline() const { return loadingDeadline_; }
    // The queue in service order.
    const std::vector<RemoteImageConnectionPtr>& connections() const { return connections_; }

    void loadImageWithURL(const QUrl& url, std::shared_ptr<void> target, RemoteImageSuccess success,
                          RemoteImageFailure failure);
    void loadImageWithURL(const QUrl& url, std::shared_ptr<void> target, RemoteImageSuccess action);
    void loadImageWithURL(const QUrl& url);

    void cancelLoadingURL(const QUrl& url, const void* target, RemoteImageSuccess action);
    void cancelLoadingURL(const QUrl& url, const void* target);
    void cancelLoadingURL(const QUrl& url);
    // Cancelled loads stay in the queue.
    void cancelLoadingImagesForTarget(const void* target, RemoteImageSuccess action);
    void cancelLoadingImagesForTarget(const void* target);
    // The URL of the newest queued load of the target (and action); empty when none.
    QUrl URLForTarget(const void* target, RemoteImageSuccess action) const;
    QUrl URLForTarget(const void* target) const;

    void imageLoaded(const platform::Notification& notification);
    void imageFailed(const platform::Notification& notification);
    // One pass: drops the loads whose target is gone, then starts at most
    // concurrentLoads waiting downloads.
    void updateQueue();

private:
    template <class Match> void cancelAndRemove(Match match);
    void removeConnection(const RemoteImageConnection* connection);

    // Tests shorten the time-out (tests/app/RemoteImageTest.cpp).
    friend struct RemoteImageLoaderTestApi;

    RemoteImageCachePtr cache_;
    unsigned concurrentLoads_ = 2;
    // Seconds of quiet before a download gives up (service/TransferWatchdog.h).
    double loadingTimeout_ = 60.0;
    // Seconds a download may take in all, its bytes coming or not (a
    // picture transfer's own, Transfer::kPictureDeadline).
    double loadingDeadline_ = 60.0;
    std::vector<RemoteImageConnectionPtr> connections_;
};

// The loader as the screens name it; the same single loader.
class QVRemoteImageLoader : public RemoteImageLoader {
public:
    static std::shared_ptr<RemoteImageLoader> sharedLoader();
};
