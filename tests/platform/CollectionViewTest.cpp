/*
 * Tests CollectionView with flow and waterfall layouts, each view built by the fixture inside a
 * window and driven by a virtual clock. Items serves as both data source and delegate: it answers
 * the item count, fills each dequeued cell by writing the item's text into its label tagged 2, and
 * records every request, selection and scroll callback in counters that the tests read back.
 * Frames are checked through layout attributes, so off-screen items are covered too. Visible
 * cells, cell reuse and animations are checked through the view itself and the clock.
 */
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

namespace {

// Items named by text, shown in cells with a label tagged 2; sizes and the
// header come from the delegate when given.
struct Items : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
    QStringList items;
    // Per-item sizes keyed by item index. An index missing from the map yields nullopt, and the
    // item then gets the layout's own item size.
    std::map<int, QSizeF> sizes;
    // Unset by default, so no header size is returned unless a test sets one.
    std::optional<QSizeF> headerSize;
    // Counts calls to cellForItemAtIndexPath. Tests reset it to zero so that it counts only the
    // requests that follow an update.
    int cellRequests = 0;
    int headerRequests = 0;
    // Index paths in the order the delegate heard of them, so a test can check both the new
    // selection and the one it replaced.
    std::vector<IndexPath> selected, deselected;
    int scrolls = 0, scrollAnimationsEnded = 0, deceleratingEnded = 0;

    int numberOfItemsInSection(CollectionView&, int) override { return int(items.size()); }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& ip) override
    {
        ++cellRequests;
        auto cell = cv.dequeueReusableCell(QStringLiteral("Cell"), ip);
        // The label tagged 2 gets the text at items[item], which lets textOf read back which item
        // a cell shows.
        std::static_pointer_cast<Label>(cell->viewWithTag(2))->setText(items[ip.item()]);
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElementOfKind(CollectionView& cv, const QString& kind,
                                                                              const IndexPath& ip) override
    {
        ++headerRequests;
        // make registers only the header kind, under the identifier Header.
        return cv.dequeueReusableSupplementaryView(kind, QStringLiteral("Header"), ip);
    }
    std::optional<QSizeF> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& ip) override
    {
        auto it = sizes.find(ip.item());
        return it == sizes.end() ? std::nullopt : std::optional<QSizeF>(it->second);
    }
    std::optional<QSizeF> referenceSizeForHeaderInSection(CollectionView&, CollectionViewLayout&, int) override
    {
        return headerSize;
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { selected.push_back(ip); }
    void didDeselectItemAtIndexPath(CollectionView&, const IndexPath& ip) override { deselected.push_back(ip); }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++scrollAnimationsEnded; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++deceleratingEnded; }
};

// Reads a cell's label text for assertions. It returns a marker string instead of failing when the
// cell is null or has no label tagged 2.
QString textOf(const std::shared_ptr<CollectionViewCell>& cell)
{
    if (!cell) {
        return QStringLiteral("<none>");
    }
    auto label = std::dynamic_pointer_cast<Label>(cell->viewWithTag(2));
    return label ? label->text() : QStringLiteral("<no label>");
}

// Builds "item 0" up to "item count-1"; a count of 0 gives an empty list.
QStringList names(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << QStringLiteral("item %1").arg(i);
    }
    return out;
}

// Reports a content height of at least 500.
class TallFlowLayout : public CollectionViewFlowLayout {
public:
    // Takes the flow layout's height and raises it to 500 when smaller, keeping the width. A
    // single item in a 300-point view therefore still yields content 500 tall.
    QSizeF collectionViewContentSize() const override
    {
        const QSizeF s = CollectionViewFlowLayout::collectionViewContentSize();
        return QSizeF(s.width(), std::max(s.height(), 500.0));
    }
};

class CollectionViewTest : public ::testing::Test {
protected:
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    Items data;
    // The registered cell factory increments it, so it counts cells created rather than cells
    // dequeued. The reuse tests put an upper bound on it.
    int cellsMade = 0;

    std::shared_ptr<CollectionView> make(const QRectF& frame, std::shared_ptr<CollectionViewLayout> layout)
    {
        auto cv = std::make_shared<CollectionView>(frame, std::move(layout));
        // Each new cell gets an 80 by 20 label tagged 2 in its content view. Both
        // cellForItemAtIndexPath and textOf depend on that tag.
        cv->registerCell(QStringLiteral("Cell"), [this] {
            ++cellsMade;
            auto cell = std::make_shared<CollectionViewCell>();
            auto label = std::make_shared<Label>(QRectF(0, 0, 80, 20));
            label->setTag(2);
            cell->contentView()->addSubview(label);
            return cell;
        });
        cv->registerSupplementaryClass<CollectionReusableView>(CollectionView::elementKindSectionHeader(),
                                                              QStringLiteral("Header"));
        // data serves as both data source and delegate, so sizes, headers and callbacks all come
        // from the same Items.
        cv->setDataSource(&data);
        cv->setDelegate(&data);
        window->addSubview(cv);
        // Lays the view out before returning, so frames, content size and visible cells are ready
        // for the first assertion.
        cv->layoutIfNeeded();
        return cv;
    }

    // Builds a flow layout whose inset defaults to zero on every side. The expected frames below
    // read the insets as top, left, bottom, right.
    static std::shared_ptr<CollectionViewFlowLayout> flow(CollectionViewScrollDirection direction, QSizeF item,
                                                          double lineSpacing, double itemSpacing, EdgeInsets inset = {})
    {
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setScrollDirection(direction);
        layout->setItemSize(item);
        layout->setMinimumLineSpacing(lineSpacing);
        layout->setMinimumInteritemSpacing(itemSpacing);
        layout->setSectionInset(inset);
        return layout;
    }

    static std::vector<QRectF> frames(CollectionView& cv)
    {
        std::vector<QRectF> out;
        for (int i = 0; i < cv.numberOfItemsInSection(0); ++i) {
            // Reads layout attributes rather than cells, so it also reports frames for items that
            // are off screen and have no cell.
            out.push_back(cv.layoutAttributesForItemAtIndexPath(IndexPath::forItem(i, 0))->frame);
        }
        return out;
    }

    // Returns visible item numbers in the order indexPathsForVisibleItems gives them. The tests
    // compare them with ascending lists.
    std::vector<int> visibleItems(CollectionView& cv)
    {
        std::vector<int> out;
        for (auto& ip : cv.indexPathsForVisibleItems()) {
            out.push_back(ip.item());
        }
        return out;
    }
};

} // namespace

TEST_F(CollectionViewTest, VerticalFlowFillsRowsBetweenTheInsetsAndCentresALoneItem)
{
    struct Case {
        const char* name;
        std::vector<QSizeF> sizes;
        std::vector<QRectF> frames;
        double contentHeight;
    };
    // 400 wide, insets 10 left and right: 380 for a row; spacing 10 / 20.
    const Case cases[] = {
        {"three fit, spread to the edges",
         {{100, 50}, {100, 50}, {100, 50}},
         {{10, 5, 100, 50}, {150, 5, 100, 50}, {290, 5, 100, 50}},
         5 + 50 + 5},
        {"a fourth wraps and, alone, is centred",
         {{100, 50}, {100, 50}, {100, 50}, {100, 30}},
         {{10, 5, 100, 50}, {150, 5, 100, 50}, {290, 5, 100, 50}, {150, 75, 100, 30}},
         5 + 50 + 20 + 30 + 5},
        {"items of one row share its middle",
         {{180, 40}, {180, 80}},
         {{10, 25, 180, 40}, {210, 5, 180, 80}},
         5 + 80 + 5},
        {"a row as wide as the room keeps one item",
         {{380, 60}, {380, 60}},
         {{10, 5, 380, 60}, {10, 85, 380, 60}},
         5 + 60 + 20 + 60 + 5},
        {"no items: no insets", {}, {}, 0},
    };
    // Every case reuses the same fixture. Items and sizes are therefore replaced at the start of
    // each pass, and the view is removed from the window at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.items = names(int(c.sizes.size()));
        data.sizes.clear();
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            data.sizes[int(i)] = c.sizes[i];
        }
        auto cv = make(QRectF(0, 0, 400, 300),
                       flow(CollectionViewScrollDirection::Vertical, {50, 50}, 20, 10, {5, 10, 5, 10}));
        // Trace of the first case: three items take 300 of the 380-point row, so the 80 points
        // left over widen the two gaps from 10 to 40, giving x 10, 150 and 290. A lone fourth item
        // is centred at (400 - 100) / 2 = 150 on a second row at 5 + 50 + 20 = 75. In the third
        // case the row is 80 tall, so the 40-point item sits at 5 + (80 - 40) / 2 = 25.
        EXPECT_EQ(frames(*cv), c.frames);
        // The content width stays the view's 400. The height adds the tallest item of each row,
        // the line spacing between rows and both vertical insets, and it is 0 when there are no
        // items.
        EXPECT_EQ(cv->contentSize(), QSizeF(400, c.contentHeight));
        cv->removeFromSuperview();
    }
}

TEST_F(CollectionViewTest, HeaderComesFirstAndIsAskedForAgainAfterAReload)
{
    data.items = names(2);
    // The header is given a width of 0, yet its expected frame is 400 wide: in a vertical flow the
    // header spans the view.
    data.headerSize = QSizeF(0, 120);
    auto cv = make(QRectF(0, 0, 400, 300), flow(CollectionViewScrollDirection::Vertical, {400, 100}, 0, 0));
    const IndexPath first = IndexPath::forItem(0, 0);
    auto header = cv->supplementaryViewForElementKind(CollectionView::elementKindSectionHeader(), first);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame(), QRectF(0, 0, 400, 120));
    EXPECT_EQ(header->reuseIdentifier(), "Header");
    // Items start below the 120-point header, at y 120 and 120 + 100 = 220.
    EXPECT_EQ(frames(*cv), (std::vector<QRectF>{{0, 120, 400, 100}, {0, 220, 400, 100}}));
    EXPECT_EQ(data.headerRequests, 1);

    // An update keeps the header; a reload asks for it again; scrolling it
    // out of view and back asks again too.
    data.items << "new";
    cv->insertItemsAtIndexPaths({IndexPath::forItem(2, 0)});
    EXPECT_EQ(data.headerRequests, 1);
    cv->reloadData();
    EXPECT_EQ(data.headerRequests, 2);
    // At offset 200 the view shows y 200 to 500, which lies below the whole header (0 to 120), so
    // no header view is returned. Going back to offset 0 makes the view ask the delegate for the
    // header a third time.
    cv->setContentOffset(QPointF(0, 200));
    EXPECT_EQ(cv->supplementaryViewForElementKind(CollectionView::elementKindSectionHeader(), first), nullptr);
    cv->setContentOffset(QPointF(0, 0));
    EXPECT_EQ(data.headerRequests, 3);
}

TEST_F(CollectionViewTest, HorizontalDateStripShowsOnlyTheDaysInViewAndScrollsToOne)
{
    // 365 days of 90 points in a strip ten days wide, spacing 0.
    data.items = names(365);
    // Ten 90-point days fill the 900-point strip exactly, so only ten cells are made at first.
    auto cv = make(QRectF(0, 0, 900, 90), flow(CollectionViewScrollDirection::Horizontal, {90, 90}, 0, 0));
    EXPECT_EQ(cv->contentSize(), QSizeF(365 * 90, 90));
    EXPECT_EQ(frames(*cv)[200], QRectF(200 * 90, 0, 90, 90));
    EXPECT_EQ(cv->visibleCells().size(), 10u);
    EXPECT_EQ(cellsMade, 10);

    data.scrolls = 0;
    cv->scrollToItemAtIndexPath(IndexPath::forItem(100, 0), CollectionViewScrollPosition::CenteredHorizontally, true);
    // The check runs before each tick, so it confirms the animation has not ended during the first
    // nine tenths. The extra 0.05 seconds after the loop lets it finish.
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(data.scrollAnimationsEnded, 0);
        clock.advance(ScrollView::kScrollAnimationDuration / 10);
    }
    clock.advance(0.05);
    EXPECT_EQ(data.scrollAnimationsEnded, 1);
    EXPECT_GT(data.scrolls, 1);
    // To centre item 100: its centre is at 100 * 90 + 45 = 9045, and subtracting half the
    // 900-point width gives offset 8595.
    EXPECT_EQ(cv->contentOffset(), QPointF(100 * 90 + 45 - 450, 0));
    EXPECT_EQ(textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(100, 0))), "item 100");
    EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)), nullptr);
    // Cells that left the strip were used again: at most one more for the
    // column cut in two at each end.
    EXPECT_LE(cellsMade, 11);

    // The last day cannot be centred: the strip stops at its end.
    cv->scrollToItemAtIndexPath(IndexPath::forItem(364, 0), CollectionViewScrollPosition::CenteredHorizontally, false);
    // Centring day 364 would need offset 32805 - 450 = 32355. That is past the largest offset,
    // 32850 - 900 = 31950, so the scroll stops at 31950.
    EXPECT_EQ(cv->contentOffset(), QPointF(365 * 90 - 900, 0));
}

TEST_F(CollectionViewTest, PageSizedItemsPageOneAtATime)
{
    data.items = names(4);
    auto cv = make(QRectF(0, 0, 600, 400), flow(CollectionViewScrollDirection::Horizontal, {600, 400}, 0, 0));
    cv->setPagingEnabled(true);
    EXPECT_EQ(frames(*cv)[2], QRectF(1200, 0, 600, 400));
    testsupport::pan(*cv, QPointF(-200, 0), 0.4);
    clock.advance(1.0);
    // After the pan and one second of clock time, the view rests on the page boundary at 600, one
    // page on, and reports the end of deceleration exactly once.
    EXPECT_EQ(cv->contentOffset(), QPointF(600, 0));
    EXPECT_EQ(data.deceleratingEnded, 1);
    EXPECT_EQ(textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(1, 0))), "item 1");
}

TEST_F(CollectionViewTest, WaterfallPutsEachItemIntoTheShortestColumnLeftmostOnATie)
{
    // 3 columns of 100 in 400 points: insets 20 left and right, spacing 30;
    // 10 between items of a column, 8 above and below.
    data.items = names(6);
    const double heights[] = {100, 50, 50, 30, 60, 10};
    for (int i = 0; i < 6; ++i) {
        // The 197-point width is wider than a column, and the expected frames cut it to the
        // 100-point column width.
        data.sizes[i] = QSizeF(197, heights[i]);
    }
    auto layout = std::make_shared<CollectionViewWaterfallLayout>();
    layout->setColumnCount(3);
    layout->setSectionInset({8, 20, 8, 20});
    layout->setMinimumColumnSpacing(30);
    layout->setMinimumInteritemSpacing(10);
    auto cv = make(QRectF(0, 0, 400, 600), layout);
    // Width 400 minus insets of 20 + 20 leaves 360. Taking away two column gaps of 30 leaves 300
    // for three columns of 100 each, at x 20, 150 and 280.
    EXPECT_EQ(layout->columnWidth(), 100);
    const std::vector<QRectF> expected{
        {20, 8, 100, 100},  // every column empty: the leftmost
        {150, 8, 100, 50},  // columns 1 and 2 tie: the left one
        {280, 8, 100, 50},
        {150, 68, 100, 30}, // 1 and 2 tie again at 68
        {280, 68, 100, 60}, // then 2 is the shortest
        {150, 108, 100, 10}, // column 0 ends at 118, column 1 at 108
    };
    EXPECT_EQ(frames(*cv), expected);
    // The tallest column is column 2: 68 + 60, then the bottom inset.
    EXPECT_EQ(cv->contentSize(), QSizeF(400, 128 + 8));
}

TEST_F(CollectionViewTest, WaterfallItemsNarrowerThanTheirColumnKeepTheirWidth)
{
    // The forum's grid: 3 columns of 198 in 754 points (insets 60, spacing
    // 20) and cards of 197; a size of no width fills the column.
    data.items = names(4);
    data.sizes[0] = QSizeF(197, 100);
    data.sizes[1] = QSizeF(197, 80);
    data.sizes[2] = QSizeF(0, 60);
    data.sizes[3] = QSizeF(197, 40);
    auto layout = std::make_shared<CollectionViewWaterfallLayout>();
    layout->setColumnCount(3);
    layout->setSectionInset({8, 60, 8, 60});
    layout->setMinimumColumnSpacing(20);
    auto cv = make(QRectF(0, 0, 754, 600), layout);
    // Width 754 minus insets of 60 + 60 leaves 634. Taking away two gaps of 20 leaves 594, so each
    // column is 198 wide, at x 60, 278 and 496.
    EXPECT_EQ(layout->columnWidth(), 198);
    const std::vector<QRectF> expected{
        {60, 8, 197, 100},
        {278, 8, 197, 80},
        {496, 8, 198, 60},
        {496, 78, 197, 40},
    };
    // Item 3 goes to column 2, whose 60-point item ends highest, at 68. Its y of 78 implies a
    // 10-point gap between items, although this test sets no interitem spacing.
    EXPECT_EQ(frames(*cv), expected);
}

TEST_F(CollectionViewTest, ALayoutMayReportATallerContent)
{
    data.items = names(1);
    auto cv = make(QRectF(0, 0, 400, 300), std::make_shared<TallFlowLayout>());
    EXPECT_EQ(cv->contentSize(), QSizeF(400, 500));
    // The largest offset is content height minus view height: 500 - 300 = 200.
    EXPECT_EQ(cv->maximumContentOffset(), QPointF(0, 200));
}

TEST_F(CollectionViewTest, TapSelectsAnItemAndTheNextTapMovesTheSelection)
{
    data.items = names(6);
    // Items 190 wide fit two to a 400-point row, so the six items fill three rows of 290 points in
    // all, and every item is visible.
    auto cv = make(QRectF(0, 0, 400, 300), flow(CollectionViewScrollDirection::Vertical, {190, 90}, 10, 10));
    testsupport::tap(*cv->cellForItemAtIndexPath(IndexPath::forItem(3, 0)));
    ASSERT_EQ(data.selected.size(), 1u);
    EXPECT_EQ(data.selected[0].item(), 3);
    EXPECT_TRUE(cv->cellForItemAtIndexPath(IndexPath::forItem(3, 0))->isSelected());
    // A second tap replaces the selection: item 0 is selected and item 3 is deselected, each
    // reported once.
    testsupport::tap(*cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_EQ(data.selected.size(), 2u);
    EXPECT_EQ(data.selected[1].item(), 0);
    ASSERT_EQ(data.deselected.size(), 1u);
    EXPECT_EQ(data.deselected[0].item(), 3);
    EXPECT_FALSE(cv->cellForItemAtIndexPath(IndexPath::forItem(3, 0))->isSelected());

    // With selection turned off a tap reports nothing, so the selected list stays at two.
    cv->setAllowsSelection(false);
    testsupport::tap(*cv->cellForItemAtIndexPath(IndexPath::forItem(1, 0)));
    EXPECT_EQ(data.selected.size(), 2u);
}

TEST_F(CollectionViewTest, InsertsAndDeletesAskOnlyForNewCellsAndMoveTheOthers)
{
    data.items = names(4);
    // A 1000-point view shows every row, so each item has a live cell whose identity can be
    // followed through the updates.
    auto cv = make(QRectF(0, 0, 400, 1000), flow(CollectionViewScrollDirection::Vertical, {400, 100}, 0, 0));
    auto second = cv->cellForItemAtIndexPath(IndexPath::forItem(1, 0));
    data.cellRequests = 0;

    data.items.insert(0, "first");
    data.items.append("last");
    // Only the two inserted items need new cells. The data is changed before the view is told,
    // because the view then checks the new count.
    cv->insertItemsAtIndexPaths({IndexPath::forItem(0, 0), IndexPath::forItem(5, 0)});
    EXPECT_EQ(data.cellRequests, 2);
    // The cell that showed item 1 now sits at index 2. It has moved down one row to y 200 rather
    // than being rebuilt.
    EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(2, 0)), second);
    EXPECT_EQ(second->frame(), QRectF(0, 200, 400, 100));
    // Six rows of 100 give a content height of 600.
    EXPECT_EQ(cv->contentSize().height(), 600);

    bool completed = false;
    data.cellRequests = 0;
    cv->performBatchUpdates(
        [&] {
            // Removing the higher position first keeps position 0 pointing at "first". In the
            // other order the second removal would hit a different item.
            data.items.removeAt(1); // "item 0"
            data.items.removeAt(0); // "first"
            // Deletions use positions from before the update: 0 and 1 are "first" and "item 0".
            cv->deleteItemsAtIndexPaths({IndexPath::forItem(0, 0), IndexPath::forItem(1, 0)});
        },
        [&](bool finished) { completed = finished; });
    // Deletions need no new cells. The item count and cell positions change at once, while the
    // completion waits for the animation.
    EXPECT_EQ(data.cellRequests, 0);
    EXPECT_EQ(cv->numberOfItemsInSection(0), 4);
    EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)), second);
    EXPECT_FALSE(completed);
    clock.advance(CollectionView::kUpdateAnimationDuration + 0.05);
    EXPECT_TRUE(completed);
    // After the animation the moved cell appears on screen in row 0.
    EXPECT_EQ(second->presentationFrame(), QRectF(0, 0, 400, 100));
    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        shown << textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(i, 0)));
    }
    EXPECT_EQ(shown, (QStringList{"item 1", "item 2", "item 3", "last"}));
    // The deleted cells faded out and left the view.
    EXPECT_EQ(cv->subviews().size(), 4u);
}

TEST_F(CollectionViewTest, AnUpdateTheDataDoesNotMatchReloadsInstead)
{
    data.items = names(3);
    auto cv = make(QRectF(0, 0, 400, 1000), flow(CollectionViewScrollDirection::Vertical, {400, 100}, 0, 0));
    data.items = names(5);
    // Three items plus one insertion would make four, but the data source now has five. The
    // expectations afterwards match the full count, as a reload would give.
    cv->insertItemsAtIndexPaths({IndexPath::forItem(3, 0)}); // two were added
    EXPECT_EQ(cv->numberOfItemsInSection(0), 5);
    EXPECT_EQ(textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(4, 0))), "item 4");
}

TEST_F(CollectionViewTest, CellsLeavingTheViewAreReusedUnderTheirIdentifier)
{
    data.items = names(100);
    auto cv = make(QRectF(0, 0, 400, 500), flow(CollectionViewScrollDirection::Vertical, {400, 100}, 0, 0));
    EXPECT_EQ(visibleItems(*cv), (std::vector<int>{0, 1, 2, 3, 4}));
    // Steps of 250 end at 9500, the largest offset (10000 - 500). At offsets between row
    // boundaries, six partial rows are on screen.
    for (int y = 0; y <= 9500; y += 250) {
        cv->setContentOffset(QPointF(0, y));
    }
    EXPECT_EQ(visibleItems(*cv), (std::vector<int>{95, 96, 97, 98, 99}));
    // At most six rows are visible at any step. A bound of 8 shows that cells leaving the view
    // were dequeued again rather than made anew.
    EXPECT_LE(cellsMade, 8);
    EXPECT_EQ(textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(97, 0))), "item 97");
}

TEST_F(CollectionViewTest, ContentInsetWidensWhereTheContentMayRest)
{
    data.items = names(10);
    auto cv = make(QRectF(0, 0, 400, 500), flow(CollectionViewScrollDirection::Vertical, {400, 100}, 0, 0));
    cv->setContentInset({0, 0, 44, 0});
    // The bottom inset of 44 adds to the scroll range: 1000 + 44 - 500 = 544.
    EXPECT_EQ(cv->maximumContentOffset(), QPointF(0, 1000 + 44 - 500));
    cv->setContentOffset(cv->maximumContentOffset());
    EXPECT_EQ(textOf(cv->cellForItemAtIndexPath(IndexPath::forItem(9, 0))), "item 9");
}

TEST_F(CollectionViewTest, AWiderViewLaysItsItemsOutAgain)
{
    data.items = names(4);
    auto cv = make(QRectF(0, 0, 210, 500), flow(CollectionViewScrollDirection::Vertical, {100, 100}, 0, 10));
    // At 210 points two items fit, since 100 + 10 + 100 = 210. Item 1 is therefore at x 110, and
    // item 2 wraps to y 100.
    EXPECT_EQ(frames(*cv)[1], QRectF(110, 0, 100, 100));
    EXPECT_EQ(frames(*cv)[2], QRectF(0, 100, 100, 100));
    // The layout is forced again here so that the new width applies before the frames are read.
    cv->setFrame(QRectF(0, 0, 420, 500));
    cv->layoutIfNeeded();
    // Three to a row now, spread over 420 points; the fourth alone, centred.
    EXPECT_EQ(frames(*cv)[2], QRectF(320, 0, 100, 100));
    // Three items take 300 of 420 points, so the 120 left over widens both gaps to 60, giving x 0,
    // 160 and 320. The fourth item is centred at (420 - 100) / 2 = 160, and its existing cell is
    // moved there.
    EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(3, 0))->frame(), QRectF(160, 100, 100, 100));
}
