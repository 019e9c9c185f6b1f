// What the booking screens share: text filling, the content line, the
// countdown's parts and the status of a booking by the clock.
#include "booking/BookingShared.h"
#include "booking/DetailTextView.h"

#include "TestSupport.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

double at(const QString& text)
{
    // Reads a local "yyyy-MM-dd HH:mm:ss" time as the clock's seconds, the same scale the status
    // check takes.
    return platform::Clock::fromDateTime(QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

TEST(BookingShared, ServerTextsFillOnePlaceEachAndPrintAsTheyAre)
{
    struct Row {
        const char* name;
        QString pattern;
        QStringList args;
        QString out;
    };
    // Each %@ takes the next value in order, and values are never scanned again, so an inserted %@
    // stays as it is. Percent signs and Qt's %1 pass through untouched. A place with no value left
    // prints "(null)".
    const Row rows[] = {
        {"two places", QStringLiteral("是否确定取消预约%@的“%@”"), {"14:00", "宇宙大爆炸"}, QStringLiteral("是否确定取消预约14:00的“宇宙大爆炸”")},
        {"a value holding a place", QStringLiteral("%@-%@"), {"%@", "b"}, QStringLiteral("%@-b")},
        {"percent signs", QStringLiteral("地点 %@"), {"100% %1 %%"}, QStringLiteral("地点 100% %1 %%")},
        {"a missing value", QStringLiteral("%@ %@"), {"a"}, QStringLiteral("a (null)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(booking::fill(row.pattern, row.args), row.out);
    }
}

TEST(BookingShared, TheContentLineIsCutFromTwentyFiveUnits)
{
    const QString twentyFour = QString(24, QChar(u'龙'));
    struct Row {
        const char* name;
        QString content;
        QString shown;
    };
    // The label prefix takes five characters, so index 5 is the first content character. A
    // 25-character content is shown as its first 24, and empty content shows "暂无".
    const Row rows[] = {
        {"24 units whole", twentyFour, QStringLiteral("主要内容：") + twentyFour},
        {"25 cut to 24", twentyFour + QStringLiteral("蛋"), QStringLiteral("主要内容：") + twentyFour},
        {"none", QString(), QStringLiteral("主要内容：暂无")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh label for each row, so no colouring carries over from the previous row.
        DetailTextView label(QRectF(0, 0, 561, 25));
        booking::showContent(label, row.content, 25);
        EXPECT_EQ(label.text(), row.shown);
        EXPECT_EQ(label.resultAttributedString().attributesAt(0).foregroundColor, booking::kDarkGrey);
        EXPECT_EQ(label.resultAttributedString().attributesAt(5).foregroundColor, booking::kGrey);
    }
}

TEST(BookingShared, CountdownParts)
{
    struct Row {
        double left;
        qint64 h, m, s;
    };
    // Hours are total hours, not wrapped at a day. Fractions are dropped, and negative time goes
    // toward zero, so −61 s is 0 h, −1 min, −1 s.
    const Row rows[] = {
        {3725, 1, 2, 5},          // 1 h 02 min 05 s
        {3723.7, 1, 2, 3},        // fractions cut
        {50 * 3600, 50, 0, 0},    // hours beyond a day
        {4480, 1, 14, 40},        // 14:30 seen at 13:15:20
        {0, 0, 0, 0},
        {-61, 0, -1, -1},         // past: toward zero
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.left);
        const booking::Countdown c = booking::countdownOf(row.left);
        EXPECT_EQ(c.hours, row.h);
        EXPECT_EQ(c.minutes, row.m);
        EXPECT_EQ(c.seconds, row.s);
    }
}

TEST(BookingShared, StatusOfABookingByTheClock)
{
    const auto film = [](const QString& playTime) {
        auto f = std::make_shared<FilmItem>();
        f->setPlayTime(playTime);
        return booking::OrderDetail(f);
    };
    const auto activity = [](const QString& first, const QString& last) {
        auto a = std::make_shared<ActivityItem>();
        a->setBeginTime(first);
        a->setEndTime(last);
        return booking::OrderDetail(a);
    };
    using booking::OrderStatus;
    struct Row {
        const char* name;
        QString bookDate, beginTime;
        booking::OrderDetail detail;
        QString now;
        OrderStatus status;
    };
    // For a film, the start is the booking day and begin time, and the length is the number of
    // minutes in its play time. With "90分钟" a 14:00 film runs until 15:30. A play time with no
    // number gives a length of zero, and an unreadable begin time is taken as now. An activity
    // runs from its first date to late on its last day, between 23:58:59 and 23:59:01. An order
    // with no detail always counts as running.
    const Row rows[] = {
        {"film half an hour ahead", "2026-03-05", "14:00", film("90分钟"), "2026-03-05 13:30:00", OrderStatus::NotStarted},
        {"film running", "2026-03-05", "14:00", film("90分钟"), "2026-03-05 15:29:59", OrderStatus::Running},
        {"film over after 90 minutes", "2026-03-05", "14:00", film("90分钟"), "2026-03-05 15:30:01", OrderStatus::Ended},
        {"a length without a number lasts nothing", "2026-03-05", "14:00", film("未知"), "2026-03-05 14:00:01",
         OrderStatus::Ended},
        {"a length without 分", "2026-03-05", "14:00", film("20"), "2026-03-05 14:19:00", OrderStatus::Running},
        {"an unreadable start is now", "2026-03-05", "2点", film("90分钟"), "2026-03-05 23:00:00", OrderStatus::Running},
        {"activity on its last day", "", "", activity("2026-03-01", "2026-03-05"), "2026-03-05 23:58:59",
         OrderStatus::Running},
        {"activity after its last day", "", "", activity("2026-03-01", "2026-03-05"), "2026-03-05 23:59:01",
         OrderStatus::Ended},
        {"activity from tomorrow", "", "", activity("2026-03-06", "2026-03-09"), "2026-03-05 12:00:00",
         OrderStatus::NotStarted},
        {"no detail runs", "2026-03-05", "14:00", booking::OrderDetail(), "2026-03-05 10:00:00", OrderStatus::Running},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh order for each row; the activity rows leave the booking day and time empty, so
        // only the activity's own dates decide.
        OrderItem order;
        order.setBookDate(row.bookDate);
        order.setBeginTime(row.beginTime);
        EXPECT_EQ(booking::orderStatus(order, row.detail, at(row.now)), row.status);
    }
}

} // namespace
