/*
 * Tests CommentViewController, the list of comments on an exhibit point, in two settings. One is
 * embedded in a panel the way the exhibit screen does it; the other is pushed in the community
 * area with a back button. embed() reproduces the embedding order, and no page is asked for until
 * the point is set and the list is shown. Rows are read through datas() and cells through cell(),
 * and the museum's recorded queries are checked. Rendered windows are written as snapshots that
 * must produce no picture or font warnings. A signed-in visitor opens an AddCommentViewController
 * from the reply button; a guest is asked to sign in instead.
 */
#include "CommunityTestSupport.h"

#include "community/AddCommentViewController.h"
#include "community/CommentCell.h"
#include "community/CommentViewController.h"
#include "community/ReplyDeleteButton.h"

#include "platform/DateFormat.h"

#include <gtest/gtest.h>

namespace {

// Carries just the relation id and the type, which select the comments path and its type query.
InfoItemPtr point(qint64 relationId, int type)
{
    auto info = std::make_shared<InfoItem>();
    info->setRelationId(model::Value(relationId));
    info->setType(type);
    return info;
}

class CommentViewControllerTest : public CommunityScreenTest {
protected:
    // Embedded the way the exhibit panel does it: the list's view is made
    // first, the point given after, then the view goes into the panel.
    std::shared_ptr<CommentViewController> embed(InfoItemPtr info)
    {
        list = std::make_shared<CommentViewController>(QStringLiteral("CommentViewController"), nullptr);
        // Loading the view before setInfoItem reproduces the exhibit panel's order, where the
        // point arrives after the view exists.
        list->view();
        list->setInfoItem(std::move(info));
        host = std::make_shared<platform::ViewController>();
        window->setRootViewController(host);
        host->view()->setBackgroundColor(QColor(60, 60, 60));
        host->addChildViewController(list);
        // This frame of 800 x 560 is what later checks derive from: the collection view is 560 -
        // 73 high, below a 73-point header.
        list->view()->setFrame(QRectF(112, 180, 800, 560));
        host->view()->addSubview(list->view());
        // Containment is completed only after the view is in the hierarchy, following the usual
        // child-controller sequence.
        list->didMoveToParentViewController(host.get());
        return list;
    }

    bool waitForLoad()
    {
        // Loaded means rows are present and the spinner has stopped. For a point without comments
        // this never holds, so the empty case waits on the request count instead.
        return waitUntil([&] { return !list->datas().isEmpty() && !list->refreshControl()->isRefreshing(); });
    }

    std::shared_ptr<CommentCell> cell(int row)
    {
        // Cells are looked up in section 0 and cast to CommentCell; the cast gives null for any
        // other cell type.
        return std::dynamic_pointer_cast<CommentCell>(
            list->collectionView()->cellForItemAtIndexPath(platform::IndexPath::forItem(row, 0)));
    }

    std::shared_ptr<CommentViewController> list;
    std::shared_ptr<platform::ViewController> host;
};

} // namespace

// Width stays 700 and the height has a floor of 86. From the table, text heights up to 18 give 86,
// and larger ones add 68: 40 gives 108 and 120 gives 188.
TEST_F(CommentViewControllerTest, CardHeightsFollowTheText)
{
    const std::pair<double, double> rows[] = {{0, 86}, {17, 86}, {18, 86}, {40, 108}, {120, 188}};
    for (const auto& [text, height] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CommentViewController::itemSizeForTextHeight(text), QSizeF(700, height));
    }
}

TEST_F(CommentViewControllerTest, AnEmbeddedListLoadsOnceShownWithThePointItWasGiven)
{
    // Exhibit 1 has two comments.
    list = std::make_shared<CommentViewController>(QStringLiteral("CommentViewController"), nullptr);
    list->view();
    settleAnswers();
    // A list that has a view but no point must not request anything.
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/sharing/exhibit/1/comment")), 0);
    embed(point(1, 1));
    ASSERT_TRUE(waitForLoad());
    const auto asked = seen(QStringLiteral("museum/app/sharing/exhibit/1/comment"));
    EXPECT_EQ(asked.query.value("type"), "1");
    // The first request asks for page 1 with 30 comments per page.
    EXPECT_EQ(asked.query.value("currentpage"), "1");
    EXPECT_EQ(asked.query.value("pagesize"), "30");
    EXPECT_EQ(list->datas().size(), 2);
    EXPECT_EQ(list->postNumberLabel()->text(), "2");
    // The embedded look.
    EXPECT_EQ(list->view()->borderWidth(), 5.0);
    EXPECT_EQ(list->view()->borderColor(), QColor(Qt::white));
    EXPECT_EQ(list->view()->backgroundColor(), QColor(245, 245, 245));
    EXPECT_EQ(list->collectionView()->frame(), QRectF(0, 73, 800, 560 - 73));
    EXPECT_EQ(list->layout()->minScrollSize(), QSizeF(800, 560 - 73));

    // Left, right from row 0; the date on a 12-hour clock without a mark.
    EXPECT_EQ(cell(0)->reuseIdentifier(), "Cell");
    EXPECT_EQ(cell(1)->reuseIdentifier(), "RightCell");
    const PostItemPtr first = list->datas().first();
    ASSERT_TRUE(first->replyDate().isValid());
    EXPECT_EQ(cell(0)->dateLabel()->text(), platform::DateFormat::format(first->replyDate(), "yyyy.MM.dd hh:mm"));
    // hh is the 12-hour hour field, so characters 11-12 of "yyyy.MM.dd hh:mm" never exceed 12, and
    // no AM/PM mark follows.
    EXPECT_LE(cell(0)->dateLabel()->text().mid(11, 2).toInt(), 12);
    EXPECT_EQ(cell(0)->nicknameLabel()->text(), first->user()->nickname);
    EXPECT_EQ(cell(0)->deleteButton()->alpha(), 0);

    // The panel's extra room at the bottom.
    list->collectionView()->setContentInset({0, 0, 44, 0});
    // The 44-point bottom inset is added in full to the maximum vertical offset.
    EXPECT_EQ(list->collectionView()->maximumContentOffset().y(), 44 + 1);

    // The test waits for remote pictures and gives animations half a second, so the snapshot is
    // stable. Missing picture or font messages logged meanwhile end up in lookWarnings.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    clock.advance(0.5);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("CommentViewController-embedded.png")));
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();
}

TEST_F(CommentViewControllerTest, NoCommentsLeaveAListThatCanStillBePulled)
{
    embed(point(2, 1));
    // The wait counts requests because waitForLoad never succeeds without rows. A 300-point
    // downward pan over 0.6 s must still trigger a second request.
    ASSERT_TRUE(waitUntil([&] { return countSeen(QStringLiteral("museum/app/sharing/exhibit/2/comment")) == 1 &&
                                       !list->refreshControl()->isRefreshing(); }));
    EXPECT_TRUE(list->datas().isEmpty());
    EXPECT_EQ(list->postNumberLabel()->text(), "0");
    testsupport::pan(*list->collectionView(), QPointF(0, 300), 0.6, 12);
    ASSERT_TRUE(waitUntil([&] { return countSeen(QStringLiteral("museum/app/sharing/exhibit/2/comment")) == 2; }));
}

// Pushed with the "CommentNavViewController" nib, the list has no border and fills the area's 754
// x 658, with type 0 in the query. Its back button pops to the grid.
TEST_F(CommentViewControllerTest, ThePushedLookHasItsBackButton)
{
    auto grid = std::make_shared<platform::ViewController>();
    showInArea(grid);
    list = std::make_shared<CommentViewController>(QStringLiteral("CommentNavViewController"), point(5, 0));
    area->pushViewController(list, true);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(seen(QStringLiteral("museum/app/sharing/exhibit/5/comment")).query.value("type"), "0");
    ASSERT_TRUE(list->backBt());
    EXPECT_EQ(list->view()->borderWidth(), 0);
    EXPECT_EQ(list->view()->frame().size(), QSizeF(754, 658));
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    clock.advance(0.5);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("CommentViewController-pushed.png")));
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();
    testsupport::tap(*list->backBt());
    clock.advance(1.0);
    EXPECT_EQ(area->topViewController(), grid);
}

// Without signIn, the reply button shows a sign-in message, posts one login notification counted
// by the fixture and opens no popover.
TEST_F(CommentViewControllerTest, GuestsAreAskedToSignIn)
{
    embed(point(1, 1));
    ASSERT_TRUE(waitForLoad());
    testsupport::tap(*list->replyBt());
    clock.advance(0.3);
    EXPECT_EQ(shown(), std::vector<QString>{"请先登录"});
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(list->popover());
}

// Signed in, the reply button opens a 600 x 200 popover whose writer shares the list's info item.
// Once the museum accepts, the list reloads to three rows, the count follows, the popover closes,
// and no message shows on the list.
TEST_F(CommentViewControllerTest, AnAcceptedCommentReloadsThePageAndClosesTheWriter)
{
    signIn(3);
    embed(point(1, 1));
    ASSERT_TRUE(waitForLoad());
    testsupport::tap(*list->replyBt());
    clock.advance(0.5);
    ASSERT_TRUE(list->popover() && list->popover()->isPopoverVisible());
    auto writer = std::dynamic_pointer_cast<AddCommentViewController>(list->popover()->contentViewController());
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->infoItem(), list->infoItem());
    EXPECT_TRUE(writer->textView()->isFirstResponder()) << "the keyboard comes up with the popover";
    EXPECT_EQ(list->popover()->popoverContentSize(), QSizeF(600, 200));
    // The portraits behind the popover have come.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("AddCommentViewController-comment.png")));
    EXPECT_TRUE(communitytest::lookWarnings().isEmpty())
        << communitytest::lookWarnings().join("; ").toStdString();

    writer->textView()->setText(QStringLiteral("骨架比想象中还要大"));
    testsupport::tap(*writer->replyBt());
    ASSERT_TRUE(waitUntil([&] { return list->datas().size() == 3; }));
    EXPECT_FALSE(list->popover()->isPopoverVisible());
    EXPECT_EQ(list->postNumberLabel()->text(), "3");
    EXPECT_TRUE(shown(list->view().get()).empty()) << "no thanks here";
    EXPECT_EQ(posted(QStringLiteral("museum/app/sharing/exhibit/1/comment")).form.value("content"),
              "骨架比想象中还要大");
}

// The count follows page 1 only. A failed refresh keeps both rows and count, and loading page 2 of
// this two-comment point changes neither.
TEST_F(CommentViewControllerTest, TheCountComesFromTheFirstPageOnly)
{
    embed(point(1, 1));
    ASSERT_TRUE(waitForLoad());
    // Code -1 makes every reload fail until clearFault.
    museum.setFault(QStringLiteral("museum/app/sharing/exhibit/1/comment"), museumserver::Fault::withCode(-1));
    // A failed reload keeps rows and count.
    const auto before = list->datas();
    list->refreshControl()->startRefresh();
    ASSERT_TRUE(waitUntil([&] { return !list->refreshControl()->isRefreshing(); }));
    EXPECT_EQ(list->datas(), before);
    EXPECT_EQ(list->postNumberLabel()->text(), "2");
    museum.clearFault(QStringLiteral("museum/app/sharing/exhibit/1/comment"));
    settle();

    // A pull past the end asks for page 2, which the count does not follow.
    auto collection = list->collectionView();
    // Scrolling to the end and panning up by 300 points pulls past the end, which asks for page 2.
    collection->setContentOffset(collection->maximumContentOffset());
    testsupport::pan(*collection, QPointF(0, -300), 0.6, 12);
    ASSERT_TRUE(waitUntil([&] {
        return seen(QStringLiteral("museum/app/sharing/exhibit/1/comment")).query.value("currentpage") == "2" &&
               !list->refreshControl()->isLoadingMore();
    }));
    EXPECT_EQ(list->datas(), before);
    EXPECT_EQ(list->postNumberLabel()->text(), "2");
}
