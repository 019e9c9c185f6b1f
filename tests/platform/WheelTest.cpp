/*
 * Checks how wheel input reaches scroll views and ordinary views. Each wheel event is only queued,
 * and the next frame of the virtual clock applies it: `advance(0)` runs that frame, and a longer
 * advance lets any page or step animation settle. The first fixture covers the scroll view rules,
 * namely that each direction goes to the nearest view that moves that way, that turns add up and
 * stop at edges, that paging and stepped views move one unit per notch, and that turns are dropped
 * during a navigation transition and never set off pull-to-refresh. The second fixture uses
 * recording views that share one log, and it checks the order in which an event passes up from the
 * view under the pointer to the first view that takes it.
 */
#include "platform/NavigationController.h"
#include "platform/PullToRefresh.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"
#include "platform/WheelEvent.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>


using namespace platform;

namespace {

// Counts the delegate callbacks so tests can check which scroll view heard of a scroll or a
// settle, and that wheel input never starts a drag.
struct Recorder : ScrollViewDelegate {
    int scrolls = 0, beginDrags = 0, endDrags = 0, endDecelerations = 0;

    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { ++beginDrags; }
    void scrollViewDidEndDragging(ScrollView&, bool) override { ++endDrags; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++endDecelerations; }
};

// A strip of four 320-point pages that turn one at a time; its first page is
// a list 1000 points long.
class WheelTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<ScrollView> strip = std::make_shared<ScrollView>(QRectF(0, 0, 320, 400));
    // The list is a subview of the strip and has the same frame, so a point over the list also
    // lies over the strip and the list hears the wheel first.
    std::shared_ptr<ScrollView> list = std::make_shared<ScrollView>(QRectF(0, 0, 320, 400));
    Recorder stripEvents, listEvents;
    // This is the centre of the list, which keeps it inside both views.
    const QPointF overList{160, 200};

    void SetUp() override
    {
        window->addSubview(strip);
        // Four pages of 320 points each, so with paging on the strip can only rest at x = 0, 320,
        // 640 or 960.
        strip->setContentSize(QSizeF(4 * 320, 400));
        strip->setPagingEnabled(true);
        strip->setDelegate(&stripEvents);
        strip->addSubview(list);
        // The content is as wide as the frame, so the list cannot move sideways, which is why
        // horizontal turns pass on to the strip.
        list->setContentSize(QSizeF(320, 1000));
        list->setDelegate(&listEvents);
    }

    // Turns the wheel, lets the next frame take the turn, then lets any page
    // it turned slide in.
    void turn(double notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool sideways = false)
    {
        testsupport::wheel(*window, overList, notches, modifiers, sideways);
        clock.advance(0);
        // One second is enough for a page or step slide in these tests to finish.
        clock.advance(1.0);
    }
    double listY() const { return list->contentOffset().y(); }
    double stripX() const { return strip->contentOffset().x(); }
};

} // namespace

TEST_F(WheelTest, EachDirectionGoesToTheNearestScrollViewThatMovesThatWay)
{
    struct Row {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool sideways;
        bool listMoves;
        double stripX;
    };
    // Shift makes a vertical wheel horizontal, as the bubbling log's "horizontal shift" shows.
    // Control makes it a zoom, and neither view here zooms.
    const Row rows[] = {
        {"a vertical wheel scrolls the list", Qt::NoModifier, false, true, 0},
        {"with Shift it turns the strip's page", Qt::ShiftModifier, false, false, 320},
        {"so does a horizontal wheel", Qt::NoModifier, true, false, 320},
        {"with Control over what does not zoom nothing moves", Qt::ControlModifier, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        list->setContentOffset(QPointF());
        strip->setContentOffset(QPointF());
        // A negative count is onwards, so offsets grow.
        turn(-1, row.modifiers, row.sideways); // towards the visitor: onwards
        EXPECT_EQ(listY() > 0, row.listMoves);
        EXPECT_DOUBLE_EQ(stripX(), row.stripX);
    }
    EXPECT_EQ(listEvents.beginDrags + stripEvents.beginDrags, 0); // a wheel is no drag
}

TEST_F(WheelTest, TurnsAddUpAndStopAtTheEdges)
{
    turn(-1);
    // The first turn measures one notch in points, and the later expectations are multiples of it.
    const double notch = listY();
    ASSERT_GT(notch, 0);
    turn(-2);
    EXPECT_DOUBLE_EQ(listY(), 3 * notch);
    turn(1);
    EXPECT_DOUBLE_EQ(listY(), 2 * notch);
    // Far more notches than the list can hold: the offset clamps at the maximum and stays there,
    // with no overshoot left once it settles.
    turn(-100);
    EXPECT_EQ(list->contentOffset(), list->maximumContentOffset());
    turn(100);
    EXPECT_EQ(list->contentOffset(), QPointF(0, 0));
}

TEST_F(WheelTest, APagingViewTurnsOnePageANotchAndSettlesAsAfterAFlick)
{
    turn(-1, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(stripX(), 320);
    // Exactly one `didEndDecelerating`, the same as a flick ending on a page.
    EXPECT_EQ(stripEvents.endDecelerations, 1);

    // A trackpad's small turns count once they make a notch.
    turn(-0.5, Qt::NoModifier, true);
    // Half a notch is held back, not applied as half a page.
    EXPECT_DOUBLE_EQ(stripX(), 320);
    turn(-0.5, Qt::NoModifier, true);
    EXPECT_DOUBLE_EQ(stripX(), 640);

    // A notch that comes while a page slides in goes on from the page it
    // slides to; past the last page nothing turns.
    strip->setContentOffset(QPointF());
    testsupport::wheel(*window, overList, -1, Qt::ShiftModifier);
    clock.advance(0);
    // 0.05 seconds leaves the first slide running and short of halfway, which the next two asserts
    // check.
    clock.advance(0.05);
    ASSERT_TRUE(strip->isDecelerating());
    ASSERT_LT(stripX(), 160);
    turn(-1, Qt::ShiftModifier);
    // The new notch counts from the target 320, so it lands on 640 and not on 320.
    EXPECT_DOUBLE_EQ(stripX(), 640);
    turn(-5, Qt::ShiftModifier);
    // Five pages onward from 640 would pass the end, so the strip stops on the last page, 3 × 320.
    EXPECT_DOUBLE_EQ(stripX(), 960);
    turn(2, Qt::ShiftModifier);
    // Two pages back from 960 gives 320.
    EXPECT_DOUBLE_EQ(stripX(), 320);
}

TEST_F(WheelTest, ARowOfStepsTurnsAStepANotchAndRestsOnAWholeStep)
{
    // Twenty cells of 90 points in a row that shows three and a third.
    auto row = std::make_shared<ScrollView>(QRectF(400, 0, 300, 100));
    row->setContentSize(QSizeF(20 * 90, 100));
    // One notch moves one 90-point cell, and a move rests on a multiple of 90 unless an edge stops
    // it first.
    row->setWheelStep(90);
    row->setDelegate(&stripEvents);
    window->addSubview(row);
    // Inside the row, which spans x 400–700, and outside the strip, which spans x 0–320, so only
    // the row can take the wheel.
    const QPointF overRow(550, 50);
    // The maximum offset, 1500, is not a multiple of 90, so the last case rests on the edge and
    // not on a whole step.
    const double end = 20 * 90 - 300;
    struct Case {
        const char* name;
        double from;
        std::vector<double> notches; // each taken by its own frame
        bool sideways;
        double resting;
    };
    // From 130 the next whole step onwards is 180, not 130 + 90 = 220. From 1450 the next step,
    // 1530, is past 1500, so the row clamps to 1500.
    const Case cases[] = {
        {"a notch onwards", 0, {-1}, false, 90},
        {"a notch back", 180, {1}, false, 90},
        {"sideways", 0, {-1}, true, 90},
        {"from a cell cut by a drag", 130, {-1}, false, 180},
        {"a notch while it moves goes on from its target", 0, {-1, -1}, false, 180},
        {"small turns add up to a notch", 0, {-0.5, -0.5}, true, 90},
        {"no further than the row's end", end - 50, {-1}, false, end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row->setContentOffset(QPointF(c.from, 0));
        // Reset so each case counts its own settle.
        stripEvents.endDecelerations = 0;
        for (double notches : c.notches) {
            // Vertical cases add Shift so the wheel turns horizontal, which is the only way this
            // row moves.
            testsupport::wheel(*window, overRow, notches, c.sideways ? Qt::NoModifier : Qt::ShiftModifier, c.sideways);
            clock.advance(0);
            // 0.02 seconds keeps the move running, so a second notch retargets it instead of
            // starting a new one.
            clock.advance(0.02);
        }
        // The first change shows at the next frame.
        EXPECT_NE(row->contentOffset().x(), c.from);
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(row->contentOffset().x(), c.resting);
        // Even two notches give a single settle, because the second extends the move already
        // running.
        EXPECT_EQ(stripEvents.endDecelerations, 1);
    }
    row->removeFromSuperview();
}

TEST_F(WheelTest, ABurstOfEventsIsOneMoveOnTheNextFrame)
{
    for (int i = 0; i < 500; ++i)
        testsupport::wheel(*window, overList, -1);
    EXPECT_EQ(listEvents.scrolls, 0); // nothing done per event
    clock.advance(0);
    EXPECT_EQ(listEvents.scrolls, 1);
    // The whole burst is applied as one move in a single frame, and here it reaches the bottom.
    EXPECT_EQ(list->contentOffset(), list->maximumContentOffset());
    clock.advance(1.0);
    EXPECT_EQ(listEvents.scrolls, 1); // nothing queued behind
}

TEST_F(WheelTest, AScreenInATransitionTakesNoWheel)
{
    // Removing the strip frees the list to be moved into the pushed screen.
    strip->removeFromSuperview();
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(first);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    second->view()->addSubview(list);
    navigation->pushViewController(second, true);
    // Halfway through the animated push the window ignores interaction, so a wheel arriving now
    // must be dropped.
    clock.advance(NavigationController::kTransitionDuration / 2);
    ASSERT_TRUE(window->isIgnoringInteractionEvents());
    testsupport::wheel(*window, overList, -1);
    // Also a turn taken before the transition but due after it began.
    clock.advance(0);
    EXPECT_EQ(listY(), 0);

    // A full duration more leaves the transition surely over.
    clock.advance(NavigationController::kTransitionDuration);
    ASSERT_FALSE(window->isIgnoringInteractionEvents());
    turn(-1);
    EXPECT_GT(listY(), 0);
    // Clears the root so the navigation controller and its screens leave the window before
    // teardown.
    window->setRootViewController(nullptr);
}

TEST_F(WheelTest, AListWithPullToRefreshNeverRefreshesFromTheWheel)
{
    int refreshes = 0, loadMores = 0;
    auto pull = PullToRefresh::attach(list);
    pull->setOnRefresh([&] { ++refreshes; });
    pull->setOnLoadMore([&] { ++loadMores; });
    // Turns back past the top, far past the bottom, back past the top again, then a few notches
    // back at the top. Each one must stay inside the offset range, so neither pull state ever
    // leaves Normal.
    for (double notches : {20.0, -100.0, 100.0, 3.0}) {
        SCOPED_TRACE(notches);
        turn(notches);
        EXPECT_GE(listY(), list->minimumContentOffset().y());
        EXPECT_LE(listY(), list->maximumContentOffset().y());
        EXPECT_EQ(pull->refreshState(), PullToRefresh::State::Normal);
        EXPECT_EQ(pull->loadMoreState(), PullToRefresh::State::Normal);
    }
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(loadMores, 0);
    pull->detach();
}

namespace {

// Records the wheel events that reach it, and takes those it is told to.
struct WheelRecorder : View {
    // The log is held by reference, so every recorder in a fixture appends to one ordered list.
    WheelRecorder(const QRectF& frame, std::vector<QString>& log, QString name,
                  std::function<bool(const WheelEvent&)> takes)
        : View(frame), log(log), name(std::move(name)), takes(std::move(takes))
    {
    }
    // Builds a label from kind, orientation and Shift, then either takes the event and keeps a
    // copy, or hands it to the base handler, which the bubbling tests show passes it on to the
    // superview.
    void wheelMoved(WheelEvent& event) override
    {
        QString what;
        switch (event.kind()) {
        case WheelEvent::Kind::Scroll:
            what = event.orientation() == Qt::Vertical ? "vertical" : "horizontal";
            break;
        case WheelEvent::Kind::Zoom:
            what = "zoom";
            break;
        case WheelEvent::Kind::ZoomEnded:
            what = "zoom ended";
            break;
        }
        if (event.modifiers() & Qt::ShiftModifier)
            what += " shift";
        const bool taking = takes(event);
        log.push_back(name + (taking ? " takes " : " passes ") + what);
        if (taking) {
            event.take(*this);
            taken = event;
            return;
        }
        View::wheelMoved(event);
    }
    std::vector<QString>& log;
    QString name;
    std::function<bool(const WheelEvent&)> takes;
    // Kept so tests can read the location, factor, distance and notches of the event after
    // delivery.
    std::optional<WheelEvent> taken; // the last one
};

bool isScroll(const WheelEvent& e, Qt::Orientation o)
{
    return e.kind() == WheelEvent::Kind::Scroll && e.orientation() == o;
}

// A panel that turns sideways and zooms holds a column that scrolls down,
// which holds a picture that takes no wheel.
class WheelBubblingTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::vector<QString> log;
    // The panel takes horizontal scrolls and every non-scroll kind (zoom, zoom ended). The column
    // takes only vertical scrolls. The picture takes none.
    std::shared_ptr<WheelRecorder> panel = std::make_shared<WheelRecorder>(
        QRectF(400, 0, 600, 600), log, "panel",
        [](const WheelEvent& e) { return isScroll(e, Qt::Horizontal) || e.kind() != WheelEvent::Kind::Scroll; });
    std::shared_ptr<WheelRecorder> column = std::make_shared<WheelRecorder>(
        QRectF(0, 0, 400, 400), log, "column", [](const WheelEvent& e) { return isScroll(e, Qt::Vertical); });
    std::shared_ptr<WheelRecorder> picture = std::make_shared<WheelRecorder>(
        QRectF(0, 0, 200, 200), log, "picture", [](const WheelEvent&) { return false; });
    // In panel coordinates this is (100, 100), inside the column (0–400) and the picture (0–200),
    // so the picture is the deepest view under it.
    const QPointF overPicture{500, 100};

    void SetUp() override
    {
        window->addSubview(panel);
        panel->addSubview(column);
        column->addSubview(picture);
    }
    // The log of one turn, which the next frame delivers.
    std::vector<QString> turn(double notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool sideways = false)
    {
        log.clear();
        testsupport::wheel(*window, overPicture, notches, modifiers, sideways);
        // Delivery waits for the frame, so nothing may be logged yet.
        EXPECT_TRUE(log.empty()) << "before the frame";
        clock.advance(0);
        return log;
    }
};

} // namespace

TEST_F(WheelBubblingTest, TheWheelGoesUpFromTheViewUnderThePointerToTheFirstViewThatTakesIt)
{
    struct Row {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool sideways;
        std::vector<QString> log;
    };
    const Row rows[] = {
        {"a vertical wheel stops at the column", Qt::NoModifier, false,
         {"picture passes vertical", "column takes vertical"}},
        {"with Shift it goes on to the panel", Qt::ShiftModifier, false,
         {"picture passes horizontal shift", "column passes horizontal shift", "panel takes horizontal shift"}},
        {"so does a horizontal wheel", Qt::NoModifier, true,
         {"picture passes horizontal", "column passes horizontal", "panel takes horizontal"}},
        {"and a zoom", Qt::ControlModifier, false, {"picture passes zoom", "column passes zoom", "panel takes zoom"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(turn(-1, row.modifiers, row.sideways), row.log);
    }
    ASSERT_TRUE(panel->taken);
    EXPECT_EQ(panel->taken->locationInWindow(), overPicture);
    // Towards the visitor a notch zooms out: four halve the scale.
    EXPECT_DOUBLE_EQ(panel->taken->factor(), std::pow(2.0, -0.25));

    // Once the wheel rests the zoom ends with the view that took it; what
    // lies under the pointer hears nothing of it.
    log.clear();
    clock.advance(1.0);
    // The zoom-ended event goes straight to the panel, the view that took the zoom, and not up
    // from the picture.
    EXPECT_EQ(log, std::vector<QString>{"panel takes zoom ended"});

    // A trackpad moved slantwise: each direction goes its own way up, with
    // its distance and notches (away from the visitor: back).
    log.clear();
    // A raw delta of 120 on both axes splits into a vertical and a horizontal event. Each one
    // bubbles on its own, and the column's copy records −1 notches and a negative distance.
    window->sendWheel(overPicture, QPoint(120, 120));
    clock.advance(0);
    EXPECT_EQ(log, (std::vector<QString>{"picture passes vertical", "column takes vertical",
                                         "picture passes horizontal", "column passes horizontal",
                                         "panel takes horizontal"}));
    ASSERT_TRUE(column->taken);
    EXPECT_LT(column->taken->distance(), 0);
    EXPECT_DOUBLE_EQ(column->taken->notches(), -1);
}

TEST_F(WheelBubblingTest, AViewThatTakesNoTouchesTakesNoWheel)
{
    struct Row {
        const char* name;
        std::function<void(View&)> setUp;
        QString first;
    };
    const Row rows[] = {
        {"a cover in sight takes it all", [](View&) {}, "cover takes vertical"},
        {"a hidden one is passed over", [](View& v) { v.setHidden(true); }, "picture passes vertical"},
        {"so is one that takes no touches", [](View& v) { v.setUserInteractionEnabled(false); },
         "picture passes vertical"},
        {"and one that cannot be seen", [](View& v) { v.setAlpha(0); }, "picture passes vertical"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto cover = std::make_shared<WheelRecorder>(QRectF(0, 0, 200, 200), log, "cover",
                                                     [](const WheelEvent&) { return true; });
        // Added last with the picture's frame, so the cover lies on top of the picture under the
        // pointer.
        column->addSubview(cover);
        row.setUp(*cover);
        const auto seen = turn(-1);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), row.first);
        // Removed so each row starts with the picture uncovered.
        cover->removeFromSuperview();
    }
}
