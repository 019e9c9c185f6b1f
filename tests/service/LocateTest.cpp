// The positioning listener: datagrams to fixes, the notification, the switch
// to the in-museum server and the senders it accepts.
#include "ServiceTestSupport.h"

#include "ConsoleCapture.h"

#include "model/LocateItem.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <QCoreApplication>

#include <cmath>

namespace {

const QString kWan = QStringLiteral("http://wan.example.org/");
const QString kInside = QStringLiteral("http://10.0.0.8:8080/");

class LocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(kInside, QString::fromLatin1(DataManager::kInMuseumServerKey));
        defaults.setObject(QStringLiteral("127.0.0.1, ::1"), QString::fromLatin1(DataManager::kLocateSendersKey));
        DataManager& manager = DataManager::shareDataManager();
        savedWan = manager.wanAddress();
        savedServer = manager.serverAddress();
        savedDate = manager.lastInMuseumDate();
        manager.setWanAddress(kWan);
        manager.setServerAddress(kWan);
        manager.setLastInMuseumDate(0);
        token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(DataManager::kLocateNotification),
            [this](const platform::Notification& n) { fixes.push_back(n.userInfo.value("locateItem").value<LocateItemPtr>()); });
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // The shared instance is left as it was found.
        DataManager& manager = DataManager::shareDataManager();
        manager.setWanAddress(savedWan);
        manager.setServerAddress(savedServer);
        manager.setLastInMuseumDate(savedDate);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kInMuseumServerKey));
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kLocateSendersKey));
    }

    static void receive(const QByteArray& data, const QString& sender = QStringLiteral("127.0.0.1"))
    {
        DataManager::shareDataManager().udpSocketDidReceiveData(data, QHostAddress(sender));
    }

    // The start-up's check, every 1.0 s: back to the configured server when
    // the last datagram is more than 5.0 s away.
    static std::shared_ptr<platform::Timer> startSwitchBack()
    {
        return platform::Timer::scheduled(1.0, true, [](platform::Timer&) {
            DataManager& manager = DataManager::shareDataManager();
            if (std::fabs(platform::Clock::shared().now() - manager.lastInMuseumDate()) > 5.0) {
                manager.setServerAddress(manager.wanAddress());
            }
        });
    }

    // Listens on a free port with room for a few hundred datagrams.
    static quint16 listen()
    {
        DataManager::setLocatePortForTesting(0);
        DataManager::startLocate(nullptr);
        QUdpSocket* listener = DataManager::shareDataManager().udpSocket();
        listener->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        return listener->localPort();
    }

    static void stopListening()
    {
        DataManager::stopLocate();
        DataManager::setLocatePortForTesting(DataManager::kLocatePort);
        DataManager::shareDataManager().setUdpSocket(nullptr);
    }

    testsupport::VirtualClock clock;
    QString savedWan;
    QString savedServer;
    double savedDate = 0;
    platform::NotificationCenter::Token token = 0;
    std::vector<LocateItemPtr> fixes;
};

TEST_F(LocateTest, EveryServerAddressEndsInASlash)
{
    struct Case {
        const char* given;
        const char* kept;
    };
    const Case cases[] = {
        {"http://10.0.0.9:8080", "http://10.0.0.9:8080/"},
        {"http://10.0.0.9:8080/", "http://10.0.0.9:8080/"},
        {"http://museum.example.org/guide", "http://museum.example.org/guide/"},
        {"", ""},
    };
    DataManager& manager = DataManager::shareDataManager();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const QString given = QString::fromUtf8(c.given);
        const QString kept = QString::fromUtf8(c.kept);
        manager.setWanAddress(given);
        EXPECT_EQ(manager.wanAddress(), kept);
        manager.setServerAddress(given);
        EXPECT_EQ(manager.serverAddress(), kept);
        // An in-museum address typed without its "/": requests still find
        // the path, not "http://host:8080museum/...".
        manager.setServerAddress(kWan);
        defaults.setObject(given, QString::fromLatin1(DataManager::kInMuseumServerKey));
        receive("0,3125,-625,0,3,5,192.168.1.20");
        if (!given.isEmpty()) {
            EXPECT_EQ(manager.serverAddress(), kept);
            EXPECT_EQ(DataManager::getImageURLWithPath("a/b.jpg"), kept + "museum/a/b.jpg");
        }
    }
}

TEST_F(LocateTest, FixSwitchesToTheInMuseumServerAndBack)
{
    auto timer = startSwitchBack();
    clock.advance(1.0);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kWan);

    receive("0,3125,-625,0,3,5,192.168.1.20");
    ASSERT_EQ(fixes.size(), 1u);
    const LocateItemPtr fix = fixes[0];
    EXPECT_EQ(fix->pt, QPointF(1000, 200));
    EXPECT_TRUE(fix->isIn);
    EXPECT_EQ(fix->floorType, 3);
    EXPECT_EQ(fix->areaName, QStringLiteral("未来之路"));
    EXPECT_EQ(fix->areaEnName, QStringLiteral("FUTURE PATHWAYS"));
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
    EXPECT_DOUBLE_EQ(DataManager::shareDataManager().lastInMuseumDate(), clock.now());

    // Still inside while the last datagram is at most 5.0 s old.
    clock.advance(5.0);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
    clock.advance(1.0);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kWan);

    // An outside flag still switches to the in-museum server.
    receive("0,3125,625,1,3,5,192.168.1.20");
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_FALSE(fixes[1]->isIn);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
    timer->invalidate();
}

TEST_F(LocateTest, ShortDatagramChangesNothing)
{
    receive("0,3125,-625,0,3,5");
    receive("");
    EXPECT_TRUE(fixes.empty());
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kWan);
    EXPECT_EQ(DataManager::shareDataManager().lastInMuseumDate(), 0);
}

TEST_F(LocateTest, NotUtf8IsAFixAtTheOrigin)
{
    receive(QByteArray("\xff\xfe\xfd,1,2,3,4,5,6"));
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(fixes[0]->pt, QPointF(0, 0));
    EXPECT_TRUE(fixes[0]->isIn);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
}

TEST_F(LocateTest, OtherSendersAreDropped)
{
    receive("0,3125,-625,0,3,5,192.168.1.20", QStringLiteral("192.168.1.20"));
    receive("0,3125,-625,0,3,5,192.168.1.20", QStringLiteral("::ffff:10.1.1.1"));
    EXPECT_TRUE(fixes.empty());
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kWan);
    EXPECT_EQ(DataManager::shareDataManager().lastInMuseumDate(), 0);

    // The same sender as an IPv4-mapped address is the same sender.
    receive("0,3125,-625,0,3,5,x", QStringLiteral("::ffff:127.0.0.1"));
    receive("0,3125,-625,0,3,5,x", QStringLiteral("::1"));
    EXPECT_EQ(fixes.size(), 2u);
}

TEST_F(LocateTest, NoSendersAcceptNothing)
{
    platform::UserDefaults::standardUserDefaults().setObject(QString(), QString::fromLatin1(DataManager::kLocateSendersKey));
    receive("0,3125,-625,0,3,5,192.168.1.20");
    EXPECT_TRUE(fixes.empty());
}

TEST_F(LocateTest, SettingsBundleNamesTheDemoSenderAndServer)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QString::fromLatin1(DataManager::kInMuseumServerKey));
    defaults.removeObjectForKey(QString::fromLatin1(DataManager::kLocateSendersKey));
    receive("0,3125,-625,0,3,5,192.168.1.20");
    ASSERT_EQ(fixes.size(), 1u);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), QStringLiteral("http://127.0.0.1:18081/"));
}

TEST_F(LocateTest, RealDatagramOnLoopbackReachesAnObserver)
{
    DataManager::setLocatePortForTesting(0);
    int failures = 0;
    DataManager::startLocate([&](QVariant, bool ok) { failures += ok ? 0 : 1; });
    QUdpSocket* listener = DataManager::shareDataManager().udpSocket();
    ASSERT_TRUE(listener);
    const quint16 port = listener->localPort();
    ASSERT_NE(port, 0);
    EXPECT_EQ(failures, 0);

    QUdpSocket sender;
    sender.writeDatagram(QByteArray("0,6250,3125,0,2,8,127.0.0.1\n"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(testsupport::waitFor([&] { return !fixes.empty(); }));
    EXPECT_EQ(fixes[0]->pt, QPointF(2000, 1000));
    EXPECT_EQ(fixes[0]->floorType, 2);
    EXPECT_EQ(fixes[0]->areaName, QStringLiteral("缤纷生命"));
    EXPECT_EQ(fixes[0]->ip, QStringLiteral("127.0.0.1\n"));

    // A second start (every activation does one) fails to bind, reports it,
    // and the socket keeps receiving.
    DataManager::startLocate([&](QVariant, bool ok) { failures += ok ? 0 : 1; });
    EXPECT_EQ(failures, 1);
    sender.writeDatagram(QByteArray("0,0,0,0,1,1,a"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(testsupport::waitFor([&] { return fixes.size() == 2; }));

    // Garbage on the wire: too few fields is no fix; a text of nothing but
    // separators is a fix at the origin. Fixes read in one turn of the event
    // loop are one fix, the newest.
    sender.writeDatagram(QByteArray("\x00\x01,,,", 5), QHostAddress::LocalHost, port);
    sender.writeDatagram(QByteArray(9000, ','), QHostAddress::LocalHost, port);
    sender.writeDatagram(QByteArray("0,0,0,0,1,2,end"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(testsupport::waitFor([&] { return fixes.back()->ip == QStringLiteral("end"); }));
    EXPECT_EQ(fixes.back()->areaType(), 2);
    EXPECT_LE(fixes.size(), 4u);

    DataManager::stopLocate();
    EXPECT_EQ(listener->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(DataManager::shareDataManager().udpSocket(), listener);
    DataManager::setLocatePortForTesting(DataManager::kLocatePort);
    DataManager::shareDataManager().setUdpSocket(nullptr);
}

// Fixes that come faster than the event loop turns are one fix a turn, the
// newest: nothing queues up behind the screen.
TEST_F(LocateTest, AFloodOfFixesIsTheNewestFixOfEachTurn)
{
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    QUdpSocket sender;
    const int sent = 120;
    for (int i = 0; i < sent; ++i) {
        const QByteArray fix = QStringLiteral("%1,%2,3125,0,%3,%4,%1").arg(i).arg(3125 + i).arg(1 + i % 5).arg(1 + i % 11).toUtf8();
        ASSERT_EQ(sender.writeDatagram(fix, QHostAddress::LocalHost, port), fix.size());
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return !fixes.empty() && fixes.back()->ip == QString::number(sent - 1); }));
    // Loopback hands the datagrams over as they are written: two turns read
    // them all (a loaded machine may split them once or twice more).
    EXPECT_LE(fixes.size(), 4u);
    EXPECT_EQ(fixes.back()->pt.x(), double(float(3125 + sent - 1) / 3.125f));
    EXPECT_EQ(fixes.back()->floorType, 1 + (sent - 1) % 5);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
    stopListening();
}

// A flood from a sender not named is read a batch a turn: what else the
// program has to do (a tap, a frame, a timer) runs between the batches.
TEST_F(LocateTest, ForeignDatagramsAreReadInBatchesWithTheLoopTurningBetween)
{
    const quint16 port = listen();
    ASSERT_NE(port, 0);
    testsupport::ConsoleCapture console;
    console.setFilterRules(QStringLiteral("museum.locate.datagram.debug=true"));
    QUdpSocket foreign;
    ASSERT_TRUE(foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) << foreign.errorString().toStdString();
    const int sent = 200;
    for (int i = 0; i < sent; ++i)
        ASSERT_GT(foreign.writeDatagram("0,3125,-625,0,3,5,x", QHostAddress::LocalHost, port), 0);
    QUdpSocket named;
    named.writeDatagram("0,3125,-625,0,3,5,last", QHostAddress::LocalHost, port);

    // A call queued again each time it runs sees how much was read by then.
    std::vector<size_t> dropsSeen;
    bool looking = true;
    std::function<void()> look = [&] {
        dropsSeen.push_back(console.of(QStringLiteral("museum.locate.datagram")).size());
        looking = fixes.empty();
        if (looking)
            QMetaObject::invokeMethod(qApp, look, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(qApp, look, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::waitFor([&] { return !looking; }));
    ASSERT_FALSE(fixes.empty());
    EXPECT_EQ(fixes.back()->ip, QStringLiteral("last"));
    const size_t dropped = console.of(QStringLiteral("museum.locate.datagram")).size() - 1;
    EXPECT_EQ(dropped, size_t(sent));
    // The queued call ran while part of the flood was read and part waited.
    EXPECT_TRUE(std::any_of(dropsSeen.begin(), dropsSeen.end(), [&](size_t seen) { return seen > 0 && seen < dropped; }))
        << "the flood was read in one go";
    stopListening();
}

// The senders are read from the setting once per change of the user
// defaults, not once per datagram: a name that is no address is written to
// the console once, however many datagrams come.
TEST_F(LocateTest, TheSendersAreReadOncePerChangeOfTheSetting)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    testsupport::ConsoleCapture console;
    defaults.setObject(QStringLiteral("127.0.0.1, museum-gate"), QString::fromLatin1(DataManager::kLocateSendersKey));
    for (int i = 0; i < 100; ++i) {
        receive("0,3125,-625,0,3,5,x");
        receive("0,3125,-625,0,3,5,x", QStringLiteral("10.1.1.1"));
    }
    EXPECT_EQ(fixes.size(), 100u);
    const auto warnings = console.of(QStringLiteral("museum.locate"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].type, QtWarningMsg);
    EXPECT_TRUE(warnings[0].text.contains(QStringLiteral("museum-gate")));

    // A change is read at the next datagram.
    defaults.setObject(QStringLiteral("10.1.1.1"), QString::fromLatin1(DataManager::kLocateSendersKey));
    receive("0,3125,-625,0,3,5,x");
    receive("0,3125,-625,0,3,5,x", QStringLiteral("10.1.1.1"));
    EXPECT_EQ(fixes.size(), 101u);
    // So is a missing in-museum server: written once, the address kept.
    defaults.setObject(QString(), QString::fromLatin1(DataManager::kInMuseumServerKey));
    for (int i = 0; i < 100; ++i)
        receive("0,3125,-625,0,3,5,x", QStringLiteral("10.1.1.1"));
    EXPECT_EQ(fixes.size(), 201u);
    EXPECT_EQ(console.of(QStringLiteral("museum.locate")).size(), 2u);
    EXPECT_EQ(DataManager::shareDataManager().serverAddress(), kInside);
}

} // namespace
