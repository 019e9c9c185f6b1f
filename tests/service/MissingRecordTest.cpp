// Every operation that takes a record, called without one: no crash. The
// record's fields read as nothing, so the request is the one an empty record
// makes ("(null)" for a "%@" id, 0 for a number); an account operation
// without a visitor asks the server nothing and fails.
#include "DemoMuseumFixture.h"
#include "SignInSupport.h"

namespace {

using Done = std::function<void(bool ok)>;

// Adapts a typed callback of (value, ok) to the row's Done by dropping the value, so every row
// reports only its ok flag; `done` is copied into the lambda, so it stays valid after `rows()`
// returns.
template <class T> std::function<void(T, bool)> relay(Done done)
{
    return [done](T, bool ok) { done(ok); };
}

// What an operation gave back: a request or a batch to start, or nothing
// (it started itself, or made no request).
struct Made {
    // Set when the operation hands back an unstarted request; the test checks its target and then
    // starts it.
    DataRequestPtr request;
    // Set when the operation hands back a batch; the test calls `go()` on it. At most one of the
    // two is set, and when both are null the test relies on the operation having started its own
    // work.
    DataQueuePtr queue;
};

// Chooses which checks the loop applies to a row after calling it.
enum class Expect {
    Answer,        // a request that runs and calls back once
    Fails,         // calls back once with NO, without asking the server
    NoRequest,     // the operation makes no request (its documented answer)
};

// Most rows use the default `Answer` with an empty target, which means only "one callback" is
// checked and the path is not compared.
struct Row {
    Row(const char* n, std::function<Made(Done)> c, Expect e = Expect::Answer, const char* t = "")
        : name(n), call(std::move(c)), expect(e), target(QString::fromUtf8(t))
    {
    }
    const char* name;
    std::function<Made(Done)> call;
    Expect expect;
    // Compared with `target(made.request)` before the request starts, and only when non-empty; the
    // pinned values show empty fields becoming "(null)" or 0, e.g. a null id gives "/exhibits/0".
    QString target; // path and query asked, when worth pinning
};

// The three helpers build a `Made` with exactly one or neither pointer set, so rows cannot hand
// back both a request and a queue.
Made request(DataRequestPtr r) { return {std::move(r), nullptr}; }
Made queue(DataQueuePtr q) { return {nullptr, std::move(q)}; }
Made started() { return {}; }

// A fixed time, so the operations that take a date build the same request on every run.
const QDateTime kDay(QDate(2026, 3, 2), QTime(10, 0));

// Built fresh for each call, with each lambda passing null pointers, empty lists or default values
// where a record is expected.
std::vector<Row> rows()
{
    using D = DataManager;
    using E = Expect;
    // Where an empty value passes through query encoding it shows as %28null%29, and where it is
    // written raw it shows as (null). In the schedules row, for example, the empty film gives
    // `id=(null)&type=-1` while the empty date gives `date=%28null%29`.
    return {
        // Points, exhibits and visits.
        {"loadPointInfoWithInfoItem", [](Done d) { return request(D::loadPointInfoWithInfoItem(nullptr, relay<InfoItemPtr>(d))); },
         E::Answer, "/museum/app/museum/informationPoints/0/0/position"},
        {"loadRemoteVideoWithInfo", [](Done d) { return request(D::loadRemoteVideoWithInfo(nullptr, relay<RemoteVideoItemPtr>(d))); },
         E::Answer, "/museum/app/museum/pointinfos/2/0"},
        {"postPraiseWithInfoItem", [](Done d) { return request(D::postPraiseWithInfoItem(nullptr, relay<QJsonValue>(d))); },
         E::Answer, "/museum/app/museum/pointinfos/0/praise"},
        {"loadPraiseWithInfoItem", [](Done d) { return request(D::loadPraiseWithInfoItem(nullptr, relay<QJsonValue>(d))); }},
        {"loadRelationWithExhibit", [](Done d) { return request(D::loadRelationWithExhibit(nullptr, relay<QList<ExhibitItemPtr>>(d))); },
         E::Answer, "/museum/app/museum/exhibits/0/relationExhibits"},
        {"loadExhibitDetailWithExhibit", [](Done d) { return request(D::loadExhibitDetailWithExhibit(nullptr, relay<ExhibitItemPtr>(d))); },
         E::Answer, "/museum/app/museum/exhibits/0"},
        {"loadSpecimenDetailWithInfo", [](Done d) { D::loadSpecimenDetailWithInfo(nullptr, relay<SpecimenItemPtr>(d)); return started(); }},
        {"loadExhibitPositionWithExhibit", [](Done d) { D::loadExhibitPositionWithExhibit(nullptr, relay<InfoItemPtr>(d)); return started(); }},
        {"loadExhibitsWithInfoItem", [](Done d) { return request(D::loadExhibitsWithInfoItem(nullptr, relay<QList<ExhibitItemPtr>>(d))); }},
        {"loadExhibitGroupWithInfoItem", [](Done d) { return request(D::loadExhibitGroupWithInfoItem(nullptr, relay<ExhibitGroupItemPtr>(d))); },
         E::Answer, "/museum/api/museum/exhibits/exhibitGroup/0"},
        {"postTourWithInfoItem", [](Done d) { return request(D::postTourWithInfoItem(nullptr, relay<bool>(d))); }},
        {"loadTourWithDate", [](Done d) { return request(D::loadTourWithDate(kDay, nullptr, relay<QList<TourItemPtr>>(d))); }},
        // Bookings.
        {"newLoadSchedulesWithItem", [](Done d) { return request(D::newLoadSchedulesWithItem(FilmItemPtr(), QDateTime(), relay<QList<ScheduleItemPtr>>(d))); },
         E::Answer, "/museum/web/book/findFilmPoByDate?id=(null)&type=-1&date=%28null%29"},
        {"loadPreorderWithScheduleItem", [](Done d) { return request(D::loadPreorderWithScheduleItem(nullptr, nullptr, 2, kDay, relay<QJsonValue>(d))); }},
        {"loadAppointmentWithUser", [](Done d) { return request(D::loadAppointmentWithUser(nullptr, relay<QList<OrderItemPtr>>(d))); },
         E::Answer, "/museum/app/museum/book/0/bookList"},
        {"postCancelWithOrder", [](Done d) { D::postCancelWithOrder(nullptr, nullptr, d); return started(); }},
        {"postPreorderBrowseCountWithItem", [](Done d) { D::postPreorderBrowseCountWithItem(OrderItemPtr(), d); return started(); }},
        {"cancelOrderNotificationForItem", [](Done) { D::cancelOrderNotificationForItem(nullptr); return started(); }, E::NoRequest},
        // Community.
        {"loadPostsWithInterestGroup", [](Done d) { return request(D::loadPostsWithInterestGroup(nullptr, 0, 1, 30, relay<PostPageItemPtr>(d))); }},
        {"loadExpertPostWithSubject", [](Done d) { return request(D::loadExpertPostWithSubject(nullptr, 0, 1, 30, relay<PostPageItemPtr>(d))); }},
        {"loadComplainWithKeyword", [](Done d) { return request(D::loadComplainWithKeyword(QString(), nullptr, 1, 30, relay<PostPageItemPtr>(d))); }, E::NoRequest},
        {"postTakePhoto", [](Done d) { return queue(D::postTakePhoto(nullptr, relay<bool>(d))); }},
        {"postComplain", [](Done d) { return queue(D::postComplain(nullptr, relay<bool>(d))); }},
        {"postActivityWithPost", [](Done d) { return queue(D::postActivityWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"postInterestWithPost", [](Done d) { return queue(D::postInterestWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"postExpertWithPost", [](Done d) { return queue(D::postExpertWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"replyTakephotoWithPost", [](Done d) { return request(D::replyTakephotoWithPost(nullptr, nullptr, relay<bool>(d))); },
         E::Answer, "/museum/app/complain/takingphoto/0/reply"},
        {"replyComplainWithPost", [](Done d) { return request(D::replyComplainWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"replyInterestWithPost", [](Done d) { return request(D::replyInterestWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"replyActivityWithPost", [](Done d) { return request(D::replyActivityWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"replyExpertWithPost", [](Done d) { return request(D::replyExpertWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"loadReplyWithPost", [](Done d) { return request(D::loadReplyWithPost(nullptr, 1, 30, relay<PostPageItemPtr>(d))); }, E::NoRequest},
        {"loadPostWithReply", [](Done d) { return request(D::loadPostWithReply(nullptr, relay<PostItemPtr>(d))); },
         E::Answer, "/museum/app/community/replyDetail?id=0&type=0&currentpage=1&pagesize=30"},
        {"joinInterestGroup", [](Done d) { return request(D::joinInterestGroup(nullptr, nullptr, relay<bool>(d))); },
         E::Answer, "/museum/app/community/interestgroup/0/join"},
        {"quitInterestGroup", [](Done d) { return request(D::quitInterestGroup(nullptr, nullptr, relay<bool>(d))); }},
        {"loadInterestGroupIsJoinedWithUser", [](Done d) { return request(D::loadInterestGroupIsJoinedWithUser(nullptr, nullptr, relay<bool>(d))); }},
        {"postVoteWithInterestGroup", [](Done d) { return request(D::postVoteWithInterestGroup(nullptr, relay<bool>(d))); }},
        {"loadExpertWithSubject", [](Done d) { return request(D::loadExpertWithSubject(nullptr, relay<QList<ExpertItemPtr>>(d))); }},
        {"loadCommentWithInfoItem", [](Done d) { return request(D::loadCommentWithInfoItem(nullptr, 1, 30, relay<PostPageItemPtr>(d))); },
         E::Answer, "/museum/app/sharing/exhibit/0/comment?pagesize=30&currentpage=1&type=0"},
        {"postCommentWithInfoItem", [](Done d) { return request(D::postCommentWithInfoItem(nullptr, nullptr, nullptr, relay<bool>(d))); }},
        {"loadPostWithUser", [](Done d) { return request(D::loadPostWithUser(nullptr, 1, 30, relay<PostPageItemPtr>(d))); }},
        {"loadReplyWithUser", [](Done d) { return request(D::loadReplyWithUser(nullptr, 1, 30, relay<PostPageItemPtr>(d))); }},
        {"deleteWithPostItem", [](Done d) { return request(D::deleteWithPostItem(nullptr, nullptr, relay<bool>(d))); }, E::NoRequest},
        {"deleteReplyWithPostItem", [](Done d) { return request(D::deleteReplyWithPostItem(nullptr, nullptr, relay<bool>(d))); }, E::NoRequest},
        {"postPriaseWithPost", [](Done d) { return request(D::postPriaseWithPost(nullptr, nullptr, relay<bool>(d))); }},
        {"postBrowseWithPost", [](Done d) { return request(D::postBrowseWithPost(nullptr, relay<bool>(d))); }},
        // Study sheets.
        {"loadLearnBookItemsWithUser", [](Done d) { return request(D::loadLearnBookItemsWithUser(nullptr, relay<QList<LearnBookItemPtr>>(d))); }},
        {"loadQuestionItemsForLearnBookID", [](Done d) { return request(D::loadQuestionItemsForLearnBookID({}, nullptr, relay<QList<QuestionItemPtr>>(d))); }},
        {"loadScoreAndTimeForLearnBookItems", [](Done d) { return request(D::loadScoreAndTimeForLearnBookItems({nullptr}, nullptr, relay<QList<LearnBookItemPtr>>(d))); },
         E::Answer, "/museum/app/study/statistics?userId=%28null%29&id=%28null%29"},
        {"loadScoreAndTimeForLearnBookID", [](Done d) { return request(D::loadScoreAndTimeForLearnBookID({}, {nullptr}, nullptr, relay<QList<QuestionItemPtr>>(d))); }},
        {"postUserAnswerForQuestionItem", [](Done d) { return request(D::postUserAnswerForQuestionItem(nullptr, nullptr, relay<bool>(d))); },
         E::Answer, "/museum/app/study/questions/%28null%29/submit"},
        {"postFinishAllQuestionsForLearnBookID", [](Done d) { return request(D::postFinishAllQuestionsForLearnBookID({}, nullptr, relay<QJsonValue>(d))); }},
        {"refreshOneLearnBookForLearnBookID", [](Done d) { return request(D::refreshOneLearnBookForLearnBookID({}, nullptr, relay<bool>(d))); }},
        {"loadMyRankItemForLearnBookID", [](Done d) { return request(D::loadMyRankItemForLearnBookID({}, nullptr, relay<RankItemPtr>(d))); }},
        {"loadAllRankInfoForLearnBookID", [](Done d) {
             // This callback takes four arguments, so `relay` cannot adapt it; the lambda keeps
             // only the ok flag and drops the group id and both lists.
             return queue(D::loadAllRankInfoForLearnBookID({}, nullptr, [d](QString, QList<RankItemPtr>, QList<LearnBookItemPtr>, bool ok) { d(ok); }));
         }},
        // Treasure hunt.
        {"loadGameTasksWithTheme", [](Done d) { return request(D::loadGameTasksWithTheme(nullptr, nullptr, relay<QList<GameTaskItemPtr>>(d))); },
         E::Answer, "/museum/app/museum/games/0/taskList"},
        {"loadExhibitsWithGameTheme", [](Done d) { return request(D::loadExhibitsWithGameTheme(nullptr, relay<QList<InfoItemPtr>>(d))); }},
        {"postGameStart", [](Done d) { return request(D::postGameStart(nullptr, nullptr, relay<bool>(d))); }},
        {"loadCheckWithGameTask", [](Done d) { return request(D::loadCheckWithGameTask(nullptr, nullptr, nullptr, relay<bool>(d))); },
         E::Answer, "/museum/app/museum/games/0/check?userId=0&exhibitId=0"},
        {"loadGameStatisticalWithUser", [](Done d) { return request(D::loadGameStatisticalWithUser(nullptr, relay<QList<GameRecordItemPtr>>(d))); }},
        // Routes and messages.
        {"loadInfoItemsWithRecommendRoute", [](Done d) { return request(D::loadInfoItemsWithRecommendRoute(nullptr, relay<QList<InfoItemPtr>>(d))); }},
        {"loadPathWithFloor", [](Done d) { return request(D::loadPathWithFloor(1, QPointF(), nullptr, relay<QList<InfoItemPtr>>(d))); },
         E::Answer, "/museum/app/museum/routes/pathfinding?fCode=1&type=0&cid=0&isIn=1"},
        {"loadCustomRouteWithFloor", [](Done d) { return request(D::loadCustomRouteWithFloor(1, QPointF(2, 3), {nullptr}, relay<QList<InfoItemPtr>>(d))); }},
        {"postCustomRoutes", [](Done d) { D::postCustomRoutes({nullptr}, nullptr, "r", relay<bool>(d)); return started(); }},
        {"loadUserCustomRouteWithUser", [](Done d) { return request(D::loadUserCustomRouteWithUser(nullptr, relay<QList<CustomRouteItemPtr>>(d))); }},
        {"deleteCustomRoute", [](Done d) { D::deleteCustomRoute(nullptr, relay<bool>(d)); return started(); }},
        {"loadMessageWithLocateItem", [](Done d) { return request(D::loadMessageWithLocateItem(nullptr, relay<QList<MessageItemPtr>>(d))); }},
        {"loadMySystemInfoWithUser", [](Done d) { return queue(D::loadMySystemInfoWithUser(nullptr, relay<SystemInfoItemPtr>(d))); }},
        {"loadPicsWithPosts", [](Done d) { D::loadPicsWithPosts({nullptr}, relay<QList<QVariantMap>>(d)); return started(); }},
        // Account: no visitor, nothing to ask.
        {"loginWithUser", [](Done d) { return request(D::loginWithUser(nullptr, relay<UserPtr>(d))); }, E::Fails},
        {"registWithUser", [](Done d) { return request(D::registWithUser(nullptr, relay<bool>(d))); }, E::Fails},
        {"registWithUser with a portrait", [](Done d) { return request(D::registWithUser(nullptr, "upload/p.jpg", relay<bool>(d))); }, E::Fails},
        {"updateUserInfo", [](Done d) { return request(D::updateUserInfo(nullptr, relay<bool>(d))); }, E::Fails},
        {"changePasswordWithUser", [](Done d) { return request(D::changePasswordWithUser(nullptr, "new", relay<bool>(d))); }, E::Fails},
        {"findPasswordWithUser", [](Done d) { return request(D::findPasswordWithUser(nullptr, relay<bool>(d))); }, E::Fails},
    };
}

} // namespace

// Every row runs against one signed-in visitor, so the rows that fall back to the stored visitor
// still reach the point of building a request.
class MissingRecordTest : public DemoMuseumTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before `signIn`, so the visitor is signed in to the fixture's
        // running state.
        DemoMuseumTest::SetUp();
        // A signed-in visitor, so that operations that fall back to the
        // stored one (the visit report) build their request too.
        auto user = visitor(7);
        // The visitor is given an account name in addition to the id 7 from `visitor(7)`.
        user->account = "visitor";
        testsupport::signIn(user);
    }
    // Tears down in the reverse order of `SetUp`: sign out first, then the base fixture.
    void TearDown() override
    {
        // Clears the stored visitor, so no signed-in state is left for the next test.
        testsupport::signOut();
        DemoMuseumTest::TearDown();
    }
};

// Runs every row in turn inside one fixture, so each iteration clears or settles whatever it
// leaves behind before the next row runs.
TEST_F(MissingRecordTest, EveryOperationTakesAMissingRecordWithoutCrashing)
{
    for (const Row& row : rows()) {
        // Names the row in any failure message, since all rows share one loop and one test.
        SCOPED_TRACE(row.name);
        // Without this, `museum.requests()` would still hold the previous row's requests, and the
        // `Fails` check that the server was asked nothing could not pass.
        museum.clearRequests();
        // Records every callback rather than a flag, so the checks can tell no callback (empty)
        // apart from more than one (size above 1).
        std::vector<bool> oks;
        const Made made = row.call([&oks](bool ok) { oks.push_back(ok); });
        // For `NoRequest` rows the operation may return a null request, as several do, but it must
        // produce no callback at all, even after pending calls have had their turn.
        if (row.expect == Expect::NoRequest) {
            EXPECT_FALSE(made.request);
            // Lets queued calls run before `oks` is checked, so a late callback is caught rather
            // than missed.
            settleCalls();
            EXPECT_TRUE(oks.empty());
            continue;
        }
        // Rows that return `started()` leave both pointers null and skip this branch, because
        // their operation has already begun its own work.
        if (made.request) {
            if (!row.target.isEmpty()) {
                EXPECT_EQ(target(made.request), row.target);
            }
            // The target is read before the start, while the request still holds its built URL.
            made.request->startAsynchronous();
        } else if (made.queue) {
            // Starts the batch; its combined callback is what fills `oks`.
            made.queue->go();
        }
        // Waits until the first callback arrives; `settleCalls` then gives any second callback
        // time to arrive, so the size check below catches duplicates as well as missing calls.
        EXPECT_TRUE(testsupport::waitFor([&] { return !oks.empty(); }));
        settleCalls();
        EXPECT_EQ(oks.size(), 1u);
        // An account operation without a visitor must answer exactly one false, record no request
        // at the server and raise no message, e.g. `loginWithUser(nullptr)` gives `oks == {false}`
        // and leaves `museum.requests()` empty.
        if (row.expect == Expect::Fails) {
            EXPECT_EQ(oks, std::vector<bool>{false});
            EXPECT_TRUE(museum.requests().empty());
            EXPECT_TRUE(messages().empty());
        }
        // Drains remaining work from this row, so its replies or timers cannot add to the next
        // row's `oks` or requests.
        settle();
    }
}
