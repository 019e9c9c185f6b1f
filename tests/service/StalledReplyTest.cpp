// A server that accepts a request and then stalls: every request ends after
// the "RequestTimeout" setting without a byte, through the ordinary failure
// path; transfers that keep moving bytes run as long as they need.
#include "DemoMuseumFixture.h"
#include "ViewTestSupport.h"

#include "model/PostItem.h"
#include "platform/Button.h"
#include "platform/UserDefaults.h"
#include "service/TransferWatchdog.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The guide's own message, in Chinese whatever the locale the tests run in.
const QString kNetworkError = QStringLiteral("网络错误，请稍后再试");
// The watchdog runs on real time, so a loaded machine that leaves the test
// process unscheduled for a while looks like a quiet transfer: each time-out
// is several times the longest pause a moving transfer here makes.
constexpr double kTimeout = 0.5;
// Stalls give up after this; a loaded machine has taken over half a second
// to answer a request that does not stall, and the overlay of a stalled
// request must still be up when the test taps through it.
constexpr double kStallTimeout = 2.0;
constexpr int kStallMs = 20000; // far longer than the time-out

QStringList capturedLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) { capturedLog.append(text); }

} // namespace

class StalledMuseumTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        testsupport::setRequestTimeout(kStallTimeout);
    }
    void TearDown() override
    {
        testsupport::setRequestTimeout(0);
        DemoMuseumTest::TearDown();
    }

    QUrl address(const QString& path) const { return QUrl(museum.baseUrl() + path); }
};

TEST_F(StalledMuseumTest, AStalledRequestFailsOnceAndLetsGoOfTheScreen)
{
    museum.setFault("museum/bg/extinction", museumserver::Fault::delay(kStallMs));
    auto button = std::make_shared<platform::Button>(QRectF(400, 300, 200, 120));
    window->addSubview(button);
    int taps = 0;
    button->addTarget(platform::ControlEvent::TouchUpInside, [&](platform::Control&) { ++taps; });

    Calls calls;
    DataRequestPtr request = DataManager::loadExtinctions([&](QList<ExtinctionItemPtr> list, bool ok) {
        EXPECT_TRUE(list.isEmpty());
        calls.oks.push_back(ok);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    request->startAsynchronous();
    clock.advance(0.5); // the overlay has faded in
    testsupport::tap(*button);
    EXPECT_EQ(taps, 0) << "the running request's overlay takes the touches";

    ASSERT_TRUE(calls.waitFor());
    EXPECT_LT(elapsed.elapsed(), kStallMs / 2);
    settleCalls();
    EXPECT_EQ(calls.oks, std::vector<bool>{false});
    EXPECT_EQ(request->errorCode(), DataRequest::RequestTimedOutErrorType);
    EXPECT_EQ(messages(), std::vector<QString>{kNetworkError});

    settle(); // the message's time is up
    EXPECT_TRUE(platform::ProgressHUD::allHUDsForView(window.get()).empty());
    testsupport::tap(*button);
    EXPECT_EQ(taps, 1);
}

TEST_F(StalledMuseumTest, ABatchWithAStalledLastRequestFailsThenCompletes)
{
    museum.setFault("museum/bg/extinction", museumserver::Fault::delay(kStallMs));
    std::vector<bool> oks;
    DataQueuePtr queue = QVDataManager::requestWithRequests(
        {DataRequest::requestWithURL(address("museum/app/museum/book/personTypes")),
         DataRequest::requestWithURL(address("museum/bg/extinction"))},
        [&](const DataQueuePtr&, bool ok) { oks.push_back(ok); });
    queue->go();
    // The stalled size probe gives up on its size, then the download stalls.
    ASSERT_TRUE(testsupport::waitFor([&] { return oks.size() >= 2; }));
    settleCalls();
    EXPECT_EQ(oks, (std::vector<bool>{false, true}));
    EXPECT_FALSE(queue->requests()[0]->responseData().isEmpty());
    EXPECT_EQ(queue->requests()[1]->errorCode(), DataRequest::RequestTimedOutErrorType);
    EXPECT_EQ(messages(), std::vector<QString>{kNetworkError});
}

TEST_F(StalledMuseumTest, AStalledPictureProbeGivesUpOnThatPictureOnly)
{
    // The museum draws a picture at its first request, loading its fonts
    // then: on a loaded machine that took as long as the stall time-out, and
    // the other picture's probe gave up too. Drawn before, it is answered at
    // once, and only the transfer races the time-out.
    testsupport::setRequestTimeout(kStallMs / 1000.0);
    auto drawn = DataRequest::requestWithURL(address("museum/upload/community/group-1.jpg"));
    drawn->startSynchronous();
    ASSERT_TRUE(drawn->complete());
    testsupport::setRequestTimeout(kStallTimeout);
    museum.setFault("museum/upload/community/post-1.jpg", museumserver::Fault::delay(kStallMs));
    auto post = [](const QString& path) {
        auto item = std::make_shared<PostItem>();
        item->setPicPaths({path});
        return item;
    };
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    int calls = 0;
    QMap<QString, QSizeF> sizes;
    DataManager::loadPicsWithPosts({post("upload/community/post-1.jpg"), post("upload/community/group-1.jpg")},
                                   [&](QList<QVariantMap> entries, bool ok) {
                                       ++calls;
                                       EXPECT_TRUE(ok);
                                       for (const QVariantMap& entry : entries) {
                                           sizes.insert(entry.value("imageUrl").toString(),
                                                        entry.value("imageSize").toSizeF());
                                       }
                                   });
    const bool answered = testsupport::waitFor([&] { return calls > 0; });
    settleCalls();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(answered);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sizes.value("/museum/upload/community/post-1.jpg", QSizeF(-1, -1)), QSizeF());
    EXPECT_FALSE(sizes.value("/museum/upload/community/group-1.jpg").isEmpty());
    // The probe that found its size stops its transfer and reads no more.
    EXPECT_TRUE(capturedLog.filter("device not open").isEmpty()) << capturedLog.join("\n").toStdString();
}

class MovingTransferTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        testsupport::setRequestTimeout(kTimeout);
    }
    void TearDown() override
    {
        testsupport::setRequestTimeout(0);
        ServiceTest::TearDown();
    }
};

TEST_F(MovingTransferTest, ASlowDownloadThatKeepsMovingIsNotCut)
{
    TestHttpServer::Reply film;
    film.body = QByteArray(64 * 1024, 'f');
    film.tricklePieces = 20;
    film.trickleMs = 100; // 2 s in all, never 0.5 s without a byte
    server.setReply("/film.mp4", film);
    Calls calls;
    auto request = QVDataManager::requestWithURL(server.url("/film.mp4"), [&](const DataRequestPtr&, bool ok) {
        calls.oks.push_back(ok);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    request->startAsynchronous();
    ASSERT_TRUE(calls.waitFor());
    EXPECT_GT(elapsed.elapsed(), 3 * kTimeout * 1000);
    EXPECT_EQ(calls.oks, std::vector<bool>{true});
    EXPECT_EQ(request->responseData().size(), 64 * 1024);
}

// An upload moves only its own bytes: the watch is told of each piece that
// went out, every 50 ms for `moves` pieces, and then of the end or of
// nothing more.
TEST_F(MovingTransferTest, AnUploadIsCutOnlyWhenItsBytesStopMoving)
{
    struct Case {
        const char* name;
        int moves;      // pieces sent, one every 50 ms
        bool finishes;  // or stalls after them
        bool cut;
    };
    const Case cases[] = {
        // 0.8 s of sending, never 0.5 s without a byte.
        {"KeepsSending", 16, true, false},
        {"StopsSending", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int stalls = 0;
        bool done = false;
        auto watch = std::make_unique<transferwatchdog::Watch>(transferwatchdog::requestTimeout(), [&] {
            ++stalls;
            done = true;
        });
        QTimer tick;
        int sent = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (sent < c.moves) {
                ++sent;
                watch->moved();
                return;
            }
            tick.stop();
            if (c.finishes) {
                watch->stop();
                done = true;
            }
        });
        tick.start(50);
        ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
        EXPECT_EQ(stalls, c.cut ? 1 : 0);
        EXPECT_EQ(sent, c.moves);
    }
}

// A time-out outside the keeper's range is replaced, never taken: a huge
// one cast past a timer's type ended every answer at once or none ever.
// Each value is said once, naming the setting and what is used instead.
TEST(RequestTimeoutSetting, TakesTheRangeAndReplacesWhatLiesOutsideItInOneLine)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(transferwatchdog::kRequestTimeoutKey);
    const double largest = std::numeric_limits<double>::max();
    struct Case {
        QVariant value;
        double seconds;
        const char* says; // empty: nothing is said
    };
    const Case cases[] = {
        {QVariant(), 20.0, ""},
        {QVariant(45), 45.0, ""},
        {QVariant(QStringLiteral("45")), 45.0, ""},
        {QVariant(1.0), 1.0, ""},
        {QVariant(600.0), 600.0, ""},
        {QVariant(0), 20.0, "RequestTimeout = 0 is no positive number of seconds; 20 s is used"},
        {QVariant(-5), 20.0, "RequestTimeout = -5 is no positive number of seconds; 20 s is used"},
        {QVariant(QStringLiteral("soon")), 20.0, "RequestTimeout = soon is no positive number of seconds; 20 s is used"},
        {QVariant(std::nan("")), 20.0, "RequestTimeout = nan is no positive number of seconds; 20 s is used"},
        {QVariant(0.5), 1.0, "RequestTimeout = 0.5 is outside 1 to 600 s; 1 s is used"},
        {QVariant(600.5), 600.0, "RequestTimeout = 600.5 is outside 1 to 600 s; 600 s is used"},
        {QVariant(qint64(99999999999)), 600.0, "RequestTimeout = 99999999999 is outside 1 to 600 s; 600 s is used"},
        {QVariant(1e16), 600.0, "RequestTimeout = 1e+16 is outside 1 to 600 s; 600 s is used"},
        {QVariant(largest), 600.0, "RequestTimeout = 1.7976931348623157e+308 is outside 1 to 600 s; 600 s is used"},
        {QVariant(std::numeric_limits<double>::infinity()), 600.0, "RequestTimeout = inf is outside 1 to 600 s; 600 s is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        defaults.setObject(c.value, key);
        testsupport::ConsoleCapture console;
        // Read at every request: said the first time only.
        for (int read = 0; read < 3; ++read) {
            EXPECT_DOUBLE_EQ(transferwatchdog::requestTimeout(), c.seconds);
        }
        const std::vector<std::string> said = console.warnings();
        if (*c.says) {
            EXPECT_EQ(said, std::vector<std::string>{c.says});
            EXPECT_EQ(console.of(QStringLiteral("museum.settings")).size(), 1u);
        } else {
            EXPECT_TRUE(said.empty());
        }
    }
    defaults.removeObjectForKey(key);
    // The settings bundle offers the same 20 s.
    DataManager::registerDefaultsFromSettingsBundle();
    EXPECT_EQ(defaults.objectForKey(key).toDouble(), 20.0);
    defaults.synchronize();
}

// Whatever it is handed, a watch arms timers Qt takes: a time-out or a
// deadline past an int's milliseconds waits (for 24 days), a negative or
// undefined one ends at once, and Qt never refuses an interval.
TEST(TransferWatchTest, TimesPastATimersRangeAreBoundedNotCast)
{
    const double largest = std::numeric_limits<double>::max();
    testsupport::ConsoleCapture console;
    int ended = 0;
    std::vector<std::unique_ptr<transferwatchdog::Watch>> waiting;
    for (double seconds : {1e7, 1e16, largest, std::numeric_limits<double>::infinity()}) {
        waiting.push_back(std::make_unique<transferwatchdog::Watch>(seconds, [&] { ++ended; }));
        waiting.back()->setDeadline(seconds, [&] { ++ended; });
    }
    bool pastAtOnce = false;
    bool quietAtOnce = false;
    transferwatchdog::Watch nowhere(1e16, [] {});
    nowhere.setDeadline(-1, [&] { pastAtOnce = true; });
    transferwatchdog::Watch undefined(std::nan(""), [&] { quietAtOnce = true; });
    // The shortest watches end first; the long ones have not by then.
    ASSERT_TRUE(testsupport::waitFor([&] { return pastAtOnce && quietAtOnce; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(console.warnings().empty());
}
