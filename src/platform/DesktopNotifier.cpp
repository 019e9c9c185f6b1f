/*
 * Sends reminders to the desktop's notification service and reacts to what the user does with
 * them. shared() makes one notifier on the session bus on first use, held in a static slot that
 * the test hooks replace or clear. The constructor subscribes to the service's signals. show sends
 * Notify without waiting, and the id in the reply files the reminder in shown_. The ActionInvoked
 * and NotificationClosed handlers later remove it from there.
 */
#include "platform/DesktopNotifier.h"

#include "platform/Application.h"
#include "platform/Window.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <memory>

// Only warnings and worse print by default, so the debug messages below need the category enabled.
Q_LOGGING_CATEGORY(lcDesktopNotifier, "museum.platform.notifications", QtWarningMsg)

namespace platform {

namespace {

std::unique_ptr<DesktopNotifier>& sharedNotifierSlot()
{
    static std::unique_ptr<DesktopNotifier> slot;
    return slot;
}

void bringGuideToFront()
{
    Window* window = Window::keyWindow();
    QWidget* widget = window && window->graphicsView() ? window->graphicsView()->window() : nullptr;
    if (!widget) {
        return;
    }
    if (widget->isMinimized()) {
        widget->showNormal();
    }
    widget->raise();
    widget->activateWindow();
}

} // namespace

DesktopNotifier& DesktopNotifier::shared()
{
    auto& slot = sharedNotifierSlot();
    if (!slot) {
        slot = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus());
    }
    return *slot;
}

void DesktopNotifier::useConnectionForTesting(const QDBusConnection& connection)
{
    // Replacing the slot destroys the previous notifier, together with the reminders it was
    // tracking.
    sharedNotifierSlot() = std::make_unique<DesktopNotifier>(connection);
}

void DesktopNotifier::resetSharedForTesting() { sharedNotifierSlot().reset(); }

DesktopNotifier::DesktopNotifier(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , connection_(connection)
{
    // Without a connection nothing is subscribed, and show only logs.
    if (!connection_.isConnected()) {
        return;
    }
    // From whichever process owns the service name.
    connection_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::show(const LocalNotification& notification)
{
    if (!connection_.isConnected()) {
        qCDebug(lcDesktopNotifier) << "no session bus: a reminder is not shown on the desktop";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments in order: application name; 0 to ask for a new notification rather than
    // replace one; no icon; summary; body; the action as a key and label pair; no hints; and -1
    // for the service's own timeout.
    call << QGuiApplication::applicationDisplayName() << uint(0) << QString()
         << QGuiApplication::applicationDisplayName() << notification.alertBody
         << QStringList{QString::fromLatin1(kOpenAction), notification.alertAction} << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notification](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            qCDebug(lcDesktopNotifier) << "the desktop did not take a reminder:" << reply.error().message();
            return;
        }
        // Keyed by the id the service returns; until the reply arrives, an action on this reminder
        // finds nothing here.
        shown_.insert(reply.value(), notification);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& actionKey)
{
    // Signals from any sender arrive, so ids this notifier never filed are ignored.
    if (actionKey != QLatin1String(kOpenAction) || !shown_.contains(id)) {
        return;
    }
    // take removes the entry, so a repeated action opens the reminder only once.
    const LocalNotification notification = shown_.take(id);
    bringGuideToFront();
    Application::shared().openLocalNotificationFromOutside(notification);
}

void DesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    shown_.remove(id);
}

} // namespace platform
