/*
 * Helpers the booking screens share: they build texts from server values with "%@" patterns, set
 * up row pictures, read "yyyy-MM-dd HH:mm:ss" times, split countdowns, load details and judge a
 * booking's status by the clock. orderStatus builds its start and end texts with fill and
 * startTextOf and reads them back with readTime, so an unreadable part at any step falls back to
 * now.
 */
#include "booking/BookingShared.h"

#include "booking/DetailTextView.h"

#include "app/RemoteImageLoader.h"
#include "app/RemoteImageView.h"
#include "app/SignIn.h"
#include "service/DataManager.h"

#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/FlipNumberView.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/NavigationController.h"
#include "platform/NotificationCenter.h"

#include <cmath>

namespace booking {

namespace {

const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

platform::Font lightFont(double points)
{
    return platform::Font::fontWithName(platform::facenames::kHeitiSCLight, points);
}

platform::Font digitFont(double points)
{
    return platform::Font::fontWithName(platform::facenames::kDINCondensedBold, points);
}

QString text(const model::Value& value) { return value.description(); }

// A null QString prints "(null)", while an empty but non-null one prints as empty.
QString text(const QString& value) { return value.isNull() ? QStringLiteral("(null)") : value; }

QString fill(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size());
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        // Example: "a%@b%@" with {"x"} gives "axb(null)". Arguments are appended without being
        // rescanned, so a "%@" inside one stays as it is.
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u'@') {
            out += next < args.size() ? args[next] : QStringLiteral("(null)");
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Any substring match counts, so "(null)" and any word containing "null" count as missing.
bool isMissing(const QString& field) { return field.contains(QStringLiteral("null")); }

QString withBrowseCount(const QString& line)
{
    QString out = line;
    return out.replace(QStringLiteral("浏览(null)次"), QStringLiteral("浏览0次"));
}

void showCaptioned(DetailTextView& label, const QString& line, const QString& caption)
{
    label.setTextWithFontAndColor(line, lightFont(18), kGrey);
    label.setKeyWordTextString(caption, lightFont(18), kDarkGrey);
}

void showContent(DetailTextView& label, const QString& content, int cutFrom)
{
    const QString caption = QStringLiteral("主要内容：");
    if (content.isEmpty()) {
        showCaptioned(label, caption + QStringLiteral("暂无"), caption);
        return;
    }
    // With cutFrom 5, a content of 5 or more units keeps its first 4; a cutFrom of 0 or less keeps
    // all of it.
    const QString shown = cutFrom > 0 && content.size() >= cutFrom ? content.left(cutFrom - 1) : content;
    showCaptioned(label, fill(QStringLiteral("主要内容：%@"), {shown}), caption);
}

void showPicture(QVRemoteImageView& view, const QString& path)
{
    // Cancels whatever the loader still has for this view before asking for the new path.
    QVRemoteImageLoader::sharedLoader()->cancelLoadingImagesForTarget(&view);
    view.setImageURL(QUrl(DataManager::getImageURLWithPath(path)));
}

QString dayText(const QDateTime& date) { return platform::DateFormat::format(date, QStringLiteral("yyyy-MM-dd")); }

std::optional<double> readTime(const QString& text)
{
    const QDateTime at = platform::DateFormat::parse(text, kStamp);
    // Text that does not parse gives nullopt rather than a time.
    if (!at.isValid())
        return std::nullopt;
    return platform::Clock::fromDateTime(at);
}

double readTimeOrNow(const QString& text) { return readTime(text).value_or(platform::Clock::shared().now()); }

QString startTextOf(const OrderItem& order)
{
    return fill(QStringLiteral("%@ %@:00"), {booking::text(order.bookDate()), booking::text(order.beginTime())});
}

Countdown countdownOf(double secondsLeft)
{
    Countdown c;
    // Example: 3725.7 gives 1 hour; the rest, 125.7, gives 2 minutes; 5.7 is cut to 5 seconds. A
    // negative input gives non-positive parts, so -70 gives 0, -1 and -10.
    c.hours = qint64(std::trunc(secondsLeft)) / 3600;
    const double rest = secondsLeft - 3600.0 * double(c.hours);
    c.minutes = qint64(std::trunc(rest)) / 60;
    c.seconds = qint64(std::trunc(rest - 60.0 * double(c.minutes)));
    return c;
}

ScheduleItemPtr bookedSlotOf(const OrderItem& order, const QList<ScheduleItemPtr>& schedules)
{
    ScheduleItemPtr found;
    for (const ScheduleItemPtr& slot : schedules) {
        // There is no break, so a later match replaces an earlier one; null entries are skipped.
        if (slot && slot->sid() == order.scheduleId())
            found = slot;
    }
    return found;
}

void cancelRequests(std::initializer_list<DataRequestPtr*> kept)
{
    for (DataRequestPtr* slot : kept) {
        // The slot is emptied before cancel is called. Each pointer in the list must be non-null,
        // while an empty slot is skipped.
        if (auto request = std::exchange(*slot, nullptr))
            request->cancel();
    }
}

void pushSignIn(platform::ViewController& screen)
{
    app::signin::present(screen,
                         [] { platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidLogin)); });
}

DataRequestPtr loadDetail(int type, const model::Value& id, std::function<void(OrderDetail detail)> arrived)
{
    DataRequestPtr request;
    // Any type other than 0 loads an activity.
    if (type == 0) {
        // A failure or a null film hands over the empty variant.
        request = DataManager::loadFilmDetailWithScheduleItemID(
            id, [arrived](FilmItemPtr film, bool ok) { arrived(ok && film ? OrderDetail(film) : OrderDetail()); });
    } else {
        request = DataManager::loadActivityDetailWithScheduleItemID(id, [arrived](ActivityItemPtr activity, bool ok) {
            arrived(ok && activity ? OrderDetail(activity) : OrderDetail());
        });
    }
    // Set before starting, so the request runs without an overlay.
    request->setShowHUD(false);
    request->startAsynchronous();
    return request;
}

void showCountdown(platform::FlipNumberView& hours, platform::FlipNumberView& minutes,
                   platform::FlipNumberView& seconds, double secondsLeft)
{
    const Countdown left = countdownOf(secondsLeft);
    hours.setValue(left.hours, true);
    minutes.setValue(left.minutes, true);
    seconds.setValue(left.seconds, true);
}

std::shared_ptr<platform::Label> addRowTitle(platform::View& content)
{
    auto title = std::make_shared<platform::Label>(QRectF(50, 22, 701, 25));
    title->setBackgroundColor(Qt::transparent);
    title->setTextColor(kGreen);
    title->setFont(lightFont(24));
    content.addSubview(title);
    return title;
}

std::shared_ptr<QVRemoteImageView> addRowPicture(platform::View& content)
{
    auto picture = std::make_shared<QVRemoteImageView>(QRectF(50, 58, 120, 85));
    picture->setImage(platform::Image::named(QStringLiteral("order_placeholder_image.jpg")));
    picture->setBackgroundColor(Qt::transparent);
    content.addSubview(picture);
    return picture;
}

void addRowSeparator(platform::View& content, double top)
{
    auto separator = std::make_shared<platform::ImageView>(QRectF(0, top, 751, 3));
    separator->setBackgroundColor(QColor(230, 230, 230));
    content.addSubview(separator);
}

OrderStatus orderStatus(const OrderItem& order, const OrderDetail& detail, double now)
{
    double start = now;
    double end = now;
    // A film variant that holds a null pointer falls to the activity branch.
    if (const auto* film = std::get_if<FilmItemPtr>(&detail); film && *film) {
        start = readTime(startTextOf(order)).value_or(now);
        const QString length = (*film)->playTime();
        const int mark = length.indexOf(QStringLiteral("分"));
        // "95分钟" is cut at index 2 to "95", which puts the end 5700 s after the start; a
        // non-finite reading adds nothing, so the end equals the start.
        const double minutes = model::leadingDouble(mark < 0 ? length : length.left(mark));
        end = start + (std::isfinite(minutes) ? minutes : 0.0) * 60.0;
    } else {
        const auto* activity = std::get_if<ActivityItemPtr>(&detail);
        // With no activity, both texts become "(null) …", which do not parse, so start and end
        // both equal now and the status is Running.
        const ActivityItem* item = activity ? activity->get() : nullptr;
        start =
            readTime(fill(QStringLiteral("%@ 00:00:00"), {text(item ? item->beginTime() : QString())})).value_or(now);
        end = readTime(fill(QStringLiteral("%@ 23:59:00"), {text(item ? item->endTime() : QString())})).value_or(now);
    }
    // At exactly the end time the booking still counts as running.
    if (now > end)
        return OrderStatus::Ended;
    if (now >= start)
        return OrderStatus::Running;
    return OrderStatus::NotStarted;
}

QString statusPicture(OrderStatus status)
{
    switch (status) {
    case OrderStatus::NotStarted:
        return QStringLiteral("order_status_notstart.png");
    case OrderStatus::Running:
        return QStringLiteral("order_status_running.png");
    case OrderStatus::Ended:
        return QStringLiteral("order_status_end.png");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

} // namespace booking
