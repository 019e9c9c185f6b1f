/*
 * Tests DateFormat's pattern formatting and whole-text parsing with the time zone pinned to
 * Asia/Shanghai, which is UTC+8 with no daylight saving. It also tests the decimal-unit text of
 * formatByteCount. The fixture clears the pinned zone after each test.
 */
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <gtest/gtest.h>

using platform::DateFormat;

namespace {

class DateFormatTest : public ::testing::Test {
protected:
    void SetUp() override { DateFormat::setTimeZoneForTesting(QTimeZone("Asia/Shanghai")); }
    void TearDown() override { DateFormat::setTimeZoneForTesting(std::nullopt); }
};

} // namespace

TEST_F(DateFormatTest, FormatsInTheDeviceTimeZone)
{
    // 2026-03-01 06:05:09.25 UTC is 14:05:09 in Shanghai.
    const QDateTime t(QDate(2026, 3, 1), QTime(6, 5, 9, 250), QTimeZone::utc());
    struct Case {
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2026-03-01 14:05:09"},
        {"yyyy.MM.dd hh:mm", "2026.03.01 02:05"}, // 12-hour clock, no mark
        {"MM.dd HH:mm", "03.01 14:05"},
        {"yyyy.M.d", "2026.3.1"},
        {"MM/dd", "03/01"},
        {"yyyy", "2026"},
        {"dd", "01"},
        {"HH:mm:ss.SSS", "14:05:09.250"},
        {"'at' HH 'o''clock'", "at 14 o'clock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Each pattern is applied to the same instant. hh gives 02 for 14:00, and SSS prints the
        // 250 milliseconds.
        EXPECT_EQ(DateFormat::format(t, QString::fromUtf8(c.pattern)), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(DateFormat::format(platform::Clock::fromDateTime(t), "HH:mm"), "14:05");
    // Qt numbers Sunday as day 7. Day and month names depend on the current locale, so they are
    // compared with QLocale's names rather than fixed text.
    EXPECT_EQ(DateFormat::format(t, "EEEE"), QLocale().dayName(7, QLocale::LongFormat)); // a Sunday
    EXPECT_EQ(DateFormat::format(t, "MMMM"), QLocale().monthName(3, QLocale::LongFormat));
    // An invalid QDateTime formats as an empty string.
    EXPECT_TRUE(DateFormat::format(QDateTime(), "yyyy").isEmpty());
}

TEST_F(DateFormatTest, ParsesWholeTextsInTheDeviceTimeZone)
{
    const QDateTime t = DateFormat::parse("2026-03-01 14:30:00", "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(t.toUTC(), QDateTime(QDate(2026, 3, 1), QTime(6, 30), QTimeZone::utc()));
    EXPECT_EQ(DateFormat::parse("2026-03-01", "yyyy-MM-dd").toUTC(),
              QDateTime(QDate(2026, 2, 28), QTime(16, 0), QTimeZone::utc()));

    for (const char* bad : {"", "2026-03-01 14:30", "2026-13-01 14:30:00", "2026-03-01 14:30:00 extra",
                            "yesterday"}) {
        SCOPED_TRACE(bad);
        // Each of these must fail: the empty text, a time missing its seconds, month 13, trailing
        // text, and text with no date at all.
        EXPECT_FALSE(DateFormat::parse(QString::fromUtf8(bad), "yyyy-MM-dd HH:mm:ss").isValid());
    }
}

TEST(ByteCount, FileStyleWithDecimalUnits)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "Zero KB"},       {1, "1 byte"},          {999, "999 bytes"},
        {1000, "1 KB"},       {1499, "1 KB"},         {1500, "2 KB"},
        {999499, "999 KB"},   {999999, "1 MB"},       {1500000, "1.5 MB"},
        {2000000, "2 MB"},    {2250000000, "2.25 GB"}, {3000000000000, "3 TB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Units step by 1000. 1499 rounds to 1 KB and 1500 to 2 KB. 999999 would round to 1000 KB,
        // so it is shown as 1 MB. Larger units keep decimals, as in 1.5 MB and 2.25 GB.
        EXPECT_EQ(platform::formatByteCount(c.bytes), QString::fromUtf8(c.text));
    }
}
