// The date strip: selecting days, the arrows at the ends of the row, the
// month of the first visible day, and the highlight across reuse.
#include "booking/DateViewCell.h"
#include "booking/ZuDatepicker.h"

#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "platform/DateFormat.h"
#include "platform/TextLayout.h"
#include "platform/Window.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Tests the date strip on its own in a window, with the default locale set to Chinese for each
// test and put back afterwards. SetUp fills a year of days from the virtual clock's current time
// and lays the row out, so day cells exist at 90-point steps. The helpers scroll the row, count
// visible day cells whose highlight shows and fetch a day cell by item. TearDown advances the
// clock so timed work ends before the locale is restored.
class ZuDatepickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved so that TearDown can restore the locale that SetUp and one test change.
        previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        window = std::make_shared<platform::Window>();
        window->makeKeyAndVisible();
        strip = std::make_shared<ZuDatepicker>(QRectF(0, 73, 751, 90));
        window->addSubview(strip);
        // 2026-03-01 10:00 UTC onwards.
        strip->fillDatesFromDate(platform::Clock::shared().currentDateTime(), 365);
        strip->setSelectedDateBottomLineColor(Qt::white);
        // Laying the row out now makes the first cells exist before any test asks for them.
        strip->datesScrollView()->layoutIfNeeded();
    }
    void TearDown() override
    {
        // One more second lets running animations end before the locale goes back.
        clock.advance(1);
        QLocale::setDefault(previousLocale);
    }

    platform::ScrollView& row() const { return *strip->datesScrollView(); }
    double offset() const { return row().contentOffset().x(); }
    void scrollTo(double x)
    {
        row().setContentOffset(QPointF(x, 0));
        // Layout after the offset change makes the visible cells match the new offset.
        row().layoutIfNeeded();
    }
    // Day views whose highlight shows.
    int highlighted() const
    {
        int n = 0;
        for (const auto& cell : strip->datesScrollView()->visibleCells()) {
            if (auto* day = dynamic_cast<DateViewCell*>(cell.get()))
                n += day->dateView()->selectionView()->alpha() > 0 ? 1 : 0;
        }
        return n;
    }
    std::shared_ptr<DateViewCell> cellAt(int item) const
    {
        return std::dynamic_pointer_cast<DateViewCell>(
            strip->datesScrollView()->cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0)));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ZuDatepicker> strip;
    QLocale previousLocale;
};

TEST_F(ZuDatepickerTest, TappingADaySelectsAndReportsItEvenWhenItWasSelected)
{
    QList<QDateTime> reported;
    strip->setDidSelectDate([&](QDateTime date) { reported << date; });
    const QList<QDateTime> dates = strip->dates();
    // The first day starts selected, highlighted in the white set up.
    EXPECT_EQ(strip->selectedDate(), dates.first());
    EXPECT_EQ(highlighted(), 1);
    ASSERT_TRUE(cellAt(0));
    EXPECT_EQ(cellAt(0)->dateView()->selectionView()->backgroundColor(), QColor(Qt::white));
    // The day label gives a two-digit day over the weekday, in the Chinese locale.
    EXPECT_EQ(cellAt(0)->dateView()->dateLabel()->text(), QStringLiteral("01\n星期日"));

    testsupport::tap(*cellAt(2));
    testsupport::tap(*cellAt(2));
    // A tap on the day that is already selected is still reported: two taps, two reports.
    EXPECT_EQ(reported, (QList<QDateTime>{dates[2], dates[2]}));
    EXPECT_EQ(strip->selectedDate(), dates[2]);
    EXPECT_EQ(cellAt(0)->dateView()->selectionView()->alpha(), 0);
    EXPECT_EQ(cellAt(2)->dateView()->selectionView()->alpha(), 1);

    // Scrolled away and back through reused cells: still one, the same day.
    scrollTo(90 * 40);
    // At 3600 the selected day is out of view, so no visible cell is highlighted.
    EXPECT_EQ(highlighted(), 0);
    scrollTo(0);
    EXPECT_EQ(highlighted(), 1);
    // Back at 0, the reused cell for item 2 is highlighted again, and it is the only one.
    EXPECT_EQ(cellAt(2)->dateView()->selectionView()->alpha(), 1);
}

TEST_F(ZuDatepickerTest, ArrowsMoveByOneDayAndStopAtTheEnds)
{
    // The furthest offset is the content width less the width the row shows.
    const double end = row().contentSize().width() - row().bounds().width();
    struct Row {
        const char* name;
        double from;
        bool right;
        double to;
    };
    // A tap moves 90 points, one day: from 400 to 310 or 490. Near the start, 60 stops at 0; near
    // the end, the offset stops at end.
    const Row rows[] = {
        {"left near the start", 60, false, 0},
        {"left", 400, false, 310},
        {"right", 400, true, 490},
        {"right near the end", end - 50, true, end},
        {"right at the end", end, true, end},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scrollTo(r.from);
        if (r.right)
            testsupport::tap(*strip->rightButton());
        else
            testsupport::tap(*strip->leftButton());
        clock.advance(0.5);
        EXPECT_DOUBLE_EQ(offset(), r.to);
    }
}

TEST_F(ZuDatepickerTest, TheWheelMovesADayANotchAndLeavesWholeDaysInView)
{
    const QPointF overDays = testsupport::centerInWindow(row());
    struct Row {
        const char* name;
        double from;
        Qt::KeyboardModifiers modifiers;
        bool sideways;
        double notches;
        double to;
    };
    // Each notch moves one day, and a negative notch with Shift moves onward. From 310, which is
    // not on a day edge, one notch ends at 360, a multiple of 90.
    const Row rows[] = {
        {"Shift and a notch onwards", 0, Qt::ShiftModifier, false, -1, 90},
        {"Shift and three notches", 90, Qt::ShiftModifier, false, -3, 360},
        {"a sideways wheel back", 360, Qt::NoModifier, true, 1, 270},
        {"from a day a drag left cut", 310, Qt::ShiftModifier, false, -1, 360},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scrollTo(r.from);
        testsupport::wheel(*window, overDays, r.notches, r.modifiers, r.sideways);
        // Advancing by 0 first runs the frame that takes the turn before the second the scroll
        // animation is given.
        clock.advance(0); // the frame that takes the turn
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(offset(), r.to);
    }
}

TEST_F(ZuDatepickerTest, TheMonthIsThatOfTheFirstVisibleDay)
{
    const auto month = [this] { return strip->monthLabel()->text(); };
    EXPECT_EQ(month(), QStringLiteral("2026\n三月"));
    // The row starts inside the 32nd cell (April 1st).
    scrollTo(90 * 31 + 60);
    // 0.3 s lets the label follow the scroll.
    clock.advance(0.3);
    EXPECT_EQ(month(), QStringLiteral("2026\n四月"));
    scrollTo(90 * 31 - 1);
    clock.advance(0.3);
    EXPECT_EQ(month(), QStringLiteral("2026\n三月"));
}

TEST_F(ZuDatepickerTest, EveryMonthNameShowsWholeInTheLabel)
{
    const auto monthFont = [this] {
        const auto runs = strip->monthLabel()->attributedText().runs();
        return runs.back().attributes.font->pointSize();
    };
    // Chinese names keep the 39-point face.
    EXPECT_EQ(monthFont(), 39);

    // English names are wider than the label in that face; none is cut.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QTime noon(12, 0);
    for (int month = 1; month <= 12; ++month) {
        // Noon on the 15th keeps each date well inside its month.
        const QDateTime day(QDate(2026, month, 15), noon);
        SCOPED_TRACE(month);
        // A single date makes the label show that month.
        strip->setDates({day});
        clock.advance(0.3);
        const auto label = strip->monthLabel();
        EXPECT_EQ(label->text(), QStringLiteral("2026\n") + QLocale().standaloneMonthName(month));
        const platform::TextMeasurement shown =
            platform::measureText(label->attributedText(), label->bounds().size(), label->layoutOptions());
        EXPECT_FALSE(shown.truncated);
        EXPECT_LE(shown.size.width(), label->bounds().width());
        EXPECT_LE(monthFont(), 39);
        // And no smaller than it must be: a size larger would not fit.
        if (monthFont() < 39) {
            const platform::Font larger = platform::Font::boldSystemFontOfSize(monthFont() + 1);
            EXPECT_GT(platform::measureText(QLocale().standaloneMonthName(month), larger, QSizeF(0, 0), 1).size.width(),
                      label->bounds().width());
        }
    }
}

} // namespace
