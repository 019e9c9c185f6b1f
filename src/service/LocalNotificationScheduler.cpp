/*
 * Keeps a table from application keys to scheduled local notifications on the platform centre.
 * shared() holds one scheduler and makes a new one whenever the platform centre is a different
 * object. The constructor refills the table from the centre's scheduled list and removes entries
 * as they fire. scheduleNotification cancels any notification already under the key before filing
 * the new one. received() passes opened reminders on as a notification-centre post.
 */
#include "service/LocalNotificationScheduler.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/NotificationCenter.h"

#include <memory>

namespace {

std::unique_ptr<LocalNotificationScheduler>& sharedSlot()
{
    static std::unique_ptr<LocalNotificationScheduler> slot;
    return slot;
}

} // namespace

LocalNotificationScheduler& LocalNotificationScheduler::shared()
{
    auto& slot = sharedSlot();
    // The platform's centre may have been made anew (a restart in tests);
    // the scheduler follows it.
    if (!slot || slot->center_ != &platform::LocalNotificationCenter::shared()) {
        // Replacing the slot destroys the old scheduler, which disconnects its fired handler
        // before the new one connects.
        slot = std::make_unique<LocalNotificationScheduler>(platform::LocalNotificationCenter::shared());
    }
    return *slot;
}

void LocalNotificationScheduler::resetSharedForTesting() { sharedSlot().reset(); }

LocalNotificationScheduler::LocalNotificationScheduler(platform::LocalNotificationCenter& center)
    : center_(&center)
{
    // Notifications without a key are not filed. When two share a key, the later one in the
    // centre's list takes its place.
    for (const platform::LocalNotification& n : center.scheduledLocalNotifications()) {
        const QString key = n.userInfo.value(kNotificationKey).toString();
        if (!key.isEmpty()) {
            filed_.insert(key, n);
        }
    }
    // A notification that fired has left the platform's list; forget its key.
    fired_ = QObject::connect(&center, &platform::LocalNotificationCenter::notificationFired,
                              [this](const platform::LocalNotification& n) {
                                  const QString key = n.userInfo.value(kNotificationKey).toString();
                                  const auto it = filed_.constFind(key);
                                  // The identifier check keeps a fired older notification from
                                  // removing a newer one filed under the same key.
                                  if (it != filed_.constEnd() && it->identifier == n.identifier) {
                                      filed_.remove(key);
                                  }
                              });
}

// Disconnecting stops the fired handler, which captures this, from running after destruction.
LocalNotificationScheduler::~LocalNotificationScheduler() { QObject::disconnect(fired_); }

void LocalNotificationScheduler::scheduleNotification(double fireDate, const QString& key, const QString& alertBody,
                                                      const QString& alertAction, const QString& soundName,
                                                      const QVariantMap& userInfo, int badgeNumber)
{
    platform::LocalNotification n;
    n.fireDate = platform::Clock::toDateTime(fireDate);
    n.timeZone = platform::DateFormat::timeZone();
    n.alertBody = alertBody;
    n.alertAction = alertAction;
    n.soundName = soundName.isEmpty() ? platform::LocalNotification::defaultSoundName() : soundName;
    n.applicationIconBadgeNumber = badgeNumber;
    n.userInfo = userInfo;
    // The key is inserted last, so it overrides any caller entry of the same name.
    n.userInfo.insert(kNotificationKey, key);
    // A key filed twice keeps only the newer notification.
    if (!center_) {
        // center_ is a QPointer and becomes null once the centre is destroyed; then nothing is
        // scheduled or filed.
        return;
    }
    const auto previous = filed_.constFind(key);
    if (previous != filed_.constEnd()) {
        // The previous notification is cancelled before the new one is scheduled, so the key never
        // has two pending.
        center_->cancelLocalNotification(*previous);
    }
    n.identifier = center_->scheduleLocalNotification(n);
    // An empty identifier means the centre did not schedule it; the key is dropped because its
    // previous notification is already cancelled.
    if (!n.identifier.isEmpty()) {
        filed_.insert(key, n);
    } else {
        filed_.remove(key);
    }
}

void LocalNotificationScheduler::cancelNotificationForKey(const QString& key)
{
    const auto it = filed_.constFind(key);
    // An unknown key, or no centre, leaves the table untouched.
    if (it == filed_.constEnd() || !center_) {
        return;
    }
    center_->cancelLocalNotification(*it);
    filed_.remove(key);
}

void LocalNotificationScheduler::cancelAllNotifications()
{
    if (center_) {
        center_->cancelAllLocalNotifications();
    }
    // The table is emptied even with no centre, since nothing filed can still be withdrawn.
    filed_.clear();
}

void LocalNotificationScheduler::received(const QVariantMap& userInfo)
{
    // User info without the key is ignored, so only this scheduler's reminders are posted.
    if (userInfo.contains(kNotificationKey)) {
        platform::NotificationCenter::defaultCenter().post(kDidReceiveNotification, nullptr, userInfo);
    }
}
