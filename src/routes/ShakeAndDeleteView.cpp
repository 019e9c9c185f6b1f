/*
 * Makes a view that a long press sets wiggling, showing a delete button that otherwise sits at
 * alpha 0, and that reports the start and the delete tap to a weakly held delegate. create()
 * builds the view and then calls setUp, because the gesture and button handlers capture a weak
 * pointer taken from sharedView(), which needs the view to be owned by a shared pointer already.
 * startShake and stopShake flip isShaking_ and return early unless canShake_ is true. The wiggle
 * is one repeating rotation animation that removeAllAnimations ends.
 */
#include "routes/ShakeAndDeleteView.h"

#include "platform/Animation.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"

#include <limits>

namespace {

struct ShakeAndDeleteViewStyle {
    double deleteButtonSize = 41;
    // For a 247-point frame the button starts at x 202 and, being 41 wide, ends at 243, 4 points
    // inside the right edge.
    double deleteButtonRightInset = 45; // from the right edge to the button's left edge
    QString deletePicture = QStringLiteral("route_shake_delete.png");
    double pressMovement = 30;
    // The rotation swings from +0.03 to -0.03 radians and back, each half taking 0.2 seconds.
    double wiggleAngle = 0.03; // radians either way
    double wiggleDuration = 0.2;
    double fade = 0.25;
    QString wiggleKey = QStringLiteral("wiggle");
};

const ShakeAndDeleteViewStyle& shakeAndDeleteViewStyle()
{
    static const ShakeAndDeleteViewStyle s;
    return s;
}

} // namespace

ShakeAndDeleteView::ShakeAndDeleteView(const QRectF& frame)
    : platform::View(frame)
{
    const ShakeAndDeleteViewStyle& s = shakeAndDeleteViewStyle();
    deleteButton_ = std::make_shared<platform::Button>(
        QRectF(frame.width() - s.deleteButtonRightInset, 0, s.deleteButtonSize, s.deleteButtonSize));
    deleteButton_->setImage(platform::Image::named(s.deletePicture));
    // Invisible until startShake raises its alpha.
    deleteButton_->setAlpha(0);
    addSubview(deleteButton_);
}

std::shared_ptr<ShakeAndDeleteView> ShakeAndDeleteView::create(const QRectF& frame)
{
    auto view = std::make_shared<ShakeAndDeleteView>(frame);
    view->setUp();
    return view;
}

void ShakeAndDeleteView::setUp()
{
    // The closures capture a weak pointer, so the recognizer and button the view owns do not keep
    // the view alive.
    const std::weak_ptr<ShakeAndDeleteView> weak = std::static_pointer_cast<ShakeAndDeleteView>(sharedView());
    auto press = std::make_shared<platform::LongPressGestureRecognizer>([weak](platform::GestureRecognizer& r) {
        if (auto self = weak.lock())
            self->handleLongPress(r);
    });
    // The finger may drift up to 30 points before the press stops counting.
    press->setAllowableMovement(shakeAndDeleteViewStyle().pressMovement);
    addGestureRecognizer(press);
    deleteButton_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->deleteTapped();
    });
}

void ShakeAndDeleteView::handleLongPress(platform::GestureRecognizer& recognizer)
{
    // Only the Began state reacts, so a press held down starts the wiggle once, not on each
    // update.
    if (recognizer.state() == platform::GestureState::Began)
        startShake();
}

void ShakeAndDeleteView::startShake()
{
    // A second long press while shaking does not stack another animation, and a view with
    // canShake_ false never starts.
    if (isShaking_ || !canShake_)
        return;
    isShaking_ = true;
    // Keeps the view alive while the delegate runs, since the delegate may detach it.
    auto keep = sharedView();
    // Raised above its siblings so the rotating view and its button draw over neighbouring views.
    if (auto* parent = superview())
        parent->bringSubviewToFront(this);
    bringSubviewToFront(deleteButton_.get());
    deleteButton_->setAlpha(1);
    beginAnimation();
    if (auto hold = delegate_.lock(); auto* d = delegate_.get())
        d->didStartShake(*this);
}

void ShakeAndDeleteView::beginAnimation()
{
    if (!isShaking_)
        return;
    platform::BasicAnimation wiggle(QStringLiteral("transform.rotation"));
    wiggle.setFromValue(shakeAndDeleteViewStyle().wiggleAngle);
    wiggle.setToValue(-shakeAndDeleteViewStyle().wiggleAngle);
    wiggle.setAutoreverses(true);
    wiggle.setDuration(shakeAndDeleteViewStyle().wiggleDuration);
    // The largest float as the repeat count keeps the wiggle going until stopShake removes it.
    wiggle.setRepeatCount(std::numeric_limits<float>::max());
    addAnimation(shakeAndDeleteViewStyle().wiggleKey, wiggle);
}

void ShakeAndDeleteView::stopShake()
{
    if (!isShaking_ || !canShake_)
        return;
    isShaking_ = false;
    // The button stays in place and only fades, so a later startShake just sets its alpha back to
    // 1.
    removeAllAnimations();
    auto button = deleteButton_;
    platform::View::animate(shakeAndDeleteViewStyle().fade, [button] { button->setAlpha(0); });
}

void ShakeAndDeleteView::deleteTapped()
{
    // Holds the view for the duration of the delegate call, which may remove and release it.
    auto keep = sharedView();
    if (auto hold = delegate_.lock(); auto* d = delegate_.get())
        d->willDeleteView(*this);
}
