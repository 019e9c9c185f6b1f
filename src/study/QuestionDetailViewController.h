#pragma once

#include "app/Help.h"
#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "service/DataRequest.h"

#include "platform/AlertView.h"
#include "platform/CollectionView.h"
#include "platform/ImageView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PugongyingView;
class ScoreView;

// The timed quiz of one study sheet: the questions as pages side by side, a
// row of score-and-time badges under them, and the sheet's score card on the
// left. While the visitor is on an unanswered question, its badge and the
// card count seconds; time spent on a question left unanswered is discarded.
// An option tap sends the answer with its seconds to the server, which scores
// it; the right option then turns green and the next unanswered question is
// offered. After the last answer the sheet is reported finished and its
// achievement shown, with the choice of starting again or seeing the
// ranking. The question map opens it to answer; the ranking page opens it in
// result mode, in which no clock runs.
class QuestionDetailViewController : public platform::ViewController,
                                     public NavigationBarConfiguring,
                                     public platform::CollectionViewDataSource,
                                     public platform::CollectionViewDelegate,
                                     public platform::AlertViewDelegate {
public:
    // Keeps the caller's question objects (it marks answers in them), the
    // sheet, the position to start at and the mode.
    QuestionDetailViewController(QString nibName, QList<QuestionItemPtr> questionItems, LearnBookItemPtr learnBookItem,
                                 qint64 initialIndex, bool justShowResult);
    ~QuestionDetailViewController() override;

    // Called with the position of each question answered successfully.
    std::function<void(qint64)> didFinishOneQuestion() const { return didFinishOneQuestion_; }
    void setDidFinishOneQuestion(std::function<void(qint64)> f) { didFinishOneQuestion_ = std::move(f); }
    // Called after the sheet was cleared on the server and started again.
    std::function<void()> needReAnswer() const { return needReAnswer_; }
    void setNeedReAnswer(std::function<void()> f) { needReAnswer_ = std::move(f); }
    // Called after the quiz took itself off to show the ranking.
    std::function<void()> needShowRank() const { return needShowRank_; }
    void setNeedShowRank(std::function<void()> f) { needShowRank_ = std::move(f); }

    const QList<QuestionItemPtr>& questionItems() const { return questionItems_; }
    LearnBookItemPtr learnBookItem() const { return learnBookItem_; }
    qint64 currentIndex() const { return currentIndex_; }
    bool justShowResult() const { return justShowResult_; }

    const std::shared_ptr<platform::CollectionView>& collectionView() const { return collectionView_; }
    const std::vector<std::shared_ptr<ScoreView>>& scoreViews() const { return scoreViews_; }
    ScoreView* currentScoreView() const { return currentScoreView_; }
    const std::shared_ptr<PugongyingView>& puView() const { return puView_; }
    const std::shared_ptr<platform::View>& myContentView() const { return myContentView_; }
    const std::shared_ptr<platform::ImageView>& square() const { return square_; }
    DataRequestPtr scoreRequest() const { return scoreRequest_; }
    DataRequestPtr postRequest() const { return postRequest_; }
    DataRequestPtr postFinishRequest() const { return postFinishRequest_; }
    DataRequestPtr reAnswerRequest() const { return reAnswerRequest_; }

    // The content of the answer and finish alerts: the right or wrong mark
    // and the text (the default for the mark when none is given).
    static std::shared_ptr<platform::View> customAlertViewForRight(bool right, const QString& text = {});

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    // platform::CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         const platform::IndexPath& indexPath) override;
    // platform::CollectionViewDelegate
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // platform::AlertViewDelegate: the failure alert
    void clickedButtonAtIndex(platform::AlertView& alertView, int buttonIndex) override;

    // A page reports the visitor's choice for the question at `index`.
    void answerQuestion(int index, const QString& letter);
    // The question a badge tap or a swipe leads to.
    void switchToQuestion(int index);

private:
    static QList<QuestionItemPtr> unansweredCopies(const QList<QuestionItemPtr>& questions);
    void loadScores();
    void initializeUI();
    void startAnswerForIndex(int index, bool scrollAnimated);
    void scrollToPage(int index, bool animated);
    int nextUnansweredIndex() const;
    void reloadScoreOfQuestion(int index);
    void showAnswerAlert(bool right);
    void showFailureAlert();
    void finishLearnBook();
    void showAchievement(const QString& achievement);
    void showFinishAlert();
    void reAnswer();
    void restart();
    void stopClocks();

    QList<QuestionItemPtr> questionItems_;
    LearnBookItemPtr learnBookItem_;
    qint64 currentIndex_ = 0;
    bool justShowResult_ = false;
    QList<QuestionItemPtr> unfinishedDatas_;
    std::function<void(qint64)> didFinishOneQuestion_;
    std::function<void()> needReAnswer_;
    std::function<void()> needShowRank_;

    std::shared_ptr<platform::CollectionView> collectionView_;
    std::vector<std::shared_ptr<ScoreView>> scoreViews_;
    ScoreView* currentScoreView_ = nullptr;
    std::shared_ptr<PugongyingView> puView_;
    std::shared_ptr<platform::View> myContentView_;
    std::shared_ptr<platform::ImageView> square_;
    // Seconds the card counted for a try the server refused, taken back when
    // the question starts again.
    qint64 refusedSeconds_ = 0;
    platform::Clock::Id achievementFade_ = 0;

    DataRequestPtr scoreRequest_;
    DataRequestPtr postRequest_;
    DataRequestPtr postFinishRequest_;
    DataRequestPtr leanbookScoreRequest_;
    DataRequestPtr reAnswerRequest_;
};
