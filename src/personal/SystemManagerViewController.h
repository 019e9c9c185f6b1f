#pragma once

#include "model/AlertItem.h"
#include "model/InfoItem.h"
#include "model/MessageItem.h"
#include "model/User.h"

#include "app/Help.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class LoginViewController;
class PortraitButton;
class SystemInfoViewController;

// The personal screen, which is also the sign-in screen of every feature.
// Nobody signed in: the sign-in panel with its side picture. Signed in: the
// visitor's portrait, nickname and community points with the account,
// sign-out and clear-cache buttons, and the personal summary beside them.
// Which of the two is decided once, when the view loads.
//
// Features open it through app::signin when they need a signed-in visitor
// (registerAsSignIn makes it the screen opened). What a successful sign-in
// does: with `afterSignIn` set, it runs that and goes back; without, it
// stays and shows the visitor's summary.
class SystemManagerViewController : public platform::ViewController, public NavigationBarConfiguring {
public:
    explicit SystemManagerViewController(QString nibName = QStringLiteral("SystemManagerViewController"));
    ~SystemManagerViewController() override;

    // The area messages of the map's notification button, for the summary.
    QList<MessageItemPtr> messages() const { return messages_; }
    void setMessages(const QList<MessageItemPtr>& messages) { messages_ = messages; }
    // Shows a place (a booking's) on the map.
    std::function<void(InfoItemPtr)> showInMap() const { return showInMap_; }
    void setShowInMap(std::function<void(InfoItemPtr)> f) { showInMap_ = std::move(f); }
    // Draws a saved route (title, stops) on the map.
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute() const { return showMyRoute_; }
    void setShowMyRoute(std::function<void(QString, QList<InfoItemPtr>)> f) { showMyRoute_ = std::move(f); }
    // Called after the visitor signed out here.
    std::function<void()> onLoginOut() const { return onLoginOut_; }
    void setOnLoginOut(std::function<void()> f) { onLoginOut_ = std::move(f); }
    // The notification-menu row that opened the screen; picks the summary tab.
    AlertItemPtr alertItem() const { return alertItem_; }
    void setAlertItem(AlertItemPtr item) { alertItem_ = std::move(item); }
    std::function<void()> afterSignIn() const { return afterSignIn_; }
    void setAfterSignIn(std::function<void()> f) { afterSignIn_ = std::move(f); }

    // Makes this the personal screen app::signin opens, given what the
    // screen that asks hands over.
    static void registerAsSignIn();

    // The panels while they are attached, else null.
    std::shared_ptr<LoginViewController> loginVC() const { return loginVC_; }
    std::shared_ptr<SystemInfoViewController> systemInfoVC() const { return systemInfoVC_; }
    // The running portrait download, else null.
    DataRequestPtr requestPortrait() const { return requestPortrait_; }

    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<platform::ImageView> alarmView() const { return alarmView_; }
    std::shared_ptr<platform::View> userInfoView() const { return userInfoView_; }
    std::shared_ptr<platform::View> iconView() const { return iconView_; }
    std::shared_ptr<PortraitButton> userPortrait() const { return userPortrait_; }
    std::shared_ptr<platform::Label> userName() const { return userName_; }
    std::shared_ptr<platform::Label> scoreLabel() const { return scoreLabel_; }
    std::shared_ptr<platform::Button> manageBt() const { return manageBt_; }
    std::shared_ptr<platform::Button> logoutBt() const { return logoutBt_; }
    std::shared_ptr<platform::Button> clearCacheBt() const { return clearCacheBt_; }

    void showLoginWithAnimation(bool animated);
    void hideLoginWithAnimation(bool animated);
    void showSystemInfo(const UserPtr& user, bool animated);
    void hideSystemInfoWithAnimation(bool animated);
    void initializeUserInfo(const UserPtr& user);

    // platform::ViewController
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // NavigationBarConfiguring
    void configNavigationBar() override;

    void onManageBt();
    void onLogoutBt();
    void onClearCache();
    void onMenuBt();

private:
    void buildUserInfoView();
    void loginDidSucceed(const UserPtr& user);
    void showPortrait(const platform::Image& picture, bool cached);

    QList<MessageItemPtr> messages_;
    std::function<void(InfoItemPtr)> showInMap_;
    std::function<void(QString, QList<InfoItemPtr>)> showMyRoute_;
    std::function<void()> onLoginOut_;
    AlertItemPtr alertItem_;
    std::function<void()> afterSignIn_;

    std::shared_ptr<LoginViewController> loginVC_;
    std::shared_ptr<SystemInfoViewController> systemInfoVC_;
    DataRequestPtr requestPortrait_;

    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::ImageView> alarmView_;
    std::shared_ptr<platform::View> userInfoView_;
    std::shared_ptr<platform::View> iconView_;
    std::shared_ptr<PortraitButton> userPortrait_;
    std::shared_ptr<platform::Label> userName_;
    std::shared_ptr<platform::Label> scoreLabel_;
    std::shared_ptr<platform::Button> manageBt_;
    std::shared_ptr<platform::Button> logoutBt_;
    std::shared_ptr<platform::Button> clearCacheBt_;
};
