#pragma once

#include "app/QVTextField.h"

#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/NotificationCenter.h"
#include "platform/TextField.h"
#include "platform/View.h"
#include "platform/ViewController.h"

#include <QRectF>
#include <QString>

#include <memory>

// What the sign-in, registration, recovery, password and account forms have
// in common: the labelled field row, the two button looks, the short message
// over a form and the circular portrait.
namespace accountform {

// A white rounded box with a grey title at its left and the field after it.
struct Row {
    std::shared_ptr<platform::View> view;
    std::shared_ptr<QVTextField> field;
};
Row makeRow(const QRectF& frame, const QString& title, const QString& placeholder, bool secure = false);

// A filled accent button (the form's main action) or an outlined one.
std::shared_ptr<platform::Button> makeButton(const QRectF& frame, const QString& title, bool primary);

// A text-only message in the middle of `view`, moved `yOffset` points down
// (up when negative), gone after `seconds`.
void showMessage(const std::shared_ptr<platform::View>& view, const QString& text, double seconds,
                 double yOffset = 0);

// The forms' face.
platform::Font font(double points);

// A form's grey title, centred in `frame`.
std::shared_ptr<platform::Label> makeTitle(const QRectF& frame, const QString& text, double points);

// Calls the screen's `onShow` and `onHide` as the keyboard is about to come
// and go, until stopObservingKeyboard or the screen's end.
template <class Screen>
void observeKeyboard(const std::shared_ptr<Screen>& screen, void (Screen::*onShow)(), void (Screen::*onHide)())
{
    const std::weak_ptr<Screen> weak = screen;
    const std::weak_ptr<const void> owner = std::static_pointer_cast<const platform::ViewController>(screen);
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const auto& [name, action] : {std::pair{platform::KeyboardWillShowNotification, onShow},
                                       std::pair{platform::KeyboardWillHideNotification, onHide}}) {
        center.addObserver(
            name,
            [weak, action](const platform::Notification&) {
                if (auto self = weak.lock())
                    (self.get()->*action)();
            },
            owner);
    }
}
void stopObservingKeyboard(const platform::ViewController* screen);

} // namespace accountform

// A visitor's portrait: a circular button whose picture fills it, cut to
// the circle whatever its size.
class PortraitButton : public platform::Button {
public:
    explicit PortraitButton(const QRectF& frame);

    void layoutSubviews() override;
};
