/*
 * Tests DatePicker by sending touches to a key window. Drags and taps on its wheels must change
 * the date by whole rows and keep the time of day. The date must clamp to month lengths and to the
 * maximum date, and ValueChanged must fire only for changes made by touch. PickerFixture pins the
 * time zone to Asia/Shanghai for its lifetime, records every ValueChanged in changes, and advances
 * the virtual clock through each drag.
 */
#include "platform/DatePicker.h"
#include "platform/DateFormat.h"
#include "platform/Window.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

QDateTime at(const char* text)
{
    // Parses in whatever zone DateFormat has pinned, so each test calls it only after creating its
    // fixture.
    return DateFormat::parse(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct PickerFixture {
    PickerFixture()
    {
        DateFormat::setTimeZoneForTesting(QTimeZone("Asia/Shanghai"));
        window->makeKeyAndVisible();
        picker = std::make_shared<DatePicker>(QRectF(100, 300, 500, 216));
        // The target reads the picker's date when the event fires, so each entry is the date just
        // after a change.
        picker->addTarget(ControlEvent::ValueChanged, [this](Control&) { changes.push_back(picker->date()); });
        window->addSubview(picker);
    }
    ~PickerFixture() { DateFormat::setTimeZoneForTesting(std::nullopt); }

    QPointF rowInWindow(DatePicker::Wheel wheel, int offset) const
    {
        // Takes the centre of the row that lies offset rows from the band and converts it into the
        // coordinates that the window's touch calls use.
        return picker->convertPoint(picker->rectForRow(wheel, offset).center(), nullptr);
    }
    // Drags the wheel's band row by `rows` rows (down when positive).
    void drag(DatePicker::Wheel wheel, double rows)
    {
        const QPointF from = rowInWindow(wheel, 0);
        window->sendTouches(TouchPhase::Began, {from});
        // Six moves 0.05 s apart make a steady 0.3-second drag in equal steps. The final touch
        // lands at the full distance, and another 0.1 s lets the wheel settle.
        for (int step = 1; step <= 6; ++step) {
            clock.advance(0.05);
            window->sendTouches(TouchPhase::Moved, {from + QPointF(0, rows * picker->rowHeight() * step / 6)});
        }
        window->sendTouches(TouchPhase::Ended, {from + QPointF(0, rows * picker->rowHeight())});
        clock.advance(0.1);
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    std::shared_ptr<DatePicker> picker;
    std::vector<QDateTime> changes;
};

} // namespace

TEST(DatePicker, StartsAtNowAndSetsFromCodeWithoutTelling)
{
    PickerFixture f;
    // The picker starts at the virtual clock's current time, compared to the second.
    EXPECT_EQ(f.picker->date().toSecsSinceEpoch(), qint64(f.clock.now()));
    f.picker->setDate(at("2026-02-10 08:30:00"));
    EXPECT_EQ(f.picker->date(), at("2026-02-10 08:30:00"));
    // Setting the date from code sends no ValueChanged.
    EXPECT_TRUE(f.changes.empty());
}

// Each row: the date shown, the wheel turned and how, the date after and
// whether the targets heard of it.
TEST(DatePicker, TurningAWheelChangesTheDayAndKeepsTheTimeOfDay)
{
    struct Row {
        const char* name;
        const char* start;
        DatePicker::Wheel wheel;
        bool tap;       // a tap on the row `amount` rows off the band, else a drag by `amount` rows
        double amount;
        const char* expected;
    };
    using W = DatePicker::Wheel;
    const Row rows[] = {
        {"drag up two days", "2026-01-10 09:15:00", W::Day, false, -2, "2026-01-12 09:15:00"},
        {"drag down a month", "2026-03-10 09:15:00", W::Month, false, 1, "2026-02-10 09:15:00"},
        {"drag past January stops there", "2026-03-10 09:15:00", W::Month, false, 5, "2026-01-10 09:15:00"},
        {"tap the day above", "2026-01-10 09:15:00", W::Day, true, -1, "2026-01-09 09:15:00"},
        {"tap the year below", "2024-01-10 09:15:00", W::Year, true, 1, "2025-01-10 09:15:00"},
        {"March 31 back to February", "2026-03-31 23:00:00", W::Month, true, -1, "2026-02-28 23:00:00"},
        {"leap day a year on", "2024-02-29 12:00:00", W::Year, true, 1, "2025-02-28 12:00:00"},
        {"drag past the last day stops there", "2026-02-25 07:00:00", W::Day, false, -9, "2026-02-28 07:00:00"},
        {"a small wobble is a tap on the band", "2026-01-10 09:15:00", W::Day, false, 0.1, "2026-01-10 09:15:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PickerFixture f;
        f.picker->setDate(at(row.start));
        if (row.tap) {
            // int(amount) gives the row offset for a tap, and a negative offset is above the band.
            // Dragging up by a negative amount brings later values to the band, so -2 on the Day
            // wheel moves the 10th to the 12th. A tap on the row above moves back a day.
            testsupport::tapAt(*f.window, f.rowInWindow(row.wheel, int(row.amount)));
        } else {
            f.drag(row.wheel, row.amount);
        }
        // In the month and leap-day rows the day is cut to the target month's length: March 31
        // becomes February 28, and February 29 a year on becomes the 28th.
        EXPECT_EQ(f.picker->date(), at(row.expected));
        // A row whose start equals its expected date must report no change. Every other row must
        // report exactly one change, carrying the final date.
        const bool changed = QString::fromLatin1(row.start) != QString::fromLatin1(row.expected);
        EXPECT_EQ(f.changes, changed ? std::vector<QDateTime>{at(row.expected)} : std::vector<QDateTime>{});
    }
}

TEST(DatePicker, ATurnPastTheMaximumSettlesOnIt)
{
    PickerFixture f;
    const QDateTime latest = at("2026-03-01 18:00:00");
    f.picker->setDate(at("2026-02-27 09:00:00"));
    f.picker->setMaximumDate(latest);
    f.drag(DatePicker::Wheel::Day, -1); // the 28th: allowed
    EXPECT_EQ(f.picker->date(), at("2026-02-28 09:00:00"));
    // March 28 at 09:00 is later than the maximum of March 1 at 18:00, so the date settles on the
    // maximum itself.
    testsupport::tapAt(*f.window, f.rowInWindow(DatePicker::Wheel::Month, 1)); // March 28: too late
    EXPECT_EQ(f.picker->date(), latest);
    // The date is already at the maximum, so a later year changes nothing and no third entry is
    // recorded.
    testsupport::tapAt(*f.window, f.rowInWindow(DatePicker::Wheel::Year, 1)); // still the latest
    EXPECT_EQ(f.picker->date(), latest);
    EXPECT_EQ(f.changes, (std::vector<QDateTime>{at("2026-02-28 09:00:00"), latest}));

    // A maximum earlier than the date moves the date back, silently.
    f.picker->setMaximumDate(at("2026-01-05 00:00:00"));
    // The date drops to the new maximum without a ValueChanged, so changes stays at two entries.
    EXPECT_EQ(f.picker->date(), at("2026-01-05 00:00:00"));
    EXPECT_EQ(f.changes.size(), 2u);
}

TEST(DatePicker, DisabledItTakesNoTurn)
{
    PickerFixture f;
    f.picker->setDate(at("2026-01-10 09:15:00"));
    f.picker->setEnabled(false);
    // A disabled picker ignores the drag: the date is unchanged and no event fires.
    f.drag(DatePicker::Wheel::Day, -2);
    EXPECT_EQ(f.picker->date(), at("2026-01-10 09:15:00"));
    EXPECT_TRUE(f.changes.empty());
}
