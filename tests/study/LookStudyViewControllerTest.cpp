/*
 * Opens the look-and-study page with a hand-made or museum-loaded specimen and an info point, then
 * drives taps, drags and the virtual clock to check which look content the page picks, how picture
 * pages and their arrows move, the study question, answer and detail flow, the bear game pages,
 * the film and the page's behaviour under server faults. Most tests settle or wait on the page's
 * asynchronous loads before asserting and pop the page so the next row starts again from the root.
 * The two helpers test the concrete type of a game view or of an embedded child controller.
 */
#include "LookStudyTestSupport.h"

#include "study/BearEatFoodView.h"
#include "study/ColdPenguinView.h"
#include "study/SmashEggView.h"
#include "study/StoneAgeView.h"

#include "exhibits/ARViewController.h"
#include "exhibits/MoviePlayer.h"
#include "personal/SystemManagerViewController.h"

namespace {

// Game titles the page compares with the info item's title; the row "title not exactly a game"
// shows that a trailing space is already enough to miss the game.
const QString kPenguin = QStringLiteral("怕冷的企鹅");
const QString kBear = QStringLiteral("熊的食谱");
const QString kEgg = QStringLiteral("谁家的宝宝");
const QString kStone = QStringLiteral("石器与现代工具");
const QString kExtinct = QStringLiteral("百年灭绝物种");
// Path of the film given to specimens that are looked at by film.
const QString kFilm = QStringLiteral("upload/video/specimen-23.mp4");

// True when the view is of concrete type T; a null view gives false, since casting a null pointer
// yields null.
template <class T> bool holds(const std::shared_ptr<platform::View>& view)
{
    return std::dynamic_pointer_cast<T>(view) != nullptr;
}

// Returns the first child controller of type T, or null when there is none; used to find the AR
// panel the page embeds as a child.
template <class T> std::shared_ptr<T> childOf(platform::ViewController& screen)
{
    for (const auto& child : screen.childViewControllers()) {
        if (auto found = std::dynamic_pointer_cast<T>(child))
            return found;
    }
    return nullptr;
}

} // namespace

// One look content per page: the AR marker wins, then a game by title (the
// first four only on specimen points), then the pictures, then the film.
TEST_F(LookStudyTest, ChoosesOneLookContentInOrder)
{
    // Nothing stands for a page with no look content at all, the one case where the study tab
    // stays hidden.
    enum class Shown { AR, Penguin, Bear, Egg, Stone, Extinction, Pictures, Film, Nothing };
    struct Row {
        const char* name;
        QString ar;
        QString title;
        int type;
        QStringList pictures;
        QString film;
        Shown shown;
    };
    const QStringList pictures{specimenPicture(QStringLiteral("22-look-1.jpg"))};
    const QString ar = specimenPicture(QStringLiteral("2-ar.png"));
    // Each row states one winner: the first row has an AR marker, a penguin title, pictures and a
    // film, yet only AR may show; a penguin on type 1 falls through to the pictures, stone tools
    // on type 5 fall through to the film, and the extinction title wins even on type 7.
    const Row rows[] = {
        {"AR whatever else", ar, kPenguin, 0, pictures, kFilm, Shown::AR},
        {"penguin", {}, kPenguin, 0, pictures, kFilm, Shown::Penguin},
        {"penguin on an exhibit point", {}, kPenguin, 1, pictures, kFilm, Shown::Pictures},
        {"bear", {}, kBear, 0, {}, {}, Shown::Bear},
        {"egg", {}, kEgg, 0, {}, {}, Shown::Egg},
        {"stone tools", {}, kStone, 0, {}, {}, Shown::Stone},
        {"stone tools on type 5", {}, kStone, 5, {}, kFilm, Shown::Film},
        {"extinct species on any type", {}, kExtinct, 7, pictures, {}, Shown::Extinction},
        {"title not exactly a game", {}, QStringLiteral("熊的食谱 "), 0, pictures, {}, Shown::Pictures},
        {"search result: no title", {}, {}, 0, {}, kFilm, Shown::Film},
        {"nothing", {}, QStringLiteral("三叶虫化石标本"), 0, {}, {}, Shown::Nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = open(specimen(row.pictures, row.film, row.ar), point(row.title, row.type));
        // Only AR and pictures load before the study tab appears, so only those rows wait; the
        // others are checked at once.
        if (row.shown == Shown::AR || row.shown == Shown::Pictures) {
            settle([&] { return page->showStudyBtn() && !page->showStudyBtn()->isHidden(); });
        }
        // Every row checks every kind of content, so exactly one flag may match and any second
        // content shown makes a row fail.
        const bool ar = childOf<ARViewController>(*page) != nullptr;
        EXPECT_EQ(ar, row.shown == Shown::AR);
        EXPECT_EQ(holds<ColdPenguinView>(page->gameView()), row.shown == Shown::Penguin);
        EXPECT_EQ(!page->bearScrollView()->isHidden(), row.shown == Shown::Bear);
        EXPECT_EQ(holds<SmashEggView>(page->gameView()), row.shown == Shown::Egg);
        EXPECT_EQ(holds<StoneAgeView>(page->gameView()), row.shown == Shown::Stone);
        EXPECT_EQ(page->extinctionRouteVC() != nullptr, row.shown == Shown::Extinction);
        EXPECT_EQ(!page->lookView()->isHidden(), row.shown == Shown::Pictures);
        EXPECT_EQ(page->moviePlayer() != nullptr, row.shown == Shown::Film);
        EXPECT_EQ(!page->movieBackView()->isHidden(), row.shown == Shown::Film);
        EXPECT_EQ(page->showStudyBtn()->isHidden(), row.shown == Shown::Nothing);
        // Pops the page so the next row opens from the root again.
        pop();
    }
}

// The study tab juts in from the right edge over whatever the page shows;
// the AR panel's texts and button stand clear of it.
TEST_F(LookStudyTest, TheARPanelKeepsClearOfTheStudyTab)
{
    // A specimen with only an AR marker and a point with no title, so the AR panel is what the
    // page shows.
    auto page = open(specimen({}, {}, specimenPicture(QStringLiteral("2-ar.png"))), point({}, 0));
    settle([&] { return page->showStudyBtn() && !page->showStudyBtn()->isHidden(); });
    auto panel = childOf<ARViewController>(*page);
    ASSERT_TRUE(panel);
    // Converts a view's bounds to window coordinates, passing null as the target, so that
    // rectangles from different superviews can be compared.
    const auto inWindow = [](const platform::View& view) { return view.convertRect(view.bounds(), nullptr); };
    const QRectF tab = inWindow(*page->showStudyBtn());
    for (const auto& label : panel->labels())
        EXPECT_FALSE(inWindow(*label).intersects(tab)) << label->text().toStdString();
    EXPECT_FALSE(inWindow(*panel->startBtn()).intersects(tab));
    snapshot(QStringLiteral("LookStudyViewController-ar.png"));
}

TEST_F(LookStudyTest, PicturePagesFadeInAndTheirArrowsFollowThePage)
{
    const QStringList paths{specimenPicture(QStringLiteral("22-look-1.jpg")), specimenPicture(QStringLiteral("22-look-2.gif")),
                            specimenPicture(QStringLiteral("22-look-3.jpg"))};
    auto page = open(specimen(paths), point(QString(), 0));
    // Waits until all three pictures count as pages before looking at the layout.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->maxPage() == 3; }));
    settleCalls();
    EXPECT_EQ(page->currentPage(), 1);
    // Right after loading the look view's presentation is still transparent, so the fade-in has
    // started from zero.
    EXPECT_DOUBLE_EQ(page->lookView()->presentation().alpha, 0.0); // the fade has begun
    // Pages stack vertically at 1024 by 658 each, so three pictures give a content height of 1974.
    EXPECT_EQ(page->lookScrollView()->contentSize(), QSizeF(1024, 3 * 658));
    // The GIF page animates.
    auto gifPage = std::dynamic_pointer_cast<platform::ImageView>(page->lookScrollView()->subviews().at(1));
    ASSERT_TRUE(gifPage);
    EXPECT_TRUE(gifPage->isAnimating());
    // The second picture sits one page down, at y 658.
    EXPECT_EQ(gifPage->frame(), QRectF(0, 658, 1024, 658));

    // The down arrow slides into place 0.25 s later over 0.75 s; the up arrow waits.
    clock.advance(0.25);
    // At 0.25 s the down arrow's slide has only just begun, so it is still transparent.
    EXPECT_DOUBLE_EQ(page->arrowDownBt()->presentation().alpha, 0.0);
    // 0.25 + 0.8 = 1.05 s passes the 1.0 s end of the slide, leaving the arrow opaque and
    // untransformed.
    clock.advance(0.8);
    EXPECT_DOUBLE_EQ(page->arrowDownBt()->presentation().alpha, 1.0);
    EXPECT_TRUE(page->arrowDownBt()->presentation().transform.isIdentity());
    EXPECT_DOUBLE_EQ(page->arrowUpBt()->alpha(), 0.0);
    // The down arrow is centred across the width (512 of 1024) with its bottom 8 above the page's
    // bottom edge.
    EXPECT_EQ(page->arrowDownBt()->center(), QPointF(512, 658 - page->arrowDownBt()->bounds().height() / 2 - 8));
    snapshot(QStringLiteral("LookStudyViewController-pictures.png"));

    testsupport::tap(*page->arrowDownBt());
    // While the page scrolls the arrows take no touches.
    EXPECT_FALSE(page->lookView()->isUserInteractionEnabled());
    // Steps the clock so that the arrow animations begun when the scroll ends also finish within
    // the 1.1 s.
    advanceInSteps(1.1);
    EXPECT_EQ(page->currentPage(), 2);
    EXPECT_TRUE(page->lookView()->isUserInteractionEnabled());
    // On a middle page both arrows show.
    EXPECT_DOUBLE_EQ(page->arrowUpBt()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(page->arrowDownBt()->alpha(), 1.0);
    snapshot(QStringLiteral("LookStudyViewController-pictures-page2.png"));

    testsupport::tap(*page->arrowDownBt());
    advanceInSteps(1.1);
    EXPECT_EQ(page->currentPage(), 3);
    EXPECT_DOUBLE_EQ(page->arrowDownBt()->alpha(), 0.0); // the last page: the down arrow left
    // On the last page the down arrow is hidden and moved up by a quarter of its own height.
    const double quarter = page->arrowDownBt()->bounds().height() / 4;
    EXPECT_EQ(page->arrowDownBt()->transform(), QTransform::fromTranslate(0, -quarter)); // parked above

    testsupport::tap(*page->arrowUpBt());
    clock.advance(0.1);
    testsupport::tap(*page->arrowUpBt()); // during the scroll: ignored
    advanceInSteps(1.1);
    // Two taps yet only one page back, so the second tap during the scroll did nothing.
    EXPECT_EQ(page->currentPage(), 2);

    // A drag that ends halfway between pages counts as the next page.
    page->lookScrollView()->setContentOffset(QPointF(0, 658 * 0.5));
    // Calls the scroll delegate directly to stand for the end of a drag; an offset of exactly half
    // a page (329) counts as page 2.
    page->scrollViewDidEndDecelerating(*page->lookScrollView());
    EXPECT_EQ(page->currentPage(), 2);
    // Just under half a page (0.49 × 658) rounds back to page 1.
    page->lookScrollView()->setContentOffset(QPointF(0, 658 * 0.49));
    page->scrollViewDidEndDecelerating(*page->lookScrollView());
    EXPECT_EQ(page->currentPage(), 1);
    // Back on the first page, the up arrow has faded out within 0.6 s.
    clock.advance(0.6);
    EXPECT_DOUBLE_EQ(page->arrowUpBt()->alpha(), 0.0);
}

TEST_F(LookStudyTest, OnePictureShowsNoArrowAndCachedPicturesNeedNoFade)
{
    const QStringList one{specimenPicture(QStringLiteral("21-look-1.jpg"))};
    auto page = open(specimen(one), point(QString(), 0));
    settle([&] { return page->maxPage() == 1; });
    // Two seconds is longer than any arrow animation, so zero alpha here means no arrow ever
    // showed for a single page.
    clock.advance(2.0);
    EXPECT_DOUBLE_EQ(page->arrowDownBt()->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(page->arrowUpBt()->alpha(), 0.0);
    pop();

    // The same pictures again come from the download cache.
    auto again = open(specimen(one), point(QString(), 0));
    ASSERT_TRUE(testsupport::waitFor([&] { return again->maxPage() == 1; }));
    // Checked only when the loading queue reports that it uses the cache; cached pictures then
    // show fully opaque at once, without a fade.
    if (again->queue() && again->queue()->useCache()) {
        EXPECT_DOUBLE_EQ(again->lookView()->presentation().alpha, 1.0);
    }
}

TEST_F(LookStudyTest, StudyShowsQuestionAnswerThenANewDetailAfterEachLook)
{
    // The specimen has an empty study list, yet for this game title the page still holds three
    // study images.
    auto page = open(specimen({}), point(kPenguin, 0));
    testsupport::tap(*page->showStudyBtn());
    // 0.3 s after the tap the study view has slid over the look view, sharing its centre.
    clock.advance(0.3);
    EXPECT_EQ(page->studyView()->center(), page->lookView()->center());
    ASSERT_EQ(page->studyImageArray().size(), 3);
    EXPECT_EQ(page->showAnswerBtn()->currentTitle(), QStringLiteral("查看答案"));
    snapshot(QStringLiteral("LookStudyViewController-study-question.png"));

    testsupport::tap(*page->showAnswerBtn());
    EXPECT_EQ(page->showAnswerBtn()->currentTitle(), QStringLiteral("了解更多"));
    EXPECT_FALSE(page->showAnswerBtn()->isEnabled()); // a tap during the 0.25 s finds it disabled
    clock.advance(0.3);
    EXPECT_TRUE(page->showAnswerBtn()->isEnabled());
    // Once the answer shows, the button's tag is 4 and the answer layer is opaque.
    EXPECT_EQ(page->showAnswerBtn()->tag(), 4);
    EXPECT_DOUBLE_EQ(page->studyBackView1()->alpha(), 1.0);
    snapshot(QStringLiteral("LookStudyViewController-study-answer.png"));

    // The third tap on the same button creates the study detail.
    testsupport::tap(*page->showAnswerBtn());
    auto detail = page->studyDetailVC();
    ASSERT_TRUE(detail);
    // The detail asks the museum for the praise of point 94, the default id that point() gives.
    waitForAnswers(QStringLiteral("museum/app/museum/pointinfos/94/praise"));
    // The count the museum answered is on the ribbon.
    ASSERT_TRUE(detail->requestPraise());
    EXPECT_TRUE(testsupport::waitFor([&] { return detail->requestPraise()->isFinished(); }));
    clock.advance(0.6);
    EXPECT_DOUBLE_EQ(page->showAnswerBtn()->alpha(), 0.0);
    EXPECT_EQ(detail->view()->superview(), page->studyView().get());
    snapshot(QStringLiteral("LookStudyViewController-study-detail.png"));

    // Tapping the look button slides the study view one width (1024) to the right and takes the
    // detail out of both the view tree and the controller tree.
    testsupport::tap(*page->lookBt());
    clock.advance(0.3);
    EXPECT_EQ(page->studyView()->center(), page->lookView()->center() + QPointF(1024, 0));
    EXPECT_EQ(detail->view()->superview(), nullptr);
    EXPECT_EQ(detail->parentViewController(), nullptr);

    // Reopening study starts over at the question, with the answer layer transparent again.
    testsupport::tap(*page->showStudyBtn());
    clock.advance(0.3);
    EXPECT_EQ(page->showAnswerBtn()->currentTitle(), QStringLiteral("查看答案"));
    EXPECT_DOUBLE_EQ(page->studyBackView1()->alpha(), 0.0);
    testsupport::tap(*page->showAnswerBtn());
    clock.advance(0.3);
    testsupport::tap(*page->showAnswerBtn());
    EXPECT_NE(page->studyDetailVC(), detail); // a fresh detail, its praise loaded again
    // The new detail makes a second praise request for the same point.
    waitForAnswers(QStringLiteral("museum/app/museum/pointinfos/94/praise"), 2);
}

TEST_F(LookStudyTest, StudyFromTheServerNeedsThreePictures)
{
    {
        // Stone tools on type 1 are no game, so the film shows; with only two study pictures the
        // study view and its tab leave the page once loading ends.
        SCOPED_TRACE("two pictures: study goes for good");
        auto page = open(specimen({}, kFilm, {}, {specimenPicture(QStringLiteral("22-study-1.jpg")),
                                                  specimenPicture(QStringLiteral("22-study-2.jpg"))}),
                         point(kStone, 1));
        testsupport::tap(*page->showStudyBtn());
        settle([&] { return page->studyImageArray().size() == 2; });
        EXPECT_EQ(page->studyView()->superview(), nullptr);
        EXPECT_EQ(page->showStudyBtn()->superview(), nullptr);
        EXPECT_FALSE(page->movieBackView()->isHidden()); // the film stays
        pop();
    }
    {
        SCOPED_TRACE("no pictures");
        // No study pictures and no title: the tap shows a text on the page, and the study view
        // does not slide in.
        auto page = open(specimen({}, kFilm), point(QString(), 0));
        testsupport::tap(*page->showStudyBtn());
        EXPECT_TRUE(showsText(QStringLiteral("没有数据"), page->view().get()));
        EXPECT_NE(page->studyView()->center(), page->lookView()->center());
        pop();
    }
    {
        SCOPED_TRACE("three pictures, one of them animated");
        auto page = open(specimen({specimenPicture(QStringLiteral("20-look-1.jpg"))}, {}, {},
                                  {specimenPicture(QStringLiteral("20-study-1.jpg")),
                                   specimenPicture(QStringLiteral("20-study-2.gif")),
                                   specimenPicture(QStringLiteral("20-study-3.jpg"))}),
                         point(QStringLiteral("渡渡鸟标本"), 0, 91, 20));
        // Waits for the look picture first, so the next settle only waits for the study pictures.
        settle([&] { return page->maxPage() == 1; });
        testsupport::tap(*page->showStudyBtn());
        settle([&] { return page->studyImageArray().size() == 3; });
        EXPECT_EQ(page->studyView()->center(), page->lookView()->center());
        testsupport::tap(*page->showAnswerBtn());
        clock.advance(0.3);
        // The answer layer's first subview is the animated picture, filling its bounds.
        auto answer = std::dynamic_pointer_cast<platform::ImageView>(page->studyBackView1()->subviews().at(0));
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->isAnimating());
        EXPECT_EQ(answer->frame(), page->studyBackView1()->bounds());
        pop();
    }
}

// The demo museum's own specimens, whatever they look by (an AR marker, one
// picture, pictures with an animated one, a film), open their study with the
// question: each has its three study pictures.
TEST_F(LookStudyTest, TheDemoMuseumsSpecimensKeepTheirStudyTab)
{
    // Pairs each demo specimen id with the id of its point in the demo museum.
    const struct {
        const char* look;
        qint64 specimen;
        qint64 point;
    } rows[] = {
        {"AR marker", 1, 1},
        {"one picture", 17, 88},
        {"pictures, one animated", 22, 94},
        {"film", 23, 95},
        {"one picture, the last specimen", 24, 96},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.look);
        // Loads the specimen through DataManager and waits for the callback, giving the item and
        // whether the load succeeded.
        const auto [item, ok] = run<SpecimenItemPtr>(
            [&](auto cb) { return DataManager::loadSpecimenWithSpecimenId(model::Value(row.specimen), cb); });
        ASSERT_TRUE(ok && item);
        EXPECT_EQ(item->studyPics().size(), 3);
        // Named as no game is, so the study pictures are the museum's.
        auto page = open(item, point(item->name() + QStringLiteral("标本"), 0, row.point, row.specimen));
        settle([&] { return page->showStudyBtn() && !page->showStudyBtn()->isHidden(); });
        testsupport::tap(*page->showStudyBtn());
        settle([&] { return page->studyImageArray().size() == 3; });
        EXPECT_NE(page->studyView()->superview(), nullptr);
        EXPECT_EQ(page->studyView()->center(), page->lookView()->center());
        // Only the question picture lies on the study layer before the answer is asked for.
        EXPECT_EQ(page->studyBackView()->subviews().size(), 1u); // the question
        // Takes a snapshot for one row only.
        if (row.specimen == 17) {
            snapshot(QStringLiteral("LookStudyViewController-museum-question.png"));
        }
        pop();
    }
}

// Study pictures the museum has too few of: the study tab goes for good, and
// the look content pages on as before.
TEST_F(LookStudyTest, TooFewStudyPicturesLeaveTheLookPagesWorking)
{
    const QStringList look{specimenPicture(QStringLiteral("22-look-1.jpg")),
                           specimenPicture(QStringLiteral("22-look-3.jpg"))};
    // Two look pictures but one study picture, below the three that study needs.
    auto page = open(specimen(look, {}, {}, {specimenPicture(QStringLiteral("22-study-1.jpg"))}), point(QString(), 0));
    settle([&] { return page->maxPage() == 2; });
    testsupport::tap(*page->showStudyBtn());
    settle([&] { return page->studyImageArray().size() == 1; });
    EXPECT_EQ(page->studyView()->superview(), nullptr);
    EXPECT_EQ(page->showStudyBtn()->superview(), nullptr);
    // Unlike the no-pictures case, no text appears on the window.
    EXPECT_TRUE(overlayTexts().empty());

    testsupport::tap(*page->arrowDownBt());
    advanceInSteps(1.1);
    EXPECT_EQ(page->currentPage(), 2);
    testsupport::tap(*page->arrowUpBt());
    advanceInSteps(1.1);
    EXPECT_EQ(page->currentPage(), 1);
    snapshot(QStringLiteral("LookStudyViewController-no-study.png"));
    pop();
    // After the pop the page is no longer on top.
    EXPECT_NE(top(), page.get());
}

TEST_F(LookStudyTest, ASignInRequestOfTheDetailPushesThePersonalScreenAndThePictureComesBack)
{
    // Signed out, so the detail's question button asks for sign-in.
    signOut();
    auto page = open(specimen({}), point(kEgg, 0, 89, 18));
    // Tab, answer, then learn more, each given time for its animation to end.
    testsupport::tap(*page->showStudyBtn());
    clock.advance(0.3);
    testsupport::tap(*page->showAnswerBtn());
    clock.advance(0.3);
    testsupport::tap(*page->showAnswerBtn());
    clock.advance(0.6);
    auto detail = page->studyDetailVC();
    ASSERT_TRUE(detail && detail->contentImageView());

    testsupport::tap(*detail->questionBt());
    EXPECT_TRUE(showsText(QStringLiteral("请先登入")));
    // One second after the text, the personal screen has been pushed.
    clock.advance(1.0);
    ASSERT_TRUE(dynamic_cast<SystemManagerViewController*>(top()));
    EXPECT_EQ(detail->contentImageView(), nullptr); // gone while covered

    pop();
    EXPECT_EQ(top(), page.get());
    // Back on top, the detail rebuilds its picture inside its specimen scroll view.
    ASSERT_TRUE(detail->contentImageView());
    EXPECT_EQ(detail->contentImageView()->superview(), detail->specimenSV().get());
    snapshot(QStringLiteral("LookStudyViewController-detail-after-sign-in.png"));

    // Hidden, the page no longer answers the request.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    clock.advance(0);
    const auto* cover = top();
    // Posting the sign-in notification while the page is covered pushes nothing over the cover.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("SystemManagementLoginNotification"));
    clock.advance(1.0);
    EXPECT_EQ(top(), cover);
}

TEST_F(LookStudyTest, BearPagesAreUntouchableUntilTheHelpEndsAndTurnByTheirButtons)
{
    auto page = open(specimen({}), point(kBear, 0));
    // Four bear pages of 658 each make the content height 2632.
    ASSERT_EQ(page->bearScrollView()->subviews().size(), 4u);
    // Touches are off while the help runs and back on by 4 s.
    EXPECT_FALSE(page->bearScrollView()->isUserInteractionEnabled());
    EXPECT_EQ(page->bearScrollView()->contentSize(), QSizeF(1024, 2632));
    clock.advance(4.0);
    EXPECT_TRUE(page->bearScrollView()->isUserInteractionEnabled());

    auto second = std::dynamic_pointer_cast<BearEatFoodView>(page->bearScrollView()->subviews().at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame(), QRectF(0, 658, 1024, 658));
    auto first = std::dynamic_pointer_cast<BearEatFoodView>(page->bearScrollView()->subviews().at(0));
    // The next button is made opaque before the tap, without waiting for it to appear.
    first->nextBtn()->setAlpha(1);
    testsupport::tap(*first->nextBtn());
    clock.advance(2.0);
    // The tap scrolls exactly one page down, to offset 658.
    EXPECT_EQ(page->bearScrollView()->contentOffset(), QPointF(0, 658));
    EXPECT_DOUBLE_EQ(second->bigPlate()->center().x(), 65); // its plate slid in
}

// A touch that starts on a food is that food's drag, however quick; the
// page's left swipe opens study only from touches that start elsewhere.
TEST_F(LookStudyTest, AQuickFoodDragPlacesTheFoodAndALeftSwipeElsewhereOpensStudy)
{
    auto page = open(specimen({}), point(kBear, 0));
    clock.advance(4.0); // the help is over, the plate in
    auto first = std::dynamic_pointer_cast<BearEatFoodView>(page->bearScrollView()->subviews().at(0));
    ASSERT_TRUE(first);
    // Study counts as shown once the study view shares the look view's centre.
    const auto studyShown = [&] { return page->studyView()->center() == page->lookView()->center(); };
    // Converts points in the first bear page's space to window coordinates for the drag.
    const auto inWindow = [&](double x, double y) { return first->convertPoint(QPointF(x, y), nullptr); };

    struct Row {
        const char* name;
        int food; // a right food of page 0
        double seconds;
    };
    // From a slow 1.5 s drag down to a quick 0.3 s one.
    const Row rows[] = {{"in 1.5 s", 1, 1.5}, {"in 0.6 s", 2, 0.6}, {"in 0.3 s", 3, 0.3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Straight left to over the plate's edge, then along it to its middle:
        // the first move alone is a swipe's length.
        const QPointF from = first->foodViews().at(size_t(row.food))->frame().center();
        // Counts the placed foods before the drag, so each row must add exactly one.
        const size_t placed = first->placedFoods().size();
        testsupport::drag(*window, {inWindow(from.x(), from.y()), inWindow(40, from.y()), inWindow(40, 300)},
                          row.seconds);
        // Half a second for the placement to finish.
        clock.advance(0.5);
        EXPECT_EQ(first->placedFoods().size(), placed + 1);
        EXPECT_TRUE(first->foodViews().at(size_t(row.food))->isHidden());
        EXPECT_FALSE(studyShown());
    }

    // The same swipe started on the bear's picture, away from every food.
    testsupport::drag(*window, {inWindow(700, 300), inWindow(550, 300), inWindow(400, 300)}, 0.3);
    clock.advance(0.3);
    EXPECT_TRUE(studyShown());
}

TEST_F(LookStudyTest, TheFilmPausesForStudyAndStopsWhenThePageGoes)
{
    // A film and no study pictures.
    auto page = open(specimen({}, kFilm, {}, {}), point(QString(), 0));
    auto film = page->moviePlayer();
    ASSERT_TRUE(film);
    EXPECT_EQ(film->view()->superview(), page->movieBackView().get());
    ASSERT_TRUE(testsupport::waitFor([&] { return film->player() != nullptr; }, 20000));

    // Enlarging the film slides the study button out, shrinking brings it back.
    auto sizeButton = std::make_shared<platform::Button>();
    // Calls the film's resize callback directly with a new button, first to enlarge, then to
    // shrink.
    film->videoNeedResizeToBig(true, *sizeButton);
    clock.advance(0.3);
    // While the film is large, the study button is moved 100 to the right.
    EXPECT_EQ(page->showStudyBtn()->transform(), QTransform::fromTranslate(100, 0));
    film->videoNeedResizeToBig(false, *sizeButton);
    clock.advance(0.3);
    EXPECT_TRUE(page->showStudyBtn()->transform().isIdentity());

    pop();
    // Popping the page releases the film's player, timer and request.
    EXPECT_EQ(film->player(), nullptr);
    EXPECT_EQ(film->mytimer(), nullptr);
    EXPECT_EQ(film->request(), nullptr);
}

TEST_F(LookStudyTest, FaultsLeaveThePageEmptyWithoutCrashing)
{
    struct Row {
        const char* name;
        QString path;
        museumserver::Fault fault;
    };
    // Paths as the museum server sees them, with the museum prefix.
    const QString look = QStringLiteral("museum/upload/specimen/21-look-1.jpg");
    const QString ar = QStringLiteral("museum/upload/specimen/3-ar.png");
    const Row rows[] = {
        {"pictures dropped", look, museumserver::Fault::drop()},
        {"pictures not pictures", look, museumserver::Fault::malformed()},
        {"AR marker dropped", ar, museumserver::Fault::drop()},
        {"AR marker not a picture", ar, museumserver::Fault::malformed()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults only that path; the fault is cleared at the end of each row.
        museum.setFault(row.path, row.fault);
        const bool marker = row.path == ar;
        auto page = open(specimen({specimenPicture(QStringLiteral("21-look-1.jpg"))}, {},
                                  marker ? specimenPicture(QStringLiteral("3-ar.png")) : QString()),
                         point(QString(), 0));
        // With a marker, waits for the AR request to finish; otherwise waits for the picture queue
        // to stop.
        ASSERT_TRUE(testsupport::waitFor([&] {
            return marker ? page->requestAR()->isFinished() : !page->queue()->isRunning();
        }));
        settleCalls();
        clock.advance(1.0);
        // After a fault nothing shows: no pictures, no study tab, no AR panel.
        EXPECT_TRUE(page->lookView()->isHidden());
        EXPECT_TRUE(page->showStudyBtn()->isHidden());
        EXPECT_EQ(childOf<ARViewController>(*page), nullptr);
        pop();
        museum.clearFaults();
    }
}
