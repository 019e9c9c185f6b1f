#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <stdexcept>

// Reading the server's JSON the way the records expect it. A reply value can be
// of any kind; the records read it with loose conversions, since the server
// is loose about kinds (numbers from text, a leading integer of "12abc",
// "(null)" for an absent value) and a value of the wrong kind (a list where a number belongs)
// is a reading failure that the parser turns into ok = NO.
namespace model {

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One value of a reply as a record keeps it: absent, or whatever JSON gave.
// Records hold ids and counts this way so that an id goes back to the server
// in a "%@" or an integer format just as it came.
class Value {
public:
    Value() = default;
    Value(const QJsonValue& v); // null and undefined read as absent
    Value(qint64 n);
    Value(int n)
        : Value(qint64(n))
    {}
    Value(double d);
    Value(const QString& s);
    Value(const char* s)
        : Value(QString::fromUtf8(s))
    {}

    bool isNil() const { return json_.isUndefined(); }
    explicit operator bool() const { return !isNil(); }
    const QJsonValue& json() const { return json_; }

    // Conversions; each throws ReadError for a list or an object, and reads
    // an absent value as 0 / false / 0.0.
    int intValue() const;         // numbers truncate, text reads its leading integer (clamped)
    qint64 longLongValue() const; // also integerValue
    qint64 integerValue() const { return longLongValue(); }
    bool boolValue() const;   // text: Y, y, T, t or a digit 1-9 after blanks, a sign and zeros
    float floatValue() const; // single precision, as the records store coordinates
    double doubleValue() const;
    // The text of a string field: the string itself, a number's description,
    // a null QString when absent. Lists and objects throw.
    QString stringValue() const;
    // "%@" of the value: "(null)" when absent.
    QString description() const;

    bool operator==(const Value& o) const { return json_ == o.json_; }

private:
    QJsonValue json_ = QJsonValue(QJsonValue::Undefined);
};

// The member `key` of an object; absent (and null) members read as nil.
Value value(const QJsonObject& object, const QString& key);

// The object inside `v`: absent reads as an empty object (asking nothing of
// nothing gives nothing), any other kind but an object throws.
QJsonObject objectOf(const QJsonValue& v);
// The list inside `v`: absent reads as empty, any other kind but a list throws.
QJsonArray arrayOf(const QJsonValue& v);
// Each element of a list that must be an object; throws for one that is not.
QJsonObject objectAt(const QJsonArray& list, int index);

// The most records read of one list of a reply. A reply is bounded in bytes
// (service/Transfer.h), but 8 MB hold some 150 000 of the smallest records
// (2 MB 37 000), and each becomes a record and often a view (the map draws
// every point of a floor): the map then stood still for minutes and grew
// past 900 MB. The longest real lists, a floor's points, hold a few
// hundred; a page holds 30.
inline constexpr int kMostRecords = 2000;

// One warning that a list of `count` records was read as its first kMostRecords.
void warnListCut(qsizetype count);

// Appends to `into` the record `read` makes of each object of `list`, one at
// a time, so that an element that cannot be read (ReadError, passed on)
// leaves the records read before it. Of a longer list the first kMostRecords.
template <class Records, class Read> void appendEach(const QJsonArray& list, Records& into, Read read)
{
    const int count = int(std::min<qsizetype>(list.size(), kMostRecords));
    if (list.size() > count) {
        warnListCut(list.size());
    }
    into.reserve(into.size() + count);
    for (int i = 0; i < count; ++i) {
        into.append(read(objectAt(list, i)));
    }
}

// A reply value as "%@" writes it: text as it is, a whole number without a
// decimal point, true and false as 1 and 0, absent as "(null)".
QString formatDescription(const QJsonValue& v);
// The integer that text begins with (after spaces, with a sign), clamped to
// [min, max]; 0 when it begins with none.
qint64 leadingInteger(const QString& text, qint64 min, qint64 max);
double leadingDouble(const QString& text);
bool textBool(const QString& text);

// Seconds since 1970 from a reply date: "yyyy-MM-dd HH:mm:ss" text in the
// device's time zone or milliseconds since 1970. Returns false when absent or
// unreadable.
bool readDate(const Value& v, double* secondsSince1970);

} // namespace model
