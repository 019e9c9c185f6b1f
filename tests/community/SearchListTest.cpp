/*
 * Tests the search panel of the community home against the simulated museum server. The checks
 * cover the request each catalog sends, with the keyword as title or the author as userId and 30
 * rows per page, the result heading and the nothing-found view. They also cover two-page paging,
 * failed refreshes, swipe-to-delete of the visitor's own posts, and ending requests when the panel
 * disappears. The fixture builds a SearchList from a layout, keyword, author and catalog, counts
 * calls to its refresh and close callbacks, shows it and waits until its first page has ended.
 */
#include "HomeTestSupport.h"

#include "community/DetailCell.h"
#include "community/SearchList.h"

#include "platform/Label.h"
#include "platform/TableView.h"

#include <gtest/gtest.h>

namespace {

// Catalog 1 searches interest group posts and catalog 2 activity party posts; several tests set
// faults on these two paths.
const QString kInterestPath = QStringLiteral("museum/app/community/interestgroup/posts");
const QString kActivityPath = QStringLiteral("museum/app/community/activityparty/posts");

class SearchListTest : public HomeTest {
protected:
    // The panel as the community home shows it, after its first page.
    std::shared_ptr<SearchList> open(const QString& keyword, const UserPtr& author, int catalog,
                                     const QString& layout = QStringLiteral("SearchList"))
    {
        auto list = std::make_shared<SearchList>(layout, keyword, author, catalog);
        list->setNeedRefresh([this] { ++refreshes; });
        list->setOnClose([this] { ++closes; });
        showInArea(list);
        waitForPage(*list);
        return list;
    }

    void waitForPage(SearchList& list)
    {
        // The page counts as ended once the refresh control is no longer busy, whether the answer
        // came or failed.
        EXPECT_TRUE(waitUntil([&] { return !busy(*list.refreshControl()); }));
    }

    static QStringList titles(const SearchList& list)
    {
        QStringList texts;
        for (const auto& post : list.datas())
            texts << post->title();
        return texts;
    }

    int refreshes = 0;
    int closes = 0;
};

} // namespace

TEST_F(SearchListTest, AKeywordFindsTheCatalogsPostsWithItsCount)
{
    // A keyword search sends it as the title, with page 1 and a page size of 30, and the heading
    // shows the number of records found.
    auto list = open(QStringLiteral("恐龙"), nullptr, 1);
    EXPECT_EQ(queries(kInterestPath).back(),
              (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"title", "恐龙"}}));
    EXPECT_EQ(titles(*list), (QStringList{"新人报到", "始祖鸟算鸟还是恐龙？", "周末去自贡看恐龙"}));
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 3 条记录"));
    EXPECT_EQ(list->noFoundView()->alpha(), 0);
    auto table = list->tableView();
    // Row heights differ by post: 120 for the first row and 220 for the third.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 120);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 2}).height(), 220);
    auto cell = table->cellForRowAtIndexPath({0, 2});
    // Tag 5 of a cell holds the author's name, and tags 7 and 8 hold marks that stay hidden here.
    EXPECT_EQ(std::static_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(5))->text(),
              QStringLiteral("小游客"));
    // The marks are the group list's; the search shows none.
    EXPECT_EQ(cell->contentView()->viewWithTag(7)->alpha(), 0);
    EXPECT_EQ(cell->contentView()->viewWithTag(8)->alpha(), 0);
    ASSERT_TRUE(list->closeBt());
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("SearchList.png")));

    testsupport::tap(*list->closeBt());
    EXPECT_EQ(closes, 1);
}

// Catalogs 1 to 4 each have their own posts path, and catalog 5 sends nothing. Keywords holding &,
// =, # or ? must arrive as the same title value. Every case finds nothing.
TEST_F(SearchListTest, EachCatalogHasItsOwnSearchAndKeywordsGoAsTyped)
{
    struct Case {
        int catalog;
        const char* keyword;
        const char* path; // null: nothing asked
    } cases[] = {
        {1, "&", "museum/app/community/interestgroup/posts"},
        {2, "a=b", "museum/app/community/activityparty/posts"},
        {3, "#1", "museum/app/community/specialist/posts"},
        {4, "?&x=1#", "museum/app/community/complain/posts"},
        {5, "恐龙", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        // The request count before opening proves that catalog 5 sends no request at all.
        const std::size_t before = server().requests().size();
        auto list = open(QString::fromUtf8(c.keyword), nullptr, c.catalog);
        EXPECT_FALSE(list->refreshControl()->isRefreshing());
        settleAnswers();
        if (c.path) {
            ASSERT_FALSE(queries(QString::fromLatin1(c.path)).empty());
            EXPECT_EQ(queries(QString::fromLatin1(c.path)).back().value("title"), QString::fromUtf8(c.keyword));
            EXPECT_EQ(list->noFoundView()->alpha(), 1.0);
            EXPECT_TRUE(list->titleLabel()->text().isEmpty());
            if (c.catalog == 1) {
                EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("SearchList-nothing.png")));
            }
        } else {
            EXPECT_EQ(server().requests().size(), before);
        }
        EXPECT_TRUE(list->datas().isEmpty());
    }
}

// An author search sends userId instead of a title. The SearchListNoneClose layout has no close
// button.
TEST_F(SearchListTest, AnAuthorSearchAsksForTheAuthorOnly)
{
    auto author = signIn(2, QStringLiteral("恐龙迷"));
    auto list = open(QString(), author, 3, QStringLiteral("SearchListNoneClose"));
    EXPECT_EQ(queries(QStringLiteral("museum/app/community/specialist/posts")).back(),
              (QMap<QString, QString>{{"pagesize", "30"}, {"currentpage", "1"}, {"userId", "2"}}));
    EXPECT_EQ(titles(*list), QStringList{"大熊猫为什么吃竹子？"});
    EXPECT_FALSE(list->closeBt());

    // The open panel searches again with new values.
    list->searchWithKeyword(QStringLiteral("恐龙"), nullptr, 1);
    waitForPage(*list);
    EXPECT_EQ(titles(*list).size(), 3);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 3 条记录"));
}

TEST_F(SearchListTest, ThirtyOneResultsComeInTwoPages)
{
    // The large museum answers with 31 matches, so the first page fills 30 rows and the heading
    // already shows 31.
    useLargeMuseum();
    auto list = open(QStringLiteral("化石之夜"), nullptr, 2);
    EXPECT_EQ(list->datas().size(), 30);
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 31 条记录"));

    // A failed next page, then a good one: the page after the last good one.
    museumserver::Fault once = museumserver::Fault::drop();
    // times = 1 makes the dropped connection hit only the next request. The failed page leaves
    // currentPage at 1, so the next pull asks for page 2, not 3.
    once.times = 1;
    server().setFault(kActivityPath, once);
    pullUp(*list->tableView());
    waitForPage(*list);
    EXPECT_EQ(list->datas().size(), 30);
    EXPECT_EQ(list->currentPage(), 1);
    settle();
    pullUp(*list->tableView());
    waitForPage(*list);
    EXPECT_EQ(queries(kActivityPath).back().value("currentpage"), "2");
    EXPECT_EQ(list->datas().size(), 31);
    EXPECT_EQ(list->datas().last()->title(), QStringLiteral("化石之夜 31"));
    EXPECT_EQ(list->currentPage(), 2);
}

TEST_F(SearchListTest, AFailedRefreshKeepsRowsHeadingAndView)
{
    auto list = open(QStringLiteral("恐龙"), nullptr, 1);
    // listFaults supplies each failing answer kind. A failed pull-down must leave the rows, the
    // heading and the hidden nothing-found view as they were.
    for (const FaultCase& c : listFaults()) {
        SCOPED_TRACE(c.name);
        museum.setFault(kInterestPath, c.fault);
        pullDown(*list->tableView());
        waitForPage(*list);
        EXPECT_EQ(list->datas().size(), 3);
        EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 3 条记录"));
        EXPECT_EQ(list->noFoundView()->alpha(), 0);
        settle();
    }
}

// Swiping a row left by 120 points shows its delete button. Each confirmed delete sends the post's
// id with the visitor's id, updates the heading and calls the refresh callback once.
TEST_F(SearchListTest, TheVisitorDeletesOwnPostsOfChannelsThatDelete)
{
    auto author = signIn(2, QStringLiteral("恐龙迷"));
    auto list = open(QString(), author, 1);
    ASSERT_EQ(titles(*list), (QStringList{"霸王龙的手臂到底有什么用？", "新人报到"}));
    auto table = list->tableView();
    testsupport::pan(*table->cellForRowAtIndexPath({0, 1}), QPointF(-120, 0));
    clock.advance(1);
    testsupport::tap(*table->cellForRowAtIndexPath({0, 1})->deleteConfirmationButton());
    ASSERT_TRUE(waitUntil([&] { return list->datas().size() == 1; }));
    EXPECT_EQ(queries(QStringLiteral("museum/web/cc/interestPost/4/delete")).back().value("userId"), "2");
    EXPECT_EQ(list->titleLabel()->text(), QStringLiteral("一共为您找到 1 条记录"));
    EXPECT_EQ(refreshes, 1);

    // The last one: the nothing-found view, an empty heading.
    testsupport::pan(*table->cellForRowAtIndexPath({0, 0}), QPointF(-120, 0));
    clock.advance(1);
    testsupport::tap(*table->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton());
    ASSERT_TRUE(waitUntil([&] { return list->datas().isEmpty(); }));
    EXPECT_EQ(list->noFoundView()->alpha(), 1.0);
    EXPECT_TRUE(list->titleLabel()->text().isEmpty());
    EXPECT_EQ(refreshes, 2);

    // An activity-party post has no delete operation: none is offered.
    list->searchWithKeyword(QString(), author, 2);
    waitForPage(*list);
    ASSERT_EQ(titles(*list), (QStringList{"标本制作体验感想", "夜宿博物馆活动回顾"}));
    EXPECT_FALSE(table->canSwipeToDeleteRowAtIndexPath({0, 0}));
    EXPECT_FALSE(table->canSwipeToDeleteRowAtIndexPath({0, 1}));
}

// The post is visitor 2's, so neither another visitor nor a guest may swipe it away.
TEST_F(SearchListTest, OtherAuthorsPostsOfferNoDelete)
{
    struct Case {
        const char* who;
        qint64 visitor; // 0: nobody signed in
    } cases[] = {{"another visitor", 1}, {"nobody", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        if (c.visitor)
            signIn(c.visitor);
        else
            signOut();
        auto list = open(QStringLiteral("新人报到"), nullptr, 1); // written by visitor 2
        ASSERT_EQ(list->datas().size(), 1);
        EXPECT_FALSE(list->tableView()->canSwipeToDeleteRowAtIndexPath({0, 0}));
    }
}

TEST_F(SearchListTest, ItsRequestsEndWhenItDisappears)
{
    auto list = open(QStringLiteral("恐龙"), nullptr, 1);
    // A 500 ms delay keeps the new search in flight while the panel is covered by another pushed
    // controller. Its request must end at once, the previous three rows stay, and no message
    // appears.
    museum.setFault(kInterestPath, museumserver::Fault::delay(500));
    list->searchWithKeyword(QStringLiteral("银杏"), nullptr, 1);
    ASSERT_TRUE(list->request());
    area->pushViewController(std::make_shared<platform::ViewController>(), false);
    EXPECT_FALSE(list->request());
    settleAnswers();
    // Waiting 600 ms for a condition that never holds outlasts the delayed answer, so any late
    // answer would already have changed the rows.
    testsupport::waitFor([] { return false; }, 600);
    EXPECT_EQ(list->datas().size(), 3);
    EXPECT_TRUE(messages().empty());
}
