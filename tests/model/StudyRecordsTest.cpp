// Readers of the study-sheet replies and the ranking merge.
#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "model/RankItem.h"

#include "JsonTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using testsupport::json;

// A sheet with only a numeric id, for score records to match against.
LearnBookItemPtr sheet(qint64 id)
{
    auto s = std::make_shared<LearnBookItem>();
    s->setSid(model::Value(id));
    return s;
}

// A rank entry with only a name, score and used time. The merge tests give the visitor's own entry
// and its appearances in the list the same three values.
RankItemPtr rank(const QString& name, int score, const QString& time)
{
    auto r = std::make_shared<RankItem>();
    r->setUserName(name);
    r->setScore(model::Value(score));
    r->setUsedTime(time);
    return r;
}

} // namespace

TEST(LearnBooks, SheetList)
{
    QList<LearnBookItemPtr> sheets;
    // Sheets come from the "data" list of the reply object. The text score "80" is stored as a
    // JSON number, and the numeric userTime 125 becomes the text "125".
    LearnBookItem::readSheets(json(R"({"data":[
        {"id":1,"name":"恐龙学习单","icon":"i.png","knowledge":"k","bgpic":"bg.jpg","score":"80","userTime":125},
        {"id":2,"name":"昆虫"}]})"),
        sheets);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0]->sid().longLongValue(), 1);
    EXPECT_EQ(sheets[0]->name(), QStringLiteral("恐龙学习单"));
    EXPECT_EQ(sheets[0]->icon(), "i.png");
    EXPECT_EQ(sheets[0]->knowledge(), "k");
    EXPECT_EQ(sheets[0]->bgpic(), "bg.jpg");
    EXPECT_TRUE(sheets[0]->score().json().isDouble());
    EXPECT_EQ(sheets[0]->score().longLongValue(), 80);
    EXPECT_EQ(sheets[0]->usedTime(), "125");
    // A sheet without "userTime": a time whose integer value is 0.
    EXPECT_EQ(model::Value(sheets[1]->usedTime()).intValue(), 0);
    // A missing score reads as 0 through longLongValue.
    EXPECT_EQ(sheets[1]->score().longLongValue(), 0);

    QList<LearnBookItemPtr> partial;
    // The second sheet's score is a list, so reading throws and the first sheet is kept.
    EXPECT_THROW(
        LearnBookItem::readSheets(json(R"({"data":[{"id":1},{"id":2,"score":[1]}]})"), partial), model::ReadError);
    EXPECT_EQ(partial.size(), 1);
    QList<LearnBookItemPtr> none;
    // A reply without "data" leaves the list empty and does not throw.
    LearnBookItem::readSheets(json("{}"), none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(LearnBooks, ScoresGoToTheSheetAskedForOrToTheSheetsOfTheSameId)
{
    QList<LearnBookItemPtr> records;
    // A single object, not only a list, is read as one score record, achievement included.
    LearnBookItem::readScores(json(R"({"id":2,"usedTime":300,"score":90,"achievement":"小专家"})"), records);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]->achievement(), QStringLiteral("小专家"));

    // One sheet: it takes the first record, its achievement is not copied.
    const QList<LearnBookItemPtr> one{sheet(7)};
    // The single sheet takes the record even though its id 7 differs from the record's id 2.
    LearnBookItem::applyScores(one, records);
    EXPECT_EQ(one[0]->usedTime(), "300");
    EXPECT_EQ(one[0]->score().longLongValue(), 90);
    EXPECT_TRUE(one[0]->achievement().isNull());

    // Several sheets: by id only.
    const QList<LearnBookItemPtr> several{sheet(1), sheet(2), sheet(3)};
    several[2]->setUsedTime("5");
    QList<LearnBookItemPtr> list;
    LearnBookItem::readScores(json(R"([{"id":"2","usedTime":300,"score":90},{"id":3,"usedTime":7,"score":1}])"), list);
    // Record "2" reaches sheet 2 because a numeric text matches the number. Sheet 1 has no record
    // and keeps a null time, and sheet 3's "5" is replaced by 7.
    LearnBookItem::applyScores(several, list);
    EXPECT_TRUE(several[0]->usedTime().isNull());
    EXPECT_EQ(several[1]->usedTime(), "300");
    EXPECT_EQ(several[2]->usedTime(), "7");

    // A total without an id updates none of several sheets.
    const QList<LearnBookItemPtr> unmatched{sheet(1), sheet(2)};
    QList<LearnBookItemPtr> total;
    LearnBookItem::readScores(json(R"({"usedTime":300,"score":90})"), total);
    LearnBookItem::applyScores(unmatched, total);
    EXPECT_TRUE(unmatched[0]->usedTime().isNull());
    EXPECT_TRUE(unmatched[1]->score().isNil());
}

TEST(LearnBooks, IdsAreTheSameOnlyWhenTheyNameTheSameNumberOrText)
{
    struct Case {
        model::Value a;
        model::Value b;
        bool same;
    };
    // Numbers and numeric texts compare by value, with a leading blank allowed, and other texts
    // compare as text. A text with trailing letters never equals a number, and a nil id equals
    // nothing, not even another nil.
    const Case cases[] = {
        {model::Value(3), model::Value(3), true},
        {model::Value(3), model::Value("3"), true},
        {model::Value("3"), model::Value(" 3"), true},
        {model::Value(3), model::Value(4), false},
        {model::Value("abc"), model::Value("abc"), true},
        {model::Value("abc"), model::Value("xyz"), false},
        {model::Value("abc"), model::Value(0), false},
        {model::Value("3abc"), model::Value(3), false},
        {model::Value(), model::Value(), false},
        {model::Value(), model::Value(0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.description().toStdString() + " / " + c.b.description().toStdString());
        EXPECT_EQ(model::sameId(c.a, c.b), c.same);
        // Each pair is checked in both orders, so sameId must be symmetric.
        EXPECT_EQ(model::sameId(c.b, c.a), c.same);
    }

    // A sheet whose id is no number takes no record of another such id.
    const QList<LearnBookItemPtr> sheets{sheet(1), sheet(2)};
    sheets[0]->setSid(model::Value("a"));
    QList<LearnBookItemPtr> records;
    LearnBookItem::readScores(json(R"([{"id":"b","usedTime":300,"score":90},{"id":2,"usedTime":7,"score":1}])"), records);
    LearnBookItem::applyScores(sheets, records);
    EXPECT_TRUE(sheets[0]->usedTime().isNull());
    EXPECT_EQ(sheets[1]->usedTime(), "7");
}

TEST(Questions, OrderedBySortWithTheirOptions)
{
    QList<QuestionItemPtr> questions;
    // Questions come from the "questions" list and are sorted by sort, where a numeric text such
    // as "1" counts as its number. realanswer feeds rightAnswer, myAnswer feeds myAnswerNumber,
    // and isFinished reads 1 as true and "0" as false.
    QuestionItem::readQuestions(json(R"({"questions":[
        {"id":30,"sort":3,"question":"c?"},
        {"id":10,"sort":"1","question":"a?","realanswer":"B","myAnswer":"A","isFinished":1,
         "answers":[{"id":1,"name":"猫","number":"A"},{"id":2,"name":"狗","number":"B"}]},
        {"id":20,"sort":2,"isFinished":"0"}]})"),
        questions);
    ASSERT_EQ(questions.size(), 3);
    EXPECT_EQ(questions[0]->sid().longLongValue(), 10);
    EXPECT_EQ(questions[1]->sid().longLongValue(), 20);
    EXPECT_EQ(questions[2]->sid().longLongValue(), 30);
    EXPECT_EQ(questions[0]->rightAnswer(), "B");
    EXPECT_EQ(questions[0]->myAnswerNumber(), "A");
    EXPECT_TRUE(questions[0]->isFinished());
    EXPECT_FALSE(questions[1]->isFinished());
    ASSERT_EQ(questions[0]->answerItems().size(), 2);
    // answers become answerItems in the order sent, each with its name and number.
    EXPECT_EQ(questions[0]->answerItems()[1]->name(), QStringLiteral("狗"));
    EXPECT_EQ(questions[0]->answerItems()[1]->number(), "B");

    // A null, empty-object, empty-list or empty-text reply yields no questions and does not throw.
    for (const char* empty : {"null", "{}", "[]", "\"\""}) {
        QList<QuestionItemPtr> none;
        QuestionItem::readQuestions(json(empty), none);
        EXPECT_TRUE(none.isEmpty()) << empty;
    }
    QList<QuestionItemPtr> bad;
    // An answer that is not an object throws.
    EXPECT_THROW(QuestionItem::readQuestions(json(R"({"questions":[{"id":1,"answers":[3]}]})"), bad), model::ReadError);
}

TEST(Questions, AListCutShortByAReadingFailureIsStillSorted)
{
    QList<QuestionItemPtr> questions;
    // Reading stops at the third question, so only ids 30 and 10 are kept. They are still sorted
    // by sort, and id 5, which comes after the failure, never appears.
    EXPECT_THROW(QuestionItem::readQuestions(json(R"({"questions":[
        {"id":30,"sort":3},{"id":10,"sort":1},{"id":20,"sort":2,"answers":[3]},{"id":5,"sort":0}]})"),
                                             questions),
                 model::ReadError);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0]->sid().longLongValue(), 10);
    EXPECT_EQ(questions[1]->sid().longLongValue(), 30);
}

TEST(Questions, UsedTimesMatchedById)
{
    QList<QuestionItemPtr> records;
    // Records come back in sort order, so the first one is the record for id 1 with sort 1.
    QuestionItem::readUsedTimes(json(R"([{"id":2,"sort":2,"usedTime":12,"score":5},
                                         {"id":1,"sort":1,"usedTime":"8","score":"0"},
                                         {"id":2,"sort":3,"usedTime":13,"score":6}])"),
        records);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0]->sid().longLongValue(), 1);

    QList<QuestionItemPtr> questions;
    for (int id : {1, 2, 3}) {
        auto q = std::make_shared<QuestionItem>();
        q->setSid(model::Value(id));
        q->setUsedTime("keep");
        questions.append(q);
    }
    // Id 2 has records with sort 2 and sort 3, and ends with 13 and 6 from the later one. Id 3 has
    // no record and keeps its "keep" time.
    QuestionItem::applyUsedTimes(questions, records);
    EXPECT_EQ(questions[0]->usedTime(), "8");
    EXPECT_EQ(questions[0]->score().longLongValue(), 0);
    EXPECT_EQ(questions[1]->usedTime(), "13"); // the last record of an id wins
    EXPECT_EQ(questions[1]->score().longLongValue(), 6);
    EXPECT_EQ(questions[2]->usedTime(), "keep");

    QList<QuestionItemPtr> none;
    QuestionItem::readUsedTimes(json("[]"), none);
    EXPECT_TRUE(none.isEmpty());
    // A reply that is an object, not a list, throws.
    EXPECT_THROW(QuestionItem::readUsedTimes(json(R"({"id":1})"), none), model::ReadError);
}

TEST(Ranks, ListAndOwnEntry)
{
    QList<RankItemPtr> list;
    // Rank entries come from "data". The text id and score read as numbers, the numeric usedTime
    // becomes "60", date 0 is the epoch in UTC, and ranking and isMyRank stay unset.
    RankItem::readRankList(json(R"({"data":[{"id":"5","userName":"A","score":"90","usedTime":60,"date":0},
                                             {"userName":7}]})"),
        list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0]->sid().longLongValue(), 5);
    EXPECT_EQ(list[0]->score().longLongValue(), 90);
    EXPECT_EQ(list[0]->usedTime(), "60");
    EXPECT_EQ(list[0]->date(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(list[0]->ranking().isNil());
    EXPECT_FALSE(list[0]->isMyRank());
    EXPECT_EQ(list[1]->userName(), "7");
    // A numeric userName becomes its text, and a missing usedTime becomes the literal text
    // "(null)" rather than a null string.
    EXPECT_EQ(list[1]->usedTime(), "(null)");

    RankItem own;
    // readMyRank fills an existing entry, marks it as the visitor's, and reads the text ranking
    // "3" as 3.
    RankItem::readMyRank(json(R"({"userName":"A","score":90,"usedTime":60,"ranking":"3","achievement":"达人"})"), own);
    EXPECT_TRUE(own.isMyRank());
    EXPECT_EQ(own.ranking().longLongValue(), 3);
    EXPECT_EQ(own.achievement(), QStringLiteral("达人"));
}

TEST(Ranks, MergeAndMark)
{
    // Lists of n entries named "1".."n" with score 100 - position and time 10;
    // the visitor is "me" unless placed in the list.
    auto listOf = [](int n, QList<int> mine) {
        QList<RankItemPtr> list;
        for (int i = 1; i <= n; ++i) {
            list.append(mine.contains(i) ? rank("me", 50, "30") : rank(QString::number(i), 100 - i, "10"));
        }
        return list;
    };
    struct Case {
        const char* name;
        int length;
        QList<int> mine;
        int expectedLength;
        QList<int> marked; // positions marked as the visitor's
        bool ownAppended;
    };
    // Reading across the rows, the result keeps at most 19 list entries, and entries like the
    // visitor's within them are marked with their 1-based position as ranking. If none is marked,
    // the own entry takes the last slot: 25 entries give 18 plus the own entry, 5 give 4 plus it,
    // and an empty list gives only the own entry.
    const Case cases[] = {
        {"25 entries, visitor 7th", 25, {7}, 19, {7}, false},
        {"25 entries, visitor 23rd", 25, {23}, 19, {}, true},
        {"5 entries without the visitor", 5, {}, 5, {}, true},
        {"empty list", 0, {}, 1, {}, true},
        {"visitor twice", 10, {2, 5}, 10, {2, 5}, false},
        {"19 entries, visitor 19th", 19, {19}, 19, {19}, false},
        {"20 entries, visitor 20th", 20, {20}, 19, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<RankItemPtr> list = listOf(c.length, c.mine);
        const RankItemPtr own = rank("me", 50, "30");
        // The own entry's ranking is the first listed position, or 99 when the visitor is absent.
        // Marked entries still take their own positions, so in "visitor twice" position 5 gets
        // ranking 5.
        own->setRanking(model::Value(c.mine.isEmpty() ? 99 : c.mine.first()));
        own->setIsMyRank(true);
        const QList<RankItemPtr> merged = RankItem::mergeRankList(list, own);
        ASSERT_EQ(merged.size(), c.expectedLength);
        for (int i = 0; i < merged.size(); ++i) {
            const bool last = i == merged.size() - 1;
            if (c.ownAppended && last) {
                EXPECT_EQ(merged[i], own);
                continue;
            }
            // Merged entries are the same pointers as the list's, so marking changes the list's
            // entries in place.
            EXPECT_EQ(merged[i], list[i]);
            const bool marked = c.marked.contains(i + 1);
            EXPECT_EQ(merged[i]->isMyRank(), marked) << i;
            if (marked) {
                EXPECT_EQ(merged[i]->ranking().longLongValue(), i + 1);
            } else {
                EXPECT_TRUE(merged[i]->ranking().isNil());
            }
        }
    }
}

TEST(Ranks, AnEmptyOwnEntryMatchesNothing)
{
    // An own entry with nothing set matches neither entry, not even one named "(null)" with time
    // "(null)" and score 0, so it takes the last slot as in the merge cases.
    QList<RankItemPtr> list{rank("(null)", 0, "(null)"), rank("a", 1, "2")};
    const RankItemPtr empty = std::make_shared<RankItem>();
    const QList<RankItemPtr> merged = RankItem::mergeRankList(list, empty);
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[1], empty);
    EXPECT_FALSE(merged[0]->isMyRank());
    EXPECT_FALSE(merged[1]->isMyRank());
}
