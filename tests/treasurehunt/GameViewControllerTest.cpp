/*
 * Drives the game screen as the map pushes it, against the fake museum server, and checks its
 * theme buttons, task grid, task popups, hunt start and give-up, and request handling. open()
 * pushes the screen, optionally with a running task, and records what the start and give-up
 * callbacks hand out. It then waits until both the theme buttons and the first theme's task views
 * exist. The helpers find task views by tag 99 in the task scroll view, find each view's
 * TaskButton and badge image, and step the test clock through the fades. A test that signs in must
 * do so before open(), because the first task list is requested while the screen opens.
 */
#include "HuntTestSupport.h"

#include "personal/SystemManagerViewController.h"
#include "treasurehunt/GameViewController.h"

#include "platform/ImageView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class GameViewControllerTest : public HuntTest {
protected:
    // Pushes the screen as the map does and waits for the first theme's
    // tasks.
    std::shared_ptr<GameViewController> open(const GameTaskItemPtr& running = nullptr)
    {
        auto screen = std::make_shared<GameViewController>(QStringLiteral("GameViewController"), running);
        // Each start replaces startedExhibits and appends one task, so startedTasks.size() counts
        // how many starts reached the map.
        screen->setOnStartTask([this](QList<InfoItemPtr> exhibits, GameTaskItemPtr started) {
            startedExhibits = exhibits;
            startedTasks.push_back(started);
        });
        screen->setOnGiveupTask([this] { ++giveups; });
        navigation->pushViewController(screen, false);
        // Waits for the theme buttons and the task views together, because the task views only
        // come after the theme list.
        EXPECT_TRUE(waitAndAdvance([&] { return !screen->themeButtons().empty() && !taskViews(*screen).empty(); }));
        clock.advance(0.3); // the task area fades back in
        return screen;
    }

    // Only subviews tagged 99 count as task views, kept in subview order, which is the grid order
    // the layout tests check.
    static std::vector<std::shared_ptr<platform::View>> taskViews(const GameViewController& screen)
    {
        std::vector<std::shared_ptr<platform::View>> views;
        for (const auto& view : screen.taskSV()->subviews()) {
            if (view->tag() == 99)
                views.push_back(view);
        }
        return views;
    }
    // Returns the first TaskButton among the subviews, or null if there is none.
    static std::shared_ptr<TaskButton> taskButton(const platform::View& taskView)
    {
        for (const auto& view : taskView.subviews()) {
            if (auto button = std::dynamic_pointer_cast<TaskButton>(view))
                return button;
        }
        return nullptr;
    }
    static bool hasBadge(const platform::View& taskView)
    {
        for (const auto& view : taskView.subviews()) {
            auto image = std::dynamic_pointer_cast<platform::ImageView>(view);
            // The TaskButton is excluded, so only a separate image with a picture counts as the
            // completed badge.
            if (image && !std::dynamic_pointer_cast<TaskButton>(view) && !image->image().isNull())
                return true;
        }
        return false;
    }

    // Chooses the theme at `index` and waits for its tasks.
    void chooseTheme(const GameViewController& screen, int index, int expectedViews)
    {
        // Waits 0.3 s for the old tasks to fade out, then for the expected number of views, then
        // 0.3 s for the new ones to fade in.
        testsupport::tap(*screen.themeButtons().at(std::size_t(index)));
        clock.advance(0.3);
        EXPECT_TRUE(waitAndAdvance([&] { return int(taskViews(screen).size()) == expectedViews; }));
        clock.advance(0.3);
    }

    // Taps the task at `index` and lets its popup fade in.
    std::shared_ptr<GameDetailViewController> openTask(GameViewController& screen, int index)
    {
        testsupport::tap(*taskButton(*taskViews(screen).at(std::size_t(index))));
        // The detail controller is read right after the tap, before its popup has faded in.
        auto detail = screen.detailViewController();
        clock.advance(0.5);
        return detail;
    }

    bool giveupShown(const GameViewController& screen) const
    {
        // The give-up button counts as shown only at the identity transform; hidden, it is moved
        // 500 points right.
        return screen.giveupBt()->transform().isIdentity();
    }

    QList<InfoItemPtr> startedExhibits;
    std::vector<GameTaskItemPtr> startedTasks;
    int giveups = 0;
};

} // namespace

TEST_F(GameViewControllerTest, EachThemeShowsAtMostSixTasksAndCountsTheCompletedOnes)
{
    signIn();
    auto screen = open();
    ASSERT_EQ(screen->themeButtons().size(), 4u);
    // Four theme buttons, each 101 wide.
    EXPECT_EQ(screen->themeSV()->contentSize().width(), 4 * 101);
    struct Row {
        int theme;
        int views;
        const char* count;
        std::vector<bool> completed;
    } rows[] = {
        {3, 6, "2 / 9", {false, true, false, false, true, false}}, // the seventh to ninth stay out
        {1, 3, "1 / 3", {true, false, false}},
        {2, 2, "0 / 2", {false, false}},
        {0, 4, "1 / 4", {true, false, false, false}},
    };
    // The rows end on theme 0, which is why the colour check below expects the first button in the
    // accent colour.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        chooseTheme(*screen, row.theme, row.views);
        EXPECT_EQ(screen->currentTheme(), screen->themeButtons()[std::size_t(row.theme)]->theme());
        EXPECT_EQ(screen->completeTaskLabel()->text(), QString::fromLatin1(row.count));
        const auto views = taskViews(*screen);
        ASSERT_EQ(views.size(), row.completed.size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(hasBadge(*views[i]), row.completed[i]);
            // A completed task has a badge, a disabled button and no lock; an open task has the
            // reverse.
            EXPECT_EQ(taskButton(*views[i])->isEnabled(), !row.completed[i]);
            EXPECT_EQ(taskButton(*views[i])->lockImageView() == nullptr, row.completed[i]);
        }
    }
    // The chosen theme in the accent colour, the others white.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(screen->themeButtons()[i]->backgroundColor(), i == 0 ? QColor(142, 227, 220) : QColor(Qt::white));
}

TEST_F(GameViewControllerTest, TasksFillThreeColumnsOfTwoRows)
{
    auto screen = open(); // nobody signed in: nothing completed
    EXPECT_EQ(screen->completeTaskLabel()->text(), QStringLiteral("0 / 4"));
    // Without a signed-in user, the task list is asked for with no query at all.
    EXPECT_TRUE(seen("museum/app/museum/games/1/taskList").query.isEmpty());
    // Columns sit at x 113, 301.5 and 490, 188.5 apart; the second row starts at y 251, 20 below a
    // 231-high view.
    const QPointF four[] = {{113, 0}, {301.5, 0}, {490, 0}, {113, 251}};
    auto views = taskViews(*screen);
    ASSERT_EQ(views.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(views[i]->frame(), QRectF(four[i], QSizeF(151, 231)));
        EXPECT_EQ(taskButton(*views[i])->frame(), QRectF(0, 0, 151, 151));
    }

    chooseTheme(*screen, 3, 6);
    views = taskViews(*screen);
    // The fifth and sixth tasks fill the second row's middle and right columns.
    EXPECT_EQ(views[4]->frame().topLeft(), QPointF(301.5, 251));
    EXPECT_EQ(views[5]->frame().topLeft(), QPointF(490, 251));
}

TEST_F(GameViewControllerTest, TheTopBarsBackArrowGoesBackToTheMap)
{
    auto screen = open();
    auto arrow = navigation->barButton();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->buttonStyle(), platform::BarButtonStyle::Back);
    testsupport::tap(*arrow);
    clock.advance(1);
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(GameViewControllerTest, TappingTheChosenThemeAgainSendsNoRequest)
{
    auto screen = open();
    // Tapping the theme already chosen neither requests its tasks again nor changes the four
    // views.
    const int asked = countSeen("museum/app/museum/games/1/taskList");
    testsupport::tap(*screen->themeButtons()[0]);
    clock.advance(1);
    testsupport::waitFor([] { return false; }, 100);
    EXPECT_EQ(countSeen("museum/app/museum/games/1/taskList"), asked);
    EXPECT_EQ(taskViews(*screen).size(), 4u);
}

TEST_F(GameViewControllerTest, AQuickSwitchEndsOnTheThemeChosenLast)
{
    auto screen = open();
    testsupport::tap(*screen->themeButtons()[1]);
    clock.advance(0.1); // mid-fade
    // The second tap comes while the first fade is still running; the screen must end on theme sid
    // 3 with its two tasks, fully visible.
    testsupport::tap(*screen->themeButtons()[2]);
    clock.advance(0.3);
    ASSERT_TRUE(waitAndAdvance([&] { return taskViews(*screen).size() == 2; }));
    clock.advance(1);
    testsupport::waitFor([] { return false; }, 100);
    EXPECT_EQ(screen->currentTheme()->sid().intValue(), 3);
    EXPECT_EQ(taskViews(*screen).size(), 2u);
    EXPECT_EQ(screen->taskSV()->alpha(), 1.0);
}

TEST_F(GameViewControllerTest, ThePopupOpensBelowItsTaskWithItsPanelOnScreen)
{
    auto screen = open();
    chooseTheme(*screen, 3, 6);
    const double taskWidth = screen->taskSV()->bounds().width();
    struct Row {
        int task;
        const char* where;
        bool raised;
    } rows[] = {{0, "left", false}, {1, "middle", false}, {2, "right", false}, {3, "left", true}, {4, "middle", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.task);
        auto button = taskButton(*taskViews(*screen)[std::size_t(row.task)]);
        // The button's centre in the screen view's coordinates, which is where the popup and panel
        // positions are measured.
        const QPointF p = screen->view()->convertPointFromView(button->center(), button->superview());
        testsupport::tap(*button);
        auto detail = screen->detailViewController();
        ASSERT_TRUE(detail);
        auto popup = detail->view();
        ASSERT_EQ(screen->dimmingLayer()->superview(), screen->contentView().get());
        clock.advance(0.05);
        EXPECT_EQ(popup->presentation().alpha > 0.0, !row.raised); // waits 0.1 s when raised
        clock.advance(0.45);
        EXPECT_EQ(popup->presentation().alpha, 1.0);
        EXPECT_DOUBLE_EQ(screen->dimmingLayer()->alpha(), 0.3);

        // The popup's centre is 117 below the button's, less the 100 the grid scrolled for the
        // second row.
        EXPECT_EQ(popup->center(), QPointF(p.x(), p.y() + 117 - (row.raised ? 100 : 0)));
        EXPECT_EQ(screen->taskSV()->contentOffset(), QPointF(0, row.raised ? 100 : 0));
        // The panel is kept 8 points inside the task area at the left and right columns and
        // centred on the button in the middle one.
        const QRectF panel = detail->contentView()->convertRect(detail->contentView()->bounds(), screen->view().get());
        if (QString::fromLatin1(row.where) == "left")
            EXPECT_DOUBLE_EQ(panel.left(), 8);
        else if (QString::fromLatin1(row.where) == "right")
            EXPECT_DOUBLE_EQ(panel.right(), taskWidth - 8);
        else
            EXPECT_DOUBLE_EQ(panel.center().x(), p.x());

        // Closing must remove the popup, its child controller and the dimming layer, and scroll
        // the grid back, within 0.6 s.
        detail->onCloseBt();
        clock.advance(0.6);
        EXPECT_EQ(popup->superview(), nullptr);
        EXPECT_TRUE(screen->childViewControllers().empty());
        EXPECT_EQ(screen->dimmingLayer(), nullptr);
        EXPECT_EQ(screen->taskSV()->contentOffset(), QPointF(0, 0));
    }
}

TEST_F(GameViewControllerTest, StartingAsksForTheExhibitsThenTheStartThenHandsThemToTheMap)
{
    signIn();
    // A start time two hours back, which the new start must replace.
    storeStopwatchStart(2 * 3600); // left over from an earlier hunt
    auto screen = open();
    // The second task of theme 1 has sid 2, hence the games/2/start path below.
    auto detail = openTask(*screen, 1);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->startBt()->currentTitle(), QStringLiteral("开始寻宝"));
    EXPECT_EQ(detail->detailTextView()->text(), QStringLiteral("它的脖子长度几乎是身体的一半。"));
    testsupport::tap(*detail->startBt());
    ASSERT_TRUE(waitAndAdvance([&] { return !startedTasks.empty(); }));

    EXPECT_EQ(seen("museum/app/museum/games/2/start").query, (QMap<QString, QString>{{"userId", "1"}}));
    // The theme's exhibits are fetched exactly once before the start request.
    EXPECT_EQ(countSeen("museum/app/museum/games/1/exhibitList"), 1);
    ASSERT_EQ(startedTasks.size(), 1u);
    EXPECT_EQ(startedTasks[0]->sid().intValue(), 2);
    EXPECT_EQ(startedExhibits.size(), 5);
    // The new hunt counts from its start.
    EXPECT_NEAR(stopwatchStart(), clock.now(), 0.5);
    clock.advance(1);
    // After a start, the screen goes back to the map within a second.
    EXPECT_EQ(navigation->topViewController(), root);
}

TEST_F(GameViewControllerTest, AFailedOrRefusedStartLeavesTheScreenAndTheStopwatch)
{
    signIn();
    struct Row {
        const char* path;
        museumserver::Fault fault;
        bool startAsked;
        bool message;
    } rows[] = {
        {"museum/app/museum/games/1/exhibitList", museumserver::Fault::withCode(-5, "维护中"), false, true},
        {"museum/app/museum/games/1/exhibitList", museumserver::Fault::malformed(), false, true},
        {"museum/app/museum/games/1/exhibitList", museumserver::Fault::drop(), false, true},
        {"museum/app/museum/games/2/start", museumserver::Fault::withCode(-1, "任务不存在"), true, false},
        {"museum/app/museum/games/2/start", museumserver::Fault::malformed(), true, false},
        {"museum/app/museum/games/2/start", museumserver::Fault::drop(), true, false},
    };
    auto screen = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        museum.setFault(QString::fromLatin1(row.path), row.fault);
        const int starts = countSeen("museum/app/museum/games/2/start");
        const int asked = countSeen(QString::fromLatin1(row.path));
        auto detail = openTask(*screen, 1);
        testsupport::tap(*detail->startBt());
        // Waits until the faulted path has been asked for again in this row.
        ASSERT_TRUE(waitAndAdvance([&] { return countSeen(QString::fromLatin1(row.path)) > asked; }));
        // The answer (or the dropped connection) reaches the screen.
        testsupport::waitFor([] { return false; }, 300);
        clock.advance(0.5);
        EXPECT_EQ(countSeen("museum/app/museum/games/2/start") > starts, row.startAsked);
        EXPECT_EQ(!messages().empty(), row.message);
        EXPECT_TRUE(startedTasks.empty());
        // The stopwatch is still unset: neither this row nor signing in stored a start time.
        EXPECT_FALSE(stopwatchStored());
        EXPECT_EQ(navigation->topViewController(), screen);
        museum.clearFaults();
        clock.advance(3);
    }
}

TEST_F(GameViewControllerTest, ARunningHuntPicksItsThemeAndShowsGiveupAndTheTime)
{
    signIn();
    storeHunt(task(8, 3));
    // The argument is seconds before now: 2:00:05 shows as 2 hours and 0 minutes.
    storeStopwatchStart(2 * 3600 + 5);
    auto screen = open(task(8, 3));
    EXPECT_EQ(screen->currentTheme()->sid().intValue(), 3);
    // A running task of theme 3 chooses the third theme button and gives it the accent colour.
    EXPECT_EQ(screen->themeButtons()[2]->backgroundColor(), QColor(142, 227, 220));
    EXPECT_EQ(taskViews(*screen).size(), 2u);
    EXPECT_TRUE(giveupShown(*screen));
    EXPECT_EQ(screen->stopwatchView()->hourView()->value(), 2);
    EXPECT_EQ(screen->stopwatchView()->minuteView()->value(), 0);

    // Giving up: the stopwatch stops, the map is told, the tasks stay.
    testsupport::tap(*screen->giveupBt());
    clock.advance(0.3);
    EXPECT_EQ(giveups, 1);
    EXPECT_FALSE(stopwatchStored());
    EXPECT_FALSE(giveupShown(*screen));
    EXPECT_EQ(screen->giveupBt()->transform(), QTransform::fromTranslate(500, 0));
    EXPECT_EQ(taskViews(*screen).size(), 2u);
}

TEST_F(GameViewControllerTest, WithoutAStoredHuntTheStaleStartTimeGoes)
{
    struct Row {
        // Three ways of having no stored hunt while a running task is still passed in; each one
        // must clear the 300 s start time and call no give-up.
        const char* what;
        std::function<void()> store;
    } rows[] = {
        {"a find ended the hunt on the map", [] {}},
        {"the stored hunt cannot be read",
         [] { defaults().setObject(QByteArray("not an archive"), QString::fromLatin1(DataManager::kGameTaskKey)); }},
        {"a stored hunt without a task", [] { DataManager::saveGame(std::make_shared<Game>()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.store();
        storeStopwatchStart(300);
        auto screen = open(task(8, 3));
        EXPECT_FALSE(giveupShown(*screen));
        EXPECT_FALSE(stopwatchStored());
        EXPECT_EQ(giveups, 0);
        // Pops the screen so the next row opens a fresh one.
        navigation->popViewControllerAnimated(false);
        clock.advance(1);
    }
}

TEST_F(GameViewControllerTest, ARunningTaskWhoseThemeIsGoneEndsTheHunt)
{
    storeHunt(task(40, 77));
    storeStopwatchStart(60);
    auto screen = open(task(40, 77));
    // Theme 77 is not in the list, so the screen falls back to theme sid 1, clears the stored game
    // and calls give-up once.
    EXPECT_EQ(screen->currentTheme()->sid().intValue(), 1);
    EXPECT_EQ(DataManager::getGame(), nullptr);
    EXPECT_EQ(giveups, 1);
    EXPECT_FALSE(stopwatchStored());
    EXPECT_FALSE(giveupShown(*screen));
}

TEST_F(GameViewControllerTest, AnEmptyThemeListShowsNothingAndKeepsTheHunt)
{
    // Uses the plain test server instead of the fake museum server, answering the theme list with
    // an empty result.
    DataManager::shareDataManager().setServerAddress(server.url(QStringLiteral("/")).toString());
    server.setJson("/museum/app/museum/games/themes", R"({"code":1,"msg":"","result":[]})");
    storeHunt(task(8, 3));
    auto screen = std::make_shared<GameViewController>(QStringLiteral("GameViewController"), task(8, 3));
    screen->setOnGiveupTask([this] { ++giveups; });
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(waitAndAdvance([&] { return server.total() > 0 && !screen->contentView()->subviews().empty(); }));
    testsupport::waitFor([] { return false; }, 200);
    clock.advance(1);
    EXPECT_TRUE(screen->themeButtons().empty());
    EXPECT_EQ(screen->currentTheme(), nullptr);
    EXPECT_TRUE(taskViews(*screen).empty());
    // An empty theme list is not taken as the running task's theme being gone: the hunt stays
    // stored and no give-up is called.
    EXPECT_NE(DataManager::getGame(), nullptr);
    EXPECT_EQ(giveups, 0);
}

TEST_F(GameViewControllerTest, AVisitorNotSignedInIsSentToSignInAndTheTasksReloadAfterwards)
{
    auto screen = open();
    auto detail = openTask(*screen, 1);
    EXPECT_EQ(detail->startBt()->currentTitle(), QStringLiteral("请先登入"));
    const int asked = countSeen("museum/app/museum/games/1/taskList");
    testsupport::tap(*detail->startBt());
    // At once, without waiting for the popup to fade.
    auto manager = std::dynamic_pointer_cast<SystemManagerViewController>(navigation->topViewController());
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->afterSignIn());
    clock.advance(1);
    EXPECT_TRUE(screen->childViewControllers().empty());
    EXPECT_EQ(screen->taskSV()->contentOffset(), QPointF(0, 0));

    // What the personal screen does after a successful sign-in.
    signIn();
    // Running the stored after-sign-in callback, then popping back, reloads the theme's tasks for
    // user 1, so the count becomes 1 / 4.
    manager->afterSignIn()();
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(waitAndAdvance([&] { return countSeen("museum/app/museum/games/1/taskList") > asked; }));
    ASSERT_TRUE(waitAndAdvance([&] { return screen->completeTaskLabel()->text() == QStringLiteral("1 / 4"); }));
    EXPECT_EQ(seen("museum/app/museum/games/1/taskList").query, (QMap<QString, QString>{{"userId", "1"}}));
}

TEST_F(GameViewControllerTest, FailedTaskListsLeaveTheCountAsItWas)
{
    signIn();
    auto screen = open();
    const museumserver::Fault faults[] = {museumserver::Fault::withCode(-5, "维护中"), museumserver::Fault::malformed(),
                                          museumserver::Fault::drop()};
    for (const auto& fault : faults) {
        // The second theme button requests games/2/taskList.
        museum.setFault(QStringLiteral("museum/app/museum/games/2/taskList"), fault);
        const int asked = countSeen("museum/app/museum/games/2/taskList");
        testsupport::tap(*screen->themeButtons()[1]);
        ASSERT_TRUE(waitAndAdvance([&] { return countSeen("museum/app/museum/games/2/taskList") > asked; }));
        testsupport::waitFor([] { return false; }, 200);
        clock.advance(0.5);
        EXPECT_TRUE(taskViews(*screen).empty());
        // A failed list empties the grid but keeps the count from theme 0.
        EXPECT_EQ(screen->completeTaskLabel()->text(), QStringLiteral("1 / 4"));
        EXPECT_FALSE(messages().empty());
        // Back to the first theme, for the next row.
        museum.clearFaults();
        clock.advance(3);
        chooseTheme(*screen, 0, 4);
    }
}

TEST_F(GameViewControllerTest, PicturesThatDoNotLoadKeepThePlaceholderAndTheLock)
{
    // Only task 2's picture fails, so views[2] getting a blur view shows the other pictures have
    // loaded.
    museum.setFault(QStringLiteral("museum/upload/game/task-2.jpg"), museumserver::Fault::drop());
    auto screen = open();
    auto views = taskViews(*screen);
    ASSERT_TRUE(waitAndAdvance([&] { return taskButton(*views[2])->blurImageView() != nullptr; }));
    testsupport::waitFor([] { return false; }, 200);
    auto failed = taskButton(*views[1]);
    EXPECT_EQ(failed->blurImageView(), nullptr);
    ASSERT_NE(failed->lockImageView(), nullptr);
    EXPECT_TRUE(failed->blurImage().isNull());
    EXPECT_TRUE(messages().empty());
    auto detail = openTask(*screen, 1);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->blurImageView(), nullptr);
}

TEST_F(GameViewControllerTest, SnapshotOfLockedAndCompletedTasks)
{
    signIn();
    storeHunt(task(12, 4));
    // The snapshots are taken at set times after the stopwatch started, half
    // a second past its tick: it reads 1:02:06, then 1:02:07, however far
    // the waits below move the clock on (10 s each at most).
    const double started = clock.now();
    storeStopwatchStart(3705);
    auto screen = open(task(12, 4));
    auto views = taskViews(*screen);
    ASSERT_EQ(views.size(), 6u);
    // The locked tasks show their blurred pictures, the completed ones theirs.
    ASSERT_TRUE(waitAndAdvance([&] {
        // Tasks 0, 2, 3 and 5 are locked and need their blurred picture; tasks 1 and 4 are
        // completed and need their picture request finished.
        for (std::size_t i : {0u, 2u, 3u, 5u}) {
            if (!taskButton(*views[i])->blurImageView())
                return false;
        }
        for (std::size_t i : {1u, 4u}) {
            const DataRequestPtr& picture = taskButton(*views[i])->request();
            if (!picture || !picture->isFinished())
                return false;
        }
        return true;
    }));
    clock.advance(1);
    // The clock cannot go back, so the waits must not already be past the 21.5 s mark.
    ASSERT_LE(clock.now(), started + 21.5);
    clock.advance(started + 21.5 - clock.now());
    const QImage shot = window->snapshot(1.0);
    // A uniform snapshot would mean nothing was drawn.
    EXPECT_FALSE(testsupport::isUniform(shot));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GameViewController-tasks.png")));

    openTask(*screen, 3);
    clock.advance(started + 22.5 - clock.now());
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("GameViewController-popup.png")));
}

TEST_F(GameViewControllerTest, AFailedThemeListShowsTheMessageAndNothingElse)
{
    const museumserver::Fault faults[] = {museumserver::Fault::withCode(-5, "维护中"), museumserver::Fault::malformed(),
                                          museumserver::Fault::drop()};
    for (const auto& fault : faults) {
        museum.setFault(QStringLiteral("museum/app/museum/games/themes"), fault);
        const int asked = countSeen(QStringLiteral("museum/app/museum/games/themes"));
        // Each fault opens a fresh screen, which must show the message and no theme buttons or
        // task views.
        auto screen = std::make_shared<GameViewController>();
        navigation->pushViewController(screen, false);
        ASSERT_TRUE(waitAndAdvance([&] { return countSeen(QStringLiteral("museum/app/museum/games/themes")) > asked; }));
        ASSERT_TRUE(waitAndAdvance([&] { return !messages().empty(); }));
        EXPECT_TRUE(screen->themeButtons().empty());
        EXPECT_TRUE(taskViews(*screen).empty());
        navigation->popViewControllerAnimated(false);
        clock.advance(3);
    }
}

TEST_F(GameViewControllerTest, LeavingTheScreenDropsItsRequests)
{
    // The 300 ms delay keeps the theme list unanswered while the screen is popped.
    museum.setFault(QStringLiteral("museum/app/museum/games/themes"), museumserver::Fault::delay(300));
    auto screen = std::make_shared<GameViewController>();
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(waitAndAdvance([&] { return countSeen(QStringLiteral("museum/app/museum/games/themes")) > 0; }));
    navigation->popViewControllerAnimated(false);
    // Waits past the delay; the late answer must not fill in the popped screen.
    testsupport::waitFor([] { return false; }, 600);
    clock.advance(1);
    EXPECT_TRUE(screen->themeButtons().empty()); // the screen lives on, its answer never came
}
