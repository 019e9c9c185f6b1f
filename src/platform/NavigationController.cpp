/*
 * Keeps a stack of child screens and shows the top one's view inside the controller's own view.
 * Push and the pop calls change the stack, then hand the old and new top to show, which either
 * swaps the views at once or slides them over kTransitionDuration. While a slide runs,
 * transitioning_ is set and further push or pop requests go through runOrQueue into queued_, which
 * is replayed in order from the slide's completion. Appearance calls bracket the swap only while
 * the controller is visible, and the navigation view refits the top screen to its bounds whenever
 * no slide is running.
 */
#include "platform/NavigationController.h"

#include "platform/Window.h"

#include <algorithm>

namespace platform {

// The root becomes a child before any view exists; its view is put in later, by viewDidLoad. A
// null root leaves the stack empty.
NavigationController::NavigationController(std::shared_ptr<ViewController> root, QString nibName)
    : ViewController(std::move(nibName))
{
    if (root) {
        addChildViewController(root);
        stack_.push_back(root);
        root->didMoveToParentViewController(this);
    }
}

NavigationController::~NavigationController() = default;

namespace {

// The navigation's own view: the screen on top fills it, whatever size its
// host gives it after the screen was put in.
class NavigationView : public View {
public:
    NavigationView(const QRectF& frame, NavigationController* navigation)
        : View(frame)
        , navigation_(navigation)
    {}
    void layoutSubviews() override
    {
        // During a slide the top view's frame is being animated away from the bounds; resetting it
        // here would snap the animation to its end.
        if (navigation_->isTransitioning()) {
            return;
        }
        auto top = navigation_->topViewController();
        View* v = top ? top->viewIfLoaded() : nullptr;
        // Only a top view that is really inside this view is refitted, and only when its frame
        // differs, so a host resize after the screen went in still fills it.
        if (v && v->superview() == this && v->frame() != bounds()) {
            v->setFrame(bounds());
        }
    }

private:
    NavigationController* navigation_;
};

} // namespace

void NavigationController::loadView()
{
    // Starts at the full window size; if the host resizes it later, layoutSubviews refits the top
    // screen.
    auto v = std::make_shared<NavigationView>(QRectF(0, 0, Window::kWidth, Window::kHeight), this);
    v->setBackgroundColor(Qt::white);
    // Clipping hides the parts of the sliding screens that are moved outside the bounds during a
    // transition.
    v->setClipsToBounds(true);
    setView(v);
}

void NavigationController::viewDidLoad()
{
    // The top is the constructor's root or whatever was pushed before loading; index 0 puts it
    // below any views a subclass adds.
    if (auto top = topViewController()) {
        auto v = top->view();
        v->setFrame(view()->bounds());
        view()->insertSubview(v, 0);
    }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const
{
    // Only the screen on top is on screen.
    auto top = topViewController();
    // A top screen whose view never loaded gets no appearance calls.
    if (!top || !top->viewIfLoaded()) {
        return {};
    }
    return {top};
}

std::shared_ptr<ViewController> NavigationController::topViewController() const
{
    return stack_.empty() ? nullptr : stack_.back();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    (void)animated;
    // animated is ignored: only the flag changes, and no bar is shown or hidden here.
    navigationBarHidden_ = hidden;
}

void NavigationController::runOrQueue(std::function<void()> op)
{
    // Ops queued here run from show's completion, after transitioning_ is cleared; if a replayed
    // op starts another slide, the ops after it queue again behind that slide.
    if (transitioning_) {
        queued_.push_back(std::move(op));
    } else {
        op();
    }
}

void NavigationController::show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                                Direction direction, bool animated, std::function<void()> done)
{
    // The completion holds this pointer, so the controller outlives an animation whose completion
    // runs later.
    auto self = sharedAs<NavigationController>();
    // Before load, changing the stack is enough; done runs at once, so a pushed controller still
    // gets didMoveToParentViewController.
    if (!isViewLoaded()) {
        // Nothing on screen yet: the top screen's view goes in when ours loads.
        if (done) {
            done();
        }
        return;
    }
    auto toView = to->view();
    const bool visible = isVisible();
    Window* window = viewIfLoaded()->window();
    // A slide needs a window (to block touches), a previous screen and a real change. For example,
    // the first push onto an empty stack with animated true swaps at once, because from is null.
    animated = animated && window && from && from != to;
    // The old screen's disappearance begins before the new one's appearance, and finish ends them
    // in the same order.
    if (visible) {
        if (from && from != to) {
            from->beginAppearanceTransition(false, animated);
        }
        to->beginAppearanceTransition(true, animated);
    }
    if (delegate_) {
        delegate_->navigationControllerWillShowViewController(*this, *to, animated);
    }
    auto container = view();
    const QRectF full = container->bounds();
    // Null when from and to are the same, so that view is never removed or slid out.
    auto fromView = from && from != to ? from->viewIfLoaded() : nullptr;

    auto finish = [self, from, to, fromView, toView, visible, animated, done, full](bool) {
        // The old view is removed only if it is still ours, then given back the full frame so it
        // is not left where the slide moved it.
        if (fromView && fromView->superview() == self->viewIfLoaded()) {
            fromView->removeFromSuperview();
            fromView->setFrame(full);
        }
        if (visible) {
            if (from && from != to) {
                from->endAppearanceTransition();
            }
            to->endAppearanceTransition();
        }
        if (done) {
            done();
        }
        // Ends the touch block begun before the slide; unanimated swaps never began one.
        if (animated) {
            if (Window* w = self->viewIfLoaded() ? self->viewIfLoaded()->window() : nullptr) {
                w->endIgnoringInteractionEvents();
            }
        }
        // Cleared before the delegate and the queued ops run, so they can push or pop at once
        // instead of queuing again.
        self->transitioning_ = false;
        if (self->delegate_) {
            self->delegate_->navigationControllerDidShowViewController(*self, *to, animated);
        }
        // Moved out and cleared first, so ops that queue again during the replay land in a fresh
        // list rather than the one being walked.
        auto queued = std::move(self->queued_);
        self->queued_.clear();
        for (auto& op : queued) {
            self->runOrQueue(op);
        }
    };

    // Screens go right above the screen they replace (or at the bottom), so
    // that views a subclass adds to the controller's own view stay on top.
    auto placeAboveFrom = [&] {
        // Above the old view when it is still here, otherwise at the bottom; either way below
        // anything a subclass added later.
        if (fromView && fromView->superview() == container.get()) {
            container->insertSubviewAbove(toView, fromView);
        } else {
            container->insertSubview(toView, 0);
        }
    };
    if (!animated) {
        toView->setFrame(full);
        // A view that is already inside, e.g. when from equals to, is only refitted and keeps its
        // place in the subview order.
        if (toView->superview() != container.get()) {
            placeAboveFrom();
        }
        finish(true);
        return;
    }
    // Set before the slide begins, so any push or pop asked for from now on is queued.
    transitioning_ = true;
    window->beginIgnoringInteractionEvents();
    const double w = full.width();
    // On a push the new screen starts one width to the right, above the old one, and the old one
    // slides a third of the width left. For bounds 300 wide: new goes from x=300 to 0, old from 0
    // to -100.
    if (direction == Direction::Push) {
        toView->setFrame(full.translated(w, 0));
        placeAboveFrom();
    } else {
        // On a pop the revealed screen starts a third of the width to the left and below the
        // departing one, which slides out a full width to the right.
        toView->setFrame(full.translated(-w / 3, 0));
        if (fromView) {
            container->insertSubviewBelow(toView, fromView);
        } else {
            container->insertSubview(toView, 0);
        }
    }
    AnimationOptions options;
    options.curve = AnimationCurve::EaseInOut;
    // fromView is a plain pointer; the animation block captures a shared one so the view it moves
    // stays alive for the block.
    std::shared_ptr<View> fromShared = fromView ? fromView->sharedView() : nullptr;
    View::animate(
        kTransitionDuration, 0, options,
        [=] {
            toView->setFrame(full);
            if (fromShared) {
                fromShared->setFrame(direction == Direction::Push ? full.translated(-w / 3, 0) : full.translated(w, 0));
            }
        },
        finish);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated)
{
    // A null controller is ignored.
    if (!controller) {
        return;
    }
    runOrQueue([this, controller, animated] {
        // Checked when the op runs, not when it is asked for, so a controller pushed twice during
        // one slide goes on once.
        if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
            return; // already on the stack
        }
        auto from = topViewController();
        addChildViewController(controller);
        stack_.push_back(controller);
        auto self = shared_from_this();
        // didMoveToParentViewController waits for the slide's end, or runs at once when
        // unanimated; self keeps the controller alive until then.
        show(from, controller, Direction::Push, animated,
             [this, controller, self] { controller->didMoveToParentViewController(this); });
    });
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped: with one screen or none, nothing happens.
    if (stack_.size() <= 1) {
        return nullptr;
    }
    // During a slide the pop is queued and the screen on top at the time of asking is returned.
    if (transitioning_) {
        auto top = stack_.back();
        runOrQueue([this, animated] { popViewControllerAnimated(animated); });
        return top;
    }
    // A plain pop is a pop to the screen just below the top; the first screen popped is the old
    // top.
    auto popped = popToViewController(stack_[stack_.size() - 2].get(), animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (stack_.empty()) {
        return {};
    }
    return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(const ViewController* controller,
                                                                                       bool animated)
{
    auto it = std::find_if(stack_.begin(), stack_.end(), [&](const auto& c) { return c.get() == controller; });
    // Nothing to pop when the target is absent or already on top.
    if (it == stack_.end() || it + 1 == stack_.end()) {
        return {};
    }
    // Copied before the erase: every screen above the target, lowest first. With [A,B,C,D] popped
    // to B this is [C,D].
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    if (transitioning_) {
        // Held weakly, so a queued pop whose target has gone by the time it runs does nothing.
        std::weak_ptr<ViewController> target = (*it);
        runOrQueue([this, target, animated] {
            if (auto t = target.lock()) {
                popToViewController(t.get(), animated);
            }
        });
        return popped;
    }
    auto from = stack_.back();
    auto to = *it;
    stack_.erase(it + 1, stack_.end());
    // Every popped screen is told it is leaving before any view changes.
    for (auto& p : popped) {
        p->willMoveToParentViewController(nullptr);
    }
    // Screens between the two were not on screen: they just go.
    for (auto& p : popped) {
        // Only the old top stays for the slide; the screens between lose their views and their
        // parent here.
        if (p != from) {
            if (p->viewIfLoaded()) {
                p->viewIfLoaded()->removeFromSuperview();
            }
            p->removeFromParentViewController();
        }
    }
    // The old top leaves its parent only when the slide ends, so it stays a child while its view
    // is still on screen.
    show(from, to, Direction::Pop, animated, [from] { from->removeFromParentViewController(); });
    return popped;
}

} // namespace platform
