/*
 * Tests where a popover panel is placed, how it is dismissed and routes touches, how long it lives
 * and how it tracks the view it hangs from, then the buttons, delegate calls and modality of an
 * alert. PopoverTest builds a key window holding a 1024 x 768 screen view, a content controller
 * that counts its appearances and a popover sized 300 x 308 with a recording delegate and an
 * arrowless background. A virtual clock drives fades and animations, so each test advances it by
 * the fade or animation duration before checking what happens at the end of one. AlertTest only
 * needs a key window, a clock and a delegate that records button indices.
 */
#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A background with no arrow and no insets, so the panel's frame and the content's frame coincide
// and positions can be checked to the point.
class NoArrowBackground : public PopoverBackgroundView {
public:
    double arrowHeight() const override { return 0; }
    double arrowBase() const override { return 0; }
    EdgeInsets contentViewInsets() const override { return {}; }
};

// Counts how often the popover asks whether it may close and how often it reports having closed;
// `allow` is the answer it gives, so a test can refuse a dismissal.
struct PopoverRecorder : PopoverControllerDelegate {
    bool allow = true;
    int asked = 0, dismissed = 0;
    bool popoverControllerShouldDismissPopover(PopoverController&) override
    {
        ++asked;
        return allow;
    }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

// Counts the content controller's appear and disappear callbacks, which arrive only once the clock
// reaches the end of a fade.
struct AppearanceRecorder : ViewController {
    int appeared = 0, disappeared = 0;
    void viewDidAppear(bool) override { ++appeared; }
    void viewDidDisappear(bool) override { ++disappeared; }
};

class PopoverTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> screen = std::make_shared<View>(QRectF(0, 0, 1024, 768));
    std::shared_ptr<AppearanceRecorder> content = std::make_shared<AppearanceRecorder>();
    std::shared_ptr<PopoverController> popover = std::make_shared<PopoverController>(content);
    PopoverRecorder recorder;

    // The delegate, the content size and the background class are all set before any test presents
    // the fixture's popover.
    void SetUp() override
    {
        window->makeKeyAndVisible();
        window->addSubview(screen);
        popover->setDelegate(&recorder);
        popover->setPopoverContentSize(QSizeF(300, 308));
        popover->setPopoverBackgroundViewClass<NoArrowBackground>();
    }
};

} // namespace

// The panel is centred across the anchor, (1024 - 300) / 2 = 362, and starts at the anchor's
// bottom, 110 + 136 = 246; having no arrow it still reports Up, as it lies below the rectangle.
TEST_F(PopoverTest, ArrowlessPopoverSitsBelowTheRectangle)
{
    // The map's notification menu: from (0, 110, 1024, 136), any direction.
    popover->presentPopoverFromRect(QRectF(0, 110, 1024, 136), screen.get(), PopoverArrowDirection::Any, true);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirection::Up);
    EXPECT_EQ(popover->popoverFrame(), QRectF(362, 246, 300, 308));
    EXPECT_EQ(content->view()->convertRect(content->view()->bounds(), nullptr), QRectF(362, 246, 300, 308));
    EXPECT_TRUE(dynamic_cast<NoArrowBackground*>(popover->backgroundView().get()));
    // The appearance callback waits for the fade, so appeared becomes 1 only after the clock
    // passes kFadeDuration.
    clock.advance(PopoverController::kFadeDuration);
    EXPECT_EQ(content->appeared, 1);
}

// A controller with no background class set, so the default one with an arrow is used.
TEST_F(PopoverTest, DefaultBackgroundLeavesRoomForItsArrow)
{
    auto plain = std::make_shared<PopoverController>(content);
    plain->setPopoverContentSize(QSizeF(200, 100));
    plain->presentPopoverFromRect(QRectF(400, 700, 40, 40), screen.get(), PopoverArrowDirection::Up | PopoverArrowDirection::Down,
                                  false);
    // No room below: it opens above, its arrow pointing down at the rectangle.
    EXPECT_EQ(plain->popoverArrowDirection(), PopoverArrowDirection::Down);
    // The arrow height and insets are read from the background itself, so the expected height
    // holds whatever the default draws.
    const double a = plain->backgroundView()->arrowHeight();
    const EdgeInsets in = plain->backgroundView()->contentViewInsets();
    // Below the anchor there are only 768 - 740 = 28 points, so the panel sits above it, its
    // bottom on the anchor's top at 700.
    EXPECT_EQ(plain->popoverFrame().bottom(), 700);
    EXPECT_EQ(plain->popoverFrame().height(), 100 + a + in.top + in.bottom);
    plain->dismissPopoverAnimated(false);
}

TEST_F(PopoverTest, PopoversStayOnTheScreenAndPointAtTheirAnchorsWhereTheyCan)
{
    using D = PopoverArrowDirection;
    struct Row {
        const char* name;
        QRectF anchor;
        PopoverArrowDirections permitted;
        QSizeF content;
        // True where the panel still reports an arrow direction; false where it could only stay on
        // screen by giving up pointing, leaving the direction Unknown.
        bool arrow; // still pointing at the anchor
    };
    const Row rows[] = {
        // The treasure hunt's share sheet under its button, arrow up only:
        // below the button there is room for less than half of it.
        {"share sheet from 分享 at y 610", QRectF(327, 566, 150, 44), D::Up, QSizeF(360, 314), false},
        {"near the bottom: opens above", QRectF(400, 700, 40, 40), D::Up | D::Down, QSizeF(200, 100), true},
        {"top right corner: shifted left", QRectF(980, 0, 44, 44), D::Any, QSizeF(300, 200), true},
        {"bottom left corner: opens above", QRectF(0, 724, 44, 44), D::Any, QSizeF(300, 200), true},
        {"right edge: opens to the left", QRectF(980, 384, 44, 44), D::Left | D::Right, QSizeF(300, 200), true},
        {"left edge, only to the left: shifted over", QRectF(0, 300, 44, 44), D::Right, QSizeF(200, 100), false},
        {"taller than the screen: shrunk", QRectF(500, 300, 40, 40), D::Left | D::Right, QSizeF(200, 900), true},
        {"wider than the screen: shrunk", QRectF(500, 100, 40, 40), D::Up, QSizeF(1100, 100), true},
    };
    // The same rectangle as the screen view's bounds, which every panel frame must lie within.
    const QRectF screenRect(0, 0, 1024, 768);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh controller for each row, all sharing the fixture's content controller; each is
        // dismissed before the next row is presented.
        auto shown = std::make_shared<PopoverController>(content);
        shown->setPopoverContentSize(row.content);
        shown->presentPopoverFromRect(row.anchor, screen.get(), row.permitted, false);
        ASSERT_TRUE(shown->isPopoverVisible());
        const QRectF frame = shown->popoverFrame();
        EXPECT_TRUE(screenRect.contains(frame)) << frame.x() << " " << frame.y() << " " << frame.width() << " "
                                                << frame.height();
        const QRectF contentFrame = content->view()->convertRect(content->view()->bounds(), nullptr);
        // The content, converted to window coordinates, must also lie inside the panel, including
        // where the panel was shrunk to fit.
        EXPECT_TRUE(frame.contains(contentFrame));
        const D direction = shown->popoverArrowDirection();
        EXPECT_EQ(direction != D::Unknown, row.arrow);
        if (row.arrow) {
            // Directions are flags, so & checks that the one chosen was among those permitted.
            EXPECT_TRUE(row.permitted & direction);
            // Where the tip of the drawn arrow lies.
            const double offset = shown->backgroundView()->arrowOffset();
            QPointF tip;
            switch (direction) {
            case D::Up:
                tip = QPointF(frame.center().x() + offset, frame.top());
                break;
            case D::Down:
                tip = QPointF(frame.center().x() + offset, frame.bottom());
                break;
            case D::Left:
                tip = QPointF(frame.left(), frame.center().y() + offset);
                break;
            default:
                tip = QPointF(frame.right(), frame.center().y() + offset);
                break;
            }
            // Half a point of slack either side allows for rounding of the tip's position.
            EXPECT_TRUE(row.anchor.adjusted(-0.5, -0.5, 0.5, 0.5).contains(tip)) << tip.x() << " " << tip.y();
        }
        shown->dismissPopoverAnimated(false);
    }
}

// A window with a bar over the top of every screen: a popover pointing at
// something below the bar lies wholly below it, where it can be seen and
// tapped; one pointing into the bar may still cover it.
TEST_F(PopoverTest, APopoverPointingBelowTheTopBarKeepsOffIt)
{
    using D = PopoverArrowDirection;
    // With a 110-point bar, a panel pointing at something below the bar is kept wholly below it.
    window->setTopBarHeight(110);
    struct Row {
        const char* name;
        QRectF anchor;
        PopoverArrowDirections permitted;
        // The smallest top the panel may have: the bar's bottom, or the anchor's bottom where the
        // panel must open below it.
        double lowestTop; // of the panel
    };
    const Row rows[] = {
        // A card above a marker low on the screen would rise into the bar.
        {"above a marker, any side", QRectF(500, 400, 30, 30), D::Any, 110},
        {"above a marker, only above", QRectF(500, 400, 30, 30), D::Down, 110},
        {"a band right below the bar", QRectF(0, 110, 1024, 20), D::Up, 130},
        {"a band inside the bar", QRectF(0, 0, 1024, 20), D::Any, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shown = std::make_shared<PopoverController>(content);
        shown->setPopoverContentSize(QSizeF(300, 380));
        shown->presentPopoverFromRect(row.anchor, screen.get(), row.permitted, false);
        ASSERT_TRUE(shown->isPopoverVisible());
        EXPECT_GE(shown->popoverFrame().top(), row.lowestTop);
        EXPECT_LE(shown->popoverFrame().bottom(), 768);
        shown->dismissPopoverAnimated(false);
    }

    // Without the bar the fixture's arrowless panel, 380 tall and resting on the anchor's top at
    // 400, reaches up to about 20, well above 110.
    window->setTopBarHeight(0);
    popover->setPopoverContentSize(QSizeF(300, 380));
    popover->presentPopoverFromRect(QRectF(500, 400, 30, 30), screen.get(), D::Down, false);
    EXPECT_LT(popover->popoverFrame().top(), 110) << "without a bar the panel rises as far as it needs";
    popover->dismissPopoverAnimated(false);
}

TEST_F(PopoverTest, DismissingFromCodeCallsNoDelegate)
{
    popover->presentPopoverFromRect(QRectF(0, 0, 1024, 20), screen.get(), PopoverArrowDirection::Any, false);
    popover->dismissPopoverAnimated(false);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(content->view()->superview(), nullptr);
    // Advancing past any fade would let a late delegate call show up in the counts checked below.
    clock.advance(1.0);
    EXPECT_EQ(recorder.asked, 0);
    EXPECT_EQ(recorder.dismissed, 0);
    EXPECT_EQ(content->disappeared, 1);
    // The window is free again: nothing of the popover is left in it.
    EXPECT_EQ(window->subviews().back(), screen);
}

TEST_F(PopoverTest, TapOutsideAsksAndTellsTheDelegate)
{
    popover->presentPopoverFromRect(QRectF(0, 0, 1024, 20), screen.get(), PopoverArrowDirection::Any, false);
    // A tap inside the panel is the content's.
    testsupport::tapAt(*window, popover->popoverFrame().center());
    EXPECT_EQ(recorder.asked, 0);

    recorder.allow = false;
    // With allow false the delegate is asked once and the panel stays.
    testsupport::tapAt(*window, QPointF(20, 700));
    EXPECT_EQ(recorder.asked, 1);
    EXPECT_TRUE(popover->isPopoverVisible());

    recorder.allow = true;
    testsupport::tapAt(*window, QPointF(20, 700));
    EXPECT_EQ(recorder.asked, 2);
    // The panel is gone at once, but the did-dismiss call and the removal of the content wait for
    // the fade.
    EXPECT_FALSE(popover->isPopoverVisible());
    clock.advance(PopoverController::kFadeDuration);
    EXPECT_EQ(recorder.dismissed, 1);
    EXPECT_EQ(content->view()->superview(), nullptr);
}

TEST_F(PopoverTest, PassthroughViewsKeepTheirTouches)
{
    auto button = std::make_shared<Button>(QRectF(0, 700, 60, 60));
    int presses = 0;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    screen->addSubview(button);
    // A passthrough view gets its taps while the panel is shown, and such a tap neither closes the
    // panel nor asks the delegate.
    popover->setPassthroughViews({button});
    popover->presentPopoverFromRect(QRectF(0, 0, 1024, 20), screen.get(), PopoverArrowDirection::Any, false);
    testsupport::tap(*button);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(recorder.asked, 0);
    popover->dismissPopoverAnimated(false);
}

TEST_F(PopoverTest, AVisiblePopoverKeepsItselfAlive)
{
    std::weak_ptr<PopoverController> weak = popover;
    popover->presentPopoverFromRect(QRectF(0, 0, 1024, 20), screen.get(), PopoverArrowDirection::Any, false);
    // Once the test's own reference is dropped, only the popover's hold on itself while visible
    // keeps it alive.
    popover.reset();
    ASSERT_FALSE(weak.expired());
    // After an animated dismissal and the fade, that hold is released and the controller is freed.
    weak.lock()->dismissPopoverAnimated(true);
    clock.advance(1.0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(PopoverTest, APopoverFollowsTheViewItHangsFromWheneverItMoves)
{
    auto scroll = std::make_shared<ScrollView>(screen->bounds());
    scroll->setContentSize(QSizeF(1024, 2000));
    screen->addSubview(scroll);
    auto button = std::make_shared<Button>(QRectF(600, 400, 120, 30));
    scroll->addSubview(button);
    // In front of the button and holding its frame, but transparent: not
    // what the popover points at.
    auto hiddenRow = std::make_shared<View>(QRectF(500, 380, 400, 80));
    hiddenRow->setAlpha(0);
    scroll->addSubview(hiddenRow);
    auto elsewhere = std::make_shared<View>(QRectF(0, 700, 100, 40));
    screen->addSubview(elsewhere);

    // The rectangle is the button's frame in screen coordinates; the transparent row in front of
    // it holds the same frame but is not chosen as the anchor.
    popover->presentPopoverFromRect(scroll->convertRect(button->frame(), screen.get()), screen.get(),
                                    PopoverArrowDirection::Right, false);
    EXPECT_EQ(popover->anchorView(), button);
    const QRectF start = popover->popoverFrame();
    // With the arrow pointing Right the panel lies left of the button, whose left edge is at 600.
    ASSERT_LT(start.right(), 601);

    struct Row {
        const char* what;
        std::function<void()> move;
        QPointF by;
    };
    const Row rows[] = {
        {"a scroll from code", [&] { scroll->setContentOffset(QPointF(0, 100)); }, QPointF(0, -100)},
        {"an animated scroll, once over",
         [&] {
             scroll->setContentOffset(QPointF(0, 40), true);
             clock.advance(ScrollView::kScrollAnimationDuration);
         },
         QPointF(0, -40)},
        {"an ancestor's animated transform", [&] {
             // No clock advance follows, so the frame checked is the animation's target: the
             // transform's (-30, -50) plus the 40 scrolled, giving (-30, -90).
             View::animate(0.3, [&] { screen->setTransform(QTransform::fromTranslate(-30, -50)); });
         },
         QPointF(-30, -90)},
        {"an unrelated view", [&] { elsewhere->setFrame(QRectF(0, 600, 100, 40)); }, QPointF(-30, -90)},
        {"everything back", [&] {
             screen->setTransform(QTransform());
             scroll->setContentOffset(QPointF());
         },
         QPointF()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.move();
        EXPECT_EQ(popover->popoverFrame(), start.translated(row.by));
        EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirection::Right);
    }

    // Inside an animation block the panel moves as its anchor does.
    View::animate(0.4, [&] { screen->setTransform(QTransform::fromTranslate(0, -200)); });
    // Halfway through a 0.4-second animation the shown panel has moved part of the way, by exactly
    // the screen's shown translation.
    clock.advance(0.2);
    const double shownShift = popover->containerView()->presentationFrame().top() - start.top();
    EXPECT_LT(shownShift, -1);
    EXPECT_GT(shownShift, -199);
    EXPECT_DOUBLE_EQ(shownShift, screen->presentation().transform.dy());
    // At the end of the animation the shown frame has moved the full 200 points up.
    clock.advance(0.2);
    EXPECT_EQ(popover->containerView()->presentationFrame(), start.translated(0, -200));

    // Shown again from a rectangle that only the scroll view holds, it hangs
    // from the scroll view: its content scrolls, the scroll view stays.
    popover->presentPopoverFromRect(QRectF(10, 10, 1000, 20), screen.get(), PopoverArrowDirection::Any, false);
    EXPECT_EQ(popover->anchorView(), scroll);
    const QRectF moved = popover->popoverFrame();
    scroll->setContentOffset(QPointF(0, 300));
    button->setFrame(QRectF(600, 500, 120, 30));
    EXPECT_EQ(popover->popoverFrame(), moved);
    popover->dismissPopoverAnimated(false);
}

TEST_F(PopoverTest, APopoverStillShownWhenItsWindowGoesEndsWithIt)
{
    // Covers both the case where the window holds the only reference to the shown popover and the
    // case where the test also holds one.
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere);
        auto shownOn = std::make_shared<Window>();
        auto shown = std::make_shared<PopoverController>(std::make_shared<ViewController>());
        const std::weak_ptr<PopoverController> weak = shown;
        const std::weak_ptr<ViewController> weakContent = shown->contentViewController();
        shown->presentPopoverFromRect(QRectF(0, 0, 1024, 20), shownOn.get(), PopoverArrowDirection::Any, false);
        ASSERT_TRUE(shown->isPopoverVisible());
        if (!heldElsewhere)
            shown.reset();
        // Releasing the window dismisses the popover and frees its container; the popover and its
        // content controller are then freed as soon as no other reference is left.
        shownOn.reset();
        if (heldElsewhere) {
            EXPECT_FALSE(shown->isPopoverVisible());
            EXPECT_EQ(shown->containerView(), nullptr);
            shown.reset();
        }
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(weakContent.expired());
    }
}

namespace {

// Keeps the indices passed to each delegate call, in the order they arrive.
struct AlertRecorder : AlertViewDelegate {
    std::vector<int> clicked, dismissed;
    void clickedButtonAtIndex(AlertView&, int index) override { clicked.push_back(index); }
    void didDismissWithButtonIndex(AlertView&, int index) override { dismissed.push_back(index); }
};

class AlertTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    AlertRecorder recorder;
    void SetUp() override { window->makeKeyAndVisible(); }
};

} // namespace

// The cancel button comes first at index 0; the other titles follow from index 1.
TEST_F(AlertTest, ButtonTapReachesTheDelegateWithItsIndex)
{
    auto alert = std::make_shared<AlertView>(QString(), QStringLiteral("要删除这张照片吗?"), &recorder,
                                             QStringLiteral("取消"), QStringList{QStringLiteral("删除")});
    EXPECT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "删除");
    alert->show();
    std::weak_ptr<AlertView> weak = alert;
    // Dropping the test's reference is safe only because the shown alert is held elsewhere until
    // it is dismissed.
    alert.reset(); // the window holds it while shown
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(AlertView::visibleAlerts()[0]->message(), "要删除这张照片吗?");
    clock.advance(AlertView::kFadeDuration);

    // The click is reported at once; the dismissal is reported only after the fade, and then the
    // alert is freed.
    testsupport::tap(*weak.lock()->buttonAtIndex(1));
    EXPECT_EQ(recorder.clicked, std::vector<int>{1});
    clock.advance(AlertView::kFadeDuration);
    EXPECT_EQ(recorder.dismissed, std::vector<int>{1});
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(weak.expired());
}

TEST_F(AlertTest, TheAlertIsModalAndDismissingFromCodeSkipsTheClick)
{
    auto behind = std::make_shared<Button>(QRectF(0, 0, 100, 100));
    int presses = 0;
    behind->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    window->addSubview(behind);
    auto alert = std::make_shared<AlertView>(QStringLiteral("提示"), QString(), &recorder, QStringLiteral("知道了"));
    alert->show();
    clock.advance(AlertView::kFadeDuration);
    // While the alert is shown it takes the tap, so the button behind it is not pressed.
    testsupport::tap(*behind);
    EXPECT_EQ(presses, 0);

    // An index with no button is ignored, and the alert stays.
    alert->pressButtonAtIndex(5); // no such button
    EXPECT_TRUE(alert->isVisible());
    // Dismissing from code reports only the dismissal, straight away since it is not animated, and
    // skips the click call.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(recorder.clicked.empty());
    EXPECT_EQ(recorder.dismissed, std::vector<int>{0});
    EXPECT_FALSE(alert->isVisible());
    // Once the alert is gone, taps reach the views behind it again.
    testsupport::tap(*behind);
    EXPECT_EQ(presses, 1);
}
