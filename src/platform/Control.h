#pragma once

#include "platform/View.h"

#include <QFlags>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class ControlEvent : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEditingEvents = 0x000F0000u,
    AllEvents = 0xFFFFFFFFu,
};
Q_DECLARE_FLAGS(ControlEvents, ControlEvent)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlEvents)

enum class ControlState : unsigned {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};
Q_DECLARE_FLAGS(ControlStates, ControlState)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlStates)

// A view that turns touches into actions: targets register for control
// events (touch down, touch up inside, value changed, ...) and are called in
// the order they were added.
class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using TargetId = quint64;

    explicit Control(const QRectF& frame = {});
    ~Control() override;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlStates state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // Adds an action for the events; returns an id for removeTarget.
    TargetId addTarget(ControlEvents events, Action action);
    // The same, skipped once `target` is gone (targets are not owned).
    TargetId addTarget(std::weak_ptr<void> target, ControlEvents events, Action action);
    // Removes the events from every action; an action left with none goes.
    void removeTargets(ControlEvents events);
    void removeAllTargets();
    void sendActionsForControlEvents(ControlEvents events);

    // Tracking, for subclasses (sliders, switches); the location is in the
    // control's bounds space.
    virtual bool beginTracking(const Touch& touch);
    virtual bool continueTracking(const Touch& touch);
    virtual void endTracking(const Touch& touch);
    virtual void cancelTracking();

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    // A one-tap recogniser of an enclosing view does not take a tap meant
    // for the control.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    // Called when enabled, selected or highlighted changes; repaints by default.
    virtual void stateDidChange();

private:
    struct Target {
        TargetId id;
        ControlEvents events;
        bool guarded;
        std::weak_ptr<void> guard;
        Action action;
    };
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    int trackedTouch_ = -1;
    TargetId nextTargetId_ = 1;
    std::vector<Target> targets_;
};

} // namespace platform
