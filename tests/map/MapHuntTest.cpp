/*
 * Drives the map screen through a treasure hunt, from restoring a saved game at load to ending it
 * by a confirmed find, a miss or giving up. The fixture loads the first theme's exhibits through
 * DataManager and hands them, with a fixed task, to the map's onStartTask. It then waits until the
 * map has switched its icon filter to 10 on the first exhibit's floor. Each test then checks the
 * same shared state: the map's task and craft list, the game saved in DataManager, and how many
 * map icons carry tag 10. TearDown dismisses any popover and clears the saved game so that neither
 * carries into the next test.
 */
#include "MapTestSupport.h"

#include "app/CustomPopoverBackgroundView.h"
#include "model/Game.h"
#include "model/GameThemeItem.h"
#include "treasurehunt/GameCheckViewController.h"

namespace {

// Each call makes a new task object, so the tests check a task by its presence, not by its
// identity.
GameTaskItemPtr task1()
{
    auto task = std::make_shared<GameTaskItem>();
    task->setSid(model::Value(1));
    task->setTitle(QStringLiteral("寻找暴君"));
    task->setScore(model::Value(30));
    return task;
}

} // namespace

class MapHuntTest : public MapTest {
protected:
    void TearDown() override
    {
        // The popover is closed without animation before the base teardown runs.
        if (map && map->popover())
            map->popover()->dismissPopoverAnimated(false);
        DataManager::saveGame(nullptr);
        MapTest::TearDown();
    }

    // The exhibits of the first theme (its first task seeks exhibit 1).
    QList<InfoItemPtr> themeExhibits()
    {
        auto theme = std::make_shared<GameThemeItem>();
        theme->setSid(model::Value(1));
        // run drives the asynchronous load through to its callback. The exhibits come back
        // together with a flag, which is checked here.
        auto [infos, ok] = run<QList<InfoItemPtr>>(
            [&](DataManager::PointsCallback callback) { return DataManager::loadExhibitsWithGameTheme(theme, callback); });
        EXPECT_TRUE(ok);
        return infos;
    }

    // Counts the map icons tagged 10, the same value the icon filter takes while a hunt runs.
    // Icons with any other tag are not counted.
    int targets() const
    {
        int n = 0;
        for (const auto& icon : map->mapIconViews())
            n += icon->tag() == 10 ? 1 : 0;
        return n;
    }

    // Returns the first exhibit whose relation id is 1 when target is true, or the first whose
    // relation id is anything else when it is false. Returns nullptr when none matches.
    InfoItemPtr exhibit(const QList<InfoItemPtr>& infos, bool target) const
    {
        for (const auto& info : infos)
            if ((info->relationId().longLongValue() == 1) == target)
                return info;
        return nullptr;
    }

    // Returns null when no popover is up, or when the popover holds some other controller.
    std::shared_ptr<GameCheckViewController> panel() const
    {
        return map->popover() ? std::dynamic_pointer_cast<GameCheckViewController>(
                                    map->popover()->contentViewController())
                              : nullptr;
    }

    // Starts the hunt as the game screen's hand-off does and waits for its
    // first target's floor.
    QList<InfoItemPtr> startHunt()
    {
        const QList<InfoItemPtr> infos = themeExhibits();
        EXPECT_GE(infos.size(), 2);
        map->onStartTask(infos, task1());
        const int floor = int(infos.first()->floorCode().longLongValue());
        // Shown once the floor is laid out again: the filter turns to targets.
        EXPECT_TRUE(testsupport::waitFor([&] { return map->currentIconType() == 10; }));
        EXPECT_EQ(map->currentFloor(), floor);
        return infos;
    }
};

TEST_F(MapHuntTest, AStoredHuntIsRestoredWhenTheMapLoads)
{
    // Runs twice on one fixture: once with a saved two-target game and once with none. At the end
    // of each pass the window's root, the map and the navigation are dropped, so the next showMap
    // starts from a new map.
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "fresh installation");
        auto onFloor1 = std::make_shared<InfoItem>();
        onFloor1->setSid(model::Value(1));
        onFloor1->setFloorCode(model::Value(1));
        onFloor1->setPt(QPointF(1753, 717));
        auto onFloor2 = std::make_shared<InfoItem>();
        onFloor2->setSid(model::Value(11));
        onFloor2->setFloorCode(model::Value(2));
        onFloor2->setPt(QPointF(2815, 2734));
        if (stored) {
            auto game = std::make_shared<Game>();
            game->setGameTaskItem(task1());
            // The two targets lie on floors 1 and 2, so they never share a floor.
            game->setCraftInfos({onFloor1, onFloor2});
            DataManager::saveGame(game);
        } else {
            DataManager::saveGame(nullptr);
        }
        showMap();
        EXPECT_EQ(map->currentGameTask() != nullptr, stored);
        EXPECT_EQ(map->craftInfos().size(), stored ? 2 : 0);
        // Only the target of the floor shown stands on the map.
        EXPECT_EQ(targets(), stored ? 1 : 0);
        window->setRootViewController(nullptr);
        map.reset();
        navigation.reset();
    }
}

TEST_F(MapHuntTest, AConfirmedFindEndsTheHuntWhileThePanelStays)
{
    signIn();
    showMap();
    const QList<InfoItemPtr> infos = startHunt();
    EXPECT_EQ(map->currentIconType(), 10);
    EXPECT_TRUE(DataManager::getGame());
    // Stops the test unless some target icon is shown, because the find is later checked by this
    // count falling to 0.
    ASSERT_GT(targets(), 0);

    // exhibit(infos, true) returns the exhibit with relation id 1, the one the first task seeks,
    // so this check counts as a find.
    map->showGameCheckWithInfoItem(exhibit(infos, true), map->currentGameTask());
    ASSERT_TRUE(panel());
    EXPECT_TRUE(map->popover()->isPopoverVisible());
    EXPECT_EQ(map->popover()->popoverContentSize(), QSizeF(566, 386));
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomPopoverBackgroundView>(map->popover()->backgroundView()));
    // Centred across the map and in the part below the top bar.
    const QRectF frame = map->popover()->popoverFrame();
    EXPECT_NEAR(frame.center().x(), 512, 1);
    // In the 1024 × 768 window with the 110-point bar, the expected centre is 110 + 658 / 2 = 439.
    EXPECT_NEAR(frame.center().y(), 110 + (768 - 110) / 2.0, 1);

    // The check comes back asynchronously, so the test waits for the task to be cleared before it
    // reads the rest of the state.
    panel()->onCheckedBt();
    ASSERT_TRUE(testsupport::waitFor([&] { return !map->currentGameTask(); }));
    EXPECT_TRUE(map->craftInfos().isEmpty());
    EXPECT_FALSE(DataManager::getGame());
    EXPECT_EQ(targets(), 0);
    // Once the hunt is over, the filter returns to 99 and no icon keeps tag 10, yet the panel
    // stays up.
    EXPECT_EQ(map->currentIconType(), 99);
    EXPECT_TRUE(map->popover()->isPopoverVisible());
    // Its continue button then closes it.
    panel()->onContinue();
    // The panel is checked only after the test clock moves half a second, past its closing.
    clock.advance(0.5);
    EXPECT_FALSE(map->popover()->isPopoverVisible());
}

TEST_F(MapHuntTest, AMissKeepsTheHuntAndContinueClosesThePanel)
{
    signIn();
    showMap();
    const QList<InfoItemPtr> infos = startHunt();
    // The count before the miss. It is compared at the end to show that a miss leaves the shown
    // targets as they were.
    const int shown = targets();
    map->showGameCheckWithInfoItem(exhibit(infos, false), map->currentGameTask());
    ASSERT_TRUE(panel());
    panel()->onCheckedBt();
    // The test knows the check has come back when the button's title changes to the one waited on.
    ASSERT_TRUE(testsupport::waitFor([&] { return panel()->bt()->currentTitle() == QStringLiteral("继续任务"); }));
    panel()->onContinue();
    clock.advance(0.5);
    EXPECT_FALSE(map->popover()->isPopoverVisible());
    EXPECT_TRUE(map->currentGameTask());
    EXPECT_EQ(map->craftInfos().size(), infos.size());
    EXPECT_EQ(targets(), shown);
    EXPECT_EQ(map->currentIconType(), 10);
    EXPECT_TRUE(DataManager::getGame());
}

TEST_F(MapHuntTest, GivingUpClearsTheHuntAndAStartWithoutTargetsChangesNothing)
{
    showMap();
    // An empty target list is refused: even though a task is given, no task is set and nothing is
    // saved.
    map->onStartTask({}, task1());
    EXPECT_FALSE(map->currentGameTask());
    EXPECT_FALSE(DataManager::getGame());
    startHunt();
    // giveupGame clears the task, the saved game and the target icons without any wait, and
    // returns the filter to 99.
    map->giveupGame();
    EXPECT_FALSE(map->currentGameTask());
    EXPECT_FALSE(DataManager::getGame());
    EXPECT_EQ(targets(), 0);
    EXPECT_EQ(map->currentIconType(), 99);
}
