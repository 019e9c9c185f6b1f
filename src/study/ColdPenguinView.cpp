/*
 * Runs the cold-penguin game around a vertical slider from 0 to 1. Its value tints the view red
 * with that alpha, shows a rounded cap over the track's top only at exactly 1, and from 0.5 up
 * makes an arrow blink. valueDidChange is the one place that applies the value. The slider's
 * value-changed action, taps in the band beside the track, the constructor and the move into a
 * window all call it. The repeating timer lives in arrowTimer_ and is stopped below 0.5, on
 * leaving the window and in the destructor.
 */
#include "study/ColdPenguinView.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The cold penguin, in points.
struct ColdPenguinViewStyle {
    QRectF slider{795.5, 173, 14, 296};
    float startValue = 0.3f;
    QRectF cap{795.5, 173, 14, 10};
    double capCornerRadius = 6;
    QRectF arrow{245, 210, 320, 150};
    // The band beside the track that takes taps (bounds excluded).
    double bandLeft = 770;
    double bandRight = 840;
    double trackTop = 173;
    double trackBottom = 469;
    // Equals trackBottom minus trackTop; taps map onto this length.
    double trackLength = 296;
    // A little over 1 so that the top of the band reaches the maximum.
    double tapFactor = 1.01;
    float blinkFrom = 0.5f;
    double blink = 0.75; // seconds
};

const ColdPenguinViewStyle& coldPenguinViewStyle()
{
    static const ColdPenguinViewStyle s;
    return s;
}

// The cap's outline: its bounds with the two top corners rounded.
class RoundedTopMask : public platform::View {
public:
    RoundedTopMask(const QRectF& frame, double radius)
        : platform::View(frame)
        , radius_(radius)
    {
        setOpaque(false);
    }

    void draw(QPainter& painter, const QRectF& rect) override
    {
        (void)rect;
        const QRectF b = bounds();
        QPainterPath outline;
        outline.moveTo(b.bottomLeft());
        outline.lineTo(b.left(), b.top() + radius_);
        // Starts at the arc rectangle's left point (180 degrees) and sweeps -90 to its top point,
        // rounding the top-left corner; the second arc goes from top to right.
        outline.arcTo(QRectF(b.left(), b.top(), 2 * radius_, 2 * radius_), 180, -90);
        outline.lineTo(b.right() - radius_, b.top());
        outline.arcTo(QRectF(b.right() - 2 * radius_, b.top(), 2 * radius_, 2 * radius_), 90, -90);
        outline.lineTo(b.bottomRight());
        outline.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, Qt::black);
    }

private:
    double radius_;
};

} // namespace

ColdPenguinView::ColdPenguinView(const QRectF& frame)
    : platform::View(frame)
{
    const ColdPenguinViewStyle& st = coldPenguinViewStyle();
    auto background = std::make_shared<platform::ImageView>(bounds());
    background->setImage(platform::Image::named(QStringLiteral("cold_back.png")));
    addSubview(background);

    verSlider_ = std::make_shared<VerticalSlider>(st.slider);
    verSlider_->setMinimumTrackImage(platform::Image::named(QStringLiteral("cold_max.png")));
    verSlider_->setMaximumTrackImage(platform::Image::named(QStringLiteral("cold_min.png")));
    const platform::Image thumb = platform::Image::named(QStringLiteral("cold_thumb.png"));
    verSlider_->setThumbImage(thumb, platform::ControlState::Normal);
    verSlider_->setThumbImage(thumb, platform::ControlState::Highlighted);
    verSlider_->setMinimumValue(0);
    verSlider_->setMaximumValue(1);
    verSlider_->setValue(st.startValue);
    addSubview(verSlider_);

    maskImageView_ = std::make_shared<platform::ImageView>(st.cap);
    maskImageView_->setImage(platform::Image::named(QStringLiteral("cold_mask.png")));
    maskImageView_->setMaskView(
        std::make_shared<RoundedTopMask>(QRectF(QPointF(0, 0), st.cap.size()), st.capCornerRadius));
    maskImageView_->setClipsToBounds(true);
    maskImageView_->setHidden(true);
    addSubview(maskImageView_);

    arrowImageView_ = std::make_shared<platform::ImageView>(st.arrow);
    arrowImageView_->setImage(platform::Image::named(QStringLiteral("cold_arrow.png")));
    arrowImageView_->setAlpha(0);
    addSubview(arrowImageView_);

    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [this](platform::GestureRecognizer& recognizer) { didTap(recognizer); }));

    // Applied once before the action is added, so the start value 0.3 already sets the tint; it
    // starts no blinking because 0.3 is under 0.5.
    valueDidChange();
    // The slider and its actions live and die with the game.
    verSlider_->addTarget(platform::ControlEvent::ValueChanged, [this](platform::Control&) { valueDidChange(); });
}

ColdPenguinView::~ColdPenguinView() { stopBlinking(); }

void ColdPenguinView::valueDidChange()
{
    const float v = verSlider_->value();
    setBackgroundColor(QColor::fromRgbF(1, 0, 0, v));
    // Exact float comparison: a value of 0.999 leaves the cap hidden.
    maskImageView_->setHidden(v != 1.0f);
    if (v < coldPenguinViewStyle().blinkFrom) {
        stopBlinking();
        arrowImageView_->setAlpha(0);
        return;
    }
    // Started once; later changes above the middle leave the blinking alone.
    if (arrowTimer_ || !window())
        return;
    arrowImageView_->setAlpha(1);
    // The repeating timer captures a weak pointer so that it does not keep the view alive.
    const std::weak_ptr<ColdPenguinView> weak = std::static_pointer_cast<ColdPenguinView>(sharedView());
    arrowTimer_ = platform::Timer::scheduled(coldPenguinViewStyle().blink, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->arrowBlink();
    });
}

void ColdPenguinView::arrowBlink()
{
    // The model alpha is the target of the last fade, so the arrow fades out
    // and in without pause.
    const double target = arrowImageView_->alpha() != 0 ? 0.0 : 1.0;
    platform::View::animate(coldPenguinViewStyle().blink, [&] { arrowImageView_->setAlpha(target); });
}

void ColdPenguinView::didTap(platform::GestureRecognizer& recognizer)
{
    const ColdPenguinViewStyle& st = coldPenguinViewStyle();
    const QPointF p = recognizer.locationInView(this);
    // Strict bounds on both axes: a tap exactly on the track's top or bottom, or on the band's
    // edges, is ignored.
    if (!(p.y() > st.trackTop && p.y() < st.trackBottom && p.x() > st.bandLeft && p.x() < st.bandRight))
        return;
    // A tap at y 321 gives r = 148 / 296 = 0.5 and a value of 0.505; a tap at y 174 gives r ≈
    // 0.997 and a value of about 1.007.
    const double r = (st.trackBottom - p.y()) / st.trackLength;
    verSlider_->setValue(float(st.tapFactor * r), true);
    // Applied here as well; a second run changes nothing new, as the timer is started only once.
    valueDidChange();
}

void ColdPenguinView::didMoveToWindow()
{
    if (window())
        valueDidChange();
    else
        stopBlinking();
}

void ColdPenguinView::stopBlinking()
{
    if (!arrowTimer_)
        return;
    // Invalidated and not just released, so the repeating timer stops firing; the reset lets a
    // later rise past 0.5 start a new one.
    arrowTimer_->invalidate();
    arrowTimer_.reset();
}
