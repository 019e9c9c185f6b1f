/*
 * Checks model::Value's loose conversions from JSON, the helpers that take members, lists and
 * objects out of a reply, date reading, and the cap on how many records appendEach reads from a
 * list. The table tests wrap each JSON fragment with testsupport::json and compare every accessor
 * at once, so a change to one rule shows which inputs it moves.
 */
#include "model/Value.h"

#include "ConsoleCapture.h"
#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using model::Value;

namespace {
using testsupport::json;
} // namespace

// Text reads its leading number after spaces and stops at the first other character: "42abc" gives
// 42, and "3.125e1x" gives 31.25 as a float but 3 as an int. boolValue does not follow intValue:
// "yes" and "00t" are true though their int is 0, while "abc" and "0" are false. Text beyond the
// int range clamps to 2147483647, while the float keeps its size.
TEST(Value, ConversionsFollowTheLooseNumberRules)
{
    struct Case {
        const char* json;
        int i;
        bool b;
        float f;
        const char* description;
    };
    const Case cases[] = {
        {"12", 12, true, 12.0f, "12"},
        {"-3.9", -3, true, -3.9f, "-3.9"},
        {"\"42abc\"", 42, true, 42.0f, "42abc"},
        {"\"  -7\"", -7, true, -7.0f, "  -7"},
        {"\"abc\"", 0, false, 0.0f, "abc"},
        {"\"yes\"", 0, true, 0.0f, "yes"},
        {"\"00t\"", 0, true, 0.0f, "00t"},
        {"\"0\"", 0, false, 0.0f, "0"},
        {"\"3.125e1x\"", 3, true, 31.25f, "3.125e1x"},
        {"true", 1, true, 1.0f, "1"},
        {"false", 0, false, 0.0f, "0"},
        {"\"99999999999\"", 2147483647, true, 99999999999.0f, "99999999999"},
        {"null", 0, false, 0.0f, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Value v(json(c.json));
        EXPECT_EQ(v.intValue(), c.i);
        EXPECT_EQ(v.boolValue(), c.b);
        EXPECT_FLOAT_EQ(v.floatValue(), c.f);
        EXPECT_EQ(v.description(), QString::fromUtf8(c.description));
    }
}

// A JSON number keeps its low 32 bits as an int: 3000000000 minus 4294967296 is -1294967296, and
// 5000000000.7 truncates to 5000000000, which less 4294967296 is 705032704. A number written as
// text clamps to the int limits instead.
TEST(Value, NumbersBeyond32BitsKeepTheirLowBitsWhileTextClamps)
{
    struct Case {
        const char* json;
        int i;
        qint64 ll;
        const char* description;
    };
    const Case cases[] = {
        {"4294967297", 1, 4294967297LL, "4294967297"},
        {"3000000000", -1294967296, 3000000000LL, "3000000000"},
        {"-4294967297", -1, -4294967297LL, "-4294967297"},
        {"5000000000.7", 705032704, 5000000000LL, "5000000000.7"},
        // Beyond the 53 bits of a double: the integer the reply wrote.
        {"9007199254740993", 1, 9007199254740993LL, "9007199254740993"},
        {"\"4294967297\"", 2147483647, 4294967297LL, "4294967297"},
        {"\"-4294967297\"", -2147483647 - 1, -4294967297LL, "-4294967297"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Value v(json(c.json));
        EXPECT_EQ(v.intValue(), c.i);
        EXPECT_EQ(v.longLongValue(), c.ll);
        EXPECT_EQ(v.description(), QString::fromUtf8(c.description));
    }
}

// Every conversion from a list or an object throws ReadError, but description does not.
TEST(Value, ListsAndObjectsAreReadingFailures)
{
    for (const char* text : {"[1]", "{\"a\":1}"}) {
        SCOPED_TRACE(text);
        const Value v(json(text));
        EXPECT_THROW(v.intValue(), model::ReadError);
        EXPECT_THROW(v.boolValue(), model::ReadError);
        EXPECT_THROW(v.floatValue(), model::ReadError);
        EXPECT_THROW(v.stringValue(), model::ReadError);
        EXPECT_NO_THROW(v.description());
    }
}

// A null member and an absent one are both nil, and an absent member's string is null rather than
// empty. arrayOf and objectOf give an empty container for an absent value but throw on the wrong
// kind, and objectAt throws when the element is not an object.
TEST(Value, AbsentMembersAreNilAndAbsentContainersEmpty)
{
    const QJsonObject o = QJsonDocument::fromJson(R"({"n":null,"s":"x","l":[{"a":1},2],"o":{}})").object();
    EXPECT_TRUE(model::value(o, "n").isNil());
    EXPECT_TRUE(model::value(o, "missing").isNil());
    EXPECT_TRUE(model::value(o, "missing").stringValue().isNull());
    EXPECT_EQ(model::value(o, "s").stringValue(), "x");

    EXPECT_TRUE(model::arrayOf(o.value("missing")).isEmpty());
    EXPECT_TRUE(model::objectOf(o.value("missing")).isEmpty());
    EXPECT_THROW(model::arrayOf(o.value("s")), model::ReadError);
    EXPECT_THROW(model::objectOf(o.value("l")), model::ReadError);
    const QJsonArray list = model::arrayOf(o.value("l"));
    EXPECT_EQ(model::objectAt(list, 0).value("a").toInt(), 1);
    EXPECT_THROW(model::objectAt(list, 1), model::ReadError);
}

// A number is taken as milliseconds and divided by 1000 into seconds; text in the "yyyy-MM-dd
// HH:mm:ss" form is read in local time. Unreadable text and nil return false.
TEST(Value, DatesFromTextOrMilliseconds)
{
    double t = 0;
    ASSERT_TRUE(model::readDate(Value(1700000000123.0), &t));
    EXPECT_DOUBLE_EQ(t, 1700000000.123);
    const QDateTime local(QDate(2026, 5, 1), QTime(9, 30, 0));
    ASSERT_TRUE(model::readDate(Value("2026-05-01 09:30:00"), &t));
    EXPECT_DOUBLE_EQ(t, double(local.toMSecsSinceEpoch()) / 1000.0);
    EXPECT_FALSE(model::readDate(Value("tomorrow"), &t));
    EXPECT_FALSE(model::readDate(Value(), &t));
}

// However many records a reply's list holds within its bytes, at most
// kMostRecords of them are read, with one warning for a list cut.
TEST(Value, AListIsReadToItsFirstRecordsWithinTheBound)
{
    // Each record holds only its index as "id". ids starts with -1 to show that appendEach adds
    // after existing entries, and the last id being read minus one shows that the first records
    // are kept, in order.
    struct Case {
        const char* name;
        int records;
        int read;
    };
    const Case cases[] = {
        {"Empty", 0, 0},
        {"AtTheBound", model::kMostRecords, model::kMostRecords},
        {"OneOver", model::kMostRecords + 1, model::kMostRecords},
        // The smallest points that fit in 8 MB.
        {"AnAnswerOfTinyRecords", 150000, model::kMostRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonArray list;
        for (int i = 0; i < c.records; ++i) {
            list.append(QJsonObject{{QStringLiteral("id"), i}});
        }
        QList<int> ids = {-1};
        testsupport::ConsoleCapture console;
        model::appendEach(list, ids,
                          [](const QJsonObject& o) { return model::value(o, QStringLiteral("id")).intValue(); });
        ASSERT_EQ(ids.size(), 1 + c.read);
        EXPECT_EQ(ids.front(), -1);
        if (c.read > 0) {
            EXPECT_EQ(ids.back(), c.read - 1);
        }
        // The warning comes only when the list was cut, never at or under the bound.
        EXPECT_EQ(console.of(QStringLiteral("museum.model")).size(), c.records > c.read ? 1u : 0u);
    }
}
