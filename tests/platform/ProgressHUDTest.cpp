/*
 * Tests of the progress overlay on a 400×300 host view, with time driven by a virtual clock held
 * in the fixture. They cover fading and delayed hiding as the clock is advanced, and finding and
 * hiding every overlay on a view. They also check the panel's size and position for each mode and
 * text. A text overlay given no text draws nothing and lets taps reach the views beneath it.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "platform/Button.h"
#include "platform/ProgressHUD.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

using platform::ProgressHUD;
using platform::View;

class ProgressHUDTest : public ::testing::Test {
protected:
    // Fades and delayed hides finish only as this clock is advanced, so each test can stop just
    // before or after a deadline.
    testsupport::VirtualClock clock;
    // A 400×300 host puts the centre of its bounds at (200, 150), which the panel checks below
    // expect.
    std::shared_ptr<View> host = std::make_shared<View>(QRectF(0, 0, 400, 300));
};

TEST_F(ProgressHUDTest, FadesInAndOutOnThePlatformClock)
{
    auto hud = ProgressHUD::showHUDAddedTo(host, true);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->frame(), host->bounds());
    EXPECT_TRUE(hud->isShowing());
    EXPECT_DOUBLE_EQ(hud->alpha(), 1.0); // model value at once
    hud->setRemoveFromSuperViewOnHide(true);
    int hidden = 0;
    hud->setCompletionBlock([&] { ++hidden; });
    hud->hide(true);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_EQ(hud->superview(), host.get());
    // Stopping 0.01 short of the fade keeps the overlay attached; the next 0.02 crosses the end,
    // which detaches it and runs the completion block once.
    clock.advance(ProgressHUD::kFadeDuration - 0.01);
    EXPECT_EQ(hud->superview(), host.get());
    clock.advance(0.02);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(hidden, 1);
}

TEST_F(ProgressHUDTest, HidesAfterADelayAndKeepsItsViewWhenAskedTo)
{
    auto hud = ProgressHUD::showHUDAddedTo(host, false);
    // A hide delayed by 2 seconds: at 1.9 the overlay still shows, and by 2.4 it has stopped
    // showing.
    hud->hide(true, 2.0);
    clock.advance(1.9);
    EXPECT_TRUE(hud->isShowing());
    clock.advance(0.5);
    EXPECT_FALSE(hud->isShowing());
    // Without setRemoveFromSuperViewOnHide the hidden overlay stays in the host.
    EXPECT_EQ(hud->superview(), host.get()); // not told to remove itself
    // A new show cancels a pending delayed hide.
    hud->show(false);
    hud->hide(false, 1.0);
    // This show comes before the 1-second delayed hide is due; two seconds later the overlay still
    // shows.
    hud->show(false);
    clock.advance(2);
    EXPECT_TRUE(hud->isShowing());
}

TEST_F(ProgressHUDTest, ListsAndHidesAllOverlaysOfAView)
{
    auto plain = std::make_shared<View>(QRectF(0, 0, 10, 10));
    host->addSubview(plain);
    auto a = ProgressHUD::showHUDAddedTo(host, false);
    auto b = ProgressHUD::showHUDAddedTo(host, false);
    // Only overlays are listed, in the order they were added, and the plain subview is left out;
    // HUDForView returns the last one added, b.
    EXPECT_EQ(ProgressHUD::allHUDsForView(host.get()), (std::vector<std::shared_ptr<ProgressHUD>>{a, b}));
    EXPECT_EQ(ProgressHUD::HUDForView(host.get()), b);
    // Returns how many overlays were hidden (2) and removes them, which leaves only the plain view
    // among the host's subviews.
    EXPECT_EQ(ProgressHUD::hideAllHUDsForView(host.get(), false), 2);
    EXPECT_TRUE(ProgressHUD::allHUDsForView(host.get()).empty());
    EXPECT_EQ(host->subviews().size(), 1u);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(host.get(), false));
    // A null view yields no overlays, and showing on a null view gives a null overlay.
    EXPECT_TRUE(ProgressHUD::allHUDsForView(nullptr).empty());
    EXPECT_EQ(ProgressHUD::showHUDAddedTo(nullptr, true), nullptr);
}

TEST_F(ProgressHUDTest, ModesPanelAndProgress)
{
    auto hud = ProgressHUD::showHUDAddedTo(host, false);
    EXPECT_EQ(hud->mode(), ProgressHUD::Indeterminate);
    // Progress is clamped to [0, 1]: 1.5 is stored as 1.0 and -1.0 as 0.0.
    hud->setProgress(1.5f);
    EXPECT_FLOAT_EQ(hud->progress(), 1.0f);
    hud->setProgress(-1.0f);
    EXPECT_FLOAT_EQ(hud->progress(), 0.0f);

    hud->setMode(ProgressHUD::Text);
    hud->setDetailsText("Network error, please try again later");
    const QRectF textPanel = hud->panelRect();
    // The text panel is centred on the host's (200, 150); a yOffset of 40 moves its centre to y =
    // 190.
    EXPECT_NEAR(textPanel.center().x(), 200, 0.5);
    EXPECT_NEAR(textPanel.center().y(), 150, 0.5);
    EXPECT_GT(textPanel.width(), textPanel.height());
    hud->setYOffset(40);
    EXPECT_NEAR(hud->panelRect().center().y(), 190, 0.5);
    hud->setYOffset(0);

    hud->setMode(ProgressHUD::Indeterminate);
    hud->setDetailsText(QString());
    const QRectF spinner = hud->panelRect();
    // With neither label nor details text, the spinner panel is square; adding a label makes it
    // taller.
    EXPECT_DOUBLE_EQ(spinner.width(), spinner.height());
    hud->setLabelText("加载中");
    EXPECT_GT(hud->panelRect().height(), spinner.height());

    // Every mode draws without trouble.
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        // Modes are passed as plain integers 0 to 5, and each one must render a non-null snapshot.
        hud->setMode(mode);
        hud->setProgress(0.5f);
        const QImage picture = host->snapshotImage();
        EXPECT_FALSE(picture.isNull());
    }
}

TEST_F(ProgressHUDTest, ATextOverlayWithoutTextShowsNothingAndLetsTapsThrough)
{
    // What a share that was cancelled leaves: a text overlay nobody gave a text.
    auto window = std::make_shared<platform::Window>();
    auto button = std::make_shared<platform::Button>(QRectF(40, 40, 120, 44));
    int taps = 0;
    button->addTarget(platform::ControlEvent::TouchUpInside, [&](platform::Control&) { ++taps; });
    window->setBackgroundColor(Qt::white);
    window->addSubview(button);
    const QImage before = window->snapshot();
    auto hud = ProgressHUD::create(window.get());
    hud->setMode(ProgressHUD::Text);
    window->addSubview(hud);
    hud->show(false);
    EXPECT_TRUE(hud->isEmpty());
    // An identical snapshot shows the empty text overlay draws nothing, and the tap still reaches
    // the button.
    EXPECT_EQ(window->snapshot(), before);
    testsupport::tap(*button);
    EXPECT_EQ(taps, 1);

    // With a text it is the usual message box, in the way of touches.
    hud->setLabelText(QStringLiteral("发表成功"));
    EXPECT_FALSE(hud->isEmpty());
    EXPECT_NE(window->snapshot(), before);
    testsupport::tap(*button);
    // Once it has a label, the overlay changes the picture and takes the tap, so the count stays
    // at 1.
    EXPECT_EQ(taps, 1);
}
