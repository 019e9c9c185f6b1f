#include "platform/Keychain.h"

#include "platform/Storage.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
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
        slot = std::make_unique<Keychain>(Storage::dataFilePath(QStringLiteral("keychain.cbor")));
    }
    return *slot;
}

void Keychain::resetSharedForTesting() { sharedKeychainSlot().reset(); }

Keychain::Keychain(const QString& filePath)
    : filePath_(filePath)
{
    load();
}

void Keychain::load()
{
    items_.clear();
    QFile file(filePath_);
    if (filePath_.isEmpty() || !file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcKeychain) << "keychain file cannot be read; its items count as absent";
        return;
    }
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(file.readAll(), &error);
    if (error.error != QCborError::NoError || !root.isArray()) {
        qCWarning(lcKeychain) << "keychain file is damaged; its items count as absent";
        return;
    }
    for (const QCborValue& entry : root.toArray()) {
        if (!entry.isMap() || !entry[QStringLiteral("service")].isString()) {
            qCWarning(lcKeychain) << "skipping a damaged keychain entry";
            continue;
        }
        KeychainItem item;
        item.service = entry[QStringLiteral("service")].toString();
        item.account = entry[QStringLiteral("account")].toString();
        item.value = entry[QStringLiteral("value")].toByteArray();
        items_.insert(item.service, item);
    }
}

bool Keychain::save(const QMap<QString, KeychainItem>& items)
{
    if (filePath_.isEmpty()) {
        qCWarning(lcKeychain) << "no place to store the keychain";
        return false;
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
    if (!Storage::replaceWhole(filePath_, QCborValue(root).toCbor())) {
        return false;
    }
    return true;
}

std::optional<KeychainItem> Keychain::item(const QString& service) const
{
    auto it = items_.constFind(service);
    if (it == items_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool Keychain::setItem(const KeychainItem& item)
{
    QMap<QString, KeychainItem> next = items_;
    next.insert(item.service, item);
    if (!save(next)) {
        return false;
    }
    items_ = std::move(next);
    return true;
}

bool Keychain::deleteItem(const QString& service)
{
    if (!items_.contains(service)) {
        return false;
    }
    QMap<QString, KeychainItem> next = items_;
    next.remove(service);
    if (!save(next)) {
        return false;
    }
    items_ = std::move(next);
    return true;
}

} // namespace platform
