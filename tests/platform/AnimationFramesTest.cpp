// Animation frames cost something only while something moves on screen: the
// clock's frame handlers run for animations of views on a visible window,
// and an animation off screen waits, then shows the value its time gives.
#include "platform/Animation.h"
#include "platform/Clock.h"
#include "platform/ImageView.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using platform::BasicAnimation;
using platform::Clock;
using platform::View;

namespace {

// A turn of 2 pi a second, for ever.
BasicAnimation spin()
{
    // One full turn per second, repeating; the angle at time t is 2π times the fractional part of
    // t.
    BasicAnimation turn(QStringLiteral("transform.rotation"));
    turn.setFromValue(0.0);
    turn.setToValue(2 * M_PI);
    turn.setDuration(1.0);
    turn.setRepeatCount(BasicAnimation::kRepeatForever);
    return turn;
}

// Reads the rotation back from the presentation matrix. atan2 gives an angle in (-π, π].
double shownAngle(const View& v)
{
    const QTransform t = v.presentation().transform;
    return std::atan2(t.m12(), t.m11());
}

// A visible window holding a panel that holds the spinner. Hiding either one tests the spinner
// itself or one of its ancestors.
struct Screen {
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<View> panel = std::make_shared<View>(QRectF(0, 0, 300, 300));
    std::shared_ptr<View> spinner = std::make_shared<View>(QRectF(10, 10, 40, 40));
    Screen()
    {
        window->addSubview(panel);
        panel->addSubview(spinner);
        window->makeKeyAndVisible();
    }
};

} // namespace

TEST(AnimationFrames, AnAnimationOffScreenRunsNoFrameAndResumesAtItsTimeWhenShown)
{
    struct Case {
        const char* name;
        std::function<void(Screen&)> hide, show;
    };
    const Case cases[] = {
        {"hidden", [](Screen& s) { s.spinner->setHidden(true); }, [](Screen& s) { s.spinner->setHidden(false); }},
        {"hidden ancestor", [](Screen& s) { s.panel->setHidden(true); }, [](Screen& s) { s.panel->setHidden(false); }},
        {"transparent ancestor", [](Screen& s) { s.panel->setAlpha(0); }, [](Screen& s) { s.panel->setAlpha(0.5); }},
        {"taken off the window", [](Screen& s) { s.panel->removeFromSuperview(); },
         [](Screen& s) { s.window->addSubview(s.panel); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh clock and screen per case keep frame handlers from a previous case out of the
        // count.
        testsupport::VirtualClock clock;
        Screen screen;
        c.hide(screen);
        screen.spinner->addAnimation(QStringLiteral("spin"), spin());
        // The animation is added while hidden; 10.25 s then pass with no frame and no frame
        // handler registered.
        EXPECT_EQ(clock.framesOver(10.25), 0u);
        EXPECT_FALSE(Clock::shared().hasFrameHandlers());

        c.show(screen);
        // A quarter turn past whole turns, at once.
        EXPECT_NEAR(shownAngle(*screen.spinner), M_PI / 2, 1e-3);
        EXPECT_GT(clock.framesOver(0.25), 10u);
        // A further 0.25 s reaches half a turn. abs is used because atan2 near π can return either
        // sign.
        EXPECT_NEAR(std::abs(shownAngle(*screen.spinner)), M_PI, 0.05);
        // Removing the animation leaves no frame handler behind for the next case.
        screen.spinner->removeAllAnimations();
    }
}

TEST(AnimationFrames, AWindowNotShownYetRunsNoFrame)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    auto spinner = std::make_shared<View>(QRectF(0, 0, 40, 40));
    window->addSubview(spinner);
    spinner->addAnimation(QStringLiteral("spin"), spin());
    EXPECT_EQ(clock.framesOver(2), 0u);
    window->makeKeyAndVisible();
    EXPECT_GT(clock.framesOver(0.5), 20u);
    spinner->removeAllAnimations();
    // Removal leaves at most one more frame.
    EXPECT_LE(clock.framesOver(1), 1u); // the frame that finds nothing left
}

TEST(AnimationFrames, FramesStopWhenTheLastAnimationOnScreenHides)
{
    testsupport::VirtualClock clock;
    Screen screen;
    auto other = std::make_shared<View>(QRectF(100, 100, 40, 40));
    screen.panel->addSubview(other);
    screen.spinner->addAnimation(QStringLiteral("spin"), spin());
    other->addAnimation(QStringLiteral("spin"), spin());
    EXPECT_GT(clock.framesOver(0.5), 20u);
    screen.spinner->setHidden(true);
    // Hiding one spinner does not stop frames while another animated view stays visible.
    EXPECT_GT(clock.framesOver(0.5), 20u); // the other one still turns
    // Fading out moves on screen until the fade has ended.
    View::animate(0.5, [&] { other->setAlpha(0); });
    EXPECT_GT(clock.framesOver(0.5), 20u);
    EXPECT_LE(clock.framesOver(10), 2u); // the fade's end, then nothing on screen
    // A fade in of a transparent view runs from its first frame.
    View::animate(0.5, [&] { other->setAlpha(1); });
    // A fade-in from alpha 0 must start running frames while the view is still invisible; more
    // than 10 frames in 0.25 s and an alpha above 0.2 show it did.
    EXPECT_GT(clock.framesOver(0.25), 10u);
    EXPECT_GT(other->presentation().alpha, 0.2);
    screen.spinner->removeAllAnimations();
    other->removeAllAnimations();
}

TEST(AnimationFrames, AFiniteAnimationOffScreenStillStartsAndStopsOnTime)
{
    testsupport::VirtualClock clock;
    Screen screen;
    // The whole panel is hidden, yet the start, the stop and the completion below must all fire at
    // their times with zero frames.
    screen.panel->setHidden(true);
    double startedAt = 0, stoppedAt = 0;
    BasicAnimation fade(QStringLiteral("opacity"));
    fade.setFromValue(1.0);
    fade.setToValue(0.0);
    fade.setDuration(2.0);
    fade.setBeginTime(clock.now() + 1.0);
    fade.setOnStart([&] { startedAt = clock.now(); });
    fade.setOnStop([&](bool finished) {
        EXPECT_TRUE(finished);
        stoppedAt = clock.now();
    });
    const double added = clock.now();
    screen.spinner->addAnimation(QStringLiteral("fade"), fade);
    // A property animation's completion comes on time as well.
    double movedAt = 0;
    View::animate(1.5, [&] { screen.spinner->setCenter(QPointF(200, 200)); },
                  [&](bool) { movedAt = clock.now(); });
    EXPECT_EQ(clock.framesOver(4), 0u);
    EXPECT_NEAR(startedAt - added, 1.0, 1e-6);
    // The tolerance is one 60 Hz frame.
    EXPECT_NEAR(stoppedAt - added, 3.0, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(movedAt - added, 1.5, 1.0 / 60 + 1e-6);
    // Even without frames, the presentation reaches the animation's end value.
    EXPECT_EQ(screen.spinner->presentation().center, QPointF(200, 200));
}

TEST(AnimationFrames, APictureSequenceOffScreenRunsNoFrame)
{
    testsupport::VirtualClock clock;
    Screen screen;
    auto pictures = std::make_shared<platform::ImageView>(QRectF(0, 0, 20, 20));
    std::vector<platform::Image> frames;
    // Four solid-colour pictures over one second, so each shows for 0.25 s.
    for (QColor color : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::black)}) {
        QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        frames.push_back(platform::Image::fromQImage(image));
    }
    pictures->setAnimationImages(frames);
    pictures->setAnimationDuration(1.0);
    screen.panel->addSubview(pictures);
    pictures->setHidden(true);
    pictures->startAnimating();
    EXPECT_EQ(clock.framesOver(5.6), 0u);
    pictures->setHidden(false);
    // 5.6 s hidden is five whole cycles plus 0.6 s, and 0.6 / 0.25 = 2.4, so the sequence shows
    // picture 2 as soon as it appears.
    EXPECT_EQ(pictures->currentAnimationIndex(), 2);
    EXPECT_GT(clock.framesOver(0.5), 20u);
    pictures->stopAnimating();
    // Stopping leaves at most one more frame.
    EXPECT_LE(clock.framesOver(1), 1u);
}
