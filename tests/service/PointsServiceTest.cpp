// Requests and parsers of the point, exhibit, visit and booking operations
// against hand-written replies.
#include "PointsTestSupport.h"

#include "platform/DateFormat.h"

#include <QUrlQuery>

namespace {

// relationId is set only when non-zero, so a zero leaves the field unset; group requests take it
// as the group id, so point(8, 20, 7) asks for exhibitGroup/7.
InfoItemPtr point(int type, qint64 sid, qint64 relationId = 0)
{
    auto info = std::make_shared<InfoItem>();
    info->setType(type);
    info->setSid(model::Value(sid));
    if (relationId) {
        info->setRelationId(model::Value(relationId));
    }
    return info;
}

ExhibitItemPtr exhibit(qint64 sid, bool haveStory = false)
{
    auto e = std::make_shared<ExhibitItem>();
    e->setSid(model::Value(sid));
    e->setHaveStory(haveStory);
    return e;
}

// Noon in the platform's time zone keeps twelve hours on either side of the date, so formatting in
// that zone gives the same day: day(2015, 3, 5) becomes date=2015-03-05.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0), platform::DateFormat::timeZone()); }

// Decodes a URL-encoded body into a map; QMap sorts the keys and insert keeps the last value of a
// repeated key, so the field order is lost and is checked apart where it matters.
QMap<QString, QString> formOf(const QByteArray& body)
{
    QMap<QString, QString> form;
    for (const auto& [k, v] : QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded)) {
        form.insert(k, v);
    }
    return form;
}

} // namespace

// Signing in as 42 gives the userId=42 seen in the expected queries.
TEST_F(PointsServiceTest, OperationsAskTheirPaths)
{
    signIn(42);
    // The booking's cid 9, type 1 and book date feed the slots case below, whose invalid QDateTime
    // leaves the date to come from the booking: id=9&type=1&date=2016-03-05.
    auto order = std::make_shared<OrderItem>();
    order->setCid(model::Value(9));
    order->setPreorderType(1);
    order->setBookDate("2016-03-05");
    auto film = std::make_shared<FilmItem>();
    // Film sid 3 gives id=3 and type 0 in the film slots case.
    film->setSid(model::Value(3));

    // Each case pairs a factory called with an empty callback with the path and query it must
    // target; the search case shows the keyword fully percent-encoded, space as %20, & as %26 and
    // = as %3D.
    const struct {
        const char* name;
        std::function<DataRequestPtr()> make;
        QString target;
    } cases[] = {
        {"floor points", [] { return DataManager::loadPointInfoWithUser(nullptr, 3, {}); },
         "/museum/app/museum/floors/3/pointinfos?userId=42&mac=11111111-2222-3333-4444-555555555555"},
        {"position", [] { return DataManager::loadPointInfoWithInfoItem(point(7, 12), {}); },
         "/museum/app/museum/informationPoints/7/12/position"},
        {"video", [] { return DataManager::loadRemoteVideoWithInfo(point(2, 15), {}); }, "/museum/app/museum/pointinfos/2/15"},
        {"praise count", [] { return DataManager::loadPraiseWithInfoItem(point(1, 31), {}); },
         "/museum/app/museum/pointinfos/31/praise"},
        {"search", [] { return DataManager::loadExhibitWithKeyword("恐龙 a&b=c", {}); },
         "/museum/app/museum/exhibits/searchKeyword?key=%E6%81%90%E9%BE%99%20a%26b%3Dc"},
        {"related", [] { return DataManager::loadRelationWithExhibit(exhibit(5), {}); },
         "/museum/app/museum/exhibits/5/relationExhibits"},
        {"detail", [] { return DataManager::loadExhibitDetailWithExhibit(exhibit(5), {}); }, "/museum/app/museum/exhibits/5"},
        {"specimen", [] { return DataManager::loadSpecimenWithSpecimenId(model::Value(4), {}); },
         "/museum/app/museum/specimens/4"},
        {"portraits", [] { return DataManager::loadSpecimenPortraitsWithSpecimenId(model::Value(4), {}); },
         "/museum/app/museum/specimens/4/portraits"},
        {"group exhibits", [] { return DataManager::loadExhibitsWithInfoItem(point(8, 20, 7), {}); },
         "/museum/app/museum/exhibits/exhibitGroup/7/exhibitList"},
        {"group", [] { return DataManager::loadExhibitGroupWithInfoItem(point(8, 20, 7), {}); },
         "/museum/api/museum/exhibits/exhibitGroup/7"},
        {"visits", [] { return DataManager::loadTourWithDate(day(2015, 3, 5), DataManager::getUser(), {}); },
         "/museum/app/museum/accounts/tours?date=2015-03-05&userId=42"},
        {"person types", [] { return DataManager::loadPersonTypes({}); }, "/museum/app/museum/book/personTypes"},
        {"films of a day", [] { return DataManager::loadFilmsOrActivitysForType(0, 1, 1000, day(2016, 3, 5), {}); },
         "/museum/web/book/films/findFilmList?type=0&currentpage=1&pagesize=1000&date=2016-03-05"},
        {"slots of a film", [film] { return DataManager::newLoadSchedulesWithItem(film, day(2016, 3, 6), {}); },
         "/museum/web/book/findFilmPoByDate?id=3&type=0&date=2016-03-06"},
        {"slots of a booking", [order] { return DataManager::newLoadSchedulesWithItem(order, QDateTime(), {}); },
         "/museum/web/book/findFilmPoByDate?id=9&type=1&date=2016-03-05"},
        {"bookings", [] { return DataManager::loadAppointmentWithUser(DataManager::getUser(), {}); },
         "/museum/app/museum/book/42/bookList"},
        {"film detail", [] { return DataManager::loadFilmDetailWithScheduleItemID(model::Value(501), {}); },
         "/museum/web/book/findFilmPoById?id=501&type=0"},
        {"activity detail", [] { return DataManager::loadActivityDetailWithScheduleItemID(model::Value(61), {}); },
         "/museum/web/book/findFilmPoById?id=61&type=1"},
        {"markers", [] { return DataManager::loadOrdersWithFloor(3, {}); }, "/museum/app/museum/book/3/mapDisplay"},
    };
    // Every factory must return a request that targets its path, uses GET and has not been
    // started.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataRequestPtr request = c.make();
        ASSERT_TRUE(request);
        EXPECT_EQ(target(request), c.target);
        EXPECT_EQ(request->requestMethod(), "GET");
        EXPECT_FALSE(request->isExecuting()); // handed back unstarted
    }
    // The specimen request is the one here marked for caching.
    EXPECT_TRUE(DataManager::loadSpecimenWithSpecimenId(model::Value(4), {})->cache());
}

TEST_F(PointsServiceTest, FloorPointsWithoutAVisitorCarryTheDeviceId)
{
    // Without a signed-in visitor the query still carries userId 0 and a 36-character device id,
    // the length of a UUID in its hyphenated text form.
    const DataRequestPtr request = DataManager::loadPointInfoWithUser(nullptr, 2, {});
    const QUrlQuery query(request->url());
    EXPECT_EQ(query.queryItemValue("userId"), "0");
    EXPECT_EQ(query.queryItemValue("mac").size(), 36);

    // A signed-in visitor whose archive has no device id gets the keychain's.
    signIn(8, QString());
    const QUrlQuery signedIn(DataManager::loadPointInfoWithUser(nullptr, 2, {})->url());
    EXPECT_EQ(signedIn.queryItemValue("userId"), "8");
    // The signed-in request must send the same device id as the one sent without a visitor.
    EXPECT_EQ(signedIn.queryItemValue("mac"), query.queryItemValue("mac"));
}

TEST_F(PointsServiceTest, PostsSendTheirForms)
{
    signIn(42);
    int calls = 0;
    QJsonValue praise;
    // answer serves the given reply at the path, runs the start step and waits on calls; the
    // praise reply's result 13 becomes the callback value.
    auto post = DataManager::postPraiseWithInfoItem(point(1, 31), [&](QJsonValue result, bool ok) {
        ++calls;
        praise = result;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(answer("/museum/app/museum/pointinfos/31/praise", R"({"code":1,"result":13})",
                       [&] { post->startAsynchronous(); }, &calls));
    EXPECT_EQ(praise.toInt(), 13);

    calls = 0;
    bool visitOk = false;
    // The visit callback reports success and ok apart; visitOk needs both.
    auto visit = DataManager::postTourWithInfoItem(point(1, 31), [&](bool success, bool ok) {
        ++calls;
        visitOk = success && ok;
    });
    ASSERT_TRUE(answer("/museum/app/museum/accounts/tours", R"({"code":1})", [&] { visit->startAsynchronous(); }, &calls));
    EXPECT_TRUE(visitOk);

    auto schedule = std::make_shared<ScheduleItem>();
    schedule->setSid(model::Value(61));
    schedule->setPreoderType(1);
    calls = 0;
    auto preorder = DataManager::loadPreorderWithScheduleItem(schedule, DataManager::getUser(), 2, day(2016, 3, 5),
                                                              [&](QJsonValue, bool) { ++calls; });
    // The preorder request is made with its HUD turned off.
    EXPECT_FALSE(preorder->showHUD());
    ASSERT_TRUE(answer("/museum/app/museum/book/preorder", R"({"code":1,"result":884211})",
                       [&] { preorder->startAsynchronous(); }, &calls));

    auto order = std::make_shared<OrderItem>();
    order->setSid(model::Value(900));
    order->setCid(model::Value(4));
    order->setPreorderType(1);
    calls = 0;
    // postCancelWithOrder starts itself inside answer; the path takes the booking's sid, 900.
    ASSERT_TRUE(answer("/museum/app/museum/book/900/cancel", R"({"code":1})",
                       [&] { DataManager::postCancelWithOrder(order, DataManager::getUser(), [&](bool) { ++calls; }); },
                       &calls));
    calls = 0;
    // The view-count post for the same booking sends its cid and type, not its sid.
    ASSERT_TRUE(answer("/museum/app/museum/book/browse", R"({"code":1})",
                       [&] { DataManager::postPreorderBrowseCountWithItem(order, [&](bool) { ++calls; }); }, &calls));

    // The five posts in order: praise sends an empty form, cancel sends only the userId, and
    // browse sends cId 4 from the booking's cid rather than its sid 900.
    const std::vector<std::pair<QByteArray, QMap<QString, QString>>> expected = {
        {"/museum/app/museum/pointinfos/31/praise", {}},
        {"/museum/app/museum/accounts/tours",
         {{"infoId", "31"}, {"mac", "11111111-2222-3333-4444-555555555555"}, {"userId", "42"}}},
        {"/museum/app/museum/book/preorder",
         {{"scheduleId", "61"}, {"type", "1"}, {"userId", "42"}, {"num", "2"}, {"date", "2016-03-05"}}},
        {"/museum/app/museum/book/900/cancel", {{"userId", "42"}}},
        {"/museum/app/museum/book/browse", {{"cId", "4"}, {"type", "1"}}},
    };
    // seen records every request the test server got, so the count also proves no other request
    // was sent.
    ASSERT_EQ(server.seen().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(server.seen()[i].method, "POST");
        EXPECT_EQ(server.seen()[i].path, expected[i].first);
        EXPECT_EQ(formOf(server.seen()[i].body), expected[i].second);
    }
    // The visit form keeps its order.
    EXPECT_TRUE(server.seen()[1].body.startsWith("infoId=31&mac="));
}

TEST_F(PointsServiceTest, ViewCounterTakesIdAndTypeFromTheItem)
{
    // Film and activity give their sid as cId with types 0 and 1; a booking gives its cid and its
    // own type, even -1; a null booking sends type 2 and no cId.
    auto film = std::make_shared<FilmItem>();
    film->setSid(model::Value(3));
    auto activity = std::make_shared<ActivityItem>();
    activity->setSid(model::Value(4));
    auto oddBooking = std::make_shared<OrderItem>();
    oddBooking->setCid(model::Value(9));
    oddBooking->setPreorderType(-1);
    const struct {
        const char* name;
        DataManager::BookingItem item;
        QMap<QString, QString> form;
    } cases[] = {
        {"film", film, {{"cId", "3"}, {"type", "0"}}},
        {"activity", activity, {{"cId", "4"}, {"type", "1"}}},
        {"booking of a negative type", oddBooking, {{"cId", "9"}, {"type", "-1"}}},
        {"nothing", OrderItemPtr(), {{"type", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting before each case proves exactly one new request per item.
        const size_t before = server.seen().size();
        int calls = 0;
        ASSERT_TRUE(answer("/museum/app/museum/book/browse", R"({"code":1})",
                           [&] { DataManager::postPreorderBrowseCountWithItem(c.item, [&](bool) { ++calls; }); },
                           &calls));
        ASSERT_EQ(server.seen().size(), before + 1);
        EXPECT_EQ(formOf(server.seen().back().body), c.form);
    }
}

TEST_F(PointsServiceTest, VisitPostNeedsASignedInVisitor)
{
    // Without a signed-in visitor no request is made and the server sees nothing.
    EXPECT_EQ(DataManager::postTourWithInfoItem(point(1, 31), {}), nullptr);
    EXPECT_EQ(server.total(), 0);
}

TEST_F(PointsServiceTest, ListParsersKeepWhatWasReadAndReportTheFailure)
{
    // count is how many items the callback gets: reading stops at the first bad element, so
    // [{id:1},7,{id:3}] yields one point and a failure, while an empty or absent result succeeds
    // with none.
    const struct {
        const char* name;
        QByteArray body;
        int count;
        bool ok;
    } replies[] = {
        {"two points", R"({"code":1,"result":[{"id":1},{"id":2,"pointX":"3.5"}]})", 2, true},
        {"empty list", R"({"code":1,"result":[]})", 0, true},
        {"no result", R"({"code":1})", 0, true},
        {"bad element", R"({"code":1,"result":[{"id":1},7,{"id":3}]})", 1, false},
        {"wrong kind inside", R"({"code":1,"result":[{"id":1},{"title":{"a":1}}]})", 1, false},
        {"result not a list", R"({"code":1,"result":{"id":1}})", 0, false},
        {"refused", R"({"code":-4,"msg":"no"})", 0, false},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        int calls = 0;
        QList<InfoItemPtr> infos;
        bool ok = true;
        // Each reply runs with visitor 5 signed in, and that visitor is also passed as the user.
        auto request = DataManager::loadPointInfoWithUser(signIn(5), 1, [&](QList<InfoItemPtr> result, bool parsed) {
            ++calls;
            infos = result;
            ok = parsed;
        });
        // With error display on, each failed reply must leave exactly one message and each success
        // none.
        request->setShowError(true);
        ASSERT_TRUE(answer(target(request).toUtf8(), r.body, [&] { request->startAsynchronous(); }, &calls));
        // Advancing the test clock by zero lets anything already due run before counting, so a
        // late second callback would show.
        clock.advance(0);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(infos.size(), r.count);
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(messages().size(), r.ok ? 0u : 1u);
        settle();
    }
}

TEST_F(PointsServiceTest, FailuresAreSilentWithErrorDisplayOff)
{
    int calls = 0;
    bool ok = true;
    // A result that is a list of numbers cannot become a video, so the callback gets null and
    // false.
    auto request = DataManager::loadRemoteVideoWithInfo(point(2, 15), [&](RemoteVideoItemPtr video, bool parsed) {
        ++calls;
        ok = parsed;
        EXPECT_EQ(video, nullptr);
    });
    // With error display off the same failure must leave no message.
    request->setShowError(false);
    ASSERT_TRUE(answer("/museum/app/museum/pointinfos/2/15", R"({"code":1,"result":[1]})",
                       [&] { request->startAsynchronous(); }, &calls));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(messages().empty());
}

TEST_F(PointsServiceTest, OperationsFinishTheirRecords)
{
    // The detail keeps the story flag of the exhibit it was asked with.
    int calls = 0;
    ExhibitItemPtr detail;
    // The reply carries no result, yet the detail is still built: it keeps the asking exhibit's
    // story flag while its sid stays nil.
    auto request = DataManager::loadExhibitDetailWithExhibit(exhibit(5, true), [&](ExhibitItemPtr e, bool ok) {
        ++calls;
        detail = e;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(answer("/museum/app/museum/exhibits/5", R"({"code":1})", [&] { request->startAsynchronous(); }, &calls));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->haveStory());
    EXPECT_TRUE(detail->sid().isNil());

    // The group holds the point it was asked for.
    calls = 0;
    const InfoItemPtr groupPoint = point(8, 20, 7);
    ExhibitGroupItemPtr group;
    // The group keeps the point pointer it was asked with and its title from the reply.
    auto groupRequest = DataManager::loadExhibitGroupWithInfoItem(groupPoint, [&](ExhibitGroupItemPtr g, bool) {
        ++calls;
        group = g;
    });
    ASSERT_TRUE(answer("/museum/api/museum/exhibits/exhibitGroup/7", R"({"code":1,"result":{"id":7,"title":"Gems"}})",
                       [&] { groupRequest->startAsynchronous(); }, &calls));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->infoItem(), groupPoint);
    EXPECT_EQ(group->title(), "Gems");

    // Markers carry the floor asked, with or without a place.
    calls = 0;
    QList<OrderItemPtr> markers;
    auto markerRequest = DataManager::loadOrdersWithFloor(3, [&](QList<OrderItemPtr> m, bool) {
        ++calls;
        markers = m;
    });
    // Both markers take floor 3 from the request; the second has no x and y, so its point stays at
    // the origin.
    ASSERT_TRUE(answer("/museum/app/museum/book/3/mapDisplay",
                       R"({"code":1,"result":[{"id":1,"x":10,"y":20},{"id":2}]})",
                       [&] { markerRequest->startAsynchronous(); }, &calls));
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->floor(), 3);
    EXPECT_EQ(markers[0]->pt(), QPointF(10, 20));
    EXPECT_EQ(markers[1]->floor(), 3);
    EXPECT_EQ(markers[1]->pt(), QPointF(0, 0));

    // Activities of a day come back as activities.
    calls = 0;
    DataManager::FilmsOrActivities items;
    auto listRequest = DataManager::loadFilmsOrActivitysForType(1, 1, 1000, day(2016, 3, 5),
                                                                [&](DataManager::FilmsOrActivities i, bool) {
                                                                    ++calls;
                                                                    items = i;
                                                                });
    // With type 1 the list under result.data is read as activities.
    ASSERT_TRUE(answer(target(listRequest).toUtf8(), R"({"code":1,"result":{"data":[{"id":4,"title":"Dig"}]}})",
                       [&] { listRequest->startAsynchronous(); }, &calls));
    ASSERT_TRUE(std::holds_alternative<QList<ActivityItemPtr>>(items));
    EXPECT_EQ(std::get<QList<ActivityItemPtr>>(items).at(0)->name(), "Dig");

    // Time slots take the type they were asked with.
    calls = 0;
    QList<ScheduleItemPtr> slotList;
    auto film = std::make_shared<FilmItem>();
    film->setSid(model::Value(3));
    // The reply carries no type, so the slot takes type 0 from the film it was asked for.
    auto slotRequest = DataManager::newLoadSchedulesWithItem(film, day(2016, 3, 5), [&](QList<ScheduleItemPtr> s, bool) {
        ++calls;
        slotList = s;
    });
    ASSERT_TRUE(answer(target(slotRequest).toUtf8(), R"({"code":1,"result":[{"id":61,"isGroup":false}]})",
                       [&] { slotRequest->startAsynchronous(); }, &calls));
    ASSERT_EQ(slotList.size(), 1);
    EXPECT_EQ(slotList[0]->preoderType(), 0);
    EXPECT_FALSE(slotList[0]->isGroup());
}

TEST_F(PointsServiceTest, BookingWrapperAcceptsOnlyCodeOne)
{
    // The booking's sid 900 makes the cancel path book/900/cancel.
    auto order = std::make_shared<OrderItem>();
    order->setSid(model::Value(900));
    const struct {
        QByteArray body;
        bool ok;
        std::vector<QString> messages;
    } cases[] = {
        {R"({"code":1})", true, {}},
        {R"({"code":-2,"msg":"已取消"})", false, {"已取消"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        int calls = 0;
        // ok starts as the opposite of the expected result, so only the callback can make the
        // check pass.
        bool ok = !c.ok;
        ASSERT_TRUE(answer("/museum/app/museum/book/900/cancel", c.body,
                           [&] {
                               // Signing in inside the start step makes visitor 42 the user passed
                               // to each cancel.
                               DataManager::postCancelWithOrder(order, signIn(42), [&](bool flag) {
                                   ++calls;
                                   ok = flag;
                               });
                           },
                           &calls));
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(messages(), c.messages);
        settle();
    }
}
