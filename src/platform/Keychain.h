#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "platform/StoreFile.h"

#include <memory>
#include <optional>

namespace platform {

// A generic password item: found by its service name, it carries an account
// attribute and a value (the secret itself; may be empty).
struct KeychainItem {
    QString service;
    QString account;
    QByteArray value;
};

// The device's keychain: items in one file of the data folder that only the
// owner may read or write (mode 0600, replaced atomically on every change).
// Neither the items nor their values are ever logged. A file that cannot be
// read is reported once and its items count as absent; the next change
// writes a fresh file. A change that cannot be stored (a full disk, a folder
// in the file's place) holds for the run all the same, as the other stores'
// changes do, and goes to the file with the next change that can be stored.
// Main thread only.
class Keychain {
public:
    static Keychain& shared();
    // Drops the shared instance; the next access reads the file again.
    static void resetSharedForTesting();

    explicit Keychain(const QString& filePath);
    explicit Keychain(StoreFile file);

    QString filePath() const { return file_.path(); }

    std::optional<KeychainItem> item(const QString& service) const;
    // Adds or replaces the item of its service. False when it could not be
    // stored: the keychain holds it for the run all the same.
    bool setItem(const KeychainItem& item);
    // False when there was no such item or the change could not be stored
    // (the item is gone for the run all the same).
    bool deleteItem(const QString& service);
    // Whether a change of this run is held only in memory.
    bool holdsUnstoredChanges() const { return unstored_; }
    // Tries again to store what the keychain holds, when a change of this
    // run has not reached the file; true when the file holds it all.
    bool storeHeldChanges();

private:
    void load();
    bool save(const QMap<QString, KeychainItem>& items);
    bool change(QMap<QString, KeychainItem> next);

    StoreFile file_;
    QMap<QString, KeychainItem> items_;
    bool unstored_ = false;
};

} // namespace platform
