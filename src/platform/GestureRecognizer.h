#pragma once

#include "platform/Clock.h"
#include "platform/View.h"

#include <QFlags>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer)
    {
        (void)recognizer;
        return true;
    }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch)
    {
        (void)recognizer;
        (void)touch;
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other)
    {
        (void)recognizer;
        (void)other;
        return false;
    }
};

// Watches the touches of its view (and of the view's subviews) and calls its
// actions as its state machine moves: discrete gestures go from Possible to
// Recognized or Failed, continuous ones through Began, Changed and Ended.
// The window resets a recogniser when the touch sequence is over.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();

    void addTarget(Action action);
    void removeAllTargets();
    GestureState state() const { return state_; }
    View* view() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // When the gesture is recognised the view's touches are cancelled.
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    // This recogniser waits until `other` fails and fails when it succeeds.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // The centroid of the touches, in `v`'s bounds space (window when null).
    virtual QPointF locationInView(const View* v) const;
    int numberOfTouches() const { return int(touches_.size()); }

    // Input from the window.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // Back to Possible with nothing tracked, at the end of a sequence.
    virtual void reset();

    bool isContinuousActive() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }

protected:
    // Moves the state machine; actions run for Began, Changed, Ended
    // (Recognized) and Cancelled. A move to Began or Recognized is refused
    // (turning into Failed) when the delegate or the view says no, or while a
    // recogniser it waits on may still succeed.
    void setState(GestureState state);
    const TouchList& trackedTouches() const { return touches_; }
    void track(const TouchList& touches);
    void untrack(const TouchList& touches);

private:
    friend class View;
    friend class Window;
    bool shouldBegin();
    void fireActions();
    void dependencyFailed(const GestureRecognizer* failed);
    void notifyDependents(GestureState state);

    std::vector<Action> actions_;
    GestureState state_ = GestureState::Possible;
    View* view_ = nullptr;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
    bool waitingForDependency_ = false;
    GestureState pendingState_ = GestureState::Possible;
    TouchList touches_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = std::max(1, n); }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }
    // Longest pause between two taps of a multiple tap and farthest a finger
    // may wander.
    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kAllowableMovement = 10.0;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;
    QPointF locationInView(const View* v) const override;

private:
    void failLater();
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int taps_ = 0;
    int maxTouches_ = 0;
    QPointF start_;
    QPointF lastLocation_;
    Clock::Id timeout_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration() const { return minimumDuration_; }
    void setMinimumPressDuration(double s) { minimumDuration_ = s; }
    double allowableMovement() const { return allowableMovement_; }
    void setAllowableMovement(double points) { allowableMovement_ = points; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

private:
    double minimumDuration_ = 0.5;
    double allowableMovement_ = 10.0;
    int touchesRequired_ = 1;
    QPointF start_;
    Clock::Id timer_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(int n) { minTouches_ = std::max(1, n); }
    int maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(int n) { maxTouches_ = std::max(1, n); }
    // Movement before a pan begins.
    static constexpr double kHysteresis = 10.0;

    // Since the pan began, in `v`'s coordinates (only its rotation and scale
    // matter), window points when null.
    QPointF translationInView(const View* v) const;
    // Points per second in `v`'s coordinates: how fast the fingers moved over
    // the last kVelocitySpan seconds up to now, on the platform clock. A
    // finger that has rested that long leaves no speed, however fast it went
    // before; one still moving as it lifts keeps its speed.
    QPointF velocityInView(const View* v) const;
    static constexpr double kVelocitySpan = 0.1;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

private:
    QPointF centroid() const;
    QPointF velocity() const; // window points per second
    void shiftPath(const QPointF& by);
    int minTouches_ = 1;
    int maxTouches_ = 1 << 20;
    QPointF origin_; // window points where translation is zero
    QPointF current_;
    // Where the fingers' centre came to, and when: from the newest that is
    // older than kVelocitySpan on. The last is current_.
    struct PathPoint {
        double time;
        QPointF point;
    };
    std::vector<PathPoint> path_;
};

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    double velocity() const { return velocity_; } // scale per second

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

private:
    double spread() const;
    double initialSpread_ = 0;
    double scaleBase_ = 1.0;
    double scale_ = 1.0;
    double velocity_ = 0;
    double lastTime_ = 0;
};

enum class SwipeDirection : unsigned { Right = 1u << 0, Left = 1u << 1, Up = 1u << 2, Down = 1u << 3 };
Q_DECLARE_FLAGS(SwipeDirections, SwipeDirection)
Q_DECLARE_OPERATORS_FOR_FLAGS(SwipeDirections)

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    SwipeDirections direction() const { return direction_; }
    void setDirection(SwipeDirections d) { direction_ = d; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = std::max(1, n); }
    static constexpr double kMinimumDistance = 50.0;
    static constexpr double kMaximumDuration = 0.5;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

private:
    void evaluate(bool final);
    SwipeDirections direction_ = SwipeDirection::Right;
    int touchesRequired_ = 1;
    QPointF start_;
    double startTime_ = 0;
};

} // namespace platform
