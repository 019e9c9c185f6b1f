#pragma once

#include "model/BookableItem.h"
#include "model/Value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ActivityItem;
using ActivityItemPtr = std::shared_ptr<ActivityItem>;

// An educational activity on offer, and its detail with the visitor's booking
// state. Dates are kept as the server sent them.
class ActivityItem : public BookableItem {
public:
    // The visitor types the activity accepts, as the server lists them
    // (the name is spelled so).
    const QJsonArray& perseonTypes() const { return perseonTypes_; }
    void setPerseonTypes(const QJsonArray& a) { perseonTypes_ = a; }
    const QString& contents() const { return contents_; }
    void setContents(const QString& t) { contents_ = t; }
    int addressType() const { return addressType_; }
    void setAddressType(int t) { addressType_ = t; }
    const model::Value& activityDate() const { return activityDate_; }
    void setActivityDate(const model::Value& v) { activityDate_ = v; }
    const QString& beginTime() const { return beginTime_; }
    void setBeginTime(const QString& t) { beginTime_ = t; }
    const QString& endTime() const { return endTime_; }
    void setEndTime(const QString& t) { endTime_ = t; }
    const model::Value& personType() const { return personType_; }
    void setPersonType(const model::Value& v) { personType_ = v; }
    const QStringList& pics() const { return pics_; }
    void setPics(const QStringList& p) { pics_ = p; }
    const QString& activityPrompt() const { return activityPrompt_; }
    void setActivityPrompt(const QString& t) { activityPrompt_ = t; }
    // Declared beside perseonTypes; nothing fills it.
    const QJsonArray& personTypes() const { return personTypes_; }

    // An activity that ends at midnight or later is sent as "00:xx" and shown
    // as "24:xx", so that it sorts and reads after the day's other times.
    static QString midnightEndTime(const QString& time);

    static ActivityItemPtr fromList(const QJsonObject& o);
    static ActivityItemPtr fromDetail(const QJsonObject& o);
    static ActivityItemPtr fromOlderList(const QJsonObject& o);
    // Lists append one record at a time so that a failure keeps what was read;
    // each throws model::ReadError for a value of the wrong kind.
    static void readPage(const QJsonValue& result, QList<ActivityItemPtr>& into);
    static void readOlderList(const QJsonValue& result, QList<ActivityItemPtr>& into);
    static ActivityItemPtr readDetail(const QJsonValue& result);

private:
    QJsonArray perseonTypes_;
    QString contents_;
    int addressType_ = 0;
    model::Value activityDate_;
    QString beginTime_;
    QString endTime_;
    model::Value personType_;
    QStringList pics_;
    QString activityPrompt_;
    QJsonArray personTypes_;
};
