/*
 * Exercises the route-builder screen through RouteScreenTest. This covers the creating list of
 * start, target and input rows; the single-facility list; the keyword and facility searches sent
 * to the fake museum server; and the right panel's movement while a row is edited. Each test calls
 * open(4), then adds targets, types into the input row or switches the segment. It then counts
 * requests of one kind (kKeyword or kPublics), inspects the last one's query, or reads the
 * messages the screen showed.
 */
#include "RouteScreenFixture.h"

#include "routes/CreateRouteTableViewCell.h"

#include "platform/Image.h"

#include <gtest/gtest.h>

namespace {

// Returns a null pointer when the row has no cell or its cell is not a CreateRouteTableViewCell.
std::shared_ptr<CreateRouteTableViewCell> rowCell(CreateRouteTableView& list, int row)
{
    return std::dynamic_pointer_cast<CreateRouteTableViewCell>(list.cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
}

} // namespace

TEST_F(RouteScreenTest, BuilderRowsShowTheirPlaceInTheRoute)
{
    open(4);
    addTarget(QStringLiteral("熊猫"), 0);

    struct Row {
        const char* name;
        CreateRouteTableView* list;
        int row;
        QColor background;
        const char* icon;
        QString text;
        bool editable;
        bool deletable;
    };
    const QColor orange(253, 132, 43);
    // With one target, the creating list holds the start, the target and the input row. Only the
    // input row can be edited, and only the target can be deleted. The facility list, holding just
    // the start, uses the alone icon.
    const Row rows[] = {
        {"start of three", screen->crTableView().get(), 0, Qt::black, "route_point_down.png", "开始位置", false, false},
        {"target", screen->crTableView().get(), 1, Qt::lightGray, "route_point_full.png", "大熊猫标本", false, true},
        {"input", screen->crTableView().get(), 2, orange, "route_point_up.png", "", true, false},
        {"start alone", screen->facilityTableView().get(), 0, Qt::black, "route_point_alone.png", "开始位置", false, false},
    };
    // The facility list starts hidden, so it is shown and reloaded here so that its start row gets
    // a cell.
    screen->facilityTableView()->setHidden(false);
    screen->facilityTableView()->reloadData();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto cell = rowCell(*r.list, r.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->backgroundColor(), r.background);
        EXPECT_EQ(cell->iconImageView()->image(), platform::Image::named(QString::fromUtf8(r.icon)));
        EXPECT_EQ(cell->nameTextField()->text(), r.text);
        EXPECT_EQ(cell->nameTextField()->isEnabled(), r.editable);
        EXPECT_EQ(cell->deleteButton()->isHidden(), !r.deletable);
        EXPECT_TRUE(cell->addButton()->isHidden());
    }
    // lastTextField is the name field of the input row, the last row once one target is added.
    EXPECT_EQ(screen->crTableView()->lastTextField(), rowCell(*screen->crTableView(), 2)->nameTextField());
}

// Ten targets fill the list. Row 0 is the start, and the ten targets take the input row's place,
// giving 11 rows. Deleting one target brings the input row back at the end, so there are still 11
// rows.
TEST_F(RouteScreenTest, TenTargetsTakeTheInputRowAndADeletionBringsItBack)
{
    open(4);
    QStringList chosen;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto target = addTarget(QStringLiteral("标本"), i);
        ASSERT_TRUE(target);
        chosen.append(target->title());
    }
    auto list = screen->crTableView();
    EXPECT_EQ(list->dataArray().size(), 11);
    EXPECT_EQ(rowTitles(*list).mid(1), chosen);
    EXPECT_NE(list->dataArray().last()->title(), CreateRouteTableView::kInputTitle);

    // Row 3 is scrolled into view so that it has a cell whose delete button can be tapped.
    list->scrollToRowAtIndexPath(platform::IndexPath::forRow(3, 0), platform::TableViewScrollPosition::Middle, false);
    auto cell = rowCell(*list, 3);
    ASSERT_TRUE(cell);
    testsupport::tap(*cell->deleteButton());
    clock.advance(0.3);
    // Row 0 is the start, so row 3 holds the third chosen target, which is chosen[2].
    chosen.removeAt(2);
    EXPECT_EQ(list->dataArray().size(), 11);
    EXPECT_EQ(rowTitles(*list).mid(1, 9), chosen);
    EXPECT_EQ(list->dataArray().last()->title(), CreateRouteTableView::kInputTitle);
}

TEST_F(RouteScreenTest, TheRightPanelRisesWithTheRowBeingEdited)
{
    open(4);
    struct Case {
        int targets;
        double y;
    };
    // With no targets, editing the input row lifts the right panel to y −143. Two more rows above
    // the input lift it 70 points further, to −213.
    const Case cases[] = {{0, -143}, {2, -213}};
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        // added carries over between cases, so the second case adds only the targets the first did
        // not.
        for (; added < c.targets; ++added)
            addTarget(QStringLiteral("标本"), added);
        typeIntoInputRow(QString());
        EXPECT_EQ(screen->rightView()->frame().y(), c.y);
        // A background tap ends editing. After 0.3 seconds on the clock the panel is back at y 0
        // and the field has given up focus.
        screen->BackgroundTaped();
        clock.advance(0.3);
        EXPECT_EQ(screen->rightView()->frame().y(), 0);
        EXPECT_FALSE(screen->crTableView()->lastTextField()->isFirstResponder());
    }
}

// Typing a character sends a keyword search, and the suggestions leave room for the keyboard at
// the bottom. Clearing the text moves the suggestions off to the right and sends no request. A
// background tap removes the keyboard room.
TEST_F(RouteScreenTest, TypingSearchesAndClearingHidesTheSuggestions)
{
    open(4);
    int before = countSeen(kKeyword);
    typeIntoInputRow(QStringLiteral("龙"));
    ASSERT_TRUE(waitForSuggestions(before));
    // The keyboard leaves room under the suggestions.
    EXPECT_EQ(screen->srTableView()->contentInset().bottom, platform::keyboardFrame().height());

    before = countSeen(kKeyword);
    ASSERT_TRUE(testsupport::pressBackspace());
    clock.advance(0.3);
    // 495 is the x where the suggestion list stands when shown, as the facility test also expects,
    // and 255 points further right puts it out of view.
    EXPECT_EQ(screen->srTableView()->frame().x(), 495 + 255);
    settleCalls();
    // An emptied field must not send a keyword request, so the count stays where it was before the
    // backspace.
    EXPECT_EQ(countSeen(kKeyword), before);

    screen->BackgroundTaped();
    EXPECT_EQ(screen->srTableView()->contentInset().bottom, 0);
}

// Keywords containing &, # or a space must arrive as the single keyword value, with no other query
// item split off from them.
TEST_F(RouteScreenTest, KeywordsTravelAsOneValue)
{
    open(4);
    for (const char* keyword : {"龙&虎", "#3", "大熊猫 标本"}) {
        SCOPED_TRACE(keyword);
        const int before = countSeen(kKeyword);
        screen->crTableView()->lastTextField()->setText(QString::fromUtf8(keyword));
        // The input callback is called directly after setting the text, without typing keys.
        screen->routeBuilder()->nameTextFieldDidInput(*screen->crTableView()->lastTextField());
        ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kKeyword) == before + 1; }));
        const auto request = seen(kKeyword);
        EXPECT_EQ(request.query.value(QStringLiteral("keyword")), QString::fromUtf8(keyword));
        EXPECT_EQ(request.query.size(), 1);
    }
}

// Picking a suggestion whose title is already in the route shows a message and leaves the list at
// start, target and input: 3 rows.
TEST_F(RouteScreenTest, ATargetIsAddedOnceByTitle)
{
    open(4);
    const auto first = addTarget(QStringLiteral("大熊猫"), 0);
    ASSERT_TRUE(first);
    const int before = countSeen(kKeyword);
    typeIntoInputRow(QStringLiteral("大熊猫"));
    ASSERT_TRUE(waitForSuggestions(before));
    chooseSuggestion(0);
    EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("该目标已添加")});
    EXPECT_EQ(screen->crTableView()->dataArray().size(), 3);
}

TEST_F(RouteScreenTest, TheFacilitySearchStartsFromTheVisitorInsideTheMuseum)
{
    open(4);
    auto inside = std::make_shared<LocateItem>();
    inside->isIn = true;
    inside->floorType = 3;
    inside->pt = QPointF(812.5, 640);
    auto outside = std::make_shared<LocateItem>(*inside);
    outside->isIn = false;

    struct Case {
        const char* name;
        LocateItemPtr fix;
        const char* fCode;
        const char* x;
        const char* y;
    };
    // Without a fix, or with a fix outside the museum, the search sends fCode 2 and the x and y
    // shown here. With a fix inside, it sends the fix's floorType and pt, with x and y written
    // with six decimals.
    const Case cases[] = {
        {"no fix", nullptr, "2", "2672.000000", "2504.000000"},
        {"outside", outside, "2", "2672.000000", "2504.000000"},
        {"inside", inside, "3", "812.500000", "640.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is cleared so that each case sends a request of its own.
        QVDataManager::clearCache();
        fix = c.fix;
        // Segment 0 is selected first so that selecting 1 is a change and starts the facility
        // search.
        tapSegment(0);
        const int before = countSeen(kPublics);
        tapSegment(1);
        ASSERT_TRUE(waitForSuggestions(before, kPublics));
        const auto request = seen(kPublics);
        EXPECT_EQ(request.query.value(QStringLiteral("fCode")), QString::fromLatin1(c.fCode));
        EXPECT_EQ(request.query.value(QStringLiteral("x")), QString::fromLatin1(c.x));
        EXPECT_EQ(request.query.value(QStringLiteral("y")), QString::fromLatin1(c.y));
        EXPECT_TRUE(screen->crTableView()->isHidden());
        EXPECT_FALSE(screen->facilityTableView()->isHidden());
    }
}

// Facility results end with an extra "more" row. Only one facility can join the route, and a
// second pick shows a message. The "more" row asks again with fCode alone and appends what comes
// back.
TEST_F(RouteScreenTest, OneFacilityAtATimeAndMoreOfThemWithoutAPosition)
{
    open(4);
    tapSegment(1);
    ASSERT_TRUE(waitForSuggestions(0, kPublics));
    auto list = screen->srTableView();
    // found counts the results without the "more" row, so that row's index equals found.
    const int found = int(list->dataArray().size());
    ASSERT_GE(found, 2);
    EXPECT_TRUE(list->needShowMoreBtn());
    EXPECT_EQ(list->numberOfRowsInSection(0), found + 1);

    const auto facility = chooseSuggestion(0);
    EXPECT_EQ(rowTitles(*screen->facilityTableView()), (QStringList{CreateRouteTableView::kStartTitle, facility->title()}));
    EXPECT_EQ(list->frame().x(), 495); // the list stays
    chooseSuggestion(1);
    EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("最多只能添加一个公共设施")});
    EXPECT_EQ(screen->facilityTableView()->dataArray().size(), 2);
    // Waiting 2.5 seconds lets the message time out before the next pick, so screenMessages stays
    // clear of it.
    clock.advance(2.5); // the message is gone

    // "More" asks for the floor without a position and appends what it finds.
    chooseSuggestion(found);
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kPublics) == 2; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return list->dataArray().size() > found; }));
    const auto request = seen(kPublics);
    EXPECT_EQ(request.query.keys(), QStringList{QStringLiteral("fCode")});
    EXPECT_FALSE(list->needShowMoreBtn());
    // The second request returns the same facilities as the first and they are appended, so the
    // list holds each one twice.
    EXPECT_EQ(list->dataArray().size(), 2 * found); // listed twice, as they come
}

TEST_F(RouteScreenTest, NoFacilitiesLeaveTheKeywordMode)
{
    open(4);
    struct Case {
        const char* name;
        museumserver::Fault fault;
    };
    // The server refuses, sends a malformed answer, or drops the connection. Each of these is
    // expected to end the same way: a message, segment 0 selected again, the creating list shown
    // and the facility list hidden.
    const Case cases[] = {{"refused", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
                          {"malformed", museumserver::Fault::malformed()},
                          {"dropped", museumserver::Fault::drop()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVDataManager::clearCache();
        museum.setFault(kPublics, c.fault);
        const int before = countSeen(kPublics);
        tapSegment(1);
        ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kPublics) > before && !screenMessages().empty(); }));
        EXPECT_EQ(screenMessages(), std::vector<QString>{QStringLiteral("无公共设施")});
        EXPECT_EQ(screen->segment()->selectedSegmentIndex(), 0);
        EXPECT_FALSE(screen->crTableView()->isHidden());
        EXPECT_TRUE(screen->facilityTableView()->isHidden());
        // settle is called between cases, before the next case changes the fault.
        settle();
    }
}
