#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <optional>

namespace platform {

class View;

namespace detail {

// Keeps the text input being typed into clear of the on-screen keyboard.
// The screens move their own forms for the keyboard first (they hear its
// notifications); what still lies under it then is brought into view: the
// whole popover that holds the input when it fits, else the input with the
// button that acts on it (a form's submit button under its fields) when both
// fit, else the input. It comes up by the least move:
// a scroll of the nearest scroll view on its way up that can take it, else a
// lift of the window's content it belongs to. A popover's input goes up with
// the view the popover hangs from. Geometry is taken where it comes to rest
// (a scroll view's running scroll at its end, a popover beside its anchor's
// resting place), so the screen's own move and this one make one motion.
// One such move is kept at a time and put back when the keyboard goes,
// unless something else has moved that view since.
class KeyboardAvoidance {
public:
    // Points kept between the input and the keyboard.
    static constexpr double kClearance = 8.0;

    // Brings `input` above `keyboardTop` (window points) over `duration`
    // seconds. With `mayLower` off, content already clear stays where it is
    // (the keyboard grew); with it on, the move is worked out afresh and may
    // be smaller than the one before (another input took the keys).
    void keepClear(View& input, double keyboardTop, double duration, bool mayLower);
    // Puts back the move made, over `duration` seconds.
    void restore(double duration);

private:
    struct Move {
        std::weak_ptr<View> view;
        bool scroll = false;
        QPointF baseOffset, setOffset;
        QTransform baseTransform, setTransform;
    };
    bool stillOurs() const;

    std::optional<Move> move_;
};

} // namespace detail
} // namespace platform
