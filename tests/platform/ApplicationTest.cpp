/*
 * Checks the process-wide Application singleton against a recording delegate: life-cycle states,
 * memory warnings, badge and notification settings, URL opening, local notifications, and how Qt
 * application states and window exposure turn into activation. Each test gets a fresh storage
 * sandbox and a new RecordingAppDelegate, installed in SetUp. The Application itself outlives each
 * test, so its launch flag and current state carry over unless a test resets them. The delegate's
 * events list records callbacks in the order they arrive, and the tests compare it with the exact
 * expected sequence.
 */
#include "FoundationTestSupport.h"
#include "RecordingAppDelegate.h"
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/NotificationCenter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using platform::Application;

namespace {

class ApplicationTest : public ::testing::Test {
protected:
    // The singleton keeps whatever delegate it was last given, so each test installs its own
    // fixture's recorder before doing anything else.
    void SetUp() override
    {
        app().setDelegate(delegate);
    }
    Application& app() { return Application::shared(); }

    // As a member, the sandbox is built before SetUp runs and destroyed after the test body and
    // TearDown.
    foundationtest::StorageSandbox sandbox;
    std::shared_ptr<foundationtest::RecordingAppDelegate> delegate =
        std::make_shared<foundationtest::RecordingAppDelegate>();
};

} // namespace

TEST_F(ApplicationTest, LifeCycleReachesTheDelegateInOrder)
{
    // The test expects an unlaunched, inactive application, so it must run before anything else in
    // the process launches or activates the singleton.
    EXPECT_EQ(app().applicationState(), Application::State::Inactive);
    EXPECT_TRUE(app().finishLaunching());
    EXPECT_FALSE(app().finishLaunching()); // once per process
    app().setApplicationState(Application::State::Active);
    app().setApplicationState(Application::State::Active); // no change, no call
    app().setApplicationState(Application::State::Inactive);
    app().setApplicationState(Application::State::Background);
    app().setApplicationState(Application::State::Active);
    // Traced: finishLaunching gives launch, and the first Active gives active. The repeated Active
    // adds nothing. Inactive gives resign. Background adds nothing, since the app has already
    // resigned. Active again gives the final active.
    EXPECT_EQ(delegate->events, (QStringList{"launch", "active", "resign", "active"}));
}

TEST_F(ApplicationTest, MemoryWarningReachesTheDelegateAndTheNotificationCentre)
{
    int posted = 0;
    int owner = 0;
    // The observer is keyed by the address of owner, which removeObserver later takes. The lambda
    // captures locals by reference, so it must be removed before this scope ends.
    platform::NotificationCenter::defaultCenter().addObserver(
        Application::didReceiveMemoryWarningNotification(),
        [&](const platform::Notification&) {
            EXPECT_EQ(delegate->events.value(0), "memory"); // the delegate first
            ++posted;
        },
        &owner);
    // posted is checked straight after this call with no wait, so the delegate call and the
    // notification post are expected to happen synchronously.
    app().didReceiveMemoryWarning();
    platform::NotificationCenter::defaultCenter().removeObserver(&owner);
    EXPECT_EQ(posted, 1);
}

TEST_F(ApplicationTest, BadgeStatusBarAndNotificationRegistrationAreRecorded)
{
    app().setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 3);
    app().setApplicationIconBadgeNumber(0);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    app().setStatusBarHidden(true);
    EXPECT_TRUE(app().isStatusBarHidden());

    using Settings = platform::UserNotificationSettings;
    app().registerUserNotificationSettings({Settings::Badge | Settings::Sound | Settings::Alert, {}});
    // The stored settings keep the three flags ORed together, 7 here, at once.
    EXPECT_EQ(app().currentUserNotificationSettings().types, 7);
    EXPECT_EQ(delegate->registeredTypes, -1); // answered later, as the system does
    // waitFor keeps testing the condition up to its limit of 2000. ASSERT stops the test if the
    // delayed answer never arrives, so the remote-registration lines don't run on a missing
    // callback.
    ASSERT_TRUE(testsupport::waitFor([&] { return delegate->registeredTypes == 7; }, 2000));
    app().registerForRemoteNotifications();
    EXPECT_TRUE(app().isRegisteredForRemoteNotifications());
}

TEST_F(ApplicationTest, CanOpenURLAnswersForWebAndRegisteredSchemesOnly)
{
    // The scheme is registered in mixed case while the table uses lowercase, so matching is
    // expected to ignore case. The HTTPS row checks the same for web schemes.
    app().setRegisteredURLSchemes({"RuravizeroDuru"});
    struct Case {
        const char* url;
        bool openable;
    };
    // Text with spaces and no colon, and the empty string, both give QUrls without a usable
    // scheme, and both are refused.
    const Case cases[] = {
        {"http://example.org/wiki/x", true},
        {"HTTPS://example.org/", true},
        {"ruravizeroduru://ar1", true},
        {"otherapp://x", false},
        {"no scheme at all", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(app().canOpenURL(QUrl(QString::fromUtf8(c.url))), c.openable);
    }
}

TEST_F(ApplicationTest, OpenURLGoesThroughTheHandlerWhenOneIsSet)
{
    QList<QUrl> opened;
    // The handler records every URL it sees and accepts only the registered scheme. openURL is
    // expected to return the handler's answer as it is.
    app().setOpenURLHandler([&](const QUrl& url) {
        opened.append(url);
        return url.scheme() == "ruravizeroduru";
    });
    EXPECT_TRUE(app().openURL(QUrl("ruravizeroduru://ar3")));
    EXPECT_FALSE(app().openURL(QUrl("otherapp://x")));
    // The refused URL also reached the handler, so with a handler set, no scheme check stands
    // before it.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("ruravizeroduru://ar3"), QUrl("otherapp://x")}));

    // Without a handler an unknown scheme is refused before the desktop is asked.
    app().setOpenURLHandler(nullptr);
    EXPECT_FALSE(app().openURL(QUrl("otherapp://x")));
}

TEST_F(ApplicationTest, LocalNotificationCallsGoToTheSharedCentre)
{
    // Under the VirtualClock, clock.now() + 30 is a fire date 30 seconds ahead on the controlled
    // clock.
    testsupport::VirtualClock clock;
    platform::LocalNotification n;
    n.fireDate = platform::Clock::toDateTime(clock.now() + 30);
    n.userInfo = {{"k", "v"}};
    const QString id = app().scheduleLocalNotification(n);
    ASSERT_EQ(app().scheduledLocalNotifications().size(), 1);
    // The identifier Application returned is the one stored first in the shared centre, which
    // shows the call reaches that centre.
    EXPECT_EQ(platform::LocalNotificationCenter::shared().scheduledLocalNotifications().first().identifier, id);
    app().cancelAllLocalNotifications();
    EXPECT_TRUE(app().scheduledLocalNotifications().isEmpty());
    // Clears the shared centre so later tests start empty. This runs only if the ASSERT above
    // passed.
    platform::LocalNotificationCenter::resetSharedForTesting();
}

TEST_F(ApplicationTest, QtApplicationStateChangesBecomeActivationAndResigning)
{
    // After attaching, the Application follows qGuiApp's applicationStateChanged signal. The test
    // emits that signal directly in place of the platform.
    app().attachToGuiApplication();
    app().setApplicationState(Application::State::Inactive); // whatever earlier tests left
    delegate->events.clear();
    // The state is read right after each emit, so the signal is expected to be handled at once, on
    // this thread.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(app().applicationState(), Application::State::Active);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(app().applicationState(), Application::State::Inactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    // Qt::ApplicationHidden becomes Background. Leaving Active already produced resign, so no
    // further event is expected for Background.
    EXPECT_EQ(app().applicationState(), Application::State::Background);
    EXPECT_EQ(delegate->events, (QStringList{"active", "resign", "active", "resign"}));
}

TEST_F(ApplicationTest, TheFirstExposureIsTheLaunchsActivationWhereNoFocusCame)
{
    enum Step { Expose, Focus, Blur };
    struct Row {
        const char* name;
        bool attached;
        std::vector<Step> steps;
        QStringList events;
    };
    // Row two: the first Expose activates, Focus while active adds nothing, Blur resigns, the
    // second Expose adds nothing, and Focus activates again. Row three: Focus activates first, so
    // neither Expose activates afterwards, and Blur resigns.
    const Row rows[] = {
        {"a bare X server: the first exposure activates, once", true, {Expose, Expose}, {"active"}},
        {"focus that comes later changes nothing, losing it resigns", true, {Expose, Focus, Blur, Expose, Focus},
         {"active", "resign", "active"}},
        {"a window manager focuses the window first", true, {Focus, Expose, Blur, Expose}, {"active", "resign"}},
        {"not following the platform: exposure does nothing", false, {Expose}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a reset singleton, so the one-time activation on first exposure is
        // available again. The delegate is then installed on it anew.
        Application::resetSharedForTesting();
        app().setDelegate(delegate);
        if (row.attached) {
            app().attachToGuiApplication();
            // The platform reports no focus, whatever it reported when attached.
            emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        }
        // Events raised while attaching are dropped, so only the effects of the steps are
        // compared.
        delegate->events.clear();
        for (Step step : row.steps) {
            if (step == Expose) {
                app().windowDidExpose();
            } else {
                // Focus and Blur are delivered as ApplicationActive and ApplicationInactive
                // signals.
                emit qGuiApp->applicationStateChanged(step == Focus ? Qt::ApplicationActive : Qt::ApplicationInactive);
            }
        }
        EXPECT_EQ(delegate->events, row.events);
    }
    // Leaves later tests a freshly reset singleton rather than the last row's state.
    Application::resetSharedForTesting();
}
