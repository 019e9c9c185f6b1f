/*
 * Checks the route cards and their zooming tables. This covers the width of the like pill, showing
 * like counts only on the most-popular card, which picture a reused row asks for, the card's
 * layout, how rows zoom in as they first appear, the wiggle mode and delete request of the user's
 * own cards, and the show button. card puts a 247-wide card into the window. Own cards get host as
 * their shake delegate, while the other cards cannot shake. Host only records which card called it
 * and does not change any view.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "routes/MyVisitRouteView.h"
#include "routes/VisitRouteTableView.h"
#include "routes/VisitRouteTableViewCell.h"
#include "routes/ZoomTableView.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "platform/Window.h"
#include "service/DataManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>

#include <cmath>
#include <functional>

namespace {

// Without a praise argument, the stop has an empty Value, which a card shows as "0人赞".
InfoItemPtr stop(const QString& title, model::Value praise = model::Value())
{
    auto item = std::make_shared<InfoItem>();
    item->setTitle(title);
    item->setPraise(praise);
    return item;
}

// Stops get numbered titles, and stop i gets praise i.
QList<InfoItemPtr> stops(int n)
{
    QList<InfoItemPtr> list;
    for (int i = 0; i < n; ++i)
        list.append(stop(QStringLiteral("展品%1").arg(i), model::Value(i)));
    return list;
}

class Host : public ShakeAndDeleteViewDelegate, public MyVisitRouteViewDelegate {
public:
    void didStartShake(ShakeAndDeleteView& view) override { started.push_back(&view); }
    void willDeleteView(ShakeAndDeleteView& view) override { deleted.push_back(&view); }
    void willShowRouteForData(const QList<InfoItemPtr>& data, MyVisitRouteView& view) override
    {
        shown.push_back({data, &view});
    }
    std::vector<ShakeAndDeleteView*> started, deleted;
    std::vector<std::pair<QList<InfoItemPtr>, MyVisitRouteView*>> shown;
};

class RouteCardTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    std::shared_ptr<MyVisitRouteView> card(const QString& title, const QList<InfoItemPtr>& data, double x = 0,
                                           bool own = true, double height = 590)
    {
        // Own cards pass Value(7) and other cards pass an empty Value.
        auto view = MyVisitRouteView::create(QRectF(x, 100, 247, height), title, data, 1,
                                             own ? model::Value(7) : model::Value());
        view->setDelegate1(host);
        if (own)
            view->setDelegate(host);
        else
            view->setCanShake(false);
        window->addSubview(view);
        return view;
    }

    // Returns a null pointer for a row that is not a stop, such as the end mark after the stops.
    static std::shared_ptr<VisitRouteTableViewCell> stopCell(MyVisitRouteView& view, int row)
    {
        return std::dynamic_pointer_cast<VisitRouteTableViewCell>(
            view.tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<Host> host = std::make_shared<Host>();
};

} // namespace

TEST_F(RouteCardTest, TheLikePillGrowsWithTheCountsLength)
{
    // A single cell is reused across cases, so the last case checks that a shorter count shrinks
    // the pill back.
    VisitRouteTableViewCell cell;
    const struct {
        const char* count;
        double width;
    } cases[] = {{"", 77}, {"7", 77}, {"123", 77}, {"1234", 77 + 77.0 / 15}, {"12345", 77 + 2 * 77.0 / 15}, {"12", 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        cell.setLikedCount(QString::fromLatin1(c.count));
        EXPECT_DOUBLE_EQ(cell.likeView()->frame().width(), c.width);
        EXPECT_EQ(cell.likeView()->frame().topLeft(), QPointF(95, 35));
        EXPECT_DOUBLE_EQ(cell.likeLabel()->frame().width(), c.width - 8);
        EXPECT_EQ(cell.likeLabel()->text(), QString::fromLatin1(c.count) + QStringLiteral("人赞"));
    }
}

TEST_F(RouteCardTest, OnlyTheMostPopularCardCountsLikes)
{
    const QList<InfoItemPtr> data{stop(QStringLiteral("霸王龙"), model::Value(12345)), stop(QStringLiteral("大熊猫"))};
    struct Case {
        const char* title;
        bool likes;
    };
    // Only the card titled "最热门\n参观路线" shows the like pill. The other card still fills the label
    // but hides the pill.
    for (const Case& c : {Case{"最热门\n参观路线", true}, Case{"恐龙时代之旅", false}}) {
        SCOPED_TRACE(c.title);
        auto view = card(QString::fromUtf8(c.title), data);
        // Two stops plus the end mark make 3 rows, and row 2 is not a stop cell.
        EXPECT_EQ(view->tableView()->numberOfRowsInSection(0), 3); // the stops and the end mark
        const QString likes[] = {QStringLiteral("12345人赞"), QStringLiteral("0人赞")};
        for (int row = 0; row < 2; ++row) {
            auto cell = stopCell(*view, row);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->titleLabel()->text(), data[row]->title());
            EXPECT_EQ(cell->likeView()->isHidden(), !c.likes);
            EXPECT_EQ(cell->likeLabel()->text(), likes[row]);
        }
        EXPECT_FALSE(std::dynamic_pointer_cast<VisitRouteTableViewCell>(
            view->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(2, 0))));
    }
}

// A row asks for its stop's picture a turn of the loop after it is shown; a
// row given another stop meanwhile asks only for the new stop's.
TEST_F(RouteCardTest, ARowAsksForThePictureOfTheStopItShowsNow)
{
    // The server accepts connections and never replies, so every download stays under way and can
    // be looked up in the loader.
    QTcpServer silent; // takes the downloads and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct ServerFor {
        explicit ServerFor(quint16 port)
        {
            DataManager::shareDataManager().setServerAddress(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        }
        ~ServerFor() { DataManager::shareDataManager().setServerAddress(before); }
        // This member's initializer runs before the constructor body, so it keeps the old address.
        // The destructor puts that address back when the test ends.
        QString before = DataManager::shareDataManager().serverAddress();
    } server(silent.serverPort());
    const auto pictured = [](const char* title, const char* path) {
        auto item = stop(QString::fromUtf8(title));
        if (path)
            item->setIconPath(QString::fromLatin1(path));
        return item;
    };
    // A queued call is posted and waited for, so any requests the rows queued earlier have already
    // run. The function then lists the live, uncancelled downloads whose target is this row's icon
    // view.
    const auto queuedFor = [](const VisitRouteTableViewCell& cell) {
        bool turned = false; // queued behind the rows' requests
        QMetaObject::invokeMethod(
            qApp, [&turned] { turned = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(testsupport::waitFor([&] { return turned; }));
        QList<QUrl> asked; // the downloads under way for the row's picture
        for (const auto& load : RemoteImageLoader::sharedLoader()->connections())
            if (load->targetAddress() == static_cast<const platform::ImageView*>(cell.iconImageView().get()) &&
                !load->isCancelled())
                asked.append(load->URL());
        return asked;
    };
    const QUrl rex(DataManager::getImageURLWithPath(QStringLiteral("upload/exhibit/1.jpg")));

    auto view = card(QStringLiteral("恐龙时代之旅"), {pictured("霸王龙", "upload/exhibit/1.jpg")});
    auto cell = stopCell(*view, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(queuedFor(*cell), QList<QUrl>{rex});

    struct Case {
        const char* then; // the picture of the stop the row shows next
        QList<QUrl> asked;
    };
    for (const Case& c :
         {Case{nullptr, {}}, Case{"upload/exhibit/3.jpg",
                                  {QUrl(DataManager::getImageURLWithPath(QStringLiteral("upload/exhibit/3.jpg")))}}}) {
        SCOPED_TRACE(c.then ? c.then : "none");
        view->tableView()->setTableDataArray({pictured("大熊猫", "upload/exhibit/2.jpg")});
        // The same row gets two stops in one turn of the event loop. It asks only for the picture
        // of the second stop, or for none if that stop has no picture.
        view->tableView()->setTableDataArray({pictured("华南虎", c.then)});
        ASSERT_EQ(stopCell(*view, 0), cell); // the same row, given two stops in one turn
        EXPECT_EQ(queuedFor(*cell), c.asked);
    }

    // The row's pending downloads are cancelled so that none remain once the silent server is
    // gone.
    RemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(cell->iconImageView().get());
}

// A 247 by 590 card places its back view 10 down, at 229 by 580. The table is 510 high, the show
// button sits at (35,525,159,45) within the back view, and the delete button starts hidden with
// alpha 0.
TEST_F(RouteCardTest, ACardsPartsFollowItsSize)
{
    auto view = card(QStringLiteral("恐龙时代之旅"), stops(3));
    EXPECT_EQ(view->backView()->frame(), QRectF(0, 10, 229, 580));
    EXPECT_EQ(view->tableView()->frame(), QRectF(0, 10, 229, 510));
    EXPECT_EQ(view->showRouteBtn()->convertRect(view->showRouteBtn()->bounds(), view->backView().get()),
              QRectF(35, 525, 159, 45));
    EXPECT_EQ(view->deleteButton()->frame(), QRectF(192, 0, 41, 41));
    EXPECT_EQ(view->deleteButton()->alpha(), 0);
}

TEST_F(RouteCardTest, RowsZoomInOneAfterAnotherUntilTheListIsDragged)
{
    auto view = card(QStringLiteral("恐龙时代之旅"), stops(12), 0, true, 330);
    auto table = view->tableView();
    table->layoutIfNeeded();
    const int shown = int(table->indexPathsForVisibleRows().size());
    ASSERT_GE(shown, 3);

    // When each row has settled.
    auto settledTimes = [&](int from, int to) {
        std::vector<double> times(size_t(to - from), -1);
        const double begin = clock.now();
        for (double t = 0; t < 2.0; t += 0.0125) {
            for (int row = from; row < to; ++row) {
                auto cell = table->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0));
                if (times[size_t(row - from)] < 0 && cell && !cell->contentView()->hasRunningAnimations())
                    times[size_t(row - from)] = clock.now() - begin;
            }
            clock.advance(0.0125);
        }
        return times;
    };
    const auto first = settledTimes(0, 3);
    // The rows finish 0.1875 seconds apart, starting at 0.75. The tolerance of 0.013 allows one
    // sampling tick.
    const double expected[] = {0.75, 0.9375, 1.125};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_NEAR(first[size_t(row)], expected[row], 0.013);
    }

    // Dragged: the indicator shows and new rows take the plain duration.
    EXPECT_FALSE(table->showsVerticalScrollIndicator());
    testsupport::pan(*table, QPointF(0, -120), 0.2, 4);
    EXPECT_TRUE(table->showsVerticalScrollIndicator());
    const int newRow = table->currentMaxDisplayedCell();
    ASSERT_GE(newRow, shown);
    auto cell = table->cellForRowAtIndexPath(platform::IndexPath::forRow(newRow, 0));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->contentView()->hasRunningAnimations());
    // A row that appears after the drag settles in 0.75 seconds: it is still running at 0.74 and
    // done by 0.76.
    clock.advance(0.74);
    EXPECT_TRUE(cell->contentView()->hasRunningAnimations());
    clock.advance(0.02);
    EXPECT_FALSE(cell->contentView()->hasRunningAnimations());

    // Back to the top: rows already shown stay as they are.
    clock.advance(2);
    table->setContentOffset(QPointF(0, 0));
    table->layoutIfNeeded();
    for (const auto& visible : table->visibleCells())
        EXPECT_FALSE(visible->contentView()->hasRunningAnimations());
}

namespace {

// Two sections of ten plain rows of 44 points.
class TwoSections : public platform::TableViewDataSource {
public:
    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int numberOfRowsInSection(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath&) override
    {
        // A cell is reused when one is free, and a new one is made under the same identifier
        // otherwise.
        auto cell = tableView.dequeueReusableCell(QStringLiteral("Row"));
        return cell ? cell
                    : std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                                QStringLiteral("Row"));
    }
};

} // namespace

TEST_F(RouteCardTest, AZoomTablesSettingsShapeEachNewRowsEntrance)
{
    const struct {
        const char* name;
        std::function<void(ZoomTableView&)> set;
        QTransform start;
        double alpha, duration;
    } cases[] = {
        {"defaults", [](ZoomTableView&) {}, QTransform().scale(2.25, 2.25).translate(0, 20), 0, 1.0},
        {"set",
         [](ZoomTableView& t) {
             t.setCellZoomXScaleFactor(1.5);
             t.setCellZoomYScaleFactor(0.5);
             t.setCellZoomXOffset(10);
             t.setCellZoomYOffset(-4);
             t.setCellZoomInitialAlpha(0.3);
             t.setCellZoomAnimationDuration(0.4);
         },
         QTransform().scale(1.5, 0.5).translate(10, -4), 0.3, 0.4},
    };
    TwoSections rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<ZoomTableView>(QRectF(0, 0, 300, 200));
        c.set(*table);
        table->setRowHeight(44);
        table->setDataSource(&rows);
        window->addSubview(table);
        table->layoutIfNeeded();
        // The first row takes the plain duration even while the indicator is off.
        auto content = table->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0))->contentView();
        EXPECT_EQ(content->presentation().transform, c.start);
        EXPECT_DOUBLE_EQ(content->presentation().alpha, c.alpha);
        // Checking 0.01 seconds before the duration and again 0.01 seconds after it shows that the
        // animation lasts exactly the set time.
        clock.advance(c.duration - 0.01);
        EXPECT_TRUE(content->hasRunningAnimations());
        clock.advance(0.02);
        EXPECT_FALSE(content->hasRunningAnimations());
        table->removeFromSuperview();
    }
}

// A zoom table animates each row only the first time it comes into view. resetViewedCells sets the
// furthest-shown section and row back to 0, so rows zoom again when they reappear.
TEST_F(RouteCardTest, AZoomTableResetZoomsItsRowsInAgain)
{
    TwoSections rows;
    auto table = std::make_shared<ZoomTableView>(QRectF(0, 0, 300, 200));
    table->setRowHeight(44);
    table->setDataSource(&rows);
    window->addSubview(table);
    const auto scrollTo = [&](double y) {
        table->setContentOffset(QPointF(0, y));
        table->layoutIfNeeded();
    };
    // Whether any row in view is zooming in.
    const auto zooming = [&] {
        bool any = false;
        for (const auto& cell : table->visibleCells())
            any = any || cell->contentView()->hasRunningAnimations();
        return any;
    };
    table->layoutIfNeeded();
    // bottom is the largest scroll offset, the content height minus the table's 200-point height.
    // Scrolling there shows the last row, section 1 row 9.
    const double bottom = table->contentSize().height() - 200;
    ASSERT_GT(bottom, 0);
    scrollTo(bottom);
    EXPECT_EQ(table->currentMaxDisplayedSection(), 1);
    EXPECT_EQ(table->currentMaxDisplayedCell(), 9);
    // Five seconds let every running zoom end, so zooming() afterwards sees only animations
    // started by the next scroll.
    clock.advance(5);

    // Rows shown once stay still when they come back...
    scrollTo(0);
    EXPECT_FALSE(zooming());
    scrollTo(bottom);
    EXPECT_FALSE(zooming());
    clock.advance(5);

    // ... until the reset.
    table->resetViewedCells();
    EXPECT_EQ(table->currentMaxDisplayedSection(), 0);
    EXPECT_EQ(table->currentMaxDisplayedCell(), 0);
    scrollTo(0);
    EXPECT_TRUE(zooming());
    clock.advance(5);
    scrollTo(bottom);
    EXPECT_TRUE(zooming());
    clock.advance(5);
    table->removeFromSuperview();
}

TEST_F(RouteCardTest, ALongPressSetsTheOwnCardsBesideItWiggling)
{
    auto strip = std::make_shared<platform::View>(QRectF(0, 0, 1024, 768));
    window->addSubview(strip);
    auto make = [&](double x, bool own) {
        // Own cards carry an own-route title and can shake. The recommended card cannot.
        auto view = card(own ? QStringLiteral("我的路线1") : QStringLiteral("地球宝藏"), stops(2), x, own);
        strip->addSubview(view);
        return view;
    };
    auto recommended = make(6, false);
    auto ownA = make(247, true);
    auto ownB = make(488, true);

    // A 0.6-second press on the recommended card starts nothing and does not tell the host.
    testsupport::longPress(*recommended, 0.6);
    EXPECT_FALSE(recommended->isShaking());
    EXPECT_TRUE(host->started.empty());

    // Pressing one own card sets every own card in the same strip wiggling. Each shows its delete
    // button and a 4-point border and hides its show button. Its wiggle swings between 0.03 and
    // −0.03 and back every 0.2 seconds, with no end.
    testsupport::longPress(*ownA, 0.6);
    for (const auto& view : {ownA, ownB}) {
        EXPECT_TRUE(view->isShaking());
        EXPECT_EQ(view->deleteButton()->alpha(), 1);
        EXPECT_EQ(view->backView()->borderWidth(), 4.0);
        EXPECT_EQ(view->showRouteBtn()->alpha(), 0);
        const platform::BasicAnimation* wiggle = view->animationForKey(QStringLiteral("wiggle"));
        ASSERT_TRUE(wiggle);
        EXPECT_DOUBLE_EQ(wiggle->fromValue().toDouble(), 0.03);
        EXPECT_DOUBLE_EQ(wiggle->toValue().toDouble(), -0.03);
        EXPECT_TRUE(wiggle->autoreverses());
        EXPECT_DOUBLE_EQ(wiggle->duration(), 0.2);
        EXPECT_TRUE(std::isinf(wiggle->activeDuration()) || wiggle->activeDuration() > 1e30);
    }
    EXPECT_FALSE(recommended->isShaking());
    EXPECT_EQ(recommended->backView()->borderWidth(), 0);
    EXPECT_EQ(host->started.size(), 2u);

    // Its delete button asks the host, which removes the card itself.
    testsupport::tap(*ownB->deleteButton());
    ASSERT_EQ(host->deleted.size(), 1u);
    EXPECT_EQ(host->deleted.front(), ownB.get());
    EXPECT_EQ(ownB->superview(), strip.get());

    // The recommended card is set by hand into the shaking look so the test can check that
    // stopShake also restores a card that never shook.
    recommended->backView()->setBorderWidth(4);
    recommended->showRouteBtn()->setAlpha(0);
    for (const auto& view : {recommended, ownA, ownB})
        view->stopShake();
    // The delete and show buttons fade over time, so the test checks their presentation alpha
    // after 0.3 seconds.
    clock.advance(0.3);
    for (const auto& view : {recommended, ownA, ownB}) {
        EXPECT_FALSE(view->isShaking());
        EXPECT_FALSE(view->animationForKey(QStringLiteral("wiggle")));
        EXPECT_EQ(view->deleteButton()->presentation().alpha, 0);
        EXPECT_EQ(view->showRouteBtn()->presentation().alpha, 1);
        EXPECT_EQ(view->backView()->borderWidth(), 0);
    }
}

// The show button works on a card that cannot shake too, and it hands the host the card's own stop
// list together with the card.
TEST_F(RouteCardTest, TheShowButtonHandsTheStopsToTheHost)
{
    const auto data = stops(3);
    auto view = card(QStringLiteral("恐龙时代之旅"), data, 0, false);
    testsupport::tap(*view->showRouteBtn());
    ASSERT_EQ(host->shown.size(), 1u);
    EXPECT_EQ(host->shown.front().first, data);
    EXPECT_EQ(host->shown.front().second, view.get());
}

TEST_F(RouteCardTest, SnapshotOfTheMostPopularCard)
{
    window->setBackgroundColor(QColor(242, 242, 242));
    QList<InfoItemPtr> data{stop(QStringLiteral("霸王龙"), model::Value(68)),
                            stop(QStringLiteral("大熊猫"), model::Value(12345)),
                            stop(QStringLiteral("科莫多巨蜥与它的亲戚们"), model::Value(7))};
    auto view = card(QStringLiteral("最热门\n参观路线"), data, 60, false);
    // Two seconds let the rows' zoom-in finish, so the snapshot shows them at rest.
    clock.advance(2);
    const QImage shot = window->snapshot();
    EXPECT_FALSE(testsupport::isUniform(shot));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("MyVisitRouteView.png")));
}
