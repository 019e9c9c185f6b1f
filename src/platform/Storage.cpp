#include "platform/Storage.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcStorage, "museum.platform.storage", QtWarningMsg)

namespace platform {

namespace {

QString ensured(const QString& path)
{
    if (path.isEmpty()) {
        qCWarning(lcStorage) << "no storage location available";
        return {};
    }
    if (!QDir().mkpath(path)) {
        qCWarning(lcStorage) << "cannot create folder" << path;
        return {};
    }
    return QDir::cleanPath(path);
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

} // namespace platform
