#pragma once

#include "platform/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController& navigationController,
                                                            ViewController& viewController, bool animated)
    {
        (void)navigationController;
        (void)viewController;
        (void)animated;
    }
    virtual void navigationControllerDidShowViewController(NavigationController& navigationController,
                                                           ViewController& viewController, bool animated)
    {
        (void)navigationController;
        (void)viewController;
        (void)animated;
    }
};

// A stack of screens: the top one fills the controller's view. An animated
// push slides the new screen in from the right, a pop slides it back out;
// while that runs the window takes no touches, and a push or pop asked for
// meanwhile waits until it ends. Views a subclass adds to the controller's
// own view (a bar of its own) stay above the screens.
class NavigationController : public ViewController {
public:
    static constexpr double kTransitionDuration = 0.35;

    explicit NavigationController(std::shared_ptr<ViewController> root = nullptr, QString nibName = {});
    ~NavigationController() override;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The screen taken off, or null when only the root is left.
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops every screen above `controller`; nothing when it is not on the stack.
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller, bool animated);

    std::shared_ptr<ViewController> topViewController() const;
    std::vector<std::shared_ptr<ViewController>> viewControllers() const { return stack_; }

    // Not owned: the delegate clears itself before it goes (a subclass may be
    // its own delegate).
    void setDelegate(NavigationControllerDelegate* delegate) { delegate_ = delegate; }
    NavigationControllerDelegate* delegate() const { return delegate_; }

    // Our screens draw their own bar; the flag is kept for them.
    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    bool isTransitioning() const { return transitioning_; }

    void loadView() override;
    void viewDidLoad() override;

protected:
    std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
    bool managesChildAppearance() const override { return true; }

private:
    enum class Direction { Push, Pop };
    void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
              Direction direction, bool animated, std::function<void()> done);
    void runOrQueue(std::function<void()> op);

    std::vector<std::shared_ptr<ViewController>> stack_;
    NavigationControllerDelegate* delegate_ = nullptr;
    bool navigationBarHidden_ = false;
    bool transitioning_ = false;
    std::vector<std::function<void()>> queued_;
};

} // namespace platform
