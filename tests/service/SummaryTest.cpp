// The personal summary batch against the demo museum and against
// hand-written replies: what it gathers, the order of the bookings, and when
// saved routes without stops are deleted.
#include "ServiceTestSupport.h"

#include "MuseumServer.h"
#include "model/SystemInfoItem.h"
#include "model/User.h"

#include <QDateTime>
#include "service/Transfer.h"

namespace {

UserPtr visitor(qint64 sid)
{
    auto user = std::make_shared<User>();
    user->sid = model::Value(sid);
    user->account = QStringLiteral("visitor");
    user->mac = QStringLiteral("11111111-2222-3333-4444-555555555555");
    return user;
}

// What the batch's callback got, call by call.
struct Outcome {
    std::vector<bool> oks;
    SystemInfoItemPtr info;
};

DataQueuePtr makeSummary(const UserPtr& user, Outcome& out)
{
    return DataManager::loadMySystemInfoWithUser(user, [&out](SystemInfoItemPtr info, bool ok) {
        out.oks.push_back(ok);
        if (ok) {
            out.info = info;
        }
    });
}

QByteArray target(const DataRequestPtr& request)
{
    const QUrl url = request->url();
    return (url.path(QUrl::FullyEncoded) + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString()))
        .toUtf8();
}

} // namespace

class SummaryDemoMuseumTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The demo museum dates its visits and bookings by the wall clock.
        clock.advance(double(QDateTime::currentSecsSinceEpoch()) - clock.now());
        ASSERT_TRUE(museum.start()) << museum.error().toStdString();
        DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    }

    void TearDown() override
    {
        Transfer::closeIdleConnections();
        museum.stop();
        ServiceTest::TearDown();
    }

    int deletesOf(int routeId) const
    {
        const QString path = QStringLiteral("museum/app/museum/routes/customroute/%1").arg(routeId);
        int n = 0;
        for (const auto& r : museum.requests()) {
            n += (r.method == "POST" && r.path == path) ? 1 : 0;
        }
        return n;
    }

    QList<CustomRouteItemPtr> savedRoutes(qint64 sid)
    {
        QList<CustomRouteItemPtr> routes;
        int calls = 0;
        auto request = DataManager::loadUserCustomRouteWithUser(visitor(sid), [&](QList<CustomRouteItemPtr> r, bool) {
            routes = r;
            ++calls;
        });
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        return routes;
    }

    museumserver::MuseumServer museum;
};

TEST_F(SummaryDemoMuseumTest, EveryTabOfAVisitorWithData)
{
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(1), out);
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->showHUD());
    EXPECT_TRUE(queue->showError());
    EXPECT_FALSE(queue->cache());
    ASSERT_EQ(queue->requests().size(), 6u);
    for (const auto& member : queue->requests()) {
        EXPECT_FALSE(member->showHUD());
        EXPECT_TRUE(member->showError());
    }
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
    drainEvents();
    ASSERT_EQ(out.oks, std::vector<bool>{true});
    const SystemInfoItemPtr info = out.info;
    ASSERT_TRUE(info);

    EXPECT_EQ(info->tours().size(), 2); // today's two visits
    ASSERT_EQ(info->routes().size(), 1);
    EXPECT_EQ(info->routes()[0]->routes().size(), 3);

    // Two days ago, today, tomorrow: by day, whatever the time of day.
    ASSERT_EQ(info->orders().size(), 3);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(info->orders()[0]->bookDate(), today.addDays(-2).toString("yyyy-MM-dd"));
    EXPECT_EQ(info->orders()[1]->bookDate(), today.toString("yyyy-MM-dd"));
    EXPECT_EQ(info->orders()[2]->bookDate(), today.addDays(1).toString("yyyy-MM-dd"));

    ASSERT_TRUE(info->postPageItem());
    EXPECT_FALSE(info->postPageItem()->datas().isEmpty());
    ASSERT_TRUE(info->replyPageItem());
    EXPECT_FALSE(info->replyPageItem()->datas().isEmpty());
    EXPECT_FALSE(info->questionPageItem());
    // The game records sit beside "code" in their reply.
    ASSERT_FALSE(info->games().isEmpty());
    for (const GameRecordItemPtr& game : info->games()) {
        EXPECT_FALSE(game->title().isEmpty());
        EXPECT_FALSE(game->timeCosuming().isNil());
    }
    EXPECT_TRUE(messages().empty());

    // The route without stops goes on its own.
    ASSERT_TRUE(testsupport::waitFor([&] { return deletesOf(2) == 1; }));
    const auto left = savedRoutes(1);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->sid().longLongValue(), 1);
}

TEST_F(SummaryDemoMuseumTest, AVisitorWithoutPostsGetsEmptyPages)
{
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(99), out);
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
    ASSERT_EQ(out.oks, std::vector<bool>{true});
    ASSERT_TRUE(out.info->postPageItem());
    EXPECT_TRUE(out.info->postPageItem()->datas().isEmpty());
    EXPECT_TRUE(out.info->routes().isEmpty());
}

// A refusing code on one member shows its message, and the batch still
// completes with that field empty.
TEST_F(SummaryDemoMuseumTest, RefusedMemberLeavesItsFieldEmpty)
{
    museum.setFault("museum/app/community/posts", museumserver::Fault::withCode(-5, QStringLiteral("维护中")));
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(1), out);
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
    drainEvents();
    ASSERT_EQ(out.oks, std::vector<bool>{true});
    ASSERT_TRUE(out.info->postPageItem());
    EXPECT_TRUE(out.info->postPageItem()->datas().isEmpty());
    EXPECT_FALSE(out.info->replyPageItem()->datas().isEmpty());
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("维护中")});
}

// A member whose connection drops: the batch reports the failure (and, when
// that member was the last outstanding, completes afterwards); the route
// without stops stays on the server either way.
TEST_F(SummaryDemoMuseumTest, DroppedMemberDeletesNoRoute)
{
    museum.setFault("museum/app/museum/games/statistical", museumserver::Fault::drop());
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(1), out);
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
    // A completion after the failure comes in the same turn as the failure.
    drainEvents();
    ASSERT_GE(out.oks.size(), 1u);
    EXPECT_FALSE(out.oks[0]);
    if (out.oks.size() == 2) {
        EXPECT_TRUE(out.oks[1]);
    }
    museum.clearFaults();
    EXPECT_EQ(deletesOf(2), 0);
    EXPECT_EQ(savedRoutes(1).size(), 2);
}

// The same batch against canned replies, where one member can be held back
// and then dropped, so that it fails as the last one outstanding.
class SummaryRepliesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        DataManager::shareDataManager().setServerAddress(server.url("/").toString());
    }

    static constexpr const char* kRoutes =
        R"({"code": 1, "result": [
            {"id": 5, "title": "我的路线1", "createDate": 1700000000000, "list": []},
            {"id": 6, "title": "我的路线2", "createDate": 1700000000000,
             "list": [{"name": "恐龙", "titlePic": "upload/p.png", "entityId": 12, "entityType": 1}]}]})";
    static constexpr const char* kPage =
        R"({"code": 1, "result": {"total": 0, "pagesize": 30, "currentpage": 1, "data": []}})";

    // Canned replies for every member; `routes` replaces the route list.
    void answerAll(const DataQueuePtr& queue, const QByteArray& routes)
    {
        const auto& m = queue->requests();
        server.setJson(target(m[0]), R"({"code": 1, "result": []})");
        server.setJson(target(m[1]), routes);
        server.setJson(target(m[2]), R"({"code": 1, "result": []})");
        server.setJson(target(m[3]), kPage);
        server.setJson(target(m[4]), kPage);
        server.setJson(target(m[5]), R"({"code": 1, "gameTasks": []})");
        server.setJson("/museum/app/museum/routes/customroute/5", R"({"code": 1, "msg": "删除成功"})");
    }

    int deletes() const { return server.count("POST", "/museum/app/museum/routes/customroute/5"); }
};

TEST_F(SummaryRepliesTest, EmptyRoutesAreDeletedOnlyFromAListReadInFull)
{
    struct Case {
        const char* name;
        QByteArray routes;
        int deletes;
        int kept;
    };
    const Case cases[] = {
        {"read in full", kRoutes, 1, 1},
        {"cut short", R"({"code": 1, "result": [{"id": 5, "title": "我的路线1", "list": []}, 7]})", 0, 0},
        {"stop of the wrong kind",
         R"({"code": 1, "result": [{"id": 5, "title": "a", "list": []}, {"id": 6, "list": [[1]]}]})", 0, 0},
        {"not JSON", "[{\"id\": 5, \"list\": [", 0, 0},
        {"refused", R"({"code": -5, "msg": "维护中", "result": [{"id": 5, "title": "a", "list": []}]})", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = deletes();
        Outcome out;
        DataQueuePtr queue = makeSummary(visitor(1), out);
        answerAll(queue, c.routes);
        queue->go();
        ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
        if (c.deletes) {
            ASSERT_TRUE(testsupport::waitFor([&] { return deletes() == before + c.deletes; }));
        }
        drainEvents();
        EXPECT_EQ(deletes() - before, c.deletes);
        ASSERT_EQ(out.oks, std::vector<bool>{true});
        EXPECT_EQ(out.info->routes().size(), c.kept);
        settle();
    }
}

// The game records come from the statistics reply's own "gameTasks"; a list
// that cannot be read leaves them empty and the rest of the summary stands.
TEST_F(SummaryRepliesTest, GameRecordsAreReadBesideTheCode)
{
    struct Case {
        const char* name;
        QByteArray games;
        int records;
    };
    const Case cases[] = {
        {"two records",
         R"({"code": 1, "gameTasks": [
             {"title": "寻找霸王龙", "titlePic": "upload/t.png", "usedTime": 245, "compelteDate": 1399999000000,
              "overMe": 68},
             {"title": "寻找猛犸象", "usedTime": 130}]})",
         2},
        {"no list", R"({"code": 1})", 0},
        {"list of the wrong kind", R"({"code": 1, "gameTasks": {"title": "a"}})", 0},
        {"record of the wrong kind", R"({"code": 1, "gameTasks": [{"title": "a"}, 7]})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out;
        DataQueuePtr queue = makeSummary(visitor(1), out);
        answerAll(queue, kRoutes);
        server.setJson(target(queue->requests()[5]), c.games);
        queue->go();
        ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
        drainEvents();
        ASSERT_EQ(out.oks, std::vector<bool>{true});
        EXPECT_EQ(out.info->games().size(), c.records);
        EXPECT_EQ(out.info->routes().size(), 1);
        settle();
    }
}

// One member fails while it is the last one outstanding: the batch reports
// the failure, then completes with what did arrive, and deletes nothing.
TEST_F(SummaryRepliesTest, FailureThenCompletionDeletesNoRoute)
{
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(1), out);
    answerAll(queue, kRoutes);
    TestHttpServer::Reply lastToFail;
    lastToFail.hold = true;
    lastToFail.drop = true;
    server.setReply(target(queue->requests()[5]), lastToFail);

    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1 && queue->requestsCount() == 1; }));
    EXPECT_TRUE(out.oks.empty());
    // A dropped request may go out again before it fails (libcurl tries a
    // reused connection's once more on a new one, and the transfer sends a
    // read that closed unanswered once more); each try is held and dropped
    // too.
    for (int attempt = 0; attempt < 8 && out.oks.size() < 2; ++attempt) {
        server.release();
        testsupport::waitFor([&] { return out.oks.size() >= 2 || server.held() > 0; }, 2000);
    }
    ASSERT_EQ(out.oks.size(), 2u);
    drainEvents();

    EXPECT_EQ(out.oks, (std::vector<bool>{false, true}));
    ASSERT_TRUE(out.info);
    ASSERT_EQ(out.info->routes().size(), 1);
    EXPECT_EQ(out.info->routes()[0]->sid().longLongValue(), 6);
    EXPECT_EQ(deletes(), 0);
    // The network-error message shows (the member's and the batch's).
    EXPECT_FALSE(messages().empty());
}

// A member failing while others are outstanding ends the batch with one
// failure and nothing more.
TEST_F(SummaryRepliesTest, EarlyFailureEndsTheBatch)
{
    Outcome out;
    DataQueuePtr queue = makeSummary(visitor(1), out);
    answerAll(queue, kRoutes);
    TestHttpServer::Reply held;
    held.hold = true;
    held.body = kPage;
    server.setReply(target(queue->requests()[3]), held);
    TestHttpServer::Reply dropped;
    dropped.drop = true;
    server.setReply(target(queue->requests()[4]), dropped);

    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !out.oks.empty(); }));
    server.release();
    drainEvents();
    EXPECT_EQ(out.oks, std::vector<bool>{false});
    EXPECT_FALSE(out.info);
    EXPECT_EQ(deletes(), 0);
}
