#pragma once

#include "platform/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class NavigationController;
class Window;

// A screen: it owns a root view that it builds lazily (loadView, then
// viewDidLoad, once), hears when that view appears and disappears, and may
// hold child screens. The layout name it is created with is kept as the
// screen's identifier; views are built in code.
class ViewController : public SharedFromThis<ViewController> {
public:
    explicit ViewController(QString nibName = {});
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    QString nibName() const { return nibName_; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }

    // The root view; the first call loads it.
    std::shared_ptr<View> view();
    void setView(std::shared_ptr<View> view);
    bool isViewLoaded() const { return view_ != nullptr; }
    View* viewIfLoaded() const { return view_.get(); }

    // Builds the root view: a plain 1024 x 768 view unless overridden
    // (an override calls setView).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }

    // Containment. addChildViewController tells the child it will move to
    // this parent; the caller adds the child's view and then calls the
    // child's didMoveToParentViewController(this). To take a child away the
    // caller calls willMoveToParentViewController(nullptr), then
    // removeFromParentViewController, which tells the child it moved to none.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    ViewController* parentViewController() const { return parent_; }
    // The nearest navigation controller among this screen and its parents.
    NavigationController* navigationController() const;

    // Full-screen presentation over the window (the image picker).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }

    // Appearance, driven by containers: will... now, did... at the end. A
    // call that repeats the current state is ignored, and child screens
    // whose views are inside this one follow.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing; }

protected:
    // The children that appear and disappear with this screen: by default
    // those whose views are inside its view.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const;
    // A container that moves its children's views in and out itself (the
    // navigation) drives their appearance; true turns off the automatic
    // calls when a child's view enters or leaves the window.
    virtual bool managesChildAppearance() const { return false; }

private:
    friend class View;
    friend class Window;
    void viewDidMoveToWindow(Window* window);

    QString nibName_;
    QString title_;
    std::shared_ptr<View> view_;
    bool loading_ = false;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    Appearance appearance_ = Appearance::Disappeared;
    bool lastAnimated_ = false;
};

} // namespace platform
