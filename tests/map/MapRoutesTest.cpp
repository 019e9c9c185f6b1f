/*
 * Exercises the map screen's route display against the in-process demo museum, with time driven by
 * the test's virtual clock through clock.advance and pass. Ready routes given to needShowRoute
 * drop start, middle and end markers, draw an animated line, zoom to 0.25 around the line's
 * middle, slide in a stop list and store the route. Computed routes given to
 * needShowCustomRouteTitle wait for a visitor fix and then ask the pathfinding or customroute
 * endpoint. The path button opens the route screen, hides the current route or redraws the stored
 * one. MapRouteTest adds helpers that find icons by tag, picture and item, and its TearDown clears
 * alerts and the stored route so that tests share no state.
 */
#include "MapTestSupport.h"

#include "model/CustomRouteItem.h"
#include "platform/AlertView.h"
#include "platform/NotificationCenter.h"

#include "ConsoleCapture.h"
#include "map/RoutePathView.h"
#include "routes/VisitRouteViewController.h"

#include <QImage>
#include <QPainter>

namespace {

// Tests pass these two paths to countSeen and seen to tell which request a computed route made:
// pathfinding for a single target, customroute for several.
const QString kPathfinding = QStringLiteral("museum/app/museum/routes/pathfinding");
const QString kCustomRoute = QStringLiteral("museum/app/museum/routes/customroute");
// Marker pictures are identified by comparing each icon's image with platform::Image::named of
// these names.
const QString kStart = QStringLiteral("mapicon_start.png");
const QString kMiddle = QStringLiteral("mapicon_middle.png");
const QString kEnd = QStringLiteral("mapicon_end.png");

// The title is built from the sid, and sid and type default to 0, so points made only for a path
// all share sid 0.
InfoItemPtr point(int floor, double x, double y, qint64 sid = 0, int type = 0)
{
    auto item = std::make_shared<InfoItem>();
    item->setSid(model::Value(sid));
    item->setFloorCode(model::Value(floor));
    item->setPt(QPointF(x, y));
    item->setType(type);
    item->setTitle(QStringLiteral("点%1").arg(sid));
    return item;
}

// `count` path points of one floor, left to right.
QList<InfoItemPtr> pathOnFloor(int floor, int count, double x = 1000, double y = 1000)
{
    QList<InfoItemPtr> points;
    for (int i = 0; i < count; ++i)
        points << point(floor, x + 150 * i, y + 40 * (i % 3));
    return points;
}

// Demo points of floor 1 (specimens) and floor 2.
QList<InfoItemPtr> stopsOfFloor1() { return {point(1, 0, 0, 1, 0), point(1, 0, 0, 6, 0)}; }

} // namespace

class MapRouteTest : public MapTest {
protected:
    void TearDown() override
    {
        // Alerts still visible, such as the one raised for a -999 point, are dismissed without
        // animation so that they do not outlive the test.
        for (const auto& alert : platform::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // SHOWED_PATH holds the archived route that stored() and the path button read; removing it
        // keeps one test's route out of the next.
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("SHOWED_PATH"));
        MapTest::TearDown();
    }

    // The route's drop-in markers (route icons that take no taps), in order.
    std::vector<MapIconViewPtr> markers() const
    {
        std::vector<MapIconViewPtr> found;
        for (const auto& icon : map->mapIconViews())
            if (icon->tag() == 9 && !icon->canEnglarge())
                found.push_back(icon);
        return found;
    }

    QStringList markerPictures() const
    {
        QStringList names;
        for (const auto& icon : markers()) {
            // Any image outside the three known pictures is reported as "other", so an unexpected
            // picture shows up as a mismatch instead of being skipped.
            QString name = QStringLiteral("other");
            for (const QString& known : {kStart, kMiddle, kEnd})
                if (icon->iconView()->image() == platform::Image::named(known))
                    name = known;
            names << name;
        }
        return names;
    }

    // The stops' icons once their positions arrived.
    std::vector<MapIconViewPtr> stopIcons(const QList<InfoItemPtr>& stops) const
    {
        std::vector<MapIconViewPtr> found;
        for (const auto& icon : map->mapIconViews())
            for (const auto& stop : stops)
                if (icon->infoItem() == stop)
                    found.push_back(icon);
        return found;
    }

    // A ready route reads back as three entries (path, title, stops); a computed route reads back
    // as two (title, targets).
    static QList<platform::ArchiveValue> stored() { return MapViewController::storedRoute(); }

    bool showsMessage(const QString& text) const
    {
        // Only text-mode HUDs that are currently showing count, so an indicator of another mode
        // with the same label does not match.
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(map->view().get()))
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing() && hud->labelText() == text)
                return true;
        return false;
    }

    void giveFix(int floor, const QPointF& pt)
    {
        auto fix = std::make_shared<LocateItem>();
        fix->floorType = floor;
        fix->pt = pt;
        // Sets the fix directly on the map, instead of posting the locate notification that
        // AComputedRouteStartsFromTheVisitorsFix posts.
        map->setUserFix(fix);
    }
};

TEST_F(MapRouteTest, AReadyRouteOfThreePointsDropsItsMarkersAroundItsLine)
{
    showMap();
    const QList<InfoItemPtr> path = pathOnFloor(1, 3, 1000, 2400);
    const QList<InfoItemPtr> stops = stopsOfFloor1();
    map->needShowRoute(path, QStringLiteral("最受欢迎路线"), stops);

    // The list waits beyond the right edge and slides in by its width; the
    // bar button closes the route.
    ASSERT_TRUE(map->routeList());
    // The center at (1134, 439) minus half of 220 by 658 puts the list's left edge at x 1024 and
    // its top at y 110, which is off screen until it slides in.
    EXPECT_EQ(map->routeList()->view()->bounds().size(), QSizeF(220, 658));
    EXPECT_EQ(map->routeList()->view()->center(), QPointF(1024 + 110, 110 + 329));
    EXPECT_EQ(map->routeList()->datas(), stops);
    EXPECT_EQ(map->currentNavBtStyle(), 4);
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle(4));
    EXPECT_EQ(map->currectRouteDatas(), path);

    // Zoomed out with the line's middle at (400, 450) of the map view.
    ASSERT_TRUE(map->routePath());
    const QRectF line = map->routePath()->frame();
    // With points at y 2400, 2440 and 2480, the frame starts 9 points above the highest point
    // (2391) and is 80 + 9 = 89 tall; its width is the 300-point x span.
    EXPECT_EQ(line, QRectF(1000, 2391, 300, 89));
    EXPECT_DOUBLE_EQ(map->lastScale(), 0.25);

    ASSERT_EQ(markers().size(), 3u);
    EXPECT_EQ(markerPictures(), QStringList({kStart, kMiddle, kEnd}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(markers()[i]->alpha(), 0.0);
        // Before the drop, each marker waits 50 points above its resting top, which is its point's
        // y minus 51.
        EXPECT_EQ(markers()[i]->frame().top(), path[int(i)]->pt().y() - 51 - 50) << i;
        EXPECT_TRUE(markers()[i]->airImageView()->isHidden());
    }

    // D = 0.9 s: markers start at 0.2, 0.5 and 0.8 s; the line at 0.5 s.
    const auto drops = [&] {
        QList<bool> dropped;
        for (const auto& marker : markers())
            dropped << (marker->alpha() == 1.0);
        return dropped;
    };
    // 0.19 s is just before the first marker starts at 0.2 s; the next 0.02 s reaches 0.21 s,
    // where only the first marker counts as dropped.
    clock.advance(0.19);
    EXPECT_EQ(drops(), QList<bool>({false, false, false}));
    clock.advance(0.02);
    EXPECT_EQ(drops(), QList<bool>({true, false, false}));
    clock.advance(0.27);
    // At 0.48 s the line has not started yet; it starts at 0.5 s.
    EXPECT_TRUE(map->routePath()->lines().empty());
    clock.advance(0.03);
    EXPECT_EQ(drops(), QList<bool>({true, true, false}));
    // At 0.51 s the line exists as two layers: a white edge underneath and the orange stroke on
    // top.
    ASSERT_EQ(map->routePath()->lines().size(), 2u);
    const auto* edge = map->routePath()->lines()[0]->shapeLayer();
    const auto* orange = map->routePath()->lines()[1]->shapeLayer();
    EXPECT_EQ(edge->strokeColor(), QColor(Qt::white));
    EXPECT_EQ(edge->lineWidth(), 6.0);
    EXPECT_EQ(edge->shadowOpacity(), 0.3);
    EXPECT_EQ(orange->strokeColor(), QColor(253, 132, 43));
    EXPECT_EQ(orange->lineWidth(), 3.0);
    ASSERT_TRUE(orange->animationForKey(QStringLiteral("strokeEnd")));
    EXPECT_DOUBLE_EQ(orange->animationForKey(QStringLiteral("strokeEnd"))->duration(), 0.9);
    clock.advance(0.3);
    EXPECT_EQ(drops(), QList<bool>({true, true, true}));
    // At 0.81 s the orange stroke is still being drawn; it started at 0.5 s and runs for 0.9 s, so
    // it ends at 1.4 s.
    EXPECT_LT(orange->presentationStrokeEnd(), 1.0);
    clock.advance(0.62);
    EXPECT_DOUBLE_EQ(orange->presentationStrokeEnd(), 1.0);
    EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), 0.25);
    // The line's middle lands 400 points from the left and 450 from the top,
    // also where that scrolls past the map's left edge.
    EXPECT_EQ(map->mapSV()->contentOffset(), QPointF(0.25 * (1000 + 150) - 400, 0.25 * (2391 + 44.5) - 450));
    // Dropped by 50 points onto their points.
    EXPECT_EQ(markers()[0]->frame().top(), path[0]->pt().y() - 51);

    // The list slid in; the stops stand on the map, larger and lifted.
    EXPECT_EQ(map->routeList()->view()->transform(), QTransform::fromTranslate(-220, 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return stopIcons(stops).size() == 2; }));
    const auto stop = stopIcons(stops).front();
    // Stop icons stand lifted by the same 50 points that markers have before their drop.
    EXPECT_EQ(stop->frame().size(), QSizeF(242, 251));
    EXPECT_EQ(stop->frame().top(), stop->infoItem()->pt().y() - 51 - 50);

    const auto route = stored();
    // The route is stored as soon as it is shown, with the title and stops kept next to the three
    // path points.
    ASSERT_EQ(route.size(), 3);
    EXPECT_EQ(route[0].toObjects<InfoItem>().size(), 3);
    EXPECT_EQ(route[1].toString(), QStringLiteral("最受欢迎路线"));
    EXPECT_EQ(route[2].toObjects<InfoItem>().size(), 2);
}

TEST_F(MapRouteTest, MarkersAndLineFollowTheRoutesShape)
{
    showMap();
    struct Row {
        const char* name;
        QList<InfoItemPtr> path;
        QStringList pictures;
        double duration; // 0: no line
    };
    // Fourteen points give a start marker, twelve middle markers and an end marker.
    QStringList fourteen{kStart};
    for (int i = 0; i < 12; ++i)
        fourteen << kMiddle;
    fourteen << kEnd;
    const Row rows[] = {
        {"fourteen points", pathOnFloor(1, 14), fourteen, 3.0},
        {"two points", pathOnFloor(1, 2), {kStart, kEnd}, 0.7},
        {"one point", pathOnFloor(1, 1), {kEnd}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        map->needShowRoute(row.path, QStringLiteral("路线"), {});
        EXPECT_EQ(markerPictures(), row.pictures);
        EXPECT_DOUBLE_EQ(map->lastScale(), 0.25);
        // Waiting 0.6 s goes past the line's 0.5 s start, so any line of the row exists by the
        // time it is checked.
        pass(0.6);
        ASSERT_TRUE(map->routePath());
        if (row.duration == 0) {
            EXPECT_TRUE(map->routePath()->lines().empty());
            continue;
        }
        ASSERT_EQ(map->routePath()->lines().size(), 2u);
        EXPECT_DOUBLE_EQ(
            map->routePath()->lines()[1]->shapeLayer()->animationForKey(QStringLiteral("strokeEnd"))->duration(),
            row.duration);
    }
}

TEST_F(MapRouteTest, TheLinesMiddleLandsAtItsPlaceAlsoNearTheMapsEdges)
{
    showMap();
    struct Row {
        const char* name;
        QList<QPointF> points;
        QPointF offset; // the line's frame is 9 points higher than its points
    };
    // Each row's offset is 0.25 times the frame middle minus (400, 450). For the top-left row the
    // middle is (1100, 1195.6), which gives (-125, -151.1). For the bottom-right row, x would come
    // to 1025 - 400 = 625, but the row expects it held at 575.
    const Row rows[] = {
        {"near the top-left edge", {{1000, 1200.1}, {1200, 1200.1}}, {-125, -151.1}},
        {"in the middle", {{2000, 2000}, {2200, 2000}}, {125, 48.875}},
        {"near the bottom-right edge", {{3800, 3600}, {4000, 3600}}, {575, 448.875}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // From a closer zoom, so that the route's zoom-out runs while it scrolls.
        map->mapSV()->setZoomScale(1.0, false);
        QList<InfoItemPtr> path;
        for (const QPointF& pt : row.points)
            path << point(1, pt.x(), pt.y());
        map->needShowRoute(path, QStringLiteral("路线"), {});
        // One second lets the zoom-out from 1.0 and the scroll both finish before the offset is
        // read.
        pass(1.0);
        EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), 0.25);
        const QPointF offset = map->mapSV()->contentOffset();
        EXPECT_NEAR(offset.x(), row.offset.x(), 1e-9);
        EXPECT_NEAR(offset.y(), row.offset.y(), 1e-9);
    }
}

TEST_F(MapRouteTest, ARouteOverTwoFloorsIsDrawnPartByPartOnEachSwitch)
{
    showMap();
    QList<InfoItemPtr> path = pathOnFloor(1, 2);
    path << pathOnFloor(2, 2, 2000);
    map->needShowRoute(path, QStringLiteral("两层路线"), {});
    // Each floor shows only its own part: floor 1 holds the start and the first middle marker,
    // floor 2 the second middle marker and the end marker.
    EXPECT_EQ(markerPictures(), QStringList({kStart, kMiddle}));
    map->clickFloorBt(map->floorBt(2));
    EXPECT_EQ(markerPictures(), QStringList({kMiddle, kEnd}));
    // On floor 2 the line is rebuilt around floor 2's points, which start at x 2000.
    EXPECT_EQ(map->routePath()->frame().left(), 2000);
    map->clickFloorBt(map->floorBt(3));
    EXPECT_TRUE(markerPictures().isEmpty());
    // A floor with no route points gets neither markers nor a line view.
    EXPECT_FALSE(map->routePath());
    map->clickFloorBt(map->floorBt(1));
    EXPECT_EQ(markerPictures(), QStringList({kStart, kMiddle}));
}

TEST_F(MapRouteTest, APointAtMinus999AlertsOnEveryDrawingAndIsLeftOut)
{
    showMap();
    QList<InfoItemPtr> path = pathOnFloor(1, 3);
    // The middle point is moved to (-999, -999); it must be left out of the drawing.
    path[1]->setPt(QPointF(-999, -999));
    map->needShowRoute(path, QStringLiteral("路线"), {});
    auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), QString());
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("该层有(-999,-999)的点"));
    ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("知道了"));
    // With the middle point dropped, only two markers remain, so they are the start and the end.
    EXPECT_EQ(markerPictures(), QStringList({kStart, kEnd}));
    alerts[0]->dismissWithClickedButtonIndex(0, false);
    pass(0.5);
    map->clickFloorBt(map->floorBt(1));
    // Switching back to floor 1 draws the route again, and the alert appears again.
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
}

TEST_F(MapRouteTest, AComputedRouteStartsFromTheVisitorsFix)
{
    showMap();
    const QList<InfoItemPtr> one = {point(2, 0, 0, 11, 0)};
    // Before the first fix the marker's start item at the entrance is no
    // position: the visitor is told, nothing is stored or asked.
    ASSERT_TRUE(map->user() && map->user()->locateItem());
    map->needShowCustomRouteTitle(QStringLiteral("我的路线"), one);
    EXPECT_TRUE(showsMessage(QStringLiteral("无法获取您的当前位置")));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_FALSE(map->routeList());
    // The path button reaches the same refusal for a stored computed route.
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::KeyedArchiver::archivedDataWithRootObject(platform::ArchiveValue::fromArray(
            {platform::ArchiveValue::fromString(QStringLiteral("我的路线")), platform::ArchiveValue::fromObjects(one)})),
        QStringLiteral("SHOWED_PATH"));
    // The stored value mimics a computed route: an array of the title and the targets, with no
    // path.
    map->onPathBt();
    EXPECT_FALSE(map->routeList());
    // The stored route is removed right after this step, so the next step starts with nothing
    // stored.
    clock.advance(3);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("SHOWED_PATH"));

    // The first datagram places the visitor: the route starts there.
    auto first = std::make_shared<LocateItem>();
    first->floorType = 2;
    first->pt = QPointF(2672, 2504);
    // The fix arrives as the locate notification with the item under "locateItem", the same way
    // real positions reach the map.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(DataManager::kLocateNotification), nullptr,
                                                       {{QStringLiteral("locateItem"), QVariant::fromValue(first)}});
    // After this first datagram, firstLocate reads false.
    ASSERT_FALSE(map->firstLocate());
    map->needShowCustomRouteTitle(QStringLiteral("我的路线"), one);
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kPathfinding) == 1; }));
    // Nothing was asked before the fix.
    EXPECT_EQ(countSeen(kCustomRoute), 0);
    const auto asked = seen(kPathfinding);
    // A single target is sent to pathfinding with its floor as fCode, its sid as cid, and the
    // fix's x and y as the start.
    EXPECT_EQ(asked.query.value("fCode"), "2");
    EXPECT_EQ(asked.query.value("cid"), "11");
    EXPECT_EQ(asked.query.value("x").toDouble(), 2672);
    EXPECT_EQ(asked.query.value("y").toDouble(), 2504);
    ASSERT_TRUE(testsupport::waitFor([&] { return map->routeList() != nullptr; }));
    EXPECT_EQ(map->routeOriginalDatas(), one);
    // A computed route stores two entries, the title and the targets, not the path.
    EXPECT_EQ(stored().size(), 2);

    const QList<InfoItemPtr> three = {point(2, 0, 0, 11), point(2, 0, 0, 13), point(2, 0, 0, 12, 1)};
    map->needShowCustomRouteTitle(QStringLiteral("我的路线2"), three);
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kCustomRoute) == 1; }));
    // Several targets are sent to customroute, encoded by CustomRouteItem::routsWithInfoItems,
    // together with their floor.
    EXPECT_EQ(seen(kCustomRoute).query.value("routs"), CustomRouteItem::routsWithInfoItems(three));
    EXPECT_EQ(seen(kCustomRoute).query.value("fCode"), "2");
    ASSERT_TRUE(testsupport::waitFor([&] { return map->routeOriginalDatas() == three; }));
}

TEST_F(MapRouteTest, AComputedRouteWithoutAPathSaysSoAndThePathButtonTriesAgain)
{
    showMap();
    giveFix(1, QPointF(1500, 1500));
    const QList<InfoItemPtr> three = {point(1, 0, 0, 1), point(1, 0, 0, 6), point(1, 0, 0, 8)};
    const std::pair<const char*, museumserver::Fault> faults[] = {
        {"code -5", museumserver::Fault::withCode(-5)},
        {"malformed", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
        {"no points", museumserver::Fault::empty()},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        // Each fault is limited to one request, so the later path-button retry reaches a healthy
        // server.
        museumserver::Fault once = fault;
        once.times = 1;
        museum.setFault(kCustomRoute, once);
        map->needShowCustomRouteTitle(QStringLiteral("我的路线"), three);
        ASSERT_TRUE(testsupport::waitFor([&] { return showsMessage(QStringLiteral("无法获取路线")); }));
        EXPECT_FALSE(map->routeList());
        const auto route = stored();
        // A failed computation still leaves the title and the three targets stored, which is what
        // the path button retries with.
        ASSERT_EQ(route.size(), 2);
        EXPECT_EQ(route[0].toString(), QStringLiteral("我的路线"));
        EXPECT_EQ(route[1].toObjects<InfoItem>().size(), 3);
        clock.advance(3);
    }
    // The path button asks again for the stored targets, and draws them.
    map->onPathBt();
    ASSERT_TRUE(testsupport::waitFor([&] { return map->routeList() != nullptr; }));
    EXPECT_EQ(map->routeOriginalDatas().size(), 3);
}

TEST_F(MapRouteTest, ThePathButtonHidesTheRouteShowsItAgainOrOpensTheRouteScreen)
{
    showMap();
    // Nothing stored: the route screen, with the map as its delegate.
    map->onPathBt();
    auto routes = std::dynamic_pointer_cast<VisitRouteViewController>(navigation->topViewController());
    ASSERT_TRUE(routes);
    EXPECT_EQ(routes->delegate(), static_cast<VisitRouteViewControllerDelegate*>(map.get()));
    // No fix yet: the marker's start at the entrance.
    const LocateItemPtr start = routes->locateUser()();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->floorType, 2);
    EXPECT_EQ(start->pt, QPointF(2662, 2786));
    navigation->popViewControllerAnimated(false);
    pass(1);

    const auto serverPoints = [&] {
        int n = 0;
        for (const auto& icon : map->mapIconViews())
            n += icon->tag() == 9 && icon->canEnglarge() ? 1 : 0;
        return n;
    };
    const int ownPoints = serverPoints();
    ASSERT_GT(ownPoints, 0);
    map->needShowRoute(pathOnFloor(1, 3), QStringLiteral("最受欢迎路线"), {});
    pass(1.5);
    map->onPathBt();
    pass(0.3);
    EXPECT_FALSE(map->routeList());
    EXPECT_FALSE(map->routePath());
    EXPECT_TRUE(markers().empty());
    // Hiding the route removes its list, line and markers but keeps it stored, so the next press
    // can draw it again.
    EXPECT_EQ(stored().size(), 3);
    // The floor's own treasure-hunt points (tag 9 too) keep their place.
    EXPECT_EQ(serverPoints(), ownPoints);

    map->onPathBt();
    ASSERT_TRUE(map->routeList());
    EXPECT_EQ(markerPictures(), QStringList({kStart, kMiddle, kEnd}));
    EXPECT_EQ(map->currentNavBtStyle(), 4);
    // While a list is shown the stored route is not drawn twice.
    const auto list = map->routeList();
    // With the line made invisible, a third press while the list is shown must still leave the
    // same list in place.
    map->routePath()->setAlpha(0);
    map->onPathBt();
    EXPECT_EQ(map->routeList(), list);
}

TEST_F(MapRouteTest, AnUnreadableStoredRouteReadsAsNothing)
{
    showMap();
    platform::UserDefaults::standardUserDefaults().setObject(QByteArray("not an archive"),
                                                             QStringLiteral("SHOWED_PATH"));
    // Data that cannot be unarchived reads as an empty route, so the path button falls back to
    // opening the route screen.
    EXPECT_TRUE(stored().isEmpty());
    map->onPathBt();
    EXPECT_TRUE(std::dynamic_pointer_cast<VisitRouteViewController>(navigation->topViewController()));
}

TEST_F(MapRouteTest, AStopTappedInTheListIsFoundOnItsFloor)
{
    showMap();
    const QList<InfoItemPtr> stops = {point(1, 0, 0, 1, 0), point(2, 0, 0, 11, 0)};
    map->needShowRoute(pathOnFloor(1, 3), QStringLiteral("路线"), stops);
    // Only the floor-1 stop gets an icon, because the floor-2 stop belongs to a floor that is not
    // shown.
    ASSERT_TRUE(testsupport::waitFor([&] { return stopIcons(stops).size() == 1; }));
    pass(1.5);
    // The stop on the floor shown: its icon opens.
    map->routeList()->selectedRoute()(stops[0]);
    // waitAdvancing moves the virtual clock forward while it waits, so the icon's opening
    // animation can run its course.
    ASSERT_TRUE(testsupport::waitAdvancing(clock, [&] { return stopIcons(stops).front()->isEnlarged(); }));
    EXPECT_EQ(map->selectedSid().longLongValue(), 1);
    // The other floor's stop: to its floor, where its icon opens when made.
    map->routeList()->selectedRoute()(stops[1]);
    ASSERT_TRUE(testsupport::waitFor([&] { return map->currentFloor() == 2; }));
    ASSERT_TRUE(testsupport::waitAdvancing(clock, [&] {
        const auto icons = stopIcons(stops);
        return icons.size() == 1 && icons.front()->isEnlarged();
    }));

    // A tap on a stop's icon selects its row.
    map->willEnglargeMapIconView(*stopIcons(stops).front(), stops[1]);
    const auto selected = map->routeList()->tableView()->indexPathForSelectedRow();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->row, 1);
}

TEST_F(MapRouteTest, TheStopSetAsSelectedOpensWhenItsIconIsMade)
{
    showMap();
    const QList<InfoItemPtr> stops = stopsOfFloor1();
    const struct {
        const char* name;
        model::Value sid;
        QList<bool> enlarged; // per stop
    } cases[] = {
        {"the first stop", model::Value(1), {true, false}},
        {"the second stop, as text", model::Value(QStringLiteral("6")), {false, true}},
        {"a stop of no route", model::Value(99), {false, false}},
        {"none", model::Value(), {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map->setSelectedSid(c.sid);
        map->needShowRoute(pathOnFloor(1, 3), QStringLiteral("路线"), stops);
        ASSERT_TRUE(testsupport::waitFor([&] { return stopIcons(stops).size() == 2; }));
        pass(1.5);
        QList<bool> enlarged;
        for (const auto& stop : stops)
            enlarged << stopIcons({stop}).front()->isEnlarged();
        EXPECT_EQ(enlarged, c.enlarged);
    }
}

TEST_F(MapRouteTest, AStopsServerPictureComesFromTheServerAndIsNeverLookedUpAmongOurs)
{
    showMap();
    // Forget the lookups made so far, so that a lookup now would be reported.
    platform::Image::clearCache();
    testsupport::ConsoleCapture console;
    const QList<InfoItemPtr> stops = {point(1, 0, 0, 10, 1), point(1, 0, 0, 2, 1)};
    // Type-1 stops carry a server icon path, which must be fetched from the server and never
    // treated as a local image name.
    stops[0]->setIconPath(QStringLiteral("upload/exhibit/6.jpg"));
    stops[1]->setIconPath(QStringLiteral("upload/exhibit/1.jpg"));
    map->needShowRoute(pathOnFloor(1, 3), QStringLiteral("路线"), stops);
    ASSERT_TRUE(testsupport::waitFor([&] { return stopIcons(stops).size() == 2; }));
    pass(1.5);
    for (const auto& icon : stopIcons(stops))
        EXPECT_EQ(icon->iconView()->image(), platform::Image::named(QStringLiteral("specimenIcon.png")));
    // Opened, a stop's card shows the server's picture.
    const auto icon = stopIcons(stops).front();
    icon->enlarge();
    const DataRequestPtr thumb = icon->requestThumb();
    ASSERT_TRUE(thumb);
    ASSERT_TRUE(testsupport::waitFor([&] { return thumb->isFinished(); }));
    // The thumbnail request goes to "museum/" followed by the icon path, exactly once.
    EXPECT_EQ(countSeen(QStringLiteral("museum/") + icon->infoItem()->iconPath()), 1);
    for (const auto& line : console.lines())
        EXPECT_FALSE(line.text.contains(QStringLiteral("upload/"))) << line.text.toStdString();
}

TEST_F(MapRouteTest, SnapshotOfARouteWithItsList)
{
    showMap();
    const QList<InfoItemPtr> stops = {point(1, 0, 0, 1, 0), point(1, 0, 0, 6, 0), point(1, 0, 0, 8, 0)};
    const QStringList titles = {QStringLiteral("霸王龙标本"), QStringLiteral("始祖鸟标本"), QStringLiteral("菊石")};
    for (int i = 0; i < 3; ++i)
        stops[i]->setTitle(titles[i]);
    QList<InfoItemPtr> path;
    // Six floor-1 points spread over the map, so the snapshot shows a long line beside the list of
    // three titled stops.
    for (const QPointF& pt : {QPointF(1753, 760), QPointF(2100, 820), QPointF(2500, 860), QPointF(3189, 800),
                              QPointF(3000, 1800), QPointF(2777, 3140)})
        path << point(1, pt.x(), pt.y());
    map->needShowRoute(path, QStringLiteral("恐龙之路"), stops);
    ASSERT_TRUE(testsupport::waitFor([&] { return stopIcons(stops).size() == 3; }));
    pass(3.5);
    settledSnapshot(QStringLiteral("MapViewController-route.png"));
}

TEST(RoutePathView, AnAnimatedLineIsDrawnByItsLinesAnOtherByTheViewItself)
{
    testsupport::VirtualClock clock;
    const QList<InfoItemPtr> path = pathOnFloor(1, 3);
    for (const bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        auto view = std::make_shared<RoutePathView>(path, animated);
        EXPECT_EQ(view->canAnimated(), animated);
        // The wait runs past the line's delay and its drawing time for three points, so an
        // animated view has made its two line layers by then.
        clock.advance(RoutePathView::kLineDelay + RoutePathView::drawingDuration(3) + 0.1);
        EXPECT_EQ(view->lines().size(), animated ? 2u : 0u);

        // The view's own drawing: the orange line half way between the first
        // two points, (1000, 1000) and (1150, 1040), which lie at (0, 0) and
        // (150, 40) in the view.
        QImage own(view->bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        own.fill(Qt::transparent);
        QPainter painter(&own);
        view->draw(painter, view->bounds());
        painter.end();
        // The pixel at (75, 20) is the midpoint of the first two points, (0, 0) and (150, 40) in
        // the view; it has the line colour only when the view draws the line itself, that is, when
        // it is not animated.
        EXPECT_EQ(own.pixelColor(75, 20) == RoutePathView::lineColor(), !animated);
    }
}
