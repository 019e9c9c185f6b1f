#include "platform/PlainFile.h"

#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString plainFileKindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a plain file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no plain file");
}

// A link that is not followed is told by where it leads: "a link to a
// device" says more of a link to /dev/zero than "a link".
QString plainFileLinkKindOf(int folderFd, const QByteArray& encodedName)
{
    struct stat target {};
    if (::fstatat(folderFd, encodedName.constData(), &target, 0) != 0)
        return QStringLiteral("a link that leads nowhere");
    return QStringLiteral("a link to %1").arg(plainFileKindOf(target.st_mode));
}

// A bound as the guide states its bounds: in KB, MB or GB of 1024 where it
// is a whole number of them ("64 KB", "1 MB"), otherwise in bytes (a
// recorded length).
QString plainFileLargerThan(qint64 bound)
{
    static const char* const units[] = {"GB", "MB", "KB"};
    int shift = 30;
    for (const char* unit : units) {
        const qint64 size = qint64(1) << shift;
        if (bound >= size && bound % size == 0)
            return QStringLiteral("larger than %1 %2").arg(bound / size).arg(QLatin1String(unit));
        shift -= 10;
    }
    return QStringLiteral("larger than %1 %2")
        .arg(bound)
        .arg(bound == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
}

void sayRefusal(QString* refusal, const QString& why)
{
    if (refusal)
        *refusal = why;
}

} // namespace

std::unique_ptr<QFile> openPlainFile(const QString& path, Links links, QString* refusal)
{
    return openPlainFileAt(AT_FDCWD, path, links, refusal);
}

std::unique_ptr<QFile> openPlainFileAt(int folderFd, const QString& name, Links links, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (name.isEmpty())
        return nullptr;
    const QByteArray encodedName = QFile::encodeName(name);
    // O_NONBLOCK: a pipe's open returns at once rather than waiting for a
    // writer; on a plain file it changes nothing.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::openat(folderFd, encodedName.constData(), flags);
    if (fd < 0) {
        const int error = errno;
        sayRefusal(refusal, error == ELOOP && links == Links::Refuse ? plainFileLinkKindOf(folderFd, encodedName)
                                                                     : systemError(error));
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        sayRefusal(refusal, plainFileKindOf(status.st_mode));
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        sayRefusal(refusal, file->errorString());
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readPlainFile(const QString& path, qint64 maxBytes, Links links, QString* refusal)
{
    return readPlainFileAt(AT_FDCWD, path, maxBytes, links, refusal);
}

std::optional<QByteArray> readPlainFileAt(int folderFd, const QString& name, qint64 maxBytes, Links links,
                                          QString* refusal)
{
    auto file = openPlainFileAt(folderFd, name, links, refusal);
    if (!file)
        return std::nullopt;
    const qint64 size = file->size();
    if (size > maxBytes) {
        sayRefusal(refusal, plainFileLargerThan(maxBytes));
        return std::nullopt;
    }
    // What the file holds and one byte more, which tells a file that grew
    // meanwhile: that one is read on up to one byte past the bound. Read by
    // its size, not by its bound, whose size every read would take as its
    // buffer (64 KB for a cache record of a few hundred bytes).
    QByteArray bytes = file->read(size + 1);
    if (bytes.size() > size && bytes.size() <= maxBytes)
        bytes += file->read(maxBytes + 1 - bytes.size());
    if (bytes.size() > maxBytes) {
        sayRefusal(refusal, plainFileLargerThan(maxBytes));
        return std::nullopt;
    }
    if (file->error() != QFileDevice::NoError) {
        sayRefusal(refusal, file->errorString());
        return std::nullopt;
    }
    return bytes;
}

std::optional<qint64> plainFileSize(const QString& path, qint64 maxBytes, Links links, QString* refusal)
{
    return plainFileSizeAt(AT_FDCWD, path, maxBytes, links, refusal);
}

std::optional<qint64> plainFileSizeAt(int folderFd, const QString& name, qint64 maxBytes, Links links,
                                      QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray encodedName = QFile::encodeName(name);
    struct stat status {};
    if (::fstatat(folderFd, encodedName.constData(), &status, links == Links::Refuse ? AT_SYMLINK_NOFOLLOW : 0) !=
        0) {
        sayRefusal(refusal, systemError(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        sayRefusal(refusal, S_ISLNK(status.st_mode) ? plainFileLinkKindOf(folderFd, encodedName)
                                                    : plainFileKindOf(status.st_mode));
        return std::nullopt;
    }
    if (status.st_size > maxBytes) {
        sayRefusal(refusal, plainFileLargerThan(maxBytes));
        return std::nullopt;
    }
    return qint64(status.st_size);
}

bool existsAt(const QString& path) { return existsAt(AT_FDCWD, path); }

bool existsAt(int folderFd, const QString& name)
{
    struct stat status {};
    if (::fstatat(folderFd, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    // Anything else (no permission to look) may hide a file that is there.
    return errno != ENOENT && errno != ENOTDIR;
}

QString whatIsAt(const QString& path) { return whatIsAt(AT_FDCWD, path); }

QString whatIsAt(int folderFd, const QString& name)
{
    const QByteArray encodedName = QFile::encodeName(name);
    struct stat status {};
    if (::fstatat(folderFd, encodedName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return systemError(errno);
    return S_ISLNK(status.st_mode) ? plainFileLinkKindOf(folderFd, encodedName) : plainFileKindOf(status.st_mode);
}

} // namespace platform
