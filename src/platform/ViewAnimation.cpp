/*
 * Runs the animation machinery behind View: animation blocks, keyed layer animations and content
 * transitions, and the per-frame work that turns them into what each view shows. An animation
 * block pushes a context on the shared Animator; setters then call propertyWillChange, which
 * records a PropertyAnimation in the block's AnimationGroup and registers the view through
 * Animator::watch. The Animator keeps the set of animating views and, while at least one of them
 * is shown, a clock frame handler that calls runFrame. runFrame calls updatePresentation, which
 * rebuilds presentation_ from the model values, then the property animations, then the keyed
 * animations in the order they were added. Views off screen get no frames; they catch up on demand
 * through refreshPresentation, or through clock events scheduled at group and keyed-animation
 * ends.
 */
#include "platform/View.h"

#include "platform/RasterBands.h"
#include "platform/ViewInternals.h"
#include "platform/Window.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace platform {

namespace detail {

// Changes made inside `changes` join the block's group. When none joined, or the duration is not
// positive, the completion is scheduled with finished = true. Otherwise finishGroup runs at now +
// delay + duration.
void Animator::runBlock(Context ctx, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    auto group = std::make_shared<AnimationGroup>();
    group->completion = std::move(completion);
    ctx.group = group;
    // Between push and pop, propertyWillChange finds this context as the current one and adds each
    // changed property to group->members.
    push(ctx);
    if (changes) {
        changes();
    }
    pop();
    if (group->members.empty() || ctx.duration <= 0) {
        // Nothing to wait for: the completion runs on the next clock pass.
        group->done = true;
        if (group->completion) {
            auto done = group->completion;
            // With a positive duration but no members the completion comes on the next pass; with
            // a zero or negative duration it also waits ctx.delay.
            performAfterDelay(ctx.duration > 0 ? 0.0 : ctx.delay, [done] { done(true); });
        }
        return;
    }
    // E.g. now 2.0, delay 0.1 and duration 0.3 end the group at 2.4.
    const double end = Clock::shared().now() + ctx.delay + ctx.duration;
    group->event = Clock::shared().schedule(end, [group] { View::finishGroup(group); });
}

// Adds the view to the animating set; resume registers a frame handler only if some watched view
// is shown, so an off-screen view costs no frames.
void Animator::watch(View* v)
{
    animating_.insert(v);
    resume();
}

// Removes the view from every set the Animator keeps, so no later frame, tick or catch-up drives
// it; the frame handler goes once nothing is left to animate.
void Animator::forget(View* v)
{
    animating_.erase(v);
    driven_.erase(v);
    layoutPending_.erase(v);
    if (animating_.empty()) {
        pause();
    }
}

void Animator::visibilityChanged()
{
    // Acts only when views animate and either there is no frame handler or the handler was
    // registered for the other clock mode (virtual or real).
    if (!animating_.empty() && (!frameHandler_ || registeredVirtual_ != Clock::shared().isVirtual())) {
        resume();
    }
}

// Keeps a strong reference so that callbacks run during the current step (start, stop or
// completion calls that may remove the view) cannot destroy it mid-loop. Inside a step (steps_
// above zero) the reference joins heldThroughStep_; otherwise an empty delayed call owns it until
// the next clock pass. A view with no owning shared_ptr yet cannot be locked and is skipped.
void Animator::holdThroughStep(View* v)
{
    std::shared_ptr<View> held = v->weak_from_this().lock();
    if (!held) {
        return;
    }
    if (steps_ > 0) {
        heldThroughStep_.push_back(std::move(held));
    } else {
        performAfterDelay(0, [held = std::move(held)] {});
    }
}

void Animator::tick(View* v)
{
    // Brings one watched view to the clock's time at a keyed animation's begin or end, so its
    // start and stop calls fire even without frames; views no longer watched, or already presented
    // for this time, are left alone.
    const Step step(*this);
    const double now = Clock::shared().now();
    if (animating_.count(v) && v->presentedAt_ != now) {
        v->updatePresentation(now);
        dropFinished();
    }
}

void Animator::catchUp()
{
    const double now = Clock::shared().now();
    // Iterates a copy: runFrame can run callbacks that watch or forget views and so change
    // animating_; the count check skips views forgotten meanwhile.
    std::vector<View*> views(animating_.begin(), animating_.end());
    for (View* v : views) {
        if (animating_.count(v) && v->presentedAt_ != now) {
            v->runFrame(now);
        }
    }
    dropFinished();
}

void Animator::onFrame(double now)
{
    const Step step(*this);
    std::vector<View*> views(animating_.begin(), animating_.end());
    // driven_ is rebuilt each frame to hold exactly the views this frame drove; views off screen
    // stay in animating_ but not in driven_.
    driven_.clear();
    bool shown = false;
    for (View* v : views) {
        if (animating_.count(v) && v->isShownForAnimation()) {
            shown = true;
            driven_.insert(v);
            v->runFrame(now);
        }
    }
    dropFinished();
    if (!shown) {
        // Unless a stop call just started something on screen.
        pause();
        resume();
    }
}

void Animator::resume()
{
    const bool modeChanged = registeredVirtual_ != Clock::shared().isVirtual();
    if (frameHandler_ && !modeChanged) {
        return;
    }
    std::vector<View*> shown;
    for (View* v : animating_) {
        if (v->isShownForAnimation()) {
            shown.push_back(v);
        }
    }
    // With nothing shown, any handler is removed; the views stay in animating_, and
    // visibilityChanged resumes them when a window shows.
    if (shown.empty()) {
        pause();
        return;
    }
    registeredVirtual_ = Clock::shared().isVirtual();
    // Registered afresh so that the clock runs frames in the mode it
    // is in now (a handler left from virtual time gets no real frames).
    if (frameHandler_) {
        Clock::shared().removeFrameHandler(frameHandler_);
    }
    frameHandler_ = Clock::shared().addFrameHandler([this](double now) { onFrame(now); });
    // What shows again is at its time before the next picture is painted.
    const double now = Clock::shared().now();
    driven_.insert(shown.begin(), shown.end());
    for (View* v : shown) {
        if (animating_.count(v) && v->presentedAt_ != now) {
            v->runFrame(now);
        }
    }
}

void Animator::pause()
{
    // animating_ is left untouched; only the handler and driven_ go.
    driven_.clear();
    if (frameHandler_) {
        Clock::shared().removeFrameHandler(frameHandler_);
        frameHandler_ = 0;
    }
}

void Animator::dropFinished()
{
    // A view leaves the set once needsFrames is false: no property animation, transition or own
    // frames, and every keyed animation done.
    for (auto it = animating_.begin(); it != animating_.end();) {
        if (!(*it)->needsFrames()) {
            driven_.erase(*it);
            it = animating_.erase(it);
        } else {
            ++it;
        }
    }
    if (animating_.empty()) {
        pause();
    }
}

void TransitionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // p is the eased progress: progress (0..1, set by updatePresentation) passed through the
    // transition's timing function.
    const double p = transition.timing.valueAt(progress);
    const QRectF r = bounds;
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
    auto drawOld = [&](const QPointF& offset, double opacity) {
        if (oldPicture.isNull() || opacity <= 0) {
            return;
        }
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        // In bands: in a zooming row the picture is drawn scaled, and Qt
        // would hand a fill of that many lines to its threads.
        const QRectF target = oldRect.translated(offset);
        rasterbands::drawInBands(*painter, target, [&] { painter->drawImage(target, oldPicture); });
        painter->restore();
    };
    auto drawNew = [&](const QPointF& offset, double opacity) {
        if (opacity <= 0) {
            return;
        }
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        painter->translate(offset);
        view->renderInContext(*painter);
        painter->restore();
    };
    switch (transition.type) {
    // Cross-fade: at p = 0.25 the old picture shows at 0.75 opacity while the new content shows at
    // 0.25.
    case TransitionType::Fade:
        drawOld({}, 1 - p);
        drawNew({}, p);
        break;
    // The old picture slides out by -in·p while the new content slides in from `in`. E.g.
    // FromRight with a 320-point width at p = 0.5 puts the old picture at x = -160 and the new at
    // x = +160, both clipped to the bounds.
    case TransitionType::Push: {
        QPointF in; // where the new picture starts
        switch (transition.direction) {
        case TransitionDirection::FromRight:
            in = QPointF(r.width(), 0);
            break;
        case TransitionDirection::FromLeft:
            in = QPointF(-r.width(), 0);
            break;
        case TransitionDirection::FromTop:
            in = QPointF(0, -r.height());
            break;
        case TransitionDirection::FromBottom:
            in = QPointF(0, r.height());
            break;
        }
        drawOld(-in * p, 1);
        drawNew(in * (1 - p), 1);
        break;
    }
    case TransitionType::FlipFromLeft:
    case TransitionType::FlipFromRight: {
        // Clipping is turned off because the turned picture, drawn in perspective, can reach
        // outside the flat bounds.
        painter->setClipping(false);
        const double sign = transition.type == TransitionType::FlipFromLeft ? 1.0 : -1.0;
        // The angle runs from 0 to 180 degrees. The first half turns the old picture towards
        // edge-on; the second rotates the new one by angle - 180, from edge-on back to flat. E.g.
        // p = 0.75 gives 135, so the new picture is drawn at -45 degrees times the sign.
        const double angle = 180.0 * p;
        const bool firstHalf = angle < 90.0;
        QTransform t;
        // The rotation is about the vertical axis through the centre of the bounds, hence the
        // translations around it.
        t.translate(r.center().x(), r.center().y());
        t.rotate(sign * (firstHalf ? angle : angle - 180.0), Qt::YAxis);
        t.translate(-r.center().x(), -r.center().y());
        painter->setTransform(t, true);
        if (firstHalf) {
            drawOld({}, 1);
        } else {
            drawNew({}, 1);
        }
        break;
    }
    }
    painter->restore();
}

} // namespace detail

using detail::Animator;

// ---- presentation ----

QVariant View::modelValue(Property p) const
{
    switch (p) {
    case Property::Center:
        return center_;
    case Property::Bounds:
        return bounds_;
    case Property::Transform:
        return QVariant::fromValue(transform_);
    case Property::Alpha:
        return alpha_;
    case Property::BackgroundColor:
        return backgroundColor_;
    }
    return {};
}

QVariant View::shownValue(Property p) const
{
    // Refreshed first, so an off-screen view reports its value at the current clock time rather
    // than at its last frame.
    refreshPresentation();
    switch (p) {
    case Property::Center:
        return presentation_.center;
    case Property::Bounds:
        return presentation_.bounds;
    case Property::Transform:
        return QVariant::fromValue(presentation_.transform);
    case Property::Alpha:
        return presentation_.alpha;
    case Property::BackgroundColor:
        return presentation_.backgroundColor;
    }
    return {};
}

void View::propertyWillChange(Property p, const QVariant& oldValue)
{
    // Expects the model to hold the new value already: modelValue becomes the animation's target,
    // while oldValue is its start.
    const Animator::Context* ctx = Animator::shared().current();
    // Outside any animation block the change is immediate, and a running animation of the property
    // is dropped, so its group reports finished = false.
    if (!ctx) {
        cancelPropertyAnimation(p);
        updatePresentation(Clock::shared().now());
        return;
    }
    PropertyAnimation anim;
    auto existing = propertyAnimations_.find(p);
    if (existing != propertyAnimations_.end() && existing->second.group == ctx->group) {
        // Set again in the same block: one animation to the latest value.
        existing->second.to = modelValue(p);
        updatePresentation(Clock::shared().now());
        return;
    }
    // With beginFromCurrentState an interrupted animation continues from what is shown. shownValue
    // is read before cancelPropertyAnimation removes the running animation, after which it would
    // equal the model. Otherwise it restarts from oldValue.
    anim.from =
        (ctx->options.beginFromCurrentState && existing != propertyAnimations_.end()) ? shownValue(p) : oldValue;
    cancelPropertyAnimation(p);
    anim.to = modelValue(p);
    const double now = Clock::shared().now();
    // During the delay updatePresentation clamps t to 0, so the from value shows until the start.
    anim.start = now + ctx->delay;
    anim.duration = ctx->duration;
    anim.timing = timingFunctionForCurve(ctx->options.curve);
    anim.spring = ctx->spring;
    anim.damping = ctx->damping;
    anim.velocity = ctx->velocity;
    anim.allowUserInteraction = ctx->options.allowUserInteraction;
    anim.group = ctx->group;
    // The member entry lets finishGroup and cancelPropertyAnimation find this animation; the group
    // refers to the view only by raw pointer.
    ctx->group->members.emplace_back(this, int(p));
    propertyAnimations_[p] = std::move(anim);
    Animator::shared().watch(this);
    updatePresentation(now);
}

// Dropping any member marks the whole group unfinished, so its completion reports false even when
// other members run to their end.
void View::cancelPropertyAnimation(Property p)
{
    auto it = propertyAnimations_.find(p);
    if (it == propertyAnimations_.end()) {
        return;
    }
    auto group = it->second.group;
    propertyAnimations_.erase(it);
    auto& m = group->members;
    m.erase(std::remove(m.begin(), m.end(), std::make_pair(this, int(p))), m.end());
    group->finished = false;
    if (m.empty() && !group->done) {
        // Everything of the block was replaced: it is over, unfinished.
        group->done = true;
        Clock::shared().cancel(group->event);
        group->event = 0;
        if (group->completion) {
            // Deferred to the next clock pass, so the completion does not run inside the setter
            // that replaced the animation.
            performAfterDelay(0, [group] { group->completion(false); });
        }
    }
}

void View::finishGroup(const std::shared_ptr<detail::AnimationGroup>& group)
{
    // Also guards against a group that cancelPropertyAnimation has already closed.
    if (group->done) {
        return;
    }
    group->done = true;
    Animator& animator = Animator::shared();
    const Animator::Step step(animator);
    const double now = Clock::shared().now();
    // The members are copied and the group emptied first. A cancelPropertyAnimation during the
    // loop then finds the group done and fires no second, unfinished completion.
    const auto members = group->members;
    group->members.clear();
    // A member's stop call may remove another member before its turn.
    for (const auto& member : members) {
        // Each member view is held, so a callback that removes it cannot free it before its turn
        // in the loop below.
        animator.holdThroughStep(member.first);
    }
    for (const auto& [view, prop] : members) {
        auto it = view->propertyAnimations_.find(Property(prop));
        // Erased only while this group still owns it; an animation of the same property from
        // another group keeps running.
        if (it != view->propertyAnimations_.end() && it->second.group == group) {
            view->propertyAnimations_.erase(it);
        }
        view->updatePresentation(now);
    }
    if (group->completion) {
        // finished is false when any member was cancelled or replaced before the end.
        group->completion(group->finished);
    }
}

namespace {
// Writes one key path's value into the state being built. In Qt's convention A * B applies A
// first, so scale and rotation act before the existing transform and translation after it. Keys it
// does not know go into `custom` and are later reported through animatedValueChanged.
void applyKeyPath(LayerState& s, const QString& key, const QVariant& v, std::map<QString, QVariant>& custom)
{
    if (key == "opacity") {
        s.alpha = v.toDouble();
    } else if (key == "position") {
        s.center = v.toPointF();
    } else if (key == "bounds") {
        s.bounds = v.toRectF();
    } else if (key == "transform") {
        s.transform = v.value<QTransform>();
    } else if (key == "transform.scale") {
        s.transform = makeScale(v.toDouble(), v.toDouble()) * s.transform;
    } else if (key == "transform.scale.x") {
        s.transform = makeScale(v.toDouble(), 1) * s.transform;
    } else if (key == "transform.scale.y") {
        s.transform = makeScale(1, v.toDouble()) * s.transform;
    } else if (key == "transform.rotation" || key == "transform.rotation.z") {
        s.transform = makeRotation(v.toDouble()) * s.transform;
    } else if (key == "transform.translation.x") {
        s.transform = s.transform * makeTranslation(v.toDouble(), 0);
    } else if (key == "transform.translation.y") {
        s.transform = s.transform * makeTranslation(0, v.toDouble());
    } else if (key == "backgroundColor") {
        s.backgroundColor = v.value<QColor>();
    } else {
        custom[key] = v;
    }
}

// The value a key path has when nothing animates it.
QVariant restingValue(const LayerState& s, const QString& key, const std::map<QString, QVariant>& custom)
{
    // Component key paths rest at their identity, 1 for the scales and 0 for rotation and
    // translation, because applyKeyPath composes them onto the full transform. A custom key rests
    // at the value an earlier animation gave it, and is otherwise invalid.
    if (key == "opacity") {
        return s.alpha;
    }
    if (key == "position") {
        return s.center;
    }
    if (key == "bounds") {
        return s.bounds;
    }
    if (key == "transform") {
        return QVariant::fromValue(s.transform);
    }
    if (key == "transform.scale" || key == "transform.scale.x" || key == "transform.scale.y") {
        return 1.0;
    }
    if (key.startsWith("transform.")) {
        return 0.0;
    }
    if (key == "backgroundColor") {
        return s.backgroundColor;
    }
    auto it = custom.find(key);
    return it != custom.end() ? it->second : QVariant();
}
} // namespace

// Rebuilds presentation_ for time `now` from the model values. Property animations replace their
// property; keyed animations then apply in the order added, so a later one on the same key path
// wins. The transition item and the graphics item follow. Start and stop callbacks are collected
// and run only at the end, once the state is complete.
void View::updatePresentation(double now)
{
    presentedAt_ = now;
    LayerState s{center_, bounds_, transform_, alpha_, backgroundColor_};
    for (const auto& [p, a] : propertyAnimations_) {
        const double elapsed = now - a.start;
        // E.g. a duration of 0.5 started 0.2 ago gives t = 0.4. A zero duration jumps to t = 1
        // once started, and t is 0 before the start, during the delay.
        double t = a.duration > 0 ? std::clamp(elapsed / a.duration, 0.0, 1.0) : 1.0;
        if (elapsed < 0) {
            t = 0;
        }
        // Springs map linear time through springValueAt with their damping and velocity; all
        // others use the curve's timing function.
        const double progress = a.spring ? springValueAt(t, a.damping, a.velocity) : a.timing.valueAt(t);
        const QVariant v = interpolateValues(a.from, a.to, progress);
        switch (p) {
        case Property::Center:
            s.center = v.toPointF();
            break;
        case Property::Bounds:
            s.bounds = v.toRectF();
            break;
        case Property::Transform:
            s.transform = v.value<QTransform>();
            break;
        case Property::Alpha:
            s.alpha = v.toDouble();
            break;
        case Property::BackgroundColor:
            s.backgroundColor = v.value<QColor>();
            break;
        }
    }
    std::map<QString, QVariant> custom;
    std::vector<std::function<void()>> calls;
    for (auto& k : keyedAnimations_) {
        const BasicAnimation& a = k.animation;
        const double local = now - k.begin;
        const FillMode fill = a.fillMode();
        // A group's members each move their own key path by the group's progress.
        auto applyAt = [&](double progress) {
            const std::vector<BasicAnimation>* members = a.groupMembers();
            if (!members) {
                // An animation without a toValue runs to the resting value of the state built so
                // far, model values and earlier animations included.
                const QVariant to = a.toValue().isValid() ? a.toValue() : restingValue(s, a.keyPath(), custom);
                applyKeyPath(s, a.keyPath(), a.valueAt(progress, k.from, to), custom);
                return;
            }
            for (size_t i = 0; i < members->size() && i < k.memberFrom.size(); ++i) {
                const BasicAnimation& m = (*members)[i];
                const QVariant to = m.toValue().isValid() ? m.toValue() : restingValue(s, m.keyPath(), custom);
                applyKeyPath(s, m.keyPath(), m.valueAt(m.timingFunction().valueAt(progress), k.memberFrom[i], to),
                             custom);
            }
        };
        // Before its begin time an animation shows only with a backwards fill, and then at its
        // progress for time 0.
        if (local < 0) {
            if (fill == FillMode::Backwards || fill == FillMode::Both) {
                applyAt(a.progressAt(0));
            }
            continue;
        }
        // started makes onStart fire once, on the first pass at or after the begin time.
        if (!k.started) {
            k.started = true;
            if (a.onStart()) {
                calls.push_back(a.onStart());
            }
        }
        // Past the active duration the animation is marked done once, with onStop(true) queued,
        // and it holds its end value only with a forwards fill.
        if (local >= a.activeDuration()) {
            if (!k.done) {
                k.done = true;
                if (a.onStop()) {
                    auto stop = a.onStop();
                    calls.push_back([stop] { stop(true); });
                }
            }
            if (fill == FillMode::Forwards || fill == FillMode::Both) {
                applyAt(a.progressAt(local));
            }
            continue;
        }
        applyAt(a.progressAt(local));
    }
    // Done animations are dropped unless isRemovedOnCompletion is off; kept ones stay listed and
    // keep applying their fill.
    keyedAnimations_.erase(
        std::remove_if(keyedAnimations_.begin(), keyedAnimations_.end(),
                       [](const KeyedAnimation& k) { return k.done && k.animation.isRemovedOnCompletion(); }),
        keyedAnimations_.end());
    // Custom key paths are compared both ways: a value that is new or changed, and a key no longer
    // animated, each trigger animatedValueChanged.
    std::vector<QString> changedCustom;
    for (const auto& [key, v] : custom) {
        auto it = customAnimatedValues_.find(key);
        if (it == customAnimatedValues_.end() || it->second != v) {
            changedCustom.push_back(key);
        }
    }
    for (const auto& [key, v] : customAnimatedValues_) {
        if (!custom.count(key)) {
            changedCustom.push_back(key);
        }
    }
    customAnimatedValues_ = std::move(custom);
    // Only a change of bounds or background colour marks the layer picture stale; changes of
    // centre, alpha and transform do not.
    if (s.bounds != presentation_.bounds || s.backgroundColor != presentation_.backgroundColor) {
        pictureIsStale();
    }
    presentation_ = s;
    syncZoom();
    if (transition_) {
        auto& tr = *transition_;
        // A transition without a positive duration runs 0.25 s, as in addTransition; e.g. 0.1 s
        // into a 0.25 s run gives progress 0.4.
        const double d = tr.transition.duration > 0 ? tr.transition.duration : 0.25;
        tr.item->progress = std::clamp((now - tr.start) / d, 0.0, 1.0);
        tr.item->setBounds(s.bounds);
        tr.item->setTransform(itemTransform(s));
        tr.item->setOpacity(s.alpha);
        tr.item->update();
    }
    applyPresentationToItem();
    for (const QString& key : changedCustom) {
        animatedValueChanged(key);
    }
    // The view is held through the step because a callback may remove it from its superview and
    // drop the last reference to it.
    if (!calls.empty()) {
        Animator::shared().holdThroughStep(this);
    }
    for (auto& c : calls) {
        c();
    }
}

void View::animatedValueChanged(const QString& keyPath)
{
    (void)keyPath;
    setNeedsDisplay();
}

QVariant View::animatedValue(const QString& keyPath) const
{
    // Only custom key paths are answered here; the built-in ones are read through presentation().
    refreshPresentation();
    auto it = customAnimatedValues_.find(keyPath);
    return it != customAnimatedValues_.end() ? it->second : QVariant();
}

bool View::needsFrames() const
{
    // Decides whether the view stays in the Animator's set when dropFinished runs.
    if (!propertyAnimations_.empty() || transition_ || ownFrames_) {
        return true;
    }
    // Finished animations that stay (removedOnCompletion off) need no frames.
    return std::any_of(keyedAnimations_.begin(), keyedAnimations_.end(),
                       [](const KeyedAnimation& k) { return !k.done; });
}

LayerState View::presentation() const
{
    refreshPresentation();
    return presentation_;
}

void View::refreshPresentation() const
{
    // Views off screen get no frames: what they show is worked out when asked.
    // Those on screen are as of the last frame, which is what shows.
    if (!Animator::shared().isWaiting(const_cast<View*>(this))) {
        return;
    }
    const double now = Clock::shared().now();
    if (presentedAt_ != now) {
        const_cast<View*>(this)->updatePresentation(now);
    }
}

bool View::isShownForAnimation() const
{
    // Walks up to the root. A view whose model and shown alpha are both zero counts as unseen
    // unless an alpha animation may raise them, so a view that fades in still gets frames.
    for (const View* v = this;; v = v->superview_) {
        if (v->hidden_) {
            return false;
        }
        if (v->alpha_ <= 0 && v->presentation_.alpha <= 0 && !v->animatesAlpha()) {
            return false;
        }
        if (v->maskedView_) {
            // A mask is no part of the tree: it shows where its view does.
            return v->maskedView_->isShownForAnimation();
        }
        // The root must be a visible Window; a tree outside any window gets no frames.
        if (!v->superview_) {
            const auto* window = dynamic_cast<const Window*>(v);
            return window && window->isVisible();
        }
    }
}

bool View::animatesAlpha() const
{
    // Only opacity animations still running count; a finished one kept on the view does not.
    if (propertyAnimations_.count(Property::Alpha)) {
        return true;
    }
    const auto drivesOpacity = [](const BasicAnimation& a) { return a.keyPath() == QLatin1String("opacity"); };
    return std::any_of(keyedAnimations_.begin(), keyedAnimations_.end(), [&](const KeyedAnimation& k) {
        if (k.done) {
            return false;
        }
        const std::vector<BasicAnimation>* members = k.animation.groupMembers();
        return members ? std::any_of(members->begin(), members->end(), drivesOpacity) : drivesOpacity(k.animation);
    });
}

void View::runFrame(double now)
{
    // Only animation state triggers a presentation pass, and finished keyed animations kept on the
    // view count; a view with own frames only just gets frameDidPass.
    if (!propertyAnimations_.empty() || transition_ || !keyedAnimations_.empty()) {
        updatePresentation(now);
    }
    if (ownFrames_) {
        frameDidPass(now);
    }
}

void View::beginFrames()
{
    if (!ownFrames_) {
        ownFrames_ = true;
        Animator::shared().watch(this);
    }
}

// Only clears the flag; the view leaves the Animator at the next dropFinished once nothing else
// needs frames.
void View::endFrames() { ownFrames_ = false; }

void View::shownViewsMayHaveChanged() { Animator::shared().visibilityChanged(); }

void View::catchUpAnimations() { Animator::shared().catchUp(); }

bool View::hasRunningAnimations() const
{
    // Unlike needsFrames, finished keyed animations kept on the view count here and ownFrames_
    // does not.
    return !propertyAnimations_.empty() || !keyedAnimations_.empty() || transition_ != nullptr;
}

// ---- animation blocks ----

void View::animate(double duration, double delay, const AnimationOptions& options, const std::function<void()>& changes,
                   std::function<void(bool)> completion)
{
    Animator::Context ctx;
    ctx.duration = duration;
    // A negative delay counts as none.
    ctx.delay = std::max(0.0, delay);
    ctx.options = options;
    Animator::shared().runBlock(std::move(ctx), changes, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    animate(duration, 0, AnimationOptions{}, changes, std::move(completion));
}

void View::animateWithSpring(double duration, double delay, double damping, double initialVelocity,
                             const AnimationOptions& options, const std::function<void()>& changes,
                             std::function<void(bool)> completion)
{
    Animator::Context ctx;
    ctx.duration = duration;
    ctx.delay = std::max(0.0, delay);
    ctx.options = options;
    ctx.spring = true;
    ctx.damping = damping;
    ctx.velocity = initialVelocity;
    Animator::shared().runBlock(std::move(ctx), changes, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes)
{
    Animator& animator = Animator::shared();
    Animator::Context ctx;
    // A context with disabled set covers any outer block's context while `changes` run.
    ctx.disabled = true;
    animator.push(ctx);
    if (changes) {
        changes();
    }
    animator.pop();
}

// ---- transitions ----

void View::transition(const std::shared_ptr<View>& view, const Transition& transition,
                      const std::function<void()>& changes)
{
    // Without a view the changes run directly, with no transition.
    if (!view) {
        if (changes) {
            changes();
        }
        return;
    }
    // The old picture is taken first; then the changes run without animation and layout settles,
    // so the first transition frame shows the final new content.
    view->addTransition(transition);
    performWithoutAnimation(changes);
    view->layoutIfNeeded();
}

void View::addTransition(const Transition& transition)
{
    refreshPresentation();
    const double now = Clock::shared().now();
    if (transition_) {
        // The running one gives way to the new one, unfinished.
        auto previous = std::move(transition_);
        Clock::shared().cancel(previous->endEvent);
        if (previous->transition.completion) {
            auto done = previous->transition.completion;
            performAfterDelay(0, [done] { done(false); });
        }
    }
    // The content as it was before this pass's changes when a subclass kept
    // it, else as it is now.
    QImage old;
    QRectF visible;
    // A kept picture is used once: dropPendingOld clears it and cancels its scheduled clearing.
    if (hasPendingOld_) {
        old = std::move(pendingOld_);
        visible = pendingOldRect_;
        dropPendingOld();
    } else {
        captureVisible(old, visible);
    }
    auto run = std::make_unique<detail::TransitionRun>();
    run->transition = transition;
    run->start = now;
    run->item = std::make_unique<detail::TransitionItem>();
    run->item->view = this;
    run->item->transition = transition;
    // The item is placed and faded like the view's layer, and updatePresentation refreshes its
    // bounds, transform, opacity and progress on each pass.
    run->item->bounds = presentation_.bounds;
    run->item->oldPicture = old;
    run->item->oldRect = visible;
    run->item->setAcceptedMouseButtons(Qt::NoButton);
    run->item->setTransform(itemTransform(presentation_));
    run->item->setOpacity(presentation_.alpha);
    // The item sits beside the view's layer: under the superview's item, or at the top level of
    // the scene for a root view.
    if (superview_) {
        run->item->setParentItem(superview_->item_.get());
    } else if (auto* scene = item_->scene()) {
        scene->addItem(run->item.get());
    }
    const double d = transition.duration > 0 ? transition.duration : 0.25;
    detail::TransitionRun* raw = run.get();
    // The end event acts only while this run is still current; a replaced run was moved out of
    // transition_ and its event cancelled above.
    run->endEvent = Clock::shared().schedule(now + d, [this, raw] {
        if (transition_.get() != raw) {
            return;
        }
        auto finished = std::move(transition_);
        applyPresentationToItem();
        if (finished->transition.completion) {
            finished->transition.completion(true);
        }
    });
    transition_ = std::move(run);
    if (superview_) {
        superview_->restack();
    }
    // Watched so that frames advance the item's progress through updatePresentation.
    Animator::shared().watch(this);
    applyPresentationToItem();
}

const Transition* View::runningTransition() const { return transition_ ? &transition_->transition : nullptr; }

void View::captureVisible(QImage& picture, QRectF& rect)
{
    // Only what is on screen of the old content can show while it leaves: the
    // part inside the window, or inside the top of its tree while it is out
    // of one (a screen under the one pushed over it, shown again by a pop).
    const View* top = this;
    while (top->superview_) {
        top = top->superview_;
    }
    // rect is in this view's bounds space: the presentation bounds cut to the top view's bounds,
    // taken in window terms when this view is itself the top.
    rect = presentation_.bounds.intersected(convertRectFromView(top->bounds_, top == this ? nullptr : top));
    picture = QImage();
    if (rect.isEmpty()) {
        return;
    }
    // As many pixels as the screen shows of it (sharp on a high-density
    // screen, no more for a view shown scaled down, like a zoomed out map),
    // when that stays small enough.
    double device = 1.0;
    const Window* w = window();
    if (!w) {
        w = Window::keyWindow();
    }
    if (w && w->graphicsView()) {
        const QGraphicsView* view = w->graphicsView();
        // Screen pixels per point, clamped to the range 1..2.
        device = std::clamp(view->transform().m11() * view->devicePixelRatioF(), 1.0, 2.0);
    }
    const QRectF shown = convertRect(rect, top == this ? nullptr : top);
    // The scale follows how large the rect appears. E.g. a 400x300 rect shown as 200x150 has an
    // area ratio of 0.25 and a square root of 0.5, so with a device factor of 2 it is captured at
    // scale 1.
    double scale = device * std::sqrt(std::max(0.0, shown.width() * shown.height() / (rect.width() * rect.height())));
    constexpr double kLargest = 2048.0 * 1536.0;
    // Above 2048 x 1536 pixels (3,145,728) the scale is capped at 1; e.g. 2000x2000 at scale 2
    // would be 16 million pixels, so it is taken at scale 1.
    if (rect.width() * rect.height() * scale * scale > kLargest) {
        scale = std::min(scale, 1.0);
    }
    picture = renderRect(rect, scale);
}

void View::contentWillChange()
{
    if (hasPendingOld_) {
        return; // the first change of the pass keeps what was shown before it
    }
    // Nothing is kept for a view that is hidden or not on a visible window; a later addTransition
    // then captures the picture of its own moment instead.
    Window* w = window();
    if (!w || !w->isVisible() || hidden_) {
        return;
    }
    captureVisible(pendingOld_, pendingOldRect_);
    hasPendingOld_ = true;
    // The kept picture lives only until the next clock pass; a transition added later in this pass
    // takes it.
    pendingOldClear_ = performAfterDelay(0, [this] {
        pendingOldClear_ = 0;
        dropPendingOld();
    });
}

void View::dropPendingOld()
{
    hasPendingOld_ = false;
    pendingOld_ = QImage();
    if (pendingOldClear_) {
        Clock::shared().cancel(pendingOldClear_);
        pendingOldClear_ = 0;
    }
}

// ---- keyed animations ----

void View::addAnimation(const QString& key, const BasicAnimation& animation)
{
    // An animation under the same key is stopped first, with finished = false.
    removeAnimation(key);
    KeyedAnimation k;
    k.key = key;
    k.animation = animation;
    const double now = Clock::shared().now();
    // A positive beginTime is an absolute clock time; otherwise the animation begins now.
    k.begin = animation.beginTime() > 0 ? animation.beginTime() : now;
    // from values are resolved once here, from what is shown now, so the animation starts where
    // the view appears to be.
    const LayerState shown = presentation();
    k.from = animation.fromValue().isValid() ? animation.fromValue()
                                             : restingValue(shown, animation.keyPath(), customAnimatedValues_);
    if (const std::vector<BasicAnimation>* members = animation.groupMembers()) {
        for (const BasicAnimation& m : *members) {
            k.memberFrom.push_back(m.fromValue().isValid() ? m.fromValue()
                                                           : restingValue(shown, m.keyPath(), customAnimatedValues_));
        }
    }
    const double begin = k.begin;
    const double end = k.begin + animation.activeDuration();
    keyedAnimations_.push_back(std::move(k));
    // The clock stops at the begin and the end so that the start and stop
    // calls come on time, also for a view off screen that gets no frames.
    if (begin > now) {
        performAfterDelay(begin - now, [this] { Animator::shared().tick(this); });
    }
    // An endless animation (infinite active duration) gets no end event.
    if (std::isfinite(end)) {
        performAfterDelay(end - now, [this] { Animator::shared().tick(this); });
    }
    Animator::shared().watch(this);
    updatePresentation(now);
}

void View::stopKeyed(KeyedAnimation& k, bool finished)
{
    // An animation already done is not stopped twice; the stop call is deferred to the next clock
    // pass.
    if (!k.done) {
        k.done = true;
        if (k.animation.onStop()) {
            auto stop = k.animation.onStop();
            performAfterDelay(0, [stop, finished] { stop(finished); });
        }
    }
}

void View::removeAnimation(const QString& key)
{
    auto it = std::find_if(keyedAnimations_.begin(), keyedAnimations_.end(),
                           [&](const KeyedAnimation& k) { return k.key == key; });
    if (it == keyedAnimations_.end()) {
        return;
    }
    stopKeyed(*it, false);
    keyedAnimations_.erase(it);
    // The view is then shown as if the removed animation had never run.
    updatePresentation(Clock::shared().now());
}

void View::removeAllAnimations()
{
    for (auto& k : keyedAnimations_) {
        stopKeyed(k, false);
    }
    keyedAnimations_.clear();
    // Property animations from blocks go too, and each group they belonged to then reports
    // finished = false.
    for (auto p :
         {Property::Center, Property::Bounds, Property::Transform, Property::Alpha, Property::BackgroundColor}) {
        cancelPropertyAnimation(p);
    }
    updatePresentation(Clock::shared().now());
}

const BasicAnimation* View::animationForKey(const QString& key) const
{
    // The returned pointer points into keyedAnimations_ and stays valid only until an animation is
    // added or removed.
    for (const auto& k : keyedAnimations_) {
        if (k.key == key) {
            return &k.animation;
        }
    }
    return nullptr;
}

std::vector<QString> View::animationKeys() const
{
    std::vector<QString> keys;
    for (const auto& k : keyedAnimations_) {
        keys.push_back(k.key);
    }
    return keys;
}

} // namespace platform
