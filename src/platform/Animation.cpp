/*
 * Turns elapsed time into animation progress, and progress into a value. TimingFunction solves its
 * Bezier for the parameter whose x is the time and returns that parameter's y. springValueAt gives
 * a damped spring curve instead. BasicAnimation::progressAt folds elapsed time into one cycle,
 * runs it backwards on the way back when autoreversing, and applies the curve. valueAt then blends
 * from/to, or walks the key frames, through interpolateValues, which blends numbers, geometry,
 * transforms and colours component by component.
 */
#include "platform/Animation.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace platform {

TimingFunction::TimingFunction() = default;

// Only the x coordinates are clamped to 0..1, which keeps time rising along the curve; y is left
// free, so progress may overshoot 0..1.
TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(std::clamp(c1x, 0.0, 1.0))
    , c1y_(c1y)
    , c2x_(std::clamp(c2x, 0.0, 1.0))
    , c2y_(c2y)
{}

TimingFunction TimingFunction::linear() { return TimingFunction(0, 0, 1, 1); }
TimingFunction TimingFunction::easeIn() { return TimingFunction(0.42, 0, 1, 1); }
TimingFunction TimingFunction::easeOut() { return TimingFunction(0, 0, 0.58, 1); }
TimingFunction TimingFunction::easeInEaseOut() { return TimingFunction(0.42, 0, 0.58, 1); }

double TimingFunction::valueAt(double x) const
{
    if (x <= 0) {
        return 0;
    }
    if (x >= 1) {
        return 1;
    }
    // Control points on the diagonal make the curve the line y = x, so no solving is needed;
    // linear() takes this path.
    if (c1x_ == c1y_ && c2x_ == c2y_) {
        return x; // a straight line
    }
    // Bezier coordinate at parameter u for control values a (P1) and b (P2).
    auto bez = [](double u, double a, double b) {
        const double v = 1 - u;
        return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
    };
    auto dbez = [](double u, double a, double b) {
        const double v = 1 - u;
        return 3 * v * v * a + 6 * v * u * (b - a) + 3 * u * u * (1 - b);
    };
    // Newton's method first, bisection when the slope is too flat.
    double u = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bez(u, c1x_, c2x_) - x;
        if (std::abs(err) < 1e-7) {
            return bez(u, c1y_, c2y_);
        }
        const double d = dbez(u, c1x_, c2x_);
        if (std::abs(d) < 1e-6) {
            break;
        }
        u -= err / d;
    }
    double lo = 0, hi = 1;
    u = x;
    for (int i = 0; i < 60; ++i) {
        const double v = bez(u, c1x_, c2x_);
        if (std::abs(v - x) < 1e-7) {
            break;
        }
        if (v < x) {
            lo = u;
        } else {
            hi = u;
        }
        u = (lo + hi) / 2;
    }
    return bez(u, c1y_, c2y_);
}

double springValueAt(double t, double damping, double velocity)
{
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    // Example: damping 0.5 gives omega 16; damping 0.1 would give 80 and is capped at 60. The
    // value near t = 1 need not be exactly 1, so t >= 1 returns 1 above.
    const double zeta = std::clamp(damping, 0.05, 1.0);
    // Stiff enough that the motion has died down by the end of the duration.
    const double omega = std::min(60.0, 8.0 / zeta);
    // Critically damped case: no oscillation, and the initial velocity enters the linear term.
    if (zeta >= 1.0) {
        return 1 - std::exp(-omega * t) * (1 + (omega - velocity) * t);
    }
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(omegaD * t) + ((zeta * omega - velocity) / omegaD) * std::sin(omegaD * t));
}

TimingFunction timingFunctionForCurve(AnimationCurve curve)
{
    switch (curve) {
    case AnimationCurve::EaseIn:
        return TimingFunction::easeIn();
    case AnimationCurve::EaseOut:
        return TimingFunction::easeOut();
    case AnimationCurve::Linear:
        return TimingFunction::linear();
    case AnimationCurve::EaseInOut:
        break;
    }
    return TimingFunction::easeInEaseOut();
}

BasicAnimation::BasicAnimation(QString keyPath)
    : keyPath_(std::move(keyPath))
{}

double BasicAnimation::activeDuration() const
{
    // A non-positive duration falls back to 0.25 s. Example: duration 0.5, autoreversing,
    // repeatCount 2.5 gives a cycle of 1 and an active duration of 2.5.
    const double d = duration_ > 0 ? duration_ : 0.25;
    const double cycle = autoreverses_ ? 2 * d : d;
    if (std::isinf(repeatCount_)) {
        return std::numeric_limits<double>::infinity();
    }
    return cycle * (repeatCount_ > 0 ? repeatCount_ : 1.0);
}

double BasicAnimation::progressAt(double elapsed) const
{
    const double d = duration_ > 0 ? duration_ : 0.25;
    if (elapsed <= 0) {
        return timing_.valueAt(0);
    }
    // Example: repeatCount 2.5 without reversing stops halfway through a pass, at valueAt(0.5); a
    // whole count stops at valueAt(1).
    if (elapsed >= activeDuration()) {
        // Where the last cycle stops: back at the start when it reverses.
        if (autoreverses_) {
            return timing_.valueAt(0);
        }
        const double cycles = repeatCount_ > 0 ? repeatCount_ : 1.0;
        const double frac = cycles - std::floor(cycles);
        return timing_.valueAt(frac > 1e-9 ? frac : 1.0);
    }
    // Example: d 0.5, autoreversing, elapsed 0.75 gives local 0.75, past d, so t = (1 - 0.75) /
    // 0.5 = 0.5 on the way back.
    const double cycle = autoreverses_ ? 2 * d : d;
    const double local = std::fmod(elapsed, cycle);
    const double t = local < d ? local / d : (cycle - local) / d;
    return timing_.valueAt(t);
}

namespace {
double lerp(double a, double b, double p) { return a + (b - a) * p; }
} // namespace

QVariant BasicAnimation::valueAt(double progress, const QVariant& from, const QVariant& to) const
{
    if (values_.isEmpty()) {
        return interpolateValues(from, to, progress);
    }
    const qsizetype n = values_.size();
    if (n == 1) {
        return values_.first();
    }
    // Key times count only when there is one per value; otherwise the values are spread evenly,
    // e.g. three values at 0, 0.5 and 1.
    auto timeOf = [&](qsizetype i) { return keyTimes_.size() == n ? keyTimes_[i] : double(i) / double(n - 1); };
    if (progress <= timeOf(0)) {
        return values_.first();
    }
    for (qsizetype i = 1; i < n; ++i) {
        const double t0 = timeOf(i - 1), t1 = timeOf(i);
        if (progress <= t1) {
            // Two frames at the same time jump straight to the later value.
            const double local = t1 > t0 ? (progress - t0) / (t1 - t0) : 1.0;
            return interpolateValues(values_[i - 1], values_[i], local);
        }
    }
    // Progress past the last key time holds the last value.
    return values_.last();
}

QVariant interpolateValues(const QVariant& from, const QVariant& to, double p)
{
    // A missing side gives the other value whole, with no blending.
    if (!from.isValid()) {
        return to;
    }
    if (!to.isValid()) {
        return from;
    }
    const int ft = from.metaType().id();
    const int tt = to.metaType().id();
    auto isNumber = [](int t) {
        return t == QMetaType::Double || t == QMetaType::Float || t == QMetaType::Int || t == QMetaType::LongLong ||
               t == QMetaType::UInt;
    };
    // Any mix of the numeric kinds blends as double, so the result is a double even between two
    // ints.
    if (isNumber(ft) && isNumber(tt)) {
        return lerp(from.toDouble(), to.toDouble(), p);
    }
    // Different non-numeric kinds cannot blend and switch over at progress 0.5.
    if (ft != tt) {
        return p < 0.5 ? from : to;
    }
    switch (ft) {
    case QMetaType::QPointF: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p));
    }
    case QMetaType::QSizeF: {
        const QSizeF a = from.toSizeF(), b = to.toSizeF();
        return QSizeF(lerp(a.width(), b.width(), p), lerp(a.height(), b.height(), p));
    }
    case QMetaType::QRectF: {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(lerp(a.x(), b.x(), p), lerp(a.y(), b.y(), p), lerp(a.width(), b.width(), p),
                      lerp(a.height(), b.height(), p));
    }
    case QMetaType::QTransform: {
        const QTransform a = from.value<QTransform>(), b = to.value<QTransform>();
        return QVariant::fromValue(
            QTransform(lerp(a.m11(), b.m11(), p), lerp(a.m12(), b.m12(), p), lerp(a.m13(), b.m13(), p),
                       lerp(a.m21(), b.m21(), p), lerp(a.m22(), b.m22(), p), lerp(a.m23(), b.m23(), p),
                       lerp(a.m31(), b.m31(), p), lerp(a.m32(), b.m32(), p), lerp(a.m33(), b.m33(), p)));
    }
    case QMetaType::QColor: {
        QColor a = from.value<QColor>(), b = to.value<QColor>();
        // "No colour" fades as the other colour made transparent.
        if (!a.isValid()) {
            a = b.isValid() ? QColor(b.red(), b.green(), b.blue(), 0) : QColor(0, 0, 0, 0);
        }
        if (!b.isValid()) {
            b = QColor(a.red(), a.green(), a.blue(), 0);
        }
        return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), p)), float(lerp(a.greenF(), b.greenF(), p)),
                                float(lerp(a.blueF(), b.blueF(), p)), float(lerp(a.alphaF(), b.alphaF(), p)));
    }
    default:
        return p < 0.5 ? from : to;
    }
}

} // namespace platform
