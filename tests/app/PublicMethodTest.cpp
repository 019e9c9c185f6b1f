/*
 * Checks PublicMethod's overlay helpers on one 400 x 300 host view. These cover a text message
 * that removes itself after a set time, a spinner added only when the view has no overlay, and
 * hiding every overlay with or without a fade. The file also covers taking keyboard focus away
 * anywhere in a view tree and rendering a view to an image. The fixture's VirtualClock drives
 * message and fade timing. huds() lists the overlays currently attached to the host, so an empty
 * list means each overlay has removed itself.
 */
#include "TestSupport.h"

#include "app/PublicMethod.h"

#include "platform/ProgressHUD.h"
#include "platform/TextField.h"
#include "platform/TextView.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

using platform::ProgressHUD;
using platform::View;

class PublicMethodTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<View> host = std::make_shared<View>(QRectF(0, 0, 400, 300));

    // Builds a new list on each call, so tests call it again after time passes rather than keeping
    // an old result.
    std::vector<std::shared_ptr<ProgressHUD>> huds() const { return ProgressHUD::allHUDsForView(host.get()); }
};

TEST_F(PublicMethodTest, MessageIsTextOnlyAndLeavesAfterTwoSeconds)
{
    PublicMethod::HUDOnlyLabelForView(host, QStringLiteral("已提交"));
    ASSERT_EQ(huds().size(), 1u);
    const auto hud = huds().front();
    EXPECT_EQ(hud->mode(), ProgressHUD::Text);
    EXPECT_EQ(hud->labelText(), QStringLiteral("已提交"));
    // The message still shows 0.01 s before kMessageDuration. After 0.02 s more plus the fade, it
    // has hidden and detached from the host.
    clock.advance(PublicMethod::kMessageDuration - 0.01);
    EXPECT_TRUE(hud->isShowing());
    clock.advance(0.02 + ProgressHUD::kFadeDuration);
    EXPECT_FALSE(hud->isShowing());
    EXPECT_TRUE(huds().empty()); // removed itself
}

TEST_F(PublicMethodTest, SecondMessageReplacesTheFirstAtOnceAndStaysItsFullTime)
{
    // A new message removes any overlay on the view at once, including one made directly through
    // ProgressHUD.
    auto waiting = ProgressHUD::showHUDAddedTo(host, false); // any overlay goes too
    PublicMethod::HUDOnlyLabelForView(host, QStringLiteral("first"));
    EXPECT_EQ(waiting->superview(), nullptr);
    // The second message restarts the timing for its own full duration. Shown at 1.5 s, it still
    // shows at 3.4 s, past the point where the first would have ended, and it is gone by 3.6 s
    // plus the fade.
    clock.advance(1.5);
    PublicMethod::HUDOnlyLabelForView(host, QStringLiteral("second"));
    ASSERT_EQ(huds().size(), 1u); // the first is gone without a fade
    const auto second = huds().front();
    EXPECT_EQ(second->labelText(), QStringLiteral("second"));
    clock.advance(1.9); // past the first message's own end
    EXPECT_TRUE(second->isShowing());
    EXPECT_EQ(huds().size(), 1u);
    clock.advance(0.2 + ProgressHUD::kFadeDuration);
    EXPECT_TRUE(huds().empty());
}

// HUDForView adds an indeterminate spinner with no label that removes itself when hidden. While
// any overlay is on the view, the call does nothing, so the second call's label never appears.
// After an unanimated hide empties the view, a new call shows its label.
TEST_F(PublicMethodTest, SpinnerOnlyWhenTheViewShowsNoOverlay)
{
    PublicMethod::HUDForView(host, QString());
    ASSERT_EQ(huds().size(), 1u);
    const auto hud = huds().front();
    EXPECT_EQ(hud->mode(), ProgressHUD::Indeterminate);
    EXPECT_TRUE(hud->labelText().isEmpty());
    EXPECT_TRUE(hud->removeFromSuperViewOnHide());

    PublicMethod::HUDForView(host, QStringLiteral("加载中"));
    EXPECT_EQ(huds().size(), 1u); // no second overlay
    EXPECT_TRUE(hud->labelText().isEmpty());

    PublicMethod::HUDHideForView(host, false);
    EXPECT_TRUE(huds().empty());
    PublicMethod::HUDForView(host, QStringLiteral("加载中"));
    ASSERT_EQ(huds().size(), 1u);
    EXPECT_EQ(huds().front()->labelText(), QStringLiteral("加载中"));
}

TEST_F(PublicMethodTest, AnimatedHideFadesEveryOverlay)
{
    PublicMethod::HUDForView(host, QStringLiteral("a"));
    // The overlay added directly is set to remove itself on hide, so that both overlays leave the
    // host once they have faded.
    ProgressHUD::showHUDAddedTo(host, false)->setRemoveFromSuperViewOnHide(true);
    PublicMethod::HUDHideForView(host, true);
    // An animated hide keeps both overlays attached until the fade ends.
    EXPECT_EQ(huds().size(), 2u); // still fading
    clock.advance(ProgressHUD::kFadeDuration + 0.01);
    EXPECT_TRUE(huds().empty());
}

// Every helper accepts a null view: the overlay and keyboard calls return without effect, and the
// rendered image is null.
TEST_F(PublicMethodTest, NoViewDoesNothing)
{
    PublicMethod::HUDOnlyLabelForView(nullptr, QStringLiteral("x"));
    PublicMethod::HUDForView(nullptr, QStringLiteral("x"));
    PublicMethod::HUDHideForView(nullptr, true);
    PublicMethod::resignKeyBoardInView(nullptr);
    EXPECT_TRUE(PublicMethod::getImageForView(nullptr).isNull());
}

// Focus goes to each input in turn: a field two levels below root, a text view one level below and
// a field directly in root. Each time, one call on root must take the focus away, so the search
// reaches every depth.
TEST_F(PublicMethodTest, KeyboardLeavesFieldsAndTextViewsAtAnyDepth)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto root = std::make_shared<View>(QRectF(0, 0, 1024, 768));
    window.addSubview(root);
    auto box = std::make_shared<View>(QRectF(0, 0, 500, 500));
    auto inner = std::make_shared<View>(QRectF(0, 0, 400, 400));
    auto deepField = std::make_shared<platform::TextField>(QRectF(10, 10, 200, 30));
    auto textView = std::make_shared<platform::TextView>(QRectF(10, 60, 200, 100));
    auto topField = std::make_shared<platform::TextField>(QRectF(600, 10, 200, 30));
    root->addSubview(box);
    box->addSubview(inner);
    inner->addSubview(deepField);
    box->addSubview(textView);
    root->addSubview(topField);

    for (View* input : {static_cast<View*>(deepField.get()), static_cast<View*>(textView.get()),
                        static_cast<View*>(topField.get())}) {
        ASSERT_TRUE(input->becomeFirstResponder());
        PublicMethod::resignKeyBoardInView(root);
        EXPECT_FALSE(input->isFirstResponder());
    }
}

// A 40 x 20 view renders to 80 x 40 pixels, which implies a screen scale of 2. The red 10 x 10
// subview covers pixels up to 20 x 20, so (5, 5) is red. Pixel (60, 30) lies outside it, where
// nothing is drawn and alpha stays 0.
TEST_F(PublicMethodTest, ViewPictureHasTheBoundsSizeAtScreenScaleAndIsTransparentOutsideTheContent)
{
    auto view = std::make_shared<View>(QRectF(0, 0, 40, 20));
    auto square = std::make_shared<View>(QRectF(0, 0, 10, 10));
    square->setBackgroundColor(Qt::red);
    view->addSubview(square);
    const QImage image = PublicMethod::getImageForView(view);
    EXPECT_EQ(image.size(), QSize(80, 40));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), PublicMethod::kScreenScale);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(60, 30).alpha(), 0);
}
