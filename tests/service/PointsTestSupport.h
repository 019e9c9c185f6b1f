#pragma once

#include "ServiceTestSupport.h"
#include "SignInSupport.h"

#include "model/User.h"
#include "service/DataManager.h"

#include <QUrlQuery>

// The point, exhibit, visit and booking operations against hand-written
// replies of the loopback server.
class PointsServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        DataManager::shareDataManager().setServerAddress(server.url("/").toString());
        signOut();
    }

    void TearDown() override
    {
        signOut();
        ServiceTest::TearDown();
    }

    static UserPtr signIn(qint64 sid, const QString& mac = QStringLiteral("11111111-2222-3333-4444-555555555555"))
    {
        return testsupport::signIn(sid, QStringLiteral("visitor"), [&](User& user) { user.mac = mac; });
    }
    static void signOut() { testsupport::signOut(); }

    static QString target(const DataRequestPtr& request) { return testsupport::target(request); }

    // Runs a request against a canned reply and waits for its callback.
    template <class Start>
    bool answer(const QByteArray& pathAndQuery, const QByteArray& body, Start start, int* calls)
    {
        server.setJson(pathAndQuery, body);
        start();
        return testsupport::waitFor([&] { return *calls > 0; });
    }
};
