#pragma once

// The demo museum in-process, for the community, study-sheet,
// treasure-hunt, route and message operations.
#include "ServiceTestSupport.h"

#include "MuseumServer.h"
#include "model/User.h"
#include "service/DataManager.h"

#include <QImage>
#include "service/Transfer.h"

#include <utility>

class DemoMuseumTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ASSERT_TRUE(museum.start()) << museum.error().toStdString();
        DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    }

    void TearDown() override
    {
        // Idle keep-alive connections would hold the server's stop.
        Transfer::closeIdleConnections();
        museum.stop();
        ServiceTest::TearDown();
    }

    // Starts the request `make` returns and waits for its one callback.
    template <class T, class Make> std::pair<T, bool> run(Make make)
    {
        std::pair<T, bool> got{T{}, false};
        int calls = 0;
        DataRequestPtr request = make([&](T result, bool ok) {
            ++calls;
            got = {std::move(result), ok};
        });
        EXPECT_TRUE(request);
        if (!request) {
            return got;
        }
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        settleCalls();
        EXPECT_EQ(calls, 1);
        return got;
    }

    // The same for an operation that starts its request itself (or returns
    // a batch, started here).
    template <class T, class Make> std::pair<T, bool> runStarted(Make make)
    {
        std::pair<T, bool> got{T{}, false};
        int calls = 0;
        make([&](T result, bool ok) {
            ++calls;
            got = {std::move(result), ok};
        });
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        settleCalls();
        EXPECT_EQ(calls, 1);
        return got;
    }

    std::pair<bool, bool> runQueue(const std::function<DataQueuePtr(DataManager::SuccessCallback)>& make)
    {
        return runStarted<bool>([&](DataManager::SuccessCallback callback) {
            DataQueuePtr queue = make(std::move(callback));
            ASSERT_TRUE(queue);
            queue->go();
        });
    }

    // Gives a second callback, if any, the chance to arrive.
    void settleCalls()
    {
        testsupport::waitFor([] { return false; }, 50);
    }

    static UserPtr visitor(qint64 sid) { return testsupport::visitor(sid); }

    static platform::Image picture(QColor colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        return platform::Image::fromQImage(image);
    }

    // The last request the museum saw for `path` (without the leading "/").
    museumserver::RecordedRequest seen(const QString& path) const
    {
        museumserver::RecordedRequest found;
        for (const auto& r : museum.requests()) {
            if (r.path == path) {
                found = r;
            }
        }
        return found;
    }
    int countSeen(const QString& path) const
    {
        int n = 0;
        for (const auto& r : museum.requests()) {
            n += r.path == path ? 1 : 0;
        }
        return n;
    }

    static QString target(const DataRequestPtr& request) { return testsupport::target(request); }

    museumserver::MuseumServer museum;
};
