/*
 * Implements the loose reading of reply values. A Value wraps one QJsonValue, with undefined
 * standing for absent. Its conversions branch on the JSON kind, read text through the
 * leading-number scanners below, and send any list or object to wrongKind, which throws ReadError.
 * formatDescription gives the "%@" text that description and stringValue share. objectOf, arrayOf
 * and objectAt unwrap containers by the same rule, absent reads as empty, and readDate turns
 * milliseconds or dated text into seconds.
 */
#include "model/Value.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>

// Enabled from warning level up, so warnListCut's message is printed without any logging rules
// being set.
Q_LOGGING_CATEGORY(lcModel, "museum.model", QtWarningMsg)

namespace model {

void warnListCut(qsizetype count)
{
    // A list of 5000 elements logs "a list of 5000 records read as its first 2000".
    qCWarning(lcModel).noquote()
        << QStringLiteral("a list of %1 records read as its first %2").arg(count).arg(kMostRecords);
}

namespace {

// Never returns, so a conversion's switch can end with this call. Anything that is neither a list
// nor an object is named "a value".
[[noreturn]] void wrongKind(const QJsonValue& v, const char* wanted)
{
    const char* kind = v.isArray() ? "a list" : v.isObject() ? "an object" : "a value";
    throw ReadError(
        QStringLiteral("cannot read %1 as %2").arg(QLatin1String(kind), QLatin1String(wanted)).toStdString());
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c.isSpace(); }

QString numberDescription(double d)
{
    // A finite whole number under 9.2e18 in magnitude prints as an integer, so 3.0 gives "3".
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) {
        return QString::number(qint64(d));
    }
    // Seventeen digits are kept only when that form has an exponent; otherwise sixteen are used,
    // so 0.1 gives "0.1" and not "0.10000000000000001".
    return QString::number(d, 'g', 17).contains('e') ? QString::number(d, 'g', 17) : QString::number(d, 'g', 16);
}

} // namespace

Value::Value(const QJsonValue& v)
{
    // JSON null is stored as undefined too, so isNil holds for it and it compares equal to a
    // default Value.
    if (!v.isNull() && !v.isUndefined()) {
        json_ = v;
    }
}

// The integer passes through a double, so a magnitude beyond 2^53 is rounded.
Value::Value(qint64 n)
    : json_(double(n))
{}
Value::Value(double d)
    : json_(d)
{}
Value::Value(const QString& s)
    : json_(s)
{}

// Examples: " -42abc" gives -42, "abc" and "" give 0, and "+7" gives 7.
qint64 leadingInteger(const QString& text, qint64 min, qint64 max)
{
    int i = 0;
    const int n = text.size();
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 result = 0;
    bool clamped = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (!clamped) {
            // The test is made before the multiply, because result * 10 + digit > max exactly when
            // result > (max - digit) / 10. Once clamped, the loop still consumes the remaining
            // digits but ignores them.
            if (result > (std::numeric_limits<qint64>::max() - digit) / 10) {
                clamped = true;
            } else {
                result = result * 10 + digit;
            }
        }
    }
    if (clamped) {
        // Overflow takes the bound by sign. "-9223372036854775808" overflows the positive
        // accumulation and lands on min, the right value.
        return negative ? min : max;
    }
    if (negative) {
        result = -result;
    }
    // Bounds narrower than the qint64 range clamp here, after the sign is applied.
    return std::clamp(result, min, max);
}

// Examples: "3.5kg" gives 3.5 and "1e5x" gives 100000. "2e" gives 2, because an exponent without
// digits leaves end before the 'e'. A text without digits, such as "." or "-", gives 0.0.
double leadingDouble(const QString& text)
{
    // The longest prefix that reads as a decimal number, after blanks.
    int i = 0;
    const int n = text.size();
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    const int start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    bool digits = false;
    while (i < n && text[i].isDigit()) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit()) {
            ++i;
            digits = true;
        }
    }
    if (!digits) {
        return 0.0;
    }
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+')) {
            ++j;
        }
        if (j < n && text[j].isDigit()) {
            while (j < n && text[j].isDigit()) {
                ++j;
            }
            end = j;
        }
    }
    return text.mid(start, end - start).toDouble();
}

bool textBool(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && isBlank(text[i])) {
        ++i;
    }
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        ++i;
    }
    // Leading zeros are skipped, so "  007" is true from its 7, while "000" and "-0" run out and
    // are false.
    while (i < n && text[i] == u'0') {
        ++i;
    }
    if (i >= n) {
        return false;
    }
    const QChar c = text[i];
    // Only the first character after the skips decides: "Yes" and "true" are true, "no" is false.
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

int Value::intValue() const
{
    // A number beyond 32 bits keeps its low 32 bits, as a 32-bit
    // conversion of a 64-bit integer does; text reads its leading integer,
    // clamped.
    if (json_.isDouble()) {
        // 4294967297 (2^32 + 1) keeps its low bits and gives 1; 2147483648 wraps to -2147483648.
        return int(quint32(quint64(longLongValue())));
    }
    // Text such as "99999999999" clamps to INT_MAX. Bool and absent values pass through unchanged.
    return int(std::clamp<qint64>(longLongValue(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint64 Value::longLongValue() const
{
    switch (json_.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return 0;
    case QJsonValue::Bool:
        return json_.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double d = json_.toDouble();
        // NaN and infinities read as 0.
        if (!std::isfinite(d)) {
            return 0;
        }
        // 9.2e18 lies just under 2^63 (about 9.223e18), so every qint64(d) conversion below stays
        // in range.
        if (d >= 9.2e18) {
            return std::numeric_limits<qint64>::max();
        }
        if (d <= -9.2e18) {
            return std::numeric_limits<qint64>::min();
        }
        // A whole number the reply wrote as an integer is read exactly, even
        // beyond the 53 bits a double holds.
        return std::floor(d) == d ? json_.toInteger(qint64(d)) : qint64(d); // truncates toward zero
    }
    case QJsonValue::String:
        // Text reads its leading integer over the full qint64 range, so "12abc" gives 12.
        return leadingInteger(json_.toString(), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case QJsonValue::Array:
    case QJsonValue::Object:
        break;
    }
    // Lists and objects leave the switch and throw here.
    wrongKind(json_, "a number");
}

bool Value::boolValue() const
{
    switch (json_.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return false;
    case QJsonValue::Bool:
        return json_.toBool();
    case QJsonValue::Double:
        // Any nonzero number is true, 0.5 included.
        return json_.toDouble() != 0.0;
    case QJsonValue::String:
        return textBool(json_.toString());
    default:
        wrongKind(json_, "a boolean");
    }
}

double Value::doubleValue() const
{
    switch (json_.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return 0.0;
    case QJsonValue::Bool:
        return json_.toBool() ? 1.0 : 0.0;
    case QJsonValue::Double:
        return json_.toDouble();
    case QJsonValue::String:
        // "12abc" reads as 12.0, and text without a leading number as 0.0.
        return leadingDouble(json_.toString());
    default:
        wrongKind(json_, "a number");
    }
}

float Value::floatValue() const { return float(doubleValue()); }

QString Value::stringValue() const
{
    switch (json_.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QString();
    case QJsonValue::String:
        return json_.toString();
    case QJsonValue::Bool:
    case QJsonValue::Double:
        // A number gives its "%@" form, so 3 reads as "3" and true as "1".
        return formatDescription(json_);
    default:
        wrongKind(json_, "text");
    }
}

// Unlike stringValue, absent gives "(null)" here and not a null QString.
QString Value::description() const { return formatDescription(json_); }

QString formatDescription(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QStringLiteral("(null)");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18) {
            // Read through toInteger for the same exactness as longLongValue beyond 53 bits.
            return QString::number(v.toInteger(qint64(d)));
        }
        return numberDescription(d);
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        // Lists and objects print as compact JSON, so a list of 1 and 2 gives "[1,2]".
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    // Reached only for a type outside the enumerators handled above.
    return QString();
}

Value value(const QJsonObject& object, const QString& key) { return Value(object.value(key)); }

QJsonObject objectOf(const QJsonValue& v)
{
    // Null and undefined give an empty object, so callers can ask for members of a missing object.
    if (v.isUndefined() || v.isNull()) {
        return QJsonObject();
    }
    if (!v.isObject()) {
        wrongKind(v, "an object");
    }
    return v.toObject();
}

QJsonArray arrayOf(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull()) {
        return QJsonArray();
    }
    if (!v.isArray()) {
        wrongKind(v, "a list");
    }
    return v.toArray();
}

QJsonObject objectAt(const QJsonArray& list, int index)
{
    const QJsonValue v = list.at(index);
    if (!v.isObject()) {
        // An element that is not an object fails with a message such as "element 3 of the list is
        // not an object".
        throw ReadError(QStringLiteral("element %1 of the list is not an object").arg(index).toStdString());
    }
    return v.toObject();
}

bool readDate(const Value& v, double* secondsSince1970)
{
    const QJsonValue& j = v.json();
    if (j.isDouble()) {
        *secondsSince1970 = j.toDouble() / 1000.0;
        return true;
    }
    if (j.isString()) {
        // Text without a time zone is read in local time.
        const QDateTime dt = QDateTime::fromString(j.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) {
            *secondsSince1970 = double(dt.toMSecsSinceEpoch()) / 1000.0;
            return true;
        }
    }
    // Text that does not match the format, and any other kind, returns false and leaves
    // *secondsSince1970 as it was.
    return false;
}

} // namespace model
