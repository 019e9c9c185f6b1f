#pragma once

#include "app/Help.h"
#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "model/RankItem.h"
#include "service/DataQueue.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/TableView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class PugongyingView;

// The page a visitor sees after finishing a study sheet: the achievement the
// sheet earned, the sheet's score card, and the ranking of this sheet and of
// all sheets together, each with the visitor's own entry highlighted. From
// here the visitor looks through the answers (the quiz in result mode) or
// answers the sheet again. The question map pushes it.
class RankViewController : public platform::ViewController,
                           public NavigationBarConfiguring,
                           public platform::TableViewDataSource {
public:
    RankViewController(QString nibName, LearnBookItemPtr learnBookItem, QList<QuestionItemPtr> questionItems);
    ~RankViewController() override;

    // Run when the visitor asks to answer the sheet again, before the page goes.
    std::function<void()> needReAnswer() const { return needReAnswer_; }
    void setNeedReAnswer(std::function<void()> f) { needReAnswer_ = std::move(f); }

    DataQueuePtr oneRankQueue() const { return oneRankQueue_; }
    DataQueuePtr allRankQueue() const { return allRankQueue_; }
    const std::shared_ptr<PugongyingView>& puView() const { return puView_; }
    const std::shared_ptr<platform::TableView>& oneRankTableView() const { return oneRankTableView_; }
    const std::shared_ptr<platform::TableView>& allRankTableView() const { return allRankTableView_; }
    const std::shared_ptr<platform::Label>& oneRankTitleLabel() const { return oneRankTitleLabel_; }
    const std::shared_ptr<platform::ImageView>& achievementImageView() const { return achievementImageView_; }
    const std::shared_ptr<platform::Button>& answerBtn() const { return answerBtn_; }
    const std::shared_ptr<platform::Button>& reAnswerBtn() const { return reAnswerBtn_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    // platform::TableViewDataSource
    int numberOfRowsInSection(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                   const platform::IndexPath& indexPath) override;

    void onReAnswer();
    void onAnswer();

private:
    void buildViews();
    void loadAllRank();
    void loadOneRank();
    void oneRankLoaded(const QString& achievement, const QList<RankItemPtr>& ranks,
                       const QList<LearnBookItemPtr>& sheets, bool ok);

    LearnBookItemPtr learnBookItem_;
    QList<QuestionItemPtr> questionItems_;
    std::function<void()> needReAnswer_;
    DataQueuePtr oneRankQueue_;
    DataQueuePtr allRankQueue_;
    QList<RankItemPtr> oneRankDatas_;
    QList<RankItemPtr> allRankDatas_;
    std::shared_ptr<PugongyingView> puView_;

    std::shared_ptr<platform::TableView> oneRankTableView_;
    std::shared_ptr<platform::TableView> allRankTableView_;
    std::shared_ptr<platform::Label> oneRankTitleLabel_;
    std::shared_ptr<platform::Label> allRankTitleLabel_;
    std::shared_ptr<platform::ImageView> achievementImageView_;
    std::shared_ptr<platform::Button> answerBtn_;
    std::shared_ptr<platform::Button> reAnswerBtn_;
};
