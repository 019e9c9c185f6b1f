/*
 * Shows a view controller's content in a panel that hangs beside an anchor rectangle, with an
 * arrow towards it, over a see-through layer that covers the whole window and turns taps outside
 * the panel into a dismissal. presentPopoverFromRect anchors the panel (hangFrom), builds the
 * layer, panel and background, and lays them out through place, which picks the side and the
 * frame. A move watch on the anchor view lays the panel out again as the anchor moves. While the
 * panel shows, the window holds the layer and the layer holds the controller; tearDown drops that
 * hold and removes the layer, at once or after a fade. A file-wide list of shown controllers lets
 * showingPanel find the controller of a panel view.
 */
#include "platform/PopoverController.h"

#include "platform/OnScreenKeyboard.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QDebug>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

// ---- background ----

PopoverBackgroundView::PopoverBackgroundView(const QRectF& frame)
    : View(frame)
{
    // The rounded body and the arrow leave the corners unpainted, so what lies beneath must show
    // through.
    setOpaque(false);
}

PopoverBackgroundView::~PopoverBackgroundView() = default;

// Takes effect on the next draw; place measures the offset from the panel's centre along the
// arrow's side.
void PopoverBackgroundView::setArrowOffset(double offset)
{
    arrowOffset_ = offset;
    setNeedsDisplay();
}

void PopoverBackgroundView::setArrowDirection(PopoverArrowDirection direction)
{
    arrowDirection_ = direction;
    setNeedsDisplay();
}

// The centre is taken from the whole bounds before the body is cut back by the arrow's height, so
// the offset counts from the panel's centre as place gives it. Example: bounds 200 by 100, arrow
// 10 high with a base of 20, Up, offset 20: the body starts at y 10 and the triangle runs
// (110,10), (120,0), (130,10).
void PopoverBackgroundView::draw(QPainter& painter, const QRectF& rect)
{
    View::draw(painter, rect);
    const double a = arrowHeight();
    const double base = arrowBase();
    QRectF body = bounds();
    const QPointF c = body.center();
    QPolygonF arrow;
    switch (arrowDirection()) {
    case PopoverArrowDirection::Up:
        body.setTop(body.top() + a);
        arrow << QPointF(c.x() + arrowOffset() - base / 2, body.top()) << QPointF(c.x() + arrowOffset(), body.top() - a)
              << QPointF(c.x() + arrowOffset() + base / 2, body.top());
        break;
    case PopoverArrowDirection::Down:
        body.setBottom(body.bottom() - a);
        arrow << QPointF(c.x() + arrowOffset() - base / 2, body.bottom())
              << QPointF(c.x() + arrowOffset(), body.bottom() + a)
              << QPointF(c.x() + arrowOffset() + base / 2, body.bottom());
        break;
    case PopoverArrowDirection::Left:
        body.setLeft(body.left() + a);
        arrow << QPointF(body.left(), c.y() + arrowOffset() - base / 2)
              << QPointF(body.left() - a, c.y() + arrowOffset())
              << QPointF(body.left(), c.y() + arrowOffset() + base / 2);
        break;
    case PopoverArrowDirection::Right:
        body.setRight(body.right() - a);
        arrow << QPointF(body.right(), c.y() + arrowOffset() - base / 2)
              << QPointF(body.right() + a, c.y() + arrowOffset())
              << QPointF(body.right(), c.y() + arrowOffset() + base / 2);
        break;
    // Unknown, which layoutPanel sets when the arrow was dropped, leaves the whole bounds to the
    // body and no triangle.
    default:
        break;
    }
    QPainterPath path;
    path.addRoundedRect(body, 8, 8);
    // Triangle and body are joined into one outline and filled once.
    if (a > 0 && !arrow.isEmpty()) {
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        path = path.united(tip);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(40, 40, 40, 235));
    painter.restore();
}

// ---- the layer that catches taps outside ----

class PopoverController::Overlay : public View {
public:
    // The layer covers all of the host's bounds. owner_ is the pointer it calls through; shown_
    // keeps the controller alive until tearDown or the layer's end.
    Overlay(Window& host, std::shared_ptr<PopoverController> owner)
        : View(host.bounds())
        , host_(&host)
        , owner_(owner.get())
        , shown_(std::move(owner))
    {
        setOpaque(false);
    }
    // Gone while its popover still showed: its window went, or other code
    // took it off the window. The popover shows no more.
    ~Overlay() override
    {
        // tearDown empties shown_ before it removes the layer, so only a layer lost while its
        // popover still showed reaches overlayGone.
        if (shown_) {
            shown_->overlayGone();
        }
    }

    // Only points on the layer itself, not on the panel, are checked; they are turned into window
    // coordinates because isPassthrough compares with window rectangles. A point over a
    // passthrough view yields no hit on the layer.
    View* hitTest(const QPointF& point) override
    {
        View* hit = View::hitTest(point);
        if (hit == this && owner_ && owner_->isPassthrough(convertPoint(point, nullptr))) {
            return nullptr;
        }
        return hit;
    }

    // One touch on the layer is enough; the return keeps a touch of several fingers from
    // dismissing twice.
    void touchesBegan(const TouchList& touches) override
    {
        for (auto& t : touches) {
            if (t->view() == this && owner_) {
                owner_->tappedOutside();
                return;
            }
        }
    }
    // Only the start of a touch dismisses; the rest of the touch does nothing here.
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

    // The window it goes on, which holds it once it is there.
    Window* host_;
    // Emptied by the controller's destructor, so a layer that outlives its controller calls
    // nothing.
    PopoverController* owner_;
    // The popover while it shows: the window holds its overlay, which holds
    // it, so that a popover ends with the window it shows on.
    std::shared_ptr<PopoverController> shown_;
};

namespace {

// The panel swallows touches that its content does not take, so that they
// never count as taps outside.
class PanelView : public View {
public:
    using View::View;
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}
};

} // namespace

// ---- controller ----

namespace {

// The popovers on the screen, for those who ask where a panel rests.
std::vector<PopoverController*> shownPopovers;

// The view that `rect` (in `view`'s coordinates) outlines: the front-most,
// deepest shown view that holds it whole.
View* outlinedView(View& view, const QRectF& rect)
{
    // Half a point of slack lets a rectangle converted between views with rounding still count as
    // held whole.
    constexpr double kSlack = 0.5;
    View* found = &view;
    QRectF inFound = rect;
    for (bool deeper = true; deeper;) {
        deeper = false;
        const auto& subviews = found->subviews();
        // Subviews are tried from the last to the first, so the front-most one that holds the
        // rectangle wins at each level.
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            View* candidate = it->get();
            // A view all but fully transparent counts as not shown.
            if (candidate->isHidden() || candidate->alpha() < 0.01) {
                continue;
            }
            const QRectF inCandidate = found->convertRect(inFound, candidate);
            if (candidate->bounds().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(inCandidate)) {
                found = candidate;
                inFound = inCandidate;
                deeper = true;
                // The walk goes one level deeper and repeats until no subview holds the rectangle:
                // a rectangle that outlines a button in a toolbar ends at the button.
                break;
            }
        }
    }
    return found;
}

} // namespace

PopoverController::PopoverController(std::shared_ptr<ViewController> contentViewController)
    : content_(std::move(contentViewController))
{}

// Leaves the shown list so showingPanel cannot return this controller, and empties the layer's
// owner_ before taking the layer off, so the layer reaches nothing of a controller being
// destroyed.
PopoverController::~PopoverController()
{
    stopFollowing();
    std::erase(shownPopovers, this);
    if (const auto overlay = overlay_.lock()) {
        overlay->owner_ = nullptr;
        overlay->removeFromSuperview();
    }
}

// Called from the layer's destructor: clears the state and lets the panel views go without
// touching the layer itself. No delegate is told.
void PopoverController::overlayGone()
{
    visible_ = false;
    stopFollowing();
    std::erase(shownPopovers, this);
    container_.reset();
    background_.reset();
}

// The size is kept for the next presentation when nothing shows; when animated the new layout goes
// inside the fade animation.
void PopoverController::setPopoverContentSize(const QSizeF& size, bool animated)
{
    contentSize_ = size;
    if (visible_) {
        if (animated) {
            View::animate(kFadeDuration, [this] { layoutPanel(); });
        } else {
            layoutPanel();
        }
    }
}

// An empty rectangle while no panel exists.
QRectF PopoverController::popoverFrame() const { return container_ ? container_->frame() : QRectF(); }

// The views are held weakly; one that is gone or on no window passes nothing through.
bool PopoverController::isPassthrough(const QPointF& windowPoint) const
{
    for (const auto& weak : passthrough_) {
        auto v = weak.lock();
        if (v && v->window() && v->convertRect(v->bounds(), nullptr).contains(windowPoint)) {
            return true;
        }
    }
    return false;
}

// Calling this again while the popover shows only hangs it from the new rectangle and lays it out
// again; no second layer is made.
void PopoverController::presentPopoverFromRect(const QRectF& rect, View* view, PopoverArrowDirections directions,
                                               bool animated)
{
    Window* window = view ? view->window() : nullptr;
    if (!window) {
        window = Window::keyWindow();
    }
    if (!window || !content_) {
        qWarning() << "PopoverController: nothing to present or no window to present in";
        return;
    }
    permitted_ = directions;
    // Anchors first: layoutPanel places the panel from anchor_.
    hangFrom(rect, view);

    if (!visible_) {
        visible_ = true;
        shownPopovers.push_back(this);
        // shared_from_this needs the controller to be held by a std::shared_ptr already.
        const auto overlay = std::make_shared<Overlay>(*window, shared_from_this());
        overlay_ = overlay;
        container_ = std::make_shared<PanelView>();
        // A factory that gives nothing, or no factory, leaves the plain background.
        background_ = backgroundFactory_ ? backgroundFactory_() : nullptr;
        if (!background_) {
            background_ = std::make_shared<PopoverBackgroundView>();
        }
        container_->addSubview(background_);
        overlay->addSubview(container_);
        content_->beginAppearanceTransition(true, animated);
        container_->addSubview(content_->view());
        // Laid out before the layer goes on the window, so the panel first appears in its place.
        layoutPanel();
        window->addSubview(overlay);
        if (animated) {
            // Set to transparent outside any animation, so the fade starts from nothing.
            View::performWithoutAnimation([this] { container_->setAlpha(0.0); });
            std::weak_ptr<PopoverController> weak = weak_from_this();
            View::animate(
                kFadeDuration, [this] { container_->setAlpha(1.0); },
                [weak](bool) {
                    // A popover closed during its fade-in, or a controller already gone, skips the
                    // end of the appearing transition here.
                    if (auto self = weak.lock(); self && self->visible_ && self->content_) {
                        self->content_->endAppearanceTransition();
                    }
                });
        } else {
            content_->endAppearanceTransition();
        }
    } else {
        layoutPanel();
    }
}

// With no view on a window the rectangle is taken as window coordinates and stays put. Otherwise
// it is kept relative to the anchor's bounds corner: in a scroll view scrolled to (0,300), a
// rectangle at (10,320) is kept as (10,20); scrolled on to (0,400) it is found again at (10,420),
// on the same spot of the screen.
void PopoverController::hangFrom(const QRectF& rect, View* view)
{
    stopFollowing();
    if (!view || !view->window()) {
        anchor_ = rect;
        return;
    }
    View* anchor = outlinedView(*view, rect);
    // Kept from the anchor's corner: a scroll view it hangs from scrolls its
    // content, not itself.
    anchorRect_ = view->convertRect(rect, anchor).translated(-anchor->bounds().topLeft());
    anchorView_ = anchor->sharedView();
    anchor_ = anchor->convertRect(anchorRect_.translated(anchor->bounds().topLeft()), nullptr);
    // The watch holds the controller only weakly, so following an anchor never keeps a popover
    // alive.
    const std::weak_ptr<PopoverController> weak = shared_from_this();
    anchorWatch_ = View::watchMoves(anchor->sharedView(), [weak] {
        if (auto self = weak.lock()) {
            self->anchorDidMove();
        }
    });
}

// Nothing is laid out while hidden or once the anchor has left its window; an unchanged window
// rectangle is no reason to lay out again.
void PopoverController::anchorDidMove()
{
    auto anchor = anchorView_.lock();
    if (!visible_ || !anchor || !anchor->window()) {
        return;
    }
    const QRectF moved = anchor->convertRect(anchorRect_.translated(anchor->bounds().topLeft()), nullptr);
    if (moved != anchor_) {
        anchor_ = moved;
        layoutPanel();
    }
}

// Zero stands for no watch.
void PopoverController::stopFollowing()
{
    if (anchorWatch_) {
        View::stopWatchingMoves(anchorWatch_);
        anchorWatch_ = 0;
    }
    anchorView_.reset();
}

// Matched by the panel view's identity, across the popovers now shown.
PopoverController* PopoverController::showingPanel(const View& view)
{
    for (PopoverController* popover : shownPopovers) {
        if (popover->container_.get() == &view) {
            return popover;
        }
    }
    return nullptr;
}

// Example: with a top bar 24 high, an anchor centred at y 10 gets the whole window, one centred at
// y 100 gets everything below y 24.
QRectF PopoverController::screenFor(const Overlay& overlay, const QRectF& anchor)
{
    // All of the window, less its top bar when the anchor lies below it.
    QRectF screen = overlay.bounds();
    const double bar = overlay.host_->topBarHeight();
    if (bar > 0 && anchor.center().y() >= bar) {
        screen.setTop(std::max(screen.top(), bar));
    }
    return screen;
}

// The frame place would give for another anchor, with nothing moved; empty while no layer shows.
QRectF PopoverController::panelFrameBeside(const QRectF& anchor) const
{
    const auto overlay = overlay_.lock();
    if (!overlay || !background_) {
        return {};
    }
    return place(screenFor(*overlay, anchor), anchor, permitted_, contentSize_, background_->arrowHeight(),
                 background_->arrowBase(), background_->contentViewInsets())
        .frame;
}

namespace {

bool isVertical(PopoverArrowDirection direction)
{
    return direction == PopoverArrowDirection::Up || direction == PopoverArrowDirection::Down;
}

// Room the arrow keeps from the ends of the panel's side, for the body's
// rounded corners.
constexpr double kArrowCornerRoom = 8.0;

} // namespace

// The direction names the arrow: Up puts the panel below the anchor, Down above it, Left to its
// right and Right to its left. Candidates are tried in the order Up, Down, Left, Right, filtered
// by `permitted`; none permitted means Up.
PopoverController::Placement PopoverController::place(const QRectF& screen, const QRectF& anchor,
                                                      PopoverArrowDirections permitted, const QSizeF& contentSize,
                                                      double arrowHeight, double arrowBase, const EdgeInsets& insets)
{
    // The popover never leaves the screen: it takes the first permitted
    // direction in which it fits whole beside the anchor; when none does, the
    // one with the most room, shifted back onto the screen (shrunk first when
    // it is larger than the screen itself). Its arrow stays only while it
    // still touches the anchor.
    const QRectF area = screen.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    const double a = arrowHeight;
    // Example: content 300 by 200, insets of 10, arrow 12 high, Up: a panel 320 by 232.
    auto panelSize = [&](PopoverArrowDirection d, const QSizeF& content) {
        const double arrowW = isVertical(d) ? 0 : a;
        const double arrowH = isVertical(d) ? a : 0;
        return QSizeF(content.width() + insets.left + insets.right + arrowW,
                      content.height() + insets.top + insets.bottom + arrowH);
    };
    // The content gives up what the whole panel exceeds the area by, on each axis, never going
    // below zero: for an area 220 high the 232 above becomes content 188 high.
    auto fitContent = [&](PopoverArrowDirection d) {
        const QSizeF whole = panelSize(d, contentSize);
        const QSizeF excess(std::max(0.0, whole.width() - area.width()), std::max(0.0, whole.height() - area.height()));
        return QSizeF(std::max(0.0, contentSize.width() - excess.width()),
                      std::max(0.0, contentSize.height() - excess.height()));
    };
    auto room = [&](PopoverArrowDirection d) {
        switch (d) {
        case PopoverArrowDirection::Down:
            return anchor.top() - area.top();
        case PopoverArrowDirection::Left:
            return area.right() - anchor.right();
        case PopoverArrowDirection::Right:
            return anchor.left() - area.left();
        default:
            return area.bottom() - anchor.bottom();
        }
    };
    // Room beside the anchor less the panel's depth on that side; below zero the panel would cover
    // the anchor.
    auto spare = [&](PopoverArrowDirection d) {
        const QSizeF size = panelSize(d, fitContent(d));
        return room(d) - (isVertical(d) ? size.height() : size.width());
    };

    std::vector<PopoverArrowDirection> candidates;
    for (auto d : {PopoverArrowDirection::Up, PopoverArrowDirection::Down, PopoverArrowDirection::Left,
                   PopoverArrowDirection::Right}) {
        if (permitted & d) {
            candidates.push_back(d);
        }
    }
    if (candidates.empty()) {
        candidates.push_back(PopoverArrowDirection::Up);
    }
    PopoverArrowDirection side = candidates.front();
    const auto fitting =
        std::find_if(candidates.begin(), candidates.end(), [&](PopoverArrowDirection d) { return spare(d) >= 0; });
    if (fitting != candidates.end()) {
        side = *fitting;
    } else {
        // When no side fits, the one with the most spare room; on a tie, the earlier candidate.
        side = *std::max_element(candidates.begin(), candidates.end(),
                                 [&](PopoverArrowDirection x, PopoverArrowDirection y) { return spare(x) < spare(y); });
    }

    // Placed with or without its arrow: along the side beside the anchor,
    // centred on it across, then moved back into the area.
    const QPointF ac = anchor.center();
    auto layout = [&](bool withArrow) {
        const double arrow = withArrow ? a : 0;
        Placement p;
        p.direction = side;
        p.arrow = withArrow;
        p.contentSize = fitContent(side);
        // Without the arrow the panel is that much less deep on the arrow's axis.
        const QSizeF size =
            panelSize(side, p.contentSize) - QSizeF(isVertical(side) ? 0 : a - arrow, isVertical(side) ? a - arrow : 0);
        // Taking the larger of the bounds keeps std::clamp's lower bound not above its upper one;
        // a panel wider than the area then sits at its left or top edge.
        auto clampInto = [](double v, double lo, double hi) { return std::clamp(v, lo, std::max(lo, hi)); };
        const double x = clampInto(ac.x() - size.width() / 2, area.left(), area.right() - size.width());
        const double y = clampInto(ac.y() - size.height() / 2, area.top(), area.bottom() - size.height());
        switch (side) {
        case PopoverArrowDirection::Down:
            p.frame = QRectF(x, clampInto(anchor.top() - size.height(), area.top(), area.bottom() - size.height()),
                             size.width(), size.height());
            p.contentFrame = QRectF(insets.left, insets.top, p.contentSize.width(), p.contentSize.height());
            break;
        case PopoverArrowDirection::Left:
            p.frame = QRectF(clampInto(anchor.right(), area.left(), area.right() - size.width()), y, size.width(),
                             size.height());
            p.contentFrame = QRectF(arrow + insets.left, insets.top, p.contentSize.width(), p.contentSize.height());
            break;
        case PopoverArrowDirection::Right:
            p.frame = QRectF(clampInto(anchor.left() - size.width(), area.left(), area.right() - size.width()), y,
                             size.width(), size.height());
            p.contentFrame = QRectF(insets.left, insets.top, p.contentSize.width(), p.contentSize.height());
            break;
        default:
            p.frame = QRectF(x, clampInto(anchor.bottom(), area.top(), area.bottom() - size.height()), size.width(),
                             size.height());
            p.contentFrame = QRectF(insets.left, arrow + insets.top, p.contentSize.width(), p.contentSize.height());
            break;
        }
        // The arrow slides along its side towards the anchor's centre, as far
        // as the body's corners let it.
        const bool vertical = isVertical(side);
        // The arrow's centre must keep half its base and the corner room from each end. Example:
        // frame 100 to 420 across, base 20: between 118 and 402, so an anchor centred at 90 gets
        // 118, an offset of -142 from the centre 260.
        const double lo = (vertical ? p.frame.left() : p.frame.top()) + arrowBase / 2 + kArrowCornerRoom;
        const double hi = (vertical ? p.frame.right() : p.frame.bottom()) - arrowBase / 2 - kArrowCornerRoom;
        // A side too short for that range keeps the arrow at its middle.
        const double along = lo <= hi ? std::clamp(vertical ? ac.x() : ac.y(), lo, hi)
                                      : (vertical ? p.frame.center().x() : p.frame.center().y());
        p.arrowOffset = along - (vertical ? p.frame.center().x() : p.frame.center().y());
        return p;
    };

    // A background whose arrow has no height is placed without one from the start.
    Placement placed = layout(a > 0);
    if (a > 0) {
        // Where the arrow's tip lands; an arrow that no longer touches the
        // anchor would point at something else, so the panel goes without.
        QPointF tip;
        const QRectF f = placed.frame;
        switch (side) {
        case PopoverArrowDirection::Down:
            tip = QPointF(f.center().x() + placed.arrowOffset, f.bottom());
            break;
        case PopoverArrowDirection::Left:
            tip = QPointF(f.left(), f.center().y() + placed.arrowOffset);
            break;
        case PopoverArrowDirection::Right:
            tip = QPointF(f.right(), f.center().y() + placed.arrowOffset);
            break;
        default:
            tip = QPointF(f.center().x() + placed.arrowOffset, f.top());
            break;
        }
        constexpr double kTouch = 0.5;
        // A panel pushed back onto the screen can end with its tip away from the anchor; it is
        // then placed again without the arrow, one arrow's height less deep.
        if (!anchor.adjusted(-kTouch, -kTouch, kTouch, kTouch).contains(tip)) {
            placed = layout(false);
        }
    }
    return placed;
}

// Does nothing until the layer, panel and background all exist.
void PopoverController::layoutPanel()
{
    const auto overlay = overlay_.lock();
    if (!container_ || !background_ || !overlay) {
        return;
    }
    const Placement p = place(screenFor(*overlay, anchor_), anchor_, permitted_, contentSize_,
                              background_->arrowHeight(), background_->arrowBase(), background_->contentViewInsets());
    // A background without an arrow still tells on which side the panel
    // opened; one that draws an arrow loses it when the arrow cannot point.
    const bool arrowless = background_->arrowHeight() <= 0;
    // Unknown makes the background draw no arrow.
    direction_ = p.arrow || arrowless ? p.direction : PopoverArrowDirection::Unknown;
    container_->setFrame(p.frame);
    // The background fills the panel in the panel's own coordinates.
    background_->setFrame(QRectF(0, 0, p.frame.width(), p.frame.height()));
    background_->setArrowDirection(direction_);
    background_->setArrowOffset(p.arrowOffset);
    if (content_) {
        content_->view()->setFrame(p.contentFrame);
    }
}

// keep holds the controller through the delegate's calls, which may drop the last other hold on
// it; hold keeps the weakly held delegate alive while it is asked. A delegate that says no keeps
// the popover open.
void PopoverController::tappedOutside()
{
    if (!visible_) {
        return;
    }
    auto keep = shared_from_this();
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        if (!d->popoverControllerShouldDismissPopover(*this)) {
            return;
        }
    }
    std::weak_ptr<PopoverController> weak = keep;
    // The delegate hears of the dismissal only once the layer is gone.
    tearDown(true, [weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto* d = self->delegate()) {
            auto hold = self->delegate_.lock();
            d->popoverControllerDidDismissPopover(*self);
        }
    });
}

// Unlike a tap outside, this asks and tells no delegate.
void PopoverController::dismissPopoverAnimated(bool animated)
{
    if (!visible_) {
        return;
    }
    // The visitor put the keyboard away from an input of this panel: the
    // form stays open with what was typed (a screen that closes its popover
    // as the keyboard goes means the keyboard's own going, not this).
    if (const View* input = OnScreenKeyboard::inputBeingPutAway();
        input && container_ && input->isDescendantOfView(container_.get())) {
        return;
    }
    tearDown(animated, {});
}

// shown_ is emptied first so that removing the layer does not also run overlayGone, and the layer
// stops taking taps during the fade.
void PopoverController::tearDown(bool animated, std::function<void()> done)
{
    auto keep = shared_from_this();
    visible_ = false;
    stopFollowing();
    std::erase(shownPopovers, this);
    const std::shared_ptr<Overlay> overlay = overlay_.lock();
    overlay->shown_.reset();
    auto content = content_;
    if (content) {
        content->beginAppearanceTransition(false, animated);
    }
    // No more taps reach a closing popover.
    overlay->setUserInteractionEnabled(false);
    auto finish = [keep, overlay, content, done = std::move(done)] {
        // The content view is taken out only while it still sits in the current panel: presented
        // again during the fade, it already sits in the new one.
        if (content && content->isViewLoaded() && content->view()->superview() == keep->container_.get()) {
            content->view()->removeFromSuperview();
        }
        overlay->removeFromSuperview();
        if (content) {
            content->endAppearanceTransition();
        }
        // A popover presented again before the fade ended has visible_ set and a new layer, whose
        // views stay.
        if (keep->overlay_.lock() == overlay && !keep->visible_) {
            keep->overlay_.reset();
            keep->container_.reset();
            keep->background_.reset();
        }
        if (done) {
            done();
        }
    };
    if (animated) {
        // The panel is held by the animation, so it fades whole even if a new presentation
        // replaces container_.
        auto container = container_;
        View::animate(
            kFadeDuration, [container] { container->setAlpha(0.0); }, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

} // namespace platform
