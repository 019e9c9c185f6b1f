#pragma once

#include "model/BookableItem.h"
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
class FilmItem : public BookableItem {
public:
    // Length as the server writes it ("95分钟").
    const QString& playTime() const { return playTime_; }
    void setPlayTime(const QString& t) { playTime_ = t; }
    const QString& introduction() const { return introduction_; }
    void setIntroduction(const QString& t) { introduction_ = t; }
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
    QString playTime_;
    QString introduction_;
    int filmType_ = 0;
    model::Value beginTime_;
    model::Value endTime_;
    QString playBeginTime_;
    model::Value screenings_;
    QString filmPrompt_;
};
