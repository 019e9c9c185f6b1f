#pragma once

#include <Qt>

namespace platform {

// A view that the mouse wheel and a trackpad move, as the window routes them
// (once a frame, each direction to the nearest view under the pointer that
// moves that way): scroll views, and views that turn by themselves such as
// the carousel.
class WheelScrolling {
public:
    virtual ~WheelScrolling() = default;
    virtual bool canScrollByWheel(Qt::Orientation orientation) const = 0;
    // `distance` in points and `notches` of the wheel along `orientation`
    // (positive: towards the end); a view that turns page by page counts the
    // notches, which add up across calls.
    virtual void scrollByWheel(Qt::Orientation orientation, double distance, double notches) = 0;
};

} // namespace platform
