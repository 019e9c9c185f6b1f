#pragma once

#include "platform/Control.h"
#include "platform/Font.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace platform {

// A picker of days: three wheels (year, month, day) in the device's time
// zone, the chosen day on the band across the middle. Dragging a wheel turns
// it by whole rows, tapping a row above or below the band turns it to that
// row; days after the maximum date (before the minimum) show grey and a turn
// onto one settles on the limit. Each turn by the finger that changes the
// date sends ValueChanged; setting the date from code sends nothing. The time
// of day of the date stays as it was while the day changes.
class DatePicker : public Control {
public:
    explicit DatePicker(const QRectF& frame = {});
    ~DatePicker() override;

    QDateTime date() const;
    // Kept within the limits.
    void setDate(const QDateTime& date);
    // No limit when invalid (the default).
    QDateTime maximumDate() const { return maximumDate_; }
    void setMaximumDate(const QDateTime& date);
    QDateTime minimumDate() const { return minimumDate_; }
    void setMinimumDate(const QDateTime& date);

    Font font() const { return font_; }
    void setFont(const Font& font);
    double rowHeight() const { return rowHeight_; }

    enum class Wheel { Year, Month, Day };
    // The wheel under a point of the bounds.
    Wheel wheelAtPoint(const QPointF& point) const;
    QRectF rectForWheel(Wheel wheel) const;
    // The row `offset` rows below the band (above for negative offsets).
    QRectF rectForRow(Wheel wheel, int offset) const;

    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;
    void cancelTracking() override;
    void draw(QPainter& painter, const QRectF& rect) override;

private:
    // The date `steps` rows away on a wheel, before the limits apply; an
    // invalid date when the wheel has no such row.
    QDateTime stepped(Wheel wheel, int steps) const;
    QDateTime limited(const QDateTime& date) const;
    bool isOutsideLimits(const QDate& day) const;
    QString rowText(Wheel wheel, const QDate& day) const;

    QDate day_;
    QTime timeOfDay_;
    QDateTime maximumDate_;
    QDateTime minimumDate_;
    Font font_ = Font::systemFontOfSize(20);
    double rowHeight_ = 36;

    Wheel trackedWheel_ = Wheel::Day;
    QPointF trackStart_;
    double dragOffset_ = 0;
    bool dragged_ = false;
};

} // namespace platform
