/*
 * Tests CustomAlertView's layout, its button reports and how it closes. The fixture makes its
 * window key and visible before each test, and a virtual clock drives the fade animations.
 * alertWith places a content view of a given size in a new alert and records into pressed every
 * button index reported through the touch-up callback.
 */
#include "platform/Button.h"
#include "platform/CustomAlertView.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class CustomAlertViewTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    std::shared_ptr<CustomAlertView> alertWith(const QSizeF& content, const QStringList& titles)
    {
        auto alert = std::make_shared<CustomAlertView>();
        // The container's origin of (30, 40) does not last: the tests expect the container centred
        // horizontally at the top of the dialog.
        alert->setContainerView(std::make_shared<View>(QRectF(QPointF(30, 40), content)));
        alert->setButtonTitles(titles);
        alert->setOnButtonTouchUpInside([this](CustomAlertView&, int index) { pressed.push_back(index); });
        return alert;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::vector<int> pressed;
};

} // namespace

TEST_F(CustomAlertViewTest, ContentSitsAboveButtonsThatShareItsWidthInOrder)
{
    struct Case {
        const char* name;
        QSizeF content;
        QStringList titles;
        QSizeF dialog;
    };
    const Case cases[] = {
        {"answer card, one button", {183, 80}, {"下一题"}, {183, 130}},
        {"two buttons", {183, 80}, {"再来一次", "查看排名"}, {183, 130}},
        {"narrow content", {120, 60}, {"取消", "确认预约"}, {CustomAlertView::kMinimumWidth, 110}},
        {"no buttons", {315, 300}, {}, {315, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = alertWith(c.content, c.titles);
        const QRectF dialog = alert->dialogFrame();
        // The dialog height is the content height plus one row of buttons, 50 points in these
        // cases, or the content height alone when there are no buttons. Content narrower than
        // kMinimumWidth is widened to that minimum.
        EXPECT_EQ(dialog.size(), c.dialog);
        // Every dialog is centred on (512, 384), whatever its size.
        EXPECT_EQ(dialog.center(), QPointF(512, 384));
        EXPECT_EQ(alert->containerView()->frame(),
                  QRectF(QPointF((c.dialog.width() - c.content.width()) / 2, 0), c.content));
        for (int i = 0; i < c.titles.size(); ++i) {
            const auto button = alert->buttonAtIndex(i);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->currentTitle(), c.titles[i]);
            const double each = c.dialog.width() / c.titles.size();
            // The buttons split the dialog width equally, in title order, just below the content.
            // With two buttons on a 183-point dialog each is 91.5 wide, and the second starts at x
            // 91.5.
            EXPECT_EQ(button->frame(), QRectF(each * i, c.content.height(), each, CustomAlertView::kButtonHeight));
        }
        // The index one past the last button returns null; with no titles that is index 0.
        EXPECT_EQ(alert->buttonAtIndex(int(c.titles.size())), nullptr);
    }
}

TEST_F(CustomAlertViewTest, ATapClosesTheAlertAndReportsThePositionFromZero)
{
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        pressed.clear();
        auto alert = alertWith({183, 80}, {"再来一次", "查看排名"});
        alert->show();
        std::weak_ptr<CustomAlertView> weak = alert;
        // Only the weak pointer remains, so its expiry later shows that the alert was released
        // once hidden.
        alert.reset(); // the window holds it while shown
        ASSERT_EQ(CustomAlertView::visibleAlerts().size(), 1u);
        clock.advance(CustomAlertView::kFadeDuration);

        // The tap comes after a full fade duration, so it lands once the alert has appeared.
        testsupport::tap(*weak.lock()->buttonAtIndex(index));
        EXPECT_EQ(pressed, std::vector<int>{index});
        EXPECT_TRUE(CustomAlertView::visibleAlerts().empty());
        // The alert has left visibleAlerts but still exists while it fades, so lock() is valid
        // here, and the second tap reports nothing.
        testsupport::tap(*weak.lock()->buttonAtIndex(index)); // while it fades: nothing more
        EXPECT_EQ(pressed.size(), 1u);
        clock.advance(CustomAlertView::kFadeDuration);
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(CustomAlertViewTest, TheBackdropKeepsTouchesFromTheScreenAndDoesNotClose)
{
    auto behind = std::make_shared<Button>(QRectF(0, 0, 100, 100));
    int presses = 0;
    behind->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++presses; });
    window->addSubview(behind);
    auto alert = alertWith({183, 80}, {"下一题"});
    alert->show();
    clock.advance(CustomAlertView::kFadeDuration);
    // The alert's backdrop covers the button behind it, so the tap neither presses the button nor
    // closes the alert.
    testsupport::tap(*behind);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(pressed.empty());

    alert->close(); // from code: nothing reported
    clock.advance(CustomAlertView::kFadeDuration);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(pressed.empty());
    testsupport::tap(*behind);
    // After the fade the backdrop is gone, and taps reach the button again.
    EXPECT_EQ(presses, 1);
}
