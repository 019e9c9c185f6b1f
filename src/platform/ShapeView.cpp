/*
 * Draws a ShapeLayer's path, with fill, a trimmed stroke and an optional soft shadow, on a
 * graphics item owned by a ShapeView. Each ShapeLayer setter stores its value and calls changed(),
 * which reaches ShapeView::shapeChanged and then ShapeItem::refresh, so the item's bounding rect
 * and repaint always follow the layer. strokeStart and strokeEnd are read through the view's
 * animated values, and ShapeView::animatedValueChanged refreshes the item on each animation step
 * of those two keys. Animations themselves are stored and run by the view; the layer only forwards
 * them.
 */
#include "platform/ShapeView.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <map>

namespace platform {

namespace detail {

// Paints the shape as a child of the view's layer item, so that it shows
// also where it reaches beyond the view's bounds. It stays below the items
// of the view's subviews.
class ShapeItem : public QGraphicsItem {
public:
    explicit ShapeItem(ShapeLayer* shape, QGraphicsItem* parent)
        : QGraphicsItem(parent)
        , shape_(shape)
    {
        // Accepting no mouse buttons means presses fall through to the items under the shape.
        setAcceptedMouseButtons(Qt::NoButton);
        // The very low z value puts the shape beneath sibling items that keep an ordinary z value.
        setZValue(-1e9);
        refresh();
    }

    QRectF boundingRect() const override { return rect_; }

    // Grows the path's control-point rect by lineWidth + 2 on each side, then unites it with a
    // shadow copy shifted by the offset and grown by shadowRadius + 1. Example: control rect
    // (0,0)-(100,50) with width 1 gives (-3,-3)-(103,53); offset (0,-3) and radius 3 give a shadow
    // rect of (-7,-10)-(107,54), so the union is (-7,-10)-(107,54).
    void refresh()
    {
        QRectF r = shape_->path().controlPointRect();
        const double g = shape_->lineWidth() + 2;
        r.adjust(-g, -g, g, g);
        if (shape_->shadowOpacity() > 0) {
            const double s = shape_->shadowRadius() + 1;
            r = r.united(r.translated(shape_->shadowOffset()).adjusted(-s, -s, s, s));
        }
        if (r != rect_) {
            // Qt requires prepareGeometryChange before the bounding rect changes, so that the
            // scene's index stays correct; it is skipped when the rect is unchanged.
            prepareGeometryChange();
            rect_ = r;
        }
        // Repaints even when the rect is unchanged, since a colour or trim change keeps the same
        // geometry.
        update();
    }

    // The drawing order is the shadow, then the fill of the whole path, then the stroke of only
    // the trimmed part from visibleStrokePath.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QPainterPath path = shape_->path();
        if (path.isEmpty()) {
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath filled = path;
        filled.setFillRule(shape_->fillRule());
        const QPainterPath stroke = shape_->visibleStrokePath();
        // Stroking needs a valid colour, a positive width and a non-empty trimmed path; a fully
        // trimmed stroke draws nothing while the fill is still drawn.
        const bool stroking = shape_->strokeColor().isValid() && shape_->lineWidth() > 0 && !stroke.isEmpty();
        const bool filling = shape_->fillColor().isValid() && shape_->fillColor().alpha() > 0;
        if (shape_->shadowOpacity() > 0 && shape_->shadowColor().isValid()) {
            // A soft shadow from a few widening, faint strokes.
            const int steps = std::max(1, int(std::ceil(shape_->shadowRadius())));
            QColor c = shape_->shadowColor();
            // The per-pass alpha is split over the passes and scaled by 1.5. Example: radius 3,
            // opacity 0.5 and opaque black give 3 passes at alpha 0.25 each.
            c.setAlphaF(float(std::clamp(shape_->shadowOpacity() * c.alphaF() / steps * 1.5, 0.0, 1.0)));
            painter->save();
            painter->translate(shape_->shadowOffset());
            // The widest stroke is drawn first and the narrowest last; the fill is repeated
            // unchanged on each pass, so its shadow grows darker with more passes rather than
            // wider.
            for (int i = steps; i >= 1; --i) {
                const double grow = shape_->shadowRadius() * double(i) / steps;
                if (filling) {
                    painter->fillPath(filled, c);
                }
                if (stroking) {
                    painter->strokePath(stroke, pen(c, shape_->lineWidth() + grow));
                }
            }
            painter->restore();
        }
        if (filling) {
            painter->fillPath(filled, shape_->fillColor());
        }
        if (stroking) {
            painter->strokePath(stroke, pen(shape_->strokeColor(), shape_->lineWidth()));
        }
        painter->restore();
    }

private:
    // Builds a pen of the given width that carries the layer's cap and join mapped to Qt's styles.
    QPen pen(const QColor& c, double width) const
    {
        QPen p(c, width);
        switch (shape_->lineCap()) {
        case LineCap::Butt:
            p.setCapStyle(Qt::FlatCap);
            break;
        case LineCap::Round:
            p.setCapStyle(Qt::RoundCap);
            break;
        case LineCap::Square:
            p.setCapStyle(Qt::SquareCap);
            break;
        }
        switch (shape_->lineJoin()) {
        case LineJoin::Miter:
            p.setJoinStyle(Qt::MiterJoin);
            break;
        case LineJoin::Round:
            p.setJoinStyle(Qt::RoundJoin);
            break;
        case LineJoin::Bevel:
            p.setJoinStyle(Qt::BevelJoin);
            break;
        }
        return p;
    }

    ShapeLayer* shape_;
    QRectF rect_;
};

} // namespace detail

// ---- shape layer ----

ShapeLayer::ShapeLayer(ShapeView* view)
    : view_(view)
{}

// Returns an empty path for zero or one point.
QPainterPath ShapeLayer::polyline(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.size() < 2) {
        return path;
    }
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    return path;
}

void ShapeLayer::changed() { view_->shapeChanged(); }

void ShapeLayer::setPath(const QPainterPath& path)
{
    path_ = path;
    changed();
}

void ShapeLayer::setStrokeColor(const QColor& c)
{
    strokeColor_ = c;
    changed();
}

void ShapeLayer::setFillColor(const QColor& c)
{
    fillColor_ = c;
    changed();
}

void ShapeLayer::setLineWidth(double w)
{
    lineWidth_ = w;
    changed();
}

void ShapeLayer::setLineCap(LineCap c)
{
    lineCap_ = c;
    changed();
}

void ShapeLayer::setLineJoin(LineJoin j)
{
    lineJoin_ = j;
    changed();
}

void ShapeLayer::setFillRule(Qt::FillRule r)
{
    fillRule_ = r;
    changed();
}

// No order between start and end is enforced here; visibleStrokePath shows nothing while end <=
// start.
void ShapeLayer::setStrokeStart(double v)
{
    strokeStart_ = std::clamp(v, 0.0, 1.0);
    changed();
}

void ShapeLayer::setStrokeEnd(double v)
{
    strokeEnd_ = std::clamp(v, 0.0, 1.0);
    changed();
}

void ShapeLayer::setShadowColor(const QColor& c)
{
    shadowColor_ = c;
    changed();
}

void ShapeLayer::setShadowOffset(const QPointF& o)
{
    shadowOffset_ = o;
    changed();
}

void ShapeLayer::setShadowOpacity(double o)
{
    shadowOpacity_ = std::clamp(o, 0.0, 1.0);
    changed();
}

void ShapeLayer::setShadowRadius(double r)
{
    // A negative radius becomes 0, which still yields one shadow pass in paint.
    shadowRadius_ = std::max(0.0, r);
    changed();
}

void ShapeLayer::addAnimation(const BasicAnimation& animation, const QString& key)
{
    view_->addAnimation(key, animation);
}

void ShapeLayer::removeAnimation(const QString& key) { view_->removeAnimation(key); }

void ShapeLayer::removeAllAnimations() { view_->removeAllAnimations(); }

const BasicAnimation* ShapeLayer::animationForKey(const QString& key) const { return view_->animationForKey(key); }

double ShapeLayer::presentationStrokeEnd() const
{
    // An invalid QVariant means no animation is running for the key, so the stored value is used;
    // animated values are clamped like the stored ones.
    const QVariant v = view_->animatedValue("strokeEnd");
    return v.isValid() ? std::clamp(v.toDouble(), 0.0, 1.0) : strokeEnd_;
}

double ShapeLayer::presentationStrokeStart() const
{
    const QVariant v = view_->animatedValue("strokeStart");
    return v.isValid() ? std::clamp(v.toDouble(), 0.0, 1.0) : strokeStart_;
}

QPainterPath ShapeLayer::visibleStrokePath() const
{
    const double from = presentationStrokeStart();
    const double to = presentationStrokeEnd();
    if (path_.isEmpty() || to <= from) {
        return {};
    }
    // The full range returns the path as it is, curves included; any other range returns a path of
    // straight lines taken from the flattened polygons.
    if (from <= 0.0 && to >= 1.0) {
        return path_;
    }
    // Walk the flattened path and keep the stretch between the two fractions
    // of its whole length.
    const QList<QPolygonF> polygons = path_.toSubpathPolygons();
    double total = 0;
    for (const auto& poly : polygons) {
        for (int i = 1; i < poly.size(); ++i) {
            total += QLineF(poly[i - 1], poly[i]).length();
        }
    }
    const double start = from * total;
    const double end = to * total;
    QPainterPath out;
    double walked = 0;
    for (const auto& poly : polygons) {
        bool open = false;
        for (int i = 1; i < poly.size(); ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            const double len = seg.length();
            const double a = walked;
            const double b = walked + len;
            walked = b;
            // A segment outside the range, or one of zero length, ends the current run, so the
            // next kept segment starts with moveTo; open is also reset for each subpath, so pieces
            // of different subpaths are never joined.
            if (b <= start || a >= end || len <= 0) {
                open = false;
                continue;
            }
            // Clips the segment to the range. Example: for (0,0)-(50,0)-(50,50) with fractions
            // 0.25 and 0.75, start is 25 and end is 75; the first segment gives (25,0)-(50,0) and
            // the second continues to (50,25).
            const QPointF p0 = seg.pointAt(std::max(0.0, (start - a) / len));
            const QPointF p1 = seg.pointAt(std::min(1.0, (end - a) / len));
            if (!open) {
                out.moveTo(p0);
                open = true;
            }
            out.lineTo(p1);
        }
    }
    return out;
}

// ---- view ----

ShapeView::ShapeView(const QRectF& frame)
    : View(frame)
    , shape_(this)
{
    // The item is parented to the view's layer item; it points to shape_, which lives as long as
    // the view.
    item_ = std::make_unique<detail::ShapeItem>(&shape_, layerItem());
}

// item_ is destroyed before shape_ and before View's destructor runs, so the item never outlives
// the layer it reads.
ShapeView::~ShapeView() = default;

void ShapeView::shapeChanged()
{
    // item_ is still null while the constructor is making the item, so a change reported before
    // then is skipped.
    if (item_) {
        item_->refresh();
    }
}

void ShapeView::animatedValueChanged(const QString& keyPath)
{
    View::animatedValueChanged(keyPath);
    // Only these two keys change the trimmed stroke; the base class handles every key first.
    if (keyPath == "strokeEnd" || keyPath == "strokeStart") {
        shapeChanged();
    }
}

} // namespace platform
