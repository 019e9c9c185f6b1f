// Readers of the treasure-hunt replies and the stored hunt in progress.
#include "model/Game.h"
#include "model/GameRecordItem.h"
#include "model/GameThemeItem.h"
#include "model/GameTaskItem.h"
#include "platform/KeyedArchiver.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using testsupport::json;

} // namespace

// Themes are appended in reply order. A non-object entry throws after the earlier themes are in
// the list, and a null result gives an empty list.
TEST(GameThemes, ReadInOrderKeepingWhatCameBeforeAFailure)
{
    QList<GameThemeItemPtr> themes;
    GameThemeItem::readThemes(
        json(R"([{"id":1,"title":"恐龙探秘","titlePic":"t.jpg","introduction":"i"},{"id":2}])"), themes);
    ASSERT_EQ(themes.size(), 2);
    EXPECT_EQ(themes[0]->title(), QStringLiteral("恐龙探秘"));
    EXPECT_EQ(themes[0]->titlePic(), "t.jpg");
    EXPECT_EQ(themes[0]->introduction(), "i");
    EXPECT_EQ(themes[1]->sid().longLongValue(), 2);

    QList<GameThemeItemPtr> partial;
    EXPECT_THROW(GameThemeItem::readThemes(json(R"([{"id":1},"x"])"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);
    QList<GameThemeItemPtr> none;
    GameThemeItem::readThemes(json("null"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(GameTasks, FieldsAndStatus)
{
    QList<GameTaskItemPtr> tasks;
    // tid "2" keeps its text form and "description" goes to desc. status is true for true, and
    // false for 0 and for a missing member.
    GameTaskItem::readTasks(json(R"([{"id":1,"tid":"2","title":"寻找暴君","prompt":"p","titlePic":"t.jpg",
                                     "description":"d","score":30,"status":true},{"id":2,"status":0},{"id":3}])"),
        tasks);
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0]->tid().description(), "2");
    EXPECT_EQ(tasks[0]->desc(), "d");
    EXPECT_EQ(tasks[0]->score().longLongValue(), 30);
    EXPECT_TRUE(tasks[0]->status());
    EXPECT_FALSE(tasks[1]->status());
    EXPECT_FALSE(tasks[2]->status());
    // A result that is an object instead of an array fails.
    EXPECT_THROW(GameTaskItem::readTasks(json(R"({"id":1})"), tasks), model::ReadError);
}

TEST(GameExhibits, PointsUnscaled)
{
    QList<InfoItemPtr> exhibits;
    // Exhibit points are kept as sent, not halved like extinction points. "relationshipId" goes to
    // relationId, the text "gameTaskId" "4" becomes 4, and type stays 0.
    Game::readExhibits(json(R"([{"id":9,"title":"霸王龙","icon":"i.png","relationshipId":1,"gameTaskId":"4",
                                 "x":1520.5,"y":980,"floorCode":2}])"),
        exhibits);
    ASSERT_EQ(exhibits.size(), 1);
    const InfoItemPtr e = exhibits.first();
    EXPECT_EQ(e->sid().longLongValue(), 9);
    EXPECT_EQ(e->title(), QStringLiteral("霸王龙"));
    EXPECT_EQ(e->iconPath(), "i.png");
    EXPECT_EQ(e->relationId().longLongValue(), 1);
    EXPECT_EQ(e->gameTaskId().longLongValue(), 4);
    EXPECT_EQ(e->pt(), QPointF(1520.5, 980));
    EXPECT_EQ(e->floorCode().longLongValue(), 2);
    EXPECT_EQ(e->type(), 0);
}

TEST(GameExhibits, CoordinatesAreSinglePrecisionLikeEveryPoint)
{
    QList<InfoItemPtr> exhibits;
    // Both coordinates, the text y included, pass through float precision, so the expected point
    // is built from float literals.
    Game::readExhibits(json(R"([{"id":9,"x":1520.123456789,"y":"980.987654321"}])"), exhibits);
    ASSERT_EQ(exhibits.size(), 1);
    EXPECT_EQ(exhibits.first()->pt(), QPointF(double(1520.123456789f), double(980.987654321f)));
}

TEST(GameRecords, ReadBesideTheCodeNotInsideTheResult)
{
    // Records come from "gameTasks" at the top of the reply, beside "code". "usedTime" fills
    // timeCosuming, "compelteDate" milliseconds give a UTC date (86400000 is 1970-01-02), and the
    // text "overMe" "50" stays text in level. sid and bestRecord are left nil.
    const QJsonObject reply = json(R"({"code":1,"gameTasks":[{"title":"寻找暴君","titlePic":"t.jpg","usedTime":95,
                                        "compelteDate":86400000,"overMe":"50"}]})")
                                  .toObject();
    const QList<GameRecordItemPtr> records = GameRecordItem::readRecords(reply);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->title(), QStringLiteral("寻找暴君"));
    EXPECT_EQ(records[0]->iconPic(), "t.jpg");
    EXPECT_EQ(records[0]->timeCosuming().longLongValue(), 95);
    EXPECT_EQ(records[0]->date(), QDateTime(QDate(1970, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(records[0]->level().description(), "50");
    EXPECT_TRUE(records[0]->sid().isNil());
    EXPECT_TRUE(records[0]->bestRecord().isNil());

    // A "gameTasks" nested under "result" is not read, so the list is empty; "gameTasks" given as
    // an object fails.
    EXPECT_TRUE(GameRecordItem::readRecords(json(R"({"code":1,"result":{"gameTasks":[{}]}})").toObject()).isEmpty());
    EXPECT_THROW(GameRecordItem::readRecords(json(R"({"gameTasks":{}})").toObject()), model::ReadError);
}

TEST(GameArchive, TaskAndGameRoundTrip)
{
    // The task carries every archived field plus a 4×3 red image, so the image's size can be
    // checked after the round trip.
    auto task = std::make_shared<GameTaskItem>();
    task->setSid(model::Value(3));
    task->setTid(model::Value(1));
    task->setTitle(QStringLiteral("寻找暴君"));
    task->setPrompt("p");
    task->setTitlePic("t.jpg");
    task->setDesc(QStringLiteral("描述"));
    task->setScore(model::Value(30));
    task->setStatus(true);
    QImage blur(4, 3, QImage::Format_ARGB32);
    blur.fill(Qt::red);
    task->setBlurImage(platform::Image::fromQImage(blur));

    auto game = std::make_shared<Game>();
    game->setGameTaskItem(task);
    QList<InfoItemPtr> exhibits;
    for (int i = 1; i <= 3; ++i) {
        auto info = std::make_shared<InfoItem>();
        info->setSid(model::Value(i));
        // x values of 10.5, 21 and 31.5 check that fractional coordinates survive archiving.
        info->setPt(QPointF(i * 10.5, i));
        exhibits.append(info);
    }
    game->setCraftInfos(exhibits);

    // The task's archive keys must appear in exactly this order, so adding, renaming or reordering
    // an encoded field breaks this expectation.
    const platform::ArchiveValue taskArchive = platform::ArchiveValue::fromObject(task);
    EXPECT_EQ(taskArchive.objectKeys(),
        QStringList({"sid", "tid", "title", "prompt", "titlePic", "desc", "score", "status", "blurImage"}));

    // The whole game goes through archived bytes and back; the task fields and the exhibits, in
    // order and with their points, must survive.
    const QByteArray data = platform::KeyedArchiver::archivedDataWithRootObject(game);
    const GamePtr back = platform::KeyedUnarchiver::unarchiveObjectWithData<Game>(data);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->gameTaskItem());
    const GameTaskItem& t = *back->gameTaskItem();
    EXPECT_EQ(t.sid().longLongValue(), 3);
    EXPECT_EQ(t.tid().longLongValue(), 1);
    EXPECT_EQ(t.title(), QStringLiteral("寻找暴君"));
    EXPECT_EQ(t.desc(), QStringLiteral("描述"));
    EXPECT_EQ(t.score().longLongValue(), 30);
    EXPECT_TRUE(t.status());
    EXPECT_EQ(t.blurImage().qimage().size(), QSize(4, 3));
    ASSERT_EQ(back->craftInfos().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back->craftInfos()[i]->sid().longLongValue(), i + 1);
        EXPECT_EQ(back->craftInfos()[i]->pt(), exhibits[i]->pt());
    }

    // A task without a blurred picture reads back without one.
    auto plain = std::make_shared<GameTaskItem>();
    // This round trip goes through an ArchiveValue without bytes. The default task reads back with
    // a null image and status false.
    const auto plainBack = platform::ArchiveValue::fromObject(plain).toObject<GameTaskItem>();
    ASSERT_TRUE(plainBack);
    EXPECT_TRUE(plainBack->blurImage().isNull());
    EXPECT_FALSE(plainBack->status());
}
