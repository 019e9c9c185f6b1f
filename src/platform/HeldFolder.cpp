#include "platform/HeldFolder.h"

#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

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

HeldFile::~HeldFile()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool makePrivateFolder(const QString& path, Links links, QString* refusal)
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
                *refusal = systemError(errno);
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

FolderHandle openOwnFolder(const QString& path, bool make, QString* refusal)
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

FolderHandle openOwnFolderAt(const FolderHandle& parent, const QString& name, bool make, QString* refusal)
{
    QString why = QStringLiteral("no folder");
    const int fd = parent.isOpen() ? openOwnFolderIn(parent.fd(), QFile::encodeName(name), make, &why) : -1;
    if (refusal) {
        *refusal = fd >= 0 ? QString() : why;
    }
    return FolderHandle(fd);
}

bool forEachName(int folderFd, const NameVisitor& visit)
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

QString descriptorPath(int fd)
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

namespace {

constexpr QLatin1StringView kDrawnMark(".museum-guide-");

} // namespace

QByteArray drawnName(const QString& base, const char* what)
{
    static const char kDrawn[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray drawn(6, '0');
    for (char& c : drawn) {
        c = kDrawn[QRandomGenerator::global()->bounded(int(sizeof(kDrawn) - 1))];
    }
    return QFile::encodeName(base) + kDrawnMark.data() + what + '-' + drawn;
}

QStringView baseOfDrawnName(QStringView name, const char* what)
{
    const QLatin1StringView kind(what);
    const qsizetype suffix = name.size() - 6;
    const qsizetype mark = suffix - 1 - kind.size() - kDrawnMark.size();
    if (mark <= 0 || !isDrawnSuffix(name.sliced(suffix)) || name[suffix - 1] != QLatin1Char('-') ||
        name.sliced(mark + kDrawnMark.size(), kind.size()) != kind ||
        name.sliced(mark, kDrawnMark.size()) != kDrawnMark) {
        return {};
    }
    return name.first(mark);
}

bool isDrawnSuffix(QStringView text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) {
               const char16_t u = c.unicode();
               return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
           });
}

bool writeWhole(int folderFd, const QString& name, const QByteArray& bytes, bool sync, QString* why)
{
    const auto fail = [why](const QString& reason) {
        *why = reason;
        return false;
    };
    const QByteArray target = QFile::encodeName(name);
    QByteArray temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temporary = drawnName(name, "temporary");
        fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      kPrivateFileMode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail(systemError(errno));
    }
    QString reason;
    for (qsizetype written = 0; reason.isEmpty() && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n == 0 || errno != EINTR) {
            reason = systemError(n == 0 ? ENOSPC : errno);
        }
    }
    // A file system that takes the bytes and finds no room for them until
    // they go to the disk says so here (ext4's delayed allocation, NFS).
    struct stat info {};
    if (reason.isEmpty() && sync && ::fsync(fd) != 0) {
        reason = systemError(errno);
    } else if (reason.isEmpty() && sync && ::fstat(fd, &info) == 0 && info.st_size != bytes.size()) {
        reason = QStringLiteral("%1 of %2 bytes reached the file").arg(qint64(info.st_size)).arg(bytes.size());
    }
    if (::close(fd) != 0 && reason.isEmpty()) {
        reason = systemError(errno);
    }
    if (reason.isEmpty() && ::renameat(folderFd, temporary.constData(), folderFd, target.constData()) != 0) {
        reason = systemError(errno);
    }
    if (!reason.isEmpty()) {
        ::unlinkat(folderFd, temporary.constData(), 0);
        return fail(reason);
    }
    // The rename is an entry of the folder's: until the folder reaches the
    // disk, a power loss may leave the old file in place. The file is
    // replaced either way; a file system that cannot flush a folder
    // (EINVAL) keeps it as it keeps its files.
    if (sync) {
        ::fsync(folderFd);
    }
    return true;
}

void removeLeftoverTemporaries(int folderFd)
{
    QList<QByteArray> leftovers;
    forEachName(folderFd, [&](const char* name, unsigned char type, quint64) {
        if (type != DT_DIR && !baseOfDrawnName(QFile::decodeName(name), "temporary").isEmpty()) {
            leftovers.append(QByteArray(name));
        }
    });
    // A link goes itself, never what it leads to; a folder (DT_UNKNOWN on
    // some file systems) is refused by unlinkat and stays.
    for (const QByteArray& name : std::as_const(leftovers)) {
        ::unlinkat(folderFd, name.constData(), 0);
    }
}

} // namespace platform
