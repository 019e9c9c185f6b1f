#pragma once

#include "model/Value.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <cmath>

// The two forms in which replies carry times.
namespace model::read {

// "yyyy-MM-dd HH:mm:ss" in the device's time zone; an invalid date when the
// member is absent or not such a text. A list or an object throws.
inline QDateTime textDate(const QJsonObject& o, const QString& key)
{
    const QString text = value(o, key).stringValue();
    if (text.isNull()) {
        return QDateTime();
    }
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Milliseconds since 1970-01-01 00:00 UTC; an invalid date when absent. A
// list or an object throws.
inline QDateTime epochDate(const QJsonObject& o, const QString& key)
{
    const Value v = value(o, key);
    if (v.isNil()) {
        (void)v.doubleValue();
        return QDateTime();
    }
    const double seconds = v.doubleValue() / 1000.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

} // namespace model::read
