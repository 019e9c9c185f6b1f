/*
 * Starts the guide and answers the application's life events. Launch makes the window, loads the
 * settings, sets the server address, registers sharing and notification settings, then builds the
 * map screen as the root of a navigation controller. Becoming active reloads the settings, sets
 * the outside (WAN) address, starts locating and starts a repeating check that falls back to that
 * address once no datagram has come for a while. Local notifications show a reminder while the
 * guide is active, or else hand the booking to the map screen and the scheduler.
 */
#include "app/AppDelegate.h"

#include "app/CustomNavigationController.h"
#include "app/WebPageFallback.h"

#include "platform/AlertView.h"
#include "platform/ShareService.h"
#include "platform/UserDefaults.h"
#include "service/DataManager.h"
#include "service/LocalNotificationScheduler.h"

#include <cmath>

namespace {

struct AppDelegateStyle {
    // The activity and film reminders take the name as %1 and the begin time as %2.
    QString activityReminder = QStringLiteral("您预约的活动《%1》将在%2进行");
    QString filmReminder = QStringLiteral("您预约的电影《%1》将在%2上映");
    QString reminderButton = QStringLiteral("知道了");
    QColor windowBackground = Qt::white;
};

const AppDelegateStyle& appDelegateStyle()
{
    static const AppDelegateStyle s;
    return s;
}

QString serverSetting()
{
    return platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(DataManager::kServerAddressKey));
}

} // namespace

AppDelegate::AppDelegate(RootScreenFactory makeMap)
    : makeMap_(std::move(makeMap))
{}

// The timer's block holds a raw `this`, so it must stop before the delegate goes.
AppDelegate::~AppDelegate()
{
    if (insideTimer_)
        insideTimer_->invalidate();
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& options)
{
    window_ = std::make_shared<platform::Window>();
    // The settings and the server address are set up before the map screen is built.
    initializeSetting();
    initializeSharingService();
    initializeOrderNotification();
    // A missing factory, or one that returns null, leaves a plain controller as the root.
    mapVC_ = makeMap_ ? makeMap_() : nullptr;
    if (!mapVC_)
        mapVC_ = std::make_shared<platform::ViewController>();
    const QVariant opened = options.value(platform::Application::launchOptionsLocalNotificationKey());
    // Launched from a local notification: the map screen learns its booking before it is shown.
    if (opened.canConvert<platform::LocalNotification>())
        setNotiOrderId(opened.value<platform::LocalNotification>().userInfo);
    platform::Application::shared().setStatusBarHidden(true);
    webpagefallback::install();
    window_->setRootViewController(std::make_shared<CustomNavigationController>(mapVC_));
    window_->setBackgroundColor(appDelegateStyle().windowBackground);
    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::initializeSetting()
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.synchronize();
    const QString key = QString::fromLatin1(DataManager::kServerAddressKey);
    // The bundle defaults are registered only when the server key is missing, so a stored address
    // is never overwritten.
    if (!defaults.containsKey(key))
        DataManager::registerDefaultsFromSettingsBundle();
    // Possibly still empty: requests then fail as network errors.
    DataManager::shareDataManager().setServerAddress(serverSetting());
}

void AppDelegate::initializeSharingService()
{
    // The keys are settings of their own; a store made before they existed
    // knows the server address but not them.
    if (!platform::UserDefaults::standardUserDefaults().containsKey(platform::ShareService::kAppKeySetting))
        DataManager::registerDefaultsFromSettingsBundle();
    platform::ShareService::shared().registerFromSettings();
}

void AppDelegate::initializeOrderNotification()
{
    auto& application = platform::Application::shared();
    // The badge is cleared on every launch.
    application.setApplicationIconBadgeNumber(0);
    platform::UserNotificationSettings settings;
    settings.types = platform::UserNotificationSettings::Badge | platform::UserNotificationSettings::Sound |
                     platform::UserNotificationSettings::Alert;
    application.registerUserNotificationSettings(settings);
}

void AppDelegate::didRegisterUserNotificationSettings(const platform::UserNotificationSettings& settings)
{
    (void)settings;
    // Remote registration waits until the notification settings come back.
    platform::Application::shared().registerForRemoteNotifications();
}

void AppDelegate::didBecomeActive()
{
    platform::UserDefaults::standardUserDefaults().synchronize();
    DataManager::shareDataManager().setWanAddress(serverSetting());
    // A second start only logs its failed bind; datagrams keep arriving.
    DataManager::startLocate([](QVariant, bool) {});
    isActive_ = true;
    // One check timer however often the guide becomes active: the check is
    // the same, once a second.
    if (!insideTimer_) {
        insideTimer_ = platform::Timer::scheduled(kInsideCheckInterval, true, [this](platform::Timer&) { isInside(); });
    }
}

// Only this flag changes; the check timer keeps running while inactive.
void AppDelegate::willResignActive() { isActive_ = false; }

void AppDelegate::isInside()
{
    auto& manager = DataManager::shareDataManager();
    // Also a last datagram "in the future" (the clock was set back) counts
    // as long ago.
    if (std::abs(platform::Clock::shared().now() - manager.lastInMuseumDate()) > kOutsideAfter)
        manager.setServerAddress(manager.wanAddress());
}

void AppDelegate::didReceiveLocalNotification(const platform::LocalNotification& notification)
{
    const QVariantMap& info = notification.userInfo;
    if (isActive_) {
        const AppDelegateStyle& s = appDelegateStyle();
        const QString& wording =
            info.value(QStringLiteral("type")).toLongLong() != 0 ? s.activityReminder : s.filmReminder;
        const QString title = wording.arg(info.value(QStringLiteral("name")).toString(),
                                          info.value(QStringLiteral("beginTime")).toString());
        // A single dismiss button and no delegate: the reminder only informs.
        auto alert = std::make_shared<platform::AlertView>(title, QString(), nullptr, s.reminderButton);
        alert->show();
        return;
    }
    // Inactive (the visitor tapped the notification), the booking goes to the map screen and to
    // the scheduler instead of an alert.
    setNotiOrderId(info);
    LocalNotificationScheduler::shared().received(info);
}

void AppDelegate::setNotiOrderId(const QVariantMap& userInfo)
{
    // Any root other than a GuideRootScreen takes no booking; a missing key gives an empty id.
    if (auto* root = dynamic_cast<GuideRootScreen*>(mapVC_.get()))
        root->setNotiOrderId(
            userInfo.value(QString::fromLatin1(LocalNotificationScheduler::kNotificationKey)).toString());
}
