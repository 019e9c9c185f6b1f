/*
 * Checks how DesktopNotifier delivers a scheduled reminder, depending on the application state and
 * on whether a D-Bus bus is reachable. The first test starts its own dbus-daemon and exports
 * NotificationServiceStandIn under the notifier's service name and path on one connection. The
 * notifier talks through a second connection, so the Notify call and the ActionInvoked signal
 * cross a real bus. In both tests, advancing the virtual clock fires the reminder, and
 * RecordingAppDelegate shows when the application receives it.
 */
#include "FoundationTestSupport.h"
#include "RecordingAppDelegate.h"
#include "TestSupport.h"

#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A desktop's notification service, as small as the guide needs it: it
// writes down what it was asked to show and can play the visitor's choice.
class NotificationServiceStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName, summary, body;
        QStringList actions;
    };
    explicit NotificationServiceStandIn(QDBusConnection connection) : connection_(std::move(connection)) {}
    std::vector<Shown> shown;

    // Sends ActionInvoked from the service connection at the notifier's path and interface, with
    // an id that Notify returned and the chosen action key.
    void chooseAction(uint id, const QString& key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifier::kPath, DesktopNotifier::kInterface,
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        connection_.send(signal);
    }

public slots:
    // Exported as a D-Bus method through ExportAllSlots. It returns 40 plus the count shown, so
    // the first notification gets id 41, the id that the first test answers with.
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        shown.push_back({appName, summary, body, actions});
        return uint(shown.size()) + 40;
    }

private:
    QDBusConnection connection_;
};

// A message bus of the test's own, gone with the object.
class PrivateBus {
public:
    // Leaves address_ empty if dbus-daemon is not on the PATH or does not start within 5 s, and
    // the test then skips. --print-address=1 writes the bus address to standard output, so the
    // first line read is the address.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!process_.waitForStarted(5000))
            return;
        testsupport::waitFor([this] { return process_.canReadLine(); });
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    QString address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

LocalNotification reminder()
{
    LocalNotification n;
    // Fires 60 s after the virtual clock's present, so advancing the clock by 61 s passes the fire
    // date.
    n.fireDate = QDateTime::fromSecsSinceEpoch(qint64(Clock::shared().now()) + 60);
    n.alertBody = QStringLiteral("您预约的电影《恐龙时代》将在2026-03-01 14:00:00上映");
    n.alertAction = QStringLiteral("查看详细");
    n.userInfo = {{"name", QStringLiteral("恐龙时代")}, {"LocalNotificationSchedulerKey", "17"}};
    return n;
}

} // namespace

TEST(DesktopNotifier, ReminderInTheBackgroundShowsOnTheDesktopAndItsActionOpensIt)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    foundationtest::StorageSandbox sandbox;
    testsupport::VirtualClock clock;
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notification-service"));
    QDBusConnection guide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("guide"));
    ASSERT_TRUE(service.isConnected());
    NotificationServiceStandIn standIn(service);
    // The guide's Notify call only reaches standIn once the service owns this name and exports the
    // object at kPath.
    ASSERT_TRUE(service.registerService(DesktopNotifier::kService));
    ASSERT_TRUE(service.registerObject(DesktopNotifier::kPath, &standIn, QDBusConnection::ExportAllSlots));
    DesktopNotifier::useConnectionForTesting(guide);
    auto delegate = std::make_shared<foundationtest::RecordingAppDelegate>();
    Application::shared().setDelegate(delegate);
    // In the background the reminder goes to the desktop rather than to the delegate, so the
    // delegate stays empty until an action is chosen. The display name set next becomes the
    // summary.
    Application::shared().setApplicationState(Application::State::Background);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("自然博物馆导览"));

    LocalNotificationCenter::shared().scheduleLocalNotification(reminder());
    clock.advance(61);
    ASSERT_TRUE(testsupport::waitFor([&] { return DesktopNotifier::shared().shownCount() == 1; }));
    ASSERT_EQ(standIn.shown.size(), 1u);
    EXPECT_EQ(standIn.shown[0].summary, QStringLiteral("自然博物馆导览"));
    EXPECT_EQ(standIn.shown[0].body, reminder().alertBody);
    // Actions come as key and label pairs: the key "open", then the reminder's alertAction as its
    // label.
    EXPECT_EQ(standIn.shown[0].actions, (QStringList{"open", QStringLiteral("查看详细")}));
    EXPECT_TRUE(delegate->received.empty());

    standIn.chooseAction(41, QStringLiteral("open"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !delegate->received.empty(); }));
    // Handed over once, as opened from outside: inactive, then active.
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].state, Application::State::Inactive);
    EXPECT_EQ(delegate->received[0].notification.userInfo.value("LocalNotificationSchedulerKey"), "17");
    EXPECT_EQ(Application::shared().applicationState(), Application::State::Active);
    // Choosing the action uses the reminder up, so nothing stays pending or counted as shown.
    EXPECT_EQ(Application::shared().pendingLocalNotificationCount(), 0);
    EXPECT_EQ(DesktopNotifier::shared().shownCount(), 0);

    // Resets the shared notifier before closing both named connections, so the next test inherits
    // neither of them.
    DesktopNotifier::resetSharedForTesting();
    QDBusConnection::disconnectFromBus(QStringLiteral("guide"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
}

TEST(DesktopNotifier, WithoutABusAReminderOnlyWaitsForTheApplication)
{
    foundationtest::StorageSandbox sandbox;
    testsupport::VirtualClock clock;
    // A connection built from a name that was never connected is not connected, so the notifier
    // has no bus to show on.
    DesktopNotifier::useConnectionForTesting(QDBusConnection(QStringLiteral("no-bus")));
    auto delegate = std::make_shared<foundationtest::RecordingAppDelegate>();
    Application::shared().setDelegate(delegate);
    // An inactive application holds the reminder as pending.
    Application::shared().setApplicationState(Application::State::Inactive);
    LocalNotificationCenter::shared().scheduleLocalNotification(reminder());
    clock.advance(61);
    EXPECT_EQ(DesktopNotifier::shared().shownCount(), 0);
    EXPECT_EQ(Application::shared().pendingLocalNotificationCount(), 1);
    // Becoming active hands the pending reminder to the delegate exactly once.
    Application::shared().setApplicationState(Application::State::Active);
    EXPECT_EQ(delegate->received.size(), 1u);
    DesktopNotifier::resetSharedForTesting();
}

#include "DesktopNotifierTest.moc"
