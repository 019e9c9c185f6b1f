#pragma once

#include "platform/LocalNotificationCenter.h"

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Files local notifications under keys of the application's choosing (the
// booking reminders use the booking id), so that one can be withdrawn by its
// key. The key also travels in the notification's user info, under
// kNotificationKey, which is how the table is rebuilt after a restart and how
// the application learns which booking an opened reminder names.
class LocalNotificationScheduler {
public:
    // User-info key that holds a reminder's key.
    static constexpr const char* kNotificationKey = "LocalNotificationSchedulerKey";
    // Posted on the default notification centre (no object, the reminder's
    // user info) when an opened reminder is handed to received().
    static constexpr const char* kDidReceiveNotification = "LocalNotificationSchedulerDidReceiveNotification";

    // One scheduler for the process, on the shared notification centre.
    static LocalNotificationScheduler& shared();
    // Drops the shared scheduler; the next access files again what the centre
    // still has scheduled, as a fresh start of the program would.
    static void resetSharedForTesting();

    explicit LocalNotificationScheduler(platform::LocalNotificationCenter& center);
    ~LocalNotificationScheduler();
    LocalNotificationScheduler(const LocalNotificationScheduler&) = delete;
    LocalNotificationScheduler& operator=(const LocalNotificationScheduler&) = delete;

    // Schedules one notification firing once at `fireDate` (seconds since
    // 1970) in the device's time zone and files it under `key`, replacing one
    // already filed there. No sound name means the default sound.
    void scheduleNotification(double fireDate, const QString& key, const QString& alertBody, const QString& alertAction,
                              const QString& soundName, const QVariantMap& userInfo, int badgeNumber);
    // Withdraws the notification filed under `key`; nothing for an unknown key.
    void cancelNotificationForKey(const QString& key);
    // Withdraws every scheduled notification of the application.
    void cancelAllNotifications();
    // An opened reminder: posts kDidReceiveNotification when its user info
    // carries a key of this scheduler.
    void received(const QVariantMap& userInfo);

    // Keys of the notifications still to fire.
    QStringList keys() const { return filed_.keys(); }

private:
    QPointer<platform::LocalNotificationCenter> center_;
    QMetaObject::Connection fired_;
    QMap<QString, platform::LocalNotification> filed_;
};
