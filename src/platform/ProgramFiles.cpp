#include "platform/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>

namespace platform::programFiles {

namespace {

// The running program's folder, links resolved (a link in /usr/local/bin to
// an installed guide finds the guide's tree). Read from the kernel, so that it
// is known before the application object exists.
QString runningProgramDir()
{
    static const QString dir =
        QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return dir;
}

} // namespace

QString besideProgram(const QString& programDir, const QString& relative, const QString& fallback)
{
    if (programDir.isEmpty())
        return fallback;
    const QString installed = QDir::cleanPath(QDir(programDir).filePath(relative));
    return fallback.isEmpty() || QFileInfo::exists(installed) ? installed : fallback;
}

QString resourcesDir()
{
    static const QString dir =
        besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_RESOURCES), buildTreeFolders().resources);
    return dir;
}

QString tilesDir()
{
    static const QString dir =
        besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_TILES), buildTreeFolders().tiles);
    return dir;
}

QString webEngineModule()
{
    static const QString file = besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_WEBENGINE_MODULE),
                                              buildTreeFolders().webEngineModule);
    return file;
}

QString settingsFileBeside(const QString& programDir)
{
    if (programDir.isEmpty())
        return {};
    QString prefix = QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(MUSEUM_INSTALLED_PREFIX)));
    if (prefix.endsWith(QLatin1String("/usr")))
        prefix = QDir::cleanPath(prefix + QLatin1String("/.."));
    return QDir(prefix).filePath(QStringLiteral(MUSEUM_INSTALLED_SETTINGS));
}

QString settingsFile()
{
    // A build tree has no prefix: what lay above its programs would be taken
    // for the keeper's by chance.
    static const QString file =
        buildTreeFolders().resources.isEmpty() ? settingsFileBeside(runningProgramDir()) : QString();
    return file;
}

} // namespace platform::programFiles
