/*
 * Checks PugongyingView, a card built from a frame and a type, with type 0 for the carousel host
 * and 1 for the quiz and ranking hosts, and filled through setItem with a learn-book sheet. The
 * tests cover the layout per frame and type, which labels show for a given score, the theme
 * pictures picked from the sheet's name, time formatting, the counting clock on the virtual clock,
 * which cards answer taps, and the sway animation's pause and resume. scoreCard builds a type-1
 * card with its own score and time, then fills it with a sheet whose score and time differ, so the
 * tests can see that the card's own values win.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "study/PugongyingView.h"

#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

// Builds a sheet with id 1; by default it has no score and its used time reads "(null)".
LearnBookItemPtr sheet(const QString& name, model::Value score = {}, const QString& usedTime = QStringLiteral("(null)"))
{
    auto item = std::make_shared<LearnBookItem>();
    item->setName(name);
    item->setSid(model::Value(1));
    item->setScore(score);
    item->setUsedTime(usedTime);
    return item;
}

class PugongyingViewTest : public ::testing::Test {
protected:
    std::shared_ptr<PugongyingView> scoreCard(qint64 score = 0, qint64 time = 0)
    {
        // The card's own score and time are set at construction; the sheet's 99 and "999" must not
        // show on it.
        auto card = std::make_shared<PugongyingView>(QRectF(20, 145, 215, 450), 1, score, time);
        card->setItem(sheet(QStringLiteral("起源之谜学习单"), model::Value(99), QStringLiteral("999")));
        return card;
    }

    // A virtual clock, so the tests move time by hand.
    testsupport::VirtualClock clock;
};

} // namespace

TEST_F(PugongyingViewTest, TheHostsFramesPlaceTheButtonByType)
{
    struct Case {
        const char* host;
        QRectF card;
        qint64 type;
        double topHeight;
        QRectF button;
    };
    // Frames taken from the hosts; for the quiz, 215 wide gives a button at x 10.75 (5%) that is
    // 193.5 wide (90%), and the ranking's 200 gives 10 and 180. Only x, y and width are compared.
    const Case cases[] = {
        {"carousel", {0, 0, 267, 490}, 0, 338.022, {58.206, 338.022, 150.588, 150.588}},
        {"quiz", {20, 145, 215, 450}, 1, 272.19, {10.75, 256.5, 193.5, 193.5}},
        {"ranking", {0, 172, 200, 434}, 1, 253.2, {10, 254, 180, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        PugongyingView card(c.card, c.type);
        EXPECT_NEAR(card.topImageView()->frame().height(), c.topHeight, 1e-9);
        const QRectF b = card.bottomButton()->frame();
        EXPECT_NEAR(b.x(), c.button.x(), 1e-9);
        EXPECT_NEAR(b.y(), c.button.y(), 1e-9);
        EXPECT_NEAR(b.width(), c.button.width(), 1e-9);
        // The button lies over the picture where they overlap.
        EXPECT_EQ(card.subviews().back(), card.bottomButton());
    }
}

TEST_F(PugongyingViewTest, ACarouselCardAsksForAnswersUntilTheSheetHasAScore)
{
    struct Case {
        const char* name;
        QString sheetName;
        model::Value score;
        QString usedTime;
        bool scored;
        QString scoreText, timeText;
        int theme;
    };
    // A score of 0 or below counts as unscored; a used time of "(null)" or one with no number
    // gives 00:00:00; a name with two theme words takes the earlier one, and a theme of 0 leaves
    // both pictures null.
    const Case cases[] = {
        {"no score", QStringLiteral("起源之谜学习单"), {}, QStringLiteral("(null)"), false, {}, {}, 3},
        {"score 0", QStringLiteral("起源之谜学习单"), model::Value(0), QStringLiteral("40"), false, {}, {}, 3},
        {"below 0", QStringLiteral("起源之谜学习单"), model::Value(-5), QStringLiteral("40"), false, {}, {}, 3},
        {"scored", QStringLiteral("生命长河"), model::Value(85), QStringLiteral("3725"), true, "85分", "01:02:05", 4},
        {"time unknown", QStringLiteral("大地探珍学习单"), model::Value(10), QStringLiteral("(null)"), true, "10分",
         "00:00:00", 10},
        {"time no number", QStringLiteral("大地探珍学习单"), model::Value(10), QStringLiteral("abc"), true, "10分",
         "00:00:00", 10},
        {"two theme words: the earlier row", QStringLiteral("演化之道与生存智慧"), model::Value(20),
         QStringLiteral("61"), true, "20分", "00:01:01", 1},
        {"no theme word", QStringLiteral("恐龙学习单"), model::Value(20), QStringLiteral("61"), true, "20分",
         "00:01:01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PugongyingView card(QRectF(0, 0, 267, 490), 0);
        card.setItem(sheet(c.sheetName, c.score, c.usedTime));
        EXPECT_EQ(card.promptLabel()->isHidden(), c.scored);
        EXPECT_EQ(card.scoreLabel()->isHidden(), !c.scored);
        EXPECT_EQ(card.timeLabel()->isHidden(), !c.scored);
        // The prompt's text is set even while the prompt is hidden.
        EXPECT_EQ(card.promptLabel()->text(), QStringLiteral("请答题"));
        if (c.scored) {
            EXPECT_EQ(card.scoreLabel()->text(), c.scoreText);
            EXPECT_EQ(card.timeLabel()->text(), c.timeText);
        }
        EXPECT_EQ(PugongyingView::themeNumber(c.sheetName), c.theme);
        const platform::Image top = card.topImageView()->image();
        const platform::Image bottom = card.bottomButton()->imageForState(platform::ControlState::Normal);
        EXPECT_EQ(top.isNull(), c.theme == 0);
        EXPECT_EQ(bottom.isNull(), c.theme == 0);
        if (c.theme) {
            EXPECT_EQ(top, platform::Image::named(QStringLiteral("learnbook_top%1.png").arg(c.theme)));
            EXPECT_EQ(bottom, platform::Image::named(QStringLiteral("learnbook_bottom%1.png").arg(c.theme)));
        }
    }
}

TEST_F(PugongyingViewTest, AScoreCardShowsItsOwnScoreAndTimeWithTheDetailPicture)
{
    auto card = scoreCard();
    EXPECT_EQ(card->scoreLabel()->text(), QStringLiteral("0分"));
    EXPECT_EQ(card->timeLabel()->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(card->captionLabel()->text(), QStringLiteral("耗时"));
    // A type-1 card has no prompt, and its bottom button takes no touches.
    EXPECT_EQ(card->promptLabel(), nullptr);
    EXPECT_FALSE(card->bottomButton()->isUserInteractionEnabled());
    EXPECT_EQ(card->bottomButton()->imageForState(platform::ControlState::Normal),
              platform::Image::named(QStringLiteral("learnbook_bottom_detail3.png")));
    card->plusScore(10);
    EXPECT_EQ(card->scoreLabel()->text(), QStringLiteral("10分"));
    card->setItem(card->item()); // filling again keeps the card's own values
    EXPECT_EQ(card->scoreLabel()->text(), QStringLiteral("10分"));
}

TEST_F(PugongyingViewTest, TimesShowHoursMinutesAndSecondsWithoutACap)
{
    // 3725 = 3600 + 2·60 + 5 gives 01:02:05; 360000 s is 100 hours, since the hours do not wrap at
    // 24.
    const std::pair<qint64, const char*> rows[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : rows) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(PugongyingView::timeText(seconds), QString::fromLatin1(text));
    }
}

TEST_F(PugongyingViewTest, TheClockCountsWholeTicksAndOneSecondForAPeriodWithoutATick)
{
    struct Case {
        const char* name;
        std::function<void(PugongyingView&, testsupport::VirtualClock&)> run;
        qint64 time;
    };
    // Every card starts at 25. Stopping before any tick adds one second (26); 3.5 s gives three
    // ticks (28); after a tick, taking back 10 and stopping gives 16 with no extra second;
    // starting and stopping again after two ticks adds the extra second for the new period (27 to
    // 28).
    const Case cases[] = {
        {"stopped before the first tick", [](PugongyingView& c, auto&) {
             c.startCountTime();
             c.stopCountTime();
         }, 26},
        {"three ticks", [](PugongyingView& c, auto& clock) {
             c.startCountTime();
             clock.advance(3.5);
             c.stopCountTime();
         }, 28},
        {"taken back before the first tick, then stopped", [](PugongyingView& c, auto&) {
             c.startCountTime();
             c.minusTime(0);
             c.stopCountTime();
         }, 26},
        {"taken back after a tick", [](PugongyingView& c, auto& clock) {
             c.startCountTime();
             clock.advance(1.0);
             c.minusTime(10);
             c.stopCountTime();
         }, 16},
        {"taken back while stopped", [](PugongyingView& c, auto&) { c.minusTime(10); }, 15},
        {"started again after a stop", [](PugongyingView& c, auto& clock) {
             c.startCountTime();
             clock.advance(2.0);
             c.stopCountTime();
             c.startCountTime();
             c.stopCountTime();
         }, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = scoreCard(0, 25);
        c.run(*card, clock);
        EXPECT_FALSE(card->isCounting());
        EXPECT_EQ(card->currentTime(), c.time);
        EXPECT_EQ(card->timeLabel()->text(), PugongyingView::timeText(c.time));
        // Further time changes nothing, so no timer is left running.
        clock.advance(3.0); // nothing counts any more
        EXPECT_EQ(card->currentTime(), c.time);
    }
}

TEST_F(PugongyingViewTest, ACarouselCardHasNoClockAndAGoneCardLeavesNoneRunning)
{
    PugongyingView card(QRectF(0, 0, 267, 490), 0);
    card.setItem(sheet(QStringLiteral("起源之谜"), model::Value(30), QStringLiteral("65")));
    // A carousel card does not count, and its time label keeps the sheet's 65 s as 00:01:05.
    card.startCountTime();
    EXPECT_FALSE(card.isCounting());
    clock.advance(2.0);
    card.stopCountTime();
    EXPECT_EQ(card.timeLabel()->text(), QStringLiteral("00:01:05"));

    auto counting = scoreCard();
    // Runs pending passes first, so the baseline count leaves them out.
    clock.advance(0); // the labels' own passes
    const int pending = platform::Clock::shared().pendingCount();
    counting->startCountTime();
    // Counting adds one pending clock entry, and destroying the card removes it.
    EXPECT_EQ(platform::Clock::shared().pendingCount(), pending + 1);
    counting.reset();
    EXPECT_EQ(platform::Clock::shared().pendingCount(), pending);
}

TEST_F(PugongyingViewTest, OnlyACarouselCardOpensItsSheet)
{
    platform::Window window;
    window.makeKeyAndVisible();
    auto carouselCard = std::make_shared<PugongyingView>(QRectF(0, 0, 267, 490), 0);
    auto quizCard = std::make_shared<PugongyingView>(QRectF(400, 0, 215, 450), 1);
    for (const auto& card : {carouselCard, quizCard}) {
        card->setItem(sheet(QStringLiteral("起源之谜学习单")));
        window.addSubview(card);
    }
    // Taps before a callback is set do nothing.
    testsupport::tap(*carouselCard->topImageView()); // no callback yet: nothing happens

    std::vector<PugongyingView*> opened;
    for (const auto& card : {carouselCard, quizCard}) {
        // Each callback records its card by raw pointer and checks it gets that card's sheet.
        card->setWillShowQuestion([&opened, raw = card.get()](LearnBookItemPtr item) {
            EXPECT_EQ(item, raw->item());
            opened.push_back(raw);
        });
    }
    testsupport::tap(*carouselCard->topImageView());
    testsupport::tap(*carouselCard->bottomButton());
    testsupport::tap(*quizCard->topImageView());
    testsupport::tap(*quizCard->bottomButton());
    // Only the carousel card's two taps arrive; the quiz card ignores both of its taps.
    EXPECT_EQ(opened, (std::vector<PugongyingView*>{carouselCard.get(), carouselCard.get()}));
}

TEST_F(PugongyingViewTest, TheSwayFreezesAndGoesOnFromWhereItStopped)
{
    auto card = scoreCard();
    // Pausing before any sway leaves no animation on the picture.
    card->pauseBlowFlower(); // nothing to pause
    EXPECT_TRUE(card->topImageView()->animationKeys().empty());
    card->blowFlower();
    clock.advance(0.6);
    card->pauseBlowFlower();
    // The transform frozen at 0.6 s is mid-sway, so it is not the identity.
    const QTransform frozen = card->topImageView()->presentation().transform;
    EXPECT_FALSE(frozen.isIdentity());
    clock.advance(5.0);
    EXPECT_EQ(card->topImageView()->presentation().transform, frozen);
    card->resumeBlowFlower();
    clock.advance(0);
    // The resumed transform goes on from the frozen one; both sides are shifted by 1 because
    // qFuzzyCompare fails for values near zero.
    EXPECT_TRUE(qFuzzyCompare(card->topImageView()->presentation().transform.m12() + 1, frozen.m12() + 1));
    // It turns about the picture's bottom centre, which stays in place.
    const QRectF shown = card->topImageView()->presentationFrame();
    // Maps the bottom centre, taken relative to the picture's centre, through the transform; it
    // staying put shows the turn is about that point.
    const QPointF bottomCentre = card->topImageView()->presentation().transform.map(
        QPointF(0, card->topImageView()->bounds().height() / 2));
    EXPECT_NEAR(bottomCentre.x(), 0, 1e-9);
    EXPECT_NEAR(bottomCentre.y(), card->topImageView()->bounds().height() / 2, 1e-9);
    // The turned picture's frame is wider than its bounds.
    EXPECT_GT(shown.width(), card->topImageView()->bounds().width());
}
