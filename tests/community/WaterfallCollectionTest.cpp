/*
 * Checks WaterfallCollection, the grid of community post cards, against a test museum. It covers
 * the static card-size rule, how measured picture sizes are matched to posts, the first-page
 * request each kind of grid sends once shown, the cards' layout and labels, where a tap leads,
 * what failed loads leave behind, and pull-up paging. Most tests go through showGrid, which builds
 * the grid on the container's layout and embeds it in a panel in the shown area. They then call
 * waitForPosts, which polls until enough posts are in and the refresh has ended. The paging test
 * builds its own window, clock and larger museum instead.
 */
#include "CommunityTestSupport.h"

#include "community/CommentViewController.h"
#include "community/ReplyViewController.h"
#include "community/WaterfallCell.h"
#include "community/WaterfallCollection.h"

#include "app/RemoteImageView.h"

#include "platform/DateFormat.h"

#include <gtest/gtest.h>

namespace {

// Builds a post from its text, picture paths, measured picture size and source type. By default it
// has no pictures and an empty size, which stands for a picture not yet measured, and source type
// 4.
PostItemPtr post(const QString& text, QStringList pictures = {}, QSizeF measured = {}, int sourceType = 4)
{
    auto p = std::make_shared<PostItem>();
    p->setContent(text);
    p->setPicPaths(pictures);
    p->setImageSize(measured);
    p->setPostSourceType(sourceType);
    return p;
}

// The grid as the catalog container sets it up.
std::shared_ptr<QVWaterfallLayout> containerLayout()
{
    // With 60 points of inset on each side and 20 between columns, a 754-wide grid gives columns
    // of (754 - 120 - 40) / 3 = 198 points. Their left edges are therefore 60, 278 and 496, which
    // is what the layout test expects.
    auto layout = std::make_shared<QVWaterfallLayout>();
    layout->setColumnCount(3);
    layout->setSectionInset({8, 60, 8, 60});
    layout->setMinimumColumnSpacing(20);
    layout->setMinScrollSize(QSizeF(0, 585));
    return layout;
}

// Keeps the shown grid and its host panel in fields, so that each test's grid stays alive until
// the next showGrid replaces it.
class WaterfallCollectionTest : public CommunityScreenTest {
protected:
    std::shared_ptr<WaterfallCollection> showGrid(int sourceType, int complainType)
    {
        // Builds a fresh grid each time it is called, so a loop of cases can call it once per
        // case. The grid's frame below matches the layout's 585-point minimum scroll height.
        grid = std::make_shared<WaterfallCollection>(containerLayout(), sourceType, complainType);
        // The container's post view under its catalog and sort bars.
        panel = std::make_shared<platform::ViewController>();
        showInArea(panel);
        panel->view()->setBackgroundColor(QColor(240, 240, 240));
        // Child containment in the order the platform expects: the panel adopts the grid, takes
        // its view as a subview, and then tells the grid it has moved.
        panel->addChildViewController(grid);
        grid->view()->setFrame(QRectF(0, 73, 754, 585));
        panel->view()->addSubview(grid->view());
        grid->didMoveToParentViewController(panel.get());
        return grid;
    }

    bool waitForPosts(int count)
    {
        // The count alone is not enough. Posts may already be in while the refresh control still
        // spins, and checks on the page number or the cells would then race the end of the
        // refresh.
        return waitUntil([&] { return grid->datas().size() >= count && !grid->refreshControl()->isRefreshing(); });
    }

    std::shared_ptr<WaterfallCollection> grid;
    std::shared_ptr<platform::ViewController> panel;
};

} // namespace

// The heights below come from the fixed measurer, so that text heights do not depend on the
// machine's fonts.
TEST_F(WaterfallCollectionTest, CardsAreAsTallAsTheirTextAndPicture)
{
    useFixedMeasurer();
    struct Case {
        const char* name;
        PostItemPtr post;
        QSizeF size;
    };
    // The text box is 58 high: a taller text counts 58.
    const Case cases[] = {
        {"no pictures", post("30"), {197, 30 + 135}},
        {"a 400 x 300 picture", post("30", {"a.jpg"}, {400, 300}), {197, 30 + 197 * 0.75 + 135}},
        {"a picture that could not be measured", post("30", {"a.jpg"}), {197, 30 + 135}},
        {"a text taller than the box", post("80", {"a.jpg"}, {300, 600}), {197, 58 + 394 + 135}},
        {"no text counts as its three dots", post(""), {197, 20 + 135}},
        {"a comment on an exhibit", post("30", {"a.jpg"}, {400, 300}, 5), {197, 70}},
    };
    // Every card is 197 wide. For the 400 x 300 picture, 197 * 300 / 400 = 147.75, so the height
    // is 30 + 147.75 + 135 = 312.75. The tall text is capped at 58, and the 300 x 600 picture
    // gives 197 * 2 = 394, so that card is 587 high. A source type 5 card is a flat 70 whatever it
    // holds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are compared exactly, so the rule must produce these very floating-point
        // values.
        EXPECT_EQ(WaterfallCollection::itemSizeForPost(*c.post), c.size);
    }
}

TEST_F(WaterfallCollectionTest, MeasuredSizesGoToThePostsByTheirPictureAddress)
{
    // A server address with a path of its own.
    DataManager::shareDataManager().setServerAddress(QStringLiteral("http://museum.example/guide/"));
    // The posts have two pictures, one picture and none.
    const QList<PostItemPtr> posts{post("", {"upload/a.jpg", "upload/b.jpg"}), post("", {"upload/c.jpg"}), post("")};
    // The infos come in no particular order. Each address is the server's own path, then museum/,
    // then the post's picture path. c.jpg appears twice with different sizes.
    const QList<QVariantMap> infos{
        {{"imageUrl", "/guide/museum/upload/c.jpg"}, {"imageSize", QSizeF(10, 20)}},
        {{"imageUrl", "/guide/museum/upload/a.jpg"}, {"imageSize", QSizeF(640, 480)}},
        {{"imageUrl", "/guide/museum/upload/b.jpg"}, {"imageSize", QSizeF(1, 1)}},
        {{"imageUrl", "/guide/museum/upload/c.jpg"}, {"imageSize", QSizeF(30, 40)}}, // the last one wins
    };
    // The first post gets a.jpg's size and not b.jpg's, although b.jpg comes later in the infos. A
    // post thus takes the size of its first picture.
    WaterfallCollection::configPostItem(posts, infos);
    EXPECT_EQ(posts[0]->imageSize(), QSizeF(640, 480));
    EXPECT_EQ(posts[1]->imageSize(), QSizeF(30, 40));
    // A post without pictures keeps the empty size.
    EXPECT_EQ(posts[2]->imageSize(), QSizeF());
}

TEST_F(WaterfallCollectionTest, BothGridsLoadTheirFirstPageOnceShownWithMeasuredPictures)
{
    struct Case {
        const char* name;
        int source, complainType;
        QString path;
        QMap<QString, QString> query;
    };
    const Case cases[] = {
        {"activity party", 0, -1, "museum/app/community/activityparty/posts",
         {{"currentpage", "1"}, {"pagesize", "30"}}},
        {"snapshots", 1, 4, "museum/app/community/complain/posts",
         {{"currentpage", "1"}, {"pagesize", "30"}, {"sourcetype", "4"}}},
        {"all complaints", 1, 0, "museum/app/community/complain/posts", {{"currentpage", "1"}, {"pagesize", "30"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the requests so far, so that only those of this case are compared.
        const int asked = countSeen(c.path);
        auto screen = std::make_shared<WaterfallCollection>(containerLayout(), c.source, c.complainType);
        // Loads the view without showing it. No first page may be asked for until the grid is on
        // screen.
        screen->view();
        // Lets any answers that are on their way arrive before the count is taken again.
        settleAnswers();
        EXPECT_EQ(countSeen(c.path), asked) << "nothing loads before the grid is shown";
        grid = showGrid(c.source, c.complainType);
        ASSERT_TRUE(waitForPosts(1));
        // Every kind asks for page 1 with 30 posts. Only the snapshots grid (complain type 4) adds
        // a sourcetype, and complain type 0 sends none.
        EXPECT_EQ(seen(c.path).query, c.query);
        EXPECT_EQ(grid->currentPage(), 1);
        // Every card with a picture got its picture's size before it showed.
        for (const PostItemPtr& p : grid->datas()) {
            // A card with a picture must have a measured size by the time the grid shows it.
            // Otherwise its height would fall back to the text-only rule.
            if (!p->picPaths().isEmpty()) {
                EXPECT_GT(p->imageSize().width(), 0) << p->title().toStdString();
            }
        }
        const auto cells = grid->collectionView()->visibleCells();
        ASSERT_FALSE(cells.empty());
        // Resets the museum so that the next case starts from its initial state.
        museum.reset();
    }
}

TEST_F(WaterfallCollectionTest, TheComplaintGridShowsUnevenCardsInThreeColumns)
{
    grid = showGrid(1, 0);
    ASSERT_TRUE(waitForPosts(10));
    // Pictures and portraits arrive.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    clock.advance(0.5);
    auto collection = grid->collectionView();
    // Sets of left edges and heights, so that repeated values count once.
    std::set<double> columns;
    std::set<double> heights;
    for (const auto& cell : collection->visibleCells()) {
        columns.insert(cell->frame().left());
        heights.insert(cell->frame().height());
    }
    // The three column lefts derived in containerLayout. No card lies outside them.
    EXPECT_EQ(columns, (std::set<double>{60, 278, 496}));
    // More than three distinct heights show that the cards are uneven and not a fixed size.
    EXPECT_GT(heights.size(), 3u);
    // The snapshot of the blue whale: a panoramic picture.
    const auto& datas = grid->datas();
    const auto it = std::find_if(datas.begin(), datas.end(),
                                 [](const PostItemPtr& p) { return p->sid().longLongValue() == 29; });
    ASSERT_NE(it, datas.end());
    // An 800 x 400 picture on a 197-wide card takes 98.5 points of its height.
    EXPECT_EQ((*it)->imageSize(), QSizeF(800, 400));
    auto card = std::static_pointer_cast<WaterfallCell>(
        collection->cellForItemAtIndexPath(platform::IndexPath::forItem(int(it - datas.begin()), 0)));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->reuseIdentifier(), "WaterfallCell");
    // The card on screen is exactly as tall as the static rule gives for its post.
    EXPECT_EQ(card->frame().height(), WaterfallCollection::itemSizeForPost(**it).height());
    EXPECT_EQ(card->nicknameLabel()->text(), "李老师");
    EXPECT_EQ(card->dateLabel()->text(), platform::DateFormat::format((*it)->date(), "yyyy.MM.dd"));
    EXPECT_EQ(card->likesLabel()->text(), "14 喜欢");
    EXPECT_EQ(card->repliesLabel()->text(), "0 评论");
    // A corner radius of half the width makes the portrait a circle.
    EXPECT_EQ(card->portraitView()->cornerRadius(), card->portraitView()->bounds().width() / 2);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("WaterfallCollection-complaints.png")));
    // Any layout warnings gathered while the grid was shown fail the test, and are listed in the
    // failure message.
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();
    EXPECT_FALSE(testsupport::isUniform(window->snapshotImage()));
}

TEST_F(WaterfallCollectionTest, ATapOpensTheRepliesOrThePointsComments)
{
    struct Case {
        const char* name;
        int source, complainType;
        qint64 postId;
        // The reply page's channel, or the comment list's point type.
        int expectedReplyChannel;
        int expectedCommentType;
    };
    const Case cases[] = {
        {"an activity post", 0, -1, 28, 2, -1},
        {"a snapshot", 1, 4, 15, 4, -1},
        {"a comment on an exhibit", 1, 5, 18, -1, 1},
        {"a comment on a specimen", 1, 5, 21, -1, 0},
    };
    // Each case rebuilds the grid, so that its complain type decides what a tap opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid = showGrid(c.source, c.complainType);
        ASSERT_TRUE(waitForPosts(1));
        const auto& datas = grid->datas();
        const auto it = std::find_if(datas.begin(), datas.end(),
                                     [&](const PostItemPtr& p) { return p->sid().longLongValue() == c.postId; });
        ASSERT_NE(it, datas.end());
        const platform::IndexPath ip = platform::IndexPath::forItem(int(it - datas.begin()), 0);
        // Scrolls the card into view without animation, so that the cell exists to be tapped.
        grid->collectionView()->scrollToItemAtIndexPath(ip, platform::CollectionViewScrollPosition::Top, false);
        testsupport::tap(*grid->collectionView()->cellForItemAtIndexPath(ip));
        // A second on the virtual clock lets the pushed screen finish appearing.
        clock.advance(1.0);
        auto top = area->topViewController();
        // A reply channel of -1 marks the cases that open a point's comment list instead of the
        // replies.
        if (c.expectedReplyChannel >= 0) {
            auto replies = std::dynamic_pointer_cast<ReplyViewController>(top);
            ASSERT_TRUE(replies);
            EXPECT_EQ(replies->postItem(), *it);
            // The reply page gets the very post that was tapped: channel 2 for an activity post
            // and 4 for a snapshot.
            EXPECT_EQ(replies->postItem()->postType(), c.expectedReplyChannel);
        } else {
            auto comments = std::dynamic_pointer_cast<CommentViewController>(top);
            ASSERT_TRUE(comments);
            EXPECT_EQ(comments->nibName(), "CommentNavViewController");
            EXPECT_EQ(comments->infoItem()->type(), c.expectedCommentType);
            // The comment list is tied to the post's entity id and not to the post's own id.
            EXPECT_EQ(comments->infoItem()->relationId().longLongValue(), (*it)->postEntityId().longLongValue());
        }
        // Lets outstanding answers arrive before the next case replaces the grid.
        settleAnswers();
    }
}

TEST_F(WaterfallCollectionTest, FailedLoadsKeepTheCardsAndEndTheRefresh)
{
    grid = showGrid(0, -1);
    ASSERT_TRUE(waitForPosts(1));
    // A copy of the loaded list, to compare against after each failed refresh.
    const auto before = grid->datas();
    const QString path = QStringLiteral("museum/app/community/activityparty/posts");
    const museumserver::Fault faults[] = {museumserver::Fault::withCode(-1, QStringLiteral("维护中")),
                                          museumserver::Fault::withCode(-2, QStringLiteral("稍后")),
                                          museumserver::Fault::malformed(), museumserver::Fault::drop()};
    const char* names[] = {"code -1", "code -2", "malformed", "dropped"};
    // Each fault is tried in turn on the same grid: two error codes, a malformed answer and a
    // dropped connection.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        museum.setFault(path, faults[i]);
        const int asked = countSeen(path);
        grid->refresh();
        // Waits for a new request to reach the museum and for the refresh to end. The refresh must
        // end on failure too, or this wait times out.
        ASSERT_TRUE(waitUntil([&] { return countSeen(path) > asked && !grid->refreshControl()->isRefreshing(); }));
        // A failed refresh keeps the same posts, which are the same pointers in the same order,
        // and stays on page 1.
        EXPECT_EQ(grid->datas(), before);
        EXPECT_EQ(grid->currentPage(), 1);
        // Settles before the next fault is set.
        settle();
    }
}

// Runs without the fixture, with its own clock, window and a museum large enough for a second
// page.
TEST(WaterfallCollectionPagingTest, PullingUpAppendsTheNextPageAndKeepsTheServersPageNumber)
{
    testsupport::VirtualClock clock;
    auto window = std::make_shared<platform::Window>();
    window->makeKeyWindow();
    communitytest::LargeForumMuseum museum;
    ASSERT_TRUE(museum.isStarted());

    auto grid = std::make_shared<WaterfallCollection>(containerLayout(), 0, -1);
    // As the root view controller the grid is shown at once and loads its first page.
    window->setRootViewController(grid);
    // Waits while advancing the virtual clock, then runs one more second so that animations
    // started by the answer finish.
    auto wait = [&](const std::function<bool()>& done) {
        const bool ok = testsupport::waitAdvancing(clock, done);
        clock.advance(1.0);
        return ok;
    };
    // The first page is exactly the page size of 30.
    ASSERT_TRUE(wait([&] { return grid->datas().size() == 30 && !grid->refreshControl()->isRefreshing(); }));
    auto collection = grid->collectionView();
    const auto first = grid->datas().first();
    // Scrolls to the very end and pans upward, which triggers load-more and not a refresh.
    collection->setContentOffset(collection->maximumContentOffset());
    testsupport::pan(*collection, QPointF(0, -300), 0.6, 12);
    ASSERT_TRUE(wait([&] { return grid->datas().size() > 30 && !grid->refreshControl()->isLoadingMore(); }));
    EXPECT_EQ(grid->currentPage(), 2);
    // The same first pointer shows that page 2 was appended to the list and did not replace it.
    EXPECT_EQ(grid->datas().first(), first) << "a pull-up inserts, it does not reload";
    const int total = int(grid->datas().size());
    // The collection view holds as many items as the data, so the new posts were inserted into the
    // view as well.
    EXPECT_EQ(collection->numberOfItemsInSection(0), total);

    // Past the last page: nothing more, and the footer ends.
    collection->setContentOffset(collection->maximumContentOffset());
    // A second pull-up past the last page. It must end the footer's loading and add no posts.
    testsupport::pan(*collection, QPointF(0, -300), 0.6, 12);
    ASSERT_TRUE(wait([&] { return !grid->refreshControl()->isLoadingMore(); }));
    // A fixed wait on a condition that never holds, giving any late page a chance to arrive before
    // the count is checked.
    testsupport::waitFor([] { return false; }, 200);
    EXPECT_EQ(int(grid->datas().size()), total);

    // Detaches the grid and runs the clock on before the window and museum go out of scope.
    window->setRootViewController(nullptr);
    clock.advance(10);
}
