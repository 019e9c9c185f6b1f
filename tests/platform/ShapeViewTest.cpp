/*
 * Tests how a shape layer's stroke is drawn in a window with a white background. One test runs a
 * strokeEnd animation on the virtual clock. It compares the presented fraction and the length of
 * the visible part of the path with the model value, which stays at its end value throughout. The
 * other test reads pixels from a window snapshot to see how far a stroked line reaches. The colour
 * checks use loose thresholds, so edge pixels of a line still count.
 */
#include "platform/ShapeView.h"
#include "platform/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class ShapeViewTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    void SetUp() override { window->setBackgroundColor(Qt::white); }

    bool isRed(const QPointF& p)
    {
        // Each check takes a fresh snapshot, so it sees the drawing as the layer is at that
        // moment.
        const QColor c = window->snapshot().pixelColor(p.toPoint());
        return c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
    bool isWhite(const QPointF& p)
    {
        const QColor c = window->snapshot().pixelColor(p.toPoint());
        return c.red() > 230 && c.green() > 230 && c.blue() > 230;
    }
};

} // namespace

TEST_F(ShapeViewTest, StrokeEndAnimatesOnTheClock)
{
    auto shape = std::make_shared<ShapeView>();
    window->addSubview(shape);
    shape->shapeLayer()->setPath(ShapeLayer::polyline({{0, 0}, {100, 0}, {100, 100}}));
    shape->shapeLayer()->setFillColor(QColor());
    shape->shapeLayer()->setStrokeColor(Qt::red);
    bool finished = false;
    BasicAnimation grow("strokeEnd");
    grow.setFromValue(0.0);
    grow.setToValue(1.0);
    grow.setDuration(1.0);
    grow.setOnStop([&](bool done) { finished = done; });
    shape->shapeLayer()->addAnimation(grow, "strokeEnd");
    ASSERT_TRUE(shape->shapeLayer()->animationForKey("strokeEnd"));

    // The path runs 100 across and 100 down, 200 in all. At 0.25 s of the 1 s animation the
    // presented strokeEnd is 0.25, so 50 of it shows.
    clock.advance(0.25);
    EXPECT_NEAR(shape->shapeLayer()->presentationStrokeEnd(), 0.25, 1e-6);
    EXPECT_NEAR(shape->shapeLayer()->visibleStrokePath().length(), 50, 1e-6);
    EXPECT_DOUBLE_EQ(shape->shapeLayer()->strokeEnd(), 1.0); // the model value
    clock.advance(0.5);
    // At 0.75 s, 150 of 200 show: the whole first leg and half the second, which ends at (100,
    // 50).
    EXPECT_NEAR(shape->shapeLayer()->visibleStrokePath().length(), 150, 1e-6);
    EXPECT_EQ(shape->shapeLayer()->visibleStrokePath().currentPosition(), QPointF(100, 50));
    // At 1.25 s the animation is past its duration, so onStop is called with done true and the
    // whole path shows.
    clock.advance(0.5);
    EXPECT_TRUE(finished);
    EXPECT_DOUBLE_EQ(shape->shapeLayer()->presentationStrokeEnd(), 1.0);
    EXPECT_NEAR(shape->shapeLayer()->visibleStrokePath().length(), 200, 1e-6);
}

TEST_F(ShapeViewTest, TheShapeShowsBeyondAZeroFrameUpToItsStrokeEnd)
{
    auto shape = std::make_shared<ShapeView>();
    window->addSubview(shape);
    // The shape view is added with no frame set, and the line from x 10 to 210 at y 50 still shows
    // in the snapshot.
    shape->shapeLayer()->setPath(ShapeLayer::polyline({{10, 50}, {210, 50}}));
    shape->shapeLayer()->setFillColor(QColor());
    shape->shapeLayer()->setStrokeColor(Qt::red);
    shape->shapeLayer()->setLineWidth(6);
    EXPECT_TRUE(isRed({100, 50}));
    // Half of the 200-point line ends at x 110. So x 60 is in the drawn half, x 180 is past it,
    // and y 80 lies 30 below the 6-wide line.
    shape->shapeLayer()->setStrokeEnd(0.5);
    EXPECT_TRUE(isRed({60, 50}));
    EXPECT_TRUE(isWhite({180, 50}));
    EXPECT_TRUE(isWhite({60, 80}));
}
