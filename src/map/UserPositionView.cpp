/*
 * Builds the visitor's marker as two kSide-square layers, a grey round ring under the picture, and
 * starts the ring pulsing at once.
 */
#include "map/UserPositionView.h"

#include "platform/Animation.h"
#include "platform/Image.h"

#include <QTransform>

namespace {

struct UserPositionViewStyle {
    QColor ring = QColor::fromRgbF(0.2, 0.2, 0.2, 0.1);
    QString picture = QStringLiteral("userPosition.png");
    double pulse = 3.0; // seconds, one way
    double smallest = 0.1;
};

const UserPositionViewStyle& userPositionViewStyle()
{
    static const UserPositionViewStyle s;
    return s;
}

} // namespace

const QString UserPositionView::kRingAnimationKey = QStringLiteral("RingAni");

UserPositionView::UserPositionView()
    : platform::View(QRectF(0, 0, kSide, kSide))
{
    const UserPositionViewStyle& s = userPositionViewStyle();
    const QRectF whole(0, 0, kSide, kSide);
    ring_ = std::make_shared<platform::View>(whole);
    ring_->setBackgroundColor(s.ring);
    // Half the side, 39 points, turns the square into a circle.
    ring_->setCornerRadius(kSide / 2);
    addSubview(ring_);
    picture_ = std::make_shared<platform::ImageView>(whole);
    picture_->setImage(platform::Image::named(s.picture));
    addSubview(picture_);
    showRing();
}

void UserPositionView::showRing()
{
    // A pulse already under the key is left running, so repeated calls neither stack nor restart
    // it.
    if (ring_->animationForKey(kRingAnimationKey))
        return;
    const UserPositionViewStyle& s = userPositionViewStyle();
    platform::BasicAnimation pulse(QStringLiteral("transform"));
    pulse.setFromValue(QVariant::fromValue(QTransform()));
    // The ring shrinks from full size to a tenth over three seconds, grows back, and repeats
    // without end.
    pulse.setToValue(QVariant::fromValue(QTransform::fromScale(s.smallest, s.smallest)));
    pulse.setDuration(s.pulse);
    pulse.setAutoreverses(true);
    pulse.setRepeatCount(platform::BasicAnimation::kRepeatForever);
    ring_->addAnimation(kRingAnimationKey, pulse);
}
