#pragma once

#include "platform/View.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Button;

// A modal panel over the key window that shows a view of the caller's
// making (the content view) above a row of buttons, on a dimmed backdrop
// that takes every touch. The panel is as wide as the content view (at least
// kMinimumWidth) and the buttons share its width in the order given. A tap
// on any button closes the alert and reports the button's position, from 0.
// While shown, the window holds the alert.
class CustomAlertView : public View {
public:
    using ButtonAction = std::function<void(CustomAlertView& alert, int buttonIndex)>;

    CustomAlertView();
    ~CustomAlertView() override;

    std::shared_ptr<View> containerView() const { return content_; }
    void setContainerView(std::shared_ptr<View> content);
    QStringList buttonTitles() const { return titles_; }
    void setButtonTitles(const QStringList& titles);
    // Called after the alert started closing, so it may show another alert.
    void setOnButtonTouchUpInside(ButtonAction action) { action_ = std::move(action); }

    void show();
    // Fades out and leaves the window; reports nothing.
    void close();
    bool isVisible() const { return visible_; }

    // The button views, for tapping in tests.
    std::shared_ptr<Button> buttonAtIndex(int index) const;
    // The panel in the alert's coordinates (the alert fills the window).
    QRectF dialogFrame() const;

    // The alerts shown now, oldest first.
    static std::vector<std::shared_ptr<CustomAlertView>> visibleAlerts();

    static constexpr double kButtonHeight = 50.0;
    static constexpr double kMinimumWidth = 160.0;
    static constexpr double kFadeDuration = 0.2;

    void layoutSubviews() override;
    void touchesBegan(const TouchList&) override {}
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList&) override {}
    void touchesCancelled(const TouchList&) override {}

private:
    void rebuildButtons();
    void pressButtonAtIndex(int index);

    std::shared_ptr<View> dialog_;
    std::shared_ptr<View> content_;
    std::shared_ptr<View> buttonLine_;
    QStringList titles_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> dividers_;
    ButtonAction action_;
    bool visible_ = false;
    bool closing_ = false;
};

} // namespace platform
