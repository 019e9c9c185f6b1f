#pragma once

#include "model/User.h"
#include "service/DataRequest.h"

#include "app/Help.h"

#include "platform/Button.h"
#include "platform/ImagePicker.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/TextField.h"
#include "platform/ViewController.h"

#include <QString>

#include <memory>

class DiscussResultViewController;
class PostViewController;
class SearchList;
class SnapshotComposer;

// The home of the visitors' forum, pushed by the map's side menu: the
// visitor card (portrait, nickname, community points, sign-in for a guest),
// the title and description of the catalog shown, the search field and the
// post button, and the result area, in which the catalog container lives in a
// navigation controller of its own (group post lists, post details and
// comment lists open there while the card stays) and over which the search
// panel slides up. While shown, the home answers
// "SystemManagementLoginNotification" by pushing the personal screen.
class DiscussViewController : public platform::ViewController,
                              public NavigationBarConfiguring,
                              public platform::TextFieldDelegate {
public:
    explicit DiscussViewController(QString nibName = QStringLiteral("DiscussViewController"));

    static constexpr double kSlide = 0.25; // seconds

    int currentCatalogType() const { return currentCatalogType_; }
    std::shared_ptr<DiscussResultViewController> resultVC() const { return resultVC_; }
    // The open search panel; none while no search is open.
    std::shared_ptr<SearchList> searchList() const { return searchList_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }
    DataRequestPtr requestPortrait() const { return requestPortrait_; }

    std::shared_ptr<platform::Label> menuTitle() const { return menuTitle_; }
    std::shared_ptr<platform::Label> menuDetail() const { return menuDetail_; }
    std::shared_ptr<platform::TextField> searchTextField() const { return searchTextField_; }
    std::shared_ptr<platform::Button> searchBt() const { return searchBt_; }
    std::shared_ptr<platform::Button> postBt() const { return postBt_; }
    std::shared_ptr<platform::Button> portraitBt() const { return portraitBt_; }
    std::shared_ptr<platform::Label> nickLabel() const { return nickLabel_; }
    std::shared_ptr<platform::Label> scoreLabel() const { return scoreLabel_; }
    std::shared_ptr<platform::Button> loginBt() const { return loginBt_; }
    std::shared_ptr<platform::Button> questionBt() const { return questionBt_; }
    std::shared_ptr<platform::Button> answerBt() const { return answerBt_; }
    std::shared_ptr<platform::View> discuccResultView() const { return discuccResultView_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // platform::TextFieldDelegate
    bool textFieldShouldReturn(platform::TextField& textField) override;

    void onMenuBt();
    void configUser();
    void onSearchBt();
    void onMyPostBt();
    void onVoteBt();
    void onLoginBt();
    void onPostBt();
    void onCameraBt();
    // Opens the search panel, or searches again in the one open.
    void searchWithKeyword(const QString& keyword, const UserPtr& postUser, int catalogType);
    // NO, showing nothing, without a controller or when the device has no
    // such source.
    bool startMediaBrowserFromViewController(platform::ViewController* controller,
                                             platform::ImagePickerSourceType type);

private:
    void buildCard();
    void buildHeading();
    void buildResultArea();
    void changeCatalog(int tag);
    void openComposer(int postType);
    void presentComposer(const std::shared_ptr<PostViewController>& composer, bool animated);
    void closeSearch();

    int currentCatalogType_ = 0;
    std::shared_ptr<DiscussResultViewController> resultVC_;
    std::shared_ptr<platform::NavigationController> resultNavigation_;
    std::shared_ptr<SearchList> searchList_;
    std::shared_ptr<platform::NavigationController> searchNavigation_;
    std::shared_ptr<platform::PopoverController> popover_;
    std::shared_ptr<SnapshotComposer> snapshotComposer_;
    DataRequestPtr requestPortrait_;

    std::shared_ptr<platform::Label> menuTitle_;
    std::shared_ptr<platform::Label> menuDetail_;
    std::shared_ptr<platform::TextField> searchTextField_;
    std::shared_ptr<platform::Button> searchBt_;
    std::shared_ptr<platform::Button> postBt_;
    std::shared_ptr<platform::Button> portraitBt_;
    std::shared_ptr<platform::Label> nickLabel_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::Button> loginBt_;
    std::shared_ptr<platform::Button> questionBt_;
    std::shared_ptr<platform::Button> answerBt_;
    std::shared_ptr<platform::View> discuccResultView_;
};
