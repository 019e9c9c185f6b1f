/*
 * Tests LearnBookViewController, which asks museum/app/study for the visitor's sheets and stands
 * one card per sheet on a custom carousel wheel. The wheel fades in once the card pictures are
 * decoded. showSheets shows the screen, waits for the list and, if any sheets came, waits for the
 * fade. cardAt digs the PugongyingView out of a carousel item, and sheets builds lists to load
 * without the server. The cases cover the wheel's geometry and fading, opening a sheet's question
 * map, signing in from a card, failed or empty answers that keep what was shown, null fields, and
 * the debug line the wheel writes as it comes to rest.
 */
#include "StudyTestSupport.h"

#include "ConsoleCapture.h"

#include "personal/SystemManagerViewController.h"
#include "study/LearnBookViewController.h"
#include "study/PugongyingView.h"
#include "study/QuestionListViewController.h"

#include "platform/Label.h"

#include <QtMath>

#include <cmath>

namespace {

class LearnBookViewControllerTest : public StudyScreenTest {
protected:
    std::shared_ptr<LearnBookViewController> showSheets()
    {
        auto screen = show(std::make_shared<LearnBookViewController>());
        waitForRequest(screen->request());
        // An empty list leaves the wheel hidden, so there is no fade to wait for.
        if (!screen->datas().isEmpty()) {
            EXPECT_TRUE(wheelFadesIn(*screen));
        }
        return screen;
    }

    // The wheel fades in once its cards' pictures are decoded, on a thread
    // of their own. The fade starts then, which may be after the wait for the
    // list moved the clock, and the wheel takes no touch until it has ended.
    bool wheelFadesIn(const LearnBookViewController& screen)
    {
        // waitFor runs in real time until the decode thread has set the model alpha to 1, that is,
        // until the fade has begun; 0.3 s of virtual time then finishes it, as the drawn alpha
        // shows.
        if (!testsupport::waitFor([&] { return screen.carousel()->alpha() == 1; }))
            return false;
        clock.advance(0.3);
        return screen.carousel()->presentation().alpha == 1;
    }

    static PugongyingView* cardAt(const LearnBookViewController& screen, int index)
    {
        auto item = screen.carousel()->itemViewAtIndex(index);
        // The card is the item's subview tagged 1; the result is null if the carousel has no view
        // for that index, as for a card that has faded out.
        return item ? dynamic_cast<PugongyingView*>(item->viewWithTag(1).get()) : nullptr;
    }

    static QList<LearnBookItemPtr> sheets(int count)
    {
        QList<LearnBookItemPtr> list;
        // Sids run from 1 to count and each name carries its index, so the sheets stay distinct.
        for (int i = 0; i < count; ++i) {
            auto sheet = std::make_shared<LearnBookItem>();
            sheet->setSid(model::Value(i + 1));
            sheet->setName(QStringLiteral("起源之谜%1").arg(i));
            list.append(sheet);
        }
        return list;
    }
};

} // namespace

TEST_F(LearnBookViewControllerTest, TheSheetsStandOnAWheelWithTheFirstInFront)
{
    auto screen = show(std::make_shared<LearnBookViewController>());
    // Hidden before the list arrives.
    EXPECT_DOUBLE_EQ(screen->carousel()->alpha(), 0);
    waitForRequest(screen->request());
    // The signed-in visitor's id goes in the query; a signed-out visitor sends none, as a later
    // case shows.
    EXPECT_EQ(seen("museum/app/study").query, (QMap<QString, QString>{{"userId", "2"}}));
    ASSERT_EQ(screen->datas().size(), 7);
    EXPECT_EQ(screen->carousel()->type(), platform::CarouselType::Custom);
    EXPECT_TRUE(wheelFadesIn(*screen));
    EXPECT_DOUBLE_EQ(screen->carousel()->itemWidth(), 267);

    // Explorer answered the first question of sheet 1 right; the server has
    // no time for the unfinished sheet.
    PugongyingView* first = cardAt(*screen, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->item(), screen->datas()[0]);
    EXPECT_EQ(first->scoreLabel()->text(), QStringLiteral("10分"));
    EXPECT_EQ(first->timeLabel()->text(), QStringLiteral("00:00:00"));
    ASSERT_NE(cardAt(*screen, 1), nullptr);
    EXPECT_FALSE(cardAt(*screen, 1)->promptLabel()->isHidden());

    // Seven sheets: a wheel of seven; the last sheet stands left of the first.
    const double r = 200.25 / std::tan(M_PI / 7);
    const QRectF centre = screen->carousel()->itemViewAtIndex(0)->superview()->frame();
    const QRectF right = screen->carousel()->itemViewAtIndex(1)->superview()->frame();
    const QRectF left = screen->carousel()->itemViewAtIndex(6)->superview()->frame();
    EXPECT_NEAR(centre.center().x(), 512, 1e-6);
    EXPECT_LT(right.width(), centre.width());
    EXPECT_NEAR(right.center().x() - 512, 512 - left.center().x(), 1e-6);
    // The neighbour sits at angle 2π/7, pushed back by r cos(2π/7) − r; w is the perspective
    // divisor, seen from kEyeDistance, that shrinks its x offset of r sin(2π/7).
    const double w = 1 - (r * std::cos(2 * M_PI / 7) - r) / platform::Carousel::kEyeDistance;
    EXPECT_NEAR(right.center().x() - 512, r * std::sin(2 * M_PI / 7) / w, 1e-3);
    // The front card's container is the last subview, so it is drawn over the others.
    EXPECT_EQ(screen->carousel()->subviews().back(), screen->carousel()->itemViewAtIndex(0)->superview()->sharedView());
    snapshot(QStringLiteral("LearnBookViewController-wheel.png"));
}

TEST_F(LearnBookViewControllerTest, CardsTurnOnAWheelLaidOutForAtLeastTwelveSheets)
{
    auto screen = show(std::make_shared<LearnBookViewController>());
    waitForRequest(screen->request());
    struct Row {
        int sheets;
        double offset;
        double x, z; // translation
        double scale;
        double alpha;
    };
    // For 12 sheets at offset 1 the card is turned 2π/12 on a ring of radius 200.25 / tan(π/12) ≈
    // 747.34: x = 747.34 × sin 30° ≈ 373.67 and z = 747.34 × (cos 30° − 1) ≈ −100.12. The 5 and 8
    // rows use 5 and 8 sides the same way, and 40 sheets give the 12-sheet numbers. Scale depends
    // only on the offset. Alpha fits 1 − (|offset| − 0.5) / 3 beyond half a step, which reaches 0
    // at 3.5.
    const Row rows[] = {
        {12, 0, 0, 0, 1, 1},
        {12, 1, 373.67, -100.12, 0.8787, 1 - 0.5 / 3},
        {12, 2, 647.22, -373.67, 0.7082, 0.5},
        {12, -0.5, -193.43, -25.47, 0.9621, 1},
        {5, 1, 262.13, -190.45, 0.8787, 1 - 0.5 / 3},
        {8, 2, 483.45, -483.45, 0.7082, 0.5},
        {40, 1, 373.67, -100.12, 0.8787, 1 - 0.5 / 3}, // no more than 30 round the wheel, at least 12
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 sheets at %2").arg(row.sheets).arg(row.offset).toStdString());
        screen->learnBookItemsLoaded(sheets(row.sheets), true);
        auto& carousel = *screen->carousel();
        // An identity base leaves only the item's own transform; QMatrix4x4 indexes (row, column),
        // so column 3 holds the translation.
        const QMatrix4x4 t = screen->itemTransformForOffset(carousel, row.offset, QMatrix4x4());
        EXPECT_NEAR(t(0, 3), row.x, 0.01);
        EXPECT_NEAR(t(1, 3), 0, 1e-9);
        EXPECT_NEAR(t(2, 3), row.z, 0.01);
        EXPECT_NEAR(t(0, 0), row.scale, 1e-4);
        EXPECT_NEAR(t(1, 1), row.scale, 1e-4);
        EXPECT_NEAR(t(2, 2), 1, 1e-9);
        // The fade, read off the card at that offset.
        carousel.setScrollOffset(-row.offset);
        auto item = carousel.itemViewAtIndex(0);
        ASSERT_NE(item, nullptr);
        EXPECT_NEAR(item->superview()->alpha(), row.alpha, 1e-6);
    }
    screen->learnBookItemsLoaded(sheets(12), true);
    screen->carousel()->setScrollOffset(3.5);
    EXPECT_EQ(screen->carousel()->itemViewAtIndex(0), nullptr); // faded out entirely
}

TEST_F(LearnBookViewControllerTest, ACardOpensTheQuestionMapOfItsSheet)
{
    auto screen = showSheets();
    PugongyingView* card = cardAt(*screen, 0);
    ASSERT_NE(card, nullptr);
    // Tapping the card's top picture pushes the question map for that sheet.
    testsupport::tap(*card->topImageView());
    clock.advance(1.0);
    auto* map = dynamic_cast<QuestionListViewController*>(top());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->nibName(), QStringLiteral("QuestionListViewController"));
    EXPECT_EQ(map->learnBookItem(), screen->datas()[0]);
    EXPECT_EQ(screen->request(), nullptr); // dropped on the way out

    tapBack(); // from the map to the wheel, and from there to the map screen
    EXPECT_EQ(top(), screen.get());
    tapBack();
    EXPECT_EQ(top(), root.get());
}

TEST_F(LearnBookViewControllerTest, AnonymousVisitorsSignInFirstAndComeBackToTheirOwnScores)
{
    // Signed out, the list request carries no userId and every card shows its prompt.
    signOut();
    auto screen = showSheets();
    EXPECT_TRUE(seen("museum/app/study").query.isEmpty());
    ASSERT_EQ(screen->datas().size(), 7);
    PugongyingView* card = cardAt(*screen, 0);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->promptLabel()->isHidden());

    testsupport::tap(*card->bottomButton());
    clock.advance(1.0);
    auto* personal = dynamic_cast<SystemManagerViewController*>(top());
    ASSERT_NE(personal, nullptr);
    EXPECT_FALSE(personal->afterSignIn()); // a sign-in there stays

    // Signing in and coming back reloads the list, now with userId 2, so the first card shows its
    // score and no prompt.
    signIn();
    pop();
    waitForRequest(screen->request());
    EXPECT_EQ(countSeen("museum/app/study"), 2);
    EXPECT_EQ(seen("museum/app/study").query, (QMap<QString, QString>{{"userId", "2"}}));
    EXPECT_EQ(cardAt(*screen, 0)->scoreLabel()->text(), QStringLiteral("10分"));
    EXPECT_TRUE(cardAt(*screen, 0)->promptLabel()->isHidden());
}

TEST_F(LearnBookViewControllerTest, AFailedListLeavesTheScreenAsItWasWithoutAMessage)
{
    struct Case {
        const char* name;
        museumserver::Fault fault;
    };
    const Case cases[] = {
        {"refused", museumserver::Fault::withCode(-5, QStringLiteral("维护中"))},
        {"not JSON", museumserver::Fault::malformed()},
        {"dropped", museumserver::Fault::drop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each fault goes on the list endpoint; the screen must stay empty, hidden and without any
        // message.
        museum.setFault("museum/app/study", c.fault);
        auto screen = showSheets();
        EXPECT_TRUE(screen->datas().isEmpty());
        EXPECT_DOUBLE_EQ(screen->carousel()->alpha(), 0);
        EXPECT_EQ(screen->carousel()->numberOfItems(), 0);
        EXPECT_TRUE(messages(screen->view().get()).empty());
        EXPECT_TRUE(messages().empty());

        // With sheets already shown, a failed reload shows them again.
        museum.clearFaults();
        pop();
        // The same screen is pushed again, and it requests the list anew each time it appears.
        navigation->pushViewController(screen, false);
        waitForRequest(screen->request());
        ASSERT_EQ(screen->datas().size(), 7);
        EXPECT_TRUE(wheelFadesIn(*screen));
        museum.setFault("museum/app/study", c.fault);
        pop();
        navigation->pushViewController(screen, false);
        // The wheel hides as the screen appears again, before any answer comes.
        EXPECT_DOUBLE_EQ(screen->carousel()->alpha(), 0);
        waitForRequest(screen->request());
        // The failed reload keeps the seven sheets from before and fades the wheel back in.
        EXPECT_EQ(screen->datas().size(), 7);
        EXPECT_TRUE(wheelFadesIn(*screen));
        EXPECT_NE(cardAt(*screen, 0), nullptr);
        EXPECT_TRUE(messages().empty());
        museum.clearFaults();
        pop();
    }

    // An empty answer is no answer either.
    auto screen = showSheets();
    // Hiding the wheel by hand shows that the empty load is what fades it back in, while the seven
    // sheets stay.
    screen->carousel()->setAlpha(0);
    screen->learnBookItemsLoaded({}, true);
    EXPECT_TRUE(wheelFadesIn(*screen));
    EXPECT_EQ(screen->datas().size(), 7);
}

TEST_F(LearnBookViewControllerTest, SheetsOfNothingButNullsShowBlankCards)
{
    // Every field the server sends is null; cards 0, 1 and 6, the front card and both its
    // neighbours, must show no picture, a prompt and no literal null.
    museum.setFault("museum/app/study", museumserver::Fault::nulls());
    auto screen = showSheets();
    ASSERT_EQ(screen->datas().size(), 7);
    for (int i : {0, 1, 6}) {
        SCOPED_TRACE(i);
        PugongyingView* card = cardAt(*screen, i);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->topImageView()->image().isNull());
        EXPECT_FALSE(card->promptLabel()->isHidden());
        EXPECT_FALSE(card->scoreLabel()->text().contains(QStringLiteral("null")));
    }
}

// The line is a debug trace: the console shows it only when asked to.
TEST_F(LearnBookViewControllerTest, TheWheelTurnsToRestOnASheetAndSaysSoOncePerCard)
{
    auto screen = showSheets();
    testsupport::ConsoleCapture console;
    // A 300-point leftward pan over 3 s in 30 steps, followed by the longest deceleration, brings
    // the wheel to rest exactly on the next sheet.
    testsupport::pan(*screen->carousel(), QPointF(-300, 0), 3.0, 30);
    clock.advance(platform::Carousel::kMaxDecelerationDuration);
    EXPECT_EQ(screen->carousel()->currentItemIndex(), 1);
    EXPECT_DOUBLE_EQ(screen->carousel()->scrollOffset(), 1);
    // With the debug category off, no line reaches the capture.
    EXPECT_TRUE(console.of(QStringLiteral("museum.study.learnbook")).empty());

    console.setFilterRules(QStringLiteral("museum.study.learnbook.debug=true"));
    testsupport::pan(*screen->carousel(), QPointF(-300, 0), 3.0, 30);
    clock.advance(platform::Carousel::kMaxDecelerationDuration);
    EXPECT_EQ(screen->carousel()->currentItemIndex(), 2);
    const auto lines = console.of(QStringLiteral("museum.study.learnbook"));
    // One line for each visible card as the wheel comes to rest, each a debug message with the
    // same text.
    EXPECT_EQ(lines.size(), screen->carousel()->visibleItemViews().size());
    for (const auto& line : lines) {
        EXPECT_EQ(line.type, QtDebugMsg);
        EXPECT_EQ(line.text, QStringLiteral("start----------"));
    }
}
