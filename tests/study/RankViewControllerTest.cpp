/*
 * Tests the ranking page of a study sheet. The page loads this sheet's ranking and the all-sheets
 * ranking through two request queues and fills two tables of at most 19 rows. It marks the
 * visitor's own row in blue and shows a score card (puView) and an achievement picture.
 * showRanking waits for both queues to stop, settles pending calls and steps the clock, so that
 * the page is fully shown. Tests cover row styling, a visitor placed beyond 19th, empty, failed
 * and null-filled replies, a sheet missing from the sheet list, going to the answers and back,
 * answering again, and leaving before replies arrive.
 */
#include "StudyTestSupport.h"

#include "study/PugongyingView.h"
#include "study/QuestionDetailViewController.h"
#include "study/RankCell.h"
#include "study/RankViewController.h"

#include <QRegularExpression>

#include <set>

namespace {

class RankViewControllerTest : public StudyScreenTest {
protected:
    // The questions are only passed through to the quiz that the answers button opens, so most
    // tests leave them empty.
    std::shared_ptr<RankViewController> showRanking(const LearnBookItemPtr& sheet,
                                                    QList<QuestionItemPtr> questions = {})
    {
        auto page = std::make_shared<RankViewController>(QStringLiteral("RankViewController"), sheet, questions);
        show(page);
        // The queues are captured first because the page drops them when it leaves, and waitFor
        // must keep polling the same objects.
        const auto sheetQueue = page->oneRankQueue();
        const auto allQueue = page->allRankQueue();
        EXPECT_TRUE(testsupport::waitFor([&] { return !sheetQueue->isRunning() && !allQueue->isRunning(); }));
        settleCalls();
        // The 0.3 s step lets the page's views reach full opacity, which allOpaque relies on.
        clock.advance(0.3);
        return page;
    }

    // Scrolls the row into view first, so that the table has a cell for it.
    static std::shared_ptr<RankCell> row(platform::TableView& table, int index)
    {
        const auto path = platform::IndexPath::forRow(index, 0);
        table.scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::None, false);
        return std::dynamic_pointer_cast<RankCell>(table.cellForRowAtIndexPath(path));
    }

    // Returns each row's place text in table order.
    static std::vector<QString> indexes(platform::TableView& table)
    {
        std::vector<QString> texts;
        for (int i = 0; i < table.numberOfRowsInSection(0); ++i)
            texts.push_back(row(table, i)->indexLabel()->text());
        return texts;
    }

    // Any subview with alpha other than 1 counts as still hidden or fading.
    static bool allOpaque(const RankViewController& page)
    {
        for (const auto& view : page.viewIfLoaded()->subviews()) {
            if (view->alpha() != 1)
                return false;
        }
        return true;
    }
};

// Text colour of the visitor's own row.
const QColor kOwn(0, 115, 179);

} // namespace

TEST_F(RankViewControllerTest, BothRankingsShowWithTheVisitorsOwnRowMarked)
{
    auto page = showRanking(sheet(1));
    EXPECT_EQ(page->oneRankTitleLabel()->text(), QStringLiteral("起源之谜学习单排行榜"));
    // The two batches ask for this sheet and for all sheets together.
    for (const char* path : {"museum/app/study/rankingList", "museum/app/study/myRankingInfo"}) {
        std::set<QString> ids;
        for (const auto& request : museum.requests()) {
            if (request.path == QLatin1String(path) && request.method == "GET")
                ids.insert(request.query.value("id", "all"));
        }
        EXPECT_EQ(ids, (std::set<QString>{"1", "all"})) << path;
    }
    EXPECT_EQ(seen("museum/app/study/myRankingInfo").query.value("userId"), QStringLiteral("2"));

    // 23 entries, of which the first 19 show; explorer stands third.
    auto& table = *page->oneRankTableView();
    // Both tables stop at 19 rows, although 23 entries exist.
    ASSERT_EQ(table.numberOfRowsInSection(0), 19);
    ASSERT_EQ(page->allRankTableView()->numberOfRowsInSection(0), 19);
    const auto own = row(table, 2);
    EXPECT_EQ(own->indexLabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(own->nameLabel()->text(), QStringLiteral("恐龙迷"));
    EXPECT_EQ(own->scoreLabel()->text(), QStringLiteral("30"));
    // Every label of the own row is blue, while other rows use greys: 123 for the name and 140 for
    // the date.
    for (const auto& label : {own->indexLabel(), own->nameLabel(), own->scoreLabel(), own->dateLabel()})
        EXPECT_EQ(label->textColor(), kOwn);
    const auto other = row(table, 0);
    EXPECT_EQ(other->nameLabel()->textColor(), QColor(123, 123, 123));
    EXPECT_EQ(other->dateLabel()->textColor(), QColor(140, 140, 140));
    // The date is a four-digit year, then a month and a day of one or two digits, separated by
    // dots.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{1,2}\\.\\d{1,2}$"))
                    .match(other->dateLabel()->text())
                    .hasMatch())
        << other->dateLabel()->text().toStdString();

    // Explorer's own score on the sheet, from the sheet list.
    ASSERT_NE(page->puView(), nullptr);
    // The card's time uses hours:minutes:seconds, unlike the badge's minutes:seconds.
    EXPECT_EQ(page->puView()->frame(), QRectF(412, 152, 200, 434));
    EXPECT_EQ(page->puView()->scoreLabel()->text(), QStringLiteral("10分"));
    EXPECT_EQ(page->puView()->timeLabel()->text(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(page->achievementImageView()->image().isNull()); // the sheet is not finished
    EXPECT_TRUE(allOpaque(*page));
    snapshot(QStringLiteral("RankViewController.png"));
}

TEST_F(RankViewControllerTest, RowsAlternateAndOnlyTheLastHasRoundedCorners)
{
    auto page = showRanking(sheet(1));
    auto& table = *page->oneRankTableView();
    const QColor grey230 = QColor::fromRgbF(230 / 255.0, 230 / 255.0, 230 / 255.0);
    const QColor grey245 = QColor::fromRgbF(245 / 255.0, 245 / 255.0, 245 / 255.0);
    // Even rows are grey 230 and odd rows grey 245; only row 18, the last, has rounded bottom
    // corners.
    const std::tuple<int, QColor, bool> rows[] = {
        {0, grey230, false}, {1, grey245, false}, {2, grey230, false}, {17, grey245, false}, {18, grey230, true}};
    for (const auto& [index, colour, rounded] : rows) {
        SCOPED_TRACE(index);
        const auto cell = row(table, index);
        EXPECT_EQ(cell->contentView()->backgroundColor(), colour);
        EXPECT_EQ(cell->bottomCornersRounded(), rounded);
    }
    // A cell reused for another row loses the rounding.
    table.scrollToRowAtIndexPath(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, false);
    EXPECT_FALSE(row(table, 0)->bottomCornersRounded());
}

TEST_F(RankViewControllerTest, AVisitorPastTheNineteenthPlaceTakesTheLastRowWithTheTruePlace)
{
    // A slow visitor who got nothing right comes 24th of 24.
    signInNewVisitor(QStringLiteral("slowpoke"), QStringLiteral("慢慢"));
    // The new visitor answers sheet 1 with time 200 and answer D.
    answerAll(1, true, QStringLiteral("200"), QStringLiteral("D"));
    auto page = showRanking(sheet(1));
    auto& table = *page->oneRankTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 19);
    std::vector<QString> expected;
    for (int i = 1; i <= 18; ++i)
        expected.push_back(QString::number(i));
    // The first 18 places show as ranked, and the last row holds the visitor at the true place 24
    // instead of the 19th entry.
    expected.push_back(QStringLiteral("24"));
    EXPECT_EQ(indexes(table), expected);
    const auto last = row(table, 18);
    EXPECT_EQ(last->nameLabel()->text(), QStringLiteral("慢慢"));
    EXPECT_EQ(last->scoreLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(last->indexLabel()->textColor(), kOwn);
    EXPECT_EQ(page->puView()->timeLabel()->text(), QStringLiteral("00:10:00"));
}

TEST_F(RankViewControllerTest, TheAchievementPictureFollowsTheText)
{
    // The picture follows the sheet's achievement text, and any text besides the first two gives
    // the third picture.
    const std::tuple<qint64, const char*> cases[] = {
        {1, "sanjiaolong.png"}, // 三角龙
        {2, "lufenglong.png"},  // 禄丰龙
        {3, "bawanglong.png"},  // 霸王龙: any other text
    };
    for (const auto& [id, picture] : cases) {
        SCOPED_TRACE(picture);
        answerAll(id, true);
        auto page = showRanking(sheet(id));
        EXPECT_EQ(page->achievementImageView()->image(), platform::Image::named(QString::fromLatin1(picture)));
        // Pops each page so the next sheet's page opens on the root.
        pop();
    }
}

TEST_F(RankViewControllerTest, AFailedRankingStillShowsThePageWithoutRowsOrCard)
{
    const LearnBookItemPtr first = sheet(1);
    // The wildcard drops every study request, the sheet list included, yet the page still shows
    // fully with no message.
    museum.setFault("museum/app/study*", museumserver::Fault::drop());
    auto page = showRanking(first);
    EXPECT_EQ(page->oneRankTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(page->allRankTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(page->puView(), nullptr);
    EXPECT_TRUE(allOpaque(*page));
    EXPECT_TRUE(messages().empty());
}

TEST_F(RankViewControllerTest, AnEmptyRankingShowsOnlyTheVisitorWithoutAPlace)
{
    // Nobody has finished sheet 6 yet.
    auto page = showRanking(sheet(6));
    auto& table = *page->oneRankTableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    const auto own = row(table, 0);
    EXPECT_EQ(own->nameLabel()->text(), QStringLiteral("恐龙迷"));
    EXPECT_TRUE(own->indexLabel()->text().isEmpty());
    EXPECT_EQ(own->scoreLabel()->text(), QStringLiteral("0"));
    EXPECT_TRUE(own->bottomCornersRounded());
    ASSERT_NE(page->puView(), nullptr);
    EXPECT_EQ(page->puView()->scoreLabel()->text(), QStringLiteral("0分"));
}

TEST_F(RankViewControllerTest, ARankingOfNullsShowsNoNullText)
{
    // Whatever the nulls fault puts into the ranking reply, no label may show the word null.
    museum.setFault("museum/app/study/rankingList", museumserver::Fault::nulls());
    auto page = showRanking(sheet(1));
    auto& table = *page->oneRankTableView();
    ASSERT_GT(table.numberOfRowsInSection(0), 0);
    for (int i = 0; i < table.numberOfRowsInSection(0); ++i) {
        const auto cell = row(table, i);
        for (const auto& label : {cell->indexLabel(), cell->nameLabel(), cell->scoreLabel(), cell->dateLabel()})
            EXPECT_FALSE(label->text().contains(QStringLiteral("null"))) << i;
    }
}

TEST_F(RankViewControllerTest, ASheetMissingFromTheListGetsNoCard)
{
    // Sid 99 is not in the sheet list, so the rankings still load but no card is made.
    auto unknown = std::make_shared<LearnBookItem>();
    unknown->setSid(model::Value(99));
    unknown->setName(QStringLiteral("未知学习单"));
    auto page = showRanking(unknown);
    EXPECT_GT(page->oneRankTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(page->puView(), nullptr);
    EXPECT_TRUE(allOpaque(*page));
}

TEST_F(RankViewControllerTest, LookingAtTheAnswersComesBackWithoutLoadingAgain)
{
    // One blank question is enough to check that the quiz receives this exact list.
    QList<QuestionItemPtr> questions{std::make_shared<QuestionItem>()};
    auto page = showRanking(sheet(1), questions);
    const int asked = countSeen("museum/app/study/rankingList");
    testsupport::tap(*page->answerBtn());
    clock.advance(1.0);
    auto* quiz = dynamic_cast<QuestionDetailViewController*>(top());
    ASSERT_NE(quiz, nullptr);
    // The quiz opens in result-only mode at the first question and has no needReAnswer callback.
    EXPECT_TRUE(quiz->justShowResult());
    EXPECT_EQ(quiz->currentIndex(), 0);
    EXPECT_EQ(quiz->questionItems(), questions);
    EXPECT_EQ(quiz->needReAnswer(), nullptr);
    EXPECT_EQ(page->oneRankQueue(), nullptr); // dropped on the way out
    pop();
    settleCalls();
    // Coming back neither repeats the ranking request nor loses the loaded 19 rows.
    EXPECT_EQ(countSeen("museum/app/study/rankingList"), asked);
    EXPECT_EQ(page->oneRankTableView()->numberOfRowsInSection(0), 19);
    tapBack();
    EXPECT_EQ(top(), root.get());
}

TEST_F(RankViewControllerTest, AnsweringAgainAsksTheMapAndLeaves)
{
    auto page = showRanking(sheet(1));
    std::vector<QString> calls;
    // Records whether the page was still on top when the callback ran; shown means it ran before
    // the page popped itself.
    page->setNeedReAnswer([&] { calls.push_back(top() == page.get() ? "shown" : "gone"); });
    testsupport::tap(*page->reAnswerBtn());
    clock.advance(1.0);
    EXPECT_EQ(calls, std::vector<QString>{"shown"});
    EXPECT_EQ(top(), root.get());
}

TEST_F(RankViewControllerTest, AnAnswerArrivingAfterThePageWentIsLost)
{
    // The ranking reply is held back 300 ms, so the page can be popped before it arrives.
    museum.setFault("museum/app/study/rankingList", museumserver::Fault::delay(300));
    auto page = show(std::make_shared<RankViewController>(QStringLiteral("RankViewController"), sheet(1),
                                                          QList<QuestionItemPtr>{}));
    pop();
    EXPECT_EQ(page->oneRankQueue(), nullptr);
    EXPECT_EQ(page->allRankQueue(), nullptr);
    // Waiting 600 ms lets the delayed reply arrive; with the queues gone, nothing is applied to
    // the tables or the card.
    testsupport::waitFor([] { return false; }, 600);
    EXPECT_EQ(page->oneRankTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(page->puView(), nullptr);
}
