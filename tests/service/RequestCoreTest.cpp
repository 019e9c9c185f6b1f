// The request core: single requests with their overlay and network-error
// message, cancellation, batches, and the download cache.
#include "ServiceTestSupport.h"

#include "CompressedBodies.h"
#include "ConsoleCapture.h"
#include "EndOfTest.h"
#include "ScriptedServer.h"

#include "platform/Storage.h"
#include "platform/Window.h"
#include "service/DataDownloadCache.h"
#include "service/Transfer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <map>

namespace {

// The guide's own message, in Chinese whatever the locale the tests run in.
const QString kNetworkError = QStringLiteral("网络错误，请稍后再试");

TestHttpServer::Reply cacheable(const QByteArray& body, const QByteArray& etag = "\"v1\"")
{
    TestHttpServer::Reply reply;
    reply.body = body;
    reply.etag = etag;
    reply.lastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
    return reply;
}

TestHttpServer::Reply held(const QByteArray& body = R"({"code":1})")
{
    TestHttpServer::Reply reply;
    reply.body = body;
    reply.hold = true;
    return reply;
}

TestHttpServer::Reply dropped()
{
    TestHttpServer::Reply reply;
    reply.drop = true;
    return reply;
}

} // namespace

class RequestCoreTest : public ServiceTest {};

TEST_F(RequestCoreTest, DefaultsOfTheFactories)
{
    // The factories' defaults, checked right after construction and before anything starts. The
    // queue repeats the single request's settings and adds showAccurateProgress.
    auto request = QVDataManager::requestWithURL(server.url("/a"), nullptr);
    EXPECT_EQ(request->requestMethod(), "GET");
    EXPECT_TRUE(request->showHUD());
    EXPECT_TRUE(request->showError());
    EXPECT_FALSE(request->cache());
    EXPECT_EQ(request->downloadCache(), nullptr);
    EXPECT_EQ(request->cachePolicy(), 68);
    EXPECT_EQ(request->cacheStoragePolicy(), 1);
    // This lifetime in seconds is the default that FailedLoadFallsBackToTheStoredAnswer steps past
    // by one second to force a trip to the server.
    EXPECT_EQ(request->secondsToCache(), 3153600000.0);
    EXPECT_EQ(request->errorDur(), 2.0);
    ASSERT_NE(request->hud(), nullptr);
    EXPECT_TRUE(request->hud()->removeFromSuperViewOnHide());

    auto queue = QVDataManager::requestWithRequests({request}, nullptr);
    EXPECT_TRUE(queue->showHUD());
    EXPECT_TRUE(queue->showError());
    EXPECT_FALSE(queue->cache());
    EXPECT_EQ(queue->cachePolicy(), 68);
    EXPECT_EQ(queue->cacheStoragePolicy(), 1);
    EXPECT_EQ(queue->secondsToCache(), 3153600000.0);
    EXPECT_EQ(queue->errorDur(), 2.0);
    EXPECT_TRUE(queue->showAccurateProgress());
    ASSERT_NE(queue->hud(), nullptr);
    EXPECT_TRUE(queue->hud()->removeFromSuperViewOnHide());

    // The cache is not a separate flag: setCache(true) attaches the shared cache as downloadCache,
    // and setCache(false) sets it back to null.
    request->setCache(true);
    EXPECT_EQ(request->downloadCache(), DataDownloadCache::sharedCache());
    // The shared cache ignores Cache-Control headers, so a stored answer's freshness comes from
    // the request's own lifetime and the ETag and Last-Modified checks in
    // FreshnessRuleOfEtagLastModifiedAndExpiry.
    EXPECT_FALSE(DataDownloadCache::sharedCache()->shouldRespectCacheControlHeaders());
    request->setCache(false);
    EXPECT_EQ(request->downloadCache(), nullptr);
}

TEST_F(RequestCoreTest, OverlayShowsWhileRunningAndGoesWhenDone)
{
    // A held reply keeps the request open until release(), so the overlay can be checked while the
    // request is running.
    server.setReply("/slow", held());
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/slow"), [&](const DataRequestPtr& r, bool ok) {
        EXPECT_EQ(r->responseData(), QByteArray(R"({"code":1})"));
        calls.oks.push_back(ok);
    });
    request->startAsynchronous();
    // No view was set, so the overlay goes on the fixture's key window.
    EXPECT_EQ(request->hudSuperView(), window);
    EXPECT_EQ(overlaysShowing(window.get()), 1);
    // The test waits until the server really holds the request, so release() cannot come before
    // the request has arrived.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
    server.release();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    // Hiding an overlay runs on the test clock; settle() lets it finish so
    // removeFromSuperViewOnHide has taken the view out.
    settle();
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
}

// A kiosk often runs with no locale set (C.UTF-8): the guide's screens are
// Chinese, and the network error must not be the one English line among them.
TEST(NetworkErrorText, IsChineseWhateverTheLocale)
{
    // QLocale::setDefault is process-wide. The previous default is saved here and put back after
    // the loop so later tests keep their locale.
    const QLocale previous;
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
          QLocale(QLocale::Chinese, QLocale::China)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The text is the same under the C locale, English, French and Chinese, so it does not
        // come from a locale-selected translation.
        EXPECT_EQ(QVDataManager::networkErrorText(), kNetworkError);
    }
    QLocale::setDefault(previous);
    // A key the table lacks is shown as it is.
    EXPECT_EQ(
        QVDataManager::localizedString(QStringLiteral("No such text"), QStringLiteral("QVDataManagerLocalizable")),
        QStringLiteral("No such text"));
}

namespace {
// A global, because qInstallMessageHandler takes a plain function pointer, and a lambda that
// captures a local cannot become one.
QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog.append(text); }
} // namespace

TEST_F(RequestCoreTest, TransportFailureShowsTheNetworkErrorForErrorDur)
{
    capturedLog.clear();
    // The previous handler is kept and put back as soon as the callback has run, so only this
    // request's output is captured.
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    // The query carries a password. The callback checks errorDescription and the log checks below
    // look for its value, so a leak in either place shows up.
    server.setReply("/drop?pwd=secret", dropped());
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/drop?pwd=secret"), [&](const DataRequestPtr& r, bool ok) {
        EXPECT_FALSE(r->errorDescription().contains("secret"));
        calls.oks.push_back(ok);
    });
    // 3 s of test clock, not the default 2. The advances below go just under and just over that
    // value.
    request->setErrorDur(3.0);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    qInstallMessageHandler(previous);
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // A dropped connection maps to ConnectionFailureErrorType, which the log line below shows as
    // code 1.
    EXPECT_EQ(request->errorCode(), DataRequest::ConnectionFailureErrorType);
    EXPECT_EQ(messages(), std::vector<QString>{kNetworkError});
    // The log names the code, the address and the error, never the query.
    const QString address = Transfer::bareAddress(server.url("/drop"));
    // filter() matches substrings. The trailing space after the address only matches when the
    // query is not written right after it, and the match must happen exactly once.
    EXPECT_EQ(capturedLog.filter("request error code:1 request error: " + address + " ").size(), 1)
        << capturedLog.join("\n").toStdString();
    EXPECT_TRUE(capturedLog.filter("secret").isEmpty());
    // 2.9 s is under the 3 s errorDur, so the message is still up. Another 0.2 makes 3.1 s, so it
    // is gone. One more second lets the overlay's removal finish.
    clock.advance(2.9);
    EXPECT_EQ(messages().size(), 1u);
    clock.advance(0.2);
    EXPECT_TRUE(messages().empty());
    clock.advance(1);
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
}

// Whatever broke an answer, the console gets one line for it, naming its
// address without the query: not one line per layer it passed through.
TEST_F(RequestCoreTest, ABadAnswerIsOneLineOnTheConsole)
{
    // The same body as in TruncatedBodyIsATransportFailure, with the answer cut before its end.
    TestHttpServer::Reply cutShort;
    cutShort.body = R"({"code":1,"result":[1,2,3]})";
    cutShort.truncate = true;
    TestHttpServer::Reply endless;
    // A stream of -1 is the server's open-ended body. The client stops it at its own bound, so the
    // log reads "cut at its bound" rather than an error code.
    endless.stream = -1;
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        QString says; // a piece of the line
    };
    // Each case names one piece its single console line must contain. Refused, cut short and a
    // gzip bomb all log code 1, and silence past the timeout logs code 2.
    const Case cases[] = {
        {"Refused", dropped(), QStringLiteral("request error code:1")},
        {"CutShort", cutShort, QStringLiteral("request error code:1")},
        {"Bomb", testsupport::gzipReply(testsupport::gzipBomb()), QStringLiteral("request error code:1")},
        {"QuietPastTheTimeout", held(), QStringLiteral("request error code:2")},
        {"PastItsBound", endless, QStringLiteral("cut at its bound")},
    };
    // With a 0.3 s timeout the held reply of QuietPastTheTimeout fails by itself instead of
    // waiting for a release.
    testsupport::setRequestTimeout(0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QByteArray("/bad/") + c.name;
        server.setReply(path + "?pwd=secret", c.reply);
        // A fresh capture in each pass counts only this case's lines, so "exactly one line" means
        // one line per broken answer.
        testsupport::ConsoleCapture console;
        Calls calls;
        auto request = QVDataManager::requestWithURL(server.url(QString::fromLatin1(path + "?pwd=secret")),
                                                     [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->startAsynchronous();
        ASSERT_TRUE(calls.waitFor());
        EXPECT_EQ(calls.oks, std::vector<bool>{false});
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(c.says)) << lines[0].text.toStdString();
        EXPECT_TRUE(lines[0].text.contains(Transfer::bareAddress(server.url(QString::fromLatin1(path)))))
            << lines[0].text.toStdString();
        EXPECT_FALSE(lines[0].text.contains(QStringLiteral("secret")));
        // Releases the held reply of the timeout case and settles, so no late overlay or message
        // spills into the next case.
        server.release();
        settle();
    }
    testsupport::setRequestTimeout(0);
}

TEST_F(RequestCoreTest, ErrorTextOfAnAddressWithAnEmptyQueryIsKeptWhole)
{
    // Nothing listens on port 1: the same refusal with and without a bare "?",
    // but for how long libcurl's attempt took, which it says ("after 0 ms")
    // and a loaded machine makes longer.
    auto describe = [](const char* address) {
        Calls calls;
        auto request = QVDataManager::requestWithURL(QUrl(address),
                                                     [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        // Error display is off because only the description text is compared, and a shown message
        // would stay on the fixture's window.
        request->setShowError(false);
        request->startAsynchronous();
        EXPECT_TRUE(calls.waitFor());
        EXPECT_EQ(calls.oks, std::vector<bool>{false});
        // Static, so the pattern is compiled once for both calls. It rewrites the elapsed time,
        // which varies from run to run, into a fixed phrase before the two texts are compared.
        static const QRegularExpression took(QStringLiteral("after [0-9]+ ms"));
        return request->errorDescription().replace(took, QStringLiteral("after some ms"));
    };
    // The first address is the reference. It must give a description, or the comparison below
    // would pass on two empty strings.
    const QString plain = describe("http://127.0.0.1:1/x");
    ASSERT_FALSE(plain.isEmpty());
    // A bare "?" must not change the description. The address is kept whole, with no part dropped
    // or added.
    EXPECT_EQ(describe("http://127.0.0.1:1/x?"), plain);
}

TEST_F(RequestCoreTest, FailureWithShowErrorOffShowsNothingButHidesTheOverlay)
{
    server.setReply("/drop", dropped());
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/drop"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->setShowError(false);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // The overlay is gone right after the callback, with no settle(), and no error message was
    // shown.
    EXPECT_EQ(overlaysShowing(window.get()), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(RequestCoreTest, TruncatedBodyIsATransportFailure)
{
    TestHttpServer::Reply reply;
    reply.body = R"({"code":1,"result":[1,2,3]})";
    reply.truncate = true;
    server.setReply("/cut", reply);
    Calls calls;
    // Built by DataManager rather than QVDataManager. A transport failure still shows the network
    // error here.
    auto request = DataManager::requestWithURL(server.url("/cut"),
                                               [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // A truncated body is treated like a dropped connection (the network message), not as an
    // interface error.
    EXPECT_EQ(messages(), std::vector<QString>{kNetworkError});
}

TEST_F(RequestCoreTest, AConnectionThatFailsDoesNotTakeTheRequestsWaitingBesideIt)
{
    // Every connection the network layer may open to the server is busy:
    // five held answers and one whose body is cut. The last request waits
    // for a connection and must not share the cut one's failure.
    server.setReply("/slow", held());
    TestHttpServer::Reply cut;
    cut.body = R"({"code":1,"result":[1,2,3]})";
    cut.truncate = true;
    server.setReply("/cut", cut);
    server.setJson("/late", R"({"code":1})");
    std::vector<DataRequestPtr> slow;
    // Five held GETs hold connections open. The wait makes sure all five reached the server before
    // the cut and late requests are started.
    for (int i = 0; i < 5; ++i) {
        slow.push_back(DataManager::requestWithURL(server.url("/slow"), nullptr));
        slow.back()->startAsynchronous();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 5; }));
    Calls cutCalls;
    Calls lateCalls;
    auto cutRequest = DataManager::requestWithURL(server.url("/cut"),
                                                  [&](const DataRequestPtr&, bool ok) { cutCalls.oks.push_back(ok); });
    auto late = DataManager::requestWithURL(server.url("/late"),
                                            [&](const DataRequestPtr&, bool ok) { lateCalls.oks.push_back(ok); });
    cutRequest->startAsynchronous();
    late->startAsynchronous();
    // Both callbacks must arrive. The late request gets true although it may have waited behind
    // the failed connection.
    ASSERT_TRUE(cutCalls.waitFor());
    ASSERT_TRUE(lateCalls.waitFor());
    EXPECT_EQ(cutCalls.oks, std::vector<bool>{false});
    EXPECT_EQ(lateCalls.oks, std::vector<bool>{true});
    // An answer that had begun is never asked for again.
    EXPECT_EQ(server.count("GET", "/cut"), 1);
    EXPECT_EQ(server.count("GET", "/late"), 1);
    // The held replies are released, and their requests cancelled, so nothing from this test is
    // still running when settle() returns.
    server.release();
    for (const auto& request : slow)
        request->cancel();
    settle();
}

TEST_F(RequestCoreTest, HugeNonJsonBodyIsAnInterfaceError)
{
    // The largest body an answer may have.
    server.setJson("/huge", QByteArray(Transfer::kAnswerLimit, 'x'));
    Calls calls;
    auto request = DataManager::requestWithURL(server.url("/huge"), [&](const DataRequestPtr& r, bool ok) {
        EXPECT_EQ(r->responseData().size(), Transfer::kAnswerLimit);
        calls.oks.push_back(ok);
    });
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor(1));
    // The body reached the client but is not JSON, so the wrapper check fails with an interface
    // error that shows code 0 and "(null)", not the network message.
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_EQ(messages(), std::vector<QString>{"接口错误: code 0, (null)"});
}

// An answer of the museum whose framing broke (a chunk size that is no
// number, a Content-Length shorter than the body) or that does not read as
// JSON is never stored: with nothing stored the request fails, and where the
// cache policy lets a stored answer stand in, the stored one is used. Either
// way one line tells the keeper.
TEST_F(RequestCoreTest, AnAnswerItsFramingBrokeOrThatDoesNotReadIsNeverStored)
{
    // The well-formed answer that the first phase stores and the fallback is expected to return.
    const QByteArray good = R"({"code":1,"msg":"","result":[{"id":1},{"id":2}]})";
    // The status line and Content-Type alone. Each case adds its own framing after them.
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // Frames a body with a Content-Length equal to its size, which gives a correct answer.
    const auto whole = [&](const QByteArray& body) {
        return ok + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        QByteArray answer;
        const char* category; // of its one line when nothing was stored
    };
    // Each case pairs a broken answer with the log category expected when nothing was stored. The
    // twenty hex digits of the second chunk size are more than a 64-bit count can hold (sixteen at
    // most).
    const Case cases[] = {
        {"ChunkSizeNoNumber", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + good + "\r\n0\r\n\r\n",
         "museum.request"},
        {"ChunkSizeOfTwentyDigits",
         ok + "Transfer-Encoding: chunked\r\n\r\n1000000000000000000a\r\n" + good + "\r\n0\r\n\r\n", "museum.request"},
        {"LengthShorterThanTheBody", ok + "Content-Length: 20\r\n\r\n" + good, "museum.request.cache"},
        {"NotJson", whole("<html>busy</html>"), "museum.request.cache"},
    };
    // Chooses between the two phases of each case. The server's script reads it on every request,
    // so flipping it changes what the same URL is answered with.
    std::atomic<bool> broken{false};
    std::map<std::string, QByteArray> answers;
    for (const Case& c : cases) {
        // Keys match the path in the request line followed by a space or by "?". A path that
        // merely starts with a case name cannot match, and the "?fresh" address of the same case
        // still can.
        answers[std::string(" /") + c.name + " "] = c.answer;
        answers[std::string(" /") + c.name + "?"] = c.answer;
    }
    testsupport::ScriptedServer museum([&](const std::string& request) {
        for (const auto& [path, answer] : answers) {
            if (request.find(path) != std::string::npos) {
                return testsupport::ScriptedServer::Script(broken ? answer : whole(good));
            }
        }
        // Any request that matches no case gets the good answer.
        return testsupport::ScriptedServer::Script(whole(good));
    });
    ASSERT_NE(museum.port(), 0);
    // Loads a URL with the cache on and the given policy. It returns the callback results and the
    // request so its data and cache use can be checked.
    const auto ask = [&](const QUrl& url, int policy) {
        Calls calls;
        auto request =
            DataManager::requestWithURL(url, [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->setCache(true);
        request->setCachePolicy(policy);
        request->startAsynchronous();
        EXPECT_TRUE(calls.waitFor(1));
        return std::make_pair(calls.oks, request);
    };
    const auto storedBody = [](const QUrl& url) {
        return DataDownloadCache::sharedCache()->cachedResponseDataForURL(url);
    };
    // Asks the server each time, with the stored answer to fall back on.
    const int askAndFallBack = AskServerIfModifiedCachePolicy | FallbackToCacheIfLoadFailsCachePolicy;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/%2").arg(museum.port()).arg(c.name));
        const QUrl unstored(QStringLiteral("http://127.0.0.1:%1/%2?fresh").arg(museum.port()).arg(c.name));
        // Phase one: the good answer is loaded and must be on the disk before anything breaks.
        broken = false;
        ASSERT_EQ(ask(url, askAndFallBack).first, std::vector<bool>{true});
        ASSERT_EQ(storedBody(url), good);
        settle();
        // Phase two: the same URL now gets the broken answer.
        broken = true;
        {
            testsupport::ConsoleCapture console;
            const auto [oks, request] = ask(url, askAndFallBack);
            // The stored answer stands in. The request reports success with the stored body and is
            // marked as having used the cache.
            EXPECT_EQ(oks, std::vector<bool>{true});
            EXPECT_EQ(request->responseData(), good);
            EXPECT_TRUE(request->didUseCachedResponse());
            // The broken answer did not overwrite the stored one.
            EXPECT_EQ(storedBody(url), good);
            const auto lines = console.lines();
            // One line only, under the cache category, saying the stored answer was used. The
            // visitor sees no message because the load succeeded.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].category, QLatin1String("museum.request.cache"));
            EXPECT_TRUE(lines[0].text.contains(QStringLiteral("the stored one is used")))
                << lines[0].text.toStdString();
            EXPECT_TRUE(messages().empty());
            settle();
        }
        {
            testsupport::ConsoleCapture console;
            // Phase three: the "?fresh" address has nothing stored, so the broken answer makes the
            // request fail. Nothing is written for it, and the line's category depends on how the
            // answer broke.
            EXPECT_EQ(ask(unstored, QVDataManager::kDefaultCachePolicy).first, std::vector<bool>{false});
            EXPECT_TRUE(storedBody(unstored).isEmpty());
            const auto lines = console.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].category, QLatin1String(c.category));
            // With nothing to fall back on, the visitor gets exactly one message.
            EXPECT_EQ(messages().size(), 1u);
            settle();
        }
    }
}

TEST_F(RequestCoreTest, CancelReportsAFailureWithoutAMessage)
{
    server.setReply("/slow", held());
    Calls calls;
    // The callback checks inside itself that the failure it reports is the cancellation.
    auto request = DataManager::requestWithURL(server.url("/slow"), [&](const DataRequestPtr& r, bool ok) {
        EXPECT_TRUE(r->isCancelled());
        calls.oks.push_back(ok);
    });
    request->startAsynchronous();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
    // cancel() calls the callback before it returns. The results are checked right after it, with
    // no wait.
    request->cancel();
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // A cancellation gets its own error type and shows no message, unlike a transport failure.
    EXPECT_EQ(request->errorCode(), DataRequest::RequestCancelledErrorType);
    EXPECT_TRUE(messages().empty());
    // The held reply is let go after the cancel. Draining shows that the late answer does not call
    // the callback a second time.
    server.release();
    drainEvents();
    EXPECT_EQ(calls.count(), 1);
    settle();
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
}

TEST_F(RequestCoreTest, SecondRequestOnAViewRemovesTheFirstOverlayAndMessages)
{
    auto panel = std::make_shared<platform::View>(QRectF(0, 0, 300, 200));
    window->addSubview(panel);
    server.setReply("/one", held());
    server.setReply("/two", held());
    // A text-mode overlay put on the panel beforehand. It is gone once the first request starts,
    // because the panel then holds only that request's overlay.
    auto message = platform::ProgressHUD::showHUDAddedTo(panel, true);
    message->setMode(platform::ProgressHUD::Text);
    auto first = QVDataManager::requestWithURL(server.url("/one"), nullptr);
    auto second = QVDataManager::requestWithURL(server.url("/two"), nullptr);
    // Both requests are aimed at the panel, not the key window, so the window stays free of
    // overlays.
    first->setHudSuperView(panel);
    second->setHudSuperView(panel);
    first->startAsynchronous();
    auto huds = platform::ProgressHUD::allHUDsForView(panel.get());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0], first->hud());
    // Starting the second request replaces the first request's overlay on the panel. The new one
    // is the panel's top subview.
    second->startAsynchronous();
    huds = platform::ProgressHUD::allHUDsForView(panel.get());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0], second->hud());
    EXPECT_EQ(panel->subviews().back(), second->hud());
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
    // Both are cancelled so no held request outlives the test.
    first->cancel();
    second->cancel();
}

TEST_F(RequestCoreTest, ProgressFollowsTheBytesInDeterminateModes)
{
    // A 200000-byte body, large enough to arrive in more than one read.
    server.setJson("/big", QByteArray(200000, 'a'));
    // In mode 3 the progress follows the bytes and ends at 1.0 with all 200000 counted. In mode 0
    // both stay at 0.
    for (int mode : {0, 3}) {
        Calls calls;
        auto request = QVDataManager::requestWithURL(server.url("/big"),
                                                     [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->hud()->setMode(mode);
        request->startAsynchronous();
        ASSERT_TRUE(calls.waitFor());
        EXPECT_FLOAT_EQ(request->hud()->progress(), mode == 3 ? 1.0f : 0.0f);
        EXPECT_EQ(request->progressBytes(), mode == 3 ? 200000 : 0);
    }
}

TEST_F(RequestCoreTest, SynchronousStartReturnsAfterTheCallback)
{
    server.setJson("/sync", R"({"code":1})");
    Calls calls;
    auto request = DataManager::requestWithURL(server.url("/sync"),
                                               [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    // startSynchronous runs the request and its callback before it returns, so the result is
    // checked without waiting.
    request->startSynchronous();
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    // A request runs once.
    request->startAsynchronous();
    drainEvents();
    EXPECT_EQ(calls.count(), 1);
    EXPECT_EQ(server.total(), 1);

    // Cancelled before it started: returns at once, never runs.
    auto cancelled = DataManager::requestWithURL(server.url("/sync"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    // Cancelled before its start, the request never reaches the server and does not call its
    // callback. A cancel while running does (see CancelReportsAFailureWithoutAMessage).
    cancelled->cancel();
    cancelled->startSynchronous();
    drainEvents();
    EXPECT_EQ(calls.count(), 1);
    EXPECT_EQ(server.total(), 1);
}

// The launch's first frame comes before its requests go out; a request
// waited for goes at once, and one cancelled meanwhile never goes.
TEST_F(RequestCoreTest, AsynchronousRequestsOfTheLaunchGoOutWhenItEnds)
{
    server.setJson("/later", R"({"code":1})");
    server.setJson("/now", R"({"code":1})");
    server.setJson("/dropped", R"({"code":1})");
    // Lists the paths the server has received, in order, so the check can tell which requests went
    // out and in what order.
    const auto paths = [&] {
        std::vector<QByteArray> seen;
        for (const auto& request : server.seen())
            seen.push_back(request.path);
        return seen;
    };
    Calls later, dropped;
    // Between launchWillBegin and launchDidEnd, asynchronous starts are held back.
    platform::Window::launchWillBegin();
    auto waiting = DataManager::requestWithURL(server.url("/later"),
                                               [&](const DataRequestPtr&, bool ok) { later.oks.push_back(ok); });
    waiting->startAsynchronous();
    auto cancelled = DataManager::requestWithURL(server.url("/dropped"),
                                                 [&](const DataRequestPtr&, bool ok) { dropped.oks.push_back(ok); });
    cancelled->startAsynchronous();
    // Cancelled while held back: it never goes out, but it still reports false later.
    cancelled->cancel();
    // Waiting for it runs the event loop: the one started before stays back.
    DataManager::requestWithURL(server.url("/now"), nullptr)->startSynchronous();
    EXPECT_EQ(paths(), std::vector<QByteArray>{"/now"});
    EXPECT_EQ(later.count(), 0);

    // Ending the launch lets the held-back request go. The cancelled one is only reported.
    platform::Window::launchDidEnd(); // it showed no window
    ASSERT_TRUE(later.waitFor());
    EXPECT_EQ(later.oks, std::vector<bool>{true});
    drainEvents();
    // /dropped never reached the server. The order shows /later went out after /now.
    EXPECT_EQ(paths(), (std::vector<QByteArray>{"/now", "/later"}));
    EXPECT_EQ(dropped.oks, std::vector<bool>{false});
}

TEST_F(RequestCoreTest, BadURLFailsWithoutNetwork)
{
    Calls calls;
    // A relative URL cannot become a request, so the failure comes with no network traffic.
    auto request = QVDataManager::requestWithURL(QUrl("museum/relative/path"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->startAsynchronous();
    // The failure is reported later from the event loop, never inside startAsynchronous itself.
    EXPECT_EQ(calls.count(), 0); // never before start returns
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_EQ(request->errorCode(), DataRequest::UnableToCreateRequestErrorType);
}

TEST_F(RequestCoreTest, ARequestStartedAndDroppedByItsCallerStillReports)
{
    server.setJson("/a", R"({"code":1})");
    Calls calls;
    // The returned request is a temporary that nobody keeps. It must stay alive until its callback
    // has run.
    QVDataManager::requestWithURL(server.url("/a"), [&](const DataRequestPtr&, bool ok) {
        calls.oks.push_back(ok);
    })->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
}

TEST_F(RequestCoreTest, NoKeyWindowReportsTheFailureWithoutAMessage)
{
    // With no key window the overlay and message have nowhere to go. The failure must still be
    // reported, without a message.
    window.reset();
    ASSERT_EQ(platform::Window::keyWindow(), nullptr);
    server.setReply("/drop", dropped());
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/drop"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // A new window is created so the code after this test still has one.
    window = std::make_shared<platform::Window>();
}

TEST_F(RequestCoreTest, ARequestLeftRunningEndsWithItsTestAndShowsNothingOnTheNext)
{
    server.setReply("/slow", held());
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/slow"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->startAsynchronous();
    // The request is held at the server, so it is still running when the window goes.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));

    // The test ends with its window; what it left running ends with it.
    window.reset();
    // Ends whatever the test left running. The held request finishes and reports false at once.
    testsupport::endOutstandingWork();
    EXPECT_TRUE(request->isFinished());
    EXPECT_EQ(calls.oks, std::vector<bool>{false});

    // The next test's window sees nothing of it, also once the server goes
    // (a failure that would otherwise show there).
    window = std::make_shared<platform::Window>();
    // The next test's window is made key before the server closes. A failure arriving then would
    // otherwise show on it.
    window->makeKeyWindow();
    server.close();
    drainEvents();
    // Still one callback, and no overlay on the new window: the ended request stays quiet after
    // the server closes.
    EXPECT_EQ(calls.count(), 1);
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
}

// ---- batches ----

class BatchTest : public ServiceTest {
protected:
    // One request per path on the test server, made with DataRequest's factory with no callback,
    // as plain batch members.
    std::vector<DataRequestPtr> plainRequests(const std::vector<QByteArray>& paths)
    {
        std::vector<DataRequestPtr> requests;
        for (const auto& path : paths) {
            requests.push_back(DataRequest::requestWithURL(server.url(QString::fromLatin1(path))));
        }
        return requests;
    }
};

TEST_F(BatchTest, EmptyBatchCompletesAtOnce)
{
    for (bool cache : {false, true}) {
        Calls calls;
        // The queue's callback takes the queue itself rather than a member request.
        auto queue =
            QVDataManager::requestWithRequests({}, [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
        queue->setCache(cache);
        queue->go();
        // With no members the callback runs inside go() and reports true, whether or not the cache
        // is on.
        EXPECT_EQ(calls.oks, std::vector<bool>{true});
        // useCache follows setCache even though there was nothing to look up.
        EXPECT_EQ(queue->useCache(), cache);
        EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
    }
}

TEST_F(BatchTest, SizesAreLearntFirstAndAtMostFourRunAtOnce)
{
    std::vector<QByteArray> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back("/b/" + QByteArray::number(i));
        // Held replies of 1000 to 6000 bytes, so the total to download is 1000 × (1+2+3+4+5+6) =
        // 21000.
        server.setReply(paths.back(), held(QByteArray(1000 * (i + 1), 'x')));
    }
    Calls calls;
    std::vector<float> progress;
    auto queue = QVDataManager::requestWithRequests(plainRequests(paths),
                                                    [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->hud()->setMode(platform::ProgressHUD::AnnularDeterminate);
    queue->go();
    EXPECT_EQ(overlaysShowing(window.get()), 1);
    // Four downloads held at once. The drain then shows that no fifth one starts while those four
    // are still held.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 4; }));
    drainEvents();
    EXPECT_EQ(server.held(), 4);
    for (const auto& path : paths) {
        // Each path got one HEAD. The first six requests the server saw were all HEADs, so every
        // size was learnt before any GET went out.
        EXPECT_EQ(server.count("HEAD", path), 1);
    }
    // Every size was known before the first download.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(server.seen()[i].method, "HEAD");
    }
    // The sum of the sizes learnt from the HEADs: 21000 bytes.
    EXPECT_EQ(queue->totalBytesToDownload(), 21000);
    // Each release frees slots that the remaining downloads fill and are held again. The loop
    // keeps releasing until the queue reports, with a 2000 ms limit on each wait.
    while (calls.count() == 0) {
        server.release();
        testsupport::waitFor([&] { return server.held() > 0 || calls.count() > 0; }, 2000);
    }
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    // The most downloads held at once over the whole run.
    EXPECT_LE(server.maxHeld(), 4);
    // In AnnularDeterminate mode the overlay's progress reaches 1.0 once all 21000 bytes arrived.
    EXPECT_FLOAT_EQ(queue->hud()->progress(), 1.0f);
    for (int i = 0; i < 6; ++i) {
        // Each member's data has the size its reply was given, in the order the requests were
        // passed in.
        EXPECT_EQ(queue->requests()[i]->responseData().size(), 1000 * (i + 1));
    }
}

TEST_F(BatchTest, FirstFailureCancelsTheRestAndReportsOnce)
{
    server.setReply("/slow1", held());
    server.setReply("/slow2", held());
    server.setReply("/drop", dropped());
    Calls calls;
    auto requests = plainRequests({"/slow1", "/drop", "/slow2"});
    auto queue =
        QVDataManager::requestWithRequests(requests, [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->go();
    // The dropped request ends the batch while the other two are still held at the server.
    ASSERT_TRUE(calls.waitFor());
    // Releasing and draining after the callback shows that the cancelled members add no second
    // report.
    server.release();
    drainEvents();
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    // The members still running when the failure came are cancelled.
    EXPECT_TRUE(requests[0]->isCancelled());
    EXPECT_TRUE(requests[2]->isCancelled());
    // One network error message for the whole batch, not one per member.
    EXPECT_EQ(messages(), std::vector<QString>{kNetworkError});
}

TEST_F(BatchTest, FailureOfTheLastOutstandingRequestFailsThenCompletes)
{
    server.setReply("/drop", dropped());
    Calls calls;
    auto queue = QVDataManager::requestWithRequests(plainRequests({"/drop"}),
                                                    [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->go();
    // Waits for two callbacks: when the only member fails, the queue reports false and then true.
    ASSERT_TRUE(calls.waitFor(2));
    EXPECT_EQ(calls.oks, (std::vector<bool>{false, true}));
    // The failed member kept no data.
    EXPECT_TRUE(queue->requests()[0]->responseData().isEmpty());
}

TEST_F(BatchTest, CancelReportsOneFailureWithoutAMessage)
{
    server.setReply("/slow1", held());
    server.setReply("/slow2", held());
    Calls calls;
    auto queue = QVDataManager::requestWithRequests(plainRequests({"/slow1", "/slow2"}),
                                                    [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 2; }));
    // Cancelling while both downloads are held gives one false report. Releasing afterwards adds
    // nothing.
    queue->cancelAllOperations();
    server.release();
    drainEvents();
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_TRUE(messages().empty());
}

TEST_F(BatchTest, CancelWhileSizesAreLearntStartsNoDownload)
{
    server.setJson("/s1", R"({"code":1})");
    server.setJson("/s2", R"({"code":1})");
    auto requests = plainRequests({"/s1", "/s2"});
    int started = 0;
    for (const auto& request : requests) {
        // Counts members that actually started, so the test can show that cancelling during the
        // size probes keeps every download from starting.
        request->setStartedBlock([&] { ++started; });
    }
    Calls calls;
    auto queue =
        QVDataManager::requestWithRequests(requests, [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->go(); // the size probes are out
    // Cancelled straight after go(), while the HEAD probes are still out.
    queue->cancelAllOperations();
    drainEvents();
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_EQ(started, 0);
    // No GET reached the server for either member, and no member's started block ran.
    EXPECT_EQ(server.count("GET", "/s1") + server.count("GET", "/s2"), 0);
    EXPECT_TRUE(messages().empty());
}

TEST_F(BatchTest, MembersKeepTheirOwnWrapperCheck)
{
    // A wrapper with code -4 fails its member's own check. Its msg text is what the visitor is
    // shown.
    server.setJson("/refused", R"({"code":-4,"msg":"拒绝"})");
    server.setJson("/fine", R"({"code":1})");
    std::vector<bool> members;
    auto refused = DataManager::requestWithURL(server.url("/refused"),
                                               [&](const DataRequestPtr&, bool ok) { members.push_back(ok); });
    // The refused member's own overlay is turned off; the batch overlay is the queue's.
    refused->setShowHUD(false);
    Calls calls;
    auto queue = QVDataManager::requestWithRequests({refused, DataRequest::requestWithURL(server.url("/fine"))},
                                                    [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->go();
    ASSERT_TRUE(calls.waitFor());
    // The batch itself completes: a member failing its wrapper check reports through its own
    // callback and does not fail the queue.
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    EXPECT_EQ(members, std::vector<bool>{false});
    // The message shown is the member's msg text, not the network error.
    EXPECT_EQ(messages(), std::vector<QString>{"拒绝"});
}

// ---- download cache ----

class CacheTest : public ServiceTest {
protected:
    // Loads `path` through a request with the cache on; returns its data.
    QByteArray loadCached(const QString& path, bool* fromCache = nullptr, bool cache = true)
    {
        // Expects success on each load, so a test that stores an answer can call this and ignore
        // the result.
        Calls calls;
        auto request = QVDataManager::requestWithURL(server.url(path),
                                                     [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->setCache(cache);
        request->startAsynchronous();
        EXPECT_TRUE(calls.waitFor());
        EXPECT_EQ(calls.oks, std::vector<bool>{true});
        // Only when the caller passed a pointer does it learn whether the data came from the disk.
        if (fromCache) {
            *fromCache = request->didUseCachedResponse();
        }
        return request->responseData();
    }

    QString permanentStore() const
    {
        // The folder under the shared cache's storage path where the permanent storage policy
        // keeps its files.
        return QDir(DataDownloadCache::sharedCache()->storagePath()).filePath("PermanentStore");
    }
};

TEST_F(CacheTest, StoredAnswerIsUsedWithoutAskingTheServer)
{
    server.setReply("/c", cacheable("first"));
    bool fromCache = true;
    // The first load finds nothing stored, so the answer comes from the server.
    EXPECT_EQ(loadCached("/c", &fromCache), "first");
    EXPECT_FALSE(fromCache);
    server.setReply("/c", cacheable("second", "\"v2\""));
    // The server now has a new body and tag, but the stored answer is still fresh, so it is
    // returned without asking: one GET in total.
    EXPECT_EQ(loadCached("/c", &fromCache), "first");
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(server.count("GET", "/c"), 1);
    EXPECT_FALSE(DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(server.url("/c")).isEmpty());

    // After clearCache the next load goes to the server and gets the new body.
    QVDataManager::clearCache();
    EXPECT_EQ(loadCached("/c", &fromCache), "second");
    EXPECT_FALSE(fromCache);
}

TEST_F(CacheTest, CacheOffNeitherReadsNorWrites)
{
    server.setReply("/c", cacheable("one"));
    bool fromCache = true;
    // Two loads with the cache off: two GETs, and no file in the permanent store.
    EXPECT_EQ(loadCached("/c", &fromCache, false), "one");
    EXPECT_EQ(loadCached("/c", &fromCache, false), "one");
    EXPECT_FALSE(fromCache);
    EXPECT_EQ(server.count("GET", "/c"), 2);
    EXPECT_TRUE(QDir(permanentStore()).entryList(QDir::Files).isEmpty());
    // And a stored answer is not read either.
    loadCached("/c");
    server.setReply("/c", cacheable("two"));
    EXPECT_EQ(loadCached("/c", &fromCache, false), "two");
    EXPECT_FALSE(fromCache);
}

TEST_F(CacheTest, BatchAnsweredWhollyFromTheDiskWithoutNetwork)
{
    // Each body is stored by a separate load first, so the batch below finds all three on the
    // disk.
    for (const char* path : {"/p/1.png", "/p/2", "/p/3.json"}) {
        server.setReply(path, cacheable(QByteArray("body of ") + path));
        loadCached(path);
    }
    // Lets the stores' writes and overlays finish before the traffic count is taken.
    settle();
    const int traffic = server.total();
    Calls calls;
    auto queue = QVDataManager::requestWithRequests({DataRequest::requestWithURL(server.url("/p/1.png")),
                                                     DataRequest::requestWithURL(server.url("/p/2")),
                                                     DataRequest::requestWithURL(server.url("/p/3.json"))},
                                                    [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->setCache(true);
    queue->go();
    // Every member is answered from the disk, so the callback runs inside go(). No overlay appears
    // and the server sees no new traffic.
    EXPECT_EQ(calls.oks, std::vector<bool>{true}); // before go returned
    EXPECT_TRUE(queue->useCache());
    EXPECT_EQ(queue->requests()[0]->responseData(), "body of /p/1.png");
    EXPECT_EQ(queue->requests()[1]->responseData(), "body of /p/2");
    EXPECT_EQ(queue->requests()[2]->responseData(), "body of /p/3.json");
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
    drainEvents();
    EXPECT_EQ(server.total(), traffic);
    // A stored body keeps the address's extension (.png). An address with none is stored as .html.
    EXPECT_TRUE(
        DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(server.url("/p/1.png")).endsWith(".png"));
    EXPECT_TRUE(DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(server.url("/p/2")).endsWith(".html"));
}

TEST_F(CacheTest, PartlyStoredBatchLoadsOnlyTheMissingAnswers)
{
    server.setReply("/q/1", cacheable("one"));
    server.setReply("/q/2", cacheable("two"));
    // Only /q/1 is stored before the batch runs.
    loadCached("/q/1");
    Calls calls;
    auto queue = QVDataManager::requestWithRequests(
        {DataRequest::requestWithURL(server.url("/q/1")), DataRequest::requestWithURL(server.url("/q/2"))},
        [&](const DataQueuePtr&, bool ok) { calls.oks.push_back(ok); });
    queue->setCache(true);
    queue->go();
    // One member needs the network, so the callback does not run inside go().
    EXPECT_EQ(calls.count(), 0);
    ASSERT_TRUE(calls.waitFor());
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    // useCache is false because not every member came from the disk. /q/1 was still answered from
    // it, since it was asked only once, by the earlier load.
    EXPECT_FALSE(queue->useCache());
    EXPECT_EQ(server.count("GET", "/q/1"), 1);
    EXPECT_EQ(server.count("GET", "/q/2"), 1);
    EXPECT_TRUE(queue->requests()[0]->didUseCachedResponse());
    EXPECT_EQ(queue->requests()[1]->responseData(), "two");
}

// What the server told the visitor (their bookings, their posts) stays
// theirs on the disk: the store's folders and files are owner-only, whatever
// the umask.
TEST_F(CacheTest, StoredAnswersArePrivateToTheirOwner)
{
    // With umask 022 new files would be 0644 and folders 0755. The store must still give 0600 and
    // 0700. The mask is restored once both answers are stored.
    const mode_t previousMask = ::umask(022);
    server.setReply("/mine", cacheable("my bookings"));
    loadCached("/mine");
    server.setReply("/film.mp4", cacheable("film"));
    loadCached("/film.mp4");
    ::umask(previousMask);

    QStringList paths;
    QDirIterator it(DataDownloadCache::sharedCache()->storagePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    int files = 0;
    for (const QString& path : paths) {
        struct stat info {};
        // lstat inspects each entry itself, not a link's target. The mode must be exactly 0700 for
        // folders and 0600 for files, with no other bits set.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        files += S_ISREG(info.st_mode);
        EXPECT_EQ(info.st_mode & 07777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << path.toStdString();
    }
    // At least four regular files: each of the two answers has a body and a headers record.
    EXPECT_GE(files, 4) << "two stored answers and their headers";
}

TEST_F(CacheTest, FreshnessRuleOfEtagLastModifiedAndExpiry)
{
    QTemporaryDir dir;
    // A cache of its own in a temporary folder, so this test's entries and clock checks do not
    // touch the shared store.
    auto cache = std::make_shared<DataDownloadCache>();
    cache->setStoragePath(dir.path());
    server.setReply("/f", cacheable("stored"));

    auto store = DataRequest::requestWithURL(server.url("/f"));
    store->setDownloadCache(cache);
    // Stored permanently with a 100-second lifetime, which the clock advances below step to and
    // past.
    store->setCacheStoragePolicy(CachePermanentlyCacheStoragePolicy);
    store->setSecondsToCache(100);
    Calls calls;
    // DataRequest's factory takes no callback, so a completion block tells when the store
    // finished.
    store->setCompletionBlock([&] { calls.oks.push_back(true); });
    store->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());

    // A plain load of the same URL, to ask the rule about its response.
    auto probe = [&](const TestHttpServer::Reply& reply) {
        server.setReply("/f", reply);
        auto request = DataRequest::requestWithURL(server.url("/f"));
        bool done = false;
        request->setCompletionBlock([&] { done = true; });
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return done; }));
        return request;
    };
    auto unstarted = DataRequest::requestWithURL(server.url("/f"));
    // A request that never got a response is judged by the stored entry's age alone, and the entry
    // is fresh.
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*unstarted));
    // The same ETag and Last-Modified as the stored answer are current. A different tag, a missing
    // tag, or a different date are not.
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*probe(cacheable("x"))));
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*probe(cacheable("x", "\"v2\""))));
    TestHttpServer::Reply noEtag = cacheable("x");
    noEtag.etag.clear();
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*probe(noEtag)));
    TestHttpServer::Reply otherDate = cacheable("x");
    otherDate.lastModified = "Thu, 02 Jan 2025 00:00:00 GMT";
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*probe(otherDate)));

    // At exactly 100 s the entry is still current. 0.01 s later it has expired.
    clock.advance(100);
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*unstarted));
    clock.advance(0.01);
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*unstarted));
    TestHttpServer::Reply notModified;
    notModified.status = 304;
    // Past its lifetime, a 304 response still makes the stored data current.
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*probe(notModified)));

    // Missing pieces: no body, no headers, no folder.
    const QString body = cache->pathToCachedResponseDataForURL(server.url("/f"));
    // Without its body file the entry is not current, even after a 304.
    QFile::remove(body);
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*probe(notModified)));
    EXPECT_FALSE(cache->isCachedDataCurrentForRequest(*DataRequest::requestWithURL(server.url("/other"))));
    // A cache with no storage path has nothing to be current.
    DataDownloadCache noFolder;
    EXPECT_FALSE(noFolder.isCachedDataCurrentForRequest(*unstarted));
}

TEST_F(CacheTest, StaleAnswerIsRevalidatedWithAConditionalRequest)
{
    server.setReply("/r", cacheable("stored"));
    auto load = [&](double lifetime) {
        Calls calls;
        auto request = QVDataManager::requestWithURL(server.url("/r"),
                                                     [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
        request->setCache(true);
        // Each load gets a 60-second lifetime, so the 61-second advance makes the stored answer
        // stale.
        request->setSecondsToCache(lifetime);
        request->startAsynchronous();
        EXPECT_TRUE(calls.waitFor());
        return request;
    };
    load(60);
    clock.advance(61);
    // The new body carries the same "v1" tag as the stored one.
    server.setReply("/r", cacheable("changed on the server but same tag"));
    auto request = load(60);
    // The stale answer made a second GET that carries the stored tag as If-None-Match. The stored
    // body was returned, not the server's new text.
    EXPECT_EQ(server.count("GET", "/r"), 2);
    EXPECT_EQ(server.seen().back().headers.value("if-none-match"), "\"v1\"");
    EXPECT_TRUE(request->didUseCachedResponse());
    EXPECT_EQ(request->responseData(), "stored");
    // The 304 renewed the lifetime: answered from the disk again.
    request = load(60);
    // No third GET: the renewed lifetime lets the stored answer be used without asking.
    EXPECT_EQ(server.count("GET", "/r"), 2);
    EXPECT_EQ(request->responseData(), "stored");
}

TEST_F(CacheTest, FailedLoadFallsBackToTheStoredAnswer)
{
    const QByteArray stored = R"({"code":1,"result":"stored"})";
    server.setReply("/g", cacheable(stored));
    loadCached("/g");
    // One second past the default lifetime, so the stored answer is stale and the server must be
    // asked.
    clock.advance(3153600001.0); // past the default lifetime
    server.setReply("/g", dropped());
    Calls calls;
    auto request =
        DataManager::requestWithURL(server.url("/g"), [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->setCache(true);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    // More than one GET, since the connection dropped. The request still succeeds with the stored
    // answer and no error.
    EXPECT_GT(server.count("GET", "/g"), 1); // the network layer may retry a dropped connection
    EXPECT_TRUE(request->didUseCachedResponse());
    EXPECT_EQ(request->responseData(), stored);
    EXPECT_FALSE(request->hasError());
}

// A kill while an answer was written leaves the temporary it was written to
// beside its place ("<entry>.XXXXXX"). The next start removes those, and only
// those: the answers stored whole are still answered from the disk.
TEST_F(CacheTest, TemporariesThatAKillLeftGoAtTheNextStartAndTheAnswersStay)
{
    server.setReply("/k.png", cacheable("picture"));
    server.setReply("/k", cacheable("answer"));
    // One answer with an extension and one without. Each leaves a body and a record, four files in
    // all.
    loadCached("/k.png");
    loadCached("/k");
    const QDir permanent(permanentStore());
    const QStringList entries = permanent.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(entries.size(), 4) << entries.join(' ').toStdString(); // two bodies, two records

    auto plant = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    };
    QStringList leftovers;
    // Each real entry gets a sibling with a six-character suffix, the shape a write interrupted by
    // a kill leaves behind.
    for (const QString& entry : entries)
        leftovers << permanent.filePath(entry + ".Ab12Cd");
    const QString session = QDir(DataDownloadCache::sharedCache()->storagePath()).filePath("SessionStore");
    ASSERT_TRUE(QDir().mkpath(session));
    // A leftover in the session store too, named after a cache key with its extension and a
    // suffix.
    leftovers << QDir(session).filePath(DataDownloadCache::keyForURL(server.url("/s")) + ".html.x9Y8z7");
    for (const QString& leftover : leftovers)
        plant(leftover, "half an answ");
    // Named as an answer with a six-letter extension is: not a temporary.
    const QString sixLetters = permanent.filePath(DataDownloadCache::keyForURL(server.url("/v.webmxx")) + ".webmxx");
    plant(sixLetters, "film");

    // Setting the storage path on a new cache acts as the next start. The leftovers are gone once
    // it returns.
    DataDownloadCache restarted;
    restarted.setStoragePath(DataDownloadCache::sharedCache()->storagePath());
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sixLetters));
    // Apart from the planted six-letter file, the folder lists exactly the entries it had before
    // the plants.
    QStringList kept = permanent.entryList(QDir::Files, QDir::Name);
    kept.removeOne(QFileInfo(sixLetters).fileName());
    EXPECT_EQ(kept, entries);
    // The new cache still answers both stored URLs from the disk.
    EXPECT_EQ(restarted.cachedResponseDataForURL(server.url("/k.png")), "picture");
    EXPECT_EQ(restarted.cachedResponseDataForURL(server.url("/k")), "answer");
}

TEST_F(CacheTest, UnwritableCacheFolderStillAnswersAndStoresNothing)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto cache = std::make_shared<DataDownloadCache>();
    // The path runs through a regular file, so no folder can be made there and every write to the
    // store fails.
    cache->setStoragePath(dir.filePath("file/cache")); // a folder under a file cannot exist
    server.setReply("/w", cacheable("body"));
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/w"),
                                                 [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
    request->setDownloadCache(cache);
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    // The request still succeeds with the server's body.
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    EXPECT_EQ(request->responseData(), "body");
    EXPECT_TRUE(cache->pathToCachedResponseDataForURL(server.url("/w")).isEmpty());
    // Nothing was stored, so a new request for the same URL cannot be answered from the cache.
    EXPECT_FALSE(cache->canUseCachedDataForRequest(*DataRequest::requestWithURL(server.url("/w"))));
}

TEST_F(CacheTest, BodyWithoutHeadersIsNoAnswer)
{
    server.setReply("/h", cacheable("body"));
    loadCached("/h");
    const QString store = permanentStore();
    // Removes every headers record, which leaves the bodies without their records.
    for (const QString& name : QDir(store).entryList({"*.cachedheaders"}, QDir::Files)) {
        QFile::remove(QDir(store).filePath(name));
    }
    bool fromCache = true;
    loadCached("/h", &fromCache);
    // A body whose record is gone is not used: the answer comes from the server again.
    EXPECT_FALSE(fromCache);
    // A corrupt headers file is no answer either.
    for (const QString& name : QDir(store).entryList({"*.cachedheaders"}, QDir::Files)) {
        QFile file(QDir(store).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{truncated");
    }
    loadCached("/h", &fromCache);
    EXPECT_FALSE(fromCache);
    // Three GETs: the first store, the load without records, and the load with corrupt records.
    EXPECT_EQ(server.count("GET", "/h"), 3);
}

// A stored answer that cannot be read is dropped, and the server asked as if
// nothing had been stored (rather than the damage being given for the
// century an answer lives): a body cut short, garbled, gone or of another
// kind, a record that cannot be read or whose members have the wrong types.
// A garbled answer that the server says is still current is asked for again
// in full. The fresh answer is given and stored in its place.
TEST_F(CacheTest, ADamagedStoredAnswerIsDroppedAndAskedForAgain)
{
    const QByteArray answer = R"({"code":1,"result":[{"id":1,"title":"恐龙"},{"id":2}]})";
    // Replaces a file's whole content with the given bytes.
    const auto rewrite = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // Parses a headers record as a JSON object, so a case can change one member and write it back.
    const auto readRecord = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    };
    struct Case {
        const char* name;
        std::function<void(const QString& body, const QString& record)> damage;
        bool stale; // asked with the stored answer's tag, answered 304
    };
    const Case cases[] = {
        {"BodyCutShort", [&](const QString& body, const QString&) { rewrite(body, answer.left(20)); }, false},
        {"BodyGarbled", [&](const QString& body, const QString&) { rewrite(body, QByteArray(answer.size(), '\xfe')); },
         false},
        {"BodyGone", [](const QString& body, const QString&) { QFile::remove(body); }, false},
        {"BodyOfAnotherKind",
         [&](const QString& body, const QString& record) {
             rewrite(body, "[1,2]");
             QJsonObject fixed = readRecord(record);
             fixed.insert("length", 5);
             rewrite(record, QJsonDocument(fixed).toJson());
         },
         false},
        {"RecordUnreadable", [&](const QString&, const QString& record) { rewrite(record, "{\"status\":2"); }, false},
        {"RecordOfTheWrongTypes",
         [&](const QString&, const QString& record) {
             QJsonObject wrong = readRecord(record);
             wrong.insert("headers", QJsonArray{"Etag"});
             rewrite(record, QJsonDocument(wrong).toJson());
         },
         false},
        {"GarbledWhileStale",
         [&](const QString& body, const QString&) { rewrite(body, QByteArray(answer.size(), ' ')); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store.
        QVDataManager::clearCache();
        server.setReply("/points", cacheable(answer));
        const auto load = [&] {
            Calls calls;
            auto request = DataManager::requestWithURL(
                server.url("/points"), [&](const DataRequestPtr&, bool ok) { calls.oks.push_back(ok); });
            request->setCache(true);
            request->startAsynchronous();
            EXPECT_TRUE(calls.waitFor());
            EXPECT_EQ(calls.oks, std::vector<bool>{true});
            EXPECT_EQ(request->responseData(), answer);
            return request;
        };
        load();
        const QString body = DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(server.url("/points"));
        ASSERT_FALSE(body.isEmpty());
        // The record sits beside the body and shares its base name: completeBaseName drops the
        // body's extension before ".cachedheaders" is added.
        const QString record = QFileInfo(body).path() + "/" + QFileInfo(body).completeBaseName() + ".cachedheaders";
        ASSERT_TRUE(QFileInfo::exists(record));
        c.damage(body, record);
        if (c.stale) {
            // One second past the default lifetime makes the stored answer stale, so the request
            // carries the stored tag.
            clock.advance(QVDataManager::kDefaultSecondsToCache + 1);
        }
        const int asked = server.count("GET", "/points");
        // The damaged answer is not used. The next load goes to the server: one GET, or two when a
        // 304 comes first.
        EXPECT_FALSE(load()->didUseCachedResponse());
        EXPECT_EQ(server.count("GET", "/points"), asked + (c.stale ? 2 : 1));
        // The last request the server saw carries no If-None-Match, so it asked for the answer in
        // full.
        EXPECT_TRUE(server.seen().back().headers.value("if-none-match").isEmpty());
        // The fresh answer was stored in place of the damaged one. The following load is answered
        // from the disk with no new GET.
        EXPECT_TRUE(load()->didUseCachedResponse());
        EXPECT_EQ(server.count("GET", "/points"), asked + (c.stale ? 2 : 1));
    }
}

// Clearing one storage policy empties its folder of the cache's answers and
// leaves the other policy's answers alone, and any file that is not the
// cache's own (a hidden one here) where it is.
TEST_F(CacheTest, ClearingAPolicyEmptiesItsFolderOnly)
{
    QTemporaryDir dir;
    auto cache = std::make_shared<DataDownloadCache>();
    cache->setStoragePath(dir.path());
    server.setReply("/kept", cacheable("kept"));
    server.setReply("/session", cacheable("session"));
    for (const auto& [path, policy] : {std::pair{"/kept", CachePermanentlyCacheStoragePolicy},
                                       std::pair{"/session", CacheForSessionDurationCacheStoragePolicy}}) {
        auto request = DataRequest::requestWithURL(server.url(path));
        request->setDownloadCache(cache);
        request->setCacheStoragePolicy(policy);
        request->setSecondsToCache(100);
        bool done = false;
        request->setCompletionBlock([&] { done = true; });
        request->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
    }
    const QDir session(QDir(dir.path()).filePath("SessionStore"));
    const QDir permanent(QDir(dir.path()).filePath("PermanentStore"));
    // A body and its record in the session folder.
    ASSERT_EQ(session.entryList(QDir::Files).size(), 2);
    {
        // A hidden file that is not the cache's own.
        QFile hidden(session.filePath(".partial"));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    }

    // Clears the session policy only.
    cache->clearCachedResponsesForStoragePolicy(CacheForSessionDurationCacheStoragePolicy);
    // The cleared store's files go in the background; someone's go back.
    DataDownloadCache::waitForBackgroundWork();
    // After the background work the session folder holds only the hidden file, and the permanent
    // folder still has its two files.
    EXPECT_EQ(session.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{".partial"});
    EXPECT_EQ(permanent.entryList(QDir::Files).size(), 2);
    // The permanent answer is still current.
    EXPECT_TRUE(cache->isCachedDataCurrentForRequest(*DataRequest::requestWithURL(server.url("/kept"))));
}

TEST_F(CacheTest, CacheSizeAddsFileSizesAs64BitValues)
{
    // The platform's file style: decimal units, "Zero KB" for nothing.
    EXPECT_EQ(QVDataManager::cacheSize(), "Zero KB");
    server.setReply("/s", cacheable(QByteArray(1500, 'z')));
    loadCached("/s");
    // 1500 bytes stored makes the size non-zero. A clear brings it back to "Zero KB".
    EXPECT_NE(QVDataManager::cacheSize(), "Zero KB");
    QVDataManager::clearCache();
    EXPECT_EQ(QVDataManager::cacheSize(), "Zero KB");

    // The cache's own files count, by their names, and go with a clear; a
    // file of another's in the store neither counts nor goes.
    const auto ownName = [this](const char* path) {
        return QDir(permanentStore()).filePath(DataDownloadCache::keyForURL(server.url(path)) + ".bin");
    };
    const QString loose = QDir(permanentStore()).filePath("loose.bin");
    // Two files of 1,500,000 bytes each, one loose and one named as the cache's own.
    for (const QString& path : {loose, ownName("/loose.bin")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1500000, 'l'));
    }
    // Only the cache's own file is counted: 1,500,000 bytes in decimal units is 1.5 MB, where
    // counting both would give 3 MB.
    EXPECT_EQ(QVDataManager::cacheSize(), "1.5 MB");
    QVDataManager::clearCache();
    // The size drops to zero at once. The files themselves go in the background.
    EXPECT_EQ(QVDataManager::cacheSize(), "Zero KB");
    DataDownloadCache::waitForBackgroundWork(); // the cleared files go, and someone's back
    // The loose file is still there and the cache's own is gone. The loose one is removed by hand
    // so the next step counts only the cache's files.
    EXPECT_TRUE(QFileInfo::exists(loose));
    EXPECT_FALSE(QFileInfo::exists(ownName("/loose.bin")));
    ASSERT_TRUE(QFile::remove(loose));

    // Two sparse files of 3 GB: a 32-bit sum would wrap.
    for (const char* path : {"/big1.bin", "/big2.bin"}) {
        QFile big(ownName(path));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // resize() makes sparse files, so each counts 3,000,000,000 bytes without using the disk.
        ASSERT_TRUE(big.resize(3000000000LL));
    }
    // 6,000,000,000 is more than 4,294,967,295, which is the most a 32-bit total can hold. The sum
    // is only right at 64 bits.
    EXPECT_EQ(QVDataManager::cacheSize(), "6 GB");
    QVDataManager::clearCache();
    EXPECT_EQ(QVDataManager::cacheSize(), "Zero KB");

    // A store folder that is gone counts nothing.
    ASSERT_TRUE(QDir(permanentStore()).removeRecursively());
    EXPECT_EQ(QVDataManager::cacheSize(), "Zero KB");
    // Applies the shared cache's storage path again after its folder was removed.
    DataDownloadCache::sharedCache()->setStoragePath(DataDownloadCache::sharedCache()->storagePath());
}

TEST(DownloadCacheNamesTest, CachedFilesKeepTheAddressExtensionAsWritten)
{
    struct Case {
        const char* address;
        const char* extension;
    };
    // Media extensions are kept as written, case included, and a query does not change them. HTML,
    // PHP, no extension, or one with a non-letter character all become "html".
    const Case cases[] = {
        {"http://m/museum/upload/video/a.mp4", "mp4"},
        {"http://m/museum/upload/video/a.MP4", "MP4"},
        {"http://m/museum/upload/p.Jpg?x=1", "Jpg"},
        {"http://m/museum/page.HTML", "html"},
        {"http://m/museum/page.PHP", "html"},
        {"http://m/museum/list", "html"},
        {"http://m/museum/a.b-c", "html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(DataDownloadCache::fileExtensionForURL(QUrl(QString::fromLatin1(c.address))),
                  QString::fromLatin1(c.extension));
    }
}
