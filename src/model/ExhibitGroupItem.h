#pragma once

#include "model/InfoItem.h"
#include "model/Value.h"

#include <QString>

#include <memory>

// A group of exhibits shown on its own page, with the map point it was asked for.
class ExhibitGroupItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const InfoItemPtr& infoItem() const { return infoItem_; }
    void setInfoItem(const InfoItemPtr& i) { infoItem_ = i; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    const QString& detail() const { return detail_; }
    void setDetail(const QString& t) { detail_ = t; }
    const QString& picPath() const { return picPath_; }
    void setPicPath(const QString& t) { picPath_ = t; }

    // The group "result" (its infoItem is set by the caller). Throws
    // model::ReadError for a value of the wrong kind.
    static std::shared_ptr<ExhibitGroupItem> read(const QJsonValue& result);

private:
    model::Value sid_;
    InfoItemPtr infoItem_;
    QString title_;
    QString detail_;
    QString picPath_;
};
using ExhibitGroupItemPtr = std::shared_ptr<ExhibitGroupItem>;
