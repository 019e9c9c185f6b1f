/*
 * Tests FlipNumberView under a virtual clock: which value it keeps, which way it flips, the card
 * pictures it draws, and when flips end. The kept value is reduced to the view's digits, and
 * negative values show as zero. setValue with true starts a flip, while a plain setValue ends any
 * flip at once. A flip ends on a shared beat of kFlipDuration divided by kFlipSteps, so counters
 * started within one beat finish together.
 */
#include "platform/FlipNumberView.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using platform::FlipNumberView;

namespace {

// Each digit gets a 30 by 50 card, so two digits make a 60 by 50 view.
std::shared_ptr<FlipNumberView> flipView(int digits, qint64 value)
{
    auto view = std::make_shared<FlipNumberView>(digits, QStringLiteral("StopwatchGreen"),
                                                 QRectF(0, 0, 30.0 * digits, 50));
    view->setValue(value);
    return view;
}

} // namespace

TEST(FlipNumberView, ShowsTheValueModuloItsDigitsAndNothingBelowZero)
{
    struct Row {
        int digits;
        qint64 set, shown;
    } rows[] = {{2, 7, 7}, {2, 99, 99}, {2, 100, 0}, {2, 125, 25}, {2, -3, 0},
                {3, 50, 50}, {3, 999, 999}, {3, 1234, 234}};
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 digits, %2").arg(row.digits).arg(row.set).toStdString());
        auto view = flipView(row.digits, 0);
        view->setValue(row.set, true);
        // For example, 125 on two digits keeps 125 mod 100 = 25, 1234 on three digits keeps 234,
        // and -3 shows 0.
        EXPECT_EQ(view->value(), row.shown);
    }
}

TEST(FlipNumberView, FlipsBackwardOnlyWhenAllowedAndTheValueGoesDown)
{
    testsupport::VirtualClock clock;
    using Direction = FlipNumberView::FlipDirection;
    struct Row {
        bool reverse;
        qint64 from, to;
        Direction direction;
    } rows[] = {
        {true, 5, 4, Direction::Backward}, {false, 5, 4, Direction::Forward},
        {false, 59, 100, Direction::Forward}, // shows 00: still forward
        {true, 4, 5, Direction::Forward},     {true, 4, 4, Direction::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2, reverse %3").arg(row.from).arg(row.to).arg(row.reverse).toStdString());
        auto view = flipView(2, row.from);
        view->setReverseFlippingAllowed(row.reverse);
        view->setValue(row.to, true);
        // Going from 59 to 100 on two digits shows 00, a lower value, yet this still flips Forward
        // because reverse flipping is off.
        EXPECT_EQ(view->flipDirection(), row.direction);
        clock.advance(FlipNumberView::kFlipDuration + 0.05);
        EXPECT_EQ(view->flipDirection(), Direction::None);
    }
}

TEST(FlipNumberView, ANewValueTakesOverARunningFlipAndAPlainSetStopsIt)
{
    testsupport::VirtualClock clock;
    auto view = flipView(2, 10);
    view->setReverseFlippingAllowed(false);
    view->setValue(11, true);
    clock.advance(FlipNumberView::kFlipDuration / 2);
    view->setValue(12, true);
    // The first flip's end must not stop the second one.
    clock.advance(FlipNumberView::kFlipDuration * 0.75);
    // By now 1.25 flip lengths have passed since the first flip, but only 0.75 since the second.
    EXPECT_EQ(view->flipDirection(), FlipNumberView::FlipDirection::Forward);
    view->setValue(40);
    EXPECT_EQ(view->flipDirection(), FlipNumberView::FlipDirection::None);
    EXPECT_EQ(view->value(), 40);
}

TEST(FlipNumberView, EachCardShowsItsDigitsPictureOfTheSet)
{
    auto view = flipView(2, 42);
    const QImage shown = view->snapshotImage(2.0);

    QImage expected(shown.size(), shown.format());
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.scale(2.0, 2.0);
        // At scale 2, the tens card "4" fills the left 30 points and the units card "2" fills the
        // right 30.
        platform::Image::named(QStringLiteral("StopwatchGreen_4.png")).draw(painter, QRectF(0, 0, 30, 50));
        platform::Image::named(QStringLiteral("StopwatchGreen_2.png")).draw(painter, QRectF(30, 0, 30, 50));
    }
    EXPECT_FALSE(testsupport::isUniform(shown));
    EXPECT_EQ(shown, expected);
}

TEST(FlipNumberView, AFlipShowsAFewPicturesOfTheTurningCardOnlyOnABeatCountersShare)
{
    testsupport::VirtualClock clock;
    auto view = flipView(2, 42);
    view->setReverseFlippingAllowed(false);
    const QImage before = view->snapshotImage(1.0);
    auto later = flipView(2, 42);
    later->setReverseFlippingAllowed(false);
    const auto leftCard = [](const QImage& image) { return image.copy(0, 0, image.width() / 2, image.height()); };

    view->setValue(43, true);
    clock.advance(0.004);
    later->setValue(43, true); // a moment later, within the same beat
    // Midway the units card shows neither digit whole; the tens card stands.
    clock.advance(FlipNumberView::kFlipDuration / 2);
    ASSERT_EQ(view->flipDirection(), FlipNumberView::FlipDirection::Forward);
    const QImage midway = view->snapshotImage(1.0);
    // From 42 to 43 only the units digit changes, so the left half is unchanged.
    EXPECT_EQ(leftCard(midway), leftCard(before));
    EXPECT_NE(midway, before);
    view->setValue(43); // the end picture, without a flip
    const QImage after = view->snapshotImage(1.0);
    EXPECT_NE(midway, after);

    // A counter set a moment after another, within the same beat, ends at
    // the same instant.
    const double beat = FlipNumberView::kFlipDuration / FlipNumberView::kFlipSteps;
    // Moves the clock to 1 ms past the next beat boundary. For example, with a beat of 0.05 at
    // 0.27, the clock advances 0.031 to 0.301.
    clock.advance(beat - std::fmod(clock.now(), beat) + 0.001);
    auto first = flipView(2, 7);
    first->setValue(8, true);
    clock.advance(0.004);
    later->setValue(44, true);
    int steps = 0;
    // Steps in 1 ms increments, up to 1000 steps. While first is still flipping, later must be
    // flipping too.
    while (first->flipDirection() != FlipNumberView::FlipDirection::None && steps < 1000) {
        EXPECT_EQ(later->flipDirection(), FlipNumberView::FlipDirection::Forward);
        clock.advance(0.001);
        ++steps;
    }
    EXPECT_EQ(later->flipDirection(), FlipNumberView::FlipDirection::None);
    // The first flip can run up to one beat past kFlipDuration, because its end waits for the
    // beat.
    EXPECT_LE(steps / 1000.0, FlipNumberView::kFlipDuration + beat);
}
