/*
 * Holds the chosen date as a day and a time of day, both in DateFormat's zone, and draws year,
 * month and day wheels around a centre band. setDate and the limit setters clamp through limited.
 * A touch runs from beginTracking, through continueTracking (which only shifts the drawing), to
 * endTracking. endTracking turns a drag or tap into whole-row steps, asks stepped for the target
 * and sets it. stepped also supplies the rows that draw shows above and below the band.
 */
#include "platform/DatePicker.h"

#include "platform/DateFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Shares of the width: the year wheel is the widest.
constexpr double kYearShare = 0.4;
// With the year's 0.4, the month takes 0.3 and the day wheel the remaining 0.3 of the width.
constexpr double kMonthShare = 0.3;
// Movement below which a touch is a tap on a row.
constexpr double kTapSlop = 6;
const QColor kBandLine(200, 200, 200);
const QColor kText(34, 34, 34);
const QColor kOutside(175, 175, 175);

// The same day in another month, cut to that month's length: day 31 moved into February 2024 gives
// 29 February. The result is invalid when QDate rejects the year and month.
QDate withDayKept(int year, int month, int day)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return QDate(year, month, std::min(day, first.daysInMonth()));
}

} // namespace

DatePicker::DatePicker(const QRectF& frame)
    : Control(frame)
{
    setOpaque(false);
    const QDateTime now = Clock::toDateTime(Clock::shared().now()).toTimeZone(DateFormat::timeZone());
    day_ = now.date();
    timeOfDay_ = now.time();
}

DatePicker::~DatePicker() = default;

QDateTime DatePicker::date() const { return QDateTime(day_, timeOfDay_, DateFormat::timeZone()); }

void DatePicker::setDate(const QDateTime& date)
{
    if (!date.isValid())
        return;
    // The clamp compares instants; the result is then split into day and time of day in the device
    // zone.
    const QDateTime local = limited(date).toTimeZone(DateFormat::timeZone());
    day_ = local.date();
    timeOfDay_ = local.time();
    setNeedsDisplay();
}

void DatePicker::setMaximumDate(const QDateTime& date)
{
    maximumDate_ = date;
    // Re-applies the current date so a new limit clamps it at once.
    setDate(this->date());
}

void DatePicker::setMinimumDate(const QDateTime& date)
{
    minimumDate_ = date;
    setDate(this->date());
}

void DatePicker::setFont(const Font& font)
{
    font_ = font;
    setNeedsDisplay();
}

QDateTime DatePicker::limited(const QDateTime& date) const
{
    if (maximumDate_.isValid() && date > maximumDate_)
        return maximumDate_;
    if (minimumDate_.isValid() && date < minimumDate_)
        return minimumDate_;
    return date;
}

// Compares calendar days, not instants, so the maximum's own day is never greyed, even when the
// chosen time of day falls after the limit.
bool DatePicker::isOutsideLimits(const QDate& day) const
{
    const QTimeZone zone = DateFormat::timeZone();
    if (maximumDate_.isValid() && day > maximumDate_.toTimeZone(zone).date())
        return true;
    return minimumDate_.isValid() && day < minimumDate_.toTimeZone(zone).date();
}

// With a width of 300 the wheels span 0–120, 120–210 and 210–300 from the left edge.
QRectF DatePicker::rectForWheel(Wheel wheel) const
{
    const QRectF b = bounds();
    const double year = b.width() * kYearShare;
    const double month = b.width() * kMonthShare;
    switch (wheel) {
    case Wheel::Year:
        return QRectF(b.left(), b.top(), year, b.height());
    case Wheel::Month:
        return QRectF(b.left() + year, b.top(), month, b.height());
    case Wheel::Day:
        break;
    }
    return QRectF(b.left() + year + month, b.top(), b.width() - year - month, b.height());
}

DatePicker::Wheel DatePicker::wheelAtPoint(const QPointF& point) const
{
    if (point.x() < rectForWheel(Wheel::Month).left())
        return Wheel::Year;
    if (point.x() < rectForWheel(Wheel::Day).left())
        return Wheel::Month;
    return Wheel::Day;
}

QRectF DatePicker::rectForRow(Wheel wheel, int offset) const
{
    const QRectF column = rectForWheel(wheel);
    // Row 0 is centred on the column's middle; with a height of 216 and rows of 36, row -1 spans
    // 54 to 90.
    const double top = column.center().y() - rowHeight_ / 2 + offset * rowHeight_;
    return QRectF(column.left(), top, column.width(), rowHeight_);
}

QDateTime DatePicker::stepped(Wheel wheel, int steps) const
{
    QDate day;
    switch (wheel) {
    case Wheel::Year:
        day = withDayKept(day_.year() + steps, day_.month(), day_.day());
        break;
    // Months and days do not wrap: a step past 12, or past the month's length, yields an invalid
    // date, which ends the wheel there.
    case Wheel::Month:
        if (day_.month() + steps >= 1 && day_.month() + steps <= 12)
            day = withDayKept(day_.year(), day_.month() + steps, day_.day());
        break;
    case Wheel::Day:
        if (day_.day() + steps >= 1 && day_.day() + steps <= day_.daysInMonth())
            day = day_.addDays(steps);
        break;
    }
    return day.isValid() ? QDateTime(day, timeOfDay_, DateFormat::timeZone()) : QDateTime();
}

QString DatePicker::rowText(Wheel wheel, const QDate& day) const
{
    switch (wheel) {
    case Wheel::Year:
        return QStringLiteral("%1年").arg(day.year());
    case Wheel::Month:
        return QStringLiteral("%1月").arg(day.month());
    case Wheel::Day:
        break;
    }
    return QStringLiteral("%1日").arg(day.day());
}

bool DatePicker::beginTracking(const Touch& touch)
{
    trackStart_ = touch.locationInView(this);
    trackedWheel_ = wheelAtPoint(trackStart_);
    dragOffset_ = 0;
    dragged_ = false;
    return true;
}

bool DatePicker::continueTracking(const Touch& touch)
{
    dragOffset_ = touch.locationInView(this).y() - trackStart_.y();
    // Once the finger has moved kTapSlop points the touch stays a drag, even if it comes back.
    dragged_ = dragged_ || std::abs(dragOffset_) >= kTapSlop;
    setNeedsDisplay();
    return true;
}

void DatePicker::endTracking(const Touch& touch)
{
    const QPointF end = touch.locationInView(this);
    int steps = 0;
    if (dragged_) {
        // Dragging down brings the rows above onto the band; a drag past the
        // wheel's end stops at its last row.
        steps = -int(std::lround(dragOffset_ / rowHeight_));
        if (trackedWheel_ == Wheel::Month)
            steps = std::clamp(steps, 1 - day_.month(), 12 - day_.month());
        else if (trackedWheel_ == Wheel::Day)
            steps = std::clamp(steps, 1 - day_.day(), day_.daysInMonth() - day_.day());
    } else {
        // A tap turns the wheel by the tapped row's distance from the band: 40 below the centre
        // rounds to one row forward.
        steps = int(std::lround((end.y() - rectForWheel(trackedWheel_).center().y()) / rowHeight_));
    }
    dragOffset_ = 0;
    dragged_ = false;
    setNeedsDisplay();
    if (steps == 0)
        return;
    const QDateTime target = stepped(trackedWheel_, steps);
    if (!target.isValid())
        return;
    // A step whose target the limits clamp back to the current date sends no ValueChanged.
    const QDateTime before = date();
    setDate(target);
    if (date() != before)
        sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void DatePicker::cancelTracking()
{
    dragOffset_ = 0;
    dragged_ = false;
    setNeedsDisplay();
}

void DatePicker::draw(QPainter& painter, const QRectF& rect)
{
    (void)rect;
    const QRectF b = bounds();
    const double half = b.height() / 2;
    // One more row on each side than fills half the height, so a shifted wheel leaves no gap: a
    // height of 216 with rows of 36 gives 4.
    const int reach = int(std::ceil(half / rowHeight_)) + 1;

    painter.save();
    painter.setClipRect(b);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font_.qfont());
    for (const Wheel wheel : {Wheel::Year, Wheel::Month, Wheel::Day}) {
        const double shift = wheel == trackedWheel_ && isTracking() ? dragOffset_ : 0;
        for (int offset = -reach; offset <= reach; ++offset) {
            const QDateTime row = offset == 0 ? date() : stepped(wheel, offset);
            if (!row.isValid())
                continue;
            const QRectF place = rectForRow(wheel, offset).translated(0, shift);
            // Rows fade as they turn away from the band, to nothing at the edges.
            const double distance = std::abs(place.center().y() - b.center().y());
            // Opacity falls linearly from 1 at the band's centre to 0 at half the height plus half
            // a row; with half 108 and rows of 36, a row 54 away draws at about 0.57.
            const double fade = std::clamp(1.0 - distance / (half + rowHeight_ / 2), 0.0, 1.0);
            QColor colour = isOutsideLimits(row.date()) ? kOutside : kText;
            colour.setAlphaF(float(fade));
            painter.setPen(colour);
            painter.drawText(place, Qt::AlignCenter, rowText(wheel, row.date()));
        }
    }
    painter.setPen(QPen(kBandLine, 1));
    const double bandTop = b.center().y() - rowHeight_ / 2;
    painter.drawLine(QPointF(b.left(), bandTop), QPointF(b.right(), bandTop));
    painter.drawLine(QPointF(b.left(), bandTop + rowHeight_), QPointF(b.right(), bandTop + rowHeight_));
    painter.restore();
}

} // namespace platform
