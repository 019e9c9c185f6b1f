/*
 * Tests Carousel against one object that is both data source and delegate: it counts views made
 * and reused, answers option overrides and records drag and scroll events. The fixture puts a 1000
 * x 500 carousel at y 100 in a window. Items are 200 x 300 views tagged 100 + index, which is how
 * visibleIndexes and the reuse checks identify them. Placement is checked through an item's centre
 * converted into carousel coordinates, and animations are run to their end by advancing the
 * VirtualClock past the carousel's scroll or deceleration durations.
 */
#include "platform/Carousel.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace platform;

namespace {

// Items of 200 x 300 tagged 100 + their index; answers the options it was
// given and, for the custom type, pushes items back by 100 points per item
// of offset.
struct Source : CarouselDataSource, CarouselDelegate {
    int count = 0;
    int made = 0;
    std::vector<std::pair<int, bool>> asked; // index, with a view to reuse
    // Per-option overrides. Any option not listed is answered with the default the carousel passes
    // in.
    std::map<CarouselOption, double> options;
    std::vector<QString> events;

    int numberOfItemsInCarousel(Carousel&) override { return count; }
    // A view is created only when the carousel offers none to reuse, so made counts new views
    // while asked logs every request. Re-tagging the view makes a reused one report its new index.
    std::shared_ptr<View> viewForItemAtIndex(Carousel&, int index, std::shared_ptr<View> reusing) override
    {
        asked.emplace_back(index, reusing != nullptr);
        if (!reusing) {
            ++made;
            reusing = std::make_shared<View>(QRectF(0, 0, 200, 300));
        }
        reusing->setTag(100 + index);
        return reusing;
    }
    // For the Custom type: slides an item one item width per unit of offset and pushes it back 100
    // along z per unit, so a neighbour one step away sits 100 behind the centre plane.
    QMatrix4x4 itemTransformForOffset(Carousel& carousel, double offset, const QMatrix4x4& base) override
    {
        QMatrix4x4 t = base;
        t.translate(float(offset * carousel.itemWidth()), 0, float(-100 * std::abs(offset)));
        return t;
    }
    double valueForOption(Carousel&, CarouselOption option, double value) override
    {
        const auto it = options.find(option);
        return it == options.end() ? value : it->second;
    }
    void carouselWillBeginDragging(Carousel&) override { events.push_back("drag"); }
    void carouselWillBeginScrollingAnimation(Carousel&) override { events.push_back("scroll"); }
    void carouselDidEndScrollingAnimation(Carousel&) override { events.push_back("rest"); }
};

class CarouselTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->addSubview(carousel);
        carousel->setDataSource(&source);
        carousel->setDelegate(&source);
    }
    // Members are destroyed in reverse order, so source goes before carousel. Clearing the
    // carousel's pointers first keeps it from holding dangling pointers to source.
    void TearDown() override
    {
        carousel->setDataSource(nullptr);
        carousel->setDelegate(nullptr);
    }

    void load(int count, CarouselType type = CarouselType::Linear)
    {
        // The count is set before reloadData so the reload asks for the new number of items.
        source.count = count;
        carousel->setType(type);
        carousel->reloadData();
    }
    std::set<int> visibleIndexes() const
    {
        std::set<int> indexes;
        for (const auto& view : carousel->visibleItemViews()) {
            indexes.insert(view->tag() - 100);
        }
        return indexes;
    }
    // Where an item's centre shows in the carousel.
    QPointF shownCentre(int index) const
    {
        const auto view = carousel->itemViewAtIndex(index);
        // (-1, -1) marks an item that has no view, meaning it is not shown.
        return view ? view->convertPoint(view->bounds().center(), carousel.get()) : QPointF(-1, -1);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<Carousel> carousel = std::make_shared<Carousel>(QRectF(0, 100, 1000, 500));
    Source source;
};

} // namespace

TEST_F(CarouselTest, PerspectiveShrinksWhatLiesBehindTheCentrePlane)
{
    struct Case {
        const char* name;
        QVector3D translation;
        float scale;
        QPointF corner; // where the item point (100, 0) lands
    };
    // The expected points follow a divisor of 1 - z / 500. A z of -100 gives 1.2, and -250 gives
    // 1.5, so 400 becomes 400 / 1.5. A z of +250 gives 0.5, so the halved 50 lands at 100.
    const Case cases[] = {
        {"in the plane", {0, 0, 0}, 1, {100, 0}},
        {"moved aside", {250, 40, 0}, 1, {350, 40}},
        {"100 behind", {0, 0, -100}, 1, {100 / 1.2, 0}},
        {"aside and behind", {300, 0, -250}, 1, {400 / 1.5, 0}},
        {"halved in front", {0, 0, 250}, 0.5, {50 / 0.5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMatrix4x4 t;
        t.translate(c.translation);
        t.scale(c.scale, c.scale, 1);
        const QPointF p = Carousel::projectedTransform(t).map(QPointF(100, 0));
        EXPECT_NEAR(p.x(), c.corner.x(), 1e-4);
        EXPECT_NEAR(p.y(), c.corner.y(), 1e-4);
    }
}

TEST_F(CarouselTest, LinearItemsSitSideBySideAndOnlyThoseInSightAreAsked)
{
    source.options[CarouselOption::Spacing] = 1.25;
    load(20);
    // itemWidth stays the view's 200; Spacing affects only the distance between centres.
    EXPECT_DOUBLE_EQ(carousel->itemWidth(), 200);
    // 250 points apart: two items on either side of the centre reach into
    // the 1000 points; without wrapping there is none before item 0.
    EXPECT_EQ(visibleIndexes(), (std::set<int>{0, 1, 2}));
    // Item 0 sits at the carousel's middle, (500, 250), and item 1 sits 250 to its right.
    EXPECT_EQ(shownCentre(0), QPointF(500, 250));
    EXPECT_EQ(shownCentre(1), QPointF(750, 250));

    source.asked.clear();
    carousel->setScrollOffset(10);
    // At offset 10, items 8 to 12 sit 250 apart on either side of 500 and reach the edges. Item 9
    // lands at 250.
    EXPECT_EQ(visibleIndexes(), (std::set<int>{8, 9, 10, 11, 12}));
    EXPECT_EQ(shownCentre(9), QPointF(250, 250));
    EXPECT_EQ(carousel->currentItemIndex(), 10);
    // Views that went out of sight came back for the new items.
    EXPECT_EQ(source.made, 5);
    // Three views existed and five are now needed: the three that left sight were reused and two
    // were made, giving made 5.
    EXPECT_EQ(std::count_if(source.asked.begin(), source.asked.end(), [](auto& a) { return a.second; }), 3);
}

TEST_F(CarouselTest, ReloadHandsEveryShownViewBackForReuse)
{
    load(3);
    const int made = source.made;
    source.asked.clear();
    carousel->reloadData();
    // A reload makes no new views; each of the three shown views is handed back to the source.
    EXPECT_EQ(source.made, made);
    ASSERT_EQ(source.asked.size(), 3u);
    for (const auto& [index, reused] : source.asked) {
        EXPECT_TRUE(reused) << index;
    }

    source.count = 0;
    carousel->reloadData();
    EXPECT_TRUE(carousel->visibleItemViews().empty());
    // With no items, no views remain and currentItemIndex reports -1.
    EXPECT_EQ(carousel->currentItemIndex(), -1);
}

TEST_F(CarouselTest, ItemsFadeBeyondTheFadeOffsets)
{
    source.options = {{CarouselOption::Wrap, 1},
                      {CarouselOption::FadeMin, -0.5},
                      {CarouselOption::FadeMax, 0.5},
                      {CarouselOption::FadeRange, 3.0}};
    load(12, CarouselType::Custom);
    struct Row {
        double scrollOffset;
        int index;
        double alpha; // < 0: not shown
    };
    // Worked: alpha is 1 - (|offset| - 0.5) / 3 beyond 0.5. Scroll 2 gives 1 - 1.5 / 3 = 0.5, and
    // 3 gives 1/6. At 3.5 alpha reaches 0 and the item is not shown. With 12 items wrapped, scroll
    // 11 puts item 0 one step ahead, the same as scroll 1.
    const Row rows[] = {
        {0, 0, 1.0},    {0.5, 0, 1.0}, {1, 0, 1 - 0.5 / 3}, {2, 0, 0.5},
        {3, 0, 1 / 6.0}, {3.5, 0, -1},  {11, 0, 1 - 0.5 / 3}, // one before, going round
        {8.5, 0, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scrollOffset);
        carousel->setScrollOffset(r.scrollOffset);
        const auto view = carousel->itemViewAtIndex(r.index);
        if (r.alpha < 0) {
            EXPECT_EQ(view, nullptr);
        } else {
            ASSERT_NE(view, nullptr);
            // Alpha is set on the item's container, the view's superview, not on the item view
            // itself.
            EXPECT_NEAR(view->superview()->alpha(), r.alpha, 1e-9);
        }
    }
}

TEST_F(CarouselTest, NearestItemLiesInFrontAndTakesTheTouch)
{
    load(5, CarouselType::Custom);
    carousel->setScrollOffset(2);
    std::vector<View*> stack;
    // Containers are taken in subview order, and the last one is drawn frontmost.
    for (const auto& container : carousel->subviews()) {
        if (!container->subviews().empty()) {
            stack.push_back(container->subviews().front().get());
        }
    }
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_EQ(stack.back(), carousel->itemViewAtIndex(2).get());
    // Item 3 is one step away, so the source pushes it 100 back, and its container's divisor m33
    // is 1.2, as in the perspective test.
    EXPECT_DOUBLE_EQ(carousel->itemViewAtIndex(3)->superview()->transform().m33(), 1.2); // 100 behind
    // The neighbours overlap the centre item's edge; the touch goes to it.
    EXPECT_EQ(window->hitTest(QPointF(500 + 95, 350)), carousel->itemViewAtIndex(2).get());
}

TEST_F(CarouselTest, ADragComesToRestOnAWholeItem)
{
    struct Case {
        const char* name;
        bool wrap;
        double dragItems; // to the left, in item widths
        double seconds;
        int resting;
        bool decelerates; // moved on past the finger
    };
    // Six items, so the last index is 5. A slow drag rounds to the nearer item, 1.4 to 1 and 1.6
    // to 2. A flick runs on to 4, stops at 5 without wrapping, and with wrap carries past the end
    // round to 1.
    const Case cases[] = {
        {"slow drag settles back", false, 1.4, 3.0, 1, false},
        {"slow drag settles on", false, 1.6, 3.0, 2, true},
        {"flick runs on", false, 1.4, 0.3, 4, true},
        {"flick stops at the end", false, 3.0, 0.2, 5, true},
        {"flick goes round", true, 3.0, 0.2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.options = {{CarouselOption::Wrap, c.wrap ? 1 : 0}};
        load(6);
        carousel->setScrollOffset(0);
        source.events.clear();
        testsupport::pan(*carousel, QPointF(-200 * c.dragItems, 0), c.seconds, 30);
        // The pan raises drag and, on release, scroll. The animation runs on the virtual clock, so
        // the carousel is still scrolling here.
        EXPECT_EQ(source.events, (std::vector<QString>{"drag", "scroll"}));
        EXPECT_TRUE(carousel->isScrolling());
        if (c.decelerates) {
            // For decelerating cases, the offset right after release is not yet the resting item.
            EXPECT_GT(std::abs(c.resting - carousel->scrollOffset()), 0);
        }
        // Advancing past the longest deceleration guarantees the animation has ended and reported
        // rest.
        clock.advance(Carousel::kMaxDecelerationDuration + 0.1);
        EXPECT_EQ(source.events, (std::vector<QString>{"drag", "scroll", "rest"}));
        EXPECT_DOUBLE_EQ(carousel->scrollOffset(), c.resting);
        EXPECT_EQ(carousel->currentItemIndex(), c.resting);
        EXPECT_EQ(shownCentre(c.resting), QPointF(500, 250));
    }
}

TEST_F(CarouselTest, TheWheelTurnsAnItemANotchAndComesToRestAsADragDoes)
{
    const QPointF pointer(500, 350); // over the centre item
    struct Case {
        const char* name;
        bool wrap;
        Qt::KeyboardModifiers modifiers;
        bool sideways;
        std::vector<double> notches; // each taken by its own frame
        double resting;
    };
    // A notch towards the visitor goes onwards, whichever way the wheel turns.
    const Case cases[] = {
        {"a plain wheel", false, Qt::NoModifier, false, {-1}, 3},
        {"with Shift", false, Qt::ShiftModifier, false, {-1}, 3},
        {"sideways", false, Qt::NoModifier, true, {-1}, 3},
        {"back", false, Qt::NoModifier, false, {1}, 1},
        {"small turns add up to a notch", false, Qt::NoModifier, true, {-0.5, -0.5}, 3},
        {"a notch while it moves goes on from its target", false, Qt::NoModifier, false, {-1, -1}, 4},
        {"no further than the last item", false, Qt::NoModifier, false, {-5}, 5},
        {"round past the last when it wraps", true, Qt::NoModifier, false, {-5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.options = {{CarouselOption::Wrap, c.wrap ? 1 : 0}};
        load(6);
        carousel->setScrollOffset(2);
        source.events.clear();
        for (double notches : c.notches) {
            testsupport::wheel(*window, pointer, notches, c.modifiers, c.sideways);
            // Advancing by 0 runs what is due now, so the notch takes effect. The extra 0.05 lets
            // the next notch arrive while the carousel is still moving.
            clock.advance(0);
            clock.advance(0.05);
        }
        if (std::abs(c.notches.back()) >= 1) {
            EXPECT_TRUE(carousel->isScrolling()); // it moves at the next frame
        }
        clock.advance(Carousel::kScrollDuration + 0.1);
        ASSERT_FALSE(source.events.empty());
        EXPECT_EQ(source.events.front(), "scroll");
        EXPECT_EQ(source.events.back(), "rest");
        // Exactly one rest even with two notches, so a notch during motion extends the scroll
        // rather than ending it and starting another.
        EXPECT_EQ(std::count(source.events.begin(), source.events.end(), "rest"), 1);
        EXPECT_DOUBLE_EQ(carousel->scrollOffset(), c.resting);
        EXPECT_EQ(shownCentre(c.resting), QPointF(500, 250));
    }
    // One item has nowhere to turn: the wheel goes on to what holds it.
    load(1);
    EXPECT_FALSE(carousel->canScrollByWheel(Qt::Horizontal));
}

TEST_F(CarouselTest, WrappedOffsetsTakeTheShorterWayRound)
{
    source.options = {{CarouselOption::Wrap, 1}};
    load(5);
    // With five items wrapped, -1 is normalised to 4.
    carousel->setScrollOffset(-1); // one before item 0: item 4
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 4);
    EXPECT_DOUBLE_EQ(carousel->offsetForItemAtIndex(0), 1);
    // From 4, item 0 is one step forward and item 2 is two steps back, both shorter than the other
    // way round.
    EXPECT_DOUBLE_EQ(carousel->offsetForItemAtIndex(2), -2);
    carousel->scrollToItemAtIndex(1, true);
    clock.advance(Carousel::kScrollDuration);
    // Scrolling from 4 to item 1 passes 0 and ends at 1, the two-step way round.
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 1);
    EXPECT_EQ(source.events, (std::vector<QString>{"scroll", "rest"}));
}
