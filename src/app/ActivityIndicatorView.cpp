/*
 * Draws a spinner of twelve fading spokes and turns it with an endless rotation animation. Start
 * and stop toggle `animating_`, which together with `hidesWhenStopped_` decides whether the view
 * is hidden. The view starts stopped, so it starts hidden.
 */
#include "app/ActivityIndicatorView.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

const QString kSpinKey = QStringLiteral("spin");

// Only WhiteLarge gets 37 points; White, Gray and any other number get 20.
double sideForStyle(int style) { return style == ActivityIndicatorView::WhiteLarge ? 37.0 : 20.0; }

} // namespace

ActivityIndicatorView::ActivityIndicatorView(int style)
    : View(QRectF(0, 0, sideForStyle(style), sideForStyle(style)))
    , style_(style)
{
    setOpaque(false);
    // It passes touches through to the views beneath.
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    // Visible while animating whatever the flag; stopped, it hides only when the flag is set.
    setHidden(hides && !animating_);
}

void ActivityIndicatorView::startAnimating()
{
    // Repeat calls return here, so the rotation is never added twice.
    if (animating_) {
        return;
    }
    animating_ = true;
    setHidden(false);
    platform::BasicAnimation spin(QStringLiteral("transform.rotation"));
    spin.setFromValue(0.0);
    spin.setToValue(2 * M_PI);
    spin.setDuration(1.0);
    // One full turn (0 to 2π) per second, repeated until `stopAnimating` removes it by the same
    // key.
    spin.setRepeatCount(platform::BasicAnimation::kRepeatForever);
    addAnimation(kSpinKey, spin);
}

void ActivityIndicatorView::stopAnimating()
{
    if (!animating_) {
        return;
    }
    animating_ = false;
    removeAnimation(kSpinKey);
    if (hidesWhenStopped_) {
        setHidden(true);
    }
}

void ActivityIndicatorView::draw(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    const QRectF box = bounds();
    const double radius = std::min(box.width(), box.height()) / 2;
    // Only Gray draws grey; both white styles draw white.
    const QColor base = style_ == Gray ? QColor(128, 128, 128) : QColor(255, 255, 255);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    // Twelve spokes fading round the circle.
    for (int i = 0; i < 12; ++i) {
        QColor spoke = base;
        // Alpha runs from 0.25 for spoke 0 up to 1.0 for spoke 11.
        spoke.setAlphaF(0.25 + 0.75 * (i / 11.0));
        // With the 20-point side, radius 10 gives a 1.67 pen and a spoke from 5 to 8.75 points out
        // from the centre.
        painter.setPen(QPen(spoke, radius / 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius / 2), QPointF(0, -radius + radius / 8));
        // Twelve turns of 30 degrees close the circle; `restore` undoes the turns and the
        // translation.
        painter.rotate(30.0);
    }
    painter.restore();
}
