/*
 * Tests the reply page of a community post against the simulated museum server. It covers how the
 * first two replies decide the best rows and the cell layout of each row, and how row and header
 * heights follow measured text. It also covers how each channel loads its replies, and how
 * replying, praising, deleting, sharing and paging through pictures behave. The fixture loads a
 * post through DataManager and stamps its channel on it again. It then shows a ReplyViewController
 * in the test area and waits for the first refresh to end. Helpers find the header by tag 999,
 * scroll a row into view before returning its cell, and open the reply popover by tapping the
 * reply button and advancing the clock.
 */
#include "CommunityTestSupport.h"

#include "community/AddCommentViewController.h"
#include "community/CommentCell.h"
#include "community/CommentHeaderView.h"
#include "community/ReplyDeleteButton.h"
#include "community/ReplyViewController.h"

#include "platform/DateFormat.h"
#include "platform/ShareService.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds a bare reply that holds only a reply type and its text; the cell-layout cases vary only
// the type.
PostItemPtr reply(int replyType, const QString& text = QStringLiteral("20"))
{
    auto r = std::make_shared<PostItem>();
    r->setReplyType(replyType);
    r->setContent(text);
    return r;
}

// One reply per type, in the given order, so a case reads as the sequence of reply types the page
// receives.
QList<PostItemPtr> replies(std::initializer_list<int> types)
{
    QList<PostItemPtr> out;
    for (int t : types)
        out.append(reply(t));
    return out;
}

class ReplyViewControllerTest : public CommunityScreenTest {
protected:
    // The post as its list gives it, with the channel the host sets.
    PostItemPtr loadPost(qint64 id, int channel)
    {
        // The entry carries only the id and channel, which is what loadPostWithReply needs to pick
        // its request.
        auto entry = std::make_shared<PostItem>();
        entry->setSid(model::Value(id));
        entry->setPostType(channel);
        // run turns the callback call into a post plus a success flag. EXPECT rather than ASSERT
        // lets a failed load return a null post and leaves the caller to fail on it.
        auto [post, ok] = run<PostItemPtr>(
            [&](DataManager::PostCallback callback) { return DataManager::loadPostWithReply(entry, callback); });
        EXPECT_TRUE(ok);
        // The channel is set again on the loaded post, so the page sees the same channel the entry
        // was loaded with; the page picks its request paths by channel.
        if (post)
            post->setPostType(channel);
        return post;
    }

    std::shared_ptr<ReplyViewController> showPost(qint64 id, int channel, InterestGroupItemPtr group = nullptr)
    {
        PostItemPtr post = loadPost(id, channel);
        page = std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, group);
        showInArea(page);
        // The first refresh ending means the first page of replies has been answered or has
        // failed, so tests can read datas() right after showPost.
        EXPECT_TRUE(waitUntil([&] { return !page->refreshControl()->isRefreshing(); }));
        return page;
    }

    std::shared_ptr<CommentHeaderView> header()
    {
        // The header lives in the collection view under tag 999. The cast yields null when no
        // CommentHeaderView is there, and tests ASSERT on that.
        return std::dynamic_pointer_cast<CommentHeaderView>(page->collectionView()->viewWithTag(999));
    }

    // The cell of a row, scrolled into view.
    std::shared_ptr<CommentCell> cell(int row)
    {
        const auto ip = platform::IndexPath::forItem(row, 0);
        auto collection = page->collectionView();
        // cellForItemAtIndexPath gives null for a row that is not laid out, so the row is first
        // scrolled to the top without animation and then looked up again.
        if (!collection->cellForItemAtIndexPath(ip))
            collection->scrollToItemAtIndexPath(ip, platform::CollectionViewScrollPosition::Top, false);
        return std::dynamic_pointer_cast<CommentCell>(collection->cellForItemAtIndexPath(ip));
    }

    std::shared_ptr<AddCommentViewController> openWriter()
    {
        testsupport::tap(*page->replyBt());
        // Half a second of clock lets the popover present. A missing or hidden popover returns
        // null, which is how a refused reply shows up in the tests.
        clock.advance(0.5);
        if (!page->popover() || !page->popover()->isPopoverVisible())
            return nullptr;
        return std::dynamic_pointer_cast<AddCommentViewController>(page->popover()->contentViewController());
    }

    std::shared_ptr<ReplyViewController> page;
};

} // namespace

TEST_F(ReplyViewControllerTest, TheFirstTwoRepliesDecideTheBestRows)
{
    struct Case {
        const char* name;
        QList<PostItemPtr> replies;
        qint64 best;
        QStringList cells;
    };
    // Traced cases: with types {1, 2, 1}, only rows 0 and 1 are counted, so best is 2 and the rows
    // read BestCell, LastBestCell, Cell. With {0, 0, 3}, neither of the first two is nonzero, so
    // best is 0 and plain rows alternate from row 0.
    const Case cases[] = {
        {"no replies", {}, 0, {}},
        {"one best reply", replies({1}), 1, {"LastBestCell"}},
        {"best, best, best: only two count", replies({1, 2, 1}), 2, {"BestCell", "LastBestCell", "Cell"}},
        {"plain then best: the first row shows as best", replies({0, 2, 0}), 1, {"LastBestCell", "Cell", "RightCell"}},
        {"plain rows alternate from the first plain row", replies({2, 0, 0, 0}), 1,
         {"LastBestCell", "Cell", "RightCell", "Cell"}},
        {"no best reply", replies({0, 0, 3}), 0, {"Cell", "RightCell", "Cell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Best is the number of nonzero reply types among the first two replies. For {0, 2, 0} it
        // is 1, so row 0 becomes the last best row even though its own type is 0.
        const qint64 best = ReplyViewController::getFirstUserReplyIndexWithDatas(c.replies);
        EXPECT_EQ(best, c.best);
        QStringList cells;
        for (int row = 0; row < c.replies.size(); ++row)
            cells << ReplyViewController::cellIdentifierForRow(row, best);
        EXPECT_EQ(cells, c.cells);
    }
}

TEST_F(ReplyViewControllerTest, RowAndHeaderHeightsFollowTheMeasuredTexts)
{
    // With the fixed measurer, the text heights in these tables are taken as given, so the
    // expected sizes can be traced by hand.
    useFixedMeasurer();
    // Rows: two best replies, then plain ones.
    struct Row {
        const char* name;
        int row;
        double text;
        double height;
    };
    // Traced: a best row is max(text, 110) + 56, so 109.9 and 110 both give 166 and 120 gives 176.
    // The last best row adds 98 more. A plain row is max(text, 18) + 70, so 17 and 18 give 88 and
    // 40 gives 110. Width is always 700.
    const Row rows[] = {
        {"best, 109.9 high", 0, 109.9, 166},       {"best, 110 high", 0, 110, 166},
        {"best, 120 high", 0, 120, 176},           {"last best, 109.9 high", 1, 109.9, 166 + 98},
        {"last best, 120 high", 1, 120, 176 + 98}, {"plain, 17 high", 2, 17, 88},
        {"plain, 18 high", 2, 18, 88},             {"plain, 40 high", 3, 40, 110},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ReplyViewController::commentSize(r.text, r.row, 2), QSizeF(700, r.height));
    }
    // With a best count of 1, row 0 is both the first and the last best row, so it gets the extra
    // 98.
    EXPECT_EQ(ReplyViewController::commentSize(120, 0, 1), QSizeF(700, 176 + 98)) << "a lone best row is the last";

    struct Header {
        const char* name;
        QString text;
        int pictures;
        int sourceType;
        QSizeF size;
    };
    // Traced: text height max(h, 27) + 36, plus 64. So 26.9 gives the same 127 as 27, pictures add
    // 300 at width 714, and source type 5 gives an empty size.
    const Header headers[] = {
        {"a short text", "26.9", 0, 1, {714, 63 + 64}},
        {"27 high", "27", 0, 1, {714, 27 + 36 + 64}},
        {"with pictures", "100", 3, 4, {714, 100 + 36 + 300 + 64}},
        {"a comment on an exhibit has none", "100", 1, 5, {0, 0}},
    };
    for (const Header& h : headers) {
        SCOPED_TRACE(h.name);
        PostItem post;
        post.setContent(h.text);
        QStringList pictures;
        for (int i = 0; i < h.pictures; ++i)
            pictures << QStringLiteral("p%1.jpg").arg(i);
        post.setPicPaths(pictures);
        post.setPostSourceType(h.sourceType);
        EXPECT_EQ(ReplyViewController::getPostSizeWithPostItem(post), h.size);
    }
}

// Post 28 is an activity party with five replies whose first two are best, so firstUserReplyIndex
// is 2. The browse record sends type 2 for this channel, and replies are asked from page 1.
TEST_F(ReplyViewControllerTest, OpeningAPostRecordsAViewAndShowsItsRepliesBestFirst)
{
    signIn(1);
    showPost(28, PostItem::ActivityPartyChannel);
    ASSERT_TRUE(waitUntil([&] { return countSeen(QStringLiteral("museum/app/community/brows")) == 1; }));
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/brows")).form.value("postId"), "28");
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/brows")).form.value("type"), "2");
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/activityparty/28/replys")).query.value("currentpage"), "1");
    ASSERT_EQ(page->datas().size(), 5);
    EXPECT_EQ(page->firstUserReplyIndex(), 2);
    EXPECT_EQ(page->titleLabel()->text(), "夜宿博物馆活动回顾");

    auto h = header();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->fromLabel()->text(), "来自 恐龙迷");
    EXPECT_EQ(h->counterLabel()->text(), "1/3");
    EXPECT_EQ(h->praiseButton()->titleForState(platform::ControlState::Normal), "  26 喜欢");
    EXPECT_EQ(h->countsLabel()->text(), "目前已有5人回复 浏览187次");
    EXPECT_EQ(h->pictureStrip()->subviews().size(), 3u);

    const QStringList expected{"BestCell", "LastBestCell", "Cell", "RightCell", "Cell"};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(cell(row));
        EXPECT_EQ(cell(row)->reuseIdentifier(), expected[row]);
    }
    // cell(row) scrolled the list down; going back to the top puts rows 0 and 1 in view again
    // before their labels are read.
    page->collectionView()->setContentOffset(QPointF(0, 0));
    auto lastBest = cell(1);
    EXPECT_EQ(lastBest->captionLabel()->text(), "其他 3 条回复");
    EXPECT_EQ(lastBest->captionLabel()->alpha(), 1);
    // The mark follows each reply's own type: row 1 has type 2 and shows it, while row 0 does not.
    EXPECT_EQ(cell(1)->markView()->alpha(), 1) << "replyType 2 shows the mark";
    EXPECT_EQ(cell(0)->markView()->alpha(), 0);
    const PostItemPtr first = page->datas().first();
    EXPECT_EQ(cell(0)->dateLabel()->text(), platform::DateFormat::format(first->replyDate(), "MM.dd HH:mm"));
    EXPECT_TRUE(first->replyDate().isValid());
    // The visitor's own reply (row 2, by visitor 1) can be deleted; others not.
    EXPECT_EQ(cell(2)->deleteButton()->alpha(), 1);
    EXPECT_EQ(cell(3)->deleteButton()->alpha(), 0);

    // The best rows and the first plain ones in view, their pictures and
    // portraits come.
    page->collectionView()->setContentOffset(
        QPointF(0, ReplyViewController::getPostSizeWithPostItem(*page->postItem()).height() - 40));
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("ReplyViewController-best-and-plain.png")));
    // Any look warnings collected while drawing fail the test, and all of them are listed joined
    // by semicolons.
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();

    // Swiping the strip turns the counter.
    page->collectionView()->setContentOffset(QPointF(0, 0));
    h = header();
    ASSERT_TRUE(h);
    auto strip = h->pictureStrip();
    // Setting the offset alone does not notify the page, so the delegate call that ends
    // deceleration is made by hand. An offset of two strip widths is the third picture, hence 3/3.
    strip->setContentOffset(QPointF(strip->bounds().width() * 2, 0));
    page->scrollViewDidEndDecelerating(*strip);
    EXPECT_EQ(h->counterLabel()->text(), "3/3");
}

// Each channel has its own replies path. The exhibit channel (55) hides the reply button and, as
// checked below, every delete button.
TEST_F(ReplyViewControllerTest, DetailsOfEveryChannelLoadTheirReplies)
{
    struct Case {
        const char* name;
        qint64 post;
        int channel;
        QString path;
        int replies;
        bool replyButton;
    };
    const Case cases[] = {
        {"interest group", 1, 1, "museum/app/community/interestgroup/1/replys", 2, true},
        {"experts", 11, 3, "museum/app/community/specialist/11/replys", 2, true},
        {"snapshot", 15, 4, "museum/app/complain/takingphoto/15/replys", 1, true},
        {"complaint", 22, 6, "museum/app/community/complain/22/replys", 1, true},
        {"exhibit post", 24, 55, "museum/app/community/exhibit/24/replys", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showPost(c.post, c.channel);
        EXPECT_EQ(countSeen(c.path), 1);
        EXPECT_EQ(page->datas().size(), c.replies);
        EXPECT_EQ(page->replyBt()->alpha(), c.replyButton ? 1 : 0);
        if (!c.replyButton) {
            signIn(1);
            // The cells were built while nobody was signed in, so they are reloaded after sign-in
            // before the delete button is checked.
            page->collectionView()->reloadData();
            EXPECT_EQ(cell(0)->deleteButton()->alpha(), 0) << "even the visitor's own reply";
            signOut();
        }
    }
}

// Sending a reply posts the text and the user id to the channel's reply path. After the thanks
// message, page 1 of replies is asked again, making two replies requests and three rows.
TEST_F(ReplyViewControllerTest, ASignedInVisitorRepliesAndThePageReloads)
{
    signIn(1);
    showPost(11, PostItem::ExpertChannel);
    auto writer = openWriter();
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->replyBt()->titleForState(platform::ControlState::Normal), "回复");
    EXPECT_EQ(page->popover()->popoverContentSize(), QSizeF(600, 200));
    // The popover hangs under the band across the screen at y 110.
    EXPECT_GE(page->popover()->popoverFrame().top(), 130 - 1);

    writer->textView()->setText(QStringLiteral("也许和火山喷发有关。"));
    testsupport::tap(*writer->replyBt());
    // Once the server took it: the popover closes with thanks, page 1 reloads.
    ASSERT_TRUE(waitUntil([&] { return !shown(page->view().get()).empty(); }, 0));
    EXPECT_EQ(shown(page->view().get()), std::vector<QString>{"谢谢您的参与!"});
    ASSERT_TRUE(waitUntil([&] { return page->datas().size() == 3; }));
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/community/specialist/11/replys")), 2);
    EXPECT_FALSE(page->popover()->isPopoverVisible());
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/specialist/11/reply")).form.value("replyContent"),
              "也许和火山喷发有关。");
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/specialist/11/reply")).form.value("userId"), "1");
}

// For both a successful and a failing reload after a reply, one second later the inset, offset and
// refresh state must be back to where they started.
TEST_F(ReplyViewControllerTest, TheHeaderClosesOnceTheReloadAfterAReplyHasEnded)
{
    signIn(1);
    showPost(11, PostItem::ExpertChannel);
    auto list = page->collectionView();
    const double top = list->contentInset().top;
    const QString replies = QStringLiteral("museum/app/community/specialist/11/replys");
    const std::pair<const char*, std::optional<museumserver::Fault>> reloads[] = {
        {"the reload answers", std::nullopt},
        {"the reload fails", museumserver::Fault::withCode(-1, QStringLiteral("维护中"))},
    };
    for (const auto& [name, fault] : reloads) {
        SCOPED_TRACE(name);
        // Only the failing iteration sets a fault. clearFaults and settle at the loop's end let
        // the next iteration start with a normal server.
        if (fault)
            museum.setFault(replies, *fault);
        const int asked = countSeen(replies);
        auto writer = openWriter();
        ASSERT_TRUE(writer);
        writer->textView()->setText(QStringLiteral("也许和火山喷发有关。"));
        testsupport::tap(*writer->replyBt());
        // The reload answers while the header's slide into view still runs
        // (the clock stands still meanwhile), as it does on a quick network.
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return countSeen(replies) > asked && !page->refreshControl()->isRefreshing(); }));
        clock.advance(1);
        EXPECT_EQ(list->contentInset().top, top);
        EXPECT_EQ(list->contentOffset().y(), list->minimumContentOffset().y());
        EXPECT_EQ(page->refreshControl()->refreshState(), platform::PullToRefresh::State::Normal);
        museum.clearFaults();
        settle();
    }
}

// The membership check goes to the group of the post itself with the visitor's id. A refused
// visitor gets no popover but a message, and a member tapping the same button gets the popover.
TEST_F(ReplyViewControllerTest, GroupRepliesNeedMembership)
{
    // Visitor 3 is no member of group 1; visitor 4 is.
    signIn(3);
    showPost(1, PostItem::InterestGroupChannel);
    EXPECT_FALSE(openWriter());
    ASSERT_TRUE(waitUntil([&] { return !shown(page->view().get()).empty(); }));
    EXPECT_EQ(shown(page->view().get()), std::vector<QString>{"请先加入兴趣小组"});
    // The group came from the post itself.
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/interestgroup/1/post/check")).query.value("userId"), "3");
    settle();

    signIn(4);
    testsupport::tap(*page->replyBt());
    ASSERT_TRUE(waitUntil([&] { return page->popover() && page->popover()->isPopoverVisible(); }));
}

// A guest tapping reply is shown the sign-in message and sent to sign in once. Tapping praise
// shows the message only: logins stays 1, and no praise request is sent.
TEST_F(ReplyViewControllerTest, GuestsAreAskedToSignInToReplyButOnlyToldToPraise)
{
    showPost(15, PostItem::TakePhotoChannel);
    testsupport::tap(*page->replyBt());
    clock.advance(0.3);
    EXPECT_EQ(shown(), std::vector<QString>{"请先登入"});
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(page->popover());
    settle();

    testsupport::tap(*header()->praiseButton());
    clock.advance(0.3);
    EXPECT_EQ(shown(page->view().get()), std::vector<QString>{"请先登入"});
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/community/praise")), 0);
}

// The first praise sends type 4 for the snapshot channel and raises the button's title to 29. The
// second tap is still sent but refused, so the title stays, and the post item's own count never
// changes.
TEST_F(ReplyViewControllerTest, APraiseCountsOnceAndASecondIsRefused)
{
    signIn(1);
    showPost(15, PostItem::TakePhotoChannel);
    auto praise = header()->praiseButton();
    // The title before any praise has two leading spaces and the one after has one; each check
    // pins its own form.
    EXPECT_EQ(praise->titleForState(platform::ControlState::Normal), "  28 喜欢");
    testsupport::tap(*praise);
    ASSERT_TRUE(waitUntil([&] { return praise->titleForState(platform::ControlState::Normal) == " 29 喜欢"; }));
    EXPECT_EQ(seen(QStringLiteral("museum/app/community/praise")).form.value("type"), "4");
    testsupport::tap(*praise);
    ASSERT_TRUE(waitUntil([&] { return countSeen(QStringLiteral("museum/app/community/praise")) == 2; }));
    settleAnswers();
    EXPECT_EQ(praise->titleForState(platform::ControlState::Normal), " 29 喜欢");
    EXPECT_EQ(page->postItem()->praiseNum().longLongValue(), 28) << "the post's own count stays";
}

// Deleting goes to the web delete path of the reply the cell shows, 1010, not of the row index.
// The row is removed, and firstUserReplyIndex drops from 2 to 1 with one reply left.
TEST_F(ReplyViewControllerTest, OwnRepliesAreDeletedByTheReplyTheirCellShows)
{
    // Visitor 2 wrote reply 1010 of the experts' post 11 (the second row).
    signIn(2);
    showPost(11, PostItem::ExpertChannel);
    ASSERT_EQ(page->datas().size(), 2);
    auto own = cell(1);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->deleteButton()->alpha(), 1);
    EXPECT_EQ(cell(0)->deleteButton()->alpha(), 0);
    testsupport::tap(*own->deleteButton());
    ASSERT_TRUE(waitUntil([&] { return page->datas().size() == 1; }));
    EXPECT_EQ(seen(QStringLiteral("museum/web/cc/specialistReply/1010/delete")).query.value("userId"), "2");
    EXPECT_EQ(page->datas().first()->sid().longLongValue(), 1009);
    EXPECT_EQ(page->firstUserReplyIndex(), 1);

    // An activity post has no delete request: the button shows, the tap
    // does nothing.
    showPost(28, PostItem::ActivityPartyChannel);
    // Signing in after showPost and reloading rebuilds the cells for visitor 1, whose reply is row
    // 2 of post 28.
    signIn(1);
    page->collectionView()->reloadData();
    auto activity = cell(2);
    ASSERT_EQ(activity->deleteButton()->alpha(), 1);
    testsupport::tap(*activity->deleteButton());
    settleAnswers();
    EXPECT_EQ(page->datas().size(), 5);
}

// Each fault kind, two error codes, a malformed answer and a dropped connection, must end the
// refresh and leave the replies as they were.
TEST_F(ReplyViewControllerTest, FailedLoadsKeepTheRepliesAndEndTheRefresh)
{
    showPost(28, PostItem::ActivityPartyChannel);
    // datas() holds shared pointers, so the equality below also proves that the very same reply
    // objects are kept, not reloaded copies.
    const auto before = page->datas();
    const QString path = QStringLiteral("museum/app/community/activityparty/28/replys");
    const std::pair<const char*, museumserver::Fault> faults[] = {
        {"code -1", museumserver::Fault::withCode(-1, QStringLiteral("维护中"))},
        {"code -2", museumserver::Fault::withCode(-2, QStringLiteral("稍后"))},
        {"malformed", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        museum.setFault(path, fault);
        const int asked = countSeen(path);
        page->refreshControl()->startRefresh();
        ASSERT_TRUE(waitUntil([&] { return countSeen(path) > asked && !page->refreshControl()->isRefreshing(); }));
        EXPECT_EQ(page->datas(), before);
        settle();
    }
}

// The share service is a shared singleton, so it is reset before and after the test; a Weibo
// connection is registered so that service can be chosen.
TEST_F(ReplyViewControllerTest, SharingHandsThePostToTheShareScreen)
{
    auto& service = platform::ShareService::shared();
    service.resetForTesting();
    service.registerApp(QStringLiteral("app-key"));
    service.connectSinaWeibo(QStringLiteral("k1"), QStringLiteral("s1"), QStringLiteral("http://redirect"));
    showPost(28, PostItem::ActivityPartyChannel);
    testsupport::tap(*header()->shareButton());
    clock.advance(0.5);
    ASSERT_TRUE(service.isShareViewVisible());
    service.chooseService(platform::ShareType::SinaWeibo);
    ASSERT_EQ(service.records().size(), 1u);
    // Exactly one share is recorded, carrying the post's title, the start of its text and its
    // picture URL.
    const platform::ShareContent shared = service.records().front().content;
    EXPECT_EQ(shared.title, "夜宿博物馆活动回顾");
    EXPECT_TRUE(shared.content.startsWith("上周末的夜宿活动"));
    EXPECT_TRUE(shared.imageUrl.endsWith("museum/upload/community/post-28-tall.jpg"));
    service.resetForTesting();
}

// Uses a separate large museum whose post 2000 has six pictures, so the page is built here the
// same way showPost builds it.
TEST_F(ReplyViewControllerTest, APostWithSixPicturesPagesThroughThemAll)
{
    communitytest::LargeForumMuseum large;
    ASSERT_TRUE(large.isStarted());
    auto entry = std::make_shared<PostItem>();
    entry->setSid(model::Value(2000));
    entry->setPostType(PostItem::TakePhotoChannel);
    auto [post, ok] = run<PostItemPtr>(
        [&](DataManager::PostCallback callback) { return DataManager::loadPostWithReply(entry, callback); });
    ASSERT_TRUE(ok && post);
    post->setPostType(PostItem::TakePhotoChannel);
    page = std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, nullptr);
    showInArea(page);
    ASSERT_TRUE(waitUntil([&] { return !page->refreshControl()->isRefreshing(); }));
    auto h = header();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->counterLabel()->text(), "1/6");
    auto strip = h->pictureStrip();
    ASSERT_EQ(strip->subviews().size(), 6u);
    const double w = strip->bounds().width();
    // The strip scrolls horizontally only: six pages side by side, with a zero content height, and
    // the sixth picture sits at five widths.
    EXPECT_EQ(strip->contentSize(), QSizeF(6 * w, 0));
    EXPECT_EQ(strip->subviews()[5]->frame(), QRectF(5 * w, 0, w, strip->bounds().height()));
    // Paging through with a finger: each swipe turns the counter.
    for (int picture = 2; picture <= 6; ++picture) {
        // Each pan drags 0.6 of a width to the left over 0.3 seconds in 6 steps, and the extra
        // second lets the paging settle before the counter is read.
        testsupport::pan(*strip, QPointF(-w * 0.6, 0), 0.3, 6);
        clock.advance(1.0);
        EXPECT_EQ(h->counterLabel()->text(), QStringLiteral("%1/6").arg(picture));
    }
    // Clearing the root releases the page from the window before the large museum goes out of
    // scope.
    window->setRootViewController(nullptr);
}
