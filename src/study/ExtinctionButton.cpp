/*
 * Builds a map marker from two round subviews that ignore touches: a faint fixed dot and a halo
 * that is hidden except while it pulses. The constructor lays out both views and arms the first
 * timer. Each firing runs play, which animates the halo once through showHalo and arms the next
 * firing, so nextPlay_ holds at most one pending pulse.
 */
#include "study/ExtinctionButton.h"

#include "platform/Animation.h"
#include "platform/Random.h"

namespace {

struct ExtinctionButtonStyle {
    QSizeF halo{18, 18};
    QColor haloColour{255, 238, 0, 102}; // alpha 0.4
    double haloCorner = 9;
    QSizeF dot{6, 6};
    QColor dotColour{255, 238, 0};
    double dotCorner = 3;
    double dotAlpha = 0.4;

    double pulse = 2.5; // seconds
    double haloStartScale = 0.5;
    QString pulseKey = QStringLiteral("halo");
};

const ExtinctionButtonStyle& extinctionButtonStyle()
{
    static const ExtinctionButtonStyle s;
    return s;
}

QRectF centredIn(const QRectF& bounds, const QSizeF& size)
{
    // Centres a rect of the given size in bounds: in a 44 x 44 marker the centre is (22, 22), so
    // the 18 x 18 halo gets the origin (13, 13).
    return QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QVariant scale(double s) { return QVariant::fromValue(QTransform::fromScale(s, s)); }

} // namespace

ExtinctionButton::ExtinctionButton(const QRectF& frame, ExtinctionItemPtr extinction)
    : platform::Button(frame)
    , extinctionItem_(std::move(extinction))
{
    initializeUI();
    // Whole seconds, so that markers made together still pulse apart.
    scheduleNextPlay(double(platform::random32() % 10));
}

// The pending pulse's callback captures this, so it is cancelled together with the marker.
ExtinctionButton::~ExtinctionButton() { platform::Clock::shared().cancel(nextPlay_); }

void ExtinctionButton::initializeUI()
{
    const ExtinctionButtonStyle& s = extinctionButtonStyle();
    halo_ = std::make_shared<platform::View>(centredIn(bounds(), s.halo));
    halo_->setBackgroundColor(s.haloColour);
    halo_->setCornerRadius(s.haloCorner);
    halo_->setClipsToBounds(true);
    halo_->setUserInteractionEnabled(false);
    halo_->setAlpha(0); // invisible between pulses
    addSubview(halo_);
    dot_ = std::make_shared<platform::View>(centredIn(bounds(), s.dot));
    dot_->setBackgroundColor(s.dotColour);
    dot_->setCornerRadius(s.dotCorner);
    dot_->setClipsToBounds(true);
    dot_->setUserInteractionEnabled(false);
    dot_->setAlpha(s.dotAlpha);
    addSubview(dot_);
}

void ExtinctionButton::scheduleNextPlay(double seconds)
{
    // Cancelling first means a second call replaces the pending pulse instead of adding another.
    platform::Clock::shared().cancel(nextPlay_);
    nextPlay_ = platform::performAfterDelay(seconds, [this] {
        // Cleared before play runs, so the id of a timer that has already fired is not kept.
        nextPlay_ = 0;
        play();
    });
}

void ExtinctionButton::play()
{
    showHalo();
    // random32() % 100 + 30 lies from 30 to 129, so the next pulse comes 3.0 to 12.9 s later.
    scheduleNextPlay(double(platform::random32() % 100 + 30) / 10.0);
}

void ExtinctionButton::showHalo()
{
    const ExtinctionButtonStyle& s = extinctionButtonStyle();
    // The old animations are dropped and the halo restarts from alpha 0. The stored alpha stays 0,
    // so the halo is invisible again once the group ends.
    halo_->removeAllAnimations();
    halo_->setAlpha(0);

    platform::KeyframeAnimation glow(QStringLiteral("opacity"));
    glow.setValues({0.0, 1.0, 0.0});
    glow.setKeyTimes({0.0, 0.5, 1.0});
    platform::KeyframeAnimation swell(QStringLiteral("transform"));
    // The halo ends at a scale of 1.2 to 2.4: random32() % 13 gives 0 to 12, plus 12 gives 12 to
    // 24, divided by 10.
    const double to = double(platform::random32() % 13 + 12) / 10.0;
    swell.setValues({scale(s.haloStartScale), scale(to)});
    swell.setKeyTimes({0.0, 1.0});
    platform::AnimationGroup pulse;
    pulse.setDuration(s.pulse);
    pulse.setAnimations({glow, swell});
    halo_->addAnimation(s.pulseKey, pulse);
}
