#pragma once

// The treasure-hunt screens against the demo museum, in a window under the
// root navigation with its top bar, on virtual time.
#include "../personal/PersonalScreenSupport.h"
#include "../service/DemoMuseumFixture.h"
#include "SignInSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "model/Game.h"
#include "model/GameTaskItem.h"
#include "model/User.h"
#include "service/DataManager.h"
#include "treasurehunt/StopwatchView.h"

#include "platform/NavigationController.h"
#include "platform/UserDefaults.h"
#include "platform/ViewController.h"

#include <memory>

class HuntTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        clearStoredState();
        root = std::make_shared<platform::ViewController>(QStringLiteral("MapViewController"));
        navigation = std::make_shared<CustomNavigationController>(root);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        clock.advance(1);
    }

    void TearDown() override
    {
        settle();
        clearStoredState();
        window->setRootViewController(nullptr);
        DemoMuseumTest::TearDown();
    }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    static void clearStoredState()
    {
        for (const char* key : {DataManager::kUserKey, DataManager::kGameTaskKey, StopwatchView::kStartDateKey})
            defaults().removeObjectForKey(QString::fromLatin1(key));
    }

    // The demo visitor "visitor" (id 1) signs in.
    static void signIn(qint64 sid = 1) { testsupport::signIn(sid, QStringLiteral("visitor")); }

    static GameTaskItemPtr task(qint64 sid, qint64 tid, qint64 score = 20)
    {
        auto item = std::make_shared<GameTaskItem>();
        item->setSid(model::Value(sid));
        item->setTid(model::Value(tid));
        item->setScore(model::Value(score));
        item->setTitle(QStringLiteral("寻找暴君"));
        item->setPrompt(QStringLiteral("它是白垩纪最著名的掠食者，牙齿像香蕉一样大。"));
        item->setTitlePic(QStringLiteral("upload/game/task-%1.jpg").arg(sid));
        return item;
    }

    // A hunt of that task in progress, as the map stores it.
    static void storeHunt(const GameTaskItemPtr& running)
    {
        auto game = std::make_shared<Game>();
        game->setGameTaskItem(running);
        DataManager::saveGame(game);
    }

    void storeStopwatchStart(double secondsAgo)
    {
        defaults().setObject(platform::Clock::toDateTime(clock.now() - secondsAgo),
                             QString::fromLatin1(StopwatchView::kStartDateKey));
    }
    static bool stopwatchStored()
    {
        return defaults().containsKey(QString::fromLatin1(StopwatchView::kStartDateKey));
    }
    static double stopwatchStart()
    {
        return platform::Clock::fromDateTime(
            defaults().objectForKey(QString::fromLatin1(StopwatchView::kStartDateKey)).toDateTime());
    }

    // Waits for replies while the virtual clock moves on in small steps, so
    // that fades and the requests they start both come to an end. The clock
    // moves 10 s at most; what needs only real time (a picture blurred on its
    // pool thread, a second or more each under the sanitizers on a loaded
    // machine) is then waited for with the clock still, as long as any wait.
    bool waitAndAdvance(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 100; ++i) {
            if (condition())
                return true;
            testsupport::waitFor(condition, 50);
            clock.advance(0.1);
        }
        return testsupport::waitFor(condition);
    }

    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<CustomNavigationController> navigation;
};
