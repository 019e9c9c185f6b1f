#pragma once

#include "platform/Clock.h"
#include "platform/StoreFile.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>

#include <memory>

namespace platform {

// A reminder the application asks the system to show at a given time.
struct LocalNotification {
    QDateTime fireDate; // invalid: not schedulable
    QTimeZone timeZone; // the zone the fire date was meant in (informational)
    QString alertBody;
    QString alertAction;
    QString soundName; // empty: silent
    int applicationIconBadgeNumber = 0;
    QVariantMap userInfo;
    // Given by the centre when the notification is scheduled; the identity by
    // which a copy listed by scheduledLocalNotifications() is cancelled.
    QString identifier;

    static QString defaultSoundName() { return QStringLiteral("default"); }
};

// The system's list of scheduled reminders for this application. It is kept
// in a file of the data folder, so reminders survive a restart of the program
// (a new centre lists them again). While the program runs, each reminder fires
// once, on the platform clock, at its fire date: it leaves the list and goes
// to the Application, which hands it to its delegate when it is active.
//
// Reminders whose time passed while the program was not running (or that are
// scheduled with a date in the past) fire at the next clock pass after the
// centre is made or the reminder is scheduled: late, but not lost, as the
// system would have shown them in the meantime. Main thread only.
class LocalNotificationCenter : public QObject {
    Q_OBJECT
public:
    static LocalNotificationCenter& shared();
    // Drops the shared instance (its file stays); the next access is a fresh
    // start of the program that reads the file again.
    static void resetSharedForTesting();

    explicit LocalNotificationCenter(const QString& filePath, QObject* parent = nullptr);
    explicit LocalNotificationCenter(StoreFile file, QObject* parent = nullptr);
    ~LocalNotificationCenter() override;

    QString filePath() const { return file_.path(); }

    // Schedules a copy and returns its identifier; a notification without a
    // fire date is refused with a warning (empty identifier). A copy that
    // carries the identifier of one already scheduled replaces it.
    QString scheduleLocalNotification(const LocalNotification& notification);
    // Cancels the scheduled notification with the same identifier or, for one
    // without an identifier, every scheduled one with the same user info.
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    QList<LocalNotification> scheduledLocalNotifications() const;

    // The visitor opened a reminder from outside the application: it reaches
    // the application's delegate while the application is inactive, and the
    // application then becomes active.
    void simulateOpenedFromOutside(const LocalNotification& notification);
    // The visitor started the application by opening a reminder: launch runs
    // with the reminder in its options.
    void simulateLaunchWithNotification(const LocalNotification& notification);

signals:
    // After a reminder fired (it has left the list), before its delivery.
    void notificationFired(const platform::LocalNotification& notification);

private:
    void load();
    void save();
    void arm();
    void fireDue();

    StoreFile file_;
    QList<LocalNotification> scheduled_; // ordered by fire date, then by scheduling
    Clock::Id wakeUp_ = 0;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::LocalNotification)
