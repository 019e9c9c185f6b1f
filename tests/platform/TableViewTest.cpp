/*
 * Tests for the platform table view, driven through a 320 by 440 point table that shows ten rows
 * of 44 points at a time. The Rows fixture is both data source and delegate: it holds the texts,
 * counts every cell request and every cell the registered factory builds, and records selections,
 * deselections and edit commits. Each test changes the fixture's data first and only then tells
 * the table, so that the table's counts match the source when it asks again. Animations are
 * finished by advancing the virtual clock. The last tests cover cell background layering, a table
 * view controller that serves its own rows, and the swipe-to-delete button.
 */
#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/TableViewController.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <set>

using namespace platform;

namespace {

// A list of texts shown in cells built like a registered layout: a label
// tagged 2 inside the content view.
struct Rows : TableViewDataSource, TableViewDelegate {
    // Texts of section 0; SetUp fills it with "row 0" to "row 99".
    QStringList rows;
    QStringList secondSection; // a second section when not empty
    // Reset to zero by tests before an update, so that afterwards it counts only the cells that
    // update asked for.
    int cellRequests = 0;
    // Raised by the factory registered in SetUp, so it counts distinct cells: it stays at 10 while
    // scrolling from rows 0–9 to rows 10–19 only if cells are reused.
    int cellsMade = 0;
    // Filled only by delegate calls, so selecting or deselecting from code must leave both empty.
    std::vector<IndexPath> selected, deselected;
    std::map<int, double> heights; // row -> height

    // A second section exists only while secondSection has texts; HeightsHeadersAndPoints and the
    // pinned-header test rely on this.
    int numberOfSectionsInTableView(TableView&) override { return secondSection.isEmpty() ? 1 : 2; }
    int numberOfRowsInSection(TableView&, int section) override
    {
        // Every section other than 0 reads secondSection.
        return int(section == 0 ? rows.size() : secondSection.size());
    }
    // The static cast relies on every "Cell" having a Label tagged 2, as the SetUp factory builds
    // it.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override
    {
        ++cellRequests;
        auto cell = table.dequeueReusableCell("Cell", ip);
        auto label = std::static_pointer_cast<Label>(cell->viewWithTag(2));
        label->setText(ip.section == 0 ? rows[ip.row] : secondSection[ip.row]);
        return cell;
    }
    QString titleForHeaderInSection(TableView&, int section) override
    {
        // Only section 1 has a title. The empty title for section 0 is why headerViewForSection(0)
        // is expected to be empty.
        return section == 1 ? QStringLiteral("More") : QString();
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath& ip) override
    {
        // Returns -1 for a row without an entry and for any row outside section 0. The tests
        // expect such rows to take the standard 44 points, for example row 2 spanning 174 to 218.
        auto it = heights.find(ip.row);
        return ip.section == 0 && it != heights.end() ? it->second : -1;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& ip) override { deselected.push_back(ip); }

    // Editing: every row may be edited and deletes unless told otherwise.
    std::set<int> locked;                              // rows that may not be edited
    std::map<int, TableViewCellEditingStyle> styles;   // row -> style other than Delete
    std::vector<std::pair<TableViewCellEditingStyle, IndexPath>> commits;
    // A row may be edited unless its number is in locked; the section is not looked at.
    bool canEditRowAtIndexPath(TableView&, const IndexPath& ip) override { return !locked.count(ip.row); }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath& ip) override
    {
        auto it = styles.find(ip.row);
        // Rows without an entry in styles delete.
        return it == styles.end() ? TableViewCellEditingStyle::Delete : it->second;
    }
    void commitEditingStyle(TableView&, TableViewCellEditingStyle style, const IndexPath& ip) override
    {
        // Recorded so tests can check that hiding the button never commits.
        commits.emplace_back(style, ip);
    }
};

QString textOf(const std::shared_ptr<TableViewCell>& cell)
{
    if (!cell) {
        return QStringLiteral("<none>");
    }
    auto label = std::dynamic_pointer_cast<Label>(cell->viewWithTag(2));
    return label ? label->text() : QStringLiteral("<no label>");
}

class TableViewTest : public ::testing::Test {
protected:
    // Animated scrolls, row fades and slides, and the delete button's show and hide finish only
    // when a test advances this clock.
    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    // Ten 44-point rows fit.
    std::shared_ptr<TableView> table = std::make_shared<TableView>(QRectF(0, 0, 320, 440));
    Rows data;

    // Rows are filled and the "Cell" factory registered before reloadData, and the table sits in
    // the window so that taps at window points reach it.
    void SetUp() override
    {
        for (int i = 0; i < 100; ++i) {
            data.rows << QStringLiteral("row %1").arg(i);
        }
        table->registerCell("Cell", [this](const QString& id) {
            ++data.cellsMade;
            auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
            auto label = std::make_shared<Label>(QRectF(10, 0, 300, 44));
            label->setTag(2);
            cell->contentView()->addSubview(label);
            return cell;
        });
        table->setDataSource(&data);
        table->setDelegate(&data);
        window->addSubview(table);
        // Builds the cells for rows 0–9, which leaves cellsMade at 10.
        table->reloadData();
    }

    // Keeps only row numbers and drops sections, so it is used on single-section tables.
    std::vector<int> visibleRows()
    {
        std::vector<int> out;
        for (auto& ip : table->indexPathsForVisibleRows()) {
            out.push_back(ip.row);
        }
        return out;
    }
};

// Half-open: range(0, 10) is rows 0 to 9.
std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i) {
        out.push_back(i);
    }
    return out;
}

} // namespace

TEST_F(TableViewTest, ShowsTheRowsInViewAndReusesCells)
{
    EXPECT_EQ(visibleRows(), range(0, 10));
    // 100 rows of 44 points give a content height of 4400, and row 3 starts at 3 × 44 = 132.
    EXPECT_EQ(table->contentSize(), QSizeF(320, 4400));
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 3})), "row 3");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->frame(), QRectF(0, 132, 320, 44));
    // Row 40 is out of view, so the table holds no cell for it.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 40}), nullptr);
    EXPECT_EQ(data.cellsMade, 10);

    table->setContentOffset(QPointF(0, 440));
    EXPECT_EQ(visibleRows(), range(10, 20));
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 10})), "row 10");
    // The cells of rows 0 to 9 came back for rows 10 to 19.
    EXPECT_EQ(data.cellsMade, 10);
    EXPECT_EQ(table->visibleCells().size(), 10u);

    // The visible span is 22 to 462. Row 0 (0–44) and row 10 (440–484) are both partly in it, so
    // eleven rows show, and one more cell has to be made.
    table->setContentOffset(QPointF(0, 22)); // eleven rows partly in view
    EXPECT_EQ(visibleRows(), range(0, 11));
    EXPECT_EQ(data.cellsMade, 11);
}

TEST_F(TableViewTest, InsertingARowAsksOnlyForItsCell)
{
    auto oldFirst = table->cellForRowAtIndexPath({0, 0});
    auto oldFifth = table->cellForRowAtIndexPath({0, 4});
    data.cellRequests = 0;

    // The data changes before the table is told, so the table's count of 101 matches what the
    // source reports.
    data.rows.insert(0, QStringLiteral("new"));
    table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade);

    EXPECT_EQ(data.cellRequests, 1);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "new");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), oldFirst);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 5}), oldFifth);
    // The old row 4 is now row 5, so its frame is at 5 × 44 = 220 at once, while only its
    // presentation animates.
    EXPECT_EQ(oldFifth->frame(), QRectF(0, 220, 320, 44)); // model value at once
    EXPECT_EQ(textOf(oldFifth), "row 4");                  // not filled again
    EXPECT_EQ(visibleRows(), range(0, 10));
    EXPECT_EQ(data.cellRequests, 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 101);

    auto inserted = table->cellForRowAtIndexPath({0, 0});
    EXPECT_DOUBLE_EQ(inserted->alpha(), 1.0);
    // The model alpha is already 1; only the presentation starts low and reaches 1 after
    // kRowAnimationDuration.
    EXPECT_LT(inserted->presentation().alpha, 0.5); // fading in
    clock.advance(TableView::kRowAnimationDuration);
    EXPECT_DOUBLE_EQ(inserted->presentation().alpha, 1.0);
}

TEST_F(TableViewTest, RowAnimationsMoveNewRowsInFromTheirSide)
{
    struct Case {
        TableViewRowAnimation animation;
        QPointF start;
    };
    // Left starts one table width to the left (x -320), Right one width to the right. Each pass
    // inserts at row 1, so the frame's y is always 44.
    for (const Case c : {Case{TableViewRowAnimation::Left, {-320, 44}}, Case{TableViewRowAnimation::Right, {320, 44}}}) {
        data.rows.insert(1, QStringLiteral("side"));
        table->insertRowsAtIndexPaths({{0, 1}}, c.animation);
        auto cell = table->cellForRowAtIndexPath({0, 1});
        EXPECT_EQ(cell->frame().topLeft(), QPointF(0, 44));
        EXPECT_EQ(cell->presentationFrame().topLeft(), c.start);
        clock.advance(TableView::kRowAnimationDuration);
        EXPECT_EQ(cell->presentationFrame().topLeft(), QPointF(0, 44));
    }
}

TEST_F(TableViewTest, DeletingRowsKeepsTheOtherCells)
{
    auto third = table->cellForRowAtIndexPath({0, 3});
    auto doomed = table->cellForRowAtIndexPath({0, 2});
    data.cellRequests = 0;

    data.rows.removeAt(2);
    table->deleteRowsAtIndexPaths({{0, 2}}, TableViewRowAnimation::Automatic);

    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), third);
    EXPECT_EQ(visibleRows(), range(0, 10));
    // After deleting row 2 the rows shift up by one, so row 9 shows "row 10". Row 10 coming into
    // view is the only cell request.
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 9})), "row 10");
    EXPECT_EQ(data.cellRequests, 1); // only the row that came into view
    // The deleted cell fades out, then leaves the table.
    EXPECT_EQ(doomed->superview(), table.get());
    clock.advance(TableView::kRowAnimationDuration);
    EXPECT_EQ(doomed->superview(), nullptr);
}

TEST_F(TableViewTest, UpdatesThatDoNotMatchTheDataReloadEverything)
{
    data.rows.removeAt(0);
    data.rows.removeAt(0);
    // The data lost two rows but the update claims one. The counts then disagree, so the table
    // reloads: 98 rows, with row 0 showing "row 2".
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::None); // says one, two went
    EXPECT_EQ(table->numberOfRowsInSection(0), 98);
    EXPECT_EQ(textOf(table->cellForRowAtIndexPath({0, 0})), "row 2");
}

TEST_F(TableViewTest, DeletionsInASectionTheTableDoesNotHaveAreLeftOut)
{
    auto second = table->cellForRowAtIndexPath({0, 1});
    data.cellRequests = 0;
    data.rows.removeAt(0);
    // Section 3 does not exist, so that path is dropped and the rest is applied without a reload,
    // which keeps the old cell for the former row 1.
    table->deleteRowsAtIndexPaths({{0, 0}, {3, 0}}, TableViewRowAnimation::None);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), second); // no reload
    EXPECT_EQ(data.cellRequests, 1);                        // only the row that came into view
}

TEST_F(TableViewTest, BatchedDeleteAndInsert)
{
    data.rows.removeAt(1);
    data.rows.insert(3, QStringLiteral("three"));
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({{0, 3}}, TableViewRowAnimation::Fade);
    // The insert index 3 counts in the rows left after the delete: row 0, row 2, row 3, then
    // "three", then row 4.
    table->endUpdates();
    QStringList shown;
    for (auto& cell : table->visibleCells()) {
        shown << textOf(cell);
    }
    EXPECT_EQ(shown.mid(0, 5), QStringList({"row 0", "row 2", "row 3", "three", "row 4"}));
}

TEST_F(TableViewTest, SelectingFromCodeScrollsAndCallsNoDelegate)
{
    table->selectRowAtIndexPath({0, 50}, false, TableViewScrollPosition::Middle);
    // Row 50 spans 2200..2244: its middle sits in the middle of the 440 points.
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 2222 - 220);
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(*table->indexPathForSelectedRow(), (IndexPath{0, 50}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 50})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 49})->isSelected());
    EXPECT_TRUE(data.selected.empty());

    table->deselectRowAtIndexPath({0, 50}, true);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 50})->isSelected());
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(data.deselected.empty());
}

TEST_F(TableViewTest, TheSelectionFollowsItsRowThroughUpdatesAndGoesWithIt)
{
    // Selected from code, so no delegate call is recorded.
    table->selectRowAtIndexPath({0, 3}, false, TableViewScrollPosition::None);
    data.rows.insert(0, QStringLiteral("new"));
    table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::None);
    ASSERT_TRUE(table->indexPathForSelectedRow());
    // Inserting at row 0 moves the selected row 3 to index 4, and the selection follows it.
    EXPECT_EQ(*table->indexPathForSelectedRow(), (IndexPath{0, 4}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 4})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isSelected());

    data.rows.removeAt(4);
    table->deleteRowsAtIndexPaths({{0, 4}}, TableViewRowAnimation::None);
    // Deleting the selected row clears the selection instead of passing it to a neighbour.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 4})->isSelected());
}

TEST_F(TableViewTest, ScrollToRowPositions)
{
    struct Case {
        TableViewScrollPosition position;
        double offset;
    };
    // Row 20 spans 880–924. Top puts 880 at the top, Bottom puts 924 at the bottom (484), and
    // Middle centres 902 (682).
    for (const Case c : {Case{TableViewScrollPosition::Top, 880}, Case{TableViewScrollPosition::Bottom, 924 - 440},
                         Case{TableViewScrollPosition::Middle, 902 - 220}}) {
        table->setContentOffset(QPointF(0, 0));
        table->scrollToRowAtIndexPath({0, 20}, c.position, false);
        EXPECT_DOUBLE_EQ(table->contentOffset().y(), c.offset);
    }
    // The last rows cannot go to the top: the offset stops at the end.
    table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Top, true);
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 4400 - 440);
    EXPECT_EQ(visibleRows(), range(90, 100));
}

TEST_F(TableViewTest, TappingARowSelectsItAndDeselectsThePrevious)
{
    // The point y = 98 falls in row 2 (88–132); the tap goes through the window's touch handling,
    // so the delegate is told.
    testsupport::tapAt(*window, QPointF(100, 44 * 2 + 10));
    ASSERT_EQ(data.selected.size(), 1u);
    EXPECT_EQ(data.selected[0], (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());

    clock.advance(1.0);
    // The point y = 230 falls in row 5 (220–264); selecting it deselects row 2 through the
    // delegate.
    testsupport::tapAt(*window, QPointF(100, 44 * 5 + 10));
    EXPECT_EQ(data.deselected, std::vector<IndexPath>{(IndexPath{0, 2})});
    EXPECT_EQ(data.selected.back(), (IndexPath{0, 5}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST_F(TableViewTest, HeightsHeadersAndPoints)
{
    // Walk down the content: the 30-point header, then a (30–74), b at 100 points (74–174) and c
    // (174–218). Next come section 1's 22-point header (218–240), d (240–284) and e (284–328). The
    // 1-point footer starts at 328, so the content height is 329.
    data.rows = QStringList({"a", "b", "c"});
    data.secondSection = QStringList({"d", "e"});
    data.heights[1] = 100;
    auto header = std::make_shared<View>(QRectF(0, 0, 10, 30));
    table->setTableHeaderView(header);
    auto footer = std::make_shared<View>(QRectF(0, 0, 10, 1));
    table->setTableFooterView(footer);
    table->reloadData();

    // The table header is stretched to the table's width and keeps its own height.
    EXPECT_EQ(header->frame(), QRectF(0, 0, 320, 30));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), QRectF(0, 30, 320, 44));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), QRectF(0, 74, 320, 100));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}), QRectF(0, 174, 320, 44));
    // Section 1 has a title, so a header of the standard height.
    EXPECT_EQ(table->rectForHeaderInSection(1), QRectF(0, 218, 320, 22));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), QRectF(0, 240, 320, 44));
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_FALSE(table->headerViewForSection(0));
    EXPECT_EQ(footer->frame().top(), 328);
    EXPECT_EQ(table->contentSize().height(), 329);

    EXPECT_EQ(table->indexPathForRowAtPoint({5, 100}), (IndexPath{0, 1}));
    EXPECT_EQ(table->indexPathForRowAtPoint({5, 250}), (IndexPath{1, 0}));
    // y = 220 lies in section 1's header, which is no row; y = 400 lies past the content.
    EXPECT_FALSE(table->indexPathForRowAtPoint({5, 220})); // the header
    EXPECT_FALSE(table->indexPathForRowAtPoint({5, 400}));
    EXPECT_EQ(table->indexPathForCell(table->cellForRowAtIndexPath({1, 1}).get()), (IndexPath{1, 1}));
}

TEST_F(TableViewTest, PlainSectionHeadersStayOnTopOfTheirSection)
{
    data.rows = QStringList({"a", "b"});
    for (int i = 0; i < 30; ++i) {
        data.secondSection << QStringLiteral("s%1").arg(i);
    }
    table->reloadData();
    auto header = table->headerViewForSection(1);
    ASSERT_TRUE(header);
    // Section 0's two rows end at 88, where section 1's header sits.
    EXPECT_EQ(header->frame(), QRectF(0, 88, 320, 22));
    table->setContentOffset(QPointF(0, 300));
    // At offset 300 the header's own place (88) has scrolled away, so it is drawn at the top of
    // the visible area instead.
    EXPECT_EQ(header->frame(), QRectF(0, 300, 320, 22)); // pinned to the top
    // Rows pass under it: the header is in front of the cells.
    auto cell = table->cellForRowAtIndexPath(*table->indexPathForRowAtPoint({5, 305}));
    const auto& subs = table->subviews();
    // A later subview draws in front, so the header's index must exceed the cell's.
    EXPECT_GT(std::find(subs.begin(), subs.end(), header) - subs.begin(),
              std::find(subs.begin(), subs.end(), cell) - subs.begin());
}

TEST_F(TableViewTest, BackgroundViewStaysBehindAndInPlace)
{
    auto bg = std::make_shared<View>();
    table->setBackgroundView(bg);
    table->setContentOffset(QPointF(0, 500));
    // The background view's frame follows the offset so that it always covers the visible 440
    // points.
    EXPECT_EQ(bg->frame(), QRectF(0, 500, 320, 440)); // the visible area
    EXPECT_EQ(table->subviews().front(), bg);
}

// Both kinds of cell layer their backgrounds alike: the plain one at the back,
// the selected one above it and below the content while the cell is selected
// or highlighted, a replaced view taken away.
TEST(CellBackgroundTest, TheSelectedBackgroundShowsBetweenThePlainOneAndTheContent)
{
    // Generic over the cell type so that the same steps run on a table cell and a collection cell;
    // the trace names the type.
    auto check = [](auto cell) {
        SCOPED_TRACE(typeid(*cell).name());
        auto first = std::make_shared<View>();
        auto plain = std::make_shared<View>();
        auto selected = std::make_shared<View>();
        cell->setBackgroundView(first);
        cell->setBackgroundView(plain);
        // Replacing the background view takes the old one out of the cell.
        EXPECT_EQ(first->superview(), nullptr);
        cell->setSelectedBackgroundView(selected);
        // The selected background is not added until the cell is highlighted or selected.
        EXPECT_EQ(selected->superview(), nullptr);

        const std::vector<std::shared_ptr<View>> layered{plain, selected, cell->contentView()};
        cell->setHighlighted(true);
        EXPECT_EQ(cell->subviews(), layered);
        // The selected background is sized to the cell's 200 × 40 bounds.
        EXPECT_EQ(selected->frame(), QRectF(0, 0, 200, 40));
        cell->setSelected(true);
        cell->setHighlighted(false);
        // Going from highlighted to selected keeps exactly three subviews: the selected background
        // is not inserted a second time.
        EXPECT_EQ(cell->subviews(), layered); // still shown, not added twice
        cell->setSelected(false);
        EXPECT_EQ(selected->superview(), nullptr);
        EXPECT_EQ(cell->subviews().front(), plain);
    };
    auto tableCell = std::make_shared<TableViewCell>();
    tableCell->setFrame(QRectF(0, 0, 200, 40));
    check(tableCell);
    check(std::make_shared<CollectionViewCell>(QRectF(0, 0, 200, 40)));
}

namespace {

// A controller that is its own table's data source and delegate. It registers its cell class and
// its 77-point row height in viewDidLoad.
class MenuList : public TableViewController {
public:
    QStringList items{"我的预约", "我的帖子", "我的回复", "系统消息"};
    std::vector<int> chosen;

    void viewDidLoad() override
    {
        tableView()->registerClass<TableViewCell>("AlertCell");
        tableView()->setRowHeight(77);
    }
    int numberOfRowsInSection(TableView&, int) override { return int(items.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override
    {
        auto cell = table.dequeueReusableCell("AlertCell", ip);
        cell->textLabel()->setText(items[ip.row]);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { chosen.push_back(ip.row); }
};

} // namespace

TEST(TableViewControllerTest, LoadsItsRowsWhenItAppearsAndServesItsTable)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<Window>();
    auto list = std::make_shared<MenuList>();
    window->setRootViewController(list);
    // Showing the window loads the controller's view, which runs viewDidLoad and gives tableView()
    // its rows.
    window->makeKeyAndVisible();
    auto table = list->tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "系统消息");
    // The point y = 107 lies in row 1 (77–154) at the 77-point row height.
    testsupport::tapAt(*window, QPointF(100, 77 + 30));
    EXPECT_EQ(list->chosen, std::vector<int>{1});
}

TEST_F(TableViewTest, OnlyALeftSwipeOnADeletableRowShowsItsDeleteButton)
{
    struct Case {
        const char* name;
        QPointF drag;
        bool enabled;
        bool locked;
        TableViewCellEditingStyle style;
        bool shown;
    } cases[] = {
        {"left swipe", {-90, 4}, true, false, TableViewCellEditingStyle::Delete, true},
        {"right swipe", {90, 4}, true, false, TableViewCellEditingStyle::Delete, false},
        {"vertical drag", {-20, -120}, true, false, TableViewCellEditingStyle::Delete, false},
        {"row that inserts", {-90, 4}, true, false, TableViewCellEditingStyle::Insert, false},
        {"row without style", {-90, 4}, true, false, TableViewCellEditingStyle::None, false},
        {"row that may not be edited", {-90, 4}, true, true, TableViewCellEditingStyle::Delete, false},
        {"table without swipe-to-delete", {-90, 4}, false, false, TableViewCellEditingStyle::Delete, false},
    };
    // Each case resets the offset, the locked rows and row 3's style, and hides the button at the
    // end, so no state carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->setSwipeToDeleteEnabled(c.enabled);
        table->setContentOffset(QPointF(0, 0));
        data.locked = c.locked ? std::set<int>{3} : std::set<int>{};
        data.styles = {{3, c.style}};
        auto cell = table->cellForRowAtIndexPath({0, 3});
        // Only the case with a leftward drag of 90 on an editable Delete row in an enabled table
        // should show the button. The vertical drag (-120 in y) scrolls instead.
        testsupport::pan(*cell, c.drag);
        clock.advance(1.0);
        EXPECT_EQ(table->indexPathForDeleteConfirmation(), c.shown ? std::optional<IndexPath>(IndexPath{0, 3})
                                                                    : std::nullopt);
        EXPECT_EQ(cell->showingDeleteConfirmation(), c.shown);
        if (c.shown) {
            // The content makes way for the button at the row's right end.
            EXPECT_EQ(cell->contentView()->frame().x(), -TableViewCell::kDeleteConfirmationWidth);
            EXPECT_EQ(cell->deleteConfirmationButton()->frame(),
                      QRectF(320 - TableViewCell::kDeleteConfirmationWidth, 0, TableViewCell::kDeleteConfirmationWidth, 44));
            EXPECT_EQ(cell->deleteConfirmationButton()->titleForState(ControlState::Normal), QStringLiteral("删除"));
        }
        // A vertical drag still scrolls the table.
        EXPECT_EQ(table->contentOffset().y() > 0, QString(c.name) == "vertical drag");
        EXPECT_TRUE(data.commits.empty());
        EXPECT_TRUE(data.selected.empty());
        table->hideDeleteConfirmation(false);
    }
}

TEST_F(TableViewTest, TheDeleteButtonCommitsItsRowAndHides)
{
    table->setSwipeToDeleteEnabled(true);
    auto cell = table->cellForRowAtIndexPath({0, 2});
    testsupport::pan(*cell, QPointF(-90, 0));
    clock.advance(1.0);
    // Tapping the button commits Delete for its row and selects nothing.
    testsupport::tap(*cell->deleteConfirmationButton());
    ASSERT_EQ(data.commits.size(), 1u);
    EXPECT_EQ(data.commits[0].first, TableViewCellEditingStyle::Delete);
    EXPECT_EQ(data.commits[0].second, (IndexPath{0, 2}));
    EXPECT_TRUE(data.selected.empty());
    // After the hide animation the content is back at x 0, the button has left the cell, and the
    // cell no longer clips.
    clock.advance(1.0);
    EXPECT_FALSE(table->indexPathForDeleteConfirmation());
    EXPECT_FALSE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->contentView()->frame().x(), 0);
    EXPECT_EQ(cell->deleteConfirmationButton()->superview(), nullptr);
    EXPECT_FALSE(cell->clipsToBounds());
}

TEST_F(TableViewTest, ATouchElsewhereAScrollOrAReloadOnlyHidesTheDeleteButton)
{
    table->setSwipeToDeleteEnabled(true);
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"tap on its own row", [&] { testsupport::tapAt(*window, QPointF(60, 44 * 4 + 20)); }},
        {"tap on another row", [&] { testsupport::tapAt(*window, QPointF(100, 44 * 7 + 20)); }},
        {"left swipe on another row", [&] { testsupport::pan(*table->cellForRowAtIndexPath({0, 6}), QPointF(-90, 0)); }},
        {"scroll from code", [&] { table->setContentOffset(QPointF(0, 30)); }},
        {"reload", [&] { table->reloadData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset(QPointF(0, 0));
        testsupport::pan(*table->cellForRowAtIndexPath({0, 4}), QPointF(-90, 0));
        clock.advance(1.0);
        ASSERT_EQ(table->indexPathForDeleteConfirmation(), (IndexPath{0, 4}));
        // Each action must only hide the button: no commit and no selection.
        c.act();
        clock.advance(1.0);
        EXPECT_FALSE(table->indexPathForDeleteConfirmation());
        EXPECT_TRUE(data.commits.empty());
        EXPECT_TRUE(data.selected.empty());
    }
    // The next tap selects again.
    testsupport::tapAt(*window, QPointF(100, 44 * 7 + 20));
    EXPECT_EQ(data.selected.size(), 1u);
}
