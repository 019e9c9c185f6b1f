#pragma once

#include "model/Value.h"

#include <QList>
#include <QString>

#include <memory>

// One point the visitor opened on a given day.
class TourItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    int type() const { return type_; }
    void setType(int t) { type_ = t; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& iconPath() const { return iconPath_; }
    void setIconPath(const QString& t) { iconPath_ = t; }
    // "HH:mm:ss" as sent; the visits tab sorts by this text.
    const QString& time() const { return time_; }
    void setTime(const QString& t) { time_ = t; }

    // Appends the visits of a "result" list one by one, so that after a
    // reading failure `into` holds the records read before it.
    static void readTours(const QJsonValue& result, QList<std::shared_ptr<TourItem>>& into);

private:
    model::Value sid_;
    int type_ = 0;
    QString name_;
    QString iconPath_;
    QString time_;
};
using TourItemPtr = std::shared_ptr<TourItem>;
