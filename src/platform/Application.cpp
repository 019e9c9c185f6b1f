#include "platform/Application.h"

#include "platform/DesktopURLHandlers.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/WebURL.h"
#include "platform/Window.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApplication, "museum.platform.application", QtWarningMsg)

namespace platform {

namespace {

std::unique_ptr<Application>& sharedApplicationSlot()
{
    static std::unique_ptr<Application> slot;
    return slot;
}

Application::State fromQt(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return Application::State::Active;
    case Qt::ApplicationInactive:
        return Application::State::Inactive;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return Application::State::Background;
    }
    return Application::State::Inactive;
}

// The stop signals' pipe: the handler writes to [1], the main thread reads [0].
int stopSignalPipe[2] = {-1, -1};
// Made before the handler is installed, so that the handler only calls
// sigaction, raise, clock_gettime and write, all safe in a signal handler.
struct sigaction stopSignalDefault {};
bool stopSignalsTaken = false;

// When the stop began (CLOCK_MONOTONIC, in nanoseconds; 0 before it): the
// first stop signal, or the event loop's end when the window was closed.
std::atomic<std::int64_t> stopBegan{0};
// The stop signals that come within this time of its beginning are part of
// that one stop: when a kiosk's service stops, its manager sends the guide
// SIGTERM and xinit, stopped by it too, sends its client SIGHUP a moment
// later. Any stop signal after that ends the process at once.
std::atomic<std::int64_t> stopsTogetherWithin{1'000'000'000};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t monotonicNow()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Never 0, which says "no stop yet".
    return std::max<std::int64_t>(std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec, 1);
}

void onStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    const std::int64_t now = monotonicNow();
    std::int64_t began = 0;
    const bool first = stopBegan.compare_exchange_strong(began, now);
    if (!first && now - began >= stopsTogetherWithin.load()) {
        // The stop is under way and has not ended: the program is stuck.
        // The signal ends it as it ends a program that does not take it,
        // by its default action (a death by that signal, which the service
        // manager and the shell read as such): raised again, it comes as
        // the handler returns.
        ::sigaction(signalNumber, &stopSignalDefault, nullptr);
        ::raise(signalNumber);
    } else {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        // Non-blocking: a full pipe already holds a stop for the main thread.
        [[maybe_unused]] const ssize_t written = ::write(stopSignalPipe[1], &number, 1);
    }
    errno = savedErrno;
}

// The stop begins with the event loop's end when no signal began it (the
// window closed), and at the latest as the application goes: from then on
// nothing reads the pipe, and a stop signal that is no part of the stop,
// during the aboutToQuit work or the statics' destructors, ends the process
// as it would any program, rather than being swallowed.
void stopBegins()
{
    std::int64_t none = 0;
    stopBegan.compare_exchange_strong(none, monotonicNow());
}

void applicationGoes()
{
    stopBegins();
    stopSignalsTaken = false;
}

const char* stopSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    }
    return "a signal";
}

} // namespace

Application& Application::shared()
{
    auto& slot = sharedApplicationSlot();
    if (!slot) {
        slot = std::make_unique<Application>();
    }
    return *slot;
}

void Application::resetSharedForTesting() { sharedApplicationSlot().reset(); }

bool Application::quitOnStopSignals()
{
    auto* const app = QCoreApplication::instance();
    if (!app) {
        qCWarning(lcApplication) << "stop signals asked for before the Qt application exists";
        return false;
    }
    if (stopSignalsTaken) {
        return true;
    }
    // One pipe for the process: a handler that runs as the application goes
    // may still write to it, and a closed descriptor's number could be
    // another file's by then.
    if (stopSignalPipe[0] < 0 && ::pipe2(stopSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcApplication) << "stop signals keep their default action: no pipe:" << qt_error_string(errno);
        return false;
    }
    stopSignalDefault.sa_handler = SIG_DFL;
    sigemptyset(&stopSignalDefault.sa_mask);
    stopSignalDefault.sa_flags = 0;
    stopSignalsTaken = true;
    stopBegan = 0;

    // Read where the event loop runs. A stop that comes while the quit is
    // under way changes nothing.
    auto* notifier = new QSocketNotifier(stopSignalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        unsigned char numbers[8];
        const ssize_t count = ::read(stopSignalPipe[0], numbers, sizeof numbers);
        if (count <= 0) {
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            qCInfo(lcApplication) << "stopping on" << stopSignalName(numbers[i]);
        }
        // The path a closed window takes: the windows are asked to close,
        // then the event loop ends with 0, a clean stop.
        QCoreApplication::quit();
    });
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &stopBegins);
    qAddPostRoutine(&applicationGoes);

    struct sigaction taken {};
    taken.sa_handler = onStopSignal;
    sigemptyset(&taken.sa_mask);
    sigaddset(&taken.sa_mask, SIGTERM);
    sigaddset(&taken.sa_mask, SIGINT);
    sigaddset(&taken.sa_mask, SIGHUP);
    // A read or write that the signal interrupts, on whichever thread it
    // lands, goes on rather than failing.
    taken.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &taken, nullptr);
    ::sigaction(SIGINT, &taken, nullptr);
    ::sigaction(SIGHUP, &taken, nullptr);
    return true;
}

void Application::setStopsTakenTogetherWithinForTesting(double seconds)
{
    stopsTogetherWithin = std::int64_t(seconds * 1e9);
}

Application::Application() = default;

Application::~Application() = default;

bool Application::finishLaunching(const QVariantMap& options)
{
    if (launched_) {
        qCWarning(lcApplication) << "launch requested twice; ignored";
        return false;
    }
    launched_ = true;
    Window::launchWillBegin();
    const bool result = delegate_ ? delegate_->didFinishLaunchingWithOptions(options) : true;
    Window::launchDidEnd();
    return result;
}

void Application::attachToGuiApplication()
{
    if (attached_ || !qGuiApp) {
        return;
    }
    attached_ = true;
    launchActivationPending_ = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            launchActivationPending_ = false; // the focus came
        }
        setApplicationState(fromQt(state));
    });
    setApplicationState(fromQt(QGuiApplication::applicationState()));
}

void Application::windowDidExpose()
{
    if (!launchActivationPending_) {
        return;
    }
    launchActivationPending_ = false;
    setApplicationState(State::Active);
}

void Application::setApplicationState(State state)
{
    if (state == state_) {
        return;
    }
    const State previous = state_;
    if (previous == State::Active && delegate_) {
        delegate_->willResignActive();
    }
    state_ = state;
    emit applicationStateChanged(state);
    if (state == State::Active) {
        if (delegate_) {
            delegate_->didBecomeActive();
        }
        handOverPending();
    }
}

void Application::setApplicationIconBadgeNumber(int number) { badge_ = std::max(0, number); }

void Application::registerUserNotificationSettings(const UserNotificationSettings& settings)
{
    settings_ = settings;
    QPointer<Application> self(this);
    QTimer::singleShot(0, this, [self, settings] {
        if (self && self->delegate_) {
            self->delegate_->didRegisterUserNotificationSettings(settings);
        }
    });
}

QString Application::scheduleLocalNotification(const LocalNotification& notification)
{
    return LocalNotificationCenter::shared().scheduleLocalNotification(notification);
}

void Application::cancelLocalNotification(const LocalNotification& notification)
{
    LocalNotificationCenter::shared().cancelLocalNotification(notification);
}

void Application::cancelAllLocalNotifications() { LocalNotificationCenter::shared().cancelAllLocalNotifications(); }

QList<LocalNotification> Application::scheduledLocalNotifications() const
{
    return LocalNotificationCenter::shared().scheduledLocalNotifications();
}

void Application::deliverLocalNotification(const LocalNotification& notification)
{
    if (state_ != State::Active) {
        pending_.append(notification);
        return;
    }
    if (delegate_) {
        delegate_->didReceiveLocalNotification(notification);
    }
}

void Application::openLocalNotificationFromOutside(const LocalNotification& notification)
{
    // Opening a reminder brings the application to the foreground: it was in
    // the background, it comes back inactive, takes the reminder, then
    // becomes active.
    // A reminder that fired in the background waits to be handed over; opened,
    // it is handed over once, as opened.
    if (!notification.identifier.isEmpty()) {
        pending_.removeIf([&](const LocalNotification& n) { return n.identifier == notification.identifier; });
    }
    if (state_ == State::Active) {
        setApplicationState(State::Background);
    }
    setApplicationState(State::Inactive);
    if (delegate_) {
        delegate_->didReceiveLocalNotification(notification);
    }
    setApplicationState(State::Active);
}

void Application::handOverPending()
{
    while (!pending_.isEmpty() && state_ == State::Active) {
        const LocalNotification next = pending_.takeFirst();
        if (delegate_) {
            delegate_->didReceiveLocalNotification(next);
        }
    }
}

void Application::didReceiveMemoryWarning()
{
    if (delegate_) {
        delegate_->didReceiveMemoryWarning();
    }
    Image::purgeCache();
    NotificationCenter::defaultCenter().post(didReceiveMemoryWarningNotification(), this);
    // What the caches let go goes back to the system, not only to the heap.
    malloc_trim(0);
}

void Application::setRegisteredURLSchemes(const QStringList& schemes)
{
    schemes_.clear();
    for (const QString& scheme : schemes) {
        schemes_.append(scheme.toLower());
    }
}

bool Application::canOpenURL(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(lcApplication) << "cannot open an address without a valid scheme";
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (isWebScheme(scheme) || schemes_.contains(scheme)) {
        return true;
    }
    // Asked before offering what to do instead (installing the application):
    // an answer, not a fault.
    qCDebug(lcApplication) << "no application handles the scheme" << scheme;
    return false;
}

bool Application::desktopTakes(const QString& scheme) const
{
    return schemeProbe_ ? schemeProbe_(scheme) : desktopTakesScheme(scheme, DesktopLookup::fromEnvironment());
}

bool Application::openURL(const QUrl& url)
{
    // A handler stands in for the whole system: it sees every address asked
    // for, openable or not, and answers for it.
    if (openURLHandler_) {
        return openURLHandler_(url);
    }
    if (!canOpenURL(url)) {
        return false;
    }
    // Web addresses go to the browser; a registered scheme to the desktop,
    // which knows the application that installed it. The desktop is asked
    // only when something there takes the address: otherwise Qt would say so
    // on the console, or xdg-open would take it and show nothing.
    const QString scheme = url.scheme().toLower();
    if (desktopTakes(scheme) && QDesktopServices::openUrl(url)) {
        return true;
    }
    // A kiosk without a browser still shows a web page, in the application.
    if (isWebScheme(scheme) && webFallback_) {
        return webFallback_(url);
    }
    return false;
}

} // namespace platform
