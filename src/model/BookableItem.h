#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QString>

// What an activity and a theatre film on offer have in common: the offer's
// name, picture and place, and in a detail the visitor's booking state.
// Dates are kept as the server sent them.
class BookableItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& titlePic() const { return titlePic_; }
    void setTitlePic(const QString& t) { titlePic_ = t; }
    const model::Value& browseNum() const { return browseNum_; }
    void setBrowseNum(const model::Value& v) { browseNum_ = v; }
    const model::Value& scheduleId() const { return scheduleId_; }
    void setScheduleId(const model::Value& v) { scheduleId_ = v; }
    const QString& address() const { return address_; }
    void setAddress(const QString& t) { address_ = t; }
    const model::Value& maxBookNum() const { return maxBookNum_; }
    void setMaxBookNum(const model::Value& v) { maxBookNum_ = v; }
    const model::Value& bookNum() const { return bookNum_; }
    void setBookNum(const model::Value& v) { bookNum_ = v; }
    const model::Value& bookCode() const { return bookCode_; }
    void setBookCode(const model::Value& v) { bookCode_ = v; }
    const model::Value& bookDate() const { return bookDate_; }
    void setBookDate(const model::Value& v) { bookDate_ = v; }
    bool check() const { return check_; }
    void setCheck(bool b) { check_ = b; }
    const model::Value& bookId() const { return bookId_; }
    void setBookId(const model::Value& v) { bookId_ = v; }
    // Id of the activity or film the detail belongs to; also the id of its
    // place on the map.
    const model::Value& cId() const { return cId_; }
    void setCId(const model::Value& v) { cId_ = v; }
    int infoItemType() const { return infoItemType_; }
    void setInfoItemType(int t) { infoItemType_ = t; }

protected:
    // The booking members that end both details, in the order they are read
    // (the first of the wrong kind throws model::ReadError). The day booked
    // comes under `bookDateKey`: the two details spell it differently.
    void readBooking(const QJsonObject& o, const QString& bookDateKey);

private:
    model::Value sid_;
    QString name_;
    QString titlePic_;
    model::Value browseNum_;
    model::Value scheduleId_;
    QString address_;
    model::Value maxBookNum_;
    model::Value bookNum_;
    model::Value bookCode_;
    model::Value bookDate_;
    bool check_ = false;
    model::Value bookId_;
    model::Value cId_;
    int infoItemType_ = 0;
};
