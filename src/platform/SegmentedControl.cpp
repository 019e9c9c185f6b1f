/*
 * Draws a row of equal-width titled segments inside a rounded outline and keeps one selected
 * index, or kNoSegment. Each setter stores its value and asks for a redraw. Selection changes from
 * a touch only when it ends over a different segment, which then sends ValueChanged.
 */
#include "platform/SegmentedControl.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace platform {

namespace {
constexpr double kSegmentCornerRadius = 4;
constexpr double kLineWidth = 1;
} // namespace

SegmentedControl::SegmentedControl(const QStringList& titles, const QRectF& frame)
    : Control(frame)
    , titles_(titles)
{
    setOpaque(false);
}

SegmentedControl::~SegmentedControl() = default;

void SegmentedControl::setTitle(const QString& title, int index)
{
    if (index < 0 || index >= titles_.size())
        return;
    titles_[index] = title;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int index)
{
    // An out-of-range index, such as -1 or titles_.size(), clears the selection. Setting it from
    // code sends no ValueChanged.
    selected_ = index >= 0 && index < titles_.size() ? index : kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTintColor(const QColor& color)
{
    tint_ = color;
    setNeedsDisplay();
}

void SegmentedControl::setFont(const Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

QRectF SegmentedControl::rectForSegmentAtIndex(int index) const
{
    if (index < 0 || index >= titles_.size())
        return {};
    const QRectF b = bounds();
    // Segments split the bounds evenly: a width of 300 with 3 titles gives 100 each, so segment 2
    // starts at x + 200.
    const double width = b.width() / titles_.size();
    return QRectF(b.x() + width * index, b.y(), width, b.height());
}

int SegmentedControl::segmentAtPoint(const QPointF& point) const
{
    for (int i = 0; i < titles_.size(); ++i) {
        if (rectForSegmentAtIndex(i).contains(point))
            return i;
    }
    return kNoSegment;
}

void SegmentedControl::endTracking(const Touch& touch)
{
    const int index = segmentAtPoint(touch.locationInView(this));
    // A touch that ends outside every segment, or on the segment already selected, changes nothing
    // and sends nothing.
    if (index == kNoSegment || index == selected_)
        return;
    selected_ = index;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void SegmentedControl::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    if (titles_.isEmpty())
        return;
    // When disabled, the tint keeps its colour but drops to 0.4 alpha.
    const QColor tint = isEnabled() ? tint_ : QColor::fromRgbF(tint_.redF(), tint_.greenF(), tint_.blueF(), 0.4);
    // The outline is inset by half the line width so the whole stroke stays inside the bounds.
    const QRectF outline = bounds().adjusted(kLineWidth / 2, kLineWidth / 2, -kLineWidth / 2, -kLineWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(outline, kSegmentCornerRadius, kSegmentCornerRadius);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Clipping to the rounded shape lets the selected fill follow the corners of the end segments.
    painter.setClipPath(shape);
    if (selected_ != kNoSegment)
        painter.fillRect(rectForSegmentAtIndex(selected_), tint);
    if (isHighlighted() && isTouchInside())
        painter.fillRect(bounds(), QColor::fromRgbF(tint.redF(), tint.greenF(), tint.blueF(), 0.15));
    painter.setClipping(false);

    painter.setPen(QPen(tint, kLineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // Starting at 1 gives n titles n − 1 dividers, each on a segment's left edge.
    for (int i = 1; i < titles_.size(); ++i) {
        const double x = rectForSegmentAtIndex(i).left();
        painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
    }
    painter.setFont(font_.qfont());
    for (int i = 0; i < titles_.size(); ++i) {
        painter.setPen(i == selected_ ? QColor(Qt::white) : tint);
        painter.drawText(rectForSegmentAtIndex(i), Qt::AlignCenter, titles_.at(i));
    }
    painter.restore();
}

} // namespace platform
