/*
 * Tests the custom navigation controller's bar: floor titles that cross-fade, the area name,
 * English name and icon, the bar button whose sign morphs between menu and back on push and pop,
 * and how the bar and the hanging area icon sit over the screens. BarScreen stands in for an app
 * screen, installing its bar button through installBarButton each time it appears and counting
 * taps. The fixture shows a navigation controller rooted at a menu-style BarScreen in a key
 * window, and a virtual clock drives every animation so fades and morphs can be inspected partway
 * through.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "app/CustomNavigationController.h"
#include "app/Help.h"

#include "platform/Image.h"
#include "platform/Window.h"

#include <QLoggingCategory>
#include <QPainter>

#include <gtest/gtest.h>

using platform::BarButtonStyle;

namespace {

// A screen that hands its button over as every screen does, and counts taps.
class BarScreen : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit BarScreen(BarButtonStyle style) : style_(style) {}
    void viewWillAppear(bool) override { configNavigationBar(); }
    void configNavigationBar() override
    {
        // The returned button is kept so tests can compare it with the controller's barButton and
        // tap it; only Back-style screens pass false as the last argument.
        button = CustomNavigationController::installBarButton(*this, style_, [this] { ++taps; },
                                                              style_ != BarButtonStyle::Back);
    }
    std::shared_ptr<platform::AnimatedBarButton> button;
    int taps = 0;

private:
    BarButtonStyle style_;
};

class CustomNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    void TearDown() override { window->setRootViewController(nullptr); }

    // What the bar shows of a label: its text, and its frame's top-right corner.
    static QPointF topRight(const platform::Label& label) { return label.frame().topRight(); }

    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
    std::shared_ptr<BarScreen> map = std::make_shared<BarScreen>(BarButtonStyle::Menu);
    // Built around map, so map stays at the bottom of the stack for every push and pop.
    std::shared_ptr<CustomNavigationController> navigation = std::make_shared<CustomNavigationController>(map);
};

// A 60 by 60 transparent picture with one filled disc inset 8 on each side, at scale 1, so the
// icon has known colors for pixel checks.
platform::Image roundIcon()
{
    QImage picture(60, 60, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(96, 124, 58));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 8, 44, 44));
    p.end();
    return platform::Image::fromQImage(picture, 1.0);
}

} // namespace

TEST_F(CustomNavigationTest, FloorMarkShowsTwoFacesOnlyForTwoOrMoreCharacters)
{
    struct Row {
        QString title;
        bool marked;
    };
    // A title is marked once it has two or more characters: the first uses the first subtitle
    // attribute and the rest the second.
    const Row rows[] = {{"B2M", true},
                        {"L2", true},
                        {"L", false},
                        {QString(), false},
                        {QString(80, QLatin1Char('B')), true}}; // any length: still right-aligned at 910
    // Counted before the loop so the end can show one label remains however many fresh labels were
    // made.
    const int barViews = int(navigation->navBarView()->subviews().size());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        navigation->setSubTopTitle(row.title);
        // 0.3 s lets the fade-in finish before alpha and text are read.
        clock.advance(0.3);
        auto label = navigation->subTopTitleLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->alpha(), 1.0);
        if (row.marked) {
            platform::AttributedString mark(row.title.left(1), Help::navSubTitleAttribute1());
            mark.append(row.title.mid(1), Help::navSubTitleAttribute2());
            EXPECT_EQ(label->attributedText(), mark);
            EXPECT_GT(label->frame().width(), 0);
            // Right-aligned: the top-right corner is at (910, 14) for three characters and for
            // eighty alike.
            EXPECT_EQ(topRight(*label), QPointF(910, 14));
        } else {
            EXPECT_TRUE(label->text().isEmpty());
        }
    }
    // One standing label; each fresh one went once it had faded in.
    EXPECT_EQ(int(navigation->navBarView()->subviews().size()), barViews + 1);
}

TEST_F(CustomNavigationTest, TitlesCrossFadeAndTheLastOneStays)
{
    navigation->setSubTopTitle("L2");
    navigation->setSubBottomTitle(QStringLiteral("地上二层"));
    clock.advance(0.3);
    navigation->setSubTopTitle("B2M");
    navigation->setSubBottomTitle(QStringLiteral("地下二夹层"));
    // 0.1 s into the second change the old label is still the visible one, partly faded.
    clock.advance(0.1);
    // Halfway, the old title is fading out under the new one.
    EXPECT_EQ(navigation->subTopTitleLabel()->text(), "L2");
    EXPECT_GT(navigation->subTopTitleLabel()->presentation().alpha, 0.0);
    EXPECT_LT(navigation->subTopTitleLabel()->presentation().alpha, 1.0);
    // Set during the fade; after one more 0.3 s only this last title shows, fully opaque.
    navigation->setSubTopTitle("B1");
    clock.advance(0.3);
    EXPECT_EQ(navigation->subTopTitleLabel()->text(), "B1");
    EXPECT_EQ(navigation->subTopTitleLabel()->presentation().alpha, 1.0);
    auto floorName = navigation->subBottomTitleLabel();
    EXPECT_EQ(floorName->text(), QStringLiteral("地下二夹层"));
    EXPECT_EQ(topRight(*floorName), QPointF(900, 75));
    EXPECT_EQ(floorName->font().pointSize(), 22);
}

TEST_F(CustomNavigationTest, AreaFieldsChangeAtOnceAndClearingRemovesTheirViews)
{
    navigation->setAreaName(QStringLiteral("演化之道"));
    navigation->setAreaEnName("Road of Evolution");
    navigation->setAreaIcon(roundIcon());
    auto first = navigation->areaNameLabel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("演化之道"));
    // The name label has a fixed frame in the bar, not one sized to its text.
    EXPECT_EQ(first->frame(), QRectF(412, 28, 200, 24));
    EXPECT_EQ(navigation->areaEnNameLabel()->text(), "Road of Evolution");
    ASSERT_NE(navigation->areaIconView(), nullptr);

    navigation->setAreaName({});
    navigation->setAreaEnName({});
    navigation->setAreaIcon({});
    EXPECT_EQ(navigation->areaNameLabel(), nullptr);
    // Clearing a field detaches its label from the bar, not just empties it.
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(navigation->areaEnNameLabel(), nullptr);
    EXPECT_EQ(navigation->areaIconView(), nullptr);

    // A name of any length keeps the label's place; an area without a picture has no icon.
    navigation->setAreaName(QString(300, QChar(0x9f99)));
    navigation->setAreaIcon({});
    EXPECT_EQ(navigation->areaNameLabel()->frame(), QRectF(412, 28, 200, 24));
    EXPECT_EQ(navigation->areaIconView(), nullptr);
    navigation->setAreaName({});

    navigation->setAreaName(QStringLiteral("恐龙公园"));
    auto second = navigation->areaNameLabel();
    ASSERT_NE(second, nullptr);
    // After a clear a fresh label is made, not the old one reused, yet it gets the same frame and
    // parent bar.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frame(), first->frame());
    EXPECT_EQ(second->superview(), navigation->navBarView().get());
}

TEST_F(CustomNavigationTest, PushAndPopMorphTheSignAndIgnoreTapsMeanwhile)
{
    ASSERT_EQ(navigation->barButton(), map->button);
    // The menu button sits at (943, 44), 44 points square; the second of virtual time then lets
    // the first appearance settle.
    EXPECT_EQ(map->button->frame(), QRectF(943, 44, 44, 44));
    clock.advance(1.0);

    auto page = std::make_shared<BarScreen>(BarButtonStyle::Back);
    navigation->pushViewController(page, true);
    auto back = navigation->barButton();
    ASSERT_EQ(back, page->button);
    EXPECT_EQ(map->button->superview(), nullptr);
    EXPECT_EQ(back->buttonStyle(), BarButtonStyle::Back);
    EXPECT_TRUE(back->isMorphing());
    // A menu sign drawn with the back button's bounds, line width and color; matching it shows the
    // morph starts from the menu sign.
    platform::AnimatedBarButton menuSign(back->bounds(), BarButtonStyle::Menu);
    menuSign.setLineWidth(back->lineWidth());
    menuSign.setLineColor(back->lineColor());
    EXPECT_EQ(back->snapshotImage(), menuSign.snapshotImage()) << "the arrow grows out of the menu sign";
    clock.advance(platform::NavigationController::kTransitionDuration / 2);
    // A tap halfway through the transition is ignored while the sign still morphs.
    testsupport::tap(*back);
    EXPECT_EQ(page->taps, 0);
    clock.advance(platform::NavigationController::kTransitionDuration);
    EXPECT_FALSE(back->isMorphing());
    testsupport::tap(*back);
    EXPECT_EQ(page->taps, 1);

    // Popping brings back the map's own button, not the back button restyled, and it too ignores
    // taps until the morph ends.
    navigation->popViewControllerAnimated(true);
    auto menu = navigation->barButton();
    ASSERT_EQ(menu, map->button);
    EXPECT_NE(menu, back);
    EXPECT_EQ(menu->buttonStyle(), BarButtonStyle::Menu);
    EXPECT_TRUE(menu->isMorphing());
    testsupport::tap(*menu);
    EXPECT_EQ(map->taps, 0);
    clock.advance(platform::NavigationController::kTransitionDuration + 0.1);
    testsupport::tap(*menu);
    EXPECT_EQ(map->taps, 1);
}

TEST_F(CustomNavigationTest, TheBarIsBuiltOnceAndCoversEveryScreen)
{
    auto bar = navigation->navBarView();
    ASSERT_NE(bar, nullptr);
    // A full-screen presentation (the camera) makes the controller appear again.
    navigation->beginAppearanceTransition(false, false);
    navigation->endAppearanceTransition();
    navigation->beginAppearanceTransition(true, false);
    navigation->endAppearanceTransition();
    EXPECT_EQ(navigation->navBarView(), bar);

    auto page = std::make_shared<BarScreen>(BarButtonStyle::Back);
    navigation->pushViewController(page, false);
    // After a push the bar is still the navigation view's top subview, so a touch in its area
    // reaches the bar, not the pushed screen.
    EXPECT_EQ(navigation->view()->subviews().back(), bar);
    EXPECT_EQ(window->hitTest(QPointF(500, 50)), bar.get());
}

// The area's icon hangs below the bar over the map only: a pushed screen's
// content begins right below the bar, and the icon would sit on its title.
TEST_F(CustomNavigationTest, TheAreaIconHangsOverTheMapOnly)
{
    const double slide = platform::NavigationController::kTransitionDuration;
    // What the window shows in the middle just below the bar.
    auto belowTheBar = [&] { return window->snapshot().pixelColor(512, 143); };
    map->view()->setBackgroundColor(Qt::white);
    navigation->setAreaName(QStringLiteral("演化之道"));
    navigation->setAreaIcon(roundIcon());
    auto icon = navigation->areaIconView();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(navigation->areaIconHangs());
    // In window coordinates the icon is 71 points square centred on x 512, reaching down to y
    // 145.5, so the pixel at (512, 143) falls on its lower rim.
    EXPECT_EQ(icon->convertRect(icon->bounds(), nullptr), QRectF(476.5, 74.5, 71, 71));
    EXPECT_EQ(belowTheBar(), QColor(Qt::white)) << "the icon's white rim";

    auto page = std::make_shared<BarScreen>(BarButtonStyle::Back);
    page->view()->setBackgroundColor(Qt::blue);
    navigation->pushViewController(page, true);
    // Half a slide in, the icon is partly faded; after a full slide it is fully transparent and
    // the pixel below the bar shows the pushed screen.
    clock.advance(slide / 2);
    EXPECT_GT(icon->presentation().alpha, 0.0);
    EXPECT_LT(icon->presentation().alpha, 1.0) << "it fades out as the screen slides in";
    clock.advance(slide);
    EXPECT_FALSE(navigation->areaIconHangs());
    EXPECT_EQ(icon->presentation().alpha, 0.0);
    EXPECT_EQ(belowTheBar(), QColor(Qt::blue));
    EXPECT_EQ(navigation->areaNameLabel()->alpha(), 1.0) << "the area's name stays in the bar";

    // A fix that comes meanwhile makes the icon unseen; the map shows it.
    navigation->setAreaIcon({});
    navigation->setAreaIcon(roundIcon());
    icon = navigation->areaIconView();
    EXPECT_EQ(icon->presentation().alpha, 0.0);
    auto deeper = std::make_shared<BarScreen>(BarButtonStyle::Back);
    // Pushing and popping without animation lands on a pushed screen, so the icon stays hidden.
    navigation->pushViewController(deeper, false);
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(icon->presentation().alpha, 0.0) << "back on a pushed screen, not on the map";
    // Only an animated pop back to the map brings the icon back to full opacity once the slide is
    // over.
    navigation->popViewControllerAnimated(true);
    clock.advance(slide + 0.1);
    EXPECT_TRUE(navigation->areaIconHangs());
    EXPECT_EQ(icon->presentation().alpha, 1.0);
    EXPECT_EQ(belowTheBar(), QColor(Qt::white));
}

TEST_F(CustomNavigationTest, ValuesSetBeforeTheBarExistsShowWhenItAppears)
{
    // Titles and name are set before this controller has a window or bar; they must show once it
    // appears.
    auto early = std::make_shared<CustomNavigationController>(std::make_shared<platform::ViewController>());
    early->setSubTopTitle("L2");
    early->setAreaName(QStringLiteral("演化之道"));
    platform::Window other;
    other.setRootViewController(early);
    other.makeKeyAndVisible();
    clock.advance(0.3);
    EXPECT_EQ(early->subTopTitleLabel()->text(), "L2");
    EXPECT_EQ(early->areaNameLabel()->text(), QStringLiteral("演化之道"));
    other.setRootViewController(nullptr);
}

TEST_F(CustomNavigationTest, ScreensOutsideTheCustomBarStillMakeTheirButton)
{
    auto plain = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
    auto screen = std::make_shared<BarScreen>(BarButtonStyle::Back);
    plain->pushViewController(screen, false);
    // of gives null for a screen in a plain navigation controller, yet configNavigationBar still
    // makes a button that is placed in no view.
    EXPECT_EQ(CustomNavigationController::of(*screen), nullptr);
    screen->configNavigationBar();
    ASSERT_NE(screen->button, nullptr);
    EXPECT_EQ(screen->button->superview(), nullptr);
    EXPECT_EQ(CustomNavigationController::of(*map), navigation.get());
}

TEST_F(CustomNavigationTest, SnapshotOfTheBar)
{
    // Pictures of the guide are our own: none may be missing.
    static QStringList warnings;
    // The list is static because qInstallMessageHandler takes a plain function pointer, so the
    // handler lambda cannot capture; it keeps only messages whose category starts with
    // museum.platform.
    warnings.clear();
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& m) {
        if (QByteArray(context.category).startsWith("museum.platform"))
            warnings << m;
    });
    auto fresh = std::make_shared<CustomNavigationController>(std::make_shared<BarScreen>(BarButtonStyle::Menu));
    window->setRootViewController(fresh);
    fresh->setSubTopTitle("B2M");
    fresh->setSubBottomTitle(QStringLiteral("地下二夹层"));
    fresh->setAreaName(QStringLiteral("演化之道"));
    fresh->setAreaEnName("Road of Evolution");
    fresh->setAreaIcon(roundIcon());
    clock.advance(1.0);
    // The earlier handler is restored before any expectation so a failure cannot leave this
    // handler installed.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    const QImage shot = window->snapshot();
    // A uniform picture would mean nothing was drawn, so the written snapshot is checked not to be
    // blank.
    EXPECT_FALSE(testsupport::isUniform(shot));
    EXPECT_TRUE(testsupport::writeSnapshot(*window, "CustomNavigationController-bar.png"));
}
