// The map screen's routes, booking bubbles and treasure hunt: the same class
// as MapViewController.cpp, split by feature.

#include "map/MapViewController.h"

#include "app/CustomNavigationController.h"
#include "app/CustomPopoverBackgroundView.h"
#include "app/PublicMethod.h"
#include "booking/OrderViewController.h"
#include "model/Game.h"
#include "platform/AlertView.h"
#include "platform/Clock.h"
#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"
#include "service/LocalNotificationScheduler.h"
#include "treasurehunt/GameCheckViewController.h"

#include <algorithm>
#include <cmath>

namespace {

// Layout, texts and tags for routes, bubbles and the hunt. slide is the seconds of the list's
// slide and the route's fade, and routeZoom is the zoom a floor's route is shown at. A path point
// whose x equals oddX is left out of the line and raises the oddPoint alert. Route markers and
// stop icons both carry routeTag, and the hunt's first target is shown with targetTag.
struct MapViewControllerRoutesStyle {
    QString showedPath = QStringLiteral("SHOWED_PATH");
    QString noRoute = QStringLiteral("无法获取路线");
    QString noPosition = QStringLiteral("无法获取您的当前位置");
    QString oddPoint = QStringLiteral("该层有(-999,-999)的点");
    QString oddPointButton = QStringLiteral("知道了");
    double oddX = -999;
    double topBar = 110;
    double listWidth = 220;
    double slide = 0.25;
    double routeZoom = 0.25;
    // At the route's zoom the line's middle lands here in the map view.
    QPointF routeMiddle{400, 450};
    QString startMarker = QStringLiteral("mapicon_start.png");
    QString middleMarker = QStringLiteral("mapicon_middle.png");
    QString endMarker = QStringLiteral("mapicon_end.png");
    double markerLift = 50;
    double markerStart = 0.5;
    double stopLift = 50;
    double stopGrowth = 200;
    int routeTag = 9;
    int targetTag = 10;
    double reminderDelay = 0.1;
    QSizeF checkPanel{566, 386};
    double menuWidth = 220;
};

// Built once, on the first call, and shared by every method here after that.
const MapViewControllerRoutesStyle& mapViewControllerRoutesStyle()
{
    static const MapViewControllerRoutesStyle s;
    return s;
}

// Changes nothing when the screen is not inside a CustomNavigationController or that controller
// has no bar button.
void setBarButtonStyle(platform::ViewController& screen, int buttonStyle)
{
    if (auto* navigation = CustomNavigationController::of(screen))
        if (auto button = navigation->barButton())
            button->setButtonStyle(platform::BarButtonStyle(buttonStyle), true);
}

// Overlay off, started at once; the map keeps no reference.
void startQuietly(const DataRequestPtr& request)
{
    // The DataManager loaders can hand back no request; then nothing starts, and the completion
    // the caller gave is simply never run.
    if (!request)
        return;
    request->setShowHUD(false);
    request->startAsynchronous();
}

// Compares by integer value, so differently stored ids that read as one number still match. Two
// unreadable ids both read as -1, and they never match, so a stop with no usable sid selects
// nothing.
bool samePoint(const model::Value& a, const model::Value& b)
{
    const qint64 left = MapViewController::integerOf(a);
    return left != -1 && left == MapViewController::integerOf(b);
}

} // namespace

qint64 MapViewController::integerOf(const model::Value& value)
{
    // An id of the wrong kind throws ReadError from longLongValue; the -1 it becomes here is what
    // callers test against.
    try {
        return value.longLongValue();
    } catch (const model::ReadError&) {
        return -1;
    }
}

// ---- routes ----

QList<platform::ArchiveValue> MapViewController::storedRoute()
{
    // No data means no route was ever stored, and that gives the empty list callers use to tell
    // "nothing stored".
    const QByteArray data =
        platform::UserDefaults::standardUserDefaults().dataForKey(mapViewControllerRoutesStyle().showedPath);
    // The layout decides how onPathBt replays the route: three entries are a ready route, two are
    // a computed one.
    if (data.isEmpty())
        return {};
    return platform::KeyedUnarchiver::unarchiveRootWithData(data).toArray();
}

void MapViewController::needShowRoute(const QList<InfoItemPtr>& path, const QString& title,
                                      const QList<InfoItemPtr>& stops)
{
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    // Following is switched off first, so a later fix does not move the map away from the route's
    // floor.
    switchAutoLocate(false);
    // An empty path stores nothing, so the route stored before (if any) stays for the path button.
    if (path.isEmpty()) {
        PublicMethod::HUDOnlyLabelForView(view(), s.noRoute);
        return;
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Stored as [path points, title, stops]. onPathBt's size-3 branch reads this exact order back.
    defaults.setObject(platform::KeyedArchiver::archivedDataWithRootObject(platform::ArchiveValue::fromArray(
                           {platform::ArchiveValue::fromObjects(path), platform::ArchiveValue::fromString(title),
                            platform::ArchiveValue::fromObjects(stops)})),
                       s.showedPath);
    // Synchronised at once, so the stored route is on disk even if the app ends before the next
    // save.
    defaults.synchronize();
    presentRoute(path, stops, false);
}

void MapViewController::needShowCustomRouteTitle(const QString& title, const QList<InfoItemPtr>& stops)
{
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    // Following is switched off before the check below, so even a failed request leaves the map
    // where the user put it.
    switchAutoLocate(false);
    // Until the first datagram has placed the visitor there is no start to
    // compute from (the marker's start item is no fix): nothing is stored or
    // asked.
    const LocateItemPtr fix = firstLocate_ ? nullptr : userFix();
    if (!fix) {
        PublicMethod::HUDOnlyLabelForView(view(), s.noPosition);
        return;
    }
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Stored as [title, stops] before the path is asked for, so the path button can replay the
    // request even if this one fails.
    defaults.setObject(platform::KeyedArchiver::archivedDataWithRootObject(platform::ArchiveValue::fromArray(
                           {platform::ArchiveValue::fromString(title), platform::ArchiveValue::fromObjects(stops)})),
                       s.showedPath);
    defaults.synchronize();
    // The request's answer can arrive after the map is gone; the weak pointer makes a late answer
    // do nothing.
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    auto arrived = [weak, stops](QList<InfoItemPtr> points, bool ok) {
        auto map = weak.lock();
        if (!map)
            return;
        // An answer that failed or held no points shows the noRoute message. Nothing stored is
        // undone.
        if (ok && !points.isEmpty())
            map->showPath(points, stops);
        else
            PublicMethod::HUDOnlyLabelForView(map->view(), mapViewControllerRoutesStyle().noRoute);
    };
    // One stop asks for a plain path from the fix to it; two or more (or none) ask for a custom
    // route through all of them. Both start at the fix's floor and point.
    startQuietly(stops.size() == 1 ? DataManager::loadPathWithFloor(fix->floorType, fix->pt, stops.first(), arrived)
                                   : DataManager::loadCustomRouteWithFloor(fix->floorType, fix->pt, stops, arrived));
}

void MapViewController::showPath(const QList<InfoItemPtr>& path, const QList<InfoItemPtr>& stops)
{
    // Computed routes differ only in how a tapped stop is matched to its icon (see showRouteStop).
    presentRoute(path, stops, true);
}

void MapViewController::showMyRoute(const QString& title, const QList<InfoItemPtr>& stops)
{
    switchAutoLocate(false);
    // Back to the root first, so the map is on screen before the route request shows its messages.
    if (auto* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
    needShowCustomRouteTitle(title, stops);
}

void MapViewController::presentRoute(const QList<InfoItemPtr>& path, const QList<InfoItemPtr>& stops, bool computed)
{
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    // Kept for willShowRouteOnOneFloor, which places the stop icons again on every floor switch.
    routeOriginalDatas_ = stops;
    // Sets the bar-button style value and applies it to the bar.
    currentNavBtStyle_ = 4;
    setBarButtonStyle(*this, currentNavBtStyle_);
    // A list still shown (a route handed over while another is shown) goes
    // at once: the new one takes its place.
    if (routeList_) {
        routeList_->view()->removeFromSuperview();
        routeList_->removeFromParentViewController();
    }
    auto list = std::make_shared<DisplayRouteList>();
    list->setDatas(stops);
    currectRouteDatas_ = path;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    list->setSelectedRoute([weak, computed](InfoItemPtr stop) {
        if (auto map = weak.lock())
            map->showRouteStop(stop, computed);
    });
    // The list starts just past the right edge of the view, below the top bar; showRouteList
    // slides it in by its own width.
    list->view()->setFrame(QRectF(viewSize_.width(), s.topBar, s.listWidth, viewSize_.height() - s.topBar));
    addChildViewController(list);
    view()->addSubview(list->view());
    list->didMoveToParentViewController(this);
    routeList_ = list;
    showRouteList();
    // A path with no usable first point leaves the list shown but switches no floor.
    if (path.isEmpty() || !path.first())
        return;
    // Goes to the floor of the route's first point. floorBt returns nothing for a floor code
    // outside the table, and then the floor stays.
    if (auto button = floorBt(int(integerOf(path.first()->floorCode()))))
        clickFloorBt(button);
}

void MapViewController::showRouteList()
{
    if (!routeList_)
        return;
    auto list = routeList_->view();
    // Taps are off while the list moves, so a row is never chosen mid-slide.
    list->setUserInteractionEnabled(false);
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseIn;
    const double width = list->frame().width();
    platform::View::animate(
        mapViewControllerRoutesStyle().slide, 0, options,
        [list, width] { list->setTransform(QTransform::fromTranslate(-width, 0)); },
        [list](bool) { list->setUserInteractionEnabled(true); });
}

void MapViewController::hideRouteList()
{
    // The list is captured here, because routeList_ may point at a newer list by the time the
    // slide ends.
    auto list = routeList_;
    if (!list)
        return;
    auto listView = list->view();
    listView->setUserInteractionEnabled(false);
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseIn;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    platform::View::animate(
        mapViewControllerRoutesStyle().slide, 0, options, [listView] { listView->setTransform(QTransform()); },
        [weak, list, listView](bool) {
            listView->setUserInteractionEnabled(true);
            auto map = weak.lock();
            // Only the list this call slid out is dropped. If presentRoute installed a new one
            // meanwhile, the new one is kept.
            if (!map || map->routeList_ != list)
                return;
            map->routeList_.reset();
            listView->removeFromSuperview();
            list->removeFromParentViewController();
        });
}

void MapViewController::switchRouteListWithFloorType(int floorType)
{
    if (!routeList_)
        return;
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    QList<InfoItemPtr> onFloor;
    // Keeps the path's points on this floor, in path order. An empty route list gives no points,
    // and the floor then shows only the stops that belong to it.
    for (const InfoItemPtr& point : currectRouteDatas_) {
        if (!point || integerOf(point->floorCode()) != floorType)
            continue;
        // Every such point is left out and opens its own alert.
        if (point->pt().x() == s.oddX) {
            auto alert = std::make_shared<platform::AlertView>(QString(), s.oddPoint, nullptr, s.oddPointButton);
            alert->show();
            continue;
        }
        onFloor << point;
    }
    // Compares pointers, not positions. The start marker is used only when the route's very first
    // point lies on this floor, and the end marker likewise. A route that passes through a floor
    // shows only middle markers there.
    const bool hasOrigin = !onFloor.isEmpty() && onFloor.first() == currectRouteDatas_.first();
    const bool hasEnd = !onFloor.isEmpty() && onFloor.last() == currectRouteDatas_.last();
    willShowRouteOnOneFloor(onFloor, hasOrigin, hasEnd);
}

void MapViewController::willShowRouteOnOneFloor(const QList<InfoItemPtr>& points, bool hasOrigin, bool hasEnd)
{
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    // Clears the previous drawing, line and icons, and bumps routeDrawing_, so stop positions
    // still on their way for the old drawing place nothing.
    removeShowedRoute();
    closeAllIconView();
    if (!floorMap_)
        return;
    if (!points.isEmpty()) {
        routePath_ = std::make_shared<RoutePathView>(points, true);
        floorMap_->addSubview(routePath_);
    }
    // Zooms out before the offset is set, because the offset below assumes content at routeZoom.
    mapZoomOutWithScale(s.routeZoom);
    // The line was added last. Raising every icon keeps it underneath them.
    for (const auto& icon : mapIconViews())
        floorMap_->bringSubviewToFront(icon.get());
    const QRectF line = routePath_ ? routePath_->frame() : QRectF();
    // Puts the line's centre at routeMiddle. For example, a line centred at (2000, 1800) in map
    // space sits at (500, 450) at zoom 0.25, so the offset is (100, 0). With no line the rectangle
    // is empty and the offset is minus routeMiddle.
    mapSV_->setContentOffset(QPointF(s.routeZoom * (line.x() + line.width() / 2) - s.routeMiddle.x(),
                                     s.routeZoom * (line.y() + line.height() / 2) - s.routeMiddle.y()));

    const int n = int(points.size());
    const double duration = RoutePathView::drawingDuration(n);
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    const std::weak_ptr<MapIconViewDelegate> delegate = sharedAs<MapViewController>();
    for (int i = 0; i < n; ++i) {
        // When a floor holds just one point and both flags are set, the end marker wins, because
        // it is checked last.
        QString picture = s.middleMarker;
        if (i == 0 && hasOrigin)
            picture = s.startMarker;
        if (i == n - 1 && hasEnd)
            picture = s.endMarker;
        auto marker = std::make_shared<MapIconView>(points[i], picture, false);
        marker->setDelegate(delegate);
        marker->setTag(s.routeTag);
        // Each marker starts invisible and lifted by markerLift. Nothing shows until its delayed
        // showMapIconAnimation runs.
        marker->setAlpha(0);
        marker->airImageView()->setHidden(true);
        marker->setFrame(marker->frame().translated(0, -s.markerLift));
        floorMap_->addSubview(marker);
        routeIcons_.push_back(marker);
        // The first drops a step before the line starts, each next a step later.
        const std::weak_ptr<MapIconView> weakMarker = marker;
        // For example, with 4 points and a drawing duration of 2 s the step is 0.5 s, and
        // markerStart is 0.5, so the markers start at 0, 0.5, 1.0 and 1.5 s.
        platform::performAfterDelay((i - 1) * duration / n + s.markerStart, [weak, weakMarker] {
            auto map = weak.lock();
            // A marker removed before its time, by a floor switch or a new route, is not animated.
            if (auto dropping = weakMarker.lock(); map && dropping)
                map->showMapIconAnimation(dropping);
        });
    }
    // The stop icons come after the markers, so they lie above them on the floor view.
    if (!routeOriginalDatas_.isEmpty())
        addOriginalPoints(routeOriginalDatas_);
}

void MapViewController::addOriginalPoints(const QList<InfoItemPtr>& stops)
{
    // Captured so that an answer arriving after the route is redrawn or removed is ignored.
    const quint64 drawing = routeDrawing_;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    for (const InfoItemPtr& stop : stops) {
        if (!stop)
            continue;
        startQuietly(DataManager::loadPointInfoWithInfoItem(stop, [weak, stop, drawing](InfoItemPtr at, bool ok) {
            auto map = weak.lock();
            if (!map || !ok || !at || drawing != map->routeDrawing_ || !map->floorMap_)
                return;
            // A stop that is on another floor, or whose answered position is unusable (x not above
            // zero, or y not finite), gets no icon.
            if (integerOf(at->floorCode()) != map->currentFloor_ || !(at->pt().x() > 0) || !std::isfinite(at->pt().y()))
                return;
            const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
            // Writes the answered position and floor into the stop item itself, which the route
            // list shares.
            stop->setPt(at->pt());
            stop->setFloorCode(at->floorCode());
            // The stop's iconPath is a picture on the server, never one of
            // ours: the icon shows the type's picture, and its card loads the
            // server's picture when it opens.
            auto icon = std::make_shared<MapIconView>(stop, true);
            icon->setDelegate(std::weak_ptr<MapIconViewDelegate>(map));
            icon->setTag(s.routeTag);
            icon->setAlpha(1);
            icon->airImageView()->setHidden(true);
            const QRectF frame = icon->frame();
            // Lifted by stopLift and widened and heightened by stopGrowth, from the icon's own
            // frame.
            icon->setFrame(
                QRectF(frame.x(), frame.y() - s.stopLift, frame.width() + s.stopGrowth, frame.height() + s.stopGrowth));
            map->floorMap_->addSubview(icon);
            map->routeIcons_.push_back(icon);
            // A stop already chosen in the list, or by an earlier tap, opens enlarged as soon as
            // its icon arrives.
            if (!map->selectedSid_.isNil() && samePoint(map->selectedSid_, stop->sid()))
                icon->enlarge();
        }));
    }
}

std::vector<MapIconViewPtr> MapViewController::routeIcons() const
{
    std::vector<MapIconViewPtr> icons;
    // Only icons still alive and still on the floor view count. Icons already removed, or moved to
    // another view, are skipped.
    for (const auto& made : routeIcons_)
        if (auto icon = made.lock(); icon && floorMap_ && icon->superview() == floorMap_.get())
            icons.push_back(icon);
    return icons;
}

void MapViewController::removeShowedRoute()
{
    // Bumped before anything is removed, so every pending stop answer and fade completion from
    // before this call does nothing.
    ++routeDrawing_;
    if (routePath_) {
        routePath_->removeFromSuperview();
        routePath_.reset();
    }
    // Only the route's own icons: the floor's treasure-hunt points share
    // their tag and stay.
    for (const auto& icon : routeIcons())
        icon->removeFromSuperview();
    routeIcons_.clear();
}

void MapViewController::fadeShowedRoute()
{
    // Captured at the start, so the fade acts on what is shown now even if a new route is drawn
    // while it runs.
    auto line = routePath_;
    const auto icons = routeIcons();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    const quint64 drawing = routeDrawing_;
    platform::View::animate(
        mapViewControllerRoutesStyle().slide,
        [line, icons] {
            if (line)
                line->setAlpha(0);
            for (const auto& icon : icons)
                icon->setAlpha(0);
        },
        [weak, drawing](bool) {
            // A route drawn meanwhile stays.
            if (auto map = weak.lock(); map && map->routeDrawing_ == drawing)
                map->removeShowedRoute();
        });
}

// Hides the floor panel, slides the list out and fades the line. The stored route is kept.
bool MapViewController::closeShowedRoute()
{
    if (!routeList_)
        return false;
    hideFloorSwitch();
    hideRouteList();
    fadeShowedRoute();
    return true;
}

void MapViewController::onPathBt()
{
    // A line faded to zero alpha counts as not shown, even before its removal.
    if (routePath_ && routePath_->alpha() != 0) {
        hideRouteList();
        fadeShowedRoute();
        return;
    }
    const QList<platform::ArchiveValue> stored = storedRoute();
    if (stored.isEmpty()) {
        // With nothing stored, the route screen opens so the visitor can choose a route.
        pushVisitRoute();
        return;
    }
    // A list still shown, for example during its slide out, blocks the replay.
    if (routeList_)
        return;
    currentNavBtStyle_ = 4;
    showMenu();
    setBarButtonStyle(*this, currentNavBtStyle_);
    // The size decides which of the two stored layouts this is. A single entry replays only a
    // title, with no stops.
    if (stored.size() == 3)
        needShowRoute(stored[0].toObjects<InfoItem>(), stored[1].toString(), stored[2].toObjects<InfoItem>());
    else if (stored.size() >= 2)
        needShowCustomRouteTitle(stored[0].toString(), stored[1].toObjects<InfoItem>());
    else
        needShowCustomRouteTitle(stored[0].toString(), {});
}

void MapViewController::pushVisitRoute()
{
    auto routes = std::make_shared<VisitRouteViewController>(QStringLiteral("VisitRouteViewController"));
    routes->setDelegate(std::weak_ptr<VisitRouteViewControllerDelegate>(sharedAs<MapViewController>()));
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    // Returns the marker's item even before the first fix, when it is still the entrance start
    // item.
    routes->setLocateUser([weak]() -> LocateItemPtr {
        auto map = weak.lock();
        return map ? map->userFix() : nullptr;
    });
    pushScreen(routes);
}

void MapViewController::showRouteStop(const InfoItemPtr& stop, bool computed)
{
    if (!stop)
        return;
    // Set before the request, so stop icons that arrive later (addOriginalPoints) also open
    // enlarged for this stop.
    selectedSid_ = stop->sid();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    startQuietly(DataManager::loadPointInfoWithInfoItem(stop, [weak, stop, computed](InfoItemPtr at, bool ok) {
        auto map = weak.lock();
        if (!map || !ok || !at)
            return;
        const int floorType = int(integerOf(at->floorCode()));
        // The floor switches only when the stop is on another floor.
        if (map->currentFloor_ != floorType)
            if (auto button = map->floorBt(floorType))
                map->clickFloorBt(button);
        for (const auto& icon : map->mapIconViews()) {
            // For a computed route, the icon is matched by the very same item object, and other
            // cards stay as they are. For a ready route, every card closes and the icons whose sid
            // reads as the same integer enlarge.
            if (computed) {
                if (icon->infoItem() == stop)
                    icon->enlarge();
                continue;
            }
            icon->onCloseBt();
            if (samePoint(icon->infoItem()->sid(), stop->sid()))
                icon->enlarge();
        }
    }));
}

void MapViewController::selectRouteStop(const InfoItemPtr& item)
{
    if (!routeList_ || !item)
        return;
    const QList<InfoItemPtr>& stops = routeList_->datas();
    // Selects the first row whose stop has the same sid and scrolls it to the middle. Any later
    // matches are not selected.
    for (qsizetype row = 0; row < stops.size(); ++row) {
        if (stops[row] && samePoint(stops[row]->sid(), item->sid())) {
            routeList_->tableView()->selectRowAtIndexPath(platform::IndexPath::forRow(int(row), 0), true,
                                                          platform::TableViewScrollPosition::Middle);
            return;
        }
    }
}

// ---- booking bubbles ----

std::vector<MapOrderViewPtr> MapViewController::orderViews() const
{
    // Bubbles are found among the floor view's subviews, in their back-to-front order.
    // stackOrderViews depends on that order.
    std::vector<MapOrderViewPtr> bubbles;
    if (!floorMap_)
        return bubbles;
    for (const auto& view : floorMap_->subviews())
        if (auto bubble = std::dynamic_pointer_cast<MapOrderView>(view))
            bubbles.push_back(bubble);
    return bubbles;
}

void MapViewController::reloadMyOrder()
{
    // The old bubbles go at once, even if the request below fails.
    for (const auto& bubble : orderViews())
        bubble->removeFromSuperview();
    // Loading asks for the first floor twice; only the newest answer places
    // bubbles, or each would show twice.
    const quint64 generation = ++ordersGeneration_;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    auto request =
        DataManager::loadOrdersWithFloor(currentFloor_, [weak, generation](QList<OrderItemPtr> orders, bool ok) {
            auto map = weak.lock();
            if (map && ok && generation == map->ordersGeneration_ && !orders.isEmpty())
                map->willShowMyOrder(orders);
        });
    if (!request)
        return;
    // Loaded without error alerts and without the overlay.
    request->setShowError(false);
    request->setShowHUD(false);
    request->startAsynchronous();
}

void MapViewController::willShowMyOrder(const QList<OrderItemPtr>& orders)
{
    // Made at one moment, they tick together: one wake-up a second for all.
    const double madeAt = platform::Clock::shared().now();
    for (const OrderItemPtr& order : orders) {
        // Orders positioned at (0, 0) are skipped.
        if (!order || order->pt() == QPointF(0, 0))
            continue;
        showMyOrder(order, currentFloor_, order->pt(), madeAt);
    }
}

void MapViewController::showMyOrder(const OrderItemPtr& order, int floor, const QPointF& position,
                                    std::optional<double> madeAt)
{
    // The order, the floor given and the floor shown must all agree, so a late answer for another
    // floor places nothing.
    if (!order || !floorMap_ || order->floor() != currentFloor_ || currentFloor_ != floor)
        return;
    if (!std::isfinite(position.x()) || !std::isfinite(position.y()))
        return;
    const auto target = MapOrderView::targetOf(*order, MapOrderView::hourStringOf(*order));
    // A booking whose time has passed, or whose time cannot be read, gets no bubble.
    if (!target || *target <= platform::Clock::shared().now())
        return;
    auto bubble = MapOrderView::make(floor, position, order, madeAt);
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    bubble->setShowMyOrder([weak](OrderItemPtr booked) {
        auto map = weak.lock();
        if (!map)
            return;
        auto screen = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), false);
        screen->setSelectedOrderItem(booked);
        // Showing the place from the booking screen turns following off, returns to the map and
        // shows that one point.
        screen->setShowInMap([weak](InfoItemPtr place) {
            auto map = weak.lock();
            if (!map)
                return;
            map->switchAutoLocate(false);
            if (auto* navigation = map->navigationController())
                navigation->popToRootViewControllerAnimated(true);
            map->showOneItemInMap(place);
        });
        map->pushScreen(screen);
    });
    // When a bubble's countdown ends, the stack is worked out again so the next bubble under it
    // can show.
    bubble->setCountdownEnded([weak] {
        if (auto map = weak.lock())
            map->stackOrderViews();
    });
    // Inserted at index 0, behind every other subview, including the point icons.
    floorMap_->insertSubview(bubble, 0);
    stackOrderViews();
}

void MapViewController::stackOrderViews()
{
    // Shown, a covered bubble would be drawn again under the top one at
    // every flip of its digits, only to be all but hidden by it.
    std::vector<QRectF> covered;
    const auto bubbles = orderViews();
    // Walks from front to back. A bubble is hidden when a bubble shown in front of it is still
    // counting and has exactly the same frame. For example, with three bubbles in one place and
    // the front one counting, only the front one shows; once it ends, the middle one shows.
    for (auto bubble = bubbles.rbegin(); bubble != bubbles.rend(); ++bubble) {
        const QRectF frame = (*bubble)->frame();
        (*bubble)->setHidden(std::find(covered.begin(), covered.end(), frame) != covered.end());
        // Ended or hidden bubbles cover nothing, so ended ones let those behind them show.
        if (!(*bubble)->isHidden() && (*bubble)->isCounting())
            covered.push_back(frame);
    }
}

void MapViewController::pauseOrderViews(bool paused)
{
    for (const auto& bubble : orderViews()) {
        if (paused)
            bubble->pause();
        else
            bubble->play();
    }
}

void MapViewController::observeReminders(bool on)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Any earlier observer is removed first, so calling this twice never registers the handler
    // twice. A token of 0 means none is registered.
    if (reminderObserver_) {
        center.removeObserver(reminderObserver_);
        reminderObserver_ = 0;
    }
    if (!on)
        return;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    // The map is passed as the observer's owner, and the handler holds it only weakly.
    reminderObserver_ = center.addObserver(
        QString::fromLatin1(LocalNotificationScheduler::kDidReceiveNotification),
        [weak](const platform::Notification&) {
            if (auto map = weak.lock())
                map->didReceiveLocalNotification();
        },
        std::weak_ptr<const void>(sharedAs<MapViewController>()));
}

void MapViewController::didReceiveLocalNotification()
{
    // Pops without animation, so the map is the top screen before the bookings screen is pushed.
    if (auto* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(false);
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    // The push waits reminderDelay (0.1 s) after the pop. If the map is gone by then, nothing
    // runs.
    platform::performAfterDelay(mapViewControllerRoutesStyle().reminderDelay, weak, [weak] {
        if (auto map = weak.lock())
            map->showOrder();
    });
}

void MapViewController::showOrder()
{
    auto screen = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), false);
    screen->setNotiOrderId(notiOrderId_);
    pushScreen(screen);
    // Cleared after it is handed over, so a later showOrder passes no reminder's id.
    notiOrderId_ = QString();
}

// ---- treasure hunt ----

void MapViewController::initializeGame()
{
    // With no saved game, the task and the targets are both emptied.
    const GamePtr game = DataManager::getGame();
    currentGameTask_ = game ? game->gameTaskItem() : nullptr;
    craftInfos_ = game ? game->craftInfos() : QList<InfoItemPtr>();
}

void MapViewController::showGameCheckWithInfoItem(const InfoItemPtr& item, const GameTaskItemPtr& task)
{
    const MapViewControllerRoutesStyle& s = mapViewControllerRoutesStyle();
    auto panel = std::make_shared<GameCheckViewController>(QStringLiteral("GameCheckViewController"), item, task);
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    panel->setCheckFail([weak] {
        // A failed check only closes the popover, and the game goes on.
        if (auto map = weak.lock(); map && map->popover_)
            map->popover_->dismissPopoverAnimated(true);
    });
    // The panel stays to show the find and the share offer.
    panel->setCheckSuccess([weak] {
        if (auto map = weak.lock())
            map->giveupGame();
    });
    // Replaces the popover the map was holding.
    popover_ = std::make_shared<platform::PopoverController>(panel);
    popover_->setPopoverContentSize(s.checkPanel);
    popover_->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    // Centred across the map left visible by the menu, and in the part
    // below the top bar.
    const double width = view()->bounds().width() - (isMenuOpen() ? s.menuWidth : 0);
    // The anchor's height is half of the space the panel leaves below the top bar. For example, a
    // height of 768 gives (768 - 386 - 110) / 2 = 136.
    const QRectF anchor(0, s.topBar, width, (viewSize_.height() - s.checkPanel.height() - s.topBar) / 2);
    popover_->presentPopoverFromRect(anchor, view().get(), platform::PopoverArrowDirection::Any, true);
}

void MapViewController::giveupGame()
{
    currentGameTask_.reset();
    craftInfos_.clear();
    // Saving no game clears the stored one, so initializeGame finds none afterwards.
    DataManager::saveGame(nullptr);
    // Called with no targets, and then the filter shows every kind of icon again.
    addGameIcon({});
    onToolBtWithIconType(kAllIcons);
}

void MapViewController::onStartTask(const QList<InfoItemPtr>& infos, const GameTaskItemPtr& task)
{
    // A task with no first target is ignored, and nothing is stored.
    if (infos.isEmpty() || !infos.first())
        return;
    currentGameTask_ = task;
    craftInfos_ = infos;
    auto game = std::make_shared<Game>();
    game->setGameTaskItem(task);
    game->setCraftInfos(infos);
    DataManager::saveGame(game);
    // -1 makes the switch below reload even the floor shown. A switch to the same floor would
    // otherwise never complete, and the first target would never be shown.
    currentFloor_ = -1;
    const InfoItemPtr first = infos.first();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    // Once the target's floor is laid out, the first target is shown with targetTag, without
    // enlarging.
    clickFloorBtWithFloorType(int(integerOf(first->floorCode())), false, [weak, first](bool) {
        if (auto map = weak.lock())
            map->showItemInMap(first, false, mapViewControllerRoutesStyle().targetTag);
    });
}
