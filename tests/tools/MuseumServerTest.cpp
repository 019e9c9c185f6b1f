// The demo museum server, read back through plain HTTP as the guide would.
#include "MuseumServer.h"

#include "TestSupport.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

using museumserver::Fault;
using museumserver::MuseumServer;

namespace {

// Turns a response body into its JSON object. A body that is not valid JSON, or holds an array at
// the top, gives an empty object, so later value() lookups return undefined values that read as 0
// or empty rather than throw.
QJsonObject parse(const std::string& body)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// Sign-in, registration and password change send the password as this lowercase hex MD5 of the
// text up to its terminating null, so a test hashes "museum123" here rather than sending the plain
// text.
std::string md5(const char* text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().toStdString();
}

// Today's local date moved by `offset` days, as yyyy-MM-dd. Passing 2 gives the day after
// tomorrow. Dated requests are built from it so that the schedules checked always lie around the
// day the test runs.
std::string day(int offset) { return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd").toStdString(); }

// Sends raw bytes and returns whatever comes back before the server closes
// or a second passes.
QByteArray rawExchange(int port, const QByteArray& bytes)
{
    // A raw socket writes the bytes exactly as given, so malformed requests and unnormalised paths
    // reach the server unchanged.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    // No connection within two seconds gives an empty answer, which callers take as "nothing came
    // back".
    if (!socket.waitForConnected(2000)) return {};
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    QByteArray answer;
    // The first wait is longer because the server may still be working. A wait that passes with
    // nothing new, or a closed socket, ends the loop.
    int wait = 500;
    while (socket.waitForReadyRead(wait)) {
        answer += socket.readAll();
        wait = 200;  // the answer is in; stop soon after it
    }
    return answer;
}

// One server is shared by every test of the suite. Each test starts from the server's reset state
// with its own client, so the tests may run in any order.
class MuseumServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // `insidePort` 0 makes the server open a second base as well, on a port of its own;
        // TheInMuseumBaseServesTheSameData relies on that. `control` opens the /__control paths,
        // which answer 404 otherwise.
        museumserver::Options options;
        options.insidePort = 0;
        options.control = true;
        server = new MuseumServer(options);
        // The server's error text is streamed into the failure so that a port or folder problem is
        // visible in the log.
        ASSERT_TRUE(server->start()) << server->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Reset restores the data and removes uploads, then faults and the request log are cleared.
    // Without these steps a booking, fault or logged request left by one test would change what
    // the next one reads, for example the upload count of two in
    // AnUploadedPictureComesBackByteForByte.
    void SetUp() override
    {
        ASSERT_TRUE(server->reset());
        server->clearFaults();
        server->clearRequests();
        // The client talks to the outside port. The inside port is reached only by building a
        // client of its own.
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        // Ten seconds is long enough for the delay fault and short enough that a dropped
        // connection fails the test instead of hanging it.
        client->set_read_timeout(10, 0);
    }

    // Expects a response with status 200 and a JSON content type, and returns the parsed envelope.
    // Failure envelopes (code -1 or -2) also come through here, so the server answers them with
    // status 200 as well. A missing response returns an empty object.
    QJsonObject get(const std::string& path)
    {
        auto res = client->Get(path.c_str());
        EXPECT_TRUE(res) << path;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_NE(res->get_header_value("Content-Type").find("application/json"), std::string::npos) << path;
        return parse(res->body);
    }
    // Sends the form URL-encoded. Unlike get(), it does not check the content type, only the
    // status.
    QJsonObject post(const std::string& path, const httplib::Params& form)
    {
        auto res = client->Post(path.c_str(), form);
        EXPECT_TRUE(res) << path;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << path;
        return parse(res->body);
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite. Every TEST_F uses the same
    // instance, which is why SetUp resets it.
    static MuseumServer* server;
    // Rebuilt in every SetUp, so no connection state carries over between tests.
    std::unique_ptr<httplib::Client> client;
};

// The out-of-class definition the static member needs. It stays null until SetUpTestSuite runs.
MuseumServer* MuseumServerTest::server = nullptr;

// ---- envelope and pages ------------------------------------------------------

struct EnvelopeCase {
    // The full path with its query, as the guide would send it.
    std::string path;
    // True where the result is a page object (total, pagesize, currentpage, data) rather than a
    // plain array or object.
    bool paged;
};

// One request from each family of paths the guide uses. Each must answer code 1 with a msg and a
// result.
TEST_F(MuseumServerTest, EveryFamilyAnswersTheEnvelope)
{
    // Dated paths use today so that the films, slots and tours asked for exist in the server's
    // schedules.
    const std::string today = day(0);
    const std::vector<EnvelopeCase> cases = {
        {"/museum/app/museum/floors/1/pointinfos?userId=1&mac=abc", false},
        {"/museum/app/museum/informationPoints/1/2/position", false},
        {"/museum/app/museum/pointinfos/2/praise", false},
        {"/museum/app/museum/exhibits/searchKeyword?key=%E9%BE%99", false},
        {"/museum/app/museum/exhibits/1", false},
        {"/museum/app/museum/exhibits/1/relationExhibits", false},
        {"/museum/app/museum/exhibits/1/position", false},
        {"/museum/app/museum/specimens/1", false},
        {"/museum/app/museum/specimens/1/portraits", false},
        {"/museum/app/museum/exhibits/exhibitGroup/1/exhibitList", false},
        {"/museum/api/museum/exhibits/exhibitGroup/1", false},
        {"/museum/bg/extinction", false},
        {"/museum/app/museum/accounts/tours?date=" + today + "&userId=1", false},
        {"/museum/app/museum/book/personTypes", false},
        {"/museum/web/book/films/findFilmList?type=0&currentpage=1&pagesize=1000&date=" + today, true},
        {"/museum/web/book/films/findFilmList?type=1&currentpage=1&pagesize=1000&date=" + today, true},
        {"/museum/web/book/findFilmPoByDate?id=1&type=0&date=" + today, false},
        {"/museum/web/book/findFilmPoById?id=1&type=0", false},
        {"/museum/web/book/findFilmPoById?id=1&type=1", false},
        {"/museum/app/museum/book/1/bookList", false},
        {"/museum/app/museum/book/1/mapDisplay", false},
        {"/museum/app/community/interestgroup/2?currentpage=1&pagesize=20", true},
        {"/museum/app/community/interestgroup/1/posts?pagesize=20&currentpage=1&type=0", true},
        {"/museum/app/community/activityparty/posts?pagesize=20&currentpage=1", true},
        {"/museum/app/community/specialist/posts?pagesize=20&currentpage=1&subjectkey=zoology&type=0", true},
        {"/museum/app/community/complain/posts?currentpage=1&pagesize=20&sourcetype=6", true},
        {"/museum/app/community/specialist/1/replys?currentpage=1&pagesize=30", true},
        {"/museum/app/sharing/exhibit/1/comment?pagesize=30&currentpage=1&type=1", true},
        {"/museum/app/community/posts?userId=1&currentpage=1&pagesize=30", true},
        {"/museum/app/community/replys?userId=1&currentpage=1&pagesize=30", true},
        {"/museum/app/community/replyDetail?id=1&type=1&currentpage=1&pagesize=30", false},
        {"/museum/app/community/specialist/subjects", false},
        {"/museum/app/community/zoology/specialist", false},
        {"/museum/app/study?userId=1", false},
        {"/museum/app/study/1/questions?userId=1", false},
        {"/museum/app/study/statistics?userId=1&id=1", false},
        {"/museum/app/study/rankingList?id=1", false},
        {"/museum/app/study/myRankingInfo?userId=1&id=1", false},
        {"/museum/app/museum/games/themes", false},
        {"/museum/app/museum/games/1/taskList?userId=1", false},
        {"/museum/app/museum/games/1/exhibitList", false},
        {"/museum/app/museum/routes/recommend", false},
        {"/museum/app/museum/routes/recommend/1", false},
        {"/museum/app/museum/routes/praise", false},
        {"/museum/app/museum/routes/praise/guide", false},
        {"/museum/app/museum/routes/publics?fCode=2&x=2672.000000&y=2504.000000", false},
        {"/museum/app/museum/routes/customroute/userlist/1", false},
        {"/museum/app/message/47", false},
    };
    // The msg is added to the failure so that a refused request shows the server's reason.
    for (const auto& c : cases) {
        const QJsonObject reply = get(c.path);
        EXPECT_EQ(reply.value("code").toInt(), 1) << c.path << " " << reply.value("msg").toString().toStdString();
        EXPECT_TRUE(reply.contains("msg")) << c.path;
        // ASSERT stops this test at the first reply without a result, since the page checks below
        // would only add noise.
        ASSERT_TRUE(reply.contains("result")) << c.path;
        if (c.paged) {
            const QJsonObject page = reply.value("result").toObject();
            // The key is streamed after the path, so a failure names which of the four keys is
            // missing.
            for (const char* key : {"total", "pagesize", "currentpage", "data"}) EXPECT_TRUE(page.contains(key)) << c.path << key;
            EXPECT_TRUE(page.value("data").isArray()) << c.path;
        }
    }
}

// Group 2 holds four posts. With size 3, page 1 gives items 1 to 3 and page 2 starts at index (2 -
// 1) * 3 = 3, the fourth item, whose id is 4. Pages therefore count from 1, not 0.
TEST_F(MuseumServerTest, PagesCountFromOneAndSliceTheList)
{
    const QJsonObject first = get("/museum/app/community/interestgroup/2?currentpage=1&pagesize=3").value("result").toObject();
    const QJsonObject second = get("/museum/app/community/interestgroup/2?currentpage=2&pagesize=3").value("result").toObject();
    // The total is the whole list, not the size of the page returned.
    EXPECT_EQ(first.value("total").toInt(), 4);
    EXPECT_EQ(first.value("data").toArray().size(), 3);
    EXPECT_EQ(second.value("currentpage").toInt(), 2);
    EXPECT_EQ(second.value("pagesize").toInt(), 3);
    // ASSERT because the next line indexes the array.
    ASSERT_EQ(second.value("data").toArray().size(), 1);
    EXPECT_EQ(second.value("data")[0].toObject().value("id").toInt(), 4);
}

TEST_F(MuseumServerTest, HugePageNumbersGiveAnEmptyPageAtOnce)
{
    // Page times size would overflow; the answer must still be an empty page, quickly.
    QElapsedTimer timer;
    timer.start();
    // Each pair overflows a signed 64-bit product. For example, (3 - 1) * 4611686018427387904 is
    // one past the largest value, and so are the two products with 9223372036854775807.
    for (const char* query : {"currentpage=3&pagesize=4611686018427387904", "currentpage=9223372036854775807&pagesize=2",
                              "currentpage=2&pagesize=9223372036854775807"}) {
        const QJsonObject page =
            get(std::string("/museum/app/community/interestgroup/2?") + query).value("result").toObject();
        // Even an empty page reports the full total of four.
        EXPECT_EQ(page.value("total").toInt(), 4) << query;
        EXPECT_TRUE(page.value("data").toArray().isEmpty()) << query;
    }
    // Page 1 starts at offset 0, so the largest size returns the whole list without overflowing.
    const QJsonObject whole = get("/museum/app/community/interestgroup/2?currentpage=1&pagesize=9223372036854775807")
                                  .value("result").toObject();
    EXPECT_EQ(whole.value("data").toArray().size(), 4);
    // All four requests together must finish within five seconds, so no answer may loop or
    // allocate in proportion to the page size.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(MuseumServerTest, KeysAreSpelledAsTheGuideReadsThem)
{
    // A treasure-hunt point carries "gameTaskId " with its trailing blank.
    bool sawTaskKey = false;
    // Floors are numbered 1 to 5. An empty mac and user 0 are still accepted.
    for (int floor = 1; floor <= 5; ++floor)
        for (const QJsonValue& p : get("/museum/app/museum/floors/" + std::to_string(floor) + "/pointinfos?userId=0&mac=").value("result").toArray()) {
            // The key without the blank must never appear, or a reader looking for the blank would
            // miss it.
            EXPECT_FALSE(p.toObject().contains("gameTaskId"));
            sawTaskKey = sawTaskKey || p.toObject().contains("gameTaskId ");
        }
    EXPECT_TRUE(sawTaskKey);
    // The film record spells its type key "filemType".
    EXPECT_TRUE(get("/museum/web/book/findFilmPoById?id=1&type=0").value("result").toObject().contains("filemType"));
    // Visitor 1 holds a booking of activity 3: its day is "bookdDate", not "bookDate".
    const QJsonObject activity = get("/museum/web/book/findFilmPoById?id=3&type=1&userId=1").value("result").toObject();
    EXPECT_TRUE(activity.contains("bookdDate"));
    EXPECT_FALSE(activity.contains("bookDate"));
    // The statistical answer carries its task list at the top level, beside the code, not under
    // "result". Its completion date is spelled "compelteDate".
    EXPECT_TRUE(get("/museum/app/museum/games/statistical?userId=1").value("gameTasks")[0].toObject().contains("compelteDate"));
}

// ---- positions of booking places -----------------------------------------------

struct PositionCase {
    // The request path, naming a point type and an id.
    std::string path;
    // The floor, x and y the position must report.
    int floorCode;
    int x, y;
};

TEST_F(MuseumServerTest, BookingPlacesHaveAPositionByFilmActivityOrTheirOwnPoint)
{
    // The booking screens name the film (7) or activity (5); route stops and
    // search hits name the place's own point, of the same type.
    const std::vector<PositionCase> cases = {
        {"/museum/app/museum/informationPoints/7/1/position", 1, 564, 1371},    // film 1
        {"/museum/app/museum/informationPoints/7/52/position", 1, 564, 1371},   // its theatre's point
        {"/museum/app/museum/informationPoints/5/1/position", 2, 3491, 1023},   // activity 1
        {"/museum/app/museum/informationPoints/5/54/position", 2, 3491, 1023},  // its room's point
        {"/museum/app/museum/informationPoints/5/56/position", 2, 2117, 2739},
    };
    // The film and its theatre's point, and the activity and its room's point, must give the same
    // place.
    for (const PositionCase& c : cases) {
        const QJsonObject where = get(c.path).value("result").toObject();
        EXPECT_EQ(where.value("floorCode").toInt(), c.floorCode) << c.path;
        EXPECT_EQ(where.value("x").toInt(), c.x) << c.path;
        EXPECT_EQ(where.value("y").toInt(), c.y) << c.path;
    }
    // A point of another type is not taken for a place.
    EXPECT_FALSE(get("/museum/app/museum/informationPoints/7/54/position").contains("result"));
}

// ---- data set ----------------------------------------------------------------

TEST_F(MuseumServerTest, FloorsHoldEveryKindOfPointInsideTheMap)
{
    // The point types seen on any floor, collected so that each expected kind can be checked to
    // appear somewhere.
    QSet<int> kinds;
    for (int floor = 1; floor <= 5; ++floor) {
        const QJsonArray points = get("/museum/app/museum/floors/" + std::to_string(floor) + "/pointinfos?userId=0&mac=").value("result").toArray();
        EXPECT_FALSE(points.isEmpty()) << floor;
        for (const QJsonValue& value : points) {
            const QJsonObject p = value.toObject();
            kinds.insert(p.value("type").toInt());
            // The checks are strict: a point on the edge, at 0 or at the far bound, fails as well.
            EXPECT_GT(p.value("pointX").toDouble(), 0);
            EXPECT_LT(p.value("pointX").toDouble(), 4096);
            EXPECT_GT(p.value("pointY").toDouble(), 0);
            EXPECT_LT(p.value("pointY").toDouble(), 3726);
        }
    }
    // Each of these type values must occur on at least one floor.
    for (int kind : {0, 1, 2, 5, 7, 8, 9}) EXPECT_TRUE(kinds.contains(kind)) << kind;
}

TEST_F(MuseumServerTest, ExhibitsHaveNamesInThreeLanguagesAndPicturesThatLoad)
{
    // An empty key matches every exhibit, so this list covers the whole set, at least 20 of them.
    const QJsonArray found = get("/museum/app/museum/exhibits/searchKeyword?key=").value("result").toArray();
    ASSERT_GE(found.size(), 20);
    for (const QJsonValue& value : found) {
        // The detail is fetched by the search hit's eid. A hit without one reads as 0 and shows up
        // as an empty name.
        const QJsonObject detail = get("/museum/app/museum/exhibits/" + std::to_string(value.toObject().value("eid").toInt())).value("result").toObject();
        EXPECT_FALSE(detail.value("name").toString().isEmpty());
        EXPECT_FALSE(detail.value("latinName").toString().isEmpty());
        EXPECT_FALSE(detail.value("englishName").toString().isEmpty());
        // The icon path is relative to the /museum/ prefix. The bytes must decode as an image, not
        // just answer 200.
        auto picture = client->Get(("/museum/" + detail.value("icon").toString().toStdString()).c_str());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->status, 200);
        EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(picture->body)).isNull());
    }
}

TEST_F(MuseumServerTest, SchedulesFollowToday)
{
    // The film list of today must not be empty; its dates are generated relative to the current
    // day.
    const QJsonArray films = get("/museum/web/book/films/findFilmList?type=0&currentpage=1&pagesize=1000&date=" + day(0))
                                 .value("result").toObject().value("data").toArray();
    EXPECT_FALSE(films.isEmpty());
    // Slots for film 1 exist three days ahead, so the schedule reaches past tomorrow.
    const QJsonArray slotList = get("/museum/web/book/findFilmPoByDate?id=1&type=0&date=" + day(3)).value("result").toArray();
    EXPECT_FALSE(slotList.isEmpty());
    const QJsonArray bookings = get("/museum/app/museum/book/1/bookList").value("result").toArray();
    ASSERT_FALSE(bookings.isEmpty());
    bool tomorrow = false;
    for (const QJsonValue& b : bookings) {
        // Begin times are five characters, as in "09:30", with no seconds.
        EXPECT_EQ(b.toObject().value("beginTime").toString().size(), 5);
        // Visitor 1's seeded bookings include one dated tomorrow, relative to the day the test
        // runs.
        tomorrow = tomorrow || b.toObject().value("bookDate").toString().toStdString() == day(1);
    }
    EXPECT_TRUE(tomorrow);
}

// ---- accounts ------------------------------------------------------------------

TEST_F(MuseumServerTest, SignInTakesTheMd5OfThePassword)
{
    // "visitor" is account uid 1 in the data set. The mac is required in the query but its value
    // is not checked here.
    const QJsonObject good = get("/museum/app/museum/accounts/login?account=visitor&pwd=" + md5("museum123") + "&mac=m");
    EXPECT_EQ(good.value("code").toInt(), 1);
    EXPECT_EQ(good.value("result").toObject().value("uid").toInt(), 1);
    const QJsonObject bad = get("/museum/app/museum/accounts/login?account=visitor&pwd=" + md5("wrong") + "&mac=m");
    // A wrong password still answers with status 200, with code -1 and a message.
    EXPECT_EQ(bad.value("code").toInt(), -1);
    EXPECT_FALSE(bad.value("msg").toString().isEmpty());
}

// The sign-in reply carries the visitor's community points; a found hunt
// target adds its points, a wrong exhibit adds none.
TEST_F(MuseumServerTest, TheSignInCarriesThePointsAFoundTargetAdded)
{
    const std::string login = "/museum/app/museum/accounts/login?account=visitor&pwd=" + md5("museum123") + "&mac=m";
    // Signs in again on each call, so the score read is the server's current value, not a cached
    // one.
    const auto score = [&] { return get(login).value("result").toObject().value("score"); };
    // A JSON number comes back as a double in QJsonValue. A missing score would be undefined and
    // fail here.
    ASSERT_TRUE(score().isDouble());
    const int before = score().toInt();

    // Task 2 wants exhibit 2 and is worth 20 points.
    EXPECT_EQ(get("/museum/app/museum/games/2/start?userId=1").value("code").toInt(), 1);
    // The wrong exhibit gives code -2 and adds nothing.
    EXPECT_EQ(get("/museum/app/museum/games/2/check?userId=1&exhibitId=3").value("code").toInt(), -2);
    EXPECT_EQ(score().toInt(), before);
    const QJsonObject found = get("/museum/app/museum/games/2/check?userId=1&exhibitId=2");
    ASSERT_EQ(found.value("code").toInt(), 1);
    // A found target returns its points in result: 20 for task 2.
    EXPECT_EQ(found.value("result").toInt(), 20);
    EXPECT_EQ(score().toInt(), before + 20);

    // A new account starts at no points.
    ASSERT_EQ(
        post("/museum/app/museum/accounts/register", {{"account", "scorer"}, {"pwd", md5("pw")}}).value("code").toInt(),
        1);
    const QJsonObject fresh = get("/museum/app/museum/accounts/login?account=scorer&pwd=" + md5("pw") + "&mac=m");
    // Comparing with QJsonValue(0) requires a number equal to 0. A missing score would be
    // undefined and not compare equal.
    EXPECT_EQ(fresh.value("result").toObject().value("score"), QJsonValue(0));
}

TEST_F(MuseumServerTest, RegistrationAndPasswordChangeLastForTheProcess)
{
    // Registration takes optional profile fields beside the account and password hash.
    EXPECT_EQ(post("/museum/app/museum/accounts/register",
                   {{"account", "newbie"}, {"pwd", md5("first")}, {"nickname", "新人"}, {"mail", "n@example.org"}, {"mobile", "13800000000"}})
                  .value("code").toInt(), 1);
    // An account name already taken is refused with -1, whatever the password.
    EXPECT_EQ(post("/museum/app/museum/accounts/register", {{"account", "newbie"}, {"pwd", md5("again")}}).value("code").toInt(), -1);
    const QJsonObject login = get("/museum/app/museum/accounts/login?account=newbie&pwd=" + md5("first") + "&mac=m");
    // The new account's uid comes from signing in. The later paths are built from it.
    const int uid = login.value("result").toObject().value("uid").toInt();
    ASSERT_GT(uid, 0);
    const std::string base = "/museum/app/museum/accounts/" + std::to_string(uid);
    // Changing the password needs the current hash. A wrong srcPwd is refused with -1 and leaves
    // the password as it was.
    EXPECT_EQ(post(base + "/changePwd", {{"account", "newbie"}, {"srcPwd", md5("nope")}, {"newPwd", md5("second")}}).value("code").toInt(), -1);
    EXPECT_EQ(post(base + "/changePwd", {{"account", "newbie"}, {"srcPwd", md5("first")}, {"newPwd", md5("second")}}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/museum/accounts/login?account=newbie&pwd=" + md5("second") + "&mac=m").value("code").toInt(), 1);
    // The update carries no account or password, only the profile fields, and is addressed by uid
    // in the path.
    EXPECT_EQ(post(base + "/update", {{"mail", "x@example.org"}, {"mobile", "13900000000"}, {"nickname", "改名"}, {"portrait", ""}}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/museum/accounts/login?account=newbie&pwd=" + md5("second") + "&mac=m")
                  .value("result").toObject().value("nickname").toString(), QString("改名"));
}

// ---- writes that later reads show ---------------------------------------------------

TEST_F(MuseumServerTest, ABookingAppearsInTheListAndGoesWhenCancelled)
{
    // Books two seats on film slot 10010 (type 0) for visitor 3, two days ahead. After the reset
    // in SetUp, visitor 3 has no bookings, so the list below holds only this one.
    const QJsonObject booked = post("/museum/app/museum/book/preorder",
                                    {{"scheduleId", "10010"}, {"type", "0"}, {"userId", "3"}, {"num", "2"}, {"date", day(2)}});
    ASSERT_EQ(booked.value("code").toInt(), 1) << booked.value("msg").toString().toStdString();
    // The result of a booking is its book code, which the list must show.
    const int code = booked.value("result").toInt();
    QJsonArray list = get("/museum/app/museum/book/3/bookList").value("result").toArray();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject booking = list[0].toObject();
    EXPECT_EQ(booking.value("bookCode").toInt(), code);
    // Slot 10010 begins at 09:30.
    EXPECT_EQ(booking.value("beginTime").toString(), QString("09:30"));
    EXPECT_EQ(booking.value("bookDate").toString().toStdString(), day(2));
    // The same slot twice is refused with a message.
    EXPECT_EQ(post("/museum/app/museum/book/preorder", {{"scheduleId", "10010"}, {"type", "0"}, {"userId", "3"}, {"num", "1"}, {"date", day(2)}})
                  .value("code").toInt(), -1);
    // Cancelling uses the booking's id, not its bookCode.
    const std::string cancel = "/museum/app/museum/book/" + std::to_string(booking.value("id").toInt()) + "/cancel";
    // The booking belongs to visitor 3, so visitor 2 is refused and the booking stays.
    EXPECT_EQ(post(cancel, {{"userId", "2"}}).value("code").toInt(), -1);  // not the owner
    EXPECT_EQ(post(cancel, {{"userId", "3"}}).value("code").toInt(), 1);
    EXPECT_TRUE(get("/museum/app/museum/book/3/bookList").value("result").toArray().isEmpty());
}

TEST_F(MuseumServerTest, ASavedRouteIsListedAndADeletedOneIsGone)
{
    // "routs" lists stops separated by ';', with a trailing ';' that adds no stop. Each stop is a
    // pair whose second number becomes the stop's entityId, as checked below: "1,2" gives entity
    // 2.
    EXPECT_EQ(post("/museum/app/museum/routes/customroute", {{"userId", "3"}, {"routeName", "我的路线1"}, {"routs", "1,2;1,8;"}}).value("code").toInt(), 1);
    QJsonArray routes = get("/museum/app/museum/routes/customroute/userlist/3").value("result").toArray();
    ASSERT_EQ(routes.size(), 1);
    const QJsonObject route = routes[0].toObject();
    EXPECT_EQ(route.value("title").toString(), QString("我的路线1"));
    ASSERT_EQ(route.value("list").toArray().size(), 2);
    EXPECT_EQ(route.value("list")[0].toObject().value("entityId").toInt(), 2);
    // A route is deleted by a POST to its id, with an empty form.
    EXPECT_EQ(post("/museum/app/museum/routes/customroute/" + std::to_string(route.value("id").toInt()), {}).value("code").toInt(), 1);
    EXPECT_TRUE(get("/museum/app/museum/routes/customroute/userlist/3").value("result").toArray().isEmpty());
}

TEST_F(MuseumServerTest, CommunityWritesShowInTheLists)
{
    // Posting in a group needs membership.
    EXPECT_EQ(get("/museum/app/community/interestgroup/3/post/check?userId=1").value("code").toInt(), -2);
    EXPECT_EQ(post("/museum/app/community/interestgroup/3/post", {{"userId", "1"}, {"postContent", "hi"}, {"title", "t"}, {"pics", ""}}).value("code").toInt(), -1);
    // Joining with type 0 makes visitor 1 a member, after which both the check and the post pass.
    EXPECT_EQ(post("/museum/app/community/interestgroup/3/join", {{"userId", "1"}, {"type", "0"}}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/community/interestgroup/3/post/check?userId=1").value("code").toInt(), 1);
    // The trailing comma in pics adds no third picture; the post lists two.
    EXPECT_EQ(post("/museum/app/community/interestgroup/3/post",
                   {{"userId", "1"}, {"postContent", "我的收藏"}, {"title", "水晶"}, {"pics", "upload/a.jpg,upload/b.jpg,"}})
                  .value("code").toInt(), 1);
    const QJsonArray groupPosts = get("/museum/app/community/interestgroup/3/posts?pagesize=30&currentpage=1&type=0")
                                      .value("result").toObject().value("data").toArray();
    ASSERT_FALSE(groupPosts.isEmpty());
    // The test takes the first entry of the list as the new post, so it relies on that post being
    // listed first.
    const QJsonObject mine = groupPosts[0].toObject();
    EXPECT_EQ(mine.value("title").toString(), QString("水晶"));
    EXPECT_EQ(mine.value("pics").toArray().size(), 2);
    const std::string id = std::to_string(mine.value("id").toInt());

    // A reply is addressed by the post's id in the path and counts in the post's reply total.
    EXPECT_EQ(post("/museum/app/community/interestgroup/" + id + "/reply", {{"userId", "2"}, {"replyContent", "好看"}}).value("code").toInt(), 1);
    const QJsonObject replies = get("/museum/app/community/interestgroup/" + id + "/replys?currentpage=1&pagesize=30").value("result").toObject();
    EXPECT_EQ(replies.value("total").toInt(), 1);
    EXPECT_EQ(replies.value("data")[0].toObject().value("replyContent").toString(), QString("好看"));

    // One praise per visitor and post: the second is refused with -2 and the count stays at 1.
    EXPECT_EQ(post("/museum/app/community/praise", {{"userId", "2"}, {"type", "1"}, {"postId", id}}).value("code").toInt(), 1);
    EXPECT_EQ(post("/museum/app/community/praise", {{"userId", "2"}, {"type", "1"}, {"postId", id}}).value("code").toInt(), -2);
    // Each browse adds one to browseNum. It needs no user.
    EXPECT_EQ(post("/museum/app/community/brows", {{"type", "1"}, {"postId", id}}).value("code").toInt(), 1);
    const QJsonObject detail = get("/museum/app/community/replyDetail?id=" + id + "&type=1&currentpage=1&pagesize=30").value("result").toObject();
    EXPECT_EQ(detail.value("praiseNum").toInt(), 1);
    EXPECT_EQ(detail.value("browseNum").toInt(), 1);
    EXPECT_EQ(detail.value("replyTotal").toInt(), 1);

    // Only the author may delete: visitor 2 gets -1 and the post stays.
    EXPECT_EQ(get("/museum/web/cc/interestPost/" + id + "/delete?userId=2").value("code").toInt(), -1);
    EXPECT_EQ(get("/museum/web/cc/interestPost/" + id + "/delete?userId=1").value("code").toInt(), 1);
    // After the delete, visitor 1's total still equals the number of posts listed, since all of
    // them fit in one page of 30.
    EXPECT_EQ(get("/museum/app/community/posts?userId=1&currentpage=1&pagesize=30").value("result").toObject().value("total").toInt(),
              get("/museum/app/community/posts?userId=1&currentpage=1&pagesize=30").value("result").toObject().value("data").toArray().size());
}

TEST_F(MuseumServerTest, EveryReplyOfAVisitorsListOpensThePostItAnswers)
{
    // The detail is asked for by the entry's id: reply ids must never be
    // taken for the id of another post.
    for (const char* user : {"1", "2", "4"}) {
        SCOPED_TRACE(user);
        const QJsonArray replies = get(std::string("/museum/app/community/replys?userId=") + user +
                                       "&currentpage=1&pagesize=30")
                                       .value("result").toObject().value("data").toArray();
        ASSERT_FALSE(replies.isEmpty());
        for (const QJsonValue& entry : replies) {
            const QJsonObject reply = entry.toObject();
            // The entry's own id and type are passed back unchanged, as the guide passes them, so
            // a reply must carry the id of the post it answers.
            const QJsonObject detail = get("/museum/app/community/replyDetail?id=" +
                                           std::to_string(reply.value("id").toInteger()) + "&type=" +
                                           std::to_string(reply.value("type").toInteger()) +
                                           "&currentpage=1&pagesize=30")
                                           .value("result").toObject();
            // The detail fetched must be the post the reply answers, so both titles match.
            EXPECT_EQ(detail.value("title").toString(), reply.value("title").toString())
                << reply.value("replyContent").toString().toStdString();
        }
    }
}

TEST_F(MuseumServerTest, VisitsPraiseQuizAndHuntChangeWhatIsRead)
{
    // Records a visit of visitor 3 to information point 20, dated today.
    EXPECT_EQ(post("/museum/app/museum/accounts/tours", {{"infoId", "20"}, {"mac", "m"}, {"userId", "3"}}).value("code").toInt(), 1);
    const QJsonArray tours = get("/museum/app/museum/accounts/tours?date=" + day(0) + "&userId=3").value("result").toArray();
    ASSERT_EQ(tours.size(), 1);

    // The praise count is read before the POST, which returns the new count.
    const int before = get("/museum/app/museum/pointinfos/20/praise").value("result").toInt();
    EXPECT_EQ(post("/museum/app/museum/pointinfos/20/praise", {}).value("result").toInt(), before + 1);

    // Sheet 5 has two questions, answers "B" and "A".
    EXPECT_EQ(post("/museum/app/study/questions/13/submit", {{"answer", "B"}, {"userId", "3"}, {"usedTime", "12"}}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/study/5/finished?userId=3").value("code").toInt(), -1);
    EXPECT_FALSE(get("/museum/app/study/statistics?userId=3&id=5").value("result").toObject().contains("usedTime"));
    // A wrong answer gives -2 but still finishes the sheet, which then answers with its name as
    // result.
    EXPECT_EQ(post("/museum/app/study/questions/14/submit", {{"answer", "C"}, {"userId", "3"}, {"usedTime", "8"}}).value("code").toInt(), -2);
    EXPECT_EQ(get("/museum/app/study/5/finished?userId=3").value("result").toString(), QString("禄丰龙"));
    const QJsonObject stats = get("/museum/app/study/statistics?userId=3&id=5").value("result").toObject();
    // One right answer of two gives a score of 10. The used time adds both answers: 12 + 8 = 20.
    EXPECT_EQ(stats.value("score").toInt(), 10);
    EXPECT_EQ(stats.value("usedTime").toInt(), 20);
    // reAnswer clears the sheet, so no used time remains.
    EXPECT_EQ(get("/museum/app/study/5/reAnswer?userId=3").value("code").toInt(), 1);
    EXPECT_TRUE(get("/museum/app/study/5/usedTimeList?userId=3").value("result").toArray().isEmpty());

    // Task 8 wants exhibit 18.
    EXPECT_EQ(get("/museum/app/museum/games/8/start?userId=3").value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/museum/games/8/check?userId=3&exhibitId=17").value("code").toInt(), -2);
    EXPECT_EQ(get("/museum/app/museum/games/8/check?userId=3&exhibitId=18").value("code").toInt(), 1);
    // Visitor 3's completed tasks now number one.
    EXPECT_EQ(get("/museum/app/museum/games/statistical?userId=3").value("gameTasks").toArray().size(), 1);
    bool done = false;
    // `done` stays false unless theme 3's list holds task 8 with a true status.
    for (const QJsonValue& task : get("/museum/app/museum/games/3/taskList?userId=3").value("result").toArray())
        if (task.toObject().value("id").toInt() == 8) done = task.toObject().value("status").toBool();
    EXPECT_TRUE(done);
}

// ---- HEAD, caching, upload -------------------------------------------------------------

TEST_F(MuseumServerTest, HeadGivesTheSizeOfTheGet)
{
    // Pictures, a floor map, a specimen film and a JSON path are all covered, so HEAD works for
    // files and generated answers alike.
    for (const char* path : {"/museum/upload/exhibit/1.jpg", "/museum/upload/floor/L2.png", "/museum/upload/video/specimen-1.mp4",
                             "/museum/app/museum/routes/recommend"}) {
        auto head = client->Head(path);
        auto full = client->Get(path);
        ASSERT_TRUE(head && full) << path;
        EXPECT_EQ(head->status, 200);
        EXPECT_TRUE(head->body.empty());
        // HEAD sends no body, but its Content-Length must equal the size of the body GET returns.
        EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(full->body.size())) << path;
    }
}

TEST_F(MuseumServerTest, SpecimenFilmsAreMp4WithJpegFrames)
{
    // The film's path is taken from the specimen record, so the test follows the name the guide
    // would read.
    const QJsonObject specimen = get("/museum/app/museum/specimens/1").value("result").toObject();
    const std::string path = "/museum/" + specimen.value("lookVideo").toString().toStdString();
    auto film = client->Get(path.c_str());
    ASSERT_TRUE(film);
    EXPECT_EQ(film->status, 200);
    EXPECT_EQ(film->get_header_value("Content-Type"), "video/mp4");
    const QByteArray bytes = QByteArray::fromStdString(film->body);
    // An MP4 begins with a four-byte box size, then "ftyp" and the brand "isom".
    EXPECT_EQ(bytes.mid(4, 8), QByteArray("ftypisom"));
    // After the stco box's four-byte type come one byte of version, three of flags and a four-byte
    // entry count. The first chunk offset, big-endian, therefore starts 12 bytes after the index
    // of "stco".
    const int stco = bytes.indexOf("stco");
    ASSERT_GT(stco, 0);
    const quint32 offset = qFromBigEndian<quint32>(bytes.constData() + stco + 12);
    EXPECT_EQ(bytes.mid(offset, 2), QByteArray("\xff\xd8"));  // the first frame is a JPEG
    auto unknown = client->Get("/museum/upload/video/nothing.mp4");
    // A film name the server does not know answers 404.
    EXPECT_EQ(unknown->status, 404);

    // A film named with a capital extension is served all the same.
    const QString capital = get("/museum/app/museum/specimens/15").value("result").toObject().value("lookVideo").toString();
    EXPECT_TRUE(capital.endsWith(QLatin1String(".MP4")));
    auto shouting = client->Get(("/museum/" + capital).toStdString().c_str());
    ASSERT_TRUE(shouting);
    EXPECT_EQ(shouting->status, 200);
    EXPECT_EQ(shouting->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(QByteArray::fromStdString(shouting->body).mid(4, 8), QByteArray("ftypisom"));
}

// The look-and-study page needs three study pictures to study at all. Every
// specimen's record names three, and each is served as the picture committed
// in the data's media (not a card drawn for the name).
TEST_F(MuseumServerTest, EverySpecimenServesItsThreeStudyPictures)
{
    // The data file the server reads, opened directly, so the test covers every specimen it lists.
    QFile data(QStringLiteral(MUSEUM_SOURCE_DIR "/tools/museum-server/data/exhibits.json"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QJsonArray specimens = QJsonDocument::fromJson(data.readAll()).object().value("specimens").toArray();
    ASSERT_FALSE(specimens.isEmpty());
    // The committed media folder, whose bytes each served picture must equal.
    const QDir media(QStringLiteral(MUSEUM_SOURCE_DIR "/tools/museum-server/data/media"));
    for (const QJsonValue& value : specimens) {
        const std::string id = std::to_string(value.toObject().value("id").toInt());
        SCOPED_TRACE("specimen " + id);
        const QJsonArray pictures =
            get("/museum/app/museum/specimens/" + id).value("result").toObject().value("studyPics").toArray();
        // Fewer than three pictures would leave the study page without anything to study.
        ASSERT_EQ(pictures.size(), 3);
        for (const QJsonValue& picture : pictures) {
            const QString path = picture.toString();
            SCOPED_TRACE(path.toStdString());
            auto res = client->Get(("/museum/" + path).toStdString().c_str());
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 200);
            const QByteArray bytes = QByteArray::fromStdString(res->body);
            EXPECT_FALSE(QImage::fromData(bytes).isNull());
            // The served path starts with "upload/"; dropping that prefix names the committed file
            // in the media folder.
            QFile committed(media.filePath(path.mid(QStringLiteral("upload/").size())));
            ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
            // Byte equality shows the committed file is served as it is, not re-encoded or
            // replaced by a drawn card.
            EXPECT_TRUE(committed.readAll() == bytes);
        }
    }
}

TEST_F(MuseumServerTest, TheARApplicationsDownloadPageIsAWebPage)
{
    // The AR download page is plain HTML, not an envelope.
    auto page = client->Get("/museum/pages/ar/download.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("<h1>"), std::string::npos);
}

// The web-site button and the AR launcher's download offer open the addresses
// of their settings. By default both lie on the default server, the demo
// museum of the run command, which serves them as pages, not as envelopes.
TEST_F(MuseumServerTest, TheSettingsWebPagesAreServedByTheDefaultServer)
{
    // The settings bundle's PreferenceSpecifiers map each Key to its DefaultValue. Only those two
    // fields are read.
    QFile bundle(QStringLiteral(MUSEUM_SOURCE_DIR "/resources/settings/Root.json"));
    ASSERT_TRUE(bundle.open(QIODevice::ReadOnly));
    QHash<QString, QString> defaults;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(bundle.readAll()).object().value("PreferenceSpecifiers").toArray())
        defaults.insert(entry.toObject().value("Key").toString(), entry.toObject().value("DefaultValue").toString());
    // The default of PreferenceEdition is the server address the guide uses by default.
    const QUrl server(defaults.value("PreferenceEdition"));
    ASSERT_TRUE(server.isValid());
    for (const char* key : {"MuseumWebSite", "ARDownloadPage"}) {
        SCOPED_TRACE(key);
        const QUrl page(defaults.value(QString::fromLatin1(key)));
        // Scheme, host and port must equal the server's, so the pages lie on the same default
        // server.
        EXPECT_EQ(page.scheme(), server.scheme());
        EXPECT_EQ(page.host(), server.host());
        EXPECT_EQ(page.port(), server.port());
        // Only the path is asked of the test server; the host in the setting is never contacted.
        auto res = client->Get(page.path().toStdString().c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // rfind with start 0 tests whether the body begins with the doctype.
        EXPECT_EQ(res->body.rfind("<!DOCTYPE html>", 0), 0u);
        EXPECT_NE(res->body.find("<h1>"), std::string::npos);
    }
    // The museum's page names every floor of the data.
    const std::string site = client->Get("/museum/pages/index.html")->body;
    // Each floor name is written bold with a space after it, so "L2" does not match inside "B2M"
    // and the reverse.
    for (const char* floor : {"L2", "L1", "B1", "B2M", "B2"})
        EXPECT_NE(site.find(std::string("<b>") + floor + " "), std::string::npos) << floor;
}

TEST_F(MuseumServerTest, PicturesAnswer304WhenUnchanged)
{
    // The first GET supplies the validators; both must be present for the conditional requests
    // below.
    auto first = client->Get("/museum/upload/portrait/1.png");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());
    // The same ETag answers 304 with no body.
    auto byTag = client->Get("/museum/upload/portrait/1.png", {{"If-None-Match", etag}});
    ASSERT_TRUE(byTag);
    EXPECT_EQ(byTag->status, 304);
    EXPECT_TRUE(byTag->body.empty());
    // A different ETag gets the full picture.
    auto otherTag = client->Get("/museum/upload/portrait/1.png", {{"If-None-Match", "\"stale\""}});
    EXPECT_EQ(otherTag->status, 200);
    // The same Last-Modified date answers 304 as well.
    auto byDate = client->Get("/museum/upload/portrait/1.png", {{"If-Modified-Since", modified}});
    EXPECT_EQ(byDate->status, 304);
    // A date long before the file's gets the full picture, since the file changed after it.
    auto older = client->Get("/museum/upload/portrait/1.png", {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}});
    EXPECT_EQ(older->status, 200);
}

// A group's picture is its page's banner, filled into 984 x 406 points: the
// rows that show hold the white caption whole; no stroke of it is cut off.
TEST_F(MuseumServerTest, AGroupPicturesCaptionShowsWholeOnItsBanner)
{
    // Groups 1 and 6 have captions in their pictures.
    for (const char* path : {"/museum/upload/group/1.jpg", "/museum/upload/group/6.jpg"}) {
        SCOPED_TRACE(path);
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        const QImage picture = QImage::fromData(QByteArray::fromStdString(res->body));
        ASSERT_FALSE(picture.isNull());
        const QSizeF banner(984, 406);
        // Filling the banner scales by the larger ratio, so the picture covers it and crops the
        // other way.
        const double scale = std::max(banner.width() / picture.width(), banner.height() / picture.height());
        // The rows of the picture that show. For example, a 984 x 600 picture gives scale max(1,
        // 406 / 600) = 1, and shown = 406. Then top = floor(194 / 2) = 97 and bottom = ceil(1006 /
        // 2) = 503.
        const double shown = banner.height() / scale;
        const int top = int(std::floor((picture.height() - shown) / 2));
        const int bottom = int(std::ceil((picture.height() + shown) / 2));
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Near-white pixels, above 225 in each channel, are taken as the caption.
                if (c.red() > 225 && c.green() > 225 && c.blue() > 225)
                    ++(y >= top && y < bottom ? inside : outside);
            }
        }
        // More than 100 caption pixels must show, and none may lie in the cropped rows.
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside, 0);
    }
}

TEST_F(MuseumServerTest, AnUploadedPictureComesBackByteForByte)
{
    // A flat image saved at quality 100 makes a small, valid JPEG whose exact bytes can be
    // compared.
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    // The file goes in the multipart field "imgfile", with a client file name and type.
    auto res = client->Post("/museum/api/museum/addImg/community",
                            httplib::MultipartFormDataItems{{"imgfile", jpeg.toStdString(), "testImage1.jpg", "image/jpeg"}});
    ASSERT_TRUE(res);
    const QJsonObject reply = parse(res->body);
    ASSERT_EQ(reply.value("code").toInt(), 1);
    const std::string path = reply.value("result").toString().toStdString();
    // The returned path starts with "upload/" and is served under /museum/.
    EXPECT_EQ(path.rfind("upload/", 0), 0u);
    auto back = client->Get(("/museum/" + path).c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
    // The stored file is the uploaded bytes unchanged.
    EXPECT_EQ(back->body, jpeg.toStdString());

    // The client's file name never becomes a path on the server.
    auto escaping = client->Post("/museum/api/museum/addImg/community",
                                 httplib::MultipartFormDataItems{{"imgfile", jpeg.toStdString(), "../../escape.jpg", "image/jpeg"}});
    ASSERT_EQ(parse(escaping->body).value("code").toInt(), 1);
    const QDir uploads(server->uploadDir());
    // The folder holds just the two uploads: the first, and the one with the climbing name.
    EXPECT_EQ(uploads.entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFile::exists(uploads.filePath("../../escape.jpg")));
    EXPECT_FALSE(parse(escaping->body).value("result").toString().contains("escape"));

    // An empty file is refused with -1.
    auto empty = client->Post("/museum/api/museum/addImg/community",
                              httplib::MultipartFormDataItems{{"imgfile", "", "testImage1.jpg", "image/jpeg"}});
    EXPECT_EQ(parse(empty->body).value("code").toInt(), -1);
    // Text content is refused even with an image type and a JPEG field.
    auto notPicture = client->Post("/museum/api/museum/addImg/community",
                                   httplib::MultipartFormDataItems{{"imgfile", "#!/bin/sh\n", "../../x.sh", "image/jpeg"}});
    EXPECT_EQ(parse(notPicture->body).value("code").toInt(), -1);

    // A picture whose file is lost on the way in (a fault, set here over the
    // control path) is refused as the museum refuses an upload without one;
    // what was sent is recorded as it came.
    ASSERT_EQ(post("/__control/fault", {{"path", "museum/api/museum/addImg/community"}, {"mode", "nofiles"}, {"times", "1"}})
                  .value("code")
                  .toInt(),
              1);
    // Clears the log so that it holds only the upload below; the control request made just before
    // is not counted.
    server->clearRequests();
    auto lost = client->Post("/museum/api/museum/addImg/community",
                             httplib::MultipartFormDataItems{{"imgfile", jpeg.toStdString(), "testImage1.jpg", "image/jpeg"}});
    ASSERT_TRUE(lost);
    EXPECT_EQ(parse(lost->body).value("code").toInt(), -1);
    EXPECT_EQ(parse(lost->body).value("msg").toString(), QStringLiteral("没有收到图片"));
    // The refused upload wrote nothing.
    EXPECT_EQ(uploads.entryList(QDir::Files).size(), 2);
    ASSERT_EQ(server->requests().size(), 1u);
    // The log records the field names of the files as the request sent them, even though the fault
    // dropped the file.
    EXPECT_EQ(server->requests()[0].files, QStringList{QStringLiteral("imgfile")});
    // The fault is used up, so the same upload now succeeds.
    auto again = client->Post("/museum/api/museum/addImg/community",
                              httplib::MultipartFormDataItems{{"imgfile", jpeg.toStdString(), "testImage1.jpg", "image/jpeg"}});
    ASSERT_TRUE(again);
    EXPECT_EQ(parse(again->body).value("code").toInt(), 1);
}

// ---- faults ---------------------------------------------------------------------------

TEST_F(MuseumServerTest, FaultsChangeTheAnswerOfOnePath)
{
    const std::string path = "/museum/bg/extinction";
    // Fault paths have no leading slash.
    server->setFault("museum/bg/extinction", Fault::withCode(-5, "维护中"));
    QJsonObject reply = get(path);
    EXPECT_EQ(reply.value("code").toInt(), -5);
    EXPECT_EQ(reply.value("msg").toString(), QString("维护中"));
    EXPECT_EQ(get("/museum/app/museum/routes/recommend").value("code").toInt(), 1);  // other paths are untouched

    // The nulls fault keeps code 1 but sets the result's fields to null.
    server->setFault("museum/bg/extinction", Fault::nulls());
    reply = get(path);
    EXPECT_EQ(reply.value("code").toInt(), 1);
    const QJsonObject first = reply.value("result")[0].toObject();
    EXPECT_TRUE(first.value("name").isNull());
    EXPECT_TRUE(first.value("x").isNull());

    // The malformed fault's body is not valid JSON, so the client is used directly instead of
    // get(), which would fail on it.
    server->setFault("museum/bg/extinction", Fault::malformed());
    auto malformed = client->Get(path.c_str());
    ASSERT_TRUE(malformed);
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(malformed->body), &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);

    // A status fault answers with that status and an HTML type, not an envelope.
    server->setFault("museum/bg/extinction", Fault::status(503));
    auto failing = client->Get(path.c_str());
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 503);
    EXPECT_EQ(failing->get_header_value("Content-Type"), "text/html");

    // The client does not follow redirects here, so it sees the 302 and its Location.
    server->setFault("museum/bg/extinction", Fault::redirect("http://elsewhere.example/museum/bg/extinction"));
    auto moved = client->Get(path.c_str());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "http://elsewhere.example/museum/bg/extinction");

    server->setFault("museum/bg/*", Fault::delay(300));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(get(path).value("code").toInt(), 1);
    EXPECT_GE(timer.elapsed(), 250);

    // Clearing the exact path leaves the wildcard fault in place, so the drop still applies and no
    // response arrives.
    server->setFault("museum/bg/*", Fault::drop());
    server->clearFault("museum/bg/extinction");
    auto dropped = client->Get(path.c_str());
    EXPECT_FALSE(dropped);

    // clearFaults removes wildcard faults as well.
    server->clearFaults();
    EXPECT_EQ(get(path).value("code").toInt(), 1);
}

TEST_F(MuseumServerTest, AnEmptyAnswerSucceedsAndListsNothing)
{
    struct Row {
        // The fault pattern the empty fault is set on.
        const char* path;
        // The request that pattern must catch.
        const char* url;
    };
    // Covers a wildcard on a path with a plain array result and an exact path with a page result.
    const Row rows[] = {
        {"museum/app/museum/book/*", "/museum/app/museum/book/1/bookList"},
        {"museum/web/book/films/findFilmList", "/museum/web/book/films/findFilmList?type=0&currentpage=1&pagesize=10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        server->setFault(row.path, Fault::empty());
        const QJsonObject reply = get(row.url);
        EXPECT_EQ(reply.value("code").toInt(), 1);
        const QJsonValue result = reply.value("result");
        // A plain list must be empty. A page must have empty data and a total of 0.
        if (result.isArray()) {
            EXPECT_TRUE(result.toArray().isEmpty());
        } else {
            EXPECT_TRUE(result.toObject().value("data").toArray().isEmpty());
            // The default of -1 makes a missing total fail instead of reading as 0.
            EXPECT_EQ(result.toObject().value("total").toInt(-1), 0);
        }
        // Cleared in each round so that the next row sees only its own fault.
        server->clearFaults();
    }
    // With the faults cleared, visitor 1's bookings come back.
    EXPECT_FALSE(get("/museum/app/museum/book/1/bookList").value("result").toArray().isEmpty());
    // Over the control path, mode "empty" without `times` keeps applying until cleared.
    EXPECT_EQ(post("/__control/fault", {{"path", "museum/bg/extinction"}, {"mode", "empty"}}).value("code").toInt(), 1);
    EXPECT_TRUE(get("/museum/bg/extinction").value("result").toArray().isEmpty());
}

TEST_F(MuseumServerTest, AFaultCanLastForSomeRequestsOnly)
{
    // `times` 2: the first two requests get code 0, and the third gets the normal answer.
    Fault fault = Fault::withCode(0, "坏了");
    fault.times = 2;
    server->setFault("museum/app/museum/book/personTypes", fault);
    EXPECT_EQ(get("/museum/app/museum/book/personTypes").value("code").toInt(), 0);
    EXPECT_EQ(get("/museum/app/museum/book/personTypes").value("code").toInt(), 0);
    EXPECT_EQ(get("/museum/app/museum/book/personTypes").value("code").toInt(), 1);
}

TEST_F(MuseumServerTest, FaultsCanBeSetOverTheControlPath)
{
    // Mode "code" takes its code and msg from the form.
    EXPECT_EQ(post("/__control/fault", {{"path", "museum/app/message/47"}, {"mode", "code"}, {"code", "-9"}, {"msg", "无消息"}}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/message/47").value("code").toInt(), -9);
    EXPECT_EQ(post("/__control/clear", {}).value("code").toInt(), 1);
    EXPECT_EQ(get("/museum/app/message/47").value("code").toInt(), 1);
    // An unknown mode, a status fault with code 200, and a redirect whose location holds CR LF are
    // each refused with 400.
    for (const httplib::Params& params :
         {httplib::Params{{"path", "x"}, {"mode", "explode"}}, httplib::Params{{"path", "x"}, {"mode", "status"}, {"code", "200"}},
          httplib::Params{{"path", "x"}, {"mode", "redirect"}, {"location", "http://a/\r\nSet-Cookie: b"}}}) {
        auto bad = client->Post("/__control/fault", params);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400);
    }
    // The last logged request is the GET of message 47, so the control requests made since then
    // are not in the log.
    const QJsonArray seen = get("/__control/requests").value("result").toArray();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last().toObject().value("path").toString(), QString("museum/app/message/47"));
    // A wildcard 404 fault answers for any file under museum/images.
    EXPECT_EQ(post("/__control/fault", {{"path", "museum/images/*"}, {"mode", "status"}, {"code", "404"}}).value("code").toInt(), 1);
    auto taken = client->Get("/museum/images/anything.jpg");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 404);
}

// With default options, /__control is an unknown path (404) and sets no fault, and no inside base
// is opened.
TEST(MuseumServerControl, ControlPathIsOffUnlessEnabled)
{
    MuseumServer server;
    ASSERT_TRUE(server.start());
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Post("/__control/fault", httplib::Params{{"path", "museum/bg/extinction"}, {"mode", "drop"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    auto normal = client.Get("/museum/bg/extinction");
    ASSERT_TRUE(normal);
    EXPECT_EQ(parse(normal->body).value("code").toInt(), 1);
    EXPECT_TRUE(server.insideBaseUrl().isEmpty());
}

// No gtest fixture: a separate server with default options, stopped at the end of the test.
TEST(MuseumServerLifecycle, QtClientReadsItAndStopIsQuick)
{
    // The guide's own HTTP stack (gzip, keep-alive) against the server, then
    // a stop that must not wait for the client's idle connection.
    MuseumServer server;
    ASSERT_TRUE(server.start());
    QNetworkAccessManager manager;
    // baseUrl ends with a slash, since the path is appended without one.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(server.baseUrl() + "museum/app/museum/routes/recommend"))));
    // Waits until the Qt reply finishes; the test fails if it never does.
    ASSERT_TRUE(testsupport::waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(QJsonDocument::fromJson(reply->readAll()).object().value("code").toInt(), 1);
    QElapsedTimer timer;
    timer.start();
    // The manager keeps its idle connection open, and the stop must still return within 500 ms.
    server.stop();
    EXPECT_LT(timer.elapsed(), 500);
    EXPECT_FALSE(server.isRunning());
}

// Twenty rounds of a start followed at once by a stop. Each must leave the server not running.
TEST(MuseumServerLifecycle, StopRightAfterStartEnds)
{
    for (int i = 0; i < 20; ++i) {
        museumserver::Options options;
        options.insidePort = 0;
        MuseumServer server(options);
        ASSERT_TRUE(server.start());
        server.stop();
        EXPECT_FALSE(server.isRunning());
    }
}

// A user's own file in the upload folder must survive a reset.
TEST(MuseumServerLifecycle, ResetRemovesOnlyTheServersOwnUploads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile mine(QDir(folder.path()).filePath("holiday.jpg"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("not the server's");
    mine.close();

    // Before start there is no folder: nothing is removed, not even from
    // the working directory.
    const QString workingDir = QDir::currentPath();
    // The working directory is set to the folder, so that a reset before start would touch
    // holiday.jpg if it used relative paths. It returns false and removes nothing.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    MuseumServer early;
    EXPECT_FALSE(early.reset());
    // Restored before the check, so later tests run in the original directory.
    QDir::setCurrent(workingDir);
    EXPECT_TRUE(mine.exists());

    museumserver::Options options;
    // Uploads go into the folder that already holds holiday.jpg.
    options.uploadDir = folder.path();
    MuseumServer server(options);
    ASSERT_TRUE(server.start());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    httplib::Client client("127.0.0.1", server.port());
    // PNG bytes under a .jpg name and a JPEG type are accepted; only the content is checked as a
    // picture.
    auto res = client.Post("/museum/api/museum/addImg/community",
                           httplib::MultipartFormDataItems{{"imgfile", png.toStdString(), "testImage1.jpg", "image/jpeg"}});
    ASSERT_TRUE(res);
    ASSERT_EQ(parse(res->body).value("code").toInt(), 1);
    // The folder holds holiday.jpg and the one upload.
    ASSERT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(server.reset());
    // Reset removes the upload and leaves exactly holiday.jpg.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"holiday.jpg"});
}

TEST(MuseumServerLifecycle, ATakenPortFailsToStart)
{
    MuseumServer first;
    ASSERT_TRUE(first.start());
    museumserver::Options options;
    // Asking for the port the first server holds makes start fail, with an error text explaining
    // why.
    options.port = first.port();
    MuseumServer second(options);
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.error().isEmpty());
}

// ---- bad input -------------------------------------------------------------------------

TEST_F(MuseumServerTest, UnknownPathsAnswer404WithAMessage)
{
    // A known prefix without its ending, such as floors/1, is unknown too. A 404 still carries a
    // JSON msg.
    for (const char* path : {"/museum/app/museum/nothing", "/elsewhere", "/museum/app/museum/floors/1"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_FALSE(parse(res->body).value("msg").toString().isEmpty()) << path;
    }
}

TEST_F(MuseumServerTest, MalformedValuesAnswerAFailureEnvelope)
{
    // A non-numeric floor, a floor beyond the five, a word for a date, a letter for a booking
    // user, a word for a type, a word for x, and custom route fields sent as a GET query. Each
    // answers code -1 with status 200 through get().
    for (const char* path : {"/museum/app/museum/floors/abc/pointinfos?userId=0&mac=", "/museum/app/museum/floors/9/pointinfos",
                                   "/museum/app/museum/accounts/tours?date=yesterday&userId=1", "/museum/app/museum/book/x/bookList",
                                   "/museum/web/book/films/findFilmList?type=zero&currentpage=1&pagesize=10&date=2026-01-01",
                                   "/museum/app/museum/routes/publics?fCode=2&x=left&y=1", "/museum/app/museum/routes/customroute?x=1&y=1&fCode=2&routs=1;2&isIn=1"}) {
        const QJsonObject reply = get(path);
        EXPECT_EQ(reply.value("code").toInt(), -1) << path;
        EXPECT_FALSE(reply.value("msg").toString().isEmpty()) << path;
    }
}

TEST_F(MuseumServerTest, RawGarbageGets4xxAndTheServerCarriesOn)
{
    // Binary noise, a method without a path, an unknown HTTP version, a negative length, a
    // 20000-character path, a bad chunk size and a 20000-character header.
    const QList<QByteArray> garbage = {
        QByteArray("\x00\x01\x02\xff\xfe garbage\r\n\r\n", 18),
        "GET\r\n\r\n",
        "GET /museum/bg/extinction HTTP/9.9\r\nHost: x\r\n\r\n",
        "POST /museum/app/museum/book/preorder HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
        "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
        "POST /museum/app/museum/book/preorder HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nuserId=1\r\n",
        "GET /museum/bg/extinction HTTP/1.1\r\nHost: x\r\nX: " + QByteArray(20000, 'x') + "\r\n\r\n",
    };
    for (const QByteArray& bytes : garbage) {
        const QByteArray answer = rawExchange(server->port(), bytes);
        // Closing without answering is accepted. Anything sent must be a 4xx status line.
        if (!answer.isEmpty()) {
            EXPECT_TRUE(answer.startsWith("HTTP/1.1 4")) << answer.left(60).toStdString();
        }
    }
    // After all of them, the shared server still answers normally.
    EXPECT_EQ(get("/museum/bg/extinction").value("code").toInt(), 1);
}

TEST_F(MuseumServerTest, NoPathReachesFilesOutsideItsFolders)
{
    // Literal and percent-encoded climbs out of the upload folders, sent raw so that the path is
    // not normalised before it arrives.
    for (const QByteArray& path : {QByteArray("/museum/upload/../../../../etc/passwd"), QByteArray("/museum/upload/visitor/..%2f..%2f..%2fetc%2fpasswd"),
                                  QByteArray("/museum/upload/video/..%2f..%2fdata%2faccounts.json"), QByteArray("/museum/upload/%2e%2e/accounts.json"),
                                  QByteArray("/museum/upload/video/../../accounts.mp4")}) {
        // Connection: close lets the server end the exchange, so rawExchange returns without
        // waiting out its timeouts.
        const QByteArray answer = rawExchange(server->port(), "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 4")) << path.toStdString() << " " << answer.left(40).toStdString();
        // Neither "root:" nor "pwdMd5" may appear anywhere in the answer, whatever its status.
        EXPECT_FALSE(answer.contains("root:")) << path.toStdString();
        EXPECT_FALSE(answer.contains("pwdMd5")) << path.toStdString();
    }
}

// ---- second base and the version record ----------------------------------------------------

TEST_F(MuseumServerTest, TheInMuseumBaseServesTheSameData)
{
    // The fixture's `insidePort` 0 gave a real second port, different from the outside one.
    ASSERT_GT(server->insidePort(), 0);
    EXPECT_NE(server->insidePort(), server->port());
    httplib::Client inside("127.0.0.1", server->insidePort());
    // The praise is added through the outside port. Both bases must then read the same count.
    post("/museum/app/museum/pointinfos/30/praise", {});
    auto outsideCount = client->Get("/museum/app/museum/pointinfos/30/praise");
    auto insideCount = inside.Get("/museum/app/museum/pointinfos/30/praise");
    ASSERT_TRUE(outsideCount && insideCount);
    EXPECT_EQ(parse(insideCount->body).value("result").toInt(), parse(outsideCount->body).value("result").toInt());
    // The last logged request, the inside GET, is marked as having come through the inside base.
    EXPECT_TRUE(server->requests().back().inside);
}

TEST_F(MuseumServerTest, VersionRecordNeedsAToken)
{
    // A query with a token gives the version record itself.
    auto res = client->Get("/api/v2/app/version/museum-guide?token=9d2b6e04a7c15f83b0e29d46c71a5f08e3b2d694");
    ASSERT_TRUE(res);
    const QJsonObject record = parse(res->body);
    EXPECT_FALSE(record.value("versionShort").toString().isEmpty());
    EXPECT_FALSE(record.value("changelog").toString().isEmpty());
    EXPECT_TRUE(record.value("update_url").toString().startsWith("https://"));
    // The record has no code field: it is not wrapped in an envelope.
    EXPECT_FALSE(record.contains("code"));
    auto missing = client->Get("/api/v2/app/version/museum-guide");
    // Without a token the answer is 401.
    EXPECT_EQ(missing->status, 401);
}

} // namespace
