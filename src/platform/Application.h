#pragma once

#include "platform/LocalNotificationCenter.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

// What the application registered for: alert, badge and sound types as a bit
// mask (badge 1, sound 2, alert 4, as the platform counts them).
struct UserNotificationSettings {
    enum Type { None = 0, Badge = 1, Sound = 2, Alert = 4 };
    int types = None;
    QStringList categories;
};

// The application's life-cycle delegate; every method is optional.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(const QVariantMap& options)
    {
        Q_UNUSED(options);
        return true;
    }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didReceiveMemoryWarning() {}
    virtual void didReceiveLocalNotification(const LocalNotification& notification) { Q_UNUSED(notification); }
    virtual void didRegisterUserNotificationSettings(const UserNotificationSettings& settings) { Q_UNUSED(settings); }
};

// The running application: life cycle, badge, status bar, local reminders,
// notification registration and URL opening. Its state follows the Qt
// application's state once attached (active window: active; no active window:
// inactive; hidden or suspended: background); tests drive it directly.
class Application : public QObject {
    Q_OBJECT
public:
    enum class State { Active, Inactive, Background };

    // Key of the launch options under which a reminder that started the
    // application is given (a QVariant holding a LocalNotification).
    static QString launchOptionsLocalNotificationKey() { return QStringLiteral("LaunchOptionsLocalNotification"); }
    // Posted on the default NotificationCenter on every memory warning, after
    // the delegate has been told, so that caches can empty themselves.
    static QString didReceiveMemoryWarningNotification()
    {
        return QStringLiteral("ApplicationDidReceiveMemoryWarningNotification");
    }

    static Application& shared();
    // Drops the shared instance (delegate, state, badge, hooks).
    static void resetSharedForTesting();

    // From now on SIGTERM (a service manager's stop), SIGINT (Ctrl-C) and
    // SIGHUP (the terminal or the X session ending: xinit's word to its
    // client) quit the Qt application as closing its window does: the
    // windows close, exec() returns 0, aboutToQuit runs (the defaults'
    // pending write), and as the application object goes its post routines
    // write what changed since, wait for the pools and remove the pinyin
    // engine's stand-in folder; the statics that go after main returns
    // write nothing. The
    // handler only writes the signal's number into a pipe that the main
    // thread's event loop reads, so a stop asked before exec() is acted on
    // once it runs. Any of the three begins the stop (as the event loop's
    // end does when the window is closed); the stop signals of the next
    // second are part of it, as a kiosk's service manager sends SIGTERM and
    // xinit its SIGHUP at once; any one after that, while the quit is still
    // under way (the program is stuck), ends the process at once by that
    // signal's default action, as does any one once the application is
    // gone (the statics' destructors).
    // Call on the main thread once the Qt application exists; later calls
    // with the same application change nothing. Returns whether the signals
    // are taken.
    static bool quitOnStopSignals();
    // The time after the stop's beginning within which stop signals are
    // part of it (a second in the guide): 0 makes every later one end the
    // process, a long one makes none do while the application lives.
    static void setStopsTakenTogetherWithinForTesting(double seconds);

    Application();
    ~Application() override;

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }

    // Runs the delegate's launch once per process (later calls are ignored and
    // return false). The application is inactive until it becomes active.
    bool finishLaunching(const QVariantMap& options = {});
    bool hasFinishedLaunching() const { return launched_; }
    // Follows QGuiApplication::applicationStateChanged from now on, starting
    // with the current state.
    void attachToGuiApplication();
    // A window of the application is now drawn on screen. The first exposure
    // after attaching counts as the launch's activation when the platform has
    // reported no focus by then: a kiosk's bare X server, with no window
    // manager, never gives the window the focus, and without this the
    // application would wait for a click to become active. Later exposures
    // change nothing; activation then follows the focus alone.
    void windowDidExpose();

    State applicationState() const { return state_; }
    // Moves to a state, telling the delegate on the way: entering Active is
    // "did become active", leaving it "will resign active".
    void setApplicationState(State state);

    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int number);

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }

    // Records the settings and reports them to the delegate on the next pass
    // of the event loop, as the system answers such a registration later.
    void registerUserNotificationSettings(const UserNotificationSettings& settings);
    UserNotificationSettings currentUserNotificationSettings() const { return settings_; }
    // Recorded only: nothing here receives remote notifications.
    void registerForRemoteNotifications() { remoteRegistered_ = true; }
    bool isRegisteredForRemoteNotifications() const { return remoteRegistered_; }

    // Local reminders, through the shared LocalNotificationCenter.
    QString scheduleLocalNotification(const LocalNotification& notification);
    void cancelLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    QList<LocalNotification> scheduledLocalNotifications() const;

    // A reminder fired. Active: the delegate gets it at once. Otherwise it
    // waits and is handed over as soon as the application becomes active,
    // unless the visitor opens it from the desktop first (then it comes as
    // opened from outside, once).
    void deliverLocalNotification(const LocalNotification& notification);
    // The visitor opened a reminder from outside: the application comes to
    // the foreground inactive, the delegate gets the reminder, and then the
    // application becomes active.
    void openLocalNotificationFromOutside(const LocalNotification& notification);
    int pendingLocalNotificationCount() const { return int(pending_.size()); }

    // The delegate first, then the notification for everything else.
    void didReceiveMemoryWarning();

    // URL opening. A handler (tests, kiosk set-ups) replaces the system: it
    // gets every address openURL is asked for and its answer is returned.
    // Without one, openable addresses go to the desktop when some application
    // there takes them. Schemes besides http/https count as openable only
    // when listed as registered (the handlers other applications installed);
    // others are refused. A web address that no application takes goes to
    // the web fallback (the application's own page screen), when one is set;
    // any other address that nothing takes is reported as not opened.
    using OpenURLHandler = std::function<bool(const QUrl&)>;
    void setOpenURLHandler(OpenURLHandler handler) { openURLHandler_ = std::move(handler); }
    void setWebFallback(OpenURLHandler fallback) { webFallback_ = std::move(fallback); }
    bool hasWebFallback() const { return bool(webFallback_); }
    // Whether some application on the machine takes a scheme (lower case);
    // by default the desktop is asked (DesktopURLHandlers.h). Tests set
    // their own machine.
    using SchemeProbe = std::function<bool(const QString& scheme)>;
    void setDesktopSchemeProbe(SchemeProbe probe) { schemeProbe_ = std::move(probe); }
    void setRegisteredURLSchemes(const QStringList& schemes);
    QStringList registeredURLSchemes() const { return schemes_; }
    bool canOpenURL(const QUrl& url) const;
    bool openURL(const QUrl& url);

signals:
    void applicationStateChanged(platform::Application::State state);

private:
    void handOverPending();

    std::shared_ptr<ApplicationDelegate> delegate_;
    State state_ = State::Inactive;
    bool launched_ = false;
    bool attached_ = false;
    bool launchActivationPending_ = false;
    int badge_ = 0;
    bool statusBarHidden_ = false;
    UserNotificationSettings settings_;
    bool remoteRegistered_ = false;
    bool desktopTakes(const QString& scheme) const;

    OpenURLHandler openURLHandler_;
    OpenURLHandler webFallback_;
    SchemeProbe schemeProbe_;
    QStringList schemes_;
    QList<LocalNotification> pending_;
};

} // namespace platform
