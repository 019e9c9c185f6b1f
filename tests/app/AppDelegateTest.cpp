/*
 * Exercises the application delegate's start-up and activation handling against the platform
 * fakes. The fixture builds an AppDelegate whose root-screen factory records in AtCreation what
 * start-up had already done when the root screen was requested, and launch hands that delegate to
 * the shared Application and calls finishLaunching as the program does. Tests cover defaults for
 * the server address, reminders delivered at launch, while in use and from outside, and the
 * once-a-second check that switches requests between the inside and outside addresses on a virtual
 * clock. SetUp and TearDown reset the shared application, notification center, locate port and
 * last in-museum date so each test starts alike.
 */
#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "app/CustomNavigationController.h"

#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/NotificationCenter.h"
#include "platform/ShareService.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"
#include "service/LocalNotificationScheduler.h"

#include <gtest/gtest.h>

using platform::Application;

namespace {

// Settings key for the server address, and the userInfo key under which a reminder carries its
// booking id.
const QString kServerKey = QString::fromLatin1(DataManager::kServerAddressKey);
const QString kSchedulerKey = QString::fromLatin1(LocalNotificationScheduler::kNotificationKey);

// The root screen as start-up sees it, noting when things reach it.
class RootScreen : public platform::ViewController, public GuideRootScreen {
public:
    // Records whether the screen already sat in a navigation controller when the id arrived, so a
    // test can tell an id delivered before the screen was wrapped.
    void setNotiOrderId(const QString& orderId) override
    {
        notiOrderId = orderId;
        inNavigationWhenSet = navigationController() != nullptr;
    }
    // Copies the id at appearance, showing whether it arrived before the screen was first shown.
    void viewWillAppear(bool) override
    {
        ++appearances;
        orderIdWhenShown = notiOrderId;
    }
    QString notiOrderId;
    QString orderIdWhenShown;
    // Starts true so that a false reading can only come from a call made while the screen had no
    // navigation controller.
    bool inNavigationWhenSet = true;
    int appearances = 0;
};

// What was already done when the root screen was made.
struct AtCreation {
    // Every default is the opposite of what a normal launch records, so a factory that is never
    // called fails the launch checks instead of passing them.
    bool windowWithoutRoot = false;
    QString serverAddress;
    bool sharingRegistered = false;
    int badge = -1;
    int notificationTypes = -1;
    bool statusBarHidden = true;
};

// Builds a reminder due now on the shared virtual clock, truncated to whole seconds, carrying the
// given userInfo.
platform::LocalNotification reminder(const QVariantMap& userInfo)
{
    platform::LocalNotification n;
    n.fireDate = QDateTime::fromSecsSinceEpoch(qint64(platform::Clock::shared().now()));
    n.alertBody = QStringLiteral("提醒");
    n.userInfo = userInfo;
    return n;
}

class AppDelegateTest : public ::testing::Test {
protected:
    // The outside address is stored as the settings address so tests can tell it apart from the
    // inside address they set later; the locate port is set to 0 here and kLocatePort is put back
    // in TearDown.
    void SetUp() override
    {
        Application::resetSharedForTesting();
        platform::LocalNotificationCenter::resetSharedForTesting();
        DataManager::setLocatePortForTesting(0);
        platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("http://outside.example/"),
                                                                 kServerKey);
    }
    void TearDown() override
    {
        // Alerts left open are dismissed first, then the window's root is cleared and the delegate
        // dropped before the shared application is reset.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (delegate && delegate->window())
            delegate->window()->setRootViewController(nullptr);
        delegate.reset();
        Application::resetSharedForTesting();
        DataManager::stopLocate();
        DataManager::setLocatePortForTesting(DataManager::kLocatePort);
        DataManager::shareDataManager().setLastInMuseumDate(0);
    }

    // The delegate, given to the application.
    void prepare()
    {
        // The factory runs when the delegate asks for its root screen; it checks for a window
        // first because it may be called before one exists, as in the launch-with-reminder test.
        delegate = std::make_shared<AppDelegate>([this] {
            if (delegate->window())
                atCreation.windowWithoutRoot = delegate->window()->rootViewController() == nullptr;
            atCreation.serverAddress = DataManager::shareDataManager().serverAddress();
            atCreation.sharingRegistered = platform::ShareService::shared().isRegistered();
            atCreation.badge = Application::shared().applicationIconBadgeNumber();
            atCreation.notificationTypes = Application::shared().currentUserNotificationSettings().types;
            atCreation.statusBarHidden = Application::shared().isStatusBarHidden();
            return root;
        });
        Application::shared().setDelegate(delegate);
    }
    // Launches through the application, as the program does.
    void launch()
    {
        // Only finishLaunching on the shared application reaches the delegate, as it would at a
        // real start.
        prepare();
        Application::shared().finishLaunching();
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<RootScreen> root = std::make_shared<RootScreen>();
    std::shared_ptr<AppDelegate> delegate;
    AtCreation atCreation;
};

} // namespace

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder)
{
    // Set to 3 beforehand so a badge of 0 at creation shows launch clears it before the root
    // screen is made.
    Application::shared().setApplicationIconBadgeNumber(3);
    launch();
    EXPECT_TRUE(atCreation.windowWithoutRoot);
    EXPECT_EQ(atCreation.serverAddress, "http://outside.example/");
    EXPECT_TRUE(atCreation.sharingRegistered);
    EXPECT_EQ(atCreation.badge, 0);
    EXPECT_EQ(atCreation.notificationTypes, 7);
    // The status bar is still visible when the root screen is made and hidden once launch has
    // finished.
    EXPECT_FALSE(atCreation.statusBarHidden);

    EXPECT_TRUE(Application::shared().isStatusBarHidden());
    auto navigation = std::dynamic_pointer_cast<CustomNavigationController>(delegate->window()->rootViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(delegate->mapVC(), root);
    EXPECT_EQ(platform::Window::keyWindow(), delegate->window().get());
    EXPECT_EQ(delegate->window()->backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(root->appearances, 1);
    // Launch alone does not make the delegate active; that waits for the application state to
    // become Active.
    EXPECT_FALSE(delegate->isActive());
    // The system reports the registered settings later; remote notifications follow.
    EXPECT_FALSE(Application::shared().isRegisteredForRemoteNotifications());
    EXPECT_TRUE(testsupport::waitFor([] { return Application::shared().isRegisteredForRemoteNotifications(); }));
}

TEST_F(AppDelegateTest, SettingsDefaultsAreRegisteredOnlyWhenTheAddressIsMissing)
{
    struct Row {
        const char* name;
        QVariant stored;
        QString expected;
    };
    // A stored address is kept, a missing one gets the registered default, and an empty string
    // stays empty.
    const Row rows[] = {{"stored", QStringLiteral("http://stored.example/"), "http://stored.example/"},
                        {"missing", QVariant(), "http://127.0.0.1:18080/"},
                        // Nothing at start-up; requests then fail as network errors.
                        {"empty", QString(""), ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Resetting also forgets defaults registered by the previous row, so each row sees only
        // its own stored value.
        platform::UserDefaults::resetStandardForTesting(); // forgets registered defaults
        platform::UserDefaults::standardUserDefaults().setObject(row.stored, kServerKey);
        AppDelegate::initializeSetting();
        EXPECT_EQ(DataManager::shareDataManager().serverAddress(), row.expected);
    }
    platform::UserDefaults::resetStandardForTesting();
}

TEST_F(AppDelegateTest, ALaunchReminderReachesTheMapBeforeItIsShown)
{
    // Only prepare is used here: the simulated launch with a reminder drives start-up itself, and
    // the checks show the booking id reached the map before it was put in navigation and before it
    // appeared.
    prepare();
    platform::LocalNotificationCenter::shared().simulateLaunchWithNotification(
        reminder({{"name", QStringLiteral("恐龙时代")}, {kSchedulerKey, QStringLiteral("17")}}));
    EXPECT_EQ(root->notiOrderId, "17");
    EXPECT_FALSE(root->inNavigationWhenSet);
    EXPECT_EQ(root->orderIdWhenShown, "17");
}

TEST_F(AppDelegateTest, ReminderWhileInUseShowsAnAlertNamingTheSession)
{
    launch();
    Application::shared().setApplicationState(Application::State::Active);
    ASSERT_TRUE(delegate->isActive());
    struct Row {
        const char* name;
        QVariantMap info;
        QString title;
    };
    // The title joins name and beginTime; type 0 gives the film wording and any other value the
    // activity wording, and an empty map gives the film wording with both values empty.
    const Row rows[] = {
        {"film", {{"name", QStringLiteral("恐龙时代")}, {"beginTime", "2026-03-01 14:00"}, {"type", 0}},
         QStringLiteral("您预约的电影《恐龙时代》将在2026-03-01 14:00上映")},
        {"activity", {{"name", QStringLiteral("化石修复")}, {"beginTime", "2026-03-01 15:30"}, {"type", 1}},
         QStringLiteral("您预约的活动《化石修复》将在2026-03-01 15:30进行")},
        {"any other type", {{"name", QStringLiteral("观鸟")}, {"beginTime", "09:00"}, {"type", 7}},
         QStringLiteral("您预约的活动《观鸟》将在09:00进行")},
        {"missing keys", {}, QStringLiteral("您预约的电影《》将在上映")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVariantMap info = row.info;
        // Every row carries a booking id, yet the check at the end of the loop shows a reminder
        // arriving while in use never passes it to the map.
        info.insert(kSchedulerKey, QStringLiteral("17"));
        Application::shared().deliverLocalNotification(reminder(info));
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), row.title);
        EXPECT_TRUE(alerts[0]->message().isEmpty());
        ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("知道了"));
        // Dismissed so the next row again finds exactly one alert.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        EXPECT_TRUE(root->notiOrderId.isEmpty());
    }
}

TEST_F(AppDelegateTest, ReminderOpenedFromOutsideSetsTheBookingBeforeTheSchedulerTellsTheMap)
{
    launch();
    Application::shared().setApplicationState(Application::State::Active);
    // The sentinel tells a notification that was never posted from one posted while the id was
    // empty.
    QString orderIdWhenPosted = QStringLiteral("not posted");
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LocalNotificationScheduler::kDidReceiveNotification),
        [&](const platform::Notification&) { orderIdWhenPosted = root->notiOrderId; }, this);
    Application::shared().openLocalNotificationFromOutside(
        reminder({{"name", QStringLiteral("恐龙时代")}, {kSchedulerKey, QStringLiteral("17")}}));
    // Removed before the assertions so the lambda, which captures locals by reference, cannot run
    // after the test.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(orderIdWhenPosted, "17");
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_TRUE(delegate->isActive());
}

TEST_F(AppDelegateTest, RequestsGoBackOutsideFiveSecondsAfterTheLastDatagram)
{
    auto& manager = DataManager::shareDataManager();
    struct Row {
        const char* name;
        std::optional<double> lastDatagramAgo; // at the first check; none: never
        bool outside;
    };
    // Each delay is measured from the first check; no datagram stores 0. At 4.9 s the inside
    // address stays, at 5.1 s it goes back outside, and a date 5.1 s in the future also counts as
    // stale.
    const Row rows[] = {{"no datagram yet", std::nullopt, true},
                        {"4.9 s ago", 4.9, false},
                        {"5.1 s ago", 5.1, true},
                        {"5.1 s ahead (clock set back)", -5.1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A delegate of its own with a plain root screen, so each row starts with a fresh check
        // timer.
        AppDelegate guide([] { return std::make_shared<platform::ViewController>(); });
        // Activation copies the settings address into the WAN address and starts the check.
        guide.didBecomeActive();
        EXPECT_EQ(manager.wanAddress(), "http://outside.example/");
        manager.setServerAddress(QStringLiteral("http://inside.example/"));
        const double firstCheck = clock.now() + AppDelegate::kInsideCheckInterval;
        manager.setLastInMuseumDate(row.lastDatagramAgo ? firstCheck - *row.lastDatagramAgo : 0);
        // Halfway through the interval no check has run, so the inside address set above is
        // untouched.
        clock.advance(AppDelegate::kInsideCheckInterval / 2);
        EXPECT_EQ(manager.serverAddress(), "http://inside.example/") << "no check before a second";
        clock.advance(AppDelegate::kInsideCheckInterval / 2);
        EXPECT_EQ(manager.serverAddress(), row.outside ? "http://outside.example/" : "http://inside.example/");
    }
}

TEST_F(AppDelegateTest, EveryActivationTakesTheSettingsAddressButKeepsOneCheck)
{
    AppDelegate guide([] { return std::make_shared<platform::ViewController>(); });
    guide.didBecomeActive();
    // Kept so later activations can be shown to reuse this same timer rather than start another.
    const auto timer = guide.insideTimer();
    ASSERT_NE(timer, nullptr);
    guide.willResignActive();
    EXPECT_FALSE(guide.isActive());
    EXPECT_TRUE(timer->isValid()) << "resigning stops nothing";
    // The settings address changes while inactive; the next activation must pick it up.
    platform::UserDefaults::standardUserDefaults().setObject(QStringLiteral("http://changed.example/"), kServerKey);
    guide.didBecomeActive();
    guide.didBecomeActive();
    EXPECT_TRUE(guide.isActive());
    EXPECT_EQ(guide.insideTimer(), timer);
    EXPECT_DOUBLE_EQ(timer->interval(), 1.0);
    EXPECT_TRUE(timer->repeats());
    EXPECT_EQ(DataManager::shareDataManager().wanAddress(), "http://changed.example/");
    // One second later the check, finding no recent datagram, sends requests to the newly taken
    // address.
    clock.advance(1.0);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), "http://changed.example/");
}
