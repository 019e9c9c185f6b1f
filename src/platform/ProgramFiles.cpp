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
    return QFileInfo::exists(installed) ? installed : fallback;
}

QString resourcesDir()
{
    static const QString dir = besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_RESOURCES),
                                             QStringLiteral(MUSEUM_RESOURCES_DIR));
    return dir;
}

QString tilesDir()
{
    static const QString dir =
        besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_TILES), QStringLiteral(MUSEUM_TILES_DIR));
    return dir;
}

QString webEngineModule()
{
    static const QString file = besideProgram(runningProgramDir(), QStringLiteral(MUSEUM_INSTALLED_WEBENGINE_MODULE),
                                              QStringLiteral(MUSEUM_WEBENGINE_MODULE));
    return file;
}

} // namespace platform::programFiles
