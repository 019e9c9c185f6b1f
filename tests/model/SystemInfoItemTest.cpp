// Ordering of the visitor's bookings in the personal summary.
#include "model/SystemInfoItem.h"

#include <gtest/gtest.h>

namespace {

OrderItemPtr booking(const char* name, const char* day, const char* time)
{
    auto order = std::make_shared<OrderItem>();
    order->setName(QString::fromUtf8(name));
    order->setBookDate(QString::fromUtf8(day));
    order->setBeginTime(QString::fromUtf8(time));
    return order;
}

QStringList names(const QList<OrderItemPtr>& orders)
{
    QStringList out;
    for (const auto& o : orders) {
        out << (o ? o->name() : QStringLiteral("-"));
    }
    return out;
}

TEST(SystemInfoItemTest, BookingsByDayThenTime)
{
    struct Case {
        std::vector<OrderItemPtr> in;
        QStringList expected;
    };
    const Case cases[] = {
        // A later day comes later even when its time of day is earlier.
        {{booking("tomorrow 09:30", "2026-03-02", "09:30"), booking("today 14:00", "2026-03-01", "14:00")},
         {"today 14:00", "tomorrow 09:30"}},
        {{booking("b", "2026-03-01", "14:00"), booking("a", "2026-03-01", "09:30")}, {"a", "b"}},
        // Hours compare as numbers, past 23 too.
        {{booking("late", "2026-03-01", "24:10"), booking("nine", "2026-03-01", "9:05"),
          booking("ten", "2026-03-01", "10:00")},
         {"nine", "ten", "late"}},
        // Equal day and time keep their order.
        {{booking("first", "2026-03-01", "10:00"), booking("second", "2026-03-01", "10:00")}, {"first", "second"}},
        // Unreadable times go last within their day, unreadable days last.
        {{booking("nodate", "", "08:00"), booking("notime", "2026-03-01", "soon"),
          booking("ok", "2026-03-01", "18:00"), booking("earlier", "2026-02-28", "23:00")},
         {"earlier", "ok", "notime", "nodate"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const QList<OrderItemPtr> in(c.in.begin(), c.in.end());
        EXPECT_EQ(names(SystemInfoItem::ordersByDateAndTime(in)), c.expected);
    }
}

TEST(SystemInfoItemTest, StartsEmpty)
{
    SystemInfoItem info;
    EXPECT_TRUE(info.tours().isEmpty());
    EXPECT_TRUE(info.routes().isEmpty());
    EXPECT_TRUE(info.orders().isEmpty());
    EXPECT_TRUE(info.games().isEmpty());
    EXPECT_FALSE(info.postPageItem());
    EXPECT_FALSE(info.replyPageItem());
    EXPECT_FALSE(info.questionPageItem());
}

} // namespace
