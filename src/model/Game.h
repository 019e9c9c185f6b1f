#pragma once

#include "model/GameTaskItem.h"
#include "model/InfoItem.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

namespace platform {
class Archiver;
class Unarchiver;
} // namespace platform

// The treasure hunt in progress, kept in the user defaults under "GameTask"
// so that it survives restarts.
class Game {
public:
    const GameTaskItemPtr& gameTaskItem() const { return gameTaskItem_; }
    void setGameTaskItem(const GameTaskItemPtr& t) { gameTaskItem_ = t; }
    // The target exhibits of the task's theme, drawn on the map.
    const QList<InfoItemPtr>& craftInfos() const { return craftInfos_; }
    void setCraftInfos(const QList<InfoItemPtr>& c) { craftInfos_ = c; }

    // The exhibits of a theme ("result" list): sid, title, iconPath,
    // relationId ("relationshipId"), gameTaskId, pt (unscaled) and
    // floorCode. Records read before a reading failure stay in `into`.
    static void readExhibits(const QJsonValue& result, QList<InfoItemPtr>& into);

    static QString archiveClassName() { return QStringLiteral("Game"); }
    void encodeWithCoder(platform::Archiver& coder) const;
    void initWithCoder(const platform::Unarchiver& coder);

private:
    GameTaskItemPtr gameTaskItem_;
    QList<InfoItemPtr> craftInfos_;
};
using GamePtr = std::shared_ptr<Game>;
