/*
 * Draws one day of the date strip. setDate turns the date into two lines, the two-digit day in a
 * 37-point bold face over the upper-cased weekday in a 12-point bold face, both in the booking
 * green. The label and the white selection block are made lazily by their getters, each sized from
 * the bounds the view has when it is first asked for, so a view that is resized later keeps parts
 * of the old size.
 */
#include "booking/ZuDatepickerDateView.h"

#include "booking/BookingShared.h"
#include "platform/DateFormat.h"

namespace {

struct ZuDatepickerDateViewStyle {
    double blockWidth = 90;
    platform::Font day = platform::Font::boldSystemFontOfSize(37);
    platform::Font weekday = platform::Font::boldSystemFontOfSize(12);
};

const ZuDatepickerDateViewStyle& zuDatepickerDateViewStyle()
{
    static const ZuDatepickerDateViewStyle s;
    return s;
}

} // namespace

ZuDatepickerDateView::ZuDatepickerDateView(const QRectF& frame)
    : platform::View(frame)
{}

std::shared_ptr<platform::Label> ZuDatepickerDateView::dateLabel()
{
    if (!dateLabel_) {
        dateLabel_ = std::make_shared<platform::Label>(bounds());
        dateLabel_->setNumberOfLines(2);
        dateLabel_->setTextAlignment(platform::TextAlignment::Center);
        addSubview(dateLabel_);
    }
    return dateLabel_;
}

std::shared_ptr<platform::View> ZuDatepickerDateView::selectionView()
{
    if (!selectionView_) {
        const double w = zuDatepickerDateViewStyle().blockWidth;
        // Centred across the view: 100-point bounds and a 90-point block give x = 5; bounds
        // narrower than 90 give a negative x.
        selectionView_ = std::make_shared<platform::View>(QRectF((bounds().width() - w) / 2, 0, w, bounds().height()));
        // Starts fully transparent, so setting its colour through setItemSelectionColor does not
        // make it show.
        selectionView_->setAlpha(0);
        selectionView_->setBackgroundColor(Qt::white);
        addSubview(selectionView_);
        // Kept behind the label even when the label was added first, so the highlight never covers
        // the text.
        sendSubviewToBack(selectionView_.get());
    }
    return selectionView_;
}

void ZuDatepickerDateView::setDate(const QDateTime& date)
{
    const ZuDatepickerDateViewStyle& s = zuDatepickerDateViewStyle();
    date_ = date;
    const QString day = platform::DateFormat::format(date, QStringLiteral("dd"));
    const QString weekday = platform::DateFormat::format(date, QStringLiteral("EEEE")).toUpper();
    platform::AttributedString text(booking::fill(QStringLiteral("%@\n%@"), {day, weekday}),
                                    platform::TextAttributes(s.day, booking::kGreen));
    // The weekday range assumes the text is the day, one newline, then the weekday: "07\nMONDAY"
    // gives a start of 2 + 1 = 3 and a length of 6.
    text.setAttributes(platform::TextAttributes(s.weekday, booking::kGreen), int(day.size()) + 1, int(weekday.size()));
    dateLabel()->setAttributedText(text);
}

// Calling this makes the selection block if it does not exist yet.
void ZuDatepickerDateView::setItemSelectionColor(const QColor& colour) { selectionView()->setBackgroundColor(colour); }
