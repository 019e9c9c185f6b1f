#include "app/CustomPopoverBackgroundView.h"

CustomPopoverBackgroundView::CustomPopoverBackgroundView(const QRectF& frame)
    : platform::PopoverBackgroundView(frame)
{
    setAlpha(0);
}

void CustomPopoverBackgroundView::setArrowOffset(double offset)
{
    (void)offset;
    setNeedsLayout();
}

void CustomPopoverBackgroundView::setArrowDirection(platform::PopoverArrowDirection direction)
{
    (void)direction;
    setNeedsLayout();
}
