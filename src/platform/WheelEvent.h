#pragma once

#include <QPointF>
#include <Qt>

#include <functional>
#include <utility>

namespace platform {

class View;

// The mouse wheel or a trackpad, as the window hands it to the view under
// the pointer: a frame's input at a time, one direction at a time. Like a
// touch it goes up the view tree (`View::wheelMoved`): a view that acts on it
// takes it, one that does not passes it on to its superview, so the window
// needs to know nothing of what scrolls, turns or zooms.
class WheelEvent {
public:
    enum class Kind {
        Scroll,    // `distance` and `notches` along `orientation`
        Zoom,      // by `factor` about the pointer (Control + wheel, a trackpad's pinch)
        ZoomEnded, // to the view that took the zooms: the wheel rested, the trackpad lifted, the pointer left
    };

    // `distance` in points and `notches` of the wheel along `orientation`,
    // positive towards the end (the wheel turned towards the visitor); a
    // trackpad's small turns are fractions of a notch.
    static WheelEvent scroll(const QPointF& location, Qt::Orientation orientation, double distance, double notches,
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        WheelEvent e(Kind::Scroll, location, modifiers);
        e.orientation_ = orientation;
        e.distance_ = distance;
        e.notches_ = notches;
        return e;
    }
    static WheelEvent zoom(const QPointF& location, double factor, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        WheelEvent e(Kind::Zoom, location, modifiers);
        e.factor_ = factor;
        return e;
    }
    static WheelEvent zoomEnded() { return WheelEvent(Kind::ZoomEnded, QPointF(), Qt::NoModifier); }

    Kind kind() const { return kind_; }
    // Where the pointer is, in window points.
    QPointF locationInWindow() const { return location_; }
    // The keys held as the wheel turned: Shift (a vertical wheel turned
    // sideways), Control (a zoom).
    Qt::KeyboardModifiers modifiers() const { return modifiers_; }
    Qt::Orientation orientation() const { return orientation_; }
    double distance() const { return distance_; }
    double notches() const { return notches_; }
    double factor() const { return factor_; }

    // A view acting on the event takes it first, and then passes it on no
    // further.
    void take(View& view)
    {
        taker_ = &view;
        if (onTake_) {
            onTake_(view);
        }
    }
    View* taker() const { return taker_; }
    // The sender hears of the view that takes the event before that view acts.
    void setOnTake(std::function<void(View&)> onTake) { onTake_ = std::move(onTake); }

private:
    WheelEvent(Kind kind, const QPointF& location, Qt::KeyboardModifiers modifiers)
        : kind_(kind)
        , location_(location)
        , modifiers_(modifiers)
    {}

    Kind kind_;
    QPointF location_;
    Qt::KeyboardModifiers modifiers_;
    Qt::Orientation orientation_ = Qt::Vertical;
    double distance_ = 0;
    double notches_ = 0;
    double factor_ = 1.0;
    View* taker_ = nullptr;
    std::function<void(View&)> onTake_;
};

} // namespace platform
