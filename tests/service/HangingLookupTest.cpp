// A transfer whose server's name lookup never ends is given up on at once,
// however it is given up on: the lookup is left to end on its own thread,
// and the main thread never waits for it.
#include "HangingLookup.h"
#include "ServiceTestSupport.h"

#include "service/Transfer.h"
#include "service/TransferPool.h"

#include <functional>

namespace {

// A transfer or a request of the test's own, asking the host whose lookups
// hang.
struct Asking {
    std::unique_ptr<Transfer> transfer;
    bool transferEnded = false;
    DataRequestPtr request;
    bool requestFailed = false;
};

struct WayToGiveUp {
    const char* name;
    bool throughRequest; // a request of the request core, or a bare transfer
    std::function<void(Asking&)> giveUp;
    // What the holder was told once it was given up on.
    std::function<void(const Asking&)> check;
};

} // namespace

class HangingLookupTest : public ServiceTest {
protected:
    void TearDown() override
    {
        hanginglookup::releaseAll();
        testsupport::setRequestTimeout(0);
        ServiceTest::TearDown();
    }

    static QUrl hangingAddress() { return QUrl(QStringLiteral("http://%1/museum/points").arg(hanginglookup::kHost)); }
};

TEST_F(HangingLookupTest, GivingUpWhileTheLookupHangsReturnsAtOnce)
{
    const std::vector<WayToGiveUp> ways = {
        {"the time-out", true,
         [](Asking& asking) {
             ASSERT_TRUE(testsupport::waitFor([&] { return asking.requestFailed; }));
         },
         [](const Asking& asking) {
             EXPECT_EQ(asking.request->errorCode(), DataRequest::RequestTimedOutErrorType);
         }},
        {"a cancelled request (a screen left, a batch cut short)", true,
         [](Asking& asking) { asking.request->cancel(); },
         [](const Asking& asking) {
             EXPECT_EQ(asking.request->errorCode(), DataRequest::RequestCancelledErrorType);
         }},
        {"an abort", false, [](Asking& asking) { asking.transfer->abort(); },
         [](const Asking& asking) { EXPECT_FALSE(asking.transferEnded); }},
        {"the transfer destroyed", false, [](Asking& asking) { asking.transfer.reset(); }, nullptr},
        {"every transfer cancelled", false, [](Asking&) { Transfer::cancelAll(); },
         [](const Asking& asking) {
             EXPECT_TRUE(asking.transferEnded);
             EXPECT_EQ(asking.transfer->error(), QNetworkReply::OperationCanceledError);
         }},
        {"the exit", false, [](Asking&) { TransferPool::endAll(); }, nullptr},
    };
    // Short, so the time-out's own wait stays short; a lookup ends on its
    // own only when released.
    testsupport::setRequestTimeout(0.2);
    for (const WayToGiveUp& way : ways) {
        SCOPED_TRACE(way.name);
        Asking asking;
        if (way.throughRequest) {
            asking.request = DataRequest::requestWithURL(hangingAddress());
            asking.request->setFailedBlock([&asking] { asking.requestFailed = true; });
            asking.request->startAsynchronous();
        } else {
            asking.transfer = std::make_unique<Transfer>(QNetworkRequest(hangingAddress()), "GET",
                                                         Transfer::Body::Answer, 60.0);
            Transfer::Hooks hooks;
            hooks.finished = [&asking] { asking.transferEnded = true; };
            asking.transfer->setHooks(hooks);
            asking.transfer->start();
        }
        ASSERT_TRUE(testsupport::waitFor([] { return hanginglookup::held() == 1; }));
        {
            // A give-up that waited for the lookup would wait for ever:
            // the backstop lets the lookup go after a while, and the test
            // fails instead.
            hanginglookup::Backstop backstop;
            way.giveUp(asking);
            EXPECT_EQ(hanginglookup::held(), 1) << "giving up waited for the lookup to end";
            EXPECT_FALSE(backstop.fired());
        }
        if (way.check) {
            way.check(asking);
        }
        asking.transfer.reset();
        EXPECT_EQ(Transfer::runningCount(), 0);
        ASSERT_TRUE(hanginglookup::releaseAll());
    }

    // The transfers that follow run as before, the exit's pools started
    // anew.
    TestHttpServer::Reply reply;
    reply.body = "{\"code\":1}";
    server.setReply("/after", reply);
    Transfer after(QNetworkRequest(server.url(QStringLiteral("/after"))), "GET", Transfer::Body::Answer, 60.0);
    bool ended = false;
    Transfer::Hooks hooks;
    hooks.finished = [&] { ended = true; };
    after.setHooks(hooks);
    after.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return ended; }));
    EXPECT_EQ(after.end(), Transfer::End::Answered);
    EXPECT_EQ(after.takeBody(), reply.body);
}
