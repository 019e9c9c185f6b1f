#include "platform/DragDropView.h"
#include "platform/GestureRecognizer.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

using namespace platform;

namespace {

// Writes down what the view reports, in order.
class Recorder : public DragDropViewDelegate {
public:
    void dragDropViewDidStartDragging(DragDropView&) override { events.push_back("start"); }
    void dragDropViewDidEndDragging(DragDropView&) override { events.push_back("end"); }
    void dragDropViewDidEnterForbiddenFrame(DragDropView&, int index) override
    {
        events.push_back("enter" + std::to_string(index));
    }
    void dragDropViewDidLeaveForbiddenFrame(DragDropView&, int index) override
    {
        events.push_back("leave" + std::to_string(index));
    }
    void dragDropViewTouchesBegan(DragDropView&, const TouchList&) override { events.push_back("began"); }
    void dragDropViewTouchesMoved(DragDropView&, const TouchList&) override { ++moves; }
    std::vector<std::string> events;
    int moves = 0;
};

class DragDropViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(page);
        QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::green);
        // Two forbidden frames; the view starts far from both.
        item = std::make_shared<DragDropView>(Image::fromQImage(picture, 2.0), QRectF(300, 300, 60, 40),
                                              std::vector<QRectF>{QRectF(0, 0, 100, 100), QRectF(150, 0, 100, 100)},
                                              &recorder);
        page->addSubview(item);
    }

    // Page points to window points.
    QPointF at(double x, double y) const { return page->convertPoint(QPointF(x, y), nullptr); }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> page = std::make_shared<View>(QRectF(0, 110, 1024, 658));
    Recorder recorder;
    std::shared_ptr<DragDropView> item;
};

} // namespace

TEST_F(DragDropViewTest, ReportsTheDragInOrderJudgingFramesByTheFinger)
{
    struct Case {
        const char* name;
        std::vector<QPointF> path; // page points; the first lands on the view
        testsupport::DragEnd end;
        std::vector<std::string> events;
    };
    const QPointF grip(310, 310); // 20 points left of and 10 above the centre
    const Case cases[] = {
        {"in and out again", {grip, {50, 50}, {120, 50}}, testsupport::DragEnd::Lift,
         {"began", "start", "enter0", "leave0", "end"}},
        {"lifted inside", {grip, {50, 50}}, testsupport::DragEnd::Lift, {"began", "start", "enter0", "end", "leave0"}},
        {"lifted outside", {grip, {500, 500}}, testsupport::DragEnd::Lift, {"began", "start", "end"}},
        {"from one frame into the other", {grip, {90, 50}, {160, 50}}, testsupport::DragEnd::Lift,
         {"began", "start", "enter0", "leave0", "enter1", "end", "leave1"}},
        // The view's frame covers frame 0 but the finger does not.
        {"view over a frame, finger beside it", {grip, {105, 50}}, testsupport::DragEnd::Lift,
         {"began", "start", "end"}},
        {"cancelled inside", {grip, {50, 50}}, testsupport::DragEnd::Cancel,
         {"began", "start", "enter0", "leave0", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.events.clear();
        std::vector<QPointF> path;
        for (const QPointF& p : c.path) {
            path.push_back(at(p.x(), p.y()));
        }
        testsupport::drag(*window, path, 0.3, c.end);
        EXPECT_EQ(recorder.events, c.events);
        clock.advance(DragDropView::kReturnDuration + 0.05);
        EXPECT_EQ(item->frame(), QRectF(300, 300, 60, 40));
    }
}

TEST_F(DragDropViewTest, FollowsTheFingerAndSlidesBackWhenReleased)
{
    testsupport::drag(*window, {at(330, 320), at(230, 420)}, 0.2, testsupport::DragEnd::Hold);
    EXPECT_TRUE(item->isDragging());
    EXPECT_EQ(item->frame(), QRectF(200, 400, 60, 40)); // the grip stays under the finger
    EXPECT_EQ(item->imageView()->frame(), QRectF(0, 0, 60, 40));

    // A second finger neither takes the view over nor ends the drag.
    window->sendTouches(TouchPhase::Began, {at(230, 420), at(600, 100)});
    window->sendTouches(TouchPhase::Moved, {at(230, 420), at(650, 150)});
    EXPECT_EQ(item->frame(), QRectF(200, 400, 60, 40));
    window->sendTouches(TouchPhase::Ended, {at(230, 420), at(650, 150)});
    EXPECT_FALSE(item->isDragging());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began", "start", "end"}));

    EXPECT_EQ(item->frame(), QRectF(300, 300, 60, 40)); // model at once
    EXPECT_EQ(item->presentationFrame(), QRectF(200, 400, 60, 40));
    clock.advance(DragDropView::kReturnDuration / 2);
    EXPECT_GT(item->presentationFrame().left(), 200.0);
    EXPECT_LT(item->presentationFrame().left(), 300.0);
    clock.advance(DragDropView::kReturnDuration);
    EXPECT_EQ(item->presentationFrame(), QRectF(300, 300, 60, 40));
}

// A touch that starts on the view is its drag, however quick: a swipe, a pan
// or a tap of the views above it never takes it (the swipe would cancel the
// drag halfway and drop nothing). Started beside the view, they work as ever.
TEST_F(DragDropViewTest, ATouchStartedOnTheViewIsItsDragWhateverTheViewsAboveRecognise)
{
    bool fired = false;
    auto mark = [&](GestureRecognizer&) { fired = true; };
    auto swipe = std::make_shared<SwipeGestureRecognizer>(mark);
    swipe->setDirection(SwipeDirection::Left);
    struct Case {
        const char* name;
        std::shared_ptr<GestureRecognizer> recognizer;
        bool dragBesideFires;
        bool tapBesideFires;
    };
    const Case cases[] = {
        {"swipe", swipe, true, false},
        {"pan", std::make_shared<PanGestureRecognizer>(mark), true, false},
        {"tap", std::make_shared<TapGestureRecognizer>(mark), false, true},
    };
    // Quick, leftwards (a swipe by its first move), then up into frame 0,
    // lifted there.
    const std::vector<QPointF> onView{at(330, 320), at(200, 300), at(50, 50)};
    const std::vector<QPointF> beside{at(700, 320), at(570, 300), at(420, 50)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->addGestureRecognizer(c.recognizer);
        recorder.events.clear();
        fired = false;
        testsupport::drag(*window, onView, 0.2);
        EXPECT_FALSE(fired);
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"began", "start", "enter0", "end", "leave0"}));
        clock.advance(DragDropView::kReturnDuration + 0.05);
        testsupport::tapAt(*window, onView.front());
        EXPECT_FALSE(fired);
        clock.advance(1.0);

        fired = false;
        testsupport::drag(*window, beside, 0.2);
        EXPECT_EQ(fired, c.dragBesideFires);
        fired = false;
        clock.advance(1.0);
        testsupport::tapAt(*window, beside.front());
        EXPECT_EQ(fired, c.tapBesideFires);
        clock.advance(1.0);
        page->removeGestureRecognizer(c.recognizer.get());
    }
}
