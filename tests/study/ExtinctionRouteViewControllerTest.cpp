/*
 * Checks the extinction route map reached from the look-and-study page. The markers are placed
 * from the species list the fake museum serves, and each pulses its halo on a schedule drawn from
 * seeded random numbers. The cases cover the card a marker opens, the encyclopaedia that the
 * card's link opens, the markers' lifetime and failed list answers. openMap opens the page and
 * keeps its map controller. waitForMarkers must follow before the clock is moved, since pulse
 * times count from when the answer's handling made the markers.
 */
#include "LookStudyTestSupport.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExtinctionViewController.h"

namespace {

class ExtinctionMapTest : public LookStudyTest {
protected:
    std::shared_ptr<LookStudyViewController> openMap()
    {
        auto page = open(specimen({}), point(QStringLiteral("百年灭绝物种"), 3, 91, 20));
        map = page->extinctionRouteVC();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return early and can only be used
        // in functions returning void.
        EXPECT_TRUE(map);
        return page;
    }
    // The markers are made as the answer is handled, which a loaded machine
    // may do well after the museum has seen the request: the clock moves on
    // only once they are there, since their pulses count from their making.
    void waitForMarkers()
    {
        EXPECT_TRUE(testsupport::waitFor([&] { return !map->markers().empty(); }));
        // At least one request for the species list must have reached the fake museum before its
        // calls are settled.
        EXPECT_GE(countSeen(QStringLiteral("museum/bg/extinction")), 1);
        settleCalls();
        clock.advance(0.3);
    }
    std::shared_ptr<ExtinctionRouteViewController> map;
};

} // namespace

TEST_F(ExtinctionMapTest, MarkersSitAtTheSpeciesPointsAndPulseOnTheirOwnTimes)
{
    // The first marker pulses 1 s after it is made, the others 9 s after;
    // the first pulse swells to (13 mod 13 + 12) / 10 = 1.2 and the next
    // comes (57 mod 100 + 30) / 10 = 8.7 s later.
    seedRandom({1, 9, 9, 9, 9, 9, 9, 9, 13, 57});
    auto page = openMap();
    waitForMarkers();
    const auto markers = map->markers();
    ASSERT_EQ(markers.size(), 8u);
    EXPECT_EQ(markers[0]->center(), QPointF(600, 900)); // server (1200, 1800)
    EXPECT_EQ(markers[0]->frame().size(), QSizeF(44, 44));
    EXPECT_EQ(markers[0]->extinctionItem()->name(), QStringLiteral("渡渡鸟"));
    EXPECT_DOUBLE_EQ(markers[0]->halo()->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(markers[0]->dot()->alpha(), 0.4);
    EXPECT_DOUBLE_EQ(map->sv()->maximumZoomScale(), 3.0);

    const QString key = QStringLiteral("halo");
    double waited = 0;
    // Steps 0.01 s at a time, up to 2 s, until the halo animation appears; the time waited says
    // when the pulse began.
    while (!markers[0]->halo()->animationForKey(key) && waited < 2.0) {
        clock.advance(0.01);
        waited += 0.01;
    }
    EXPECT_NEAR(waited, 0.7, 0.05); // 1 s after its making, 0.3 s of which had passed
    // The second marker's first pulse is 9 s off, so it has none yet.
    EXPECT_EQ(markers[1]->halo()->animationForKey(key), nullptr);

    // 1.25 s into the pulse, the halo is near full alpha and its horizontal scale is midway
    // between 0.5 and the 1.2 swell.
    clock.advance(1.25);
    EXPECT_NEAR(markers[0]->halo()->presentation().alpha, 1.0, 0.02);
    EXPECT_NEAR(markers[0]->halo()->presentation().transform.m11(), (0.5 + 1.2) / 2, 0.01);
    snapshot(QStringLiteral("ExtinctionRouteViewController-pulse.png"));
    // With the second that snapshot() moved, 2.51 s have passed since the pulse began; it has
    // ended and the halo is hidden again.
    clock.advance(0.26);
    EXPECT_EQ(markers[0]->halo()->animationForKey(key), nullptr);
    EXPECT_DOUBLE_EQ(markers[0]->halo()->presentation().alpha, 0.0);

    // snapshot() moved the clock 1 s: the pulse began 2.51 s ago.
    clock.advance(8.7 - 2.51 - 0.1);
    EXPECT_EQ(markers[0]->halo()->animationForKey(key), nullptr);
    clock.advance(0.2);
    EXPECT_NE(markers[0]->halo()->animationForKey(key), nullptr);
}

TEST_F(ExtinctionMapTest, NoMarkerOutlivesTheMap)
{
    std::vector<std::weak_ptr<ExtinctionButton>> markers;
    {
        auto page = openMap();
        waitForMarkers();
        for (const auto& marker : map->markers())
            markers.push_back(marker);
        pop();
        // The fixture's own reference would otherwise keep the map and its markers alive.
        map.reset();
    }
    clock.advance(30.0); // their pulses would have come
    for (const auto& marker : markers)
        EXPECT_TRUE(marker.expired());
}

TEST_F(ExtinctionMapTest, TheCardOpensBelowItsMarkerAndItsLinkOpensTheEncyclopaedia)
{
    auto page = openMap();
    waitForMarkers();
    auto marker = map->markers().front();
    map->sv()->setZoomScale(3.0);
    map->onExtinctionBt(*marker);
    clock.advance(0.5);
    ASSERT_TRUE(map->popover() && map->popover()->isPopoverVisible());
    auto card = std::dynamic_pointer_cast<ExtinctionViewController>(map->popover()->contentViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(map->popover()->popoverContentSize(), card->view()->bounds().size());
    // The marker's size in window space is three times its frame, so it is scaled with the zoomed
    // content.
    EXPECT_EQ(marker->frame().size() * 3, marker->convertRect(marker->bounds(), nullptr).size());

    testsupport::tap(*card->urlBt());
    EXPECT_FALSE(map->popover()->isPopoverVisible()); // closed at once
    std::shared_ptr<ExhibitInfoViewController> panel;
    // Each child overwrites panel, so the check passes only if the last child is the info panel.
    for (const auto& child : map->childViewControllers())
        panel = std::dynamic_pointer_cast<ExhibitInfoViewController>(child);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->searchKey(), QStringLiteral("渡渡鸟"));
    clock.advance(0.3);
    // 0.3 s after the panel opens, the page's study button has moved 100 points right; going back
    // through the bar button returns it to no transform.
    EXPECT_EQ(page->showStudyBtn()->transform(), QTransform::fromTranslate(100, 0));
    clock.advance(1.0);
    snapshot(QStringLiteral("ExtinctionRouteViewController-encyclopaedia.png"));

    ASSERT_NE(navigation->barButton(), nullptr);
    testsupport::tap(*navigation->barButton());
    clock.advance(1.0);
    EXPECT_TRUE(page->showStudyBtn()->transform().isIdentity());
}

// Whichever marker is tapped, the card lies below the top bar: the area's
// names there stay in sight.
TEST_F(ExtinctionMapTest, EveryCardLiesBelowTheTopBar)
{
    // The names are set so that the English label exists and its window frame can be compared with
    // each card.
    navigation->setAreaName(QStringLiteral("未来之路"));
    navigation->setAreaEnName(QStringLiteral("FUTURE PATHWAYS"));
    openMap();
    waitForMarkers();
    const auto english = navigation->areaEnNameLabel();
    ASSERT_TRUE(english);
    const QRectF englishFrame = english->convertRect(english->bounds(), nullptr);
    const QRectF windowRect = window->bounds();
    int inSight = 0;
    for (const auto& marker : map->markers()) {
        const QRectF at = marker->convertRect(marker->bounds(), nullptr);
        // Markers outside the window or under the 110-point top bar are not tapped.
        if (!windowRect.contains(at.center()) || at.center().y() < 110)
            continue;
        ++inSight;
        SCOPED_TRACE(at.center().y());
        map->onExtinctionBt(*marker);
        clock.advance(0.5);
        ASSERT_TRUE(map->popover() && map->popover()->isPopoverVisible());
        const QRectF card = map->popover()->popoverFrame();
        EXPECT_GE(card.top(), 110);
        EXPECT_FALSE(card.intersects(englishFrame));
        EXPECT_TRUE(windowRect.contains(card));
        if (inSight == 1)
            snapshot(QStringLiteral("ExtinctionRouteViewController-card.png"));
        // Closing without animation lets the next marker's card open at once.
        map->popover()->dismissPopoverAnimated(false);
    }
    // Requires at least two markers in sight, so the loop did not skip them all.
    EXPECT_GE(inSight, 2);
}

TEST_F(ExtinctionMapTest, ABadSpeciesListLeavesABareMap)
{
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    const Row rows[] = {{"code", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
                        {"malformed", museumserver::Fault::malformed()},
                        {"dropped", museumserver::Fault::drop()},
                        {"empty", museumserver::Fault::empty()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(QStringLiteral("museum/bg/extinction"), row.fault);
        auto page = openMap();
        // Waits on the map's own list request, then another second, before checking that no marker
        // was made.
        waitForRequest(map->requstExtinction());
        clock.advance(1.0);
        EXPECT_TRUE(map->markers().empty());
        // Popping the page and clearing the fault give the next row a fresh page and a working
        // server.
        pop();
        museum.clearFaults();
    }
}
