#include "platform/PlainFile.h"

#include "platform/DateFormat.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString plainFileKindOf(mode_t mode)
{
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

} // namespace

std::unique_ptr<QFile> openPlainFile(const QString& path, Links links, QString* refusal)
{
    if (refusal)
        refusal->clear();
    if (path.isEmpty())
        return nullptr;
    // O_NONBLOCK: a pipe's open returns at once rather than waiting for a
    // writer; on a plain file it changes nothing.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        if (refusal)
            *refusal = error == ELOOP && links == Links::Refuse ? QStringLiteral("a link")
                                                                : QString::fromLocal8Bit(std::strerror(error));
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (refusal)
            *refusal = plainFileKindOf(status.st_mode);
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (refusal)
            *refusal = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readPlainFile(const QString& path, qint64 maxBytes, QString* refusal)
{
    auto file = openPlainFile(path, Links::Follow, refusal);
    if (!file)
        return std::nullopt;
    const QString tooLarge = QStringLiteral("larger than %1").arg(formatByteCount(maxBytes));
    if (file->size() > maxBytes) {
        if (refusal)
            *refusal = tooLarge;
        return std::nullopt;
    }
    // One byte past the bound tells a file that grew meanwhile.
    QByteArray bytes = file->read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        if (refusal)
            *refusal = tooLarge;
        return std::nullopt;
    }
    if (file->error() != QFileDevice::NoError) {
        if (refusal)
            *refusal = file->errorString();
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform
