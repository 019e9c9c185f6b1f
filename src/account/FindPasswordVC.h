#pragma once

#include "app/QVTextField.h"
#include "service/DataRequest.h"

#include "platform/Button.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The password-recovery form the sign-in panel shows in a popover: one
// account field. The server mails a new password to the address registered
// for the account; the form tells its host once the server accepted.
class FindPasswordVC : public platform::ViewController {
public:
    explicit FindPasswordVC(QString nibName = QStringLiteral("FindPasswordVC"));

    // Called after the server accepted the request; the host closes the popover.
    std::function<void()> onComplete() const { return onComplete_; }
    void setOnComplete(std::function<void()> f) { onComplete_ = std::move(f); }

    std::shared_ptr<QVTextField> accountTextField() const { return accountTextField_; }
    std::shared_ptr<platform::Button> submitBt() const { return submitBt_; }
    // The running recovery request, else null.
    DataRequestPtr requestFindPassword() const { return requestFindPassword_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void onSubmit();

private:
    std::function<void()> onComplete_;
    std::shared_ptr<QVTextField> accountTextField_;
    std::shared_ptr<platform::Button> submitBt_;
    DataRequestPtr requestFindPassword_;
};
