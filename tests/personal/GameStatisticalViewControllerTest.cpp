// The game records list: the count and what its rows show.
#include "PersonalScreenTest.h"

#include "personal/GameStatisticalViewController.h"
#include "platform/DateFormat.h"

namespace {

// A negative completedMs leaves the date unset, and a nil Value stands for a field the reply left
// out.
GameRecordItemPtr record(const char* title, model::Value used, qint64 completedMs, model::Value level)
{
    auto item = std::make_shared<GameRecordItem>();
    item->setTitle(QString::fromUtf8(title));
    item->setTimeCosuming(used);
    if (completedMs >= 0)
        item->setDate(QDateTime::fromMSecsSinceEpoch(completedMs, Qt::UTC));
    item->setLevel(level);
    return item;
}

QString textOf(platform::TableView& table, int row, int tag)
{
    auto cell = table.cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
    return cell ? std::static_pointer_cast<platform::Label>(cell->viewWithTag(tag))->text() : QStringLiteral("<none>");
}

class GameStatisticalViewControllerTest : public PersonalScreenTest {
protected:
    // Clearing the test time zone here keeps a zone set by one test from carrying into the next,
    // even when that test fails part way.
    void TearDown() override
    {
        platform::DateFormat::setTimeZoneForTesting(std::nullopt);
        PersonalScreenTest::TearDown();
    }

    // Each screen is attached at the same frame, and the test clock moves on a tenth of a second
    // before the screen is returned.
    std::shared_ptr<GameStatisticalViewController> openRecords(const QList<GameRecordItemPtr>& records)
    {
        auto screen = std::make_shared<GameStatisticalViewController>(
            QStringLiteral("GameStatisticalViewController"), records);
        attach(screen, QRectF(0, 305, 754, 463));
        clock.advance(0.1);
        return screen;
    }
};

TEST_F(GameStatisticalViewControllerTest, NoRecordsCountNoughtAndListNothing)
{
    auto screen = openRecords({});
    // With no records the count shows "0", not an empty label.
    EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
}

// 13 May 2014, 16:53:20 UTC is the 13th in London and the 14th in Beijing.
TEST_F(GameStatisticalViewControllerTest, RowsShowTheRecordWithTheDayInTheDevicesZone)
{
    const qint64 may13 = 1400000000000;
    const QList<GameRecordItemPtr> records{
        record("寻找霸王龙", model::Value(245), may13, model::Value(68)),
        record("寻找猛犸象", model::Value(), -1, model::Value()),
    };
    struct Zone {
        const char* zone;
        QString day;
    };
    for (const Zone& zone : {Zone{"UTC", QStringLiteral("2014-05-13")}, Zone{"Asia/Shanghai", QStringLiteral("2014-05-14")}}) {
        SCOPED_TRACE(zone.zone);
        platform::DateFormat::setTimeZoneForTesting(QTimeZone(zone.zone));
        auto screen = openRecords(records);
        auto& table = *screen->tableView();
        EXPECT_EQ(screen->numberLabel()->text(), QStringLiteral("2"));
        ASSERT_EQ(table.numberOfRowsInSection(0), 2);
        // Row 1 starting at 93 pins the height of the first row.
        EXPECT_EQ(table.rectForRowAtIndexPath(platform::IndexPath::forRow(1, 0)).top(), 93);
        // From these cases, tag 6 holds the title, 2 the time used, 3 the completion day, 5 the
        // level, and tag 4 stays empty even for a full record.
        const struct {
            int row, tag;
            QString text;
        } parts[] = {
            {0, 6, QStringLiteral("寻找霸王龙")}, {0, 2, QStringLiteral("245")}, {0, 3, zone.day},
            {0, 4, QString()}, {0, 5, QStringLiteral("68")},
            // A record the reply left short shows nothing where it has nothing.
            {1, 6, QStringLiteral("寻找猛犸象")}, {1, 2, QString()}, {1, 3, QString()}, {1, 4, QString()},
            {1, 5, QString()},
        };
        for (const auto& p : parts) {
            SCOPED_TRACE(testing::Message() << "row " << p.row << " tag " << p.tag);
            EXPECT_EQ(textOf(table, p.row, p.tag), p.text);
        }
        // Tag 1 is the picture, drawn as a circle: its corner radius is half its width and it
        // clips to its bounds.
        auto picture = table.cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0))->viewWithTag(1);
        EXPECT_EQ(picture->cornerRadius(), picture->frame().width() / 2);
        EXPECT_TRUE(picture->clipsToBounds());
        // Popping back and moving the clock on lets the next zone open a fresh screen.
        navigation->popToRootViewControllerAnimated(false);
        clock.advance(0.5);
    }
}

TEST_F(GameStatisticalViewControllerTest, TheVisitorsRecordsWithTheirPictures)
{
    // run waits for the DataManager callback and gives back the records with whether the load
    // succeeded; the snapshot is taken only after waitForPictures.
    const auto [records, ok] = run<QList<GameRecordItemPtr>>([](DataManager::GameRecordsCallback callback) {
        return DataManager::loadGameStatisticalWithUser(DataManager::getUser(), callback);
    });
    ASSERT_TRUE(ok);
    ASSERT_FALSE(records.isEmpty());
    auto screen = openRecords(records);
    EXPECT_EQ(screen->numberLabel()->text(), QString::number(records.size()));
    waitForPictures(*screen->view());
    snapshot(QStringLiteral("GameStatisticalViewController.png"));
}

} // namespace
