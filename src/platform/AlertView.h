#pragma once

#include "platform/ScrollView.h"
#include "platform/View.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {

class AlertView;
class Button;
class Label;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // A button was pressed (not called for dismissWithClickedButtonIndex).
    virtual void clickedButtonAtIndex(AlertView& alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void willDismissWithButtonIndex(AlertView& alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void didDismissWithButtonIndex(AlertView& alertView, int buttonIndex)
    {
        (void)alertView;
        (void)buttonIndex;
    }
};

// A modal message over the key window: a rounded panel with a title, a
// message and a row (two buttons) or column of buttons, on a dimmed
// backdrop that takes every touch. The cancel button, when there is one,
// has index 0 and the others follow in order. While shown, the window holds
// the alert.
class AlertView : public View {
public:
    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    void setDelegate(AlertViewDelegate* delegate) { delegate_.set(delegate); }
    void setDelegate(const std::weak_ptr<AlertViewDelegate>& delegate) { delegate_.set(delegate); }
    AlertViewDelegate* delegate() const { return delegate_.get(); }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString message() const { return message_; }
    void setMessage(const QString& message);

    int numberOfButtons() const { return int(buttonTitles_.size()); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;

    void show();
    bool isVisible() const { return visible_; }
    // Closes it as if that button had been chosen: will/didDismiss are
    // called, clickedButtonAtIndex is not.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
    // A press of the button, as a tap on it would do (for tests and
    // keyboard handling).
    void pressButtonAtIndex(int buttonIndex);

    // The button views, for tapping in tests.
    std::shared_ptr<Button> buttonAtIndex(int index) const;

    // The alerts shown now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

    static constexpr double kPanelWidth = 270.0;
    static constexpr double kFadeDuration = 0.2;

    void layoutSubviews() override;
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

private:
    void rebuild();

    QString title_;
    QString message_;
    DelegateRef<AlertViewDelegate> delegate_;
    QStringList buttonTitles_;
    int cancelIndex_ = -1;
    bool visible_ = false;
    bool dismissing_ = false;
    std::shared_ptr<View> panel_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

} // namespace platform
