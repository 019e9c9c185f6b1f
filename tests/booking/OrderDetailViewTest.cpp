// One page of the booking detail: the time buttons a time-slot table makes,
// selecting a slot, the people line, and the people stepper.
#include "booking/OrderDetailView.h"
#include "booking/OrderPeopleNumberView.h"

#include <gtest/gtest.h>

namespace {

using Table = OrderDetailView::TimeAndPlaceTable;

// `count` slots at 9:00, 9:30, ...; slot `booked` carries a booking code.
Table table(int count, int booked = -1)
{
    // Each value is "time,place,booked count,code", keyed by the slot's index. "(null)" in the
    // code field means not booked. For example i = 3 gives "10:30,剧场3,30,(null)".
    Table t;
    for (int i = 0; i < count; ++i) {
        // The hour is 9 plus i/2 and the minutes are 30 for odd i, both zero-padded to two digits,
        // so i = 0 gives "09:00" and i = 5 gives "11:30".
        const QString time = QStringLiteral("%1:%2").arg(9 + i / 2, 2, 10, QChar(u'0')).arg(i % 2 ? 30 : 0, 2, 10, QChar(u'0'));
        t.insert(QString::number(i), QStringList{time, QStringLiteral("剧场%1").arg(i), QString::number(10 * i),
                                                 i == booked ? QStringLiteral("583920") : QStringLiteral("(null)")}
                                         .join(u','));
    }
    return t;
}

// Buttons are 60 by 32, 65 apart from x 100, five to a row, with the second row at y 42. Five
// buttons end at 100 + 4·65 = 360. Twelve slots make only ten buttons.
TEST(OrderDetailView, TimeButtonsFiveARowAndAtMostTen)
{
    struct Row {
        int count;
        size_t buttons;
        QRectF last;
        double place, label, stepper;
    };
    // A second row moves the place label from y 55 to 85 and the stepper from y 94 to 114.
    const Row rows[] = {
        {3, 3, {230, 2, 60, 32}, 55, 100, 94},
        {5, 5, {360, 2, 60, 32}, 55, 100, 94},
        {6, 6, {100, 42, 60, 32}, 85, 120, 114},
        {12, 10, {360, 42, 60, 32}, 85, 120, 114},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        OrderDetailView page(QRectF(0, 0, 671, 560));
        page.setTimeAndPalceDic(table(row.count));
        const auto buttons = page.timeButtons();
        ASSERT_EQ(buttons.size(), row.buttons);
        EXPECT_EQ(buttons.back()->frame(), row.last);
        EXPECT_EQ(buttons.front()->titleLabel()->text(), QStringLiteral("09:00"));
        EXPECT_EQ(page.unsuccessfulPlaceLabel()->frame().y(), row.place);
        EXPECT_EQ(page.orderNumView()->frame().y(), row.stepper);
        EXPECT_EQ(page.unsuccessfulPlaceLabel()->text(), QStringLiteral("地点             剧场0"));
    }
    // A new table starts afresh.
    OrderDetailView page(QRectF(0, 0, 671, 560));
    page.setTimeAndPalceDic(table(12));
    // Setting a smaller table leaves only its buttons, none of the previous table's.
    page.setTimeAndPalceDic(table(2));
    EXPECT_EQ(page.timeButtons().size(), 2u);
}

// Choosing slot 2 tags the order button with 2 and enables it only if the slot has no code. It
// also shows the slot's place, replaces the booked count in the people line while keeping the
// browse part, and borders the chosen button green.
TEST(OrderDetailView, SelectingASlotMovesThePlaceTheBookingButtonAndThePeopleLine)
{
    struct Row {
        const char* name;
        QString entry;
        QString peopleBefore;
        QString place;
        bool bookable;
        QString peopleAfter;
    };
    const Row rows[] = {
        {"free slot", "14:00,宇宙大爆炸剧场,12,(null)", "已有3人预约    浏览20次", "地点             宇宙大爆炸剧场", true,
         "已有12人预约    浏览20次"},
        {"booked today", "14:00,宇宙大爆炸剧场,12,583920", "已有3人预约    浏览20次", "地点             宇宙大爆炸剧场",
         false, "已有12人预约    浏览20次"},
        {"no booked count", "14:00,宇宙大爆炸剧场,(null),(null)", "已有3人预约    浏览20次",
         "地点             宇宙大爆炸剧场", true, "浏览20次"},
        {"fields missing", "14:00", "浏览0次", "地点             (null)", true, "浏览0次"},
        {"no browse part", "14:00,大厅,5,(null)", "已有3人预约", "地点             大厅", true, "已有3人预约"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrderDetailView page(QRectF(0, 0, 671, 560));
        // Slot 0 carries a code and is the one chosen at first, so the order button starts
        // disabled.
        Table t = table(3, 0);
        // Slot 2 is replaced by the row's own entry.
        t.insert(QStringLiteral("2"), row.entry);
        page.setTimeAndPalceDic(t);
        EXPECT_FALSE(page.orderButton()->isEnabled()); // slot 0 is booked
        page.peopleLabel()->setText(row.peopleBefore);
        page.setScheduleIndex(2);
        EXPECT_EQ(page.orderButton()->tag(), 2);
        EXPECT_EQ(page.orderButton()->isEnabled(), row.bookable);
        EXPECT_EQ(page.unsuccessfulPlaceLabel()->text(), row.place);
        EXPECT_EQ(page.peopleLabel()->text(), row.peopleAfter);
        EXPECT_EQ(page.timeButtons()[2]->borderColor(), QColor(92, 122, 59));
        EXPECT_NE(page.timeButtons()[0]->borderColor(), QColor(92, 122, 59));
    }

    // An index without a button keeps the first slot.
    OrderDetailView page(QRectF(0, 0, 671, 560));
    page.setTimeAndPalceDic(table(12));
    page.setScheduleIndex(11);
    EXPECT_EQ(page.orderButton()->tag(), 0);
    EXPECT_EQ(page.timeButtons()[0]->borderColor(), QColor(92, 122, 59));
}

TEST(OrderPeopleNumberView, TheCountStaysBetweenOneAndTheMaximum)
{
    // With a maximum of 2, starting from 1: plus gives 2, plus again stays 2, minus gives 1, and
    // minus again stays 1, so the count never drops below 1.
    OrderPeopleNumberView stepper(QRectF(100, 94, 131, 35));
    stepper.setMaxCount(2);
    const struct {
        const char* press;
        long count;
    } steps[] = {{"+", 2}, {"+", 2}, {"-", 1}, {"-", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.press);
        stepper.clickBtn(QByteArray(step.press) == "+" ? *stepper.plusButton() : *stepper.minusButton());
        EXPECT_EQ(stepper.currentNumber(), step.count);
        EXPECT_EQ(stepper.numberLabel()->text(), QString::number(step.count));
    }
    // Raising the maximum and setting 1 after a 3 shows 1 on the label: the label follows the last
    // count set.
    stepper.setCurrentNumber(3);
    stepper.setMaxCount(3);
    stepper.setCurrentNumber(1);
    EXPECT_EQ(stepper.numberLabel()->text(), QStringLiteral("1"));
}

} // namespace
