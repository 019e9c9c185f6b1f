// The visitor on the map: fixes sent as datagrams on loopback move the
// marker, switch floors, name the area in the top bar and load its messages.
#include "MapTestSupport.h"

#include "PositioningSupport.h"
#include "platform/NotificationCenter.h"

#include "ConsoleCapture.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {

const QString kMessages = QStringLiteral("museum/app/message/47");

using testsupport::positioningDatagram;

class MapPositionTest : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(QStringLiteral("127.0.0.1"), QString::fromLatin1(DataManager::kLocateSendersKey));
        // A fix turns the guide to the in-museum server: the demo museum.
        defaults.setObject(museum.baseUrl(), QString::fromLatin1(DataManager::kInMuseumServerKey));
        DataManager::setLocatePortForTesting(0);
        DataManager::startLocate(nullptr);
        token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(DataManager::kLocateNotification), [this](const platform::Notification&) { ++fixes; });
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        DataManager::stopLocate();
        DataManager::setLocatePortForTesting(DataManager::kLocatePort);
        DataManager::shareDataManager().setLastInMuseumDate(0);
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kLocateSendersKey));
        defaults.removeObjectForKey(QString::fromLatin1(DataManager::kInMuseumServerKey));
        MapTest::TearDown();
    }

    // Sends the datagram and waits until the listener has posted a fix.
    void send(const QByteArray& data)
    {
        const int before = fixes;
        sender.writeDatagram(data, QHostAddress::LocalHost, DataManager::shareDataManager().udpSocket()->localPort());
        ASSERT_TRUE(testsupport::waitFor([&] { return fixes > before; })) << data.toStdString();
    }

    void sendFix(QPointF pt, int floor, int area) { send(positioningDatagram(pt, floor, area)); }

    // The running message request has answered.
    bool messagesAnswered()
    {
        return testsupport::waitFor([&] { return map->areaRequest() && map->areaRequest()->isFinished(); });
    }

    QString badge() const
    {
        auto label = map->notifyBt()->quantityLabel();
        return label->alpha() == 0 ? QString() : label->text();
    }

    QUdpSocket sender;
    int fixes = 0;
    platform::NotificationCenter::Token token = 0;
};

} // namespace

TEST_F(MapPositionTest, BeforeAnyFixTheMarkerWaitsHiddenAtTheEntrance)
{
    showMap();
    auto user = map->user();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->superview(), map->floorMap().get());
    EXPECT_EQ(user->center(), QPointF(2662, 2786));
    EXPECT_EQ(user->locateItem()->floorType, 2);
    EXPECT_EQ(user->alpha(), 0.0);
    EXPECT_TRUE(map->firstLocate());
    EXPECT_TRUE(map->autoLocate());
    EXPECT_DOUBLE_EQ(map->locateBt()->alpha(), 0.3);
    EXPECT_TRUE(user->ring()->animationForKey(UserPositionView::kRingAnimationKey));
    // The marker keeps its size on screen.
    EXPECT_DOUBLE_EQ(user->transform().m11(), 1 / map->mapSV()->zoomScale());
    EXPECT_EQ(badge(), QString());
}

TEST_F(MapPositionTest, TheFirstFixJumpsThereFollowsToItsFloorAndNamesTheArea)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    auto user = map->user();
    // At once, without the glide.
    EXPECT_EQ(user->center(), QPointF(2000, 1600));
    EXPECT_FALSE(map->firstLocate());
    EXPECT_EQ(map->currentFloor(), 3);
    EXPECT_EQ(user->alpha(), 1.0);
    EXPECT_EQ(map->floorMap()->subviews().back(), user);
    EXPECT_EQ(navigation->areaName(), QStringLiteral("演化之道"));
    EXPECT_EQ(navigation->areaEnName(), QStringLiteral("WAYS OF EVOLUTION"));
    EXPECT_FALSE(navigation->areaIcon().isNull());
    ASSERT_TRUE(messagesAnswered());
    EXPECT_EQ(badge(), QStringLiteral("3"));
    // The map scrolled to put the marker in the middle under the top bar.
    ASSERT_TRUE(laidOut(3));
    pass(1.0);
    const double zoom = map->mapSV()->zoomScale();
    EXPECT_NEAR(map->mapSV()->contentOffset().x(), 2000 * zoom - 512, 0.5);
    EXPECT_NEAR(map->mapSV()->contentOffset().y(), 1600 * zoom - 439, 0.5);
}

TEST_F(MapPositionTest, FixesWriteNothingToTheConsoleUnlessTracesAreAskedFor)
{
    showMap();
    testsupport::ConsoleCapture console;
    sendFix({2000, 1600}, 3, 4);
    sendFix({2100, 1600}, 3, 4);
    for (const auto& line : console.chatter())
        ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();

    console.setFilterRules(QStringLiteral("museum.map.position.debug=true"));
    clock.advance(MapViewController::kFollowInterval);
    sendFix({2200, 1600}, 3, 5);
    const auto traces = console.of(QStringLiteral("museum.map.position"));
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0].type, QtDebugMsg);
    EXPECT_EQ(traces[0].text, QStringLiteral("nav.areaName:%1").arg(navigation->areaName()));
    EXPECT_TRUE(messagesAnswered());
}

TEST_F(MapPositionTest, AFixInTheSameAreaGlidesThereWithoutAskingForMessages)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(messagesAnswered());
    const DataRequestPtr request = map->areaRequest();
    const int asked = countSeen(kMessages);

    sendFix({2104, 1600}, 3, 4);
    auto user = map->user();
    clock.advance(1.0);
    EXPECT_GT(user->presentation().center.x(), 2000);
    EXPECT_LT(user->presentation().center.x(), 2104);
    // A newer fix redirects the marker from where it is.
    sendFix({2104, 1704}, 3, 4);
    clock.advance(1.0);
    EXPECT_LT(user->presentation().center.y(), 1704);
    clock.advance(1.6);
    EXPECT_EQ(user->presentation().center, QPointF(2104, 1704));
    EXPECT_EQ(map->areaRequest(), request);
    EXPECT_EQ(countSeen(kMessages), asked);
    EXPECT_EQ(navigation->areaName(), QStringLiteral("演化之道"));
}

TEST_F(MapPositionTest, PublicFacilitiesClearTheAreaAndAnotherAreaAsksAgain)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(messagesAnswered());
    const int asked = countSeen(kMessages);

    clock.advance(MapViewController::kFollowInterval);
    sendFix({2050, 1600}, 3, 30);
    EXPECT_EQ(navigation->areaName(), QString());
    EXPECT_EQ(navigation->areaEnName(), QString());
    EXPECT_TRUE(navigation->areaIcon().isNull());
    EXPECT_FALSE(navigation->areaIconView());
    ASSERT_TRUE(messagesAnswered());
    EXPECT_EQ(countSeen(kMessages), asked + 1);

    clock.advance(MapViewController::kFollowInterval);
    sendFix({2104, 1600}, 3, 4);
    EXPECT_EQ(navigation->areaName(), QStringLiteral("演化之道"));
    ASSERT_TRUE(navigation->areaIconView());
    ASSERT_TRUE(messagesAnswered());
    EXPECT_EQ(countSeen(kMessages), asked + 2);
    EXPECT_EQ(badge(), QStringLiteral("3"));
}

TEST_F(MapPositionTest, ANewAreaCancelsTheMessagesOfTheOneLeft)
{
    showMap();
    // The first area's messages stay on their way until the test lets them go.
    museum.setFault(kMessages, museumserver::Fault::hold());
    sendFix({2000, 1600}, 3, 4);
    const DataRequestPtr first = map->areaRequest();
    ASSERT_TRUE(first);
    sendFix({2000, 1704}, 3, 5);
    EXPECT_TRUE(first->isCancelled());
    // The next area's messages are asked for a second after the first's.
    EXPECT_FALSE(map->areaRequest());
    clock.advance(MapViewController::kFollowInterval);
    ASSERT_TRUE(map->areaRequest());
    EXPECT_NE(map->areaRequest(), first);
    map->areaRequest()->cancel();
    museum.releaseHeld();
}

TEST_F(MapPositionTest, TheLocateButtonTogglesFollowing)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(laidOut(3));
    auto user = map->user();

    testsupport::tap(*map->locateBt());
    EXPECT_FALSE(map->autoLocate());
    EXPECT_EQ(user->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(map->locateBt()->alpha(), 1.0);
    // Hidden, the marker still follows the fixes, but the map stays.
    sendFix({2000, 1704}, 4, 4);
    clock.advance(2.6);
    EXPECT_EQ(user->center(), QPointF(2000, 1704));
    EXPECT_EQ(user->alpha(), 0.0);
    EXPECT_EQ(map->currentFloor(), 3);

    testsupport::tap(*map->locateBt());
    EXPECT_TRUE(map->autoLocate());
    EXPECT_EQ(user->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(map->locateBt()->alpha(), 0.3);
    EXPECT_EQ(map->currentFloor(), 4);
    // A tapped floor button stops following as well.
    ASSERT_TRUE(laidOut(4));
    map->clickFloorBt(map->floorBt(2));
    EXPECT_FALSE(map->autoLocate());
    EXPECT_EQ(user->alpha(), 0.0);
}

TEST_F(MapPositionTest, TheMarkerShowsOnlyOnItsOwnFloorWhileFollowing)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(laidOut(3));
    // Following stops with the tap, and the marker stays hidden on its
    // floor too until following resumes.
    map->clickFloorBt(map->floorBt(2));
    ASSERT_TRUE(laidOut(2));
    map->clickFloorBtWithFloorType(3, false, nullptr);
    EXPECT_EQ(map->user()->alpha(), 0.0);
}

TEST_F(MapPositionTest, WithTheMenuOpenFollowingCentresLeftOfThePanel)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(laidOut(3));
    map->switchAutoLocate(false);
    map->showMenu();
    pass(0.5);
    map->switchAutoLocate(true);
    pass(1.0);
    const double zoom = map->mapSV()->zoomScale();
    EXPECT_NEAR(map->mapSV()->contentOffset().x(), 2000 * zoom - (1024 - 220) / 2.0, 0.5);
    EXPECT_NEAR(map->mapSV()->contentOffset().y(), 1600 * zoom - (768 + 110) / 2.0, 0.5);
}

TEST_F(MapPositionTest, OnlyTreasureTargetsWithin119PointsOnTheShownFloorCanBeTapped)
{
    showMap();
    struct Row {
        const char* name;
        double offset;   // of the fix from the target, on both axes
        int fixFloor;    // the floor of the fix
        int targetFloor; // the floor code of the target
        bool near;
    };
    const Row rows[] = {
        {"119 away", 119, 3, 3, true},
        {"119.9 counts as 119", 119.9, 3, 3, true},
        {"119.9 the other way", -119.9, 3, 3, true},
        {"120 is too far", 120, 3, 3, false},
        {"another floor", 0, 3, 2, false},
        // A floor the map has no button for is never shown.
        {"a floor not shown", 0, 7, 7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto target = std::make_shared<InfoItem>();
        target->setSid(model::Value(9001));
        target->setTitle(QStringLiteral("金丝猴"));
        target->setFloorCode(model::Value(QString::number(row.targetFloor)));
        target->setPt(QPointF(1500, 1500));
        map->setCraftInfos({target});
        map->clickFloorBtWithFloorType(3, false, nullptr);
        ASSERT_TRUE(laidOut(3));
        map->addGameIcon({target});
        auto fix = std::make_shared<LocateItem>();
        fix->pt = QPointF(1500 + row.offset, 1500 + row.offset);
        fix->floorType = row.fixFloor;
        map->locateUser(fix);
        const auto icons = map->mapIconViews();
        const auto icon = std::find_if(icons.begin(), icons.end(), [](const MapIconViewPtr& i) { return i->tag() == 10; });
        if (row.targetFloor == 3) {
            ASSERT_NE(icon, icons.end());
            EXPECT_EQ((*icon)->isUserInteractionEnabled(), row.near);
        } else if (icon != icons.end()) {
            EXPECT_FALSE((*icon)->isUserInteractionEnabled());
        }
    }
}

TEST_F(MapPositionTest, MessageFaultsShowNothingAndKeepTheBadge)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(messagesAnswered());
    ASSERT_EQ(badge(), QStringLiteral("3"));
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    const Row rows[] = {
        {"code -5", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"malformed", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    int area = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(kMessages, row.fault);
        clock.advance(MapViewController::kFollowInterval);
        sendFix({2000, 1600}, 3, area++);
        ASSERT_TRUE(messagesAnswered());
        EXPECT_EQ(badge(), QStringLiteral("3"));
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(overlaysShowing(window.get()), 0);
    }
}

TEST_F(MapPositionTest, BadFixesLeaveTheMapUsable)
{
    showMap();
    // Garbage is dropped by the listener; the fix after it arrives.
    sender.writeDatagram(QByteArray("\xff\xfe garbage"), QHostAddress::LocalHost,
                         DataManager::shareDataManager().udpSocket()->localPort());
    sender.writeDatagram(QByteArray("1,2,3"), QHostAddress::LocalHost,
                         DataManager::shareDataManager().udpSocket()->localPort());
    // Far off the map, on no floor, in an area nobody knows.
    sendFix({4e12, 3e12}, 9, 99);
    EXPECT_EQ(navigation->areaName(), QString());
    EXPECT_EQ(map->currentFloor(), 1);
    sendFix({-5000, 1000}, -1, -4);
    clock.advance(3);
    // Still a map: a floor switch lays the next floor out.
    map->clickFloorBt(map->floorBt(4));
    EXPECT_TRUE(laidOut(4));
    sendFix({2000, 1600}, 2, 1);
    EXPECT_EQ(map->currentFloor(), 4) << "following stopped with the floor tap";
    EXPECT_EQ(navigation->areaName(), QStringLiteral("起源之迷"));
}

// A burst of fixes on every floor and area, handed over before the screen
// turns (a flood coalesced by the listener still hands over one a turn).
TEST_F(MapPositionTest, ABurstOfFixesSwitchesTheFloorOnceAndEndsAtTheNewest)
{
    showMap();
    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(messagesAnswered());
    const int asked = countSeen(kMessages);
    clock.advance(MapViewController::kFollowInterval);

    const int areas[] = {1, 2, 5, 6, 4, 7, 8, 9, 10, 11};
    int switches = 0;
    LocateItemPtr newest;
    for (int i = 0; i < 1000; ++i) {
        auto fix = std::make_shared<LocateItem>();
        fix->pt = QPointF(500 + i * 3, 700 + i * 2);
        fix->floorType = 1 + i % 5;
        fix->setAreaType(areas[i % 10]);
        const int before = map->currentFloor();
        map->locateUser(fix);
        switches += map->currentFloor() != before ? 1 : 0;
        newest = fix;
    }
    // The first fix on another floor switched at once; the top bar names the
    // newest fix's area, and one request asked for the first new area's
    // messages, ended by the next area.
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(map->currentFloor(), 1);
    EXPECT_EQ(navigation->areaName(), newest->areaName);
    EXPECT_FALSE(map->areaRequest());

    // A second later the map shows the newest fix's floor and asks for its
    // area's messages, once.
    clock.advance(MapViewController::kFollowInterval);
    EXPECT_EQ(map->currentFloor(), newest->floorType);
    EXPECT_EQ(map->user()->alpha(), 1.0);
    ASSERT_TRUE(messagesAnswered());
    ASSERT_TRUE(testsupport::waitForRepliesToEnd());
    EXPECT_LE(countSeen(kMessages), asked + 2);
    clock.advance(MapViewController::kFollowInterval);
    EXPECT_EQ(map->currentFloor(), newest->floorType);
    pass(2.6);
    EXPECT_EQ(map->user()->presentation().center, newest->pt);
}

// A visitor who takes the stairs at an ordinary pace sees every floor at
// once; fixes hopping between floors faster than one a second switch it once
// a second, to the floor of the newest.
TEST_F(MapPositionTest, TheFloorFollowsFixesAtMostOnceASecond)
{
    showMap();
    sendFix({2040, 1860}, 2, 30);
    ASSERT_TRUE(laidOut(2));
    struct Row {
        const char* name;
        double every;  // seconds between fixes
        int count;     // fixes, each on the next floor
        int switches;  // the floor shown changes this often, at most
    };
    const Row rows[] = {
        {"one floor a second", 1.0, 4, 4},
        {"ten floors a second", 0.1, 30, 4},
        {"a hundred floors a second", 0.01, 300, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clock.advance(MapViewController::kFollowInterval);
        int switches = 0;
        int floor = map->currentFloor();
        for (int i = 0; i < row.count; ++i) {
            floor = floor % 5 + 1;
            auto fix = std::make_shared<LocateItem>();
            fix->pt = QPointF(2040, 1860);
            fix->floorType = floor;
            const int before = map->currentFloor();
            map->locateUser(fix);
            clock.advance(row.every);
            switches += map->currentFloor() != before ? 1 : 0;
        }
        if (row.every >= MapViewController::kFollowInterval)
            EXPECT_EQ(switches, row.switches);
        else
            EXPECT_LE(switches, row.switches);
        clock.advance(MapViewController::kFollowInterval);
        EXPECT_EQ(map->currentFloor(), floor);
        EXPECT_EQ(map->user()->alpha(), 1.0);
    }
    // Following stopped meanwhile: the floor put off stays put off.
    auto fix = std::make_shared<LocateItem>();
    fix->floorType = map->currentFloor() % 5 + 1;
    map->locateUser(fix);
    fix = std::make_shared<LocateItem>();
    const int shown = map->currentFloor();
    fix->floorType = shown % 5 + 1;
    map->locateUser(fix);
    ASSERT_NE(map->currentFloor(), fix->floorType);
    // As a tapped floor button, or the map covered by a screen, stops it.
    map->switchAutoLocate(false);
    const int stayed = map->currentFloor();
    clock.advance(MapViewController::kFollowInterval);
    EXPECT_EQ(map->currentFloor(), stayed);
    ASSERT_TRUE(laidOut(stayed));
}

TEST_F(MapPositionTest, AnIdleMapRunsNoFrameAndTheMarkerPulsesOnlyWhileItShows)
{
    withoutTheMuseumsBookings();
    showMap();
    pass(3.0); // the start-up zoom and the icons' entrance
    // The hidden marker's pulse waits: nothing moves, nothing runs.
    EXPECT_EQ(clock.framesOver(10), 0u);

    sendFix({2000, 1600}, 3, 4);
    ASSERT_TRUE(laidOut(3));
    EXPECT_GT(clock.framesOver(1), 30u);
    // A screen pushed over the map covers the pulse.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), true);
    pass(1.0);
    EXPECT_EQ(clock.framesOver(10), 0u);
    navigation->popViewControllerAnimated(false);
    // Leaving the map stopped following and hid the marker: still nothing
    // runs. Following again shows it, and it pulses.
    pass(1.0);
    ASSERT_EQ(map->user()->alpha(), 0.0);
    EXPECT_EQ(clock.framesOver(10), 0u);
    testsupport::tap(*map->locateBt());
    ASSERT_EQ(map->user()->alpha(), 1.0);
    EXPECT_GT(clock.framesOver(1), 30u);
}
