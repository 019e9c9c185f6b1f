/*
 * Draws a bar button sign as three lines and an optional circle in a unit square centred on the
 * button, and morphs between signs. sign gives each style's geometry. setButtonStyle starts a
 * morph animation whose progress, from 0 to 1, shownSign uses to mix from_ toward the new style,
 * and draw paints whatever shownSign returns. Because from_ is taken from the sign shown at that
 * moment, a restyle in mid-morph continues from where the lines are.
 */
#include "platform/AnimatedBarButton.h"

#include <QPainter>

#include <algorithm>

namespace platform {

namespace {

const QString kMorphKey = QStringLiteral("morph");

// Moves each end point linearly: at t = 0.5, a start point at (-0.35, 0) moving toward (-0.33, 0)
// lands at (-0.34, 0).
QLineF mix(const QLineF& a, const QLineF& b, double t)
{
    return QLineF(a.p1() + (b.p1() - a.p1()) * t, a.p2() + (b.p2() - a.p2()) * t);
}

AnimatedBarButton::Sign mix(const AnimatedBarButton::Sign& a, const AnimatedBarButton::Sign& b, double t)
{
    AnimatedBarButton::Sign s;
    for (size_t i = 0; i < s.lines.size(); ++i)
        s.lines[i] = mix(a.lines[i], b.lines[i], t);
    // The circle's opacity is mixed too, so it fades in toward CircledClose, whose value is 1.
    s.circle = a.circle + (b.circle - a.circle) * t;
    return s;
}

} // namespace

AnimatedBarButton::AnimatedBarButton(const QRectF& frame, BarButtonStyle style)
    : Control(frame)
    , style_(style)
    , from_(sign(style))
{}

AnimatedBarButton::~AnimatedBarButton() = default;

AnimatedBarButton::Sign AnimatedBarButton::sign(BarButtonStyle style)
{
    // The lines are listed so that each one travels a short way between
    // signs: top bar, arrow's upper stroke and one diagonal share a slot, as
    // do the middle bar and the shaft, the bottom bar and the lower stroke.
    switch (style) {
    case BarButtonStyle::CircledClose:
        // The first two lines are the same diagonal, so the middle bar collapses onto it.
        return Sign{{QLineF(-0.2, -0.2, 0.2, 0.2), QLineF(-0.2, -0.2, 0.2, 0.2), QLineF(-0.2, 0.2, 0.2, -0.2)}, 1.0};
    case BarButtonStyle::Back:
        return Sign{{QLineF(-0.33, 0, -0.05, -0.28), QLineF(-0.33, 0, 0.35, 0), QLineF(-0.33, 0, -0.05, 0.28)}, 0.0};
    case BarButtonStyle::Menu:
        break;
    }
    // Menu, and any value the switch does not return for, gets three horizontal bars.
    return Sign{{QLineF(-0.35, -0.25, 0.35, -0.25), QLineF(-0.35, 0, 0.35, 0), QLineF(-0.35, 0.25, 0.35, 0.25)}, 0.0};
}

bool AnimatedBarButton::isMorphing() const { return animatedValue(kMorphKey).isValid(); }

AnimatedBarButton::Sign AnimatedBarButton::shownSign() const
{
    const QVariant progress = animatedValue(kMorphKey);
    if (!progress.isValid())
        return sign(style_);
    return mix(from_, sign(style_), progress.toDouble());
}

void AnimatedBarButton::setButtonStyle(BarButtonStyle style, bool animated)
{
    // Read before style_ changes, so it still reflects the old target or the morph in progress.
    const Sign shown = shownSign();
    style_ = style;
    removeAnimation(kMorphKey);
    if (animated) {
        from_ = shown;
        BasicAnimation morph(kMorphKey);
        morph.setFromValue(0.0);
        morph.setToValue(1.0);
        morph.setDuration(kMorphDuration);
        morph.setTimingFunction(TimingFunction::easeInEaseOut());
        addAnimation(kMorphKey, morph);
    } else {
        from_ = sign(style);
    }
    setNeedsDisplay();
}

void AnimatedBarButton::setLineWidth(double width)
{
    lineWidth_ = width;
    setNeedsDisplay();
}

void AnimatedBarButton::setLineColor(const QColor& color)
{
    lineColor_ = color;
    setNeedsDisplay();
}

void AnimatedBarButton::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    const QRectF b = bounds();
    // The unit square spans the shorter side, less room for the line's width.
    const double side = std::max(0.0, std::min(b.width(), b.height()) - lineWidth_);
    if (side <= 0)
        return;
    const Sign s = shownSign();
    QColor colour = lineColor_;
    if (isHighlighted())
        colour.setAlphaF(colour.alphaF() * 0.4);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(b.center());
    painter.scale(side, side);
    // The pen width is divided by side because the painter is scaled by side, so the stroke comes
    // out lineWidth_ points wide.
    QPen pen(colour, lineWidth_ / side, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : s.lines)
        painter.drawLine(line);
    if (s.circle > 0) {
        painter.setOpacity(painter.opacity() * s.circle);
        // A radius of 0.5 makes the circle's diameter the whole square.
        painter.drawEllipse(QPointF(0, 0), 0.5, 0.5);
    }
    painter.restore();
}

} // namespace platform
