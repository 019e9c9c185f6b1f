/*
 * Keeps layered settings in memory and writes only the stored layer to a CBOR file through
 * StoreFile. Lookups run from arguments to site values to stored values to registered defaults.
 * Numbers are normalized on entry so that they read back with one type. Each change of the stored
 * layer marks the store dirty and schedules a single write on the shared Clock; synchronize()
 * writes at once and cancels that timer. A process-wide revision counter moves on with every
 * change in any store or layer.
 */
#include "platform/UserDefaults.h"

#include "platform/PlainFile.h"
#include "platform/Storage.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcDefaults, "museum.platform.defaults", QtWarningMsg)

namespace platform {

namespace {

// Never destroyed: a static's destructor would write the store while what
// the write uses (the storage's records, the console's categories) may be
// gone already. The shared store writes at the quit instead, while
// everything lives (writeStandardAtTheEnd).
std::unique_ptr<UserDefaults>& standardDefaultsSlot()
{
    static auto* const slot = new std::unique_ptr<UserDefaults>;
    return *slot;
}

// As the application object goes, after its event loop and whatever ran at
// aboutToQuit: the changes made since are written too.
void writeStandardAtTheEnd()
{
    if (auto& slot = standardDefaultsSlot()) {
        slot->synchronize();
    }
}

// One counter serves all stores, so a cached result stays valid only while no store anywhere has
// changed.
quint64& revisionCounter()
{
    static quint64 revision = 0;
    return revision;
}

// For example, an Int 5 becomes a LongLong 5 and a Float 0.5 a double 0.5, the types a value read
// from the file has.
QVariant normalized(const QVariant& value)
{
    // Store numbers with one integer type so that a value reads back the same
    // whether it was kept in memory or came from the file.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QVariant(qint64(value.toULongLong()));
    case QMetaType::Float:
        return QVariant(double(value.toFloat()));
    default:
        break;
    }
    // Round-trip through CBOR so nested lists/maps get the same shape too.
    return QCborValue::fromVariant(value).toVariant();
}

} // namespace

UserDefaults& UserDefaults::standardUserDefaults()
{
    auto& slot = standardDefaultsSlot();
    if (!slot) {
        // Runs once per process, so resetting and remaking the shared store does not add the post
        // routine twice.
        static const bool registered = [] {
            qAddPostRoutine(writeStandardAtTheEnd);
            return true;
        }();
        Q_UNUSED(registered);
        slot = std::make_unique<UserDefaults>(StoreFile::inDataFolder(QString::fromLatin1(StoreFile::kDefaults)));
    }
    return *slot;
}

void UserDefaults::resetStandardForTesting() { standardDefaultsSlot().reset(); }

quint64 UserDefaults::revision() { return revisionCounter(); }

void UserDefaults::revise() { ++revisionCounter(); }

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : UserDefaults(StoreFile::at(filePath), parent)
{}

UserDefaults::UserDefaults(StoreFile file, QObject* parent)
    : QObject(parent)
    , file_(std::move(file))
{
    load();
    // Revised after loading, so that anything worked out before this store existed is worked out
    // again from the file's values.
    revise();
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { synchronize(); });
    }
}

UserDefaults::~UserDefaults()
{
    // The scheduled write captures this, so it is cancelled before the object goes.
    if (pendingWrite_) {
        Clock::shared().cancel(pendingWrite_);
    }
    if (dirty_) {
        write();
    }
}

void UserDefaults::load()
{
    values_.clear();
    // A missing file is a normal first start: empty values, no warning, nothing moved aside.
    if (file_.isNone() || !file_.exists()) {
        return;
    }
    bool good = false;
    // Only a plain file is opened: a pipe in its place would hold the start.
    if (auto file = file_.open()) {
        QCborParserError error;
        const QCborValue root = QCborValue::fromCbor(file->readAll(), &error);
        if (error.error == QCborError::NoError && root.isMap()) {
            values_ = root.toMap().toVariantMap();
            good = true;
        }
    }
    // Reached when the file cannot be opened, does not parse, or has a root that is not a map.
    if (!good) {
        const QString corrupt = QStringLiteral(".corrupt");
        qCWarning(lcDefaults) << "unreadable defaults file, starting empty; kept as" << file_.path() + corrupt;
        if (!file_.moveAside(corrupt)) {
            qCWarning(lcDefaults) << "could not move the unreadable defaults file aside";
        }
    }
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    // A key in a higher layer hides the same key in every lower one.
    if (auto argument = arguments_.constFind(key); argument != arguments_.constEnd()) {
        return *argument;
    }
    if (auto site = site_.constFind(key); site != site_.constEnd()) {
        return *site;
    }
    auto it = values_.constFind(key);
    if (it != values_.constEnd()) {
        return *it;
    }
    return registered_.value(key);
}

void UserDefaults::setArgument(const QVariant& value, const QString& key)
{
    // Arguments are kept as given, without normalization, unlike site values and stored values.
    if (value.isValid() && !value.isNull()) {
        arguments_.insert(key, value);
    } else {
        arguments_.remove(key);
    }
    revise();
}

void UserDefaults::setSiteValue(const QVariant& value, const QString& key)
{
    if (value.isValid() && !value.isNull()) {
        site_.insert(key, normalized(value));
    } else {
        site_.remove(key);
    }
    revise();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    // A null value removes the key rather than storing it, so no null reaches the file.
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // The write is scheduled even when the new value equals the old one.
    values_.insert(key, normalized(value));
    revise();
    changed();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    // Removing an absent key changes nothing: no revision and no write.
    if (values_.remove(key) > 0) {
        revise();
        changed();
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Doubles truncate toward zero: 2.9 gives 2 and -2.9 gives -2; the text " 7.5 " gives 7.
    if (v.typeId() == QMetaType::Double) {
        return qint64(v.toDouble());
    }
    if (v.typeId() == QMetaType::QString) {
        return qint64(v.toString().trimmed().toDouble());
    }
    // A Bool true gives 1; a missing key (an invalid variant) gives 0.
    return v.toLongLong();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        return v.toString().trimmed().toDouble();
    }
    return v.toDouble();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toDouble() != 0.0;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    // Numbers are true when non-zero; a missing key reads as 0, so false.
    return v.toDouble() != 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    // Stored integers are LongLong after normalization, so 42 reads as "42"; a Bool or a date
    // gives empty text.
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return {};
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // There is no conversion: any other type, text included, gives an empty list.
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        // A registration is never written and does not mark the store dirty; only the revision
        // moves.
        registered_.insert(it.key(), normalized(it.value()));
    }
    revise();
}

void UserDefaults::changed()
{
    dirty_ = true;
    Clock& clock = Clock::shared();
    // Only one write waits at a time, and changes made meanwhile ride on it, so a burst of changes
    // writes once, kWriteDelay after the burst's first change.
    if (!pendingWrite_ || !clock.isScheduled(pendingWrite_)) {
        pendingWrite_ = clock.schedule(clock.now() + kWriteDelay, [this] {
            // Cleared before synchronize(), so that synchronize() does not cancel the timer that
            // is running it.
            pendingWrite_ = 0;
            synchronize();
        });
    }
}

bool UserDefaults::synchronize()
{
    // When nothing has changed since the last write, the file is not touched and the call counts
    // as success.
    if (!dirty_) {
        return true;
    }
    if (pendingWrite_) {
        Clock::shared().cancel(pendingWrite_);
        pendingWrite_ = 0;
    }
    return write();
}

bool UserDefaults::write()
{
    // No data folder (refused, said once by Storage): the defaults live in
    // memory for the run.
    if (!file_.replaceWhole(QCborValue(QCborMap::fromVariantMap(values_)).toCbor())) {
        return false;
    }
    // Set only after a successful replacement, so a failed write leaves the values dirty and the
    // next change or synchronize() retries.
    dirty_ = false;
    return true;
}

} // namespace platform
