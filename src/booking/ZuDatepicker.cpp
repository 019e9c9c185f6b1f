/*
 * Shows a horizontal strip of days: the year and month on the left, a left arrow, a collection
 * view of fixed-width day cells, and a right arrow. The picker is the collection view's data
 * source and delegate. setDates, or fillDatesFromDate, replaces the days, reloads, shows the first
 * day's month and makes that day the selected date. A tapped day gets the highlight and is passed
 * to didSelectDate_. Scrolling sets the month label to the first day in view, and the arrows
 * scroll by one cell, stopping at either end. A month name too wide for its label is set smaller,
 * with the size found once per name.
 */
#include "booking/ZuDatepicker.h"

#include "booking/BookingShared.h"
#include "booking/DateViewCell.h"
#include "platform/DateFormat.h"
#include "platform/TextLayout.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

struct ZuDatepickerStyle {
    QColor background = QColor::fromRgbF(240 / 255.0, 240 / 255.0, 240 / 255.0, 1);
    QColor highlight = QColor::fromRgbF(0.91, 0.278, 0.128, 1);
    double monthWidth = 150;
    // With a month label 150 wide and arrows 75 wide, the days start at x 225. In a picker 1024
    // wide they span 1024 − 300 = 724.
    double arrowWidth = 75;
    QString leftPicture = QStringLiteral("order_datepicker_left.png");
    QString rightPicture = QStringLiteral("order_datepicker_right.png");
    platform::Font year = platform::Font::boldSystemFontOfSize(23);
    platform::Font month = platform::Font::boldSystemFontOfSize(39);
    // The size below which a month name is no longer shrunk.
    double smallestMonth = 12;
    double monthFade = 0.25; // seconds
};

const ZuDatepickerStyle& zuDatepickerStyle()
{
    static const ZuDatepickerStyle s;
    return s;
}

} // namespace

ZuDatepicker::ZuDatepicker(const QRectF& frame)
    : platform::View(frame)
{
    setupViews();
}

ZuDatepicker::~ZuDatepicker()
{
    // Unhooked so that a collection view still alive after the picker makes no calls into it.
    datesScrollView_->setDataSource(static_cast<platform::CollectionViewDataSource*>(nullptr));
    datesScrollView_->setDelegate(static_cast<platform::CollectionViewDelegate*>(nullptr));
}

void ZuDatepicker::setupViews()
{
    const ZuDatepickerStyle& s = zuDatepickerStyle();
    const double w = bounds().width();
    const double h = bounds().height();
    // The first day starts highlighted.
    selectedIndexPath_ = platform::IndexPath::forItem(0, 0);
    setBackgroundColor(s.background);
    // Folded to nothing, it shows nothing of its row.
    setClipsToBounds(true);
    selectedDateBottomLineColor_ = s.highlight;

    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->setScrollDirection(platform::CollectionViewScrollDirection::Horizontal);
    // Each day fills the picker's full height.
    layout->setItemSize(QSizeF(kCellWidth, h));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    const double left = s.monthWidth + s.arrowWidth;
    datesScrollView_ = std::make_shared<platform::CollectionView>(QRectF(left, 0, w - left - s.arrowWidth, h), layout);
    datesScrollView_->setShowsHorizontalScrollIndicator(false);
    // The wheel leaves whole days in view, a day a notch, as the arrows do.
    datesScrollView_->setWheelStep(kCellWidth);
    datesScrollView_->setBackgroundColor(Qt::transparent);
    datesScrollView_->registerCell(DateViewCell::reuseIdentifier(),
                                   [h] { return std::make_shared<DateViewCell>(QRectF(0, 0, kCellWidth, h)); });
    datesScrollView_->setDataSource(static_cast<platform::CollectionViewDataSource*>(this));
    datesScrollView_->setDelegate(static_cast<platform::CollectionViewDelegate*>(this));
    addSubview(datesScrollView_);

    rightButton_ = std::make_shared<platform::Button>(QRectF(w - s.arrowWidth, 0, s.arrowWidth, h));
    rightButton_->setImage(platform::Image::named(s.rightPicture));
    rightButton_->addTarget(platform::ControlEvent::TouchUpInside,
                            [this](platform::Control&) { didSelectRightButton(); });
    addSubview(rightButton_);

    leftButton_ = std::make_shared<platform::Button>(QRectF(s.monthWidth, 0, s.arrowWidth, h));
    leftButton_->setImage(platform::Image::named(s.leftPicture));
    leftButton_->addTarget(platform::ControlEvent::TouchUpInside,
                           [this](platform::Control&) { didSelectLeftButton(); });
    addSubview(leftButton_);

    monthLabel_ = std::make_shared<platform::Label>(QRectF(0, 0, s.monthWidth, h));
    monthLabel_->setNumberOfLines(2);
    monthLabel_->setTextAlignment(platform::TextAlignment::Center);
    addSubview(monthLabel_);
}

void ZuDatepicker::fillDatesFromDate(const QDateTime& start, int count)
{
    QList<QDateTime> dates;
    dates.reserve(count);
    // Plain seconds: across a change of summer time the clock time shifts.
    for (int i = 0; i < count; ++i)
        dates.append(start.addSecs(qint64(i) * qint64(kDay)));
    setDates(dates);
}

void ZuDatepicker::setDates(const QList<QDateTime>& dates)
{
    dates_ = dates;
    // Reloaded before selectedDate_ moves; the cells read only dates_, the colour and
    // selectedIndexPath_.
    updateDatesView();
    selectedDate_ = dates_.isEmpty() ? QDateTime() : dates_.first();
}

void ZuDatepicker::updateDatesView()
{
    // -1 marks that no month is shown. With days present, 0 matches the label just set, so
    // scrolling within the first day doesn't set it again.
    monthIndex_ = -1;
    if (!dates_.isEmpty()) {
        monthIndex_ = 0;
        setMonthLabelText(dates_.first());
    }
    datesScrollView_->reloadData();
}

void ZuDatepicker::setSelectedDateBottomLineColor(const QColor& colour)
{
    selectedDateBottomLineColor_ = colour;
    // Only cells in view are touched; the others take the colour when they are next filled.
    for (const auto& cell : datesScrollView_->visibleCells()) {
        if (auto* day = dynamic_cast<DateViewCell*>(cell.get()))
            day->dateView()->setItemSelectionColor(colour);
    }
}

double ZuDatepicker::monthPointSize(const QString& month)
{
    // A month name wider than the label in the bold 39-point face (most
    // names outside Chinese: "September") is set in the largest whole size
    // that fits rather than cut. Found from the width at the design size, a
    // few measures rather than one per size on the way down (each a face
    // size loaded, about a millisecond, in the frame that pushes the screen),
    // and kept per name.
    const ZuDatepickerStyle& s = zuDatepickerStyle();
    // Shared by every picker and kept for the life of the program, keyed by the formatted month
    // name.
    static QHash<QString, double> fitted;
    if (const auto it = fitted.constFind(month); it != fitted.constEnd())
        return *it;
    const auto fits = [&](double size) {
        return platform::measureText(month, s.month.fontWithSize(size), QSizeF(0, 0), 1).size.width() <= s.monthWidth;
    };
    const double design = s.month.pointSize();
    double size = design;
    const double width = platform::measureText(month, s.month, QSizeF(0, 0), 1).size.width();
    if (width > s.monthWidth) {
        // Widths grow nearly in proportion to the size; the steps after the
        // estimate make it the largest whole size that fits, as a step down
        // from the design size one at a time would find.
        size = std::clamp(std::floor(design * s.monthWidth / width), s.smallestMonth, design - 1);
        // For a name 180 wide at 39 points: floor(39 × 150 / 180) = 32, which lies inside 12 to
        // 38, so 32 is tried. It is lowered while it doesn't fit, then raised while 33 and up fit.
        // If even 12 points doesn't fit, 12 is kept.
        while (size > s.smallestMonth && !fits(size))
            --size;
        // Stops short of the design size, which is already known not to fit.
        while (size + 1 < design && fits(size + 1))
            ++size;
    }
    // Names that fit at 39 points are cached as well, so each name is measured only once.
    fitted.insert(month, size);
    return size;
}

void ZuDatepicker::setMonthLabelText(const QDateTime& date)
{
    const ZuDatepickerStyle& s = zuDatepickerStyle();
    const QString year = platform::DateFormat::format(date, QStringLiteral("yyyy"));
    const QString month = platform::DateFormat::format(date, QStringLiteral("MMMM"));
    const platform::Font monthFont = s.month.fontWithSize(monthPointSize(month));
    platform::AttributedString text(booking::fill(QStringLiteral("%@\n%@"), {year, month}),
                                    platform::TextAttributes(s.year, booking::kGreen));
    // The month starts after the year and the newline: with a four-character year it runs from
    // character 5 for month.size() characters.
    text.setAttributes(platform::TextAttributes(monthFont, booking::kGreen), int(year.size()) + 1, int(month.size()));
    // The animation block keeps the label, not the picker.
    auto label = monthLabel_;
    platform::AnimationOptions options;
    options.curve = platform::AnimationCurve::EaseOut;
    // A quarter-second ease-out with no delay.
    platform::View::animate(s.monthFade, 0, options, [label, text] { label->setAttributedText(text); });
}

void ZuDatepicker::didSelectLeftButton()
{
    const double offset = datesScrollView_->contentOffset().x();
    // Moves back one cell, or to 0 rather than below it.
    datesScrollView_->setContentOffset(QPointF(offset <= kCellWidth ? 0 : offset - kCellWidth, 0), true);
}

void ZuDatepicker::didSelectRightButton()
{
    const double offset = datesScrollView_->contentOffset().x();
    const double content = datesScrollView_->contentSize().width();
    const double width = datesScrollView_->bounds().width();
    const double rest = content - offset - width;
    // Moves forward one cell while more than a cell is hidden to the right; otherwise goes to the
    // last offset, content − width.
    datesScrollView_->setContentOffset(QPointF(rest > kCellWidth ? offset + kCellWidth : content - width, 0), true);
}

int ZuDatepicker::numberOfItemsInSection(platform::CollectionView& collectionView, int section)
{
    (void)collectionView;
    (void)section;
    return int(dates_.size());
}

std::shared_ptr<platform::CollectionViewCell>
ZuDatepicker::cellForItemAtIndexPath(platform::CollectionView& collectionView, const platform::IndexPath& indexPath)
{
    auto cell = collectionView.dequeueReusableCell(DateViewCell::reuseIdentifier(), indexPath);
    if (auto* day = dynamic_cast<DateViewCell*>(cell.get())) {
        auto dateView = day->dateView();
        // value() gives a null date for an index past the end.
        dateView->setDate(dates_.value(indexPath.item()));
        dateView->setItemSelectionColor(selectedDateBottomLineColor_);
        // Set on every fill because a reused cell may carry another day's highlight.
        dateView->selectionView()->setAlpha(indexPath == selectedIndexPath_ ? 1 : 0);
    }
    return cell;
}

void ZuDatepicker::highlight(const platform::IndexPath& indexPath, bool on)
{
    // Only a cell in view is returned; a cell out of view gets its state in
    // cellForItemAtIndexPath.
    if (auto* day = dynamic_cast<DateViewCell*>(datesScrollView_->cellForItemAtIndexPath(indexPath).get()))
        day->dateView()->selectionView()->setAlpha(on ? 1 : 0);
}

void ZuDatepicker::didSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                            const platform::IndexPath& indexPath)
{
    (void)collectionView;
    // Tapping the selected day again turns it off and on, and still calls didSelectDate_.
    highlight(selectedIndexPath_, false);
    selectedIndexPath_ = indexPath;
    selectedDate_ = dates_.value(indexPath.item());
    highlight(indexPath, true);
    if (didSelectDate_)
        didSelectDate_(selectedDate_);
}

void ZuDatepicker::scrollViewDidScroll(platform::ScrollView& scrollView)
{
    if (dates_.isEmpty())
        return;
    // The first cell in view, even when only a strip of it shows.
    const int index = int(std::fabs(scrollView.contentOffset().x()) / kCellWidth);
    // The bound check skips indexes past the last day, as in an overscroll at the end.
    if (index < dates_.size() && index != monthIndex_) {
        monthIndex_ = index;
        setMonthLabelText(dates_[index]);
    }
}
