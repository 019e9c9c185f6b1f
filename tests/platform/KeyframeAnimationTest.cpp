/*
 * Tests for keyframe animations and animation groups added to a view, driven by a virtual clock,
 * plus the injectable random source. Each animation test adds an animation, advances the clock to
 * a chosen time and reads the view's presentation values against interpolated numbers. The model
 * values stay untouched while an animation runs. Once the animation ends or is removed, the
 * presentation falls back to the model.
 */
#include "platform/Animation.h"
#include "platform/Random.h"
#include "platform/View.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using platform::AnimationGroup;
using platform::BasicAnimation;
using platform::KeyframeAnimation;
using platform::View;

namespace {

// A 20 by 20 frame at the origin puts the view's centre at (10, 10), which is where the position
// animation below starts from.
std::shared_ptr<View> makeView() { return std::make_shared<View>(QRectF(0, 0, 20, 20)); }

// Transform keyframes are whole QTransform values wrapped in a QVariant, so a uniform scale of s
// shows as s in both m11 and m22.
QVariant scale(double s) { return QVariant::fromValue(QTransform::fromScale(s, s)); }

// A pulse: opacity up and down again while the view swells.
AnimationGroup pulse(double duration, double to)
{
    // Three opacity keys with the peak at key time 0.5: halfway through the group's duration alpha
    // reads 1, and at three quarters it reads 0.5.
    KeyframeAnimation opacity(QStringLiteral("opacity"));
    opacity.setValues({0.0, 1.0, 0.0});
    opacity.setKeyTimes({0.0, 0.5, 1.0});
    KeyframeAnimation grow(QStringLiteral("transform"));
    // The scale is interpolated linearly from 0.5 to `to`. With `to` = 2.0, halfway gives 0.5 +
    // 0.5 * 1.5 = 1.25.
    grow.setValues({scale(0.5), scale(to)});
    grow.setKeyTimes({0.0, 1.0});
    AnimationGroup group;
    group.setDuration(duration);
    group.setAnimations({opacity, grow});
    return group;
}

} // namespace

TEST(KeyframeAnimation, PassesThroughItsValuesAtTheirKeyTimes)
{
    testsupport::VirtualClock clock;
    struct Row {
        QVariantList values;
        QList<double> keyTimes;
        double at;      // seconds of a 2 s run
        double expected;
    };
    // Times are fractions of the 2 s run. Row four: 0.5 s is fraction 0.25, exactly the second
    // key, so 1.0. Row five: 1.25 s is 0.625, or (0.625 - 0.25) / 0.75 = 0.5 of the way from 1 to
    // 0. Without key times, three values sit at 0, 0.5 and 1, so 0.75 gives 0.8. Before the first
    // key time the first value holds.
    const Row rows[] = {
        {{0.0, 1.0, 0.0}, {0.0, 0.5, 1.0}, 0.5, 0.5},
        {{0.0, 1.0, 0.0}, {0.0, 0.5, 1.0}, 1.0, 1.0},
        {{0.0, 1.0, 0.0}, {0.0, 0.5, 1.0}, 1.5, 0.5},
        {{0.0, 1.0, 0.0}, {0.0, 0.25, 1.0}, 0.5, 1.0},   // uneven key times
        {{0.0, 1.0, 0.0}, {0.0, 0.25, 1.0}, 1.25, 0.5},
        {{0.2, 0.6, 1.0}, {}, 1.5, 0.8},                 // evenly spaced without key times
        {{0.3, 0.9}, {0.5, 1.0}, 0.5, 0.3},              // the first value until its key time
        {{0.7}, {}, 1.0, 0.7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        auto v = makeView();
        v->setAlpha(0.1);
        KeyframeAnimation a(QStringLiteral("opacity"));
        a.setValues(row.values);
        a.setKeyTimes(row.keyTimes);
        a.setDuration(2.0);
        v->addAnimation(QStringLiteral("k"), a);
        // The clock keeps running across rows, so row.at only means anything if each animation's
        // time counts from its own addAnimation just above.
        clock.advance(row.at);
        EXPECT_NEAR(v->presentation().alpha, row.expected, 1e-6);
        // Two more seconds always passes the end of the 2 s run, so the animation is gone and
        // alpha shows the model's 0.1 again.
        clock.advance(2.0);
        EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.1); // back to the model
    }
}

TEST(AnimationGroup, MembersShareOneDurationAndOneKey)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    v->setAlpha(0.0);
    std::optional<bool> stopped;
    AnimationGroup group = pulse(2.5, 2.0);
    group.setOnStop([&](bool finished) { stopped = finished; });
    v->addAnimation(QStringLiteral("pulse"), group);

    // 1.25 s of the 2.5 s group is fraction 0.5 for both members: opacity at its peak and a scale
    // of 1.25.
    clock.advance(1.25);
    EXPECT_NEAR(v->presentation().alpha, 1.0, 1e-6);
    EXPECT_NEAR(v->presentation().transform.m11(), 1.25, 1e-6);
    EXPECT_NEAR(v->presentation().transform.m22(), 1.25, 1e-6);
    // Now at 1.875 s, fraction 0.75, which is halfway from the opacity peak back to 0.
    clock.advance(0.625);
    EXPECT_NEAR(v->presentation().alpha, 0.5, 1e-6);
    EXPECT_TRUE(v->transform().isIdentity()); // only what is shown changes
    EXPECT_EQ(v->animationKeys(), std::vector<QString>{QStringLiteral("pulse")});

    // At 2.575 s the 2.5 s group is past its end, so the stop callback reports it finished and the
    // key is gone.
    clock.advance(0.7);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_TRUE(*stopped);
    EXPECT_EQ(v->animationForKey(QStringLiteral("pulse")), nullptr);
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.0);
    EXPECT_TRUE(v->presentation().transform.isIdentity());
}

TEST(AnimationGroup, RemovingItStopsEveryMemberAndANewOneReplacesIt)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    v->setAlpha(0.0);
    std::vector<bool> stops;
    AnimationGroup first = pulse(2.5, 2.0);
    first.setOnStop([&](bool finished) { stops.push_back(finished); });
    v->addAnimation(QStringLiteral("pulse"), first);
    clock.advance(1.0);

    // Adding under a key already in use stops the running group unfinished, hence the single
    // false. The new group starts from its own time zero.
    v->addAnimation(QStringLiteral("pulse"), pulse(2.5, 3.0));
    clock.advance(0);
    EXPECT_EQ(stops, std::vector<bool>{false});
    EXPECT_NEAR(v->presentation().alpha, 0.0, 1e-6); // the new pulse starts afresh
    EXPECT_NEAR(v->presentation().transform.m11(), 0.5, 1e-6);

    v->removeAllAnimations();
    EXPECT_DOUBLE_EQ(v->presentation().alpha, 0.0);
    EXPECT_TRUE(v->presentation().transform.isIdentity());
    EXPECT_TRUE(v->animationKeys().empty());
}

TEST(AnimationGroup, PlainMembersRunFromTheirValuesAndAKeptGroupHoldsItsEnd)
{
    testsupport::VirtualClock clock;
    auto v = makeView();
    BasicAnimation move(QStringLiteral("position"));
    move.setToValue(QPointF(110, 10)); // from where the view is
    AnimationGroup group;
    group.setDuration(1.0);
    group.setAnimations({move});
    group.setRemovedOnCompletion(false);
    group.setFillMode(platform::FillMode::Forwards);
    v->addAnimation(QStringLiteral("move"), group);
    // There is no from value, so the move starts at the centre (10, 10). Half of 1 s gives 10 +
    // 0.5 * 100 = 60.
    clock.advance(0.5);
    EXPECT_NEAR(v->presentation().center.x(), 60, 1e-6);
    clock.advance(5.0);
    EXPECT_NEAR(v->presentation().center.x(), 110, 1e-6);
    EXPECT_EQ(v->center(), QPointF(10, 10));
}

TEST(Random, AnInjectedSourceIsUsedUntilTheSystemsComesBack)
{
    quint32 next = 41;
    platform::setRandomSource([&] { return next++; });
    EXPECT_EQ(platform::random32(), 41u);
    EXPECT_EQ(platform::random32(), 42u);
    // An empty function hands random32 back to the system source.
    platform::setRandomSource({});
    // The system's numbers spread over the whole range.
    quint32 high = 0;
    for (int i = 0; i < 64; ++i)
        high = std::max(high, platform::random32());
    // If the system source really spreads over 32 bits, all 64 draws falling below 2^24 has a
    // chance of (1/256)^64.
    EXPECT_GT(high, 1u << 24);
}
