/*
 * Drives the find-check panel as the map shows it, inside a popover, against the fake museum
 * server, signed in as user 3. show() builds the panel for a target exhibit, counts its success
 * and fail callbacks, and presents it; the fail callback also dismisses the popover. check() taps
 * the main button and waits until the server has seen a new check request and that request is
 * finished. The tests must call show() before check(). SetUp and TearDown reset the shared share
 * service, and TearDown dismisses any popover still open, so no state carries over between tests.
 */
#include "HuntTestSupport.h"

#include "app/CustomPopoverBackgroundView.h"
#include "treasurehunt/GameCheckViewController.h"

#include "platform/PopoverController.h"
#include "platform/ShareService.h"

#include <gtest/gtest.h>

namespace {

// The request path the fake server records; countSeen, seen and setFault all look requests up by
// it.
const QString kCheckPath = QStringLiteral("museum/app/museum/games/1/check");

class GameCheckViewControllerTest : public HuntTest {
protected:
    void SetUp() override
    {
        HuntTest::SetUp();
        signIn(3); // "teacher": has found nothing yet
        // ShareService is a process-wide instance, so its records are cleared before and after
        // each test.
        platform::ShareService::shared().resetForTesting();
    }
    void TearDown() override
    {
        // popover stays null in a test that never calls show().
        if (popover)
            popover->dismissPopoverAnimated(false);
        platform::ShareService::shared().resetForTesting();
        HuntTest::TearDown();
    }

    // A target of the dinosaur theme on the map: exhibit 1 (the first
    // task's) or another one of the theme.
    static InfoItemPtr point(qint64 exhibit, const QString& title)
    {
        auto item = std::make_shared<InfoItem>();
        // sid and relation id differ, e.g. point(1) gives sid 101 and relation id 1; the check
        // request sends exhibitId 1, which is the relation id.
        item->setSid(model::Value(exhibit + 100));
        item->setRelationId(model::Value(exhibit));
        item->setTitle(title);
        return item;
    }

    // Shown as the map shows it: a 566 x 386 popover below the top bar.
    std::shared_ptr<GameCheckViewController> show(const InfoItemPtr& target)
    {
        // The running task is task 1 of theme 1 with 30 as its last argument, the same 30 that the
        // success text names as the points won.
        auto running = task(1, 1, 30);
        panel = std::make_shared<GameCheckViewController>(QStringLiteral("GameCheckViewController"), target, running);
        panel->setCheckSuccess([this] { ++successes; });
        // Closing the popover from the fail callback is what makes the close buttons take the
        // panel away, as the miss test checks.
        panel->setCheckFail([this] {
            ++fails;
            popover->dismissPopoverAnimated(true);
        });
        popover = std::make_shared<platform::PopoverController>(panel);
        popover->setPopoverContentSize(QSizeF(566, 386));
        popover->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
        auto map = root->view();
        // The anchor rectangle starts at y 110, spans the map's width and is (768 - 386 - 110) / 2
        // = 136 high.
        popover->presentPopoverFromRect(QRectF(0, 110, map->bounds().width(), (768 - 386 - 110) / 2.0), map.get(),
                                        platform::PopoverArrowDirection::Any, true);
        // Half a second on the test clock lets the presentation animation finish.
        clock.advance(0.5);
        return panel;
    }

    // Taps the main button and waits for the answer.
    void check()
    {
        // The count before the tap lets the wait below tell a new request from earlier ones.
        const int asked = countSeen(kCheckPath);
        testsupport::tap(*panel->bt());
        const DataRequestPtr request = panel->request();
        ASSERT_TRUE(request);
        // Answered is not enough: the panel has to have read the answer.
        EXPECT_TRUE(waitAndAdvance([&] { return countSeen(kCheckPath) > asked && request->isFinished(); }));
        // Lets the panel's result animations finish before the caller checks alpha values and
        // transforms.
        clock.advance(0.5);
    }

    std::shared_ptr<GameCheckViewController> panel;
    std::shared_ptr<platform::PopoverController> popover;
    int successes = 0;
    int fails = 0;
};

} // namespace

TEST_F(GameCheckViewControllerTest, TheTasksExhibitIsAFindWorthItsPoints)
{
    show(point(1, QStringLiteral("霸王龙")));
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("发现了：霸王龙"));
    EXPECT_EQ(panel->detailTextView()->text(), QStringLiteral("它是白垩纪最著名的掠食者，牙齿像香蕉一样大。"));
    // Waits until the blurred image has fully faded in, so the snapshot is taken from the finished
    // layout.
    ASSERT_TRUE(waitAndAdvance([&] { return panel->blurImageView()->presentation().alpha == 1.0; }));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GameCheckViewController-ready.png")));

    check();
    // The query carries the signed-in user's id and the target's relation id.
    EXPECT_EQ(seen(kCheckPath).query, (QMap<QString, QString>{{"userId", "3"}, {"exhibitId", "1"}}));
    EXPECT_EQ(panel->detailTextView()->text(), QStringLiteral("恭喜您，任务完成！\r\n您获得30个社区积分。"));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(fails, 0);
    // After a find, the icon, the main button and the title background have all faded to zero.
    for (const platform::View* gone : {static_cast<platform::View*>(panel->iconImageView().get()),
                                       static_cast<platform::View*>(panel->bt().get()), panel->titleBg().get()})
        EXPECT_EQ(gone->presentation().alpha, 0.0);
    // An identity transform means the share bar has moved into view; after a miss it stays moved
    // away.
    EXPECT_TRUE(panel->shareBar()->transform().isIdentity());
    EXPECT_TRUE(popover->isPopoverVisible()); // the panel stays for the sharing
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GameCheckViewController-found.png")));

    // Its continue button closes it.
    testsupport::tap(*panel->weixinBt());
    // The weixinBt tap runs the fail callback even after a find, and successes stays at 1.
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(successes, 1);
}

TEST_F(GameCheckViewControllerTest, AnotherExhibitIsAMissAndTheButtonThenOnlyCloses)
{
    show(point(2, QStringLiteral("马门溪龙")));
    check();
    EXPECT_EQ(panel->detailTextView()->text(), QStringLiteral("抱歉，您没有找到正确的展品\r\n请再接再厉。"));
    EXPECT_EQ(panel->bt()->currentTitle(), QStringLiteral("继续任务"));
    EXPECT_EQ(panel->iconImageView()->presentation().alpha, 0.0);
    EXPECT_EQ(panel->titleBg()->presentation().alpha, 0.0);
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(fails, 0);
    EXPECT_FALSE(panel->shareBar()->transform().isIdentity());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GameCheckViewController-miss.png")));

    // After a miss the main button only calls the fail callback; no second check is sent, so the
    // count stays 1.
    testsupport::tap(*panel->bt());
    clock.advance(0.5);
    // A predicate that never holds just lets 200 ms pass, long enough for a stray request to show
    // up.
    testsupport::waitFor([] { return false; }, 200);
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(countSeen(kCheckPath), 1);
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(GameCheckViewControllerTest, AFailedCheckLeavesThePanelReadyToCheckAgain)
{
    // A dropped connection, a malformed answer and an error answer with code 0.
    const museumserver::Fault faults[] = {museumserver::Fault::drop(), museumserver::Fault::malformed(),
                                          museumserver::Fault::withCode(0, "x")};
    show(point(1, QStringLiteral("霸王龙")));
    const QString title = panel->bt()->currentTitle();
    for (const auto& fault : faults) {
        museum.setFault(kCheckPath, fault);
        check();
        EXPECT_FALSE(messages().empty()); // the request layer says what went wrong
        EXPECT_EQ(panel->detailTextView()->text(), QStringLiteral("它是白垩纪最著名的掠食者，牙齿像香蕉一样大。"));
        EXPECT_EQ(panel->bt()->currentTitle(), title);
        EXPECT_EQ(panel->iconImageView()->alpha(), 1.0);
        clock.advance(3);
    }
    // No failure runs either callback.
    EXPECT_EQ(successes + fails, 0);

    // Once the faults are gone, the same panel can still check and succeed, so the failures left
    // the button usable.
    museum.clearFaults();
    check();
    EXPECT_EQ(successes, 1);
}

TEST_F(GameCheckViewControllerTest, SharingTellsWhatWasFound)
{
    auto& service = platform::ShareService::shared();
    service.registerApp(QStringLiteral("app"));
    service.connectSinaWeibo(QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://example.org/"));
    show(point(1, QStringLiteral("霸王龙")));
    check();
    testsupport::tap(*panel->shareBt());
    ASSERT_TRUE(service.isShareViewVisible());
    service.chooseService(platform::ShareType::SinaWeibo);
    ASSERT_EQ(service.records().size(), 1u);
    const platform::ShareContent& sent = service.records()[0].content;
    EXPECT_EQ(sent.title, QStringLiteral("寻找暴君"));
    EXPECT_EQ(sent.content,
              QStringLiteral("我刚刚在Quorvel自然博物馆，找到了它是白垩纪最著名的掠食者，牙齿像香蕉一样大。"));
    // The shared image is the task's picture, turned into a full URL by DataManager.
    EXPECT_EQ(sent.imageUrl, DataManager::getImageURLWithPath(QStringLiteral("upload/game/task-1.jpg")));
}

TEST_F(GameCheckViewControllerTest, ClosingThePanelDropsItsRequests)
{
    // A 400 ms delay keeps the check request in flight while the popover is dismissed.
    museum.setFault(kCheckPath, museumserver::Fault::delay(400));
    show(point(1, QStringLiteral("霸王龙")));
    testsupport::tap(*panel->bt());
    const DataRequestPtr request = panel->request();
    ASSERT_TRUE(request);
    popover->dismissPopoverAnimated(false);
    clock.advance(0.5);
    // Dismissing cancels the request and clears panel->request().
    EXPECT_TRUE(request->isCancelled());
    EXPECT_EQ(panel->request(), nullptr);
    // Waiting 600 ms, past the 400 ms delay, gives the late answer time to arrive; no callback may
    // run because of it.
    testsupport::waitFor([] { return false; }, 600);
    EXPECT_EQ(successes + fails, 0);
}
