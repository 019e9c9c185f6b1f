/*
 * Tests Button's per-state appearance, its sizing and layout, and its touch handling through a
 * Window. Titles, title colours, images and background images are set per ControlState; the call
 * without a state sets the normal value. The tests check which value shows for each mix of
 * selected, highlighted and enabled, and how a picture is altered when a state has none of its
 * own. Layout expectations are derived from the image size, the title label's own measured size
 * and the edge insets, so they hold whatever the font's metrics are.
 */
#include "platform/Button.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Builds an Image of one uniform colour, so tests can compare shown images for equality or sample
// any pixel for its colour.
Image solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Image::fromQImage(image);
}

} // namespace

TEST(Button, StatesWithoutTheirOwnValuesShowTheNormalOnes)
{
    Button button(QRectF(0, 0, 80, 69));
    const Image normal = solid(10, 10, Qt::red);
    const Image selected = solid(10, 10, Qt::green);
    button.setTitle("normal");
    button.setTitle("pressed", ControlState::Highlighted);
    button.setTitleColor(Qt::white);
    button.setTitleColor(Qt::lightGray, ControlState::Selected);
    button.setBackgroundImage(normal);
    button.setBackgroundImage(selected, ControlState::Selected);

    struct Case {
        bool selected, highlighted, enabled;
        const char* title;
        QColor color;
        Image background;
    };
    // Values fall back to normal one field at a time. In the selected row, the colour and
    // background come from Selected, while the title, which has no selected value, comes from
    // normal. Selected plus highlighted borrows neither single state's values, and a disabled
    // button with no disabled values shows the normal ones.
    const Case cases[] = {
        {false, false, true, "normal", Qt::white, normal},
        {true, false, true, "normal", Qt::lightGray, selected},   // no selected title
        {false, true, true, "pressed", Qt::white, normal},
        {true, true, true, "normal", Qt::white, normal},          // selected+highlighted set by nobody
        {false, false, false, "normal", Qt::white, normal},       // disabled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        button.setSelected(c.selected);
        button.setHighlighted(c.highlighted);
        button.setEnabled(c.enabled);
        EXPECT_EQ(button.currentTitle(), c.title);
        // The label's text and colour are checked as well as the current values, so a state change
        // must also update titleLabel.
        EXPECT_EQ(button.titleLabel()->text(), c.title);
        EXPECT_EQ(button.currentTitleColor(), c.color);
        EXPECT_EQ(button.titleLabel()->textColor(), c.color);
        EXPECT_EQ(button.currentBackgroundImage(), c.background);
    }
    EXPECT_TRUE(button.imageView()->isHidden()); // no picture in any state
}

TEST(Button, HighlightedPictureIsDarkenedOnlyWhenItHasNoOwnVersion)
{
    Button button(QRectF(0, 0, 40, 40));
    const Image picture = solid(20, 20, QColor(200, 200, 200));
    button.setImage(picture);
    EXPECT_EQ(button.imageView()->image(), picture);

    button.setHighlighted(true);
    const QColor shown = button.imageView()->image().qimage().pixelColor(5, 5);
    // The source grey (200, 200, 200) has lightness 200, so anything under 180 means the
    // highlighted picture was darkened.
    EXPECT_LT(shown.lightness(), 180);

    button.setAdjustsImageWhenHighlighted(false);
    // With adjustment off, the highlighted button shows an image equal to the one set.
    EXPECT_EQ(button.imageView()->image(), picture);

    const Image pressed = solid(20, 20, Qt::blue);
    button.setAdjustsImageWhenHighlighted(true);
    // The button's own Highlighted image wins over darkening, even with adjustment back on, and is
    // shown unaltered.
    button.setImage(pressed, ControlState::Highlighted);
    EXPECT_EQ(button.imageView()->image(), pressed);
}

// A disabled picture without its own version is drawn lighter, as opaque as
// it is: a disabled control over a map shows none of the map through it.
TEST(Button, ADisabledPictureIsLighterAndKeepsItsOpacity)
{
    // Builds a transparent 20 x 20 image with an opaque grey square over pixels 5 to 14 on both
    // axes. (10, 10) lies inside the square and (0, 0) outside it.
    QImage disc(20, 20, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    for (int y = 5; y < 15; ++y)
        for (int x = 5; x < 15; ++x)
            disc.setPixelColor(x, y, QColor(60, 60, 60));
    Button button(QRectF(0, 0, 40, 40));
    button.setImage(Image::fromQImage(disc));
    button.setBackgroundImage(Image::fromQImage(disc));
    button.setEnabled(false);

    const QImage shown = button.imageView()->image().qimage();
    EXPECT_EQ(shown.pixelColor(10, 10).alpha(), 255);
    // The square's own lightness is 60, so a value above 100 shows it was lightened, while the
    // alpha of 255 shows it stayed opaque.
    EXPECT_GT(shown.pixelColor(10, 10).lightness(), 100);
    EXPECT_EQ(shown.pixelColor(0, 0).alpha(), 0); // around it nothing is drawn

    // The background picture, drawn over black, hides the black.
    QImage drawn(40, 40, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::black);
    {
        QPainter painter(&drawn);
        // Pixel (20, 20) of the 40 x 40 drawing falls on the grey square. It is expected to equal
        // the lightened image pixel, with no black mixed in.
        button.draw(painter, button.bounds());
    }
    EXPECT_GT(drawn.pixelColor(20, 20).lightness(), 100);
    EXPECT_EQ(drawn.pixelColor(20, 20), shown.pixelColor(10, 10));

    button.setImage(Image::fromQImage(disc), ControlState::Disabled); // its own: shown as it is
    // The button's own Disabled image keeps its original grey of 60 exactly.
    EXPECT_EQ(button.imageView()->image().qimage().pixelColor(10, 10), QColor(60, 60, 60));
}

TEST(Button, SizeToFitAndLayoutWithInsets)
{
    // A picture, a title and content insets of 4 on every side.
    Button button;
    button.setImage(solid(12, 10, Qt::red));
    button.titleLabel()->setFont(Font::fontWithName("STHeitiSC-Light", 11));
    button.setTitle(QStringLiteral(" 0 人赞"));
    button.setContentEdgeInsets(EdgeInsets{4, 4, 4, 4});
    // Expected width: image 12 + title width + left and right insets of 4 each. Expected height:
    // the taller of the image (10) and the title, plus 8.
    button.sizeToFit();

    // The title is measured on its own so the expectations follow the font rather than fixed
    // numbers.
    const QSizeF title = button.titleLabel()->sizeThatFits({0, 0});
    EXPECT_EQ(button.bounds().width(), 12 + title.width() + 8);
    EXPECT_EQ(button.bounds().height(), std::max(10.0, title.height()) + 8);

    button.layoutIfNeeded();
    EXPECT_EQ(button.imageView()->frame().left(), 4);
    // The title starts at 16, the left inset of 4 plus the image width of 12, with no gap between
    // picture and title.
    EXPECT_EQ(button.titleLabel()->frame().left(), 16);
    EXPECT_EQ(button.titleLabel()->frame().width(), title.width());
    EXPECT_NEAR(button.imageView()->frame().center().y(), button.bounds().height() / 2, 1e-9);

    // Content insets move the group; a title inset moves the title only.
    button.setFrame(QRectF(0, 0, 100, 92));
    // In the 100 x 92 frame, a left inset of 16 leaves 84 points across. A bottom inset of -8
    // makes the area 100 high, so its centre is at 50.
    button.setContentEdgeInsets(EdgeInsets{0, 16, -8, 0});
    button.layoutIfNeeded();
    const double group = 12 + title.width();
    // The image-and-title group is centred in the 84 points that start at 16.
    EXPECT_NEAR(button.imageView()->frame().left(), 16 + (84 - group) / 2, 1e-9);
    EXPECT_NEAR(button.imageView()->frame().center().y(), 50, 1e-9);
    button.setTitleEdgeInsets(EdgeInsets{0, 10, 0, 0});
    button.layoutIfNeeded();
    // A left title inset of 10 moves the title by 5, half the inset, after the group's left edge
    // plus the 12-point image.
    EXPECT_NEAR(button.titleLabel()->frame().left(), 16 + (84 - group) / 2 + 12 + 5, 1e-9);

    // Without content, a background picture decides the size.
    Button plain;
    plain.setBackgroundImage(solid(80, 69, Qt::gray));
    plain.sizeToFit();
    // With neither image nor title, sizeToFit takes the background's 80 x 69.
    EXPECT_EQ(plain.bounds().size(), QSizeF(80, 69));
}

TEST(Button, TouchUpInsideThroughTheWindowFiresTheTarget)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<Window>();
    auto button = std::make_shared<Button>(QRectF(100, 200, 80, 69));
    window->addSubview(button);
    int fired = 0;
    Control* sender = nullptr;
    button->addTarget(ControlEvent::TouchUpInside, [&](Control& c) {
        ++fired;
        sender = &c;
    });

    // (140, 230) lies within the frame 100 to 180 by 200 to 269. The frame is given in window
    // coordinates because the button is a direct subview of the window.
    const QPointF inside(140, 230);
    window->sendTouch(TouchPhase::Began, inside);
    EXPECT_TRUE(button->isHighlighted());
    window->sendTouch(TouchPhase::Ended, inside);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(sender, button.get());
    EXPECT_FALSE(button->isHighlighted());

    // Lifted far outside: no action.
    window->sendTouch(TouchPhase::Began, inside);
    // The touch leaves the button for (600, 600) and ends there, so TouchUpInside must not fire.
    window->sendTouch(TouchPhase::Moved, QPointF(600, 600));
    window->sendTouch(TouchPhase::Ended, QPointF(600, 600));
    EXPECT_EQ(fired, 1);

    testsupport::tap(*button);
    EXPECT_EQ(fired, 2);

    // A disabled button takes no touches.
    button->setEnabled(false);
    // With the button disabled, the tap changes neither the count nor the highlight path.
    testsupport::tap(*button);
    EXPECT_EQ(fired, 2);
}
