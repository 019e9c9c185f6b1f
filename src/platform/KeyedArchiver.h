#pragma once

#include <QByteArray>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

class Archiver;
class Unarchiver;

// A record that can be archived: a default-constructible class with
//
//     static QString archiveClassName();                  // e.g. "InfoItem"
//     void encodeWithCoder(platform::Archiver& coder) const;
//     void initWithCoder(const platform::Unarchiver& coder);
//
// encodeWithCoder writes one key per property (coder.encode("sid", sid_)),
// initWithCoder reads them back (sid_ = coder.decodeInteger("sid")). The key
// names are the stored format. The class name travels with every object, so
// a decoder refuses an archive of another class instead of misreading it.
template <class T>
concept Archivable = std::default_initializable<T> && requires(const T& c, T& m, Archiver& a, const Unarchiver& u)
{
    {
        T::archiveClassName()
        } -> std::convertible_to<QString>;
    c.encodeWithCoder(a);
    m.initWithCoder(u);
};

// One value of an archive: nothing, a plain value (integer, double, boolean,
// text, bytes, date, point, picture), an archived object, or an array of
// values. Heterogeneous roots such as [points, title, stops] are built and
// read through it.
class ArchiveValue {
public:
    ArchiveValue() = default; // nothing

    static ArchiveValue fromInteger(qint64 v) { return ArchiveValue(QCborValue(v)); }
    static ArchiveValue fromDouble(double v) { return ArchiveValue(QCborValue(v)); }
    static ArchiveValue fromBool(bool v) { return ArchiveValue(QCborValue(v)); }
    static ArchiveValue fromString(const QString& v);
    static ArchiveValue fromData(const QByteArray& v);
    static ArchiveValue fromDate(const QDateTime& v);
    static ArchiveValue fromPoint(const QPointF& v);
    static ArchiveValue fromImage(const QImage& v);
    // Plain values and lists/maps of them; an invalid QVariant is nothing.
    static ArchiveValue fromVariant(const QVariant& v);
    static ArchiveValue fromArray(const QList<ArchiveValue>& values);

    template <Archivable T> static ArchiveValue fromObject(const T& object);
    template <Archivable T> static ArchiveValue fromObject(const std::shared_ptr<T>& object)
    {
        return object ? fromObject(*object) : ArchiveValue();
    }
    // Any range of shared pointers to records (QList, std::vector, ...).
    template <class Range>
    requires Archivable<typename std::remove_cvref_t<Range>::value_type::element_type>
    static ArchiveValue fromObjects(const Range& objects)
    {
        QCborArray array;
        for (const auto& object : objects) {
            array.append(fromObject(object).cbor_);
        }
        return ArchiveValue(QCborValue(array));
    }

    bool isNothing() const { return cbor_.isNull() || cbor_.isUndefined(); }
    bool isObject() const;
    bool isArray() const { return cbor_.isArray(); }
    // The class of an archived object; empty for anything else.
    QString className() const;

    qint64 toInteger() const;
    double toDouble() const;
    bool toBool() const;
    QString toString() const;
    QByteArray toData() const;
    QDateTime toDate() const;
    QPointF toPoint() const;
    QImage toImage() const;
    QVariant toVariant() const; // plain values only; objects give an invalid QVariant
    QList<ArchiveValue> toArray() const;

    // The record when this is an archived object of T's class; null otherwise
    // (a warning is logged for a wrong class or a record that fails to read).
    template <Archivable T> std::shared_ptr<T> toObject() const;
    // The records of an array; entries that are not T objects are skipped.
    template <Archivable T, class Container = QList<std::shared_ptr<T>>> Container toObjects() const
    {
        Container out;
        for (const ArchiveValue& entry : toArray()) {
            if (auto object = entry.toObject<T>()) {
                out.push_back(std::move(object));
            }
        }
        return out;
    }

    // The keys of an archived object, in the order they were written.
    QStringList objectKeys() const;

    const QCborValue& cbor() const { return cbor_; }
    static ArchiveValue fromCbor(const QCborValue& v) { return ArchiveValue(v); }

private:
    explicit ArchiveValue(QCborValue v)
        : cbor_(std::move(v))
    {}
    friend class Archiver;
    friend class Unarchiver;
    QCborValue cbor_;
};

// Writes the properties of one object, one key per property. A key written
// twice keeps the last value. Values that are "nothing" (null pointers, null
// texts, invalid dates) are still written, as nothing, so the key set of an
// archive does not depend on which properties happen to be filled.
class Archiver {
public:
    explicit Archiver(const QString& className);

    void encode(const QString& key, bool value);
    template <std::integral I>
    requires(!std::same_as<I, bool>) void encode(const QString& key, I value) { put(key, QCborValue(qint64(value))); }
    void encode(const QString& key, double value);
    void encode(const QString& key, const QString& value);
    void encode(const QString& key, const char* value) { encode(key, QString::fromUtf8(value)); }
    void encode(const QString& key, const QByteArray& value);
    void encode(const QString& key, const QDateTime& value);
    void encode(const QString& key, const QPointF& value);
    void encode(const QString& key, const QImage& value);
    void encode(const QString& key, const QVariant& value);
    void encode(const QString& key, const ArchiveValue& value) { put(key, value.cbor_); }
    template <Archivable T> void encode(const QString& key, const std::shared_ptr<T>& object)
    {
        put(key, ArchiveValue::fromObject(object).cbor_);
    }
    template <Archivable T> void encode(const QString& key, const QList<std::shared_ptr<T>>& objects)
    {
        put(key, ArchiveValue::fromObjects(objects).cbor_);
    }
    template <Archivable T> void encode(const QString& key, const std::vector<std::shared_ptr<T>>& objects)
    {
        put(key, ArchiveValue::fromObjects(objects).cbor_);
    }

    ArchiveValue result() const;

private:
    void put(const QString& key, const QCborValue& value);
    QString className_;
    QCborMap properties_;
};

// Reads the properties of one archived object. Missing keys and values of
// another kind read as empty (0, false, empty text, invalid date, null); they
// never throw.
class Unarchiver {
public:
    Unarchiver() = default;
    explicit Unarchiver(const ArchiveValue& object);

    QString className() const { return className_; }
    bool containsKey(const QString& key) const;
    QStringList allKeys() const;

    bool decodeBool(const QString& key) const;
    qint64 decodeInteger(const QString& key) const;
    int decodeInt(const QString& key) const { return int(decodeInteger(key)); }
    double decodeDouble(const QString& key) const;
    QString decodeString(const QString& key) const;
    QByteArray decodeData(const QString& key) const;
    QDateTime decodeDate(const QString& key) const;
    QPointF decodePoint(const QString& key) const;
    QImage decodeImage(const QString& key) const;
    QVariant decodeVariant(const QString& key) const;
    ArchiveValue decodeValue(const QString& key) const;
    template <Archivable T> std::shared_ptr<T> decodeObject(const QString& key) const
    {
        return decodeValue(key).toObject<T>();
    }
    template <Archivable T, class Container = QList<std::shared_ptr<T>>>
    Container decodeObjects(const QString& key) const
    {
        return decodeValue(key).toObjects<T, Container>();
    }

private:
    QString className_;
    QCborMap properties_;
};

// Archives as bytes (what goes into the user defaults) and back.
class KeyedArchiver {
public:
    static QByteArray archivedDataWithRootObject(const ArchiveValue& root);
    static QByteArray archivedDataWithRootObject(std::nullptr_t) { return archivedDataWithRootObject(ArchiveValue()); }
    template <Archivable T> static QByteArray archivedDataWithRootObject(const std::shared_ptr<T>& root)
    {
        return archivedDataWithRootObject(ArchiveValue::fromObject(root));
    }
    template <Archivable T> static QByteArray archivedDataWithRootObject(const T& root)
    {
        return archivedDataWithRootObject(ArchiveValue::fromObject(root));
    }
};

class KeyedUnarchiver {
public:
    // The root of an archive. Data that is not one of our archives (corrupt,
    // truncated, empty) gives nothing, with a warning.
    static ArchiveValue unarchiveRootWithData(const QByteArray& data);
    // The root record when it is a T; null for nothing, another class, or
    // unreadable data.
    template <Archivable T> static std::shared_ptr<T> unarchiveObjectWithData(const QByteArray& data)
    {
        return unarchiveRootWithData(data).toObject<T>();
    }
};

namespace archive_detail {
void warnWrongClass(const QString& expected, const QString& found);
void warnReadFailure(const QString& className, const char* what);
} // namespace archive_detail

template <Archivable T> ArchiveValue ArchiveValue::fromObject(const T& object)
{
    Archiver coder(T::archiveClassName());
    object.encodeWithCoder(coder);
    return coder.result();
}

template <Archivable T> std::shared_ptr<T> ArchiveValue::toObject() const
{
    if (!isObject()) {
        return nullptr;
    }
    const QString expected = T::archiveClassName();
    if (className() != expected) {
        archive_detail::warnWrongClass(expected, className());
        return nullptr;
    }
    try {
        auto object = std::make_shared<T>();
        object->initWithCoder(Unarchiver(*this));
        return object;
    } catch (const std::exception& e) {
        archive_detail::warnReadFailure(expected, e.what());
    } catch (...) {
        archive_detail::warnReadFailure(expected, "unknown failure");
    }
    return nullptr;
}

} // namespace platform
