/*
 * Tests the quiz's small views on their own, without a controller: the ScoreView badge, the
 * OptionView answer row and the QuestionDetailCell page that places answers on the options. Each
 * view sits in a key, visible window, so that synthetic taps and touches reach it. A VirtualClock
 * drives the badge's once-a-second tick, which makes the counting deterministic. Most tests are
 * tables of cases under SCOPED_TRACE that check text formatting, selection colours, touch feedback
 * and which option an answer letter lands on.
 */
#include "TestSupport.h"
#include "ViewTestSupport.h"

#include "study/OptionView.h"
#include "study/QuestionDetailCell.h"
#include "study/ScoreView.h"

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

class QuizViewsTest : public ::testing::Test {
protected:
    // The window must be key and visible before any test, or taps and touches are not delivered to
    // its subviews.
    void SetUp() override { window->makeKeyAndVisible(); }

    // Every badge shares one fixed frame. Score and time default to empty values, which the first
    // case shows as 0分 and 00:00.
    std::shared_ptr<ScoreView> badge(const model::Value& score = {}, const QString& time = {})
    {
        auto view = std::make_shared<ScoreView>(QRectF(87, 640, 82, 82), score, time);
        window->addSubview(view);
        return view;
    }

    // Builds a question with fixed text and a right answer that defaults to C. Answers are added
    // in the given order, duplicates and odd letters included, so the cell's matching is what gets
    // tested.
    static QuestionItemPtr question(const std::vector<std::pair<QString, QString>>& answers, bool finished = false,
                                    const QString& right = QStringLiteral("C"))
    {
        auto q = std::make_shared<QuestionItem>();
        q->setQuestion(QStringLiteral("宇宙大约诞生于多少年前？"));
        q->setRightAnswer(right);
        q->setIsFinished(finished);
        QList<AnswerItemPtr> list;
        for (const auto& [number, name] : answers) {
            auto a = std::make_shared<AnswerItem>();
            a->setNumber(number);
            a->setName(name);
            list.append(a);
        }
        q->setAnswerItems(list);
        return q;
    }

    // Hidden options have alpha below 1. The result lists visible ones as letter=text in A to D
    // order, whatever the answers' input order.
    static std::vector<QString> shownOptions(const QuestionDetailCell& cell)
    {
        std::vector<QString> shown;
        for (const auto& option : {cell.optionViewA(), cell.optionViewB(), cell.optionViewC(), cell.optionViewD()}) {
            if (option->alpha() == 1)
                shown.push_back(option->letter() + "=" + option->textLabel()->text());
        }
        return shown;
    }

    // Timers scheduled by the views fire only when this clock is advanced.
    testsupport::VirtualClock clock;
    std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
};

} // namespace

TEST_F(QuizViewsTest, ABadgeShowsTheGivenScoreAndTime)
{
    struct Case {
        const char* name;
        model::Value score;
        QString time;
        QString scoreText, timeText;
    };
    // Time is seconds shown as minutes:seconds, and minutes do not wrap into hours: 75 gives
    // 01:15, and 6000 gives 100:00. A score that is not a number shows 0分, and the time string
    // (null) shows 00:00.
    const Case cases[] = {
        {"nothing", {}, {}, "0分", "00:00"},
        {"recorded", model::Value(10), "75", "10分", "01:15"},
        {"no number", model::Value("abc"), "(null)", "0分", "00:00"},
        {"over an hour", model::Value(5), "6000", "5分", "100:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = badge(c.score, c.time);
        EXPECT_EQ(view->scoreLabel()->text(), c.scoreText);
        EXPECT_EQ(view->timeLabel()->text(), c.timeText);
        // Building a badge from values never starts its clock.
        EXPECT_FALSE(view->isCounting());
    }
}

TEST_F(QuizViewsTest, ABadgeCountsFromZeroAndKeepsOrDiscardsItsCount)
{
    struct Case {
        const char* name;
        double ticks;
        bool keep;
        qint64 answered; // countWithStopCountTime
        QString scoreText, timeText;
    };
    // answered is what countWithStopCountTime returns: after 3.5 s three ticks have run, giving 3,
    // while an answer before the first tick still reports 1. Stopping without keeping discards
    // everything and resets the labels to 0分 and 00:00.
    const Case cases[] = {
        {"answered before the first tick", 0.5, true, 1, "10分", "00:01"},
        {"answered after three ticks", 3.5, true, 3, "10分", "00:03"},
        {"left after three ticks", 3.5, false, 0, "0分", "00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = badge(model::Value(10), QStringLiteral("75"));
        view->startCountTime();
        clock.advance(c.ticks);
        if (c.keep) {
            EXPECT_EQ(view->countWithStopCountTime(), c.answered);
        } else {
            view->stopCountTime();
        }
        // The label shows the answered second only once a tick showed it.
        if (c.ticks > 1) {
            EXPECT_EQ(view->timeLabel()->text(), c.timeText);
        }
        EXPECT_EQ(view->scoreLabel()->text(), c.scoreText);
        EXPECT_FALSE(view->isCounting());
        // Two more seconds must change nothing, which shows that no tick survives the stop.
        clock.advance(2.0);
        EXPECT_EQ(view->count(), c.answered);
    }
}

TEST_F(QuizViewsTest, RecordedValuesReplaceTheShownOnesOnly)
{
    auto view = badge(model::Value(0), QStringLiteral("0"));
    // Empty values fall back to 0分 and 00:00.
    view->reSetScore({});
    view->reSetTime(QString());
    EXPECT_EQ(view->scoreLabel()->text(), QStringLiteral("0分"));
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("00:00"));
    view->reSetScore(model::Value(10));
    // 125 seconds is 2 minutes and 5 seconds, shown as 02:05.
    view->reSetTime(QStringLiteral("125"));
    EXPECT_EQ(view->scoreLabel()->text(), QStringLiteral("10分"));
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("02:05"));

    // A running clock writes its own count at the next tick.
    view->startCountTime();
    view->reSetTime(QStringLiteral("125"));
    clock.advance(1.0);
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("00:01"));
}

TEST_F(QuizViewsTest, ExactlyOneBadgeOfTheRowIsSelectedAndATapIsReported)
{
    std::vector<std::shared_ptr<ScoreView>> row;
    // Ten badges 85 points apart form one row in the window.
    for (int i = 0; i < 10; ++i) {
        row.push_back(std::make_shared<ScoreView>(QRectF(87 + i * 85, 640, 82, 82), model::Value(), QString()));
        window->addSubview(row.back());
    }
    std::vector<ScoreView*> tapped;
    for (const auto& b : row)
        b->setDidTap([&](ScoreView& view) { tapped.push_back(&view); });
    // Each setSelected deselects every other badge of the row: the chosen one turns dark red (139,
    // 11, 15) and the rest light (196, 131, 131).
    for (int chosen : {3, 7, 0}) {
        row[size_t(chosen)]->setSelected();
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(row[size_t(i)]->isSelected(), i == chosen) << chosen << " " << i;
            EXPECT_EQ(row[size_t(i)]->backgroundColor(), i == chosen ? QColor(139, 11, 15) : QColor(196, 131, 131));
        }
    }
    // setSelected reports no tap, so only this real tap on badge 5 reaches the callbacks.
    testsupport::tap(*row[5]);
    EXPECT_EQ(tapped, std::vector<ScoreView*>{row[5].get()});
}

TEST_F(QuizViewsTest, AGoneBadgeLeavesNoClockRunning)
{
    auto view = badge();
    // Advancing by zero fires anything already due, so the pending count is a stable baseline.
    clock.advance(0);
    const int pending = platform::Clock::shared().pendingCount();
    // Counting adds exactly one pending timer; destroying the badge must cancel it, so that no
    // tick reaches a freed view.
    view->startCountTime();
    EXPECT_EQ(platform::Clock::shared().pendingCount(), pending + 1);
    view->removeFromSuperview();
    view.reset();
    EXPECT_EQ(platform::Clock::shared().pendingCount(), pending);
}

TEST_F(QuizViewsTest, AnOptionShowsItsLetterOrTheGreenMark)
{
    // Index 2 maps to letter C and its red letter picture; the text sits 60 points in, 476 wide,
    // inside the 600-point row.
    OptionView option(QRectF(290, 277, 600, 45), 2);
    EXPECT_EQ(option.letter(), QStringLiteral("C"));
    EXPECT_EQ(option.leftImageView()->image(), platform::Image::named("question_red2.png"));
    EXPECT_EQ(option.textLabel()->frame(), QRectF(60, 0, 476, 45));
    struct State {
        const char* name;
        std::function<void()> apply;
        QColor background, text;
        double letterAlpha, greenAlpha;
    };
    // The right state swaps the letter picture for the green mark and recolours the row; going
    // back to initial restores both.
    const State states[] = {
        {"initial", [&] { option.changeToInitial(); }, QColor(220, 181, 181), QColor(85, 85, 85), 1, 0},
        {"right", [&] { option.changeToRight(); }, QColor(181, 251, 182), Qt::black, 0, 1},
        {"initial again", [&] { option.changeToInitial(); }, QColor(220, 181, 181), QColor(85, 85, 85), 1, 0},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        s.apply();
        EXPECT_EQ(option.backgroundColor(), s.background);
        EXPECT_EQ(option.textLabel()->textColor(), s.text);
        EXPECT_EQ(option.leftImageView()->alpha(), s.letterAlpha);
        EXPECT_EQ(option.rightImageView()->alpha(), s.greenAlpha);
    }
    // Indexes past D have no letter and no picture.
    EXPECT_TRUE(OptionView(QRectF(), 4).letter().isEmpty());
    EXPECT_TRUE(OptionView(QRectF(), 4).leftImageView()->image().isNull());
}

TEST_F(QuizViewsTest, AFingerOnAnOptionGreysItUntilItLifts)
{
    // Index 0 is letter A.
    auto option = std::make_shared<OptionView>(QRectF(290, 277, 600, 45), 0);
    window->addSubview(option);
    std::vector<QString> picked;
    option->setDidSelect([&](OptionView&, QString letter) { picked.push_back(letter); });
    const QPointF centre = testsupport::centerInWindow(*option);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right ? "green" : "initial");
        right ? option->changeToRight() : option->changeToInitial();
        const QColor before = option->backgroundColor();
        // A touch greys the row (166, 166, 166). Dragging 200 points away and lifting restores the
        // previous colour without selecting.
        window->sendTouch(platform::TouchPhase::Began, centre);
        EXPECT_EQ(option->backgroundColor(), QColor(166, 166, 166));
        window->sendTouch(platform::TouchPhase::Moved, centre + QPointF(0, 200)); // dragged away
        window->sendTouch(platform::TouchPhase::Ended, centre + QPointF(0, 200));
        EXPECT_EQ(option->backgroundColor(), before);
        // A completed tap selects in both states and also restores the colour, hence exactly two A
        // entries at the end.
        testsupport::tap(*option);
        EXPECT_EQ(option->backgroundColor(), before);
    }
    EXPECT_EQ(picked, (std::vector<QString>{"A", "A"}));
}

TEST_F(QuizViewsTest, AnswersLandOnTheOptionOfTheirExactLetter)
{
    using Answers = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char* name;
        Answers answers;
        std::vector<QString> shown;
    };
    // Answers land by exact letter, not by position. Only upper-case A to D count, a repeated
    // letter keeps its last text, and options without an answer are hidden.
    const Case cases[] = {
        {"four", {{"A", "陆地"}, {"B", "天空"}, {"C", "海洋"}, {"D", "冰川"}}, {"A=陆地", "B=天空", "C=海洋", "D=冰川"}},
        {"two", {{"A", "是"}, {"B", "否"}}, {"A=是", "B=否"}},
        {"out of order", {{"D", "4"}, {"A", "1"}, {"C", "3"}, {"B", "2"}}, {"A=1", "B=2", "C=3", "D=4"}},
        {"a fifth is ignored", {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"E", "5"}, {"D", "4"}}, {"A=1", "B=2", "C=3"}},
        {"lower case is no letter", {{"a", "1"}, {"B", "2"}}, {"B=2"}},
        {"a later answer of the same letter wins", {{"A", "1"}, {"A", "2"}}, {"A=2"}},
        {"no answers", {}, {}},
    };
    QuestionDetailCell cell(QRectF(0, 0, 1024, 658));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index label shows the 0-based index plus one over the total: 2 and 10 give 3/10.
        cell.setQuestion(question(c.answers), 2, 10);
        EXPECT_EQ(shownOptions(cell), c.shown);
        EXPECT_EQ(cell.indexLabel()->text(), QStringLiteral("3/10"));
    }
}

TEST_F(QuizViewsTest, AnAnsweredQuestionShowsOnlyTheRightOptionGreen)
{
    QuestionDetailCell cell(QRectF(0, 0, 1024, 658));
    const std::vector<std::pair<QString, QString>> four{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}};
    // Only the option whose letter equals the right answer is green, and only on a finished
    // question; right answer E matches no option.
    const std::tuple<const char*, bool, QString, QString> cases[] = {
        {"answered, C right", true, "C", "C"},
        {"unanswered", false, "C", ""},
        {"no such letter", true, "E", ""},
    };
    for (const auto& [name, finished, right, green] : cases) {
        SCOPED_TRACE(name);
        cell.setQuestion(question(four, finished, right), 0, 4);
        for (const auto& option : {cell.optionViewA(), cell.optionViewB(), cell.optionViewC(), cell.optionViewD()})
            EXPECT_EQ(option->isRight(), option->letter() == green) << option->letter().toStdString();
    }
}

TEST_F(QuizViewsTest, TheQuestionStartsAtItsLabelsTopAndATapNamesTheLetter)
{
    // The cell is offset 110 down in the window, but the label frame checked below is relative to
    // the cell.
    auto cell = std::make_shared<QuestionDetailCell>(QRectF(0, 110, 1024, 658));
    window->addSubview(cell);
    cell->setQuestion(question({{"A", "1"}, {"B", "2"}}), 0, 3);
    const QRectF label = cell->questionLabel()->frame();
    EXPECT_EQ(label.topLeft(), QPointF(300, 90));
    EXPECT_EQ(label.width(), 589);
    EXPECT_GT(label.height(), 0);
    EXPECT_LT(label.height(), 185); // one line, not the whole box
    std::vector<std::pair<QuestionDetailCell*, QString>> picked;
    // The callback gets the cell itself along with the tapped letter.
    cell->setDidSelect([&](QuestionDetailCell& c, QString letter) { picked.emplace_back(&c, letter); });
    testsupport::tap(*cell->optionViewB());
    EXPECT_EQ(picked, (std::vector<std::pair<QuestionDetailCell*, QString>>{{cell.get(), "B"}}));
}
