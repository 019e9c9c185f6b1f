#pragma once

#include "platform/Slider.h"

// An upright slider: a slider turned a quarter turn counter-clockwise, so its
// minimum lies at the bottom and its maximum at the top, filling the frame it
// was given. Every picture handed to it is first turned a quarter turn
// clockwise, so pictures drawn upright show upright.
class VerticalSlider : public platform::Slider {
public:
    explicit VerticalSlider(const QRectF& frame = {});

    // Turns the slider and re-applies the pictures it already holds.
    void initVerticalSlider();

    void setMinimumTrackImage(const platform::Image& image,
                              platform::ControlStates state = platform::ControlState::Normal);
    void setMaximumTrackImage(const platform::Image& image,
                              platform::ControlStates state = platform::ControlState::Normal);
    void setThumbImage(const platform::Image& image, platform::ControlStates state = platform::ControlState::Normal);
    void setMinimumValueImage(const platform::Image& image);
    void setMaximumValueImage(const platform::Image& image);

    // A w x h picture drawn turned clockwise into an h x w picture of the same
    // scale; no picture gives no picture.
    static platform::Image rotatedImage(const platform::Image& image);
};
