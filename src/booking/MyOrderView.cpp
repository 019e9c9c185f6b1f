/*
 * Runs a countdown card for one booking. make() builds the card and then calls start(), which
 * needs the card's shared pointer. start schedules a one-second repeating timer and a tap
 * recognizer, and both reach the card only through a weak pointer. On each tick, showTime draws
 * the time left until target() into three two-digit flip views. The first tick at or past that
 * time ends the card once: the timer stops, the card fades over 0.25 s, leaves its parent and
 * tells the delegate.
 */
#include "booking/MyOrderView.h"

#include "booking/BookingShared.h"
#include "booking/RightTableViewCell.h"

#include "platform/DateFormat.h"
#include "platform/GestureRecognizer.h"
#include "platform/ImageView.h"

namespace {

struct MyOrderViewStyle {
    QString picture = QStringLiteral("order_myorder_back.png");
    QRectF timeLabel{0, 11, 270, 37};
    QRectF nameLabel{39, 45, 190, 45};
    QRectF hours{81, 117, 30, 25};
    double minutesAfterHours = 40;
    double secondsAfterMinutes = 43;
    double tick = 1.0;  // seconds
    double fade = 0.25; // seconds
};

const MyOrderViewStyle& myOrderViewStyle()
{
    static const MyOrderViewStyle s;
    return s;
}

std::shared_ptr<platform::Label> cardLabel(const QRectF& frame, const QColor& colour, const platform::Font& font)
{
    auto label = std::make_shared<platform::Label>(frame);
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(colour);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(font);
    label->setNumberOfLines(2);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    return label;
}

std::shared_ptr<platform::FlipNumberView> twoDigits(const QRectF& frame)
{
    auto view = std::make_shared<platform::FlipNumberView>(2, RightTableViewCell::digitSet(), frame);
    view->setReverseFlippingAllowed(false);
    return view;
}

} // namespace

std::shared_ptr<MyOrderView> MyOrderView::make(const QPointF& position, const OrderItemPtr& order)
{
    auto card = std::make_shared<MyOrderView>(position, order);
    card->start();
    return card;
}

MyOrderView::MyOrderView(const QPointF& position, OrderItemPtr order)
    : platform::View(QRectF(position, QSizeF(kWidth, kHeight)))
    , order_(std::move(order))
{
    const MyOrderViewStyle& s = myOrderViewStyle();
    setBackgroundColor(Qt::transparent);
    hourString_ = order_ ? order_->beginTime() : QString();

    auto background = std::make_shared<platform::ImageView>(bounds());
    background->setImage(platform::Image::named(s.picture));
    addSubview(background);

    timeLabel_ = cardLabel(s.timeLabel, Qt::white, booking::digitFont(20));
    // The begin time is split at its first colon into the two parts shown, e.g. "14:30" gives 14
    // and 30.
    timeLabel_->setText(booking::fill(QStringLiteral("%@ %@"), {booking::text(hourString_.section(u':', 0, 0)),
                                                                booking::text(hourString_.section(u':', 1, 1))}));
    addSubview(timeLabel_);

    nameLabel_ = cardLabel(s.nameLabel, booking::kGreen, booking::lightFont(16));
    nameLabel_->setText(order_ ? order_->name() : QString());
    addSubview(nameLabel_);

    hourNumberView_ = twoDigits(s.hours);
    minNumberView_ = twoDigits(s.hours.translated(s.minutesAfterHours, 0));
    secNumberView_ = twoDigits(s.hours.translated(s.minutesAfterHours + s.secondsAfterMinutes, 0));
    for (const auto& view : {hourNumberView_, minNumberView_, secNumberView_})
        addSubview(view);
}

MyOrderView::~MyOrderView() { stopTimer(); }

void MyOrderView::start()
{
    // The pointer is weak so that neither the timer nor the tap keeps the card alive; once the
    // card is gone, a tick or a tap does nothing.
    const std::weak_ptr<platform::View> weak = sharedView();
    orderTimer_ = platform::Timer::scheduled(
        myOrderViewStyle().tick, true,
        [weak](platform::Timer&) {
            if (auto self = std::static_pointer_cast<MyOrderView>(weak.lock()))
                self->showTime();
        },
        platform::RunLoopMode::Common);
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<MyOrderView>(weak.lock()))
            self->willShowDetail();
    });
    addGestureRecognizer(tap);
}

void MyOrderView::stopTimer()
{
    // The member is cleared before invalidate, so isCounting turns false. A later call from the
    // destructor, the end or a detach then does nothing.
    if (auto timer = std::exchange(orderTimer_, nullptr))
        timer->invalidate();
}

double MyOrderView::target() const
{
    const auto at = [this](const QString& day) {
        return booking::readTime(
            booking::fill(QStringLiteral("%@ %@:00"), {booking::text(day), booking::text(hourString_)}));
    };
    if (order_) {
        // The booking's day is joined with the hour and ":00", e.g. begin time "14:30" becomes
        // "<day> 14:30:00".
        if (const auto own = at(order_->bookDate()))
            return *own;
    }
    const QString today =
        platform::DateFormat::format(platform::Clock::shared().currentDateTime(), QStringLiteral("yyyy-MM-dd"));
    // When even today's time cannot be read, the target is now, so the next showTime finds nothing
    // left and ends the card.
    return at(today).value_or(platform::Clock::shared().now());
}

void MyOrderView::showTime()
{
    // Guards the end so that it runs only once, even if a tick comes after it.
    if (ended_)
        return;
    booking::showCountdown(*hourNumberView_, *minNumberView_, *secNumberView_,
                           target() - platform::Clock::shared().now());
    if (target() - platform::Clock::shared().now() > 0)
        return;
    ended_ = true;
    stopTimer();
    // The closures hold a strong pointer, which keeps the card alive through the fade until it is
    // removed.
    auto self = std::static_pointer_cast<MyOrderView>(sharedView());
    platform::View::animate(
        myOrderViewStyle().fade, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
    if (auto delegate = delegate_.lock())
        delegate->eventDidStartForItem(order_);
}

void MyOrderView::willShowDetail()
{
    if (showDetail_)
        showDetail_(order_);
}

void MyOrderView::pause()
{
    if (orderTimer_)
        orderTimer_->setFireDate(platform::Clock::distantFuture());
}

void MyOrderView::play()
{
    if (orderTimer_)
        orderTimer_->setFireDate(platform::Clock::shared().now());
}

// Nothing restarts the timer if the card is added to a parent again, because start runs only from
// make().
void MyOrderView::didMoveToSuperview()
{
    // Taken away before its time: nothing is left to count for.
    if (!superview())
        stopTimer();
}
