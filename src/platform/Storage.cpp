#include "platform/Storage.h"

#include "platform/SaidOnce.h"
#include "platform/StorageThread.h"
#include "platform/Window.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Changes a file named within the folder `folderFd` without following a link
// there. Without /proc (a bare chroot) the C library cannot do that and says
// so; the entry was a plain file a moment before, in a folder that only its
// owner can change, and is then changed by name.
bool chmodPlainFile(int folderFd, const char* name)
{
    if (::fchmodat(folderFd, name, kPrivateFileMode, AT_SYMLINK_NOFOLLOW) == 0) {
        return true;
    }
    return errno == EOPNOTSUPP && ::fchmodat(folderFd, name, kPrivateFileMode, 0) == 0;
}

// Makes everything below the folder open as `folderFd` owner-only: folders
// 0700, files 0600. A link is never followed (what it points to is not the
// guide's): folders are opened with O_NOFOLLOW and changed through their
// descriptor, files by name with AT_SYMLINK_NOFOLLOW. What has its mode
// already costs one fstatat, so a start over storage that is private reads
// the modes and changes nothing.
bool tightenBelow(int folderFd)
{
    bool tightened = true;
    const uid_t owner = ::geteuid();
    const bool listed = forEachName(folderFd, [&](const char* name, unsigned char type, quint64) {
        if (type == DT_LNK || !StorageThread::keepGoing()) {
            return;
        }
        struct stat info {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            tightened = tightened && errno == ENOENT; // gone meanwhile
            return;
        }
        // Another user's file or folder is not the guide's to change (a
        // folder of another user in a store's place is refused where it is
        // used, and said there).
        if (info.st_uid != owner) {
            return;
        }
        if (S_ISREG(info.st_mode)) {
            if ((info.st_mode & 07777) != kPrivateFileMode) {
                tightened = chmodPlainFile(folderFd, name) && tightened;
            }
            return;
        }
        if (!S_ISDIR(info.st_mode)) {
            return; // links, sockets, pipes: nothing the guide writes
        }
        // A folder its owner cannot list (0300) is made private by name first,
        // so that it can be opened; every folder is then changed through its
        // own descriptor.
        if ((info.st_mode & 07777) != kPrivateFolderMode && !(info.st_mode & S_IRUSR)) {
            ::fchmodat(folderFd, name, kPrivateFolderMode, AT_SYMLINK_NOFOLLOW);
        }
        const int inner = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            tightened = tightened && errno == ENOENT;
            return;
        }
        struct stat opened {};
        if (::fstat(inner, &opened) != 0 || opened.st_uid != owner ||
            ((opened.st_mode & 07777) != kPrivateFolderMode && ::fchmod(inner, kPrivateFolderMode) != 0)) {
            tightened = false;
        }
        tightened = tightenBelow(inner) && tightened;
        ::close(inner);
    });
    return listed && tightened;
}

// Once a run for a folder, whether the folder itself or something below it
// kept its mode: on read-only storage both do.
void warnNotPrivate(const QString& root)
{
    if (firstTimeThisRun("not private", root)) {
        qCWarning(lcStorage) << "could not make everything in" << root << "private to its owner";
    }
}

// Each folder of the guide's storage is walked once per run, the first time
// it is asked for (at the start): folders made before they were private, or
// files copied in or left by an older guide with the umask's modes, are made
// owner-only, the folder itself too. The folder is made private at once,
// through the descriptor its check opened (no link, the guide's own); what
// lies below it no one else reaches from then on, so the walk below (a stat
// per entry, thousands in a kiosk's cache) is left to the background thread,
// handed over after the launch's first frame when the launch asks for the
// folder on the main thread. It walks from that same descriptor: a folder
// laid at the path since leads it nowhere.
void tightenOnce(const FolderHandle& folder, const QString& root)
{
    if (!firstTimeThisRun("walked", root)) {
        return;
    }
    struct stat info {};
    if (::fstat(folder.fd(), &info) != 0 ||
        ((info.st_mode & 07777) != kPrivateFolderMode && ::fchmod(folder.fd(), kPrivateFolderMode) != 0)) {
        warnNotPrivate(root);
    }
    auto held = std::make_shared<FolderHandle>(folder.duplicate());
    if (!held->isOpen()) {
        warnNotPrivate(root);
        return;
    }
    Window::afterFirstFrame([root, held] {
        StorageThread::run([root, held] {
            if (!tightenBelow(held->fd()) && !StorageThread::closing() && !held->removed()) {
                warnNotPrivate(root);
            }
        });
    });
}

// The folder MUSEUM_STORAGE_DIR names holds the data and cache folders. It is
// made private too when it is the guide's own (its user's), holding nothing
// else (made by the guide, at 0755 by an older one); a folder the guide was
// pointed at that holds other things (a home, /tmp) keeps its mode, its two
// folders inside being private all the same.
void tightenOverrideRootOnce(const QString& root)
{
    if (!firstTimeThisRun("storage root", root)) {
        return;
    }
    const QByteArray name = QFile::encodeName(root);
    struct stat info {};
    // Another user's folder (one a keeper made as root and did not hand
    // over) is not the guide's to change: the data and cache folders that
    // cannot be made in it are said, and that is the fault to mend.
    if (::stat(name.constData(), &info) != 0 || (info.st_mode & 07777) == kPrivateFolderMode ||
        info.st_uid != ::geteuid()) {
        return;
    }
    DIR* listing = ::opendir(name.constData());
    if (!listing) {
        return;
    }
    bool onlyTheGuides = true;
    while (const dirent* entry = ::readdir(listing)) {
        const char* held = entry->d_name;
        if (qstrcmp(held, ".") != 0 && qstrcmp(held, "..") != 0 && qstrcmp(held, "data") != 0 &&
            qstrcmp(held, "cache") != 0) {
            onlyTheGuides = false;
            break;
        }
    }
    ::closedir(listing);
    if (onlyTheGuides && ::chmod(name.constData(), kPrivateFolderMode) != 0) {
        qCWarning(lcStorage) << "could not make" << root << "private to its owner";
    }
}

const QString kWithoutData = QStringLiteral("what the guide stores is kept in memory for this run");
const QString kWithoutCache = QStringLiteral("the guide keeps no cache this run and asks the server for everything");

enum class Kind { Data, Cache };

// The data or cache folder as its check found it: the folder held open, or
// refused (no folder). Guarded by checkedLock().
struct Checked {
    QString path;
    std::shared_ptr<const FolderHandle> folder;
};

// Never destroyed, as what the stores' last writes may ask of.
std::mutex& checkedLock()
{
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

Checked& checkedOf(Kind kind)
{
    static Checked* const checked = new Checked[2];
    return checked[int(kind)];
}

// The data or cache folder, made when missing and checked as the guide's own
// once a run: what the check found holds from then on, so that what its line
// says is what happens (a folder swapped for a link later changes nothing of
// it, and a refused one stays refused). Checked again only where the folder
// was removed since, as a fresh start would (made anew, or refused then). A
// refused one is said once a run, with what the guide does without it.
QString ensured(Kind kind, const QString& path)
{
    if (path.isEmpty()) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) {
            qCWarning(lcStorage) << "no storage location available";
        }
        return {};
    }
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    std::lock_guard<std::mutex> hold(checkedLock());
    Checked& found = checkedOf(kind);
    if (found.path == folder && (!found.folder || !found.folder->removed())) {
        return found.folder ? folder : QString();
    }
    QString refusal;
    FolderHandle opened = openOwnFolder(folder, true, &refusal);
    if (!opened.isOpen()) {
        found = {folder, nullptr};
        warnOnceAbout(folder, QStringLiteral("cannot be used (") + refusal + QStringLiteral("); ") +
                                  (kind == Kind::Data ? kWithoutData : kWithoutCache));
        return {};
    }
    found = {folder, std::make_shared<const FolderHandle>(std::move(opened))};
    tightenOnce(*found.folder, folder);
    if (kind == Kind::Data) {
        // Before any store of this run writes there: the stores are made
        // after their folder's check, and write on this same thread.
        removeLeftoverTemporaries(found.folder->fd());
    }
    return folder;
}

QString overrideRoot() { return qEnvironmentVariable(Storage::kOverrideVariable); }

} // namespace

QString Storage::dataDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty()) {
        const QString folder = ensured(Kind::Data, root + QStringLiteral("/data"));
        tightenOverrideRootOnce(root);
        return folder;
    }
    return ensured(Kind::Data, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString Storage::cacheDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty()) {
        const QString folder = ensured(Kind::Cache, root + QStringLiteral("/cache"));
        tightenOverrideRootOnce(root);
        return folder;
    }
    return ensured(Kind::Cache, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

namespace {

std::shared_ptr<const FolderHandle> heldFolder(Kind kind, const QString& folder, QString* path)
{
    std::lock_guard<std::mutex> hold(checkedLock());
    const Checked& found = checkedOf(kind);
    std::shared_ptr<const FolderHandle> held = !folder.isEmpty() && found.path == folder ? found.folder : nullptr;
    if (path) {
        *path = held ? folder : QString();
    }
    return held;
}

} // namespace

std::shared_ptr<const FolderHandle> Storage::dataFolder(QString* path)
{
    return heldFolder(Kind::Data, dataDir(), path);
}

std::shared_ptr<const FolderHandle> Storage::cacheFolder(QString* path)
{
    return heldFolder(Kind::Cache, cacheDir(), path);
}

FolderHandle Storage::openCacheSubfolder(const QString& name, QString* path)
{
    QString cachePath;
    const std::shared_ptr<const FolderHandle> cache = cacheFolder(&cachePath);
    if (!cache) {
        return {};
    }
    const QString folder = cachePath + QLatin1Char('/') + name;
    QString refusal;
    FolderHandle opened = openOwnFolderAt(*cache, name, true, &refusal);
    if (!opened.isOpen()) {
        warnOnceAbout(folder, QStringLiteral("cannot be used (") + refusal + QLatin1Char(')'));
        return {};
    }
    if (path) {
        *path = folder;
    }
    return opened;
}

} // namespace platform
