/*
 * Builds a countdown card from fixed geometry: a background picture, a start-time band hidden
 * until a start is given, a two-line name, and flip digits for hours, minutes and seconds.
 * setStartTimeString keeps the start and replaces any running timer with a repeating one-second
 * timer that holds the cell only weakly. It also writes the start's hours and minutes into the
 * band. Each tick redraws the digits from the time left. When none is left, the timer stops and
 * the delegate gets the booking, with the cell's tag as its row. Leaving the superview or being
 * destroyed also stops the timer.
 */
#include "booking/RightTableViewCell.h"

#include "booking/BookingShared.h"

#include "platform/ImageView.h"

namespace {

struct RightTableViewCellStyle {
    QRectF card{0, 0, 270, 159};
    QString cardPicture = QStringLiteral("order_myorder_back.png");
    QRectF startTimeLabel{0, 11, 270, 37};
    // %% takes the hours and ## the minutes.
    QString startTimeTemplate = QStringLiteral("%%  ##");
    QRectF nameLabel{39, 45, 190, 45};
    QRectF hours{66, 117, 45, 25};
    // These are offsets from the hours' x: minutes sit at 66 + 55 = 121 and seconds at 121 + 43 =
    // 164, all on the hours' y of 117.
    double minutesAfterHours = 40 + 15;
    double secondsAfterMinutes = 40 + 3;
    QSizeF twoDigits{30, 25};
    double tick = 1.0; // seconds
};

const RightTableViewCellStyle& rightTableViewCellStyle()
{
    static const RightTableViewCellStyle s;
    return s;
}

std::shared_ptr<platform::FlipNumberView> digits(int count, const QRectF& frame)
{
    auto view = std::make_shared<platform::FlipNumberView>(count, RightTableViewCell::digitSet(), frame);
    view->setReverseFlippingAllowed(false);
    return view;
}

} // namespace

RightTableViewCell::RightTableViewCell(platform::TableViewCellStyle cellStyle, const QString& reuseIdentifier)
    : platform::TableViewCell(cellStyle, reuseIdentifier)
{
    const RightTableViewCellStyle& s = rightTableViewCellStyle();
    auto content = contentView();
    setBackgroundColor(Qt::transparent);
    content->setBackgroundColor(Qt::transparent);

    auto card = std::make_shared<platform::ImageView>(s.card);
    card->setImage(platform::Image::named(s.cardPicture));
    card->setBackgroundColor(Qt::transparent);
    content->addSubview(card);

    startTimeLabel_ = std::make_shared<platform::Label>(s.startTimeLabel);
    startTimeLabel_->setBackgroundColor(Qt::transparent);
    startTimeLabel_->setTextAlignment(platform::TextAlignment::Center);
    startTimeLabel_->setTextColor(Qt::white);
    startTimeLabel_->setFont(booking::digitFont(20));
    startTimeLabel_->setText(s.startTimeTemplate);
    startTimeLabel_->setHidden(true);
    content->addSubview(startTimeLabel_);

    nameLabel_ = std::make_shared<platform::Label>(s.nameLabel);
    nameLabel_->setBackgroundColor(Qt::transparent);
    nameLabel_->setTextAlignment(platform::TextAlignment::Center);
    nameLabel_->setTextColor(booking::kGreen);
    nameLabel_->setLineBreakMode(platform::LineBreakMode::WordWrap);
    nameLabel_->setNumberOfLines(2);
    nameLabel_->setFont(booking::lightFont(16));
    content->addSubview(nameLabel_);

    // Three places for hours, so waits of 100 hours or more still fit.
    hourNumberView_ = digits(3, s.hours);
    const double minutesX = s.hours.x() + s.minutesAfterHours;
    minNumberView_ = digits(2, QRectF(QPointF(minutesX, s.hours.y()), s.twoDigits));
    secNumberView_ = digits(2, QRectF(QPointF(minutesX + s.secondsAfterMinutes, s.hours.y()), s.twoDigits));
    for (const auto& view : {hourNumberView_, minNumberView_, secNumberView_})
        content->addSubview(view);
}

RightTableViewCell::~RightTableViewCell() { stopTimer(); }

void RightTableViewCell::stopTimer()
{
    // Cleared before it is invalidated, so isCounting is false at once and a second call does
    // nothing.
    if (auto timer = std::exchange(orderTimer_, nullptr))
        timer->invalidate();
}

void RightTableViewCell::setStartTimeString(const QString& start)
{
    startTimeString_ = start;
    stopTimer();
    // Held weakly so the repeating timer doesn't keep alive a cell its table has dropped; a tick
    // for such a cell does nothing.
    const std::weak_ptr<platform::View> weak = sharedView();
    orderTimer_ = platform::Timer::scheduled(
        rightTableViewCellStyle().tick, true,
        [weak](platform::Timer&) {
            if (auto self = std::static_pointer_cast<RightTableViewCell>(weak.lock()))
                self->showTime();
        },
        platform::RunLoopMode::Common);

    // The hours and minutes of the start on the card's band.
    const QString clock = start.section(u' ', 1);
    const QString hours = clock.section(u':', 0, 0);
    const QString minutes = clock.section(u':', 1, 1);
    QString band = rightTableViewCellStyle().startTimeTemplate;
    // Minutes are put in first because minutesAt was taken from the template, and hours of other
    // than two characters would shift it. A start of "yyyy-MM-dd 09:30:00" gives clock "09:30:00"
    // and band "09  30".
    const int minutesAt = int(band.indexOf(QStringLiteral("##")));
    band.replace(minutesAt, 2, minutes);
    band.replace(int(band.indexOf(QStringLiteral("%%"))), 2, hours);
    startTimeLabel_->setText(band);
    startTimeLabel_->setHidden(false);
}

void RightTableViewCell::showTime()
{
    booking::showCountdown(*hourNumberView_, *minNumberView_, *secNumberView_,
                           booking::readTimeOrNow(startTimeString_) - platform::Clock::shared().now());
    // Ticking goes on while the time left is positive.
    if (booking::readTimeOrNow(startTimeString_) - platform::Clock::shared().now() > 0)
        return;
    stopTimer();
    auto hold = sharedView(); // the delegate may reload the table and let go of this cell
    // The cell's tag is the row the table set when it filled the cell.
    if (auto* delegate = delegate_.get())
        delegate->eventDidStartForIndexPath(platform::IndexPath::forRow(tag(), 0), order_);
}

void RightTableViewCell::didMoveToSuperview()
{
    // Only removal stops it; moving to another superview keeps it counting.
    if (!superview())
        stopTimer();
}
