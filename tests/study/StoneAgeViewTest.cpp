/*
 * Tests a matching game of ten pictures set in two arcs of five columns. It covers the layout and
 * hit-testing, a guiding help animation that blocks touches until about 2.76 s, which drags record
 * a pair, how the moving line and the enlargement follow the finger, and a rendered snapshot of
 * the drawn lines. Each test builds a fresh view through makeGame, which adds it to the content
 * view. Drags go through the fixture's drag helper with points in the game's coordinates, and
 * results are read back from paths().
 */
#include "GameTestSupport.h"

#include "study/StoneAgeView.h"

namespace {

using Pair = std::pair<QPointF, QPointF>;

// Picture centres: top c and bottom c of column c.
const QPointF kTop[] = {{177, 227}, {346, 189}, {515, 173}, {684, 189}, {854, 227}};
const QPointF kBottom[] = {{177, 431}, {346, 469}, {515, 485}, {684, 469}, {854, 431}};
// Columns are counted from 1, so column 1 maps to kTop[0]; a column outside 1..5 reads past the
// arrays.
QPointF top(int c) { return kTop[c - 1]; }
QPointF bottom(int c) { return kBottom[c - 1]; }
// y 329 lies between the top pictures' lower edge (227 + 62.5 = 289.5) and the bottom pictures'
// upper edge (431 - 62.5 = 368.5), so no picture covers it.
const QPointF kBackground(515, 329); // between the rows, on no picture

class StoneAgeViewTest : public GameTest {
protected:
    std::shared_ptr<StoneAgeView> makeGame(bool playable = true)
    {
        auto game = std::make_shared<StoneAgeView>(content->bounds());
        content->addSubview(game);
        // Advancing 2.8 s runs past the help, which enables touches between 2.7 s and 2.76 s, so a
        // playable game accepts drags at once.
        if (playable)
            clock.advance(2.8);
        return game;
    }

    // Every picture shown at its own size again.
    static bool allAtRest(const StoneAgeView& game)
    {
        // Reads the presentation transform, the state shown on screen mid-animation, not the model
        // value.
        for (const auto& image : game.images()) {
            if (!image->presentation().transform.isIdentity())
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(StoneAgeViewTest, PicturesStandInTheirArcsInHitTestOrder)
{
    auto game = makeGame(false);
    ASSERT_EQ(game->images().size(), 10u);
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        // Pictures are stored column by column, top then bottom: column 3 gives indices 4 and 5,
        // tagged 3 and 8.
        const auto& upper = game->images()[size_t(2 * (c - 1))];
        const auto& lower = game->images()[size_t(2 * (c - 1) + 1)];
        EXPECT_EQ(upper->tag(), c);
        EXPECT_EQ(lower->tag(), c + 5);
        // A 125-point square centred on the picture's point: top 1 at (177, 227) gives the origin
        // (114.5, 164.5).
        EXPECT_EQ(upper->frame(), QRectF(top(c) - QPointF(62.5, 62.5), QSizeF(125, 125)));
        EXPECT_EQ(lower->center(), bottom(c));
        EXPECT_EQ(game->imageViewContainsThePoint(top(c)), upper);
    }
    EXPECT_FALSE(game->imageViewContainsThePoint(kBackground));
}

TEST_F(StoneAgeViewTest, TheHelpDrawsDownwardsAndTouchesWaitForItsEnd)
{
    auto game = makeGame(false);
    const size_t pictures = game->subviews().size();
    // After 1.0 s three helpers are appended after the pictures, in the order dimming, bar, hand.
    clock.advance(1.0);
    ASSERT_EQ(game->subviews().size(), pictures + 3); // dimming, bar, hand
    auto dim = game->subviews()[pictures];
    auto bar = game->subviews()[pictures + 1];
    auto hand = game->subviews()[pictures + 2];
    // The bar starts one point left of top 1's centre, 2 points wide and 0 high, and grows
    // downwards from there.
    EXPECT_EQ(bar->presentationFrame(), QRectF(176, 227, 2, 0));

    clock.advance(0.2);
    // Starts at 1.2 s and lasts 0.2 s, so the whole drag falls inside the help.
    drag({top(1), bottom(4)}, testsupport::DragEnd::Lift, 0.2); // 1.4 s: untouchable
    EXPECT_TRUE(game->paths().empty());

    clock.advance(1.1); // 2.5 s: the line reaches bottom 1
    // 204 is 431 - 227, the distance from top 1's centre to bottom 1's centre; the hand moves down
    // by the same amount.
    EXPECT_EQ(bar->presentationFrame(), QRectF(176, 227, 2, 204));
    EXPECT_EQ(hand->presentation().transform, QTransform::fromTranslate(0, 204));
    EXPECT_FALSE(game->isUserInteractionEnabled());
    clock.advance(0.2);
    drag({top(1), bottom(4)}, testsupport::DragEnd::Lift, 0.0); // 2.7 s: still untouchable
    EXPECT_TRUE(game->paths().empty());

    clock.advance(0.06); // 2.76 s
    EXPECT_TRUE(game->isUserInteractionEnabled());
    // Once the help ends, its three views stay in the hierarchy but fade to alpha 0.
    for (const auto& helper : {dim, bar, hand})
        EXPECT_EQ(helper->presentation().alpha, 0.0); // they stay, unseen
    drag({top(1), bottom(4)});
    EXPECT_EQ(game->paths().size(), 1u);
}

TEST_F(StoneAgeViewTest, ADragLinksARightPairJudgedByTheLastPictureOfTheOtherRow)
{
    struct Case {
        const char* name;
        std::vector<QPointF> path;
        testsupport::DragEnd end;
        std::vector<Pair> paths;
    };
    // The pair is judged by the last picture of the other row crossed, so crossing a right target
    // and then a wrong one gives no pair. Leaving every picture after a target keeps the pair, the
    // same column or the same row gives none, a drag begun on the background never starts, and a
    // cancelled drag records nothing.
    const Case cases[] = {
        {"top 1 to bottom 4", {top(1), kBackground, bottom(4)}, testsupport::DragEnd::Lift,
         {{top(1), bottom(4)}}},
        {"bottom 4 to top 1", {bottom(4), kBackground, top(1)}, testsupport::DragEnd::Lift,
         {{bottom(4), top(1)}}},
        {"top 3 to bottom 1", {top(3), bottom(1)}, testsupport::DragEnd::Lift, {{top(3), bottom(1)}}},
        {"straight below", {top(1), bottom(1)}, testsupport::DragEnd::Lift, {}},
        {"the same row", {top(1), top(2)}, testsupport::DragEnd::Lift, {}},
        {"across a target and out", {top(1), bottom(4), QPointF(684, 600)}, testsupport::DragEnd::Lift,
         {{top(1), bottom(4)}}},
        {"across a target onto a wrong one", {top(3), bottom(1), bottom(2)}, testsupport::DragEnd::Lift, {}},
        {"from the background", {kBackground, top(1), bottom(4)}, testsupport::DragEnd::Lift, {}},
        {"cancelled", {top(1), bottom(4)}, testsupport::DragEnd::Cancel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh game for each case keeps recorded pairs from building up; it is removed at the
        // end of the loop.
        auto game = makeGame();
        drag(c.path, c.end);
        EXPECT_EQ(game->paths(), c.paths);
        // The moving line and the drag are gone; the pictures shrink back.
        EXPECT_TRUE(game->twoUsedPoints().empty());
        EXPECT_FALSE(game->beginImageView());
        EXPECT_FALSE(game->lastImageView());
        // 0.3 s lets the enlarged pictures animate back to their own size.
        clock.advance(0.3);
        EXPECT_TRUE(allAtRest(*game));
        game->removeFromSuperview();
    }
}

TEST_F(StoneAgeViewTest, WhileDrawingTheLineFollowsTheFingerAndOnlyTheOtherRowIsTargeted)
{
    auto game = makeGame();
    // Hold keeps the finger down, so the drag stays open for the checks that follow.
    drag({top(1), top(2), QPointF(600, 330)}, testsupport::DragEnd::Hold);
    clock.advance(0.3);
    EXPECT_EQ(game->beginImageView()->tag(), 1);
    EXPECT_FALSE(game->lastImageView()); // top 2 was crossed, but it is of the same row
    // The moving line runs from the start picture's centre to the finger's current point; crossed
    // pictures add no points.
    EXPECT_EQ(game->twoUsedPoints(), (std::vector<QPointF>{top(1), QPointF(600, 330)}));
    const auto& top1 = game->images()[0];
    // Scaled by 1.2, the half-width becomes 75, so a point 70 to the right of top 1 is inside the
    // picture, although it lies outside the 62.5 of its rest size.
    EXPECT_EQ(top1->presentation().transform, QTransform::fromScale(1.2, 1.2));
    // Enlarged, the picture catches touches over its larger area.
    EXPECT_EQ(game->imageViewContainsThePoint(top(1) + QPointF(70, 0)), top1);

    window->sendTouch(platform::TouchPhase::Moved, at(bottom(4)));
    clock.advance(0.3);
    // Bottom 4 has tag 4 + 5 = 9 and image index 2 * 3 + 1 = 7.
    EXPECT_EQ(game->lastImageView()->tag(), 9);
    EXPECT_EQ(game->images()[7]->presentation().transform, QTransform::fromScale(1.2, 1.2));
    // A second finger neither starts a drag nor ends this one.
    window->sendTouches(platform::TouchPhase::Began, {at(bottom(4)), at(top(5))});
    window->sendTouches(platform::TouchPhase::Moved, {at(bottom(4)), at(bottom(3))});
    EXPECT_EQ(game->beginImageView()->tag(), 1);
    EXPECT_EQ(game->lastImageView()->tag(), 9);
    // The pair is recorded from the first finger's drag; the second finger's last point, bottom 3,
    // changes nothing.
    window->sendTouches(platform::TouchPhase::Ended, {at(bottom(4)), at(bottom(3))});
    EXPECT_EQ(game->paths(), (std::vector<Pair>{{top(1), bottom(4)}}));
    clock.advance(0.3);
    // Once the picture has shrunk back, the same point misses it.
    EXPECT_FALSE(game->imageViewContainsThePoint(top(1) + QPointF(70, 0)));
}

TEST_F(StoneAgeViewTest, SnapshotWithTwoRedLinesUnderThePictures)
{
    auto game = makeGame();
    drag({top(1), bottom(4)});
    // The same pair dragged twice is stored as two entries.
    drag({top(1), bottom(4)}); // the same pair again: two entries, one line
    drag({bottom(1), top(3)});
    clock.advance(0.3);
    EXPECT_EQ(game->paths().size(), 3u);
    snapshot(QStringLiteral("StoneAgeView-two-lines.png"));
    const QImage shot = window->snapshot();
    const QPointF middle = at((top(1) + bottom(4)) / 2);
    // The midpoint of top 1 and bottom 4 is (430.5, 348). The slope from top 1 to bottom 4 is 242
    // / 507, about 0.48, so the point (10, 5) from top 1's centre lies on the line but inside the
    // picture, which must cover it.
    EXPECT_EQ(QColor(shot.pixel(middle.toPoint())), QColor(255, 0, 0));
    // Under the pictures: the line does not cross the start picture's middle.
    EXPECT_NE(QColor(shot.pixel(at(top(1) + QPointF(10, 5)).toPoint())), QColor(255, 0, 0));
}
