#pragma once

#include "platform/HeldFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace platform {

// A store's file (the defaults, the keychain, the reminders), named within a
// folder held open by its descriptor: it is looked at, read, replaced and
// moved aside there (openat, renameat), never by its path, which serves the
// console's lines alone. None (an empty path) where there is no folder to
// keep it in: the store then lives in memory for the run, and says nothing
// more. Main thread only.
class StoreFile {
public:
    // The stores the guide keeps in its data folder, each one file replaced
    // whole (writeWhole).
    static constexpr const char* kDefaults = "defaults.cbor";
    static constexpr const char* kKeychain = "keychain.cbor";
    static constexpr const char* kReminders = "local-notifications.cbor";

    StoreFile() = default;
    // `name` in the data folder as it was checked (Storage::dataFolder).
    // Should the folder be removed meanwhile, it is checked (and made) again
    // at the next change; refused then, the store goes on in memory.
    static StoreFile inDataFolder(const QString& name);
    // The file at `path`, for a store given a place of its own: its folder
    // is opened by its path now (or, when it is not there yet, at each use
    // until it is) and held from then on.
    static StoreFile at(const QString& path);

    bool isNone() const { return path_.isEmpty(); }
    const QString& path() const { return path_; }
    // Whether a file is there (a link counts by what it leads to).
    bool exists() const;
    // The plain file open for reading, or null with `refusal` said as
    // openPlainFile says it.
    std::unique_ptr<QFile> open(QString* refusal = nullptr) const;
    // Replaces the file whole (writeWhole, synced), owner-only (0600 from
    // its creation, whatever the umask or the old file's mode), only once
    // the new file is known whole: every byte written, synced and its length
    // read back. Otherwise the file as it was stays (or stays missing),
    // nothing else is left behind, and the failure is one warning line,
    // with the system's reason ("No space left on device"), the first time
    // this run that the file could not be stored. A link in its place is
    // replaced, never written through. True for a store in memory.
    bool replaceWhole(const QByteArray& bytes) const;
    // Moves the file aside to `<name><suffix>` (what was there goes).
    bool moveAside(const QString& suffix) const;

private:
    // A look (exists, open) finds what is there and makes nothing; a change
    // has a data folder removed since its check checked and made again.
    enum class Lookup { Look, Change };
    // The folder's descriptor, -1 when there is none to use.
    int folderFd(Lookup lookup) const;

    mutable std::shared_ptr<const FolderHandle> folder_;
    QString name_;
    QString path_;
    bool inDataFolder_ = false;
};

} // namespace platform
