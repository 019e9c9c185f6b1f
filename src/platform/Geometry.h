#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <cmath>

// Small helpers over Qt's geometry types, which serve as the platform's
// points, sizes, rectangles and 2-D affine transforms (y grows downwards).
namespace platform {

inline QRectF rectWithCenter(const QPointF& center, const QSizeF& size)
{
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

inline double pointDistance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Transforms with the platform's argument conventions: angles in radians.
inline QTransform makeScale(double sx, double sy) { return QTransform::fromScale(sx, sy); }
inline QTransform makeTranslation(double tx, double ty) { return QTransform::fromTranslate(tx, ty); }
inline QTransform makeRotation(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return QTransform(c, s, -s, c, 0, 0);
}
// `t` first, then the scale / translation / rotation: the new step applies
// before what `t` already does, as "scale this transform" reads.
inline QTransform scaled(const QTransform& t, double sx, double sy) { return makeScale(sx, sy) * t; }
inline QTransform translated(const QTransform& t, double tx, double ty) { return makeTranslation(tx, ty) * t; }

} // namespace platform
