// The visit history: the order of the rows, the time line, the date panel,
// loading a chosen day and the pushed date and count.
#include "PersonalScreenTest.h"

#include "personal/TourViewController.h"
#include "platform/DateFormat.h"

namespace {

// Endpoint path used by countSeen and seen to count and inspect visit-list requests.
const QString kTours = QStringLiteral("museum/app/museum/accounts/tours");

// Builds a visit with only time and name set. The time passes through Latin-1 unchanged, so
// unreadable values like "soon" or "" reach the sort as written.
TourItemPtr visit(const char* time, const char* name = "霸王龙")
{
    auto tour = std::make_shared<TourItem>();
    tour->setTime(QString::fromLatin1(time));
    tour->setName(QString::fromUtf8(name));
    return tour;
}

// Null entries become "-", so their positions show in list comparisons.
QStringList times(const QList<TourItemPtr>& tours)
{
    QStringList out;
    for (const auto& tour : tours)
        out << (tour ? tour->time() : QStringLiteral("-"));
    return out;
}

class TourViewControllerTest : public PersonalScreenTest {
protected:
    // Builds the screen directly, records each count it reports into updates, and attaches it at a
    // fixed frame.
    std::shared_ptr<TourViewController> openTours(const QList<TourItemPtr>& tours)
    {
        auto screen = std::make_shared<TourViewController>(QStringLiteral("TourViewController"), tours,
                                                           DataManager::getUser());
        screen->setUpdateBrowseNum([this](int n) { updates.push_back(n); });
        attach(screen, QRectF(0, 305, 754, 463));
        return screen;
    }

    // Loads a day and waits for its answer, then lets the transitions begin.
    void loadDay(TourViewController& screen, const QDateTime& day)
    {
        // Counting requests before the call lets the wait spot the new one even after earlier
        // loads already hit the endpoint.
        const int before = countSeen(kTours);
        screen.loadTourWithDate(day, DataManager::getUser());
        ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kTours) > before; }));
        // Waiting for requestTour to finish, and not only for the request to be seen, means the
        // answer has been handled before the transitions start.
        ASSERT_TRUE(testsupport::waitFor([&] { return screen.requestTour()->isFinished(); }));
        settleCalls();
    }

    // How far below its resting place the text of the label shows, a quarter
    // into its push: positive when the text comes in from the top.
    double pushedDown(const platform::Label& label)
    {
        clock.advance(0.0625);
        const QImage shot = window->snapshot();
        const double scale = shot.width() / window->bounds().width();
        // The label's rectangle in window points is scaled into snapshot pixels, so the scan reads
        // only the label's own area.
        const QRectF rect = label.convertRect(label.bounds(), nullptr);
        const QRect pixels(int(rect.x() * scale), int(rect.y() * scale), int(rect.width() * scale),
                           int(rect.height() * scale));
        // The background colour is sampled one pixel inside the top-left corner. Each pixel's ink
        // is its summed RGB distance from that colour.
        const QColor ground = shot.pixelColor(pixels.topLeft() + QPoint(1, 1));
        double sum = 0, weight = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const double ink = std::abs(c.redF() - ground.redF()) + std::abs(c.greenF() - ground.greenF()) +
                                   std::abs(c.blueF() - ground.blueF());
                // sum/weight is the ink-weighted mean pixel row; dividing by scale turns it into
                // points. For example, ink centred at row 208 on a 2x snapshot is 104 points; with
                // a label centre of 100, the result is +4, text shown below rest.
                sum += ink * y;
                weight += ink;
            }
        }
        // Half a second more lets the push finish, so the next step starts from rest.
        clock.advance(0.5);
        // A label with no ink returns 0 instead of dividing by zero.
        return weight > 0 ? sum / weight / scale - rect.center().y() : 0;
    }

    static QDateTime dayAt(int year, int month, int day)
    {
        // Noon keeps the moment away from midnight, so a shift of a few hours does not change the
        // date.
        return QDateTime(QDate(year, month, day), QTime(12, 0), platform::DateFormat::timeZone());
    }

    static QDateTime daysAgo(int days)
    {
        // Counts back from the virtual clock's now, not from the wall clock.
        return platform::Clock::toDateTime(platform::Clock::shared().now()).addDays(-days);
    }

    static platform::View& part(TourViewController& screen, int row, int tag)
    {
        // Reaches a subview of a cell by tag. As the tests use them, 2 is the time label, and 5
        // and 6 are the lines above and below the picture.
        return *screen.tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0))->viewWithTag(tag);
    }

    // Every count handed to setUpdateBrowseNum, in call order.
    std::vector<int> updates;
};

TEST_F(TourViewControllerTest, RowsRunByTimeOfDayWhenMadeAndTheLineEndsAtTheFirstAndLast)
{
    struct Row {
        const char* name;
        QList<TourItemPtr> in;
        QStringList out;
    };
    // descendArray puts readable times earliest first. Unreadable times and nulls follow in their
    // original order, and an empty list stays empty.
    const Row rows[] = {
        {"three times", {visit("10:05:00"), visit("09:30:12"), visit("14:00:00")},
         {"09:30:12", "10:05:00", "14:00:00"}},
        {"unreadable times last, in order", {visit("soon"), visit("08:00:00"), visit(""), nullptr},
         {"08:00:00", "soon", "", "-"}},
        {"none", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(times(TourViewController::descendArray(row.in)), row.out);
    }

    auto screen = openTours(rows[0].in);
    EXPECT_EQ(times(screen->datas()), rows[0].out);
    EXPECT_EQ(screen->numLabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(static_cast<platform::Label&>(part(*screen, 0, 2)).text(), QStringLiteral("09:30:12"));
    const struct {
        int row, tag;
        double alpha;
    } lines[] = {{0, 5, 0}, {0, 6, 1}, {1, 5, 1}, {1, 6, 1}, {2, 5, 1}, {2, 6, 0}};
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message() << "row " << line.row << " tag " << line.tag);
        EXPECT_EQ(part(*screen, line.row, line.tag).alpha(), line.alpha);
    }
    // The panel waits out of sight.
    EXPECT_FALSE(screen->isDatePanelShown());
    // The hidden panel sits shifted down by exactly its own height.
    EXPECT_EQ(screen->dateView()->transform().dy(), screen->dateView()->bounds().height());
}

TEST_F(TourViewControllerTest, TheDatePanelSlidesWithTheListAndButtonHeldMeanwhile)
{
    auto screen = openTours({visit("09:00:00"), visit("10:00:00")});
    // The tap sets the shown state at once. During the 0.3 s slide the button and the table ignore
    // touches, so the second tap at 0.1 s changes nothing.
    testsupport::tap(*screen->dateBt());
    EXPECT_TRUE(screen->isDatePanelShown());
    clock.advance(0.1);
    EXPECT_GT(screen->dateView()->presentation().transform.dy(), 0);
    EXPECT_FALSE(screen->dateBt()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->tableView()->isUserInteractionEnabled());
    testsupport::tap(*screen->dateBt()); // too early: nothing
    EXPECT_TRUE(screen->isDatePanelShown());
    clock.advance(0.2);
    EXPECT_EQ(screen->dateView()->presentation().transform.dy(), 0);
    EXPECT_TRUE(screen->dateBt()->isUserInteractionEnabled());
    EXPECT_TRUE(screen->tableView()->isUserInteractionEnabled());
    snapshot(QStringLiteral("TourViewController-date-panel.png"));

    // Dragging the list (above the panel) puts the panel away.
    const QPointF start = screen->tableView()->convertPoint(QPointF(300, 60), nullptr);
    window->sendTouch(platform::TouchPhase::Began, start);
    for (int step = 1; step <= 6; ++step) {
        clock.advance(0.05);
        window->sendTouch(platform::TouchPhase::Moved, start + QPointF(0, -10 * step));
    }
    window->sendTouch(platform::TouchPhase::Ended, start + QPointF(0, -60));
    EXPECT_FALSE(screen->isDatePanelShown());
    clock.advance(0.3);
    EXPECT_EQ(screen->dateView()->presentation().transform.dy(), screen->dateView()->bounds().height());
    // And the button brings it back and takes it away.
    testsupport::tap(*screen->dateBt());
    clock.advance(0.3);
    testsupport::tap(*screen->dateBt());
    clock.advance(0.3);
    EXPECT_FALSE(screen->isDatePanelShown());
}

TEST_F(TourViewControllerTest, ADayChosenInThePanelLoadsItsVisitsAndTheTabCountFollows)
{
    auto summary = openSummary();
    auto screen = summary->tourVC();
    ASSERT_TRUE(screen);
    testsupport::tap(*screen->dateBt());
    clock.advance(0.3);
    // Clearing the recorded requests makes the wait for exactly one tours request count only the
    // picker's load.
    museum.clearRequests();

    const QDateTime yesterday = daysAgo(1);
    screen->datePicker()->setDate(yesterday);
    // The test sends ValueChanged itself after setDate, since that event is what the screen reacts
    // to.
    screen->datePicker()->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kTours) == 1; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->requestTour()->isFinished(); }));
    settleCalls();
    const auto asked = seen(kTours);
    // The request carries the day as yyyy-MM-dd and the visitor id 1.
    EXPECT_EQ(asked.query.value(QStringLiteral("date")), platform::DateFormat::format(yesterday, "yyyy-MM-dd"));
    EXPECT_EQ(asked.query.value(QStringLiteral("userId")), QStringLiteral("1"));
    clock.advance(0.5);

    // The museum is expected to hold one visit for yesterday. The row count, the number label, the
    // MM/dd date label and the summary's first count all follow it.
    ASSERT_EQ(screen->datas().size(), 1);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(screen->numLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(screen->dateLabel()->text(), platform::DateFormat::format(yesterday, "MM/dd"));
    EXPECT_EQ(counts(*summary)[0], QStringLiteral("1"));
    // A single row: no line above or below its picture.
    EXPECT_EQ(part(*screen, 0, 5).alpha(), 0);
    EXPECT_EQ(part(*screen, 0, 6).alpha(), 0);
    // The panel stays open for another choice.
    EXPECT_TRUE(screen->isDatePanelShown());

    // The visits stay the tab's own: the next load of the summary counts
    // today again, and the list keeps yesterday.
    comeBack();
    ASSERT_TRUE(waitForLoad(*summary));
    // The same screen object survives the reload; only the summary's count returns to today's "2".
    EXPECT_EQ(summary->tourVC(), screen);
    EXPECT_EQ(counts(*summary)[0], QStringLiteral("2"));
    EXPECT_EQ(screen->datas().size(), 1);
}

TEST_F(TourViewControllerTest, TheCountMovesOnlyWhenItChangesAndTellsTheSummaryThen)
{
    auto screen = openTours({visit("09:42:10"), visit("09:55:31")});
    struct Step {
        const char* name;
        int daysAgo;
        QString count;
        int push; // +1 in from the top, -1 from the bottom, 0 still
        std::vector<int> told;
    };
    // Counts go 2 to 2 to 1 to 0 to 2. A drop comes in from the top and an increase from the
    // bottom. An equal count stays still and reports nothing, so the first step expects an empty
    // list.
    const Step steps[] = {
        {"as many visits", 0, QStringLiteral("2"), 0, {}},
        {"fewer", 1, QStringLiteral("1"), +1, {1}},
        {"none", 10, QStringLiteral("0"), +1, {0}},
        {"more", 0, QStringLiteral("2"), -1, {2}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clearing per step means each step's list holds only what that one load reported.
        updates.clear();
        loadDay(*screen, daysAgo(step.daysAgo));
        // pushedDown advances the clock through the whole push, so the text and row checks after
        // it see the finished state.
        const double shift = pushedDown(*screen->numLabel());
        EXPECT_EQ(screen->numLabel()->text(), step.count);
        EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), step.count.toInt());
        EXPECT_EQ(updates, step.told);
        // Three points separates a real push from noise, and a still label must stay within one
        // point.
        if (step.push > 0)
            EXPECT_GT(shift, 3);
        else if (step.push < 0)
            EXPECT_LT(shift, -3);
        else
            EXPECT_NEAR(shift, 0, 1);
    }
}

// Only month and day decide: a later one comes in from the top.
TEST_F(TourViewControllerTest, TheDayComesInFromTheTopWhenItIsLaterInTheYear)
{
    auto screen = openTours({});
    struct Step {
        const char* name;
        QDateTime day;
        bool fromTop;
    };
    // The years are chosen so that going back to 30 December is later by month and day than 2
    // January, and it comes from the top. Repeating 2 January comes from the bottom, so an equal
    // day counts as not later.
    const Step steps[] = {
        {"a second of January", dayAt(2026, 1, 2), false},
        {"back to the thirtieth of December", dayAt(2025, 12, 30), true},
        {"on to January again", dayAt(2026, 1, 2), false},
        {"the same day", dayAt(2026, 1, 2), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        loadDay(*screen, step.day);
        const double shift = pushedDown(*screen->dateLabel());
        EXPECT_EQ(screen->dateLabel()->text(), platform::DateFormat::format(step.day, "MM/dd"));
        if (step.fromTop)
            EXPECT_GT(shift, 3);
        else
            EXPECT_LT(shift, -3);
    }
}

TEST_F(TourViewControllerTest, AFailedDayLeavesTheRowsAndCountsAsTaken)
{
    auto screen = openTours({visit("09:42:10"), visit("09:55:31")});
    // The date label as opened, used to check that failures leave it unchanged.
    const QString day = screen->dateLabel()->text();
    const auto choose = [&](const QDateTime& date) {
        screen->datePicker()->setDate(date);
        screen->datePicker()->sendActionsForControlEvents(platform::ControlEvent::ValueChanged);
    };
    struct Row {
        const char* name;
        museumserver::Fault fault;
    };
    const Row rows[] = {
        {"dropped", museumserver::Fault::drop()},
        {"refused", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"malformed", museumserver::Fault::malformed()},
    };
    // Each row chooses a different day (1, 2, then 3 days back). No choice repeats the previous
    // one, so each makes a request.
    int asked = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        museum.setFault(kTours, row.fault);
        ++asked;
        const QDateTime date = daysAgo(asked);
        choose(date);
        ASSERT_TRUE(testsupport::waitFor([&] { return countSeen(kTours) >= asked; }));
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->requestTour()->isFinished(); }));
        settleCalls();
        clock.advance(0.5);
        // After any of the three faults, the two rows, the count of 2 and the opening date stay,
        // and no count is reported.
        EXPECT_EQ(screen->datas().size(), 2);
        EXPECT_EQ(screen->numLabel()->text(), QStringLiteral("2"));
        EXPECT_EQ(screen->dateLabel()->text(), day);
        EXPECT_TRUE(updates.empty());
        museum.clearFaults();
        settle();
        // The same day again is no new choice.
        choose(date);
        settleCalls();
        // The request count has not grown, so choosing the failed day again sends nothing even
        // with the faults cleared.
        EXPECT_EQ(countSeen(kTours), asked);
    }
}

} // namespace
