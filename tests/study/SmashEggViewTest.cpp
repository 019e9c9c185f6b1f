/*
 * Tests the egg-smashing mini game. A tap inside one of three egg boxes disables interaction and
 * swings the hammer. A BreakLine crack is then added and drawn in, the egg's young fades in, and
 * interaction returns. The GameTest virtual clock is stepped to exact times, so the hammer's
 * presentation geometry, the crack's stroke progress and the fade can be read mid-animation.
 * Further tests map tap points to eggs, check each egg index's crack geometry, and show what a tap
 * on the egg already showing does.
 */
#include "GameTestSupport.h"

#include "study/SmashEggView.h"

#include <cmath>

namespace {

class SmashEggViewTest : public GameTest {
protected:
    std::shared_ptr<SmashEggView> makeGame()
    {
        auto game = std::make_shared<SmashEggView>(content->bounds());
        content->addSubview(game);
        return game;
    }

    // The egg whose young shows (alpha not 0), or -1.
    static int shownYoung(const SmashEggView& game)
    {
        int shown = -1;
        for (int i = 0; i < 3; ++i) {
            if (game.chickImageView(i)->alpha() != 0) {
                EXPECT_EQ(shown, -1) << "two young shown";
                shown = i;
            }
        }
        return shown;
    }

    // Reads the first of the crack's three polylines, using the presentation value so that partial
    // drawing is visible.
    static double strokeEnd(const BreakLine& line)
    {
        return line.lines().front()->shapeLayer()->presentationStrokeEnd();
    }
};

} // namespace

TEST_F(SmashEggViewTest, AStrikeSwingsCracksAndRevealsOnTime)
{
    auto game = makeGame();
    auto hammer = game->hammerImageView();
    // The timeline that follows is: strike at 0.5 s, crack at 0.75 s, hammer home and crack half
    // drawn at 1.25 s, crack whole at 1.75 s, and young shown with taps back at 2.0 s.
    tapAt(270, 300); // egg 0, at 0 s
    EXPECT_FALSE(game->isUserInteractionEnabled());

    clock.advance(0.5); // on the strike frame, turned a quarter of a half turn
    EXPECT_EQ(hammer->presentation().center, QPointF(390, 129));
    EXPECT_EQ(hammer->presentation().bounds.size(), QSizeF(300, 128));
    // The angle recovered from the transform's m12 and m11 is the rotation, π/4 here.
    EXPECT_NEAR(std::atan2(hammer->presentation().transform.m12(), hammer->presentation().transform.m11()),
                M_PI / 4, 1e-9);
    EXPECT_FALSE(game->line());

    clock.advance(0.25); // 0.75 s: turned back, the crack appears
    EXPECT_TRUE(hammer->presentation().transform.isIdentity());
    ASSERT_TRUE(game->line());
    auto line = game->line();
    EXPECT_EQ(line->frame(), QRectF(132, 129, 250, 200));
    EXPECT_EQ(line->superview(), game.get());
    EXPECT_EQ(game->subviews().back(), line); // on top

    // Interaction is off during the strike, so this tap on egg 1 is dropped and not queued.
    tapAt(515, 300); // egg 1 while striking: not received
    clock.advance(0.25); // 1.0 s: the hammer half way home
    EXPECT_EQ(hammer->presentation().center, (QPointF(390, 129) + QPointF(924, 43)) / 2);
    clock.advance(0.25); // 1.25 s: home, and half the crack drawn
    EXPECT_EQ(hammer->presentationFrame(), QRectF(824, 0, 200, 86));
    EXPECT_NEAR(strokeEnd(*line), 0.5, 1e-9);

    clock.advance(0.5); // 1.75 s: the crack is whole, the young begins to show
    EXPECT_NEAR(strokeEnd(*line), 1.0, 1e-9);
    // The model alpha is already 1 while the presentation is still 0, which means the 0.25 s fade
    // has just begun.
    EXPECT_EQ(game->chickImageView(0)->presentation().alpha, 0.0);
    EXPECT_EQ(game->chickImageView(0)->alpha(), 1.0);
    EXPECT_FALSE(game->isUserInteractionEnabled());

    clock.advance(0.25); // 2.0 s
    EXPECT_EQ(game->chickImageView(0)->presentation().alpha, 1.0);
    EXPECT_FALSE(game->line());
    EXPECT_EQ(line->superview(), nullptr);
    EXPECT_TRUE(game->isUserInteractionEnabled());
    EXPECT_EQ(shownYoung(*game), 0); // the tap on egg 1 was lost
}

TEST_F(SmashEggViewTest, OnlyTapsStrictlyInsideAnEggsBoxStrikeIt)
{
    struct Case {
        double x, y;
        int egg;
    };
    // Boxes are strict: egg 0 spans x 180 to 360 and y 200 to 420, so (181, 201) hits while (180,
    // 300) and (270, 200) miss. Eggs 1 and 2 have their own boxes, and points between the boxes
    // miss.
    const Case cases[] = {
        {270, 300, 0}, {181, 201, 0},  {359, 419, 0},  {180, 300, -1}, {360, 300, -1}, {270, 200, -1},
        {270, 420, -1}, {515, 300, 1}, {441, 257, 1},  {589, 419, 1},  {440, 300, -1}, {515, 256, -1},
        {590, 300, -1}, {752, 350, 2}, {671, 281, 2},  {834, 419, 2},  {752, 280, -1}, {835, 350, -1},
        {400, 300, -1}, {630, 350, -1}, {752, 500, -1}, {100, 100, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(c.x).arg(c.y).toStdString());
        auto game = makeGame();
        tapAt(c.x, c.y);
        // Interaction is disabled only by a hit.
        EXPECT_EQ(game->isUserInteractionEnabled(), c.egg < 0);
        // 2.1 s covers the whole 2 s sequence.
        clock.advance(2.1);
        EXPECT_EQ(shownYoung(*game), c.egg);
        EXPECT_TRUE(game->isUserInteractionEnabled());
        // Removing each game keeps the next case's fresh game the only one receiving taps.
        game->removeFromSuperview();
    }
}

TEST_F(SmashEggViewTest, TheShownEggIgnoresTapsTheOthersHatchInstead)
{
    auto game = makeGame();
    tapAt(270, 300);
    clock.advance(2.1);
    ASSERT_EQ(shownYoung(*game), 0);

    // A tap on the egg whose young is already showing starts no hammer swing and leaves
    // interaction on.
    tapAt(300, 350); // egg 0 again, on the picture of its young
    EXPECT_TRUE(game->isUserInteractionEnabled());
    EXPECT_FALSE(game->hammerImageView()->hasRunningAnimations());

    tapAt(515, 300);
    clock.advance(1.9); // the young of egg 1 fades in over that of egg 0
    EXPECT_EQ(game->chickImageView(0)->alpha(), 1.0);
    EXPECT_EQ(game->chickImageView(1)->alpha(), 1.0);
    clock.advance(0.2); // then egg 0's is hidden
    EXPECT_EQ(shownYoung(*game), 1);

    tapAt(270, 300); // egg 0 can be struck again now
    clock.advance(2.1);
    EXPECT_EQ(shownYoung(*game), 0);
}

TEST_F(SmashEggViewTest, EachEggHasItsOwnCrackAndAnyOtherIndexIsEggTwo)
{
    struct Case {
        int index;
        QRectF frame;
        size_t points, points2, points3;
    };
    // Indexes 3 and -1 fall back to egg 2's frame and point counts.
    const Case cases[] = {
        {0, QRectF(132, 129, 250, 200), 25, 35, 22},
        {1, QRectF(382, 215, 250, 200), 17, 24, 16},
        {2, QRectF(630, 249, 250, 200), 12, 18, 18},
        {3, QRectF(630, 249, 250, 200), 12, 18, 18},
        {-1, QRectF(630, 249, 250, 200), 12, 18, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        BreakLine line(c.index);
        EXPECT_EQ(line.frame(), c.frame);
        EXPECT_EQ(line.points().size(), c.points);
        EXPECT_EQ(line.points2().size(), c.points2);
        EXPECT_EQ(line.points3().size(), c.points3);
        ASSERT_EQ(line.lines().size(), 3u);
        const std::vector<QPointF>* polylines[] = {&line.points(), &line.points2(), &line.points3()};
        for (size_t k = 0; k < 3; ++k) {
            // Every polyline leaves the trunk's top and is drawn through its points.
            EXPECT_EQ(polylines[k]->front(), QPointF(133, 0));
            const QPainterPath path = line.lines()[k]->shapeLayer()->path();
            // The path has one element per point, ending on the last point, and nothing is drawn
            // before the animation starts.
            ASSERT_EQ(size_t(path.elementCount()), polylines[k]->size());
            EXPECT_EQ(QPointF(path.elementAt(path.elementCount() - 1)), polylines[k]->back());
            EXPECT_NEAR(line.lines()[k]->shapeLayer()->presentationStrokeEnd(), 0.0, 1e-9);
        }
    }
    SmashEggView game(content->bounds());
    // Index 7 likewise shows egg 2's young.
    game.showChickForEggIndex(7); // the young of egg 2
    EXPECT_EQ(game.chickImageView(2)->alpha(), 1.0);
}

TEST_F(SmashEggViewTest, SnapshotOfEggZeroHalfCracked)
{
    auto game = makeGame();
    tapAt(270, 300);
    // At 1.25 s the crack is half drawn, as traced in the first test.
    clock.advance(1.25);
    ASSERT_TRUE(game->line());
    snapshot(QStringLiteral("SmashEggView-egg0-half-cracked.png"));
}
