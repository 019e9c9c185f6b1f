#pragma once

#include "platform/ScrollView.h"
#include "platform/View.h"

#include <QFlags>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class PopoverController;
class ViewController;
class Window;

enum class PopoverArrowDirection : unsigned {
    Up = 1u << 0,
    Down = 1u << 1,
    Left = 1u << 2,
    Right = 1u << 3,
    Any = 0xFu,
    Unknown = 0xFFFFFFFFu,
};
Q_DECLARE_FLAGS(PopoverArrowDirections, PopoverArrowDirection)
Q_DECLARE_OPERATORS_FOR_FLAGS(PopoverArrowDirections)

// The frame drawn around a popover's content, with its arrow. Subclasses
// change the look and answer the constants (arrow size, content insets);
// the popover gives it the chosen direction and the arrow's offset from the
// centre. The base draws a dark rounded panel with an arrow.
class PopoverBackgroundView : public View {
public:
    explicit PopoverBackgroundView(const QRectF& frame = {});
    ~PopoverBackgroundView() override;

    virtual double arrowHeight() const { return 13.0; }
    virtual double arrowBase() const { return 26.0; }
    virtual EdgeInsets contentViewInsets() const { return {8, 8, 8, 8}; }

    virtual double arrowOffset() const { return arrowOffset_; }
    virtual void setArrowOffset(double offset);
    virtual PopoverArrowDirection arrowDirection() const { return arrowDirection_; }
    virtual void setArrowDirection(PopoverArrowDirection direction);

    void draw(QPainter& painter, const QRectF& rect) override;

private:
    double arrowOffset_ = 0;
    PopoverArrowDirection arrowDirection_ = PopoverArrowDirection::Up;
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // Asked when a tap outside would close the popover.
    virtual bool popoverControllerShouldDismissPopover(PopoverController& popover)
    {
        (void)popover;
        return true;
    }
    // Told after a tap outside closed it (never after dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(PopoverController& popover) { (void)popover; }
};

// Shows a screen in a small panel over the window, placed next to a
// rectangle of a view with an arrow pointing at it. A tap outside the panel
// (but not on a passthrough view) closes it and tells the delegate; closing
// it from code tells nobody. While shown, the popover lives as long as the
// window it shows on. It stays on the window, and off the window's top bar
// when it points at something below that bar.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
public:
    explicit PopoverController(std::shared_ptr<ViewController> contentViewController = nullptr);
    ~PopoverController();

    std::shared_ptr<ViewController> contentViewController() const { return content_; }
    QSizeF popoverContentSize() const { return contentSize_; }
    void setPopoverContentSize(const QSizeF& size, bool animated = false);

    using BackgroundFactory = std::function<std::shared_ptr<PopoverBackgroundView>()>;
    // The class of the panel's background: a factory of its views.
    void setPopoverBackgroundViewClass(BackgroundFactory factory) { backgroundFactory_ = std::move(factory); }
    template <class Background> void setPopoverBackgroundViewClass()
    {
        backgroundFactory_ = [] { return std::make_shared<Background>(); };
    }
    bool hasPopoverBackgroundViewClass() const { return bool(backgroundFactory_); }

    void setDelegate(PopoverControllerDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<PopoverControllerDelegate>& delegate) { delegate_.set(delegate); }
    PopoverControllerDelegate* delegate() const { return delegate_.get(); }

    // Views that keep taking touches while the popover is shown.
    void setPassthroughViews(std::vector<std::weak_ptr<View>> views) { passthrough_ = std::move(views); }
    const std::vector<std::weak_ptr<View>>& passthroughViews() const { return passthrough_; }

    // `rect` is in `view`'s coordinates. A popover already shown moves.
    // The popover hangs from the view the rectangle outlines: the front-most,
    // deepest shown view of `view` that holds it whole (a button's frame
    // names the button), else `view`. It follows that view wherever it moves
    // (a scroll, a form pushed up, a slide), in an animation as the view does.
    void presentPopoverFromRect(const QRectF& rect, View* view, PopoverArrowDirections directions, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return visible_; }
    PopoverArrowDirection popoverArrowDirection() const { return direction_; }

    // The panel (background and content) in window coordinates, and its
    // parts, while shown.
    QRectF popoverFrame() const;
    // The view it hangs from, and the rectangle from that view's top left
    // corner (its bounds' origin).
    std::shared_ptr<View> anchorView() const { return anchorView_.lock(); }
    QRectF anchorRect() const { return anchorRect_; }
    // Where the panel goes while the anchor is at `anchor` (window
    // coordinates).
    QRectF panelFrameBeside(const QRectF& anchor) const;
    // The shown popover whose panel `view` is, or null.
    static PopoverController* showingPanel(const View& view);
    std::shared_ptr<PopoverBackgroundView> backgroundView() const { return background_; }
    std::shared_ptr<View> containerView() const { return container_; }

    static constexpr double kFadeDuration = 0.2;
    static constexpr double kScreenMargin = 10.0;

    // Where a panel goes: its frame (window coordinates), the content's frame
    // in it (smaller than asked when the screen is), the side it opened on
    // and whether its arrow is kept, with the arrow's offset from the middle
    // of its side.
    struct Placement {
        QRectF frame;
        QRectF contentFrame;
        QSizeF contentSize;
        PopoverArrowDirection direction = PopoverArrowDirection::Up;
        bool arrow = true;
        double arrowOffset = 0;
    };
    static Placement place(const QRectF& screen, const QRectF& anchor, PopoverArrowDirections permitted,
                           const QSizeF& contentSize, double arrowHeight, double arrowBase, const EdgeInsets& insets);

private:
    class Overlay;
    friend class Overlay;

    void layoutPanel();
    // The part of the window a panel pointing at `anchor` may take.
    static QRectF screenFor(const Overlay& overlay, const QRectF& anchor);
    void hangFrom(const QRectF& rect, View* view);
    void anchorDidMove();
    void stopFollowing();
    void tappedOutside();
    void tearDown(bool animated, std::function<void()> done);
    void overlayGone();
    bool isPassthrough(const QPointF& windowPoint) const;

    std::shared_ptr<ViewController> content_;
    QSizeF contentSize_ = QSizeF(320, 480);
    BackgroundFactory backgroundFactory_;
    DelegateRef<PopoverControllerDelegate> delegate_;
    std::vector<std::weak_ptr<View>> passthrough_;

    bool visible_ = false;
    PopoverArrowDirection direction_ = PopoverArrowDirection::Unknown;
    QRectF anchor_; // window coordinates
    std::weak_ptr<View> anchorView_;
    QRectF anchorRect_; // in the anchor view's coordinates
    int anchorWatch_ = 0;
    PopoverArrowDirections permitted_ = PopoverArrowDirection::Any;
    std::weak_ptr<Overlay> overlay_; // which holds the popover while shown
    std::shared_ptr<View> container_;
    std::shared_ptr<PopoverBackgroundView> background_;
};

} // namespace platform
