#pragma once

#include "PictureFixtures.h"
#include "TestHttpServer.h"
#include "TestSupport.h"

#include "model/User.h"
#include "platform/ProgressHUD.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/DataManager.h"
#include "service/TransferWatchdog.h"

#include <QCoreApplication>
#include <QImage>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

// A visitor known only by an id.
inline UserPtr visitor(qint64 sid)
{
    auto user = std::make_shared<User>();
    user->sid = model::Value(sid);
    return user;
}

// The path and query of a request's URL, as the server would see them.
inline QString target(const DataRequestPtr& request)
{
    const QUrl url = request->url();
    return url.path(QUrl::FullyEncoded) + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded) : QString());
}

// testsupport::noiseImage as a picture of the platform's.
inline platform::Image noisePicture(const QSize& size) { return platform::Image::fromQImage(noiseImage(size)); }
inline platform::Image noisePicture(int side) { return noisePicture(QSize(side, side)); }

// A picture as a screen that sends it holds it: made as the picture picker
// makes it (its JPEG within DataManager::uploadLimit).
inline platform::PictureToSend toSend(const platform::Image& picture)
{
    return platform::PictureToSend::make(picture, DataManager::uploadMaking(QSize()));
}

// Sets the setting "RequestTimeout" (service/TransferWatchdog.h); 0 removes it.
// The transfers' timing is tried with time-outs under the keeper's range,
// which keep those tests short: they are taken as they are.
inline void setRequestTimeout(double seconds)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(transferwatchdog::kRequestTimeoutKey);
    transferwatchdog::allowShortTimeoutsForTesting(seconds > 0 && seconds < transferwatchdog::kShortestRequestTimeout);
    if (seconds > 0) {
        defaults.setDouble(seconds, key);
    } else {
        defaults.removeObjectForKey(key);
    }
}

// Every test starts with the data manager of a fresh process.
inline const bool kFreshDataManager = addFreshStateStep([] {
    DataManager& manager = DataManager::shareDataManager();
    manager.setServerAddress(QString());
    manager.setWanAddress(QString());
    manager.setUdpSocket(nullptr);
    manager.setLastInMuseumDate(0);
    DataManager::setSettingsBundlePath(QString());
    transferwatchdog::allowShortTimeoutsForTesting(false);
});

} // namespace testsupport

// A key window, the loopback server, virtual time and an empty download
// cache for every test.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_shared<platform::Window>();
        window->makeKeyWindow();
        QVDataManager::clearCache();
    }

    void TearDown() override
    {
        settle();
        QVDataManager::clearCache();
    }

    // Lets every overlay finish: messages stay 2 s, fades take 0.3 s.
    void settle() { clock.advance(10); }

    // The texts of the messages on the window (text-only overlays showing).
    std::vector<QString> messages(const platform::View* view = nullptr) const
    {
        std::vector<QString> texts;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(view ? view : window.get())) {
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing()) {
                texts.push_back(hud->detailsText());
            }
        }
        return texts;
    }

    int overlaysShowing(const platform::View* view) const
    {
        int n = 0;
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(view)) {
            n += hud->isShowing() ? 1 : 0;
        }
        return n;
    }

    testsupport::VirtualClock clock;
    TestHttpServer server;
    std::shared_ptr<platform::Window> window;
};

// Delivers what is already pending (no waiting): for checks that nothing
// more arrives.
inline void drainEvents()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Records what a callback was called with.
struct Calls {
    std::vector<bool> oks;
    int count() const { return int(oks.size()); }
    bool waitFor(int n = 1) const
    {
        return testsupport::waitFor([&] { return int(oks.size()) >= n; });
    }
};
