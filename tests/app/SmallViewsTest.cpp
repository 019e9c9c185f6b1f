/*
 * Tests of small views, drawn offscreen and checked by pixels or by getters: a glow label draws a
 * light rim round dark text, bounds the bytes of the rims it keeps across labels, and never reuses
 * a rim kept for an older look; the text field passes its placeholder, grey and alignment to its
 * editor; both arrowless popover backgrounds report zero arrow sizes and insets whatever they are
 * given, so content fills the popover, and only the custom one is transparent. The render and
 * boxOf helpers feed the label tests.
 */
#include "TestSupport.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/GlowLabel.h"
#include "app/NoArrowPopoverBackgroundView.h"
#include "app/QVTextField.h"

#include "platform/PopoverController.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QLineEdit>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The label drawn on a transparent picture at one pixel per point.
QImage render(platform::Label& label)
{
    QImage image(label.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Untouched pixels keep alpha 0, so they fail the alpha thresholds of both the dark and the
    // light test below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    label.draw(painter, label.bounds());
    return image;
}

// The bounding box of the pixels that pass the test.
template <class Test>
QRect boxOf(const QImage& image, Test test)
{
    // A null rect: uniting it with the first passing pixel gives that pixel, and with none passing
    // it stays empty, which the callers assert against.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(GlowLabelTest, BlackTextGetsAWhiteRimOnAllFourSides)
{
    GlowLabel label(QRectF(0, 0, 200, 60));
    label.setText(QStringLiteral("MMMM"));
    label.setTextColor(Qt::black);
    label.setTextAlignment(platform::TextAlignment::Center);
    const QImage image = render(label);

    // Both tests require some alpha, so the transparent background never counts as dark or as
    // light.
    const QRect dark = boxOf(image, [](const QColor& c) { return c.alpha() > 200 && c.lightness() < 60; });
    const QRect light = boxOf(image, [](const QColor& c) { return c.alpha() > 100 && c.lightness() > 200; });
    ASSERT_FALSE(dark.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    // The rim reaches about two points beyond the text on every side.
    EXPECT_LT(light.left(), dark.left());
    EXPECT_GT(light.right(), dark.right());
    EXPECT_LT(light.top(), dark.top());
    EXPECT_GT(light.bottom(), dark.bottom());
    // Only the left and bottom gaps are bounded (at most 4 pixels); the right and top are only
    // checked to lie outside the text.
    EXPECT_LE(dark.left() - light.left(), 4);
    EXPECT_LE(light.bottom() - dark.bottom(), 4);

    // A plain label draws no rim.
    platform::Label plain(QRectF(0, 0, 200, 60));
    plain.setText(QStringLiteral("MMMM"));
    plain.setTextColor(Qt::black);
    plain.setTextAlignment(platform::TextAlignment::Center);
    EXPECT_TRUE(boxOf(render(plain), [](const QColor& c) { return c.alpha() > 100 && c.lightness() > 200; })
                    .isEmpty());
}

// Rims drawn past their bound in bytes: the least recently drawn go, so the
// kept ones stay within it, and no more go than that takes.
TEST(GlowLabelTest, KeptRimsStayWithinTheirBound)
{
    GlowLabel label(QRectF(0, 0, 300, 120)); // four layers of 600 x 240 pixels: 2.3 MB a look
    label.setTextColor(Qt::black);
    // 4 layers × 600 × 240 pixels × 4 bytes = 2,304,000 bytes, the size of one look's rim.
    const qint64 look = 4 * 600 * 240 * 4;
    // Each pass changes the text, so each render adds a new rim, and the bound is checked after
    // every one.
    for (int i = 0; i < 8; ++i) { // 18 MB drawn
        label.setText(QStringLiteral("标本 %1").arg(i));
        render(label);
        EXPECT_LE(GlowLabel::keptRimBytes(), GlowLabel::kKeptRimBytes) << i;
    }
    // More than the bound minus one look is still kept: eviction removed no more than was needed
    // to fit the newest rim.
    EXPECT_GT(GlowLabel::keptRimBytes(), GlowLabel::kKeptRimBytes - look);
}

// Rims are kept by what they are drawn from: a label changed after it drew
// draws what a fresh label with its new look draws, never a rim kept for the
// old one; and labels that look alike draw alike.
TEST(GlowLabelTest, AChangedLabelDrawsItsNewLookNotAKeptOne)
{
    const auto styled = [](GlowLabel& label) {
        label.setText(QStringLiteral("霸王龙 MMMM"));
        label.setTextColor(Qt::black);
        label.setTextAlignment(platform::TextAlignment::Center);
    };
    const struct {
        const char* name;
        std::function<void(GlowLabel&)> change;
    } changes[] = {
        {"text", [](GlowLabel& l) { l.setText(QStringLiteral("三角龙 WWWW")); }},
        {"colour", [](GlowLabel& l) { l.setTextColor(Qt::red); }},
        {"size", [](GlowLabel& l) { l.setFrame(QRectF(0, 0, 240, 80)); }},
        {"font", [](GlowLabel& l) { l.setFont(platform::Font::boldSystemFontOfSize(22)); }},
        {"alignment", [](GlowLabel& l) { l.setTextAlignment(platform::TextAlignment::Left); }},
        {"lines",
         [](GlowLabel& l) {
             // Unlimited lines together with a 60-point frame give the text room to wrap.
             l.setNumberOfLines(0);
             l.setFrame(QRectF(0, 0, 60, 80));
         }},
        {"highlight",
         [](GlowLabel& l) {
             // The highlight colour shows only while highlighted, so both are set.
             l.setHighlightedTextColor(Qt::blue);
             l.setHighlighted(true);
         }},
        {"shadow",
         [](GlowLabel& l) {
             l.setShadowColor(Qt::green);
             l.setShadowOffset(QPointF(1, 1));
         }},
    };
    // The label draws its old look first so a rim is kept for it; after the change its image must
    // differ from before and equal a fresh label's.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        GlowLabel label(QRectF(0, 0, 200, 60));
        styled(label);
        const QImage before = render(label);
        c.change(label);
        const QImage after = render(label);
        EXPECT_NE(after, before);

        // This label never drew the old look, so nothing kept for it can leak into its image.
        GlowLabel fresh(QRectF(0, 0, 200, 60));
        styled(fresh);
        c.change(fresh);
        EXPECT_EQ(render(fresh), after);
    }
}

TEST(QVTextFieldTest, PlaceholderIsGrey)
{
    QVTextField field(QRectF(0, 0, 200, 30));
    field.setPlaceholder(QStringLiteral("请输入手机号"));
    field.setTextAlignment(platform::TextAlignment::Center);
    EXPECT_EQ(field.placeholderColor(), QVTextField::placeholderGrey());
    // The grey must reach the editor's palette too, since the editor draws the placeholder.
    EXPECT_EQ(field.editor()->palette().color(QPalette::PlaceholderText), QVTextField::placeholderGrey());
    EXPECT_EQ(field.editor()->placeholderText(), QStringLiteral("请输入手机号"));
    EXPECT_TRUE(field.editor()->alignment() & Qt::AlignHCenter);
}

template <class Background>
class ArrowlessBackgroundTest : public ::testing::Test {};
using Backgrounds = ::testing::Types<NoArrowPopoverBackgroundView, CustomPopoverBackgroundView>;
// Every typed test below runs once for each background class.
TYPED_TEST_SUITE(ArrowlessBackgroundTest, Backgrounds);

TYPED_TEST(ArrowlessBackgroundTest, ReportsConstantsWhateverItIsGiven)
{
    TypeParam background;
    // Non-default values are set so that the zero and Any results below cannot be mere defaults.
    background.setArrowOffset(37);
    background.setArrowDirection(platform::PopoverArrowDirection::Left);
    EXPECT_DOUBLE_EQ(background.arrowOffset(), 0);
    EXPECT_EQ(background.arrowDirection(), platform::PopoverArrowDirection::Any);
    EXPECT_DOUBLE_EQ(background.arrowHeight(), 0);
    EXPECT_DOUBLE_EQ(background.arrowBase(), 0);
    EXPECT_EQ(background.contentViewInsets(), platform::EdgeInsets());
    EXPECT_DOUBLE_EQ(TypeParam::arrowHeightForClass(), 0);
    EXPECT_DOUBLE_EQ(TypeParam::arrowBaseForClass(), 0);
    EXPECT_EQ(TypeParam::contentViewInsetsForClass(), platform::EdgeInsets());
}

TYPED_TEST(ArrowlessBackgroundTest, ContentFillsThePopoverPanel)
{
    testsupport::VirtualClock clock;
    platform::Window window;
    window.makeKeyAndVisible();
    auto anchor = std::make_shared<platform::View>(QRectF(400, 300, 40, 40));
    window.addSubview(anchor);
    auto content = std::make_shared<platform::ViewController>();
    auto popover = std::make_shared<platform::PopoverController>(content);
    popover->setPopoverBackgroundViewClass<TypeParam>();
    popover->setPopoverContentSize(QSizeF(140, 87));
    // Not animated, so the frame and content size are final at once.
    popover->presentPopoverFromRect(anchor->bounds(), anchor.get(), platform::PopoverArrowDirection::Up, false);
    ASSERT_TRUE(popover->isPopoverVisible());
    // Popover and content both equal the asked 140 × 87: no room is taken for an arrow or insets.
    EXPECT_EQ(popover->popoverFrame().size(), QSizeF(140, 87));
    EXPECT_EQ(content->view()->frame().size(), QSizeF(140, 87));
    popover->dismissPopoverAnimated(false);
}

TEST(PopoverBackgroundLookTest, OnlyTheCustomBackgroundIsInvisible)
{
    // Alpha 0 makes the custom background invisible while the content still shows.
    EXPECT_DOUBLE_EQ(CustomPopoverBackgroundView().alpha(), 0.0);
    EXPECT_DOUBLE_EQ(NoArrowPopoverBackgroundView().alpha(), 1.0);
}
