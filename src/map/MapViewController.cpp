/*
 * Runs the museum map screen: a zoomable scroll view holding one tiled floor picture, the bottom
 * filter bar, the right bar with its zoom control and floor switch, and a panel of five floor
 * buttons. A floor change goes from clickFloorBt to switchMapWithFloorType to
 * initializeMapButtonWithFloorType, whose answer draws that floor's point icons. switchIconView
 * then shows or hides the icons by zoom and filter, and a tapped icon loads its record and opens a
 * screen. currentFloor_, pointsGeneration_, lastScale_ and currentIconType_ are shared by these
 * paths. viewDidLoad's order matters: the floor buttons must exist before the first floor switch,
 * and floorMap_ must exist before the visitor's marker.
 */
#include "map/MapViewController.h"

#include "app/CustomNavigationController.h"
#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/FineExhibitViewController.h"
#include "exhibits/RemoteMoviePlayer.h"
#include "model/ExhibitItem.h"
#include "model/User.h"
#include "platform/GestureRecognizer.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/NavigationController.h"
#include "platform/Storage.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/DataManager.h"
#include "study/LookStudyViewController.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

// One floor of the museum: its mark, name, picture and colour.
struct Floor {
    // mark is the short sign on the floor button and in the top bar's sub-title, name is the
    // longer sub-title below it, and picture is the tiled image name of the floor map.
    const char* mark;
    const char* name;
    const char* picture;
    QColor colour;
};

// One filter button of the bar: its point type and its two pictures.
struct ToolButton {
    // tag becomes currentIconType_ when the button is chosen and is compared with icon tags in
    // showMapIcon; x is the button's left edge inside the bar.
    int tag;
    double x;
    QString picture;
    QString selectedPicture;
};

// One floor button's slide in the panel.
struct Slide {
    // translation moves a button's centre left of buttonStart as the panel opens; the open and
    // close timings are staggered so the buttons fan out and fold back one after another.
    double translation;
    double openDuration, openDelay;
    double closeDuration, closeDelay;
};

// The map screen, in points of the 1024 x 768 screen.
struct MapViewControllerStyle {
    // Frames the scroll view and the background picture, and becomes viewSize_, from which the
    // right bar and the side menu are measured.
    QSizeF viewSize{1024, 768};
    // Floor types 1 to 5, top floor first.
    Floor floors[5] = {
        {"L2", "地上二层", "L2-01@2x.png", QColor(133, 168, 194)},
        {"L1", "地上一层", "L1-01-01@2x.png", QColor(141, 107, 47)},
        {"B1", "地下一层", "B1-01@2x.png", QColor(220, 163, 109)},
        {"B2M", "地下二夹层", "B2M-01@2x.png", QColor(144, 190, 188)},
        {"B2", "地下二层", "B2-01@2x.png", QColor(101, 173, 58)},
    };
    QString background = QStringLiteral("mapBg.png");
    // Also the band at the top of the scroll view that bringCardIntoSight treats as hidden.
    double topBar = 110;    // the scroll view's top inset
    double floorPush = 0.5; // seconds
    // One press of the zoom control. Every resting zoom is a multiple of 0.25, because
    // mapZoomInWithScale and mapZoomOutWithScale round to quarters.
    double zoomStep = 0.25;
    double iconFade = 0.25;
    double iconStagger = 0.2;
    // A hidden icon is lifted by this after it fades, so that showMapIcon's reset to the identity
    // transform makes it drop back into place as it reappears.
    double iconLift = 20;
    // showMapIconAnimation moves an icon's frame down by this many points while fading it in over
    // iconDropDuration.
    double iconDrop = 50;
    double iconDropDuration = 0.5;
    double menuWidth = 220;

    // The bar starts with its top at y 768, just below the screen. showToolBar slides it up by
    // toolBarSlide to 679, so its 69-point height ends at 748, 20 above the bottom edge.
    QRectF toolBar{20, 768, 320, 69};
    double toolBarSlide = 89;
    double toolBarDuration = 0.25;
    // Four 80-point buttons at x 0, 80, 160 and 240 fill the bar's 320-point width exactly.
    QSizeF toolButton{80, 69};
    double chosenRaise = 10;
    ToolButton tools[4] = {
        {10, 0, QStringLiteral("gameToolItem.png"), QStringLiteral("gameToolItem1.png")},
        {0, 80, QStringLiteral("storyToolItem.png"), QStringLiteral("storyToolItem1.png")},
        {8, 160, QStringLiteral("craftToolItem.png"), QStringLiteral("craftToolItem1.png")},
        {2, 240, QStringLiteral("videoToolItem.png"), QStringLiteral("videoToolItem1.png")},
    };

    // The right bar, 50 + 30 from the right edge.
    double rightBarRightMargin = 80;
    // With the margin, the bar's frame is x 944 (1024 minus 80), y 118, 100 by 658.
    double rightBarTop = 118;
    QSizeF rightBar{100, 658};
    QRectF scaleProgress{0, 128, 50, 206};
    // The negative x makes the switch jut 9 points left of the bar's frame. This is why
    // bringCardIntoSight unites the subviews' frames with the bar's bounds.
    QRectF floorSwitch{-9, 539, 67, 91};
    QString floorSwitchPicture = QStringLiteral("floorToolItem.png");

    // The floor panel: left of the floor switch, its buttons slide in.
    double panelLeftOfSwitch = 370;
    // Offsets from the floor switch: the panel's right edge meets the switch's left, and its top
    // is 4 below the switch's top.
    double panelBelowSwitchTop = 4;
    QSizeF panel{370, 56};
    // Every floor button starts centred here, at x 398, past the panel's 370-point width, so it
    // stays hidden until it slides. The translations below bring the centres to 48, 118, 188, 258
    // and 328, 70 apart, with floor type 1 leftmost.
    QPointF buttonStart{398, 28};
    // The close timings mirror the open ones. When opening, button 4 finishes last at 0.3 + 0.1875
    // = 0.4875 s; when closing, button 0 finishes last at the same sum. That is why those two
    // carry the completions in showFloorSwitch and hideFloorSwitch.
    Slide slides[5] = {
        {-350, 0.1, 0.0, 0.3, 0.1875},  {-280, 0.15, 0.1, 0.25, 0.175}, {-210, 0.2, 0.15, 0.2, 0.15},
        {-140, 0.25, 0.175, 0.15, 0.1}, {-70, 0.3, 0.1875, 0.1, 0.0},
    };
};

// Built once on first use and shared by every call.
const MapViewControllerStyle& mapViewControllerStyle()
{
    static const MapViewControllerStyle s;
    return s;
}

// Null for any type outside 1 to 5, which each floor getter turns into an empty value.
const Floor* floorOf(int floorType)
{
    return floorType >= 1 && floorType <= 5 ? &mapViewControllerStyle().floors[floorType - 1] : nullptr;
}

// The point kinds from the server that get an icon in the points answer; every other kind is
// skipped there.
bool drawnOnMap(int type)
{
    return type == InfoItem::GameTaskType || type == InfoItem::SpecimenType || type == InfoItem::RemoteVideoType ||
           type == InfoItem::ExhibitGroupType || type == InfoItem::ExhibitType;
}

// The kinds of point whose tap loads a record and opens its screen.
bool opensPointDetail(int type)
{
    // The same four kinds as openPoint's switch, so a tap on any other kind leaves earlier
    // requests running.
    return type == InfoItem::SpecimenType || type == InfoItem::ExhibitType || type == InfoItem::RemoteVideoType ||
           type == InfoItem::ExhibitGroupType;
}

} // namespace

MapViewController::MapViewController(QString nibName)
    : platform::ViewController(std::move(nibName))
{}

MapViewController::~MapViewController()
{
    // Their answers would open a screen on a map that has gone.
    cancelPointRequests();
    // An id of zero stands for nothing scheduled, since followPutOffFloor and the area callback
    // set their id back to zero when they fire.
    for (const platform::Clock::Id putOff : {putOffFloorSwitch_, putOffAreaRequest_})
        if (putOff)
            platform::Clock::shared().cancel(putOff);
}

// Cancels only the specimen and detail loads; the silent tour post in requestTour_ is left to
// finish.
void MapViewController::cancelPointRequests()
{
    for (const DataRequestPtr& request : {requestSpecimen_, requestDetail_})
        if (request)
            request->cancel();
}

// Like the three getters below, gives an empty value for a floor type outside 1 to 5 rather than
// failing.
QString MapViewController::getFloorMarkWithFloorType(int floorType)
{
    const Floor* floor = floorOf(floorType);
    return floor ? QString::fromUtf8(floor->mark) : QString();
}

QString MapViewController::getFloorNameWithFloorType(int floorType)
{
    const Floor* floor = floorOf(floorType);
    return floor ? QString::fromUtf8(floor->name) : QString();
}

QString MapViewController::floorPictureWithFloorType(int floorType)
{
    const Floor* floor = floorOf(floorType);
    return floor ? QString::fromUtf8(floor->picture) : QString();
}

QColor MapViewController::floorColorWithFloorType(int floorType)
{
    const Floor* floor = floorOf(floorType);
    return floor ? floor->colour : QColor();
}

// Null for a type outside 1 to 5, and before initializeFloorBar has filled floorBts_. followFix
// relies on this to ignore fixes on floors without a button.
std::shared_ptr<FloorButton> MapViewController::floorBt(int floorType) const
{
    return floorType >= 1 && floorType <= 5 ? floorBts_[size_t(floorType - 1)] : nullptr;
}

// Collects only direct subviews of floorMap_ that are MapIconViews, so the visitor's marker and
// other views are left out. Because the result is a separate vector, callers may remove icons
// while looping over it.
std::vector<MapIconViewPtr> MapViewController::mapIconViews() const
{
    std::vector<MapIconViewPtr> icons;
    if (!floorMap_)
        return icons;
    for (const auto& view : floorMap_->subviews())
        if (auto icon = std::dynamic_pointer_cast<MapIconView>(view))
            icons.push_back(icon);
    return icons;
}

// ---- loading and appearing ----

void MapViewController::viewDidLoad()
{
    DataManager::initOrderLocalNotification();
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(QStringLiteral("SHOWED_PATH"));
    defaults.synchronize();
    platform::Storage::openCacheSubfolder(QStringLiteral("video"));
    // Set before the bars are made, because initializeRightBar places the right bar from its
    // width.
    viewSize_ = mapViewControllerStyle().viewSize;
    autoLogin();
    // The scroll view must exist first, because the floor switch, the right bar's zoom control and
    // the zoom below all read mapSV_.
    initializeMapScrollView();
    initializeBg();
    initializeGame();
    currentNavBtStyle_ = 0; // the menu's sign; the menu itself is made when it is first asked for
    initializeToolBar();
    initializeRightBar();
    // Needs floorBts_, which initializeRightBar made above. The switch is unanimated, and since
    // floorMap_ is still null, this first switch creates it.
    clickFloorBtWithFloorType(1, false, nullptr);
    // Comes after the floor switch, since initializeUser adds the marker to floorMap_ and dims
    // locateBt_, which is made with the right bar.
    initializeUser();
    // Replaces the maximum zoom that initializeMapScrollView stored.
    lastScale_ = 0.5;
    // The screen is not shown yet: a zoom animation would only play at its
    // first frame (and ask for the tiles of the zoom it leaves).
    const platform::Window* window = view()->window();
    if (window && window->isVisible())
        mapZoomOutWithScale(0.5);
    else
        mapSV_->setZoomScale(std::floor(4 * 0.5) / 4);
    reloadMyOrder();
}

void MapViewController::viewWillAppear(bool animated)
{
    (void)animated;
    // Order bubbles count down again while the map shows. A pending notification's order, noted in
    // notiOrderId_, is handled each time the map comes back.
    pauseOrderViews(false);
    configNavigationBar();
    observeReminders(true);
    if (!notiOrderId_.isNull())
        didReceiveLocalNotification();
}

void MapViewController::viewWillDisappear(bool animated)
{
    (void)animated;
    // Leaving the map also stops following: the marker is hidden and the locate button is drawn at
    // full strength again.
    pauseOrderViews(true);
    switchAutoLocate(false);
    observeReminders(false);
}

void MapViewController::configNavigationBar()
{
    // The style comes from currentNavBtStyle_, which showMenu and hideMenu switch between the
    // close sign and the menu sign, so returning to the map restores the sign that matches the
    // menu's state.
    CustomNavigationController::installBarButton(
        *this, platform::BarButtonStyle(currentNavBtStyle_), [this] { onMenuBt(); }, true);
}

void MapViewController::autoLogin()
{
    // A missing user counts as not auto-login, so the stored visitor is removed in that case too.
    const auto user = DataManager::getUser();
    if (user && user->isAutoLogin)
        return;
    // The password kept beside the stored visitor goes with it.
    DataManager::removeStoredUser();
}

void MapViewController::initializeMapScrollView()
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    mapSV_ = std::make_shared<platform::ScrollView>(QRectF(QPointF(0, 0), s.viewSize));
    // The content is the whole map in map points. floorMap_, which viewForZoomingInScrollView
    // returns, is the view that scales.
    mapSV_->setContentSize(QSizeF(kMapWidth, kMapHeight));
    mapSV_->setShowsHorizontalScrollIndicator(false);
    mapSV_->setShowsVerticalScrollIndicator(false);
    mapSV_->setMaximumZoomScale(kMaximumZoom);
    mapSV_->setMinimumZoomScale(kMinimumZoom);
    mapSV_->setContentInset(platform::EdgeInsets{s.topBar, 0, 0, 0});
    mapSV_->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(sharedAs<MapViewController>()));
    // A placeholder; viewDidLoad sets lastScale_ to 0.5 once the floor exists.
    lastScale_ = mapSV_->maximumZoomScale();
    view()->addSubview(mapSV_);
}

void MapViewController::initializeBg()
{
    auto background = std::make_shared<platform::ImageView>(QRectF(QPointF(0, 0), mapViewControllerStyle().viewSize));
    background->setImage(platform::Image::named(mapViewControllerStyle().background));
    // Index 0 puts the background under the scroll view and every bar.
    view()->insertSubview(background, 0);
}

bool MapViewController::isReadyForScreenshot() const
{
    // Ready only once a points answer has laid out a floor, that floor is still the one shown, and
    // floorMap_ reports its visible tiles loaded.
    return laidOutFloor_ != 0 && laidOutFloor_ == currentFloor_ && floorMap_ && floorMap_->loadVisibleTiles();
}

// ---- floors ----

void MapViewController::switchMapWithFloorType(int floorType, bool animation, Completion complete)
{
    // Runs before the same-floor check, so the route list follows even a press on the floor
    // already shown.
    switchRouteListWithFloorType(floorType);
    // When the floor is already shown, this returns without calling complete. A caller that needs
    // the completion, as the visual search does, first sets currentFloor_ to -1 to force a redraw.
    if (floorType == currentFloor_)
        return;
    if (auto* navigation = CustomNavigationController::of(*this)) {
        navigation->setSubTopTitle(getFloorMarkWithFloorType(floorType));
        navigation->setSubBottomTitle(getFloorNameWithFloorType(floorType));
    }
    const int old = currentFloor_;
    currentFloor_ = floorType;
    reloadMyOrder();
    const QString pictureName = floorPictureWithFloorType(floorType);
    // A type outside 1 to 5 gets no picture, which leaves the floor map blank.
    auto picture = pictureName.isEmpty() ? nullptr : platform::TiledImage::named(pictureName);
    if (floorMap_) {
        // The transition keeps the old floor's picture when it starts; a
        // switch without one keeps nothing.
        if (animation) {
            platform::Transition push;
            push.type = platform::TransitionType::Push;
            // Going down the building, the new floor comes from the top.
            push.direction =
                old < floorType ? platform::TransitionDirection::FromTop : platform::TransitionDirection::FromBottom;
            push.duration = mapViewControllerStyle().floorPush;
            push.timing = platform::TimingFunction::easeInEaseOut();
            floorMap_->addTransition(push);
        }
        floorMap_->setImage(picture);
    } else {
        // The first switch builds the floor view sized to the map at the current zoom, since the
        // zooming view's frame carries the scale.
        const double zoom = mapSV_->zoomScale();
        floorMap_ = std::make_shared<platform::TiledImageView>(QRectF(0, 0, zoom * kMapWidth, zoom * kMapHeight));
        floorMap_->setUserInteractionEnabled(true);
        floorMap_->setImage(picture);
        mapSV_->addSubview(floorMap_);
        const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
        // A tap on the floor itself, away from any icon, folds up every enlarged card.
        auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
            if (auto map = weak.lock())
                map->closeAllIconView();
        });
        tap->setNumberOfTapsRequired(1);
        tap->setNumberOfTouchesRequired(1);
        floorMap_->addGestureRecognizer(tap);
    }
    // The marker shows only when following is on and its last fix is on this floor.
    showUserOnFloor(floorType);
    // complete runs only from the points answer, always with true, and only when that answer is
    // still the newest for the floor shown. A failed or dropped load never calls it.
    initializeMapButtonWithFloorType(floorType, [complete](bool ok) {
        if (complete)
            complete(ok);
    });
}

void MapViewController::clickFloorBt(const std::shared_ptr<FloorButton>& button)
{
    // A press by the visitor stops following first, so the next fix does not pull the map back to
    // the fix's floor.
    switchAutoLocate(false);
    clickFloorBt(button, true, nullptr);
}

void MapViewController::clickFloorBt(const std::shared_ptr<FloorButton>& button, bool animation, Completion complete)
{
    if (!button)
        return;
    // Exactly one button ends up selected.
    for (const auto& floor : floorBts_)
        if (floor)
            floor->setSelected(false);
    button->setSelected(true);
    switchMapWithFloorType(button->floorType(), animation, std::move(complete));
}

void MapViewController::clickFloorBtWithFloorType(int floorType, bool animation, Completion complete)
{
    // A type with no button, either outside 1 to 5 or before the buttons exist, does nothing and
    // never calls complete.
    for (const auto& button : floorBts_) {
        if (button && button->floorType() == floorType) {
            clickFloorBt(button, animation, std::move(complete));
            return;
        }
    }
}

// ---- zoom ----

void MapViewController::mapZoomIn()
{
    // From 0.5, one press asks for 0.75. At the maximum, the sum is clamped and the zoom stays
    // where it is.
    lastScale_ = std::min(lastScale_ + mapViewControllerStyle().zoomStep, mapSV_->maximumZoomScale());
    mapZoomInWithScale(lastScale_);
}

void MapViewController::mapZoomOut()
{
    lastScale_ = std::max(lastScale_ - mapViewControllerStyle().zoomStep, mapSV_->minimumZoomScale());
    mapZoomOutWithScale(lastScale_);
}

// Rounds up to the next quarter: a pinch that ends at 0.6 above a last scale of 0.5 snaps to
// ceil(2.4) / 4 = 0.75, while mapZoomOutWithScale would take the same 0.6 down to floor(2.4) / 4 =
// 0.5.
void MapViewController::mapZoomInWithScale(double scale, const std::optional<QPointF>& about)
{
    // Stored before the zoom starts: its end then finds nothing to snap.
    lastScale_ = std::ceil(4 * scale) / 4;
    if (about)
        mapSV_->setZoomScale(lastScale_, true, *about);
    else
        mapSV_->setZoomScale(lastScale_, true);
}

void MapViewController::mapZoomOutWithScale(double scale, const std::optional<QPointF>& about)
{
    lastScale_ = std::floor(4 * scale) / 4;
    if (about)
        mapSV_->setZoomScale(lastScale_, true, *about);
    else
        mapSV_->setZoomScale(lastScale_, true);
}

std::shared_ptr<platform::View> MapViewController::viewForZoomingInScrollView(platform::ScrollView&)
{
    return floorMap_;
}

void MapViewController::scrollViewDidZoom(platform::ScrollView& scrollView)
{
    // Maps the zoom onto 0 to 1 for the zoom control. The range check avoids a division by zero
    // when the minimum and maximum are equal.
    const double range = scrollView.maximumZoomScale() - scrollView.minimumZoomScale();
    if (scaleProgress_ && range > 0)
        scaleProgress_->setProgress((scrollView.zoomScale() - scrollView.minimumZoomScale()) / range);
    // Scaling the marker by 1 / zoom keeps it the same size on screen at any zoom.
    scaleUserMarker(scrollView.zoomScale());
}

void MapViewController::scrollViewDidEndZooming(platform::ScrollView& scrollView, platform::View*, double scale)
{
    // Icons appear only at zoom 0.5 and above, so their visibility is decided again after every
    // zoom, including the snap's own.
    switchIconView();
    // The snap of a pinch or a wheel goes on about where the visitor zoomed.
    const std::optional<QPointF> about = scrollView.zoomGestureLocation();
    if (scale > lastScale_)
        mapZoomInWithScale(scale, about);
    else if (scale < lastScale_)
        mapZoomOutWithScale(scale, about);
}

// ---- points ----

void MapViewController::initializeMapButtonWithFloorType(int floorType, Completion complete)
{
    // Icons tagged GameTaskType survive this pass. The loop below then removes the icons this
    // method made for the previous layout, which floorIcons_ tracks.
    cleanAllMapIconViewWithout(InfoItem::GameTaskType);
    // Tag 9 stays for the route markers; the server's own treasure-hunt
    // points of the previous layout go, or they would show on another floor
    // (or twice on this one).
    for (const auto& made : floorIcons_)
        if (auto icon = made.lock())
            icon->removeFromSuperview();
    // floorIcons_ holds weak pointers, so icons already removed elsewhere simply fail to lock.
    floorIcons_.clear();
    // A reply that is no longer the newest (the floor changed again, or it
    // was reloaded) is dropped: its icons would not belong on the map.
    const quint64 generation = ++pointsGeneration_;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    auto request = DataManager::loadPointInfoWithUser(
        nullptr, floorType, [weak, generation, floorType, complete](const QList<InfoItemPtr>& infos, bool ok) {
            // The icons fade in from nothing: at launch the answer (from the
            // download cache) waits for the first frame, which would show none
            // of them.
            platform::Window::afterFirstFrame([weak, generation, floorType, complete, infos, ok] {
                auto map = weak.lock();
                // For example, pressing floor 1 and then floor 2 quickly gives them generations n
                // and n + 1. Floor 1's answer carries n, which no longer equals pointsGeneration_,
                // so it is dropped. A failed load also ends here and leaves the floor without
                // icons.
                if (!map || !ok || generation != map->pointsGeneration_ || floorType != map->currentFloor_)
                    return;
                const std::weak_ptr<MapIconViewDelegate> delegate = map;
                for (const InfoItemPtr& info : infos) {
                    if (!info || !drawnOnMap(info->type()))
                        continue;
                    // Each icon's tag is its point's type, which is the value filters and
                    // clean-ups compare. The icon starts invisible so that switchIconView can fade
                    // it in.
                    auto icon = std::make_shared<MapIconView>(info, true);
                    icon->setTag(info->type());
                    icon->setDelegate(delegate);
                    icon->setAlpha(0);
                    map->floorMap_->addSubview(icon);
                    map->floorIcons_.push_back(icon);
                }
                // The treasure-hunt targets of this floor are rebuilt after the floor's own icons.
                map->addGameIcon(map->craftInfos_);
                // A floor's icons that come after the first fix stay under the
                // visitor's marker, as the fix put it on top.
                if (!map->firstLocate_ && map->user_ && map->user_->superview() == map->floorMap_.get())
                    map->floorMap_->bringSubviewToFront(map->user_.get());
                map->switchIconView();
                // laidOutFloor_ is zero only until the first answer is laid out, so the preload
                // runs once per controller.
                if (map->laidOutFloor_ == 0) {
                    // Once the first floor shows: the other floors' pictures are
                    // read meanwhile, so that switching to one shows it at once.
                    QStringList others;
                    for (int other = 1; other <= 5; ++other)
                        if (other != floorType)
                            others << floorPictureWithFloorType(other);
                    platform::TiledImage::preload(others);
                }
                // isReadyForScreenshot reads this value.
                map->laidOutFloor_ = floorType;
                if (complete)
                    complete(true);
            });
        });
    if (!request)
        return;
    // Shows the loading indicator, and the answer may come from the cache, as the launch answer
    // does.
    request->setShowHUD(true);
    request->setCache(true);
    request->startAsynchronous();
}

void MapViewController::switchIconView()
{
    // At exactly 0.5 the icons show; any zoom below that hides them.
    if (mapSV_->zoomScale() >= 0.5)
        showMapIcon(currentIconType_);
    else
        hideMapIcon(currentIconType_);
}

void MapViewController::showMapIcon(int iconType)
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    for (const auto& icon : mapIconViews()) {
        // Exhibit icons count as specimens here, so the specimen filter shows both kinds.
        const int tag = icon->tag() == InfoItem::ExhibitType ? InfoItem::SpecimenType : icon->tag();
        // When every icon is allowed, or the tag matches, the icon becomes tappable and fades back
        // to full strength and its resting position. GameTaskType-tagged icons show under any
        // filter.
        if (iconType == kAllIcons || iconType == tag || icon->tag() == InfoItem::GameTaskType) {
            icon->setUserInteractionEnabled(true);
            platform::View::animate(s.iconFade, [icon] {
                icon->setTransform(QTransform());
                icon->setAlpha(1);
            });
        } else {
            // Filtered-out icons stop taking touches and are handed to onMin.
            icon->setUserInteractionEnabled(false);
            icon->onMin();
        }
    }
}

// The filter does not matter when zoomed out: every icon except the GameTaskType-tagged ones fades
// away.
void MapViewController::hideMapIcon(int iconType)
{
    (void)iconType;
    const MapViewControllerStyle& s = mapViewControllerStyle();
    double delay = 0;
    int n = 0;
    platform::AnimationOptions linear;
    linear.curve = platform::AnimationCurve::Linear;
    for (const auto& icon : mapIconViews()) {
        if (icon->tag() == InfoItem::GameTaskType)
            continue;
        // The harmonic terms in single precision, summed in double.
        delay += double(1.0f / float(++n));
        const std::weak_ptr<MapIconView> weak = icon;
        const double lift = s.iconLift;
        // Each fade starts 0.2 × H(n) s in, where H is the harmonic sum. That gives 0.2, 0.3 and
        // about 0.367 s for the first three icons, and only about 1.04 s for the hundredth, so
        // large floors still clear quickly.
        platform::View::animate(
            s.iconFade, s.iconStagger * delay, linear, [icon] { icon->setAlpha(0); },
            [weak, lift](bool finished) {
                auto faded = weak.lock();
                // Only a fade that finished lifts the icon; a fade interrupted by showMapIcon
                // leaves its transform reset.
                if (faded && finished)
                    faded->setTransform(QTransform::fromTranslate(0, -lift));
            });
    }
}

void MapViewController::cleanAllMapIconViewWithout(int tag)
{
    // Removes every icon whose tag differs, including icons added for a shown item.
    for (const auto& icon : mapIconViews())
        if (icon->tag() != tag)
            icon->removeFromSuperview();
}

void MapViewController::cleanMapIconView(int tag)
{
    for (const auto& icon : mapIconViews())
        if (icon->tag() == tag)
            icon->removeFromSuperview();
}

void MapViewController::closeAllIconView()
{
    for (const auto& icon : mapIconViews())
        if (icon->isEnlarged())
            icon->onCloseBt();
}

// Rebuilds the treasure-hunt icons. Tag-10 icons are removed first so repeated calls do not stack
// them, and only targets on the shown floor are drawn.
void MapViewController::addGameIcon(const QList<InfoItemPtr>& infos)
{
    cleanMapIconView(10);
    if (!floorMap_)
        return;
    const std::weak_ptr<MapIconViewDelegate> delegate = sharedAs<MapViewController>();
    for (const InfoItemPtr& info : infos) {
        // Records that pass are retyped in place below. When called with craftInfos_, as the
        // points answer does, the records in that list themselves change type.
        if (!info || integerOf(info->floorCode()) != currentFloor_)
            continue;
        // The record itself: its icon shows the treasure-hunt picture.
        info->setType(InfoItem::GameTaskType);
        auto icon = std::make_shared<MapIconView>(info, true);
        icon->setDelegate(delegate);
        icon->setTag(10);
        icon->setAlpha(0);
        // Starts invisible and untouchable; showCraftInfoItemInMap later enables only the targets
        // near the visitor.
        icon->setUserInteractionEnabled(false);
        floorMap_->addSubview(icon);
    }
}

// Matches by integer sid. Each tag-10 icon near the visitor enlarges and takes touches, and every
// other one closes; an empty list closes them all.
void MapViewController::showCraftInfoItemInMap(const QList<InfoItemPtr>& infos)
{
    for (const auto& icon : mapIconViews()) {
        if (icon->tag() != 10)
            continue;
        const qint64 sid = integerOf(icon->infoItem()->sid());
        const bool near = std::any_of(infos.begin(), infos.end(),
                                      [sid](const InfoItemPtr& info) { return info && integerOf(info->sid()) == sid; });
        icon->setUserInteractionEnabled(near);
        if (near)
            icon->enlarge();
        else
            icon->onCloseBt();
    }
}

void MapViewController::showMapIconAnimation(const MapIconViewPtr& icon)
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    // The frame is read before the animation, so the drop is measured from where the icon stands
    // now.
    const QRectF frame = icon->frame();
    platform::View::animate(s.iconDropDuration, [icon, frame, &s] {
        icon->setAlpha(1);
        icon->setFrame(frame.translated(0, s.iconDrop));
    });
}

// The side menu counts as open while its panel carries slideMenu's shift; a menu that was never
// made counts as closed.
bool MapViewController::isMenuOpen() const { return menuList_ && !menuList_->view()->transform().isIdentity(); }

void MapViewController::centreItem(const InfoItem& item, double width)
{
    // mapZoomOutWithScale(1.0) snaps to floor(4) / 4 = 1. At that zoom map points equal content
    // points, so the offset below can use the item's point directly.
    mapZoomOutWithScale(1.0);
    const QPointF pt = item.pt();
    // For a point at (2000, 1500) with the menu open, a width of 804 and a 768-high scroll view
    // give an offset of (1598, 1116).
    mapSV_->setContentOffset(QPointF(pt.x() - width / 2, pt.y() - mapSV_->frame().height() / 2));
}

void MapViewController::addItemInMap(const InfoItemPtr& item)
{
    if (!item || !floorMap_)
        return;
    centreItem(*item, view()->frame().width() - (isMenuOpen() ? mapViewControllerStyle().menuWidth : 0));
    // Adds an extra icon tagged ExhibitType and enlarges it at once. The next floor reset removes
    // it like the floor's own icons.
    auto icon = std::make_shared<MapIconView>(item, true);
    icon->setTag(InfoItem::ExhibitType);
    icon->setDelegate(std::weak_ptr<MapIconViewDelegate>(sharedAs<MapViewController>()));
    floorMap_->addSubview(icon);
    icon->enlarge();
}

void MapViewController::showItemInMap(const InfoItemPtr& item, bool enlarge, int iconType)
{
    if (!item)
        return;
    centreItem(*item, view()->frame().width() - (isMenuOpen() ? mapViewControllerStyle().menuWidth : 0));
    // The filter changes first, so an icon hidden by the old filter shows before it is enlarged.
    onToolBtWithIconType(iconType);
    if (!enlarge)
        return;
    const qint64 sid = integerOf(item->sid());
    // Every icon whose point shares the sid is enlarged.
    for (const auto& icon : mapIconViews())
        if (integerOf(icon->infoItem()->sid()) == sid)
            icon->enlarge();
}

void MapViewController::showOneItemInMap(const InfoItemPtr& item)
{
    if (!item)
        return;
    const qint64 floorType = integerOf(item->floorCode());
    for (const auto& button : floorBts_) {
        if (button && button->floorType() == floorType) {
            // Acts as a floor button press, so following stops.
            clickFloorBt(button);
            break;
        }
    }
    // Not waiting for the floor's points.
    centreItem(*item, mapSV_->frame().width());
}

// ---- opening a point ----

void MapViewController::willEnglargeMapIconView(MapIconView& icon, const InfoItemPtr& infoItem)
{
    // A treasure-hunt point also becomes the selected route stop before its card is moved into
    // sight.
    if (icon.tag() == InfoItem::GameTaskType)
        selectRouteStop(infoItem);
    bringCardIntoSight(icon);
}

void MapViewController::bringCardIntoSight(const MapIconView& icon)
{
    // The card rises far above its point: tapped just below the top bar, it
    // would open under the bar, out of sight and out of reach of a finger.
    // Near the right edge it would open under the right bar's buttons, which
    // stand down the whole height below the top bar.
    if (!floorMap_ || !mapSV_ || !icon.infoItem())
        return;
    // The card's frame in scroll-view coordinates, where the scroll view's bounds are the visible
    // part of the content.
    const QRectF card = floorMap_->convertRect(MapIconView::enlargedFrame(*icon.infoItem()), mapSV_.get());
    // The visible part, minus the top bar's band.
    QRectF shown = mapSV_->bounds().adjusted(0, mapViewControllerStyle().topBar, 0, 0);
    if (rightToolBar_) {
        // Where the bar stands now, shifted by the side menu or not; the floor
        // switch juts out of its frame.
        QRectF bar = rightToolBar_->bounds();
        for (const auto& button : rightToolBar_->subviews())
            bar |= button->frame();
        shown.setRight(std::min(shown.right(), rightToolBar_->convertRect(bar, mapSV_.get()).left()));
    }
    // The result is added to the content offset, so a positive shift moves the card up or left on
    // screen. Take a card from y 200 to 900 in a band from 110 to 768: its bottom overshoots by
    // 132, but the shift is min(132, 90) = 90, so its top stops at the bar instead of going under
    // it. A card whose top is at 80 moves by −30.
    auto shift = [](double low, double high, double shownLow, double shownHigh) {
        if (low < shownLow)
            return low - shownLow;
        if (high > shownHigh)
            return std::min(high - shownHigh, low - shownLow);
        return 0.0;
    };
    const QPointF by(shift(card.left(), card.right(), shown.left(), shown.right()),
                     shift(card.top(), card.bottom(), shown.top(), shown.bottom()));
    if (by.isNull())
        return;
    const QPointF lo = mapSV_->minimumContentOffset();
    const QPointF hi = mapSV_->maximumContentOffset();
    const QPointF target = mapSV_->contentOffset() + by;
    // Clamped to the offsets the scroll view allows, so a card at the map's edge may stay partly
    // hidden.
    mapSV_->setContentOffset(QPointF(std::clamp(target.x(), lo.x(), hi.x()), std::clamp(target.y(), lo.y(), hi.y())),
                             true);
}

void MapViewController::didTappedMapIconView(MapIconView& icon, const InfoItemPtr& infoItem)
{
    // A point without a related record opens nothing and records no visit.
    if (!infoItem || infoItem->relationId().isNil())
        return;
    // A new tap cancels the previous tour post.
    if (requestTour_)
        requestTour_->cancel();
    // The visit is recorded silently, whatever opens next.
    requestTour_ = DataManager::postTourWithInfoItem(infoItem, nullptr);
    if (requestTour_) {
        requestTour_->setShowHUD(false);
        requestTour_->setShowError(false);
        requestTour_->startAsynchronous();
    }
    // Tag-10 icons are treasure-hunt targets, so they open the game check instead of a detail
    // screen.
    if (icon.tag() == 10) {
        showGameCheckWithInfoItem(infoItem, currentGameTask_);
        return;
    }
    openPoint(icon, infoItem);
}

void MapViewController::pushScreen(const std::shared_ptr<platform::ViewController>& screen)
{
    if (auto* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void MapViewController::openPoint(const MapIconView& icon, const InfoItemPtr& item)
{
    (void)icon;
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    // Only the last tapped point opens: an earlier point's answer, still on
    // its way, would open its screen over the newer one's or beside it.
    if (opensPointDetail(item->type()))
        cancelPointRequests();
    DataRequestPtr request;
    switch (item->type()) {
    // Only the specimen load keeps its own member; the other kinds share requestDetail_, which is
    // set below.
    case InfoItem::SpecimenType:
        requestSpecimen_ = DataManager::loadSpecimenWithSpecimenId(
            item->relationId(), [weak, item](SpecimenItemPtr specimen, bool ok) {
                auto map = weak.lock();
                // An empty film path counts: the page has something to show.
                if (!map || !ok || !specimen || (specimen->lookPics().isEmpty() && specimen->lookVideoPath().isNull()))
                    return;
                auto page = std::make_shared<LookStudyViewController>();
                page->setItem(specimen);
                page->setInfoItem(item);
                map->pushScreen(page);
            });
        request = requestSpecimen_;
        break;
    case InfoItem::ExhibitType: {
        auto exhibit = std::make_shared<ExhibitItem>();
        exhibit->setSid(item->relationId());
        request = DataManager::loadExhibitDetailWithExhibit(exhibit, [weak, item](ExhibitItemPtr detail, bool ok) {
            auto map = weak.lock();
            if (!map || !ok)
                return;
            // The exhibit panel is laid over the map as a child controller instead of being
            // pushed.
            auto panel =
                std::make_shared<ExhibitInfoViewController>(QStringLiteral("ExhibitInfoViewController"), detail, item);
            map->addChildViewController(panel);
            map->view()->addSubview(panel->view());
            panel->didMoveToParentViewController(map.get());
        });
        break;
    }
    case InfoItem::RemoteVideoType:
        request = DataManager::loadRemoteVideoWithInfo(item, [weak](RemoteVideoItemPtr video, bool ok) {
            auto map = weak.lock();
            if (map && ok && video)
                map->pushScreen(std::make_shared<RemoteMoviePlayer>(QStringLiteral("RemoteMoviePlayer"), video));
        });
        break;
    case InfoItem::ExhibitGroupType:
        request = DataManager::loadExhibitGroupWithInfoItem(item, [weak](ExhibitGroupItemPtr group, bool ok) {
            auto map = weak.lock();
            if (map && ok && group)
                map->pushScreen(
                    std::make_shared<FineExhibitViewController>(QStringLiteral("FineExhibitViewController"), group));
        });
        break;
    // Other kinds load nothing.
    default:
        return;
    }
    if (!request)
        return;
    // Stored so that cancelPointRequests can stop it on the next tap or on destruction.
    if (request != requestSpecimen_)
        requestDetail_ = request;
    request->setCache(true);
    request->startAsynchronous();
}

// ---- filter bar ----

void MapViewController::initializeToolBar()
{
    // A bar already in the loaded view is kept; otherwise a new one is built.
    if (tagToolBar_ && tagToolBar_->superview() == viewIfLoaded())
        return;
    const MapViewControllerStyle& s = mapViewControllerStyle();
    tagToolBar_ = std::make_shared<platform::View>(s.toolBar);
    view()->addSubview(tagToolBar_);
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    for (size_t i = 0; i < toolBts_.size(); ++i) {
        const ToolButton& tool = s.tools[i];
        auto button = std::make_shared<platform::Button>(QRectF(QPointF(tool.x, 0), s.toolButton));
        button->setImage(platform::Image::named(tool.picture), platform::ControlState::Normal);
        button->setImage(platform::Image::named(tool.selectedPicture), platform::ControlState::Selected);
        button->setTag(tool.tag);
        const std::weak_ptr<platform::Button> weakButton = button;
        button->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak, weakButton](platform::Control&) {
            auto map = weak.lock();
            if (auto pressed = weakButton.lock(); map && pressed)
                map->onToolBt(pressed);
        });
        tagToolBar_->addSubview(button);
        toolBts_[i] = button;
    }
    // Starts with every icon allowed, no button selected, and the bar sliding into sight.
    currentIconType_ = kAllIcons;
    changeAllToolBtWithState(false);
    showToolBar();
}

void MapViewController::showToolBar()
{
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseOut;
    auto bar = tagToolBar_;
    const double slide = mapViewControllerStyle().toolBarSlide;
    platform::View::animate(mapViewControllerStyle().toolBarDuration, 0, options,
                            [bar, slide] { bar->setTransform(QTransform::fromTranslate(0, -slide)); });
}

void MapViewController::hideToolBar()
{
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseIn;
    auto bar = tagToolBar_;
    if (!bar)
        return; // the view is not loaded: there is no bar to slide
    platform::View::animate(mapViewControllerStyle().toolBarDuration, 0, options,
                            [bar] { bar->setTransform(QTransform()); });
}

namespace {

void raise(const std::shared_ptr<platform::Button>& button)
{
    // The chosen filter's button is lifted 10 points; changeAllToolBtWithState lowers all the
    // buttons again.
    const double raise = mapViewControllerStyle().chosenRaise;
    platform::View::animate(mapViewControllerStyle().toolBarDuration,
                            [button, raise] { button->setTransform(QTransform::fromTranslate(0, -raise)); });
}

} // namespace

void MapViewController::onToolBt(const std::shared_ptr<platform::Button>& button)
{
    // While a filter holds, every button is selected except the chosen one. So an unselected
    // button pressed under a filter is the chosen button pressed again.
    if (!button->isSelected() && currentIconType_ != kAllIcons) {
        // The chosen filter again: back to every icon.
        changeAllToolBtWithState(false);
        currentIconType_ = kAllIcons;
        switchIconView();
        return;
    }
    // Any other press, or the first press from the all-icons state, selects every button and then
    // unselects the pressed one, which makes it the chosen filter.
    changeAllToolBtWithState(true);
    button->setSelected(!button->isSelected());
    currentIconType_ = button->tag();
    switchIconView();
    raise(button);
}

void MapViewController::onToolBtWithIconType(int iconType)
{
    currentIconType_ = iconType;
    std::shared_ptr<platform::Button> chosen;
    // Mirrors onToolBt's states for a filter chosen from code: all buttons unselected for every
    // icon, otherwise all selected except the match.
    if (iconType == kAllIcons) {
        changeAllToolBtWithState(false);
    } else {
        changeAllToolBtWithState(true);
        for (const auto& button : toolBts_)
            if (button && button->tag() == iconType)
                chosen = button;
    }
    switchIconView();
    // A type with no button still filters the icons, but no button is lifted.
    if (chosen) {
        chosen->setSelected(false);
        raise(chosen);
    }
}

void MapViewController::changeAllToolBtWithState(bool selected)
{
    for (const auto& button : toolBts_) {
        if (!button)
            continue;
        button->setSelected(selected);
        // Also lowers every button, undoing any earlier raise.
        platform::View::animate(mapViewControllerStyle().toolBarDuration,
                                [button] { button->setTransform(QTransform()); });
    }
}

// ---- right bar, zoom bar and floor panel ----

void MapViewController::initializeRightBar()
{
    if (rightToolBar_ && rightToolBar_->superview() == viewIfLoaded())
        return;
    const MapViewControllerStyle& s = mapViewControllerStyle();
    rightToolBar_ = std::make_shared<platform::View>(
        QRectF(QPointF(viewSize_.width() - s.rightBarRightMargin, s.rightBarTop), s.rightBar));
    view()->addSubview(rightToolBar_);
    // Order within the bar: the zoom control, then the tool buttons, then the floor switch, whose
    // frame initializeFloorBar needs.
    initializeScalePorgressWithFrame(s.scaleProgress);
    initializeRightBarButtons();

    floorSwithBt_ = std::make_shared<platform::Button>(s.floorSwitch);
    floorSwithBt_->setImage(platform::Image::named(s.floorSwitchPicture));
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    floorSwithBt_->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto map = weak.lock())
            map->onFloorSwitch();
    });
    rightToolBar_->addSubview(floorSwithBt_);
    initializeFloorBar(floorSwithBt_);
}

void MapViewController::initializeScalePorgressWithFrame(const QRectF& frame)
{
    scaleProgress_ = std::make_shared<ScaleProgress>(frame);
    scaleProgress_->setProgress(mapSV_->maximumZoomScale());
    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    scaleProgress_->setOnZoomIn([weak] {
        if (auto map = weak.lock())
            map->mapZoomIn();
    });
    scaleProgress_->setOnZoomOut([weak] {
        if (auto map = weak.lock())
            map->mapZoomOut();
    });
    rightToolBar_->addSubview(scaleProgress_);
}

void MapViewController::initializeFloorBar(const std::shared_ptr<platform::Button>& switchButton)
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    const QRectF inView = rightToolBar_->convertRect(switchButton->frame(), view().get());
    // With the bar unshifted, the switch sits at (935, 657) in the view (944 − 9, 118 + 539),
    // which gives a panel at (565, 661) whose right edge is 935.
    const double x = inView.left() - s.panelLeftOfSwitch;
    const double y = inView.top() + s.panelBelowSwitchTop;
    // While the side menu has shifted the right bar, the panel is built where
    // it goes once the menu closes, and shifted along.
    const bool shifted = !rightToolBar_->transform().isIdentity();
    // With the menu open, the bar is shifted by −220, so x comes out 220 less. Building the panel
    // at x + 220 and shifting it by −220 shows it beside the switch now, and slideMenu's reset
    // moves it back together with the bar when the menu closes.
    floorBar_ = std::make_shared<platform::View>(QRectF(QPointF(shifted ? x + s.menuWidth : x, y), s.panel));
    if (shifted)
        floorBar_->setTransform(QTransform::fromTranslate(-s.menuWidth, 0));
    view()->addSubview(floorBar_);

    const std::weak_ptr<MapViewController> weak = sharedAs<MapViewController>();
    for (int type = 1; type <= 5; ++type) {
        auto button =
            std::make_shared<FloorButton>(getFloorMarkWithFloorType(type), floorColorWithFloorType(type), type);
        button->setCenter(s.buttonStart);
        button->setAlpha(0);
        // Before the first floor switch, no type matches currentFloor_, so no button starts
        // selected.
        button->setSelected(type == currentFloor_);
        const std::weak_ptr<FloorButton> weakButton = button;
        button->addTarget(weak, platform::ControlEvent::TouchUpInside, [weak, weakButton](platform::Control&) {
            auto map = weak.lock();
            if (auto pressed = weakButton.lock(); map && pressed)
                map->clickFloorBt(pressed);
        });
        floorBar_->addSubview(button);
        floorBts_[size_t(type - 1)] = button;
    }
    // The panel's alpha doubles as its open flag for onFloorSwitch.
    floorBar_->setAlpha(0);
}

void MapViewController::onFloorSwitch()
{
    if (floorBar_->alpha() != 0)
        hideFloorSwitch();
    else
        showFloorSwitch();
}

void MapViewController::showFloorSwitch()
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    auto root = view();
    // No touches while the buttons slide: a second press cannot interleave.
    root->setUserInteractionEnabled(false);
    floorBar_->setAlpha(1);
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseIn;
    for (int i = 0; i < 5; ++i) {
        const Slide& slide = s.slides[i];
        auto button = floorBts_[size_t(i)];
        // The button that finishes last, i 4 at 0.4875 s, gives touches back.
        platform::View::animate(
            slide.openDuration, slide.openDelay, options,
            [button, slide] {
                button->setTransform(QTransform::fromTranslate(slide.translation, 0));
                button->setAlpha(1);
            },
            i == 4 ? std::function<void(bool)>([root](bool) { root->setUserInteractionEnabled(true); }) : nullptr);
    }
    // Opening the panel closes the side menu unless a route list is showing.
    if (!hasRouteList())
        hideMenu();
}

void MapViewController::hideFloorSwitch()
{
    const MapViewControllerStyle& s = mapViewControllerStyle();
    auto root = view();
    root->setUserInteractionEnabled(false);
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseIn;
    // The panel is hidden, and touches return, together with button 0, the last button to finish
    // closing.
    auto panel = floorBar_;
    for (int i = 0; i < 5; ++i) {
        const Slide& slide = s.slides[i];
        auto button = floorBts_[size_t(i)];
        platform::View::animate(
            slide.closeDuration, slide.closeDelay, options,
            [button] {
                button->setTransform(QTransform());
                button->setAlpha(0);
            },
            i == 0 ? std::function<void(bool)>([root, panel](bool) {
                panel->setAlpha(0);
                root->setUserInteractionEnabled(true);
            })
                   : nullptr);
    }
}
