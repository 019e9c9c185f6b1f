/*
 * Resolves each store file to a folder descriptor and acts on it by name within that folder. The
 * two factories differ only in where that descriptor comes from: inDataFolder takes the folder
 * Storage checked, while at opens the path's parent itself. Every operation first asks folderFd,
 * which returns the held descriptor, fetches a removed data folder again only for a change, and
 * otherwise tries the parent's path again.
 */
#include "platform/StoreFile.h"

#include "platform/SaidOnce.h"
#include "platform/Storage.h"
#include "platform/SystemError.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

StoreFile StoreFile::inDataFolder(const QString& name)
{
    StoreFile file;
    QString folder;
    // With no data folder, path_ stays empty, so the file is None and every replaceWhole reports
    // success.
    file.folder_ = Storage::dataFolder(&folder);
    if (file.folder_) {
        file.name_ = name;
        file.path_ = folder + QLatin1Char('/') + name;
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
    // A failed open leaves folder_ null, so folderFd tries the path again at each later use.
    file.folderFd(Lookup::Look);
    return file;
}

int StoreFile::folderFd(Lookup lookup) const
{
    if (isNone()) {
        return -1;
    }
    if (folder_ && !folder_->removed()) {
        return folder_->fd();
    }
    if (inDataFolder_) {
        // Removed since its check: what is looked at there is gone; a change
        // has the folder checked (and made) again. Refused now, the store
        // lives in memory from here on, as the line says.
        if (lookup == Lookup::Look) {
            return -1;
        }
        // Storage sees the held folder as removed and checks the path anew, which yields a fresh
        // folder or null.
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
    const int fd = folderFd(Lookup::Look);
    return fd >= 0 && ::fstatat(fd, QFile::encodeName(name_).constData(), &info, 0) == 0;
}

std::unique_ptr<QFile> StoreFile::open(QString* refusal) const
{
    const int fd = folderFd(Lookup::Look);
    if (fd < 0) {
        if (refusal) {
            *refusal = systemError(ENOENT);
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
    const int fd = folderFd(Lookup::Change);
    if (fd < 0 && inDataFolder_) {
        return true; // the data folder refused since: said, and kept in memory
    }
    QString why;
    if (fd < 0) {
        // Only a file made by at() gets here, and errno is what the parent's open left.
        why = systemError(errno);
    } else if (writeWhole(fd, name_, bytes, true, &why)) {
        return true;
    }
    warnOnceAbout(path_, QStringLiteral("could not be stored (%1); the file as it was stays").arg(why));
    return false;
}

bool StoreFile::moveAside(const QString& suffix) const
{
    const int fd = folderFd(Lookup::Look);
    // Both names resolve in the same held folder, so the rename stays within it and replaces any
    // existing target.
    return fd >= 0 && ::renameat(fd, QFile::encodeName(name_).constData(), fd,
                                 QFile::encodeName(name_ + suffix).constData()) == 0;
}

} // namespace platform
