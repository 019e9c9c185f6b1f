#pragma once

// The map screen in the root navigation of a visible window, against the demo
// museum in-process.
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"

#include "SignInSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "map/MapViewController.h"
#include "platform/TiledImageView.h"

class MapTest : public DemoMuseumTest {
protected:
    void TearDown() override
    {
        if (window)
            window->setRootViewController(nullptr);
        map.reset();
        navigation.reset();
        testsupport::signOut();
        platform::TileCache::shared().waitForDecoding();
        DemoMuseumTest::TearDown();
    }

    // The demo museum's booking bubbles are today's coming sessions by the
    // wall clock, not the test's: from midnight to the day's last session
    // they count down on the map, a flip every second. Tests of what runs
    // on an idle map, or of bubbles of their own, ask for none.
    void withoutTheMuseumsBookings()
    {
        museum.setFault(QStringLiteral("museum/app/museum/book/*"), museumserver::Fault::empty());
    }

    // A visitor who asked to stay signed in (the map keeps them).
    static void signIn()
    {
        testsupport::signIn(1, QStringLiteral("visitor"), [](User& user) { user.isAutoLogin = true; });
    }

    // Shows the map and waits until floor 1's points are laid out and the
    // start-up zoom has ended.
    void showMap()
    {
        map = std::make_shared<MapViewController>();
        navigation = std::make_shared<CustomNavigationController>(map);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        ASSERT_TRUE(testsupport::waitFor([&] { return !map->mapIconViews().empty(); }));
        clock.advance(1.0);
    }

    // Lets time pass in small steps, so that animations started on the way
    // (an end of zoom starts the icons') run their course too.
    void pass(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.05)
            clock.advance(0.05);
    }

    // Waits until the points of `floorType` are laid out (and its picture is
    // on screen).
    bool laidOut(int floorType)
    {
        return testsupport::waitFor([&] { return map->currentFloor() == floorType && map->isReadyForScreenshot(); });
    }

    QStringList iconTitles() const
    {
        QStringList titles;
        for (const auto& icon : map->mapIconViews())
            titles << icon->infoItem()->title();
        return titles;
    }

    // The snapshot once the floor picture is sharp.
    QImage settledSnapshot(const QString& name)
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return map->floorMap()->loadVisibleTiles(); }));
        clock.advance(0.5);
        const QImage shot = window->snapshot();
        testsupport::writeSnapshot(*window, name);
        return shot;
    }

    MapIconViewPtr iconOfType(int type) const
    {
        for (const auto& icon : map->mapIconViews())
            if (icon->infoItem()->type() == type)
                return icon;
        return nullptr;
    }

    std::shared_ptr<MapViewController> map;
    std::shared_ptr<CustomNavigationController> navigation;
};
