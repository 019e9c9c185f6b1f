#include "platform/Storage.h"

#include "platform/Window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cctype>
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

std::atomic<bool> storageClosing{false};

// One thread: the work on storage comes in order, and one walk or clear at a
// time leaves the disk to the guide's own reads.
QThreadPool& backgroundPool()
{
    static QThreadPool* const pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("storage"));
        created->setMaxThreadCount(1);
        // Waited for while the application closes, as the picture pools are;
        // the work under way stops at its next file meanwhile.
        qAddPostRoutine([] {
            storageClosing = true;
            backgroundPool().waitForDone();
        });
        return created;
    }();
    return *pool;
}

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
    const bool listed = Storage::forEachName(folderFd, [&](const char* name, unsigned char type, quint64) {
        if (type == DT_LNK || Storage::closing()) {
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
// owner-only, the folder itself too. The folder is made private at once,
// through the descriptor its check opened (no link, the guide's own); what
// lies below it no one else reaches from then on, so the walk below (a stat
// per entry, thousands in a kiosk's cache) is left to the background thread,
// handed over after the launch's first frame when the launch asks for the
// folder on the main thread. It walks from that same descriptor: a folder
// laid at the path since leads it nowhere.
void tightenOnce(const FolderHandle& folder, const QString& root)
{
    static QSet<QString> seen;
    if (!firstTimeFor(seen, root)) {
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
        Storage::runInBackground([root, held] {
            if (!tightenBelow(held->fd()) && !Storage::closing() && !held->removed()) {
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
    static QSet<QString> seen;
    if (!firstTimeFor(seen, root)) {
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

std::mutex& checkedLock()
{
    static std::mutex lock;
    return lock;
}

Checked& checkedOf(Kind kind)
{
    static Checked checked[2];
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
    FolderHandle opened = Storage::openOwnFolder(folder, true, &refusal);
    if (!opened.isOpen()) {
        found = {folder, nullptr};
        Storage::warnOnceAbout(folder, QStringLiteral("cannot be used (") + refusal + QStringLiteral("); ") +
                                           (kind == Kind::Data ? kWithoutData : kWithoutCache));
        return {};
    }
    found = {folder, std::make_shared<const FolderHandle>(std::move(opened))};
    tightenOnce(*found.folder, folder);
    if (kind == Kind::Data) {
        // Before any store of this run writes there: the stores are made
        // after their folder's check, and write on this same thread.
        Storage::removeLeftoverTemporaries(found.folder->fd(),
                                           {QString::fromLatin1(Storage::kDefaultsStore),
                                            QString::fromLatin1(Storage::kKeychainStore),
                                            QString::fromLatin1(Storage::kRemindersStore)});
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

std::shared_ptr<const FolderHandle> Storage::dataFolder()
{
    const QString folder = dataDir();
    std::lock_guard<std::mutex> hold(checkedLock());
    const Checked& found = checkedOf(Kind::Data);
    return !folder.isEmpty() && found.path == folder ? found.folder : nullptr;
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
    if (links == Links::Refuse) {
        return openOwnFolder(path, true, refusal).isOpen();
    }
    if (refusal) {
        refusal->clear();
    }
    if (path.isEmpty()) {
        return false;
    }
    if (QFileInfo(path).isDir()) {
        return true;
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
            if (refusal) {
                *refusal = QString::fromLocal8Bit(std::strerror(errno));
            }
            return false;
        }
    }
    // Something else may have taken the place meanwhile.
    if (QFileInfo(path).isDir()) {
        return true;
    }
    if (refusal) {
        *refusal = whatIsAt(path);
    }
    return false;
}

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// `name` within `parentFd` open as a folder of the guide's own (made first
// with `make`), or -1 with `refusal` said.
int openOwnFolderIn(int parentFd, const QByteArray& name, bool make, QString* refusal)
{
    bool made = false;
    if (make) {
        if (::mkdirat(parentFd, name.constData(), kPrivateFolderMode) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            *refusal = systemError(errno);
            return -1;
        }
    }
    const int fd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link (ELOOP) or anything else that is no folder (ENOTDIR) is
        // told by what it is.
        const int error = errno;
        *refusal = error == ELOOP || error == ENOTDIR ? whatIsAt(parentFd, QFile::decodeName(name))
                                                      : systemError(error);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        *refusal = QStringLiteral("a folder of another user");
        ::close(fd);
        return -1;
    }
    // The umask may have taken bits the owner needs.
    if (made && (info.st_mode & 07777) != kPrivateFolderMode) {
        ::fchmod(fd, kPrivateFolderMode);
    }
    return fd;
}

} // namespace

FolderHandle Storage::openOwnFolder(const QString& path, bool make, QString* refusal)
{
    QString why;
    if (path.isEmpty()) {
        return {};
    }
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    const QString parent = QFileInfo(folder).path();
    if (make && parent != folder) {
        makePrivateFolder(parent);
    }
    // The parents may be links: only the folder itself must be the guide's.
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = -1;
    if (parentFd < 0) {
        why = systemError(errno);
    } else {
        fd = openOwnFolderIn(parentFd, QFile::encodeName(QFileInfo(folder).fileName()), make, &why);
        ::close(parentFd);
    }
    if (refusal) {
        *refusal = why;
    }
    return FolderHandle(fd);
}

FolderHandle Storage::openOwnFolderAt(const FolderHandle& parent, const QString& name, bool make, QString* refusal)
{
    QString why = QStringLiteral("no folder");
    const int fd = parent.isOpen() ? openOwnFolderIn(parent.fd(), QFile::encodeName(name), make, &why) : -1;
    if (refusal) {
        *refusal = fd >= 0 ? QString() : why;
    }
    return FolderHandle(fd);
}

QString Storage::cacheSubfolder(const QString& name)
{
    QString folder;
    return openCacheSubfolder(name, &folder).isOpen() ? folder : QString();
}

FolderHandle Storage::openCacheSubfolder(const QString& name, QString* path)
{
    const QString cache = cacheDir();
    if (cache.isEmpty()) {
        return {};
    }
    const QString folder = cache + QLatin1Char('/') + name;
    QString refusal;
    FolderHandle opened = openOwnFolder(folder, true, &refusal);
    if (!opened.isOpen()) {
        warnOnceAbout(folder, QStringLiteral("cannot be used (") + refusal + QLatin1Char(')'));
        return {};
    }
    *path = folder;
    return opened;
}

bool Storage::forEachName(int folderFd, const NameVisitor& visit)
{
    // A listing of its own ("." opened anew): a duplicated descriptor would
    // share its position with every other listing of the folder.
    const int listingFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0) {
            ::close(listingFd);
        }
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") != 0 && qstrcmp(name, "..") != 0) {
            visit(name, entry->d_type, quint64(entry->d_ino));
        }
    }
    ::closedir(listing);
    return true;
}

void Storage::runInBackground(std::function<void()> work) { backgroundPool().start(std::move(work)); }

void Storage::waitForBackgroundWork() { backgroundPool().waitForDone(); }

bool Storage::closing() { return storageClosing; }

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderHandle FolderHandle::duplicate() const
{
    return FolderHandle(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1);
}

bool FolderHandle::removed() const
{
    struct stat info {};
    return fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_nlink == 0;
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
    return StoreFile::at(path).replaceWhole(bytes);
}

void Storage::removeLeftoverTemporaries(int folderFd, const QStringList& names)
{
    QList<QByteArray> leftovers;
    forEachName(folderFd, [&](const char* name, unsigned char type, quint64) {
        if (type == DT_DIR) {
            return;
        }
        const QString entry = QFile::decodeName(name);
        const qsizetype dot = entry.size() - 7;
        if (dot <= 0 || entry[dot] != QLatin1Char('.') || !names.contains(entry.first(dot))) {
            return;
        }
        const QStringView drawn = QStringView(entry).sliced(dot + 1);
        if (std::all_of(drawn.begin(), drawn.end(), [](QChar c) {
                return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
            })) {
            leftovers.append(QByteArray(name));
        }
    });
    // A link goes itself, never what it leads to; a folder (DT_UNKNOWN on
    // some file systems) is refused by unlinkat and stays.
    for (const QByteArray& name : std::as_const(leftovers)) {
        ::unlinkat(folderFd, name.constData(), 0);
    }
}

StoreFile StoreFile::inDataFolder(const QString& name)
{
    StoreFile file;
    file.folder_ = Storage::dataFolder();
    if (file.folder_) {
        file.name_ = name;
        file.path_ = Storage::dataDir() + QLatin1Char('/') + name;
        file.inDataFolder_ = true;
    }
    return file;
}

StoreFile StoreFile::at(const QString& path)
{
    StoreFile file;
    if (path.isEmpty()) {
        return file;
    }
    const QFileInfo info(path);
    file.name_ = info.fileName();
    file.path_ = path;
    file.folderFd();
    return file;
}

int StoreFile::folderFd() const
{
    if (isNone()) {
        return -1;
    }
    if (folder_ && !folder_->removed()) {
        return folder_->fd();
    }
    if (inDataFolder_) {
        // Removed since its check: checked (and made) again. Refused now, the
        // store lives in memory from here on, as the line says.
        folder_ = Storage::dataFolder();
        return folder_ ? folder_->fd() : -1;
    }
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path_).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder_ = fd >= 0 ? std::make_shared<const FolderHandle>(fd) : nullptr;
    return fd;
}

bool StoreFile::exists() const
{
    struct stat info {};
    const int fd = folderFd();
    return fd >= 0 && ::fstatat(fd, QFile::encodeName(name_).constData(), &info, 0) == 0;
}

std::unique_ptr<QFile> StoreFile::open(QString* refusal) const
{
    const int fd = folderFd();
    if (fd < 0) {
        if (refusal) {
            *refusal = QString::fromLocal8Bit(std::strerror(ENOENT));
        }
        return nullptr;
    }
    return openPlainFileAt(fd, name_, Links::Follow, refusal);
}

bool StoreFile::replaceWhole(const QByteArray& bytes) const
{
    if (isNone()) {
        return true;
    }
    const int fd = folderFd();
    if (fd < 0 && inDataFolder_) {
        return true; // the data folder refused since: said, and kept in memory
    }
    QString why;
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else if (Storage::writeWhole(fd, name_, bytes, true, &why)) {
        return true;
    }
    warnNotStoredOnce(path_, why);
    return false;
}

bool StoreFile::moveAside(const QString& suffix) const
{
    const int fd = folderFd();
    return fd >= 0 && ::renameat(fd, QFile::encodeName(name_).constData(), fd,
                                 QFile::encodeName(name_ + suffix).constData()) == 0;
}

QString Storage::descriptorPath(int fd)
{
    if (fd < 0) {
        return {};
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    struct stat held {};
    struct stat reached {};
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &reached) != 0 || held.st_dev != reached.st_dev ||
        held.st_ino != reached.st_ino) {
        return {};
    }
    return QString::fromLatin1(path);
}

HeldFile::~HeldFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString HeldFile::path() const { return Storage::descriptorPath(fd_); }

QByteArray Storage::drawnSuffix()
{
    static const char kDrawn[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray drawn(6, '0');
    for (char& c : drawn) {
        c = kDrawn[QRandomGenerator::global()->bounded(int(sizeof(kDrawn) - 1))];
    }
    return drawn;
}

bool Storage::writeWhole(int folderFd, const QString& name, const QByteArray& bytes, bool sync, QString* why)
{
    const auto fail = [why](const QString& reason) {
        *why = reason;
        return false;
    };
    const QByteArray target = QFile::encodeName(name);
    QByteArray temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temporary = target + '.' + drawnSuffix();
        fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kPrivateFileMode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QString reason;
    for (qsizetype written = 0; reason.isEmpty() && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n == 0 || errno != EINTR) {
            reason = QString::fromLocal8Bit(std::strerror(n == 0 ? ENOSPC : errno));
        }
    }
    // A file system that takes the bytes and finds no room for them until
    // they go to the disk says so here (ext4's delayed allocation, NFS).
    struct stat info {};
    if (reason.isEmpty() && sync && ::fsync(fd) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    } else if (reason.isEmpty() && sync && ::fstat(fd, &info) == 0 && info.st_size != bytes.size()) {
        reason = QStringLiteral("%1 of %2 bytes reached the file").arg(qint64(info.st_size)).arg(bytes.size());
    }
    if (::close(fd) != 0 && reason.isEmpty()) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (reason.isEmpty() && ::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!reason.isEmpty()) {
        ::unlinkat(folderFd, temporary.constData(), 0);
        return fail(reason);
    }
    return true;
}

} // namespace platform
