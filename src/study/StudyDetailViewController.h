#pragma once

#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "service/DataManager.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class CommentViewController;

// The last step of a specimen's study, inside the look-and-study page's
// study panel: the detail picture with the point's praise count, and four
// buttons along the bottom: the picture (the specimen tab), the visitors'
// comments (the comment tab), a question to the experts (the post composer
// in a popover) and the related exhibits (a strip in a popover; a chosen
// exhibit's panel opens over the whole page).
//
// Only the look-and-study page creates it; actions that need a signed-in
// visitor post "SystemManagementLoginNotification", which the page answers.
class StudyDetailViewController : public platform::ViewController {
public:
    // `content` is a picture, or the raw data of an animated GIF picture.
    StudyDetailViewController(QString nibName, InfoItemPtr infoItem, DataManager::LoadedPicture content);
    ~StudyDetailViewController() override;

    InfoItemPtr infoItem() const { return infoItem_; }

    // What the page, hosts and tests reach.
    const std::shared_ptr<platform::ScrollView>& specimenSV() const { return specimenSV_; }
    const std::shared_ptr<platform::Button>& specimenBt() const { return specimenBt_; }
    const std::shared_ptr<platform::View>& commentView() const { return commentView_; }
    const std::shared_ptr<platform::Button>& commentBt() const { return commentBt_; }
    const std::shared_ptr<platform::Button>& exhibitBt() const { return exhibitBt_; }
    const std::shared_ptr<platform::Button>& questionBt() const { return questionBt_; }
    const std::shared_ptr<platform::PopoverController>& popover() const { return popover_; }
    // Null once the praise box is gone (a point without id).
    const std::shared_ptr<platform::View>& praiseView() const { return praiseView_; }
    const std::shared_ptr<platform::Button>& praiseBt() const { return praiseBt_; }
    const std::shared_ptr<CommentViewController>& commentVC() const { return commentVC_; }
    // Null while the detail is off screen.
    const std::shared_ptr<platform::ImageView>& contentImageView() const { return contentImageView_; }
    const DataRequestPtr& requestPortrait() const { return requestPortrait_; }
    const DataRequestPtr& requestPraise() const { return requestPraise_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void resetNavUI();
    void onSpecimenBt();
    void onCommentBt();
    void onQuestionBt();
    void onExhibitBt();
    void onPraiseBt();
    // The strip of related exhibits, in a popover above the exhibits button.
    void showExhibitLists(const QList<ExhibitItemPtr>& exhibits);

private:
    void initializeUI();
    void buildButtons();
    void showContentImage();
    void selectTab(const std::shared_ptr<platform::Button>& tab, bool specimen);
    void openExhibit(const ExhibitItemPtr& exhibit);

    InfoItemPtr infoItem_;
    DataManager::LoadedPicture contentImage_;
    std::shared_ptr<platform::ScrollView> specimenSV_;
    std::shared_ptr<platform::Button> specimenBt_;
    std::shared_ptr<platform::View> commentView_;
    std::shared_ptr<platform::Button> commentBt_;
    std::shared_ptr<platform::Button> exhibitBt_;
    std::shared_ptr<platform::PopoverController> popover_;
    std::shared_ptr<platform::Button> questionBt_;
    std::shared_ptr<platform::View> praiseView_;
    std::shared_ptr<platform::Button> praiseBt_;
    std::shared_ptr<CommentViewController> commentVC_;
    std::shared_ptr<platform::ImageView> contentImageView_;
    DataRequestPtr requestPortrait_;
    DataRequestPtr requestPraise_;
};
