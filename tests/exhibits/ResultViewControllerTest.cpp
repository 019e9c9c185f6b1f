/*
 * Tests the search result screen: the centre exhibit's entrance, with a ring and then action
 * buttons popping out at fixed moments and places, the related exhibits flying out on a larger
 * ring, choosing one as the new centre, and what the story, information, locate and catalogue
 * buttons do, including when loads fail. The fixture clears the remembered search exhibit, lays a
 * content area over the root, and attaches each result as the search screen does, which starts the
 * entrance. Tests then drive the animation clock by exact amounts and read button presence, frames
 * and presentation values against those times.
 */
#include "ExhibitsTestSupport.h"

#include "exhibits/ExhibitInfoViewController.h"
#include "exhibits/ResultViewController.h"

#include "study/LookStudyViewController.h"

#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

class ResultViewControllerTest : public ExhibitScreenTest {
protected:
    // Removing the stored search exhibit lets tests check that the result itself remembers the
    // exhibit.
    void SetUp() override
    {
        ExhibitScreenTest::SetUp();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QString::fromLatin1(ExhibitItem::kVisualSearchExhibitItem));
        // The host's content area, where the result lies.
        content = std::make_shared<platform::View>(QRectF(0, 110, 754, 658));
        content->setBackgroundColor(QColor(226, 221, 212));
        root->view()->addSubview(content);
    }

    // The exhibit's detail, with the story flag the search found it with.
    ExhibitItemPtr detail(qint64 id, bool haveStory)
    {
        auto found = std::make_shared<ExhibitItem>();
        found->setSid(model::Value(id));
        found->setHaveStory(haveStory);
        const auto [loaded, ok] =
            run<ExhibitItemPtr>([&](auto cb) { return DataManager::loadExhibitDetailWithExhibit(found, cb); });
        EXPECT_TRUE(ok && loaded);
        museum.clearRequests();
        return loaded ? loaded : found;
    }

    // Attached as the search screen attaches it; the entrance starts at once.
    std::shared_ptr<ResultViewController> attach(const ExhibitItemPtr& item)
    {
        // A frame at y -6 in the 754 by 658 area puts the centre at (377, 329 - 6) = (377, 323),
        // the value the tests expect.
        auto result = std::make_shared<ResultViewController>(item);
        result->view()->setFrame(QRectF(0, -6, 754, 658));
        root->addChildViewController(result);
        content->addSubview(result->view());
        // The entrance starts here, so the test's animation time begins at this call.
        result->didMoveToParentViewController(root.get());
        return result;
    }

    // Lets the whole entrance play.
    void enter() { play(1.5); }

    // Returns the view's centre minus c: positive x is right of c, positive y below it.
    static QPointF offset(const platform::View& view, QPointF c) { return view.center() - c; }
    // Allows 0.05 points per axis for positions computed with sines and cosines.
    static void expectNear(QPointF got, QPointF want)
    {
        EXPECT_NEAR(got.x(), want.x(), 0.05);
        EXPECT_NEAR(got.y(), want.y(), 0.05);
    }

    // Collects the action buttons that exist now, in locate, story, info, catalogue order; missing
    // ones are null and skipped, so the size tells how many have popped out.
    std::vector<std::shared_ptr<InfoButton>> actionButtons(const ResultViewController& result) const
    {
        std::vector<std::shared_ptr<InfoButton>> shown;
        for (const auto& b : {result.locateBt(), result.storyBt(), result.infoBt(), result.catalogBt()})
            if (b)
                shown.push_back(b);
        return shown;
    }

    // The host's content area from SetUp, parent of every attached result view.
    std::shared_ptr<platform::View> content;
};

TEST_F(ResultViewControllerTest, ActionButtonsPopOutOnTheCircleOneAfterTheOther)
{
    // With a story four buttons share the circle 90 degrees apart; without one, three share it 120
    // degrees apart.
    const struct {
        const char* name;
        qint64 id;
        bool story;
        double menuAngle;
        // Each button's first moment, in seconds after the entrance began.
        double locate, storyAt, info, catalog;
        QPointF storyOffset, infoOffset, catalogOffset;
    } cases[] = {
        {"with a story", 1, true, 90, 0.8, 0.9, 1.0, 1.1, {-221, 0}, {221, 0}, {0, 221}},
        {"without", 3, false, 120, 0.8, -1, 0.9, 1.0, {}, {191.4, 110.5}, {-191.4, 110.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = attach(detail(c.id, c.story));
        const QPointF C = result->centre();
        EXPECT_EQ(C, QPointF(377, 323));
        ASSERT_NE(result->exhibitBt(), nullptr);
        EXPECT_EQ(result->exhibitBt()->center(), C);
        EXPECT_DOUBLE_EQ(result->menuAngle(), c.menuAngle);
        EXPECT_NE(result->exhibitBt()->animationForKey(QStringLiteral("ExhibitBt")), nullptr);

        // The circle 0.1 s after the centre's 0.3 s enlarge, the buttons 0.1 s
        // after the circle's, then 0.1 s apart.
        double now = 0;
        // Advances to absolute time t by the difference from the last time, so calls must come in
        // rising order.
        const auto at = [&](double t) {
            play(t - now);
            now = t;
        };
        at(0.39);
        EXPECT_EQ(result->animationRing(), nullptr);
        at(0.41);
        ASSERT_NE(result->animationRing(), nullptr);
        // The ring is 462 wide, twice the 231 radius locate sits at, centred on C.
        EXPECT_EQ(result->animationRing()->frame(), QRectF(C.x() - 231, C.y() - 231, 462, 462));
        const struct {
            double time;
            std::function<std::shared_ptr<InfoButton>()> button;
        } steps[] = {{c.locate, [&] { return result->locateBt(); }},
                     {c.storyAt, [&] { return result->storyBt(); }},
                     {c.info, [&] { return result->infoBt(); }},
                     {c.catalog, [&] { return result->catalogBt(); }}};
        for (const auto& step : steps) {
            // A negative time marks a button this case does not have.
            if (step.time < 0)
                continue;
            // Each button must be missing 0.01 s before its moment and present 0.01 s after it.
            at(step.time - 0.01);
            EXPECT_EQ(step.button(), nullptr) << step.time;
            at(step.time + 0.01);
            EXPECT_NE(step.button(), nullptr) << step.time;
        }
        enter();
        EXPECT_EQ(actionButtons(*result).size(), c.story ? 4u : 3u);
        EXPECT_EQ(result->storyBt() != nullptr, c.story);
        expectNear(offset(*result->locateBt(), C), QPointF(0, -231));
        if (c.story)
            expectNear(offset(*result->storyBt(), C), c.storyOffset);
        expectNear(offset(*result->infoBt(), C), c.infoOffset);
        expectNear(offset(*result->catalogBt(), C), c.catalogOffset);
        // Once the entrance ends no button keeps a leftover scale from popping out.
        for (const auto& b : actionButtons(*result))
            EXPECT_EQ(b->presentation().transform, QTransform());

        // The exhibit is remembered for the next search.
        const auto stored = ExhibitItem::visualSearchExhibitItem();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->sid().longLongValue(), c.id);

        // Detaches as a parent would, so the next case attaches a fresh result to the same content
        // area.
        result->willMoveToParentViewController(nullptr);
        result->view()->removeFromSuperview();
        result->removeFromParentViewController();
    }
}

TEST_F(ResultViewControllerTest, SevenRelatedExhibitsFlyOutOneAfterAnotherAndOneOfThemBecomesTheCentre)
{
    auto result = attach(detail(27, false));
    enter();
    const QPointF C = result->centre();
    const QString relation = QStringLiteral("museum/app/museum/exhibits/27/relationExhibits");
    // The catalogue tap asks for the related exhibits; the wait needs both the recorded request
    // and its finish.
    testsupport::tap(*result->catalogBt());
    EXPECT_TRUE(
        testsupport::waitFor([&] { return countSeen(relation) >= 1 && result->requestRelation()->isFinished(); }));
    settleCalls();
    // The buttons and then the circle shrink away; the exhibits are asked again.
    play(0.66);
    EXPECT_TRUE(actionButtons(*result).empty());
    EXPECT_TRUE(testsupport::waitFor([&] { return result->ring() != nullptr; }));
    play(0.05);
    EXPECT_EQ(result->animationRing(), nullptr);
    ASSERT_NE(result->ring(), nullptr);
    EXPECT_EQ(result->ring()->center(), C);
    // The ring's frame is already 520 wide while its presentation is still growing towards it.
    EXPECT_EQ(result->ring()->frame().size(), QSizeF(520, 520));
    EXPECT_LT(result->ring()->presentationFrame().width(), 520);
    EXPECT_TRUE(result->relatedButtons().empty());

    clock.advance(0.25); // the ring has grown
    auto related = result->relatedButtons();
    ASSERT_EQ(related.size(), 7u);
    // Starts are spread over 0.75 s: about 0.107 s between buttons.
    const double delay = 0.75 / 7;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const float step = 360.0f / 7;
        // Button 0 sits at -90 degrees, straight above C at (0, -221); each next one is about 51.4
        // degrees further clockwise.
        const float radians = (step * float(i) - 90.0f) * float(M_PI) / 180.0f;
        expectNear(related[i]->center(), C + 221 * QPointF(std::cos(radians), std::sin(radians)));
    }
    // Each waits at the centre until its turn, then takes 0.25 s.
    struct Sample {
        double time;
        int i;
        bool arrived;
    };
    std::vector<Sample> samples;
    for (int i = 0; i < 7; ++i) {
        // A button is still at C 5 ms before its start and in place 5 ms after its 0.25 s flight;
        // button 3 starts at 0.321 s and has arrived by 0.576 s.
        samples.push_back({i * delay - 0.005, i, false});
        samples.push_back({i * delay + 0.25 + 0.005, i, true});
    }
    // Sorting is needed because later buttons start before earlier ones arrive; the clock only
    // moves forward, and the first sample at -0.005 advances it by zero.
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.time < b.time; });
    double now = 0;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.i);
        clock.advance(std::max(0.0, sample.time - now));
        now = std::max(now, sample.time);
        expectNear(related[sample.i]->presentation().center, sample.arrived ? related[sample.i]->center() : C);
    }

    // Icons load asynchronously, so the snapshot waits until every button has its image.
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (const auto& b : related)
            if (b->iconBt()->imageForState(platform::ControlState::Normal).isNull())
                return false;
        return true;
    }));
    snapshot(QStringLiteral("ResultViewController-related.png"));
    // The names hang below each circle onto the neighbour's below it: no
    // circle lies over a name of another button.
    const auto& layers = result->view()->subviews();
    // Depth is the index among the result view's subviews; a higher index is drawn above a lower
    // one.
    const auto depth = [&](const platform::View* v) {
        return std::find_if(layers.begin(), layers.end(), [v](const auto& layer) { return layer.get() == v; }) -
               layers.begin();
    };
    for (const auto& named : related) {
        for (const auto& label : {named->nameLabel(), named->latinLabel()}) {
            const QRectF words = label->convertRect(label->bounds(), result->view().get());
            for (const auto& other : related) {
                SCOPED_TRACE((named->exhibitItem()->name() + " under " + other->exhibitItem()->name()).toStdString());
                // A button whose name overlaps another's frame must lie above it, so the words
                // stay uncovered.
                if (other != named && other->frame().intersects(words)) {
                    EXPECT_GT(depth(named.get()), depth(other.get()));
                }
            }
        }
    }

    // Choosing the third: the others go, it moves to the centre and the
    // buttons come back for it.
    const qint64 chosen = related[2]->exhibitItem()->sid().longLongValue();
    testsupport::tap(*related[2]->iconBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return result->requestDetail() && result->requestDetail()->isFinished(); }));
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/museum/exhibits/%1").arg(chosen)), 1);
    settleCalls();
    clock.advance(0.51);
    expectNear(related[2]->presentation().center, C);
    EXPECT_EQ(result->exhibitBt(), related[2]);
    EXPECT_EQ(result->relatedButtons().size(), 0u);
    // The ring is faded to zero alpha, not removed.
    EXPECT_DOUBLE_EQ(result->ring()->alpha(), 0.0);
    EXPECT_EQ(ExhibitItem::visualSearchExhibitItem()->sid().longLongValue(), chosen);
    enter();
    EXPECT_FALSE(actionButtons(*result).empty());
    EXPECT_EQ(result->locateBt()->exhibitItem()->sid().longLongValue(), chosen);
}

TEST_F(ResultViewControllerTest, FourRelatedExhibitsShowTheirNamesWholeOnTheScreen)
{
    auto result = attach(detail(8, false));
    enter();
    const QPointF C = result->centre();
    testsupport::tap(*result->catalogBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return result->requestRelation() && result->requestRelation()->isFinished(); }));
    settleCalls();
    play(0.66);
    EXPECT_TRUE(testsupport::waitFor([&] { return result->ring() != nullptr; }));
    // 0.05 s, then 0.25 s of ring growth, then 1.0 s covering the 0.75 s of starts plus the last
    // 0.25 s flight.
    play(0.05 + 0.25 + 1.0); // the ring grows, the exhibits fly out
    const auto related = result->relatedButtons();
    ASSERT_EQ(related.size(), 4u);
    for (size_t i = 0; i < related.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& button = related[i];
        EXPECT_EQ(button->presentation().center, button->center());
        const QRectF latin = button->latinLabel()->convertRect(button->latinLabel()->bounds(), nullptr);
        // The Latin name must end at least 2 points above the window's bottom edge.
        EXPECT_LE(latin.bottom(), platform::Window::kHeight - 2);
        // The top and the sides stand on the circle; the foot only rises.
        const float radians = (90.0f * float(i) - 90.0f) * float(M_PI) / 180.0f;
        const QPointF onCircle = C + 221 * QPointF(std::cos(radians), std::sin(radians));
        if (i == 2) {
            EXPECT_NEAR(button->center().x(), onCircle.x(), 0.05);
            EXPECT_LT(button->center().y(), onCircle.y());
        } else {
            expectNear(button->center(), onCircle);
        }
    }
}

TEST_F(ResultViewControllerTest, TappingTheCentreAgainReplaysTheCircleWithTheSameButtons)
{
    auto result = attach(detail(1, true));
    enter();
    const auto before = actionButtons(*result);
    testsupport::tap(*result->exhibitBt()->iconBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return result->requestDetail() && result->requestDetail()->isFinished(); }));
    settleCalls();
    // The ring animation is running just after 0.6 s, the catalogue's enlarge 0.7 s later.
    play(0.6 + 0.01);
    EXPECT_NE(result->animationRing()->animationForKey(QStringLiteral("Ring")), nullptr);
    play(0.7);
    EXPECT_NE(result->catalogBt()->animationForKey(QStringLiteral("enlarge")), nullptr);
    enter();
    // The comparison is by pointer, so the replay reuses the same button objects.
    EXPECT_EQ(actionButtons(*result), before);
}

TEST_F(ResultViewControllerTest, NothingRelatedSaysSoAndKeepsTheButtons)
{
    auto result = attach(detail(28, true));
    enter();
    testsupport::tap(*result->catalogBt());
    EXPECT_TRUE(
        testsupport::waitFor([&] { return showsText(QStringLiteral("没有找到关联展品"), result->view().get()); }));
    clock.advance(1.0);
    // An empty answer keeps all four buttons and the ring in place.
    EXPECT_EQ(actionButtons(*result).size(), 4u);
    EXPECT_NE(result->animationRing(), nullptr);
}

TEST_F(ResultViewControllerTest, TheStoryButtonOpensTheLookAndStudyPageOfTheSpecimen)
{
    auto result = attach(detail(1, true));
    enter();
    testsupport::tap(*result->storyBt());
    EXPECT_TRUE(testsupport::waitFor([&] { return dynamic_cast<LookStudyViewController*>(top()) != nullptr; }));
    auto* page = dynamic_cast<LookStudyViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nibName(), QStringLiteral("LookStudyViewController"));
    ASSERT_NE(page->item(), nullptr);
    EXPECT_EQ(page->item()->sid().longLongValue(), 1);
    ASSERT_NE(page->infoItem(), nullptr);
    // The page gets the specimen and its info item as the test data gives them for this exhibit.
    EXPECT_EQ(page->infoItem()->sid().longLongValue(), 2);
    EXPECT_EQ(page->infoItem()->relationId().longLongValue(), 1);
    EXPECT_EQ(page->infoItem()->type(), 0);
    EXPECT_TRUE(page->infoItem()->title().isEmpty());
    clock.advance(1.0);
    tapBack();
    EXPECT_EQ(top(), root.get());
    // Coming back changes nothing.
    EXPECT_EQ(actionButtons(*result).size(), 4u);
}

TEST_F(ResultViewControllerTest, WithoutARegisteredStoryPageTheStoryButtonOpensNothing)
{
    // As in a program that registers no page; the next test's fresh state
    // registers it again.
    ResultViewController::registerStoryPage(nullptr);
    auto result = attach(detail(1, true));
    enter();
    testsupport::tap(*result->storyBt());
    const DataRequestPtr story = result->requestStory();
    ASSERT_NE(story, nullptr);
    // The story request finishes uncancelled, yet nothing is pushed and the navigation holds only
    // the root.
    EXPECT_TRUE(testsupport::waitFor([&] { return story->isFinished(); }));
    EXPECT_FALSE(story->isCancelled());
    EXPECT_EQ(top(), root.get());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ResultViewControllerTest, AStoryWithoutSpecimenOpensNothing)
{
    auto result = attach(detail(28, true));
    enter();
    testsupport::tap(*result->storyBt());
    EXPECT_TRUE(showsText(QStringLiteral("没有标本背后的故事")));
    // The message is still up at 1.9 s and gone by 2.1 s.
    clock.advance(1.9);
    EXPECT_TRUE(showsText(QStringLiteral("没有标本背后的故事")));
    clock.advance(0.2);
    EXPECT_FALSE(showsText(QStringLiteral("没有标本背后的故事")));
    EXPECT_EQ(top(), root.get());
    // No specimen request may be made for a story without a specimen.
    for (const auto& r : museum.requests())
        EXPECT_FALSE(r.path.startsWith(QStringLiteral("museum/app/museum/specimens"))) << r.path.toStdString();
}

TEST_F(ResultViewControllerTest, TheInformationButtonOpensThePanelOverTheHost)
{
    auto result = attach(detail(1, true));
    enter();
    testsupport::tap(*result->infoBt());
    // The panel becomes the root's second child, its view over the host rather than inside the
    // result.
    EXPECT_TRUE(testsupport::waitFor([&] { return root->childViewControllers().size() == 2; }));
    auto panel = std::dynamic_pointer_cast<ExhibitInfoViewController>(root->childViewControllers().back());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->exhibitItem()->sid().longLongValue(), 1);
    EXPECT_EQ(panel->infoItem(), nullptr);
    EXPECT_EQ(panel->view()->superview(), root->view().get());
}

TEST_F(ResultViewControllerTest, LocatingHandsThePositionOnOrSaysTheExhibitIsNotOnDisplay)
{
    std::vector<InfoItemPtr> located;
    auto result = attach(detail(1, true));
    enter();
    // Nobody asked for positions: nothing is loaded.
    testsupport::tap(*result->locateBt());
    settleCalls();
    // With no callback set, tapping locate sends no position request.
    EXPECT_EQ(countSeen(QStringLiteral("museum/app/museum/exhibits/1/position")), 0);

    result->setOnLocateBt([&](InfoItemPtr item) { located.push_back(item); });
    testsupport::tap(*result->locateBt());
    // (What the position carries is checked with the search screen.)
    EXPECT_TRUE(testsupport::waitFor([&] { return !located.empty(); }));
    ASSERT_EQ(located.size(), 1u);
    EXPECT_EQ(located[0]->title(), QStringLiteral("霸王龙"));

    // Exhibit 29 is not on display: its locate tap shows a message and never calls the callback,
    // so the count stays at one.
    auto hidden = attach(detail(29, false));
    hidden->setOnLocateBt([&](InfoItemPtr item) { located.push_back(item); });
    enter();
    testsupport::tap(*hidden->locateBt());
    EXPECT_TRUE(
        testsupport::waitFor([&] { return showsText(QStringLiteral("展品尚未公开展出"), hidden->view().get()); }));
    EXPECT_EQ(located.size(), 1u);
}

TEST_F(ResultViewControllerTest, FailedLoadsChangeNothingButTheRequestsMessage)
{
    const auto cases = requestFaults();
    auto result = attach(detail(1, true));
    std::vector<InfoItemPtr> located;
    result->setOnLocateBt([&](InfoItemPtr item) { located.push_back(item); });
    enter();
    const auto buttons = actionButtons(*result);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wildcard makes the position, detail and relation loads all fail the same way.
        museum.setFault(QStringLiteral("museum/app/museum/exhibits/*"), c.fault);
        museum.clearRequests();
        // The position, the centre's detail and the related exhibits. The
        // position's failure says so on the window until it fades: only then
        // is the centre free for the next tap.
        testsupport::tap(*result->locateBt());
        ASSERT_TRUE(testsupport::waitFor([&] { return !messages().empty(); }));
        settleCalls();
        // Three seconds let the failure message fade before the centre is tapped.
        clock.advance(3.0);
        ASSERT_TRUE(messages().empty());
        const auto detailBefore = result->requestDetail();
        testsupport::tap(*result->exhibitBt()->iconBt());
        const auto detail = result->requestDetail();
        // Comparing with the earlier request proves this tap started a new one, not that an old
        // one had finished.
        ASSERT_TRUE(detail && detail != detailBefore) << "the tap on the centre started no request";
        EXPECT_TRUE(testsupport::waitFor([&] { return detail->isFinished(); }));
        settleCalls();
        clock.advance(3.0);
        const auto relationBefore = result->requestRelation();
        testsupport::tap(*result->catalogBt());
        const auto relation = result->requestRelation();
        ASSERT_TRUE(relation && relation != relationBefore) << "the tap on the catalogue started no request";
        EXPECT_TRUE(testsupport::waitFor([&] { return relation->isFinished(); }));
        settleCalls();
        // A failed relation load shows the same message as an empty answer.
        EXPECT_TRUE(showsText(QStringLiteral("没有找到关联展品"), result->view().get()));
        clock.advance(3.0);
        EXPECT_TRUE(located.empty());
        // After every fault the same button objects remain, the centre is still exhibit 1 and the
        // locate callback was never called.
        EXPECT_EQ(actionButtons(*result), buttons);
        EXPECT_EQ(result->exhibitBt()->exhibitItem()->sid().longLongValue(), 1);
    }
}
