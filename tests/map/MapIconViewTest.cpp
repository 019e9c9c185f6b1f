/*
 * Exercises the map's point icon on its own, placed on a plain 1024 × 768 view in a visible
 * window, with the demo museum fixture behind it. An icon picks its pin picture and its badge from
 * the point's type and visit state. On a tap it tells its delegate and then grows into a card; a
 * tap on the card hands the point on. The Recorder delegate logs those calls and notes whether
 * another icon was still enlarged when the next one asked to grow. The card loads a thumbnail and
 * a like count from the demo server, and both requests are cancelled when the icon is destroyed.
 */
#include "../service/DemoMuseumFixture.h"

#include "ViewTestSupport.h"

#include "map/MapIconView.h"
#include "platform/Image.h"

namespace {

// Writes down the delegate calls, with whether the other icon was still
// enlarged at the will-enlarge call.
struct Recorder : MapIconViewDelegate {
    // Logs "will" with the point's title. If other is set, it also samples that icon's state at
    // the moment of the call.
    void willEnglargeMapIconView(MapIconView& icon, const InfoItemPtr&) override
    {
        calls.push_back("will " + icon.infoItem()->title().toStdString());
        otherEnlargedAtWill = other && other->isEnlarged();
    }
    void didTappedMapIconView(MapIconView& icon, const InfoItemPtr&) override
    {
        calls.push_back("tapped " + icon.infoItem()->title().toStdString());
    }
    std::vector<std::string> calls;
    // Not owned. The tests keep the icon alive through its shared pointer for as long as the
    // recorder may read it.
    MapIconView* other = nullptr;
    bool otherEnlargedAtWill = false;
};

// Builds a point whose sid and relation id are equal, with a fixed relevance name and icon path.
// The card test relies on sid 1 existing in the demo museum.
InfoItemPtr point(const QString& title, int type, QPointF pt, int sid = 1)
{
    auto item = std::make_shared<InfoItem>();
    item->setTitle(title);
    item->setType(type);
    item->setPt(pt);
    item->setSid(model::Value(sid));
    item->setRelationId(model::Value(sid));
    item->setRelevanceName(QStringLiteral("Tyrannosaurus rex"));
    item->setIconPath(QStringLiteral("upload/specimen/1.jpg"));
    return item;
}

class MapIconViewTest : public DemoMuseumTest {
protected:
    // The floor view is added after the base fixture's window setup, and every icon in these tests
    // is placed on it.
    void SetUp() override
    {
        DemoMuseumTest::SetUp();
        window->setBackgroundColor(Qt::white);
        window->makeKeyAndVisible();
        window->addSubview(floor);
    }
    // Wires each icon to the shared recorder and puts it on the floor view. Passing canEnglarge as
    // false gives an icon that never grows.
    MapIconViewPtr add(const InfoItemPtr& item, bool canEnglarge = true)
    {
        auto icon = std::make_shared<MapIconView>(item, canEnglarge);
        icon->setDelegate(recorder);
        floor->addSubview(icon);
        return icon;
    }

    std::shared_ptr<platform::View> floor = std::make_shared<platform::View>(QRectF(0, 0, 1024, 768));
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

} // namespace

TEST_F(MapIconViewTest, ThePictureFollowsTheTypeAndTheVisit)
{
    struct Row {
        int type;
        bool visit;
        int locationType;
        const char* picture;
        bool badge;
    };
    // In these rows, types 0 and 1 use the specimen pictures, with the visited one when visit is
    // set. Type 2, visited, uses the video picture, and type 9 uses the task picture. Types 8 and
    // −3 use the craft picture. Only type 0 unvisited shows the badge.
    const Row rows[] = {
        {0, false, 0, "specimenIcon.png", true},      {0, true, 1, "specimenVisitedIcon.png", false},
        {1, false, 0, "specimenIcon.png", false},     {1, true, 0, "specimenVisitedIcon.png", false},
        {2, true, 0, "remoteVideoIcon.png", false},   {9, false, 0, "gameTaskIcon.png", false},
        {8, false, 0, "craftIcon.png", false},        {-3, false, 0, "craftIcon.png", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + (row.visit ? " visited" : ""));
        auto item = point(QStringLiteral("点"), row.type, QPointF(100, 100));
        item->setVisit(row.visit);
        item->setLocationType(row.locationType);
        // Every row expects the same 42 × 51 frame, with its bottom centre on the point: x = 100 −
        // 42 / 2 = 79 and y = 100 − 51 = 49.
        MapIconView icon(item, true);
        EXPECT_EQ(icon.iconView()->image(), platform::Image::named(QString::fromLatin1(row.picture)));
        EXPECT_EQ(icon.airImageView()->alpha(), row.badge ? 1.0 : 0.0);
        // The tip of the pin on the point.
        EXPECT_EQ(icon.frame(), QRectF(79, 49, 42, 51));
    }
}

TEST_F(MapIconViewTest, ATapEnlargesAfterTellingTheMapAndClosesTheOtherCard)
{
    auto first = add(point(QStringLiteral("霸王龙"), 0, QPointF(300, 400), 1));
    auto second = add(point(QStringLiteral("猛犸象"), 1, QPointF(700, 400), 2));
    // Lets the recorder see whether the first card is still open when the second icon asks to
    // grow.
    recorder->other = first.get();

    // The icon counts as enlarged only once it has grown: not after 0.1 s, but by 0.25 s.
    testsupport::tap(*first);
    clock.advance(0.1);
    EXPECT_FALSE(first->isEnlarged()) << "only once it has grown";
    clock.advance(0.15);
    ASSERT_TRUE(first->isEnlarged());
    // The card is 152 × 241 and centred on the point's x, so its left edge is 300 − 76 = 224. Its
    // top is 191 points above the point and its bottom 50 below.
    EXPECT_EQ(first->frame(), QRectF(224, 209, 152, 241));
    EXPECT_EQ(first->cardView()->alpha(), 1.0);
    EXPECT_EQ(first->iconView()->alpha(), 0.0);

    testsupport::tap(*second);
    // The second icon asks the delegate before the first card closes, so at that call the first
    // icon is still enlarged.
    EXPECT_TRUE(recorder->otherEnlargedAtWill);
    clock.advance(0.3);
    EXPECT_FALSE(first->isEnlarged());
    // Closed again, the first icon is back at its pin frame: 300 − 21 = 279 and 400 − 51 = 349.
    EXPECT_EQ(first->frame(), QRectF(279, 349, 42, 51));
    EXPECT_TRUE(second->isEnlarged());
    EXPECT_EQ(floor->subviews().back(), second) << "the card lies above the other icons";
    // While icons are only being enlarged, the log holds will-calls only and no tapped call.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"will 霸王龙", "will 猛犸象"}));

    // The card's tap hands the point to the map and marks it visited.
    testsupport::tap(*second);
    EXPECT_EQ(recorder->calls.back(), "tapped 猛犸象");
    EXPECT_TRUE(second->infoItem()->visit());
    // After the card closes, the pin shows the visited picture, now that the visit flag is set.
    second->onCloseBt();
    clock.advance(0.3);
    EXPECT_EQ(second->iconView()->image(), platform::Image::named(QStringLiteral("specimenVisitedIcon.png")));
}

TEST_F(MapIconViewTest, EnlargeCloseAndMinimiseOnlyActWhenTheyMayAct)
{
    // A type 9 icon with canEnglarge false grows neither from enlarge nor from a tap, and the
    // delegate hears nothing.
    auto fixed = add(point(QStringLiteral("路线点"), 9, QPointF(300, 400)), false);
    fixed->enlarge();
    testsupport::tap(*fixed);
    clock.advance(0.3);
    EXPECT_FALSE(fixed->isEnlarged());
    EXPECT_TRUE(recorder->calls.empty());

    auto icon = add(point(QStringLiteral("霸王龙"), 0, QPointF(600, 400)));
    // Closing an icon that is not enlarged leaves its frame as it was.
    const QRectF small = icon->frame();
    icon->onCloseBt();
    clock.advance(0.3);
    EXPECT_EQ(icon->frame(), small);

    // Unlike a tap, enlarge grows the icon without a will-call. A second enlarge on an open card
    // leaves it open.
    icon->enlarge();
    clock.advance(0.3);
    ASSERT_TRUE(icon->isEnlarged());
    EXPECT_TRUE(recorder->calls.empty()) << "enlarge asks nobody";
    icon->enlarge();
    clock.advance(0.3);
    EXPECT_TRUE(icon->isEnlarged());

    // onMin closes the card and shrinks the pin. Its bounds stay 42 × 51, while a scale and an
    // alpha of 0.6 make it smaller and fainter.
    icon->onMin();
    clock.advance(0.3);
    EXPECT_FALSE(icon->isEnlarged());
    EXPECT_EQ(icon->bounds().size(), QSizeF(42, 51));
    EXPECT_EQ(icon->transform(), QTransform::fromScale(0.6, 0.6));
    EXPECT_EQ(icon->alpha(), 0.6);
    EXPECT_EQ(icon->cardView()->alpha(), 0.0);
}

TEST_F(MapIconViewTest, AnIconHiddenWhileItGrewRisesFiftyPoints)
{
    auto icon = add(point(QStringLiteral("霸王龙"), 0, QPointF(600, 400)));
    icon->enlarge();
    icon->setAlpha(0); // the map's zoom rule hides it meanwhile
    clock.advance(0.3);
    EXPECT_TRUE(icon->isEnlarged());
    // Hidden while it grew, the card ends 50 points higher than it would otherwise: top 159
    // instead of 209, with x still 600 − 76 = 524.
    EXPECT_EQ(icon->frame(), QRectF(524, 209 - 50, 152, 241));
}

TEST_F(MapIconViewTest, TheCardShowsTheThumbnailAndTheLikeCountOfThePoint)
{
    // The demo museum's point 1 (the tyrannosaur) has 9 likes.
    auto icon = add(point(QStringLiteral("霸王龙标本"), 0, QPointF(600, 400), 1));
    // The picture before any load. It is compared against later to tell when the thumbnail has
    // arrived, while the like title starts at 0.
    const platform::Image placeholder = icon->thumbView()->image();
    EXPECT_EQ(icon->praiseBt()->currentTitle(), QStringLiteral(" 0 人赞"));
    icon->enlarge();
    // enlarge starts both loads. The test waits for the like request to finish, then for the
    // thumbnail to differ from the placeholder.
    ASSERT_TRUE(testsupport::waitFor([&] { return icon->requestPraise()->isFinished(); }));
    ASSERT_TRUE(testsupport::waitFor([&] { return icon->thumbView()->image() != placeholder; }));
    EXPECT_EQ(icon->praiseBt()->currentTitle(), QStringLiteral(" 9 人赞"));
    clock.advance(0.3);
    // Once the card has grown, the like button sits on the card's horizontal middle: 152 / 2 = 76.
    EXPECT_EQ(icon->praiseBt()->center(), QPointF(76, 239));
    // seen gives what the demo server recorded for the like path; the likes are fetched with a
    // GET.
    EXPECT_EQ(seen("museum/app/museum/pointinfos/1/praise").method, "GET");
    testsupport::writeSnapshot(*window, "MapIconView-card.png");

}

TEST_F(MapIconViewTest, AnIconThatGoesCancelsItsRequests)
{
    auto icon = add(point(QStringLiteral("霸王龙标本"), 0, QPointF(600, 400), 1));
    icon->enlarge();
    // Both requests exist only after enlarge. They are taken here because the icon that hands them
    // out is about to be gone.
    const DataRequestPtr thumb = icon->requestThumb();
    const DataRequestPtr praise = icon->requestPraise();
    ASSERT_TRUE(thumb && praise);
    // Removing the icon from the floor view and releasing the test's pointer destroys it, and its
    // requests are then found cancelled.
    icon->removeFromSuperview();
    icon.reset();
    EXPECT_TRUE(thumb->isCancelled());
    EXPECT_TRUE(praise->isCancelled());
}
