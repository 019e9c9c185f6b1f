#pragma once

#include "platform/Button.h"
#include "platform/CollectionView.h"
#include "platform/Label.h"
#include "platform/View.h"

#include <QColor>
#include <QDateTime>
#include <QList>

#include <functional>
#include <memory>

class DateViewCell;

// The row of days at the top of the booking screen: one 90-point cell per
// date (day of the month over the weekday), the selected day highlighted,
// the year and month of the first visible day at the left end, and two
// arrows that scroll the row by one cell. Tapping a day selects it and
// reports it, also when it was selected already. Its parts are laid out once,
// from the size it is made with.
class ZuDatepicker : public platform::View,
                     public platform::CollectionViewDataSource,
                     public platform::CollectionViewDelegateFlowLayout {
public:
    explicit ZuDatepicker(const QRectF& frame = {});
    ~ZuDatepicker() override;

    static constexpr double kCellWidth = 90;
    static constexpr double kDay = 86400;

    QList<QDateTime> dates() const { return dates_; }
    // The first date is selected; the month label shows it.
    void setDates(const QList<QDateTime>& dates);
    // `count` dates exactly one day of seconds apart, from `start`.
    void fillDatesFromDate(const QDateTime& start, int count);

    QDateTime selectedDate() const { return selectedDate_; }
    QColor selectedDateBottomLineColor() const { return selectedDateBottomLineColor_; }
    void setSelectedDateBottomLineColor(const QColor& colour);
    // Told the new selected date after each tap on a day.
    void setDidSelectDate(std::function<void(QDateTime)> callback) { didSelectDate_ = std::move(callback); }

    std::shared_ptr<platform::CollectionView> datesScrollView() const { return datesScrollView_; }
    std::shared_ptr<platform::Label> monthLabel() const { return monthLabel_; }
    std::shared_ptr<platform::Button> leftButton() const { return leftButton_; }
    std::shared_ptr<platform::Button> rightButton() const { return rightButton_; }

    void didSelectLeftButton();
    void didSelectRightButton();

    // platform::CollectionViewDataSource
    int numberOfItemsInSection(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(platform::CollectionView& collectionView,
                                                                         const platform::IndexPath& indexPath) override;
    // platform::CollectionViewDelegate
    void didSelectItemAtIndexPath(platform::CollectionView& collectionView,
                                  const platform::IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

private:
    void setupViews();
    void updateDatesView();
    void setMonthLabelText(const QDateTime& date);
    // The size the month name is set in: the largest that fits the label.
    static double monthPointSize(const QString& month);
    void highlight(const platform::IndexPath& indexPath, bool on);

    QList<QDateTime> dates_;
    QDateTime selectedDate_;
    platform::IndexPath selectedIndexPath_;
    QColor selectedDateBottomLineColor_;
    std::function<void(QDateTime)> didSelectDate_;
    int monthIndex_ = -1;

    std::shared_ptr<platform::CollectionView> datesScrollView_;
    std::shared_ptr<platform::Label> monthLabel_;
    std::shared_ptr<platform::Button> leftButton_;
    std::shared_ptr<platform::Button> rightButton_;
};
