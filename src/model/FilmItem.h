#pragma once

#include "model/Value.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class FilmItem;
using FilmItemPtr = std::shared_ptr<FilmItem>;

// A theatre film on offer, and the detail of one film with the visitor's
// booking state. Dates are kept as the server sent them; nothing reads them
// as dates.
class FilmItem {
public:
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& name() const { return name_; }
    void setName(const QString& t) { name_ = t; }
    const QString& titlePic() const { return titlePic_; }
    void setTitlePic(const QString& t) { titlePic_ = t; }
    // Length as the server writes it ("95分钟").
    const QString& playTime() const { return playTime_; }
    void setPlayTime(const QString& t) { playTime_ = t; }
    const QString& introduction() const { return introduction_; }
    void setIntroduction(const QString& t) { introduction_ = t; }
    const model::Value& browseNum() const { return browseNum_; }
    void setBrowseNum(const model::Value& v) { browseNum_ = v; }
    const model::Value& scheduleId() const { return scheduleId_; }
    void setScheduleId(const model::Value& v) { scheduleId_ = v; }
    int filmType() const { return filmType_; }
    void setFilmType(int t) { filmType_ = t; }
    const model::Value& beginTime() const { return beginTime_; }
    void setBeginTime(const model::Value& v) { beginTime_ = v; }
    const model::Value& endTime() const { return endTime_; }
    void setEndTime(const model::Value& v) { endTime_ = v; }
    const QString& playBeginTime() const { return playBeginTime_; }
    void setPlayBeginTime(const QString& t) { playBeginTime_ = t; }
    const model::Value& screenings() const { return screenings_; }
    void setScreenings(const model::Value& v) { screenings_ = v; }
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
    // Id of the film the detail belongs to; also the id of its place on the map.
    const model::Value& cId() const { return cId_; }
    void setCId(const model::Value& v) { cId_ = v; }
    int infoItemType() const { return infoItemType_; }
    void setInfoItemType(int t) { infoItemType_ = t; }
    const QString& filmPrompt() const { return filmPrompt_; }
    void setFilmPrompt(const QString& t) { filmPrompt_ = t; }

    // One entry of "result"."data" of the films of a day.
    static FilmItemPtr fromList(const QJsonObject& o);
    // The detail "result"; its "id" is the schedule id, never the film's sid.
    static FilmItemPtr fromDetail(const QJsonObject& o);
    // One entry of the older film list, read from "result" itself.
    static FilmItemPtr fromOlderList(const QJsonObject& o);
    // Lists append one record at a time so that a failure keeps what was read;
    // each throws model::ReadError for a value of the wrong kind.
    static void readPage(const QJsonValue& result, QList<FilmItemPtr>& into);
    static void readOlderList(const QJsonValue& result, QList<FilmItemPtr>& into);
    static FilmItemPtr readDetail(const QJsonValue& result);

private:
    model::Value sid_;
    QString name_;
    QString titlePic_;
    QString playTime_;
    QString introduction_;
    model::Value browseNum_;
    model::Value scheduleId_;
    int filmType_ = 0;
    model::Value beginTime_;
    model::Value endTime_;
    QString playBeginTime_;
    model::Value screenings_;
    QString address_;
    model::Value maxBookNum_;
    model::Value bookNum_;
    model::Value bookCode_;
    model::Value bookDate_;
    bool check_ = false;
    model::Value bookId_;
    model::Value cId_;
    int infoItemType_ = 0;
    QString filmPrompt_;
};
