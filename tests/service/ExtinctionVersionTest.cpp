// The extinct-species list and the version check, against the demo museum
// and against hand-written replies.
#include "ServiceTestSupport.h"

#include "MuseumServer.h"
#include "platform/AlertView.h"
#include "platform/Application.h"
#include "platform/UserDefaults.h"
#include "service/VersionUpdateCheck.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include "service/Transfer.h"
#include <QUrlQuery>

namespace {

// Token written into the version settings by setVersionService and expected as the token query
// parameter of every version request that versionPath describes.
const QString kToken = QStringLiteral("9d2b6e04a7c15f83b0e29d46c71a5f08e3b2d694");

// Each test starts with the data and version services pointed at the fixture's server, installed
// version 1.1.0 and no remembered update address. URL opening is captured in opened rather than
// performed.
class ExtinctionVersionTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        DataManager::shareDataManager().setServerAddress(server.url("/").toString());
        setVersionService(server.url("/").toString());
        // 1.1.0 is the installed version the update offer is compared against: a 1.1.0 record
        // gives no alert, while 1.2.0 and 1.0.9 do.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
        // Cleared so that an address remembered by an earlier test cannot be opened by a button
        // press in this one.
        VersionUpdateCheck::setRememberedUpdateURL(QString());
        // Returning true reports the open as handled, and the URL is only recorded, so tests can
        // check exactly what a button press would open.
        platform::Application::shared().setOpenURLHandler([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }

    void TearDown() override
    {
        // Alerts still visible would be counted by visibleAlerts in the next test, so each one is
        // dismissed here.
        for (const auto& alert : platform::AlertView::visibleAlerts()) {
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // The handler captures this fixture, so it is replaced before the fixture goes away.
        platform::Application::shared().setOpenURLHandler({});
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        // The three version settings written by setVersionService or by registering the settings
        // bundle are removed, so none of them carry into later tests.
        for (const char* key : {DataManager::kVersionServerKey, DataManager::kVersionAppIdKey,
                                DataManager::kVersionTokenKey}) {
            defaults.removeObjectForKey(QString::fromLatin1(key));
        }
        QCoreApplication::setApplicationVersion(QString());
        ServiceTest::TearDown();
    }

    // Stores the server address, the app id museum-guide and kToken. versionPath and the
    // demo-service test expect these three values back in the request path and query.
    static void setVersionService(const QString& address)
    {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(address, QString::fromLatin1(DataManager::kVersionServerKey));
        defaults.setObject(QStringLiteral("museum-guide"), QString::fromLatin1(DataManager::kVersionAppIdKey));
        defaults.setObject(kToken, QString::fromLatin1(DataManager::kVersionTokenKey));
    }

    // Replies are registered under this exact path and query, so the app id and token here must
    // match what setVersionService stores.
    static QByteArray versionPath() { return "/api/v2/app/version/museum-guide?token=" + kToken.toLatin1(); }

    // Builds a request with make and hands it a callback that stores the result; adjust may change
    // the request's flags first. It then waits for the callback and drains events, and expects
    // exactly one call, so a doubled callback fails the test.
    template <class T, class Make>
    std::pair<T, bool> run(Make make, const std::function<void(const DataRequestPtr&)>& adjust = {})
    {
        // Default result: an empty list or a null pointer with false. It is returned unchanged if
        // the callback never runs.
        std::pair<T, bool> got{T{}, false};
        int calls = 0;
        DataRequestPtr request = make([&](T result, bool ok) {
            ++calls;
            got = {std::move(result), ok};
        });
        // adjust runs before startAsynchronous, so flags such as showError or errorDur apply to
        // this request.
        if (adjust) {
            adjust(request);
        }
        request->startAsynchronous();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        // Draining after the callback lets anything displayed afterwards reach messages(), and
        // lets a late second call be counted before calls is checked.
        drainEvents();
        EXPECT_EQ(calls, 1);
        return got;
    }

    std::vector<QUrl> opened;
};

using Extinctions = QList<ExtinctionItemPtr>;

// The demo museum's list gives eight items, the first being the dodo at (600, 900) with an icon. A
// fault with code -5 then makes the same request fail.
TEST_F(ExtinctionVersionTest, ExtinctSpeciesOfTheDemoMuseum)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    DataManager::shareDataManager().setServerAddress(museum.baseUrl());

    const auto [items, ok] = run<Extinctions>([](auto cb) { return DataManager::loadExtinctions(cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->name(), QStringLiteral("渡渡鸟"));
    EXPECT_EQ(items[0]->enName(), QStringLiteral("Dodo"));
    EXPECT_EQ(items[0]->pt(), QPointF(600, 900));
    EXPECT_FALSE(items[0]->iconPath().isEmpty());

    // A refusing code shows the server's message and reads nothing.
    museum.setFault("museum/bg/extinction", museumserver::Fault::withCode(-5, QStringLiteral("维护中")));
    const auto [refused, refusedOk] = run<Extinctions>([](auto cb) { return DataManager::loadExtinctions(cb); });
    EXPECT_FALSE(refusedOk);
    EXPECT_TRUE(refused.isEmpty());
    // Exactly one message is shown, and it is the server's own text.
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("维护中")});

    // Idle connections to the museum are closed before it stops.
    Transfer::closeIdleConnections();
    museum.stop();
}

// A reading failure follows the request's error display (not its overlay
// flag), and hands over nothing.
TEST_F(ExtinctionVersionTest, ReadingFailureFollowsTheErrorDisplay)
{
    // The number 5 in the list makes reading fail as a whole, so even the valid first object is
    // not handed over.
    server.setJson("/museum/bg/extinction", R"({"code": 1, "result": [{"id": 1, "name": "a"}, 5]})");
    struct Case {
        bool showHUD;
        bool showError;
        bool shown;
    };
    // Each case is {showHUD, showError, shown}: a message appears exactly when showError is true,
    // whatever showHUD is. For example, {true, false, false} shows nothing.
    for (const Case c : {Case{false, true, true}, Case{true, false, false}, Case{true, true, true},
                         Case{false, false, false}}) {
        const auto [items, ok] = run<Extinctions>([](auto cb) { return DataManager::loadExtinctions(cb); },
                                                  [&](const DataRequestPtr& request) {
                                                      request->setShowHUD(c.showHUD);
                                                      request->setShowError(c.showError);
                                                  });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(items.isEmpty());
        EXPECT_EQ(messages().size(), c.shown ? 1u : 0u) << c.showHUD << c.showError;
        // Called between cases, since each case expects a count of 0 or 1 for its own request
        // only.
        settle();
    }

    // A code of 1 with no result reads as success with an empty list; a missing result is not a
    // reading failure.
    server.setJson("/museum/bg/extinction", R"({"code": 1})");
    const auto [none, ok] = run<Extinctions>([](auto cb) { return DataManager::loadExtinctions(cb); });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(none.isEmpty());
}

// The list's reading failure stays 2 s, not the request's errorDur.
TEST_F(ExtinctionVersionTest, ReadingFailureShowsForTwoSecondsWhateverTheErrorDuration)
{
    // A single non-object item is enough to fail the reading.
    server.setJson("/museum/bg/extinction", R"({"code": 1, "result": [5]})");
    const auto [items, ok] = run<Extinctions>([](auto cb) { return DataManager::loadExtinctions(cb); },
                                              [](const DataRequestPtr& request) { request->setErrorDur(30.0); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(items.isEmpty());
    ASSERT_EQ(messages().size(), 1u);
    // At 1.9 s the message is still shown and at 2.1 s it is gone, even though errorDur asked for
    // 30 s.
    clock.advance(1.9);
    EXPECT_EQ(messages().size(), 1u);
    clock.advance(0.2);
    EXPECT_TRUE(messages().empty());
}

// Reads the demo service's record and checks that the request carried the app id in its path and
// kToken in its query, both taken from the settings.
TEST_F(ExtinctionVersionTest, VersionRecordFromTheDemoServiceWithTheSettingsToken)
{
    museumserver::MuseumServer museum;
    ASSERT_TRUE(museum.start()) << museum.error().toStdString();
    setVersionService(museum.baseUrl());

    const auto [item, ok] = run<VersionItemPtr>([](auto cb) { return DataManager::versionUpdate(cb); });
    ASSERT_TRUE(ok);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->versionShort(), QStringLiteral("1.2.0"));
    EXPECT_TRUE(item->updateURL().startsWith("https://"));
    EXPECT_FALSE(item->message().isEmpty());

    const auto seen = museum.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().path, QStringLiteral("api/v2/app/version/museum-guide"));
    EXPECT_EQ(seen.back().query.value("token"), kToken);

    Transfer::closeIdleConnections();
    museum.stop();
}

TEST_F(ExtinctionVersionTest, VersionSettingsComeFromTheSettingsBundleWhenUnset)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Only the token is removed, so the token check is the one that shows a value coming from the
    // bundle.
    defaults.removeObjectForKey(QString::fromLatin1(DataManager::kVersionTokenKey));
    DataManager::registerDefaultsFromSettingsBundle();
    EXPECT_EQ(defaults.stringForKey(QString::fromLatin1(DataManager::kVersionTokenKey)), kToken);
    EXPECT_FALSE(defaults.stringForKey(QString::fromLatin1(DataManager::kVersionServerKey)).isEmpty());
    EXPECT_FALSE(defaults.stringForKey(QString::fromLatin1(DataManager::kVersionAppIdKey)).isEmpty());
}

// The version reply is read as a plain record. A non-JSON 502 body fails with one message. A
// versionShort given as an array fails too, and with showError off it shows nothing.
TEST_F(ExtinctionVersionTest, VersionRecordIsNoEnvelopeAndUnreadableBodiesFail)
{
    // A code in the body means nothing here: the record is read as it is.
    server.setJson(versionPath(), R"({"code": 0, "versionShort": "2.0", "changelog": "x"})");
    const auto [item, ok] = run<VersionItemPtr>([](auto cb) { return DataManager::versionUpdate(cb); });
    EXPECT_TRUE(ok);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->versionShort(), QStringLiteral("2.0"));
    EXPECT_TRUE(messages().empty());

    server.setJson(versionPath(), "<html>not json</html>", 502);
    const auto [bad, badOk] = run<VersionItemPtr>([](auto cb) { return DataManager::versionUpdate(cb); });
    EXPECT_FALSE(badOk);
    EXPECT_FALSE(bad);
    EXPECT_EQ(messages().size(), 1u);
    settle();

    // The body is valid JSON, but the field has the wrong type.
    server.setJson(versionPath(), R"({"versionShort": ["2.0"]})");
    const auto [wrong, wrongOk] = run<VersionItemPtr>([](auto cb) { return DataManager::versionUpdate(cb); },
                                                      [](const DataRequestPtr& r) { r->setShowError(false); });
    EXPECT_FALSE(wrongOk);
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(messages().empty());
}

// The map's offer: newer, equal and older versions, a missing address and
// addresses that are not web addresses.
TEST_F(ExtinctionVersionTest, UpdateOfferByVersionAndAddress)
{
    struct Case {
        const char* body;
        bool alert;
    };
    // An alert appears only when the version text differs from 1.1.0 and update_url is an http or
    // https address. An equal version, a missing address, or file, javascript or custom schemes
    // give no alert.
    const Case cases[] = {
        {R"({"versionShort": "1.2.0", "changelog": "新功能", "update_url": "https://example.org/guide"})", true},
        {R"({"versionShort": "1.1.0", "changelog": "同版本", "update_url": "https://example.org/guide"})", false},
        // Compared as texts: an older published version is offered too.
        {R"({"versionShort": "1.0.9", "changelog": "旧版本", "update_url": "http://example.org/old"})", true},
        {R"({"versionShort": "1.2.0", "changelog": "无地址"})", false},
        {R"({"versionShort": "1.2.0", "update_url": "file:///etc/passwd"})", false},
        {R"x({"versionShort": "1.2.0", "update_url": "javascript:alert(1)"})x", false},
        {R"({"versionShort": "1.2.0", "update_url": "museumar://open"})", false},
    };
    for (const Case& c : cases) {
        server.setJson(versionPath(), c.body);
        // Cleared each round, so the empty check in the else branch reflects only this case's
        // reply.
        VersionUpdateCheck::setRememberedUpdateURL(QString());
        auto check = std::make_shared<VersionUpdateCheck>();
        const int before = server.total();
        check->versionUpdate();
        ASSERT_TRUE(check->requestVersion());
        // The check runs without overlay or error display, which is why messages() stays empty in
        // every case.
        EXPECT_FALSE(check->requestVersion()->showHUD());
        EXPECT_FALSE(check->requestVersion()->showError());
        // server.total() > before ties the wait to this round's request, not to one counted in an
        // earlier round.
        ASSERT_TRUE(testsupport::waitFor([&] { return server.total() > before && check->requestVersion()->isFinished(); }));
        drainEvents();
        const auto alerts = platform::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u) << c.body;
        EXPECT_TRUE(messages().empty());
        if (c.alert) {
            EXPECT_EQ(alerts[0]->title(), QStringLiteral("发现新版本"));
            const QJsonObject record = QJsonDocument::fromJson(c.body).object();
            EXPECT_EQ(alerts[0]->message(), record.value("changelog").toString());
            ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
            EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("立刻更新"));
            opened.clear();
            // Pressing the only button must open the record's update_url exactly once.
            alerts[0]->pressButtonAtIndex(0);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], QUrl(record.value("update_url").toString()));
            settle();
        } else {
            // Without an alert no address is remembered, so a later button press would have
            // nothing to open.
            EXPECT_TRUE(VersionUpdateCheck::rememberedUpdateURL().isEmpty());
        }
    }
}

// The click opens the remembered address only for an http or https scheme with a host; the scheme
// is matched without regard to case, as HTTPS shows. Empty, hostless, ftp, file and custom
// addresses are refused.
TEST_F(ExtinctionVersionTest, OnlyWebAddressesAreOpened)
{
    auto check = std::make_shared<VersionUpdateCheck>();
    // A bare alert is enough, because the handler uses the remembered address, not the alert's
    // text.
    platform::AlertView alert("t", "m", nullptr, "ok");
    for (const char* address : {"file:///tmp/x", "ftp://example.org/x", "", "https://", "museumar://x"}) {
        VersionUpdateCheck::setRememberedUpdateURL(QString::fromUtf8(address));
        check->clickedButtonAtIndex(alert, 0);
    }
    EXPECT_TRUE(opened.empty());
    VersionUpdateCheck::setRememberedUpdateURL("HTTPS://example.org/x");
    check->clickedButtonAtIndex(alert, 0);
    EXPECT_EQ(opened.size(), 1u);
}

// While the first check's reply is held, a second versionUpdate cancels it and issues a new
// request. The second reply is 1.1.0, equal to the installed version, so it offers nothing.
TEST_F(ExtinctionVersionTest, ASecondCheckCancelsTheFirst)
{
    TestHttpServer::Reply held;
    held.body = R"({"versionShort": "9.9", "update_url": "https://example.org/first"})";
    held.hold = true;
    held.headers = {{"Content-Type", "application/json"}};
    server.setReply(versionPath(), held);

    auto check = std::make_shared<VersionUpdateCheck>();
    check->versionUpdate();
    const DataRequestPtr first = check->requestVersion();
    // Waiting until the server holds the first request makes the cancel happen while that request
    // is in flight.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.held() == 1; }));

    server.setJson(versionPath(), R"({"versionShort": "1.1.0"})");
    check->versionUpdate();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_NE(check->requestVersion(), first);
    ASSERT_TRUE(testsupport::waitFor([&] { return check->requestVersion()->isFinished(); }));
    // The held 9.9 reply is released only after the second request finishes. Draining then gives
    // it a chance to arrive, and no alert may follow.
    server.release();
    drainEvents();
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
}

} // namespace
