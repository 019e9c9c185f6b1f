/*
 * Turns records and plain values into CBOR and back. An Archiver gathers one object's properties
 * into a CBOR map, and result() wraps that map as a tagged object holding a class name and its
 * keys. An Unarchiver unwraps such an object, and each of its decode calls reads one key through
 * an ArchiveValue conversion that gives an empty value when the stored kind does not match.
 * KeyedArchiver puts the root in an envelope map carrying the archiver name and version and
 * serialises it to bytes. KeyedUnarchiver parses the bytes and checks that envelope before handing
 * back the root.
 */
#include "platform/KeyedArchiver.h"

#include "platform/Image.h"

#include <QBuffer>
#include <QCborParserError>
#include <QLoggingCategory>

// Messages below warning level are off by default for this category.
Q_LOGGING_CATEGORY(lcArchive, "museum.platform.archive", QtWarningMsg)

namespace platform {

namespace {

// Our own tags for the kinds CBOR has no standard form for. An archived
// object is tag(kObjectTag){"$class": name, "$keys": {property: value}}.
constexpr QCborTag kObjectTag = QCborTag(0x6D750001);
// A point is stored under this tag as the two-entry array [x, y].
constexpr QCborTag kPointTag = QCborTag(0x6D750002);
// A picture is stored under this tag as its PNG bytes.
constexpr QCborTag kImageTag = QCborTag(0x6D750003);

const QString kClassKey = QStringLiteral("$class");
const QString kKeysKey = QStringLiteral("$keys");
// These envelope keys surround the root; when reading, the archiver name and the version must both
// match exactly.
const QString kArchiverKey = QStringLiteral("$archiver");
const QString kVersionKey = QStringLiteral("$version");
const QString kRootKey = QStringLiteral("$root");
const QString kArchiverName = QStringLiteral("museum-keyed-archive");
constexpr qint64 kVersion = 1;

bool isTagged(const QCborValue& v, QCborTag tag) { return v.isTag() && v.tag() == tag; }

double numberOf(const QCborValue& v, bool* ok = nullptr)
{
    if (ok) {
        *ok = true;
    }
    if (v.isInteger()) {
        return double(v.toInteger());
    }
    if (v.isDouble()) {
        return v.toDouble();
    }
    if (v.isBool()) {
        return v.toBool() ? 1.0 : 0.0;
    }
    if (ok) {
        *ok = false;
    }
    return 0.0;
}

} // namespace

namespace archive_detail {

// Called from the templates in the header, which cannot see lcArchive because it is defined only
// in this file.
void warnWrongClass(const QString& expected, const QString& found)
{
    qCWarning(lcArchive) << "archived object of class" << found << "where" << expected << "was expected";
}

void warnReadFailure(const QString& className, const char* what)
{
    qCWarning(lcArchive) << "archived" << className << "could not be read:" << what;
}

} // namespace archive_detail

// ---- ArchiveValue ----

ArchiveValue ArchiveValue::fromString(const QString& v)
{
    // A null QString becomes nothing, while an empty non-null one is stored as empty text.
    return v.isNull() ? ArchiveValue() : ArchiveValue(QCborValue(v));
}

ArchiveValue ArchiveValue::fromData(const QByteArray& v)
{
    return v.isNull() ? ArchiveValue() : ArchiveValue(QCborValue(v));
}

ArchiveValue ArchiveValue::fromDate(const QDateTime& v)
{
    // Dates are stored in UTC, so they read back as UTC times; an invalid date becomes nothing.
    return v.isValid() ? ArchiveValue(QCborValue(v.toUTC())) : ArchiveValue();
}

ArchiveValue ArchiveValue::fromPoint(const QPointF& v)
{
    return ArchiveValue(QCborValue(kPointTag, QCborArray{v.x(), v.y()}));
}

ArchiveValue ArchiveValue::fromImage(const QImage& v)
{
    // A null picture, or one that fails to encode as PNG, becomes nothing rather than an empty
    // tagged value.
    if (v.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!v.save(&buffer, "PNG")) {
        qCWarning(lcArchive) << "picture could not be archived";
        return {};
    }
    return ArchiveValue(QCborValue(kImageTag, QCborValue(png)));
}

ArchiveValue ArchiveValue::fromVariant(const QVariant& v)
{
    // Invalid or null variants are stored as nothing.
    if (!v.isValid() || v.isNull()) {
        return {};
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        return fromBool(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return fromInteger(v.toLongLong());
    // Unsigned long values are read as unsigned and then stored as signed 64-bit integers.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return fromInteger(qint64(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString:
        return fromString(v.toString());
    case QMetaType::QByteArray:
        return fromData(v.toByteArray());
    case QMetaType::QDateTime:
        return fromDate(v.toDateTime());
    // A QPoint is widened to QPointF, so it reads back as a QPointF.
    case QMetaType::QPointF:
    case QMetaType::QPoint:
        return fromPoint(v.toPointF());
    case QMetaType::QImage:
        return fromImage(v.value<QImage>());
    // Each entry is archived recursively. An entry that cannot be archived becomes nothing, so
    // positions are kept. A QStringList reads back as a QVariantList of texts.
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QCborArray array;
        for (const QVariant& entry : v.toList()) {
            array.append(fromVariant(entry).cbor_);
        }
        return ArchiveValue(QCborValue(array));
    }
    case QMetaType::QVariantMap: {
        QCborMap map;
        const QVariantMap source = v.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            map.insert(it.key(), fromVariant(it.value()).cbor_);
        }
        return ArchiveValue(QCborValue(map));
    }
    default:
        break;
    }
    // Any other type falls back on Qt's own CBOR conversion, and a result that is undefined or
    // invalid is refused with a warning.
    const QCborValue converted = QCborValue::fromVariant(v);
    if (converted.isUndefined() || converted.isInvalid()) {
        qCWarning(lcArchive) << "value of type" << v.typeName() << "cannot be archived";
        return {};
    }
    return ArchiveValue(converted);
}

ArchiveValue ArchiveValue::fromArray(const QList<ArchiveValue>& values)
{
    QCborArray array;
    for (const ArchiveValue& value : values) {
        array.append(value.cbor_);
    }
    return ArchiveValue(QCborValue(array));
}

bool ArchiveValue::isObject() const
{
    if (!isTagged(cbor_, kObjectTag)) {
        return false;
    }
    // An object needs all of these: the object tag, a map body, a text class name and a map of
    // keys.
    const QCborValue body = cbor_.taggedValue();
    return body.isMap() && body[kClassKey].isString() && body[kKeysKey].isMap();
}

QString ArchiveValue::className() const { return isObject() ? cbor_.taggedValue()[kClassKey].toString() : QString(); }

// Integers come back exactly. Doubles are truncated toward zero by the qint64 cast (2.9 gives 2),
// and true gives 1.
qint64 ArchiveValue::toInteger() const
{
    if (cbor_.isInteger()) {
        return cbor_.toInteger();
    }
    return qint64(numberOf(cbor_));
}

double ArchiveValue::toDouble() const { return numberOf(cbor_); }

// A number other than zero reads as true. Text, bytes and other non-numbers read as false because
// numberOf gives 0.
bool ArchiveValue::toBool() const
{
    if (cbor_.isBool()) {
        return cbor_.toBool();
    }
    return numberOf(cbor_) != 0.0;
}

QString ArchiveValue::toString() const { return cbor_.isString() ? cbor_.toString() : QString(); }

QByteArray ArchiveValue::toData() const { return cbor_.isByteArray() ? cbor_.toByteArray() : QByteArray(); }

QDateTime ArchiveValue::toDate() const { return cbor_.isDateTime() ? cbor_.toDateTime() : QDateTime(); }

// Without the point tag and exactly two entries, the result is QPointF() at (0, 0). A coordinate
// that is not numeric reads as 0.
QPointF ArchiveValue::toPoint() const
{
    if (!isTagged(cbor_, kPointTag)) {
        return {};
    }
    const QCborValue body = cbor_.taggedValue();
    if (!body.isArray() || body.toArray().size() != 2) {
        return {};
    }
    return QPointF(numberOf(body[0]), numberOf(body[1]));
}

QImage ArchiveValue::toImage() const
{
    if (!isTagged(cbor_, kImageTag) || !cbor_.taggedValue().isByteArray()) {
        return {};
    }
    // The bytes are copied because QBuffer needs a non-const QByteArray to read from.
    QByteArray png = cbor_.taggedValue().toByteArray();
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QSize tooLarge;
    QString damage;
    const QImage image = readPicture(&buffer, QStringLiteral("an archived picture"),
                                     {PictureReading::Format::AsRead, {}, false}, &tooLarge, &damage);
    // A picture over the limit or damaged has had its line.
    if (image.isNull() && !tooLarge.isValid() && damage.isEmpty())
        qCWarning(lcArchive) << "archived picture could not be decoded";
    return image;
}

QVariant ArchiveValue::toVariant() const
{
    // Objects are excluded here because the header promises them an invalid QVariant.
    if (isNothing() || isObject()) {
        return {};
    }
    if (isTagged(cbor_, kPointTag)) {
        return QVariant(toPoint());
    }
    if (isTagged(cbor_, kImageTag)) {
        const QImage image = toImage();
        return image.isNull() ? QVariant() : QVariant(image);
    }
    // Arrays and maps are converted entry by entry, so tagged points and pictures inside them come
    // back as QPointF and QImage.
    if (cbor_.isArray()) {
        QVariantList list;
        for (const ArchiveValue& entry : toArray()) {
            list.append(entry.toVariant());
        }
        return list;
    }
    if (cbor_.isMap()) {
        QVariantMap map;
        const QCborMap source = cbor_.toMap();
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            map.insert(it.key().toString(), ArchiveValue(it.value()).toVariant());
        }
        return map;
    }
    // Qt reports extended types such as date-times as tags too, so dates must be checked before
    // the generic tag case below, which gives nothing.
    if (cbor_.isDateTime()) {
        return cbor_.toDateTime();
    }
    if (cbor_.isTag()) {
        return {}; // a tag of ours that does not read, or one we do not know
    }
    return cbor_.toVariant();
}

QList<ArchiveValue> ArchiveValue::toArray() const
{
    QList<ArchiveValue> out;
    // Anything that is not an array gives an empty list.
    if (!cbor_.isArray()) {
        return out;
    }
    const QCborArray array = cbor_.toArray();
    out.reserve(array.size());
    for (const QCborValue& entry : array) {
        out.append(ArchiveValue(entry));
    }
    return out;
}

// For anything that is not an object, the Unarchiver is empty, so the list is empty.
QStringList ArchiveValue::objectKeys() const { return Unarchiver(*this).allKeys(); }

// ---- Archiver ----

Archiver::Archiver(const QString& className)
    : className_(className)
{}

// Inserting an existing key replaces its value, which is how a key written twice keeps the last
// value.
void Archiver::put(const QString& key, const QCborValue& value) { properties_.insert(key, value); }

void Archiver::encode(const QString& key, bool value) { put(key, QCborValue(value)); }

void Archiver::encode(const QString& key, double value) { put(key, QCborValue(value)); }

// These encoders go through the ArchiveValue factories, so null texts, invalid dates and null
// pictures are written as nothing instead of being left out.
void Archiver::encode(const QString& key, const QString& value) { put(key, ArchiveValue::fromString(value).cbor_); }

void Archiver::encode(const QString& key, const QByteArray& value) { put(key, ArchiveValue::fromData(value).cbor_); }

void Archiver::encode(const QString& key, const QDateTime& value) { put(key, ArchiveValue::fromDate(value).cbor_); }

void Archiver::encode(const QString& key, const QPointF& value) { put(key, ArchiveValue::fromPoint(value).cbor_); }

void Archiver::encode(const QString& key, const QImage& value) { put(key, ArchiveValue::fromImage(value).cbor_); }

void Archiver::encode(const QString& key, const QVariant& value) { put(key, ArchiveValue::fromVariant(value).cbor_); }

// The object is built fresh on each call, so result() may be called again after more encode calls.
ArchiveValue Archiver::result() const
{
    QCborMap body;
    body.insert(kClassKey, className_);
    body.insert(kKeysKey, properties_);
    return ArchiveValue(QCborValue(kObjectTag, body));
}

// ---- Unarchiver ----

Unarchiver::Unarchiver(const ArchiveValue& object)
{
    // A value that is not an object leaves the class name empty and no properties, so every decode
    // gives an empty value.
    if (object.isObject()) {
        const QCborValue body = object.cbor_.taggedValue();
        className_ = body[kClassKey].toString();
        properties_ = body[kKeysKey].toMap();
    }
}

// This is true also for a key written as nothing, which tells an absent key apart from an empty
// one.
bool Unarchiver::containsKey(const QString& key) const { return properties_.contains(key); }

QStringList Unarchiver::allKeys() const
{
    QStringList keys;
    for (auto it = properties_.constBegin(); it != properties_.constEnd(); ++it) {
        keys.append(it.key().toString());
    }
    return keys;
}

// A missing key yields an undefined CBOR value, which isNothing treats as nothing.
ArchiveValue Unarchiver::decodeValue(const QString& key) const { return ArchiveValue(properties_.value(key)); }

bool Unarchiver::decodeBool(const QString& key) const { return decodeValue(key).toBool(); }
qint64 Unarchiver::decodeInteger(const QString& key) const { return decodeValue(key).toInteger(); }
double Unarchiver::decodeDouble(const QString& key) const { return decodeValue(key).toDouble(); }
QString Unarchiver::decodeString(const QString& key) const { return decodeValue(key).toString(); }
QByteArray Unarchiver::decodeData(const QString& key) const { return decodeValue(key).toData(); }
QDateTime Unarchiver::decodeDate(const QString& key) const { return decodeValue(key).toDate(); }
QPointF Unarchiver::decodePoint(const QString& key) const { return decodeValue(key).toPoint(); }
QImage Unarchiver::decodeImage(const QString& key) const { return decodeValue(key).toImage(); }
QVariant Unarchiver::decodeVariant(const QString& key) const { return decodeValue(key).toVariant(); }

// ---- bytes ----

QByteArray KeyedArchiver::archivedDataWithRootObject(const ArchiveValue& root)
{
    QCborMap envelope;
    envelope.insert(kArchiverKey, kArchiverName);
    envelope.insert(kVersionKey, kVersion);
    envelope.insert(kRootKey, root.cbor());
    return QCborValue(envelope).toCbor();
}

ArchiveValue KeyedUnarchiver::unarchiveRootWithData(const QByteArray& data)
{
    // Empty data gives nothing without a warning.
    if (data.isEmpty()) {
        return {};
    }
    QCborParserError error;
    const QCborValue envelope = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError) {
        // The parser's offset tells where in the bytes the data stopped making sense.
        qCWarning(lcArchive) << "unreadable archive:" << error.errorString() << "at" << error.offset;
        return {};
    }
    if (!envelope.isMap() || envelope[kArchiverKey].toString() != kArchiverName) {
        qCWarning(lcArchive) << "data is not a keyed archive";
        return {};
    }
    // A missing version reads as 0 and is refused like any other unknown version.
    if (envelope[kVersionKey].toInteger() != kVersion) {
        qCWarning(lcArchive) << "keyed archive of unknown version" << envelope[kVersionKey].toInteger();
        return {};
    }
    // The root may be any value, including nothing, as archived from nullptr.
    return ArchiveValue::fromCbor(envelope[kRootKey]);
}

} // namespace platform
