#pragma once

#include "app/Help.h"
#include "model/ExhibitItem.h"
#include "model/InfoItem.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/ProgressHUD.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"
#include "platform/WebView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class CommentViewController;

// A host that answers the sign-in request ("SystemManagementLoginNotification")
// itself while it is shown: an exhibit panel it holds leaves the request to
// it, so that one request opens one personal screen.
class SignInAnsweringHost {
public:
    virtual ~SignInAnsweringHost() = default;
};

// The exhibit panel: a full-screen panel a host lays over itself to show one
// exhibit: its picture, names and facts, the praise count of its map point
// with a praise button, and four tabs along the bottom: the information, the
// visitors' comments, a question to the experts and the encyclopaedia
// article. Created with the layout "WebInfoViewController" and a search key
// it is the encyclopaedia-only panel of the extinct-species map.
//
// A host attaches it (add as child, add its view, didMoveToParentViewController
// with itself) and the panel animates in; the top bar's close sign detaches
// it through Help::dismissViewController and it animates out.
//
// The encyclopaedia article loads at once, scaled to the page's width,
// although its tab is hidden; a spinner shows on the page while it loads.
class ExhibitInfoViewController : public platform::ViewController,
                                  public NavigationBarConfiguring,
                                  public platform::ScrollViewDelegate,
                                  public platform::WebViewDelegate {
public:
    // The exhibit panel ("ExhibitInfoViewController"); the map point may be
    // null (no praise box then).
    ExhibitInfoViewController(QString nibName, ExhibitItemPtr exhibit, InfoItemPtr infoItem);
    // The encyclopaedia-only panel ("WebInfoViewController").
    ExhibitInfoViewController(QString nibName, QString searchKey);
    ~ExhibitInfoViewController() override;

    ExhibitItemPtr exhibitItem() const { return exhibitItem_; }
    InfoItemPtr infoItem() const { return infoItem_; }
    QString searchKey() const { return searchKey_; }
    // Called when the top bar's button closes the panel.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    // ---- views (null where the variant has none) ----
    std::shared_ptr<platform::View> praiseView() const { return praiseView_; }
    std::shared_ptr<platform::Button> praiseBt() const { return praiseBt_; }
    double infoContentHeight() const { return infoContentHeight_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::View> bg() const { return bg_; }
    std::shared_ptr<platform::ScrollView> infoView() const { return infoView_; }
    std::shared_ptr<platform::View> commentView() const { return commentView_; }
    // The encyclopaedia tab's page.
    std::shared_ptr<platform::WebView> webView() const { return webView_; }
    std::shared_ptr<platform::ProgressHUD> hud() const { return hud_.lock(); }
    std::shared_ptr<platform::Button> specimenBt() const { return specimenBt_; }
    std::shared_ptr<platform::Button> commentBt() const { return commentBt_; }
    std::shared_ptr<platform::Button> questionBt() const { return questionBt_; }
    std::shared_ptr<platform::Button> moreBt() const { return moreBt_; }
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }
    std::shared_ptr<platform::Label> nameLabel() const { return nameLabel_; }
    std::shared_ptr<platform::Label> latinLabel() const { return latinLabel_; }
    std::shared_ptr<platform::Label> catalogLabel() const { return catalogLabel_; }
    std::shared_ptr<platform::Label> ageLabel() const { return ageLabel_; }
    std::shared_ptr<platform::Label> gatherLabel() const { return gatherLabel_; }
    std::shared_ptr<platform::Label> introduclabel() const { return introduclabel_; }
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }
    std::shared_ptr<platform::Button> curentBt() const { return curentBt_.lock(); }
    std::shared_ptr<CommentViewController> commentVC() const { return commentVC_; }
    DataRequestPtr requestPic() const { return requestPic_; }
    DataRequestPtr requestPraise() const { return requestPraise_; }

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;
    // platform::ScrollViewDelegate
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    void onMenuBt();
    void onSpecimenBt();
    void onCommentBt();
    void onQuestionBt();
    void onMoreBt();
    void onPraiseBt();
    void onCloseBt();
    void onLogin();

    // platform::WebViewDelegate: the page's loading spinner.
    void webViewDidStartLoad(platform::WebView& webView) override;
    void webViewDidFinishLoad(platform::WebView& webView) override;
    void webViewDidFailLoad(platform::WebView& webView) override;

private:
    bool isExhibitLayout() const;
    bool observesSignIn() const;
    void buildCommon();
    void buildExhibit();
    void buildTabs();
    void initializeInfoView();
    void loadPicture();
    void layoutRows(double x0, double y);
    void initMoreViewWithSearchKey(const QString& key);
    void selectTab(const std::shared_ptr<platform::Button>& tab);
    void hideAllViews();
    void showInfoView();
    void showCommentView();
    void showMoreView();
    void detachCommentList();
    void showPicture(const platform::Image& picture, bool cached);

    ExhibitItemPtr exhibitItem_;
    InfoItemPtr infoItem_;
    QString searchKey_;
    std::function<void()> onClose_;

    std::shared_ptr<platform::View> praiseView_;
    std::shared_ptr<platform::Button> praiseBt_;
    double infoContentHeight_ = 0;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::View> bg_;
    std::shared_ptr<platform::ScrollView> infoView_;
    std::shared_ptr<platform::View> commentView_;
    std::shared_ptr<platform::WebView> webView_;
    std::weak_ptr<platform::ProgressHUD> hud_;
    std::shared_ptr<platform::Button> specimenBt_;
    std::shared_ptr<platform::Button> commentBt_;
    std::shared_ptr<platform::Button> questionBt_;
    std::shared_ptr<platform::Button> moreBt_;
    std::shared_ptr<platform::ImageView> imageView_;
    std::shared_ptr<platform::Label> nameLabel_;
    std::shared_ptr<platform::Label> latinLabel_;
    std::shared_ptr<platform::Label> catalogLabel_;
    std::shared_ptr<platform::Label> ageLabel_;
    std::shared_ptr<platform::Label> gatherLabel_;
    std::shared_ptr<platform::Label> introduclabel_;
    std::shared_ptr<platform::PopoverController> popover_;
    std::weak_ptr<platform::Button> curentBt_;
    std::shared_ptr<CommentViewController> commentVC_;
    DataRequestPtr requestPic_;
    DataRequestPtr requestPraise_;
    QUrl articleURL_;

    // The screen the panel lies on while its entrance runs (its touches are
    // off until the spring ends), and whether the exit has begun.
    std::weak_ptr<platform::ViewController> host_;
    bool hostLocked_ = false;
    bool leaving_ = false;
    // Keeps the top bar's area icon away while the panel shows.
    std::shared_ptr<void> areaIconCover_;
};
