/*
 * Binds image views to the shared remote loader: a load is queued with the view's ImageView
 * address as target and the free imageFromCache as action, and the loader's queue, not the view,
 * records which URL a view waits for. RemoteImageView adds a cache check, a centred spinner and a
 * fade on the first loaded picture. Lookups, cancels and the action all use the same address, cast
 * to ImageView before void.
 */
#include "app/RemoteImageView.h"

#include "app/ActivityIndicatorView.h"
#include "app/RemoteImageLoader.h"

namespace {

// Queues the load of `url` for `view` (the extension's own behaviour).
void queueImageURL(platform::ImageView* view, const QUrl& url)
{
    // The void* behind the target is the ImageView the action expects. A
    // view that no shared_ptr owns is named but not held.
    std::shared_ptr<void> target;
    // An owned view shares its ownership with the target, and the ImageView cast makes the void*
    // the same address that the action and the cancels use.
    if (std::shared_ptr<platform::View> owner = view->sharedView()) {
        target = std::static_pointer_cast<platform::ImageView>(owner);
    } else {
        // The aliasing constructor with an empty owner gives a pointer that owns nothing.
        target = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(view));
    }
    RemoteImageLoader::sharedLoader()->loadImageWithURL(url, target, &imageFromCache);
}

} // namespace

void setImageURL(const std::shared_ptr<platform::ImageView>& view, const QUrl& url)
{
    if (!view) {
        return;
    }
    if (auto* remote = dynamic_cast<RemoteImageView*>(view.get())) {
        remote->setImageURL(url);
        return;
    }
    queueImageURL(view.get(), url);
}

QUrl imageURL(const platform::ImageView* view)
{
    // Answers the URL queued for this address with imageFromCache as its action.
    return RemoteImageLoader::sharedLoader()->URLForTarget(static_cast<const void*>(view), &imageFromCache);
}

void imageFromCache(void* imageView, const platform::Image& picture, const QUrl& url)
{
    Q_UNUSED(url);
    auto* view = static_cast<platform::ImageView*>(imageView);
    // Only a RemoteImageView reacts; any other view leaves the picture unused.
    if (auto* remote = dynamic_cast<RemoteImageView*>(view)) {
        remote->imageFromCache(picture);
    }
}

RemoteImageView::RemoteImageView(const QRectF& frame)
    : ImageView(frame)
{
    // The qualified call runs this class's setUp even inside a subclass constructor;
    // QVRemoteImageView then applies its own setUp.
    RemoteImageView::setUp();
}

RemoteImageView::~RemoteImageView()
{
    auto loader = RemoteImageLoader::sharedLoader();
    // Cancels the load still queued under this view's ImageView address.
    loader->cancelLoadingURL(imageURL(), static_cast<const void*>(static_cast<platform::ImageView*>(this)));
}

void RemoteImageView::setUp()
{
    showActivityIndicator_ = image().isNull();
    activityIndicatorStyle_ = ActivityIndicatorView::Gray;
    crossfadeDuration_ = 0.4;
    firstUseCache_ = true;
}

QUrl RemoteImageView::imageURL() const { return ::imageURL(this); }

void RemoteImageView::setImageURL(const QUrl& url)
{
    auto loader = RemoteImageLoader::sharedLoader();
    const platform::Image cached = loader->cache()->objectForKey(url);
    // A cache hit is shown at once, with no spinner and no fade.
    if (!cached.isNull()) {
        // An older load of this view must not replace the picture later.
        const void* self = static_cast<const void*>(static_cast<platform::ImageView*>(this));
        const auto queue = loader->connections();
        for (const auto& c : queue) {
            if (c->targetAddress() == self && c->success() == &::imageFromCache) {
                loader->cancelLoadingURL(c->URL(), self, &::imageFromCache);
            }
        }
        setImage(cached);
        return;
    }
    queueImageURL(this, url);
    // The spinner appears only when it is enabled, nothing is shown yet and the URL is non-empty;
    // it is made once and re-centred, so bounds of 120 by 85 put it at (60, 42.5).
    if (showActivityIndicator_ && image().isNull() && !url.isEmpty()) {
        if (!activityView_) {
            activityView_ = std::make_shared<ActivityIndicatorView>(activityIndicatorStyle_);
            activityView_->setHidesWhenStopped(true);
        }
        activityView_->setCenter(QPointF(bounds().width() / 2, bounds().height() / 2));
        addSubview(activityView_);
        activityView_->startAnimating();
    }
}

void RemoteImageView::setActivityIndicatorStyle(int style)
{
    activityIndicatorStyle_ = style;
    if (activityView_) {
        // Dropping the spinner makes the next setImageURL build a new one in the new style.
        activityView_->removeFromSuperview();
        activityView_.reset();
    }
}

void RemoteImageView::imageFromCache(const platform::Image& picture)
{
    if (activityView_) {
        activityView_->stopAnimating();
    }
    if (picture.isNull()) {
        return;
    }
    // The same QImage cacheKey over a non-null current image means the picture is already shown,
    // so no fade is added.
    const bool sameObject = picture.qimage().cacheKey() == image().qimage().cacheKey() && !image().isNull();
    if (!sameObject && crossfadeDuration_ != 0 && firstUseCache_) {
        platform::Transition fade;
        fade.type = platform::TransitionType::Fade;
        fade.duration = crossfadeDuration_;
        addTransition(fade);
        // Cleared so that only the first differing picture fades in.
        firstUseCache_ = false;
    }
    setImage(picture);
}

void RemoteImageView::layoutSubviews()
{
    // The spinner keeps to the middle as the view changes size.
    if (activityView_ && activityView_->superview() == this) {
        activityView_->setCenter(QPointF(bounds().width() / 2, bounds().height() / 2));
    }
}

QVRemoteImageView::QVRemoteImageView(const QRectF& frame)
    : RemoteImageView(frame)
{
    QVRemoteImageView::setUp();
}

void QVRemoteImageView::setUp()
{
    setShowActivityIndicator(false);
    setActivityIndicatorStyle(ActivityIndicatorView::Gray);
    setCrossfadeDuration(0.4);
    setFirstUseCache(true);
}
