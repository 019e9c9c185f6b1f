/*
 * Tests keyed archiving, in which records write and read their fields by key through `Archiver`
 * and `Unarchiver` under a class name. Nested record pointers and lists become nested objects, and
 * a root can also be an array of mixed values. The tests check round trips, that empty fields keep
 * their keys, and that reading gives nothing for null roots, damaged, truncated or versioned data,
 * another class, or a reader that throws. The last test shows that values of another kind read as
 * empty or converted.
 */
#include "platform/KeyedArchiver.h"

#include <QCborValue>
#include <QColor>
#include <QLoggingCategory>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using platform::ArchiveValue;
using platform::Archiver;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Unarchiver;

namespace {

// A stop of a route: the shape of a small model record.
struct Stop {
    qint64 sid = 0;
    QString title;
    QPointF pt;
    bool visit = false;

    // The class name is stored with the object; reading it back as another record type gives
    // nothing.
    static QString archiveClassName() { return QStringLiteral("Stop"); }
    void encodeWithCoder(Archiver& coder) const
    {
        coder.encode("sid", sid);
        coder.encode("title", title);
        coder.encode("pt", pt);
        coder.encode("visit", visit);
    }
    // The keys must match those written in `encodeWithCoder`; a missing or differently typed value
    // reads as empty rather than failing.
    void initWithCoder(const Unarchiver& coder)
    {
        sid = coder.decodeInteger("sid");
        title = coder.decodeString("title");
        pt = coder.decodePoint("pt");
        visit = coder.decodeBool("visit");
    }
};

struct Route {
    QString name;
    double length = 0;
    QDateTime made;
    QByteArray blob;
    QImage picture;
    std::shared_ptr<Stop> start;
    QList<std::shared_ptr<Stop>> stops;

    static QString archiveClassName() { return QStringLiteral("Route"); }
    void encodeWithCoder(Archiver& coder) const
    {
        coder.encode("name", name);
        coder.encode("length", length);
        coder.encode("made", made);
        coder.encode("blob", blob);
        coder.encode("picture", picture);
        // A pointer is written as a nested object, and a null pointer as nothing.
        coder.encode("start", start);
        coder.encode("stops", stops);
    }
    void initWithCoder(const Unarchiver& coder)
    {
        name = coder.decodeString("name");
        length = coder.decodeDouble("length");
        made = coder.decodeDate("made");
        blob = coder.decodeData("blob");
        picture = coder.decodeImage("picture");
        start = coder.decodeObject<Stop>("start");
        stops = coder.decodeObjects<Stop>("stops");
    }
};

// A record whose reading fails, as a model reader may throw.
struct Fragile {
    static QString archiveClassName() { return QStringLiteral("Fragile"); }
    void encodeWithCoder(Archiver& coder) const { coder.encode("x", 1); }
    // Always throws, so the test can check that a failing reader yields a null result instead of
    // propagating.
    void initWithCoder(const Unarchiver&) { throw std::runtime_error("bad value"); }
};

std::shared_ptr<Stop> stop(qint64 sid, const QString& title, QPointF pt, bool visit = false)
{
    auto s = std::make_shared<Stop>();
    s->sid = sid;
    s->title = title;
    s->pt = pt;
    s->visit = visit;
    return s;
}

Route sampleRoute()
{
    Route r;
    // Non-Latin text, milliseconds and a leading zero byte check that strings, dates and binary
    // data come back whole. The explicit length 3 keeps the zero byte.
    r.name = QStringLiteral("恐龙之路");
    r.length = 12.75;
    r.made = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 250), QTimeZone::utc());
    r.blob = QByteArray("\x00\x10\x20", 3);
    r.picture = QImage(4, 3, QImage::Format_ARGB32);
    r.picture.fill(QColor(10, 200, 30));
    r.start = stop(1, "入口", {1520.5, 980});
    r.stops = {stop(2, "A", {1, 2}, true), stop(3, "B", {3, 4})};
    return r;
}

} // namespace

TEST(KeyedArchiver, ObjectRoundTripsWithNestedObjectsAndExposesItsKeySet)
{
    const Route original = sampleRoute();
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(original);

    const ArchiveValue root = KeyedUnarchiver::unarchiveRootWithData(data);
    EXPECT_EQ(root.className(), "Route");
    // The keys are listed in the order they were encoded.
    EXPECT_EQ(root.objectKeys(), (QStringList{"name", "length", "made", "blob", "picture", "start", "stops"}));

    const auto back = KeyedUnarchiver::unarchiveObjectWithData<Route>(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, original.name);
    EXPECT_DOUBLE_EQ(back->length, 12.75);
    EXPECT_EQ(back->made, original.made);
    EXPECT_EQ(back->blob, original.blob);
    EXPECT_EQ(back->picture.size(), QSize(4, 3));
    // The fill is fully opaque, so the colour survives exactly.
    EXPECT_EQ(back->picture.pixelColor(2, 1), QColor(10, 200, 30));
    ASSERT_TRUE(back->start);
    EXPECT_EQ(back->start->pt, QPointF(1520.5, 980));
    ASSERT_EQ(back->stops.size(), 2);
    EXPECT_EQ(back->stops[0]->sid, 2);
    EXPECT_TRUE(back->stops[0]->visit);
    EXPECT_EQ(back->stops[1]->title, "B");
    EXPECT_EQ(back->stops[1]->pt, QPointF(3, 4));
}

TEST(KeyedArchiver, EmptyPropertiesKeepTheirKeysAndReadBackEmpty)
{
    // A default `Route` still writes all seven keys, with empty values.
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Route());
    const ArchiveValue root = KeyedUnarchiver::unarchiveRootWithData(data);
    EXPECT_EQ(root.objectKeys().size(), 7);
    Unarchiver coder(root);
    EXPECT_TRUE(coder.containsKey("start"));
    EXPECT_FALSE(coder.containsKey("nonexistent"));
    // A null pointer field reads as nothing, an empty string as null, and an unset date as
    // invalid.
    EXPECT_TRUE(coder.decodeValue("start").isNothing());
    EXPECT_TRUE(coder.decodeString("name").isNull());
    EXPECT_FALSE(coder.decodeDate("made").isValid());

    const auto back = KeyedUnarchiver::unarchiveObjectWithData<Route>(data);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->start);
    EXPECT_TRUE(back->stops.isEmpty());
    EXPECT_TRUE(back->picture.isNull());
}

TEST(KeyedArchiver, HeterogeneousRootArrayRoundTrips)
{
    // [path points, title, stops]: a shown route as the map stores it.
    const QList<std::shared_ptr<Stop>> path{stop(10, "p1", {1, 1}), stop(11, "p2", {2, 2})};
    const QList<std::shared_ptr<Stop>> stops{stop(20, "s1", {5, 5})};
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue::fromArray(
        {ArchiveValue::fromObjects(path), ArchiveValue::fromString("热门路线"), ArchiveValue::fromObjects(stops)}));

    const QList<ArchiveValue> entries = KeyedUnarchiver::unarchiveRootWithData(data).toArray();
    ASSERT_EQ(entries.size(), 3);
    const auto pathBack = entries[0].toObjects<Stop>();
    ASSERT_EQ(pathBack.size(), 2);
    EXPECT_EQ(pathBack[1]->title, "p2");
    EXPECT_EQ(entries[1].toString(), "热门路线");
    // The second template argument chooses the container the records are collected into.
    const auto stopsBack = entries[2].toObjects<Stop, std::vector<std::shared_ptr<Stop>>>();
    ASSERT_EQ(stopsBack.size(), 1u);
    EXPECT_EQ(stopsBack[0]->sid, 20);
}

TEST(KeyedArchiver, ArchiveOfNothingDecodesAsNothing)
{
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(nullptr);
    // Even nothing produces a non-empty archive, which reads back as nothing, as does a null
    // record pointer.
    EXPECT_FALSE(data.isEmpty());
    EXPECT_TRUE(KeyedUnarchiver::unarchiveRootWithData(data).isNothing());
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData<Route>(data), nullptr);
    EXPECT_TRUE(KeyedUnarchiver::unarchiveRootWithData(
                    KeyedArchiver::archivedDataWithRootObject(std::shared_ptr<Stop>()))
                    .isNothing());
}

TEST(KeyedArchiver, CorruptTruncatedOrForeignDataDecodesAsNothing)
{
    const QByteArray good = KeyedArchiver::archivedDataWithRootObject(sampleRoute());
    ASSERT_TRUE(KeyedUnarchiver::unarchiveObjectWithData<Route>(good));

    QByteArray wrongVersion = good;
    {
        // Rewriting `$version` in the outer CBOR map leaves a well-formed archive whose only fault
        // is its version.
        QCborMap envelope = QCborValue::fromCbor(good).toMap();
        envelope.insert(QStringLiteral("$version"), 99);
        wrongVersion = QCborValue(envelope).toCbor();
    }
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("not an archive at all")},
        {"random bytes", QByteArray("\xff\x00\xa3\x17\x99", 5)},
        {"plain CBOR map", QCborValue(QCborMap{{QStringLiteral("a"), 1}}).toCbor()},
        {"unknown version", wrongVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(KeyedUnarchiver::unarchiveRootWithData(c.data).isNothing());
        EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData<Route>(c.data), nullptr);
    }
    // Every truncation of a good archive (quietly: one warning each).
    QLoggingCategory::setFilterRules(QStringLiteral("museum.platform.archive.warning=false"));
    // Every prefix, from 0 bytes up to one short of the whole, must fail. The filter rule mutes
    // the warning each failure logs, and is cleared afterward.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const auto back = KeyedUnarchiver::unarchiveObjectWithData<Route>(good.left(n));
        EXPECT_EQ(back, nullptr) << "prefix of " << n << " bytes";
    }
    QLoggingCategory::setFilterRules(QString());
}

TEST(KeyedArchiver, ObjectOfAnotherClassOrFailingToReadGivesNothing)
{
    const QByteArray stopData = KeyedArchiver::archivedDataWithRootObject(stop(1, "a", {}));
    // The stored class name is "Stop", so reading it as `Route` gives nothing while reading it as
    // `Stop` works.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData<Route>(stopData), nullptr);
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData<Stop>(stopData));

    const QByteArray fragile = KeyedArchiver::archivedDataWithRootObject(Fragile());
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData<Fragile>(fragile), nullptr);
}

TEST(KeyedArchiver, ValuesOfAnotherKindReadAsEmpty)
{
    Archiver coder("Any");
    coder.encode("text", "12");
    coder.encode("number", 7);
    coder.encode("flag", true);
    coder.encode("variant", QVariant(QVariantList{1, "x"}));
    Unarchiver in(coder.result());
    // Text is not parsed as a number, so "12" gives 0; `true` reads as 1, and a number read as a
    // string is empty. The list's int comes back as `qint64`.
    EXPECT_EQ(in.decodeInteger("text"), 0);
    EXPECT_EQ(in.decodeString("number"), QString());
    EXPECT_EQ(in.decodeInteger("flag"), 1);
    EXPECT_TRUE(in.decodeImage("text").isNull());
    EXPECT_EQ(in.decodePoint("number"), QPointF());
    EXPECT_FALSE(in.decodeObject<Stop>("number"));
    EXPECT_EQ(in.decodeVariant("variant"), QVariant(QVariantList{qint64(1), "x"}));
}
