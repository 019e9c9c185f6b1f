/*
 * Tests the question map of a study sheet, shown through the shared study fixture and checked
 * through its tiles, its buttons and the requests the test museum server records. Each tile is a
 * subview whose tag is its question's index plus one, so the positive tags list the questions
 * still open on the map. The map owns the question list and hands the same list and sheet to the
 * quiz it pushes. The quiz reports each answered index back through its didFinishOneQuestion
 * callback, and the map then removes that tile. When no tile is left, the rank and re-answer
 * buttons fade in. Loop cases reset or clear the server's faults and pop the screen so that each
 * case starts from the root.
 */
#include "StudyTestSupport.h"

#include "study/QuestionDetailCell.h"
#include "study/QuestionDetailViewController.h"
#include "study/QuestionListViewController.h"
#include "study/RankViewController.h"

#include "app/RemoteImageView.h"

namespace {

class QuestionListViewControllerTest : public StudyScreenTest {
protected:
    // Pushes a map built from the nib name and the sheet, then blocks until its question request
    // completes, so callers see the loaded state; the id-less test builds its map by hand instead
    // because it expects no request.
    std::shared_ptr<QuestionListViewController> showMap(const LearnBookItemPtr& sheet)
    {
        auto map = show(std::make_shared<QuestionListViewController>(QStringLiteral("QuestionListViewController"),
                                                                     sheet));
        waitForRequest(map->request());
        return map;
    }

    // Collects only positive tags, in subview order; the tests rely on tiles carrying their
    // question number as tag while other subviews do not.
    static std::vector<int> tileTags(const QuestionListViewController& map)
    {
        std::vector<int> tags;
        for (const auto& view : map.viewIfLoaded()->subviews()) {
            if (view->tag() > 0)
                tags.push_back(view->tag());
        }
        return tags;
    }

    // The buttons are hidden by alpha rather than removed, so both must be fully opaque to count
    // as shown.
    static bool buttonsShown(const QuestionListViewController& map)
    {
        return map.rankButton()->alpha() == 1 && map.reAnswerButton()->alpha() == 1;
    }
};

} // namespace

TEST_F(QuestionListViewControllerTest, EveryUnansweredQuestionKeepsItsOwnSlot)
{
    // Explorer has answered the first two of sheet 1's three questions.
    auto map = showMap(sheet(1));
    // The question request carries the signed-in explorer's id, 2, as its only query value.
    EXPECT_EQ(seen("museum/app/study/1/questions").query, (QMap<QString, QString>{{"userId", "2"}}));
    // All three questions are loaded, but only the unanswered third one (index 2, tag 3) becomes a
    // tile, so unansweredCount counts tiles and not questions.
    EXPECT_EQ(map->questionItems().size(), 3);
    EXPECT_EQ(tileTags(*map), std::vector<int>{3});
    EXPECT_EQ(map->unansweredCount(), 1);
    auto tile = map->tileForIndex(2);
    ASSERT_NE(tile, nullptr);
    // The tile keeps the slot of its own index instead of moving up to the first free slot.
    EXPECT_EQ(tile->frame(), QuestionListViewController::tileFrame(2));
    EXPECT_EQ(tile->imageForState(platform::ControlState::Normal), platform::Image::named("question3.png"));
    EXPECT_DOUBLE_EQ(tile->alpha(), 1);
    EXPECT_FALSE(buttonsShown(*map));
    EXPECT_EQ(map->frameImageView()->image(), platform::Image::named("question_frame.png"));
    // The background picture arrives asynchronously from the upload path and is fetched exactly
    // once.
    EXPECT_TRUE(testsupport::waitFor([&] { return !map->backImageView()->image().isNull(); }));
    EXPECT_EQ(countSeen("museum/upload/study/1-bg.jpg"), 1);
}

TEST_F(QuestionListViewControllerTest, TenQuestionsFillTheMapAndMoreGetTilesOfNoSize)
{
    auto map = showMap(sheet(6));
    // Sheet 6 has ten unanswered questions, which fill tags 1 to 10 and slots 0 to 9.
    EXPECT_EQ(tileTags(*map), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(map->tileForIndex(i)->frame(), QuestionListViewController::tileFrame(i)) << i;
    EXPECT_TRUE(testsupport::waitFor([&] { return !map->backImageView()->image().isNull(); }));
    snapshot(QStringLiteral("QuestionListViewController-map.png"));
    // Pops the screen so that the second map is pushed onto the root again.
    pop();

    // Sheet 7 has twelve questions; the two beyond the tenth slot still get tiles and pictures,
    // but their frames are empty. For example, index 10 gets question11.png.
    map = showMap(sheet(7));
    EXPECT_EQ(map->unansweredCount(), 12);
    for (int i : {10, 11}) {
        auto tile = map->tileForIndex(i);
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->frame().isEmpty());
        EXPECT_EQ(tile->imageForState(platform::ControlState::Normal),
                  platform::Image::named(QStringLiteral("question%1.png").arg(i + 1)));
    }
}

TEST_F(QuestionListViewControllerTest, AFinishedSheetOffersItsRankingAtOnce)
{
    // Unlike the answerAll(..., false) sheet in the next test, this finished sheet shows its
    // buttons straight away and posts no finished report.
    answerAll(3, true);
    auto map = showMap(sheet(3));
    EXPECT_TRUE(tileTags(*map).empty());
    EXPECT_TRUE(buttonsShown(*map));
    // Lets pending calls run, so that the zero count below is not just an early reading.
    settleCalls();
    EXPECT_EQ(countSeen("museum/app/study/3/finished"), 0);
}

TEST_F(QuestionListViewControllerTest, AnAnsweredSheetWithoutATimeIsReportedFinishedFirst)
{
    struct Case {
        const char* name;
        bool fault;
        bool shown;
    };
    // The server either accepts the finished report, so the buttons appear, or refuses it with
    // code -1, so they stay hidden. Either way no message is shown.
    for (const Case& c : {Case{"finished", false, true}, Case{"refused", true, false}}) {
        SCOPED_TRACE(c.name);
        // Starting each case from a fresh server makes the single finished request countable.
        museum.reset();
        answerAll(5, false);
        if (c.fault)
            museum.setFault("museum/app/study/5/finished", museumserver::Fault::withCode(-1, QStringLiteral("未完成")));
        auto map = showMap(sheet(5));
        EXPECT_TRUE(tileTags(*map).empty());
        // The finished report is a separate request that starts only after the question list has
        // loaded with no unanswered tile.
        waitForRequest(map->postFinishRequest());
        EXPECT_EQ(countSeen("museum/app/study/5/finished"), 1);
        EXPECT_EQ(buttonsShown(*map), c.shown);
        EXPECT_TRUE(messages().empty());
        // Clears the fault and pops the map, so the next case meets a clean server and the root
        // screen.
        museum.clearFaults();
        pop();
    }
}

TEST_F(QuestionListViewControllerTest, TheQuizTakesAnsweredTilesOffTheMap)
{
    auto map = showMap(sheet(2));
    ASSERT_EQ(tileTags(*map), (std::vector<int>{1, 2, 3, 4}));
    // Tapping tile index 3 pushes the quiz at that index; advancing the clock lets the push finish
    // before top() is read.
    testsupport::tap(*map->tileForIndex(3));
    clock.advance(1.0);
    auto* quiz = dynamic_cast<QuestionDetailViewController*>(top());
    ASSERT_NE(quiz, nullptr);
    EXPECT_EQ(quiz->currentIndex(), 3);
    EXPECT_FALSE(quiz->justShowResult());
    EXPECT_EQ(quiz->questionItems(), map->questionItems()); // the very same questions
    EXPECT_EQ(quiz->learnBookItem(), map->learnBookItem());
    // Once the quiz is on top, the map no longer holds a question request.
    EXPECT_EQ(map->request(), nullptr);

    // Answers can arrive in any order. Each removes exactly its own tile, and the buttons wait for
    // the last one.
    for (qint64 index : {3, 0, 1}) {
        quiz->didFinishOneQuestion()(index);
        EXPECT_EQ(map->tileForIndex(int(index)), nullptr);
        EXPECT_FALSE(buttonsShown(*map));
    }
    quiz->didFinishOneQuestion()(2);
    EXPECT_TRUE(tileTags(*map).empty());
    EXPECT_TRUE(buttonsShown(*map));

    // The ranking the quiz asks for comes from the map.
    quiz->needShowRank()();
    clock.advance(1.0);
    auto* rank = dynamic_cast<RankViewController*>(top());
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(rank->nibName(), QStringLiteral("RankViewController"));
    EXPECT_TRUE(rank->needReAnswer() != nullptr);
}

TEST_F(QuestionListViewControllerTest, AnAnswerInTheQuizTakesItsTileOffWhileTheQuizShows)
{
    auto map = showMap(sheet(2));
    testsupport::tap(*map->tileForIndex(3));
    clock.advance(1.0);
    auto* quiz = dynamic_cast<QuestionDetailViewController*>(top());
    ASSERT_NE(quiz, nullptr);
    // The quiz's score request must finish before its pages exist.
    waitForRequest(quiz->scoreRequest());
    // Row 3 of the collection view is the page of the tapped question.
    auto page = std::dynamic_pointer_cast<QuestionDetailCell>(
        quiz->collectionView()->cellForItemAtIndexPath(platform::IndexPath::forRow(3, 0)));
    ASSERT_NE(page, nullptr);
    testsupport::tap(*page->optionViewC());
    // Waiting for the answer's post request is enough for the map underneath to update, while the
    // quiz stays on top.
    waitForRequest(quiz->postRequest());
    EXPECT_EQ(top(), quiz);
    EXPECT_EQ(map->tileForIndex(3), nullptr);
    EXPECT_EQ(tileTags(*map), (std::vector<int>{1, 2, 3}));
    // The count drops from 4 to 3 as tag 4 leaves.
    EXPECT_EQ(map->unansweredCount(), 3);
}

TEST_F(QuestionListViewControllerTest, AnsweringAgainPutsEveryTileAndThePictureBack)
{
    answerAll(3, true);
    auto map = showMap(sheet(3));
    ASSERT_TRUE(buttonsShown(*map));
    EXPECT_TRUE(testsupport::waitFor([&] { return !map->backImageView()->image().isNull(); }));

    // Answering again posts a reAnswer request with the explorer's id and then reloads the
    // question list through a new request.
    testsupport::tap(*map->reAnswerButton());
    waitForRequest(map->reAnswerRequest());
    EXPECT_EQ(seen("museum/app/study/3/reAnswer").query, (QMap<QString, QString>{{"userId", "2"}}));
    waitForRequest(map->request());
    // Every question of sheet 3 is back on the map as a tile.
    EXPECT_EQ(tileTags(*map), (std::vector<int>{1, 2}));
    EXPECT_EQ(map->unansweredCount(), 2);
    // The background picture is kept across the reload rather than cleared.
    EXPECT_FALSE(map->backImageView()->image().isNull());
}

TEST_F(QuestionListViewControllerTest, AFailedQuestionListLeavesAnEmptyMapWithoutAMessage)
{
    // There are three kinds of failure: a refusal with code -5, a body that is not JSON, and a
    // dropped connection.
    const std::pair<const char*, museumserver::Fault> faults[] = {
        {"refused", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"not JSON", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        museum.setFault("museum/app/study/1/questions", fault);
        auto map = showMap(sheet(1));
        EXPECT_TRUE(map->questionItems().isEmpty());
        EXPECT_TRUE(tileTags(*map).empty());
        EXPECT_FALSE(buttonsShown(*map));
        // An empty question list is not mistaken for a finished sheet, so no finished report is
        // posted.
        EXPECT_EQ(countSeen("museum/app/study/1/finished"), 0);
        EXPECT_TRUE(messages().empty());
        museum.clearFaults();
        pop();
    }
}

TEST_F(QuestionListViewControllerTest, ASheetWithoutAnIdLoadsNothing)
{
    // A default LearnBookItem has no sid, so the map must not start any request.
    auto map = show(std::make_shared<QuestionListViewController>(QStringLiteral("QuestionListViewController"),
                                                                 std::make_shared<LearnBookItem>()));
    // Gives any deferred load a chance to run before nothing is asserted.
    settleCalls();
    EXPECT_EQ(map->request(), nullptr);
    EXPECT_EQ(countSeen("museum/app/study"), 0);
    EXPECT_TRUE(tileTags(*map).empty());
}
