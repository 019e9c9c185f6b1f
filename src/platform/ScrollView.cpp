/*
 * Scrolls, flings, bounces, pages and zooms a view's content, where the content offset is the
 * origin of the view's bounds. The offset is moved through applyOffset, which tells the delegate
 * and every live observer. A pan drags the offset, rubber-banded past the edges, and its release
 * picks at most one motion (paging, bounce or deceleration). That motion then runs in onFrame on
 * the shared clock's frame handler until finishMotion settles the state and tells the delegate.
 * Pinches, wheel zooms and animated setZoomScale scale the delegate's zoom view about an anchor in
 * its unscaled coordinates, keeping that point under a fixed viewport position. A graphics item
 * over the subviews draws the indicator bars, shown while things move and hidden by a clock timer.
 */
#include "platform/ScrollView.h"

#include "platform/GestureRecognizer.h"
#include "platform/WheelEvent.h"

#include <QGraphicsItem>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace detail {

// The thin bars that show where the visible part lies in the content. They
// are graphics items over the view's subviews, not views, so that they never
// appear among a scroll view's subviews.
class ScrollIndicatorItem : public QGraphicsItem {
public:
    // Takes no mouse buttons, so clicks reach the content; the huge z value keeps it above its
    // siblings, and it stays hidden until flashIndicators shows it.
    ScrollIndicatorItem(ScrollView* owner, QGraphicsItem* parent)
        : QGraphicsItem(parent)
        , owner_(owner)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1e9);
        setVisible(false);
    }

    // Covers the owner's bounds, the same rectangle the bars are computed in, so they move along
    // with the offset.
    QRectF boundingRect() const override { return owner_->bounds(); }

    void refresh()
    {
        // The bounds change as the content scrolls, so the scene is told of a new boundingRect
        // before the repaint.
        prepareGeometryChange();
        update();
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 90));
        for (const QRectF& bar : bars()) {
            painter->drawRoundedRect(bar, 1.25, 1.25);
        }
        painter->restore();
    }

private:
    // For example, with a height of 400, no insets and a content height of 1600, the vertical bar
    // is 100 long. At offset 600 it sits 150 below the visible top.
    std::vector<QRectF> bars() const
    {
        std::vector<QRectF> out;
        const QRectF b = owner_->bounds();
        const EdgeInsets in = owner_->contentInset();
        const QSizeF content = owner_->contentSize();
        // Sizes in points; a bar is never shorter than kShortest, so a very long content still
        // leaves a bar that can be seen.
        constexpr double kThickness = 2.5, kEdge = 3.0, kShortest = 36.0;
        const double visibleH = b.height() - in.top - in.bottom;
        // A bar appears only when the content is longer than the space left between the insets.
        if (owner_->showsVerticalScrollIndicator() && content.height() > visibleH && visibleH > 0) {
            // The length is the visible share of the visible height: 400 × 400 / 1600 = 100.
            const double length = std::max(kShortest, visibleH * visibleH / content.height());
            const double range = content.height() + in.top + in.bottom - b.height();
            // p is how far through the scroll range the offset lies, clamped so that a
            // rubber-banded overscroll pins the bar at its end. Range 1200 at offset 600 gives
            // 0.5, so the bar starts 0.5 × (400 − 100) = 150 down.
            const double p = range > 0 ? std::clamp((b.top() + in.top) / range, 0.0, 1.0) : 0.0;
            out.emplace_back(b.right() - kEdge - kThickness, b.top() + in.top + p * (visibleH - length), kThickness,
                             length);
        }
        const double visibleW = b.width() - in.left - in.right;
        // The same for the horizontal bar, laid along the bottom edge.
        if (owner_->showsHorizontalScrollIndicator() && content.width() > visibleW && visibleW > 0) {
            const double length = std::max(kShortest, visibleW * visibleW / content.width());
            const double range = content.width() + in.left + in.right - b.width();
            const double p = range > 0 ? std::clamp((b.left() + in.left) / range, 0.0, 1.0) : 0.0;
            out.emplace_back(b.left() + in.left + p * (visibleW - length), b.bottom() - kEdge - kThickness, length,
                             kThickness);
        }
        return out;
    }

    ScrollView* owner_;
};

} // namespace detail

namespace {

// Below this speed (points per second) a released drag just stops.
constexpr double kMinimumFlingSpeed = 50.0;
// Deceleration ends when the speed falls under this.
constexpr double kStopSpeed = 10.0;
// A flick faster than this turns the page even when less than half of it
// was dragged.
constexpr double kPageFlickSpeed = 300.0;
// Seconds that a bounce back into range, a page turn or a wheel page step takes.
constexpr double kBounceDuration = 0.3;

// Past an edge the content moves by half the excess, so a drag 80 points beyond the top shows 40.
double rubberBand(double excess) { return excess * 0.5; }

} // namespace

// Clips to bounds, so content outside the visible part is hidden. The pan takes one touch; the
// pinch stays off until the zoom limits leave a range to zoom in.
ScrollView::ScrollView(const QRectF& frame)
    : View(frame)
{
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer&) { onPan(); });
    pan_->setMaximumNumberOfTouches(1);
    pinch_ = std::make_shared<PinchGestureRecognizer>([this](GestureRecognizer&) { onPinch(); });
    pinch_->setEnabled(false);
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
    indicators_ = std::make_unique<detail::ScrollIndicatorItem>(this, layerItem());
}

// Leaves tracking so the run loop's tracking mode is ended. It also drops the frame handler and
// the hide timer, whose callbacks capture this.
ScrollView::~ScrollView()
{
    setTracking(false);
    if (frameHandler_ != 0) {
        Clock::shared().removeFrameHandler(frameHandler_);
    }
    Clock::shared().cancel(hideIndicators_);
}

// Shows the bars until half a second after the latest call; each call pushes the hide further
// back.
void ScrollView::flashIndicators()
{
    constexpr double kShowFor = 0.5;
    indicators_->setVisible(true);
    indicators_->refresh();
    Clock::shared().cancel(hideIndicators_);
    // The clock runs frame handlers between taking a due event and running
    // it, so a flash from a frame handler may replace the very event that is
    // about to run: that one must leave the new one alone.
    const quint64 flash = ++indicatorFlashes_;
    // The scheduled hide compares its own number with the latest, so a stale one does nothing.
    // During a drag or a deceleration it flashes again instead of hiding, which keeps the bars up
    // for the whole motion.
    hideIndicators_ = Clock::shared().schedule(Clock::shared().now() + kShowFor, [this, flash] {
        if (flash != indicatorFlashes_) {
            return;
        }
        hideIndicators_ = 0;
        if (dragging_ || decelerating_) {
            flashIndicators();
            return;
        }
        indicators_->setVisible(false);
    });
}

// ---- observers ----

void ScrollView::addObserver(const std::weak_ptr<ScrollViewObserver>& observer) { observers_.push_back(observer); }

// Also drops any observers that have expired; the match is by address, since only a raw pointer is
// given.
void ScrollView::removeObserver(const ScrollViewObserver* observer)
{
    std::erase_if(observers_, [observer](const std::weak_ptr<ScrollViewObserver>& o) {
        auto held = o.lock();
        return !held || held.get() == observer;
    });
}

// Observers are held weakly: one that has been destroyed is skipped, not called.
template <class Call> void ScrollView::notifyObservers(Call call)
{
    if (observers_.empty()) {
        return;
    }
    // An observer may add or remove observers from its call.
    const auto observers = observers_;
    for (const auto& weak : observers) {
        if (auto observer = weak.lock()) {
            call(*observer);
        }
    }
}

// ---- geometry ----

void ScrollView::setContentSize(const QSizeF& size)
{
    // An unchanged size returns early, so observers hear only of real changes.
    if (size == contentSize_) {
        return;
    }
    contentSize_ = size;
    contentSizeDidChange();
    notifyObservers([this](ScrollViewObserver& o) { o.scrollViewDidChangeContentSize(*this); });
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    // Changing the insets keeps what is shown in place (a list under a
    // keyboard does not jump): only an offset that falls outside the new
    // range moves.
    contentInset_ = inset;
    // During a motion or a drag the offset is left alone; the motion, or the drag's release,
    // settles it later against the new range.
    if (motion_ == Motion::None && !dragging_) {
        const QPointF clamped = clampedOffset(contentOffset());
        if (clamped != contentOffset()) {
            applyOffset(clamped);
        }
    }
}

// The offset may go as far before the content's origin as the insets allow: a top inset of 60
// allows an offset of −60.
QPointF ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// The far end is never below the minimum, so content shorter than the view has a range of zero.
// For example, a content height of 1000, a bottom inset of 50 and a height of 400 give 650.
QPointF ScrollView::maximumContentOffset() const
{
    const QPointF lo = minimumContentOffset();
    const double x = contentSize_.width() + contentInset_.right - bounds().width();
    const double y = contentSize_.height() + contentInset_.bottom - bounds().height();
    return {std::max(lo.x(), x), std::max(lo.y(), y)};
}

QPointF ScrollView::clampedOffset(const QPointF& offset) const
{
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    return {std::clamp(offset.x(), lo.x(), hi.x()), std::clamp(offset.y(), lo.y(), hi.y())};
}

// An axis that cannot scroll is held inside its range. One that can goes past its edges by half
// the excess when bounces_ is on, and stops at the edge otherwise; with a minimum of 0, a drag to
// −80 gives −40.
QPointF ScrollView::rubberBandedOffset(const QPointF& offset) const
{
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    auto axis = [&](double v, double l, double h, bool free) {
        if (!free) {
            return std::clamp(v, l, h);
        }
        if (v < l) {
            return bounces_ ? l - rubberBand(l - v) : l;
        }
        if (v > h) {
            return bounces_ ? h + rubberBand(v - h) : h;
        }
        return v;
    };
    return {axis(offset.x(), lo.x(), hi.x(), canScrollHorizontally()),
            axis(offset.y(), lo.y(), hi.y(), canScrollVertically())};
}

// alwaysBounceHorizontal_ lets even a short content be dragged and bounce.
bool ScrollView::canScrollHorizontally() const
{
    return alwaysBounceHorizontal_ || maximumContentOffset().x() > minimumContentOffset().x();
}

bool ScrollView::canScrollVertically() const
{
    return alwaysBounceVertical_ || maximumContentOffset().y() > minimumContentOffset().y();
}

// Sets the bounds origin; an equal origin returns without telling anyone. The delegate is kept
// alive through its weak pointer during its call, and it hears before the observers.
void ScrollView::applyOffset(const QPointF& offset)
{
    const QRectF b = bounds();
    if (b.topLeft() == offset) {
        return;
    }
    setBounds(QRectF(offset, b.size()));
    // Only drags and running motions flash the bars; a plain setContentOffset leaves them as they
    // are.
    if (dragging_ || decelerating_ || motion_ == Motion::ScrollAnimation) {
        flashIndicators();
    }
    contentOffsetDidChange();
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->scrollViewDidScroll(*this);
    }
    notifyObservers([this](ScrollViewObserver& o) { o.scrollViewDidScroll(*this); });
}

void ScrollView::setContentOffset(const QPointF& offset)
{
    if (motion_ == Motion::ZoomAnimation) {
        // The running zoom is steered to end there: the content point that
        // will then sit under the zoom's viewport point.
        if (auto view = zoomView(); view && toZoom_ > 0) {
            // The anchor is in the zoom view's unscaled coordinates. A target offset of (200,0), a
            // viewport point of (100,100), the view at the origin and a final zoom of 2 give
            // (150,50).
            zoomAnchor_ = (offset + zoomViewportPoint_ - view->frame().topLeft()) / toZoom_;
            // A steered zoom is no longer clamped in onFrame, so it reaches the asked-for offset
            // even outside the range.
            zoomSteered_ = true;
            return;
        }
    }
    // Any other running motion stops, with no end callback to the delegate, before the offset
    // jumps.
    stopMotion();
    applyOffset(offset);
}

void ScrollView::setContentOffset(const QPointF& offset, bool animated)
{
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    stopMotion();
    // An animated move to the offset already shown still stops the running motion but starts
    // nothing, so no scrollViewDidEndScrollingAnimation follows.
    if (offset == contentOffset()) {
        return;
    }
    fromOffset_ = contentOffset();
    toOffset_ = offset;
    startMotion(Motion::ScrollAnimation, kScrollAnimationDuration);
}

// Where the offset will come to rest: the end of a running animation, bounce or page turn. For a
// deceleration, a zoom or no motion, it is just the current offset.
QPointF ScrollView::targetContentOffset() const
{
    switch (motion_) {
    case Motion::ScrollAnimation:
    case Motion::Bounce:
    case Motion::Paging:
        return toOffset_;
    default:
        return contentOffset();
    }
}

// Moves only as far as needed: first so the rect's far edge is inside, then so its near edge is,
// which wins for a rect larger than the view. With 0–400 visible and a rect at 350–450, the target
// is 50.
void ScrollView::scrollRectToVisible(const QRectF& rect, bool animated)
{
    const QRectF visible = bounds();
    QPointF target = visible.topLeft();
    if (rect.right() > visible.right()) {
        target.setX(rect.right() - visible.width());
    }
    if (rect.left() < target.x()) {
        target.setX(rect.left());
    }
    if (rect.bottom() > visible.bottom()) {
        target.setY(rect.bottom() - visible.height());
    }
    if (rect.top() < target.y()) {
        target.setY(rect.top());
    }
    setContentOffset(clampedOffset(target), animated);
}

void ScrollView::setScrollEnabled(bool on)
{
    scrollEnabled_ = on;
    // Only the pan is turned off; wheel scrolling checks scrollEnabled_ itself.
    pan_->setEnabled(on);
}

// ---- zoom ----

void ScrollView::setMinimumZoomScale(double scale)
{
    minimumZoomScale_ = scale;
    // Pinching is on only while the maximum zoom is above the minimum.
    pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

void ScrollView::setMaximumZoomScale(double scale)
{
    maximumZoomScale_ = scale;
    pinch_->setEnabled(maximumZoomScale_ > minimumZoomScale_);
}

// The delegate picks the view to zoom; without a delegate, or when it gives no view, nothing
// zooms.
std::shared_ptr<View> ScrollView::zoomView()
{
    auto* d = delegate();
    if (!d) {
        return nullptr;
    }
    auto hold = delegate_.lock();
    return d->viewForZoomingInScrollView(*this);
}

// Scales the view while keeping its top-left corner in place, and makes the scaled size the
// content size. A 100×50 view at (10,20) at scale 2 gets its centre at (110,70), so it spans
// (10,20) to (210,120).
void ScrollView::applyZoomScale(double scale, View& view)
{
    const QPointF origin = view.frame().topLeft();
    const QSizeF size = view.bounds().size();
    zoomScale_ = scale;
    view.setTransform(makeScale(scale, scale));
    view.setCenter(QPointF(origin.x() + size.width() * scale / 2, origin.y() + size.height() * scale / 2));
    setContentSize(QSizeF(size.width() * scale, size.height() * scale));
}

// Puts contentAnchor, in unscaled view coordinates, under viewportPoint, measured from the visible
// top-left. An anchor of (50,50), scale 3, the view at the origin and a viewport point of
// (100,100) give offset (50,50).
void ScrollView::zoomAbout(double scale, const QPointF& contentAnchor, const QPointF& viewportPoint, bool clamp)
{
    auto view = zoomView();
    if (!view) {
        return;
    }
    applyZoomScale(scale, *view);
    const QPointF origin = view->frame().topLeft();
    const QPointF offset = origin + contentAnchor * scale - viewportPoint;
    applyOffset(clamp ? clampedOffset(offset) : offset);
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->scrollViewDidZoom(*this);
    }
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    // Zooms about the centre of the visible part.
    setZoomScale(scale, animated, contentOffset() + QPointF(bounds().width() / 2, bounds().height() / 2));
}

void ScrollView::setZoomScale(double scale, bool animated, const QPointF& point)
{
    auto view = zoomView();
    if (!view) {
        return;
    }
    // Keeps the scale in range; a maximum below the minimum counts as equal to it.
    scale = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
    // During a zoom animation a call at the current scale goes on. Unanimated, it stops the
    // animation where it is; animated, it restarts the animation to that same scale.
    if (scale == zoomScale_ && motion_ != Motion::ZoomAnimation) {
        return; // nothing changes, nobody is told
    }
    stopMotion();
    // point is in content coordinates. The viewport point is that point measured from the visible
    // top-left, and the anchor is that point in the view's unscaled coordinates at the current
    // scale.
    const QPointF viewport = point - contentOffset();
    const QPointF anchor = (point - view->frame().topLeft()) / zoomScale_;
    if (!animated) {
        if (scale != zoomScale_) {
            zoomAbout(scale, anchor, viewport);
        }
        return;
    }
    fromZoom_ = zoomScale_;
    toZoom_ = scale;
    zoomAnchor_ = anchor;
    zoomViewportPoint_ = viewport;
    // zooming_ stays set for the whole animation, which keeps wheel scrolling off until stopMotion
    // clears it.
    zooming_ = true;
    startMotion(Motion::ZoomAnimation, kZoomAnimationDuration);
}

// ---- gestures ----

void ScrollView::onPan()
{
    // A delegate may let go of the scroll view from its callback.
    auto self = sharedView();
    switch (pan_->state()) {
    // A new drag stops any running motion without its end callback and enters the run loop's
    // tracking mode. It also records the start offset that the translation is measured from.
    case GestureState::Began: {
        stopMotion();
        setTracking(true);
        dragging_ = true;
        dragStartOffset_ = contentOffset();
        if (auto* d = delegate()) {
            auto hold = delegate_.lock();
            d->scrollViewWillBeginDragging(*this);
        }
        notifyObservers([this](ScrollViewObserver& o) { o.scrollViewWillBeginDragging(*this); });
        break;
    }
    case GestureState::Changed: {
        const QPointF t = pan_->translationInView(this);
        // The offset follows the finger from the start offset: a finger 30 points down from a
        // start of 100 gives 70, rubber-banded past the edges.
        applyOffset(rubberBandedOffset(dragStartOffset_ - t));
        break;
    }
    case GestureState::Ended:
        // The velocity is negated, because a finger moving down moves the offset up.
        endDragging(-pan_->velocityInView(this));
        break;
    case GestureState::Cancelled:
        // A cancelled pan ends with no speed, so it can bounce or settle on a page but never
        // fling.
        endDragging(QPointF());
        break;
    default:
        break;
    }
}

void ScrollView::setTracking(bool tracking)
{
    // A repeated value is ignored, which keeps the begin and end calls on the run loop paired.
    if (tracking == tracking_) {
        return;
    }
    tracking_ = tracking;
    // The run loop's tracking mode lasts as long as the drag.
    if (tracking) {
        RunLoop::beginTracking();
    } else {
        RunLoop::endTracking();
    }
}

// Observers hear willEndDragging while dragging_ is still set. The release then picks at most one
// motion: the nearest page when paging, else a bounce if the offset lies outside the range, else a
// deceleration if the speed is above kMinimumFlingSpeed.
void ScrollView::endDragging(const QPointF& velocity)
{
    setTracking(false);
    notifyObservers([this](ScrollViewObserver& o) { o.scrollViewWillEndDragging(*this); });
    dragging_ = false;
    // Speed along an axis that cannot scroll is dropped.
    QPointF v(canScrollHorizontally() ? velocity.x() : 0.0, canScrollVertically() ? velocity.y() : 0.0);
    const QPointF offset = contentOffset();
    const QPointF clamped = clampedOffset(offset);

    Motion next = Motion::None;
    if (pagingEnabled_ && bounds().width() > 0 && bounds().height() > 0) {
        // Rounds to the nearest page, but a flick faster than kPageFlickSpeed moves at least one
        // page from the start page. With a page of 400, a start at 0, a release at 150 and a speed
        // of 500, the nearest page 0 becomes 1, giving 400.
        auto page = [](double pos, double start, double size, double speed) {
            const double startPage = std::round(start / size);
            double p = std::round(pos / size);
            if (speed > kPageFlickSpeed) {
                p = std::max(p, startPage + 1);
            } else if (speed < -kPageFlickSpeed) {
                p = std::min(p, startPage - 1);
            }
            return p * size;
        };
        QPointF target(page(offset.x(), dragStartOffset_.x(), bounds().width(), v.x()),
                       page(offset.y(), dragStartOffset_.y(), bounds().height(), v.y()));
        // The target is clamped, so the last page may stop short of a multiple of the page size;
        // an unchanged offset starts no motion.
        toOffset_ = clampedOffset(target);
        if (toOffset_ != offset) {
            next = Motion::Paging;
        }
    } else if (clamped != offset) {
        toOffset_ = clamped;
        next = Motion::Bounce;
    } else if (std::hypot(v.x(), v.y()) > kMinimumFlingSpeed) {
        velocity_ = v;
        next = Motion::Deceleration;
    }

    // The delegate and the observers learn whether a motion follows before it starts.
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->scrollViewDidEndDragging(*this, next != Motion::None);
    }
    notifyObservers([this, next](ScrollViewObserver& o) { o.scrollViewDidEndDragging(*this, next != Motion::None); });
    if (next == Motion::None) {
        return;
    }
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->scrollViewWillBeginDecelerating(*this);
    }
    // Set for bounces and page turns too; stopMotion clears it.
    decelerating_ = true;
    fromOffset_ = contentOffset();
    double duration = kBounceDuration;
    if (next == Motion::Deceleration) {
        // Speed decays as exp(−k·t), so it reaches kStopSpeed after ln(speed / kStopSpeed) / k
        // seconds. A rate of 0.998 gives k ≈ 2.0, and 1000 points per second then lasts ln(100) /
        // 2.0 ≈ 2.3 s.
        const double k = -std::log(decelerationRate_) * 1000.0;
        const double speed = std::hypot(velocity_.x(), velocity_.y());
        duration = std::log(speed / kStopSpeed) / k;
    }
    startMotion(next, duration);
}

void ScrollView::onPinch()
{
    // A delegate may let go of the scroll view from its callback.
    auto self = sharedView();
    auto view = zoomView();
    switch (pinch_->state()) {
    // Without a zoom view the whole pinch is ignored, since zooming_ stays false. The anchor is
    // the content point under the fingers, in unscaled view coordinates, and it is held for the
    // whole pinch.
    case GestureState::Began: {
        if (!view) {
            return;
        }
        stopMotion();
        zooming_ = true;
        wheelZooming_ = false; // the fingers take the zoom over
        pinchStartScale_ = zoomScale_;
        const QPointF viewport = pinch_->locationInView(this) - contentOffset();
        pinchAnchor_ = (contentOffset() + viewport - view->frame().topLeft()) / zoomScale_;
        zoomGesturePoint_ = viewport;
        if (auto* d = delegate()) {
            auto hold = delegate_.lock();
            d->scrollViewWillBeginZooming(*this, view.get());
        }
        break;
    }
    case GestureState::Changed: {
        if (!view || !zooming_) {
            return;
        }
        // Relative to the scale at the start: a pinch of 1.5 from a start of 2 gives 3, clamped to
        // the range.
        const double scale = std::clamp(pinchStartScale_ * pinch_->scale(), minimumZoomScale_, maximumZoomScale_);
        // The fingers' centre while both are down: the last to lift is no
        // centre of the pinch.
        const QPointF viewport = pinch_->locationInView(this) - contentOffset();
        zoomGesturePoint_ = viewport;
        zoomAbout(scale, pinchAnchor_, viewport);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        // An end to a pinch that never began zooming does nothing.
        if (!zooming_) {
            return;
        }
        endZooming(view.get());
        break;
    }
    default:
        break;
    }
}

// Pulls the offset back into the range the new content size allows, then tells the delegate.
// endingZoomGesture_ is set only during that call, so zoomGestureLocation answers only there.
void ScrollView::endZooming(View* view)
{
    zooming_ = false;
    applyOffset(clampedOffset(contentOffset()));
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        endingZoomGesture_ = true;
        d->scrollViewDidEndZooming(*this, view, zoomScale_);
        endingZoomGesture_ = false;
    }
}

// Gives the last pinch or wheel point in content coordinates, only from inside
// scrollViewDidEndZooming. The end of an animated zoom goes through finishMotion and gets none.
std::optional<QPointF> ScrollView::zoomGestureLocation() const
{
    if (!endingZoomGesture_) {
        return std::nullopt;
    }
    return zoomGesturePoint_ + contentOffset();
}

// ---- wheel and trackpad ----

void ScrollView::wheelMoved(WheelEvent& event)
{
    // A scroll or zoom event this view can use is taken here; any other goes on to
    // View::wheelMoved. Zoom events carry a window location, which is converted into this view's
    // coordinates.
    switch (event.kind()) {
    case WheelEvent::Kind::Scroll:
        if (canScrollByWheel(event.orientation())) {
            event.take(*this);
            scrollByWheel(event.orientation(), event.distance(), event.notches());
            return;
        }
        break;
    case WheelEvent::Kind::Zoom:
        if (canZoomByWheel()) {
            event.take(*this);
            zoomByWheel(event.factor(), convertPointFromView(event.locationInWindow(), nullptr));
            return;
        }
        break;
    case WheelEvent::Kind::ZoomEnded:
        // It comes only to the view that took the zooms.
        event.take(*this);
        endWheelZoom();
        return;
    }
    View::wheelMoved(event);
}

bool ScrollView::canScrollByWheel(Qt::Orientation orientation) const
{
    // Refuses while scrolling is off or while a finger drags, and along an axis with no range, so
    // the event goes on to View::wheelMoved.
    if (!scrollEnabled_ || tracking_) {
        return false;
    }
    const QPointF lo = minimumContentOffset();
    const QPointF hi = maximumContentOffset();
    return orientation == Qt::Horizontal ? hi.x() > lo.x() : hi.y() > lo.y();
}

void ScrollView::scrollByWheel(Qt::Orientation orientation, double distance, double notches)
{
    // A zoom (a pinch, its snap) owns the offset while it runs.
    if (!canScrollByWheel(orientation) || zooming_) {
        return;
    }
    // A delegate may let go of the scroll view from its callback.
    auto self = sharedView();
    const bool horizontal = orientation == Qt::Horizontal;
    auto along = [horizontal](QPointF& p) -> double& { return horizontal ? p.rx() : p.ry(); };
    // With paging or a wheel step, notches add up per axis and only whole ones move: 0.4 and then
    // 0.7 make one step and leave 0.1 pending.
    if (pagingEnabled_ || wheelStep_ > 0) {
        double& pending = along(wheelNotches_);
        pending += notches;
        const double pages = std::trunc(pending);
        pending -= pages;
        const double page = pagingEnabled_ ? (horizontal ? bounds().width() : bounds().height()) : wheelStep_;
        // A zero page or step moves nothing, but the leftover fraction is still kept.
        if (pages == 0 || page <= 0) {
            return;
        }
        // Turns add up while a page still slides in.
        QPointF target = motion_ == Motion::Paging ? toOffset_ : contentOffset();
        // Snaps to a page boundary, then steps: a page of 400 at offset 390 with one notch gives
        // (round(0.975) + 1) × 400 = 800.
        along(target) = (std::round(along(target) / page) + pages) * page;
        target = clampedOffset(target);
        if (target == contentOffset()) {
            return;
        }
        stopMotion();
        fromOffset_ = contentOffset();
        toOffset_ = target;
        // A wheel page turn runs as a Paging motion, so it ends with scrollViewDidEndDecelerating
        // like a dragged one.
        if (auto* d = delegate()) {
            auto hold = delegate_.lock();
            d->scrollViewWillBeginDecelerating(*this);
        }
        decelerating_ = true;
        startMotion(Motion::Paging, kBounceDuration);
        return;
    }
    // Otherwise the offset moves by the event's distance at once, clamped, with no bounce.
    stopMotion();
    QPointF offset = contentOffset();
    along(offset) += distance;
    offset = clampedOffset(offset);
    if (offset != contentOffset()) {
        // applyOffset flashes only during drags and motions, so a wheel scroll flashes here.
        flashIndicators();
        applyOffset(offset);
    }
}

// Asks the delegate for a zoom view on every call.
bool ScrollView::canZoomByWheel() { return maximumZoomScale_ > minimumZoomScale_ && zoomView() != nullptr; }

void ScrollView::zoomByWheel(double factor, const QPointF& point)
{
    auto view = zoomView();
    if (!view || maximumZoomScale_ <= minimumZoomScale_ || factor <= 0) {
        return;
    }
    // A delegate may let go of the scroll view from its callback.
    auto self = sharedView();
    // The first turn of a wheel zoom begins one. It is refused while a pinch zooms; otherwise it
    // settles any running zoom animation at its target and tells the delegate. Later turns skip
    // this until endWheelZoom.
    if (!wheelZooming_) {
        if (zooming_ && motion_ != Motion::ZoomAnimation) {
            return; // fingers pinch it
        }
        if (motion_ == Motion::ZoomAnimation) {
            // The zoom the last turns snapped to counts as reached: the next
            // turn goes on from there, not from halfway.
            zoomAbout(toZoom_, zoomAnchor_, zoomViewportPoint_);
            finishMotion(Motion::ZoomAnimation);
        } else {
            stopMotion();
        }
        wheelZooming_ = true;
        zooming_ = true;
        if (auto* d = delegate()) {
            auto hold = delegate_.lock();
            d->scrollViewWillBeginZooming(*this, view.get());
        }
    }
    const QPointF viewport = point - contentOffset();
    zoomGesturePoint_ = viewport;
    // Each turn multiplies the current scale: 1.1 at scale 2 gives 2.2, clamped; at an end of the
    // range the turn changes nothing.
    const double scale = std::clamp(zoomScale_ * factor, minimumZoomScale_, maximumZoomScale_);
    if (scale == zoomScale_) {
        return;
    }
    // The anchor is recomputed each turn from the pointer, so the content under the pointer stays
    // under it.
    const QPointF anchor = (point - view->frame().topLeft()) / zoomScale_;
    zoomAbout(scale, anchor, viewport);
}

void ScrollView::endWheelZoom()
{
    // A ZoomEnded with no wheel zoom running is ignored.
    if (!wheelZooming_) {
        return;
    }
    wheelZooming_ = false;
    auto self = sharedView();
    auto view = zoomView();
    endZooming(view.get());
}

// ---- motion on the clock ----

void ScrollView::startMotion(Motion motion, double duration)
{
    // Replaces any motion without reporting the old one's end. One frame handler is added and kept
    // while motions follow one another. A duration clamped to zero is finished by onFrame at the
    // first frame.
    motion_ = motion;
    motionStart_ = Clock::shared().now();
    motionDuration_ = std::max(0.0, duration);
    if (frameHandler_ == 0) {
        frameHandler_ = Clock::shared().addFrameHandler([this](double now) { onFrame(now); });
    }
}

void ScrollView::stopMotion()
{
    // Removes the frame handler and clears the flags the ending motion had set, without any
    // callback.
    if (frameHandler_ != 0) {
        Clock::shared().removeFrameHandler(frameHandler_);
        frameHandler_ = 0;
    }
    if (motion_ == Motion::ZoomAnimation) {
        zooming_ = false;
        zoomSteered_ = false;
    }
    if (motion_ == Motion::Deceleration || motion_ == Motion::Bounce || motion_ == Motion::Paging) {
        decelerating_ = false;
    }
    motion_ = Motion::None;
}

void ScrollView::onFrame(double now)
{
    // A delegate may let go of the scroll view from its callback.
    auto self = sharedView();
    const double elapsed = now - motionStart_;
    // Clock times are large numbers: allow for their rounding at the end.
    const double t =
        motionDuration_ > 0 && elapsed < motionDuration_ - 1e-6 ? std::clamp(elapsed / motionDuration_, 0.0, 1.0) : 1.0;
    // Kept because a callback reached through applyOffset or zoomAbout may stop this motion or
    // start another, and only this one may be finished below.
    const Motion motion = motion_;
    switch (motion) {
    case Motion::ScrollAnimation: {
        const double p = TimingFunction::easeInEaseOut().valueAt(t);
        applyOffset(fromOffset_ + (toOffset_ - fromOffset_) * p);
        break;
    }
    case Motion::Bounce:
    case Motion::Paging: {
        // Bounces and page turns ease out, moving fast at first and settling at the target.
        const double p = TimingFunction::easeOut().valueAt(t);
        applyOffset(fromOffset_ + (toOffset_ - fromOffset_) * p);
        break;
    }
    case Motion::Deceleration: {
        const double k = -std::log(decelerationRate_) * 1000.0;
        const double e = std::min(elapsed, motionDuration_);
        // The distance is the integral of the decaying speed, capped at the duration: 1000 points
        // per second with k = 2 covers 1000 × (1 − e^−2) / 2 ≈ 432 points after one second.
        // Clamping stops a fling dead at an edge.
        const QPointF travelled = velocity_ * ((1.0 - std::exp(-k * e)) / k);
        applyOffset(clampedOffset(fromOffset_ + travelled));
        break;
    }
    case Motion::ZoomAnimation: {
        const double p = TimingFunction::easeInEaseOut().valueAt(t);
        // A steered zoom is left unclamped, so it ends at the offset setContentOffset asked for.
        zoomAbout(fromZoom_ + (toZoom_ - fromZoom_) * p, zoomAnchor_, zoomViewportPoint_, !zoomSteered_);
        break;
    }
    case Motion::None:
        return;
    }
    // Finishes only if the same motion is still running after the callbacks above.
    if (t >= 1.0 && motion_ == motion) {
        finishMotion(motion);
    }
}

void ScrollView::finishMotion(Motion motion)
{
    // The state is settled before the delegate hears of the end, so that it
    // may start the next motion from its callback.
    stopMotion();
    auto* d = delegate();
    auto hold = delegate_.lock();
    switch (motion) {
    case Motion::ScrollAnimation:
        if (d) {
            d->scrollViewDidEndScrollingAnimation(*this);
        }
        break;
    case Motion::Deceleration:
    case Motion::Bounce:
    case Motion::Paging:
        if (d) {
            d->scrollViewDidEndDecelerating(*this);
        }
        break;
    case Motion::ZoomAnimation:
        if (d) {
            // The delegate is asked for the zoom view again, to pass it to the end callback.
            auto view = d->viewForZoomingInScrollView(*this);
            d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
        }
        break;
    case Motion::None:
        break;
    }
}

} // namespace platform
