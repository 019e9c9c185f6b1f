// A request that fails says so on the console, one line naming its address
// and what broke it, whether or not the visitor is shown anything: the map's
// bookings and a tour's post are asked in the background, and their failures
// had said nothing, so that a keeper could not tell a broken server from a
// sound one. Asked again every few seconds and failing the same way, a
// request is said once a minute.
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"
#include "ScriptedServer.h"

#include "app/RemoteImageLoader.h"
#include "service/RemoteImageSize.h"
#include "service/Transfer.h"

#include <QTcpServer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// A loopback address nothing listens on.
QUrl refusingURL(const QString& pathAndQuery)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const quint16 port = closed.serverPort();
    closed.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
}

// Every answer a chunked body whose chunk size is no number.
testsupport::ScriptedServer::Author brokenChunks()
{
    return [](const std::string&) {
        return testsupport::ScriptedServer::Script("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                                   "Transfer-Encoding: chunked\r\n\r\nzz\r\n{\"code\":1}\r\n0\r\n\r\n");
    };
}

// Each answer broken off shorter of its length than the one before: the
// network layer's text of it changes with every try ("transfer closed with
// 90 bytes remaining to read", then 80).
testsupport::ScriptedServer::Author brokenOffShorterEachTime()
{
    auto answered = std::make_shared<std::atomic<int>>(0);
    return [answered](const std::string&) {
        const int sent = 10 * (1 + answered->fetch_add(1) % 9);
        return testsupport::ScriptedServer::Script(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n", "x", sent);
    };
}

TestHttpServer::Reply held()
{
    TestHttpServer::Reply reply;
    reply.body = R"({"code":1})";
    reply.hold = true;
    return reply;
}

} // namespace

class FailureLinesTest : public ServiceTest {
protected:
    void TearDown() override
    {
        testsupport::setRequestTimeout(0);
        ServiceTest::TearDown();
    }
};

TEST_F(FailureLinesTest, ABackgroundRequestThatFailsIsSaidOnceAMinute)
{
    testsupport::ScriptedServer broken(brokenChunks());
    ASSERT_NE(broken.port(), 0);
    testsupport::ScriptedServer brokenOff(brokenOffShorterEachTime());
    ASSERT_NE(brokenOff.port(), 0);
    server.setReply("/accounts/tours?pwd=secret", held());
    TestHttpServer::Reply proxyPage;
    proxyPage.status = 503;
    proxyPage.body = "<html><body><h1>Service Unavailable</h1></body></html>";
    proxyPage.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    server.setReply("/book/2/mapDisplay?pwd=secret", proxyPage);
    TestHttpServer::Reply busy;
    busy.status = 500;
    busy.body = R"({"code":-4,"msg":"服务器繁忙"})";
    server.setReply("/book/3/mapDisplay?pwd=secret", busy);
    testsupport::setRequestTimeout(0.3);
    const struct {
        const char* name;
        QUrl url;
        bool post;
        const char* says;
    } cases[] = {
        {"broken chunked framing",
         QUrl(QStringLiteral("http://127.0.0.1:%1/book/1/mapDisplay?pwd=secret").arg(broken.port())), false,
         "request error code:1 request error: "},
        {"quiet past its time-out", server.url(QStringLiteral("/accounts/tours?pwd=secret")), true,
         "request error code:2 request error: "},
        {"connection refused", refusingURL(QStringLiteral("/book/1/mapDisplay?pwd=secret")), false,
         "request error code:1 request error: "},
        {"broken off, its text's figures changing",
         QUrl(QStringLiteral("http://127.0.0.1:%1/book/5/mapDisplay?pwd=secret").arg(brokenOff.port())), false,
         "request error code:1 request error: "},
        // Answered, but with an error status whose reply was refused.
        {"a proxy's error page", server.url(QStringLiteral("/book/2/mapDisplay?pwd=secret")), false,
         "request error: "},
        {"a server's 500", server.url(QStringLiteral("/book/3/mapDisplay?pwd=secret")), false, "request error: "},
    };
    for (const auto& [name, url, post, says] : cases) {
        SCOPED_TRACE(name);
        const auto fail = [&, url = url, post = post] {
            Calls calls;
            auto request =
                DataManager::requestWithURL(url, [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
            request->setShowError(false);
            if (post)
                request->setPostValue(QStringLiteral("id"), QStringLiteral("7"));
            request->startAsynchronous();
            EXPECT_TRUE(calls.waitFor());
            EXPECT_EQ(calls.oks, std::vector<bool>{false});
            server.release();
        };
        testsupport::ConsoleCapture console;
        fail();
        const std::string bare = Transfer::bareAddress(url).toStdString();
        ASSERT_THAT(console.warnings(), ElementsAre(AllOf(HasSubstr(std::string(says) + bare + " "),
                                                          Not(HasSubstr("secret")))));
        EXPECT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(messages().empty());

        clock.advance(50);
        fail();
        EXPECT_EQ(console.warnings().size(), 1u);

        // A minute after the line, not after the last failure.
        clock.advance(11);
        fail();
        const auto lines = console.warnings();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[1], HasSubstr(std::string(says) + bare + " "));
        settle();
    }

    // The museum answering with a code of its own (a message for the
    // visitor) is no failure of the server's.
    server.setJson("/book/4/mapDisplay", R"({"code":-4,"msg":"服务器繁忙"})");
    testsupport::ConsoleCapture console;
    Calls calls;
    auto request = DataManager::requestWithURL(server.url(QStringLiteral("/book/4/mapDisplay")),
                                               [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->setShowError(false);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_THAT(console.warnings(), IsEmpty());
}

// Whoever made the request and however it went out: a plain request, a
// batch's member (its size asked first), a picture asked for, a picture's
// size probe. A picture is told once for its address in the run; a request
// cancelled, one whose transfer the program ended and one for no address at
// all (a record with no picture) say nothing.
TEST_F(FailureLinesTest, EveryRequestThatFailsSaysItOnce)
{
    testsupport::ScriptedServer broken(brokenChunks());
    ASSERT_NE(broken.port(), 0);
    const auto brokenAt = [&](const char* path) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(broken.port()).arg(QLatin1String(path)));
    };
    const QUrl refusedPicture = refusingURL(QStringLiteral("/museum/p.jpg?v=2"));
    const QUrl refusedProbe = refusingURL(QStringLiteral("/museum/q.png?v=2"));
    server.setJson("/fine", R"({"code":1})");
    server.setReply("/slow", held());
    const auto ask = [](const QUrl& url) {
        auto request = DataRequest::requestWithURL(url);
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return request->isFinished(); }));
    };
    const struct {
        const char* name;
        std::function<void()> act;
        QUrl address;             // named by the one line
        const char* says;         // the piece before the address
        size_t linesAfterAMinute; // a picture's line is its address's for the run
    } cases[] = {
        {"a plain request", [&] { ask(brokenAt("/book/1/mapDisplay")); }, brokenAt("/book/1/mapDisplay"),
         "request error code:1 request error: ", 2},
        {"a batch's member",
         [&] {
             auto queue = DataQueue::queue();
             queue->setRequests({DataRequest::requestWithURL(server.url(QStringLiteral("/fine"))),
                                 DataRequest::requestWithURL(brokenAt("/book/2/mapDisplay"))});
             queue->setShowAccurateProgress(true);
             bool failed = false;
             queue->setRequestFailedBlock([&](const DataRequestPtr&) { failed = true; });
             queue->go();
             EXPECT_TRUE(testsupport::waitFor([&] { return failed; }));
         },
         brokenAt("/book/2/mapDisplay"), "request error code:1 request error: ", 2},
        {"a picture asked for", [&] { ask(refusedPicture); }, refusedPicture, "the picture at ", 1},
        {"a picture's size probe",
         [&] {
             bool told = false;
             RemoteImageSize::requestSizeFor(refusedProbe, [&](const QUrl&, const QSizeF& size) {
                 EXPECT_TRUE(size.isEmpty());
                 told = true;
             });
             EXPECT_TRUE(testsupport::waitFor([&] { return told; }));
         },
         refusedProbe, "the picture at ", 1},
    };
    for (const auto& [name, act, address, says, linesAfterAMinute] : cases) {
        SCOPED_TRACE(name);
        testsupport::ConsoleCapture console;
        act();
        ASSERT_THAT(console.warnings(), ElementsAre(AllOf(HasSubstr(says + Transfer::bareAddress(address).toStdString()),
                                                          Not(HasSubstr("v=2")))));
        act();
        EXPECT_EQ(console.warnings().size(), 1u);
        clock.advance(61);
        act();
        EXPECT_EQ(console.warnings().size(), linesAfterAMinute);
        settle();
    }

    testsupport::ConsoleCapture console;
    for (const bool byTheProgram : {false, true}) {
        auto request = DataRequest::requestWithURL(server.url(QStringLiteral("/slow")));
        request->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
        if (byTheProgram)
            Transfer::cancelAll();
        else
            request->cancel();
        ASSERT_TRUE(testsupport::waitFor([&] { return request->isFinished(); }));
        server.release();
    }
    ask(QUrl());
    EXPECT_THAT(console.warnings(), IsEmpty());
}

namespace {

TestHttpServer::Reply movedTo(const QUrl& place)
{
    TestHttpServer::Reply moved;
    moved.status = 302;
    moved.headers.append({"Location", place.toEncoded()});
    return moved;
}

TestHttpServer::Reply page(int status)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = "<html><body><h1>Not here</h1></body></html>";
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return reply;
}

// A picture load's target, told of its end.
struct LoadTarget {
    bool done = false;
    static void success(void* target, const platform::Image&, const QUrl&)
    {
        static_cast<LoadTarget*>(target)->done = true;
    }
    static void failure(void* target, const RemoteImageError&, const QUrl&)
    {
        static_cast<LoadTarget*>(target)->done = true;
    }
};

// The picture at `url` asked the ways the guide asks for one: the picture
// loader, a size probe, a picture request and a batch of them (its size
// asked first). Returns once each has ended.
void askForPictureEveryWay(const QUrl& url, const QString& path)
{
    auto target = std::make_shared<LoadTarget>();
    QVRemoteImageLoader::sharedLoader()->loadImageWithURL(url, target, &LoadTarget::success, &LoadTarget::failure);
    bool probed = false;
    RemoteImageSize::requestSizeFor(url, [&](const QUrl&, const QSizeF&) { probed = true; });
    bool one = false;
    DataRequestPtr request = DataManager::loadPicWithPath(path, [&](platform::Image, bool) { one = true; });
    request->setShowError(false);
    request->startAsynchronous();
    bool batch = false;
    DataQueuePtr queue =
        DataManager::loadPicsWithPaths({path}, [&](const QList<DataManager::LoadedPicture>&, bool) { batch = true; });
    queue->setShowError(false);
    queue->setShowAccurateProgress(true);
    queue->go();
    EXPECT_TRUE(testsupport::waitFor([&] { return target->done && probed && one && batch; }));
}

} // namespace

// A picture the server answers with an error status (taken away: 404) or
// with a page that is no picture fails, whoever asked for it: its address
// gets its one line of the run with why. A 404 had said nothing, through
// any of the ways a picture is asked for.
TEST_F(FailureLinesTest, APictureAnsweredWithAnErrorStatusIsSaidWithIt)
{
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    TestHttpServer::Reply emptyGone;
    emptyGone.status = 410;
    const struct {
        const char* name;
        TestHttpServer::Reply reply;
        const char* says;
    } cases[] = {
        {"taken away", page(404), "answered with HTTP status 404"},
        {"a server's error", page(500), "answered with HTTP status 500"},
        {"gone, with no body", emptyGone, "answered with HTTP status 410"},
        {"a page in its place", page(200), "is no picture"},
    };
    int n = 0;
    for (const auto& [name, reply, says] : cases) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral("pictures/%1.jpg").arg(++n);
        server.setReply("/museum/" + path.toLatin1(), reply);
        const QUrl url = server.url(QStringLiteral("/museum/") + path);
        testsupport::ConsoleCapture console;
        askForPictureEveryWay(url, path);
        clock.advance(61);
        askForPictureEveryWay(url, path);
        EXPECT_THAT(console.warnings(),
                    ElementsAre(AllOf(HasSubstr("the picture at " + Transfer::bareAddress(url).toStdString() + ": "),
                                      HasSubstr(says))));
        settle();
    }
}

// Every line a failure of an answer's gets is said once a minute, the lines
// its transfer says itself (a redirect refused, a body cut at its bound) and
// the line of an answer that could not be read as those of a failed
// request: the map asks for a floor's bookings from two screens at once as
// it starts, and had said a refused redirect twice, then again at every
// later ask. The other host is never asked.
TEST_F(FailureLinesTest, ATransfersOwnLinesAreSaidOnceAMinute)
{
    TestHttpServer elsewhere;
    TestHttpServer::Reply endless;
    endless.stream = -1;
    const struct {
        const char* name;
        const char* path;
        TestHttpServer::Reply reply;
        const char* category;
    } cases[] = {
        {"redirected to another host", "/book/1/mapDisplay",
         movedTo(elsewhere.url(QStringLiteral("/book/1/mapDisplay"))), "museum.transfer"},
        {"redirected in a loop", "/book/2/mapDisplay", movedTo(server.url(QStringLiteral("/book/2/mapDisplay"))),
         "museum.transfer"},
        {"cut at its bound", "/book/3/mapDisplay", endless, "museum.transfer"},
        {"an answer that cannot be read", "/book/4/mapDisplay", page(200), "museum.request.cache"},
    };
    for (const auto& [name, path, reply, category] : cases) {
        SCOPED_TRACE(name);
        server.setReply(path, reply);
        const QUrl url = server.url(QString::fromLatin1(path));
        // Two at once, as the map's screens ask at the start.
        const auto ask = [&, url = url](int times) {
            Calls calls;
            std::vector<DataRequestPtr> requests;
            for (int i = 0; i < times; ++i) {
                requests.push_back(
                    DataManager::requestWithURL(url, [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); }));
                requests.back()->setShowError(false);
            }
            for (const auto& request : requests)
                request->startAsynchronous();
            EXPECT_TRUE(calls.waitFor(times));
            EXPECT_EQ(calls.oks, std::vector<bool>(size_t(times), false));
        };
        testsupport::ConsoleCapture console;
        ask(2);
        ASSERT_THAT(console.warnings(), ElementsAre(HasSubstr(Transfer::bareAddress(url).toStdString())));
        EXPECT_EQ(console.lines()[0].category, QLatin1String(category));
        clock.advance(50);
        ask(1);
        EXPECT_EQ(console.warnings().size(), 1u);
        clock.advance(11);
        ask(1);
        EXPECT_EQ(console.warnings().size(), 2u);
        settle();
    }
    EXPECT_EQ(elsewhere.total(), 0);
}

// The password recovery asks by the visitor's account, in the address's
// path: a phone number or a mail address, which no console line may hold.
// Every line about the request shows that part as "…", however it fails:
// the request's own, its refused answer's, its transfer's (a redirect
// refused, a body cut) and the unreadable answer's.
TEST_F(FailureLinesTest, ThePasswordRecoverysLinesHoldNoAccount)
{
    TestHttpServer elsewhere;
    TestHttpServer::Reply endless;
    endless.stream = -1;
    TestHttpServer::Reply busy;
    busy.status = 500;
    busy.body = R"({"code":-4,"msg":"服务器繁忙"})";
    const QString accounts[] = {QStringLiteral("13800138000"), QStringLiteral("visitor@example.org"),
                                QStringLiteral("a%2Fb c@example.org")};
    const struct {
        const char* name;
        std::function<TestHttpServer::Reply(const QUrl&)> reply; // none: the server is down
    } failures[] = {
        {"the server down", nullptr},
        {"a server's 500", [&](const QUrl&) { return busy; }},
        {"a page that is no answer", [](const QUrl&) { return page(200); }},
        {"cut at its bound", [&](const QUrl&) { return endless; }},
        {"redirected to another host",
         [&](const QUrl& url) { return movedTo(elsewhere.url(url.path(QUrl::FullyEncoded))); }},
        {"redirected in a loop", [](const QUrl& url) { return movedTo(url); }},
    };
    for (const QString& account : accounts) {
        for (const auto& [name, reply] : failures) {
            SCOPED_TRACE(account.toStdString() + ", " + name);
            DataManager::shareDataManager().setServerAddress(reply ? server.url(QStringLiteral("/")).toString()
                                                                   : refusingURL(QStringLiteral("/")).toString());
            auto user = std::make_shared<User>();
            user->account = account;
            bool done = false;
            DataRequestPtr request = DataManager::findPasswordWithUser(user, [&](bool, bool) { done = true; });
            request->setShowError(false);
            if (reply)
                server.setReply(request->url().path(QUrl::FullyEncoded).toLatin1(), reply(request->url()));
            testsupport::ConsoleCapture console;
            request->startAsynchronous();
            ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
            const auto warnings = console.warnings();
            ASSERT_THAT(warnings, ElementsAre(HasSubstr("/accounts/…/getPassword")));
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(account));
            for (const auto& line : console.lines()) {
                EXPECT_FALSE(line.text.contains(account) || line.text.contains(encoded)) << line.text.toStdString();
            }
            // The same failure for another visitor is the same line.
            clock.advance(61);
        }
    }
    EXPECT_EQ(elsewhere.total(), 0);
}

// An address is percent-encoded, and "%2F" reads as a place of the line's
// own text ("%2") where it is filled in piece by piece: every line gives the
// address as it is, and the network's text as it came.
TEST_F(FailureLinesTest, AnAddressIsSaidAsItIsWhateverItsEscapes)
{
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    TestHttpServer elsewhere;
    const QUrl away = elsewhere.url(QStringLiteral("/away%2Fx%25"));
    TestHttpServer::Reply endless;
    endless.stream = -1;
    TestHttpServer::Reply oddlyEncoded;
    oddlyEncoded.body = "x";
    oddlyEncoded.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("zip%1%2f")));
    const struct {
        const char* name;
        const char* path; // %1: the escapes
        std::function<TestHttpServer::Reply(const QUrl&)> reply;
        const char* says; // beside the address
    } cases[] = {
        {"an answer refused for its status", "/book/%1/mapDisplay", [](const QUrl&) { return page(503); },
         "answered with HTTP status 503"},
        {"redirected in a loop", "/book/%1/mapDisplay", movedTo, "redirected more than 5 times"},
        {"redirected to another host", "/book/%1/mapDisplay", [&](const QUrl&) { return movedTo(away); },
         "redirected to "},
        {"cut at its bound", "/book/%1/mapDisplay", [&](const QUrl&) { return endless; },
         "an answer cut at its bound of 2 MB"},
        {"in an encoding the guide does not read", "/book/%1/mapDisplay", [&](const QUrl&) { return oddlyEncoded; },
         "(zip%1%2f)"},
        {"a picture in an encoding the guide does not read", "/museum/%1.jpg",
         [&](const QUrl&) { return oddlyEncoded; }, "(zip%1%2f)"},
        {"a picture taken away", "/museum/%1.png", [](const QUrl&) { return page(404); },
         "answered with HTTP status 404"},
    };
    int n = 0;
    for (const auto& [name, path, reply, says] : cases) {
        SCOPED_TRACE(name);
        const QString asked = QString::fromLatin1(path).replace(QStringLiteral("%1"),
                                                                QStringLiteral("a%2Fb%25c%20d") + QString::number(++n));
        auto request = asked.startsWith(QLatin1String("/museum/"))
                           ? DataManager::loadPicWithPath(asked.mid(8), [](platform::Image, bool) {})
                           : DataManager::requestWithURL(server.url(asked), [](const DataRequestPtr&, bool) {});
        request->setShowError(false);
        const QUrl url = request->url();
        ASSERT_TRUE(url.path(QUrl::FullyEncoded).contains(QLatin1String("a%2Fb%25c%20d")));
        server.setReply(url.path(QUrl::FullyEncoded).toLatin1(), reply(url));
        testsupport::ConsoleCapture console;
        request->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return request->isFinished(); }));
        const auto warnings = console.warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], AllOf(HasSubstr(Transfer::bareAddress(url).toStdString()), HasSubstr(says)));
        if (QByteArray(name).startsWith("redirected to")) {
            EXPECT_THAT(warnings[0], HasSubstr(" redirected to " + Transfer::bareAddress(away).toStdString() + ": "));
        }
        settle();
    }
    EXPECT_EQ(elsewhere.total(), 0);
}

// libcurl words a refused connection its own way ("Couldn't connect to
// server"); the line says the system's reason with it.
TEST_F(FailureLinesTest, ARefusedConnectionIsSaidWithTheSystemsReason)
{
    const QUrl url = refusingURL(QStringLiteral("/book/1/mapDisplay"));
    testsupport::ConsoleCapture console;
    Calls calls;
    auto request = DataManager::requestWithURL(url, [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->setShowError(false);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_THAT(console.warnings(), ElementsAre(AllOf(HasSubstr(Transfer::bareAddress(url).toStdString()),
                                                      HasSubstr(std::strerror(ECONNREFUSED)))));
}
