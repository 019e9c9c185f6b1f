/*
 * Tests PostList, the list of one signed-in user's posts or replies. The fixture opens a list for
 * a user and a list type, counts its need-refresh callbacks, and waits until the refresh control
 * is no longer busy. Helpers find a row by title, read a cell's label by tag after scrolling to
 * it, and swipe a row and confirm its delete. The tests cover the request parameters and paging,
 * the count label, which channels allow a delete and the path each delete uses, the nothing-found
 * view, failed loads that keep the rows, and an unknown list type.
 */
#include "HomeTestSupport.h"

#include "community/PostList.h"

#include "platform/DateFormat.h"
#include "platform/Label.h"
#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

const QString kPostsPath = QStringLiteral("museum/app/community/posts");
const QString kRepliesPath = QStringLiteral("museum/app/community/replys");

class PostListTest : public HomeTest {
protected:
    // The list as the personal summary's tab shows it, after its first page.
    std::shared_ptr<PostList> open(const UserPtr& user, int type)
    {
        auto list = std::make_shared<PostList>(QStringLiteral("PostList"), user, type);
        // Counts every call of the need-refresh block; one delete is expected to cause exactly one
        // call.
        list->setNeedRefresh([this] { ++refreshes; });
        showInArea(list);
        // Returns only after the first page has settled, so callers see loaded rows.
        waitForPage(*list);
        return list;
    }

    void waitForPage(PostList& list)
    {
        // Waits on the refresh control rather than on the data, so a page that loads nothing or
        // fails still ends the wait.
        EXPECT_TRUE(waitUntil([&] { return !busy(*list.refreshControl()); }));
    }

    static int rowTitled(const PostList& list, const QString& title)
    {
        // Returns the first row with the given title, or -1 when none has it; tests use -1 to see
        // that a row has gone.
        for (int i = 0; i < list.datas().size(); ++i) {
            if (list.datas()[i]->title() == title)
                return i;
        }
        return -1;
    }
    static QString textOf(PostList& list, int row, int tag)
    {
        // Scrolls without animation first, so the row is on screen before its cell is asked for.
        list.tableView()->scrollToRowAtIndexPath({0, row}, platform::TableViewScrollPosition::Top, false);
        auto cell = list.tableView()->cellForRowAtIndexPath({0, row});
        // Tag 1 is the title, tag 4 the reply line and tag 5 the date, as the tests read them.
        return std::static_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(tag))->text();
    }

    void deleteRow(PostList& list, int row)
    {
        auto table = list.tableView();
        table->scrollToRowAtIndexPath({0, row}, platform::TableViewScrollPosition::Top, false);
        // A 120-point leftward pan opens the delete confirmation; after one second the table must
        // report this row as the one being confirmed before its button is tapped.
        testsupport::pan(*table->cellForRowAtIndexPath({0, row}), QPointF(-120, 0));
        clock.advance(1);
        ASSERT_EQ(table->indexPathForDeleteConfirmation(), (platform::IndexPath{0, row}));
        testsupport::tap(*table->cellForRowAtIndexPath({0, row})->deleteConfirmationButton());
    }

    int refreshes = 0;
};

} // namespace

TEST_F(PostListTest, TheVisitorsPostsShowTheirRepliesAndDate)
{
    auto visitor = signIn(1, QStringLiteral("小游客"));
    auto list = open(visitor, PostList::kPosts);
    // First page request: the visitor's user id, page 1 and a page size of 30.
    EXPECT_EQ(queries(kPostsPath).back(),
              (QMap<QString, QString>{{"userId", "1"}, {"currentpage", "1"}, {"pagesize", "30"}}));
    ASSERT_EQ(list->datas().size(), 9);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 9 条记录"));
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 3}).height(), 84);
    struct Row {
        const char* title;
        const char* line;
    } rows[] = {{"恐龙是怎么灭绝的？", "已有回复2条"}, {"晨光中的银杏", "已有回复 0 条"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        const int row = rowTitled(*list, QString::fromUtf8(r.title));
        ASSERT_GE(row, 0);
        EXPECT_EQ(textOf(*list, row, 1), QString::fromUtf8(r.title));
        EXPECT_EQ(textOf(*list, row, 4), QString::fromUtf8(r.line));
        EXPECT_EQ(textOf(*list, row, 5),
                  platform::DateFormat::format(list->datas()[row]->date(), QStringLiteral("yyyy-MM-dd")));
        // Ten characters: four, two and two digits joined by two hyphens.
        EXPECT_EQ(textOf(*list, row, 5).size(), 10);
    }
    // Scrolls back to the top, which textOf moved away from, before taking the snapshot.
    list->tableView()->setContentOffset(QPointF(0, 0));
    clock.advance(1);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("PostList-posts.png")));
}

TEST_F(PostListTest, OnlyChannelsTheMuseumDeletesInOfferADelete)
{
    auto visitor = signIn(1);
    auto list = open(visitor, PostList::kPosts);
    struct Row {
        const char* title;
        bool deletable;
    } rows[] = {
        {"周末去自贡看恐龙", true},          // interest group
        {"周六夜探博物馆组队", false},       // activity party: no delete operation
        {"陨石和普通石头怎么区分？", true},  // experts
        {"恐龙展厅随手拍", true},            // snapshot
        {"二楼饮水机不出水", false},         // complaint: no delete operation
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        const int row = rowTitled(*list, QString::fromUtf8(r.title));
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->tableView()->canSwipeToDeleteRowAtIndexPath({0, row}), r.deletable);
    }
    // The exhibit comment (channel 5) neither.
    for (int row = 0; row < list->datas().size(); ++row) {
        if (list->datas()[row]->postType() == 5) {
            EXPECT_FALSE(list->tableView()->canSwipeToDeleteRowAtIndexPath({0, row}));
        }
    }

    deleteRow(*list, rowTitled(*list, QStringLiteral("恐龙展厅随手拍")));
    ASSERT_TRUE(waitUntil([&] { return rowTitled(*list, QStringLiteral("恐龙展厅随手拍")) < 0; }));
    // A snapshot post is deleted through its own channel's path with the post id 15, and the user
    // id is sent along.
    EXPECT_EQ(queries(QStringLiteral("museum/web/cc/takingphotoPost/15/delete")).back().value("userId"), "1");
    // The count label drops from 9 to 8 along with the row.
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 8 条记录"));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(PostListTest, RepliesShowTheirTextAndDeleteByTheirOwnId)
{
    auto visitor = signIn(1);
    auto list = open(visitor, PostList::kReplies);
    EXPECT_EQ(queries(kRepliesPath).back().value("userId"), "1");
    ASSERT_EQ(list->datas().size(), 6);
    const int row = rowTitled(*list, QStringLiteral("今天在湿地看到了白鹭"));
    ASSERT_GE(row, 0);
    // In a reply list, tag 4 holds the reply's own text rather than a reply count.
    EXPECT_EQ(textOf(*list, row, 4), QStringLiteral("照片很漂亮！"));
    // A reply to an exhibit post (55) offers no delete.
    const int exhibit = rowTitled(*list, QStringLiteral("参观恐龙展的感想"));
    ASSERT_GE(exhibit, 0);
    EXPECT_FALSE(list->tableView()->canSwipeToDeleteRowAtIndexPath({0, exhibit}));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("PostList-replies.png")));

    deleteRow(*list, row);
    ASSERT_TRUE(waitUntil([&] { return list->datas().size() == 5; }));
    // The delete uses the reply's id, 1005, not the id of the post it answers.
    EXPECT_EQ(queries(QStringLiteral("museum/web/cc/interestReply/1005/delete")).back().value("userId"), "1");
}

TEST_F(PostListTest, ADeleteCountsDownAndAnEmptyListShowsTheNothingFoundView)
{
    // The teacher's answer about the amethyst is the one reply in a channel
    // that deletes; the two on the activity party stay.
    auto teacher = signIn(3);
    auto list = open(teacher, PostList::kReplies);
    ASSERT_EQ(list->datas().size(), 3);
    const int amethyst = rowTitled(*list, QStringLiteral("紫水晶为什么是紫色的？"));
    ASSERT_GE(amethyst, 0);
    deleteRow(*list, amethyst);
    ASSERT_TRUE(waitUntil([&] { return list->datas().size() == 2; }));
    EXPECT_EQ(rowTitled(*list, QStringLiteral("紫水晶为什么是紫色的？")), -1);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 2 条记录"));
    // Alpha 0 hides the nothing-found view while rows remain; an empty list shows it at alpha 1
    // and leaves the count label empty.
    EXPECT_EQ(list->noFoundView()->alpha(), 0.0);

    // A visitor without posts.
    auto empty = open(signIn(5), PostList::kPosts);
    EXPECT_EQ(empty->noFoundView()->alpha(), 1.0);
    EXPECT_TRUE(empty->titleLabel()->text().isEmpty());
}

TEST_F(PostListTest, RepliesPageThroughAndFailuresKeepTheRows)
{
    // The large museum gives this explorer 40 replies, which is a first page of 30 and a second of
    // 10.
    useLargeMuseum();
    auto explorer = signIn(2);
    auto list = open(explorer, PostList::kReplies);
    EXPECT_EQ(list->datas().size(), 30);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 40 条记录"));
    // For each fault, both the next page (pull up) and a refresh (pull down) fail, and the 30 rows
    // and the count of 40 must stay.
    for (const FaultCase& c : listFaults()) {
        SCOPED_TRACE(c.name);
        server().setFault(kRepliesPath, c.fault);
        pullUp(*list->tableView());
        waitForPage(*list);
        pullDown(*list->tableView());
        waitForPage(*list);
        EXPECT_EQ(list->datas().size(), 30);
        EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 40 条记录"));
        settle();
    }
    server().clearFaults();
    pullUp(*list->tableView());
    waitForPage(*list);
    // After the failures the next pull still asks for page 2, so no failed load moved the page on;
    // its 10 rows bring the list to 40.
    EXPECT_EQ(queries(kRepliesPath).back().value("currentpage"), "2");
    EXPECT_EQ(list->datas().size(), 40);
}

TEST_F(PostListTest, AnUnknownListTypeAsksForNothing)
{
    // Type 7 is neither list type: no query is sent, the refresh control is not left spinning and
    // there are no rows.
    auto list = open(signIn(1), 7);
    settleAnswers();
    EXPECT_TRUE(queries(kPostsPath).empty());
    EXPECT_TRUE(queries(kRepliesPath).empty());
    EXPECT_FALSE(list->refreshControl()->isRefreshing());
    EXPECT_TRUE(list->datas().isEmpty());
}
