/*
 * Exercises the quiz screen end to end: a fixture built on StudyScreenTest loads a sheet's
 * questions, shows the controller and waits for its first score request, so every test starts with
 * filled badges and card. Tests then tap options, badges and alert buttons and advance the
 * fixture's clock to drive the per-question badge clocks and the card's running total. They read
 * results back from the museum server's recorded requests, the visible alerts and the text HUDs.
 * Server faults (delay, malformed, drop, nulls, error codes) check the failure paths. A separate
 * test paints the right/wrong alert card's label and compares it with a label given explicit line
 * breaks.
 */
#include "StudyTestSupport.h"

#include "study/OptionView.h"
#include "study/PugongyingView.h"
#include "study/QuestionDetailCell.h"
#include "study/QuestionDetailViewController.h"
#include "study/ScoreView.h"

#include "platform/AlertView.h"
#include "platform/Button.h"
#include "platform/CustomAlertView.h"

#include <QPainter>

namespace {

// Shared helpers for opening the screen and reading its state; each helper either returns a value
// or asserts, and none advances the clock except pressAlertButton.
class QuestionDetailViewControllerTest : public StudyScreenTest {
protected:
    // Loads the sheet's questions for the current user; run blocks until the callback fires and
    // hands back the value with a success flag. A failed load fails the test but still returns
    // whatever list came back, possibly empty.
    QList<QuestionItemPtr> questions(qint64 sheetId)
    {
        const auto [list, ok] = run<QList<QuestionItemPtr>>([&](auto cb) {
            return DataManager::loadQuestionItemsForLearnBookID(model::Value(sheetId), DataManager::getUser(), cb);
        });
        EXPECT_TRUE(ok);
        return list;
    }

    // Opens the quiz on question `index` of the sheet, in answer mode unless resultMode is set.
    std::shared_ptr<QuestionDetailViewController> openQuiz(qint64 sheetId, int index, bool resultMode = false)
    {
        auto quiz = std::make_shared<QuestionDetailViewController>(QStringLiteral("QuestionDetailViewController"),
                                                                   questions(sheetId), sheet(sheetId), index,
                                                                   resultMode);
        show(quiz);
        // Waiting for the score reply here means badges and card already show the server's points
        // and seconds when the test begins asserting.
        waitForRequest(quiz->scoreRequest());
        return quiz;
    }

    // The page cell at row `index` of section 0; dynamic_pointer_cast yields null when no such
    // cell is loaded or it is another type.
    std::shared_ptr<QuestionDetailCell> page(QuestionDetailViewController& quiz, int index)
    {
        return std::dynamic_pointer_cast<QuestionDetailCell>(
            quiz.collectionView()->cellForItemAtIndexPath(platform::IndexPath::forRow(index, 0)));
    }

    // Taps an option of the page in view and waits for the answer to be
    // handled, and for the badge's new score that an accepted answer asks
    // for: its overlay takes every touch until it has come.
    void choose(QuestionDetailViewController& quiz, int index, const QString& letter)
    {
        auto cell = page(quiz, index);
        ASSERT_NE(cell, nullptr);
        auto option = cell->optionForLetter(letter);
        ASSERT_NE(option, nullptr);
        // Both requests are captured before the tap so that only a newly started request is
        // awaited; a refused tap leaves them unchanged and nothing is waited for.
        const auto before = quiz.postRequest();
        const auto scoreBefore = quiz.scoreRequest();
        testsupport::tap(*option);
        if (quiz.postRequest() != before)
            waitForRequest(quiz.postRequest());
        if (quiz.scoreRequest() != scoreBefore)
            waitForRequest(quiz.scoreRequest());
    }

    // The most recently shown custom alert, or null when none is visible.
    std::shared_ptr<platform::CustomAlertView> alert() const
    {
        const auto shown = platform::CustomAlertView::visibleAlerts();
        return shown.empty() ? nullptr : shown.back();
    }
    // Returns the first Label found among the alert container's subviews, or an empty string if
    // there is none.
    static QString alertText(const platform::CustomAlertView& shown)
    {
        for (const auto& view : shown.containerView()->subviews()) {
            if (auto label = std::dynamic_pointer_cast<platform::Label>(view))
                return label->text();
        }
        return {};
    }
    // The one-second advance after the tap lets the alert close and the screen move on before the
    // test checks it.
    void pressAlertButton(int index)
    {
        auto shown = alert();
        ASSERT_NE(shown, nullptr);
        testsupport::tap(*shown->buttonAtIndex(index));
        clock.advance(1.0);
    }

    // The answers the museum got, as "question:answer:usedTime".
    QStringList submitted() const
    {
        QStringList out;
        for (const auto& r : museum.requests()) {
            // Only POSTs to a question path count; section('/', 4, 4) takes the fifth segment, so
            // "museum/app/study/questions/4" with answer B and usedTime 1 becomes "4:B:1".
            if (r.path.startsWith("museum/app/study/questions/") && r.method == "POST") {
                // Every submission must carry the fixture user's id.
                EXPECT_EQ(r.form.value("userId"), QStringLiteral("2"));
                out << r.path.section('/', 4, 4) + ":" + r.form.value("answer") + ":" + r.form.value("usedTime");
            }
        }
        return out;
    }

    // The short messages showing over the quiz.
    static std::vector<QString> notes(const QuestionDetailViewController& quiz)
    {
        std::vector<QString> texts;
        // Only text-mode HUDs that are still showing are collected; other HUD modes are skipped.
        for (const auto& hud : platform::ProgressHUD::allHUDsForView(quiz.viewIfLoaded())) {
            if (hud->mode() == platform::ProgressHUD::Text && hud->isShowing())
                texts.push_back(hud->labelText());
        }
        return texts;
    }

    // Joins score and time with a space, e.g. "10分 00:12".
    static QString badgeText(const ScoreView& badge)
    {
        return badge.scoreLabel()->text() + " " + badge.timeLabel()->text();
    }
};

} // namespace

TEST_F(QuestionDetailViewControllerTest, OpensOnThePickedQuestionWithItsClocksRunning)
{
    // Explorer answered questions 1 (right, 12 s) and 2 (wrong, 20 s) of sheet 1.
    auto quiz = openQuiz(1, 2);
    // Sheet 1 holds three questions, so three badges.
    ASSERT_EQ(quiz->scoreViews().size(), 3u);
    EXPECT_DOUBLE_EQ(quiz->collectionView()->alpha(), 1);
    // Pages are 1024 wide, so question index 2 sits at x = 2 × 1024 = 2048.
    EXPECT_EQ(quiz->collectionView()->contentOffset(), QPointF(2 * 1024, 0));
    EXPECT_EQ(quiz->currentIndex(), 2);
    EXPECT_EQ(quiz->currentScoreView(), quiz->scoreViews()[2].get());
    EXPECT_TRUE(quiz->scoreViews()[2]->isSelected());
    EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("10分 00:12"));
    EXPECT_EQ(badgeText(*quiz->scoreViews()[1]), QStringLiteral("0分 00:20"));
    // The card totals the answered questions: 10 + 0 points and 12 + 20 = 32 seconds.
    EXPECT_EQ(quiz->puView()->scoreLabel()->text(), QStringLiteral("10分"));
    EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:32"));
    // Badges are 82 square and 85 apart from x = 87, so the third starts at 87 + 2 × 85 = 257.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(quiz->scoreViews()[size_t(i)]->frame(), QRectF(87 + i * 85, 640, 82, 82));

    // Only the current question's badge counts, and the card adds those 3 seconds to its 32,
    // giving 35.
    clock.advance(3.0);
    EXPECT_EQ(badgeText(*quiz->scoreViews()[2]), QStringLiteral("0分 00:03"));
    EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:35"));
    EXPECT_EQ(page(*quiz, 2)->indexLabel()->text(), QStringLiteral("3/3"));
}

TEST_F(QuestionDetailViewControllerTest, AnAnswerSendsTheSecondsOnItsQuestionAtLeastOne)
{
    auto quiz = openQuiz(2, 0);
    // Answered before any tick, yet the sent time is 1: a question never reports zero seconds.
    choose(*quiz, 0, "B"); // right, before the first tick
    EXPECT_EQ(submitted(), QStringList{"4:B:1"});
    EXPECT_TRUE(quiz->questionItems()[0]->isFinished());
    EXPECT_EQ(quiz->questionItems()[0]->myAnswerNumber(), QStringLiteral("B"));
    EXPECT_TRUE(page(*quiz, 0)->optionViewB()->isRight());
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertText(*alert()), QStringLiteral("恭喜您，选择正确！"));
    EXPECT_EQ(alert()->buttonAtIndex(0)->currentTitle(), QStringLiteral("下一题"));
    // The accepted answer triggers a score reload that puts the 10 points and the 1 second on the
    // badge.
    waitForRequest(quiz->scoreRequest());
    EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("10分 00:01"));
    EXPECT_EQ(quiz->puView()->scoreLabel()->text(), QStringLiteral("10分"));
    snapshot(QStringLiteral("QuestionDetailViewController-right.png"));

    // The alert's "next" button moves to index 1 and scrolls one page, to x = 1024.
    pressAlertButton(0);
    EXPECT_EQ(quiz->currentIndex(), 1);
    EXPECT_EQ(quiz->collectionView()->contentOffset(), QPointF(1024, 0));
    clock.advance(5.0);
    // The sent 6 seconds are the 1 s of pressAlertButton's advance plus these 5.
    choose(*quiz, 1, "A"); // wrong, after five ticks
    EXPECT_EQ(submitted(), (QStringList{"4:B:1", "5:A:6"}));
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alertText(*alert()), QStringLiteral("选择错误，\n请继续努力哦！"));
    EXPECT_TRUE(page(*quiz, 1)->optionViewC()->isRight());
    EXPECT_FALSE(page(*quiz, 1)->optionViewA()->isRight());
    pressAlertButton(0);

    // Back on the first page: its right option is green, its clock stays.
    testsupport::tap(*quiz->scoreViews()[0]);
    clock.advance(1.0);
    EXPECT_EQ(quiz->currentIndex(), 0);
    // An answered question's badge and the card stay still when the page is revisited.
    EXPECT_FALSE(quiz->scoreViews()[0]->isCounting());
    EXPECT_FALSE(quiz->puView()->isCounting());
    snapshot(QStringLiteral("QuestionDetailViewController-page.png"));
}

TEST_F(QuestionDetailViewControllerTest, AQuestionLeftUnansweredCountsNothing)
{
    struct Case {
        const char* name;
        bool swipe;
    };
    // Question index 3 is left unanswered in two ways: by tapping the next badge and by swiping.
    for (const Case& c : {Case{"badge tap", false}, Case{"swipe", true}}) {
        SCOPED_TRACE(c.name);
        auto quiz = openQuiz(6, 3);
        // Sheet 6 starts with nothing answered, so the card reads zero.
        EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:00"));
        clock.advance(12.0);
        EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:12"));
        if (c.swipe) {
            // A 600-point leftward drag over 0.3 s in six steps is enough to page forward exactly
            // one question.
            testsupport::pan(*quiz->collectionView(), QPointF(-600, 0), 0.3, 6);
        } else {
            testsupport::tap(*quiz->scoreViews()[4]);
        }
        clock.advance(0.5); // the page has settled; no second has passed on the new question
        EXPECT_EQ(quiz->currentIndex(), 4);
        EXPECT_EQ(quiz->collectionView()->contentOffset(), QPointF(4 * 1024, 0));
        // Leaving unanswered resets the old badge to 00:00 and stops it.
        EXPECT_EQ(badgeText(*quiz->scoreViews()[3]), QStringLiteral("0分 00:00"));
        EXPECT_FALSE(quiz->scoreViews()[3]->isCounting());
        EXPECT_TRUE(quiz->scoreViews()[4]->isSelected());
        // The card went back by 12 s and counts the new question from there.
        EXPECT_EQ(quiz->puView()->currentTime(), 0);
        clock.advance(1.0);
        EXPECT_EQ(quiz->puView()->currentTime(), 1);
        EXPECT_EQ(badgeText(*quiz->scoreViews()[4]), QStringLiteral("0分 00:01"));

        // Its own badge changes nothing.
        testsupport::tap(*quiz->scoreViews()[4]);
        clock.advance(1.0);
        EXPECT_EQ(badgeText(*quiz->scoreViews()[4]), QStringLiteral("0分 00:02"));
        EXPECT_TRUE(quiz->scoreViews()[4]->isCounting());
        pop();
    }
}

TEST_F(QuestionDetailViewControllerTest, AnAnsweredQuestionIsNotSentAgain)
{
    auto quiz = openQuiz(1, 2);
    // Index 0 of sheet 1 was already answered, so the tap below must be refused.
    testsupport::tap(*quiz->scoreViews()[0]);
    clock.advance(1.0);
    choose(*quiz, 0, "A");
    EXPECT_TRUE(submitted().isEmpty());
    // A refused tap shows only a text note: no alert and no submission.
    EXPECT_EQ(notes(*quiz), std::vector<QString>{QStringLiteral("您已经回答过该题目")});
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(QuestionDetailViewControllerTest, TheNextQuestionIsTheFirstUnansweredOneAfterThis)
{
    // Questions 1 and 10 of sheet 6 answered.
    auto all = questions(6);
    // Indices 0 and 9 are answered on the server before the quiz opens, so it sees them as
    // finished.
    for (int i : {0, 9}) {
        all[i]->setMyAnswerNumber(QStringLiteral("A"));
        all[i]->setUsedTime(QStringLiteral("5"));
        run<bool>([&](auto cb) { return DataManager::postUserAnswerForQuestionItem(all[i], DataManager::getUser(), cb); });
    }
    // Drops the setup posts from the server's record.
    museum.clearRequests();
    struct Case {
        int start;
        int next;
    };
    // From 8 the search skips the answered 9, wraps past the answered 0 and lands on 1; from 4 it
    // is simply 5.
    for (const Case& c : {Case{8, 1}, Case{4, 5}}) {
        SCOPED_TRACE(c.start);
        auto quiz = openQuiz(6, c.start);
        choose(*quiz, c.start, "B");
        ASSERT_NE(alert(), nullptr);
        pressAlertButton(0);
        EXPECT_EQ(quiz->currentIndex(), c.next);
        // The question moved to starts counting at once.
        EXPECT_TRUE(quiz->scoreViews()[size_t(c.next)]->isCounting());
        pop();
    }
}

TEST_F(QuestionDetailViewControllerTest, TheLastAnswerEndsWithTheAchievementAndTheFinishAlert)
{
    auto quiz = openQuiz(1, 2);
    std::vector<qint64> finished;
    // The callback receives the index of each question answered.
    quiz->setDidFinishOneQuestion([&](qint64 index) { finished.push_back(index); });
    clock.advance(2.0);
    // The achievement comes once the answer is handled and the clock stands still.
    museum.setFault("museum/app/study/statistics", museumserver::Fault::delay(300));
    choose(*quiz, 2, "A");
    EXPECT_EQ(finished, std::vector<qint64>{2});
    EXPECT_EQ(alert(), nullptr); // no answer alert for the last one
    // waitFor polls until the achievement overlay is fully opaque.
    ASSERT_TRUE(testsupport::waitFor([&] { return quiz->myContentView()->alpha() == 1; }));
    // The finish request carries only the user id; statistics adds the sheet id.
    EXPECT_EQ(seen("museum/app/study/1/finished").query, (QMap<QString, QString>{{"userId", "2"}}));
    EXPECT_EQ(seen("museum/app/study/statistics").query, (QMap<QString, QString>{{"userId", "2"}, {"id", "1"}}));
    EXPECT_EQ(quiz->square()->image(), platform::Image::named("sanjiaolong.png"));
    EXPECT_EQ(quiz->myContentView()->frame(), QRectF(0, 110, 1024, 658));
    // The square starts at zero size and grows from there.
    EXPECT_EQ(quiz->square()->presentationFrame().size(), QSizeF(0, 0));

    // A negative scale or alpha marks a moment mid-animation, where only the direction is checked:
    // scale above 0 or alpha below 1.
    struct Moment {
        double at; // seconds after the achievement showed
        double scale, alpha;
        bool alertShown;
    };
    double now = 0;
    // Timeline: growing at 0.25 s, full size at 0.5, held until 3, fading at 3.25, gone by 3.55
    // with the finish alert up.
    for (const Moment& m : {Moment{0.25, -1, 1, false}, Moment{0.5, 1, 1, false}, Moment{3.0, 1, 1, false},
                            Moment{3.25, 1, -1, false}, Moment{3.55, 1, 0, true}}) {
        SCOPED_TRACE(m.at);
        // Advances by the difference so each moment's time is measured from when the achievement
        // showed.
        clock.advance(m.at - now);
        now = m.at;
        const auto shown = quiz->square()->presentation();
        if (m.scale >= 0) {
            EXPECT_NEAR(shown.transform.m11(), m.scale, 1e-9);
        } else {
            EXPECT_GT(shown.transform.m11(), 0);
        }
        if (m.alpha >= 0) {
            EXPECT_NEAR(shown.alpha, m.alpha, 1e-9);
        } else {
            EXPECT_LT(shown.alpha, 1);
        }
        EXPECT_EQ(alert() != nullptr, m.alertShown);
        if (m.at == 0.5) {
            EXPECT_TRUE(testsupport::writeSnapshot(*window, "QuestionDetailViewController-achievement.png"));
        }
    }
    EXPECT_EQ(alertText(*alert()), QStringLiteral("恭喜您，完成答题！"));
    EXPECT_EQ(alert()->buttonAtIndex(0)->currentTitle(), QStringLiteral("再来一次"));
    EXPECT_EQ(alert()->buttonAtIndex(1)->currentTitle(), QStringLiteral("查看排名"));
    // The sheet as the server has it now: 20 points in 12 + 20 + 2 seconds.
    EXPECT_EQ(quiz->puView()->item()->usedTime(), QStringLiteral("34"));
    // With every question answered the card's clock stands still.
    EXPECT_FALSE(quiz->puView()->isCounting());
}

TEST_F(QuestionDetailViewControllerTest, TheFinishAlertLeadsToTheRankingOrStartsAgain)
{
    struct Case {
        const char* name;
        int button;
        bool rankHandler;
    };
    // Button 1 leads to the ranking, with and without a handler set; button 0 starts again.
    for (const Case& c : {Case{"ranking", 1, true}, Case{"ranking, nobody listening", 1, false},
                          Case{"again", 0, true}}) {
        SCOPED_TRACE(c.name);
        // The reset returns the server to its starting data, so sheet 5 is unanswered in each
        // case.
        museum.reset();
        auto quiz = openQuiz(5, 0);
        std::vector<QString> calls;
        if (c.rankHandler)
            quiz->setNeedShowRank([&] { calls.push_back(top() == quiz.get() ? "rank over the quiz" : "rank"); });
        quiz->setNeedReAnswer([&] { calls.push_back("again"); });
        choose(*quiz, 0, "B");
        pressAlertButton(0);
        choose(*quiz, 1, "A");
        ASSERT_TRUE(testsupport::waitFor([&] { return quiz->myContentView()->alpha() == 1; }));
        // Four seconds after the overlay shows, past the 3.55 s fade, the finish alert is up.
        clock.advance(4.0);
        ASSERT_NE(alert(), nullptr);
        testsupport::tap(*alert()->buttonAtIndex(c.button));
        if (c.button == 1) {
            EXPECT_EQ(top(), root.get()); // popped at once, without a slide
            EXPECT_EQ(calls, c.rankHandler ? std::vector<QString>{"rank"} : std::vector<QString>{});
            continue;
        }
        // Starting again sends a reAnswer request, then rebuilds the screen from zero.
        waitForRequest(quiz->reAnswerRequest());
        EXPECT_EQ(seen("museum/app/study/5/reAnswer").query, (QMap<QString, QString>{{"userId", "2"}}));
        EXPECT_EQ(calls, std::vector<QString>{"again"});
        EXPECT_EQ(top(), quiz.get());
        EXPECT_EQ(quiz->currentIndex(), 0);
        ASSERT_EQ(quiz->scoreViews().size(), 2u);
        for (const auto& q : quiz->questionItems())
            EXPECT_FALSE(q->isFinished());
        EXPECT_EQ(badgeText(*quiz->scoreViews()[1]), QStringLiteral("0分 00:00"));
        EXPECT_EQ(quiz->puView()->scoreLabel()->text(), QStringLiteral("0分"));
        EXPECT_DOUBLE_EQ(quiz->myContentView()->alpha(), 0);
        clock.advance(1.0);
        EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("0分 00:01"));
        EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:01"));
        // The old badges, card and overlay are gone.
        int badges = 0;
        // Counting ScoreView subviews proves the old badges were removed rather than stacked: one
        // per question, two in all.
        for (const auto& view : quiz->view()->subviews())
            badges += dynamic_cast<ScoreView*>(view.get()) ? 1 : 0;
        EXPECT_EQ(badges, 2);
        EXPECT_FALSE(page(*quiz, 0)->optionViewB()->isRight());
    }
}

TEST_F(QuestionDetailViewControllerTest, ARefusedAnswerStartsTheQuestionAgain)
{
    auto quiz = openQuiz(2, 0);
    // Every question post is answered with error code -5.
    museum.setFault("museum/app/study/questions/*", museumserver::Fault::withCode(-5, QStringLiteral("维护中")));
    clock.advance(4.0);
    choose(*quiz, 0, "B");
    // A refused answer shows a plain AlertView with tag 1 instead of the custom card.
    const auto alerts = platform::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->tag(), 1);
    EXPECT_EQ(alerts[0]->title(), QStringLiteral("提交答案失败"));
    EXPECT_EQ(alerts[0]->message(), QStringLiteral("点击“开始答题”按钮从新开始答题"));
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("开始答题"));
    EXPECT_FALSE(quiz->questionItems()[0]->isFinished());
    // The failure produces no other messages besides this alert.
    EXPECT_TRUE(messages().empty());
    clock.advance(3.0); // nothing counts while the alert shows
    EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:04"));

    testsupport::tap(*alerts[0]->buttonAtIndex(0));
    // 2.2 s is two whole ticks; both clocks read 2 because the 4 seconds before the failure were
    // dropped.
    clock.advance(2.2);
    // Both clocks start again together; the card shows the running seconds.
    EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("0分 00:02"));
    EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:02"));

    museum.clearFaults();
    choose(*quiz, 0, "B");
    // Only the seconds since the restart are sent.
    EXPECT_EQ(submitted().last(), QStringLiteral("4:B:2"));
    EXPECT_TRUE(quiz->questionItems()[0]->isFinished());
    EXPECT_EQ(quiz->puView()->timeLabel()->text(), QStringLiteral("00:00:02"));
    // Leaving the next question unanswered takes back only its own seconds.
    pressAlertButton(0);
    clock.advance(3.0);
    testsupport::tap(*quiz->scoreViews()[3]);
    clock.advance(0.5);
    // The card's 2 seconds remain; the 1 s from pressAlertButton plus these 3 spent on the skipped
    // question were taken back.
    EXPECT_EQ(quiz->puView()->currentTime(), 2);
}

TEST_F(QuestionDetailViewControllerTest, FailedReloadsLeaveTheScreenAsItWas)
{
    // The scores cannot be loaded: the pages stay hidden.
    museum.setFault("museum/app/study/2/usedTimeList", museumserver::Fault::malformed());
    auto hidden = openQuiz(2, 0);
    EXPECT_DOUBLE_EQ(hidden->collectionView()->alpha(), 0);
    EXPECT_TRUE(hidden->scoreViews().empty());
    EXPECT_TRUE(messages().empty());
    pop();

    // Loaded, but the reload after an answer fails: the badge keeps the
    // device's seconds and no score.
    museum.clearFaults();
    auto quiz = openQuiz(2, 0);
    // From here every score reload fails with a dropped connection.
    museum.setFault("museum/app/study/2/usedTimeList", museumserver::Fault::drop());
    clock.advance(3.0);
    choose(*quiz, 0, "B");
    waitForRequest(quiz->scoreRequest());
    // The badge keeps the 3 seconds counted on the device and shows no points.
    EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("0分 00:03"));
    EXPECT_EQ(quiz->puView()->scoreLabel()->text(), QStringLiteral("0分"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(QuestionDetailViewControllerTest, NoAchievementMeansNoFinishAndAllClocksStopped)
{
    // The finish request answers with null values, so no achievement follows.
    museum.setFault("museum/app/study/5/finished", museumserver::Fault::nulls());
    auto quiz = openQuiz(5, 0);
    choose(*quiz, 0, "B");
    pressAlertButton(0);
    choose(*quiz, 1, "A");
    // No statistics request, no overlay, no alert, and every clock stopped even 5 s later.
    waitForRequest(quiz->postFinishRequest());
    clock.advance(5.0);
    EXPECT_DOUBLE_EQ(quiz->myContentView()->alpha(), 0);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(countSeen("museum/app/study/statistics"), 0);
    for (const auto& badge : quiz->scoreViews())
        EXPECT_FALSE(badge->isCounting());
    EXPECT_FALSE(quiz->puView()->isCounting());
}

TEST_F(QuestionDetailViewControllerTest, ResultModeRunsNoClockAndOnlyLooks)
{
    answerAll(3, true);
    // Index 1 is asked for, but result mode opens on the first question.
    auto quiz = openQuiz(3, 1, true);
    EXPECT_TRUE(quiz->justShowResult());
    EXPECT_EQ(quiz->currentIndex(), 0);
    EXPECT_TRUE(quiz->scoreViews()[0]->isSelected());
    EXPECT_EQ(quiz->collectionView()->contentOffset(), QPointF(0, 0));
    clock.advance(3.0);
    for (const auto& badge : quiz->scoreViews())
        EXPECT_FALSE(badge->isCounting());
    EXPECT_FALSE(quiz->puView()->isCounting());
    // The badge shows the stored score and time; nothing counts in result mode.
    EXPECT_EQ(badgeText(*quiz->scoreViews()[0]), QStringLiteral("10分 00:07"));
    EXPECT_TRUE(page(*quiz, 0)->optionViewA()->isRight());

    testsupport::tap(*quiz->scoreViews()[1]);
    clock.advance(1.0);
    EXPECT_EQ(quiz->currentIndex(), 1);
    EXPECT_TRUE(quiz->scoreViews()[1]->isSelected());
    EXPECT_FALSE(quiz->scoreViews()[1]->isCounting());
    // Choosing here is refused just as for an answered question.
    choose(*quiz, 1, "B");
    EXPECT_TRUE(submitted().isEmpty());
    EXPECT_EQ(notes(*quiz), std::vector<QString>{QStringLiteral("您已经回答过该题目")});
}

TEST_F(QuestionDetailViewControllerTest, LeavingStopsEveryClockAndCancelsTheRequests)
{
    auto quiz = openQuiz(6, 0);
    // The delay keeps the answer post in flight when the back button is tapped.
    museum.setFault("museum/app/study/questions/*", museumserver::Fault::delay(300));
    clock.advance(2.0);
    testsupport::tap(*page(*quiz, 0)->optionViewA()); // its answer is on the way
    ASSERT_NE(quiz->postRequest(), nullptr);
    tapBack();
    EXPECT_EQ(top(), root.get());
    // Leaving clears both requests and stops every clock.
    EXPECT_EQ(quiz->postRequest(), nullptr);
    EXPECT_EQ(quiz->scoreRequest(), nullptr);
    for (const auto& badge : quiz->scoreViews())
        EXPECT_FALSE(badge->isCounting());
    EXPECT_FALSE(quiz->puView()->isCounting());
    // The condition never holds; this only waits 500 ms, past the delayed reply, so a late reply
    // would have had time to show an alert.
    testsupport::waitFor([] { return false; }, 500);
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(QuestionDetailViewControllerTest, TwelveQuestionsAndAnswerlessOnesDoNoHarm)
{
    // Sheet 7 has twelve questions; the quiz opens on the last.
    auto quiz = openQuiz(7, 11);
    ASSERT_EQ(quiz->scoreViews().size(), 12u);
    // The eleventh and twelfth badges share the first two places.
    EXPECT_EQ(quiz->scoreViews()[10]->frame(), quiz->scoreViews()[0]->frame());
    EXPECT_TRUE(quiz->scoreViews()[11]->isCounting());
    EXPECT_EQ(page(*quiz, 11)->indexLabel()->text(), QStringLiteral("12/12"));
    pop();

    // A question with only an sid set, no options or answer.
    auto bare = std::make_shared<QuestionItem>();
    bare->setSid(model::Value(13));
    auto empty = std::make_shared<QuestionDetailViewController>(QStringLiteral("QuestionDetailViewController"),
                                                                QList<QuestionItemPtr>{bare}, sheet(5), 0, false);
    show(empty);
    waitForRequest(empty->scoreRequest());
    ASSERT_EQ(empty->scoreViews().size(), 1u);
    auto cell = page(*empty, 0);
    ASSERT_NE(cell, nullptr);
    // Every option view of the answerless question is hidden.
    for (const auto& option : {cell->optionViewA(), cell->optionViewB(), cell->optionViewC(), cell->optionViewD()})
        EXPECT_DOUBLE_EQ(option->alpha(), 0);
}

// The label's text as it paints it, and the same label painting `lines`.
static std::pair<QImage, QImage> paintedAndExpected(const platform::Label& label, const QString& lines)
{
    // Paints a label onto a white image the size of its bounds; const_cast is needed because draw
    // is not const.
    const auto paint = [](const platform::Label& l) {
        QImage image(l.bounds().size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const_cast<platform::Label&>(l).draw(painter, l.bounds());
        return image;
    };
    // A twin label with the same frame, font, colour and line count but the given text, so the
    // images differ only if the wrapping differs.
    platform::Label expected(label.frame());
    expected.setFont(label.font());
    expected.setTextColor(label.textColor());
    expected.setNumberOfLines(label.numberOfLines());
    expected.setText(lines);
    return {paint(label), paint(expected)};
}

TEST(QuestionDetailAlertCardTest, TheCardSaysRightOrWrongOrTheGivenText)
{
    // The last column: the lines the card shows; a sentence too long for one
    // line breaks after its comma, not inside a word.
    const std::tuple<bool, QString, const char*, QString, QString> cases[] = {
        {true, {}, "question_right.png", QStringLiteral("恭喜您，选择正确！"), QStringLiteral("恭喜您，\n选择正确！")},
        {false, {}, "question_wrong.png", QStringLiteral("选择错误，\n请继续努力哦！"),
         QStringLiteral("选择错误，\n请继续努力哦！")},
        {true, QStringLiteral("恭喜您，完成答题！"), "question_right.png", QStringLiteral("恭喜您，完成答题！"),
         QStringLiteral("恭喜您，\n完成答题！")},
        {true, QStringLiteral("答对了，好！"), "question_right.png", QStringLiteral("答对了，好！"),
         QStringLiteral("答对了，好！")},
        {false, QStringLiteral("您已经回答过该题目"), "question_wrong.png", QStringLiteral("您已经回答过该题目"),
         QStringLiteral("您已经回答过该题目")},
    };
    for (const auto& [right, text, picture, shown, lines] : cases) {
        SCOPED_TRACE(shown.toStdString());
        // The picture follows the right/wrong flag alone; an empty text falls back to the default
        // sentence for that flag.
        auto card = QuestionDetailViewController::customAlertViewForRight(right, text);
        // Card 183×80: a 31-point mark at (35, 25) and a label at x 71, 107 wide, full height.
        EXPECT_EQ(card->frame(), QRectF(0, 0, 183, 80));
        ASSERT_EQ(card->subviews().size(), 2u);
        auto mark = std::dynamic_pointer_cast<platform::ImageView>(card->subviews()[0]);
        auto label = std::dynamic_pointer_cast<platform::Label>(card->subviews()[1]);
        ASSERT_TRUE(mark && label);
        EXPECT_EQ(mark->frame(), QRectF(35, 25, 31, 31));
        EXPECT_EQ(mark->image(), platform::Image::named(QString::fromLatin1(picture)));
        EXPECT_EQ(label->frame(), QRectF(71, 0, 107, 80));
        EXPECT_EQ(label->text(), shown);
        const auto [painted, expected] = paintedAndExpected(*label, lines);
        // Equal images mean the label broke its line exactly where the expected text has its
        // newline.
        EXPECT_TRUE(painted == expected);
    }
}
