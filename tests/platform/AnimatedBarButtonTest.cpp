/*
 * Checks AnimatedBarButton's drawing and behaviour through 2x snapshots of 44-point buttons that
 * all come from one helper, so images of separate buttons can be compared pixel for pixel. Each of
 * the three signs must be its own picture drawn in the line colour. A style change either shows at
 * once or morphs over kMorphDuration on a virtual clock, and a morph started midway begins from
 * the picture shown at that moment. Taps anywhere within the frame send the button's action.
 */
#include "platform/AnimatedBarButton.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QRectF kFrame(0, 0, 44, 44);
const QColor kGrey(206, 206, 206);

// Every button gets the same frame, a 3-point line and the same grey, so snapshots match whenever
// the styles match.
std::shared_ptr<AnimatedBarButton> button(BarButtonStyle style)
{
    auto b = std::make_shared<AnimatedBarButton>(kFrame, style);
    b->setLineWidth(3.0);
    b->setLineColor(kGrey);
    return b;
}

QImage still(BarButtonStyle style) { return button(style)->snapshotImage(2.0); }

// Counts only fully opaque pixels of exactly this colour; blended edge pixels are not counted.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)).rgb() == colour.rgb() && qAlpha(image.pixel(x, y)) == 255;
    return n;
}

// Name used in trace messages; "?" covers any value outside the three styles.
const char* name(BarButtonStyle s)
{
    switch (s) {
    case BarButtonStyle::Menu:
        return "menu";
    case BarButtonStyle::CircledClose:
        return "close";
    case BarButtonStyle::Back:
        return "back";
    }
    return "?";
}

} // namespace

TEST(AnimatedBarButton, EachSignIsItsOwnPictureInTheLineColour)
{
    const BarButtonStyle styles[] = {BarButtonStyle::Menu, BarButtonStyle::CircledClose, BarButtonStyle::Back};
    for (BarButtonStyle a : styles) {
        SCOPED_TRACE(name(a));
        // More than 100 exact grey pixels shows the sign is drawn in the line colour.
        EXPECT_GT(pixelsOf(still(a), kGrey), 100);
        for (BarButtonStyle b : styles) {
            if (a != b) {
                EXPECT_NE(still(a), still(b)) << name(b);
            }
        }
    }
}

TEST(AnimatedBarButton, StyleChangesAtOnceOrByMorphing)
{
    testsupport::VirtualClock clock;
    const std::pair<BarButtonStyle, BarButtonStyle> changes[] = {
        {BarButtonStyle::Menu, BarButtonStyle::Back},
        {BarButtonStyle::Back, BarButtonStyle::Menu},
        {BarButtonStyle::Menu, BarButtonStyle::CircledClose},
        {BarButtonStyle::CircledClose, BarButtonStyle::Back},
    };
    for (const auto& [from, to] : changes) {
        SCOPED_TRACE(std::string(name(from)) + " -> " + name(to));
        auto atOnce = button(from);
        atOnce->setButtonStyle(to, false);
        EXPECT_EQ(atOnce->buttonStyle(), to);
        EXPECT_FALSE(atOnce->isMorphing());
        // An unanimated change looks exactly like a fresh button of the new style.
        EXPECT_EQ(atOnce->snapshotImage(2.0), still(to));

        auto morphing = button(from);
        morphing->setButtonStyle(to, true);
        EXPECT_EQ(morphing->buttonStyle(), to);
        // Animated, buttonStyle reports the target at once while the picture still shows the old
        // sign.
        EXPECT_EQ(morphing->snapshotImage(2.0), still(from));
        clock.advance(AnimatedBarButton::kMorphDuration / 2);
        EXPECT_TRUE(morphing->isMorphing());
        const QImage halfway = morphing->snapshotImage(2.0);
        EXPECT_NE(halfway, still(from));
        EXPECT_NE(halfway, still(to));
        // The extra 0.01 s past the second half makes sure the morph has ended.
        clock.advance(AnimatedBarButton::kMorphDuration / 2 + 0.01);
        EXPECT_FALSE(morphing->isMorphing());
        EXPECT_EQ(morphing->snapshotImage(2.0), still(to));
    }
}

TEST(AnimatedBarButton, ANewMorphStartsFromTheSignShownMidway)
{
    testsupport::VirtualClock clock;
    auto b = button(BarButtonStyle::Menu);
    b->setButtonStyle(BarButtonStyle::Back, true);
    clock.advance(AnimatedBarButton::kMorphDuration * 0.4);
    const QImage shown = b->snapshotImage(2.0);
    // Reversing at 40% must not jump: the first frame equals the picture shown just before.
    b->setButtonStyle(BarButtonStyle::Menu, true);
    EXPECT_EQ(b->snapshotImage(2.0), shown);
    clock.advance(AnimatedBarButton::kMorphDuration + 0.01);
    EXPECT_EQ(b->snapshotImage(2.0), still(BarButtonStyle::Menu));
}

TEST(AnimatedBarButton, TapAnywhereOnTheButtonSendsItsAction)
{
    testsupport::VirtualClock clock;
    Window window;
    window.makeKeyAndVisible();
    auto b = button(BarButtonStyle::Back);
    // The first tap lands 2 points inside the top-left corner, so an edge touch must count as well
    // as the tap on the button itself.
    b->setFrame(QRectF(943, 44, 44, 44));
    window.addSubview(b);
    int taps = 0;
    b->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++taps; });
    testsupport::tapAt(window, QPointF(945, 46));
    testsupport::tap(*b);
    EXPECT_EQ(taps, 2);
}
