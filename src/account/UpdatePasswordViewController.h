#pragma once

#include "app/QVTextField.h"

#include "platform/Button.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The small password form that the account editor opens in a popover: the
// current password, the new one twice. It sends the change for the signed-in
// visitor and tells the editor once the server accepted it.
class UpdatePasswordViewController : public platform::ViewController {
public:
    explicit UpdatePasswordViewController(QString nibName = QStringLiteral("UpdatePasswordViewController"));

    // Called after the server accepted the change.
    std::function<void()> onComplete() const { return onComplete_; }
    void setOnComplete(std::function<void()> f) { onComplete_ = std::move(f); }

    std::shared_ptr<QVTextField> oldTextField() const { return oldTextField_; }
    std::shared_ptr<QVTextField> password1TextField() const { return password1TextField_; }
    std::shared_ptr<QVTextField> password2TextField() const { return password2TextField_; }
    std::shared_ptr<platform::Button> updateBt() const { return updateBt_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void onUpdatePasswordBt();

private:
    std::function<void()> onComplete_;
    std::shared_ptr<QVTextField> oldTextField_;
    std::shared_ptr<QVTextField> password1TextField_;
    std::shared_ptr<QVTextField> password2TextField_;
    std::shared_ptr<platform::Button> updateBt_;
};
