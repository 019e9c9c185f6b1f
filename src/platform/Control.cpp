/*
 * Implements a view's state flags, target-action dispatch and single-touch tracking. The touch
 * handlers follow one touch by identifier, the first of touchesBegan's list. As it moves they
 * update the highlighted and touch-inside flags, call the overridable tracking hooks and send the
 * matching control events to targets. The state setters call stateDidChange only on a real change.
 * sendActionsForControlEvents calls targets in the order they were added, working from a copy of
 * the list.
 */
#include "platform/Control.h"

#include "platform/GestureRecognizer.h"

#include <algorithm>

namespace platform {

namespace {

// The touch with `identifier` among `touches`, or none.
const Touch* findTouch(const TouchList& touches, int identifier)
{
    // Matches by identifier, so the followed touch is found wherever it sits in the list.
    auto it = std::find_if(touches.begin(), touches.end(),
                           [identifier](const auto& t) { return t->identifier() == identifier; });
    return it == touches.end() ? nullptr : it->get();
}

} // namespace

Control::Control(const QRectF& frame)
    : View(frame)
{}

Control::~Control() = default;

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // Disabling while tracking lets the subclass drop its tracking through cancelTracking; no
    // control event is sent and the touch is still followed.
    if (!enabled_ && tracking_) {
        cancelTracking();
    }
    stateDidChange();
}

void Control::setSelected(bool selected)
{
    if (selected_ == selected) {
        return;
    }
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    stateDidChange();
}

ControlStates Control::state() const
{
    // Normal is zero, so an enabled, unselected, unhighlighted control reports no bits; flags
    // combine, e.g. Highlighted | Selected.
    ControlStates s = ControlState::Normal;
    if (highlighted_) {
        s |= ControlState::Highlighted;
    }
    if (!enabled_) {
        s |= ControlState::Disabled;
    }
    if (selected_) {
        s |= ControlState::Selected;
    }
    return s;
}

void Control::stateDidChange() { setNeedsDisplay(); }

Control::TargetId Control::addTarget(ControlEvents events, Action action)
{
    // Ids start at 1 and only grow, so none is handed out twice.
    const TargetId id = nextTargetId_++;
    targets_.push_back(Target{id, events, false, {}, std::move(action)});
    return id;
}

Control::TargetId Control::addTarget(std::weak_ptr<void> target, ControlEvents events, Action action)
{
    const TargetId id = nextTargetId_++;
    targets_.push_back(Target{id, events, true, std::move(target), std::move(action)});
    return id;
}

void Control::removeTargets(ControlEvents events)
{
    for (auto& t : targets_) {
        // Clears the given bits from each target first; e.g. a target for TouchDown |
        // TouchUpInside keeps its entry, for TouchDown only, when TouchUpInside is removed.
        t.events &= ~events;
    }
    // Only targets left with no events at all are erased.
    targets_.erase(
        std::remove_if(targets_.begin(), targets_.end(), [](const Target& t) { return t.events == ControlEvents(); }),
        targets_.end());
}

void Control::removeAllTargets() { targets_.clear(); }

void Control::sendActionsForControlEvents(ControlEvents events)
{
    // An action may remove targets or the control itself from its superview.
    auto keep = sharedView();
    // Works from a copy, so targets added or removed by an action change only later sends, and a
    // target removed here may still be called in this one.
    std::vector<Target> targets = targets_;
    for (const auto& t : targets) {
        if (!(t.events & events)) {
            continue;
        }
        // Only targets added with a weak pointer are checked; a target added without one is always
        // called.
        if (t.guarded && t.guard.expired()) {
            continue;
        }
        if (t.action) {
            t.action(*this);
        }
    }
}

bool Control::beginTracking(const Touch& touch)
{
    (void)touch;
    // The default hooks accept every touch; subclasses override them to follow a value.
    return true;
}

bool Control::continueTracking(const Touch& touch)
{
    (void)touch;
    return true;
}

void Control::endTracking(const Touch& touch) { (void)touch; }

void Control::cancelTracking() {}

void Control::touchesBegan(const TouchList& touches)
{
    // Ignored while disabled, while tracking_ is set, or with no touches.
    if (!enabled_ || tracking_ || touches.empty()) {
        return;
    }
    auto keep = sharedView();
    const Touch& touch = *touches.front();
    // trackedTouch_ of -1 means no touch is followed.
    trackedTouch_ = touch.identifier();
    touchInside_ = true;
    // beginTracking's answer only decides whether the continue and end hooks run; highlighting and
    // events happen either way.
    tracking_ = beginTracking(touch);
    setHighlighted(true);
    // A tapCount above 1 adds TouchDownRepeat to the same send as TouchDown.
    sendActionsForControlEvents(touch.tapCount() > 1
                                    ? ControlEvents(ControlEvent::TouchDown) | ControlEvent::TouchDownRepeat
                                    : ControlEvents(ControlEvent::TouchDown));
}

void Control::touchesMoved(const TouchList& touches)
{
    if (!enabled_ || trackedTouch_ < 0) {
        return;
    }
    const Touch* tracked = findTouch(touches, trackedTouch_);
    if (!tracked) {
        return;
    }
    auto keep = sharedView();
    const Touch& touch = *tracked;
    const bool wasInside = touchInside_;
    // Inside is worked out again on each move from the touch's location in the control's own
    // coordinates.
    touchInside_ = pointInside(touch.locationInView(this));
    setHighlighted(touchInside_);
    if (tracking_) {
        // Once continueTracking returns false it is not called again for this touch.
        tracking_ = continueTracking(touch);
    }
    ControlEvents events = touchInside_ ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Enter or Exit is added only on the move that crosses the boundary, alongside DragInside or
    // DragOutside.
    if (wasInside != touchInside_) {
        events |= touchInside_ ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit;
    }
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchList& touches)
{
    // Ending does not need enabled, so the highlight is always cleared; only the TouchUp event
    // needs enabled.
    if (trackedTouch_ < 0) {
        return;
    }
    const Touch* tracked = findTouch(touches, trackedTouch_);
    if (!tracked) {
        return;
    }
    auto keep = sharedView();
    const Touch& touch = *tracked;
    // Cleared before endTracking and the actions run, so by then no touch is followed.
    trackedTouch_ = -1;
    touchInside_ = pointInside(touch.locationInView(this));
    if (tracking_) {
        endTracking(touch);
    }
    tracking_ = false;
    setHighlighted(false);
    if (enabled_) {
        sendActionsForControlEvents(touchInside_ ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    }
}

void Control::touchesCancelled(const TouchList& touches)
{
    (void)touches;
    if (trackedTouch_ < 0) {
        return;
    }
    auto keep = sharedView();
    trackedTouch_ = -1;
    if (tracking_) {
        cancelTracking();
    }
    tracking_ = false;
    setHighlighted(false);
    // TouchCancel is sent even if the control was disabled meanwhile.
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // A one-tap, one-touch recogniser on another view is refused so the control gets the tap;
    // recognisers on the control itself, and other taps, may begin.
    if (recognizer.view() != this) {
        if (auto* tap = dynamic_cast<TapGestureRecognizer*>(&recognizer)) {
            if (tap->numberOfTapsRequired() == 1 && tap->numberOfTouchesRequired() == 1) {
                return false;
            }
        }
    }
    return true;
}

} // namespace platform
