#pragma once

#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/View.h"

#include <QPointF>
#include <QSizeF>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ScrollView;
class PanGestureRecognizer;
namespace detail {
class ScrollIndicatorItem;
}
class PinchGestureRecognizer;

// Distances from the edges of a rectangle, inwards.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// A delegate held without ownership, either by plain pointer (the owner
// promises to clear it before it goes) or by weak pointer (it expires on its
// own).
template <class T> class DelegateRef {
public:
    void set(T* raw)
    {
        raw_ = raw;
        weak_.reset();
        isWeak_ = false;
    }
    void set(const std::weak_ptr<T>& weak)
    {
        raw_ = nullptr;
        weak_ = weak;
        isWeak_ = true;
    }
    T* get() const
    {
        if (isWeak_) {
            return weak_.lock().get();
        }
        return raw_;
    }
    // Keeps a weak delegate alive across a call into it.
    std::shared_ptr<T> lock() const { return isWeak_ ? weak_.lock() : std::shared_ptr<T>(); }

private:
    T* raw_ = nullptr;
    std::weak_ptr<T> weak_;
    bool isWeak_ = false;
};

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidZoom(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate)
    {
        (void)scrollView;
        (void)willDecelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
    // The view that zooms; none means the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& scrollView)
    {
        (void)scrollView;
        return nullptr;
    }
    virtual void scrollViewWillBeginZooming(ScrollView& scrollView, View* view)
    {
        (void)scrollView;
        (void)view;
    }
    virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale)
    {
        (void)scrollView;
        (void)view;
        (void)scale;
    }
};

// Follows a scroll view besides its one delegate (a pull-to-refresh header
// does); held weakly by the scroll view.
class ScrollViewObserver {
public:
    virtual ~ScrollViewObserver() = default;
    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // The finger lifts; insets changed here decide where the content comes
    // to rest.
    virtual void scrollViewWillEndDragging(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate)
    {
        (void)scrollView;
        (void)willDecelerate;
    }
    virtual void scrollViewDidChangeContentSize(ScrollView& scrollView) { (void)scrollView; }
};

// A view that shows a part of a larger content: the content offset is the
// origin of its bounds. One finger drags the content (with a simple
// deceleration on the platform clock, optional bouncing at the edges and
// paging); two fingers zoom the view the delegate names, scaled by a
// transform about the pinch centre, and the content size follows the zoom.
class ScrollView : public View {
public:
    explicit ScrollView(const QRectF& frame = {});
    ~ScrollView() override;

    void setDelegate(ScrollViewDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<ScrollViewDelegate>& delegate) { delegate_.set(delegate); }
    ScrollViewDelegate* delegate() const { return delegate_.get(); }

    void addObserver(const std::weak_ptr<ScrollViewObserver>& observer);
    void removeObserver(const ScrollViewObserver* observer);

    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    QPointF contentOffset() const { return bounds().topLeft(); }
    void setContentOffset(const QPointF& offset);
    // Animated: moves there over kScrollAnimationDuration, calling
    // scrollViewDidScroll on the way and scrollViewDidEndScrollingAnimation at
    // the end. Not animated: stops any motion and moves at once; during an
    // animated zoom, the zoom goes on and ends at that offset instead. An
    // offset set from code is taken as it is, also beyond the content's edges:
    // only a drag springs back.
    void setContentOffset(const QPointF& offset, bool animated);
    // Where the content offset comes to rest: the end of a running scroll
    // animation, bounce or page turn, else where it is now.
    QPointF targetContentOffset() const;
    // Scrolls the least so that `rect` (content coordinates) is visible.
    void scrollRectToVisible(const QRectF& rect, bool animated);
    // The offsets the content may rest at (insets included).
    QPointF minimumContentOffset() const;
    QPointF maximumContentOffset() const;

    double minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(double scale);
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale) { setZoomScale(scale, false); }
    // Zooms about the centre of the visible area, clamped to the limits.
    // Animated: over kZoomAnimationDuration with scrollViewDidZoom on the way
    // and scrollViewDidEndZooming at the end.
    void setZoomScale(double scale, bool animated);
    // The same about `point` (this view's coordinates): the content under it
    // stays where it shows, as far as the content's edges let it.
    void setZoomScale(double scale, bool animated, const QPointF& point);
    // While the delegate hears scrollViewDidEndZooming of a pinch or a wheel
    // zoom: the point it last zoomed about (the fingers' centre, the
    // pointer), in this view's coordinates. None for a zoom set from code.
    std::optional<QPointF> zoomGestureLocation() const;
    bool isZooming() const { return zooming_; }

    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool bouncesZoom() const { return bouncesZoom_; }
    void setBouncesZoom(bool on) { bouncesZoom_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool on) { pagingEnabled_ = on; }
    // Content made of equal steps along the way it scrolls (a row of day
    // cells), in points; 0 (the default) for none. The wheel turns it a step
    // a notch and it comes to rest on a whole step, as a paging view turns
    // its pages.
    double wheelStep() const { return wheelStep_; }
    void setWheelStep(double step) { wheelStep_ = std::max(0.0, step); }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool on);
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool on) { showsHorizontalIndicator_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool on) { showsVerticalIndicator_ = on; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool on) { scrollsToTop_ = on; }
    // Fraction of the speed kept per millisecond while decelerating.
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }
    static constexpr double kDecelerationRateNormal = 0.998;
    static constexpr double kDecelerationRateFast = 0.99;

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    PanGestureRecognizer* panGestureRecognizer() const { return pan_.get(); }
    PinchGestureRecognizer* pinchGestureRecognizer() const { return pinch_.get(); }

    // The mouse wheel and a trackpad, brought by the window (once a frame):
    // the scroll view takes a direction it can move in and a zoom when it
    // zooms, and passes the rest on.
    void wheelMoved(WheelEvent& event) override;
    // The wheel moves the content within its range only, never past an edge,
    // so nothing that waits there for a pull (a refresh header) starts, and
    // it is no drag: the delegate hears of the scrolling, not of dragging.
    bool canScrollByWheel(Qt::Orientation orientation) const;
    // Moves the content by `distance` points along `orientation` (positive:
    // towards the end). A paging scroll view turns a page a notch instead
    // (`notches` add up across calls) and settles as after a flick.
    void scrollByWheel(Qt::Orientation orientation, double distance, double notches);
    bool canZoomByWheel();
    // Zooms by `factor` about `point` (this view's coordinates), as a pinch
    // there would: the first call begins the zoom, endWheelZoom ends it and
    // the delegate hears the final scale.
    void zoomByWheel(double factor, const QPointF& point);
    void endWheelZoom();

    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kZoomAnimationDuration = 0.3;

protected:
    // Subclasses (tables) lay out their content when the offset moves.
    virtual void contentOffsetDidChange() {}
    virtual void contentSizeDidChange() {}

private:
    enum class Motion { None, ScrollAnimation, Deceleration, Bounce, Paging, ZoomAnimation };

    void applyOffset(const QPointF& offset);
    QPointF clampedOffset(const QPointF& offset) const;
    QPointF rubberBandedOffset(const QPointF& offset) const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    std::shared_ptr<View> zoomView();
    // Scales the zoom view, keeps its frame origin, updates the content size.
    void applyZoomScale(double scale, View& view);
    // Keeps the content point under the viewport point; the offset stays
    // within the content unless `clamp` is off.
    void zoomAbout(double scale, const QPointF& contentAnchor, const QPointF& viewportPoint, bool clamp = true);

    void onPan();
    void onPinch();
    void endZooming(View* view);
    void setTracking(bool tracking);
    void endDragging(const QPointF& velocity);

    template <class Call> void notifyObservers(Call call);

    void flashIndicators();
    void startMotion(Motion motion, double duration);
    void stopMotion();
    void onFrame(double now);
    void finishMotion(Motion motion);

    DelegateRef<ScrollViewDelegate> delegate_;
    std::vector<std::weak_ptr<ScrollViewObserver>> observers_;
    QSizeF contentSize_;
    EdgeInsets contentInset_;
    double minimumZoomScale_ = 1.0;
    double maximumZoomScale_ = 1.0;
    double zoomScale_ = 1.0;
    bool bounces_ = true;
    bool bouncesZoom_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    double wheelStep_ = 0;
    bool scrollEnabled_ = true;
    bool showsHorizontalIndicator_ = true;
    bool showsVerticalIndicator_ = true;
    bool scrollsToTop_ = true;
    double decelerationRate_ = kDecelerationRateNormal;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool zooming_ = false;

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<PinchGestureRecognizer> pinch_;
    QPointF dragStartOffset_;
    double pinchStartScale_ = 1.0;
    QPointF pinchAnchor_; // content point (unscaled) under the pinch
    bool wheelZooming_ = false;
    QPointF zoomGesturePoint_; // in the viewport: where the pinch or wheel last zoomed
    bool endingZoomGesture_ = false;
    QPointF wheelNotches_; // paging: turns short of a whole notch, per direction

    // The one running motion of the offset (and zoom).
    Motion motion_ = Motion::None;
    Clock::Id frameHandler_ = 0;
    double motionStart_ = 0;
    double motionDuration_ = 0;
    QPointF fromOffset_, toOffset_;
    QPointF velocity_;
    double fromZoom_ = 1.0, toZoom_ = 1.0;
    QPointF zoomAnchor_, zoomViewportPoint_;
    // The running zoom was steered to an offset set from code.
    bool zoomSteered_ = false;

    // Drawn over the content while it moves, then hidden again.
    friend class detail::ScrollIndicatorItem;
    std::unique_ptr<detail::ScrollIndicatorItem> indicators_;
    Clock::Id hideIndicators_ = 0;
    quint64 indicatorFlashes_ = 0;
};

} // namespace platform
