// The treasure-hunt operations against the demo museum, and the hunt in
// progress kept in the user defaults.
#include "DemoMuseumFixture.h"

#include "platform/KeyedArchiver.h"
#include "platform/UserDefaults.h"

namespace {

// Builds a task that carries only its sid. The calls below address a task by that id alone, so
// task(3) yields the "games/3/..." paths checked below.
GameTaskItemPtr task(qint64 id)
{
    auto t = std::make_shared<GameTaskItem>();
    t->setSid(model::Value(id));
    return t;
}

// Builds an exhibit that carries only its relation id. The check request sends this id as
// exhibitId, so exhibit(4) produces "exhibitId=4" in the check target.
InfoItemPtr exhibit(qint64 relationId)
{
    auto info = std::make_shared<InfoItem>();
    info->setRelationId(model::Value(relationId));
    return info;
}

} // namespace

class GameServiceTest : public DemoMuseumTest {
protected:
    // A hunt left in the user defaults by an earlier test would make getGame return it, so the
    // stored hunt is cleared before each test and again after it.
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        clearStoredGame();
    }
    void TearDown() override
    {
        clearStoredGame();
        DemoMuseumTest::TearDown();
    }
    static void clearStoredGame()
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(DataManager::kGameTaskKey));
    }
};

// Loads the first theme's tasks twice. With visitor 1, the query carries userId=1 and each task's
// status reflects that visitor's finds. With no visitor, the query is empty and no task counts as
// found.
TEST_F(GameServiceTest, ThemesTasksAndExhibits)
{
    const auto [themes, ok] = run<QList<GameThemeItemPtr>>([](auto cb) { return DataManager::loadGameThemes(cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(themes.size(), 4);
    EXPECT_EQ(themes.first()->title(), QStringLiteral("恐龙探秘"));

    const auto [tasks, tasksOk] = run<QList<GameTaskItemPtr>>(
        [&](auto cb) { return DataManager::loadGameTasksWithTheme(themes.first(), visitor(1), cb); });
    ASSERT_TRUE(tasksOk);
    ASSERT_EQ(tasks.size(), 4);
    EXPECT_TRUE(tasks[0]->status()); // visitor 1 found task 1
    EXPECT_FALSE(tasks[1]->status());
    EXPECT_EQ(tasks[0]->desc(), QStringLiteral("在展厅中找到霸王龙并点击它的图标。"));
    // seen() returns the last request to that path, so this checks the query of the task-list call
    // just made.
    EXPECT_EQ(seen("museum/app/museum/games/1/taskList").query, (QMap<QString, QString>{{"userId", "1"}}));

    // A null visitor is accepted: the call still succeeds, but every status comes back false.
    const auto [anonymous, anonymousOk] = run<QList<GameTaskItemPtr>>(
        [&](auto cb) { return DataManager::loadGameTasksWithTheme(themes.first(), nullptr, cb); });
    EXPECT_TRUE(anonymousOk);
    EXPECT_TRUE(seen("museum/app/museum/games/1/taskList").query.isEmpty());
    for (const GameTaskItemPtr& t : anonymous) {
        EXPECT_FALSE(t->status());
    }

    const auto [exhibits, exhibitsOk] =
        run<QList<InfoItemPtr>>([&](auto cb) { return DataManager::loadExhibitsWithGameTheme(themes.first(), cb); });
    ASSERT_TRUE(exhibitsOk);
    ASSERT_EQ(exhibits.size(), 5);
    EXPECT_EQ(exhibits.first()->relationId().longLongValue(), 1);
    EXPECT_EQ(exhibits.first()->gameTaskId().longLongValue(), 1);
    // Each exhibit of a theme carries a map point that is not the origin and a floor code of at
    // least 1.
    EXPECT_NE(exhibits.first()->pt(), QPointF());
    EXPECT_GE(exhibits.first()->floorCode().longLongValue(), 1);
}

// run returns a pair of the callback's value and whether the call succeeded. Starting a task
// reports (true, true) only on the server's yes; every refusal below reports (false, false).
TEST_F(GameServiceTest, StartReportsTheServersOutcome)
{
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(3), visitor(1), cb); }),
        std::make_pair(true, true));
    EXPECT_EQ(seen("museum/app/museum/games/3/start").query, (QMap<QString, QString>{{"userId", "1"}}));

    // A task that does not exist, an unknown visitor, a network failure:
    // no start.
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(99), visitor(1), cb); }),
        std::make_pair(false, false));
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(3), nullptr, cb); }),
        std::make_pair(false, false));
    // A null visitor is still sent, as userId 0, and the server refuses it.
    EXPECT_EQ(seen("museum/app/museum/games/3/start").query, (QMap<QString, QString>{{"userId", "0"}}));
    museum.setFault("museum/app/museum/games/3/start", museumserver::Fault::drop());
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(3), visitor(1), cb); }),
        std::make_pair(false, false));
    // An envelope code of -2 fails the start. Contrast the check below, where -2 from the wrong
    // exhibit is a completed call with a negative answer.
    museum.setFault("museum/app/museum/games/3/start", museumserver::Fault::withCode(-2, "busy"));
    EXPECT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(3), visitor(1), cb); }),
        std::make_pair(false, false));
}

TEST_F(GameServiceTest, CheckAndRecords)
{
    // With a null callback, the call only builds the request. The check is never served from the
    // cache, and its target lists userId before exhibitId.
    const DataRequestPtr check = DataManager::loadCheckWithGameTask(task(3), visitor(2), exhibit(4), nullptr);
    EXPECT_FALSE(check->cache());
    EXPECT_EQ(target(check), "/museum/app/museum/games/3/check?userId=2&exhibitId=4");

    ASSERT_EQ(run<bool>([](auto cb) { return DataManager::postGameStart(task(3), visitor(2), cb); }),
        std::make_pair(true, true));
    // The wrong exhibit (code -2), then the right one.
    EXPECT_EQ(
        run<bool>([](auto cb) { return DataManager::loadCheckWithGameTask(task(3), visitor(2), exhibit(1), cb); }),
        std::make_pair(false, true));
    EXPECT_EQ(
        run<bool>([](auto cb) { return DataManager::loadCheckWithGameTask(task(3), visitor(2), exhibit(4), cb); }),
        std::make_pair(true, true));
    settle();
    // For the check, a code-0 envelope is a failed call, unlike the -2 returned for a wrong
    // exhibit.
    museum.setFault("museum/app/museum/games/3/check", museumserver::Fault::withCode(0, "x"));
    EXPECT_EQ(
        run<bool>([](auto cb) { return DataManager::loadCheckWithGameTask(task(3), visitor(2), exhibit(4), cb); }),
        std::make_pair(false, false));

    const auto [records, ok] =
        run<QList<GameRecordItemPtr>>([](auto cb) { return DataManager::loadGameStatisticalWithUser(visitor(2), cb); });
    ASSERT_TRUE(ok);
    // Visitor 2's records come back as two entries, and the last one carries its level, a valid
    // date and an icon. Visitor 3 has no records, which is a success with an empty list.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.first()->title(), QStringLiteral("长脖子巨人"));
    EXPECT_EQ(records.last()->title(), QStringLiteral("会飞的恐龙？"));
    EXPECT_EQ(records.last()->level().longLongValue(), 50);
    EXPECT_TRUE(records.last()->date().isValid());
    EXPECT_FALSE(records.last()->iconPic().isEmpty());
    EXPECT_EQ(seen("museum/app/museum/games/statistical").query, (QMap<QString, QString>{{"userId", "2"}}));

    const auto [none, noneOk] =
        run<QList<GameRecordItemPtr>>([](auto cb) { return DataManager::loadGameStatisticalWithUser(visitor(3), cb); });
    EXPECT_TRUE(noneOk);
    EXPECT_TRUE(none.isEmpty());
}

// A Game saved to the user defaults comes back with its task and targets intact. Saving null still
// leaves a valid value under the key, yet getGame then returns nothing.
TEST_F(GameServiceTest, TheHuntInProgressSurvivesAndClears)
{
    EXPECT_FALSE(DataManager::getGame());

    auto game = std::make_shared<Game>();
    auto running = task(3);
    running->setDesc(QStringLiteral("描述"));
    running->setStatus(false);
    game->setGameTaskItem(running);
    QList<InfoItemPtr> targets;
    for (int i = 1; i <= 3; ++i) {
        auto info = exhibit(i);
        // The sids 101 to 103 differ from the relation ids 1 to 3, so the checks below tell the
        // two fields apart and also confirm that the target order is kept.
        info->setSid(model::Value(100 + i));
        targets.append(info);
    }
    game->setCraftInfos(targets);
    DataManager::saveGame(game);

    const GamePtr back = DataManager::getGame();
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->gameTaskItem());
    EXPECT_EQ(back->gameTaskItem()->sid().longLongValue(), 3);
    EXPECT_EQ(back->gameTaskItem()->desc(), QStringLiteral("描述"));
    ASSERT_EQ(back->craftInfos().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->craftInfos()[i]->sid().longLongValue(), 101 + i);
        EXPECT_EQ(back->craftInfos()[i]->relationId().longLongValue(), i + 1);
    }

    DataManager::saveGame(nullptr);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()
                    .objectForKey(QString::fromLatin1(DataManager::kGameTaskKey))
                    .isValid());
    EXPECT_FALSE(DataManager::getGame());
}

// Nothing that fails to unarchive as a whole Game yields a hunt. That includes bytes that are no
// archive, empty bytes, an integer, a string, an archive whose root is a task, and the first half
// of a real Game archive.
TEST_F(GameServiceTest, UnreadableStoredHuntIsNoHunt)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(DataManager::kGameTaskKey);
    for (const QVariant& junk : {QVariant(QByteArray("not an archive")), QVariant(QByteArray()), QVariant(42),
             QVariant(QStringLiteral("text"))}) {
        defaults.setObject(junk, key);
        EXPECT_FALSE(DataManager::getGame()) << junk.toString().toStdString();
    }
    // An archive of another record is no hunt either.
    defaults.setObject(platform::KeyedArchiver::archivedDataWithRootObject(task(1)), key);
    EXPECT_FALSE(DataManager::getGame());
    // A cut-off archive of a real hunt.
    auto game = std::make_shared<Game>();
    game->setGameTaskItem(task(1));
    const QByteArray whole = platform::KeyedArchiver::archivedDataWithRootObject(game);
    // For an archive of, say, 600 bytes, only the first 300 are stored.
    defaults.setObject(whole.left(whole.size() / 2), key);
    EXPECT_FALSE(DataManager::getGame());
}

// Signs in, finds task 2's exhibit, and signs in again. The score from the second sign-in must
// exceed the first by the task's 20 points.
TEST_F(GameServiceTest, AFoundTargetsPointsShowAtTheNextSignIn)
{
    const auto signIn = [this] {
        auto user = std::make_shared<User>();
        user->account = QStringLiteral("visitor");
        user->pwd = QStringLiteral("museum123");
        user->mac = QStringLiteral("test-device");
        const auto [signedIn, ok] = run<UserPtr>([&](auto cb) { return DataManager::loginWithUser(user, cb); });
        EXPECT_TRUE(ok);
        return signedIn;
    };
    const UserPtr before = signIn();
    // The first score must be present, or the later difference would mean nothing.
    ASSERT_TRUE(before && !before->score.isNil());
    const qint64 points = before->score.longLongValue();

    // Task 2 wants exhibit 2 and is worth 20 points.
    ASSERT_EQ(run<bool>([&](auto cb) { return DataManager::postGameStart(task(2), before, cb); }),
        std::make_pair(true, true));
    ASSERT_EQ(run<bool>([&](auto cb) { return DataManager::loadCheckWithGameTask(task(2), before, exhibit(2), cb); }),
        std::make_pair(true, true));

    const UserPtr after = signIn();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->score.longLongValue(), points + 20);
}
