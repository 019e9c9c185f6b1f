/*
 * Drives a BearEatFoodView page through simulated touches and a test clock and checks what it
 * does: page 0's help run, which foods a drop over the plate takes, the buttons a finished page
 * shows and the plate's slide. The fixture builds each page from kPages into the content view and
 * records its two callbacks: the indices its buttons ask for in moves, and the help's end in
 * helpsFinished. Time moves only through clock.advance, so each check reads an animation at an
 * exact instant. dropFood then lets half a second pass so a food's return and fades end before the
 * next step.
 */
#include "GameTestSupport.h"

#include "study/BearEatFoodView.h"

#include <cmath>

namespace {

// The game's four pages as the look-and-study page builds them.
struct PageContent {
    const char* background;
    std::vector<int> foods; // picture numbers
    // Indices into foods, not picture numbers: page 1's {0, 2, 3} names pictures 7, 3 and 4.
    QList<int> right;       // indices of the right foods
};
const PageContent kPages[4] = {
    {"bear_back1.jpg", {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
    {"bear_back2.jpg", {7, 2, 3, 4, 5, 6}, {0, 2, 3}},
    {"bear_back3.jpg", {7, 2, 3, 4, 8, 9}, {0, 3, 5}},
    {"bear_back4.jpg", {10, 11, 12, 13, 14, 15}, {0, 3}},
};

const QPointF kOverPlate(40, 300);    // inside the drop region (0, 205, 85, 250)
const QPointF kBesidePlate(400, 300); // outside it

class BearEatFoodViewTest : public GameTest {
protected:
    // finishPage looks a page up in kPages by its tag(), so it relies on the page reporting the
    // index passed here as its last argument.
    std::shared_ptr<BearEatFoodView> makePage(int index)
    {
        const PageContent& c = kPages[index];
        std::vector<platform::Image> foods;
        for (int n : c.foods)
            foods.push_back(platform::Image::named(QStringLiteral("bear_food%1.png").arg(n)));
        auto page = std::make_shared<BearEatFoodView>(content->bounds(),
                                                      platform::Image::named(QString::fromLatin1(c.background)),
                                                      foods, c.right, index);
        page->setMoveToIndex([this](int k) { moves.push_back(k); });
        page->setDidFinishHelp([this] { ++helpsFinished; });
        content->addSubview(page);
        return page;
    }

    // Page 0 once its help is over.
    std::shared_ptr<BearEatFoodView> playablePageZero()
    {
        auto page = makePage(0);
        // Page 0's help is over by 3.26 s, so 3.3 s leaves it playable.
        clock.advance(3.3);
        return page;
    }

    QPointF foodCentre(const BearEatFoodView& page, int index) const
    {
        return page.foodViews().at(size_t(index))->frame().center();
    }

    void dropFood(const BearEatFoodView& page, int index, QPointF where = kOverPlate,
                  testsupport::DragEnd end = testsupport::DragEnd::Lift)
    {
        // The midpoint gives the drag at least one move between touching the food and reaching
        // where.
        drag({foodCentre(page, index), (foodCentre(page, index) + where) / 2, where}, end);
        clock.advance(0.5); // the food's way back, the fades
    }

    void finishPage(const BearEatFoodView& page)
    {
        // Only the right foods, each dropped over the plate in turn, which empties rightFoodTags.
        for (int index : kPages[page.tag()].right)
            dropFood(page, index);
    }

    std::vector<int> moves;
    int helpsFinished = 0;
};

} // namespace

TEST_F(BearEatFoodViewTest, PageZeroPlaysItsHelpAndTakesNoTouchesUntilItEnds)
{
    auto page = makePage(0);
    auto food1 = page->foodViews().at(1);
    const QRectF food1Start = food1->frame();
    const size_t children = page->subviews().size();
    auto quickDrop = [&] { drag({foodCentre(*page, 1), kOverPlate}, testsupport::DragEnd::Lift, 0.1); };

    // The drag itself takes 0.1 s, so the clock reads 0.1 s afterwards.
    quickDrop(); // at 0.1 s
    EXPECT_EQ(food1->frame(), food1Start);
    EXPECT_EQ(page->rightFoodTags(), (QList<int>{1, 2, 3}));

    clock.advance(0.9); // 1.0 s: the plate starts to slide in
    // The plate starts off the left edge at x -65.5 and ends at 65.
    EXPECT_EQ(page->bigPlate()->presentation().center.x(), -65.5);
    clock.advance(0.5); // 1.5 s: the plate is in and the help begins
    EXPECT_EQ(page->bigPlate()->presentation().center.x(), 65.0);
    EXPECT_EQ(page->statusLabel()->alpha(), 1.0);
    // The three helpers are added after the page's own children, so they sit at children, children
    // + 1 and children + 2.
    ASSERT_EQ(page->subviews().size(), children + 3); // dimming, food copy, hand
    auto dim = page->subviews()[children];
    auto copy = page->subviews()[children + 1];
    auto hand = page->subviews()[children + 2];
    EXPECT_EQ(dim->frame(), page->bounds());
    EXPECT_EQ(dim->backgroundColor(), QColor::fromRgbF(0, 0, 0, 0.5));
    EXPECT_EQ(copy->presentationFrame(), QRectF(26, 42, 95, 95));
    EXPECT_EQ(hand->presentationFrame(), QRectF(80, 80, 50, 50));
    // The real food 0 is hidden while its copy acts out the move.
    EXPECT_EQ(page->foodViews().at(0)->alpha(), 0.0);

    clock.advance(0.75); // halfway through the hand's drag
    // Half of the hand's final dy of 242.
    EXPECT_NEAR(hand->presentation().transform.dy(), 121, 1e-6);
    clock.advance(0.75); // 3.0 s: the food copy lies in the drop region
    // The copy has moved from (26, 42) by (-30, 242), the same shift as the hand's transform.
    EXPECT_EQ(copy->presentationFrame(), QRectF(-4, 284, 95, 95));
    EXPECT_EQ(hand->presentation().transform, QTransform::fromTranslate(-30, 242));

    clock.advance(0.1);
    // 3.1 s plus the 0.1 s drag.
    quickDrop(); // 3.2 s: still untouchable
    EXPECT_EQ(food1->frame(), food1Start);
    EXPECT_EQ(helpsFinished, 0);

    clock.advance(0.06); // 3.26 s
    EXPECT_EQ(helpsFinished, 1);
    EXPECT_TRUE(page->isUserInteractionEnabled());
    for (const auto& helper : {dim, copy, hand})
        EXPECT_EQ(helper->presentation().alpha, 0.0); // they stay, unseen
    EXPECT_EQ(page->foodViews().at(0)->presentation().alpha, 1.0);

    dropFood(*page, 1);
    EXPECT_EQ(page->rightFoodTags(), (QList<int>{2, 3}));
    EXPECT_EQ(helpsFinished, 1);
}

TEST_F(BearEatFoodViewTest, ARightFoodOverThePlateStaysThereScaledAndTheRestGoBack)
{
    // Unlike page 0, it has no help run to wait for.
    auto page = makePage(1); // touchable from creation; right indices 0, 2, 3
    page->showBigPlate();
    clock.advance(0.6);
    ASSERT_EQ(page->statusLabel()->alpha(), 1.0);

    struct Step {
        const char* what;
        int food;
        QPointF where;
        QList<int> rightLeft;
        size_t placed;
        double instruction;
        bool hidden;
    };
    // The instruction fades at the first drop over the plate, right or wrong, but not at a drop
    // beside it. A right food taken by the plate is hidden and shown instead as a copy in
    // placedFoods.
    const Step steps[] = {
        {"a right food released beside the plate", 0, kBesidePlate, {0, 2, 3}, 0, 1.0, false},
        {"a wrong food released over the plate", 1, kOverPlate, {0, 2, 3}, 0, 0.0, false},
        {"a right food released over the plate", 2, kOverPlate, {0, 3}, 1, 0.0, true},
        {"another one", 3, kOverPlate, {0}, 2, 0.0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        auto food = page->foodViews().at(size_t(s.food));
        const QRectF start = food->frame();
        dropFood(*page, s.food, s.where);
        EXPECT_EQ(page->rightFoodTags(), s.rightLeft);
        EXPECT_EQ(page->placedFoods().size(), s.placed);
        EXPECT_EQ(page->statusLabel()->alpha(), s.instruction);
        EXPECT_EQ(food->frame(), start); // carried back in every case
        EXPECT_EQ(food->transform(), QTransform());
        EXPECT_EQ(food->alpha(), 1.0);
        EXPECT_EQ(food->isHidden(), s.hidden);
    }
    // Placed foods stack down the plate, counted before each removal.
    const auto& placed = page->placedFoods();
    // Stacked 60 apart down the plate.
    EXPECT_EQ(placed[0]->center(), QPointF(40, 280));
    EXPECT_EQ(placed[1]->center(), QPointF(40, 340));
    EXPECT_EQ(placed[0]->bounds().size(), QSizeF(95, 95));
    // Drawn at 95 × 0.75 = 71.25.
    EXPECT_EQ(placed[0]->transform(), QTransform::fromScale(0.75, 0.75));
    EXPECT_EQ(placed[0]->image(), page->foodViews().at(2)->imageView()->image());
    // Right food 0 is still left, so the page is not done.
    EXPECT_EQ(page->nextBtn()->alpha(), 0.0);
}

TEST_F(BearEatFoodViewTest, ThroughThePlateWithoutLiftingOnlyDimsTheFood)
{
    auto page = makePage(1);
    auto food = page->foodViews().at(0);
    // Hold keeps the finger down over the plate, so nothing is released yet.
    drag({foodCentre(*page, 0), kOverPlate}, testsupport::DragEnd::Hold);
    clock.advance(0.3);
    EXPECT_EQ(food->alpha(), 0.5);
    EXPECT_EQ(food->transform(), QTransform::fromScale(1.5, 1.5));
    window->sendTouch(platform::TouchPhase::Moved, at(kBesidePlate));
    // Leaving the plate restores the food without an animation.
    EXPECT_EQ(food->alpha(), 1.0); // at once
    window->sendTouch(platform::TouchPhase::Ended, at(kBesidePlate));
    clock.advance(0.5);
    // The finger lifts beside the plate, so nothing is placed.
    EXPECT_TRUE(page->placedFoods().empty());
    EXPECT_EQ(page->rightFoodTags(), (QList<int>{0, 2, 3}));
    EXPECT_FALSE(food->isHidden());
}

TEST_F(BearEatFoodViewTest, ADonePageShowsItsButtonsAndTheyAskForTheNeighbours)
{
    struct Case {
        int page;
        bool next, previous;
    };
    // Page 0 has no previous page and page 3 has no next page, so those buttons stay unseen.
    const Case cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {3, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        moves.clear();
        // Page 0 takes touches only once its help is over.
        auto page = c.page == 0 ? playablePageZero() : makePage(c.page);
        finishPage(*page);
        EXPECT_TRUE(page->rightFoodTags().isEmpty());
        EXPECT_EQ(page->nextBtn()->alpha(), c.next ? 1.0 : 0.0);
        EXPECT_EQ(page->preBtn()->alpha(), c.previous ? 1.0 : 0.0);
        // Both buttons are tapped, but an unseen one adds nothing, and the expected order of next
        // then previous follows the order of the taps.
        testsupport::tap(*page->nextBtn());
        testsupport::tap(*page->preBtn());
        std::vector<int> expected;
        if (c.next)
            expected.push_back(c.page + 1);
        if (c.previous)
            expected.push_back(c.page - 1);
        EXPECT_EQ(moves, expected);
        // Removed so the next case's page is the only one under the touches.
        page->removeFromSuperview();
    }
}

TEST_F(BearEatFoodViewTest, ShowPlateSlidesThePlateInUnlessThePageIsDone)
{
    auto page = makePage(2);
    page->showPlate();
    // center() is the model value, which still reads -65.5 at 0.9 s; the check at 1.6 s reads
    // presentation instead.
    clock.advance(0.9);
    EXPECT_EQ(page->bigPlate()->center().x(), -65.5);
    clock.advance(0.7);
    EXPECT_EQ(page->bigPlate()->presentation().center.x(), 65.0);
    EXPECT_EQ(page->statusLabel()->alpha(), 1.0);

    finishPage(*page);
    // Sets the plate back off screen, so a showPlate on a done page can be seen to leave it there.
    page->bigPlate()->setCenter(QPointF(-65.5, page->bigPlate()->center().y()));
    page->showPlate();
    clock.advance(2.0);
    EXPECT_EQ(page->bigPlate()->center().x(), -65.5);
}

TEST_F(BearEatFoodViewTest, OddTouchesChangeNothingTheGameDoesNotName)
{
    auto page = makePage(1);
    // A cancelled drag over the plate places nothing.
    dropFood(*page, 0, kOverPlate, testsupport::DragEnd::Cancel);
    EXPECT_EQ(page->rightFoodTags(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(page->foodViews().at(0)->alpha(), 1.0);
    EXPECT_EQ(page->foodViews().at(0)->transform(), QTransform());

    // A second finger on another food neither moves nor drops it.
    const QPointF food0 = at(foodCentre(*page, 0));
    const QPointF food2 = at(foodCentre(*page, 2));
    window->sendTouches(platform::TouchPhase::Began, {food0});
    // A second finger starts on food 2 while the first still holds food 0.
    window->sendTouches(platform::TouchPhase::Began, {food0, food2});
    // The first finger goes beside the plate and the second over it, so only the second could have
    // dropped food 2.
    window->sendTouches(platform::TouchPhase::Moved, {at(kBesidePlate), at(kOverPlate)});
    window->sendTouches(platform::TouchPhase::Ended, {at(kBesidePlate), at(kOverPlate)});
    clock.advance(0.5);
    EXPECT_EQ(page->rightFoodTags(), (QList<int>{0, 2, 3}));
    EXPECT_FALSE(page->foodViews().at(2)->isHidden());

    // A missing picture draws nothing and the food still plays.
    auto blank = std::make_shared<BearEatFoodView>(content->bounds(), platform::Image(),
                                                   std::vector<platform::Image>{platform::Image()}, QList<int>{0}, 1);
    page->removeFromSuperview();
    content->addSubview(blank);
    dropFood(*blank, 0);
    EXPECT_TRUE(blank->rightFoodTags().isEmpty());
    // Its only right food has been eaten, so the page is done and shows next.
    EXPECT_EQ(blank->nextBtn()->alpha(), 1.0);
}

TEST_F(BearEatFoodViewTest, SnapshotOfPageZeroWithTwoFoodsOnThePlate)
{
    auto page = playablePageZero();
    ASSERT_EQ(page->statusLabel()->alpha(), 1.0);
    snapshot(QStringLiteral("BearEatFoodView-page0-instruction.png"));
    dropFood(*page, 1);
    dropFood(*page, 3);
    // Food 5 is not among page 0's right foods 1, 2 and 3.
    dropFood(*page, 5); // a wrong one goes back
    ASSERT_EQ(page->placedFoods().size(), 2u);
    snapshot(QStringLiteral("BearEatFoodView-page0-two-placed.png"));
}
