#include "FoundationTestSupport.h"
#include "TestSupport.h"

#include "platform/UserDefaults.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using platform::UserDefaults;

namespace {

QString defaultsFile() { return platform::Storage::dataDir() + "/defaults.cbor"; }

} // namespace

TEST(UserDefaults, ValuesOfEveryKindSurviveAReopen)
{
    foundationtest::StorageSandbox sandbox;
    const QDateTime when(QDate(2026, 3, 1), QTime(14, 30, 5), QTimeZone::utc());
    {
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("http://127.0.0.1:18080/"), "PreferenceEdition");
        d.setInteger(42, "count");
        d.setBool(true, "flag");
        d.setDouble(2.5, "ratio");
        d.setObject(QByteArray("\x00\x01\xff", 3), "User");
        d.setObject(QVariantList{1, "two", 3.5}, "list");
        d.setObject(QVariantMap{{"k", "v"}, {"n", 7}}, "map");
        d.setObject(when, "StopwatchStartDate");
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults::resetStandardForTesting();

    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.stringForKey("PreferenceEdition"), "http://127.0.0.1:18080/");
    EXPECT_EQ(d.integerForKey("count"), 42);
    EXPECT_TRUE(d.boolForKey("flag"));
    EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 2.5);
    EXPECT_EQ(d.dataForKey("User"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.arrayForKey("list"), (QVariantList{qint64(1), "two", 3.5}));
    EXPECT_EQ(d.dictionaryForKey("map").value("k").toString(), "v");
    EXPECT_EQ(d.objectForKey("StopwatchStartDate").toDateTime(), when);
}

TEST(UserDefaults, ChangesReachTheFileAfterAShortDelayOrWhenTheStoreCloses)
{
    foundationtest::StorageSandbox sandbox;
    testsupport::VirtualClock clock;
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("a"), "k");
    EXPECT_FALSE(QFile::exists(defaultsFile()));
    clock.advance(UserDefaults::kWriteDelay);
    ASSERT_TRUE(QFile::exists(defaultsFile()));
    EXPECT_EQ(UserDefaults(defaultsFile()).stringForKey("k"), "a");

    // A change not yet written is written when the store goes (the end of
    // the program).
    UserDefaults::standardUserDefaults().removeObjectForKey("k");
    UserDefaults::resetStandardForTesting();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().containsKey("k"));
}

TEST(UserDefaults, RegisteredDefaultsAnswerOnlyForUnsetKeysAndAreNotPersisted)
{
    foundationtest::StorageSandbox sandbox;
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("http://set/"), "PreferenceEdition");
    d.registerDefaults({{"PreferenceEdition", "http://default/"}, {"pageSize", 20}});

    EXPECT_EQ(d.stringForKey("PreferenceEdition"), "http://set/");
    EXPECT_EQ(d.integerForKey("pageSize"), 20);
    EXPECT_FALSE(d.dictionaryRepresentation().contains("pageSize"));

    d.removeObjectForKey("PreferenceEdition");
    EXPECT_EQ(d.stringForKey("PreferenceEdition"), "http://default/");
    ASSERT_TRUE(d.synchronize());

    UserDefaults::resetStandardForTesting();
    UserDefaults& reopened = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(reopened.objectForKey("PreferenceEdition").isValid());
    EXPECT_FALSE(reopened.objectForKey("pageSize").isValid());
}

TEST(UserDefaults, ArgumentsWinForTheRunAndAreNeverStored)
{
    foundationtest::StorageSandbox sandbox;
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("http://stored/"), "PreferenceEdition");
    d.setArgument(QStringLiteral("http://argument/"), "PreferenceEdition");
    EXPECT_EQ(d.stringForKey("PreferenceEdition"), "http://argument/");
    d.setObject(QStringLiteral("http://changed/"), "PreferenceEdition");
    EXPECT_EQ(d.stringForKey("PreferenceEdition"), "http://argument/");
    EXPECT_EQ(d.dictionaryRepresentation().value("PreferenceEdition").toString(), "http://changed/");
    ASSERT_TRUE(d.synchronize());

    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("PreferenceEdition"), "http://changed/");
    UserDefaults::standardUserDefaults().setArgument(QStringLiteral("http://argument/"), "PreferenceEdition");
    UserDefaults::standardUserDefaults().setArgument(QVariant(), "PreferenceEdition");
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("PreferenceEdition"), "http://changed/");
}

// The settings file's layer lies between the arguments and the stored values,
// is never stored, and moves the revision on like any other change (what the
// positioning listener worked out from a setting is worked out again).
TEST(UserDefaults, SiteValuesWinOverTheStoredOnesAndLoseToArguments)
{
    foundationtest::StorageSandbox sandbox;
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("127.0.0.1"), "LocateSenders");
    quint64 revision = UserDefaults::revision();
    d.setSiteValue(QStringLiteral("10.20.0.7"), "LocateSenders");
    EXPECT_NE(UserDefaults::revision(), revision);
    EXPECT_EQ(d.stringForKey("LocateSenders"), "10.20.0.7");
    d.setObject(QStringLiteral("127.0.0.2"), "LocateSenders");
    EXPECT_EQ(d.stringForKey("LocateSenders"), "10.20.0.7");
    d.setArgument(QStringLiteral("10.20.0.8"), "LocateSenders");
    EXPECT_EQ(d.stringForKey("LocateSenders"), "10.20.0.8");
    d.setArgument(QVariant(), "LocateSenders");
    revision = UserDefaults::revision();
    d.setSiteValue(QVariant(), "LocateSenders");
    EXPECT_NE(UserDefaults::revision(), revision);
    EXPECT_EQ(d.stringForKey("LocateSenders"), "127.0.0.2");

    d.setSiteValue(QStringLiteral("10.20.0.7"), "LocateSenders");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(defaultsFile()).stringForKey("LocateSenders"), "127.0.0.2");
}

TEST(UserDefaults, CorruptFileIsMovedAsideAndTheStoreStartsEmpty)
{
    foundationtest::StorageSandbox sandbox;
    const QByteArray garbage("\xa5\x01this is not a defaults file", 29);
    {
        QFile f(defaultsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(d.dictionaryRepresentation().isEmpty());
    QFile aside(defaultsFile() + ".corrupt");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), garbage);

    // The store keeps working and writes a good file again.
    d.setObject(QStringLiteral("x"), "k");
    ASSERT_TRUE(d.synchronize());
    UserDefaults::resetStandardForTesting();
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("k"), "x");
}

TEST(UserDefaults, ConveniencesReadLooselyAndMissingKeysAsEmpty)
{
    foundationtest::StorageSandbox sandbox;
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("42"), "text42");
    d.setObject(QStringLiteral("YES"), "textYes");
    d.setObject(3.9, "double");
    d.setObject(QVariant(), "removed"); // invalid: same as removing

    struct Case {
        const char* key;
        qint64 integer;
        bool boolean;
        const char* string;
    };
    const Case cases[] = {
        {"text42", 42, true, "42"},
        {"textYes", 0, true, "YES"},
        {"double", 3, true, "3.9"},
        {"missing", 0, false, ""},
        {"removed", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.integerForKey(c.key), c.integer);
        EXPECT_EQ(d.boolForKey(c.key), c.boolean);
        EXPECT_EQ(d.stringForKey(c.key), QString::fromUtf8(c.string));
    }
    EXPECT_TRUE(d.dataForKey("text42").isEmpty());
}
