// Every HTTP status is an answer: the request completes and the reply
// envelope decides, whatever error the network layer attaches to the status.
#include "ServiceTestSupport.h"

#include "service/DataDownloadCache.h"

namespace {

// An envelope refusal with code -4 and a message. When the body is parsed, that message is the one
// shown to the user.
const QByteArray kEnvelope = R"({"code":-4,"msg":"服务器繁忙"})";
const QByteArray kHtml = "<html><body><h1>Service Unavailable</h1></body></html>";

TestHttpServer::Reply answer(int status, const QByteArray& body, const QByteArray& type)
{
    TestHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append({"Content-Type", type});
    return reply;
}

// calls counts callback runs, so a second run would show up. ok starts true, so a false can only
// come from the callback.
struct Outcome {
    int calls = 0;
    bool ok = true;
};

// Runs one request through the general wrapper and waits for its callback.
void run(const DataRequestPtr& request, Outcome& outcome)
{
    request->startAsynchronous();
    // Waits for the first callback, then drains events so that any later callback or message is
    // counted too.
    EXPECT_TRUE(testsupport::waitFor([&] { return outcome.calls > 0; }));
    drainEvents();
}

// Caching is turned on so the test can check which answers get stored. The callback holds outcome
// by reference, so outcome must outlive the request's completion.
DataRequestPtr wrapped(const QUrl& url, Outcome& outcome)
{
    auto request = DataManager::requestWithURL(url, [&outcome](const DataRequestPtr&, bool ok) {
        ++outcome.calls;
        outcome.ok = ok;
    });
    request->setCache(true);
    return request;
}

const int kStatuses[] = {200, 304, 400, 401, 403, 404, 405, 418, 429, 500, 503};

} // namespace

class HttpStatusTest : public ServiceTest {};

TEST_F(HttpStatusTest, EveryStatusCompletesAndTheEnvelopeDecides)
{
    for (const int status : kStatuses) {
        for (const bool html : {false, true}) {
            SCOPED_TRACE(QStringLiteral("status %1, %2 body").arg(status).arg(html ? "HTML" : "envelope").toStdString());
            // Each status and body kind gets its own path, so replies do not overwrite each other
            // and cache entries stay per URL.
            const QByteArray path = "/status/" + QByteArray::number(status) + (html ? "/html" : "/json");
            server.setReply(path, html ? answer(status, kHtml, "text/html") : answer(status, kEnvelope, "application/json"));
            Outcome outcome;
            auto request = wrapped(server.url(QString::fromLatin1(path)), outcome);
            run(request, outcome);

            EXPECT_EQ(outcome.calls, 1);
            EXPECT_FALSE(outcome.ok); // refused by its envelope, never by the transport
            EXPECT_TRUE(request->complete());
            EXPECT_FALSE(request->hasError());
            EXPECT_EQ(request->responseStatusCode(), status);
            EXPECT_FALSE(request->didUseCachedResponse());
            // A 304 carries no body, so there is no envelope to show.
            const bool envelope = !html && status != 304;
            // When there is no envelope to read, the generic message is shown, with code 0.
            EXPECT_EQ(messages(), std::vector<QString>{envelope ? QStringLiteral("服务器繁忙")
                                                                : QStringLiteral("接口错误: code 0, (null)")});
            EXPECT_EQ(overlaysShowing(window.get()), 1); // the message alone, no progress overlay
            const bool stored = !DataDownloadCache::sharedCache()->cachedResponseDataForURL(request->url()).isEmpty();
            // An answer that is no JSON object is never stored.
            EXPECT_EQ(stored, status == 200 && !html);
            settle();
        }
    }
}

TEST_F(HttpStatusTest, AnErrorStatusNeverFallsBackToAStaleStoredAnswer)
{
    // For each error status, a 60-second answer is stored first and then made stale. A stale
    // answer must not be served in place of the error reply.
    for (const int status : {400, 401, 404, 418, 429, 500, 503}) {
        SCOPED_TRACE(status);
        const QByteArray path = "/stale/" + QByteArray::number(status);
        server.setJson(path, R"({"code":1,"result":"stored yesterday"})");
        Outcome seeded;
        auto seed = wrapped(server.url(QString::fromLatin1(path)), seeded);
        seed->setSecondsToCache(60);
        run(seed, seeded);
        ASSERT_TRUE(seeded.ok);
        clock.advance(120); // the stored answer is stale: the next request asks the server

        server.setReply(path, answer(status, kEnvelope, "application/json"));
        Outcome outcome;
        auto request = wrapped(server.url(QString::fromLatin1(path)), outcome);
        run(request, outcome);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(request->didUseCachedResponse());
        EXPECT_EQ(request->responseStatusCode(), status);
        // The data is the fresh error body, not the stored answer from the seeding request.
        EXPECT_EQ(request->responseData(), kEnvelope);
        EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("服务器繁忙")});
        settle();
    }
}

// Two bare requests run as one batch, and the second gets a 418 with HTML. The batch callback runs
// exactly once, reports success, and no message is shown.
TEST_F(HttpStatusTest, ABatchMemberWithAnErrorStatusCompletesTheBatch)
{
    server.setReply("/fine", answer(200, R"({"code":1})", "application/json"));
    server.setReply("/teapot", answer(418, kHtml, "text/html"));
    std::vector<bool> oks;
    auto queue = QVDataManager::requestWithRequests(
        {DataRequest::requestWithURL(server.url("/fine")), DataRequest::requestWithURL(server.url("/teapot"))},
        [&](const DataQueuePtr&, bool ok) { oks.push_back(ok); });
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return !oks.empty(); }));
    drainEvents();
    EXPECT_EQ(oks, std::vector<bool>{true});
    EXPECT_EQ(queue->requests()[1]->responseStatusCode(), 418);
    EXPECT_EQ(queue->requests()[1]->responseData(), kHtml);
    EXPECT_TRUE(messages().empty());
}
