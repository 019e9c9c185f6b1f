#include "booking/DateViewCell.h"

DateViewCell::DateViewCell(const QRectF& frame)
    : platform::CollectionViewCell(frame)
{
    initializeUI();
}

void DateViewCell::initializeUI()
{
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::transparent);
    dateView_ = std::make_shared<ZuDatepickerDateView>(QRectF(0, 0, 90, frame().height()));
    // On the cell itself, above its content view.
    addSubview(dateView_);
}
