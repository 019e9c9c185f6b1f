/*
 * Shows a modal alert over the key window: a dimmed full-window backdrop with a rounded panel
 * holding a title, a message and buttons. The constructor stores the titles with the cancel title
 * first and calls rebuild, which recreates the button views and lays them out. layoutSubviews
 * sizes the labels, places the buttons and centres the panel. show adds the alert to the window
 * and to a registry of weak pointers that visibleAlerts reads. A press tells the delegate, then
 * dismissWithClickedButtonIndex fades the alert out, removes it and calls didDismiss last.
 */
#include "platform/AlertView.h"

#include "platform/Button.h"
#include "platform/Font.h"
#include "platform/Label.h"
#include "platform/Window.h"

#include <QDebug>

#include <algorithm>

namespace platform {

namespace {

constexpr double kPadding = 16.0;
constexpr double kButtonHeight = 44.0;
const QColor kButtonTitle(0, 122, 255);

// Holds weak pointers, so the registry never keeps an alert alive; expired entries are pruned
// whenever show or a dismissal touches it.
std::vector<std::weak_ptr<AlertView>>& shownAlerts()
{
    static std::vector<std::weak_ptr<AlertView>> alerts;
    return alerts;
}

} // namespace

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                     const QString& cancelButtonTitle, const QStringList& otherButtonTitles)
    : View(QRectF(0, 0, Window::kWidth, Window::kHeight))
    , title_(title)
    , message_(message)
{
    delegate_.set(delegate);
    setOpaque(false);
    setBackgroundColor(QColor(0, 0, 0, 102));
    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(QColor(248, 248, 248));
    panel_->setCornerRadius(12);
    panel_->setClipsToBounds(true);
    addSubview(panel_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    panel_->addSubview(titleLabel_);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(Font::systemFontOfSize(14));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    panel_->addSubview(messageLabel_);
    // An empty cancel title means no cancel button, and cancelIndex_ stays -1.
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = 0;
        buttonTitles_ << cancelButtonTitle;
    }
    buttonTitles_ << otherButtonTitles;
    rebuild();
}

AlertView::~AlertView() = default;

void AlertView::setTitle(const QString& title)
{
    title_ = title;
    rebuild();
}

void AlertView::setMessage(const QString& message)
{
    message_ = message;
    rebuild();
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    return index >= 0 && index < buttonTitles_.size() ? buttonTitles_[index] : QString();
}

int AlertView::firstOtherButtonIndex() const
{
    // With a cancel button at 0 the others start at 1, so a cancel plus two others gives 1, but a
    // cancel alone gives -1.
    const int first = cancelIndex_ == 0 ? 1 : 0;
    return first < buttonTitles_.size() ? first : -1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[size_t(index)] : nullptr;
}

void AlertView::rebuild()
{
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    // Old buttons are removed before new ones are made, so setTitle and setMessage leave exactly
    // one button per title.
    for (auto& b : buttons_) {
        b->removeFromSuperview();
    }
    buttons_.clear();
    for (int i = 0; i < buttonTitles_.size(); ++i) {
        auto b = std::make_shared<Button>();
        b->setTitle(buttonTitles_[i]);
        b->setTitleColor(kButtonTitle);
        b->titleLabel()->setFont(i == cancelIndex_ ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
        // The alert owns its buttons, so it is there when one is pressed.
        b->addTarget(ControlEvent::TouchUpInside, [this, i](Control&) { pressButtonAtIndex(i); });
        panel_->addSubview(b);
        buttons_.push_back(b);
    }
    // Layout runs at once, so the panel is sized even before show.
    setNeedsLayout();
    layoutIfNeeded();
}

void AlertView::layoutSubviews()
{
    // inner is 270 - 2 × 16 = 238 points of text width, and empty labels are hidden and take no
    // height. With a 21-point title and a 34-point message, y goes 20, 47, 87 and then 97 for the
    // buttons; two buttons sit side by side at 135 wide each, giving a 141-point panel centred in
    // the bounds.
    const double inner = kPanelWidth - 2 * kPadding;
    double y = kPadding + 4;
    auto place = [&](Label& label, const QString& text) {
        label.setHidden(text.isEmpty());
        if (text.isEmpty()) {
            return;
        }
        const QSizeF s = label.sizeThatFits(QSizeF(inner, 10000));
        label.setFrame(QRectF(kPadding, y, inner, std::ceil(s.height())));
        y += std::ceil(s.height()) + 6;
    };
    place(*titleLabel_, title_);
    place(*messageLabel_, message_);
    y += kPadding - 6;
    const int n = int(buttons_.size());
    // Exactly two buttons share one row; any other count, zero included, stacks them full width.
    if (n == 2) {
        const double w = kPanelWidth / 2;
        buttons_[0]->setFrame(QRectF(0, y, w, kButtonHeight));
        buttons_[1]->setFrame(QRectF(w, y, w, kButtonHeight));
        y += kButtonHeight;
    } else {
        for (auto& b : buttons_) {
            b->setFrame(QRectF(0, y, kPanelWidth, kButtonHeight));
            y += kButtonHeight;
        }
    }
    const QRectF b = bounds();
    panel_->setFrame(QRectF(b.center().x() - kPanelWidth / 2, b.center().y() - y / 2, kPanelWidth, y));
}

void AlertView::show()
{
    if (visible_) {
        return;
    }
    Window* window = Window::keyWindow();
    if (!window) {
        qWarning() << "AlertView: no key window to show" << title_;
        return;
    }
    // sharedView must return the owning pointer, which the window and the registry then hold.
    auto self = std::static_pointer_cast<AlertView>(sharedView());
    if (!self) {
        qWarning() << "AlertView: show() needs an alert held by a shared pointer";
        return;
    }
    visible_ = true;
    dismissing_ = false;
    setFrame(window->bounds());
    layoutIfNeeded();
    window->addSubview(self);
    auto& alerts = shownAlerts();
    alerts.erase(std::remove_if(alerts.begin(), alerts.end(), [](auto& w) { return w.expired(); }), alerts.end());
    alerts.push_back(self);
    // Alpha is set to 0 outside any animation, so the fade always starts from transparent.
    View::performWithoutAnimation([this] { setAlpha(0.0); });
    View::animate(kFadeDuration, [this] { setAlpha(1.0); });
}

void AlertView::pressButtonAtIndex(int buttonIndex)
{
    // The press is ignored when the alert is hidden, already dismissing, or the index is out of
    // range.
    if (!visible_ || dismissing_ || buttonIndex < 0 || buttonIndex >= numberOfButtons()) {
        return;
    }
    // self keeps the alert alive through the delegate call and the dismissal, since either may
    // drop the last outside reference.
    auto self = sharedView();
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->clickedButtonAtIndex(*this, buttonIndex);
    }
    dismissWithClickedButtonIndex(buttonIndex, true);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (!visible_ || dismissing_) {
        return;
    }
    // Set first, so a second press or dismissal during the fade is ignored.
    dismissing_ = true;
    auto self = std::static_pointer_cast<AlertView>(sharedView());
    if (auto* d = delegate()) {
        auto hold = delegate_.lock();
        d->willDismissWithButtonIndex(*this, buttonIndex);
    }
    // finish holds a shared pointer, so the alert survives removeFromSuperview until didDismiss
    // has returned; its registry entry is removed at that point.
    auto finish = [self, buttonIndex] {
        self->visible_ = false;
        self->dismissing_ = false;
        auto& alerts = shownAlerts();
        alerts.erase(
            std::remove_if(alerts.begin(), alerts.end(), [&](auto& w) { return w.expired() || w.lock() == self; }),
            alerts.end());
        self->removeFromSuperview();
        if (auto* d = self->delegate()) {
            auto hold = self->delegate_.lock();
            d->didDismissWithButtonIndex(*self, buttonIndex);
        }
    };
    if (animated) {
        // The backdrop takes no touch during the fade, and the completion turns touch back on
        // whether or not the fade finished.
        setUserInteractionEnabled(false);
        View::animate(
            kFadeDuration, [this] { setAlpha(0.0); },
            [this, finish](bool) {
                setUserInteractionEnabled(true);
                finish();
            });
    } else {
        finish();
    }
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> out;
    for (auto& w : shownAlerts()) {
        // Entries whose alert is gone or no longer visible are left out.
        if (auto a = w.lock(); a && a->visible_) {
            out.push_back(a);
        }
    }
    return out;
}

} // namespace platform
