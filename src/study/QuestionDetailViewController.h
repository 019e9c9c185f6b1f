#pragma once

#include "app/Help.h"
#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "service/DataRequest.h"

#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The timed quiz of one study sheet.
class QuestionDetailViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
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

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

private:
    QList<QuestionItemPtr> questionItems_;
    LearnBookItemPtr learnBookItem_;
    qint64 currentIndex_ = 0;
    bool justShowResult_ = false;
    std::function<void(qint64)> didFinishOneQuestion_;
    std::function<void()> needReAnswer_;
    std::function<void()> needShowRank_;
};
