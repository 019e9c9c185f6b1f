/*
 * Answers the guide's museum requests from JSON data files kept in memory. load() reads eleven
 * data files into a fresh Data and swaps it in only when every file could be read, so a failed
 * reload keeps the previous state. handle() takes each request under one mutex: pictures, films
 * and pages are served straight from the path, and everything else goes through a static route
 * table whose handlers read and change Data. Handlers report unreadable input by throwing BadParam
 * and refusals by throwing Refused, and handle() turns both into JSON failure replies with HTTP
 * status 200. Seeded times are stored relative to now, so the demo data always looks current.
 */
#include "MuseumStore.h"

#include "PictureMaker.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>

namespace museumserver {
namespace {

using Obj = QJsonObject;
using Arr = QJsonArray;

// A query or form value that does not read as what the path needs.
struct BadParam {
    // The name of the offending parameter or path segment; handle() puts it into the reply's
    // message, so it should match the name the guide sent.
    QString name;
};
// A refusal the guide shows to the visitor ("msg" with a refusing code).
struct Refused {
    // The reply code to send: -1 for most refusals, -2 where the guide tells a soft refusal apart
    // (wrong answer, already praised, not a member).
    int code;
    QString msg;
};

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Local date. Seeded bookings, tours and film runs store day offsets from it, so they keep their
// place relative to the day the demo is run.
QDate today() { return QDate::currentDate(); }
QString dayText(const QDate& date) { return date.toString(kDay); }
QString stampText(const QDateTime& time) { return time.toString(kStamp); }
qint64 millis(const QDateTime& time) { return time.toMSecsSinceEpoch(); }
// Seeded posts, replies and messages store their age in minutes instead of a timestamp. Each call
// measures from the current clock, so the same record reads a little older on every request.
QDateTime minutesAgo(const QJsonValue& minutes) { return QDateTime::currentDateTime().addSecs(-60 * minutes.toInteger()); }

// Truncates to int; used for small enumerations such as floor types, channels and ids, which all
// fit.
int toInt(const QJsonValue& value) { return static_cast<int>(value.toInteger()); }

// Hex MD5 of the bytes. It serves as the ETag of a picture and as the cache's stamp of a drawn
// one.
QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Uses the C locale so day and month names stay English whatever the system locale is. The time is
// converted to UTC, as the literal GMT suffix requires.
QString httpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

// Reads an If-Modified-Since value in the same format httpDate() writes. The result is marked UTC
// so it compares correctly with loadTime, which is also UTC; an unreadable text returns an invalid
// QDateTime.
QDateTime parseHttpDate(const QString& text)
{
    QDateTime time = QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (time.isValid()) {
        time.setTimeZone(QTimeZone::utc());
    }
    return time;
}

// Surrounding spaces are allowed. An empty or non-numeric text fails and leaves *out unchanged, so
// callers must look at the return value.
bool readInteger(const QString& text, qint64* out)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (ok) *out = value;
    return ok;
}

// Query and form values of one request; form values win over query values
// of the same name (posts carry their data in the form).
class Params {
public:
    // Starts from the query and then overwrites it with every form entry. A name present in both
    // ends up with the form's value.
    Params(const QMap<QString, QString>& query, const QMap<QString, QString>& form) : m_values(query)
    {
        for (auto it = form.begin(); it != form.end(); ++it) m_values.insert(it.key(), it.value());
    }
    // True even for an empty value. Handlers that must tell "sent but empty" apart from "not sent"
    // use this; the rest use filled().
    bool has(const QString& name) const { return m_values.contains(name); }
    // Blank means missing or only whitespace. The fallback overloads and the optional filters
    // depend on this test.
    bool filled(const QString& name) const { return !m_values.value(name).trimmed().isEmpty(); }
    QString text(const QString& name) const { return m_values.value(name); }
    // A required integer. A missing name reads as an empty string, which fails readInteger, so a
    // missing parameter gives the same parameter-error reply as a malformed one.
    qint64 integer(const QString& name) const
    {
        qint64 value = 0;
        if (!readInteger(m_values.value(name), &value)) throw BadParam{name};
        return value;
    }
    qint64 integer(const QString& name, qint64 fallback) const
    {
        // The fallback applies only to a blank value. A value such as "abc" still throws BadParam,
        // so bad input is never silently replaced by the default.
        return filled(name) ? integer(name) : fallback;
    }
    double real(const QString& name, double fallback) const
    {
        if (!filled(name)) return fallback;
        bool ok = false;
        const double value = m_values.value(name).trimmed().toDouble(&ok);
        // NaN and infinities are refused along with unreadable text, so coordinates that reach
        // std::hypot and the path builder are always finite.
        if (!ok || !std::isfinite(value)) throw BadParam{name};
        return value;
    }
    QDate date(const QString& name) const
    {
        // Strict yyyy-MM-dd: the format asks for two-digit months and days, so a one-digit month
        // makes the date invalid and throws BadParam.
        const QDate value = QDate::fromString(m_values.value(name).trimmed(), kDay);
        if (!value.isValid()) throw BadParam{name};
        return value;
    }

private:
    QMap<QString, QString> m_values;
};

// Reads a path segment (a "*" match) as an integer. `what` is only the name reported in the
// parameter-error reply.
qint64 segmentId(const QString& segment, const QString& what)
{
    qint64 value = 0;
    if (!readInteger(segment, &value)) throw BadParam{what};
    return value;
}

// Cuts one page out of a full list. A page below 1 becomes 1 and a page size below 1 becomes 20.
// "total" always counts the whole list, not just the page.
Obj pageOf(const Arr& all, qint64 page, qint64 pageSize)
{
    if (page < 1) page = 1;
    if (pageSize < 1) pageSize = 20;
    Arr data;
    // Pages past the end are empty. The test comes before any product, so a
    // huge page number or size from the query cannot overflow into a long loop.
    const qint64 count = all.size();
    // Ceiling division. With 45 items and page size 20 this gives 2 + 1 = 3 pages: page 3 returns
    // items 40 to 44, and page 4 returns an empty "data".
    const qint64 pages = count == 0 ? 0 : (count - 1) / pageSize + 1;
    if (page <= pages) {
        const qint64 first = (page - 1) * pageSize;
        // The inner min bounds the step by the count, so first + step cannot overflow even when
        // the page size comes from the query as a huge value.
        const qint64 last = std::min(count, first + std::min(pageSize, count));
        for (qint64 i = first; i < last; ++i) data.append(all.at(i));
    }
    Obj result;
    result["total"] = all.size();
    result["pagesize"] = pageSize;
    result["currentpage"] = page;
    result["data"] = data;
    return result;
}

// Used by every keyword search, so matching ignores case for Latin letters.
bool containsFolded(const QString& haystack, const QString& needle)
{
    return haystack.contains(needle, Qt::CaseInsensitive);
}

// "a:b" key for the QSet and QHash fields of Data. The order differs by field (group:user,
// user:post, user:question, user:sheet, user:task), so callers must pass the ids in the order that
// field uses.
QString userKey(qint64 a, qint64 b) { return QString::number(a) + ':' + QString::number(b); }

} // namespace

// ---------------------------------------------------------------------------

struct MuseumStore::Data {
    // Absolute path; film and media lookups in handle() resolve "media/..." under it.
    QString dataDir;
    // Absolute path where uploads are written and read back. load() creates it.
    QString uploadDir;
    // UTC time of the last load, with milliseconds cut off. It is sent as Last-Modified on every
    // picture and compared with If-Modified-Since.
    QDateTime loadTime;

    // The lists below are copied from the data files. Handlers find records by linear scan, so a
    // record's position in a list has no meaning beyond iteration order.
    std::vector<Obj> accounts;
    Arr floors;
    std::vector<Obj> points;
    // Keyed by the point id the video belongs to, not by a video id of its own.
    QHash<int, Obj> videos;
    // Point ids that are public facilities. Floor point lists leave them out, and the
    // nearest-facility route lists only them.
    QSet<int> facilities;
    std::vector<Obj> exhibits;
    std::vector<Obj> specimens;
    std::vector<Obj> groups;
    Arr extinctions;
    Obj personTypes;
    std::vector<Obj> places;
    std::vector<Obj> films;
    std::vector<Obj> activities;
    std::vector<Obj> bookings;
    std::vector<Obj> interestGroups;
    QSet<QString> memberships;          // "group:user"
    Arr subjects;
    Obj experts;
    std::vector<Obj> posts;
    std::vector<Obj> replies;
    QSet<QString> praisedPosts;         // "user:post"
    std::vector<Obj> sheets;
    std::vector<Obj> rankings;
    QHash<QString, Obj> answers;        // "user:question"
    QHash<QString, Obj> finishedSheets; // "user:sheet"
    std::vector<Obj> themes;
    std::vector<Obj> tasks;
    std::vector<Obj> gameRecords;
    QHash<QString, qint64> gameStarts;  // "user:task" -> ms
    std::vector<Obj> recommendRoutes;
    Arr praiseRouteStops;
    std::vector<Obj> customRoutes;
    std::vector<Obj> tours;
    Obj messageSets;
    Obj version;

    // Picture or film path to the caption drawn on it. Only paths listed here can be drawn, so a
    // request for any other unknown picture gets 404.
    QHash<QString, QString> pictureCaptions;
    struct Cached {
        QByteArray bytes;
        QString etag;
    };
    // Drawn pictures by path, with their MD5. It lives in Data, so load() and reset start with an
    // empty cache and pictures are redrawn after a reload.
    QHash<QString, Cached> pictureCache;
    // load() sets it one above the highest id found in the accounts, bookings, posts, replies and
    // custom routes (and at least 10001).
    qint64 nextId = 1;  // one counter for every record made at run time

    // ---- lookups -----------------------------------------------------------
    template <typename Pred>
    static const Obj* find(const std::vector<Obj>& list, Pred pred)
    {
        for (const Obj& item : list)
            if (pred(item)) return &item;
        return nullptr;
    }
    template <typename Pred>
    static Obj* findMutable(std::vector<Obj>& list, Pred pred)
    {
        for (Obj& item : list)
            if (pred(item)) return &item;
        return nullptr;
    }
    static const Obj* byId(const std::vector<Obj>& list, qint64 id)
    {
        // Compares the "id" field as an integer, so a record whose id was written as a string in
        // the data never matches.
        return find(list, [id](const Obj& o) { return o.value("id").toInteger() == id; });
    }
    static Obj* byIdMutable(std::vector<Obj>& list, qint64 id)
    {
        return findMutable(list, [id](const Obj& o) { return o.value("id").toInteger() == id; });
    }
    const Obj* account(qint64 id) const { return byId(accounts, id); }
    const Obj& requireAccount(qint64 id) const
    {
        // Handlers call this before any write tied to a visitor. An unknown id, including the 0 of
        // a logged-out guide, stops the handler with a -1 login refusal.
        const Obj* user = account(id);
        if (!user) throw Refused{-1, QStringLiteral("请先登录")};
        return *user;
    }
    const Obj* point(qint64 id) const { return byId(points, id); }
    const Obj* exhibit(qint64 id) const { return byId(exhibits, id); }
    Obj floorByType(int type) const
    {
        // Matches the floor's "type", which is the number points use in their "floor" field.
        // Returns an empty object when no floor has that type, and every field read from it is
        // then empty.
        for (const QJsonValue& value : floors)
            if (toInt(value.toObject().value("type")) == type) return value.toObject();
        return {};
    }

    // ---- records as the guide reads them ----------------------------------
    Obj pointEntry(const Obj& p, qint64 userId) const
    {
        // Renames fields for the guide: relationId becomes relationshipId, and x and y become
        // pointX and pointY. Optional keys are copied only when the point has them.
        Obj o;
        o["id"] = p.value("id");
        o["title"] = p.value("title");
        o["relevanceName"] = p.value("relevanceName");
        o["icon"] = p.value("icon");
        o["type"] = p.value("type");
        if (p.contains("relationId")) o["relationshipId"] = p.value("relationId");
        if (p.contains("gameTaskId")) o["gameTaskId "] = p.value("gameTaskId");
        o["praise"] = p.value("praise");
        o["pointX"] = p.value("x");
        o["pointY"] = p.value("y");
        const qint64 id = p.value("id").toInteger();
        // A visitor has visited a point once any tour of theirs names it. A userId of 0 (no
        // visitor named) never counts as visited and skips the scan.
        const bool visited = userId > 0 && std::any_of(tours.begin(), tours.end(), [&](const Obj& t) {
            return t.value("userId").toInteger() == userId && t.value("pointId").toInteger() == id;
        });
        o["visit"] = visited;
        o["positionType"] = p.value("positionType");
        return o;
    }

    Obj exhibitSearchEntry(const Obj& e) const
    {
        Obj o;
        o["eid"] = e.value("id");
        o["name"] = e.value("name");
        o["latinName"] = e.value("latinName");
        o["icon"] = e.value("icon");
        o["haveStory"] = e.value("haveStory");
        o["relation"] = e.value("relation");
        return o;
    }

    // Copies the listed fields as they are, so a field missing from the data goes out as null.
    // infoId is added only for the single-exhibit reply.
    Obj exhibitDetailEntry(const Obj& e, bool withInfoId) const
    {
        Obj o;
        o["eid"] = e.value("id");
        for (const char* key : {"name", "latinName", "icon", "summary", "age", "gathering", "code", "englishName",
                                "popularName", "pics", "tname", "taxonomic"})
            o[key] = e.value(key);
        o["erid"] = e.value("erid");
        if (e.contains("specimenId")) o["sid"] = e.value("specimenId");
        if (withInfoId) o["infoId"] = e.value("infoId");
        return o;
    }

    Obj specimenEntry(const Obj& s) const
    {
        // Unlike the exhibit entries, only the keys the specimen has are copied, so a missing
        // field is absent from the reply rather than null.
        Obj o;
        for (const char* key : {"id", "specimenName", "specimenIcon", "specimenIntroduction", "specimenType",
                                "lookVideo", "lookVideoAr", "lookPics", "studyPics"})
            if (s.contains(key)) o[key] = s.value(key);
        return o;
    }

    const Obj* place(qint64 id) const { return byId(places, id); }

    // ---- time of bookings ---------------------------------------------------
    QString bookingDate(const Obj& b) const
    {
        // A booking made at run time stores its date. A seeded one stores dayOffset from today, so
        // it keeps the same distance from the current day.
        if (b.contains("date")) return b.value("date").toString();
        return dayText(today().addDays(b.value("dayOffset").toInteger()));
    }

    // Time slotList: ids 10000 + film * 10 + n and 20000 + activity * 10 + n.
    struct Slot {
        // Derived id; see slotsOf() for the numbering.
        qint64 id = 0;
        int type = 0;  // 0 film, 1 activity
        // Points into the films or activities vector and is valid only while that vector is
        // unchanged.
        const Obj* item = nullptr;
        QString time;
        // True for times taken from "groupTimes"; the date query reports them with isGroup.
        bool group = false;
    };
    // Numbers the item's times first, then its group times. A film with id 3, two times and one
    // group time gets slots 10030, 10031 and 10032, and the last of them is a group slot.
    std::vector<Slot> slotsOf(const Obj& item, int type) const
    {
        std::vector<Slot> slotList;
        // Films count from 10000 and activities from 20000. Seeded bookings in load() rebuild the
        // same ids from timeIndex, so both must keep this formula.
        const qint64 base = (type == 0 ? 10000 : 20000) + item.value("id").toInteger() * 10;
        int n = 0;
        for (const QJsonValue& time : item.value("times").toArray())
            slotList.push_back({base + n++, type, &item, time.toString(), false});
        for (const QJsonValue& time : item.value("groupTimes").toArray())
            slotList.push_back({base + n++, type, &item, time.toString(), true});
        return slotList;
    }
    bool findSlot(qint64 id, Slot* out) const
    {
        // Rebuilds every item's slots for each lookup. The data is small, and this keeps slot ids
        // fully derived from the items with nothing stored.
        for (int type : {0, 1})
            for (const Obj& item : (type == 0 ? films : activities))
                for (const Slot& slot : slotsOf(item, type))
                    if (slot.id == id) {
                        *out = slot;
                        return true;
                    }
        return false;
    }
    const Obj* bookable(int type, qint64 id) const { return byId(type == 0 ? films : activities, id); }
    // Bounds come from startOffset and endOffset relative to today. Films run on every day in
    // range; activities also need the date's weekday to be listed.
    bool offeredOn(const Obj& item, int type, const QDate& date) const
    {
        const QDate first = today().addDays(item.value("startOffset").toInteger());
        const QDate last = today().addDays(item.value("endOffset").toInteger());
        if (date < first || date > last) return false;
        if (type == 0) return true;
        for (const QJsonValue& day : item.value("weekdays").toArray())
            if (toInt(day) == date.dayOfWeek()) return true;
        return false;
    }
    qint64 bookedCount(qint64 slotId, const QString& date) const
    {
        qint64 count = 0;
        for (const Obj& b : bookings)
            if (b.value("scheduleId").toInteger() == slotId && bookingDate(b) == date) count += b.value("num").toInteger();
        return count;
    }
    qint64 bookedTotal(int type, qint64 id) const
    {
        qint64 count = 0;
        for (const Obj& b : bookings)
            if (toInt(b.value("type")) == type && b.value("cId").toInteger() == id) count += b.value("num").toInteger();
        return count;
    }
    QString slotTime(const Obj& booking) const
    {
        Slot slot;
        // Empty when the slot no longer exists, for example after the item's times changed in the
        // data.
        return findSlot(booking.value("scheduleId").toInteger(), &slot) ? slot.time : QString();
    }
    Obj bookingEntry(const Obj& b) const
    {
        const int type = toInt(b.value("type"));
        const Obj* item = bookable(type, b.value("cId").toInteger());
        const Obj* where = item ? place(item->value("placeId").toInteger()) : nullptr;
        Obj o;
        o["id"] = b.value("id");
        o["scheduleId"] = b.value("scheduleId");
        o["type"] = type;
        o["cId"] = b.value("cId");
        // Films carry "name" and activities "title". Both are sent as "name", and null when the
        // item is gone.
        o["name"] = item ? item->value(type == 0 ? "name" : "title") : QJsonValue();
        o["address"] = where ? where->value("name") : QJsonValue();
        o["bookCode"] = b.value("code");
        o["bookNum"] = b.value("num");
        o["bookDate"] = bookingDate(b);
        o["beginTime"] = slotTime(b);
        o["check"] = b.value("check").toBool();
        return o;
    }

    // ---- community ----------------------------------------------------------
    static const QHash<QString, int>& channelPaths()
    {
        // Path prefix to the channel number stored in each post's "channel". Channel 5 is not
        // listed: comments made under app/sharing/exhibit store it, and the complaint list (6)
        // also gathers channels 4 and 5.
        static const QHash<QString, int> paths{{"app/community/interestgroup", 1}, {"app/community/activityparty", 2},
                                               {"app/community/specialist", 3},    {"app/complain/takingphoto", 4},
                                               {"app/community/complain", 6},      {"app/community/exhibit", 55}};
        return paths;
    }
    void putAuthor(Obj& o, qint64 userId, const char* idKey, const char* nameKey, const char* portraitKey) const
    {
        // The id is always written. Name and portrait are added only when the account exists, so a
        // post by a removed account keeps its author id without a name.
        o[idKey] = userId;
        if (const Obj* user = account(userId)) {
            o[nameKey] = user->value("nickname");
            o[portraitKey] = user->value("portrait");
        }
    }
    QDateTime recordTime(const Obj& record) const
    {
        // Records made at run time carry createdMs. Seeded ones are aged with minutesAgo, so the
        // two kinds sort together on one timeline.
        if (record.contains("createdMs")) return QDateTime::fromMSecsSinceEpoch(record.value("createdMs").toInteger());
        return minutesAgo(record.value("minutesAgo"));
    }
    std::vector<const Obj*> repliesOf(qint64 postId) const
    {
        std::vector<const Obj*> list;
        for (const Obj& r : replies)
            if (r.value("postId").toInteger() == postId) list.push_back(&r);
        // Oldest first, so a post's thread reads in order and back() is the newest reply.
        std::sort(list.begin(), list.end(), [this](const Obj* a, const Obj* b) { return recordTime(*a) < recordTime(*b); });
        return list;
    }
    Obj postEntry(const Obj& p, bool detail) const
    {
        Obj o;
        o["id"] = p.value("id");
        const QDateTime time = recordTime(p);
        o["postDate"] = stampText(time);
        // List entries carry the millisecond time as well; the detail reply has only the text
        // date.
        if (!detail) o["createTime"] = millis(time);
        putAuthor(o, p.value("userId").toInteger(), "postUserId", "postUserName", "postPortrait");
        o["postContent"] = p.value("content");
        o["pics"] = p.value("pics");
        o["title"] = p.value("title");
        o["browseNum"] = p.value("browseNum");
        o["praiseNum"] = p.value("praiseNum");
        o["isEssence"] = p.value("isEssence").toBool();
        o["isHot"] = p.value("isHot").toBool();
        const auto list = repliesOf(p.value("id").toInteger());
        // Counts every reply of the post. The newest reply's author and date are added only when
        // there is one.
        o["replyTotal"] = static_cast<qint64>(list.size());
        if (!list.empty()) {
            const Obj* last = list.back();
            o["replyUserId"] = last->value("userId");
            if (const Obj* user = account(last->value("userId").toInteger())) o["replyUserName"] = user->value("nickname");
            o["replyDate"] = stampText(recordTime(*last));
        }
        if (p.contains("groupId")) o["groupId"] = p.value("groupId");
        o["type"] = p.value("channel");
        if (p.contains("entityType")) {
            o["entityType"] = p.value("entityType");
            o["entityId"] = p.value("entityId");
        }
        return o;
    }
    Obj replyEntry(const Obj& r) const
    {
        Obj o;
        o["id"] = r.value("id");
        // The same id under a second key; the visitor's reply list and replyDetail look a post up
        // by it.
        o["replyId"] = r.value("id");
        o["createTime"] = millis(recordTime(r));
        putAuthor(o, r.value("userId").toInteger(), "userId", "userName", "portrait");
        o["replyContent"] = r.value("content");
        o["replyDate"] = stampText(recordTime(r));
        o["isCorrect"] = r.value("isCorrect");
        const Obj* post = byId(posts, r.value("postId").toInteger());
        if (post) {
            o["type"] = post->value("channel");
            o["title"] = post->value("title");
        }
        return o;
    }
    Obj commentEntry(const Obj& p) const
    {
        Obj o;
        o["id"] = p.value("id");
        o["createTime"] = millis(recordTime(p));
        putAuthor(o, p.value("userId").toInteger(), "userId", "userName", "portrait");
        o["content"] = p.value("content");
        o["replyDate"] = stampText(recordTime(p));
        o["type"] = p.value("channel");
        o["entityType"] = p.value("entityType");
        o["entityId"] = p.value("entityId");
        o["praiseNum"] = p.value("praiseNum");
        return o;
    }
    Arr newestFirst(std::vector<const Obj*> list, const std::function<Obj(const Obj&)>& entry) const
    {
        // Pinned ("stick") records come first and then newest first. stable_sort keeps the data's
        // order among records with equal times.
        std::stable_sort(list.begin(), list.end(), [this](const Obj* a, const Obj* b) {
            const bool stickA = a->value("stick").toBool(), stickB = b->value("stick").toBool();
            if (stickA != stickB) return stickA;
            return recordTime(*a) > recordTime(*b);
        });
        Arr out;
        for (const Obj* item : list) out.append(entry(*item));
        return out;
    }
    // Key order is group:user, the same as in load() and join.
    bool member(qint64 groupId, qint64 userId) const { return memberships.contains(userKey(groupId, userId)); }

    // ---- routes -------------------------------------------------------------
    struct Spot {
        int floor;
        double x, y;
    };
    // Builds the path as a list of corner points. Each move goes down to the corridor line, along
    // it, then up to the stop; a floor change first walks to the current floor's stairs and
    // continues from the next floor's stairs.
    Arr pathThrough(Spot from, const std::vector<Spot>& stops) const
    {
        // Every floor shares this y for its main corridor, so all horizontal travel happens along
        // it.
        constexpr double corridorY = 1860;
        Arr path;
        auto add = [&path](int floor, double x, double y) {
            // Skips a corner equal to the previous one, so a start or stop already on the corridor
            // adds no zero-length step.
            if (!path.isEmpty()) {
                const Obj last = path.last().toObject();
                if (toInt(last.value("fCode")) == floor && last.value("x").toDouble() == x && last.value("y").toDouble() == y)
                    return;
            }
            Obj o;
            o["fCode"] = floor;
            o["x"] = x;
            o["y"] = y;
            path.append(o);
        };
        Spot at = from;
        add(at.floor, at.x, at.y);
        for (const Spot& stop : stops) {
            // Example: from (floor 1, 100, 500) to (floor 2, 300, 200), with stairs at (50, 1900)
            // on floor 1 and (60, 1900) on floor 2, this adds (1, 100, 1860), (1, 50, 1900) and
            // (2, 60, 1900), then the loop goes on from the floor-2 stairs.
            if (stop.floor != at.floor) {
                const Arr stairs = floorByType(at.floor).value("stairs").toArray();
                add(at.floor, at.x, corridorY);
                add(at.floor, stairs.at(0).toDouble(), stairs.at(1).toDouble());
                const Arr next = floorByType(stop.floor).value("stairs").toArray();
                at = {stop.floor, next.at(0).toDouble(), next.at(1).toDouble()};
                add(at.floor, at.x, at.y);
            }
            // On one floor, from (100, 500) to (900, 400) the path is (100, 500), (100, 1860),
            // (900, 1860), (900, 400).
            add(at.floor, at.x, corridorY);
            add(at.floor, stop.x, corridorY);
            add(stop.floor, stop.x, stop.y);
            at = stop;
        }
        return path;
    }
    Spot spotOf(const Obj& p) const { return {toInt(p.value("floor")), p.value("x").toDouble(), p.value("y").toDouble()}; }
    // Unknown point ids are dropped. The first point found becomes the start, and an empty result
    // goes out when none is found.
    Arr pathOfPoints(const Arr& pointIds) const
    {
        std::vector<Spot> stops;
        for (const QJsonValue& id : pointIds)
            if (const Obj* p = point(id.toInteger())) stops.push_back(spotOf(*p));
        if (stops.empty()) return {};
        const Spot first = stops.front();
        stops.erase(stops.begin());
        return pathThrough(first, stops);
    }

    // ---- study --------------------------------------------------------------
    const Obj* sheet(qint64 id) const { return byId(sheets, id); }
    // An unanswered question adds nothing: QHash::value returns an empty object, whose score reads
    // as 0.
    qint64 sheetScore(qint64 userId, const Obj& s) const
    {
        qint64 total = 0;
        for (const QJsonValue& q : s.value("questions").toArray()) {
            const Obj answer = answers.value(userKey(userId, q.toObject().value("id").toInteger()));
            total += answer.value("score").toInteger();
        }
        return total;
    }
    qint64 sheetTime(qint64 userId, const Obj& s) const
    {
        qint64 total = 0;
        for (const QJsonValue& q : s.value("questions").toArray())
            total += answers.value(userKey(userId, q.toObject().value("id").toInteger())).value("usedTime").toInteger();
        return total;
    }
    // Ranking rows of one sheet (or of all sheets with id 0): the seeded
    // visitors plus every account that finished a sheet.
    Arr rankingRows(qint64 sheetId) const
    {
        struct Row {
            QString name;
            qint64 score = 0, usedTime = 0, dateMs = 0;
        };
        // Keyed by display name, so a seeded visitor and an account with the same nickname merge
        // into one row, and their scores and times add up.
        QMap<QString, Row> rows;
        for (const Obj& r : rankings) {
            if (sheetId > 0 && r.value("sheetId").toInteger() != sheetId) continue;
            Row& row = rows[r.value("userName").toString()];
            row.name = r.value("userName").toString();
            row.score += r.value("score").toInteger();
            row.usedTime += r.value("usedTime").toInteger();
            // Seeded rows store daysAgo. The row's date is the latest of all its entries.
            row.dateMs = std::max(row.dateMs, millis(QDateTime::currentDateTime().addDays(-r.value("daysAgo").toInteger())));
        }
        for (auto it = finishedSheets.begin(); it != finishedSheets.end(); ++it) {
            // finishedSheets keys are "user:sheet", so section 0 is the account id and section 1
            // the sheet id.
            const qint64 userId = it.key().section(':', 0, 0).toLongLong();
            const qint64 sid = it.key().section(':', 1, 1).toLongLong();
            if (sheetId > 0 && sid != sheetId) continue;
            const Obj* user = account(userId);
            if (!user) continue;
            Row& row = rows[user->value("nickname").toString()];
            row.name = user->value("nickname").toString();
            row.score += it.value().value("score").toInteger();
            row.usedTime += it.value().value("usedTime").toInteger();
            row.dateMs = std::max(row.dateMs, it.value().value("dateMs").toInteger());
        }
        std::vector<Row> sorted;
        for (const Row& row : rows) sorted.push_back(row);
        // Higher score first, then less time, then name. Two rows with 80 points each, one at 100
        // s and one at 120 s, put the 100 s row first.
        std::sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
            if (a.score != b.score) return a.score > b.score;
            if (a.usedTime != b.usedTime) return a.usedTime < b.usedTime;
            return a.name < b.name;
        });
        Arr out;
        qint64 n = 1;
        for (const Row& row : sorted) {
            Obj o;
            // The "id" sent is the rank, starting at 1, not any record's id.
            o["id"] = n++;
            o["userName"] = row.name;
            o["score"] = row.score;
            o["usedTime"] = row.usedTime;
            o["date"] = row.dateMs;
            out.append(o);
        }
        return out;
    }
};

// ---------------------------------------------------------------------------

MuseumStore::MuseumStore() : d(std::make_unique<Data>()), m_pictures(std::make_unique<PictureMaker>()) {}
MuseumStore::~MuseumStore() = default;

// Code 1 marks success. "result" is left out when the value is undefined, which is how handlers
// answer with a message only.
QJsonObject MuseumStore::success(const QJsonValue& result, const QString& msg)
{
    QJsonObject o;
    o["code"] = 1;
    o["msg"] = msg;
    if (!result.isUndefined()) o["result"] = result;
    return o;
}

// A failure carries no "result"; handlers that need one (a wrong answer) add it afterwards.
QJsonObject MuseumStore::failure(int code, const QString& msg)
{
    QJsonObject o;
    o["code"] = code;
    o["msg"] = msg;
    return o;
}

namespace {

// Reads one file of the data folder. On failure *error names the file and why, and *out is left
// unchanged.
bool readJson(const QString& dir, const QString& name, QJsonObject* out, QString* error)
{
    QFile file(QDir(dir).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file.fileName());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A top-level array fails here as well, since every data file must hold an object.
    if (!doc.isObject()) {
        *error = QStringLiteral("%1: %2").arg(file.fileName(), parseError.errorString());
        return false;
    }
    *out = doc.object();
    return true;
}

// Items that are not objects become empty objects, so later lookups on them read as null or 0.
std::vector<QJsonObject> objects(const QJsonValue& value)
{
    std::vector<QJsonObject> list;
    for (const QJsonValue& item : value.toArray()) list.push_back(item.toObject());
    return list;
}

// Case-sensitive; only paths under upload/ made of plain characters and ending in jpg, png or gif
// count as pictures.
bool isPicturePath(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^upload/[A-Za-z0-9_/-]+\\.(jpg|png|gif)$"));
    return pattern.match(text).hasMatch();
}

bool isFilmPath(const QString& text)
{
    // The extension in any case: some films on the museum's server end in ".MP4".
    static const QRegularExpression pattern(QStringLiteral("^upload/video/[A-Za-z0-9_-]+\\.(mp4|m4v|mov|3gp)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

// Every picture and film path named anywhere in the data, with a caption taken from
// the record that names it.
void collectPictures(const QJsonValue& value, const QString& caption, QHash<QString, QString>* out)
{
    // Walks the whole JSON tree. An object's caption is its first non-empty field among name,
    // title, specimenName, nickname and value, checked in that order; otherwise it inherits the
    // caption of its parent.
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        QString own = caption;
        for (const char* key : {"name", "title", "specimenName", "nickname", "value"})
            if (o.value(key).isString() && !o.value(key).toString().isEmpty()) {
                own = o.value(key).toString();
                break;
            }
        for (auto it = o.begin(); it != o.end(); ++it) collectPictures(it.value(), own, out);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) collectPictures(item, caption, out);
    } else if (value.isString() && (isPicturePath(value.toString()) || isFilmPath(value.toString()))) {
        // The first caption found for a path is kept, so a picture named by several records shows
        // the caption of the one that comes first.
        if (!out->contains(value.toString())) out->insert(value.toString(), caption);
    }
}

} // namespace

// Holds the same mutex as handle(), so a reload never runs while a request is being answered.
bool MuseumStore::load(const QString& dataDir, const QString& uploadDir, QString* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Builds a complete new state before touching the current one. Any early return leaves the
    // previous data in place.
    auto data = std::make_unique<Data>();
    data->dataDir = QDir(dataDir).absolutePath();
    data->uploadDir = QDir(uploadDir).absolutePath();
    data->loadTime = QDateTime::currentDateTimeUtc();
    // HTTP dates carry whole seconds. Without the cut, an If-Modified-Since echoing Last-Modified
    // would parse to a time just before loadTime, and a 304 would never be sent.
    data->loadTime = data->loadTime.addMSecs(-data->loadTime.time().msec());

    QJsonObject floors, exhibits, accounts, booking, community, study, games, routes, visits, messages, version;
    const std::pair<const char*, QJsonObject*> files[] = {
        {"floors.json", &floors},     {"exhibits.json", &exhibits}, {"accounts.json", &accounts},
        {"booking.json", &booking},   {"community.json", &community}, {"study.json", &study},
        {"games.json", &games},       {"routes.json", &routes},     {"visits.json", &visits},
        {"messages.json", &messages}, {"version.json", &version}};
    // Every file is required. The first unreadable or non-object file ends the load with its
    // error.
    for (const auto& [name, target] : files)
        if (!readJson(dataDir, name, target, error)) return false;

    data->floors = floors.value("floors").toArray();
    data->points = objects(floors.value("points"));
    // A later video for the same point replaces an earlier one.
    for (const QJsonObject& video : objects(floors.value("videos"))) data->videos.insert(toInt(video.value("pointId")), video);
    for (const QJsonValue& id : floors.value("facilities").toArray()) data->facilities.insert(toInt(id));
    data->exhibits = objects(exhibits.value("exhibits"));
    data->specimens = objects(exhibits.value("specimens"));
    data->groups = objects(exhibits.value("groups"));
    data->extinctions = exhibits.value("extinctions").toArray();
    data->accounts = objects(accounts.value("accounts"));
    data->personTypes = booking.value("personTypes").toObject();
    data->places = objects(booking.value("places"));
    data->films = objects(booking.value("films"));
    data->activities = objects(booking.value("activities"));
    data->bookings = objects(booking.value("bookings"));
    // Seeded bookings name their time slot by its place in the day's times.
    for (QJsonObject& b : data->bookings)
        if (!b.contains("scheduleId"))
            b["scheduleId"] = (b.value("type").toInt() == 0 ? 10000 : 20000) + b.value("cId").toInteger() * 10 +
                              b.value("timeIndex").toInteger();
    data->interestGroups = objects(community.value("groups"));
    for (const QJsonObject& m : objects(community.value("memberships")))
        data->memberships.insert(userKey(m.value("groupId").toInteger(), m.value("userId").toInteger()));
    data->subjects = community.value("subjects").toArray();
    data->experts = community.value("experts").toObject();
    data->posts = objects(community.value("posts"));
    data->replies = objects(community.value("replies"));
    data->sheets = objects(study.value("sheets"));
    data->rankings = objects(study.value("rankings"));
    // Seeded answers store only the chosen answer. Their score is worked out here from the
    // matching question so that they rank like answers submitted at run time.
    for (const QJsonObject& a : objects(study.value("answers"))) {
        QJsonObject answer = a;
        const qint64 qid = a.value("questionId").toInteger();
        for (const QJsonObject& s : data->sheets)
            for (const QJsonValue& q : s.value("questions").toArray())
                if (q.toObject().value("id").toInteger() == qid)
                    answer["score"] = q.toObject().value("realanswer") == a.value("answer") ? q.toObject().value("score").toInteger() : 0;
        data->answers.insert(userKey(a.value("userId").toInteger(), qid), answer);
    }
    data->themes = objects(games.value("themes"));
    data->tasks = objects(games.value("tasks"));
    data->gameRecords = objects(games.value("records"));
    data->recommendRoutes = objects(routes.value("recommend"));
    data->praiseRouteStops = routes.value("praise").toObject().value("stops").toArray();
    data->customRoutes = objects(routes.value("custom"));
    data->tours = objects(visits.value("tours"));
    data->messageSets = messages.value("sets").toObject();
    data->version = version;

    // Ids made at run time start above every id of the data files.
    qint64 highest = 10000;
    // Only these five lists are scanned. Records of other kinds made at run time also draw from
    // nextId, so they start above these ids too.
    for (const auto* list : {&data->accounts, &data->bookings, &data->posts, &data->replies, &data->customRoutes})
        for (const QJsonObject& o : *list) highest = std::max(highest, o.value("id").toInteger());
    data->nextId = highest + 1;

    // Captions come only from these seven files; pictures named only in routes, visits, messages
    // or version are not drawn.
    for (const QJsonObject* source : {&floors, &exhibits, &accounts, &booking, &community, &study, &games})
        collectPictures(*source, QString(), &data->pictureCaptions);

    // Checked after all parsing, since path building and floor plans need at least one floor and
    // one point.
    if (data->points.empty() || data->floors.isEmpty()) {
        *error = QStringLiteral("the data files hold no floors or points");
        return false;
    }
    // Uploads are written here without further checks, so the folder must exist before the first
    // request.
    QDir().mkpath(data->uploadDir);
    // The swap is the only point where the served state changes.
    d = std::move(data);
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Built per request in handle() and given to the chosen handler.
struct Context {
    const ApiRequest& request;
    Params params;
    // In pattern order, so args[0] is the first "*" segment.
    QStringList args;  // the path segments matched by "*"
};

using Handler = std::function<QJsonObject(MuseumStore::Data&, Context&)>;

struct Route {
    QString method;
    // The pattern split on "/"; matches() compares it segment by segment.
    QStringList pattern;
    Handler handler;
};

// Shorthand for a success reply with the default message.
QJsonObject envelope(const QJsonValue& result) { return MuseumStore::success(result); }

// The handlers are lambdas over the Data they receive, holding no state of their own, so one table
// built once serves every request.
std::vector<Route> buildRoutes()
{
    using D = MuseumStore::Data;
    std::vector<Route> r;
    // Adding order matters only for ties: among routes with the same number of literal segments,
    // the one added first wins.
    auto add = [&r](const QString& method, const QString& pattern, Handler handler) {
        r.push_back({method, pattern.split('/'), std::move(handler)});
    };

    // ---- accounts ------------------------------------------------------------
    add("GET", "app/museum/accounts/login", [](D& d, Context& c) {
        const QString account = c.params.text("account").trimmed();
        const QString pwd = c.params.text("pwd").trimmed().toLower();
        const Obj* user = D::find(d.accounts, [&](const Obj& a) { return a.value("account").toString() == account; });
        // The empty-account test also refuses a login that would match an account stored with an
        // empty name.
        if (!user || account.isEmpty() || user->value("pwdMd5").toString() != pwd)
            throw Refused{-1, QStringLiteral("用户名或密码错误")};
        Obj o;
        o["uid"] = user->value("id");
        o["account"] = user->value("account");
        o["pwd"] = user->value("pwdMd5");
        o["nickname"] = user->value("nickname");
        o["portrait"] = user->value("portrait");
        o["mail"] = user->value("mail");
        o["mobile"] = user->value("mobile");
        o["type"] = user->value("type");
        // The community points, which a found hunt target raises.
        o["score"] = user->value("score").toInteger();
        return envelope(o);
    });
    // The password must arrive as a 32-digit MD5 hex, which is stored as sent. Plain text is
    // refused with the same message as a missing field.
    add("POST", "app/museum/accounts/register", [](D& d, Context& c) {
        const QString account = c.params.text("account").trimmed();
        const QString pwd = c.params.text("pwd").trimmed().toLower();
        static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
        if (account.isEmpty() || !md5.match(pwd).hasMatch()) throw Refused{-1, QStringLiteral("请填写用户名和密码")};
        if (D::find(d.accounts, [&](const Obj& a) { return a.value("account").toString() == account; }))
            throw Refused{-1, QStringLiteral("该用户名已被注册")};
        Obj user;
        // Draws from the shared counter, so the new id never equals any seeded account, booking,
        // post, reply or custom route id.
        user["id"] = d.nextId++;
        user["account"] = account;
        user["pwdMd5"] = pwd;
        user["nickname"] = c.params.text("nickname");
        user["portrait"] = c.params.text("portrait");
        user["mail"] = c.params.text("mail");
        user["mobile"] = c.params.text("mobile");
        user["type"] = 1;
        user["score"] = 0;
        d.accounts.push_back(user);
        Obj result;
        result["uid"] = user.value("id");
        return MuseumStore::success(result, QStringLiteral("注册成功"));
    });
    // Updates only the account named in the path; a non-numeric segment gives a userId parameter
    // error.
    add("POST", "app/museum/accounts/*/update", [](D& d, Context& c) {
        Obj* user = D::byIdMutable(d.accounts, segmentId(c.args[0], "userId"));
        if (!user) throw Refused{-1, QStringLiteral("用户不存在")};
        // has(), not filled(): sending a field empty clears it, while leaving it out keeps the old
        // value.
        for (const char* key : {"mail", "mobile", "nickname"})
            if (c.params.has(key)) (*user)[key] = c.params.text(key);
        // An empty portrait means the upload failed: keep the one there is.
        if (c.params.filled("portrait")) (*user)["portrait"] = c.params.text("portrait");
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("修改成功"));
    });
    add("POST", "app/museum/accounts/*/changePwd", [](D& d, Context& c) {
        Obj* user = D::byIdMutable(d.accounts, segmentId(c.args[0], "userId"));
        if (!user) throw Refused{-1, QStringLiteral("用户不存在")};
        // The old password is checked before the new one is read, so a wrong old password is
        // refused even when the new one is malformed.
        if (user->value("pwdMd5").toString() != c.params.text("srcPwd").trimmed().toLower())
            throw Refused{-1, QStringLiteral("原密码错误")};
        static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
        const QString fresh = c.params.text("newPwd").trimmed().toLower();
        // A malformed new password is a parameter error rather than a refusal, so its reply names
        // newPwd.
        if (!md5.match(fresh).hasMatch()) throw BadParam{"newPwd"};
        (*user)["pwdMd5"] = fresh;
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("密码修改成功"));
    });
    // Looks the account up by the name in the path, not by id. Apart from checking that it exists,
    // the store is left unchanged.
    add("GET", "app/museum/accounts/*/getPassword", [](D& d, Context& c) {
        const QString account = c.args[0];
        const Obj* user = D::find(d.accounts, [&](const Obj& a) { return a.value("account").toString() == account; });
        if (!user) throw Refused{-1, QStringLiteral("该用户不存在")};
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("新密码已发送到您的注册邮箱"));
    });
    // Records a visit of a point for a visitor; pointEntry() later reports the point as visited.
    add("POST", "app/museum/accounts/tours", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        const qint64 pointId = c.params.integer("infoId");
        if (!d.point(pointId)) throw Refused{-1, QStringLiteral("信息点不存在")};
        Obj tour;
        tour["id"] = d.nextId++;
        tour["userId"] = userId;
        tour["pointId"] = pointId;
        tour["date"] = dayText(today());
        // Seconds precision; the tour list shows this time as it is.
        tour["time"] = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        d.tours.push_back(tour);
        return envelope(QJsonValue::Undefined);
    });
    // Lists one visitor's tours on one date. Seeded tours carry dayOffset instead of a date, in
    // the same way as bookings.
    add("GET", "app/museum/accounts/tours", [](D& d, Context& c) {
        const QString date = dayText(c.params.date("date"));
        const qint64 userId = c.params.integer("userId");
        Arr list;
        qint64 n = 1;
        for (const Obj& t : d.tours) {
            const QString day = t.contains("date") ? t.value("date").toString()
                                                   : dayText(today().addDays(t.value("dayOffset").toInteger()));
            if (t.value("userId").toInteger() != userId || day != date) continue;
            const Obj* p = d.point(t.value("pointId").toInteger());
            if (!p) continue;
            Obj o;
            // Seeded tours may lack an id. They then get their position among this visitor's
            // listed tours (1, 2, ...), counted after the filters.
            o["id"] = t.contains("id") ? t.value("id") : QJsonValue(n);
            ++n;
            o["type"] = p->value("type");
            o["name"] = p->value("title");
            o["titlePic"] = p->value("icon");
            o["time"] = t.value("time");
            list.append(o);
        }
        return envelope(list);
    });

    // ---- information points ----------------------------------------------------
    add("GET", "app/museum/floors/*/pointinfos", [](D& d, Context& c) {
        // Only floors 1 to 5 exist; any other number is a parameter error rather than an empty
        // list.
        const qint64 floor = segmentId(c.args[0], "floor");
        if (floor < 1 || floor > 5) throw BadParam{"floor"};
        // Optional: without it no point reads as visited.
        const qint64 userId = c.params.integer("userId", 0);
        Arr list;
        for (const Obj& p : d.points)
            if (p.value("floor").toInteger() == floor && !d.facilities.contains(toInt(p.value("id"))))
                list.append(d.pointEntry(p, userId));
        return envelope(list);
    });
    add("GET", "app/museum/informationPoints/*/*/position", [](D& d, Context& c) {
        const qint64 type = segmentId(c.args[0], "type");
        const qint64 id = segmentId(c.args[1], "id");
        Obj o;
        // Booking places are asked by the film (7) or activity (5) they show;
        // a place's own point (a route stop, a search hit) by its point id.
        const Obj* p = d.point(id);
        // A point id that is itself of the asked type is answered with that point's own position,
        // even for types 5 and 7.
        const bool placePoint = p && toInt(p->value("type")) == type;
        const Obj* where = nullptr;
        // Types 7 and 5 name a film or an activity by its id. Their position is the place where it
        // is shown, or nothing when the item or place is missing.
        if ((type == 7 || type == 5) && !placePoint) {
            if (const Obj* item = d.bookable(type == 7 ? 0 : 1, id)) where = d.place(item->value("placeId").toInteger());
            if (where) {
                o["x"] = where->value("x");
                o["y"] = where->value("y");
                o["floorCode"] = where->value("floor");
            }
        } else if (p) {
            o["x"] = p->value("x");
            o["y"] = p->value("y");
            o["floorCode"] = p->value("floor");
        }
        // An empty position is sent as a success without "result", not as an empty object.
        return envelope(o.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(o));
    });
    // Counts each call, with no limit per visitor, and returns the new total.
    add("POST", "app/museum/pointinfos/*/praise", [](D& d, Context& c) {
        Obj* p = D::byIdMutable(d.points, segmentId(c.args[0], "id"));
        if (!p) throw Refused{-1, QStringLiteral("信息点不存在")};
        (*p)["praise"] = p->value("praise").toInteger() + 1;
        return envelope(p->value("praise"));
    });
    add("GET", "app/museum/pointinfos/*/praise", [](D& d, Context& c) {
        const Obj* p = d.point(segmentId(c.args[0], "id"));
        if (!p) throw Refused{-1, QStringLiteral("信息点不存在")};
        return envelope(p->value("praise"));
    });
    // For GET pointinfos/2/praise this pattern ties with the praise route (four literals each).
    // The praise route was added first, so it wins there.
    add("GET", "app/museum/pointinfos/2/*", [](D& d, Context& c) {
        const int id = static_cast<int>(segmentId(c.args[0], "id"));
        if (!d.videos.contains(id)) throw Refused{-1, QStringLiteral("视频不存在")};
        const Obj video = d.videos.value(id);
        Obj o;
        o["id"] = id;
        o["title"] = video.value("title");
        o["icon"] = video.value("icon");
        // The page link uses the host the request came in on, so it works from wherever the guide
        // reached the server.
        const QString host = c.request.host.isEmpty() ? QStringLiteral("127.0.0.1") : c.request.host;
        o["url"] = QStringLiteral("http://%1/museum/pages/video/%2.html").arg(host).arg(id);
        return envelope(o);
    });
    add("GET", "app/museum/pointinfos/0/*", [](D& d, Context& c) {
        const Obj* p = d.point(segmentId(c.args[0], "id"));
        // Only a point of type 0 leads to a specimen, through its relationId. Any other point, or
        // a missing one, gives the same refusal.
        const Obj* s = p && toInt(p->value("type")) == 0 ? D::byId(d.specimens, p->value("relationId").toInteger()) : nullptr;
        if (!s) throw Refused{-1, QStringLiteral("标本不存在")};
        return envelope(d.specimenEntry(*s));
    });

    // ---- exhibits ----------------------------------------------------------------
    add("GET", "app/museum/exhibits/searchKeyword", [](D& d, Context& c) {
        const QString key = c.params.text("key").trimmed();
        Arr list;
        for (const Obj& e : d.exhibits) {
            bool hit = key.isEmpty();
            for (const char* field : {"name", "latinName", "englishName", "popularName", "code"})
                hit = hit || containsFolded(e.value(field).toString(), key);
            if (hit) list.append(d.exhibitSearchEntry(e));
        }
        return envelope(list);
    });
    add("GET", "app/museum/exhibits/exhibitGroup/*/exhibitList", [](D& d, Context& c) {
        const Obj* g = D::byId(d.groups, segmentId(c.args[0], "groupId"));
        if (!g) throw Refused{-1, QStringLiteral("展品组不存在")};
        Arr list;
        for (const QJsonValue& id : g->value("exhibits").toArray())
            if (const Obj* e = d.exhibit(id.toInteger())) list.append(d.exhibitDetailEntry(*e, false));
        return envelope(list);
    });
    add("GET", "app/museum/exhibits/*/relationExhibits", [](D& d, Context& c) {
        const Obj* e = d.exhibit(segmentId(c.args[0], "id"));
        if (!e) throw Refused{-1, QStringLiteral("展品不存在")};
        Arr list;
        for (const QJsonValue& id : e->value("related").toArray())
            if (const Obj* other = d.exhibit(id.toInteger())) list.append(d.exhibitSearchEntry(*other));
        return envelope(list);
    });
    // A missing point gives an empty object rather than a refusal.
    add("GET", "app/museum/exhibits/*/position", [](D& d, Context& c) {
        const Obj* e = d.exhibit(segmentId(c.args[0], "id"));
        if (!e) throw Refused{-1, QStringLiteral("展品不存在")};
        const Obj* p = d.point(e->value("pointId").toInteger());
        Obj o;
        if (p) {
            o["id"] = p->value("id");
            o["floorCode"] = p->value("floor");
            o["x"] = p->value("x");
            o["y"] = p->value("y");
        }
        return envelope(o);
    });
    // Catches every exhibits/<id> path. The literal routes (searchKeyword, exhibitGroup/...) have
    // more fixed segments and win over it.
    add("GET", "app/museum/exhibits/*", [](D& d, Context& c) {
        const Obj* e = d.exhibit(segmentId(c.args[0], "id"));
        if (!e) throw Refused{-1, QStringLiteral("展品不存在")};
        return envelope(d.exhibitDetailEntry(*e, true));
    });
    // Served under "api/" rather than "app/", and returns the group's own fields instead of its
    // exhibits.
    add("GET", "api/museum/exhibits/exhibitGroup/*", [](D& d, Context& c) {
        const Obj* g = D::byId(d.groups, segmentId(c.args[0], "groupId"));
        if (!g) throw Refused{-1, QStringLiteral("展品组不存在")};
        Obj o;
        o["id"] = g->value("id");
        o["title"] = g->value("title");
        o["introduce"] = g->value("introduce");
        o["pic"] = g->value("pic");
        return envelope(o);
    });
    add("GET", "app/museum/specimens/*/portraits", [](D& d, Context& c) {
        const Obj* s = D::byId(d.specimens, segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("标本不存在")};
        Arr list;
        for (const QJsonValue& id : s->value("portraits").toArray())
            if (const Obj* e = d.exhibit(id.toInteger())) list.append(d.exhibitDetailEntry(*e, false));
        return envelope(list);
    });
    add("GET", "app/museum/specimens/*", [](D& d, Context& c) {
        const Obj* s = D::byId(d.specimens, segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("标本不存在")};
        return envelope(d.specimenEntry(*s));
    });
    // Sent as stored in the data file.
    add("GET", "bg/extinction", [](D& d, Context&) { return envelope(d.extinctions); });

    // ---- booking -------------------------------------------------------------------
    add("GET", "app/museum/book/personTypes", [](D& d, Context&) { return envelope(d.personTypes); });
    // Type 0 lists films and any other type activities, each only if offered on the date, paged as
    // pageOf() does.
    add("GET", "web/book/films/findFilmList", [](D& d, Context& c) {
        const qint64 type = c.params.integer("type");
        const QDate date = c.params.date("date");
        const qint64 page = c.params.integer("currentpage", 1);
        const qint64 size = c.params.integer("pagesize", 20);
        Arr list;
        const int kind = type == 0 ? 0 : 1;
        for (const Obj& item : (kind == 0 ? d.films : d.activities)) {
            if (!d.offeredOn(item, kind, date)) continue;
            Obj o;
            o["id"] = item.value("id");
            o["browseNum"] = item.value("browseNum");
            if (kind == 0) {
                o["name"] = item.value("name");
                o["image"] = item.value("image");
                o["length"] = item.value("length");
                o["introduction"] = item.value("introduction");
                // The total over all dates; the per-date count is in the date query.
                o["bookNum"] = d.bookedTotal(0, item.value("id").toInteger());
                o["filmPrompt"] = item.value("filmPrompt");
            } else {
                o["personTypes"] = item.value("personTypes");
                o["title"] = item.value("title");
                o["icon"] = item.value("icon");
                o["contents"] = item.value("contents");
                o["activityPrompt"] = item.value("activityPrompt");
            }
            list.append(o);
        }
        return envelope(pageOf(list, page, size));
    });
    // The slots of one item on one date. An unknown item or a day it is not offered gives an empty
    // list rather than a refusal.
    add("GET", "web/book/findFilmPoByDate", [](D& d, Context& c) {
        const qint64 id = c.params.integer("id");
        const qint64 type = c.params.integer("type");
        const QDate date = c.params.date("date");
        const int kind = type == 0 ? 0 : 1;
        const qint64 userId = c.params.integer("userId", 0);
        const Obj* item = d.bookable(kind, id);
        Arr list;
        if (item && d.offeredOn(*item, kind, date)) {
            const Obj* where = d.place(item->value("placeId").toInteger());
            for (const auto& slot : d.slotsOf(*item, kind)) {
                Obj o;
                o["id"] = slot.id;
                o["beginTime"] = slot.time;
                o["addressName"] = where ? where->value("name") : QJsonValue();
                o["cId"] = id;
                o["pointType"] = where ? where->value("pointType") : QJsonValue();
                // Seats already taken in this slot on this date.
                o["bookNum"] = d.bookedCount(slot.id, dayText(date));
                // The guide names no visitor here; a caller that does learns its own code.
                if (userId > 0)
                    for (const Obj& b : d.bookings)
                        if (b.value("userId").toInteger() == userId && b.value("scheduleId").toInteger() == slot.id &&
                            d.bookingDate(b) == dayText(date))
                            o["bookCode"] = b.value("code");
                // Only group slots carry the flag; the others leave it out.
                if (slot.group) o["isGroup"] = true;
                list.append(o);
            }
        }
        return envelope(list);
    });
    // Slot-independent details; releaseDate and endDate come from the item's day offsets relative
    // to today.
    add("GET", "web/book/findFilmPoById", [](D& d, Context& c) {
        const qint64 id = c.params.integer("id");
        const int kind = c.params.integer("type", 0) == 0 ? 0 : 1;
        const Obj* item = d.bookable(kind, id);
        if (!item) throw Refused{-1, kind == 0 ? QStringLiteral("影片不存在") : QStringLiteral("活动不存在")};
        const Obj* where = d.place(item->value("placeId").toInteger());
        const auto slotList = d.slotsOf(*item, kind);
        Obj o;
        o["id"] = id;
        o["cId"] = id;
        o["browseNum"] = item->value("browseNum");
        o["maxBookNum"] = item->value("maxBookNum");
        o["bookNum"] = d.bookedTotal(kind, id);
        o["address"] = where ? where->value("name") : QJsonValue();
        o["pointType"] = where ? where->value("pointType") : QJsonValue();
        const QString first = dayText(today().addDays(item->value("startOffset").toInteger()));
        const QString last = dayText(today().addDays(item->value("endOffset").toInteger()));
        if (kind == 0) {
            o["name"] = item->value("name");
            o["image"] = item->value("image");
            o["filemType"] = item->value("filmType");
            o["releaseDate"] = first;
            o["endDate"] = last;
            o["playBeginTime"] = slotList.empty() ? QString() : slotList.front().time;
            o["length"] = item->value("length");
            o["screenings"] = item->value("screenings");
            o["introduction"] = item->value("introduction");
        } else {
            // An activity is described by its first slot only, and scheduleId is null when it has
            // none.
            o["scheduleId"] = slotList.empty() ? QJsonValue() : QJsonValue(slotList.front().id);
            o["title"] = item->value("title");
            o["icon"] = item->value("icon");
            o["pics"] = item->value("pics");
            o["contents"] = item->value("contents");
            o["addressType"] = 1;
            o["activityDate"] = dayText(today());
            o["startDate"] = first;
            o["endDate"] = last;
            o["personType"] = item->value("personType");
            o["personTypes"] = item->value("personTypes");
        }
        // The visitor's latest booking of it, when the caller names a visitor
        // (the guide does not); the activity's booking day goes out as "bookdDate".
        if (const qint64 userId = c.params.integer("userId", 0); userId > 0) {
            const Obj* latest = nullptr;
            for (const Obj& b : d.bookings)
                if (b.value("userId").toInteger() == userId && toInt(b.value("type")) == kind && b.value("cId").toInteger() == id &&
                    (!latest || d.bookingDate(b) >= d.bookingDate(*latest)))
                    latest = &b;
            if (latest) {
                o["bookCode"] = latest->value("code");
                o[kind == 0 ? "bookDate" : "bookdDate"] = d.bookingDate(*latest);
                o["check"] = latest->value("check").toBool();
                o["bookId"] = latest->value("id");
            }
        }
        return envelope(o);
    });
    // Checks run in a fixed order: account, slot exists and is offered on the date, type fits,
    // party size, not yet started, no earlier booking of this visitor, capacity. The first that
    // fails gives the refusal.
    add("POST", "app/museum/book/preorder", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        const qint64 slotId = c.params.integer("scheduleId");
        const qint64 num = c.params.integer("num");
        const QDate date = c.params.date("date");
        MuseumStore::Data::Slot slot;
        if (!d.findSlot(slotId, &slot) || !d.offeredOn(*slot.item, slot.type, date))
            throw Refused{-1, QStringLiteral("该场次不存在")};
        // The type is optional. When sent, it must name the slot's kind (0 film, any other value
        // activity).
        if (c.params.filled("type") && (c.params.integer("type") == 0 ? 0 : 1) != slot.type)
            throw Refused{-1, QStringLiteral("该场次不存在")};
        if (num < 1 || num > 10) throw Refused{-1, QStringLiteral("预约人数应为1至10人")};
        // The slot's HH:mm on the booked date, in local time, compared with now; a session that
        // has already begun cannot be booked.
        const QDateTime start(date, QTime::fromString(slot.time, QStringLiteral("HH:mm")));
        if (start <= QDateTime::currentDateTime()) throw Refused{-1, QStringLiteral("该场次已开始，不能预约")};
        const QString day = dayText(date);
        // One booking per visitor, slot and date. The size of an earlier booking does not matter.
        for (const Obj& b : d.bookings)
            if (b.value("userId").toInteger() == userId && b.value("scheduleId").toInteger() == slotId && d.bookingDate(b) == day)
                throw Refused{-1, QStringLiteral("您已预约过该场次")};
        // Capacity counts people across all visitors. With maxBookNum 50 and 48 already booked, a
        // party of 3 makes 51 and is refused.
        if (d.bookedCount(slotId, day) + num > slot.item->value("maxBookNum").toInteger())
            throw Refused{-1, QStringLiteral("该场次已约满")};
        Obj b;
        b["id"] = d.nextId++;
        b["userId"] = userId;
        b["type"] = slot.type;
        b["cId"] = slot.item->value("id");
        b["scheduleId"] = slotId;
        b["date"] = day;
        b["num"] = num;
        // A random six-digit code from 100000 to 999999; the upper bound of bounded() is
        // exclusive.
        b["code"] = static_cast<qint64>(QRandomGenerator::global()->bounded(100000, 1000000));
        b["check"] = false;
        d.bookings.push_back(b);
        return MuseumStore::success(b.value("code"), QStringLiteral("预约成功"));
    });
    // Every booking of the visitor, past or coming.
    add("GET", "app/museum/book/*/bookList", [](D& d, Context& c) {
        const qint64 userId = segmentId(c.args[0], "userId");
        std::vector<const Obj*> mine;
        for (const Obj& b : d.bookings)
            if (b.value("userId").toInteger() == userId) mine.push_back(&b);
        std::sort(mine.begin(), mine.end(), [&d](const Obj* a, const Obj* b) {
            // Date text plus slot time compares correctly as a string because both are fixed-width
            // (yyyy-MM-dd then HH:mm).
            return d.bookingDate(*a) + d.slotTime(*a) < d.bookingDate(*b) + d.slotTime(*b);
        });
        Arr list;
        for (const Obj* b : mine) list.append(d.bookingEntry(*b));
        return envelope(list);
    });
    add("GET", "app/museum/book/*/mapDisplay", [](D& d, Context& c) {
        // The coming sessions of today on the floor; the request names no
        // visitor, so no booking code of anyone is given away.
        const qint64 floor = segmentId(c.args[0], "floor");
        Arr list;
        const QDate day = today();
        const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        for (int kind : {0, 1})
            for (const Obj& item : (kind == 0 ? d.films : d.activities)) {
                if (!d.offeredOn(item, kind, day)) continue;
                const Obj* where = d.place(item.value("placeId").toInteger());
                if (!where || where->value("floor").toInteger() != floor) continue;
                for (const auto& slot : d.slotsOf(item, kind)) {
                    // HH:mm texts compare correctly as strings. A slot starting at the current
                    // minute is still listed.
                    if (slot.time < now) continue;
                    Obj o;
                    o["id"] = slot.id;
                    o["scheduleId"] = slot.id;
                    o["type"] = kind;
                    o["cId"] = item.value("id");
                    o["name"] = item.value(kind == 0 ? "name" : "title");
                    o["address"] = where->value("name");
                    o["bookNum"] = d.bookedCount(slot.id, dayText(day));
                    o["bookDate"] = dayText(day);
                    o["beginTime"] = slot.time;
                    o["check"] = false;
                    o["x"] = where->value("x");
                    o["y"] = where->value("y");
                    list.append(o);
                }
            }
        return envelope(list);
    });
    // Only the visitor who made the booking can cancel it; another user id finds nothing and is
    // refused.
    add("POST", "app/museum/book/*/cancel", [](D& d, Context& c) {
        const qint64 bookingId = segmentId(c.args[0], "bookingId");
        const qint64 userId = c.params.integer("userId");
        const auto it = std::find_if(d.bookings.begin(), d.bookings.end(), [&](const Obj& b) {
            return b.value("id").toInteger() == bookingId && b.value("userId").toInteger() == userId;
        });
        if (it == d.bookings.end()) throw Refused{-1, QStringLiteral("预约不存在")};
        d.bookings.erase(it);
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("取消成功"));
    });
    // Counts every call and returns the new browse count; type 0 names a film, anything else an
    // activity.
    add("POST", "app/museum/book/browse", [](D& d, Context& c) {
        const qint64 id = c.params.integer("cId");
        const int kind = c.params.integer("type", 0) == 0 ? 0 : 1;
        Obj* item = D::byIdMutable(kind == 0 ? d.films : d.activities, id);
        if (!item) throw Refused{-1, QStringLiteral("项目不存在")};
        (*item)["browseNum"] = item->value("browseNum").toInteger() + 1;
        return envelope(item->value("browseNum"));
    });

    // ---- community -------------------------------------------------------------------
    add("GET", "app/community/interestgroup/*", [](D& d, Context& c) {
        // Only list 2 exists. Another number is refused, and a non-numeric segment is a parameter
        // error.
        if (segmentId(c.args[0], "list") != 2) throw Refused{-1, QStringLiteral("小组列表不存在")};
        Arr list;
        for (const Obj& g : d.interestGroups) {
            Obj o;
            for (const char* key : {"id", "name", "titlePic", "introduce", "vote"}) o[key] = g.value(key);
            // Seeded groups store daysAgo; the creation time is measured from now on each request.
            o["createTime"] = millis(QDateTime::currentDateTime().addDays(-g.value("daysAgo").toInteger()));
            d.putAuthor(o, g.value("creatorId").toInteger(), "userId", "creator", "portrait");
            std::vector<const Obj*> groupPosts;
            for (const Obj& p : d.posts)
                if (p.value("channel").toInteger() == 1 && p.value("groupId") == g.value("id")) groupPosts.push_back(&p);
            o["totalPostNum"] = static_cast<qint64>(groupPosts.size());
            if (!groupPosts.empty()) {
                // The newest post by recordTime supplies the last poster and date.
                const Obj* last = *std::max_element(groupPosts.begin(), groupPosts.end(), [&d](const Obj* a, const Obj* b) {
                    return d.recordTime(*a) < d.recordTime(*b);
                });
                o["lastUserId"] = last->value("userId");
                if (const Obj* u = d.account(last->value("userId").toInteger())) o["lastUserName"] = u->value("nickname");
                o["lastPostDate"] = stampText(d.recordTime(*last));
            }
            list.append(o);
        }
        return envelope(pageOf(list, c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
    });
    // Joining twice has no effect, since membership is a set.
    add("POST", "app/community/interestgroup/*/join", [](D& d, Context& c) {
        const qint64 groupId = segmentId(c.args[0], "groupId");
        if (!D::byId(d.interestGroups, groupId)) throw Refused{-1, QStringLiteral("小组不存在")};
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        d.memberships.insert(userKey(groupId, userId));
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("加入成功"));
    });
    // No account check. Leaving a group one is not in still answers success.
    add("POST", "app/community/interestgroup/*/exit", [](D& d, Context& c) {
        const qint64 groupId = segmentId(c.args[0], "groupId");
        const qint64 userId = c.params.integer("userId");
        d.memberships.remove(userKey(groupId, userId));
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("已退出小组"));
    });
    add("GET", "app/community/interestgroup/*/post/check", [](D& d, Context& c) {
        const qint64 groupId = segmentId(c.args[0], "groupId");
        const qint64 userId = c.params.integer("userId");
        // A non-member gets a -2 failure, not a -1 refusal.
        if (d.member(groupId, userId)) return envelope(true);
        Obj o = MuseumStore::failure(-2, QStringLiteral("您还不是该小组成员"));
        return o;
    });
    // No limit per visitor; each call adds one.
    add("POST", "app/community/interestgroup/*/vote", [](D& d, Context& c) {
        Obj* g = D::byIdMutable(d.interestGroups, segmentId(c.args[0], "groupId"));
        if (!g) throw Refused{-1, QStringLiteral("小组不存在")};
        (*g)["vote"] = g->value("vote").toInteger() + 1;
        return envelope(g->value("vote"));
    });
    add("GET", "app/community/specialist/subjects", [](D& d, Context&) { return envelope(d.subjects); });
    // Keyed by the segment text as sent; an unknown key gives an empty list.
    add("GET", "app/community/*/specialist", [](D& d, Context& c) {
        Obj o;
        o["data"] = d.experts.value(c.args[0]).toArray();
        return envelope(o);
    });

    // Lists, posts and replies of every channel family.
    for (auto it = D::channelPaths().begin(); it != D::channelPaths().end(); ++it) {
        const int channel = it.value();
        const QString base = it.key();
        // Lists the channel's posts, pinned first and then newest, paged.
        add("GET", base + "/posts", [channel](D& d, Context& c) {
            const Params& p = c.params;
            const qint64 page = p.integer("currentpage", 1);
            const qint64 size = p.integer("pagesize", 20);
            std::vector<const Obj*> list;
            for (const Obj& post : d.posts) {
                const int own = toInt(post.value("channel"));
                // The complaint list gathers snapshots, exhibit comments and complaints.
                const bool inChannel = channel == 6 ? (own == 4 || own == 5 || own == 6) : own == channel;
                if (!inChannel) continue;
                // Only the first applicable filter is used. A title search ignores userId, group
                // and stick, and a userId filter ignores the rest.
                if (p.filled("title") || p.has("title")) {
                    const QString key = p.text("title").trimmed();
                    if (!containsFolded(post.value("title").toString(), key) && !containsFolded(post.value("content").toString(), key))
                        continue;
                } else if (p.filled("userId")) {
                    if (post.value("userId").toInteger() != p.integer("userId")) continue;
                } else if (channel == 1 && p.filled("interestgroupId")) {
                    // With a group id this list returns only the group's pinned posts; the other
                    // posts come from the group's own posts route.
                    if (post.value("groupId").toInteger() != p.integer("interestgroupId") || !post.value("stick").toBool()) continue;
                } else if (channel == 2) {
                    // Channel 2 always splits on pinning: stick=1 lists pinned posts only,
                    // anything else unpinned only.
                    if (post.value("stick").toBool() != (p.integer("stick", 0) == 1)) continue;
                } else if (channel == 6 && p.filled("sourcetype")) {
                    // Narrows the combined complaint list to a single source channel.
                    if (post.value("channel").toInteger() != p.integer("sourcetype")) continue;
                } else if (channel == 3) {
                    // The subject filter and the catalog filter apply together: type 2 keeps
                    // essence posts and type 3 hot ones.
                    if (p.filled("subjectkey") && post.value("subjectKey").toString() != p.text("subjectkey")) continue;
                    const qint64 catalog = p.integer("type", 0);
                    if (catalog == 2 && !post.value("isEssence").toBool()) continue;
                    if (catalog == 3 && !post.value("isHot").toBool()) continue;
                }
                list.push_back(&post);
            }
            return envelope(pageOf(d.newestFirst(list, [&d](const Obj& o) { return d.postEntry(o, false); }), page, size));
        });
        // The post may belong to any channel; the prefix only selects the route.
        add("GET", base + "/*/replys", [](D& d, Context& c) {
            const qint64 postId = segmentId(c.args[0], "postId");
            if (!D::byId(d.posts, postId)) throw Refused{-1, QStringLiteral("帖子不存在")};
            Arr list;
            for (const Obj* r : d.repliesOf(postId)) list.append(d.replyEntry(*r));
            return envelope(pageOf(list, c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
        });
        // Replies are not counted per visitor. An empty or all-space content is refused, and the
        // text is stored trimmed.
        add("POST", base + "/*/reply", [](D& d, Context& c) {
            const qint64 postId = segmentId(c.args[0], "postId");
            if (!D::byId(d.posts, postId)) throw Refused{-1, QStringLiteral("帖子不存在")};
            const qint64 userId = c.params.integer("userId");
            d.requireAccount(userId);
            const QString content = c.params.text("replyContent").trimmed();
            if (content.isEmpty()) throw Refused{-1, QStringLiteral("回复内容不能为空")};
            Obj r;
            r["id"] = d.nextId++;
            r["postId"] = postId;
            r["userId"] = userId;
            r["content"] = content;
            // Stored as createdMs so recordTime() places the reply on the same timeline as seeded
            // ones.
            r["createdMs"] = QDateTime::currentMSecsSinceEpoch();
            r["isCorrect"] = 0;
            d.replies.push_back(r);
            return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("回复成功"));
        });
        // Shared by both post routes. A group id above 0 requires membership, and 0 means no
        // group.
        auto newPost = [channel](D& d, Context& c, qint64 groupId) {
            const qint64 userId = c.params.integer("userId");
            d.requireAccount(userId);
            if (groupId > 0 && !d.member(groupId, userId)) throw Refused{-1, QStringLiteral("请先加入该小组")};
            const QString content = c.params.text("postContent").trimmed();
            const QString title = c.params.text("title").trimmed();
            // A post needs a title or content, not both.
            if (content.isEmpty() && title.isEmpty()) throw Refused{-1, QStringLiteral("内容不能为空")};
            Obj p;
            p["id"] = d.nextId++;
            p["channel"] = channel;
            p["title"] = title;
            p["content"] = content;
            p["userId"] = userId;
            p["createdMs"] = QDateTime::currentMSecsSinceEpoch();
            Arr pics;
            // A comma-separated list of picture paths. Empty and all-space entries are dropped and
            // the rest are stored trimmed.
            for (const QString& path : c.params.text("pics").split(',', Qt::SkipEmptyParts))
                if (!path.trimmed().isEmpty()) pics.append(path.trimmed());
            p["pics"] = pics;
            p["browseNum"] = 0;
            p["praiseNum"] = 0;
            if (groupId > 0) p["groupId"] = groupId;
            // Kept only when sent; a non-numeric score is a parameter error.
            if (c.params.filled("score")) p["score"] = c.params.integer("score");
            d.posts.push_back(p);
            return MuseumStore::success(p.value("id"), QStringLiteral("发帖成功"));
        };
        // Interest groups post inside a group, so channel 1 gets group-scoped routes instead of a
        // plain "/post".
        if (channel == 1) {
            add("POST", base + "/*/post", [newPost](D& d, Context& c) {
                const qint64 groupId = segmentId(c.args[0], "groupId");
                if (!D::byId(d.interestGroups, groupId)) throw Refused{-1, QStringLiteral("小组不存在")};
                return newPost(d, c, groupId);
            });
            add("GET", base + "/*/posts", [](D& d, Context& c) {
                const qint64 groupId = segmentId(c.args[0], "groupId");
                const qint64 catalog = c.params.integer("type", 0);
                std::vector<const Obj*> list;
                for (const Obj& post : d.posts) {
                    if (post.value("channel").toInteger() != 1 || post.value("groupId").toInteger() != groupId) continue;
                    // Pinned posts are skipped here because the channel list with interestgroupId
                    // returns them.
                    if (post.value("stick").toBool()) continue;  // the pinned list carries those
                    if (catalog == 2 && !post.value("isEssence").toBool()) continue;
                    if (catalog == 3 && !post.value("isHot").toBool()) continue;
                    list.push_back(&post);
                }
                return envelope(pageOf(d.newestFirst(list, [&d](const Obj& o) { return d.postEntry(o, false); }),
                                       c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
            });
        } else {
            add("POST", base + "/post", [newPost](D& d, Context& c) { return newPost(d, c, 0); });
        }
    }
    // Comments on one entity (type defaults to 1), stored as channel-5 posts and sorted like
    // posts.
    add("GET", "app/sharing/exhibit/*/comment", [](D& d, Context& c) {
        const qint64 entityId = segmentId(c.args[0], "entityId");
        const qint64 type = c.params.integer("type", 1);
        std::vector<const Obj*> list;
        for (const Obj& post : d.posts)
            if (post.value("channel").toInteger() == 5 && post.value("entityId").toInteger() == entityId &&
                post.value("entityType").toInteger() == type)
                list.push_back(&post);
        return envelope(pageOf(d.newestFirst(list, [&d](const Obj& o) { return d.commentEntry(o); }),
                               c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
    });
    // Stores a comment as a channel-5 post. The complaint list of channel 6 therefore also shows
    // it.
    add("POST", "app/sharing/exhibit/*/comment", [](D& d, Context& c) {
        const qint64 entityId = segmentId(c.args[0], "entityId");
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        const QString content = c.params.text("content").trimmed();
        if (content.isEmpty()) throw Refused{-1, QStringLiteral("评论内容不能为空")};
        Obj p;
        p["id"] = d.nextId++;
        p["channel"] = 5;
        p["title"] = QString();
        p["content"] = content;
        p["userId"] = userId;
        p["createdMs"] = QDateTime::currentMSecsSinceEpoch();
        p["pics"] = Arr();
        p["browseNum"] = 0;
        p["praiseNum"] = 0;
        p["entityId"] = entityId;
        p["entityType"] = c.params.integer("type", 1);
        d.posts.push_back(p);
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("评论成功"));
    });
    // The visitor's posts across every channel, sorted like a channel list.
    add("GET", "app/community/posts", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        std::vector<const Obj*> list;
        for (const Obj& post : d.posts)
            if (post.value("userId").toInteger() == userId) list.push_back(&post);
        return envelope(pageOf(d.newestFirst(list, [&d](const Obj& o) { return d.postEntry(o, false); }),
                               c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
    });
    // Newest first by time only; replies have no pinning.
    add("GET", "app/community/replys", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        std::vector<const Obj*> list;
        for (const Obj& r : d.replies)
            if (r.value("userId").toInteger() == userId) list.push_back(&r);
        std::sort(list.begin(), list.end(), [&d](const Obj* a, const Obj* b) { return d.recordTime(*a) > d.recordTime(*b); });
        Arr entries;
        for (const Obj* r : list) entries.append(d.replyEntry(*r));
        return envelope(pageOf(entries, c.params.integer("currentpage", 1), c.params.integer("pagesize", 20)));
    });
    add("GET", "app/community/replyDetail", [](D& d, Context& c) {
        // Entries of the visitor's reply list carry the reply's id: their
        // detail is the post replied to.
        const qint64 id = c.params.integer("id");
        // A post id is tried first, and only when no post has the id is it read as a reply id.
        const Obj* post = D::byId(d.posts, id);
        if (!post)
            if (const Obj* r = D::byId(d.replies, id)) post = D::byId(d.posts, r->value("postId").toInteger());
        if (!post) throw Refused{-1, QStringLiteral("帖子不存在")};
        return envelope(d.postEntry(*post, true));
    });
    // Each delete route may remove posts of the listed channels only, so a post of another channel
    // is reported as not found.
    const std::pair<const char*, QList<int>> deletions[] = {
        {"interestPost", {1}}, {"specialistPost", {3}}, {"takingphotoPost", {4, 5, 6}}};
    for (const auto& [name, channels] : deletions) {
        const QList<int> allowed = channels;
        add("GET", QStringLiteral("web/cc/%1/*/delete").arg(QLatin1String(name)), [allowed](D& d, Context& c) {
            const qint64 id = segmentId(c.args[0], "postId");
            const qint64 userId = c.params.integer("userId");
            const auto it = std::find_if(d.posts.begin(), d.posts.end(), [&](const Obj& p) {
                // The id must belong to a post in the allowed channels; the owner is checked next.
                return p.value("id").toInteger() == id && allowed.contains(toInt(p.value("channel")));
            });
            if (it == d.posts.end()) throw Refused{-1, QStringLiteral("帖子不存在")};
            if (it->value("userId").toInteger() != userId) throw Refused{-1, QStringLiteral("只能删除自己的帖子")};
            d.posts.erase(it);
            // A deleted post's replies go with it, so no reply is left pointing at a missing post.
            d.replies.erase(std::remove_if(d.replies.begin(), d.replies.end(),
                                           [id](const Obj& r) { return r.value("postId").toInteger() == id; }),
                            d.replies.end());
            return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("删除成功"));
        });
    }
    // Reply deletion checks only the owner; all three routes can delete a reply of any channel.
    for (const char* name : {"interestReply", "specialistReply", "takingphotoReply"}) {
        add("GET", QStringLiteral("web/cc/%1/*/delete").arg(QLatin1String(name)), [](D& d, Context& c) {
            const qint64 id = segmentId(c.args[0], "replyId");
            const qint64 userId = c.params.integer("userId");
            const auto it = std::find_if(d.replies.begin(), d.replies.end(), [&](const Obj& r) { return r.value("id").toInteger() == id; });
            if (it == d.replies.end()) throw Refused{-1, QStringLiteral("回复不存在")};
            if (it->value("userId").toInteger() != userId) throw Refused{-1, QStringLiteral("只能删除自己的回复")};
            d.replies.erase(it);
            return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("删除成功"));
        });
    }
    add("POST", "app/community/praise", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        Obj* post = D::byIdMutable(d.posts, c.params.integer("postId"));
        if (!post) throw Refused{-1, QStringLiteral("帖子不存在")};
        const QString key = userKey(userId, post->value("id").toInteger());
        // One praise per visitor and post. A repeat is a -2 failure and leaves the count alone.
        if (d.praisedPosts.contains(key)) return MuseumStore::failure(-2, QStringLiteral("您已经赞过了"));
        d.praisedPosts.insert(key);
        (*post)["praiseNum"] = post->value("praiseNum").toInteger() + 1;
        return envelope(post->value("praiseNum"));
    });
    // Counts every call with no visitor check and returns the new count.
    add("POST", "app/community/brows", [](D& d, Context& c) {
        Obj* post = D::byIdMutable(d.posts, c.params.integer("postId"));
        if (!post) throw Refused{-1, QStringLiteral("帖子不存在")};
        (*post)["browseNum"] = post->value("browseNum").toInteger() + 1;
        return envelope(post->value("browseNum"));
    });

    // ---- routes -------------------------------------------------------------------
    add("GET", "app/museum/routes/searchKeyword", [](D& d, Context& c) {
        const QString keyword = c.params.text("keyword").trimmed();
        Arr list;
        // An empty keyword gives an empty list, unlike the exhibit search.
        if (!keyword.isEmpty())
            for (const Obj& p : d.points)
                if (containsFolded(p.value("title").toString(), keyword) || containsFolded(p.value("relevanceName").toString(), keyword))
                    list.append(d.pointEntry(p, 0));
        return envelope(list);
    });
    // Facilities of one floor, nearest first, measured as straight-line distance from (x, y),
    // which defaults to (0, 0).
    add("GET", "app/museum/routes/publics", [](D& d, Context& c) {
        const qint64 floor = c.params.integer("fCode");
        const double x = c.params.real("x", 0), y = c.params.real("y", 0);
        std::vector<const Obj*> list;
        for (const Obj& p : d.points)
            if (d.facilities.contains(toInt(p.value("id"))) && p.value("floor").toInteger() == floor) list.push_back(&p);
        // From (0, 0), a facility at (30, 40) is 50 away and sorts before one at (60, 0), which is
        // 60 away.
        std::sort(list.begin(), list.end(), [x, y](const Obj* a, const Obj* b) {
            return std::hypot(a->value("x").toDouble() - x, a->value("y").toDouble() - y) <
                   std::hypot(b->value("x").toDouble() - x, b->value("y").toDouble() - y);
        });
        Arr out;
        for (const Obj* p : list) out.append(d.pointEntry(*p, 0));
        return envelope(out);
    });
    // Stops whose point is missing are dropped from routeRooms.
    add("GET", "app/museum/routes/recommend", [](D& d, Context&) {
        Arr list;
        for (const Obj& route : d.recommendRoutes) {
            Obj o;
            o["id"] = route.value("id");
            o["title"] = route.value("title");
            o["introduction"] = route.value("introduction");
            Arr rooms;
            for (const QJsonValue& id : route.value("stops").toArray())
                if (const Obj* p = d.point(id.toInteger())) {
                    Obj stop;
                    stop["id"] = p->value("id");
                    stop["name"] = p->value("title");
                    stop["icon"] = p->value("icon");
                    stop["type"] = p->value("type");
                    rooms.append(stop);
                }
            o["routeRooms"] = rooms;
            list.append(o);
        }
        return envelope(list);
    });
    add("GET", "app/museum/routes/recommend/*", [](D& d, Context& c) {
        const Obj* route = D::byId(d.recommendRoutes, segmentId(c.args[0], "routeId"));
        if (!route) throw Refused{-1, QStringLiteral("路线不存在")};
        // The path starts at the route's first existing stop and visits the others in order.
        return envelope(d.pathOfPoints(route->value("stops").toArray()));
    });
    add("GET", "app/museum/routes/praise", [](D& d, Context&) {
        Arr list;
        for (const QJsonValue& id : d.praiseRouteStops)
            if (const Obj* p = d.point(id.toInteger())) {
                Obj o;
                o["id"] = p->value("id");
                o["name"] = p->value("title");
                o["icon"] = p->value("icon");
                o["praiseNum"] = p->value("praise");
                o["floorCode"] = p->value("floor");
                o["type"] = p->value("type");
                list.append(o);
            }
        return envelope(list);
    });
    // The same stops as the praise list, in the stored order.
    add("GET", "app/museum/routes/praise/guide", [](D& d, Context&) { return envelope(d.pathOfPoints(d.praiseRouteStops)); });
    // Where a computed path starts: the visitor's point, or the floor's stairs
    // when the guide has no position (x and y left out).
    auto startOf = [](D& d, const Params& p) {
        const qint64 floor = p.integer("fCode");
        if (floor < 1 || floor > 5) throw BadParam{"fCode"};
        double x = p.real("x", 0), y = p.real("y", 0);
        // (0, 0) counts as "no position". A visitor standing exactly at the origin is also moved
        // to the stairs.
        if (x == 0 && y == 0) {
            const Arr stairs = d.floorByType(static_cast<int>(floor)).value("stairs").toArray();
            x = stairs.at(0).toDouble();
            y = stairs.at(1).toDouble();
        }
        return MuseumStore::Data::Spot{static_cast<int>(floor), x, y};
    };
    // One-stop path from the start to the point named by cid.
    add("GET", "app/museum/routes/pathfinding", [startOf](D& d, Context& c) {
        const Obj* target = d.point(c.params.integer("cid"));
        if (!target) throw Refused{-1, QStringLiteral("目标点不存在")};
        return envelope(d.pathThrough(startOf(d, c.params), {d.spotOf(*target)}));
    });
    add("GET", "app/museum/routes/customroute", [startOf](D& d, Context& c) {
        std::vector<MuseumStore::Data::Spot> stops;
        // "routs" holds pairs like "0,12;0,40". Only the second number of each pair is used, as a
        // point id, and unknown ids are dropped.
        for (const QString& pair : c.params.text("routs").split(';', Qt::SkipEmptyParts)) {
            const QStringList parts = pair.split(',');
            // A pair without exactly one comma makes the whole request a parameter error.
            if (parts.size() != 2) throw BadParam{"routs"};
            if (const Obj* p = d.point(segmentId(parts[1], "routs"))) stops.push_back(d.spotOf(*p));
        }
        return envelope(d.pathThrough(startOf(d, c.params), stops));
    });
    // Saves the stops in the same "routs" format. A route with no existing stops is still saved.
    add("POST", "app/museum/routes/customroute", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        const qint64 owned = std::count_if(d.customRoutes.begin(), d.customRoutes.end(),
                                           [userId](const Obj& r) { return r.value("userId").toInteger() == userId; });
        // At most three saved routes per visitor; the fourth is refused before the stops are read.
        if (owned >= 3) throw Refused{-1, QStringLiteral("最多只能保存3条路线")};
        Arr stops;
        for (const QString& pair : c.params.text("routs").split(';', Qt::SkipEmptyParts)) {
            const QStringList parts = pair.split(',');
            if (parts.size() != 2) throw BadParam{"routs"};
            const qint64 id = segmentId(parts[1], "routs");
            if (d.point(id)) stops.append(id);
        }
        Obj route;
        route["id"] = d.nextId++;
        route["userId"] = userId;
        // A blank name gets the default title.
        route["title"] = c.params.text("routeName").trimmed().isEmpty() ? QStringLiteral("我的路线") : c.params.text("routeName").trimmed();
        route["createdMs"] = QDateTime::currentMSecsSinceEpoch();
        route["stops"] = stops;
        d.customRoutes.push_back(route);
        return MuseumStore::success(route.value("id"), QStringLiteral("保存成功"));
    });
    add("GET", "app/museum/routes/customroute/userlist/*", [](D& d, Context& c) {
        const qint64 userId = segmentId(c.args[0], "userId");
        Arr list;
        for (const Obj& route : d.customRoutes) {
            if (route.value("userId").toInteger() != userId) continue;
            Obj o;
            o["id"] = route.value("id");
            o["title"] = route.value("title");
            // Routes made at run time store createdMs; seeded ones store daysAgo.
            o["createDate"] = route.contains("createdMs")
                                  ? route.value("createdMs").toInteger()
                                  : millis(QDateTime::currentDateTime().addDays(-route.value("daysAgo").toInteger()));
            Arr stops;
            for (const QJsonValue& id : route.value("stops").toArray())
                if (const Obj* p = d.point(id.toInteger())) {
                    Obj stop;
                    stop["name"] = p->value("title");
                    stop["titlePic"] = p->value("icon");
                    stop["entityId"] = p->value("id");
                    stop["entityType"] = p->value("type");
                    stops.append(stop);
                }
            o["list"] = stops;
            list.append(o);
        }
        return envelope(list);
    });
    // Removes the route with that id.
    add("POST", "app/museum/routes/customroute/*", [](D& d, Context& c) {
        const qint64 id = segmentId(c.args[0], "routeId");
        const auto it = std::find_if(d.customRoutes.begin(), d.customRoutes.end(), [id](const Obj& r) { return r.value("id").toInteger() == id; });
        if (it == d.customRoutes.end()) throw Refused{-1, QStringLiteral("路线不存在")};
        d.customRoutes.erase(it);
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("删除成功"));
    });

    // ---- study ---------------------------------------------------------------------
    add("GET", "app/study", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId", 0);
        Arr list;
        for (const Obj& s : d.sheets) {
            Obj o;
            for (const char* key : {"id", "name", "icon", "knowledge", "bgpic"}) o[key] = s.value(key);
            // Without a visitor every score reads 0, and no userTime is sent.
            o["score"] = userId > 0 ? d.sheetScore(userId, s) : 0;
            const QString key = userKey(userId, s.value("id").toInteger());
            // userTime appears only for a finished sheet, taken from the finish snapshot.
            if (d.finishedSheets.contains(key)) o["userTime"] = d.finishedSheets.value(key).value("usedTime");
            list.append(o);
        }
        Obj result;
        result["data"] = list;
        return envelope(result);
    });
    add("GET", "app/study/*/questions", [](D& d, Context& c) {
        const Obj* s = d.sheet(segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("学习单不存在")};
        const qint64 userId = c.params.integer("userId", 0);
        Arr list;
        for (const QJsonValue& value : s->value("questions").toArray()) {
            const Obj q = value.toObject();
            Obj o;
            for (const char* key : {"id", "sort", "question", "realanswer", "answers"}) o[key] = q.value(key);
            const QString key = userKey(userId, q.value("id").toInteger());
            if (d.answers.contains(key)) o["myAnswer"] = d.answers.value(key).value("answer");
            // 1 once the visitor has any stored answer for the question, right or wrong.
            o["isFinished"] = d.answers.contains(key) ? 1 : 0;
            list.append(o);
        }
        Obj result;
        result["questions"] = list;
        return envelope(result);
    });
    // Sums over every sheet, or over one when id is sent. usedTime is included only if at least
    // one of them is finished.
    add("GET", "app/study/statistics", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        const qint64 sheetId = c.params.integer("id", 0);
        // A sheet has a time only once it is finished (the guide asks to
        // finish a fully answered sheet that has none).
        Obj o;
        qint64 score = 0, time = 0;
        bool finished = false;
        QString achievement;
        for (const Obj& s : d.sheets) {
            if (sheetId > 0 && s.value("id").toInteger() != sheetId) continue;
            score += d.sheetScore(userId, s);
            const Obj done = d.finishedSheets.value(userKey(userId, s.value("id").toInteger()));
            if (done.isEmpty()) continue;
            finished = true;
            time += done.value("usedTime").toInteger();
            // With several finished sheets, the achievement of the last one in data order is kept.
            achievement = done.value("achievement").toString();
        }
        if (sheetId > 0) o["id"] = sheetId;
        o["score"] = score;
        if (finished) o["usedTime"] = time;
        if (!achievement.isEmpty()) o["achievement"] = achievement;
        return envelope(o);
    });
    add("GET", "app/study/*/usedTimeList", [](D& d, Context& c) {
        const Obj* s = d.sheet(segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("学习单不存在")};
        const qint64 userId = c.params.integer("userId");
        Arr list;
        for (const QJsonValue& value : s->value("questions").toArray()) {
            const Obj q = value.toObject();
            const QString key = userKey(userId, q.value("id").toInteger());
            // Only answered questions are listed.
            if (!d.answers.contains(key)) continue;
            Obj o;
            o["id"] = q.value("id");
            o["sort"] = q.value("sort");
            o["usedTime"] = d.answers.value(key).value("usedTime");
            o["score"] = d.answers.value(key).value("score");
            list.append(o);
        }
        return envelope(list);
    });
    // Stores the answer whether right or wrong, replacing an earlier one, so a question can be
    // answered again.
    add("POST", "app/study/questions/*/submit", [](D& d, Context& c) {
        const qint64 questionId = segmentId(c.args[0], "questionId");
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        const qint64 usedTime = c.params.integer("usedTime", 0);
        // A negative time is a parameter error; a missing time counts as 0.
        if (usedTime < 0) throw BadParam{"usedTime"};
        for (const Obj& s : d.sheets)
            for (const QJsonValue& value : s.value("questions").toArray()) {
                const Obj q = value.toObject();
                if (q.value("id").toInteger() != questionId) continue;
                // Compared as trimmed text, so an answer must match realanswer exactly apart from
                // surrounding spaces.
                const bool right = q.value("realanswer").toString() == c.params.text("answer").trimmed();
                Obj answer;
                answer["answer"] = c.params.text("answer").trimmed();
                answer["usedTime"] = usedTime;
                answer["score"] = right ? q.value("score").toInteger() : 0;
                d.answers.insert(userKey(userId, questionId), answer);
                if (right) return MuseumStore::success(answer.value("score"), QStringLiteral("回答正确"));
                // A wrong answer is a -2 failure that still carries result 0.
                Obj wrong = MuseumStore::failure(-2, QStringLiteral("回答错误"));
                wrong["result"] = 0;
                return wrong;
            }
        // Reached only when no sheet holds the question id.
        throw Refused{-1, QStringLiteral("题目不存在")};
    });
    add("GET", "app/study/*/finished", [](D& d, Context& c) {
        const Obj* s = d.sheet(segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("学习单不存在")};
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        // Every question of the sheet needs a stored answer; right or wrong does not matter.
        for (const QJsonValue& q : s->value("questions").toArray())
            if (!d.answers.contains(userKey(userId, q.toObject().value("id").toInteger())))
                throw Refused{-1, QStringLiteral("还有题目没有回答")};
        Obj done;
        // Score and time are copied at this moment. Answers submitted later do not change the
        // finished record until the sheet is finished again.
        done["score"] = d.sheetScore(userId, *s);
        done["usedTime"] = d.sheetTime(userId, *s);
        done["achievement"] = s->value("achievement");
        done["dateMs"] = QDateTime::currentMSecsSinceEpoch();
        d.finishedSheets.insert(userKey(userId, s->value("id").toInteger()), done);
        return envelope(s->value("achievement"));
    });
    // Clears the visitor's answers to this sheet and its finished record, so it counts as not
    // started.
    add("GET", "app/study/*/reAnswer", [](D& d, Context& c) {
        const Obj* s = d.sheet(segmentId(c.args[0], "id"));
        if (!s) throw Refused{-1, QStringLiteral("学习单不存在")};
        const qint64 userId = c.params.integer("userId");
        for (const QJsonValue& q : s->value("questions").toArray())
            d.answers.remove(userKey(userId, q.toObject().value("id").toInteger()));
        d.finishedSheets.remove(userKey(userId, s->value("id").toInteger()));
        return envelope(QJsonValue::Undefined);
    });
    add("GET", "app/study/rankingList", [](D& d, Context& c) {
        Obj result;
        // An id of 0, or none, ranks the totals of all sheets.
        result["data"] = d.rankingRows(c.params.integer("id", 0));
        return envelope(result);
    });
    add("GET", "app/study/myRankingInfo", [](D& d, Context& c) {
        // Logged-out visitors are refused; the reply is about the visitor's own row.
        const Obj& user = d.requireAccount(c.params.integer("userId"));
        const qint64 sheetId = c.params.integer("id", 0);
        const Arr rows = d.rankingRows(sheetId);
        Obj o;
        o["userName"] = user.value("nickname");
        // Defaults for a visitor with no row; "ranking" is sent only when a row is found.
        o["score"] = 0;
        o["usedTime"] = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const Obj row = rows.at(i).toObject();
            // Matched by nickname, because rankingRows() merges rows by name.
            if (row.value("userName") != user.value("nickname")) continue;
            o = row;
            o.remove("id");
            o["ranking"] = i + 1;
        }
        for (const Obj& s : d.sheets) {
            if (sheetId > 0 && s.value("id").toInteger() != sheetId) continue;
            // Looks up the finish record by account id, not by nickname.
            const Obj done = d.finishedSheets.value(userKey(user.value("id").toInteger(), s.value("id").toInteger()));
            if (!done.isEmpty()) o["achievement"] = done.value("achievement");
        }
        return envelope(o);
    });

    // ---- treasure hunt ----------------------------------------------------------------
    add("GET", "app/museum/games/themes", [](D& d, Context&) {
        Arr list;
        for (const Obj& t : d.themes) {
            Obj o;
            for (const char* key : {"id", "title", "titlePic", "introduction"}) o[key] = t.value(key);
            list.append(o);
        }
        return envelope(list);
    });
    add("GET", "app/museum/games/statistical", [](D& d, Context& c) {
        const qint64 userId = c.params.integer("userId");
        Arr list;
        for (const Obj& r : d.gameRecords) {
            if (r.value("userId").toInteger() != userId) continue;
            const Obj* task = D::byId(d.tasks, r.value("taskId").toInteger());
            Obj o;
            o["title"] = task ? task->value("title") : QJsonValue();
            o["titlePic"] = task ? task->value("titlePic") : QJsonValue();
            o["usedTime"] = r.value("usedTime");
            // Records made at run time carry dateMs; seeded ones use daysAgo measured from now.
            o["compelteDate"] = r.contains("dateMs") ? r.value("dateMs").toInteger()
                                                     : millis(QDateTime::currentDateTime().addDays(-r.value("daysAgo").toInteger()));
            o["overMe"] = r.value("overMe");
            list.append(o);
        }
        // The game records sit beside "code", not inside "result".
        Obj reply = MuseumStore::success(QJsonValue::Undefined);
        reply["gameTasks"] = list;
        return reply;
    });
    add("GET", "app/museum/games/*/taskList", [](D& d, Context& c) {
        const qint64 themeId = segmentId(c.args[0], "themeId");
        if (!D::byId(d.themes, themeId)) throw Refused{-1, QStringLiteral("主题不存在")};
        const qint64 userId = c.params.integer("userId", 0);
        Arr list;
        for (const Obj& t : d.tasks) {
            if (t.value("tid").toInteger() != themeId) continue;
            Obj o;
            for (const char* key : {"id", "tid", "title", "prompt", "titlePic", "description", "score"}) o[key] = t.value(key);
            // Done once any game record of this visitor names the task. Without a visitor none of
            // the tasks reads as done.
            o["status"] = std::any_of(d.gameRecords.begin(), d.gameRecords.end(), [&](const Obj& r) {
                return r.value("userId").toInteger() == userId && r.value("taskId") == t.value("id");
            });
            list.append(o);
        }
        return envelope(list);
    });
    add("GET", "app/museum/games/*/exhibitList", [](D& d, Context& c) {
        const Obj* theme = D::byId(d.themes, segmentId(c.args[0], "themeId"));
        if (!theme) throw Refused{-1, QStringLiteral("主题不存在")};
        Arr list;
        for (const QJsonValue& id : theme->value("exhibits").toArray()) {
            const Obj* e = d.exhibit(id.toInteger());
            const Obj* p = e ? d.point(e->value("pointId").toInteger()) : nullptr;
            // Exhibits that are missing, or have no point, are skipped because the guide places
            // each one on the map.
            if (!p) continue;
            Obj o;
            o["id"] = p->value("id");
            o["title"] = e->value("name");
            o["icon"] = e->value("icon");
            o["relationshipId"] = e->value("id");
            // The task of this theme whose target is the exhibit; gameTaskId is left out when
            // there is none.
            const Obj* task = D::find(d.tasks, [&](const Obj& t) {
                return t.value("targetExhibitId") == e->value("id") && t.value("tid") == theme->value("id");
            });
            if (task) o["gameTaskId"] = task->value("id");
            o["x"] = p->value("x");
            o["y"] = p->value("y");
            o["floorCode"] = p->value("floor");
            list.append(o);
        }
        return envelope(list);
    });
    add("GET", "app/museum/games/*/start", [](D& d, Context& c) {
        const qint64 taskId = segmentId(c.args[0], "taskId");
        if (!D::byId(d.tasks, taskId)) throw Refused{-1, QStringLiteral("任务不存在")};
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        // Starting again resets the start time, so the used time counts from the latest start.
        d.gameStarts.insert(userKey(userId, taskId), QDateTime::currentMSecsSinceEpoch());
        return MuseumStore::success(QJsonValue::Undefined, QStringLiteral("任务开始"));
    });
    add("GET", "app/museum/games/*/check", [](D& d, Context& c) {
        const qint64 taskId = segmentId(c.args[0], "taskId");
        const Obj* task = D::byId(d.tasks, taskId);
        if (!task) throw Refused{-1, QStringLiteral("任务不存在")};
        const qint64 userId = c.params.integer("userId");
        d.requireAccount(userId);
        // A wrong exhibit is a -2 failure and records nothing, so the visitor can keep looking.
        if (c.params.integer("exhibitId") != task->value("targetExhibitId").toInteger())
            return MuseumStore::failure(-2, QStringLiteral("抱歉，您没有找到正确的展品"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Without a recorded start, now is used, so the used time comes out as 0.
        const qint64 started = d.gameStarts.value(userKey(userId, taskId), now);
        Obj record;
        record["userId"] = userId;
        record["taskId"] = taskId;
        // Whole seconds, rounded down: 95 400 ms after the start records 95.
        record["usedTime"] = (now - started) / 1000;
        record["dateMs"] = now;
        // A fixed value for every record made at run time.
        record["overMe"] = 50;
        d.gameRecords.push_back(record);
        // requireAccount has already checked the account, so the pointer is not null. The task's
        // score is added to the points login reports.
        Obj* user = D::byIdMutable(d.accounts, userId);
        (*user)["score"] = user->value("score").toInteger() + task->value("score").toInteger();
        return MuseumStore::success(task->value("score"), QStringLiteral("恭喜您，任务完成！"));
    });

    // ---- area messages -----------------------------------------------------------------
    add("GET", "app/message/*", [](D& d, Context& c) {
        // The id must be numeric, but the set is looked up by the segment's exact text.
        segmentId(c.args[0], "id");
        Arr list;
        for (const QJsonValue& value : d.messageSets.value(c.args[0]).toArray()) {
            const Obj m = value.toObject();
            Obj o;
            o["id"] = m.value("id");
            o["title"] = m.value("title");
            o["contents"] = m.value("contents");
            // Seeded ages are measured from now on every request.
            o["createDate"] = stampText(minutesAgo(m.value("minutesAgo")));
            o["type"] = m.value("type");
            list.append(o);
        }
        return envelope(list);
    });

    // ---- picture upload ------------------------------------------------------------------
    add("POST", "api/museum/addImg/community", [](D& d, Context& c) {
        // If several parts are named imgfile, the last one is used.
        const ApiRequest::File* file = nullptr;
        for (const auto& f : c.request.files)
            if (f.field == QLatin1String("imgfile")) file = &f;
        if (!file || file->content.isEmpty()) throw Refused{-1, QStringLiteral("没有收到图片")};
        // A picture is told by its header, not decoded: the store answers one
        // request at a time, and decoding the largest a visitor can send (128
        // MB of pixels) held every other request behind it for seconds.
        QBuffer buffer;
        buffer.setData(file->content);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Only the header is read, so a file with a valid header and damaged pixel data is still
        // accepted.
        if (!reader.canRead() || !reader.size().isValid()) throw Refused{-1, QStringLiteral("不是有效的图片")};
        // Chosen from the leading bytes and defaulting to jpg. It only has to satisfy the name
        // pattern that handle() checks when serving the file back.
        QString ext = QStringLiteral("jpg");
        if (file->content.startsWith("\x89PNG")) ext = QStringLiteral("png");
        else if (file->content.startsWith("GIF8")) ext = QStringLiteral("gif");
        // The stored name is ours, never the client's file name.
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + '.' + ext;
        // The folder was created by load(). A failed open or a short write is a refusal, not an
        // error status.
        QFile out(QDir(d.uploadDir).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(file->content) != file->content.size())
            throw Refused{-1, QStringLiteral("图片保存失败")};
        // The path the guide stores. handle() serves it from uploadDir under
        // museum/upload/visitor/.
        return envelope(QStringLiteral("upload/visitor/") + name);
    });
    return r;
}

// Built once on first use; initialising a function-local static is thread-safe, and later calls
// share the table.
const std::vector<Route>& routes()
{
    static const std::vector<Route> table = buildRoutes();
    return table;
}

bool matches(const QStringList& pattern, const QStringList& segments, QStringList* args)
{
    // Segment counts must be equal, so "*" stands for exactly one segment, never zero or several.
    if (pattern.size() != segments.size()) return false;
    QStringList found;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1String("*")) {
            // An empty segment, as from a double slash, never fills a "*".
            if (segments[i].isEmpty()) return false;
            found.append(segments[i]);
        } else if (pattern[i] != segments[i]) {
            return false;
        }
    }
    *args = found;
    return true;
}

// Every reply from the route table goes out as JSON with the given status.
ApiReply jsonReply(int status, const QJsonObject& body)
{
    ApiReply reply;
    reply.status = status;
    reply.json = body;
    return reply;
}

} // namespace

// ---------------------------------------------------------------------------

ApiReply MuseumStore::articlePage(const QString& name) const
{
    // An exhibit's article tells its summary; any other name gets a stub, as
    // the encyclopaedia-only panel asks for extinct species too.
    QString text = QStringLiteral("本条目是自然博物馆演示百科中关于“%1”的简短介绍。").arg(name);
    // The summary of the last exhibit with this name and a non-empty summary wins; otherwise the
    // stub stays.
    for (const Obj& exhibit : d->exhibits) {
        if (exhibit.value("name").toString() == name && !exhibit.value("summary").toString().isEmpty())
            text = exhibit.value("summary").toString();
    }
    ApiReply reply;
    reply.isJson = false;
    // HTML, not JSON; isJson false has the body sent as it is.
    reply.contentType = "text/html; charset=utf-8";
    // Both name and text are HTML-escaped before they are placed in the page.
    reply.body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1 - 百科</title></head>"
                                "<body style=\"font-size:32px;width:1200px\"><h1>%1</h1><p>%2</p></body></html>")
                     .arg(name.toHtmlEscaped(), text.toHtmlEscaped())
                     .toUtf8();
    return reply;
}

QByteArray MuseumStore::museumPage() const
{
    QString floors;
    // One list item per floor: code and name, then its area names joined with the Chinese list
    // separator, all escaped.
    for (const QJsonValue& value : d->floors) {
        const QJsonObject floor = value.toObject();
        QStringList halls;
        for (const QJsonValue& area : floor.value("areas").toArray())
            halls << area.toObject().value("name").toString().toHtmlEscaped();
        floors += QStringLiteral("<li><b>%1 %2</b>：%3</li>")
                      .arg(floor.value("code").toString().toHtmlEscaped(),
                           floor.value("name").toString().toHtmlEscaped(), halls.join(QStringLiteral("、")));
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>自然博物馆</title><style>"
                          "body{margin:0;background:#faf7ee;color:#3c3228;font-family:sans-serif;font-size:20px}"
                          "header{background:#c95538;color:#fff;padding:28px 48px}header h1{margin:0;font-size:40px}"
                          "header p{margin:6px 0 0;letter-spacing:2px}main{padding:8px 48px}h2{color:#c95538}"
                          "</style></head><body><header><h1>自然博物馆</h1><p>NATURAL HISTORY MUSEUM</p></header><main>"
                          "<h2>开放时间</h2><p>周二至周日 9:00 - 17:00，16:00 停止入馆；周一闭馆，法定节假日除外。</p>"
                          "<h2>楼层</h2><ul>%1</ul>"
                          "<h2>参观</h2><p>馆内的导览平板标出您的位置，可以预约影片和活动，也可以参加寻宝游戏。</p>"
                          "</main></body></html>")
        .arg(floors)
        .toUtf8();
}

// Fixed test pages for the guide's web view. An unknown name returns empty bytes, which handle()
// turns into 404.
QByteArray MuseumStore::trialPage(const QString& name)
{
    const QByteArray head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>trial</title></head>";
    if (name == QLatin1String("long.html")) {
        // A long article: sections of text, each with a table wider than any
        // screen and a picture, and a wide preformatted line at the end.
        QByteArray body = "<body style=\"font-size:24px\"><h1>长条目</h1>";
        // 40 sections, each with a 1800-pixel table and an image that points to a picture path
        // that is not in the data.
        for (int section = 1; section <= 40; ++section) {
            body += "<h2>第" + QByteArray::number(section) + "节</h2><p>" + QByteArray("化石记录与地层年代。").repeated(30) +
                    "</p><table border=\"1\" style=\"width:1800px\"><tr>";
            for (int cell = 0; cell < 12; ++cell)
                body += "<td>列" + QByteArray::number(cell) + "</td>";
            body += "</tr></table><img src=\"/museum/upload/none.png\" width=\"1400\" height=\"200\">";
        }
        return head + body + "<pre>" + QByteArray("wide-line-").repeated(300) + "</pre></body></html>";
    }
    if (name == QLatin1String("huge.html")) {
        // About 50 MB of paragraphs.
        const QByteArray paragraph = "<p>" + QByteArray("大型页面的文字。").repeated(40) + "</p>\n";
        // Repeated 50 MiB divided by the paragraph's byte length, rounded down, so the body lands
        // just under 50 MiB.
        return head + "<body>" + paragraph.repeated(int(50 * 1024 * 1024 / paragraph.size())) + "</body></html>";
    }
    if (name == QLatin1String("loop.html")) {
        // A page whose script never gives the browser back its thread.
        return head + "<body><h1>循环</h1><script>for (;;) {}</script></body></html>";
    }
    return {};
}

// Runs under the store's mutex, so requests are answered one at a time and handlers never see
// another request's half-made change.
ApiReply MuseumStore::handle(const ApiRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString path = request.path;
    const QStringList segments = path.split('/');
    // Nothing a client sends may walk out of the server's own folders.
    for (const QString& segment : segments)
        if (segment == QLatin1String("..") || segment == QLatin1String(".") || segment.contains('\\') || segment.contains(QChar(0)))
            return jsonReply(400, failure(-1, QStringLiteral("非法路径")));

    // HEAD is accepted wherever GET is.
    const bool read = request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD");

    // The app-distribution service's version record.
    if (path.startsWith(QLatin1String("api/v2/app/version/")) && segments.size() == 5 && !segments[4].isEmpty()) {
        if (!read) return jsonReply(405, failure(0, QStringLiteral("method not allowed")));
        static const QRegularExpression token(QStringLiteral("^[0-9a-f]{40}$"));
        // The token must be 40 lower-case hex digits; anything else gets 401 with a body of its
        // own shape.
        if (!token.match(request.query.value("token")).hasMatch()) {
            QJsonObject body;
            body["code"] = 401;
            body["msg"] = QStringLiteral("invalid token");
            return jsonReply(401, body);
        }
        return jsonReply(200, d->version);
    }
    // The encyclopaedia's article pages: the demo's "EncyclopaediaBase" points here.
    if (path.startsWith(QLatin1String("wiki/")) && segments.size() == 2 && !segments[1].isEmpty()) {
        if (!read) return jsonReply(405, failure(0, QStringLiteral("method not allowed")));
        return articlePage(segments[1]);
    }
    // Everything else must sit under museum/. The JSON 404 repeats the path.
    if (!path.startsWith(QLatin1String("museum/")) || segments.size() < 2) {
        return jsonReply(404, failure(0, QStringLiteral("未找到: /") + path));
    }
    // The path with "museum/" (7 characters) cut off.
    const QString inner = path.mid(7);

    // Pictures, films and the video pages.
    if (inner.startsWith(QLatin1String("upload/")) || inner.startsWith(QLatin1String("pages/"))) {
        if (!read) return jsonReply(405, failure(0, QStringLiteral("method not allowed")));
        QByteArray bytes;
        QString etag;
        // Chosen from the path alone, before knowing where the bytes come from.
        QByteArray contentType = PictureMaker::contentTypeFor(inner);
        if (inner.startsWith(QLatin1String("upload/visitor/"))) {
            // Only names of the shape upload writes (36-character UUID text and an extension) are
            // read from the upload folder; any other name under visitor/ is 404.
            static const QRegularExpression name(QStringLiteral("^upload/visitor/[0-9a-f-]{36}\\.(jpg|png|gif)$"));
            if (!name.match(inner).hasMatch()) return jsonReply(404, failure(0, QStringLiteral("图片不存在")));
            // Cuts "upload/visitor/" (15 characters), leaving the bare file name.
            QFile file(QDir(d->uploadDir).filePath(inner.mid(15)));
            if (!file.open(QIODevice::ReadOnly)) return jsonReply(404, failure(0, QStringLiteral("图片不存在")));
            bytes = file.readAll();
        } else if (isFilmPath(inner)) {
            // A real film in data/media wins over the drawn one.
            QFile file(QDir(d->dataDir).filePath(QStringLiteral("media/") + inner.mid(13)));
            if (file.open(QIODevice::ReadOnly)) {
                bytes = file.readAll();
            } else if (d->pictureCaptions.contains(inner)) {
                // Drawn once per load and then served from the cache.
                if (!d->pictureCache.contains(inner)) {
                    const QByteArray drawn = m_pictures->film(inner, d->pictureCaptions.value(inner));
                    d->pictureCache.insert(inner, {drawn, md5Hex(drawn)});
                }
                bytes = d->pictureCache.value(inner).bytes;
            } else {
                return jsonReply(404, failure(0, QStringLiteral("影片不存在")));
            }
        } else if (inner == QLatin1String("pages/ar/download.html")) {
            // Where the guide sends visitors to install the AR application.
            bytes = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>增强现实应用</title></head>"
                                   "<body><h1>自然博物馆增强现实应用</h1><p>在馆内的平板上由工作人员安装。</p></body></html>")
                        .toUtf8();
        } else if (inner == QLatin1String("pages/index.html")) {
            bytes = museumPage();
        } else if (inner.startsWith(QLatin1String("pages/trial/"))) {
            bytes = trialPage(inner.mid(12));
            if (bytes.isEmpty()) return jsonReply(404, failure(0, QStringLiteral("页面不存在")));
        } else if (inner.startsWith(QLatin1String("pages/video/")) && inner.endsWith(QLatin1String(".html"))) {
            bool ok = false;
            // "pages/video/" is 12 characters and ".html" 5, so "pages/video/42.html" (19
            // characters) gives mid(12, 2), which reads as 42.
            const int id = inner.mid(12, inner.size() - 17).toInt(&ok);
            if (!ok || !d->videos.contains(id)) return jsonReply(404, failure(0, QStringLiteral("页面不存在")));
            const QJsonObject video = d->videos.value(id);
            bytes = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                   "<body><h1>%1</h1><img src=\"/museum/%2\" width=\"640\"><p>%3</p></body></html>")
                        .arg(video.value("title").toString().toHtmlEscaped(), video.value("icon").toString(),
                             video.value("description").toString().toHtmlEscaped())
                        .toUtf8();
        } else if (inner.startsWith(QLatin1String("upload/floor/"))) {
            // The file name without extension must equal a floor's code; the extension must then
            // be png.
            const QString code = QFileInfo(inner).completeBaseName();
            QJsonObject floor;
            for (const QJsonValue& value : d->floors)
                if (value.toObject().value("code").toString() == code) floor = value.toObject();
            if (floor.isEmpty() || !inner.endsWith(QLatin1String(".png"))) return jsonReply(404, failure(0, QStringLiteral("图片不存在")));
            if (!d->pictureCache.contains(inner)) {
                QJsonArray onFloor;
                // Points whose floor equals the floor's type, compared as JSON values, are drawn
                // on the plan.
                for (const QJsonObject& p : d->points)
                    if (p.value("floor") == floor.value("type")) onFloor.append(p);
                const QByteArray drawn = m_pictures->floorPlan(inner, floor, onFloor);
                d->pictureCache.insert(inner, {drawn, md5Hex(drawn)});
            }
            bytes = d->pictureCache.value(inner).bytes;
        } else if (QFile media(QDir(d->dataDir).filePath(QStringLiteral("media/") + inner.mid(7)));
                   !inner.contains(QLatin1String("..")) && media.open(QIODevice::ReadOnly)) {
            // A committed picture in data/media (the animated GIFs, which Qt cannot draw) wins.
            bytes = media.readAll();
        } else if (d->pictureCaptions.contains(inner)) {
            // Any other listed picture is drawn as a card with its caption and cached like films
            // and plans.
            if (!d->pictureCache.contains(inner)) {
                const QByteArray drawn = m_pictures->card(inner, d->pictureCaptions.value(inner));
                d->pictureCache.insert(inner, {drawn, md5Hex(drawn)});
            }
            bytes = d->pictureCache.value(inner).bytes;
        } else {
            return jsonReply(404, failure(0, QStringLiteral("图片不存在")));
        }
        // Quoted MD5 of the bytes actually sent, so a committed file and a drawn picture both get
        // a stable ETag.
        etag = QLatin1Char('"') + md5Hex(bytes) + QLatin1Char('"');
        ApiReply reply;
        reply.isJson = false;
        reply.contentType = contentType;
        reply.headers.append(qMakePair(QByteArray("ETag"), etag.toLatin1()));
        // The load time, so every picture reads as changed after a reload.
        reply.headers.append(qMakePair(QByteArray("Last-Modified"), httpDate(d->loadTime).toLatin1()));
        // Lets a client keep a picture for a day without asking again.
        reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=86400")));
        bool fresh = false;
        // If-None-Match is checked first and If-Modified-Since only when it is absent, so a
        // changed ETag is not hidden by a date that still looks fresh.
        if (!request.ifNoneMatch.isEmpty()) {
            for (const QString& candidate : request.ifNoneMatch.split(','))
                if (candidate.trimmed() == etag || candidate.trimmed() == QLatin1String("*")) fresh = true;
        } else if (!request.ifModifiedSince.isEmpty()) {
            const QDateTime since = parseHttpDate(request.ifModifiedSince);
            // Fresh when the client's date is at or after the load time; an unreadable date is
            // never fresh.
            fresh = since.isValid() && since >= d->loadTime;
        }
        if (fresh) {
            // A 304 carries the headers but no body.
            reply.status = 304;
        } else {
            reply.body = bytes;
        }
        return reply;
    }

    const QStringList innerSegments = inner.split('/');
    // The most literal pattern wins ("interestgroup/posts" over "interestgroup/*").
    bool pathKnown = false;
    const Route* best = nullptr;
    QStringList bestArgs;
    int bestLiterals = -1;
    // Every route is tested, so a path whose method does not fit can still be told apart from an
    // unknown one.
    for (const Route& route : routes()) {
        QStringList args;
        if (!matches(route.pattern, innerSegments, &args)) continue;
        pathKnown = true;
        // A GET route also answers HEAD.
        const bool methodFits = route.method == request.method || (route.method == QLatin1String("GET") && request.method == QLatin1String("HEAD"));
        // Fixed segments equal pattern length minus "*" matches; more fixed segments means a more
        // specific route.
        const int literals = static_cast<int>(route.pattern.size() - args.size());
        // Strictly greater, so on a tie the route added first to the table keeps the request.
        if (methodFits && literals > bestLiterals) {
            best = &route;
            bestArgs = args;
            bestLiterals = literals;
        }
    }
    if (best) {
        // The Params are built here, so form values override query values for every handler.
        Context context{request, Params(request.query, request.form), bestArgs};
        try {
            // Handlers may return a failure of their own (code -2 and the like); it still goes out
            // with HTTP 200.
            return jsonReply(200, best->handler(*d, context));
        } catch (const BadParam& bad) {
            // Unreadable input gets code -1 and a message naming the parameter.
            return jsonReply(200, failure(-1, QStringLiteral("参数错误：%1").arg(bad.name)));
        } catch (const Refused& refused) {
            return jsonReply(200, failure(refused.code, refused.msg));
        }
    }
    // The path matched a route, but none for this method, so 405 names the method.
    if (pathKnown) return jsonReply(405, failure(0, QStringLiteral("不支持的请求方法：") + request.method));
    // No route matched at all.
    return jsonReply(404, failure(0, QStringLiteral("未找到接口：/") + path));
}

} // namespace museumserver
