#pragma once

#include "platform/PlainFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

#include <sys/types.h>

namespace platform {

// What the guide keeps is the visitor's alone: the folders it makes are
// 0700 and its files 0600, whatever the umask.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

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

// A file held open for reading from its check on (a cached film), read
// through its descriptor alone, which leads to this file whatever is laid at
// its name since. The file stays readable for as long as this lives.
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

private:
    int fd_ = -1;
    QString openedAt_;
};

// Creates `path` and whichever of its parents are missing, each owner-only
// (0700). A folder that exists is left as it is. False when it could not be
// made. With Links::Refuse a link at `path` itself is no folder, even one
// that leads to a folder (its parents may be links all the same): a folder
// whose files are removed by name must be the caller's own. Where one is
// there, that costs one lstat. `refusal` (when given) then says why it is
// false as platform::whatIsAt does ("a link to a folder", "a pipe", ...) or
// gives the system's error. A folder of another user is refused too ("a
// folder of another user").
bool makePrivateFolder(const QString& path, Links links = Links::Follow, QString* refusal = nullptr);

// The folder at `path` open, made first (0700, and its missing parents)
// with `make`, when it is the guide's own: a folder, no link (its parents
// may be), owned by the guide's user. Otherwise a closed handle, with
// `refusal` said as for makePrivateFolder.
FolderHandle openOwnFolder(const QString& path, bool make, QString* refusal = nullptr);
// The same for `name` within the folder open as `parent`.
FolderHandle openOwnFolderAt(const FolderHandle& parent, const QString& name, bool make, QString* refusal = nullptr);

// Calls `visit` with the name, the listing's type (DT_*) and the inode
// number of each entry of the folder open as `folderFd`, "." and ".." left
// out, from a listing of its own. False when the folder could not be listed.
using NameVisitor = std::function<void(const char* name, unsigned char type, quint64 inode)>;
bool forEachName(int folderFd, const NameVisitor& visit);

// "/proc/self/fd/N" for the descriptor `fd`: a path that leads to what it
// holds open, for a library that takes only paths. Empty where that path
// leads elsewhere or nowhere (no /proc, as in a bare chroot).
QString descriptorPath(int fd);

// Writes `bytes` to a temporary beside `name` in the folder open as
// `folderFd` (drawnName(name, "temporary"), made there with O_EXCL and no
// link followed, 0600) and renames it over `name`: a reader finds the old
// file or the new one whole. With `sync` it is flushed to the disk and its
// length read back first, and the folder is flushed after the rename, so
// that after a power loss the file is the new one. On failure the temporary
// is removed and `why` holds the system's reason. A QSaveFile could not
// promise that: its commit renamed a file whose buffered bytes never reached
// a full disk over the old one and reported success, and its error on a
// full disk read "Unknown error".
bool writeWhole(int folderFd, const QString& name, const QByteArray& bytes, bool sync, QString* why);

// A name of the guide's own for what it makes beside `base` for a while (a
// write's temporary, a store set aside to be cleared):
// "<base>.museum-guide-<what>-XXXXXX", the last six letters or digits drawn
// at random. What carries the mark is the guide's to remove; a keeper's copy
// ("defaults.cbor.backup", "keychain.cbor.2026v1") never does.
QByteArray drawnName(const QString& base, const char* what);
// The `base` of `name` when it is a name drawn for `what`, empty otherwise.
QStringView baseOfDrawnName(QStringView name, const char* what);
// Whether `text` is six letters or digits, as drawn for such a name.
bool isDrawnSuffix(QStringView text);

// Removes from the folder open as `folderFd` the temporaries that writes
// cut short by a kill left there (drawnName(..., "temporary"), no folder):
// the guide's own leftovers, which nothing reads and nothing else would
// remove.
void removeLeftoverTemporaries(int folderFd);

} // namespace platform
