#pragma once

#include "model/User.h"

#include "app/QVTextField.h"

#include "platform/Button.h"
#include "platform/PictureToSend.h"
#include "platform/Label.h"
#include "platform/PopoverController.h"
#include "platform/ScrollView.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class PortraitButton;

// The panel in which a visitor signs in or registers, attached by the
// personal screen while nobody is signed in. One scroll view carries both
// forms; they share the account and password rows and switch with a
// staggered slide of the rows that differ. A registration signs the new
// visitor in at once. The host learns of every sign-in through
// `onLoginSuccess`.
class LoginViewController : public platform::ViewController, public platform::PopoverControllerDelegate {
public:
    explicit LoginViewController(QString nibName = QStringLiteral("LoginViewController"));

    // Whether attaching and detaching slide (0.25 s) or happen at once.
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    // Called with the signed-in visitor (already stored as such).
    std::function<void(UserPtr)> onLoginSuccess() const { return onLoginSuccess_; }
    void setOnLoginSuccess(std::function<void(UserPtr)> f) { onLoginSuccess_ = std::move(f); }

    // 0 while the sign-in form is up, 1 while the registration form is.
    int viewState() const { return viewState_; }
    // The picture chosen for a registration, else null.
    platform::PictureToSend portraitImage() const { return portraitImage_; }

    std::shared_ptr<platform::ScrollView> sv() const { return sv_; }
    std::shared_ptr<platform::View> contentView() const { return contentView_; }
    std::shared_ptr<PortraitButton> portraitBt() const { return portraitBt_; }
    std::shared_ptr<platform::Label> portraitLabel() const { return portraitLabel_; }
    std::shared_ptr<platform::View> userView() const { return userView_; }
    std::shared_ptr<QVTextField> userTextField() const { return userTextField_; }
    std::shared_ptr<platform::View> passwordView() const { return passwordView_; }
    std::shared_ptr<QVTextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<platform::View> p2() const { return p2_; }
    std::shared_ptr<QVTextField> p2TextField() const { return p2TextField_; }
    std::shared_ptr<platform::View> nickView() const { return nickView_; }
    std::shared_ptr<QVTextField> nickNameTextField() const { return nickNameTextField_; }
    std::shared_ptr<platform::View> emailView() const { return emailView_; }
    std::shared_ptr<QVTextField> emailTextField() const { return emailTextField_; }
    std::shared_ptr<platform::View> mobileView() const { return mobileView_; }
    std::shared_ptr<QVTextField> mobileTextField() const { return mobileTextField_; }
    std::shared_ptr<platform::Button> checkBt() const { return checkBt_; }
    std::shared_ptr<platform::Label> checkLabel() const { return checkLabel_; }
    std::shared_ptr<platform::Button> forgetBt() const { return forgetBt_; }
    std::shared_ptr<platform::Button> loginBt() const { return loginBt_; }
    std::shared_ptr<platform::Button> registBt() const { return registBt_; }
    std::shared_ptr<platform::Button> submitBt() const { return submitBt_; }
    std::shared_ptr<platform::Button> cancelBt() const { return cancelBt_; }
    // The recovery or portrait popover last opened.
    std::shared_ptr<platform::PopoverController> popover() const { return popover_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(platform::ViewController* parent) override;
    void didMoveToParentViewController(platform::ViewController* parent) override;

    void onLoginBt();
    void onForgetBt();
    void onAutoLoginBt();
    void onRegistBt();
    void onSubmitBt();
    void onCancelBt();
    void onPortraitBt(platform::Control& sender);

    void addKeyboard();
    void removeKeyboard();
    void hideKeyboard();
    void switchLoginToRegist();
    void switchRegistToLogin();

private:
    void buildForms();
    void showMessage(const QString& text);
    void setBoxTicked(bool ticked);
    void onKeyboardShow();
    void onKeyboardHide();
    void cleanSVInsert();

    bool animated_ = false;
    std::function<void(UserPtr)> onLoginSuccess_;
    int viewState_ = 0;
    platform::PictureToSend portraitImage_;
    // The record of the last sign-in attempt.
    UserPtr user_;

    std::shared_ptr<platform::ScrollView> sv_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<PortraitButton> portraitBt_;
    std::shared_ptr<platform::Label> portraitLabel_;
    std::shared_ptr<platform::View> userView_;
    std::shared_ptr<QVTextField> userTextField_;
    std::shared_ptr<platform::View> passwordView_;
    std::shared_ptr<QVTextField> passwordTextField_;
    std::shared_ptr<platform::View> p2_;
    std::shared_ptr<QVTextField> p2TextField_;
    std::shared_ptr<platform::View> nickView_;
    std::shared_ptr<QVTextField> nickNameTextField_;
    std::shared_ptr<platform::View> emailView_;
    std::shared_ptr<QVTextField> emailTextField_;
    std::shared_ptr<platform::View> mobileView_;
    std::shared_ptr<QVTextField> mobileTextField_;
    std::shared_ptr<platform::Button> checkBt_;
    std::shared_ptr<platform::Label> checkLabel_;
    std::shared_ptr<platform::Button> forgetBt_;
    std::shared_ptr<platform::Button> loginBt_;
    std::shared_ptr<platform::Button> registBt_;
    std::shared_ptr<platform::Button> submitBt_;
    std::shared_ptr<platform::Button> cancelBt_;
    std::shared_ptr<platform::PopoverController> popover_;
};
