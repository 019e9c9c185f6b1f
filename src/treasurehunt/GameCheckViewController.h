#pragma once

#include "model/GameTaskItem.h"
#include "model/InfoItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The find-check panel, shown by the map in a popover when the visitor taps
// a treasure-hunt point: it names the exhibit tapped, shows the task's
// blurred picture and hint, and on request asks the server whether this is
// the exhibit the task seeks. A find shows the community points earned,
// offers sharing and tells the map (checkSuccess), which ends the hunt; a
// miss says so and its button then only closes the panel (checkFail).
class GameCheckViewController : public platform::ViewController {
public:
    explicit GameCheckViewController(QString nibName = QStringLiteral("GameCheckViewController"),
                                     InfoItemPtr infoItem = nullptr, GameTaskItemPtr gameTaskItem = nullptr);

    const InfoItemPtr& infoItem() const { return infoItem_; }
    const GameTaskItemPtr& gameTaskItem() const { return gameTaskItem_; }
    // Called once the server confirmed the find.
    void setCheckSuccess(std::function<void()> f) { checkSuccess_ = std::move(f); }
    // Called when the visitor leaves the panel by its continue buttons.
    void setCheckFail(std::function<void()> f) { checkFail_ = std::move(f); }

    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<platform::ImageView>& blurImageView() const { return blurImageView_; }
    const std::shared_ptr<platform::View>& titleBg() const { return titleBg_; }
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& detailTextView() const { return detailTextView_; }
    const std::shared_ptr<platform::Button>& bt() const { return bt_; }
    const std::shared_ptr<platform::View>& shareBar() const { return shareBar_; }
    const std::shared_ptr<platform::Button>& shareBt() const { return shareBt_; }
    const std::shared_ptr<platform::Button>& weixinBt() const { return weixinBt_; }
    const DataRequestPtr& request() const { return request_; }
    const DataRequestPtr& requestThumb() const { return requestThumb_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void onCheckedBt();
    void onShareBt(const std::shared_ptr<platform::Button>& button);
    void onWeixinBt();
    void onContinue();

private:
    void buildPanel();
    void buildShareBar();
    void loadThumb();
    void taskSuccess();
    void taskFail();

    InfoItemPtr infoItem_;
    GameTaskItemPtr gameTaskItem_;
    std::function<void()> checkSuccess_;
    std::function<void()> checkFail_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::ImageView> blurImageView_;
    std::shared_ptr<platform::View> titleBg_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> detailTextView_;
    std::shared_ptr<platform::Button> bt_;
    std::shared_ptr<platform::View> shareBar_;
    std::shared_ptr<platform::Button> shareBt_;
    std::shared_ptr<platform::Button> weixinBt_;
    DataRequestPtr request_;
    DataRequestPtr requestThumb_;
};
