/*
 * Drives the community home, DiscussViewController, through a navigation stack on the test window
 * and checks what it shows and does: the catalog heading and visitor card, the post button in each
 * catalog, the sliding search panel, the sign-in notification and typing on a kiosk keyboard. Each
 * test calls open() to push a new home over a plain root controller and wait for its interest
 * groups. openGroup() then taps a group row and waits for that group's posts. The clock is
 * advanced by hand after each tap so animations and delayed work finish before anything is read.
 * TearDown clears the image picker's scripted pick and camera override.
 */
#include "HomeTestSupport.h"
#include "OnScreenKeyboardTestApi.h"
#include "ReferenceImage.h"
#include "TextInputSupport.h"

#include "community/DiscussResultViewController.h"
#include "community/DiscussViewController.h"
#include "community/GroupDetailList.h"
#include "community/GroupList.h"
#include "community/PostViewController.h"
#include "community/ReplyViewController.h"
#include "community/SearchList.h"
#include "community/WaterfallCollection.h"
#include "personal/SystemManagerViewController.h"

#include "app/CustomNavigationController.h"
#include "app/NoArrowPopoverBackgroundView.h"

#include "platform/ImagePicker.h"
#include "platform/OnScreenKeyboard.h"
#include "platform/TableView.h"
#include "platform/TextLayout.h"

#include <QImage>

#include <gtest/gtest.h>

using KeyboardApi = platform::OnScreenKeyboardTestApi;

namespace {

// Path of the membership check sent by a group's post button. The test fills %1 with the opened
// row plus one, so tapping row 0 checks group 1.
const QString kCheckPath = QStringLiteral("museum/app/community/interestgroup/%1/post/check");

// The fixture keeps the root and navigation that open() builds, so tests can push, pop and compare
// the top controller against them.
class DiscussViewControllerTest : public HomeTest {
protected:
    // The picker's scripted pick and camera override are set through static calls in
    // ThePostButtonOfTheOtherCatalogs. They are reset here before the base tear-down so they do
    // not carry into later tests.
    void TearDown() override
    {
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        platform::ImagePickerController::setCameraAvailableForTesting(std::nullopt);
        HomeTest::TearDown();
    }

    // The home as the map's side menu pushes it, its groups loaded.
    std::shared_ptr<DiscussViewController> open()
    {
        // A bare controller named MapViewController sits at the root, so the home is second on the
        // stack. The sign-in notification test counts on this when it expects three controllers.
        root = std::make_shared<platform::ViewController>(QStringLiteral("MapViewController"));
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // One second lets the window lay out and the root appear before the home is pushed.
        clock.advance(1);
        auto home = std::make_shared<DiscussViewController>();
        navigation->pushViewController(home, true);
        // The push animates, and advancing the clock finishes it, so the home has appeared and
        // begun loading its groups.
        clock.advance(1);
        // This is an expectation rather than an assertion, so a failed load still returns the home
        // and the caller's own checks report what follows.
        EXPECT_TRUE(waitUntil([&] { return !home->resultVC()->interestGroupList()->datas().isEmpty(); }));
        return home;
    }

    // Opens the first group's posts inside the home.
    std::shared_ptr<GroupDetailList> openGroup(DiscussViewController& home, int row)
    {
        auto groups = home.resultVC()->interestGroupList();
        // Rows are in section 0. The tap makes the group's post list the result controller's
        // current panel.
        testsupport::tap(*groups->tableView()->cellForRowAtIndexPath({0, row}));
        clock.advance(1);
        // The cast gives null if the tap left another panel current; the expectation then fails
        // and the caller receives null.
        auto posts = std::dynamic_pointer_cast<GroupDetailList>(home.resultVC()->currentVC());
        EXPECT_TRUE(posts);
        if (posts) {
            // The wait runs only when the cast succeeded, since busy() needs the list's refresh
            // control.
            EXPECT_TRUE(waitUntil([&] { return !busy(*posts->refreshControl()); }));
        }
        return posts;
    }

    // Taps a catalog's bar button and gives the switch half a second before the caller reads the
    // heading.
    void chooseCatalog(const std::shared_ptr<platform::Button>& button)
    {
        testsupport::tap(*button);
        clock.advance(0.5);
    }

    // Returns the post form only while the popover is on screen. A dismissed popover stays set on
    // the home, so visibility is what tells an open composer from a closed one.
    static std::shared_ptr<PostViewController> composer(const DiscussViewController& home)
    {
        auto popover = home.popover();
        if (!popover || !popover->isPopoverVisible())
            return nullptr;
        return std::dynamic_pointer_cast<PostViewController>(popover->contentViewController());
    }

    // The search panel's navigation view, while there is one.
    static std::shared_ptr<platform::View> searchPanel(DiscussViewController& home)
    {
        // Searches the result view's direct subviews for the one containing the search list's
        // view, so the match is the wrapper around the list. It returns null once the home has
        // dropped its search list.
        for (const auto& view : home.discuccResultView()->subviews()) {
            if (home.searchList() && home.searchList()->view()->isDescendantOfView(view.get()))
                return view;
        }
        return nullptr;
    }

    // Both are set by open(). A later open() replaces them and the window's root, which takes the
    // earlier home off screen.
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
};

} // namespace

TEST_F(DiscussViewControllerTest, TheHomeShowsTheCatalogsTitleAndDescription)
{
    auto home = open();
    // The home starts on catalog 1, the interest groups.
    EXPECT_EQ(home->currentCatalogType(), 1);
    EXPECT_EQ(home->menuTitle()->text(), QStringLiteral("兴趣小组"));
    const QString groups = QStringLiteral(
        "组建自己的兴趣小组，寻找志趣相投的小伙伴，一起聊一聊大自然的奇妙变化，追踪小萌物的成长足迹。");
    EXPECT_EQ(home->menuDetail()->text(), groups);
    // The description's first character carries the paragraph style and font. The assertion comes
    // first so the style is never read through a null pointer.
    const auto attributes = home->menuDetail()->attributedText().attributesAt(0);
    ASSERT_TRUE(attributes.paragraphStyle);
    EXPECT_EQ(attributes.paragraphStyle->lineHeightMultiple, 1.5);
    EXPECT_EQ(attributes.font->pointSize(), 14);
    EXPECT_TRUE(navigation->barButton());

    // Each step taps one catalog and gives its number, its title and whether a description shows.
    // The last step returns to the groups, so the final check proves the description comes back
    // after the activity catalog cleared it.
    struct Step {
        std::function<std::shared_ptr<platform::Button>()> button;
        int catalog;
        const char* title;
        bool detail;
    } steps[] = {
        {[&] { return home->resultVC()->activityBarItem(); }, 2, "活动派", false},
        {[&] { return home->resultVC()->expertBarItem(); }, 3, "专家来了", true},
        {[&] { return home->resultVC()->allBarItem(); }, 4, "随手拍", true},
        {[&] { return home->resultVC()->interestBarItem(); }, 1, "兴趣小组", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.title);
        chooseCatalog(step.button());
        EXPECT_EQ(home->currentCatalogType(), step.catalog);
        EXPECT_EQ(home->menuTitle()->text(), QString::fromUtf8(step.title));
        // Only the activity catalog, 2, leaves the description empty.
        EXPECT_EQ(home->menuDetail()->text().isEmpty(), !step.detail);
    }
    EXPECT_EQ(home->menuDetail()->text(), groups);
}

TEST_F(DiscussViewControllerTest, TheSnapshotShowsTheCardHeadingAndTheActivityGrid)
{
    // The visitor is signed in with 120 points and a portrait, so the snapshot shows a visitor's
    // card rather than a guest's.
    signIn(1, QStringLiteral("小游客"), model::Value(120), QStringLiteral("upload/portrait/1.png"));
    auto home = open();
    chooseCatalog(home->resultVC()->activityBarItem());
    auto grid = home->resultVC()->activityCollection();
    ASSERT_TRUE(grid);
    // Both conditions are needed: an idle refresh control alone does not mean the grid has cards.
    ASSERT_TRUE(waitUntil([&] { return !busy(*grid->refreshControl()) && !grid->datas().isEmpty(); }));
    // Pictures that arrived after the snapshot would leave the cards without them.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController.png")));
}

// The home as the side menu opens it for a guest, against its committed
// image: the card, the catalog heading and the interest groups.
TEST_F(DiscussViewControllerTest, TheHomeLooksAsItsReferenceImage)
{
    auto home = open();
    // Pictures still loading would make the snapshot differ from the reference.
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::looksLikeReference(window->snapshot(), QStringLiteral("community-home")));
}

// The catalogs' titles stand beside where the top bar's area icon hangs when
// it shows. The activity grid's cards are 197 points wide.
TEST_F(DiscussViewControllerTest, TheCatalogTitlesStandBesideTheAreaBadge)
{
    auto home = open();
    // A name and an icon make the navigation show its area badge, which the catalog titles must
    // keep clear of.
    navigation->setAreaName(QStringLiteral("未来之路"));
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("未来之路.png")));
    const auto badge = navigation->areaIconView();
    ASSERT_TRUE(badge);
    // The badge's bounds in window coordinates. The circle is taken as centred in them, with half
    // their width as its radius.
    const QRectF circle = badge->convertRect(badge->bounds(), nullptr);
    const auto result = home->resultVC();
    for (const auto& catalog : {result->interestBarItem(), result->activityBarItem(), result->expertBarItem(),
                                result->allBarItem()}) {
        SCOPED_TRACE(catalog->currentTitle().toStdString());
        // Each title's laid-out text is measured, not the button's frame.
        EXPECT_FALSE(testsupport::reachesIntoCircle(testsupport::textRectInWindow(*catalog->titleLabel()),
                                                    circle.center(), circle.width() / 2));
    }

    chooseCatalog(result->activityBarItem());
    auto grid = result->activityCollection();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil([&] { return !busy(*grid->refreshControl()) && !grid->datas().isEmpty(); }));
    ASSERT_FALSE(grid->collectionView()->visibleCells().empty());
    // Every visible card is checked, not only the first.
    for (const auto& card : grid->collectionView()->visibleCells())
        EXPECT_EQ(card->frame().width(), 197);
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-area.png")));
}

// The forum lies over the map, where the top bar's area icon hangs: on the
// forum it does not hang, so a post's title and the reply writer's panel,
// both right below the bar, show whole.
TEST_F(DiscussViewControllerTest, APostAndItsReplyWriterShowWholeBelowTheBar)
{
    signIn(1, QStringLiteral("小游客"));
    auto home = open();
    navigation->setAreaName(QStringLiteral("未来之路"));
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("未来之路.png")));
    const auto icon = navigation->areaIconView();
    ASSERT_TRUE(icon);
    // Where the icon would hang, in window coordinates.
    const QRectF hanging = icon->convertRect(icon->bounds(), nullptr);

    // An expert's post with a title long enough to reach the middle.
    auto entry = std::make_shared<PostItem>();
    // An expert-channel post with sid 11 is loaded with its replies through DataManager. run waits
    // for the callback and reports whether it came.
    entry->setSid(model::Value(11));
    entry->setPostType(PostItem::ExpertChannel);
    auto [post, ok] = run<PostItemPtr>(
        [&](DataManager::PostCallback callback) { return DataManager::loadPostWithReply(entry, callback); });
    ASSERT_TRUE(ok && post);
    // The type and a long title are set on the loaded post, so the page lays out an expert post
    // whose title reaches under the icon's spot whatever the data held.
    post->setPostType(PostItem::ExpertChannel);
    post->setTitle(QStringLiteral("恐龙为什么会灭绝？是小行星撞击还是火山喷发？"));
    // The page is pushed onto the result controller's own navigation inside the home, not onto the
    // window's navigation.
    auto page = std::make_shared<ReplyViewController>(QStringLiteral("ReplyViewController"), post, nullptr);
    home->resultVC()->navigationController()->pushViewController(page, true);
    EXPECT_TRUE(waitUntil([&] { return !page->refreshControl()->isRefreshing(); }));
    const QRectF title = testsupport::textRectInWindow(*page->titleLabel());
    // Guards the test's premise: without the overlap, the alpha check below would prove nothing
    // about the title.
    ASSERT_TRUE(title.intersects(hanging)) << "the title reaches under where the icon hangs over the map";
    // The icon view exists, but its presented alpha is 0, so nothing covers the title.
    EXPECT_EQ(icon->presentation().alpha, 0.0);

    testsupport::tap(*page->replyBt());
    clock.advance(0.5);
    ASSERT_TRUE(page->popover() && page->popover()->isPopoverVisible());
    // The reply popover's top stays at or below 110 points, under the bar.
    EXPECT_GE(page->popover()->popoverFrame().top(), 110);
    EXPECT_EQ(icon->presentation().alpha, 0.0);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-reply-writer.png")));
    // Dismissed without animation so no visible popover remains at the end of the test.
    page->popover()->dismissPopoverAnimated(false);
}

TEST_F(DiscussViewControllerTest, TheCardFollowsWhoIsSignedInAtEveryAppearance)
{
    auto home = open();
    // A guest gets the default nick, a hidden score, a shown sign-in button and hidden question
    // and answer buttons, all by alpha. No portrait is requested.
    EXPECT_EQ(home->nickLabel()->text(), QStringLiteral("游客"));
    EXPECT_EQ(home->scoreLabel()->alpha(), 0);
    EXPECT_EQ(home->loginBt()->alpha(), 1);
    EXPECT_EQ(home->questionBt()->alpha(), 0);
    EXPECT_EQ(home->answerBt()->alpha(), 0);
    EXPECT_FALSE(home->requestPortrait());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-guest.png")));

    // The sign-in button brings the personal screen; coming back, the card
    // shows the visitor.
    testsupport::tap(*home->loginBt());
    clock.advance(1);
    // The personal screen is pushed onto the window's navigation over the home.
    ASSERT_TRUE(std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController()));
    struct Case {
        const char* who;
        model::Value score;
        const char* text;
    } cases[] = {{"with points", model::Value(120), "社区积分:120"}, {"without points", model::Value(), "社区积分:0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // The sign-in happens while the home is covered, so only its next appearance can bring the
        // card up to date.
        signIn(1, QStringLiteral("小游客"), c.score, QStringLiteral("upload/portrait/1.png"));
        // Popping back makes the home appear again, and the card is read after that appearance.
        navigation->popViewControllerAnimated(false);
        clock.advance(0.5);
        EXPECT_EQ(home->nickLabel()->text(), QStringLiteral("小游客"));
        EXPECT_EQ(home->scoreLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(home->scoreLabel()->alpha(), 1);
        EXPECT_EQ(home->loginBt()->alpha(), 0);
        EXPECT_EQ(home->questionBt()->alpha(), 1);
        EXPECT_EQ(home->answerBt()->alpha(), 1);
        ASSERT_TRUE(home->requestPortrait());
        // The portrait's relative path is requested under /museum/.
        EXPECT_EQ(home->requestPortrait()->url().path(), QStringLiteral("/museum/upload/portrait/1.png"));
        // A bare controller covers the home again, so the next case also tests a fresh appearance.
        navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    }
}

TEST_F(DiscussViewControllerTest, OnlyAShownHomeAnswersTheSignInNotification)
{
    auto home = open();
    // A panel inside the home asks for a sign-in: a guest joining a group.
    auto posts = openGroup(*home, 1);
    // For a guest, joining needs a sign-in. The shown home answers by pushing the personal screen.
    testsupport::tap(*posts->addBt());
    clock.advance(1);
    EXPECT_EQ(logins, 1);
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(personal);
    // The home is not shown now: a second notification brings nothing more.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
    clock.advance(1);
    EXPECT_EQ(navigation->topViewController(), personal);
    // Root, home and personal screen: the ignored notification pushed nothing.
    EXPECT_EQ(navigation->viewControllers().size(), 3u);

    // Back in the home, it answers again; gone from the stack, never.
    navigation->popViewControllerAnimated(false);
    clock.advance(0.5);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
    clock.advance(1);
    // Shown again, the home pushes the personal screen once more.
    EXPECT_TRUE(std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController()));
    // Popping to the root removes the home. A notification after that must leave the root on top,
    // so the popped home no longer acts on it.
    navigation->popToRootViewControllerAnimated(false);
    clock.advance(0.5);
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
    clock.advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(DiscussViewControllerTest, ThePostButtonOfTheGroupsNeedsAnOpenGroupAndMembership)
{
    struct Case {
        const char* who;
        qint64 visitor; // 0: nobody signed in
        int row;        // the group opened, -1: none
        bool opens;
    } cases[] = {
        {"no group open", 1, -1, false},
        {"a member", 1, 0, true},
        {"not a member", 1, 1, false},
        {"a guest", 0, 0, false},
    };
    // Each case opens a new home, so a popover or an open group from the last case does not carry
    // over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        if (c.visitor)
            signIn(c.visitor, QStringLiteral("小游客"));
        else
            signOut();
        auto home = open();
        std::shared_ptr<GroupDetailList> posts;
        if (c.row >= 0)
            posts = openGroup(*home, c.row);
        // For row -1 this gives group 0, but that case ends before any check query is compared.
        const QString check = kCheckPath.arg(c.row + 1);
        // Counted before the tap so the comparison below sees exactly one new query.
        const std::size_t checked = queries(check).size();
        // The group's pictures come before the wait below moves the clock on,
        // on which their loads time out.
        ASSERT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered));
        testsupport::tap(*home->postBt());
        // With no group open, the button only shows a message and creates no popover.
        if (c.row < 0) {
            EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("请选择兴趣小组")});
            settleAnswers();
            EXPECT_FALSE(home->popover());
            settle();
            continue;
        }
        // The button waits for the museum's answer.
        EXPECT_FALSE(home->postBt()->isUserInteractionEnabled());
        ASSERT_TRUE(waitUntil([&] { return home->postBt()->isUserInteractionEnabled(); }));
        EXPECT_EQ(queries(check).size(), checked + 1);
        // A guest's check goes out with userId 0.
        EXPECT_EQ(queries(check).back().value("userId"), c.visitor ? "1" : "0");
        auto form = composer(*home);
        // The check's answer decides it: the composer opens only for the signed-in member.
        EXPECT_EQ(bool(form), c.opens);
        if (form) {
            // Type 1 is a group post. The form is bound to the opened group's item and has no
            // title yet.
            EXPECT_EQ(form->postType(), 1);
            EXPECT_EQ(form->subCatalog(), posts->groupItem());
            EXPECT_TRUE(form->title().isEmpty());
            // The popover is 754 by 332 points and uses the arrowless background.
            EXPECT_EQ(home->popover()->popoverContentSize(), QSizeF(754, 332));
            EXPECT_TRUE(std::dynamic_pointer_cast<NoArrowPopoverBackgroundView>(home->popover()->backgroundView()));
            // The group's pictures behind the composer have come.
            ASSERT_TRUE(testsupport::waitForRemotePictures());
            EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-composer.png")));
            // Sent: thanks, and the popover goes.
            form->onSubmit()();
            EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("谢谢您的参与!")});
            clock.advance(1);
            EXPECT_FALSE(home->popover()->isPopoverVisible());
        }
        settle();
        // Back at the group list the group is forgotten.
        testsupport::tap(*posts->backBt());
        clock.advance(1);
        // After going back, the button asks for a group again.
        testsupport::tap(*home->postBt());
        EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("请选择兴趣小组")});
        settle();
    }
}

TEST_F(DiscussViewControllerTest, ThePostButtonOfTheOtherCatalogs)
{
    auto home = open();
    struct Case {
        std::function<std::shared_ptr<platform::Button>()> button;
        int type;
    } cases[] = {{[&] { return home->resultVC()->activityBarItem(); }, 2},
                 {[&] { return home->resultVC()->expertBarItem(); }, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        chooseCatalog(c.button());
        testsupport::tap(*home->postBt());
        auto form = composer(*home);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->postType(), c.type);
        EXPECT_FALSE(form->subCatalog());
        // Closing, like sending, only hides the popover; the home still holds it.
        form->onClose()();
        clock.advance(1);
        EXPECT_FALSE(home->popover()->isPopoverVisible());
    }

    // Snapshots: without a camera nothing happens.
    chooseCatalog(home->resultVC()->allBarItem());
    // In the snapshot catalog the post button goes through the camera, so with no camera the tap
    // does nothing.
    platform::ImagePickerController::setCameraAvailableForTesting(false);
    testsupport::tap(*home->postBt());
    clock.advance(1);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(composer(*home));

    // A cancelled camera leaves the home as it was.
    platform::ImagePickerController::setCameraAvailableForTesting(true);
    // An empty Image as the scripted pick acts as a cancelled camera.
    platform::ImagePickerController::setScriptedPick(platform::Image());
    testsupport::tap(*home->postBt());
    clock.advance(1);
    EXPECT_FALSE(home->presentedViewController());
    EXPECT_FALSE(composer(*home));

    // A picture opens the composer with it as the first photo.
    QImage shot(64, 64, QImage::Format_RGB32);
    shot.fill(QColor(120, 160, 90));
    platform::ImagePickerController::setScriptedPick(platform::Image::fromQImage(shot));
    testsupport::tap(*home->postBt());
    clock.advance(1);
    // Once the picture is taken the picker is no longer presented; the composer holds the picture
    // instead.
    EXPECT_FALSE(home->presentedViewController());
    auto form = composer(*home);
    ASSERT_TRUE(form);
    // Type 4, with the catalog's name as the title and the picture as its one photo.
    EXPECT_EQ(form->postType(), 4);
    EXPECT_EQ(form->title(), QStringLiteral("随手拍"));
    EXPECT_EQ(form->picCount(), 1);
    EXPECT_FALSE(form->image().isNull());
    form->onSubmit()();
    clock.advance(1);
    EXPECT_FALSE(home->popover()->isPopoverVisible());
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("谢谢您的参与!")});
}

TEST_F(DiscussViewControllerTest, TheSearchPanelSlidesUpIsReusedAndGoesAfterClosing)
{
    auto home = open();
    // An empty keyword searches nothing.
    testsupport::tap(*home->searchBt());
    // With the field empty, no search list is made.
    EXPECT_FALSE(home->searchList());

    home->searchTextField()->setText(QStringLiteral("恐龙"));
    testsupport::tap(*home->searchBt());
    auto list = home->searchList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword(), QStringLiteral("恐龙"));
    EXPECT_EQ(list->catalogType(), 1);
    // A keyword search carries no author.
    EXPECT_FALSE(list->postUser());
    auto panel = searchPanel(*home);
    ASSERT_TRUE(panel);
    // Right after the tap the panel is offset 658 points down. 0.3 seconds later its transform is
    // identity, so it has slid up.
    EXPECT_EQ(panel->presentation().transform.dy(), 658); // still below
    clock.advance(0.3);
    EXPECT_TRUE(panel->presentation().transform.isIdentity());
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // The demo data returns three posts for this keyword.
    EXPECT_EQ(list->datas().size(), 3);
    ASSERT_TRUE(testsupport::waitForRemotePictures());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-search.png")));

    // A second search reuses the panel, back at its list; the keyword goes
    // as typed.
    testsupport::tap(*list->tableView()->cellForRowAtIndexPath({0, 0}));
    clock.advance(1);
    ASSERT_NE(list->navigationController()->topViewController(), list);
    home->searchTextField()->setText(QStringLiteral("&#="));
    testsupport::tap(*home->searchBt());
    clock.advance(1);
    EXPECT_EQ(home->searchList(), list);
    // Reusing the panel pops it back to its list.
    EXPECT_EQ(list->navigationController()->topViewController(), list);
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // The last query's title parameter equals the typed text, so the special characters were
    // carried intact.
    EXPECT_EQ(queries(QStringLiteral("museum/app/community/interestgroup/posts")).back().value("title"), "&#=");

    // Closing slides it down; then it is forgotten.
    testsupport::tap(*list->closeBt());
    // The list stays set during the 0.3-second slide down and is dropped when the slide ends.
    EXPECT_TRUE(home->searchList());
    clock.advance(0.3);
    EXPECT_FALSE(home->searchList());
    EXPECT_FALSE(searchPanel(*home));
    // One child remains, so the search list's controller was removed as well.
    EXPECT_EQ(home->childViewControllers().size(), 1u);

    // A new search builds a new panel.
    home->searchTextField()->setText(QStringLiteral("恐龙"));
    testsupport::tap(*home->searchBt());
    ASSERT_TRUE(home->searchList());
    // The new search makes a new list object, not the closed one.
    EXPECT_NE(home->searchList(), list);
}

TEST_F(DiscussViewControllerTest, MyPostsAreSearchedByAuthorForSignedInVisitorsOnly)
{
    auto home = open();
    // A guest's my-posts action makes no search.
    home->onMyPostBt();
    EXPECT_FALSE(home->searchList());

    signIn(2, QStringLiteral("恐龙迷"));
    // A second open() replaces the guest's home on the window.
    auto visitorHome = open();
    chooseCatalog(visitorHome->resultVC()->expertBarItem());
    // On the expert catalog, the question button searches the visitor's own posts.
    testsupport::tap(*visitorHome->questionBt());
    auto list = visitorHome->searchList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->keyword().isEmpty());
    // The author is the signed-in visitor 2, the keyword is empty and the catalog is the current
    // one, 3.
    EXPECT_EQ(list->postUser()->sid.longLongValue(), 2);
    EXPECT_EQ(list->catalogType(), 3);
    // The refresh control can be idle before the list's first page is even
    // asked for, and the panel's own page is asked for without an author.
    EXPECT_TRUE(waitUntil([&] {
        // Passes once any specialist query carries the visitor's id.
        for (const auto& query : queries(QStringLiteral("museum/app/community/specialist/posts"))) {
            if (query.value("userId") == QStringLiteral("2"))
                return true;
        }
        return false;
    }));
}

TEST_F(DiscussViewControllerTest, ADeleteInTheSearchReloadsTheCurrentPanel)
{
    signIn(1, QStringLiteral("小游客"));
    auto home = open();
    chooseCatalog(home->resultVC()->expertBarItem());
    auto experts = home->resultVC()->expertList();
    // The experts panel's own first page is awaited so it is not mistaken for the reload that
    // follows the delete.
    ASSERT_TRUE(waitUntil([&] { return !busy(*experts->refreshControl()); }));
    const QString expertsPath = QStringLiteral("museum/app/community/specialist/posts");
    testsupport::tap(*home->questionBt());
    auto list = home->searchList();
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()) && !list->datas().isEmpty(); }));
    // Lets further loads settle before the expert queries are counted.
    clock.advance(0.5);
    // The number of expert queries before the delete; any later query is the reload.
    const std::size_t pages = queries(expertsPath).size();

    auto table = list->tableView();
    // A leftward pan of 120 points on the first row reveals its delete button.
    testsupport::pan(*table->cellForRowAtIndexPath({0, 0}), QPointF(-120, 0));
    clock.advance(1);
    testsupport::tap(*table->cellForRowAtIndexPath({0, 0})->deleteConfirmationButton());
    // Waits for a new expert query and for the experts list to be idle again.
    ASSERT_TRUE(waitUntil([&] { return queries(expertsPath).size() > pages + 0 && !busy(*experts->refreshControl()); }));
    // The experts page (current) asked for its first page again.
    const auto last = queries(expertsPath).back();
    // With no userId, this is the experts panel's reload, not the search list's author query.
    // currentpage 1 shows it restarted from the first page.
    EXPECT_FALSE(last.contains("userId"));
    EXPECT_EQ(last.value("currentpage"), "1");
}

TEST_F(DiscussViewControllerTest, OnAKioskThePostSearchIsTypedAboveTheKeyboard)
{
    // Keeps the on-screen keyboard on for the whole test.
    const testsupport::OnScreenKeyboardOn kiosk;
    auto home = open();
    auto field = home->searchTextField();
    // The view's bounds in window coordinates.
    const auto inWindow = [](const platform::View& v) { return v.convertRect(v.bounds(), nullptr); };
    // Every view of the home where it stands with no keyboard.
    std::vector<std::pair<std::shared_ptr<platform::View>, QRectF>> places;
    // Records the home's view and every subview with its window frame, so the end of the test can
    // check that each one went back to where it was.
    std::function<void(const std::shared_ptr<platform::View>&)> remember = [&](const std::shared_ptr<platform::View>& v) {
        places.emplace_back(v, inWindow(*v));
        for (const auto& sub : v->subviews())
            remember(sub);
    };
    remember(home->view());
    const QRectF before = inWindow(*field);
    // The field starts below the keyboard's top, so it would be covered if nothing moved.
    ASSERT_GT(before.bottom(), platform::OnScreenKeyboard::shownFrame().top());

    testsupport::tap(*field);
    clock.advance(0.5);
    auto keyboard = KeyboardApi::current();
    ASSERT_TRUE(keyboard);
    // The Chinese layout is required; its candidates need the pinyin dictionary.
    ASSERT_TRUE(KeyboardApi(*keyboard).isChinese()) << "the pinyin dictionary did not load";
    // The field is above the keyboard's current top, not pushed off the top of the window and not
    // resized: the home was moved, not squeezed.
    const auto clear = [&] {
        const QRectF at = inWindow(*field);
        EXPECT_LE(at.bottom(), keyboard->frame().top());
        EXPECT_GE(at.top(), 0);
        EXPECT_EQ(at.size(), before.size());
    };
    clear();
    // While a pinyin is composed the candidate bar stands above the keys;
    // the field and what is typed stay above both.
    for (const QChar letter : QStringLiteral("konglong"))
        testsupport::tap(*KeyboardApi(*keyboard).keyForCharacter(QString(letter)));
    clock.advance(0.3);
    // Composing raises the keyboard's top by exactly the candidate bar's height.
    EXPECT_EQ(keyboard->frame().top(), platform::OnScreenKeyboard::shownFrame().top() -
                                           platform::OnScreenKeyboard::kCandidateBarHeight);
    clear();
    // The candidate is found by its text rather than a fixed position.
    const int best = int(KeyboardApi(*keyboard).candidates().indexOf(QStringLiteral("恐龙")));
    ASSERT_GE(best, 0);
    testsupport::tap(*KeyboardApi(*keyboard).candidateButtons().at(size_t(best)));
    clock.advance(0.3);
    EXPECT_EQ(field->text(), QStringLiteral("恐龙"));
    clear();
    // The search button beside the field is in sight with it, and they went
    // up no further than the candidate bar needed (the button reaches 4
    // points lower than the field).
    const QRectF searchAt = inWindow(*home->searchBt());
    // The button's bottom sits the avoidance clearance above the candidate bar, within 0.01
    // points.
    EXPECT_NEAR(searchAt.bottom(),
                platform::OnScreenKeyboard::shownFrame().top() - platform::OnScreenKeyboard::kCandidateBarHeight -
                    platform::detail::KeyboardAvoidance::kClearance,
                0.01);
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DiscussViewController-kiosk-search.png")));

    // Return searches, and says so.
    const auto returnKey = KeyboardApi(*keyboard).key(platform::OnScreenKeyboard::Key::Return);
    // Return is titled as a search key.
    EXPECT_EQ(returnKey->currentTitle(), QStringLiteral("搜索"));
    testsupport::tap(*returnKey);
    auto list = home->searchList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->keyword(), QStringLiteral("恐龙"));
    // The field resigns at once; the keyboard is gone after half a second.
    EXPECT_FALSE(field->isFirstResponder());
    clock.advance(0.5);
    EXPECT_FALSE(KeyboardApi::current());
    ASSERT_TRUE(waitUntil([&] { return !busy(*list->refreshControl()); }));
    // Every view recorded at the start is back at its original frame, and the navigation's view
    // has no transform left.
    for (const auto& [view, at] : places)
        EXPECT_EQ(inWindow(*view), at);
    EXPECT_TRUE(navigation->view()->transform().isIdentity());
}
