// A request that fails says so on the console, one line naming its address
// and what broke it, whether or not the visitor is shown anything: the map's
// bookings and a tour's post are asked in the background, and their failures
// had said nothing, so that a keeper could not tell a broken server from a
// sound one. Asked again every few seconds and failing the same way, a
// request is said once a minute.
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"
#include "ScriptedServer.h"

#include "service/RemoteImageSize.h"
#include "service/Transfer.h"

#include <QTcpServer>

#include <atomic>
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
