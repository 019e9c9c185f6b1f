/*
 * Lets one finger drag a picture around its superview and slide it back when released.
 * touchesBegan records the finger's identifier and its offset from the view's centre. follow()
 * moves the view by that offset and compares the finger with each forbidden frame, keeping in
 * inside_ whether the finger was in each one so that only crossings are reported. Ending or
 * cancelling clears the finger, reports every frame still entered as left, and animates back to
 * startFrame_.
 */
#include "platform/DragDropView.h"

#include "platform/GestureRecognizer.h"

#include <algorithm>

namespace platform {

DragDropView::DragDropView(const Image& image, const QRectF& startFrame, std::vector<QRectF> forbiddenFrames,
                           DragDropViewDelegate* delegate)
    : View(startFrame)
    , imageView_(std::make_shared<ImageView>(QRectF(QPointF(0, 0), startFrame.size())))
    , startFrame_(startFrame)
    , forbiddenFrames_(std::move(forbiddenFrames))
    , inside_(forbiddenFrames_.size(), false)
{
    setOpaque(false);
    imageView_->setImage(image);
    addSubview(imageView_);
    delegate_.set(delegate);
}

DragDropView::~DragDropView() = default;

void DragDropView::layoutSubviews() { imageView_->setFrame(bounds()); }

const Touch* DragDropView::trackedTouch(const TouchList& touches) const
{
    auto it =
        std::find_if(touches.begin(), touches.end(), [this](const auto& t) { return t->identifier() == finger_; });
    return it == touches.end() ? nullptr : it->get();
}

QPointF DragDropView::fingerInSuperview(const Touch& touch) const { return touch.locationInView(superview()); }

void DragDropView::touchesBegan(const TouchList& touches)
{
    // A second finger is ignored while one drags, and positions need a superview because they are
    // measured in its coordinates.
    if (finger_ >= 0 || touches.empty() || !superview()) {
        return;
    }
    auto keep = sharedView();
    const Touch& touch = *touches.front();
    finger_ = touch.identifier();
    // Example: centre (100, 100) and finger (90, 120) give grab_ (10, -20); the finger at (200,
    // 200) then puts the centre at (210, 180), so the picture keeps its place under the finger.
    grab_ = center() - fingerInSuperview(touch);
    // Clears flags left by an earlier drag so that the first move reports every frame the finger
    // starts in.
    std::fill(inside_.begin(), inside_.end(), false);
    if (auto* d = delegate_.get()) {
        d->dragDropViewTouchesBegan(*this, touches);
    }
    if (auto* d = delegate_.get()) {
        d->dragDropViewDidStartDragging(*this);
    }
    follow(touch);
}

void DragDropView::touchesMoved(const TouchList& touches)
{
    const Touch* touch = trackedTouch(touches);
    if (!touch) {
        return;
    }
    auto keep = sharedView();
    follow(*touch);
    if (auto* d = delegate_.get()) {
        d->dragDropViewTouchesMoved(*this, touches);
    }
}

void DragDropView::follow(const Touch& touch)
{
    if (!superview()) {
        return;
    }
    const QPointF finger = fingerInSuperview(touch);
    setCenter(finger + grab_);
    for (size_t i = 0; i < forbiddenFrames_.size(); ++i) {
        // Only the finger's point counts, so the picture may overlap a frame without entering it.
        const bool now = forbiddenFrames_[i].contains(finger);
        if (now == inside_[i]) {
            continue;
        }
        inside_[i] = now;
        if (auto* d = delegate_.get()) {
            if (now) {
                d->dragDropViewDidEnterForbiddenFrame(*this, int(i));
            } else {
                d->dragDropViewDidLeaveForbiddenFrame(*this, int(i));
            }
        }
    }
}

void DragDropView::leaveEveryFrame()
{
    for (size_t i = 0; i < inside_.size(); ++i) {
        if (!inside_[i]) {
            continue;
        }
        inside_[i] = false;
        if (auto* d = delegate_.get()) {
            d->dragDropViewDidLeaveForbiddenFrame(*this, int(i));
        }
    }
}

void DragDropView::touchesEnded(const TouchList& touches)
{
    const Touch* touch = trackedTouch(touches);
    if (!touch) {
        return;
    }
    auto keep = sharedView();
    follow(*touch);
    // Cleared before the delegate call, so isDragging() already reads false inside it.
    finger_ = -1;
    if (auto* d = delegate_.get()) {
        d->dragDropViewDidEndDragging(*this);
    }
    leaveEveryFrame();
    returnToStart();
}

void DragDropView::touchesCancelled(const TouchList& touches)
{
    if (!trackedTouch(touches)) {
        return;
    }
    auto keep = sharedView();
    finger_ = -1;
    // Left before the end: nothing counts as dropped.
    leaveEveryFrame();
    if (auto* d = delegate_.get()) {
        d->dragDropViewDidEndDragging(*this);
    }
    returnToStart();
}

bool DragDropView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // Asked when a touch starts on this view: only its own recognisers take it.
    return recognizer.view() == this;
}

void DragDropView::returnToStart()
{
    AnimationOptions options;
    options.curve = AnimationCurve::EaseOut;
    options.beginFromCurrentState = true;
    View::animate(kReturnDuration, 0, options, [this] {
        // Only the size is restored from startFrame_; the bounds keep their current origin.
        setCenter(startFrame_.center());
        setBounds(QRectF(bounds().topLeft(), startFrame_.size()));
    });
}

} // namespace platform
