/*
 * Keeps one process-wide set of topic-and-key entries behind a mutex, so that storage warnings are
 * logged only once per run. warnOnceAbout asks firstTimeThisRun under the "file" topic before
 * writing to lcStorage.
 */
#include "platform/SaidOnce.h"

#include <QDir>
#include <QSet>

#include <mutex>

Q_LOGGING_CATEGORY(lcStorage, "museum.platform.storage", QtWarningMsg)

namespace platform {

bool firstTimeThisRun(const char* topic, const QString& key)
{
    // Never destroyed: asked of by the stores' last writes, whenever they
    // come.
    static std::mutex* const guard = new std::mutex;
    static QSet<QString>* const said = new QSet<QString>;
    // Joining the topic and the key into one string lets a single set serve every topic.
    const QString entry = QLatin1String(topic) + QLatin1Char('\n') + key;
    const std::lock_guard<std::mutex> lock(*guard);
    if (said->contains(entry)) {
        return false;
    }
    said->insert(entry);
    return true;
}

void warnOnceAbout(const QString& path, const QString& what)
{
    if (firstTimeThisRun("file", path)) {
        qCWarning(lcStorage).noquote() << QDir::toNativeSeparators(path) + QLatin1Char(' ') + what;
    }
}

} // namespace platform
