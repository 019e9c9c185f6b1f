#pragma once

// A copy of the demo museum's data in `folder` whose community records the
// caller adds to, for tests that need more of them than the demo has.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace communitytest {

inline bool writeDemoMuseumWithCommunity(const QString& folder, const std::function<void(QJsonObject&)>& edit)
{
    const QDir source(QStringLiteral(MUSEUM_DATA_DIR));
    for (const QString& name : source.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        if (!QFile::copy(source.filePath(name), QDir(folder).filePath(name)))
            return false;
    }
    QFile file(QDir(folder).filePath(QStringLiteral("community.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject community = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    edit(community);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(community).toJson());
    return true;
}

} // namespace communitytest
