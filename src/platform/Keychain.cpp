/*
 * Keeps secret items keyed by service in memory and mirrors them to a CBOR array file. load runs
 * at construction and starts empty when the file is missing, unreadable or damaged. Each change
 * installs the new map, then saves it, and records a failed write in unstored_ so that
 * storeHeldChanges can retry it later. shared builds one keychain in the data folder on first use,
 * and resetSharedForTesting drops it so the next call to shared builds a fresh one.
 */
#include "platform/Keychain.h"

#include "platform/PlainFile.h"
#include "platform/SaidOnce.h"
#include "platform/Storage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeychain, "museum.platform.keychain", QtWarningMsg)

namespace platform {

namespace {

std::unique_ptr<Keychain>& sharedKeychainSlot()
{
    static std::unique_ptr<Keychain> slot;
    return slot;
}

} // namespace

Keychain& Keychain::shared()
{
    auto& slot = sharedKeychainSlot();
    if (!slot) {
        slot = std::make_unique<Keychain>(StoreFile::inDataFolder(QString::fromLatin1(StoreFile::kKeychain)));
    }
    return *slot;
}

void Keychain::resetSharedForTesting() { sharedKeychainSlot().reset(); }

Keychain::Keychain(const QString& filePath)
    : Keychain(StoreFile::at(filePath))
{}

Keychain::Keychain(StoreFile file)
    : file_(std::move(file))
{
    load();
}

void Keychain::load()
{
    // Loading starts from a clean state, so a failed read leaves no stale items and no pending
    // write.
    items_.clear();
    unstored_ = false;
    // A keychain with no file, or whose file does not exist yet, is simply empty.
    if (file_.isNone() || !file_.exists()) {
        return;
    }
    // Only a plain file is opened: a pipe in its place would hold the start.
    QString refusal;
    const auto file = file_.open(&refusal);
    if (!file) {
        warnOnceAbout(file_.path(),
                      QStringLiteral("cannot be read (%1); the keychain's items count as absent").arg(refusal));
        return;
    }
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(file->readAll(), &error);
    if (error.error != QCborError::NoError || !root.isArray()) {
        warnOnceAbout(file_.path(), QStringLiteral("is damaged; the keychain's items count as absent"));
        return;
    }
    for (const QCborValue& entry : root.toArray()) {
        // Only entries whose service is a string are kept; a missing account or value reads back
        // as empty.
        if (!entry.isMap() || !entry[QStringLiteral("service")].isString()) {
            qCWarning(lcKeychain) << "skipping a damaged keychain entry";
            continue;
        }
        KeychainItem item;
        item.service = entry[QStringLiteral("service")].toString();
        item.account = entry[QStringLiteral("account")].toString();
        item.value = entry[QStringLiteral("value")].toByteArray();
        // If the file repeats a service, the later entry replaces the earlier one.
        items_.insert(item.service, item);
    }
}

bool Keychain::save(const QMap<QString, KeychainItem>& items)
{
    // No data folder (refused, said once by Storage): the keychain lives in
    // memory for the run, and nothing more is said of it.
    if (file_.isNone()) {
        return true;
    }
    QCborArray root;
    for (const KeychainItem& item : items) {
        QCborMap entry;
        entry.insert(QStringLiteral("service"), item.service);
        entry.insert(QStringLiteral("account"), item.account);
        entry.insert(QStringLiteral("value"), item.value);
        root.append(entry);
    }
    // The temporary file is made private before the secret goes into it.
    return file_.replaceWhole(QCborValue(root).toCbor());
}

std::optional<KeychainItem> Keychain::item(const QString& service) const
{
    auto it = items_.constFind(service);
    if (it == items_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool Keychain::change(QMap<QString, KeychainItem> next)
{
    items_ = std::move(next);
    // The new items stay in memory even when the write fails, and unstored_ marks them for a later
    // storeHeldChanges.
    unstored_ = !save(items_);
    return !unstored_;
}

bool Keychain::setItem(const KeychainItem& item)
{
    QMap<QString, KeychainItem> next = items_;
    next.insert(item.service, item);
    return change(std::move(next));
}

bool Keychain::deleteItem(const QString& service)
{
    // Deleting an absent service writes nothing and reports false.
    if (!items_.contains(service)) {
        return false;
    }
    QMap<QString, KeychainItem> next = items_;
    next.remove(service);
    return change(std::move(next));
}

bool Keychain::storeHeldChanges()
{
    // When nothing is pending, there is nothing to write.
    if (!unstored_) {
        return true;
    }
    unstored_ = !save(items_);
    return !unstored_;
}

} // namespace platform
