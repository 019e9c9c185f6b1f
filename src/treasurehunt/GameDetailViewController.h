#pragma once

#include "model/User.h"
#include "treasurehunt/TaskButton.h"

#include "platform/Button.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

// The task popup of the treasure-hunt screen: the tapped task's blurred
// picture, its hint and a start button, or, for a visitor not signed in, a
// button that leads to sign-in. The treasure-hunt screen places it beside the
// tapped task over its dimmed content and answers its three buttons.
class GameDetailViewController : public platform::ViewController {
public:
    explicit GameDetailViewController(QString nibName = QStringLiteral("GameDetailViewController"),
                                      std::shared_ptr<TaskButton> taskButton = nullptr);

    const std::shared_ptr<TaskButton>& taskButton() const { return taskButton_; }

    // The sign-in button was tapped.
    void setOnLogin(std::function<void()> f) { onLogin_ = std::move(f); }
    // The start button was tapped: the task's button and the visitor signed
    // in at that moment.
    void setOnStart(std::function<void(std::shared_ptr<TaskButton>, UserPtr)> f) { onStart_ = std::move(f); }
    // The close button was tapped.
    void setOnClose(std::function<void()> f) { onClose_ = std::move(f); }

    // The panel that holds everything; the host shifts it to stay on screen.
    const std::shared_ptr<platform::View>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::View>& bgView() const { return bgView_; }
    const std::shared_ptr<platform::ImageView>& iconImageView() const { return iconImageView_; }
    // Only when the task's button had its blurred picture.
    const std::shared_ptr<platform::ImageView>& blurImageView() const { return blurImageView_; }
    const std::shared_ptr<platform::Label>& detailTextView() const { return detailTextView_; }
    const std::shared_ptr<platform::Button>& startBt() const { return startBt_; }
    const std::shared_ptr<platform::Button>& closeBt() const { return closeBt_; }

    // platform::ViewController
    void loadView() override;
    void viewDidLoad() override;

    void onStartBt();
    void login();
    void onCloseBt();

private:
    void buildPanel();
    void buildIcon();

    std::shared_ptr<TaskButton> taskButton_;
    std::function<void()> onLogin_;
    std::function<void(std::shared_ptr<TaskButton>, UserPtr)> onStart_;
    std::function<void()> onClose_;
    std::shared_ptr<platform::View> contentView_;
    std::shared_ptr<platform::View> bgView_;
    std::shared_ptr<platform::ImageView> iconImageView_;
    std::shared_ptr<platform::ImageView> blurImageView_;
    std::shared_ptr<platform::Label> detailTextView_;
    std::shared_ptr<platform::Button> startBt_;
    std::shared_ptr<platform::Button> closeBt_;
};
