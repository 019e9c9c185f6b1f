#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>

class OrderItem;
using OrderItemPtr = std::shared_ptr<OrderItem>;

// One booking of the visitor; also a booking marker of the indoor map.
class OrderItem {
public:
    // The key of the booking's reminder and the id a cancel names.
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const model::Value& scheduleId() const { return scheduleId_; }
    void setScheduleId(const model::Value& v) { scheduleId_ = v; }
    // 0 a film, any other value an activity.
    int preorderType() const { return preorderType_; }
    void setPreorderType(int t) { preorderType_ = t; }
    const model::Value& cid() const { return cid_; }
    void setCid(const model::Value& v) { cid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& address() const { return address_; }
    void setAddress(const QString& t) { address_ = t; }
    // "yyyy-MM-dd"
    const QString& bookDate() const { return bookDate_; }
    void setBookDate(const QString& t) { bookDate_ = t; }
    const model::Value& bookCode() const { return bookCode_; }
    void setBookCode(const model::Value& v) { bookCode_ = v; }
    const model::Value& bookNum() const { return bookNum_; }
    void setBookNum(const model::Value& v) { bookNum_ = v; }
    // "HH:mm"; the hour may be 24 or more.
    const QString& beginTime() const { return beginTime_; }
    void setBeginTime(const QString& t) { beginTime_ = t; }
    bool check() const { return check_; }
    void setCheck(bool b) { check_ = b; }
    // Map content point of a marker; (0, 0) for the booking list.
    QPointF pt() const { return pt_; }
    void setPt(const QPointF& p) { pt_ = p; }
    // The floor a marker was asked for (1 to 5); 0 otherwise.
    int floor() const { return floor_; }
    void setFloor(int f) { floor_ = f; }

    // One booking entry; `withPoint` also reads the marker's "x" and "y".
    static OrderItemPtr fromEntry(const QJsonObject& o, bool withPoint);
    // Appends one record per entry of the "result" list, so that a failure
    // keeps what was read; throws model::ReadError for a value of the wrong kind.
    static void readOrders(const QJsonValue& result, bool withPoint, QList<OrderItemPtr>& into);

private:
    model::Value sid_;
    model::Value scheduleId_;
    int preorderType_ = 0;
    model::Value cid_;
    QString name_;
    QString address_;
    QString bookDate_;
    model::Value bookCode_;
    model::Value bookNum_;
    QString beginTime_;
    bool check_ = false;
    QPointF pt_;
    int floor_ = 0;
};
