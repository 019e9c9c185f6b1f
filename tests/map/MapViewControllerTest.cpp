/*
 * Drives a MapViewController through the MapTest fixture and checks what the screen ends up
 * showing: floor choice and titles, zoom snapping to quarter steps with its progress bar, icon
 * filtering and fading, floor switches and their push transitions, and the cards and pages a point
 * opens. Most tests call showMap first, then advance the fake clock so animations finish before
 * checking model values, or read presentation values partway through an animation. The stub museum
 * counts requests by path (countSeen) and can delay, hold or fail them (setFault), which lets
 * tests order late replies against newer taps. Tests that remove the screen clear the window's
 * root first, then reset map and navigation.
 */
#include "MapTestSupport.h"
#include "ReferenceImage.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/FineExhibitViewController.h"
#include "exhibits/RemoteMoviePlayer.h"
#include "study/LookStudyViewController.h"

#include "platform/Keychain.h"
#include "service/DataDownloadCache.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Path of one floor's points request. %1 takes the floor type, so arg(1) is what the first floor's
// load hits and what countSeen is asked about.
const QString kPointsOfFloor = QStringLiteral("museum/app/museum/floors/%1/pointinfos");
// Path of the visit record sent when a card opens its page. Tests read its count before a tap and
// expect it to grow by one.
const QString kTours = QStringLiteral("museum/app/museum/accounts/tours");

} // namespace

TEST_F(MapTest, AfterLoadingTheFirstFloorShowsAtHalfZoom)
{
    showMap();
    EXPECT_EQ(map->currentFloor(), 1);
    for (int type = 1; type <= 5; ++type)
        EXPECT_EQ(map->floorBt(type)->isSelected(), type == 1) << type;
    EXPECT_EQ(navigation->subTopTitle(), "L2");
    EXPECT_EQ(navigation->subBottomTitle(), QStringLiteral("地上二层"));
    EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), 0.5);
    // Progress is (zoom - 0.25) / 0.75, the formula the zoom tests check too: 0.5 gives 0.25 /
    // 0.75 = 1/3.
    EXPECT_DOUBLE_EQ(map->scaleProgress()->progress(), 1.0 / 3);
    // 99 is also the type the filter test returns to once no filter button is chosen.
    EXPECT_EQ(map->currentIconType(), 99);
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(map->toolBt(i)->isSelected()) << i;
    // Showing the map asks for floor 1's points exactly once.
    EXPECT_EQ(countSeen(kPointsOfFloor.arg(1)), 1);
    // Only the kinds of point the map draws (the demo floor has theatres and
    // facilities too).
    for (const auto& icon : map->mapIconViews()) {
        EXPECT_TRUE(QList<int>({0, 1, 2, 8, 9}).contains(icon->tag())) << icon->tag();
        EXPECT_EQ(icon->alpha(), 1.0);
    }
    // Readiness can trail the icons, so it is polled only when it is not already true.
    EXPECT_TRUE(map->isReadyForScreenshot() ||
                testsupport::waitFor([&] { return map->isReadyForScreenshot(); }));
}

// The floor's points are kept in the download cache for the next start. An
// answer damaged there since is no answer: the map asks the museum again and
// shows the points, this start and the next.
TEST_F(MapTest, ADamagedStoredAnswerOfTheFloorsPointsIsAskedForAgainAndShown)
{
    // The first start stores the answer in the cache and records the titles the later starts must
    // match.
    showMap();
    const QStringList titles = iconTitles();
    ASSERT_FALSE(titles.isEmpty());
    // The window lets go of the controller before the fixture's pointers are reset.
    window->setRootViewController(nullptr);
    map.reset();
    navigation.reset();

    // The stored points: a body the same length, of nothing readable.
    const QDir store(QDir(DataDownloadCache::sharedCache()->storagePath()).filePath("PermanentStore"));
    QString body;
    // Each stored header file is JSON with a url field. The one naming floor 1's points leads to
    // the body file the cache keeps for that URL.
    for (const QString& name : store.entryList({"*.cachedheaders"}, QDir::Files)) {
        QFile record(store.filePath(name));
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        const QString url = QJsonDocument::fromJson(record.readAll()).object().value("url").toString();
        if (url.contains(kPointsOfFloor.arg(1)))
            body = DataDownloadCache::sharedCache()->pathToCachedResponseDataForURL(QUrl(url));
    }
    // Without a body path, the damage step below would change nothing.
    ASSERT_FALSE(body.isEmpty());
    {
        // Opened ReadWrite without truncation, the zeros overwrite from the start. The size is
        // read before writing, so the length stays the same. The block closes the file before the
        // map reads it.
        QFile file(body);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(file.size(), '\0'));
    }

    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        showMap();
        EXPECT_EQ(iconTitles(), titles);
        // The count is 2 on both passes: the second start asked once more, and the third asked
        // nothing new.
        EXPECT_EQ(countSeen(kPointsOfFloor.arg(1)), 2);
        window->setRootViewController(nullptr);
        map.reset();
        navigation.reset();
    }
}

TEST_F(MapTest, AVisitorWhoDidNotAskToStaySignedInIsSignedOutAtStart)
{
    // Each pass signs in with isAutoLogin set to the row's value and stores the keychain item
    // before a fresh controller loads its view.
    for (bool stay : {true, false}) {
        SCOPED_TRACE(stay ? "stays" : "signed out");
        const UserPtr user = testsupport::signIn(1, QStringLiteral("visitor"), [&](User& u) {
            u.pwd = QStringLiteral("secret");
            u.isAutoLogin = stay;
        });
        platform::Keychain::shared().setItem({QStringLiteral("User"), user->account, user->pwd.toUtf8()});
        auto screen = std::make_shared<MapViewController>();
        // Loading the view is what the expectations below rely on to have run the start check.
        screen->view();
        EXPECT_EQ(DataManager::getUser() != nullptr, stay);
        EXPECT_EQ(platform::Keychain::shared().item(QStringLiteral("User")).has_value(), stay);
        // A predicate that is never true makes this a plain 100 ms wait, so the points request the
        // view started can finish before the next pass.
        testsupport::waitFor([] { return false; }, 100); // its points request
    }
}

TEST_F(MapTest, PinchesSettleOnAQuarterInTheirDirection)
{
    showMap();
    struct Row {
        double from, pinch, settled;
    };
    // The pinch multiplies the start scale, and the result snaps to the next quarter in the
    // pinch's direction, not the nearest one. For example, 0.5 × 1.2 = 0.6 goes up to 0.75, 0.75 ×
    // 0.8 = 0.6 goes down to 0.5, 0.5 × 1.5 = 0.75 stays, 0.75 × 1.0 stays, and 0.5 × 0.9 = 0.45
    // goes to 0.25.
    const Row rows[] = {{0.5, 1.2, 0.75}, {0.75, 0.8, 0.5}, {0.5, 1.5, 0.75}, {0.75, 1.0, 0.75}, {0.5, 0.9, 0.25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " x " + std::to_string(row.pinch));
        // Used here to set any start scale, up or down. The clock advance lets its animation end,
        // and the ASSERT checks it did.
        map->mapZoomOutWithScale(row.from);
        clock.advance(1.0);
        ASSERT_DOUBLE_EQ(map->mapSV()->zoomScale(), row.from);
        testsupport::pinch(*map->mapSV(), row.pinch);
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), row.settled);
        // lastScale must follow the snap too, not the raw pinch value.
        EXPECT_DOUBLE_EQ(map->lastScale(), row.settled);
        EXPECT_DOUBLE_EQ(map->scaleProgress()->progress(), (row.settled - 0.25) / 0.75);
    }
}

TEST_F(MapTest, ControlWheelAndTrackpadPinchesSettleOnAQuarterAsAPinchDoes)
{
    showMap();
    // The pointer is kept off the centre so these inputs zoom about a point other than the middle.
    const QPointF pointer = testsupport::centerInWindow(*map->mapSV()) + QPointF(-200, 100);
    struct Row {
        const char* name;
        double from;
        std::vector<double> notches; // Control + wheel turns, each left to rest
        double trackpad;             // or a trackpad pinch to this scale
        double settled;
    };
    // One notch moves one quarter. Two notches with a rest between move 0.5 up to 1.0. A notch up
    // at 1.0 stays there. A trackpad value of 0 means no trackpad pinch, because only values above
    // 0 are sent.
    const Row rows[] = {
        {"a notch up from 0.5", 0.5, {1}, 0, 0.75},
        {"a notch down from 0.75", 0.75, {-1}, 0, 0.5},
        {"a notch down from 0.5", 0.5, {-1}, 0, 0.25},
        {"two notches, a rest between", 0.5, {1, 1}, 0, 1.0},
        {"up at the largest zoom", 1.0, {1}, 0, 1.0},
        {"a trackpad spreading from 0.5", 0.5, {}, 1.2, 0.75},
        {"a trackpad closing from 0.75", 0.75, {}, 0.8, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        map->mapZoomOutWithScale(row.from);
        clock.advance(1.0);
        ASSERT_DOUBLE_EQ(map->mapSV()->zoomScale(), row.from);
        // Each notch gets its own second of rest, so each one settles before the next.
        for (double notches : row.notches) {
            testsupport::wheel(*window, pointer, notches, Qt::ControlModifier);
            clock.advance(1.0);
        }
        if (row.trackpad > 0) {
            testsupport::trackpadPinch(*window, pointer, row.trackpad);
            clock.advance(1.0);
        }
        EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), row.settled);
        EXPECT_DOUBLE_EQ(map->lastScale(), row.settled);
        EXPECT_DOUBLE_EQ(map->scaleProgress()->progress(), (row.settled - 0.25) / 0.75);
    }
}

TEST_F(MapTest, TheSnapAfterAWheelOrAPinchKeepsThePointZoomedAboutWhereTheButtonsKeepTheCentre)
{
    showMap();
    platform::ScrollView& scroll = *map->mapSV();
    const QPointF centre = testsupport::centerInWindow(scroll);
    const QPointF pointer = centre + QPointF(-250, 120);
    enum class By { Wheel, Trackpad, Fingers, Button };
    struct Row {
        const char* name;
        double from;
        By by;
        double amount; // notches, or the pinch's scale, or +1 / -1 for the buttons
        double settled;
    };
    // The buttons are in the table to show they keep the centre fixed while the other inputs keep
    // the pointer fixed.
    const Row rows[] = {
        {"Control + wheel up", 0.5, By::Wheel, 1, 0.75},
        {"Control + wheel down", 0.75, By::Wheel, -1, 0.5},
        {"a trackpad spreading", 0.5, By::Trackpad, 1.2, 0.75},
        {"two fingers spreading", 0.5, By::Fingers, 1.2, 0.75},
        {"two fingers closing", 0.75, By::Fingers, 0.8, 0.5},
        {"the zoom-in button", 0.5, By::Button, 1, 0.75},
        {"the zoom-out button", 0.75, By::Button, -1, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        map->mapZoomOutWithScale(row.from);
        clock.advance(1.0);
        // Well inside the floor, so no edge holds the content back.
        scroll.setContentOffset(QPointF(scroll.contentSize().width() / 2 - 512, scroll.contentSize().height() / 2 - 384));
        // The buttons zoom about the view's centre. Every other input zooms about the pointer.
        const QPointF fixed = row.by == By::Button ? centre : pointer;
        // The floor-map point under the fixed spot is noted before the zoom. After the snap it
        // must map back to within half a point of that spot.
        const QPointF onFloor = map->floorMap()->convertPointFromView(fixed, nullptr);
        switch (row.by) {
        case By::Wheel:
            testsupport::wheel(*window, pointer, row.amount, Qt::ControlModifier);
            break;
        case By::Trackpad:
            testsupport::trackpadPinch(*window, pointer, row.amount);
            break;
        case By::Fingers:
            testsupport::pinchAbout(*window, pointer, row.amount);
            break;
        case By::Button:
            // The sign of amount picks the button.
            testsupport::tap(*(row.amount > 0 ? map->scaleProgress()->zoomInBt() : map->scaleProgress()->zoomOutBt()));
            break;
        }
        clock.advance(1.0);
        ASSERT_DOUBLE_EQ(scroll.zoomScale(), row.settled);
        // Converting back with the new zoom shows whether the snap moved the content under the
        // fixed spot.
        const QPointF now = map->floorMap()->convertPoint(onFloor, nullptr);
        EXPECT_NEAR(now.x(), fixed.x(), 0.5);
        EXPECT_NEAR(now.y(), fixed.y(), 0.5);
    }
}

TEST_F(MapTest, APinchEndingBelowHalfFadesTheIconsBeforeItSnaps)
{
    showMap();
    // 0.45 is below half, so, as in the pinch table, it goes to 0.25. Three seconds cover both the
    // fade and the snap.
    testsupport::pinch(*map->mapSV(), 0.9); // 0.45
    // The end of the pinch hides the icons, then the zoom snaps to 0.25.
    clock.advance(3.0);
    EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), 0.25);
    for (const auto& icon : map->mapIconViews()) {
        SCOPED_TRACE(icon->infoItem()->title().toStdString());
        // Tag 9 icons stay fully shown below half zoom. Every other icon is hidden and raised 20
        // points.
        if (icon->tag() == 9) {
            EXPECT_EQ(icon->alpha(), 1.0);
        } else {
            EXPECT_EQ(icon->alpha(), 0.0);
            EXPECT_EQ(icon->transform(), QTransform::fromTranslate(0, -20));
        }
    }
    // Zooming back to 0.5 brings every icon back at full alpha with no offset.
    map->mapZoomInWithScale(0.5);
    clock.advance(1.0);
    for (const auto& icon : map->mapIconViews()) {
        EXPECT_EQ(icon->alpha(), 1.0);
        EXPECT_TRUE(icon->transform().isIdentity());
    }
}

TEST_F(MapTest, FadesBelowHalfZoomFollowOneAnotherHarmonically)
{
    showMap();
    // Setting the scale directly does not start the fades, so switchIconView is called to start
    // them.
    map->mapSV()->setZoomScale(0.25);
    map->switchIconView();
    std::vector<MapIconViewPtr> faded;
    for (const auto& icon : map->mapIconViews())
        if (icon->tag() != 9)
            faded.push_back(icon);
    // The timing check reads the second and third faded icons.
    ASSERT_GE(faded.size(), 3u);
    // 0.2 x (1 + 1/2 + 1/3) = 0.3667 s for the third.
    clock.advance(0.36);
    EXPECT_EQ(faded[2]->presentation().alpha, 1.0);
    EXPECT_LT(faded[1]->presentation().alpha, 1.0);
    clock.advance(0.02);
    EXPECT_LT(faded[2]->presentation().alpha, 1.0);
}

TEST_F(MapTest, ZoomButtonsStopAtTheLimits)
{
    showMap();
    struct Row {
        double from;
        bool zoomIn;
        double to;
        bool inEnabled, outEnabled;
    };
    // The rows show 1.0 and 0.25 as the limits. At a limit, a tap changes nothing and the button
    // toward that limit is disabled. Stepping out from 0.5 lands on 0.25 and disables zoom-out.
    const Row rows[] = {{1.0, true, 1.0, false, true},
                        {0.25, false, 0.25, true, false},
                        {0.5, true, 0.75, true, true},
                        {0.5, false, 0.25, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + (row.zoomIn ? " in" : " out"));
        map->mapZoomOutWithScale(row.from);
        clock.advance(1.0);
        testsupport::tap(*(row.zoomIn ? map->scaleProgress()->zoomInBt() : map->scaleProgress()->zoomOutBt()));
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), row.to);
        EXPECT_EQ(map->scaleProgress()->zoomInBt()->isEnabled(), row.inEnabled);
        EXPECT_EQ(map->scaleProgress()->zoomOutBt()->isEnabled(), row.outEnabled);
    }
}

TEST_F(MapTest, TheFilterShowsItsIconsAndMinimisesTheOthers)
{
    showMap();
    struct Row {
        int button; // toolBt1 ... toolBt4
        QList<int> shownTags;
    };
    // Tag 1 counts as 0; tag 9 always shows.
    const Row rows[] = {{2, {0, 1, 9}}, {4, {2, 9}}, {3, {8, 9}}, {1, {9}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        testsupport::tap(*map->toolBt(row.button));
        clock.advance(0.5);
        // The filter type becomes the tapped button's tag.
        EXPECT_EQ(map->currentIconType(), map->toolBt(row.button)->tag());
        for (int i = 1; i <= 4; ++i) {
            // After a tap, the tapped button reports not selected and the other three report
            // selected. Only the tapped one is raised 10 points.
            EXPECT_EQ(map->toolBt(i)->isSelected(), i != row.button) << i;
            EXPECT_EQ(map->toolBt(i)->transform(),
                      i == row.button ? QTransform::fromTranslate(0, -10) : QTransform()) << i;
        }
        for (const auto& icon : map->mapIconViews()) {
            const bool shown = row.shownTags.contains(icon->tag());
            EXPECT_EQ(icon->isUserInteractionEnabled(), shown) << icon->tag();
            // Icons outside the filter stay on the map but are dimmed to 0.6, scaled to 0.6 and no
            // longer take touches.
            EXPECT_EQ(icon->alpha(), shown ? 1.0 : 0.6) << icon->tag();
            EXPECT_EQ(icon->transform(), shown ? QTransform() : QTransform::fromScale(0.6, 0.6)) << icon->tag();
        }
    }
    // The chosen button again: every icon, every button at rest.
    testsupport::tap(*map->toolBt(1));
    clock.advance(0.5);
    // Leaving the filter goes back to type 99 and full alpha for every icon.
    EXPECT_EQ(map->currentIconType(), 99);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(map->toolBt(i)->isSelected());
        EXPECT_TRUE(map->toolBt(i)->transform().isIdentity());
    }
    for (const auto& icon : map->mapIconViews())
        EXPECT_EQ(icon->alpha(), 1.0);

    // From outside, as a treasure hunt starts: only its button raised.
    map->onToolBtWithIconType(10);
    clock.advance(0.5);
    EXPECT_FALSE(map->toolBt(1)->isSelected());
    EXPECT_TRUE(map->toolBt(2)->isSelected());
    for (const auto& icon : map->mapIconViews())
        EXPECT_EQ(icon->isUserInteractionEnabled(), icon->tag() == 9);
}

TEST_F(MapTest, TheFilterBarSlidesDownSlowlyFirstAndUpQuicklyFirst)
{
    // Nothing to slide before the map has its view.
    std::make_shared<MapViewController>()->hideToolBar();

    showMap();
    // The bar is the parent of the tool buttons. Its transform is what the slides animate.
    auto* bar = map->toolBt(1)->superview();
    ASSERT_TRUE(bar);
    // The shown bar sits 89 points up. Hiding it moves it down to no offset.
    const QTransform up = QTransform::fromTranslate(0, -89);
    EXPECT_EQ(bar->transform(), up);

    // Half way through its 0.25 s the hiding bar (easing in) has covered
    // less than half its way down, the showing one (easing out) more than
    // half its way up: both still lie in the upper half.
    const struct {
        const char* name;
        void (MapViewController::*slide)();
        QTransform to;
    } slides[] = {
        {"hide", &MapViewController::hideToolBar, QTransform()},
        {"show", &MapViewController::showToolBar, up},
    };
    for (const auto& s : slides) {
        SCOPED_TRACE(s.name);
        (map.get()->*s.slide)();
        // The model transform jumps to the target at once. Only the presentation value animates.
        EXPECT_EQ(bar->transform(), s.to);
        clock.advance(0.125);
        // 0.125 s is half of the 0.25 s slide. Both directions must lie strictly between -89 and
        // -44.5 at that moment.
        const double halfWay = bar->presentation().transform.dy();
        EXPECT_GT(halfWay, -89);
        EXPECT_LT(halfWay, -44.5);
        // By 0.325 s the slide is over and the presentation equals the target.
        clock.advance(0.2);
        EXPECT_EQ(bar->presentation().transform, s.to);
    }
}

TEST_F(MapTest, AFloorSwitchPushesTheNewFloorFromTheWayItLies)
{
    showMap();
    struct Row {
        int to;
        platform::TransitionDirection from;
    };
    // Going down the building (a higher type) the new floor comes from the top.
    const Row rows[] = {{3, platform::TransitionDirection::FromTop}, {2, platform::TransitionDirection::FromBottom},
                        {5, platform::TransitionDirection::FromTop}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.to);
        bool completed = false;
        // Everything up to the wait is checked right after the call, before the completion runs.
        // The push, the new picture and the new title already exist by then.
        map->clickFloorBtWithFloorType(row.to, true, [&](bool ok) { completed = ok; });
        const platform::Transition* push = map->floorMap()->runningTransition();
        ASSERT_NE(push, nullptr);
        EXPECT_EQ(push->type, platform::TransitionType::Push);
        EXPECT_EQ(push->direction, row.from);
        EXPECT_DOUBLE_EQ(push->duration, 0.5);
        EXPECT_EQ(map->floorMap()->image(),
                  platform::TiledImage::named(MapViewController::floorPictureWithFloorType(row.to)));
        EXPECT_EQ(navigation->subTopTitle(), MapViewController::getFloorMarkWithFloorType(row.to));
        // The completion reports success only once the floor's points are laid out.
        ASSERT_TRUE(testsupport::waitFor([&] { return completed; }));
        EXPECT_TRUE(laidOut(row.to));
        EXPECT_TRUE(map->floorBt(row.to)->isSelected());
        // The extra second lets the 0.5 s push end before the next row starts another.
        clock.advance(1.0);
    }
}

TEST_F(MapTest, TheFloorShownReloadsOnlyWhenForced)
{
    showMap();
    bool completed = false;
    // Asking for the floor already shown starts no transition and never calls the completion, even
    // after 100 ms.
    map->clickFloorBtWithFloorType(1, true, [&](bool) { completed = true; });
    EXPECT_EQ(map->floorMap()->runningTransition(), nullptr);
    testsupport::waitFor([] { return false; }, 100);
    EXPECT_FALSE(completed);
    // It also sends no second points request.
    EXPECT_EQ(countSeen(kPointsOfFloor.arg(1)), 1);

    const auto before = map->mapIconViews();
    // With the current floor set to -1, floor 1 no longer counts as shown, so the switch below
    // loads and lays it out again.
    map->setCurrentFloor(-1);
    map->switchMapWithFloorType(1, false, [&](bool ok) { completed = ok; });
    ASSERT_TRUE(testsupport::waitFor([&] { return completed; }));
    EXPECT_TRUE(laidOut(1));
    EXPECT_EQ(map->mapIconViews().size(), before.size());
    // Same number of icons, but new objects.
    EXPECT_NE(map->mapIconViews().front(), before.front()) << "laid out anew";

    // A switch of its own leaves the floor buttons as they were.
    completed = false;
    map->switchMapWithFloorType(4, false, [&](bool ok) { completed = ok; });
    ASSERT_TRUE(testsupport::waitFor([&] { return completed; }));
    EXPECT_TRUE(map->floorBt(1)->isSelected());
    EXPECT_FALSE(map->floorBt(4)->isSelected());
}

TEST_F(MapTest, AFailedFloorLoadShowsThePictureAndTitlesWithoutIcons)
{
    showMap();
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    // Each row uses the next floor (2, 3, 4), so none of them is already shown when it is clicked.
    const Row rows[] = {{"code -5", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
                        {"malformed", museumserver::Fault::malformed()},
                        {"dropped", museumserver::Fault::drop()}};
    int floor = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(kPointsOfFloor.arg(floor), row.fault);
        bool completed = false;
        map->clickFloorBtWithFloorType(floor, false, [&](bool) { completed = true; });
        // The picture and the title change before the reply, so they stay even when the load
        // fails.
        EXPECT_EQ(map->floorMap()->image(),
                  platform::TiledImage::named(MapViewController::floorPictureWithFloorType(floor)));
        EXPECT_EQ(navigation->subBottomTitle(), MapViewController::getFloorNameWithFloorType(floor));
        // A message on screen marks the failure. The completion is never called and no icons
        // remain.
        ASSERT_TRUE(testsupport::waitFor([&] { return !messages().empty(); }));
        EXPECT_FALSE(completed);
        // Not even the treasure-hunt points of the floor shown before.
        EXPECT_TRUE(map->mapIconViews().empty());
        EXPECT_FALSE(map->isReadyForScreenshot());
        // settle() clears the message before the next row.
        settle();
        ++floor;
    }
}

TEST_F(MapTest, ALateReplyForAFloorNoLongerShownIsDropped)
{
    showMap();
    // Floor 2's reply is held back 400 ms, long enough to switch to floor 3 before it comes.
    museum.setFault(kPointsOfFloor.arg(2), museumserver::Fault::delay(400));
    int completions = 0;
    map->clickFloorBtWithFloorType(2, false, [&](bool) { ++completions; });
    // Waiting until floor 2's request is seen makes sure it was sent before the switch.
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kPointsOfFloor.arg(2)) == 1; }));
    map->clickFloorBtWithFloorType(3, false, [&](bool) { ++completions; });
    ASSERT_TRUE(laidOut(3));
    const QStringList floor3 = iconTitles();
    // Until the late reply of floor 2 has come and gone.
    ASSERT_TRUE(testsupport::waitFor([&] { return overlaysShowing(window.get()) == 0; }));
    clock.advance(1.0);
    EXPECT_EQ(iconTitles(), floor3);
    // Only floor 3's completion ran. The late floor 2 reply neither redrew the icons nor called
    // its own completion.
    EXPECT_EQ(completions, 1);
}

TEST_F(MapTest, ACardTapRecordsTheVisitThenOpensThePointsPage)
{
    signIn();
    showMap();
    struct Row {
        int type;
        std::function<bool()> opened;
    };
    // Type 1 opens as a child of the map. Types 0, 2 and 8 push a page onto the navigation.
    const Row rows[] = {
        {0, [&] { return std::dynamic_pointer_cast<LookStudyViewController>(navigation->topViewController()) != nullptr; }},
        {1, [&] {
             return !map->childViewControllers().empty() &&
                    std::dynamic_pointer_cast<ExhibitInfoViewController>(map->childViewControllers().back());
         }},
        {2, [&] { return std::dynamic_pointer_cast<RemoteMoviePlayer>(navigation->topViewController()) != nullptr; }},
        {8, [&] {
             return std::dynamic_pointer_cast<FineExhibitViewController>(navigation->topViewController()) != nullptr;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        auto icon = iconOfType(row.type);
        ASSERT_NE(icon, nullptr);
        map->showOneItemInMap(icon->infoItem()); // zoomed in, in the middle
        // pass lets the move and zoom finish before the icon is tapped.
        pass(1.0);
        const int visits = countSeen(kTours);
        testsupport::tap(*icon);
        // The first tap enlarges the icon into its card. The tap on the card is what opens the
        // page and sends the visit.
        clock.advance(0.3);
        ASSERT_TRUE(icon->isEnlarged());
        testsupport::tap(*icon->cardView());
        ASSERT_TRUE(testsupport::waitFor(row.opened));
        // Exactly one more visit, sent as POST, and the item is marked visited.
        EXPECT_TRUE(testsupport::waitFor([&] { return countSeen(kTours) == visits + 1; }));
        EXPECT_EQ(seen(kTours).method, "POST");
        EXPECT_TRUE(icon->infoItem()->visit());
        clock.advance(1.0);
        // Back to the map for the next row.
        if (navigation->topViewController() != map) {
            navigation->popToRootViewControllerAnimated(false);
        } else {
            Help::dismissViewController(map->childViewControllers().back());
            clock.advance(1.0);
        }
        // Closing the card and settling leaves the map as it was for the next row.
        map->closeAllIconView();
        clock.advance(0.5);
    }
}

// A card opened on an icon just below the top bar, or at a side of the
// screen, comes wholly into sight below the bar and clear of the right bar's
// buttons (where the side menu moved them, while it is open), where a finger
// reaches all of it; one that shows already leaves the map where it is.
TEST_F(MapTest, AnOpenedCardLiesWhollyInSightBelowTheTopBarAndBesideTheRightBar)
{
    showMap();
    auto icon = iconOfType(1);
    ASSERT_NE(icon, nullptr);
    const QPointF pt = icon->infoItem()->pt();
    struct Row {
        const char* name;
        QPointF pointOnScreen; // where the icon's point lies before the tap
        bool moves;
        bool menuOpen = false;
    };
    // On the right edge the card would end at 986, over the right bar, so the map must move. In
    // the middle it already fits and the offset must not change.
    const Row rows[] = {
        {"just below the bar", {512, 140}, true},
        {"at the left edge", {30, 500}, true},
        {"at the right edge", {910, 500}, true}, // the card would span 834-986
        {"in the middle", {512, 500}, false},
        {"beside the bar the side menu moved", {690, 500}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        map->showOneItemInMap(icon->infoItem());
        if (row.menuOpen)
            map->showMenu();
        pass(1.0);
        // The right bar's frame and its buttons', the floor switch jutting out of it.
        QRectF rightBar = map->rightToolBar()->convertRect(map->rightToolBar()->bounds(), nullptr);
        for (const auto& button : map->rightToolBar()->subviews())
            rightBar |= button->convertRect(button->bounds(), nullptr);
        // At the full zoom showOneItemInMap leaves, a content point p shows at p minus the offset.
        // This offset therefore puts the icon's point at pointOnScreen.
        map->mapSV()->setContentOffset(pt - row.pointOnScreen);
        const QPointF before = map->mapSV()->contentOffset();
        testsupport::tap(*icon->iconView());
        clock.advance(1.0);
        ASSERT_TRUE(icon->isEnlarged());
        const QRectF card = icon->convertRect(icon->bounds(), nullptr);
        // 110 is the lowest edge the top bar is allowed to leave the card.
        EXPECT_GE(card.top(), 110);
        EXPECT_TRUE(window->bounds().contains(card));
        EXPECT_LE(card.right(), rightBar.left());
        // The offset changes only for the rows where the card would not fit.
        EXPECT_EQ(map->mapSV()->contentOffset() != before, row.moves);
        // The bar row and the right-edge row also write snapshots for a visual check.
        if (row.pointOnScreen.y() < 200) {
            EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("MapViewController-card-below-bar.png")));
        }
        if (row.pointOnScreen.x() > 800) {
            EXPECT_TRUE(
                testsupport::writeSnapshot(*window, QStringLiteral("MapViewController-card-beside-right-bar.png")));
        }
        map->closeAllIconView();
        // The menu is hidden after every row, including rows that never opened it.
        map->hideMenu();
        clock.advance(0.5);
    }
}

TEST_F(MapTest, APointWithoutRelationRecordsAndOpensNothing)
{
    signIn();
    showMap();
    // The point has a type, a title and a place, but no relation set.
    auto bare = std::make_shared<InfoItem>();
    bare->setType(InfoItem::SpecimenType);
    bare->setTitle(QStringLiteral("无关联的点"));
    bare->setPt(QPointF(2000, 1500));
    map->addItemInMap(bare);
    // addItemInMap leaves the new icon last and already enlarged, as the asserts check.
    clock.advance(1.0);
    auto icon = map->mapIconViews().back();
    ASSERT_EQ(icon->infoItem(), bare);
    ASSERT_TRUE(icon->isEnlarged());
    const int visits = countSeen(kTours);
    testsupport::tap(*icon->cardView());
    // There is nothing to wait for, so a fixed 200 ms gives any request or page the chance to
    // appear.
    testsupport::waitFor([] { return false; }, 200);
    // No visit is sent and nothing is pushed.
    EXPECT_EQ(countSeen(kTours), visits);
    EXPECT_EQ(navigation->topViewController(), map);
    // The side menu is the map's only child: no exhibit panel came.
    for (const auto& child : map->childViewControllers())
        EXPECT_TRUE(std::dynamic_pointer_cast<MenuList>(child));
}

TEST_F(MapTest, OnePointShownComesToTheMiddleAtFullZoom)
{
    showMap();
    auto item = std::make_shared<InfoItem>();
    // The item's floor differs from the one shown, so showing it switches to floor 3 and selects
    // that floor's button.
    item->setFloorCode(model::Value(3));
    item->setPt(QPointF(2000, 1500));
    map->showOneItemInMap(item);
    clock.advance(1.0);
    EXPECT_EQ(map->currentFloor(), 3);
    EXPECT_TRUE(map->floorBt(3)->isSelected());
    EXPECT_DOUBLE_EQ(map->mapSV()->zoomScale(), 1.0);
    // The offset is the point minus (512, 384), which puts the point at the view's middle at zoom
    // 1.0.
    EXPECT_EQ(map->mapSV()->contentOffset(), QPointF(2000 - 512, 1500 - 384));
}

TEST_F(MapTest, TheFloorPanelSlidesOpenWithoutTouchesAndStaysOpenForAChoice)
{
    showMap();
    // While closed, all five floor buttons lie on one spot, (398, 28) in the bar.
    EXPECT_EQ(map->floorBar()->frame(), QRectF(565, 661, 370, 56));
    for (int type = 1; type <= 5; ++type)
        EXPECT_EQ(map->floorBt(type)->center(), QPointF(398, 28));
    testsupport::tap(*map->floorSwithBt());
    // The bar shows at once, and the whole view takes no touches while the buttons spread.
    EXPECT_EQ(map->floorBar()->alpha(), 1.0);
    EXPECT_FALSE(map->view()->isUserInteractionEnabled());
    // Touches come back between 0.48 and 0.50 s, so the spread lasts 0.5 s.
    clock.advance(0.48);
    EXPECT_FALSE(map->view()->isUserInteractionEnabled());
    clock.advance(0.02);
    EXPECT_TRUE(map->view()->isUserInteractionEnabled());
    // Buttons spread 70 points apart from 48: type n is centred at 48 + 70 × (n - 1).
    const double places[] = {48, 118, 188, 258, 328};
    for (int type = 1; type <= 5; ++type)
        EXPECT_EQ(map->floorBt(type)->frame().center(), QPointF(places[type - 1], 28)) << type;

    testsupport::tap(*map->floorBt(4));
    EXPECT_TRUE(laidOut(4));
    clock.advance(1.0);
    // Choosing a floor lays it out but keeps the panel open.
    EXPECT_EQ(map->floorBar()->alpha(), 1.0);
    EXPECT_TRUE(map->floorBt(4)->isSelected());
    EXPECT_FALSE(map->floorBt(1)->isSelected());

    testsupport::tap(*map->floorSwithBt());
    clock.advance(0.49);
    // Tapping the switch again hides the panel within 0.49 s, and touches stay on throughout.
    EXPECT_EQ(map->floorBar()->alpha(), 0.0);
    EXPECT_TRUE(map->view()->isUserInteractionEnabled());
}

TEST_F(MapTest, SnapshotOfTheMap)
{
    showMap();
    auto icon = iconOfType(InfoItem::SpecimenType);
    ASSERT_NE(icon, nullptr);
    icon->enlarge();
    map->showFloorSwitch();
    clock.advance(1.0);
    // The card shows its picture, not the one it waits with.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return icon->requestPraise()->isFinished() && icon->requestThumb()->isFinished(); }));
    const QImage shot = settledSnapshot("MapViewController-map.png");
    // A uniform image would mean nothing was drawn.
    EXPECT_FALSE(testsupport::isUniform(shot));
}

// The map as the launch shows it, against its committed image: the floor
// plan, the points' icons, the bars and buttons. The demo museum's booking
// bubbles are today's sessions by the wall clock, so none are asked for.
TEST_F(MapTest, TheMapLooksAsItsReferenceImage)
{
    withoutTheMuseumsBookings();
    showMap();
    // Tiles load as they come into view, so the test polls until the visible ones are in place.
    ASSERT_TRUE(testsupport::waitFor([&] { return map->floorMap()->loadVisibleTiles(); }));
    pass(1.0);
    EXPECT_TRUE(testsupport::looksLikeReference(window->snapshot(), QStringLiteral("map")));
}

// Points of every sort a server might send: odd places and no title are
// placed as they are, kinds the map does not draw are skipped.
TEST_F(MapTest, OddPointsArePlacedAndUnknownKindsSkipped)
{
    // The local server plays the museum here, so the points come from the JSON below.
    DataManager::shareDataManager().setServerAddress(server.url("/").toString());
    // The path is taken from the request DataManager builds for floor 1's points, so the JSON is
    // served where the map asks.
    const QByteArray points = target(DataManager::loadPointInfoWithUser(nullptr, 1, {})).toUtf8();
    server.setJson(points, R"({"code": 1, "msg": "", "result": [
        {"id": 1, "type": 0, "pointX": -300, "pointY": 99999, "positionType": 0},
        {"id": 2, "type": 1, "title": "一个很长很长很长很长很长很长很长很长很长很长很长很长的标题", "pointX": 4096, "pointY": 3726},
        {"id": 3, "type": 42, "title": "未知的点", "pointX": 100, "pointY": 100},
        {"id": 4, "type": -1, "title": "负的类型", "pointX": 200, "pointY": 200},
        {"id": 5, "type": 9, "pointX": 0, "pointY": 0}
    ]})");
    showMap();
    QStringList placed;
    for (const auto& icon : map->mapIconViews())
        placed << icon->infoItem()->sid().description();
    // Types 42 and -1 are skipped. The rest keep the server's order, and neither a missing title
    // nor an outlying place drops a point.
    EXPECT_EQ(placed, (QStringList{"1", "2", "5"}));
    // The icon is 42 × 51 with its bottom centre on the point: x = -300 - 21 = -321 and y = 99999
    // - 51 = 99948.
    EXPECT_EQ(map->mapIconViews().front()->frame(), QRectF(-321, 99948, 42, 51));
    // The point with the long title is enlarged to check that its card still draws something.
    map->mapIconViews()[1]->enlarge();
    clock.advance(1.0);
    EXPECT_FALSE(testsupport::isUniform(window->snapshot()));
}

// A point tapped while an earlier point's record is still on its way opens
// alone: the earlier request is cancelled, and its answer, let go only once
// the newer panel shows, opens nothing. The earlier point's overlay is taken
// away by the next floor's, as when the visitor is followed to another floor,
// so the second tap reaches the map.
TEST_F(MapTest, OnlyTheLastTappedPointOpensWhenAnEarlierAnswerComesLate)
{
    signIn();
    showMap();
    auto iconTitled = [&](const QString& title) -> MapIconViewPtr {
        for (const auto& icon : map->mapIconViews())
            if (icon->infoItem()->title() == title)
                return icon;
        return nullptr;
    };
    // Taps the point's icon, then its card, as a visitor opens a point.
    auto open = [&](const MapIconViewPtr& icon) {
        map->showOneItemInMap(icon->infoItem());
        pass(1.0);
        testsupport::tap(*icon);
        clock.advance(0.3);
        // false tells the caller the card never opened, so the caller's ASSERT fails instead of
        // tapping a card that is not there.
        if (!icon->isEnlarged())
            return false;
        testsupport::tap(*icon->cardView());
        return true;
    };
    auto panels = [&] {
        QList<std::shared_ptr<ExhibitInfoViewController>> found;
        for (const auto& child : map->childViewControllers())
            if (auto panel = std::dynamic_pointer_cast<ExhibitInfoViewController>(child))
                found << panel;
        return found;
    };
    // The path the museum sees for the request of a point.
    auto pathOf = [](const DataRequestPtr& request) { return request->url().path().mid(1); };
    struct Row {
        const char* first; // a point of floor 1, whose answer is held
        std::function<DataRequestPtr(const InfoItemPtr&)> request;
    };
    // Each row names a floor 1 point and builds the request its card sends. Only the path of that
    // request is used, to hold its answer.
    const Row rows[] = {
        {"霸王龙",
         [](const InfoItemPtr& item) {
             auto exhibit = std::make_shared<ExhibitItem>();
             exhibit->setSid(item->relationId());
             return DataManager::loadExhibitDetailWithExhibit(exhibit, {});
         }},
        {"宇宙的诞生", [](const InfoItemPtr& item) { return DataManager::loadRemoteVideoWithInfo(item, {}); }},
        {"恐龙时代", [](const InfoItemPtr& item) { return DataManager::loadExhibitGroupWithInfoItem(item, {}); }},
        {"霸王龙标本",
         [](const InfoItemPtr& item) { return DataManager::loadSpecimenWithSpecimenId(item->relationId(), {}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        auto first = iconTitled(QString::fromUtf8(row.first));
        ASSERT_NE(first, nullptr);
        museum.setFault(pathOf(row.request(first->infoItem())), museumserver::Fault::hold());
        ASSERT_TRUE(open(first));
        // One held request shows the first card's request reached the museum.
        ASSERT_TRUE(testsupport::waitFor([&] { return museum.heldCount() == 1; }));

        // Switching to floor 2 removes the first point's overlay, so the next tap reaches the map.
        map->clickFloorBtWithFloorType(2, false, nullptr);
        ASSERT_TRUE(laidOut(2));
        ASSERT_TRUE(testsupport::waitFor([&] { return overlaysShowing(window.get()) == 0; }));
        auto second = iconTitled(QStringLiteral("大熊猫"));
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(open(second));
        // The second point's panel shows before the held answer is released.
        ASSERT_TRUE(testsupport::waitFor([&] { return !panels().isEmpty(); }));

        museum.releaseHeld();
        // All replies have ended, including the released one, before the panels are counted.
        ASSERT_TRUE(testsupport::waitForRepliesToEnd());
        clock.advance(1.0);
        ASSERT_EQ(panels().size(), 1);
        EXPECT_EQ(panels().front()->infoItem(), second->infoItem());
        // The late answer pushed no page and added no second panel.
        EXPECT_EQ(navigation->topViewController(), map);

        // The fault is cleared before cleanup so the next row's point is not held by this one.
        museum.clearFault(pathOf(row.request(first->infoItem())));
        Help::dismissViewController(panels().front());
        clock.advance(1.0);
        map->closeAllIconView();
        // Back on floor 1 for the next row's point.
        map->clickFloorBtWithFloorType(1, false, nullptr);
        ASSERT_TRUE(laidOut(1));
        clock.advance(1.0);
    }
}

// The map going cancels the record it was loading: nothing is left to
// answer on the window it stood on.
TEST_F(MapTest, ThePointRecordOnItsWayEndsWithTheMap)
{
    signIn();
    showMap();
    MapIconViewPtr icon = iconOfType(InfoItem::ExhibitType);
    ASSERT_NE(icon, nullptr);
    // The wildcard holds every exhibit request, whatever its id.
    museum.setFault(QStringLiteral("museum/app/museum/exhibits/*"), museumserver::Fault::hold());
    map->showOneItemInMap(icon->infoItem());
    pass(1.0);
    testsupport::tap(*icon);
    clock.advance(0.3);
    ASSERT_TRUE(icon->isEnlarged());
    testsupport::tap(*icon->cardView());
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.heldCount() == 1; }));

    // The test's own references are dropped first, so the expired check shows that nothing else
    // keeps the map alive.
    icon.reset();
    window->setRootViewController(nullptr);
    const std::weak_ptr<MapViewController> gone = map;
    map.reset();
    navigation.reset();
    ASSERT_TRUE(gone.expired());
    // Held by the museum for good, the reply ends only if it was cancelled.
    EXPECT_TRUE(testsupport::waitForRepliesToEnd(5000));
    // Releasing afterwards leaves the stub with nothing held for the tests that follow.
    museum.releaseHeld();
}
