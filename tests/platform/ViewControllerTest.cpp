/*
 * Tests view controller lifecycle, containment, navigation and presentation by the order of
 * callbacks. Screen writes every lifecycle call into a shared Log as "name.event", and Nav, its
 * own delegate, adds "nav.willShow" and "nav.didShow" entries, so a test compares the exact
 * sequence. The NavigationTest fixture puts a Nav rooted at "root" into a shown window under a
 * virtual clock, then clears the log so tests see only their own events. Animated pushes and pops
 * are driven to the end by advancing the clock by NavigationController::kTransitionDuration.
 */
#include "platform/Control.h"
#include "platform/GestureRecognizer.h"
#include "platform/NavigationController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

using Log = std::vector<std::string>;

class Screen : public ViewController {
public:
    // The name is passed on as the nibName, which the test at the top checks, and is kept as the
    // prefix of the log entries.
    Screen(std::string name, Log* log) : ViewController(QString::fromStdString(name)), name_(std::move(name)), log_(log) {}
    int loads = 0;
    void viewDidLoad() override
    {
        ++loads;
        log("load");
    }
    void viewWillAppear(bool) override { log("willAppear"); }
    void viewDidAppear(bool) override { log("didAppear"); }
    void viewWillDisappear(bool) override { log("willDisappear"); }
    void viewDidDisappear(bool) override { log("didDisappear"); }
    // A null parent means the controller is being detached, logged as the "None" variants.
    void willMoveToParentViewController(ViewController* p) override { log(p ? "willMove" : "willMoveNone"); }
    void didMoveToParentViewController(ViewController* p) override { log(p ? "didMove" : "didMoveNone"); }

private:
    // log_ is not owned; the Log must outlive the controller.
    void log(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    Log* log_;
};

class Nav : public NavigationController, public NavigationControllerDelegate {
public:
    Nav(std::shared_ptr<ViewController> root, Log* log) : NavigationController(std::move(root)), log_(log)
    {
        // The controller is its own delegate, so its show callbacks land in the same log as the
        // screens' calls.
        setDelegate(this);
    }
    void navigationControllerWillShowViewController(NavigationController&, ViewController& vc, bool) override
    {
        log_->push_back("nav.willShow " + vc.nibName().toStdString());
    }
    void navigationControllerDidShowViewController(NavigationController& nav, ViewController& vc, bool) override
    {
        log_->push_back("nav.didShow " + vc.nibName().toStdString());
        // Starts true, so a false value proves didShow ran and that the transition lock was
        // already off at that point.
        lockedAtDidShow = nav.isTransitioning();
    }
    bool lockedAtDidShow = true;

private:
    Log* log_;
};

class NavigationTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    Log log;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<Screen> root = std::make_shared<Screen>("root", &log);
    std::shared_ptr<Nav> nav = std::make_shared<Nav>(root, &log);
    // The window gets the controller before it is shown. Clearing the log afterwards drops root's
    // startup calls.
    void SetUp() override
    {
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        log.clear();
    }
};

} // namespace

TEST(ViewControllerTest, ViewLoadsOnceOnFirstUse)
{
    Log log;
    auto vc = std::make_shared<Screen>("MapViewController", &log);
    EXPECT_FALSE(vc->isViewLoaded());
    auto v = vc->view();
    EXPECT_EQ(vc->view(), v);
    EXPECT_EQ(vc->loads, 1);
    // Before any window is involved, a loaded view already has the 1024 by 768 default size.
    EXPECT_EQ(v->bounds().size(), QSizeF(1024, 768));
    EXPECT_EQ(vc->nibName(), "MapViewController");
}

TEST(ViewControllerTest, ChildContainmentCallsAndAppearance)
{
    testsupport::VirtualClock clock;
    Log log;
    auto window = std::make_shared<Window>();
    auto parent = std::make_shared<Screen>("map", &log);
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    auto child = std::make_shared<Screen>("panel", &log);
    log.clear();

    // The caller runs the three containment steps in order. The log expects willMove from adding
    // the child, load on first view() access, the appearance pair from entering the shown parent,
    // then didMove from the explicit call.
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(log, (Log{"panel.willMove", "panel.load", "panel.willAppear", "panel.didAppear", "panel.didMove"}));
    EXPECT_EQ(child->parentViewController(), parent.get());
    EXPECT_EQ(parent->childViewControllers().size(), 1u);

    log.clear();
    // Removal mirrors addition in reverse: willMove(nullptr), detach the view, then remove the
    // controller.
    child->willMoveToParentViewController(nullptr);
    child->view()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(log, (Log{"panel.willMoveNone", "panel.willDisappear", "panel.didDisappear", "panel.didMoveNone"}));
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(child->parentViewController(), nullptr);
}

TEST_F(NavigationTest, RootAppearsWhenTheWindowShows)
{
    Log seen;
    auto r = std::make_shared<Screen>("r", &seen);
    auto n = std::make_shared<Nav>(r, &seen);
    auto w = std::make_shared<Window>();
    w->setRootViewController(n);
    // Setting the root moves r into the navigation and loads its view, but appearance waits until
    // the window is shown.
    EXPECT_EQ(seen, (Log{"r.willMove", "r.didMove", "r.load"}));
    w->makeKeyAndVisible();
    EXPECT_EQ(seen, (Log{"r.willMove", "r.didMove", "r.load", "r.willAppear", "r.didAppear"}));
    EXPECT_EQ(Window::keyWindow(), w.get());
}

TEST_F(NavigationTest, AnimatedPushLocksTouchesUntilItEndsThenDidShowRuns)
{
    auto next = std::make_shared<Screen>("next", &log);
    int taps = 0;
    // A tap recognizer on root's view checks that touches are locked during the push.
    root->view()->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));

    nav->pushViewController(next, true);
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_EQ(next->navigationController(), nav.get());
    EXPECT_TRUE(nav->isTransitioning());
    EXPECT_TRUE(window->isIgnoringInteractionEvents());
    // The stack and top change at once, and the window ignores interaction until the transition
    // ends.
    EXPECT_EQ(log, (Log{"next.willMove", "next.load", "root.willDisappear", "next.willAppear", "nav.willShow next"}));

    clock.advance(NavigationController::kTransitionDuration / 2);
    // A tap midway reaches no recognizer and adds nothing to the log.
    testsupport::tapAt(*window, QPointF(900, 400));
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(log.size(), 5u);

    clock.advance(NavigationController::kTransitionDuration / 2);
    EXPECT_FALSE(window->isIgnoringInteractionEvents());
    EXPECT_FALSE(nav->lockedAtDidShow);
    EXPECT_EQ(log, (Log{"next.willMove", "next.load", "root.willDisappear", "next.willAppear", "nav.willShow next",
                        "root.didDisappear", "next.didAppear", "next.didMove", "nav.didShow next"}));
    // After the push, the new screen fills the area and root's view has left the hierarchy.
    EXPECT_EQ(next->view()->frame(), QRectF(0, 0, 1024, 768));
    EXPECT_EQ(root->view()->superview(), nullptr);
}

TEST_F(NavigationTest, PopAndPopToRootCallbacks)
{
    auto a = std::make_shared<Screen>("a", &log);
    auto b = std::make_shared<Screen>("b", &log);
    nav->pushViewController(a, false);
    nav->pushViewController(b, false);
    log.clear();

    // A non-animated pop runs every callback, including didShow, before it returns.
    auto popped = nav->popViewControllerAnimated(false);
    EXPECT_EQ(popped, b);
    EXPECT_EQ(log, (Log{"b.willMoveNone", "b.willDisappear", "a.willAppear", "nav.willShow a", "b.didDisappear",
                        "a.didAppear", "b.didMoveNone", "nav.didShow a"}));

    nav->pushViewController(b, false);
    log.clear();
    // popToRoot returns the removed controllers in stack order and updates the stack at once. Only
    // the departing top screen gets appearance calls; a, in between, gets only move calls.
    auto all = nav->popToRootViewControllerAnimated(true);
    EXPECT_EQ(all, (std::vector<std::shared_ptr<ViewController>>{a, b}));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ViewController>>{root}));
    clock.advance(NavigationController::kTransitionDuration);
    // The screen in between goes without appearance calls.
    EXPECT_EQ(log, (Log{"a.willMoveNone", "b.willMoveNone", "a.didMoveNone", "b.willDisappear", "root.willAppear",
                        "nav.willShow root", "b.didDisappear", "root.didAppear", "b.didMoveNone",
                        "nav.didShow root"}));
    // With only the root left, pop returns nullptr.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
}

TEST_F(NavigationTest, PushDuringATransitionWaitsForIt)
{
    auto a = std::make_shared<Screen>("a", &log);
    auto b = std::make_shared<Screen>("b", &log);
    nav->pushViewController(a, true);
    // A push during an animated push is queued: top stays a until the first transition ends, then
    // b takes over one duration later, and the stack ends with three screens.
    nav->pushViewController(b, true);
    EXPECT_EQ(nav->topViewController(), a);
    clock.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), b);
    clock.advance(NavigationController::kTransitionDuration);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(NavigationTest, ASubclassOverridingAppearanceStillShowsItsTopScreen)
{
    struct Custom : NavigationController {
        using NavigationController::NavigationController;
        int appeared = 0;
        // viewWillAppear is overridden without calling the base, yet the top screen must still get
        // its appearance calls.
        void viewWillAppear(bool) override { ++appeared; } // the base is not called
    };
    Log seen;
    auto top = std::make_shared<Screen>("top", &seen);
    auto custom = std::make_shared<Custom>(top);
    auto w = std::make_shared<Window>();
    w->setRootViewController(custom);
    w->makeKeyAndVisible();
    EXPECT_EQ(custom->appeared, 1);
    EXPECT_EQ(seen, (Log{"top.willMove", "top.didMove", "top.load", "top.willAppear", "top.didAppear"}));
}

TEST_F(NavigationTest, PresentedScreenCoversTheWindowAndGoesAway)
{
    auto picker = std::make_shared<Screen>("picker", &log);
    bool presented = false, dismissed = false;
    // The completion runs once the animated presentation is over, which the 0.3 s advance is
    // expected to cover. The presented view joins root's window.
    root->presentViewController(picker, true, [&] { presented = true; });
    EXPECT_EQ(root->presentedViewController(), picker.get());
    EXPECT_EQ(picker->presentingViewController(), root.get());
    EXPECT_EQ(picker->view()->window(), window.get());
    clock.advance(0.3);
    EXPECT_TRUE(presented);
    EXPECT_EQ(picker->view()->frame(), QRectF(0, 0, 1024, 768));
    // A non-animated dismissal runs its completion before returning. Presentation adds no willMove
    // or didMove entries, unlike containment.
    picker->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(picker->view()->superview(), nullptr);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(log, (Log{"picker.load", "picker.willAppear", "picker.didAppear", "picker.willDisappear",
                        "picker.didDisappear"}));
}

// A bar the controller adds to its own view covers every screen, pushed or
// popped, animated or not.
TEST_F(NavigationTest, ViewsOfTheControllerItselfStayAboveTheScreens)
{
    // The bar goes into the controller's own view. indexOf gives a subview's position, or -1, so
    // each check proves the screen sits below the bar.
    auto bar = std::make_shared<View>(QRectF(0, 0, 1024, 110));
    nav->view()->addSubview(bar);
    auto indexOf = [&](const View* v) {
        const auto& subviews = nav->view()->subviews();
        for (size_t i = 0; i < subviews.size(); ++i)
            if (subviews[i].get() == v)
                return int(i);
        return -1;
    };
    auto a = std::make_shared<Screen>("a", &log);
    auto b = std::make_shared<Screen>("b", &log);
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        nav->pushViewController(a, animated);
        EXPECT_LT(indexOf(a->view().get()), indexOf(bar.get()));
        clock.advance(NavigationController::kTransitionDuration);
        nav->pushViewController(b, animated);
        EXPECT_LT(indexOf(b->view().get()), indexOf(bar.get()));
        clock.advance(NavigationController::kTransitionDuration);
        nav->popToRootViewControllerAnimated(animated);
        EXPECT_LT(indexOf(root->view().get()), indexOf(bar.get()));
        clock.advance(NavigationController::kTransitionDuration);
        // After each round, the bar is still the last, topmost subview and the window's root is
        // unchanged.
        EXPECT_EQ(nav->view()->subviews().back(), bar);
        EXPECT_EQ(window->rootViewController(), nav);
    }
}

TEST_F(NavigationTest, AHostThatResizesTheNavigationResizesItsScreen)
{
    // A host embeds a navigation and gives it its area only after the
    // navigation's view (and with it the first screen's) was made.
    auto first = std::make_shared<Screen>("first", &log);
    auto inner = std::make_shared<NavigationController>(first);
    // The frame is given after the navigation's view and its first screen's view exist.
    // layoutIfNeeded must carry the new size to that screen at the origin.
    inner->view()->setFrame(QRectF(270, 110, 754, 658));
    root->view()->addSubview(inner->view());
    inner->view()->layoutIfNeeded();
    EXPECT_EQ(first->view()->frame(), QRectF(0, 0, 754, 658));
    // Screens pushed later take the area too, and a pop leaves it so.
    auto next = std::make_shared<Screen>("next", &log);
    inner->pushViewController(next, true);
    clock.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(next->view()->frame(), QRectF(0, 0, 754, 658));
    inner->popViewControllerAnimated(true);
    clock.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(first->view()->frame(), QRectF(0, 0, 754, 658));
}
