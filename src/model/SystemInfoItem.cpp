/*
 * Orders bookings by day and start time. Each order is given two integer keys once: a Julian day
 * from its book date and a minute count from its begin time. The keyed copies are stable-sorted
 * and unwrapped into a new list. Unreadable keys take the largest value.
 */
#include "model/SystemInfoItem.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kUnreadable = std::numeric_limits<qint64>::max();

qint64 dayKey(const QString& text)
{
    const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.toJulianDay() : kUnreadable;
}

qint64 minuteKey(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^\\s*(\\d{1,3}):(\\d{1,2})"));
    const QRegularExpressionMatch match = time.match(text);
    if (!match.hasMatch()) {
        return kUnreadable;
    }
    const int minutes = match.captured(2).toInt();
    if (minutes > 59) {
        return kUnreadable;
    }
    // Hours are not capped and only the start is matched, so "09:05" gives 545, "25:30" gives 1530
    // and "14:30:00" gives 870.
    return match.captured(1).toLongLong() * 60 + minutes;
}

} // namespace

QList<OrderItemPtr> SystemInfoItem::ordersByDateAndTime(const QList<OrderItemPtr>& orders)
{
    struct Keyed {
        qint64 day;
        qint64 minute;
        OrderItemPtr order;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(orders.size()));
    for (const OrderItemPtr& order : orders) {
        // A null order gets both keys unreadable, so it sorts after every readable day.
        keyed.push_back(order ? Keyed{dayKey(order->bookDate()), minuteKey(order->beginTime()), order}
                              : Keyed{kUnreadable, kUnreadable, order});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.day != b.day ? a.day < b.day : a.minute < b.minute;
    });
    QList<OrderItemPtr> sorted;
    sorted.reserve(orders.size());
    for (const Keyed& k : keyed) {
        sorted.append(k.order);
    }
    return sorted;
}
