#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

namespace platform {
class Archiver;
class Unarchiver;
} // namespace platform

class InfoItem;
using InfoItemPtr = std::shared_ptr<InfoItem>;

// Anything with a place on the indoor map: a specimen, an exhibit, an exhibit
// group, a remote video, a treasure-hunt exhibit, a route stop, a facility,
// the place of a booking. Shared by the map, routes, the treasure hunt and the
// booking screens; two records are the same point only when they are the same
// object, so it has no equality of its own.
class InfoItem {
public:
    // Kinds of point as the system uses them; the server sends others too.
    enum Type : int {
        SpecimenType = 0,
        ExhibitType = 1,
        RemoteVideoType = 2,
        ActivityPlaceType = 5,
        TheatreType = 7,
        ExhibitGroupType = 8,
        GameTaskType = 9,
    };

    InfoItem() = default;

    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const model::Value& floorCode() const { return floorCode_; }
    void setFloorCode(const model::Value& v) { floorCode_ = v; }
    QPointF pt() const { return pt_; }
    void setPt(const QPointF& p) { pt_ = p; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QString& relevanceName() const { return relevanceName_; }
    void setRelevanceName(const QString& t) { relevanceName_ = t; }
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    const model::Value& relationId() const { return relationId_; }
    void setRelationId(const model::Value& v) { relationId_ = v; }
    const model::Value& gameTaskId() const { return gameTaskId_; }
    void setGameTaskId(const model::Value& v) { gameTaskId_ = v; }
    const model::Value& praise() const { return praise_; }
    void setPraise(const model::Value& v) { praise_ = v; }
    bool visit() const { return visit_; }
    void setVisit(bool v) { visit_ = v; }
    int locationType() const { return locationType_; }
    void setLocationType(int t) { locationType_ = t; }

    // One element of a floor's point list (also the route keyword and
    // facility searches). Throws model::ReadError for a value of the wrong kind.
    static InfoItemPtr fromPointInfo(const QJsonObject& o);
    // Appends the records of a point list to `into` one by one, so that after a
    // reading failure `into` holds the records read before it.
    static void readInfos(const QJsonValue& result, QList<InfoItemPtr>& into);
    // The position of one point: only `pt` ("x", "y") and `floorCode`.
    static InfoItemPtr readPointPosition(const QJsonValue& result);
    // The position of an exhibit: a type-1 point with `sid`, `floorCode`, `pt`.
    static InfoItemPtr readExhibitPosition(const QJsonValue& result);

    // The stored form (routes shown on the map, a running treasure hunt):
    // eleven keys, everything but relevanceName.
    static QString archiveClassName() { return QStringLiteral("InfoItem"); }
    void encodeWithCoder(platform::Archiver& coder) const;
    void initWithCoder(const platform::Unarchiver& coder);

private:
    model::Value sid_;
    model::Value floorCode_;
    QPointF pt_;
    QString title_;
    QString relevanceName_;
    QString iconPath_;
    int type_ = 0;
    model::Value relationId_;
    model::Value gameTaskId_;
    model::Value praise_;
    bool visit_ = false;
    int locationType_ = 0;
};

// The remote video behind a video point.
class RemoteVideoItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }
    // Absolute address of the video's web page, loaded as it is.
    const QString& urlPath() const { return urlPath_; }
    void setUrlPath(const QString& t) { urlPath_ = t; }

    static std::shared_ptr<RemoteVideoItem> read(const QJsonValue& result);

private:
    model::Value sid_;
    QString title_;
    QString iconPath_;
    QString urlPath_;
};
using RemoteVideoItemPtr = std::shared_ptr<RemoteVideoItem>;
