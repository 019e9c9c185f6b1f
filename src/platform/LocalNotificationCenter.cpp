/*
 * Keeps the application's scheduled reminders as a list sorted by fire time, saves it as a CBOR
 * array in a store file, and fires due entries from one clock wake-up. Every change to the list
 * saves the whole list and then re-arms the wake-up for the earliest entry, so at most one clock
 * callback is pending. When it runs, fireDue removes every entry whose time has passed, saves,
 * re-arms, and only then emits and delivers each one.
 */
#include "platform/LocalNotificationCenter.h"

#include "platform/Application.h"
#include "platform/DesktopNotifier.h"
#include "platform/PlainFile.h"
#include "platform/Storage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReminders, "museum.platform.localnotifications", QtWarningMsg)

namespace platform {

namespace {

std::unique_ptr<LocalNotificationCenter>& sharedCenterSlot()
{
    Clock::shared(); // outlives the centre, which cancels its wake-up on the clock
    static std::unique_ptr<LocalNotificationCenter> slot;
    return slot;
}

// The clock's time base, used both as the sort key and as the wake-up time.
double fireTime(const LocalNotification& n) { return Clock::fromDateTime(n.fireDate); }

QCborMap toCbor(const LocalNotification& n)
{
    QCborMap m;
    m.insert(QStringLiteral("identifier"), n.identifier);
    // Stored as a UTC instant; the zone id is kept beside it and does not affect when it fires.
    m.insert(QStringLiteral("fireDate"), QCborValue(n.fireDate.toUTC()));
    m.insert(QStringLiteral("timeZone"), QString::fromUtf8(n.timeZone.id()));
    m.insert(QStringLiteral("alertBody"), n.alertBody);
    m.insert(QStringLiteral("alertAction"), n.alertAction);
    m.insert(QStringLiteral("soundName"), n.soundName);
    m.insert(QStringLiteral("applicationIconBadgeNumber"), n.applicationIconBadgeNumber);
    m.insert(QStringLiteral("userInfo"), QCborMap::fromVariantMap(n.userInfo));
    return m;
}

bool fromCbor(const QCborValue& v, LocalNotification& n)
{
    // Only a map with a CBOR date-time under fireDate is read; load skips anything else with a
    // warning.
    if (!v.isMap() || !v[QStringLiteral("fireDate")].isDateTime()) {
        return false;
    }
    n.identifier = v[QStringLiteral("identifier")].toString();
    n.fireDate = v[QStringLiteral("fireDate")].toDateTime();
    const QByteArray zone = v[QStringLiteral("timeZone")].toString().toUtf8();
    n.timeZone = zone.isEmpty() ? QTimeZone() : QTimeZone(zone);
    n.alertBody = v[QStringLiteral("alertBody")].toString();
    n.alertAction = v[QStringLiteral("alertAction")].toString();
    n.soundName = v[QStringLiteral("soundName")].toString();
    // A missing badge reads as 0.
    n.applicationIconBadgeNumber = int(v[QStringLiteral("applicationIconBadgeNumber")].toInteger());
    n.userInfo = v[QStringLiteral("userInfo")].toMap().toVariantMap();
    // An entry stored without an identifier gets a fresh one, so it can still be cancelled by
    // identity; it is written back at the next save.
    if (n.identifier.isEmpty()) {
        n.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return n.fireDate.isValid();
}

} // namespace

LocalNotificationCenter& LocalNotificationCenter::shared()
{
    auto& slot = sharedCenterSlot();
    // Created at first access, which reads the data folder's file and arms the wake-up.
    if (!slot) {
        slot = std::make_unique<LocalNotificationCenter>(
            StoreFile::inDataFolder(QString::fromLatin1(StoreFile::kReminders)));
    }
    return *slot;
}

void LocalNotificationCenter::resetSharedForTesting() { sharedCenterSlot().reset(); }

LocalNotificationCenter::LocalNotificationCenter(const QString& filePath, QObject* parent)
    : LocalNotificationCenter(StoreFile::at(filePath), parent)
{}

LocalNotificationCenter::LocalNotificationCenter(StoreFile file, QObject* parent)
    : QObject(parent)
    , file_(std::move(file))
{
    load();
    // Entries whose time passed before this run are due at once and fire at the clock's next pass.
    arm();
}

LocalNotificationCenter::~LocalNotificationCenter()
{
    if (wakeUp_) {
        // The pending callback captures this, so it must not run after destruction.
        Clock::shared().cancel(wakeUp_);
    }
}

void LocalNotificationCenter::load()
{
    // Cleared first, so an unreadable or damaged file leaves an empty list; the file stays as it
    // is until the next save replaces it.
    scheduled_.clear();
    if (file_.isNone() || !file_.exists()) {
        return;
    }
    // Only a plain file is opened: a pipe in its place would hold the start.
    QString refusal;
    const auto file = file_.open(&refusal);
    if (!file) {
        qCWarning(lcReminders).noquote() << "scheduled reminders cannot be read:" << refusal;
        return;
    }
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(file->readAll(), &error);
    if (error.error != QCborError::NoError || !root.isArray()) {
        qCWarning(lcReminders) << "scheduled reminders file is damaged; no reminders restored";
        return;
    }
    for (const QCborValue& entry : root.toArray()) {
        LocalNotification n;
        if (fromCbor(entry, n)) {
            scheduled_.append(n);
        } else {
            qCWarning(lcReminders) << "skipping a damaged scheduled reminder";
        }
    }
    // A stable sort keeps the file's order among equal times, which is the order they were
    // scheduled in.
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return fireTime(a) < fireTime(b); });
}

void LocalNotificationCenter::save()
{
    // No data folder (refused, said once by Storage): the reminders live in
    // memory for the run.
    if (file_.isNone()) {
        return;
    }
    QCborArray root;
    for (const LocalNotification& n : scheduled_) {
        root.append(toCbor(n));
    }
    file_.replaceWhole(QCborValue(root).toCbor());
}

void LocalNotificationCenter::arm()
{
    Clock& clock = Clock::shared();
    if (wakeUp_) {
        // Only one wake-up exists at a time; the earlier one is dropped before the earliest entry
        // is scheduled.
        clock.cancel(wakeUp_);
        wakeUp_ = 0;
    }
    if (scheduled_.isEmpty()) {
        return;
    }
    // For entries at 10 and 20 the wake-up is at 10; after it fires, arm schedules 20.
    wakeUp_ = clock.schedule(fireTime(scheduled_.first()), [this] {
        // Cleared before fireDue, whose own arm would otherwise cancel the id of the callback now
        // running.
        wakeUp_ = 0;
        fireDue();
    });
}

void LocalNotificationCenter::fireDue()
{
    const double now = Clock::shared().now();
    QList<LocalNotification> due;
    // All overdue entries leave together: with entries at 5, 8 and 30 and now at 9, the first two
    // fire and 30 stays.
    while (!scheduled_.isEmpty() && fireTime(scheduled_.first()) <= now) {
        due.append(scheduled_.takeFirst());
    }
    if (!due.isEmpty()) {
        save();
    }
    // Re-armed before any handler runs, so a handler that schedules or cancels finds a saved,
    // armed list and its own arm replaces this one.
    arm();
    for (const LocalNotification& n : due) {
        emit notificationFired(n);
        // In the background the reminder also goes to the desktop, which is
        // how the visitor can open it from outside.
        if (Application::shared().applicationState() != Application::State::Active) {
            DesktopNotifier::shared().show(n);
        }
        Application::shared().deliverLocalNotification(n);
    }
}

QString LocalNotificationCenter::scheduleLocalNotification(const LocalNotification& notification)
{
    if (!notification.fireDate.isValid()) {
        qCWarning(lcReminders) << "a reminder without a fire date is not scheduled";
        return {};
    }
    LocalNotification copy = notification;
    if (copy.identifier.isEmpty()) {
        copy.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } else {
        // A copy carrying an identifier already listed replaces that entry rather than adding a
        // second.
        scheduled_.removeIf([&copy](const LocalNotification& n) { return n.identifier == copy.identifier; });
    }
    const double at = fireTime(copy);
    // upper_bound places the copy after entries with the same time, so equal times fire in
    // scheduling order.
    auto pos = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                                [](double t, const LocalNotification& n) { return t < fireTime(n); });
    scheduled_.insert(pos, copy);
    save();
    arm();
    return copy.identifier;
}

void LocalNotificationCenter::cancelLocalNotification(const LocalNotification& notification)
{
    qsizetype removed = 0;
    if (!notification.identifier.isEmpty()) {
        removed = scheduled_.removeIf(
            [&notification](const LocalNotification& n) { return n.identifier == notification.identifier; });
    } else {
        // Without an identifier the match is by user info: one with empty user info cancels every
        // entry whose user info is empty.
        removed = scheduled_.removeIf(
            [&notification](const LocalNotification& n) { return n.userInfo == notification.userInfo; });
    }
    // When nothing matched, the file is not rewritten and the wake-up stays as it was.
    if (removed > 0) {
        save();
        arm();
    }
}

void LocalNotificationCenter::cancelAllLocalNotifications()
{
    scheduled_.clear();
    save();
    arm();
}

QList<LocalNotification> LocalNotificationCenter::scheduledLocalNotifications() const { return scheduled_; }

void LocalNotificationCenter::simulateOpenedFromOutside(const LocalNotification& notification)
{
    cancelLocalNotification(notification); // shown already: no longer pending
    Application::shared().openLocalNotificationFromOutside(notification);
}

void LocalNotificationCenter::simulateLaunchWithNotification(const LocalNotification& notification)
{
    // Removed from the pending list before launch, so the reminder does not fire again later in
    // this run.
    cancelLocalNotification(notification);
    QVariantMap options;
    options.insert(Application::launchOptionsLocalNotificationKey(), QVariant::fromValue(notification));
    Application::shared().finishLaunching(options);
}

} // namespace platform
