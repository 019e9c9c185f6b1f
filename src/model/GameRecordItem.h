#pragma once

#include "model/Value.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <memory>

// One completed treasure-hunt task in the visitor's game records.
class GameRecordItem {
public:
    // Never sent; kept empty.
    const model::Value& sid() const { return sid_; }
    void setSid(const model::Value& v) { sid_ = v; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    // JSON "titlePic".
    const QString& iconPic() const { return iconPic_; }
    void setIconPic(const QString& t) { iconPic_ = t; }
    // Time used, as the server gives it (JSON "usedTime").
    const model::Value& timeCosuming() const { return timeCosuming_; }
    void setTimeCosuming(const model::Value& v) { timeCosuming_ = v; }
    // Completion time (JSON "compelteDate", milliseconds since 1970).
    const QDateTime& date() const { return date_; }
    void setDate(const QDateTime& d) { date_ = d; }
    // Never sent; the records list shows it empty.
    const model::Value& bestRecord() const { return bestRecord_; }
    // JSON "overMe".
    const model::Value& level() const { return level_; }
    void setLevel(const model::Value& v) { level_ = v; }

    // The records of a statistics reply: "gameTasks" of the reply object
    // itself (beside "code"), not inside "result". Throws model::ReadError
    // for a value of the wrong kind.
    static QList<std::shared_ptr<GameRecordItem>> readRecords(const QJsonObject& reply);

private:
    model::Value sid_;
    QString title_;
    QString iconPic_;
    model::Value timeCosuming_;
    QDateTime date_;
    model::Value bestRecord_;
    model::Value level_;
};
using GameRecordItemPtr = std::shared_ptr<GameRecordItem>;
