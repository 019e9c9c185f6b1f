/*
 * Records each delegate callback as a short tag in events, in the order they arrive. It also keeps
 * the launch options, the types from the registered notification settings, and each local
 * notification paired with the application's state at the moment it arrived.
 */
#pragma once

#include "platform/Application.h"

#include <QStringList>

#include <vector>

namespace foundationtest {

// An application delegate that writes down what reached it, with the
// application's state at that moment.
class RecordingAppDelegate : public platform::ApplicationDelegate {
public:
    struct Received {
        platform::LocalNotification notification;
        platform::Application::State state;
    };

    bool didFinishLaunchingWithOptions(const QVariantMap& options) override
    {
        events.append("launch");
        launchOptions = options;
        return true;
    }
    void didBecomeActive() override { events.append("active"); }
    void willResignActive() override { events.append("resign"); }
    void didReceiveMemoryWarning() override { events.append("memory"); }
    void didReceiveLocalNotification(const platform::LocalNotification& n) override
    {
        events.append("reminder");
        // The state is read while the notification is being delivered, so a later change in state
        // does not alter the record.
        received.push_back({n, platform::Application::shared().applicationState()});
    }
    void didRegisterUserNotificationSettings(const platform::UserNotificationSettings& s) override
    {
        events.append("settings");
        registeredTypes = s.types;
    }

    QStringList events;
    QVariantMap launchOptions;
    std::vector<Received> received;
    // -1 until settings have been registered.
    int registeredTypes = -1;
};

} // namespace foundationtest
