#include "platform/Storage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <mutex>

#include <cerrno>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcStorage, "museum.platform.storage", QtWarningMsg)

namespace platform {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// A data or cache folder that is not owner-only was made before the guide's
// folders were private (or by hand): it and what it holds are made so once.
// One that is owner-only is taken as the guide's own, so a start reads no
// more than its mode.
void tightenOnce(const QString& root)
{
    static std::mutex lock;
    static QSet<QString> seen;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (seen.contains(root)) {
            return;
        }
        seen.insert(root);
    }
    struct stat info {};
    if (::stat(QFile::encodeName(root).constData(), &info) != 0 || (info.st_mode & 07777) == kPrivateFolderMode) {
        return;
    }
    bool tightened = QFile::setPermissions(root, kPrivateFolder);
    // Links are not followed: what they point to is not the guide's.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isDir()) {
            tightened = QFile::setPermissions(entry.filePath(), kPrivateFolder) && tightened;
        } else if (entry.isFile()) {
            tightened = QFile::setPermissions(entry.filePath(), Storage::kPrivateFile) && tightened;
        }
    }
    if (!tightened) {
        qCWarning(lcStorage) << "could not make everything in" << root << "private to its owner";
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
        return ensured(root + QStringLiteral("/data"));
    }
    return ensured(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString Storage::cacheDir()
{
    const QString root = overrideRoot();
    if (!root.isEmpty()) {
        return ensured(root + QStringLiteral("/cache"));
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

bool Storage::makePrivateFolder(const QString& path)
{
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
            return false;
        }
    }
    return QFileInfo(path).isDir();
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
