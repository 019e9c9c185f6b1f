#pragma once

#include "platform/PlainFile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

// A folder held open by its descriptor, closed with the handle. What is done
// in it through the descriptor (openat, unlinkat, renameat) stays in the
// folder that was checked, whatever is laid at its path since.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd)
        : fd_(fd)
    {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Another descriptor of the same folder, for work that outlives this one.
    FolderHandle duplicate() const;
    // Whether the folder was removed since it was opened (no name leads to
    // it any more): what is written there is lost.
    bool removed() const;

private:
    int fd_ = -1;
};

// A file held open for reading from its check on (a cached film). A reader
// that takes only a path (the film player) is given the descriptor's own
// entry (path()), which leads to this file whatever is laid at its name
// since. The file stays readable for as long as this lives.
class HeldFile {
public:
    HeldFile(int fd, QString openedAt)
        : fd_(fd)
        , openedAt_(std::move(openedAt))
    {}
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    int fd() const { return fd_; }
    // The path it was opened at, for what its name says (its extension)
    // and for the console; never opened again.
    const QString& openedAt() const { return openedAt_; }
    // Storage::descriptorPath of its descriptor.
    QString path() const;

private:
    int fd_ = -1;
    QString openedAt_;
};

// Where the program keeps its files. Everything persistent (defaults, the
// keychain, scheduled reminders) lives in the data folder, everything that may
// be thrown away (downloads, videos) in the cache folder. Both normally come
// from QStandardPaths; when MUSEUM_STORAGE_DIR is set (tests, demos) they are
// "data" and "cache" inside that folder instead, so a run never touches the
// user's real files.
//
// The data and cache folders themselves, and every folder the guide keeps
// below them, are its own: a link in their place, or a folder of another
// user, is refused, never followed (the guide cannot tell a keeper's link from
// one laid to have someone's files changed or removed). Their parents may be
// links (~/.cache often is; the MUSEUM_STORAGE_DIR folder is the keeper's
// choice). A refused data or cache folder is one line, and the guide runs
// without it: the stores in memory for the run, no download cache.
//
// What the guide keeps is the visitor's alone (the e-mail address and mobile
// number in the defaults, the password digest in the keychain, the answers
// the server gave them): the folders it makes are 0700 and its files 0600,
// whatever the umask. Each of the two folders is walked once a run, the first
// time the program asks for it (at the start), and it and everything in it
// made owner-only, links and other users' files not followed nor changed:
// folders made before they were private, and files copied in or left with
// other modes, inside a private folder too. The walk below the folder runs in
// the background (runInBackground), from the descriptor its check opened.
// The MUSEUM_STORAGE_DIR folder is made private as well when it holds nothing
// but the two.
class Storage {
public:
    // The folders are created when missing; an empty string means the folder
    // could not be made or was refused (one warning a run). Each is checked
    // once a run (again only when it was removed since): what the first
    // check found holds for the run, a refused folder staying refused, and
    // the data folder is held open from its check on (dataFolder).
    static QString dataDir();
    static QString cacheDir();
    // The data folder as its check opened it, shared by the stores that
    // read and write through it (StoreFile); null when it is refused. A
    // folder swapped for a link after the check steers nothing: the stores
    // go on in the folder that was checked, wherever it is moved.
    static std::shared_ptr<const FolderHandle> dataFolder();

    // The stores the guide keeps in its data folder, each one file replaced
    // whole (writeWhole). The temporaries that a write cut short by a kill
    // left beside them ("<store>.XXXXXX") are removed when the data folder
    // is checked at the start, through its descriptor: names of that form
    // alone, never anything else.
    static constexpr const char* kDefaultsStore = "defaults.cbor";
    static constexpr const char* kKeychainStore = "keychain.cbor";
    static constexpr const char* kRemindersStore = "local-notifications.cbor";
    // Removes from the folder open as `folderFd` the temporaries a write of
    // `names` left ("<name>.XXXXXX", six letters or digits, no folder), the
    // guide's own leftovers: nothing reads them and nothing else would.
    static void removeLeftoverTemporaries(int folderFd, const QStringList& names);

    // A path inside the data or cache folder (the folder itself is created).
    static QString dataFilePath(const QString& fileName);
    static QString cacheFilePath(const QString& fileName);

    // Creates `path` and whichever of its parents are missing, each owner-only
    // (0700). A folder that exists is left as it is. False when it could not
    // be made. With Links::Refuse a link at `path` itself is no folder, even
    // one that leads to a folder (its parents may be links all the same): a
    // folder whose files are removed by name must be the caller's own. Where
    // one is there, that costs one lstat. `refusal` (when given) then says
    // why it is false as platform::whatIsAt does ("a link to a folder", "a
    // pipe", ...) or gives the system's error.
    // A folder of another user is refused too ("a folder of another user").
    static bool makePrivateFolder(const QString& path, Links links = Links::Follow, QString* refusal = nullptr);
    // The folder at `path` open, made first (0700, and its missing parents)
    // with `make`, when it is the guide's own: a folder, no link (its parents
    // may be), owned by the guide's user. Otherwise a closed handle, with
    // `refusal` said as for makePrivateFolder.
    static FolderHandle openOwnFolder(const QString& path, bool make, QString* refusal = nullptr);
    // The same for `name` within the folder open as `parent`.
    static FolderHandle openOwnFolderAt(const FolderHandle& parent, const QString& name, bool make,
                                        QString* refusal = nullptr);
    // A folder of the guide's own in the cache folder ("video", "pinyin"),
    // made when missing; empty when there is no cache folder or when the
    // folder is refused, which is said in one line a run.
    static QString cacheSubfolder(const QString& name);
    // The same, held open from its check (its path in `path`): a closed
    // handle where cacheSubfolder is empty.
    static FolderHandle openCacheSubfolder(const QString& name, QString* path);
    // Calls `visit` with the name, the listing's type (DT_*) and the inode
    // number of each entry of the folder open as `folderFd`, "." and ".."
    // left out, from a listing of its own. False when the folder could not be
    // listed.
    using NameVisitor = std::function<void(const char* name, unsigned char type, quint64 inode)>;
    static bool forEachName(int folderFd, const NameVisitor& visit);

    // Work on storage that nothing waits for (the walk that makes storage
    // private, the download cache's clear of the last run's answers) runs in
    // order on one thread of its own, never on the main thread. As the
    // application closes, work under way stops at its next file (`closing`)
    // and is waited for; what is left is done at the next start.
    static void runInBackground(std::function<void()> work);
    // Returns once the work handed to runInBackground so far is done (tests).
    static void waitForBackgroundWork();
    static bool closing();
    // Replaces the file at `path` with `bytes`, owner-only (0600 from its
    // creation, whatever the umask or the old file's mode), only once the new
    // file is known whole: every byte written, synced and its length read
    // back. Otherwise the file as it was stays (or stays missing), nothing
    // else is left behind, and the failure is one warning line, with the
    // system's reason ("No space left on device"), the first time this run
    // that `path` could not be stored. A QSaveFile could not promise that:
    // its commit renamed a file whose buffered bytes never reached a full
    // disk over the old one and reported success, and its error on a full
    // disk read "Unknown error". A link at `path` is replaced, never written
    // through. The folder is opened by its path at each call: a store keeps
    // its file as a StoreFile instead.
    static bool replaceWhole(const QString& path, const QByteArray& bytes);
    // Writes `bytes` to a temporary beside `name` in the folder open as
    // `folderFd` ("<name>.XXXXXX", six letters or digits, made there with
    // O_EXCL and no link followed, 0600) and renames it over `name`: a reader
    // finds the old file or the new one whole. With `sync` it is flushed to
    // the disk and its length read back first. On failure the temporary is
    // removed and `why` holds the system's reason.
    static bool writeWhole(int folderFd, const QString& name, const QByteArray& bytes, bool sync, QString* why);
    // "/proc/self/fd/N" for the descriptor `fd`: a path that leads to what
    // it holds open, for a library that takes only paths. Empty where that
    // path leads elsewhere or nowhere (no /proc, as in a bare chroot).
    static QString descriptorPath(int fd);
    // Six letters or digits drawn at random: a temporary's suffix.
    static QByteArray drawnSuffix();
    // One warning of "museum.platform.storage": `path` followed by `what`,
    // unless a line was said of that file this run already. A store whose
    // file can neither be read nor written (a folder in its place, storage
    // gone) is one line, not one at every try.
    static void warnOnceAbout(const QString& path, const QString& what);

    static constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr const char* kOverrideVariable = "MUSEUM_STORAGE_DIR";
};

// A store's file (the defaults, the keychain, the reminders), named within a
// folder held open by its descriptor: it is looked at, read, replaced and
// moved aside there (openat, renameat), never by its path, which serves the
// console's lines alone. None (an empty path) where there is no folder to
// keep it in: the store then lives in memory for the run, and says nothing
// more. Main thread only.
class StoreFile {
public:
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
    // Replaces the file whole, as Storage::replaceWhole does. True for a
    // store in memory.
    bool replaceWhole(const QByteArray& bytes) const;
    // Moves the file aside to `<name><suffix>` (what was there goes).
    bool moveAside(const QString& suffix) const;

private:
    // The folder's descriptor, -1 when there is none to use.
    int folderFd() const;

    mutable std::shared_ptr<const FolderHandle> folder_;
    QString name_;
    QString path_;
    bool inDataFolder_ = false;
};

} // namespace platform
