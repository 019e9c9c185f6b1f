/*
 * Builds the app's requests and batches with one set of cache, overlay and error defaults, and
 * ties their lifecycle blocks to a progress overlay. Each factory sets the flags and gives the
 * object a fresh overlay. It then installs blocks that capture only a weak pointer. Starting a run
 * shows the overlay on the chosen view or on the key window, and progress updates it. Failure or
 * completion hides it before the caller's callback runs. The remaining functions read the
 * permanent download cache, return the shared instance, and look up the Chinese string table
 * behind the network-error overlay.
 */
#include "service/QVDataManager.h"

#include "platform/DateFormat.h"
#include "platform/ProgramFiles.h"
#include "platform/ProgressHUD.h"
#include "platform/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace {

using platform::ProgressHUD;
using platform::View;
using platform::Window;

// True only when the overlay exists and its mode lies in the enum range from Determinate to
// AnnularDeterminate. Any other mode gets no progress updates.
bool showsProgress(const std::shared_ptr<ProgressHUD>& hud)
{
    return hud && hud->mode() >= ProgressHUD::Determinate && hud->mode() <= ProgressHUD::AnnularDeterminate;
}

// Each request or batch gets its own overlay. Because the overlay removes itself from its view
// when hidden, a finished run leaves nothing behind.
std::shared_ptr<ProgressHUD> makeOverlay()
{
    Window* key = Window::keyWindow();
    auto hud = ProgressHUD::create(key);
    hud->setRemoveFromSuperViewOnHide(true);
    return hud;
}

// Puts `hud` on `view` in place of the overlays already there.
void presentOverlay(const std::shared_ptr<View>& view, const std::shared_ptr<ProgressHUD>& hud)
{
    if (!view || !hud) {
        return;
    }
    // Other overlays on the view are removed first, so one run's overlay does not stack over
    // another's. `hud` itself is skipped, so presenting it twice keeps it.
    for (const auto& old : ProgressHUD::allHUDsForView(view.get())) {
        if (old != hud) {
            old->removeFromSuperview();
        }
    }
    view->addSubview(hud);
    view->bringSubviewToFront(hud.get());
    hud->show(true);
}

std::shared_ptr<View> keyWindowView()
{
    Window* key = Window::keyWindow();
    return key ? key->sharedView() : nullptr;
}

} // namespace

DataRequestPtr QVDataManager::requestWithURL(const QUrl& url, RequestCallback callback)
{
    auto request = DataRequest::requestWithURL(url);
    request->setRequestMethod(QStringLiteral("GET"));
    request->setShowHUD(true);
    request->setShowError(true);
    request->setCache(false);
    request->setCacheStoragePolicy(kDefaultCacheStoragePolicy);
    request->setCachePolicy(kDefaultCachePolicy);
    request->setSecondsToCache(kDefaultSecondsToCache);
    request->setErrorDur(kDefaultErrorDur);
    request->setHud(makeOverlay());

    // The blocks hold only this weak pointer, so they do not extend the request's life. Each block
    // locks it and returns if the request is gone.
    std::weak_ptr<DataRequest> weak = request;
    request->setStartedBlock([weak] {
        auto r = weak.lock();
        if (!r || !r->showHUD()) {
            return;
        }
        auto view = r->hudSuperView();
        if (!view) {
            // Without a chosen view, the key window's view is used and remembered. With no key
            // window, view stays null and presentOverlay does nothing.
            view = keyWindowView();
            r->setHudSuperView(view);
        }
        presentOverlay(view, r->hud());
    });
    request->setBytesReceivedBlock([weak](qint64 bytes, qint64 total) {
        auto r = weak.lock();
        if (!r || !r->showHUD() || !showsProgress(r->hud())) {
            return;
        }
        // Bytes are summed across calls, so the fraction is cumulative: chunks of 300 and 200 with
        // a total of 1000 give 0.5. A total of zero or less still adds the bytes but sets no
        // progress.
        r->addProgressBytes(bytes);
        if (total > 0) {
            r->hud()->setProgress(float(r->progressBytes()) / float(total));
        }
    });
    request->setFailedBlock([weak, callback] {
        auto r = weak.lock();
        if (!r) {
            return;
        }
        // Failure hides any overlay even when showHUD is off. Completion hides it only when
        // showHUD is on.
        if (auto hud = r->hud()) {
            hud->hide(true);
        }
        // The request said its failure on the console itself.
        if (!r->isCancelled() && Window::keyWindow() && r->showError()) {
            showNetworkError(r->errorDur());
        }
        if (callback) {
            callback(r, false);
        }
    });
    request->setCompletionBlock([weak, callback] {
        auto r = weak.lock();
        if (!r) {
            return;
        }
        if (r->showHUD() && r->hud()) {
            r->hud()->hide(true);
        }
        if (callback) {
            callback(r, true);
        }
    });
    return request;
}

DataQueuePtr QVDataManager::requestWithRequests(const std::vector<DataRequestPtr>& requests, QueueCallback callback)
{
    auto queue = DataQueue::queue();
    queue->setRequests(requests);
    queue->setShowHUD(true);
    queue->setShowError(true);
    queue->setCache(false);
    queue->setCacheStoragePolicy(kDefaultCacheStoragePolicy);
    queue->setCachePolicy(kDefaultCachePolicy);
    queue->setSecondsToCache(kDefaultSecondsToCache);
    queue->setErrorDur(kDefaultErrorDur);
    queue->setHud(makeOverlay());
    queue->setShowAccurateProgress(true);

    std::weak_ptr<DataQueue> weak = queue;
    queue->setQueueStartedBlock([weak] {
        auto q = weak.lock();
        if (!q || !q->showHUD()) {
            return;
        }
        auto view = q->hudSuperView();
        if (!view) {
            if (auto key = keyWindowView()) {
                view = key;
                q->setHudSuperView(view);
            }
        }
        presentOverlay(view, q->hud());
    });
    queue->setProgressBlock([weak](qint64 soFar, qint64 total) {
        auto q = weak.lock();
        if (!q || !q->showHUD() || !showsProgress(q->hud()) || total <= 0) {
            return;
        }
        // The batch passes its running total directly, so 250 of 1000 sets 0.25.
        q->hud()->setProgress(float(soFar) / float(total));
    });
    queue->setRequestFailedBlock([weak, callback](const DataRequestPtr& failed) {
        auto q = weak.lock();
        if (!q) {
            return;
        }
        if (auto hud = q->hud()) {
            hud->hide(true);
        }
        // The member said its failure on the console itself.
        if (failed && !failed->isCancelled() && Window::keyWindow() && q->showError()) {
            showNetworkError(q->errorDur());
        }
        if (callback) {
            callback(q, false);
        }
    });
    queue->setQueueCompletedBlock([weak, callback] {
        auto q = weak.lock();
        if (!q) {
            return;
        }
        if (auto hud = q->hud()) {
            hud->hide(true);
        }
        if (callback) {
            callback(q, true);
        }
    });
    return queue;
}

QString QVDataManager::cacheSize()
{
    // What a clear removes.
    return platform::formatByteCount(DataDownloadCache::sharedCache()->sizeOfStore(CachePermanentlyCacheStoragePolicy));
}

void QVDataManager::clearCache()
{
    DataDownloadCache::sharedCache()->clearCachedResponsesForStoragePolicy(CachePermanentlyCacheStoragePolicy);
}

QVDataManager& QVDataManager::shareDataManager()
{
    // Every call takes the lock. The instance is made on the first call, and the same one is
    // returned afterwards.
    static std::mutex creation;
    static QVDataManager* shared = nullptr;
    std::lock_guard<std::mutex> guard(creation);
    if (!shared) {
        shared = new QVDataManager();
    }
    return *shared;
}

QString QVDataManager::bundle()
{
    const QString resources = platform::programFiles::resourcesDir();
    const QString inner = QDir(resources).filePath(QStringLiteral("QVDataManager.bundle"));
    return QFileInfo(inner).isDir() ? inner : resources;
}

QString QVDataManager::localizedString(const QString& key, const QString& table)
{
    // Reads `table`.json inside bundle(). If the file cannot be opened, the key itself is
    // returned.
    QFile file(QDir(bundle()).filePath(table + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return key;
    }
    // The guide speaks Chinese to every visitor: its screens are written in
    // it, and a kiosk often runs with no locale at all (C.UTF-8), which would
    // have put one English line among them.
    const QJsonObject languages = QJsonDocument::fromJson(file.readAll()).object();
    // Unreadable JSON gives an empty object, and a missing "zh" entry or a non-string value also
    // falls back to the key.
    const QJsonValue text = languages.value(QStringLiteral("zh")).toObject().value(key);
    return text.isString() ? text.toString() : key;
}

QString QVDataManager::networkErrorText()
{
    return localizedString(QStringLiteral("Network error, please try again later"),
                           QStringLiteral("QVDataManagerLocalizable"));
}

void QVDataManager::showNetworkError(double duration)
{
    auto key = keyWindowView();
    // With no key window, no message is shown.
    if (!key) {
        return;
    }
    auto hud = ProgressHUD::create(key.get());
    hud->setMode(ProgressHUD::Text);
    hud->setDetailsText(networkErrorText());
    hud->setRemoveFromSuperViewOnHide(true);
    key->addSubview(hud);
    hud->show(true);
    // Each call adds its own text overlay, shown at once, hidden after `duration` seconds and then
    // removed.
    hud->hide(true, duration);
}
