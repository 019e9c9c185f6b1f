/*
 * Schedules local reminders for the signed-in user's bookings. initOrderLocalNotification loads
 * the user's appointments in a quiet request. A non-empty answer replaces every pending
 * notification with one reminder per booking that starts more than kOrderReminderLead ahead; each
 * reminder fires that lead before the start and is keyed by the description of the booking's sid.
 * The cancel methods remove one reminder by that same key, or remove all of them.
 */
#include "service/DataManager.h"
#include "service/LocalNotificationScheduler.h"

#include "model/OrderItem.h"
#include "model/User.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

namespace {

// The start of a booking: its day and "HH:mm" time in the device's time
// zone. False when they do not form such a time.
bool startTimeOf(const OrderItem& order, double* start)
{
    // A null field becomes the text "(null)", so a booking with no date or time gives text that
    // does not parse, and the function returns false.
    const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; };
    // Seconds are appended because beginTime holds only hours and minutes, while the parse format
    // expects seconds.
    const QDateTime at = platform::DateFormat::parse(
        QStringLiteral("%1 %2:00").arg(text(order.bookDate()), text(order.beginTime())), "yyyy-MM-dd HH:mm:ss");
    if (!at.isValid()) {
        return false;
    }
    *start = platform::Clock::fromDateTime(at);
    return true;
}

QVariantMap userInfoOf(const OrderItem& order)
{
    // Built like a list that ends at its first missing value.
    QVariantMap info;
    if (order.name().isNull()) {
        return info;
    }
    info.insert("name", order.name());
    if (order.beginTime().isNull()) {
        return info;
    }
    info.insert("beginTime", order.beginTime());
    // The type goes through qint64 to an unsigned 64-bit value, so a negative type such as -1 is
    // stored as 18446744073709551615.
    info.insert("type", QVariant::fromValue<qulonglong>(qulonglong(qint64(order.preorderType()))));
    return info;
}

void scheduleReminders(const QList<OrderItemPtr>& orders)
{
    LocalNotificationScheduler& scheduler = LocalNotificationScheduler::shared();
    // Every pending notification is cleared first, so a booking that is missing from the new
    // answer keeps no stale reminder and a kept booking is not scheduled twice.
    scheduler.cancelAllNotifications();
    for (const OrderItemPtr& order : orders) {
        double start = 0;
        // A start that does not parse gives a lead of 0, which fails the check below, so that
        // booking is skipped.
        const double lead = startTimeOf(*order, &start) ? start - platform::Clock::shared().now() : 0.0;
        // A booking is skipped unless it starts strictly more than kOrderReminderLead from now,
        // measured in platform::Clock units.
        if (!(lead > DataManager::kOrderReminderLead)) {
            continue;
        }
        const auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("(null)") : s; };
        const QString body = (order->preorderType() == 0 ? QStringLiteral("您预约的电影《%1》将在%2上映")
                                                         : QStringLiteral("您预约的活动《%1》将在%2进行"))
                                 .arg(text(order->name()), text(order->beginTime()));
        // The badge number is the application's current badge plus one, read when each reminder is
        // scheduled.
        scheduler.scheduleNotification(start - DataManager::kOrderReminderLead, order->sid().description(), body,
                                       QStringLiteral("查看详细"), QString(), userInfoOf(*order),
                                       platform::Application::shared().applicationIconBadgeNumber() + 1);
    }
}

} // namespace

DataRequestPtr DataManager::initOrderLocalNotification()
{
    const UserPtr user = getUser();
    // Without a signed-in user, no request is made and nullptr is returned.
    if (!user) {
        return nullptr;
    }
    DataRequestPtr request = loadAppointmentWithUser(user, [](QList<OrderItemPtr> orders, bool ok) {
        // A failed or empty answer leaves the reminders as they are.
        if (!ok || orders.isEmpty()) {
            return;
        }
        scheduleReminders(orders);
    });
    // The request shows no HUD and no error and is started here, so callers do not need to start
    // it.
    request->setShowHUD(false);
    request->setShowError(false);
    request->startAsynchronous();
    return request;
}

void DataManager::cancelOrderNotificationForItem(const OrderItemPtr& order)
{
    if (order) {
        // This uses the same key the reminders are scheduled under, the description of the
        // booking's sid.
        LocalNotificationScheduler::shared().cancelNotificationForKey(order->sid().description());
    }
}

void DataManager::cancelAllOrderNotifications() { LocalNotificationScheduler::shared().cancelAllNotifications(); }
