#pragma once

#include "platform/LocalNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace platform {

// Shows reminders on the desktop through its notification service
// (org.freedesktop.Notifications on the session bus): the guide's name as
// summary, the reminder's body, and one action with the reminder's action
// text. Choosing the action brings the guide to the front and hands the
// reminder to the application as opened from outside. Without a bus (a
// headless machine) a reminder is only logged, at debug level. Calls never
// wait for the bus.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static DesktopNotifier& shared();
    // The shared notifier uses `connection` from now on (a private bus).
    static void useConnectionForTesting(const QDBusConnection& connection);
    static void resetSharedForTesting();

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // The key of the one action offered.
    static constexpr const char* kOpenAction = "open";

    explicit DesktopNotifier(const QDBusConnection& connection, QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void show(const LocalNotification& notification);
    // Reminders on the desktop now (shown, not yet chosen or closed).
    int shownCount() const { return int(shown_.size()); }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection connection_;
    QHash<uint, LocalNotification> shown_;
};

} // namespace platform
