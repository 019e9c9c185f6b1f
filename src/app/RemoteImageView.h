#pragma once

#include "platform/Image.h"
#include "platform/ImageView.h"

#include <QUrl>

#include <memory>

class ActivityIndicatorView;

// The picture address of any image view, kept in the shared loader's queue
// rather than in the view. Setting it queues a load with the view as target
// and imageFromCache as the action; a RemoteImageView handles it its own way.
// An ordinary image view never shows a picture given this way (the download
// still fills the cache).
void setImageURL(const std::shared_ptr<platform::ImageView>& view, const QUrl& url);
QUrl imageURL(const platform::ImageView* view);
// The loader's action on an image view (the target is the ImageView).
void imageFromCache(void* imageView, const platform::Image& picture, const QUrl& url);

// An image view that shows a cached picture at once, turns a spinner while it
// waits for one, and fades the first downloaded picture in.
class RemoteImageView : public platform::ImageView {
public:
    explicit RemoteImageView(const QRectF& frame = {});
    ~RemoteImageView() override;

    virtual void setUp();

    virtual void setImageURL(const QUrl& url);
    QUrl imageURL() const;
    // A picture from the loader; a null picture only stops the spinner.
    virtual void imageFromCache(const platform::Image& picture);

    bool showActivityIndicator() const { return showActivityIndicator_; }
    void setShowActivityIndicator(bool show) { showActivityIndicator_ = show; }
    int activityIndicatorStyle() const { return activityIndicatorStyle_; }
    // The next spinner takes the new style.
    void setActivityIndicatorStyle(int style);
    double crossfadeDuration() const { return crossfadeDuration_; }
    void setCrossfadeDuration(double seconds) { crossfadeDuration_ = seconds; }
    bool firstUseCache() const { return firstUseCache_; }
    void setFirstUseCache(bool on) { firstUseCache_ = on; }
    // The spinner, once made.
    std::shared_ptr<ActivityIndicatorView> activityView() const { return activityView_; }

    void layoutSubviews() override;

private:
    bool showActivityIndicator_ = false;
    int activityIndicatorStyle_ = 2;
    double crossfadeDuration_ = 0.4;
    bool firstUseCache_ = true;
    std::shared_ptr<ActivityIndicatorView> activityView_;
};

// The remote image view of the screens: no spinner, cache first, one fade.
class QVRemoteImageView : public RemoteImageView {
public:
    explicit QVRemoteImageView(const QRectF& frame = {});
    void setUp() override;
};
