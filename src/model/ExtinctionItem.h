#pragma once

#include "model/Value.h"

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

// One extinct species of the museum's extinction route.
class ExtinctionItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    // Geological age, shown as text.
    const QString& age() const { return age_; }
    void setAge(const QString& t) { age_ = t; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& enName() const { return enName_; }
    void setEnName(const QString& t) { enName_ = t; }
    // Map point: the reply's "x" and "y" are twice the map's scale, so they
    // are halved.
    QPointF pt() const { return pt_; }
    void setPt(const QPointF& p) { pt_ = p; }
    // Server-relative path of its picture.
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }

    // The species of a "result" list in the server's order; an absent list
    // is empty. Throws model::ReadError for an element that is not an object,
    // a "result" that is not a list, or a member of the wrong kind.
    static QList<std::shared_ptr<ExtinctionItem>> readExtinctions(const QJsonValue& result);

private:
    model::Value sid_;
    QString age_;
    QString name_;
    QString enName_;
    QPointF pt_;
    QString iconPath_;
};
using ExtinctionItemPtr = std::shared_ptr<ExtinctionItem>;
