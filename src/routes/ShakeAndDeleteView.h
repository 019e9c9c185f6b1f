#pragma once

#include "platform/Button.h"
#include "platform/ScrollView.h" // DelegateRef
#include "platform/View.h"

#include <memory>

namespace platform {
class GestureRecognizer;
}

class ShakeAndDeleteView;

// The host of wiggling views: it shows its done control when one starts and
// deletes what the delete button asks for (the view never removes itself).
class ShakeAndDeleteViewDelegate {
public:
    virtual ~ShakeAndDeleteViewDelegate() = default;
    virtual void didStartShake(ShakeAndDeleteView& view) { (void)view; }
    virtual void willDeleteView(ShakeAndDeleteView& view) { (void)view; }
};

// A view that a long press sets wiggling, with a delete button at its
// top-right corner while it wiggles; the host stops it with stopShake.
// Made with create() (the long press and the button act on a weak pointer).
class ShakeAndDeleteView : public platform::View {
public:
    explicit ShakeAndDeleteView(const QRectF& frame = {});
    static std::shared_ptr<ShakeAndDeleteView> create(const QRectF& frame);

    bool isShaking() const { return isShaking_; }
    bool canShake() const { return canShake_; }
    void setCanShake(bool canShake) { canShake_ = canShake; }
    const std::shared_ptr<platform::Button>& deleteButton() const { return deleteButton_; }
    ShakeAndDeleteViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(const std::weak_ptr<ShakeAndDeleteViewDelegate>& delegate) { delegate_.set(delegate); }

    virtual void startShake();
    virtual void stopShake();

    void handleLongPress(platform::GestureRecognizer& recognizer);
    // The delete button's action.
    void deleteTapped();
    void beginAnimation();

protected:
    // Wires the long press and the delete button; called once the view is
    // owned by a shared pointer.
    void setUp();

private:
    bool isShaking_ = false;
    bool canShake_ = true;
    std::shared_ptr<platform::Button> deleteButton_;
    platform::DelegateRef<ShakeAndDeleteViewDelegate> delegate_;
};
