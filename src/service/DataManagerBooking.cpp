/*
 * Builds the booking requests to the museum server: person types, paged film and activity lists,
 * the schedules of an item, preorders, a visitor's bookings, the bookings shown on a floor map,
 * details, cancelling and browse counts. Each URL is endpoint::server() followed by one of the
 * paths below, then a query or a form. The load methods return their request with the caller's
 * callback wrapped, so that one of the parsers at the end reads the reply's "result" field. The
 * cancel and browse-count posts start their own request and report only whether that request
 * succeeded.
 */
#include "service/DataManager.h"
#include "service/Endpoint.h"

#include "model/ActivityItem.h"
#include "model/FilmItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"
#include "model/User.h"
#include "platform/DateFormat.h"

namespace {

// Each path is joined straight after the server text by "%@%@", with no separator added between
// them.
const char* const kPersonTypesPath = "museum/app/museum/book/personTypes";
const char* const kFilmListPath = "museum/web/book/films/findFilmList";
const char* const kSchedulesPath = "museum/web/book/findFilmPoByDate";
const char* const kPreorderPath = "museum/app/museum/book/preorder";
// The base of three routes: a visitor's bookList, a floor's mapDisplay and an order's cancel, each
// with an id or floor as the segment between.
const char* const kBookPath = "museum/app/museum/book";
const char* const kDetailPath = "museum/web/book/findFilmPoById";
const char* const kBookBrowsePath = "museum/app/museum/book/browse";

// Keeps only the calendar day, in year-month-day order, so the time of day of a date never reaches
// a query or a form.
QString dayText(const QDateTime& date) { return platform::DateFormat::format(date, "yyyy-MM-dd"); }

// The id and type a booking item is asked by; the day of a booking is its own.
struct ItemKey {
    // Films and activities give their sid here, and a booking gives its cid.
    model::Value id;
    // 0 for a film, 1 for an activity and the booking's own preorder type for a booking; stays -1
    // when nothing was given.
    int type = -1;
    QString bookDate;   // null unless the item is a booking
    bool known = false; // a film, an activity or a booking was given
};

// Tries the three alternatives in turn. A null pointer inside the variant counts as nothing given,
// so the key keeps type -1 and known false.
ItemKey keyOf(const DataManager::BookingItem& item)
{
    ItemKey key;
    if (const auto* film = std::get_if<FilmItemPtr>(&item); film && *film) {
        key.id = (*film)->sid();
        key.type = 0;
        key.known = true;
    } else if (const auto* activity = std::get_if<ActivityItemPtr>(&item); activity && *activity) {
        key.id = (*activity)->sid();
        key.type = 1;
        key.known = true;
    } else if (const auto* order = std::get_if<OrderItemPtr>(&item); order && *order) {
        key.id = (*order)->cid();
        key.type = (*order)->preorderType();
        key.bookDate = (*order)->bookDate();
        key.known = true;
    }
    return key;
}

} // namespace

// The parsed value is the raw "result" JSON, passed on without any further reading.
DataRequestPtr DataManager::loadPersonTypes(BookingResultCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kPersonTypesPath});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<QJsonValue>(callback, &DataManager::convertToPersonTypesWithRequest));
}

// Type 0 asks for films and any other type for activities, one page of countOfOnePage items on the
// given day. The result reaches the callback as one FilmsOrActivities value holding the list of
// the matching kind.
DataRequestPtr DataManager::loadFilmsOrActivitysForType(int type, int currentpage, int countOfOnePage,
                                                        const QDateTime& date, FilmsOrActivitiesCallback callback)
{
    const QString text = endpoint::format(
        "%@%@?type=%i&currentpage=%i&pagesize=%i&date=%@",
        {endpoint::server(), kFilmListPath, type, currentpage, countOfOnePage, endpoint::queryValue(dayText(date))});
    return requestWithURL(endpoint::makeURL(text), [type, callback](const DataRequestPtr& request, bool ok) {
        // Wraps either kind of list into the shared variant and skips a null callback, so both
        // branches report the same way.
        auto deliver = [callback](FilmsOrActivities items, bool parsed) {
            if (callback) {
                callback(std::move(items), parsed);
            }
        };
        // The branch follows the type captured when the request was built, not anything in the
        // reply.
        if (type == 0) {
            // On a failed request the callback still gets an empty list of the kind asked for,
            // with false, so it can tell films from activities even then.
            if (!ok) {
                deliver(QList<FilmItemPtr>(), false);
                return;
            }
            newConvertToFilmsWithRequest(
                request, [deliver](QList<FilmItemPtr> films, bool parsed) { deliver(std::move(films), parsed); });
        } else {
            if (!ok) {
                deliver(QList<ActivityItemPtr>(), false);
                return;
            }
            newConvertToActivitiesWithRequest(request, [deliver](QList<ActivityItemPtr> activities, bool parsed) {
                deliver(std::move(activities), parsed);
            });
        }
    });
}

DataRequestPtr DataManager::newLoadSchedulesWithItem(const BookingItem& item, const QDateTime& date,
                                                     SchedulesCallback callback)
{
    // The item's key gives both the id and the type of the query, so an item that is none of the
    // three goes out as type -1.
    const ItemKey key = keyOf(item);
    // A booking is asked on its own day when no day is given; a missing day
    // is written as the platform writes a missing value.
    const QString day = date.isValid()          ? dayText(date)
                        : key.bookDate.isNull() ? QStringLiteral("(null)")
                                                : key.bookDate;
    const QString text = endpoint::format("%@%@?id=%@&type=%i&date=%@", {endpoint::server(), kSchedulesPath, key.id,
                                                                         key.type, endpoint::queryValue(day)});
    // Copied out so the lambda keeps only the type it needs to parse schedules of that kind.
    const int type = key.type;
    return requestWithURL(endpoint::makeURL(text), [type, callback](const DataRequestPtr& request, bool ok) {
        // A failed request gives an empty list and false, and the parser is never reached.
        if (!ok) {
            if (callback) {
                callback({}, false);
            }
            return;
        }
        convertToSchedulesWithRequest(request, type, callback);
    });
}

// Posts a form booking num places for the visitor on the schedule's day; the reply's "result" is
// parsed as the preorder code. The request is returned without being started here, with its
// progress indicator off.
DataRequestPtr DataManager::loadPreorderWithScheduleItem(const ScheduleItemPtr& schedule, const UserPtr& user, int num,
                                                         const QDateTime& playDate, BookingResultCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kPreorderPath});
    DataRequestPtr request =
        requestBookWithURL(endpoint::makeURL(text),
                           endpoint::thenParse<QJsonValue>(callback, &DataManager::convertToPreorderCodeWithRequest));
    // Ids go through description() and counts through QString::number because a form holds only
    // text. The date is the play day alone, with its time dropped by dayText.
    endpoint::setFormPost(request, {
                                       {"scheduleId", endpoint::fieldsOf(schedule).sid().description()},
                                       {"type", QString::number(endpoint::fieldsOf(schedule).preoderType())},
                                       {"userId", endpoint::fieldsOf(user).sid.description()},
                                       {"num", QString::number(num)},
                                       {"date", dayText(playDate)},
                                   });
    request->setShowHUD(false);
    return request;
}

DataRequestPtr DataManager::loadAppointmentWithUser(const UserPtr& user, OrdersCallback callback)
{
    // The visitor's sid is a path segment, giving that visitor's booking list. Orders are read
    // with the flag false, unlike the floor map.
    const QString text =
        endpoint::format("%@%@/%li/bookList", {endpoint::server(), kBookPath, endpoint::fieldsOf(user).sid});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<OrderItemPtr>>(
                                                       callback, &DataManager::convertToOrderItemWithRequest));
}

DataRequestPtr DataManager::loadFilmDetailWithScheduleItemID(const model::Value& scheduleItemId, FilmCallback callback)
{
    // Film and activity details share one path and differ only in the type: 0 here and 1 for
    // activities.
    const QString text = endpoint::format("%@%@?id=%@&type=0", {endpoint::server(), kDetailPath, scheduleItemId});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<FilmItemPtr>(callback, &DataManager::convertToFilmItemWithRequest));
}

DataRequestPtr DataManager::loadActivityDetailWithScheduleItemID(const model::Value& scheduleItemId,
                                                                 ActivityCallback callback)
{
    const QString text = endpoint::format("%@%@?id=%@&type=1", {endpoint::server(), kDetailPath, scheduleItemId});
    return requestWithURL(endpoint::makeURL(text),
                          endpoint::thenParse<ActivityItemPtr>(callback, &DataManager::convertToActivityWithRequest));
}

DataRequestPtr DataManager::loadOrdersWithFloor(int floor, OrdersCallback callback)
{
    // Same book route as the visitor's list, but keyed by floor and ending in mapDisplay; the
    // orders are read with the flag true.
    const QString text = endpoint::format("%@%@/%li/mapDisplay", {endpoint::server(), kBookPath, floor});
    return requestWithURL(endpoint::makeURL(text), endpoint::thenParse<QList<OrderItemPtr>>(
                                                       [floor, callback](QList<OrderItemPtr> orders, bool ok) {
                                                           // Lets a map that changed floors meanwhile tell stale markers.
                                                           for (const OrderItemPtr& order : orders) {
                                                               order->setFloor(floor);
                                                           }
                                                           if (callback) {
                                                               callback(std::move(orders), ok);
                                                           }
                                                       },
                                                       &DataManager::convertToOrdersWithRequest));
}

// Cancels the order under its sid for the visitor and starts at once. The callback sees only
// whether the request succeeded, since the reply body is never parsed.
void DataManager::postCancelWithOrder(const OrderItemPtr& order, const UserPtr& user, BookingFlagCallback callback)
{
    const QString text =
        endpoint::format("%@%@/%li/cancel", {endpoint::server(), kBookPath, endpoint::fieldsOf(order).sid()});
    DataRequestPtr request = requestBookWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr&, bool ok) {
        if (callback) {
            callback(ok);
        }
    });
    endpoint::setFormPost(request, {{"userId", endpoint::fieldsOf(user).sid.description()}});
    request->setShowHUD(false);
    request->startAsynchronous();
}

// Reports that an item was viewed and starts at once. Like cancelling, it passes on only whether
// the request itself succeeded.
void DataManager::postPreorderBrowseCountWithItem(const BookingItem& item, BookingFlagCallback callback)
{
    const QString text = endpoint::format("%@%@", {endpoint::server(), kBookBrowsePath});
    DataRequestPtr request = requestWithURL(endpoint::makeURL(text), [callback](const DataRequestPtr&, bool ok) {
        if (callback) {
            callback(ok);
        }
    });
    const ItemKey key = keyOf(item);
    QList<QPair<QString, QString>> values;
    // The cId field is left out entirely when the key's id is nil.
    if (!key.id.isNil()) {
        values.append({"cId", key.id.description()});
    }
    // A booking's own type goes out as it is, even a negative one; only an
    // item that is none of the three is counted as type 2.
    values.append({"type", QString::number(key.known ? key.type : 2)});
    endpoint::setFormPost(request, values);
    request->setShowHUD(false);
    request->startAsynchronous();
}

// Reads the reply the same way as the preorder code: the "result" value is passed on untouched.
void DataManager::convertToPersonTypesWithRequest(const DataRequestPtr& request, const BookingResultCallback& callback)
{
    endpoint::parseRequest<QJsonValue>(
        request, callback, [](const QJsonObject& json, QJsonValue& result) { result = json.value("result"); });
}

// Reads the paged list through readPage. convertToFilmsWithRequest below reads "result" through
// readOlderList instead.
void DataManager::newConvertToFilmsWithRequest(const DataRequestPtr& request, const FilmsCallback& callback)
{
    endpoint::parseRequest<QList<FilmItemPtr>>(
        request, callback,
        [](const QJsonObject& json, QList<FilmItemPtr>& films) { FilmItem::readPage(json.value("result"), films); });
}

void DataManager::newConvertToActivitiesWithRequest(const DataRequestPtr& request, const ActivitiesCallback& callback)
{
    endpoint::parseRequest<QList<ActivityItemPtr>>(request, callback,
                                                   [](const QJsonObject& json, QList<ActivityItemPtr>& activities) {
                                                       ActivityItem::readPage(json.value("result"), activities);
                                                   });
}

// preorderType is handed to readSchedules with the result, so the type the caller chose reaches
// the reader.
void DataManager::convertToSchedulesWithRequest(const DataRequestPtr& request, int preorderType,
                                                const SchedulesCallback& callback)
{
    endpoint::parseRequest<QList<ScheduleItemPtr>>(
        request, callback, [preorderType](const QJsonObject& json, QList<ScheduleItemPtr>& schedules) {
            ScheduleItem::readSchedules(json.value("result"), preorderType, schedules);
        });
}

void DataManager::convertToPreorderCodeWithRequest(const DataRequestPtr& request, const BookingResultCallback& callback)
{
    endpoint::parseRequest<QJsonValue>(
        request, callback, [](const QJsonObject& json, QJsonValue& result) { result = json.value("result"); });
}

// Reads a visitor's bookings with the flag false. convertToOrdersWithRequest reads the floor map's
// bookings with true, and that flag is the only difference between them.
void DataManager::convertToOrderItemWithRequest(const DataRequestPtr& request, const OrdersCallback& callback)
{
    endpoint::parseRequest<QList<OrderItemPtr>>(request, callback,
                                                [](const QJsonObject& json, QList<OrderItemPtr>& orders) {
                                                    OrderItem::readOrders(json.value("result"), false, orders);
                                                });
}

void DataManager::convertToOrdersWithRequest(const DataRequestPtr& request, const OrdersCallback& callback)
{
    endpoint::parseRequest<QList<OrderItemPtr>>(request, callback,
                                                [](const QJsonObject& json, QList<OrderItemPtr>& orders) {
                                                    OrderItem::readOrders(json.value("result"), true, orders);
                                                });
}

// The detail reader turns "result" into one film; the activity parser below mirrors it with type 1
// details.
void DataManager::convertToFilmItemWithRequest(const DataRequestPtr& request, const FilmCallback& callback)
{
    endpoint::parseRequest<FilmItemPtr>(request, callback, [](const QJsonObject& json, FilmItemPtr& film) {
        film = FilmItem::readDetail(json.value("result"));
    });
}

void DataManager::convertToActivityWithRequest(const DataRequestPtr& request, const ActivityCallback& callback)
{
    endpoint::parseRequest<ActivityItemPtr>(request, callback, [](const QJsonObject& json, ActivityItemPtr& activity) {
        activity = ActivityItem::readDetail(json.value("result"));
    });
}

// Sits beside newConvertToFilmsWithRequest and reads "result" through readOlderList rather than
// readPage.
void DataManager::convertToFilmsWithRequest(const DataRequestPtr& request, const FilmsCallback& callback)
{
    endpoint::parseRequest<QList<FilmItemPtr>>(request, callback,
                                               [](const QJsonObject& json, QList<FilmItemPtr>& films) {
                                                   FilmItem::readOlderList(json.value("result"), films);
                                               });
}

// Mirrors convertToFilmsWithRequest for activities, through ActivityItem::readOlderList.
void DataManager::convertToActivitiesWithRequest(const DataRequestPtr& request, const ActivitiesCallback& callback)
{
    endpoint::parseRequest<QList<ActivityItemPtr>>(request, callback,
                                                   [](const QJsonObject& json, QList<ActivityItemPtr>& activities) {
                                                       ActivityItem::readOlderList(json.value("result"), activities);
                                                   });
}
