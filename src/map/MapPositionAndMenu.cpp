// The map screen's visitor marker, side menu and right-bar tools: where the
// visitor is, the exhibition area shown in the top bar with its messages,
// the panel from which every feature screen opens and the results those
// screens hand back, the notification menu and the camera snapshot.
#include "map/MapViewController.h"

#include "app/CustomNavigationController.h"
#include "app/CustomPopoverBackgroundView.h"
#include "app/SignIn.h"
#include "booking/OrderViewController.h"
#include "community/ComposerPopover.h"
#include "community/DiscussViewController.h"
#include "exhibits/VisualSearchViewController.h"
#include "map/AlertList.h"
#include "service/DataManager.h"
#include "study/LearnBookViewController.h"
#include "treasurehunt/GameViewController.h"

#include "platform/Image.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <QLoggingCategory>

#include <cmath>

// A line per fix: a debug trace, off unless QT_LOGGING_RULES turns on
// "museum.map.position.debug".
Q_LOGGING_CATEGORY(lcPosition, "museum.map.position", QtWarningMsg)

namespace {

// One tool button of the right bar, in the bar's points.
struct Tool {
    QPointF origin;
    const char* picture;
};

// The marker, the side menu and the tools, in points of the 1024 x 768 screen.
struct MapPositionAndMenuStyle {
    // Where the marker waits, hidden, for the first fix: the entrance hall.
    QPointF startPoint{2662, 2786};
    int startFloor = 2;
    double glide = 2.5; // seconds to each new fix
    // How near a treasure-hunt target must be to be tapped, per axis.
    int nearTarget = 119;
    // The area without a name in the top bar: public facilities.
    int publicFacilities = 30;
    double followingAlpha = 0.3;
    double topBar = 110;

    double menuWidth = 220;
    double menuSlide = 0.25;

    QSizeF toolButton{50, 50};
    Tool notify{{0, 0}, "notifiyToolItem.png"};
    Tool camera{{0, 58}, "cameraToolItem.png"};
    Tool locate{{0, 342}, "locateToolItem.png"};
    Tool path{{0, 400}, "pathToolItem.png"};

    QSizeF alertMenu{300, 308};
    // The menu's anchor is as high as half of what this leaves of the view.
    double alertAnchorGap = 386;
    // The composer's popover hangs from a band along the top.
    QSizeF composer{754, 332};
    QRectF composerBand{0, 0, 1024, 20};
    QString snapshotTitle = QStringLiteral("随手拍");
    int snapshotType = 4;
    QString questionTitle = QStringLiteral("专家来了");
    int questionType = 3;
    QString thanks = QStringLiteral("谢谢您的参与!");
    double thanksDuration = 1.5;
};

const MapPositionAndMenuStyle& mapPositionAndMenuStyle()
{
    static const MapPositionAndMenuStyle s;
    return s;
}

// A place handed back by a screen above the map (a booking's): following
// stops, the map comes back and shows the place.
std::function<void(InfoItemPtr)> showInMapOf(const std::weak_ptr<MapViewController>& weak)
{
    return [weak](InfoItemPtr place) {
        auto map = weak.lock();
        if (!map)
            return;
        map->switchAutoLocate(false);
        if (auto* navigation = map->navigationController())
            navigation->popToRootViewControllerAnimated(true);
        map->showOneItemInMap(place);
    };
}

std::shared_ptr<platform::Button> toolButton(const Tool& tool, const QSizeF& size)
{
    return std::make_shared<platform::Button>(QRectF(tool.origin, size));
}

} // namespace

// ---- the visitor's marker ----

void MapViewController::initializeUser()
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(DataManager::kLocateNotification),
        [weak](const platform::Notification& notification) {
            auto map = weak.lock();
            const auto item = notification.userInfo.value(QStringLiteral("locateItem")).value<LocateItemPtr>();
            if (map && item)
                map->locateUser(item);
        },
        std::weak_ptr<const void>(weak.lock()));
    auto start = std::make_shared<LocateItem>();
    start->pt = s.startPoint;
    start->floorType = s.startFloor;
    user_ = std::make_shared<UserPositionView>();
    user_->setCenter(start->pt);
    user_->setAlpha(0);
    user_->setLocateItem(start);
    floorMap_->addSubview(user_);
    scaleUserMarker(mapSV_->zoomScale());
    firstLocate_ = true;
    locateBt_->setAlpha(s.followingAlpha);
    autoLocate_ = true;
}

void MapViewController::locateUser(const LocateItemPtr& item)
{
    if (!item || !user_)
        return;
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    updateAreaMessageWithLocateItem(item, user_->locateItem());
    user_->setLocateItem(item);
    if (firstLocate_) {
        firstLocate_ = false;
        user_->setCenter(item->pt);
        user_->showRing();
        switchAutoLocate(true);
    }
    // A fix during the glide redirects the marker from where it is.
    platform::AnimationOptions glide;
    glide.curve = platform::AnimationCurve::EaseInOut;
    glide.beginFromCurrentState = true;
    auto marker = user_;
    const QPointF to = item->pt;
    platform::View::animate(s.glide, 0, glide, [marker, to] { marker->setCenter(to); });
    if (autoLocate_)
        followFix(item);
}

void MapViewController::followFix(const LocateItemPtr& item)
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    // A floor switch pushes the floor's picture in, asks for its points and
    // its bookings: fixes alternating between floors (a flood of them) once
    // started hundreds of those a second, which queued up for good. The first
    // switch happens at once; one sooner than the interval after it waits for
    // the interval's end and then takes the newest fix's floor.
    platform::Clock& clock = platform::Clock::shared();
    bool putOff = false;
    if (item->floorType != currentFloor_ && floorBt(item->floorType)) {
        const double now = clock.now();
        if (!fixFloorSwitchedAt_ || now >= *fixFloorSwitchedAt_ + kFollowInterval) {
            fixFloorSwitchedAt_ = now;
        } else {
            putOff = true;
            if (!clock.isScheduled(putOffFloorSwitch_)) {
                const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
                putOffFloorSwitch_ = clock.schedule(*fixFloorSwitchedAt_ + kFollowInterval, [weak] {
                    if (auto map = weak.lock())
                        map->followPutOffFloor();
                });
            }
        }
    }
    if (!putOff)
        clickFloorBtWithFloorType(item->floorType, true, [](bool) {});
    floorMap_->bringSubviewToFront(user_.get());
    // Until its floor shows, the marker is not drawn on the floor left.
    user_->setAlpha(putOff ? 0 : 1);
    user_->showRing();

    QList<InfoItemPtr> near;
    for (const InfoItemPtr& target : craftInfos_) {
        if (!target || integerOf(target->floorCode()) != item->floorType || item->floorType != currentFloor_)
            continue;
        // Whole points only: 119.9 away still counts as 119.
        const double dx = std::trunc(item->pt.x() - target->pt().x());
        const double dy = std::trunc(item->pt.y() - target->pt().y());
        if (std::fabs(dx) <= s.nearTarget && std::fabs(dy) <= s.nearTarget)
            near.append(target);
    }
    showCraftInfoItemInMap(near);
}

void MapViewController::followPutOffFloor()
{
    putOffFloorSwitch_ = 0;
    if (autoLocate_ && user_ && user_->locateItem())
        followFix(user_->locateItem());
}

void MapViewController::updateAreaMessageWithLocateItem(const LocateItemPtr& item, const LocateItemPtr& lastLocateItem)
{
    qCDebug(lcPosition).noquote() << QStringLiteral("nav.areaName:%1").arg(item->areaName);
    if (lastLocateItem && item->areaType() == lastLocateItem->areaType())
        return;
    if (auto* navigation = CustomNavigationController::of(*this)) {
        const bool named = item->areaType() != mapPositionAndMenuStyle().publicFacilities;
        navigation->setAreaName(named ? item->areaName : QString());
        navigation->setAreaEnName(named ? item->areaEnName : QString());
        navigation->setAreaIcon(named ? item->areaIcon : platform::Image());
    }
    // A late answer for an area already left must not arrive.
    if (areaRequest_)
        areaRequest_->cancel();
    areaRequest_.reset();
    // Fixes crossing areas many times a second once started a request each.
    platform::Clock& clock = platform::Clock::shared();
    if (areaAskedAt_ && clock.now() < *areaAskedAt_ + kFollowInterval) {
        if (!clock.isScheduled(putOffAreaRequest_)) {
            const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
            putOffAreaRequest_ = clock.schedule(*areaAskedAt_ + kFollowInterval, [weak] {
                auto map = weak.lock();
                if (!map)
                    return;
                map->putOffAreaRequest_ = 0;
                if (map->user_ && map->user_->locateItem())
                    map->askAreaMessages(map->user_->locateItem());
            });
        }
        return;
    }
    askAreaMessages(item);
}

void MapViewController::askAreaMessages(const LocateItemPtr& item)
{
    if (areaRequest_)
        areaRequest_->cancel();
    areaRequest_.reset();
    areaAskedAt_ = platform::Clock::shared().now();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    areaRequest_ = DataManager::loadMessageWithLocateItem(item, [weak](QList<MessageItemPtr> messages, bool ok) {
        auto map = weak.lock();
        if (map && ok && map->notifyBt_)
            map->notifyBt_->setMessages(messages);
    });
    if (!areaRequest_)
        return;
    areaRequest_->setShowHUD(false);
    areaRequest_->setShowError(false);
    areaRequest_->startAsynchronous();
}

void MapViewController::onLocateBt()
{
    if (!user_ || !user_->locateItem())
        return;
    closeShowedRoute();
    switchAutoLocate(!autoLocate_);
}

void MapViewController::switchAutoLocate(bool on)
{
    if (!user_ || !locateBt_)
        return;
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    if (!on) {
        locateBt_->setAlpha(1.0);
        autoLocate_ = false;
        user_->setAlpha(0);
        return;
    }
    locateBt_->setAlpha(s.followingAlpha);
    autoLocate_ = true;
    user_->setAlpha(1);
    // The middle of what the menu and the top bar leave of the map.
    const double width = view()->frame().width() - (isMenuOpen() ? s.menuWidth : 0);
    const double height = view()->frame().height() + s.topBar;
    const double zoom = mapSV_->zoomScale();
    const QPointF centre = user_->center();
    mapSV_->setContentOffset(QPointF(centre.x() * zoom - width / 2, centre.y() * zoom - height / 2), true);
    clickFloorBtWithFloorType(user_->locateItem()->floorType, true, nullptr);
}

void MapViewController::showUserOnFloor(int floorType)
{
    if (user_)
        user_->setAlpha(autoLocate_ && user_->locateItem() && user_->locateItem()->floorType == floorType ? 1 : 0);
}

void MapViewController::scaleUserMarker(double zoom)
{
    if (user_ && zoom > 0)
        user_->setTransform(QTransform::fromScale(1 / zoom, 1 / zoom));
}

// ---- the side menu ----

std::shared_ptr<MenuList> MapViewController::menuList()
{
    if (!menuList_ && isViewLoaded())
        initializeMenu();
    return menuList_;
}

void MapViewController::initializeMenu()
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    menuList_ = std::make_shared<MenuList>();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    menuList_->setSelectedMenu([weak](MenuItemPtr item) {
        if (auto map = weak.lock(); map && item)
            map->selectMenu(*item);
    });
    auto panel = menuList_->view();
    panel->setFrame(QRectF(viewSize_.width(), s.topBar, s.menuWidth, viewSize_.height() - s.topBar));
    addChildViewController(menuList_);
    // Its place among the map's views is the one it had when the map made it
    // first: under the bars that slide with it.
    if (tagToolBar_ && tagToolBar_->superview() == view().get())
        view()->insertSubviewBelow(panel, tagToolBar_.get());
    else
        view()->addSubview(panel);
    menuList_->didMoveToParentViewController(this);
}

void MapViewController::onMenuBt()
{
    if (closeShowedRoute() || !isViewLoaded())
        return;
    if (isMenuOpen())
        hideMenu();
    else
        showMenu();
}

void MapViewController::slideMenu(double shift)
{
    if (auto* navigation = CustomNavigationController::of(*this))
        if (auto button = navigation->barButton())
            button->setButtonStyle(platform::BarButtonStyle(currentNavBtStyle_), true);
    // A menu never opened has no panel yet: the bars slide alone.
    auto panel = menuList_ ? menuList_->view() : nullptr;
    if (panel)
        panel->setUserInteractionEnabled(false);
    platform::AnimationOptions easeIn;
    easeIn.curve = platform::AnimationCurve::EaseIn;
    const QTransform moved = shift == 0 ? QTransform() : QTransform::fromTranslate(shift, 0);
    std::vector<std::shared_ptr<platform::View>> sliding{panel, rightToolBar_, floorBar_};
    platform::View::animate(
        mapPositionAndMenuStyle().menuSlide, 0, easeIn,
        [sliding, moved] {
            for (const auto& view : sliding)
                if (view)
                    view->setTransform(moved);
        },
        [panel](bool) {
            if (panel)
                panel->setUserInteractionEnabled(true);
        });
}

void MapViewController::showMenu()
{
    if (!menuList())
        return;
    currentNavBtStyle_ = int(platform::BarButtonStyle::CircledClose);
    slideMenu(-mapPositionAndMenuStyle().menuWidth);
    hideFloorSwitch();
}

void MapViewController::hideMenu()
{
    if (!isViewLoaded())
        return;
    currentNavBtStyle_ = int(platform::BarButtonStyle::Menu);
    slideMenu(0);
}

void MapViewController::selectMenu(const MenuItem& item)
{
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    const QString& title = item.title;
    if (title == QStringLiteral("参观路线")) {
        pushVisitRoute();
    } else if (title == QStringLiteral("学习单")) {
        pushScreen(std::make_shared<LearnBookViewController>(QStringLiteral("LearnBookViewController")));
    } else if (title == QStringLiteral("互动社区")) {
        pushScreen(std::make_shared<DiscussViewController>(QStringLiteral("DiscussViewController")));
    } else if (title == QStringLiteral("藏品零距离")) {
        auto search = std::make_shared<VisualSearchViewController>(QStringLiteral("VisualSearchViewController"));
        search->setOnLocate([weak](InfoItemPtr found) {
            auto map = weak.lock();
            if (!map || !found)
                return;
            // The floor is drawn again even when it shows already.
            map->currentFloor_ = -1;
            map->clickFloorBtWithFloorType(int(integerOf(found->floorCode())), false, [weak, found](bool) {
                if (auto shown = weak.lock())
                    shown->addItemInMap(found);
            });
        });
        pushScreen(search);
    } else if (title == QStringLiteral("预约查询")) {
        auto orders = std::make_shared<OrderViewController>(QStringLiteral("OrderViewController"), false);
        orders->setShowInMap(showInMapOf(weak));
        pushScreen(orders);
    } else if (title == QStringLiteral("寻宝游戏")) {
        auto game = std::make_shared<GameViewController>(QStringLiteral("GameViewController"), currentGameTask_);
        game->setOnStartTask([weak](QList<InfoItemPtr> targets, GameTaskItemPtr task) {
            if (auto map = weak.lock())
                map->onStartTask(targets, task);
        });
        game->setOnGiveupTask([weak] {
            if (auto map = weak.lock())
                map->giveupGame();
        });
        pushScreen(game);
    } else if (title == QStringLiteral("我的Velbo")) {
        showSystemManagerVCWithMessages(notifyBt_ ? notifyBt_->messages() : QList<MessageItemPtr>());
    }
}

void MapViewController::showSystemManagerVCWithMessages(const QList<MessageItemPtr>& messages)
{
    app::signin::Request request;
    request.messages = messages;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    request.showInMap = showInMapOf(weak);
    request.showMyRoute = [weak](QString title, QList<InfoItemPtr> stops) {
        if (auto map = weak.lock())
            map->showMyRoute(title, stops);
    };
    request.onSignOut = [weak] {
        if (auto map = weak.lock())
            map->giveupGame();
    };
    app::signin::present(*this, std::move(request));
}

// ---- the right bar's tools ----

void MapViewController::initializeRightBarButtons()
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    auto on = [weak](void (MapViewController::*action)()) {
        return [weak, action](platform::Control&) {
            if (auto map = weak.lock())
                (map.get()->*action)();
        };
    };
    notifyBt_ = std::make_shared<NotifyButton>(QRectF(s.notify.origin, s.toolButton));
    notifyBt_->setImage(platform::Image::named(QString::fromLatin1(s.notify.picture)));
    notifyBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, on(&MapViewController::onNotifyBt));
    rightToolBar_->addSubview(notifyBt_);

    cameraBt_ = toolButton(s.camera, s.toolButton);
    cameraBt_->setImage(platform::Image::named(QString::fromLatin1(s.camera.picture)));
    cameraBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, on(&MapViewController::onCameraBt));
    rightToolBar_->addSubview(cameraBt_);

    locateBt_ = toolButton(s.locate, s.toolButton);
    locateBt_->setImage(platform::Image::named(QString::fromLatin1(s.locate.picture)));
    locateBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, on(&MapViewController::onLocateBt));
    rightToolBar_->addSubview(locateBt_);

    pathBt_ = toolButton(s.path, s.toolButton);
    pathBt_->setBackgroundImage(platform::Image::named(QString::fromLatin1(s.path.picture)));
    pathBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, on(&MapViewController::onPathBt));
    rightToolBar_->addSubview(pathBt_);
}

void MapViewController::onNotifyBt()
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    auto list = std::make_shared<AlertList>();
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    list->setOnClickMenu([weak](AlertItemPtr item) {
        auto map = weak.lock();
        if (!map)
            return;
        if (map->popover_)
            map->popover_->dismissPopoverAnimated(true);
        app::signin::Request request;
        request.alertItem = item;
        app::signin::present(*map, std::move(request));
    });
    popover_ = std::make_shared<platform::PopoverController>(list);
    popover_->setPopoverContentSize(s.alertMenu);
    popover_->setPopoverBackgroundViewClass<CustomPopoverBackgroundView>();
    // Against the part of the map the menu leaves, under the top bar.
    const double width = viewSize_.width() - (isMenuOpen() ? s.menuWidth : 0);
    const double height = (viewSize_.height() - s.alertAnchorGap - s.topBar) / 2;
    popover_->presentPopoverFromRect(QRectF(0, s.topBar, width, height), view().get(),
                                     platform::PopoverArrowDirection::Any, true);
}

void MapViewController::onCameraBt()
{
    startMediaBrowserFromViewController(this, platform::ImagePickerSourceType::Camera);
}

bool MapViewController::startMediaBrowserFromViewController(platform::ViewController* controller,
                                                            platform::ImagePickerSourceType type)
{
    if (!snapshotComposer_) {
        const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
        const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
        snapshotComposer_ = std::make_shared<SnapshotComposer>(
            s.snapshotTitle, s.snapshotType, [weak](const std::shared_ptr<PostViewController>& composer) {
                if (auto map = weak.lock())
                    map->showComposer(composer);
            });
    }
    return snapshotComposer_->start(controller, type);
}

void MapViewController::onQuestionBt()
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    auto composer = std::make_shared<PostViewController>(QStringLiteral("PostViewController"), s.questionType, nullptr);
    composer->setTitle(s.questionTitle);
    showComposer(composer);
}

void MapViewController::showComposer(const std::shared_ptr<PostViewController>& composer)
{
    const MapPositionAndMenuStyle& s = mapPositionAndMenuStyle();
    // A submit closes the popover and thanks the visitor; the close button
    // only closes it.
    const ComposerPopover look{s.composer, s.composerBand, false, s.thanks, s.thanksDuration};
    popover_ = look.present(composer, view().get());
}
