#pragma once

#include "model/User.h"

#include "app/QVTextField.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/PictureToSend.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/TextField.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class PortraitButton;

// The account editor: nickname, e-mail, mobile number and portrait of the
// signed-in visitor, and the way to the password form. The personal summary
// attaches it over itself (it slides up) and detaches it when `onComplete`
// has answered (it slides down and removes its view). A save hands back the
// visitor as the server accepted it; cancelling hands back nothing.
class AccountManagerViewController : public platform::ViewController,
                                     public platform::TextFieldDelegate,
                                     public platform::PopoverControllerDelegate {
public:
    AccountManagerViewController(QString nibName, UserPtr user);
    ~AccountManagerViewController() override;

    // The account being edited: the host's fresh copy of the signed-in visitor.
    UserPtr user() const { return user_; }
    // Called with the saved visitor, or with none on cancel.
    std::function<void(UserPtr)> onComplete() const { return onComplete_; }
    void setOnComplete(std::function<void(UserPtr)> f) { onComplete_ = std::move(f); }

    std::shared_ptr<platform::ScrollView> sv() const { return sv_; }
    std::shared_ptr<platform::Label> accountLabel() const { return accountLabel_; }
    std::shared_ptr<platform::View> portraitView() const { return portraitView_; }
    std::shared_ptr<PortraitButton> portraitBt() const { return portraitBt_; }
    std::shared_ptr<platform::View> nickView() const { return nickView_; }
    std::shared_ptr<platform::View> emailView() const { return emailView_; }
    std::shared_ptr<platform::View> mobileView() const { return mobileView_; }
    std::shared_ptr<QVTextField> nickTextField() const { return nickTextField_; }
    std::shared_ptr<QVTextField> emailTextField() const { return emailTextField_; }
    std::shared_ptr<QVTextField> mobilTextField() const { return mobilTextField_; }
    std::shared_ptr<platform::Button> saveBt() const { return saveBt_; }
    std::shared_ptr<platform::Button> cancelBt() const { return cancelBt_; }
    std::shared_ptr<platform::Button> passwordBt() const { return passwordBt_; }
    // The server's portrait on its way, if any.
    DataRequestPtr requestPortrait() const { return requestPortrait_; }
    // The portrait picker or password form last opened.
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;

    // platform::TextFieldDelegate
    void textFieldDidBeginEditing(platform::TextField& textField) override;
    void textFieldDidEndEditing(platform::TextField& textField) override;

    void onPortrartBt();
    void onSaveBt();
    void onCancelBt();
    void onPasswordBt();

    void addKeyboard();
    void removeKeyboard();
    void hideKeyboard();

private:
    void initializeUI();
    void onKeyboardShow();
    void onKeyboardHide();
    void dismissPopover(bool animated);

    UserPtr user_;
    std::function<void(UserPtr)> onComplete_;
    // Only a picture chosen here is uploaded; none keeps the portrait.
    platform::PictureToSend chosenPortrait_;
    std::shared_ptr<platform::ScrollView> sv_;
    std::shared_ptr<platform::Label> accountLabel_;
    std::shared_ptr<platform::View> portraitView_;
    std::shared_ptr<PortraitButton> portraitBt_;
    std::shared_ptr<platform::View> nickView_;
    std::shared_ptr<platform::View> emailView_;
    std::shared_ptr<platform::View> mobileView_;
    std::shared_ptr<QVTextField> nickTextField_;
    std::shared_ptr<QVTextField> emailTextField_;
    std::shared_ptr<QVTextField> mobilTextField_;
    std::shared_ptr<platform::Button> saveBt_;
    std::shared_ptr<platform::Button> cancelBt_;
    std::shared_ptr<platform::Button> passwordBt_;
    std::shared_ptr<platform::PopoverController> popover_;
    DataRequestPtr requestPortrait_;
};
