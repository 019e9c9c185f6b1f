#pragma once

#include "model/Value.h"
#include "platform/KeyedArchiver.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QStringList>

// The reads the records make of one member of a reply object. Each goes
// through model::Value so that every record converts numbers, booleans and
// texts the same way, and each refuses a value of the wrong kind (a list or an
// object where a scalar belongs) with model::ReadError, which the parsers turn
// into ok = NO.
namespace model::read {

// A scalar kept as the reply gave it (absent stays absent): ids, counts and
// the dates the booking records carry unconverted.
inline Value scalar(const QJsonObject& o, const QString& key)
{
    Value v = value(o, key);
    if (v.json().isArray() || v.json().isObject()) {
        (void)v.longLongValue(); // throws ReadError naming the kind
    }
    return v;
}
inline Value number(const QJsonObject& o, const QString& key) { return scalar(o, key); }

inline QString text(const QJsonObject& o, const QString& key) { return value(o, key).stringValue(); }
inline int integer(const QJsonObject& o, const QString& key) { return value(o, key).intValue(); }
inline bool boolean(const QJsonObject& o, const QString& key) { return value(o, key).boolValue(); }

// Coordinates travel as single-precision numbers and are widened.
inline QPointF point(const QJsonObject& o, const QString& xKey, const QString& yKey)
{
    return QPointF(double(value(o, xKey).floatValue()), double(value(o, yKey).floatValue()));
}

// A list of texts (picture paths); absent reads as empty.
inline QStringList texts(const QJsonObject& o, const QString& key)
{
    QStringList out;
    const QJsonArray list = arrayOf(o.value(key));
    for (const QJsonValue& element : list) {
        out.append(Value(element).stringValue());
    }
    return out;
}

// A list kept as the reply gave it; absent reads as empty.
inline QJsonArray list(const QJsonObject& o, const QString& key) { return arrayOf(o.value(key)); }

} // namespace model::read

namespace model {

// Number fields in the stored forms: the value as the reply gave it, or
// nothing when absent.
inline void encodeValue(platform::Archiver& coder, const QString& key, const Value& v)
{
    coder.encode(key, v.json().toVariant());
}
inline Value archivedValue(const platform::Unarchiver& coder, const QString& key)
{
    return Value(QJsonValue::fromVariant(coder.decodeVariant(key)));
}

} // namespace model
