#pragma once

#include "platform/Clock.h"
#include "platform/ScrollView.h" // DelegateRef
#include "platform/View.h"

#include <QMatrix4x4>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

namespace platform {

class Carousel;
class PanGestureRecognizer;

// How the items are placed: side by side in a row, or wherever the
// delegate's transform puts them.
enum class CarouselType { Linear, Custom };

// Values a delegate may change; the carousel asks for each with its own
// default and uses the answer.
enum class CarouselOption {
    Wrap,         // non-zero: the items go round, without ends
    Spacing,      // distance between item centres in item widths (1.0)
    Arc,          // the wheel of a delegate that lays one out: its arc,
    Radius,       // radius
    Angle,        // and the angle of an item
    FadeMin,      // items fade beyond this offset below the centre (none)
    FadeMax,      // and beyond this one above it (none),
    FadeRange,    // over this many items (1.0)
    FadeMinAlpha, // down to this opacity (0.0)
};

class CarouselDataSource {
public:
    virtual ~CarouselDataSource() = default;
    virtual int numberOfItemsInCarousel(Carousel& carousel) = 0;
    // The view that shows the item at `index`. `reusingView` is a view the
    // carousel no longer shows (null when there is none): give it the new
    // item's content and return it, or make a new view.
    virtual std::shared_ptr<View> viewForItemAtIndex(Carousel& carousel, int index,
                                                     std::shared_ptr<View> reusingView) = 0;
};

class CarouselDelegate {
public:
    virtual ~CarouselDelegate() = default;
    // The 3-D transform of an item `offset` item widths from the centre
    // (fractional while the carousel moves; 0 for the centre item), built on
    // `base`. Asked only for the custom type.
    virtual QMatrix4x4 itemTransformForOffset(Carousel& carousel, double offset, const QMatrix4x4& base)
    {
        (void)carousel;
        (void)offset;
        return base;
    }
    virtual double valueForOption(Carousel& carousel, CarouselOption option, double value)
    {
        (void)carousel;
        (void)option;
        return value;
    }
    virtual void carouselWillBeginDragging(Carousel& carousel) { (void)carousel; }
    // The items move on by themselves: after a drag (slowing down until they
    // rest on a whole item) or when told to scroll to an item.
    virtual void carouselWillBeginScrollingAnimation(Carousel& carousel) { (void)carousel; }
    virtual void carouselDidEndScrollingAnimation(Carousel& carousel) { (void)carousel; }
};

// A row or wheel of item views that the finger turns. The items come from a
// data source, which gets back the views that went out of sight for reuse.
// Each item is placed by a 3-D transform (its own offset from the centre
// decides it), seen through a fixed perspective from in front of the
// carousel's centre; nearer items lie over farther ones and take the touches
// first. Items fade as the fade options say. A drag moves the items by one
// item per item width; on release they slow down and come to rest on a whole
// item. The wheel turns it an item a notch, either way it turns (it moves
// only one way).
class Carousel : public View {
public:
    explicit Carousel(const QRectF& frame = {});
    ~Carousel() override;

    void setDataSource(CarouselDataSource* dataSource) { dataSource_.set(dataSource); }
    void setDataSource(const std::weak_ptr<CarouselDataSource>& dataSource) { dataSource_.set(dataSource); }
    void setDelegate(CarouselDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<CarouselDelegate>& delegate) { delegate_.set(delegate); }

    CarouselType type() const { return type_; }
    void setType(CarouselType type);

    // Asks the data source again for the number of items and the views of
    // the items in sight (handing the shown views back for reuse).
    void reloadData();
    int numberOfItems() const { return numberOfItems_; }
    // Width of the item views (that of the first view the carousel got).
    double itemWidth() const { return itemSize_.width(); }
    bool isWrapEnabled() const;

    // Position in items: 0 has item 0 at the centre.
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    // The item nearest the centre; -1 without items.
    int currentItemIndex() const;
    void scrollToItemAtIndex(int index, bool animated);
    // How far the item is from the centre, in items (signed; taking the
    // shorter way round when wrapping).
    double offsetForItemAtIndex(int index) const;

    // Views in sight, by item index.
    std::vector<std::shared_ptr<View>> visibleItemViews() const;
    std::shared_ptr<View> itemViewAtIndex(int index) const;

    // The wheel, either way: small turns add up to a notch; a notch during
    // the movement goes on from the item it moves to.
    void wheelMoved(WheelEvent& event) override;
    bool canScrollByWheel(Qt::Orientation orientation) const;
    void scrollByWheel(Qt::Orientation orientation, double distance, double notches);

    bool isDragging() const { return dragging_; }
    bool isScrolling() const { return scrollHandler_ != 0; }
    PanGestureRecognizer* panGestureRecognizer() const { return pan_.get(); }

    // The fixed perspective: the eye stands this far in front of the plane of
    // the centre item.
    static constexpr double kEyeDistance = 500.0;
    // Slowing down after a drag, in items per second per second.
    static constexpr double kDeceleration = 4.0;
    static constexpr double kScrollDuration = 0.4;
    static constexpr double kMaxDecelerationDuration = 2.0;
    static constexpr int kMaxVisibleItems = 30;

    // An item's 3-D transform (about the item's centre, which sits at the
    // carousel's centre) as the 2-D projective transform seen through the
    // perspective.
    static QTransform projectedTransform(const QMatrix4x4& transform);

    void layoutSubviews() override;

private:
    struct Item {
        std::shared_ptr<View> container; // carries the transform and the fade
        std::shared_ptr<View> view;      // the data source's view
    };

    double option(CarouselOption option, double defaultValue) const;
    QMatrix4x4 transformForOffset(double offset);
    double alphaForOffset(double offset);
    double normalisedOffset(double offset) const;
    void layoutItems();
    Item loadItem(int index);
    void recycle(Item item);
    void onPan();
    void endDragging(double itemsPerSecond);
    void startScrolling(double target, double duration, bool decelerating);
    void onScrollFrame(double now);
    void finishScrolling();
    void stopScrolling();

    DelegateRef<CarouselDataSource> dataSource_;
    DelegateRef<CarouselDelegate> delegate_;
    CarouselType type_ = CarouselType::Linear;
    int numberOfItems_ = 0;
    QSizeF itemSize_;
    double scrollOffset_ = 0;
    std::map<int, Item> items_;
    std::vector<Item> reusable_;
    bool layingOut_ = false;

    std::shared_ptr<PanGestureRecognizer> pan_;
    bool dragging_ = false;
    double dragStartOffset_ = 0;

    Clock::Id scrollHandler_ = 0;
    double scrollStart_ = 0;
    double scrollDuration_ = 0;
    double scrollFrom_ = 0;
    double scrollTo_ = 0;
    bool decelerating_ = false;
    double wheelNotches_ = 0; // turns short of a whole notch
};

} // namespace platform
