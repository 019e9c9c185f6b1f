#include "platform/Storage.h"

#include "platform/Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <mutex>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStorage, "museum.platform.storage", QtWarningMsg)

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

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
    const int listingFd = ::dup(folderFd);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0) {
            ::close(listingFd);
        }
        return false;
    }
    bool tightened = true;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0 || entry->d_type == DT_LNK) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            tightened = tightened && errno == ENOENT; // gone meanwhile
            continue;
        }
        if (S_ISREG(info.st_mode)) {
            if ((info.st_mode & 07777) != kPrivateFileMode) {
                tightened = chmodPlainFile(folderFd, name) && tightened;
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            continue; // links, sockets, pipes: nothing the guide writes
        }
        // A folder its owner cannot list (0300) is made private by name first,
        // so that it can be opened; every folder is then changed through its
        // own descriptor.
        if ((info.st_mode & 07777) != kPrivateFolderMode && !(info.st_mode & S_IRUSR)) {
            ::fchmodat(folderFd, name, kPrivateFolderMode, AT_SYMLINK_NOFOLLOW);
        }
        const int inner = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            tightened = false;
            continue;
        }
        struct stat opened {};
        if (::fstat(inner, &opened) != 0 ||
            ((opened.st_mode & 07777) != kPrivateFolderMode && ::fchmod(inner, kPrivateFolderMode) != 0)) {
            tightened = false;
        }
        tightened = tightenBelow(inner) && tightened;
        ::close(inner);
    }
    ::closedir(listing);
    return tightened;
}

// True the first time `root` is met in `seen` (of any thread).
bool firstTimeFor(QSet<QString>& seen, const QString& root)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (seen.contains(root)) {
        return false;
    }
    seen.insert(root);
    return true;
}

void warnNotPrivate(const QString& root)
{
    qCWarning(lcStorage) << "could not make everything in" << root << "private to its owner";
}

// Each folder of the guide's storage is walked once per run, the first time
// it is asked for (at the start): folders made before they were private, or
// files copied in or left by an older guide with the umask's modes, are made
// owner-only, the folder itself too. The folder is made private at once;
// what lies below it no one else reaches from then on, so the walk below (a
// stat per entry, thousands in a kiosk's cache) waits for the launch's first
// frame when the launch asks for the folder on the main thread.
void tightenOnce(const QString& root)
{
    static QSet<QString> seen;
    if (!firstTimeFor(seen, root)) {
        return;
    }
    const QByteArray name = QFile::encodeName(root);
    const int folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    struct stat info {};
    const bool folderPrivate = ::fstat(folderFd, &info) == 0 && ((info.st_mode & 07777) == kPrivateFolderMode ||
                                                                 ::fchmod(folderFd, kPrivateFolderMode) == 0);
    ::close(folderFd);
    if (!folderPrivate) {
        warnNotPrivate(root);
    }
    auto walkBelow = [root, name] {
        const int folderFd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            return;
        }
        const bool tightened = tightenBelow(folderFd);
        ::close(folderFd);
        if (!tightened) {
            warnNotPrivate(root);
        }
    };
    Window::afterFirstFrame(std::move(walkBelow));
}

// The folder MUSEUM_STORAGE_DIR names holds the data and cache folders. It is
// made private too when it is the guide's own, holding nothing else (made by
// the guide, at 0755 by an older one); a folder the guide was pointed at that
// holds other things (a home, /tmp) keeps its mode, its two folders inside
// being private all the same.
void tightenOverrideRootOnce(const QString& root)
{
    static QSet<QString> seen;
    if (!firstTimeFor(seen, root)) {
        return;
    }
    const QByteArray name = QFile::encodeName(root);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || (info.st_mode & 07777) == kPrivateFolderMode) {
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

QString ensured(const QString& path)
{
    if (path.isEmpty()) {
        qCWarning(lcStorage) << "no storage location available";
        return {};
    }
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    if (!Storage::makePrivateFolder(folder)) {
        qCWarning(lcStorage) << "cannot create folder" << folder;
        return {};
    }
    tightenOnce(folder);
    return folder;
}

QString overrideRoot() { return qEnvironmentVariable(Storage::kOverrideVariable); }

} // namespace

QString Storage::dataDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty()) {
        const QString folder = ensured(root + QStringLiteral("/data"));
        tightenOverrideRootOnce(root);
        return folder;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString Storage::cacheDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty()) {
        const QString folder = ensured(root + QStringLiteral("/cache"));
        tightenOverrideRootOnce(root);
        return folder;
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString Storage::dataFilePath(const QString& fileName)
{
    const QString dir = dataDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

QString Storage::cacheFilePath(const QString& fileName)
{
    const QString dir = cacheDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

bool Storage::makePrivateFolder(const QString& path, Links links, QString* refusal)
{
    if (refusal) {
        refusal->clear();
    }
    if (path.isEmpty()) {
        return false;
    }
    const auto refuse = [refusal](const QString& why) {
        if (refusal) {
            *refusal = why;
        }
        return false;
    };
    const auto isFolder = [&path, links] {
        struct stat info {};
        return links == Links::Refuse
                   ? ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
                   : QFileInfo(path).isDir();
    };
    if (isFolder()) {
        return true;
    }
    if (links == Links::Refuse && existsAt(path)) {
        return refuse(whatIsAt(path));
    }
    // The missing levels, outermost first.
    QStringList missing;
    for (QString at = QDir::cleanPath(QDir(path).absolutePath()); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at) {
            break;
        }
        at = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), kPrivateFolderMode) == 0) {
            // The umask may have taken bits the owner needs.
            ::chmod(name.constData(), kPrivateFolderMode);
        } else if (errno != EEXIST) {
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // Something else may have taken the place meanwhile.
    return isFolder() || refuse(whatIsAt(path));
}

// Once a run per file: storage that stays read-only or full would otherwise
// repeat the same line at every change of the store.
void Storage::warnOnceAbout(const QString& path, const QString& what)
{
    static std::mutex guard;
    static QSet<QString> told;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (told.contains(path)) {
            return;
        }
        told.insert(path);
    }
    qCWarning(lcStorage).noquote() << QDir::toNativeSeparators(path) + QLatin1Char(' ') + what;
}

namespace {

void warnNotStoredOnce(const QString& path, const QString& why)
{
    Storage::warnOnceAbout(path, QStringLiteral("could not be stored (%1); the file as it was stays").arg(why));
}

} // namespace

bool Storage::replaceWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!openPrivately(file)) {
        warnNotStoredOnce(path, file.errorString());
        return false;
    }
    // The saving file leaves its temporary behind only if it is never
    // committed nor destroyed; returning without committing removes it.
    const qint64 written = file.write(bytes);
    if (written != bytes.size() || !file.flush()) {
        warnNotStoredOnce(path, file.error() != QFileDevice::NoError ? file.errorString()
                                                                     : QStringLiteral("a write came short"));
        file.cancelWriting();
        return false;
    }
    // A file system that takes the bytes and finds no room for them until
    // they go to the disk says so here (ext4's delayed allocation, NFS).
    if (::fsync(file.handle()) != 0) {
        warnNotStoredOnce(path, QString::fromLocal8Bit(std::strerror(errno)));
        file.cancelWriting();
        return false;
    }
    if (file.size() != bytes.size()) {
        warnNotStoredOnce(path, QStringLiteral("%1 of %2 bytes reached the file").arg(file.size()).arg(bytes.size()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        warnNotStoredOnce(path, file.errorString());
        return false;
    }
    return true;
}

bool Storage::openPrivately(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (!file.setPermissions(kPrivateFile)) {
        qCWarning(lcStorage) << "cannot make" << file.fileName() << "private to its owner; not writing it";
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace platform
