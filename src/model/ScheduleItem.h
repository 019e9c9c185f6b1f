#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class ScheduleItem;
using ScheduleItemPtr = std::shared_ptr<ScheduleItem>;

// One bookable time slot of a film or an activity on one day.
class ScheduleItem {
public:
    // Sent as "scheduleId" when the slot is booked.
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& beginTime() const { return beginTime_; }
    void setBeginTime(const QString& t) { beginTime_ = t; }
    const model::Value& cid() const { return cid_; }
    void setCid(const model::Value& v) { cid_ = v; }
    // What is booked: 0 film, 1 activity, -1 unknown (the name is spelled so);
    // sent as "type" when the slot is booked.
    int preoderType() const { return preoderType_; }
    void setPreoderType(int t) { preoderType_ = t; }
    int infoItemType() const { return infoItemType_; }
    void setInfoItemType(int t) { infoItemType_ = t; }
    const QString& address() const { return address_; }
    void setAddress(const QString& t) { address_ = t; }
    const model::Value& bookNum() const { return bookNum_; }
    void setBookNum(const model::Value& v) { bookNum_ = v; }
    const model::Value& bookCode() const { return bookCode_; }
    void setBookCode(const model::Value& v) { bookCode_ = v; }
    // The slot is reserved for groups.
    bool isGroup() const { return isGroup_; }
    void setIsGroup(bool b) { isGroup_ = b; }

    static ScheduleItemPtr fromEntry(const QJsonObject& o, int preorderType);
    // Appends one record per entry of the "result" list, so that a failure
    // keeps what was read; throws model::ReadError for a value of the wrong kind.
    static void readSchedules(const QJsonValue& result, int preorderType, QList<ScheduleItemPtr>& into);

private:
    model::Value sid_;
    QString beginTime_;
    model::Value cid_;
    int preoderType_ = 0;
    int infoItemType_ = 0;
    QString address_;
    model::Value bookNum_;
    model::Value bookCode_;
    bool isGroup_ = false;
};
