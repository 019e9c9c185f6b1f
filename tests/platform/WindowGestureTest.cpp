/*
 * Drives a window through synthetic touches and a virtual clock, then checks how gesture
 * recognizers, controls, delegates, snapshots and screen scaling respond. Each test gets a white
 * window holding one panel, then adds recognizers or subviews to that panel. Touches reach the
 * window in two ways: directly through sendTouch with window points and phases, or through
 * testsupport helpers (tap, longPress, pan, pinch, drag) that aim at a view. Any recognizer that
 * depends on time, such as double tap, long press, pan velocity or swipe, only sees time pass when
 * the test calls clock.advance.
 */
#include "platform/Control.h"
#include "platform/GestureRecognizer.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsView>
#include <QTemporaryDir>

using namespace platform;

namespace {

class WindowTest : public ::testing::Test {
protected:
    // Time in these tests moves only when advance is called, so the tap-interval, long-press and
    // velocity cases are measured against this clock and not against wall time.
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    // The panel sits at window point (100,100) and is 400 by 300, so its centre is (300,250) in
    // the window and (200,150) in its own coordinates.
    std::shared_ptr<View> panel = std::make_shared<View>(QRectF(100, 100, 400, 300));
    void SetUp() override
    {
        window->setBackgroundColor(Qt::white);
        window->addSubview(panel);
    }
};

} // namespace

// A single tap fires the callback once and reports its point in panel coordinates, and the
// recognizer then goes back to Possible. A touch that moves before lifting must not count.
TEST_F(WindowTest, TapRecognizerFiresOnceWithTheLocation)
{
    int taps = 0;
    QPointF at;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        ++taps;
        at = g.locationInView(panel.get());
    });
    panel->addGestureRecognizer(tap);
    testsupport::tap(*panel);
    EXPECT_EQ(taps, 1);
    // This is the centre of the panel's 400 by 300 bounds, which the tap helper aimed at and
    // locationInView converted back from window coordinates.
    EXPECT_EQ(at, QPointF(200, 150));
    EXPECT_EQ(tap->state(), GestureState::Possible); // reset for the next one

    // A finger that wanders off is no tap.
    window->sendTouch(TouchPhase::Began, {300, 250});
    // The finger has moved 40 points right of where it went down, which the test expects to be too
    // far for a tap.
    window->sendTouch(TouchPhase::Moved, {340, 250});
    window->sendTouch(TouchPhase::Ended, {340, 250});
    EXPECT_EQ(taps, 1);
}

// The single-tap recognizer is made to wait for the double-tap one to fail. A double tap therefore
// fires only the double, and a lone tap fires the single only after the tap interval has passed
// with no second tap.
TEST_F(WindowTest, DoubleTapAndSingleTapThatWaitsForIt)
{
    int singles = 0, doubles = 0;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);
    panel->addGestureRecognizer(single);
    panel->addGestureRecognizer(twice);

    testsupport::tap(*panel, 2);
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);

    testsupport::tap(*panel);
    EXPECT_EQ(singles, 0); // still waiting for a second tap
    // Going 0.01 seconds past kMaximumTapInterval makes the double-tap recognizer give up, and
    // that lets the waiting single tap fire.
    clock.advance(TapGestureRecognizer::kMaximumTapInterval + 0.01);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 1);
}

TEST_F(WindowTest, ControlTouchUpInsideAndOutside)
{
    auto button = std::make_shared<Control>(QRectF(10, 10, 80, 40));
    panel->addSubview(button);
    std::vector<ControlEvent> seen;
    // One handler is registered per event. Each lambda captures e by value, so every handler
    // records its own event into seen, in the order the control sends them.
    for (auto e : {ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside,
                   ControlEvent::TouchDragExit}) {
        button->addTarget(e, [&seen, e](Control&) { seen.push_back(e); });
    }
    testsupport::tap(*button);
    EXPECT_EQ(seen, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchUpInside}));
    EXPECT_FALSE(button->isHighlighted());

    seen.clear();
    const QPointF c = testsupport::centerInWindow(*button);
    window->sendTouch(TouchPhase::Began, c);
    EXPECT_TRUE(button->isHighlighted());
    // The button is 80 by 40, so moving 200 points right of its centre takes the finger well
    // outside it. That produces TouchDragExit and, on lift, TouchUpOutside instead of
    // TouchUpInside.
    window->sendTouch(TouchPhase::Moved, c + QPointF(200, 0));
    window->sendTouch(TouchPhase::Ended, c + QPointF(200, 0));
    EXPECT_EQ(seen, (std::vector<ControlEvent>{ControlEvent::TouchDown, ControlEvent::TouchDragExit,
                                               ControlEvent::TouchUpOutside}));

    // A disabled control takes the touch but does nothing.
    seen.clear();
    // A disabled button still gets hit by the touch, so the panel's views beneath it do not see
    // the touch either, but no target runs.
    button->setEnabled(false);
    testsupport::tap(*button);
    EXPECT_TRUE(seen.empty());
}

// A tap on a control goes to the control even though a tap recognizer sits on the panel above it.
// On a plain subview the recognizer takes the tap, and the view then gets touchesCancelled instead
// of touchesEnded.
TEST_F(WindowTest, ControlKeepsItsTapFromATapRecognizerAbove)
{
    int mapTaps = 0, buttonTaps = 0;
    panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++mapTaps; }));
    auto button = std::make_shared<Control>(QRectF(10, 10, 80, 40));
    panel->addSubview(button);
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++buttonTaps; });
    testsupport::tap(*button);
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(mapTaps, 0);
    // On the bare panel the recogniser wins and the view's touches are cancelled.
    struct Recording : View {
        using View::View;
        // These count which of the two end callbacks the framework delivered to this view.
        int ended = 0, cancelled = 0;
        void touchesEnded(const TouchList&) override { ++ended; }
        void touchesCancelled(const TouchList&) override { ++cancelled; }
    };
    // This frame lies inside the panel and away from the button at (10,10,80,40), so the tap lands
    // on this view alone.
    auto plain = std::make_shared<Recording>(QRectF(200, 100, 50, 50));
    panel->addSubview(plain);
    testsupport::tap(*plain);
    EXPECT_EQ(mapTaps, 1);
    EXPECT_EQ(plain->ended, 0);
    EXPECT_EQ(plain->cancelled, 1);
}

// The action is registered together with owner. Once owner is reset to nothing, a tap must not run
// the action.
TEST_F(WindowTest, TargetGuardSkipsAGoneTarget)
{
    auto button = std::make_shared<Control>(QRectF(10, 10, 80, 40));
    panel->addSubview(button);
    int calls = 0;
    auto owner = std::make_shared<int>(0);
    button->addTarget(owner, ControlEvent::TouchUpInside, [&](Control&) { ++calls; });
    owner.reset();
    testsupport::tap(*button);
    EXPECT_EQ(calls, 0);
}

// With a minimum duration of 1.0 seconds, a 0.9-second press reports nothing and a 1.0-second
// press reports Began and then Ended.
TEST_F(WindowTest, LongPressBeginsAfterItsDurationOnTheClock)
{
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>(
        [&](GestureRecognizer& g) { states.push_back(g.state()); });
    press->setMinimumPressDuration(1.0);
    panel->addGestureRecognizer(press);

    testsupport::longPress(*panel, 0.9);
    EXPECT_TRUE(states.empty());
    testsupport::longPress(*panel, 1.0);
    EXPECT_EQ(states, (std::vector<GestureState>{GestureState::Began, GestureState::Ended}));

    // Moving beyond the allowable movement before it begins fails it.
    states.clear();
    const QPointF c = testsupport::centerInWindow(*panel);
    window->sendTouch(TouchPhase::Began, c);
    // The finger moves 20 points down before the press duration has passed, and the test expects
    // that to fail the recognizer, so even two more seconds of holding report nothing.
    window->sendTouch(TouchPhase::Moved, c + QPointF(0, 20));
    clock.advance(2.0);
    window->sendTouch(TouchPhase::Ended, c + QPointF(0, 20));
    EXPECT_TRUE(states.empty());
}

// A pan's translation equals the finger's total move, here (60,-30). A pinch reports the scale the
// helper pinched to, and its last callback comes with Ended.
TEST_F(WindowTest, PanReportsTranslationAndPinchReportsScale)
{
    QPointF lastTranslation;
    int panEnds = 0;
    auto panRec = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        // The callback is attached only to panRec, so g is always a PanGestureRecognizer here.
        auto& p = static_cast<PanGestureRecognizer&>(g);
        lastTranslation = p.translationInView(panel.get());
        if (g.state() == GestureState::Ended) {
            ++panEnds;
        }
    });
    panRec->setMaximumNumberOfTouches(1);
    panel->addGestureRecognizer(panRec);
    testsupport::pan(*panel, QPointF(60, -30));
    EXPECT_EQ(panEnds, 1);
    EXPECT_EQ(lastTranslation, QPointF(60, -30));

    double scale = 0;
    GestureState last = GestureState::Possible;
    auto pinchRec = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
        scale = static_cast<PinchGestureRecognizer&>(g).scale();
        last = g.state();
    });
    panel->addGestureRecognizer(pinchRec);
    testsupport::pinch(*panel, 1.5);
    EXPECT_NEAR(scale, 1.5, 1e-9);
    EXPECT_EQ(last, GestureState::Ended);
}

// A pan's speed is the fingers' way over the last tenth of a second, up to
// the moment it is asked for: a finger that slows down as it lifts hands on
// its slow speed, and one that rested hands on none.
TEST_F(WindowTest, PanVelocityIsTheLatestMovementUpToNow)
{
    // The value (-1,-1) marks the case where the Ended callback never ran, because a real velocity
    // never equals it in these cases.
    QPointF velocity(-1, -1);
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended)
            velocity = static_cast<PanGestureRecognizer&>(g).velocityInView(panel.get());
    });
    panel->addGestureRecognizer(pan);
    const QPointF at = testsupport::centerInWindow(*panel);
    struct Case {
        const char* what;
        std::vector<QPointF> way; // one place every 50 ms
        double rest;
        QPointF velocity;
    };
    // Points are 50 ms apart, and velocity covers the last 0.1 s up to the lift. Steady: 10 points
    // per 50 ms is 200/s. Slowing: from 200 to 210 in the last 0.1 s is 100/s. Young: -20 in 0.05
    // s is -400/s. Rested 0.05: the span runs from 20 to 30, which is 100/s. Rested 0.5: no
    // movement, so 0.
    const Case cases[] = {
        {"steady", {at, at + QPointF(10, 0), at + QPointF(20, 0), at + QPointF(30, 0), at + QPointF(40, 0)}, 0,
         QPointF(200, 0)},
        {"slowing down", {at, at + QPointF(0, 100), at + QPointF(0, 200), at + QPointF(0, 205), at + QPointF(0, 210)},
         0, QPointF(0, 100)},
        {"a pan younger than the span", {at, at + QPointF(-20, 0)}, 0, QPointF(-400, 0)},
        {"rested half the span", {at, at + QPointF(10, 0), at + QPointF(20, 0), at + QPointF(30, 0)}, 0.05,
         QPointF(100, 0)},
        {"rested", {at, at + QPointF(10, 0), at + QPointF(20, 0), at + QPointF(30, 0)}, 0.5, QPointF(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        velocity = QPointF(-1, -1);
        // The duration 0.05 × (points − 1) spaces the points 50 ms apart. Hold keeps the finger
        // down, so the rest and the separate Ended follow.
        testsupport::drag(*window, c.way, 0.05 * double(c.way.size() - 1), testsupport::DragEnd::Hold);
        clock.advance(c.rest);
        window->sendTouch(TouchPhase::Ended, c.way.back());
        EXPECT_NEAR(velocity.x(), c.velocity.x(), 0.01);
        EXPECT_NEAR(velocity.y(), c.velocity.y(), 0.01);
    }
}

// The swipe counts only leftward moves that are fast enough. A 120-point move left in 0.2 seconds
// fires it, the same move right does not, and a move left over 2.0 seconds does not.
TEST_F(WindowTest, SwipeInItsDirectionOnly)
{
    int swipes = 0;
    auto swipe = std::make_shared<SwipeGestureRecognizer>([&](GestureRecognizer&) { ++swipes; });
    swipe->setDirection(SwipeDirection::Left);
    panel->addGestureRecognizer(swipe);
    testsupport::pan(*panel, QPointF(120, 0), 0.2);
    EXPECT_EQ(swipes, 0);
    testsupport::pan(*panel, QPointF(-120, 0), 0.2);
    EXPECT_EQ(swipes, 1);
    testsupport::pan(*panel, QPointF(-120, 0), 2.0); // too slow
    EXPECT_EQ(swipes, 1);
}

// A delegate that refuses every touch keeps the recognizer from seeing the tap at all.
TEST_F(WindowTest, DelegateCanKeepTouchesFromARecognizer)
{
    struct Refuse : GestureRecognizerDelegate {
        bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) override { return false; }
    };
    auto delegate = std::make_shared<Refuse>();
    int taps = 0;
    auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    tap->setDelegate(delegate);
    panel->addGestureRecognizer(tap);
    testsupport::tap(*panel);
    EXPECT_EQ(taps, 0);
}

TEST_F(WindowTest, IgnoredInteractionDropsTouches)
{
    int taps = 0;
    panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    // While ignoring is on, taps are dropped. The second tap, after endIgnoringInteractionEvents,
    // must reach the recognizer again.
    window->beginIgnoringInteractionEvents();
    testsupport::tap(*panel);
    EXPECT_EQ(taps, 0);
    window->endIgnoringInteractionEvents();
    testsupport::tap(*panel);
    EXPECT_EQ(taps, 1);
}

TEST_F(WindowTest, SnapshotShowsTheViewsAndIsWrittenAsPng)
{
    panel->setBackgroundColor(QColor(200, 30, 30));
    panel->setCornerRadius(20);
    auto inner = std::make_shared<View>(QRectF(50, 50, 100, 100));
    inner->setBackgroundColor(Qt::blue);
    inner->setAlpha(0.5);
    panel->addSubview(inner);

    // The snapshot is taken at the window's logical size, 1024 by 768, whatever size the real
    // window has.
    const QImage image = window->snapshot();
    ASSERT_EQ(image.size(), QSize(1024, 768));
    EXPECT_FALSE(testsupport::isUniform(image));
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(300, 300)), QColor(200, 30, 30));
    // (101,101) is one point inside the panel's top-left corner, which the 20-point radius cuts
    // away, so the white window shows through.
    EXPECT_EQ(QColor(image.pixel(101, 101)), QColor(Qt::white)); // the rounded corner
    // inner covers window points 150 to 250, so (200,200) is its centre. Half-transparent blue
    // over the red panel gives red 0.5×0 + 0.5×200 = 100 and blue 0.5×255 + 0.5×30 ≈ 142.
    const QColor blend(image.pixel(200, 200));
    EXPECT_NEAR(blend.red(), 100, 2);
    EXPECT_NEAR(blend.blue(), 142, 2);

    QTemporaryDir dir;
    const QString path = dir.filePath("window.png");
    // The PNG goes into a temporary directory and is read back to check that it holds the
    // full-size image.
    ASSERT_TRUE(testsupport::writeSnapshot(*window, path));
    EXPECT_EQ(QImage(path).size(), QSize(1024, 768));
}

// When the real view is resized to 2048 by 1000, the screen scales by one factor on both axes.
// Height is the limit: 1000/768 ≈ 1.30 is less than 2048/1024 = 2.
TEST_F(WindowTest, ScreenScalesToTheRealWindowKeepingTheAspect)
{
    window->show();
    QGraphicsView* view = window->graphicsView();
    view->resize(2048, 1000);
    QCoreApplication::processEvents();
    const QTransform t = view->transform();
    EXPECT_NEAR(t.m11(), t.m22(), 1e-9);
    EXPECT_NEAR(t.m22(), 1000.0 / 768.0, 0.01);
}
