/*
 * Implements a view controller that creates its view on first use, keeps a parent/child tree of
 * controllers, passes appearance callbacks down to children whose views sit inside its own view,
 * and presents or dismisses another controller's view over a window. Parents own their children
 * through shared_ptr, while the back links (parent_, presenting_ and the view's controller_) are
 * raw pointers that the destructor and setView clear. Appearance works in begin/end pairs:
 * beginAppearanceTransition moves the state to Appearing or Disappearing, and
 * endAppearanceTransition completes it. Each of the two recurses into the qualifying children.
 */
#include "platform/ViewController.h"

#include "platform/NavigationController.h"
#include "platform/Window.h"

#include <algorithm>

namespace platform {

namespace {
// Length of the slide-in and slide-out animations used by present and dismiss.
constexpr double kPresentDuration = 0.3;
}

ViewController::ViewController(QString nibName)
    : nibName_(std::move(nibName))
{}

ViewController::~ViewController()
{
    // The view's link is cleared only if it still points here, because the view may since have
    // been given to another controller.
    if (view_ && view_->controller_ == this) {
        view_->controller_ = nullptr;
    }
    for (auto& c : children_) {
        c->parent_ = nullptr;
    }
    if (presented_) {
        presented_->presenting_ = nullptr;
    }
}

std::shared_ptr<View> ViewController::view()
{
    // loading_ blocks re-entry, so a loadView that calls view() gets the still-null view_ back
    // instead of recursing. If loadView sets no view, a plain full-window view is installed, and
    // viewDidLoad runs after the flag is reset.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_) {
            setView(std::make_shared<View>(QRectF(0, 0, Window::kWidth, Window::kHeight)));
        }
        loading_ = false;
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view)
{
    if (view_ && view_->controller_ == this) {
        view_->controller_ = nullptr;
    }
    view_ = std::move(view);
    if (view_) {
        view_->controller_ = this;
    }
}

void ViewController::loadView()
{
    auto v = std::make_shared<View>(QRectF(0, 0, Window::kWidth, Window::kHeight));
    v->setBackgroundColor(Qt::white);
    setView(v);
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child)
{
    // Null, self, and a child already attached here are ignored, so repeated adds never duplicate
    // an entry.
    if (!child || child.get() == this || child->parent_ == this) {
        return;
    }
    if (child->parent_) {
        // When a controller is reparented, it first gets didMoveToParentViewController(nullptr)
        // from the old parent and then willMoveToParentViewController(this).
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController()
{
    ViewController* parent = parent_;
    if (!parent) {
        return;
    }
    // Holds a strong reference while the parent's list, which may be the last owner, erases this
    // controller.
    auto keep = weak_from_this().lock();
    auto& siblings = parent->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; }),
                   siblings.end());
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const
{
    // If no ancestor is a NavigationController, the search continues from the presenting
    // controller, so a presented controller finds its presenter's navigation controller.
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p)) {
            return nav;
        }
    }
    return presenting_ ? presenting_->navigationController() : nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = weak_from_this().lock();
    if (appearing) {
        // A second begin in the same direction is ignored, so the will-callbacks fire once per
        // transition.
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) {
            return;
        }
        appearance_ = Appearance::Appearing;
        lastAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) {
            return;
        }
        appearance_ = Appearance::Disappearing;
        lastAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& c : childrenForAppearance()) {
        c->beginAppearanceTransition(appearing, animated);
    }
}

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const
{
    std::vector<std::shared_ptr<ViewController>> out;
    if (!view_) {
        return out;
    }
    for (const auto& c : children_) {
        // Children whose view is unloaded or not under this view get no forwarded transitions.
        if (c->view_ && c->view_->isDescendantOfView(view_.get())) {
            out.push_back(c);
        }
    }
    return out;
}

void ViewController::endAppearanceTransition()
{
    auto keep = weak_from_this().lock();
    // The animated flag is the one recorded by the matching begin. Ending with no transition in
    // progress does nothing and does not recurse.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(lastAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(lastAnimated_);
    } else {
        return;
    }
    for (const auto& c : childrenForAppearance()) {
        // Only children still mid-transition are ended. A child that was already Appeared when its
        // parent began appearing was skipped at begin and is skipped here too.
        if (c->appearance_ == Appearance::Appearing || c->appearance_ == Appearance::Disappearing) {
            c->endAppearanceTransition();
        }
    }
}

void ViewController::viewDidMoveToWindow(Window* window)
{
    // A container that moves its children's views drives their appearance.
    if (parent_ && parent_->managesChildAppearance()) {
        return;
    }
    if (window && window->isVisible()) {
        if (parent_ && !parent_->isVisible()) {
            return; // the parent forwards it when it appears
        }
        if (appearance_ == Appearance::Disappeared) {
            // Transitions driven by window moves are non-animated and complete immediately.
            beginAppearanceTransition(true, false);
            endAppearanceTransition();
        }
    } else if (!window && isVisible()) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion)
{
    // Only one controller can be presented at a time. The window falls back to the key window when
    // this controller's view is in none.
    if (!controller || presented_) {
        return;
    }
    Window* window = view_ ? view_->window() : nullptr;
    if (!window) {
        window = Window::keyWindow();
    }
    if (!window) {
        return;
    }
    presented_ = controller;
    controller->presenting_ = this;
    auto v = controller->view();
    const QRectF full = window->bounds();
    if (animated) {
        // The view starts one full height below the bounds and slides up. For example, 320x480
        // bounds give a starting y of 480.
        v->setFrame(full.translated(0, full.height()));
        window->addSubview(v);
        View::animate(
            kPresentDuration, 0, AnimationOptions{}, [v, full] { v->setFrame(full); },
            [completion](bool) {
                if (completion) {
                    completion();
                }
            });
    } else {
        v->setFrame(full);
        window->addSubview(v);
        if (completion) {
            performAfterDelay(0, completion);
        }
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    if (!presented_) {
        // Called on the presented controller, the request goes to its presenter, so either side
        // can dismiss.
        if (presenting_) {
            presenting_->dismissViewController(animated, std::move(completion));
        }
        return;
    }
    auto controller = presented_;
    // The links are cleared before the animation, so a new presentation can begin while the old
    // view is still sliding out.
    presented_.reset();
    controller->presenting_ = nullptr;
    auto v = controller->view_;
    // Capturing controller keeps it alive until its view has been removed.
    auto finish = [controller, v, completion] {
        if (v) {
            v->removeFromSuperview();
        }
        if (completion) {
            completion();
        }
    };
    if (animated && v) {
        // The view slides down by its own height from wherever its frame currently is.
        const QRectF f = v->frame();
        View::animate(
            kPresentDuration, 0, AnimationOptions{}, [v, f] { v->setFrame(f.translated(0, f.height())); },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}

} // namespace platform
