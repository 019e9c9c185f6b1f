// Service answers and picture downloads go through one transfer
// (service/Transfer.h): each kind of body has its bound, a quiet transfer
// ends after its time-out on real time, one that keeps moving is never cut,
// and a read whose connection closed unanswered goes out once more.
#include "ServiceTestSupport.h"

#include "../app/RemoteImageLoaderTestApi.h"
#include "BrokenOffServer.h"
#include "ChunkedFlood.h"
#include "CompressedBodies.h"
#include "ConsoleCapture.h"
#include "EndOfTest.h"
#include "PictureBombs.h"
#include "ScriptedServer.h"
#include "UpgradingServer.h"

#include "app/RemoteImageLoader.h"
#include "service/DataDownloadCache.h"
#include "service/RemoteImageSize.h"
#include "service/Transfer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An answer the server keeps until it is released: nothing moves meanwhile.
TestHttpServer::Reply held()
{
    TestHttpServer::Reply reply;
    reply.body = pngOf(4, 4);
    reply.hold = true;
    return reply;
}

// What one transfer told its holder.
struct Outcome {
    bool done = false;
    bool ok = false;
    int code = 0; // the request's error code, or the picture's network error
    QString description;
    qint64 bytes = 0; // body bytes handed on as they came (answers)
    DataRequestPtr request;
    std::shared_ptr<void> target;
};

// A picture load's target, which the outcome holds.
struct PictureTarget {
    std::weak_ptr<Outcome> run;
    static void success(void* target, const platform::Image&, const QUrl&)
    {
        if (const auto run = static_cast<PictureTarget*>(target)->run.lock()) {
            run->done = run->ok = true;
        }
    }
    static void failure(void* target, const RemoteImageError& error, const QUrl&)
    {
        if (const auto run = static_cast<PictureTarget*>(target)->run.lock()) {
            run->done = true;
            run->code = error.code;
            run->description = error.localizedDescription;
        }
    }
};

// The two holders of a transfer.
enum class Holder { Answer, Picture };

const char* nameOf(Holder holder) { return holder == Holder::Answer ? "answer" : "picture"; }

// Starts a transfer of the test's own and waits for its end.
bool runToItsEnd(Transfer& transfer)
{
    bool finished = false;
    Transfer::Hooks hooks;
    hooks.finished = [&] { finished = true; };
    transfer.setHooks(hooks);
    transfer.start();
    return testsupport::waitFor([&] { return finished; });
}

} // namespace

class TransferTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        loader = QVRemoteImageLoader::sharedLoader();
        loader->cache()->removeAllObjects();
    }

    void TearDown() override
    {
        testsupport::endOutstandingWork();
        while (!loader->connections().empty()) {
            loader->cancelLoadingURL(loader->connections().front()->URL());
        }
        loader->cache()->removeAllObjects();
        RemoteImageLoaderTestApi::setLoadingTimeout(*loader, 60.0);
        RemoteImageLoaderTestApi::setLoadingDeadline(*loader, 60.0);
        testsupport::setRequestTimeout(0);
        server.release();
        ServiceTest::TearDown();
    }

    // Both holders with one time-out.
    void setTimeout(double seconds)
    {
        testsupport::setRequestTimeout(seconds);
        RemoteImageLoaderTestApi::setLoadingTimeout(*loader, seconds);
    }

    // Serves `reply` at the address of `name` for `holder`, and names it.
    QString serve(Holder holder, const char* name, const TestHttpServer::Reply& reply)
    {
        const QString path = pathOf(holder, name);
        server.setReply(path.toLatin1(), reply);
        return path;
    }

    // Whether body bytes of the one running transfer reached its holder.
    bool bytesArrived(Holder holder, const Outcome& run) const
    {
        if (holder == Holder::Answer) {
            return run.bytes > 0;
        }
        return !loader->connections().empty() && !loader->connections().front()->data().isEmpty();
    }

    // A service answer (download cache on) or a picture of the loader.
    std::shared_ptr<Outcome> start(Holder holder, const QString& path) { return start(holder, server.url(path)); }

    std::shared_ptr<Outcome> start(Holder holder, const QUrl& url)
    {
        auto run = std::make_shared<Outcome>();
        if (holder == Holder::Answer) {
            // The outcome holds the request: the request's blocks hold the
            // outcome only weakly, or neither would ever go.
            const std::weak_ptr<Outcome> weak = run;
            run->request = QVDataManager::requestWithURL(url, [weak](const DataRequestPtr& r, bool ok) {
                if (const auto run = weak.lock()) {
                    run->done = true;
                    run->ok = ok;
                    run->code = r->errorCode();
                    run->description = r->errorDescription();
                }
            });
            run->request->setCache(true);
            run->request->setShowError(false);
            run->request->setBytesReceivedBlock([weak](qint64 bytes, qint64) {
                if (const auto run = weak.lock()) {
                    run->bytes += bytes;
                }
            });
            run->request->startAsynchronous();
        } else {
            auto target = std::make_shared<PictureTarget>();
            target->run = run;
            run->target = target;
            loader->loadImageWithURL(url, target, &PictureTarget::success, &PictureTarget::failure);
        }
        return run;
    }

    static QString pathOf(Holder holder, const char* name)
    {
        return QStringLiteral("/%1/%2%3")
            .arg(QLatin1String(nameOf(holder)), QLatin1String(name),
                 holder == Holder::Answer ? QString() : QStringLiteral(".png"));
    }

    bool stored(const QString& path) const { return stored(server.url(path)); }
    static bool stored(const QUrl& url)
    {
        return !DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(url).isEmpty();
    }

    std::shared_ptr<RemoteImageLoader> loader;
};

// A body over its bound is cut as soon as it passes (or as soon as its
// announced length does), with one warning, and the holder fails with the
// reason; nothing of it is read on, kept or stored. A body of the bound
// itself is whole.
TEST_F(TransferTest, ABodyPastItsBoundIsCutAndNothingOfItKept)
{
    struct Case {
        const char* name;
        qint64 stream;   // bytes sent, -1 for ever
        qint64 announce; // Content-Length, 0 for none
        bool cut;
    };
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        const qint64 bound = holder == Holder::Answer ? Transfer::kAnswerLimit : Transfer::kPictureLimit;
        const Case cases[] = {
            {"Endless", -1, 0, true},
            {"AnnouncedHuge", -1, qint64(300) << 20, true},
            {"AnnouncedJustOver", -1, bound + 1, true},
            {"OneByteOver", bound + 1, 0, true},
            {"AtTheBound", bound, 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(holder)) + " " + c.name);
            TestHttpServer::Reply reply;
            reply.stream = c.stream;
            reply.announce = c.announce;
            const QString path = serve(holder, c.name, reply);
            const qint64 streamedBefore = server.streamed();
            testsupport::ConsoleCapture console;
            testsupport::PeakMemory memory;
            auto run = start(holder, path);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            // The server sees the transfer go: nothing more of it is read.
            ASSERT_TRUE(testsupport::waitFor([&] { return !server.streaming(); }));
            const qint64 streamed = server.streamed() - streamedBefore;
            const auto warnings = console.of(QStringLiteral("museum.transfer"));
            if (!c.cut) {
                EXPECT_EQ(streamed, bound);
                EXPECT_TRUE(warnings.empty());
                if (holder == Holder::Answer) {
                    EXPECT_TRUE(run->ok);
                    EXPECT_EQ(run->request->responseData().size(), bound);
                    EXPECT_TRUE(stored(path));
                } else {
                    // Whole, and no picture: that is the decoder's to say.
                    EXPECT_EQ(run->description, QStringLiteral("Invalid image data"));
                }
                continue;
            }
            EXPECT_FALSE(run->ok);
            EXPECT_TRUE(run->description.contains(QStringLiteral("limit"))) << run->description.toStdString();
            EXPECT_EQ(warnings.size(), 1u);
            // An endless body took memory as a bounded one does: the bound,
            // reached by a buffer that grows (twice the bound, and its copy
            // for a moment), and what the network layer reads ahead (1 MB).
            // An announced length over the bound is refused before its body.
            // (What the server sent counts the sockets' buffers too, which
            // grow to many MB on a loaded machine.)
            if (c.stream < 0) {
                EXPECT_LT(memory.grownMB(), (c.announce > 0 ? 0 : 3 * double(bound >> 20)) + 8);
            }
            EXPECT_GT(streamed, 0);
            if (holder == Holder::Answer) {
                EXPECT_EQ(run->code, DataRequest::ResponseTooLargeErrorType);
                EXPECT_LE(run->bytes, bound);
                EXPECT_EQ(run->bytes == 0, c.announce > 0);
                EXPECT_TRUE(run->request->responseData().isEmpty());
                EXPECT_FALSE(stored(path));
            } else {
                EXPECT_EQ(run->code, int(QNetworkReply::UnknownContentError));
                EXPECT_TRUE(loader->cache()->objectForKey(server.url(path)).isNull());
            }
        }
    }
    EXPECT_EQ(loader->cache()->count(), 0);
    EXPECT_TRUE(QDir(QDir(DataDownloadCache::sharedCache()->storagePath()).filePath("PermanentStore"))
                    .entryList(QDir::Files)
                    .size() == 2); // the one answer of the bound, body and record
}

// Through a real connection and both holders: one that closes before the
// body its Content-Length announced has all come fails its holder, with
// nothing of it kept or stored. A body compressed in transit is whole, also
// when it expands to fewer bytes than were sent (the picture).
TEST_F(TransferTest, AnAnswerCutShortOfItsLengthIsBroken)
{
    const QByteArray json = R"({"code":1,"msg":"","result":[{"id":1},{"id":2},{"id":3}]})";
    struct Case {
        const char* name;
        QByteArray body;
        bool truncate;
        QByteArray encoding;
    };
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        const QByteArray whole = holder == Holder::Answer ? json : pngOf(40, 30);
        const Case cases[] = {
            {"AfterTheHeaders", QByteArray(), true, {}},
            {"MidBody", whole.left(whole.size() / 2), true, {}},
            {"Whole", whole, false, {}},
            {"CompressedWhole", qCompress(whole).mid(4), false, "deflate"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(holder)) + " " + c.name);
            TestHttpServer::Reply reply;
            reply.body = c.body;
            reply.truncate = c.truncate;
            if (!c.encoding.isEmpty()) {
                reply.headers.append({"Content-Encoding", c.encoding});
            }
            const QString path = serve(holder, c.name, reply);
            auto run = start(holder, path);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            EXPECT_EQ(run->ok, !c.truncate) << run->description.toStdString();
            if (holder == Holder::Answer) {
                EXPECT_EQ(stored(path), !c.truncate);
                if (c.truncate) {
                    EXPECT_EQ(run->code, DataRequest::ConnectionFailureErrorType);
                    EXPECT_TRUE(run->request->responseData().isEmpty());
                } else {
                    EXPECT_EQ(run->request->responseData(), whole);
                }
            } else {
                EXPECT_EQ(loader->cache()->objectForKey(server.url(path)).isNull(), c.truncate);
                if (c.truncate) {
                    EXPECT_EQ(run->code, int(QNetworkReply::RemoteHostClosedError));
                }
            }
        }
    }
}

// An answer is whole only as its framing promised: through a real
// connection, one that closes before the body its Content-Length announced
// has all come is broken (a body compressed in transit, counted as it was
// sent, and a HEAD, 204 or 304, which carry none, are not measured), and so
// is one whose chunk sizes are no numbers, or whose compressed stream stops
// short of its end. Headers without end, in one line or many, in interim
// answers or in a chunked body's trailer, are cut at their bound before
// they take the guide's memory. A Content-Length shorter than what follows
// gives exactly its bytes (what they say is the reader's to judge).
TEST_F(TransferTest, AnAnswerIsWhatItsFramingPromisesOrBroken)
{
    const QByteArray content(100, 'b');
    const QByteArray compressed = testsupport::gzipOf(content);
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const auto length = [](qint64 bytes) { return "Content-Length: " + QByteArray::number(bytes) + "\r\n\r\n"; };
    const qint64 endless = -1;
    struct Case {
        const char* name;
        const char* method;
        testsupport::ScriptedServer::Script script;
        Transfer::End end;
        QNetworkReply::NetworkError error; // of a broken one
        QByteArray body;                   // of an answer
    };
    using E = Transfer::End;
    using N = QNetworkReply::NetworkError;
    const Case cases[] = {
        {"NoBodyAfterTheHeaders", "GET", {ok + length(100)}, E::Broken, N::RemoteHostClosedError, {}},
        {"HalfTheBody", "GET", {ok + length(100) + content.left(50)}, E::Broken, N::RemoteHostClosedError, {}},
        {"ErrorStatusCutShort",
         "GET",
         {"HTTP/1.1 500 Oops\r\n" + length(100) + content.left(10)},
         E::Broken,
         N::RemoteHostClosedError,
         {}},
        {"PostCutShort", "POST", {ok + length(100) + content.left(99)}, E::Broken, N::RemoteHostClosedError, {}},
        {"IdentityIsNoCompression",
         "GET",
         {ok + "Content-Encoding: identity\r\n" + length(100) + content.left(50)},
         E::Broken,
         N::RemoteHostClosedError,
         {}},
        {"Whole", "GET", {ok + length(100) + content}, E::Answered, N::NoError, content},
        {"NoLengthAnnounced", "GET", {ok + "\r\n" + content.left(50)}, E::Answered, N::NoError, content.left(50)},
        {"CompressedWhole",
         "GET",
         {ok + "Content-Encoding: gzip\r\n" + length(compressed.size()) + compressed},
         E::Answered,
         N::NoError,
         content},
        {"HeadNamesALengthItDoesNotCarry", "HEAD", {ok + length(100)}, E::Answered, N::NoError, {}},
        {"NotModifiedNamesALength",
         "GET",
         {"HTTP/1.1 304 Not Modified\r\n" + length(100)},
         E::Answered,
         N::NoError,
         {}},
        {"NoContent", "GET", {"HTTP/1.1 204 No Content\r\n" + length(100)}, E::Answered, N::NoError, {}},
        {"ChunkSizeOfTwentyDigits",
         "GET",
         {chunked + "1000000000000000000a\r\n" + content + "\r\n0\r\n\r\n"},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"ChunkSizeNoNumber",
         "GET",
         {chunked + "zz\r\n" + content + "\r\n0\r\n\r\n"},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"CompressedStreamStopsShort",
         "GET",
         {ok + "Content-Encoding: gzip\r\n" + length(compressed.size() / 2) + compressed.left(compressed.size() / 2)},
         E::Broken,
         N::RemoteHostClosedError,
         {}},
        {"LengthShorterThanTheBody",
         "GET",
         {ok + length(1000), QByteArray(64 << 10, 'x'), qint64(50) << 20},
         E::Answered,
         N::NoError,
         QByteArray(1000, 'x')},
        {"HeaderLinesWithoutEnd",
         "GET",
         {ok, "X-Filler: " + QByteArray(100, 'f') + "\r\n", endless},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"OneHeaderLineWithoutEnd",
         "GET",
         {ok + "X-Filler: ", QByteArray(4096, 'f'), endless},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"StatusLineWithoutEnd",
         "GET",
         {"HTTP/1.1 200 ", QByteArray(4096, 'f'), endless},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"InterimAnswersWithoutEnd",
         "GET",
         {{}, "HTTP/1.1 100 Continue\r\n\r\n", endless},
         E::Broken,
         N::ProtocolFailure,
         {}},
        {"TrailerWithoutEnd",
         "GET",
         {chunked + "2\r\n{}\r\n0\r\n", "X-Trailer: " + QByteArray(100, 't') + "\r\n", endless},
         E::Broken,
         N::ProtocolFailure,
         {}},
    };
    std::map<std::string, testsupport::ScriptedServer::Script> scripts;
    for (const Case& c : cases) {
        scripts[std::string(" /") + c.name + " "] = c.script;
    }
    testsupport::ScriptedServer server([&scripts](const std::string& request) {
        for (const auto& [path, script] : scripts) {
            if (request.find(path) != std::string::npos) {
                return script;
            }
        }
        return testsupport::ScriptedServer::Script{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
    });
    ASSERT_NE(server.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 sentBefore = server.sent();
        testsupport::PeakMemory memory;
        Transfer transfer(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(c.name))), c.method,
            Transfer::Body::Answer, 20.0);
        if (QByteArray(c.method) == "POST") {
            transfer.setPayload(QByteArray("a=1"));
        }
        ASSERT_TRUE(runToItsEnd(transfer));
        EXPECT_EQ(transfer.end(), c.end) << transfer.errorDescription().toStdString();
        if (c.end == Transfer::End::Answered) {
            EXPECT_EQ(transfer.takeBody(), c.body);
        } else {
            EXPECT_EQ(transfer.error(), c.error) << transfer.errorDescription().toStdString();
            if (QByteArray(c.name).endsWith("WithoutEnd")) {
                EXPECT_TRUE(transfer.errorDescription().contains(QStringLiteral("headers")))
                    << transfer.errorDescription().toStdString();
            }
            EXPECT_TRUE(transfer.takeBody().isEmpty());
            EXPECT_FALSE(transfer.wasSentAgain());
        }
        // The guide let go of the connection (a whole answer's goes once the
        // connections kept for reuse do), and the server stopped: what it
        // wrote is the guide's bound and the sockets' buffers.
        Transfer::closeIdleConnections();
        ASSERT_TRUE(testsupport::waitFor([&] { return server.idle(); }));
        EXPECT_LT(server.sent() - sentBefore, qint64(16) << 20);
        EXPECT_LT(memory.grownMB(), 8.0);
    }
}

// A server that sends nothing ends the transfer after the time-out of
// quiet, counted on real time: the virtual clock running far ahead meanwhile
// ends nothing.
TEST_F(TransferTest, AQuietTransferEndsAfterItsTimeoutOnRealTime)
{
    const double timeout = 0.3;
    setTimeout(timeout);
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        SCOPED_TRACE(nameOf(holder));
        const QString path = serve(holder, "quiet", held());
        QElapsedTimer elapsed;
        elapsed.start();
        auto run = start(holder, path);
        clock.advance(3600);
        ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
        EXPECT_GE(elapsed.elapsed(), qint64(timeout * 1000));
        EXPECT_FALSE(run->ok);
        EXPECT_EQ(run->code, holder == Holder::Answer ? int(DataRequest::RequestTimedOutErrorType)
                                                      : int(QNetworkReply::TimeoutError));
        EXPECT_EQ(run->description, QStringLiteral("The request timed out"));
        server.release();
    }
}

// A transfer whose bytes keep coming outlives many time-outs, also when the
// program stands still for longer than one (a loaded machine that does not
// schedule it): the quiet it then sees is the machine's, not the server's.
TEST_F(TransferTest, ATransferThatKeepsMovingIsNotCutByAPauseOfTheProgram)
{
    const double timeout = 0.3;
    setTimeout(timeout);
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        SCOPED_TRACE(nameOf(holder));
        TestHttpServer::Reply reply;
        reply.body = pngOf(300, 200) + QByteArray(64 * 1024, 'p');
        reply.tricklePieces = 16;
        reply.trickleMs = 60; // about 1 s in all, never 0.3 s without a byte
        const QString path = serve(holder, "moving", reply);
        auto run = start(holder, path);
        ASSERT_TRUE(testsupport::waitFor([&] { return bytesArrived(holder, *run); }));
        // Nothing of the program runs meanwhile: not its timers, not the
        // server's next piece.
        std::this_thread::sleep_for(std::chrono::milliseconds(int(timeout * 3000)));
        ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
        if (holder == Holder::Answer) {
            EXPECT_TRUE(run->ok) << run->description.toStdString();
            EXPECT_EQ(run->request->responseData(), reply.body);
        } else {
            EXPECT_TRUE(run->ok) << run->description.toStdString();
        }
    }
}

// A transfer given up on (a request cancelled, a picture no view waits for)
// closes its connection at once: the server stops working for nobody.
TEST_F(TransferTest, ATransferGivenUpOnClosesItsConnection)
{
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        SCOPED_TRACE(nameOf(holder));
        const QString path = serve(holder, "abandoned", held());
        auto run = start(holder, path);
        ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));
        ASSERT_EQ(server.openConnections(), 1);
        if (holder == Holder::Answer) {
            run->request->cancel();
        } else {
            loader->cancelLoadingURL(server.url(path));
        }
        EXPECT_TRUE(testsupport::waitFor([&] { return server.openConnections() == 0; }));
        server.release();
    }
}

// A read with nothing to send goes out once more when its connection closed
// before a byte of answer came; a request with a body, or an answer that had
// begun, fails as it is. Through the one transfer both holders use.
TEST_F(TransferTest, OnlyAReadClosedUnansweredGoesOutAgain)
{
    TestHttpServer::Reply drop;
    drop.drop = true;
    server.setReply("/drop", drop);
    TestHttpServer::Reply cut;
    cut.body = "{\"code\":1}";
    cut.truncate = true;
    server.setReply("/cut", cut);
    struct Case {
        const char* name;
        const char* path;
        const char* method;
        bool payload;
        bool again;
    };
    const Case cases[] = {
        {"Get", "/drop", "GET", false, true},
        {"Head", "/drop", "HEAD", false, true},
        {"Post", "/drop", "POST", true, false},
        {"AnswerBegun", "/cut", "GET", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transfer transfer(QNetworkRequest(server.url(QString::fromLatin1(c.path))), c.method, Transfer::Body::Answer,
                          5.0);
        if (c.payload) {
            transfer.setPayload(QByteArray("a=1"));
        }
        ASSERT_TRUE(runToItsEnd(transfer));
        EXPECT_EQ(transfer.end(), Transfer::End::Broken);
        EXPECT_EQ(transfer.wasSentAgain(), c.again);
    }
}

// A body compressed in transit that the network layer stops expanding (a
// bomb: 256 MB of zeros in 250 KB, under a status of 200) ends with an error:
// the holder fails and nothing of what was expanded is kept, stored or shown,
// so the address is asked again next time. A compressed body that expands to
// its content is whole.
TEST_F(TransferTest, ACompressedBodyStoppedAsItExpandsFailsAndNothingOfItIsKept)
{
    const QByteArray json = R"({"code":1,"msg":"","result":[{"id":1},{"id":2}]})";
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        const QByteArray content = holder == Holder::Answer ? json : pngOf(40, 30);
        struct Case {
            const char* name;
            QByteArray compressed;
            bool whole;
        };
        const Case cases[] = {
            {"Bomb", testsupport::gzipBomb(), false},
            {"Whole", testsupport::gzipOf(content), true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(holder)) + " " + c.name);
            const QString path = serve(holder, c.name, testsupport::gzipReply(c.compressed));
            auto run = start(holder, path);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            EXPECT_EQ(run->ok, c.whole) << run->description.toStdString();
            if (holder == Holder::Answer) {
                EXPECT_EQ(stored(path), c.whole);
                EXPECT_EQ(run->request->responseData(), c.whole ? content : QByteArray());
                if (!c.whole) {
                    EXPECT_EQ(run->code, DataRequest::ConnectionFailureErrorType);
                }
            } else {
                EXPECT_EQ(loader->cache()->objectForKey(server.url(path)).isNull(), !c.whole);
                if (!c.whole) {
                    EXPECT_NE(run->code, 0);
                    EXPECT_NE(run->description, QStringLiteral("Invalid image data"));
                }
            }
        }
    }
}

// A server that trickles pictures holds every connection it is given, but
// never the answers': six pictures a byte every 3 s, from the picture loader
// or asked as requests, and an answer asked after them still arrives.
TEST_F(TransferTest, AnAnswerGoesOutWhileSixPicturesTrickle)
{
    const QByteArray picture = pngOf(40, 30);
    TestHttpServer::Reply trickling;
    trickling.body = picture;
    trickling.tricklePieces = int(picture.size());
    trickling.trickleMs = 3000;
    server.setJson("/answer/list", R"({"code":1,"result":[]})");
    for (const char* asker : {"loader", "requests"}) {
        SCOPED_TRACE(asker);
        std::vector<std::shared_ptr<Outcome>> pictures;
        std::vector<DataRequestPtr> requests;
        std::vector<QString> paths;
        for (int i = 0; i < 6; ++i) {
            const QString path = QStringLiteral("/%1/slow%2.png").arg(QLatin1String(asker)).arg(i);
            server.setReply(path.toLatin1(), trickling);
            paths.push_back(path);
            if (QByteArray(asker) == "loader") {
                pictures.push_back(start(Holder::Picture, path));
            } else {
                requests.push_back(DataRequest::requestWithURL(server.url(path)));
                requests.back()->startAsynchronous();
            }
        }
        // Every picture holds a connection of its own.
        ASSERT_TRUE(testsupport::waitFor([&] {
            return std::all_of(paths.begin(), paths.end(),
                               [&](const QString& path) { return server.count("GET", path.toLatin1()) == 1; });
        }));
        auto run = start(Holder::Answer, QStringLiteral("/answer/list"));
        ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
        EXPECT_TRUE(run->ok) << run->description.toStdString();
        EXPECT_TRUE(std::none_of(pictures.begin(), pictures.end(), [](const auto& p) { return p->done; }));
        for (const auto& request : requests) {
            EXPECT_FALSE(request->isFinished());
            request->cancel();
        }
        for (const QString& path : paths) {
            loader->cancelLoadingURL(server.url(path));
        }
        ASSERT_TRUE(testsupport::waitForRepliesToEnd());
    }
}

// A picture download ends at its deadline, counted from its start on real
// time, however steadily its bytes come: a picture of the loader, and a
// transfer of the test's own.
TEST_F(TransferTest, APictureEndsAtItsDeadlineWhileItsBytesKeepComing)
{
    const double deadline = 0.5;
    RemoteImageLoaderTestApi::setLoadingDeadline(*loader, deadline);
    const QByteArray picture = pngOf(40, 30);
    TestHttpServer::Reply trickling;
    trickling.body = picture;
    trickling.tricklePieces = int(picture.size());
    trickling.trickleMs = 50; // far longer than the deadline in all, never quiet for long
    for (const char* holder : {"loader", "transfer"}) {
        SCOPED_TRACE(holder);
        const QString path = QStringLiteral("/%1/trickling.png").arg(QLatin1String(holder));
        server.setReply(path.toLatin1(), trickling);
        QElapsedTimer elapsed;
        elapsed.start();
        int code = 0;
        QString description;
        if (QByteArray(holder) == "loader") {
            auto run = start(Holder::Picture, path);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            EXPECT_FALSE(run->ok);
            code = run->code;
            description = run->description;
        } else {
            Transfer transfer(QNetworkRequest(server.url(path)), "GET", Transfer::Body::Picture, 60.0);
            EXPECT_DOUBLE_EQ(transfer.deadline(), Transfer::kPictureDeadline);
            transfer.setDeadline(deadline);
            ASSERT_TRUE(runToItsEnd(transfer));
            EXPECT_EQ(transfer.end(), Transfer::End::TimedOut);
            EXPECT_TRUE(transfer.takeBody().isEmpty());
            code = int(transfer.error());
            description = transfer.errorDescription();
        }
        EXPECT_GE(elapsed.elapsed(), qint64(deadline * 1000));
        EXPECT_EQ(code, int(QNetworkReply::TimeoutError));
        EXPECT_TRUE(description.contains(QStringLiteral("longer"))) << description.toStdString();
    }
}

// An answer ends at its deadline too, whether a server drips its head a
// line at a time or its body a byte at a time: neither is ever quiet for the
// time-out. An answer's deadline is a minute, or three time-outs where they
// are long; a payload adds the time it takes to go out at a slow pace.
TEST_F(TransferTest, AnAnswerEndsAtItsDeadlineWhileItsHeadOrBodyDrips)
{
    struct DeadlineCase {
        Transfer::Body body;
        double timeout;
        double deadline;
    };
    for (const DeadlineCase& kind : std::vector<DeadlineCase>{{Transfer::Body::Answer, 5, 60},
                                                              {Transfer::Body::Answer, 20, 60},
                                                              {Transfer::Body::Answer, 60, 180},
                                                              {Transfer::Body::Picture, 60, 60},
                                                              {Transfer::Body::Film, 20, 0}}) {
        const Transfer transfer(QNetworkRequest(server.url(QStringLiteral("/any"))), "GET", kind.body, kind.timeout);
        EXPECT_DOUBLE_EQ(transfer.deadline(), kind.deadline) << int(kind.body) << " " << kind.timeout;
    }
    {
        server.setReply("/upload", held());
        Transfer upload(QNetworkRequest(server.url(QStringLiteral("/upload"))), "POST", Transfer::Body::Answer, 20);
        upload.setPayload(QByteArray(3 * Transfer::kUploadPace + 1, 'u'));
        upload.start();
        EXPECT_DOUBLE_EQ(upload.deadline(), Transfer::kAnswerDeadline + 4);
        upload.abort();
    }

    const double deadline = 0.5;
    TestHttpServer::Reply head;
    head.dripHeadersMs = 50;
    TestHttpServer::Reply body;
    body.body = QByteArray(200, 'b');
    body.tricklePieces = int(body.body.size());
    body.trickleMs = 50; // far longer than the deadline in all, never quiet for long
    for (const auto& [name, reply] : {std::pair{"head", head}, std::pair{"body", body}}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral("/dripping/%1").arg(QLatin1String(name));
        server.setReply(path.toLatin1(), reply);
        Transfer transfer(QNetworkRequest(server.url(path)), "GET", Transfer::Body::Answer, 60.0);
        transfer.setDeadline(deadline);
        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_TRUE(runToItsEnd(transfer));
        EXPECT_GE(elapsed.elapsed(), qint64(deadline * 1000));
        EXPECT_EQ(transfer.end(), Transfer::End::TimedOut);
        EXPECT_EQ(transfer.error(), QNetworkReply::TimeoutError);
        EXPECT_EQ(transfer.errorDescription(), QStringLiteral("The transfer took longer than its 0.5 s"));
        EXPECT_TRUE(transfer.takeBody().isEmpty());
    }
}

// A chunked body is read as it comes, whatever its chunks say, and cut at
// its bound like any other: a chunk announcing 2^63 bytes or 100 MB, endless
// small chunks, and an endless gzip stream in one chunk, each from a server
// that writes as fast as the guide reads. The network layer had taken a whole
// chunk off the connection before handing any of it on. The server's count
// of what it wrote shows what the guide took in: its bound, and what the
// sockets' buffers and the network layer's read-ahead held. A compressed
// body the network layer stops expanding (zeros, a thousand to one) ends
// there, not at the time-out.
TEST_F(TransferTest, AChunkedBodyIsCutAtItsBoundAsItComes)
{
    using Flood = testsupport::ChunkedFlood;
    struct Case {
        const char* name;
        Flood::Body body;
        QByteArray chunkSize;
        bool cut; // else stopped by the network layer as it expanded
    };
    const Case cases[] = {
        {"EndlessChunk", Flood::Body::OneChunk, "7fffffffffffffff", true},
        {"ChunkOf100MB", Flood::Body::OneChunk, "6400000", true},
        {"SmallChunks", Flood::Body::SmallChunks, {}, true},
        {"GzipInAnEndlessChunk", Flood::Body::GzipNoise, "7fffffffffffffff", true},
        {"GzipBombInAnEndlessChunk", Flood::Body::GzipZeros, "7fffffffffffffff", false},
    };
    const qint64 most = qint64(256) << 20;
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        const qint64 bound = holder == Holder::Answer ? Transfer::kAnswerLimit : Transfer::kPictureLimit;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(holder)) + " " + c.name);
            Flood flood(c.body, c.chunkSize, most);
            ASSERT_NE(flood.port(), 0);
            const QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(flood.port()).arg(pathOf(holder, c.name)));
            testsupport::ConsoleCapture console;
            auto run = start(holder, url);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            // The guide let go of the connection, and the server stopped.
            ASSERT_TRUE(testsupport::waitFor([&] { return flood.over(); }));
            EXPECT_LT(flood.sent(), bound + (qint64(32) << 20));
            EXPECT_EQ(flood.requests(), 1);
            EXPECT_FALSE(run->ok);
            EXPECT_TRUE(run->description.contains(c.cut ? QStringLiteral("limit") : QStringLiteral("Decompression")))
                << run->description.toStdString();
            const auto warnings = console.of(QStringLiteral("museum.transfer"));
            EXPECT_EQ(warnings.size(), c.cut ? 1u : 0u);
            if (c.cut && !warnings.empty()) {
                EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("cut at its bound")))
                    << warnings[0].text.toStdString();
            }
            if (holder == Holder::Answer) {
                EXPECT_EQ(run->code,
                          c.cut ? DataRequest::ResponseTooLargeErrorType : DataRequest::ConnectionFailureErrorType);
                EXPECT_LE(run->bytes, bound);
                EXPECT_FALSE(stored(url));
            } else {
                EXPECT_EQ(run->code, int(QNetworkReply::UnknownContentError));
                EXPECT_TRUE(loader->cache()->objectForKey(url).isNull());
            }
        }
    }
}

// A redirect is followed to the same scheme, host and port only. One to
// another port or another host name ends the request as refused, with one
// warning bare of the query (sign-in sends its password hash there): the
// other server sees nothing, nothing is stored or shown. One to the same
// place is followed, and its answer stored under the address asked for; a
// loop ends after Transfer::kMostRedirects.
TEST_F(TransferTest, ARedirectIsFollowedOnlyToTheSamePlace)
{
    const QByteArray json = R"({"code":1,"msg":"","result":[{"id":7}]})";
    const QByteArray picture = pngOf(8, 6);
    TestHttpServer elsewhere;
    struct Case {
        const char* name;
        QString location; // %1: this server's port, %2: the other's
        bool followed;
        int requests; // of the address asked for
    };
    const Case cases[] = {
        {"ToAnotherPort", QStringLiteral("http://127.0.0.1:%2/taken"), false, 1},
        {"ToAnotherHostName", QStringLiteral("http://localhost:%1/taken"), false, 1},
        {"ToAnotherSchemeAndPort", QStringLiteral("https://127.0.0.1:%2/taken"), false, 1},
        {"ToHttpFromItsOwnPortElsewhere", QStringLiteral("http://127.0.0.1:80/taken"), false, 1},
        {"ToTheSamePlace", QStringLiteral("http://127.0.0.1:%1/taken"), true, 1},
        {"ToTheSamePath", QStringLiteral("/taken"), true, 1},
        {"Loop", QStringLiteral("self"), false, Transfer::kMostRedirects + 1},
    };
    const quint16 here = server.url(QStringLiteral("/")).port();
    const quint16 there = elsewhere.url(QStringLiteral("/")).port();
    for (Holder holder : {Holder::Answer, Holder::Picture}) {
        const QByteArray body = holder == Holder::Answer ? json : picture;
        const QString taken = holder == Holder::Answer ? QStringLiteral("/taken") : QStringLiteral("/taken.png");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(nameOf(holder)) + " " + c.name);
            const QString path = pathOf(holder, c.name) + QStringLiteral("?account=a&pwd=secret");
            QString location = c.location == QLatin1String("self") ? path : c.location;
            location.replace(QStringLiteral("%1"), QString::number(here));
            location.replace(QStringLiteral("%2"), QString::number(there));
            location.replace(QStringLiteral("/taken"), taken);
            TestHttpServer::Reply moved;
            moved.status = 302;
            moved.headers.append({"Location", location.toLatin1()});
            server.setReply(path.toLatin1(), moved);
            TestHttpServer::Reply target;
            target.body = body;
            server.setReply(taken.toLatin1(), target);
            elsewhere.setReply(taken.toLatin1(), target);
            const int takenBefore = server.count("GET", taken.toLatin1());
            const QUrl url = server.url(path);

            testsupport::ConsoleCapture console;
            auto run = start(holder, url);
            ASSERT_TRUE(testsupport::waitFor([&] { return run->done; }));
            EXPECT_EQ(run->ok, c.followed) << run->description.toStdString();
            EXPECT_EQ(server.count("GET", path.toLatin1()), c.requests);
            EXPECT_EQ(server.count("GET", taken.toLatin1()) - takenBefore, c.followed ? 1 : 0);
            EXPECT_EQ(elsewhere.total(), 0);
            for (const auto& line : console.lines()) {
                EXPECT_FALSE(line.text.contains(QStringLiteral("secret"))) << line.text.toStdString();
            }
            const auto warnings = console.of(QStringLiteral("museum.transfer"));
            EXPECT_EQ(warnings.size(), c.followed ? 0u : 1u);
            if (holder == Holder::Answer) {
                EXPECT_EQ(stored(url), c.followed);
                EXPECT_FALSE(stored(QUrl(location)));
                EXPECT_FALSE(stored(elsewhere.url(taken)));
                EXPECT_EQ(run->request->responseData(), c.followed ? body : QByteArray());
                EXPECT_EQ(console.of(QStringLiteral("museum.request")).size(), 0u);
                if (!c.followed) {
                    EXPECT_EQ(run->code, DataRequest::RedirectRefusedErrorType);
                }
            } else {
                EXPECT_EQ(loader->cache()->objectForKey(url).isNull(), !c.followed);
                if (!c.followed) {
                    EXPECT_TRUE(run->code == int(QNetworkReply::InsecureRedirectError) ||
                                run->code == int(QNetworkReply::TooManyRedirectsError))
                        << run->code;
                }
            }
            loader->cache()->removeAllObjects();
        }
    }
}

// A museum that moved to https says so with a redirect from http on the same
// host and port: the transfer follows it, and the certificate it then meets
// is checked against the system's. A certificate nobody trusts ends the
// exchange before a byte of the request (the sign-in's secrets in its query)
// goes out.
TEST_F(TransferTest, AnUpgradeToHttpsIsFollowedAndAnUntrustedCertificateRefused)
{
    testsupport::UpgradingServer museum;
    ASSERT_NE(museum.port(), 0) << "openssl could not make the test's certificate";
    testsupport::ConsoleCapture console;
    Transfer transfer(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/account/login?pwd=secret").arg(museum.port()))), "GET",
        Transfer::Body::Answer, 20.0);
    ASSERT_TRUE(runToItsEnd(transfer));
    EXPECT_EQ(museum.plainRequests(), 1);
    EXPECT_EQ(museum.handshakes(), 1);
    EXPECT_EQ(museum.tlsRequests(), 0);
    EXPECT_EQ(transfer.end(), Transfer::End::Broken);
    EXPECT_EQ(transfer.error(), QNetworkReply::SslHandshakeFailedError) << transfer.errorDescription().toStdString();
    EXPECT_TRUE(transfer.errorDescription().contains(QStringLiteral("certificate")))
        << transfer.errorDescription().toStdString();
    EXPECT_FALSE(transfer.errorDescription().contains(QStringLiteral("secret")));
    EXPECT_TRUE(console.lines().empty());
}

// A server that closes each connection after a short answer, without saying
// so, leaves the guide connections that look open and are not: a request
// sent on one as it closes fails before a byte of its answer, and goes out
// again. Every picture of a grid arrives.
TEST_F(TransferTest, EveryPictureArrivesFromAServerThatClosesEachConnectionAfterItsAnswer)
{
    const QByteArray picture = pngOf(12, 8);
    testsupport::ScriptedServer museum([&picture](const std::string&) {
        return testsupport::ScriptedServer::Script("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                                   QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
    });
    ASSERT_NE(museum.port(), 0);
    testsupport::ConsoleCapture console;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::shared_ptr<Outcome>> pictures;
        for (int i = 0; i < 24; ++i) {
            pictures.push_back(
                start(Holder::Picture,
                      QUrl(QStringLiteral("http://127.0.0.1:%1/round%2/%3.png").arg(museum.port()).arg(round).arg(i))));
        }
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p->done; }); }));
        for (const auto& p : pictures) {
            EXPECT_TRUE(p->ok) << p->description.toStdString();
        }
    }
    EXPECT_TRUE(console.lines().empty());
}

// A picture whose redirects were refused is not asked for again in the run,
// by the picture loader nor by the data manager's picture paths, and is not
// told of again; an answer is asked for again, and its refusal told again
// once a minute has passed.
TEST_F(TransferTest, APictureRefusedForItsRedirectsIsNotAskedForAgain)
{
    TestHttpServer elsewhere;
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    const auto movedTo = [](const QString& location) {
        TestHttpServer::Reply moved;
        moved.status = 302;
        moved.headers.append({"Location", location.toLatin1()});
        return moved;
    };
    server.setReply("/museum/loop.png", movedTo(QStringLiteral("/museum/loop.png")));
    server.setReply("/museum/away.png", movedTo(elsewhere.url(QStringLiteral("/away.png")).toString()));
    server.setReply("/answer/loop", movedTo(QStringLiteral("/answer/loop")));
    for (const char* name : {"loop", "away"}) {
        SCOPED_TRACE(name);
        const QString path = QStringLiteral("/museum/%1.png").arg(QLatin1String(name));
        testsupport::ConsoleCapture console;
        auto first = start(Holder::Picture, path);
        ASSERT_TRUE(testsupport::waitFor([&] { return first->done; }));
        EXPECT_FALSE(first->ok);
        const int asked = server.count("GET", path.toLatin1());
        EXPECT_GE(asked, 1);

        auto again = start(Holder::Picture, path);
        bool oneDone = false;
        bool oneOk = true;
        DataRequestPtr one =
            DataManager::loadPicWithPath(path.mid(int(strlen("/museum/"))), [&](platform::Image, bool ok) {
                oneDone = true;
                oneOk = ok;
            });
        one->setShowError(false);
        one->startAsynchronous();
        bool listDone = false;
        DataQueuePtr list = DataManager::loadPicsWithPaths(
            {path.mid(int(strlen("/museum/")))}, [&](const QList<DataManager::LoadedPicture>& pictures, bool) {
                listDone = true;
                EXPECT_TRUE(pictures.isEmpty());
            });
        list->setShowError(false);
        list->go();
        ASSERT_TRUE(testsupport::waitFor([&] { return again->done && oneDone && listDone; }));
        EXPECT_FALSE(again->ok);
        EXPECT_FALSE(oneOk);
        EXPECT_EQ(server.count("GET", path.toLatin1()), asked);
        EXPECT_EQ(elsewhere.total(), 0);
        EXPECT_EQ(console.of(QStringLiteral("museum.transfer")).size(), 1u);
    }
    testsupport::ConsoleCapture console;
    for (const double later : {0.0, 0.0, 61.0}) {
        clock.advance(later);
        auto answer = start(Holder::Answer, QStringLiteral("/answer/loop"));
        ASSERT_TRUE(testsupport::waitFor([&] { return answer->done; }));
    }
    EXPECT_EQ(server.count("GET", "/answer/loop"), 3 * (Transfer::kMostRedirects + 1));
    EXPECT_EQ(console.of(QStringLiteral("museum.transfer")).size(), 2u);
}

// A transfer given up on as its connection closes in the middle of the body
// (a picture that announces 5 MB and sends a part of it) ends quietly: only
// the guide's own line, if any, reaches the console, whether the close was
// seen before the guide gave up or not. (The network layer the guide used
// before wrote "QNetworkReplyImplPrivate::error: Internal problem, this
// method must only be called once" for each.) The loader gives up the other
// downloads of an address as soon as one of them fails; a transfer cut at
// its bound, or given up by its holder, does the same.
TEST_F(TransferTest, AReplyGivenUpAsItsConnectionClosesLeavesOnlyTheGuidesLine)
{
    using testsupport::BrokenOffServer;
    enum class Way { LoaderGivesUpTheOthers, HolderGivesUp, PastItsBound };
    struct Case {
        const char* name;
        Way way;
        int downloads; // at once, of the one address
        qint64 announced;
        const char* line; // the guide's own, by its category; none when empty
    };
    const Case cases[] = {
        {"LoaderGivesUpTheOthers", Way::LoaderGivesUpTheOthers, 2, qint64(5) << 20, "museum.platform.image"},
        {"HolderGivesUp", Way::HolderGivesUp, 1, qint64(5) << 20, ""},
        {"PastItsBound", Way::PastItsBound, 1, Transfer::kPictureLimit + 1, "museum.transfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrokenOffServer server(c.announced, 64 << 10, c.downloads);
        ASSERT_NE(server.port(), 0);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/broken/%2.jpg").arg(server.port()).arg(c.name));
        testsupport::ConsoleCapture console;
        std::vector<std::shared_ptr<Outcome>> loads;
        std::optional<Transfer> transfer;
        if (c.way == Way::LoaderGivesUpTheOthers) {
            for (int i = 0; i < c.downloads; ++i) {
                loads.push_back(start(Holder::Picture, url));
            }
        } else {
            transfer.emplace(QNetworkRequest(url), "GET", Transfer::Body::Picture, 60.0);
            transfer->start();
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return server.requests() == c.downloads; }));
        // Held while the server answers and closes, and the network layer
        // sees it: its word of the close waits for this thread.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server.closed() < c.downloads && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(server.closed(), c.downloads);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (c.way == Way::HolderGivesUp) {
            transfer->abort();
        }
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return std::all_of(loads.begin(), loads.end(), [](const auto& load) { return load->done; }); }));
        ASSERT_TRUE(testsupport::waitForRepliesToEnd());
        QCoreApplication::sendPostedEvents();
        const auto lines = console.lines();
        for (const auto& line : lines) {
            EXPECT_TRUE(line.category.startsWith(QStringLiteral("museum."))) << line.text.toStdString();
        }
        EXPECT_EQ(lines.size(), QByteArray(c.line).isEmpty() ? 0u : 1u);
        if (!lines.empty() && *c.line) {
            EXPECT_EQ(lines[0].category, QLatin1String(c.line));
            EXPECT_TRUE(lines[0].text.contains(url.toString())) << lines[0].text.toStdString();
        }
        if (transfer && c.way == Way::PastItsBound) {
            EXPECT_EQ(transfer->end(), Transfer::End::TooLarge);
        } else if (transfer) {
            // Given up on before or after the close was seen.
            EXPECT_TRUE(transfer->end() == Transfer::End::Running || transfer->end() == Transfer::End::Broken);
        }
    }
}

// A picture cut at its bound, or broken off by its server, is asked for
// again by every view that shows it, through every holder: the loader, a
// picture request, a batch, a size probe. The console gets one line for its
// address in the run, whoever asked (14 addresses had made 28 lines on a
// short route). An answer cut at its bound is said as a failed request is,
// once a minute.
TEST_F(TransferTest, ABadPictureIsOneLineForItsAddressHoweverOftenItIsAsked)
{
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    TestHttpServer::Reply endless;
    endless.stream = -1;
    TestHttpServer::Reply brokenOff;
    brokenOff.body = pngOf(200, 200);
    brokenOff.truncate = true;
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        const char* category;
    };
    const Case cases[] = {
        {"PastItsBound", endless, "museum.transfer"},
        {"BrokenOff", brokenOff, "museum.platform.image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("museum/bad/%1.png").arg(QLatin1String(c.name));
        server.setReply(("/" + path).toLatin1(), c.reply);
        const QUrl url = server.url("/" + path);
        testsupport::ConsoleCapture console;
        for (int round = 0; round < 2; ++round) {
            auto first = start(Holder::Picture, url);
            auto second = start(Holder::Picture, url);
            bool oneDone = false;
            DataRequestPtr one = DataManager::loadPicWithPath(path.mid(int(strlen("museum/"))),
                                                              [&](platform::Image, bool) { oneDone = true; });
            one->startAsynchronous();
            bool listDone = false;
            DataQueuePtr list = DataManager::loadPicsWithPaths(
                {path.mid(int(strlen("museum/")))},
                [&](const QList<DataManager::LoadedPicture>&, bool) { listDone = true; });
            list->go();
            bool probed = false;
            RemoteImageSize::requestSizeFor(url, [&](const QUrl&, const QSizeF&) { probed = true; });
            ASSERT_TRUE(
                testsupport::waitFor([&] { return first->done && second->done && oneDone && listDone && probed; }));
            EXPECT_FALSE(first->ok);
            EXPECT_FALSE(second->ok);
        }
        ASSERT_TRUE(testsupport::waitForRepliesToEnd());
        const auto lines = console.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, QLatin1String(c.category));
        EXPECT_TRUE(lines[0].text.contains(Transfer::bareAddress(url))) << lines[0].text.toStdString();
    }

    testsupport::ConsoleCapture console;
    server.setReply("/answer/endless", endless);
    for (const double later : {0.0, 0.0, 61.0}) {
        clock.advance(later);
        auto answer = start(Holder::Answer, QStringLiteral("/answer/endless"));
        ASSERT_TRUE(testsupport::waitFor([&] { return answer->done; }));
    }
    EXPECT_EQ(console.of(QStringLiteral("museum.transfer")).size(), 2u);
}

// The map's cards ask for their thumbnails without a message on failure: the
// console still names a picture that cannot be had, once.
TEST_F(TransferTest, APictureAskedSilentlyStillHasItsLine)
{
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    TestHttpServer::Reply brokenOff;
    brokenOff.body = pngOf(200, 200);
    brokenOff.truncate = true;
    const QString path = QStringLiteral("museum/bad/silent.png");
    server.setReply(("/" + path).toLatin1(), brokenOff);
    testsupport::ConsoleCapture console;
    for (int round = 0; round < 2; ++round) {
        bool done = false;
        bool ok = true;
        DataRequestPtr thumb =
            DataManager::loadPicWithPath(path.mid(int(strlen("museum/"))), [&](platform::Image, bool good) {
                ok = good;
                done = true;
            });
        thumb->setShowHUD(false);
        thumb->setShowError(false);
        thumb->startAsynchronous();
        ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
        EXPECT_FALSE(ok);
    }
    ASSERT_TRUE(testsupport::waitForRepliesToEnd());
    const auto lines = console.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, QLatin1String("museum.platform.image"));
    EXPECT_TRUE(lines[0].text.contains(Transfer::bareAddress(server.url("/" + path)))) << lines[0].text.toStdString();
}
