/*
 * Drives ColdPenguinView, a vertical slider game, inside the GameTest content area. Its slider
 * value sets the alpha of the red background, the cap shows only at the top value, and a blinking
 * arrow timer runs from 0.5 upward. The fixture reads this state through the game's slider, mask
 * and arrow views. It moves the value either directly with slideTo, or with taps and drags in game
 * points that the base fixture turns into window touches. The timer's lifetime is checked against
 * adding the game to the window and removing it, and the static VerticalSlider::rotatedImage is
 * checked on pictures of known shape and density.
 */
#include "GameTestSupport.h"

#include "study/ColdPenguinView.h"

#include <QPainter>

namespace {

class ColdPenguinViewTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The game fills the content area, so its coordinates equal the content coordinates that
        // tapAt and drag expect.
        game = std::make_shared<ColdPenguinView>(content->bounds());
        content->addSubview(game);
    }

    float value() const { return game->verSlider()->value(); }
    bool capShown() const { return !game->maskImageView()->isHidden(); }
    QPointF thumbCentre() const
    {
        auto slider = game->verSlider();
        // The thumb rectangle is in slider coordinates; converting it to the game gives a point
        // the drag helper can take.
        return slider->convertPoint(slider->thumbRect().center(), game.get());
    }
    // Sets the value as a thumb movement would.
    void slideTo(float v)
    {
        // The ValueChanged send after setValue is what runs the game's response here, as a moving
        // thumb would; the background, cap and timer checks depend on it.
        game->verSlider()->setValue(v);
        game->verSlider()->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    }

    std::shared_ptr<ColdPenguinView> game;
};

QImage picture(int w, int h, double pixelRatio = 1.0)
{
    // Blue with one red pixel at the top left, so a turn can be read off from where the red lands.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    image.setPixel(0, 0, qRgb(255, 0, 0)); // top left marked red
    image.setDevicePixelRatio(pixelRatio); // as read from an "@2x" file
    return image;
}

} // namespace

TEST_F(ColdPenguinViewTest, StartsCoolWithNoCapNoArrowAndNoTimer)
{
    EXPECT_FLOAT_EQ(value(), 0.3f);
    EXPECT_EQ(game->backgroundColor(), QColor::fromRgbF(1, 0, 0, 0.3f));
    EXPECT_FALSE(capShown());
    EXPECT_EQ(game->arrowImageView()->alpha(), 0.0);
    EXPECT_FALSE(game->arrowTimer());
    // Upright in the rectangle it was given, the minimum at the bottom.
    EXPECT_EQ(game->verSlider()->frame(), QRectF(795.5, 173, 14, 296));
    // The track runs from 173 to 469, so its middle is 321; at 0.3 the thumb sits lower than that.
    EXPECT_GT(thumbCentre().y(), 321.0);
}

TEST_F(ColdPenguinViewTest, ATapBesideTheTrackSetsTheValueFromItsHeight)
{
    struct Case {
        double x, y;
        float value; // negative: unchanged
        bool cap, blinking;
    };
    // The expected values fit 1.01 × (469 − y) / 296, capped at 1. y = 322 gives 147 × 1.01 / 296
    // ≈ 0.5016 and blinks; y = 323 gives 146 × 1.01 / 296 ≈ 0.4982 and does not; y = 175 gives
    // about 1.003, held at 1 with the cap shown. Only x from 771 to 839 counts; 770 and 840 leave
    // the value as it was.
    const Case cases[] = {
        {800, 175, 1.0f, true, true},        // on the track itself, near the top
        {800, 176, 0.99976f, false, true},   // 1.01 x 293 / 296
        {771, 322, 0.501588f, false, true},  // the lowest taps that blink
        {839, 323, 0.498176f, false, false},
        {800, 468, 0.003412f, false, false}, // just above the bottom
        // Bounds excluded, and taps elsewhere.
        {800, 173, -1, false, false},
        {800, 469, -1, false, false},
        {770, 300, -1, false, false},
        {840, 300, -1, false, false},
        {500, 300, -1, false, false},
        {900, 100, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(c.x).arg(c.y).toStdString());
        // Each case starts from 0.3, so an ignored tap shows as an unchanged value and no blinking
        // carries over from the case before.
        slideTo(0.3f);
        tapAt(c.x, c.y);
        const float expected = c.value < 0 ? 0.3f : c.value;
        EXPECT_NEAR(value(), expected, 5e-6);
        EXPECT_EQ(capShown(), c.cap);
        EXPECT_EQ(bool(game->arrowTimer()), c.blinking);
        EXPECT_EQ(game->backgroundColor(), QColor::fromRgbF(1, 0, 0, value()));
        clock.advance(0.3); // the thumb's slide
    }
}

TEST_F(ColdPenguinViewTest, TheArrowBlinksFromTheMiddleUpWithoutRestarting)
{
    slideTo(0.4999f);
    EXPECT_FALSE(game->arrowTimer());
    slideTo(0.5f);
    // The timer is kept to check later that sliding within the upper half goes on with this same
    // timer instead of making a new one.
    auto timer = game->arrowTimer();
    ASSERT_TRUE(timer);
    EXPECT_EQ(game->arrowImageView()->alpha(), 1.0);

    // Fades out and in without pause: the target alternates every 0.75 s.
    std::vector<double> targets;
    for (int i = 0; i < 4; ++i) {
        // Each step reads the model alpha, which is the target of the fade under way, not what is
        // drawn.
        clock.advance(0.75);
        targets.push_back(game->arrowImageView()->alpha());
    }
    EXPECT_EQ(targets, (std::vector<double>{0, 1, 0, 1}));
    // The fade out that starts at 3.75 s is half done after 0.375 s, so a drawn alpha of 0.5
    // expects the fade to run evenly.
    clock.advance(0.75 + 0.375); // halfway through a fade out
    EXPECT_NEAR(game->arrowImageView()->presentation().alpha, 0.5, 1e-6);

    slideTo(0.7f);
    slideTo(0.9f);
    EXPECT_EQ(game->arrowTimer(), timer); // the same blinking goes on
    // Alpha 0 here is the target of the fade out in progress; the value changes did not reset the
    // blink.
    EXPECT_EQ(game->arrowImageView()->alpha(), 0.0);

    slideTo(0.4999f);
    EXPECT_FALSE(game->arrowTimer());
    // Dropping below 0.5 invalidates the old timer and puts both the model alpha and the drawn
    // alpha at 0, with no fade.
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(game->arrowImageView()->alpha(), 0.0);
    EXPECT_EQ(game->arrowImageView()->presentation().alpha, 0.0); // at once
}

TEST_F(ColdPenguinViewTest, DraggingTheThumbToTheTopShowsTheCapAndAnyWayDownHidesIt)
{
    const QPointF thumb = thumbCentre();
    // Hold keeps the finger down at the top, so the later moves continue the same touch.
    drag({thumb, QPointF(thumb.x(), 300), QPointF(thumb.x(), 100)}, testsupport::DragEnd::Hold);
    EXPECT_EQ(value(), 1.0f);
    EXPECT_TRUE(capShown());
    EXPECT_TRUE(game->arrowTimer());
    EXPECT_EQ(game->backgroundColor(), QColor(255, 0, 0));
    window->sendTouch(platform::TouchPhase::Moved, at(thumb.x(), 100));
    // Moving 90 points down from the top takes the value below 1, which hides the cap at once;
    // lifting the finger there does not bring the cap back.
    window->sendTouch(platform::TouchPhase::Moved, at(thumb.x(), 190));
    EXPECT_LT(value(), 1.0f);
    EXPECT_FALSE(capShown());
    window->sendTouch(platform::TouchPhase::Ended, at(thumb.x(), 190));
    EXPECT_FALSE(capShown());
}

TEST_F(ColdPenguinViewTest, BlinkingStopsOffScreenAndComesBackWithTheView)
{
    slideTo(0.8f);
    auto timer = game->arrowTimer();
    ASSERT_TRUE(timer);
    const std::weak_ptr<ColdPenguinView> weak = game;
    // Leaving the window invalidates the timer; coming back starts a new one with the arrow at
    // full alpha.
    game->removeFromSuperview();
    EXPECT_FALSE(game->arrowTimer());
    EXPECT_FALSE(timer->isValid());
    content->addSubview(game);
    EXPECT_TRUE(game->arrowTimer());
    EXPECT_EQ(game->arrowImageView()->alpha(), 1.0);

    // Gone from its window, nothing keeps the game alive.
    game->removeFromSuperview();
    // Only the weak pointer is left; the 2 s advance lets any pending timer fire, and expiry shows
    // that no scheduled work holds the game.
    game.reset();
    clock.advance(2.0);
    EXPECT_TRUE(weak.expired());
}

TEST_F(ColdPenguinViewTest, RotatedImageTurnsAPictureClockwise)
{
    struct Case {
        const char* name;
        platform::Image image;
        QSizeF turned;
    };
    // A 60 × 20 picture at scale 2 is 30 × 10 points, so the turned sizes are in points: 10 × 30
    // for all three wide cases.
    const Case cases[] = {
        {"30 x 10", platform::Image::fromQImage(picture(30, 10)), QSizeF(10, 30)},
        {"double density", platform::Image::fromQImage(picture(60, 20), 2.0), QSizeF(10, 30)},
        {"read from an @2x file", platform::Image::fromQImage(picture(60, 20, 2.0), 2.0), QSizeF(10, 30)},
        {"square", platform::Image::fromQImage(picture(8, 8)), QSizeF(8, 8)},
        {"none", platform::Image(), QSizeF(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::Image turned = VerticalSlider::rotatedImage(c.image);
        EXPECT_EQ(turned.size(), c.turned);
        EXPECT_EQ(turned.isNull(), c.image.isNull());
        if (turned.isNull())
            continue;
        EXPECT_EQ(turned.scale(), c.image.scale());
        // Clockwise: the top left corner lands at the top right.
        const QImage pixels = turned.qimage();
        EXPECT_EQ(QColor(pixels.pixel(pixels.width() - 1, 0)), QColor(Qt::red));
        EXPECT_EQ(QColor(pixels.pixel(0, 0)), QColor(Qt::blue));
        EXPECT_EQ(QColor(pixels.pixel(0, pixels.height() - 1)), QColor(Qt::blue)); // covered to the far corner
    }
}

TEST_F(ColdPenguinViewTest, SnapshotAtFullWarmth)
{
    // This tap is the first case above and gives value 1; 0.3 s lets the thumb finish sliding, and
    // the arrow is at alpha 1 as the blinking starts.
    tapAt(800, 175);
    clock.advance(0.3);
    ASSERT_TRUE(capShown());
    ASSERT_EQ(game->arrowImageView()->presentation().alpha, 1.0);
    snapshot(QStringLiteral("ColdPenguinView-full-warmth.png"));
}
