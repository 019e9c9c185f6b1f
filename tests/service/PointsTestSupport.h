#pragma once

#include "ServiceTestSupport.h"

#include "model/User.h"
#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"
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
        auto user = std::make_shared<User>();
        user->sid = model::Value(sid);
        user->account = QStringLiteral("visitor");
        user->mac = mac;
        platform::UserDefaults::standardUserDefaults().setObject(
            platform::KeyedArchiver::archivedDataWithRootObject(user), QString::fromLatin1(DataManager::kUserKey));
        return user;
    }

    static void signOut()
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(DataManager::kUserKey));
    }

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
