#pragma once

#include "platform/Control.h"
#include "platform/Image.h"
#include "platform/ImageView.h"

#include <map>
#include <memory>

namespace platform {

// A horizontal slider: a value between a minimum and a maximum (32-bit
// floats), a track split at the thumb into a minimum part (left) and a
// maximum part (right), each a stretched picture, a thumb picture, and
// optional pictures at both ends. Pictures are set per state; a state without
// its own shows the normal state's. A thumb set to an empty picture shows no
// thumb; with no thumb picture at all a plain round thumb is drawn.
//
// Only a touch that lands on the thumb moves it; the value then follows the
// finger along the track (in the slider's own bounds, so a turned slider
// works the same) and "value changed" is sent while the thumb moves, or once
// when the finger lifts when the slider is not continuous. A single tap on the
// thumb is kept from the tap recognisers of enclosing views; a tap elsewhere
// on the slider is theirs.
class Slider : public Control {
public:
    explicit Slider(const QRectF& frame = {});
    ~Slider() override;

    float value() const { return value_; }
    // Limited to the range; `animated` slides the thumb there.
    void setValue(float value, bool animated = false);
    float minimumValue() const { return minimum_; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float value);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    void setMinimumTrackImage(const Image& image, ControlStates state = ControlState::Normal);
    Image minimumTrackImageForState(ControlStates state) const;
    void setMaximumTrackImage(const Image& image, ControlStates state = ControlState::Normal);
    Image maximumTrackImageForState(ControlStates state) const;
    void setThumbImage(const Image& image, ControlStates state = ControlState::Normal);
    Image thumbImageForState(ControlStates state) const;
    Image currentThumbImage() const { return thumbImageForState(state()); }
    void setMinimumValueImage(const Image& image);
    Image minimumValueImage() const { return minimumValueImage_; }
    void setMaximumValueImage(const Image& image);
    Image maximumValueImage() const { return maximumValueImage_; }

    // Where the parts go, in the slider's bounds, for the model value.
    QRectF trackRectForBounds(const QRectF& bounds) const;
    QRectF thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect, float value) const;
    QRectF thumbRect() const;

    // The parts as views (tests and subclasses read them).
    const std::shared_ptr<ImageView>& thumbView() const { return thumb_; }
    const std::shared_ptr<ImageView>& minimumTrackView() const { return minimumTrack_; }
    const std::shared_ptr<ImageView>& maximumTrackView() const { return maximumTrack_; }

    void layoutSubviews() override;
    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

protected:
    void stateDidChange() override;

private:
    struct StateImages {
        std::map<unsigned, Image> images;
        Image forState(ControlStates state) const;
    };
    void placeParts();
    void showPictures();
    QSizeF thumbSize() const;
    float valueForLocation(double x) const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    StateImages minimumTrackImages_;
    StateImages maximumTrackImages_;
    StateImages thumbImages_;
    Image minimumValueImage_;
    Image maximumValueImage_;
    std::shared_ptr<ImageView> minimumValueView_;
    std::shared_ptr<ImageView> maximumValueView_;
    std::shared_ptr<ImageView> minimumTrack_;
    std::shared_ptr<ImageView> maximumTrack_;
    std::shared_ptr<ImageView> thumb_;
    // Between the finger and the thumb's centre along the track.
    double grabOffset_ = 0;
};

} // namespace platform
