#pragma once

#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// What start-up needs of the guide's root screen (the map). The screen comes
// from the top of the program, so start-up does not depend on the screens.
class GuideRootScreen {
public:
    virtual ~GuideRootScreen() = default;
    // The booking an opened reminder names: the screen opens the visitor's
    // bookings when it is next shown.
    virtual void setNotiOrderId(const QString& orderId) = 0;
    // Whether the screen shows what the first picture of the guide should
    // show; a headless screenshot waits for it (for a while).
    virtual bool isReadyForScreenshot() const { return true; }
};

// The application's life-cycle delegate: brings the guide up (window, server
// address, sharing, reminders, the root screen in the root navigation), and on
// every activation points the server client at the configured address,
// starts the positioning listener and checks once a second whether the
// visitor has left the building (no datagram for more than 5 s: requests go
// to the configured server again). Reminders that fire while the guide is in
// use show as an alert; opened from outside, they go to the root screen.
class AppDelegate : public platform::ApplicationDelegate {
public:
    using RootScreenFactory = std::function<std::shared_ptr<platform::ViewController>()>;

    static constexpr double kInsideCheckInterval = 1.0; // seconds
    static constexpr double kOutsideAfter = 5.0;        // seconds without a datagram

    explicit AppDelegate(RootScreenFactory makeMap);
    ~AppDelegate() override;

    std::shared_ptr<platform::Window> window() const { return window_; }
    // The root screen, made at launch and kept for the life of the process.
    std::shared_ptr<platform::ViewController> mapVC() const { return mapVC_; }
    bool isActive() const { return isActive_; }
    // The one check timer (made at the first activation).
    std::shared_ptr<platform::Timer> insideTimer() const { return insideTimer_; }

    // platform::ApplicationDelegate
    bool didFinishLaunchingWithOptions(const QVariantMap& options) override;
    void didBecomeActive() override;
    void willResignActive() override;
    void didReceiveLocalNotification(const platform::LocalNotification& notification) override;
    void didRegisterUserNotificationSettings(const platform::UserNotificationSettings& settings) override;

    // The server address of the settings (registering the settings bundle's
    // defaults when none is known) into the server client.
    static void initializeSetting();
    void initializeSharingService();
    void initializeOrderNotification();
    // The server switch's check.
    void isInside();

private:
    void setNotiOrderId(const QVariantMap& userInfo);

    RootScreenFactory makeMap_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> mapVC_;
    bool isActive_ = false;
    std::shared_ptr<platform::Timer> insideTimer_;
};
