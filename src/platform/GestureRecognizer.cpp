/*
 * Turns the touch events a window passes in into gesture state changes for tap, long press, pan,
 * pinch and swipe. The base class tracks touches and runs the state machine in setState, which
 * gates each start through the delegate and the views and through failure requirements. A
 * recogniser that would start while one it must wait on is still Possible parks its target state
 * in pendingState_. notifyDependents later either replays that state through dependencyFailed or
 * turns it into Failed. Subclasses read tracked touches and call setState, the window hears of
 * every change through recognizerDidChangeState, and reset clears touches, timers and any parked
 * state.
 */
#include "platform/GestureRecognizer.h"

#include "platform/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
QPointF centroidOf(const TouchList& touches)
{
    // An empty list gives (0, 0) rather than dividing by zero.
    if (touches.empty()) {
        return {};
    }
    QPointF sum;
    for (const auto& t : touches) {
        sum += t->locationInWindow();
    }
    return sum / double(touches.size());
}

// A vector in window points expressed in `v`'s coordinates (no translation).
QPointF vectorInView(const QPointF& d, const View* v)
{
    if (!v) {
        return d;
    }
    // Converting both ends and subtracting cancels the view's offset and keeps its rotation and
    // scale: with the view at (100, 50) in the window and no scale, d = (10, 0) stays (10, 0).
    return v->convertPointFromView(d, nullptr) - v->convertPointFromView(QPointF(0, 0), nullptr);
}
} // namespace

GestureRecognizer::GestureRecognizer(Action action)
{
    // Empty functions are dropped, so fireActions never calls an empty std::function.
    if (action) {
        actions_.push_back(std::move(action));
    }
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action)
{
    if (action) {
        actions_.push_back(std::move(action));
    }
}

void GestureRecognizer::removeAllTargets() { actions_.clear(); }

void GestureRecognizer::setEnabled(bool enabled)
{
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    // A continuous gesture is cancelled first so its actions see Cancelled before reset returns it
    // to Possible; enabling again only sets the flag.
    if (!enabled_) {
        if (isContinuousActive()) {
            setState(GestureState::Cancelled);
        }
        reset();
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    // The link is kept both ways: the back-link in other's dependents_ lets other wake this one.
    // It comes from weak_from_this, so it is empty unless this recogniser is owned by a
    // shared_ptr, and notifyDependents then skips it.
    if (other && other.get() != this) {
        requiredToFail_.push_back(other);
        other->dependents_.push_back(weak_from_this());
    }
}

QPointF GestureRecognizer::locationInView(const View* v) const
{
    const QPointF c = centroidOf(touches_);
    return v ? v->convertPointFromView(c, nullptr) : c;
}

void GestureRecognizer::track(const TouchList& touches)
{
    for (const auto& t : touches) {
        // Touches already tracked are skipped, so the same finger reported twice is counted once.
        if (std::find(touches_.begin(), touches_.end(), t) == touches_.end()) {
            touches_.push_back(t);
        }
    }
}

void GestureRecognizer::untrack(const TouchList& touches)
{
    for (const auto& t : touches) {
        // Touches that were never tracked are ignored.
        touches_.erase(std::remove(touches_.begin(), touches_.end(), t), touches_.end());
    }
}

void GestureRecognizer::touchesBegan(const TouchList& touches) { track(touches); }
// Subclasses read the tracked touches' locations rather than this argument.
void GestureRecognizer::touchesMoved(const TouchList& touches) { (void)touches; }
void GestureRecognizer::touchesEnded(const TouchList& touches) { untrack(touches); }
void GestureRecognizer::touchesCancelled(const TouchList& touches)
{
    untrack(touches);
    // Only a gesture still Possible or already running changes; one that has ended or failed stays
    // as it is.
    if (isContinuousActive()) {
        setState(GestureState::Cancelled);
    } else if (state_ == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void GestureRecognizer::reset()
{
    state_ = GestureState::Possible;
    // Dropping the parked state keeps a start that was waiting from surviving into the next touch
    // sequence.
    waitingForDependency_ = false;
    pendingState_ = GestureState::Possible;
    touches_.clear();
}

bool GestureRecognizer::shouldBegin()
{
    // The first refusal wins: the delegate, then the views from the touched one upwards, then
    // view_ itself; without a view nothing begins.
    if (auto d = delegate_.lock()) {
        if (!d->gestureRecognizerShouldBegin(*this)) {
            return false;
        }
    }
    if (!view_) {
        return false;
    }
    // The touched view and the views between it and ours may refuse (a
    // control keeps its taps).
    std::shared_ptr<View> touched;
    // With no touches left, as when a tap is recognised after its last finger lifts, the window's
    // last touched view is asked instead.
    if (!touches_.empty()) {
        touched = touches_.front()->view() ? touches_.front()->view()->sharedView() : nullptr;
    } else if (Window* w = view_->window()) {
        touched = w->touchedView_.lock();
    }
    // A touched view outside view_'s subtree is dropped so the walk cannot climb past view_; only
    // view_ is then asked.
    if (touched && !touched->isDescendantOfView(view_)) {
        touched.reset();
    }
    for (View* v = touched.get(); v && v != view_; v = v->superview()) {
        if (!v->gestureRecognizerShouldBegin(*this)) {
            return false;
        }
    }
    return view_->gestureRecognizerShouldBegin(*this);
}

void GestureRecognizer::setState(GestureState state)
{
    // Holds a strong reference so this object outlives the call if an action or the window drops
    // its owner; it needs shared_ptr ownership.
    auto keep = shared_from_this();
    // Only the first move out of Possible to Began or Recognized passes through the start checks.
    const bool starting =
        state_ == GestureState::Possible && (state == GestureState::Began || state == GestureState::Recognized);
    if (starting) {
        // Fails without running any action, but dependents and the window still hear of it.
        auto failInstead = [this] {
            state_ = GestureState::Failed;
            waitingForDependency_ = false;
            notifyDependents(GestureState::Failed);
            if (Window* w = view_ ? view_->window() : nullptr) {
                w->recognizerDidChangeState(*this, false);
            }
        };
        if (!shouldBegin()) {
            failInstead();
            return;
        }
        // The first decisive entry wins: with A still Possible and B already Ended, in that order,
        // this one parks rather than fails. Expired links are skipped.
        for (const auto& weak : requiredToFail_) {
            auto other = weak.lock();
            if (other && other->state_ == GestureState::Possible) {
                waitingForDependency_ = true;
                pendingState_ = state;
                return;
            }
            if (other && other->state_ != GestureState::Failed && other->state_ != GestureState::Cancelled) {
                // The one it waits on has succeeded.
                failInstead();
                return;
            }
        }
    }
    // While parked, each new state replaces the parked one; Changed is kept as Began because no
    // Began has reached the actions yet. Failed or Cancelled ends the wait and is applied at once.
    if (waitingForDependency_ && state_ == GestureState::Possible) {
        // Still waiting: a continuous gesture moves on, the latest state counts.
        if (state == GestureState::Failed || state == GestureState::Cancelled) {
            waitingForDependency_ = false;
        } else {
            pendingState_ = state == GestureState::Changed ? GestureState::Began : state;
            return;
        }
    }
    state_ = state;
    // Recognized is the same value as Ended, so a recognised discrete gesture fires too; Possible
    // and Failed never do.
    if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended ||
        state == GestureState::Cancelled) {
        fireActions();
    }
    // Those that wait on this one hear first, while its state still shows;
    // the window then settles the rest (and resets it once touches are over).
    notifyDependents(state);
    if (Window* w = view_ ? view_->window() : nullptr) {
        w->recognizerDidChangeState(*this, starting);
    }
}

void GestureRecognizer::notifyDependents(GestureState state)
{
    const bool failed = state == GestureState::Failed || state == GestureState::Cancelled;
    const bool succeeded = state != GestureState::Possible && !failed;
    // The list is copied because a dependent's setState may change dependents_ during the loop.
    const auto dependents = dependents_;
    for (const auto& weak : dependents) {
        auto d = weak.lock();
        // Only dependents still parked react; a move back to Possible counts as neither outcome.
        if (!d || !d->waitingForDependency_) {
            continue;
        }
        if (failed) {
            d->dependencyFailed(this);
        } else if (succeeded) {
            d->waitingForDependency_ = false;
            d->setState(GestureState::Failed);
        }
    }
}

void GestureRecognizer::dependencyFailed(const GestureRecognizer* failed)
{
    if (!waitingForDependency_) {
        return;
    }
    // The start is replayed only once no other recogniser it waits on is still Possible. Waiting
    // on A and B, A failing while B is undecided changes nothing, and B failing then replays
    // pendingState_ through setState, which runs the start checks again.
    for (const auto& weak : requiredToFail_) {
        auto other = weak.lock();
        if (other && other.get() != failed && other->state_ == GestureState::Possible) {
            return; // another one still undecided
        }
    }
    waitingForDependency_ = false;
    const GestureState target = pendingState_;
    pendingState_ = GestureState::Possible;
    setState(target);
}

void GestureRecognizer::fireActions()
{
    // The copy lets an action add or remove targets while the actions run.
    const auto actions = actions_;
    for (const auto& a : actions) {
        a(*this);
    }
}

// ---- tap ----

void TapGestureRecognizer::touchesBegan(const TouchList& touches)
{
    // Once recognised or failed, further fingers are ignored until reset.
    if (state() != GestureState::Possible) {
        return;
    }
    // A finger landing before the interval runs out stops the pending failure, so the taps keep
    // counting.
    if (timeout_) {
        Clock::shared().cancel(timeout_);
        timeout_ = 0;
    }
    if (trackedTouches().empty()) {
        start_ = touches.front()->locationInWindow();
    }
    track(touches);
    // The most fingers down at once during this tap: with two required, fingers landing one at a
    // time still reach 2.
    maxTouches_ = std::max(maxTouches_, numberOfTouches());
    if (numberOfTouches() > touchesRequired_) {
        setState(GestureState::Failed);
    }
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches)
{
    if (state() != GestureState::Possible) {
        return;
    }
    for (const auto& t : touches) {
        // Every finger is measured from where the first finger of this tap landed.
        if (pointDistance(t->locationInWindow(), start_) > kAllowableMovement) {
            setState(GestureState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches)
{
    if (state() != GestureState::Possible) {
        untrack(touches);
        return;
    }
    // Saved before untracking so locationInView still reports the tap after the last finger lifts.
    lastLocation_ = centroidOf(trackedTouches());
    untrack(touches);
    if (!trackedTouches().empty()) {
        return; // fingers still down
    }
    // With two fingers required, a one-finger tap leaves maxTouches_ at 1 and fails.
    if (maxTouches_ != touchesRequired_) {
        setState(GestureState::Failed);
        return;
    }
    maxTouches_ = 0;
    ++taps_;
    // For a double tap the first lift leaves taps_ at 1 and starts the timer; a second tap within
    // 0.35 s stops it and its lift reaches 2.
    if (taps_ >= tapsRequired_) {
        setState(GestureState::Recognized);
        return;
    }
    failLater();
}

void TapGestureRecognizer::failLater()
{
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // The weak reference makes the callback do nothing once the recogniser is gone; timeout_ is
    // cleared before setState so reset does not cancel a spent id.
    timeout_ = performAfterDelay(kMaximumTapInterval, [weak, this] {
        if (auto self = weak.lock()) {
            timeout_ = 0;
            if (state() == GestureState::Possible) {
                setState(GestureState::Failed);
            }
        }
    });
}

void TapGestureRecognizer::touchesCancelled(const TouchList& touches) { GestureRecognizer::touchesCancelled(touches); }

void TapGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    // Cancelling here keeps an old timeout from failing the next sequence.
    if (timeout_) {
        Clock::shared().cancel(timeout_);
        timeout_ = 0;
    }
    taps_ = 0;
    maxTouches_ = 0;
}

QPointF TapGestureRecognizer::locationInView(const View* v) const
{
    // While fingers are down this is their live centroid, otherwise where the last tap ended.
    const QPointF c = trackedTouches().empty() ? lastLocation_ : centroidOf(trackedTouches());
    return v ? v->convertPointFromView(c, nullptr) : c;
}

// ---- long press ----

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    if (timer_) {
        Clock::shared().cancel(timer_);
    }
}

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches)
{
    if (state() != GestureState::Possible) {
        // Fingers arriving after the press began or failed are still tracked, so untrack on lift
        // finds them.
        track(touches);
        return;
    }
    if (trackedTouches().empty()) {
        start_ = touches.front()->locationInWindow();
    }
    track(touches);
    if (numberOfTouches() > touchesRequired_) {
        setState(GestureState::Failed);
        return;
    }
    // The timer starts only when the required count is reached and none is running; the first
    // finger of a two-finger press waits.
    if (numberOfTouches() == touchesRequired_ && !timer_) {
        std::weak_ptr<GestureRecognizer> weak = weak_from_this();
        timer_ = performAfterDelay(minimumDuration_, [weak, this] {
            if (auto self = weak.lock()) {
                timer_ = 0;
                if (state() == GestureState::Possible) {
                    // Reaching Began still passes the start checks in setState.
                    setState(GestureState::Began);
                }
            }
        });
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchList& touches)
{
    (void)touches;
    if (state() == GestureState::Possible) {
        for (const auto& t : trackedTouches()) {
            // Only before the press begins is movement limited; afterwards each move reports
            // Changed.
            if (pointDistance(t->locationInWindow(), start_) > allowableMovement_) {
                setState(GestureState::Failed);
                return;
            }
        }
    } else if (isContinuousActive()) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchList& touches)
{
    // Any finger lifting ends a running press, or fails one whose timer has not fired, even while
    // others stay down.
    if (isContinuousActive()) {
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
    untrack(touches);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList& touches)
{
    GestureRecognizer::touchesCancelled(touches);
}

void LongPressGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    if (timer_) {
        Clock::shared().cancel(timer_);
        timer_ = 0;
    }
}

// ---- pan ----

QPointF PanGestureRecognizer::centroid() const { return centroidOf(trackedTouches()); }

QPointF PanGestureRecognizer::translationInView(const View* v) const { return vectorInView(current_ - origin_, v); }

QPointF PanGestureRecognizer::velocityInView(const View* v) const { return vectorInView(velocity(), v); }

// The path is taken as straight between the places the fingers were seen
// at, and as standing still since the last one: the fingers' way over the
// last span, from where they were at its start to where they are now, over
// the span. A pan younger than the span counts from its first touch.
QPointF PanGestureRecognizer::velocity() const
{
    // With nothing recorded the speed is zero.
    if (path_.empty()) {
        return {};
    }
    const double now = Clock::shared().now();
    const double from = now - kVelocitySpan;
    // A young pan: first touch at 0.95 at x = 0, now 1.0, current x = 10 gives 10 / 0.05 = 200
    // points per second; zero elapsed time gives zero.
    if (path_.front().time >= from) {
        const double span = now - path_.front().time;
        return span > 0 ? (current_ - path_.front().point) / span : QPointF();
    }
    // The last place seen at or before the span's start, and the next one.
    auto after = std::find_if(path_.begin(), path_.end(), [from](const PathPoint& p) { return p.time > from; });
    // Every recorded place is at or before the span's start; the last is current_, so the fingers
    // have rested.
    if (after == path_.end()) {
        return {}; // resting since before the span began
    }
    // The front lies at or before the span's start, so after is never begin and prev is valid.
    const PathPoint& before = *std::prev(after);
    // Now 1.0 and span 0.1 give from = 0.9; places at 0.85 (x = 0) and 0.95 (x = 10) give part 0.5
    // and start x = 5, so current x = 20 yields (20 - 5) / 0.1 = 150.
    const double part = (from - before.time) / (after->time - before.time);
    const QPointF start = before.point + (after->point - before.point) * part;
    return (current_ - start) / kVelocitySpan;
}

// A finger put down or lifted while others stay moves their centre: the
// path moves with it, so that the jump is no speed.
void PanGestureRecognizer::shiftPath(const QPointF& by)
{
    for (PathPoint& p : path_) {
        p.point += by;
    }
}

void PanGestureRecognizer::touchesBegan(const TouchList& touches)
{
    const bool first = trackedTouches().empty();
    // Measured before the new fingers are tracked so the centre's jump can be taken out.
    const QPointF before = first ? QPointF() : centroid();
    track(touches);
    // Too many fingers fail only before the pan begins; once running, extra fingers just shift the
    // centre.
    if (numberOfTouches() > maxTouches_ && state() == GestureState::Possible) {
        setState(GestureState::Failed);
        return;
    }
    const QPointF c = centroid();
    if (first) {
        origin_ = c;
        path_.clear();
    } else {
        // A finger more must not make the translation jump.
        origin_ += c - before;
        shiftPath(c - before);
    }
    current_ = c;
    if (path_.empty()) {
        path_.push_back({Clock::shared().now(), c});
    }
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches)
{
    (void)touches;
    const double now = Clock::shared().now();
    current_ = centroid();
    // Two events at the same clock time keep one place, avoiding a zero-length step.
    if (!path_.empty() && path_.back().time >= now) {
        path_.back().point = current_; // the same instant: the newer place
    } else {
        path_.push_back({now, current_});
    }
    // What lies before the newest place older than the span is never read.
    const double from = now - kVelocitySpan;
    auto firstNeeded =
        std::find_if(path_.begin(), path_.end(), [from](const PathPoint& p) { return p.time > from; });
    // Only the newest place at or before the span's start is kept: with times 0.7, 0.8, 0.95 and
    // from 0.9 just 0.7 goes.
    if (firstNeeded - path_.begin() > 1) {
        path_.erase(path_.begin(), std::prev(firstNeeded));
    }
    if (state() == GestureState::Possible) {
        // With too few fingers the path is still recorded, but the pan does not begin.
        if (numberOfTouches() < minTouches_) {
            return;
        }
        // origin_ is not moved on Began, so the translation reported includes the first 10 points.
        if (pointDistance(current_, origin_) >= kHysteresis) {
            setState(GestureState::Began);
        }
    } else if (isContinuousActive()) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches)
{
    const QPointF before = centroid();
    untrack(touches);
    // Lifting one of several fingers is taken out of the translation and path like adding one.
    if (!trackedTouches().empty()) {
        const QPointF c = centroid();
        origin_ += c - before;
        shiftPath(c - before);
        current_ = c;
        return;
    }
    // No place is added on the final lift, so velocity still shows the movement just before it.
    if (isContinuousActive()) {
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const TouchList& touches) { GestureRecognizer::touchesCancelled(touches); }

void PanGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    origin_ = current_ = QPointF();
    path_.clear();
}

// ---- pinch ----

double PinchGestureRecognizer::spread() const
{
    const auto& t = trackedTouches();
    // Only the first two tracked fingers are measured; with fewer the spread is 0.
    if (t.size() < 2) {
        return 0;
    }
    return pointDistance(t[0]->locationInWindow(), t[1]->locationInWindow());
}

void PinchGestureRecognizer::touchesBegan(const TouchList& touches)
{
    track(touches);
    if (numberOfTouches() >= 2) {
        // Measured again from here, keeping the scale reached so far.
        scaleBase_ = scale_;
        initialSpread_ = spread();
        lastTime_ = Clock::shared().now();
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchList& touches)
{
    (void)touches;
    // Guards the division while fewer than two fingers are down or they touched at the same point.
    if (numberOfTouches() < 2 || initialSpread_ <= 0) {
        return;
    }
    const double now = Clock::shared().now();
    const double next = scaleBase_ * spread() / initialSpread_;
    // With no time elapsed the previous velocity is kept.
    if (now > lastTime_) {
        velocity_ = (next - scale_) / (now - lastTime_);
    }
    lastTime_ = now;
    scale_ = next;
    if (state() == GestureState::Possible) {
        // Spreading from 100 to 103 gives 1.03, which begins the pinch.
        if (std::abs(scale_ - 1.0) > 0.02) {
            setState(GestureState::Began);
        }
    } else if (isContinuousActive()) {
        setState(GestureState::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchList& touches)
{
    untrack(touches);
    // The pinch runs on while two fingers remain; one left over does not fail it until it lifts
    // too.
    if (numberOfTouches() >= 2) {
        return;
    }
    if (isContinuousActive()) {
        setState(GestureState::Ended);
    } else if (state() == GestureState::Possible && numberOfTouches() == 0) {
        setState(GestureState::Failed);
    }
}

void PinchGestureRecognizer::touchesCancelled(const TouchList& touches)
{
    GestureRecognizer::touchesCancelled(touches);
}

void PinchGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    initialSpread_ = 0;
    scaleBase_ = 1.0;
    scale_ = 1.0;
    velocity_ = 0;
}

// ---- swipe ----

void SwipeGestureRecognizer::touchesBegan(const TouchList& touches)
{
    if (trackedTouches().empty()) {
        // The clock starts at the first finger, but start_ is recentred on every new finger.
        startTime_ = Clock::shared().now();
    }
    track(touches);
    start_ = centroidOf(trackedTouches());
    if (numberOfTouches() > touchesRequired_ && state() == GestureState::Possible) {
        setState(GestureState::Failed);
    }
}

void SwipeGestureRecognizer::evaluate(bool final)
{
    if (state() != GestureState::Possible) {
        return;
    }
    // More than 0.5 s since the first finger fails the swipe.
    if (Clock::shared().now() - startTime_ > kMaximumDuration) {
        setState(GestureState::Failed);
        return;
    }
    const QPointF d = centroidOf(trackedTouches()) - start_;
    const double ax = std::abs(d.x()), ay = std::abs(d.y());
    SwipeDirection dir;
    double along, across;
    // The larger axis decides; ties count as horizontal and no movement as Right.
    if (ax >= ay) {
        dir = d.x() >= 0 ? SwipeDirection::Right : SwipeDirection::Left;
        along = ax;
        across = ay;
    } else {
        dir = d.y() >= 0 ? SwipeDirection::Down : SwipeDirection::Up;
        along = ay;
        across = ax;
    }
    // d = (60, 25) is a swipe Right since 25 is within half of 60; d = (60, 35) is not yet one and
    // fails only on the final lift. A swipe in a direction not set, or with the wrong finger
    // count, fails at once.
    if (along >= kMinimumDistance && across <= along / 2) {
        if (direction_.testFlag(dir) && numberOfTouches() == touchesRequired_) {
            setState(GestureState::Recognized);
        } else {
            setState(GestureState::Failed);
        }
    } else if (final) {
        setState(GestureState::Failed);
    }
}

void SwipeGestureRecognizer::touchesMoved(const TouchList& touches)
{
    (void)touches;
    evaluate(false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList& touches)
{
    // Evaluated before untracking so the lifting fingers still count in the centre and the touch
    // count.
    evaluate(true);
    untrack(touches);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchList& touches)
{
    GestureRecognizer::touchesCancelled(touches);
}

void SwipeGestureRecognizer::reset()
{
    GestureRecognizer::reset();
    start_ = QPointF();
    startTime_ = 0;
}

} // namespace platform
