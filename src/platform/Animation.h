#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

class View;

// A timing curve: a cubic Bezier from (0, 0) to (1, 1) through two control
// points, mapping elapsed time (0..1) to progress (0..1).
class TimingFunction {
public:
    TimingFunction(); // linear
    TimingFunction(double c1x, double c1y, double c2x, double c2y);

    static TimingFunction linear();
    static TimingFunction easeIn();
    static TimingFunction easeOut();
    static TimingFunction easeInEaseOut();

    double valueAt(double t) const;
    QPointF controlPoint1() const { return {c1x_, c1y_}; }
    QPointF controlPoint2() const { return {c2x_, c2y_}; }
    bool operator==(const TimingFunction& o) const = default;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

// A damped spring that settles on 1 at t = 1 (time normalised to the
// animation's duration). `damping` 1 comes to rest without overshoot; lower
// values oscillate. `velocity` is the initial speed, in whole distances per
// duration.
double springValueAt(double t, double damping, double velocity);

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };
TimingFunction timingFunctionForCurve(AnimationCurve curve);

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Start from what is on screen instead of the previous model value when
    // the property is already animating.
    bool beginFromCurrentState = false;
    // Animated views take touches while the animation runs.
    bool allowUserInteraction = false;
};

// Transitions replace a view's content with an animation of the whole picture.
enum class TransitionType { Fade, Push, FlipFromLeft, FlipFromRight };
// Where the new content comes from (push).
enum class TransitionDirection { FromRight, FromLeft, FromTop, FromBottom };

struct Transition {
    TransitionType type = TransitionType::Fade;
    TransitionDirection direction = TransitionDirection::FromRight;
    double duration = 0.25;
    TimingFunction timing = TimingFunction::linear();
    // finished is false when the transition was replaced or removed early.
    std::function<void(bool finished)> completion;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

// A keyed animation of one of a view's layer values ("opacity",
// "transform", "transform.scale", "transform.scale.x", "transform.scale.y",
// "transform.rotation" (radians), "transform.translation.x",
// "transform.translation.y", "position", "bounds", "backgroundColor", or a
// value of the view's own such as "strokeEnd"). It changes only what is shown:
// the view's model values stay as they are.
class BasicAnimation {
public:
    explicit BasicAnimation(QString keyPath = {});

    QString keyPath() const { return keyPath_; }
    // Values: double, QPointF, QRectF, QTransform or QColor, matching the key
    // path. A missing fromValue starts from the value shown when it is added;
    // a missing toValue ends on the model value.
    QVariant fromValue() const { return from_; }
    void setFromValue(const QVariant& v) { from_ = v; }
    QVariant toValue() const { return to_; }
    void setToValue(const QVariant& v) { to_ = v; }
    double duration() const { return duration_; }
    void setDuration(double d) { duration_ = d; }
    // Absolute clock time at which it starts; 0 means when it is added.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    // Number of cycles; 0 means one; infinity repeats until removed.
    double repeatCount() const { return repeatCount_; }
    void setRepeatCount(double n) { repeatCount_ = n; }
    static constexpr double kRepeatForever = std::numeric_limits<double>::infinity();
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool on) { removedOnCompletion_ = on; }
    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode m) { fillMode_ = m; }
    TimingFunction timingFunction() const { return timing_; }
    void setTimingFunction(const TimingFunction& f) { timing_ = f; }
    // Delegate calls: started, and stopped (finished = false when removed
    // before its end).
    void setOnStart(std::function<void()> fn) { onStart_ = std::move(fn); }
    void setOnStop(std::function<void(bool finished)> fn) { onStop_ = std::move(fn); }
    const std::function<void()>& onStart() const { return onStart_; }
    const std::function<void(bool)>& onStop() const { return onStop_; }

    // Length of one pass forth (and back when it autoreverses) times the
    // repeats; infinity when it repeats forever.
    double activeDuration() const;
    // Progress 0..1 of the value at `elapsed` seconds after its begin (the
    // timing curve applied); clamps at the end.
    double progressAt(double elapsed) const;
    // The value at that progress: between `from` and `to`, or through the
    // key frames of a KeyframeAnimation.
    QVariant valueAt(double progress, const QVariant& from, const QVariant& to) const;
    // The members of an AnimationGroup; null for any other animation.
    const std::vector<BasicAnimation>* groupMembers() const { return members_.get(); }

protected:
    // Kept here rather than in the subclasses, so that an animation copied
    // as a BasicAnimation (as views store them) keeps its frames and members.
    QVariantList values_;
    QList<double> keyTimes_;
    std::shared_ptr<const std::vector<BasicAnimation>> members_;

private:
    QString keyPath_;
    QVariant from_, to_;
    double duration_ = 0.25;
    double beginTime_ = 0;
    double repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    FillMode fillMode_ = FillMode::Removed;
    TimingFunction timing_ = TimingFunction::linear();
    std::function<void()> onStart_;
    std::function<void(bool)> onStop_;
};

// A keyed animation through several values: `values` are reached at
// `keyTimes`, fractions of the duration rising from 0 to 1 (evenly spaced
// when none or a wrong number are given), with straight interpolation between
// neighbours. The timing curve bends the time of the whole run; from and to
// values are not used.
class KeyframeAnimation : public BasicAnimation {
public:
    explicit KeyframeAnimation(QString keyPath = {})
        : BasicAnimation(std::move(keyPath))
    {}
    QVariantList values() const { return values_; }
    void setValues(const QVariantList& values) { values_ = values; }
    QList<double> keyTimes() const { return keyTimes_; }
    void setKeyTimes(const QList<double>& keyTimes) { keyTimes_ = keyTimes; }
};

// Several keyed animations of one view run as one, under one key: the group's
// duration, begin, repeats, fill, curve and stop call govern them all. Each
// member animates its own key path over the group's whole duration (its own
// duration, begin and repeats are not used; its curve applies on top of the
// group's). Removing the group's key stops every member.
class AnimationGroup : public BasicAnimation {
public:
    AnimationGroup()
        : BasicAnimation(QString())
    {}
    std::vector<BasicAnimation> animations() const { return members_ ? *members_ : std::vector<BasicAnimation>(); }
    void setAnimations(std::vector<BasicAnimation> animations)
    {
        members_ = std::make_shared<const std::vector<BasicAnimation>>(std::move(animations));
    }
};

// Interpolates two values of the same kind (double, QPointF, QSizeF,
// QRectF, QTransform, QColor); other kinds jump at the half.
QVariant interpolateValues(const QVariant& from, const QVariant& to, double progress);

} // namespace platform
