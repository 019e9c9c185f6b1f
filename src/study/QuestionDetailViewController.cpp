/*
 * Runs the timed quiz of one study sheet. viewDidLoad builds the paging question view, hides it,
 * and asks the server for scores. When they arrive, initializeUI adds one badge per question, the
 * score card and a hidden overlay, and starts the clocks for the first question unless in result
 * mode. A page's option tap goes to answerQuestion, which stops the clocks and posts the answer.
 * On success it marks the question finished, refreshes that badge and either offers the next
 * unanswered question or runs the finish chain: finishLearnBook, showAchievement, showFinishAlert,
 * then reAnswer and restart. Callbacks hold only weak pointers, and viewDidDisappear and the
 * destructor cancel every stored request.
 */
#include "study/QuestionDetailViewController.h"

#include "study/PugongyingView.h"
#include "study/QuestionDetailCell.h"
#include "study/ScoreView.h"
#include "study/StudyCommon.h"

#include "app/PublicMethod.h"
#include "service/DataManager.h"

#include "platform/CustomAlertView.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/TextLayout.h"

#include <QPainter>

#include <algorithm>

namespace {

// The quiz, in points: the pages fill the screen under the top bar, the
// badges make a row of ten under the options, the card stands on the left.
struct QuestionDetailViewControllerStyle {
    QColor background = study::kPaper;
    // Height of the top bar. The pages and the overlay both start this far down.
    double barHeight = 110;
    // Set on the page view. It is not read anywhere else in this file.
    int pagesTag = 1;
    QString reuseIdentifier = QStringLiteral("cell");
    double badgeTop = 640;
    QSizeF badge{82, 82};
    // Each badge is 82 wide at a pitch of 85, leaving a 3-point gap. A badge's column is its index
    // modulo badgesPerRow.
    double badgeStep = 85;
    int badgesPerRow = 10;
    QRectF card{20, 145, 215, 450};
    QColor overlay = QColor::fromRgbF(0, 0, 0, 0.75);
    double achievementX = 325;
    QSizeF achievement{375, 140};
    double achievementLift = 70; // above the middle of the screen less 64
    double achievementInset = 64;
    double grow = 0.5;   // seconds
    double fadeAt = 3.0; // seconds after the achievement shows
    double fade = 0.5;   // seconds

    // Size of the alert content built by customAlertViewForRight. Its origin is left at zero for
    // the alert to place.
    QRectF alertCard{0, 0, 183, 80};
    QSizeF alertMark{31, 31};
    double alertMarkX = 35;
    double alertMarkRaise = 15; // above the card's middle
    double alertTextGap = 5;
    double alertFont = 14;
    QString rightPicture = QStringLiteral("question_right.png");
    QString wrongPicture = QStringLiteral("question_wrong.png");
    QString rightText = QStringLiteral("恭喜您，选择正确！");
    QString wrongText = QStringLiteral("选择错误，\n请继续努力哦！");
    QString answeredText = QStringLiteral("您已经回答过该题目");
    QString nextTitle = QStringLiteral("下一题");
    QString failureTitle = QStringLiteral("提交答案失败");
    QString failureMessage = QStringLiteral("点击“开始答题”按钮从新开始答题");
    QString failureButton = QStringLiteral("开始答题");
    // Lets clickedButtonAtIndex tell the failure alert apart from any other alert it is delegate
    // for.
    int failureTag = 1;
    QString finishedText = QStringLiteral("恭喜您，完成答题！");
    QString againTitle = QStringLiteral("再来一次");
    QString rankTitle = QStringLiteral("查看排名");
};

// Built on first use as a function-local static and shared by every caller after that.
const QuestionDetailViewControllerStyle& questionDetailViewControllerStyle()
{
    static const QuestionDetailViewControllerStyle s;
    return s;
}

// Used times arrive as strings. This converts one to whole seconds through model::Value so the
// card's total can be summed.
qint64 secondsOf(const QString& time) { return model::Value(time).longLongValue(); }

// The answer card's text. Two lines of 14-point characters hold seven each,
// so a sentence of nine ("恭喜您，选择正确！") would end its first line
// inside its last word ("正" / "确！"); it breaks after its comma instead
// ("恭喜您，" / "选择正确！"), as the wrong answer's text does. Text that
// fits one line, or breaks itself, shows as any label shows it.
class AlertCardLabel : public platform::Label {
public:
    using platform::Label::Label;

    // Only takes over when brokenAfterComma changed the text; otherwise the base label draws as
    // usual. The layout is drawn centred vertically in the rect. For example, an 80-high rect with
    // a 40-high layout starts 20 points below the top.
    void drawTextInRect(QPainter& painter, const QRectF& rect) override
    {
        const QString shown = brokenAfterComma(rect.width());
        if (shown == text()) {
            platform::Label::drawTextInRect(painter, rect);
            return;
        }
        // Rebuilds the cached layout only when there is none yet, the broken text changed, or the
        // rect size changed. Repeated draws of the same alert reuse the layout.
        if (!laidOut_ || laidOutText_ != shown || laidOutSize_ != rect.size()) {
            laidOut_ =
                std::make_unique<platform::TextLayout>(platform::AttributedString(shown), layoutOptions(), rect.size());
            laidOutText_ = shown;
            laidOutSize_ = rect.size();
        }
        const double height = laidOut_->measurement().size.height();
        // Save and restore keep the antialiasing hint from leaking into later drawing on the same
        // painter.
        painter.save();
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        laidOut_->draw(painter, QRectF(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height));
        painter.restore();
    }

private:
    // Measuring with a zero size and one line gives the text's unwrapped single-line width. The
    // text is left whole if it already has a newline, has no full-width comma, ends with the
    // comma, or fits one line. Otherwise it is split after the comma, but only if both halves fit.
    // In the alert card the width is 107 points (183 − 71 − 5), about seven 14-point characters.
    QString brokenAfterComma(double width) const
    {
        const QString whole = text();
        const auto fits = [&](const QString& line) {
            return platform::measureText(line, font(), QSizeF(0, 0), 1).size.width() <= width;
        };
        const qsizetype comma = whole.indexOf(QChar(0xFF0C)); // "，"
        // "comma + 1 >= whole.size()" means the comma is the last character, so nothing would move
        // to a second line.
        if (whole.contains(QLatin1Char('\n')) || comma < 0 || comma + 1 >= whole.size() || fits(whole))
            return whole;
        const QString first = whole.left(comma + 1), rest = whole.mid(comma + 1);
        return fits(first) && fits(rest) ? first + QLatin1Char('\n') + rest : whole;
    }

    // Cache for drawTextInRect. It holds the layout together with the text and size it was built
    // for.
    std::unique_ptr<platform::TextLayout> laidOut_;
    QString laidOutText_;
    QSizeF laidOutSize_;
};

} // namespace

// initialIndex is stored as given and only clamped to the question range when initializeUI starts
// answering.
QuestionDetailViewController::QuestionDetailViewController(QString nibName, QList<QuestionItemPtr> questionItems,
                                                           LearnBookItemPtr learnBookItem, qint64 initialIndex,
                                                           bool justShowResult)
    : platform::ViewController(std::move(nibName))
    , questionItems_(std::move(questionItems))
    , learnBookItem_(std::move(learnBookItem))
    , currentIndex_(initialIndex)
    , justShowResult_(justShowResult)
{}

QuestionDetailViewController::~QuestionDetailViewController()
{
    stopClocks();
    // A list of member addresses lets one loop cancel all five requests, including the two that
    // finishLearnBook chains.
    for (DataRequestPtr* request :
         {&scoreRequest_, &postRequest_, &postFinishRequest_, &leanbookScoreRequest_, &reAnswerRequest_})
        study::cancelRequest(*request);
}

// Layout inside the 183×80 card: the mark sits at x 35, y 40 − 15 = 25, and is 31 wide, so its
// right edge is 66. The label starts 5 points later at x 71, is 183 − 71 − 5 = 107 wide and takes
// the full 80 height.
std::shared_ptr<platform::View> QuestionDetailViewController::customAlertViewForRight(bool right, const QString& text)
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    auto card = std::make_shared<platform::View>(s.alertCard);
    card->setBackgroundColor(Qt::transparent);
    const double h = s.alertCard.height();
    auto mark =
        std::make_shared<platform::ImageView>(QRectF(QPointF(s.alertMarkX, h / 2 - s.alertMarkRaise), s.alertMark));
    mark->setImage(platform::Image::named(right ? s.rightPicture : s.wrongPicture));
    card->addSubview(mark);
    const double textX = mark->frame().right() + s.alertTextGap;
    auto label = std::make_shared<AlertCardLabel>(QRectF(textX, 0, s.alertCard.width() - textX - s.alertTextGap, h));
    label->setTextColor(Qt::black);
    label->setNumberOfLines(2);
    label->setFont(platform::Font::systemFontOfSize(s.alertFont));
    // An empty text picks the default sentence for a right or wrong mark. The finish alert passes
    // its own text.
    label->setText(!text.isEmpty() ? text : right ? s.rightText : s.wrongText);
    card->addSubview(label);
    return card;
}

// Makes new question objects, so resetting them never touches the caller's items. It copies
// identity, order, question, right answer and options, and sets finished to false and score to 0.
// The chosen answer and used time are not copied.
QList<QuestionItemPtr> QuestionDetailViewController::unansweredCopies(const QList<QuestionItemPtr>& questions)
{
    QList<QuestionItemPtr> copies;
    for (const QuestionItemPtr& q : questions) {
        auto copy = std::make_shared<QuestionItem>();
        copy->setIsFinished(false);
        copy->setSid(q->sid());
        copy->setSort(q->sort());
        copy->setQuestion(q->question());
        copy->setRightAnswer(q->rightAnswer());
        copy->setAnswerItems(q->answerItems());
        copy->setScore(model::Value(0));
        copies.append(copy);
    }
    return copies;
}

void QuestionDetailViewController::viewDidLoad()
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    auto root = view();
    root->setBackgroundColor(s.background);
    // Taken from the constructor's list before loadScores replaces questionItems_. restart copies
    // it again each time, so every restart begins from the same unanswered set.
    unfinishedDatas_ = unansweredCopies(questionItems_);

    // Each page is as large as this rect, with zero spacing. Page i therefore starts at x = i ×
    // width, which scrollToPage and scrollViewDidEndDecelerating both rely on.
    const QRectF pages(0, s.barHeight, root->bounds().width(), root->bounds().height() - s.barHeight);
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->setScrollDirection(platform::CollectionViewScrollDirection::Horizontal);
    layout->setItemSize(pages.size());
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = std::make_shared<platform::CollectionView>(pages, layout);
    collectionView_->setTag(s.pagesTag);
    collectionView_->setPagingEnabled(true);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setBackgroundColor(Qt::transparent);
    const QSizeF pageSize = pages.size();
    // The factory captures the page size by value, so cells made later do not depend on this
    // frame.
    collectionView_->registerCell(s.reuseIdentifier, [pageSize] {
        return std::make_shared<QuestionDetailCell>(QRectF(QPointF(0, 0), pageSize));
    });
    // sharedAs needs the controller to be owned by a shared_ptr. The page view gets it as data
    // source and delegate only through weak pointers.
    auto self = sharedAs<QuestionDetailViewController>();
    collectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(self));
    collectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(self));
    // Kept invisible until the score load succeeds. If that load fails or returns nothing, the
    // pages stay hidden and no badges are made.
    collectionView_->setAlpha(0);
    root->addSubview(collectionView_);
    loadScores();
}

void QuestionDetailViewController::viewWillAppear(bool animated)
{
    (void)animated;
    configNavigationBar();
}

void QuestionDetailViewController::viewDidDisappear(bool animated)
{
    (void)animated;
    stopClocks();
    if (achievementFade_) {
        platform::Clock::shared().cancel(achievementFade_);
        achievementFade_ = 0;
    }
    for (DataRequestPtr* request :
         {&scoreRequest_, &postRequest_, &postFinishRequest_, &leanbookScoreRequest_, &reAnswerRequest_})
        study::cancelRequest(*request);
}

void QuestionDetailViewController::configNavigationBar() { study::installBackButton(*this); }

void QuestionDetailViewController::stopClocks()
{
    // What the badges and the card show stays; only the counting ends.
    for (const auto& badge : scoreViews_) {
        if (badge->isCounting())
            badge->countWithStopCountTime();
    }
    if (puView_ && puView_->isCounting())
        puView_->minusTime(0);
}

// Without a sheet, an empty model::Value is sent as the sheet id. On success the server's list
// replaces questionItems_, so all later indexes refer to that list. The page view is then reloaded
// and shown, and the badges and card are built.
void QuestionDetailViewController::loadScores()
{
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    scoreRequest_ = study::startRequest(
        DataManager::loadScoreAndTimeForLearnBookID(learnBookItem_ ? learnBookItem_->sid() : model::Value(),
                                                    questionItems_, DataManager::getUser(),
                                                    [weak](QList<QuestionItemPtr> questions, bool ok) {
                                                        auto self = weak.lock();
                                                        if (!self || !ok || questions.isEmpty())
                                                            return;
                                                        self->questionItems_ = questions;
                                                        self->collectionView_->reloadData();
                                                        self->collectionView_->setAlpha(1);
                                                        self->initializeUI();
                                                    }),
        view());
}

// Builds one badge per question with its tag set to the index, sums every score and used time into
// the score card, and then starts answering or selects the first badge in result mode. Last comes
// the dark overlay that holds the achievement picture.
void QuestionDetailViewController::initializeUI()
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    auto root = view();
    const double width = root->bounds().width();
    // Centres a row of ten pitches. On a 1024-wide view: (1024 − 850) / 2 = 87.
    const double rowLeft = (width - s.badgeStep * s.badgesPerRow) / 2;
    qint64 totalScore = 0;
    qint64 totalTime = 0;
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    scoreViews_.clear();
    for (int i = 0; i < questionItems_.size(); ++i) {
        const QuestionItemPtr& q = questionItems_[i];
        auto badge = std::make_shared<ScoreView>(
            QRectF(QPointF(rowLeft + (i % s.badgesPerRow) * s.badgeStep, s.badgeTop), s.badge), q->score(),
            q->usedTime());
        badge->setTag(i);
        // The index is captured by value and the controller weakly. A tap scrolls with animation
        // and then runs the same switch a swipe would.
        badge->setDidTap([weak, i](ScoreView&) {
            if (auto self = weak.lock()) {
                self->scrollToPage(i, true);
                self->switchToQuestion(i);
            }
        });
        root->addSubview(badge);
        scoreViews_.push_back(badge);
        totalScore += q->score().longLongValue();
        totalTime += secondsOf(q->usedTime());
    }

    puView_ = std::make_shared<PugongyingView>(s.card, 1, totalScore, totalTime);
    puView_->setItem(learnBookItem_);
    root->addSubview(puView_);

    if (!justShowResult_) {
        // Keeps the start position on a real page. With 10 questions, an initialIndex of 12
        // becomes 9 and −3 becomes 0. The first scroll is not animated.
        startAnswerForIndex(int(std::clamp<qint64>(currentIndex_, 0, questionItems_.size() - 1)), false);
    } else {
        // Result mode: the first badge is only selected, and no clock starts.
        currentIndex_ = 0;
        currentScoreView_ = scoreViews_.front().get();
        currentScoreView_->setSelected();
    }

    myContentView_ =
        std::make_shared<platform::View>(QRectF(0, s.barHeight, width, root->bounds().height() - s.barHeight));
    myContentView_->setBackgroundColor(s.overlay);
    myContentView_->setAlpha(0);
    // Horizontally at x 325. Vertically at (H − 64) / 2 − 70, which for a 768-high view is 352 −
    // 70 = 282.
    square_ = std::make_shared<platform::ImageView>(
        QRectF(QPointF(s.achievementX, (root->bounds().height() - s.achievementInset) / 2 - s.achievementLift),
               s.achievement));
    // Starts scaled to nothing so that showAchievement can grow it to full size.
    square_->setTransform(QTransform::fromScale(0, 0));
    myContentView_->addSubview(square_);
    root->addSubview(myContentView_);
}

// Offset by whole page widths, matching the item size set in viewDidLoad.
void QuestionDetailViewController::scrollToPage(int index, bool animated)
{
    collectionView_->setContentOffset(QPointF(index * collectionView_->bounds().width(), 0), animated);
}

void QuestionDetailViewController::startAnswerForIndex(int index, bool scrollAnimated)
{
    // Also absorbs the −1 that nextUnansweredIndex returns when every question is finished.
    if (index < 0 || index >= int(scoreViews_.size()))
        return;
    currentIndex_ = index;
    currentScoreView_ = scoreViews_[size_t(index)].get();
    scrollToPage(index, scrollAnimated);
    currentScoreView_->startCountTime();
    currentScoreView_->setSelected();
    puView_->startCountTime();
}

// In result mode this only moves the selection. Otherwise the question being left, if still open,
// has its counted seconds taken off the card and its badge stopped. The next question starts both
// clocks only if it is unanswered. currentIndex_ moves even onto a finished question, so the next
// switch starts from there.
void QuestionDetailViewController::switchToQuestion(int index)
{
    if (index < 0 || index >= int(scoreViews_.size()) || index == currentIndex_)
        return; // the question already current keeps its clocks as they are
    ScoreView* next = scoreViews_[size_t(index)].get();
    if (justShowResult_) {
        currentIndex_ = index;
        currentScoreView_ = next;
        next->setSelected();
        return;
    }
    // currentIndex_ is a qint64 and is checked against the list before it is used as an index.
    const bool currentOpen = currentIndex_ >= 0 && currentIndex_ < questionItems_.size() &&
                             !questionItems_[int(currentIndex_)]->isFinished();
    if (currentOpen && currentScoreView_) {
        // Time on a question left unanswered does not count.
        puView_->minusTime(currentScoreView_->count());
        currentScoreView_->stopCountTime();
    }
    if (!questionItems_[index]->isFinished()) {
        next->startCountTime();
        puView_->startCountTime();
    }
    currentScoreView_ = next;
    next->setSelected();
    currentIndex_ = index;
    // Seconds from a refused try belong to the question that was left. Clearing them stops the
    // failure alert's handler from taking them off a different question.
    refusedSeconds_ = 0;
}

// Page index is |x| / width, truncated. For example, x 2048 on 1024-wide pages gives page 2. The
// width check avoids dividing by zero before layout.
void QuestionDetailViewController::scrollViewDidEndDecelerating(platform::ScrollView& scrollView)
{
    const double page = scrollView.bounds().width();
    if (page > 0)
        switchToQuestion(int(std::abs(scrollView.contentOffset().x()) / page));
}

void QuestionDetailViewController::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate)
{
    // A drag that stops without momentum gets no decelerating callback, so it is treated as
    // settled right away.
    if (!willDecelerate)
        scrollViewDidEndDecelerating(scrollView);
}

int QuestionDetailViewController::numberOfItemsInSection(platform::CollectionView& collectionView, int section)
{
    (void)collectionView;
    (void)section;
    // One section, so the section argument is ignored.
    return int(questionItems_.size());
}

std::shared_ptr<platform::CollectionViewCell>
QuestionDetailViewController::cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                     const platform::IndexPath& indexPath)
{
    auto cell = collectionView.dequeueReusableCell(questionDetailViewControllerStyle().reuseIdentifier, indexPath);
    auto* page = dynamic_cast<QuestionDetailCell*>(cell.get());
    const int index = indexPath.row;
    // Rows outside the list, or a cell of another type, are returned unconfigured.
    if (!page || index < 0 || index >= questionItems_.size())
        return cell;
    page->setQuestion(questionItems_[index], index, int(questionItems_.size()));
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    // Set again each time a cell is configured, so a reused page reports the row it currently
    // shows, not an earlier one.
    page->setDidSelect([weak, index](QuestionDetailCell&, QString letter) {
        if (auto self = weak.lock())
            self->answerQuestion(index, letter);
    });
    return cell;
}

// Stops the card and the badge, keeps the badge's seconds as the used time, and posts the answer
// with the chosen letter. The question is marked finished only after the server accepts it. A
// refused or failed post keeps the seconds for the failure alert instead.
void QuestionDetailViewController::answerQuestion(int index, const QString& letter)
{
    if (index < 0 || index >= questionItems_.size() || !currentScoreView_)
        return;
    const QuestionItemPtr q = questionItems_[index];
    if (q->isFinished()) {
        PublicMethod::HUDOnlyLabelForView(view(), questionDetailViewControllerStyle().answeredText);
        return;
    }
    puView_->stopCountTime();
    q->setMyAnswerNumber(letter);
    // Stops the badge and returns its counted seconds in one call. The seconds are stored as a
    // decimal string because used times are kept as strings.
    const qint64 seconds = currentScoreView_->countWithStopCountTime();
    q->setUsedTime(QString::number(seconds));
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    postRequest_ = study::startRequest(
        DataManager::postUserAnswerForQuestionItem(q, DataManager::getUser(),
                                                   [weak, index, q, letter, seconds](bool accepted, bool ok) {
                                                       auto self = weak.lock();
                                                       // A request cancelled on the way out has nothing to say.
                                                       if (!self || !self->isVisible())
                                                           return;
                                                       if (!accepted || !ok) {
                                                           self->refusedSeconds_ = seconds;
                                                           self->showFailureAlert();
                                                           return;
                                                       }
                                                       auto cell = std::dynamic_pointer_cast<QuestionDetailCell>(
                                                           self->collectionView_->cellForItemAtIndexPath(
                                                               platform::IndexPath::forRow(index, 0)));
                                                       if (cell) {
                                                           // The option matching the right answer is marked,
                                                           // whether or not the visitor chose it. If the page
                                                           // for that row is not returned by the page view,
                                                           // this step is skipped.
                                                           if (auto right = cell->optionForLetter(q->rightAnswer()))
                                                               right->changeToRight();
                                                       }
                                                       q->setIsFinished(true);
                                                       if (self->didFinishOneQuestion_)
                                                           self->didFinishOneQuestion_(index);
                                                       self->reloadScoreOfQuestion(index);
                                                       // Checked after marking this question finished, so
                                                       // answering the last open one leads to
                                                       // finishLearnBook instead of another alert.
                                                       if (self->nextUnansweredIndex() >= 0)
                                                           self->showAnswerAlert(q->rightAnswer() == letter);
                                                       else
                                                           self->finishLearnBook();
                                                   }),
        view());
}

// Fetches scores for the whole sheet but applies only the entry at index. That badge's score and
// time are reset, and the score is added to the card.
void QuestionDetailViewController::reloadScoreOfQuestion(int index)
{
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    // Not cancelled by the next one: each answered question's badge gets
    // its own score.
    scoreRequest_ = study::startRequest(
        DataManager::loadScoreAndTimeForLearnBookID(
            learnBookItem_ ? learnBookItem_->sid() : model::Value(), questionItems_, DataManager::getUser(),
            [weak, index](QList<QuestionItemPtr> questions, bool ok) {
                auto self = weak.lock();
                // The result is used only if index is in range for both the returned list and the
                // badges.
                if (!self || !ok || index >= questions.size() || index >= int(self->scoreViews_.size()))
                    return;
                const QuestionItemPtr& scored = questions[index];
                ScoreView& badge = *self->scoreViews_[size_t(index)];
                badge.reSetScore(scored->score());
                badge.reSetTime(scored->usedTime());
                self->puView_->plusScore(scored->score().longLongValue());
            }),
        view());
}

// Searches circularly from the question after the current one, checking the current one last. With
// 5 questions and current 3, the order is 4, 0, 1, 2, 3. Returns −1 when all are finished or the
// list is empty.
int QuestionDetailViewController::nextUnansweredIndex() const
{
    const int n = int(questionItems_.size());
    for (int step = 1; step <= n; ++step) {
        const int i = int((currentIndex_ + step) % n);
        if (!questionItems_[i]->isFinished())
            return i;
    }
    return -1;
}

void QuestionDetailViewController::showAnswerAlert(bool right)
{
    auto alert = std::make_shared<platform::CustomAlertView>();
    alert->setContainerView(customAlertViewForRight(right));
    alert->setButtonTitles({questionDetailViewControllerStyle().nextTitle});
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    // The single button starts the next unanswered question with an animated scroll. The button
    // index is not needed.
    alert->setOnButtonTouchUpInside([weak](platform::CustomAlertView&, int) {
        if (auto self = weak.lock())
            self->startAnswerForIndex(self->nextUnansweredIndex(), true);
    });
    alert->show();
}

void QuestionDetailViewController::showFailureAlert()
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    // One button, no cancel. The delegate is passed weakly, so the alert does not keep the
    // controller alive.
    auto alert = std::make_shared<platform::AlertView>(s.failureTitle, s.failureMessage, nullptr, s.failureButton);
    alert->setTag(s.failureTag);
    alert->setDelegate(std::weak_ptr<platform::AlertViewDelegate>(sharedAs<QuestionDetailViewController>()));
    alert->show();
}

void QuestionDetailViewController::clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex)
{
    (void)buttonIndex;
    // Ignores other alerts. It also ignores the case where no badge is current, since there would
    // be no clock to restart.
    if (alertView.tag() != questionDetailViewControllerStyle().failureTag || !currentScoreView_)
        return;
    // The question starts again from its first second: the card takes back
    // what it counted for the refused try and counts with the badge again.
    puView_->minusTime(refusedSeconds_);
    refusedSeconds_ = 0;
    currentScoreView_->startCountTime();
    puView_->startCountTime();
}

void QuestionDetailViewController::finishLearnBook()
{
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    // Two requests in a chain. First, reporting the sheet finished yields an achievement text. If
    // the text is empty, the post failed, or the controller is gone, nothing more happens.
    // Otherwise the sheet's own score is reloaded to update the card before the achievement is
    // shown. Each step is kept in its own member so that cancelling reaches both.
    postFinishRequest_ =
        study::startRequest(DataManager::postFinishAllQuestionsForLearnBookID(
                                learnBookItem_->sid(), DataManager::getUser(),
                                [weak](QJsonValue result, bool ok) {
                                    auto self = weak.lock();
                                    const QString achievement = study::achievementText(result);
                                    if (!self || !ok || achievement.isEmpty())
                                        return;
                                    self->leanbookScoreRequest_ = study::startRequest(
                                        DataManager::loadScoreAndTimeForLearnBookItems(
                                            {self->learnBookItem_}, DataManager::getUser(),
                                            [weak, achievement](QList<LearnBookItemPtr> sheets, bool sheetsOk) {
                                                auto self = weak.lock();
                                                if (!self || !sheetsOk || sheets.isEmpty())
                                                    return;
                                                self->puView_->setItem(sheets.front());
                                                self->showAchievement(achievement);
                                            }),
                                        self->view());
                                }),
                            view());
}

// Raises the overlay above everything else and sets the picture for the achievement. The picture
// grows from nothing to full size over grow seconds. After fadeAt seconds it fades over fade
// seconds, and then the finish alert opens if the controller is still visible.
void QuestionDetailViewController::showAchievement(const QString& achievement)
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    view()->bringSubviewToFront(myContentView_.get());
    myContentView_->setAlpha(1);
    square_->setAlpha(1);
    square_->setImage(platform::Image::named(study::achievementPicture(achievement)));
    // Resets the scale without animation, so a second showing grows again from zero instead of
    // starting at full size.
    platform::View::performWithoutAnimation([this] { square_->setTransform(QTransform::fromScale(0, 0)); });
    platform::View::animate(s.grow, [this] { square_->setTransform(QTransform()); });
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    achievementFade_ = platform::performAfterDelay(s.fadeAt, weak, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared when the timer fires, so viewDidDisappear does not cancel an id that has already
        // run.
        self->achievementFade_ = 0;
        platform::View::animate(
            questionDetailViewControllerStyle().fade, [self] { self->square_->setAlpha(0); },
            [weak](bool) {
                auto self = weak.lock();
                if (self && self->isVisible())
                    self->showFinishAlert();
            });
    });
}

void QuestionDetailViewController::showFinishAlert()
{
    const QuestionDetailViewControllerStyle& s = questionDetailViewControllerStyle();
    auto alert = std::make_shared<platform::CustomAlertView>();
    alert->setContainerView(customAlertViewForRight(true, s.finishedText));
    // Button 0 starts again. Button 1 shows the ranking.
    alert->setButtonTitles({s.againTitle, s.rankTitle});
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    alert->setOnButtonTouchUpInside([weak](platform::CustomAlertView&, int index) {
        auto self = weak.lock();
        if (!self)
            return;
        if (index == 1) {
            // The ranking is pushed by the map, once the quiz is off the stack.
            auto keep = self;
            if (auto* navigation = self->navigationController())
                navigation->popViewControllerAnimated(false);
            if (self->needShowRank_)
                self->needShowRank_();
        } else {
            self->reAnswer();
        }
    });
    alert->show();
}

void QuestionDetailViewController::reAnswer()
{
    const std::weak_ptr<QuestionDetailViewController> weak = sharedAs<QuestionDetailViewController>();
    // Asks the server to clear the sheet's answers. The quiz restarts only if the server reports
    // the sheet cleared and the request succeeded.
    reAnswerRequest_ = study::startRequest(
        DataManager::refreshOneLearnBookForLearnBookID(learnBookItem_->sid(), DataManager::getUser(),
                                                       [weak](bool cleared, bool ok) {
                                                           auto self = weak.lock();
                                                           if (self && cleared && ok)
                                                               self->restart();
                                                       }),
        view());
}

// Ends all counting, removes every subview except the page view, and resets the position, mode and
// refused seconds. questionItems_ becomes fresh unanswered copies with zero scores, and
// initializeUI then rebuilds the badges and card and starts question 0 with the clocks running.
// Scores are not loaded from the server again.
void QuestionDetailViewController::restart()
{
    stopClocks();
    // The pages stay; badges, card and overlay are made again.
    const auto subviews = view()->subviews();
    for (const auto& subview : subviews) {
        if (subview != collectionView_)
            subview->removeFromSuperview();
    }
    scoreViews_.clear();
    currentScoreView_ = nullptr;
    currentIndex_ = 0;
    justShowResult_ = false;
    refusedSeconds_ = 0;
    // Copied again from unfinishedDatas_, so this run's answered objects are not reused and any
    // later restart is also clean.
    questionItems_ = unansweredCopies(unfinishedDatas_);
    collectionView_->reloadData();
    initializeUI();
    if (needReAnswer_)
        needReAnswer_();
}
