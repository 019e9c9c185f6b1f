#pragma once

// What the booking screens share: their green, their faces, the way they
// build texts from server values, and their reading of booking times.

#include "model/ActivityItem.h"
#include "model/FilmItem.h"
#include "model/OrderItem.h"
#include "model/ScheduleItem.h"
#include "model/Value.h"
#include "service/DataRequest.h"

#include "app/GuideLook.h"
#include "platform/Font.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <variant>

class DetailTextView;
class QVRemoteImageView;

namespace platform {
class FlipNumberView;
class Label;
class View;
class ViewController;
} // namespace platform

namespace booking {

// Captions, titles, the selected time button, borders and keywords.
constexpr QColor kGreen = guidelook::kGreen;
// The platform's named greys: text, keywords, unselected buttons.
constexpr QColor kGrey{128, 128, 128};
constexpr QColor kDarkGrey{85, 85, 85};
constexpr QColor kLightGrey{170, 170, 170};

platform::Font lightFont(double points); // "STHeitiSC-Light"
platform::Font digitFont(double points); // "DINCondensed-Bold"

// "%@" of a value or a text: "(null)" when it is missing.
QString text(const model::Value& value);
QString text(const QString& value);
// Fills the "%@" of `pattern` with `args` from left to right in one pass, so
// that a server text holding "%@", "%1" or "%" is printed as it is.
QString fill(const QString& pattern, const QStringList& args);
// The screens treat a text that holds "null" as a missing value.
bool isMissing(const QString& field);
// "浏览(null)次" (no count) becomes "浏览0次".
QString withBrowseCount(const QString& line);

// A line in the light face at 18, grey, whose caption (its first
// occurrence) is dark grey: "片长：95分钟" with "片长：".
void showCaptioned(DetailTextView& label, const QString& line, const QString& caption);
// "主要内容：" and the content, or "暂无" when there is none; a content of
// `cutFrom` or more UTF-16 units keeps its first cutFrom - 1 (no ellipsis).
void showContent(DetailTextView& label, const QString& content, int cutFrom = -1);
// The server picture at `path` in place of whatever the view was loading.
void showPicture(QVRemoteImageView& view, const QString& path);

// A day as the server writes it ("yyyy-MM-dd"), in the device's time zone.
QString dayText(const QDateTime& date);
// A point in time written "yyyy-MM-dd HH:mm:ss" in the device's time zone,
// as seconds since 1970; nothing when the text does not read so.
std::optional<double> readTime(const QString& text);
// The same, an unreadable text counting as the present moment.
double readTimeOrNow(const QString& text);
// "yyyy-MM-dd HH:mm:00" of a booking's day and begin time.
QString startTextOf(const OrderItem& order);

// Whole hours, minutes and seconds of a time left, each cut toward zero.
struct Countdown {
    qint64 hours = 0;
    qint64 minutes = 0;
    qint64 seconds = 0;
};
Countdown countdownOf(double secondsLeft);

// The film or activity behind a booking, when it has been loaded.
using OrderDetail = std::variant<std::monostate, FilmItemPtr, ActivityItemPtr>;

// The booking's own time slot among a day's: the last whose id is the
// booking's, or none.
ScheduleItemPtr bookedSlotOf(const OrderItem& order, const QList<ScheduleItemPtr>& schedules);

// Cancels the requests of the slots and empties them.
void cancelRequests(std::initializer_list<DataRequestPtr*> kept);
// Posted after a sign-in a booking screen asked for; the booking screen then
// loads the visitor's bookings.
inline constexpr char kDidLogin[] = "didLogin";
// Opens the personal screen for a sign-in that comes back here and posts
// kDidLogin.
void pushSignIn(platform::ViewController& screen);

// Loads the film (type 0) or activity (any other type) with the id, without
// an overlay, and hands it over (nothing when it fails). Started.
DataRequestPtr loadDetail(int type, const model::Value& id, std::function<void(OrderDetail detail)> arrived);
// Hours, minutes and seconds of a countdown on its flip digits, flipping.
void showCountdown(platform::FlipNumberView& hours, platform::FlipNumberView& minutes,
                   platform::FlipNumberView& seconds, double secondsLeft);

// What every row of the booking lists has: the green title, the picture
// (its stand-in until the server's arrives) and the grey line under the row.
std::shared_ptr<platform::Label> addRowTitle(platform::View& content);
std::shared_ptr<QVRemoteImageView> addRowPicture(platform::View& content);
void addRowSeparator(platform::View& content, double top);

enum class OrderStatus { NotStarted, Running, Ended };
// By the clock: a film runs from its booked day and time for the minutes
// before "分" in its length; an activity (or a booking without a detail)
// from its first day at 00:00:00 to its last at 23:59:00. Unreadable times
// count as `now`.
OrderStatus orderStatus(const OrderItem& order, const OrderDetail& detail, double now);
QString statusPicture(OrderStatus status);

} // namespace booking
