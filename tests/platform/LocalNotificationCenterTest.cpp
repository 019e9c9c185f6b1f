/*
 * Tests for the local notification centre: scheduling, listing, cancelling and firing reminders as
 * the virtual clock advances, and delivering them to the application delegate. Dropping the shared
 * centre and building it again stands in for a program restart. Reminders are kept in sandboxed
 * storage, so a new centre lists and fires what an earlier one scheduled, and never fires one
 * already delivered. Delivery depends on the application state: reminders that fire while the app
 * is in the background wait until it becomes active. Opening a reminder or launching with one goes
 * through the delegate's own event order.
 */
#include "FoundationTestSupport.h"
#include "RecordingAppDelegate.h"
#include "TestSupport.h"

#include "platform/Application.h"
#include "platform/LocalNotificationCenter.h"

#include <gtest/gtest.h>

using platform::Application;
using platform::Clock;
using platform::LocalNotification;
using platform::LocalNotificationCenter;

namespace {

// A reminder due at the virtual-clock time `at`, in seconds. Its orderKey tells the tests which
// one arrived, and it gives a freshly built copy the same user info for cancelling by match. Type
// is stored unsigned and read back through toInt after a restart.
LocalNotification reminder(double at, const QString& key, const QString& name = QStringLiteral("恐龙电影"))
{
    LocalNotification n;
    n.fireDate = Clock::toDateTime(at);
    n.timeZone = QTimeZone::systemTimeZone();
    n.alertBody = QStringLiteral("您预约的电影《%1》将在14:30上映").arg(name);
    n.alertAction = QStringLiteral("查看详细");
    n.soundName = LocalNotification::defaultSoundName();
    n.applicationIconBadgeNumber = 1;
    n.userInfo = {{"name", name}, {"beginTime", "14:30"}, {"type", 0u}, {"orderKey", key}};
    return n;
}

// Storage sandbox, virtual clock and an active application with a recording
// delegate; the order matters: the clock outlives the centres.
class LocalNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        delegate = std::make_shared<foundationtest::RecordingAppDelegate>();
        Application::shared().setDelegate(delegate);
        Application::shared().setApplicationState(Application::State::Active);
        // Drops whatever setting the delegate and the state recorded, so each test's event list
        // holds only its own events; the opened-from-outside test compares the whole list.
        delegate->events.clear();
    }
    LocalNotificationCenter& center() { return LocalNotificationCenter::shared(); }
    // The next center() call builds a new shared centre, which reads back the stored reminders the
    // way a restarted program would.
    void restart() { LocalNotificationCenter::resetSharedForTesting(); }

    testsupport::VirtualClock clock;
    foundationtest::StorageSandbox sandbox;
    std::shared_ptr<foundationtest::RecordingAppDelegate> delegate;
};

} // namespace

TEST_F(LocalNotifications, ScheduledReminderFiresOnceAtItsTimeAndLeavesTheList)
{
    const QString id = center().scheduleLocalNotification(reminder(clock.now() + 60, "7"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(center().scheduledLocalNotifications().size(), 1);
    EXPECT_EQ(center().scheduledLocalNotifications().first().identifier, id);

    // 59.9 then 0.1 lands exactly on the 60 s fire date, so delivery happens neither early nor
    // late.
    clock.advance(59.9);
    EXPECT_TRUE(delegate->received.empty());
    clock.advance(0.1);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].state, Application::State::Active);
    EXPECT_EQ(delegate->received[0].notification.userInfo.value("orderKey").toString(), "7");
    EXPECT_EQ(delegate->received[0].notification.alertAction, "查看详细");
    EXPECT_TRUE(center().scheduledLocalNotifications().isEmpty());

    // Neither more time nor a new centre fires the reminder again, which shows it was removed from
    // storage when delivered.
    clock.advance(3600);
    EXPECT_EQ(delegate->received.size(), 1u);
    restart();
    clock.advance(1);
    EXPECT_EQ(delegate->received.size(), 1u);
}

TEST_F(LocalNotifications, RemindersSurviveARestartOfTheCentre)
{
    // Scheduled out of order (B at 200 s, then A at 100 s), so the restored list shows it is
    // sorted by fire date, not by insertion order.
    center().scheduleLocalNotification(reminder(clock.now() + 200, "2", "B"));
    center().scheduleLocalNotification(reminder(clock.now() + 100, "1", "A"));
    restart();

    const auto listed = center().scheduledLocalNotifications();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].userInfo.value("name").toString(), "A"); // by fire date
    EXPECT_EQ(listed[1].userInfo.value("name").toString(), "B");
    const LocalNotification expected = reminder(clock.now() + 100, "1", "A");
    EXPECT_EQ(listed[0].fireDate, expected.fireDate);
    EXPECT_EQ(listed[0].alertBody, expected.alertBody);
    EXPECT_EQ(listed[0].soundName, "default");
    EXPECT_EQ(listed[0].applicationIconBadgeNumber, 1);
    EXPECT_EQ(listed[0].timeZone, QTimeZone::systemTimeZone());
    EXPECT_EQ(listed[0].userInfo.value("type").toInt(), 0);

    // 150 s passes A's 100 s but not B's 200 s, so exactly one delivery.
    clock.advance(150);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].notification.userInfo.value("name").toString(), "A");
}

TEST_F(LocalNotifications, ReminderDueWhileTheProgramWasOffFiresOnceAtTheNextClockPass)
{
    center().scheduleLocalNotification(reminder(clock.now() + 10, "late"));
    center().scheduleLocalNotification(reminder(clock.now() + 10000, "later"));
    // With no centre alive, no clock pass can fire anything. The 10 s reminder falls due during
    // the 600 s gap.
    LocalNotificationCenter::resetSharedForTesting(); // the program ends
    clock.advance(600);                               // ... time passes ...
    EXPECT_TRUE(delegate->received.empty());

    center(); // ... and it starts again
    // The recreated centre fires only on a clock pass. The overdue reminder goes out once, and the
    // 10000 s one stays listed.
    clock.advance(0);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].notification.userInfo.value("orderKey").toString(), "late");
    ASSERT_EQ(center().scheduledLocalNotifications().size(), 1);
    restart();
    clock.advance(0);
    EXPECT_EQ(delegate->received.size(), 1u);
}

TEST_F(LocalNotifications, CancelOneByIdentityOrUserInfoAndCancelAll)
{
    center().scheduleLocalNotification(reminder(clock.now() + 100, "1"));
    center().scheduleLocalNotification(reminder(clock.now() + 100, "2"));
    center().scheduleLocalNotification(reminder(clock.now() + 100, "3"));

    // A copy from the list is cancelled by its identity.
    const LocalNotification listed = center().scheduledLocalNotifications().at(1);
    // The copy at index 1 holds orderKey 2 because all three share one fire date. It carries the
    // identifier the centre assigned, so it is matched by identity.
    center().cancelLocalNotification(listed);
    // One made afresh (no identity) by its user info.
    center().cancelLocalNotification(reminder(clock.now() + 100, "3"));
    // Nothing matches: nothing happens.
    center().cancelLocalNotification(reminder(clock.now() + 100, "404"));

    restart();
    auto left = center().scheduledLocalNotifications();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].userInfo.value("orderKey").toString(), "1");

    center().cancelAllLocalNotifications();
    restart();
    EXPECT_TRUE(center().scheduledLocalNotifications().isEmpty());
    clock.advance(200);
    EXPECT_TRUE(delegate->received.empty());
}

TEST_F(LocalNotifications, WithoutFireDateNothingIsScheduledAndPastDatesFireAtOnce)
{
    LocalNotification undated = reminder(0, "x");
    undated.fireDate = QDateTime();
    // Without a valid fire date the call returns an empty identifier and stores nothing.
    EXPECT_TRUE(center().scheduleLocalNotification(undated).isEmpty());
    EXPECT_TRUE(center().scheduledLocalNotifications().isEmpty());

    // A fire date 5 s in the past is still accepted. It is delivered on the next clock pass, even
    // one that moves time by zero.
    center().scheduleLocalNotification(reminder(clock.now() - 5, "past"));
    EXPECT_TRUE(delegate->received.empty()); // not from inside the call
    clock.advance(0);
    EXPECT_EQ(delegate->received.size(), 1u);
}

TEST_F(LocalNotifications, FiredWhileInactiveWaitsUntilTheApplicationIsActive)
{
    // In the background a due reminder is counted as pending by the application rather than handed
    // to the delegate; switching to Active delivers it with the Active state.
    Application::shared().setApplicationState(Application::State::Background);
    center().scheduleLocalNotification(reminder(clock.now() + 1, "bg"));
    clock.advance(1);
    EXPECT_TRUE(delegate->received.empty());
    EXPECT_EQ(Application::shared().pendingLocalNotificationCount(), 1);

    Application::shared().setApplicationState(Application::State::Active);
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].state, Application::State::Active);
    EXPECT_EQ(Application::shared().pendingLocalNotificationCount(), 0);
}

TEST_F(LocalNotifications, OpenedFromOutsideReachesTheDelegateInactiveThenTheAppBecomesActive)
{
    const LocalNotification n = reminder(clock.now() + 100, "42");
    center().scheduleLocalNotification(n);
    // The delegate sees the app resign, then the reminder while the app is Inactive, then become
    // active. The opened reminder also leaves the scheduled list although its fire date has not
    // come.
    center().simulateOpenedFromOutside(n);

    EXPECT_EQ(delegate->events, (QStringList{"resign", "reminder", "active"}));
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].state, Application::State::Inactive);
    EXPECT_EQ(Application::shared().applicationState(), Application::State::Active);
    EXPECT_TRUE(center().scheduledLocalNotifications().isEmpty()); // it has been shown
}

TEST_F(LocalNotifications, LaunchWithAReminderHandsItOverInTheLaunchOptions)
{
    // The reset drops the delegate, so it is set again before the launch. The reminder then
    // arrives only through the launch options, never through the received list.
    Application::resetSharedForTesting();
    Application::shared().setDelegate(delegate);
    center().simulateLaunchWithNotification(reminder(clock.now() + 100, "99"));

    ASSERT_EQ(delegate->events.value(0), "launch");
    const QVariant option = delegate->launchOptions.value(Application::launchOptionsLocalNotificationKey());
    ASSERT_TRUE(option.canConvert<LocalNotification>());
    EXPECT_EQ(option.value<LocalNotification>().userInfo.value("orderKey").toString(), "99");
    EXPECT_TRUE(delegate->received.empty());
}
