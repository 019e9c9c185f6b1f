/*
 * Checks the list of route stops that sits beside the map. The tests cover each row's colour and
 * marker picture by position, that a tapped row reaches the map callback, the header and shadow,
 * and a snapshot. show builds a list from plain titles, records every selected item in selected,
 * and lays the list out at the right edge of a 1024 by 768 window, so cells exist before a test
 * reads them.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "routes/DisplayRouteList.h"

#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

class DisplayRouteListTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Laid out the way the map lays it out, beside its right edge.
    std::shared_ptr<DisplayRouteList> show(const QStringList& titles)
    {
        QList<InfoItemPtr> stops;
        for (const QString& title : titles) {
            auto item = std::make_shared<InfoItem>();
            item->setTitle(title);
            stops.append(item);
        }
        auto list = std::make_shared<DisplayRouteList>();
        list->setDatas(stops);
        // Every selection is appended, so a test can check both how many items were selected and
        // which ones.
        list->setSelectedRoute([this](InfoItemPtr item) { selected.push_back(item); });
        // The frame starts at x = 1024 − 220 = 804 and y = 110, and it fills the remaining 658
        // points of height.
        list->view()->setFrame(QRectF(1024 - 220, 110, 220, 768 - 110));
        window->addSubview(list->view());
        list->viewWillAppear(false);
        list->tableView()->layoutIfNeeded();
        return list;
    }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::vector<InfoItemPtr> selected;
};

} // namespace

// A lone stop is black with no picture. With more stops, the first is black with the up marker,
// the last is orange with the bottom marker, and any stop between them is gray with the middle
// marker. Every row is 50 high.
TEST_F(DisplayRouteListTest, EachRowShowsItsPlaceInTheRoute)
{
    const QColor orange(253, 132, 43);
    struct Row {
        int stops;
        int row;
        QColor colour;
        const char* marker; // none: no picture
    };
    const Row rows[] = {
        {1, 0, Qt::black, nullptr},
        {2, 0, Qt::black, "display_route_up.png"},
        {2, 1, orange, "display_route_bottom.png"},
        {3, 1, Qt::gray, "display_route_middle.png"},
        {3, 2, orange, "display_route_bottom.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 stops, row %2").arg(r.stops).arg(r.row).toStdString());
        QStringList titles;
        for (int i = 0; i < r.stops; ++i)
            titles.append(QStringLiteral("展厅%1").arg(i));
        auto list = show(titles);
        ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), r.stops);
        auto cell = list->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(r.row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->frame().height(), 50);
        EXPECT_EQ(cell->textLabel()->text(), titles[r.row]);
        EXPECT_EQ(cell->textLabel()->textColor(), r.colour);
        EXPECT_EQ(cell->imageView()->image(),
                  r.marker ? platform::Image::named(QString::fromLatin1(r.marker)) : platform::Image());
        // The list is taken out of the window after each case, so the next case's list is the only
        // one shown.
        list->view()->removeFromSuperview();
    }
}

// Tapping the third row hands that very item to the map callback, and the row does not stay
// selected.
TEST_F(DisplayRouteListTest, ATappedStopGoesToTheMap)
{
    auto list = show({QStringLiteral("霸王龙"), QStringLiteral("大熊猫"), QStringLiteral("铁陨石")});
    auto cell = list->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(2, 0));
    ASSERT_TRUE(cell);
    testsupport::tap(*cell);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front(), list->datas().at(2));
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
}

// The table does not clip its bounds, so its background view's faint shadow, shifted 3 points
// left, can fall outside the panel. The header holds the two title labels, and the first stop
// starts below it at y 154.
TEST_F(DisplayRouteListTest, TheTitleStandsAboveTheStopsAndTheShadowOutsideThePanel)
{
    auto list = show({QStringLiteral("霸王龙"), QStringLiteral("大熊猫"), QStringLiteral("铁陨石")});
    auto table = list->tableView();
    EXPECT_FALSE(table->clipsToBounds());
    ASSERT_TRUE(table->backgroundView());
    EXPECT_DOUBLE_EQ(table->backgroundView()->shadowOpacity(), 0.05);
    EXPECT_EQ(table->backgroundView()->shadowOffset(), QPointF(-3, 0));

    auto header = table->tableHeaderView();
    ASSERT_TRUE(header);
    QStringList texts;
    // Only the Label subviews are collected, in subview order, so other views in the header are
    // ignored.
    for (const auto& view : header->subviews())
        if (auto label = std::dynamic_pointer_cast<platform::Label>(view))
            texts.append(label->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("路线详情"), QStringLiteral("该路线已显示于左侧地图。")}));
    EXPECT_EQ(table->rectForRowAtIndexPath(platform::IndexPath::forRow(0, 0)).top(), 154);

    window->setBackgroundColor(QColor(226, 222, 210)); // the map's ground under the panel's shadow
    const QImage shot = window->snapshot();
    EXPECT_FALSE(testsupport::isUniform(shot));
    // The snapshot is written under a relative name, so it lands in the test's working directory.
    EXPECT_TRUE(testsupport::writeSnapshot(*window, QStringLiteral("DisplayRouteList.png")));
}
