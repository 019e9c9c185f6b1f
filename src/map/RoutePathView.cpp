/*
 * Draws a visit route as a white edge under an orange line. frameOf sizes the view to the points'
 * bounding box plus a lift, and inView shifts points by the smallest x and y so the line sits that
 * lift above them. Animated views add two ShapeViews after a delay and grow their strokes.
 * Otherwise draw paints each segment itself.
 */
#include "map/RoutePathView.h"

#include "platform/Clock.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

struct RoutePathViewStyle {
    double lift = 9; // the line runs this far above the points
    double edgeWidth = 6.0;
    double lineWidth = 3.0;
    QPointF shadowOffset{2, 2};
    double shadowOpacity = 0.3;
    double shadowRadius = 4.0;
    // Without animation.
    QPointF drawnShadowOffset{1, 1};
    double drawnShadowBlur = 6.0;
    double perPoint = 0.2;
    double base = 0.5;
    double longest = 3.0;
};

const RoutePathViewStyle& routePathViewStyle()
{
    static const RoutePathViewStyle s;
    return s;
}

} // namespace

double RoutePathView::drawingDuration(int count)
{
    const RoutePathViewStyle& s = routePathViewStyle();
    // For example, 4 points take 3 × 0.2 + 0.5 = 1.1 seconds, while 20 points would take 4.3 and
    // are capped at 3.0.
    return std::min((count - 1) * s.perPoint + s.base, s.longest);
}

QRectF RoutePathView::frameOf(const QList<InfoItemPtr>& points)
{
    // The minimums start at the largest double and the maximums at the lowest, so the first point
    // sets all four.
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    for (const InfoItemPtr& point : points) {
        const QPointF pt = point->pt();
        left = std::min(left, pt.x());
        top = std::min(top, pt.y());
        right = std::max(right, pt.x());
        bottom = std::max(bottom, pt.y());
    }
    // With no points, the result is an empty rectangle rather than the unset extremes.
    if (points.isEmpty())
        return {};
    const double lift = routePathViewStyle().lift;
    // Example: points (10, 40) and (50, 20) give a frame of (10, 11, 40, 29), with the 9-point
    // lift added above the topmost point.
    return QRectF(left, top - lift, right - left, bottom - top + lift);
}

RoutePathView::RoutePathView(QList<InfoItemPtr> dataArray, bool animated)
    : platform::View(frameOf(dataArray))
    , canAnimated_(animated)
    , dataArray_(std::move(dataArray))
{
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    setUserInteractionEnabled(false);
    const QRectF frame = this->frame();
    // In that example origin_ is (10, 20). inView maps (10, 20) to (0, 0), the view's top, which
    // is 9 points above it on the floor, and maps (10, 40) to (0, 20).
    origin_ = QPointF(frame.left(), frame.top() + routePathViewStyle().lift);
    if (!canAnimated_)
        return;
    for (const InfoItemPtr& point : dataArray_)
        points_.push_back(inView(*point));
    // A line needs two points; with fewer, the view stays empty.
    if (points_.size() < 2)
        return;
    // White first, so that the orange line lies over it.
    const std::weak_ptr<int> guard = alive_;
    // Both use the same delay with white queued first, so the white ShapeView is added first and
    // the orange one lies above it.
    platform::performAfterDelay(kLineDelay, guard, [this] { showLinesAnimation(Qt::white); });
    platform::performAfterDelay(kLineDelay, guard, [this] { showLinesAnimation(lineColor()); });
}

RoutePathView::~RoutePathView() = default;

QPointF RoutePathView::inView(const InfoItem& item) const { return item.pt() - origin_; }

void RoutePathView::showLinesAnimation(const QColor& colour)
{
    const RoutePathViewStyle& s = routePathViewStyle();
    // A zero frame: the layer draws outside its bounds.
    auto line = std::make_shared<platform::ShapeView>(QRectF());
    line->setBackgroundColor(Qt::transparent);
    line->setOpaque(false);
    addSubview(line);
    platform::ShapeLayer* layer = line->shapeLayer();
    layer->setStrokeColor(colour);
    layer->setFillColor(QColor());
    // Only exact white gets the wide shadowed edge; any other colour gets the narrow line.
    if (colour == QColor(Qt::white)) {
        layer->setLineWidth(s.edgeWidth);
        layer->setShadowColor(Qt::black);
        layer->setShadowOffset(s.shadowOffset);
        layer->setShadowOpacity(s.shadowOpacity);
        layer->setShadowRadius(s.shadowRadius);
    } else {
        layer->setLineWidth(s.lineWidth);
    }
    // strokeEnd runs from 0 to 1, so the stroke grows from the first point to the last.
    platform::BasicAnimation drawing(QStringLiteral("strokeEnd"));
    drawing.setFromValue(0.0);
    drawing.setToValue(1.0);
    drawing.setDuration(drawingDuration(int(points_.size())));
    layer->addAnimation(drawing, QStringLiteral("strokeEnd"));
    layer->setFillRule(Qt::OddEvenFill);
    layer->setPath(platform::ShapeLayer::polyline(points_));
    lines_.push_back(line);
}

void RoutePathView::draw(QPainter& painter, const QRectF& rect)
{
    platform::View::draw(painter, rect);
    // Animated views leave drawing to their ShapeViews, and a single point has no segment to draw.
    if (canAnimated_ || dataArray_.size() < 2)
        return;
    const RoutePathViewStyle& s = routePathViewStyle();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 1; i < dataArray_.size(); ++i) {
        const QPointF from = inView(*dataArray_[i - 1]);
        const QPointF to = inView(*dataArray_[i]);
        // A soft shadow under the white edge, then the orange line.
        QColor shade(0, 0, 0, 60);
        // The shadow pen is 6 + 6 / 2 = 9 points wide and offset by (1, 1).
        painter.setPen(QPen(shade, s.edgeWidth + s.drawnShadowBlur / 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from + s.drawnShadowOffset, to + s.drawnShadowOffset);
        painter.setPen(QPen(Qt::white, s.edgeWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
        painter.setPen(QPen(lineColor(), s.lineWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(from, to);
    }
    painter.restore();
}
