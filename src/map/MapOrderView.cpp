/*
 * Shows a booked order as a bubble on the map, counting down to the order's start. make builds the
 * bubble and then calls start(), which schedules a repeating timer and a tap recogniser that both
 * hold only weak pointers. On each tick, showTime asks target() for the start time and sets three
 * flip counters. target() caches that time, until the next midnight when it had to fall back to
 * today. When no time is left the timer stops, countdownEnded_ runs, and the bubble fades out and
 * removes itself; a tap hands the order to showMyOrder_.
 */
#include "map/MapOrderView.h"

#include "booking/BookingShared.h"
#include "booking/RightTableViewCell.h"
#include "map/MapViewController.h"

#include "platform/DateFormat.h"
#include "platform/GestureRecognizer.h"

#include <algorithm>

namespace {

struct MapOrderViewStyle {
    // Floor types 1 to 5; floor 1 takes picture 2 and floor 2 picture 1.
    const char* pictures[5] = {"mapporder_2.png", "mapporder_1.png", "mapporder_3.png", "mapporder_4.png",
                               "mapporder_5.png"};
    QRectF nameLabel{50, 20, 107, 40};
    QRectF timeLabel{9, 58, 187, 40};
    QRectF hours{48, 109, 30, 25};
    double nextCounter = 40;
    double nameSize = 16;
    double timeSize = 20;
    QString lastTime = QStringLiteral("23:59");
    // Two flip digits hold no more.
    qint64 mostHours = 99;
};

const MapOrderViewStyle& mapOrderViewStyle()
{
    static const MapOrderViewStyle s;
    return s;
}

std::shared_ptr<platform::Label> bubbleLabel(const QRectF& frame, const QColor& colour, const platform::Font& font,
                                             const QString& text)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    // An invalid colour leaves the label's default text colour in place.
    if (colour.isValid())
        label->setTextColor(colour);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(font);
    label->setNumberOfLines(2);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setText(text);
    return label;
}

std::shared_ptr<platform::FlipNumberView> counter(const QRectF& frame)
{
    // Each counter has two digits, and flipping backwards is turned off.
    auto view = std::make_shared<platform::FlipNumberView>(2, RightTableViewCell::digitSet(), frame);
    view->setReverseFlippingAllowed(false);
    return view;
}

} // namespace

QString MapOrderView::pictureOfFloor(int floor)
{
    // Floors outside 1 to 5 get an empty name; floor 6, for example, gives QString().
    return floor >= 1 && floor <= 5 ? QString::fromLatin1(mapOrderViewStyle().pictures[floor - 1]) : QString();
}

QString MapOrderView::hourStringOf(const OrderItem& order)
{
    const QString& begin = order.beginTime();
    // A start hour of 24 or more shows as 23:59, so "24:00" becomes "23:59" while "09:30" stays;
    // an hour that does not parse reads as 0 and is kept.
    return begin.section(u':', 0, 0).toInt() >= 24 ? mapOrderViewStyle().lastTime : begin;
}

namespace {

std::optional<double> bubbleTimeOfDay(const QString& day, const QString& hourString)
{
    // readTime gets the day, a space, the hour string and ":00" seconds, such as a day followed by
    // " 09:30:00".
    return booking::readTime(
        booking::fill(QStringLiteral("%@ %@:00"), {booking::text(day), booking::text(hourString)}));
}

QString bubbleToday()
{
    return platform::DateFormat::format(platform::Clock::shared().currentDateTime(), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::optional<double> MapOrderView::targetOf(const OrderItem& order, const QString& hourString)
{
    // The order's own date comes first; today is used only when that date does not parse.
    if (const auto own = bubbleTimeOfDay(order.bookDate(), hourString))
        return own;
    return bubbleTimeOfDay(bubbleToday(), hourString);
}

std::optional<double> MapOrderView::target()
{
    // Reading a date costs more than the rest of a tick: once a day at most.
    if (platform::Clock::shared().now() < targetUntil_)
        return target_;
    // Reset before computing, so a time found from the order's own date, or no order at all, stays
    // cached from then on.
    targetUntil_ = platform::Clock::distantFuture();
    target_ = order_ ? bubbleTimeOfDay(order_->bookDate(), hourString_) : std::nullopt;
    if (target_ || !order_)
        return target_;
    const QString day = bubbleToday();
    target_ = bubbleTimeOfDay(day, hourString_);
    // A time built on today goes stale at midnight, so it is cached only until 00:00 of the next
    // day; if that time does not parse, it stays cached from then on.
    const QDate next = QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).addDays(1);
    const auto midnight = bubbleTimeOfDay(next.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("00:00"));
    targetUntil_ = midnight.value_or(targetUntil_);
    return target_;
}

std::shared_ptr<MapOrderView> MapOrderView::make(int floor, const QPointF& position, const OrderItemPtr& order,
                                                 std::optional<double> madeAt)
{
    // start() runs only once the shared_ptr exists, because it calls sharedView() for its weak
    // pointers.
    auto bubble = std::make_shared<MapOrderView>(floor, position, order);
    bubble->start(madeAt);
    return bubble;
}

MapOrderView::MapOrderView(int floor, const QPointF& position, OrderItemPtr order)
    : platform::View(QRectF(position.x() - kWidth, position.y() - kHeight, kWidth, kHeight))
    , order_(std::move(order))
{
    const MapOrderViewStyle& s = mapOrderViewStyle();
    setBackgroundColor(Qt::transparent);
    // Fixed at construction; both the time label and target() use this string.
    hourString_ = order_ ? hourStringOf(*order_) : QString();

    pictureView_ = std::make_shared<platform::ImageView>(bounds());
    pictureView_->setImage(platform::Image::named(pictureOfFloor(floor)));
    addSubview(pictureView_);

    const QColor colour = MapViewController::floorColorWithFloorType(floor);
    nameLabel_ = bubbleLabel(s.nameLabel, colour, booking::lightFont(s.nameSize), order_ ? order_->name() : QString());
    addSubview(nameLabel_);
    timeLabel_ = bubbleLabel(s.timeLabel, colour, booking::digitFont(s.timeSize), hourString_);
    addSubview(timeLabel_);

    hourNumberView_ = counter(s.hours);
    // The counters sit 40 points apart, at x 48, 88 and 128.
    minNumberView_ = counter(s.hours.translated(s.nextCounter, 0));
    secNumberView_ = counter(s.hours.translated(2 * s.nextCounter, 0));
    for (const auto& view : {hourNumberView_, minNumberView_, secNumberView_})
        addSubview(view);
}

MapOrderView::~MapOrderView() { stopTimer(); }

void MapOrderView::start(std::optional<double> madeAt)
{
    const std::weak_ptr<platform::View> weak = sharedView();
    // Ticks repeat every kTick in the common run-loop mode, and the weak capture means the timer
    // does not keep the bubble alive.
    orderTimer_ = platform::Timer::scheduled(
        kTick, true,
        [weak](platform::Timer&) {
            if (auto self = std::static_pointer_cast<MapOrderView>(weak.lock()))
                self->showTime();
        },
        platform::RunLoopMode::Common);
    // Given madeAt, the first tick comes one tick after that time instead of one tick from now.
    if (madeAt)
        orderTimer_->setFireDate(*madeAt + kTick);
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<MapOrderView>(weak.lock()))
            self->showOrder();
    });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    addGestureRecognizer(tap);
}

void MapOrderView::stopTimer()
{
    // exchange clears the field before invalidating, so a second call finds nothing to stop.
    if (auto timer = std::exchange(orderTimer_, nullptr))
        timer->invalidate();
}

void MapOrderView::pause()
{
    if (orderTimer_)
        orderTimer_->setFireDate(platform::Clock::distantFuture());
}

void MapOrderView::play()
{
    if (orderTimer_)
        orderTimer_->setFireDate(platform::Clock::shared().now());
}

void MapOrderView::showOrder()
{
    if (showMyOrder_)
        showMyOrder_(order_);
}

void MapOrderView::showTime()
{
    const auto target = this->target();
    // The clock is read again on each call, so the check below sees the time after the counters
    // are set; with no target, the time left is 0 and the bubble ends on its first tick.
    const auto left = [&target] { return target ? *target - platform::Clock::shared().now() : 0.0; };
    const booking::Countdown count = booking::countdownOf(left());
    // For example, 130 hours left shows as 99 on the hour counter.
    hourNumberView_->setValue(std::min(count.hours, mapOrderViewStyle().mostHours), true);
    minNumberView_->setValue(count.minutes, true);
    secNumberView_->setValue(count.seconds, true);
    if (left() > 0)
        return;
    stopTimer();
    if (countdownEnded_)
        countdownEnded_();
    // The strong copy keeps the bubble alive through the fade until removeFromSuperview runs.
    auto self = sharedView();
    platform::View::animate(
        kFade, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

void MapOrderView::didMoveToSuperview()
{
    // Taken off the map before its time (a reload, a floor switch): nothing
    // is left to count for.
    if (!superview())
        stopTimer();
}
