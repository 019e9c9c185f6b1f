/*
 * Tests a slider with a 200 x 30 frame placed at (50, 50) in a panel that sits at (100, 100) in
 * the window. Its track and thumb pictures are solid colours made by solid(), and each
 * ValueChanged target call records the value. The tests cover clamping and animated setting of the
 * value, where the two track views split, which touches move the thumb and by how much, dragging
 * when the slider is rotated, and which taps the slider keeps from a tap recogniser on the panel.
 * Touch points come from thumbInWindow, so they follow the thumb wherever the value puts it.
 */
#include "platform/GestureRecognizer.h"
#include "platform/Slider.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace platform;

namespace {

Image solid(QSizeF points, QColor colour)
{
    // The picture has two pixels per point in each direction, so a 20 x 20 point thumb is 40 x 40
    // pixels and is given to fromQImage with a scale of 2.0.
    QImage picture(int(points.width() * 2), int(points.height() * 2), QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return Image::fromQImage(picture, 2.0);
}

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(panel);
        // Track 200 long from x 0 to 200; a 20 x 20 thumb travels 180.
        slider->setMinimumTrackImage(solid({10, 6}, Qt::red));
        slider->setMaximumTrackImage(solid({10, 6}, Qt::blue));
        slider->setThumbImage(solid({20, 20}, Qt::white));
        slider->addTarget(ControlEvent::ValueChanged, [this](Control&) { changes.push_back(slider->value()); });
        panel->addSubview(slider);
    }

    // The thumb rect is in the slider's own coordinates, and converting to nullptr gives the
    // window point that touches are sent to.
    QPointF thumbInWindow() const { return slider->convertPoint(slider->thumbRect().center(), nullptr); }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<View> panel = std::make_shared<View>(QRectF(100, 100, 600, 400));
    std::shared_ptr<Slider> slider = std::make_shared<Slider>(QRectF(50, 50, 200, 30));
    std::vector<float> changes;
};

} // namespace

TEST_F(SliderTest, ValueStaysInRangeAndAnAnimatedSetSlidesTheThumb)
{
    slider->setValue(7.0f);
    // Values outside 0 to 1 are clamped to the nearer end. At 0 the thumb's left edge is at x 0,
    // and y 5 centres the 20-high thumb in the 30-high frame.
    EXPECT_EQ(slider->value(), 1.0f);
    slider->setValue(-2.0f);
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(slider->thumbView()->frame(), QRectF(0, 5, 20, 20));

    slider->setValue(0.5f, true);
    EXPECT_EQ(slider->value(), 0.5f);
    // 0.5 of the 180-point travel puts the thumb's left edge at 90. The model frame gets there at
    // once, while the presentation frame starts near 0 and reaches 90 by 0.4 s.
    EXPECT_EQ(slider->thumbView()->frame(), QRectF(90, 5, 20, 20)); // model at once
    EXPECT_LT(slider->thumbView()->presentationFrame().left(), 1.0);
    clock.advance(0.1);
    const double halfway = slider->thumbView()->presentationFrame().left();
    EXPECT_GT(halfway, 1.0);
    EXPECT_LT(halfway, 89.0);
    clock.advance(0.3);
    EXPECT_EQ(slider->thumbView()->presentationFrame(), QRectF(90, 5, 20, 20));
    EXPECT_TRUE(changes.empty()); // setting from code sends nothing
}

TEST_F(SliderTest, TrackPicturesStretchToTheThumbAndAnEmptyThumbShowsNone)
{
    slider->setValue(0.25f);
    const double split = slider->thumbRect().center().x();
    // At 0.25 the thumb's left edge is at 45 (0.25 x 180) and its centre at 55. The red minimum
    // track ends there and the blue maximum track begins; both are 6 high at y 12.
    EXPECT_EQ(split, 55.0);
    EXPECT_EQ(slider->minimumTrackView()->frame(), QRectF(0, 12, 55, 6));
    EXPECT_EQ(slider->maximumTrackView()->frame(), QRectF(55, 12, 145, 6));

    // An empty Image gives no thumb, so the split is the value times the whole track: 0.25 x 200 =
    // 50.
    slider->setThumbImage(Image());
    EXPECT_TRUE(slider->thumbRect().isEmpty());
    EXPECT_TRUE(slider->thumbView()->frame().isEmpty());
    // No thumb: the split is the value's place on the whole track.
    EXPECT_EQ(slider->minimumTrackView()->frame().width(), 50.0);

    auto plain = std::make_shared<Slider>(QRectF(0, 0, 200, 30));
    // A slider that was never given a thumb image still reports a non-null current thumb image.
    EXPECT_FALSE(plain->currentThumbImage().isNull()); // a drawn thumb when none is given
}

TEST_F(SliderTest, OnlyATouchOnTheThumbMovesItAndChangesFlowWhileItMoves)
{
    slider->setValue(0.0f);
    const QPointF thumb = thumbInWindow();
    // A drag that starts on the track beside the thumb moves nothing.
    testsupport::drag(*window, {thumb + QPointF(100, 0), thumb + QPointF(150, 0)});
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_TRUE(changes.empty());

    // DragEnd::Hold keeps the finger down after the last move. Moves of 45 and 90 out of 180
    // points give 0.25 and 0.5, one change per move.
    testsupport::drag(*window, {thumb, thumb + QPointF(45, 0), thumb + QPointF(90, 0)}, 0.2, testsupport::DragEnd::Hold);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(changes[0], 0.25f);
    EXPECT_FLOAT_EQ(changes[1], 0.5f);
    EXPECT_TRUE(slider->isHighlighted());
    // Lifting 400 points to the right, past the end of the track, clamps the value to 1 and
    // reports it.
    window->sendTouch(TouchPhase::Ended, thumb + QPointF(400, 0)); // beyond the end
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_EQ(changes.back(), 1.0f);
    EXPECT_FALSE(slider->isHighlighted());

    // With user interaction off, a drag that starts on the thumb changes neither the value nor the
    // recorded changes.
    slider->setUserInteractionEnabled(false);
    changes.clear();
    testsupport::drag(*window, {thumbInWindow(), thumbInWindow() - QPointF(100, 0)});
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, ATurnedSliderTracksInItsOwnBounds)
{
    // Upright: the minimum at the bottom, the maximum at the top.
    slider->setTransform(QTransform().rotateRadians(-M_PI / 2));
    slider->setValue(0.0f);
    const QPointF thumb = thumbInWindow();
    // The slider's centre is at (250, 165) in the window. Turned a quarter anticlockwise, its
    // 180-point travel runs upright, and value 0 sits 90 below the centre.
    EXPECT_NEAR(thumb.x(), 250.0, 1e-9);
    EXPECT_NEAR(thumb.y(), 255.0, 1e-9); // the bottom end: centre 165 + 90
    testsupport::drag(*window, {thumb, thumb - QPointF(0, 90)});
    // Moving up 90 points is half of the 180-point travel, which gives 0.5.
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    testsupport::drag(*window, {thumbInWindow(), thumbInWindow() + QPointF(0, 30)});
    // Moving down 30 points takes off 30/180 = 1/6, so the value is 0.5 - 1/6 = 1/3.
    EXPECT_NEAR(slider->value(), 1.0f / 3.0f, 1e-6);
}

TEST_F(SliderTest, OnlyTheThumbKeepsTapsFromAnEnclosingRecogniser)
{
    int taps = 0;
    panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    slider->setValue(0.0f);
    const QPointF thumb = thumbInWindow();
    struct Case {
        const char* where;
        QPointF at;
        int taps;
    };
    const Case cases[] = {
        {"on the thumb", thumb, 0},
        {"on the track", thumb + QPointF(120, 0), 1},
        {"beside the slider", thumb + QPointF(0, 100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        taps = 0;
        testsupport::tapAt(*window, c.at);
        // The clock is advanced before the count is read, so anything the tap schedules on it has
        // run.
        clock.advance(0.5);
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(slider->value(), 0.0f);
    }
}
