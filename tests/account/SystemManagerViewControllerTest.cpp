// The personal screen: which panel it shows, what a sign-in does with and
// without something to do after it, the visitor's column, sign-out and the
// cache button.
#include "AccountScreenTest.h"

#include "account/AccountManagerViewController.h"
#include "account/LoginViewController.h"
#include "personal/SystemInfoViewController.h"
#include "personal/SystemManagerViewController.h"

#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/DataDownloadCache.h"
#include "service/LocalNotificationScheduler.h"

namespace {

// Bookings request path, looked for both inside the after-sign-in block and once the sign-in has
// finished.
const QString kBookings = QStringLiteral("museum/app/museum/book/1/bookList");

class SystemManagerViewControllerTest : public AccountScreenTest {
protected:
    // The block is set before the push, so the screen already holds it when it appears; an empty
    // default means there is nothing to do after signing in.
    std::shared_ptr<SystemManagerViewController> push(std::function<void()> afterSignIn = {})
    {
        auto screen = std::make_shared<SystemManagerViewController>();
        screen->setAfterSignIn(std::move(afterSignIn));
        navigation->pushViewController(screen, false);
        clock.advance(1.0);
        return screen;
    }

    static void store(const User& user)
    {
        // Writes the archived user under the "User" key, and the next pushed screen picks it up as
        // the stored user.
        platform::UserDefaults::standardUserDefaults().setObject(
            platform::KeyedArchiver::archivedDataWithRootObject(user), QStringLiteral("User"));
    }

    // Signs in through the panel like a visitor.
    void signInOn(const SystemManagerViewController& screen)
    {
        // Because these are ASSERTs inside a helper, a failure returns only from signInOn, and the
        // calling test then goes on to its own checks.
        auto login = screen.loginVC();
        ASSERT_TRUE(login);
        typeInto(login->userTextField(), QStringLiteral("visitor"));
        typeInto(login->passwordTextField(), QStringLiteral("museum123"));
        testsupport::tap(*login->loginBt());
        // Waits first for the login request, then for DataManager to hold a user, then for
        // follow-on calls to settle, so callers see the finished sign-in.
        ASSERT_TRUE(waitForSeen(QStringLiteral("museum/app/museum/accounts/login")));
        ASSERT_TRUE(testsupport::waitFor([] { return DataManager::getUser() != nullptr; }));
        settleCalls();
    }

    // Waits for the portrait download's answer.
    static bool waitForPortrait(const SystemManagerViewController& screen)
    {
        // A finished request counts whether it succeeded or failed, which is why the
        // dropped-download test can wait on it too.
        return testsupport::waitFor([&] { return screen.requestPortrait() && screen.requestPortrait()->isFinished(); });
    }

    // shift reads the target transform, and shownShift reads the presentation's, so during an
    // animation the two differ and the sign-out test can see the slide in progress.
    static QPointF shift(const platform::View& view) { return {view.transform().dx(), view.transform().dy()}; }
    static QPointF shownShift(const platform::View& view)
    {
        return {view.presentation().transform.dx(), view.presentation().transform.dy()};
    }
};

TEST_F(SystemManagerViewControllerTest, WhatIsToBeDoneAfterTheSignInDecidesBetweenReturningAndShowingTheSummary)
{
    struct Row {
        const char* name;
        bool somethingAfter;
    };
    const Row rows[] = {
        {"nothing to do after", false},
        {"something to do after, as the booking screens ask", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataManager::removeStoredUser();
        museum.clearRequests();
        // Each run of the block pushes one entry into both vectors, so both are expected to hold
        // exactly ran entries.
        int ran = 0;
        std::vector<bool> remindersAskedFirst, stillShown;
        std::shared_ptr<SystemManagerViewController> screen;
        std::function<void()> after;
        if (row.somethingAfter) {
            after = [&] {
                ++ran;
                // Started before, the bookings request gets out.
                remindersAskedFirst.push_back(testsupport::waitFor([&] { return countSeen(kBookings) > 0; }, 2000));
                stillShown.push_back(navigation->topViewController() == screen);
            };
        }
        screen = push(after);
        ASSERT_TRUE(screen->loginVC());

        signInOn(*screen);
        clock.advance(1.0);

        EXPECT_EQ(ran, row.somethingAfter ? 1 : 0);
        // vector<bool>(0, true) is empty, so the row without a block expects both vectors to be
        // empty.
        EXPECT_EQ(remindersAskedFirst, std::vector<bool>(size_t(ran), true));
        EXPECT_EQ(stillShown, std::vector<bool>(size_t(ran), true));
        EXPECT_TRUE(waitForSeen(kBookings));
        // The block is cleared after it runs, so it is carried out once.
        EXPECT_FALSE(screen->afterSignIn()); // done once
        if (row.somethingAfter) {
            // With a block, the screen returns to root and never builds the summary; the login
            // panel stays attached while it leaves.
            EXPECT_EQ(navigation->topViewController(), root);
            EXPECT_TRUE(screen->loginVC()); // left attached as the screen goes
            EXPECT_FALSE(screen->systemInfoVC());
        } else {
            EXPECT_EQ(navigation->topViewController(), screen);
            EXPECT_FALSE(screen->loginVC());
            ASSERT_TRUE(screen->systemInfoVC());
            EXPECT_EQ(screen->systemInfoVC()->user()->account, QStringLiteral("visitor"));
            // Signed in, the visitor's column sits at 0 and the alarm view is moved 270 to the
            // side.
            EXPECT_EQ(shift(*screen->userInfoView()), QPointF(0, 0));
            EXPECT_EQ(shift(*screen->alarmView()), QPointF(270, 0));
            EXPECT_EQ(screen->userName()->text(), QStringLiteral("小游客"));
        }
        // Back to root before the next row, so every row starts from a freshly pushed screen.
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
}

TEST_F(SystemManagerViewControllerTest, NobodyWithAnIdIsSignedOut)
{
    // An empty store and a stored user without an id must both count as signed out.
    for (const bool storedWithoutId : {false, true}) {
        SCOPED_TRACE(storedWithoutId ? "stored user without id" : "nothing stored");
        DataManager::removeStoredUser();
        if (storedWithoutId) {
            User user;
            user.account = QStringLiteral("visitor");
            user.nickname = QStringLiteral("小游客");
            store(user);
        }
        auto screen = push();
        EXPECT_TRUE(screen->loginVC());
        EXPECT_FALSE(screen->systemInfoVC());
        // Signed out, the layout is the reverse of the signed-in one: the column is shifted 270
        // and the alarm view sits at 0.
        EXPECT_EQ(shift(*screen->userInfoView()), QPointF(270, 0));
        EXPECT_EQ(shift(*screen->alarmView()), QPointF(0, 0));
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
    // Neither case sends anything to the museum.
    EXPECT_TRUE(museum.requests().empty());
}

TEST_F(SystemManagerViewControllerTest, SignedInShowsRoundPortraitNicknameAndTwoColourPoints)
{
    UserPtr user = signInVisitor();
    ASSERT_TRUE(user);
    user->score = model::Value(120);
    // The score is stored with the user so the screen reads 120 from storage when it is pushed.
    store(*user);

    auto screen = push();
    EXPECT_FALSE(screen->loginVC());
    ASSERT_TRUE(screen->systemInfoVC());
    EXPECT_EQ(shift(*screen->userInfoView()), QPointF(0, 0));
    EXPECT_EQ(screen->userName()->text(), QStringLiteral("小游客"));

    // The eight characters are coloured in three ranges: 0–3 grey, the colon at 4 in the label's
    // own colour, and the digits 5–7 in blue.
    const platform::AttributedString points = screen->scoreLabel()->attributedText();
    EXPECT_EQ(points.string(), QStringLiteral("社区积分：120"));
    EXPECT_EQ(points.attributesAt(0).foregroundColor, QColor(102, 102, 102));
    EXPECT_EQ(points.attributesAt(3).foregroundColor, QColor(102, 102, 102));
    EXPECT_EQ(points.attributesAt(4).foregroundColor, screen->scoreLabel()->textColor());
    EXPECT_NE(points.attributesAt(4).foregroundColor, QColor(102, 102, 102));
    EXPECT_EQ(points.attributesAt(5).foregroundColor, QColor(0, 164, 227));
    EXPECT_EQ(points.attributesAt(7).foregroundColor, QColor(0, 164, 227));

    // The portrait arrives from the network: it turns over onto a new button.
    const auto placeholder = screen->userPortrait();
    ASSERT_TRUE(waitForSeen(QStringLiteral("museum/upload/portrait/1.png")));
    // Wait until the turn has started, then let 0.3 s finish it.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->iconView()->isTransitionRunning(); }));
    clock.advance(0.3);
    EXPECT_NE(screen->userPortrait(), placeholder);
    ASSERT_EQ(screen->iconView()->subviews().size(), 1u);
    EXPECT_EQ(screen->iconView()->subviews().front(), screen->userPortrait());
    EXPECT_FALSE(screen->userPortrait()->currentImage().isNull());
    // A corner radius of half the width makes the portrait round.
    EXPECT_EQ(screen->userPortrait()->cornerRadius(), screen->userPortrait()->frame().width() / 2);
    snapshot(QStringLiteral("SystemManagerViewController-signed-in.png"));
}

TEST_F(SystemManagerViewControllerTest, PointsLineReadsNoScoreAsNought)
{
    // Pushed without a signed-in user; each row feeds its user straight to initializeUserInfo.
    auto screen = push();
    struct Row {
        model::Value score;
        QString text;
    };
    // An empty value and 0 both read as 0; the string "35" is shown as it is.
    const Row rows[] = {{model::Value(), QStringLiteral("社区积分：0")},
                        {model::Value(0), QStringLiteral("社区积分：0")},
                        {model::Value(QStringLiteral("35")), QStringLiteral("社区积分：35")},
                        {model::Value(1234567), QStringLiteral("社区积分：1234567")}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        auto user = std::make_shared<User>();
        user->nickname = QStringLiteral("游客");
        user->score = row.score;
        screen->initializeUserInfo(user);
        const platform::AttributedString points = screen->scoreLabel()->attributedText();
        EXPECT_EQ(points.string(), row.text);
        // The last character is blue in every row, however many digits the score has.
        EXPECT_EQ(points.attributesAt(points.length() - 1).foregroundColor, QColor(0, 164, 227));
    }
    // Nobody had a portrait path: nothing was asked for.
    EXPECT_FALSE(screen->requestPortrait());
    EXPECT_TRUE(museum.requests().empty());
}

TEST_F(SystemManagerViewControllerTest, PortraitComesAtOnceWhenOnTheDeviceOrInTheCache)
{
    UserPtr user = signInVisitor();
    ASSERT_TRUE(user);
    // A first visit downloads the portrait and keeps it in the download cache.
    auto first = push();
    ASSERT_TRUE(waitForPortrait(*first));
    clock.advance(0.5);
    navigation->popToRootViewControllerAnimated(false);
    clock.advance(1.0);

    // From the cache: on the same button, without a turn.
    museum.clearRequests();
    auto second = push();
    const auto button = second->userPortrait();
    ASSERT_TRUE(waitForPortrait(*second));
    settleCalls();
    // A cached answer lands on the same button without a turn, and the button no longer shows the
    // loading placeholder.
    EXPECT_TRUE(second->requestPortrait()->didUseCachedResponse());
    EXPECT_FALSE(second->iconView()->isTransitionRunning());
    EXPECT_EQ(second->userPortrait(), button);
    EXPECT_NE(button->currentImage().qimage(), platform::Image::named(QStringLiteral("loading150.png")).qimage());
    navigation->popToRootViewControllerAnimated(false);
    clock.advance(1.0);

    // A picture chosen on the device shows at once and no portrait is loaded
    // (the summary beside it loads its own data).
    museum.clearRequests();
    // Once a chosen picture is stored on the user, the screen shows it straight away and skips the
    // portrait request.
    user->portraitImage.shown = portraitPicture(Qt::red);
    store(*user);
    auto third = push();
    EXPECT_FALSE(third->requestPortrait());
    EXPECT_EQ(third->userPortrait()->currentImage().qimage().pixelColor(10, 10), QColor(Qt::red));
    settleCalls();
    // Only the portrait path must stay unasked; the summary's own requests are allowed.
    EXPECT_EQ(countSeen(QStringLiteral("museum/upload/portrait/1.png")), 0);
}

TEST_F(SystemManagerViewControllerTest, AChosenPortraitIsNotReplacedByAnEarlierDownload)
{
    UserPtr user = signInVisitor();
    // The 300 ms delay keeps the download pending while a newer picture is set.
    museum.setFault(QStringLiteral("museum/upload/portrait/1.png"), museumserver::Fault::delay(300));
    auto screen = push();
    ASSERT_TRUE(screen->requestPortrait());
    // The account editor saved a new picture meanwhile.
    user->portraitImage.shown = portraitPicture(Qt::red);
    screen->initializeUserInfo(user);
    // A predicate that never holds simply waits 600 ms, past the 300 ms delay, so the late
    // download answer arrives before the check.
    testsupport::waitFor([] { return false; }, 600);
    clock.advance(0.5);
    EXPECT_FALSE(screen->iconView()->isTransitionRunning());
    EXPECT_EQ(screen->userPortrait()->currentImage().qimage().pixelColor(10, 10), QColor(Qt::red));
}

TEST_F(SystemManagerViewControllerTest, FailedPortraitDownloadKeepsThePlaceholderSilently)
{
    signInVisitor();
    // The dropped request still finishes, but without an image.
    museum.setFault(QStringLiteral("museum/upload/portrait/1.png"), museumserver::Fault::drop());
    auto screen = push();
    ASSERT_TRUE(waitForPortrait(*screen));
    settleCalls();
    clock.advance(0.5);
    EXPECT_FALSE(screen->iconView()->isTransitionRunning());
    EXPECT_EQ(screen->userPortrait()->currentImage().qimage(),
              platform::Image::named(QStringLiteral("loading150.png")).qimage());
    // No text appears in the window, so the failure is not reported to the visitor.
    EXPECT_TRUE(windowTexts().isEmpty());
}

TEST_F(SystemManagerViewControllerTest, SignOutForgetsTheVisitorAndTheRemindersAndSendsNothing)
{
    signInVisitor();
    auto screen = push();
    ASSERT_TRUE(waitForPortrait(*screen));
    clock.advance(0.5);
    // A reminder set two hours (7200 s) ahead, so that sign-out's removal of reminders can be
    // seen.
    LocalNotificationScheduler::shared().scheduleNotification(clock.now() + 7200, QStringLiteral("9"),
                                                              QStringLiteral("预约"), QString(), QString(), {}, 1);
    ASSERT_FALSE(platform::LocalNotificationCenter::shared().scheduledLocalNotifications().isEmpty());
    std::vector<bool> signedInDuringLoginOut;
    // Records whether a user is still signed in when the callback runs; the single expected false
    // means the user is forgotten before it is called.
    screen->setOnLoginOut([&] { signedInDuringLoginOut.push_back(DataManager::getUser() != nullptr); });
    auto summary = screen->systemInfoVC();
    // The summary's own batch, and the clean-up of empty routes that follows
    // its answer, must have reached the museum before the count starts.
    ASSERT_TRUE(summary);
    // Wait for the summary's queue and all replies to end before clearing, so the later count
    // holds only what sign-out sends.
    ASSERT_TRUE(testsupport::waitFor([&] { return summary->queue() && !summary->queue()->isRunning(); }));
    ASSERT_TRUE(testsupport::waitForRepliesToEnd());
    museum.clearRequests();

    testsupport::tap(*screen->logoutBt());
    EXPECT_EQ(signedInDuringLoginOut, std::vector<bool>{false});
    EXPECT_FALSE(DataManager::getUser());
    EXPECT_FALSE(platform::Keychain::shared().item(QStringLiteral("User")));
    EXPECT_TRUE(platform::LocalNotificationCenter::shared().scheduledLocalNotifications().isEmpty());
    EXPECT_FALSE(screen->systemInfoVC());
    ASSERT_TRUE(screen->loginVC());

    // The visitor's column leaves as the side picture comes back, in 0.25 s.
    EXPECT_EQ(shift(*screen->userInfoView()), QPointF(270, 0));
    EXPECT_EQ(shownShift(*screen->userInfoView()), QPointF(0, 0));
    EXPECT_EQ(shownShift(*screen->alarmView()), QPointF(270, 0));
    clock.advance(0.125);
    EXPECT_GT(shownShift(*screen->userInfoView()).x(), 0);
    EXPECT_LT(shownShift(*screen->userInfoView()).x(), 270);
    EXPECT_GT(shownShift(*screen->alarmView()).x(), 0);
    EXPECT_LT(shownShift(*screen->alarmView()).x(), 270);
    clock.advance(0.6);
    EXPECT_EQ(shownShift(*screen->userInfoView()), QPointF(270, 0));
    EXPECT_EQ(shownShift(*screen->alarmView()), QPointF(0, 0));
    // When the slide is over, the summary's view is detached and the login panel sits in the
    // content view.
    EXPECT_EQ(summary->view()->superview(), nullptr);
    EXPECT_EQ(screen->loginVC()->view()->superview(), screen->contentView().get());

    settleCalls();
    EXPECT_TRUE(seenRequests().isEmpty()) << seenRequests().join(QStringLiteral(", ")).toStdString();
}

TEST_F(SystemManagerViewControllerTest, SigningInAgainBringsTheVisitorsColumnBack)
{
    // Sign-out and a new sign-in both happen on the same screen.
    signInVisitor();
    auto screen = push();
    testsupport::tap(*screen->logoutBt());
    clock.advance(1.0);
    signInOn(*screen);
    clock.advance(1.0);
    ASSERT_TRUE(screen->systemInfoVC());
    EXPECT_EQ(shownShift(*screen->userInfoView()), QPointF(0, 0));
    EXPECT_EQ(shownShift(*screen->alarmView()), QPointF(270, 0));
    // A single subview shows that the login panel was removed, not left under the summary.
    EXPECT_EQ(screen->contentView()->subviews().size(), 1u); // the summary only
}

TEST_F(SystemManagerViewControllerTest, SummaryGetsTheRowAndForwardsOnlyBlocksThatAreSet)
{
    signInVisitor();
    // One alert item is shared by both rows, and the summary must receive that very pointer.
    auto alert = std::make_shared<AlertItem>();
    alert->setAlertType(2);
    auto place = std::make_shared<InfoItem>();
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "blocks set" : "no blocks");
        auto screen = std::make_shared<SystemManagerViewController>();
        screen->setAlertItem(alert);
        QList<InfoItemPtr> shown;
        QStringList routes;
        if (set) {
            screen->setShowInMap([&](InfoItemPtr item) { shown << item; });
            screen->setShowMyRoute([&](QString title, QList<InfoItemPtr>) { routes << title; });
        }
        navigation->pushViewController(screen, false);
        clock.advance(1.0);
        auto summary = screen->systemInfoVC();
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->alertItem(), alert);
        summary->showInMap()(place);
        summary->showMyRoute()(QStringLiteral("我的路线"), {place});
        EXPECT_EQ(shown.size(), set ? 1 : 0);
        EXPECT_EQ(routes, set ? QStringList{QStringLiteral("我的路线")} : QStringList());
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(1.0);
    }
}

TEST_F(SystemManagerViewControllerTest, ClearingTheCacheTwiceIsSilent)
{
    signInVisitor();
    auto screen = push();
    ASSERT_TRUE(waitForPortrait(*screen));
    // The summary's own load (and the pictures of its rows, and the empty
    // routes it deletes as it reads its answer) is over before the buttons
    // are tried.
    ASSERT_TRUE(waitForAnswerOn(screen->systemInfoVC()->view().get()));
    clock.advance(0.5);
    ASSERT_TRUE(testsupport::waitForRepliesToEnd());
    const QUrl portrait(DataManager::getImageURLWithPath(QStringLiteral("upload/portrait/1.png")));
    const auto cache = DataDownloadCache::sharedCache();
    EXPECT_FALSE(cache->pathToCachedResponseDataForURL(portrait).isEmpty());
    museum.clearRequests();
    testsupport::tap(*screen->clearCacheBt());
    EXPECT_TRUE(cache->pathToCachedResponseDataForURL(portrait).isEmpty());
    // A second clear on an already empty cache must show no text and send nothing.
    testsupport::tap(*screen->clearCacheBt());
    EXPECT_TRUE(cache->pathToCachedResponseDataForURL(portrait).isEmpty());
    EXPECT_TRUE(windowTexts().isEmpty());
    EXPECT_TRUE(textsOn(screen->view().get()).isEmpty());
    settleCalls();
    QStringList asked;
    for (const auto& request : museum.requests())
        asked << request.path;
    EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
}

TEST_F(SystemManagerViewControllerTest, AccountButtonOpensTheEditorOverTheSummary)
{
    signInVisitor();
    auto screen = push();
    auto summary = screen->systemInfoVC();
    testsupport::tap(*screen->manageBt());
    // The editor is attached to the summary's view and edits the signed-in user.
    auto editor = summary->accountManagerVC();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->view()->superview(), summary->view().get());
    EXPECT_EQ(editor->user()->account, QStringLiteral("visitor"));
    // A second tap keeps the editor that is already open.
    testsupport::tap(*screen->manageBt()); // one editor at a time
    EXPECT_EQ(summary->accountManagerVC(), editor);
}

TEST_F(SystemManagerViewControllerTest, BackArrowInTheTopBarLeavesTheScreen)
{
    signInVisitor();
    auto screen = push();
    auto arrow = navigation->barButton();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->buttonStyle(), platform::BarButtonStyle::Back);
    EXPECT_EQ(arrow->lineWidth(), 3.0);
    EXPECT_EQ(arrow->lineColor(), QColor(206, 206, 206));
    // Sign-out builds the button again.
    testsupport::tap(*screen->logoutBt());
    ASSERT_NE(navigation->barButton(), arrow);
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Back);
    clock.advance(1.0);
    testsupport::tap(*navigation->barButton());
    clock.advance(1.0);
    EXPECT_EQ(navigation->topViewController(), root);
}

} // namespace
