// Booking reminders rebuilt from the visitor's bookings, on the virtual clock.
#include "PointsTestSupport.h"

#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/NotificationCenter.h"
#include "service/LocalNotificationScheduler.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The booking list path that the fake server answers. The 42 in it is the visitor that SetUp signs
// in, so each rebuild's request for that visitor finds the answer set here.
const QByteArray kBookList = "/museum/app/museum/book/42/bookList";

// Looked up on every call rather than kept, because CancelledByIdAndAllAndStillListedAfterARestart
// replaces the shared centre with resetSharedForTesting. A reference kept from before would still
// point at the old centre.
platform::LocalNotificationCenter& centre() { return platform::LocalNotificationCenter::shared(); }

} // namespace

// Each test starts with visitor 42 signed in, no reminders and a zero badge, and ends with no
// reminders left. Reminders and badge live in shared singletons, so without this one test's
// reminders would show up in the next.
class BookingReminderTest : public PointsServiceTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it provides the virtual clock and the fake server that
        // the steps below use.
        PointsServiceTest::SetUp();
        // 10:59:59 on the virtual clock: a session at 11:30 is 1801 s away.
        clock.advance(3599);
        // Clears reminders left by any earlier test before this one reads the centre.
        DataManager::cancelAllOrderNotifications();
        platform::Application::shared().setApplicationIconBadgeNumber(0);
        // Signs in the visitor whose id appears in kBookList; NothingWithoutAVisitor undoes this
        // with signOut.
        signIn(42);
    }

    void TearDown() override
    {
        // Cancelled before the base TearDown runs, so that no reminder outlives the test.
        DataManager::cancelAllOrderNotifications();
        PointsServiceTest::TearDown();
    }

    // Builds one booking the way the server lists it, with date and time as text to the minute.
    // Seconds in secondsFromEleven are therefore lost: both 30*60 and 30*60+59 format as 11:30.
    // The cId is fixed at 4.
    QJsonObject session(qint64 id, int type, const QString& name, double secondsFromEleven) const
    {
        const double start = elevenOClock() + secondsFromEleven;
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"name", name},
                           {"cId", 4},
                           {"bookDate", platform::DateFormat::format(start, "yyyy-MM-dd")},
                           {"beginTime", platform::DateFormat::format(start, "HH:mm")}};
    }

    // SetUp leaves the clock at 10:59:59, so one second on is 11:00:00. This holds only while the
    // clock has not moved since SetUp, which is why FiresOnceAtHalfAnHourBeforeTheSession computes
    // its times before advancing.
    double elevenOClock() const { return clock.now() + 1; }

    // Rebuilds the reminders from `bookings` and waits for the answer.
    void rebuild(const QJsonArray& bookings, const QByteArray& envelope = QByteArray())
    {
        // With no envelope, the bookings are wrapped as a successful answer,
        // {"code":1,"result":[...]}. An empty bookings array then still sends code 1 with an empty
        // result. With an envelope, the bytes go out exactly as given, so tests can send failure
        // codes or a result that is not an array.
        const QByteArray body = envelope.isEmpty()
                                    ? QJsonDocument(QJsonObject{{"code", 1}, {"result", bookings}}).toJson()
                                    : envelope;
        // The answer is registered before the request starts, so the request is served it.
        server.setJson(kBookList, body);
        const DataRequestPtr request = DataManager::initOrderLocalNotification();
        // An ASSERT inside this helper returns only from rebuild; the calling test goes on,
        // already marked as failed.
        ASSERT_TRUE(request);
        ASSERT_TRUE(testsupport::waitFor([&] { return request->isFinished(); }));
        // A zero-length step of the virtual clock. Time does not move, so elevenOClock() and the
        // reminders' fire dates stay comparable.
        clock.advance(0);
    }

    // Collects the scheduler key from each pending notification's userInfo. The keys are sorted so
    // that comparisons do not depend on the order in which the centre keeps them.
    static QStringList scheduledKeys()
    {
        QStringList keys;
        for (const auto& n : centre().scheduledLocalNotifications()) {
            keys.append(n.userInfo.value(LocalNotificationScheduler::kNotificationKey).toString());
        }
        keys.sort();
        return keys;
    }
};

// The cut-off is "more than 1800 s ahead". Session 1 at 11:30 is 1801 s away and kept; session 2
// at 11:29 is 1741 s away and dropped. Session 3 also formats as 11:30 and is kept. A session
// already begun, one without beginTime, and one whose date does not parse are all skipped.
TEST_F(BookingReminderTest, OnlySessionsMoreThanHalfAnHourAheadAreReminded)
{
    rebuild({session(1, 0, "冰河世纪", 30 * 60),   // 1801 s ahead
             session(2, 1, "化石挖掘", 29 * 60),   // 1741 s
             session(3, 0, "深海", 30 * 60 + 59),  // the same minute as 1: 1801 s
             session(4, 1, "夜游", -3600),         // already begun
             QJsonObject{{"id", 5}, {"name", "无时间"}, {"bookDate", "2026-03-01"}},
             QJsonObject{{"id", 6}, {"name", "坏日期"}, {"bookDate", "tomorrow"}, {"beginTime", "11:40"}}});
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "3"}));

    const auto list = centre().scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 2);
    // Both remaining sessions are type 0 and begin at 11:30, so the checks on list[0] hold
    // whichever one comes first. That is why the expected name is read from its own userInfo.
    const platform::LocalNotification& film = list[0];
    const QString beginTime = platform::DateFormat::format(elevenOClock() + 1800, "HH:mm");
    // Fire date is 11:30 minus 1800 s, which is 11:00:00, the same as elevenOClock().
    EXPECT_DOUBLE_EQ(platform::Clock::fromDateTime(film.fireDate), elevenOClock());
    EXPECT_EQ(film.alertBody, QString("您预约的电影《%1》将在%2上映").arg(list[0].userInfo.value("name").toString(), beginTime));
    EXPECT_EQ(film.alertAction, "查看详细");
    // Each reminder carries a badge number of 1 of its own, not a running count: the second one
    // also has 1.
    EXPECT_EQ(film.applicationIconBadgeNumber, 1);
    EXPECT_EQ(list[1].applicationIconBadgeNumber, 1);
    EXPECT_EQ(film.soundName, platform::LocalNotification::defaultSoundName());
    EXPECT_EQ(film.userInfo.value("beginTime").toString(), beginTime);
    EXPECT_EQ(film.userInfo.value("type").toULongLong(), 0u);
}

// Type 2 gets the "活动 … 进行" wording, whereas the type 0 reminders in the previous test get the "电影
// … 上映" wording.
TEST_F(BookingReminderTest, BodyAndUserInfoFollowTheBooking)
{
    rebuild({session(7, 2, "化石挖掘", 3600), session(9, 1, QString(), 3600)});
    const auto list = centre().scheduledLocalNotifications();
    ASSERT_EQ(list.size(), 2);
    const QString beginTime = platform::DateFormat::format(elevenOClock() + 3600, "HH:mm");
    // The order of the two reminders is not assumed, so each is recognised by its key.
    for (const auto& n : list) {
        const QString key = n.userInfo.value(LocalNotificationScheduler::kNotificationKey).toString();
        if (key == "7") {
            EXPECT_EQ(n.alertBody, QString("您预约的活动《化石挖掘》将在%1进行").arg(beginTime));
            EXPECT_EQ(n.userInfo.value("name").toString(), "化石挖掘");
            EXPECT_EQ(n.userInfo.value("type").toULongLong(), 2u);
        } else {
            EXPECT_EQ(key, "9");
            // An empty name is still a name.
            EXPECT_TRUE(n.userInfo.contains("name"));
            EXPECT_TRUE(n.userInfo.contains("type"));
        }
    }
}

TEST_F(BookingReminderTest, FiresOnceAtHalfAnHourBeforeTheSession)
{
    rebuild({session(1, 0, "冰河世纪", 3600)});
    std::vector<std::pair<double, QString>> fired;
    // The connection is kept so that it can be disconnected before the lambda's captured locals go
    // out of scope.
    const auto connection = QObject::connect(&centre(), &platform::LocalNotificationCenter::notificationFired,
                                             [&](const platform::LocalNotification& n) {
                                                 fired.emplace_back(
                                                     clock.now(),
                                                     n.userInfo.value(LocalNotificationScheduler::kNotificationKey).toString());
                                             });
    // Session at 12:00 (eleven + 3600), so the reminder is due at 11:30, that is eleven + 1800.
    const double fireAt = elevenOClock() + 3600 - 1800;
    // Stops half a second short of the fire time, so nothing may have fired yet.
    clock.advance(fireAt - clock.now() - 0.5);
    EXPECT_TRUE(fired.empty());
    // One second more crosses the fire time by half a second; EXPECT_NEAR then checks that it
    // fired within a millisecond of fireAt.
    clock.advance(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0].first, fireAt, 1e-3);
    EXPECT_EQ(fired[0].second, "1");
    // Another hour passes with no second firing.
    clock.advance(3600);
    EXPECT_EQ(fired.size(), 1u);
    QObject::disconnect(connection);
    // A reminder that has fired is gone from both the scheduler's key list and the centre.
    EXPECT_TRUE(LocalNotificationScheduler::shared().keys().isEmpty());
    EXPECT_TRUE(centre().scheduledLocalNotifications().isEmpty());
}

TEST_F(BookingReminderTest, CancelledByIdAndAllAndStillListedAfterARestart)
{
    rebuild({session(1, 0, "A", 3600), session(2, 1, "B", 7200), session(3, 1, "C", 7200)});
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "2", "3"}));

    // Cancelling goes by the order item's sid, matched against the reminder key "2".
    auto order = std::make_shared<OrderItem>();
    order->setSid(model::Value(2));
    DataManager::cancelOrderNotificationForItem(order);
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "3"}));
    // An id with no reminder leaves the others as they are.
    order->setSid(model::Value(77)); // never reminded
    DataManager::cancelOrderNotificationForItem(order);
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "3"}));

    // A fresh start of the program finds the reminders and their keys again.
    platform::LocalNotificationCenter::resetSharedForTesting();
    // After the reset, both the centre and the scheduler report keys 1 and 3, so the key list is
    // read back and not only held in memory.
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "3"}));
    EXPECT_EQ(LocalNotificationScheduler::shared().keys(), QStringList({"1", "3"}));
    // Cancelling by id still works against the reminders found again after the reset.
    order->setSid(model::Value(3));
    DataManager::cancelOrderNotificationForItem(order);
    EXPECT_EQ(scheduledKeys(), QStringList({"1"}));

    // Cancel-all empties both the centre and the scheduler's keys.
    DataManager::cancelAllOrderNotifications();
    EXPECT_TRUE(centre().scheduledLocalNotifications().isEmpty());
    EXPECT_TRUE(LocalNotificationScheduler::shared().keys().isEmpty());
}

TEST_F(BookingReminderTest, EmptyOrFailedAnswersKeepTheReminders)
{
    rebuild({session(1, 0, "A", 3600)});
    // An empty result list leaves the reminders already set.
    rebuild({});
    EXPECT_EQ(scheduledKeys(), QStringList({"1"}));
    // Same for a failure code in the answer.
    rebuild({}, R"({"code":-4,"msg":"no"})");
    EXPECT_EQ(scheduledKeys(), QStringList({"1"}));
    // Same for a result that is an object rather than an array.
    rebuild({}, R"({"code":1,"result":{"id":1}})");
    EXPECT_EQ(scheduledKeys(), QStringList({"1"}));
    EXPECT_TRUE(messages().empty()); // error display off

    // A rebuild replaces the set as a whole, without duplicates.
    rebuild({session(1, 0, "A", 3600), session(4, 0, "D", 7200)});
    EXPECT_EQ(scheduledKeys(), QStringList({"1", "4"}));
}

TEST_F(BookingReminderTest, NothingWithoutAVisitor)
{
    signOut();
    // Signed out, no request is made: initOrderLocalNotification returns null and the server
    // counts zero requests.
    EXPECT_EQ(DataManager::initOrderLocalNotification(), nullptr);
    EXPECT_EQ(server.total(), 0);
}

TEST_F(BookingReminderTest, OpenedReminderIsAnnounced)
{
    rebuild({session(1, 0, "A", 3600)});
    QVariantMap received;
    int posts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        LocalNotificationScheduler::kDidReceiveNotification, [&](const platform::Notification& n) {
            ++posts;
            received = n.userInfo;
        });
    // Passing the scheduled reminder's own userInfo to received posts kDidReceiveNotification
    // once. The second call carries no scheduler key and posts nothing, so posts stays 1.
    const auto n = centre().scheduledLocalNotifications().at(0);
    LocalNotificationScheduler::shared().received(n.userInfo);
    LocalNotificationScheduler::shared().received(QVariantMap{{"name", "A"}});
    // Removed before the captured locals go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(received.value(LocalNotificationScheduler::kNotificationKey).toString(), "1");
}
