/*
 * Tests the image view's placement, drawing, sizing and animation. The first test checks where
 * `contentModeRect` puts a picture's size inside bounds for each content mode. The next checks
 * that the view draws the highlighted picture and takes its frame from the picture's point size.
 * Two more step frame animations on a virtual clock, and check that during a frame animation the
 * drawn picture follows the presented bounds. The helpers build solid images and find a colour's
 * bounding box in a snapshot, so drawn pixels can be compared with `contentModeRect`.
 */
#include "platform/ImageView.h"
#include "TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// The scale divides pixel size into points: 20 x 20 pixels at 2.0 give a 10 x 10 point image.
Image solid(int w, int h, QColor color, double scale = 1.0)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Image::fromQImage(image, scale);
}

// The smallest rectangle holding the pixels of `colour` (within a few levels
// a channel, for the smoothed edges' inner pixels).
QRect rectOfColour(const QImage& image, QColor colour)
{
    // Starts as a null rectangle and grows by uniting one-pixel rectangles, so it ends as the
    // bounding box of matches, or stays null when nothing matches.
    QRect found;
    // Reading through one 32-bit RGB format lets each pixel be compared channel by channel
    // whatever format the snapshot came in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c(rgb.pixel(x, y));
            // Sums the absolute channel differences: an edge pixel (240, 10, 10) against red gives
            // 15 + 10 + 10 = 35 and counts, while (255, 128, 128) gives 256 and does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                48)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

std::string text(const QRectF& r)
{
    // Formats a rectangle for failure messages, since `QRectF` has no gtest printer here.
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

bool nearlyEqual(const QRectF& a, const QRectF& b, double slack)
{
    // Compares each edge rather than origin and size, so a slack of 1.0 absorbs the whole-pixel
    // rounding of `rectOfColour` on every side independently.
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

} // namespace

TEST(ImageView, ContentModesPlaceThePictureInTheBounds)
{
    // A 40 x 20 picture in 100 x 100 bounds.
    const QSizeF picture(40, 20);
    // Worked values: aspect fit scales by min(100/40, 100/20) = 2.5 to 100 x 50, centred at y 25.
    // Aspect fill scales by 5 to 200 x 100 at x -50. Center puts 40 x 20 at ((100-40)/2,
    // (100-20)/2) = (30, 40).
    const QRectF b(0, 0, 100, 100);
    struct Case {
        ContentMode mode;
        QRectF expected;
    };
    const Case cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 100, 100}},
        {ContentMode::ScaleAspectFit, {0, 25, 100, 50}},
        {ContentMode::ScaleAspectFill, {-50, 0, 200, 100}},
        {ContentMode::Center, {30, 40, 40, 20}},
        {ContentMode::Top, {30, 0, 40, 20}},
        {ContentMode::Bottom, {30, 80, 40, 20}},
        {ContentMode::Left, {0, 40, 40, 20}},
        {ContentMode::Right, {60, 40, 40, 20}},
        {ContentMode::TopLeft, {0, 0, 40, 20}},
        {ContentMode::TopRight, {60, 0, 40, 20}},
        {ContentMode::BottomLeft, {0, 80, 40, 20}},
        {ContentMode::BottomRight, {60, 80, 40, 20}},
    };
    for (const Case& c : cases) {
        // The mode's number identifies which case failed.
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(contentModeRect(c.mode, picture, b), c.expected);
    }
    // Bounds with a scroll offset keep the same placement relative to them.
    EXPECT_EQ(contentModeRect(ContentMode::Center, picture, QRectF(10, 10, 100, 100)), QRectF(40, 50, 40, 20));
}

TEST(ImageView, DrawsTheHighlightedPictureAndSizesToItsPicture)
{
    const Image red = solid(20, 20, Qt::red, 2.0); // 10 x 10 points
    const Image blue = solid(10, 10, Qt::blue);
    ImageView view(red);
    // The frame comes from the picture's 10 x 10 points, not its 20 x 20 pixels.
    EXPECT_EQ(view.frame(), QRectF(0, 0, 10, 10));
    EXPECT_FALSE(view.isUserInteractionEnabled());
    view.setHighlightedImage(blue);
    EXPECT_EQ(view.currentImage(), red);
    // The highlighted image is stored but only shown once the view is highlighted.
    view.setHighlighted(true);
    EXPECT_EQ(view.currentImage(), blue);

    view.setFrame(QRectF(0, 0, 30, 30));
    view.setContentMode(ContentMode::Center);
    // The canvas is the frame's size, so points map to pixels one to one. Center places the 10 x
    // 10 blue picture at (10, 10, 10, 10), which covers (15, 15) but not (5, 5).
    QImage canvas(30, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        view.draw(painter, view.bounds());
    }
    EXPECT_EQ(QColor(canvas.pixel(15, 15)), QColor(Qt::blue));
    EXPECT_EQ(QColor(canvas.pixel(5, 5)), QColor(Qt::white));
    // With an empty proposal the fitting size is the picture's 10 x 10 points.
    EXPECT_EQ(view.sizeThatFits({}), QSizeF(10, 10));
}

TEST(ImageView, AnimationImagesAdvanceOnTheVirtualClock)
{
    // Animation time comes from this clock, so each `advance` moves it by exactly the given delta.
    testsupport::VirtualClock clock;
    const std::vector<Image> frames = {solid(4, 4, Qt::red), solid(4, 4, Qt::green), solid(4, 4, Qt::blue)};
    const Image still = solid(4, 4, Qt::black);
    ImageView view(still);
    view.setAnimationImages(frames);
    view.setAnimationDuration(0.6);
    view.setAnimationRepeatCount(2);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.currentImage(), still);

    view.startAnimating();
    EXPECT_TRUE(view.isAnimating());
    // The pairs are deltas, not times: cumulative 0, 0.1, 0.25, 0.45, 0.65, 0.85 s. Three frames
    // over 0.6 s last 0.2 s each, so 0.25 gives frame 1, 0.45 gives frame 2, and 0.65 is 0.05 s
    // into the second pass, giving frame 0.
    const std::pair<double, int> steps[] = {{0.0, 0}, {0.1, 0}, {0.15, 1}, {0.2, 2}, {0.2, 0}, {0.2, 1}};
    for (const auto& [dt, index] : steps) {
        clock.advance(dt);
        EXPECT_EQ(view.currentAnimationIndex(), index) << clock.now();
        EXPECT_EQ(view.currentImage(), frames[size_t(index)]);
    }
    // Two passes of 0.6 s (frames avoid exact boundaries), then the still
    // picture again.
    clock.advance(0.5);
    // The clock is now at 1.35 s, past the two passes' 1.2 s, so the animation has ended.
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.currentImage(), still);

    // For ever, until stopped.
    view.setAnimationRepeatCount(0);
    view.startAnimating();
    // 100.45 s minus 167 whole passes of 0.6 s leaves 0.25 s, inside frame 1.
    clock.advance(100.45);
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(view.currentAnimationIndex(), 1);
    view.stopAnimating();
    EXPECT_EQ(view.currentImage(), still);
}

// While its frame animates the view shows bounds that are not its model's
// yet: the picture is placed in those, where its background and clip are, at
// every frame, growing and shrinking alike, not in the final bounds from the
// shown corner.
TEST(ImageView, ThePictureIsPlacedInTheBoundsAsShownThroughAFrameAnimation)
{
    testsupport::VirtualClock clock;
    const QSizeF picture(40, 20);
    const QRectF small(10, 10, 80, 60), large(0, 0, 200, 160);
    const struct {
        const char* name;
        QRectF from, to;
    } moves[] = {{"growing", small, large}, {"shrinking", large, small}};
    for (const ContentMode mode : {ContentMode::ScaleAspectFit, ContentMode::ScaleToFill, ContentMode::Center}) {
        for (const auto& move : moves) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << move.name);
            // The view starts at the move's first frame; only the animated `setFrame` changes it.
            auto view = std::make_shared<ImageView>(move.from);
            view->setImage(solid(40, 20, Qt::red));
            view->setBackgroundColor(Qt::white);
            view->setClipsToBounds(true);
            view->setContentMode(mode);
            // The model frame changes at once, while the presentation bounds move toward it over
            // 0.25 s.
            View::animate(0.25, [&] { view->setFrame(move.to); });
            // 16 steps of 1/60 s reach about 0.267 s, past the 0.25 s end, so the last check sees
            // the final bounds.
            for (int frame = 1; frame <= 16; ++frame) {
                SCOPED_TRACE(frame);
                clock.advance(1.0 / 60);
                const QRectF shown = view->presentation().bounds;
                // Placement in the shown bounds is clipped to them, as `clipsToBounds` does, then
                // moved so its origin matches the snapshot's top-left.
                const QRectF expected =
                    contentModeRect(mode, picture, shown).intersected(shown).translated(-shown.topLeft());
                // At scale 1 snapshot pixels are points, and the white background leaves red only
                // where the picture is.
                const QRectF found = rectOfColour(view->snapshotImage(1.0), Qt::red);
                EXPECT_TRUE(nearlyEqual(found, expected, 1.0)) << text(found) << " against " << text(expected);
            }
        }
    }
}
