/*
 * Checks ExhibitInfoViewController, the exhibit panel over the map, against a test museum. It
 * covers the entrance and exit timing, the layout of the information rows, keeping clear of the
 * navigation's area icon, the praise box, failed loads, the encyclopaedia article behind its tab,
 * the encyclopaedia-only panel, the sign-in flow, cancelled loads, the comments tab and the
 * experts' question popover. The fixture loads an exhibit's detail as the map would, builds a map
 * point, and attaches the panel to a host with the containment calls in their usual order. The
 * tests then drive the virtual clock and inspect the presentation state frame by frame.
 */
#include "ExhibitsTestSupport.h"
#include "../app/RemotePictureSupport.h"
#include "../service/TestHttpServer.h"
#include "ConsoleCapture.h"
#include "EndlessPageServer.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ExhibitsCommon.h"

#include "app/NoArrowPopoverBackgroundView.h"
#include "community/CommentViewController.h"
#include "community/PostViewController.h"
#include "personal/SystemManagerViewController.h"
#include "study/LookStudyViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

// Helpers shared by the tests. They build the panel's inputs and attach it as a host would.
class ExhibitInfoViewControllerTest : public ExhibitScreenTest {
protected:
    // The exhibit's detail as the map loads it before it opens the panel.
    ExhibitItemPtr detail(qint64 id)
    {
        auto exhibit = std::make_shared<ExhibitItem>();
        exhibit->setSid(model::Value(id));
        // Runs the asynchronous detail load to its end. The pair holds the loaded exhibit and
        // whether the callback reported success.
        const auto [loaded, ok] =
            run<ExhibitItemPtr>([&](auto cb) { return DataManager::loadExhibitDetailWithExhibit(exhibit, cb); });
        EXPECT_TRUE(ok && loaded);
        // Clears the recorded requests, so that what the tests then count or inspect comes from
        // the panel alone.
        museum.clearRequests();
        // When the load fails, the test is already marked failed, and the bare exhibit keeps the
        // test running.
        return loaded ? loaded : exhibit;
    }

    static InfoItemPtr point(qint64 id)
    {
        auto item = std::make_shared<InfoItem>();
        item->setSid(model::Value(id));
        // A map point of exhibit type. Only a point gives the panel its praise box.
        item->setType(InfoItem::ExhibitType);
        return item;
    }

    // Attaches the panel as a host does.
    static std::shared_ptr<ExhibitInfoViewController> attach(const std::shared_ptr<platform::ViewController>& host,
                                                             std::shared_ptr<ExhibitInfoViewController> panel)
    {
        // Adopt, add the view, then notify: the same order as the grid's host uses.
        host->addChildViewController(panel);
        host->view()->addSubview(panel->view());
        panel->didMoveToParentViewController(host.get());
        return panel;
    }
    std::shared_ptr<ExhibitInfoViewController> open(const ExhibitItemPtr& exhibit, const InfoItemPtr& info = nullptr)
    {
        return attach(root, std::make_shared<ExhibitInfoViewController>(QStringLiteral("ExhibitInfoViewController"),
                                                                        exhibit, info));
    }

    void closeWithTheBarButton()
    {
        // The close must be the circled close button on the navigation bar. Anything else fails
        // before the tap.
        ASSERT_NE(navigation->barButton(), nullptr);
        EXPECT_EQ(navigation->barButton()->buttonStyle(), platform::BarButtonStyle::CircledClose);
        testsupport::tap(*navigation->barButton());
    }

    // Compares by address, since the host's child list holds shared pointers and the test has the
    // raw panel.
    static bool isChild(const platform::ViewController& host, const platform::ViewController* panel)
    {
        for (const auto& child : host.childViewControllers()) {
            if (child.get() == panel)
                return true;
        }
        return false;
    }
};

TEST_F(ExhibitInfoViewControllerTest, TheHostWaitsForTheEntranceAndTheViewOutlivesTheClosingBriefly)
{
    auto panel = open(detail(1), point(2));
    const auto tabs = {panel->specimenBt(), panel->commentBt(), panel->questionBt(), panel->moreBt()};
    // At 0.39 seconds the entrance is still running. The host ignores touches, and the tabs still
    // sit 44 points below their place.
    clock.advance(0.39);
    EXPECT_FALSE(root->view()->isUserInteractionEnabled());
    for (const auto& tab : tabs)
        EXPECT_EQ(tab->transform(), QTransform::fromTranslate(0, 44));
    // By 0.41 seconds the entrance has ended. The host takes touches again and the content stands
    // at identity.
    clock.advance(0.02);
    EXPECT_TRUE(root->view()->isUserInteractionEnabled());
    EXPECT_EQ(panel->contentView()->presentation().transform, QTransform());
    // The tabs' own rise finishes about 0.3 seconds after the content's.
    clock.advance(0.3);
    for (const auto& tab : tabs)
        EXPECT_EQ(tab->presentation().transform, QTransform());

    bool closed = false;
    panel->setOnClose([&] { closed = true; });
    closeWithTheBarButton();
    // The close callback runs during the tap itself, not after the exit animation.
    EXPECT_TRUE(closed);
    // The panel leaves the host's children at once, but its view stays in the host's view while it
    // fades out.
    EXPECT_FALSE(isChild(*root, panel.get()));
    EXPECT_EQ(panel->view()->superview(), root->view().get());
    clock.advance(0.39);
    EXPECT_EQ(panel->view()->superview(), root->view().get());
    // At 0.39 seconds after the close the content is all but transparent, and by 0.44 seconds the
    // view has been removed.
    EXPECT_LT(panel->contentView()->presentation().alpha, 0.01);
    clock.advance(0.05);
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

TEST_F(ExhibitInfoViewControllerTest, ClosedDuringItsEntranceThePanelGivesTheHostItsTouchesBack)
{
    auto panel = open(detail(1));
    // Closes at 0.2 seconds, while the entrance still has the host's touches turned off.
    clock.advance(0.2);
    EXPECT_FALSE(root->view()->isUserInteractionEnabled());
    closeWithTheBarButton();
    // The host gets its touches back during the close itself, without waiting for the exit to end.
    EXPECT_TRUE(root->view()->isUserInteractionEnabled());
    clock.advance(1.0);
    EXPECT_EQ(panel->view()->superview(), nullptr);
    // The entrance's end, which comes later, must not turn the touches off again.
    EXPECT_TRUE(root->view()->isUserInteractionEnabled());
}

TEST_F(ExhibitInfoViewControllerTest, TheInformationTakesOnlyTheRoomOfWhatTheExhibitHas)
{
    // Builds exhibits locally with no id, so the panel has nothing to load; the test checks this
    // at the end. Empty arguments leave a field empty.
    const auto make = [](const char* latin, const char* status, const char* age, const char* gathering,
                         const char* summary) {
        auto e = std::make_shared<ExhibitItem>();
        e->setName(QStringLiteral("霸王龙"));
        e->setLatinName(QString::fromUtf8(latin));
        e->setEnglishName(QStringLiteral("Tyrannosaurus"));
        e->setStatus(QString::fromUtf8(status));
        e->setAge(QString::fromUtf8(age));
        e->setGathering(QString::fromUtf8(gathering));
        e->setSummary(QString::fromUtf8(summary));
        return e;
    };
    // The row count covers the catalog, age and gathering labels only. "no Latin name" keeps
    // status and age, and "no status" keeps age and gathering, so both have 2 rows.
    const struct {
        const char* name;
        ExhibitItemPtr exhibit;
        int rows;
    } cases[] = {
        {"everything", make("Tyrannosaurus rex", "灭绝", "白垩纪晚期", "2010年野外考察采集", "体长约12米。"), 3},
        {"no Latin name", make("", "灭绝", "白垩纪晚期", "", ""), 2},
        {"no status", make("Tyrannosaurus rex", "", "白垩纪晚期", "采集", ""), 2},
        {"nothing at all", make("", "", "", "", ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = open(c.exhibit);
        clock.advance(1.0);
        const QRectF name = panel->nameLabel()->frame();
        const auto latin = panel->latinLabel();
        // The second name always starts 5 points right of the name.
        EXPECT_DOUBLE_EQ(latin->frame().left(), name.right() + 5);
        if (c.exhibit->latinName().isEmpty()) {
            // Without a Latin name the English name takes its place, in a 15-point system font.
            EXPECT_EQ(latin->text(), QStringLiteral("Tyrannosaurus"));
            EXPECT_EQ(latin->font(), platform::Font::systemFontOfSize(15));
        } else {
            EXPECT_EQ(latin->text(), c.exhibit->latinName());
        }

        // Each row present starts 20 points below the one before; a missing
        // one takes no room.
        double y = name.bottom();
        int rows = 0;
        // A missing row's label is null, so it is skipped and takes no room.
        for (const auto& value : {panel->catalogLabel(), panel->ageLabel(), panel->gatherLabel()}) {
            if (!value)
                continue;
            ++rows;
            EXPECT_DOUBLE_EQ(value->frame().top(), y + 20);
            // Every row is indented 68 points from the name's left edge and is at most 500 points
            // wide.
            EXPECT_DOUBLE_EQ(value->frame().left(), name.left() + 68);
            EXPECT_LE(value->frame().width(), 500);
            y = value->frame().bottom();
        }
        EXPECT_EQ(rows, c.rows);
        // The summary follows the last row present, again 20 points below it.
        if (auto summary = panel->introduclabel()) {
            EXPECT_DOUBLE_EQ(summary->frame().top(), y + 20);
            y = summary->frame().bottom();
        }
        // The scrollable height is the last bottom plus an 8-point margin. It is kept both as a
        // value and as the scroll view's content size.
        EXPECT_DOUBLE_EQ(panel->infoContentHeight(), y + 8);
        EXPECT_DOUBLE_EQ(panel->infoView()->contentSize().height(), y + 8);
        // No pictures, no request.
        EXPECT_EQ(panel->requestPic(), nullptr);
        // Dismisses the panel and lets its exit end before the next case.
        Help::dismissViewController(panel);
        clock.advance(1.0);
    }
    // Since these exhibits have no id, no request of any kind reaches the museum.
    EXPECT_TRUE(museum.requests().empty());
}

// Over the map the top bar's area icon hangs into the panel's top; the
// picture, the name and a long second name all stay clear of it.
TEST_F(ExhibitInfoViewControllerTest, TheNamesStayClearOfTheAreaIconOverTheMap)
{
    navigation->setAreaName(QStringLiteral("起源之迷"));
    navigation->setAreaEnName(QStringLiteral("MYSTERIOUS BEGINNINGS"));
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("起源之迷.png")));
    const auto icon = navigation->areaIconView();
    // The test only means something when the icon is present and hangs over the panel area.
    ASSERT_TRUE(icon && navigation->areaIconHangs());
    // The icon's rectangle in window coordinates, so that views in other hierarchies can be
    // compared with it.
    const QRectF hanging = icon->convertRect(icon->bounds(), nullptr);

    auto exhibit = detail(1);
    // A second name long enough to reach towards the icon.
    exhibit->setLatinName(QStringLiteral("Tyrannosaurus rex Osborn, 1905"));
    auto panel = open(exhibit, point(2));
    // Waits for the picture, so that the image view has its final size.
    waitForRequest(panel->requestPic());
    clock.advance(1.0);
    const std::pair<const char*, std::shared_ptr<platform::View>> neighbours[] = {{"picture", panel->imageView()},
                                                                                  {"name", panel->nameLabel()},
                                                                                  {"second name", panel->latinLabel()},
                                                                                  {"praise box", panel->praiseView()}};
    for (const auto& [name, view] : neighbours) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(view);
        // Each view's rectangle in window coordinates must miss the icon's.
        EXPECT_FALSE(view->convertRect(view->bounds(), nullptr).intersects(hanging));
    }
    snapshot(QStringLiteral("ExhibitInfoViewController-area.png"));
}

// The area icon marks the visitor on the floor plan: it lies over no part of
// a panel, frame by frame through the entrance, on the article's page and
// through the exit, also while a second panel opens as the first leaves. It
// hangs again once the last panel has gone.
TEST_F(ExhibitInfoViewControllerTest, TheAreaIconNeverLiesOverThePanel)
{
    navigation->setAreaIcon(platform::Image::named(QStringLiteral("起源之迷.png")));
    const auto icon = navigation->areaIconView();
    ASSERT_TRUE(icon && navigation->areaIconHangs());
    const QRectF hanging = icon->convertRect(icon->bounds(), nullptr);
    std::vector<std::shared_ptr<ExhibitInfoViewController>> panels;
    // Where the icon shows, no panel's content shows under it.
    auto check = [&](const char* moment) {
        SCOPED_TRACE(moment);
        if (icon->presentation().alpha < 0.01)
            return;
        for (const auto& panel : panels) {
            const auto content = panel->contentView();
            if (!panel->view()->superview() || content->presentation().alpha < 0.01)
                continue;
            // Uses the presentation frame, so the check sees where the content is drawn
            // mid-animation and not where it will end up.
            const QRectF drawn = content->superview()->convertRect(content->presentationFrame(), nullptr);
            EXPECT_FALSE(drawn.intersects(hanging)) << "content at " << drawn.top() << ", icon alpha "
                                                    << icon->presentation().alpha;
        }
    };
    auto play = [&](double seconds, const char* moment) {
        // Advances the clock in 1/60-second steps and checks after each one, as each frame would
        // show.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock.advance(1.0 / 60);
            check(moment);
        }
    };

    panels.push_back(open(detail(1), point(2)));
    check("attached");
    play(0.8, "entrance");
    // Once a panel has come in, the icon stops hanging and is hidden.
    EXPECT_FALSE(navigation->areaIconHangs());
    EXPECT_LT(icon->presentation().alpha, 0.01);

    auto page = panels[0]->webView();
    // Waits for the article to load and its spinner to go before choosing the article tab.
    ASSERT_TRUE(settleUntil([&] { return !page->isLoading() && panels[0]->hud() == nullptr; }));
    testsupport::tap(*panels[0]->moreBt());
    ASSERT_TRUE(settleUntil([&] { return page->isPageLive(); }));
    check("article");
    // No hole is cut out of the live page for an icon that is not there.
    ASSERT_NE(page->pageWidget(), nullptr);
    // An empty mask means the live page widget shows whole.
    EXPECT_TRUE(page->pageWidget()->mask().isEmpty());

    Help::dismissViewController(panels[0]);
    play(0.2, "exit");
    // Opens a second panel while the first is still leaving, so both are checked in the same
    // frames.
    panels.push_back(open(detail(1), point(2)));
    play(0.8, "exit beside a second entrance");
    EXPECT_EQ(panels[0]->view()->superview(), nullptr);
    // The first panel has gone, but the icon stays hidden because the second is still shown.
    EXPECT_LT(icon->presentation().alpha, 0.01);

    Help::dismissViewController(panels[1]);
    play(0.8, "last exit");
    EXPECT_EQ(panels[1]->view()->superview(), nullptr);
    // Once the last panel has gone, the icon hangs again and is fully opaque.
    EXPECT_TRUE(navigation->areaIconHangs());
    EXPECT_DOUBLE_EQ(icon->presentation().alpha, 1.0);
}

TEST_F(ExhibitInfoViewControllerTest, APointGetsThePraiseBoxWhichCountsEachPraise)
{
    auto panel = open(detail(1), point(2));
    // The first praise request is the GET that reads the count.
    waitForRequest(panel->requestPraise());
    clock.advance(1.0);
    ASSERT_NE(panel->praiseBt(), nullptr);
    EXPECT_EQ(seen(QStringLiteral("museum/app/museum/pointinfos/2/praise")).method, QStringLiteral("GET"));
    EXPECT_EQ(panel->praiseBt()->currentTitle(), QStringLiteral("68"));
    // The praise box is 244 x 243 and sits at the top right of the 1024-wide panel.
    EXPECT_EQ(panel->praiseView()->frame(), QRectF(1024 - 244, 0, 244, 243));

    // Each tap sends a POST, and the title shows the new count: 69, then 70.
    for (int praised = 69; praised <= 70; ++praised) {
        testsupport::tap(*panel->praiseBt());
        waitForRequest(panel->requestPraise());
        EXPECT_EQ(seen(QStringLiteral("museum/app/museum/pointinfos/2/praise")).method, QStringLiteral("POST"));
        EXPECT_EQ(panel->praiseBt()->currentTitle(), QString::number(praised));
    }

    // Waits for the picture before the snapshot, so that it shows the loaded image.
    waitForRequest(panel->requestPic());
    snapshot(QStringLiteral("ExhibitInfoViewController.png"));

    // The box keeps to the top right of what shows.
    panel->infoView()->setContentOffset(QPointF(0, 120));
    EXPECT_EQ(panel->praiseView()->transform(), QTransform::fromTranslate(0, 120));
}

TEST_F(ExhibitInfoViewControllerTest, WithoutAPointThereIsNoPraise)
{
    auto panel = open(detail(1));
    waitForRequest(panel->requestPic());
    EXPECT_EQ(panel->praiseView(), nullptr);
    // Without a point the panel never asks for praise.
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/museum/pointinfos/2/praise")), 0);
}

TEST_F(ExhibitInfoViewControllerTest, FailedLoadsLeaveThePlaceholderAndTheCount)
{
    // The same faults are set for the praise requests and for the exhibit's pictures in each case.
    const auto cases = requestFaults();
    const auto exhibit = detail(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        museum.setFault(QStringLiteral("museum/app/museum/pointinfos/*"), c.fault);
        museum.setFault(QStringLiteral("museum/upload/exhibit/*"), c.fault);
        auto panel = open(exhibit, point(2));
        // The image before any load finished, which is the placeholder.
        const auto placeholder = panel->imageView()->image();
        // Both requests must finish even when they fail, or the panel would be left waiting.
        EXPECT_TRUE(testsupport::waitFor(
            [&] { return panel->requestPic()->isFinished() && panel->requestPraise()->isFinished(); }));
        settleCalls();
        clock.advance(1.0);
        // A tap on the praise button after the failures must not change the count either.
        testsupport::tap(*panel->praiseBt());
        EXPECT_TRUE(testsupport::waitFor([&] { return panel->requestPraise()->isFinished(); }));
        settleCalls();
        clock.advance(0.5);
        // The count stays at 0 and the placeholder stays after the failed loads and the failed
        // tap.
        EXPECT_EQ(panel->praiseBt()->currentTitle(), QStringLiteral("0"));
        EXPECT_EQ(panel->imageView()->image(), placeholder);
        Help::dismissViewController(panel);
        // Three seconds lets the exit end before the next case opens a panel.
        clock.advance(3.0);
    }
}

TEST_F(ExhibitInfoViewControllerTest, TheArticleLoadsAtOnceBehindItsTabAndShowsWhenChosen)
{
    auto panel = open(detail(1), point(2));
    auto page = panel->webView();
    ASSERT_NE(page, nullptr);
    // The spinner comes with the load and goes when it ends, the tab hidden all along.
    ASSERT_TRUE(settleUntil([&] { return panel->hud() != nullptr; }));
    ASSERT_TRUE(settleUntil([&] { return !page->isLoading() && panel->hud() == nullptr; }));
    EXPECT_EQ(seen(QStringLiteral("wiki/霸王龙")).method, QStringLiteral("GET"));
    // The article address is the museum's base, then wiki/, then the exhibit name percent-encoded
    // as UTF-8.
    EXPECT_EQ(page->url().toEncoded(), (museum.baseUrl() + "wiki/%E9%9C%B8%E7%8E%8B%E9%BE%99").toUtf8());
    EXPECT_EQ(panel->curentBt(), panel->specimenBt());
    // The article is loaded but hidden: its alpha is 0, its page is not live, and nothing was
    // opened outside the guide.
    EXPECT_DOUBLE_EQ(page->alpha(), 0.0);
    EXPECT_FALSE(page->isPageLive());
    EXPECT_TRUE(opened.empty());

    testsupport::tap(*panel->moreBt());
    EXPECT_EQ(panel->curentBt(), panel->moreBt());
    // The article tab shows the page and hides the information view.
    EXPECT_DOUBLE_EQ(page->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(panel->infoView()->alpha(), 0.0);
    // The article is wider than the panel: it is zoomed out to fit (once the
    // page has answered how wide it is), and ends above the tabs.
    ASSERT_TRUE(pageFits(*page)) << page->zoomFactor() << " " << page->contentSize().width();
    // A zoom under 0.95 shows that the wider article was scaled down to fit.
    EXPECT_LT(page->zoomFactor(), 0.95);
    // The page ends 44 points above the bottom, clear of the tabs.
    EXPECT_EQ(page->pageRect().bottom(), page->bounds().bottom() - 44);
    snapshot(QStringLiteral("ExhibitInfoViewController-article.png"));

    // The chosen tab again: nothing; the question tab: the chosen tab stays.
    testsupport::tap(*panel->moreBt());
    // Tapping the chosen tab again does not load the article again.
    EXPECT_EQ(countSeen(QStringLiteral("wiki/霸王龙")), 1);
    testsupport::tap(*panel->questionBt());
    // The question tab opens a popover and does not change the chosen tab. The popover is closed
    // at once, so the checks can continue.
    ASSERT_NE(panel->popover(), nullptr);
    panel->popover()->dismissPopoverAnimated(false);
    EXPECT_EQ(panel->curentBt(), panel->moreBt());
    // Only the chosen tab has its own background colour, while the others share theirs.
    EXPECT_NE(panel->moreBt()->backgroundColor(), panel->specimenBt()->backgroundColor());
    EXPECT_EQ(panel->specimenBt()->backgroundColor(), panel->questionBt()->backgroundColor());

    testsupport::tap(*panel->specimenBt());
    EXPECT_DOUBLE_EQ(panel->infoView()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(page->alpha(), 0.0);
    // Going back to the information tab hides the page, and it stops being live. The article is
    // still fetched only once.
    EXPECT_TRUE(settleUntil([&] { return !page->isPageLive(); }));
    EXPECT_EQ(countSeen(QStringLiteral("wiki/霸王龙")), 1);
}

TEST_F(ExhibitInfoViewControllerTest, TheArticleIsFittedAtOneScaleWhenEverItsLoadEnds)
{
    // The demo museum's articles are 1200 points wide.
    constexpr double kArticleWidth = 1200;
    const ExhibitItemPtr exhibit = detail(1);
    const struct {
        const char* name;
        bool loadedInTheEntrance; // else after it
    } openings[] = {
        {"loaded while the panel swells in from a third of its size", true},
        {"loaded once the panel stands", false},
        {"loaded while the panel swells in, again", true},
        {"loaded once the panel stands, again", false},
    };
    std::vector<double> zooms;
    // Alternates loading during the entrance with loading after it, twice. All four fits must give
    // the same zoom.
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        auto panel = open(exhibit);
        auto page = panel->webView();
        ASSERT_NE(page, nullptr);
        if (opening.loadedInTheEntrance) {
            // The clock stands at the entrance's first frame meanwhile.
            ASSERT_TRUE(testsupport::waitFor([&] { return page->pageWidget() && !page->isLoading(); }, 300000));
            // A transform that is not the identity confirms that the entrance was still under way
            // when the load ended.
            EXPECT_NE(panel->contentView()->presentation().transform, QTransform());
        }
        // Frame by frame, each painted, as the entrance plays on the screen.
        for (int frame = 0; frame < 60; ++frame) {
            clock.advance(1.0 / 60);
            // Runs the event loop each frame, so that the page sees each size the entrance gives
            // it.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(panel->contentView()->presentation().transform, QTransform());
        ASSERT_TRUE(settleUntil([&] { return !page->isLoading(); }));
        testsupport::tap(*panel->moreBt());
        ASSERT_TRUE(pageFits(*page)) << page->zoomFactor();
        // The zoom comes from the page's answer: it has come once the article
        // fills the page's width.
        ASSERT_TRUE(settleUntil([&] { return page->zoomFactor() * kArticleWidth > page->pageRect().width() - 40; }))
            << page->zoomFactor();
        // Fitted, the article never overflows the page's width.
        EXPECT_LE(page->zoomFactor() * kArticleWidth, page->pageRect().width());
        zooms.push_back(page->zoomFactor());
        Help::dismissViewController(panel);
        clock.advance(3.0);
        // The page widget must be gone, or the page out of any window, before the next opening, so
        // that each fit starts afresh.
        ASSERT_TRUE(settleUntil([&] { return page->pageWidget() == nullptr || !page->window(); }));
    }
    for (const double zoom : zooms)
        EXPECT_DOUBLE_EQ(zoom, zooms.front());
}

// The close swells the content to 1.1 and shrinks it away. Over the article
// the page's widget leaves the viewport at the first frame that is not at
// rest, and the web view paints the article as it stood, scaled with the rest
// of the content, at every frame until the panel goes: never a frame with the
// live page over a scaled panel, nor one without the article.
TEST_F(ExhibitInfoViewControllerTest, ClosedOverTheArticleThePanelTakesTheArticleAwayAsItStood)
{
    auto panel = open(detail(1), point(2));
    auto page = panel->webView();
    ASSERT_NE(page, nullptr);
    // Lets the entrance finish before the article is chosen.
    play(1.0);
    ASSERT_TRUE(settleUntil([&] { return !page->isLoading(); }));
    testsupport::tap(*panel->moreBt());
    ASSERT_TRUE(pageFits(*page)) << page->zoomFactor();
    // The article as the visitor sees it. The browser shows a zoom a moment
    // after it is set: the demo museum's articles are 1200 points wide, and
    // shown fitted they end short of the page's right edge.
    const QRect area = page->pageRect().toAlignedRect();
    QImage standing;
    // Retakes the on-screen article until it shows content and its rightmost 4 pixels are one
    // colour, which is the margin the fitted article leaves.
    ASSERT_TRUE(settleUntil([&] {
        standing = window->snapshot()
                       .copy(page->convertRect(area, nullptr).toAlignedRect())
                       .convertToFormat(QImage::Format_RGB32);
        return !testsupport::isUniform(standing) &&
               testsupport::isUniform(standing.copy(standing.width() - 4, 0, 4, standing.height()));
    }));

    closeWithTheBarButton();
    int moving = 0;
    // Steps frame by frame until the panel's view is removed. A limit of 60 frames fails the test
    // if it never is.
    for (int frame = 1; panel->view()->superview(); ++frame) {
        ASSERT_LT(frame, 60) << "the panel never went";
        SCOPED_TRACE(frame);
        clock.advance(1.0 / 60);
        // The scene tells the page it changed once the event loop runs.
        QCoreApplication::processEvents();
        const platform::LayerState& content = panel->contentView()->presentation();
        // Frames at rest, with an identity transform and full opacity, may still show the live
        // page, so they are skipped.
        if (content.transform == QTransform() && content.alpha == 1.0)
            continue;
        ++moving;
        EXPECT_FALSE(page->isPageLive());
        ASSERT_NE(page->pageWidget(), nullptr);
        // In every moving frame the live widget sits left of the viewport, off screen.
        EXPECT_LT(page->pageWidget()->geometry().right(), 0);
        // What the view paints in its bounds (the panel scales and fades it).
        const QImage drawn = page->snapshotImage(1.0).copy(area).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(drawn.size(), standing.size());
        int unlike = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor a(drawn.pixel(x, y)), b(standing.pixel(x, y));
                // A pixel differs when the sum of its three channel differences exceeds 24.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                    ++unlike;
            }
        }
        // Fewer than 1 in 200 pixels may differ, which allows for edge and antialiasing noise.
        EXPECT_LT(unlike, drawn.width() * drawn.height() / 200) << unlike << " pixels unlike the article";
    }
    // The swell's and the shrink's frames, and the backdrop's fade.
    EXPECT_GE(moving, 15);
}

TEST_F(ExhibitInfoViewControllerTest, TheArticleKeyIsOnePathSegment)
{
    // The key must end up as a single path segment. Spaces become %20 and parentheses stay.
    // Slashes, question marks and hashes are escaped, so "../" cannot climb out of wiki/. An empty
    // key gives an empty address.
    const struct {
        const char* key;
        const char* address;
    } cases[] = {
        {"霸王龙", "http://zh.wikipedia.org/wiki/%E9%9C%B8%E7%8E%8B%E9%BE%99"},
        {"Tyrannosaurus rex", "http://zh.wikipedia.org/wiki/Tyrannosaurus%20rex"},
        {"Homo (genus)", "http://zh.wikipedia.org/wiki/Homo%20(genus)"},
        {"../a/b?c=1#d", "http://zh.wikipedia.org/wiki/..%2Fa%2Fb%3Fc=1%23d"},
        {"", ""},
    };
    // The settings bundle's encyclopaedia, not the demo museum's.
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(exhibits::encyclopaediaURL(QString::fromUtf8(c.key)).toEncoded(), QByteArray(c.address));
    }

    // The base is a setting; one that is no web address loads nothing.
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("https://encyclopaedia.example.org/wiki/"),
                       QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
    // A web address setting replaces the base, and the key is still encoded as one segment.
    EXPECT_EQ(exhibits::encyclopaediaURL(QStringLiteral("渡渡鸟")).toEncoded(),
              QByteArray("https://encyclopaedia.example.org/wiki/%E6%B8%A1%E6%B8%A1%E9%B8%9F"));
    // A file address is not a web address. A panel built for an article with this base must load
    // nothing.
    defaults.setObject(QStringLiteral("file:///tmp/"), QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
    auto panel = attach(root, std::make_shared<ExhibitInfoViewController>(QStringLiteral("WebInfoViewController"),
                                                                          QStringLiteral("渡渡鸟")));
    clock.advance(1.0);
    // No widget, no loading, no spinner and no message: the panel stays empty and quiet.
    EXPECT_EQ(panel->webView()->pageWidget(), nullptr);
    EXPECT_FALSE(panel->webView()->isLoading());
    EXPECT_EQ(panel->hud(), nullptr);
    EXPECT_TRUE(overlayTexts().empty());
}

TEST_F(ExhibitInfoViewControllerTest, TheEncyclopaediaPanelShowsOnlyTheArticleAndCloses)
{
    auto panel = attach(root, std::make_shared<ExhibitInfoViewController>(QStringLiteral("WebInfoViewController"),
                                                                          QStringLiteral("渡渡鸟")));
    // The spinner has to appear before the fit is checked, so that it is known the load really
    // started.
    ASSERT_TRUE(settleUntil([&] { return panel->hud() != nullptr; }));
    ASSERT_TRUE(pageFits(*panel->webView())) << panel->webView()->zoomFactor();
    EXPECT_EQ(panel->hud(), nullptr);
    EXPECT_EQ(seen(QStringLiteral("wiki/渡渡鸟")).method, QStringLiteral("GET"));
    // No tabs here: the page reaches the bottom.
    EXPECT_EQ(panel->webView()->pageRect(), panel->webView()->bounds());
    // This panel is built without the exhibit views, and each of these getters returns null.
    for (const auto& none : std::initializer_list<std::shared_ptr<platform::View>>{
             panel->specimenBt(), panel->commentBt(), panel->questionBt(), panel->moreBt(), panel->praiseView(),
             panel->infoView(), panel->nameLabel()})
        EXPECT_EQ(none, nullptr);
    EXPECT_DOUBLE_EQ(panel->webView()->alpha(), 1.0);
    snapshot(QStringLiteral("ExhibitInfoViewController-encyclopaedia.png"));

    int closes = 0;
    panel->setOnClose([&] { ++closes; });
    closeWithTheBarButton();
    // The close callback runs exactly once.
    EXPECT_EQ(closes, 1);
    clock.advance(0.5);
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

// An article sent without end has its renderer ended, and one that
// redirects to another host is refused before that host hears of it: either
// way the 百科 tab ends its spinner and shows nothing, with one line on the
// console.
TEST_F(ExhibitInfoViewControllerTest, AnEndlessOrRedirectedArticleEndsItsSpinnerWithOneLine)
{
    testsupport::EndlessPageServer endless;
    TestHttpServer redirecting, other;
    TestHttpServer::Reply elsewhere;
    elsewhere.status = 302;
    elsewhere.headers = {
        {"Location", "http://localhost:" + QByteArray::number(other.url(QString()).port()) + "/wiki/elsewhere"}};
    redirecting.setReply("/wiki/%E9%9C%B8%E7%8E%8B%E9%BE%99", elsewhere);
    const struct {
        const char* name;
        QUrl base;
        const char* line;
    } articles[] = {{"endless", endless.url(QStringLiteral("/wiki/")), "took its renderer past"},
                    {"redirected", redirecting.url(QStringLiteral("/wiki/")), "refused"}};
    for (const auto& [name, base, line] : articles) {
        SCOPED_TRACE(name);
        // Points the encyclopaedia at the case's server, so that the article for 霸王龙 is asked of
        // it.
        platform::UserDefaults::standardUserDefaults().setObject(base.toString(),
                                                                 QString::fromLatin1(exhibits::kEncyclopaediaBaseKey));
        // Captures the console for this case only.
        testsupport::ConsoleCapture console;
        auto panel = open(detail(1), point(2));
        auto page = panel->webView();
        ASSERT_TRUE(settleUntil([&] { return panel->hud() != nullptr; }));
        // The tab, once the panel has come in.
        clock.advance(1.0);
        testsupport::tap(*panel->moreBt());
        ASSERT_EQ(panel->curentBt(), panel->moreBt());
        // An endless article grows its renderer by tens of MB a second, slower on a loaded machine.
        ASSERT_TRUE(testsupport::waitAdvancing(
            clock, [&] { return !page->isLoading() && panel->hud() == nullptr; }, 180000));
        // The page shows no article content.
        EXPECT_FALSE(testsupport::showsPageContent(*window, *page));
        const auto lines = console.of(QStringLiteral("museum.platform.web"));
        // Exactly one line under the web category names the failure and the full article address.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].text.contains(QLatin1String(line))) << lines[0].text.toStdString();
        EXPECT_TRUE(lines[0].text.contains(base.toString() + QStringLiteral("霸王龙"))) << lines[0].text.toStdString();
        EXPECT_TRUE(overlayTexts().empty());
        closeWithTheBarButton();
        clock.advance(1.0);
    }
    // The redirect target never heard a request, so the redirect was refused before it was
    // followed.
    EXPECT_EQ(other.total(), 0);
}

TEST_F(ExhibitInfoViewControllerTest, AGuestAskingTheExpertsIsSentToSignIn)
{
    // Signs out before the panel opens, so the question tab meets a guest.
    signOut();
    auto panel = open(detail(1), point(2));
    clock.advance(1.0);
    testsupport::tap(*panel->questionBt());
    // A guest sees the "请先登入" message, and a second later the personal screen is on top.
    EXPECT_TRUE(showsText(QStringLiteral("请先登入")));
    clock.advance(1.0);
    EXPECT_NE(dynamic_cast<SystemManagerViewController*>(top()), nullptr);
    // The chosen tab stays on the information tab.
    EXPECT_EQ(panel->curentBt(), panel->specimenBt());
}

TEST_F(ExhibitInfoViewControllerTest, OnTheLookAndStudyPageThePanelLeavesTheSignInRequestToThePage)
{
    signOut();
    auto page = show(std::make_shared<LookStudyViewController>());
    // The panel is hosted by the look-and-study page and has no map point.
    auto panel = attach(page, std::make_shared<ExhibitInfoViewController>(QStringLiteral("ExhibitInfoViewController"),
                                                                          detail(1), nullptr));
    clock.advance(1.0);
    // Counts the screens before the notification, so that exactly one push can be shown.
    const size_t screens = navigation->viewControllers().size();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
    clock.advance(1.0);
    // The page pushes the personal screen once; the panel pushes nothing.
    EXPECT_EQ(navigation->viewControllers().size(), screens + 1);
    EXPECT_NE(dynamic_cast<SystemManagerViewController*>(top()), nullptr);
}

TEST_F(ExhibitInfoViewControllerTest, LoadsCancelledByAPushedScreenAreNotAskedForAgain)
{
    const QString path = QStringLiteral("museum/upload/exhibit/1-1.jpg");
    // The museum holds the picture's answer, so the request is still open when the push comes.
    museum.setFault(path, museumserver::Fault::hold());
    auto panel = open(detail(1), point(2));
    clock.advance(1.0);
    const DataRequestPtr picture = panel->requestPic();
    ASSERT_NE(picture, nullptr);
    // The load has reached the museum, which keeps its answer: the push below
    // cuts it on its way.
    ASSERT_TRUE(testsupport::waitFor([&] { return museum.heldCount() == 1; }));
    signOut();
    testsupport::tap(*panel->questionBt());
    clock.advance(1.0);
    ASSERT_NE(dynamic_cast<SystemManagerViewController*>(top()), nullptr);
    // The push cancels the picture load and clears the panel's handle to it.
    EXPECT_TRUE(picture->isCancelled());
    EXPECT_EQ(panel->requestPic(), nullptr);
    // Lets the museum answer again and releases the held request, whose answer must not revive
    // anything.
    museum.clearFault(path);
    museum.releaseHeld();

    pop();
    clock.advance(1.0);
    // A fixed wait, giving any repeated request time to arrive.
    testsupport::waitFor([] { return false; }, 400);
    // After the pop the picture is not asked for again: one request in all, and no new handle.
    EXPECT_EQ(countSeen(path), 1);
    EXPECT_EQ(panel->requestPic(), nullptr);
}

TEST_F(ExhibitInfoViewControllerTest, TheCommentsTabShowsOneListOfTheExhibitsCommentsMadeOnce)
{
    auto panel = open(detail(1), point(2));
    clock.advance(1.0);
    // The comment list does not exist until its tab is first chosen.
    EXPECT_EQ(panel->commentVC(), nullptr);

    testsupport::tap(*panel->commentBt());
    const auto list = panel->commentVC();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(panel->curentBt(), panel->commentBt());
    // The exhibit's comments, not the map point's.
    ASSERT_NE(list->infoItem(), nullptr);
    EXPECT_EQ(list->infoItem()->type(), InfoItem::ExhibitType);
    // The list is tied to the exhibit, which has id 1, and not to the map point, which has id 2.
    EXPECT_EQ(list->infoItem()->relationId().longLongValue(), 1);
    EXPECT_EQ(list->nibName(), QStringLiteral("CommentViewController"));
    EXPECT_EQ(list->parentViewController(), panel.get());
    EXPECT_EQ(list->view()->superview(), panel->commentView().get());
    // The list fills the comment view, and that view is the content's frontmost subview.
    EXPECT_EQ(list->view()->frame(), panel->commentView()->bounds());
    EXPECT_EQ(panel->contentView()->subviews().back(), panel->commentView());
    EXPECT_DOUBLE_EQ(panel->infoView()->alpha(), 0.0);

    EXPECT_TRUE(testsupport::waitFor([&] { return list->datas().size() == 2; }));
    settleCalls();
    const auto asked = seen(QStringLiteral("museum/app/sharing/exhibit/1/comment"));
    // The comments request names its type as 1. The museum answers with two comments, and the
    // count label shows 2.
    EXPECT_EQ(asked.query.value("type"), "1");
    EXPECT_EQ(list->postNumberLabel()->text(), QStringLiteral("2"));
    // The last 44 points scroll clear of the tabs, after the load as before.
    EXPECT_EQ(list->collectionView()->contentInset().bottom, 44);
    // The commenters' portraits have come (they fade in within the snapshot's second).
    ASSERT_TRUE(testsupport::waitFor(testsupport::remotePicturesDelivered));
    snapshot(QStringLiteral("ExhibitInfoViewController-comments.png"));

    // Another tab detaches the list; the next visit shows the same one.
    testsupport::tap(*panel->specimenBt());
    EXPECT_EQ(list->parentViewController(), nullptr);
    EXPECT_EQ(list->view()->superview(), nullptr);
    // The panel keeps no child while another tab is chosen.
    EXPECT_TRUE(panel->childViewControllers().empty());
    testsupport::tap(*panel->moreBt());
    testsupport::tap(*panel->commentBt());
    // Coming back reattaches the same list instead of building a new one.
    EXPECT_EQ(panel->commentVC(), list);
    EXPECT_EQ(list->parentViewController(), panel.get());
    EXPECT_EQ(list->view()->superview(), panel->commentView().get());
    EXPECT_EQ(panel->childViewControllers().size(), 1u);
    // The question tab leaves the list where it is.
    signOut();
    // As a guest, the question tab only asks for sign-in, and the comment list stays attached.
    testsupport::tap(*panel->questionBt());
    EXPECT_EQ(panel->curentBt(), panel->commentBt());
    EXPECT_EQ(list->view()->superview(), panel->commentView().get());
}

TEST_F(ExhibitInfoViewControllerTest, ASignedInVisitorAsksTheExpertsInAPopoverAndIsThanked)
{
    auto panel = open(detail(1), point(2));
    // Waits for both loads, so that the snapshot shows the finished panel.
    waitForRequest(panel->requestPraise());
    waitForRequest(panel->requestPic());
    clock.advance(1.0);
    testsupport::tap(*panel->questionBt());
    const auto popover = panel->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    // The popover is 754 x 332, has no arrow, and appears at full opacity at once.
    EXPECT_EQ(popover->popoverContentSize(), QSizeF(754, 332));
    EXPECT_NE(std::dynamic_pointer_cast<NoArrowPopoverBackgroundView>(popover->backgroundView()), nullptr);
    // Shown at once, not faded in.
    EXPECT_DOUBLE_EQ(popover->containerView()->presentation().alpha, 1.0);
    const auto composer = std::dynamic_pointer_cast<PostViewController>(popover->contentViewController());
    ASSERT_NE(composer, nullptr);
    // The composer is the experts' one, type 3 with no subcatalog, and the chosen tab does not
    // change.
    EXPECT_EQ(composer->postType(), 3);
    EXPECT_EQ(composer->subCatalog(), nullptr);
    EXPECT_EQ(composer->titleLabel()->text(), QStringLiteral("专家来了"));
    EXPECT_EQ(panel->curentBt(), panel->specimenBt());
    snapshot(QStringLiteral("ExhibitInfoViewController-question.png"));

    composer->detailTextView()->setText(QStringLiteral("霸王龙的牙齿有多长？"));
    testsupport::tap(*composer->submitBt());
    ASSERT_TRUE(testsupport::waitFor([&] { return showsText(QStringLiteral("谢谢您的参与!")); }));
    // The post carries the typed question and the signed-in user's id.
    const auto sent = seen(QStringLiteral("museum/app/community/specialist/post"));
    EXPECT_EQ(sent.form.value("postContent"), "霸王龙的牙齿有多长？");
    EXPECT_EQ(sent.form.value("userId"), "2");
    // Half a second later the popover has closed while the thank-you message still shows. By 1.7
    // seconds the message has gone.
    clock.advance(0.5);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_TRUE(showsText(QStringLiteral("谢谢您的参与!")));
    clock.advance(1.2);
    EXPECT_FALSE(showsText(QStringLiteral("谢谢您的参与!")));

    // A second composer is a new one; its close button only closes it.
    testsupport::tap(*panel->questionBt());
    // Each question opens a new popover and composer, never the earlier one.
    ASSERT_NE(panel->popover(), popover);
    ASSERT_TRUE(panel->popover()->isPopoverVisible());
    const auto second = std::dynamic_pointer_cast<PostViewController>(panel->popover()->contentViewController());
    ASSERT_NE(second, nullptr);
    testsupport::tap(*second->closeBt());
    clock.advance(0.5);
    EXPECT_FALSE(panel->popover()->isPopoverVisible());
    // The close button sends nothing: the museum still has one post.
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/community/specialist/post")), 1);
    // No message is left on screen after the second composer closes.
    EXPECT_TRUE(overlayTexts().empty());
}
