// The study-sheet operations against the demo museum: a sheet answered,
// finished and reset, scores and times read back, and the rankings batch.
#include "DemoMuseumFixture.h"

namespace {

using Sheets = QList<LearnBookItemPtr>;
using Questions = QList<QuestionItemPtr>;

} // namespace

// Builds on the demo-museum fixture. Its helpers go through run, which returns the value and the
// ok flag that the callback got, as a pair.
class StudyServiceTest : public DemoMuseumTest {
protected:
    // The visitor is in the list: marked where the server placed them, or
    // appended last.
    static void expectVisitorIn(const QList<RankItemPtr>& ranks, const QString& name)
    {
        // A failed ASSERT in this void helper returns from the helper only, so the calling test
        // goes on to its later checks.
        ASSERT_FALSE(ranks.isEmpty());
        EXPECT_LE(ranks.size(), RankItem::kMaxRankEntries);
        int marked = 0;
        // Each entry not marked as the visitor's must carry another name. The marked entry must
        // carry the name and a ranking equal to its one-based position, so index 3 must rank 4.
        for (int i = 0; i < ranks.size(); ++i) {
            if (!ranks[i]->isMyRank()) {
                EXPECT_NE(ranks[i]->userName(), name);
                continue;
            }
            ++marked;
            EXPECT_EQ(ranks[i]->userName(), name);
            EXPECT_EQ(ranks[i]->ranking().longLongValue(), i + 1);
        }
        // Exactly one entry may be marked: a list with no mark or with two fails here.
        EXPECT_EQ(marked, 1);
    }

    // Loads the questions of sheet book for visitor user. A failed load is recorded as a test
    // failure, but the list is still returned as it came.
    Questions questionsOf(qint64 book, qint64 user)
    {
        auto [questions, ok] = run<Questions>([&](auto cb) {
            return DataManager::loadQuestionItemsForLearnBookID(model::Value(book), visitor(user), cb);
        });
        EXPECT_TRUE(ok);
        return questions;
    }

    // The answer letter and the seconds used are set on the question item itself, because the post
    // is handed only the item and the visitor.
    std::pair<bool, bool> answer(
        const QuestionItemPtr& question, const QString& number, const QString& time, qint64 user)
    {
        question->setMyAnswerNumber(number);
        question->setUsedTime(time);
        return run<bool>(
            [&](auto cb) { return DataManager::postUserAnswerForQuestionItem(question, visitor(user), cb); });
    }
};

TEST_F(StudyServiceTest, SheetList)
{
    const auto [sheets, ok] =
        run<Sheets>([](auto cb) { return DataManager::loadLearnBookItemsWithUser(visitor(2), cb); });
    ASSERT_TRUE(ok);
    ASSERT_EQ(sheets.size(), 7);
    EXPECT_EQ(sheets[0]->name(), QStringLiteral("起源之谜学习单"));
    EXPECT_EQ(sheets[0]->bgpic(), "upload/study/1-bg.jpg");
    EXPECT_EQ(sheets[0]->score().longLongValue(), 10); // visitor 2 answered question 1 right
    EXPECT_EQ(model::Value(sheets[0]->usedTime()).intValue(), 0);
    // The visitor's sid is sent as the userId query parameter.
    EXPECT_EQ(seen("museum/app/study").query, (QMap<QString, QString>{{"userId", "2"}}));

    // A null user, or a user with no sid, still loads the list, but the request carries no query
    // at all.
    const auto [anonymous, anonymousOk] =
        run<Sheets>([](auto cb) { return DataManager::loadLearnBookItemsWithUser(nullptr, cb); });
    EXPECT_TRUE(anonymousOk);
    EXPECT_TRUE(seen("museum/app/study").query.isEmpty());
    const auto [noId, noIdOk] =
        run<Sheets>([](auto cb) { return DataManager::loadLearnBookItemsWithUser(std::make_shared<User>(), cb); });
    EXPECT_TRUE(noIdOk);
    EXPECT_TRUE(seen("museum/app/study").query.isEmpty());
}

TEST_F(StudyServiceTest, AnswerFinishAndReset)
{
    Questions questions = questionsOf(1, 1);
    ASSERT_EQ(questions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(questions[i]->sort().longLongValue(), i + 1);
        EXPECT_FALSE(questions[i]->isFinished());
        EXPECT_EQ(questions[i]->answerItems().size(), 4);
    }
    EXPECT_EQ(seen("museum/app/study/1/questions").query, (QMap<QString, QString>{{"userId", "1"}}));

    // Right, and wrong (code -2): both are a submitted answer.
    EXPECT_EQ(answer(questions[0], "B", "12", 1), std::make_pair(true, true));
    // The submit is a form in which the answer, the visitor and the time all go as strings.
    EXPECT_EQ(seen("museum/app/study/questions/1/submit").form,
        (QMap<QString, QString>{{"answer", "B"}, {"userId", "1"}, {"usedTime", "12"}}));
    EXPECT_EQ(answer(questions[1], "A", "20", 1), std::make_pair(true, true));

    // Finishing before every question is answered is refused.
    const auto [early, earlyOk] = run<QJsonValue>(
        [](auto cb) { return DataManager::postFinishAllQuestionsForLearnBookID(model::Value(1), visitor(1), cb); });
    // The refused finish reports ok false and hands back an undefined or null value.
    EXPECT_FALSE(earlyOk);
    EXPECT_TRUE(early.isUndefined() || early.isNull());
    settle();

    EXPECT_EQ(answer(questions[2], "A", "7", 1), std::make_pair(true, true));
    // Reading score and time writes into the given question objects and returns that same list.
    // Question 2 was answered wrong, so it scores 0 but keeps its 20 seconds.
    const auto [timed, timedOk] = run<Questions>([&](auto cb) {
        return DataManager::loadScoreAndTimeForLearnBookID(model::Value(1), questions, visitor(1), cb);
    });
    ASSERT_TRUE(timedOk);
    EXPECT_EQ(timed, questions); // the given questions, updated
    EXPECT_EQ(questions[0]->score().longLongValue(), 10);
    EXPECT_EQ(questions[1]->score().longLongValue(), 0);
    EXPECT_EQ(questions[1]->usedTime(), "20");

    // With all three questions answered, the finish succeeds and its value is the achievement's
    // name.
    const auto [achievement, finished] = run<QJsonValue>(
        [](auto cb) { return DataManager::postFinishAllQuestionsForLearnBookID(model::Value(1), visitor(1), cb); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(achievement.toString(), QStringLiteral("三角龙"));

    // A sheet object that carries only its id is enough to receive the totals.
    auto sheet = std::make_shared<LearnBookItem>();
    sheet->setSid(model::Value(1));
    const auto [scored, scoredOk] =
        run<Sheets>([&](auto cb) { return DataManager::loadScoreAndTimeForLearnBookItems({sheet}, visitor(1), cb); });
    ASSERT_TRUE(scoredOk);
    ASSERT_EQ(scored.size(), 1);
    EXPECT_EQ(scored[0], sheet);
    // The score of 20 is question 1's 10, question 2's 0 and 10 more from question 3. The usedTime
    // of 39 is 12 + 20 + 7 seconds.
    EXPECT_EQ(sheet->score().longLongValue(), 20);
    EXPECT_EQ(sheet->usedTime(), "39");
    EXPECT_EQ(seen("museum/app/study/statistics").query, (QMap<QString, QString>{{"userId", "1"}, {"id", "1"}}));

    // The reset reports success, and a fresh load then shows every question unfinished again.
    EXPECT_EQ(run<bool>([](auto cb) {
        return DataManager::refreshOneLearnBookForLearnBookID(model::Value(1), visitor(1), cb);
    }),
        std::make_pair(true, true));
    for (const QuestionItemPtr& q : questionsOf(1, 1)) {
        EXPECT_FALSE(q->isFinished());
    }
}

TEST_F(StudyServiceTest, SeveralSheetsAreMatchedById)
{
    // Visitor 2 has answered on sheet 1; a reply of totals names no sheet,
    // so no sheet takes them.
    auto first = std::make_shared<LearnBookItem>();
    first->setSid(model::Value(1));
    first->setUsedTime("5");
    auto second = std::make_shared<LearnBookItem>();
    second->setSid(model::Value(2));
    const auto [sheets, ok] = run<Sheets>([&](auto cb) {
        return DataManager::loadScoreAndTimeForLearnBookItems({first, second}, visitor(2), cb);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(sheets, (Sheets{first, second}));
    // With two sheets, the statistics request sends an empty id rather than one sheet's id.
    EXPECT_EQ(seen("museum/app/study/statistics").query, (QMap<QString, QString>{{"userId", "2"}, {"id", ""}}));
    EXPECT_EQ(first->usedTime(), "5");
    EXPECT_TRUE(second->score().isNil());
}

TEST_F(StudyServiceTest, RankingsBatchMarksTheVisitor)
{
    std::tuple<QString, QList<RankItemPtr>, Sheets, bool> got;
    int calls = 0;
    // The batch holds three requests, none with the progress overlay. It calls back with the
    // achievement, the ranking list, the sheets and the ok flag.
    DataQueuePtr queue = DataManager::loadAllRankInfoForLearnBookID(
        model::Value(1), visitor(2), [&](QString achievement, QList<RankItemPtr> ranks, Sheets sheets, bool ok) {
            ++calls;
            got = {achievement, ranks, sheets, ok};
        });
    ASSERT_TRUE(queue);
    ASSERT_EQ(queue->requests().size(), 3u);
    for (const DataRequestPtr& r : queue->requests()) {
        EXPECT_FALSE(r->showHUD());
    }
    queue->go();
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    const auto& [achievement, ranks, sheets, ok] = got;
    EXPECT_TRUE(ok);
    EXPECT_EQ(sheets.size(), 7);
    expectVisitorIn(ranks, QStringLiteral("恐龙迷"));
    // The ranking list is asked for by sheet id alone, while the visitor's own ranking request
    // also carries the userId.
    EXPECT_EQ(seen("museum/app/study/rankingList").query, (QMap<QString, QString>{{"id", "1"}}));
    EXPECT_EQ(seen("museum/app/study/myRankingInfo").query, (QMap<QString, QString>{{"userId", "2"}, {"id", "1"}}));
}

TEST_F(StudyServiceTest, RankingsOfAllSheetsAndAFailedBatch)
{
    // Runs one rankings batch for visitor 1 and returns the first callback's values. If the
    // callback never comes, the tuple stays default-constructed and the wait's failure is
    // recorded.
    auto runBatch = [&](const model::Value& book) {
        std::tuple<QString, QList<RankItemPtr>, Sheets, bool> got;
        int calls = 0;
        DataQueuePtr queue = DataManager::loadAllRankInfoForLearnBookID(
            book, visitor(1), [&](QString a, QList<RankItemPtr> r, Sheets s, bool ok) {
                // A failed batch may complete after its failure in the same
                // pass (fail-then-complete): the first answer is the one read.
                if (calls++ == 0)
                    got = {a, r, s, ok};
            });
        queue->go();
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        return got;
    };
    // An empty sheet id asks for rankings over all sheets, and the ranking-list request then
    // carries no query.
    const auto all = runBatch(model::Value());
    EXPECT_TRUE(std::get<3>(all));
    EXPECT_TRUE(seen("museum/app/study/rankingList").query.isEmpty());
    // Visitor 1 has no result: appended last in place of the 19th entry.
    const auto& ranks = std::get<1>(all);
    ASSERT_EQ(ranks.size(), RankItem::kMaxRankEntries);
    // Visitor 1 is among the seeded results of all sheets.
    expectVisitorIn(ranks, QStringLiteral("小游客"));

    // Lets the first batch's leftovers run out before the fault is set, so that the drop hits only
    // the second batch.
    settle();
    museum.setFault("museum/app/study/rankingList", museumserver::Fault::drop());
    const auto failed = runBatch(model::Value(1));
    // The failed batch hands back a null achievement and no sheets. It also returns a single rank
    // entry that has no name and is not marked as the visitor's.
    EXPECT_FALSE(std::get<3>(failed));
    EXPECT_TRUE(std::get<0>(failed).isNull());
    ASSERT_EQ(std::get<1>(failed).size(), 1);
    EXPECT_FALSE(std::get<1>(failed).first()->isMyRank());
    EXPECT_TRUE(std::get<1>(failed).first()->userName().isNull());
    EXPECT_TRUE(std::get<2>(failed).isEmpty());
}
