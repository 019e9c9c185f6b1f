// The community, study-sheet, treasure-hunt, route and message parsers on
// hand-written replies: values of the wrong kind, missing members and
// success codes other than 1. A reading failure is ok = NO with a message
// (when errors are shown), never a crash, and each parser hands over what
// its family hands over on failure.
#include "ServiceTestSupport.h"

#include "model/LocateItem.h"

using testsupport::target;
using testsupport::visitor;

// Each test drives DataManager requests against the local test server; answer() scripts one reply,
// runs the request to its single callback and keeps the messages it left in shown.
class FamilyRepliesTest : public ServiceTest {
protected:
    // The base set-up runs first, then the server address points at the test server's root, so
    // every request DataManager builds lands there and target() yields the path to script.
    void SetUp() override
    {
        ServiceTest::SetUp();
        DataManager::shareDataManager().setServerAddress(server.url("/").toString());
    }

    // Answers the request `make` returns with `body` and returns what its
    // callback got, with the messages shown.
    template <class T, class Make> std::pair<T, bool> answer(const QByteArray& body, Make make, bool showError = true)
    {
        // Starts as a default T with ok false, so a callback that never arrives leaves the caller
        // an empty result that reads as a failure.
        std::pair<T, bool> got{T{}, false};
        // Counting the calls lets the test demand exactly one: a parser that answers twice or
        // never fails here.
        int calls = 0;
        DataRequestPtr request = make([&](T result, bool ok) {
            ++calls;
            got = {std::move(result), ok};
        });
        // A null request fails the expectation and returns the default pair at once, without
        // scripting or waiting.
        EXPECT_TRUE(request);
        if (!request) {
            return got;
        }
        request->setShowError(showError);
        // The reply is set for the request's own path before it starts, so its first fetch already
        // finds it.
        server.setJson(target(request).toUtf8(), body);
        request->startAsynchronous();
        // waitFor ends at the first callback; the count check after it still catches a second call
        // that came during the wait.
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        // Copied here, before settle(), so each case's checks read only the messages of its own
        // request.
        shown = messages();
        settle();
        return got;
    }

    // Messages from the latest answer() call; each call replaces them.
    std::vector<QString> shown;
};

TEST_F(FamilyRepliesTest, CommunityParsers)
{
    // Shared by the next three cases, which differ only in the body and in whether errors are
    // shown.
    auto channelList = [](auto cb) { return DataManager::loadComplainWithType(0, 1, 30, cb); };
    {
        // "data" is an object where a list is read: no page, ok false, and one message because
        // errors are shown.
        const auto [page, ok] = answer<PostPageItemPtr>(R"({"code":1,"result":{"total":2,"data":{}}})", channelList);
        EXPECT_FALSE(page);
        EXPECT_FALSE(ok);
        EXPECT_EQ(shown.size(), 1u);
    }
    {
        // The same with errors off: no message.
        const auto [page, ok] = answer<PostPageItemPtr>(R"({"code":1,"result":{"data":[1]}})", channelList, false);
        // The same kind of failure with showError false still gives ok false but leaves shown
        // empty.
        EXPECT_FALSE(ok);
        EXPECT_TRUE(shown.empty());
    }
    {
        // A code of -2 with a null result is no reading failure: ok is true and the page is empty,
        // its total reading 0.
        const auto [page, ok] = answer<PostPageItemPtr>(R"({"code":-2,"result":null})", channelList);
        EXPECT_TRUE(ok);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->total().longLongValue(), 0);
        EXPECT_TRUE(page->datas().isEmpty());
    }
    {
        auto post = std::make_shared<PostItem>();
        post->setSid(model::Value(1));
        // An array where the post's object is read hands over no post and ok false.
        const auto [detail, ok] = answer<PostItemPtr>(
            R"({"code":1,"result":[]})", [&](auto cb) { return DataManager::loadPostWithReply(post, cb); });
        EXPECT_FALSE(detail);
        EXPECT_FALSE(ok);
    }
    {
        // One group's createTime being an object fails the whole page: nothing is handed over.
        const auto [groups, ok] = answer<GroupPageItemPtr>(R"({"code":1,"result":{"data":[{"id":1,"createTime":{}}]}})",
            [](auto cb) { return DataManager::loadInterestGroupWithPage(1, 30, cb); });
        EXPECT_FALSE(groups);
        EXPECT_FALSE(ok);
    }
    {
        // Subjects read before the failure are handed over.
        const auto [subjects, ok] =
            answer<QList<ExpertSubjectItemPtr>>(R"({"code":1,"result":[{"key":"a","value":"甲"},5]})",
                [](auto cb) { return DataManager::loadExpertSubject(cb); });
        // The list reads "a" and then meets 5: ok turns false, yet the one subject already read is
        // kept.
        EXPECT_FALSE(ok);
        ASSERT_EQ(subjects.size(), 1);
        EXPECT_EQ(subjects.first()->key(), "a");
    }
    {
        auto subject = std::make_shared<ExpertSubjectItem>();
        subject->setKey("geology");
        const auto [experts, ok] = answer<QList<ExpertItemPtr>>(
            R"({"code":1,"result":{}})", [&](auto cb) { return DataManager::loadExpertWithSubject(subject, cb); });
        // An object in place of the expert list is taken as none: ok true with an empty list.
        EXPECT_TRUE(ok);
        EXPECT_TRUE(experts.isEmpty());
    }
    {
        // A success code other than 1 is a false result, still ok.
        auto group = std::make_shared<InterestGroupItem>();
        group->setSid(model::Value(1));
        // The callback gets joined false and ok true, as the block's opening comment says for code
        // -3.
        const auto [joined, ok] = answer<bool>(R"({"code":-3})",
            [&](auto cb) { return DataManager::loadInterestGroupIsJoinedWithUser(visitor(1), group, cb); });
        EXPECT_FALSE(joined);
        EXPECT_TRUE(ok);
    }
}

TEST_F(FamilyRepliesTest, CommentPages)
{
    // Nothing asks the server for comment pages; their parser reads a
    // request's reply like the others.
    int calls = 0;
    CommentPageItemPtr got;
    bool gotOk = false;
    // The converter runs inside the request's own callback, so calls counts the parser's answer,
    // not the transfer's.
    DataRequestPtr request = DataManager::requestWithURL(server.url("/comments"), [&](const DataRequestPtr& r, bool) {
        DataManager::convertToCommentWithRequest(r, [&](CommentPageItemPtr page, bool ok) {
            ++calls;
            got = page;
            gotOk = ok;
        });
    });
    server.setJson(
        "/comments", R"({"code":1,"result":{"pagesize":10,"currentpage":1,"data":[{"id":1,"contents":"c"}]}})");
    request->startAsynchronous();
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    EXPECT_TRUE(gotOk);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->datas().size(), 1);
    // The reply holds no total, so the page's total stays nil rather than 0, while its one comment
    // is read.
    EXPECT_TRUE(got->total().isNil());
}

TEST_F(FamilyRepliesTest, StudyParsers)
{
    {
        // The sheet list meets 3 after one good sheet: that sheet is handed over, ok is false, one
        // message shown.
        const auto [sheets, ok] =
            answer<QList<LearnBookItemPtr>>(R"({"code":1,"result":{"data":[{"id":1,"name":"a"},3]}})",
                [](auto cb) { return DataManager::loadLearnBookItemsWithUser(nullptr, cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(sheets.size(), 1);
        EXPECT_EQ(shown.size(), 1u);
    }
    {
        // A reply with no result member reads as an empty list and ok true.
        const auto [questions, ok] = answer<QList<QuestionItemPtr>>(R"({"code":1})",
            [](auto cb) { return DataManager::loadQuestionItemsForLearnBookID(model::Value(1), visitor(1), cb); });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(questions.isEmpty());
    }
    {
        // A string where the list is read is a failure: ok false.
        const auto [questions, ok] = answer<QList<QuestionItemPtr>>(R"({"code":1,"result":"x"})",
            [](auto cb) { return DataManager::loadQuestionItemsForLearnBookID(model::Value(1), visitor(1), cb); });
        EXPECT_FALSE(ok);
    }
    {
        // Submission: -2 is a submitted (wrong) answer, -3 is not.
        auto question = std::make_shared<QuestionItem>();
        question->setSid(model::Value(1));
        auto submit = [&](auto cb) { return DataManager::postUserAnswerForQuestionItem(question, visitor(1), cb); };
        // The extra parentheses keep the pair's comma out of the macro's arguments; each pair is
        // (result, ok).
        EXPECT_EQ((answer<bool>(R"({"code":-2,"msg":"回答错误"})", submit)), std::make_pair(true, true));
        EXPECT_EQ((answer<bool>(R"({"code":-3})", submit)), std::make_pair(false, true));
        EXPECT_EQ((answer<bool>(R"({"code":1})", submit)), std::make_pair(true, true));
    }
    {
        // A statistics reply of the wrong kind leaves the sheets as they were.
        auto sheet = std::make_shared<LearnBookItem>();
        sheet->setSid(model::Value(1));
        sheet->setUsedTime("5");
        // The sheet passed in keeps its used time "5", since the [7] reply gives nothing to write
        // into it.
        const auto [sheets, ok] = answer<QList<LearnBookItemPtr>>(R"({"code":1,"result":[7]})",
            [&](auto cb) { return DataManager::loadScoreAndTimeForLearnBookItems({sheet}, visitor(1), cb); });
        EXPECT_FALSE(ok);
        ASSERT_EQ(sheets.size(), 1);
        EXPECT_EQ(sheet->usedTime(), "5");
    }
    {
        // The score object fails the read, but the rank is handed over with the name "A" read
        // before it.
        const auto [rank, ok] = answer<RankItemPtr>(R"({"code":1,"result":{"userName":"A","score":{}}})",
            [](auto cb) { return DataManager::loadMyRankItemForLearnBookID(model::Value(), visitor(1), cb); });
        EXPECT_FALSE(ok);
        ASSERT_TRUE(rank); // as far as read
        EXPECT_EQ(rank->userName(), "A");
    }
    {
        // The second entry, an array, stops the read: one rank kept, ok false.
        const auto [ranks, ok] = answer<QList<RankItemPtr>>(R"({"code":1,"result":{"data":[{"userName":"A"},[]]}})",
            [](auto cb) { return DataManager::loadAllRankItemsForLearnBookID(model::Value(2), cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(ranks.size(), 1);
    }
    {
        // The result string is handed over untouched as the achievement value, with ok true.
        const auto [achievement, ok] = answer<QJsonValue>(R"({"code":1,"result":"三角龙"})",
            [](auto cb) { return DataManager::postFinishAllQuestionsForLearnBookID(model::Value(1), visitor(1), cb); });
        EXPECT_TRUE(ok);
        EXPECT_EQ(achievement.toString(), QStringLiteral("三角龙"));
    }
}

TEST_F(FamilyRepliesTest, TreasureHuntParsers)
{
    auto theme = std::make_shared<GameThemeItem>();
    theme->setSid(model::Value(1));
    {
        // "x" fails the second theme; the first is kept, so the list holds 1.
        const auto [themes, ok] = answer<QList<GameThemeItemPtr>>(
            R"({"code":1,"result":[{"id":1},"x"]})", [](auto cb) { return DataManager::loadGameThemes(cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(themes.size(), 1);
    }
    {
        // Unlike themes, a task list that fails hands over nothing, though the first task was
        // good.
        const auto [tasks, ok] = answer<QList<GameTaskItemPtr>>(R"({"code":1,"result":[{"id":1},{"id":[2]}]})",
            [&](auto cb) { return DataManager::loadGameTasksWithTheme(theme, nullptr, cb); });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(tasks.isEmpty());
    }
    {
        // Three entries give two exhibits and ok false.
        const auto [exhibits, ok] =
            answer<QList<InfoItemPtr>>(R"({"code":1,"result":[{"id":1,"x":1.5,"y":2},{"x":"far"},{"x":[]}]})",
                [&](auto cb) { return DataManager::loadExhibitsWithGameTheme(theme, cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(exhibits.size(), 2);
    }
    {
        // gameTasks inside result is not read: ok true with no records.
        const auto [records, ok] =
            answer<QList<GameRecordItemPtr>>(R"({"code":1,"result":{"gameTasks":[{"title":"t"}]}})",
                [](auto cb) { return DataManager::loadGameStatisticalWithUser(visitor(1), cb); });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(records.isEmpty());
    }
    {
        // gameTasks beside code is read, and the object in compelteDate fails it: ok false, and no
        // records kept.
        const auto [records, ok] =
            answer<QList<GameRecordItemPtr>>(R"({"code":1,"gameTasks":[{"title":"t"},{"compelteDate":{}}]})",
                [](auto cb) { return DataManager::loadGameStatisticalWithUser(visitor(1), cb); });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(records.isEmpty());
    }
}

TEST_F(FamilyRepliesTest, RouteAndMessageParsers)
{
    {
        // routeRooms as a string fails the routes, and the family hands over none of them.
        const auto [routes, ok] =
            answer<QList<RecommendRouteItemPtr>>(R"({"code":1,"result":[{"id":1},{"routeRooms":"x"}]})",
                [](auto cb) { return DataManager::loadRecommendRoutes(cb); });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(routes.isEmpty());
    }
    {
        // The second point's fCode, an array, stops the read after one point.
        const auto [points, ok] =
            answer<QList<InfoItemPtr>>(R"({"code":1,"result":[{"fCode":1,"x":1,"y":2},{"fCode":[]}]})",
                [](auto cb) { return DataManager::loadPraiseRouteInfoItems(cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(points.size(), 1);
    }
    {
        const auto [stops, ok] = answer<QList<InfoItemPtr>>(
            R"({"code":1,"result":[{"id":1},{"name":{}}]})", [](auto cb) { return DataManager::loadPraiseRoute(cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(stops.size(), 1);
    }
    {
        // The second route's entityId object fails it; the first route, with an empty list, is
        // kept.
        const auto [routes, ok] =
            answer<QList<CustomRouteItemPtr>>(R"({"code":1,"result":[{"id":1,"list":[]},{"list":[{"entityId":{}}]}]})",
                [](auto cb) { return DataManager::loadUserCustomRouteWithUser(visitor(1), cb); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(routes.size(), 1);
    }
    {
        // No result member: ok true with no messages.
        const auto [messages, ok] = answer<QList<MessageItemPtr>>(
            R"({"code":1})", [](auto cb) { return DataManager::loadMessageWithLocateItem(nullptr, cb); });
        EXPECT_TRUE(ok);
        EXPECT_TRUE(messages.isEmpty());
    }
    {
        // An object where the message list is read: ok false, empty list, and one message shown.
        const auto [messages, ok] = answer<QList<MessageItemPtr>>(R"({"code":1,"result":{"id":1}})",
            [](auto cb) { return DataManager::loadMessageWithLocateItem(nullptr, cb); });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(shown.size(), 1u);
    }
}
