// The side menu and its hand-offs, the notification menu and the camera
// snapshot of the map screen.
#include "MapTestSupport.h"

#include "ConsoleCapture.h"

#include "app/CustomPopoverBackgroundView.h"
#include "app/WebPageFallback.h"
#include "app/WebViewController.h"
#include "booking/OrderViewController.h"
#include "community/DiscussViewController.h"
#include "community/PostViewController.h"
#include "exhibits/VisualSearchViewController.h"
#include "map/AlertList.h"
#include "model/Game.h"
#include "personal/SystemManagerViewController.h"
#include "routes/VisitRouteViewController.h"
#include "study/LearnBookViewController.h"
#include "treasurehunt/GameViewController.h"

#include "platform/Application.h"
#include "platform/ImagePicker.h"
#include "platform/TableViewCell.h"
#include "service/TransferWatchdog.h"

#include <QTcpServer>

namespace {

// Shared fixture for the side-menu tests. Its helpers tap a menu row and wait for the push, return
// to the map, and build exhibits placed on a given floor.
class MapMenuTest : public MapTest {
protected:
    void TearDown() override
    {
        // The image picker's scripted pick and camera setting are process-wide, so they are reset
        // here along with the saved game.
        if (map && map->popover())
            map->popover()->dismissPopoverAnimated(false);
        platform::ImagePickerController::setScriptedPick(std::nullopt);
        platform::ImagePickerController::setCameraAvailableForTesting(std::nullopt);
        DataManager::saveGame(nullptr);
        MapTest::TearDown();
    }

    std::shared_ptr<platform::ViewController> top() const { return navigation->topViewController(); }

    // The texts of the overlays showing on the window, whichever line they use.
    std::vector<QString> shown() const
    {
        return testsupport::overlayTexts(window.get(), true);
    }

    // Chooses the menu's row as a finger would, and lets the push end.
    void choose(int row)
    {
        // The table is laid out first so that its visible cells exist. The row is found by index
        // path among those cells, so it must be on screen to be chosen.
        auto table = map->menuList()->tableView();
        table->layoutIfNeeded();
        std::shared_ptr<platform::TableViewCell> cell;
        for (const auto& visible : table->visibleCells())
            if (auto path = table->indexPathForCell(visible.get()); path && path->row == row)
                cell = visible;
        ASSERT_TRUE(cell) << row;
        testsupport::tap(*cell);
        // Waits at most 100 steps of 0.1 s, stopping once another screen is on top and the
        // navigation has stopped transitioning.
        for (int i = 0; i < 100 && (top() == map || navigation->isTransitioning()); ++i)
            pass(0.1);
    }

    void backToMap()
    {
        // Pops without animation, then gives the map half a second to settle as the top screen.
        navigation->popToRootViewControllerAnimated(false);
        pass(0.5);
    }

    // The floor code is stored as text, the floor number's string, as the map receives it.
    static InfoItemPtr place(int sid, int floor, QPointF pt)
    {
        auto item = std::make_shared<InfoItem>();
        item->setSid(model::Value(sid));
        item->setTitle(QStringLiteral("展品%1").arg(sid));
        item->setFloorCode(model::Value(QString::number(floor)));
        item->setPt(pt);
        item->setType(InfoItem::ExhibitType);
        return item;
    }
};

} // namespace

TEST_F(MapMenuTest, TheBarButtonSlidesTheMenuInAndOut)
{
    showMap();
    auto panel = map->menuList()->view();
    // Closed, the 220-wide panel sits just off the right edge of the 1024-wide screen, below the
    // 110-point bar, with the 658 points under the bar as its height.
    EXPECT_EQ(panel->frame(), QRectF(1024, 110, 220, 658));
    EXPECT_EQ(map->currentNavBtStyle(), 0);
    // The panel, the right tool bar and the floor bar move together, so each is checked for the
    // same shift.
    const std::vector<std::shared_ptr<platform::View>> sliding{panel, map->rightToolBar(), map->floorBar()};

    testsupport::tap(*navigation->barButton());
    // Right after the tap the panel refuses touches; interaction returns once the half-second
    // slide has ended.
    EXPECT_FALSE(panel->isUserInteractionEnabled()) << "untouchable while it slides";
    pass(0.5);
    EXPECT_EQ(map->currentNavBtStyle(), 4);
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::CircledClose);
    // When open, each sliding view is moved left by the panel's 220-point width, and the floor bar
    // is faded out.
    for (const auto& view : sliding)
        EXPECT_EQ(view->transform(), QTransform::fromTranslate(-220, 0));
    EXPECT_TRUE(panel->isUserInteractionEnabled());
    EXPECT_EQ(map->floorBar()->alpha(), 0.0);

    // A second tap reverses this: style 0, the menu sign, and every view back at the identity
    // transform.
    testsupport::tap(*navigation->barButton());
    pass(0.5);
    EXPECT_EQ(map->currentNavBtStyle(), 0);
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Menu);
    for (const auto& view : sliding)
        EXPECT_TRUE(view->transform().isIdentity());
}

TEST_F(MapMenuTest, EachRowPushesItsScreen)
{
    showMap();
    // Two messages are set on the notification button so that the personal screen can be checked
    // to receive that same list.
    auto messages = QList<MessageItemPtr>{std::make_shared<MessageItem>(), std::make_shared<MessageItem>()};
    map->notifyBt()->setMessages(messages);
    auto task = std::make_shared<GameTaskItem>();
    // A current task is set so that the game screen, on row 5, can be checked to open with it as
    // its theme.
    map->setCurrentGameTask(task);
    map->showMenu();
    pass(0.5);
    const auto& rows = map->menuList()->datas();
    // The menu has exactly seven rows. Each is checked first by its title and then by the screen
    // it pushes.
    ASSERT_EQ(rows.size(), 7);
    const QStringList titles = {QStringLiteral("参观路线"), QStringLiteral("学习单"),   QStringLiteral("互动社区"),
                                QStringLiteral("藏品零距离"), QStringLiteral("预约查询"), QStringLiteral("寻宝游戏"),
                                QStringLiteral("我的Velbo")};
    for (int row = 0; row < 7; ++row) {
        SCOPED_TRACE(titles[row].toStdString());
        EXPECT_EQ(rows[row]->title, titles[row]);
        // Each pass starts from the map, with the panel still out from the pass before.
        choose(row);
        auto screen = top();
        ASSERT_NE(screen, map);
        // Each case checks that the map gave the pushed screen the callbacks it needs to hand
        // results back; the tests below call those callbacks.
        switch (row) {
        case 0: {
            auto routes = std::dynamic_pointer_cast<VisitRouteViewController>(screen);
            ASSERT_TRUE(routes);
            // The route screen gets a callback that reads the visitor's current location item from
            // the map.
            ASSERT_TRUE(routes->locateUser());
            EXPECT_EQ(routes->locateUser()(), map->user()->locateItem());
            break;
        }
        case 1:
            EXPECT_TRUE(std::dynamic_pointer_cast<LearnBookViewController>(screen));
            break;
        case 2:
            EXPECT_TRUE(std::dynamic_pointer_cast<DiscussViewController>(screen));
            break;
        case 3: {
            auto search = std::dynamic_pointer_cast<VisualSearchViewController>(screen);
            ASSERT_TRUE(search);
            EXPECT_TRUE(search->onLocate());
            break;
        }
        case 4: {
            auto orders = std::dynamic_pointer_cast<OrderViewController>(screen);
            ASSERT_TRUE(orders);
            EXPECT_FALSE(orders->hideSegmentBar());
            EXPECT_TRUE(orders->showInMap());
            break;
        }
        case 5: {
            auto game = std::dynamic_pointer_cast<GameViewController>(screen);
            ASSERT_TRUE(game);
            EXPECT_EQ(game->gameTheme(), task);
            EXPECT_TRUE(game->onStartTask());
            EXPECT_TRUE(game->onGiveupTask());
            break;
        }
        case 6: {
            auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(screen);
            ASSERT_TRUE(personal);
            EXPECT_EQ(personal->messages(), messages);
            EXPECT_FALSE(personal->afterSignIn()); // a sign-in there stays
            EXPECT_TRUE(personal->showInMap());
            EXPECT_TRUE(personal->showMyRoute());
            EXPECT_TRUE(personal->onLoginOut());
            break;
        }
        }
        backToMap();
        // The panel stays open; the map's button shows the close sign again.
        EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::CircledClose);
        EXPECT_EQ(map->menuList()->view()->transform(), QTransform::fromTranslate(-220, 0));
    }
}

TEST_F(MapMenuTest, ALocatedExhibitIsAddedEvenOnTheFloorShown)
{
    showMap();
    // Floors 1 and 3 each get their own exhibit, with sids 701 and 703, at the same point.
    for (int floor : {1, 3}) {
        SCOPED_TRACE(floor);
        map->showMenu();
        pass(0.5);
        choose(3);
        auto search = std::dynamic_pointer_cast<VisualSearchViewController>(top());
        ASSERT_TRUE(search);
        const InfoItemPtr found = place(700 + floor, floor, {1800, 1400});
        // onLocate is the visual search screen's hand-off. The found point is handed back before
        // the test returns to the map.
        search->onLocate()(found);
        backToMap();
        // laidOut waits until the map shows that floor. The found exhibit must then be among the
        // map's icons, matched by pointer.
        ASSERT_TRUE(laidOut(floor));
        EXPECT_TRUE(testsupport::waitFor([&] {
            const auto icons = map->mapIconViews();
            return std::any_of(icons.begin(), icons.end(),
                               [&](const MapIconViewPtr& icon) { return icon->infoItem() == found; });
        }));
    }
}

TEST_F(MapMenuTest, ABookedPlaceStopsFollowingAndShowsOnTheMap)
{
    showMap();
    // The map starts out following the visitor; a place handed back from the booking screen must
    // turn that off.
    ASSERT_TRUE(map->autoLocate());
    map->showMenu();
    pass(0.5);
    choose(4);
    auto orders = std::dynamic_pointer_cast<OrderViewController>(top());
    ASSERT_TRUE(orders);
    // The booked place is on floor 4, so the map has to change floor to show it. After one second
    // the map is on top again.
    orders->showInMap()(place(801, 4, {2200, 1500}));
    pass(1.0);
    EXPECT_EQ(top(), map);
    EXPECT_FALSE(map->autoLocate());
    EXPECT_EQ(map->currentFloor(), 4);
}

TEST_F(MapMenuTest, AStartedHuntKeepsItsTargetsAndShowsTheFirst)
{
    showMap();
    map->showMenu();
    pass(0.5);
    choose(5);
    auto game = std::dynamic_pointer_cast<GameViewController>(top());
    ASSERT_TRUE(game);
    auto task = std::make_shared<GameTaskItem>();
    // Without targets nothing changes.
    game->onStartTask()({}, task);
    EXPECT_FALSE(map->currentGameTask());
    EXPECT_FALSE(DataManager::getGame());

    // Two targets, on floors 3 and 1. The map keeps them in this order and opens on the first
    // one's floor, 3.
    const QList<InfoItemPtr> targets{place(901, 3, {1700, 1300}), place(902, 1, {1500, 1500})};
    game->onStartTask()(targets, task);
    backToMap();
    EXPECT_EQ(map->currentGameTask(), task);
    EXPECT_EQ(map->craftInfos(), targets);
    // The game is saved with both targets.
    ASSERT_TRUE(DataManager::getGame());
    EXPECT_EQ(DataManager::getGame()->craftInfos().size(), 2);
    ASSERT_TRUE(laidOut(3));
    EXPECT_EQ(map->currentIconType(), 10);

    // Giving up on the game screen ends the hunt on the map.
    map->showMenu();
    pass(0.5);
    choose(5);
    // Opened again, the game screen gets the running task as its theme. Its give-up hand-off
    // clears the map's task, the targets and the saved game without any wait.
    game = std::dynamic_pointer_cast<GameViewController>(top());
    ASSERT_TRUE(game);
    EXPECT_EQ(game->gameTheme(), task);
    game->onGiveupTask()();
    EXPECT_FALSE(map->currentGameTask());
    EXPECT_TRUE(map->craftInfos().isEmpty());
    EXPECT_FALSE(DataManager::getGame());
}

TEST_F(MapMenuTest, ThePersonalScreenDrawsASavedRouteAndASignOutEndsTheHunt)
{
    showMap();
    // A hunt is set up directly on the map, without the game screen, so that the sign-out hand-off
    // can be seen to end it.
    map->setCurrentGameTask(std::make_shared<GameTaskItem>());
    map->setCraftInfos({place(903, 2, {1600, 1600})});
    map->showMenu();
    pass(0.5);
    choose(6);
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(top());
    ASSERT_TRUE(personal);
    personal->onLoginOut()();
    EXPECT_FALSE(map->currentGameTask());
    EXPECT_TRUE(map->craftInfos().isEmpty());

    const QList<InfoItemPtr> stops{place(904, 1, {1500, 1400})};
    // A computed route needs the visitor placed by a fix.
    auto fix = std::make_shared<LocateItem>();
    fix->floorType = 1;
    fix->pt = QPointF(1500, 1500);
    // The fix puts the visitor on floor 1, near the one stop on that floor.
    map->setUserFix(fix);
    // showMyRoute hands the title and the stops to the map. After one second the map is on top and
    // no longer follows the visitor.
    personal->showMyRoute()(QStringLiteral("我的路线"), stops);
    pass(1.0);
    EXPECT_EQ(top(), map);
    EXPECT_FALSE(map->autoLocate());
    // Asked for as a computed route (stored for the path button at once).
    const auto stored = MapViewController::storedRoute();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toString(), QStringLiteral("我的路线"));
    clock.advance(3);
}

TEST_F(MapMenuTest, TheNotificationMenuHangsLeftOfTheOpenMenuAndOpensTheChosenTab)
{
    showMap();
    // With the menu closed, the notification popover is 300 × 308 and drawn with the custom
    // background. Its frame is kept to compare against the menu-open case.
    testsupport::tap(*map->notifyBt());
    pass(0.5);
    auto popover = map->popover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), QSizeF(300, 308));
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomPopoverBackgroundView>(popover->backgroundView()));
    const QRectF closed = popover->popoverFrame();
    settledSnapshot(QStringLiteral("MapViewController-notification-menu.png"));
    popover->dismissPopoverAnimated(false);

    map->showMenu();
    pass(0.5);
    // Opens the popover again, this time with the menu slid out.
    map->onNotifyBt();
    pass(0.5);
    const QRectF open = map->popover()->popoverFrame();
    // The anchor is 220 points narrower: its middle moves 110 to the left.
    EXPECT_NEAR(closed.center().x() - open.center().x(), 110, 0.5);
    EXPECT_EQ(open.top(), closed.top());

    auto list = std::dynamic_pointer_cast<AlertList>(map->popover()->contentViewController());
    ASSERT_TRUE(list);
    // The alert list has four rows. The fourth, at index 3, carries the expected title and opens
    // alert type 3.
    ASSERT_EQ(list->datas().size(), 4);
    auto cell = list->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(3, 0));
    ASSERT_TRUE(cell);
    auto title = std::dynamic_pointer_cast<platform::Label>(cell->viewWithTag(AlertList::kTitleTag));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("系统消息"));
    // Tapping that row closes the popover and pushes the personal screen with the chosen alert
    // item.
    testsupport::tap(*cell);
    pass(1.0);
    EXPECT_FALSE(map->popover()->isPopoverVisible());
    auto personal = std::dynamic_pointer_cast<SystemManagerViewController>(top());
    ASSERT_TRUE(personal);
    ASSERT_TRUE(personal->alertItem());
    EXPECT_EQ(personal->alertItem()->alertType(), 3);
}

TEST_F(MapMenuTest, TheCameraOpensTheSnapshotComposerAndThanksAfterASubmit)
{
    showMap();
    // With no camera, starting the picker returns false, and the camera button opens neither a
    // presented screen nor a popover.
    platform::ImagePickerController::setCameraAvailableForTesting(false);
    EXPECT_FALSE(map->startMediaBrowserFromViewController(map.get(), platform::ImagePickerSourceType::Camera));
    testsupport::tap(*map->cameraBt());
    pass(0.5);
    EXPECT_FALSE(map->presentedViewController());
    EXPECT_FALSE(map->popover());

    platform::ImagePickerController::setCameraAvailableForTesting(true);
    // A cancel comes back to the map with nothing opened.
    platform::ImagePickerController::setScriptedPick(platform::Image());
    testsupport::tap(*map->cameraBt());
    pass(1.0);
    EXPECT_FALSE(map->presentedViewController());
    EXPECT_FALSE(map->popover());

    // A plain 400 × 300 photo is picked. The composer must receive a non-null image from it.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 80));
    platform::ImagePickerController::setScriptedPick(platform::Image::fromQImage(photo));
    testsupport::tap(*map->cameraBt());
    // After the pick nothing stays presented, and the map shows the composer in a 754 × 332
    // popover with post type 4.
    pass(1.0);
    EXPECT_FALSE(map->presentedViewController());
    auto popover = map->popover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), QSizeF(754, 332));
    auto composer = std::dynamic_pointer_cast<PostViewController>(popover->contentViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->title(), QStringLiteral("随手拍"));
    EXPECT_EQ(composer->postType(), 4);
    EXPECT_FALSE(composer->image().isNull());
    settledSnapshot(QStringLiteral("MapViewController-snapshot-composer.png"));

    // Submitting closes the popover and shows the single expected overlay text, which is gone
    // after a further 1.5 s.
    composer->onSubmit()();
    pass(0.5);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(shown(), std::vector<QString>{QStringLiteral("谢谢您的参与!")});
    clock.advance(1.5);
    EXPECT_TRUE(shown().empty());
}

TEST_F(MapMenuTest, TheQuestionComposerAsksTheExperts)
{
    showMap();
    // The question button opens the composer with post type 3. Closing it leaves no overlay,
    // unlike a submit.
    map->onQuestionBt();
    pass(0.5);
    auto composer = std::dynamic_pointer_cast<PostViewController>(map->popover()->contentViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->title(), QStringLiteral("专家来了"));
    EXPECT_EQ(composer->postType(), 3);
    composer->onClose()();
    pass(0.5);
    EXPECT_FALSE(map->popover()->isPopoverVisible());
    EXPECT_TRUE(shown().empty());
}

TEST_F(MapMenuTest, OnlyAWebAddressOpensAsTheMuseumsSite)
{
    showMap();
    QList<QUrl> opened;
    // The open handler records each address instead of opening it and reports success. It is
    // removed at the end.
    platform::Application::shared().setOpenURLHandler([&](const QUrl& url) {
        opened << url;
        return true;
    });
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = MenuList::kWebSiteKey;
    // Each value is stored as the site and the button is pressed. Of the three, only the https one
    // reaches the handler; the file and script schemes are not opened.
    for (const char* site : {"https://museum.example.org/", "file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(site);
        defaults.setObject(QString::fromUtf8(site), key);
        map->menuList()->onOfficeWebBt();
    }
    defaults.removeObjectForKey(key);
    platform::Application::shared().setOpenURLHandler(nullptr);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://museum.example.org/"))});
    EXPECT_TRUE(map->menuList()->aboutUsBt()->isHidden());
}

// The site's setting as the bundle gives it names the demo museum on its
// usual port: it follows the server the guide runs against (stored or given
// on the command line); a site the museum set is kept.
TEST_F(MapMenuTest, TheMuseumsSiteFollowsTheServerWhileItKeepsItsDefault)
{
    showMap();
    QList<QUrl> opened;
    platform::Application::shared().setOpenURLHandler([&](const QUrl& url) {
        opened << url;
        return true;
    });
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // Each case sets the stored server, the command-line server and the stored site independently,
    // clearing any that is empty, and then presses the site button.
    const QString serverKey = QString::fromLatin1(DataManager::kServerAddressKey);
    // This is what settingForKey returns while no site is stored.
    const QString bundled = QStringLiteral("http://127.0.0.1:18080/museum/pages/index.html");
    struct Case {
        const char* name;
        QString storedServer;
        QString serverArgument;
        QString storedSite;
        QString expected;
    };
    // A site equal to the bundled one takes the server's scheme, host and port and keeps its own
    // path, so a server path such as /api/ is dropped; this holds even when that site is stored.
    // Any other stored site opens as it is. A server that is not an address leaves the bundled
    // site unchanged.
    const Case cases[] = {
        {"bundle as it came", {}, {}, {}, bundled},
        {"--server", {}, QStringLiteral("http://127.0.0.1:18180/"), {},
         QStringLiteral("http://127.0.0.1:18180/museum/pages/index.html")},
        {"the museum's server, stored", QStringLiteral("https://guide.museum.example:8443/api/"), {}, {},
         QStringLiteral("https://guide.museum.example:8443/museum/pages/index.html")},
        {"default stored as it is", {}, QStringLiteral("http://kiosk-server.example:9000/"), bundled,
         QStringLiteral("http://kiosk-server.example:9000/museum/pages/index.html")},
        {"the museum's own site", {}, QStringLiteral("http://127.0.0.1:18180/"),
         QStringLiteral("https://www.museum.example/visit"), QStringLiteral("https://www.museum.example/visit")},
        {"no web server", QStringLiteral("not an address"), {}, {}, bundled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        defaults.setObject(c.storedServer.isEmpty() ? QVariant() : QVariant(c.storedServer), serverKey);
        defaults.setArgument(c.serverArgument.isEmpty() ? QVariant() : QVariant(c.serverArgument), serverKey);
        defaults.setObject(c.storedSite.isEmpty() ? QVariant() : QVariant(c.storedSite), MenuList::kWebSiteKey);
        // settingForKey returns the stored site, or the bundled value when none is stored, so
        // following the server happens in the menu and not in the setting.
        ASSERT_EQ(DataManager::settingForKey(MenuList::kWebSiteKey), c.storedSite.isEmpty() ? bundled : c.storedSite);
        map->menuList()->onOfficeWebBt();
        EXPECT_EQ(opened, QList<QUrl>{QUrl(c.expected)}) << opened.value(0).toString().toStdString();
    }
    // Clears the argument and both stored keys so these process-wide defaults don't reach later
    // tests.
    defaults.setArgument(QVariant(), serverKey);
    defaults.removeObjectForKey(serverKey);
    defaults.removeObjectForKey(MenuList::kWebSiteKey);
    platform::Application::shared().setOpenURLHandler(nullptr);
}

// The server the guide runs against does not answer: the site's page shows
// its one readable line, not an empty white area.
TEST_F(MapMenuTest, TheMuseumsSiteOnAServerThatIsDownShowsTheReadableLine)
{
    webpagefallback::install();
    // No desktop handler is reported for any scheme, so the site has to open inside the guide.
    platform::Application::shared().setDesktopSchemeProbe([](const QString&) { return false; });
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    // The request timeout is set to 1, which shortens how long the failed load is waited on.
    defaults.setObject(1, QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
    // A port nothing listens on.
    QTcpServer closed;
    // Listening and then closing gives a local port that was free a moment ago and now has no
    // listener.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString serverKey = QString::fromLatin1(DataManager::kServerAddressKey);
    // The server is given as a command-line argument on that port, so the site follows it.
    defaults.setArgument(QStringLiteral("http://127.0.0.1:%1/").arg(port), serverKey);
    showMap();

    map->menuList()->onOfficeWebBt();
    // Waits up to 100 steps of 0.1 s for the pushed page to be on top and settled.
    for (int i = 0; i < 100 && (top() == map || navigation->isTransitioning()); ++i)
        pass(0.1);
    auto page = std::dynamic_pointer_cast<WebViewController>(top());
    ASSERT_TRUE(page);
    // The page loads the bundled path on the port where nothing listens.
    EXPECT_EQ(page->loadedURL(), QUrl(QStringLiteral("http://127.0.0.1:%1/museum/pages/index.html").arg(port)))
        << page->loadedURL().toString().toStdString();
    // waitAdvancing moves the test clock while it waits. It stops once the failure line is visible
    // inside the page and the web view is hidden.
    EXPECT_TRUE(testsupport::waitAdvancing(clock, [&] {
        const auto line = page->failureLabel();
        return line && !line->isHidden() && line->superview() && page->myWebView()->isHidden();
    }));
    EXPECT_EQ(page->failureLabel()->text(), QStringLiteral("无法打开网页，请稍后再试"));

    backToMap();
    // The argument and the timeout are cleared so that later tests use the usual server.
    defaults.setArgument(QVariant(), serverKey);
    defaults.removeObjectForKey(QString::fromLatin1(transferwatchdog::kRequestTimeoutKey));
}

// A kiosk with no browser: the museum's site shows inside the guide, whose
// back arrow returns to the map; nothing is said on the console.
TEST_F(MapMenuTest, WithoutABrowserTheMuseumsSiteOpensInsideTheGuide)
{
    webpagefallback::install();
    QStringList asked;
    // The probe records every scheme it is asked about and answers that none has a handler.
    platform::Application::shared().setDesktopSchemeProbe([&](const QString& scheme) {
        asked << scheme;
        return false;
    });
    // A page of the demo museum's own server is stored as the site, so the load stays within the
    // test.
    const QString site = museum.baseUrl() + QStringLiteral("wiki/Museum");
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(site, MenuList::kWebSiteKey);
    showMap();
    // The menu is opened with the bar button, so the site button is tapped as a finger would tap
    // it.
    testsupport::tap(*navigation->barButton());
    pass(0.5);

    testsupport::ConsoleCapture console;
    testsupport::tap(*map->menuList()->officeWebBt());
    pass(1.0);
    // Exactly one probe, for http, is made before the page opens inside the guide.
    EXPECT_EQ(asked, QStringList{QStringLiteral("http")});
    auto page = std::dynamic_pointer_cast<WebViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->loadedURL(), QUrl(site));
    // The web view fills the area below the 110-point bar: 1024 wide and 768 − 110 = 658 high. The
    // bar button turns into a back arrow.
    EXPECT_EQ(page->myWebView()->frame(), QRectF(0, 110, 1024, 658));
    EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::Back);
    // Neither the guide nor Qt's desktop services complain (the browser
    // engine's own start-up lines are another matter).
    for (const auto& line : console.lines())
        if (line.category.startsWith(QLatin1String("museum.")) || line.text.contains(QLatin1String("web browser")))
            ADD_FAILURE() << line.category.toStdString() << ": " << line.text.toStdString();

    // Tapping the back arrow returns to the map, waiting up to 100 steps of 0.1 s, and leaves the
    // map as the only screen.
    testsupport::tap(*navigation->barButton());
    for (int i = 0; i < 100 && (top() != map || navigation->isTransitioning()); ++i)
        pass(0.1);
    EXPECT_EQ(top(), map);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    defaults.removeObjectForKey(MenuList::kWebSiteKey);
}

TEST_F(MapMenuTest, SnapshotMenuOpenWithTheVisitorAndTheArea)
{
    showMap();
    // A fix on floor 1, in area type 4, places the visitor for the snapshot.
    auto fix = std::make_shared<LocateItem>();
    fix->pt = QPointF(1500, 1250);
    fix->floorType = 1;
    fix->setAreaType(4);
    map->locateUser(fix);
    auto messages = QList<MessageItemPtr>{std::make_shared<MessageItem>(), std::make_shared<MessageItem>(),
                                          std::make_shared<MessageItem>()};
    map->notifyBt()->setMessages(messages);
    // The area request is cancelled before the menu opens; the bar's area name is still expected
    // afterwards.
    map->areaRequest()->cancel();
    testsupport::tap(*navigation->barButton());
    pass(1.5);
    const QImage shot = settledSnapshot(QStringLiteral("MapViewController-menu-open.png"));
    // A uniform image would mean nothing was drawn, so the snapshot must show some variation.
    EXPECT_FALSE(testsupport::isUniform(shot));
    EXPECT_EQ(navigation->areaName(), QStringLiteral("演化之道"));
    // The notification count shows the three messages set above.
    EXPECT_EQ(map->notifyBt()->quantityLabel()->text(), QStringLiteral("3"));
}
