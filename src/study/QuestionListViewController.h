#pragma once

#include "app/Help.h"
#include "app/RemoteImageView.h"
#include "model/LearnBookItem.h"
#include "model/QuestionItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <memory>

// One study sheet as a picture map: the sheet's own picture under a frame,
// covered by one puzzle piece (a tile) for every question not answered yet,
// each in its fixed slot. A tile opens the quiz at its question and goes
// once the question is answered. With every question answered the map
// offers the sheet's ranking and answering the whole sheet again. The
// carousel pushes it for a signed-in visitor.
class QuestionListViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    QuestionListViewController(QString nibName, LearnBookItemPtr learnBookItem);
    ~QuestionListViewController() override;

    LearnBookItemPtr learnBookItem() const { return learnBookItem_; }
    const QList<QuestionItemPtr>& questionItems() const { return questionItems_; }
    qint64 unansweredCount() const { return unansweredCount_; }

    const std::shared_ptr<QVRemoteImageView>& backImageView() const { return backImageView_; }
    const std::shared_ptr<platform::ImageView>& frameImageView() const { return frameImageView_; }
    const std::shared_ptr<platform::Button>& rankButton() const { return rankButton_; }
    const std::shared_ptr<platform::Button>& reAnswerButton() const { return reAnswerButton_; }
    // The tile of the question at `index`, while it is on the map.
    std::shared_ptr<platform::Button> tileForIndex(int index) const;
    DataRequestPtr request() const { return request_; }
    DataRequestPtr postFinishRequest() const { return postFinishRequest_; }
    DataRequestPtr reAnswerRequest() const { return reAnswerRequest_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    void loadData();
    void initializeUI();
    void finishLearnBook();
    void onQuestionBtn(platform::Button& tile);
    void onRank();
    void onReAnswer();

    // The slots of the first ten questions' tiles, in the screen's view.
    static QRectF tileFrame(int index);

private:
    void loadBackground();
    void reloadSheet();
    void showButtons(bool shown);

    LearnBookItemPtr learnBookItem_;
    QList<QuestionItemPtr> questionItems_;
    qint64 unansweredCount_ = 0;
    DataRequestPtr request_;
    DataRequestPtr postFinishRequest_;
    DataRequestPtr reAnswerRequest_;

    std::shared_ptr<QVRemoteImageView> backImageView_;
    std::shared_ptr<platform::ImageView> frameImageView_;
    std::shared_ptr<platform::Button> rankButton_;
    std::shared_ptr<platform::Button> reAnswerButton_;
};
