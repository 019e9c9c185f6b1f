/*
 * Builds a modal alert: a dimmed, window-sized view holding a rounded panel with the caller's
 * content view on top and a row of equal-width buttons below a hairline. Content and button titles
 * can be replaced at any time, and each replacement lays out at once. show adds the alert to the
 * key window and fades it in. A button tap goes through pressButtonAtIndex, which starts the
 * fade-out through close and then calls the action. The completion of close clears the flags and
 * removes the alert from the window. visible_ and closing_ together stop a second show, close or
 * press.
 */
#include "platform/CustomAlertView.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Window.h"

#include <QDebug>

#include <algorithm>

namespace platform {

namespace {

const QColor kBackdrop(0, 0, 0, 102);
const QColor kDialog(244, 244, 244);
const QColor kLine(198, 198, 198);
const QColor kTitle(0, 122, 255);
const QColor kTitleHighlighted(0, 122, 255, 110);
constexpr double kCornerRadius = 7.0;

} // namespace

CustomAlertView::CustomAlertView()
    : View(QRectF(0, 0, Window::kWidth, Window::kHeight))
{
    setOpaque(false);
    setBackgroundColor(kBackdrop);
    dialog_ = std::make_shared<View>();
    dialog_->setBackgroundColor(kDialog);
    dialog_->setCornerRadius(kCornerRadius);
    // Clipping lets the panel's corner radius cut the content and the buttons too.
    dialog_->setClipsToBounds(true);
    addSubview(dialog_);
    buttonLine_ = std::make_shared<View>();
    buttonLine_->setBackgroundColor(kLine);
    dialog_->addSubview(buttonLine_);
}

CustomAlertView::~CustomAlertView() = default;

void CustomAlertView::setContainerView(std::shared_ptr<View> content)
{
    // The old content leaves the panel before the new one goes in; passing null just leaves the
    // panel without content.
    if (content_) {
        content_->removeFromSuperview();
    }
    content_ = std::move(content);
    if (content_) {
        dialog_->addSubview(content_);
    }
    setNeedsLayout();
    // Laying out at once keeps dialogFrame right straight after the call.
    layoutIfNeeded();
}

void CustomAlertView::setButtonTitles(const QStringList& titles)
{
    titles_ = titles;
    rebuildButtons();
}

void CustomAlertView::rebuildButtons()
{
    // Every old button and divider goes, and all are rebuilt from titles_; there is one divider
    // before each button but the first.
    for (auto& view : buttons_) {
        view->removeFromSuperview();
    }
    for (auto& view : dividers_) {
        view->removeFromSuperview();
    }
    buttons_.clear();
    dividers_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        auto button = std::make_shared<Button>();
        button->setTitle(titles_[i]);
        button->setTitleColor(kTitle);
        button->setTitleColor(kTitleHighlighted, ControlState::Highlighted);
        button->titleLabel()->setFont(Font::boldSystemFontOfSize(17));
        // The alert owns its buttons, so it is there when one is pressed.
        button->addTarget(ControlEvent::TouchUpInside, [this, i](Control&) { pressButtonAtIndex(i); });
        dialog_->addSubview(button);
        buttons_.push_back(button);
        if (i > 0) {
            auto divider = std::make_shared<View>();
            divider->setBackgroundColor(kLine);
            dialog_->addSubview(divider);
            dividers_.push_back(divider);
        }
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void CustomAlertView::layoutSubviews()
{
    const QSizeF content = content_ ? content_->frame().size() : QSizeF();
    // Example: content 240 by 100 with two buttons gives a panel 240 by 150 centred in the alert,
    // buttons 120 wide at y 100, and one divider at x 120.
    const double width = std::max(content.width(), kMinimumWidth);
    const double buttonsTop = content.height();
    const double height = buttonsTop + (buttons_.empty() ? 0 : kButtonHeight);
    const QRectF b = bounds();
    dialog_->setFrame(QRectF(b.center().x() - width / 2, b.center().y() - height / 2, width, height));
    if (content_) {
        // The content keeps its own size and is centred across the panel when narrower than
        // kMinimumWidth.
        content_->setFrame(QRectF(QPointF((width - content.width()) / 2, 0), content));
    }
    buttonLine_->setHidden(buttons_.empty());
    buttonLine_->setFrame(QRectF(0, buttonsTop, width, 1));
    const double each = buttons_.empty() ? 0 : width / double(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame(QRectF(each * double(i), buttonsTop, each, kButtonHeight));
        if (i > 0) {
            // Divider i-1 sits on the left edge of button i.
            dividers_[i - 1]->setFrame(QRectF(each * double(i), buttonsTop, 1, kButtonHeight));
        }
    }
}

void CustomAlertView::show()
{
    if (visible_) {
        return;
    }
    Window* window = Window::keyWindow();
    auto self = sharedView();
    // A shared pointer is needed because the window holds the alert through addSubview.
    if (!window || !self) {
        qWarning() << "CustomAlertView: show() needs a key window and an alert held by a shared pointer";
        return;
    }
    visible_ = true;
    closing_ = false;
    setFrame(window->bounds());
    layoutIfNeeded();
    window->addSubview(self);
    // Alpha is set to 0 without animation first, so the fade always starts from transparent.
    View::performWithoutAnimation([this] { setAlpha(0.0); });
    View::animate(kFadeDuration, [this] { setAlpha(1.0); });
}

void CustomAlertView::close()
{
    if (!visible_ || closing_) {
        return;
    }
    closing_ = true;
    auto self = sharedView();
    // Touches are off during the fade, so no second button press gets through.
    setUserInteractionEnabled(false);
    View::animate(
        kFadeDuration, [this] { setAlpha(0.0); },
        [self, this](bool) {
            visible_ = false;
            closing_ = false;
            setUserInteractionEnabled(true);
            removeFromSuperview();
        });
}

void CustomAlertView::pressButtonAtIndex(int index)
{
    if (!visible_ || closing_) {
        return;
    }
    auto self = sharedView();
    // close runs first, so the action sees the alert as closing; visibleAlerts then leaves it out
    // and the action may show another alert.
    close();
    if (action_) {
        action_(*this, index);
    }
}

std::shared_ptr<Button> CustomAlertView::buttonAtIndex(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

QRectF CustomAlertView::dialogFrame() const { return dialog_->frame(); }

std::vector<std::shared_ptr<CustomAlertView>> CustomAlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<CustomAlertView>> shown;
    if (Window* window = Window::keyWindow()) {
        // Walks the window's subviews in order, so earlier-added alerts come first; alerts already
        // closing are left out.
        for (const auto& view : window->subviews()) {
            auto alert = std::dynamic_pointer_cast<CustomAlertView>(view);
            if (alert && alert->visible_ && !alert->closing_) {
                shown.push_back(alert);
            }
        }
    }
    return shown;
}

} // namespace platform
