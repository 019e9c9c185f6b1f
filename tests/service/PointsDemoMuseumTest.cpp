// The point, exhibit, visit and booking parsers against the demo museum.
#include "PointsTestSupport.h"

#include "MuseumServer.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <QDateTime>
#include "service/Transfer.h"

namespace {

// Runs an unstarted request and returns what its callback got.
template <class T, class Make>
std::pair<T, bool> run(Make make)
{
    // got starts as a default T paired with false, so if the callback never comes the caller still
    // gets a value and the failed expectation below records why.
    std::pair<T, bool> got{T{}, false};
    int calls = 0;
    // make receives the collecting lambda and must hand back the request it built; the lambda
    // captures got and calls by reference, and the wait below keeps both alive until the callback
    // has run.
    DataRequestPtr request = make([&](T result, bool ok) {
        ++calls;
        got = {std::move(result), ok};
    });
    // A null request is not started; the wait below then fails unless the callback came by some
    // other path.
    if (request) {
        request->startAsynchronous();
    }
    // waitFor polls until the first call, and the count check after it turns a callback that fires
    // twice into a failure.
    EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    return got;
}

} // namespace

// Each test runs the base fixture's setup, then starts a demo museum server and points the shared
// DataManager at its base URL, so every request in these tests goes to that server.
class PointsDemoMuseumTest : public PointsServiceTest {
protected:
    void SetUp() override
    {
        PointsServiceTest::SetUp();
        // ASSERT in SetUp ends the test before its body runs if the server cannot start, and
        // prints the server's error.
        ASSERT_TRUE(museum.start()) << museum.error().toStdString();
        DataManager::shareDataManager().setServerAddress(museum.baseUrl());
    }

    void TearDown() override
    {
        // Idle keep-alive connections would hold the server's stop.
        Transfer::closeIdleConnections();
        // Teardown runs in the reverse order of SetUp: the server stops before the base fixture is
        // torn down.
        museum.stop();
        PointsServiceTest::TearDown();
    }

    // The wall-clock day: the demo museum plans its sessions by it.
    static QDateTime today() { return QDateTime::currentDateTime(); }

    museumserver::MuseumServer museum;
};

TEST_F(PointsDemoMuseumTest, PointsOfAFloorAndWhatHangsOnThem)
{
    // The user argument below is null, so the request takes the signed-in visitor; signing in as 1
    // fixes the userId sent.
    signIn(1);
    const auto [points, ok] = run<QList<InfoItemPtr>>(
        [](auto cb) { return DataManager::loadPointInfoWithUser(nullptr, 1, cb); });
    ASSERT_TRUE(ok);
    ASSERT_FALSE(points.isEmpty());
    // video and group keep the first point of their type met in the loop; any is the first point
    // overall and is used for the position and praise calls.
    InfoItemPtr video, group, any = points.first();
    for (const InfoItemPtr& p : points) {
        EXPECT_FALSE(p->sid().isNil());
        EXPECT_FALSE(p->title().isEmpty());
        // Every point must have been placed on the map, so none may sit at the origin.
        EXPECT_NE(p->pt(), QPointF(0, 0));
        if (p->type() == InfoItem::RemoteVideoType && !video) {
            video = p;
        }
        if (p->type() == InfoItem::ExhibitGroupType && !group) {
            group = p;
        }
    }

    const auto [position, positionOk] = run<InfoItemPtr>(
        [&](auto cb) { return DataManager::loadPointInfoWithInfoItem(any, cb); });
    ASSERT_TRUE(positionOk);
    EXPECT_EQ(position->pt(), any->pt());
    // The floor code must match floor 1, the floor the list was asked for.
    EXPECT_EQ(position->floorCode().intValue(), 1);

    // The praise count is read, then posted; the post's reply is the new count, so a read of 4
    // must be followed by 5.
    const auto [before, beforeOk] = run<QJsonValue>([&](auto cb) { return DataManager::loadPraiseWithInfoItem(any, cb); });
    const auto [after, afterOk] = run<QJsonValue>([&](auto cb) { return DataManager::postPraiseWithInfoItem(any, cb); });
    ASSERT_TRUE(beforeOk && afterOk);
    EXPECT_EQ(after.toInteger(), before.toInteger() + 1);

    // A video point is optional in the demo data, while a group point is required by the ASSERT
    // below.
    if (video) {
        const auto [v, videoOk] = run<RemoteVideoItemPtr>(
            [&](auto cb) { return DataManager::loadRemoteVideoWithInfo(video, cb); });
        ASSERT_TRUE(videoOk);
        EXPECT_FALSE(v->title().isEmpty());
        EXPECT_TRUE(v->urlPath().startsWith("http"));
    }
    ASSERT_TRUE(group);
    const auto [g, groupOk] = run<ExhibitGroupItemPtr>(
        [&](auto cb) { return DataManager::loadExhibitGroupWithInfoItem(group, cb); });
    ASSERT_TRUE(groupOk);
    // The group item keeps the very point pointer it was loaded with.
    EXPECT_EQ(g->infoItem(), group);
    EXPECT_FALSE(g->title().isEmpty());
    const auto [members, membersOk] = run<QList<ExhibitItemPtr>>(
        [&](auto cb) { return DataManager::loadExhibitsWithInfoItem(group, cb); });
    ASSERT_TRUE(membersOk);
    EXPECT_FALSE(members.isEmpty());
}

TEST_F(PointsDemoMuseumTest, CollectionSearchDetailSpecimenAndPosition)
{
    // An exact name search must return that exhibit first.
    const auto [found, ok] = run<QList<ExhibitItemPtr>>(
        [](auto cb) { return DataManager::loadExhibitWithKeyword("霸王龙", cb); });
    ASSERT_TRUE(ok);
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found[0]->name(), "霸王龙");

    // A keyword that carries query delimiters stays one value: nothing found.
    const auto [none, noneOk] = run<QList<ExhibitItemPtr>>(
        [](auto cb) { return DataManager::loadExhibitWithKeyword("霸王龙&key=", cb); });
    EXPECT_TRUE(noneOk);
    EXPECT_TRUE(none.isEmpty());
    // The server's last recorded request shows the whole keyword, delimiters included, as the
    // value of key, so & and = were encoded and not taken as separators.
    ASSERT_FALSE(museum.requests().empty());
    EXPECT_EQ(museum.requests().back().query.value("key"), "霸王龙&key=");

    const ExhibitItemPtr first = found[0];
    const auto [detail, detailOk] = run<ExhibitItemPtr>(
        [&](auto cb) { return DataManager::loadExhibitDetailWithExhibit(first, cb); });
    ASSERT_TRUE(detailOk);
    // The detail carries over the story flag of the exhibit it was asked with.
    EXPECT_EQ(detail->haveStory(), first->haveStory());
    EXPECT_FALSE(detail->summary().isEmpty());
    EXPECT_FALSE(detail->pics().isEmpty());

    const auto [related, relatedOk] = run<QList<ExhibitItemPtr>>(
        [&](auto cb) { return DataManager::loadRelationWithExhibit(first, cb); });
    // Only success is checked; the related list may be empty.
    EXPECT_TRUE(relatedOk);
    (void)related;

    // The specimen and portrait calls run only when the detail names a specimen id.
    if (!detail->sepicmenId().isNil()) {
        const auto [specimen, specimenOk] = run<SpecimenItemPtr>(
            [&](auto cb) { return DataManager::loadSpecimenWithSpecimenId(detail->sepicmenId(), cb); });
        ASSERT_TRUE(specimenOk);
        EXPECT_FALSE(specimen->name().isEmpty());
        const auto [portraits, portraitsOk] = run<QList<ExhibitItemPtr>>(
            [&](auto cb) { return DataManager::loadSpecimenPortraitsWithSpecimenId(detail->sepicmenId(), cb); });
        EXPECT_TRUE(portraitsOk);
        (void)portraits;
    }

    // The two that start themselves.
    int calls = 0;
    InfoItemPtr position;
    // This call and loadSpecimenDetailWithInfo return no request; they start by themselves, so the
    // test can only wait for their callbacks.
    DataManager::loadExhibitPositionWithExhibit(first, [&](InfoItemPtr p, bool positionOk) {
        ++calls;
        EXPECT_TRUE(positionOk);
        position = p;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->type(), InfoItem::ExhibitType);

    auto specimenPoint = std::make_shared<InfoItem>();
    specimenPoint->setSid(model::Value(1)); // the demo museum's first point is a specimen
    calls = 0;
    SpecimenItemPtr specimen;
    // The ok flag is ignored here; only the returned specimen and its pictures are checked.
    DataManager::loadSpecimenDetailWithInfo(specimenPoint, [&](SpecimenItemPtr s, bool) {
        ++calls;
        specimen = s;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    ASSERT_TRUE(specimen);
    EXPECT_FALSE(specimen->lookPics().isEmpty());
}

TEST_F(PointsDemoMuseumTest, VisitsOfToday)
{
    signIn(1);
    auto place = std::make_shared<InfoItem>();
    place->setSid(model::Value(2));
    // postTourWithInfoItem reports success and ok apart; the wrapper folds them into one bool, so
    // posted is true only when both hold.
    const auto [posted, postOk] = run<bool>([&](auto cb) {
        return DataManager::postTourWithInfoItem(place, [cb](bool success, bool ok) { cb(success && ok, ok); });
    });
    EXPECT_TRUE(posted);
    const auto [tours, ok] = run<QList<TourItemPtr>>(
        [](auto cb) { return DataManager::loadTourWithDate(QDateTime::currentDateTime(), DataManager::getUser(), cb); });
    ASSERT_TRUE(ok);
    ASSERT_FALSE(tours.isEmpty());
    EXPECT_EQ(tours.last()->time().size(), 8); // "HH:mm:ss"
}

TEST_F(PointsDemoMuseumTest, BookingFromListToCancel)
{
    const UserPtr visitor = signIn(1);
    // Only the shape of the person types reply is checked.
    const auto [types, typesOk] = run<QJsonValue>([](auto cb) { return DataManager::loadPersonTypes(cb); });
    EXPECT_TRUE(typesOk);
    EXPECT_TRUE(types.isObject() || types.isArray());

    // Tomorrow, so that every session still lies ahead.
    const QDateTime tomorrow = today().addDays(1);
    // Type 0 asks for films and 1 for activities; the reply variant then holds the matching list,
    // and std::get on the other alternative would throw. An empty list skips the rest of that
    // iteration.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        const auto [items, ok] = run<DataManager::FilmsOrActivities>([&](auto cb) {
            return DataManager::loadFilmsOrActivitysForType(type, 1, 1000, tomorrow, cb);
        });
        ASSERT_TRUE(ok);
        // item feeds the schedule lookup below and id the detail lookup, both taken from the first
        // film or activity.
        DataManager::BookingItem item;
        model::Value id;
        if (type == 0) {
            const auto& films = std::get<QList<FilmItemPtr>>(items);
            if (films.isEmpty()) {
                continue;
            }
            item = films.first();
            id = films.first()->sid();
            const auto [film, filmOk] = run<FilmItemPtr>(
                [&](auto cb) { return DataManager::loadFilmDetailWithScheduleItemID(id, cb); });
            ASSERT_TRUE(filmOk);
            EXPECT_FALSE(film->name().isEmpty());
        } else {
            const auto& activities = std::get<QList<ActivityItemPtr>>(items);
            if (activities.isEmpty()) {
                continue;
            }
            item = activities.first();
            id = activities.first()->sid();
            const auto [activity, activityOk] = run<ActivityItemPtr>(
                [&](auto cb) { return DataManager::loadActivityDetailWithScheduleItemID(id, cb); });
            ASSERT_TRUE(activityOk);
            EXPECT_FALSE(activity->name().isEmpty());
        }
        const auto [slotList, slotsOk] = run<QList<ScheduleItemPtr>>(
            [&](auto cb) { return DataManager::newLoadSchedulesWithItem(item, tomorrow, cb); });
        ASSERT_TRUE(slotsOk);
        ASSERT_FALSE(slotList.isEmpty());
        // The slots take the type they were asked with: 0 for a film, 1 for an activity.
        EXPECT_EQ(slotList.first()->preoderType(), type);

        ScheduleItemPtr open;
        for (const auto& s : slotList) {
            // The first slot that is not a group session is the one booked.
            if (!s->isGroup()) {
                open = s;
                break;
            }
        }
        ASSERT_TRUE(open);
        const auto [code, booked] = run<QJsonValue>([&](auto cb) {
            // Books two places for the signed-in visitor on tomorrow's date; the reply must carry
            // some code.
            return DataManager::loadPreorderWithScheduleItem(open, visitor, 2, tomorrow, cb);
        });
        ASSERT_TRUE(booked);
        EXPECT_FALSE(code.isUndefined());

        const auto [orders, ordersOk] = run<QList<OrderItemPtr>>(
            [&](auto cb) { return DataManager::loadAppointmentWithUser(visitor, cb); });
        ASSERT_TRUE(ordersOk);
        OrderItemPtr mine;
        for (const auto& o : orders) {
            // The booking is found by comparing its schedule id with the booked slot's id as
            // integers; if several match, the last one wins.
            if (o->scheduleId().intValue() == open->sid().intValue()) {
                mine = o;
            }
        }
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->bookNum().intValue(), 2);
        // A booking's type is 0 exactly when a film was booked.
        EXPECT_EQ(mine->preorderType() == 0, type == 0);

        int calls = 0;
        bool cancelled = false;
        // The cancel call returns no request and starts by itself, so the test waits for its flag.
        DataManager::postCancelWithOrder(mine, visitor, [&](bool flag) {
            ++calls;
            cancelled = flag;
        });
        ASSERT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
        EXPECT_TRUE(cancelled);

        calls = 0;
        // Only the arrival of the view-count callback is checked, not its flag.
        DataManager::postPreorderBrowseCountWithItem(mine, [&](bool) { ++calls; });
        EXPECT_TRUE(testsupport::waitFor([&] { return calls > 0; }));
    }

    // Every marker returned for a floor must report that floor; an empty list passes.
    for (int floor = 1; floor <= 5; ++floor) {
        const auto [markers, ok] = run<QList<OrderItemPtr>>(
            [&](auto cb) { return DataManager::loadOrdersWithFloor(floor, cb); });
        EXPECT_TRUE(ok);
        for (const auto& m : markers) {
            EXPECT_EQ(m->floor(), floor);
        }
    }
}

TEST_F(PointsDemoMuseumTest, NullsAndMalformedRepliesNeverCrash)
{
    signIn(1);
    // With the nulls fault on the floor paths, the list still parses as a success and each point
    // comes back with a nil id.
    museum.setFault("museum/app/museum/floors*", museumserver::Fault::nulls());
    const auto [points, ok] = run<QList<InfoItemPtr>>(
        [](auto cb) { return DataManager::loadPointInfoWithUser(nullptr, 1, cb); });
    EXPECT_TRUE(ok);
    for (const auto& p : points) {
        EXPECT_TRUE(p->sid().isNil());
    }
    // A malformed reply to the film detail yields a failure and a null film.
    museum.setFault("museum/web/book*", museumserver::Fault::malformed());
    const auto [film, filmOk] = run<FilmItemPtr>(
        [](auto cb) { return DataManager::loadFilmDetailWithScheduleItemID(model::Value(1), cb); });
    EXPECT_FALSE(filmOk);
    EXPECT_EQ(film, nullptr);
    museum.clearFaults();
}
