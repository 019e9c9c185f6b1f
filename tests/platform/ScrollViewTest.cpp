#include "platform/ScrollView.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace platform;

namespace {

struct Recorder : ScrollViewDelegate {
    std::shared_ptr<View> zoomView;
    int scrolls = 0, zooms = 0, beginDrags = 0, endDecelerations = 0, endScrollAnimations = 0, beginZooms = 0;
    std::vector<bool> endDrags;
    std::vector<double> endZoomScales;
    std::vector<View*> endZoomViews;

    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomView; }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView&) override { ++zooms; }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { ++beginZooms; }
    void scrollViewWillBeginDragging(ScrollView&) override { ++beginDrags; }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { endDrags.push_back(decelerate); }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++endDecelerations; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++endScrollAnimations; }
    void scrollViewDidEndZooming(ScrollView&, View* view, double scale) override
    {
        endZoomViews.push_back(view);
        endZoomScales.push_back(scale);
    }
};

// The map's arrangement: a 4096 x 3726 picture zoomed between 0.25 and 1.
class ScrollViewTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>(QRectF(0, 0, 1024, 768));
    std::shared_ptr<View> map = std::make_shared<View>(QRectF(0, 0, 4096, 3726));
    Recorder recorder;

    void SetUp() override
    {
        window->addSubview(scroll);
        scroll->setContentSize(QSizeF(4096, 3726));
        scroll->setMinimumZoomScale(0.25);
        scroll->setMaximumZoomScale(1.0);
        scroll->addSubview(map);
        recorder.zoomView = map;
        scroll->setDelegate(&recorder);
    }
};

} // namespace

TEST_F(ScrollViewTest, ZoomScalesTheViewAndTheContentSize)
{
    scroll->setZoomScale(0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(map->frame(), QRectF(0, 0, 2048, 1863));
    EXPECT_EQ(scroll->contentSize(), QSizeF(2048, 1863));
    EXPECT_EQ(map->bounds().size(), QSizeF(4096, 3726)); // the view keeps its own size
    EXPECT_GE(recorder.zooms, 1);
    EXPECT_TRUE(recorder.endZoomScales.empty()); // not animated: no end call

    scroll->setZoomScale(0.1); // clamped to the minimum
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.25);
}

TEST_F(ScrollViewTest, PinchZoomsAboutItsCentreAndReportsTheFinalScale)
{
    scroll->setZoomScale(0.5);
    scroll->setContentOffset(QPointF(500, 500));
    testsupport::pinch(*scroll, 1.5);
    ASSERT_EQ(recorder.endZoomScales.size(), 1u);
    EXPECT_NEAR(recorder.endZoomScales[0], 0.75, 1e-9);
    EXPECT_EQ(recorder.endZoomViews[0], map.get());
    EXPECT_NEAR(scroll->zoomScale(), 0.75, 1e-9);
    // The content point under the fingers (512, 384 in the window) stayed
    // there: (500 + 512) / 0.5 * 0.75 - 512.
    EXPECT_NEAR(scroll->contentOffset().x(), 1006, 1.0);
    EXPECT_NEAR(scroll->contentOffset().y(), (500 + 384) / 0.5 * 0.75 - 384, 1.0);
}

TEST_F(ScrollViewTest, PinchRespectsTheZoomLimits)
{
    struct Case {
        double start, pinch, expected;
    };
    for (const Case c : {Case{0.5, 0.2, 0.25}, Case{0.5, 4.0, 1.0}}) {
        recorder.endZoomScales.clear();
        scroll->setZoomScale(c.start);
        testsupport::pinch(*scroll, c.pinch);
        ASSERT_EQ(recorder.endZoomScales.size(), 1u) << c.pinch;
        EXPECT_DOUBLE_EQ(recorder.endZoomScales[0], c.expected) << c.pinch;
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), c.expected) << c.pinch;
        EXPECT_NEAR(scroll->contentSize().width(), 4096 * c.expected, 1e-6) << c.pinch;
    }
}

TEST_F(ScrollViewTest, AnimatedZoomRunsOnTheClockAndEndsWithTheDelegateCall)
{
    scroll->setZoomScale(0.5, true);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    EXPECT_TRUE(scroll->isZooming());
    clock.advance(ScrollView::kZoomAnimationDuration / 2);
    EXPECT_GT(scroll->zoomScale(), 0.5);
    EXPECT_LT(scroll->zoomScale(), 1.0);
    EXPECT_TRUE(recorder.endZoomScales.empty());
    clock.advance(ScrollView::kZoomAnimationDuration);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_FALSE(scroll->isZooming());
    EXPECT_EQ(recorder.endZoomScales, std::vector<double>{0.5});
    EXPECT_GE(recorder.zooms, 2);

    scroll->setZoomScale(0.5, true); // already there
    clock.advance(1.0);
    EXPECT_EQ(recorder.endZoomScales.size(), 1u);
}

// What the map does to show one point or a route: zoom, animated, and put a
// point where it belongs at once. The zoom ends at that offset, also beyond
// the content's edges (an offset set from code is not kept inside them; only a
// drag springs back).
TEST_F(ScrollViewTest, AnOffsetSetDuringAnAnimatedZoomIsWhereTheZoomEnds)
{
    struct Row {
        const char* name;
        double from, to;
        QPointF offset;
    };
    const Row rows[] = {
        {"zooming in, inside the content", 0.5, 1.0, {1500, 2000}},
        {"zooming out, past the top-left edge", 1.0, 0.25, {-125, -151.1}},
        {"zooming out, past the bottom-right edge", 1.0, 0.25, {575, 448.875}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.endZoomScales.clear();
        scroll->setZoomScale(row.from);
        scroll->setZoomScale(row.to, true);
        scroll->setContentOffset(row.offset);
        clock.advance(ScrollView::kZoomAnimationDuration / 2);
        EXPECT_TRUE(scroll->isZooming());
        clock.advance(ScrollView::kZoomAnimationDuration);
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), row.to);
        EXPECT_NEAR(scroll->contentOffset().x(), row.offset.x(), 1e-9);
        EXPECT_NEAR(scroll->contentOffset().y(), row.offset.y(), 1e-9);
        EXPECT_EQ(recorder.endZoomScales, std::vector<double>{row.to});
        // An offset set from code without a zoom stays where it is put too.
        scroll->setContentOffset(row.offset + QPointF(-10, -10));
        clock.advance(1.0);
        EXPECT_EQ(scroll->contentOffset(), row.offset + QPointF(-10, -10));
    }
    // A drag lets go beyond the edges: the content springs back inside.
    testsupport::pan(*scroll, QPointF(0, 30), 0.5, 5);
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
}

TEST_F(ScrollViewTest, AnEndOfZoomMayStartTheNextZoom)
{
    // What the map does: snap to a quarter from the end-of-zoom call.
    struct Snapper : Recorder {
        ScrollView* scroll = nullptr;
        void scrollViewDidEndZooming(ScrollView& sv, View* view, double scale) override
        {
            Recorder::scrollViewDidEndZooming(sv, view, scale);
            if (scale != 0.5) {
                scroll->setZoomScale(0.5, true);
            }
        }
    } snapper;
    snapper.zoomView = map;
    snapper.scroll = scroll.get();
    scroll->setDelegate(&snapper);
    testsupport::pinch(*scroll, 0.6);
    clock.advance(1.0);
    ASSERT_EQ(snapper.endZoomScales.size(), 2u);
    EXPECT_NEAR(snapper.endZoomScales[0], 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(snapper.endZoomScales[1], 0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
}

TEST_F(ScrollViewTest, AnimatedOffsetScrollsOnTheClock)
{
    scroll->setContentOffset(QPointF(300, 200), true);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    clock.advance(ScrollView::kScrollAnimationDuration);
    EXPECT_EQ(scroll->contentOffset(), QPointF(300, 200));
    EXPECT_EQ(recorder.endScrollAnimations, 1);
    EXPECT_GE(recorder.scrolls, 1);
}

TEST_F(ScrollViewTest, DragMovesTheContentAndStopsAtTheInsetEdge)
{
    scroll->setBounces(false);
    scroll->setContentInset(EdgeInsets{110, 0, 0, 0});
    scroll->setContentOffset(QPointF(200, 0));
    recorder.scrolls = 0;
    // Finger moves right and down by 300: the content follows, but not past
    // its top-left edge (offset -110 at the top because of the inset).
    testsupport::pan(*scroll, QPointF(300, 300), 1.0, 10);
    EXPECT_EQ(recorder.beginDrags, 1);
    ASSERT_EQ(recorder.endDrags.size(), 1u);
    EXPECT_GT(recorder.scrolls, 0);
    clock.advance(2.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, -110));
}

TEST_F(ScrollViewTest, BouncingDragSpringsBackAfterRelease)
{
    testsupport::pan(*scroll, QPointF(0, 200), 1.0, 10);
    EXPECT_LT(scroll->contentOffset().y(), 0); // pulled past the top
    ASSERT_EQ(recorder.endDrags.size(), 1u);
    EXPECT_TRUE(recorder.endDrags[0]);
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(recorder.endDecelerations, 1);
}

TEST_F(ScrollViewTest, FlingDeceleratesOnTheClock)
{
    // A quick 200-point flick upwards.
    testsupport::pan(*scroll, QPointF(0, -200), 0.1, 4);
    const double released = scroll->contentOffset().y();
    ASSERT_EQ(recorder.endDrags.size(), 1u);
    EXPECT_TRUE(recorder.endDrags[0]);
    EXPECT_TRUE(scroll->isDecelerating());
    clock.advance(0.2);
    EXPECT_GT(scroll->contentOffset().y(), released);
    clock.advance(10);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder.endDecelerations, 1);
    EXPECT_LE(scroll->contentOffset().y(), scroll->maximumContentOffset().y());
}

// A drag glides on with the speed the finger had as it lifted, and not at
// all after the finger came to rest: the speed of the last movement once
// stayed however long the finger rested, and a drag held still for a second
// before the lift glided on by more than 100 points.
TEST_F(ScrollViewTest, AFingerThatRestsLeavesNoSpeedAndAFlickGlidesOnWithItsOwn)
{
    const QPointF start(1000, 1000);
    const double k = -std::log(scroll->decelerationRate()) * 1000.0;
    // 200 points up in 0.3 s: 667 points a second while it moves. A glide
    // from speed v runs until 10 points a second are left: (v - 10) / k.
    const double speed = 200 / 0.3;
    struct Case {
        double rest; // seconds held still before the lift
        double glide;
    };
    const Case cases[] = {
        {0.0, (speed - 10) / k},
        // Resting for less than the span the speed is measured over: what
        // moved within it.
        {0.04, (speed * 0.6 - 10) / k},
        {0.1, 0},
        {0.5, 0},
        {1.0, 0},
        {2.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rest);
        scroll->setContentOffset(start);
        recorder.endDrags.clear();
        testsupport::panThenRest(*scroll, QPointF(0, -200), c.rest);
        const double released = scroll->contentOffset().y();
        EXPECT_NEAR(released, start.y() + 200, 1e-6);
        clock.advance(5);
        EXPECT_FALSE(scroll->isDecelerating());
        EXPECT_NEAR(scroll->contentOffset().y() - released, c.glide, 1.0);
        EXPECT_EQ(recorder.endDrags, std::vector<bool> {c.glide > 0});
    }
}

TEST_F(ScrollViewTest, PagingSettlesOnAPage)
{
    scroll->setZoomScale(1.0);
    recorder.zoomView = nullptr;
    scroll->setPagingEnabled(true);
    scroll->setContentSize(QSizeF(1024 * 3, 768));
    // Less than half a page, but fast: the next page.
    testsupport::pan(*scroll, QPointF(-300, 0), 0.1, 4);
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(1024, 0));
    EXPECT_EQ(recorder.endDecelerations, 1);
    // Slowly, less than half back: stays.
    testsupport::pan(*scroll, QPointF(300, 0), 3.0, 30);
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(1024, 0));
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresDrags)
{
    scroll->setScrollEnabled(false);
    testsupport::pan(*scroll, QPointF(-300, -300), 0.5, 5);
    clock.advance(1.0);
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 0));
    EXPECT_EQ(recorder.beginDrags, 0);
}

TEST_F(ScrollViewTest, NoIndicatorHidingOutlivesTheScrollView)
{
    // A fling: the indicators' hide falls due while the deceleration still
    // moves the content, whose frame runs first and shows them again.
    testsupport::pan(*scroll, QPointF(0, -400), 0.1, 4);
    clock.advance(0.6);
    ASSERT_TRUE(scroll->isDecelerating());
    scroll->removeFromSuperview();
    std::weak_ptr<ScrollView> gone = scroll;
    scroll.reset();
    ASSERT_TRUE(gone.expired());
    // Nothing scheduled for the scroll view may run now.
    clock.advance(10);
}

TEST_F(ScrollViewTest, DefaultModeTimersWaitForTheDragToEndThenFireOnce)
{
    struct Ticks {
        RunLoopMode mode;
        int count = 0;
        std::shared_ptr<Timer> timer;
    };
    Ticks ticks[] = {{RunLoopMode::Default, 0, nullptr}, {RunLoopMode::Common, 0, nullptr}};
    for (Ticks& t : ticks) {
        t.timer = Timer::scheduled(1.0, true, [&t](Timer&) { ++t.count; }, t.mode);
    }
    clock.advance(1.5);
    const std::weak_ptr<Timer> oneShot =
        Timer::scheduled(1.0, false, [&](Timer&) { ticks[0].count += 100; }, RunLoopMode::Default);

    // A 3.6 s drag from t = 1.5 s (tracking from the first move): the common
    // timer ticks at 2, 3, 4 and 5 s, the default ones hold.
    Window* w = window.get();
    const QPointF start(500, 400);
    w->sendTouch(TouchPhase::Began, start);
    for (int i = 1; i <= 12; ++i) {
        clock.advance(0.3);
        w->sendTouch(TouchPhase::Moved, start - QPointF(0, 20.0 * i));
        EXPECT_TRUE(scroll->isTracking());
    }
    EXPECT_EQ(ticks[0].count, 1);
    EXPECT_EQ(ticks[1].count, 5);
    w->sendTouch(TouchPhase::Ended, start - QPointF(0, 240));
    EXPECT_FALSE(scroll->isTracking());

    // Both default-mode timers fire once on the next pass, the repeating one
    // then keeps its second beat.
    clock.advance(0);
    EXPECT_EQ(ticks[0].count, 102);
    EXPECT_TRUE(oneShot.expired());
    clock.advance(0.95);
    EXPECT_EQ(ticks[0].count, 103);
    EXPECT_EQ(ticks[1].count, 6);
    for (Ticks& t : ticks) {
        t.timer->invalidate();
    }
}

TEST_F(ScrollViewTest, AScrollViewGoneMidDragEndsTheTrackingMode)
{
    int count = 0;
    auto timer = Timer::scheduled(1.0, true, [&](Timer&) { ++count; }, RunLoopMode::Default);
    window->sendTouch(TouchPhase::Began, QPointF(500, 400));
    clock.advance(0.3);
    window->sendTouch(TouchPhase::Moved, QPointF(500, 300));
    ASSERT_TRUE(RunLoop::isTracking());
    clock.advance(1.0);
    EXPECT_EQ(count, 0);

    scroll->removeFromSuperview();
    scroll.reset();
    EXPECT_FALSE(RunLoop::isTracking());
    clock.advance(0);
    EXPECT_EQ(count, 1);
    timer->invalidate();
}

TEST_F(ScrollViewTest, AScrollViewGoneWhileDeceleratingLeavesNothingOnTheClock)
{
    clock.advance(0);
    const int before = Clock::shared().pendingCount();
    const QPointF start(500, 400);
    window->sendTouch(TouchPhase::Began, start);
    for (int i = 1; i <= 12; ++i) {
        clock.advance(0.3);
        window->sendTouch(TouchPhase::Moved, start - QPointF(0, 20.0 * i));
    }
    window->sendTouch(TouchPhase::Ended, start - QPointF(0, 240));
    clock.advance(0.6);
    ASSERT_TRUE(scroll->isDecelerating());

    scroll->removeFromSuperview();
    scroll.reset();
    EXPECT_EQ(Clock::shared().pendingCount(), before);
}

TEST_F(ScrollViewTest, ControlWheelAndATrackpadPinchZoomAboutThePointerAsAPinch)
{
    scroll->setZoomScale(0.5);
    scroll->setContentOffset(QPointF(600, 500));
    const QPointF pointer(300, 200);
    // The map point under the pointer.
    auto mapPointUnderPointer = [&] { return map->convertPointFromView(pointer, nullptr); };
    const QPointF under = mapPointUnderPointer();
    testsupport::wheel(*window, pointer, 1, Qt::ControlModifier);
    testsupport::wheel(*window, pointer, 1, Qt::ControlModifier);
    clock.advance(0);
    EXPECT_NEAR(scroll->zoomScale(), 0.5 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(mapPointUnderPointer().x(), under.x(), 0.5);
    EXPECT_NEAR(mapPointUnderPointer().y(), under.y(), 0.5);
    EXPECT_EQ(recorder.beginZooms, 1);
    EXPECT_TRUE(recorder.endZoomScales.empty()); // the wheel may still turn
    clock.advance(1.0);
    ASSERT_EQ(recorder.endZoomScales.size(), 1u);
    EXPECT_NEAR(recorder.endZoomScales[0], 0.5 * std::sqrt(2.0), 1e-9);

    // A trackpad's pinch ends with its gesture, not after a rest.
    const QPointF before = mapPointUnderPointer();
    testsupport::trackpadPinch(*window, pointer, 0.8);
    ASSERT_EQ(recorder.endZoomScales.size(), 2u);
    EXPECT_NEAR(recorder.endZoomScales[1], 0.5 * std::sqrt(2.0) * 0.8, 1e-9);
    EXPECT_NEAR(mapPointUnderPointer().x(), before.x(), 0.5);
    EXPECT_NEAR(mapPointUnderPointer().y(), before.y(), 0.5);
    EXPECT_EQ(recorder.beginZooms, 2);
}
