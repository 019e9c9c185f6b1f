#pragma once

#include "platform/NotificationCenter.h"
#include "platform/TextField.h"
#include "platform/ViewController.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

// Ends what observeKeyboard started for the screen.
void stopObservingKeyboard(const ViewController* screen);

// Calls the screen's `onShow` and `onHide` as the on-screen keyboard is about
// to come and go, until stopObservingKeyboard or the screen's end. Each is a
// member that takes nothing or the keyboard's bounds (QRectF, origin 0, 0).
// Observing again replaces the screen's earlier pair, so a screen that
// starts at every appearance hears each notification once.
template <class Screen, class OnShow, class OnHide>
void observeKeyboard(const std::shared_ptr<Screen>& screen, OnShow onShow, OnHide onHide)
{
    const std::shared_ptr<const ViewController> base = screen;
    stopObservingKeyboard(base.get());
    const std::weak_ptr<Screen> weak = screen;
    const std::weak_ptr<const void> owner = base;
    auto& center = NotificationCenter::defaultCenter();
    const auto observe = [&](const QString& name, auto action) {
        center.addObserver(
            name,
            [weak, action](const Notification& notification) {
                auto self = weak.lock();
                if (!self)
                    return;
                if constexpr (std::is_invocable_v<decltype(action), Screen&, const QRectF&>)
                    std::invoke(action, *self, notification.userInfo.value(KeyboardBoundsUserInfoKey).toRectF());
                else
                    std::invoke(action, *self);
            },
            owner);
    };
    observe(KeyboardWillShowNotification, onShow);
    observe(KeyboardWillHideNotification, onHide);
}

} // namespace platform
