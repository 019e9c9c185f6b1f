/*
 * Implements a horizontal value slider as a Control built from five ImageView subviews: a picture
 * at each end, the two halves of the track, and the thumb. Pictures are kept per control state,
 * with a fallback to Normal. showPictures puts the pictures for the current state into the
 * subviews, and placeParts sets their frames from trackRectForBounds and thumbRectForBounds, which
 * is why every picture setter calls both in that order. setValue only clamps the value and moves
 * the parts; ValueChanged is sent only by touch tracking, which starts on the thumb and maps the
 * finger's x back to a value.
 */
#include "platform/Slider.h"

#include "platform/GestureRecognizer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Seconds for an animated setValue, the plain track's height, and the plain thumb's side in
// points.
constexpr double kSlide = 0.25;           // seconds, an animated setValue
constexpr double kPlainTrackHeight = 2.0; // points, a track without pictures
constexpr double kPlainThumbSide = 28.0;  // points, the drawn thumb
const QColor kPlainMinimumTrack{0, 122, 255};
const QColor kPlainMaximumTrack{183, 183, 183};

// The thumb shown when none was given: a white disc with a thin grey rim.
Image plainThumb()
{
    static const Image thumb = [] {
        // The plain thumb is drawn at 56 pixels square with scale 2; the 2-pixel inset keeps the
        // 1.5-wide rim inside the picture.
        const int side = int(kPlainThumbSide * 2);
        QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
        p.end();
        return Image::fromQImage(picture, 2.0);
    }();
    return thumb;
}

// Sets the frame only when it differs, so that a layout pass does not stop
// the slide of an animated setValue.
void place(View& view, const QRectF& frame)
{
    if (view.frame() != frame) {
        view.setFrame(frame);
    }
}

} // namespace

// The combined state flags are looked up as one key, then Normal, then a null Image. Example: a
// picture set only for Normal is also used while highlighted.
Image Slider::StateImages::forState(ControlStates state) const
{
    auto it = images.find(unsigned(state));
    if (it == images.end()) {
        it = images.find(unsigned(ControlState::Normal));
    }
    return it == images.end() ? Image() : it->second;
}

Slider::Slider(const QRectF& frame)
    : Control(frame)
    , minimumValueView_(std::make_shared<ImageView>())
    , maximumValueView_(std::make_shared<ImageView>())
    , minimumTrack_(std::make_shared<ImageView>())
    , maximumTrack_(std::make_shared<ImageView>())
    , thumb_(std::make_shared<ImageView>())
{
    setOpaque(false);
    for (const auto& part : {minimumValueView_, maximumValueView_, minimumTrack_, maximumTrack_, thumb_}) {
        addSubview(part);
    }
    showPictures();
    placeParts();
}

Slider::~Slider() = default;

void Slider::setValue(float value, bool animated)
{
    // The upper bound is never below the lower one, which std::clamp needs. Example: range 0 to 1
    // and value 2 gives 1.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    if (animated) {
        AnimationOptions options;
        options.beginFromCurrentState = true;
        options.allowUserInteraction = true;
        // Placing the parts inside the animation block makes the frame changes slide. Starting
        // from the current state lets a new slide continue from where the thumb is shown, and
        // touches keep working during the slide.
        View::animate(kSlide, 0, options, [this] { placeParts(); });
    } else {
        placeParts();
    }
}

void Slider::setMinimumValue(float value)
{
    // Raising the minimum above the maximum raises the maximum too. Example: range 0 to 1, value
    // 0.5 and setMinimumValue(2) give range 2 to 2 and value 2.
    minimum_ = value;
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
}

void Slider::setMaximumValue(float value)
{
    maximum_ = value;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
}

void Slider::setMinimumTrackImage(const Image& image, ControlStates state)
{
    // Pictures are stored under the exact state; the track height may change with them, so the
    // parts are placed again.
    minimumTrackImages_.images[unsigned(state)] = image;
    showPictures();
    placeParts();
}

Image Slider::minimumTrackImageForState(ControlStates state) const { return minimumTrackImages_.forState(state); }

void Slider::setMaximumTrackImage(const Image& image, ControlStates state)
{
    maximumTrackImages_.images[unsigned(state)] = image;
    showPictures();
    placeParts();
}

Image Slider::maximumTrackImageForState(ControlStates state) const { return maximumTrackImages_.forState(state); }

void Slider::setThumbImage(const Image& image, ControlStates state)
{
    thumbImages_.images[unsigned(state)] = image;
    showPictures();
    placeParts();
}

Image Slider::thumbImageForState(ControlStates state) const
{
    // The plain thumb is used only when no thumb picture is set for any state; otherwise a state
    // with neither its own picture nor a Normal one gets a null picture, and the empty thumb rect
    // then keeps beginTracking from starting.
    if (thumbImages_.images.empty()) {
        return plainThumb();
    }
    return thumbImages_.forState(state);
}

void Slider::setMinimumValueImage(const Image& image)
{
    minimumValueImage_ = image;
    showPictures();
    placeParts();
}

void Slider::setMaximumValueImage(const Image& image)
{
    maximumValueImage_ = image;
    showPictures();
    placeParts();
}

QSizeF Slider::thumbSize() const { return currentThumbImage().size(); }

// The track lies between the end pictures, is as tall as the taller track picture for the current
// state (2 points without pictures), and is centred vertically. Example: 200×30 bounds with no
// pictures give (0, 14, 200, 2).
QRectF Slider::trackRectForBounds(const QRectF& bounds) const
{
    const double left = bounds.left() + minimumValueImage_.size().width();
    const double right = bounds.right() - maximumValueImage_.size().width();
    double height = std::max(minimumTrackImageForState(state()).size().height(),
                             maximumTrackImageForState(state()).size().height());
    if (height <= 0) {
        height = kPlainTrackHeight;
    }
    return QRectF(left, bounds.center().y() - height / 2, std::max(0.0, right - left), height);
}

// The thumb travels the track width minus its own width, so it stays inside the track. Example:
// track at 0 with width 200, thumb width 28, range 0 to 1 and value 0.5 give travel 172 and x =
// 86. A zero range puts the thumb at the left.
QRectF Slider::thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect, float value) const
{
    (void)bounds;
    const QSizeF size = thumbSize();
    const double span = double(maximum_) - double(minimum_);
    const double fraction = span > 0 ? (double(value) - double(minimum_)) / span : 0.0;
    const double travel = std::max(0.0, trackRect.width() - size.width());
    const double x = trackRect.left() + fraction * travel;
    return QRectF(x, trackRect.center().y() - size.height() / 2, size.width(), size.height());
}

QRectF Slider::thumbRect() const
{
    const QRectF b = bounds();
    return thumbRectForBounds(b, trackRectForBounds(b), value_);
}

void Slider::layoutSubviews() { placeParts(); }

// The two track halves meet at the thumb's centre; the end pictures keep their own size at the
// edges of the bounds.
void Slider::placeParts()
{
    const QRectF b = bounds();
    const QRectF track = trackRectForBounds(b);
    const QRectF thumb = thumbRectForBounds(b, track, value_);
    const double split = thumb.center().x();
    place(*minimumTrack_, QRectF(track.left(), track.top(), split - track.left(), track.height()));
    place(*maximumTrack_, QRectF(split, track.top(), track.right() - split, track.height()));
    place(*thumb_, thumb);
    const QSizeF low = minimumValueImage_.size();
    const QSizeF high = maximumValueImage_.size();
    place(*minimumValueView_, QRectF(b.left(), b.center().y() - low.height() / 2, low.width(), low.height()));
    place(*maximumValueView_,
          QRectF(b.right() - high.width(), b.center().y() - high.height() / 2, high.width(), high.height()));
}

void Slider::showPictures()
{
    const ControlStates s = state();
    const Image low = minimumTrackImageForState(s);
    const Image high = maximumTrackImageForState(s);
    minimumTrack_->setImage(low);
    maximumTrack_->setImage(high);
    // Without track pictures the track is drawn in plain colours.
    const bool plain = minimumTrackImages_.images.empty() && maximumTrackImages_.images.empty();
    minimumTrack_->setBackgroundColor(plain ? kPlainMinimumTrack : QColor());
    maximumTrack_->setBackgroundColor(plain ? kPlainMaximumTrack : QColor());
    thumb_->setImage(currentThumbImage());
    minimumValueView_->setImage(minimumValueImage_);
    maximumValueView_->setImage(maximumValueImage_);
}

void Slider::stateDidChange()
{
    // Highlighting or disabling may select other pictures, and so another size.
    Control::stateDidChange();
    showPictures();
    placeParts();
}

// Inverts thumbRectForBounds and removes the offset where the thumb was grabbed, so the thumb does
// not jump. Example: track at 0, width 200, thumb width 28, grabbed 4 to the right of its centre,
// and a finger at x = 104 give (104 − 4 − 0 − 14) / 172 = 0.5.
float Slider::valueForLocation(double x) const
{
    const QRectF track = trackRectForBounds(bounds());
    const double travel = track.width() - thumbSize().width();
    if (travel <= 0) {
        return minimum_;
    }
    const double fraction = std::clamp((x - grabOffset_ - track.left() - thumbSize().width() / 2) / travel, 0.0, 1.0);
    return float(double(minimum_) + fraction * (double(maximum_) - double(minimum_)));
}

bool Slider::beginTracking(const Touch& touch)
{
    const QPointF p = touch.locationInView(this);
    const QRectF thumb = thumbRect();
    // A touch off the thumb, or with no thumb picture, starts no tracking.
    if (thumb.isEmpty() || !thumb.contains(p)) {
        return false;
    }
    grabOffset_ = p.x() - thumb.center().x();
    return true;
}

bool Slider::continueTracking(const Touch& touch)
{
    const float before = value_;
    setValue(valueForLocation(touch.locationInView(this).x()));
    // A continuous slider reports each change during the drag; a non-continuous one waits for
    // endTracking.
    if (continuous_ && value_ != before) {
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

void Slider::endTracking(const Touch& touch)
{
    const float before = value_;
    setValue(valueForLocation(touch.locationInView(this).x()));
    // A non-continuous slider always reports once on lift, even when the value is unchanged; a
    // continuous one reports only if the last move changed the value.
    if (!continuous_ || value_ != before) {
        sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
}

bool Slider::gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
{
    // Only a tap on the thumb is the slider's own.
    if (recognizer.view() != this && dynamic_cast<TapGestureRecognizer*>(&recognizer)) {
        // A tap recognizer of another view, such as an ancestor, may not begin over the thumb, so
        // that a tap there stays with the slider; all other recognizers may begin.
        return !thumbRect().contains(recognizer.locationInView(this));
    }
    return true;
}

} // namespace platform
