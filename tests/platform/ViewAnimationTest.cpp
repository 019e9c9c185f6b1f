/*
 * Tests view animation under a virtual clock, covering three things. Block animations (animate,
 * animateWithSpring) set the model at once while the presentation catches up. Keyed
 * BasicAnimations change only the presentation. Transitions show old and new content together.
 * Each test makes its own clock and views, starts something, then steps the clock and checks
 * presentation values, completion flags, window snapshots pixel by pixel, or counts of draw()
 * calls. Completions and stop calls are expected on a clock pass rather than inside the call that
 * ends them, so several tests call advance(0) just to let them run. The zoom tests count draws to
 * check that views scaled by a transform animation are shown from pictures rather than repainted
 * each frame.
 */
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "ConsoleCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <optional>

using platform::AnimationCurve;
using platform::AnimationOptions;
using platform::BasicAnimation;
using platform::View;

namespace {
// The frame at the origin, 100 by 50, puts the centre at (50, 25); the curve and spring tests
// measure their runs from that x of 50.
std::shared_ptr<View> makeView() { return std::make_shared<View>(QRectF(0, 0, 100, 50)); }
} // namespace

TEST(ViewAnimation, ModelIsFinalAtOnceAndCompletionRunsAtDelayPlusDuration)
{
    // Time moves only when the test calls advance, so every check sees one fixed instant and the
    // step sums below are exact.
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::optional<bool> finished;
    // A 1.0 s duration after a 0.5 s delay puts the end at 1.5 s; the block's setters must already
    // show in the model when animate returns.
    View::animate(1.0, 0.5, AnimationOptions{}, [&] {
        v->setFrame(QRectF(200, 100, 40, 20));
        v->setAlpha(0.0);
    }, [&](bool f) { finished = f; });

    EXPECT_EQ(v->frame(), QRectF(200, 100, 40, 20));
    EXPECT_DOUBLE_EQ(v->alpha(), 0.0);
    // Still shown where it was, through the delay.
    clock.advance(0.4);
    // At 0.4 s the 0.5 s delay has not passed, so the presentation still holds the starting alpha
    // 1 and frame while the model holds the targets.
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 1.0);
    EXPECT_EQ(v->presentationFrame(), QRectF(0, 0, 100, 50));

    // 0.4 + 1.09 = 1.49 s, one hundredth before the 1.5 s end, so no completion yet and the
    // animation still counts as running.
    clock.advance(1.09); // 1.49 s: just before the end
    EXPECT_FALSE(finished.has_value());
    EXPECT_TRUE(v->hasRunningAnimations());
    // The last 0.01 s reaches 1.50 s exactly: the completion gets true and the presentation equals
    // the model.
    clock.advance(0.01);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_EQ(v->presentationFrame(), QRectF(200, 100, 40, 20));
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.0);
    EXPECT_FALSE(v->hasRunningAnimations());
}

TEST(ViewAnimation, PresentationMidwayFollowsTheCurve)
{
    // Each case pairs a curve option with the timing function the presentation is expected to
    // follow for it.
    struct Case {
        AnimationCurve curve;
        platform::TimingFunction timing;
    };
    for (const Case& c : {Case{AnimationCurve::Linear, platform::TimingFunction::linear()},
                          Case{AnimationCurve::EaseIn, platform::TimingFunction::easeIn()},
                          Case{AnimationCurve::EaseOut, platform::TimingFunction::easeOut()},
                          Case{AnimationCurve::EaseInOut, platform::TimingFunction::easeInEaseOut()}}) {
        testsupport::VirtualClock clock;
        auto v = makeView();
        AnimationOptions options;
        options.curve = c.curve;
        // The centre moves from x 50 to 150, a run of 100 points, over 2.0 s with no delay.
        View::animate(2.0, 0, options, [&] { v->setCenter(QPointF(150, 25)); });
        clock.advance(0.5); // a quarter of the time
        // 0.5 s of 2.0 s is time fraction 0.25, so the expected x is 50 + 100 * f(0.25); for the
        // linear case that is 75.
        const double expected = 50 + 100 * c.timing.valueAt(0.25);
        EXPECT_NEAR(v->presentation().center.x(), expected, 1e-6) << int(c.curve);
        // The model is already at the destination while the presentation is a quarter of the way
        // along.
        EXPECT_DOUBLE_EQ(v->center().x(), 150);
    }
    // The named curves have their known shapes.
    EXPECT_LT(platform::TimingFunction::easeIn().valueAt(0.25), 0.25);
    // Ease-in lags behind linear at a quarter of the time and ease-out runs ahead; ease-in-out is
    // at half at the middle, as a symmetric curve must be.
    EXPECT_GT(platform::TimingFunction::easeOut().valueAt(0.25), 0.25);
    EXPECT_NEAR(platform::TimingFunction::easeInEaseOut().valueAt(0.5), 0.5, 1e-6);
}

TEST(ViewAnimation, SpringOvershootsWithLowDampingAndSettlesOnTime)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    bool done = false;
    // A 1.0 s spring with no delay; 0.3 is the low damping the test name speaks of. The completion
    // only records that it ran.
    View::animateWithSpring(1.0, 0, 0.3, 0, AnimationOptions{}, [&] { v->setCenter(QPointF(150, 25)); },
                            [&](bool) { done = true; });
    double maxX = 0;
    // Twenty steps of 0.049 s reach 0.98 s, still inside the second, and keep the largest x shown.
    // An overshoot means it passed the target 150.
    for (int i = 0; i < 20; ++i) {
        clock.advance(0.049);
        maxX = std::max(maxX, v->presentation().center.x());
    }
    EXPECT_GT(maxX, 150.0);
    // 0.98 + 0.1 = 1.08 s is past the 1.0 s duration: the completion has run and the presentation
    // rests exactly on the model's 150.
    clock.advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(v->presentation().center.x(), 150.0);
}

TEST(ViewAnimation, NewAnimationOfThePropertyReplacesTheOldOne)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::optional<bool> first, second;
    // The short animate form (duration, block, completion) takes the default options. The exact
    // alpha shown at 0.5 s therefore depends on the default curve, so it is read rather than
    // assumed.
    View::animate(1.0, [&] { v->setAlpha(0.0); }, [&](bool f) { first = f; });
    clock.advance(0.5);
    const double shown = v->presentation().alpha;
    AnimationOptions fromCurrent;
    // beginFromCurrentState makes the new animation start from the value now shown instead of the
    // old animation's target. The linear curve makes the midway value easy to compute.
    fromCurrent.beginFromCurrentState = true;
    fromCurrent.curve = AnimationCurve::Linear;
    View::animate(1.0, 0, fromCurrent, [&] { v->setAlpha(1.0); }, [&](bool f) { second = f; });
    // It goes on from what was shown, not from a jump.
    EXPECT_NEAR(v->presentation().alpha, shown, 1e-9);
    // The first animation was replaced, so its completion gets false, but only once the clock
    // makes a pass.
    clock.advance(0); // the replaced block reports on the next clock pass
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(*first);
    clock.advance(0.5);
    // Linear from shown to 1 over 1.0 s, half done at 0.5 s; for example a shown value of 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75.
    EXPECT_NEAR(v->presentation().alpha, shown + (1.0 - shown) * 0.5, 1e-6);
    EXPECT_FALSE(second.has_value());
    // One full second after the second animation began, its completion runs with true.
    clock.advance(0.5);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(*second);
}

TEST(ViewAnimation, ValueSetTwiceInOneBlockIsOneFinishedAnimation)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::optional<bool> finished;
    AnimationOptions linear;
    linear.curve = AnimationCurve::Linear;
    // Both setters move the same centre in one block: the frame puts x at 150, then setCenter puts
    // it at 250. The test expects a single linear animation from the original 50 to the last value
    // 250, so the midpoint is 150 and the completion gets true once.
    View::animate(1.0, 0, linear, [&] {
        v->setFrame(QRectF(100, 0, 100, 50));
        v->setCenter(QPointF(250, 25));
    }, [&](bool f) { finished = f; });
    clock.advance(0.5);
    EXPECT_NEAR(v->presentation().center.x(), 150, 1e-6); // from 50 to 250
    clock.advance(0.5);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
}

TEST(ViewAnimation, ValueSetWithoutAnimationStopsTheRunningOne)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::optional<bool> finished;
    // Setting the value outside any block mid-animation makes the presentation jump to it, and the
    // running animation's completion gets false on the next pass.
    View::animate(1.0, [&] { v->setAlpha(0.0); }, [&](bool f) { finished = f; });
    clock.advance(0.5);
    v->setAlpha(0.7);
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.7);
    clock.advance(0);
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
}

TEST(ViewAnimation, ZeroDurationOrNothingToAnimateCompletesOnTheNextPass)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    int calls = 0;
    // Zero duration shows the value at once. The second block changes nothing. Each finished
    // completion adds 1 and each unfinished one adds 100, so 2 means both reported true. The 0
    // before the pass shows neither ran inside animate.
    View::animate(0, [&] { v->setAlpha(0.5); }, [&](bool f) { calls += f ? 1 : 100; });
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.5);
    View::animate(1.0, [] {}, [&](bool f) { calls += f ? 1 : 100; });
    EXPECT_EQ(calls, 0);
    clock.advance(0);
    EXPECT_EQ(calls, 2);
}

TEST(ViewAnimation, ViewsAnimatingWithoutUserInteractionAreNotHit)
{
    testsupport::VirtualClock clock;
    // Child a covers the root's top-left 100 by 100, so the point (50, 50) lies in both views.
    auto root = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto a = std::make_shared<View>(QRectF(0, 0, 100, 100));
    root->addSubview(a);
    View::animate(1.0, [&] { a->setAlpha(0.5); });
    // While a's alpha animates without allowUserInteraction, hit testing passes over a and lands
    // on the root.
    EXPECT_EQ(root->hitTest({50, 50}), root.get());
    clock.advance(1.0);
    // Once the 1.0 s animation is over, a is hit again.
    EXPECT_EQ(root->hitTest({50, 50}), a.get());
    AnimationOptions interactive;
    interactive.allowUserInteraction = true;
    // With allowUserInteraction set, a stays hittable during its animation.
    View::animate(1.0, 0, interactive, [&] { a->setAlpha(1.0); });
    EXPECT_EQ(root->hitTest({50, 50}), a.get());
}

TEST(KeyedAnimation, RepeatingAnimationKeepsRunningUntilRemoved)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::optional<bool> stopped;
    // Scales from 1 to 2 over 1.0 s, then back because of autoreverse, forever, so each cycle
    // lasts 2 s.
    BasicAnimation ring("transform.scale");
    ring.setFromValue(1.0);
    ring.setToValue(2.0);
    ring.setDuration(1.0);
    ring.setAutoreverses(true);
    ring.setRepeatCount(BasicAnimation::kRepeatForever);
    ring.setOnStop([&](bool f) { stopped = f; });
    v->addAnimation("RingAni", ring);

    // 100.5 s is 50 whole 2 s cycles plus 0.5 s into the rising half; the test expects a scale of
    // 1.5 there.
    clock.advance(100.5); // mid-way up on the 51st cycle
    ASSERT_NE(v->animationForKey("RingAni"), nullptr);
    EXPECT_NEAR(v->presentation().transform.m11(), 1.5, 1e-6);
    // At 101.5 s the animation is halfway down, so the scale is 1.5 again; at 102.0 s it is back
    // at 1.0.
    clock.advance(1.0); // mid-way back down
    EXPECT_NEAR(v->presentation().transform.m11(), 1.5, 1e-6);
    clock.advance(0.5);
    EXPECT_NEAR(v->presentation().transform.m11(), 1.0, 1e-6);
    // Keyed animations leave the model alone; only the presentation is scaled.
    EXPECT_TRUE(v->transform().isIdentity()); // the model is untouched
    EXPECT_FALSE(stopped.has_value());

    // Removal clears the key at once. The stop call, with false, waits for the next pass, and the
    // presentation falls back to the identity model.
    v->removeAnimation("RingAni");
    EXPECT_EQ(v->animationForKey("RingAni"), nullptr);
    clock.advance(0);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_FALSE(*stopped);
    EXPECT_TRUE(v->presentation().transform.isIdentity());
}

TEST(KeyedAnimation, FiniteAnimationStopsOnTimeAndFillsForwardsWhenKept)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    std::vector<std::pair<QString, bool>> stops;
    // Makes opacity animations from 1 to 0.2 over 0.5 s. keep chooses between removal on
    // completion and a forwards fill that holds the end value. The stop call copies name so each
    // animation reports its own label into the test's vector.
    auto make = [&](const QString& name, bool keep) {
        BasicAnimation a("opacity");
        a.setFromValue(1.0);
        a.setToValue(0.2);
        a.setDuration(0.5);
        a.setRemovedOnCompletion(!keep);
        a.setFillMode(keep ? platform::FillMode::Forwards : platform::FillMode::Removed);
        a.setTimingFunction(platform::TimingFunction(0.25, 0.1, 0.25, 1.0));
        a.setOnStop([&stops, name](bool f) { stops.push_back({name, f}); });
        return a;
    };
    v->addAnimation("fade", make("fade", false));
    clock.advance(0.25);
    // At 0.25 s the time fraction is 0.5; the alpha drops 0.8 (from 1 to 0.2) times the custom
    // curve's value there.
    EXPECT_NEAR(v->presentation().alpha, 1.0 - 0.8 * platform::TimingFunction(0.25, 0.1, 0.25, 1).valueAt(0.5), 1e-6);
    clock.advance(0.25);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].second);
    // The removed animation leaves the presentation on the model's 1.0 and its key gone.
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 1.0); // back to the model
    EXPECT_EQ(v->animationForKey("fade"), nullptr);

    v->addAnimation("stay", make("stay", true));
    // Two seconds after a kept animation ends, the forwards fill still shows 0.2 and the animation
    // is still listed.
    clock.advance(2.0);
    EXPECT_NEAR(v->presentation().alpha, 0.2, 1e-9);
    EXPECT_NE(v->animationForKey("stay"), nullptr);
}

TEST(KeyedAnimation, OwnKeyPathsReachTheView)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    // strokeEnd is not a property the view shows itself. animatedValue returns its current
    // animated value while the animation runs and an invalid QVariant once it is gone. The test
    // expects 0.5 at the midpoint.
    BasicAnimation stroke("strokeEnd");
    stroke.setFromValue(0.0);
    stroke.setToValue(1.0);
    stroke.setDuration(1.0);
    v->addAnimation("line", stroke);
    clock.advance(0.5);
    EXPECT_NEAR(v->animatedValue("strokeEnd").toDouble(), 0.5, 1e-6);
    clock.advance(0.5);
    EXPECT_FALSE(v->animatedValue("strokeEnd").isValid());
}

namespace {
// Moves by itself besides its animations, so that its frames read it after
// its animations' calls have run; says when it is gone.
class SelfMovingView : public View {
public:
    // gone_ refers to a flag owned by the test, which the destructor sets, so the test can see
    // exactly when the view is destroyed; the flag must outlive the view.
    explicit SelfMovingView(bool& gone) : View(QRectF(0, 0, 40, 40)), gone_(gone) { beginFrames(); }
    ~SelfMovingView() override { gone_ = true; }

private:
    bool& gone_;
};
} // namespace

TEST(KeyedAnimation, AViewThatAStopCallRemovesStaysUntilTheStepThatRanTheCallIsOver)
{
    // What runs the stop call: a frame of the view on screen, the end of a
    // block it animates in beside the view whose animation stops, or other
    // code reading it off screen just as its animation ends.
    enum class Step { Frame, BlockEnd, Read };
    // Runs the same removal in each of the three steps that can deliver the stop call.
    for (Step how : {Step::Frame, Step::BlockEnd, Step::Read}) {
        SCOPED_TRACE(int(how));
        testsupport::VirtualClock clock;
        auto window = std::make_shared<platform::Window>();
        auto root = std::make_shared<View>(QRectF(0, 0, 300, 300));
        // Only the Frame case puts the root in a shown window, so only there does the view get
        // screen frames.
        if (how == Step::Frame) {
            window->addSubview(root);
            window->makeKeyAndVisible();
        }
        bool gone = false;
        auto removed = std::make_shared<SelfMovingView>(gone);
        auto other = std::make_shared<View>(QRectF(0, 0, 40, 40));
        root->addSubview(removed);
        root->addSubview(other);
        // The stop call uses the raw pointer to remove the view and the weak_ptr to see whether it
        // still exists right after.
        View* const raw = removed.get();
        const std::weak_ptr<View> weak = removed;
        // In BlockEnd, a 0.5 s block animates both views and ends at the same instant as the fade.
        if (how == Step::BlockEnd) {
            View::animate(0.5, [&] {
                other->setAlpha(0);
                removed->setAlpha(0);
            });
        }
        std::optional<double> read;
        if (how == Step::Read) {
            // In Read, a call due at 0.5 s reads the view's presentation at the moment the fade
            // ends.
            platform::performAfterDelay(0.5, [&] { read = raw->presentation().alpha; });
        }
        int stops = 0;
        bool aliveAfterRemoval = false;
        BasicAnimation fade("opacity");
        fade.setFromValue(1.0);
        fade.setToValue(0.5);
        fade.setDuration(0.5);
        fade.setOnStop([&](bool finished) {
            EXPECT_TRUE(finished);
            ++stops;
            raw->removeFromSuperview();
            aliveAfterRemoval = !weak.expired();
        });
        (how == Step::BlockEnd ? *other : *removed).addAnimation("fade", fade);
        removed.reset(); // its superview holds it now, until the stop call

        clock.advance(0.5);
        EXPECT_EQ(stops, 1);
        // Inside the stop call the view must still exist after removeFromSuperview, even though
        // the root held the last reference. It must be destroyed by the time advance returns.
        EXPECT_TRUE(aliveAfterRemoval);
        EXPECT_TRUE(gone); // once the step is over, not later
        if (how == Step::Read) {
            EXPECT_EQ(read, 1.0); // the animation is over: the model's value
        }
    }
}

TEST(Transition, PushRunsForItsDurationAndThenCompletes)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    // The view spans x 100 to 300 and y 100 to 200 in the window, so y 110 lies in its top half
    // and y 190 in its bottom half.
    auto v = std::make_shared<View>(QRectF(100, 100, 200, 100));
    v->setBackgroundColor(Qt::red);
    window->addSubview(v);
    std::optional<bool> finished;
    platform::Transition t;
    t.type = platform::TransitionType::Push;
    t.direction = platform::TransitionDirection::FromTop;
    t.duration = 0.5;
    t.timing = platform::TimingFunction::easeInEaseOut();
    t.completion = [&](bool f) { finished = f; };
    // The block's changes are shown through the transition, with the old red content pushed out by
    // the new blue.
    View::transition(v, t, [&] { v->setBackgroundColor(Qt::blue); });
    EXPECT_TRUE(v->isTransitionRunning());
    clock.advance(0.25);
    // Half-way the old red picture has left the top half to the blue one.
    const QImage mid = window->snapshot();
    EXPECT_EQ(QColor(mid.pixel(200, 110)).blue(), 255);
    EXPECT_EQ(QColor(mid.pixel(200, 190)).red(), 255);
    clock.advance(0.25);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_FALSE(v->isTransitionRunning());
    // After the transition, the bottom half is blue too.
    EXPECT_EQ(QColor(window->snapshot().pixel(200, 190)).blue(), 255);
}

TEST(Transition, EveryKindEndsOnTimeAndAReplacedOneReportsUnfinished)
{
    using platform::TransitionDirection;
    using platform::TransitionType;
    struct Case {
        TransitionType type;
        TransitionDirection direction;
    };
    // Six type and direction combinations, each run for 0.4 s.
    for (const Case& c : {Case{TransitionType::Fade, TransitionDirection::FromRight},
                          Case{TransitionType::Push, TransitionDirection::FromLeft},
                          Case{TransitionType::Push, TransitionDirection::FromRight},
                          Case{TransitionType::Push, TransitionDirection::FromBottom},
                          Case{TransitionType::FlipFromLeft, TransitionDirection::FromRight},
                          Case{TransitionType::FlipFromRight, TransitionDirection::FromRight}}) {
        testsupport::VirtualClock clock;
        auto window = std::make_shared<platform::Window>();
        auto v = std::make_shared<View>(QRectF(100, 100, 200, 100));
        v->setBackgroundColor(Qt::red);
        window->addSubview(v);
        std::vector<bool> ends;
        platform::Transition t;
        t.type = c.type;
        t.direction = c.direction;
        t.duration = 0.4;
        t.completion = [&](bool f) { ends.push_back(f); };
        View::transition(v, t, [&] { v->setBackgroundColor(Qt::blue); });
        // At 0.1 s the crop to the view's own rect must mix colours. Being all red would mean the
        // transition had not begun; being all blue would mean it had jumped to the end.
        clock.advance(0.1);
        // A quarter of the way neither the old nor the new content alone shows.
        const QImage mid = window->snapshot().copy(100, 100, 200, 100);
        auto all = [&](QColor color) {
            for (int y = 0; y < mid.height(); ++y) {
                for (int x = 0; x < mid.width(); ++x) {
                    if (QColor(mid.pixel(x, y)) != color) {
                        return false;
                    }
                }
            }
            return true;
        };
        EXPECT_FALSE(all(Qt::red)) << int(c.type) << int(c.direction);
        EXPECT_FALSE(all(Qt::blue)) << int(c.type) << int(c.direction);
        // A second one takes over from the first.
        View::transition(v, t, [&] { v->setBackgroundColor(Qt::green); });
        clock.advance(0);
        EXPECT_EQ(ends, std::vector<bool>{false});
        clock.advance(0.39);
        EXPECT_EQ(ends, std::vector<bool>{false});
        clock.advance(0.01);
        EXPECT_EQ(ends, (std::vector<bool>{false, true}));
        EXPECT_EQ(QColor(window->snapshot().pixel(200, 150)), QColor(Qt::green));
    }
}

TEST(Transition, PushOnAViewLargerThanTheScreen)
{
    // A floor picture far larger than the window: the old content is kept
    // only as far as it was visible, the new one comes in whole.
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    // The view is far larger than the window, so most of it is never visible.
    auto floor = std::make_shared<View>(QRectF(0, 0, 4096, 3726));
    floor->setBackgroundColor(Qt::red);
    window->addSubview(floor);
    platform::Transition t;
    t.type = platform::TransitionType::Push;
    t.direction = platform::TransitionDirection::FromTop;
    t.duration = 1.0;
    View::transition(floor, t, [&] { floor->setBackgroundColor(Qt::blue); });
    clock.advance(0.1); // the new content has come 372.6 points down
    QImage shot = window->snapshot();
    // At y 100 the new blue has already arrived; at y 700 the old red is still shown.
    EXPECT_EQ(QColor(shot.pixel(500, 100)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(500, 700)), QColor(Qt::red));
    // By 0.5 s the new content has passed y 700.
    clock.advance(0.4);
    shot = window->snapshot();
    EXPECT_EQ(QColor(shot.pixel(500, 700)), QColor(Qt::blue));
}

TEST(ViewAnimation, RunsOnTheRealClockToo)
{
    // The application's clock: frames and the completion come from Qt timers.
    auto v = makeView();
    bool done = false;
    double shownMidway = -1;
    // Uses the real clock: a 0.2 s fade, with waitFor polling the predicate up to the 3000 limit.
    // shownMidway records any alpha strictly between 0 and 1, which proves at least one frame was
    // shown mid-fade.
    View::animate(0.2, [&] { v->setAlpha(0.0); }, [&](bool f) { done = f; });
    testsupport::waitFor([&] {
        const double a = v->presentation().alpha;
        if (a > 0.0 && a < 1.0) {
            shownMidway = a;
        }
        return done;
    }, 3000);
    EXPECT_TRUE(done);
    EXPECT_GT(shownMidway, 0.0);
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.0);
}

TEST(Transition, AddedAfterTheChangeStartsFromWhatWasShownBefore)
{
    // The order the screens write: set the new content, then add the transition.
    struct Swatch : View {
        using View::View;
        QColor color = Qt::red;
        void setColor(const QColor& c)
        {
            // contentWillChange comes before the colour changes, so the content shown until then
            // can serve as the transition's starting picture.
            contentWillChange();
            color = c;
            setNeedsDisplay();
        }
        void draw(QPainter& p, const QRectF& r) override { p.fillRect(r, color); }
    };
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto v = std::make_shared<Swatch>(QRectF(100, 100, 200, 100));
    window->addSubview(v);
    // One pass with the window shown, so the red swatch has been drawn before the change.
    clock.advance(0);

    v->setColor(Qt::blue);
    platform::Transition t;
    t.type = platform::TransitionType::Push;
    t.direction = platform::TransitionDirection::FromTop;
    t.duration = 1.0;
    v->addTransition(t);
    // Halfway through the 1.0 s push from the top, the top half shows the new blue and the bottom
    // half the old red.
    clock.advance(0.5);
    const QImage mid = window->snapshot();
    EXPECT_EQ(QColor(mid.pixel(200, 110)), QColor(Qt::blue));
    EXPECT_EQ(QColor(mid.pixel(200, 190)), QColor(Qt::red));

    // In a later pass the kept picture is gone: a new transition starts from blue.
    clock.advance(0.5);
    // Here the transition comes before the change. The picture kept from the earlier pass is gone,
    // so the push starts from blue, and at 0.5 s the bottom half is still blue.
    v->addTransition(t);
    v->setColor(Qt::green);
    clock.advance(0.5);
    EXPECT_EQ(QColor(window->snapshot().pixel(200, 190)), QColor(Qt::blue));
}

namespace {
// A round mark in its colour; a new colour asks for a redraw, as the views'
// own setters do.
class Mark : public View {
public:
    using View::View;
    void setColour(const QColor& colour)
    {
        // Unlike Swatch, no contentWillChange is called; the new colour only asks for a redraw.
        colour_ = colour;
        setNeedsDisplay();
    }
    void draw(QPainter& painter, const QRectF& rect) override
    {
        // Counts calls to draw; the zoom tests reset it and compare it with the number of pictures
        // they expect.
        ++draws;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawEllipse(rect);
    }

    int draws = 0;

private:
    QColor colour_ = Qt::red;
};

// A card with a mark at its centre, off whole pixels.
std::shared_ptr<Mark> addCard(platform::Window& window)
{
    // The fractional origin (40.5, 40.25) keeps the card off whole pixels. The 60 by 60 mark at
    // (70, 30) is centred on the card's centre (100, 60), which is at (140.5, 100.25) in the
    // window, so pixel (140, 100) is tested.
    auto card = std::make_shared<View>(QRectF(40.5, 40.25, 200, 120));
    card->setBackgroundColor(Qt::white);
    auto mark = std::make_shared<Mark>(QRectF(70, 30, 60, 60));
    card->addSubview(mark);
    window.addSubview(card);
    return mark;
}

// A shown window on black with a card on it.
struct CardOnBlack {
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<Mark> mark;
    std::shared_ptr<View> card;
};

CardOnBlack cardOnBlack()
{
    CardOnBlack shown;
    shown.window = std::make_shared<platform::Window>();
    shown.window->setBackgroundColor(Qt::black);
    shown.window->makeKeyAndVisible();
    shown.mark = addCard(*shown.window);
    // The card is reached through the mark's superview so the struct holds shared pointers to
    // both.
    shown.card = shown.mark->superview()->sharedView();
    return shown;
}
} // namespace

TEST(ViewAnimation, AZoomShowsWhatChangesDuringItAndLeavesTheViewsDrawnAsAlways)
{
    // While a transform animation scales a view, it and its subviews are
    // drawn from pictures of them.
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyAndVisible();
    auto mark = addCard(*window);
    auto card = mark->superview()->sharedView();
    // The card starts at 2.25 without animating, then zooms to identity over 1.0 s.
    View::performWithoutAnimation([&] { card->setTransform(QTransform::fromScale(2.25, 2.25)); });
    View::animate(1.0, [&] { card->setTransform(QTransform()); });
    clock.advance(0.3);
    // The mark's centre stays where the card's is, whatever its scale.
    const QPoint centre(140, 100);
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::red));
    // A colour change mid-zoom must appear by the next frame, even though the zoom shows the views
    // from pictures.
    mark->setColour(Qt::blue);
    clock.advance(0.02);
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::blue));

    clock.advance(1.0);
    ASSERT_FALSE(card->hasRunningAnimations());
    // After the zoom, a window that never animated, with the same blue mark, must give an
    // identical snapshot.
    auto twin = std::make_shared<platform::Window>();
    twin->makeKeyAndVisible();
    addCard(*twin)->setColour(Qt::blue);
    EXPECT_EQ(window->snapshot(), twin->snapshot());
}

TEST(ViewAnimation, AZoomPaintsEachViewOnceOnItsWayToItsEnd)
{
    // A zoom's picture of a view is made once where one picture can serve
    // the whole way, stretched or shrunk by 1.5 at most: a route row zooming
    // in from 2.25 made four before, the first at 2.25, for every view of
    // every row at once.
    struct Case {
        // pictures is the expected draw count. If one picture may be stretched or shrunk by 1.5,
        // it covers scales whose ends differ by up to 1.5 * 1.5 = 2.25. So 2.25 to 1, 0.5 to 1 and
        // 1 to 2 need one picture, and 4 to 1 needs two.
        double from, to;
        int pictures;
    };
    for (const Case c : {Case{2.25, 1.0, 1}, Case{0.5, 1.0, 1}, Case{1.0, 2.0, 1}, Case{4.0, 1.0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        testsupport::VirtualClock clock;
        auto window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        auto mark = addCard(*window);
        auto card = mark->superview()->sharedView();
        View::performWithoutAnimation([&] { card->setTransform(QTransform::fromScale(c.from, c.from)); });
        // The initial snapshot draws at the starting scale before the counter is reset.
        window->snapshot();
        AnimationOptions linear;
        linear.curve = AnimationCurve::Linear;
        View::animate(1.0, 0, linear, [&] { card->setTransform(QTransform::fromScale(c.to, c.to)); });
        mark->draws = 0;
        // Nineteen steps of 1/20 s stop at 0.95 s, so every snapshot is taken mid-zoom.
        for (int frame = 0; frame < 19; ++frame) {
            clock.advance(1.0 / 20);
            window->snapshot();
        }
        EXPECT_EQ(mark->draws, c.pictures);
        clock.advance(0.1);
        ASSERT_FALSE(card->hasRunningAnimations());
    }
}

TEST(ViewAnimation, AFadeInAZoomShowsBothContentsAndPaintsTheNewOneOnce)
{
    // A route row's picture arrives while the row zooms in: the picture
    // fades in over the placeholder, from a picture of the new content made
    // once, not drawn anew at each frame.
    testsupport::VirtualClock clock;
    // cardOnBlack returns the window, mark and card, which are bound here by name.
    const auto [window, mark, card] = cardOnBlack();
    View::performWithoutAnimation([&] { card->setTransform(QTransform::fromScale(2.25, 2.25)); });
    View::animate(1.0, [&] { card->setTransform(QTransform()); });
    clock.advance(0.2);
    window->snapshot();

    platform::Transition fade;
    fade.type = platform::TransitionType::Fade;
    fade.duration = 0.4;
    // The fade is added before the colour change, so it runs from the red content to the new blue.
    mark->addTransition(fade);
    mark->setColour(Qt::blue);
    mark->draws = 0;
    const QPoint centre(140, 100);
    QColor midway;
    // Twelve steps of 1/60 s cover 0.2 s of the 0.4 s fade; frame 6 is sampled at 7/60 s, where
    // both red and blue must show clearly.
    for (int frame = 0; frame < 12; ++frame) {
        clock.advance(1.0 / 60);
        const QColor shown = window->snapshot().pixelColor(centre);
        if (frame == 6) {
            midway = shown;
        }
    }
    EXPECT_GT(midway.red(), 40);
    EXPECT_GT(midway.blue(), 40);
    // Over all twelve frames, the new content is drawn only once.
    EXPECT_EQ(mark->draws, 1);

    clock.advance(1.0);
    ASSERT_FALSE(mark->isTransitionRunning());
    ASSERT_FALSE(card->hasRunningAnimations());
    const CardOnBlack twin = cardOnBlack();
    twin.mark->setColour(Qt::blue);
    EXPECT_EQ(window->snapshot(), twin.window->snapshot());
}

TEST(ViewAnimation, AZoomFromOrToNothingDrawsNothingAtScaleZero)
{
    // A badge that pops in from scale 0 (and one that shrinks away to it):
    // at scale 0 it shows nothing, and no picture of no pixels is painted
    // into (Qt would say so on the console).
    testsupport::VirtualClock clock;
    const auto [window, mark, card] = cardOnBlack();
    const QPoint centre(140, 100);
    // Collects console output from here on; any line at the end fails the test.
    testsupport::ConsoleCapture console;

    View::performWithoutAnimation([&] { card->setTransform(QTransform::fromScale(0, 0)); });
    View::animate(1.0, [&] { card->setTransform(QTransform()); });
    // At scale 0 nothing of the card shows, so the centre pixel is the window's black.
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::black));
    clock.advance(0.5);
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::red));
    clock.advance(0.6);

    // Shrinking back to 0 shows red midway and black at the end, 1.0 s later.
    View::animate(1.0, [&] { card->setTransform(QTransform::fromScale(0, 0)); });
    clock.advance(0.5);
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::red));
    clock.advance(0.5);
    EXPECT_EQ(QColor(window->snapshot().pixel(centre)), QColor(Qt::black));
    clock.advance(0.1);
    for (const auto& line : console.lines())
        ADD_FAILURE() << line.text.toStdString();
}
