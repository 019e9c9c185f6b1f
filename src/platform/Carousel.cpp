/*
 * Lays out a data source's items by a fractional scroll offset counted in items, each item's view
 * held in a container that is moved, scaled and faded by a projected 3D transform. layoutItems
 * chooses the items nearest the offset, drops those that are faded out, behind the eye or off
 * screen, and stacks the rest by depth, reusing containers from a small pool. Drags, wheel notches
 * and scrollToItemAtIndex move the offset, directly or through startScrolling, which registers a
 * clock frame handler; onScrollFrame eases toward the target and finishScrolling snaps to it and
 * tells the delegate. The delegate supplies options and custom transforms, and each call to it or
 * the data source holds it for the call.
 */
#include "platform/Carousel.h"

#include "platform/Animation.h"
#include "platform/GestureRecognizer.h"
#include "platform/WheelEvent.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

Carousel::Carousel(const QRectF& frame)
    : View(frame)
{
    // One touch only, so the translation is that of a single finger.
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer&) { onPan(); });
    pan_->setMaximumNumberOfTouches(1);
    addGestureRecognizer(pan_);
}

// The frame handler captures this, so it is removed before the carousel goes.
Carousel::~Carousel() { stopScrolling(); }

void Carousel::setType(CarouselType type)
{
    type_ = type;
    layoutItems();
}

// QMatrix4x4 indexes (row, column) and QTransform maps row vectors, hence the transposed order;
// the identity maps to the identity. A move of d toward negative z makes m33 equal 1 + d /
// kEyeDistance, so an item moved back by kEyeDistance appears half its size.
QTransform Carousel::projectedTransform(const QMatrix4x4& t)
{
    // A point (x, y) of the item's plane is (x, y, 0, 1); the eye divides by
    // w - z / distance, so farther points (negative z) come out smaller.
    const double e = kEyeDistance;
    return QTransform(t(0, 0), t(1, 0), t(3, 0) - t(2, 0) / e, //
                      t(0, 1), t(1, 1), t(3, 1) - t(2, 1) / e, //
                      t(0, 3), t(1, 3), t(3, 3) - t(2, 3) / e);
}

double Carousel::option(CarouselOption option, double defaultValue) const
{
    if (auto* d = delegate_.get()) {
        auto hold = delegate_.lock();
        // The delegate is told which carousel asks; asking changes nothing.
        return d->valueForOption(const_cast<Carousel&>(*this), option, defaultValue);
    }
    // Without a delegate every option keeps its default.
    return defaultValue;
}

// Any non-zero value turns wrapping on.
bool Carousel::isWrapEnabled() const { return option(CarouselOption::Wrap, 0.0) != 0.0; }

void Carousel::reloadData()
{
    CarouselDataSource* source = dataSource_.get();
    auto hold = dataSource_.lock();
    // A negative count is treated as no items.
    numberOfItems_ = source ? std::max(0, source->numberOfItemsInCarousel(*this)) : 0;
    for (auto& [index, item] : items_) {
        // Every item is recycled, so each is asked for again at the next layout; the offset is
        // renormalised because the count may have shrunk.
        recycle(item);
    }
    items_.clear();
    scrollOffset_ = normalisedOffset(scrollOffset_);
    layoutItems();
}

double Carousel::normalisedOffset(double offset) const
{
    const int n = numberOfItems_;
    if (n <= 0) {
        return 0;
    }
    if (isWrapEnabled()) {
        // Wrapping keeps the offset in [0, n): with 5 items, −1.5 becomes 3.5.
        return offset - n * std::floor(offset / n);
    }
    return std::clamp(offset, 0.0, double(n - 1));
}

void Carousel::setScrollOffset(double offset)
{
    scrollOffset_ = normalisedOffset(offset);
    layoutItems();
}

int Carousel::currentItemIndex() const
{
    const int n = numberOfItems_;
    if (n <= 0) {
        return -1;
    }
    const int index = int(std::lround(scrollOffset_));
    // With 5 items an offset of 4.6 rounds to 5, which is item 0 when wrapping and item 4
    // otherwise.
    return isWrapEnabled() ? ((index % n) + n) % n : std::clamp(index, 0, n - 1);
}

double Carousel::offsetForItemAtIndex(int index) const
{
    const int n = numberOfItems_;
    double offset = index - scrollOffset_;
    if (n > 0 && isWrapEnabled()) {
        // Wrapping picks the nearer way round, in [−n/2, n/2): with 5 items at offset 4.6, item 0
        // is at −4.6 + 5 = 0.4.
        offset -= n * std::floor((offset + n / 2.0) / n);
    }
    return offset;
}

void Carousel::scrollToItemAtIndex(int index, bool animated)
{
    if (numberOfItems_ <= 0) {
        return;
    }
    // Wrapping aims at the current offset plus the shortest distance, which may lie outside [0,
    // n); setScrollOffset normalises it at the end.
    const double target = isWrapEnabled() ? scrollOffset_ + offsetForItemAtIndex(index)
                                          : double(std::clamp(index, 0, numberOfItems_ - 1));
    if (animated) {
        startScrolling(target, kScrollDuration, false);
    } else {
        // A running animation is stopped first so that it cannot overwrite the new offset.
        stopScrolling();
        setScrollOffset(target);
    }
}

std::vector<std::shared_ptr<View>> Carousel::visibleItemViews() const
{
    std::vector<std::shared_ptr<View>> views;
    for (const auto& [index, item] : items_) {
        views.push_back(item.view);
    }
    return views;
}

std::shared_ptr<View> Carousel::itemViewAtIndex(int index) const
{
    const auto it = items_.find(index);
    return it == items_.end() ? nullptr : it->second.view;
}

QMatrix4x4 Carousel::transformForOffset(double offset)
{
    QMatrix4x4 transform; // identity
    // A custom type gets the identity from the delegate to build on, or keeps it without a
    // delegate; every other type is laid out in a flat row.
    if (type_ == CarouselType::Custom) {
        if (auto* d = delegate_.get()) {
            auto hold = delegate_.lock();
            return d->itemTransformForOffset(*this, offset, transform);
        }
        return transform;
    }
    // Offset −1.5 with items 200 wide and spacing 1 places the item 300 left of centre.
    transform.translate(float(offset * itemWidth() * option(CarouselOption::Spacing, 1.0)), 0, 0);
    return transform;
}

double Carousel::alphaForOffset(double offset)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double fadeMin = option(CarouselOption::FadeMin, -inf);
    const double fadeMax = option(CarouselOption::FadeMax, inf);
    const double range = option(CarouselOption::FadeRange, 1.0);
    const double minAlpha = option(CarouselOption::FadeMinAlpha, 0.0);
    double beyond = 0;
    if (offset > fadeMax) {
        beyond = offset - fadeMax;
    } else if (offset < fadeMin) {
        beyond = fadeMin - offset;
    }
    if (beyond <= 0) {
        return 1.0;
    }
    if (range <= 0) {
        return minAlpha;
    }
    // With fade max 2, range 1 and minimum alpha 0.2, an item at offset 2.5 is 0.5 beyond and gets
    // 1 − 0.5 × 0.8 = 0.6; the infinite defaults never fade.
    return 1.0 - std::min(beyond, range) / range * (1.0 - minAlpha);
}

Carousel::Item Carousel::loadItem(int index)
{
    Item item;
    if (!reusable_.empty()) {
        item = reusable_.back();
        reusable_.pop_back();
    } else {
        item.container = std::make_shared<View>();
    }
    std::shared_ptr<View> view;
    if (auto* source = dataSource_.get()) {
        auto hold = dataSource_.lock();
        // The view the pooled item held is offered back, so the data source can reuse it.
        view = source->viewForItemAtIndex(*this, index, item.view);
    }
    if (!view) {
        // A null view from the data source, or no data source, gives a blank view of the item
        // size.
        view = std::make_shared<View>(QRectF(QPointF(0, 0), itemSize_));
    }
    if (view != item.view) {
        if (item.view) {
            item.view->removeFromSuperview();
        }
        item.view = view;
        item.container->addSubview(view);
    }
    if (itemSize_.isEmpty()) {
        // The first view loaded fixes the item size while none is set.
        itemSize_ = view->frame().size();
    }
    view->setFrame(QRectF(QPointF(0, 0), view->frame().size()));
    addSubview(item.container);
    return item;
}

void Carousel::recycle(Item item)
{
    item.container->removeFromSuperview();
    // The pool holds at most as many items as can be shown; extras are dropped.
    if (int(reusable_.size()) < kMaxVisibleItems) {
        reusable_.push_back(std::move(item));
    }
}

void Carousel::layoutItems()
{
    // A data source or delegate called from here may change the offset or layout, which would
    // otherwise re-enter a layout already running.
    if (layingOut_) {
        return;
    }
    layingOut_ = true;
    auto self = sharedView(); // a data source or delegate may let go of the carousel
    const int n = numberOfItems_;
    // The current item is loaded first so that its view fixes the item size before the corners
    // below are computed.
    if (n > 0 && itemSize_.isEmpty()) {
        const int current = currentItemIndex();
        if (!items_.count(current)) {
            items_[current] = loadItem(current);
        }
    }

    struct Placement {
        int index;
        double offset;
        QMatrix4x4 transform;
        double alpha;
    };
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return std::abs(offsetForItemAtIndex(a)) < std::abs(offsetForItemAtIndex(b));
    });
    // Only the nearest items are considered, however many the data source has.
    if (int(order.size()) > kMaxVisibleItems) {
        order.resize(kMaxVisibleItems);
    }

    const QPointF centre = bounds().center();
    const QRectF itemRect(-itemSize_.width() / 2, -itemSize_.height() / 2, itemSize_.width(), itemSize_.height());
    std::vector<Placement> shown;
    for (int index : order) {
        const double offset = offsetForItemAtIndex(index);
        const double alpha = alphaForOffset(offset);
        if (alpha <= 0.001) {
            continue;
        }
        const QMatrix4x4 transform = transformForOffset(offset);
        const QTransform projected = projectedTransform(transform);
        bool inFront = true;
        QPolygonF corners;
        for (const QPointF& p :
             {itemRect.topLeft(), itemRect.topRight(), itemRect.bottomRight(), itemRect.bottomLeft()}) {
            // A corner with w ≤ 0 lies at or behind the eye, where the projection would flip it,
            // so such an item is skipped.
            inFront = inFront && projected.m13() * p.x() + projected.m23() * p.y() + projected.m33() > 0;
            corners << projected.map(p);
        }
        // An empty item size skips the on-screen test, since its corners have no extent.
        if (!inFront || (!itemRect.isEmpty() && !corners.boundingRect().translated(centre).intersects(bounds()))) {
            continue;
        }
        shown.push_back({index, offset, transform, alpha});
    }

    // Items no longer shown are recycled before new ones are loaded, so their containers can be
    // reused at once.
    for (auto it = items_.begin(); it != items_.end();) {
        const bool keep =
            std::any_of(shown.begin(), shown.end(), [&](const Placement& p) { return p.index == it->first; });
        if (keep) {
            ++it;
        } else {
            recycle(it->second);
            it = items_.erase(it);
        }
    }

    // Farthest first, so that the nearest items end up in front.
    std::stable_sort(shown.begin(), shown.end(), [](const Placement& a, const Placement& b) {
        // Column 3, row 2 is the z translation: more negative is farther and goes first; at equal
        // depth the item farther from the centre does.
        if (a.transform(2, 3) != b.transform(2, 3)) {
            return a.transform(2, 3) < b.transform(2, 3);
        }
        return std::abs(a.offset) > std::abs(b.offset);
    });
    View::performWithoutAnimation([&] {
        for (const Placement& p : shown) {
            auto found = items_.find(p.index);
            if (found == items_.end()) {
                found = items_.emplace(p.index, loadItem(p.index)).first;
            }
            View& container = *found->second.container;
            // The transform is cleared so that bounds and centre are set on the untransformed
            // container.
            container.setTransform(QTransform());
            container.setBounds(QRectF(QPointF(0, 0), itemSize_));
            container.setCenter(centre);
            container.setTransform(projectedTransform(p.transform));
            container.setAlpha(p.alpha);
            // Bringing each container forward in sorted order leaves the nearest on top.
            bringSubviewToFront(&container);
        }
    });
    layingOut_ = false;
}

void Carousel::layoutSubviews() { layoutItems(); }

void Carousel::onPan()
{
    auto self = sharedView();
    const double width = itemWidth();
    switch (pan_->state()) {
    case GestureState::Began:
        stopScrolling();
        dragging_ = true;
        dragStartOffset_ = scrollOffset_;
        if (auto* d = delegate_.get()) {
            auto hold = delegate_.lock();
            d->carouselWillBeginDragging(*this);
        }
        break;
    case GestureState::Changed:
        if (width > 0) {
            // Dragging right moves toward earlier items: a 200-wide item dragged 100 right lowers
            // the offset by 0.5; zero width is ignored.
            setScrollOffset(dragStartOffset_ - pan_->translationInView(this).x() / width);
        }
        break;
    case GestureState::Ended:
        dragging_ = false;
        // Velocity becomes items per second, negated like the translation; a cancelled drag
        // settles with no velocity.
        endDragging(width > 0 ? -pan_->velocityInView(this).x() / width : 0.0);
        break;
    case GestureState::Cancelled:
        dragging_ = false;
        endDragging(0.0);
        break;
    default:
        break;
    }
}

void Carousel::endDragging(double itemsPerSecond)
{
    if (numberOfItems_ <= 0) {
        return;
    }
    const double v = itemsPerSecond;
    // Where the items would stop by themselves, moved to the nearest whole
    // item; the deceleration is tuned so that they stop exactly there.
    double target = std::round(scrollOffset_ + v * std::abs(v) / (2 * kDeceleration));
    if (!isWrapEnabled()) {
        target = std::clamp(target, 0.0, double(numberOfItems_ - 1));
    }
    const double distance = target - scrollOffset_;
    if (std::abs(distance) < 1e-9) {
        startScrolling(target, 0, false);
    } else if (v * distance > 0) {
        // Constant deceleration covers a distance d from speed v in 2d / v seconds; when rounding
        // or clamping puts the target behind the fling, the items ease there instead.
        startScrolling(target, std::min(2 * std::abs(distance) / std::abs(v), kMaxDecelerationDuration), true);
    } else {
        startScrolling(target, kScrollDuration, false);
    }
}

void Carousel::wheelMoved(WheelEvent& event)
{
    if (event.kind() == WheelEvent::Kind::Scroll && canScrollByWheel(event.orientation())) {
        // Only scroll-kind events are taken, and only when there is something to scroll; the rest
        // go to View.
        event.take(*this);
        scrollByWheel(event.orientation(), event.distance(), event.notches());
        return;
    }
    View::wheelMoved(event);
}

bool Carousel::canScrollByWheel(Qt::Orientation orientation) const
{
    (void)orientation;
    // Orientation is ignored: any wheel axis moves the items, once there are two or more and no
    // drag is running.
    return numberOfItems_ > 1 && !dragging_;
}

void Carousel::scrollByWheel(Qt::Orientation orientation, double distance, double notches)
{
    (void)distance;
    if (!canScrollByWheel(orientation)) {
        return;
    }
    wheelNotches_ += notches;
    // Fractional notches add up: 0.4 three times moves one item and keeps 0.2; trunc rounds
    // negative notches toward zero too.
    const double items = std::trunc(wheelNotches_);
    wheelNotches_ -= items;
    if (items == 0) {
        return;
    }
    // As after a drag: the items move on to a whole item and rest there.
    const double from = isScrolling() ? scrollTo_ : std::round(scrollOffset_);
    double target = from + items;
    if (!isWrapEnabled()) {
        target = std::clamp(target, 0.0, double(numberOfItems_ - 1));
    }
    // Clamping at an end leaves the target where the items already are or are going.
    if (target == (isScrolling() ? scrollTo_ : scrollOffset_)) {
        return; // at an end
    }
    startScrolling(target, kScrollDuration, false);
}

void Carousel::startScrolling(double target, double duration, bool decelerating)
{
    auto self = sharedView();
    stopScrolling();
    // The animation starts from wherever the offset is now, so a new target mid-scroll does not
    // jump.
    scrollFrom_ = scrollOffset_;
    scrollTo_ = target;
    scrollStart_ = Clock::shared().now();
    // A negative duration becomes 0, and the first frame then finishes the scroll.
    scrollDuration_ = std::max(0.0, duration);
    decelerating_ = decelerating;
    scrollHandler_ = Clock::shared().addFrameHandler([this](double now) { onScrollFrame(now); });
    if (auto* d = delegate_.get()) {
        auto hold = delegate_.lock();
        d->carouselWillBeginScrollingAnimation(*this);
    }
}

void Carousel::onScrollFrame(double now)
{
    const double p = scrollDuration_ > 0 ? std::clamp((now - scrollStart_) / scrollDuration_, 0.0, 1.0) : 1.0;
    if (p >= 1.0) {
        finishScrolling();
        return;
    }
    // Slowing down at a constant rate is the quadratic ease-out.
    const double eased = decelerating_ ? 1 - (1 - p) * (1 - p) : TimingFunction::easeInEaseOut().valueAt(p);
    // Frames set the offset without normalising, so a wrapped animation may pass outside [0, n)
    // until finishScrolling.
    scrollOffset_ = scrollFrom_ + (scrollTo_ - scrollFrom_) * eased;
    layoutItems();
}

void Carousel::finishScrolling()
{
    auto self = sharedView();
    stopScrolling();
    // The handler is removed before the final offset is set, and setScrollOffset normalises a
    // wrapped target.
    setScrollOffset(scrollTo_);
    if (auto* d = delegate_.get()) {
        auto hold = delegate_.lock();
        d->carouselDidEndScrollingAnimation(*this);
    }
}

void Carousel::stopScrolling()
{
    // 0 stands for no handler, so stopping twice is harmless.
    if (scrollHandler_ != 0) {
        Clock::shared().removeFrameHandler(scrollHandler_);
        scrollHandler_ = 0;
    }
}

} // namespace platform
