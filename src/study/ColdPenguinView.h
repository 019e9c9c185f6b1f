#pragma once

#include "study/VerticalSlider.h"

#include "platform/Clock.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"

#include <memory>

// The cold-penguin game: a picture with an upright temperature slider at its
// right. The warmer, the redder the scene (the view's own background shows
// through the picture); from the middle of the scale up an arrow blinks; at
// the very top a rounded cap closes the track. The visitor drags the thumb or
// taps beside the track. No score, no end.
//
// The look-and-study page creates it with the frame (0, 0, 1024, 658) and adds
// it; it reads nothing back.
class ColdPenguinView : public platform::View {
public:
    explicit ColdPenguinView(const QRectF& frame);
    ~ColdPenguinView() override;

    // Applies the slider's value: tint, cap and arrow.
    void valueDidChange();
    // Tap-to-set beside the track.
    void didTap(platform::GestureRecognizer& recognizer);
    void arrowBlink();

    const std::shared_ptr<VerticalSlider>& verSlider() const { return verSlider_; }
    const std::shared_ptr<platform::ImageView>& maskImageView() const { return maskImageView_; }
    const std::shared_ptr<platform::ImageView>& arrowImageView() const { return arrowImageView_; }
    // Present exactly while the arrow blinks.
    const std::shared_ptr<platform::Timer>& arrowTimer() const { return arrowTimer_; }

    // platform::View: the blinking stops while the view is off screen.
    void didMoveToWindow() override;

private:
    void stopBlinking();

    std::shared_ptr<VerticalSlider> verSlider_;
    std::shared_ptr<platform::ImageView> maskImageView_;
    std::shared_ptr<platform::ImageView> arrowImageView_;
    std::shared_ptr<platform::Timer> arrowTimer_;
};
