/*
 * Checks GroupDetailList against the demo museum on virtual time. The list shows either one
 * interest group's posts or the experts' posts. The fixture opens a group's page in the navigation
 * area and the experts page as a panel, then waits until its refresh control is idle. The tests
 * read the queries the museum got, the list's datas and the tagged views of its cells. Sign in
 * before opening a group, since membership is asked when the page appears. Set a museum fault
 * before the tap that sends the request it should hit.
 */
#include "HomeTestSupport.h"

#include "community/DetailCell.h"
#include "community/GroupDetailList.h"
#include "community/SubjectList.h"

#include "app/RemoteImageView.h"

#include "platform/DateFormat.h"
#include "platform/Label.h"
#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

// Pinned posts of any group come from this shared path, told apart by the interestgroupId query.
const QString kPinnedPath = QStringLiteral("museum/app/community/interestgroup/posts");
const QString kExpertPath = QStringLiteral("museum/app/community/specialist/posts");

// The path of one group's own posts; groupPath(1) gives
// "museum/app/community/interestgroup/1/posts".
QString groupPath(int group) { return QStringLiteral("museum/app/community/interestgroup/%1/posts").arg(group); }

class GroupDetailListTest : public HomeTest {
protected:
    // The thumbnail path carries the sid, so group 2 asks for "upload/community/group-2.jpg"; name
    // and introduction are the same for every sid.
    static InterestGroupItemPtr group(qint64 sid)
    {
        auto item = std::make_shared<InterestGroupItem>();
        item->setSid(model::Value(sid));
        item->setName(QStringLiteral("恐龙爱好者"));
        item->setIntroduce(QStringLiteral("分享关于恐龙的一切：化石、研究和趣闻。"));
        item->setThumb(QStringLiteral("upload/community/group-%1.jpg").arg(sid));
        return item;
    }

    // A group's page as the container pushes it, or the experts page as
    // its panel; waits for the first page.
    std::shared_ptr<GroupDetailList> openGroup(qint64 sid)
    {
        auto list = std::make_shared<GroupDetailList>(QStringLiteral("GroupDetailList"), group(sid));
        showInArea(list);
        // The join button animates once the membership answer arrives, so the wait covers that
        // too; settleAnswers then gives any later answer time to land.
        EXPECT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()) && !list->addBt()->hasRunningAnimations(); }));
        settleAnswers();
        return list;
    }
    std::shared_ptr<GroupDetailList> openExperts()
    {
        // The experts page has no group item and no join button, so its wait only watches the
        // refresh control.
        auto list = std::make_shared<GroupDetailList>(QStringLiteral("ExpertDetailList"), nullptr);
        showAsPanel(list);
        EXPECT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
        return list;
    }

    // busy() covers both a refresh and a load of more rows.
    void waitForPage(GroupDetailList& list)
    {
        EXPECT_TRUE(waitUntil([&] { return !busy(*list.refreshControl()); }));
    }

    // Titles in datas order, which is also row order.
    static QStringList titles(const GroupDetailList& list)
    {
        QStringList texts;
        for (const auto& post : list.datas())
            texts << post->title();
        return texts;
    }

    // The row is scrolled to the top without animation first, so its cell is laid out before it is
    // fetched; the cast takes every row's cell to be a DetailCell.
    static std::shared_ptr<DetailCell> cell(GroupDetailList& list, int row)
    {
        list.tableView()->scrollToRowAtIndexPath({0, row}, platform::TableViewScrollPosition::Top, false);
        return std::static_pointer_cast<DetailCell>(list.tableView()->cellForRowAtIndexPath({0, row}));
    }
    // The tagged view is cast to Label unchecked, so only pass tags that hold labels (4 and 5
    // here).
    static QString textOf(const std::shared_ptr<DetailCell>& cell, int tag)
    {
        return std::static_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(tag))->text();
    }
    // Gives -1 when no post has the title, which the tests use both to assert a row exists and to
    // wait for one to go.
    static int rowTitled(const GroupDetailList& list, const QString& title) { return int(titles(list).indexOf(title)); }

    // Swipes the row left and taps its delete button.
    void deleteRow(GroupDetailList& list, int row)
    {
        auto c = cell(list, row);
        testsupport::pan(*c, QPointF(-120, 0));
        // One second of virtual time lets the swipe finish before the confirmation is checked.
        clock.advance(1);
        // An ASSERT here only leaves this helper, so the calling test goes on after a failed
        // swipe.
        ASSERT_EQ(list.tableView()->indexPathForDeleteConfirmation(), (platform::IndexPath{0, row}));
        testsupport::tap(*c->deleteConfirmationButton());
    }
};

} // namespace

// The first page asks twice: the pinned posts with type 1 and the group's id, and the group's own
// posts with type 0.
TEST_F(GroupDetailListTest, AGroupsPinnedPostsComeFirstWithTheirMarksAndReplies)
{
    auto list = openGroup(1);
    EXPECT_EQ(queries(kPinnedPath).back(), (QMap<QString, QString>{{"pagesize", "30"},
                                                                  {"currentpage", "1"},
                                                                  {"type", "1"},
                                                                  {"interestgroupId", "1"}}));
    EXPECT_EQ(queries(groupPath(1)).back(),
              (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"type", "0"}}));
    // The pinned post leads, then the group's own posts.
    EXPECT_EQ(titles(*list), (QStringList{"霸王龙的手臂到底有什么用？", "新人报到", "始祖鸟算鸟还是恐龙？",
                                          "周末去自贡看恐龙"}));
    EXPECT_EQ(list->noFoundView()->alpha(), 0);
    EXPECT_EQ(list->groupTitle()->text(), QStringLiteral("恐龙爱好者"));

    // For each checked row: its height, how many of the four picture views (tags 10 to 13) show,
    // whether the hot (7) and essence (8) marks show, the essence mark's shift, and the start of
    // its reply line.
    struct Row {
        const char* title;
        double height;
        int pictures;
        bool hot, essence;
        double essenceShift;
        QString replies;
    } rows[] = {
        {"霸王龙的手臂到底有什么用？", 220, 1, false, true, -27, "已有回复2条 最后回复来自 王研究员 "},
        {"周末去自贡看恐龙", 220, 2, true, false, -27, "已有回复1条 最后回复来自 恐龙迷 "},
        {"新人报到", 120, 0, false, false, -27, "已有回复0条"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        const int row = rowTitled(*list, QString::fromUtf8(r.title));
        ASSERT_GE(row, 0);
        // Rows with pictures are 220 tall; "新人报到" has none and is 120.
        EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, row}).height(), r.height);
        auto c = cell(*list, row);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c->contentView()->viewWithTag(10 + i)->alpha(), i < r.pictures ? 1.0 : 0.0) << i;
        EXPECT_EQ(c->contentView()->viewWithTag(7)->alpha(), r.hot ? 1.0 : 0.0);
        EXPECT_EQ(c->contentView()->viewWithTag(8)->alpha(), r.essence ? 1.0 : 0.0);
        // The essence mark moves by essenceShift only when the hot mark is hidden. "霸王龙…" is not
        // hot, so dx is -27; for the hot "周末…" dx is 0.
        EXPECT_EQ(c->contentView()->viewWithTag(8)->transform().dx(), r.hot ? 0 : r.essenceShift);
        const PostItemPtr& post = list->datas()[row];
        // The reply line ends with the last reply's date only when one is valid.
        const QString date = post->replyDate().isValid()
                                 ? platform::DateFormat::format(post->replyDate(), QStringLiteral("yyyy.MM.dd HH:mm"))
                                 : QString();
        // trimmed() drops the trailing space of a reply line whose post has no valid date.
        EXPECT_EQ(textOf(c, 4), (r.replies + date).trimmed());
        EXPECT_EQ(textOf(c, 5), post->user()->nickname);
    }
    // Going back to the top brings rows back into view; the clock step lets the scroll settle
    // first.
    list->tableView()->setContentOffset(QPointF(0, 0));
    clock.advance(1);
    // The rows back in view ask for their pictures again.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GroupDetailList-group.png")));
}

// Essence asks type 2, hot 3 and all 0. A tap on the catalog already shown asks nothing and keeps
// its rows.
TEST_F(GroupDetailListTest, CatalogButtonsReloadOnlyForANewCatalog)
{
    auto list = openGroup(1);
    // Requests already sent by the opening; each step's count is measured from here.
    const std::size_t asked = queries(groupPath(1)).size();
    struct Step {
        std::function<std::shared_ptr<platform::Button>()> button;
        const char* type; // null: nothing asked
        QStringList rows;
    } steps[] = {
        {[&] { return list->essenceBtItem(); }, "2", {"霸王龙的手臂到底有什么用？"}},
        {[&] { return list->essenceBtItem(); }, nullptr, {"霸王龙的手臂到底有什么用？"}},
        {[&] { return list->hotBtItem(); }, "3", {"霸王龙的手臂到底有什么用？", "周末去自贡看恐龙"}},
        {[&] { return list->allBtItem(); }, "0",
         {"霸王龙的手臂到底有什么用？", "新人报到", "始祖鸟算鸟还是恐龙？", "周末去自贡看恐龙"}},
    };
    std::size_t expected = asked;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type ? step.type : "again");
        auto button = step.button();
        testsupport::tap(*button);
        waitForPage(*list);
        // Only steps that name a type add a request, so the second essence tap leaves the count as
        // it was.
        expected += step.type ? 1 : 0;
        ASSERT_EQ(queries(groupPath(1)).size(), expected);
        if (step.type) {
            EXPECT_EQ(queries(groupPath(1)).back().value("type"), step.type);
        }
        EXPECT_EQ(titles(*list), step.rows);
        // The button tapped in this step is fully opaque and the other two are at half alpha.
        for (const auto& b : {list->allBtItem(), list->essenceBtItem(), list->hotBtItem()})
            EXPECT_EQ(b->alpha(), b == button ? 1.0 : 0.5);
    }
}

// A slow hot page that lands after essence was chosen must not replace the essence state.
TEST_F(GroupDetailListTest, ANewChoiceWhileAPageLoadsShowsTheNewChoice)
{
    auto list = openExperts();
    // The hot page takes long; essence is chosen meanwhile.
    museumserver::Fault slow = museumserver::Fault::delay(500);
    // times = 1 delays only the next request, so the essence request that follows is answered at
    // once.
    slow.times = 1;
    museum.setFault(kExpertPath, slow);
    testsupport::tap(*list->hotBtItem());
    ASSERT_TRUE(list->refreshControl()->isRefreshing());
    // The hot request must reach the museum before essence is tapped, or there would be no late
    // answer to race.
    ASSERT_TRUE(testsupport::waitFor([&] { return queries(kExpertPath).back().value("type") == "3"; }));
    testsupport::tap(*list->essenceBtItem());
    waitForPage(*list);
    EXPECT_EQ(queries(kExpertPath).back().value("type"), "2");
    settleAnswers();
    // The condition never holds, so this waits its full 600, longer than the 500 delay.
    testsupport::waitFor([] { return false; }, 600); // the late hot page arrives
    clock.advance(1);
    EXPECT_EQ(list->currentCatalogType(), GroupDetailList::kCatalogEssence);
    // The demo experts have no essence post, so the list is empty and the nothing-found view
    // shows.
    EXPECT_TRUE(list->datas().isEmpty()); // no essence question yet
    EXPECT_EQ(list->noFoundView()->alpha(), 1.0);
    EXPECT_FALSE(list->refreshControl()->isRefreshing());
}

TEST_F(GroupDetailListTest, TheExpertsPageFollowsTheChosenSubject)
{
    auto list = openExperts();
    EXPECT_EQ(queries(kExpertPath).back(),
              (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"type", "0"}}));
    EXPECT_EQ(list->datas().size(), 5);
    // The experts page has no join button.
    EXPECT_FALSE(list->addBt());

    struct Pick {
        int row;
        const char* title;
        const char* key; // null: no subject sent
        int posts;
    } picks[] = {{1, "    古生物", "paleontology", 2}, {1, "    古生物", "paleontology", 2}, {0, "    所有", nullptr, 5}};
    std::size_t asked = queries(kExpertPath).size();
    // The experts' pictures come first: the wait below for the subjects moves
    // the clock on, on which the picture loads time out.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    // Only the first popover is photographed; if that write fails, the next pick tries again.
    bool shot = false;
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.title);
        testsupport::tap(*list->subjectBtItem());
        auto popover = list->popover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        EXPECT_EQ(popover->popoverContentSize(), QSizeF(140, 247.5));
        EXPECT_EQ(popover->popoverArrowDirection(), platform::PopoverArrowDirection::Up);
        auto subjects = std::static_pointer_cast<SubjectList>(popover->contentViewController());
        // The subject list loads its five entries on its own; a half-second settle is enough here.
        ASSERT_TRUE(waitUntil([&] { return subjects->datas().size() == 5; }, 0.5));
        if (!shot)
            shot = testsupport::writeSnapshot(*window, QStringLiteral("GroupDetailList-subjects.png"));
        testsupport::tap(*subjects->tableView()->cellForRowAtIndexPath({0, pick.row}));
        waitForPage(*list);
        // The same subject again reloads as well.
        EXPECT_EQ(queries(kExpertPath).size(), ++asked);
        EXPECT_EQ(list->subjectBtItem()->titleForState(platform::ControlState::Normal), QString::fromUtf8(pick.title));
        // value() gives an empty string for a missing key, so the next check tells a missing key
        // from an empty one.
        EXPECT_EQ(queries(kExpertPath).back().value("subjectkey"), pick.key ? QString(pick.key) : QString());
        EXPECT_EQ(queries(kExpertPath).back().contains("subjectkey"), pick.key != nullptr);
        EXPECT_EQ(list->datas().size(), pick.posts);
        // Picking a subject also closes the popover.
        EXPECT_FALSE(popover->isPopoverVisible());
    }
}

// Without a visitor, the join tap shows a message and posts the login notification, which the
// fixture counts in logins.
TEST_F(GroupDetailListTest, AGuestIsToldToSignInBeforeJoining)
{
    auto list = openGroup(2);
    // A selected button is the join state; a member sees it unselected.
    EXPECT_TRUE(list->addBt()->isSelected());
    EXPECT_EQ(list->addBt()->titleForState(platform::ControlState::Normal), QStringLiteral(" 加入"));
    // The join state is 100 wide with its right edge at 734.
    EXPECT_EQ(list->addBt()->frame(), QRectF(634, 13, 100, 37));
    testsupport::tap(*list->addBt());
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("请先登录")});
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(list->addBt()->isUserInteractionEnabled());
    // Neither the join nor the membership check reaches the museum without a visitor.
    EXPECT_TRUE(queries(QStringLiteral("museum/app/community/interestgroup/2/join")).empty());
    EXPECT_TRUE(queries(QStringLiteral("museum/app/community/interestgroup/2/post/check")).empty());
}

TEST_F(GroupDetailListTest, AVisitorJoinsAndQuitsAGroup)
{
    signIn(2, QStringLiteral("恐龙迷"));
    auto list = openGroup(2); // not a member yet
    const QString check = QStringLiteral("museum/app/community/interestgroup/2/post/check");
    // The membership check carries the visitor's id as userId.
    EXPECT_EQ(queries(check).back().value("userId"), "2");
    EXPECT_TRUE(list->addBt()->isSelected());
    EXPECT_TRUE(messages().empty()); // "您还不是该小组成员" is not shown

    // The group's pictures come before the wait below moves the clock on, on
    // which their loads time out.
    ASSERT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered));
    testsupport::tap(*list->addBt());
    ASSERT_TRUE(waitUntil([&] { return !list->addBt()->isSelected(); }));
    // Joining sends the visitor's id as a form field, not a query.
    EXPECT_EQ(lastForm(QStringLiteral("museum/app/community/interestgroup/2/join")).value("userId"), "2");
    EXPECT_EQ(list->addBt()->titleForState(platform::ControlState::Normal), QStringLiteral(" 已加入 | 退出 "));
    // The longer joined title widens the button to 152, growing leftward (581 + 152 = 733).
    EXPECT_EQ(list->addBt()->frame(), QRectF(581, 13, 152, 37));
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GroupDetailList-joined.png")));

    // A quit that fails leaves the quit state, usable.
    museum.setFault(QStringLiteral("museum/app/community/interestgroup/2/exit"),
                    museumserver::Fault::withCode(-1, QStringLiteral("退出失败")));
    testsupport::tap(*list->addBt());
    // The button turns inactive while the quit is asked and becomes active again once it is
    // answered.
    ASSERT_TRUE(waitUntil([&] { return list->addBt()->isUserInteractionEnabled(); }));
    EXPECT_FALSE(list->addBt()->isSelected());
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("退出失败")});
    // Late answers land before the fault is lifted, so the retry hits a healthy museum.
    settle();
    museum.clearFaults();
    testsupport::tap(*list->addBt());
    ASSERT_TRUE(waitUntil([&] { return list->addBt()->isSelected(); }));
    // A successful quit restores the join state's frame.
    EXPECT_EQ(list->addBt()->frame(), QRectF(634, 13, 100, 37));

    // Membership is asked again at every appearance: a member sees the quit state.
    signIn(1, QStringLiteral("小游客"));
    // Opening a second list replaces the window's root, so membership is asked again for visitor
    // 1.
    auto member = openGroup(1);
    EXPECT_FALSE(member->addBt()->isSelected());
    EXPECT_EQ(member->addBt()->alpha(), 1.0);
}

// When the membership check's connection drops, the join state shows and no message appears.
TEST_F(GroupDetailListTest, AFailedMembershipCheckShowsTheJoinStateSilently)
{
    signIn(1);
    museum.setFault(QStringLiteral("museum/app/community/interestgroup/1/post/check"), museumserver::Fault::drop());
    auto list = openGroup(1);
    EXPECT_TRUE(list->addBt()->isSelected());
    EXPECT_TRUE(messages().empty());
}

TEST_F(GroupDetailListTest, OnlyTheVisitorsOwnPostsCanBeDeleted)
{
    signIn(2, QStringLiteral("恐龙迷"));
    auto list = openGroup(1);
    auto table = list->tableView();
    // Only rows whose author has sid 2, the visitor signed in, offer a swipe to delete.
    for (int row = 0; row < list->datas().size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->canSwipeToDeleteRowAtIndexPath({0, row}),
                  list->datas()[row]->user()->sid.longLongValue() == 2);
    }
    const int row = rowTitled(*list, QStringLiteral("新人报到"));
    deleteRow(*list, row);

    ASSERT_TRUE(waitUntil([&] { return rowTitled(*list, QStringLiteral("新人报到")) < 0; }));
    // The delete goes to a path named by the post's id (4), under a different prefix from the
    // lists, with the visitor's id as userId.
    EXPECT_EQ(queries(QStringLiteral("museum/web/cc/interestPost/4/delete")).back().value("userId"), "2");
    // Four rows minus the deleted one.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);

    // Nobody signed in: nothing offers a delete.
    signOut();
    // The list is not reopened, so who may delete is judged when the swipe is offered, not when
    // rows load.
    for (int r = 0; r < list->datas().size(); ++r)
        EXPECT_FALSE(table->canSwipeToDeleteRowAtIndexPath({0, r}));
}

// A late delete answer must remove that post by identity. The essence catalog's single row sits
// where no index from the older rows would point to the same post.
TEST_F(GroupDetailListTest, ADeleteAnsweredAfterAReloadRemovesOnlyThatPost)
{
    signIn(2, QStringLiteral("恐龙迷"));
    auto list = openGroup(1);
    // The delete answer is held back so it arrives after the catalog has changed.
    museum.setFault(QStringLiteral("museum/web/cc/interestPost/4/delete"), museumserver::Fault::delay(500));
    deleteRow(*list, rowTitled(*list, QStringLiteral("新人报到")));
    // The essence catalog holds neither "新人报到" nor its row index.
    list->refresh();
    testsupport::tap(*list->essenceBtItem());
    waitForPage(*list);
    // Waits out the 500 delay, so the delete answer has landed before the checks.
    testsupport::waitFor([] { return false; }, 700);
    clock.advance(1);
    EXPECT_EQ(titles(*list), QStringList{"霸王龙的手臂到底有什么用？"});
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
}

// Each kind of failure keeps the five expert posts on both a refresh and a load of more rows.
// Afterwards, an empty catalog shows the nothing-found view and one with rows hides it again.
TEST_F(GroupDetailListTest, FailuresKeepTheRowsAndTheNothingFoundViewFollowsThem)
{
    auto list = openExperts();
    for (const FaultCase& c : listFaults()) {
        SCOPED_TRACE(c.name);
        museum.setFault(kExpertPath, c.fault);
        list->refresh();
        waitForPage(*list);
        EXPECT_EQ(list->datas().size(), 5);
        EXPECT_EQ(list->noFoundView()->alpha(), 0.0);
        pullUp(*list->tableView());
        waitForPage(*list);
        EXPECT_EQ(list->datas().size(), 5);
        // A failed load of more rows does not move currentPage past 1.
        EXPECT_EQ(list->currentPage(), 1);
        // Late answers land before the next case changes the fault.
        settle();
    }
    museum.clearFaults();
    // An empty catalog shows the nothing-found view; the next rows hide it.
    testsupport::tap(*list->essenceBtItem());
    waitForPage(*list);
    EXPECT_EQ(list->noFoundView()->alpha(), 1.0);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GroupDetailList-nothing.png")));
    testsupport::tap(*list->hotBtItem());
    waitForPage(*list);
    EXPECT_EQ(list->datas().size(), 1);
    EXPECT_EQ(list->noFoundView()->alpha(), 0.0);
}

// Group 1 holds 38 own posts here: the page of 30 plus the pinned post makes 31, and the second
// page adds the last 8, making 39.
TEST_F(GroupDetailListTest, AGroupPagesThroughItsPosts)
{
    useLargeMuseum();
    auto list = openGroup(1);
    ASSERT_EQ(list->datas().size(), 31); // the pinned post and a page
    pullUp(*list->tableView());
    waitForPage(*list);
    EXPECT_EQ(queries(groupPath(1)).back().value("currentpage"), "2");
    EXPECT_EQ(list->datas().size(), 39);
    // The pinned post is counted once; the second page only appends group posts.
    EXPECT_EQ(list->currentPage(), 2);
    // No pinned posts are asked for past the first page.
    EXPECT_EQ(queries(kPinnedPath).size(), 1u);
}
