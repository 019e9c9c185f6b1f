#include "app/RemoteImageLoader.h"

#include "platform/Application.h"
#include "platform/CacheShrink.h"
#include "service/Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <future>
#include <list>
#include <mutex>

namespace {

// One picture is decoded at a time in the whole process.
std::mutex& decodingLock()
{
    static std::mutex lock;
    return lock;
}

// Decoding runs on the pool of the pictures from outside, which the server's
// pictures of DataManager share. Its thread waits for the main thread while
// it hands a picture over, and threads waiting for their turn would otherwise
// fill the global pool, on which Qt's painting of the main thread splits
// large fills: the main thread would then wait for a free thread forever.
// The pool is waited for while the application closes, so that no decoder
// outlives the application and hands its picture over on its own thread.
QThreadPool& decodingPool() { return platform::pictureDecodingPool(); }

// Runs `fn` on the main thread and returns once it has run, or once the
// application is closing down (its main thread runs no more events then, and
// waits for the pool threads).
void runOnMainThreadAndWait(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn), done] {
            fn();
            done->set_value();
        },
        Qt::QueuedConnection);
    while (ran.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown() || platform::pictureDecodingIsClosing()) {
            return;
        }
    }
}

void runOnMainQueue(std::function<void()> fn)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    }
}

// Connections a decoding thread is done with. Each is let go on the main
// thread, where its download and target live, by the call
// posted with it; one whose call never comes (the program ends first) stays
// here, listed, rather than be let go on a pool thread.
struct HandedBack {
    std::mutex lock;
    std::list<std::shared_ptr<RemoteImageConnection>> connections;
};

HandedBack& handedBack()
{
    static auto* const list = new HandedBack; // never destroyed, as above
    return *list;
}

void letGoOnTheMainThread(std::shared_ptr<RemoteImageConnection> connection)
{
    HandedBack& back = handedBack();
    std::list<std::shared_ptr<RemoteImageConnection>>::iterator listed;
    {
        const std::lock_guard<std::mutex> hold(back.lock);
        listed = back.connections.insert(back.connections.end(), std::move(connection));
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown()) {
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [listed] {
            std::shared_ptr<RemoteImageConnection> last;
            {
                const std::lock_guard<std::mutex> hold(handedBack().lock);
                last = std::move(*listed);
                handedBack().connections.erase(listed);
            }
        },
        Qt::QueuedConnection);
}

// The shared loader, never destroyed: queued loads hold their targets and
// the loader serves them for the life of the process.
std::shared_ptr<RemoteImageLoader>& sharedLoaderSlot()
{
    static auto* slot = new std::shared_ptr<RemoteImageLoader>();
    return *slot;
}

} // namespace

// ---- RemoteImageConnection ----

std::shared_ptr<RemoteImageConnection> RemoteImageConnection::initWithURL(const QUrl& url, RemoteImageCachePtr cache,
                                                                          std::shared_ptr<void> target,
                                                                          RemoteImageSuccess success,
                                                                          RemoteImageFailure failure)
{
    return std::shared_ptr<RemoteImageConnection>(
        new RemoteImageConnection(url, std::move(cache), std::move(target), success, failure));
}

RemoteImageConnection::RemoteImageConnection(const QUrl& url, RemoteImageCachePtr cache, std::shared_ptr<void> target,
                                             RemoteImageSuccess success, RemoteImageFailure failure)
    : url_(url)
    , cache_(std::move(cache))
    , target_(std::move(target))
    , weakTarget_(target_)
    , targetAddress_(target_.get())
    , success_(success)
    , failure_(failure)
{}

RemoteImageConnection::~RemoteImageConnection() = default;

bool RemoteImageConnection::isResourceFile() const
{
    if (!url_.isLocalFile()) {
        return false;
    }
    const QString dir = QDir(platform::Image::resourcesDir()).absolutePath() + QLatin1Char('/');
    return QDir::cleanPath(url_.toLocalFile()).startsWith(dir);
}

platform::Image RemoteImageConnection::cachedImage() const
{
    if (isResourceFile()) {
        const QString dir = QDir(platform::Image::resourcesDir()).absolutePath() + QLatin1Char('/');
        return platform::Image::named(QDir::cleanPath(url_.toLocalFile()).mid(dir.size()));
    }
    return cache_ ? cache_->objectForKey(url_) : platform::Image();
}

void RemoteImageConnection::start()
{
    if (loading_ && !cancelled_) {
        return;
    }
    loading_ = true;
    cancelled_ = false;
    if (url_.isEmpty()) {
        cacheImage(platform::Image());
        return;
    }
    const platform::Image cached = cachedImage();
    if (!cached.isNull()) {
        auto self = shared_from_this();
        runOnMainQueue([self, cached] { self->cacheImage(cached); });
        return;
    }
    QNetworkRequest request(url_);
    // The in-memory cache is the only one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    data_.clear();
    pieces_.clear();
    const auto loader = RemoteImageLoader::sharedLoader();
    connection_ = std::make_unique<Transfer>(request, QByteArrayLiteral("GET"), Transfer::Body::Picture,
                                             loader->loadingTimeout());
    connection_->setDeadline(loader->loadingDeadline());
    // The download holds the connection while it runs, as a connection holds
    // its delegate.
    auto self = shared_from_this();
    Transfer::Hooks hooks;
    hooks.responded = [self] { self->connectionDidReceiveResponse(); };
    hooks.received = [self](const QByteArray& bytes, qint64 total) {
        if (self->data_.isEmpty() && total > 0) {
            self->data_.reserve(total); // within the picture's bound: a longer one is cut first
        }
        self->connectionDidReceiveData(bytes);
    };
    hooks.finished = [self] {
        // An answer from the server, error page or not, is a finished
        // download; only a failure to get one is a failure. An error status
        // (a picture taken away: 404) is its address's one line whatever its
        // page holds, said before the page is tried as a picture.
        const Transfer::End end = self->connection_->end();
        if (end == Transfer::End::Answered) {
            if (const int status = self->connection_->statusCode(); status >= 400) {
                platform::warnPictureOnce(Transfer::bareAddress(self->url_), Transfer::answeredWith(status));
            }
            self->connectionDidFinishLoading();
        } else {
            // One line for the address in the run, whichever of its views
            // asked (a body cut at its bound and a redirect refused were
            // told by the transfer; one cancelled under the download, as a
            // program ends its work, is no failure).
            if (end != Transfer::End::TooLarge && end != Transfer::End::Redirected &&
                self->connection_->error() != QNetworkReply::OperationCanceledError) {
                platform::warnPictureOnce(Transfer::bareAddress(self->url_), self->connection_->errorDescription());
            }
            self->connectionDidFailWithError(RemoteImageError{QStringLiteral("QNetworkReply"),
                                                              int(self->connection_->error()),
                                                              self->connection_->errorDescription()});
        }
    };
    connection_->setHooks(std::move(hooks));
    connection_->start();
}

void RemoteImageConnection::dropConnection()
{
    if (connection_) {
        connection_->abort();
        // Let go of on the main thread once this call is over: it may come
        // from one of the download's own hooks.
        runOnMainQueue([transfer = std::shared_ptr<Transfer>(std::move(connection_))] {});
    }
    data_.clear();
    pieces_.clear();
}

void RemoteImageConnection::cancel()
{
    cancelled_ = true;
    // A cancelled load keeps nothing alive: the views of a screen that went
    // away are freed even while their downloads are still queued.
    target_.reset();
    dropConnection();
}

void RemoteImageConnection::connectionDidReceiveResponse()
{
    data_.clear();
    pieces_.clear();
}

void RemoteImageConnection::connectionDidReceiveData(const QByteArray& bytes)
{
    // A body of announced length goes into the room reserved for it; one of
    // no length is kept in the pieces it came in and joined once at its end:
    // a buffer grown by appending is copied at each growth, the old and the
    // new held at once, three times the body at the bound.
    if (pieces_.isEmpty() && data_.capacity() - data_.size() >= bytes.size())
        data_.append(bytes);
    else
        pieces_.append(bytes);
}

QByteArray RemoteImageConnection::data() const
{
    if (pieces_.isEmpty())
        return data_;
    if (data_.isEmpty())
        return pieces_.join();
    return data_ + pieces_.join();
}

void RemoteImageConnection::connectionDidFinishLoading()
{
    const QByteArray bytes = data();
    dropConnection();
    auto self = shared_from_this();
    // The picture's room in the budget is taken here, on the main thread,
    // where the cache can let pictures go to make it.
    const platform::PictureRoom room = cancelled_ ? platform::PictureRoom() : platform::Image::roomForData(bytes);
    decodingPool().start([self, bytes, room]() mutable {
        self->processDataInBackground(bytes, room);
        letGoOnTheMainThread(std::move(self));
    });
}

void RemoteImageConnection::connectionDidFailWithError(const RemoteImageError& error)
{
    dropConnection();
    loadFailedWithError(error);
}

void RemoteImageConnection::processDataInBackground(const QByteArray& data, const platform::PictureRoom& room)
{
    std::lock_guard<std::mutex> lock(decodingLock());
    auto self = shared_from_this();
    if (cancelled_) {
        runOnMainThreadAndWait([self] { self->cacheImage(platform::Image()); });
        return;
    }
    // Decoded whole, in the format it is drawn in: the one copy the cache
    // and the views share.
    QString refusal;
    platform::Image picture = platform::Image::imageWithData(data, room, 1.0, &refusal);
    if (!picture.isNull()) {
        runOnMainThreadAndWait([self, picture = std::move(picture)] { self->cacheImage(picture); });
        return;
    }
    runOnMainThreadAndWait([self, refusal] {
        // Each view showing the address downloads it again: one line for all.
        platform::warnPictureOnce(Transfer::bareAddress(self->url_), refusal);
        self->loadFailedWithError(
            RemoteImageError{RemoteImageLoader::errorDomain(), 0, QStringLiteral("Invalid image data")});
    });
}

void RemoteImageConnection::cacheImage(const platform::Image& image)
{
    if (cancelled_) {
        loading_ = false;
        cancelled_ = false;
        return;
    }
    if (!image.isNull() && !url_.isEmpty() && !isResourceFile() && cache_) {
        cache_->setObject(image, url_);
    }
    QVariantMap userInfo;
    if (!image.isNull()) {
        userInfo.insert(QStringLiteral("image"), QVariant::fromValue(image));
        userInfo.insert(QStringLiteral("URL"), url_);
    }
    if (cache_) {
        userInfo.insert(QStringLiteral("cache"), QVariant::fromValue(cache_));
    }
    loading_ = false;
    auto keep = shared_from_this();
    platform::NotificationCenter::defaultCenter().post(RemoteImageLoadDidFinish, targetAddress(), userInfo);
}

void RemoteImageConnection::loadFailedWithError(const RemoteImageError& error)
{
    loading_ = false;
    cancelled_ = false;
    QVariantMap userInfo;
    userInfo.insert(QStringLiteral("URL"), url_);
    userInfo.insert(QStringLiteral("error"), QVariant::fromValue(error));
    auto keep = shared_from_this();
    platform::NotificationCenter::defaultCenter().post(RemoteImageLoadDidFail, targetAddress(), userInfo);
}

// ---- RemoteImageLoader ----

std::shared_ptr<RemoteImageLoader> RemoteImageLoader::sharedLoader()
{
    auto& slot = sharedLoaderSlot();
    if (!slot) {
        slot = std::make_shared<RemoteImageLoader>();
    }
    return slot;
}

std::shared_ptr<RemoteImageLoader> QVRemoteImageLoader::sharedLoader()
{
    auto& slot = sharedLoaderSlot();
    if (!slot) {
        slot = std::make_shared<QVRemoteImageLoader>();
    }
    return slot;
}

RemoteImageCache::RemoteImageCache()
{
    platform::PictureBudget::shared().addHolder(this, [this] { return removeLeastRecentlyUsed(); });
}

RemoteImageCache::~RemoteImageCache() { platform::PictureBudget::shared().removeHolder(this); }

void RemoteImageCache::shrinkTo(qint64 bytes) { platform::shrinkCacheTo(images_, bytes); }

void RemoteImageCache::shareBoundWithNamedPictures(qint64 bytes)
{
    sharedWithNamed_ = std::max<qint64>(0, bytes);
    platform::Image::shareCacheBound(
        sharedWithNamed_, [this] { return totalCost(); }, [this](qint64 left) { shrinkTo(left); });
    if (sharedWithNamed_)
        platform::Image::shrinkCache(sharedWithNamed_ - totalCost());
}

bool RemoteImageCache::removeLeastRecentlyUsed()
{
    if (images_.isEmpty()) {
        return false;
    }
    // A limit one byte under what it holds lets exactly the oldest go.
    const qint64 limit = images_.maxCost();
    images_.setMaxCost(images_.totalCost() - 1);
    images_.setMaxCost(limit);
    return true;
}

platform::Image RemoteImageCache::objectForKey(const QUrl& url) const
{
    const platform::Image* image = images_.object(url);
    return image ? *image : platform::Image();
}

void RemoteImageCache::setObject(const platform::Image& image, const QUrl& url)
{
    images_.insert(url, new platform::Image(image), std::max<qint64>(1, image.qimage().sizeInBytes()));
    if (sharedWithNamed_)
        platform::Image::shrinkCache(sharedWithNamed_ - totalCost());
}

RemoteImageCachePtr RemoteImageLoader::defaultCache()
{
    static RemoteImageCachePtr cache;
    if (!cache) {
        cache = std::make_shared<RemoteImageCache>();
        cache->shareBoundWithNamedPictures(RemoteImageCache::kSharedWithNamedBytes);
        std::weak_ptr<RemoteImageCache> weak = cache;
        platform::NotificationCenter::defaultCenter().addObserver(
            platform::Application::didReceiveMemoryWarningNotification(), [weak](const platform::Notification&) {
                if (auto c = weak.lock()) {
                    c->removeAllObjects();
                }
            });
    }
    return cache;
}

RemoteImageLoader::RemoteImageLoader()
    : cache_(defaultCache())
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        RemoteImageLoadDidFinish, [this](const platform::Notification& n) { imageLoaded(n); }, this);
    center.addObserver(
        RemoteImageLoadDidFail, [this](const platform::Notification& n) { imageFailed(n); }, this);
}

RemoteImageLoader::~RemoteImageLoader() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void RemoteImageLoader::loadImageWithURL(const QUrl& url, std::shared_ptr<void> target, RemoteImageSuccess success,
                                         RemoteImageFailure failure)
{
    const platform::Image cached = cache_ ? cache_->objectForKey(url) : platform::Image();
    if (!cached.isNull()) {
        cancelLoadingImagesForTarget(target.get(), success);
        if (success) {
            runOnMainQueue([target, success, cached, url] { success(target.get(), cached, url); });
        }
        return;
    }
    auto connection = RemoteImageConnection::initWithURL(url, cache_, std::move(target), success, failure);
    // Ahead of every waiting load: the newest request is served first.
    auto waiting = std::find_if(connections_.begin(), connections_.end(),
                                [](const RemoteImageConnectionPtr& c) { return !c->isLoading(); });
    connections_.insert(waiting, connection);
    updateQueue();
}

void RemoteImageLoader::loadImageWithURL(const QUrl& url, std::shared_ptr<void> target, RemoteImageSuccess action)
{
    loadImageWithURL(url, std::move(target), action, nullptr);
}

void RemoteImageLoader::loadImageWithURL(const QUrl& url) { loadImageWithURL(url, nullptr, nullptr, nullptr); }

template <class Match> void RemoteImageLoader::cancelAndRemove(Match match)
{
    for (int i = int(connections_.size()) - 1; i >= 0; --i) {
        if (i >= int(connections_.size())) {
            continue;
        }
        RemoteImageConnectionPtr c = connections_[size_t(i)];
        if (match(*c)) {
            c->cancel();
            removeConnection(c.get());
        }
    }
}

void RemoteImageLoader::removeConnection(const RemoteImageConnection* connection)
{
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [connection](const RemoteImageConnectionPtr& c) { return c.get() == connection; });
    if (it != connections_.end()) {
        connections_.erase(it);
    }
}

void RemoteImageLoader::cancelLoadingURL(const QUrl& url, const void* target, RemoteImageSuccess action)
{
    cancelAndRemove([&](const RemoteImageConnection& c) {
        return c.URL() == url && c.targetAddress() == target && c.success() == action;
    });
}

void RemoteImageLoader::cancelLoadingURL(const QUrl& url, const void* target)
{
    cancelAndRemove([&](const RemoteImageConnection& c) { return c.URL() == url && c.targetAddress() == target; });
}

void RemoteImageLoader::cancelLoadingURL(const QUrl& url)
{
    cancelAndRemove([&](const RemoteImageConnection& c) { return c.URL() == url; });
}

void RemoteImageLoader::cancelLoadingImagesForTarget(const void* target, RemoteImageSuccess action)
{
    const auto queue = connections_;
    for (const auto& c : queue) {
        if (c->targetAddress() == target && c->success() == action) {
            c->cancel();
        }
    }
}

void RemoteImageLoader::cancelLoadingImagesForTarget(const void* target)
{
    const auto queue = connections_;
    for (const auto& c : queue) {
        if (c->targetAddress() == target) {
            c->cancel();
        }
    }
}

QUrl RemoteImageLoader::URLForTarget(const void* target, RemoteImageSuccess action) const
{
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
        if ((*it)->targetAddress() == target && (*it)->success() == action) {
            return (*it)->URL();
        }
    }
    return {};
}

QUrl RemoteImageLoader::URLForTarget(const void* target) const
{
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
        if ((*it)->targetAddress() == target) {
            return (*it)->URL();
        }
    }
    return {};
}

void RemoteImageLoader::imageLoaded(const platform::Notification& notification)
{
    const QUrl url = notification.userInfo.value(QStringLiteral("URL")).toUrl();
    const platform::Image image = notification.userInfo.value(QStringLiteral("image")).value<platform::Image>();
    int i = int(connections_.size()) - 1;
    while (i >= 0) {
        i = std::min(i, int(connections_.size()) - 1);
        if (i < 0) {
            break;
        }
        RemoteImageConnectionPtr c = connections_[size_t(i)];
        if (c->URL() != url) {
            --i;
            continue;
        }
        // An older request of the same target and action is dropped.
        for (int j = i - 1; j >= 0; --j) {
            RemoteImageConnectionPtr older = connections_[size_t(j)];
            if (older->targetAddress() == c->targetAddress() && older->success() == c->success()) {
                older->cancel();
                connections_.erase(connections_.begin() + j);
                --i;
            }
        }
        const std::shared_ptr<void> target = c->target();
        c->cancel();
        if (c->success() && target) {
            c->success()(target.get(), image, c->URL());
        }
        auto it = std::find(connections_.begin(), connections_.end(), c);
        if (it != connections_.end()) {
            i = int(it - connections_.begin());
            connections_.erase(it);
        }
        --i;
    }
    updateQueue();
}

void RemoteImageLoader::imageFailed(const platform::Notification& notification)
{
    const QUrl url = notification.userInfo.value(QStringLiteral("URL")).toUrl();
    const RemoteImageError error = notification.userInfo.value(QStringLiteral("error")).value<RemoteImageError>();
    for (int i = int(connections_.size()) - 1; i >= 0; --i) {
        if (i >= int(connections_.size())) {
            continue;
        }
        RemoteImageConnectionPtr c = connections_[size_t(i)];
        if (c->URL() != url) {
            continue;
        }
        const std::shared_ptr<void> target = c->target();
        c->cancel();
        if (c->failure() && target) {
            c->failure()(target.get(), error, c->URL());
        }
        removeConnection(c.get());
    }
    updateQueue();
}

void RemoteImageLoader::updateQueue()
{
    cancelAndRemove([](const RemoteImageConnection& c) { return c.isTargetGone(); });
    unsigned count = 0;
    const auto queue = connections_;
    for (const auto& c : queue) {
        if (c->isLoading()) {
            continue;
        }
        if (std::find(connections_.begin(), connections_.end(), c) == connections_.end()) {
            continue; // served or removed meanwhile
        }
        if (c->isInCache()) {
            c->start();
        } else if (count < concurrentLoads_) {
            c->start();
            ++count;
        }
    }
}
