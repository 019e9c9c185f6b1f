#pragma once

#include "app/AppDelegate.h"
#include "app/Help.h"
#include "map/FloorButton.h"
#include "map/MapIconView.h"
#include "map/MapOrderView.h"
#include "map/MenuList.h"
#include "map/NotifyButton.h"
#include "map/RoutePathView.h"
#include "map/ScaleProgress.h"
#include "map/UserPositionView.h"
#include "model/GameTaskItem.h"
#include "model/InfoItem.h"
#include "model/LocateItem.h"
#include "model/OrderItem.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/ImagePicker.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/TiledImageView.h"
#include "platform/ViewController.h"
#include "routes/DisplayRouteList.h"
#include "routes/VisitRouteViewController.h"
#include "service/DataRequest.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class PostViewController;
class SnapshotComposer;

// The root screen of the guide: the indoor map of the museum's five floors in
// a zoomable scroll view under the top bar. The points of the floor shown are
// icons on the floor view (filtered by the bar at the bottom, faded below
// zoom 0.5); a tap on an icon's card opens the point's detail screen. The
// right bar holds the zoom bar and the floor switch with its panel of floor
// buttons. Made by the start-up as the root of the navigation.
class MapViewController : public platform::ViewController,
                          public NavigationBarConfiguring,
                          public GuideRootScreen,
                          public MapIconViewDelegate,
                          public VisitRouteViewControllerDelegate,
                          public platform::ScrollViewDelegate {
public:
    // The map's points are in this space: the floor picture at zoom 1.0.
    static constexpr double kMapWidth = 4096;
    static constexpr double kMapHeight = 3726;
    static constexpr double kMinimumZoom = 0.25;
    static constexpr double kMaximumZoom = 1.0;
    static constexpr int kAllIcons = 99;

    explicit MapViewController(QString nibName = {});
    ~MapViewController() override;

    // ---- the floor table (types 1 to 5, top floor first) ----
    static QString getFloorMarkWithFloorType(int floorType);
    static QString getFloorNameWithFloorType(int floorType);
    static QString floorPictureWithFloorType(int floorType);
    static QColor floorColorWithFloorType(int floorType);

    // ---- state (plain storage) ----
    int currentFloor() const { return currentFloor_; }
    // -1 makes the next floor switch reload even the floor shown.
    void setCurrentFloor(int floor) { currentFloor_ = floor; }
    double lastScale() const { return lastScale_; }
    int currentIconType() const { return currentIconType_; }
    QString notiOrderId() const { return notiOrderId_; }
    void setNotiOrderId(const QString& orderId) override { notiOrderId_ = orderId; }
    int currentNavBtStyle() const { return currentNavBtStyle_; }
    const QList<InfoItemPtr>& craftInfos() const { return craftInfos_; }
    void setCraftInfos(const QList<InfoItemPtr>& infos) { craftInfos_ = infos; }
    GameTaskItemPtr currentGameTask() const { return currentGameTask_; }
    void setCurrentGameTask(const GameTaskItemPtr& task) { currentGameTask_ = task; }

    // ---- views ----
    std::shared_ptr<platform::ScrollView> mapSV() const { return mapSV_; }
    std::shared_ptr<platform::TiledImageView> floorMap() const { return floorMap_; }
    std::shared_ptr<ScaleProgress> scaleProgress() const { return scaleProgress_; }
    std::shared_ptr<platform::View> floorBar() const { return floorBar_; }
    std::shared_ptr<FloorButton> floorBt(int floorType) const;
    std::shared_ptr<platform::Button> floorSwithBt() const { return floorSwithBt_; }
    std::shared_ptr<platform::View> rightToolBar() const { return rightToolBar_; }
    // toolBt1 ... toolBt4: treasure hunt, story, craft, video.
    std::shared_ptr<platform::Button> toolBt(int number) const { return toolBts_[size_t(number - 1)]; }
    // The icons on the floor view, in its order.
    std::vector<MapIconViewPtr> mapIconViews() const;
    DataRequestPtr requestTour() const { return requestTour_; }

    // ---- floors ----
    using Completion = std::function<void(bool)>;
    // Shows a floor and reloads what belongs to it; the same floor reloads
    // nothing and never completes. The completion runs once the floor's
    // points are laid out.
    void switchMapWithFloorType(int floorType, bool animation, Completion complete);
    void clickFloorBt(const std::shared_ptr<FloorButton>& button);
    void clickFloorBt(const std::shared_ptr<FloorButton>& button, bool animation, Completion complete);
    void clickFloorBtWithFloorType(int floorType, bool animation, Completion complete);
    void onFloorSwitch();
    void showFloorSwitch();
    void hideFloorSwitch();

    // ---- zoom ----
    void mapZoomIn();
    void mapZoomOut();
    // Animated to the quarter at or above (below) `scale`, about the
    // centre; a snap after a pinch or a wheel keeps the point it zoomed about
    // (`about`, in the map scroll view's coordinates) in its place instead.
    void mapZoomInWithScale(double scale, const std::optional<QPointF>& about = std::nullopt);
    void mapZoomOutWithScale(double scale, const std::optional<QPointF>& about = std::nullopt);

    // ---- points ----
    void initializeMapButtonWithFloorType(int floorType, Completion complete);
    void switchIconView();
    void showMapIcon(int iconType);
    void hideMapIcon(int iconType);
    void cleanAllMapIconViewWithout(int tag);
    void cleanMapIconView(int tag);
    void closeAllIconView();
    void addGameIcon(const QList<InfoItemPtr>& infos);
    void showCraftInfoItemInMap(const QList<InfoItemPtr>& infos);
    void showMapIconAnimation(const MapIconViewPtr& icon);
    void addItemInMap(const InfoItemPtr& item);
    void showItemInMap(const InfoItemPtr& item, bool enlarge, int iconType);
    void showOneItemInMap(const InfoItemPtr& item);

    // ---- filter bar ----
    void showToolBar();
    void hideToolBar();
    void onToolBt(const std::shared_ptr<platform::Button>& button);
    void onToolBtWithIconType(int iconType);
    void changeAllToolBtWithState(bool selected);

    // GuideRootScreen: the first floor's points are laid out and its picture
    // is on screen at the level its zoom asks for.
    bool isReadyForScreenshot() const override;
    bool showsVisitorPosition() const override { return user_ && user_->alpha() > 0; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // MapIconViewDelegate
    void willEnglargeMapIconView(MapIconView& icon, const InfoItemPtr& infoItem) override;
    void didTappedMapIconView(MapIconView& icon, const InfoItemPtr& infoItem) override;
    // platform::ScrollViewDelegate
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;
    void scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View* view, double scale) override;

    // The bar button's action.
    void onMenuBt();

    // ---- routes, booking bubbles and the treasure hunt on the map ----
    // (definitions in MapViewControllerRoutes.cpp)

    // Routes. A ready route comes with its path points; a computed one is
    // asked for from the visitor's position through its stops. Either is
    // stored under "SHOWED_PATH" for the path button.
    void needShowRoute(const QList<InfoItemPtr>& path, const QString& title, const QList<InfoItemPtr>& stops) override;
    void needShowCustomRouteTitle(const QString& title, const QList<InfoItemPtr>& stops) override;
    // A computed route once its path has arrived.
    void showPath(const QList<InfoItemPtr>& path, const QList<InfoItemPtr>& stops);
    // Draws the shown route's part of a floor (nothing when none is shown).
    void switchRouteListWithFloorType(int floorType);
    void willShowRouteOnOneFloor(const QList<InfoItemPtr>& points, bool hasOrigin, bool hasEnd);
    void addOriginalPoints(const QList<InfoItemPtr>& stops);
    // The line and the route's icons off the floor.
    void removeShowedRoute();
    void showRouteList();
    void hideRouteList();
    // The path button: hides the shown route, shows the stored one again, or
    // opens the route screen.
    void onPathBt();
    // The menu and locate buttons while a route is shown: the list slides
    // out, the line and its icons fade and go ("SHOWED_PATH" stays). False
    // (and nothing done) when no route is shown.
    bool closeShowedRoute();
    // A saved route from the personal screen: following off, back to the
    // map, then the computed route.
    void showMyRoute(const QString& title, const QList<InfoItemPtr>& stops);
    std::shared_ptr<DisplayRouteList> routeList() const { return routeList_; }
    std::shared_ptr<RoutePathView> routePath() const { return routePath_; }
    const QList<InfoItemPtr>& currectRouteDatas() const { return currectRouteDatas_; }
    const QList<InfoItemPtr>& routeOriginalDatas() const { return routeOriginalDatas_; }
    const model::Value& selectedSid() const { return selectedSid_; }
    void setSelectedSid(const model::Value& sid) { selectedSid_ = sid; }
    // The stored route: [points, title, stops] or [title, targets]; empty
    // when nothing (or nothing readable) is stored.
    static QList<platform::ArchiveValue> storedRoute();

    // Booking bubbles of the floor shown.
    void reloadMyOrder();
    void willShowMyOrder(const QList<OrderItemPtr>& orders);
    // `madeAt`: when the bubble counts as made (the bubbles of one answer
    // tick together); now when not given.
    void showMyOrder(const OrderItemPtr& order, int floor, const QPointF& position,
                     std::optional<double> madeAt = std::nullopt);
    // An opened booking reminder: back to the map, then the visitor's bookings.
    void didReceiveLocalNotification();
    void showOrder();
    std::vector<MapOrderViewPtr> orderViews() const;

    // The treasure hunt.
    void initializeGame();
    void showGameCheckWithInfoItem(const InfoItemPtr& item, const GameTaskItemPtr& task);
    void giveupGame();
    // The game screen started a task with the exhibits of its theme.
    void onStartTask(const QList<InfoItemPtr>& infos, const GameTaskItemPtr& task);
    // The one popover the map shows at a time.
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }
    // An id or floor code as the map compares them: as an integer; a value
    // of the wrong kind counts as none (-1).
    static qint64 integerOf(const model::Value& value);

    // Hands the visitor's marker a fix without moving it (tests); the map
    // counts the visitor as placed from then on.
    void setUserFix(const LocateItemPtr& fix)
    {
        if (!user_)
            return;
        user_->setLocateItem(fix);
        firstLocate_ = false;
    }

    // ---- the visitor's marker, the side menu and the right bar's tools ----
    // The visitor's marker, on the floor view; following it, the first fix.
    UserPositionViewPtr user() const { return user_; }
    bool autoLocate() const { return autoLocate_; }
    bool firstLocate() const { return firstLocate_; }
    DataRequestPtr areaRequest() const { return areaRequest_; }
    // The side menu, made the first time it is asked for (it opens, or a
    // caller wants it): the launch's first frame does not show it.
    std::shared_ptr<MenuList> menuList();
    std::shared_ptr<NotifyButton> notifyBt() const { return notifyBt_; }
    std::shared_ptr<platform::Button> cameraBt() const { return cameraBt_; }
    std::shared_ptr<platform::Button> locateBt() const { return locateBt_; }

    // A fix of the positioning system (the handler of its notification). The
    // marker glides to every fix and the top bar names its area at once. What
    // costs more follows the fixes at most once per kFollowInterval: while
    // following, the switch to the fix's floor, and the request for the
    // messages of a newly entered area. One due sooner waits for the
    // interval's end and is then made for the newest fix.
    void locateUser(const LocateItemPtr& item);
    static constexpr double kFollowInterval = 1.0;
    void updateAreaMessageWithLocateItem(const LocateItemPtr& item, const LocateItemPtr& lastLocateItem);
    void onLocateBt();
    // On: the marker shows, centred in the part of the map left free, and the
    // map goes to its floor. Off: the marker hides.
    void switchAutoLocate(bool on);

    void showMenu();
    void hideMenu();
    void showSystemManagerVCWithMessages(const QList<MessageItemPtr>& messages);

    void onNotifyBt();
    void onCameraBt();
    // False when the source is missing or no screen is given.
    bool startMediaBrowserFromViewController(platform::ViewController* controller,
                                             platform::ImagePickerSourceType type);
    // The experts' question composer; no control of the map opens it.
    void onQuestionBt();

private:
    void initializeMenu();
    void initializeUser();
    void initializeRightBarButtons();
    void showUserOnFloor(int floorType);
    // What following does with a fix: its floor (or a later one), the
    // marker on top, the treasure-hunt targets within reach.
    void followFix(const LocateItemPtr& item);
    // The floor switch put off by kFollowInterval, for the newest fix.
    void followPutOffFloor();
    // Asks for the messages of the fix's area.
    void askAreaMessages(const LocateItemPtr& item);
    // The visitor's marker keeps its size on screen: scaled by 1 / zoom.
    void scaleUserMarker(double zoom);
    void selectMenu(const MenuItem& item);
    // Slides the panel, the right bar and the floor panel by `shift`.
    void slideMenu(double shift);
    void showComposer(const std::shared_ptr<PostViewController>& composer);

    UserPositionViewPtr user_;
    bool autoLocate_ = false;
    bool firstLocate_ = true;
    DataRequestPtr areaRequest_;
    // When a fix last switched the floor and when an area's messages were
    // last asked for (platform clock), and what is put off until the interval
    // after them ends.
    std::optional<double> fixFloorSwitchedAt_;
    platform::Clock::Id putOffFloorSwitch_ = 0;
    std::optional<double> areaAskedAt_;
    platform::Clock::Id putOffAreaRequest_ = 0;
    std::shared_ptr<MenuList> menuList_;
    std::shared_ptr<NotifyButton> notifyBt_;
    std::shared_ptr<platform::Button> cameraBt_;
    std::shared_ptr<SnapshotComposer> snapshotComposer_;
    std::shared_ptr<platform::Button> locateBt_;
    std::shared_ptr<platform::Button> pathBt_;
    // ---- end of the marker, menu and tools ----

private:
    // The marker's item: the visitor's latest fix, its start item at the
    // entrance until the first (which the route screen reads as it is).
    LocateItemPtr userFix() const { return user_ ? user_->locateItem() : nullptr; }
    void pauseOrderViews(bool paused);
    // Ends the specimen and detail requests of the points tapped before.
    void cancelPointRequests();
    // Bubbles of one place (the sessions of one room) lie exactly on one
    // another: only the top one that still counts is shown, the others
    // waiting under it until its time comes.
    void stackOrderViews();
    void observeReminders(bool on);
    // A tapped route icon whose point is one of the stops selects its row.
    void selectRouteStop(const InfoItemPtr& item);
    // Scrolls the map the least that shows the whole card of an icon about
    // to enlarge below the top bar.
    void bringCardIntoSight(const MapIconView& icon);
    bool hasRouteList() const { return routeList_ != nullptr; }
    // The tap of a stop in the list: to its floor, its icon enlarged.
    void showRouteStop(const InfoItemPtr& stop, bool computed);
    void presentRoute(const QList<InfoItemPtr>& path, const QList<InfoItemPtr>& stops, bool computed);
    // Fades the line and the route icons out, then removes them.
    void fadeShowedRoute();
    // The route screen with the map as its delegate.
    void pushVisitRoute();
    // The route's markers and stop icons on the floor shown.
    std::vector<MapIconViewPtr> routeIcons() const;

    std::shared_ptr<DisplayRouteList> routeList_;
    std::shared_ptr<RoutePathView> routePath_;
    QList<InfoItemPtr> currectRouteDatas_;
    QList<InfoItemPtr> routeOriginalDatas_;
    model::Value selectedSid_;
    std::vector<std::weak_ptr<MapIconView>> routeIcons_;
    // Stop positions that arrive for an older drawing place nothing.
    quint64 routeDrawing_ = 0;
    // Only the newest bookings request places bubbles.
    quint64 ordersGeneration_ = 0;
    platform::NotificationCenter::Token reminderObserver_ = 0;
    std::shared_ptr<platform::PopoverController> popover_;
    // ---- end of routes, booking bubbles and the treasure hunt ----

    void autoLogin();
    void initializeMapScrollView();
    void initializeBg();
    void initializeToolBar();
    void initializeRightBar();
    void initializeScalePorgressWithFrame(const QRectF& frame);
    void initializeFloorBar(const std::shared_ptr<platform::Button>& switchButton);
    // Zooms to 1.0 and puts the point in the middle of a width `width`.
    void centreItem(const InfoItem& item, double width);
    bool isMenuOpen() const;
    void openPoint(const MapIconView& icon, const InfoItemPtr& item);
    void pushScreen(const std::shared_ptr<platform::ViewController>& screen);

    QSizeF viewSize_;
    std::shared_ptr<platform::ScrollView> mapSV_;
    std::shared_ptr<platform::TiledImageView> floorMap_;
    int currentFloor_ = 0;
    double lastScale_ = kMaximumZoom;
    std::shared_ptr<ScaleProgress> scaleProgress_;
    std::shared_ptr<platform::View> floorBar_;
    std::array<std::shared_ptr<FloorButton>, 5> floorBts_;
    std::shared_ptr<platform::Button> floorSwithBt_;
    std::shared_ptr<platform::View> rightToolBar_;
    int currentIconType_ = kAllIcons;
    std::shared_ptr<platform::View> tagToolBar_;
    std::array<std::shared_ptr<platform::Button>, 4> toolBts_;
    DataRequestPtr requestTour_;
    DataRequestPtr requestSpecimen_;
    // The exhibit, film or group request of the last tapped point: a tap that
    // starts another detail request, or the map going, cancels it, so that a
    // late answer opens nothing over the newer point's screen.
    DataRequestPtr requestDetail_;
    QString notiOrderId_;
    int currentNavBtStyle_ = 0;
    QList<InfoItemPtr> craftInfos_;
    GameTaskItemPtr currentGameTask_;
    // Only the newest points request is laid out.
    quint64 pointsGeneration_ = 0;
    // The icons the last layout made.
    std::vector<std::weak_ptr<MapIconView>> floorIcons_;
    // The floor whose points were laid out last (0: none yet).
    int laidOutFloor_ = 0;
};
