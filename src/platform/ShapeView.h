#pragma once

#include "platform/Animation.h"
#include "platform/View.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>

#include <memory>
#include <vector>

namespace platform {

class ShapeView;

namespace detail {
class ShapeItem;
} // namespace detail

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// The shape a ShapeView shows: a path stroked and filled, of which only the
// part from strokeStart to strokeEnd (fractions of its length) is stroked.
// strokeEnd and strokeStart can be animated with the view's keyed animations
// ("strokeEnd", "strokeStart"). The shape may reach outside the view's
// bounds and is drawn there too (on the window; a view's own snapshotImage
// shows only its drawing within bounds).
class ShapeLayer {
public:
    explicit ShapeLayer(ShapeView* view);

    QPainterPath path() const { return path_; }
    void setPath(const QPainterPath& path);
    // A polyline through the points (no path for fewer than two).
    static QPainterPath polyline(const std::vector<QPointF>& points);

    QColor strokeColor() const { return strokeColor_; } // invalid = no stroke
    void setStrokeColor(const QColor& c);
    QColor fillColor() const { return fillColor_; } // invalid = no fill
    void setFillColor(const QColor& c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    LineCap lineCap() const { return lineCap_; }
    void setLineCap(LineCap c);
    LineJoin lineJoin() const { return lineJoin_; }
    void setLineJoin(LineJoin j);
    Qt::FillRule fillRule() const { return fillRule_; }
    void setFillRule(Qt::FillRule r);
    double strokeStart() const { return strokeStart_; }
    void setStrokeStart(double v);
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double v);

    // The shadow of the shape (not of the view's rectangle).
    QColor shadowColor() const { return shadowColor_; }
    void setShadowColor(const QColor& c);
    QPointF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QPointF& o);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);

    // Keyed animations go to the view ("strokeEnd" from 0 to 1 draws the
    // line along its length).
    void addAnimation(const BasicAnimation& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const BasicAnimation* animationForKey(const QString& key) const;

    // What is shown now (the animated value while an animation runs).
    double presentationStrokeEnd() const;
    double presentationStrokeStart() const;
    // The stroked part of the path as shown now.
    QPainterPath visibleStrokePath() const;

private:
    void changed();

    ShapeView* view_;
    QPainterPath path_;
    QColor strokeColor_;
    QColor fillColor_ = Qt::black;
    double lineWidth_ = 1.0;
    LineCap lineCap_ = LineCap::Butt;
    LineJoin lineJoin_ = LineJoin::Miter;
    Qt::FillRule fillRule_ = Qt::WindingFill;
    double strokeStart_ = 0.0;
    double strokeEnd_ = 1.0;
    QColor shadowColor_ = Qt::black;
    QPointF shadowOffset_ = QPointF(0, -3);
    double shadowOpacity_ = 0.0;
    double shadowRadius_ = 3.0;
};

// A view whose layer is a shape layer.
class ShapeView : public View {
public:
    explicit ShapeView(const QRectF& frame = {});
    ~ShapeView() override;

    ShapeLayer* shapeLayer() { return &shape_; }
    const ShapeLayer* shapeLayer() const { return &shape_; }

protected:
    void animatedValueChanged(const QString& keyPath) override;

private:
    friend class ShapeLayer;
    void shapeChanged();

    ShapeLayer shape_;
    std::unique_ptr<detail::ShapeItem> item_;
};

} // namespace platform
