#pragma once

#include "platform/Label.h"
#include "platform/View.h"

#include <QColor>
#include <QDateTime>

#include <memory>

// One day of the date strip: the day of the month over the weekday, on a
// 90-point highlight block that shows only for the selected day.
class ZuDatepickerDateView : public platform::View {
public:
    explicit ZuDatepickerDateView(const QRectF& frame = {});

    QDateTime date() const { return date_; }
    // Rebuilds the two-line text.
    void setDate(const QDateTime& date);
    void setItemSelectionColor(const QColor& colour);

    // Made on first use.
    std::shared_ptr<platform::Label> dateLabel();
    std::shared_ptr<platform::View> selectionView();

private:
    QDateTime date_;
    std::shared_ptr<platform::Label> dateLabel_;
    std::shared_ptr<platform::View> selectionView_;
};
